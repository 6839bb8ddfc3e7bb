#pragma once
// Client of the platform's shop kind (plat id 16): one operation per platform call. Each builds its
// request, sends it through FApi, judges the reply and hands back the payload text. The kind also
// carries the smart-retail calls of TWMKindHelper.
//
// Result conventions: Boolean operations give true with the success text in pResult; Integer list
// operations give 1 with the payload, 0 when the reply has no payload, -1 on failure (an operation
// whose comment says "1/-1" gives -1 without payload); every failure has its message in pResult. The
// common course and the settings are those of TWMKindHelper.
//
// Members are addressed by their customer number; the operations whose names end in 2 first look it
// up from a card number. Comma texts of several customers or phones are split after trimming; dates
// travel as Unix seconds of local time taken as UTC+8.
#include "foundation/KvDateTime.h"
#include "platform/WMKindHelperUtil.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

namespace vantora {

class TWMWPHelper : public TWMKindHelper
{
    KV_OBJECT(TWMWPHelper, TWMKindHelper)
public:
    static constexpr int PlatId = 16;
    // How long a loaded member-level list serves before it is loaded again.
    static constexpr qint64 VipLevelListLifeMs = 120000;

    TWMWPHelper();
    ~TWMWPHelper() override;

    // Tick count of the last load attempt of the member-level list; 0 none.
    qint64 FVipLvLst_tickcount = 0;
    KV_PROPS(KV_PROP(VipLvLst_tickcount))

    // ---- shop, stores, delivery ----

    // The shop with its introduction; on success also read into FShop (replacing the one before).
    bool WPGetShopInfo(QString &pResult);
    int WPGetShopStore(int aPageIndex, int aPageSize, QString &pResult);
    // The whole reply on success.
    bool WPGetExpressInfo(QString &pResult);
    // 1/-1.
    int WPGetPickupSiteList(int aPageIndex, int aPageSize, QString &pResult);

    // ---- catalogue and goods ----

    // The whole reply on success.
    bool WPGetCategory(const QString &aCategoryPId, QString &pResult);
    // An empty attribute list is a failure ("商品类目属性为空").
    bool WPGetCategoryAttr(const QString &aCategoryId, QString &pResult);
    // Page 1 of 20 of the groups below aClassifyPId.
    bool WPGetClassify(int aClassifyPId, QString &pResult);
    int WPGetSpuList(int aPageIndex, int aPageSize, QString &pResult);
    // A main picture as Base64; on success its platform address in pImgUrl.
    int SpuImageUpload(const QString &aSpuCode, const QString &aImgName, const QString &aImgData, QString &pImgUrl,
                       QString &pResult);
    // A new item; true with its SPU id and first SKU id. A local picture file (absolute path) is
    // uploaded first; the default picture "KvDefGoods.png" is uploaded once and its platform address
    // kept in goods_defimage_url16 of section "Weimob". No picture, or a picture that is no web
    // address, becomes the fallback picture of the picture host.
    bool SpuAdd(const QString &aSpuCode, const QString &aSpuName, const QString &aCategoryId,
                const QString &aClassifyIds, QString aImageUrl, const QString &aRemark, double aSalePrice,
                int aStockQty, QString &pSpuId, QString &pSkuId, QString &pResult);
    // aSkusStock: "skuCode=stock" lines; lines without a name are skipped, a stock that is not a
    // number is 0. aStoreId is not sent: the stock is the item's total.
    bool SkusUpdateStock(const QString &aSpuCode, const QStringList &aSkusStock, qint64 aStoreId, QString &pResult);
    bool SkuUpdateStock(const QString &aSpuCode, const QString &aSkuCode, int aStockQty, QString &pResult);

    // ---- orders ----

    // Orders of the shop updated in the window (texts as the platform takes them).
    int OrdGetUpdateList(const QString &aShopId, const QString &aUpStart, const QString &aUpEnd, int aPageIndex,
                         int aPageSize, QString &pResult);
    // The same with the parsed payload in aData; pResult then holds only the text of no data or a failure.
    int OrdGetUpdateList(const QString &aShopId, const QString &aUpStart, const QString &aUpEnd, int aPageIndex,
                         int aPageSize, TJSONValue &aData, QString &pResult);
    // One order of the shop with its lines and payment, as a row of the update list; the payload
    // text on success.
    bool OrdGetFullInfo(const QString &aShopId, const QString &aOrderNo, QString &pResult);
    // Only the page is sent: the window is not.
    int OrdGetCreateList(const QString &aCrStart, const QString &aCrEnd, int aPageIndex, int aPageSize,
                         QString &pResult);
    // Success only when the payload says "is_success":true (in any letter case).
    bool OrdDelivery(const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery, const QString &aCarrierCode,
                     const QString &aCarrierName, const QString &aExpressNo, const QString &aRemark,
                     const QString &aSender, const QString &aSenderTel, const QString &aSenderAddress,
                     QString &pResult);
    // Write-off of a pickup order; success only when the payload is true.
    bool OrdHX(const QString &aOrderNo, const QString &aShopName, QString &pResult);
    // Refund orders updated in the window (sent as "yyyy-MM-dd HH:mm:ss" of local time); 1/-1.
    int ReturnOrderList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize, QString &pResult);
    // The same with the parsed payload in aData; pResult then holds only a failure text.
    int ReturnOrderList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize, TJSONValue &aData,
                        QString &pResult);

    // ---- smart-retail calls ----

    // The whole reply on success; aClassifyPId is not sent.
    bool ECGetClassify(int aClassifyPId, QString &pResult);

    // ---- members ----

    bool VipGetMemberLevel(QString &pResult);
    bool VipGetMemberInfo(const QString &aCustNo, const QString &aCardNo, const QString &aMobileNo, QString &pResult);
    // Page 0 is page 1, size 0 is 50; members registered since 2018.
    bool VipGetMemberList(const QString &aCardNo, const QString &aMobileNo, const QString &aName, const QString &aNick,
                          int aPageIndex, int aPageSize, QString &pResult);
    // No birthday is sent as 0.
    bool VipAdd(const QString &aName, const QString &aPhone, const QString &aProvince, const QString &aCity,
                const QString &aDistrict, const QString &aAddress, TDateTime aBirthDay, int aSex, int aGrowValue,
                double aBanlance, double aTotalTransAmt, int aPoints, int aTotalPoints, QString &pResult);
    // As VipAdd, at the growth value where the level aLvCode (any letter case) begins.
    bool VipAdd2(const QString &aName, const QString &aPhone, const QString &aProvince, const QString &aCity,
                 const QString &aDistrict, const QString &aAddress, TDateTime aBirthDay, int aSex,
                 const QString &aLvCode, double aBanlance, double aTotalTransAmt, int aPoints, int aTotalPoints,
                 QString &pResult);
    // No birthday is not sent.
    bool VipModify(const QString &aCustNo, const QString &aPhone, const QString &aName, int aSex, TDateTime aBirthDay,
                   const QString &aAddress, QString &pResult);
    bool VipDelete(const QString &aPhones, QString &pResult);
    // Balance flows of one flow mode in the window; VipRechargeFlow mode 2, VipConsumeFlow mode 7.
    bool VipBalanceFlow(const QString &aCustNo, const QString &aNickCardNo, TDateTime aDateFrom, TDateTime aDateTo,
                        int aFlowMode, int aPageIndex, int aPageSize, QString &pResult);
    bool VipRechargeFlow(const QString &aCustNo, const QString &aNickCardNo, TDateTime aDateFrom, TDateTime aDateTo,
                         int aPageIndex, int aPageSize, QString &pResult);
    bool VipConsumeFlow(const QString &aCustNo, const QString &aNickCardNo, TDateTime aDateFrom, TDateTime aDateTo,
                        int aPageIndex, int aPageSize, QString &pResult);
    bool VipFrozen(const QString &aCustNos, bool aIsFreezen, QString &pResult);
    bool VipRecharge(const QString &aCustNos, double aAmount, const QString &aPassword, const QString &aFlowNo,
                     int aShopId, const QString &aOperator, const QString &aRemark, QString &pResult);
    bool VipConsume(const QString &aCustNos, double aTotalAmt, double aRealAmt, double aBalanceAmt, int aIsPoint,
                    double aPointAmt, double aCashAmt, double aReturnCashAmt, int aDiscount, const QString &aPassword,
                    const QString &aFlowNo, int aShopId, const QString &aOperator, const QString &aRemark,
                    QString &pResult);
    bool VipIntegral(const QString &aCustNos, int aIntegral, const QString &aFlowNo, int aTransMode, int aShopId,
                     const QString &aOperator, const QString &aRemark, QString &pResult);
    bool VipIntegralFlow(const QString &aCustNo, const QString &aCardNo, TDateTime aDateFrom, TDateTime aDateTo,
                         int aPageIndex, int aPageSize, QString &pResult);
    // The points record of flow number aFlowNo (any letter case), as JSON; pages of 20.
    bool VipIntegralDetail(const QString &aCustNo, const QString &aCardNo, const QString &aFlowNo, TDateTime aDateFrom,
                           TDateTime aDateTo, QString &pResult);
    bool VipModifyLevel(const QString &aCustNos, const QString &aLvCode, QString &pResult);
    int VipGetLevelList(QString &pResult);

    // The customer number of a card or mobile number, and the card number of a customer number.
    bool VipGetCustNo(const QString &aCardNo, const QString &aMobileNo, QString &aCustNo, QString &pResult);
    bool VipGetVipNo(const QString &aCustNo, QString &aCardNo, QString &pResult);

    // The operations above for the member with card aCardNo (VipModify2: or mobile aPhone).
    bool VipModify2(const QString &aCardNo, const QString &aPhone, const QString &aName, int aSex, TDateTime aBirthDay,
                    const QString &aAddress, QString &pResult);
    bool VipFrozen2(const QString &aCardNo, bool aIsFreezen, QString &pResult);
    bool VipRecharge2(const QString &aCardNo, double aAmount, const QString &aPassword, const QString &aFlowNo,
                      int aShopId, const QString &aOperator, const QString &aRemark, QString &pResult);
    bool VipConsume2(const QString &aCardNo, double aTotalAmt, double aRealAmt, double aBalanceAmt, int aIsPoint,
                     double aPointAmt, double aCashAmt, double aReturnCashAmt, int aDiscount, const QString &aPassword,
                     const QString &aFlowNo, int aShopId, const QString &aOperator, const QString &aRemark,
                     QString &pResult);
    bool VipIntegral2(const QString &aCardNo, int aIntegral, const QString &aFlowNo, int aTransMode, int aShopId,
                      const QString &aOperator, const QString &aRemark, QString &pResult);
    bool VipModifyLevel2(const QString &aCardNo, const QString &aLvCode, QString &pResult);

    // The member-level list, loaded when there is none or it is older than VipLevelListLifeMs; a
    // failed load keeps the list before it and waits as long before the next attempt. aList (when
    // given) gets the list that serves, which stays valid while a later load replaces it.
    bool EnsureVipLevelList(QString &pResult, std::shared_ptr<const TMemberLevelList> *aList = nullptr);

    // ---- coupons ----

    int CouponList(int aType, int aStatus, int aSendType, int aPageIndex, int aPageSize, QString &pResult);
    // aCouponId -1: the codes of every coupon.
    int CouponCodeList(qint64 aCouponId, int aPageIndex, int aPageSize, QString &pResult);
    // 1 when a code aCouponNo (any letter case) is in the code store; pages of 20. 1/-1.
    int CouponCodeFind(const QString &aCouponNo, QString &pResult);
    // Shop id 0 is sent as null. 1 when the reply says "is_success":true (pResult unchanged); 1/-1.
    int CouponCodeUse(const QString &aCouponNo, const QString &aTemplateNo, int aUseType, int aShopId, double aMount,
                      QString &pResult);

private:
    // The stock request of the given SKUs.
    bool UpdateStock(const QString &aSpuCode, TKvObjectList<TSkuInventory> aSkus, QString &pResult);
    // The picture address of a new item: false with the text when an upload failed.
    bool SpuAddPicture(const QString &aSpuCode, QString &aImageUrl, QString &pResult);
    // The member's information read as a customer (a failure to read: aFailPrefix + cause).
    bool MemberCustomer(const QString &aCustNo, const QString &aCardNo, const QString &aMobileNo,
                        const QString &aFailPrefix, TCustomer &aCustomer, QString &pResult);
    // An operation on the member with card aCardNo (or mobile aMobileNo), by its customer number.
    bool ByCard(const QString &aCardNo, const QString &aMobileNo, QString &pResult,
                const std::function<bool(const QString &aCustNo)> &aOperation);

    std::shared_ptr<const TMemberLevelList> FVipLvLst; // absent until first loaded
    mutable std::mutex FVipLvLst_locker;               // guards the freshness test and the reload
};

} // namespace vantora
