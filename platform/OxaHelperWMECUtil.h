#pragma once
// The adapter of the smart-retail kind (plat id 17): the shared adapter contract over a
// TWMECHelper, and the platform's replies turned into the neutral objects.
//
// Paged pulls ask 20 rows a page and pause 30 ms before each further page. The order and refund
// pulls, given page by page, never end as done with part of their window: a failed page, an order whose detail
// cannot be fetched or read, and a page that does not fit the paging of the first one (another
// total, another page number, fewer rows than the page must hold) fail the pull, so the caller
// pulls the same window again. A row met twice in one pull is kept once.
#include "platform/OxaCallFlowUtil.h"
#include "platform/WMECHelperUtil.h"

namespace vantora {

class TOxaWMECHelper : public TOxaKindAdapter<TWMECHelper>
{
public:
    static constexpr int PlatId = 17;

    TOxaWMECHelper();
    ~TOxaWMECHelper() override;

    // The client of the kind; nullptr before PlatInit and after Platfree.
    TWMECHelper *EC() const { return static_cast<TWMECHelper *>(FClient.get()); }

    int GetExpressList(TOXAExpressList &aList, QString &aErro) override;
    int GetShopInfo(const QString &aMrchId, QString &aErro) override;
    int GetShopStore(const QString &aMrchId, const QString &aShopId, TOXAStoreList &aList, QString &aErro) override;
    int GetPickupSiteList(const QString &aMrchId, const QString &aShopId, TOXAPickupSiteList &aList,
                          QString &aErro) override;
    int GetVipTypeList(TOXAVipTypeList &aList, QString &aErro) override;
    int VipAdd(TOXAVipInfo *aVipInfo, QString &aErro) override;
    int GetItemCategoryList(const QString &aMrchId, TOXAItemCategoryList &aList, QString &aErro) override;
    int GetItemClassifyList(const QString &aMrchId, const QString &aShopId, TOXAItemClassifyList &aList,
                            QString &aErro) override;
    int GetItemList(const QString &aMrchId, const QString &aShopId, TOXAItemList &aList, QString &aErro) override;
    int AddItem(const QString &aSubno, const QString &aName, const QString &aCategoryId, const QString &aClassifyId,
                const QString &aBarcode, const QString &aUnit, const QString &aSpec, const QString &aImgUri,
                double aPrice, double aInPrice, double aSalePrice, double aStockQty, const QString &aRemark,
                QString &aSpuId, QString &aSkuId, QString &aErro) override;
    // aGoodsKey: the goods id.
    int UpdateSkuStock(const QString &aGoodsKey, const QStringList &aSkuStockList, qint64 aStoreId,
                       QString &aErro) override;
    // Orders in aPull.FSkip are left out; a failed detail request names its order in
    // aPull.FFailedOrderNo, details that do not read go to aPull.FUnread.
    int OrderPull(TOxaOrderPull &aPull, TOXAOrderList &aPage, QString &aErro) override;
    int OrderGet(const QString &aMrchId, const QString &aShopId, const QString &aOrderNo, TOXAOrderList &aList,
                 QString &aErro) override;
    // The custom-delivery flag and the sender values are not used by this kind.
    int OrderDelivery(const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery,
                      const QString &aCarrierCode, const QString &aCarrierName, const QString &aExpressNo,
                      const QString &aRemark, const QString &aSender, const QString &aSenderTel,
                      const QString &aSenderAddress, QString &aErro) override;
    int OrderSelffetch(const QString &aOrderNo, const QString &aFetchNo, const QString &aShopId, const QString &aSiteId,
                       const QString &aSiteName, QString &aErro) override;
    // The platform pages through all rights orders; the window is not sent.
    // Refunds that do not read go to aPull.FUnread.
    int RefundOrderPull(TOxaRefundPull &aPull, TOXARefundOrderList &aPage, QString &aErro) override;

    int GetVipList(const QString &aCardNo, const QString &aMobileNo, const QString &aName, int aPageIndex,
                   int aPageSize, TOXAVipList &aList, QString &aErro) override;
    int GetVipInfo(const QString &aCardNo, const QString &aMobileNo, TOXAVipInfo *aVipInfo, QString &aErro) override;
    int VipModify(TOXAVipInfo *aVipInfo, QString &aErro) override;
    int VipFrozen(const QString &aCardNo, QString &aErro) override;
    int VipUnfrozen(const QString &aCardNo, QString &aErro) override;
    int VipRecharge(const QString &aCardNo, const QString &aFlowNo, double aAmount, const QString &aOperId,
                    const QString &aRemark, QString &aErro) override;
    int VipConsume(const QString &aCardNo, const QString &aFlowNo, double aTotalAmt, double aRealAmt,
                   double aBalanceAmt, int aIsPoint, double aPointAmt, double aCashAmt, double aReturnCashAmt,
                   int aDiscount, const QString &aOperId, const QString &aRemark, QString &aErro) override;
    int VipIntegral(const QString &aCardNo, const QString &aFlowNo, int aIntegral, const QString &aOperId,
                    const QString &aRemark, QString &aErro) override;
    int VipRechargeFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo, int aPageIndex,
                        int aPageSize, TOXAVipRechargeList &aList, QString &aErro) override;
    int VipConsumeFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo, int aPageIndex,
                       int aPageSize, TOXAVipConsumeList &aList, QString &aErro) override;
    int VipIntegralFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo, int aPageIndex,
                        int aPageSize, TOXAVipIntegralList &aList, QString &aErro) override;
    int CouponCodeGet(const QString &aCouponNo, TOXACoupon &aCoupon, QString &aErro) override;
    int CouponCodeUse(const QString &aCouponNo, const QString &aOperId, QString &aErro) override;

private:
    // One order's details fetched and appended to aList as a neutral order: 1; 0 with the reason
    // when they do not read or map (or name another order); or the failed request's result with
    // its text (the rejected-token rule applied). aDetail, when given, gets the details as read.
    int DetailOrder(TWMECHelper &aClient, qint64 aOrderNo, const QString &aMrchId, const QString &aShopId,
                    TOXAOrderList &aList, QString &aErro, TJSONValue *aDetail = nullptr);
};

} // namespace vantora
