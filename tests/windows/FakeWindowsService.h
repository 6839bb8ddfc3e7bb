/*
 * Gives the windows a single object that answers sign-in, configuration and window calls alike.
 * Sign-in calls are passed on to FakeLoginService, so its Fail, FailTimes, Trans and Calls script
 * and record them here too; the software version is the exception and comes from AppVar while that
 * exists. The configuration calls succeed without being recorded. Hints travel from Hint to the
 * receiver a window has registered, one receiver at a time.
 */
#pragma once
// The scripted application service of the window tests: the sign-in answers of FakeLoginService,
// an account server and database that always answer, and the hint receiver as the service keeps it.
#include "sync/AppVariableUtil.h"
#include "tests/windows/FakeLoginService.h"
#include "windows/signin/AppServiceUtil.h"

namespace windowstest {

class FakeWindowsService : public FakeLoginService, public vantora::IAppWindowsService
{
public:
    QObject *HintOwner = nullptr;
    vantora::TAppHintReceiver Receiver;
    int CfgSaves = 0;
    // Counts down with each refused save; at 0 saves succeed again.
    int CfgSaveFailures = 0; // how many of the next saves the file does not take
    QStringList DBLoads;
    QString FShopName = QStringLiteral("Kavoro旗舰店");
    QString FLogo;

    void Hint(const QString &aText)
    {
        // With no receiver registered, or after its owner has cleared it, the hint is dropped.
        if (Receiver)
            Receiver(0, aText);
    }

    // IAppLoginService, answered by FakeLoginService.
    QString SoftVer() const override { return vantora::AppVar ? vantora::AppVar->SoftVer : FSoftVer; }
    // The class name in front of the call is needed here and in the forwards below: without it the
    // function would call itself without end.
    void SetSoftId(int aSoftId) override { FakeLoginService::SetSoftId(aSoftId); }
    int PlatId() const override { return FakeLoginService::PlatId(); }
    bool GetSoftDBConnect(QString &e) override { return FakeLoginService::GetSoftDBConnect(e); }
    bool DBUpgrader(QString &e) override { return FakeLoginService::DBUpgrader(e); }
    bool ECPShopAuthor(int p, bool r, QString &e) override { return FakeLoginService::ECPShopAuthor(p, r, e); }
    qint64 CurrTokenBusinessId() const override { return FakeLoginService::CurrTokenBusinessId(); }
    bool ECPPlatSave(int p, QString &e) override { return FakeLoginService::ECPPlatSave(p, e); }
    bool ECPShopInfo(int p, const QString &m, QString &e) override { return FakeLoginService::ECPShopInfo(p, m, e); }
    QString CurrShopId() const override { return FakeLoginService::CurrShopId(); }
    bool ECPShopStore(int p, const QString &m, const QString &s, QString &e) override
    {
        return FakeLoginService::ECPShopStore(p, m, s, e);
    }
    vantora::TDateTime GetTransDate(int p, const QString &f, const QString &s, const QString &m) override
    {
        return FakeLoginService::GetTransDate(p, f, s, m);
    }
    bool SetTransDate(int p, const QString &f, const QString &s, const QString &m, vantora::TDateTime d,
                      QString &e) override
    {
        return FakeLoginService::SetTransDate(p, f, s, m, d, e);
    }
    bool ECPItemCategoryDownload(int p, const QString &m, QString &e) override
    {
        return FakeLoginService::ECPItemCategoryDownload(p, m, e);
    }
    bool ECPItemClassifyDownload(int p, const QString &m, const QString &s, QString &e) override
    {
        return FakeLoginService::ECPItemClassifyDownload(p, m, s, e);
    }
    bool ECPExpressInfo(int p, const QString &m, QString &e) override
    {
        return FakeLoginService::ECPExpressInfo(p, m, e);
    }
    bool ECPPickupSiteDownload(int p, const QString &m, const QString &s, QString &e) override
    {
        return FakeLoginService::ECPPickupSiteDownload(p, m, s, e);
    }

    // IAppConfigService
    bool SoftGetDBParam(const QString &, int, const QString &aDBName, QString &aDBHost, int &aPort, QString &aName,
                        QString &aTitle, QString &aUser, QString &aPwd, QString &) override
    {
        // Fixed values that bypass Answer, so an entry in Fail has no effect on this call or on
        // the two database calls after it.
        aDBHost = QStringLiteral("10.8.0.12");
        aPort = 1433;
        aName = aDBName.isEmpty() ? QStringLiteral("kv_chain") : aDBName;
        aTitle = QStringLiteral("总部帐套");
        aUser = QStringLiteral("kvuser");
        aPwd = QStringLiteral("s3cret");
        return true;
    }
    bool TestDBConn(const QString &, const QString &, const QString &, const QString &, QString &) override
    {
        return true;
    }
    bool OpenMainDBConn(const QString &, const QString &, const QString &, const QString &, QString &) override
    {
        return true;
    }

    // IAppWindowsService
    void SetHintReceiver(QObject *aOwner, vantora::TAppHintReceiver aReceiver) override
    {
        // A new registration replaces the earlier one outright, owner and receiver together.
        HintOwner = aOwner;
        Receiver = std::move(aReceiver);
    }
    void ClearHintReceiver(QObject *aOwner) override
    {
        // An owner may clear just its own registration. If window A registers, then B, and A is
        // closed afterwards, A's clearing is ignored and B goes on receiving hints.
        if (HintOwner != aOwner)
            return;
        HintOwner = nullptr;
        Receiver = nullptr;
    }
    bool CfgSave() override
    {
        // Refused saves are counted too: with CfgSaveFailures at 1, a refused save and its
        // successful repeat leave CfgSaves at 2.
        ++CfgSaves;
        if (CfgSaveFailures <= 0)
            return true;
        --CfgSaveFailures;
        return false;
    }
    // Nothing is loaded; the versions asked for are kept in order for the test to compare.
    void CfgDBLoad(const QString &aSoftVer) override { DBLoads << aSoftVer; }
    QString CurrShopName() const override { return FShopName; }
    QString CurrShopLogo() const override { return FLogo; }
};

} // namespace windowstest
