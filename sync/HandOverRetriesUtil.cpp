/*
 * Keeps, per order, the number of failed hand-overs and the time of the next try. Failed and Taken
 * update that table; Due reads it against the shop's owed orders and first drops the shop's
 * entries that are no longer owed.
 */
#include "sync/HandOverRetriesUtil.h"

#include <QSet>

#include <algorithm>

namespace vantora {

size_t qHash(const THandOverKey &aKey, size_t aSeed)
{
    return qHashMulti(aSeed, aKey.SoftId, aKey.PlatId, aKey.MrchId, aKey.ShopId, aKey.OrderNo);
}

int THandOverRetries::Failed(const THandOverKey &aKey)
{
    std::lock_guard<std::mutex> g(FLock);
    TRetry &retry = FRetries[aKey];
    ++retry.Fails;
    // A transient fault is over soon; a refusal that waits for the operator costs one try an hour.
    retry.NextMs =
        FClock.Now().toMSecsSinceEpoch() + std::min(qint64(60'000) << std::min(retry.Fails - 1, 6), qint64(3'600'000));
    return retry.Fails;
}

void THandOverRetries::Taken(const THandOverKey &aKey)
{
    std::lock_guard<std::mutex> g(FLock);
    FRetries.remove(aKey);
}

QDateTime THandOverRetries::OwedSince() const
{
    return FClock.Now().addDays(-RetryDays);
}

QStringList THandOverRetries::Due(const THandOverKey &aShop, const QStringList &aOwed)
{
    const qint64 now = FClock.Now().toMSecsSinceEpoch();
    const QSet<QString> owed(aOwed.begin(), aOwed.end());
    QStringList due;
    std::lock_guard<std::mutex> g(FLock);
    FRetries.removeIf([&](const auto &aIt) { return aIt.key().SameShop(aShop) && !owed.contains(aIt.key().OrderNo); });
    for (const QString &no : aOwed) {
        if (due.size() == RetryMax)
            break;
        const auto it = FRetries.constFind(aShop.Of(no));
        // An order without an entry has no counted failure and is due at once.
        if (it == FRetries.cend() || it->NextMs <= now)
            due.append(no);
    }
    return due;
}

} // namespace vantora
