#pragma once
// The two sides of a ratio benchmark, timed in turn within each iteration so that both meet the
// machine in the same state (caches, clock speed, other load).
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace bench {

// Nanoseconds over all iterations.
struct TInTurn
{
    double Ours = 0;
    double Floor = 0;
    double Ratio() const { return Floor > 0 ? Ours / Floor : 0; }
};

template<class O, class F>
TInTurn RunInTurn(benchmark::State &state, O &&aOurs, F &&aFloor)
{
    TInTurn r;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        aOurs();
        r.Ours += double(t.nsecsElapsed());
        t.restart();
        aFloor();
        r.Floor += double(t.nsecsElapsed());
    }
    return r;
}

} // namespace bench
