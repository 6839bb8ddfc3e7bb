/*
 * Counts how much of a thread's CPU time falls inside live TOwnMark scopes. A CPU-clock timer
 * sends SIGPROF to the thread that built the sampler, and the handler adds one to that thread's
 * total and, under a mark, one to the innermost kind. The counters are thread-local and are not
 * reset, so a result is the difference between two readings.
 */
#include "tests/support/FakeBackOfficeOwnWork.h"

#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport::fakebo {

constinit thread_local TOwnMark::TState TOwnMark::GState;

namespace {

void onSample(int)
{
    TOwnMark::TState &s = TOwnMark::GState;
    s.All.store(s.All.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // Kind is 0 outside any mark, the same value as Translation, so Depth decides whether the
    // sample counts as own work.
    if (s.Depth.load(std::memory_order_relaxed) > 0) {
        std::atomic<qint64> &own = s.Own[s.Kind.load(std::memory_order_relaxed)];
        own.store(own.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
}

} // namespace

qint64 TOwnWorkSampler::TCounts::OwnAll() const
{
    qint64 n = 0;
    for (qint64 k : Own)
        n += k;
    return n;
}

TOwnWorkSampler::TOwnWorkSampler(int aPeriodUs)
{
    // The handler stays: a sample already on its way after the timer is gone finds it.
    struct sigaction act = {};
    act.sa_handler = onSample;
    act.sa_flags = SA_RESTART;
    sigemptyset(&act.sa_mask);
    if (sigaction(SIGPROF, &act, nullptr) != 0)
        throw std::runtime_error("own-work sampler: no handler");
    FStart = Now();
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = SIGPROF;
    ev._sigev_un._tid = pid_t(syscall(SYS_gettid));
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &ev, &FTimer) != 0)
        throw std::runtime_error("own-work sampler: no timer");
    // 1500 us becomes 0 s and 1,500,000 ns; the split keeps the nanoseconds below one second, as
    // timer_settime requires.
    const timespec period{aPeriodUs / 1'000'000, long(aPeriodUs % 1'000'000) * 1000};
    const itimerspec every{period, period};
    timer_settime(FTimer, 0, &every, nullptr);
}

TOwnWorkSampler::~TOwnWorkSampler()
{
    timer_delete(FTimer);
}

TOwnWorkSampler::TCounts TOwnWorkSampler::Now()
{
    const TOwnMark::TState &s = TOwnMark::GState;
    TCounts c;
    c.All = s.All.load(std::memory_order_relaxed);
    for (int k = 0; k < TOwnMark::Kinds; ++k)
        c.Own[k] = s.Own[k].load(std::memory_order_relaxed);
    return c;
}

// Call it on the thread that built the sampler: Now() reads the calling thread's counters, and
// FStart came from the builder's.
TOwnWorkSampler::TCounts TOwnWorkSampler::Taken() const
{
    TCounts c = Now();
    c.All -= FStart.All;
    for (int k = 0; k < TOwnMark::Kinds; ++k)
        c.Own[k] -= FStart.Own[k];
    return c;
}

} // namespace testsupport::fakebo
