#pragma once
// TAppHelper: the application service, one instance for the program's life (AppHelper). The
// windows and the worker reach the data module, the settings and the platform through it; every
// platform operation goes through the facade TOxaHelper and stores what comes back in the
// client's ecp_t_* tables.
//
//     AppHelper = new TAppHelper();   // on the UI thread: AppVar, AppDM, the idle worker
//     AppHelper->Init();              // configuration and the platform client, no request
//     AppHelper->SetOnAppHint(...);   // the one receiver; cleared before it is destroyed
//     ...
//     delete AppHelper;               // worker stopped and joined, platform client and AppDM freed
//
// Threads: the object belongs to the thread that made it (the UI thread). The downloads, the stock
// push and GetDMPoolObj may also run on the worker and on page threads. Hints raised off the UI
// thread are queued to it in order and never waited for; the receiver is always called on the UI
// thread, and one that was cleared meanwhile is not called.
//
// Failures come back as the result and the out text; nothing raises to the caller.
#include "platform/OxaAdapterIntf.h"
#include "platform/OxaClassesUtil.h"
#include "sync/AppDMUtil.h"
#include "sync/AppHelperCfgUtil.h"
#include "sync/AppRecordUtil.h"
#include "sync/AppVariableUtil.h"
#include "sync/AppWorkerUtil.h"
#include "sync/DMPooler.h"
#include "sync/HandOverRetriesUtil.h"
#include "sync/OrderWindowUtil.h"
#include "sync/PlatformClockUtil.h"
#include "sync/PullSpansUtil.h"
#include "sync/RefusalRulesUtil.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace os {
class Clock;
}

namespace vantora {

using TOnAppTips = TOnAppHint;

// What a test puts in place of the real parts; every member may stay empty.
struct TAppHelperEnv
{
    std::unique_ptr<TAppDM> DM;              // null: the data module over SQL Server
    TModulePooler *Pooler = nullptr;         // null: ModulePooler()
    TModulePooler::TModuleClass ModuleClass; // empty: TDMObj
    TWorkerPause *WorkerPause = nullptr;     // null: the real pause
    const os::Clock *Clock = nullptr;        // null: the system clock
    std::function<void(int aMs)> Sleep;      // the service's own pauses; empty: a real sleep
};

class TAppHelper : public TAppHelperCfg
{
public:
    TAppHelper();
    explicit TAppHelper(TAppHelperEnv aEnv);
    ~TAppHelper() override;

    // The platform layer's objects of Plat.id; borrowed, never freed.
    TOXAShop *CurrShop() const;
    TOXAToken *CurrToken() const;

    // Set and read on the UI thread.
    TOnAppHint OnAppHint() const { return FOnAppHint; }
    void SetOnAppHint(TOnAppHint aOnAppHint) { FOnAppHint = std::move(aOnAppHint); }
    TOnAppTips OnAppTips() const { return FOnAppTips; }
    void SetOnAppTips(TOnAppTips aOnAppTips) { FOnAppTips = std::move(aOnAppTips); }

    // "[APP] " + the text at level 9; an empty text is passed on unchanged.
    static void Log(const QString &aLog, bool aIsLog = false);
    // From any thread.
    void DoAppHint(int aType, const QString &aHint);
    void ShowAppHint(const QString &aHint); // type 0, the text and one blank
    void DoAppTips(int aType, const QString &aHint);
    void ShowAppTips(const QString &aHint);

    // A module of the pool; give it back with FreeDMPoolObj (or a TPooledModuleGuard on DMPooler()).
    bool GetDMPoolObj(TDMObj *&aDMObj, QString &aErro);
    void FreeDMPoolObj(TDMObj *aDMObj);
    TModulePooler &DMPooler() const { return *FPooler; }

    // ---- worker switch ----
    // Refused while the database is not configured or cannot be opened, and while a store of the
    // current shop lacks its offline branch, warehouse, POS number or cashier (also when that
    // cannot be checked).
    bool Start(QString &aResult);
    bool Stop(QString &aResult); // always true; the worker acknowledges at its next pass
    void Check();                // wakes the worker's pause
    TAutoWorker &AutoWorker() { return *FAutoWorker; }

    // ---- platform set-up (ECPPlatInit: TAppHelperCfg's) ----
    bool ECPShopAuthor(int aPlatId, bool aRefreshToken, QString &aErro);
    bool ECPPlatSave(int aPlatId, QString &aErro);

    // ---- sending to the platform ----
    int ECPItemAdd(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aItemNo,
                   const QString &aSubno, const QString &aName, const QString &aCategoryId, const QString &aClassifyId,
                   const QString &aBarcode, const QString &aUnit, const QString &aSpec, const QString &aImgUri,
                   double aPrice, double aInPrice, double aSalePrice, double aStockQty, const QString &aRemark,
                   QString &aSpuId, QString &aSkuId, QString &aErro);
    // aSkusStock: lines of a SKU key, "=" and a whole quantity.
    bool ECPSkusUpdateStock(int aPlatId, const QString &aSpuId, const QString &aSpuCode, const QStringList &aSkusStock,
                            qint64 aStoreId, QString &aErro);
    bool ECPItemUpdateStock(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aSpuId,
                            const QString &aSpuCode, const QString &aSkuCode, double aStockQty, qint64 aStoreId,
                            QString &aErro);
    bool ECPOrdDelivery(int aPlatId, const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery,
                        const QString &aCarrierCode, const QString &aCarrierName, const QString &aExpressNo,
                        const QString &aRemark, const QString &aSender, const QString &aSenderTel,
                        const QString &aSenderAddress, QString &aErro);
    // The caller creates, owns and frees the list.
    int ECPVipTypeList(int aPlatId, TOXAVipTypeList &aVipTypeList, QString &aErro);
    // Adds one back-office member on the platform.
    bool ECPVipUpload(int aPlatId, const TOxaUnLineVIP *aVip, QString &aErro);

    // ---- downloads into the ecp_t_* tables: a row the back office refuses is logged with its key and
    // the others are stored (false then, aErro giving how many failed); a failed request, or a write
    // that finds no session, ends one ----
    bool ECPExpressInfo(int aPlatId, const QString &aMrchId, QString &aErro);
    // Also fetches the shop logo into the program folder (ShopLogoFile); a failed fetch is only logged.
    bool ECPShopInfo(int aPlatId, const QString &aMrchId, QString &aErro);
    // A store already bound keeps its binding.
    bool ECPShopStore(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro);
    bool ECPPickupSiteDownload(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro);
    bool ECPItemCategoryDownload(int aPlatId, const QString &aMrchId, QString &aErro);
    bool ECPItemClassifyDownload(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro);
    // Also removes the SKU rows that the platform no longer lists for a listed SPU. A row the back
    // office refuses is logged and the others are stored; false then, aErro giving how many failed.
    bool ECPItemDownload(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro);

    // ---- orders ----
    // The orders changed in the window into ecp_t_order, ecp_t_order_detail and ecp_t_order_pay,
    // each handed to the till when automatic hand-over is on; its refunds are ECPRefundPull's. The
    // window starts PullLookBackSecs before aUpStart and is read in parts (TOrderWindow), the list
    // requests paced as its pages are; a part whose first page is full or says more is split by
    // time, and one that cannot be split further is read whole until two readings agree on its
    // orders, else kept (ecp_t_window_refetch) and read again at later pulls. 1 only when the orders
    // of every part were pulled and stored, else -1; aErro holds the last message (or a hand-over's).
    // aReached: how far the stamp may move, the end of the last part that went in whole with every
    // part before it (aUpStart when none did). aNewest: the newest change time a listed row showed
    // (null: none). Orders and windows kept are read again first.
    // An order listed with the very row it was stored from is passed over, unless aEveryOrder (the
    // orders page's download of a range): then every order listed is read and stored again.
    int ECPOrderPull(int aPlatId, const QString &aMrchId, const QString &aShopId, TDateTime aUpStart, TDateTime aUpEnd,
                     QString &aErro, TDateTime *aReached = nullptr, TDateTime *aNewest = nullptr,
                     bool aEveryOrder = false);
    // The one window rule of the worker and the orders page: the orders changed since the shop's
    // stamp (trans flag ecp_t_order) up to the platform's time, pulled by ECPOrderPull in the
    // windows of TPullSpans::Windows, the stamp moved after each past what went in whole, and only
    // as far as the platform's own data shows: never past the newest change time the window's rows
    // showed; a window that listed none, the earliest Date of its replies (and the PC's time) less the
    // look-back; without either it stays. 1 when every window went in whole, -1 not (aErro why), 0
    // when the stamp could not be read (aErro why; nothing pulled: pulling from a guess could skip
    // orders). The refunds follow (ECPRefundSync); they neither hold the stamp nor change the result.
    int ECPOrderSync(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro);
    // The refunds of the window [aUpStart, aUpEnd] (from PullLookBackSecs before aUpStart; smart
    // retail: of its whole list), those kept
    // apart with them; a list that fails is shown as the standing note of RefundNoteHintType until
    // it reads again. 1 when every refund went in, else -1 (aErro why). No order waits for it.
    // A refund the back office refuses holds back no other: it is logged, and set apart once it was
    // refused in OrderRefetchAfter pulls in a row; till then the pull gives -1 with the refusal.
    int ECPRefundPull(int aPlatId, const QString &aMrchId, const QString &aShopId, TDateTime aUpStart, TDateTime aUpEnd,
                      QString &aErro);
    // The platform's time now, as its replies so far tell (the PC's own before the first).
    TDateTime PlatformNow() const { return FPlatformClock.Now(); }
    // 1 handed over ("订单同步到收银系统成功！"), 0 not a finished order or handed over before
    // (never twice), -1 any other failure; aErro says why.
    int ECPOrdToPosData(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                        QString &aErro);
    // The write-off of an order: nothing to do.
    void ECPOrdHX() {}
    // The texts of the platform's codes that the order rows show; a code not listed gives "".
    static QString ECPOrderPayOnline(int aPayOnline);
    static QString ECPOrderDeliveryTypeDesc(int aDeliveryType);
    static QString ECPOrderDeliveryStatusDesc(int aDeliveryStatu);
    static QString ECPOrderRefundStatus(int aRefundStatus);
    static QString ECPOrderRefundType(int aRefundType);
    // A code not listed leaves aText as it was.
    static void ECPOrderStatusDesc(int aStatus, QString &aText);
    // Finished orders of the shop that the till has not taken although automatic hand-over is on
    // (a statement failed inside a pull that otherwise succeeded, a binding was still missing):
    // handed over again through the same guard, a few per call, each at growing intervals while
    // its last change is recent. The worker calls it after each order pull.
    void HandOverMissedOrders(int aPlatId, const QString &aMrchId, const QString &aShopId);

    // The orders of the shop kept apart for fetching again by their number, and the refunds kept
    // apart for fetching again with their window, for the operator: how many of each, and why the
    // oldest was kept apart ("" when none, or when they cannot be read: aErro).
    QString KeptOrdersNote(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro);

    // Pulls in a row in which the same order's details failed, or the back office refused its
    // rows, before that order is kept apart for fetching again by its number and the window may
    // move on.
    static constexpr int OrderRefetchAfter = TRefusalRules::SetApartAfter;
    static constexpr int RefundPullPauseMs = 300;
    // How often smart retail's whole refund list is read: a refund that changes is in within ten
    // minutes at the worker's pace, and the list costs the same requests whatever the hour.
    static constexpr int RefundListPaceSecs = 540;
    // How far before the stored stamp a window starts: more than a pull of a window of the worker's
    // takes and than a change takes to show in the platform's lists, a dozen passes of the worker at
    // its usual interval, so that the orders a list shifted past, or showed late, are read again.
    static constexpr int PullLookBackSecs = 120;
    // A list row without an order number fails its page for so long from when it was first met, in
    // case the platform mends it; then it is passed over and its window read again for a day.
    static constexpr int NumberlessPassMinutes = 10;
    static constexpr int KeptWindowDays = 1;
    // Owed hand-overs: how far back, how many per call, after how many failures support is told.
    static constexpr int HandOverRetryDays = THandOverRetries::RetryDays;
    static constexpr int HandOverRetryMax = THandOverRetries::RetryMax;
    static constexpr int HandOverLogAfter = THandOverRetries::LogAfter;

    // The base name of the downloaded shop logo in the program folder.
    static inline const QString ShopLogoBaseName = QStringLiteral("WMLogo");

private:
    QString PlatTitle(int aPlatId) const;
    TDateTime Now() const;
    void SaveShopLogo(const QString &aUrl);

    // Writers: one object, one statement; the text says why it was not stored.
    TWrite SaveExpressInfo(const TOXAExpressInfo &aObj, QString &aErro);
    TWrite SaveShopStore(const TOXAStore &aObj, QString &aErro);
    TWrite SavePickupSite(const TOXAPickupSite &aObj, QString &aErro);
    TWrite SaveItemCategory(const TOXAItemCategory &aObj, QString &aErro);
    TWrite SaveItemClassify(const TOXAItemClassify &aObj, QString &aErro);
    TWrite SaveItemInfo(const TOXAItem &aObj, QString &aErro);
    // The row of an uploaded item; a refused one is logged with its ids and kept bare. False when
    // neither is stored.
    bool SaveUploadedItem(const TOXAItem &aItem, const QString &aWhat);
    bool DeleteStaleSkus(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aSpuId,
                         const QStringList &aSkuIds, QString &aErro);
    // Runs a statement on a module of the pool; no module or no connection is no session.
    // aUpsert: the statement is the upsert builder's (TDM::SqlExecUpsert).
    TWrite PooledExec(const QString &aSql, QString &aErro, bool aUpsert = false);
    // The texts of one writer: what it says when the statement cannot be built and when it fails,
    // and whether each is logged (a failed statement with its text).
    struct TWriterTexts
    {
        QString BuildPrefix;
        QString ExecPrefix;
        bool LogBuild = false;
        bool LogExec = false;
        bool LogSql = false;
    };
    // A statement that cannot be built refuses the row.
    TWrite Write(const TKvObject &aObj, const QString &aTable, const QString &aKeys, const QString &aFields, int aFlag,
                 bool aPooled, const TWriterTexts &aTexts, QString &aErro);
    // Each row of aList written by aWriteRow (giving a TWrite) after aBefore(place, row). A row the
    // back office refuses is logged as aWord[aKeyOf(row)] and the others are written; false then,
    // aErro giving how many failed. A write that finds no session ends it.
    template<class TList, class TBefore, class TWriteRow, class TKeyOf>
    bool WriteRows(const QString &aWord, TList &aList, QString &aErro, TBefore &&aBefore, TWriteRow &&aWriteRow,
                   TKeyOf &&aKeyOf);
    // The shared steps of the list downloads: fetch, hints, soft_id, then WriteRows. The hints
    // name aWord, the one of a fetched list aFetchedWord.
    template<class TList, class TFetch, class TWriteRow, class TKeyOf>
    bool Download(int aPlatId, const QString &aWord, const QString &aFetchedWord, bool aCounted, TList &aList,
                  QString &aErro, TFetch &&aFetch, TWriteRow &&aWriteRow, TKeyOf &&aKeyOf);
    void DownloadDone(int aPlatId, const QString &aWord, bool aResult, const QString &aErro);
    // Download into a list of its own, then its closing hint.
    template<class TList, class TFetch, class TWriteRow, class TKeyOf>
    bool DownloadList(int aPlatId, const QString &aWord, bool aCounted, QString &aErro, TFetch &&aFetch,
                      TWriteRow &&aWriteRow, TKeyOf &&aKeyOf);

    TWrite SaveOrder(const TOXAOrderInfo &aObj, QString &aErro);
    TWrite SaveOrderDetail(const TOXAOrderDetail &aObj, QString &aErro);
    TWrite SaveOrderPay(const TOXAOrderPay &aObj, QString &aErro);
    TWrite SaveRefundOrder(const TOXARefundOrderDetail &aObj, QString &aErro);
    // Head, lines and payments of one order, stamped with SoftId, in one transaction, all or
    // nothing; the first failure ends it and says whether the order was refused or the session lost.
    // A transaction the server gave up for the moment (a deadlock, a lock or query time-out) is run
    // once more; Transient when that fails too.
    TWrite StoreOrder(TOXAOrder &aOrder, QString &aErro);
    // The hand-over of a stored order inside a pull: logged and shown when it fails, never fatal.
    void AutoHandOver(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aProgress,
                      const QString &aOrderNo, QString &aErro);
    // Fetches the kept orders by number, stores those the platform gives; aKept gets all of them.
    void RefetchKeptOrders(int aPlatId, const QString &aMrchId, const QString &aShopId, QSet<QString> &aKept);
    // Pulls again the windows the kept refunds came from and stores those the back office takes;
    // aKept gets all of them.
    void RefetchKeptRefunds(int aPlatId, const QString &aMrchId, const QString &aShopId, QSet<QString> &aKept);
    // How a pull of a window (or of its refunds) went: in whole, pulled with rows refused that hold
    // it back, or not pulled through.
    // Over: only from PullWindowPart asked for one page, nothing read.
    enum class TPulled { Whole, Refused, Failed, Over };
    // The refused rows of a window that hold it back.
    struct TRefused
    {
        QSet<QString> Orders;
        QSet<QString> Refunds;
    };
    // What a part's pull showed of the list: what its first page told (its count of pages, the rows
    // it held), whether the list held more than a page, the numbers it listed and whether a row came
    // twice or the pages did not fit their counts, the newest change time of a row, whether a row
    // without a number was met.
    struct TPartRead
    {
        int Pages = 0;
        int FirstRows = 0;
        bool OverAPage = false;
        QSet<QString> Listed;
        bool Repeated = false;
        bool Broken = false;
        TDateTime Newest;
        bool Numberless = false;
    };
    // The orders of one part of a window; the refused ones are added to aRefused.
    // aOnePage: a part whose list holds more than one page, or a full one, is not read and gives
    // Over, to be split. aEveryOrder: as ECPOrderPull's. aStamp names the window a row without a number showing no
    // change time is counted by; null, the pull reads a kept window again and such a row is passed over.
    TPulled PullWindowPart(int aPlatId, const QString &aMrchId, const QString &aShopId, TDateTime aUpStart,
                           TDateTime aUpEnd, bool aOnePage, const TKeptApart &aKept, bool aEveryOrder,
                           TRefused &aRefused, QString &aErro, TPartRead *aRead = nullptr,
                           TDateTime aStamp = TDateTime());
    // What becomes of a list row without a number met in the part [aFrom, aTo], known by aKey.
    TOxaOrderPull::TNumberless MetNumberless(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                             const QString &aKey, TDateTime aFrom, TDateTime aTo);
    // The kept windows of the shop read again; one that reads whole, or was kept a day, is let go.
    void ReadKeptWindows(int aPlatId, const QString &aMrchId, const QString &aShopId, const TKeptApart &aKept,
                         TRefused &aRefused);
    // The refund columns of stored orders; a refund of an order not stored changes nothing. A
    // refused refund is asked about from the rules (TRefusalRules::RefundRefused); those that hold
    // the window back are added to aRefused. aRefetch: the pull that fetches again what aKept names
    // (a kept order's refunds, kept refunds), only those are stored.
    TPulled ECPRefundOrderPull(int aPlatId, const QString &aMrchId, const QString &aShopId, TDateTime aUpStart,
                               TDateTime aUpEnd, QString &aErro, const TKeptApart &aKept, bool aRefetch,
                               QSet<QString> *aRefused = nullptr);
    // The refunds of ECPOrderSync's pass, after its order windows, on a stamp of their own (trans
    // flag ecp_t_refund): a bounded window a pass from it up to where the orders went in; smart
    // retail's whole list every RefundListPaceSecs. aOrdersFrom: the orders' stamp before the pass.
    // aOrdersIn: how far this pass's orders went in whole, which the orders' stamp may not show yet.
    void ECPRefundSync(int aPlatId, const QString &aMrchId, const QString &aShopId, TDateTime aOrdersFrom,
                       TDateTime aOrdersIn);
    // The orders of a pulled window that could not be read (number and reason), kept apart at once;
    // false with the cause when one could not be, and the window is pulled again.
    bool KeepUnreadOrders(int aPlatId, const QString &aMrchId, const QString &aShopId,
                          const QList<QPair<QString, QString>> &aUnread, QString &aErro);
    // The refunds of a pulled window [aUpStart, aUpEnd] that could not be read, kept apart at once
    // with it (in a pull with aRefetch only those it fetches again); false with the cause when one
    // could not be, and the window is pulled again.
    bool KeepUnreadRefunds(int aPlatId, const QString &aMrchId, const QString &aShopId,
                           const QList<TOxaRefundPull::TUnread> &aUnread, TDateTime aUpStart, TDateTime aUpEnd,
                           const TKeptApart &aKept, bool aRefetch, QString &aErro);
    // One more pull that refused aKey's row (or failed aOrderNo's details); at the bound aOrderNo
    // is kept apart and aWhat logged once, and true is returned.
    bool NoteRefusal(const TRefusalKey &aKey, const QString &aOrderNo, const QString &aErro, const QString &aWhat);
    // What the rules said of a refused refund done: set apart with the window [aUpStart, aUpEnd] it
    // came from when they say so. False while it holds its window back (also when its set-apart
    // could not be recorded).
    bool NoteRefundRefusal(TRefundRefusal aVerdict, const TRefusalKey &aKey, const QString &aOrderNo,
                           TDateTime aUpStart, TDateTime aUpEnd, bool aRefetch, const QString &aErro);
    // aWhat could not be stored for want of a session (or, aWhy Transient, for a time-out or a
    // deadlock): logged and shown as such, not as a refusal.
    void LostSession(const QString &aWhat, const QString &aErro, TWrite aWhy = TWrite::NoSession);
    // The standing note of the kept orders, raised as a hint of KeptOrdersHintType.
    void ShowKeptOrders(int aPlatId, const QString &aMrchId, const QString &aShopId);
    // Counts an owed hand-over that failed (next try later, support told once) or forgets it.
    void NoteHandOver(const THandOverKey &aKey, int aResult, const QString &aErro);
    THandOverKey HandOverShop(int aPlatId, const QString &aMrchId, const QString &aShopId) const;
    int OrdToPosData(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                     QString &aErro);
    void Sleep(int aMs) const;

    TModulePooler *FPooler;
    const os::Clock *FClock;
    QObject *FHintContext = nullptr; // lives on the UI thread; queued hints go through it
    TOnAppHint FOnAppHint;
    TOnAppTips FOnAppTips;
    std::unique_ptr<TAutoWorker> FAutoWorker;
    std::function<void(int)> FSleep;
    // One hand-over at a time: the check that an order was not handed over and the hand-over
    // itself must not interleave between the worker and a page.
    std::mutex FHandOverLock;
    TRefusalRules FRefusals;
    THandOverRetries FHandOverRetries{*FClock}; // after FClock
    TPullSpans FPullSpans;
    TPlatformClock FPlatformClock{*FClock}; // after FClock
};

// The one application service, created and freed by the program entry; nullptr outside its life.
extern TAppHelper *AppHelper;

} // namespace vantora
