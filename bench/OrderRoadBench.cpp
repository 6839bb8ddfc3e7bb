// The cost of the order road: 10,000 orders of 3 lines pulled by the application service from the
// fake platform into the substitute back office, against its floor: the same requests sent by one
// bare libcurl handle that keeps its connection, plus the same rows inserted by one prepared
// statement per table in one transaction. The platform's pacing (the pause between pages and the
// one before the refund pull) is injected as nothing on both sides. "ratio" is ours over the floor
// (goal: at most 1.2); "cpu_us_per_order" is the CPU time of the pulling thread per order;
// "substitute_ms" is the part of ours the substitute back office spent translating T-SQL into
// SQLite (a cost of the test stand-in, not of the client), "ratio_without_substitute" the ratio
// with it taken out.
#include "foundation/KvLibUtil.h"
#include "foundation/KvNetUtil.h"
#include "platform/OxaHelperUtil.h"
#include "platform/OxaHelperWMECUtil.h"
#include "platform/OxaHelperWMWPUtil.h"
#include "platform/WMHelperUtil.h"
#include "sync/AppHelperUtil.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/support/FakeBackOfficeData.h"
#include "tests/support/FakeBackOfficeShapes.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeTicks.h"
#include "tests/support/OrderGenerator.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>

using namespace vantora;
using testsupport::OrderGenerator;

namespace {

constexpr int KOrders = 10'000;
constexpr int KLines = 3;
constexpr int KSoftId = 1001;
const QString KMrch = QStringLiteral("4002");
const QString KShop = QStringLiteral("S1");
const QString KClientId = QStringLiteral("0A1B2C3D4E5F60718293A4B5C6D7E8F9");
const QString KClientSecret = QStringLiteral("SECRETF00DCAFE0123456789ABCDEF01");

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The platform's time of a moment of the client's clock (the client's time stamps assume Beijing time).
qint64 PlatformMs(const QDateTime &aTime)
{
    return TkvLib::GetMillTimeStamp(TDateTime::FromQDateTime(aTime)).toLongLong();
}

// The worker of the service is not part of the road measured: it waits, without turning over,
// until it is told to end.
class TParkedPause : public TWorkerPause
{
public:
    void Pause(int) override
    {
        std::unique_lock<std::mutex> g(FLock);
        FCond.wait(g, [this] { return FWoken; });
    }
    void Wake() override
    {
        {
            std::lock_guard<std::mutex> g(FLock);
            FWoken = true;
        }
        FCond.notify_all();
    }

private:
    std::mutex FLock;
    std::condition_variable FCond;
    bool FWoken = false;
};

// The platform, its orders and the settings of the client: made once for the process.
struct TShopWorld
{
    testsupport::TempProgramDir Dir;
    testsupport::FakeClock Clock{QDateTime(QDate(2024, 3, 1), QTime(9, 30))};
    testsupport::FakeTicks Ticks;
    testsupport::FakePlatform Fake;
    // Every order made and finished before the clock's present time.
    OrderGenerator Shop{1, {.Orders = KOrders, .Lines = KLines,
                            .FromMs = PlatformMs(QDateTime(QDate(2024, 2, 29), QTime(8, 0))),
                            .SpanMs = 3'600'000, .StoreIds = {5001, 5002}, .Skus = 30}};

    TShopWorld()
    {
        TKvNet::SetCAFile(testsupport::TestCA::Shared().CAFile());
        Fake.SetClient(KClientId, KClientSecret);
        const QString s = TWMHelper::SettingsSect;
        TkvLib::IniWrite(s, QStringLiteral("ApiHost"), Fake.Host());
        TkvLib::IniWrite(s, QStringLiteral("CallbackUrl"), QStringLiteral("http://127.0.0.1:8080/wm/cb"));
        for (const char *kind : {"16", "17"}) {
            TkvLib::IniWrite(s, QStringLiteral("ClientId") + QLatin1String(kind), KClientId);
            TkvLib::IniWrite(s, QStringLiteral("ClientSecret") + QLatin1String(kind), KClientSecret);
        }
        const auto now = [this] { return Clock.Now().toMSecsSinceEpoch(); };
        Shop.ServeEC(Fake, now);
        Shop.ServeWP(Fake, now);
    }
    qint64 NowMs() const { return PlatformMs(Clock.Now()); }
    TDateTime Start() const { return TDateTime::FromDate(QDate(2024, 2, 28)); }
};

TShopWorld &World()
{
    static TShopWorld *w = new TShopWorld(); // lives to the end of the process, as its settings do
    return *w;
}

// ---- ours ---------------------------------------------------------------------------------------

struct TOurs
{
    int Kind;
    testsupport::FakeBackOffice Bo{&World().Clock};
    TParkedPause Pause;
    TModulePooler Pooler;
    std::unique_ptr<TAppHelper> App;

    explicit TOurs(int aKind)
        : Kind(aKind)
    {
        TShopWorld &w = World();
        Bo.SetRecordBatches(false);
        testsupport::CreateClientTables(Bo);
        std::unique_ptr<TOxaAdapterBase> adapter;
        if (aKind == TOxaHelper::PlatWP)
            adapter = std::make_unique<TOxaWMWPHelper>();
        else
            adapter = std::make_unique<TOxaWMECHelper>();
        adapter->SetClock(&w.Clock);
        adapter->SetTickSource(&w.Ticks);
        adapter->SetPagePause([](int) {});
        TOxaHelper::SetAdapter(aKind, std::move(adapter));

        TAppHelperEnv env;
        env.DM = std::make_unique<TAppDM>(Bo.NewConnection(), nullptr);
        env.Pooler = &Pooler;
        env.ModuleClass = [this] { return std::make_unique<TDMObj>(Bo.NewConnection()); };
        env.WorkerPause = &Pause;
        env.Clock = &w.Clock;
        env.Sleep = [](int) {};
        App = std::make_unique<TAppHelper>(std::move(env));
        AppHelper = App.get();
        App->Init();
        AppVar->SoftId.SetValue(KSoftId);
        {
            const auto g = AppVar->Lock();
            AppVar->Plat = TOxaHelper::PlatInfo(aKind);
            AppVar->Plat.id = aKind;
        }
        AppVar->IsAutoSendOrderToSoft.SetValue(false);
        QString erro;
        if (TOxaHelper::PlatInit(aKind, 0, QString(), QString(), erro) != 1 ||
            TOxaHelper::GetAuthor(aKind, w.Fake.IssueCode(), erro) != 1)
            throw std::runtime_error("sign-in failed: " + erro.toStdString());
        QString connErro;
        if (!AppDM->SQLServerConn(connErro, QStringLiteral("10.0.0.5,1433"), QStringLiteral("sa"),
                                  QStringLiteral("pw"), QStringLiteral("kv_retail")))
            throw std::runtime_error("back office: " + connErro.toStdString());
    }
    ~TOurs()
    {
        App.reset();
        AppHelper = nullptr;
        TOxaHelper::SetAdapter(Kind, nullptr);
    }

    void Pull()
    {
        QString erro;
        if (App->ECPOrderPull(Kind, KMrch, KShop, World().Start(), TDateTime::FromQDateTime(World().Clock.Now()),
                              erro) != 1)
            throw std::runtime_error("order pull failed: " + erro.toStdString());
    }
    int Stored()
    {
        return Bo.Rows(QStringLiteral("select count(*) from ecp_t_order_detail")).Value(0, 0).toInt();
    }
};

// ---- the floor ----------------------------------------------------------------------------------

size_t Collect(char *aData, size_t aSize, size_t aCount, void *aUser)
{
    static_cast<std::string *>(aUser)->append(aData, aSize * aCount);
    return aSize * aCount;
}

// One handle for every request, its connection kept.
class TBareCurl
{
public:
    TBareCurl()
        : FCa(testsupport::TestCA::Shared().CAFile().toLocal8Bit())
    {
        curl_easy_setopt(FH, CURLOPT_HTTPHEADER, FHeaders);
        curl_easy_setopt(FH, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(FH, CURLOPT_WRITEDATA, &FOut);
        curl_easy_setopt(FH, CURLOPT_CAINFO, FCa.constData());
        curl_easy_setopt(FH, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(FH, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    ~TBareCurl()
    {
        curl_easy_cleanup(FH);
        curl_slist_free_all(FHeaders);
    }
    const std::string &Post(const QByteArray &aUrl, const QByteArray &aBody)
    {
        FOut.clear();
        curl_easy_setopt(FH, CURLOPT_URL, aUrl.constData());
        curl_easy_setopt(FH, CURLOPT_POSTFIELDS, aBody.constData());
        curl_easy_setopt(FH, CURLOPT_POSTFIELDSIZE, long(aBody.size()));
        if (curl_easy_perform(FH) != CURLE_OK)
            throw std::runtime_error("bare curl failed");
        return FOut;
    }

private:
    CURL *FH = curl_easy_init();
    curl_slist *FHeaders = curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/json"), "Expect:");
    std::string FOut;
    QByteArray FCa;
};

QByteArray ApiUrl(const char *aPath)
{
    return World()
        .Fake.Server()
        .Url(testsupport::FakePlatform::ApiPath(QString::fromLatin1(aPath)) + QStringLiteral("?accesstoken=bench"))
        .toUtf8();
}

// The requests of one pull: the list pages, and for the smart-retail kind the detail of each order.
void FetchFloor(TBareCurl &aCurl, int aKind)
{
    TShopWorld &w = World();
    const qint64 now = w.NowMs();
    const int pages = (KOrders + 19) / 20;
    if (aKind == TOxaHelper::PlatWP) {
        const QByteArray url = ApiUrl(OrderGenerator::WPOrdersPath);
        for (int p = 1; p <= pages; ++p)
            benchmark::DoNotOptimize(aCurl.Post(
                url, "{\"shop_id\":\"S1\",\"update_begin_time\":\"2024-02-28 00:00:00\",\"update_end_time\":\"" +
                         w.Clock.Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() +
                         "\",\"page_no\":" + QByteArray::number(p) + ",\"page_size\":20}"));
        return;
    }
    const QByteArray list = ApiUrl(OrderGenerator::ECListPath);
    const QByteArray detail = ApiUrl(OrderGenerator::ECDetailPath);
    const QByteArray window = ",\"queryParameter\":{\"updateStartTime\":" +
                              TkvLib::GetMillTimeStamp(w.Start()).toLatin1() +
                              ",\"updateEndTime\":" + QByteArray::number(now) + "}}";
    for (int p = 1; p <= pages; ++p) {
        benchmark::DoNotOptimize(
            aCurl.Post(list, "{\"pageNum\":" + QByteArray::number(p) + ",\"pageSize\":20" + window));
        for (int n = (p - 1) * 20; n < std::min(KOrders, p * 20); ++n)
            benchmark::DoNotOptimize(aCurl.Post(
                detail, "{\"orderNo\":" + QByteArray::number(w.Shop.Orders().at(n).No) + "}"));
    }
}

// The rows ours stored, read beforehand, inserted again into empty tables of another database.
class TFloorRows
{
public:
    explicit TFloorRows(testsupport::FakeBackOffice &aFrom)
    {
        for (const char *table : {"ecp_t_order", "ecp_t_order_detail", "ecp_t_order_pay"})
            FTables.append({QString::fromLatin1(table),
                            aFrom.Rows(QStringLiteral("select * from ") + QString::fromLatin1(table))});
    }

    void Insert()
    {
        testsupport::FakeBackOffice target;
        target.SetRecordBatches(false);
        testsupport::CreateClientTables(target);
        // The plain SQLite file under the substitute, as one connection of the back office would reach it.
        const QString file = target.Rows(QStringLiteral("select file from pragma_database_list where name='main'"))
                                 .Value(0, 0)
                                 .toString();
        sqlite3 *db = nullptr;
        if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
            throw std::runtime_error("floor: open");
        sqlite3_exec(db, "pragma synchronous=off", nullptr, nullptr, nullptr);
        testsupport::FakeBackOffice::PrepareSqlite(db); // the collation of the text columns, as ours has it
        QElapsedTimer t;
        t.start();
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        for (auto &[name, rows] : FTables) {
            QStringList cols, marks;
            for (int f = 0; f < rows.FieldCount(); ++f) {
                cols << rows.Field(f).Name;
                marks << QStringLiteral("?");
            }
            const QByteArray sql = (QStringLiteral("insert into ") + name + QStringLiteral("(") +
                                    cols.join(QLatin1Char(',')) + QStringLiteral(") values(") +
                                    marks.join(QLatin1Char(',')) + QStringLiteral(")"))
                                       .toUtf8();
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string("floor: prepare: ") + sqlite3_errmsg(db));
            for (int r = 0; r < rows.RecordCount(); ++r) {
                for (int f = 0; f < rows.FieldCount(); ++f) {
                    const QVariant v = rows.Value(r, f);
                    const TKvMemTable::TFieldKind kind = rows.Field(f).Kind;
                    if (v.isNull()) {
                        sqlite3_bind_null(st, f + 1);
                    } else if (kind == TKvMemTable::TFieldKind::Float) {
                        sqlite3_bind_double(st, f + 1, v.toDouble());
                    } else if (kind == TKvMemTable::TFieldKind::Integer || kind == TKvMemTable::TFieldKind::Int64 ||
                               kind == TKvMemTable::TFieldKind::Boolean) {
                        sqlite3_bind_int64(st, f + 1, v.toLongLong());
                    } else {
                        const QByteArray text =
                            (kind == TKvMemTable::TFieldKind::DateTime
                                 ? TkvLib::GetFormat(v.value<TDateTime>(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 : v.toString())
                                .toUtf8();
                        sqlite3_bind_text(st, f + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                    }
                }
                if (sqlite3_step(st) != SQLITE_DONE)
                    throw std::runtime_error(std::string("floor: insert: ") + sqlite3_errmsg(db));
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        FLastMs = double(t.nsecsElapsed()) / 1e6;
        sqlite3_close(db);
    }
    double LastMs() const { return FLastMs; }

private:
    QList<std::pair<QString, TKvMemTable>> FTables;
    double FLastMs = 0;
};

// Ours, then the floor, once per iteration (a pull of 10,000 orders takes seconds).
void RoadOverFloor(benchmark::State &state, int aKind)
{
    double ours = 0, floor = 0, cpu = 0, translated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto road = std::make_unique<TOurs>(aKind);
        state.ResumeTiming();
        const double cpu0 = ThreadCpuSeconds();
        const qint64 translated0 = testsupport::fakebo::TranslationNs();
        QElapsedTimer t;
        t.start();
        road->Pull();
        ours += double(t.nsecsElapsed()) / 1e6;
        translated += double(testsupport::fakebo::TranslationNs() - translated0) / 1e6;
        cpu += ThreadCpuSeconds() - cpu0;
        state.PauseTiming();
        if (road->Stored() != KOrders * KLines)
            throw std::runtime_error("not every line stored");
        TFloorRows rows(road->Bo);
        road.reset();
        TBareCurl curl;
        state.ResumeTiming();
        t.restart();
        FetchFloor(curl, aKind);
        const double fetchMs = double(t.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        rows.Insert(); // timed inside, without making the empty tables
        floor += fetchMs + rows.LastMs();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n;
    state.counters["floor_ms"] = floor / n;
    state.counters["ratio"] = floor > 0 ? ours / floor : 0;
    state.counters["cpu_us_per_order"] = cpu / n / KOrders * 1e6;
    // The substitute's own work of turning T-SQL into SQLite, which a real server does not do for us.
    state.counters["substitute_ms"] = translated / n;
    state.counters["ratio_without_substitute"] = floor > 0 ? (ours - translated) / floor : 0;
    std::printf("%s: ratio %.2f (goal <= 1.2), ours %.0f ms, floor %.0f ms, CPU %.1f us per order; "
                "of ours %.0f ms (%.0f%%) the substitute's T-SQL translation, ratio without it %.2f\n",
                aKind == TOxaHelper::PlatWP ? "shop kind" : "smart-retail kind", floor > 0 ? ours / floor : 0,
                ours / n, floor / n, cpu / n / KOrders * 1e6, translated / n, ours > 0 ? 100 * translated / ours : 0,
                floor > 0 ? (ours - translated) / floor : 0);
}

void BM_OrderRoadSmartRetail(benchmark::State &state)
{
    RoadOverFloor(state, TOxaHelper::PlatEC);
}
BENCHMARK(BM_OrderRoadSmartRetail)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OrderRoadShopKind(benchmark::State &state)
{
    RoadOverFloor(state, TOxaHelper::PlatWP);
}
BENCHMARK(BM_OrderRoadShopKind)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
