/*
 * Defines macros only, so nothing is compiled from it until a class expands a list. A list takes
 * the name of another macro and applies it to its (type, name) pairs; a class expands the same
 * list twice, first to declare members and then, inside KV_PROPS, to register them, which keeps
 * names and order in step. The two passes must use matching helpers and put the runs in the same
 * sequence, because properties are visited in the order they are registered. Some tables are cut
 * into several runs so that a class can write its own columns between them. A change to a list
 * reaches every class that expands it.
 */
#pragma once
// Runs of back-office columns that a neutral object (OxaClassesUtil.h) and the record of the same
// table (sync/AppRecordUtil.h) both hold, with the same types, listed once. A list names each
// column as X(type, name); the class says how it holds the columns:
//
//   class TOXAOrderPay : public TKvObject          class TOxaOrderPay : public TKvObject
//   {                                              {
//       ...                                            ...
//       OXA_COLS_ORDER_PAY(OXA_MEMBER_F)               OXA_COLS_ORDER_PAY(OXA_MEMBER)
//       KV_PROPS(OXA_COLS_ORDER_PAY(OXA_PROP_F))       KV_PROPS(OXA_COLS_ORDER_PAY(OXA_FIELD))
//   };                                             };
//
// A neutral object holds Fname under the name "name" (KV_PROP), a record holds name (KV_FIELD).
// Columns in which the two differ in type, or that only one of them has, stay written out in
// the class, in their place among the runs. The token state is listed here too: the neutral token
// is a copy of the platform's. Runs that only wire types share are listed in WMObjectsUtil.h.
#include "foundation/KvObjectUtil.h"

// How a class holds the columns of a list: the members, and the property of each (each with its
// comma, which a braced list allows after the last one too).
#define OXA_MEMBER_F(Type, Name) Type F##Name{};
// Registers the member that OXA_MEMBER_F declared: X(QString, pay_id) first becomes QString
// Fpay_id{}; and in the second pass KV_PROP(pay_id), with the prefix left off, as in KV_PROP(list)
// for Flist. Type goes unused but has to stay a parameter, since the lists pass two arguments to
// whatever X is. The comma belongs to the macro, so two runs follow each other with no comma
// between them; an extra one would leave an empty element in the braced list, which does not
// compile. A property written by hand between two runs does need its own comma after it.
#define OXA_PROP_F(Type, Name) KV_PROP(Name),
// The braces give a number 0, a bool false and a string its empty value; without them an int or
// double member of a default-constructed record would hold whatever was in memory. X(int,
// sku_flag) becomes int sku_flag{}; here and int Fsku_flag{}; through OXA_MEMBER_F. The semicolon
// is part of the macro, so the lists carry none. Name turns into an identifier as it stands, so a
// column called like a C++ keyword cannot be listed for a record. A type with a bare comma, such
// as std::pair<int, int>, would be split into two macro arguments and needs an alias first.
#define OXA_MEMBER(Type, Name) Type Name{};
// The partner of OXA_MEMBER, as OXA_PROP_F is of OXA_MEMBER_F. Crossing the pairs breaks the
// build, because the property then refers to a member that was declared under the other spelling,
// Fpay_id against pay_id. Leaving the second pass out is not caught that way: a class that expands
// a run with OXA_MEMBER but forgets it under KV_PROPS still compiles, and its columns are plain
// members that the property list does not know. When a run is added to a class, add it in both
// places.
#define OXA_FIELD(Type, Name) KV_FIELD(Name),

// ---- the token state: the platform's token reply (TWMToken) and the neutral copy of it (TOXAToken) -----

#define OXA_FIELDS_TOKEN(X)                                                                                            \
    X(QString, access_token)                                                                                           \
    X(QString, token_type)                                                                                             \
    X(QString, refresh_token)                                                                                          \
    X(int, refresh_token_expires_in)                                                                                   \
    X(int, expires_in)                                                                                                 \
    X(QString, scope)                                                                                                  \
    X(qint64, public_account_id)                                                                                       \
    X(qint64, business_id)

// ---- items: ecp_t_item_info ----------------------------------------------------------------------

// The key of an item's goods (SPU); the SKU records of the stock push hold it too.
#define OXA_COLS_ITEM_SPU_KEY(X)                                                                                       \
    X(qint64, soft_id)                                                                                                 \
    X(int, plat_id)                                                                                                    \
    X(QString, mrch_id)                                                                                                \
    X(QString, shop_id)                                                                                                \
    X(QString, spu_id)                                                                                                 \
    X(QString, spu_code)

// Passes its own X on to the SPU key list, so one expansion yields 13 columns: the 6 of the SPU
// key, then the 7 written here. A class that takes this run must not expand OXA_COLS_ITEM_SPU_KEY
// as well, or soft_id to spu_code are declared twice and the build fails. A column added to the
// inner list shows up here too, ahead of sku_flag, and also in the classes that hold the SPU key
// alone. The run carries more than identity: names, category and classify ids are part of it, so
// it does not tell which columns make a row unique.
#define OXA_COLS_ITEM_KEY(X)                                                                                           \
    OXA_COLS_ITEM_SPU_KEY(X)                                                                                           \
    X(int, sku_flag)                                                                                                   \
    X(QString, sku_id)                                                                                                 \
    X(QString, sku_code)                                                                                               \
    X(QString, spu_name)                                                                                               \
    X(QString, sku_name)                                                                                               \
    X(QString, category_id)                                                                                            \
    X(QString, classify_ids)

// Follows OXA_COLS_ITEM_KEY and stops at item_barcode because the neutral item has batch_no and
// prop_type next, which are in none of the item runs. A class that keeps the neutral order writes
// those two out, then expands OXA_COLS_ITEM_COLOR_SIZE, then writes item_stock_qty and
// last_down_date. Two sources meet in this run: sku_stock_qty to spu_view_url describe the goods
// on the platform, while item_no to item_barcode are the back-office binding, empty until
// something binds the item. Do not mix up sku_stock_qty, listed here, with item_stock_qty, which
// is a separate column outside the runs.
#define OXA_COLS_ITEM_SALE(X)                                                                                          \
    X(double, sku_stock_qty)                                                                                           \
    X(double, sale_price)                                                                                              \
    X(QString, img_uri)                                                                                                \
    X(QString, img_file)                                                                                               \
    X(QString, spu_view_url)                                                                                           \
    X(QString, item_no)                                                                                                \
    X(QString, item_subno)                                                                                             \
    X(QString, item_name)                                                                                              \
    X(QString, item_barcode)

// The back-office colour and size an item is bound to (an order line reads them from its item).
#define OXA_COLS_ITEM_COLOR_SIZE(X)                                                                                    \
    X(QString, color_no)                                                                                               \
    X(QString, color_name)                                                                                             \
    X(QString, cm_no)                                                                                                  \
    X(QString, cm_name)

// ---- stores and pick-up sites: ecp_t_store, ecp_t_pickup_site ------------------------------------

#define OXA_COLS_STORE_HEAD(X)                                                                                         \
    X(qint64, soft_id)                                                                                                 \
    X(int, plat_id)                                                                                                    \
    X(QString, mrch_id)                                                                                                \
    X(QString, shop_id)                                                                                                \
    X(qint64, store_id)                                                                                                \
    X(QString, store_acct)                                                                                             \
    X(QString, store_pwd)                                                                                              \
    X(QString, store_name)                                                                                             \
    X(int, store_type)                                                                                                 \
    X(QString, business_time)                                                                                          \
    X(QString, business_workdate)                                                                                      \
    X(bool, is_headstore)                                                                                              \
    X(bool, is_onbusiness)                                                                                             \
    X(bool, is_payonline)                                                                                              \
    X(bool, is_payoffline)                                                                                             \
    X(bool, is_onlyservice)                                                                                            \
    X(bool, is_recommend)

// The last of three runs for a store: 17 columns of OXA_COLS_STORE_HEAD, 10 of OXA_COLS_PLACE and
// these 8 give the 35 properties of the neutral store in its order. The two dates close the run
// although they are no part of the binding, so a class that expands it must not declare
// create_date or update_date again. A pick-up site has the dates but no branch columns and
// therefore writes the dates out itself. The shop object has only four of the branch columns,
// without branch_name and branch_oper_name, so this run does not fit it either.
#define OXA_COLS_STORE_BINDING(X)                                                                                      \
    X(QString, branch_no)                                                                                              \
    X(QString, branch_name)                                                                                            \
    X(QString, branch_store_no)                                                                                        \
    X(QString, branch_jh_no)                                                                                           \
    X(QString, branch_oper_id)                                                                                         \
    X(QString, branch_oper_name)                                                                                       \
    X(TDateTime, create_date)                                                                                          \
    X(TDateTime, update_date)

// Starts at plat_id, unlike the store head, so a class writes soft_id out before it; the neutral
// site holds it as qint64. is_use has to be written out as well, between this run and
// OXA_COLS_PLACE. For the neutral site that makes soft_id, these 8 columns, is_use, the 10 of the
// place and two dates: 22 properties. In the property pass the hand-written entries bring their
// own commas and the runs do not: KV_PROP(soft_id), then the run, then KV_PROP(is_use), then the
// place run. Both site_id and store_id are here, the second being the store the site refers to.
#define OXA_COLS_SITE_HEAD(X)                                                                                          \
    X(int, plat_id)                                                                                                    \
    X(QString, mrch_id)                                                                                                \
    X(QString, shop_id)                                                                                                \
    X(qint64, site_id)                                                                                                 \
    X(QString, site_name)                                                                                              \
    X(qint64, store_id)                                                                                                \
    X(QString, business_time)                                                                                          \
    X(QString, business_workdate)

// Where a store or a pick-up site is.
#define OXA_COLS_PLACE(X)                                                                                              \
    X(QString, tel)                                                                                                    \
    X(QString, province_id)                                                                                            \
    X(QString, province_name)                                                                                          \
    X(QString, city_id)                                                                                                \
    X(QString, city_name)                                                                                              \
    X(QString, district_id)                                                                                            \
    X(QString, district_name)                                                                                          \
    X(QString, locate_detail)                                                                                          \
    X(double, longitude)                                                                                               \
    X(double, latitude)

// ---- orders: ecp_t_order, ecp_t_order_detail, ecp_t_order_pay ------------------------------------

#define OXA_COLS_ORDER_KEY(X)                                                                                          \
    X(double, soft_id)                                                                                                 \
    X(int, plat_id)                                                                                                    \
    X(QString, mrch_id)                                                                                                \
    X(QString, shop_id)                                                                                                \
    X(qint64, store_id)

// Holds no soft_id, plat_id or shop, so OXA_COLS_ORDER_KEY goes before it. With the key's 5
// columns, these 47, the refund's 11, the binding's 6 and two dates written out, the neutral order
// head comes to 71. A refund object cannot take this run just to get order_no; it writes that
// column between the key and the refund run. pay_online is an int here, not a bool as is_payonline
// is for a store. Keep // comments out of the list: the backslash joins the lines before comments
// are removed, so one would swallow the columns after it.
#define OXA_COLS_ORDER_HEAD(X)                                                                                         \
    X(QString, order_no)                                                                                               \
    X(QString, order_type)                                                                                             \
    X(QString, order_source)                                                                                           \
    X(int, order_status)                                                                                               \
    X(QString, order_status_desc)                                                                                      \
    X(int, order_flag)                                                                                                 \
    X(QString, order_flag_memo)                                                                                        \
    X(QString, order_remark)                                                                                           \
    X(TDateTime, order_date)                                                                                           \
    X(double, order_item_amt)                                                                                          \
    X(double, order_discount)                                                                                          \
    X(QString, vip_id)                                                                                                 \
    X(double, vip_pay_amt)                                                                                             \
    X(int, vip_pay_integral)                                                                                           \
    X(double, vip_pay_integral_amt)                                                                                    \
    X(QString, coupons_no)                                                                                             \
    X(double, coupon_pay_amt)                                                                                          \
    X(int, pay_online)                                                                                                 \
    X(int, pay_status)                                                                                                 \
    X(double, payable_amt)                                                                                             \
    X(double, payment_amt)                                                                                             \
    X(TDateTime, pay_date)                                                                                             \
    X(QString, cust_id)                                                                                                \
    X(QString, cust_plat_id)                                                                                           \
    X(QString, cust_nick)                                                                                              \
    X(QString, sender_name)                                                                                            \
    X(QString, sender_tel)                                                                                             \
    X(QString, sender_addr)                                                                                            \
    X(QString, receiver_name)                                                                                          \
    X(QString, receiver_tel)                                                                                           \
    X(QString, receiver_prov)                                                                                          \
    X(QString, receiver_city)                                                                                          \
    X(QString, receiver_area)                                                                                          \
    X(QString, receiver_addr)                                                                                          \
    X(TDateTime, receiver_date)                                                                                        \
    X(int, delivery_type)                                                                                              \
    X(int, delivery_status)                                                                                            \
    X(QString, delivery_fee_type)                                                                                      \
    X(double, delivery_fee)                                                                                            \
    X(TDateTime, delivery_date)                                                                                        \
    X(QString, delivery_company)                                                                                       \
    X(QString, delivery_no)                                                                                            \
    X(QString, delivery_man)                                                                                           \
    X(QString, delivery_tel)                                                                                           \
    X(QString, zt_code)                                                                                                \
    X(QString, zt_qrcode)                                                                                              \
    X(QString, zt_shop_id)

// The refund columns of an order head (a refund's own object holds them too).
#define OXA_COLS_ORDER_REFUND(X)                                                                                       \
    X(QString, refund_no)                                                                                              \
    X(QString, refund_type)                                                                                            \
    X(int, refund_status)                                                                                              \
    X(QString, refund_status_desc)                                                                                     \
    X(TDateTime, refund_apply_date)                                                                                    \
    X(double, refund_amt)                                                                                              \
    X(QString, refund_reason)                                                                                          \
    X(TDateTime, refund_date)                                                                                          \
    X(double, ret_delivery_fee)                                                                                        \
    X(QString, ret_delivery_company)                                                                                   \
    X(QString, ret_delivery_no)

// The back-office binding of an order head.
#define OXA_COLS_ORDER_BINDING(X)                                                                                      \
    X(QString, soft_order_no)                                                                                          \
    X(QString, soft_refund_no)                                                                                         \
    X(QString, branch_no)                                                                                              \
    X(QString, store_no)                                                                                               \
    X(QString, jh_no)                                                                                                  \
    X(QString, oper_id)

// Spells out its leading columns instead of expanding OXA_COLS_ORDER_KEY, because a line has no
// shop_id or store_id: it is tied to its head by order_no together with the soft, platform and
// merchant ids. soft_id is a double here, as in the order key, but qint64 in the item and store
// runs, so carrying the id from an item to a line converts it. The goods columns share names with
// the item runs (spu_id, sku_code, sale_price and others), which means a class cannot expand this
// run and OXA_COLS_ITEM_KEY together without declaring members twice.
#define OXA_COLS_ORDER_LINE(X)                                                                                         \
    X(double, soft_id)                                                                                                 \
    X(int, plat_id)                                                                                                    \
    X(QString, mrch_id)                                                                                                \
    X(QString, order_no)                                                                                               \
    X(QString, spu_id)                                                                                                 \
    X(QString, spu_code)                                                                                               \
    X(QString, sku_id)                                                                                                 \
    X(QString, sku_code)                                                                                               \
    X(QString, sku_name)                                                                                               \
    X(double, sale_price)                                                                                              \
    X(double, sub_qty)                                                                                                 \
    X(double, sub_price)                                                                                               \
    X(double, sub_amt)

// Completes a line: the 13 columns before and these 7 are the 20 of the neutral line, where the
// two runs stand side by side. Being separate, they let a class put columns of its own between
// sub_amt and img_uri. img_uri and remark belong to the line itself, not to a return. A line
// without a return keeps the starting values, an empty return_id and 0 in return_qty, return_type
// and return_status. To append a column, first give the present last line a backslash; otherwise
// the macro ends there and the new X(...) is left as stray code in the header.
#define OXA_COLS_ORDER_LINE_RETURN(X)                                                                                  \
    X(QString, img_uri)                                                                                                \
    X(QString, remark)                                                                                                 \
    X(QString, return_id)                                                                                              \
    X(double, return_qty)                                                                                              \
    X(int, return_type)                                                                                                \
    X(int, return_status)                                                                                              \
    X(QString, soft_return_id)
