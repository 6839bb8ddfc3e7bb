#pragma once
// Which part of a thread's CPU time went to the substitute back office's own work: the T-SQL it
// translates, the literals it converts, the fit of each value to its column, the server's
// comparison of texts. A real server does that work in a process of its own, so a benchmark takes
// it out of the client's time. Most of it comes in pieces far shorter than a reading of the
// thread's CPU clock costs, so the work marks itself and a sampler of that clock counts the marks.
#include <QtGlobal>

#include <atomic>
#include <csignal>
#include <ctime>

namespace testsupport::fakebo {

// Marks the calling thread as doing the substitute's own work while it lives; marks nest, and the
// innermost names the kind.
class TOwnMark
{
public:
    enum TKind { Translation, Literal, Fit, Collation, Kinds };

    explicit TOwnMark(TKind aKind)
        : FOuter(GState.Kind.load(std::memory_order_relaxed))
    {
        GState.Kind.store(aKind, std::memory_order_relaxed);
        GState.Depth.store(GState.Depth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    ~TOwnMark()
    {
        std::atomic_signal_fence(std::memory_order_seq_cst);
        GState.Depth.store(GState.Depth.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        GState.Kind.store(FOuter, std::memory_order_relaxed);
    }
    TOwnMark(const TOwnMark &) = delete;
    TOwnMark &operator=(const TOwnMark &) = delete;

    // Written by its thread, read by the sampler's signal handler on the same thread.
    struct TState
    {
        std::atomic<int> Depth{0};
        std::atomic<int> Kind{0};
        std::atomic<qint64> All{0};
        std::atomic<qint64> Own[Kinds]{};
    };
    static constinit thread_local TState GState;

private:
    int FOuter;
};

// Samples the CPU clock of the thread that makes it, while it lives (one sampler at a time in the
// process): every period of that thread's CPU time one sample, taken where the thread is.
class TOwnWorkSampler
{
public:
    struct TCounts
    {
        qint64 All = 0;
        qint64 Own[TOwnMark::Kinds] = {};
        qint64 OwnAll() const;
    };

    explicit TOwnWorkSampler(int aPeriodUs = 1000);
    ~TOwnWorkSampler();
    TOwnWorkSampler(const TOwnWorkSampler &) = delete;
    TOwnWorkSampler &operator=(const TOwnWorkSampler &) = delete;

    // The samples since the sampler was made.
    TCounts Taken() const;

private:
    static TCounts Now();
    TCounts FStart;
    timer_t FTimer{};
};

} // namespace testsupport::fakebo
