// What the look-back costs: every window starts two minutes before the stamp, so the worker lists an
// order changed once about twelve times. An order listed again just as it was stored is neither
// fetched nor written again, nor handed to the till once more; an order that changed is.
#include "tests/sync/OrderListFake.h"

#include <algorithm>
#include <functional>

using namespace vantora;
using namespace synctest;
using testsupport::FakePlatform;

#define S(x) QStringLiteral(x)

namespace {

struct ReReadTest : OrderListFake, ::testing::WithParamInterface<int>
{
    ReReadTest()
        : OrderListFake(GetParam())
    {
        wholeRows = true;
        PullThisKind();
        AppVar->PullOrderFlag.SetValue(1); // at its default interval
        clock.Set(At(9, 30, 0));
        QString erro;
        EXPECT_TRUE(AppDM->SetTransDate(erro, kind, mrch, shop, S("ecp_t_order"), T(At(9, 29, 0))))
            << erro.toStdString();
    }

    int TillChecks()
    {
        return Batches([](const QString &b) { return b.startsWith(S("select")) && b.contains(S("ecp_t_item_info")); });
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
    orders.append({.No = S("201"), .Changed = At(9, 30, 5), .Sku = "13"});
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
    orders.append({.No = S("301"), .Changed = At(9, 30, 5), .Finished = false});
    RunUntilDone([this] { return !Stored().isEmpty(); });
    ASSERT_EQ(Stored(), QStringList{S("301|1|")});
    RunUntil(clock.Now().addSecs(15));
    const int details = DetailRequests();
    const int writes = Writes();
    At("301").Changed = clock.Now();
    At("301").Finished = true;
    RunUntilDone([this] { return Stored() == QStringList{S("301|2|XS301")}; });
    RunUntil(clock.Now().addSecs(60)); // listed again as it is now
    EXPECT_EQ(DetailRequests(), details + (wp ? 0 : 1));
    EXPECT_EQ(Writes(), writes + 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReReadTest, ::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                         [](const ::testing::TestParamInfo<int> &i) { return KindName(i.param); });
