// The cost of the HTTP helper's layer: 200 sequential PostJSON calls to a loopback server against
// the same requests sent by one bare libcurl handle that is reused (and keeps its connection).
#include "foundation/KvNetUtil.h"
#include "tests/support/LoopbackServer.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <memory>
#include <stdexcept>

namespace {

constexpr int Calls = 200;
const QByteArray Body = R"({"page_num":1,"page_size":20,"query":{"status":"1","start":1706659200}})";
const QByteArray Reply = R"({"code":{"errcode":"0","errmsg":"success"},"data":{"page_num":1,"total_count":0}})";

testsupport::LoopbackServer &Server()
{
    static const std::unique_ptr<testsupport::LoopbackServer> server = [] {
        auto s = std::make_unique<testsupport::LoopbackServer>();
        s->On("/api/v2/list", testsupport::TScriptedReply::Json(Reply));
        return s;
    }();
    return *server;
}

QString Url()
{
    return Server().Url("/api/v2/list?accesstoken=bench-token");
}

void OursBatch()
{
    const QString url = Url();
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
    QByteArray UrlBytes = Url().toUtf8();
    TBareCurl()
    {
        curl_easy_setopt(H, CURLOPT_URL, UrlBytes.constData());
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
        OursBatch();
}
BENCHMARK(BM_TKvNetPostJSON200)->Unit(benchmark::kMillisecond);

void BM_BareCurlPostJSON200(benchmark::State &state)
{
    TBareCurl bare;
    for (auto _ : state)
        bare.Batch();
}
BENCHMARK(BM_BareCurlPostJSON200)->Unit(benchmark::kMillisecond);

// Both batches in each iteration; "ratio" is the time of ours over the time of the bare handle.
void BM_TKvNetOverBareCurlRatio(benchmark::State &state)
{
    TBareCurl bare;
    double ours = 0, plain = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        OursBatch();
        ours += double(t.nsecsElapsed());
        t.restart();
        bare.Batch();
        plain += double(t.nsecsElapsed());
    }
    state.counters["ours_ms"] = ours / 1e6 / double(state.iterations());
    state.counters["bare_ms"] = plain / 1e6 / double(state.iterations());
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}
BENCHMARK(BM_TKvNetOverBareCurlRatio)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
