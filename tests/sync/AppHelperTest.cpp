// The application service: hints, the worker switch with its refusals and the worker's state
// moves, the shop authorisation and the item add with its local rows.
#include "tests/support/LogCapture.h"
#include "tests/sync/AppHelperFixture.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <future>
#include <thread>

using namespace vantora;
using namespace synctest;
using ::testing::_;
using ::testing::DoAll;
using ::testing::Return;
using ::testing::SetArgReferee;

// Takes string literals only, since QStringLiteral builds its data at compile time. Adjacent
// literals inside one call join into a single text, which the long SQL statements below rely on.
#define S(x) QStringLiteral(x)

namespace {

// By the time a test body runs, the service has been initialised, its worker sits in its first
// pause and the client tables exist, but no shop is signed in. The worker moves on only when the
// test calls Pass or Release, so its state can be checked between two passes without sleeping or
// racing it.
struct AppHelperTest : AppHelperFixture
{
    // A store of the current shop with its binding; a NULL is written for a value of "NULL".
    void SeedStore(qint64 aStoreId, const QString &aBranch, const QString &aWarehouse, const QString &aPos,
                   const QString &aCashier)
    {
        // An empty value becomes '' and so stays distinct from an unquoted NULL; the refusal cases
        // need both kinds of missing binding.
        auto q = [](const QString &v) {
            return v == S("NULL") ? v : S("'") + v + S("'");
        };
        const TOXAShop *shop = app->CurrShop();
        // The order of the arg calls matters, as each one fills the lowest markers still open: the
        // software id takes %1, the two shop ids %2 and %3, the store id %4 and the four binding
        // values %5 to %8. The ids come from the current shop, so tests sign in before they seed a
        // store.
        bo.Seed(S("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,branch_no,branch_store_no,"
                  "branch_jh_no,branch_oper_id) values(%1,17,'%2','%3',%4,%5,%6,%7,%8)")
                    .arg(KSoftId)
                    .arg(shop->Fmrch_id, shop->Fshop_id)
                    .arg(aStoreId)
                    .arg(q(aBranch), q(aWarehouse), q(aPos), q(aCashier)));
    }
    // As the tests below show, 0 is idle, 1 started but not yet taken up by the worker, 2 running,
    // 4 asked to stop and 5 stopped.
    int State() const { return AppVar->WorkState.v(); }
};

} // namespace

// ---- hints --------------------------------------------------------------------------------------------------

TEST_F(AppHelperTest, HintsFromAnotherThreadReachTheReceiverInOrderOnTheUIThread)
{
    QList<Qt::HANDLE> threads;
    app->SetOnAppHint([&](int aType, const QString &aHint) {
        EXPECT_EQ(aType, 0);
        hints.append(aHint);
        threads.append(QThread::currentThreadId());
    });
    // Joining before any events are processed proves that the sender does not wait for the UI
    // thread: if it did, this join would never return.
    std::thread worker([this] {
        for (int i = 0; i < 50; ++i)
            app->DoAppHint(0, QString::number(i));
        app->ShowAppHint(S("done"));
    });
    worker.join(); // the hints were queued, not waited for
    EXPECT_TRUE(hints.isEmpty());
    QCoreApplication::processEvents();
    QStringList expected;
    for (int i = 0; i < 50; ++i)
        expected.append(QString::number(i));
    // ShowAppHint puts a blank after its text, while DoAppHint passes its text on unchanged, as
    // the numbers above show.
    expected.append(S("done "));
    EXPECT_EQ(hints, expected);
    for (Qt::HANDLE t : threads)
        EXPECT_EQ(t, QThread::currentThreadId());
}

// Clearing the receiver must also cover hints that are already queued: "late" is sent while the
// fixture's receiver is still set, but is delivered only after it has gone.
TEST_F(AppHelperTest, AReceiverClearedBeforeAQueuedHintArrivesIsNotCalled)
{
    std::thread([this] { app->ShowAppHint(S("late")); }).join();
    app->SetOnAppHint(nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(hints.isEmpty());

    app->ShowAppHint(S("now")); // on the UI thread: at once
    EXPECT_TRUE(hints.isEmpty());
    app->SetOnAppHint([this](int, const QString &aHint) { hints.append(aHint); });
    app->ShowAppHint(S("now"));
    // A single entry shows that the hints sent without a receiver were dropped, not kept for the
    // next one.
    EXPECT_EQ(hints, QStringList{S("now ")});
}

// ---- worker switch ------------------------------------------------------------------------------------------

TEST_F(AppHelperTest, StartRefusesWithoutADatabaseOrWhileAStoreLacksItsBinding)
{
    AuthoriseEC();
    // Each text is only the expected beginning of the message, because some refusals go on with
    // the database's own error text.
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        const char *text;
    } cases[] = {
        {"no database configured", [] { AppVar->DBHost.clear(); }, "请先配置数据库帐套"},
        {"database down", [this] { bo.SetDown(true); }, "连接数据库失败：[FreeTDS][SQL Server]Unable to connect"},
        {"cashier empty", [this] { SeedStore(1, S("01"), S("0101"), S("1"), S("")); },
         "存在未绑定的线上门店，请先绑定线下门店！"},
        {"warehouse NULL", [this] { SeedStore(2, S("01"), S("NULL"), S("1"), S("1001")); },
         "存在未绑定的线上门店，请先绑定线下门店！"},
        {"binding cannot be checked", [this] { bo.Seed(S("drop table ecp_t_store")); }, "检查线上门店绑定失败："},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        QString result;
        EXPECT_FALSE(app->Start(result));
        EXPECT_TRUE(result.startsWith(QString::fromUtf8(c.text))) << result.toStdString();
        EXPECT_EQ(State(), 0);
        // Each case starts from a closed connection and an empty store table.
        QString erro;
        AppDM->FDConnection().Close(erro);
        bo.SetDown(false);
        AppVar->DBHost = S("10.0.0.5,1433");
        // The last case has already dropped the table itself, hence "if exists".
        bo.Seed(S("drop table if exists ecp_t_store"));
        bo.Seed(testsupport::ClientTableSql(S("ecp_t_store")));
    }
}

TEST_F(AppHelperTest, StartAndStopMoveTheWorkerAndAStartRightAfterAStopCannotHang)
{
    AuthoriseEC();
    SeedStore(1, S("01"), S("0101"), S("1"), S("1001"));
    QString result;
    ASSERT_TRUE(app->Start(result)) << result.toStdString();
    // Start itself opens the main connection with the configured host, user and database, before
    // the worker has made a pass.
    EXPECT_EQ(bo.LastLogin(), S("10.0.0.5,1433|sa|kv_retail"));
    EXPECT_EQ(State(), 1);
    pause.Pass();
    EXPECT_EQ(State(), 2);

    // Running: true at once, the database untouched.
    const qsizetype batches = bo.Batches().size();
    EXPECT_TRUE(app->Start(result));
    EXPECT_EQ(bo.Batches().size(), batches);

    EXPECT_TRUE(app->Stop(result));
    // A repeated stop also succeeds and leaves the state at 4, since the worker has not yet had a
    // pass in which to see the first one.
    EXPECT_TRUE(app->Stop(result));
    EXPECT_EQ(State(), 4);
    pause.Pass();
    EXPECT_EQ(State(), 5);

    // Started again once stopped, and started right after a stop that the worker has not seen yet.
    ASSERT_TRUE(app->Start(result));
    pause.Pass();
    EXPECT_EQ(State(), 2);
    EXPECT_TRUE(app->Stop(result));
    // No pass lies between the stop and this start, so the state goes from 4 straight back to 1
    // and the worker never reaches 5.
    ASSERT_TRUE(app->Start(result));
    EXPECT_EQ(State(), 1);
    pause.Pass();
    EXPECT_EQ(State(), 2);
    // One opening pause for each of the three starts that found the worker not running. The third
    // shows that a start right after a stop makes the worker open again; the call made while it
    // was running added none.
    EXPECT_EQ(pause.Pauses().count(TAutoWorker::OpenPauseMs), 3);
}

TEST_F(AppHelperTest, AWorkerThatCannotReachTheDatabaseFallsBackToIdle)
{
    AuthoriseEC();
    QString result;
    // No store is seeded here: an empty store table does not hold Start back, only a store with an
    // incomplete binding does.
    ASSERT_TRUE(app->Start(result)) << result.toStdString();
    // The database goes down only after Start has succeeded, so it is the worker's own attempt
    // that fails. The existing connections are dropped too, so that it cannot carry on with one of
    // them.
    bo.SetDown(true);
    bo.DropConnections();
    pause.Pass();
    EXPECT_EQ(State(), 0);
}

TEST_F(AppHelperTest, AJobRunsOnTheFirstPassAndThenEveryIntervalPlusOnePasses)
{
    AuthoriseEC();
    QList<int> orderPasses;
    int passNo = 0;
    // The probe runs on the worker's thread yet uses plain locals. That works because the test
    // touches them only while the worker sits in a pause, and the pause's lock orders the two
    // threads.
    app->AutoWorker().SetJobProbe([&](TAutoWorker::TJob aJob) {
        if (aJob == TAutoWorker::TJob::PullOrder)
            orderPasses.append(passNo);
    });
    AppVar->PullOrderFlag.SetValue(1);
    AppVar->PullOrderWaitTime.SetValue(10);
    QString result;
    ASSERT_TRUE(app->Start(result)) << result.toStdString();
    for (passNo = 1; passNo <= 24; ++passNo)
        pause.Pass();
    // With an interval of 10 the job skips ten passes after each run, so the runs lie 11 passes
    // apart: 1, 12, 23.
    EXPECT_EQ(orderPasses, (QList<int>{1, 12, 23}));

    // Off and on again: at the next pass.
    AppVar->PullOrderFlag.SetValue(0);
    // This 25th pass sees the flag off and ends the countdown. The job then runs on the 26th pass,
    // labelled 100, although the interval alone would have held it back until the 34th.
    pause.Pass();
    AppVar->PullOrderFlag.SetValue(1);
    passNo = 100;
    pause.Pass();
    EXPECT_EQ(orderPasses.last(), 100);
}

TEST_F(AppHelperTest, AtExitTheRunningJobFinishesBeforeTheDataModuleGoes)
{
    AuthoriseEC();
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> jobs{0};
    std::atomic<bool> dmAfterJob{false};
    app->AutoWorker().SetJobProbe([&](TAutoWorker::TJob) {
        // Only the first job may set the promise, as setting it a second time would throw.
        if (++jobs == 1)
            entered.set_value();
        released.wait();
        dmAfterJob = AppDM != nullptr;
    });
    AppVar->PushItemStockFlag.SetValue(1);
    QString result;
    ASSERT_TRUE(app->Start(result)) << result.toStdString();
    // Pass cannot be used here: it waits for the pause at the end of the pass, which the worker
    // does not reach while the probe holds the job.
    pause.Release(2); // past the idle pause and the opening pause, into the stock job
    entered.get_future().wait();

    bool dmWhileEnding = false;
    // The release has to come from another thread, because resetting the service waits for the
    // worker while the worker's job waits for the release. The plain flag is written before the
    // release and read only after the join.
    std::thread releaser([&] {
        pause.WaitWoken(); // the service is ending the worker
        dmWhileEnding = AppDM != nullptr;
        release.set_value();
    });
    app.reset();
    releaser.join();
    EXPECT_TRUE(dmWhileEnding);
    EXPECT_TRUE(dmAfterJob);
    EXPECT_EQ(AppDM, nullptr);
    EXPECT_EQ(jobs, 1) << "no job starts once the worker is asked to end";
}

// ---- shop authorisation ---------------------------------------------------------------------------------------

TEST_F(AppHelperTest, ARefreshThatSucceedsWritesNothingToTheConfiguration)
{
    AuthoriseEC();
    // The marker is a value no authorisation would store, so a write of the platform id during the
    // refresh would show.
    TkvLib::IniWrite(ConfigSection, S("plat_id"), S("marker"));
    QString erro;
    EXPECT_TRUE(app->ECPShopAuthor(17, true, erro)) << erro.toStdString();
    EXPECT_EQ(TkvLib::IniRead(ConfigSection, S("plat_id"), QString()).toString(), S("marker"));
}

TEST_F(AppHelperTest, AnInteractiveAuthorisationOfTheOtherKindSwitchesThePlatform)
{
    // The runner stands in for the interactive sign-in. It changes the id it was given from 17 to
    // 16 through the reference, and the service must adopt that returned id, not the one it asked
    // for.
    TOxaHelper::SetAuthorRunner([](int &aPlatId, bool, QString &aResult) {
        aPlatId = 16;
        aResult = S("ok");
        return 1;
    });
    QString erro;
    EXPECT_TRUE(app->ECPShopAuthor(17, false, erro)) << erro.toStdString();
    // The runner is set on the class and not on this fixture, so it would stay in place for later
    // tests.
    TOxaHelper::SetAuthorRunner(nullptr);
    EXPECT_EQ(AppVar->Plat.id, 16);
    EXPECT_EQ(AppVar->Plat.title, TOxaHelper::PlatInfo(16).title);
    EXPECT_EQ(TkvLib::IniRead(ConfigSection, S("plat_id"), QString()).toString(), S("16"));
}

TEST_F(AppHelperTest, ItsEndReleasesTheClientsOfBothKindsWhicheverIsCurrent)
{
    QString erro;
    // The fixture leaves only kind 17 checked as current, so 16 is initialised by hand to have a
    // client of each kind to release. An empty authorisation address serves below as the sign that
    // a client is gone.
    ASSERT_EQ(TOxaHelper::PlatInit(16, 0, QString(), QString(), erro), 1) << erro.toStdString();
    ASSERT_FALSE(TOxaHelper::GetAuthorUrl(17).isEmpty());
    {
        const auto g = AppVar->Lock();
        AppVar->Plat.id = 16; // as an authorisation of the other kind leaves it
    }
    app.reset();
    EXPECT_TRUE(TOxaHelper::GetAuthorUrl(16).isEmpty());
    EXPECT_TRUE(TOxaHelper::GetAuthorUrl(17).isEmpty()) << "a client of an earlier run would keep its old settings";
}

// ---- item add -----------------------------------------------------------------------------------------------

namespace {

// The order of the bases matters: the fixture is built first, so its fake platform and clock exist
// when the scripted kind signs in. Destruction runs the other way round, putting the real adapter
// back before the service ends.
struct ItemAddTest : AppHelperTest, ScriptedShopKind
{
    ItemAddTest()
        : ScriptedShopKind(fake, clock)
    {}
    // Must be called before the add. It expects exactly one upload with 6901 as first argument and
    // answers with the given ids through the reference arguments; an empty SKU id plays a platform
    // that returns none.
    void Created(const char *aSpuId, const char *aSkuId)
    {
        EXPECT_CALL(*wp, AddItemOf(S("6901"), _, _, _))
            .WillOnce(DoAll(SetArgReferee<1>(QString::fromLatin1(aSpuId)),
                            SetArgReferee<2>(QString::fromLatin1(aSkuId)), Return(1)));
    }
    // Of these values the stored rows show I001 as item_no, 6901 as spu_code, 690100 as
    // item_barcode and 12 as sku_stock_qty. The ids handed back are dropped, since the tests read
    // them from the rows.
    int Add(QString &aErro)
    {
        QString spu, sku;
        return app->ECPItemAdd(16, S("M1"), S("S1"), S("I001"), S("6901"), S("绿茶"), S("11"), S("21"), S("690100"),
                               S("瓶"), S("500ml"), QString(), 3.5, 2.0, 3.0, 12, S("r"), spu, sku, aErro);
    }
    QStringList ItemRows()
    {
        // Sorting by sku_flag puts the SPU row (0) before the SKU row (1). Appending '' turns the
        // date into text, so the comparison sees it as stored.
        return Rows(S("select sku_flag,spu_id,sku_id,spu_code,item_no,item_barcode,prop_type,sku_stock_qty,"
                      "last_down_date||'' from ecp_t_item_info order by sku_flag"));
    }
};

} // namespace

TEST_F(ItemAddTest, TheNewItemIsStoredAsItsSpuAndSkuRows)
{
    Created("9001", "9001-1");
    QString erro;
    ASSERT_EQ(Add(erro), 1) << erro.toStdString();
    // The SPU row repeats its own id in the sku_id column, and both rows carry the time of the
    // fixture's fixed clock.
    EXPECT_EQ(ItemRows(), (QStringList{S("0|9001|9001|6901|I001|690100|0|12|2024-03-01 09:30:00"),
                                       S("1|9001|9001-1|6901|I001|690100|0|12|2024-03-01 09:30:00")}));
}

TEST_F(ItemAddTest, WithoutASkuIdOnlyTheSpuRowIsWritten)
{
    Created("9001", "");
    QString erro;
    ASSERT_EQ(Add(erro), 1) << erro.toStdString();
    EXPECT_EQ(ItemRows(), QStringList{S("0|9001|9001|6901|I001|690100|0|12|2024-03-01 09:30:00")});
}

TEST_F(ItemAddTest, ALocalSaveThatFailsIsShownButTheItemCountsAsAdded)
{
    bo.Seed(S("drop table ecp_t_item_info"));
    Created("9001", "9001-1");
    QString erro;
    // The platform has already taken the item at this point, so the result stays 1 and the local
    // failure shows only as a hint.
    EXPECT_EQ(Add(erro), 1);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_TRUE(hints[0].startsWith(S("上传商品后SPU保存失败：更新网店商品到数据库失败："))) << hints[0].toStdString();
}

// The back office refuses the uploaded item's rows (a price beyond its decimal column): each line names
// the offline item and the platform's goods and SKU, and the rows kept with their key and binding keep
// the item out of the next upload list.
TEST_F(ItemAddTest, ARefusedRowIsLoggedWithItsIdsAndTheItemIsNotOfferedAgain)
{
    testsupport::LoadBackOfficeData(bo);
    testsupport::LogCapture log;
    Created("9001", "9001-1");
    QString erro, spu, sku;
    ASSERT_EQ(app->ECPItemAdd(16, S("M1"), S("S1"), S("I0001"), S("6901"), S("绿茶"), S("11"), S("21"), S("690100"),
                              S("瓶"), S("500ml"), QString(), 3.5, 2.0, 1e15, 12, S("r"), spu, sku, erro),
              1);
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(S("上传商品后SPU保存到本地库失败：线下商品[I0001] 线上商品[9001] SKU[9001]：")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(S("上传商品后SKU保存到本地库失败：线下商品[I0001] 线上商品[9001] SKU[9001-1]：")))
        << text.toStdString();
    // The stock is 0 here although 12 was passed: the rows kept after the refusal hold the key and
    // the binding, not the uploaded figures.
    EXPECT_EQ(ItemRows(), (QStringList{S("0|9001|9001|6901|I0001|690100|0|0|2024-03-01 09:30:00"),
                                       S("1|9001|9001-1|6901|I0001|690100|0|0|2024-03-01 09:30:00")}));
    // A second data module on its own connection reads the same substitute database, so the upload
    // list is built from what was really stored.
    TAppDM dm(bo.NewConnection(), nullptr);
    ASSERT_TRUE(dm.SQLServerConn(erro, S("h"), S("u"), S("p"), S("d"), nullptr, false)) << erro.toStdString();
    TKvMemTable offered;
    ASSERT_TRUE(dm.GetUploadItemList(erro, 16, S("M1"), S("S1"), QString(), QString(), false, offered))
        << erro.toStdString();
    QStringList items;
    for (int r = 0; r < offered.RecordCount(); ++r)
        items << offered.Value(r, S("item_no")).toString();
    EXPECT_EQ(items, (QStringList{S("I0002"), S("I0003"), S("I0004"), S("I0005")}));
}

TEST_F(ItemAddTest, AFailedAddStoresNothing)
{
    EXPECT_CALL(*wp, AddItemOf(_, _, _, _)).WillOnce(DoAll(SetArgReferee<3>(S("重复")), Return(0)));
    QString erro;
    EXPECT_EQ(Add(erro), 0);
    EXPECT_EQ(erro, S("重复"));
    EXPECT_TRUE(ItemRows().isEmpty());
}

// ---- sending ------------------------------------------------------------------------------------------------

TEST_F(ItemAddTest, StockOfOneSkuIsRoundedHalfToEven)
{
    QStringList sent;
    EXPECT_CALL(*wp, UpdateSkuStock(S("G1"), _, 7, _))
        .Times(2)
        .WillRepeatedly([&](const QString &, const QStringList &aLines, qint64, QString &) {
            sent += aLines;
            return 1;
        });
    QString erro;
    EXPECT_TRUE(app->ECPItemUpdateStock(16, S("M1"), S("S1"), QString(), S("G1"), S("K1"), 2.5, 7, erro));
    EXPECT_TRUE(app->ECPItemUpdateStock(16, S("M1"), S("S1"), QString(), S("G1"), S("K1"), 3.5, 7, erro));
    // Both values are needed: 2.5 gives 2 and 3.5 gives 4, whereas rounding halves up would give 3
    // and 4, and cutting off would give 2 and 3.
    EXPECT_EQ(sent, (QStringList{S("K1=2"), S("K1=4")}));
}

TEST_F(ItemAddTest, MembersGoUpWithTheirPointsRoundedHalfToEven)
{
    QList<int> points;
    // The record is checked inside the call, so the test does not depend on how long it lives
    // afterwards. Only the points are rounded: the balance stays 12.5, and the birthday gains a
    // midnight time.
    EXPECT_CALL(*wp, VipAdd(_, _)).Times(2).WillRepeatedly([&](TOXAVipInfo *aVip, QString &) {
        points.append(aVip->Fpoints);
        EXPECT_EQ(aVip->Fcard_no, S("V01"));
        EXPECT_EQ(aVip->Fbirthday, S("1990-05-04 00:00:00"));
        EXPECT_DOUBLE_EQ(aVip->Fbanlance, 12.5);
        return 1;
    });
    TOxaUnLineVIP vip;
    vip.vip_no = S("V01");
    vip.birthday1 = TDateTime::FromDate(QDate(1990, 5, 4));
    vip.balance = 12.5;
    QString erro;
    for (double p : {2.5, 3.5}) {
        vip.points = p;
        EXPECT_TRUE(app->ECPVipUpload(16, &vip, erro)) << erro.toStdString();
    }
    EXPECT_EQ(points, (QList<int>{2, 4}));
}

TEST_F(ItemAddTest, AFailedMemberTypeListShowsTheReasonInItsLastHint)
{
    EXPECT_CALL(*wp, GetVipTypeList(_, _)).WillOnce(DoAll(SetArgReferee<1>(S("无权限")), Return(0)));
    TOXAVipTypeList list;
    QString erro;
    EXPECT_EQ(app->ECPVipTypeList(16, list, erro), 0);
    EXPECT_EQ(erro, S("无权限"));
    // The first hint goes out before the request. In the second, the platform's reason takes the
    // place of the dots, followed by a full stop and the usual blank.
    EXPECT_EQ(hints, (QStringList{S("正在请求线上会员类型/等级... "), S("请求线上会员类型/等级无权限. ")}));
}
