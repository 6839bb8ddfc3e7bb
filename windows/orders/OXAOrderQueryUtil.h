#pragma once
// The orders page's rules apart from its widgets: the start day of each date preset and the windows
// of its real-time pull. Its statements are the data module's (sync/AppDMPagesUtil.h).
#include "foundation/KvDateTime.h"
#include "sync/AppDMPagesUtil.h"
#include "sync/PullSpansUtil.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace vantora {

using TPullWindow = QPair<TDateTime, TDateTime>;

class TOXAOrderQuery
{
public:
    TOXAOrderQuery() = delete;

    // The first day of a preset of the "下单：" combo at aNow: 0 today, 1 yesterday, 2 Monday of this
    // week, 3 seven days ago, 4 first of the month, 5 thirty days ago, 6 three months ago. An
    // invalid date for any other index.
    static QDate PresetStart(int aIndex, const QDateTime &aNow);

    // The longest window one real-time pull asks the platform for.
    static constexpr qint64 PullWindowHours = TPullSpans::WindowHours;
    // The windows of the page's pull, as the worker's (TPullSpans::Windows).
    static QList<TPullWindow> PullWindows(TDateTime aLast, TDateTime aNow);
};

} // namespace vantora
