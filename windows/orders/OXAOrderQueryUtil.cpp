#include "windows/orders/OXAOrderQueryUtil.h"

namespace vantora {

namespace {
constexpr qint64 KHourMs = 3600 * 1000;
constexpr qint64 KDayMs = 24 * KHourMs;
} // namespace

QDate TOXAOrderQuery::PresetStart(int aIndex, const QDateTime &aNow)
{
    const QDate today = aNow.date();
    switch (aIndex) {
    case 0:
        return today;
    case 1:
        return today.addDays(-1);
    case 2:
        return today.addDays(1 - today.dayOfWeek()); // weeks begin on Monday
    case 3:
        return today.addDays(-7);
    case 4:
        return QDate(today.year(), today.month(), 1);
    case 5:
        return today.addDays(-30);
    case 6:
        return today.addMonths(-3);
    default:
        return QDate();
    }
}

QList<TPullWindow> TOXAOrderQuery::PullWindows(TDateTime aLast, TDateTime aNow)
{
    const qint64 now = aNow.ToMSecs();
    const qint64 span = PullWindowHours * KHourMs;
    if (aLast.IsNull())
        return {{TDateTime::FromMSecs(now - span), aNow}};
    const qint64 last = aLast.ToMSecs();
    if (now - last < 8 * KDayMs)
        return {{aLast, aNow}};
    QList<TPullWindow> windows;
    for (qint64 from = last; from < now; from += span)
        windows.append({TDateTime::FromMSecs(from), from + span < now ? TDateTime::FromMSecs(from + span) : aNow});
    return windows;
}

} // namespace vantora
