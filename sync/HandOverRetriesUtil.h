#pragma once
// When a finished order that the till has not taken is handed over again: a minute after its first
// failed hand-over, the wait doubling with each failure up to an hour, while its last change is at
// most RetryDays old; support is told once, at the LogAfter-th failure in a row.
//
//     THandOverRetries retries(clock);
//     const THandOverKey key{soft, plat, mrch, shop, "302"};
//     if (retries.Failed(key) == THandOverRetries::LogAfter)   // the third failure in a row
//         log it;
//     retries.Taken(key);                                         // or: not to be handed over
//     owed = the shop's finished orders not taken, changed since retries.OwedSince();
//     for (no : retries.Due(shopKey, owed)) hand it over again;
//
// Counts live as long as the object (a restart starts afresh); every operation may run on any thread.
#include "os/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>

namespace vantora {

// The order a hand-over is owed for; with OrderNo empty, its shop.
struct THandOverKey
{
    qint64 SoftId = 0;
    int PlatId = 0;
    QString MrchId;
    QString ShopId;
    QString OrderNo;

    bool operator==(const THandOverKey &aOther) const = default;
    THandOverKey Of(const QString &aOrderNo) const { return {SoftId, PlatId, MrchId, ShopId, aOrderNo}; }
    bool SameShop(const THandOverKey &aShop) const
    {
        return SoftId == aShop.SoftId && PlatId == aShop.PlatId && MrchId == aShop.MrchId && ShopId == aShop.ShopId;
    }
};

size_t qHash(const THandOverKey &aKey, size_t aSeed = 0);

class THandOverRetries
{
public:
    // How far back an order's last change may lie for it to be owed, how many orders one call
    // hands over again, after how many failures in a row support is told.
    static constexpr int RetryDays = 2;
    static constexpr int RetryMax = 20;
    static constexpr int LogAfter = 3;

    explicit THandOverRetries(const os::Clock &aClock)
        : FClock(aClock)
    {}

    // One more failed hand-over of aKey: the failures in a row, the next try due later.
    int Failed(const THandOverKey &aKey);
    // Taken by the till, or nothing to hand over: forgotten.
    void Taken(const THandOverKey &aKey);
    // The oldest last change of an order still owed.
    QDateTime OwedSince() const;
    // Of aOwed, the shop's orders owed now (oldest change first), those whose next try is due, at
    // most RetryMax; an order of the shop no longer owed (taken meanwhile, or too old) is forgotten.
    QStringList Due(const THandOverKey &aShop, const QStringList &aOwed);

private:
    struct TRetry
    {
        int Fails = 0;
        qint64 NextMs = 0; // the clock's milliseconds since the epoch
    };

    const os::Clock &FClock;
    std::mutex FLock;
    QHash<THandOverKey, TRetry> FRetries;
};

} // namespace vantora
