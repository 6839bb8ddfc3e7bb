/*
 * Counts under one lock how many pulls refused each row and tells when the limit is reached.
 * Storing the row, or a whole window of its shop that did not refuse it, drops the count; a
 * refused refund is first checked against what is already set apart.
 */
#include "sync/RefusalRulesUtil.h"

namespace vantora {

size_t qHash(const TRefusalKey &aKey, size_t aSeed)
{
    return qHashMulti(aSeed, int(aKey.Kind), aKey.PlatId, aKey.MrchId, aKey.ShopId, aKey.No);
}

bool TRefusalRules::Refused(const TRefusalKey &aKey)
{
    std::lock_guard<std::mutex> g(FLock);
    // A new key starts at 0, so the third call is the first to give true, and later ones do too
    // until the entry is removed.
    return ++FRefusedPulls[aKey] >= SetApartAfter;
}

void TRefusalRules::Stored(const TRefusalKey &aKey)
{
    std::lock_guard<std::mutex> g(FLock);
    FRefusedPulls.remove(aKey);
}

void TRefusalRules::WindowWhole(TRefusalKind aKind, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const QSet<QString> &aRefusedNos)
{
    std::lock_guard<std::mutex> g(FLock);
    FRefusedPulls.removeIf([&](const auto &aIt) {
        return aIt.key().SameShop(aKind, aPlatId, aMrchId, aShopId) && !aRefusedNos.contains(aIt.key().No);
    });
}

TRefundRefusal TRefusalRules::RefundRefused(const TRefusalKey &aKey, const QString &aOrderNo, const TKeptApart &aKept,
                                            bool aRefetch)
{
    if (aKept.Refunds.contains(aKey.No))
        return aRefetch ? TRefundRefusal::NotCounted : TRefundRefusal::Moved;
    if (aRefetch)
        return TRefundRefusal::SetApart;
    if (aKept.Orders.contains(aOrderNo))
        return TRefundRefusal::NotCounted;
    // Refused takes FLock itself, and the mutex is not recursive, so this method must not hold it
    // here.
    return Refused(aKey) ? TRefundRefusal::SetApart : TRefundRefusal::Counted;
}

} // namespace vantora
