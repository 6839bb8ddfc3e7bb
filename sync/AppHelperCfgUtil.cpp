#include "sync/AppHelperCfgUtil.h"

#include "foundation/Base64Util.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvNetUtil.h"
#include "os/DataProtect.h"
#include "platform/OxaHelperUtil.h"
#include "sync/DMUnit.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace vantora {
namespace {

QString readStr(const QString &aSect, const QString &aName, const QString &aDefValue, const QString &aFile = QString())
{
    return TkvLib::IniRead(aSect, aName, aDefValue, aFile).toString();
}

// A value that is missing, empty or not of the key's type gives the default.
int readInt(const QString &aSect, const QString &aName, int aDefValue)
{
    bool ok = false;
    const int v = readStr(aSect, aName, QString()).trimmed().toInt(&ok);
    return ok ? v : aDefValue;
}

bool readBool(const QString &aSect, const QString &aName, bool aDefValue)
{
    const QString s = readStr(aSect, aName, QString()).trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qlonglong n = s.toLongLong(&ok);
    return ok ? n != 0 : aDefValue;
}

double readFloat(const QString &aSect, const QString &aName, double aDefValue)
{
    bool ok = false;
    const double v = readStr(aSect, aName, QString()).trimmed().toDouble(&ok);
    return ok ? v : aDefValue;
}

void write(const QString &aSect, const char *aName, const QVariant &aValue)
{
    TkvLib::IniWrite(aSect, QString::fromLatin1(aName), aValue);
}

QString key(const char *aName)
{
    return QString::fromLatin1(aName);
}

} // namespace

bool TAppHelperCfg::GetSqlLogSwitch() const
{
    return SqlLogSwitch;
}

void TAppHelperCfg::SetSqlLogSwitch(bool aOn)
{
    SqlLogSwitch = aOn;
}

int TAppHelperCfg::GetSoftDBMode(const QString &aSoftVer)
{
    const RSoftVerInfo *info = FindSoftVer(aSoftVer);
    return info ? info->dbMode : 0;
}

int TAppHelperCfg::ECPPlatInit(int aPlatId, qint64 aBusinessId, const QString &aAccessToken,
                               const QString &aRefreshToken, QString &aErro)
{
    return TOxaHelper::PlatInit(aPlatId, aBusinessId, aAccessToken, aRefreshToken, aErro);
}

bool TAppHelperCfg::DBPwdProtect(const QString &aPlain, QString &aStored)
{
    aStored.clear();
    if (aPlain.isEmpty())
        return true;
    QString erro;
    if (os::DataProtector().ProtectText(aPlain.toUtf8(), aStored, erro))
        return true;
    aStored.clear();
    TkvLib::Log(QStringLiteral("数据库密码加密失败：") + erro, true, 3);
    return false;
}

QString TAppHelperCfg::DBPwdUnprotect(const QString &aStored)
{
    if (aStored.isEmpty())
        return QString();
    QByteArray plain;
    if (os::DataProtector::IsProtectedText(aStored)) {
        QString erro;
        if (os::DataProtector().UnprotectText(aStored, plain, erro))
            return QString::fromUtf8(plain);
        TkvLib::Log(QStringLiteral("数据库密码解密失败：") + erro, true, 3);
        return QString();
    }
    // Earlier versions stored plain Base64 of the UTF-8 password.
    if (!Base64DecodeBytes(aStored, plain))
        return QString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString s = utf8(plain);
    return utf8.hasError() ? QString() : s;
}

void TAppHelperCfg::Init()
{
    if (!AppVar)
        return;
    AppVar->SoftId.SetValue(0);
    CfgLoad();
}

void TAppHelperCfg::CfgLoad()
{
    if (!AppVar)
        return;
    TAppVar &v = *AppVar;
    const QString s = ConfigSection;
    int platId = 0;
    {
        auto g = v.Lock();
        v.Plat.id = readInt(s, key("plat_id"), 17);
        v.Plat = TOxaHelper::PlatInfo(v.Plat.id);
        platId = v.Plat.id;
    }
    // Outside our lock: the facade takes its own.
    QString erro;
    ECPPlatInit(platId, 0, QString(), QString(), erro);
    {
        auto g = v.Lock();
        v.SoftVer = readStr(s, key("SoftVer"), QString());
        v.SoftVerName = readStr(s, key("SoftVerName"), QString());
        v.SoftModel = readInt(s, key("SoftModel"), 0);
        v.AutoStart = readBool(s, key("AutoStart"), true);
    }
    v.IsNewOrderTips.SetValue(readInt(s, key("IsNewOrderTips"), 1));
    v.IsDetailLog.SetValue(readBool(s, key("IsDetailLog"), true));
    DetailLogSwitch = v.IsDetailLog.v();
    NetLogSwitch = readBool(s, key("IsNetLog"), true);
    SampleLogSwitch = readBool(s, key("IsSampleLog"), false);
    SetSqlLogSwitch(readBool(s, key("IsSqlLog"), false));
    // Read only: a dead server must not hang a thread, and a slow one must get its time.
    DBLoginTimeout = readInt(s, key("DBLoginTimeout"), 15);
    DBQueryTimeout = readInt(s, key("DBQueryTimeout"), 300);

    CfgDBLoad(QString());
    CfgCustLoad();
    OnSoftVerChanged();
}

void TAppHelperCfg::CfgSave()
{
    if (!AppVar)
        return;
    TAppVar &v = *AppVar;
    const QString s = ConfigSection;
    {
        auto g = v.Lock();
        write(s, "plat_id", v.Plat.id);
        write(s, "SoftVer", v.SoftVer);
        write(s, "SoftVerName", v.SoftVerName);
        write(s, "SoftModel", v.SoftModel);
        write(s, "AutoStart", v.AutoStart);
    }
    write(s, "IsNewOrderTips", v.IsNewOrderTips.v());
    const bool detail = v.IsDetailLog.v();
    write(s, "IsDetailLog", detail);
    DetailLogSwitch = detail;
    write(s, "IsSampleLog", bool(SampleLogSwitch));
    write(s, "IsSqlLog", GetSqlLogSwitch());

    CfgDBSave();
    CfgCustSave();
    OnSoftVerChanged();
}

void TAppHelperCfg::CfgDBLoad(const QString &aSoftVer)
{
    if (!AppVar)
        return;
    TAppVar &v = *AppVar;
    auto g = v.Lock();
    const QString code = aSoftVer.isEmpty() ? v.SoftVer : aSoftVer;
    if (code.isEmpty())
        return;
    v.DBMode = GetSoftDBMode(code);
    const QString s = DBSection(code);
    switch (v.DBMode) {
    case 1:
        v.SvrHost = readStr(s, key("SvrHost"), QString());
        v.SvrPort = readInt(s, key("SvrPort"), 0);
        v.SvrDBName = readStr(s, key("SvrDBName"), QString());
        v.SvrDBTitle = readStr(s, key("SvrDBTitle"), QString());
        break;
    case 2:
        v.SvrHost = readStr(s, key("SvrHost"), QString());
        v.SvrPort = readInt(s, key("SvrPort"), 0);
        v.CloudDBSoftId = readStr(s, key("CloudDBSoftId"), QString());
        v.CloudDBRegName = readStr(s, key("CloudDBRegName"), QString());
        v.CloudDBName = readStr(s, key("CloudDBName"), QString());
        v.CloudDBId = readStr(s, key("CloudDBId"), QString());
        v.CloudDBCloudRun = readInt(s, key("CloudDBCloudRun"), 1);
        break;
    default:
        v.DBHost = readStr(s, key("DBHost"), QString());
        v.DBUser = readStr(s, key("DBUser"), QStringLiteral("sa"));
        v.DBPwd = DBPwdUnprotect(readStr(s, key("DBPwd"), QString()));
        v.DBName = readStr(s, key("DBName"), QString());
        break;
    }
    CfgDBLoadDef(code);
}

void TAppHelperCfg::CfgDBLoadDef(const QString &aSoftVer)
{
    if (!AppVar)
        return;
    TAppVar &v = *AppVar;
    auto g = v.Lock();
    const QString code = aSoftVer.isEmpty() ? v.SoftVer : aSoftVer;
    if (code.isEmpty())
        return;
    v.DBMode = GetSoftDBMode(code);
    const RSoftVerInfo *info = FindSoftVer(code);
    if (v.DBMode == 1 && v.SvrHost.isEmpty() && info && !info->cfgFile.isEmpty()) {
        const QString file = TkvLib::IniFileName(info->cfgFile);
        if (QFileInfo(file).isFile()) {
            // An empty value counts as missing: "," + port alone is no address.
            QString ip = readStr(AppEnvSection, key("Server_ip"), QString(), file).trimmed();
            QString port = readStr(AppEnvSection, key("Server_port"), QString(), file).trimmed();
            if (ip.isEmpty())
                ip = QStringLiteral("127.0.0.1");
            if (port.isEmpty())
                port = QStringLiteral("1433");
            v.DBHost = ip + QLatin1Char(',') + port;
            v.DBName = readStr(AppEnvSection, key("datebase"), QString(), file);
        }
    }
    if (v.SvrHost.isEmpty())
        v.SvrHost = QStringLiteral("127.0.0.1");
    if (v.DBName.isEmpty() && info)
        v.DBName = info->defDBName;
}

void TAppHelperCfg::CfgDBSave()
{
    if (!AppVar)
        return;
    TAppVar &v = *AppVar;
    auto g = v.Lock();
    const QString s = DBSection(v.SoftVer);
    switch (v.DBMode) {
    case 1:
        write(s, "SvrHost", v.SvrHost);
        write(s, "SvrPort", v.SvrPort);
        write(s, "SvrDBName", v.SvrDBName);
        write(s, "SvrDBTitle", v.SvrDBTitle);
        break;
    case 2:
        write(s, "SvrHost", v.SvrHost);
        write(s, "SvrPort", v.SvrPort);
        write(s, "CloudDBSoftId", v.CloudDBSoftId);
        write(s, "CloudDBRegName", v.CloudDBRegName);
        write(s, "CloudDBName", v.CloudDBName);
        write(s, "CloudDBId", v.CloudDBId);
        write(s, "CloudDBCloudRun", v.CloudDBCloudRun);
        break;
    default: {
        write(s, "DBHost", v.DBHost);
        write(s, "DBUser", v.DBUser);
        // Never stored in the clear: when it cannot be protected the stored value stays as it was.
        QString stored;
        if (DBPwdProtect(v.DBPwd, stored))
            write(s, "DBPwd", stored);
        write(s, "DBName", v.DBName);
        break;
    }
    }
}

void TAppHelperCfg::CfgCustLoad()
{
    if (!AppVar)
        return;
    TAppVar &v = *AppVar;
    QString soft;
    {
        auto g = v.Lock();
        soft = v.SoftVer;
    }
    const QString s = CustSection(soft);
    auto intKey = [&](const char *aName, TKvSyncInt &aHolder) {
        aHolder.SetValue(readInt(s, key(aName), aHolder.v()));
    };
    intKey("PullItemFlag", v.PullItemFlag);
    intKey("PullItemWaitTime", v.PullItemWaitTime);
    intKey("PushItemStockFlag", v.PushItemStockFlag);
    intKey("PushItemStockWaitTime", v.PushItemStockWaitTime);
    intKey("PullOrderFlag", v.PullOrderFlag);
    intKey("PullOrderWaitTime", v.PullOrderWaitTime);
    v.IsAutoSendOrderToSoft.SetValue(readBool(s, key("IsAutoSendOrderToSoft"), v.IsAutoSendOrderToSoft.v()));
    v.PushItemStockStore.SetValue(readStr(s, key("PushItemStockStore"), v.PushItemStockStore.v()));
    v.PushItemStockBranchStore.SetValue(readStr(s, key("PushItemStockBranchStore"), v.PushItemStockBranchStore.v()));
    intKey("PushItemStockExpStyle", v.PushItemStockExpStyle);
    v.PushItemStockExpValue.SetValue(readFloat(s, key("PushItemStockExpValue"), v.PushItemStockExpValue.v()));
    intKey("PushItemStockZeroFlag", v.PushItemStockZeroFlag);
}

void TAppHelperCfg::CfgCustSave()
{
    if (!AppVar)
        return;
    TAppVar &v = *AppVar;
    QString soft;
    {
        auto g = v.Lock();
        soft = v.SoftVer;
    }
    const QString s = CustSection(soft);
    write(s, "PullItemFlag", v.PullItemFlag.v());
    write(s, "PullItemWaitTime", v.PullItemWaitTime.v());
    write(s, "PushItemStockFlag", v.PushItemStockFlag.v());
    write(s, "PushItemStockWaitTime", v.PushItemStockWaitTime.v());
    write(s, "PullOrderFlag", v.PullOrderFlag.v());
    write(s, "PullOrderWaitTime", v.PullOrderWaitTime.v());
    write(s, "IsAutoSendOrderToSoft", v.IsAutoSendOrderToSoft.v());
    write(s, "PushItemStockStore", v.PushItemStockStore.v());
    write(s, "PushItemStockBranchStore", v.PushItemStockBranchStore.v());
    write(s, "PushItemStockExpStyle", v.PushItemStockExpStyle.v());
    write(s, "PushItemStockExpValue", v.PushItemStockExpValue.v());
    write(s, "PushItemStockZeroFlag", v.PushItemStockZeroFlag.v());
}

void TAppHelperCfg::OnSoftVerChanged()
{
    if (!AppVar)
        return;
    auto g = AppVar->Lock();
    const RSoftVerInfo *info = FindSoftVer(AppVar->SoftVer);
    if (!info)
        return;
    if (info->dbMode == 0)
        AppVar->SoftModel = 1;
    else if (info->dbMode == 1)
        AppVar->SoftModel = 2;
}

} // namespace vantora
