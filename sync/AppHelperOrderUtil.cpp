// TAppHelper's order road: the order and refund pulls, their writers, the hand-over to the till
// and the orders kept for fetching again by their number.
#include "foundation/KvLibDateUtil.h"
#include "foundation/KvMaskUtil.h"
#include "foundation/KvRTTIHelperUtil.h"
#include "platform/OxaHelperUtil.h"
#include "sync/AppHelperUtil.h"
#include "sync/DMUnit.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <thread>

namespace vantora {

namespace {

QString S(const char *aText)
{
    return QString::fromUtf8(aText);
}

// Between what could not be stored and the connection's text, in the log and the hint.
const QString LostLink = S("存储中断，数据库连接已断开：");
const QString GaveUp = S("存储中断，数据库超时或死锁（不是拒绝数据，下次拉取再存）：");

// The same for a store that ended without the back office's refusal.
const QString &NotStored(TWrite aWhy)
{
    return aWhy == TWrite::Transient ? GaveUp : LostLink;
}

// A time as the log and the kept windows name it.
QString TimeText(TDateTime aTime)
{
    return TkvLibDate::GetFormat(aTime, S("yyyy-MM-dd HH:mm:ss"));
}

// Drives one window's pull: asks the facade's aNext for page after page while the pull goes on and
// hands each page with rows to aStore(page, erro), whose false ends the pull with -1 and its text.
// Only a page the adapter gave with 1 is stored: an order of a failed page may lack its parts.
template<class TPull, class TPage, class FStore>
int DrivePull(int aPlatId, int (*aNext)(int, TPull &, TPage &, QString &), TPull &aPull, QString &aErro,
              FStore &&aStore)
{
    while (aPull.More()) {
        TPage page;
        const int result = aNext(aPlatId, aPull, page, aErro);
        if (result != 1)
            return result;
        if (!page.Flist.empty() && !aStore(page, aErro))
            return -1;
    }
    return 1;
}

// Smart retail's refund list keeps to no window: every request reads the shop's whole history.
bool RefundListWhole(int aPlatId)
{
    return aPlatId == TOxaHelper::PlatEC;
}

} // namespace

void TAppHelper::Sleep(int aMs) const
{
    if (FSleep)
        FSleep(aMs);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(aMs));
}

// ---- writers ------------------------------------------------------------------------------------------------

TWrite TAppHelper::SaveOrder(const TOXAOrderInfo &aObj, QString &aErro)
{
    // A pulled order never overwrites its refund state, the back office's numbers or its binding.
    // Its head is matched without the store: an order the platform gives to another store moves its
    // one row there, keeping its sale number, instead of leaving a stale row in trade beside a new one.
    const auto write = [&] {
        return Write(aObj, S("ecp_t_order"), S("soft_id,plat_id,mrch_id,shop_id,order_no"),
                     S("refund_no,refund_type,refund_status,refund_status_desc,refund_apply_date,refund_amt,"
                       "refund_reason,refund_date,soft_order_no,soft_refund_no,branch_no,store_no,jh_no,oper_id"),
                     1, false, {S("准备更新订单SQL失败："), S("更新订单到数据库失败："), true, true, true}, aErro);
    };
    const TWrite w = write();
    if (w != TWrite::Refused)
        return w;
    // A database written before may hold rows of two stores for the order, which one row cannot
    // move onto: they are joined into the one the hand-over judges, and the order is written again.
    QString erro;
    const TWrite joined = AppDM->JoinOrderHeads(erro, aObj.Fplat_id, aObj.Fmrch_id, aObj.Fshop_id, aObj.Forder_no);
    if (joined == TWrite::Refused)
        return w;
    if (joined != TWrite::Written) {
        aErro = erro;
        return joined;
    }
    aErro.clear();
    return write();
}

TWrite TAppHelper::SaveOrderDetail(const TOXAOrderDetail &aObj, QString &aErro)
{
    return Write(aObj, S("ecp_t_order_detail"), S("plat_id,mrch_id,order_no,spu_id,sku_id"), S("soft_return_id"), 1,
                 false, {S("更新订单到数据库前，获取SQL失败："), S("更新订单明细到数据库失败："), true, true, true},
                 aErro);
}

TWrite TAppHelper::SaveOrderPay(const TOXAOrderPay &aObj, QString &aErro)
{
    return Write(aObj, S("ecp_t_order_pay"), S("soft_id,plat_id,mrch_id,order_no,pay_id"), QString(), 0, false,
                 {S("更新支付到数据库前，获取SQL失败："), S("更新订单支付到数据库失败："), true, true, true}, aErro);
}

TWrite TAppHelper::SaveRefundOrder(const TOXARefundOrderDetail &aObj, QString &aErro)
{
    QString erro;
    const QString sql =
        TKvRttiHelper::GetUpdateSql(aObj, S("ecp_t_order"), S("soft_id,plat_id,mrch_id,shop_id,order_no"),
                                    S("refund_no,refund_type,refund_status,refund_status_desc,refund_apply_date,refund_"
                                      "amt,refund_reason,refund_date"),
                                    0, erro, AppDM->FDConnection().Widths());
    if (sql.isEmpty()) {
        aErro = S("准备更新维权单SQL失败：") + erro;
        Log(aErro, true);
        return TWrite::Refused;
    }
    // An update only: a refund of an order not stored yet changes nothing.
    const TWrite w = AppDM->SqlWrite(erro, sql);
    if (w == TWrite::Refused) {
        aErro = S("更新维权单到数据库失败：") + erro;
        Log(aErro + S("\r\n") + sql, true);
    } else if (w != TWrite::Written) {
        aErro = erro;
    }
    return w;
}

TWrite TAppHelper::StoreOrder(TOXAOrder &aOrder, QString &aErro)
{
    const qint64 softId = AppVar->SoftId.v();
    TOXAOrderInfo &head = aOrder.FOrder;
    head.Fsoft_id = double(softId);
    // One transaction on the main connection: the hand-over sees an order whole or not at all,
    // and a failure leaves nothing behind for the next pull to meet. The connection's lock keeps
    // other threads' statements out of it.
    IConnection &conn = AppDM->FDConnection();
    const TDBConnSettings settings = AppVarConnSettings(); // before the connection's lock, as elsewhere
    std::lock_guard<std::recursive_mutex> g(conn.Lock());
    const auto written = [&] {
        for (const auto &line : aOrder.FOrderDetail) {
            if (!line)
                continue;
            line->Fsoft_id = double(softId);
            line->Forder_no = head.Forder_no;
            if (const TWrite w = SaveOrderDetail(*line, aErro); w != TWrite::Written)
                return w;
        }
        for (const auto &pay : aOrder.FOrderPay) {
            if (!pay)
                continue;
            pay->Fsoft_id = double(softId);
            pay->Forder_no = head.Forder_no;
            if (const TWrite w = SaveOrderPay(*pay, aErro); w != TWrite::Written)
                return w;
        }
        if (const TWrite w = SaveOrder(head, aErro); w != TWrite::Written)
            return w;
        // With the order, so that a restore or a rollback takes its mark along.
        return AppDM->SetOrderMark(aErro, head.Fplat_id, head.Fmrch_id, head.Fshop_id, head.Forder_no, aOrder.FRowMark);
    };
    const auto once = [&] {
        QString erro;
        if (!AppDM->CheckAndConn(aErro, settings, &conn))
            return TWrite::NoSession;
        if (const TAnswer a = conn.StartTransaction(erro); a != TAnswer::Done) {
            aErro = S("开始订单事务失败：") + erro;
            Log(aErro, true);
            return AsWrite(a);
        }
        TWrite w = written();
        if (w == TWrite::Written) {
            const TAnswer a = conn.Commit(erro);
            if (a == TAnswer::Done)
                return w;
            w = AsWrite(a);
            aErro = S("提交订单事务失败：") + erro;
            Log(aErro, true);
        }
        QString undo;
        if (conn.Rollback(undo) != TAnswer::Done)
            Log(S("回滚订单事务失败：") + undo, true);
        return w;
    };
    TWrite w = once();
    if (w == TWrite::Transient) {
        // The server gave the transaction up, not its data (a deadlock victim, a time-out): once more.
        Log(S("订单[") + head.Forder_no + S("]的事务遇数据库超时或死锁，重试一次：") + aErro, true);
        aErro.clear();
        w = once();
    }
    return w;
}

// ---- order pull ---------------------------------------------------------------------------------------------

THandOverKey TAppHelper::HandOverShop(int aPlatId, const QString &aMrchId, const QString &aShopId) const
{
    return {AppVar->SoftId.v(), aPlatId, aMrchId, aShopId, QString()};
}

void TAppHelper::AutoHandOver(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aProgress,
                              const QString &aOrderNo, QString &aErro)
{
    ShowAppHint(aProgress + S("正在自动同步到收银系统..."));
    const int r = ECPOrdToPosData(aPlatId, aMrchId, aShopId, aOrderNo, aErro);
    NoteHandOver(HandOverShop(aPlatId, aMrchId, aShopId).Of(aOrderNo), r, aErro);
    if (r >= 0)
        return; // 0: not finished yet, or handed over before
    Log(aProgress + S("订单：") + aOrderNo + S("同步到收银系统失败：") + aErro, true);
    ShowAppHint(aProgress + S("同步到收银系统失败：") + aErro);
}

void TAppHelper::NoteHandOver(const THandOverKey &aKey, int aResult, const QString &aErro)
{
    if (aResult >= 0) {
        FHandOverRetries.Taken(aKey);
        return;
    }
    if (FHandOverRetries.Failed(aKey) == HandOverLogAfter)
        Log(S("订单[") + aKey.OrderNo + S("]已连续") + QString::number(HandOverLogAfter) +
                S("次未能转入收银系统，最后更新后") + QString::number(HandOverRetryDays) +
                S("天内仍会间隔重试，此后请在订单页手动转入：") + aErro,
            true);
}

void TAppHelper::HandOverMissedOrders(int aPlatId, const QString &aMrchId, const QString &aShopId)
{
    if (!AppVar->IsAutoSendOrderToSoft.v())
        return;
    QStringList owed;
    QString erro;
    if (!AppDM->GetOrdersToHandOver(erro, aPlatId, aMrchId, aShopId,
                                    TDateTime::FromQDateTime(FHandOverRetries.OwedSince()), owed))
        return; // logged; asked again at the next pull
    const THandOverKey shop = HandOverShop(aPlatId, aMrchId, aShopId);
    for (const QString &no : FHandOverRetries.Due(shop, owed)) {
        const int r = ECPOrdToPosData(aPlatId, aMrchId, aShopId, no, erro);
        NoteHandOver(shop.Of(no), r, erro);
        if (r == 1)
            Log(S("订单[") + no + S("]补转入收银系统成功."), true);
        else if (r < 0)
            Log(S("订单[") + no + S("]补转入收银系统失败：") + erro);
    }
}

void TAppHelper::RefetchKeptOrders(int aPlatId, const QString &aMrchId, const QString &aShopId, QSet<QString> &aKept)
{
    QStringList kept;
    QString erro;
    if (!AppDM->GetRefetchOrders(erro, aPlatId, aMrchId, aShopId, kept))
        return; // the window's pull meets them again
    const QString title = PlatTitle(aPlatId);
    for (const QString &no : kept) {
        aKept.insert(no);
        TOXAOrderList one;
        QString e;
        if (TOxaHelper::OrderGet(aPlatId, aMrchId, aShopId, no, one, e) != 1 || one.Flist.empty() || !one.Flist[0]) {
            Log(S("待重取订单[") + no + S("]仍未取到：") + MaskSecrets(e));
            continue;
        }
        TOXAOrder &order = *one.Flist[0];
        if (const TWrite w = StoreOrder(order, e); w != TWrite::Written) {
            Log(S("待重取订单[") + no + S("]") + (w == TWrite::Refused ? S("存储失败：") : NotStored(w)) + e, true);
            continue;
        }
        Log(S("待重取订单[") + no + S("]已取到并存储."), true);
        if (AppVar->IsAutoSendOrderToSoft.v())
            AutoHandOver(aPlatId, aMrchId, aShopId, S("重取") + title + S("订单[") + no + S("]"),
                         order.FOrder.Forder_no, e);
        // Its refunds came while it was not stored and found no row: they are pulled once from the
        // order's creation on, one refused set apart with that window. Until they are in, the order
        // stays kept (stored again, harmless).
        if (ECPRefundOrderPull(aPlatId, aMrchId, aShopId, order.FOrder.Forder_date, Now(), e, {{no}, {}}, true) !=
            TPulled::Whole) {
            Log(S("待重取订单[") + no + S("]的维权单未能拉取或存储，下次重取：") + e, true);
            continue;
        }
        AppDM->DeleteRefetchOrder(e, aPlatId, aMrchId, aShopId, no); // kept: stored again next time, no harm
    }
}

void TAppHelper::RefetchKeptRefunds(int aPlatId, const QString &aMrchId, const QString &aShopId, QSet<QString> &aKept)
{
    QList<TAppDM::TKeptRefund> kept;
    QString erro;
    if (!AppDM->GetRefetchRefunds(erro, aPlatId, aMrchId, aShopId, kept))
        return; // the windows' pulls meet them again
    // The refunds of one window are fetched again with one pull of it.
    QMap<QPair<qint64, qint64>, TKeptApart> windows;
    for (const TAppDM::TKeptRefund &r : kept) {
        aKept.insert(r.RefundNo);
        windows[{r.PullStart.ToMSecs(), r.PullEnd.ToMSecs()}].Refunds.insert(r.RefundNo);
    }
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        QString e;
        if (ECPRefundOrderPull(aPlatId, aMrchId, aShopId, TDateTime::FromMSecs(it.key().first),
                               TDateTime::FromMSecs(it.key().second), e, it.value(), true) == TPulled::Failed)
            Log(S("待重取维权单未能拉取，下次重取：") + e, true);
    }
}

bool TAppHelper::NoteRefusal(const TRefusalKey &aKey, const QString &aOrderNo, const QString &aErro,
                             const QString &aWhat)
{
    if (!FRefusals.Refused(aKey))
        return false;
    QString erro;
    if (!AppDM->AddRefetchOrder(erro, aKey.PlatId, aKey.MrchId, aKey.ShopId, aOrderNo, MaskSecrets(aErro)))
        return false; // asked again at the next refusal
    FRefusals.SetApart(aKey);
    Log(aWhat + S("，已记入待重取订单表ecp_t_order_refetch，此后按单号重取：") + MaskSecrets(aErro), true);
    return true;
}

bool TAppHelper::NoteRefundRefusal(TRefundRefusal aVerdict, const TRefusalKey &aKey, const QString &aOrderNo,
                                   TDateTime aUpStart, TDateTime aUpEnd, bool aRefetch, const QString &aErro)
{
    if (aVerdict == TRefundRefusal::NotCounted)
        return true;
    if (aVerdict == TRefundRefusal::Counted)
        return false;
    QString erro;
    const bool kept = AppDM->AddRefetchRefund(erro, aKey.PlatId, aKey.MrchId, aKey.ShopId,
                                              {aKey.No, aOrderNo, MaskSecrets(aErro), aUpStart, aUpEnd});
    if (aVerdict == TRefundRefusal::Moved)
        return true; // kept apart still; unrecorded, it keeps the window it came from before
    if (!kept)
        return false; // asked again at the next refusal
    FRefusals.SetApart(aKey);
    Log(S("订单[") + aOrderNo + S("]的维权单[") + aKey.No + S("]") +
            (aRefetch ? S("随订单重取时存储被拒绝")
                      : S("连续") + QString::number(OrderRefetchAfter) + S("次存储被拒绝")) +
            S("，已记入待重取维权单表ecp_t_refund_refetch，此后按原时段重取：") + MaskSecrets(aErro),
        true);
    return true;
}

bool TAppHelper::KeepUnreadOrders(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                  const QList<QPair<QString, QString>> &aUnread, QString &aErro)
{
    for (const auto &[no, why] : aUnread) {
        // The reader's reason stays with it: the platform's data must change before it reads.
        const QString reason = S("订单无法读取：") + MaskSecrets(why);
        if (!AppDM->AddRefetchOrder(aErro, aPlatId, aMrchId, aShopId, no, reason))
            return false;
        Log(S("订单[") + no + S("]无法读取，已记入待重取订单表ecp_t_order_refetch，此后按单号重取：") + reason, true);
    }
    return true;
}

bool TAppHelper::KeepUnreadRefunds(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                   const QList<TOxaRefundPull::TUnread> &aUnread, TDateTime aUpStart, TDateTime aUpEnd,
                                   const TKeptApart &aKept, bool aRefetch, QString &aErro)
{
    for (const TOxaRefundPull::TUnread &u : aUnread) {
        if (aRefetch && !aKept.Orders.contains(u.OrderNo) && !aKept.Refunds.contains(u.RefundNo))
            continue;
        // The reader's reason stays with it: the platform's data must change before it reads. Kept
        // already, it now comes from this window.
        const QString reason = S("维权单无法读取：") + MaskSecrets(u.Why);
        if (!AppDM->AddRefetchRefund(aErro, aPlatId, aMrchId, aShopId,
                                     {u.RefundNo, u.OrderNo, reason, aUpStart, aUpEnd}))
            return false;
        FRefusals.SetApart({TRefusalKind::Refund, aPlatId, aMrchId, aShopId, u.RefundNo});
        if (!aKept.Refunds.contains(u.RefundNo))
            Log(S("订单[") + u.OrderNo + S("]的维权单[") + u.RefundNo +
                    S("]无法读取，已记入待重取维权单表ecp_t_refund_refetch，此后按原时段重取：") + reason,
                true);
    }
    return true;
}

QString TAppHelper::KeptOrdersNote(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro)
{
    QList<QPair<QString, QString>> orders;
    QList<TAppDM::TKeptRefund> refunds;
    if (!AppDM->GetRefetchFailures(aErro, aPlatId, aMrchId, aShopId, orders) ||
        !AppDM->GetRefetchRefunds(aErro, aPlatId, aMrchId, aShopId, refunds))
        return QString();
    aErro.clear();
    QStringList notes;
    if (!orders.isEmpty())
        notes.append(S("有") + QString::number(orders.size()) +
                     S("个订单待存储（按单号重取中，存入前不转入收银系统），订单[") + orders.first().first + S("]：") +
                     orders.first().second);
    // What is missing is the refund: its order is stored, and the till takes it as any other. Its
    // number comes first, where a one-line footer still shows it.
    if (!refunds.isEmpty())
        notes.append(S("有") + QString::number(refunds.size()) + S("个维权单待存储，维权单[") +
                     refunds.first().RefundNo + S("]（订单") + refunds.first().OrderNo +
                     S("）按原时段重取中，其订单已存储，转入收银系统不受影响：") + refunds.first().FailErro);
    return notes.join(S("；"));
}

void TAppHelper::ShowKeptOrders(int aPlatId, const QString &aMrchId, const QString &aShopId)
{
    QString erro;
    const QString note = KeptOrdersNote(aPlatId, aMrchId, aShopId, erro);
    if (erro.isEmpty()) // unread, the note standing stays
        DoAppHint(KeptOrdersHintType, note);
}

void TAppHelper::LostSession(const QString &aWhat, const QString &aErro, TWrite aWhy)
{
    const QString why = aWhat + NotStored(aWhy) + aErro;
    Log(why, true);
    ShowAppHint(why);
}

int TAppHelper::ECPOrderPull(int aPlatId, const QString &aMrchId, const QString &aShopId, TDateTime aUpStart,
                             TDateTime aUpEnd, QString &aErro, TDateTime *aReached, TDateTime *aNewest,
                             bool aEveryOrder)
{
    ShowAppHint(S("正在请求") + PlatTitle(aPlatId) + S("订单..."));
    TKeptApart kept;
    try {
        RefetchKeptOrders(aPlatId, aMrchId, aShopId, kept.Orders);
    } catch (const std::exception &e) {
        Log(S("重取待存储订单出错：") + QString::fromUtf8(e.what()), true);
    }
    const TPullSpans::TShop shop{aPlatId, aMrchId, aShopId};
    // The rows of the whole window that the back office refused and that are not set apart yet.
    TRefused refused;
    ReadKeptWindows(aPlatId, aMrchId, aShopId, kept, refused);
    // The window starts a look-back before the stamp: an order that showed up late in the
    // platform's lists is met again. A second read is harmless: the writers are keyed and the
    // till is guarded by the sale number.
    TOrderWindow window(aUpStart, aUpEnd, qint64(PullLookBackSecs) * 1000, FPullSpans.SpanMs(shop));
    TDateTime newest;
    bool asked = false;
    while (const std::optional<TOrderWindow::TPart> part = window.Next()) {
        // The list's requests of one window are paced as its pages are.
        if (asked)
            Sleep(TOxaAdapterBase::PagePauseMs);
        asked = true;
        TPartRead read;
        const TPulled pulled = PullWindowPart(aPlatId, aMrchId, aShopId, part->From, part->To, part->OnePage, kept,
                                              aEveryOrder, refused, aErro, &read, aUpStart);
        window.Said(read.Pages, read.FirstRows, pulled == TPulled::Over);
        if (pulled == TPulled::Over)
            continue;
        if (pulled == TPulled::Failed) {
            FPullSpans.Failed(shop, part->SpanFrom, part->To);
            window.Failed();
            break;
        }
        if (read.Newest.ToMSecs() > newest.ToMSecs())
            newest = read.Newest;
        bool whole = pulled == TPulled::Whole;
        // A list over a page may change between its pages or give its ties in another order on each:
        // its count and order are not taken on trust, only two readings that agree.
        if (read.OverAPage) {
            const TOrderWindow::TReading r = window.Read(read.Listed, read.Repeated);
            if (r == TOrderWindow::TReading::Again)
                continue;
            if (r == TOrderWindow::TReading::Passed) {
                const QString span = TimeText(part->From) + S("至") + TimeText(part->To);
                QString e;
                const bool keptWindow = AppDM->KeepWindow(
                    e, aPlatId, aMrchId, aShopId,
                    {S("时段") + span, part->From, part->To, S("订单列表多次读取不一致"), Now(), Now()});
                Log(S("订单时段[") + span + S("]的列表") + QString::number(TOrderWindow::ReadingsMax) +
                        S("次读取不一致，已读到的订单已存储") +
                        (keptWindow ? S("，该时段已记入待重读时段表ecp_t_window_refetch，此后重读")
                                    : S("，记入待重读时段表失败：") + e),
                    true);
                whole = whole && keptWindow;
            }
        }
        FPullSpans.Whole(shop);
        window.In(whole);
    }
    if (window.Bounded())
        Log(S("[拉取订单]本次拉取已达") + QString::number(window.Bound()) + S("个分段的上限，下次从") +
                TimeText(window.Reached()) + S("继续."),
            true);
    const bool pulled = window.Pulled();
    const bool taken = window.Taken();
    const TDateTime reached = window.Reached();
    // A window pulled through ends the counts of the rows it no longer refused.
    if (pulled)
        FRefusals.WindowWhole(TRefusalKind::Order, aPlatId, aMrchId, aShopId, refused.Orders);
    ShowKeptOrders(aPlatId, aMrchId, aShopId);
    if (aReached)
        *aReached = reached;
    if (aNewest)
        *aNewest = newest;
    return pulled && taken ? 1 : -1;
}

TOxaOrderPull::TNumberless TAppHelper::MetNumberless(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                                     const QString &aKey, TDateTime aFrom, TDateTime aTo)
{
    using TSaid = TOxaOrderPull::TNumberless;
    QList<TAppDM::TKeptWindow> windows;
    QString erro;
    if (!AppDM->GetKeptWindows(erro, aPlatId, aMrchId, aShopId, windows))
        return TSaid::Held; // logged; met again at the next pull
    const auto it =
        std::find_if(windows.cbegin(), windows.cend(), [&](const TAppDM::TKeptWindow &w) { return w.RowKey == aKey; });
    const TDateTime now = Now();
    const QString why = S("订单列表中有无订单号的订单行");
    if (it == windows.cend())
        return AppDM->KeepWindow(erro, aPlatId, aMrchId, aShopId, {aKey, aFrom, aTo, why, now, TDateTime()})
                   ? TSaid::FirstMet
                   : TSaid::Held;
    if (!it->PassDate.IsNull())
        return TSaid::PassedOn;
    if (now.ToMSecs() - it->ParkDate.ToMSecs() < qint64(NumberlessPassMinutes) * 60'000)
        return TSaid::Held;
    // Its window is read again for a day: a row that gets its number later is stored then.
    if (!AppDM->KeepWindow(erro, aPlatId, aMrchId, aShopId, {aKey, aFrom, aTo, why, it->ParkDate, now}))
        return TSaid::Held;
    return TSaid::Passed;
}

void TAppHelper::ReadKeptWindows(int aPlatId, const QString &aMrchId, const QString &aShopId, const TKeptApart &aKept,
                                 TRefused &aRefused)
{
    QList<TAppDM::TKeptWindow> windows;
    QString erro;
    if (!AppDM->GetKeptWindows(erro, aPlatId, aMrchId, aShopId, windows))
        return; // logged; read at the next pull
    const qint64 now = Now().ToMSecs();
    for (const TAppDM::TKeptWindow &w : windows) {
        QString e;
        const QString span = TimeText(w.PullStart) + S("至") + TimeText(w.PullEnd);
        if (now - w.ParkDate.ToMSecs() >= qint64(KeptWindowDays) * 86'400'000) {
            if (AppDM->DeleteKeptWindow(e, aPlatId, aMrchId, aShopId, w.RowKey))
                Log(S("待重读订单时段[") + span + S("]已重读") + QString::number(KeptWindowDays) +
                        S("天仍未完整读取，不再重读：") + w.FailErro,
                    true);
            continue;
        }
        if (w.PassDate.IsNull() || w.PullStart.IsNull())
            continue; // its row still holds its page: the window's own pull meets it
        Sleep(TOxaAdapterBase::PagePauseMs);
        TPartRead read;
        const TPulled r =
            PullWindowPart(aPlatId, aMrchId, aShopId, w.PullStart, w.PullEnd, false, aKept, false, aRefused, e, &read);
        if (r == TPulled::Whole && !read.Repeated && !read.Broken && !read.Numberless &&
            AppDM->DeleteKeptWindow(e, aPlatId, aMrchId, aShopId, w.RowKey))
            Log(S("待重读订单时段[") + span + S("]已完整读取."), true);
    }
}

int TAppHelper::ECPOrderSync(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro)
{
    const QString flag = S("ecp_t_order");
    aErro.clear();
    const TDateTime last = AppDM->GetTransDate(aErro, aPlatId, aMrchId, aShopId, flag);
    if (!aErro.isEmpty())
        return 0;
    int result = 1;
    // A clock set back while no reply told the difference yet: the look-back is pulled again.
    TDateTime now = PlatformNow();
    if (now.ToMSecs() < last.ToMSecs())
        now = last;
    TDateTime ordersIn; // how far the orders went in whole, whatever the stamp may show
    for (const auto &[from, to] : TPullSpans::Windows(last, now)) {
        TDateTime reached, newest;
        int r = 0;
        {
            TNetDateScope dates(*FClock);
            r = ECPOrderPull(aPlatId, aMrchId, aShopId, from, to, aErro, &reached, &newest);
            if (reached.ToMSecs() > ordersIn.ToMSecs())
                ordersIn = reached;
            // Only as far as the platform's own data shows: the newest change its rows showed; a window
            // that listed none, its earliest reply's time less the look-back, and never the PC's time
            // either. A reply's clock is one node's: it never moves the stamp past a row.
            TDateTime shown = newest;
            if (const QDateTime first = dates.First(); first.isValid() && newest.IsNull()) {
                const qint64 at = std::min(TDateTime::FromQDateTime(first).ToMSecs(),
                                           TDateTime::FromQDateTime(FClock->Now()).ToMSecs());
                const TDateTime replied = TDateTime::FromMSecs(at - qint64(PullLookBackSecs) * 1000);
                if (replied.ToMSecs() > shown.ToMSecs())
                    shown = replied;
            }
            // A window of a catch-up that ends a week before the last is long settled.
            if (to.ToMSecs() == now.ToMSecs() && shown.ToMSecs() < reached.ToMSecs())
                reached = shown;
            if (FPlatformClock.Seen(dates)) {
                const QString note = FPlatformClock.Note();
                Log(note.isEmpty() ? S("本机时钟与网店平台的时间已相差在1分钟内.") : note, true);
                DoAppHint(ClockNoteHintType, note);
            }
        }
        QString setErro;
        if (reached.ToMSecs() > from.ToMSecs() &&
            !AppDM->SetTransDate(setErro, aPlatId, aMrchId, aShopId, flag, reached))
            Log(S("[拉取订单]写入最后拉取时间出错：") + setErro, true);
        if (r < 0) {
            result = -1;
            break;
        }
    }
    ECPRefundSync(aPlatId, aMrchId, aShopId, last, ordersIn);
    return result;
}

int TAppHelper::ECPRefundPull(int aPlatId, const QString &aMrchId, const QString &aShopId, TDateTime aUpStart,
                              TDateTime aUpEnd, QString &aErro)
{
    TKeptApart kept;
    try {
        QString erro;
        // A refund of an order kept apart comes again with its order.
        if (QStringList orders; AppDM->GetRefetchOrders(erro, aPlatId, aMrchId, aShopId, orders))
            kept.Orders = QSet<QString>(orders.cbegin(), orders.cend());
        // The whole list meets the kept refunds itself: a pull of the windows they came from would
        // read all of it again for each.
        if (RefundListWhole(aPlatId)) {
            QList<TAppDM::TKeptRefund> refunds;
            if (AppDM->GetRefetchRefunds(erro, aPlatId, aMrchId, aShopId, refunds))
                for (const TAppDM::TKeptRefund &r : refunds)
                    kept.Refunds.insert(r.RefundNo);
        } else {
            RefetchKeptRefunds(aPlatId, aMrchId, aShopId, kept.Refunds);
        }
    } catch (const std::exception &e) {
        Log(S("重取待存储维权单出错：") + QString::fromUtf8(e.what()), true);
    }
    Sleep(RefundPullPauseMs);
    // The look-back of the orders' windows, for the same reason.
    const TDateTime start =
        aUpStart.IsNull() ? aUpStart : TDateTime::FromMSecs(aUpStart.ToMSecs() - qint64(PullLookBackSecs) * 1000);
    QSet<QString> refused;
    const TPulled r = ECPRefundOrderPull(aPlatId, aMrchId, aShopId, start, aUpEnd, aErro, kept, false, &refused);
    if (r != TPulled::Failed)
        FRefusals.WindowWhole(TRefusalKind::Refund, aPlatId, aMrchId, aShopId, refused);
    // A list that keeps failing (an app never granted the refund interface) holds no order back:
    // the operator is told until it reads again.
    DoAppHint(RefundNoteHintType,
              r == TPulled::Failed
                  ? S("维权单拉取失败（订单照常拉取和转入收银系统，维权单下次再拉）：") + MaskSecrets(aErro)
                  : QString());
    ShowKeptOrders(aPlatId, aMrchId, aShopId);
    return r == TPulled::Whole ? 1 : -1;
}

void TAppHelper::ECPRefundSync(int aPlatId, const QString &aMrchId, const QString &aShopId, TDateTime aOrdersFrom,
                               TDateTime aOrdersIn)
{
    const QString flag = S("ecp_t_refund");
    QString erro;
    const TDateTime last = AppDM->GetTransDate(erro, aPlatId, aMrchId, aShopId, flag);
    if (!erro.isEmpty())
        return; // logged; the next pass asks again
    TDateTime orders = AppDM->GetTransDate(erro, aPlatId, aMrchId, aShopId, S("ecp_t_order"));
    if (!erro.isEmpty())
        return;
    // The orders' stamp waits for the platform's rows to show time moving; what went in whole is in.
    if (aOrdersIn.ToMSecs() > orders.ToMSecs())
        orders = aOrdersIn;
    const TDateTime now = PlatformNow();
    const qint64 nowMs = now.ToMSecs();
    if (RefundListWhole(aPlatId)) {
        // The whole list at a pace of its own, whatever it holds; a clock set back does not wait.
        const qint64 since = nowMs - last.ToMSecs();
        if (!last.IsNull() && since >= 0 && since < qint64(RefundListPaceSecs) * 1000)
            return;
        // Noted before the read: a list that fails part way is not read again at every pass.
        if (!AppDM->SetTransDate(erro, aPlatId, aMrchId, aShopId, flag, now))
            return;
        ECPRefundPull(aPlatId, aMrchId, aShopId, last, now, erro);
        return;
    }
    // From the refunds' own stamp (a shop that has none yet: from where the orders stood) up to
    // where the orders went in, a bounded window a pass: a list that keeps failing costs the same
    // request at every pass, and a refund of an order not stored yet is not passed.
    const qint64 backMs = qint64(TPullSpans::WindowHours) * 3600 * 1000;
    const qint64 fromMs = !last.IsNull()          ? last.ToMSecs()
                          : !aOrdersFrom.IsNull() ? aOrdersFrom.ToMSecs()
                                                  : nowMs - backMs;
    const qint64 toMs = std::min({nowMs, orders.IsNull() ? nowMs : orders.ToMSecs(), fromMs + backMs});
    if (toMs <= fromMs)
        return;
    TDateTime reached = TDateTime::FromMSecs(toMs);
    {
        TNetDateScope dates(*FClock);
        if (ECPRefundPull(aPlatId, aMrchId, aShopId, TDateTime::FromMSecs(fromMs), reached, erro) != 1)
            return;
        if (const QDateTime first = dates.First(); first.isValid()) {
            const TDateTime platform = TDateTime::FromQDateTime(first);
            if (platform.ToMSecs() < reached.ToMSecs())
                reached = platform;
        }
    }
    if (reached.ToMSecs() > fromMs && !AppDM->SetTransDate(erro, aPlatId, aMrchId, aShopId, flag, reached))
        Log(S("[拉取维权单]写入最后拉取时间出错：") + erro, true);
}

TAppHelper::TPulled TAppHelper::PullWindowPart(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                               TDateTime aUpStart, TDateTime aUpEnd, bool aOnePage,
                                               const TKeptApart &aKept, bool aEveryOrder, TRefused &aRefused,
                                               QString &aErro, TPartRead *aRead, TDateTime aStamp)
{
    const QString title = PlatTitle(aPlatId);
    bool ok = false;
    bool pulled = false;
    QStringList passed; // list rows without a number, passed over at this pull
    try {
        TOxaOrderPull pull(aMrchId, aShopId, aUpStart, aUpEnd);
        pull.FSkip = aKept.Orders;
        pull.FOnePage = aOnePage;
        // The counts are only noted: a part over a page is split, or read again and the readings
        // compared, whatever the total says.
        pull.FGuard.FNoteOnly = true;
        bool numberless = false;
        pull.FNumberless = [&](const QString &aChanged) {
            numberless = true;
            if (aStamp.IsNull())
                return TOxaOrderPull::TNumberless::PassedOn; // a kept window read again: counted by its own
            const QString key =
                aChanged.isEmpty() ? S("无单号，时段起") + TimeText(aStamp) : S("无单号，变更于") + aChanged;
            return MetNumberless(aPlatId, aMrchId, aShopId, key, aUpStart, aUpEnd);
        };
        // The marks of each page are read from the database the orders go into, beside them.
        if (!aEveryOrder)
            pull.FStoredOf = [&](const QStringList &aNos) {
                QHash<QString, quint64> marks;
                QString e;
                AppDM->GetOrderMarks(e, aPlatId, aMrchId, aShopId, aNos, marks); // logged; unread, all are read
                return marks;
            };
        const QString done = S("请求") + title + S("订单成功，[");
        int read = 0;
        // Orders of this pull the back office refused and that are not kept apart yet: the window
        // is pulled again for them, the other orders are stored meanwhile.
        QSet<QString> refused;
        QString refusal;
        // Each page is stored as it comes; the window counts as pulled only once every page is in.
        const auto store = [&](TOXAOrderList &aPage, QString &aPageErro) {
            const int first = read;
            read += int(aPage.Flist.size());
            const QString n = QString::number(read);
            ShowAppHint(done + n + S("]准备存储..."));
            int i = first;
            for (const auto &order : aPage.Flist) {
                ++i;
                if (!order)
                    continue;
                const QString progress = done + n + S("/") + QString::number(i) + S("]");
                ShowAppHint(progress + S("正在存储..."));
                const QString no = order->FOrder.Forder_no;
                const TRefusalKey key{TRefusalKind::Order, aPlatId, aMrchId, aShopId, no};
                switch (const TWrite w = StoreOrder(*order, aPageErro)) {
                case TWrite::Written:
                    FRefusals.Stored(key);
                    if (AppVar->IsAutoSendOrderToSoft.v())
                        AutoHandOver(aPlatId, aMrchId, aShopId, progress, no, aPageErro);
                    continue;
                case TWrite::NoSession:
                case TWrite::Transient:
                    LostSession(progress + S("订单：") + no, aPageErro, w);
                    return false; // no order of the window can go in now
                case TWrite::Refused:
                    break;
                }
                const QString why = progress + S("订单：") + no + S("存储失败：") + aPageErro;
                Log(why, true);
                ShowAppHint(why);
                if (!NoteRefusal(key, no, aPageErro,
                                 S("订单[") + no + S("]连续") + QString::number(OrderRefetchAfter) +
                                     S("次存储被拒绝"))) {
                    refused.insert(no);
                    refusal = aPageErro;
                }
            }
            return true;
        };
        const int pulledResult = DrivePull(aPlatId, &TOxaHelper::OrderPull, pull, aErro, store);
        passed = pull.FPassedOver;
        if (aRead)
            *aRead = {pull.FPages,  pull.FFirstRows, pull.FPages > 1 || pull.FFirstRows >= pull.FGuard.AskedSize(),
                      pull.FListed, pull.FRepeated,  !pull.FGuard.FBroken.isEmpty(),
                      pull.FNewest, numberless};
        if (pulledResult == 1) {
            if (pull.FOverPage)
                return TPulled::Over;
            pulled = true;
            aRefused.Orders.unite(refused);
            ok = refused.isEmpty();
            if (!ok)
                aErro = refusal;
            if (!KeepUnreadOrders(aPlatId, aMrchId, aShopId, pull.FUnread, aErro))
                ok = false;
        } else if (const QString &no = pull.FFailedOrderNo; !no.isEmpty()) {
            NoteRefusal({TRefusalKind::Order, aPlatId, aMrchId, aShopId, no}, no, aErro,
                        S("订单[") + no + S("]详情连续") + QString::number(OrderRefetchAfter) + S("次获取失败"));
        }
    } catch (const std::exception &e) {
        ok = pulled = false;
        aErro = S("拉取订单出错：") + QString::fromUtf8(e.what());
        Log(aErro, true);
    }
    ShowAppHint(S("拉取") + title + S("订单") + (ok ? S("成功") : aErro) +
                (passed.isEmpty() ? QString() : S("；") + passed.join(S("；"))) + S("."));
    if (!pulled)
        return TPulled::Failed;
    return ok ? TPulled::Whole : TPulled::Refused;
}

TAppHelper::TPulled TAppHelper::ECPRefundOrderPull(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                                   TDateTime aUpStart, TDateTime aUpEnd, QString &aErro,
                                                   const TKeptApart &aKept, bool aRefetch, QSet<QString> *aRefused)
{
    const QString word = S("维权单");
    const QString title = PlatTitle(aPlatId);
    TPulled result = TPulled::Failed;
    try {
        TOxaRefundPull pull(aMrchId, aShopId, aUpStart, aUpEnd);
        // Read whole at every pull, the list's unchanged rows are left by their marks.
        const bool marked = RefundListWhole(aPlatId);
        if (QString e; marked && !AppDM->GetRefundMarks(e, aPlatId, aMrchId, aShopId, pull.FStored))
            pull.FStored.clear(); // logged; every refund is written again
        ShowAppHint(S("正在请求") + title + word + S("..."));
        // The fetched list's hint says "维权" where the others repeat their word.
        const QString done = S("请求") + title + S("维权成功，");
        const qint64 softId = AppVar->SoftId.v();
        int read = 0;
        // Refunds of this pull the back office refused that are not set apart: the window is
        // pulled again for them, the other refunds are stored meanwhile.
        QSet<QString> refused;
        QString refusal;
        // Each page is written as it comes, so a window of any size is held one page at a time.
        const auto store = [&](TOXARefundOrderList &aPage, QString &aPageErro) {
            const int first = read;
            read += int(aPage.Flist.size());
            const QString n = QString::number(read);
            ShowAppHint(done + S("准备存储[") + n + S("]..."));
            int i = first;
            for (const auto &row : aPage.Flist) {
                ++i;
                // Fetching again what was set apart, the window's other refunds are its own pulls'.
                if (!row ||
                    (aRefetch && !aKept.Orders.contains(row->Forder_no) && !aKept.Refunds.contains(row->Frefund_no)))
                    continue;
                ShowAppHint(done + S("正在存储[") + n + S("/") + QString::number(i) + S("]..."));
                row->Fsoft_id = double(softId);
                const QString &no = row->Forder_no;
                const QString what = done + S("维权单：") + row->Frefund_no + S("（订单") + no + S("）");
                const TRefusalKey key{TRefusalKind::Refund, aPlatId, aMrchId, aShopId, row->Frefund_no};
                switch (const TWrite w = SaveRefundOrder(*row, aPageErro)) {
                case TWrite::Written:
                    FRefusals.Stored(key);
                    if (QString e; aKept.Refunds.contains(key.No))
                        AppDM->DeleteRefetchRefund(e, aPlatId, aMrchId, aShopId, key.No); // logged; kept on
                    // Unmarked, it is only written again at the next read.
                    if (QString e; marked && pull.FMarks.value(key.No) != 0)
                        AppDM->SetRefundMark(e, aPlatId, aMrchId, aShopId, key.No, no, pull.FMarks.value(key.No));
                    continue;
                case TWrite::NoSession:
                case TWrite::Transient:
                    LostSession(what, aPageErro, w);
                    return false; // no refund of the window can go in now
                case TWrite::Refused:
                    break;
                }
                Log(what + S("存储失败：") + aPageErro, true);
                ShowAppHint(what + S("存储失败：") + aPageErro);
                if (!NoteRefundRefusal(FRefusals.RefundRefused(key, no, aKept, aRefetch), key, no, aUpStart, aUpEnd,
                                       aRefetch, aPageErro)) {
                    refused.insert(row->Frefund_no);
                    refusal = aPageErro;
                }
            }
            return true;
        };
        // Only 1 is a pull: the facade and the adapters also answer 0 for a failure.
        const int pulled = DrivePull(aPlatId, &TOxaHelper::RefundOrderPull, pull, aErro, store);
        if (pull.FUnchanged > 0)
            Log(S("维权单") + QString::number(pull.FUnchanged) + S("个与已存储的相同，未重写."));
        if (pulled == 1) {
            result = refused.isEmpty() ? TPulled::Whole : TPulled::Refused;
            if (aRefused)
                aRefused->unite(refused);
            if (!refused.isEmpty())
                aErro = refusal;
            if (!KeepUnreadRefunds(aPlatId, aMrchId, aShopId, pull.FUnread, aUpStart, aUpEnd, aKept, aRefetch, aErro))
                result = TPulled::Refused;
        }
    } catch (const std::exception &e) {
        result = TPulled::Failed;
        aErro = S("拉取维权单出错：") + QString::fromUtf8(e.what());
        Log(aErro, true);
    }
    DownloadDone(aPlatId, word, result == TPulled::Whole, aErro);
    return result;
}

// ---- hand-over to the till ----------------------------------------------------------------------------------

int TAppHelper::ECPOrdToPosData(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                                QString &aErro)
{
    try {
        std::lock_guard<std::mutex> g(FHandOverLock);
        return OrdToPosData(aPlatId, aMrchId, aShopId, aOrderNo, aErro);
    } catch (const std::exception &e) {
        aErro = S("订单同步到收银系统出错：") + QString::fromUtf8(e.what());
        Log(aErro, true);
        return -1;
    }
}

int TAppHelper::OrdToPosData(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                             QString &aErro)
{
    TKvMemTable row;
    QString erro;
    if (!AppDM->GetOrderInfo(erro, aPlatId, aMrchId, aShopId, aOrderNo, row)) {
        aErro = S("查询订单失败：") + erro;
        return -1;
    }
    if (row.RecordCount() == 0) {
        aErro = S("未找到订单：") + aOrderNo;
        return -1;
    }
    // Rows of two stores an earlier version left: the back office's procedure finds the order by
    // its number alone, so they are joined into the row judged here, at the store written last.
    if (row.RecordCount() > 1) {
        if (AppDM->JoinOrderHeads(erro, aPlatId, aMrchId, aShopId, aOrderNo) != TWrite::Written ||
            !AppDM->GetOrderInfo(erro, aPlatId, aMrchId, aShopId, aOrderNo, row) || row.RecordCount() == 0) {
            aErro = S("合并订单的门店行失败：") + erro;
            return -1;
        }
    }
    const auto value = [&row](const char *aField) {
        return row.Value(0, QString::fromLatin1(aField));
    };
    const qint64 softId = std::llround(value("soft_id").toDouble());
    const qint64 storeId = value("store_id").toLongLong();
    const int status = value("order_status").toInt();
    const double payable = value("payable_amt").toDouble();
    const double payment = value("payment_amt").toDouble();
    QString branch = value("branch_no").toString();
    QString store = value("store_no").toString();
    QString jh = value("jh_no").toString();
    QString oper = value("oper_id").toString();

    // The back office's sale number marks an order it has taken: never a second sale at the till,
    // whether the order comes back in a later window, a retry or from another thread.
    const QString saleNo = value("soft_order_no").toString().trimmed();
    if (!saleNo.isEmpty()) {
        aErro = S("订单已转入收银系统[") + saleNo + S("]，不再重复转入！");
        return 0;
    }
    if (AppDM->CheckOrderSkusApplyed(erro, aPlatId, aMrchId, aShopId, aOrderNo)) {
        aErro = S("订单有未对应线下的商品，请检查！\r\n") + erro;
        return -1;
    }
    if (status != 2) {
        aErro = S("订单不是完成状态！");
        return 0;
    }
    if (payable - payment > 0.000001) {
        aErro = S("该订单“") + aOrderNo + S("”还未支付结算，不能转入线下收银系统！");
        return -1;
    }
    const auto blank = [](const QString &aText) {
        return aText.trimmed().isEmpty();
    };
    const bool fromStore = blank(branch) || blank(store) || blank(jh) || blank(oper);
    if (fromStore && !AppDM->GetStoreOffLine(erro, aPlatId, aMrchId, aShopId, storeId, branch, store, jh, oper)) {
        aErro = S("订单：") + aOrderNo + S("门店[") + QString::number(storeId) + S("]获取线下门店信息失败：") + erro;
        return -1;
    }
    const struct
    {
        const QString &Value;
        const char *Missing;
    } needed[] = {
        {branch, "订单对应的线下门店还未指定发货门店，请到我的店铺对应！"},
        {store, "订单对应的线下门店还未指定发货仓库，请到我的店铺对应！"},
        {jh, "订单对应的线下门店还未指定销售机号，请到我的店铺对应！"},
        {oper, "订单对应的线下门店还未指定收银员，请到我的店铺对应！"},
    };
    for (const auto &n : needed) {
        if (blank(n.Value)) {
            aErro = S(n.Missing);
            return -1;
        }
    }
    const TShopKey key{softId, aPlatId, aMrchId, aShopId};
    if (fromStore && AppDM->SetOrderOffLine(erro, key, aOrderNo, {branch, QString(), store, jh, oper, QString()}) !=
                         TWrite::Written) {
        aErro = S("指定订单发货仓库/机号/操作员出错：") + erro;
        return -1;
    }
    if (AppDM->SoftOrderAdapter(erro, aPlatId, aMrchId, aShopId, aOrderNo) == 1) {
        aErro = S("订单同步到收银系统成功！");
        return 1;
    }
    aErro = S("订单同步到收银系统出错：") + erro;
    return -1;
}

// ---- status texts -------------------------------------------------------------------------------------------

QString TAppHelper::ECPOrderPayOnline(int aPayOnline)
{
    return aPayOnline == 1 ? S("在线支付") : S("线下支付");
}

QString TAppHelper::ECPOrderDeliveryTypeDesc(int aDeliveryType)
{
    switch (aDeliveryType) {
    case 1:
        return S("商家配送");
    case 2:
        return S("到店自提");
    case 4:
        return S("同城限时达");
    default:
        return {};
    }
}

QString TAppHelper::ECPOrderDeliveryStatusDesc(int aDeliveryStatu)
{
    switch (aDeliveryStatu) {
    case 0:
        return S("待发货");
    case 1:
        return S("已发货");
    case 2:
        return S("已收货");
    default:
        return {};
    }
}

QString TAppHelper::ECPOrderRefundStatus(int aRefundStatus)
{
    switch (aRefundStatus) {
    case 1:
        return S("申请退款");
    case 2:
        return S("申请退款退货");
    case 3:
    case 7:
        return S("已退款");
    case 4:
        return S("商家同意，等待退货");
    case 5:
        return S("商家收到退货");
    case 8:
        return S("商家拒绝维权");
    case 9:
        return S("取消维权");
    case 10:
        return S("微盟支付退款中");
    default:
        return {};
    }
}

QString TAppHelper::ECPOrderRefundType(int aRefundType)
{
    switch (aRefundType) {
    case 1:
        return S("退款");
    case 2:
        return S("退货退款");
    default:
        return {};
    }
}

void TAppHelper::ECPOrderStatusDesc(int aStatus, QString &aText)
{
    switch (aStatus) {
    case 1:
        aText = S("交易中");
        break;
    case 2:
        aText = S("交易成功");
        break;
    case 3:
        aText = S("交易关闭");
        break;
    default:
        break;
    }
}

} // namespace vantora
