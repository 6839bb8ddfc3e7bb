// Every wire class: its property list builds (a key declared twice would stop the program at the
// first use of the class) and what it writes it reads back.
#include "platform/WMRequestUtil.h"
#include "platform/WMRespondUtil.h"

#include <gtest/gtest.h>

using namespace vantora;

namespace {

// An empty type that only carries a list of types. Sweep deduces T... from an argument of this
// kind, so the classes are named once in the test and no object of them is needed to make the
// call.
template<class... T>
struct TClasses
{
};

// The fold over the comma operator calls the lambda once for each type, from left to right, and
// inside the lambda T stands for that one type. An empty list compiles and checks nothing. A class
// in the list must be default constructible and be accepted by both TJSONHelper calls.
template<class... T>
void Sweep(TClasses<T...>)
{
    (
        [] {
            // The object keeps the values its constructor gives it, so the check covers the names
            // and default values of the properties, not values filled in by an operation.
            T obj;
            const QString text = TJSONHelper::Obj2JSON(obj);
            QString erro;
            // A second object, separate from the first, so that the text written from it can come
            // only from the defaults of the class and from what was read.
            T back;
            // EXPECT rather than ASSERT: a failure here still lets the comparison run, and the
            // fold goes on to the remaining classes, so one run names each class that fails. The
            // name from typeid is the compiler's own spelling of the type, which may be mangled.
            EXPECT_TRUE(TJSONHelper::JSON2Obj(text, back, erro)) << typeid(T).name() << ": " << erro.toStdString();
            // Texts are compared instead of objects, so the wire classes need no equality
            // operator. The match is exact, so key order and the way null and empty values are
            // written count too.
            EXPECT_EQ(TJSONHelper::Obj2JSON(back), text) << typeid(T).name();
        }(),
        ...);
}

TEST(WMClassSweep, EveryRequestClass)
{
    // Nothing collects the classes by itself: a new request class is swept only once its name is
    // added here. Detail classes such as TWMParam_WP_Order_PriceUpdate_detail stand in the list
    // beside the request they are named after, so a failure names the detail class itself. The
    // order of the names has no effect on the result.
    Sweep(TClasses<
          TWMParamPage, TWMParamPage2, TWMParamOrderBy, TWMParam_WP_Shop_Get,
          TWMParam_WP_Shop_FullInfoGetShopInfoPaging, TWMParam_WP_Shop_AddShopInfo, TWMParam_WP_Shop_UpdateShopInfo,
          TWMParam_WP_Shop_StartOrCloseShop, TWMParam_WP_Spu_ShopGet, TWMParam_WP_Spu_ShopSaleStateUpdate, TShopSku,
          TWMParam_WP_Spu_ShopInventoryUpdate, TWMParam_WP_Spu_FullInfoGet, TWMParam_WP_Spu_Get, TWMParam_WP_Spu_Add,
          TWMParam_WP_Spu_Update, TWMParam_WP_Image_Upload, TWMParam_WP_Image_Get, TWMParam_WP_Image_GetSpecImages,
          TWMParam_WP_Image_UploadSpecImages, TWMParam_WP_Sku_Get, TWMParam_WP_Sku_Update, TWMParam_WP_Category_Get,
          TWMParam_WP_CategoryAttribute_Get, TWMParam_WP_CategoryAttribute_Add, TWMParam_WP_GoodsClassify_Get,
          TWMParam_WP_GoodsClassify_Add, TWMParam_WP_Inventory_Update, TWMParam_WP_SkuAttribute_Get,
          TWMParam_WP_SkuAttribute_Add, TWMParam_WP_Order_GetHighly, TWMParam_WP_Order_FullInfoGetHighly,
          TWMParam_WP_Order_FullInfoGetPaging, TWMParam_WP_Order_PriceUpdate_detail, TWMParam_WP_Order_PriceUpdate,
          TWMParam_WP_Order_MemoUpdate, TWMParam_WP_Order_Close, TWMParam_WP_Order_Hx,
          TWMParam_WP_Logistics_Delivery_detail, TWMParam_WP_Logistics_Delivery, TWMParam_WP_returnorder_GetPaging,
          TWMParam_WP_SelfPickUp_Get, TWMParam_WP_SelfPickUp_Add, TWMParam_WP_SelfPickUp_Update,
          TWMParam_WP_SelfPickUp_Change, TWMParam_WP_Region_Get, TWMParam_WP_Carrier_Get,
          TWMParam_WP_coupon_GetCouponList, TWMParam_WP_coupon_GetCouponHouseList, TWMParam_WP_coupon_UseCoupon,
          TWMParam_WP_GetMemberInfoPageListAndTotal, TWMParam_WP_GetMemberInfo, TWMParam_WP_AddMemberLableInfo,
          TWMParam_WP_ModifyMemberStatus, TWMParam_WP_DeleteMemberLableInfo, TWMParam_WP_ModifyMemberBalance,
          TWMParam_WP_ModifyPointsRecord, TWMParam_WP_AddMemberConsumeInfo, TWMParam_WP_GetMemberLevelSetting,
          TWMParam_WP_GetOfflineMember, TWMParam_WP_AddOfflineMember, TWMParam_WP_ModifyMemberInfo,
          TWMParam_WP_DeleteOfflineMember, TWMParam_WP_ModifyMemberLevel, TWMParam_WP_ModifyMemberGrowthValue,
          TWMParam_WP_GetFlowRecordPageByAId, TWMParam_WP_GetPaymentRecordPage, TWMParam_WP_GetPointsRecordPageByAId,
          TWMParam_EC_Merchant_QueryStoreList, TWMParam_EC_Merchant_GetStoreInfo,
          TWMParam_EC_Merchant_FindPickUpSiteByPage, TWMParam_EC_Logistics_QueryLogisticsCompany,
          TWMParam_EC_Goods_GoodsImage_UploadImg, TWMParam_EC_Goods_FindFreightTemplateList,
          TWMParam_EC_Goods_FindDeliveryTypeList, TWMParam_EC_Category_QueryCategoryTree,
          TWMParam_EC_Category_QueryChildrenCategory, TWMParam_EC_GoodsClassify_QueryClassifyInfoList,
          TWMParam_EC_Goods_QueryGoodsList, TWMParam_EC_Goods_QueryGoodsDetail, TWMParam_EC_PendingSaveB2CGoodsVo,
          TWMParam_EC_PendingSaveB2CSkuVo, TWMParam_EC_PendingSaveSkuVo, TWMParam_EC_PendingSaveGoodsVo,
          TWMParam_EC_Goods_AddGoods, TWMParamSku, TWMParam_EC_Goods_WholeUpdateStock, TWMParam_MerchantOrderListQuery,
          TWMParam_EC_Order_QueryOrderList, TWMParam_EC_Order_QueryOrderDetail, TWMParam_EC_Order_DeliveryOrder,
          TWMParam_EC_Order_ChargeOff, TWMParam_EC_Rights_SearchRightsOrderList, TWMParam_EC_Member_GetMemberRanks,
          TWMParam_EC_Member_GetMemberDetail, TWMParam_EC_Member_GetMemberList, TWMParam_EC_Member_UpdateMemberInfo,
          TWMParam_EC_Member_ChangeMemberRank, TWMParam_EC_Member_Freeze, TWMParam_EC_Member_Unfreeze,
          TWMParam_EC_Member_MemberDeposit, TWMParam_EC_Member_AddMemberPointAmount,
          TWMParam_EC_Member_UseMemberPointAmountOffLine, TWMParam_EC_Member_GetMemberAmountLogsForBackend,
          TWMParam_EC_Member_GetMemberPointLogsForBackend, TWMParam_EC_Coupon_GetCouponByCode,
          TWMParam_EC_Coupon_ConsumeCouponForOffline>());
}

TEST(WMClassSweep, EveryDataAndReplyClass)
{
    // Data classes stand in the list beside the reply classes, so each gets a default object of
    // its own; a default reply may hold empty lists and would then not touch the class of its
    // items. As with the requests, a new class has to be added here by hand.
    Sweep(TClasses<
          TWMObject, TWMToken, TShop, TUserInfo, TShopInfo, TWPPickupSite, TCategory, TClassify, TImageUrl, TSpu,
          TSku_property, TSkuAttr, TSkuVal, TSkuAttrs, TSku, TSkuInventory, TImage, TSpuInfo, TSpuInbound,
          TOrder_coupon, TOrder_return_detail, TOrder_detail, TOrder_pack_detail, TOrder_pack, TOrder_payment_detail,
          TOrder_receiver_region, TOrder_user_ztInfo, TOrder, TOrder_retuen, TCarrier, TCoupon, TCouponCode,
          TCustomerTag, TCustomer, TMemberLevel, TMemberLevelList, TMemberFlowRecord, TMemberPointsRecord, TECError,
          TECStatus, TECExpCompany, TOXAFreightTemplate, TOXADefaultFreightTemplate, TOXADeliveryType, TOXAUrlInfo,
          TECStoreInfo, TECStoreHeadInfo, TECPickupSite, TECGoodsCategory, TECClassify, TECGoodsInfo, TECSkuInfo,
          TECCategory, TECGoodsClassify, TECGoodsDetail, TECRank, TECVipItem, TECCouponInfo, TECVipPointRecord,
          TECVipMoneyRecord, TECOrderBuyerInfo, TTECOrderMerchantInfo, TTECOrderDiscountInfo,
          TTECOrderDetailDiscountInfo, TECOrderDetail, TECOrderPayInfo, TECOrderLogisticsInfo, TECOrderSelfPickupDetail,
          TECOrderDeliveryDetail, TTECOrderSelfPickupDealInfoVo, TTECOrderOperation, TTECOrderBizInfo, TECOrder,
          TECRefundOrderDetail, TWMCode, TWMRespond, TWMRespondPage, TWMRespondCategory, TWMRespondECGoodsCategoryList,
          TWMRespondECClassify, TWMRespondPageECClassify, TWMRespondAddSpuResultSku, TWMRespondAddSpuResult,
          TWMRespondCarrier, TWMRespondMemberLevelList, TWMRespondPage2, TWMRespondErrors, TWMRespondECStoreList,
          TWMRespondECExpCompany, TWMRespondECFreightTemplateList, TWMRespondECDeliveryTypeList, TWMRespondECUploadImg,
          TWMRespondECGoodsDetail, TWMRespondECAddGoodsResultSku, TWMRespondECAddGoodsResult, TWMRespondECRankList,
          TWMRespondECVipList, TWMRespondPageShopInfo, TWMRespondWPPickupSiteList, TWMRespondPageSpuInfo,
          TWMRespondPageClassify, TWMRespondPageOrderInfo, TWMRespondPageOrderReturn, TWMRespondPageCoupon,
          TWMRespondPageCouponCode, TWMRespondCustomer, TWMRespondMemberFlowRecord, TWMRespondMemberPointsRecord,
          TWMRespondECPickupSiteList, TWMRespondECGoodsList, TWMRespondECOrderList, TWMRespondECRefundOrderList,
          TWMRespondECVipPointList, TWMRespondECVipMoneyList>());
}

} // namespace
