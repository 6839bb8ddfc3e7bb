#include "windows/orders/OXAOrderQueryUtil.h"
#include "sync/AppDMUtil.h"
#include "windows/main/OXAShopQueryUtil.h"

namespace vantora {

namespace {
constexpr qint64 KHourMs = 3600 * 1000;
constexpr qint64 KDayMs = 24 * KHourMs;

QString Num(qint64 aValue)
{
    return QString::number(aValue);
}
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

QString TOXAOrderQuery::StoreSql(qint64 aSoftId, int aPlatId, const QString &aMrchId, const QString &aShopId)
{
    return QStringLiteral("select * from ecp_t_store where soft_id=") + Num(aSoftId) + QStringLiteral(" and plat_id=") +
           Num(aPlatId) + QStringLiteral(" and mrch_id=") + SqlQuoted(aMrchId) + QStringLiteral(" and shop_id=") +
           SqlQuoted(aShopId);
}

// The orders keep no store name of their own: the row shows the store's under the order's name for it.
QString TOXAOrderQuery::OrderListSql(qint64 aSoftId, const QString &aMrchId, const QString &aShopId,
                                     const TOrderFilter &aFilter)
{
    QString sql = QStringLiteral(
        "select a.*,isnull(b.branch_store_no,'') as sign_store_no,isnull(b.store_name,'') as sign_store_name,"
        "isnull(b.branch_no,'') as sign_branch_no,isnull(b.branch_name,'') as sign_branch_name,"
        "isnull(b.branch_jh_no,'') as sign_jh_no,isnull(b.branch_oper_id,'') as sign_oper_id,"
        "isnull(b.branch_oper_name,'') as sign_oper_name,isnull(b.store_name,'') as store_name from ecp_t_order a left "
        "join ecp_t_store b on "
        "a.soft_id=b.soft_id and a.mrch_id=b.mrch_id and a.shop_id=b.shop_id and a.store_id=b.store_id "
        "where 1=1  and a.soft_id=");
    sql += Num(aSoftId) + QStringLiteral(" and a.mrch_id=") + SqlQuoted(aMrchId) + QStringLiteral(" and a.shop_id=") +
           SqlQuoted(aShopId);
    sql += QStringLiteral(" and (order_date between ") + SqlQuotedDateTime(aFilter.Start) + QStringLiteral(" and ") +
           SqlQuotedDateTime(aFilter.End) + QStringLiteral(")");
    if (aFilter.StoreId >= 0)
        sql += QStringLiteral(" and a.store_id=") + Num(aFilter.StoreId);
    const QString t = aFilter.Text.trimmed();
    if (!t.isEmpty()) {
        const QString like = SqlLikeContains(t);
        sql += QStringLiteral(" and (order_no like ") + like + QStringLiteral(" or refund_no like ") + like +
               QStringLiteral(" or zt_code=") + SqlQuoted(t) + QStringLiteral(" or vip_id like ") + like +
               QStringLiteral(" or cust_nick like ") + like + QStringLiteral(" or receiver_name like ") + like +
               QStringLiteral(" or receiver_tel like ") + like + QStringLiteral(")");
    }
    if (aFilter.Status > 0)
        sql += QStringLiteral(" and order_status=") + Num(aFilter.Status);
    if (aFilter.DeliveryStatus >= 0)
        sql += QStringLiteral(" and delivery_status=") + Num(aFilter.DeliveryStatus);
    return sql + QStringLiteral(" order by order_date desc");
}

// Keyed as the lines are, by platform kind and merchant too: another shop's order may share the number.
QString TOXAOrderQuery::DetailSql(int aPlatId, const QString &aMrchId, const QString &aOrderNo)
{
    return QStringLiteral("select a.*,b.* from ecp_t_order_detail a left join ecp_t_item_info b  on "
                          "a.plat_id=b.plat_id and a.mrch_id=b.mrch_id and a.spu_id=b.spu_id and a.sku_id=b.sku_id "
                          "where a.plat_id=") +
           Num(aPlatId) + QStringLiteral(" and a.mrch_id=") + SqlQuoted(aMrchId) + QStringLiteral(" and a.order_no=") +
           SqlQuoted(aOrderNo);
}

// Order numbers are the platform's, not unique across shops: the payments are keyed by the shop too.
QString TOXAOrderQuery::PaySql(qint64 aSoftId, int aPlatId, const QString &aMrchId, const QString &aOrderNo)
{
    return QStringLiteral("select * from ecp_t_order_pay where soft_id=") + Num(aSoftId) +
           QStringLiteral(" and plat_id=") + Num(aPlatId) + QStringLiteral(" and mrch_id=") + SqlQuoted(aMrchId) +
           QStringLiteral(" and order_no=") + SqlQuoted(aOrderNo);
}

QString TOXAOrderQuery::DeliveredSql(qint64 aSoftId, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                     const QString &aOrderNo, const QString &aBranchNo, const QString &aStoreNo,
                                     const QString &aJhNo, const QString &aOperId)
{
    const QString t = QStringLiteral("ecp_t_order");
    const QString row = QStringLiteral("order_no=") + SqlQuoted(aOrderNo);
    return QStringLiteral("update ecp_t_order set delivery_status=1,branch_no=") +
           SqlQuotedFit(t, QStringLiteral("branch_no"), aBranchNo, row) + QStringLiteral(",store_no=") +
           SqlQuotedFit(t, QStringLiteral("store_no"), aStoreNo, row) + QStringLiteral(",jh_no=") +
           SqlQuotedFit(t, QStringLiteral("jh_no"), aJhNo, row) + QStringLiteral(",oper_id=") +
           SqlQuotedFit(t, QStringLiteral("oper_id"), aOperId, row) + QStringLiteral(" where soft_id=") + Num(aSoftId) +
           QStringLiteral(" and plat_id=") + Num(aPlatId) + QStringLiteral(" and mrch_id=") +
           SqlQuotedFit(t, QStringLiteral("mrch_id"), aMrchId) + QStringLiteral(" and shop_id=") +
           SqlQuotedFit(t, QStringLiteral("shop_id"), aShopId) + QStringLiteral(" and order_no=") +
           SqlQuotedFit(t, QStringLiteral("order_no"), aOrderNo);
}

} // namespace vantora
