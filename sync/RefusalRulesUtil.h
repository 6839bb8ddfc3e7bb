#pragma once
// When a row the back office keeps refusing is set apart: an order, or a refund, refused (an order
// also: its details not fetched) in SetApartAfter pulls in a row is set apart, so that it holds its
// window back no more. A row stored, or a window pulled whole that no longer refused it, starts
// its count again.
//
//     TRefusalRules rules;
//     const TRefusalKey key{TRefusalKind::Order, plat, mrch, shop, "302"};
//     if (rules.Refused(key) && record the set-apart)   // the third refusal in a row
//         rules.SetApart(key);
//     rules.Stored(key);                                 // or: taken at last
//     rules.WindowWhole(TRefusalKind::Order, plat, mrch, shop, refusedNos);
//     switch (rules.RefundRefused(refundKey, orderNo, kept, refetch)) ...   // a refused refund
//
// Counts live as long as the object (a restart starts afresh); every operation may run on any thread.
#include <QHash>
#include <QSet>
#include <QString>

#include <mutex>

namespace vantora {

enum class TRefusalKind { Order, Refund };

// No: the order's number, or the refund's.
struct TRefusalKey
{
    TRefusalKind Kind = TRefusalKind::Order;
    int PlatId = 0;
    QString MrchId;
    QString ShopId;
    QString No;

    bool operator==(const TRefusalKey &aOther) const = default;
    bool SameShop(TRefusalKind aKind, int aPlatId, const QString &aMrchId, const QString &aShopId) const
    {
        return Kind == aKind && PlatId == aPlatId && MrchId == aMrchId && ShopId == aShopId;
    }
};

size_t qHash(const TRefusalKey &aKey, size_t aSeed = 0);

// The rows of a shop set apart when a pull starts: orders fetched again by their number, refunds
// fetched again with the window they came from.
struct TKeptApart
{
    QSet<QString> Orders;
    QSet<QString> Refunds;
};

// What a refund the back office refused means for its pull.
enum class TRefundRefusal {
    NotCounted, // it comes again with what is fetched again: the window goes on
    Counted,    // the window waits for it
    SetApart,   // to be set apart now (with the window it came from), the window going on
    Moved,      // set apart already and met in this window: the window it comes from is this one now
};

class TRefusalRules
{
public:
    static constexpr int SetApartAfter = 3;

    // One more pull that refused aKey's row: true when it is to be set apart now. The count stays
    // until SetApart, so a set-apart that could not be recorded is asked for again next time.
    bool Refused(const TRefusalKey &aKey);
    // Set apart, it is counted no more: fetched by its number, it holds no window back.
    void SetApart(const TRefusalKey &aKey) { Stored(aKey); }
    void Stored(const TRefusalKey &aKey);
    // A window of the shop pulled whole: the rows of aKind it did not refuse (aRefusedNos) again
    // are counted from nothing.
    void WindowWhole(TRefusalKind aKind, int aPlatId, const QString &aMrchId, const QString &aShopId,
                     const QSet<QString> &aRefusedNos);
    // A refund aKey of order aOrderNo refused. A refund of an order kept apart is not counted: it is
    // pulled again with its order. In a pull that fetches again what was set apart (aRefetch), one
    // not set apart yet is set apart at once: it was missed before, its order is stored now.
    TRefundRefusal RefundRefused(const TRefusalKey &aKey, const QString &aOrderNo, const TKeptApart &aKept,
                                 bool aRefetch);

private:
    std::mutex FLock;
    QHash<TRefusalKey, int> FRefusedPulls;
};

} // namespace vantora
