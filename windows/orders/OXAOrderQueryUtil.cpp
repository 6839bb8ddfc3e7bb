/*
 * Maps a date preset's index to its start day, counted from the date part of the given moment.
 */
#include "windows/orders/OXAOrderQueryUtil.h"

namespace vantora {

QDate TOXAOrderQuery::PresetStart(int aIndex, const QDateTime &aNow)
{
    const QDate today = aNow.date();
    switch (aIndex) {
    case 0:
        return today;
    case 1:
        return today.addDays(-1);
    // dayOfWeek runs from 1 to 7: a Wednesday (3) adds -2 days, a Sunday (7) adds -6.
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

} // namespace vantora
