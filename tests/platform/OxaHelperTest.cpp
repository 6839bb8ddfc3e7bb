/*
 * Runs the static facade TOxaHelper over scripted adapters registered for the platform ids 16 and
 * 17 and checks what the facade adds around an adapter call. The checks follow a call's path: the
 * id selects an adapter, the token check has to give 1, the business operation runs, and its
 * result or the text of an exception goes back to the caller. The registry and the authorisation
 * runner are process-wide, so whatever a test registers has to be taken out again before the next
 * one. Other tests cover the authorisation dialog, which calls back into the facade, and threads
 * that work on one kind together.
 */
#include "platform/OxaHelperUtil.h"
#include "tests/platform/OxaFakeAdapter.h"
#include "tests/support/LogCapture.h"

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace vantora;
using namespace platformtest;
using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::Return;
using ::testing::SetArgReferee;

namespace {

// The facade with scripted adapters for both kinds; the facade's process-wide registry is
// emptied again after each test.
struct FacadeTest : ::testing::Test
{
    // Borrowed pointers: SetAdapter takes ownership, so they may be used only while their adapter
    // is registered.
    TMockAdapter *wp = nullptr;
    TMockAdapter *ec = nullptr;

    FacadeTest()
    {
        auto a = std::make_unique<TMockAdapter>();
        auto b = std::make_unique<TMockAdapter>();
        // Taken before the moves below, which leave a and b empty.
        wp = a.get();
        ec = b.get();
        TOxaHelper::SetAdapter(16, std::move(a));
        TOxaHelper::SetAdapter(17, std::move(b));
    }
    ~FacadeTest() override
    {
        // gmock checks a mock's expectations when it is destroyed, so the adapters must not live
        // on in the registry after their test. The runner goes too, as its lambda belongs to the
        // test that set it.
        TOxaHelper::SetAdapter(16, nullptr);
        TOxaHelper::SetAdapter(17, nullptr);
        TOxaHelper::SetAuthorRunner(nullptr);
    }
    // ON_CALL sets no expected count, so any number of token checks passes. Without it the default
    // 0 would stop the operation before it reached the adapter.
    void TokenFresh(TMockAdapter *aAdapter) { ON_CALL(*aAdapter, CheckRefresh(_)).WillByDefault(Return(1)); }
};

using StrictAdapter = ::testing::StrictMock<TScriptedBusiness<TSetupMock>>;

} // namespace

// The adapters are strict and have no expectations, so a single call that reached one of them
// would fail the test.
TEST(OxaFacade, OtherPlatformIdsGiveTheirTextsAndNeverReachAnAdapter)
{
    auto a = std::make_unique<StrictAdapter>();
    auto b = std::make_unique<StrictAdapter>();
    TOxaHelper::SetAdapter(16, std::move(a));
    TOxaHelper::SetAdapter(17, std::move(b));
    // Two texts are in play: the token check and the business operations answer with the kind
    // text, setup and authorisation with the platform text. GetAuthor alone among the cases gives
    // -1 instead of 0.
    struct Case
    {
        const char *What;
        std::function<int(QString &)> Call;
        int Result;
        QString Text;
    };
    const QString plat = QStringLiteral("未知网店平台");
    const QString kind = QStringLiteral("未知网店类型");
    TOXAStoreList stores;
    // The ids 15 and 18 lie directly beside the known pair 16 and 17, so a range check that is off
    // by one shows up here.
    const Case cases[] = {
        {"CheckRefresh 18", [](QString &e) { return TOxaHelper::CheckRefresh(18, e); }, 0, kind},
        {"GetShopStore 18",
         [&](QString &e) { return TOxaHelper::GetShopStore(18, QStringLiteral("m"), QStringLiteral("s"), stores, e); },
         0, kind},
        {"OrderPull 0",
         [](QString &e) {
             TOxaOrderPull pull{QString(), QString(), TDateTime(), TDateTime()};
             TOXAOrderList l;
             return TOxaHelper::OrderPull(0, pull, l, e);
         },
         0, kind},
        {"GetAuthor 0", [](QString &e) { return TOxaHelper::GetAuthor(0, QStringLiteral("c"), e); }, -1, plat},
        {"PlatInit 99",
         [](QString &e) { return TOxaHelper::PlatInit(99, 1, QStringLiteral("a"), QStringLiteral("r"), e); }, 0, plat},
        {"PlatSave 15", [](QString &e) { return TOxaHelper::PlatSave(15, e); }, 0, plat},
        {"PlatFree 0", [](QString &e) { return TOxaHelper::PlatFree(0, e); }, 0, plat},
        {"PlatAuthorRefresh 18",
         [](QString &e) { return TOxaHelper::PlatAuthorRefresh(18, QStringLiteral("a"), QStringLiteral("r"), e); }, 0,
         plat},
    };
    for (const Case &c : cases) {
        QString erro;
        EXPECT_EQ(c.Call(erro), c.Result) << c.What;
        EXPECT_EQ(erro, c.Text) << c.What;
    }
    // These calls have no error argument, so an unknown id shows only as a null pointer, an empty
    // text or the id 0.
    EXPECT_EQ(TOxaHelper::PlatToken(18), nullptr);
    EXPECT_EQ(TOxaHelper::PlatShop(18), nullptr);
    EXPECT_TRUE(TOxaHelper::GetAuthorUrl(18).isEmpty());
    EXPECT_EQ(TOxaHelper::PlatInfo(18).id, 0);
    EXPECT_TRUE(TOxaHelper::PlatInfo(18).name.isEmpty());
    // Known ids are answered without a call to the strict adapters, so the id, name and title come
    // from the facade itself.
    const ROXAPlatInfo wp = TOxaHelper::PlatInfo(16), ec = TOxaHelper::PlatInfo(17);
    EXPECT_EQ(std::tie(wp.id, wp.name, wp.title),
              std::make_tuple(16, QStringLiteral("wmbwp"), QStringLiteral("微盟旺铺")));
    EXPECT_EQ(std::tie(ec.id, ec.name, ec.title),
              std::make_tuple(17, QStringLiteral("wmbec"), QStringLiteral("微盟智慧零售")));
    // This test does not use the fixture, so it has to empty the registry itself.
    TOxaHelper::SetAdapter(16, nullptr);
    TOxaHelper::SetAdapter(17, nullptr);
}

TEST_F(FacadeTest, ABusinessOperationRunsOnlyAfterTheTokenCheckGaveOne)
{
    // The check's -1 is not handed on: the facade answers 0 and keeps only the text of the check.
    EXPECT_CALL(*wp, CheckRefresh(_)).WillOnce(DoAll(SetArgReferee<0>(QStringLiteral("微盟未授权")), Return(-1)));
    EXPECT_CALL(*wp, GetShopInfo(_, _)).Times(0);
    QString erro;
    EXPECT_EQ(TOxaHelper::GetShopInfo(16, QStringLiteral("4002"), erro), 0);
    EXPECT_EQ(erro, QStringLiteral("微盟未授权"));
    ::testing::Mock::VerifyAndClearExpectations(wp);

    // The first round was verified and cleared just above, so its Times(0) is settled before the
    // operation is allowed here.
    EXPECT_CALL(*wp, CheckRefresh(_)).WillOnce(Return(1));
    EXPECT_CALL(*wp, GetShopInfo(QStringLiteral("4002"), _))
        .WillOnce(DoAll(SetArgReferee<1>(QStringLiteral("done")), Return(1)));
    erro.clear();
    EXPECT_EQ(TOxaHelper::GetShopInfo(16, QStringLiteral("4002"), erro), 1);
    EXPECT_EQ(erro, QStringLiteral("done"));

    // A known kind whose adapter is missing counts as one without its client.
    TOxaHelper::SetAdapter(17, nullptr);
    // Emptied so that the text checked next can only come from this call.
    erro.clear();
    EXPECT_EQ(TOxaHelper::GetShopInfo(17, QStringLiteral("4002"), erro), 0);
    EXPECT_EQ(erro, QStringLiteral("逻辑接口未初始化"));
    // A known kind keeps its shop object without an adapter, whereas the unknown id 18 gives null.
    EXPECT_NE(TOxaHelper::PlatShop(17), nullptr);
}

TEST_F(FacadeTest, UpdateSkuStockHandsTheSpuCodeToTheShopKindAndTheSpuIdToSmartRetail)
{
    TokenFresh(wp);
    TokenFresh(ec);
    const QStringList lines{QStringLiteral("sku1=3"), QStringLiteral("sku2=0")};
    EXPECT_CALL(*wp, UpdateSkuStock(QStringLiteral("CODE-7"), lines, Q_INT64_C(5000000001), _)).WillOnce(Return(1));
    // The store id 5000000001 is above the 32-bit range, so cutting it on the way would break the
    // match. Both kinds get the same lines; only the goods key differs.
    EXPECT_CALL(*ec, UpdateSkuStock(QStringLiteral("9000000001"), lines, Q_INT64_C(5000000001), _)).WillOnce(Return(1));
    QString erro;
    for (int plat : {16, 17})
        EXPECT_EQ(TOxaHelper::UpdateSkuStock(plat, QStringLiteral("9000000001"), QStringLiteral("CODE-7"), lines,
                                             Q_INT64_C(5000000001), erro),
                  1);
}

TEST_F(FacadeTest, OrderPullLogsItsWindowOnlyAfterTheTokenCheck)
{
    testsupport::LogCapture log;
    // The end of the window has no time part and so is logged as 00:00:00.
    const TDateTime from = TDateTime::FromDate(QDate(2024, 1, 2), QTime(3, 4, 5));
    const TDateTime to = TDateTime::FromDate(QDate(2024, 1, 3));
    const QString line = QStringLiteral("正在拉取订单[门店：s1,从2024-01-02 03:04:05到2024-01-03 00:00:00]...");
    TOxaOrderPull pull(QStringLiteral("m"), QStringLiteral("s1"), from, to);
    TOXAOrderList list;
    QString erro;

    // The two actions serve the two pulls in turn: -1 for the first, 1 for the second.
    EXPECT_CALL(*wp, CheckRefresh(_)).WillOnce(Return(-1)).WillOnce(Return(1));
    EXPECT_EQ(TOxaHelper::OrderPull(16, pull, list, erro), 0);
    EXPECT_FALSE(log.Text().contains(line));

    EXPECT_CALL(*wp, OrderPull(QStringLiteral("m"), QStringLiteral("s1"), from, to, _, _)).WillOnce(Return(-3));
    // The adapter's own result passes through unchanged, unlike that of a failed token check,
    // which becomes 0.
    EXPECT_EQ(TOxaHelper::OrderPull(16, pull, list, erro), -3);
    EXPECT_TRUE(log.Text().contains(line)) << log.Text().toStdString();
}

TEST_F(FacadeTest, AnErrorInsideAnAdapterEndsTheOperationWithItsText)
{
    TokenFresh(wp);
    EXPECT_CALL(*wp, GetShopInfo(_, _)).WillOnce(Invoke([](const QString &, QString &) -> int {
        // The words before the token have to reach the caller's text, the token's value must not.
        throw std::runtime_error("reply unreadable access_token=abc123secret");
    }));
    EXPECT_CALL(*wp, GetAuthor(_, _)).WillOnce(Invoke([](const QString &, QString &) -> int {
        throw std::runtime_error("exchange broke");
    }));
    QString erro;
    EXPECT_EQ(TOxaHelper::GetShopInfo(16, QStringLiteral("m"), erro), 0);
    EXPECT_TRUE(erro.contains(QStringLiteral("reply unreadable"))) << erro.toStdString();
    EXPECT_FALSE(erro.contains(QStringLiteral("abc123secret")));
    // An exception gives 0 here, while the same operation answers -1 for an unknown platform id.
    EXPECT_EQ(TOxaHelper::GetAuthor(16, QStringLiteral("code"), erro), 0);
    EXPECT_TRUE(erro.contains(QStringLiteral("exchange broke")));
}

TEST_F(FacadeTest, PlatAuthorLetsTheDialogCallBackAndSavesTheChosenKind)
{
    // The dialog opens on the platform choice and calls back into the facade on this thread while
    // the shop kind's lock is held.
    TOxaHelper::SetAuthorRunner([](int &aPlatId, bool aSelectPlat, QString &aResult) {
        // The id goes both ways: it comes in as the caller's 16 and leaves as the kind chosen in
        // the dialog.
        EXPECT_EQ(aPlatId, 16);
        EXPECT_TRUE(aSelectPlat);
        QString erro;
        // PlatAuthor is still running at this point, so the lock has to let the same thread in
        // again; otherwise this call could never return.
        EXPECT_EQ(TOxaHelper::PlatInit(16, 0, QString(), QString(), erro), 1);
        EXPECT_EQ(TOxaHelper::PlatInit(17, 0, QString(), QString(), erro), 1);
        EXPECT_EQ(TOxaHelper::GetAuthorUrl(17), QStringLiteral("https://auth.example/17"));
        EXPECT_EQ(TOxaHelper::GetAuthor(17, QStringLiteral("the-code"), erro), 1);
        aPlatId = 17;
        aResult = erro;
        return 1;
    });
    EXPECT_CALL(*wp, PlatInit(0, QString(), QString(), _)).WillOnce(Return(1));
    EXPECT_CALL(*ec, PlatInit(0, QString(), QString(), _)).WillOnce(Return(1));
    EXPECT_CALL(*ec, GetAuthorUrl()).WillOnce(Return(QStringLiteral("https://auth.example/17")));
    EXPECT_CALL(*ec, GetAuthor(QStringLiteral("the-code"), _))
        .WillOnce(DoAll(SetArgReferee<1>(QStringLiteral("{summary}")), Return(1)));
    // Saving follows the id the dialog left behind, 17, and not the 16 that PlatAuthor was called
    // with.
    EXPECT_CALL(*ec, PlatSave(_)).WillOnce(Return(1));
    EXPECT_CALL(*wp, PlatSave(_)).Times(0);

    int plat = 16;
    QString erro;
    EXPECT_EQ(TOxaHelper::PlatAuthor(plat, erro), 1);
    EXPECT_EQ(plat, 17);
    EXPECT_EQ(erro, QStringLiteral("{summary}"));
}

TEST_F(FacadeTest, ACancelledAuthorisationChangesNothing)
{
    TOxaHelper::SetAuthorRunner([](int &aPlatId, bool, QString &aResult) {
        // Both out values are written before the -1, so the test shows that neither reaches the
        // caller: plat stays 16 and erro keeps its old text.
        aPlatId = 17;
        aResult = QStringLiteral("half");
        return -1;
    });
    EXPECT_CALL(*ec, PlatSave(_)).Times(0);
    EXPECT_CALL(*wp, PlatSave(_)).Times(0);
    int plat = 16;
    QString erro = QStringLiteral("before");
    EXPECT_EQ(TOxaHelper::PlatAuthor(plat, erro), 0);
    EXPECT_EQ(plat, 16);
    EXPECT_EQ(erro, QStringLiteral("before"));

    // With no runner set, PlatAuthor answers 0 just as for a cancelled dialog.
    TOxaHelper::SetAuthorRunner(nullptr);
    EXPECT_EQ(TOxaHelper::PlatAuthor(plat, erro), 0);
}

// The worker, the UI thread and the page threads share one kind's client: its operations never
// overlap, the token check included.
TEST_F(FacadeTest, OperationsOnOneKindNeverOverlap)
{
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    auto enter = [&] {
        // fetch_add gives the count from before the addition, so anything but 0 means another
        // thread is still inside.
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        // Gives the other threads a chance to enter before the count drops, which makes a missing
        // lock far more likely to show.
        std::this_thread::yield();
        inside.fetch_sub(1);
    };
    ON_CALL(*wp, CheckRefresh(_)).WillByDefault(Invoke([&](QString &) {
        enter();
        return 1;
    }));
    ON_CALL(*wp, GetShopInfo(_, _)).WillByDefault(Invoke([&](const QString &, QString &) {
        enter();
        return 1;
    }));
    ON_CALL(*wp, PlatSave(_)).WillByDefault(Invoke([&](QString &) {
        enter();
        return 1;
    }));
    auto run = [&](bool aSave) {
        for (int i = 0; i < 300; ++i) {
            QString erro;
            if (aSave)
                TOxaHelper::PlatSave(16, erro);
            else
                TOxaHelper::GetShopInfo(16, QStringLiteral("m"), erro);
        }
    };
    // Two threads run token checks with GetShopInfo while the third saves, 300 rounds each, so
    // different operations compete as well as equal ones.
    std::thread t1(run, false), t2(run, false), t3(run, true);
    t1.join();
    t2.join();
    t3.join();
    EXPECT_FALSE(overlapped);
}

TEST_F(FacadeTest, VipIntegralFlow2AsksTheFirstPageOfTwentyRows)
{
    TokenFresh(ec);
    // VipIntegralFlow2 takes no paging arguments; the facade fills in page 1 and size 20.
    EXPECT_CALL(*ec, VipIntegralFlow(QStringLiteral("C1"), QStringLiteral("2024-01-01"), QStringLiteral("2024-02-01"),
                                     1, 20, _, _))
        .WillOnce(Return(1));
    TOXAVipIntegralList list;
    QString erro;
    EXPECT_EQ(TOxaHelper::VipIntegralFlow2(17, QStringLiteral("C1"), QStringLiteral("2024-01-01"),
                                           QStringLiteral("2024-02-01"), list, erro),
              1);
}
