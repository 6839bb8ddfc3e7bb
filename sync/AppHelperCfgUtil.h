#pragma once
// The configuration operations of the application service: they move the settings of AppVar
// between AppVar and the client's configuration file (main section ConfigSection,
// "DBConfig_<code>" and "CUSTConfig_<code>"). TAppHelper derives from this class; everything runs
// on the UI thread. A missing file, section or key, and a value that does not convert, give the
// defaults; nothing is reported. The saves return false when the file did not take every value
// (TkvLib::IniWrite logs each key it could not write).
#include "sync/AppVariableUtil.h"

#include <QString>

namespace vantora {

class TAppHelperCfg
{
public:
    TAppHelperCfg() = default;
    virtual ~TAppHelperCfg() = default;
    TAppHelperCfg(const TAppHelperCfg &) = delete;
    TAppHelperCfg &operator=(const TAppHelperCfg &) = delete;

    void Init(); // SoftId := 0, then CfgLoad
    void CfgLoad();
    bool CfgSave();
    // An empty aSoftVer means SoftVer; nothing happens when both are empty.
    void CfgDBLoad(const QString &aSoftVer = QString());
    void CfgDBLoadDef(const QString &aSoftVer = QString());
    bool CfgDBSave();
    void CfgCustLoad();
    bool CfgCustSave();
    void OnSoftVerChanged();
    static int GetSoftDBMode(const QString &aSoftVer);

    virtual int ECPPlatInit(int aPlatId, qint64 aBusinessId, const QString &aAccessToken, const QString &aRefreshToken,
                            QString &aErro);

    // The stored form of the database password: protected for the current user; empty stays
    // empty. False (nothing to store) when the protection fails.
    static bool DBPwdProtect(const QString &aPlain, QString &aStored);
    // Reads the protected form and the plain Base64 that earlier versions wrote; anything else,
    // and a protected value of another user or key, gives the empty password.
    static QString DBPwdUnprotect(const QString &aStored);

    static QString DBSection(const QString &aSoftVer) { return QStringLiteral("DBConfig_") + aSoftVer; }
    static QString CustSection(const QString &aSoftVer) { return QStringLiteral("CUSTConfig_") + aSoftVer; }
    static inline const QString AppEnvSection = QStringLiteral("app_env");

protected:
    // The data module's statement log switch (SqlLogSwitch).
    virtual bool GetSqlLogSwitch() const;
    virtual void SetSqlLogSwitch(bool aOn);
};

} // namespace vantora
