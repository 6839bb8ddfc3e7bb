/*
 * Forwards shop operations, picked by platform id, to one of two adapters and turns missing
 * adapters and exceptions into result codes, texts or empty values. Each id has one static record
 * holding its adapter, a lock and a set-up count. Set-up calls go through Setup, the URL and tag
 * getters through Query, and shop operations through Business, which runs CheckRefresh first and
 * reaches the adapter only when that gives 1. The kind's lock is held for the whole adapter call,
 * so calls on one kind wait for each other. RegisterAdapters or SetAdapter has to put an adapter
 * in place before these calls can do any work.
 */
#include "platform/OxaHelperUtil.h"

#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "platform/OxaHelperWMECUtil.h"
#include "platform/OxaHelperWMWPUtil.h"

#include <exception>
#include <mutex>

namespace vantora {

namespace {

// State of one platform kind. KindOf owns the two instances, which live until the program ends, so
// pointers to a record or to its Token and Shop stay valid after the lock is released.
struct TKind
{
    // Recursive because the same thread takes it again while holding it: Business calls
    // CheckRefresh, which locks in Setup, and Lent calls Query. A plain mutex would deadlock
    // there.
    std::recursive_mutex Lock;
    // Null until RegisterAdapters or SetAdapter fills it, so it is tested under Lock before each
    // use. Only Business skips the test, as CheckRefresh has just made it.
    std::unique_ptr<IOxaAdapter> Adapter;
    // What PlatToken and PlatShop lend while no adapter is set, so callers never get null for a known kind.
    TOXAToken Token;
    TOXAShop Shop;
    // Counts the kind's set-ups and authorisations: a pull's later pages must come from the one
    // its first page came from.
    quint64 Author = 0;
};

// Gives null for an id other than PlatWP and PlatEC; callers test for that unless the id is
// already known to be good. The two records are created once, on the first call, and C++ makes
// that creation thread-safe.
TKind *KindOf(int aPlatId)
{
    static TKind wp, ec;
    if (aPlatId == TOxaHelper::PlatWP)
        return &wp;
    if (aPlatId == TOxaHelper::PlatEC)
        return &ec;
    return nullptr;
}

// Makes pulls that are under way on this kind stale. An unknown id is passed over silently here,
// because the Setup call that follows reports it.
void Reauthorised(int aPlatId)
{
    if (TKind *k = KindOf(aPlatId)) {
        std::lock_guard<std::recursive_mutex> g(k->Lock);
        ++k->Author;
    }
}

// False with the text when the kind was set up or authorised again since aPull's first page,
// which its next pages could then come from another shop than.
bool SameAuthor(int aPlatId, TOxaPull &aPull, QString &aErro)
{
    // KindOf is not tested for null and Author is read without locking here. Both hold only inside
    // a Business callback, where the kind is known and its lock is taken, so call this from
    // nowhere else.
    const quint64 now = KindOf(aPlatId)->Author;
    // The first page stamps the pull with the current count. Say Author is 3 at page 0: FAuthor
    // becomes 3. If PlatInit then raises Author to 4, the next page compares 3 with 4 and the pull
    // ends.
    if (aPull.FCursor.FPage == 0)
        aPull.FAuthor = now;
    if (aPull.FAuthor == now)
        return true;
    // Clearing FMore tells a caller that loops while more pages are due to stop, instead of asking
    // again for a pull that can no longer go on.
    aPull.FCursor.FMore = false;
    aErro = QStringLiteral("网店授权在拉取期间已变更，本次拉取作废，请重新拉取");
    return false;
}

// Guards only the runner, apart from the kinds' locks, since the runner belongs to no single kind.
// A function-local static is ready at the first call, whatever the start-up order of other
// objects.
std::mutex &RunnerLock()
{
    static std::mutex m;
    return m;
}

// Holds an empty runner until SetAuthorRunner is called. It returns a reference, so hold
// RunnerLock while reading or assigning it.
TOxaAuthorRunner &Runner()
{
    static TOxaAuthorRunner r;
    return r;
}

// An exception that left an adapter ends the operation with aFail, its text and a log line.
int Failed(const std::exception &e, int aFail, QString &aErro)
{
    // The text is masked before it is stored, so the caller's message and the log line both carry
    // the masked form. Returning aFail lets a catch block hand back its result in one statement.
    aErro = MaskSecrets(QStringLiteral("网店接口出错：") + QString::fromUtf8(e.what()));
    TkvLib::Log(aErro, true, 9);
    return aFail;
}

// The set-up operations: another id gives aOtherResult with aOtherText; the call runs under the
// kind's lock; no adapter counts as no client.
template<class F>
int Setup(int aPlatId, QString &aErro, int aOtherResult, const QString &aOtherText, int aFail, F &&aCall)
{
    TKind *k = KindOf(aPlatId);
    if (!k) {
        // Unknown id and missing adapter have separate results because callers differ: GetAuthor
        // wants -1 for an unknown id and 0 for no adapter, while CheckRefresh wants 0 and -1.
        aErro = aOtherText;
        return aOtherResult;
    }
    std::lock_guard<std::recursive_mutex> g(k->Lock);
    if (!k->Adapter) {
        aErro = TOxaAdapterBase::NoClientText;
        return aFail;
    }
    // Only exceptions derived from std::exception become a result; anything else passes through to
    // the caller, with the lock released on the way out.
    try {
        return aCall(*k->Adapter);
    } catch (const std::exception &e) {
        return Failed(e, aFail, aErro);
    }
}

// For getters that have no error text to fill: unknown id, no adapter and an exception all give
// aNone, and only the exception leaves a log line. The type of aNone comes from the call's own
// result, so an argument such as a null pointer does not take part in template deduction.
template<class F>
auto Query(int aPlatId, F &&aCall, decltype(aCall(std::declval<IOxaAdapter &>())) aNone)
{
    TKind *k = KindOf(aPlatId);
    if (!k)
        return aNone;
    std::lock_guard<std::recursive_mutex> g(k->Lock);
    if (!k->Adapter)
        return aNone;
    try {
        return aCall(*k->Adapter);
    } catch (const std::exception &e) {
        QString erro;
        Failed(e, 0, erro);
        return aNone;
    }
}

// What PlatToken and PlatShop give for a known kind: the adapter's, or the kind's own.
template<class T>
T *Lent(int aPlatId, T *(IOxaAdapter::*aGet)(), T TKind::*aOwn)
{
    // An unknown id is the one case that gives null. For a known kind, a null from Query, be it
    // from a missing adapter, an exception or the adapter itself, is replaced by the kind's own
    // object.
    TKind *k = KindOf(aPlatId);
    if (!k)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(k->Lock);
    T *t = Query(
        aPlatId, [&](IOxaAdapter &a) { return (a.*aGet)(); }, static_cast<T *>(nullptr));
    return t ? t : &(k->*aOwn);
}

} // namespace

// Runs one shop operation after a successful CheckRefresh. Its other results, 0 for an unknown id
// and -1 for no adapter or an exception, both come out as 0 with the text in aErro. Once the
// adapter is reached, the callback's result is returned unchanged, so a -1 from OrderPull stays
// -1.
template<class F>
int TOxaHelper::Business(int aPlatId, QString &aErro, F &&aCall)
{
    TKind *k = KindOf(aPlatId);
    // Starts without a mutex, because an unknown id has no lock to take; CheckRefresh then rejects
    // that id. For a known id the lock spans both the check and the call, so SetAdapter on another
    // thread cannot replace the adapter in between.
    std::unique_lock<std::recursive_mutex> g;
    if (k)
        g = std::unique_lock<std::recursive_mutex>(k->Lock);
    if (CheckRefresh(aPlatId, aErro) != 1)
        return 0;
    // CheckRefresh gave 1, so the kind is known and has its adapter.
    try {
        return aCall(*k->Adapter);
    } catch (const std::exception &e) {
        return Failed(e, 0, aErro);
    }
}

void TOxaHelper::RegisterAdapters()
{
    // Fills only an empty slot. An adapter placed earlier by SetAdapter is kept, and calling
    // RegisterAdapters again changes nothing while both slots are filled. KindOf needs no null
    // test, as just the two known ids are passed.
    auto keep = [](int aPlatId, auto aMake) {
        TKind *k = KindOf(aPlatId);
        std::lock_guard<std::recursive_mutex> g(k->Lock);
        if (!k->Adapter)
            k->Adapter = aMake();
    };
    keep(PlatWP, [] { return std::make_unique<TOxaWMWPHelper>(); });
    keep(PlatEC, [] { return std::make_unique<TOxaWMECHelper>(); });
}

// Takes ownership of aAdapter. Null is accepted and empties the slot, after which operations fail
// with NoClientText. For an unknown id it returns false and the passed adapter is destroyed with
// the parameter.
bool TOxaHelper::SetAdapter(int aPlatId, std::unique_ptr<IOxaAdapter> aAdapter)
{
    TKind *k = KindOf(aPlatId);
    if (!k)
        return false;
    // Declared outside the locked block so that the replaced adapter is destroyed after this lock
    // is released; its destructor may take time, and other threads need not wait for it.
    std::unique_ptr<IOxaAdapter> old;
    {
        std::lock_guard<std::recursive_mutex> g(k->Lock);
        old = std::exchange(k->Adapter, std::move(aAdapter));
        // A pull begun with the former adapter must not take its next page from the new one.
        ++k->Author;
    }
    return true;
}

// An empty runner is allowed and switches PlatAuthor back to logging and returning 0. A dialog
// that is already open goes on with its own copy.
void TOxaHelper::SetAuthorRunner(TOxaAuthorRunner aRunner)
{
    std::lock_guard<std::mutex> g(RunnerLock());
    Runner() = std::move(aRunner);
}

// ---- set-up and authorisation ----------------------------------------------------------------------

int TOxaHelper::PlatInit(int aPlatId, qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken,
                         QString &aErro)
{
    // Counted before the attempt and whatever its result, so a failed initialisation also ends the
    // pulls in progress.
    Reauthorised(aPlatId);
    return Setup(aPlatId, aErro, 0, UnknownPlatText, 0,
                 [&](IOxaAdapter &a) { return a.PlatInit(aBusinessId, aAccessToken, aRefreshToken, aErro); });
}

int TOxaHelper::PlatSave(int aPlatId, QString &aErro)
{
    return Setup(aPlatId, aErro, 0, UnknownPlatText, 0, [&](IOxaAdapter &a) { return a.PlatSave(aErro); });
}

// Does not use Setup, because here a missing adapter is a success, 1, and an exception gives -1
// rather than 0. The adapter object stays in its slot; only its own release routine runs.
int TOxaHelper::PlatFree(int aPlatId, QString &aErro)
{
    TKind *k = KindOf(aPlatId);
    if (!k) {
        aErro = UnknownPlatText;
        return 0;
    }
    std::lock_guard<std::recursive_mutex> g(k->Lock);
    // Raised even when there is no adapter, so a pull started before the release cannot continue
    // after a later set-up.
    ++k->Author;
    // Nothing to release without an adapter.
    if (!k->Adapter)
        return 1;
    try {
        return k->Adapter->Platfree(aErro);
    } catch (const std::exception &e) {
        aErro = MaskSecrets(QString::fromUtf8(e.what()));
        Log(QStringLiteral("接口释放出错：") + aErro);
        return -1;
    }
}

// Fixed data that needs neither an adapter nor the lock, so it works before RegisterAdapters. An
// unknown id gives a default-constructed record and no error.
ROXAPlatInfo TOxaHelper::PlatInfo(int aPlatId)
{
    ROXAPlatInfo r;
    if (aPlatId == PlatWP)
        r = {PlatWP, QStringLiteral("wmbwp"), QStringLiteral("微盟旺铺"), QStringLiteral("https://www.weimob.com/")};
    else if (aPlatId == PlatEC)
        r = {PlatEC, QStringLiteral("wmbec"), QStringLiteral("微盟智慧零售"),
             QStringLiteral("https://www.weimob.com/")};
    return r;
}

// An empty string stands for an unknown id, a missing adapter or an exception alike; the caller
// cannot tell them apart from the result. The callback URL and tag getters behave the same way.
QString TOxaHelper::GetAuthorUrl(int aPlatId)
{
    return Query(
        aPlatId, [](IOxaAdapter &a) { return a.GetAuthorUrl(); }, QString());
}

QString TOxaHelper::GetAuthorCallbackUrl(int aPlatId)
{
    return Query(
        aPlatId, [](IOxaAdapter &a) { return a.GetAuthorCallbackUrl(); }, QString());
}

QString TOxaHelper::GetAuthorTag(int aPlatId)
{
    return Query(
        aPlatId, [](IOxaAdapter &a) { return a.GetAuthorTag(); }, QString());
}

// The one set-up call that gives -1 for an unknown id. A missing adapter or an exception gives 0,
// and other values are the adapter's own.
int TOxaHelper::GetAuthor(int aPlatId, const QString &aCode, QString &aErro)
{
    Reauthorised(aPlatId);
    return Setup(aPlatId, aErro, -1, UnknownPlatText, 0, [&](IOxaAdapter &a) { return a.GetAuthor(aCode, aErro); });
}

// aPlatId goes in as the kind to start with and comes out as the kind chosen in the dialog. Both
// it and aErro are written only on success; on failure they keep the caller's values, and the
// reason goes to the log when no runner is set or it throws.
int TOxaHelper::PlatAuthor(int &aPlatId, QString &aErro)
{
    // The dialog calls back into the facade on this thread, which the re-entrant lock allows.
    TKind *k = KindOf(aPlatId);
    std::unique_lock<std::recursive_mutex> g;
    if (k)
        g = std::unique_lock<std::recursive_mutex>(k->Lock);
    TOxaAuthorRunner run;
    {
        // The runner is copied under its lock and called after the lock is released. Otherwise
        // SetAuthorRunner would block for as long as the dialog stays open.
        std::lock_guard<std::mutex> rg(RunnerLock());
        run = Runner();
    }
    if (!run) {
        Log(QStringLiteral("授权窗口未就绪"));
        return 0;
    }
    // A working copy, so a dialog that is cancelled or throws after changing the kind does not
    // alter the caller's id.
    int chosen = aPlatId;
    QString result;
    int r = 0;
    try {
        r = run(chosen, true, result);
    } catch (const std::exception &e) {
        QString erro;
        Failed(e, 0, erro);
        return 0;
    }
    if (r != 1)
        return 0;
    aPlatId = chosen;
    // On success aErro carries the runner's result text, so a filled aErro does not mean failure
    // here; go by the return value.
    aErro = result;
    QString saveErro;
    // Saves the chosen kind, which may differ from the one locked above; PlatSave takes that
    // kind's own lock. The outcome of the save does not affect the 1 returned, and its text stays
    // out of aErro.
    PlatSave(chosen, saveErro);
    return 1;
}

int TOxaHelper::PlatAuthorRefresh(int aPlatId, const QString &aAccessToken, const QString &aRefreshToken,
                                  QString &aErro)
{
    Reauthorised(aPlatId);
    return Setup(aPlatId, aErro, 0, UnknownPlatText, 0,
                 [&](IOxaAdapter &a) { return a.PlatAuthorRefresh(aAccessToken, aRefreshToken, aErro); });
}

// Gives 0 for an unknown id, -1 for no adapter or an exception, and otherwise the adapter's
// answer. Business relies on 1 being impossible without an adapter, so keep both failure values
// different from 1.
int TOxaHelper::CheckRefresh(int aPlatId, QString &aErro)
{
    return Setup(aPlatId, aErro, 0, UnknownKindText, -1, [&](IOxaAdapter &a) { return a.CheckRefresh(aErro); });
}

// Null only for an unknown id. The kind's lock is no longer held once the pointer is returned.
TOXAToken *TOxaHelper::PlatToken(int aPlatId)
{
    return Lent(aPlatId, &IOxaAdapter::PlatToken, &TKind::Token);
}

TOXAShop *TOxaHelper::PlatShop(int aPlatId)
{
    return Lent(aPlatId, &IOxaAdapter::PlatShop, &TKind::Shop);
}

// ---- business operations -----------------------------------------------------------------------------

int TOxaHelper::GetExpressList(int aPlatId, TOXAExpressList &aList, QString &aErro)
{
    // The pattern of the operations below: the lambda captures by reference, which holds because
    // Business runs it before returning, and CheckRefresh and the adapter write to the same aErro.
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.GetExpressList(aList, aErro); });
}

int TOxaHelper::GetShopInfo(int aPlatId, const QString &aMrchId, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.GetShopInfo(aMrchId, aErro); });
}

int TOxaHelper::GetShopStore(int aPlatId, const QString &aMrchId, const QString &aShopId, TOXAStoreList &aList,
                             QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.GetShopStore(aMrchId, aShopId, aList, aErro); });
}

int TOxaHelper::GetPickupSiteList(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                  TOXAPickupSiteList &aList, QString &aErro)
{
    return Business(aPlatId, aErro,
                    [&](IOxaAdapter &a) { return a.GetPickupSiteList(aMrchId, aShopId, aList, aErro); });
}

int TOxaHelper::GetVipTypeList(int aPlatId, TOXAVipTypeList &aList, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.GetVipTypeList(aList, aErro); });
}

// The pointer is handed on as given, null included; nothing on the way tests it.
int TOxaHelper::VipAdd(int aPlatId, TOXAVipInfo *aVipInfo, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.VipAdd(aVipInfo, aErro); });
}

int TOxaHelper::GetItemCategoryList(int aPlatId, const QString &aMrchId, TOXAItemCategoryList &aList, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.GetItemCategoryList(aMrchId, aList, aErro); });
}

int TOxaHelper::GetItemClassifyList(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                    TOXAItemClassifyList &aList, QString &aErro)
{
    return Business(aPlatId, aErro,
                    [&](IOxaAdapter &a) { return a.GetItemClassifyList(aMrchId, aShopId, aList, aErro); });
}

int TOxaHelper::GetItemList(int aPlatId, const QString &aMrchId, const QString &aShopId, TOXAItemList &aList,
                            QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.GetItemList(aMrchId, aShopId, aList, aErro); });
}

// aSpuId and aSkuId are output references for the adapter. If CheckRefresh fails, the adapter is
// not called and they keep the values the caller had in them.
int TOxaHelper::AddItem(int aPlatId, const QString &aSubno, const QString &aName, const QString &aCategoryId,
                        const QString &aClassifyId, const QString &aBarcode, const QString &aUnit, const QString &aSpec,
                        const QString &aImgUri, double aPrice, double aInPrice, double aSalePrice, double aStockQty,
                        const QString &aRemark, QString &aSpuId, QString &aSkuId, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        // Runs of neighbouring strings and doubles share one type, so the compiler would not
        // notice two swapped arguments. Keep this order in step with the adapter's declaration.
        return a.AddItem(aSubno, aName, aCategoryId, aClassifyId, aBarcode, aUnit, aSpec, aImgUri, aPrice, aInPrice,
                         aSalePrice, aStockQty, aRemark, aSpuId, aSkuId, aErro);
    });
}

int TOxaHelper::UpdateSkuStock(int aPlatId, const QString &aSpuId, const QString &aSpuCode,
                               const QStringList &aSkuStockList, qint64 aStoreId, QString &aErro)
{
    // The shop kind addresses goods by their SPU code, the smart-retail kind by their SPU id.
    const QString &key = aPlatId == PlatWP ? aSpuCode : aSpuId;
    // An id of neither kind would also pick aSpuId above, but Business rejects it before key is
    // used.
    return Business(aPlatId, aErro,
                    [&](IOxaAdapter &a) { return a.UpdateSkuStock(key, aSkuStockList, aStoreId, aErro); });
}

// Fetches one page per call; the caller passes the same aPull again for the next one. A stale pull
// gives -1, unlike the 0 of a failed CheckRefresh or an exception.
int TOxaHelper::OrderPull(int aPlatId, TOxaOrderPull &aPull, TOXAOrderList &aPage, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        // Checked before the log line and the request, and inside the callback, so the count
        // cannot be changed by another thread between the check and the fetch.
        if (!SameAuthor(aPlatId, aPull, aErro))
            return -1;
        // Logs once per pull, on its first page, and not again for each later page.
        if (aPull.FCursor.FPage == 0) {
            const QString fmt = QStringLiteral("yyyy-MM-dd HH:mm:ss");
            Log(QStringLiteral("正在拉取订单[门店：") + aPull.FShopId + QStringLiteral(",从") +
                TkvLib::GetFormat(aPull.FUpStart, fmt) + QStringLiteral("到") + TkvLib::GetFormat(aPull.FUpEnd, fmt) +
                QStringLiteral("]..."));
        }
        return a.OrderPull(aPull, aPage, aErro);
    });
}

int TOxaHelper::OrderDelivery(int aPlatId, const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery,
                              const QString &aCarrierCode, const QString &aCarrierName, const QString &aExpressNo,
                              const QString &aRemark, const QString &aSender, const QString &aSenderTel,
                              const QString &aSenderAddress, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        return a.OrderDelivery(aOrderNo, aNeedDelivery, aNeedCustomDelivery, aCarrierCode, aCarrierName, aExpressNo,
                               aRemark, aSender, aSenderTel, aSenderAddress, aErro);
    });
}

int TOxaHelper::OrderSelffetch(int aPlatId, const QString &aOrderNo, const QString &aFetchNo, const QString &aShopId,
                               const QString &aSiteId, const QString &aSiteName, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        return a.OrderSelffetch(aOrderNo, aFetchNo, aShopId, aSiteId, aSiteName, aErro);
    });
}

int TOxaHelper::RefundOrderPull(int aPlatId, TOxaRefundPull &aPull, TOXARefundOrderList &aPage, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        // The same staleness rule as OrderPull, with -1 for a pull that was overtaken by a new
        // set-up, but without a log line for the first page.
        return SameAuthor(aPlatId, aPull, aErro) ? a.RefundOrderPull(aPull, aPage, aErro) : -1;
    });
}

// Fetches by order number in a single call, with no cursor carried between calls, so it needs no
// SameAuthor check.
int TOxaHelper::OrderGet(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                         TOXAOrderList &aList, QString &aErro)
{
    return Business(aPlatId, aErro,
                    [&](IOxaAdapter &a) { return a.OrderGet(aMrchId, aShopId, aOrderNo, aList, aErro); });
}

int TOxaHelper::GetVipList(int aPlatId, const QString &aCardNo, const QString &aMobileNo, const QString &aName,
                           int aPageIndex, int aPageSize, TOXAVipList &aList, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        return a.GetVipList(aCardNo, aMobileNo, aName, aPageIndex, aPageSize, aList, aErro);
    });
}

int TOxaHelper::GetVipInfo(int aPlatId, const QString &aCardNo, const QString &aMobileNo, TOXAVipInfo *aVipInfo,
                           QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.GetVipInfo(aCardNo, aMobileNo, aVipInfo, aErro); });
}

int TOxaHelper::VipModify(int aPlatId, TOXAVipInfo *aVipInfo, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.VipModify(aVipInfo, aErro); });
}

int TOxaHelper::VipFrozen(int aPlatId, const QString &aCardNo, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.VipFrozen(aCardNo, aErro); });
}

int TOxaHelper::VipUnfrozen(int aPlatId, const QString &aCardNo, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.VipUnfrozen(aCardNo, aErro); });
}

// A 0 can come from a failed CheckRefresh, before the adapter was called, or from an exception
// during the call. The result alone therefore does not show whether the recharge was attempted.
int TOxaHelper::VipRecharge(int aPlatId, const QString &aCardNo, const QString &aFlowNo, double aAmount,
                            const QString &aOperId, const QString &aRemark, QString &aErro)
{
    return Business(aPlatId, aErro,
                    [&](IOxaAdapter &a) { return a.VipRecharge(aCardNo, aFlowNo, aAmount, aOperId, aRemark, aErro); });
}

int TOxaHelper::VipConsume(int aPlatId, const QString &aCardNo, const QString &aFlowNo, double aTotalAmt,
                           double aRealAmt, double aBalanceAmt, int aIsPoint, double aPointAmt, double aCashAmt,
                           double aReturnCashAmt, int aDiscount, const QString &aOperId, const QString &aRemark,
                           QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        // Six amounts of type double surround two ints, and doubles and ints convert silently into
        // each other, so a misplaced argument would still compile. Check the order by hand when
        // changing it.
        return a.VipConsume(aCardNo, aFlowNo, aTotalAmt, aRealAmt, aBalanceAmt, aIsPoint, aPointAmt, aCashAmt,
                            aReturnCashAmt, aDiscount, aOperId, aRemark, aErro);
    });
}

int TOxaHelper::VipIntegral(int aPlatId, const QString &aCardNo, const QString &aFlowNo, int aIntegral,
                            const QString &aOperId, const QString &aRemark, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        return a.VipIntegral(aCardNo, aFlowNo, aIntegral, aOperId, aRemark, aErro);
    });
}

// The dates travel as strings and are neither parsed nor checked here; the format is a matter
// between caller and adapter. The same holds for the consume and integral flows.
int TOxaHelper::VipRechargeFlow(int aPlatId, const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                int aPageIndex, int aPageSize, TOXAVipRechargeList &aList, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        return a.VipRechargeFlow(aCardNo, aDateFrom, aDateTo, aPageIndex, aPageSize, aList, aErro);
    });
}

int TOxaHelper::VipConsumeFlow(int aPlatId, const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                               int aPageIndex, int aPageSize, TOXAVipConsumeList &aList, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        return a.VipConsumeFlow(aCardNo, aDateFrom, aDateTo, aPageIndex, aPageSize, aList, aErro);
    });
}

int TOxaHelper::VipIntegralFlow(int aPlatId, const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                int aPageIndex, int aPageSize, TOXAVipIntegralList &aList, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) {
        return a.VipIntegralFlow(aCardNo, aDateFrom, aDateTo, aPageIndex, aPageSize, aList, aErro);
    });
}

int TOxaHelper::CouponCodeGet(int aPlatId, const QString &aCouponNo, TOXACoupon &aCoupon, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.CouponCodeGet(aCouponNo, aCoupon, aErro); });
}

int TOxaHelper::CouponCodeUse(int aPlatId, const QString &aCouponNo, const QString &aOperId, QString &aErro)
{
    return Business(aPlatId, aErro, [&](IOxaAdapter &a) { return a.CouponCodeUse(aCouponNo, aOperId, aErro); });
}

// Asks for page 1 alone, with PageSize as the limit. For later pages call VipIntegralFlow with the
// page index.
int TOxaHelper::VipIntegralFlow2(int aPlatId, const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                 TOXAVipIntegralList &aList, QString &aErro)
{
    return VipIntegralFlow(aPlatId, aCardNo, aDateFrom, aDateTo, 1, TOxaAdapterBase::PageSize, aList, aErro);
}

} // namespace vantora
