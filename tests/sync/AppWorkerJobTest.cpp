// The worker's jobs, one pass at a time: the order job moves the window only after a whole pull,
// and the stock push sends each store's stock per SPU as the platform kind keys it.
#include "tests/support/LogCapture.h"
#include "tests/sync/AppHelperFixture.h"

#include <QCoreApplication>

using namespace vantora;
using namespace synctest;
using ::testing::_;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::Return;
using testsupport::FakePlatform;

// Takes string literals only, as QStringLiteral does; the char pointers below go through
// QString::fromLatin1 instead.
#define S(x) QStringLiteral(x)

namespace {

const char *const KOrderList = "ec/order/queryOrderList";
const char *const KRights = "ec/rights/searchRightsOrderList";

// A successful reply that lists nothing, so a pull completes without storing an order. That
// differs from Status500, which makes the pull fail.
testsupport::TScriptedReply EmptyPage()
{
    return FakePlatform::Envelope("{\"totalCount\":0,\"pageSize\":20,\"pageNum\":1,\"pageList\":[]}");
}

// Gives the order job an authorised shop and an empty page from both the order list and the refund
// list. A test then replaces the reply of the endpoint it wants to fail or delay, before the pass
// that should meet it.
struct OrderJobTest : AppHelperFixture
{
    QString mrch;

    OrderJobTest()
    {
        AuthoriseEC();
        mrch = app->CurrShop()->Fmrch_id;
        fake.OnApi(QString::fromLatin1(KOrderList), EmptyPage());
        fake.OnApi(QString::fromLatin1(KRights), EmptyPage());
        AppVar->PullOrderFlag.SetValue(1);
        AppVar->PullOrderWaitTime.SetValue(0); // every pass
    }
    // A failed ASSERT_TRUE leaves only this helper, not the calling test, which would carry on
    // with its passes.
    void StartWorker()
    {
        QString result;
        ASSERT_TRUE(app->Start(result)) << result.toStdString();
    }
    // The concatenation makes the query return the date as text, ready to compare with a literal.
    // Comparing the whole list also catches an absent or second row, and the trans_flag filter
    // keeps other stamps out.
    QStringList TransTimes()
    {
        return Rows(S("select ''||last_trans_date from ecp_t_trans_record where trans_flag='ecp_t_order'"));
    }
    // Counts the requests since the server started recording, not those of the latest pass.
    int ListRequests()
    {
        return int(fake.Server().RequestsTo(FakePlatform::ApiPath(S("ec/order/queryOrderList"))).size());
    }
};

} // namespace

// The refunds keep a stamp of their own: a refund list that fails holds the orders' window back
// no more than a pull of the orders that failed would hold the refunds.
TEST_F(OrderJobTest, TheWindowMovesAfterTheOrdersWhileTheRefundsFail)
{
    fake.OnApi(QString::fromLatin1(KRights), FakePlatform::Status500());
    StartWorker();
    pause.Pass();
    EXPECT_EQ(ListRequests(), 1);
    // A window that listed no order moves the stamp to its first reply's time less the look-back.
    EXPECT_EQ(TransTimes(), QStringList{S("2024-03-01 09:28:00")}) << "the orders went in";

    fake.OnApi(QString::fromLatin1(KOrderList), FakePlatform::Status500());
    fake.OnApi(QString::fromLatin1(KRights), EmptyPage());
    // Moving the clock makes a wrong update visible: a stamp moved by this pass would read
    // 09:29:05 instead of staying at 09:28:00.
    clock.Set(QDateTime(QDate(2024, 3, 1), QTime(9, 31, 5)));
    pause.Pass();
    EXPECT_EQ(TransTimes(), QStringList{S("2024-03-01 09:28:00")}) << "the orders failed";
    // Pending events are run before hints is read. The list spans both passes, so it holds the
    // first pass's success as well as the second one's failure.
    QCoreApplication::processEvents();
    EXPECT_FALSE(hints.filter(S("同步订单失败，")).isEmpty());
    EXPECT_FALSE(hints.filter(S("同步订单成功，")).isEmpty());
}

// Orders changed while a pull runs fall in the next window: it starts where the platform's first
// reply stood (less the look-back twice: the stamp's and the window's), not when the pull was over.
TEST_F(OrderJobTest, TheNextWindowStartsAtTheEndThePullTookNotWhenItWasOver)
{
    // Answering the refunds takes seven seconds on the test clock, so the pull ends at 09:31:12. A
    // stamp taken at that point would be 09:29:12, not the 09:29:05 expected below.
    fake.Server().On(FakePlatform::ApiPath(QString::fromLatin1(KRights)),
                     [this](const testsupport::TRecordedRequest &) {
                         clock.AddMSecs(7000);
                         return EmptyPage();
                     });
    clock.Set(QDateTime(QDate(2024, 3, 1), QTime(9, 31, 5)));
    StartWorker();
    pause.Pass();
    EXPECT_EQ(TransTimes(), QStringList{S("2024-03-01 09:29:05")});
    // A copy of the requests so far, which serves as the baseline for the second pass.
    const auto windows = fake.Server().RequestsTo(FakePlatform::ApiPath(QString::fromLatin1(KOrderList)));
    pause.Pass();
    const auto again = fake.Server().RequestsTo(FakePlatform::ApiPath(QString::fromLatin1(KOrderList)));
    // Fatal on purpose: last() below needs a list that isn't empty, and its entry must come from
    // the second pass.
    ASSERT_EQ(again.size(), windows.size() + 1);
    // The stamp 09:29:05 is the reply time 09:31:05 less 120 seconds; taking the look-back off
    // again starts the window at 09:27:05. The body must carry that moment in milliseconds.
    EXPECT_TRUE(again.last().Body.contains(
        TkvLib::GetMillTimeStamp(
            TDateTime::FromQDateTime(
                QDateTime(QDate(2024, 3, 1), QTime(9, 31, 5)).addSecs(-2 * TAppHelper::PullLookBackSecs)))
            .toLatin1()))
        << again.last().Body.toStdString();
}

TEST_F(OrderJobTest, AFailedReadOfTheLastTransferTimeSkipsTheJob)
{
    testsupport::LogCapture log;
    // Without its table the stamp can't be read, which must not be taken for a first run with no
    // stamp. Each of the two passes logs the skip once, hence the count of 2.
    bo.Seed(S("drop table ecp_t_trans_record"));
    StartWorker();
    pause.Pass();
    pause.Pass();
    EXPECT_EQ(ListRequests(), 0) << "never a pull from the zero date";
    EXPECT_EQ(log.Text().count(S("[线程] [拉取订单]读取最后拉取时间出错，本次不拉取：")), 2);
}

// ---- stock push -------------------------------------------------------------------------------------------------

namespace {

// The order of the bases matters: AppHelperFixture is built first, so fake and clock exist when
// ScriptedShopKind receives them.
struct StockPushTest : AppHelperFixture, ScriptedShopKind
{
    StockPushTest()
        : ScriptedShopKind(fake, clock)
    {
        testsupport::LoadBackOfficeData(bo);
        {
            // The guard has a block of its own, so the lock covers just the change of platform id
            // and is released before the seeding.
            const auto g = AppVar->Lock();
            AppVar->Plat.id = 16;
        }
        const QString mrch = app->CurrShop()->Fmrch_id, shop = app->CurrShop()->Fshop_id;
        // A store with a 64-bit id bound to warehouse 0101 (I0001 12, I0002 3.5, I0004 6, I0005 none).
        bo.Seed(S("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,branch_no,branch_store_no,"
                  "branch_jh_no,branch_oper_id) values(1001,16,'M16','P1',5000000001,'01','0101','101','1101')")
                    .replace(S("'M16','P1'"), S("'%1','%2'").arg(mrch, shop)));
        // SPU codes A, A, B, A, then an empty stock and a row without a SKU code.
        bo.Seed(S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,spu_code,"
                  "sku_code,item_no) values"
                  "(1001,16,'M16','P1','s1','k1',1,'A','A1','I0001'),(1001,16,'M16','P1','s2','k2',1,'A','A2','I0002'),"
                  "(1001,16,'M16','P1','s3','k3',1,'B','B1','I0004'),(1001,16,'M16','P1','s4','k4',1,'A','A3','I0004'),"
                  "(1001,16,'M16','P1','s5','k5',1,'C','C1','I0005'),(1001,16,'M16','P1','s6','k6',1,'D','','I0001')")
                    .replace(S("'M16','P1'"), S("'%1','%2'").arg(mrch, shop)));
        AppVar->PushItemStockFlag.SetValue(1);
        AppVar->PushItemStockWaitTime.SetValue(0);
    }
    // Expectations and settings must be in place before this call, as it starts the worker and
    // runs the pass. Events are processed last so that the hints can be checked on return.
    void RunOnce()
    {

        QString result;
        ASSERT_TRUE(app->Start(result)) << result.toStdString();
        pause.Pass();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(StockPushTest, RowsFollowingEachOtherWithOneSpuCodeGoTogetherRoundedAndWithTheWholeStoreId)
{
    testsupport::LogCapture log;
    {
        // Ties the expectations made in this block to one order. The second A call stays apart
        // from the first because B's row lies between them; 3.5 is sent as 4, and the store id
        // doesn't fit in 32 bits.
        InSequence order;
        EXPECT_CALL(*wp, UpdateSkuStock(S("A"), (QStringList{S("A1=12"), S("A2=4")}), 5000000001LL, _))
            .WillOnce(Return(1));
        EXPECT_CALL(*wp, UpdateSkuStock(S("B"), QStringList{S("B1=6")}, 5000000001LL, _)).WillOnce(Return(1));
        // Returning 0 marks the group as failed; its entry A3=6 must then appear in the closing
        // hint.
        EXPECT_CALL(*wp, UpdateSkuStock(S("A"), QStringList{S("A3=6")}, 5000000001LL, _))
            .WillOnce(Invoke([](const QString &, const QStringList &, qint64, QString &aErro) {
                aErro = S("库存同步失败");
                return 0;
            }));
    }
    RunOnce();
    EXPECT_TRUE(log.Text().contains(S("不上传零库存[0]，商品[SpuId：s5,SkuId：k5]")));
    // The first number is the row count, the second the row reached when the group was sent: B, on
    // row 3, goes out once row 4 brings another SPU code.
    EXPECT_TRUE(hints.contains(S("[6/4]同步商品：BSKU库存成功 ")));
    EXPECT_TRUE(hints.contains(S("[6/6]同步商品：ASKU库存失败 ")));
    EXPECT_TRUE(hints.contains(S("同步上传SKU库存完成！\r\n同步失败：A3=6 ")));
}

TEST_F(StockPushTest, WithTheZeroFlagEmptyAndNegativeStockIsSentToo)
{
    AppVar->PushItemStockZeroFlag.SetValue(1);
    AppVar->PushItemStockExpStyle.SetValue(2); // minus 2.5
    AppVar->PushItemStockExpValue.SetValue(2.5);
    {
        InSequence order;
        // The deduction comes before the rounding: 3.5 less 2.5 gives 1, whereas rounding first
        // would give 2. Halves go up, so 9.5 becomes 10 and -2.5 becomes -2. The row without a SKU
        // code still has no call here, and gmock would fail an unexpected one.
        EXPECT_CALL(*wp, UpdateSkuStock(S("A"), (QStringList{S("A1=10"), S("A2=1")}), _, _)).WillOnce(Return(1));
        EXPECT_CALL(*wp, UpdateSkuStock(S("B"), QStringList{S("B1=4")}, _, _)).WillOnce(Return(1));
        EXPECT_CALL(*wp, UpdateSkuStock(S("A"), QStringList{S("A3=4")}, _, _)).WillOnce(Return(1));
        EXPECT_CALL(*wp, UpdateSkuStock(S("C"), QStringList{S("C1=-2")}, _, _)).WillOnce(Return(1));
    }
    RunOnce();
    EXPECT_TRUE(hints.contains(S("同步上传SKU库存完成！ ")));
}

TEST_F(StockPushTest, AStoreSettingThatMatchesNoStorePushesNothing)
{
    // The seeded store's id is 5000000001, so this setting selects nothing. The job still
    // announces its start, but the closing hint must not appear.
    AppVar->PushItemStockStore.SetValue(S("9999"));
    EXPECT_CALL(*wp, UpdateSkuStock(_, _, _, _)).Times(0);
    RunOnce();
    EXPECT_TRUE(hints.contains(S("准备上传库存... ")));
    EXPECT_TRUE(hints.filter(S("同步上传SKU库存完成！")).isEmpty());
}

TEST_F(StockPushTest, TheWarehouseSettingWinsOverTheStoresOwn)
{
    AppVar->PushItemStockStore.SetValue(S("5000000001"));
    AppVar->PushItemStockBranchStore.SetValue(S("0001")); // I0001 120, I0002 40, I0004 0, I0005 300
    {
        // In warehouse 0001 item I0004 has no stock, and the zero flag isn't set, so B1 and A3
        // drop out and only two calls remain.
        InSequence order;
        EXPECT_CALL(*wp, UpdateSkuStock(S("A"), (QStringList{S("A1=120"), S("A2=40")}), 5000000001LL, _))
            .WillOnce(Return(1));
        EXPECT_CALL(*wp, UpdateSkuStock(S("C"), QStringList{S("C1=300")}, 5000000001LL, _)).WillOnce(Return(1));
    }
    RunOnce();
}

namespace {

// The smart-retail kind keys its goods by SPU id and its SKUs by SKU id.
struct RetailStockPushTest : AppHelperFixture, ScriptedKind
{
    // Copied from the ScriptedKind base, which is complete before this member is initialised; the
    // tests set their expectations through it.
    platformtest::TKindAdapter *ec;

    RetailStockPushTest()
        : ScriptedKind(fake, clock, 17)
        , ec(adapter)
    {
        testsupport::LoadBackOfficeData(bo);
        {
            const auto g = AppVar->Lock();
            // The same id as the one passed to ScriptedKind and as plat_id in the rows seeded
            // below; keep the three in step.
            AppVar->Plat.id = 17;
        }
        const QString mrch = app->CurrShop()->Fmrch_id, shop = app->CurrShop()->Fshop_id;
        bo.Seed(S("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,branch_no,branch_store_no,"
                  "branch_jh_no,branch_oper_id) values(1001,17,'M17','P1',7001,'01','0101','101','1101')")
                    .replace(S("'M17','P1'"), S("'%1','%2'").arg(mrch, shop)));
        // One SPU code over two SPU ids, then a row without a SKU code.
        bo.Seed(S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,spu_code,"
                  "sku_code,item_no) values"
                  "(1001,17,'M17','P1','s1','k1',1,'A','A1','I0001'),(1001,17,'M17','P1','s1','k2',1,'A','A2','I0002'),"
                  "(1001,17,'M17','P1','s2','k3',1,'A','A3','I0004'),(1001,17,'M17','P1','s3','k4',1,'B','B1','I0001'),"
                  "(1001,17,'M17','P1','s4','k6',1,'D','','I0001')")
                    .replace(S("'M17','P1'"), S("'%1','%2'").arg(mrch, shop)));
        AppVar->PushItemStockFlag.SetValue(1);
        AppVar->PushItemStockWaitTime.SetValue(0);
    }
    void RunOnce()
    {
        QString result;
        ASSERT_TRUE(app->Start(result)) << result.toStdString();
        pause.Pass();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(RetailStockPushTest, RowsFollowingEachOtherWithOneSpuIdGoTogetherKeyedByIds)
{
    {
        InSequence order;
        // Code A covers both s1 and s2, so grouping by code would merge k3 into the first call.
        // The row without a SKU code is left out here too, although the entries are keyed by SKU
        // id.
        EXPECT_CALL(*ec, UpdateSkuStock(S("s1"), (QStringList{S("k1=12"), S("k2=4")}), 7001, _)).WillOnce(Return(1));
        EXPECT_CALL(*ec, UpdateSkuStock(S("s2"), QStringList{S("k3=6")}, 7001, _)).WillOnce(Return(1));
        EXPECT_CALL(*ec, UpdateSkuStock(S("s3"), QStringList{S("k4=12")}, 7001, _)).WillOnce(Return(1));
    }
    RunOnce();
    // The s1 group is sent on reaching row 3 of 5, the first row with another SPU id.
    EXPECT_TRUE(hints.contains(S("[5/3]同步商品：s1SKU库存成功 "))) << hints.join(S("\n")).toStdString();
    EXPECT_TRUE(hints.contains(S("同步上传SKU库存完成！ ")));
}
