/*
 * Turns query results into typed objects that own their values. GetList of a mapper makes one
 * record per row and passes it through Get to ReadRecord, which sees only the TKvObject base and
 * so depends on the names each class lists in KV_PROPS. The initialisers beside the fields supply
 * the values that remain where a column brings nothing. The mappers hold no state of their own, so
 * a result depends only on the dataset and the list handed in. The records carry no pointers to
 * each other; related rows are matched through shared key fields such as item_no or order_no.
 */
#pragma once
// The rows the windows list, one record per kind: rows of the client's own tables and of the
// back office's functions ("UnLine": the back office). A record's field is named like the
// column that fills it; a mapper copies rows of an open query into records:
//
//   TKvObjectList<TOxaStore> stores;
//   if (AppDM->GetStoreList(erro, platId, mrchId, shopId, qry) >= 0)
//       TOxaStoreHelper::GetList(qry, stores);
//
// Columns are matched by name regardless of case; when a query returns two columns of one name
// (a select * over a join), the first one fills the field. A NULL column leaves the field at 0,
// empty or false.
#include "foundation/JSONHelperUtil.h"
#include "foundation/KvObjectUtil.h"
#include "sync/AppVariableUtil.h"

namespace vantora {

// Copies the row aRow of aDataset into aRecord; false when a column's value does not convert
// to its field's type (the fields before it are filled).
bool ReadRecord(const TKvMemTable &aDataset, int aRow, TKvObject &aRecord);

// The two class operations of every mapper.
template<class T>
class TRecordHelper : public TObjHelper
{
public:
    // The null test comes first, so a null p gives false without the dataset being touched. A
    // false can therefore mean a missing target as well as a column that did not convert, and in
    // the second case *p is partly filled and should not be used as a whole row.
    static bool Get(const TKvMemTable &aDataset, int aRow, T *p) { return p && ReadRecord(aDataset, aRow, *p); }
    // Replaces the list's records by one per row; false when a row did not read, with the rows
    // before it kept in the list.
    static bool GetList(const TKvMemTable &aDataset, TKvObjectList<T> &aList)
    {
        // Clearing before the loop means the old records are gone even when the first row fails to
        // read. Pointers taken from the list earlier must not be used after this call.
        aList.clear();
        for (int r = 0; r < aDataset.RecordCount(); ++r) {
            // A fresh record for each row keeps a NULL column from showing the value of the row
            // before. Until the push the unique_ptr owns it, so the early return below also frees
            // the half-filled record.
            auto rec = std::make_unique<T>();
            if (!Get(aDataset, r, rec.get()))
                return false;
            // Ownership passes to the list here, after the row has read completely. If the third
            // of five rows fails, the list holds exactly two records.
            aList.push_back(std::move(rec));
        }
        // Also reached for a dataset without rows: an empty list with true means nothing was
        // found, an empty list with false means the first row did not read.
        return true;
    }
};

// Named like TOXAItem (platform/OxaClassesUtil.h) but for case, the neutral object of ecp_t_item_info.
class TOxaitem : public TKvObject
{
    KV_OBJECT(TOxaitem, TKvObject)
public:
    // A 64-bit integer here and in the SKU and store records, but a double in the pick-up site and
    // order records. Convert deliberately when comparing across them: a double holds whole numbers
    // exactly only up to 9007199254740992.
    qint64 soft_id = 0;
    int plat_id = 0;
    QString mrch_id;
    QString shop_id;
    QString spu_id;
    QString spu_code;
    int sku_flag = 0;
    QString sku_id;
    QString sku_code;
    QString spu_name;
    QString sku_name;
    QString category_id;
    QString classify_ids;
    QString classifys;
    // Two stock figures sit in this record, sku_stock_qty and item_stock_qty, each filled from its
    // own column. Both start at 0, so a NULL stock cannot be told from a real stock of zero
    // afterwards.
    double sku_stock_qty = 0;
    double sale_price = 0;
    QString img_uri;
    QString img_file;
    QString spu_view_url;
    QString item_no;
    QString item_subno;
    QString item_name;
    QString item_barcode;
    QString prop_type;
    QString batch_no;
    QString color_no;
    QString cm_no;
    double item_stock_qty = 0;
    TDateTime last_down_date;
    int select_tag = 0;
    // C++ cannot list a class's members at run time, so a field that is declared but missing here
    // is out of reach for ReadRecord and keeps its initial value. Adding or renaming a column
    // therefore means changing the declaration and this list together.
    KV_PROPS(KV_FIELDS(soft_id, plat_id, mrch_id, shop_id, spu_id, spu_code, sku_flag, sku_id, sku_code, spu_name,
                       sku_name, category_id, classify_ids, classifys, sku_stock_qty, sale_price, img_uri, img_file,
                       spu_view_url, item_no, item_subno, item_name, item_barcode, prop_type, batch_no, color_no, cm_no,
                       item_stock_qty, last_down_date, select_tag))
};

// A narrower row than TOxaitem: it leaves out the category, picture and price fields, and adds the
// colour and cm names and the quantity to push. The two classes are unrelated in C++, so a list of
// one cannot be passed where the other is expected.
class TOxaItemSku : public TKvObject
{
    KV_OBJECT(TOxaItemSku, TKvObject)
public:
    qint64 soft_id = 0;
    int plat_id = 0;
    QString mrch_id;
    QString shop_id;
    QString spu_id;
    QString spu_code;
    QString sku_id;
    QString sku_code;
    QString sku_name;
    QString item_no;
    QString item_subno;
    QString item_name;
    QString batch_no;
    QString color_no;
    QString color_name;
    QString cm_no;
    QString cm_name;
    double sku_stock_qty = 0;
    int select_tag = 0;
    // Separate from sku_stock_qty, and kept as a double so that fractions survive in the record.
    // The worker's stock upload reads a column of this same name straight from its query and
    // rounds it there, so 2.5 here goes out as 2.
    double push_stock_qty = 0;
    KV_PROPS(KV_FIELDS(soft_id, plat_id, mrch_id, shop_id, spu_id, spu_code, sku_id, sku_code, sku_name, item_no,
                       item_subno, item_name, batch_no, color_no, color_name, cm_no, cm_name, sku_stock_qty, select_tag,
                       push_stock_qty))
};

// Text keys only, which keeps codes with leading zeros intact: "01" and "1" stay different
// classes.
class TOxaUnLineItemCls : public TKvObject
{
    KV_OBJECT(TOxaUnLineItemCls, TKvObject)
public:
    QString cls_no;
    QString cls_pno;
    QString cls_name;
    KV_PROPS(KV_FIELDS(cls_no, cls_pno, cls_name))
};

// Unlike TOxaitem this row has no plat_id, mrch_id or shop_id, so nothing in it says which online
// shop it goes with. Code that pairs it with an online item has to bring those keys from
// elsewhere.
class TOxaUnLineItem : public TKvObject
{
    KV_OBJECT(TOxaUnLineItem, TKvObject)
public:
    QString item_no;
    QString item_subno;
    QString item_name;
    QString item_barcode;
    QString prop_type;
    QString unit_no;
    QString cls_no;
    QString brand_no;
    QString item_size;
    QString item_subname;
    double in_price = 0;
    double sale_price = 0;
    double vip_price = 0;
    double item_stock_qty = 0;
    QString remark;
    int select_tag = 0;
    KV_PROPS(KV_FIELDS(item_no, item_subno, item_name, item_barcode, prop_type, unit_no, cls_no, brand_no, item_size,
                       item_subname, in_price, sale_price, vip_price, item_stock_qty, remark, select_tag))
};

// item_no is repeated in each row, so the rows of several items can share one list and still be
// told apart. color_no alone does not identify a row across items.
class TOxaUnLineItemColor : public TKvObject
{
    KV_OBJECT(TOxaUnLineItemColor, TKvObject)
public:
    QString item_no;
    QString color_no;
    QString color_name;
    KV_PROPS(KV_FIELDS(item_no, color_no, color_name))
};

// Built like TOxaUnLineItemColor, with cm_no in the place of color_no; item_no and cm_no together
// tell the rows apart.
class TOxaUnLineItemCM : public TKvObject
{
    KV_OBJECT(TOxaUnLineItemCM, TKvObject)
public:
    QString item_no;
    QString cm_no;
    QString cm_name;
    KV_PROPS(KV_FIELDS(item_no, cm_no, cm_name))
};

// Begins with the three fields of TOxaUnLineItemCls and adds the category and classify pairs. A
// class whose query row has NULL in those columns arrives with empty texts, so test category_id or
// classify_id for empty before using it as a key.
class TOxaUnLineItemClsMap : public TKvObject
{
    KV_OBJECT(TOxaUnLineItemClsMap, TKvObject)
public:
    QString cls_no;
    QString cls_pno;
    QString cls_name;
    QString category_id;
    QString category_name;
    QString classify_id;
    QString classify_name;
    KV_PROPS(KV_FIELDS(cls_no, cls_pno, cls_name, category_id, category_name, classify_id, classify_name))
};

// store_id is 64-bit like the platform's store ids.
// Named like TOXAStore (platform/OxaClassesUtil.h) but for case, the neutral object of ecp_t_store.
class TOxaStore : public TKvObject
{
    KV_OBJECT(TOxaStore, TKvObject)
public:
    qint64 soft_id = 0;
    int plat_id = 0;
    QString mrch_id;
    QString shop_id;
    // Starts at 0, which is also what a NULL column leaves. The worker's stock upload likewise
    // turns a store id that is not a number into 0, so do not read 0 as the id of a particular
    // store.
    qint64 store_id = 0;
    QString store_acct;
    QString store_pwd;
    QString store_name;
    int store_type = 0;
    QString business_time;
    QString business_workdate;
    // The flags in this record are bools that start false, so a NULL column and a stored no look
    // the same here. Where the difference matters it has to be taken from the dataset.
    bool is_headstore = false;
    bool is_onbusiness = false;
    bool is_payonline = false;
    bool is_payoffline = false;
    bool is_onlyservice = false;
    bool is_recommend = false;
    QString tel;
    QString province_id;
    QString province_name;
    QString city_id;
    QString city_name;
    QString district_id;
    QString district_name;
    QString locate_detail;
    // 0 and 0 is both a valid point on the map and what two NULL columns leave, so check for it
    // before placing the store.
    double longitude = 0;
    double latitude = 0;
    // The branch_ fields are texts beside the platform's numeric store_id. branch_store_no is also
    // the column the stock upload takes as the warehouse when the settings name none, so each
    // store can draw on its own stock.
    QString branch_no;
    QString branch_name;
    QString branch_store_no;
    QString branch_jh_no;
    QString branch_oper_id;
    QString branch_oper_name;
    // A date no column fills stays at value 0. TObjHelper::GetJSON writes such a date as an empty
    // text, so it does not go out as a day in 1899.
    TDateTime create_date;
    TDateTime update_date;
    KV_PROPS(KV_FIELDS(soft_id, plat_id, mrch_id, shop_id, store_id, store_acct, store_pwd, store_name, store_type,
                       business_time, business_workdate, is_headstore, is_onbusiness, is_payonline, is_payoffline,
                       is_onlyservice, is_recommend, tel, province_id, province_name, city_id, city_name, district_id,
                       district_name, locate_detail, longitude, latitude, branch_no, branch_name, branch_store_no,
                       branch_jh_no, branch_oper_id, branch_oper_name, create_date, update_date))
};

// site_id and store_id are 64-bit: a double would round the platform's larger ids.
// Named like the window TOXAPicksite (windows/shop) but for case; the neutral object is TOXAPickupSite.
class TOxaPicksite : public TKvObject
{
    KV_OBJECT(TOxaPicksite, TKvObject)
public:
    // soft_id and is_use are typed apart from the neutral pick-up site (a double, a text).
    double soft_id = 0;
    int plat_id = 0;
    QString mrch_id;
    QString shop_id;
    // As an example of the rounding, 9007199254740993 stored in a double becomes 9007199254740992,
    // which would address another site.
    qint64 site_id = 0;
    QString site_name;
    qint64 store_id = 0;
    QString business_time;
    QString business_workdate;
    // Being a text it has three kinds of content to handle: empty for NULL, and whatever the
    // column stores for yes and for no. Compare its content; a test for non-empty would also
    // accept a stored no.
    QString is_use;
    QString tel;
    QString province_id;
    QString province_name;
    QString city_id;
    QString city_name;
    QString district_id;
    QString district_name;
    QString locate_detail;
    double longitude = 0;
    double latitude = 0;
    KV_PROPS(KV_FIELDS(soft_id, plat_id, mrch_id, shop_id, site_id, site_name, store_id, business_time,
                       business_workdate, is_use, tel, province_id, province_name, city_id, city_name, district_id,
                       district_name, locate_detail, longitude, latitude))
};

// type_no is the key that TOxaUnLineVIP repeats.
class TOxaUnLineVIPType : public TKvObject
{
    KV_OBJECT(TOxaUnLineVIPType, TKvObject)
public:
    QString type_no;
    QString type_name;
    QString lv_code;
    KV_PROPS(KV_FIELDS(type_no, type_name, lv_code))
};

// Carries type_name and lv_code along with type_no, so a list of members can be shown without a
// second lookup in the type rows. The copies date from the query and do not follow later changes
// to a TOxaUnLineVIPType record.
class TOxaUnLineVIP : public TKvObject
{
    KV_OBJECT(TOxaUnLineVIP, TKvObject)
public:
    QString vip_no;
    QString vip_name;
    QString type_no;
    QString type_name;
    QString lv_code;
    QString sex;
    TDateTime birthday1;
    TDateTime birthday2;
    QString mobile;
    QString addr;
    double points = 0;
    double total_points = 0;
    double balance = 0;
    double total_amount = 0;
    QString openid;
    KV_PROPS(KV_FIELDS(vip_no, vip_name, type_no, type_name, lv_code, sex, birthday1, birthday2, mobile, addr, points,
                       total_points, balance, total_amount, openid))
};

// store_id is 64-bit like the platform's store ids.
// An order head. Named like TOXAOrder (platform/OxaClassesUtil.h) but for case, which is a whole order.
class TOxaOrder : public TKvObject
{
    KV_OBJECT(TOxaOrder, TKvObject)
public:
    // A double here but a qint64 in TOxaStore and TOxaitem. Whole values stay exact up to
    // 9007199254740992; cast to qint64 before printing, as the default number format of a double
    // switches to an exponent for long values.
    double soft_id = 0;
    int plat_id = 0;
    QString mrch_id;
    QString shop_id;
    // The platform's numeric id. store_no further down is a separate text column, so the two must
    // not be compared or exchanged.
    qint64 store_id = 0;
    QString store_name;
    QString order_no;
    QString order_type;
    QString order_source;
    int order_status = 0;
    QString order_status_desc;
    int order_flag = 0;
    QString order_flag_memo;
    QString order_remark;
    TDateTime order_date;
    double order_item_amt = 0;
    double order_discount = 0;
    QString vip_id;
    double vip_pay_amt = 0;
    // The whole-number count, while vip_pay_integral_amt beside it is the amount and may have
    // fractions. Only the second belongs in a sum with the other amounts.
    int vip_pay_integral = 0;
    double vip_pay_integral_amt = 0;
    QString coupons_no;
    double coupon_pay_amt = 0;
    int pay_online = 0;
    int pay_status = 0;
    double payable_amt = 0;
    double payment_amt = 0;
    TDateTime pay_date;
    QString cust_id;
    QString cust_plat_id;
    QString cust_nick;
    QString sender_name;
    QString sender_tel;
    QString sender_addr;
    QString receiver_name;
    QString receiver_tel;
    QString receiver_prov;
    QString receiver_city;
    QString receiver_area;
    QString receiver_addr;
    TDateTime receiver_date;
    int delivery_type = 0;
    int delivery_status = 0;
    QString delivery_fee_type;
    double delivery_fee = 0;
    TDateTime delivery_date;
    QString delivery_company;
    QString delivery_no;
    QString delivery_man;
    QString delivery_tel;
    QString zt_code;
    QString zt_qrcode;
    QString zt_shop_id;
    // The refund fields sit in the order head itself, so one record holds one refund number,
    // status and amount. Returns of single lines are carried by the return_ fields of
    // TOxaOrderDetail.
    QString refund_no;
    QString refund_type;
    int refund_status = 0;
    QString refund_status_desc;
    TDateTime refund_apply_date;
    double refund_amt = 0;
    QString refund_reason;
    TDateTime refund_date;
    double ret_delivery_fee = 0;
    QString ret_delivery_company;
    QString ret_delivery_no;
    // The soft_ numbers are texts of their own beside order_no and refund_no. Empty means the
    // column was NULL or blank, so test for that before looking anything up by them.
    QString soft_order_no;
    QString soft_refund_no;
    QString branch_no;
    QString store_no;
    QString jh_no;
    QString oper_id;
    // A second set beside branch_no, store_no, jh_no and oper_id. The prefix matters: had both
    // sets the same column names, only the first would ever reach a field.
    QString sign_branch_no;
    QString sign_branch_name;
    QString sign_store_no;
    QString sign_jh_no;
    QString sign_oper_id;
    QString sign_oper_name;
    TDateTime create_date;
    TDateTime update_date;
    KV_PROPS(KV_FIELDS(soft_id, plat_id, mrch_id, shop_id, store_id, store_name, order_no, order_type, order_source,
                       order_status, order_status_desc, order_flag, order_flag_memo, order_remark, order_date,
                       order_item_amt, order_discount, vip_id, vip_pay_amt, vip_pay_integral, vip_pay_integral_amt,
                       coupons_no, coupon_pay_amt, pay_online, pay_status, payable_amt, payment_amt, pay_date, cust_id,
                       cust_plat_id, cust_nick, sender_name, sender_tel, sender_addr, receiver_name, receiver_tel,
                       receiver_prov, receiver_city, receiver_area, receiver_addr, receiver_date, delivery_type,
                       delivery_status, delivery_fee_type, delivery_fee, delivery_date, delivery_company, delivery_no,
                       delivery_man, delivery_tel, zt_code, zt_qrcode, zt_shop_id, refund_no, refund_type,
                       refund_status, refund_status_desc, refund_apply_date, refund_amt, refund_reason, refund_date,
                       ret_delivery_fee, ret_delivery_company, ret_delivery_no, soft_order_no, soft_refund_no,
                       branch_no, store_no, jh_no, oper_id, sign_branch_no, sign_branch_name, sign_store_no, sign_jh_no,
                       sign_oper_id, sign_oper_name, create_date, update_date))
};

// Named like TOXAOrderDetail (platform/OxaClassesUtil.h) but for case, the neutral object of ecp_t_order_detail.
class TOxaOrderDetail : public TKvObject
{
    // Has no shop_id, so a line finds its TOxaOrder by plat_id, mrch_id and order_no together.
    KV_OBJECT(TOxaOrderDetail, TKvObject)
public:
    double soft_id = 0;
    int plat_id = 0;
    QString mrch_id;
    QString order_no;
    QString spu_id;
    QString spu_code;
    QString sku_id;
    QString sku_code;
    QString sku_name;
    double sale_price = 0;
    // Quantities are doubles, so parts of a unit such as 0.5 are kept. Compare with a tolerance
    // instead of testing for equality after arithmetic.
    double sub_qty = 0;
    double sub_price = 0;
    double sub_amt = 0;
    QString item_no;
    QString item_subno;
    QString item_name;
    QString item_barcode;
    QString batch_no;
    QString color_no;
    QString color_name;
    QString cm_no;
    QString cm_name;
    double item_stock_qty = 0;
    QString img_uri;
    QString remark;
    QString return_id;
    double return_qty = 0;
    int return_type = 0;
    int return_status = 0;
    QString soft_return_id;
    KV_PROPS(KV_FIELDS(soft_id, plat_id, mrch_id, order_no, spu_id, spu_code, sku_id, sku_code, sku_name, sale_price,
                       sub_qty, sub_price, sub_amt, item_no, item_subno, item_name, item_barcode, batch_no, color_no,
                       color_name, cm_no, cm_name, item_stock_qty, img_uri, remark, return_id, return_qty, return_type,
                       return_status, soft_return_id))
};

// Named like TOXAOrderPay (platform/OxaClassesUtil.h) but for case, the neutral object of ecp_t_order_pay.
class TOxaOrderPay : public TKvObject
{
    // Like the detail line it lacks a shop_id and belongs to its order through plat_id, mrch_id
    // and order_no. Being a row of its own, it allows an order to have more than one payment, each
    // with its own pay_amt and pay_date.
    KV_OBJECT(TOxaOrderPay, TKvObject)
public:
    double soft_id = 0;
    int plat_id = 0;
    QString mrch_id;
    QString order_no;
    QString pay_id;
    QString pay_code;
    QString pay_name;
    QString pay_thirdno;
    double pay_amt = 0;
    TDateTime pay_date;
    KV_PROPS(KV_FIELDS(soft_id, plat_id, mrch_id, order_no, pay_id, pay_code, pay_name, pay_thirdno, pay_amt, pay_date))
};

// Its store_no is a text, unlike the 64-bit store_id of TOxaStore.
class TOxaUnLineStore : public TKvObject
{
    KV_OBJECT(TOxaUnLineStore, TKvObject)
public:
    QString store_no;
    QString store_name;
    KV_PROPS(KV_FIELDS(store_no, store_name))
};

using POxaitem = TOxaitem *;
using POxaItemSku = TOxaItemSku *;
using POxaUnLineItemCls = TOxaUnLineItemCls *;
using POxaUnLineItem = TOxaUnLineItem *;
using POxaUnLineItemColor = TOxaUnLineItemColor *;
using POxaUnLineItemCM = TOxaUnLineItemCM *;
using POxaUnLineItemClsMap = TOxaUnLineItemClsMap *;
using POxaStore = TOxaStore *;
using POxaPicksite = TOxaPicksite *;
using POxaUnLineVIPType = TOxaUnLineVIPType *;
using POxaUnLineVIP = TOxaUnLineVIP *;
using POxaOrder = TOxaOrder *;
using POxaOrderDetail = TOxaOrderDetail *;
using POxaOrderPay = TOxaOrderPay *;
using POxaUnLineStore = TOxaUnLineStore *;

// The mappers are empty on purpose: each binds a name to one record type and inherits Get and
// GetList, so a fix in TRecordHelper reaches them all. The deleted constructor of TObjHelper rules
// out instances; call them through the class name.
class TOxaitemHelper : public TRecordHelper<TOxaitem>
{
};
class TOxaItemSkuHelper : public TRecordHelper<TOxaItemSku>
{
};
class TOxaUnLineItemClsHelper : public TRecordHelper<TOxaUnLineItemCls>
{
};
class TOxaUnLineItemHelper : public TRecordHelper<TOxaUnLineItem>
{
};
class TOxaUnLineItemColorHelper : public TRecordHelper<TOxaUnLineItemColor>
{
};
class TOxaUnLineItemCMHelper : public TRecordHelper<TOxaUnLineItemCM>
{
};
class TOxaUnLineItemClsMapHelper : public TRecordHelper<TOxaUnLineItemClsMap>
{
};
// Takes only a TKvObjectList<TOxaStore>; a list of the platform's TOXAStore, which differs by case
// alone, does not compile here.
class TOxaStoreHelper : public TRecordHelper<TOxaStore>
{
};
class TOxaPicksiteHelper : public TRecordHelper<TOxaPicksite>
{
};
class TOxaUnLineVIPTypeHelper : public TRecordHelper<TOxaUnLineVIPType>
{
};
class TOxaUnLineVIPHelper : public TRecordHelper<TOxaUnLineVIP>
{
};
// Reads heads only. Details and payments need their own queries and the two mappers below, joined
// afterwards by the order's keys.
class TOxaOrderHelper : public TRecordHelper<TOxaOrder>
{
};
class TOxaOrderDetailHelper : public TRecordHelper<TOxaOrderDetail>
{
};
class TOxaOrderPayHelper : public TRecordHelper<TOxaOrderPay>
{
};
class TOxaUnLineStoreHelper : public TRecordHelper<TOxaUnLineStore>
{
};

} // namespace vantora
