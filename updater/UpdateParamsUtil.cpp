#include "updater/UpdateParamsUtil.h"

#include "os/UpdaterAddress.h"
#include "updater/KvLibUtil.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace relupa {
namespace {

const char KDefAppTitle[] = "Kavoro软件客户端智能更新";

// A whole number of the settings file or the command line; anything else reads as 0.
int ToInt(const QString &aText)
{
    bool ok = false;
    const int v = aText.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// The base address as the engine uses it: "/" separators and a closing "/".
QString BaseAddress(QString aHost)
{
    if (aHost.isEmpty())
        return aHost;
    aHost.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!aHost.endsWith(QLatin1Char('/')))
        aHost += QLatin1Char('/');
    return aHost;
}

int OptInt(const char *aName, int aDefault, bool aIsWriteDef = false)
{
    return ToInt(TkvLib::IniOptRead(QLatin1String(aName), aDefault, QString(), aIsWriteDef).toString());
}

} // namespace

TKvUpdateParams::TKvUpdateParams()
{
    if (QCoreApplication::instance())
        FArguments = QCoreApplication::arguments();
    ClearSettings();
}

void TKvUpdateParams::ClearSettings()
{
    FSettings = TKvUpdateSettings();
    FSettings.NetDownTimeout = 0;
}

QString TKvUpdateParams::Argument(int aIndex) const
{
    return aIndex >= 0 && aIndex < FArguments.size() ? FArguments.at(aIndex) : QString();
}

QString TKvUpdateParams::GetParam(int aIndex) const
{
    // The writer puts "-" before every position; whatever stands there is dropped.
    return Argument(aIndex).trimmed().mid(1);
}

bool TKvUpdateParams::GetParams()
{
    // Read once and dropped, so that no program the updater starts inherits the password.
    const QString secret = BaseAddress(qEnvironmentVariable(os::KUpdaterAddressVar));
    qunsetenv(os::KUpdaterAddressVar);
    FSettings.Host = BaseAddress(GetParam(1));
    if (FSettings.Host.isEmpty()) {
        // The client leaves an address it cannot read off the command line; the log says which.
        if (!secret.isEmpty())
            TkvLib::Log(QStringLiteral("升级主机地址无效，只支持http或https：") + TkvLib::ShownUrl(secret), true);
        return false;
    }
    // The command line decides the address; the environment only adds its user name and password.
    if (!secret.isEmpty() && os::WithoutUserInfo(secret) == os::WithoutUserInfo(FSettings.Host))
        FSettings.Host = secret;
    // The description and every file come from this address: only the web schemes the downloader
    // speaks, so a command line cannot point the updater at a local or other kind of source.
    if (!FSettings.Host.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !FSettings.Host.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        TkvLib::Log(QStringLiteral("升级主机地址无效，只支持http或https：") + TkvLib::ShownUrl(FSettings.Host), true);
        FSettings.Host.clear();
        return false;
    }

    const QString mode = GetParam(2);
    FSettings.AppWinHandle = ToInt(mode);
    FSettings.AppRecMsgId = ToInt(GetParam(3));

    const int auto_ = OptInt("AutoUpGrade", 0);
    FSettings.AutoUpGrade = auto_ == 1;
    FSettings.AllAuto = auto_ == 2;

    if (mode.compare(QLatin1String("check"), Qt::CaseInsensitive) == 0)
        FSettings.OnlyCheck = true;
    else if (mode.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        FSettings.AllAuto = true;

    FSettings.AppTitle = TkvLib::IniOptRead(QStringLiteral("AppTitle"), QString::fromUtf8(KDefAppTitle)).toString();
    if (const QString title = GetParam(4); !title.isEmpty())
        FSettings.AppTitle = title;
    FSettings.AppVer = TkvLib::IniOptRead(QStringLiteral("AppVer"), QStringLiteral("1.0.0.1")).toString();
    if (const QString ver = GetParam(5); !ver.isEmpty())
        FSettings.AppVer = ver;

    FSettings.NetDownTimeout = OptInt("NetDownTimeout", 3600000);
    FSettings.IsShowWindow = OptInt("bShow", 0, true) == 1;

    if (FSettings.AutoUpGrade || FSettings.AllAuto)
        CheckAutoRestart();
    return true;
}

void TKvUpdateParams::CheckAutoRestart()
{
    QDateTime last;
    if (!TkvLib::StrToDateTime(TkvLib::IniOptRead(QStringLiteral("LastUpgrade"), QStringLiteral("0")).toString(), last))
        last = QDateTime();
    FSettings.LastUpgrade = last;
    int limit = 10;
    bool ok = false;
    const int v = TkvLib::IniOptRead(QStringLiteral("LastUpgradeCheckTime"), 10, QString(), true)
                      .toString()
                      .trimmed()
                      .toInt(&ok, 10);
    if (ok)
        limit = v;
    if (TkvLib::DateTimeToDays(FSettings.LastUpgrade) <= 0)
        return;
    const qint64 seconds = qAbs(FSettings.LastUpgrade.msecsTo(FClock->Now())) / 1000;
    // A client that an automatic update has just restarted starts the updater again at once.
    if (seconds <= limit) {
        FSettings.AutoUpGrade = false;
        FSettings.AllAuto = false;
    }
}

void TKvUpdateParams::CheckParams() const
{
    if (!TkvLib::IsDebug())
        return;
    // A base address may carry a user and password ("https://user:secret@host/"): never logged.
    QString text;
    for (int n = 1; n < FArguments.size(); ++n)
        text += QStringLiteral("\r\n参数%1:").arg(n) + TkvLib::ShownUrl(FArguments.at(n));
    TkvLib::Log(text);
}

} // namespace relupa
