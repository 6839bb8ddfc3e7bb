/*
 * Loads and saves settings as text entries of an ini file, through thin typed readers and writers
 * over TkvLib. Two key tables, one for the customer section and one for the database section, are
 * each walked by both the load and the save, so names and order cannot drift apart. A full load
 * settles the platform first, then the product code, because the names of the other two sections
 * are built from that code. Plain fields of AppVar are touched under its recursive lock, while its
 * TKvSync holders are used without it.
 */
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
    // Asking with an empty default sends a missing key down the same failing conversion as bad
    // text: " 15 " gives 15, while "15s" or no key at all gives aDefValue.
    const int v = readStr(aSect, aName, QString()).trimmed().toInt(&ok);
    return ok ? v : aDefValue;
}

// Takes true and false in any letter case, otherwise a whole number where nonzero means true: "-1"
// is true, "0" is false, and "yes" falls back to aDefValue.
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

bool write(const QString &aSect, const char *aName, const QVariant &aValue)
{
    return TkvLib::IniWrite(aSect, QString::fromLatin1(aName), aValue);
}

QString key(const char *aName)
{
    return QString::fromLatin1(aName);
}

// The keys of a product's section "CUSTConfig_<code>" with their holders, in the order in which
// they are read and written.
template<class F>
void custKeys(TAppVar &v, F &&aKey)
{
    // One line here adds a setting to both CfgCustLoad and CfgCustSave. The holder's type picks
    // the readKey overload, so a holder of a new type needs its own overload.
    aKey("PullItemFlag", v.PullItemFlag);
    aKey("PullItemWaitTime", v.PullItemWaitTime);
    aKey("PushItemStockFlag", v.PushItemStockFlag);
    aKey("PushItemStockWaitTime", v.PushItemStockWaitTime);
    aKey("PullOrderFlag", v.PullOrderFlag);
    aKey("PullOrderWaitTime", v.PullOrderWaitTime);
    aKey("IsAutoSendOrderToSoft", v.IsAutoSendOrderToSoft);
    aKey("PushItemStockStore", v.PushItemStockStore);
    aKey("PushItemStockBranchStore", v.PushItemStockBranchStore);
    aKey("PushItemStockExpStyle", v.PushItemStockExpStyle);
    aKey("PushItemStockExpValue", v.PushItemStockExpValue);
    aKey("PushItemStockZeroFlag", v.PushItemStockZeroFlag);
}

// One key into its holder, by the holder's type; what it holds is the default.
void readKey(const QString &aSect, const char *aName, TKvSyncInt &aHolder)
{
    aHolder.SetValue(readInt(aSect, key(aName), aHolder.v()));
}

void readKey(const QString &aSect, const char *aName, TKvSyncBool &aHolder)
{
    aHolder.SetValue(readBool(aSect, key(aName), aHolder.v()));
}

void readKey(const QString &aSect, const char *aName, TKvSyncStr &aHolder)
{
    aHolder.SetValue(readStr(aSect, key(aName), aHolder.v()));
}

void readKey(const QString &aSect, const char *aName, TKvSyncFloat &aHolder)
{
    aHolder.SetValue(readFloat(aSect, key(aName), aHolder.v()));
}

// The database password, whose stored form is only ever the protected one.
struct TDBPwd
{
    // Being a type of its own, it steers the password to the overloads that protect and unprotect
    // it instead of the plain QString ones. It is passed by value, but the reference still writes
    // through to AppVar's field.
    QString &Plain;
};

// The keys of a product's section "DBConfig_<code>" for its database mode, with their fields and
// the defaults of a missing key, in the order in which they are read and written.
template<class F>
void dbKeys(TAppVar &v, F &&aKey)
{
    // DBMode must be set before the call, since it decides which keys are touched; fields
    // belonging only to another mode are neither read nor written.
    switch (v.DBMode) {
    case 1:
        aKey("SvrHost", v.SvrHost, QString());
        aKey("SvrPort", v.SvrPort, 0);
        aKey("SvrDBName", v.SvrDBName, QString());
        aKey("SvrDBTitle", v.SvrDBTitle, QString());
        break;
    case 2:
        aKey("SvrHost", v.SvrHost, QString());
        aKey("SvrPort", v.SvrPort, 0);
        aKey("CloudDBSoftId", v.CloudDBSoftId, QString());
        aKey("CloudDBRegName", v.CloudDBRegName, QString());
        aKey("CloudDBName", v.CloudDBName, QString());
        aKey("CloudDBId", v.CloudDBId, QString());
        aKey("CloudDBCloudRun", v.CloudDBCloudRun, 1);
        break;
    // Mode 0 lands here, and so does a product that FindSoftVer does not know, because
    // GetSoftDBMode answers 0 for it.
    default:
        aKey("DBHost", v.DBHost, QString());
        aKey("DBUser", v.DBUser, QStringLiteral("sa"));
        aKey("DBPwd", TDBPwd{v.DBPwd}, QString());
        aKey("DBName", v.DBName, QString());
        break;
    }
}

void readField(const QString &aSect, const char *aName, QString &aField, const QString &aDef)
{
    aField = readStr(aSect, key(aName), aDef);
}

void readField(const QString &aSect, const char *aName, int &aField, int aDef)
{
    aField = readInt(aSect, key(aName), aDef);
}

void readField(const QString &aSect, const char *aName, TDBPwd aField, const QString &aDef)
{
    aField.Plain = TAppHelperCfg::DBPwdUnprotect(readStr(aSect, key(aName), aDef));
}

bool writeField(const QString &aSect, const char *aName, const QString &aField)
{
    return write(aSect, aName, aField);
}

bool writeField(const QString &aSect, const char *aName, int aField)
{
    return write(aSect, aName, aField);
}

bool writeField(const QString &aSect, const char *aName, TDBPwd aField)
{
    // Never stored in the clear: when it cannot be protected the stored value stays as it was.
    QString stored;
    if (TAppHelperCfg::DBPwdProtect(aField.Plain, stored))
        return write(aSect, aName, stored);
    // Counts as success for CfgDBSave: no value was offered to the file, and DBPwdProtect has
    // already logged the reason.
    return true;
}

// The product of a database operation (aSoftVer, or the chosen one when empty) into aCode, and
// its database mode into AppVar, with AppVar's lock held for the rest of the operation; a lock
// that owns nothing when there is no AppVar or no product.
std::unique_lock<std::recursive_mutex> dbProduct(const QString &aSoftVer, QString &aCode)
{
    if (!AppVar)
        return {};
    TAppVar &v = *AppVar;
    // The mutex is recursive, which CfgDBLoad relies on: it still holds this lock when it calls
    // CfgDBLoadDef, which comes through here again on the same thread.
    auto g = v.Lock();
    aCode = aSoftVer.isEmpty() ? v.SoftVer : aSoftVer;
    // Returning an empty lock releases the one just taken; callers recognise this case by
    // owns_lock() being false.
    if (aCode.isEmpty())
        return {};
    v.DBMode = TAppHelperCfg::GetSoftDBMode(aCode);
    return g;
}

// The customer section of the product now chosen.
QString custSection(TAppVar &v)
{
    QString soft;
    {
        // The lock covers only the copy of SoftVer and is released before the section is read or
        // written.
        auto g = v.Lock();
        soft = v.SoftVer;
    }
    return TAppHelperCfg::CustSection(soft);
}

} // namespace

// CfgLoad and CfgSave reach the switch only through this virtual pair, so a derived class that
// keeps it elsewhere must override both.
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
    // An empty password succeeds with an empty aStored, so writeField then writes an empty value
    // and a password stored earlier is cleared. Only a failed protection leaves the stored value
    // alone.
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
    // Tested before Base64, and a failure in this branch ends with the empty password: protected
    // text is never tried as the older form.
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
    // The text is converted when s is built, so hasError must be asked afterwards. "YWJj" gives
    // "abc", while "/w==" decodes to the byte FF, which is not UTF-8, and gives an empty password
    // instead of one with replacement characters.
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
        // PlatInfo's record replaces the whole of Plat, including the id just read, so platId is
        // taken from the result and not from the file's value.
        v.Plat = TOxaHelper::PlatInfo(v.Plat.id);
        platId = v.Plat.id;
    }
    // Outside our lock: the facade takes its own.
    QString erro;
    ECPPlatInit(platId, 0, QString(), QString(), erro);
    {
        auto g = v.Lock();
        // Must be read before CfgDBLoad and CfgCustLoad run below, as both derive their section
        // from SoftVer.
        v.SoftVer = readStr(s, key("SoftVer"), QString());
        v.SoftVerName = readStr(s, key("SoftVerName"), QString());
        v.SoftModel = readInt(s, key("SoftModel"), 0);
        v.AutoStart = readBool(s, key("AutoStart"), true);
    }
    v.IsNewOrderTips.SetValue(readInt(s, key("IsNewOrderTips"), 1));
    v.IsDetailLog.SetValue(readBool(s, key("IsDetailLog"), true));
    // The global switch mirrors the holder; CfgSave refreshes it in the same way, so a changed
    // setting takes effect on saving without a reload.
    DetailLogSwitch = v.IsDetailLog.v();
    NetLogSwitch = readBool(s, key("IsNetLog"), true);
    SampleLogSwitch = readBool(s, key("IsSampleLog"), false);
    SetSqlLogSwitch(readBool(s, key("IsSqlLog"), false));
    // Read only: a dead server must not hang a thread, and a slow one must get its time.
    DBLoginTimeout = readInt(s, key("DBLoginTimeout"), 15);
    DBQueryTimeout = readInt(s, key("DBQueryTimeout"), 300);

    CfgDBLoad(QString());
    CfgCustLoad();
    // Comes last because it may replace the SoftModel read above with the one that follows from
    // the product's database mode.
    OnSoftVerChanged();
}

bool TAppHelperCfg::CfgSave()
{
    if (!AppVar)
        return true;
    TAppVar &v = *AppVar;
    const QString s = ConfigSection;
    // A key that fails does not stop the ones after it.
    bool ok = true;
    {
        auto g = v.Lock();
        // The &= form evaluates its right side even when ok is already false; with && the first
        // failed key would end the writing.
        ok &= write(s, "plat_id", v.Plat.id);
        ok &= write(s, "SoftVer", v.SoftVer);
        ok &= write(s, "SoftVerName", v.SoftVerName);
        ok &= write(s, "SoftModel", v.SoftModel);
        ok &= write(s, "AutoStart", v.AutoStart);
    }
    ok &= write(s, "IsNewOrderTips", v.IsNewOrderTips.v());
    const bool detail = v.IsDetailLog.v();
    ok &= write(s, "IsDetailLog", detail);
    DetailLogSwitch = detail;
    ok &= write(s, "IsSampleLog", bool(SampleLogSwitch));
    ok &= write(s, "IsSqlLog", GetSqlLogSwitch());

    ok &= CfgDBSave();
    ok &= CfgCustSave();
    OnSoftVerChanged();
    return ok;
}

void TAppHelperCfg::CfgDBLoad(const QString &aSoftVer)
{
    QString code;
    // The lock has to stay in a named variable: it covers the fields filled below and the defaults
    // added after them.
    const auto g = dbProduct(aSoftVer, code);
    if (!g.owns_lock())
        return;
    TAppVar &v = *AppVar;
    const QString s = DBSection(code);
    dbKeys(v, [&](const char *aName, auto &&aField, const auto &aDef) { readField(s, aName, aField, aDef); });
    CfgDBLoadDef(code);
}

void TAppHelperCfg::CfgDBLoadDef(const QString &aSoftVer)
{
    QString code;
    const auto g = dbProduct(aSoftVer, code);
    if (!g.owns_lock())
        return;
    TAppVar &v = *AppVar;
    const RSoftVerInfo *info = FindSoftVer(code);
    // Has to precede the SvrHost default further down, which would hide that no server was
    // configured. Only then are the address and database name taken from the product's own file.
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
            // Host and port are joined by a comma, the form SQL Server clients take: a Server_ip
            // of "srv1" with no port gives "srv1,1433".
            v.DBHost = ip + QLatin1Char(',') + port;
            // A missing name empties DBName here, which lets the product's defDBName take over
            // below.
            v.DBName = readStr(AppEnvSection, key("datebase"), QString(), file);
        }
    }
    if (v.SvrHost.isEmpty())
        v.SvrHost = QStringLiteral("127.0.0.1");
    if (v.DBName.isEmpty() && info)
        v.DBName = info->defDBName;
}

bool TAppHelperCfg::CfgDBSave()
{
    if (!AppVar)
        return true;
    TAppVar &v = *AppVar;
    auto g = v.Lock();
    const QString s = DBSection(v.SoftVer);
    bool ok = true;
    // The table's defaults are ignored when saving. The field's type picks the overload, so the
    // password goes out protected or not at all.
    dbKeys(v, [&](const char *aName, auto &&aField, const auto &) { ok &= writeField(s, aName, aField); });
    return ok;
}

void TAppHelperCfg::CfgCustLoad()
{
    if (!AppVar)
        return;
    const QString s = custSection(*AppVar);
    // No AppVar lock is held here. The holder is passed by reference, and a missing or unreadable
    // key leaves it with the value it had.
    custKeys(*AppVar, [&](const char *aName, auto &aHolder) { readKey(s, aName, aHolder); });
}

bool TAppHelperCfg::CfgCustSave()
{
    if (!AppVar)
        return true;
    const QString s = custSection(*AppVar);
    bool ok = true;
    custKeys(*AppVar, [&](const char *aName, auto &aHolder) { ok &= write(s, aName, aHolder.v()); });
    return ok;
}

// Derives SoftModel from the product's database mode: mode 0 gives 1 and mode 1 gives 2. With
// another mode or an unknown product, SoftModel keeps the value that was loaded or set before.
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
