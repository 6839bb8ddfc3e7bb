// The order road over the fake platform and the substitute back office: every online order is
// stored once with its lines and payments, its refunds land on it, and a finished order reaches
// the till once, however often it comes back.
#include "tests/support/LogCapture.h"
#include "tests/sync/AppHelperFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

using namespace vantora;
using namespace synctest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;
using testsupport::TScriptedReply;

// The tests fill the fixture's containers or seed rows directly, run a pull, a hand-over or the
// retry of owed hand-overs, and read the outcome from the tables, the batches the back office
// received, the hints and the log. The handlers registered in the constructor build each answer
// from the containers at request time, so a test changes what the platform says by changing a
// container between two pulls. Orders are pulled before refunds, because a refund is written onto
// an order row that must already exist. Statement hooks, dropped sessions and failing replies
// bring in the faults, and a settable clock moves the retries along.
#define S(x) QStringLiteral(x)

namespace {

// These are relative names. Both registering a handler and looking up recorded requests pass them
// through FakePlatform::ApiPath, so a test that replaces a handler has to do the same to meet the
// same path.
const char *const KOrderList = "ec/order/queryOrderList";
const char *const KOrderDetail = "ec/order/queryOrderDetail";
const char *const KRights = "ec/rights/searchRightsOrderList";

// Reads a top-level number of the JSON request. A body that does not parse, a missing key or a
// value that is not a number all give 0, so 0 cannot be told from a number that was really sent.
qint64 BodyNumber(const TRecordedRequest &aReq, const char *aKey)
{
    return QJsonDocument::fromJson(aReq.Body).object().value(QLatin1String(aKey)).toInteger();
}

// Builds a one-page answer whose total is the number of rows given and whose page number stays 1,
// whatever page was asked for. Tests that need a second page put their own handler on the path.
TScriptedReply Page(const QList<QByteArray> &aRows)
{
    return FakePlatform::Envelope("{\"totalCount\":" + QByteArray::number(aRows.size()) +
                                  ",\"pageSize\":20,\"pageNum\":1,\"pageList\":[" + aRows.join(',') + "]}");
}

struct OrderTest : AppHelperFixture
{
    QString mrch;
    // The seed statements spell this id out as 'S1', so a change here alone would leave the seeded
    // stores, items and orders outside the shop being pulled.
    const QString shop = S("S1");
    // The platform's side: the orders listed in the window, their details, the refunds.
    QList<qint64> listed;
    // Keyed by order number. A number that is listed but has no entry here is answered with the
    // platform's own error, not with a failed request.
    std::map<qint64, QByteArray> details;
    // Looked at before the details, so an order can keep its details here and fail for a while;
    // clearing the set is enough to make the platform answer again.
    std::set<qint64> failingDetails;
    QList<QByteArray> rights;
    TScriptedReply rightsReply = Page({});
    bool rightsFail = false;

    OrderTest()
    {
        AuthoriseEC();
        QString erro;
        // An expectation and not an assertion, since gtest's ASSERT macros return from the
        // function and cannot be used in a constructor.
        EXPECT_TRUE(AppDM->CheckAndConn(erro)) << erro.toStdString();
        testsupport::LoadBackOfficeData(bo);
        mrch = app->CurrShop()->Fmrch_id;
        // Store 7 bound to branch 01; the two SKUs the orders sell bound to back-office items.
        bo.Seed(S("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,store_name,branch_no,"
                  "branch_store_no,branch_jh_no,branch_oper_id) values(%1,17,'%2','S1',7,'东门','01','0101','101',"
                  "'1101')")
                    .arg(KSoftId)
                    .arg(mrch));
        // The SKUs are bound under spu_id 11, the goodsId of the order lines. Any other SKU stays
        // without an item, which the hand-over test uses with SKU 99.
        for (const char *sku : {"12", "14"})
            bo.Seed(S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,sku_code,"
                      "item_no,prop_type) values(%1,17,'%2','S1','11','%3',1,'C%3','I0004','0')")
                        .arg(KSoftId)
                        .arg(mrch, QString::fromLatin1(sku)));
        // The lambda holds the fixture and not a copy of the list, so what a test adds to or
        // clears from it counts from the next request on.
        fake.Server().On(FakePlatform::ApiPath(QString::fromLatin1(KOrderList)), [this](const TRecordedRequest &) {
            QList<QByteArray> rows;
            for (qint64 no : listed)
                rows.append("{\"orderNo\":" + QByteArray::number(no) + "}");
            return Page(rows);
        });
        fake.Server().On(FakePlatform::ApiPath(QString::fromLatin1(KOrderDetail)), [this](const TRecordedRequest &r) {
            const qint64 no = BodyNumber(r, "orderNo");
            const auto it = details.find(no);
            if (failingDetails.count(no))
                return FakePlatform::Status500();
            return it == details.end() ? FakePlatform::Error(50001, "order not found")
                                       : FakePlatform::Envelope(it->second);
        });
        fake.Server().On(FakePlatform::ApiPath(QString::fromLatin1(KRights)), [this](const TRecordedRequest &) {
            return rightsFail ? FakePlatform::Status500() : Page(rights);
        });
    }

    // An order of store 7 selling two SKUs for 20.00 in all; status 3 is finished on the platform.
    void AddOrder(qint64 aNo, int aPlatformStatus, double aPaid = 20)
    {
        listed.append(aNo);
        // The amounts have to agree: 2 x 5 and 1 x 10 make the total of 20, so the default payment
        // of 20 settles the order and a payment of 10 leaves it short. The trade id is "T" and the
        // order number, which gives each order a payment id of its own. QByteArray::number writes
        // a double with six significant digits, so a test with longer amounts writes its own JSON.
        details[aNo] = "{\"orderNo\":" + QByteArray::number(aNo) +
                       ",\"orderStatus\":" + QByteArray::number(aPlatformStatus) +
                       ",\"processStoreId\":7,\"totalAmount\":20,\"paymentAmount\":" + QByteArray::number(aPaid) +
                       ",\"paymentInfo\":{\"paymentType\":1,\"paymentStatus\":2,\"paymentTypeName\":\"微信支付\","
                       "\"tradeId\":\"T" +
                       QByteArray::number(aNo) +
                       "\"},\"itemList\":[{\"goodsId\":11,\"skuId\":12,\"skuName\":\"白\",\"price\":5,\"skuNum\":2,"
                       "\"totalAmount\":10},{\"goodsId\":11,\"skuId\":14,\"skuName\":\"黑\",\"price\":10,"
                       "\"skuNum\":1,\"totalAmount\":10}]}";
    }
    // Adds the refund without looking whether the order exists, so a test can also send one for an
    // order that was never stored.
    void AddRefund(qint64 aOrderNo, qint64 aId)
    {
        rights.append("{\"id\":" + QByteArray::number(aId) + ",\"orderNo\":" + QByteArray::number(aOrderNo) +
                      ",\"rightsStatus\":3,\"rightsType\":1,\"rightsStatusName\":\"已退款\",\"refundAmount\":5,"
                      "\"flagContent\":\"少发\",\"processStoreId\":7}");
    }

    // The window's orders, then its refunds, as a download of the orders page pulls them.
    int Pull(QString &aErro)
    {
        const TDateTime from = TDateTime::FromDate(QDate(2024, 2, 29));
        const TDateTime to = TDateTime::FromDate(QDate(2024, 3, 1));
        const int orders = app->ECPOrderPull(17, mrch, shop, from, to, aErro);
        // The refunds get their own text, so that they cannot overwrite the reason the orders
        // failed with; it is passed on only when the orders went in and the refunds did not.
        QString erro;
        const int refunds = app->ECPRefundPull(17, mrch, shop, from, to, erro);
        if (orders == 1 && refunds != 1)
            aErro = erro;
        // Both halves run whatever the first one returned, and one failure is enough for -1. A
        // test that has to know which half failed calls ECPOrderPull by itself or looks at the
        // tables.
        return orders == 1 && refunds == 1 ? 1 : -1;
    }
    // The results the tests meet are 1 for an order handed over, 0 for one with nothing to do now
    // (not finished, or already in the till) and -1 for a refused one. The text is set in each of
    // these cases, on success too.
    int HandOver(const char *aOrderNo, QString &aErro)
    {
        return app->ECPOrdToPosData(17, mrch, shop, QString::fromLatin1(aOrderNo), aErro);
    }
    // One row per order, with the columns joined by "|". An order not handed over shows six empty
    // columns in a row after the paid amount: the four of the binding, the sale number and the
    // refund number.
    QStringList Orders()
    {
        return Rows(S("select order_no,soft_id,order_status,payment_amt,branch_no,store_no,jh_no,oper_id,"
                      "soft_order_no,refund_no,refund_status,refund_amt from ecp_t_order order by order_no"));
    }
    QStringList Sales() { return Rows(S("select sale_no,branch_no,store_no,jh_no,oper_id from bo_sale order by 1")); }
    int Count(const char *aSqlite) { return bo.Rows(QString::fromLatin1(aSqlite)).Value(0, 0).toInt(); }
    // Counts the batches that begin with exactly this text, spaces included. A batch that a hook
    // refused is counted as well, so the number stands for attempts and not for successes.
    int Batches(const char *aStart)
    {
        int n = 0;
        for (const QString &b : bo.Batches())
            n += b.startsWith(QString::fromLatin1(aStart)) ? 1 : 0;
        return n;
    }
    // Counts the requests sent for this order, whatever the answer was, so failed attempts are in
    // the number.
    int DetailRequests(qint64 aNo)
    {
        int n = 0;
        for (const auto &r : fake.Server().RequestsTo(FakePlatform::ApiPath(QString::fromLatin1(KOrderDetail))))
            n += BodyNumber(r, "orderNo") == aNo ? 1 : 0;
        return n;
    }
};

} // namespace

// ---- pull and hand-over -------------------------------------------------------------------------------------

TEST_F(OrderTest, OrdersAreStoredOnceWithLinesAndPaymentsAndAFinishedOneReachesTheTillOnce)
{
    AddOrder(101, 3); // finished
    AddOrder(102, 1); // in progress
    // Platform status 3 is stored as 2 and status 1 as 1. Only the finished order carries the
    // binding of store 7 and a sale number, because both are written by the hand-over.
    const QStringList stored{S("101|1001|2|20|01|0101|101|1101|XS101||0|0"), S("102|1001|1|20|||||||0|0")};
    // An overlapping window and a retry bring the same orders again.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QString erro;
        ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
        EXPECT_EQ(Orders(), stored);
        // Two orders of two lines each make 4, and one payment each makes 2. Rounds two and three
        // would raise these numbers if a repeated order were added instead of updated.
        EXPECT_EQ(Count("select count(*) from ecp_t_order_detail"), 4);
        EXPECT_EQ(Count("select count(*) from ecp_t_order_pay"), 2);
        EXPECT_EQ(Sales(), QStringList{S("XS101|01|0101|101|1101")});
    }
    EXPECT_EQ(Batches("exec pr_ecp_soft_order_adapter"), 1) << "the till is never asked twice";
    EXPECT_EQ(Count("select count(*) from bo_sale_detail"), 2);
    EXPECT_EQ(sleeps, (QList<int>{300, 300, 300})) << "the refunds follow each pull after 300 ms";
    EXPECT_TRUE(hints.contains(S("拉取微盟智慧零售订单成功. ")));
    // In "[2/1]" the 2 is the number of orders pulled and the 1 the place of order 101 among them.
    EXPECT_TRUE(hints.contains(S("请求微盟智慧零售订单成功，[2/1]正在自动同步到收银系统... ")));
}

TEST_F(OrderTest, AnEmptyWindowStillPullsTheRefunds)
{
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(sleeps, QList<int>{300});
    EXPECT_EQ(fake.Server().RequestsTo(FakePlatform::ApiPath(QString::fromLatin1(KRights))).size(), 1);
}

TEST_F(OrderTest, WithoutAutomaticHandOverOrdersAreOnlyStored)
{
    // Order 101 is finished and would reach the till during the pull if this stayed on. With it
    // off, the row keeps status 2 with an empty binding and no sale number.
    AppVar->IsAutoSendOrderToSoft.SetValue(false);
    AddOrder(101, 3);
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(Orders(), QStringList{S("101|1001|2|20|||||||0|0")});
    EXPECT_TRUE(Sales().isEmpty());
}

TEST_F(OrderTest, RefundsLandOnlyOnStoredOrdersAndALaterPullKeepsThem)
{
    AddOrder(101, 1);
    AddRefund(101, 9001);
    // The refund update finds no row for 555 and changes nothing. That does not count as a
    // failure: both pulls still return 1.
    AddRefund(555, 9002); // an order not stored
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(Orders(), QStringList{S("101|1001|1|20||||||9001|3|5")});
    EXPECT_EQ(Count("select count(*) from ecp_t_order"), 1) << "a refund never makes an order";
}

// The refunds are pulled again by themselves: the orders' window went in.
TEST_F(OrderTest, AFailedRefundPullFailsTheRefundsAlone)
{
    AddOrder(101, 1);
    rightsFail = true;
    QString erro;
    // The orders are pulled alone first, because Pull gives the same -1 for either half and could
    // not show that they succeeded.
    EXPECT_EQ(app->ECPOrderPull(17, mrch, shop, TDateTime::FromDate(QDate(2024, 2, 29)),
                                TDateTime::FromDate(QDate(2024, 3, 1)), erro),
              1)
        << erro.toStdString();
    EXPECT_EQ(Pull(erro), -1) << "the refunds must be pulled again";
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(Count("select count(*) from ecp_t_order"), 1) << "the orders stay stored";
    EXPECT_TRUE(hints.contains(S("拉取微盟智慧零售订单成功. ")));
}

TEST_F(OrderTest, AFailedWriteEndsThePullAndTheRefundsStillRun)
{
    AddOrder(101, 3);
    // With the table gone the payment cannot be written at all. The 300 ms sleep checked at the
    // end comes between orders and refunds, so it shows that the refunds were still reached.
    bo.Seed(S("drop table ecp_t_order_pay"));
    QString erro;
    EXPECT_EQ(Pull(erro), -1);
    EXPECT_EQ(hints.filter(S("拉取微盟智慧零售订单更新订单支付到数据库失败：")).size(), 1);
    EXPECT_EQ(Count("select count(*) from ecp_t_order"), 0) << "no head without its payments";
    EXPECT_TRUE(Sales().isEmpty());
    EXPECT_EQ(sleeps, QList<int>{300});
}

// Head, lines and payments are one transaction: a write that fails anywhere in an order leaves
// none of its rows, whichever write it was, and the next pull stores the order whole.
TEST_F(OrderTest, AWriteThatFailsInsideAnOrderLeavesNoneOfItsRows)
{
    AppVar->IsAutoSendOrderToSoft.SetValue(false);
    AddOrder(101, 1);
    const struct
    {
        // Refused is matched as a part of the statement. The space and "where" after ecp_t_order
        // matter: without them the head's text would also match the statements on
        // ecp_t_order_detail and ecp_t_order_pay.
        const char *Name, *Refused;
        int Nth; // the statement of the order holding Refused that fails
    } cases[] = {
        {"second line", "select 1 from ecp_t_order_detail where", 2},
        {"payment", "select 1 from ecp_t_order_pay where", 1},
        {"head", "select 1 from ecp_t_order where", 1},
        {"commit", "commit transaction", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        bo.Seed(S("delete from ecp_t_order; delete from ecp_t_order_detail; delete from ecp_t_order_pay"));
        const QString refused = QString::fromUtf8(c.Refused);
        int seen = 0;
        // Lets the fault strike a single time. For the second line, the first match makes seen 1
        // and passes, the second makes it 2 and is refused, and from then on once is false and
        // nothing more is counted. Still being true after the pull means that the statement never
        // came.
        bool once = true;
        bo.SetStatementHook([&](const QString &aSql) {
            const bool hit = once && aSql.contains(refused) && ++seen == c.Nth;
            once = once && !hit;
            return hit ? testsupport::TFault::Refused : testsupport::TFault::None;
        });
        QString erro;
        EXPECT_EQ(Pull(erro), -1);
        EXPECT_FALSE(once) << "the fault was not met";
        EXPECT_EQ(Count("select count(*) from ecp_t_order"), 0);
        EXPECT_EQ(Count("select count(*) from ecp_t_order_detail"), 0) << "no line without its order";
        EXPECT_EQ(Count("select count(*) from ecp_t_order_pay"), 0);
        // The hook holds locals of this pass by reference, so it has to come off before they go.
        // The pull after it then meets no fault and stores the same order whole.
        bo.SetStatementHook(nullptr);
        ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
        EXPECT_EQ(Count("select count(*) from ecp_t_order_detail"), 2);
        EXPECT_EQ(Count("select count(*) from ecp_t_order_pay"), 1);
    }
}

// A session lost inside an order's transaction is not opened again under it: the writes after it
// would each commit on their own and leave a part of the order.
TEST_F(OrderTest, ASessionLostInsideAnOrderEndsTheOrderAndTheNextPullStoresItWhole)
{
    AppVar->IsAutoSendOrderToSoft.SetValue(false);
    AddOrder(101, 1);
    bool dropped = false;
    // The drop happens while the payment statement is being handled, with the transaction still
    // open. Joining the thread makes sure the session is gone before the hook returns, and the
    // flag keeps the next pull from losing its session too.
    bo.SetStatementHook([&](const QString &aSql) {
        if (!dropped && aSql.contains(S("ecp_t_order_pay"))) {
            dropped = true;
            // From elsewhere: this batch still gets its answer, the next one finds the session gone.
            std::thread([this] { bo.DropConnections(); }).join();
        }
        return testsupport::TFault::None;
    });
    QString erro;
    EXPECT_EQ(Pull(erro), -1);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(Count("select count(*) from ecp_t_order"), 0) << "no head without its payment";
    EXPECT_EQ(Count("select count(*) from ecp_t_order_detail"), 0);
    bo.SetStatementHook(nullptr);
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(Count("select count(*) from ecp_t_order_detail"), 2);
    EXPECT_EQ(Count("select count(*) from ecp_t_order_pay"), 1);
}

// The pull stores each page before it asks for the next; a back office that cannot be reached
// while a page is stored ends the pull there, and no later page is asked.
TEST_F(OrderTest, EachPageIsStoredBeforeTheNextIsAskedAndALostBackOfficeEndsThePullThere)
{
    AppVar->IsAutoSendOrderToSoft.SetValue(false);
    for (qint64 no = 201; no <= 225; ++no)
        AddOrder(no, 1);
    // Orders in the back office as each page is asked. The list says 25 whatever the window, so
    // the pull splits it down to its shortest part before it reads it by pages.
    QList<int> storedWhenAsked;
    QList<int> storedWhenPage2;
    fake.Server().On(FakePlatform::ApiPath(QString::fromLatin1(KOrderList)), [&](const TRecordedRequest &r) {
        const qint64 page = BodyNumber(r, "pageNum");
        storedWhenAsked.append(Count("select count(*) from ecp_t_order"));
        if (page == 2)
            storedWhenPage2.append(storedWhenAsked.last());
        QList<QByteArray> rows;
        // Pages count from 1: page 1 gives rows 0 to 19, page 2 gives rows 20 to 24 because min()
        // stops at 25, and a later page gives none.
        for (qsizetype i = (page - 1) * 20; i < std::min<qsizetype>(listed.size(), page * 20); ++i)
            rows.append("{\"orderNo\":" + QByteArray::number(listed[i]) + "}");
        return FakePlatform::Envelope("{\"totalCount\":25,\"pageSize\":20,\"pageNum\":" + QByteArray::number(page) +
                                      ",\"pageList\":[" + rows.join(',') + "]}");
    });
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    ASSERT_FALSE(storedWhenPage2.isEmpty());
    // Only the first request for page 2 tells the order of steps. Each later part of the split
    // window lists the same 25 orders again, and by then they are all stored.
    EXPECT_EQ(storedWhenPage2.first(), 20) << "page 1 stored before page 2 is asked, page 2 not yet";
    EXPECT_EQ(Count("select count(*) from ecp_t_order"), 25);

    // Again, the server gone after the first order of the first page.
    storedWhenAsked.clear();
    bool down = false;
    qsizetype askedWhenDown = -1;
    bo.SetStatementHook([&](const QString &aSql) {
        if (!down && aSql.contains(S("ecp_t_order_pay"))) {
            down = true;
            // Remembers how many list requests had come when the server went away. The same number
            // after the pull proves that no further page was asked for.
            askedWhenDown = storedWhenAsked.size();
            std::thread([this] {
                // Going down comes before the dropping, so that a lost session finds no server to
                // connect to again in between.
                bo.SetDown(true);
                bo.DropConnections();
            }).join();
        }
        return testsupport::TFault::None;
    });
    EXPECT_EQ(Pull(erro), -1);
    ASSERT_TRUE(down);
    EXPECT_EQ(storedWhenAsked.size(), askedWhenDown) << "no page asked after the one that could not be stored";
    bo.SetStatementHook(nullptr);
    bo.SetDown(false);
}

// The road's look-ups seek through the shipped indexes, whatever the shop holds: the refund's
// update (a refund names no store of its order) and the order's own look-up by number, the owed
// orders of the worker, and the check of an order's lines against their items. (A covering index
// is a seek too: an update of a table with triggers first looks up its rows that way.)
TEST_F(OrderTest, TheRoadsLookUpsSeekThroughAnIndex)
{
    AddOrder(101, 1);
    AddRefund(101, 9001);
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    QString refund;
    // The refund's update has no builder to call here, so its text is taken from what the pull
    // really sent; the last match wins. The other statements come from the AppDM functions that
    // build them.
    for (const QString &b : bo.Batches())
        if (b.contains(S("set refund_no=")))
            refund = b;
    ASSERT_FALSE(refund.isEmpty());
    const struct
    {
        const char *Name;
        QString Sql;
        // Starting at "INDEX" makes the text fit both a plain and a covering index in SQLite's
        // plan.
        const char *Index;
    } cases[] = {
        {"refund", refund, "INDEX ix_ecp_t_order_no"},
        {"order", AppDM->GetOrderInfoSql(17, mrch, shop, S("101")), "INDEX ix_ecp_t_order_no"},
        {"owed", AppDM->GetOrdersToHandOverSql(17, mrch, shop, TDateTime::FromDate(QDate(2024, 2, 1))),
         "INDEX ix_ecp_t_order_owed"},
        // Keyed by the item row's whole key, the check seeks through the primary key.
        {"lines' items", AppDM->CheckOrderSkusApplyedSql(17, mrch, shop, S("101")), "SEARCH b USING PRIMARY KEY"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString plan = bo.QueryPlan(c.Sql).join(QLatin1Char('\n'));
        EXPECT_TRUE(plan.contains(QLatin1String(c.Index))) << plan.toStdString();
        // A scan of the table itself shows as its bare name at the end of a plan line, so the name
        // is matched with a line break or the end of the text after it. Otherwise a step on
        // ecp_t_order_detail, or one that names an index, would be taken for it.
        EXPECT_FALSE(plan.contains(QLatin1String("SCAN ecp_t_order\n")) ||
                     plan.endsWith(QLatin1String("SCAN ecp_t_order")) || plan.contains(QLatin1String("SCAN b")))
            << plan.toStdString();
    }
}

// ---- the hand-over's checks, in their order -------------------------------------------------------------------

TEST_F(OrderTest, TheHandOverChecksInTheirOrder)
{
    // Orders seeded as pulled: status, amounts, their own binding, the store they belong to.
    const struct
    {
        const char *What;
        const char *Order;
        int Status;
        // The difference decides. N3 owes 0.00001 and is refused, N4 owes 0.0000005 and passes, so
        // the tolerance lies between the two.
        double Payable, Paid;
        // An order's own binding counts only when all four parts are filled. N6 lacks the cashier
        // and takes all four from store 7, never a mix; N7 is whole and passes although its store
        // 8 has no branch.
        const char *Binding; // branch_no,store_no,jh_no,oper_id
        qint64 Store;
        const char *Line; // the SKU of its line
        int Result;
        const char *Text;
    } cases[] = {
        {"not stored", "N0", 2, 0, 0, nullptr, 7, "12", -1, "未找到订单：N0"},
        {"a line without its item", "N1", 2, 20, 20, nullptr, 7, "99", -1, "订单有未对应线下的商品，请检查！\r\n"},
        {"not finished", "N2", 1, 20, 20, nullptr, 7, "12", 0, "订单不是完成状态！"},
        {"unpaid by more than the tolerance", "N3", 2, 20.00001, 20, nullptr, 7, "12", -1,
         "该订单“N3”还未支付结算，不能转入线下收银系统！"},
        {"unpaid within the tolerance", "N4", 2, 20.0000005, 20, nullptr, 7, "12", 1, "订单同步到收银系统成功！"},
        {"a store without a binding", "N5", 2, 20, 20, nullptr, 8, "12", -1,
         "订单对应的线下门店还未指定发货门店，请到我的店铺对应！"},
        {"its own binding lacks the cashier, the store's is whole", "N6", 2, 20, 20, "'02','0201','201',''", 7, "12", 1,
         "订单同步到收银系统成功！"},
        {"its own binding whole", "N7", 2, 20, 20, "'02','0201','201','1201'", 8, "12", 1, "订单同步到收银系统成功！"},
    };
    bo.Seed(S("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,branch_no,branch_store_no,"
              "branch_jh_no,branch_oper_id) values(%1,17,'%2','S1',8,'','0101','101','1101')")
                .arg(KSoftId)
                .arg(mrch));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString order = QString::fromLatin1(c.Order);
        // Only N0 has nothing payable, and that is what keeps it out of the table for the "not
        // stored" case.
        if (c.Payable > 0) {
            // The amounts are written with seven decimals; fewer would round 20.0000005 to 20, and
            // N4 would no longer test the tolerance. The binding goes in as ready SQL, quotes
            // included, and fills four columns at once.
            bo.Seed(S("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status,"
                      "payable_amt,payment_amt,branch_no,store_no,jh_no,oper_id) values(%1,17,'%2','S1',%3,'%4',%5,"
                      "%6,%7,%8)")
                        .arg(KSoftId)
                        .arg(mrch)
                        .arg(c.Store)
                        .arg(order)
                        .arg(c.Status)
                        .arg(c.Payable, 0, 'f', 7)
                        .arg(c.Paid, 0, 'f', 7)
                        .arg(QString::fromLatin1(c.Binding ? c.Binding : "'','','',''")));
            bo.Seed(S("insert into ecp_t_order_detail(soft_id,plat_id,mrch_id,order_no,spu_id,sku_id,sub_qty,sub_amt)"
                      " values(%1,17,'%2','%3','11','%4',1,20)")
                        .arg(KSoftId)
                        .arg(mrch, order, QString::fromLatin1(c.Line)));
        }
        // The batch list grows over all the cases, so a case can only be judged by the difference.
        // The two spaces after "set" are part of the statement as sent and have to match.
        const int updatesBefore = Batches("update ecp_t_order set  branch_no=");
        QString erro;
        EXPECT_EQ(HandOver(c.Order, erro), c.Result);
        EXPECT_EQ(erro, QString::fromUtf8(c.Text));
        const QStringList row =
            Rows(S("select branch_no,store_no,jh_no,oper_id from ecp_t_order where order_no='") + order + S("'"));
        if (QByteArray(c.Order) == "N6") {
            EXPECT_EQ(row, QStringList{S("01|0101|101|1101")}) << "all four come from the store binding";
            EXPECT_EQ(Batches("update ecp_t_order set  branch_no="), updatesBefore + 1);
        }
        if (QByteArray(c.Order) == "N7") {
            EXPECT_EQ(row, QStringList{S("02|0201|201|1201")});
            EXPECT_EQ(Batches("update ecp_t_order set  branch_no="), updatesBefore) << "nothing to write";
        }
    }
    // Just the three cases with result 1 made a sale, each named XS and the order number. N4 and
    // N6 carry the binding of store 7, N7 its own.
    EXPECT_EQ(Sales(),
              (QStringList{S("XSN4|01|0101|101|1101"), S("XSN6|01|0101|101|1101"), S("XSN7|02|0201|201|1201")}));
}

TEST_F(OrderTest, AnOrderHandedOverBeforeIsNeverHandedOverAgain)
{
    AddOrder(101, 3);
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    ASSERT_EQ(Sales().size(), 1);
    // The pull has already handed the order over, so this call finds the sale number on the row
    // and stops with 0 before the till's procedure is run.
    EXPECT_EQ(HandOver("101", erro), 0);
    EXPECT_EQ(erro, S("订单已转入收银系统[XS101]，不再重复转入！"));
    EXPECT_EQ(Batches("exec pr_ecp_soft_order_adapter"), 1);
}

TEST_F(OrderTest, TheWorkerAndAPageHandingOverAtOnceReachTheTillOnce)
{
    // Otherwise the pull would hand the order over itself and the threads would find nothing left
    // to compete for.
    AppVar->IsAutoSendOrderToSoft.SetValue(false);
    AddOrder(101, 3);
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    constexpr int KThreads = 4;
    // The threads raise this together, hence the atomic. Each thread has a text of its own, since
    // a QString written by several threads at once would be a data race.
    std::atomic<int> handedOver{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < KThreads; ++t)
        threads.emplace_back([&] {
            QString e;
            if (HandOver("101", e) == 1)
                ++handedOver;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(handedOver, 1);
    EXPECT_EQ(Batches("exec pr_ecp_soft_order_adapter"), 1);
    EXPECT_EQ(Sales().size(), 1);
}

TEST_F(OrderTest, AFailedHandOverInsideThePullIsLoggedAndShownButThePullGoesOn)
{
    testsupport::LogCapture log;
    // This order comes first on purpose: 102 behind it must still reach the till, which shows that
    // the failure did not end the loop.
    AddOrder(101, 3, 10); // paid 10 of 20
    AddOrder(102, 3);
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    const QString why = S("该订单“101”还未支付结算，不能转入线下收银系统！");
    // The hint and the log line differ: the hint ends in a space and names the order only through
    // the reason, while the log line also gives the number before it.
    EXPECT_TRUE(hints.contains(S("请求微盟智慧零售订单成功，[2/1]同步到收银系统失败：") + why + S(" ")));
    EXPECT_TRUE(log.Text().contains(S("请求微盟智慧零售订单成功，[2/1]订单：101同步到收银系统失败：") + why));
    EXPECT_EQ(Sales(), QStringList{S("XS102|01|0101|101|1101")});
}

// ---- hand-overs owed ------------------------------------------------------------------------------------------

TEST_F(OrderTest, AHandOverThatAFailedStatementStoppedInsideAPullIsMadeOnceLater)
{
    bool refuse = true;
    bo.SetStatementHook([&refuse](const QString &aSql) {
        // Refuses the first call of the procedure and lets later ones through, so the order is
        // stored and only its hand-over is missing.
        if (refuse && aSql.startsWith(S("exec pr_ecp_soft_order_adapter"))) {
            refuse = false;
            return testsupport::TFault::Refused;
        }
        return testsupport::TFault::None;
    });
    AddOrder(101, 3);
    AddOrder(102, 1); // not finished: never owed
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << "the window may move on: the hand-over is owed, not lost";
    EXPECT_TRUE(Sales().isEmpty());

    app->HandOverMissedOrders(17, mrch, shop);
    EXPECT_EQ(Batches("exec pr_ecp_soft_order_adapter"), 1) << "not again at once";
    // The first retry falls due after one minute. At 61 seconds it is made, while the call just
    // before, on an unmoved clock, sent nothing to the till.
    clock.Set(clock.Now().addSecs(61));
    app->HandOverMissedOrders(17, mrch, shop);
    EXPECT_EQ(Sales(), QStringList{S("XS101|01|0101|101|1101")});
    clock.Set(clock.Now().addSecs(3600));
    app->HandOverMissedOrders(17, mrch, shop);
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(Batches("exec pr_ecp_soft_order_adapter"), 2) << "once refused, once taken, never again";
}

TEST_F(OrderTest, OwedHandOversAreTriedAFewAtATimeLessAndLessOftenAndLoggedOnceUntilTheyAreOld)
{
    testsupport::LogCapture log;
    // Five more than one call may try, so the first call has to leave exactly five for the second.
    const int unpaid = TAppHelper::HandOverRetryMax + 5;
    QString erro;
    for (int no = 1; no <= unpaid; ++no) {
        AddOrder(200 + no, 3, 10);                 // paid 10 of 20: the back office refuses each until it is paid
        // Each pull takes at most 13 orders, which stays below the page size of 20, and the last
        // order sends off whatever is left. With 25 orders, for example, the pulls would hold 13
        // and 12.
        if (listed.size() == 13 || no == unpaid) { // one page per pull
            ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
            listed.clear();
        }
    }
    // Their last change on the client's clock (the adapter of this fixture stamps the machine's).
    bo.Seed(S("update ecp_t_order set update_date='%1'").arg(clock.Now().toString(S("yyyy-MM-dd hh:mm:ss"))));
    // A hand-over reads its order with a statement that begins like this, so these batches stand
    // for attempts. The check below confirms it: the pulls made exactly one per order.
    const auto tries = [this] {
        return Batches("select * from ecp_t_order where plat_id=");
    };
    const int inPull = tries();
    EXPECT_EQ(inPull, unpaid);

    clock.Set(clock.Now().addSecs(61));
    app->HandOverMissedOrders(17, mrch, shop);
    EXPECT_EQ(tries() - inPull, TAppHelper::HandOverRetryMax) << "a few per call";
    app->HandOverMissedOrders(17, mrch, shop);
    // The orders tried a moment ago have failed twice and now wait longer, so this call on the
    // same clock comes to the remaining five.
    EXPECT_EQ(tries() - inPull, unpaid) << "then the others, not the same again";

    // One call every 30 seconds for three hours: retries after 1, 2, 4, 8, 16, 32 and 60 minutes.
    const int before = tries();
    for (int step = 0; step < 3 * 120; ++step) {
        clock.Set(clock.Now().addSecs(30));
        app->HandOverMissedOrders(17, mrch, shop);
    }
    // Each order has two attempts behind it, so the waits left are 2, 4, 8, 16, 32 and 60 minutes.
    // That puts attempts near minutes 2, 6, 14, 30, 62 and 122 of the 180, six in all; the upper
    // bound leaves room for two more.
    EXPECT_GE(tries() - before, unpaid * 6);
    EXPECT_LE(tries() - before, unpaid * 8) << "not a tight loop";
    const QString told = S("]已连续3次未能转入收银系统，最后更新后2天内仍会间隔重试，此后请在订单页手动转入：该订单“");
    // The text starts with the closing bracket, so the order number can be put before it for one
    // order, or left out to count the message over all of them.
    EXPECT_EQ(log.Text().count(S("订单[201") + told), 1) << "support is told once";
    EXPECT_EQ(log.Text().count(told), unpaid);

    // The age runs from the update_date seeded above. Three hours have passed since then, so
    // adding the full number of days takes every order beyond the limit.
    clock.Set(clock.Now().addDays(TAppHelper::HandOverRetryDays));
    const int old = tries();
    app->HandOverMissedOrders(17, mrch, shop);
    EXPECT_EQ(tries(), old) << "past its age an order is left to the orders page";

    AppVar->IsAutoSendOrderToSoft.SetValue(false);
    // Compares the whole batch list and not only the attempts: with the setting off, not even the
    // query for owed orders is sent.
    const qsizetype statements = bo.Batches().size();
    app->HandOverMissedOrders(17, mrch, shop);
    EXPECT_EQ(bo.Batches().size(), statements) << "nothing is owed while automatic hand-over is off";
    EXPECT_TRUE(Sales().isEmpty());
}

// ---- an order whose details the platform keeps refusing ---------------------------------------------------------

TEST_F(OrderTest, AnAddressWithFacesIsStoredCutAsTheServerCountsIt)
{
    AddOrder(101, 1);
    AddOrder(102, 1);
    // A pick-up address of two faces and 150 characters, for receiver_addr varchar(200) of GBK.
    const QString face = QString::fromUcs4(U"\U0001F600");
    QByteArray &d = details[101];
    // Takes off the order's closing brace so that a further member can be added. The three braces
    // at the end then close the pick-up detail, the delivery detail and the order.
    d.chop(1);
    d += ",\"deliveryDetail\":{\"deliveryType\":3,\"selfPickupDetail\":{\"selfPickupSiteAddress\":\"" +
         (face.repeated(2) + S("路").repeated(150)).toUtf8() + "\"}}}";
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    // The column holds 200 bytes. Each face is two UTF-16 units and becomes two question marks, 4
    // bytes for both; the 196 bytes left hold 98 characters of two bytes each, and the other 52
    // are cut.
    EXPECT_EQ(Rows(S("select order_no,receiver_addr from ecp_t_order order by 1")),
              (QStringList{S("101|????") + S("路").repeated(98), S("102|")}));
    EXPECT_EQ(Count("select count(*) from ecp_t_order_refetch"), 0) << "nothing set apart";
}

TEST_F(OrderTest, AnOrderWhoseDetailsKeepFailingIsKeptApartAndStoredOnceThePlatformAnswers)
{
    testsupport::LogCapture log;
    AddOrder(101, 3);
    AddOrder(102, 3);
    failingDetails.insert(102);
    QString erro;
    for (int pass = 1; pass <= TAppHelper::OrderRefetchAfter; ++pass) {
        SCOPED_TRACE(pass);
        // Order 102 fails each of these passes, the last one included. It is set apart at the end
        // of that pass, and only the next pull can succeed without it.
        EXPECT_EQ(Pull(erro), -1) << "the window is pulled again";
    }
    EXPECT_EQ(Rows(S("select order_no from ecp_t_order_refetch")), QStringList{S("102")});
    const QString parked = S("订单[102]详情连续3次获取失败，已记入待重取订单表ecp_t_order_refetch");
    EXPECT_EQ(log.Text().count(parked), 1);

    // The window may move on; the kept order is asked for by its number on every pull.
    const int asked = DetailRequests(102);
    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    // 102 is still listed in the window here, but being kept apart it is left out there, so one
    // request is sent and not two.
    EXPECT_EQ(DetailRequests(102), asked + 1) << "once, by its number, not again in the window";
    EXPECT_EQ(Rows(S("select order_no,soft_order_no from ecp_t_order order by 1")), QStringList{S("101|XS101")});
    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(log.Text().count(parked), 1) << "logged once";

    // The platform answers again, even after the order left the window.
    failingDetails.clear();
    // With the list empty, the kept number is the only thing that can still lead to 102.
    listed.clear();
    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(Rows(S("select order_no,soft_order_no from ecp_t_order order by 1")),
              (QStringList{S("101|XS101"), S("102|XS102")}));
    EXPECT_EQ(Count("select count(*) from ecp_t_order_detail where order_no='102'"), 2);
    EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty());
    EXPECT_EQ(Pull(erro), 1) << erro.toStdString();
    // The two pulls that failed on it and the one that got it make three. The last pull adds none,
    // as the order has left the table of kept ones.
    EXPECT_EQ(DetailRequests(102), asked + 3) << "fetched by number only while it was kept";
    EXPECT_EQ(Batches("exec pr_ecp_soft_order_adapter"), 2);
}

TEST_F(OrderTest, AFailureThatIsNotTheSameOrdersNeverKeepsAnOrderApart)
{
    AddOrder(101, 3);
    failingDetails.insert(101);
    QString erro;
    for (int pass = 1; pass < TAppHelper::OrderRefetchAfter; ++pass)
        EXPECT_EQ(Pull(erro), -1);
    failingDetails.clear();
    EXPECT_EQ(Pull(erro), 1) << erro.toStdString(); // a good pull forgets the count
    failingDetails.insert(101);
    // With a limit of 3 this makes two failures, a good pull and two more failures: four in all,
    // but never three in a row, so the order is not set apart.
    for (int pass = 1; pass < TAppHelper::OrderRefetchAfter; ++pass)
        EXPECT_EQ(Pull(erro), -1);
    EXPECT_TRUE(Rows(S("select order_no from ecp_t_order_refetch")).isEmpty());
}

// ---- data as a real shop has it ------------------------------------------------------------------------------

// Another shop of the merchant holds the same order number, the buyer paid a part from the member
// balance, the amounts have cents that differ, and before the platform lists the order again the
// back office took the sale, returned a line and the refund left the refund window.
TEST_F(OrderTest, ARePulledOrderKeepsItsKeysAndWhatTheBackOfficeWroteOnIt)
{
    AppVar->IsAutoSendOrderToSoft.SetValue(false);
    // The row of shop S2 has the same order number. If a write were keyed without the shop, this
    // row would change, and the heads are compared for both shops each time.
    bo.Seed(S("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status,payable_amt,"
              "payment_amt) values(%1,17,'%2','S2',7,'101',2,8.8,8.8)")
                .arg(KSoftId)
                .arg(mrch));
    listed.append(101);
    // The balance of 3.21 and the online 16.78 make the 19.99 due, and the lines, 10.02 and 9.97,
    // add up to it too. The goods amount of 20.50 differs, so a mix-up of the columns would show.
    details[101] = "{\"orderNo\":101,\"orderStatus\":3,\"processStoreId\":7,\"goodsAmount\":20.5,\"totalAmount\":19.99,"
                   "\"paymentAmount\":16.78,\"discountInfo\":{\"balanceDiscountAmount\":3.21},\"paymentInfo\":{"
                   "\"paymentType\":1,\"paymentStatus\":2,\"paymentTypeName\":\"微信支付\",\"tradeId\":\"T101\","
                   "\"channelTrxNo\":\"C101\"},\"itemList\":[{\"goodsId\":11,\"skuId\":12,\"skuName\":\"白\","
                   "\"price\":5.01,\"skuNum\":2,\"totalAmount\":10.02},{\"goodsId\":11,\"skuId\":14,\"skuName\":"
                   "\"黑\",\"price\":9.97,\"skuNum\":1,\"totalAmount\":9.97}]}";
    AddRefund(101, 9001);
    const auto heads = [this] {
        return Rows(S("select shop_id,printf('%.2f|%.2f|%.2f|%.2f',order_item_amt,payable_amt,payment_amt,"
                      "vip_pay_amt),ifnull(soft_order_no,''),ifnull(refund_no,''),ifnull(refund_status,''),"
                      "printf('%.2f',ifnull(refund_amt,0)) from ecp_t_order order by shop_id"));
    };
    const auto pays = [this] {
        return Rows(S("select soft_id,pay_id,pay_code,ifnull(pay_thirdno,''),printf('%.2f',pay_amt) from "
                      "ecp_t_order_pay order by pay_id"));
    };
    // The balance part has no trade id and is stored under -1; the online part takes its trade id
    // as key and the channel's number beside it. Stable ids let the second pull update both
    // instead of adding more.
    const QStringList twoPays{S("1001|-1|vipbalance||3.21"), S("1001|T101|onlinepay|C101|16.78")};
    QString erro;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(heads(), (QStringList{S("S1|20.50|19.99|19.99|3.21||9001|3|5.00"), S("S2|0.00|8.80|8.80|0.00|||0|0.00")}))
        << "the refund lands on its own shop's order";
    EXPECT_EQ(pays(), twoPays) << "both payments, each under its own id";

    // Stands for what the back office writes after taking the sale. The platform knows neither
    // value, so a second pull that wrote the whole row anew would lose them.
    bo.Seed(S("update ecp_t_order set soft_order_no='XS9' where shop_id='S1'"));
    bo.Seed(S("update ecp_t_order_detail set soft_return_id='TH12' where sku_id='12'"));
    // The refund no longer comes with the next pull, so its number, status and amount can only be
    // what the row already held.
    rights.clear();
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(heads(),
              (QStringList{S("S1|20.50|19.99|19.99|3.21|XS9|9001|3|5.00"), S("S2|0.00|8.80|8.80|0.00|||0|0.00")}))
        << "the sale number and the refund state stay";
    EXPECT_EQ(Rows(S("select sku_id,ifnull(soft_return_id,''),printf('%.2f',sub_amt) from ecp_t_order_detail order "
                     "by sku_id")),
              (QStringList{S("12|TH12|10.02"), S("14||9.97")}))
        << "the return id stays";
    EXPECT_EQ(pays(), twoPays);
}

// ---- refunds ----------------------------------------------------------------------------------------------------

// Written page by page as read: a page lost later leaves the earlier pages written and fails the
// pull, so the window is pulled again.
TEST_F(OrderTest, RefundsAreWrittenPageByPageAndALostPageFailsThePull)
{
    for (qint64 no = 101; no <= 125; ++no) {
        // The orders are seeded and not listed, so the order half of the pull finds an empty
        // window and succeeds. The result of Pull then depends on the refunds alone.
        bo.Seed(S("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status) "
                  "values(%1,17,'%2','S1',7,'%3',1)")
                    .arg(KSoftId)
                    .arg(mrch)
                    .arg(no));
        AddRefund(no, 9000 + no);
    }
    bool losePage2 = true;
    // Starts at a value no count can give, so it also shows if page 2 was never asked for.
    int writtenBeforePage2 = -1;
    const auto written = [this] {
        return Count("select count(*) from ecp_t_order where refund_no<>''");
    };
    fake.Server().On(FakePlatform::ApiPath(QString::fromLatin1(KRights)), [&](const TRecordedRequest &r) {
        const int page = int(BodyNumber(r, "pageNum"));
        if (page == 2) {
            writtenBeforePage2 = written();
            if (losePage2)
                return FakePlatform::Status500();
        }
        // mid() gives refunds 0 to 19 for page 1 and the last five for page 2; past the end it
        // gives an empty list.
        return FakePlatform::Envelope("{\"totalCount\":25,\"pageSize\":20,\"pageNum\":" + QByteArray::number(page) +
                                      ",\"pageList\":[" + rights.mid((page - 1) * 20, 20).join(',') + "]}");
    });
    QString erro;
    EXPECT_EQ(Pull(erro), -1);
    EXPECT_EQ(writtenBeforePage2, 20) << "the first page is written before the second is asked for";
    EXPECT_EQ(written(), 20);
    losePage2 = false;
    ASSERT_EQ(Pull(erro), 1) << erro.toStdString();
    EXPECT_EQ(written(), 25);
}

// ---- status texts -----------------------------------------------------------------------------------------------

TEST(OrderTextTest, EachCodeHasItsTextAndAnyOtherNone)
{
    EXPECT_EQ(TAppHelper::ECPOrderPayOnline(1), S("在线支付"));
    EXPECT_EQ(TAppHelper::ECPOrderPayOnline(2), S("线下支付"));
    EXPECT_EQ(TAppHelper::ECPOrderDeliveryTypeDesc(4), S("同城限时达"));
    // A code without a text gives an empty string and not a neighbour's text, even where higher
    // codes have one, as 4 does here.
    EXPECT_EQ(TAppHelper::ECPOrderDeliveryTypeDesc(3), QString());
    EXPECT_EQ(TAppHelper::ECPOrderDeliveryStatusDesc(0), S("待发货"));
    EXPECT_EQ(TAppHelper::ECPOrderDeliveryStatusDesc(3), QString());
    EXPECT_EQ(TAppHelper::ECPOrderRefundStatus(7), S("已退款"));
    EXPECT_EQ(TAppHelper::ECPOrderRefundStatus(6), QString());
    EXPECT_EQ(TAppHelper::ECPOrderRefundStatus(10), S("微盟支付退款中"));
    EXPECT_EQ(TAppHelper::ECPOrderRefundType(2), S("退货退款"));
    EXPECT_EQ(TAppHelper::ECPOrderRefundType(0), QString());
    // This function writes to its argument instead of returning a text. The value set beforehand
    // shows that an unknown code leaves the argument as it was and does not empty it.
    QString text = S("旧");
    TAppHelper::ECPOrderStatusDesc(4, text);
    EXPECT_EQ(text, S("旧"));
    TAppHelper::ECPOrderStatusDesc(3, text);
    EXPECT_EQ(text, S("交易关闭"));
}
