#pragma once
// The orders page's rules apart from its widgets: the start day of each date preset. Its statements
// are the data module's (sync/AppDMPagesUtil.h); the windows of its real-time pull are the worker's
// (TPullSpans::Windows).
#include "foundation/KvDateTime.h"
#include "sync/AppDMPagesUtil.h"

#include <QDate>
#include <QString>

namespace vantora {

class TOXAOrderQuery
{
public:
    TOXAOrderQuery() = delete;

    // The first day of a preset of the "下单：" combo at aNow: 0 today, 1 yesterday, 2 Monday of this
    // week, 3 seven days ago, 4 first of the month, 5 thirty days ago, 6 three months ago. An
    // invalid date for any other index.
    static QDate PresetStart(int aIndex, const QDateTime &aNow);
};

} // namespace vantora
