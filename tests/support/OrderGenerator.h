#pragma once
// Orders of a shop that change over time, served by the fake platform in either platform kind:
//
//     OrderGenerator shop(seed, {.Orders = 45, .Lines = 3, .FromMs = t0, .SpanMs = 600'000});
//     shop.ServeEC(fake, [&] { return clock.Now().toMSecsSinceEpoch(); }, &plan);
//     ... the client pulls ...
//     shop.Finished(nowMs)   // the orders that a till must have taken once
//
// Each order is created at a time in [FromMs, FromMs + SpanMs), in trade; some finish later, some
// close, and some finished ones get a refund later still. The platform shows an order from its
// creation on, in the state of its last change before the platform's present time, and lists it
// in an update window that holds that change. Times are milliseconds since 1970 UTC on the
// platform's own clock, which shows Beijing time (the client's stamps assume it): a test passes
// the client's TkvLib::GetMillTimeStamp of its clock as the present time. Changes fall on whole
// seconds (the shop kind's windows are). Orders go to the stores of StoreIds; the SPUs and SKUs
// are those of Skus().
#include "tests/support/FakePlatform.h"
#include "tests/support/FaultPlan.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace testsupport {

class OrderGenerator
{
public:
    struct TOptions
    {
        int Orders = 45;
        int Lines = 3;
        qint64 FromMs = 0;
        qint64 SpanMs = 600'000;
        QList<qint64> StoreIds = {5001, 5002};
        int Skus = 12; // distinct SKUs the lines draw from; at least Lines
    };
    struct TSku
    {
        qint64 SpuId, SkuId;
        QString SpuCode, SkuCode;
    };
    struct TLine
    {
        int Sku; // index in Skus()
        int Qty;
        double Price;
        double Amount() const { return Qty * Price; }
    };
    enum TStatus { Trading = 1, Finished = 2, Closed = 3 }; // as the client stores them
    struct TChange
    {
        qint64 AtMs;
        TStatus Status;
    };
    struct TOrder
    {
        qint64 No;
        qint64 StoreId;
        QList<TChange> Changes; // the first is the creation
        QList<TLine> Lines;
        qint64 RefundAtMs = 0; // 0: none
        double Amount() const;
        QString OrderNo(bool aShopKind) const; // "WP" + No for the shop kind
        // The last change at or before aNowMs; null before the creation.
        const TChange *At(qint64 aNowMs) const;
    };

    OrderGenerator(quint64 aSeed, const TOptions &aOptions);

    const QList<TOrder> &Orders() const { return FOrders; }
    const QList<TSku> &Skus() const { return FSkus; }
    // The time of the last change of any order (refunds included).
    qint64 LastChangeMs() const;

    // The smart-retail kind: the order list by update window, the detail by number and the rights
    // orders, each reply through aPlan when it is given. aNowMs is the platform's present time.
    void ServeEC(FakePlatform &aFake, std::function<qint64()> aNowMs, FaultPlan *aPlan = nullptr) const;
    // The shop kind: the full order pages by update window, one order by its number and the
    // return orders.
    void ServeWP(FakePlatform &aFake, std::function<qint64()> aNowMs, FaultPlan *aPlan = nullptr) const;

    // The replies' rows, for tests and benchmarks that serve them their own way.
    QByteArray ECDetail(const TOrder &aOrder, qint64 aNowMs) const;
    QByteArray WPRow(const TOrder &aOrder, qint64 aNowMs) const;
    const TOrder *Find(qint64 aNo) const;
    // The orders listed in an update window at aNowMs, in number order.
    QList<const TOrder *> Listed(qint64 aStartMs, qint64 aEndMs, qint64 aNowMs) const;
    // Whether aOrder is listed in that window.
    static bool ListedIn(const TOrder &aOrder, qint64 aStartMs, qint64 aEndMs, qint64 aNowMs);

    static constexpr const char *ECListPath = "ec/order/queryOrderList";
    static constexpr const char *ECDetailPath = "ec/order/queryOrderDetail";
    static constexpr const char *ECRightsPath = "ec/rights/searchRightsOrderList";
    static constexpr const char *WPOrdersPath = "wangpu/Order/FullInfoGetPaging";
    static constexpr const char *WPReturnsPath = "wangpu/returnorder/GetPaging";
    static constexpr const char *WPOrderPath = "wangpu/Order/FullInfoGetHighly";

private:
    QList<TSku> FSkus;
    QList<TOrder> FOrders;
    QHash<qint64, qsizetype> FByNo;
};

} // namespace testsupport
