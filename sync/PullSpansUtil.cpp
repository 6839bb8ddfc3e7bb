#include "sync/PullSpansUtil.h"

#include <algorithm>

namespace vantora {

TDateTime TPullSpans::PartEnd(const TShop &aShop, TDateTime aFrom, TDateTime aEnd)
{
    std::lock_guard<std::mutex> g(FLock);
    const auto it = FSpanMs.constFind(aShop);
    if (it == FSpanMs.cend() || aFrom.IsNull())
        return aEnd;
    // On a whole second, as the shop kind's windows are; MinMs keeps it past aFrom.
    const qint64 to = (aFrom.ToMSecs() + *it) / 1000 * 1000;
    return to < aEnd.ToMSecs() ? TDateTime::FromMSecs(to) : aEnd;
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
    if (*it >= qint64(24) * 3600 * 1000)
        FSpanMs.erase(it);
}

} // namespace vantora
