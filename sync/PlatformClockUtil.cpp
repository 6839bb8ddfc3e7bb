#include "sync/PlatformClockUtil.h"

#include <cstdlib>

namespace vantora {

namespace {

QString S(const char *aText)
{
    return QString::fromUtf8(aText);
}

// "3分12秒", "1小时0分5秒".
QString Span(qint64 aMs)
{
    const qint64 secs = std::llabs(aMs) / 1000;
    const qint64 h = secs / 3600;
    return (h ? QString::number(h) + S("小时") : QString()) + QString::number(secs / 60 % 60) + S("分") +
           QString::number(secs % 60) + S("秒");
}

} // namespace

TDateTime TPlatformClock::Now() const
{
    const QDateTime now = FClient.Now();
    std::lock_guard<std::mutex> g(FLock);
    return TDateTime::FromQDateTime(FAheadMs ? now.addMSecs(*FAheadMs) : now);
}

bool TPlatformClock::Seen(const TNetDateScope &aDates)
{
    // One reply's clock is never taken: a node a moment off, a reply held in a queue. Two in a row
    // must agree, in one window or the last of the window before.
    if (!aDates.First().isValid())
        return false;
    std::lock_guard<std::mutex> g(FLock);
    std::optional<qint64> agreed = aDates.AgreedMs();
    if (!agreed && FLastMs && std::llabs(aDates.AheadMs() - *FLastMs) <= TNetDateScope::AgreeMs)
        agreed = aDates.AheadMs();
    FLastMs = aDates.AheadMs();
    if (!agreed)
        return false;
    const qint64 ahead = *agreed;
    FAheadMs = ahead;
    const bool off = std::llabs(ahead) > NoteMs;
    if (off == FNotedMs.has_value() && (!off || std::llabs(ahead - *FNotedMs) <= NoteMs))
        return false;
    FNotedMs = off ? std::optional<qint64>(ahead) : std::nullopt;
    return true;
}

QString TPlatformClock::Note() const
{
    std::lock_guard<std::mutex> g(FLock);
    if (!FNotedMs)
        return QString();
    // The platform ahead of the PC: the PC's clock is slow.
    return S("本机时钟比网店平台") + (*FNotedMs > 0 ? S("慢") : S("快")) + Span(*FNotedMs) + S("，请校准本机时钟");
}

} // namespace vantora
