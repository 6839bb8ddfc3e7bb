#pragma once
// The one door of the shop-platform link for the rest of the client: every operation takes the
// platform id first (16 the shop kind, 17 the smart-retail kind) and the error text last, and goes
// to the adapter of that kind. All operations on one kind are serialised by one re-entrant lock,
// held for the whole operation: the authorisation dialog calls back into the facade on the same
// thread while PlatAuthor shows it. Every business operation first checks the token
// (CheckRefresh) and ends with 0 and its text unless that gives 1.
//
// Results: 1 is success. Another platform id gives "未知网店平台" for the set-up operations
// (GetAuthor with -1) and 0 with "未知网店类型" for CheckRefresh and the business operations.
#include "foundation/KvHelperUtil.h"
#include "platform/OxaAdapterIntf.h"
#include "platform/OxaClassesUtil.h"
#include "platform/WMHelperUtil.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vantora {

// Shows the authorisation dialog modally for aPlatId, opening on the platform choice when
// aSelectPlat is true; returns the dialog's result (1 after a successful code exchange) with
// aPlatId = the kind the operator chose and aResult = the token summary. Installed by the UI.
using TOxaAuthorRunner = std::function<int(int &aPlatId, bool aSelectPlat, QString &aResult)>;

class TOxaHelper : public TBaseHelper
{
public:
    static constexpr int PlatWP = 16; // shop kind
    static constexpr int PlatEC = 17; // smart-retail kind

    // The adapter of a kind, set at program start; false for another id. The facade owns it.
    static bool SetAdapter(int aPlatId, std::unique_ptr<IOxaAdapter> aAdapter);
    // The adapters of both kinds, called once at program start; a kind that has one keeps it.
    static void RegisterAdapters();
    static void SetAuthorRunner(TOxaAuthorRunner aRunner);

    // ---- set-up and authorisation ----
    static int PlatInit(int aPlatId, qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken,
                        QString &aErro);
    static int PlatSave(int aPlatId, QString &aErro);
    static int PlatFree(int aPlatId, QString &aErro);
    static ROXAPlatInfo PlatInfo(int aPlatId);
    static QString GetAuthorUrl(int aPlatId);
    static QString GetAuthorCallbackUrl(int aPlatId);
    static QString GetAuthorTag(int aPlatId);
    // An error inside the exchange comes back as 0 with its text.
    static int GetAuthor(int aPlatId, const QString &aCode, QString &aErro);
    // On 1: aPlatId = the chosen kind, aErro = the token summary, and the kind's state is saved.
    static int PlatAuthor(int &aPlatId, QString &aErro);
    static int PlatAuthorRefresh(int aPlatId, const QString &aAccessToken, const QString &aRefreshToken,
                                 QString &aErro);
    static int CheckRefresh(int aPlatId, QString &aErro);
    // The kind's shared objects, refreshed; borrowed, never freed. nullptr for another id.
    static TOXAToken *PlatToken(int aPlatId);
    static TOXAShop *PlatShop(int aPlatId);

    // ---- business operations ----
    // UpdateSkuStock: the shop kind gets aSpuCode, the smart-retail kind aSpuId; the other is unused.
    static int GetExpressList(int aPlatId, TOXAExpressList &aList, QString &aErro);
    static int GetShopInfo(int aPlatId, const QString &aMrchId, QString &aErro);
    static int GetShopStore(int aPlatId, const QString &aMrchId, const QString &aShopId, TOXAStoreList &aList,
                            QString &aErro);
    static int GetPickupSiteList(int aPlatId, const QString &aMrchId, const QString &aShopId, TOXAPickupSiteList &aList,
                                 QString &aErro);
    static int GetVipTypeList(int aPlatId, TOXAVipTypeList &aList, QString &aErro);
    static int VipAdd(int aPlatId, TOXAVipInfo *aVipInfo, QString &aErro);
    static int GetItemCategoryList(int aPlatId, const QString &aMrchId, TOXAItemCategoryList &aList, QString &aErro);
    static int GetItemClassifyList(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                   TOXAItemClassifyList &aList, QString &aErro);
    static int GetItemList(int aPlatId, const QString &aMrchId, const QString &aShopId, TOXAItemList &aList,
                           QString &aErro);
    static int AddItem(int aPlatId, const QString &aSubno, const QString &aName, const QString &aCategoryId,
                       const QString &aClassifyId, const QString &aBarcode, const QString &aUnit, const QString &aSpec,
                       const QString &aImgUri, double aPrice, double aInPrice, double aSalePrice, double aStockQty,
                       const QString &aRemark, QString &aSpuId, QString &aSkuId, QString &aErro);
    static int UpdateSkuStock(int aPlatId, const QString &aSpuId, const QString &aSpuCode,
                              const QStringList &aSkuStockList, qint64 aStoreId, QString &aErro);
    // The next page of aPull, as IOxaAdapter's pulls give it; the first logs the window.
    static int OrderPull(int aPlatId, TOxaOrderPull &aPull, TOXAOrderList &aPage, QString &aErro);
    static int OrderDelivery(int aPlatId, const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery,
                             const QString &aCarrierCode, const QString &aCarrierName, const QString &aExpressNo,
                             const QString &aRemark, const QString &aSender, const QString &aSenderTel,
                             const QString &aSenderAddress, QString &aErro);
    static int OrderSelffetch(int aPlatId, const QString &aOrderNo, const QString &aFetchNo, const QString &aShopId,
                              const QString &aSiteId, const QString &aSiteName, QString &aErro);
    static int RefundOrderPull(int aPlatId, TOxaRefundPull &aPull, TOXARefundOrderList &aPage, QString &aErro);
    // One order by its number, appended to aList.
    static int OrderGet(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                        TOXAOrderList &aList, QString &aErro);
    static int GetVipList(int aPlatId, const QString &aCardNo, const QString &aMobileNo, const QString &aName,
                          int aPageIndex, int aPageSize, TOXAVipList &aList, QString &aErro);
    static int GetVipInfo(int aPlatId, const QString &aCardNo, const QString &aMobileNo, TOXAVipInfo *aVipInfo,
                          QString &aErro);
    static int VipModify(int aPlatId, TOXAVipInfo *aVipInfo, QString &aErro);
    static int VipFrozen(int aPlatId, const QString &aCardNo, QString &aErro);
    static int VipUnfrozen(int aPlatId, const QString &aCardNo, QString &aErro);
    static int VipRecharge(int aPlatId, const QString &aCardNo, const QString &aFlowNo, double aAmount,
                           const QString &aOperId, const QString &aRemark, QString &aErro);
    static int VipConsume(int aPlatId, const QString &aCardNo, const QString &aFlowNo, double aTotalAmt,
                          double aRealAmt, double aBalanceAmt, int aIsPoint, double aPointAmt, double aCashAmt,
                          double aReturnCashAmt, int aDiscount, const QString &aOperId, const QString &aRemark,
                          QString &aErro);
    static int VipIntegral(int aPlatId, const QString &aCardNo, const QString &aFlowNo, int aIntegral,
                           const QString &aOperId, const QString &aRemark, QString &aErro);
    static int VipRechargeFlow(int aPlatId, const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                               int aPageIndex, int aPageSize, TOXAVipRechargeList &aList, QString &aErro);
    static int VipConsumeFlow(int aPlatId, const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                              int aPageIndex, int aPageSize, TOXAVipConsumeList &aList, QString &aErro);
    static int VipIntegralFlow(int aPlatId, const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                               int aPageIndex, int aPageSize, TOXAVipIntegralList &aList, QString &aErro);
    static int CouponCodeGet(int aPlatId, const QString &aCouponNo, TOXACoupon &aCoupon, QString &aErro);
    static int CouponCodeUse(int aPlatId, const QString &aCouponNo, const QString &aOperId, QString &aErro);
    // VipIntegralFlow with page 1 and 20 rows.
    static int VipIntegralFlow2(int aPlatId, const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                TOXAVipIntegralList &aList, QString &aErro);

    static inline const QString UnknownPlatText = QStringLiteral("未知网店平台");
    static inline const QString UnknownKindText = QStringLiteral("未知网店类型");

private:
    template<class F>
    static int Business(int aPlatId, QString &aErro, F &&aCall);
};

} // namespace vantora
