// What the look-back costs: every window starts two minutes before the stamp, so the worker lists an
// order changed once about twelve times. An order listed again just as it was stored is neither
// fetched nor written again, nor handed to the till once more; an order that changed is.
#include "tests/sync/AppHelperFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>

using namespace vantora;
using namespace synctest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;

#define S(x) QStringLiteral(x)

namespace {

QJsonObject Body(const TRecordedRequest &aReq)
{
    return QJsonDocument::fromJson(aReq.Body).object();
}

const QString KStampForm = S("yyyy-MM-dd HH:mm:ss");

struct ReReadTest : AppHelperFixture, ::testing::WithParamInterface<int>
{
    const int kind = GetParam();
    const bool wp = kind == TOxaHelper::PlatWP;
    testsupport::FakeTicks ticks;
    QString mrch, shop;
    // The shop's orders on the platform, each as its last change left it.
    struct TOrd
    {
        QString No;
        QDateTime Changed;
        bool Finished = true;
        QByteArray Sku = "12"; // 12 is bound to a back-office item, 13 is not
    };
    QList<TOrd> orders;
    QHash<QString, int> listings; // rows served, by order

    ReReadTest()
    {
        SignInRealKind(kind, &ticks, {"12"}, mrch, shop);
        Serve();
        {
            const auto g = AppVar->Lock();
            AppVar->Plat = TOxaHelper::PlatInfo(kind);
            AppVar->Plat.id = kind;
        }
        AppVar->PullOrderFlag.SetValue(1); // at its default interval
        clock.Set(At(9, 30, 0));
        QString erro;
        EXPECT_TRUE(AppDM->SetTransDate(erro, kind, mrch, shop, S("ecp_t_order"), T(At(9, 29, 0))))
            << erro.toStdString();
    }
    ~ReReadTest() override { RestoreKind(kind); }

    static QDateTime At(int aH, int aM, int aS) { return QDateTime(QDate(2024, 3, 1), QTime(aH, aM, aS)); }
    static TDateTime T(const QDateTime &aTime) { return TDateTime::FromQDateTime(aTime); }
    TOrd &Of(const char *aNo)
    {
        return *std::find_if(orders.begin(), orders.end(), [&](const TOrd &o) { return o.No == QLatin1String(aNo); });
    }

    // One order of store 7 selling its SKU for 10.00 in the kind's own shape; the smart-retail
    // kind lists its orders in the shape of their details.
    QByteArray Order(const TOrd &aOrder) const
    {
        const QByteArray no = aOrder.No.toLatin1();
        if (wp)
            return "{\"order_no\":\"" + no +
                   "\",\"order_source\":\"微信\",\"order_type\":1,\"order_status\":" + (aOrder.Finished ? "2" : "1") +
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
        return "{\"orderNo\":" + no + ",\"orderStatus\":" + (aOrder.Finished ? "3" : "1") +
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
            return TkvLib::GetMillDatetime(v.isString() ? v.toString().toLongLong() : v.toInteger()).ToQDateTime();
        };
        return {at("updateStartTime"), at("updateEndTime")};
    }

    void Serve()
    {
        auto &server = fake.Server();
        const auto list = [this](const TRecordedRequest &aReq) {
            const QJsonObject body = Body(aReq);
            const auto [from, to] = Window(body);
            QList<QByteArray> rows;
            for (const TOrd &o : orders)
                if (o.Changed >= from && o.Changed <= to) {
                    rows.append(Order(o));
                    ++listings[o.No];
                }
            const int n = int(rows.size());
            return wp ? FakePlatform::WPPage(n, 1, rows, 20)
                      : FakePlatform::Envelope("{\"totalCount\":" + QByteArray::number(n) +
                                               ",\"pageSize\":20,\"pageNum\":1,\"pageList\":[" + rows.join(',') + "]}");
        };
        if (wp) {
            server.On(FakePlatform::ApiPath(S("wangpu/Order/FullInfoGetPaging")), list);
            server.On(FakePlatform::ApiPath(S("wangpu/returnorder/GetPaging")),
                      [](const TRecordedRequest &) { return FakePlatform::WPPage(0, 1, {}, 20); });
            return;
        }
        server.On(FakePlatform::ApiPath(S("ec/order/queryOrderList")), list);
        server.On(FakePlatform::ApiPath(S("ec/order/queryOrderDetail")), [this](const TRecordedRequest &r) {
            const QString no = QString::number(Body(r).value(QLatin1String("orderNo")).toInteger());
            for (const TOrd &o : orders)
                if (o.No == no)
                    return FakePlatform::Envelope(Order(o));
            return FakePlatform::Status500();
        });
        server.On(FakePlatform::ApiPath(S("ec/rights/searchRightsOrderList")), [](const TRecordedRequest &) {
            return FakePlatform::Envelope("{\"totalCount\":0,\"pageSize\":20,\"pageNum\":1,\"pageList\":[]}");
        });
    }

    // The worker's passes, one a second, until the clock shows aUntil.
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
    bool started = false;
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
        return int(fake.Server().RequestsTo(FakePlatform::ApiPath(S("ec/order/queryOrderDetail"))).size());
    }
    // The statements that write an order's head, and the till's checks of an order's items.
    int Batches(const std::function<bool(const QString &)> &aWhich)
    {
        const QStringList all = bo.Batches();
        return int(std::count_if(all.cbegin(), all.cend(), aWhich));
    }
    int Writes()
    {
        return Batches([](const QString &b) {
            return (b.contains(S("update ecp_t_order set")) || b.contains(S("insert into ecp_t_order("))) &&
                   b.contains(S("order_status="));
        });
    }
    int TillChecks()
    {
        return Batches([](const QString &b) { return b.startsWith(S("select")) && b.contains(S("ecp_t_item_info")); });
    }
    QStringList Stored()
    {
        return Rows(S("select order_no||'|'||order_status||'|'||ifnull(soft_order_no,'') from ecp_t_order order by "
                      "order_no"));
    }
};

} // namespace

TEST_P(ReReadTest, FiveOrdersChangedOnceCostAtMostTwoReadsAndTwoWritesEachOverTenMinutes)
{
    for (int i = 1; i <= 5; ++i)
        orders.append({QString::number(100 + i), At(9, 30, 4 + i)});
    RunUntil(At(9, 40, 0));
    ASSERT_GE(listings.value(S("101")), 2) << "the look-back lists an order again";
    EXPECT_EQ(Stored(),
              (QStringList{S("101|2|XS101"), S("102|2|XS102"), S("103|2|XS103"), S("104|2|XS104"), S("105|2|XS105")}));
    EXPECT_EQ(Rows(S("select count(*) from bo_sale_take")), QStringList{S("5")});
    EXPECT_LE(DetailRequests(), 10) << "the shop kind's list rows are its orders: it asks for no details";
    EXPECT_LE(Writes(), 10);
}

// The till refuses an order whose SKU is bound to no item: it is asked again a minute later, not
// at every pull that lists the order again.
TEST_P(ReReadTest, AnOrderListedAgainUnchangedKeepsTheWaitOfItsFirstFailedHandOver)
{
    orders.append({S("201"), At(9, 30, 5), true, "13"});
    RunUntilDone([this] { return TillChecks() > 0; });
    ASSERT_EQ(TillChecks(), 1) << "its first hand-over failed";
    const QDateTime failed = clock.Now();
    const int writes = Writes();
    const int listed = listings.value(S("201"));
    RunUntil(failed.addSecs(55));
    ASSERT_GE(listings.value(S("201")), listed + 4) << "listed again meanwhile";
    EXPECT_EQ(TillChecks(), 1) << "not asked again before its wait is over";
    EXPECT_EQ(Writes(), writes);
    RunUntil(failed.addSecs(75));
    EXPECT_EQ(TillChecks(), 2) << "asked again once the minute is over";
}

// The order finishes while its first change still lies in the look-back: the pull after it reads
// and stores it again, and the till takes it.
TEST_P(ReReadTest, AnOrderThatChangesAgainWithinTheLookBackIsFetchedAndWrittenAgain)
{
    orders.append({S("301"), At(9, 30, 5), false});
    RunUntilDone([this] { return !Stored().isEmpty(); });
    ASSERT_EQ(Stored(), QStringList{S("301|1|")});
    RunUntil(clock.Now().addSecs(15));
    const int details = DetailRequests();
    const int writes = Writes();
    Of("301").Changed = clock.Now();
    Of("301").Finished = true;
    RunUntilDone([this] { return Stored() == QStringList{S("301|2|XS301")}; });
    RunUntil(clock.Now().addSecs(60)); // listed again as it is now
    EXPECT_EQ(DetailRequests(), details + (wp ? 0 : 1));
    EXPECT_EQ(Writes(), writes + 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReReadTest, ::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == TOxaHelper::PlatWP ? "ShopKind" : "SmartRetail");
                         });
