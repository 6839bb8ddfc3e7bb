#pragma once
#include <QDateTime>

namespace os {

// The time source of every rule that depends on the clock; tests inject their own.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime Now() const { return QDateTime::currentDateTime(); }
    static const Clock &System()
    {
        static const Clock c;
        return c;
    }
};

} // namespace os
