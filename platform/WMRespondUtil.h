/*
 * Gives the platform's replies typed shapes: an outcome made of number and message, and the
 * payload that comes beside it or stands alone. Paged lists come in two families that differ in
 * their member names, row_count and page_data for the shop kind against totalCount and pageList or
 * items for smart retail. Templates hold what the lists of a family share, and an alias names the
 * row type of one call. Types built on TWMRespond carry an outcome of their own, while those built
 * straight on TWMObject hold payload members only.
 */
#pragma once
// Reply envelopes and paged reply lists of the platform's open API.
#include "platform/WMObjectsUtil.h"

namespace vantora {

class TWMCode : public TWMObject
{
    KV_OBJECT(TWMCode, TWMObject)
public:
    // Starts at 0 with an empty message, so an object that was never filled prints as [0].
    qint64 errcode = 0;
    QString errmsg;
    KV_PROPS(KV_FIELDS(errcode, errmsg))

    // errmsg + "[" + errcode + "]"
    QString ToString() const;
};

// Every reply is read into this first to test its outcome; a reply without "code" leaves it absent.
class TWMRespond : public TWMObject
{
    KV_OBJECT(TWMRespond, TWMObject)
public:
    // Owned by the envelope and null until a reply supplies it, so test the pointer before reading
    // errcode. As a unique_ptr it also rules out the implicit copy of this class and of the types
    // derived from it.
    std::unique_ptr<TWMCode> code;
    KV_PROPS(KV_FIELDS(code))
};

// ---- shop kind ----

class TWMRespondPage : public TWMObject
{
    KV_OBJECT(TWMRespondPage, TWMObject)
public:
    // row_count covers the whole list and page_count its pages. CouponCodeFind takes page_count
    // from the first page as the number of pages it walks, so a reply that leaves it at 0 ends
    // that search after page 1.
    int row_count = 0, page_no = 0, page_size = 0, page_count = 0;
    KV_PROPS(KV_FIELDS(row_count, page_no, page_size, page_count))
};

// A shop-kind page whose rows are page_data of T.
template<class T>
class TWMRespondPageOf : public TWMRespondPage
{
    KV_OBJECT(TWMRespondPageOf, TWMRespondPage)
public:
    TKvObjectList<T> page_data;
    KV_PROPS(KV_FIELDS(page_data))
};

using TWMRespondPageShopInfo = TWMRespondPageOf<TShopInfo>;
using TWMRespondWPPickupSiteList = TWMRespondPageOf<TWPPickupSite>;
using TWMRespondPageSpuInfo = TWMRespondPageOf<TSpuInfo>;
using TWMRespondPageClassify = TWMRespondPageOf<TClassify>;
using TWMRespondPageOrderInfo = TWMRespondPageOf<TOrder>;
using TWMRespondPageOrderReturn = TWMRespondPageOf<TOrder_retuen>;
using TWMRespondPageCoupon = TWMRespondPageOf<TCoupon>;
using TWMRespondPageCouponCode = TWMRespondPageOf<TCouponCode>;

// A reply whose rows are data of T.
template<class T>
class TWMRespondDataOf : public TWMObject
{
    KV_OBJECT(TWMRespondDataOf, TWMObject)
public:
    TKvObjectList<T> data;
    KV_PROPS(KV_FIELDS(data))
};

using TWMRespondCategory = TWMRespondDataOf<TCategory>;
using TWMRespondCarrier = TWMRespondDataOf<TCarrier>;
using TWMRespondECExpCompany = TWMRespondDataOf<TECExpCompany>;

class TWMRespondECGoodsCategoryList : public TWMObject
{
    KV_OBJECT(TWMRespondECGoodsCategoryList, TWMObject)
public:
    TKvObjectList<TECGoodsCategory> categoryList;
    KV_PROPS(KV_FIELDS(categoryList))
};

// One top-level group with its subgroups. The children are TECClassify, not this type, so the
// outcome inherited from TWMRespond exists at the top level only.
class TWMRespondECClassify : public TWMRespond
{
    KV_OBJECT(TWMRespondECClassify, TWMRespond)
public:
    QString title;
    int level = 0;
    qint64 classifyId = 0;
    TKvObjectList<TECClassify> childrenClassify;
    KV_PROPS(KV_FIELDS(title, level, classifyId, childrenClassify))
};

// The groups listed here are TWMRespond types themselves, so both the list and each group in it
// have a code member.
class TWMRespondPageECClassify : public TWMRespond
{
    KV_OBJECT(TWMRespondPageECClassify, TWMRespond)
public:
    TKvObjectList<TWMRespondECClassify> goodsClassifyList;
    KV_PROPS(KV_FIELDS(goodsClassifyList))
};

// Each SKU row inherits code, which leaves room for an outcome per SKU beside that of the whole
// reply.
class TWMRespondAddSpuResultSku : public TWMRespond
{
    KV_OBJECT(TWMRespondAddSpuResultSku, TWMRespond)
public:
    qint64 sku_id = 0, spu_id = 0;
    QString spu_code, sku_code, sku_name;
    KV_PROPS(KV_FIELDS(sku_id, spu_id, spu_code, sku_code, sku_name))
};

// spu_id stays 0 unless the reply sets it, and SpuAdd counts the product as added only when it is
// above 0. SpuAdd also takes its SKU id from the first entry of skus, so their order matters.
class TWMRespondAddSpuResult : public TWMRespond
{
    KV_OBJECT(TWMRespondAddSpuResult, TWMRespond)
public:
    qint64 spu_id = 0;
    QString spu_name, spu_code, spu_view_url;
    TKvObjectList<TWMRespondAddSpuResultSku> skus;
    KV_PROPS(KV_FIELDS(spu_id, spu_name, spu_code, spu_view_url, skus))
};

// A shop-kind member list: total_count and items of T.
template<class T>
class TWMRespondItemsOf : public TWMObject
{
    KV_OBJECT(TWMRespondItemsOf, TWMObject)
public:
    // Counts the rows of the whole list, not those in items: VipIntegralDetail turns a total_count
    // of 45 into 3 pages of 20.
    int total_count = 0;
    TKvObjectList<T> items;
    KV_PROPS(KV_FIELDS(total_count, items))
};

using TWMRespondCustomer = TWMRespondItemsOf<TCustomer>;
using TWMRespondMemberFlowRecord = TWMRespondItemsOf<TMemberFlowRecord>;
using TWMRespondMemberPointsRecord = TWMRespondItemsOf<TMemberPointsRecord>;

// The members of TMemberLevelList, under a name of its own.
class TWMRespondMemberLevelList : public TMemberLevelList
{
    KV_OBJECT(TWMRespondMemberLevelList, TMemberLevelList)
};

// ---- smart-retail kind ----

class TWMRespondPage2 : public TWMRespond
{
    KV_OBJECT(TWMRespondPage2, TWMRespond)
public:
    int totalCount = 0, pageSize = 0, pageNum = 0;
    KV_PROPS(KV_FIELDS(totalCount, pageSize, pageNum))
};

// Smart-retail pages whose rows are pageList, or items, of T.
template<class T>
class TWMRespondPageListOf : public TWMRespondPage2
{
    KV_OBJECT(TWMRespondPageListOf, TWMRespondPage2)
public:
    TKvObjectList<T> pageList;
    KV_PROPS(KV_FIELDS(pageList))
};

// Differs from TWMRespondPageListOf only in the member that holds the rows, which has to match the
// reply for them to be found.
template<class T>
class TWMRespondPageItemsOf : public TWMRespondPage2
{
    KV_OBJECT(TWMRespondPageItemsOf, TWMRespondPage2)
public:
    TKvObjectList<T> items;
    KV_PROPS(KV_FIELDS(items))
};

using TWMRespondECPickupSiteList = TWMRespondPageListOf<TECPickupSite>;
using TWMRespondECGoodsList = TWMRespondPageListOf<TECGoodsInfo>;
using TWMRespondECOrderList = TWMRespondPageListOf<TECOrder>;
using TWMRespondECRefundOrderList = TWMRespondPageListOf<TECRefundOrderDetail>;
using TWMRespondECVipPointList = TWMRespondPageItemsOf<TECVipPointRecord>;
using TWMRespondECVipMoneyList = TWMRespondPageItemsOf<TECVipMoneyRecord>;

class TWMRespondErrors : public TWMRespond
{
    KV_OBJECT(TWMRespondErrors, TWMRespond)
public:
    TKvObjectList<TECError> errors;
    KV_PROPS(KV_FIELDS(errors))
};

// Declares pageList itself instead of using TWMRespondPageListOf because the head store comes
// beside the rows. headStoreInfo is null until it is filled.
class TWMRespondECStoreList : public TWMRespondPage2
{
    KV_OBJECT(TWMRespondECStoreList, TWMRespondPage2)
public:
    std::unique_ptr<TECStoreHeadInfo> headStoreInfo;
    TKvObjectList<TECStoreInfo> pageList;
    KV_PROPS(KV_FIELDS(headStoreInfo, pageList))
};

// The default template is held apart from the list and may be null, so the list alone does not
// tell which one is the default.
class TWMRespondECFreightTemplateList : public TWMObject
{
    KV_OBJECT(TWMRespondECFreightTemplateList, TWMObject)
public:
    std::unique_ptr<TOXADefaultFreightTemplate> defaultFreightTemplate;
    TKvObjectList<TOXAFreightTemplate> freightTemplateList;
    KV_PROPS(KV_FIELDS(defaultFreightTemplate, freightTemplateList))
};

class TWMRespondECDeliveryTypeList : public TWMObject
{
    KV_OBJECT(TWMRespondECDeliveryTypeList, TWMObject)
public:
    TKvObjectList<TOXADeliveryType> deliveryTypeList;
    KV_PROPS(KV_FIELDS(deliveryTypeList))
};

class TWMRespondECUploadImg : public TWMObject
{
    KV_OBJECT(TWMRespondECUploadImg, TWMObject)
public:
    QString coverPicUrl;
    TKvObjectList<TOXAUrlInfo> urlInfo;
    qint64 size = 0;
    KV_PROPS(KV_FIELDS(coverPicUrl, urlInfo, size))
};

// Holds a single product; the page counts come with the base and say nothing about how many goods
// there are.
class TWMRespondECGoodsDetail : public TWMRespondPage2
{
    KV_OBJECT(TWMRespondECGoodsDetail, TWMRespondPage2)
public:
    std::unique_ptr<TECGoodsDetail> goods;
    KV_PROPS(KV_FIELDS(goods))
};

class TWMRespondECAddGoodsResultSku : public TWMRespond
{
    KV_OBJECT(TWMRespondECAddGoodsResultSku, TWMRespond)
public:
    qint64 skuId = 0;
    QString outerSkuCode;
    KV_PROPS(KV_FIELDS(skuId, outerSkuCode))
};

// result starts as false, so an unfilled reply never reads as success. goodsId is text here,
// unlike the numeric spu_id of the shop kind.
class TWMRespondECAddGoodsResult : public TWMRespond
{
    KV_OBJECT(TWMRespondECAddGoodsResult, TWMRespond)
public:
    bool result = false;
    QString goodsId;
    TKvObjectList<TWMRespondECAddGoodsResultSku> skuList;
    KV_PROPS(KV_FIELDS(result, goodsId, skuList))
};

class TWMRespondECRankList : public TWMRespond
{
    KV_OBJECT(TWMRespondECRankList, TWMRespond)
public:
    TKvObjectList<TECRank> rankList;
    KV_PROPS(KV_FIELDS(rankList))
};

class TWMRespondECVipList : public TWMRespond
{
    KV_OBJECT(TWMRespondECVipList, TWMRespond)
public:
    TKvObjectList<TECVipItem> items;
    KV_PROPS(KV_FIELDS(items))
};

} // namespace vantora
