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
#include "platform/OxaColumnsUtil.h"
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
    static bool Get(const TKvMemTable &aDataset, int aRow, T *p) { return p && ReadRecord(aDataset, aRow, *p); }
    // Replaces the list's records by one per row; false when a row did not read, with the rows
    // before it kept in the list.
    static bool GetList(const TKvMemTable &aDataset, TKvObjectList<T> &aList)
    {
        aList.clear();
        for (int r = 0; r < aDataset.RecordCount(); ++r) {
            auto rec = std::make_unique<T>();
            if (!Get(aDataset, r, rec.get()))
                return false;
            aList.push_back(std::move(rec));
        }
        return true;
    }
};

class TOxaitem : public TKvObject
{
    KV_OBJECT(TOxaitem, TKvObject)
public:
    OXA_COLS_ITEM_KEY(OXA_MEMBER)
    QString classifys;
    OXA_COLS_ITEM_SALE(OXA_MEMBER)
    QString prop_type;
    QString batch_no;
    QString color_no;
    QString cm_no;
    double item_stock_qty = 0;
    TDateTime last_down_date;
    int select_tag = 0;
    KV_PROPS(OXA_COLS_ITEM_KEY(OXA_FIELD) KV_FIELD(classifys),
             OXA_COLS_ITEM_SALE(OXA_FIELD)
                 KV_FIELDS(prop_type, batch_no, color_no, cm_no, item_stock_qty, last_down_date, select_tag))
};

class TOxaItemSku : public TKvObject
{
    KV_OBJECT(TOxaItemSku, TKvObject)
public:
    OXA_COLS_ITEM_SPU_KEY(OXA_MEMBER)
    QString sku_id;
    QString sku_code;
    QString sku_name;
    QString item_no;
    QString item_subno;
    QString item_name;
    QString batch_no;
    OXA_COLS_ITEM_COLOR_SIZE(OXA_MEMBER)
    double sku_stock_qty = 0;
    int select_tag = 0;
    double push_stock_qty = 0;
    KV_PROPS(OXA_COLS_ITEM_SPU_KEY(OXA_FIELD)
                 KV_FIELDS(sku_id, sku_code, sku_name, item_no, item_subno, item_name, batch_no),
             OXA_COLS_ITEM_COLOR_SIZE(OXA_FIELD) KV_FIELDS(sku_stock_qty, select_tag, push_stock_qty))
};

class TOxaUnLineItemCls : public TKvObject
{
    KV_OBJECT(TOxaUnLineItemCls, TKvObject)
public:
    QString cls_no;
    QString cls_pno;
    QString cls_name;
    KV_PROPS(KV_FIELDS(cls_no, cls_pno, cls_name))
};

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

class TOxaUnLineItemColor : public TKvObject
{
    KV_OBJECT(TOxaUnLineItemColor, TKvObject)
public:
    QString item_no;
    QString color_no;
    QString color_name;
    KV_PROPS(KV_FIELDS(item_no, color_no, color_name))
};

class TOxaUnLineItemCM : public TKvObject
{
    KV_OBJECT(TOxaUnLineItemCM, TKvObject)
public:
    QString item_no;
    QString cm_no;
    QString cm_name;
    KV_PROPS(KV_FIELDS(item_no, cm_no, cm_name))
};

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
class TOxaStore : public TKvObject
{
    KV_OBJECT(TOxaStore, TKvObject)
public:
    OXA_COLS_STORE_HEAD(OXA_MEMBER)
    OXA_COLS_PLACE(OXA_MEMBER)
    OXA_COLS_STORE_BINDING(OXA_MEMBER)
    KV_PROPS(OXA_COLS_STORE_HEAD(OXA_FIELD) OXA_COLS_PLACE(OXA_FIELD) OXA_COLS_STORE_BINDING(OXA_FIELD))
};

// site_id and store_id are 64-bit: a double would round the platform's larger ids.
class TOxaPicksite : public TKvObject
{
    KV_OBJECT(TOxaPicksite, TKvObject)
public:
    // soft_id and is_use are typed apart from the neutral pick-up site (a double, a text).
    double soft_id = 0;
    OXA_COLS_SITE_HEAD(OXA_MEMBER)
    QString is_use;
    OXA_COLS_PLACE(OXA_MEMBER)
    KV_PROPS(KV_FIELD(soft_id), OXA_COLS_SITE_HEAD(OXA_FIELD) KV_FIELD(is_use), OXA_COLS_PLACE(OXA_FIELD))
};

class TOxaUnLineVIPType : public TKvObject
{
    KV_OBJECT(TOxaUnLineVIPType, TKvObject)
public:
    QString type_no;
    QString type_name;
    QString lv_code;
    KV_PROPS(KV_FIELDS(type_no, type_name, lv_code))
};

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
class TOxaOrder : public TKvObject
{
    KV_OBJECT(TOxaOrder, TKvObject)
public:
    OXA_COLS_ORDER_KEY(OXA_MEMBER)
    QString store_name;
    OXA_COLS_ORDER_HEAD(OXA_MEMBER)
    OXA_COLS_ORDER_REFUND(OXA_MEMBER)
    OXA_COLS_ORDER_BINDING(OXA_MEMBER)
    QString sign_branch_no;
    QString sign_branch_name;
    QString sign_store_no;
    QString sign_jh_no;
    QString sign_oper_id;
    QString sign_oper_name;
    TDateTime create_date;
    TDateTime update_date;
    KV_PROPS(OXA_COLS_ORDER_KEY(OXA_FIELD) KV_FIELD(store_name),
             OXA_COLS_ORDER_HEAD(OXA_FIELD) OXA_COLS_ORDER_REFUND(OXA_FIELD) OXA_COLS_ORDER_BINDING(OXA_FIELD)
                 KV_FIELDS(sign_branch_no, sign_branch_name, sign_store_no, sign_jh_no, sign_oper_id, sign_oper_name,
                           create_date, update_date))
};

class TOxaOrderDetail : public TKvObject
{
    KV_OBJECT(TOxaOrderDetail, TKvObject)
public:
    OXA_COLS_ORDER_LINE(OXA_MEMBER)
    QString item_no;
    QString item_subno;
    QString item_name;
    QString item_barcode;
    QString batch_no;
    OXA_COLS_ITEM_COLOR_SIZE(OXA_MEMBER)
    double item_stock_qty = 0;
    OXA_COLS_ORDER_LINE_RETURN(OXA_MEMBER)
    KV_PROPS(OXA_COLS_ORDER_LINE(OXA_FIELD) KV_FIELDS(item_no, item_subno, item_name, item_barcode, batch_no),
             OXA_COLS_ITEM_COLOR_SIZE(OXA_FIELD) KV_FIELD(item_stock_qty), OXA_COLS_ORDER_LINE_RETURN(OXA_FIELD))
};

// Named like TOXAOrderPay (platform/OxaClassesUtil.h) but for case, the neutral object of ecp_t_order_pay.
class TOxaOrderPay : public TKvObject
{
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
