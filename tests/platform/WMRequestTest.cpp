// Request bodies as the platform receives them, byte for byte.
#include "platform/WMRequestUtil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vantora;

namespace {

// One expected body: a name, a way to build the request and the exact text it must serialise to.
struct TGolden
{
    const char *Name;
    // A function is stored instead of the object because the test parameters are copied, which a
    // unique_ptr would not allow. It also gives each run a fresh object.
    std::function<std::unique_ptr<TWMParam>()> Make;
    const char *Body;
};

// The case's name in test listings instead of its bytes.
void PrintTo(const TGolden &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

// Builds a request with its defaults and lets the optional function fill it in. T has to be named
// by the caller, since it cannot be deduced from a generic lambda.
template<class T>
std::unique_ptr<TWMParam> Make(const std::function<void(T &)> &aFill = nullptr)
{
    auto p = std::make_unique<T>();
    if (aFill)
        aFill(*p);
    return p;
}

// The comparison is by bytes, so key order, number format and escaping all count. Unset fields
// differ by class: some are written as 0 or an empty text, some as null, and coupon_id is left out
// entirely when it is -1. A change to the shared writer shows up here in many cases at once.
const TGolden kGolden[] = {
    // shop
    {"WP_Shop_Get", [] { return std::make_unique<TWMParam_WP_Shop_Get>(true); }, R"({"include_intro":true})"},
    {"EC_Merchant_GetStoreInfo", [] { return Make<TWMParam_EC_Merchant_GetStoreInfo>(); }, "{}"},
    // stores
    {"WP_Shop_FullInfoGetShopInfoPaging",
     [] {
         return Make<TWMParam_WP_Shop_FullInfoGetShopInfoPaging>(
             [](auto &p) { p.shopLocateDetail = QString::fromUtf8("南山/科技园"); });
     },
     R"({"locateCityId":0,"locateProvinceId":0,"locateDistrictId":0,)"
     R"("shopLocateDetail":"\u5357\u5C71\/\u79D1\u6280\u56ED","page_size":20,"page_no":1})"},
    {"EC_Merchant_QueryStoreList unset page", [] { return Make<TWMParam_EC_Merchant_QueryStoreList>(); },
     R"({"pageNum":0,"pageSize":0})"},
    {"EC_Merchant_FindPickUpSiteByPage",
     [] {
         // Both page fields are set by hand; the case above shows a request whose page number and
         // size stay 0 when nobody sets them.
         return Make<TWMParam_EC_Merchant_FindPickUpSiteByPage>([](auto &p) {
             p.pageNum = 2;
             p.pageSize = 20;
         });
     },
     R"({"pageNum":2,"pageSize":20})"},
    // goods
    {"WP_Spu_Add",
     [] {
         // Unset members are still written, and their empty forms differ: inbound_info is null,
         // category_attr an empty object, description an empty text and sku_propertys an empty
         // array.
         return Make<TWMParam_WP_Spu_Add>([](auto &p) {
             p.spu_code = "A1";
             p.spu_name = "Tea";
             p.low_sellprice = 12.5;
             p.imgs = QStringList{"http://x/a.png"};
             auto sku = std::make_unique<TSku>();
             // The spu_code of the nested element stays empty in the body: it is not taken over
             // from the outer object.
             sku->sku_code = "A1-1";
             sku->sale_price = 12.34;
             sku->inventory = 3;
             // The list takes over ownership, so the element must be filled before it is moved in.
             p.skus.push_back(std::move(sku));
         });
     },
     R"({"commission_rate":0,"inbound_info":null,"inventory":0,"spu_code":"A1","spu_name":"Tea","category_id":"",)"
     R"("category_attr":{},"default_img":"","imgs":["http:\/\/x\/a.png"],"classify_ids":"","is_virtual":0,)"
     R"("description":"","buy_maxnum":0,"freight_type":0,"freight_price_count":0,"unify_freight_type":0,)"
     R"("express_price":0,"ems_price":0,"post_price":0,"freight_template_id":0,"freight_price_type":0,)"
     R"("deliver_address_id":0,"is_quota":false,"quota_amount":0,"is_member_price":false,"inventory_type":0,)"
     R"("inventory_warn":0,"is_recommend":false,"is_onsale":false,"low_sellprice":12.5,"high_sellprice":0,)"
     R"("low_marketprice":0,"high_marketprice":0,"skus":[{"is_onshow":false,"sku_id":0,"spu_code":"",)"
     R"("sku_code":"A1-1","sku_name":"","sku_attrs":null,"sku_propertys":[],"sale_price":12.34,"market_price":0,)"
     R"("inventory":3,"weight":0,"volume":0,"is_onsale":false}],"good_type":0})"},
    {"EC_Goods_QueryGoodsList",
     [] {
         return Make<TWMParam_EC_Goods_QueryGoodsList>([](auto &p) {
             p.pageNum = 1;
             p.pageSize = 20;
             // This value is above 2147483647; held in a signed 32-bit field it would come out as
             // -294967296.
             p.updateStartTime = 4000000000u;
             // The nested object does not exist until it is created here, so this has to come
             // before its fields are set.
             p.orderBy = std::make_unique<TWMParamOrderBy>();
             p.orderBy->field = "updateTime";
             p.orderBy->sort = "desc";
         });
     },
     R"({"storeId":"","queryParameter":"","goodsClassifyId":"","search":"","goodsStatus":"",)"
     R"("updateStartTime":4000000000,"updateEndTime":0,"orderBy":{"field":"updateTime","sort":"desc"},)"
     R"("pageNum":1,"pageSize":20})"},
    {"EC_Goods_AddGoods",
     [] {
         return Make<TWMParam_EC_Goods_AddGoods>([](auto &p) {
             p.goods = std::make_unique<TWMParam_EC_PendingSaveGoodsVo>();
             // The reference stays valid only as long as p.goods is not replaced, so the object is
             // created first and then left in place.
             auto &g = *p.goods;
             g.title = QString::fromUtf8("绿茶");
             g.outerGoodsCode = "G1";
             g.categoryId = 123;
             // 5000000000 does not fit in 32 bits, so the list has to hold 64-bit numbers to write
             // it unchanged.
             g.selectedClassifyIdList = {5000000000LL};
             g.goodsImageUrl = QStringList{"https://img/a.jpg"};
             g.isPutAway = 1;
             g.b2cGoods = std::make_unique<TWMParam_EC_PendingSaveB2CGoodsVo>();
             g.b2cGoods->freightTemplateId = 7;
             g.b2cGoods->deliveryTypeIdList = {1, 2};
             auto sku = std::make_unique<TWMParam_EC_PendingSaveSkuVo>();
             sku->outerSkuCode = "S1";
             sku->salePrice = 9.9;
             sku->originalPrice = 19.99;
             sku->editStockNum = 5;
             // The element's b2cSku was never created and is therefore written as null, unlike
             // b2cGoods above, which has content.
             g.skuList.push_back(std::move(sku));
         });
     },
     R"({"goods":{"title":"\u7EFF\u8336","outerGoodsCode":"G1","categoryId":123,)"
     R"("selectedClassifyIdList":[5000000000],"goodsImageUrl":["https:\/\/img\/a.jpg"],"goodsDesc":"",)"
     R"("initialSales":0,"deductStockType":0,"isPutAway":1,"sort":0,"isMemberShipDiscount":0,"isMultiSku":0,)"
     R"("b2cGoods":{"freightTemplateId":7,"deliveryTypeIdList":[1,2],"b2cGoodsType":0},)"
     R"("skuList":[{"outerSkuCode":"S1","imageUrl":"","salePrice":9.9,"originalPrice":19.99,"costPrice":0,)"
     R"("editStockNum":5,"b2cSku":null}]}})"},
    // stock
    {"WP_Inventory_Update",
     [] {
         // The outer inventory stays 0 and does not sum up the list; the 7 belongs to the element
         // alone. The type is a text, so its 1 is written in quotes.
         return Make<TWMParam_WP_Inventory_Update>([](auto &p) {
             p.spu_code = "A1";
             p.type = "1";
             auto s = std::make_unique<TSkuInventory>();
             s->sku_code = "A1-1";
             s->inventory = 7;
             p.sku_list.push_back(std::move(s));
         });
     },
     R"({"spu_code":"A1","inventory":0,"sku_list":[{"sku_code":"A1-1","inventory":7}],"type":"1"})"},
    {"EC_Goods_WholeUpdateStock without store",
     [] {
         // The store is left unset and must be sent as null, not as 0. The case after this one
         // shows that a real store number is written as a plain number.
         return Make<TWMParam_EC_Goods_WholeUpdateStock>([](auto &p) {
             p.goodsId = 5000000001LL;
             auto s = std::make_unique<TWMParamSku>();
             s->skuId = "s1";
             s->editStockNum = 2;
             p.skuList.push_back(std::move(s));
         });
     },
     R"({"goodsId":5000000001,"skuList":[{"skuId":"s1","editStockNum":2}],"storeId":null})"},
    {"EC_Goods_WholeUpdateStock with store",
     [] {
         return Make<TWMParam_EC_Goods_WholeUpdateStock>([](auto &p) {
             p.goodsId = 1;
             p.storeId = 88;
         });
     },
     R"({"goodsId":1,"skuList":[],"storeId":88})"},
    // orders
    {"WP_Order_FullInfoGetPaging",
     [] {
         // The order numbers are texts and keep their quotes. Only the page number is changed, so
         // page_size still shows its default of 20.
         return Make<TWMParam_WP_Order_FullInfoGetPaging>([](auto &p) {
             p.update_begin_time = "2024-01-02 03:04:05";
             p.order_nos = QStringList{"1", "2"};
             p.page_no = 3;
         });
     },
     R"({"order_type":"","shop_id":"","order_source":"","order_status":"","pay_status":"","delivery_status":"",)"
     R"("create_begin_time":"","create_end_time":"","update_begin_time":"2024-01-02 03:04:05","update_end_time":"",)"
     R"("order_nos":["1","2"],"need_pingTuan_info":false,"page_size":20,"page_no":3})"},
    {"EC_Order_QueryOrderList",
     [] {
         return Make<TWMParam_EC_Order_QueryOrderList>([](auto &p) {
             p.pageNum = 1;
             p.pageSize = 20;
             p.queryParameter = std::make_unique<TWMParam_MerchantOrderListQuery>();
             // The time is a text here and is written in quotes, while updateStartTime in the
             // goods query is a number.
             p.queryParameter->updateStartTime = "1700000000000";
         });
     },
     R"({"ecBizStoreId":0,"queryParameter":{"updateStartTime":"1700000000000","updateEndTime":""},)"
     R"("pageNum":1,"pageSize":20})"},
    {"EC_Order_ChargeOff without order",
     [] {
         // An unset orderNo is written as null, while the untouched sceneType in the same body
         // stays 0. The rule belongs to the single field, not to the whole class.
         return Make<TWMParam_EC_Order_ChargeOff>([](auto &p) {
             p.storeId = 1;
             p.siteId = 2;
         });
     },
     R"({"storeId":1,"siteId":2,"orderNo":null,"selfPickupCode":"","sceneType":0})"},
    {"EC_Order_ChargeOff with a 64-bit order",
     [] {
         return Make<TWMParam_EC_Order_ChargeOff>([](auto &p) {
             // This is 2 to the power of 53 plus 1, the first whole number a double cannot hold.
             // Passing through a double would turn the final 3 into a 2.
             p.orderNo = 9007199254740993LL;
             p.selfPickupCode = "8801";
         });
     },
     R"({"storeId":0,"siteId":0,"orderNo":9007199254740993,"selfPickupCode":"8801","sceneType":0})"},
    // delivery
    {"WP_Logistics_Delivery",
     [] {
         return Make<TWMParam_WP_Logistics_Delivery>([](auto &p) {
             auto d = std::make_unique<TWMParam_WP_Logistics_Delivery_detail>();
             d->order_no = "N1";
             d->need_delivery = true;
             d->carrier_code = "sf";
             d->carrier_name = QString::fromUtf8("顺丰");
             d->express_no = "SF1";
             d->remark = QString::fromUtf8("a\"b\\c\n\t\x01");
             p.deliveries_add(std::move(d));
         });
     },
     R"({"deliveries":[{"order_no":"N1","need_delivery":true,"need_custom_delivery":false,"carrier_code":"sf",)"
     R"("carrier_name":"\u987A\u4E30","express_no":"SF1","remark":"a\"b\\c\n\t\u0001","sender_address":"",)"
     R"("sender_name":"","sender_tel":""}]})"},
    {"EC_Order_DeliveryOrder",
     [] {
         return Make<TWMParam_EC_Order_DeliveryOrder>([](auto &p) {
             // The order number is a text in this request and is sent in quotes, whereas
             // EC_Order_ChargeOff sends it as a number.
             p.orderNo = "123";
             p.deliveryNo = "SF1";
             p.deliveryCompanyCode = "sf";
             p.deliveryCompanyName = QString::fromUtf8("顺丰");
             p.isNeedLogistics = true;
         });
     },
     R"({"orderNo":"123","deliveryNo":"SF1","deliveryCompanyCode":"sf","deliveryCompanyName":"\u987A\u4E30",)"
     R"("isNeedLogistics":true,"deliveryRemark":""})"},
    // members
    {"WP_ModifyMemberBalance",
     [] {
         return Make<TWMParam_WP_ModifyMemberBalance>([](auto &p) {
             p.customer_nos = QStringList{"C1"};
             p.amount = 12.34;
             p.recharge_type = 1;
             // The key in the body has the same spelling as this member, and the byte comparison
             // holds it in place.
             p.opreater = "op";
         });
     },
     R"({"customer_nos":["C1"],"amount":12.34,"password":"","recharge_type":1,"opreater":"op","remark":"",)"
     R"("verify_id":"","mulshopid":0})"},
    {"WP_GetMemberLevelSetting", [] { return Make<TWMParam_WP_GetMemberLevelSetting>(); }, "{}"},
    {"EC_Member_AddMemberPointAmount zeros",
     [] {
         // The amount, storeId and wid are unset and come out as null, while the unset texts stay
         // empty texts. The point value is set and is written as a number.
         return Make<TWMParam_EC_Member_AddMemberPointAmount>([](auto &p) {
             p.mid = 5000000000LL;
             p.point = 10;
             p.channelType = 1;
         });
     },
     R"({"mid":5000000000,"amount":null,"addAmountReason":"","point":10,"addPointReason":"","channelType":1,)"
     R"("storeId":null,"attachId":"","requestId":"","wid":null})"},
    {"EC_Member_UseMemberPointAmountOffLine",
     [] {
         // The mirror image of the case before: the amount is set and point becomes null. The
         // channelType is not one of the nullable fields and stays 0.
         return Make<TWMParam_EC_Member_UseMemberPointAmountOffLine>([](auto &p) {
             p.mid = 1;
             p.amount = 0.5;
             p.storeId = 3;
             p.wid = 6000000000LL;
         });
     },
     R"({"mid":1,"point":null,"amount":0.5,"reason":"","storeId":3,"channelType":0,"attachId":"","requestId":"",)"
     R"("wid":6000000000})"},
    {"EC_Member_GetMemberAmountLogsForBackend",
     [] {
         // Of the unset texts, operatorName turns into null while startTime and endTime stay
         // empty. The unset endAmount is null too, but page and pageSize remain 0.
         return Make<TWMParam_EC_Member_GetMemberAmountLogsForBackend>([](auto &p) {
             p.mid = 1;
             p.startAmount = 0.5; // a text patch would have sent "null.5"
             p.wid = 7;
         });
     },
     R"({"mid":1,"startTime":"","endTime":"","startAmount":0.5,"endAmount":null,"operatorName":null,)"
     R"("channelType":0,"page":0,"pageSize":0,"wid":7})"},
    // coupons
    {"WP_coupon_GetCouponHouseList every coupon",
     [] { return Make<TWMParam_WP_coupon_GetCouponHouseList>([](auto &p) { p.coupon_id = -1; }); },
     R"({"page_size":20,"page_no":1})"},
    {"WP_coupon_GetCouponHouseList one coupon",
     [] { return Make<TWMParam_WP_coupon_GetCouponHouseList>([](auto &p) { p.coupon_id = 5; }); },
     R"({"coupon_id":5,"page_size":20,"page_no":1})"},
    {"WP_coupon_UseCoupon",
     [] {
         // Both shop numbers are null when unset, yet user_type stays 0 and zt_shop_name an empty
         // text.
         return Make<TWMParam_WP_coupon_UseCoupon>([](auto &p) {
             p.coupon_no = "CP1";
             p.amount = 0.5;
         });
     },
     R"({"coupon_no":"CP1","coupon_template_no":"","user_type":0,"amount":0.5,"zt_shop_id":null,"zt_shop_name":"",)"
     R"("shop_id":null})"},
    {"EC_Coupon_ConsumeCouponForOffline empty",
     [] { return Make<TWMParam_EC_Coupon_ConsumeCouponForOffline>([](auto &p) { p.code = "X"; }); },
     R"({"code":"X","operatorPhone":null,"wid":null,"pid":null,"operator":null,"useScene":null})"},
    {"EC_Coupon_ConsumeCouponForOffline filled",
     [] {
         return Make<TWMParam_EC_Coupon_ConsumeCouponForOffline>([](auto &p) {
             p.code = "X";
             p.operatorPhone = "138";
             // The member ends in an underscore because operator is a C++ keyword; the key in the
             // body has none.
             p.operator_ = "Li";
             p.wid = 5000000000LL;
             // The pid is set after wid here, and the body happens to match, but the order of the
             // keys does not follow the assignments: operator is set before wid and written after
             // pid.
             p.pid = 2;
             p.useScene = 1;
         });
     },
     R"({"code":"X","operatorPhone":"138","wid":5000000000,"pid":2,"operator":"Li","useScene":1})"},
    {"EC_Coupon_GetCouponByCode",
     [] {
         // An unset pid is written as 0 in this request, while EC_Coupon_ConsumeCouponForOffline
         // writes null for it. The useScene field is null in both.
         return Make<TWMParam_EC_Coupon_GetCouponByCode>([](auto &p) {
             p.code = "X";
             p.storeId = 3;
         });
     },
     R"({"code":"X","useScene":null,"pid":0,"storeId":3})"},
};

// Runs one test per table entry, so a wrong body is reported under the name of its own case and
// does not hide the others.
class GoldenBody : public ::testing::TestWithParam<TGolden>
{
};

TEST_P(GoldenBody, MatchesBytes)
{
    const TGolden &c = GetParam();
    // The body is made through the base class pointer, as a caller that knows only TWMParam would
    // do it.
    EXPECT_EQ(c.Make()->ToJSON().toStdString(), std::string(c.Body)) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(WMRequest, GoldenBody, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<TGolden> &aInfo) {
                             // The test framework accepts only letters, digits and underscores in
                             // a name, so every other character becomes an underscore: "unset
                             // page" ends up as "unset_page". Two case names must therefore not
                             // differ in such characters alone.
                             std::string n;
                             for (const char *s = aInfo.param.Name; *s; ++s)
                                 n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return n;
                         });

TEST(WMRequest, MapWritesItsPairsInOrder)
{
    TWMParam_WP_Spu_Update p;
    // The pairs must come out in the order they were added; a sorting container could pass this
    // example by chance, as spu_code also sorts before spu_name.
    p.spu_info = {{"spu_code", "A1"}, {"spu_name", QString::fromUtf8("茶")}};
    EXPECT_EQ(p.ToJSON().toStdString(), R"({"spu_info":{"spu_code":"A1","spu_name":"\u8336"}})");
    TWMParam_WP_ModifyMemberInfo m;
    EXPECT_EQ(m.ToJSON().toStdString(), R"({"customer_no":"","member_property":{}})");
}

TEST(WMRequest, ToParamsGivesTheClassName)
{
    EXPECT_EQ(TWMParam_WP_Shop_Get().ToParams(), "TWMParam_WP_Shop_Get");
    // Asking through the base pointer shows that the name comes from the object's real class and
    // not from the type of the pointer.
    std::unique_ptr<TWMParam> p = std::make_unique<TWMParam_EC_Goods_WholeUpdateStock>();
    EXPECT_EQ(p->ToParams(), "TWMParam_EC_Goods_WholeUpdateStock");
}

TEST(WMRequest, AppendOperationsOwnTheirElements)
{
    TWMParam_WP_Order_PriceUpdate p;
    // The call without an argument creates the element inside the request and returns a plain
    // pointer to it. The request keeps ownership, so the caller fills the element in but must not
    // delete it.
    TWMParam_WP_Order_PriceUpdate_detail *d = p.order_details_add();
    // 3000000000 is above the signed 32-bit limit of 2147483647 and must arrive unchanged.
    d->order_detail_id = 3000000000LL;
    d->new_price = 1.5;
    EXPECT_EQ(p.ToJSON().toStdString(), R"({"order_no":"","shop_id":"","update_man":"","new_delivery_amount":0,)"
                                        R"("order_details":[{"order_detail_id":3000000000,"old_price":0,)"
                                        R"("old_qty":0,"new_price":1.5,"new_qty":0}]})");
    TWMParam_WP_SelfPickUp_Add a;
    a.zt_infoList_add(std::make_unique<TOrder_user_ztInfo>());
    // A null element is ignored instead of being stored, so two calls leave one entry in the list.
    a.zt_infoList_add(nullptr);
    EXPECT_EQ(a.zt_infoList.size(), 1u);
}

} // namespace
