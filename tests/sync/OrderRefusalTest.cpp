// An order the back office refuses holds back no other, in either platform kind: the others of
// its window are stored at once, the refused one is pulled again with its window until it is kept
// apart, then fetched by its number and stored once the back office takes it, and handed to the
// till only after it is stored.
#include "foundation/JSONHelperUtil.h"
#include "platform/OxaAdapterIntf.h"
#include "tests/support/LogCapture.h"
#include "tests/sync/AppHelperFixture.h"

using namespace vantora;
using namespace synctest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;

#define S(x) QStringLiteral(x)

namespace {

struct RefusedOrderTest : AppHelperFixture, ::testing::WithParamInterface<int>
{
    const int kind = GetParam();
    const bool wp = kind == TOxaHelper::PlatWP;
    testsupport::FakeTicks ticks;
    QString mrch, shop;
    QStringList listed; // the window's orders on the platform
    bool refuse302 = true;
    // The window's refunds: refund id, order and amount.
    struct TRefund
    {
        qint64 Id;
        const char *Order;
        double Amount;
    };
    QList<TRefund> refunds;
    // The platform's own text of a refund's row, by refund id, where it is not the plain one.
    QMap<qint64, QByteArray> refundRows;
    // Refund list requests of a pull that fail after the first refundAsksOk (none while negative).
    int refundAsks = 0, refundAsksOk = -1;
    // The platform's own text of an order (smart retail: of its details), and of its row of the
    // smart-retail list, where it is not the plain one.
    QMap<QString, QByteArray> shaped, listRows;

    RefusedOrderTest()
    {
        SignInRealKind(kind, &ticks, {"12", "14"}, mrch, shop);
        AppVar->IsAutoSendOrderToSoft.SetValue(true);
        // Every write of 302's lines is refused while refuse302 holds.
        bo.SetStatementHook([this](const QString &aSql) {
            return refuse302 && aSql.startsWith(S("if exists(select 1 from ecp_t_order_detail")) &&
                           aSql.contains(S("order_no='302'"))
                       ? testsupport::TFault::Refused
                       : testsupport::TFault::None;
        });
        Serve();
    }
    ~RefusedOrderTest() override { RestoreKind(kind); }

    // A finished order of store 7 selling two SKUs for 20.00, in the kind's own shape.
    static QByteArray Order(const QString &aNo, bool aShopKind)
    {
        const QByteArray no = aNo.toLatin1();
        if (aShopKind)
            return "{\"order_no\":\"" + no +
                   "\",\"order_source\":\"微信\",\"order_type\":1,\"order_status\":2,\"create_time\":\"2024-02-29 "
                   "10:00:00\",\"update_time\":\"2024-02-29 10:05:00\",\"pay_time\":\"2024-02-29 10:00:00\","
                   "\"goods_amount\":20,\"real_amount\":20,\"is_onlinepay\":true,\"pay_status\":1,\"payment_id\":\"P" +
                   no +
                   "\",\"payment_code\":\"wxpay\",\"payment_name\":\"微信支付\",\"receiver_name\":\"张三\","
                   "\"distribution_type\":1,\"delivery_type\":\"0\",\"shop_id\":\"7\",\"order_details\":["
                   "{\"spu_id\":11,\"sku_id\":12,\"sku_code\":\"C12\",\"sku_name\":\"白\",\"sale_price\":5,\"qty\":2,"
                   "\"price\":5,\"amount\":10},{\"spu_id\":11,\"sku_id\":14,\"sku_code\":\"C14\",\"sku_name\":\"黑\","
                   "\"sale_price\":10,\"qty\":1,\"price\":10,\"amount\":10}]}";
        return "{\"orderNo\":" + no +
               ",\"orderStatus\":3,\"processStoreId\":7,\"totalAmount\":20,\"paymentAmount\":20,\"paymentInfo\":{"
               "\"paymentType\":1,\"paymentStatus\":2,\"paymentTypeName\":\"微信支付\",\"tradeId\":\"T" +
               no +
               "\"},\"itemList\":[{\"goodsId\":11,\"skuId\":12,\"skuName\":\"白\",\"price\":5,\"skuNum\":2,"
               "\"totalAmount\":10},{\"goodsId\":11,\"skuId\":14,\"skuName\":\"黑\",\"price\":10,\"skuNum\":1,"
               "\"totalAmount\":10}]}";
    }

    void Serve()
    {
        auto &server = fake.Server();
        if (wp) {
            server.On(FakePlatform::ApiPath(S("wangpu/Order/FullInfoGetPaging")), [this](const TRecordedRequest &) {
                QList<QByteArray> rows;
                for (const QString &no : listed)
                    rows.append(Text(no));
                return FakePlatform::WPPage(int(rows.size()), 1, rows, 20);
            });
            server.On(FakePlatform::ApiPath(S("wangpu/Order/FullInfoGetHighly")), [this](const TRecordedRequest &r) {
                return FakePlatform::Envelope(Text(Body(r).value(QLatin1String("order_no")).toString()));
            });
            server.On(FakePlatform::ApiPath(S("wangpu/returnorder/GetPaging")), [this](const TRecordedRequest &) {
                if (RefundAskFails())
                    return FakePlatform::Error(500, "busy");
                QList<QByteArray> rows;
                for (const TRefund &r : refunds)
                    rows.append(RefundRow(r));
                return FakePlatform::WPPage(int(rows.size()), 1, rows, 20);
            });
            return;
        }
        const auto page = [](const QList<QByteArray> &aRows) {
            return FakePlatform::Envelope("{\"totalCount\":" + QByteArray::number(aRows.size()) +
                                          ",\"pageSize\":20,\"pageNum\":1,\"pageList\":[" + aRows.join(',') + "]}");
        };
        server.On(FakePlatform::ApiPath(S("ec/order/queryOrderList")), [this, page](const TRecordedRequest &) {
            QList<QByteArray> rows;
            for (const QString &no : listed)
                rows.append(listRows.value(no, "{\"orderNo\":" + no.toLatin1() + "}"));
            return page(rows);
        });
        server.On(FakePlatform::ApiPath(S("ec/order/queryOrderDetail")), [this](const TRecordedRequest &r) {
            return FakePlatform::Envelope(Text(QString::number(Body(r).value(QLatin1String("orderNo")).toInteger())));
        });
        server.On(FakePlatform::ApiPath(S("ec/rights/searchRightsOrderList")), [this, page](const TRecordedRequest &) {
            if (RefundAskFails())
                return FakePlatform::Error(500, "busy");
            QList<QByteArray> rows;
            for (const TRefund &r : refunds)
                rows.append(RefundRow(r));
            return page(rows);
        });
    }

    bool RefundAskFails() { return refundAsksOk >= 0 && ++refundAsks > refundAsksOk; }
    // A refund's row in the kind's own shape.
    QByteArray RefundRow(const TRefund &r) const
    {
        if (refundRows.contains(r.Id))
            return refundRows[r.Id];
        const QByteArray amount = QByteArray::number(r.Amount, 'f', 2);
        if (wp)
            return "{\"order_no\":\"" + QByteArray(r.Order) + "\",\"order_detail_id\":" + QByteArray::number(r.Id) +
                   ",\"return_type\":1,\"return_status\":3,\"return_amount\":" + amount +
                   ",\"reason\":\"少发\",\"create_time\":\"2024-02-29 11:00:00\"}";
        return "{\"id\":" + QByteArray::number(r.Id) + ",\"orderNo\":" + QByteArray(r.Order) +
               ",\"rightsStatus\":3,\"rightsType\":1,\"rightsStatusName\":\"已退款\",\"refundAmount\":" + amount +
               ",\"flagContent\":\"少发\",\"processStoreId\":7}";
    }

    QByteArray Text(const QString &aNo) const { return shaped.value(aNo, Order(aNo, wp)); }

    // The window's orders, then its refunds, as a download of the orders page pulls them.
    int Pull(QString &aErro, TDateTime *aReached = nullptr)
    {
        const TDateTime from = TDateTime::FromDate(QDate(2024, 2, 29));
        const TDateTime to = TDateTime::FromDate(QDate(2024, 3, 1));
        const int orders = app->ECPOrderPull(kind, mrch, shop, from, to, aErro, aReached);
        QString erro;
        const int refunds = app->ECPRefundPull(kind, mrch, shop, from, to, erro);
        if (orders == 1 && refunds != 1)
            aErro = erro;
        return orders == 1 && refunds == 1 ? 1 : -1;
    }
    QStringList Stored() { return Rows(S("select order_no,soft_order_no from ecp_t_order order by 1")); }
    int Lines(const char *aNo)
    {
        return bo.Rows(S("select count(*) from ecp_t_order_detail where order_no='%1'").arg(QLatin1String(aNo)))
            .Value(0, 0)
            .toInt();
    }
    int Batches(const QString &aStart)
    {
        int n = 0;
        for (const QString &b : bo.Batches())
            n += b.startsWith(aStart) ? 1 : 0;
        return n;
    }
    // The batches that wrote an order's head.
    int HeadWrites(const char *aNo)
    {
        int n = 0;
        for (const QString &b : bo.Batches())
            n += b.startsWith(S("if exists(select 1 from ecp_t_order where")) &&
                 b.contains(S("order_no='%1'").arg(QLatin1String(aNo))) && !b.contains(S("set refund_no="));
        return n;
    }
    int HeadWrites302() { return HeadWrites("302"); }
    // The refunds kept apart, "refund|order", by refund number.
    QStringList KeptRefunds()
    {
        return Rows(S("select refund_no||'|'||order_no from ecp_t_refund_refetch order by 1"));
    }
};

} // namespace

TEST_P(RefusedOrderTest, ARefusedOrderHoldsBackNoOtherAndIsStoredOnceWhenTheBackOfficeTakesIt)
{
    testsupport::LogCapture log;
    listed = {S("301"), S("302"), S("303")};
    QString erro;
    EXPECT_EQ(Pull(erro), -1) << "the window waits for 302";
    EXPECT_EQ(Stored(), (QStringList{S("301|XS301"), S("303|XS303")})) << "the others of the window are in";
    EXPECT_EQ(Lines("301") + Lines("303"), 4);
    EXPECT_EQ(Lines("302"), 0) << "rolled back whole";
    const QString title = TOxaHelper::PlatInfo(kind).title;
    const QString refused = S("请求") + title + S("订单成功，[3/2]订单：302存储失败：更新订单明细到数据库失败：");
    EXPECT_EQ(hints.filter(refused).size(), 1) << hints.join(S("\n")).toStdString();
    EXPECT_EQ(log.Text().count(refused), 1);

    for (int pass = 2; pass <= TAppHelper::OrderRefetchAfter; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Pull(erro), pass < TAppHelper::OrderRefetchAfter ? -1 : 1) << erro.toStdString();
    }
    EXPECT_EQ(Rows(S("select order_no from ecp_t_order_refetch")), QStringList{S("302")}) << "set apart";
    EXPECT_TRUE(
        Rows(S("select fail_erro from ecp_t_order_refetch")).value(0).startsWith(S("更新订单明细到数据库失败：")));
    EXPECT_EQ(log.Text().count(S("订单[302]连续3次存储被拒绝，已记入待重取订单表ecp_t_order_refetch")), 1);
    EXPECT_EQ(Pull(erro), 1) << "kept apart, it holds the window back no more";
    EXPECT_EQ(Rows(S("select 1 from bo_sale where sale_no='XS302'")).size(), 0) << "never to the till unstored";

    // The refusals stop while 302 is still in the window: fetched by its number, stored once.
    refuse302 = false;
    const int before = HeadWrites302();
    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(HeadWrites302() - before, 1) << "the window leaves out the order fetched by its number";
    EXPECT_EQ(Stored(), (QStringList{S("301|XS301"), S("302|XS302"), S("303|XS303")}));
    EXPECT_EQ(Lines("302"), 2);
    EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty());
    listed = {S("303")};
    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(HeadWrites302() - before, 1) << "no longer fetched by its number";
    EXPECT_EQ(Batches(S("exec pr_ecp_soft_order_adapter")), 3) << "each order to the till once";
}

// A link lost inside an order's writes is no refusal: the pull ends there, the order is counted
// toward nothing and the log says the link was lost; once the link holds, the window goes in whole.
TEST_P(RefusedOrderTest, ALinkLostInsideAnOrdersWritesSetsNothingApartAndIsLoggedAsALostLink)
{
    testsupport::LogCapture log;
    listed = {S("301"), S("302"), S("303")};
    int lost = 0;
    bo.SetStatementHook([&](const QString &aSql) {
        const bool hit = lost < TAppHelper::OrderRefetchAfter + 1 &&
                         aSql.startsWith(S("if exists(select 1 from ecp_t_order_detail")) &&
                         aSql.contains(S("order_no='302'"));
        lost += hit ? 1 : 0;
        return hit ? testsupport::TFault::LinkLost : testsupport::TFault::None;
    });
    QString erro;
    for (int pass = 1; pass <= TAppHelper::OrderRefetchAfter + 1; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Pull(erro), -1);
        EXPECT_EQ(Lines("302"), 0) << "rolled back whole";
    }
    EXPECT_EQ(lost, TAppHelper::OrderRefetchAfter + 1);
    EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty()) << "a lost link is no refusal";
    EXPECT_EQ(log.Text().count(S("订单：302存储中断，数据库连接已断开：")), TAppHelper::OrderRefetchAfter + 1);
    EXPECT_FALSE(log.Text().contains(S("存储被拒绝")));
    EXPECT_FALSE(log.Text().contains(S("302存储失败")));
    EXPECT_EQ(hints.filter(S("订单：302存储中断，数据库连接已断开：")).size(), TAppHelper::OrderRefetchAfter + 1);

    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(Stored(), (QStringList{S("301|XS301"), S("302|XS302"), S("303|XS303")}));
}

// A deadlock victim, a lock time-out or a query time-out is no refusal: the order's transaction runs
// once more, and when that fails too the pull ends as for a lost link, counting nothing and saying
// why; the order goes in at the next pull the server takes it.
TEST_P(RefusedOrderTest, ADeadlockOrATimeOutIsNoRefusalAndTheOrderGoesInAtTheNextPull)
{
    using testsupport::TFault;
    int kept = 0; // of the order numbers per fault
    for (const TFault fault : {TFault::Deadlock, TFault::LockTimeout, TFault::QueryTimeout}) {
        SCOPED_TRACE(testsupport::FaultName(fault));
        testsupport::LogCapture log;
        ++kept;
        const QString other = QString::number(400 + 10 * kept + 1), no = QString::number(400 + 10 * kept + 2);
        listed = {other, no};
        int failing = 2 * TAppHelper::OrderRefetchAfter; // each pull's transaction and its one rerun
        int struck = 0;
        bo.SetStatementHook([&](const QString &aSql) {
            const bool hit = failing > 0 && aSql.startsWith(S("if exists(select 1 from ecp_t_order_detail")) &&
                             aSql.contains(S("order_no='") + no + S("'"));
            failing -= hit ? 1 : 0;
            struck += hit ? 1 : 0;
            return hit ? fault : TFault::None;
        });
        QString erro;
        for (int pass = 1; pass <= TAppHelper::OrderRefetchAfter; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_EQ(Pull(erro), -1);
            EXPECT_EQ(Lines(no.toLatin1().constData()), 0) << "rolled back whole";
        }
        EXPECT_EQ(struck, 2 * TAppHelper::OrderRefetchAfter) << "each transaction run once more";
        EXPECT_EQ(Lines(other.toLatin1().constData()), 2) << "the order before it is in";
        EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty()) << "not counted as a refusal";
        const QString said = S("订单：") + no + S("存储中断，数据库超时或死锁（不是拒绝数据");
        EXPECT_EQ(log.Text().count(said), TAppHelper::OrderRefetchAfter) << log.Text().toStdString();
        EXPECT_EQ(hints.filter(said).size(), TAppHelper::OrderRefetchAfter);
        EXPECT_FALSE(log.Text().contains(S("存储被拒绝")));
        EXPECT_FALSE(log.Text().contains(no + S("存储失败")));
        EXPECT_FALSE(log.Text().contains(S("数据库连接已断开")));

        // Once more, and the rerun goes through: stored at this pull, and at the till.
        failing = 1;
        EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
        EXPECT_EQ(Lines(no.toLatin1().constData()), 2);
        EXPECT_EQ(Rows(S("select soft_order_no from ecp_t_order where order_no='%1'").arg(no)),
                  QStringList{S("XS") + no});
        EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty());
    }
}

// A commit whose link is lost is no refusal either: nothing of the order stands, nothing is
// counted, and the order goes in once the link holds.
TEST_P(RefusedOrderTest, ACommitThatLosesItsLinkIsNoRefusal)
{
    testsupport::LogCapture log;
    listed = {S("301"), S("302"), S("303")};
    bool in302 = false;
    int lost = 0;
    bo.SetStatementHook([&](const QString &aSql) {
        if (aSql.startsWith(S("if exists(select 1 from ecp_t_order_detail")) && aSql.contains(S("order_no='302'")))
            in302 = true;
        if (aSql != S("commit transaction") || !std::exchange(in302, false) || lost > TAppHelper::OrderRefetchAfter)
            return testsupport::TFault::None;
        ++lost;
        return testsupport::TFault::LinkLost;
    });
    QString erro;
    for (int pass = 1; pass <= TAppHelper::OrderRefetchAfter + 1; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Pull(erro), -1);
        EXPECT_EQ(Lines("302"), 0) << "undone with the session";
    }
    EXPECT_EQ(lost, TAppHelper::OrderRefetchAfter + 1);
    EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty()) << "a lost link is no refusal";
    EXPECT_EQ(log.Text().count(S("订单：302存储中断，数据库连接已断开：提交订单事务失败：")),
              TAppHelper::OrderRefetchAfter + 1);
    EXPECT_FALSE(log.Text().contains(S("存储被拒绝")));

    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(Stored(), (QStringList{S("301|XS301"), S("302|XS302"), S("303|XS303")}));
}

// A commit the server gives up for the moment (a deadlock victim, a lock or query time-out) is no
// refusal: the transaction runs once more, and when that commit fails too the pull ends counting
// nothing; the order goes in once a commit holds.
TEST_P(RefusedOrderTest, ACommitTheServerGivesUpIsNoRefusal)
{
    using testsupport::TFault;
    refuse302 = false;
    int kept = 0;
    for (const TFault fault : {TFault::Deadlock, TFault::LockTimeout, TFault::QueryTimeout}) {
        SCOPED_TRACE(testsupport::FaultName(fault));
        testsupport::LogCapture log;
        ++kept;
        const QString other = QString::number(500 + 10 * kept + 1), no = QString::number(500 + 10 * kept + 2);
        listed = {other, no};
        bool inOrder = false;
        int failing = 2 * TAppHelper::OrderRefetchAfter; // each pull's commit and its one rerun
        bo.SetStatementHook([&](const QString &aSql) {
            if (aSql.startsWith(S("if exists(select 1 from ecp_t_order_detail")) &&
                aSql.contains(S("order_no='") + no + S("'")))
                inOrder = true;
            if (aSql != S("commit transaction") || !std::exchange(inOrder, false) || failing == 0)
                return TFault::None;
            --failing;
            return fault;
        });
        QString erro;
        for (int pass = 1; pass <= TAppHelper::OrderRefetchAfter; ++pass) {
            SCOPED_TRACE(pass);
            EXPECT_EQ(Pull(erro), -1);
            EXPECT_EQ(Lines(no.toLatin1().constData()), 0) << "undone whole";
        }
        EXPECT_EQ(failing, 0) << "each commit run once more";
        EXPECT_EQ(Lines(other.toLatin1().constData()), 2) << "the order before it is in";
        EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty()) << "not counted as a refusal";
        EXPECT_EQ(log.Text().count(S("订单：") + no + S("存储中断，数据库超时或死锁（不是拒绝数据")),
                  TAppHelper::OrderRefetchAfter)
            << log.Text().toStdString();
        EXPECT_FALSE(log.Text().contains(S("存储被拒绝")));
        EXPECT_TRUE(log.Text().contains(S("提交订单事务失败：")));

        EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
        EXPECT_EQ(Lines(no.toLatin1().constData()), 2);
        EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty());
    }
}

// An order set apart is named to the operator, with why, at every pull until it is stored.
TEST_P(RefusedOrderTest, AnOrderSetApartIsNamedWithWhyUntilItIsStored)
{
    listed = {S("301"), S("302"), S("303")};
    QString erro;
    for (int pass = 1; pass <= TAppHelper::OrderRefetchAfter; ++pass)
        Pull(erro);
    QString readErro;
    const QString note = app->KeptOrdersNote(kind, mrch, shop, readErro);
    EXPECT_TRUE(readErro.isEmpty()) << readErro.toStdString();
    EXPECT_TRUE(note.startsWith(S("有1个订单待存储"))) << note.toStdString();
    EXPECT_TRUE(note.contains(S("订单[302]：更新订单明细到数据库失败："))) << note.toStdString();
    EXPECT_TRUE(note.contains(S("String or binary data would be truncated."))) << note.toStdString();
    EXPECT_EQ(hints.last(), note) << "the pull's last hint is the note";
    hints.clear();
    Pull(erro);
    EXPECT_EQ(hints.last(), note) << "again at the next pull";

    refuse302 = false;
    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_TRUE(app->KeptOrdersNote(kind, mrch, shop, readErro).isEmpty());
    EXPECT_EQ(hints.last(), QString()) << "stored: the note is cleared";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RefusedOrderTest, ::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == TOxaHelper::PlatWP ? "ShopKind" : "SmartRetail");
                         });

// A refund the back office refuses holds back no other: the others are stored at once, the window
// waits for it until it is kept apart, and it stays kept apart, fetched again with its window, until
// the back office takes it.
TEST_P(RefusedOrderTest, ARefusedRefundHoldsBackNoOtherAndIsKeptApartUntilTheBackOfficeTakesIt)
{
    testsupport::LogCapture log;
    refuse302 = false;
    listed = {S("301"), S("303")};
    // decimal(18,4) holds no refund of 2 * 10^14.
    refunds = {{9001, "301", 5}, {9003, "303", 2e14}};
    const auto refundNos = [this] {
        return Rows(S("select order_no,refund_no from ecp_t_order order by 1"));
    };
    QString erro;
    EXPECT_EQ(Pull(erro), -1) << "the window waits for the refund";
    EXPECT_EQ(refundNos(), (QStringList{S("301|9001"), S("303|")})) << "the other refund is in";
    EXPECT_TRUE(erro.contains(S("Arithmetic overflow"))) << erro.toStdString();
    EXPECT_EQ(log.Text().count(S("维权单：9003（订单303）存储失败：")), 1);
    for (int pass = 2; pass <= TAppHelper::OrderRefetchAfter; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Pull(erro), pass < TAppHelper::OrderRefetchAfter ? -1 : 1) << erro.toStdString();
    }
    EXPECT_EQ(KeptRefunds(), QStringList{S("9003|303")}) << "kept apart";
    EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty()) << "its order is stored";
    EXPECT_EQ(log.Text().count(S("订单[303]的维权单[9003]连续3次存储被拒绝，已记入待重取维权单表ecp_t_refund_refetch")),
              1);
    // Kept apart, the refund holds the window back no more, and it stays kept.
    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(KeptRefunds(), QStringList{S("9003|303")});

    refunds[1].Amount = 20;
    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(refundNos(), (QStringList{S("301|9001"), S("303|9003")}));
    EXPECT_TRUE(KeptRefunds().isEmpty());
}

// A refusal met where a kept refund is fetched again is not counted, so a refund refused while
// another is kept is still kept apart after its third window, not sooner.
TEST_P(RefusedOrderTest, ARefusedRefundIsCountedOncePerWindowAlsoWhileAnotherIsKept)
{
    refuse302 = false;
    listed = {S("301"), S("303")};
    refunds = {{9003, "303", 2e14}};
    QString erro;
    for (int pass = 1; pass <= TAppHelper::OrderRefetchAfter; ++pass)
        Pull(erro);
    ASSERT_EQ(KeptRefunds(), QStringList{S("9003|303")});
    refunds.append({9001, "301", 2e14});
    for (int pass = 1; pass <= TAppHelper::OrderRefetchAfter; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Pull(erro), pass < TAppHelper::OrderRefetchAfter ? -1 : 1) << erro.toStdString();
        EXPECT_EQ(KeptRefunds(), pass < TAppHelper::OrderRefetchAfter ? QStringList{S("9003|303")}
                                                                      : (QStringList{S("9001|301"), S("9003|303")}));
    }
}

// A refund kept apart is named as the refund waiting to be stored, its order as stored; it is
// fetched again with the window it came from, however long it stays kept, and its order's head is
// not written again for it.
TEST_P(RefusedOrderTest, ARefundKeptApartIsNamedAsTheRefundAndFetchedAgainWithItsWindow)
{
    refuse302 = false;
    listed = {S("301"), S("303")};
    refunds = {{9003, "303", 2e14}};
    QString erro;
    for (int pass = 1; pass <= TAppHelper::OrderRefetchAfter; ++pass)
        Pull(erro);
    ASSERT_EQ(KeptRefunds(), QStringList{S("9003|303")});
    EXPECT_EQ(Stored(), (QStringList{S("301|XS301"), S("303|XS303")})) << "its order is stored and at the till";
    QString readErro;
    const QString note = app->KeptOrdersNote(kind, mrch, shop, readErro);
    EXPECT_TRUE(readErro.isEmpty()) << readErro.toStdString();
    EXPECT_TRUE(
        note.startsWith(S("有1个维权单待存储，维权单[9003]（订单303）按原时段重取中，其订单已存储，转入收银系统不受"
                          "影响：更新维权单到数据库失败：")))
        << note.toStdString();
    EXPECT_FALSE(note.contains(S("订单待存储"))) << note.toStdString();
    EXPECT_EQ(hints.last(), note);

    // The order changes no more; the refund stays refused for hours.
    listed.clear();
    const int heads = HeadWrites("303");
    const QString returns = FakePlatform::ApiPath(S("wangpu/returnorder/GetPaging"));
    const qsizetype asked = fake.Server().RequestsTo(returns).size();
    for (int hour = 1; hour <= 2; ++hour) {
        clock.AddMSecs(3'600'000);
        EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    }
    EXPECT_EQ(HeadWrites("303"), heads) << "its order's head is not written again";
    EXPECT_EQ(KeptRefunds(), QStringList{S("9003|303")});
    if (wp) {
        const auto requests = fake.Server().RequestsTo(returns).mid(asked);
        ASSERT_EQ(requests.size(), 4) << "the window's own and the kept refund's, each pull";
        for (const TRecordedRequest &r : requests) {
            EXPECT_EQ(Body(r).value(QLatin1String("update_begin_time")).toString(), S("2024-02-28 23:58:00"))
                << "the window it came from, with its look-back";
            EXPECT_EQ(Body(r).value(QLatin1String("update_end_time")).toString(), S("2024-03-01 00:00:00"));
        }
    }
}

// One refund of a window's three has a member that does not read (smart retail's list carries no
// window, so it is in every refund pull): it is kept apart by its number with the reader's reason and
// named, the orders and the other refunds are stored, the window and its stamp move, later orders go
// in, and the refund is stored once its text reads. A row without its own number is logged with its
// place and text and passed over.
TEST_P(RefusedOrderTest, OneRefundsMalformedMemberHoldsBackNoOrderNorTheStamp)
{
    refuse302 = false;
    const struct
    {
        int Kind;
        const char *What;
        const char *From; // in the refund's row, %1 its id
        const char *To;
        bool Numbered; // else the row has no number of its own: passed over
    } cases[] = {
        {TOxaHelper::PlatEC, "refundAmount beyond a double", "\"refundAmount\":5.00", "\"refundAmount\":1e400", true},
        {TOxaHelper::PlatEC, "rightsStatus a word", "\"rightsStatus\":3", "\"rightsStatus\":\"已退款\"", true},
        {TOxaHelper::PlatEC, "processStoreId a code", "\"processStoreId\":7", "\"processStoreId\":\"S07\"", true},
        {TOxaHelper::PlatEC, "id null", "\"id\":%1", "\"id\":null", false},
        {TOxaHelper::PlatEC, "id missing", "\"id\":%1,", "", false},
        {TOxaHelper::PlatEC, "id 0", "\"id\":%1", "\"id\":0", false},
        {TOxaHelper::PlatEC, "id a word", "\"id\":%1", "\"id\":\"abc\"", false},
        {TOxaHelper::PlatEC, "id negative", "\"id\":%1", "\"id\":-%1", false},
        {TOxaHelper::PlatWP, "return_amount a word", "\"return_amount\":5.00", "\"return_amount\":\"yes\"", true},
        {TOxaHelper::PlatWP, "return_amount beyond a double", "\"return_amount\":5.00", "\"return_amount\":1e400",
         true},
        {TOxaHelper::PlatWP, "return_status a word", "\"return_status\":3", "\"return_status\":\"已完成\"", true},
        {TOxaHelper::PlatWP, "return_type a word", "\"return_type\":1", "\"return_type\":\"退款\"", true},
        {TOxaHelper::PlatWP, "order_detail_id null", "\"order_detail_id\":%1", "\"order_detail_id\":null", false},
        {TOxaHelper::PlatWP, "order_detail_id missing", "\"order_detail_id\":%1,", "", false},
        {TOxaHelper::PlatWP, "order_detail_id a word", "\"order_detail_id\":%1", "\"order_detail_id\":\"x\"", false},
    };
    int base = 500;
    for (const auto &c : cases) {
        if (c.Kind != kind)
            continue;
        SCOPED_TRACE(c.What);
        testsupport::LogCapture log;
        bo.Seed(S("delete from ecp_t_refund_refetch")); // what a failed case before left
        base += 10;
        const QByteArray o1 = QByteArray::number(base + 1), o2 = QByteArray::number(base + 2),
                         o3 = QByteArray::number(base + 3), o4 = QByteArray::number(base + 4);
        listed = {QString::fromLatin1(o1), QString::fromLatin1(o2), QString::fromLatin1(o3)};
        const qint64 bad = 10 * base + 2;
        refunds = {{10 * base + 1, o1.constData(), 5}, {bad, o2.constData(), 5}, {10 * base + 3, o3.constData(), 5}};
        const QByteArray id = QByteArray::number(bad);
        const QByteArray plain = RefundRow(refunds[1]);
        refundRows[bad] =
            QByteArray(plain).replace(QByteArray(c.From).replace("%1", id), QByteArray(c.To).replace("%1", id));
        ASSERT_NE(refundRows[bad], plain) << "the case changes the row";
        const auto refundsOf = [&] {
            return Rows(
                S("select order_no,refund_no from ecp_t_order where order_no>='%1' and order_no<='%2' order by 1")
                    .arg(base + 1)
                    .arg(base + 4));
        };
        const QString n1 = QString::fromLatin1(o1), n2 = QString::fromLatin1(o2), n3 = QString::fromLatin1(o3),
                      n4 = QString::fromLatin1(o4), r1 = QString::number(10 * base + 1), r2 = QString::number(bad),
                      r3 = QString::number(10 * base + 3);
        QString erro;
        TDateTime reached;
        EXPECT_EQ(Pull(erro, &reached), 1) << "the window moves: " << erro.toStdString();
        EXPECT_EQ(reached, TDateTime::FromDate(QDate(2024, 3, 1))) << "the stamp follows";
        EXPECT_EQ(refundsOf(), (QStringList{n1 + S("|") + r1, n2 + S("|"), n3 + S("|") + r3}));
        if (!c.Numbered) {
            EXPECT_TRUE(KeptRefunds().isEmpty());
            EXPECT_EQ(log.Text().count(S("第1页第2个维权单没有维权单号，已略过：{")), 1) << log.Text().toStdString();
            EXPECT_FALSE(hints.last().contains(S("维权单待存储"))) << hints.last().toStdString();
            refundRows.clear();
            continue;
        }
        EXPECT_EQ(KeptRefunds(), QStringList{r2 + S("|") + n2}) << "kept apart by its number";
        const QString reason = Rows(S("select fail_erro from ecp_t_refund_refetch")).value(0);
        EXPECT_TRUE(reason.startsWith(S("维权单无法读取："))) << reason.toStdString();
        EXPECT_EQ(log.Text().count(S("订单[") + n2 + S("]的维权单[") + r2 +
                                   S("]无法读取，已记入待重取维权单表ecp_t_refund_refetch")),
                  1);
        QString readErro;
        const QString note = app->KeptOrdersNote(kind, mrch, shop, readErro);
        EXPECT_TRUE(note.startsWith(S("有1个维权单待存储，维权单[") + r2 + S("]（订单") + n2 + S("）")))
            << note.toStdString();
        EXPECT_TRUE(note.endsWith(S("：") + reason)) << note.toStdString();
        EXPECT_EQ(hints.last(), note) << "named on the main window";

        // A later order goes in while the refund stays kept.
        listed.append(n4);
        EXPECT_EQ(Pull(erro, &reached), 1) << erro.toStdString();
        EXPECT_EQ(reached, TDateTime::FromDate(QDate(2024, 3, 1)));
        EXPECT_EQ(Rows(S("select soft_order_no from ecp_t_order where order_no='%1'").arg(n4)),
                  QStringList{S("XS") + n4});
        EXPECT_EQ(KeptRefunds(), QStringList{r2 + S("|") + n2});
        EXPECT_EQ(log.Text().count(S("]无法读取，已记入待重取维权单表")), 1) << "told once";

        // Once its text reads, it is stored and named no more.
        refundRows.clear();
        EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
        EXPECT_EQ(refundsOf(), (QStringList{n1 + S("|") + r1, n2 + S("|") + r2, n3 + S("|") + r3, n4 + S("|")}));
        EXPECT_TRUE(KeptRefunds().isEmpty());
        EXPECT_EQ(hints.last(), QString()) << "the note is cleared";
    }
}

// A refund kept apart, unread or refused, is stored where its window is fetched again by itself,
// also when the window's own pull fails that time (smart retail: by the next read of its list).
TEST_P(RefusedOrderTest, AKeptRefundIsStoredWhenItsWindowIsFetchedAgain)
{
    refuse302 = false;
    listed = {S("301"), S("303")};
    for (const bool unread : {true, false}) {
        SCOPED_TRACE(unread ? "unread" : "refused");
        const qint64 id = unread ? 9003 : 9001;
        const char *order = unread ? "303" : "301";
        refunds = {{id, order, unread ? 5 : 2e14}};
        if (unread)
            refundRows[id] = RefundRow(refunds[0]).replace("5.00", "1e400");
        QString erro;
        for (int pass = 1; pass <= (unread ? 1 : TAppHelper::OrderRefetchAfter); ++pass)
            Pull(erro);
        ASSERT_EQ(KeptRefunds(), QStringList{QString::number(id) + S("|") + QLatin1String(order)});

        // It reads and is taken now; the window's own refund list fails: only the refetch reads it.
        refundRows.clear();
        refunds[0].Amount = 5;
        refundAsks = 0;
        refundAsksOk = 1;
        if (wp) {
            EXPECT_EQ(Pull(erro), -1) << "the window's own refunds failed";
            EXPECT_EQ(refundAsks, 2) << "the kept refund's window, then the window's own";
        } else {
            // Smart retail's list keeps to no window: the one read of it meets the kept refund.
            EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
            EXPECT_EQ(refundAsks, 1) << "not a read of the whole list for each kept window";
        }
        refundAsksOk = -1;
        EXPECT_EQ(Rows(S("select refund_no from ecp_t_order where order_no='%1'").arg(QLatin1String(order))),
                  QStringList{QString::number(id)})
            << "stored by its window fetched again";
        EXPECT_TRUE(KeptRefunds().isEmpty());
    }
}

// A refund that does not read and cannot be kept apart (the back office refuses the record) holds its
// refunds' window, not its orders': the refunds are pulled again until one pull keeps it.
TEST_P(RefusedOrderTest, AnUnreadRefundThatCannotBeKeptApartHoldsItsRefundsWindowNotTheOrders)
{
    listed = {S("301")};
    refunds = {{9001, "301", 5}};
    refundRows[9001] = RefundRow(refunds[0]).replace("5.00", "1e400");
    bool refuseKeep = true;
    bo.SetStatementHook([&](const QString &aSql) {
        return refuseKeep && aSql.startsWith(S("if exists(select 1 from ecp_t_refund_refetch"))
                   ? testsupport::TFault::Refused
                   : testsupport::TFault::None;
    });
    const TDateTime end = TDateTime::FromDate(QDate(2024, 3, 1));
    QString erro;
    TDateTime reached;
    EXPECT_EQ(Pull(erro, &reached), -1) << "the refunds are pulled again";
    EXPECT_EQ(reached, end) << "the orders' stamp moves on";
    EXPECT_EQ(Stored(), QStringList{S("301|XS301")}) << "its order is in";
    EXPECT_TRUE(KeptRefunds().isEmpty());

    refuseKeep = false;
    EXPECT_EQ(Pull(erro, &reached), 1) << erro.toStdString();
    EXPECT_EQ(reached, end);
    EXPECT_EQ(KeptRefunds(), QStringList{S("9001|301")});
}

// ---- replies that one order's text or member spoils -----------------------------------------------------------

// One order of a page of four has a member as platforms send it now and then: where its plain value
// is evident the order is read with it, else it is kept apart by number with the reader's reason and
// stored once the platform's text reads. Either way the page's other orders are stored and the window
// moves; no order is stored under a number it does not have.
TEST_P(RefusedOrderTest, OneOrdersMalformedMemberHoldsBackNoOtherOrder)
{
    refuse302 = false;
    const struct
    {
        int Kind;
        const char *What;
        const char *From; // in the order's own text (smart retail: its details); none: From is its list row
        const char *To;
        bool Read; // else kept apart
    } cases[] = {
        {TOxaHelper::PlatWP, "real_amount with thousands", "\"real_amount\":20", "\"real_amount\":\"1,020.00\"", true},
        {TOxaHelper::PlatWP, "real_amount an object", "\"real_amount\":20", "\"real_amount\":{}", false},
        {TOxaHelper::PlatWP, "real_amount an array", "\"real_amount\":20", "\"real_amount\":[]", false},
        {TOxaHelper::PlatWP, "real_amount beyond a double", "\"real_amount\":20", "\"real_amount\":1e400", false},
        {TOxaHelper::PlatWP, "real_amount 0,500", "\"real_amount\":20", "\"real_amount\":\"0,500\"", false},
        {TOxaHelper::PlatWP, "real_amount 000,500", "\"real_amount\":20", "\"real_amount\":\"000,500\"", false},
        {TOxaHelper::PlatWP, "real_amount -0,005", "\"real_amount\":20", "\"real_amount\":\"-0,005\"", false},
        {TOxaHelper::PlatWP, "real_amount NaN", "\"real_amount\":20", "\"real_amount\":\"NaN\"", false},
        {TOxaHelper::PlatWP, "real_amount inf", "\"real_amount\":20", "\"real_amount\":\"inf\"", false},
        {TOxaHelper::PlatWP, "real_amount a plain text", "\"real_amount\":20", "\"real_amount\":\"20.00\"", true},
        {TOxaHelper::PlatWP, "order_id beyond 64 bits", "\"order_source\"",
         "\"order_id\":9223372036854775808,\"order_source\"", false},
        {TOxaHelper::PlatWP, "order_status beyond 32 bits", "\"order_status\":2", "\"order_status\":3000000000", false},
        {TOxaHelper::PlatWP, "order_status a fraction", "\"order_status\":2", "\"order_status\":2.5", false},
        {TOxaHelper::PlatWP, "is_onlinepay a word", "\"is_onlinepay\":true", "\"is_onlinepay\":\"yes\"", false},
        {TOxaHelper::PlatWP, "receiver_name an object", "\"receiver_name\":\"张三\"", "\"receiver_name\":{}", false},
        {TOxaHelper::PlatWP, "receiver_region an array", "\"order_source\"", "\"receiver_region\":[],\"order_source\"",
         false},
        {TOxaHelper::PlatWP, "receiver_region a text", "\"order_source\"", "\"receiver_region\":\"\",\"order_source\"",
         false},
        {TOxaHelper::PlatWP, "order_details an object", "\"order_details\":[", "\"order_details\":{},\"x\":[", false},
        {TOxaHelper::PlatWP, "a raw tab in receiver_name", "\"receiver_name\":\"张三\"", "\"receiver_name\":\"张\t三\"",
         true},
        {TOxaHelper::PlatWP, "a half emoji in receiver_name", "\"receiver_name\":\"张三\"",
         "\"receiver_name\":\"张\\ud83d\"", true},
        {TOxaHelper::PlatWP, "a line's sku_id beyond 64 bits", "\"sku_id\":12", "\"sku_id\":18446744073709551615",
         false},
        {TOxaHelper::PlatWP, "a line's price with thousands", "\"price\":5,", "\"price\":\"1,005\",", true},
        {TOxaHelper::PlatEC, "list createTime a date text", nullptr,
         "{\"orderNo\":%1,\"createTime\":\"2024-02-29 10:00:00\"}", true},
        {TOxaHelper::PlatEC, "list totalAmount with thousands", nullptr,
         "{\"orderNo\":%1,\"totalAmount\":\"1,020.00\"}", true},
        {TOxaHelper::PlatEC, "list totalAmount beyond a double", nullptr, "{\"orderNo\":%1,\"totalAmount\":1e400}",
         true},
        {TOxaHelper::PlatEC, "list buyerInfo an array", nullptr, "{\"orderNo\":%1,\"buyerInfo\":[]}", true},
        {TOxaHelper::PlatEC, "list buyerInfo.wid beyond 64 bits", nullptr,
         "{\"orderNo\":%1,\"buyerInfo\":{\"wid\":9223372036854775808}}", true},
        {TOxaHelper::PlatEC, "list orderStatus a word", nullptr, "{\"orderNo\":%1,\"orderStatus\":\"待发货\"}", true},
        {TOxaHelper::PlatEC, "details with a low half alone", "\"orderStatus\":3",
         "\"buyerRemark\":\"\\ude00\",\"orderStatus\":3", true},
        {TOxaHelper::PlatEC, "details without their number", "\"orderNo\":%1,", "", false},
        {TOxaHelper::PlatEC, "details of the wrong kind", "\"orderStatus\":3", "\"orderStatus\":\"x\"", false},
        {TOxaHelper::PlatEC, "paymentAmount 0,500", "\"paymentAmount\":20", "\"paymentAmount\":\"0,500\"", false},
        {TOxaHelper::PlatEC, "paymentAmount NaN", "\"paymentAmount\":20", "\"paymentAmount\":\"NaN\"", false},
        {TOxaHelper::PlatEC, "a line's price inf", "\"price\":5,", "\"price\":\"inf\",", false},
        {TOxaHelper::PlatEC, "paymentAmount a plain text", "\"paymentAmount\":20", "\"paymentAmount\":\"20\"", true},
    };
    int base = 400;
    for (const auto &c : cases) {
        if (c.Kind != kind)
            continue;
        SCOPED_TRACE(c.What);
        bo.Seed(S("delete from ecp_t_order_refetch")); // what a failed case before left
        base += 10;
        const QString no = QString::number(base + 2);
        listed = {QString::number(base + 1), no, QString::number(base + 3), QString::number(base + 4)};
        const QByteArray spelt = QByteArray(c.To).replace("%1", no.toLatin1());
        if (c.From)
            shaped[no] = Order(no, wp).replace(QByteArray(c.From).replace("%1", no.toLatin1()), spelt);
        else
            listRows[no] = spelt;
        ASSERT_NE(Text(no) + listRows.value(no), Order(no, wp)) << "the case changes the reply";
        const auto storedOf = [&] {
            return Rows(S("select order_no from ecp_t_order where order_no>='%1' and order_no<='%2' order by 1")
                            .arg(base + 1)
                            .arg(base + 4));
        };
        QString erro;
        EXPECT_EQ(Pull(erro), 1) << "the window moves: " << erro.toStdString();
        QStringList others = listed;
        if (!c.Read)
            others.removeAll(no);
        EXPECT_EQ(storedOf(), others);
        EXPECT_TRUE(Rows(S("select order_no from ecp_t_order where order_no='0' or order_no=''")).isEmpty());
        const QStringList kept = Rows(S("select order_no,fail_erro from ecp_t_order_refetch"));
        if (c.Read) {
            EXPECT_TRUE(kept.isEmpty()) << kept.join(S("\n")).toStdString();
            continue;
        }
        EXPECT_EQ(kept.size(), 1);
        EXPECT_TRUE(kept.value(0).startsWith(no + S("|订单无法读取："))) << kept.value(0).toStdString();
        EXPECT_TRUE(hints.last().startsWith(S("有1个订单待存储"))) << "named on the main window";
        // Once the platform's text reads, the order kept apart is stored by its number.
        shaped.clear();
        EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
        EXPECT_EQ(storedOf(), listed);
        EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty());
    }
}

// A list row whose own number does not read can be neither fetched again nor kept apart: its page
// fails for a while, in case the platform mends it, then the row is passed over, logged with its
// page, place and text and named once, and the shop's other orders go on, later ones too. However
// often it is pulled meanwhile, it is the time since it was first met that passes it over.
TEST_P(RefusedOrderTest, AListRowWithoutANumberIsPassedOverAfterAWhile)
{
    refuse302 = false;
    const struct
    {
        int Kind;
        const char *What;
        const char *Row; // the list row (the shop kind: its order's text, %1 its number, replaced)
    } cases[] = {
        {TOxaHelper::PlatEC, "orderNo null", "{\"orderNo\":null,\"orderStatus\":%1}"},
        {TOxaHelper::PlatEC, "orderNo missing", "{\"orderStatus\":%1}"},
        {TOxaHelper::PlatEC, "orderNo 0", "{\"orderNo\":0,\"orderStatus\":%1}"},
        {TOxaHelper::PlatEC, "orderNo a word", "{\"orderNo\":\"abc\",\"orderStatus\":%1}"},
        {TOxaHelper::PlatEC, "orderNo beyond 64 bits", "{\"orderNo\":18446744073709551616,\"orderStatus\":%1}"},
        {TOxaHelper::PlatEC, "orderNo negative", "{\"orderNo\":-%1,\"orderStatus\":3}"},
        {TOxaHelper::PlatWP, "order_no null", "\"order_no\":null"},
        {TOxaHelper::PlatWP, "order_no missing", ""},
        {TOxaHelper::PlatWP, "order_no empty", "\"order_no\":\"\""},
        {TOxaHelper::PlatWP, "order_no blank", "\"order_no\":\"  \""},
    };
    int base = 700;
    for (const auto &c : cases) {
        if (c.Kind != kind)
            continue;
        SCOPED_TRACE(c.What);
        testsupport::LogCapture log;
        bo.Seed(S("delete from ecp_t_window_refetch")); // the row of the case before, kept with its window
        base += 10;
        const auto no = [&](int i) {
            return QString::number(base + i);
        };
        const QString row = no(3);
        listed = {no(1), no(2), row, no(4), no(5), no(6)};
        if (wp) {
            const QByteArray own = "\"order_no\":\"" + row.toLatin1() + "\"";
            shaped[row] = Order(row, true).replace(own + (*c.Row ? "" : ","), c.Row);
        } else {
            listRows[row] = QByteArray(c.Row).replace("%1", row.toLatin1());
        }
        ASSERT_NE(Text(row) + listRows.value(row), Order(row, wp)) << "the case changes the row";
        const auto storedOf = [&] {
            return Rows(S("select order_no from ecp_t_order where order_no>'%1' and order_no<'%2' order by 1")
                            .arg(no(0), no(9)));
        };
        const QString place = S("第1页第3个订单没有订单号");
        hints.clear();
        QString erro;
        EXPECT_EQ(Pull(erro), -1) << "the platform may still mend the row";
        EXPECT_TRUE(erro.contains(place)) << erro.toStdString();
        // Pulled every 20 s: held for the first minutes, however many pulls meet it.
        const QDateTime met = clock.Now();
        int pulls = 1;
        while (Pull(erro) != 1 && pulls < 100) {
            ++pulls;
            clock.AddMSecs(20'000);
        }
        const qint64 held = met.msecsTo(clock.Now());
        EXPECT_GE(pulls, 10) << "not passed over after a few pulls";
        EXPECT_GE(held, 5 * 60'000) << "held for minutes";
        EXPECT_LE(held, 30 * 60'000) << "passed over after a while";
        EXPECT_EQ(storedOf(), (QStringList{no(1), no(2), no(4), no(5), no(6)})) << "the others are stored";
        EXPECT_EQ(hints.filter(place + S("，已跳过")).size(), 1) << hints.join(S("\n")).toStdString();
        const QString text = log.Text();
        EXPECT_TRUE(text.contains(S("订单列表") + place + S("，已跳过该行：") +
                                  TJSONValue::Parse(QString::fromUtf8(wp ? shaped[row] : listRows[row])).ToJSON()))
            << text.toStdString();

        // A later order goes in; the row is named no more.
        listed.append(no(7));
        EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
        EXPECT_EQ(storedOf(), (QStringList{no(1), no(2), no(4), no(5), no(6), no(7)}));
        EXPECT_EQ(hints.filter(place + S("，已跳过")).size(), 1) << hints.join(S("\n")).toStdString();
        EXPECT_TRUE(Rows(S("select order_no from ecp_t_order where order_no='0' or order_no=''")).isEmpty());
        EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty());
        shaped.clear();
        listRows.clear();
    }
}

// A half emoji in one buyer's name reaches the back office as the server would store U+FFFD.
TEST_P(RefusedOrderTest, AHalfEmojiInOneNameIsStoredWithTheWholePage)
{
    refuse302 = false;
    listed = {S("301"), S("302"), S("303"), S("304")};
    const QByteArray from = wp ? "\"receiver_name\":\"张三\"" : "\"orderStatus\":3";
    const QByteArray to = wp ? "\"receiver_name\":\"张\\ud83d\"" : "\"buyerRemark\":\"\\ude00张\",\"orderStatus\":3";
    shaped[S("302")] = Order(S("302"), wp).replace(from, to);
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(Stored(), (QStringList{S("301|XS301"), S("302|XS302"), S("303|XS303"), S("304|XS304")}));
    const QString column = wp ? S("receiver_name") : S("order_remark");
    EXPECT_EQ(Rows(S("select %1 from ecp_t_order where order_no='302'").arg(column)),
              QStringList{wp ? S("张?") : S("?张")});
}
