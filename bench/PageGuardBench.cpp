// A long window's page guard: every order number of the pull met once, in the list's own order,
// then each asked again. The floor is a plain hash set of the same numbers; the ratio benchmark
// prints both and their ratio. Its cost must grow as N log N, not N squared.
#include "bench/InTurn.h"
#include "platform/OxaAdapterIntf.h"

#include <benchmark/benchmark.h>
#include <unordered_set>

using namespace vantora;

namespace {

// The i-th number of a window: order numbers of one day, met in no order.
qint64 Key(qint64 i, qint64 aCount)
{
    return 9'000'000'000'000 + (i * 7919) % aCount * 13;
}

void Ours(qint64 aCount)
{
    oxa::TPageGuard guard(20);
    guard.Check(1, 1, int(aCount), 20, 20);
    qint64 met = 0;
    for (qint64 i = 0; i < aCount; ++i)
        met += guard.First(Key(i, aCount)) ? 1 : 0;
    for (qint64 i = 0; i < aCount; i += 97)
        met += guard.First(Key(i, aCount)) ? 1 : 0;
    benchmark::DoNotOptimize(met);
}

void Floor(qint64 aCount)
{
    std::unordered_set<qint64> seen;
    qint64 met = 0;
    for (qint64 i = 0; i < aCount; ++i)
        met += seen.insert(Key(i, aCount)).second ? 1 : 0;
    for (qint64 i = 0; i < aCount; i += 97)
        met += seen.insert(Key(i, aCount)).second ? 1 : 0;
    benchmark::DoNotOptimize(met);
}

void BM_PageGuard(benchmark::State &state)
{
    for (auto _ : state)
        Ours(state.range(0));
}
BENCHMARK(BM_PageGuard)->Arg(1'000'000)->Arg(4'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both in each iteration, in turn; "ratio" is ours over the floor.
void BM_PageGuardOverHashSetRatio(benchmark::State &state)
{
    const qint64 n = state.range(0);
    const bench::TInTurn r = bench::RunInTurn(
        state, [&] { Ours(n); }, [&] { Floor(n); });
    state.counters["ours_ms"] = r.Ours / 1e6 / double(state.iterations());
    state.counters["floor_ms"] = r.Floor / 1e6 / double(state.iterations());
    state.counters["ratio"] = r.Ratio();
}
BENCHMARK(BM_PageGuardOverHashSetRatio)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
