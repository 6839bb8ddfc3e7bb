/*
 * Gives the windows one service object, built from a helper reference and a bundle of replaceable
 * functions. The bundle is passed by value, so a caller can take the default set, replace single
 * functions in it and hand it over. The sign-in sequence relies on one order of calls: SetSoftId,
 * then GetSoftDBConnect, then DBUpgrader, and only then the shop calls. Calls that can fail return
 * false and take aErro for the text shown to the user.
 */
#pragma once
// The windows' view of the application service: IAppWindowsService over TAppHelper, AppDM and
// AppVar. The back-office parts (connection by database mode, schema upgrade, transfer dates, the
// account server) are hooks, so that tests can script them; the defaults are the real ones.
#include "sync/IConnection.h"
#include "windows/signin/AppServiceUtil.h"

#include <memory>

namespace vantora {

class TAppHelper;

// An unset std::function throws std::bad_function_call when called, so a test that fills the
// bundle by hand must set each part its path reaches.
struct TAppServiceParts
{
    std::function<bool(QString &aErro)> GetSoftDBConnect;
    std::function<bool(QString &aErro)> DBUpgrader;
    // The text arguments run merchant, shop, flag, while the service method of the same name takes
    // flag, shop, merchant. All three are QString, so the compiler accepts a swapped call.
    std::function<TDateTime(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aTransFlag)>
        GetTransDate;
    std::function<bool(int aPlatId, const QString &aMrchId, const QString &aShopId, const QString &aTransFlag,
                       TDateTime aLastDate, QString &aErro)>
        SetTransDate;
    // The first three arguments are the inputs; the references from aDBHost to aDBPwd receive the
    // answer.
    std::function<bool(const QString &aHost, int aPort, const QString &aDBName, QString &aDBHost, int &aPort2,
                       QString &aDBName2, QString &aDBTitle, QString &aDBUser, QString &aDBPwd, QString &aErro)>
        SoftGetDBParam;
    // A connection of the main connection's kind, for proving new settings.
    std::function<std::unique_ptr<IConnection>()> NewConnection;
};

// The real parts: the data module, the account service and an ODBC trial connection.
TAppServiceParts DefaultAppServiceParts();

class TAppHelperService : public IAppWindowsService
{
public:
    // aHelper is kept as a reference and must outlive this object.
    TAppHelperService(TAppHelper &aHelper, TAppServiceParts aParts = DefaultAppServiceParts());

    QString SoftVer() const override;
    void SetSoftId(int aSoftId) override;
    int PlatId() const override;
    bool GetSoftDBConnect(QString &aErro) override;
    bool DBUpgrader(QString &aErro) override;
    bool ECPShopAuthor(int aPlatId, bool aRefreshToken, QString &aErro) override;
    qint64 CurrTokenBusinessId() const override;
    bool ECPPlatSave(int aPlatId, QString &aErro) override;
    bool ECPShopInfo(int aPlatId, const QString &aMrchId, QString &aErro) override;
    QString CurrShopId() const override;
    bool ECPShopStore(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro) override;
    TDateTime GetTransDate(int aPlatId, const QString &aFlag, const QString &aShopId, const QString &aMrchId) override;
    bool SetTransDate(int aPlatId, const QString &aFlag, const QString &aShopId, const QString &aMrchId,
                      TDateTime aDate, QString &aErro) override;
    bool ECPItemCategoryDownload(int aPlatId, const QString &aMrchId, QString &aErro) override;
    bool ECPItemClassifyDownload(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro) override;
    bool ECPExpressInfo(int aPlatId, const QString &aMrchId, QString &aErro) override;
    bool ECPPickupSiteDownload(int aPlatId, const QString &aMrchId, const QString &aShopId, QString &aErro) override;

    bool SoftGetDBParam(const QString &aHost, int aPort, const QString &aDBName, QString &aDBHost, int &aPort2,
                        QString &aDBName2, QString &aDBTitle, QString &aDBUser, QString &aDBPwd,
                        QString &aErro) override;
    bool TestDBConn(const QString &aHost, const QString &aUser, const QString &aPwd, const QString &aDatabase,
                    QString &aErro) override;
    bool OpenMainDBConn(const QString &aHost, const QString &aUser, const QString &aPwd, const QString &aDatabase,
                        QString &aErro) override;

    void SetHintReceiver(QObject *aOwner, TAppHintReceiver aReceiver) override;
    void ClearHintReceiver(QObject *aOwner) override;
    bool CfgSave() override;
    void CfgDBLoad(const QString &aSoftVer) override;
    QString CurrShopName() const override;
    QString CurrShopLogo() const override;

private:
    TAppHelper &FHelper;
    TAppServiceParts FParts;
    // Not owned, and a raw pointer does not reset itself when the object dies, so a receiver's
    // owner calls ClearHintReceiver in its destructor, as TAppLogin does.
    QObject *FHintOwner = nullptr;
};

} // namespace vantora
