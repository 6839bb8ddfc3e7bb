#pragma once
#include "os/TickSource.h"

#include <atomic>

namespace testsupport {

// A tick count that stands still until the test moves it.
class FakeTicks : public os::TickSource
{
public:
    explicit FakeTicks(qint64 aMs = 3'600'000)
        : FMs(aMs)
    {}
    qint64 TickCountMs() const override { return FMs; }
    void Set(qint64 aMs) { FMs = aMs; }
    void Add(qint64 aMs) { FMs += aMs; }

private:
    std::atomic<qint64> FMs;
};

} // namespace testsupport
