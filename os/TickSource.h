#pragma once
#include <QtGlobal>
#include <time.h>

namespace os {

// Milliseconds since the machine started (suspend included), standing in for the system tick count.
// A value stored before the last start says nothing about the current count. Tests inject their own.
class TickSource
{
public:
    virtual ~TickSource() = default;
    virtual qint64 TickCountMs() const
    {
        timespec ts{};
        ::clock_gettime(CLOCK_BOOTTIME, &ts);
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    static const TickSource &System()
    {
        static const TickSource t;
        return t;
    }
};

} // namespace os
