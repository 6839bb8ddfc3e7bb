/*
 * Cuts the time range of a pull into parts. Stateless arithmetic picks where a part ends, while a
 * map kept per shop under a lock remembers how long that shop's next part may be. A failure halves
 * the failed length, a success doubles the remembered one until the entry is dropped, and a shop
 * without an entry takes the whole window.
 */
#include "sync/PullSpansUtil.h"

#include <algorithm>

namespace vantora {

namespace {
constexpr qint64 KHourMs = 3600 * 1000;
constexpr qint64 KDayMs = 24 * KHourMs;
} // namespace

bool TPullSpans::Splits(TDateTime aFrom, TDateTime aTo)
{
    return !aFrom.IsNull() && aTo.ToMSecs() - aFrom.ToMSecs() >= SplitMinMs;
}

TDateTime TPullSpans::Half(TDateTime aFrom, TDateTime aTo)
{
    const qint64 from = aFrom.ToMSecs();
    const qint64 half = (from + (aTo.ToMSecs() - from) / 2) / 1000 * 1000;
    // Cutting to the second can land too near the start: from 10,500 to 12,500 ms the middle
    // 11,500 becomes 11,000, and the one-second minimum puts it back at 11,500.
    return TDateTime::FromMSecs(std::max(half, from + 1000));
}

TDateTime TPullSpans::Share(TDateTime aFrom, TDateTime aTo, int aPages)
{
    const qint64 from = aFrom.ToMSecs();
    const qint64 half = Half(aFrom, aTo).ToMSecs();
    if (aPages <= 2)
        return TDateTime::FromMSecs(half);
    // A fifth to spare: the orders of a window are seldom spread evenly.
    const qint64 share = (from + (aTo.ToMSecs() - from) * 4 / (5 * qint64(aPages))) / 1000 * 1000;
    // Half is never below from + 1000, so the clamp's bounds stay in order. Five pages over 100 s
    // give 100 * 4 / 25 = 16 s.
    return TDateTime::FromMSecs(std::clamp(share, from + 1000, half));
}

qint64 TPullSpans::NextSpan(qint64 aSpanMs, int aRows, int aPageRows)
{
    if (aPageRows <= 0 || aRows <= 0)
        return 2 * aSpanMs;
    // With 100 rows to a page, 50 rows give a factor of 1.6; 10 rows would give 8, held at 2.
    const double grow = std::clamp(0.8 * aPageRows / aRows, 0.5, 2.0);
    return qint64(double(aSpanMs) * grow);
}

TDateTime TPullSpans::Grown(TDateTime aFrom, qint64 aSpanMs, TDateTime aTo)
{
    const qint64 from = aFrom.ToMSecs();
    const qint64 to = std::max((from + aSpanMs) / 1000 * 1000, from + 1000);
    return to < aTo.ToMSecs() ? TDateTime::FromMSecs(to) : aTo;
}

QList<QPair<TDateTime, TDateTime>> TPullSpans::Windows(TDateTime aLast, TDateTime aNow)
{
    const qint64 now = aNow.ToMSecs();
    const qint64 span = WindowHours * KHourMs;
    if (aLast.IsNull())
        return {{TDateTime::FromMSecs(now - span), aNow}};
    const qint64 last = aLast.ToMSecs();
    if (now - last < 8 * KDayMs)
        return {{aLast, aNow}};
    QList<QPair<TDateTime, TDateTime>> windows;
    // A gap of ten days gives one window of seven days and one of three, the last ending exactly
    // at aNow.
    for (qint64 from = last; from < now; from += span)
        windows.append({TDateTime::FromMSecs(from), from + span < now ? TDateTime::FromMSecs(from + span) : aNow});
    return windows;
}

qint64 TPullSpans::SpanMs(const TShop &aShop)
{
    std::lock_guard<std::mutex> g(FLock);
    return FSpanMs.value(aShop, 0);
}

void TPullSpans::Failed(const TShop &aShop, TDateTime aFrom, TDateTime aTo)
{
    if (aFrom.IsNull())
        return; // a window without a start is the shop's first: there is nothing to halve
    std::lock_guard<std::mutex> g(FLock);
    FSpanMs[aShop] = std::max((aTo.ToMSecs() - aFrom.ToMSecs()) / 2, MinMs);
}

void TPullSpans::Whole(const TShop &aShop)
{
    std::lock_guard<std::mutex> g(FLock);
    const auto it = FSpanMs.find(aShop);
    if (it == FSpanMs.end())
        return;
    *it *= 2;
    // From one minute, eleven successes in a row reach 2048 minutes, past a day, and the entry
    // goes.
    if (*it >= qint64(24) * 3600 * 1000)
        FSpanMs.erase(it);
}

} // namespace vantora
