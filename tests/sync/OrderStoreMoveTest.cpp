// An order the platform gives to another store (a smart-retail transfer, a shop-kind order handed to
// another sub-store) keeps one head row, which moves with it: the hand-over judges the order as it
// stands now, and an order the till took is never sold a second time. The substitute gives the
// rows in the order of the table's clustered key, as the server does, so that a stale row of a
// store with a smaller id would be the one a read meets first.
#include "tests/sync/AppHelperFixture.h"

#include <tuple>

using namespace vantora;
using namespace synctest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;

#define S(x) QStringLiteral(x)

namespace {

// From which store to which the platform gives the order.
struct TMove
{
    int From, To;
};

struct OrderStoreMoveTest : AppHelperFixture, ::testing::WithParamInterface<std::tuple<int, TMove>>
{
    const int kind = std::get<0>(GetParam());
    const TMove move = std::get<1>(GetParam());
    const bool wp = kind == TOxaHelper::PlatWP;
    testsupport::FakeTicks ticks;
    QString mrch, shop;
    // The one order on the platform, as its last change left it.
    QString no = S("301");
    int store = move.From;
    bool finished = false;

    OrderStoreMoveTest()
    {
        SignInRealKind(kind, &ticks, {"12"}, mrch, shop);
        // Store 9 bound to branch 02 beside store 7 on branch 01.
        bo.Seed(S("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,store_name,branch_no,"
                  "branch_store_no,branch_jh_no,branch_oper_id) values(%1,%2,'%3','%4',9,'西湖','02','0201','201',"
                  "'1201')")
                    .arg(KSoftId)
                    .arg(kind)
                    .arg(mrch, shop));
        Serve();
    }
    ~OrderStoreMoveTest() override { RestoreKind(kind); }

    // The order selling SKU 12 for 10.00 at its store, in the kind's own shape.
    QByteArray Order() const
    {
        const QByteArray n = no.toLatin1();
        const QByteArray at = QByteArray::number(store);
        if (wp)
            return "{\"order_no\":\"" + n +
                   "\",\"order_source\":\"微信\",\"order_type\":1,\"order_status\":" + (finished ? "2" : "1") +
                   ",\"create_time\":\"2024-03-01 08:00:00\",\"update_time\":\"" +
                   clock.Now().toString(S("yyyy-MM-dd HH:mm:ss")).toLatin1() +
                   "\",\"pay_time\":\"2024-03-01 08:00:00\",\"goods_amount\":10,\"real_amount\":10,"
                   "\"is_onlinepay\":true,\"pay_status\":1,\"payment_id\":\"P" +
                   n +
                   "\",\"payment_code\":\"wxpay\",\"payment_name\":\"微信支付\",\"receiver_name\":\"张三\","
                   "\"distribution_type\":1,\"delivery_type\":\"0\",\"shop_id\":\"" +
                   at +
                   "\",\"order_details\":[{\"spu_id\":11,\"sku_id\":12,\"sku_code\":\"C12\",\"sku_name\":\"白\","
                   "\"sale_price\":5,\"qty\":2,\"price\":5,\"amount\":10}]}";
        return "{\"orderNo\":" + n + ",\"orderStatus\":" + (finished ? "3" : "1") + ",\"processStoreId\":" + at +
               ",\"transferType\":" + (store == move.From ? "0" : "1") +
               ",\"totalAmount\":10,\"paymentAmount\":10,\"paymentInfo\":{\"paymentType\":1,\"paymentStatus\":2,"
               "\"paymentTypeName\":\"微信支付\",\"tradeId\":\"T" +
               n +
               "\"},\"itemList\":[{\"goodsId\":11,\"skuId\":12,\"skuName\":\"白\",\"price\":5,\"skuNum\":2,"
               "\"totalAmount\":10}]}";
    }

    void Serve()
    {
        auto &server = fake.Server();
        // Every list names the one order; its detail is the order as it stands.
        const auto list = [this](const TRecordedRequest &) {
            return wp ? FakePlatform::WPPage(1, 1, {Order()}, 20)
                      : FakePlatform::Envelope("{\"totalCount\":1,\"pageSize\":20,\"pageNum\":1,\"pageList\":["
                                               "{\"orderNo\":" +
                                               no.toLatin1() + "}]}");
        };
        if (wp) {
            server.On(FakePlatform::ApiPath(S("wangpu/Order/FullInfoGetPaging")), list);
            server.On(FakePlatform::ApiPath(S("wangpu/Order/FullInfoGetHighly")),
                      [this](const TRecordedRequest &) { return FakePlatform::Envelope(Order()); });
            server.On(FakePlatform::ApiPath(S("wangpu/returnorder/GetPaging")),
                      [](const TRecordedRequest &) { return FakePlatform::WPPage(0, 1, {}, 20); });
            return;
        }
        server.On(FakePlatform::ApiPath(S("ec/order/queryOrderList")), list);
        server.On(FakePlatform::ApiPath(S("ec/order/queryOrderDetail")),
                  [this](const TRecordedRequest &) { return FakePlatform::Envelope(Order()); });
        server.On(FakePlatform::ApiPath(S("ec/rights/searchRightsOrderList")), [](const TRecordedRequest &) {
            return FakePlatform::Envelope("{\"totalCount\":0,\"pageSize\":20,\"pageNum\":1,\"pageList\":[]}");
        });
    }

    static QDateTime At(int aH, int aM, int aS) { return QDateTime(QDate(2024, 3, 1), QTime(aH, aM, aS)); }
    static TDateTime T(const QDateTime &aTime) { return TDateTime::FromQDateTime(aTime); }

    // One pull of the minute before aEnd, which lists the order.
    void PullTo(const QDateTime &aEnd)
    {
        clock.Set(aEnd);
        QString erro;
        ASSERT_EQ(app->ECPOrderPull(kind, mrch, shop, T(aEnd.addSecs(-60)), T(aEnd), erro), 1) << erro.toStdString();
    }
    // The same pull with no hand-over of its own: what the writer left is seen as it is.
    void PullAloneTo(const QDateTime &aEnd)
    {
        AppVar->IsAutoSendOrderToSoft.SetValue(false);
        PullTo(aEnd);
        AppVar->IsAutoSendOrderToSoft.SetValue(true);
    }
    // The worker's pass over the owed hand-overs.
    void OwedPass() { app->HandOverMissedOrders(kind, mrch, shop); }

    // The order's head rows as "store|status|sale number", in the table's key order.
    QStringList Heads() { return Rows(S("select store_id||'|'||order_status||'|'||soft_order_no from ecp_t_order")); }
    // The order once for each time the till took it.
    QStringList Takes() { return Rows(S("select order_no from bo_sale_take")); }
    // The sales with the branch and till they were made at.
    QStringList Sales() { return Rows(S("select sale_no||'|'||branch_no||'|'||jh_no from bo_sale")); }
    static QString Branch(int aStore) { return aStore == 7 ? S("01|101") : S("02|201"); }
};

} // namespace

// Given to the other store while in trade and finished there: one head row, under the new store,
// sold once at the new store's branch.
TEST_P(OrderStoreMoveTest, AnOrderGivenToAnotherStoreBeforeItFinishesIsAtTheTillOnceUnderItsNewStore)
{
    PullTo(At(9, 30, 0));
    ASSERT_EQ(Heads(), QStringList{S("%1|1|").arg(move.From)});

    store = move.To;
    finished = true;
    PullAloneTo(At(9, 31, 0));
    EXPECT_EQ(Heads(), QStringList{S("%1|2|").arg(move.To)}) << "one head row, moved with the order";
    PullTo(At(9, 32, 0));
    OwedPass();
    OwedPass();
    EXPECT_EQ(Heads(), QStringList{S("%1|2|XS301").arg(move.To)});
    EXPECT_EQ(Takes(), QStringList{no}) << "at the till once";
    EXPECT_EQ(Sales(), QStringList{S("XS301|") + Branch(move.To)}) << "sold under its new store";
}

// Taken by the till and then given to the other store: the moved row keeps its sale number and no
// hand-over sells it again.
TEST_P(OrderStoreMoveTest, AnOrderTheTillTookIsNotSoldAgainAfterAMove)
{
    finished = true;
    PullTo(At(9, 30, 0));
    ASSERT_EQ(Takes(), QStringList{no});

    store = move.To;
    PullAloneTo(At(9, 31, 0));
    EXPECT_EQ(Heads(), QStringList{S("%1|2|XS301").arg(move.To)}) << "moved with its sale number";
    OwedPass();
    PullTo(At(9, 32, 0));
    OwedPass();
    EXPECT_EQ(Heads(), QStringList{S("%1|2|XS301").arg(move.To)});
    EXPECT_EQ(Takes(), QStringList{no}) << "sold no second time";
    EXPECT_EQ(Sales(), QStringList{S("XS301|") + Branch(move.From)});
}

// An earlier version left the order's rows of both stores: the stale one in trade or the one the
// till took, and the order's row at its new store without a sale number. Whether the hand-over or
// the next pull meets them first, the row the till took (else the latest) is the one that stays,
// moved to the new store, and the order is sold once at most.
TEST_P(OrderStoreMoveTest, RowsOfTwoStoresAnEarlierVersionLeftBecomeOne)
{
    const struct
    {
        const char *What;
        int OldStatus;
        const char *OldSale;
        bool HandOverFirst;
        int Takes;
    } cases[] = {
        {"stale in trade, handed over first", 1, "", true, 1},
        {"stale in trade, pulled first", 1, "", false, 1},
        {"taken at the old store, handed over first", 2, "XS301", true, 0},
        {"taken at the old store, pulled first", 2, "XS301", false, 0},
    };
    // Each case a few minutes on, so that its list row is not the one a case before stored.
    int minutes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        minutes += 5;
        bo.Seed(S("delete from ecp_t_order; delete from ecp_t_order_detail; delete from bo_sale_take; "
                  "delete from bo_sale; delete from bo_sale_detail"));
        const auto head = [&](int aStore, int aStatus, const char *aSale, const char *aChanged) {
            bo.Seed(S("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status,"
                      "payable_amt,payment_amt,soft_order_no,update_date) values(%1,%2,'%3','%4',%5,'301',%6,10,10,"
                      "'%7','2024-03-01 %8')")
                        .arg(KSoftId)
                        .arg(kind)
                        .arg(mrch, shop)
                        .arg(aStore)
                        .arg(aStatus)
                        .arg(QString::fromLatin1(aSale), QString::fromLatin1(aChanged)));
        };
        head(move.From, c.OldStatus, c.OldSale, "09:20:00");
        head(move.To, 2, "", "09:25:00");
        bo.Seed(S("insert into ecp_t_order_detail(soft_id,plat_id,mrch_id,order_no,spu_id,sku_id,sub_qty,sub_amt) "
                  "values(%1,%2,'%3','301','11','12',2,10)")
                    .arg(KSoftId)
                    .arg(kind)
                    .arg(mrch));
        store = move.To;
        finished = true;
        clock.Set(At(9, 29, 0).addSecs(60 * minutes));
        if (c.HandOverFirst) {
            OwedPass();
            EXPECT_EQ(Heads(), QStringList{S("%1|2|XS301").arg(move.To)}) << "joined at the store written last";
            EXPECT_EQ(Takes().size(), c.Takes) << "the row the till took, else the latest, is judged";
        }
        PullAloneTo(At(9, 30, 0).addSecs(60 * minutes));
        EXPECT_EQ(Heads().size(), 1) << "the writer joined them";
        OwedPass();
        EXPECT_EQ(Heads(), QStringList{S("%1|2|XS301").arg(move.To)}) << "one head row, at the new store";
        EXPECT_EQ(Takes().size(), c.Takes) << "sold once at most";
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndMoves, OrderStoreMoveTest,
                         ::testing::Combine(::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                                            ::testing::Values(TMove{7, 9}, TMove{9, 7})),
                         [](const ::testing::TestParamInfo<std::tuple<int, TMove>> &i) {
                             const TMove m = std::get<1>(i.param);
                             return std::string(std::get<0>(i.param) == TOxaHelper::PlatWP ? "ShopKind"
                                                                                           : "SmartRetail") +
                                    "Store" + std::to_string(m.From) + "To" + std::to_string(m.To);
                         });
