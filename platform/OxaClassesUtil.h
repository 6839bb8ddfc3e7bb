#pragma once
// The platform-neutral data objects that the rest of the client sees in place of the platform's
// wire classes. Each property is named like the back-office column that stores it, in the order
// the upsert builder visits them; the values start at zero, empty, false or no date. A list owns
// its elements, and an order its head, lines and payments.
#include "foundation/KvObjectUtil.h"

namespace vantora {

class TOXAObject : public TKvObject
{
    KV_OBJECT(TOXAObject, TKvObject)
public:
    TOXAObject() = default;
    ~TOXAObject() override = default;
};

// A list of T under the name "list"; the paged lists are TOXAPage underneath.
template<class T, class B = TOXAObject>
class TOXAListOf : public B
{
    KV_OBJECT(TOXAListOf, B)
public:
    TKvObjectList<T> Flist;
    KV_PROPS(KV_PROP(list))
};

// A copy of the token state of a platform kind. The ids are 64-bit like the token state itself:
// the platform's merchant and account ids have outgrown 32 bits.
class TOXAToken : public TOXAObject
{
    KV_OBJECT(TOXAToken, TOXAObject)
public:
    QString Faccess_token;
    QString Ftoken_type;
    QString Frefresh_token;
    int Frefresh_token_expires_in = 0;
    int Fexpires_in = 0;
    QString Fscope;
    qint64 Fpublic_account_id = 0;
    qint64 Fbusiness_id = 0;
    KV_PROPS(KV_PROP_EACH(access_token, token_type, refresh_token, refresh_token_expires_in, expires_in, scope,
                          public_account_id, business_id))
};

// Stored in ecp_t_shop; the branch_* values are the back-office binding.
class TOXAShop : public TOXAObject
{
    KV_OBJECT(TOXAShop, TOXAObject)
public:
    qint64 Fsoft_id = 0;
    int Fplat_id = 0;
    int Fplat_type = 0;
    QString Fmrch_id;
    QString Facct_id;
    QString Facct_key;
    QString Fshop_id;
    QString Fshop_name;
    QString Fshop_logo;
    QString Fshop_url;
    QString Fshop_intro;
    QString Fbranch_no;
    QString Fbranch_store_no;
    QString Fbranch_jh_no;
    QString Fbranch_oper_id;
    QString Flink_man;
    QString Flink_tel;
    QString Flink_post;
    QString Flink_prov;
    QString Flink_city;
    QString Flink_area;
    QString Flink_addr;
    QString Faccess_token;
    qint64 Faccess_token_expires_in = 0;
    QString Frefresh_token;
    qint64 Frefresh_token_expires_in = 0;
    TDateTime Frefresh_token_date;
    KV_PROPS(KV_PROP_EACH(soft_id, plat_id, plat_type, mrch_id, acct_id, acct_key, shop_id, shop_name, shop_logo,
                          shop_url, shop_intro, branch_no, branch_store_no, branch_jh_no, branch_oper_id, link_man,
                          link_tel, link_post, link_prov, link_city, link_area, link_addr, access_token,
                          access_token_expires_in, refresh_token, refresh_token_expires_in, refresh_token_date))
};

// A carrier; stored in ecp_t_express_info. exp_no is the carrier code.
class TOXAExpressInfo : public TOXAObject
{
    KV_OBJECT(TOXAExpressInfo, TOXAObject)
public:
    int Fplat_id = 0;
    QString Fexp_no;
    QString Fexp_name;
    QString Fexp_man;
    QString Fexp_tel;
    QString Fexp_addr;
    KV_PROPS(KV_PROP_EACH(plat_id, exp_no, exp_name, exp_man, exp_tel, exp_addr))
};

using TOXAExpressList = TOXAListOf<TOXAExpressInfo>;

// Stored in ecp_t_store. store_pwd is a store account password as the platform reports it: it
// is a secret (masked in log lines) and the store writer does not keep it.
// Named like TOxaStore (sync/AppRecordUtil.h) but for case, the record of the same table.
class TOXAStore : public TKvObject
{
    KV_OBJECT(TOXAStore, TKvObject)
public:
    qint64 Fsoft_id = 0;
    int Fplat_id = 0;
    QString Fmrch_id;
    QString Fshop_id;
    qint64 Fstore_id = 0;
    QString Fstore_acct;
    QString Fstore_pwd;
    QString Fstore_name;
    int Fstore_type = 0;
    QString Fbusiness_time;
    QString Fbusiness_workdate;
    bool Fis_headstore = false;
    bool Fis_onbusiness = false;
    bool Fis_payonline = false;
    bool Fis_payoffline = false;
    bool Fis_onlyservice = false;
    bool Fis_recommend = false;
    QString Ftel;
    QString Fprovince_id;
    QString Fprovince_name;
    QString Fcity_id;
    QString Fcity_name;
    QString Fdistrict_id;
    QString Fdistrict_name;
    QString Flocate_detail;
    double Flongitude = 0;
    double Flatitude = 0;
    QString Fbranch_no;
    QString Fbranch_name;
    QString Fbranch_store_no;
    QString Fbranch_jh_no;
    QString Fbranch_oper_id;
    QString Fbranch_oper_name;
    TDateTime Fcreate_date;
    TDateTime Fupdate_date;
    KV_PROPS(KV_PROP_EACH(soft_id, plat_id, mrch_id, shop_id, store_id, store_acct, store_pwd, store_name, store_type,
                          business_time, business_workdate, is_headstore, is_onbusiness, is_payonline, is_payoffline,
                          is_onlyservice, is_recommend, tel, province_id, province_name, city_id, city_name,
                          district_id, district_name, locate_detail, longitude, latitude, branch_no, branch_name,
                          branch_store_no, branch_jh_no, branch_oper_id, branch_oper_name, create_date, update_date))
};

using TOXAStoreList = TOXAListOf<TOXAStore>;

// Stored in ecp_t_pickup_site.
class TOXAPickupSite : public TKvObject
{
    KV_OBJECT(TOXAPickupSite, TKvObject)
public:
    qint64 Fsoft_id = 0;
    int Fplat_id = 0;
    QString Fmrch_id;
    QString Fshop_id;
    qint64 Fsite_id = 0;
    QString Fsite_name;
    qint64 Fstore_id = 0;
    QString Fbusiness_time;
    QString Fbusiness_workdate;
    bool Fis_use = false;
    QString Ftel;
    QString Fprovince_id;
    QString Fprovince_name;
    QString Fcity_id;
    QString Fcity_name;
    QString Fdistrict_id;
    QString Fdistrict_name;
    QString Flocate_detail;
    double Flongitude = 0;
    double Flatitude = 0;
    TDateTime Fcreate_date;
    TDateTime Fupdate_date;
    KV_PROPS(KV_PROP_EACH(soft_id, plat_id, mrch_id, shop_id, site_id, site_name, store_id, business_time,
                          business_workdate, is_use, tel, province_id, province_name, city_id, city_name, district_id,
                          district_name, locate_detail, longitude, latitude, create_date, update_date))
};

using TOXAPickupSiteList = TOXAListOf<TOXAPickupSite>;

// The paging header of the paged lists; only the member flow queries of the smart-retail kind
// fill it, every other operation leaves it 0.
class TOXAPage : public TOXAObject
{
    KV_OBJECT(TOXAPage, TOXAObject)
public:
    int Fdata_count = 0;
    int Fpage_size = 0;
    int Fpage_index = 0;
    int Fpage_count = 0;
    KV_PROPS(KV_PROP_EACH(data_count, page_size, page_index, page_count))
};

// A member type (shop kind: member level; smart-retail kind: member rank).
class TOXAVipType : public TOXAObject
{
    KV_OBJECT(TOXAVipType, TOXAObject)
public:
    QString Ftype_no;
    QString Ftype_name;
    int Fdiscount = 0;
    KV_PROPS(KV_PROP_EACH(type_no, type_name, discount))
};

using TOXAVipTypeList = TOXAListOf<TOXAVipType>;

// A member. sex is text ("男", "女"); birthday is text "yyyy-MM-dd HH:mm:ss"; banlance is the
// balance (the column bears that spelling).
class TOXAVipInfo : public TOXAObject
{
    KV_OBJECT(TOXAVipInfo, TOXAObject)
public:
    QString Fcard_no;
    QString Ftype_no;
    QString Flv_code;
    QString Fvip_name;
    QString Fmobile;
    QString Fsex;
    QString Fbirthday;
    double Fbanlance = 0;
    int Fpoints = 0;
    QString Faddress;
    KV_PROPS(KV_PROP_EACH(card_no, type_no, lv_code, vip_name, mobile, sex, birthday, banlance, points, address))
};

using TOXAVipList = TOXAListOf<TOXAVipInfo>;

class TOXACoupon : public TOXAObject
{
    KV_OBJECT(TOXACoupon, TOXAObject)
public:
    QString Fcode;
    QString Ftitle;
    int Fctype = 0;
    QString Ftemplateid;
    QString Fremark;
    double Fminamt = 0;
    int Fgoodsrange = 0;
    double Fvalue = 0;
    double Fdiscount = 0;
    int Fstatus = 0;
    QString Fbegindate;
    QString Fexpirydate;
    QString Fconsumedate;
    KV_PROPS(KV_PROP_EACH(code, title, ctype, templateid, remark, minamt, goodsrange, value, discount, status,
                          begindate, expirydate, consumedate))
};

class TOXAVipRecharge : public TOXAObject
{
    KV_OBJECT(TOXAVipRecharge, TOXAObject)
public:
    QString Fflow_no;
    double Famount = 0;
    QString Fmemo;
    QString Foper_id;
    QString Foper_date;
    KV_PROPS(KV_PROP_EACH(flow_no, amount, memo, oper_id, oper_date))
};

// The members of TOXAVipRecharge, under a name of its own.
class TOXAVipConsume : public TOXAVipRecharge
{
    KV_OBJECT(TOXAVipConsume, TOXAVipRecharge)
};

class TOXAVipIntegral : public TOXAObject
{
    KV_OBJECT(TOXAVipIntegral, TOXAObject)
public:
    QString Fflow_no;
    int Fpoint = 0;
    QString Fmemo;
    QString Foper_id;
    QString Foper_date;
    KV_PROPS(KV_PROP_EACH(flow_no, point, memo, oper_id, oper_date))
};

using TOXAVipRechargeList = TOXAListOf<TOXAVipRecharge, TOXAPage>;
using TOXAVipConsumeList = TOXAListOf<TOXAVipConsume, TOXAPage>;
using TOXAVipIntegralList = TOXAListOf<TOXAVipIntegral, TOXAPage>;

// Stored in ecp_t_item_category.
class TOXAItemCategory : public TKvObject
{
    KV_OBJECT(TOXAItemCategory, TKvObject)
public:
    qint64 Fsoft_id = 0;
    int Fplat_id = 0;
    QString Fmrch_id;
    QString Fcategory_id;
    QString Fcategory_pid;
    QString Fcategory_name;
    int Fsort = 0;
    TDateTime Flast_down_date;
    KV_PROPS(KV_PROP_EACH(soft_id, plat_id, mrch_id, category_id, category_pid, category_name, sort, last_down_date))
};

// A goods group of the shop; stored in ecp_t_item_classify.
class TOXAItemClassify : public TKvObject
{
    KV_OBJECT(TOXAItemClassify, TKvObject)
public:
    qint64 Fsoft_id = 0;
    int Fplat_id = 0;
    QString Fmrch_id;
    QString Fshop_id;
    QString Fclassify_id;
    QString Fclassify_pid;
    QString Fclassify_name;
    int Fsort = 0;
    TDateTime Flast_down_date;
    KV_PROPS(KV_PROP_EACH(soft_id, plat_id, mrch_id, shop_id, classify_id, classify_pid, classify_name, sort,
                          last_down_date))
};

// Stored in ecp_t_item_info, one row per SPU (sku_flag 0) and one per SKU (sku_flag 1). The item_*,
// batch_no, prop_type, color_* and cm_* values are the back-office binding; the adapters leave them empty.
// Named like TOxaitem (sync/AppRecordUtil.h) but for case, the record of the same table.
class TOXAItem : public TKvObject
{
    KV_OBJECT(TOXAItem, TKvObject)
public:
    qint64 Fsoft_id = 0;
    int Fplat_id = 0;
    QString Fmrch_id;
    QString Fshop_id;
    QString Fspu_id;
    QString Fspu_code;
    int Fsku_flag = 0;
    QString Fsku_id;
    QString Fsku_code;
    QString Fspu_name;
    QString Fsku_name;
    QString Fcategory_id;
    QString Fclassify_ids;
    double Fsku_stock_qty = 0;
    double Fsale_price = 0;
    QString Fimg_uri;
    QString Fimg_file;
    QString Fspu_view_url;
    QString Fitem_no;
    QString Fitem_subno;
    QString Fitem_name;
    QString Fitem_barcode;
    QString Fbatch_no;
    QString Fprop_type;
    QString Fcolor_no;
    QString Fcolor_name;
    QString Fcm_no;
    QString Fcm_name;
    double Fitem_stock_qty = 0;
    TDateTime Flast_down_date;
    KV_PROPS(KV_PROP_EACH(soft_id, plat_id, mrch_id, shop_id, spu_id, spu_code, sku_flag, sku_id, sku_code, spu_name,
                          sku_name, category_id, classify_ids, sku_stock_qty, sale_price, img_uri, img_file,
                          spu_view_url, item_no, item_subno, item_name, item_barcode, batch_no, prop_type, color_no,
                          color_name, cm_no, cm_name, item_stock_qty, last_down_date))
};

using TOXAItemCategoryList = TOXAListOf<TOXAItemCategory, TOXAPage>;
using TOXAItemClassifyList = TOXAListOf<TOXAItemClassify, TOXAPage>;
using TOXAItemList = TOXAListOf<TOXAItem, TOXAPage>;

// An order head; stored in ecp_t_order. store_id is 64-bit like the store's own key: a narrower
// value would turn a large platform id into another store.
class TOXAOrderInfo : public TKvObject
{
    KV_OBJECT(TOXAOrderInfo, TKvObject)
public:
    double Fsoft_id = 0;
    int Fplat_id = 0;
    QString Fmrch_id;
    QString Fshop_id;
    qint64 Fstore_id = 0;
    QString Forder_no;
    QString Forder_type;
    QString Forder_source;
    int Forder_status = 0;
    QString Forder_status_desc;
    int Forder_flag = 0;
    QString Forder_flag_memo;
    QString Forder_remark;
    TDateTime Forder_date;
    double Forder_item_amt = 0;
    double Forder_discount = 0;
    QString Fvip_id;
    double Fvip_pay_amt = 0;
    int Fvip_pay_integral = 0;
    double Fvip_pay_integral_amt = 0;
    QString Fcoupons_no;
    double Fcoupon_pay_amt = 0;
    int Fpay_online = 0;
    int Fpay_status = 0;
    double Fpayable_amt = 0;
    double Fpayment_amt = 0;
    TDateTime Fpay_date;
    QString Fcust_id;
    QString Fcust_plat_id;
    QString Fcust_nick;
    QString Fsender_name;
    QString Fsender_tel;
    QString Fsender_addr;
    QString Freceiver_name;
    QString Freceiver_tel;
    QString Freceiver_prov;
    QString Freceiver_city;
    QString Freceiver_area;
    QString Freceiver_addr;
    TDateTime Freceiver_date;
    int Fdelivery_type = 0;
    int Fdelivery_status = 0;
    QString Fdelivery_fee_type;
    double Fdelivery_fee = 0;
    TDateTime Fdelivery_date;
    QString Fdelivery_company;
    QString Fdelivery_no;
    QString Fdelivery_man;
    QString Fdelivery_tel;
    QString Fzt_code;
    QString Fzt_qrcode;
    QString Fzt_shop_id;
    QString Frefund_no;
    QString Frefund_type;
    int Frefund_status = 0;
    QString Frefund_status_desc;
    TDateTime Frefund_apply_date;
    double Frefund_amt = 0;
    QString Frefund_reason;
    TDateTime Frefund_date;
    double Fret_delivery_fee = 0;
    QString Fret_delivery_company;
    QString Fret_delivery_no;
    QString Fsoft_order_no;
    QString Fsoft_refund_no;
    QString Fbranch_no;
    QString Fstore_no;
    QString Fjh_no;
    QString Foper_id;
    TDateTime Fcreate_date;
    TDateTime Fupdate_date;
    KV_PROPS(KV_PROP_EACH(soft_id, plat_id, mrch_id, shop_id, store_id, order_no, order_type, order_source,
                          order_status, order_status_desc, order_flag, order_flag_memo, order_remark, order_date,
                          order_item_amt, order_discount, vip_id, vip_pay_amt, vip_pay_integral, vip_pay_integral_amt,
                          coupons_no, coupon_pay_amt, pay_online, pay_status, payable_amt, payment_amt, pay_date,
                          cust_id, cust_plat_id, cust_nick, sender_name, sender_tel, sender_addr, receiver_name,
                          receiver_tel, receiver_prov, receiver_city, receiver_area, receiver_addr, receiver_date,
                          delivery_type, delivery_status, delivery_fee_type, delivery_fee, delivery_date,
                          delivery_company, delivery_no, delivery_man, delivery_tel, zt_code, zt_qrcode, zt_shop_id,
                          refund_no, refund_type, refund_status, refund_status_desc, refund_apply_date, refund_amt,
                          refund_reason, refund_date, ret_delivery_fee, ret_delivery_company, ret_delivery_no,
                          soft_order_no, soft_refund_no, branch_no, store_no, jh_no, oper_id, create_date, update_date))
};

// An order line; stored in ecp_t_order_detail.
// Named like TOxaOrderDetail (sync/AppRecordUtil.h) but for case, the record of the same table.
class TOXAOrderDetail : public TKvObject
{
    KV_OBJECT(TOXAOrderDetail, TKvObject)
public:
    double Fsoft_id = 0;
    int Fplat_id = 0;
    QString Fmrch_id;
    QString Forder_no;
    QString Fspu_id;
    QString Fspu_code;
    QString Fsku_id;
    QString Fsku_code;
    QString Fsku_name;
    double Fsale_price = 0;
    double Fsub_qty = 0;
    double Fsub_price = 0;
    double Fsub_amt = 0;
    QString Fimg_uri;
    QString Fremark;
    QString Freturn_id;
    double Freturn_qty = 0;
    int Freturn_type = 0;
    int Freturn_status = 0;
    QString Fsoft_return_id;
    KV_PROPS(KV_PROP_EACH(soft_id, plat_id, mrch_id, order_no, spu_id, spu_code, sku_id, sku_code, sku_name, sale_price,
                          sub_qty, sub_price, sub_amt, img_uri, remark, return_id, return_qty, return_type,
                          return_status, soft_return_id))
};

// A payment of an order; stored in ecp_t_order_pay.
// Named like TOxaOrderPay (sync/AppRecordUtil.h) but for case, the record of the same table.
class TOXAOrderPay : public TKvObject
{
    KV_OBJECT(TOXAOrderPay, TKvObject)
public:
    double Fsoft_id = 0;
    int Fplat_id = 0;
    QString Fmrch_id;
    QString Forder_no;
    QString Fpay_id;
    QString Fpay_code;
    QString Fpay_name;
    QString Fpay_thirdno;
    double Fpay_amt = 0;
    TDateTime Fpay_date;
    KV_PROPS(KV_PROP_EACH(soft_id, plat_id, mrch_id, order_no, pay_id, pay_code, pay_name, pay_thirdno, pay_amt,
                          pay_date))
};

// One pulled order: its head, lines and payments, all owned by the order.
// Named like TOxaOrder (sync/AppRecordUtil.h) but for case, which is the record of TOXAOrderInfo.
class TOXAOrder : public TKvObject
{
    KV_OBJECT(TOXAOrder, TKvObject)
public:
    TOXAOrderInfo FOrder;
    TKvObjectList<TOXAOrderDetail> FOrderDetail;
    TKvObjectList<TOXAOrderPay> FOrderPay;
    // The mark of the list row the order was read for (oxa::RowMark; 0: none), not a property:
    // the caller keeps it once the order is stored, to know the row again.
    quint64 FRowMark = 0;
    KV_PROPS(KV_FIELD_AS(FOrder, "order_info"), KV_FIELD_AS(FOrderDetail, "detail_list"),
             KV_FIELD_AS(FOrderPay, "pay_list"))
};

class TOXAOrderList : public TOXAPage
{
    KV_OBJECT(TOXAOrderList, TOXAPage)
public:
    TKvObjectList<TOXAOrder> Flist;
    KV_PROPS(KV_PROP(list))
};

// A refund of an order; its values are stored in the refund columns of ecp_t_order.
class TOXARefundOrderDetail : public TKvObject
{
    KV_OBJECT(TOXARefundOrderDetail, TKvObject)
public:
    double Fsoft_id = 0;
    int Fplat_id = 0;
    QString Fmrch_id;
    QString Fshop_id;
    qint64 Fstore_id = 0;
    QString Forder_no;
    QString Frefund_no;
    QString Frefund_type;
    int Frefund_status = 0;
    QString Frefund_status_desc;
    TDateTime Frefund_apply_date;
    double Frefund_amt = 0;
    QString Frefund_reason;
    TDateTime Frefund_date;
    double Fret_delivery_fee = 0;
    QString Fret_delivery_company;
    QString Fret_delivery_no;
    KV_PROPS(KV_PROP_EACH(soft_id, plat_id, mrch_id, shop_id, store_id, order_no, refund_no, refund_type, refund_status,
                          refund_status_desc, refund_apply_date, refund_amt, refund_reason, refund_date,
                          ret_delivery_fee, ret_delivery_company, ret_delivery_no))
};

class TOXARefundOrderList : public TOXAPage
{
    KV_OBJECT(TOXARefundOrderList, TOXAPage)
public:
    TKvObjectList<TOXARefundOrderDetail> Flist;
    KV_PROPS(KV_PROP(list))
};

} // namespace vantora
