/*
 * Moves data between an online shop platform, reached through TOxaHelper, and the local database,
 * reached through AppDM. Constructing the helper creates the shared AppVar and AppDM that the
 * methods here rely on, and destroying it stops the worker before it frees them. A download
 * fetches a list, stamps and writes it row by row, and sorts each outcome into written, refused,
 * or no session to write with; an upload goes to the platform first and is then recorded locally.
 * Progress texts travel as hints to a receiver on the helper's own thread, so calls may come from
 * the worker or the creating thread. Start has to pass its connection and store-binding checks
 * before it sets the working state.
 */
#include "sync/AppHelperUtil.h"

#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "foundation/KvNetUtil.h"
#include "foundation/KvRTTIHelperUtil.h"
#include "foundation/KvSkinUtil.h"
#include "os/Paths.h"
#include "platform/OxaHelperUtil.h"
#include "sync/DMUnit.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSaveFile>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>

namespace vantora {

// The constructor does not set this pointer. The destructor clears it, but just when it points at
// the object being destroyed, so a second helper going away leaves it intact.
TAppHelper *AppHelper = nullptr;

namespace {

QString S(const char *aText)
{
    return QString::fromUtf8(aText);
}

// Whole quantities for the platform: halves go to the even neighbour.
qint64 RoundHalfEven(double aValue)
{
    // Follows the current floating-point rounding mode, which is to nearest even by default: 2.5
    // gives 2 and 3.5 gives 4.
    return qint64(std::nearbyint(aValue));
}

// The current shop's ids, read on any thread.
void ShopIds(int aPlatId, QString &aMrchId, QString &aShopId)
{
    // When the kind has no shop, both output strings stay as the caller passed them; Start passes
    // empty ones, so its query then looks for rows with empty ids.
    if (const TOXAShop *shop = TOxaHelper::PlatShop(aPlatId)) {
        aMrchId = shop->Fmrch_id;
        aShopId = shop->Fshop_id;
    }
}

int PlatId()
{
    // AppVar->Plat is replaced under this same lock in ECPShopAuthor, so the id is read either
    // before or after a switch of platform, not during one.
    const auto g = AppVar->Lock();
    return AppVar->Plat.id;
}

// The logo keeps the image kind the shop's URL names when it is one of these; anything else is
// saved as a JPEG name. Nothing else of the URL reaches the file system.
QString LogoExtension(const QString &aUrl)
{
    static const QStringList allowed = {S("jpg"), S("jpeg"), S("png"), S("gif"), S("bmp")};
    // QUrl drops the query and QFileInfo takes the part after the last dot: ".../logo.PNG?v=2"
    // gives "png", while ".../logo.webp" and a name without a suffix both end up as "jpg".
    const QString suffix = QFileInfo(QUrl(aUrl).fileName()).suffix().toLower();
    return allowed.contains(suffix) ? suffix : S("jpg");
}

} // namespace

// ---- life cycle ---------------------------------------------------------------------------------------------

TAppHelper::TAppHelper()
    : TAppHelper(TAppHelperEnv())
{}

// Parts left empty in aEnv get the production default: the shared pooler, the system clock, a new
// TAppDM and plain TDMObj modules. The pooler and clock are borrowed and must outlive the helper,
// whereas the data module is taken over.
TAppHelper::TAppHelper(TAppHelperEnv aEnv)
    : FPooler(aEnv.Pooler ? aEnv.Pooler : &ModulePooler())
    , FClock(aEnv.Clock ? aEnv.Clock : &os::Clock::System())
    , FHintContext(new QObject())
    , FSleep(std::move(aEnv.Sleep))
{
    TOxaHelper::RegisterAdapters();
    UseNetHttpClient = 0;
    AppVar = new TAppVar();
    // release() gives up the caller's ownership; from here the global owns the module until the
    // destructor deletes it.
    AppDM = aEnv.DM ? aEnv.DM.release() : new TAppDM();
    FPooler->SetModuleClass(aEnv.ModuleClass ? std::move(aEnv.ModuleClass)
                                             : TModulePooler::TModuleClass([] { return std::make_unique<TDMObj>(); }));
    // The worker's hints come back through DoAppHint on this object, so the worker must be gone
    // before the object is. It is built after AppVar, AppDM and the module class are in place.
    FAutoWorker = std::make_unique<TAutoWorker>([this](int aType, const QString &aHint) { DoAppHint(aType, aHint); },
                                                aEnv.WorkerPause, FClock);
    Skin().LoadSkin(QLatin1String(KClientSkinName));
}

TAppHelper::~TAppHelper()
{
    // The worker finishes the job it is running before the data module goes.
    FAutoWorker->Terminate();
    FAutoWorker->WaitFor();
    FAutoWorker.reset();
    // An exception leaving a destructor would end the process, so it is caught and logged here.
    // The error texts returned by PlatFree are dropped, because the teardown goes on either way.
    try {
        // Both kinds: an authorisation may have switched the kind after the first one's client was made.
        for (const int plat : {TOxaHelper::PlatWP, TOxaHelper::PlatEC}) {
            QString erro;
            TOxaHelper::PlatFree(plat, erro);
        }
    } catch (const std::exception &e) {
        Log(S("接口释放出错：") + QString::fromUtf8(e.what()), true);
    }
    delete AppDM;
    AppDM = nullptr;
    delete AppVar;
    AppVar = nullptr;
    // Hints still queued for the receiver go with their context.
    delete FHintContext;
    if (AppHelper == this)
        AppHelper = nullptr;
}

// Looks the shop up again at each call, because an authorisation can change the current platform
// kind; may return null, as the callers of PlatShop here check for.
TOXAShop *TAppHelper::CurrShop() const
{
    return TOxaHelper::PlatShop(PlatId());
}

TOXAToken *TAppHelper::CurrToken() const
{
    return TOxaHelper::PlatToken(PlatId());
}

TDateTime TAppHelper::Now() const
{
    return TDateTime::FromQDateTime(FClock->Now());
}

QString TAppHelper::PlatTitle(int aPlatId) const
{
    return TOxaHelper::PlatInfo(aPlatId).title;
}

// ---- log and hints ------------------------------------------------------------------------------------------

void TAppHelper::Log(const QString &aLog, bool aIsLog)
{
    // An empty text goes through without the prefix, so it stays empty instead of becoming a line
    // that holds nothing but the tag.
    TkvLib::Log(aLog.isEmpty() ? aLog : S("[APP] ") + aLog, aIsLog, 9);
}

namespace {

// Calls the receiver that is set when the hint arrives, on the thread of aContext; from another
// thread the call is queued behind the earlier ones and not waited for.
void Deliver(QObject *aContext, const TOnAppHint *aReceiver, int aType, const QString &aHint)
{
    // On the context's own thread the receiver runs at once, ahead of hints that other threads
    // have queued but the event loop has not yet delivered.
    if (QThread::currentThread() == aContext->thread()) {
        if (*aReceiver)
            (*aReceiver)(aType, aHint);
        return;
    }
    // The text is captured by value because the caller's string may be gone by delivery. The
    // receiver is captured as a pointer to the field, so a receiver changed or cleared in the
    // meantime is respected. With FHintContext as context object, Qt drops the call once that
    // object is deleted.
    QMetaObject::invokeMethod(
        aContext,
        [aReceiver, aType, aHint] {
            if (*aReceiver)
                (*aReceiver)(aType, aHint);
        },
        Qt::QueuedConnection);
}

// A raised hint or tip: to standard error while detail logging is on (it stands in for the
// debugger output), then to its receiver.
void Raise(QObject *aContext, const TOnAppHint *aReceiver, int aType, const QString &aHint)
{
    // Masking applies to the printed copy; the receiver gets the text as it was raised.
    if (DetailLogSwitch)
        std::fprintf(stderr, "%s\n", MaskSecrets(aHint).toUtf8().constData());
    Deliver(aContext, aReceiver, aType, aHint);
}

} // namespace

void TAppHelper::DoAppHint(int aType, const QString &aHint)
{
    Raise(FHintContext, &FOnAppHint, aType, aHint);
}

// Unlike DoAppHint it skips the standard error output, uses type 0 and adds a trailing space to
// the text.
void TAppHelper::ShowAppHint(const QString &aHint)
{
    Deliver(FHintContext, &FOnAppHint, 0, aHint + QLatin1Char(' '));
}

void TAppHelper::DoAppTips(int aType, const QString &aHint)
{
    Raise(FHintContext, &FOnAppTips, aType, aHint);
}

void TAppHelper::ShowAppTips(const QString &aHint)
{
    Deliver(FHintContext, &FOnAppTips, 0, aHint + QLatin1Char(' '));
}

// ---- pool ---------------------------------------------------------------------------------------------------

bool TAppHelper::GetDMPoolObj(TDMObj *&aDMObj, QString &aErro)
{
    // Cleared first so that a failed call leaves null, which FreeDMPoolObj accepts. aErro is
    // filled when the pooler throws; if it returns null without throwing, the result is false and
    // aErro keeps its old text. A module obtained here has to be given back, through FreeDMPoolObj
    // or a TPooledModuleGuard.
    aDMObj = nullptr;
    try {
        aDMObj = FPooler->GetModule();
        return aDMObj != nullptr;
    } catch (const std::exception &e) {
        aErro = QString::fromUtf8(e.what());
    }
    return false;
}

void TAppHelper::FreeDMPoolObj(TDMObj *aDMObj)
{
    if (aDMObj)
        FPooler->FreeModule(aDMObj);
}

// ---- worker switch ------------------------------------------------------------------------------------------

bool TAppHelper::Start(QString &aResult)
{
    // States 1 and 2 count as already started, so a repeated Start succeeds without reconnecting
    // or checking the store bindings again.
    const int state = AppVar->WorkState.v();
    if (state == 1 || state == 2)
        return true;

    IConnection &main = AppDM->FDConnection();
    bool open = false;
    {
        // The lock covers just the probe and is released before the connect and the query below. A
        // probe that throws is treated as a closed connection and leads to a fresh connect.
        std::lock_guard<std::recursive_mutex> g(main.Lock());
        try {
            open = main.Connected();
        } catch (const std::exception &) {
            open = false;
        }
    }
    if (!open) {
        const TDBConnSettings db = AppVarConnSettings();
        if (db.DBHost.isEmpty()) {
            aResult = S("请先配置数据库帐套");
            Log(aResult, true);
            return false;
        }
        Log(S("正在连接数据库帐套..."), true);
        if (!AppDM->SQLServerConn(aResult, db.DBHost, db.DBUser, db.DBPwd, db.DBName)) {
            Log(aResult, true);
            return false;
        }
        Log(S("连接数据库帐套成功."), true);
    }

    // A binding left NULL counts as missing, and a check that cannot run refuses the start: the
    // worker would hand orders to the till without a branch, warehouse, POS number or cashier.
    const int platId = PlatId();
    QString mrchId, shopId;
    ShopIds(platId, mrchId, shopId);
    const QString sql =
        S("select 1 from ecp_t_store where (isnull(branch_no,'')='' or isnull(branch_store_no,'')='' or "
          "isnull(branch_jh_no,'')='' or isnull(branch_oper_id,'')='')  and soft_id=") +
        QString::number(AppVar->SoftId.v()) + S(" and plat_id=") + QString::number(platId) + S(" and mrch_id=") +
        SqlQuoted(mrchId) + S(" and shop_id=") + SqlQuoted(shopId);
    // The query returns one row per store with a gap in its binding. isnull turns NULL into an
    // empty string, so a store whose branch_jh_no is NULL matches just like one where it is ''.
    // The conditions on software, platform, merchant and shop keep other shops' unbound stores
    // from blocking this one.
    TKvMemTable qry;
    QString erro;
    if (!AppDM->SqlOpen(erro, qry, sql)) {
        aResult = S("检查线上门店绑定失败：") + erro;
        Log(aResult, true);
        return false;
    }
    if (qry.RecordCount() > 0) {
        aResult = S("存在未绑定的线上门店，请先绑定线下门店！");
        return false;
    }
    // Set last, so a failed connect or check leaves the earlier state in place and the caller can
    // correct the cause and call Start again.
    AppVar->WorkState.SetValue(1);
    return true;
}

// Records state 4 and returns at once, without waiting for a job in progress; the destructor is
// where the worker is waited for.
bool TAppHelper::Stop(QString &aResult)
{
    Q_UNUSED(aResult);
    AppVar->WorkState.SetValue(4);
    return true;
}

// Resumes the worker without touching WorkState, which Start and Stop control.
void TAppHelper::Check()
{
    FAutoWorker->Resume();
}

// ---- platform set-up ----------------------------------------------------------------------------------------

bool TAppHelper::ECPShopAuthor(int aPlatId, bool aRefreshToken, QString &aErro)
{
    // A successful refresh ends here and leaves the current platform as it is. A failed refresh is
    // not final: control falls through to the full authorisation, whose result then decides.
    // Without a stored token the refresh is still tried, with empty strings.
    if (aRefreshToken) {
        QString access, refresh;
        if (const TOXAToken *t = TOxaHelper::PlatToken(aPlatId)) {
            access = t->Faccess_token;
            refresh = t->Frefresh_token;
        }
        if (TOxaHelper::PlatAuthorRefresh(aPlatId, access, refresh, aErro) == 1)
            return true;
    }
    // A copy, because PlatAuthor may switch it to another platform kind; from here on platId
    // counts and aPlatId no longer does.
    int platId = aPlatId;
    if (TOxaHelper::PlatAuthor(platId, aErro) != 1)
        return false;
    // Fetched before the lock is taken, so the lock covers nothing but the two assignments. The id
    // is set separately to make sure that PlatId() returns the authorised kind whatever id the
    // info record carries.
    const ROXAPlatInfo info = TOxaHelper::PlatInfo(platId);
    {
        const auto g = AppVar->Lock();
        AppVar->Plat = info;
        AppVar->Plat.id = platId;
    }
    TkvLib::IniWrite(ConfigSection, S("plat_id"), platId);
    return true;
}

bool TAppHelper::ECPPlatSave(int aPlatId, QString &aErro)
{
    return TOxaHelper::PlatSave(aPlatId, aErro) == 1;
}

// ---- sending to the platform --------------------------------------------------------------------------------

int TAppHelper::ECPItemAdd(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aItemNo,
                           const QString &aSubno, const QString &aName, const QString &aCategoryId,
                           const QString &aClassifyId, const QString &aBarcode, const QString &aUnit,
                           const QString &aSpec, const QString &aImgUri, double aPrice, double aInPrice,
                           double aSalePrice, double aStockQty, const QString &aRemark, QString &aSpuId,
                           QString &aSkuId, QString &aErro)
{
    const int r = TOxaHelper::AddItem(aPlatId, aSubno, aName, aCategoryId, aClassifyId, aBarcode, aUnit, aSpec, aImgUri,
                                      aPrice, aInPrice, aSalePrice, aStockQty, aRemark, aSpuId, aSkuId, aErro);
    // Nothing is stored locally unless the platform accepted the item. From here on r is 1 and
    // stays the result even if the local save fails, since the goods then exist online and a
    // failure code would invite a second upload.
    if (r != 1)
        return r;

    TOXAItem item;
    item.Fsoft_id = AppVar->SoftId.v();
    item.Fplat_id = aPlatId;
    item.Fmrch_id = aMrchId;
    item.Fshop_id = aShopId;
    item.Fspu_id = aSpuId;
    item.Fspu_code = aSubno;
    item.Fspu_name = aName;
    // The SPU gets a row of its own that uses the SPU id as its SKU id. With SPU 100 and SKU 101
    // the table receives (100, 100) with flag 0 and (100, 101) with flag 1; the flag is what
    // spares the first row in DeleteStaleSkus.
    item.Fsku_flag = 0;
    item.Fsku_id = aSpuId;
    item.Fsku_code = aSubno;
    item.Fsku_name = aName;
    item.Fcategory_id = aCategoryId;
    item.Fclassify_ids = aClassifyId;
    item.Fsku_stock_qty = aStockQty;
    item.Fsale_price = aSalePrice;
    item.Fitem_no = aItemNo;
    item.Fitem_subno = aSubno;
    item.Fitem_name = aName;
    item.Fitem_barcode = aBarcode;
    item.Fprop_type = S("0");
    item.Fitem_stock_qty = aStockQty;
    item.Flast_down_date = Now();
    if (!SaveUploadedItem(item, S("SPU")))
        return r;
    // Without a SKU id the SKU row would land on the SPU row's key.
    if (aSkuId.isEmpty()) {
        Log(S("上传商品后未返回SKU，只保存SPU：") + aSpuId);
        return r;
    }
    // The same record is reused: besides the flag and the SKU id, the SKU row carries the values
    // of the SPU row.
    item.Fsku_flag = 1;
    item.Fsku_id = aSkuId;
    SaveUploadedItem(item, S("SKU"));
    return r;
}

// Tries the full row, then a reduced one, and returns true if either was stored, so ECPItemAdd
// goes on to the SKU row even after a fallback. The second attempt follows any outcome other than
// Written, a missing session included. aWhat just names the row kind in the texts.
bool TAppHelper::SaveUploadedItem(const TOXAItem &aItem, const QString &aWhat)
{
    QString erro;
    if (SaveItemInfo(aItem, erro) == TWrite::Written)
        return true;
    // The goods exist on the platform now: the line names them, and the row is kept with its key and
    // binding alone (no number or name the back office could refuse), so the item is not offered for
    // a second upload and its stock is pushed.
    const QString ids =
        S("线下商品[") + aItem.Fitem_no + S("] 线上商品[") + aItem.Fspu_id + S("] SKU[") + aItem.Fsku_id + S("]：");
    Log(S("上传商品后") + aWhat + S("保存到本地库失败：") + ids + erro, true);
    ShowAppHint(S("上传商品后") + aWhat + S("保存失败：") + erro);
    TOXAItem bare;
    bare.Fsoft_id = aItem.Fsoft_id;
    bare.Fplat_id = aItem.Fplat_id;
    bare.Fmrch_id = aItem.Fmrch_id;
    bare.Fshop_id = aItem.Fshop_id;
    bare.Fspu_id = aItem.Fspu_id;
    bare.Fsku_flag = aItem.Fsku_flag;
    bare.Fsku_id = aItem.Fsku_id;
    bare.Fspu_code = aItem.Fspu_code;
    bare.Fsku_code = aItem.Fsku_code;
    // The sub-number stands in for the name, so the name columns are not left blank while the
    // possibly refused text stays out.
    bare.Fspu_name = aItem.Fitem_subno;
    bare.Fsku_name = aItem.Fitem_subno;
    bare.Fitem_no = aItem.Fitem_no;
    bare.Fitem_subno = aItem.Fitem_subno;
    bare.Fitem_barcode = aItem.Fitem_barcode;
    bare.Fprop_type = aItem.Fprop_type;
    bare.Flast_down_date = aItem.Flast_down_date;
    if (SaveItemInfo(bare, erro) == TWrite::Written)
        return true;
    Log(S("上传商品后") + aWhat + S("的对应也未能保存，该商品可能再次出现在上传列表：") + ids + erro, true);
    return false;
}

// Each entry of aSkusStock is a "code=quantity" line, the form ECPItemUpdateStock builds. This
// variant reports progress as hints; the single-item one below works silently and leaves reporting
// to its caller.
bool TAppHelper::ECPSkusUpdateStock(int aPlatId, const QString &aSpuId, const QString &aSpuCode,
                                    const QStringList &aSkusStock, qint64 aStoreId, QString &aErro)
{
    const QString title = PlatTitle(aPlatId);
    ShowAppHint(S("正在同步") + title + S("商品SKU库存..."));
    const bool ok = TOxaHelper::UpdateSkuStock(aPlatId, aSpuId, aSpuCode, aSkusStock, aStoreId, aErro) == 1;
    ShowAppHint(S("同步") + title + S("商品SKU库存") + (ok ? S("成功") : aErro) + S("."));
    return ok;
}

bool TAppHelper::ECPItemUpdateStock(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aSpuId,
                                    const QString &aSpuCode, const QString &aSkuCode, double aStockQty, qint64 aStoreId,
                                    QString &aErro)
{
    Q_UNUSED(aMrchId);
    Q_UNUSED(aShopId);
    // The platform receives a whole number: code "A1" with 12.5 in stock is sent as "A1=12", and
    // with 13.5 as "A1=14".
    const QStringList lines{aSkuCode + QLatin1Char('=') + QString::number(RoundHalfEven(aStockQty))};
    return TOxaHelper::UpdateSkuStock(aPlatId, aSpuId, aSpuCode, lines, aStoreId, aErro) == 1;
}

bool TAppHelper::ECPOrdDelivery(int aPlatId, const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery,
                                const QString &aCarrierCode, const QString &aCarrierName, const QString &aExpressNo,
                                const QString &aRemark, const QString &aSender, const QString &aSenderTel,
                                const QString &aSenderAddress, QString &aErro)
{
    return TOxaHelper::OrderDelivery(aPlatId, aOrderNo, aNeedDelivery, aNeedCustomDelivery, aCarrierCode, aCarrierName,
                                     aExpressNo, aRemark, aSender, aSenderTel, aSenderAddress, aErro) == 1;
}

int TAppHelper::ECPVipTypeList(int aPlatId, TOXAVipTypeList &aVipTypeList, QString &aErro)
{
    ShowAppHint(S("正在请求线上会员类型/等级..."));
    const int r = TOxaHelper::GetVipTypeList(aPlatId, aVipTypeList, aErro);
    ShowAppHint(S("请求线上会员类型/等级") + (r == 1 ? S("成功") : aErro) + S("."));
    return r;
}

bool TAppHelper::ECPVipUpload(int aPlatId, const TOxaUnLineVIP *aVip, QString &aErro)
{
    if (!aVip) {
        aErro = S("没有要上传的会员");
        return false;
    }
    // The record lives on this stack frame, so the pointer handed to VipAdd is valid just for the
    // duration of the call.
    TOXAVipInfo vip;
    vip.Fcard_no = aVip->vip_no;
    vip.Ftype_no = aVip->type_no;
    vip.Flv_code = aVip->lv_code;
    vip.Fvip_name = aVip->vip_name;
    vip.Fmobile = aVip->mobile;
    vip.Fsex = aVip->sex;
    vip.Fbirthday = TkvLib::GetFormat(aVip->birthday1, S("yyyy-MM-dd HH:mm:ss"));
    vip.Fbanlance = aVip->balance;
    // Points go out as whole numbers, with halves to the even neighbour (99.5 and 100.5 both give
    // 100), while the balance keeps its fraction.
    vip.Fpoints = int(RoundHalfEven(aVip->points));
    vip.Faddress = aVip->addr;
    return TOxaHelper::VipAdd(aPlatId, &vip, aErro) == 1;
}

// ---- writers ------------------------------------------------------------------------------------------------

TWrite TAppHelper::PooledExec(const QString &aSql, QString &aErro, bool aUpsert)
{
    // Borrows a pooled module, makes sure its connection is up, then runs the statement. Both
    // early returns mean that nothing was sent to the database. The guard is created right after
    // the loan, so the module goes back to the pool on each later exit, exceptions included.
    TDMObj *dm = nullptr;
    if (!GetDMPoolObj(dm, aErro))
        return TWrite::NoSession;
    TPooledModuleGuard give(*FPooler, dm);
    if (!AppDM->CheckAndConn(aErro, dm->conn()))
        return TWrite::NoSession;
    return aUpsert ? AppDM->SqlWriteUpsert(aErro, aSql, dm->conn()) : AppDM->SqlWrite(aErro, aSql, dm->conn());
}

// Common path of the Save methods: choose a connection, build the statement from the object's
// fields, run it, then turn the outcome into a text for the caller. aKeys, aFields and aFlag go
// unchanged to GetAdpterSql. The returned TWrite matters to WriteRows, which skips a refused row
// but stops when no session is available.
TWrite TAppHelper::Write(const TKvObject &aObj, const QString &aTable, const QString &aKeys, const QString &aFields,
                         int aFlag, bool aPooled, const TWriterTexts &aTexts, QString &aErro)
{
    // The statement is built with the widths of the connection it goes through.
    IConnection *conn = &AppDM->FDConnection();
    // Declared outside the if block so that the module stays on loan until the method returns; a
    // guard inside the block would give the connection back before the statement runs on it.
    std::optional<TPooledModuleGuard> give;
    if (aPooled) {
        TDMObj *dm = nullptr;
        if (!GetDMPoolObj(dm, aErro))
            return TWrite::NoSession;
        give.emplace(*FPooler, dm);
        conn = dm->conn();
        if (!AppDM->CheckAndConn(aErro, conn))
            return TWrite::NoSession;
    }
    QString erro;
    const QString sql = TKvRttiHelper::GetAdpterSql(aObj, aTable, aKeys, aFields, aFlag, erro, conn->Widths());
    if (sql.isEmpty()) {
        // The row itself cannot be written: it is refused here, the session goes on.
        aErro = aTexts.BuildPrefix + erro;
        // The flags in aTexts decide whether a refusal is logged here. They are off for rows whose
        // callers do the logging themselves.
        if (aTexts.LogBuild)
            Log(aErro, true);
        return TWrite::Refused;
    }
    const TWrite w = AppDM->SqlWriteUpsert(erro, sql, conn);
    switch (w) {
    case TWrite::Written:
        break;
    case TWrite::NoSession:
        aErro = erro; // the pool's or the connection's own text
        break;
    case TWrite::Transient:
        aErro = aTexts.ExecPrefix + erro; // not a refusal: logged by whoever ends or repeats the work
        break;
    case TWrite::Refused:
        aErro = aTexts.ExecPrefix + erro;
        if (aTexts.LogExec)
            Log(aTexts.LogSql ? aErro + S("\r\n") + sql : aErro, true);
        break;
    }
    return w;
}

// Goes through the main connection rather than the pool, so no CheckAndConn happens first. The key
// has neither merchant nor shop in it: merchants on one platform share these rows.
TWrite TAppHelper::SaveExpressInfo(const TOXAExpressInfo &aObj, QString &aErro)
{
    return Write(aObj, S("ecp_t_express_info"), S("plat_id,exp_no"), QString(), 0, false,
                 {S("同步快递公司前，获取SQL失败："), S("同步快递公司失败："), true, true, false}, aErro);
}

TWrite TAppHelper::SaveShopStore(const TOXAStore &aObj, QString &aErro)
{
    // The store's password is never kept.
    TOXAStore store = aObj;
    // Cleared on the copy, before the statement is built, so the caller's row keeps its value
    // while neither the table nor the statement logged on a refusal contains it.
    store.Fstore_pwd.clear();
    return Write(store, S("ecp_t_store"), S("soft_id,plat_id,mrch_id,shop_id,store_id"),
                 S("branch_no,branch_name,branch_store_no,branch_jh_no,branch_oper_id,branch_oper_name"), 1, true,
                 {S("更新门店到数据库前，获取SQL失败："), S("更新门店到数据库失败："), true, true, true}, aErro);
}

TWrite TAppHelper::SavePickupSite(const TOXAPickupSite &aObj, QString &aErro)
{
    return Write(aObj, S("ecp_t_pickup_site"), S("soft_id,plat_id,mrch_id,shop_id,site_id"), QString(), 0, true,
                 {QString(), S("更新自提点到数据库失败："), true, true, true}, aErro);
}

// Failures are not logged here, since WriteRows logs a refused row with its key. The empty second
// text means that a database error is passed on without a prefix.
TWrite TAppHelper::SaveItemCategory(const TOXAItemCategory &aObj, QString &aErro)
{
    return Write(aObj, S("ecp_t_item_category"), S("soft_id,plat_id,mrch_id,category_id"), QString(), 0, true,
                 {S("更新网店商品类目到数据库前，获取SQL失败："), QString(), false, false, false}, aErro);
}

TWrite TAppHelper::SaveItemClassify(const TOXAItemClassify &aObj, QString &aErro)
{
    return Write(
        aObj, S("ecp_t_item_classify"), S("soft_id,plat_id,mrch_id,shop_id,classify_id"), QString(), 0, true,
        {S("更新网店商品分组到数据库前，获取SQL失败："), S("更新网店商品分组到数据库失败："), false, false, false},
        aErro);
}

// The key includes both spu_id and sku_id, which lets an SPU row and its SKU rows stand side by
// side. Logging is left to WriteRows for downloads and to SaveUploadedItem for uploads, as they
// add the ids to the line.
TWrite TAppHelper::SaveItemInfo(const TOXAItem &aObj, QString &aErro)
{
    return Write(aObj, S("ecp_t_item_info"), S("soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id"),
                 S("spu_code,spu_name,sku_code,sku_name,category_id,classify_ids,sku_stock_qty,sale_price,img_uri,"
                   "img_file,spu_view_url,last_down_date"),
                 0, true,
                 {S("更新网店商品到数据库前，获取SQL失败："), S("更新网店商品到数据库失败："), false, false, false},
                 aErro);
}

// Removes the SPU's stored SKU rows that are not in aSkuIds: with 11, 12 and 13 stored and 11 and
// 12 listed, 13 goes. The sku_flag=1 condition protects the SPU's own row. aSkuIds is expected to
// hold at least one id, which ECPItemDownload checks before it calls.
bool TAppHelper::DeleteStaleSkus(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aSpuId,
                                 const QStringList &aSkuIds, QString &aErro)
{
    const QString sql = S("delete from ecp_t_item_info where sku_flag=1  and soft_id=") +
                        QString::number(AppVar->SoftId.v()) + S(" and plat_id=") + QString::number(aPlatId) +
                        S(" and mrch_id=") + SqlQuoted(aMrchId) + S(" and shop_id=") + SqlQuoted(aShopId) +
                        S(" and spu_id=") + SqlQuoted(aSpuId) + S(" and not(sku_id in (") + SqlQuotedList(aSkuIds) +
                        S("))");
    QString erro;
    if (PooledExec(sql, erro) == TWrite::Written) {
        Log(S("清除不存在SKU[SQL]") + sql);
        return true;
    }
    aErro = S("清除不存在SKU出错：") + erro;
    Log(aErro + S(" [SQL]") + sql, true);
    return false;
}

// ---- downloads ----------------------------------------------------------------------------------------------

template<class TList, class TBefore, class TWriteRow, class TKeyOf>
bool TAppHelper::WriteRows(const QString &aWord, TList &aList, QString &aErro, TBefore &&aBefore, TWriteRow &&aWriteRow,
                           TKeyOf &&aKeyOf)
{
    // A refused row keeps no other row out: it is logged with its key and the rest are written.
    int failed = 0;
    // The first refusal is kept for the summary text. Later ones are found in the log, so the
    // message stays short however many rows fail.
    QString firstFailure;
    int i = 0;
    for (const auto &row : aList.Flist) {
        // Counts empty entries too, so the number shown in the progress hint is the row's position
        // in the list and fits the total.
        ++i;
        if (!row)
            continue;
        // Runs before the write because it fills in the row. The list handle is const here but the
        // row behind it is not, which is what lets Download stamp the software id.
        aBefore(i, *row);
        QString erro;
        const TWrite written = aWriteRow(*row, erro);
        switch (written) {
        case TWrite::Written:
            continue;
        case TWrite::NoSession:
        case TWrite::Transient:
            // Rows written before this point stay in the table; there is no rollback. aErro then
            // holds this failure alone, and rows refused earlier are found in the log.
            aErro = erro; // no row can go in now
            return false;
        case TWrite::Refused:
            break;
        }
        const QString failure = aWord + S("[") + aKeyOf(*row) + S("]存储失败：") + erro;
        Log(failure, true);
        if (++failed == 1)
            firstFailure = failure;
    }
    if (failed == 0)
        return true;
    // Reached when the whole list was tried but some rows were refused. With 2 of 10 refused, the
    // text starts with 2, says that the others were stored and ends with the first refusal; the
    // result is still false.
    aErro = QString::number(failed) + S("个") + aWord + S("存储失败，其余已存储；") + firstFailure;
    return false;
}

// Fetches the list, then hands it to WriteRows with progress hints. The list belongs to the
// caller, so ECPItemDownload can still inspect it afterwards. The closing hint is left to
// DownloadDone, because ECPItemDownload has clean-up to do before it. aCounted affects just the
// hints, not what is stored.
template<class TList, class TFetch, class TWriteRow, class TKeyOf>
bool TAppHelper::Download(int aPlatId, const QString &aWord, const QString &aFetchedWord, bool aCounted, TList &aList,
                          QString &aErro, TFetch &&aFetch, TWriteRow &&aWriteRow, TKeyOf &&aKeyOf)
{
    const QString title = PlatTitle(aPlatId);
    ShowAppHint(S("正在请求") + title + aWord + S("..."));
    if (aFetch(aList, aErro) != 1)
        return false;
    const QString n = QString::number(aList.Flist.size());
    const QString done = S("请求") + title + aFetchedWord + S("成功，");
    ShowAppHint(aCounted ? done + S("准备存储[") + n + S("]...") : done + S("准备存储..."));
    // Read once, so the rows of one download share the same software id, which is part of the key
    // in the tables written this way.
    const qint64 softId = AppVar->SoftId.v();
    return WriteRows(
        aWord, aList, aErro,
        [&](int aIndex, auto &aRow) {
            if (aCounted)
                ShowAppHint(done + S("正在存储[") + n + S("/") + QString::number(aIndex) + S("]..."));
            aRow.Fsoft_id = softId;
        },
        std::forward<TWriteRow>(aWriteRow), std::forward<TKeyOf>(aKeyOf));
}

void TAppHelper::DownloadDone(int aPlatId, const QString &aWord, bool aResult, const QString &aErro)
{
    ShowAppHint(S("拉取") + PlatTitle(aPlatId) + aWord + (aResult ? S("成功") : aErro) + S("."));
}

// The plain form of a download: the list lives for this call, and the closing hint is shown on
// failure as well, with aErro in place of the success word.
template<class TList, class TFetch, class TWriteRow, class TKeyOf>
bool TAppHelper::DownloadList(int aPlatId, const QString &aWord, bool aCounted, QString &aErro, TFetch &&aFetch,
                              TWriteRow &&aWriteRow, TKeyOf &&aKeyOf)
{
    TList list;
    const bool r = Download(aPlatId, aWord, aWord, aCounted, list, aErro, std::forward<TFetch>(aFetch),
                            std::forward<TWriteRow>(aWriteRow), std::forward<TKeyOf>(aKeyOf));
    DownloadDone(aPlatId, aWord, r, aErro);
    return r;
}

// Calls WriteRows directly instead of Download, so it shows no progress hints and sets no software
// id; the key of ecp_t_express_info does not use one.
bool TAppHelper::ECPExpressInfo(int aPlatId, const QString &aMrchId, QString &aErro)
{
    Q_UNUSED(aMrchId);
    TOXAExpressList list;
    if (TOxaHelper::GetExpressList(aPlatId, list, aErro) != 1)
        return false;
    return WriteRows(
        S("快递公司"), list, aErro, [](int, const TOXAExpressInfo &) {},
        [this](const TOXAExpressInfo &aRow, QString &aE) { return SaveExpressInfo(aRow, aE); },
        [](const TOXAExpressInfo &aRow) { return aRow.Fexp_no; });
}

bool TAppHelper::ECPShopInfo(int aPlatId, const QString &aMrchId, QString &aErro)
{
    if (TOxaHelper::GetShopInfo(aPlatId, aMrchId, aErro) != 1)
        return false;
    // GetShopInfo leaves its result in the shop record that TOxaHelper holds for this kind, so it
    // is picked up from there. The software id is set on that shared record, whereas the tokens
    // are cleared on a copy, since the live record still needs them.
    TOXAShop *platShop = TOxaHelper::PlatShop(aPlatId);
    if (!platShop) {
        aErro = TOxaHelper::UnknownKindText;
        return false;
    }
    platShop->Fsoft_id = AppVar->SoftId.v();
    // The shop row keeps no tokens.
    TOXAShop shop = *platShop;
    shop.Faccess_token.clear();
    shop.Frefresh_token.clear();
    QString erro;
    // Built with the widths of the main connection because SqlExec below is called without a
    // connection of its own.
    const QString sql = TKvRttiHelper::GetAdpterSql(shop, S("ecp_t_shop"), S("plat_id,mrch_id,shop_id"), QString(), 0,
                                                    erro, AppDM->FDConnection().Widths());
    if (sql.isEmpty()) {
        aErro = S("更新店铺信息到数据库前，获取SQL失败：") + erro;
        return false;
    }
    if (!AppDM->SqlExec(erro, sql)) {
        aErro = S("更新店铺信息到数据库失败：") + erro;
        return false;
    }
    {
        // The old path is forgotten before the new picture is fetched, so a shop without a logo,
        // or a failed download, does not go on showing the previous shop's image. A logo failure
        // does not change the result, as the shop row is already stored.
        const auto g = AppVar->Lock();
        AppVar->ShopLogoFile.clear();
    }
    if (!shop.Fshop_logo.isEmpty())
        SaveShopLogo(shop.Fshop_logo);
    return true;
}

void TAppHelper::SaveShopLogo(const QString &aUrl)
{
    try {
        // The extension follows the URL, so a changed image kind gives a different file name. An
        // existing file of the same name is removed before the download, and a failed fetch
        // therefore leaves no file under that name.
        const QString file = os::ProgramDir() + ShopLogoBaseName + QLatin1Char('.') + LogoExtension(aUrl);
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw std::runtime_error(QStringLiteral("无法删除旧的店铺图标").toStdString());
        QByteArray body;
        QString text;
        if (TKvNet::NetGet(aUrl, body, text) != 1)
            throw std::runtime_error(text.toStdString());
        // Written beside the final name and renamed, so a cut never leaves half a picture.
        QSaveFile out(file);
        // The checks run in this order and stop at the first failure. Without commit(), QSaveFile
        // discards its temporary file on destruction, so a short write does not reach the final
        // name.
        if (!out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
            throw std::runtime_error(out.errorString().toStdString());
        // The path is published after the commit, so a reader of ShopLogoFile finds a complete
        // picture behind it.
        const auto g = AppVar->Lock();
        AppVar->ShopLogoFile = file;
    } catch (const std::exception &e) {
        Log(S("下载店铺图标失败：") + MaskSecrets(QString::fromStdString(e.what())), true);
    }
}

bool TAppHelper::ECPShopStore(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro)
{
    return DownloadList<TOXAStoreList>(
        aPlatId, S("店铺门店"), false, aErro,
        [&](TOXAStoreList &aList, QString &aE) {
            return TOxaHelper::GetShopStore(aPlatId, aMrchId, aShopId, aList, aE);
        },
        [this](const TOXAStore &aRow, QString &aE) { return SaveShopStore(aRow, aE); },
        [](const TOXAStore &aRow) { return QString::number(aRow.Fstore_id); });
}

bool TAppHelper::ECPPickupSiteDownload(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro)
{
    return DownloadList<TOXAPickupSiteList>(
        aPlatId, S("店铺自提点"), true, aErro,
        [&](TOXAPickupSiteList &aList, QString &aE) {
            return TOxaHelper::GetPickupSiteList(aPlatId, aMrchId, aShopId, aList, aE);
        },
        [this](const TOXAPickupSite &aRow, QString &aE) { return SavePickupSite(aRow, aE); },
        [](const TOXAPickupSite &aRow) { return QString::number(aRow.Fsite_id); });
}

bool TAppHelper::ECPItemCategoryDownload(int aPlatId, const QString &aMrchId, QString &aErro)
{
    return DownloadList<TOXAItemCategoryList>(
        aPlatId, S("商品类目"), true, aErro,
        [&](TOXAItemCategoryList &aList, QString &aE) {
            return TOxaHelper::GetItemCategoryList(aPlatId, aMrchId, aList, aE);
        },
        [this](const TOXAItemCategory &aRow, QString &aE) { return SaveItemCategory(aRow, aE); },
        [](const TOXAItemCategory &aRow) { return aRow.Fcategory_id; });
}

bool TAppHelper::ECPItemClassifyDownload(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro)
{
    return DownloadList<TOXAItemClassifyList>(
        aPlatId, S("商品分组"), true, aErro,
        [&](TOXAItemClassifyList &aList, QString &aE) {
            return TOxaHelper::GetItemClassifyList(aPlatId, aMrchId, aShopId, aList, aE);
        },
        [this](const TOXAItemClassify &aRow, QString &aE) { return SaveItemClassify(aRow, aE); },
        [](const TOXAItemClassify &aRow) { return aRow.Fclassify_id; });
}

// Stores the item rows and also removes SKU rows the platform no longer lists. This relies on the
// rows of one SPU standing next to each other in the list, since a change of SPU id is taken as
// the end of the previous SPU.
bool TAppHelper::ECPItemDownload(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro)
{
    const QString word = S("商品");
    TOXAItemList list;
    // The SKU ids the platform lists for the SPU being written; when the next SPU begins (and
    // after the last row) the SPU's other SKU rows are removed. A row the back office refused is
    // still listed, so its stored row (if any) stays.
    QString spuId;
    QStringList skuIds;
    // An empty list means no SPU has been collected yet, so nothing is deleted at the first row. A
    // failed delete is logged by DeleteStaleSkus and does not turn the download into a failure.
    // The ids are cleared either way, ready for the next SPU.
    auto dropStale = [&] {
        QString erro;
        if (!skuIds.isEmpty())
            DeleteStaleSkus(aPlatId, aMrchId, aShopId, spuId, skuIds, erro);
        skuIds.clear();
    };
    // Counts the rows handed to the writer. WriteRows skips empty entries, so the comparison below
    // counts non-empty ones; if writing stopped halfway the numbers differ and the last SPU is
    // left untouched.
    qsizetype reached = 0;
    bool r = Download(
        aPlatId, word, word, true, list, aErro,
        [&](TOXAItemList &aList, QString &aE) { return TOxaHelper::GetItemList(aPlatId, aMrchId, aShopId, aList, aE); },
        [&](const TOXAItem &aRow, QString &aE) {
            ++reached;
            const TWrite written = SaveItemInfo(aRow, aE);
            // spuId still names the previous SPU here and is updated afterwards. For rows A/1,
            // A/2, B/1, the third row triggers a delete of A's SKUs other than 1 and 2, and then B
            // starts a new list; B's own clean-up follows after the last row.
            if (aRow.Fspu_id != spuId)
                dropStale();
            spuId = aRow.Fspu_id;
            skuIds.append(aRow.Fsku_id);
            return written;
        },
        [](const TOXAItem &aRow) { return aRow.Fspu_id + S("/") + aRow.Fsku_id; });
    // The last SPU's stale rows once every row was reached, refused ones too (they are listed
    // still); a download that ended early knows only part of the SPU's SKUs.
    if (reached == std::count_if(list.Flist.begin(), list.Flist.end(), [](const auto &aRow) { return bool(aRow); }))
        dropStale();
    DownloadDone(aPlatId, word, r, aErro);
    return r;
}

} // namespace vantora
