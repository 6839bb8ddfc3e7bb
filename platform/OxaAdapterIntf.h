#pragma once
// The adapter side of the platform facade: what TOxaHelper calls on the adapter of one platform
// kind, and the part of the adapter contract that both kinds share (client life, token state,
// authorisation, the shared token and shop, the rejected-token rule).
//
// Results: 1 is success and the only value callers test for; single calls give 1 or 0, list pulls
// 1 or the negative result of the failed request. A list is created and freed by the caller; the
// adapter creates its elements, and the caller uses the list only on result 1. Without a client
// every operation that needs one gives 0 and "逻辑接口未初始化" (CheckRefresh -1).
#include "foundation/KvDateTime.h"
#include "os/Clock.h"
#include "os/TickSource.h"
#include "platform/OxaClassesUtil.h"
#include "platform/WMHelperUtil.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vantora {

namespace oxa {

// The numbers a page guard met: sorted blocks, each number written as its distance from the one before
// (a byte or two for a window's ids) with every 32nd whole to search by; the block being
// filled in a hash. Two blocks of like size are merged into one, so a search meets few and each
// number is rewritten only a few times however long the window.
class TSeenIds
{
public:
    bool Insert(qint64 aId);
    qsizetype Size() const;

    struct TBlock
    {
        struct TMark
        {
            qint64 Value;
            quint32 At; // where the distances after it start
        };
        std::vector<quint8> Gaps;
        std::vector<TMark> Marks;
        qsizetype Count = 0;
        bool Contains(qint64 aId) const;
    };

private:
    void Close();
    std::vector<TBlock> FBlocks;
    QSet<qint64> FFilling;
};

// The consistency of the pages of one order or refund pull: every page must continue the paging of
// the first one, or rows of the window would be skipped.
class TPageGuard
{
public:
    explicit TPageGuard(int aAskedSize)
        : FAskedSize(aAskedSize)
    {}

    // The page count after page aPage of aRows rows, the reply saying page aPageNum (0: not said)
    // of aTotal rows in pages of aPageSize (0: not said); throws when the page does not fit.
    int Check(int aPage, int aPageNum, int aTotal, int aPageSize, qsizetype aRows);

    // False when aKey was met before in this pull.
    bool First(qint64 aKey) { return First(QString(), aKey); }
    bool First(const QString &aKey);

    // After the last page: a row repeated in place of another means that one was skipped.
    void CheckComplete() const;

    int AskedSize() const { return FAskedSize; }
    // With FNoteOnly, a page that does not fit the counts, or a pull found short, is told in FBroken
    // instead of failing the pull: the caller reads the list again rather than trust its counts.
    bool FNoteOnly = false;
    mutable QString FBroken;

private:
    int FAskedSize;
    int FTotal = 0;
    bool First(const QString &aPrefix, qint64 aNumber);

    // A pull's every key is kept: one ending in a number (the platforms' ids and order numbers
    // nearly always) as its text before the number and the number, a small part of the memory
    // of the whole texts in a long window.
    QHash<QString, TSeenIds> FSeenIds;
    QSet<QString> FSeen;
};

// Where a paged pull stands between its pages, moved on only by the adapters' call flow: the
// page last given, the page count the platform reported, and whether the caller asks again.
struct TPageCursor
{
    int FPage = 0;
    int FPages = 1;
    bool FMore = true;
};

} // namespace oxa

// One window's pull of a paged list. The caller makes it and asks the facade for its next page
// while More(), storing each page before it asks again, and decides what the result means; the
// adapter keeps the paging rules and the page guard in it. A window of any size is so held one
// page at a time.
class TOxaPull
{
public:
    TOxaPull(const QString &aMrchId, const QString &aShopId, TDateTime aUpStart, TDateTime aUpEnd);

    // Whether to ask for another page after a call that gave 1: false once the adapter gave the
    // window's last page and found the window whole. A call that gave anything else ended the pull.
    bool More() const { return FCursor.FMore; }

    const QString FMrchId;
    const QString FShopId;
    const TDateTime FUpStart;
    const TDateTime FUpEnd;
    oxa::TPageCursor FCursor;
    oxa::TPageGuard FGuard;
    quint64 FAuthor = 0; // the facade's count of the kind's authorisations at the first page
};

// The order pull: FSkip holds order numbers the caller fetches by themselves, which the pull leaves
// out; after a failed page, FFailedOrderNo names the order whose own details could not be had.
// FUnread gathers the orders of the pull that could not be read or mapped, each by its number with
// the reader's reason: no other order is held back by them, and the caller keeps them apart.
// FPassedOver says, once, which list rows without a readable number this pull passed over.
// FOnePage (the caller's ask): a first page that says the window holds more pages, or that is full
// whatever its total says, ends the pull with 1 before any of its rows is read, FOverPage set, so
// the caller can split the window by time. Without it, a full page is followed by the next one
// while pages bring numbers not met before, whatever the total says.
// FStoredOf answers, by number, the marks of the list rows (oxa::RowMark) that the caller stored
// the orders aNos from; it is asked once a page, for the page's rows that can bear a mark, before
// any of them is read, and its answer stands in FStored while the page is read. An order listed
// with the very row it was stored from is neither fetched nor given again; any other gets its
// row's mark (TOXAOrder::FRowMark). Unset, every order listed is read (and given) again.
// FListed, FRepeated and FNewest tell what the list gave: every number it listed (also of rows
// left out or listed as stored), whether a row came twice, and the newest change time of a row
// (member FChangeKey, which the adapter names).
// FNumberless says what becomes of a row without a number, by its change time's text (empty when
// the row shows none); unset, such a row is passed over.
class TOxaOrderPull : public TOxaPull
{
public:
    using TOxaPull::TOxaPull;
    enum class TNumberless {
        FirstMet, // its page fails, the row logged
        Held,     // its page fails again
        Passed,   // passed over, logged and told in FPassedOver
        PassedOn, // passed over again
    };
    QSet<QString> FSkip;
    std::function<QHash<QString, quint64>(const QStringList &aNos)> FStoredOf;
    QHash<QString, quint64> FStored;
    QString FFailedOrderNo;
    QList<QPair<QString, QString>> FUnread;
    QStringList FPassedOver;
    bool FOnePage = false;
    bool FOverPage = false;
    // What the first page told: the window's count of pages and the rows it held itself.
    int FPages = 0;
    int FFirstRows = 0;
    QSet<QString> FListed;
    bool FRepeated = false;
    TDateTime FNewest;
    QString FChangeKey;
    std::function<TNumberless(const QString &aChanged)> FNumberless;

    // For the adapters, once page aPage has told its count of pages and held aRows: whether the
    // pull ends here so.
    bool OverOnePage(int aPage, int aPages, int aRows)
    {
        if (aPage == 1) {
            FPages = aPages;
            FFirstRows = aRows;
        }
        FOverPage = FOnePage && aPage == 1 && (aPages > 1 || aRows >= FGuard.AskedSize());
        return FOverPage;
    }
    // The count of pages to walk after page aPage, which told aPages and held aRows, aNew of them
    // numbers not met before in the pull.
    int PagesAfter(int aPage, int aPages, int aRows, bool aNew)
    {
        FToldPages = std::max(FToldPages, aPages);
        return aRows >= FGuard.AskedSize() && aNew ? std::max(aPages, aPage + 1) : aPages;
    }
    // Whether page aPage lies past every page the list told of.
    bool PastTold(int aPage) const { return aPage > 1 && aPage > FToldPages; }

private:
    int FToldPages = 0;
};

// The refund pull: FUnread gathers the refunds of the pull that could not be read or mapped, each by
// its number with its order's (empty when that does not read) and the reader's reason: no other
// refund is held back by them, and the caller keeps them apart.
// FStored holds, by number, the marks of the list rows (oxa::RowMark) refunds were stored from: a
// refund listed with the very row it was stored from is neither given nor logged again, only
// counted in FUnchanged. FMarks gets the marks of the rows given, by number.
class TOxaRefundPull : public TOxaPull
{
public:
    using TOxaPull::TOxaPull;
    struct TUnread
    {
        QString RefundNo;
        QString OrderNo;
        QString Why;
    };
    QList<TUnread> FUnread;
    QHash<QString, quint64> FStored;
    QHash<QString, quint64> FMarks;
    int FUnchanged = 0;
};

class IOxaAdapter
{
public:
    virtual ~IOxaAdapter() = default;

    // ---- set-up and authorisation ----
    // Tokens trimmed; the arguments win when the business id is above 0 and both tokens are given.
    virtual int PlatInit(qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken,
                         QString &aErro) = 0;
    virtual int PlatSave(QString &aErro) = 0;
    // 1 also without a client; -1 when releasing failed.
    virtual int Platfree(QString &aErro) = 0;
    virtual QString GetAuthorUrl() = 0;
    virtual QString GetAuthorCallbackUrl() = 0;
    virtual QString GetAuthorTag() = 0;
    // On 1 aErro holds the token summary.
    virtual int GetAuthor(const QString &aCode, QString &aErro) = 0;
    virtual int PlatAuthorRefresh(const QString &aAccessToken, const QString &aRefreshToken, QString &aErro) = 0;
    // 1 fresh or refreshed, -1 not.
    virtual int CheckRefresh(QString &aErro) = 0;
    // The kind's shared objects, refreshed in place; borrowed, never freed by the caller.
    virtual TOXAToken *PlatToken() = 0;
    virtual TOXAShop *PlatShop() = 0;

    // ---- business operations ----
    virtual int GetExpressList(TOXAExpressList &aList, QString &aErro) = 0;
    virtual int GetShopInfo(const QString &aMrchId, QString &aErro) = 0;
    virtual int GetShopStore(const QString &aMrchId, const QString &aShopId, TOXAStoreList &aList, QString &aErro) = 0;
    virtual int GetPickupSiteList(const QString &aMrchId, const QString &aShopId, TOXAPickupSiteList &aList,
                                  QString &aErro) = 0;
    virtual int GetVipTypeList(TOXAVipTypeList &aList, QString &aErro) = 0;
    virtual int VipAdd(TOXAVipInfo *aVipInfo, QString &aErro) = 0;
    virtual int GetItemCategoryList(const QString &aMrchId, TOXAItemCategoryList &aList, QString &aErro) = 0;
    virtual int GetItemClassifyList(const QString &aMrchId, const QString &aShopId, TOXAItemClassifyList &aList,
                                    QString &aErro) = 0;
    virtual int GetItemList(const QString &aMrchId, const QString &aShopId, TOXAItemList &aList, QString &aErro) = 0;
    virtual int AddItem(const QString &aSubno, const QString &aName, const QString &aCategoryId,
                        const QString &aClassifyId, const QString &aBarcode, const QString &aUnit, const QString &aSpec,
                        const QString &aImgUri, double aPrice, double aInPrice, double aSalePrice, double aStockQty,
                        const QString &aRemark, QString &aSpuId, QString &aSkuId, QString &aErro) = 0;
    // aGoodsKey: the SPU code for the shop kind, the goods (SPU) id for the smart-retail kind.
    // aSkuStockList: name=value lines.
    virtual int UpdateSkuStock(const QString &aGoodsKey, const QStringList &aSkuStockList, qint64 aStoreId,
                               QString &aErro) = 0;
    // The pulls give the next page of aPull into aPage (emptied first): 1, and aPull.More() says
    // whether another call follows; or the failed pull's result and its text.
    virtual int OrderPull(TOxaOrderPull &aPull, TOXAOrderList &aPage, QString &aErro) = 0;
    virtual int OrderDelivery(const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery,
                              const QString &aCarrierCode, const QString &aCarrierName, const QString &aExpressNo,
                              const QString &aRemark, const QString &aSender, const QString &aSenderTel,
                              const QString &aSenderAddress, QString &aErro) = 0;
    virtual int OrderSelffetch(const QString &aOrderNo, const QString &aFetchNo, const QString &aShopId,
                               const QString &aSiteId, const QString &aSiteName, QString &aErro) = 0;
    virtual int RefundOrderPull(TOxaRefundPull &aPull, TOXARefundOrderList &aPage, QString &aErro) = 0;
    // One order by its number, as the order pull makes it, appended to aList: 1, or 0 with the
    // reason. A kind without a call for one order refuses.
    virtual int OrderGet(const QString &aMrchId, const QString &aShopId, const QString &aOrderNo, TOXAOrderList &aList,
                         QString &aErro)
    {
        Q_UNUSED(aMrchId);
        Q_UNUSED(aShopId);
        Q_UNUSED(aOrderNo);
        Q_UNUSED(aList);
        aErro = QStringLiteral("该网店平台不支持按单号获取订单");
        return 0;
    }

    // ---- members and coupons ----
    virtual int GetVipList(const QString &aCardNo, const QString &aMobileNo, const QString &aName, int aPageIndex,
                           int aPageSize, TOXAVipList &aList, QString &aErro) = 0;
    virtual int GetVipInfo(const QString &aCardNo, const QString &aMobileNo, TOXAVipInfo *aVipInfo, QString &aErro) = 0;
    virtual int VipModify(TOXAVipInfo *aVipInfo, QString &aErro) = 0;
    virtual int VipFrozen(const QString &aCardNo, QString &aErro) = 0;
    virtual int VipUnfrozen(const QString &aCardNo, QString &aErro) = 0;
    virtual int VipRecharge(const QString &aCardNo, const QString &aFlowNo, double aAmount, const QString &aOperId,
                            const QString &aRemark, QString &aErro) = 0;
    virtual int VipConsume(const QString &aCardNo, const QString &aFlowNo, double aTotalAmt, double aRealAmt,
                           double aBalanceAmt, int aIsPoint, double aPointAmt, double aCashAmt, double aReturnCashAmt,
                           int aDiscount, const QString &aOperId, const QString &aRemark, QString &aErro) = 0;
    virtual int VipIntegral(const QString &aCardNo, const QString &aFlowNo, int aIntegral, const QString &aOperId,
                            const QString &aRemark, QString &aErro) = 0;
    virtual int VipRechargeFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                int aPageIndex, int aPageSize, TOXAVipRechargeList &aList, QString &aErro) = 0;
    virtual int VipConsumeFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo, int aPageIndex,
                               int aPageSize, TOXAVipConsumeList &aList, QString &aErro) = 0;
    virtual int VipIntegralFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                int aPageIndex, int aPageSize, TOXAVipIntegralList &aList, QString &aErro) = 0;
    virtual int CouponCodeGet(const QString &aCouponNo, TOXACoupon &aCoupon, QString &aErro) = 0;
    virtual int CouponCodeUse(const QString &aCouponNo, const QString &aOperId, QString &aErro) = 0;
};

// The shared part of both adapters over the platform client of their kind. A kind's adapter
// creates its client in NewClient and implements the business operations.
class TOxaAdapterBase : public IOxaAdapter
{
public:
    static constexpr int PageSize = 20;       // rows a page of the paged pulls
    static constexpr int PagePauseMs = 30;    // pause before each further page
    static constexpr int ShopIntroMax = 1900; // characters of the shop introduction kept
    // Waits aMs milliseconds between two page requests.
    using TPagePause = std::function<void(int aMs)>;

    TOxaAdapterBase();
    ~TOxaAdapterBase() override;
    TOxaAdapterBase(const TOxaAdapterBase &) = delete;
    TOxaAdapterBase &operator=(const TOxaAdapterBase &) = delete;

    int PlatInit(qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken,
                 QString &aErro) override;
    int PlatSave(QString &aErro) override;
    int Platfree(QString &aErro) override;
    QString GetAuthorUrl() override;
    QString GetAuthorCallbackUrl() override;
    QString GetAuthorTag() override;
    int GetAuthor(const QString &aCode, QString &aErro) override;
    int PlatAuthorRefresh(const QString &aAccessToken, const QString &aRefreshToken, QString &aErro) override;
    int CheckRefresh(QString &aErro) override;
    TOXAToken *PlatToken() override;
    TOXAShop *PlatShop() override;

    // The client of the kind; nullptr before PlatInit and after Platfree.
    TWMHelper *Client() const { return FClient.get(); }

    // Time sources of the client (and of the refresh rule); the system's when null.
    void SetClock(const os::Clock *aClock);
    void SetTickSource(const os::TickSource *aTicks);
    // The pause between pages; a real sleep when empty.
    void SetPagePause(TPagePause aPause);

    static inline const QString NoClientText = QStringLiteral("逻辑接口未初始化");

protected:
    // A new client of the kind with its settings loaded.
    virtual std::unique_ptr<TWMHelper> NewClient() = 0;

    // The rejected-token rule for a failed request's reply: false with the not-authorised text when
    // the platform refused the access token, and the next PlatAuthorRefresh then asks the platform
    // for new tokens; otherwise true with aErro = the reply's text.
    bool CheckRespondAuthor(const QString &aData, QString &aErro);
    void PagePause() const;
    TDateTime Now() const;

    std::unique_ptr<TWMHelper> FClient;
    TOXAToken FToken;
    TOXAShop FShop;
    const os::Clock *FClock = &os::Clock::System();
    const os::TickSource *FTicks = &os::TickSource::System();
    TPagePause FPagePause;
};

// Small tools both adapters turn replies with.
namespace oxa {

// A failure inside an operation; its text follows the operation's message.
class TFail : public std::runtime_error
{
public:
    explicit TFail(const QString &aText)
        : std::runtime_error(aText.toStdString())
    {}
};

// The text of a failure, secrets masked.
QString TextOf(const std::exception &e);
// aText read into aObj; throws with the cause when it is no JSON object or does not fit.
void Read(const QString &aText, TKvObject &aObj);
// A payload the judgement of the reply has parsed already.
void Read(const TJSONValue &aData, TKvObject &aObj);
// Pages needed for aTotal rows of aSize, the last one taken up.
int PageCount(int aTotal, int aSize);
// The platform's millisecond timestamp as local time; 0 stays no date.
TDateTime LocalTime(qint64 aTimestamp);
// The same as "yyyy-MM-dd HH:mm:ss"; empty for no date.
QString LocalText(qint64 aTimestamp);
// 1 for "男", 2 for "女", 0 otherwise.
int SexNumber(const QString &aSex);
// A date argument read with the process-wide formats; aDefault when it does not read.
TDateTime DateArg(const QString &aText, TDateTime aDefault);
// A platform id in a 32-bit parameter: refused, never wrapped.
int Narrow32(qint64 aValue, const QString &aWhat);

// The object aPart points at, or an empty one of its class: a missing part reads as zeros.
template<class T>
const T &OrEmpty(const std::unique_ptr<T> &aPart)
{
    static const T empty;
    return aPart ? *aPart : empty;
}

// aText read as aReply, and one record of aList per entry of its items, made by aFill.
template<class TReply, class TList, class F>
void ReadItems(const QString &aText, TReply &aReply, TList &aList, F &&aFill)
{
    using TRec = typename std::remove_reference_t<decltype(aList.Flist)>::value_type::element_type;
    Read(aText, aReply);
    aList.Flist.clear();
    for (const auto &item : aReply.items) {
        auto rec = std::make_unique<TRec>();
        aFill(*rec, OrEmpty(item));
        aList.Flist.push_back(std::move(rec));
    }
}

// The order rows aRows of page aPageNo (an absent or null list has none; another value throws), each
// taken by itself by aTake(row, number), which reads and maps it and may throw: that order goes to
// aPull.FUnread with the reason, and the page goes on. A result of aTake ends the page with it.
// A row met before in the pull, or one the caller fetches by itself, is left. A row without a number
// (member aNoKey; with aNumeric a positive 64-bit integer) cannot be fetched again nor kept apart: it
// is logged with its page, place and text, and throws or is passed over as aPull.FNumberless says.
std::optional<int>
EachOrderRow(TOxaOrderPull &aPull, int aPageNo, const TJSONValue &aRows, const QString &aNoKey, bool aNumeric,
             const std::function<std::optional<int>(const TJSONValue &aRow, const QString &aNo)> &aTake);
// The refund rows aRows of page aPageNo, each taken by itself by aTake(row, number), which reads and
// maps it and may throw: that refund goes to aPull.FUnread by its number (member aNoKey, a positive
// 64-bit integer) with its order's (member aOrderKey; with aNumericOrder such an integer too) and the
// reason, and the page goes on. A row met before in the pull is left, and so is one listed as it was
// stored (aPull.FStored). A row without its own number is logged with its place and text and passed
// over: nothing could fetch it again or keep it apart.
void EachRefundRow(TOxaRefundPull &aPull, int aPageNo, const TJSONValue &aRows, const QString &aNoKey,
                   const QString &aOrderKey, bool aNumericOrder,
                   const std::function<void(const TJSONValue &aRow, const QString &aNo)> &aTake);
// Member aKey of aRow as its number's text, trimmed: with aNumeric only a positive 64-bit integer,
// given as a number or its text, and spelt as the number; empty when there is none. The one reading
// of a listed number: the order, its mark, lines, payments and refunds all go by that text.
QString RowNumber(const TJSONValue &aRow, const QString &aKey, bool aNumeric);
// The mark of an order's list row: equal rows, equal marks (a digest of the whole row). 0 for a
// row that shows no more than its number (not Markable), by which no change can be told.
bool Markable(const TJSONValue &aRow);
quint64 RowMark(const TJSONValue &aRow);
// Whether the order aNo, listed with a row of mark aMark, stands in aPull as it was stored.
bool StoredAsListed(const TOxaOrderPull &aPull, const QString &aNo, quint64 aMark);
// The rows of a page's list member aName: throws when it is there and no array.
TJSONValue PageRows(const TJSONValue &aData, const QString &aName);

// The records both kinds make alike, appended to aList.
void AddExpress(TOXAExpressList &aList, int aPlatId, const QString &aCode, const QString &aName);
void AddVipType(TOXAVipTypeList &aList, const QString &aNo, const QString &aName, int aDiscount);
// A category sorts by its place in the list; a group by the sort the platform gives it.
void AddCategory(TOXAItemCategoryList &aList, int aPlatId, const QString &aMrchId, const QString &aId,
                 const QString &aPid, const QString &aName, TDateTime aNow);
void AddClassify(TOXAItemClassifyList &aList, int aPlatId, const QString &aMrchId, const QString &aShopId,
                 const QString &aId, const QString &aPid, const QString &aName, int aSort, TDateTime aNow);
// The SPU's own row of an item list (sku_flag 0): its SKU id, code and name are the SPU's.
void AsSpuRow(TOXAItem &aRow, double aStock, double aPrice);

} // namespace oxa

} // namespace vantora
