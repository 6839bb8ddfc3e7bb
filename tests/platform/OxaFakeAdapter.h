/*
 * Builds gmock adapters in layers: a template overrides the business operations on whatever base
 * it is given, and the two aliases choose a fully mocked base or the real one. Most operations are
 * plain mock methods, but three overrides stay real code and forward to a narrower mock, so a test
 * sets its expectations on AddItemOf or on the pull overloads that take a window. Over the real
 * base the setup calls keep their own code and get their client from NewClient. Both aliases are
 * NiceMock, so an unscripted operation runs quietly and gives gmock's default, 0 for an int.
 */
#pragma once
// Scripted adapters for the facade's tests: every operation a gmock method. TMockAdapter scripts
// the whole adapter; TKindAdapter keeps the shared contract of the real base over a platform
// client wired to the fake platform and scripts only the business operations.
#include "platform/OxaAdapterIntf.h"
#include "tests/platform/PlatformFixture.h"

#include <gmock/gmock.h>

namespace platformtest {

using namespace vantora;

// Base has to declare these operations virtual with the same signatures; override turns a drifted
// signature into a compile error here instead of a mock that is never called. As a template it
// lets one list of mocks serve both the mocked and the real base.
template<class Base>
class TScriptedBusiness : public Base
{
public:
    MOCK_METHOD(int, GetExpressList, (TOXAExpressList & aList, QString &aErro), (override));
    MOCK_METHOD(int, GetShopInfo, (const QString &aMrchId, QString &aErro), (override));
    MOCK_METHOD(int, GetShopStore,
                (const QString &aMrchId, const QString &aShopId, TOXAStoreList &aList, QString &aErro), (override));
    MOCK_METHOD(int, GetPickupSiteList,
                (const QString &aMrchId, const QString &aShopId, TOXAPickupSiteList &aList, QString &aErro),
                (override));
    MOCK_METHOD(int, GetVipTypeList, (TOXAVipTypeList & aList, QString &aErro), (override));
    MOCK_METHOD(int, VipAdd, (TOXAVipInfo * aVipInfo, QString &aErro), (override));
    MOCK_METHOD(int, GetItemCategoryList, (const QString &aMrchId, TOXAItemCategoryList &aList, QString &aErro),
                (override));
    MOCK_METHOD(int, GetItemClassifyList,
                (const QString &aMrchId, const QString &aShopId, TOXAItemClassifyList &aList, QString &aErro),
                (override));
    MOCK_METHOD(int, GetItemList, (const QString &aMrchId, const QString &aShopId, TOXAItemList &aList, QString &aErro),
                (override));
    // Too many arguments for one mock method: the key and the out values go to AddItemOf, the
    // prices asked for to AddedPrices.
    struct TAddedPrices
    {
        QString Subno;
        double Price, InPrice, SalePrice;
    };
    // Grows by one entry for each AddItem call, in call order. Nothing here clears it, so a test
    // with several rounds on one adapter also sees the entries of the earlier rounds.
    QList<TAddedPrices> AddedPrices;
    // The signature has 16 parameters, one more than MOCK_METHOD accepts. The unnamed ones are
    // dropped, so a test cannot check them through this adapter.
    int AddItem(const QString &aSubno, const QString &, const QString &, const QString &, const QString &,
                const QString &, const QString &, const QString &, double aPrice, double aInPrice, double aSalePrice,
                double, const QString &, QString &aSpuId, QString &aSkuId, QString &aErro) override
    {
        // Recorded before the mock runs, so the prices are kept even when AddItemOf gives a
        // failure or throws.
        AddedPrices.append({aSubno, aPrice, aInPrice, aSalePrice});
        return AddItemOf(aSubno, aSpuId, aSkuId, aErro);
    }
    // Has no override because it is this class's own method. A script fills the ids through the
    // references at positions 1 and 2, and the error text at position 3.
    MOCK_METHOD(int, AddItemOf, (const QString &aSubno, QString &aSpuId, QString &aSkuId, QString &aErro));
    MOCK_METHOD(int, UpdateSkuStock,
                (const QString &aGoodsKey, const QStringList &aSkuStockList, qint64 aStoreId, QString &aErro),
                (override));
    // A scripted pull gives its whole window as one page, scripted by the window.
    int OrderPull(TOxaOrderPull &aPull, TOXAOrderList &aPage, QString &aErro) override
    {
        // Clearing FMore ends the paging: a caller that loops while the cursor has more stops
        // after this page. The mock sees neither the cursor nor the pull, so a script cannot ask
        // for a second page.
        aPull.FCursor.FMore = false;
        return OrderPull(aPull.FMrchId, aPull.FShopId, aPull.FUpStart, aPull.FUpEnd, aPage, aErro);
    }
    // EXPECT_CALL on OrderPull means this overload and takes six matchers, since the
    // three-argument one above is ordinary code.
    MOCK_METHOD(int, OrderPull,
                (const QString &aMrchId, const QString &aShopId, TDateTime aUpStart, TDateTime aUpEnd,
                 TOXAOrderList &aList, QString &aErro));
    MOCK_METHOD(int, OrderDelivery,
                (const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery, const QString &aCarrierCode,
                 const QString &aCarrierName, const QString &aExpressNo, const QString &aRemark, const QString &aSender,
                 const QString &aSenderTel, const QString &aSenderAddress, QString &aErro),
                (override));
    MOCK_METHOD(int, OrderSelffetch,
                (const QString &aOrderNo, const QString &aFetchNo, const QString &aShopId, const QString &aSiteId,
                 const QString &aSiteName, QString &aErro),
                (override));
    // The same bridge as for orders: one refund window gives exactly one call of the six-argument
    // mock, whatever that call returns.
    int RefundOrderPull(TOxaRefundPull &aPull, TOXARefundOrderList &aPage, QString &aErro) override
    {
        aPull.FCursor.FMore = false;
        return RefundOrderPull(aPull.FMrchId, aPull.FShopId, aPull.FUpStart, aPull.FUpEnd, aPage, aErro);
    }
    MOCK_METHOD(int, RefundOrderPull,
                (const QString &aMrchId, const QString &aShopId, TDateTime aUpStart, TDateTime aUpEnd,
                 TOXARefundOrderList &aList, QString &aErro));
    MOCK_METHOD(int, GetVipList,
                (const QString &aCardNo, const QString &aMobileNo, const QString &aName, int aPageIndex, int aPageSize,
                 TOXAVipList &aList, QString &aErro),
                (override));
    MOCK_METHOD(int, GetVipInfo,
                (const QString &aCardNo, const QString &aMobileNo, TOXAVipInfo *aVipInfo, QString &aErro), (override));
    MOCK_METHOD(int, VipModify, (TOXAVipInfo * aVipInfo, QString &aErro), (override));
    MOCK_METHOD(int, VipFrozen, (const QString &aCardNo, QString &aErro), (override));
    MOCK_METHOD(int, VipUnfrozen, (const QString &aCardNo, QString &aErro), (override));
    MOCK_METHOD(int, VipRecharge,
                (const QString &aCardNo, const QString &aFlowNo, double aAmount, const QString &aOperId,
                 const QString &aRemark, QString &aErro),
                (override));
    MOCK_METHOD(int, VipConsume,
                (const QString &aCardNo, const QString &aFlowNo, double aTotalAmt, double aRealAmt, double aBalanceAmt,
                 int aIsPoint, double aPointAmt, double aCashAmt, double aReturnCashAmt, int aDiscount,
                 const QString &aOperId, const QString &aRemark, QString &aErro),
                (override));
    MOCK_METHOD(int, VipIntegral,
                (const QString &aCardNo, const QString &aFlowNo, int aIntegral, const QString &aOperId,
                 const QString &aRemark, QString &aErro),
                (override));
    MOCK_METHOD(int, VipRechargeFlow,
                (const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo, int aPageIndex,
                 int aPageSize, TOXAVipRechargeList &aList, QString &aErro),
                (override));
    MOCK_METHOD(int, VipConsumeFlow,
                (const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo, int aPageIndex,
                 int aPageSize, TOXAVipConsumeList &aList, QString &aErro),
                (override));
    MOCK_METHOD(int, VipIntegralFlow,
                (const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo, int aPageIndex,
                 int aPageSize, TOXAVipIntegralList &aList, QString &aErro),
                (override));
    MOCK_METHOD(int, CouponCodeGet, (const QString &aCouponNo, TOXACoupon &aCoupon, QString &aErro), (override));
    MOCK_METHOD(int, CouponCodeUse, (const QString &aCouponNo, const QString &aOperId, QString &aErro), (override));
};

// Mocks the half of the interface that TScriptedBusiness leaves alone: start, save, release,
// authorisation and the token check. With the template stacked on it, one object takes the
// expectations for both halves.
class TSetupMock : public vantora::IOxaAdapter
{
public:
    MOCK_METHOD(int, PlatInit,
                (qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken, QString &aErro),
                (override));
    MOCK_METHOD(int, PlatSave, (QString & aErro), (override));
    MOCK_METHOD(int, Platfree, (QString & aErro), (override));
    MOCK_METHOD(QString, GetAuthorUrl, (), (override));
    MOCK_METHOD(QString, GetAuthorCallbackUrl, (), (override));
    MOCK_METHOD(QString, GetAuthorTag, (), (override));
    MOCK_METHOD(int, GetAuthor, (const QString &aCode, QString &aErro), (override));
    MOCK_METHOD(int, PlatAuthorRefresh, (const QString &aAccessToken, const QString &aRefreshToken, QString &aErro),
                (override));
    MOCK_METHOD(int, CheckRefresh, (QString & aErro), (override));
    // Unscripted, this and PlatShop give a null pointer, so a test whose code reads through them
    // has to return an object that outlives the call.
    MOCK_METHOD(TOXAToken *, PlatToken, (), (override));
    MOCK_METHOD(TOXAShop *, PlatShop, (), (override));
};

using TMockAdapter = ::testing::NiceMock<TScriptedBusiness<TSetupMock>>;

// The clock and the tick source come in as raw pointers and are used again whenever a client is
// made, so both have to outlive the adapter.
class TKindAdapterImpl : public TScriptedBusiness<vantora::TOxaAdapterBase>
{
public:
    TKindAdapterImpl(int aPlatId, const os::Clock *aClock, const os::TickSource *aTicks)
        : FPlatId(aPlatId)
    {
        // Set in the constructor because NewClient reads FClock and FTicks from the base; a client
        // made before this would not run on the test's time.
        SetClock(aClock);
        SetTickSource(aTicks);
    }
    using TOxaAdapterBase::CheckRespondAuthor;

protected:
    std::unique_ptr<vantora::TWMHelper> NewClient() override
    {
        // Makes a new client on each call and gives its ownership to the caller. FPlatId, fixed at
        // construction, tells the client which platform kind it serves.
        return std::make_unique<TKindHelper>(FPlatId, FClock, FTicks);
    }

private:
    int FPlatId;
};

using TKindAdapter = ::testing::NiceMock<TKindAdapterImpl>;

} // namespace platformtest
