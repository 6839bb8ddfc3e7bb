#pragma once
// The application service over the substitute back office and the fake platform: the main
// connection and the pool reach one substitute database, the smart-retail kind talks to the fake
// platform with an authorised token, and the worker's passes are handed over one at a time.
#include "foundation/KvLibUtil.h"
#include "foundation/KvNetUtil.h"
#include "platform/OxaHelperUtil.h"
#include "platform/OxaHelperWMECUtil.h"
#include "platform/OxaHelperWMWPUtil.h"
#include "platform/WMHelperUtil.h"
#include "sync/AppHelperUtil.h"
#include "tests/platform/OxaFakeAdapter.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/support/FakeBackOfficeData.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeTicks.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>

// Readable texts in the test output.
inline void PrintTo(const QString &aText, std::ostream *aOut)
{
    *aOut << '"' << aText.toStdString() << '"';
}
inline void PrintTo(const QStringList &aList, std::ostream *aOut)
{
    *aOut << "{\n  " << aList.join(QStringLiteral("\n  ")).toStdString() << "\n}";
}

namespace synctest {

// Each pause of the worker waits until the test lets one more pass run.
class TStepPause : public vantora::TWorkerPause
{
public:
    void Pause(int aMs) override
    {
        std::unique_lock<std::mutex> g(FLock);
        FPauses.append(aMs);
        FCond.notify_all();
        FCond.wait(g, [this] { return FWoken || FAllowed > 0; });
        if (!FWoken)
            --FAllowed;
    }
    void Wake() override
    {
        std::lock_guard<std::mutex> g(FLock);
        FWoken = true;
        FCond.notify_all();
    }
    // Waits until the worker sits in its first pause.
    void WaitIdle()
    {
        std::unique_lock<std::mutex> g(FLock);
        FCond.wait(g, [this] { return !FPauses.isEmpty(); });
    }
    // Lets aCount more pauses end without waiting for the worker.
    void Release(int aCount)
    {
        std::lock_guard<std::mutex> g(FLock);
        FAllowed += aCount;
        FCond.notify_all();
    }
    // Waits until the worker has been asked to end.
    void WaitWoken()
    {
        std::unique_lock<std::mutex> g(FLock);
        FCond.wait(g, [this] { return FWoken; });
    }
    // Lets the worker run until it sits in the pause at the end of its next pass.
    void Pass()
    {
        std::unique_lock<std::mutex> g(FLock);
        do {
            const qsizetype reached = FPauses.size() + 1;
            ++FAllowed;
            FCond.notify_all();
            FCond.wait(g, [&] { return FPauses.size() >= reached; });
        } while (FPauses.last() != vantora::TAutoWorker::PassPauseMs);
    }
    QList<int> Pauses() const
    {
        std::lock_guard<std::mutex> g(FLock);
        return FPauses;
    }

private:
    mutable std::mutex FLock;
    std::condition_variable FCond;
    QList<int> FPauses;
    int FAllowed = 0;
    bool FWoken = false;
};

inline const QString KClientId = QStringLiteral("0A1B2C3D4E5F60718293A4B5C6D7E8F9");
inline const QString KClientSecret = QStringLiteral("SECRETF00DCAFE0123456789ABCDEF01");

// Both platform kinds reach aFake with the test's client.
inline void WritePlatformSettings(testsupport::FakePlatform &aFake)
{
    using vantora::TkvLib;
    vantora::TKvNet::SetCAFile(testsupport::TestCA::Shared().CAFile());
    aFake.SetClient(KClientId, KClientSecret);
    const QString s = vantora::TWMHelper::SettingsSect;
    TkvLib::IniWrite(s, QStringLiteral("ApiHost"), aFake.Host());
    TkvLib::IniWrite(s, QStringLiteral("CallbackUrl"), QStringLiteral("http://127.0.0.1:8080/wm/cb"));
    for (const char *kind : {"16", "17"}) {
        TkvLib::IniWrite(s, QStringLiteral("ClientId") + QLatin1String(kind), KClientId);
        TkvLib::IniWrite(s, QStringLiteral("ClientSecret") + QLatin1String(kind), KClientSecret);
    }
}

// The real adapter of a platform kind on the test's clock and ticks, without pauses between pages.
inline std::unique_ptr<vantora::TOxaAdapterBase> RealAdapter(int aPlatId, const os::Clock *aClock,
                                                             const os::TickSource *aTicks)
{
    std::unique_ptr<vantora::TOxaAdapterBase> a;
    if (aPlatId == vantora::TOxaHelper::PlatWP)
        a = std::make_unique<vantora::TOxaWMWPHelper>();
    else
        a = std::make_unique<vantora::TOxaWMECHelper>();
    a->SetClock(aClock);
    a->SetTickSource(aTicks);
    a->SetPagePause([](int) {});
    return a;
}

// The JSON body of a request to the fake platform.
inline QJsonObject Body(const testsupport::TRecordedRequest &aReq)
{
    return QJsonDocument::fromJson(aReq.Body).object();
}

// Rows of the substitute as "a|b|c" lines.
inline QStringList RowsOf(testsupport::FakeBackOffice &aBo, const QString &aSqliteSql)
{
    const vantora::TKvMemTable t = aBo.Rows(aSqliteSql);
    QStringList rows;
    for (int r = 0; r < t.RecordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < t.FieldCount(); ++f)
            cells.append(t.Value(r, f).toString());
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

struct AppHelperFixture : ::testing::Test
{
    static constexpr int KSoftId = 1001;

    testsupport::TempProgramDir dir;
    testsupport::FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 30))};
    testsupport::FakePlatform fake;
    testsupport::FakeBackOffice bo{&clock};
    vantora::TModulePooler pooler;
    TStepPause pause;
    std::unique_ptr<vantora::TAppHelper> app;
    QStringList hints;
    // The service's own pauses, recorded instead of slept.
    std::mutex sleepLock;
    QList<int> sleeps;

    // The main connection the service is built on, from the substitute (its own when null).
    using TMainConnection = std::function<std::unique_ptr<vantora::IConnection>(testsupport::FakeBackOffice &aBo)>;

    AppHelperFixture()
        : AppHelperFixture(TMainConnection())
    {}
    explicit AppHelperFixture(const TMainConnection &aMain)
    {
        using namespace vantora;
        WritePlatformSettings(fake);
        fake.SetClock(&clock); // the platform's clock the client's unless a test sets it apart

        TAppHelperEnv env;
        env.DM = std::make_unique<TAppDM>(aMain ? aMain(bo) : bo.NewConnection(), nullptr);
        env.Pooler = &pooler;
        env.ModuleClass = [this] {
            return std::make_unique<TDMObj>(bo.NewConnection());
        };
        env.WorkerPause = &pause;
        env.Clock = &clock;
        env.Sleep = [this](int aMs) {
            std::lock_guard<std::mutex> g(sleepLock);
            sleeps.append(aMs);
        };
        app = std::make_unique<TAppHelper>(std::move(env));
        AppHelper = app.get();
        app->Init();
        pause.WaitIdle();
        app->SetOnAppHint([this](int, const QString &aHint) { hints.append(aHint); });
        AppVar->SoftId.SetValue(KSoftId);
        {
            const auto g = AppVar->Lock();
            AppVar->DBHost = QStringLiteral("10.0.0.5,1433");
            AppVar->DBUser = QStringLiteral("sa");
            AppVar->DBPwd = QStringLiteral("pw");
            AppVar->DBName = QStringLiteral("kv_retail");
        }
        testsupport::CreateClientTables(bo);
    }
    ~AppHelperFixture() override
    {
        app.reset();
        vantora::TKvNet::SetCAFile(QString());
    }

    // The smart-retail kind signed in at the fake platform.
    void AuthoriseEC()
    {
        QString erro;
        ASSERT_EQ(vantora::TOxaHelper::GetAuthor(17, fake.IssueCode(), erro), 1) << erro.toStdString();
    }

    // Rows of the substitute as "a|b|c" lines.
    QStringList Rows(const QString &aSqliteSql) { return RowsOf(bo, aSqliteSql); }

    // The real adapter of aKind on the fixture's clock, signed in at the fake platform, over the
    // back office's own tables; store 7 bound to branch 01 and the SKUs aSkus of SPU 11 to item
    // I0004, so that a finished order of them can go to the till. The shop's ids into aMrch, aShop.
    void SignInRealKind(int aKind, const os::TickSource *aTicks, std::initializer_list<const char *> aSkus,
                        QString &aMrch, QString &aShop)
    {
        using vantora::TOxaHelper;
        TOxaHelper::SetAdapter(aKind, RealAdapter(aKind, &clock, aTicks));
        QString erro;
        EXPECT_EQ(TOxaHelper::PlatInit(aKind, 0, QString(), QString(), erro), 1) << erro.toStdString();
        EXPECT_EQ(TOxaHelper::GetAuthor(aKind, fake.IssueCode(), erro), 1) << erro.toStdString();
        aMrch = TOxaHelper::PlatShop(aKind)->Fmrch_id;
        aShop = TOxaHelper::PlatShop(aKind)->Fshop_id;
        EXPECT_TRUE(vantora::AppDM->CheckAndConn(erro)) << erro.toStdString();
        SeedShop(bo, aKind, aSkus, aMrch, aShop);
    }
    // The back office's own tables in aBo, with store 7 of the shop bound to branch 01 and the SKUs
    // aSkus of SPU 11 to item I0004.
    static void SeedShop(testsupport::FakeBackOffice &aBo, int aKind, std::initializer_list<const char *> aSkus,
                         const QString &aMrch, const QString &aShop)
    {
        testsupport::LoadBackOfficeData(aBo);
        aBo.Seed(QStringLiteral("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,store_name,branch_no,"
                                "branch_store_no,branch_jh_no,branch_oper_id) values(%1,%2,'%3','%4',7,'东门','01',"
                                "'0101','101','1101')")
                     .arg(KSoftId)
                     .arg(aKind)
                     .arg(aMrch, aShop));
        for (const char *sku : aSkus)
            aBo.Seed(
                QStringLiteral("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,"
                               "sku_code,item_no,prop_type) values(%1,%2,'%3','%4','11','%5',1,'C%5','I0004','0')")
                    .arg(KSoftId)
                    .arg(aKind)
                    .arg(aMrch, aShop, QString::fromLatin1(sku)));
    }
    // The kind's own adapter back in place.
    static void RestoreKind(int aKind)
    {
        if (aKind == vantora::TOxaHelper::PlatWP)
            vantora::TOxaHelper::SetAdapter(aKind, std::make_unique<vantora::TOxaWMWPHelper>());
        else
            vantora::TOxaHelper::SetAdapter(aKind, std::make_unique<vantora::TOxaWMECHelper>());
    }
};

// A platform kind over an adapter whose business operations the test scripts, signed in at the
// fake platform; the real adapter comes back afterwards.
struct ScriptedKind
{
    testsupport::FakeTicks ticks;
    platformtest::TKindAdapter *adapter = nullptr;
    int plat;

    ScriptedKind(testsupport::FakePlatform &aFake, const os::Clock &aClock, int aPlatId)
        : plat(aPlatId)
    {
        using vantora::TOxaHelper;
        auto a = std::make_unique<platformtest::TKindAdapter>(aPlatId, &aClock, &ticks);
        adapter = a.get();
        TOxaHelper::SetAdapter(aPlatId, std::move(a));
        QString erro;
        EXPECT_EQ(TOxaHelper::PlatInit(aPlatId, 0, QString(), QString(), erro), 1) << erro.toStdString();
        EXPECT_EQ(TOxaHelper::GetAuthor(aPlatId, aFake.IssueCode(), erro), 1) << erro.toStdString();
    }
    ~ScriptedKind()
    {
        if (plat == 16)
            vantora::TOxaHelper::SetAdapter(16, std::make_unique<vantora::TOxaWMWPHelper>());
        else
            vantora::TOxaHelper::SetAdapter(plat, std::make_unique<vantora::TOxaWMECHelper>());
    }
};

struct ScriptedShopKind : ScriptedKind
{
    platformtest::TKindAdapter *wp;

    ScriptedShopKind(testsupport::FakePlatform &aFake, const os::Clock &aClock)
        : ScriptedKind(aFake, aClock, 16)
        , wp(adapter)
    {}
};

} // namespace synctest
