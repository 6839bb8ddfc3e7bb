#pragma once
// The fake platform's list of one kind's orders by time of change, over the real adapter: store 7
// bound to branch 01 and SKU 12 to an item, so that a finished order of it can go to the till.
#include "tests/sync/AppHelperFixture.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <string>

namespace synctest {

inline const QString KStampForm = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A test's name of its platform kind.
inline std::string KindName(int aKind)
{
    return aKind == vantora::TOxaHelper::PlatWP ? "ShopKind" : "SmartRetail";
}

struct OrderListFake : AppHelperFixture
{
    const int kind;
    const bool wp;
    testsupport::FakeTicks ticks;
    QString mrch, shop;
    // The shop's orders on the platform, each in the state of its last change.
    struct TOrd
    {
        QString No;
        QDateTime Changed;
        bool Finished = true;
        bool Shown = true;       // listed yet
        QByteArray Sku = "12";   // 12 is bound to a back-office item, 13 is not
        bool Numberless = false; // listed without its number, a counter in its row changing at every list
    };
    QList<TOrd> orders;
    // Called after a list page was answered, with its number and the count of the window's orders.
    std::function<void(int aPage, int aTotal)> afterPage;
    // Every n-th request of an order's detail fails (0: none).
    int failEvery = 0;
    int details = 0;
    // The platform's own time: it lists no order changed after it.
    const os::Clock *platformNow = &clock;
    // So many list requests more fail.
    int failLists = 0;
    // Orders whose status does not read.
    QSet<QString> unreadable;
    // The smart-retail kind lists its orders in the shape of their details, not by number alone.
    bool wholeRows = false;
    // So many more detail replies of an order, by number, still show it in trade (a replica behind).
    QHash<QString, int> detailsBehind;
    QHash<QString, int> listings; // rows served, by order
    // The total a page tells, from the window's count of orders and the page's rows (unset: the count).
    std::function<int(int aInWindow, int aOnPage)> total;
    // Orders changed in the same second come in another order at every request.
    bool shuffleTies = false;
    quint32 tieSeed = 1;
    // List requests answered; past listBound every one fails the test, so a pass without end ends.
    int lists = 0;
    int listBound = 20'000;
    int numberlessListed = 0;

    explicit OrderListFake(int aKind)
        : OrderListFake(aKind, TMainConnection())
    {}
    OrderListFake(int aKind, const TMainConnection &aMain)
        : AppHelperFixture(aMain)
        , kind(aKind)
        , wp(aKind == vantora::TOxaHelper::PlatWP)
    {
        SignInRealKind(kind, &ticks, {"12"}, mrch, shop);
        Serve();
    }
    ~OrderListFake() override { RestoreKind(kind); }

    static QDateTime At(int aH, int aM, int aS) { return QDateTime(QDate(2024, 3, 1), QTime(aH, aM, aS)); }
    static vantora::TDateTime T(const QDateTime &aTime) { return vantora::TDateTime::FromQDateTime(aTime); }
    const TOrd *Find(const QString &aNo) const
    {
        const auto it = std::find_if(orders.cbegin(), orders.cend(), [&](const TOrd &o) { return o.No == aNo; });
        return it == orders.cend() ? nullptr : &*it;
    }
    TOrd &At(const char *aNo)
    {
        return *std::find_if(orders.begin(), orders.end(), [&](const TOrd &o) { return o.No == QLatin1String(aNo); });
    }

    // One order of store 7 selling its SKU for 10.00, in the kind's own shape.
    QByteArray Order(const TOrd &aOrder) const
    {
        const QByteArray no = aOrder.No.toLatin1();
        const QByteArray bad = unreadable.contains(aOrder.No) ? "\"x\"" : QByteArray();
        if (wp)
            return "{\"order_no\":\"" + no + "\",\"order_source\":\"微信\",\"order_type\":1,\"order_status\":" +
                   (!bad.isEmpty()    ? bad
                    : aOrder.Finished ? "2"
                                      : "1") +
                   ",\"create_time\":\"2024-03-01 08:00:00\",\"update_time\":\"" +
                   aOrder.Changed.toString(KStampForm).toLatin1() +
                   "\",\"pay_time\":\"2024-03-01 08:00:00\",\"goods_amount\":10,\"real_amount\":10,"
                   "\"is_onlinepay\":true,\"pay_status\":1,\"payment_id\":\"P" +
                   no +
                   "\",\"payment_code\":\"wxpay\",\"payment_name\":\"微信支付\",\"receiver_name\":\"张三\","
                   "\"distribution_type\":1,\"delivery_type\":\"0\",\"shop_id\":\"7\",\"order_details\":["
                   "{\"spu_id\":11,\"sku_id\":" +
                   aOrder.Sku + ",\"sku_code\":\"C" + aOrder.Sku +
                   "\",\"sku_name\":\"白\",\"sale_price\":5,\"qty\":2,\"price\":5,\"amount\":10}]}";
        return "{\"orderNo\":" + no + ",\"orderStatus\":" +
               (!bad.isEmpty()    ? bad
                : aOrder.Finished ? "3"
                                  : "1") +
               ",\"processStoreId\":7,\"totalAmount\":10,\"paymentAmount\":10,\"paymentInfo\":{"
               "\"paymentType\":1,\"paymentStatus\":2,\"paymentTypeName\":\"微信支付\",\"tradeId\":\"T" +
               no + "\"},\"itemList\":[{\"goodsId\":11,\"skuId\":" + aOrder.Sku +
               ",\"skuName\":\"白\",\"price\":5,\"skuNum\":2,\"totalAmount\":10}]}";
    }

    // The window of a list request, in the client's time.
    std::pair<QDateTime, QDateTime> Window(const QJsonObject &aBody) const
    {
        if (wp)
            return {QDateTime::fromString(aBody.value(QLatin1String("update_begin_time")).toString(), KStampForm),
                    QDateTime::fromString(aBody.value(QLatin1String("update_end_time")).toString(), KStampForm)
                        .addMSecs(999)};
        const QJsonObject q = aBody.value(QLatin1String("queryParameter")).toObject();
        const auto at = [&](const char *aKey) {
            const QJsonValue v = q.value(QLatin1String(aKey));
            const qint64 ms = v.isString() ? v.toString().toLongLong() : v.toInteger();
            return vantora::TkvLib::GetMillDatetime(ms).ToQDateTime();
        };
        return {at("updateStartTime"), at("updateEndTime")};
    }

    void Serve()
    {
        using testsupport::FakePlatform;
        using testsupport::TRecordedRequest;
        auto &server = fake.Server();
        // The window's orders by time of change, in pages of 20.
        const auto list = [this](const TRecordedRequest &aReq) {
            if (++lists > listBound) {
                if (lists == listBound + 1)
                    ADD_FAILURE() << "more than " << listBound << " list requests: a pass without end";
                return FakePlatform::Status500();
            }
            if (failLists > 0) {
                --failLists;
                return FakePlatform::Status500();
            }
            const QJsonObject body = Body(aReq);
            const int page = body.value(QLatin1String(wp ? "page_no" : "pageNum")).toInt();
            const auto [from, to] = Window(body);
            const QDateTime now = platformNow->Now();
            QList<const TOrd *> in;
            for (const TOrd &o : orders)
                if (o.Shown && o.Changed >= from && o.Changed <= to && o.Changed <= now)
                    in.append(&o);
            std::stable_sort(in.begin(), in.end(),
                             [](const TOrd *a, const TOrd *b) { return a->Changed < b->Changed; });
            if (shuffleTies) {
                // A key that is not unique: ties in an order of their own at every request.
                tieSeed = tieSeed * 1103515245u + 12345u;
                const quint32 seed = tieSeed;
                const auto mix = [seed](const QString &aNo) {
                    return qHash(aNo, seed);
                };
                std::stable_sort(in.begin(), in.end(), [&](const TOrd *a, const TOrd *b) {
                    return a->Changed != b->Changed ? a->Changed < b->Changed : mix(a->No) < mix(b->No);
                });
            }
            QList<QByteArray> rows;
            for (qsizetype i = qsizetype(page - 1) * 20; i < std::min<qsizetype>(in.size(), page * 20); ++i) {
                if (in[i]->Numberless) {
                    const QByteArray count = QByteArray::number(++numberlessListed);
                    rows.append(wp ? Order(*in[i]).replace("\"order_no\":\"" + in[i]->No.toLatin1() + "\"",
                                                           "\"order_no\":\"\",\"seen\":" + count)
                                   : "{\"orderNo\":null,\"seen\":" + count + "}");
                    continue;
                }
                rows.append(wp || wholeRows ? Order(*in[i]) : "{\"orderNo\":" + in[i]->No.toLatin1() + "}");
                ++listings[in[i]->No];
            }
            const int told = total ? total(int(in.size()), int(rows.size())) : int(in.size());
            const testsupport::TScriptedReply reply =
                wp ? FakePlatform::WPPage(told, page, rows, 20)
                   : FakePlatform::Envelope("{\"totalCount\":" + QByteArray::number(told) +
                                            ",\"pageSize\":20,\"pageNum\":" + QByteArray::number(page) +
                                            ",\"pageList\":[" + rows.join(',') + "]}");
            if (afterPage)
                afterPage(page, int(in.size()));
            return reply;
        };
        const auto one = [this](const QString &aNo) {
            ++details;
            const TOrd *o = Find(aNo);
            if ((failEvery > 0 && details % failEvery == 0) || !o)
                return FakePlatform::Status500();
            if (detailsBehind.value(aNo) > 0) {
                --detailsBehind[aNo];
                TOrd before = *o;
                before.Finished = false;
                return FakePlatform::Envelope(Order(before));
            }
            return FakePlatform::Envelope(Order(*o));
        };
        if (wp) {
            server.On(FakePlatform::ApiPath(QStringLiteral("wangpu/Order/FullInfoGetPaging")), list);
            server.On(
                FakePlatform::ApiPath(QStringLiteral("wangpu/Order/FullInfoGetHighly")),
                [one](const TRecordedRequest &r) { return one(Body(r).value(QLatin1String("order_no")).toString()); });
            server.On(FakePlatform::ApiPath(QStringLiteral("wangpu/returnorder/GetPaging")),
                      [](const TRecordedRequest &) { return FakePlatform::WPPage(0, 1, {}, 20); });
            return;
        }
        server.On(FakePlatform::ApiPath(QStringLiteral("ec/order/queryOrderList")), list);
        server.On(FakePlatform::ApiPath(QStringLiteral("ec/order/queryOrderDetail")), [one](const TRecordedRequest &r) {
            return one(QString::number(Body(r).value(QLatin1String("orderNo")).toInteger()));
        });
        server.On(FakePlatform::ApiPath(QStringLiteral("ec/rights/searchRightsOrderList")),
                  [](const TRecordedRequest &) {
                      return FakePlatform::Envelope("{\"totalCount\":0,\"pageSize\":20,\"pageNum\":1,\"pageList\":[]}");
                  });
    }

    // The worker's kind is this one.
    void PullThisKind()
    {
        const auto g = vantora::AppVar->Lock();
        vantora::AppVar->Plat = vantora::TOxaHelper::PlatInfo(kind);
        vantora::AppVar->Plat.id = kind;
    }
    // The worker's passes, one a second, until the clock shows aUntil (the worker started first).
    bool started = false;
    void RunUntil(const QDateTime &aUntil)
    {
        if (!started) {
            QString erro;
            ASSERT_TRUE(app->Start(erro)) << erro.toStdString();
            started = true;
        }
        while (clock.Now() < aUntil) {
            clock.AddMSecs(1000);
            pause.Pass();
        }
    }
    // Passes until aDone, for at most five minutes of the clock.
    void RunUntilDone(const std::function<bool()> &aDone)
    {
        const QDateTime until = clock.Now().addSecs(300);
        while (!aDone() && clock.Now() < until)
            RunUntil(clock.Now().addSecs(1));
        ASSERT_TRUE(aDone());
    }

    int DetailRequests()
    {
        return int(fake.Server()
                       .RequestsTo(testsupport::FakePlatform::ApiPath(QStringLiteral("ec/order/queryOrderDetail")))
                       .size());
    }
    // The statements of the substitute aWhich picks, and those that write an order's head.
    int Batches(const std::function<bool(const QString &)> &aWhich)
    {
        const QStringList all = bo.Batches();
        return int(std::count_if(all.cbegin(), all.cend(), aWhich));
    }
    int Writes()
    {
        return Batches([](const QString &b) {
            return (b.contains(QStringLiteral("update ecp_t_order set")) ||
                    b.contains(QStringLiteral("insert into ecp_t_order("))) &&
                   b.contains(QStringLiteral("order_status="));
        });
    }
    // Stored orders as "no|status|sale number".
    QStringList Stored()
    {
        return Rows(QStringLiteral("select order_no||'|'||order_status||'|'||ifnull(soft_order_no,'') from "
                                   "ecp_t_order order by order_no"));
    }
};

} // namespace synctest
