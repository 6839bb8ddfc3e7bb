/*
 * Holds plain request data that a caller fills in before calling ToJSON and ToParams, both
 * inherited from TWMParam and overridden nowhere here. A member reaches the body through KV_PROPS,
 * so adding one means changing the declaration and the list together. List order counts too,
 * because the FOLLOWED rules depend on what comes after a member. Members without a writing rule
 * go out with whatever they hold, including an untouched 0, false or empty text, so a request must
 * be filled completely first. Nested objects sit in owning pointers or lists and are released with
 * their request.
 */
#pragma once
// One request class per call of the platform's open API, named TWMParam_<kind>_<area>_<call> (WP the
// shop kind, EC the smart-retail kind). Each member is one key of the request body, named like the key;
// ToJSON writes the body from the property list. Where the platform wants null (or no key) in place of
// a zero or empty value, the field carries a writing rule instead of the body being patched afterwards.
#include "foundation/JSONHelperUtil.h"
#include "platform/WMObjectsUtil.h"

// Writing rules of single members. The "_FOLLOWED" forms apply only when another member follows in
// the object, which is how the platform's older clients sent these keys.
#define WM_NULL_IF_ZERO(x) KV_FIELD(x).Flagged(::vantora::kvJsonNullWhenZero)
// With x at 0 and a later member in the object, the key is written as null; with x at the end, the
// 0 itself is written. The leading ::vantora:: lets the macro expand outside that namespace as
// well.
#define WM_NULL_IF_ZERO_FOLLOWED(x) KV_FIELD(x).Flagged(::vantora::kvJsonNullWhenZero | ::vantora::kvJsonUnlessLast)
// Tests for emptiness, not for zero, so it belongs on text members such as operatorName; a number
// needs WM_NULL_IF_ZERO.
#define WM_NULL_IF_EMPTY(x) KV_FIELD(x).Flagged(::vantora::kvJsonNullWhenEmpty)
// Leaves the key out instead of writing null, and reacts to -1, which keeps 0 usable as a real
// value. A member initialized to 0 is therefore sent until the caller assigns -1, and a member at
// the end of the object is written even at -1.
#define WM_OMIT_IF_MINUS_ONE_FOLLOWED(x)                                                                               \
    KV_FIELD(x).Flagged(::vantora::kvJsonOmitWhenMinus1 | ::vantora::kvJsonUnlessLast)

namespace vantora {

// Base of the requests and also of the nested parts declared here, such as TShopSku. ToParams asks
// for the run-time type, so a call through a TWMParam pointer still returns the name of the class
// that was created.
class TWMParam : public TWMObject
{
    // The first argument is the class itself, the second its direct base. Each class here keeps to
    // this, so a change of base has to be made in both places.
    KV_OBJECT(TWMParam, TWMObject)
public:
    // The request body.
    virtual QString ToJSON() const;
    // The class's name.
    virtual QString ToParams() const;
};

// A fresh object already carries 20 and 1, so only a caller that wants another page or size has to
// assign them. While walking through a long result, raise page_no and keep page_size fixed, since
// a new size moves the page borders.
class TWMParamPage : public TWMParam
{
    KV_OBJECT(TWMParamPage, TWMParam)
public:
    int page_size = 20, page_no = 1;
    KV_PROPS(KV_FIELDS(page_size, page_no))
};

// Differs from TWMParamPage in its key names and in having no usable preset: both numbers start at
// 0 and go out as 0 unless set. Code moved here from the other base must not count on 20 and 1.
class TWMParamPage2 : public TWMParam
{
    KV_OBJECT(TWMParamPage2, TWMParam)
public:
    int pageNum = 0, pageSize = 0;
    KV_PROPS(KV_FIELDS(pageNum, pageSize))
};

// A nested part, not a call: TWMParam_EC_Goods_QueryGoodsList owns one through its orderBy
// pointer. Both texts start empty, so fill them together.
class TWMParamOrderBy : public TWMParam
{
    KV_OBJECT(TWMParamOrderBy, TWMParam)
public:
    QString field, sort;
    KV_PROPS(KV_FIELDS(field, sort))
};

// ---- shop kind: shop and stores ----

class TWMParam_WP_Shop_Get : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Shop_Get, TWMParam)
public:
    // Needed because the constructor below suppresses the implicit default one, which would leave
    // no way to create the request without an argument.
    TWMParam_WP_Shop_Get() = default;
    // Explicit, so that a bare bool is not silently converted into a request. The argument takes
    // the place of the false given at the member's declaration.
    explicit TWMParam_WP_Shop_Get(bool aInclude_intro)
        : include_intro(aInclude_intro)
    {}
    bool include_intro = false;
    KV_PROPS(KV_FIELDS(include_intro))
};

class TWMParam_WP_Shop_FullInfoGetShopInfoPaging : public TWMParamPage
{
    KV_OBJECT(TWMParam_WP_Shop_FullInfoGetShopInfoPaging, TWMParamPage)
public:
    int locateCityId = 0, locateProvinceId = 0, locateDistrictId = 0;
    QString shopLocateDetail;
    KV_PROPS(KV_FIELDS(locateCityId, locateProvinceId, locateDistrictId, shopLocateDetail))
};

// The member list is separate from that of TWMParam_WP_Shop_UpdateShopInfo, so a key added to one
// does not appear in the other. They already differ: area_code, mobile and the province, city and
// district names are only here, shop_id and is_del only there.
class TWMParam_WP_Shop_AddShopInfo : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Shop_AddShopInfo, TWMParam)
public:
    QString shop_account, shop_password, shop_name, tel;
    QString area_code, mobile, business_time, business_workdate, province_name, district_name, city_name, locate_detail;
    bool is_onbusiness = false;
    double longitude = 0, latitude = 0;
    bool is_payonline = false, is_payoffline = false;
    int shop_store = 0;
    bool is_onlyservice = false, is_recommend = false;
    KV_PROPS(KV_FIELDS(shop_account, shop_password, shop_name, tel, area_code, mobile, business_time, business_workdate,
                       province_name, district_name, city_name, locate_detail, is_onbusiness, longitude, latitude,
                       is_payonline, is_payoffline, shop_store, is_onlyservice, is_recommend))
};

// No member has a writing rule, so an update that is meant to change just tel still sends an empty
// shop_name, longitude 0 and is_onbusiness false, unless the caller first fills in the current
// values.
class TWMParam_WP_Shop_UpdateShopInfo : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Shop_UpdateShopInfo, TWMParam)
public:
    int shop_id = 0;
    QString shop_account, shop_password, shop_name, tel;
    QString business_time, business_workdate, locate_detail;
    bool is_del = false;
    bool is_onbusiness = false;
    double longitude = 0, latitude = 0;
    bool is_payonline = false, is_payoffline = false;
    int shop_store = 0;
    bool is_onlyservice = false, is_recommend = false;
    KV_PROPS(KV_FIELDS(shop_id, shop_account, shop_password, shop_name, tel, business_time, business_workdate,
                       locate_detail, is_del, is_onbusiness, longitude, latitude, is_payonline, is_payoffline,
                       shop_store, is_onlyservice, is_recommend))
};

class TWMParam_WP_Shop_StartOrCloseShop : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Shop_StartOrCloseShop, TWMParam)
public:
    // A forgotten status cannot be told from a deliberate 0, since both are sent as 0; assign it
    // in each call.
    int shop_id = 0, status = 0;
    KV_PROPS(KV_FIELDS(shop_id, status))
};

// ---- shop kind: goods and stock ----

class TWMParam_WP_Spu_ShopGet : public TWMParamPage
{
    KV_OBJECT(TWMParam_WP_Spu_ShopGet, TWMParamPage)
public:
    // classify_id is text here but an int in TWMParam_WP_Spu_Get. The declared type affects how
    // the value is written, so the two should not be aligned just for tidiness.
    QString category_id, classify_id, spu_code;
    int is_onsale = 0, shop_id = 0;
    KV_PROPS(KV_FIELDS(category_id, classify_id, is_onsale, spu_code, shop_id))
};

class TWMParam_WP_Spu_ShopSaleStateUpdate : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Spu_ShopSaleStateUpdate, TWMParam)
public:
    int shop_id = 0;
    QList<qint64> shop_goods_ids;
    // All four flags start false and are sent together, so set each one on purpose. They apply to
    // the request as a whole: goods that need different states cannot share one shop_goods_ids
    // list and need separate requests.
    bool can_put_onsale = false, is_put_onsale = false, can_shop_onsale = false, is_shop_onsale = false;
    KV_PROPS(KV_FIELDS(shop_id, shop_goods_ids, can_put_onsale, is_put_onsale, can_shop_onsale, is_shop_onsale))
};

// Element of sku_list in TWMParam_WP_Spu_ShopInventoryUpdate. Stock and price travel side by side,
// so an update meant only for the stock still sends price, as 0 if it was left alone.
class TShopSku : public TWMParam
{
    KV_OBJECT(TShopSku, TWMParam)
public:
    QString sku_code;
    int inventory = 0;
    double price = 0;
    KV_PROPS(KV_FIELDS(sku_code, inventory, price))
};

class TWMParam_WP_Spu_ShopInventoryUpdate : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Spu_ShopInventoryUpdate, TWMParam)
public:
    int shop_id = 0;
    QString spu_code;
    TKvObjectList<TShopSku> sku_list;
    KV_PROPS(KV_FIELDS(shop_id, spu_code, sku_list))
};

class TWMParam_WP_Spu_FullInfoGet : public TWMParamPage
{
    KV_OBJECT(TWMParam_WP_Spu_FullInfoGet, TWMParamPage)
public:
    QString category_id, spu_code;
    int is_onsale = 0;
    bool include_description = false;
    KV_PROPS(KV_FIELDS(category_id, is_onsale, include_description, spu_code))
};

class TWMParam_WP_Spu_Get : public TWMParamPage
{
    KV_OBJECT(TWMParam_WP_Spu_Get, TWMParamPage)
public:
    QString category_id, spu_code;
    int classify_id = 0, is_onsale = 0;
    bool include_description = false;
    KV_PROPS(KV_FIELDS(category_id, classify_id, is_onsale, include_description, spu_code))
};

// Declarations are grouped by type, while KV_PROPS has an order of its own: good_type is declared
// next to freight_type but listed last, after skus. When adding a key, choose its place in the
// list rather than among the declarations.
class TWMParam_WP_Spu_Add : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Spu_Add, TWMParam)
public:
    double commission_rate = 0;
    // Null until the caller creates the object, which must happen before a member of it is set.
    // The request then owns it.
    std::unique_ptr<TSpuInbound> inbound_info;
    int inventory = 0, is_virtual = 0, buy_maxnum = 0, freight_type = 0, good_type = 0;
    QString spu_code, spu_name, category_id, default_img, classify_ids, description;
    TKvStringMap category_attr;
    QStringList imgs;
    int freight_price_count = 0, unify_freight_type = 0;
    double express_price = 0, ems_price = 0, post_price = 0;
    qint64 freight_template_id = 0;
    int freight_price_type = 0;
    qint64 deliver_address_id = 0;
    bool is_quota = false;
    int quota_amount = 0;
    bool is_member_price = false;
    int inventory_type = 0, inventory_warn = 0;
    bool is_recommend = false, is_onsale = false;
    double low_sellprice = 0, high_sellprice = 0, low_marketprice = 0, high_marketprice = 0;
    TKvObjectList<TSku> skus;
    KV_PROPS(KV_FIELDS(commission_rate, inbound_info, inventory, spu_code, spu_name, category_id, category_attr,
                       default_img, imgs, classify_ids, is_virtual, description, buy_maxnum, freight_type,
                       freight_price_count, unify_freight_type, express_price, ems_price, post_price,
                       freight_template_id, freight_price_type, deliver_address_id, is_quota, quota_amount,
                       is_member_price, inventory_type, inventory_warn, is_recommend, is_onsale, low_sellprice,
                       high_sellprice, low_marketprice, high_marketprice, skus, good_type))
};

class TWMParam_WP_Spu_Update : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Spu_Update, TWMParam)
public:
    // The caller chooses the keys, so an update carries just the attributes put into the map,
    // whereas the fixed members of TWMParam_WP_Spu_Add go out even when untouched. The keys are
    // run-time text, so the compiler does not catch a misspelt one.
    TKvStringMap spu_info;
    KV_PROPS(KV_FIELDS(spu_info))
};

class TWMParam_WP_Image_Upload : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Image_Upload, TWMParam)
public:
    // img_data is text, so the bytes of an image have to be turned into a text form before they
    // are assigned here.
    QString spu_code, img_name, img_data;
    bool is_main_img = false;
    KV_PROPS(KV_FIELDS(spu_code, is_main_img, img_name, img_data))
};

class TWMParam_WP_Image_Get : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Image_Get, TWMParam)
public:
    QString spu_code;
    KV_PROPS(KV_FIELDS(spu_code))
};

class TWMParam_WP_Image_GetSpecImages : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Image_GetSpecImages, TWMParam)
public:
    // Selects by the numeric spu_id, while TWMParam_WP_Image_UploadSpecImages takes spu_code and
    // sku_code as text; one cannot stand in for the other.
    qint64 spu_id = 0;
    KV_PROPS(KV_FIELDS(spu_id))
};

class TWMParam_WP_Image_UploadSpecImages : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Image_UploadSpecImages, TWMParam)
public:
    QString spu_code, sku_code, img_name, img_data;
    KV_PROPS(KV_FIELDS(spu_code, sku_code, img_name, img_data))
};

class TWMParam_WP_Sku_Get : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Sku_Get, TWMParam)
public:
    QString spu_code, sku_code;
    KV_PROPS(KV_FIELDS(spu_code, sku_code))
};

class TWMParam_WP_Sku_Update : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Sku_Update, TWMParam)
public:
    TKvStringMap sku_info;
    KV_PROPS(KV_FIELDS(sku_info))
};

class TWMParam_WP_Category_Get : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Category_Get, TWMParam)
public:
    QString category_pid;
    KV_PROPS(KV_FIELDS(category_pid))
};

class TWMParam_WP_CategoryAttribute_Get : public TWMParam
{
    KV_OBJECT(TWMParam_WP_CategoryAttribute_Get, TWMParam)
public:
    QString category_id, category_attr_name;
    KV_PROPS(KV_FIELDS(category_id, category_attr_name))
};

class TWMParam_WP_CategoryAttribute_Add : public TWMParam
{
    KV_OBJECT(TWMParam_WP_CategoryAttribute_Add, TWMParam)
public:
    // category_attr_values is a single text despite its plural name, so several values must be
    // joined by the caller. sku_attr_values in TWMParam_WP_SkuAttribute_Add is a real list.
    QString category_id, category_attr_name, category_attr_values;
    KV_PROPS(KV_FIELDS(category_id, category_attr_name, category_attr_values))
};

class TWMParam_WP_GoodsClassify_Get : public TWMParamPage
{
    KV_OBJECT(TWMParam_WP_GoodsClassify_Get, TWMParamPage)
public:
    qint64 classify_pid = 0;
    KV_PROPS(KV_FIELDS(classify_pid))
};

class TWMParam_WP_GoodsClassify_Add : public TWMParam
{
    KV_OBJECT(TWMParam_WP_GoodsClassify_Add, TWMParam)
public:
    QString classify_name, imgurl;
    qint64 classify_pid = 0;
    int sort = 0;
    KV_PROPS(KV_FIELDS(classify_name, classify_pid, sort, imgurl))
};

class TWMParam_WP_Inventory_Update : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Inventory_Update, TWMParam)
public:
    QString spu_code, type;
    int inventory = 0;
    // Holds TSkuInventory, not the TShopSku used by TWMParam_WP_Spu_ShopInventoryUpdate, so
    // entries cannot be moved between the two requests. The inventory member above is sent beside
    // this list, as 0 when only the list is filled.
    TKvObjectList<TSkuInventory> sku_list;
    KV_PROPS(KV_FIELDS(spu_code, inventory, sku_list, type))
};

// The members of TWMParam_WP_CategoryAttribute_Get, under a name of its own.
class TWMParam_WP_SkuAttribute_Get : public TWMParam_WP_CategoryAttribute_Get
{
    // ToParams returns TWMParam_WP_SkuAttribute_Get for this class, although it declares no
    // members. A member added to the base, or a changed key there, affects both requests.
    KV_OBJECT(TWMParam_WP_SkuAttribute_Get, TWMParam_WP_CategoryAttribute_Get)
};

class TWMParam_WP_SkuAttribute_Add : public TWMParam
{
    KV_OBJECT(TWMParam_WP_SkuAttribute_Add, TWMParam)
public:
    QString category_id, sku_attr_name;
    QStringList sku_attr_values;
    KV_PROPS(KV_FIELDS(category_id, sku_attr_name, sku_attr_values))
};

// ---- shop kind: orders and delivery ----

class TWMParam_WP_Order_GetHighly : public TWMParamPage
{
    KV_OBJECT(TWMParam_WP_Order_GetHighly, TWMParamPage)
public:
    QString order_status, shop_id;
    // Begin and end times are plain text that the caller formats. Creation and update each have
    // their own pair, and an unused pair goes out as empty text.
    QString pay_status, delivery_status, create_begin_time, create_end_time, update_begin_time, update_end_time;
    KV_PROPS(KV_FIELDS(order_status, shop_id, pay_status, delivery_status, create_begin_time, create_end_time,
                       update_begin_time, update_end_time))
};

// Names a single order_no and has no paging members; TWMParam_WP_Order_FullInfoGetPaging takes a
// list, order_nos, instead.
class TWMParam_WP_Order_FullInfoGetHighly : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Order_FullInfoGetHighly, TWMParam)
public:
    QString order_no, shop_id;
    bool need_distribution_info = false, need_pingTuan_info = false;
    KV_PROPS(KV_FIELDS(order_no, shop_id, need_distribution_info, need_pingTuan_info))
};

class TWMParam_WP_Order_FullInfoGetPaging : public TWMParamPage
{
    KV_OBJECT(TWMParam_WP_Order_FullInfoGetPaging, TWMParamPage)
public:
    QString order_type, shop_id, order_source, order_status;
    QString pay_status, delivery_status, create_begin_time, create_end_time, update_begin_time, update_end_time;
    QStringList order_nos;
    bool need_pingTuan_info = false;
    KV_PROPS(KV_FIELDS(order_type, shop_id, order_source, order_status, pay_status, delivery_status, create_begin_time,
                       create_end_time, update_begin_time, update_end_time, order_nos, need_pingTuan_info))
};

// Old and new values are both supplied by the caller. To lower a price from 12 to 10 for an
// unchanged 3 pieces, set old_price to 12, new_price to 10 and both quantities to 3; a new_qty
// left alone would be sent as 0.
class TWMParam_WP_Order_PriceUpdate_detail : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Order_PriceUpdate_detail, TWMParam)
public:
    qint64 order_detail_id = 0;
    double old_price = 0, new_price = 0;
    int old_qty = 0, new_qty = 0;
    KV_PROPS(KV_FIELDS(order_detail_id, old_price, old_qty, new_price, new_qty))
};

class TWMParam_WP_Order_PriceUpdate : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Order_PriceUpdate, TWMParam)
public:
    QString order_no, shop_id, update_man;
    double new_delivery_amount = 0;
    // order_details_add puts a new entry in this list and returns a borrowed pointer to it. The
    // list stays the owner, so the pointer must not be deleted, nor used after the request is
    // gone. Each call adds another entry, so call it once per order line.
    TKvObjectList<TWMParam_WP_Order_PriceUpdate_detail> order_details;
    KV_PROPS(KV_FIELDS(order_no, shop_id, update_man, new_delivery_amount, order_details))

    // Appends one empty entry for the caller to fill.
    TWMParam_WP_Order_PriceUpdate_detail *order_details_add();
};

class TWMParam_WP_Order_MemoUpdate : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Order_MemoUpdate, TWMParam)
public:
    // An empty remark or order_flag_memo is sent too, so a change of order_flag alone still
    // carries both texts as they stand.
    QString order_no, shop_id, update_man, order_flag_memo, remark;
    int order_flag = 0;
    KV_PROPS(KV_FIELDS(order_no, shop_id, update_man, order_flag, order_flag_memo, remark))
};

class TWMParam_WP_Order_Close : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Order_Close, TWMParam)
public:
    QString order_no, shop_id, reason, update_man;
    KV_PROPS(KV_FIELDS(order_no, shop_id, reason, update_man))
};

class TWMParam_WP_Order_Hx : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Order_Hx, TWMParam)
public:
    QString order_no, weimob_openId, hx_way;
    KV_PROPS(KV_FIELDS(order_no, weimob_openId, hx_way))
};

class TWMParam_WP_Logistics_Delivery_detail : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Logistics_Delivery_detail, TWMParam)
public:
    QString order_no, carrier_code, carrier_name, express_no, remark, sender_address, sender_name, sender_tel;
    // Both flags start false and are independent of the texts: filling carrier_code or express_no
    // does not switch either of them on.
    bool need_delivery = false, need_custom_delivery = false;
    KV_PROPS(KV_FIELDS(order_no, need_delivery, need_custom_delivery, carrier_code, carrier_name, express_no, remark,
                       sender_address, sender_name, sender_tel))
};

// Unlike order_details_add, deliveries_add takes an entry that the caller has already built, and
// takes over its ownership. After the std::move the caller's own pointer is null, so fill the
// detail first. A null argument is skipped without notice, so three calls with one null leave two
// entries.
class TWMParam_WP_Logistics_Delivery : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Logistics_Delivery, TWMParam)
public:
    TKvObjectList<TWMParam_WP_Logistics_Delivery_detail> deliveries;
    KV_PROPS(KV_FIELDS(deliveries))

    void deliveries_add(std::unique_ptr<TWMParam_WP_Logistics_Delivery_detail> aDeliverie);
};

class TWMParam_WP_returnorder_GetPaging : public TWMParamPage
{
    KV_OBJECT(TWMParam_WP_returnorder_GetPaging, TWMParamPage)
public:
    QString update_begin_time, update_end_time;
    KV_PROPS(KV_FIELDS(update_begin_time, update_end_time))
};

class TWMParam_WP_SelfPickUp_Get : public TWMParam
{
    KV_OBJECT(TWMParam_WP_SelfPickUp_Get, TWMParam)
public:
    // Has its own pageIndex and pageSize instead of a paging base, because neither base has a
    // pageIndex key. Both start at 0, so set at least pageSize.
    int pageIndex = 0, pageSize = 0, province_id = 0, city_id = 0, acer_id = 0;
    KV_PROPS(KV_FIELDS(pageIndex, pageSize, province_id, city_id, acer_id))
};

class TWMParam_WP_SelfPickUp_Add : public TWMParam
{
    KV_OBJECT(TWMParam_WP_SelfPickUp_Add, TWMParam)
public:
    // zt_infoList_add follows the same contract as deliveries_add: it takes ownership and ignores
    // null, so no null entry enters the list that way.
    TKvObjectList<TOrder_user_ztInfo> zt_infoList;
    KV_PROPS(KV_FIELDS(zt_infoList))

    void zt_infoList_add(std::unique_ptr<TOrder_user_ztInfo> azt_info);
};

class TWMParam_WP_SelfPickUp_Update : public TWMParam
{
    KV_OBJECT(TWMParam_WP_SelfPickUp_Update, TWMParam)
public:
    TKvStringMap selfPickUp_info;
    KV_PROPS(KV_FIELDS(selfPickUp_info))
};

class TWMParam_WP_SelfPickUp_Change : public TWMParam
{
    KV_OBJECT(TWMParam_WP_SelfPickUp_Change, TWMParam)
public:
    int zt_id = 0, status = 0;
    KV_PROPS(KV_FIELDS(zt_id, status))
};

class TWMParam_WP_Region_Get : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Region_Get, TWMParam)
public:
    qint64 region_pid = 0;
    KV_PROPS(KV_FIELDS(region_pid))
};

class TWMParam_WP_Carrier_Get : public TWMParam
{
    KV_OBJECT(TWMParam_WP_Carrier_Get, TWMParam)
public:
    QString carrier_code, carrier_name;
    KV_PROPS(KV_FIELDS(carrier_code, carrier_name))
};

// ---- shop kind: coupons ----

class TWMParam_WP_coupon_GetCouponList : public TWMParamPage
{
    KV_OBJECT(TWMParam_WP_coupon_GetCouponList, TWMParamPage)
public:
    QString coupon_type, coupon_status, coupon_send_type;
    KV_PROPS(KV_FIELDS(coupon_type, coupon_status, coupon_send_type))
};

class TWMParam_WP_coupon_GetCouponHouseList : public TWMParamPage
{
    KV_OBJECT(TWMParam_WP_coupon_GetCouponHouseList, TWMParamPage)
public:
    qint64 coupon_id = 0; // -1: every coupon
    // The omission takes effect only if something is written after coupon_id. It is the sole entry
    // of this list, so that depends on the inherited page_size and page_no following it. A
    // coupon_id left at its default is sent as 0, not omitted.
    KV_PROPS(WM_OMIT_IF_MINUS_ONE_FOLLOWED(coupon_id))
};

class TWMParam_WP_coupon_UseCoupon : public TWMParam
{
    KV_OBJECT(TWMParam_WP_coupon_UseCoupon, TWMParam)
public:
    QString coupon_no, coupon_template_no, zt_shop_name;
    int user_type = 0, zt_shop_id = 0;
    double amount = 0;
    qint64 shop_id = 0;
    // Both shop numbers turn into null at 0, while zt_shop_name between them has no rule and goes
    // out as empty text. shop_id ends the list, where the FOLLOWED form would write 0, so the
    // unconditional form is needed.
    KV_PROPS(KV_FIELDS(coupon_no, coupon_template_no, user_type, amount), WM_NULL_IF_ZERO(zt_shop_id),
             KV_FIELD(zt_shop_name), WM_NULL_IF_ZERO(shop_id))
};

// ---- shop kind: members ----

class TWMParam_WP_GetMemberInfoPageListAndTotal : public TWMParam
{
    KV_OBJECT(TWMParam_WP_GetMemberInfoPageListAndTotal, TWMParam)
public:
    int sex = 0, sortby = 0, asc_or_desc = 0, consuming_count_min = 0, consuming_count_max = 0, pageindex = 0,
        pagesize = 0;
    // The spelling menbercard_id is the JSON key, so correcting it would change the body. The same
    // goes for lable_ids and opreater in the classes below.
    QString member_level, province, city, nickname, menbercard_id, phone, name;
    // Ranges are pairs that start at 0 and have no null rule. Setting just allconsuming_amount_min
    // to 100 sends 100 and 0, not an open upper end, so fill both sides.
    double allconsuming_amount_min = 0, allconsuming_amount_max = 0;
    qint64 lastconsuming_time_min = 0, lastconsuming_time_max = 0, create_time = 0, register_date = 0, update_time = 0;
    bool is_need_tags_info = false, is_fans = false;
    KV_PROPS(KV_FIELDS(sex, sortby, asc_or_desc, member_level, province, city, consuming_count_min, consuming_count_max,
                       allconsuming_amount_min, allconsuming_amount_max, lastconsuming_time_min, lastconsuming_time_max,
                       is_need_tags_info, pageindex, pagesize, nickname, menbercard_id, phone, name, create_time,
                       register_date, update_time, is_fans))
};

class TWMParam_WP_GetMemberInfo : public TWMParam
{
    KV_OBJECT(TWMParam_WP_GetMemberInfo, TWMParam)
public:
    QString customer_no, menbercard_no, weimob_openid, openid, phone;
    bool is_need_tags_info = false, is_need_userinfo = false;
    KV_PROPS(KV_FIELDS(customer_no, menbercard_no, weimob_openid, openid, phone, is_need_tags_info, is_need_userinfo))
};

class TWMParam_WP_AddMemberLableInfo : public TWMParam
{
    KV_OBJECT(TWMParam_WP_AddMemberLableInfo, TWMParam)
public:
    QList<int> lable_ids;
    QStringList customer_nos;
    QString remark;
    KV_PROPS(KV_FIELDS(lable_ids, customer_nos, remark))
};

class TWMParam_WP_ModifyMemberStatus : public TWMParam
{
    KV_OBJECT(TWMParam_WP_ModifyMemberStatus, TWMParam)
public:
    QStringList customer_nos;
    // One flag covers both directions, while the smart-retail kind has separate Freeze and
    // Unfreeze classes. An untouched request sends false.
    bool isfrozen = false;
    KV_PROPS(KV_FIELDS(customer_nos, isfrozen))
};

// The members of TWMParam_WP_AddMemberLableInfo, under a name of its own.
class TWMParam_WP_DeleteMemberLableInfo : public TWMParam_WP_AddMemberLableInfo
{
    // The body is laid out exactly like that of the adding request; only the name returned by
    // ToParams tells the two apart, so creating the wrong class gives no compile error.
    KV_OBJECT(TWMParam_WP_DeleteMemberLableInfo, TWMParam_WP_AddMemberLableInfo)
};

class TWMParam_WP_ModifyMemberBalance : public TWMParam
{
    KV_OBJECT(TWMParam_WP_ModifyMemberBalance, TWMParam)
public:
    QStringList customer_nos;
    // One amount is sent beside the whole customer_nos list, so customers who need different
    // amounts need separate requests.
    double amount = 0;
    QString password, opreater, remark, verify_id;
    int recharge_type = 0, mulshopid = 0;
    KV_PROPS(KV_FIELDS(customer_nos, amount, password, recharge_type, opreater, remark, verify_id, mulshopid))
};

class TWMParam_WP_ModifyPointsRecord : public TWMParam
{
    KV_OBJECT(TWMParam_WP_ModifyPointsRecord, TWMParam)
public:
    QStringList customer_nos;
    int mulshopid = 0, points = 0, transaction_mode = 0;
    QString opreater, remark, verify_id;
    KV_PROPS(KV_FIELDS(customer_nos, mulshopid, points, transaction_mode, opreater, remark, verify_id))
};

class TWMParam_WP_AddMemberConsumeInfo : public TWMParam
{
    KV_OBJECT(TWMParam_WP_AddMemberConsumeInfo, TWMParam)
public:
    QStringList customer_nos;
    // The amounts are independent members: nothing here derives real_amount from total_amount or
    // adds up balance and cash. The caller has to supply figures that agree.
    double total_amount = 0, real_amount = 0, balance = 0, cash = 0, point_amount = 0, return_cash = 0;
    int point = 0, dis_count = 0, datasource = 0, mulshopid = 0;
    QString password, opreater, remark, verify_id;
    KV_PROPS(KV_FIELDS(customer_nos, total_amount, real_amount, balance, cash, point, point_amount, return_cash,
                       dis_count, password, datasource, opreater, remark, verify_id, mulshopid))
};

class TWMParam_WP_GetMemberLevelSetting : public TWMParam
{
    // Has no members of its own; what sets it apart from a plain TWMParam is the class name that
    // ToParams returns.
    KV_OBJECT(TWMParam_WP_GetMemberLevelSetting, TWMParam)
};

class TWMParam_WP_GetOfflineMember : public TWMParam
{
    KV_OBJECT(TWMParam_WP_GetOfflineMember, TWMParam)
public:
    int searchby = 0, pageindex = 0, pagesize = 0;
    QString keyword;
    KV_PROPS(KV_FIELDS(searchby, keyword, pageindex, pagesize))
};

class TWMParam_WP_AddOfflineMember : public TWMParam
{
    KV_OBJECT(TWMParam_WP_AddOfflineMember, TWMParam)
public:
    QString name, phone, province, city, district, address, openid;
    qint64 birthday = 0;
    int sex = 0, growthvalue = 0, points = 0, total_points = 0;
    double balance = 0, total_transaction_amount = 0;
    KV_PROPS(KV_FIELDS(name, phone, province, city, district, address, birthday, sex, growthvalue, points, total_points,
                       balance, total_transaction_amount, openid))
};

class TWMParam_WP_ModifyMemberInfo : public TWMParam
{
    KV_OBJECT(TWMParam_WP_ModifyMemberInfo, TWMParam)
public:
    QString customer_no;
    // Carries only the properties the caller puts in, so an untouched property is absent.
    // TWMParam_WP_AddOfflineMember, with fixed members, sends each one.
    TKvStringMap member_property;
    KV_PROPS(KV_FIELDS(customer_no, member_property))
};

class TWMParam_WP_DeleteOfflineMember : public TWMParam
{
    KV_OBJECT(TWMParam_WP_DeleteOfflineMember, TWMParam)
public:
    QStringList phones;
    KV_PROPS(KV_FIELDS(phones))
};

class TWMParam_WP_ModifyMemberLevel : public TWMParam
{
    KV_OBJECT(TWMParam_WP_ModifyMemberLevel, TWMParam)
public:
    QStringList customer_nos;
    QString level_code;
    KV_PROPS(KV_FIELDS(customer_nos, level_code))
};

class TWMParam_WP_ModifyMemberGrowthValue : public TWMParam
{
    KV_OBJECT(TWMParam_WP_ModifyMemberGrowthValue, TWMParam)
public:
    QStringList customer_nos;
    int growthvalue = 0, transaction_mode = 0;
    QString remark;
    KV_PROPS(KV_FIELDS(customer_nos, growthvalue, transaction_mode, remark))
};

class TWMParam_WP_GetFlowRecordPageByAId : public TWMParam
{
    KV_OBJECT(TWMParam_WP_GetFlowRecordPageByAId, TWMParam)
public:
    QString customerno, nickname_or_cardcode;
    // These are int, while the times in TWMParam_WP_GetMemberInfoPageListAndTotal are qint64. An
    // int ends at 2147483647: a count of seconds since 1970 fits until 2038, a count of
    // milliseconds does not fit at all.
    int transaction_date_from = 0, transaction_date_to = 0, flow_mode = 0, pageindex = 0, pagesize = 0;
    double transaction_amount_from = 0, transaction_amount_to = 0;
    KV_PROPS(KV_FIELDS(customerno, nickname_or_cardcode, transaction_date_from, transaction_date_to, flow_mode,
                       transaction_amount_from, transaction_amount_to, pageindex, pagesize))
};

class TWMParam_WP_GetPaymentRecordPage : public TWMParam
{
    KV_OBJECT(TWMParam_WP_GetPaymentRecordPage, TWMParam)
public:
    QString customer_no, order_no, member_card_code, nickname;
    int transaction_date_from = 0, transaction_date_to = 0, pageindex = 0, pagesize = 0;
    // The keys say amt here and amount in TWMParam_WP_GetFlowRecordPageByAId, which also writes
    // customerno without the underscore. Filling code copied from one to the other needs its names
    // adjusted.
    double transaction_amt_from = 0, transaction_amt_to = 0;
    KV_PROPS(KV_FIELDS(customer_no, order_no, member_card_code, nickname, transaction_date_from, transaction_date_to,
                       transaction_amt_from, transaction_amt_to, pageindex, pagesize))
};

class TWMParam_WP_GetPointsRecordPageByAId : public TWMParam
{
    KV_OBJECT(TWMParam_WP_GetPointsRecordPageByAId, TWMParam)
public:
    QString nickname, customer_no, card_code;
    int transaction_date_from = 0, transaction_date_to = 0, transaction_type = 0, transaction_mode = 0, pageindex = 0,
        pagesize = 0;
    KV_PROPS(KV_FIELDS(nickname, customer_no, card_code, transaction_date_from, transaction_date_to, transaction_type,
                       transaction_mode, pageindex, pagesize))
};

// ---- smart-retail kind: stores and delivery ----

class TWMParam_EC_Merchant_QueryStoreList : public TWMParamPage2
{
    // The inherited pageNum and pageSize are the only request members and start at 0, so set both
    // before use.
    KV_OBJECT(TWMParam_EC_Merchant_QueryStoreList, TWMParamPage2)
};

class TWMParam_EC_Merchant_GetStoreInfo : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Merchant_GetStoreInfo, TWMParam)
};

class TWMParam_EC_Merchant_FindPickUpSiteByPage : public TWMParamPage2
{
    KV_OBJECT(TWMParam_EC_Merchant_FindPickUpSiteByPage, TWMParamPage2)
};

class TWMParam_EC_Logistics_QueryLogisticsCompany : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Logistics_QueryLogisticsCompany, TWMParam)
};

// ---- smart-retail kind: goods and stock ----

class TWMParam_EC_Goods_GoodsImage_UploadImg : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Goods_GoodsImage_UploadImg, TWMParam)
public:
    QString fileName, uploadFile;
    KV_PROPS(KV_FIELDS(fileName, uploadFile))
};

class TWMParam_EC_Goods_FindFreightTemplateList : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Goods_FindFreightTemplateList, TWMParam)
public:
    qint64 goodsId = 0;
    // At 0 the key stays in the body with the value null. TWMParam_EC_Goods_FindDeliveryTypeList
    // inherits the rule along with the member.
    KV_PROPS(WM_NULL_IF_ZERO(goodsId))
};

// The members of TWMParam_EC_Goods_FindFreightTemplateList, under a name of its own.
class TWMParam_EC_Goods_FindDeliveryTypeList : public TWMParam_EC_Goods_FindFreightTemplateList
{
    KV_OBJECT(TWMParam_EC_Goods_FindDeliveryTypeList, TWMParam_EC_Goods_FindFreightTemplateList)
};

class TWMParam_EC_Category_QueryCategoryTree : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Category_QueryCategoryTree, TWMParam)
};

class TWMParam_EC_Category_QueryChildrenCategory : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Category_QueryChildrenCategory, TWMParam)
public:
    qint64 categoryId = 0;
    // No rule here, so an unset categoryId is sent as the number 0, where goodsId in the freight
    // template request would become null.
    KV_PROPS(KV_FIELDS(categoryId))
};

class TWMParam_EC_GoodsClassify_QueryClassifyInfoList : public TWMParam
{
    KV_OBJECT(TWMParam_EC_GoodsClassify_QueryClassifyInfoList, TWMParam)
};

class TWMParam_EC_Goods_QueryGoodsList : public TWMParamPage2
{
    KV_OBJECT(TWMParam_EC_Goods_QueryGoodsList, TWMParamPage2)
public:
    QString storeId, queryParameter, goodsClassifyId, search, goodsStatus;
    // Numbers here, but text under the same names in TWMParam_MerchantOrderListQuery. The 32
    // unsigned bits end at 4294967295, and larger values wrap on assignment, so a millisecond
    // count since 1970 would be cut.
    quint32 updateStartTime = 0, updateEndTime = 0;
    // Starts null; create the object before setting field or sort.
    std::unique_ptr<TWMParamOrderBy> orderBy;
    KV_PROPS(KV_FIELDS(storeId, queryParameter, goodsClassifyId, search, goodsStatus, updateStartTime, updateEndTime,
                       orderBy))
};

class TWMParam_EC_Goods_QueryGoodsDetail : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Goods_QueryGoodsDetail, TWMParam)
public:
    // Text here, though TWMParam_EC_Goods_WholeUpdateStock has goodsId as a 64-bit number, so
    // passing it on needs a conversion that can fail.
    QString goodsId;
    KV_PROPS(KV_FIELDS(goodsId))
};

class TWMParam_EC_PendingSaveB2CGoodsVo : public TWMParam
{
    KV_OBJECT(TWMParam_EC_PendingSaveB2CGoodsVo, TWMParam)
public:
    qint64 freightTemplateId = 0;
    QList<qint64> deliveryTypeIdList;
    int b2cGoodsType = 0;
    KV_PROPS(KV_FIELDS(freightTemplateId, deliveryTypeIdList, b2cGoodsType))
};

class TWMParam_EC_PendingSaveB2CSkuVo : public TWMParam
{
    KV_OBJECT(TWMParam_EC_PendingSaveB2CSkuVo, TWMParam)
public:
    double weight = 0, volume = 0;
    KV_PROPS(KV_FIELDS(weight, volume))
};

class TWMParam_EC_PendingSaveSkuVo : public TWMParam
{
    KV_OBJECT(TWMParam_EC_PendingSaveSkuVo, TWMParam)
public:
    QString outerSkuCode, imageUrl;
    double salePrice = 0, originalPrice = 0, costPrice = 0;
    int editStockNum = 0;
    // Null until created, separately for each SKU; weight and volume have no place in the body
    // without it.
    std::unique_ptr<TWMParam_EC_PendingSaveB2CSkuVo> b2cSku;
    KV_PROPS(KV_FIELDS(outerSkuCode, imageUrl, salePrice, originalPrice, costPrice, editStockNum, b2cSku))
};

class TWMParam_EC_PendingSaveGoodsVo : public TWMParam
{
    KV_OBJECT(TWMParam_EC_PendingSaveGoodsVo, TWMParam)
public:
    QString title, outerGoodsCode, goodsDesc;
    qint64 categoryId = 0;
    QList<qint64> selectedClassifyIdList;
    QStringList goodsImageUrl;
    // isMultiSku is not derived from skuList. A caller that adds a second entry has to set it as
    // well, and isPutAway and the other switches here likewise stay 0 until assigned.
    int initialSales = 0, deductStockType = 0, isPutAway = 0, sort = 0, isMemberShipDiscount = 0, isMultiSku = 0;
    std::unique_ptr<TWMParam_EC_PendingSaveB2CGoodsVo> b2cGoods;
    TKvObjectList<TWMParam_EC_PendingSaveSkuVo> skuList;
    KV_PROPS(KV_FIELDS(title, outerGoodsCode, categoryId, selectedClassifyIdList, goodsImageUrl, goodsDesc,
                       initialSales, deductStockType, isPutAway, sort, isMemberShipDiscount, isMultiSku, b2cGoods,
                       skuList))
};

// The nested objects form a tree of owners: goods holds b2cGoods and skuList, and each entry of
// skuList holds its b2cSku. No pointer is created automatically, so make each object before
// filling it, starting with goods. There is no add method for skuList; entries are moved in as
// owning pointers.
class TWMParam_EC_Goods_AddGoods : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Goods_AddGoods, TWMParam)
public:
    std::unique_ptr<TWMParam_EC_PendingSaveGoodsVo> goods;
    KV_PROPS(KV_FIELDS(goods))
};

class TWMParamSku : public TWMParam
{
    KV_OBJECT(TWMParamSku, TWMParam)
public:
    QString skuId;
    int editStockNum = 0;
    KV_PROPS(KV_FIELDS(skuId, editStockNum))
};

class TWMParam_EC_Goods_WholeUpdateStock : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Goods_WholeUpdateStock, TWMParam)
public:
    qint64 goodsId = 0, storeId = 0;
    TKvObjectList<TWMParamSku> skuList;
    // storeId at 0 becomes null, but goodsId at 0 stays 0. With goodsId 15 and storeId untouched,
    // the body has 15 and null. As storeId ends the list, the rule must be the unconditional form.
    KV_PROPS(KV_FIELDS(goodsId, skuList), WM_NULL_IF_ZERO(storeId))
};

// ---- smart-retail kind: orders ----

class TWMParam_MerchantOrderListQuery : public TWMParam
{
    KV_OBJECT(TWMParam_MerchantOrderListQuery, TWMParam)
public:
    QString updateStartTime, updateEndTime;
    KV_PROPS(KV_FIELDS(updateStartTime, updateEndTime))
};

class TWMParam_EC_Order_QueryOrderList : public TWMParamPage2
{
    KV_OBJECT(TWMParam_EC_Order_QueryOrderList, TWMParamPage2)
public:
    qint64 ecBizStoreId = 0;
    // An object here, whereas TWMParam_EC_Goods_QueryGoodsList has a plain text called
    // queryParameter. It starts null and has to be created before its time range is set.
    std::unique_ptr<TWMParam_MerchantOrderListQuery> queryParameter;
    KV_PROPS(KV_FIELDS(ecBizStoreId, queryParameter))
};

class TWMParam_EC_Order_QueryOrderDetail : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Order_QueryOrderDetail, TWMParam)
public:
    // A 64-bit number here and in TWMParam_EC_Order_ChargeOff, but text in
    // TWMParam_EC_Order_DeliveryOrder. Keep qint64 when converting, as an int cannot hold order
    // numbers above 2147483647.
    qint64 orderNo = 0;
    KV_PROPS(KV_FIELDS(orderNo))
};

class TWMParam_EC_Order_DeliveryOrder : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Order_DeliveryOrder, TWMParam)
public:
    QString orderNo, deliveryNo, deliveryCompanyCode, deliveryCompanyName, deliveryRemark;
    // Not tied to deliveryNo: a filled tracking number still goes out with false unless the caller
    // sets this.
    bool isNeedLogistics = false;
    KV_PROPS(KV_FIELDS(orderNo, deliveryNo, deliveryCompanyCode, deliveryCompanyName, isNeedLogistics, deliveryRemark))
};

class TWMParam_EC_Order_ChargeOff : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Order_ChargeOff, TWMParam)
public:
    qint64 storeId = 0, siteId = 0, orderNo = 0;
    QString selfPickupCode;
    int sceneType = 0;
    // Only orderNo has a rule. A request that gives just selfPickupCode sends orderNo as null, but
    // storeId, siteId and sceneType as 0.
    KV_PROPS(KV_FIELDS(storeId, siteId), WM_NULL_IF_ZERO(orderNo), KV_FIELDS(selfPickupCode, sceneType))
};

class TWMParam_EC_Rights_SearchRightsOrderList : public TWMParamPage2
{
    KV_OBJECT(TWMParam_EC_Rights_SearchRightsOrderList, TWMParamPage2)
};

// ---- smart-retail kind: members ----

class TWMParam_EC_Member_GetMemberRanks : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_GetMemberRanks, TWMParam)
public:
    int type = 0;
    KV_PROPS(KV_FIELDS(type))
};

class TWMParam_EC_Member_GetMemberDetail : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_GetMemberDetail, TWMParam)
public:
    int type = 0;
    // wid and mid are text here and 64-bit numbers in the later member requests. Unset ones go out
    // as empty text, not as null.
    QString code, phone, wid, mid;
    bool isNeedTagsInfo = false, isNeedExtInfo = false;
    KV_PROPS(KV_FIELDS(type, code, phone, wid, isNeedTagsInfo, mid, isNeedExtInfo))
};

class TWMParam_EC_Member_GetMemberList : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_GetMemberList, TWMParam)
public:
    // Progress is kept in cursor instead of a page number, so the caller must carry it from call
    // to call. size has no preset and is sent as 0 if forgotten.
    qint64 cursor = 0;
    int size = 0;
    KV_PROPS(KV_FIELDS(cursor, size))
};

class TWMParam_EC_Member_UpdateMemberInfo : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_UpdateMemberInfo, TWMParam)
public:
    qint64 wid = 0, mid = 0;
    // Unsigned, so a negative value wraps: -1 becomes 4294967295. If the count starts at 1970,
    // earlier dates cannot be expressed. birthday in TWMParam_WP_AddOfflineMember is signed and
    // has 64 bits.
    quint32 birthday = 0;
    QString education, income, address, mail, hobby, profession, industry, province, city, area, newPhone;
    // The codes are independent of the province, city and area texts; setting a text does not fill
    // its code, which then goes out as 0.
    int sex = 0, provinceCode = 0, cityCode = 0, areaCode = 0;
    KV_PROPS(KV_FIELDS(wid, mid, birthday, education, income, address, mail, sex, hobby, profession, industry, province,
                       city, area, provinceCode, cityCode, areaCode, newPhone))
};

class TWMParam_EC_Member_ChangeMemberRank : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_ChangeMemberRank, TWMParam)
public:
    // Neither number has a null rule here, so an unset wid is sent as 0, while
    // TWMParam_EC_Member_MemberDeposit would send null.
    qint64 mid = 0, wid = 0;
    int rankId = 0, channelType = 0;
    QString reason, attachId, requestId;
    KV_PROPS(KV_FIELDS(mid, rankId, reason, channelType, attachId, requestId, wid))
};

class TWMParam_EC_Member_Freeze : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_Freeze, TWMParam)
public:
    QList<qint64> widList, midList;
    KV_PROPS(KV_FIELDS(widList, midList))
};

// The members of TWMParam_EC_Member_Freeze, under a name of its own.
class TWMParam_EC_Member_Unfreeze : public TWMParam_EC_Member_Freeze
{
    // Even through a TWMParam_EC_Member_Freeze pointer, ToParams returns
    // TWMParam_EC_Member_Unfreeze, because the run-time type counts. The two bodies have the same
    // layout.
    KV_OBJECT(TWMParam_EC_Member_Unfreeze, TWMParam_EC_Member_Freeze)
};

class TWMParam_EC_Member_MemberDeposit : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_MemberDeposit, TWMParam)
public:
    qint64 mid = 0, storeId = 0, wid = 0;
    QString operaterName, comment, attachId, requestId;
    double amount = 0;
    int channelType = 0;
    // storeId has no rule here and stays 0 when unset, unlike in the two requests that follow; of
    // this list only wid can become null.
    KV_PROPS(KV_FIELDS(mid, operaterName, comment, amount, storeId, channelType, attachId, requestId),
             WM_NULL_IF_ZERO(wid))
};

class TWMParam_EC_Member_AddMemberPointAmount : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_AddMemberPointAmount, TWMParam)
public:
    qint64 mid = 0, storeId = 0, wid = 0;
    double amount = 0;
    QString addAmountReason, addPointReason, attachId, requestId;
    int point = 0, channelType = 0;
    // With mid 7, point 50 and the rest untouched, amount, storeId and wid become null, point is
    // 50 and channelType is 0. The FOLLOWED form suits amount, point and storeId because other
    // members come after them. wid is last, where that form would write 0, so it uses the
    // unconditional one; moving members to the end needs the same care.
    KV_PROPS(KV_FIELD(mid), WM_NULL_IF_ZERO_FOLLOWED(amount), KV_FIELD(addAmountReason),
             WM_NULL_IF_ZERO_FOLLOWED(point), KV_FIELDS(addPointReason, channelType), WM_NULL_IF_ZERO_FOLLOWED(storeId),
             KV_FIELDS(attachId, requestId), WM_NULL_IF_ZERO(wid))
};

class TWMParam_EC_Member_UseMemberPointAmountOffLine : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_UseMemberPointAmountOffLine, TWMParam)
public:
    qint64 mid = 0, storeId = 0, wid = 0;
    int point = 0, channelType = 0;
    double amount = 0;
    QString reason, attachId, requestId;
    // Same pattern as the request above, with point ahead of amount and one shared reason. Using
    // points only leaves amount at 0, which is sent as null.
    KV_PROPS(KV_FIELD(mid), WM_NULL_IF_ZERO_FOLLOWED(point), WM_NULL_IF_ZERO_FOLLOWED(amount), KV_FIELD(reason),
             WM_NULL_IF_ZERO_FOLLOWED(storeId), KV_FIELDS(channelType, attachId, requestId), WM_NULL_IF_ZERO(wid))
};

class TWMParam_EC_Member_GetMemberAmountLogsForBackend : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_GetMemberAmountLogsForBackend, TWMParam)
public:
    qint64 mid = 0, wid = 0;
    QString startTime, endTime, operatorName;
    double startAmount = 0, endAmount = 0;
    int channelType = 0, page = 0, pageSize = 0;
    // A bound of 0 cannot be sent as a number: for the range 0 to 50, startAmount goes out as null
    // and endAmount as 50. The same happens to an unset bound, so the two cases look alike in the
    // body. channelType, page and pageSize have no rule and keep their 0.
    KV_PROPS(KV_FIELDS(mid, startTime, endTime), WM_NULL_IF_ZERO(startAmount), WM_NULL_IF_ZERO(endAmount),
             WM_NULL_IF_EMPTY(operatorName), KV_FIELDS(channelType, page, pageSize), WM_NULL_IF_ZERO(wid))
};

class TWMParam_EC_Member_GetMemberPointLogsForBackend : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Member_GetMemberPointLogsForBackend, TWMParam)
public:
    qint64 mid = 0, wid = 0;
    QString startTime, endTime;
    int page = 0, pageSize = 0, channelType = 0;
    // Without amount bounds or operatorName, this list needs a rule for wid alone. page and
    // pageSize start at 0 and have to be set.
    KV_PROPS(KV_FIELDS(mid, startTime, endTime, page, pageSize, channelType), WM_NULL_IF_ZERO(wid))
};

// ---- smart-retail kind: coupons ----

class TWMParam_EC_Coupon_GetCouponByCode : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Coupon_GetCouponByCode, TWMParam)
public:
    QString code;
    qint64 useScene = 0, pid = 0, storeId = 0;
    // useScene and storeId become null at 0, but pid between them is sent as 0, so it has to be
    // set. TWMParam_EC_Coupon_ConsumeCouponForOffline does null an unset pid.
    KV_PROPS(KV_FIELD(code), WM_NULL_IF_ZERO(useScene), KV_FIELD(pid), WM_NULL_IF_ZERO(storeId))
};

class TWMParam_EC_Coupon_ConsumeCouponForOffline : public TWMParam
{
    KV_OBJECT(TWMParam_EC_Coupon_ConsumeCouponForOffline, TWMParam)
public:
    // operator is a C++ keyword and cannot name a member, hence the trailing underscore.
    // KV_FIELD_AS supplies the real key, and since WM_NULL_IF_EMPTY would take the key from the
    // member name, the flag is written out by hand.
    QString code, operatorPhone, operator_;
    qint64 wid = 0, pid = 0, useScene = 0;
    // Apart from code, each member falls back to null. Filling only code gives a body with that
    // text and five nulls, and the last one, useScene, is covered because its rule does not depend
    // on position.
    KV_PROPS(KV_FIELD(code), WM_NULL_IF_EMPTY(operatorPhone), WM_NULL_IF_ZERO(wid), WM_NULL_IF_ZERO(pid),
             KV_FIELD_AS(operator_, "operator").Flagged(::vantora::kvJsonNullWhenEmpty), WM_NULL_IF_ZERO(useScene))
};

} // namespace vantora
