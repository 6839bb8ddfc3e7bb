// The road of the online orders under faults: the platform fails pages and details (500, cut and
// reset connections, garbage, half a body), the back office fails statements (refused, the link
// lost, or run and the reply lost), and the program dies at a point of its seed. Once the faults
// stop and the program runs again, every order of the platform is stored once with its lines and
// payments, every finished order was taken by the till once and no other order was, and every
// refund is written.
//
// One test per platform kind and seed; a failing one names its seed, and
//     --gtest_filter='*OrderRoad*EC_Seed7'
// runs it alone. VANTORA_ROAD_SEEDS sets the seeds per kind (at build time: the tests are listed then).
#include "platform/OxaHelperWMECUtil.h"
#include "platform/OxaHelperWMWPUtil.h"
#include "tests/support/AllPages.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/OrderGenerator.h"
#include "tests/sync/AppHelperFixture.h"

#include <QMap>
#include <QSet>
#include <tuple>

using namespace vantora;
using testsupport::FaultPlan;
using testsupport::OrderGenerator;

#define S(x) QStringLiteral(x)

namespace {

constexpr int KSoftId = 1001;
const QString KMrch = S("4002");
const QString KShop = S("S1");

// The platform's present time: the client's time stamp of its clock.
qint64 PlatformMs(const os::Clock &aClock)
{
    return TkvLib::GetMillTimeStamp(TDateTime::FromQDateTime(aClock.Now())).toLongLong();
}

int SeedCount()
{
    const int n = qEnvironmentVariableIntValue("VANTORA_ROAD_SEEDS");
    return n > 0 ? n : 40;
}

// A run of the program: the service with its worker, over the one back office and platform.
struct TProgram
{
    synctest::TStepPause Pause;
    vantora::TModulePooler Pooler;
    std::unique_ptr<TAppHelper> App;
};

class OrderRoadFaultTest : public ::testing::TestWithParam<std::tuple<int, int>>
{
protected:
    int Kind() const { return std::get<0>(GetParam()); }
    int Seed() const { return std::get<1>(GetParam()); }
    bool ShopKind() const { return Kind() == TOxaHelper::PlatWP; }

    testsupport::TempProgramDir dir;
    testsupport::FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 30))};
    testsupport::FakeTicks ticks;
    testsupport::FakePlatform fake;
    testsupport::FakeBackOffice bo{&clock};
    FaultPlan plan{quint64(Seed()) * 7919 + quint64(Kind())};
    OrderGenerator shop{quint64(Seed()),
                        {.Orders = 45,
                         .Lines = 3,
                         .FromMs = PlatformMs(clock) + 5000,
                         .SpanMs = 600'000,
                         .StoreIds = {5001, 5002},
                         .Skus = 12}};
    std::unique_ptr<TProgram> program;
    QString mrch, shopId; // of the shop signed in

    OrderRoadFaultTest()
    {
        synctest::WritePlatformSettings(fake);
        const auto now = [this] {
            return Now();
        };
        if (ShopKind())
            shop.ServeWP(fake, now, &plan);
        else
            shop.ServeEC(fake, now, &plan);
        testsupport::CreateClientTables(bo);
        testsupport::LoadBackOfficeData(bo);
    }
    ~OrderRoadFaultTest() override
    {
        program.reset();
        TOxaHelper::SetAdapter(Kind(), nullptr);
        TKvNet::SetCAFile(QString());
    }

    // Every store bound to branch 01 and every SKU to an item without properties, so that each
    // finished order of the shop signed in can go to the till.
    void SeedBindings()
    {
        if (!mrch.isNull())
            return;
        const TOXAShop *s = TOxaHelper::PlatShop(Kind());
        mrch = s->Fmrch_id;
        shopId = s->Fshop_id;
        for (qint64 store : {5001, 5002})
            bo.Seed(S("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,store_name,branch_no,"
                      "branch_name,branch_store_no,branch_jh_no,branch_oper_id,branch_oper_name) values(%1,%2,'%3',"
                      "'%4',%5,'店%5','01','东门店','0101','101','1101','李娜')")
                        .arg(KSoftId)
                        .arg(Kind())
                        .arg(mrch, shopId)
                        .arg(store));
        for (const OrderGenerator::TSku &k : shop.Skus())
            bo.Seed(S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,spu_code,"
                      "sku_code,item_no,prop_type) values(%1,%2,'%3','%4','%5','%6',1,'%7','%8','I0004','0')")
                        .arg(KSoftId)
                        .arg(Kind())
                        .arg(mrch, shopId)
                        .arg(k.SpuId)
                        .arg(k.SkuId)
                        .arg(k.SpuCode, k.SkuCode));
    }

    // The program starts, signs in and switches the order job on (every pass).
    void StartProgram()
    {
        TOxaHelper::SetAdapter(Kind(), synctest::RealAdapter(Kind(), &clock, &ticks));

        program = std::make_unique<TProgram>();
        TAppHelperEnv env;
        env.DM = std::make_unique<TAppDM>(bo.NewConnection(), nullptr);
        env.Pooler = &program->Pooler;
        env.ModuleClass = [this] {
            return std::make_unique<TDMObj>(bo.NewConnection());
        };
        env.WorkerPause = &program->Pause;
        env.Clock = &clock;
        env.Sleep = [](int) {
        };
        program->App = std::make_unique<TAppHelper>(std::move(env));
        AppHelper = program->App.get();
        program->App->Init();
        program->Pause.WaitIdle();
        AppVar->SoftId.SetValue(KSoftId);
        {
            const auto g = AppVar->Lock();
            AppVar->DBHost = S("10.0.0.5,1433");
            AppVar->DBUser = S("sa");
            AppVar->DBPwd = S("pw");
            AppVar->DBName = S("kv_retail");
            AppVar->Plat = TOxaHelper::PlatInfo(Kind());
            AppVar->Plat.id = Kind();
        }
        QString erro;
        ASSERT_EQ(TOxaHelper::PlatInit(Kind(), 0, QString(), QString(), erro), 1) << erro.toStdString();
        ASSERT_EQ(TOxaHelper::GetAuthor(Kind(), fake.IssueCode(), erro), 1) << erro.toStdString();
        ASSERT_NE(TOxaHelper::PlatShop(Kind()), nullptr);
        SeedBindings();
        AppVar->IsAutoSendOrderToSoft.SetValue(true);
        AppVar->PullItemFlag.SetValue(0);
        AppVar->PushItemStockFlag.SetValue(0);
        AppVar->PullOrderFlag.SetValue(1);
        AppVar->PullOrderWaitTime.SetValue(0);
        // A start that a failed statement refuses is tried again at the next pass, as the operator would.
        for (int tries = 1; !program->App->Start(erro) && !plan.Dead(); ++tries) {
            ASSERT_LT(tries, 50) << erro.toStdString();
            Pass();
        }
    }

    void StopProgram()
    {
        program.reset();
        AppHelper = nullptr;
    }

    // The clock moves on by a few seconds and the worker makes one pass.
    void Pass()
    {
        clock.AddMSecs(1000 * (5 + plan.Bounded(36)));
        program->Pause.Pass();
    }

    qint64 Now() const { return PlatformMs(clock); }

    QStringList Rows(const QString &aSqliteSql) { return synctest::RowsOf(bo, aSqliteSql); }

    // The invariants of the road, checked once every fault has stopped.
    void CheckRoad()
    {

        const bool wp = ShopKind();
        const qint64 now = Now();
        QSet<QString> platformOrders;
        for (const OrderGenerator::TOrder &o : shop.Orders()) {
            const QString no = o.OrderNo(wp);
            platformOrders.insert(no);
            SCOPED_TRACE("order " + no.toStdString());
            const OrderGenerator::TChange *c = o.At(now);
            ASSERT_NE(c, nullptr) << "the run ends after every order was made";

            const QString key = S(" where plat_id=%1 and mrch_id='%2' and order_no='%3'").arg(Kind()).arg(mrch, no);
            const QStringList heads =
                Rows(S("select order_status,payment_amt,soft_id,store_id,ifnull(soft_order_no,''),"
                       "ifnull(refund_no,'') from ecp_t_order") +
                     key);
            ASSERT_EQ(heads.size(), 1) << "stored once";
            const QStringList head = heads.first().split(QLatin1Char('|'));
            EXPECT_EQ(head[0].toInt(), int(c->Status));
            EXPECT_NEAR(head[1].toDouble(), o.Amount(), 0.005);
            EXPECT_EQ(head[2].toInt(), KSoftId);
            EXPECT_EQ(head[3].toLongLong(), o.StoreId);

            QStringList expectLines;
            for (const OrderGenerator::TLine &l : o.Lines) {
                const OrderGenerator::TSku &k = shop.Skus().at(l.Sku);
                expectLines << S("%1|%2|%3|%4").arg(k.SpuId).arg(k.SkuId).arg(l.Qty).arg(l.Amount(), 0, 'f', 2);
            }
            expectLines.sort();
            QStringList lines;
            for (const QString &r : Rows(S("select spu_id,sku_id,cast(sub_qty as integer),printf('%.2f',sub_amt) from "
                                           "ecp_t_order_detail") +
                                         key))
                lines << r;
            lines.sort();
            EXPECT_EQ(lines, expectLines) << "each line once";

            const QStringList pays = Rows(S("select pay_id,printf('%.2f',pay_amt) from ecp_t_order_pay") + key);
            EXPECT_EQ(pays, QStringList{(wp ? S("P") : S("T")) + QString::number(o.No) + QLatin1Char('|') +
                                        QString::number(o.Amount(), 'f', 2)})
                << "one payment";

            const int takes = Rows(S("select 1 from bo_sale_take where order_no='%1'").arg(no)).size();
            if (c->Status == OrderGenerator::Finished) {
                EXPECT_EQ(takes, 1) << "a finished order goes to the till once";
                EXPECT_EQ(head[4], S("XS") + no);
            } else {
                EXPECT_EQ(takes, 0) << "only finished orders go to the till";
            }
            if (o.RefundAtMs > 0 && o.RefundAtMs <= now) {
                EXPECT_EQ(head[5], QString::number(o.No - 9'000'000'000'000)) << "the refund is written";
            }
        }
        for (const QString &no : Rows(S("select order_no from ecp_t_order")))
            EXPECT_TRUE(platformOrders.contains(no)) << "an order the platform does not have: " << no.toStdString();
    }
};

} // namespace

TEST_P(OrderRoadFaultTest, EveryOrderOnceAndEachFinishedOneToTheTillOnce)
{
    SCOPED_TRACE(::testing::Message() << "seed " << Seed() << " of kind " << Kind() << "; rerun with --gtest_filter='*"
                                      << (ShopKind() ? "WP" : "EC") << "_Seed" << Seed() << "'");
    // A third of the seeds each: rare faults, some, and so many that few pulls get through whole.
    static const double rates[] = {0.03, 0.1, 0.3};
    plan.SetRate(rates[Seed() % 3]);
    // Every other seed the back office fails statements too; the platform fails on every seed.
    if (Seed() % 2 == 0)
        bo.SetStatementHook(plan.StatementDraw());
    else
        bo.SetStatementHook(
            [this](const QString &) { return plan.Dead() ? testsupport::TFault::Dead : testsupport::TFault::None; });
    // The program dies somewhere in the first few hundred requests and statements (or not at all).
    plan.DieAfter(plan.Bounded(1500));

    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const qint64 end = shop.LastChangeMs() + 60'000;
    while (Now() < end && !plan.Dead()) {
        Pass();
        // Now and then the operator switches the worker off and on again.
        if (plan.Bounded(15) == 0) {
            QString erro;
            program->App->Stop(erro);
            Pass();
            while (!program->App->Start(erro) && !plan.Dead())
                Pass();
        }
    }
    StopProgram();

    plan.SetActive(false);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    while (Now() < end)
        Pass();
    for (int i = 0; i < 4; ++i)
        Pass();
    // Smart retail's whole refund list is read at a pace of its own: once more after the faults.
    for (const qint64 refunds = Now() + qint64(TAppHelper::RefundListPaceSecs) * 1000; !ShopKind() && Now() < refunds;)
        Pass();
    StopProgram();

    CheckRoad();
    if (HasFailure()) {
        const QStringList injected = plan.Injected();
        ADD_FAILURE() << "seed " << Seed() << ": " << injected.size() << " faults injected, the last ones:\n  "
                      << injected.mid(std::max<qsizetype>(0, injected.size() - 25)).join(S("\n  ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, OrderRoadFaultTest,
                         ::testing::Combine(::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                                            ::testing::Range(1, SeedCount() + 1)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>> &i) {
                             return std::string(std::get<0>(i.param) == TOxaHelper::PlatWP ? "WP" : "EC") + "_Seed" +
                                    std::to_string(std::get<1>(i.param));
                         });

// The road test rests on the generator speaking both kinds: without faults each adapter reads every
// order of a window whole, and a later window lists only the orders changed in it.
TEST(OrderGeneratorTest, BothAdaptersReadItsOrdersWholeByWindow)
{
    testsupport::TempProgramDir dir;
    testsupport::FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 30))};
    testsupport::FakeTicks ticks;
    testsupport::FakePlatform fake;
    synctest::WritePlatformSettings(fake);
    const QDateTime t0 = clock.Now();
    const OrderGenerator shop(3, {.Orders = 25, .Lines = 3, .FromMs = PlatformMs(clock), .SpanMs = 60'000});
    const auto now = [&clock] {
        return PlatformMs(clock);
    };
    shop.ServeEC(fake, now);
    shop.ServeWP(fake, now);
    for (const int kind : {int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TOxaAdapterBase> a = synctest::RealAdapter(kind, &clock, &ticks);
        TOxaAdapterBase &adapter = *a;
        TOxaHelper::SetAdapter(kind, std::move(a));
        QString erro;
        ASSERT_EQ(adapter.PlatInit(0, QString(), QString(), erro), 1) << erro.toStdString();
        ASSERT_EQ(adapter.GetAuthor(fake.IssueCode(), erro), 1) << erro.toStdString();

        clock.Set(t0.addSecs(60));
        const TDateTime first = TDateTime::FromQDateTime(clock.Now());
        TOXAOrderList list;
        ASSERT_EQ(
            testsupport::AllOfWindow(adapter, &IOxaAdapter::OrderPull, KMrch, KShop, TDateTime(), first, list, erro), 1)
            << erro.toStdString();
        ASSERT_EQ(list.Flist.size(), 25u);
        for (const auto &o : list.Flist) {
            EXPECT_EQ(o->FOrderDetail.size(), 3u);
            EXPECT_EQ(o->FOrderPay.size(), 1u);
            const OrderGenerator::TOrder *g =
                shop.Find(o->FOrder.Forder_no.mid(kind == TOxaHelper::PlatWP ? 2 : 0).toLongLong());
            ASSERT_NE(g, nullptr);
            EXPECT_NEAR(o->FOrder.Fpayment_amt, g->Amount(), 0.005);
            EXPECT_EQ(o->FOrder.Forder_status, int(g->At(now())->Status));
        }

        // Given page by page as read, each page emptied first and none kept: a caller that stops
        // after a page is asked nothing more.
        QList<int> pages;
        QSet<QString> seen;
        TOxaOrderPull pull(KMrch, KShop, TDateTime(), first);
        TOXAOrderList page;
        while (pull.More()) {
            ASSERT_EQ(adapter.OrderPull(pull, page, erro), 1) << erro.toStdString();
            if (!page.Flist.empty())
                pages.append(int(page.Flist.size()));
            for (const auto &o : page.Flist)
                seen.insert(o->FOrder.Forder_no);
        }
        EXPECT_EQ(pages, (QList<int>{20, 5}));
        EXPECT_EQ(seen.size(), 25);
        EXPECT_TRUE(page.Flist.empty());
        const qsizetype asked = fake.Server().Requests().size();
        TOxaOrderPull stopped(KMrch, KShop, TDateTime(), first);
        ASSERT_EQ(adapter.OrderPull(stopped, page, erro), 1) << erro.toStdString();
        EXPECT_TRUE(stopped.More());
        EXPECT_EQ(fake.Server().Requests().size() - asked, kind == TOxaHelper::PlatWP ? 1 : 21)
            << "no request after the page the caller stopped at";

        clock.Set(t0.addSecs(200));
        const int changed = int(shop.Listed(TkvLib::GetMillTimeStamp(first).toLongLong(), now(), now()).size());
        ASSERT_EQ(testsupport::AllOfWindow(adapter, &IOxaAdapter::OrderPull, KMrch, KShop, first,
                                           TDateTime::FromQDateTime(clock.Now()), list, erro),
                  1)
            << erro.toStdString();
        EXPECT_EQ(int(list.Flist.size()), changed);
        EXPECT_LT(changed, 25);
        TOXARefundOrderList refunds;
        EXPECT_EQ(testsupport::AllOfWindow(adapter, &IOxaAdapter::RefundOrderPull, KMrch, KShop, TDateTime(),
                                           TDateTime::FromQDateTime(clock.Now()), refunds, erro),
                  1)
            << erro.toStdString();
        TOxaHelper::SetAdapter(kind, nullptr);
    }
    TKvNet::SetCAFile(QString());
}
