// Passes of the order window under the loads and lies of a real list: every pass ends, whatever
// the cuts of its parts, the totals its pages tell or the order of their ties; the stamp moves
// only as far as the platform's own data shows; a row without a number holds its shop back for a
// while only, and is stored once it gets its number.
#include "tests/support/LogCapture.h"
#include "tests/sync/OrderListFake.h"

#include <tuple>

using namespace vantora;
using namespace synctest;
using testsupport::FakePlatform;

#define S(x) QStringLiteral(x)

namespace {

struct OrderPassKind : OrderListFake
{
    using OrderListFake::OrderListFake;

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
    // One pass of the worker's rule; the list requests it made.
    int Sync()
    {
        const int before = lists;
        QString erro;
        app->ECPOrderSync(kind, mrch, shop, erro);
        return lists - before;
    }
    QString ListPath() const
    {
        return FakePlatform::ApiPath(wp ? S("wangpu/Order/FullInfoGetPaging") : S("ec/order/queryOrderList"));
    }
    int Sales() { return Rows(S("select count(*) from bo_sale_take")).value(0).toInt(); }
};

struct OrderPassTest : OrderPassKind, ::testing::WithParamInterface<int>
{
    OrderPassTest()
        : OrderPassKind(GetParam())
    {}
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
    const int asked = Sync();
    EXPECT_LT(asked, 60) << "the pass ends";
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
            most = std::max(most, Sync());
    }
    clock.Set(start.addSecs(700));
    Sync();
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
        {"the page's rows", [](int, int aOnPage) { return aOnPage; }},
        {"0", [](int, int) { return 0; }},
        {"25 more than the list gives", [](int aIn, int) { return aIn + 25; }},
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
            Sync();
        }
        orders.append({QString::number(base + 500), clock.Now().addSecs(-1)});
        clock.AddMSecs(10'000);
        Sync();
        clock.AddMSecs(200'000);
        Sync();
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
    for (int pass = 0; pass < 8; ++pass) {
        Sync();
        clock.AddMSecs(10'000);
    }
    orders.append({S("20500"), clock.Now().addSecs(-1)});
    clock.AddMSecs(10'000);
    Sync();
    clock.AddMSecs(200'000);
    Sync();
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
        Sync();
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
            Sync();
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
        Sync();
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
        Sync();
    }
    EXPECT_EQ(Stored(), AllAtTheTill());
    EXPECT_EQ(Sales(), 6);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrderPassTest, ::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                         [](const ::testing::TestParamInfo<int> &i) { return KindName(i.param); });
