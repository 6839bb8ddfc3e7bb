/*
 * Models the JSON bodies exchanged with the platform as plain data classes without logic: first
 * those common to both kinds, then the shop kind, then smart retail. A class declares its members
 * and names them again in its KV_PROPS list, so a new key has to be entered in both places. Parts
 * are defined before the objects that hold them, through std::unique_ptr for a single part and
 * TKvObjectList for several. Payload readers such as OwnObject in TWMKindHelper take such a class
 * as T and fill it from a reply; the caller then walks the tree, testing each pointer on the way.
 */
#pragma once
// Data objects of the platform's open API, shared by requests and replies. Every member is one key
// of the object's JSON, named exactly like the key. Ids and timestamps the platform sends are held
// in 64 bits and money in doubles even where older clients used 32-bit integers: the platform's
// ids have outgrown 32 bits and its prices carry cents.
#include "foundation/KvObjectUtil.h"

namespace vantora {

// Adds no members; it gives the platform's objects a common type below TKvObject. KV_OBJECT takes
// the class and its direct base, so a class made by copying another needs both arguments changed,
// also where the base is not TWMObject, as in TOrder_retuen.
class TWMObject : public TKvObject
{
    KV_OBJECT(TWMObject, TKvObject)
};

// ---- shared by both kinds ----

class TWMToken : public TWMObject
{
    KV_OBJECT(TWMToken, TWMObject)
public:
    // Both tokens are in the KV_PROPS list like any other key, so text made from this object
    // contains them and has to be masked before it is logged.
    QString access_token, token_type, refresh_token;
    // As in OAuth 2.0, expires_in is a lifetime in seconds and not a point in time: 7200 means two
    // hours after the reply. No member records when the reply arrived, so the holder of the token
    // has to keep that moment itself.
    int refresh_token_expires_in = 0, expires_in = 0;
    QString scope;
    qint64 public_account_id = 0, business_id = 0;
    KV_PROPS(KV_FIELDS(access_token, token_type, refresh_token, refresh_token_expires_in, expires_in, scope,
                       public_account_id, business_id))
};

class TShop : public TWMObject
{
    KV_OBJECT(TShop, TWMObject)
public:
    // shop_id is text here, in TShopInfo and in TOrder, so the three compare without conversion.
    // The comparison is by characters: "012" and "12" are different ids.
    QString shop_id, shop_name, shop_logo, shop_phpne, shop_address, shop_intro;
    KV_PROPS(KV_FIELDS(shop_id, shop_name, shop_logo, shop_phpne, shop_address, shop_intro))
};

class TUserInfo : public TWMObject
{
    KV_OBJECT(TUserInfo, TWMObject)
public:
    // pid is text here but a 64-bit number in TECStoreInfo, TECPickupSite, TECVipItem and
    // TTECOrderMerchantInfo; convert one side before matching them.
    QString pid, name, avatarUrl;
    KV_PROPS(KV_FIELDS(pid, name, avatarUrl))
};

// ---- shop kind ----

class TShopInfo : public TWMObject
{
    KV_OBJECT(TShopInfo, TWMObject)
public:
    QString shop_id, business_time, business_workdate, province_name, district_name, city_name, locate_detail,
        create_date, update_date;
    QString shop_account, shop_password, shop_name, tel;
    // Each of these ids has a name beside it as a separate member. Nothing here keeps the pair in
    // step, so code that changes province_id must set province_name too.
    qint64 province_id = 0, district_id = 0, city_id = 0;
    bool is_del = false;
    bool is_onbusiness = false;
    // An unset position is 0/0, which is also a valid point on the equator. Test for that pair
    // before a distance is computed or a map is opened.
    double longitude = 0, latitude = 0;
    bool is_payonline = false, is_payoffline = false;
    int shop_store = 0;
    bool is_onlyservice = false, is_recommend = false;
    KV_PROPS(KV_FIELDS(shop_id, shop_account, shop_password, shop_name, tel, business_time, business_workdate,
                       province_id, province_name, district_id, district_name, city_id, city_name, locate_detail,
                       create_date, update_date, is_del, is_onbusiness, longitude, latitude, is_payonline,
                       is_payoffline, shop_store, is_onlyservice, is_recommend))
};

class TWPPickupSite : public TWMObject
{
    KV_OBJECT(TWPPickupSite, TWMObject)
public:
    // Member names are the JSON keys, letter for letter. Renaming provice_id or pass_world to
    // another spelling would change the key, and the platform's value would no longer reach the
    // member.
    qint64 zt_id = 0;
    QString user_name, pass_world, hx_code;
    QString name, telephone, shop_time;
    qint64 provice_id = 0;
    QString provice_name;
    qint64 city_id = 0;
    QString city_name;
    qint64 area_id = 0;
    QString area_name, address_detail;
    bool is_delete = false;
    int status = 0;
    // The position is numeric here and in TOrder_user_ztInfo, while TOrder_receiver_region holds
    // the same two keys as text.
    double longitude = 0, latitude = 0;
    TDateTime create_time, last_updateTime;
    KV_PROPS(KV_FIELDS(zt_id, user_name, pass_world, hx_code, name, telephone, shop_time, provice_id, provice_name,
                       city_id, city_name, area_id, area_name, address_detail, is_delete, status, longitude, latitude,
                       create_time, last_updateTime))
};

class TCategory : public TWMObject
{
    KV_OBJECT(TCategory, TWMObject)
public:
    // Category ids are text, as is TSpu::category_id, so a product's category can be looked up by
    // plain comparison. Classify ids in TClassify are numbers and belong to a separate set of
    // keys.
    QString category_id, category_name, category_pid;
    KV_PROPS(KV_FIELDS(category_id, category_name, category_pid))
};

class TClassify : public TWMObject
{
    KV_OBJECT(TClassify, TWMObject)
public:
    // TSpu carries its classify ids as one text, classify_ids, so a number from here has to be
    // compared with the ids read out of that text and not searched for as a substring: 12 would
    // also be found in 312.
    qint64 classify_id = 0, classify_pid = 0;
    QString classify_name, imgurl;
    int sort = 0;
    KV_PROPS(KV_FIELDS(classify_id, classify_name, classify_pid, sort, imgurl))
};

class TImageUrl : public TWMObject
{
    KV_OBJECT(TImageUrl, TWMObject)
public:
    // Separate from TImage although both hold one address: the key is img_url here and url there,
    // and the key follows from the member name.
    QString img_url;
    KV_PROPS(KV_FIELDS(img_url))
};

class TSpu : public TWMObject
{
    KV_OBJECT(TSpu, TWMObject)
public:
    // A 64-bit id must stay an integer on its way through other code. A double is exact only up to
    // 9007199254740992, so 9007199254740993 would come back as 9007199254740992 and name another
    // item.
    qint64 spu_id = 0;
    QString spu_name, category_id, spu_code, default_img, classify_ids, tag_ids, description, spu_view_url;
    // is_virtual is an int between neighbours that are bool, so compare it with a number: in C++
    // the test == true holds for 1 but not for 2.
    int inventory = 0, is_virtual = 0, buy_maxnum = 0;
    bool is_spec = false;
    int freight_price_count = 0, unify_freight_type = 0;
    // Amounts in doubles are binary fractions: 0.1 + 0.2 gives 0.30000000000000004, which is not
    // equal to 0.3. Round to cents before comparing or after summing.
    double express_price = 0, ems_price = 0, post_price = 0;
    qint64 freight_template_id = 0;
    int freight_price_type = 0;
    qint64 deliver_address_id = 0;
    bool is_quota = false;
    int quota_amount = 0;
    bool is_member_price = false;
    int inventory_type = 0, inventory_warn = 0;
    bool is_recommend = false, is_onsale = false;
    // The sell and market prices are ranges here because a product can have several SKUs; the
    // price of a single SKU is in TSku as sale_price and market_price.
    double low_sellprice = 0, high_sellprice = 0, low_marketprice = 0, high_marketprice = 0;
    KV_PROPS(KV_FIELDS(spu_id, spu_name, category_id, spu_code, default_img, classify_ids, tag_ids, inventory, is_spec,
                       is_virtual, description, buy_maxnum, freight_price_count, unify_freight_type, express_price,
                       ems_price, post_price, freight_template_id, freight_price_type, deliver_address_id, is_quota,
                       quota_amount, is_member_price, inventory_type, inventory_warn, is_recommend, is_onsale,
                       low_sellprice, high_sellprice, low_marketprice, high_marketprice, spu_view_url))
};

class TSku_property : public TWMObject
{
    KV_OBJECT(TSku_property, TWMObject)
public:
    qint64 id = 0;
    // A number rather than a bool, so assigning it to a flag turns every non-zero value into true.
    int selected = 0;
    KV_PROPS(KV_FIELDS(id, selected))
};

class TSkuAttr : public TWMObject
{
    KV_OBJECT(TSkuAttr, TWMObject)
public:
    QString id, name;
    KV_PROPS(KV_FIELDS(id, name))
};

class TSkuVal : public TWMObject
{
    KV_OBJECT(TSkuVal, TWMObject)
public:
    QString value, key;
    KV_PROPS(KV_FIELDS(value, key))
};

class TSkuAttrs : public TWMObject
{
    KV_OBJECT(TSkuAttrs, TWMObject)
public:
    // Two independent lists of different types, TSkuAttr with id and name, TSkuVal with value and
    // key. Their lengths need not agree as far as this class is concerned, so check both before
    // using one index for the two.
    TKvObjectList<TSkuAttr> sku;
    TKvObjectList<TSkuVal> skuval;
    KV_PROPS(KV_FIELDS(sku, skuval))
};

class TSku : public TWMObject
{
    KV_OBJECT(TSku, TWMObject)
public:
    bool is_onshow = false, is_onsale = false;
    qint64 sku_id = 0;
    QString spu_code, sku_code, sku_name;
    // Null when no attributes are present, so test it before reading sku or skuval. The pointer
    // owns its object and makes TSku non-copyable: pass it by reference or move it.
    std::unique_ptr<TSkuAttrs> sku_attrs;
    // A list held by value, so unlike sku_attrs it needs no null test; without entries it is just
    // empty.
    TKvObjectList<TSku_property> sku_propertys;
    double sale_price = 0, market_price = 0, weight = 0, volume = 0;
    int inventory = 0;
    KV_PROPS(KV_FIELDS(is_onshow, sku_id, spu_code, sku_code, sku_name, sku_attrs, sku_propertys, sale_price,
                       market_price, inventory, weight, volume, is_onsale))
};

class TSkuInventory : public TWMObject
{
    KV_OBJECT(TSkuInventory, TWMObject)
public:
    // The code is the only identifier in a stock entry, there being no sku_id. Two entries with
    // the same sku_code cannot be told apart, so codes should be unique among the entries handled
    // together.
    QString sku_code;
    int inventory = 0;
    KV_PROPS(KV_FIELDS(sku_code, inventory))
};

class TImage : public TWMObject
{
    KV_OBJECT(TImage, TWMObject)
public:
    QString url;
    KV_PROPS(KV_FIELDS(url))
};

class TSpuInfo : public TWMObject
{
    KV_OBJECT(TSpuInfo, TWMObject)
public:
    // The product itself may be absent while skus and images exist as empty lists, so check spu
    // before use. Like TSku, this class can be moved but not copied.
    std::unique_ptr<TSpu> spu;
    // TSku also has spu_code, so an entry taken out of this list can still be traced to its
    // product without the enclosing object.
    TKvObjectList<TSku> skus;
    TKvObjectList<TImage> images;
    KV_PROPS(KV_FIELDS(spu, skus, images))
};

class TSpuInbound : public TWMObject
{
    KV_OBJECT(TSpuInbound, TWMObject)
public:
    // package_size is a whole number; the rate below is a double, and the code fixes no scale for
    // it, so whether 0.1 or 10 stands for ten percent has to be taken from the API.
    int package_size = 0;
    qint64 shipcity_id = 0, origincity_id = 0;
    bool include_tariff = false;
    double tariff_rate = 0;
    KV_PROPS(KV_FIELDS(package_size, shipcity_id, origincity_id, include_tariff, tariff_rate))
};

class TOrder_coupon : public TWMObject
{
    KV_OBJECT(TOrder_coupon, TWMObject)
public:
    QString couponNo, desc;
    KV_PROPS(KV_FIELDS(couponNo, desc))
};

class TOrder_return_detail : public TWMObject
{
    KV_OBJECT(TOrder_return_detail, TWMObject)
public:
    // order_detail_id is the link to the order line, since TOrder_detail and TOrder_pack_detail
    // have the same key. An order can hold several lines, so order_id alone does not single one
    // out.
    qint64 return_order_id = 0, order_id = 0, order_detail_id = 0, spu_id = 0, sku_id = 0;
    // return_qty is an int, while the ordered qty in TOrder_detail is a double. Assigning a qty of
    // 1.5 to it would drop the fraction and leave 1.
    int return_qty = 0, return_type = 0, return_status = 0;
    double return_amount = 0;
    QString return_order_no, reason, rejection_reason, carrier_name, carrier_code, expressno, create_time, create_man,
        update_time, update_man;
    KV_PROPS(KV_FIELDS(return_order_id, order_id, order_detail_id, spu_id, sku_id, return_qty, return_amount,
                       return_order_no, return_type, reason, rejection_reason, return_status, carrier_name,
                       carrier_code, expressno, create_time, create_man, update_time, update_man))
};

class TOrder_detail : public TWMObject
{
    KV_OBJECT(TOrder_detail, TWMObject)
public:
    qint64 return_id = 0, order_detail_id = 0, spu_id = 0, sku_id = 0;
    // Return quantity, type and status are on the line itself as well as in return_detail, so they
    // can be read when that pointer is null.
    int return_qty = 0, return_type = 0, return_status = 0, inventory_type = 0;
    // Owned by the line and null without a return object; reason, carrier and return amount are
    // reachable only through it.
    std::unique_ptr<TOrder_return_detail> return_detail;
    QString spu_code, sku_code, sku_name, image_url, sku_description;
    // qty is a double so that fractional quantities such as 0.5 survive, whereas TOrder::sku_qty
    // is an int. Adding lines into an int one by one loses the fractions: 0.5 + 0.5 would stay 0
    // and not become 1.
    double qty = 0, sale_price = 0, sale_amount = 0, price = 0, amount = 0, balance_amount = 0;
    bool is_delete = false;
    KV_PROPS(KV_FIELDS(return_id, return_qty, return_type, return_status, return_detail, order_detail_id, spu_code,
                       sku_code, spu_id, sku_id, sku_name, qty, sale_price, sale_amount, price, amount, balance_amount,
                       is_delete, inventory_type, image_url, sku_description))
};

class TOrder_pack_detail : public TWMObject
{
    KV_OBJECT(TOrder_pack_detail, TWMObject)
public:
    // Each packed line names its order as well as its order line, so it can be matched without the
    // pack or order around it. If one line is spread over packs, its delivered number is the sum
    // over equal order_detail_id: counts of 2 and 1 make 3.
    qint64 order_id = 0, order_detail_id = 0;
    QString order_no, goods_name;
    int delivery_count = 0;
    KV_PROPS(KV_FIELDS(order_id, order_no, order_detail_id, goods_name, delivery_count))
};

class TOrder_pack : public TWMObject
{
    KV_OBJECT(TOrder_pack, TWMObject)
public:
    // The contents of this pack only. TOrder::packs is a list, so the goods sent for an order are
    // found by going through all its packs, not just the first.
    TKvObjectList<TOrder_pack_detail> details;
    qint64 pack_delivery_id = 0, zt_shopSetId = 0;
    // Parcel numbers, phone numbers and postal codes are kept as text because leading zeros count:
    // "00123" turned into a number would come back as 123.
    QString pack_no, createtime, receiver_name, receiver_tel, receiver_address, receiver_postCode, send_name, send_tel,
        send_address, carrier_name, express_company, express_code, express_no, create_man, zt_code;
    int pack_type = 0, pack_status = 0;
    KV_PROPS(KV_FIELDS(details, pack_delivery_id, pack_no, pack_type, createtime, receiver_name, receiver_tel,
                       receiver_address, receiver_postCode, send_name, send_tel, send_address, carrier_name,
                       express_company, express_code, express_no, create_man, zt_code, zt_shopSetId, pack_status))
};

class TOrder_payment_detail : public TWMObject
{
    KV_OBJECT(TOrder_payment_detail, TWMObject)
public:
    // One entry holds nothing but a transaction id. The payment's state, time and method are
    // single members of TOrder, so they describe the order and not one entry of the list.
    QString transaction_id;
    KV_PROPS(KV_FIELDS(transaction_id))
};

class TOrder_receiver_region : public TWMObject
{
    KV_OBJECT(TOrder_receiver_region, TWMObject)
public:
    QString province, provinceid, city, cityid, district, districtid, town, townid, address, postalcode, identitycard,
        longitude, latitude;
    KV_PROPS(KV_FIELDS(province, provinceid, city, cityid, district, districtid, town, townid, address, postalcode,
                       identitycard, longitude, latitude))
};

// Not TWPPickupSite: this one has aid, holds its times as texts and sends its other keys in another order.
class TOrder_user_ztInfo : public TWMObject
{
    KV_OBJECT(TOrder_user_ztInfo, TWMObject)
public:
    // No class here has a member of this type: TOrder::user_ztInfo is a plain text. Reading an
    // order therefore does not produce this object.
    qint64 zt_id = 0, aid = 0;
    QString user_name, pass_world, hx_code, create_time, last_updateTime;
    int status = 0;
    QString name, telephone, shop_time;
    qint64 provice_id = 0;
    QString provice_name;
    qint64 city_id = 0;
    QString city_name;
    qint64 area_id = 0;
    QString area_name, address_detail;
    double longitude = 0, latitude = 0;
    bool is_delete = false;
    KV_PROPS(KV_FIELDS(zt_id, aid, user_name, pass_world, hx_code, status, name, telephone, shop_time, provice_id,
                       provice_name, city_id, city_name, area_id, area_name, address_detail, longitude, latitude,
                       create_time, last_updateTime, is_delete))
};

class TOrder : public TWMObject
{
    KV_OBJECT(TOrder, TWMObject)
public:
    // The three lists are separate: lines, packs and payments. Pack contents point back to lines
    // by order_detail_id, so their positions in the lists must not be used to match them.
    TKvObjectList<TOrder_detail> order_details;
    TKvObjectList<TOrder_pack> packs;
    TKvObjectList<TOrder_payment_detail> payment_details;
    // The receiver's address in parts, null when there is none. receiver_address is a separate
    // text member and can be used without touching this pointer.
    std::unique_ptr<TOrder_receiver_region> receiver_region;
    bool is_supplier_delivery = false, is_delete = false, is_onlinepay = false, hx_status = false;
    // order_id is the number, order_no the text. TOrder_pack_detail carries both, so take care to
    // match number with number and text with text.
    qint64 order_id = 0, zt_shopSetId = 0, pt_id = 0, pt_commissionid = 0;
    int order_type = 0, order_status = 0, point_use = 0, pay_status = 0, delivery_status = 0, order_flag = 0,
        sku_qty = 0, distribution_type = 0, distribution_timeType = 0, pt_status = 0, ptactivities_type = 0,
        activity_type = 0;
    // Times in this class are texts, unlike the 64-bit numbers in TCustomer and TECOrder. Their
    // format is not fixed here, so parse them before ordering by time instead of comparing
    // characters.
    QString order_no, order_source, create_time, create_man, update_time, update_man, coupons_no, pay_time, payment_id,
        payment_code, payment_name, payment_thirdno, delivery_type, carrier_name, express_no, receiver_address,
        receiver_name, receiver_tel, sender_address, sender_name, sender_tel, delivery_time, receive_time,
        order_flag_memo, order_flag_memo_wp, remark, distribution_info, member_id, open_id, weimob_open_id, fans_info,
        user_ztInfo, zt_code, zt_qrCode, hx_by, mechant_deliveryTime, pt_info, shop_id;
    // Discounts, payments and goods value are separate members and nothing here checks that they
    // add up. Code that changes one amount has to set the dependent ones itself.
    double discount_amount = 0, coupon_amount = 0, redpackage_amount = 0, point_amount = 0, balance_amount = 0,
           real_amount = 0, delivery_amount = 0, goods_amount = 0;
    KV_PROPS(KV_FIELDS(order_details, packs, is_supplier_delivery, order_id, order_no, order_source, order_type,
                       order_status, create_time, create_man, update_time, update_man, is_delete, discount_amount,
                       coupon_amount, coupons_no, redpackage_amount, point_use, point_amount, balance_amount,
                       real_amount, is_onlinepay, pay_status, pay_time, payment_id, payment_code, payment_name,
                       payment_details, payment_thirdno, delivery_amount, delivery_status, delivery_type, carrier_name,
                       express_no, receiver_address, receiver_region, receiver_name, receiver_tel, sender_address,
                       sender_name, sender_tel, delivery_time, receive_time, order_flag, order_flag_memo,
                       order_flag_memo_wp, remark, sku_qty, goods_amount, distribution_info, member_id, open_id,
                       weimob_open_id, fans_info, distribution_type, user_ztInfo, zt_code, zt_qrCode, zt_shopSetId,
                       hx_status, hx_by, distribution_timeType, mechant_deliveryTime, pt_status, ptactivities_type,
                       pt_id, pt_commissionid, activity_type, pt_info, shop_id))
};

// A return of the return list: the members of an order line's return, after the keys of its order.
class TOrder_retuen : public TOrder_return_detail
{
    KV_OBJECT(TOrder_retuen, TOrder_return_detail)
public:
    // order_no is the order's number and differs from the inherited return_order_no. KV_PROPS
    // below names only the members added here; the inherited ones are in the base class's list, so
    // a key common to both classes belongs there.
    QString order_no, spu_code, sku_code, shop_id;
    KV_PROPS(KV_FIELDS(order_no, spu_code, sku_code, shop_id))
};

class TCarrier : public TWMObject
{
    KV_OBJECT(TCarrier, TWMObject)
public:
    // The same pair of facts as TECExpCompany, but under other keys, so the two classes cannot
    // stand in for each other when JSON is read.
    QString carrier_code, carrier_name;
    KV_PROPS(KV_FIELDS(carrier_code, carrier_name))
};

class TCoupon : public TWMObject
{
    KV_OBJECT(TCoupon, TWMObject)
public:
    qint64 coupon_id = 0;
    // expire_starttime and expire_endtime are texts, while coupon_expire_type, start_day_count and
    // limit_day_count are numbers. Look at the type first to learn which of them describe this
    // coupon's validity.
    QString coupon_no, title, expire_starttime, expire_endtime, discount_desc;
    int coupon_type = 0, coupon_status = 0, store = 0, coupon_send_way = 0, coupon_expire_type = 0, start_day_count = 0,
        limit_day_count = 0;
    bool is_weixin = false;
    // An amount, a percentage and a condition exist side by side, and each is 0 when unset. A 0 in
    // one of them is therefore no proof that the coupon grants nothing.
    double discount_amount = 0, discount_percent = 0, condition_value = 0;
    KV_PROPS(KV_FIELDS(coupon_id, coupon_no, title, coupon_type, is_weixin, coupon_status, store, coupon_send_way,
                       coupon_expire_type, expire_starttime, expire_endtime, start_day_count, limit_day_count,
                       discount_amount, discount_percent, condition_value, discount_desc))
};

class TCouponCode : public TWMObject
{
    KV_OBJECT(TCouponCode, TWMObject)
public:
    // coupon_no is also a key of TCoupon, and that object, not this one, holds the title, the
    // validity and the discount.
    QString coupon_no, user_name, get_time, user_time;
    int user_type = 0, status = 0;
    KV_PROPS(KV_FIELDS(coupon_no, user_name, get_time, user_time, user_type, status))
};

class TCustomerTag : public TWMObject
{
    KV_OBJECT(TCustomerTag, TWMObject)
public:
    qint64 lable_id = 0;
    QString lable_name;
    KV_PROPS(KV_FIELDS(lable_id, lable_name))
};

class TCustomer : public TWMObject
{
    KV_OBJECT(TCustomer, TWMObject)
public:
    QString customer_no, openid, weimob_openid, qrcode_url, barcode_url, customer_type, levelname, menbercard_id,
        wxcode, card_validity_type, name, nickname, portrait_url, phone, sex;
    // Held by value, so a customer without tags has an empty list and no null case.
    TKvObjectList<TCustomerTag> tags;
    bool is_fans = false;
    int current_growth_value = 0, wxcode_status = 0, total_points = 0, current_points = 0, total_transaction_count = 0;
    // 0 is the value of a time nobody set; shown as a Unix time it would read 1 January 1970. For
    // birth_day test for 0 and not for positive values, because Unix times before 1970 are
    // negative: 1 January 1960 is -315619200 seconds.
    qint64 register_date = 0, card_validity_time = 0, birth_day = 0, last_transaction_time = 0, create_time = 0,
           update_time = 0;
    // Amounts are doubles, while total_points and current_points are ints. Keep points and money
    // apart in sums, as no exchange rate is held here.
    double current_amount = 0, total_transaction_amount = 0, average_amount = 0;
    KV_PROPS(KV_FIELDS(customer_no, openid, weimob_openid, qrcode_url, barcode_url, tags, is_fans, customer_type,
                       levelname, menbercard_id, current_growth_value, wxcode_status, wxcode, register_date,
                       card_validity_type, card_validity_time, name, nickname, portrait_url, phone, sex, birth_day,
                       total_points, current_points, current_amount, total_transaction_amount, total_transaction_count,
                       average_amount, last_transaction_time, create_time, update_time))
};

class TMemberLevel : public TWMObject
{
    KV_OBJECT(TMemberLevel, TWMObject)
public:
    QString level_code, level_name;
    // discount is a whole number, so a value such as 9.5 would be cut to 9 on assignment. The
    // scale is not fixed by this class.
    int growthvalue_from = 0, growthvalue_to = 0, discount = 0, growthvalue_cut = 0;
    KV_PROPS(KV_FIELDS(level_code, level_name, growthvalue_from, growthvalue_to, discount, growthvalue_cut))
};

class TMemberLevelList : public TWMObject
{
    KV_OBJECT(TMemberLevelList, TWMObject)
public:
    qint64 aid = 0;
    int basis = 0, validity = 0;
    // The levels are ordered by the list alone. Code that searches for a member's level should
    // compare growthvalue_from and growthvalue_to of each entry instead of relying on a sorted
    // list.
    TKvObjectList<TMemberLevel> level_detail_list;
    KV_PROPS(KV_FIELDS(aid, basis, validity, level_detail_list))
};

class TMemberFlowRecord : public TWMObject
{
    KV_OBJECT(TMemberFlowRecord, TWMObject)
public:
    qint64 id = 0, transaction_time = 0, mulshopid = 0;
    QString flow_no, customer_no, flow_mode_desc, opreater, verify_id;
    // flow_amount is the movement and current_amount another figure of the record, so adding up
    // the current_amount of several records gives no meaningful total.
    double flow_amount = 0, current_amount = 0;
    int flow_mode = 0, type = 0;
    bool isgive = false;
    KV_PROPS(KV_FIELDS(id, flow_no, customer_no, transaction_time, flow_amount, current_amount, flow_mode, isgive, type,
                       flow_mode_desc, opreater, mulshopid, verify_id))
};

class TMemberPointsRecord : public TWMObject
{
    KV_OBJECT(TMemberPointsRecord, TWMObject)
public:
    qint64 id = 0, transaction_time = 0, mulshopid = 0;
    QString name, customer_no, nickname, menbercard_id, type_desc, transaction_mode_desc, opreater, remark, verify_id;
    // Points are whole numbers here, in contrast to the double amounts of TMemberFlowRecord. The
    // numeric type and transaction_mode come with texts in type_desc and transaction_mode_desc;
    // branch on the numbers and show the texts.
    int type = 0, points = 0, current_points = 0, transaction_mode = 0;
    KV_PROPS(KV_FIELDS(id, name, customer_no, nickname, menbercard_id, transaction_time, type, type_desc, points,
                       current_points, transaction_mode, transaction_mode_desc, opreater, remark, verify_id, mulshopid))
};

// ---- smart-retail kind ----

class TECError : public TWMObject
{
    KV_OBJECT(TECError, TWMObject)
public:
    // The error is tied to one wid, so it concerns that entry. JSON keys are case-sensitive:
    // errCode here is not the errcode that Course judges for the whole reply.
    qint64 wid = 0;
    int errCode = 0;
    QString errMsg;
    KV_PROPS(KV_FIELDS(wid, errCode, errMsg))
};

class TECStatus : public TWMObject
{
    KV_OBJECT(TECStatus, TWMObject)
public:
    // Starts as false, so an object into which nothing was read does not report success.
    bool status = false;
    KV_PROPS(KV_FIELDS(status))
};

class TECExpCompany : public TWMObject
{
    KV_OBJECT(TECExpCompany, TWMObject)
public:
    QString companyName, companyCode;
    KV_PROPS(KV_FIELDS(companyName, companyCode))
};

class TOXAFreightTemplate : public TWMObject
{
    KV_OBJECT(TOXAFreightTemplate, TWMObject)
public:
    // isFree is an int; compare it with a number, as for the other numeric flags of this kind.
    int calculateType = 0, isFree = 0;
    qint64 templateId = 0;
    QString templateName;
    KV_PROPS(KV_FIELDS(calculateType, isFree, templateId, templateName))
};

// The members of TOXAFreightTemplate, under a name of its own.
class TOXADefaultFreightTemplate : public TOXAFreightTemplate
{
    // Has no KV_PROPS of its own because it adds no members. A key added to TOXAFreightTemplate
    // therefore also concerns this class.
    KV_OBJECT(TOXADefaultFreightTemplate, TOXAFreightTemplate)
};

class TOXADeliveryType : public TWMObject
{
    KV_OBJECT(TOXADeliveryType, TWMObject)
public:
    // deliveryId and deliveryType are different numbers: the first identifies an entry, the second
    // gives its type. TECOrderDeliveryDetail has only the type, so an order is matched through
    // deliveryType.
    qint64 deliveryId = 0;
    QString deliveryTypeName;
    int deliveryType = 0;
    bool selected = false;
    KV_PROPS(KV_FIELDS(deliveryId, deliveryTypeName, deliveryType, selected))
};

class TOXAUrlInfo : public TWMObject
{
    KV_OBJECT(TOXAUrlInfo, TWMObject)
public:
    QString name, url;
    // 64 bits, so a size above 2147483647, the limit of an int, still fits.
    qint64 fileSize = 0;
    int width = 0, height = 0, legalStatus = 0;
    KV_PROPS(KV_FIELDS(name, url, fileSize, width, height, legalStatus))
};

class TECStoreInfo : public TWMObject
{
    KV_OBJECT(TECStoreInfo, TWMObject)
public:
    // In TECStoreHeadInfo id is a number as here, but pid is text, so the two classes cannot be
    // filled from each other by plain assignment.
    qint64 id = 0, pid = 0;
    QString storeName, storeTel, cityName, storeLogoUrl, provinceName, countyName, areaName, address;
    int isHeadStore = 0, onlineStatus = 0, sortNum = 0, storeStatus = 0;
    KV_PROPS(KV_FIELDS(id, pid, storeName, isHeadStore, storeTel, cityName, storeLogoUrl, provinceName, onlineStatus,
                       sortNum, storeStatus, countyName, areaName, address))
};

class TECStoreHeadInfo : public TWMObject
{
    KV_OBJECT(TECStoreHeadInfo, TWMObject)
public:
    int isHeadStore = 0, onlineStatus = 0, storeStatus = 0;
    qint64 id = 0;
    // Members whose names end in List or Vo are single texts here, not lists or nested objects,
    // and so are longitude and latitude. Whoever needs their parts has to take the text apart.
    QString cityName, provinceCode, cityCode, provinceName, storeTagIdList, roleList, countyName, merchantName,
        longitude, storeName, areaCode, storeTel, storeLogoUrl, pid, countyCode, bussinessHours, accountVo, storeNumber,
        areaName, address, latitude, clientIp, storeTagVoList;
    KV_PROPS(KV_FIELDS(isHeadStore, cityName, provinceCode, cityCode, provinceName, onlineStatus, storeTagIdList, id,
                       roleList, countyName, merchantName, longitude, storeName, areaCode, storeTel, storeLogoUrl, pid,
                       countyCode, bussinessHours, accountVo, storeStatus, storeNumber, areaName, address, latitude,
                       clientIp, storeTagVoList))
};

class TECPickupSite : public TWMObject
{
    KV_OBJECT(TECPickupSite, TWMObject)
public:
    qint64 pid = 0, siteId = 0, storeId = 0;
    QString siteName, siteTel, businessDayStr, businessTimeStr, provinceCode, provinceName, cityCode, cityName,
        countyCode, countyName, areaCode, areaName, address;
    int isUse = 0;
    double latitude = 0, longitude = 0;
    // These two are arrays of plain values, hence QStringList and QList<int> instead of
    // TKvObjectList, whose entries are objects. The keys bussinessHours and businessTimeStr differ
    // in spelling, so a replace across the file would break one of them. In TECStoreHeadInfo
    // bussinessHours is a single text.
    QStringList bussinessHours;
    QList<int> bussinessDay;
    KV_PROPS(KV_FIELDS(pid, siteId, siteName, siteTel, storeId, isUse, businessDayStr, businessTimeStr, provinceCode,
                       provinceName, cityCode, cityName, countyCode, countyName, areaCode, areaName, address, latitude,
                       longitude, bussinessHours, bussinessDay))
};

class TECGoodsCategory : public TWMObject
{
    KV_OBJECT(TECGoodsCategory, TWMObject)
public:
    // The same two keys as TECCategory, listed in the other order.
    qint64 categoryId = 0;
    QString title;
    KV_PROPS(KV_FIELDS(categoryId, title))
};

class TECClassify : public TWMObject
{
    KV_OBJECT(TECClassify, TWMObject)
public:
    // TECGoodsClassify derives from this class, so a member added here also appears in every goods
    // group and in each of its children.
    qint64 classifyId = 0;
    QString title, imageUrl;
    int level = 0;
    KV_PROPS(KV_FIELDS(classifyId, title, level, imageUrl))
};

class TECGoodsInfo : public TWMObject
{
    KV_OBJECT(TECGoodsInfo, TWMObject)
public:
    // goodsId is text in the goods classes but a 64-bit number in TECOrderDetail. To find the
    // product of an order line, convert the number first, for example with QString::number.
    QString goodsId, title, defaultImageUrl;
    double maxPrice = 0, minPrice = 0;
    // isPutAway and isMultiSku are ints, while the two stock flags below are bool; do not compare
    // the ints with true.
    int avaliableStockNum = 0, salesNum = 0, isPutAway = 0, isMultiSku = 0, sortNum = 0;
    quint32 putAwayDate = 0;
    bool isExistEmptyStock = false, isAllStockEmpty = false;
    KV_PROPS(KV_FIELDS(goodsId, title, maxPrice, minPrice, avaliableStockNum, defaultImageUrl, salesNum, putAwayDate,
                       isPutAway, isMultiSku, sortNum, isExistEmptyStock, isAllStockEmpty))
};

class TECSkuInfo : public TWMObject
{
    KV_OBJECT(TECSkuInfo, TWMObject)
public:
    // Ids are text here and numbers in TECOrderDetail, for skuId as well as goodsId. goodsId is
    // repeated in each SKU, so an entry of TECGoodsDetail::skuList can be used on its own.
    QString goodsId, skuId, outerSkuCode, productCode, productTitle;
    int availableStockNum = 0, productType = 0;
    bool isDeleted = false;
    double originalPrice = 0, salePrice = 0;
    qint64 singleProductId = 0;
    KV_PROPS(KV_FIELDS(goodsId, skuId, availableStockNum, isDeleted, originalPrice, outerSkuCode, productCode,
                       productTitle, productType, salePrice, singleProductId))
};

class TECCategory : public TWMObject
{
    KV_OBJECT(TECCategory, TWMObject)
public:
    QString title;
    qint64 categoryId = 0;
    KV_PROPS(KV_FIELDS(title, categoryId))
};

class TECGoodsClassify : public TECClassify
{
    KV_OBJECT(TECGoodsClassify, TECClassify)
public:
    // goodsNum is text, so sorting it as it stands goes by characters and puts "10" before "9".
    // Convert it to a number first.
    QString parentId, goodsNum;
    // The children are TECClassify and not TECGoodsClassify, so they have no children themselves.
    // The tree is two levels deep: under a group and its child a third level has no place.
    TKvObjectList<TECClassify> childrenClassify;
    KV_PROPS(KV_FIELDS(parentId, childrenClassify, goodsNum))
};

class TECGoodsDetail : public TWMObject
{
    KV_OBJECT(TECGoodsDetail, TWMObject)
public:
    QString goodsId, outerGoodsCode, title, defaultImageUrl, goodsDesc;
    int sort = 0, deductStockType = 0, isCanSell = 0, isMultiSku = 0, isPutAway = 0;
    // Categories and goods groups are separate lists with ids under different keys, categoryId and
    // classifyId; an id from one has no meaning in the other.
    TKvObjectList<TECCategory> categoryList;
    TKvObjectList<TECGoodsClassify> selectedClassifyList;
    double initialSales = 0, isMemberShipDiscount = 0;
    TKvObjectList<TECSkuInfo> skuList;
    KV_PROPS(KV_FIELDS(goodsId, outerGoodsCode, title, sort, categoryList, selectedClassifyList, deductStockType,
                       defaultImageUrl, goodsDesc, initialSales, isCanSell, isMemberShipDiscount, isMultiSku, isPutAway,
                       skuList))
};

class TECRank : public TWMObject
{
    KV_OBJECT(TECRank, TWMObject)
public:
    // rankId is a number here but text in TECVipItem, so convert one of them when a member's rank
    // is looked up.
    qint64 rankId = 0, rankUp = 0, rankDown = 0;
    QString rankName;
    int discount = 0;
    KV_PROPS(KV_FIELDS(rankId, rankName, rankUp, rankDown, discount))
};

class TECVipItem : public TWMObject
{
    KV_OBJECT(TECVipItem, TWMObject)
public:
    // Three different ids stand side by side. TECOrderBuyerInfo has only wid, so that is the one
    // by which a buyer can be matched to a member.
    qint64 pid = 0, mid = 0, wid = 0, gmtCreate = 0, cardPublishTime = 0;
    // birthday is text, whereas gmtCreate and cardPublishTime are numbers; they need different
    // conversions before display.
    QString phone, code, name, birthday, idCard, address, province, city, area, provinceCode, cityCode, areaCode, mail,
        education, hobby, income, industry, logo, rankName, rankId;
    int sex = 0, currentPoint = 0, currentGrowth = 0;
    double currentAmount = 0;
    KV_PROPS(KV_FIELDS(pid, mid, phone, code, wid, name, birthday, idCard, address, province, city, area, provinceCode,
                       cityCode, areaCode, mail, sex, education, hobby, income, industry, logo, gmtCreate, rankName,
                       rankId, cardPublishTime, currentPoint, currentAmount, currentGrowth))
};

class TECCouponInfo : public TWMObject
{
    KV_OBJECT(TECCouponInfo, TWMObject)
public:
    // wid is text here and a 64-bit number in TECVipItem, so match a coupon to its member only
    // after converting one side.
    QString name, favorRemark, useRemark, code, wid, userNickName, unAvailableReason;
    int t_type_t = 0, acceptGoodsType = 0, status = 0;
    qint64 cardTemplateId = 0, startDate = 0, expDate = 0, consumeDate = 0;
    // Condition, amount and discount are separate values that start at 0, so look at the coupon's
    // type before deciding which one applies.
    double cashTicketCondition = 0, cashTicketAmt = 0, discount = 0;
    KV_PROPS(KV_FIELDS(name, t_type_t, favorRemark, acceptGoodsType, useRemark, code, wid, userNickName, cardTemplateId,
                       startDate, expDate, consumeDate, cashTicketCondition, cashTicketAmt, discount, status,
                       unAvailableReason))
};

class TECVipPointRecord : public TWMObject
{
    KV_OBJECT(TECVipPointRecord, TWMObject)
public:
    int pointChange = 0, channel = 0, tradeType = 0;
    qint64 changeTime = 0;
    QString changeReason, operator_;
    // operator is a C++ keyword and cannot name a member, hence operator_ with its JSON key given
    // by KV_FIELD_AS. Moving it into KV_FIELDS would make the key operator_.
    KV_PROPS(KV_FIELDS(pointChange, changeTime, changeReason, channel, tradeType), KV_FIELD_AS(operator_, "operator"))
};

class TECVipMoneyRecord : public TWMObject
{
    KV_OBJECT(TECVipMoneyRecord, TWMObject)
public:
    // A double amount, where the points record has the int pointChange; the two kinds of record
    // cannot share one total.
    double changeMoney = 0;
    qint64 changeTime = 0;
    QString changeReason, channelType, operatorName;
    KV_PROPS(KV_FIELDS(changeMoney, changeTime, changeReason, channelType, operatorName))
};

class TECOrderBuyerInfo : public TWMObject
{
    KV_OBJECT(TECOrderBuyerInfo, TWMObject)
public:
    qint64 wid = 0;
    QString userNickname;
    KV_PROPS(KV_FIELDS(wid, userNickname))
};

class TTECOrderMerchantInfo : public TWMObject
{
    KV_OBJECT(TTECOrderMerchantInfo, TWMObject)
public:
    // storeTitle belongs with storeId and processStoreTitle with processStoreId. The two stores
    // are held separately, so code must not take one for the other.
    QString merchantTitle, storeTitle, processStoreTitle;
    qint64 processStoreId = 0, selfPickupSiteId = 0, pid = 0, storeId = 0;
    KV_PROPS(KV_FIELDS(merchantTitle, processStoreId, storeTitle, processStoreTitle, selfPickupSiteId, pid, storeId))
};

class TTECOrderDiscountInfo : public TWMObject
{
    KV_OBJECT(TTECOrderDiscountInfo, TWMObject)
public:
    // The amounts are split by cause and there is no member for their total. A sum must leave out
    // usedMemberPoints, which is a count: 100 points that gave 1.00 off add 1.00 and not 100.
    double memberPointsDiscountAmount = 0, promotionDiscountAmount = 0, couponDiscountAmount = 0,
           merchantDiscountAmount = 0, balanceDiscountAmount = 0, membershipDiscountAmount = 0,
           couponCodeDiscountAmount = 0;
    int usedMemberPoints = 0;
    KV_PROPS(KV_FIELDS(memberPointsDiscountAmount, promotionDiscountAmount, couponDiscountAmount,
                       merchantDiscountAmount, balanceDiscountAmount, membershipDiscountAmount,
                       couponCodeDiscountAmount, usedMemberPoints))
};

class TTECOrderDetailDiscountInfo : public TWMObject
{
    KV_OBJECT(TTECOrderDetailDiscountInfo, TWMObject)
public:
    // Of the order's discount amounts only this one exists per line; the others are found only in
    // TTECOrderDiscountInfo.
    double membershipDiscountAmount = 0;
    KV_PROPS(KV_FIELDS(membershipDiscountAmount))
};

class TECOrderDetail : public TWMObject
{
    KV_OBJECT(TECOrderDetail, TWMObject)
public:
    qint64 goodsId = 0, id = 0, deliveryOrderId = 0, skuId = 0;
    double skuAmount = 0, paymentAmount = 0, price = 0, originalPrice = 0, totalAmount = 0, shouldPaymentAmount = 0;
    // skuNum and hadDeliveryItemNum are both whole numbers, so the quantity still to deliver is
    // their difference: 5 ordered and 2 delivered leave 3.
    int skuNum = 0, hadDeliveryItemNum = 0, goodsType = 0;
    QString primaryCategory, imageUrl, skuName, secondaryCategory, goodsTitle;
    // Null when the line has no discount object; treat that as no information instead of
    // dereferencing it. It also makes the line movable but not copyable.
    std::unique_ptr<TTECOrderDetailDiscountInfo> baseDiscountInfo;
    KV_PROPS(KV_FIELDS(goodsId, skuAmount, skuNum, primaryCategory, imageUrl, hadDeliveryItemNum, skuName,
                       secondaryCategory, id, paymentAmount, price, originalPrice, deliveryOrderId, totalAmount, skuId,
                       goodsTitle, shouldPaymentAmount, baseDiscountInfo, goodsType))
};

class TECOrderPayInfo : public TWMObject
{
    KV_OBJECT(TECOrderPayInfo, TWMObject)
public:
    int paymentType = 0, paymentStatus = 0;
    QString paymentTypeName, tradeId, channelTrxNo;
    // 0 until a time is set, so an unpaid order must not be shown with a date made from it;
    // paymentStatus holds the state.
    qint64 paymentTime = 0;
    KV_PROPS(KV_FIELDS(paymentType, paymentStatus, paymentTypeName, tradeId, channelTrxNo, paymentTime))
};

class TECOrderLogisticsInfo : public TWMObject
{
    KV_OBJECT(TECOrderLogisticsInfo, TWMObject)
public:
    QString packageName, packageStatusName;
    int deliveryMethod = 0, packageStatus = 0, packageNum = 0, logisticsStatus = 0;
    // chargeOffSiteId and the other ids here are numbers that start at 0; check for 0 before using
    // one for a lookup.
    qint64 deliveryNo = 0, id = 0, deliveryTime = 0, deadline = 0, referId = 0, chargeOffSiteId = 0;
    bool isSplitPackage = false;
    KV_PROPS(KV_FIELDS(packageName, packageStatusName, deliveryMethod, deliveryNo, packageStatus, id, isSplitPackage,
                       packageNum, deliveryTime, logisticsStatus, deadline, referId, chargeOffSiteId))
};

class TECOrderSelfPickupDetail : public TWMObject
{
    KV_OBJECT(TECOrderSelfPickupDetail, TWMObject)
public:
    QString selfPickupMobile, selfPickupProvince, selfPickupSiteName, selfPickupSiteAddress, selfPickupTime,
        selfPickupCounty, selfPickupCity;
    // Parcels are held under the self-pickup part, so they are reached only through
    // TECOrderDeliveryDetail::selfPickupDetail, which may be null.
    TKvObjectList<TECOrderLogisticsInfo> logisticsOrderList;
    KV_PROPS(KV_FIELDS(selfPickupMobile, selfPickupProvince, selfPickupSiteName, selfPickupSiteAddress,
                       logisticsOrderList, selfPickupTime, selfPickupCounty, selfPickupCity))
};

class TECOrderDeliveryDetail : public TWMObject
{
    KV_OBJECT(TECOrderDeliveryDetail, TWMObject)
public:
    bool isSplitPackage = false;
    QString deliveryTypeName;
    int deliveryType = 0;
    // Null for an order without self-pickup data. The parcel list lies behind it, so both this
    // pointer and TECOrder::deliveryDetail have to be tested before the list is read.
    std::unique_ptr<TECOrderSelfPickupDetail> selfPickupDetail;
    KV_PROPS(KV_FIELDS(isSplitPackage, deliveryTypeName, deliveryType, selfPickupDetail))
};

class TTECOrderSelfPickupDealInfoVo : public TWMObject
{
    KV_OBJECT(TTECOrderSelfPickupDealInfoVo, TWMObject)
public:
    // A remaining span and not a point in time. It was right when the platform answered and grows
    // stale while the object is kept.
    qint64 leftTime = 0;
    int selfPickupDealType = 0;
    KV_PROPS(KV_FIELDS(leftTime, selfPickupDealType))
};

class TTECOrderOperation : public TWMObject
{
    KV_OBJECT(TTECOrderOperation, TWMObject)
public:
    // Decide by the number; name is the text to show.
    int operationType = 0;
    QString name;
    KV_PROPS(KV_FIELDS(operationType, name))
};

class TTECOrderBizInfo : public TWMObject
{
    KV_OBJECT(TTECOrderBizInfo, TWMObject)
public:
    QString bizTypeName;
    int bizType = 0;
    KV_PROPS(KV_FIELDS(bizTypeName, bizType))
};

class TECOrder : public TWMObject
{
    KV_OBJECT(TECOrder, TWMObject)
public:
    // The parts held by pointer may each be null independently, so one that is present says
    // nothing about the others. They are owned by the order and freed with it, so a raw pointer to
    // a part must not outlive the order.
    std::unique_ptr<TECOrderBuyerInfo> buyerInfo;
    // orderNo is a 64-bit number here, whereas TOrder::order_no is text; code serving both kinds
    // needs a common form, and text loses nothing.
    qint64 createTime = 0, processStoreId = 0, orderNo = 0, deliveryTime = 0;
    QString channelTypeName, processStoreTitle, buyerRemark, orderStatusName, storeTitle, goodsPromotionInfo,
        flagContent;
    // Amounts due, paid and total are distinct members, as are those for delivery and invoice tax.
    // Nothing here ties them together, so a change to one does not carry over.
    double goodsAmount = 0, deliveryPaymentAmount = 0, paymentAmount = 0, invoiceTexPaymentAmount = 0,
           invoiceTexAmount = 0, invoiceTexDiscountAmount = 0, totalAmount = 0, deliveryAmount = 0,
           shouldPaymentAmount = 0;
    std::unique_ptr<TECOrderDeliveryDetail> deliveryDetail;
    std::unique_ptr<TTECOrderDiscountInfo> discountInfo;
    int transferType = 0, orderStatus = 0, enableDelivery = 0, transferStatus = 0, flagRank = 0;
    // The operations come with the order as a list; an empty list offers none.
    TKvObjectList<TTECOrderOperation> operationList;
    std::unique_ptr<TTECOrderSelfPickupDealInfoVo> selfPickupDealInfoVo;
    std::unique_ptr<TTECOrderMerchantInfo> merchantInfo;
    std::unique_ptr<TECOrderPayInfo> paymentInfo;
    TKvObjectList<TECOrderDetail> itemList;
    std::unique_ptr<TTECOrderBizInfo> bizInfo;
    KV_PROPS(KV_FIELDS(buyerInfo, createTime, channelTypeName, goodsAmount, deliveryPaymentAmount, processStoreId,
                       paymentAmount, deliveryDetail, discountInfo, invoiceTexPaymentAmount, invoiceTexAmount,
                       invoiceTexDiscountAmount, processStoreTitle, totalAmount, buyerRemark, orderStatusName,
                       storeTitle, transferType, operationList, deliveryAmount, orderStatus, goodsPromotionInfo,
                       enableDelivery, selfPickupDealInfoVo, merchantInfo, paymentInfo, orderNo, transferStatus,
                       deliveryTime, itemList, flagRank, flagContent, shouldPaymentAmount, bizInfo))
};

class TECRefundOrderDetail : public TWMObject
{
    KV_OBJECT(TECRefundOrderDetail, TWMObject)
public:
    // A flat row without nested objects: order, goods and store data stand side by side, so it can
    // be read without null tests. The order is linked by orderNo, as in TECOrder, and not by id.
    qint64 id = 0, orderNo = 0, storeId = 0, processStoreId = 0, headStoreId = 0;
    QString goodTitle, skuName, rightsStatusName, imageUrl, paymentMethodIdList, userNickName, flagContent, storeTitle,
        processStoreTitle;
    // refundPoints is a count of points beside the money amounts below, so it must not be added to
    // refundAmount or refundBalance.
    int skuNum = 0, rightsStatus = 0, rightsType = 0, refundType = 0, refundPoints = 0, refundMethod = 0, flagRank = 0,
        bizType = 0;
    double price = 0, paymentAmount = 0, refundAmount = 0, refundBalance = 0;
    quint32 createTime = 0, paymentTime = 0;
    KV_PROPS(KV_FIELDS(id, goodTitle, skuName, skuNum, price, rightsStatus, rightsStatusName, rightsType, imageUrl,
                       createTime, paymentAmount, paymentMethodIdList, paymentTime, refundType, userNickName, orderNo,
                       refundAmount, refundBalance, refundPoints, refundMethod, flagRank, flagContent, bizType, storeId,
                       storeTitle, processStoreId, processStoreTitle, headStoreId))
};

} // namespace vantora
