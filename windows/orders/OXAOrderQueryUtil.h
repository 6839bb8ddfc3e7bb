#pragma once
// The orders page's rules apart from its widgets: the start day of each date preset, the windows
// of its real-time pull, and its statements.
#include "foundation/KvDateTime.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace vantora {

// What the head panel of the orders page asks for.
struct TOrderFilter
{
    TDateTime Start;         // placed from, inclusive
    TDateTime End;           // up to, inclusive
    qint64 StoreId = -1;     // -1: every store
    QString Text;            // order number, pick-up code, member, nick, receiver or telephone
    int Status = 0;          // 0: any; else the order status code
    int DeliveryStatus = -1; // -1: any; else the delivery status code
};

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
    static constexpr qint64 PullWindowHours = 168;
    // The windows that bring the orders changed since aLast up to aNow, oldest first. Less than
    // eight whole days back: one window from aLast. Further back: the whole gap in consecutive
    // windows of at most PullWindowHours, so that no older order is skipped. Never pulled (the
    // zero date): the last PullWindowHours only.
    static QList<TPullWindow> PullWindows(TDateTime aLast, TDateTime aNow);

    // The statements of the page; n is the account number SoftId, m and s the current shop.
    static QString StoreSql(qint64 aSoftId, int aPlatId, const QString &aMrchId, const QString &aShopId);
    static QString OrderListSql(qint64 aSoftId, const QString &aMrchId, const QString &aShopId,
                                const TOrderFilter &aFilter);
    static QString DetailSql(int aPlatId, const QString &aMrchId, const QString &aOrderNo);
    static QString PaySql(qint64 aSoftId, int aPlatId, const QString &aMrchId, const QString &aOrderNo);
    // Marks one order delivered and writes the offline store that sent it, each text cut to its column.
    static QString DeliveredSql(qint64 aSoftId, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                const QString &aOrderNo, const QString &aBranchNo, const QString &aStoreNo,
                                const QString &aJhNo, const QString &aOperId);
};

} // namespace vantora
