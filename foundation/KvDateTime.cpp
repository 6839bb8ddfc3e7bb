#include "foundation/KvDateTime.h"

#include <cmath>

namespace vantora {
namespace {
constexpr qint64 kMsPerDay = 86400000;
const QDate kEpoch(1899, 12, 30);
} // namespace

QDateTime TDateTime::ToQDateTime() const
{
    if (IsNull())
        return QDateTime();
    // Before the epoch the fraction still counts forward from midnight of its day.
    const double whole = std::trunc(FValue);
    const qint64 ms = qint64(std::llround(std::fabs(FValue - whole) * kMsPerDay));
    return QDateTime(kEpoch.addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

TDateTime TDateTime::FromQDateTime(const QDateTime &aValue)
{
    if (!aValue.isValid())
        return TDateTime();
    const QDateTime local = aValue.toLocalTime();
    return FromDate(local.date(), local.time());
}

TDateTime TDateTime::FromDate(const QDate &aDate, const QTime &aTime)
{
    if (!aDate.isValid())
        return TDateTime();
    const qint64 days = kEpoch.daysTo(aDate);
    const double frac = double(aTime.isValid() ? aTime.msecsSinceStartOfDay() : 0) / kMsPerDay;
    return TDateTime(days >= 0 ? days + frac : days - frac);
}

TDateTime TDateTime::Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

} // namespace vantora
