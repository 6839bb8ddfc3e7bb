#pragma once
// Client of the platform's smart-retail kind (plat id 17): one operation per platform call. Each
// builds its request, sends it through FApi, judges the reply and hands back the payload text.
//
// Result conventions: Boolean operations give true with the success text in pResult; Integer
// operations give 1 on success and the failure values their comment names; every failure has its
// message in pResult. The common course and the settings are those of TWMKindHelper.
#include "foundation/KvDateTime.h"
#include "platform/WMKindHelperUtil.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vantora {

class TWMECHelper : public TWMKindHelper
{
    KV_OBJECT(TWMECHelper, TWMKindHelper)
public:
    static constexpr int PlatId = 17;

    TWMECHelper();
    ~TWMECHelper() override;

    // Loaded by the first ECAddGoods that needs them; -1 until then (a failed load leaves -1).
    qint64 FDefFreightTemplateId = -1;
    qint64 FDefDeliveryTypeId = -1;
    KV_PROPS(KV_PROP(DefFreightTemplateId), KV_PROP(DefDeliveryTypeId))

    // ---- shop, stores, delivery ----

    // ECGetShopInfo, ECGetShopStore and ECGetExpressInfo are those of TWMKindHelper.
    // 1 payload, 0 no payload ("请求无数据"), -1 failure.
    int ECGetPickupSiteList(int aPageIndex, int aPageSize, QString &pResult);

    // ---- catalogue and goods ----

    bool ECGetCategory1(QString &pResult);
    bool ECGetCategory2(qint64 aCategoryPId, QString &pResult);
    // aClassifyPId is not sent: the platform lists the whole tree.
    bool ECGetClassify(int aClassifyPId, QString &pResult);
    // aGoodsId is not sent (the shop's lists, not one item's).
    bool ECGetFreightTemplateList(qint64 aGoodsId, QString &pResult);
    bool ECGetDeliveryTypeList(qint64 aGoodsId, QString &pResult);
    // ECGetSpuList and ECGetSpuDetail are those of TWMKindHelper.
    // Media upload of a picture file; 1 payload, 0 any failure.
    int ECUploadImage(const QString &aFileName, const QString &aFile, QString &pResult);
    // A new single-SKU item; 1 with its goods id and SKU id, 0 any failure. A local picture file
    // (absolute path) is uploaded first; the default picture "KvDefGoods.png" is uploaded once and
    // its platform address kept in goods_defimage_url17 of section "Weimob".
    int ECAddGoods(const QString &aOutCode, const QString &aTitle, qint64 aCategoryId, qint64 aClassifyId,
                   QString aImageUrl, const QString &aDesc, double aPrice, double aInPrice, double aSalePrice,
                   double aStockQty, int aInitSale, int aIsPutAway, int aIsVipDiscount, QString &pSpuId,
                   QString &pSkuId, QString &pResult);
    // aSkuStockList: "skuId=stock" lines; lines without a name are skipped, a stock that is not
    // a number is 0. Store id 0 is sent as null. 1 payload, 0 any failure.
    int ECUpdateSkuStock(const QString &aGoodsId, const QStringList &aSkuStockList, qint64 aStoreId, QString &pResult);

    // ---- orders ----

    // Orders updated in the window (sent as millisecond timestamps); 1 payload, -1 otherwise.
    int ECOrdGetUpdateList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize, QString &pResult);
    int ECOrdGetOrder(qint64 aOrderNo, QString &pResult);
    // The same with the parsed payload in aData; pResult then holds only a failure text.
    int ECOrdGetUpdateList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize, TJSONValue &aData,
                           QString &pResult);
    int ECOrdGetOrder(qint64 aOrderNo, TJSONValue &aData, QString &pResult);
    bool ECOrdDelivery(const QString &aOrderNo, bool aNeedDelivery, const QString &aCarrierCode,
                       const QString &aCarrierName, const QString &aExpressNo, const QString &aRemark,
                       QString &pResult);
    // Numbers that do not parse are sent as 0; aSiteName is not sent.
    bool ECOrdSelfFetch(const QString &aOrderNo, const QString &aFetchNo, const QString &aShopId,
                        const QString &aSiteId, const QString &aSiteName, QString &pResult);
    // The window is not sent: the platform pages through all rights orders. 1 payload, -1 otherwise.
    int ECRightsOrderList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize, QString &pResult);
    // The same with the parsed payload in aData; pResult then holds only a failure text.
    int ECRightsOrderList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize, TJSONValue &aData,
                          QString &pResult);

    // ---- members and coupons ----

    bool ECVipGetMemberLevel(QString &pResult);
    // The member by card number or mobile number (aCustNo is not sent).
    bool ECVipGetMemberInfo(const QString &aCustNo, const QString &aCardNo, const QString &aMobileNo, QString &pResult);
    bool ECVipGetMemberList(qint64 aPageStart, int aPageSize, QString &pResult);
    // Amount and point logs of the member with card aCardNo.
    bool ECVipRechargeFlow(const QString &aCardNo, TDateTime aDateFrom, TDateTime aDateTo, int aPageIndex,
                           int aPageSize, QString &pResult);
    bool ECVipConsumeFlow(const QString &aCardNo, TDateTime aDateFrom, TDateTime aDateTo, int aPageIndex, int aPageSize,
                          QString &pResult);
    bool ECVipIntegralFlow(const QString &aCardNo, TDateTime aDateFrom, TDateTime aDateTo, int aPageIndex,
                           int aPageSize, QString &pResult);
    bool ECCouponCodeGet(const QString &aCouponNo, QString &pResult);

    // The member id (mid) of a card number or mobile number, in decimal.
    bool ECVipGetMid(const QString &aCardNo, const QString &aMobileNo, QString &aMid, QString &pResult);

    // Operations on one member, found by card number (ECVipModify: by aPhone; aMid and aName are
    // not used). A birthday without a date is sent as 0.
    bool ECVipModify(const QString &aMid, const QString &aPhone, const QString &aName, int aSex, TDateTime aBirthDay,
                     const QString &aAddress, QString &pResult);
    bool ECVipFrozen(const QString &aCardNo, bool aIsFreezen, QString &pResult);
    bool ECVipRecharge(const QString &aCardNo, const QString &aFlowNo, double aAmount, const QString &aOperId,
                       const QString &aRemark, QString &pResult);
    bool ECVipConsume(const QString &aCardNo, const QString &aFlowNo, double aAmount, const QString &aOperId,
                      const QString &aRemark, QString &pResult);
    bool ECVipIntegralInc(const QString &aCardNo, const QString &aFlowNo, int aIntegral, const QString &aOperId,
                          const QString &aRemark, QString &pResult);
    // Takes away the absolute value of aIntegral.
    bool ECVipIntegralDec(const QString &aCardNo, const QString &aFlowNo, int aIntegral, const QString &aOperId,
                          const QString &aRemark, QString &pResult);
    bool ECCouponCodeUse(const QString &aCouponNo, const QString &aOperId, QString &pResult);

private:
    // Steps of ECAddGoods: the picture address to send, the default template and delivery type.
    bool AddGoodsPicture(const QString &aOutCode, QString &aImageUrl, QString &pResult);
    bool LoadDefFreightTemplate(QString &pResult);
    bool LoadDefDeliveryType(QString &pResult);
    // The list aGet gives, read into aList and checked by aCheck (the cause of a list that will not
    // do, or empty); the failure texts begin with aGetFail and aReadFail.
    template<class T, class F>
    bool LoadDefault(bool (TWMECHelper::*aGet)(qint64, QString &), const QString &aGetFail, const QString &aReadFail,
                     T &aList, F &&aCheck, QString &pResult);
    // The member's mid for a member operation: false with the text when there is none.
    bool MemberMid(const QString &aCardNo, const QString &aMobileNo, qint64 &aMid, QString &pResult);
    // The amount or point logs of the member with card aCardNo, asked by aCall with a request of TParam.
    template<class TParam>
    bool MemberLogs(bool (TWMApi::*aCall)(QString &, const TParam &) const, const QString &aCardNo, TDateTime aDateFrom,
                    TDateTime aDateTo, int aChannelType, int aPageIndex, int aPageSize, QString &pResult);
    // Recharge, consume and points: success when the payload says "status":true.
    bool AccountCourse(const TSend &aSend, QString &pResult);
    // Balance (consume) or points (decrease) taken off the account of the member with card aCardNo.
    bool UseOffLine(const QString &aCardNo, int aPoint, double aAmount, int aChannelType, const QString &aFlowNo,
                    const QString &aOperId, const QString &aRemark, QString &pResult);
};

} // namespace vantora
