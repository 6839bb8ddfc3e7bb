/*
 * Connects the windows' service interface to the application: most calls go straight to FHelper or
 * AppVar, while the database and transfer-date calls go through the replaceable functions in
 * FParts. DefaultAppServiceParts binds those functions to AppDM. A settings change uses two steps
 * in order: TestDBConn tries the values on a separate connection, then OpenMainDBConn swaps the
 * working one. Current token and shop may be absent and then give 0 or an empty string.
 */
#include "windows/signin/AppHelperServiceUtil.h"

#include "foundation/KvLibUtil.h"
#include "sync/AppHelperUtil.h"
#include "sync/OdbcConnection.h"
#include "sync/SoftDBConnectUtil.h"

namespace vantora {

// The functions capture nothing and look up AppDM on each call, so the parts can be built before
// AppDM is ready, as long as it is when one is called.
TAppServiceParts DefaultAppServiceParts()
{
    TAppServiceParts p;
    p.GetSoftDBConnect = [](QString &aErro) {
        return GetSoftDBConnect(*AppDM, aErro);
    };
    p.DBUpgrader = [](QString &aErro) {
        return AppDM->DBUpgrader(aErro);
    };
    p.GetTransDate = [](int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aTransFlag) {
        // The error text is dropped here; the caller gets the date alone.
        QString erro;
        return AppDM->GetTransDate(erro, aPlatId, aMrchId, aShopId, aTransFlag);
    };
    p.SetTransDate = [](int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aTransFlag,
                        TDateTime aLastDate, QString &aErro) {
        return AppDM->SetTransDate(aErro, aPlatId, aMrchId, aShopId, aTransFlag, aLastDate);
    };
    p.SoftGetDBParam = [](const QString &aHost, int aPort, const QString &aDBName, QString &aDBHost, int &aPort2,
                          QString &aDBName2, QString &aDBTitle, QString &aDBUser, QString &aDBPwd, QString &aErro) {
        // The data module takes the name as request and answer in one variable. Working on a copy
        // keeps the caller's aDBName as asked, and aDBName2 is written only on success, which is
        // the return value 1 and no other.
        QString dbName = aDBName;
        if (AppDM->SoftGetDBParam(aHost, aPort, aDBHost, aPort2, dbName, aDBTitle, aDBUser, aDBPwd, aErro) != 1)
            return false;
        aDBName2 = dbName;
        return true;
    };
    // A new object for each call, owned by the caller, so that a trial never shares the working
    // connection.
    p.NewConnection = [] {
        return std::make_unique<OdbcConnection>();
    };
    return p;
}

// The helper is held by reference and must outlive the service. FParts is called without a test
// for empty functions, so parts made by hand must fill each one that is used.
TAppHelperService::TAppHelperService(TAppHelper &aHelper, TAppServiceParts aParts)
    : FHelper(aHelper)
    , FParts(std::move(aParts))
{}

QString TAppHelperService::SoftVer() const
{
    return AppVar->SoftVer;
}

void TAppHelperService::SetSoftId(int aSoftId)
{
    AppVar->SoftId.SetValue(aSoftId);
}

int TAppHelperService::PlatId() const
{
    return AppVar->Plat.id;
}

bool TAppHelperService::GetSoftDBConnect(QString &aErro)
{
    return FParts.GetSoftDBConnect(aErro);
}

bool TAppHelperService::DBUpgrader(QString &aErro)
{
    return FParts.DBUpgrader(aErro);
}

bool TAppHelperService::ECPShopAuthor(int aPlatId, bool aRefreshToken, QString &aErro)
{
    return FHelper.ECPShopAuthor(aPlatId, aRefreshToken, aErro);
}

qint64 TAppHelperService::CurrTokenBusinessId() const
{
    const TOXAToken *t = FHelper.CurrToken();
    // No current token gives 0, so callers need no null check but must not take 0 for a real id.
    return t ? t->Fbusiness_id : 0;
}

bool TAppHelperService::ECPPlatSave(int aPlatId, QString &aErro)
{
    return FHelper.ECPPlatSave(aPlatId, aErro);
}

bool TAppHelperService::ECPShopInfo(int aPlatId, const QString &aMrchId, QString &aErro)
{
    return FHelper.ECPShopInfo(aPlatId, aMrchId, aErro);
}

QString TAppHelperService::CurrShopId() const
{
    const TOXAShop *s = FHelper.CurrShop();
    return s ? s->Fshop_id : QString();
}

bool TAppHelperService::ECPShopStore(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro)
{
    return FHelper.ECPShopStore(aPlatId, aMrchId, aShopId, aErro);
}

TDateTime TAppHelperService::GetTransDate(int aPlatId, const QString &aFlag, const QString &aShopId,
                                          const QString &aMrchId)
{
    // The order changes here from flag, shop, merchant to merchant, shop, flag. All three are
    // strings, so the compiler would not notice a swap.
    return FParts.GetTransDate(aPlatId, aMrchId, aShopId, aFlag);
}

bool TAppHelperService::SetTransDate(int aPlatId, const QString &aFlag, const QString &aShopId, const QString &aMrchId,
                                     TDateTime aDate, QString &aErro)
{
    // The same reordering as in GetTransDate; both must agree, or a date would be stored under
    // another key than the one it is read by.
    return FParts.SetTransDate(aPlatId, aMrchId, aShopId, aFlag, aDate, aErro);
}

bool TAppHelperService::ECPItemCategoryDownload(int aPlatId, const QString &aMrchId, QString &aErro)
{
    return FHelper.ECPItemCategoryDownload(aPlatId, aMrchId, aErro);
}

bool TAppHelperService::ECPItemClassifyDownload(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                                QString &aErro)
{
    return FHelper.ECPItemClassifyDownload(aPlatId, aMrchId, aShopId, aErro);
}

bool TAppHelperService::ECPExpressInfo(int aPlatId, const QString &aMrchId, QString &aErro)
{
    return FHelper.ECPExpressInfo(aPlatId, aMrchId, aErro);
}

bool TAppHelperService::ECPPickupSiteDownload(int aPlatId, const QString &aMrchId, const QString &aShopId,
                                              QString &aErro)
{
    return FHelper.ECPPickupSiteDownload(aPlatId, aMrchId, aShopId, aErro);
}

bool TAppHelperService::SoftGetDBParam(const QString &aHost, int aPort, const QString &aDBName, QString &aDBHost,
                                       int &aPort2, QString &aDBName2, QString &aDBTitle, QString &aDBUser,
                                       QString &aDBPwd, QString &aErro)
{
    return FParts.SoftGetDBParam(aHost, aPort, aDBName, aDBHost, aPort2, aDBName2, aDBTitle, aDBUser, aDBPwd, aErro);
}

// May run on a wait thread, so it opens a connection of its own and leaves FDConnection() alone.
// On failure aErro has the reason and the unique_ptr disposes of the trial object.
bool TAppHelperService::TestDBConn(const QString &aHost, const QString &aUser, const QString &aPwd,
                                   const QString &aDatabase, QString &aErro)
{
    std::unique_ptr<IConnection> trial = FParts.NewConnection();
    // Another database's widths are not the running client's.
    if (!AppDM->SQLServerConn(aErro, aHost, aUser, aPwd, aDatabase, trial.get(), false))
        return false;
    // The login has already proven the values, so an error while closing does not turn the result
    // into a failure.
    QString ignored;
    trial->Close(ignored);
    return true;
}

// The old connection is closed before the new one is opened, so a failed open leaves nothing to
// fall back on; that is why the values are to be proven by TestDBConn first.
bool TAppHelperService::OpenMainDBConn(const QString &aHost, const QString &aUser, const QString &aPwd,
                                       const QString &aDatabase, QString &aErro)
{
    IConnection &main = AppDM->FDConnection();
    if (main.Connected()) {
        QString erro;
        // A failed close is only logged: the old connection is being given up anyway, and the new
        // one is still tried.
        if (!main.Close(erro))
            TkvLib::Log(QStringLiteral("[软件设置] 数据库配置变化，断开原连接时：") + erro, false, 9);
    }
    return AppDM->SQLServerConn(aErro, aHost, aUser, aPwd, aDatabase);
}

// There is one receiver at a time and the latest call wins. The owner is remembered only so that
// ClearHintReceiver can tell who set it.
void TAppHelperService::SetHintReceiver(QObject *aOwner, TAppHintReceiver aReceiver)
{
    FHintOwner = aOwner;
    FHelper.SetOnAppHint(std::move(aReceiver));
}

void TAppHelperService::ClearHintReceiver(QObject *aOwner)
{
    // If window A registers, then window B, and A closes afterwards, A no longer matches the owner
    // and B's receiver stays in place.
    if (FHintOwner != aOwner)
        return;
    FHintOwner = nullptr;
    FHelper.SetOnAppHint(nullptr);
}

// A false result keeps the settings window open, so that the user can try again.
bool TAppHelperService::CfgSave()
{
    return FHelper.CfgSave();
}

void TAppHelperService::CfgDBLoad(const QString &aSoftVer)
{
    FHelper.CfgDBLoad(aSoftVer);
}

QString TAppHelperService::CurrShopName() const
{
    const TOXAShop *s = FHelper.CurrShop();
    return s ? s->Fshop_name : QString();
}

QString TAppHelperService::CurrShopLogo() const
{
    // Read from AppVar and not from the current shop, so unlike CurrShopName it does not depend on
    // CurrShop() being set.
    return AppVar->ShopLogoFile;
}

} // namespace vantora
