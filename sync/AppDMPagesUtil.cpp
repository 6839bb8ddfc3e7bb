/*
 * Composes the SQL for the orders, shop and items pages and runs it. Most operations come as a
 * pair: a method ending in Sql that only builds the text, and one that passes this text to Read or
 * Write, which log a failure under the given heading. The statements are tied to one shop or
 * merchant by shopWhere, merchantWhere or spuWhere. AutoBindItems joins both sides, reading the
 * matches and then writing them row by row. The pattern helpers at the end turn search texts and
 * group ids into conditions.
 */
#include "sync/AppDMPagesUtil.h"

#include "foundation/JSONHelperUtil.h"
#include "sync/AppDMUtil.h"

namespace vantora {

namespace {

// Separates the error from the statement in a log entry, and the refused rows from each other in
// AutoBindItems.
const QString kCrLf = QStringLiteral("\r\n");

// The table and column tell SqlQuotedFit which width the text has to fit. aRow describes the row
// being written; the updates pass it for the values they set, and conditions leave it empty.
QString qf(const char *aTable, const char *aColumn, const QString &aText, const QString &aRow = QString())
{
    return SqlQuotedFit(QLatin1String(aTable), QLatin1String(aColumn), aText, aRow);
}

// "soft_id=7 and plat_id=16 and mrch_id='M'" of aTable's rows, the texts cut as the builder wrote
// them; aAlias qualifies each column. The key of the rows that carry no shop (an order's lines and payments).
QString merchantWhere(const char *aTable, const TShopKey &aKey, const QString &aAlias = QString())
{
    // An empty alias leaves the names bare, which suits a statement on one table. In a join the
    // same key columns exist on both sides, and bare names would be ambiguous.
    const QString a = aAlias.isEmpty() ? QString() : aAlias + QLatin1Char('.');
    return a + QStringLiteral("soft_id=") + QString::number(aKey.SoftId) + QStringLiteral(" and ") + a +
           QStringLiteral("plat_id=") + QString::number(aKey.PlatId) + QStringLiteral(" and ") + a +
           QStringLiteral("mrch_id=") + qf(aTable, "mrch_id", aKey.MrchId);
}

// The same with " and shop_id='S'": the key of a shop's rows.
QString shopWhere(const char *aTable, const TShopKey &aKey, const QString &aAlias = QString())
{
    // With alias "a" the result reads "a.soft_id=7 and a.plat_id=16 and a.mrch_id='M' and
    // a.shop_id='S'".
    const QString a = aAlias.isEmpty() ? QString() : aAlias + QLatin1Char('.');
    return merchantWhere(aTable, aKey, aAlias) + QStringLiteral(" and ") + a + QStringLiteral("shop_id=") +
           qf(aTable, "shop_id", aKey.ShopId);
}

// Matches the SPU's own row and the rows of its SKUs, since both carry the spu_id; callers that
// want one kind add sku_flag or sku_id. It takes no alias, so it fits statements on the item table
// alone.
QString spuWhere(const TShopKey &aKey, const QString &aSpuId)
{
    return shopWhere("ecp_t_item_info", aKey) + QStringLiteral(" and spu_id=") +
           qf("ecp_t_item_info", "spu_id", aSpuId);
}

QString itemText(const char *aColumn, const QString &aText, const QString &aRow)
{
    return qf("ecp_t_item_info", aColumn, aText, aRow);
}

// The item columns of a binding, "item_no='I1',item_subno=...,prop_type='0'".
QString bindingSet(const TItemBinding &aItem, const QString &aRow)
{
    // The list has no comma at either end, so callers put "set " before it and begin their further
    // columns with a comma.
    return QStringLiteral("item_no=") + itemText("item_no", aItem.ItemNo, aRow) + QStringLiteral(",item_subno=") +
           itemText("item_subno", aItem.ItemSubno, aRow) + QStringLiteral(",item_name=") +
           itemText("item_name", aItem.ItemName, aRow) + QStringLiteral(",item_barcode=") +
           itemText("item_barcode", aItem.ItemBarcode, aRow) + QStringLiteral(",prop_type=") +
           itemText("prop_type", aItem.PropType, aRow);
}

// A null value comes back as an empty text.
QString text(const TKvMemTable &aData, int aRow, const char *aField)
{
    return aData.Value(aRow, QString::fromLatin1(aField)).toString();
}

} // namespace

// On failure aErro keeps the text SqlOpen gave, for the page to show, while the log also gets the
// statement.
bool TAppDMPages::Read(QString &aErro, TKvMemTable &aData, const QString &aSql, const char *aFailHead)
{
    if (SqlOpen(aErro, aData, aSql))
        return true;
    DMLog(QString::fromUtf8(aFailHead) + aErro + kCrLf + aSql, true);
    return false;
}

// Passes the outcome on unchanged, because callers such as AutoBindItems treat a lost session
// differently from a refused statement.
TWrite TAppDMPages::Write(QString &aErro, const QString &aSql, const char *aFailHead)
{
    const TWrite w = SqlWrite(aErro, aSql);
    if (w != TWrite::Written)
        DMLog(QString::fromUtf8(aFailHead) + aErro + kCrLf + aSql, true);
    return w;
}

// ---- orders page ---------------------------------------------------------------------------------

QString TAppDMPages::GetShopStoresSql(const TShopKey &aKey)
{
    return QStringLiteral("select * from ecp_t_store where ") + shopWhere("ecp_t_store", aKey) +
           QStringLiteral(" order by store_id ");
}

bool TAppDMPages::GetShopStores(QString &aErro, const TShopKey &aKey, TKvMemTable &aData)
{
    return Read(aErro, aData, GetShopStoresSql(aKey), "查询店铺门店失败：");
}

// The orders keep no store name of their own: the row shows the store's under the order's name for it.
QString TAppDMPages::GetOrderListSql(const TShopKey &aKey, const TOrderFilter &aFilter)
{
    // The left join keeps orders whose store has not been downloaded, and isnull turns their store
    // columns into empty texts. The sign_ names hold the store's offline assignment and keep it
    // apart from the order's own branch_no, store_no, jh_no and oper_id, which a.* brings along.
    QString sql = QStringLiteral(
        "select a.*,isnull(b.branch_store_no,'') as sign_store_no,isnull(b.store_name,'') as sign_store_name,"
        "isnull(b.branch_no,'') as sign_branch_no,isnull(b.branch_name,'') as sign_branch_name,"
        "isnull(b.branch_jh_no,'') as sign_jh_no,isnull(b.branch_oper_id,'') as sign_oper_id,"
        "isnull(b.branch_oper_name,'') as sign_oper_name,isnull(b.store_name,'') as store_name from ecp_t_order a left "
        "join ecp_t_store b on a.soft_id=b.soft_id and a.plat_id=b.plat_id and a.mrch_id=b.mrch_id and "
        "a.shop_id=b.shop_id and a.store_id=b.store_id where ");
    sql += shopWhere("ecp_t_order", aKey, QStringLiteral("a"));
    // Both ends of the range are included. The column names without "a." here and in the text
    // search must exist in the order table only, or the server rejects them as ambiguous.
    sql += QStringLiteral(" and (order_date between ") + SqlQuotedDateTime(aFilter.Start) + QStringLiteral(" and ") +
           SqlQuotedDateTime(aFilter.End) + QStringLiteral(")");
    // Store 0 can be filtered for and a negative id means every store. The same holds for the
    // delivery status below, where 0 stands for orders still to deliver; the order status differs,
    // and its 0 means no filter.
    if (aFilter.StoreId >= 0)
        sql += QStringLiteral(" and a.store_id=") + QString::number(aFilter.StoreId);
    // A text of blanks only counts as no filter. The trimmed text is searched anywhere in the
    // listed columns, except zt_code, which has to equal it.
    const QString t = aFilter.Text.trimmed();
    if (!t.isEmpty()) {
        const QString like = SqlLikeContains(t);
        sql += QStringLiteral(" and (order_no like ") + like + QStringLiteral(" or refund_no like ") + like +
               QStringLiteral(" or zt_code=") + SqlQuoted(t) + QStringLiteral(" or vip_id like ") + like +
               QStringLiteral(" or cust_nick like ") + like + QStringLiteral(" or receiver_name like ") + like +
               QStringLiteral(" or receiver_tel like ") + like + QStringLiteral(")");
    }
    if (aFilter.Status > 0)
        sql += QStringLiteral(" and order_status=") + QString::number(aFilter.Status);
    if (aFilter.DeliveryStatus >= 0)
        sql += QStringLiteral(" and delivery_status=") + QString::number(aFilter.DeliveryStatus);
    return sql + QStringLiteral(" order by order_date desc");
}

bool TAppDMPages::GetOrderList(QString &aErro, const TShopKey &aKey, const TOrderFilter &aFilter, TKvMemTable &aData)
{
    return Read(aErro, aData, GetOrderListSql(aKey, aFilter), "查询订单失败：");
}

QString TAppDMPages::GetOrderDetailsSql(const TShopKey &aKey, const QString &aOrderNo)
{
    // Order lines carry no shop, so the shop comes from the key and is tested in the join
    // condition. In the where clause the same test would drop the lines whose item is unknown in
    // this shop, instead of showing them with empty item columns.
    return QStringLiteral("select a.*,b.* from ecp_t_order_detail a left join ecp_t_item_info b on "
                          "a.plat_id=b.plat_id and a.mrch_id=b.mrch_id and a.spu_id=b.spu_id and a.sku_id=b.sku_id "
                          "and b.soft_id=") +
           QString::number(aKey.SoftId) + QStringLiteral(" and b.shop_id=") +
           qf("ecp_t_item_info", "shop_id", aKey.ShopId) + QStringLiteral(" where ") +
           merchantWhere("ecp_t_order_detail", aKey, QStringLiteral("a")) + QStringLiteral(" and a.order_no=") +
           qf("ecp_t_order_detail", "order_no", aOrderNo);
}

bool TAppDMPages::GetOrderDetails(QString &aErro, const TShopKey &aKey, const QString &aOrderNo, TKvMemTable &aData)
{
    return Read(aErro, aData, GetOrderDetailsSql(aKey, aOrderNo), "查询订单明细失败：");
}

QString TAppDMPages::GetOrderPaysSql(const TShopKey &aKey, const QString &aOrderNo)
{
    // Payments carry no shop either, so the merchant key and the order number select them.
    return QStringLiteral("select * from ecp_t_order_pay where ") + merchantWhere("ecp_t_order_pay", aKey) +
           QStringLiteral(" and order_no=") + qf("ecp_t_order_pay", "order_no", aOrderNo);
}

bool TAppDMPages::GetOrderPays(QString &aErro, const TShopKey &aKey, const QString &aOrderNo, TKvMemTable &aData)
{
    return Read(aErro, aData, GetOrderPaysSql(aKey, aOrderNo), "查询支付明细失败：");
}

QString TAppDMPages::SetOrderOffLineSql(const TShopKey &aKey, const QString &aOrderNo, const TStoreOffLine &aStore,
                                        bool aDelivered)
{
    // Describes the order with its full number, whereas the where clause uses the number cut to
    // the column's width.
    const QString row = QStringLiteral("order_no=") + SqlQuoted(aOrderNo);
    // With aDelivered false the delivery status is left as it is, not set back to 0. The branch
    // and operator names in aStore are not written to the order.
    return QStringLiteral("update ecp_t_order set ") +
           (aDelivered ? QStringLiteral("delivery_status=1,") : QStringLiteral(" ")) + QStringLiteral("branch_no=") +
           qf("ecp_t_order", "branch_no", aStore.BranchNo, row) + QStringLiteral(",store_no=") +
           qf("ecp_t_order", "store_no", aStore.StoreNo, row) + QStringLiteral(",jh_no=") +
           qf("ecp_t_order", "jh_no", aStore.JhNo, row) + QStringLiteral(",oper_id=") +
           qf("ecp_t_order", "oper_id", aStore.OperId, row) + QStringLiteral(" where ") +
           shopWhere("ecp_t_order", aKey) + QStringLiteral(" and order_no=") + qf("ecp_t_order", "order_no", aOrderNo);
}

TWrite TAppDMPages::SetOrderOffLine(QString &aErro, const TShopKey &aKey, const QString &aOrderNo,
                                    const TStoreOffLine &aStore, bool aDelivered)
{
    return Write(aErro, SetOrderOffLineSql(aKey, aOrderNo, aStore, aDelivered), "更新订单线下门店失败：");
}

// ---- shop overview and pick-up sites ---------------------------------------------------------------

QStringList TAppDMPages::GetShopOrderCountsSql(const TShopKey &aKey, const QDateTime &aNow)
{
    // A date without a time reads as midnight, so at 15:30 the range runs from 00:00:00 to
    // 15:30:00 of the same day.
    const QString d = SqlQuoted(aNow.toString(QStringLiteral("yyyy-MM-dd")));
    const QString n = SqlQuoted(aNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const QString base =
        QStringLiteral("select count(order_no) as num from ecp_t_order where ") + shopWhere("ecp_t_order", aKey);
    const QString today = QStringLiteral(" between ") + d + QStringLiteral(" and ") + n;
    // The order of the four statements is fixed: GetShopOrderCounts assigns the results by
    // position. The first counts undelivered orders of any day; the others are limited to today,
    // by order_date or, for finished orders, by receiver_date.
    return {base + QStringLiteral(" and delivery_status=0"), base + QStringLiteral(" and order_date") + today,
            base + QStringLiteral(" and order_status=2 and receiver_date") + today,
            base + QStringLiteral(" and soft_refund_no<>'' and order_date") + today};
}

bool TAppDMPages::GetShopOrderCounts(QString &aErro, const TShopKey &aKey, const QDateTime &aNow,
                                     TShopOrderCounts &aCounts)
{
    // Reset first, so that after a failed query the counts already read are kept and the rest hold
    // their initial values.
    aCounts = TShopOrderCounts();
    // One target for each statement of GetShopOrderCountsSql, in the same order; adding a count
    // means extending both lists.
    qint64 *const counts[] = {&aCounts.ToDeliver, &aCounts.PlacedToday, &aCounts.FinishedToday, &aCounts.RefundedToday};
    const QStringList sqls = GetShopOrderCountsSql(aKey, aNow);
    for (int i = 0; i < sqls.size(); ++i) {
        TKvMemTable qry;
        if (!Read(aErro, qry, sqls[i], "查询店铺订单数失败："))
            return false;
        *counts[i] = qry.RecordCount() > 0 ? qry.Value(0, QStringLiteral("num")).toLongLong() : 0;
    }
    return true;
}

QString TAppDMPages::SetStoreOffLineSql(const TShopKey &aKey, qint64 aStoreId, const TStoreOffLine &aStore)
{
    // The back office's names may be wider than the store's columns: cut as the downloads cut.
    const QString row = QStringLiteral("store_id=") + QString::number(aStoreId);
    // Ties the table and the row description to each value, so the assignments below name only the
    // column and the text.
    const auto t = [&row](const char *aColumn, const QString &aText) {
        return qf("ecp_t_store", aColumn, aText, row);
    };
    // These are the columns that GetOrderListSql shows as sign_ columns, so a new assignment is
    // seen on the store's existing orders too.
    return QStringLiteral("update ecp_t_store set branch_no=") + t("branch_no", aStore.BranchNo) +
           QStringLiteral(",branch_name=") + t("branch_name", aStore.BranchName) + QStringLiteral(",branch_store_no=") +
           t("branch_store_no", aStore.StoreNo) + QStringLiteral(",branch_jh_no=") + t("branch_jh_no", aStore.JhNo) +
           QStringLiteral(",branch_oper_id=") + t("branch_oper_id", aStore.OperId) +
           QStringLiteral(",branch_oper_name=") + t("branch_oper_name", aStore.OperName) + QStringLiteral(" where ") +
           shopWhere("ecp_t_store", aKey) + QStringLiteral(" and store_id=") + QString::number(aStoreId);
}

TWrite TAppDMPages::SetStoreOffLine(QString &aErro, const TShopKey &aKey, qint64 aStoreId, const TStoreOffLine &aStore)
{
    return Write(aErro, SetStoreOffLineSql(aKey, aStoreId, aStore), "对应线下门店失败：");
}

QString TAppDMPages::GetPickupSitesSql(const TShopKey &aKey)
{
    return QStringLiteral("select * from ecp_t_pickup_site where ") + shopWhere("ecp_t_pickup_site", aKey) +
           QStringLiteral(" order by site_id");
}

bool TAppDMPages::GetPickupSites(QString &aErro, const TShopKey &aKey, TKvMemTable &aData)
{
    return Read(aErro, aData, GetPickupSitesSql(aKey), "查询店铺自提点失败：");
}

// ---- items page ------------------------------------------------------------------------------------

QString TAppDMPages::GetShopClassifiesSql(const TShopKey &aKey)
{
    // Without an order by the rows come in no guaranteed order.
    return QStringLiteral("select * from ecp_t_item_classify where ") + shopWhere("ecp_t_item_classify", aKey);
}

bool TAppDMPages::GetShopClassifies(QString &aErro, const TShopKey &aKey, TKvMemTable &aData)
{
    return Read(aErro, aData, GetShopClassifiesSql(aKey), "查询商品分组失败：");
}

QString TAppDMPages::GetShopSpusSql(const TShopKey &aKey, const TSpuFilter &aFilter)
{
    // Lists one row per SPU: rows with sku_flag 1 are its SKUs and come from GetSpuSkusSql, while
    // a null flag counts as an SPU. The extra column spu joins id and name, as in "100 Shirt", cut
    // to 255 characters.
    QString sql = QStringLiteral("select cast(spu_id+' '+spu_name as varchar(255)) spu,a.* from ecp_t_item_info a  "
                                 "where isnull(sku_flag,0)=0 and ") +
                  shopWhere("ecp_t_item_info", aKey, QStringLiteral("a"));
    // A group id is one item of the comma list: "12" never matches a row of group "112".
    if (!aFilter.ClassifyId.isEmpty())
        sql += QStringLiteral(" and ") + SqlListHasItem(QStringLiteral("a.classify_ids"), aFilter.ClassifyId);
    // Null and empty both mean unbound; UnbindSpuSql writes the empty text.
    if (aFilter.UnboundOnly)
        sql += QStringLiteral(" and isnull(a.item_no,'')='' ");
    // The search sees only the SPU rows, so a code held just by a SKU row does not bring up its
    // SPU.
    const QString t = aFilter.Text.trimmed();
    if (!t.isEmpty()) {
        const QString l = SqlLikeContains(t);
        sql += QStringLiteral(" and (spu_name like ") + l + QStringLiteral(" or sku_code like ") + l +
               QStringLiteral(" or sku_name like ") + l + QStringLiteral(")");
    }
    return sql + QStringLiteral(" order by last_down_date desc");
}

bool TAppDMPages::GetShopSpus(QString &aErro, const TShopKey &aKey, const TSpuFilter &aFilter, TKvMemTable &aData)
{
    return Read(aErro, aData, GetShopSpusSql(aKey, aFilter), "查询网店商品失败：");
}

QString TAppDMPages::GetImportSpusSql(const TShopKey &aKey, bool aDefSelect, const QString &aClassifyId)
{
    // The constant 1 or 0 gives each row its starting select_tag. Apart from that this is the
    // unbound list of GetShopSpusSql without the text search.
    QString sql = QStringLiteral("select ") + (aDefSelect ? QStringLiteral("1") : QStringLiteral("0")) +
                  QStringLiteral(" as select_tag,cast(spu_id+' '+spu_name as varchar(255)) spu,a.* "
                                 " from ecp_t_item_info a  where isnull(sku_flag,0)=0 and ") +
                  shopWhere("ecp_t_item_info", aKey, QStringLiteral("a")) +
                  QStringLiteral(" and isnull(a.item_no,'')='' ");
    // Group 12 does not take the SPUs of group 123.
    if (!aClassifyId.isEmpty())
        sql += QStringLiteral(" and ") + SqlListHasItem(QStringLiteral("a.classify_ids"), aClassifyId);
    return sql + QStringLiteral(" order by last_down_date desc");
}

bool TAppDMPages::GetImportSpus(QString &aErro, const TShopKey &aKey, bool aDefSelect, const QString &aClassifyId,
                                TKvMemTable &aData)
{
    return Read(aErro, aData, GetImportSpusSql(aKey, aDefSelect, aClassifyId), "查询网店商品失败：");
}

QString TAppDMPages::GetSpuSkusSql(const TShopKey &aKey, const QString &aSpuId)
{
    // The counterpart of the SPU lists: sku_flag=1 leaves out the SPU's own row.
    return QStringLiteral("select * from ecp_t_item_info where sku_flag=1 and ") + spuWhere(aKey, aSpuId);
}

bool TAppDMPages::GetSpuSkus(QString &aErro, const TShopKey &aKey, const QString &aSpuId, TKvMemTable &aData)
{
    return Read(aErro, aData, GetSpuSkusSql(aKey, aSpuId), "查询商品SKU失败：");
}

QString TAppDMPages::BindSpuSql(const TShopKey &aKey, const QString &aSpuId, const TItemBinding &aItem)
{
    // Writes the SPU's row and all its SKU rows together. Colour and size are set to their
    // defaults on each of them, so the choices made earlier with BindSkuProp are lost and have to
    // be made after this step.
    return QStringLiteral("update ecp_t_item_info set ") +
           bindingSet(aItem, QStringLiteral("spu_id=") + SqlQuoted(aSpuId)) +
           QStringLiteral(",color_no='0',color_name='',batch_no='0',cm_no='0',cm_name='0' where ") +
           spuWhere(aKey, aSpuId);
}

TWrite TAppDMPages::BindSpu(QString &aErro, const TShopKey &aKey, const QString &aSpuId, const TItemBinding &aItem)
{
    return Write(aErro, BindSpuSql(aKey, aSpuId, aItem), "对应线上商品失败：");
}

QString TAppDMPages::UnbindSpuSql(const TShopKey &aKey, const QString &aSpuId)
{
    // Empties item_no on the SPU's row and its SKU rows, which makes them unbound again for the
    // lists and for the automatic binding.
    return QStringLiteral("update ecp_t_item_info set item_no='',item_subno='',item_name='',"
                          "item_barcode='',color_no='',color_name='',cm_no='',cm_name='' where ") +
           spuWhere(aKey, aSpuId);
}

TWrite TAppDMPages::UnbindSpu(QString &aErro, const TShopKey &aKey, const QString &aSpuId)
{
    return Write(aErro, UnbindSpuSql(aKey, aSpuId), "解除对应线上商品失败：");
}

QString TAppDMPages::BindSkuPropSql(const TShopKey &aKey, const QString &aSpuId, const QString &aSkuId, TSkuProp aProp,
                                    const QString &aNo, const QString &aName)
{
    // One call writes either the colour pair or the size pair and leaves the other alone. The
    // column names are picked from fixed texts, and the same name also gives the width its value
    // is cut to.
    const bool color = aProp == TSkuProp::Color;
    const char *no = color ? "color_no" : "cm_no";
    const char *name = color ? "color_name" : "cm_name";
    const QString row = QStringLiteral("sku_id=") + SqlQuoted(aSkuId);
    return QStringLiteral("update ecp_t_item_info set ") + QLatin1String(no) + QLatin1Char('=') +
           itemText(no, aNo, row) + QLatin1Char(',') + QLatin1String(name) + QLatin1Char('=') +
           itemText(name, aName, row) + QStringLiteral(" where ") + spuWhere(aKey, aSpuId) +
           QStringLiteral(" and sku_id=") + qf("ecp_t_item_info", "sku_id", aSkuId);
}

TWrite TAppDMPages::BindSkuProp(QString &aErro, const TShopKey &aKey, const QString &aSpuId, const QString &aSkuId,
                                TSkuProp aProp, const QString &aNo, const QString &aName)
{
    // Only the heading of the log entry depends on the property.
    return Write(aErro, BindSkuPropSql(aKey, aSpuId, aSkuId, aProp, aNo, aName),
                 aProp == TSkuProp::Color ? "对应商品颜色失败：" : "对应商品尺码失败：");
}

QString TAppDMPages::GetAutoBindItemsSql(const TShopKey &aKey)
{
    // Pairs the shop's sku_code with the item_subno of the offline items. The inner join leaves
    // out rows without a match, and the item_no test leaves existing bindings alone. There is no
    // sku_flag test, so SPU and SKU rows are both bound.
    return QStringLiteral("select a.spu_id,a.sku_id,b.item_no,b.item_subno,b.item_name,b.item_barcode,b.prop_type,"
                          "b.item_stock_qty from ecp_t_item_info a inner join dbo.fn_ecp_get_item_stock(") +
           QString::number(aKey.SoftId) +
           QStringLiteral(",'','','','') b on a.sku_code=b.item_subno where isnull(a.item_no,'')='' and ") +
           shopWhere("ecp_t_item_info", aKey, QStringLiteral("a")) + QStringLiteral(" order by a.spu_id,a.sku_id");
}

QString TAppDMPages::AutoBindItemSql(const TShopKey &aKey, const QString &aSpuId, const QString &aSkuId,
                                     const TItemBinding &aItem, double aStockQty)
{
    // Names both ids, because several rows share the spu_id and a message has to point at one of
    // them.
    const QString row = QStringLiteral("spu_id=") + SqlQuoted(aSpuId) + QStringLiteral(" sku_id=") + SqlQuoted(aSkuId);
    // The stock is written with four decimals, a point and no exponent, whatever the system's
    // locale: 12.5 becomes 12.5000. Colour and size are not touched, unlike in BindSpuSql.
    return QStringLiteral("update ecp_t_item_info set ") + bindingSet(aItem, row) + QStringLiteral(",item_stock_qty=") +
           QString::number(aStockQty, 'f', 4) + QStringLiteral(" where ") + spuWhere(aKey, aSpuId) +
           QStringLiteral(" and sku_id=") + qf("ecp_t_item_info", "sku_id", aSkuId);
}

// Binds each match in a statement of its own, so one refused row does not hold up the others. With
// five matches and one refusal, Bound is 4, Refused holds one text and the method returns Refused.
TWrite TAppDMPages::AutoBindItems(QString &aErro, const TShopKey &aKey, TAutoBindResult &aResult)
{
    aResult = TAutoBindResult();
    TKvMemTable qry;
    if (!Read(aErro, qry, GetAutoBindItemsSql(aKey), "查询按商家编码对应的线下商品失败："))
        return TWrite::Refused; // nothing written; the page shows why
    // Stays Written when nothing matches, so an empty list is a success with Bound at 0.
    TWrite result = TWrite::Written;
    for (int r = 0; r < qry.RecordCount(); ++r) {
        const QString spu = text(qry, r, "spu_id");
        const QString sku = text(qry, r, "sku_id");
        const TItemBinding item{text(qry, r, "item_no"), text(qry, r, "item_subno"), text(qry, r, "item_name"),
                                text(qry, r, "item_barcode"), text(qry, r, "prop_type")};
        // Each row has its own error text; aErro is put together after the loop.
        QString erro;
        const double stock = qry.Value(r, QStringLiteral("item_stock_qty")).toDouble();
        const TWrite w = Write(erro, AutoBindItemSql(aKey, spu, sku, item, stock), "按商家编码对应线下商品失败：");
        if (w == TWrite::Written) {
            ++aResult.Bound;
            continue;
        }
        // Without a session the remaining rows would fail as well, so the loop ends here. aResult
        // still tells how many rows were bound before.
        if (w == TWrite::NoSession) {
            aErro = erro;
            return w;
        }
        aResult.Refused.append(spu + QLatin1Char('/') + sku + QStringLiteral("：") + erro);
        result = TWrite::Refused;
    }
    // Joins the refusals one to a line. When there are none this empties aErro, so no older text
    // is left in it.
    aErro = aResult.Refused.join(kCrLf);
    return result;
}

QString TAppDMPages::ClearShopItemsSql(const TShopKey &aKey)
{
    // Removes SPU and SKU rows alike. The bindings live in the same rows and go with them.
    return QStringLiteral("delete from ecp_t_item_info where ") + shopWhere("ecp_t_item_info", aKey);
}

TWrite TAppDMPages::ClearShopItems(QString &aErro, const TShopKey &aKey)
{
    return Write(aErro, ClearShopItemsSql(aKey), "清空线上商品失败：");
}

// ---- pattern texts ---------------------------------------------------------------------------------

QString SqlLike(const QString &aBefore, const QString &aText, const QString &aAfter)
{
    // Only aText is escaped; aBefore and aAfter go in as given, so a caller can put wildcards
    // there. The backslash is escaped too, otherwise one typed by the user would change the
    // meaning of the character after it.
    QString escaped;
    for (const QChar c : aText) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('[') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // Quoting comes after escaping and covers the whole pattern. For "5%" between two "%" the
    // result is '%5\%%' escape '\'. The escape clause is part of the text, so it has to stand
    // directly behind "like".
    return SqlQuoted(aBefore + escaped + aAfter) + QStringLiteral(" escape '\\'");
}

QString SqlLikeContains(const QString &aText)
{
    // An empty text would give '%%', which matches every value that is not null; the callers here
    // leave out the condition instead.
    return SqlLike(QStringLiteral("%"), aText, QStringLiteral("%"));
}

QString SqlListHasItem(const QString &aColumn, const QString &aItem)
{
    // Commas around both the list and the item make the match cover whole items. For item 7, the
    // list "17,7" becomes ",17,7," and ",7," is found at position 4, while "17,70" gives 0. A null
    // list gives null, so its row is not taken. aColumn goes in unquoted and has to be a column
    // name from the code, and the list must have no blanks around its commas.
    return QStringLiteral("charindex(") + SqlQuoted(QLatin1Char(',') + aItem + QLatin1Char(',')) +
           QStringLiteral(",','+") + aColumn + QStringLiteral("+',')>0");
}

} // namespace vantora
