// What the client knows of each stored order, kept beside it in the database (ecp_t_order_mark):
// the list row it was stored from, written in the order's own transaction and read once a list
// page, so that a restore, a hand deletion or another database of the same server agree with it.
#include "tests/sync/OrderListFake.h"

#include "tests/support/FakeBackOfficeData.h"

#include <algorithm>
#include <functional>

using namespace vantora;
using namespace synctest;
using testsupport::FakeBackOffice;
using testsupport::FakePlatform;

#define S(x) QStringLiteral(x)

namespace {

const QString KOtherBase = S("kv_other");

// Two databases of one server: a login to KOtherBase reaches the second substitute, any other the
// first, as a server's databases do.
class TTwoDatabases : public IConnection
{
public:
    TTwoDatabases(FakeBackOffice &aFirst, FakeBackOffice &aSecond)
        : FFirst(aFirst.NewConnection())
        , FSecond(aSecond.NewConnection())
    {}

    bool Connected() override { return On().Connected(); }
    bool Open(QString &aErro) override
    {
        IConnection &was = On();
        FOther = Param(S("Database")) == KOtherBase;
        if (&On() != &was) {
            QString ignored;
            was.Close(ignored);
        }
        On().ClearParams();
        for (const QString &p : Params()) {
            const qsizetype at = p.indexOf(QLatin1Char('='));
            On().AddParam(p.left(at), p.mid(at + 1));
        }
        return On().Open(aErro);
    }
    bool Close(QString &aErro) override { return On().Close(aErro); }
    TAnswer Exec(const QString &aSql, QString &aErro) override { return On().Exec(aSql, aErro); }
    TAnswer Query(const QString &aSql, TKvMemTable &aData, QString &aErro) override
    {
        return On().Query(aSql, aData, aErro);
    }
    QString ErrorPrefix() const override { return FFirst->ErrorPrefix(); }

protected:
    void ParamsChanging() override
    {
        QString ignored;
        On().Close(ignored);
    }
    TAnswer DoStartTransaction(QString &aErro) override { return On().StartTransaction(aErro); }
    TAnswer DoCommit(QString &aErro) override { return On().Commit(aErro); }
    TAnswer DoRollback(QString &aErro) override { return On().Rollback(aErro); }

private:
    IConnection &On() { return FOther ? *FSecond : *FFirst; }

    std::unique_ptr<IConnection> FFirst;
    std::unique_ptr<IConnection> FSecond;
    bool FOther = false;
};

// The second database, made before the service that reaches both.
struct OtherDatabase
{
    FakeBackOffice other;
};

// The worker pulls the orders of a kind at every pass.
struct MarksFixture : OtherDatabase, OrderListFake
{
    explicit MarksFixture(int aKind)
        : OrderListFake(aKind, [this](FakeBackOffice &aBo) { return std::make_unique<TTwoDatabases>(aBo, other); })
    {
        wholeRows = true;
        PullThisKind();
        AppVar->PullOrderFlag.SetValue(1);
        AppVar->PullOrderWaitTime.SetValue(0);
        AppVar->IsAutoSendOrderToSoft.SetValue(true);
        clock.Set(At(9, 30, 0));
        QString erro;
        EXPECT_TRUE(AppDM->SetTransDate(erro, kind, mrch, shop, S("ecp_t_order"), T(At(9, 29, 0))))
            << erro.toStdString();
    }

    QStringList Marks(FakeBackOffice &aBo)
    {
        return RowsOf(aBo, S("select order_no from ecp_t_order_mark order by order_no"));
    }
    int MarkReads()
    {
        return Batches([](const QString &b) { return b.startsWith(S("select m.order_no,m.row_mark")); });
    }
    int ListRequests()
    {
        return int(fake.Server()
                       .RequestsTo(FakePlatform::ApiPath(wp ? S("wangpu/Order/FullInfoGetPaging")
                                                            : S("ec/order/queryOrderList")))
                       .size());
    }
    // Every table of the substitute copied aside, and put back from there: a backup and its restore.
    void Backup()
    {
        for (const QString &t : Tables())
            bo.Seed(S("drop table if exists bak_%1; create table bak_%1 as select * from %1").arg(t));
    }
    void Restore()
    {
        for (const QString &t : Tables())
            bo.Seed(S("delete from %1; insert into %1 select * from bak_%1").arg(t));
    }
    QStringList Tables()
    {
        return Rows(S("select name from sqlite_master where type='table' and name not like 'bak\\_%' escape '\\' "
                      "and name not like 'sqlite\\_%' escape '\\'"));
    }
    int Sales(FakeBackOffice &aBo) { return RowsOf(aBo, S("select count(*) from bo_sale")).value(0).toInt(); }
};

struct MarksTest : MarksFixture, ::testing::WithParamInterface<int>
{
    MarksTest()
        : MarksFixture(GetParam())
    {}
};

struct SmartRetailMarksTest : MarksFixture
{
    SmartRetailMarksTest()
        : MarksFixture(TOxaHelper::PlatEC)
    {}
};

struct ShopKindMarksTest : MarksFixture
{
    ShopKindMarksTest()
        : MarksFixture(TOxaHelper::PlatWP)
    {}
};

} // namespace

TEST_P(MarksTest, EachStoredOrderHasItsMarkBesideItReadOnceAListPage)
{
    for (int i = 1; i <= 5; ++i)
        orders.append({QString::number(100 + i), At(9, 30, 4 + i)});
    RunUntil(At(9, 35, 0));
    EXPECT_EQ(Marks(bo), (QStringList{S("101"), S("102"), S("103"), S("104"), S("105")}));
    EXPECT_GT(MarkReads(), 0);
    EXPECT_LE(MarkReads(), ListRequests()) << "one keyed statement a page, none for an empty one";
    EXPECT_EQ(Sales(bo), 5);
}

// The order's other database of the same server knows nothing of it: listed again, it is written
// there too.
TEST_P(MarksTest, MarksAreKeptByDatabaseNotByServer)
{
    testsupport::CreateClientTables(other);
    SeedShop(other, kind, {"12"}, mrch, shop);
    orders.append({S("201"), At(9, 30, 5)});
    RunUntilDone([this] { return Stored() == QStringList{S("201|2|XS201")}; });

    // The same server, another database, its stamp as the first one's was.
    {
        const auto g = AppVar->Lock();
        AppVar->DBName = KOtherBase;
    }
    QString erro;
    AppDM->FDConnection().Close(erro);
    ASSERT_TRUE(AppDM->CheckAndConn(erro)) << erro.toStdString();
    ASSERT_TRUE(AppDM->SetTransDate(erro, kind, mrch, shop, S("ecp_t_order"), T(At(9, 29, 0)))) << erro.toStdString();
    ASSERT_TRUE(other.LastLogin().endsWith(S("|kv_other"))) << other.LastLogin().toStdString();
    RunUntilDone([this] { return !RowsOf(other, S("select 1 from ecp_t_order")).isEmpty(); });
    RunUntil(clock.Now().addSecs(5));
    EXPECT_EQ(RowsOf(other, S("select order_no||'|'||order_status||'|'||ifnull(soft_order_no,'') from ecp_t_order")),
              QStringList{S("201|2|XS201")});
    EXPECT_EQ(Marks(other), QStringList{S("201")});
    EXPECT_EQ(Sales(other), 1);
    EXPECT_EQ(Sales(bo), 1) << "the first database's sale stays its own";
}

// The back office goes back to a backup taken before the orders came, while the client runs: its
// stamp and its marks go back with it, and the orders are stored and sold again, once.
TEST_P(MarksTest, ABackOfficeRestoredToAnEarlierBackupStoresTheOrdersAgainAndSellsThemOnce)
{
    Backup();
    for (int i = 1; i <= 3; ++i)
        orders.append({QString::number(300 + i), At(9, 30, 4 + i)});
    RunUntilDone([this] { return Sales(bo) == 3; });
    RunUntil(clock.Now().addSecs(60));
    Restore();
    ASSERT_TRUE(Stored().isEmpty());
    RunUntilDone([this] { return Sales(bo) == 3; });
    RunUntil(clock.Now().addSecs(60));
    EXPECT_EQ(Stored(), (QStringList{S("301|2|XS301"), S("302|2|XS302"), S("303|2|XS303")}));
    EXPECT_EQ(Sales(bo), 3);
    EXPECT_EQ(Rows(S("select count(*) from bo_sale_take")), QStringList{S("3")});
    EXPECT_EQ(Marks(bo), (QStringList{S("301"), S("302"), S("303")}));
}

// Every order of the range is read and written again, and the one deleted by hand is stored again
// and sold once.
TEST_P(MarksTest, TheDownloadOfARangeReadsEveryOrderOfItAgain)
{
    for (int i = 1; i <= 3; ++i)
        orders.append({QString::number(500 + i), At(9, 30, 4 + i)});
    RunUntilDone([this] { return Sales(bo) == 3; });
    RunUntil(clock.Now().addSecs(10));
    for (const char *table : {"ecp_t_order", "ecp_t_order_detail", "ecp_t_order_pay"})
        bo.Seed(S("delete from %1 where order_no='502'").arg(QLatin1String(table)));
    const int writes = Writes();
    const int details = DetailRequests();
    QString erro;
    EXPECT_EQ(app->ECPOrderPull(kind, mrch, shop, T(At(9, 0, 0)), T(clock.Now()), erro, nullptr, nullptr, true), 1)
        << erro.toStdString();
    EXPECT_EQ(Stored(), (QStringList{S("501|2|XS501"), S("502|2|XS502"), S("503|2|XS503")}));
    EXPECT_EQ(Rows(S("select count(*) from ecp_t_order_detail where order_no='502'")), QStringList{S("1")});
    EXPECT_EQ(Writes(), writes + 3);
    EXPECT_EQ(DetailRequests(), details + (wp ? 0 : 3));
    EXPECT_EQ(Rows(S("select count(*) from bo_sale where order_no='502'")), QStringList{S("1")});
}

// A replica a moment behind the list: the row shows the order finished, its first details still in
// trade. It is stored as its details say, unmarked, and read again when listed again.
TEST_F(SmartRetailMarksTest, AFinishedRowWhoseDetailsLagIsAtTheTillByTheNextPass)
{
    orders.append({S("401"), At(9, 30, 5)});
    detailsBehind[S("401")] = 1;
    RunUntilDone([this] { return !Stored().isEmpty(); });
    ASSERT_EQ(Stored(), QStringList{S("401|1|")});
    EXPECT_TRUE(Marks(bo).isEmpty());
    RunUntil(clock.Now().addSecs(1));
    EXPECT_EQ(Stored(), QStringList{S("401|2|XS401")});
    EXPECT_EQ(Marks(bo), QStringList{S("401")});
}

// The number as listed, blanks around it, is the order's one text: one head row without them, its
// lines and payment on it, its refund found, one sale, and no rewrite at every pass.
TEST_F(ShopKindMarksTest, ANumberListedWithBlanksAroundItIsOneHeadRowWithItsRefundSoldOnce)
{
    orders.append({S(" 9899000000001 "), At(9, 30, 5)});
    fake.Server().On(FakePlatform::ApiPath(S("wangpu/returnorder/GetPaging")), [](const auto &) {
        return FakePlatform::WPPage(1, 1,
                                    {"{\"order_no\":\" 9899000000001 \",\"order_detail_id\":77,\"return_type\":1,"
                                     "\"return_status\":3,\"return_amount\":10.00,\"reason\":\"少发\","
                                     "\"create_time\":\"2024-03-01 09:30:06\"}"},
                                    20);
    });
    RunUntilDone([this] { return Sales(bo) == 1; });
    RunUntil(clock.Now().addSecs(60));
    EXPECT_EQ(Rows(S("select '['||order_no||']|'||ifnull(refund_no,'')||'|'||ifnull(soft_order_no,'') from "
                     "ecp_t_order")),
              QStringList{S("[9899000000001]|77|XS9899000000001")});
    EXPECT_EQ(Rows(S("select '['||order_no||']' from ecp_t_order_detail union all "
                     "select '['||order_no||']' from ecp_t_order_pay")),
              (QStringList{S("[9899000000001]"), S("[9899000000001]")}));
    EXPECT_EQ(Rows(S("select sale_no from bo_sale")), QStringList{S("XS9899000000001")});
    EXPECT_LE(Writes(), 2) << "listed again as it was stored, it is not written again";
}

INSTANTIATE_TEST_SUITE_P(Kinds, MarksTest, ::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                         [](const ::testing::TestParamInfo<int> &i) { return KindName(i.param); });
