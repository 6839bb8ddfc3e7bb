// An order window meets a list that changes under the pull, and requests that keep failing: each
// window starts a look-back before the stamp, so an order the list shifted past between two pages
// is read by the next pull, and the stamp moves past what went in whole, never past an order not
// stored.
#include "tests/support/LogCapture.h"
#include "tests/sync/OrderListFake.h"

#include <cstdlib>
#include <tuple>

using namespace vantora;
using namespace synctest;
using testsupport::FakePlatform;

#define S(x) QStringLiteral(x)

namespace {

// The fake order list with the window's own readings: the stamp, one pull, the worker.
struct OrderWindowKind : OrderListFake
{
    using OrderListFake::OrderListFake;

    // Every order of the platform as Stored() gives it once finished and at the till.
    QStringList AllAtTheTill() const
    {
        QStringList all;
        for (const TOrd &o : orders)
            all.append(S("%1|2|XS%1").arg(o.No));
        all.sort();
        return all;
    }
    QDateTime Stamp()
    {
        QString erro;
        return AppDM->GetTransDate(erro, kind, mrch, shop, S("ecp_t_order")).ToQDateTime();
    }
    void SetStamp(const QDateTime &aStamp)
    {
        QString erro;
        ASSERT_TRUE(AppDM->SetTransDate(erro, kind, mrch, shop, S("ecp_t_order"), T(aStamp))) << erro.toStdString();
    }
    int Sync()
    {
        QString erro;
        const int r = app->ECPOrderSync(kind, mrch, shop, erro);
        last = erro;
        return r;
    }
    QString last; // the text of the last Sync
    // The worker of the current kind, pulling at every pass.
    void StartWorker()
    {
        AppVar->PullOrderFlag.SetValue(1);
        AppVar->PullOrderWaitTime.SetValue(0);
        PullThisKind();
        QString erro;
        ASSERT_TRUE(app->Start(erro)) << erro.toStdString();
    }
};

struct OrderWindowTest : OrderWindowKind, ::testing::WithParamInterface<int>
{
    OrderWindowTest()
        : OrderWindowKind(GetParam())
    {}
};

// A test's name of its kind and its case.
template<class TCase>
std::string KindCaseName(const ::testing::TestParamInfo<std::tuple<int, TCase>> &aInfo)
{
    return KindName(std::get<0>(aInfo.param)) + "_" + std::get<1>(aInfo.param).Name;
}

} // namespace

// Between the pages of one pull an order of page 1 changes past the window's end while another
// shows up late on page 2: the total stays, and the order the list shifted from page 2 onto page 1
// is on no page the pull reads. The next pull's look-back reads it; every order is stored once in
// its latest state and handed to the till.
TEST_P(OrderWindowTest, AnOrderAListShiftsPastBetweenPagesIsStoredAndAtTheTillByTheNextPull)
{
    for (int i = 1; i <= 22; ++i)
        orders.append({QString::number(100 + i), At(9, 29, i), true, i != 22});
    At("105").Finished = false;
    At("122").Changed = At(9, 29, 30);
    bool moved = false;
    afterPage = [&](int aPage, int) {
        if (aPage != 1 || moved)
            return;
        moved = true;
        At("105").Changed = At(9, 30, 5); // finished, after the window's end
        At("105").Finished = true;
        At("122").Shown = true; // changed inside the window, listed only now
    };
    clock.Set(At(9, 30, 0));
    QString erro;
    TDateTime reached;
    ASSERT_EQ(app->ECPOrderPull(kind, mrch, shop, T(At(9, 29, 0)), T(At(9, 30, 0)), erro, &reached), 1)
        << erro.toStdString();
    ASSERT_TRUE(moved);
    EXPECT_EQ(reached.ToMSecs(), T(At(9, 30, 0)).ToMSecs());

    clock.Set(At(9, 31, 0));
    ASSERT_EQ(app->ECPOrderPull(kind, mrch, shop, reached, T(At(9, 31, 0)), erro, &reached), 1) << erro.toStdString();
    QStringList expected;
    for (int i = 1; i <= 22; ++i)
        expected.append(S("%1|2|XS%1").arg(100 + i));
    EXPECT_EQ(Stored(), expected) << "each once, in its latest state, at the till";
    EXPECT_EQ(Rows(S("select count(*) from bo_sale_take")), QStringList{S("22")}) << "each to the till once";
}

// A part of the window that the back office refused an order of holds the stamp before it, and so
// does an order that does not read and could not be kept apart; the parts after them are stored.
TEST_P(OrderWindowTest, TheStampStopsBeforeAPartThatARefusalOrAnUnreadOrderHeld)
{
    struct TCase
    {
        const char *Name;
        bool Unread; // else refused
    } const cases[] = {{"refused by the back office", false}, {"unread, the list of kept orders refused", true}};
    int base = 500;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        base += 100;
        orders.clear();
        unreadable.clear();
        // 30 orders ten seconds apart, half an hour back: the window is read in parts.
        for (int i = 1; i <= 30; ++i)
            orders.append({QString::number(base + i), At(9, 0, 0).addSecs(10 * i)});
        const QString held = QString::number(base + 25);
        const QString heldLiteral = S("'") + held + S("'");
        if (c.Unread)
            unreadable.insert(held);
        bool holding = true;
        bo.SetStatementHook([&](const QString &aSql) {
            if (!holding || aSql.trimmed().startsWith(S("select"), Qt::CaseInsensitive))
                return testsupport::TFault::None;
            const bool hit = c.Unread ? aSql.contains(S("ecp_t_order_refetch"))
                                      : aSql.contains(S("ecp_t_order ")) && aSql.contains(heldLiteral);
            return hit ? testsupport::TFault::Refused : testsupport::TFault::None;
        });
        clock.Set(At(9, 30, 0));
        SetStamp(At(8, 30, 0));
        EXPECT_EQ(Sync(), -1);
        const QDateTime stamp = Stamp();
        EXPECT_LE(stamp, Find(held)->Changed) << "never past the order held";
        EXPECT_GT(stamp, At(8, 30, 0)) << "past the parts before it";
        const QString after = QString::number(base + 30);
        EXPECT_TRUE(Stored().contains(S("%1|2|XS%1").arg(after))) << "the parts after it are stored";

        holding = false;
        unreadable.clear();
        clock.Set(At(9, 31, 0));
        for (int pass = 0; pass < 4; ++pass)
            Sync();
        for (const QString &o : AllAtTheTill())
            EXPECT_TRUE(Stored().contains(o)) << o.toStdString();
        // As far as the platform's data shows: the newest change its rows showed, not its clock;
        // smart retail's rows show none here, so its reply's time less the look-back.
        EXPECT_EQ(Stamp(), wp ? At(9, 5, 0) : At(9, 31, 0).addSecs(-TAppHelper::PullLookBackSecs));
        bo.SetStatementHook(nullptr);
    }
}

// A catch-up of five days holding fifteen pages of orders: once a part had to be split, the next
// takes about the span that fitted, so the window costs a few list requests a page, not a search
// down from the whole rest of the window for every page.
TEST_P(OrderWindowTest, ALongWindowIsReadInPartsOfAPageAtAFewRequestsAPage)
{
    AppVar->IsAutoSendOrderToSoft.SetValue(false);
    const QDateTime end = At(9, 30, 0);
    for (int i = 0; i < 300; ++i)
        orders.append({QString::number(10000 + i), end.addSecs(-5 * 86400 + 60 + 1440 * i)});
    clock.Set(end);
    SetStamp(end.addDays(-5));
    ASSERT_EQ(Sync(), 1) << last.toStdString();
    EXPECT_EQ(Rows(S("select count(*) from ecp_t_order")), QStringList{S("300")});
    const auto lists = fake.Server().RequestsTo(
        FakePlatform::ApiPath(wp ? S("wangpu/Order/FullInfoGetPaging") : S("ec/order/queryOrderList")));
    // 15 pages of orders: a part over a page is cut to the share one page takes, and the next part
    // is sized from how full the last one was, so few requests read no page.
    EXPECT_LE(lists.size(), 15 + 7);
    // Its refunds are asked for once, not again for every part: smart retail's refund list keeps
    // to no window, so each part would read every refund of the shop.
    const auto refunds = fake.Server().RequestsTo(
        FakePlatform::ApiPath(wp ? S("wangpu/returnorder/GetPaging") : S("ec/rights/searchRightsOrderList")));
    EXPECT_EQ(refunds.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrderWindowTest, ::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                         [](const ::testing::TestParamInfo<int> &i) { return KindName(i.param); });

namespace {

// The shop PC's clock runs fast, or is set back after running fast.
struct TClockCase
{
    const char *Name;
    int FastMin;      // how far the PC's clock runs ahead of the platform's (below 0: behind)
    int SetBackAtMin; // after so many minutes it is set back to the platform's time (0: never)
};

const TClockCase KClockCases[] = {
    {"ThreeMinutesFast", 3, 0},
    {"TenMinutesFast", 10, 0},
    {"SetBackTenMinutesAfterRunningFast", 10, 6},
    {"TenMinutesSlow", -10, 0},
};

struct OrderClockTest : OrderWindowKind, ::testing::WithParamInterface<std::tuple<int, TClockCase>>
{
    const TClockCase &c = std::get<1>(GetParam());
    testsupport::FakeClock platform{At(9, 30, 0)};

    OrderClockTest()
        : OrderWindowKind(std::get<0>(GetParam()))
    {
        fake.SetClock(&platform);
        platformNow = &platform;
    }
    ~OrderClockTest() override
    {
        app.reset(); // the worker ends before the platform's clock goes
        fake.SetClock(nullptr);
    }
};

} // namespace

// Eight orders, one changed each minute on the platform's clock, the worker pulling every 30 s for
// twelve minutes: every order is stored and at the till, and support reads once how far the PC's
// clock is off.
TEST_P(OrderClockTest, EveryOrderIsStoredAndAtTheTillWhateverThePCsClockSays)
{
    testsupport::LogCapture log;
    for (int i = 0; i < 8; ++i)
        orders.append({QString::number(300 + i), At(9, 30, 40).addSecs(60 * i)});
    SetStamp(At(9, 30, 0));
    clock.Set(platform.Now().addSecs(60 * c.FastMin));
    StartWorker();
    for (int pass = 0; pass <= 24; ++pass) {
        const QDateTime now = At(9, 30, 0).addSecs(30 * pass);
        platform.Set(now);
        const bool setBack = c.SetBackAtMin > 0 && pass * 30 >= c.SetBackAtMin * 60;
        clock.Set(setBack ? now : now.addSecs(60 * c.FastMin));
        pause.Pass();
    }
    EXPECT_EQ(Stored(), AllAtTheTill());
    EXPECT_EQ(Rows(S("select count(*) from bo_sale_take")), QStringList{S("8")}) << "each to the till once";
    EXPECT_LE(Stamp(), platform.Now()) << "never ahead of the platform";
    const QString fast =
        S("本机时钟比网店平台%1%2分0秒").arg(c.FastMin > 0 ? S("快") : S("慢")).arg(std::abs(c.FastMin));
    EXPECT_EQ(log.Text().count(fast), 1) << log.Text().toStdString();
    EXPECT_EQ(log.Text().count(S("本机时钟与网店平台的时间已相差在1分钟内")), c.SetBackAtMin > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrderClockTest,
                         ::testing::Combine(::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                                            ::testing::ValuesIn(KClockCases)),
                         KindCaseName<TClockCase>);

namespace {

// An order the list shifts past between its pages, where a long window is read.
struct TShiftCase
{
    const char *Name;
    qint64 StampBackMs;  // how far the stamp is behind the window's end
    qint64 OrdersBackMs; // how far the orders are
    int ListFailures;    // list requests that fail first, each halving the part
};

const TShiftCase KShiftCases[] = {
    {"FirstPullAfterTheClientWasClosedAnHour", 3'600'000, 1'800'000, 0},
    {"OrdersPageCatchUpOfFiveDays", 5 * 86'400'000LL, 86'400'000, 0},
    {"APartAfterTwoHalvings", 2'400'000, 1'680'000, 2},
};

struct OrderShiftTest : OrderWindowKind, ::testing::WithParamInterface<std::tuple<int, TShiftCase>>
{
    const TShiftCase &c = std::get<1>(GetParam());

    OrderShiftTest()
        : OrderWindowKind(std::get<0>(GetParam()))
    {}
};

} // namespace

// 25 finished orders a second apart; once a page 1 of them is answered, the first changes again past
// the window's end and one changed inside shows late, so the total stays and the 21st moves from
// page 2 onto page 1. Whatever the window's length and whichever part meets it, every order is
// stored and at the till by the next pulls.
TEST_P(OrderShiftTest, AnOrderTheListShiftsPastIsStoredAndAtTheTillByTheNextPulls)
{
    const QDateTime end = At(9, 30, 0);
    const QDateTime first = end.addMSecs(-c.OrdersBackMs);
    for (int i = 1; i <= 25; ++i)
        orders.append({QString::number(400 + i), first.addSecs(i)});
    orders.append({S("426"), first.addSecs(40), true, false});
    bool moved = false;
    afterPage = [&](int aPage, int aTotal) {
        if (aPage != 1 || aTotal <= 20 || moved)
            return;
        moved = true;
        clock.AddMSecs(10'000);
        At("401").Changed = clock.Now();
        At("426").Shown = true;
    };
    failLists = c.ListFailures;
    clock.Set(end);
    SetStamp(end.addMSecs(-c.StampBackMs));
    for (int i = 0; i < c.ListFailures; ++i)
        EXPECT_EQ(Sync(), -1);
    EXPECT_EQ(Sync(), 1) << last.toStdString();
    ASSERT_TRUE(moved);
    clock.Set(end.addSecs(60));
    EXPECT_EQ(Sync(), 1) << last.toStdString();
    EXPECT_EQ(Stored(), AllAtTheTill());
    EXPECT_EQ(Rows(S("select count(*) from bo_sale_take")), QStringList{S("26")}) << "each to the till once";
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrderShiftTest,
                         ::testing::Combine(::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                                            ::testing::ValuesIn(KShiftCases)),
                         KindCaseName<TShiftCase>);

namespace {

// The worker's passes over a window of the smart-retail kind, whose every order costs a request.
struct OrderStampTest : OrderWindowTest
{
    QStringList TransTimes()
    {
        return Rows(S("select ''||last_trans_date from ecp_t_trans_record where trans_flag='ecp_t_order'"));
    }
};

} // namespace

// Every fourth request of an order's detail fails, so a window of more than three orders is never
// pulled whole. The stamp still moves on, pass by pass, and never past an order not stored; once
// the faults stop, every order is in.
TEST_P(OrderStampTest, TheStampMovesUnderSteadyFaultsAndNeverPastAnOrderNotStored)
{
    for (int i = 0; i < 30; ++i)
        orders.append({QString::number(200 + i), At(9, i, 30)});
    failEvery = 4;
    AppVar->IsAutoSendOrderToSoft.SetValue(false);
    ASSERT_NO_FATAL_FAILURE(SetStamp(At(9, 0, 0)));
    clock.Set(At(9, 30, 0));
    ASSERT_NO_FATAL_FAILURE(StartWorker());
    QDateTime stamp = At(9, 0, 0);
    for (int pass = 0; pass < 40; ++pass) {
        SCOPED_TRACE(pass);
        pause.Pass();
        const QStringList times = TransTimes();
        ASSERT_EQ(times.size(), 1);
        const QDateTime now = QDateTime::fromString(times.first(), KStampForm);
        ASSERT_TRUE(now.isValid()) << times.first().toStdString();
        EXPECT_GE(now, stamp) << "the stamp never goes back";
        stamp = now;
        const QStringList stored = Rows(S("select order_no from ecp_t_order"));
        for (const TOrd &o : orders)
            if (o.Changed <= stamp)
                ASSERT_TRUE(stored.contains(o.No)) << "the stamp passed " << o.No.toStdString() << " not stored";
    }
    EXPECT_GE(stamp, At(9, 15, 0)) << "the stamp moved on under the faults";

    failEvery = 0;
    clock.Set(At(9, 31, 0));
    pause.Pass();
    EXPECT_EQ(TransTimes(), QStringList{S("2024-03-01 09:29:00")}) << "the reply's time less the look-back";
    EXPECT_EQ(Rows(S("select count(*) from ecp_t_order")), QStringList{S("30")});
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrderStampTest, ::testing::Values(int(TOxaHelper::PlatEC)),
                         [](const ::testing::TestParamInfo<int> &) { return std::string("SmartRetail"); });

// Passes of the order window under the loads and lies of a real list: every pass ends, whatever
// the cuts of its parts, the totals its pages tell or the order of their ties; the stamp moves
// only as far as the platform's own data shows; a row without a number holds its shop back for a
// while only, and is stored once it gets its number.

namespace {

// Whole passes of the worker's rule, with the list requests each made.
struct OrderPassTest : OrderWindowKind, ::testing::WithParamInterface<int>
{
    OrderPassTest()
        : OrderWindowKind(GetParam())
    {}
    int Pass()
    {
        const int before = lists;
        Sync();
        return lists - before;
    }
    QString ListPath() const
    {
        return FakePlatform::ApiPath(wp ? S("wangpu/Order/FullInfoGetPaging") : S("ec/order/queryOrderList"));
    }
    int Sales() { return Rows(S("select count(*) from bo_sale_take")).value(0).toInt(); }
};

} // namespace

// 40 s after the stamp, with 30 orders around it: 5 in the 110-70 s before it, 10 in the 35-8 s
// before, 15 in the 29 s after. A part cut onto the stamp is followed by the part after it: the
// pass ends, and every order is stored and at the till.
TEST_P(OrderPassTest, APassFortySecondsAfterTheStampWithThirtyOrdersAroundItEnds)
{
    const QDateTime stamp = At(9, 30, 0);
    int n = 0;
    for (int i = 0; i < 5; ++i)
        orders.append({QString::number(1000 + ++n), stamp.addSecs(-110 + 10 * i)});
    for (int i = 0; i < 10; ++i)
        orders.append({QString::number(1000 + ++n), stamp.addSecs(-35 + 3 * i)});
    for (int i = 0; i < 15; ++i)
        orders.append({QString::number(1000 + ++n), stamp.addSecs(2 * i)});
    SetStamp(stamp);
    clock.Set(stamp.addSecs(40));
    listBound = 200;
    const int asked = Pass();
    EXPECT_LT(asked, 60) << "the pass ends";
    // Its list requests paced as the list's pages are.
    EXPECT_GE(int(sleeps.count(TOxaAdapterBase::PagePauseMs)), asked - 1);
    EXPECT_EQ(Stored(), AllAtTheTill());
    EXPECT_EQ(Sales(), 30) << "each to the till once";
}

// A new order every 3 s for ten minutes, a pass every 10 s: every pass ends within a few list
// requests, and every order is stored and at the till.
TEST_P(OrderPassTest, ANewOrderEveryThreeSecondsForTenMinutesEveryPassEnds)
{
    const QDateTime start = At(9, 30, 0);
    SetStamp(start);
    listBound = 2'000;
    int most = 0;
    for (int s = 0; s <= 600; ++s) {
        clock.Set(start.addSecs(s));
        if (s % 3 == 0)
            orders.append({QString::number(5000 + s / 3), start.addSecs(s)});
        if (s % 10 == 0)
            most = std::max(most, Pass());
    }
    clock.Set(start.addSecs(700));
    Pass();
    EXPECT_LE(most, 12) << "a pass of a few parts";
    EXPECT_EQ(Stored(), AllAtTheTill());
    EXPECT_EQ(Sales(), int(orders.size()));
}

// The total a page tells is not trusted: one that counts only the page's rows, none, or 25 orders
// the list never gives. 45 orders a second apart are all stored and at the till, the stamp moves
// past them, and a later order is stored too.
TEST_P(OrderPassTest, ATotalThatLiesStopsNoShop)
{
    const struct
    {
        const char *Name;
        std::function<int(int, int)> Total;
    } cases[] = {
        {"the page's rows",
         [](int, int aOnPage) {
             return aOnPage;
         }},
        {"0",
         [](int, int) {
             return 0;
         }},
        {"25 more than the list gives",
         [](int aIn, int) {
             return aIn + 25;
         }},
    };
    int base = 10000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        base += 1000;
        orders.clear();
        total = c.Total;
        const QDateTime start = At(9, 0, 0).addSecs(base / 10);
        for (int i = 0; i < 45; ++i)
            orders.append({QString::number(base + i), start.addSecs(i + 1)});
        SetStamp(start);
        clock.Set(start.addSecs(60));
        listBound = lists + 2'000;
        for (int pass = 0; pass < 4; ++pass) {
            clock.AddMSecs(10'000);
            Pass();
        }
        orders.append({QString::number(base + 500), clock.Now().addSecs(-1)});
        clock.AddMSecs(10'000);
        Pass();
        clock.AddMSecs(200'000);
        Pass();
        for (const QString &o : AllAtTheTill())
            EXPECT_TRUE(Stored().contains(o)) << o.toStdString();
        EXPECT_GT(Stamp(), start.addSecs(45)) << "the stamp past them";
    }
    EXPECT_EQ(Sales(), 3 * 46);
}

// A batch shipment: 50 orders changed in one second, their ties in another order at every request
// (paging by a key that is not unique). Every order is stored and at the till, the stamp moves past
// them, and a later order is stored too.
TEST_P(OrderPassTest, FiftyOrdersInOneSecondWithTiesInAnotherOrderOnEachPage)
{
    const QDateTime batch = At(9, 29, 30);
    for (int i = 0; i < 50; ++i)
        orders.append({QString::number(20000 + i), batch});
    shuffleTies = true;
    SetStamp(At(9, 29, 0));
    clock.Set(At(9, 30, 0));
    listBound = 2'000;
    Pass();
    // A later order moves the stamp on, past the look-back's reach of the batch: only the window kept
    // for it reads the batch again.
    orders.append({S("20500"), At(9, 39, 0)});
    clock.Set(At(9, 40, 0));
    for (int pass = 0; pass < 8; ++pass) {
        Pass();
        clock.AddMSecs(10'000);
    }
    EXPECT_EQ(Stored(), AllAtTheTill());
    EXPECT_EQ(Sales(), 51) << "each to the till once";
    EXPECT_GT(Stamp(), batch) << "the stamp past them";
}

// Two passes served by a node whose clock runs 5 minutes ahead, orders changing meanwhile: the
// stamp never stands ahead of the platform's data, and every order is stored.
TEST_P(OrderPassTest, TwoPassesServedByANodeFiveMinutesAheadSkipNoOrder)
{
    testsupport::FakeClock node{At(9, 35, 0)};
    fake.SetClock(&node);
    SetStamp(At(9, 29, 30));
    for (int pass = 0; pass < 10; ++pass) {
        const QDateTime now = At(9, 30, 0).addSecs(30 * pass);
        clock.Set(now);
        node.Set(pass < 2 ? now.addSecs(300) : now);
        orders.append({QString::number(30000 + pass), now.addSecs(-3)});
        Pass();
        EXPECT_LE(Stamp(), now) << "never ahead of the platform's data";
    }
    fake.SetClock(&clock);
    EXPECT_EQ(Stored(), AllAtTheTill());
}

// Replies without a readable Date, the PC's clock 3 or 10 minutes fast: the stamp moves only as far
// as the listed rows show (or not at all), and every order is stored.
TEST_P(OrderPassTest, RepliesWithoutADateAndAPCFastSkipNoOrder)
{
    for (const int fastMin : {3, 10}) {
        SCOPED_TRACE(fastMin);
        fake.SetClock(nullptr);
        const int base = 40000 + 100 * fastMin;
        const QDateTime platform = At(10, 0, 0).addSecs(60 * fastMin * 10);
        testsupport::FakeClock platformClock{platform};
        platformNow = &platformClock;
        SetStamp(platform);
        for (int pass = 0; pass < 16; ++pass) {
            const QDateTime now = platform.addSecs(30 * pass);
            platformClock.Set(now);
            clock.Set(now.addSecs(60 * fastMin));
            if (pass % 2 == 0)
                orders.append({QString::number(base + pass), now.addSecs(-2)});
            Pass();
        }
        platformNow = &clock;
        for (const QString &o : AllAtTheTill())
            EXPECT_TRUE(Stored().contains(o)) << o.toStdString();
    }
    fake.SetClock(&clock);
}

// A never-pulled shop's first window starts seven days back.
TEST_P(OrderPassTest, ANeverPulledShopsFirstWindowStartsSevenDaysBack)
{
    orders.append({S("50001"), At(9, 0, 0).addDays(-6)});
    orders.append({S("50002"), At(9, 0, 0).addDays(-8)});
    SetStamp(At(9, 0, 0)); // connects; then the shop has no stamp
    bo.Seed(S("delete from ecp_t_trans_record"));
    QString erro;
    EXPECT_EQ(app->ECPOrderSync(kind, mrch, shop, erro), 1) << erro.toStdString();
    const auto asked = fake.Server().RequestsTo(ListPath());
    ASSERT_FALSE(asked.isEmpty());
    const QDateTime from = Window(Body(asked.first())).first;
    EXPECT_LE(from, At(9, 30, 0).addDays(-7));
    EXPECT_GE(from, At(9, 30, 0).addDays(-7).addSecs(-600));
    EXPECT_TRUE(Stored().contains(S("50001|2|XS50001")));
    EXPECT_FALSE(Stored().join(S(",")).contains(S("50002"))) << "older than the first window";
}

// Among five orders a row without a number whose text changes at every pull (a counter in it): its
// page fails for a while, then it is passed over and the five are stored. One such row that gets its
// number two minutes after it was passed over is stored then and at the till.
TEST_P(OrderPassTest, ARowWithoutANumberHoldsItsShopForAWhileAndIsStoredOnceNumbered)
{
    const QDateTime start = At(9, 30, 0);
    for (int i = 1; i <= 6; ++i)
        orders.append({QString::number(60000 + i), start.addSecs(i)});
    At("60003").Numberless = true;
    SetStamp(start);
    const auto others = [&] {
        QStringList o = Stored();
        o.removeIf([](const QString &aRow) { return aRow.startsWith(S("60003")); });
        return o;
    };
    // Passes every 30 s: while its page fails, the others of that page wait.
    int firstWhole = -1;
    for (int pass = 0; pass < 30 && firstWhole < 0; ++pass) {
        clock.Set(start.addSecs(30 + 30 * pass));
        Pass();
        if (others().size() == 5)
            firstWhole = pass;
    }
    ASSERT_GE(firstWhole, 0) << "passed over at last";
    EXPECT_GE(firstWhole * 30, TAppHelper::NumberlessPassMinutes * 60 - 60) << "not passed over at once";
    EXPECT_EQ(Stored().filter(S("60003")), QStringList());
    // Two minutes on, the platform gives it its number, its change time as it was.
    clock.AddMSecs(120'000);
    At("60003").Numberless = false;
    for (int pass = 0; pass < 3; ++pass) {
        clock.AddMSecs(30'000);
        Pass();
    }
    EXPECT_EQ(Stored(), AllAtTheTill());
    EXPECT_EQ(Sales(), 6);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrderPassTest, ::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                         [](const ::testing::TestParamInfo<int> &i) { return KindName(i.param); });
