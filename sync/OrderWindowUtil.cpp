#include "sync/OrderWindowUtil.h"

#include "sync/PullSpansUtil.h"

#include <algorithm>

namespace vantora {

namespace {
constexpr qint64 KDayMs = 24 * 3600 * 1000LL;
} // namespace

TOrderWindow::TOrderWindow(TDateTime aStamp, TDateTime aEnd, qint64 aLookBackMs, qint64 aSpanMs)
    : FEnd(aEnd)
    , FFrom(aStamp.IsNull() ? aStamp : TDateTime::FromMSecs(aStamp.ToMSecs() - aLookBackMs))
    , FReached(aStamp)
    , FSpanMs(aSpanMs)
{
    // Every part but the last ends at least a second past its start.
    FBound = std::max<qint64>(aEnd.ToMSecs() - FFrom.ToMSecs(), 0) / 1000 + 2;
}

std::optional<TOrderWindow::TPart> TOrderWindow::Next()
{
    if (FPart)
        return FPart; // asked again
    if (FDone || FFailed || FBounded)
        return std::nullopt;
    if (++FParts > FBound) {
        FBounded = true;
        return std::nullopt;
    }
    TDateTime to = FEnd;
    // The first part's span counts from the stamp, so that a part which fails after the look-back
    // still leaves one that moves it.
    const TDateTime origin = FFirst.IsNull() && !FReached.IsNull() ? FReached : FFrom;
    if (FSpanMs > 0 && !FFrom.IsNull()) {
        // On a whole second, as the shop kind's windows are.
        const qint64 end = (origin.ToMSecs() + FSpanMs) / 1000 * 1000;
        if (end < FEnd.ToMSecs())
            to = TDateTime::FromMSecs(end);
    }
    if (FSplitting && FFitMs > 0)
        to = TPullSpans::Grown(FFrom, TPullSpans::NextSpan(FFitMs, FFitRows, FPageRows), to);
    FPart = TPart{FFrom, to, FSplitting && TPullSpans::Splits(FFrom, to), origin};
    FSplit = false;
    FReadings = 0;
    FLastRead.clear();
    if (FFirst.IsNull())
        FFirst = FFrom;
    return FPart;
}

void TOrderWindow::Said(int aPages, int aRows, bool aOver)
{
    if (!FPart)
        return;
    FFitRows = aRows;
    if (!aOver)
        return;
    FSplit = true;
    FPageRows = std::max(FPageRows, aRows);
    TPart &p = *FPart;
    p.To = TPullSpans::Share(p.From, p.To, aPages);
    p.OnePage = TPullSpans::Splits(p.From, p.To);
}

TOrderWindow::TReading TOrderWindow::Read(const QSet<QString> &aNumbers, bool aRepeated)
{
    ++FReadings;
    const bool agree = FReadings > 1 && aNumbers == FLastRead && !aRepeated && !FLastRepeated;
    FLastRead = aNumbers;
    FLastRepeated = aRepeated;
    if (agree)
        return TReading::Whole;
    return FReadings >= ReadingsMax ? TReading::Passed : TReading::Again;
}

void TOrderWindow::In(bool aWhole)
{
    if (!FPart)
        return;
    const TPart p = *FPart;
    FPart.reset();
    if (FSplit && !TPullSpans::Splits(p.From, p.To))
        FSplitting = false;
    else if (FSplit || FFitMs > 0)
        FFitMs = p.To.ToMSecs() - p.From.ToMSecs();
    if (FSpanMs > 0) {
        FSpanMs *= 2;
        if (FSpanMs >= KDayMs)
            FSpanMs = 0;
    }
    FTaken = FTaken && aWhole;
    if (FTaken && p.To.ToMSecs() > FReached.ToMSecs())
        FReached = p.To;
    // Never back: the next part starts where this one ended.
    if (p.To.ToMSecs() >= FEnd.ToMSecs() || p.To.ToMSecs() <= FFrom.ToMSecs())
        FDone = true;
    FFrom = p.To;
}

void TOrderWindow::Failed()
{
    FPart.reset();
    FFailed = true;
}

} // namespace vantora
