/*
 * Runs the client's periodic jobs on one background thread: item download, stock upload and order
 * sync, in that order within a pass. AppVar->WorkState steers it: a start request makes Execute
 * call Open, and a stop request is answered between passes. JobStep decides by flag and pass
 * counter whether a job is due, and the jobs work through AppHelper and AppDM and report by Hint
 * and Log. Ending the thread takes Terminate and then WaitFor, as the destructor does.
 */
#include "sync/AppWorkerUtil.h"

#include "foundation/KvLibUtil.h"
#include "sync/AppDMUtil.h"
#include "sync/AppHelperUtil.h"

#include <cmath>
#include <exception>
#include <sstream>

namespace vantora {

namespace {

// A thread id offers no conversion to text other than stream output, hence the string stream.
QString ThreadIdText(std::thread::id aId)
{
    std::ostringstream s;
    s << aId;
    return QString::fromStdString(s.str());
}

QString S(const char *aText)
{
    return QString::fromUtf8(aText);
}

} // namespace

// FWoken is never reset here, so after Wake each later pause returns at once and shutdown is not
// held up. FPoked is used up by one pause; a poke that arrives before the wait begins still cuts
// that wait short.
void TAutoWorker::TRealPause::Pause(int aMs)
{
    std::unique_lock<std::mutex> g(FLock);
    FCond.wait_for(g, std::chrono::milliseconds(aMs), [this] { return FWoken || FPoked; });
    FPoked = false;
}

void TAutoWorker::TRealPause::Wake()
{
    {
        // Setting the flag under the lock keeps it from slipping in between the waiter's check and
        // its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> g(FLock);
        FWoken = true;
    }
    FCond.notify_all();
}

void TAutoWorker::TRealPause::Poke()
{
    {
        std::lock_guard<std::mutex> g(FLock);
        FPoked = true;
    }
    FCond.notify_all();
}

// The thread may enter Execute before the constructor body runs. Members are initialised in order
// of declaration, so in the class FThread has to stand after everything Execute uses.
TAutoWorker::TAutoWorker(TOnAppHint aOnHint, TWorkerPause *aPause, const os::Clock *aClock)
    : FOnHint(std::move(aOnHint))
    , FPause(aPause ? aPause : &FRealPause)
    , FClock(aClock ? aClock : &os::Clock::System())
    , FThread([this] { Execute(); })
{
    // Kept separately because a joined thread no longer reports its id, and the destructor logs it
    // after WaitFor.
    FThreadId = FThread.get_id();
    Log(QStringLiteral("创建成功：") + ThreadIdText(FThreadId));
}

TAutoWorker::~TAutoWorker()
{
    Terminate();
    WaitFor();
    Log(QStringLiteral("释放成功：") + ThreadIdText(FThreadId));
}

void TAutoWorker::Terminate()
{
    // The flag goes first: a thread woken before it was set could start another pass.
    FTerminated = true;
    FPause->Wake();
}

void TAutoWorker::WaitFor()
{
    // The id test keeps the worker from joining itself, and joinable makes a second call harmless.
    if (FThread.joinable() && std::this_thread::get_id() != FThread.get_id())
        FThread.join();
}

void TAutoWorker::Resume()
{
    // Only the built-in pause can be poked; with a pause passed to the constructor this does
    // nothing.
    if (FPause == &FRealPause)
        FRealPause.Poke();
}

void TAutoWorker::SetJobProbe(TJobProbe aProbe)
{
    std::lock_guard<std::mutex> g(FProbeLock);
    FJobProbe = std::move(aProbe);
}

void TAutoWorker::Log(const QString &aLog, bool aIsLog)
{
    TkvLib::Log(QStringLiteral("[线程] ") + aLog, aIsLog, 9);
}

void TAutoWorker::Hint(const QString &aHint) const
{
    if (FOnHint)
        FOnHint(0, aHint + QLatin1Char(' '));
}

// Tests the database and moves the state to 2, or back to 0 on failure. After a failure Execute
// reads 0 and skips the jobs, so there is no further attempt until a new start is requested.
bool TAutoWorker::Open()
{
    Log(QStringLiteral("开启工作线程..."), true);
    QString erro;
    if (!AppDM || !AppDM->CheckConn(erro)) {
        Log(QStringLiteral("开启工作线程失败：数据库帐套连接失败，") + erro, true);
        AppVar->WorkState.SetValue(0);
        return false;
    }
    AppVar->WorkState.SetValue(2);
    Log(QStringLiteral("工作线程开启成功."), true);
    FPause->Pause(OpenPauseMs);
    FOpened = true;
    // Zero means due now, so each enabled job runs in the first pass after opening.
    FItemCounter = FStockCounter = FOrderCounter = 0;
    return true;
}

void TAutoWorker::Execute()
{
    while (!FTerminated) {
        int state = AppVar->WorkState.v();
        if (state == 1 || state == 2) {
            // A start requested while the worker still counts as opened (a Start right after a
            // Stop, before the stop was acknowledged) opens again, so the state reaches 2.
            if (!FOpened || state == 1)
                Open();
            // Read again because Open may have failed, or a stop may have been requested during
            // its pause.
            state = AppVar->WorkState.v();
            if ((state == 1 || state == 2) &&
                !(JobStep(TJob::PullItem, AppVar->PullItemFlag.v(), AppVar->PullItemWaitTime.v(), FItemCounter) &&
                  JobStep(TJob::PushItemStock, AppVar->PushItemStockFlag.v(), AppVar->PushItemStockWaitTime.v(),
                          FStockCounter) &&
                  JobStep(TJob::PullOrder, AppVar->PullOrderFlag.v(), AppVar->PullOrderWaitTime.v(), FOrderCounter)))
                break;
        }
        if (FTerminated)
            break;
        // Answered by the worker itself between passes, so when another thread sees 5, no job is
        // under way.
        if (AppVar->WorkState.v() == 4) {
            Log(QStringLiteral("正在停止工作线程..."), true);
            AppVar->WorkState.SetValue(5);
            Log(QStringLiteral("工作线程已停止."), true);
            FOpened = false;
        }
        FPause->Pause(PassPauseMs);
    }
    Log(QStringLiteral("工作线程已结束."), true);
}

// Counts passes, not seconds. With aWait 10 a job runs in pass 1, leaves the counter at 1, and is
// due again when it reaches 11, in pass 12. Switching the flag off resets the counter, so
// switching it on runs the job in the next pass. False means the thread is to end.
bool TAutoWorker::JobStep(TJob aJob, int aFlag, int aWait, int &aCounter)
{
    if (aFlag != 1) {
        aCounter = 0;
        return true;
    }
    if (aCounter == 0 || aCounter > aWait) {
        RunJob(aJob);
        aCounter = 0;
    }
    // Tested after the job, which may have run long enough for Terminate to be called meanwhile;
    // the jobs after it are then skipped.
    if (FTerminated)
        return false;
    ++aCounter;
    return true;
}

void TAutoWorker::RunJob(TJob aJob)
{
    switch (aJob) {
    case TJob::PullItem:
        PullItemJob();
        break;
    case TJob::PushItemStock:
        PushItemStockJob();
        break;
    case TJob::PullOrder:
        PullOrderJob();
        break;
    }
    // The probe runs under the lock, so SetJobProbe waits for a running probe. A probe must not
    // call SetJobProbe itself, as this mutex is not re-entrant.
    std::lock_guard<std::mutex> g(FProbeLock);
    if (FJobProbe)
        FJobProbe(aJob);
}

// ---- the jobs -----------------------------------------------------------------------------------------------

bool TAutoWorker::ShopIds(int &aPlatId, QString &aMrchId, QString &aShopId)
{
    if (!AppHelper || !AppDM)
        return false;
    {
        // Plat is a plain field and this is not the UI thread, so the read needs the lock. It is
        // released before CurrShop is called.
        const auto g = AppVar->Lock();
        aPlatId = AppVar->Plat.id;
    }
    const TOXAShop *shop = AppHelper->CurrShop();
    if (!shop)
        return false;
    aMrchId = shop->Fmrch_id;
    aShopId = shop->Fshop_id;
    return true;
}

void TAutoWorker::PullItemJob()
{
    // A failure is turned into a log line and a hint here, so the thread goes on to the next job.
    try {
        int platId = 0;
        QString mrchId, shopId;
        if (!ShopIds(platId, mrchId, shopId))
            return;
        Hint(S("正在下载线上商品SKU..."));
        QString erro;
        if (AppHelper->ECPItemDownload(platId, mrchId, shopId, erro))
            Hint(S("下载线上商品SKU成功"));
        else
            Hint(S("下载线上商品SKU失败，") + erro);
    } catch (const std::exception &e) {
        const QString msg = QString::fromUtf8(e.what());
        Log(S("[下载商品]出错：") + msg);
        Hint(S("下载线上商品SKU出错，") + msg);
    }
}

void TAutoWorker::PullOrderJob()
{
    try {
        int platId = 0;
        QString mrchId, shopId;
        if (!ShopIds(platId, mrchId, shopId))
            return;
        Hint(S("正在同步订单..."));
        QString erro;
        const int r = AppHelper->ECPOrderSync(platId, mrchId, shopId, erro);
        if (r == 0) {
            // A failed read is not "never pulled": pulling from the zero date would fetch the
            // shop's whole history, so the job waits for its next turn.
            Log(S("[拉取订单]读取最后拉取时间出错，本次不拉取：") + erro, true);
            Hint(S("同步订单失败，") + erro);
            return;
        }
        // Also after a failed pull: the hand-overs owed from earlier windows do not wait for it.
        AppHelper->HandOverMissedOrders(platId, mrchId, shopId);
        // Below 0 is a failed pull and 0 was handled above, so what follows has a result of at
        // least 1.
        if (r < 0) {
            Log(S("[拉取订单]") + erro);
            Hint(S("同步订单失败，") + erro);
            return;
        }
        Log(S("[拉取订单]成功：") + QString::number(r));
        Hint(S("同步订单成功，") + erro);
    } catch (const std::exception &e) {
        Log(S("[拉取订单]出错：") + QString::fromUtf8(e.what()));
    }
}

void TAutoWorker::PushItemStockJob()
{
    int platId = 0;
    QString mrchId, shopId;
    if (!ShopIds(platId, mrchId, shopId))
        return;
    Hint(S("准备上传库存..."));
    const QString store = AppVar->PushItemStockStore.v().trimmed();
    const QString warehouseSetting = AppVar->PushItemStockBranchStore.v().trimmed();
    TDMObj *dm = nullptr;
    QString erro;
    if (!AppHelper->GetDMPoolObj(dm, erro)) {
        Hint(S("准备上传库存，获取连接池连接失败：") + erro);
        return;
    }
    // Made right after the connection was obtained, so that every return below gives it back to
    // the pool.
    TPooledModuleGuard give(AppHelper->DMPooler(), dm);
    if (!AppDM->CheckAndConn(erro, dm->conn())) {
        Hint(S("准备上传库存，检查连接失败：") + erro);
        return;
    }
    TKvMemTable stores;
    if (!AppDM->SqlOpen(erro, stores, AppDM->GetSoftStoreListSql(platId, mrchId, shopId), dm->conn())) {
        Hint(S("准备上传库存，查询门店失败：") + erro);
        return;
    }
    for (int r = 0; r < stores.RecordCount(); ++r) {
        const QString storeIdText = stores.Value(r, S("store_id")).toString().trimmed();
        // An empty setting takes in all stores; otherwise only the store with that id.
        if (!store.isEmpty() && storeIdText.compare(store, Qt::CaseInsensitive) != 0)
            continue;
        // A configured warehouse applies to every store and replaces the store's own
        // branch_store_no.
        const QString warehouse =
            warehouseSetting.isEmpty() ? stores.Value(r, S("branch_store_no")).toString() : warehouseSetting;
        // Store ids of the platform pass 32 bits; one that is not a number at all gives 0.
        bool isNumber = false;
        qint64 storeId = storeIdText.toLongLong(&isNumber);
        if (!isNumber)
            storeId = 0;
        PushStoreStock(dm->conn(), platId, mrchId, shopId, warehouse, storeId);
        if (!store.isEmpty())
            break;
    }
}

void TAutoWorker::PushStoreStock(IConnection *aConn, int aPlatId, const QString &aMrchId, const QString &aShopId,
                                 const QString &aWarehouse, qint64 aStoreId)
{
    TKvMemTable rows;
    QString erro;
    if (AppDM->GetSkuStockList(erro, aPlatId, aMrchId, aShopId, aWarehouse, QString(), true, rows, aConn) < 0) {
        Hint(S("查询仓库“") + aWarehouse + S("”库存失败，") + erro);
        return;
    }
    // The shop kind keys its stock by codes, the smart-retail kind by ids.
    const bool byCode = aPlatId == 16;
    const bool zeroToo = AppVar->PushItemStockZeroFlag.v() == 1;
    const QString n = QString::number(rows.RecordCount());
    QString prefix, key;
    QStringList lines, failures;
    // Sends the lines gathered for one product and empties them, so a call with nothing gathered
    // does nothing.
    const auto send = [&] {
        if (!lines.isEmpty())
            PushSpuStock(aPlatId, key, lines, aStoreId, prefix, failures);
        lines.clear();
    };
    // Gathers neighbouring rows of one product into one call. Rows A, A, B send A with two lines
    // on reaching B, and B after the loop. Rows ordered A, B, A would cost three calls, so the
    // query should keep a product's rows together.
    for (int i = 0; i < rows.RecordCount(); ++i) {
        prefix = S("[") + n + S("/") + QString::number(i + 1) + S("]");
        Hint(prefix + S("正在同步上传SKU库存..."));
        const auto text = [&](const char *aField) {
            return rows.Value(i, QString::fromLatin1(aField)).toString();
        };
        const QString skuCode = text("sku_code");
        const double qty = rows.Value(i, S("push_stock_qty")).toDouble();
        if (skuCode.isEmpty())
            continue;
        if (!(qty >= 0.00001 || zeroToo)) {
            Log(S("不上传零库存[") + QString::number(qty) + S("]，商品[SpuId：") + text("spu_id") + S(",SkuId：") +
                text("sku_id") + S("]"));
            continue;
        }
        const QString group = byCode ? text("spu_code") : text("spu_id");
        // Must come before key changes, since send uses key to name the product the gathered lines
        // belong to.
        if (!lines.isEmpty() && group != key)
            send();
        key = group;
        // Whole quantities, halves to the even neighbour.
        lines.append((byCode ? skuCode : text("sku_id")) + QLatin1Char('=') +
                     QString::number(qint64(std::nearbyint(qty))));
    }
    // The last product has no following row to trigger its sending.
    send();
    Hint(S("同步上传SKU库存完成！") +
         (failures.isEmpty() ? QString() : S("\r\n同步失败：") + failures.join(S("\r\n"))));
}

// Fills either the id or the code argument and leaves the other empty, depending on the platform.
// Each line reads key=quantity, such as S1=3. A failure is logged and added to aFailures for the
// closing hint, and the caller carries on with the next product.
void TAutoWorker::PushSpuStock(int aPlatId, const QString &aKey, const QStringList &aLines, qint64 aStoreId,
                               const QString &aPrefix, QStringList &aFailures)
{
    const bool byCode = aPlatId == 16;
    QString erro;
    if (AppHelper->ECPSkusUpdateStock(aPlatId, byCode ? QString() : aKey, byCode ? aKey : QString(), aLines, aStoreId,
                                      erro)) {
        Hint(aPrefix + S("同步商品：") + aKey + S("SKU库存成功"));
        return;
    }
    const QString comma = aLines.join(QLatin1Char(','));
    Log(S("同步线上宝贝SKU库存失败：") + erro + S("\r\n") + comma);
    aFailures.append(comma);
    Hint(aPrefix + S("同步商品：") + aKey + S("SKU库存失败"));
}

} // namespace vantora
