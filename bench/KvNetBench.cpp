// The cost of the HTTP helper's layer: 200 sequential PostJSON calls to a loopback server against
// the same requests sent by one bare libcurl handle that is reused (and keeps its connection), over
// plain HTTP and over HTTPS verified with a CA bundle of a system's size.
// The ratio benchmarks run both in each iteration and print the floor (bare_ms) and the ratio.
#include "bench/InTurn.h"
#include "foundation/KvNetUtil.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestCA.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <memory>
#include <stdexcept>

namespace {

using testsupport::LoopbackServer;

constexpr int Calls = 200;
const QByteArray Body = R"({"page_num":1,"page_size":20,"query":{"status":"1","start":1706659200}})";
const QByteArray Reply = R"({"code":{"errcode":"0","errmsg":"success"},"data":{"page_num":1,"total_count":0}})";

// Argument of the benchmarks: 0 plain HTTP, 1 HTTPS.
LoopbackServer &Server(bool aTls)
{
    static const auto make = [](LoopbackServer::TTls aMode) {
        auto s = std::make_unique<LoopbackServer>(aMode);
        s->On("/api/v2/list", testsupport::TScriptedReply::Json(Reply));
        return s;
    };
    static const std::unique_ptr<LoopbackServer> plain = make(LoopbackServer::TTls::None);
    static const std::unique_ptr<LoopbackServer> tls = make(LoopbackServer::TTls::TestCA);
    return aTls ? *tls : *plain;
}

QString Bundle()
{
    return testsupport::TestCA::Shared().CABundleFile();
}

QString Url(bool aTls)
{
    return Server(aTls).Url("/api/v2/list?accesstoken=bench-token");
}

void OursBatch(bool aTls)
{
    vantora::TKvNet::SetCAFile(Bundle());
    const QString url = Url(aTls);
    const QString body = QString::fromUtf8(Body);
    for (int i = 0; i < Calls; ++i) {
        QString respond;
        if (vantora::TKvNet::PostJSON(url, body, respond) != 1)
            throw std::runtime_error(respond.toStdString());
        benchmark::DoNotOptimize(respond);
    }
}

size_t Collect(char *aData, size_t aSize, size_t aCount, void *aUser)
{
    static_cast<std::string *>(aUser)->append(aData, aSize * aCount);
    return aSize * aCount;
}

struct TBareCurl
{
    CURL *H = curl_easy_init();
    curl_slist *Headers = curl_slist_append(curl_slist_append(nullptr, "Content-Type: application/json"), "Expect:");
    std::string Out;
    QByteArray UrlBytes;
    QByteArray CABytes = Bundle().toLocal8Bit();
    explicit TBareCurl(bool aTls)
        : UrlBytes(Url(aTls).toUtf8())
    {
        curl_easy_setopt(H, CURLOPT_URL, UrlBytes.constData());
        curl_easy_setopt(H, CURLOPT_CAINFO, CABytes.constData());
        curl_easy_setopt(H, CURLOPT_HTTPHEADER, Headers);
        curl_easy_setopt(H, CURLOPT_POSTFIELDS, Body.constData());
        curl_easy_setopt(H, CURLOPT_POSTFIELDSIZE, long(Body.size()));
        curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(H, CURLOPT_WRITEDATA, &Out);
    }
    ~TBareCurl()
    {
        curl_easy_cleanup(H);
        curl_slist_free_all(Headers);
    }
    TBareCurl(const TBareCurl &) = delete;
    TBareCurl &operator=(const TBareCurl &) = delete;
    void Batch()
    {
        for (int i = 0; i < Calls; ++i) {
            Out.clear();
            if (curl_easy_perform(H) != CURLE_OK)
                throw std::runtime_error("bare curl failed");
            benchmark::DoNotOptimize(Out);
        }
    }
};

void BM_TKvNetPostJSON200(benchmark::State &state)
{
    for (auto _ : state)
        OursBatch(state.range(0) != 0);
}
BENCHMARK(BM_TKvNetPostJSON200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BareCurlPostJSON200(benchmark::State &state)
{
    TBareCurl bare(state.range(0) != 0);
    for (auto _ : state)
        bare.Batch();
}
BENCHMARK(BM_BareCurlPostJSON200)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both batches in each iteration, in turn; "ratio" is the time of ours over the floor, the time of
// the bare handle (goal: at most 1.2).
void BM_TKvNetOverBareCurlRatio(benchmark::State &state)
{
    const bool tls = state.range(0) != 0;
    TBareCurl bare(tls);
    const bench::TInTurn r = bench::RunInTurn(
        state, [&] { OursBatch(tls); }, [&] { bare.Batch(); });
    state.counters["ours_ms"] = r.Ours / 1e6 / double(state.iterations());
    state.counters["bare_ms"] = r.Floor / 1e6 / double(state.iterations());
    state.counters["ratio"] = r.Ratio();
}
BENCHMARK(BM_TKvNetOverBareCurlRatio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
