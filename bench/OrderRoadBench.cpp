// The cost of the order road: orders of 3 lines pulled by the application service from the fake
// platform into the substitute back office, against the fair limit of any correct client on the
// same stand-ins: the same requests sent by one bare libcurl handle that keeps its connection,
// every reply parsed with nlohmann-json, each order's rows upserted (existence check, then update
// or insert, by prepared statements) in one transaction per order, and the refunds pulled and
// written, into the same kind of SQLite file. The platform's pacing is injected as nothing on both
// sides. Ours and the limit run in the same iteration; the machine may be loaded, so the ratios
// count, not the times.
//   BM_OrderRoad*: 10,000 orders, three runs; "ratio" is ours over the limit (goal: at most 2.5),
//     min/median/max printed; "substitute_share" the part of ours the substitute spent on its
//     own T-SQL work (a cost of the stand-in, not of the client); "cpu_ratio" the pulling
//     thread's CPU time over the limit's, the substitute's own work taken out of both (goal: at
//     most 1.25 for the shop kind, 1.1 for smart retail). That work is the translation of the
//     T-SQL, timed on the thread's CPU clock, and the parts too short to time (the conversion of
//     each literal, the fit of each value to its column, the comparison of texts by the
//     collation), which the limit meets too: their share of samples of the thread's CPU clock.
//   BM_OrderRoad*DayLog: the same with ours' day log on as the client ships it (detail and network
//     lines, the settings' defaults), its bytes per run printed; the limit logs nothing.
//   BM_OrderRoadMemory*: the peak RSS a pull of 1,000 and of 50,000 orders adds, each pull in a
//     process of its own (the benchmark runs itself again with --pull-memory=KIND,ORDERS), so no
//     pull reuses the heap another one freed; the figure per pulled order and the growth (goal:
//     at most 1 MB more for 50,000). The children run with one malloc arena, and the substitute's
//     SQLite engine's own peak is taken out: both are the stand-ins' memory, not the client's.
//   BM_OrderRoadHeldShop*: a pull of 1,000 orders over a shop holding 100,000 against the same
//     pull over an empty shop (goal: at most 1.5).
#include "foundation/KvLibUtil.h"
#include "foundation/KvNetUtil.h"
#include "foundation/LoggerUtil.h"
#include "platform/OxaHelperUtil.h"
#include "platform/OxaHelperWMECUtil.h"
#include "platform/OxaHelperWMWPUtil.h"
#include "platform/WMHelperUtil.h"
#include "sync/AppHelperUtil.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/support/FakeBackOfficeData.h"
#include "tests/support/FakeBackOfficeOwnWork.h"
#include "tests/support/FakeBackOfficeShapes.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/FakeTicks.h"
#include "tests/support/OrderGenerator.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <curl/curl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vantora;
using testsupport::OrderGenerator;

namespace {

constexpr int KOrders = 10'000;
constexpr int KMemoryOrders = 50'000;
const char *const KPullMemoryArg = "--pull-memory=";
// The orders of the shop: KOrders, or in a memory child the orders it pulls at most.
int GShopOrders = KOrders;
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
    OrderGenerator Shop{1,
                        {.Orders = GShopOrders,
                         .Lines = KLines,
                         .FromMs = PlatformMs(QDateTime(QDate(2024, 2, 29), QTime(8, 0))),
                         .SpanMs = 3'600'000,
                         .StoreIds = {5001, 5002},
                         .Skus = 30}};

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
        const auto now = [this] {
            return Clock.Now().toMSecsSinceEpoch();
        };
        Shop.ServeEC(Fake, now);
        Shop.ServeWP(Fake, now);
        Fake.Server().SetRecordRequests(false); // the stand-in's memory is not the client's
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
        env.ModuleClass = [this] {
            return std::make_unique<TDMObj>(Bo.NewConnection());
        };
        env.WorkerPause = &Pause;
        env.Clock = &w.Clock;
        env.Sleep = [](int) {
        };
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
        if (!AppDM->SQLServerConn(connErro, QStringLiteral("10.0.0.5,1433"), QStringLiteral("sa"), QStringLiteral("pw"),
                                  QStringLiteral("kv_retail")))
            throw std::runtime_error("back office: " + connErro.toStdString());
    }
    ~TOurs()
    {
        App.reset();
        AppHelper = nullptr;
        TOxaHelper::SetAdapter(Kind, nullptr);
    }

    void Pull(const QDateTime &aEnd)
    {
        QString erro;
        if (App->ECPOrderPull(Kind, KMrch, KShop, World().Start(), TDateTime::FromQDateTime(aEnd), erro) != 1)
            throw std::runtime_error("order pull failed: " + erro.toStdString());
    }
    int Stored() { return Bo.Rows(QStringLiteral("select count(*) from ecp_t_order_detail")).Value(0, 0).toInt(); }
};

// ---- the fair limit ----------------------------------------------------------------------------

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
    TBareCurl(const TBareCurl &) = delete;
    TBareCurl &operator=(const TBareCurl &) = delete;
    // The reply's "data", parsed.
    nlohmann::json Post(const QByteArray &aUrl, const QByteArray &aBody)
    {
        FOut.clear();
        curl_easy_setopt(FH, CURLOPT_URL, aUrl.constData());
        curl_easy_setopt(FH, CURLOPT_POSTFIELDS, aBody.constData());
        curl_easy_setopt(FH, CURLOPT_POSTFIELDSIZE, long(aBody.size()));
        if (curl_easy_perform(FH) != CURLE_OK)
            throw std::runtime_error("bare curl failed");
        nlohmann::json reply = nlohmann::json::parse(FOut);
        if (reply.at("code").at("errcode").get<int>() != 0)
            throw std::runtime_error("limit: the platform refused: " + FOut);
        return std::move(reply.at("data"));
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

QString Text(const nlohmann::json &aValue)
{
    return aValue.is_string() ? QString::fromStdString(aValue.get<std::string>())
                              : QString::fromStdString(aValue.dump());
}

// One table's statements by its key: the existence check, the update of the other columns and the insert.
class TUpsert
{
public:
    TUpsert(sqlite3 *aDb, const QString &aTable, const TKvMemTable &aShape, const QStringList &aKeys)
        : FDb(aDb)
    {
        QStringList cols, marks, sets, where;
        for (int f = 0; f < aShape.FieldCount(); ++f) {
            const QString name = aShape.Field(f).Name;
            cols << name;
            marks << QStringLiteral("?%1").arg(f + 1);
            if (aKeys.contains(name))
                where << name + QStringLiteral("=?%1").arg(f + 1);
            else
                sets << name + QStringLiteral("=?%1").arg(f + 1);
        }
        const QString w = where.join(QStringLiteral(" and "));
        FExists = Prepare(QStringLiteral("select 1 from ") + aTable + QStringLiteral(" where ") + w);
        FUpdate = Prepare(QStringLiteral("update ") + aTable + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) +
                          QStringLiteral(" where ") + w);
        FInsert = Prepare(QStringLiteral("insert into ") + aTable + QLatin1Char('(') + cols.join(QLatin1Char(',')) +
                          QStringLiteral(") values(") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
        FExistsAt = Params(FExists, aShape);
        FUpdateAt = Params(FUpdate, aShape);
        FInsertAt = Params(FInsert, aShape);
    }
    ~TUpsert()
    {
        for (sqlite3_stmt *st : {FExists, FUpdate, FInsert})
            sqlite3_finalize(st);
    }
    TUpsert(const TUpsert &) = delete;
    TUpsert &operator=(const TUpsert &) = delete;

    void Write(const TKvMemTable &aRows, int aRow)
    {
        Bind(FExists, FExistsAt, aRows, aRow);
        const bool found = sqlite3_step(FExists) == SQLITE_ROW;
        sqlite3_reset(FExists);
        sqlite3_stmt *st = found ? FUpdate : FInsert;
        Bind(st, found ? FUpdateAt : FInsertAt, aRows, aRow);
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(std::string("limit: write: ") + sqlite3_errmsg(FDb));
        sqlite3_reset(st);
    }

private:
    sqlite3_stmt *Prepare(const QString &aSql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(FDb, aSql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("limit: prepare: ") + sqlite3_errmsg(FDb));
        return st;
    }
    // The parameter of each field in a statement (0: none), found once.
    static std::vector<int> Params(sqlite3_stmt *aSt, const TKvMemTable &aShape)
    {
        std::vector<int> at;
        for (int f = 0; f < aShape.FieldCount(); ++f)
            at.push_back(sqlite3_bind_parameter_index(aSt, QStringLiteral("?%1").arg(f + 1).toLatin1().constData()));
        return at;
    }
    static void Bind(sqlite3_stmt *aSt, const std::vector<int> &aAt, const TKvMemTable &aRows, int aRow)
    {
        for (int f = 0; f < aRows.FieldCount(); ++f) {
            const int at = aAt[size_t(f)];
            if (at <= 0)
                continue;
            const QVariant v = aRows.Value(aRow, f);
            const TKvMemTable::TFieldKind kind = aRows.Field(f).Kind;
            if (v.isNull()) {
                sqlite3_bind_null(aSt, at);
            } else if (kind == TKvMemTable::TFieldKind::Float) {
                sqlite3_bind_double(aSt, at, v.toDouble());
            } else if (kind == TKvMemTable::TFieldKind::Integer || kind == TKvMemTable::TFieldKind::Int64 ||
                       kind == TKvMemTable::TFieldKind::Boolean) {
                sqlite3_bind_int64(aSt, at, v.toLongLong());
            } else {
                const QByteArray text =
                    (kind == TKvMemTable::TFieldKind::DateTime
                         ? TkvLib::GetFormat(v.value<TDateTime>(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         : v.toString())
                        .toUtf8();
                sqlite3_bind_text(aSt, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
    }

    sqlite3 *FDb;
    std::vector<int> FExistsAt, FUpdateAt, FInsertAt;
    sqlite3_stmt *FExists = nullptr;
    sqlite3_stmt *FUpdate = nullptr;
    sqlite3_stmt *FInsert = nullptr;
};

// The rows ours stored, read beforehand by order number, written again by the limit into a
// substitute of its own with the same tables and indexes.
class TFairLimit
{
public:
    TFairLimit(testsupport::FakeBackOffice &aFrom, int aKind)
        : FKind(aKind)
    {
        const struct
        {
            const char *Table, *Keys;
        } tables[] = {{"ecp_t_order", "soft_id,plat_id,mrch_id,shop_id,order_no"},
                      {"ecp_t_order_detail", "plat_id,mrch_id,order_no,spu_id,sku_id"},
                      {"ecp_t_order_pay", "soft_id,plat_id,mrch_id,order_no,pay_id"}};
        for (const auto &t : tables) {
            TTable table{QString::fromLatin1(t.Table),
                         QString::fromLatin1(t.Keys).split(QLatin1Char(',')),
                         aFrom.Rows(QStringLiteral("select * from ") + QString::fromLatin1(t.Table)),
                         {}};
            const int no = table.Rows.FieldIndex(QStringLiteral("order_no"));
            for (int r = 0; r < table.Rows.RecordCount(); ++r)
                table.ByOrder[table.Rows.Value(r, no).toString()].append(r);
            FTables.push_back(std::move(table));
        }
        FTarget.SetRecordBatches(false);
        testsupport::CreateClientTables(FTarget);
        const QString file = FTarget.Rows(QStringLiteral("select file from pragma_database_list where name='main'"))
                                 .Value(0, 0)
                                 .toString();
        if (sqlite3_open(file.toUtf8().constData(), &FDb) != SQLITE_OK)
            throw std::runtime_error("limit: open");
        // As the substitute runs its connections.
        sqlite3_exec(FDb, "pragma synchronous=off", nullptr, nullptr, nullptr);
        sqlite3_exec(FDb, "pragma journal_mode=memory", nullptr, nullptr, nullptr);
        testsupport::FakeBackOffice::PrepareSqlite(FDb);
    }
    ~TFairLimit() { sqlite3_close(FDb); }
    TFairLimit(const TFairLimit &) = delete;
    TFairLimit &operator=(const TFairLimit &) = delete;

    // The pull of the window up to aEnd, timed; the orders written.
    int Run(const QDateTime &aEnd)
    {
        std::vector<std::unique_ptr<TUpsert>> upserts;
        for (const TTable &t : FTables)
            upserts.push_back(std::make_unique<TUpsert>(FDb, t.Name, t.Rows, t.Keys));
        TBareCurl curl;
        QElapsedTimer t;
        t.start();
        int written = 0;
        const auto store = [&](const QString &aOrderNo) {
            sqlite3_exec(FDb, "begin", nullptr, nullptr, nullptr);
            for (size_t i = 0; i < FTables.size(); ++i)
                for (int r : FTables[i].ByOrder.value(aOrderNo))
                    upserts[i]->Write(FTables[i].Rows, r);
            if (sqlite3_exec(FDb, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
                throw std::runtime_error("limit: commit");
            ++written;
        };
        TShopWorld &w = World();
        if (FKind == TOxaHelper::PlatWP) {
            const QByteArray form = "{\"shop_id\":\"S1\",\"update_begin_time\":\"" +
                                    TkvLib::GetFormat(w.Start(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() +
                                    "\",\"update_end_time\":\"" +
                                    aEnd.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() +
                                    "\",\"page_size\":20";
            const QByteArray orders = ApiUrl(OrderGenerator::WPOrdersPath);
            for (int p = 1, pages = 1; p <= pages; ++p) {
                const nlohmann::json data = curl.Post(orders, form + ",\"page_no\":" + QByteArray::number(p) + "}");
                pages = data.at("page_count").get<int>();
                for (const auto &o : data.at("page_data"))
                    store(Text(o.at("order_no")));
            }
            Refunds(curl, ApiUrl(OrderGenerator::WPReturnsPath),
                    [&](int aPage) { return form + ",\"page_no\":" + QByteArray::number(aPage) + "}"; });
        } else {
            const QByteArray window =
                ",\"queryParameter\":{\"updateStartTime\":" + TkvLib::GetMillTimeStamp(w.Start()).toLatin1() +
                ",\"updateEndTime\":" + QByteArray::number(PlatformMs(aEnd)) + "}}";
            const QByteArray list = ApiUrl(OrderGenerator::ECListPath);
            const QByteArray detail = ApiUrl(OrderGenerator::ECDetailPath);
            for (int p = 1, pages = 1; p <= pages; ++p) {
                const nlohmann::json data =
                    curl.Post(list, "{\"pageNum\":" + QByteArray::number(p) + ",\"pageSize\":20" + window);
                pages = (data.at("totalCount").get<int>() + 19) / 20;
                for (const auto &listed : data.at("pageList")) {
                    const nlohmann::json order = curl.Post(
                        detail, "{\"orderNo\":" + QByteArray::fromStdString(listed.at("orderNo").dump()) + "}");
                    store(Text(order.at("orderNo")));
                }
            }
            Refunds(curl, ApiUrl(OrderGenerator::ECRightsPath), [&](int aPage) {
                return "{\"pageNum\":" + QByteArray::number(aPage) + ",\"pageSize\":20" + window;
            });
        }
        FLastMs = double(t.nsecsElapsed()) / 1e6;
        return written;
    }
    double LastMs() const { return FLastMs; }

private:
    struct TTable
    {
        QString Name;
        QStringList Keys;
        TKvMemTable Rows;
        QHash<QString, QList<int>> ByOrder;
    };

    // Every refund page, each refund written onto its order by the order's number within the shop.
    void Refunds(TBareCurl &aCurl, const QByteArray &aUrl, const std::function<QByteArray(int)> &aBody)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(FDb,
                           "update ecp_t_order set refund_no=?1,refund_type=?2,refund_status=?3,refund_amt=?4,"
                           "refund_reason=?5 where soft_id=?6 and plat_id=?7 and mrch_id=?8 and shop_id=?9 and "
                           "order_no=?10",
                           -1, &st, nullptr);
        const bool wp = FKind == TOxaHelper::PlatWP;
        for (int p = 1, pages = 1; p <= pages; ++p) {
            const nlohmann::json data = aCurl.Post(aUrl, aBody(p));
            pages = wp ? data.at("page_count").get<int>() : (data.at("totalCount").get<int>() + 19) / 20;
            for (const auto &r : data.at(wp ? "page_data" : "pageList")) {
                const auto text = [&](int aAt, const char *aKey) {
                    const std::string v = Text(r.at(aKey)).toStdString();
                    sqlite3_bind_text(st, aAt, v.c_str(), int(v.size()), SQLITE_TRANSIENT);
                };
                text(1, wp ? "order_detail_id" : "id");
                text(2, wp ? "return_type" : "rightsType");
                sqlite3_bind_int(st, 3, r.at(wp ? "return_status" : "rightsStatus").get<int>());
                sqlite3_bind_double(st, 4, r.at(wp ? "return_amount" : "refundAmount").get<double>());
                text(5, wp ? "reason" : "flagContent");
                sqlite3_bind_int64(st, 6, KSoftId);
                sqlite3_bind_int(st, 7, FKind);
                sqlite3_bind_text(st, 8, "4002", -1, SQLITE_STATIC);
                sqlite3_bind_text(st, 9, "S1", -1, SQLITE_STATIC);
                text(10, wp ? "order_no" : "orderNo");
                if (sqlite3_step(st) != SQLITE_DONE)
                    throw std::runtime_error(std::string("limit: refund: ") + sqlite3_errmsg(FDb));
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
    }

    int FKind;
    std::vector<TTable> FTables;
    testsupport::FakeBackOffice FTarget{&World().Clock};
    sqlite3 *FDb = nullptr;
    double FLastMs = 0;
};

// ---- measuring -----------------------------------------------------------------------------------

// The end of a window that lists at least aOrders orders of the shop (every order: the present).
QDateTime WindowEnd(int aOrders)
{
    TShopWorld &w = World();
    const QDateTime start = w.Start().ToQDateTime();
    qint64 lo = 0, hi = start.secsTo(w.Clock.Now());
    const auto listed = [&](qint64 aSecs) {
        return w.Shop.Listed(PlatformMs(start), PlatformMs(start.addSecs(aSecs)), w.NowMs()).size();
    };
    if (listed(hi) <= aOrders)
        return w.Clock.Now();
    while (lo < hi) {
        const qint64 mid = (lo + hi) / 2;
        if (listed(mid) >= aOrders)
            hi = mid;
        else
            lo = mid + 1;
    }
    return start.addSecs(hi);
}

double Median(std::vector<double> aValues)
{
    std::sort(aValues.begin(), aValues.end());
    return aValues.empty() ? 0 : aValues[aValues.size() / 2];
}

const char *KindName(int aKind)
{
    return aKind == TOxaHelper::PlatWP ? "shop kind" : "smart-retail kind";
}

using testsupport::fakebo::TOwnMark;
using testsupport::fakebo::TOwnWorkSampler;

// The CPU time of one side's run on the pulling thread, and what of it was the substitute's own work.
struct TCpuSplit
{
    double Cpu = 0;         // s
    double Translation = 0; // s, on the CPU clock
    TOwnWorkSampler::TCounts Samples;

    // The samples' share of the CPU time, s.
    double Sampled(std::initializer_list<TOwnMark::TKind> aKinds) const
    {
        qint64 n = 0;
        for (TOwnMark::TKind k : aKinds)
            n += Samples.Own[k];
        return Samples.All > 0 ? Cpu * double(n) / double(Samples.All) : 0;
    }
    // The conversion, fit and collation by their samples; the translation as timed.
    double Substitute() const { return Translation + Sampled({TOwnMark::Literal, TOwnMark::Fit, TOwnMark::Collation}); }
    void Add(const TCpuSplit &aOther)
    {
        Cpu += aOther.Cpu;
        Translation += aOther.Translation;
        Samples.All += aOther.Samples.All;
        for (int k = 0; k < TOwnMark::Kinds; ++k)
            Samples.Own[k] += aOther.Samples.Own[k];
    }
};

// aRun on the calling thread, its CPU time split.
template<class F>
TCpuSplit CpuSplit(F aRun)
{
    TCpuSplit s;
    const double cpu0 = ThreadCpuSeconds();
    const qint64 translated0 = testsupport::fakebo::ThreadTranslationCpuNs();
    {
        TOwnWorkSampler sampler;
        aRun();
        s.Samples = sampler.Taken();
    }
    s.Cpu = ThreadCpuSeconds() - cpu0;
    s.Translation = double(testsupport::fakebo::ThreadTranslationCpuNs() - translated0) / 1e9;
    return s;
}

// The day log while it lives as the client ships it: on, with the detail and network lines its
// settings default to, in a folder of its own.
class TShippedLog
{
public:
    TShippedLog()
        : FOldDir(Logger().LogFileDir())
        , FOldPer(Logger().LogFilenamePer())
        , FOldEnabled(Logger().Enabled())
        , FOldDetail(DetailLogSwitch)
        , FOldNet(NetLogSwitch)
    {
        Logger().SetLogFileDir(FDir.path() + QStringLiteral("/"));
        Logger().SetLogFilenamePer(QStringLiteral("Vantora"));
        Logger().SetEnabled(true);
        DetailLogSwitch = true;
        NetLogSwitch = true;
    }
    ~TShippedLog()
    {
        NetLogSwitch = FOldNet;
        DetailLogSwitch = FOldDetail;
        Logger().SetEnabled(FOldEnabled);
        Logger().SetLogFilenamePer(FOldPer);
        Logger().SetLogFileDir(FOldDir);
    }
    TShippedLog(const TShippedLog &) = delete;
    TShippedLog &operator=(const TShippedLog &) = delete;
    qint64 Bytes() const
    {
        qint64 n = 0;
        for (const QFileInfo &f : QDir(FDir.path()).entryInfoList(QDir::Files))
            n += f.size();
        return n;
    }

private:
    QTemporaryDir FDir;
    QString FOldDir, FOldPer;
    bool FOldEnabled, FOldDetail, FOldNet;
};

// Ours, then the limit, once per iteration (a pull of 10,000 orders takes seconds); aDayLog: ours
// with its day log on as shipped.
void RoadOverLimit(benchmark::State &state, int aKind, bool aDayLog = false)
{
    std::vector<double> ratios, shares, bare, cpuRatios;
    double ours = 0, limit = 0;
    TCpuSplit oursCpu, limitCpu; // summed over the iterations
    qint64 logBytes = 0;
    const QDateTime end = World().Clock.Now();
    for (auto _ : state) {
        state.PauseTiming();
        auto road = std::make_unique<TOurs>(aKind);
        std::optional<TShippedLog> log;
        if (aDayLog)
            log.emplace();
        state.ResumeTiming();
        const qint64 translated0 = testsupport::fakebo::TranslationNs();
        QElapsedTimer t;
        t.start();
        const TCpuSplit o = CpuSplit([&] { road->Pull(end); });
        const double oursMs = double(t.nsecsElapsed()) / 1e6;
        const double substituteMs = double(testsupport::fakebo::TranslationNs() - translated0) / 1e6;
        state.PauseTiming();
        if (log)
            logBytes += log->Bytes();
        log.reset();
        if (road->Stored() != KOrders * KLines)
            throw std::runtime_error("not every line stored");
        TFairLimit fair(road->Bo, aKind);
        road.reset();
        const TCpuSplit l = CpuSplit([&] {
            if (fair.Run(end) != KOrders)
                throw std::runtime_error("the limit did not write every order");
        });
        state.ResumeTiming();
        // The substitute's work runs on the pulling thread, inside both sides' CPU time: it is
        // taken out on the same clock, as a wall time under load would take out too much.
        cpuRatios.push_back((o.Cpu - o.Substitute()) / (l.Cpu - l.Substitute()));
        oursCpu.Add(o);
        limitCpu.Add(l);
        ours += oursMs;
        limit += fair.LastMs();
        ratios.push_back(oursMs / fair.LastMs());
        shares.push_back(substituteMs / oursMs);
        bare.push_back((oursMs - substituteMs) / fair.LastMs());
    }
    const double n = double(state.iterations());
    std::sort(ratios.begin(), ratios.end());
    state.counters["ours_ms"] = ours / n;
    state.counters["limit_ms"] = limit / n;
    state.counters["ratio"] = Median(ratios);
    state.counters["substitute_share"] = Median(shares);
    state.counters["cpu_us_per_order"] = oursCpu.Cpu / n / KOrders * 1e6;
    state.counters["cpu_ratio"] = Median(cpuRatios);
    const char *logged = aDayLog ? ", day log on as shipped" : "";
    if (aDayLog) {
        state.counters["log_mb"] = double(logBytes) / n / 1e6;
        std::printf("%s%s: ours wrote %.1f MB of day log a run\n", KindName(aKind), logged, double(logBytes) / n / 1e6);
    }
    std::printf("%s%s, %d orders: ratio to the fair limit min %.2f / median %.2f / max %.2f (goal <= 2.5); "
                "ours %.0f ms, limit %.0f ms on average; the substitute's translation share of ours %.0f%%, "
                "ratio without it %.2f (median)\n",
                KindName(aKind), logged, KOrders, ratios.front(), Median(ratios), ratios.back(), ours / n, limit / n,
                100 * Median(shares), Median(bare));
    const auto ms = [n](double aSeconds) {
        return aSeconds / n * 1e3;
    };
    std::printf("%s%s: the pulling thread's CPU time over the limit's, the substitute's own work taken out of both: "
                "median %.2f (goal <= %s)\n",
                KindName(aKind), logged, Median(cpuRatios), aKind == TOxaHelper::PlatWP ? "1.25" : "1.1");
    std::printf("%s%s: CPU per run, ours %.0f ms, of it the substitute's %.0f ms (translation %.0f timed, %.0f by "
                "samples; literals %.0f, fit %.0f, collation %.0f); the limit %.0f ms, of it the substitute's %.0f ms "
                "(fit %.0f, collation %.0f); %lld and %lld samples\n",
                KindName(aKind), logged, ms(oursCpu.Cpu), ms(oursCpu.Substitute()), ms(oursCpu.Translation),
                ms(oursCpu.Sampled({TOwnMark::Translation})), ms(oursCpu.Sampled({TOwnMark::Literal})),
                ms(oursCpu.Sampled({TOwnMark::Fit})), ms(oursCpu.Sampled({TOwnMark::Collation})), ms(limitCpu.Cpu),
                ms(limitCpu.Substitute()), ms(limitCpu.Sampled({TOwnMark::Fit})),
                ms(limitCpu.Sampled({TOwnMark::Collation})), static_cast<long long>(oursCpu.Samples.All),
                static_cast<long long>(limitCpu.Samples.All));
    std::fflush(stdout);
}

void BM_OrderRoadSmartRetail(benchmark::State &state)
{
    RoadOverLimit(state, TOxaHelper::PlatEC);
}
BENCHMARK(BM_OrderRoadSmartRetail)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OrderRoadShopKind(benchmark::State &state)
{
    RoadOverLimit(state, TOxaHelper::PlatWP);
}
BENCHMARK(BM_OrderRoadShopKind)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OrderRoadSmartRetailDayLog(benchmark::State &state)
{
    RoadOverLimit(state, TOxaHelper::PlatEC, true);
}
BENCHMARK(BM_OrderRoadSmartRetailDayLog)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OrderRoadShopKindDayLog(benchmark::State &state)
{
    RoadOverLimit(state, TOxaHelper::PlatWP, true);
}
BENCHMARK(BM_OrderRoadShopKindDayLog)->Unit(benchmark::kMillisecond)->Iterations(3);

// kB of a line of /proc/self/status.
qint64 StatusKb(const char *aField)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string want = std::string(aField) + ":";
    while (std::getline(f, line))
        if (line.rfind(want, 0) == 0)
            return std::stoll(line.substr(want.size()));
    return -1;
}

// What a pull of the window up to aEnd adds to the process's peak: the RSS, and the part of it
// the substitute's SQLite engine held at its own peak (a real back office holds that in its own
// process), in kB.
struct TPeak
{
    qint64 RssKb = 0, SqliteKb = 0;
};

TPeak PeakAdded(int aKind, const QDateTime &aEnd)
{
    auto road = std::make_unique<TOurs>(aKind);
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from now
    const qint64 before = StatusKb("VmRSS");
    sqlite3_int64 sqliteBefore = 0, high = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &sqliteBefore, &high, 1);
    road->Pull(aEnd);
    sqlite3_int64 now = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &high, 0);
    return {StatusKb("VmHWM") - before, qint64(high - sqliteBefore) / 1024};
}

// The child's side: one pull of aOrders orders of a shop of KMemoryOrders; the figures on stdout.
int PullMemoryChild(const QString &aArg)
{
    const QStringList parts = aArg.split(QLatin1Char(','));
    const int kind = parts.value(0).toInt();
    const int orders = parts.value(1).toInt();
    GShopOrders = KMemoryOrders;
    const TPeak p = PeakAdded(kind, WindowEnd(orders));
    std::printf("peak_added_kb=%lld,%lld\n", static_cast<long long>(p.RssKb), static_cast<long long>(p.SqliteKb));
    std::fflush(stdout);
    return 0;
}

// A pull of aOrders in a process of its own.
TPeak PullMemoryInChild(int aKind, int aOrders)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // One malloc arena: the fake platform's server threads would otherwise each keep an arena of
    // freed pages, which the stand-in holds, not the client.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(KPullMemoryArg) + QString::number(aKind) +
                                                          QLatin1Char(',') + QString::number(aOrders)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the memory child failed");
    const QByteArray out = child.readAllStandardOutput();
    const qsizetype at = out.lastIndexOf("peak_added_kb=");
    if (at < 0)
        throw std::runtime_error("the memory child gave no figure");
    const QList<QByteArray> kb = out.mid(at + 14).trimmed().split(',');
    return {kb.value(0).toLongLong(), kb.value(1).toLongLong()};
}

void Memory(benchmark::State &state, int aKind)
{
    constexpr int KSmall = 1'000;
    TPeak a, b;
    for (auto _ : state) {
        a = PullMemoryInChild(aKind, KSmall);
        b = PullMemoryInChild(aKind, KMemoryOrders);
    }
    const auto mb = [](qint64 aKb) {
        return double(aKb) / 1024;
    };
    const qint64 oursA = a.RssKb - a.SqliteKb, oursB = b.RssKb - b.SqliteKb;
    const double perOrderKb = double(oursB - oursA) / (KMemoryOrders - KSmall);
    state.counters["peak_added_1000_mb"] = mb(oursA);
    state.counters["peak_added_50000_mb"] = mb(oursB);
    state.counters["growth_mb"] = mb(oursB - oursA);
    state.counters["kb_per_order"] = perOrderKb;
    std::printf("%s: peak RSS added by a pull of %d orders %.1f MB (of which the substitute's SQLite %.1f MB), of %d "
                "orders %.1f MB (SQLite %.1f MB), each in a process of its own with one malloc arena; without "
                "SQLite's: %.2f MB more "
                "(goal <= 1), %.3f kB per pulled order\n",
                KindName(aKind), KSmall, mb(a.RssKb), mb(a.SqliteKb), KMemoryOrders, mb(b.RssKb), mb(b.SqliteKb),
                mb(oursB - oursA), perOrderKb);
    std::fflush(stdout);
}

void BM_OrderRoadMemorySmartRetail(benchmark::State &state)
{
    Memory(state, TOxaHelper::PlatEC);
}
BENCHMARK(BM_OrderRoadMemorySmartRetail)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OrderRoadMemoryShopKind(benchmark::State &state)
{
    Memory(state, TOxaHelper::PlatWP);
}
BENCHMARK(BM_OrderRoadMemoryShopKind)->Unit(benchmark::kMillisecond)->Iterations(1);

// aCount finished, handed-over orders of 3 lines of the shop, of other numbers than the platform's.
void HoldOrders(testsupport::FakeBackOffice &aBo, int aKind, int aCount)
{
    const QString file =
        aBo.Rows(QStringLiteral("select file from pragma_database_list where name='main'")).Value(0, 0).toString();
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("held shop: open");
    testsupport::FakeBackOffice::PrepareSqlite(db);
    sqlite3_exec(db, "pragma synchronous=off", nullptr, nullptr, nullptr);
    const std::string sql =
        "with recursive n(i) as (select 1 union all select i+1 from n where i<" + std::to_string(aCount) +
        ") insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status,payable_amt,"
        "payment_amt,soft_order_no,create_date,update_date) select " +
        std::to_string(KSoftId) + "," + std::to_string(aKind) +
        ",'4002','S1',5001,'H'||i,2,10,10,'XSH'||i,'2024-01-01 08:00:00','2024-01-02 08:00:00' from n;"
        "with recursive n(i) as (select 1 union all select i+1 from n where i<" +
        std::to_string(3 * aCount) +
        ") insert into ecp_t_order_detail(soft_id,plat_id,mrch_id,order_no,spu_id,sku_id,sub_qty,sub_amt) select " +
        std::to_string(KSoftId) + "," + std::to_string(aKind) +
        ",'4002','H'||((i+2)/3),'P'||(i%30),'K'||i,1,10 from n;";
    char *msg = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        const std::string m = msg ? msg : "?";
        sqlite3_free(msg);
        sqlite3_close(db);
        throw std::runtime_error("held shop: " + m);
    }
    sqlite3_close(db);
}

void HeldShop(benchmark::State &state, int aKind)
{
    constexpr int KHeld = 100'000;
    const QDateTime end = WindowEnd(1'000);
    std::vector<double> empty, held;
    for (auto _ : state) {
        for (int held100k = 0; held100k < 2; ++held100k) {
            state.PauseTiming();
            auto road = std::make_unique<TOurs>(aKind);
            if (held100k) {
                HoldOrders(road->Bo, aKind, KHeld);
                if (road->Bo.Rows(QStringLiteral("select count(*) from ecp_t_order")).Value(0, 0).toInt() != KHeld)
                    throw std::runtime_error("the shop does not hold its orders");
            }
            state.ResumeTiming();
            QElapsedTimer t;
            t.start();
            road->Pull(end);
            (held100k ? held : empty).push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::vector<double> ratios;
    for (size_t i = 0; i < held.size(); ++i)
        ratios.push_back(held[i] / empty[i]);
    state.counters["empty_ms"] = Median(empty);
    state.counters["held_ms"] = Median(held);
    state.counters["ratio"] = Median(ratios);
    std::printf("%s: a pull of 1,000 orders over a shop holding %d orders against an empty shop: ratio %.2f "
                "(median of %zu; goal <= 1.5), %.0f ms against %.0f ms\n",
                KindName(aKind), KHeld, Median(ratios), ratios.size(), Median(held), Median(empty));
    std::fflush(stdout);
}

void BM_OrderRoadHeldShopSmartRetail(benchmark::State &state)
{
    HeldShop(state, TOxaHelper::PlatEC);
}
BENCHMARK(BM_OrderRoadHeldShopSmartRetail)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OrderRoadHeldShopShopKind(benchmark::State &state)
{
    HeldShop(state, TOxaHelper::PlatWP);
}
BENCHMARK(BM_OrderRoadHeldShopShopKind)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::string(argv[1]).rfind(KPullMemoryArg, 0) == 0)
        return PullMemoryChild(QString::fromLatin1(argv[1] + std::strlen(KPullMemoryArg)));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
