/*
 * Provides logging, configuration file and registry access, version text and the updater start,
 * largely as thin layers over the os classes. Log is the shared outlet: configuration and registry
 * writes report failures through it, and the sink installed at start-up sends the os layer's lines
 * there too. Configuration values pass through one text conversion for both writing and defaults,
 * so the two have the same form. The registry functions work on existing keys in the 64-bit view,
 * with the root picked by number.
 */
#include "foundation/KvLibUtil.h"

#include "foundation/KvMaskUtil.h"
#include "foundation/LoggerUtil.h"
#include "os/IniFile.h"
#include "os/Log.h"
#include "os/NamedMutex.h"
#include "os/Paths.h"
#include "os/Process.h"
#include "os/Registry.h"
#include "os/UpdaterAddress.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace vantora {

QString ConfigFileName = QStringLiteral("KvConfig.ini");
QString ConfigSection = QStringLiteral("Main");
// Controls both the stderr output and whether lines logged with aIsLog false are kept. It is
// atomic, so it can be flipped while other threads are logging.
std::atomic<bool> DetailLogSwitch{true};
std::atomic<bool> SampleLogSwitch{false};

namespace {

// The error lines of the stand-ins reach the day log as important lines.
[[maybe_unused]] const bool kOsLogSinkInstalled = [] {
    // Runs during static initialization, since the constant exists just to trigger this call.
    // Passing true for aIsLog keeps these lines even while DetailLogSwitch is off.
    os::SetLogSink([](const QString &aLine) { TkvLib::Log(aLine, true, 3); });
    return true;
}();

} // namespace

void TkvLib::Log(const QString &aLog, bool aIsLog, int LogLevel)
{
    // Stands in for the debugger output, which other programs can read: masked like the network log.
    if (DetailLogSwitch)
        std::fprintf(stderr, "%s\n", MaskSecrets(aLog).toUtf8().constData());
    // With the switch off, a line with aIsLog false is written nowhere, and one with aIsLog true
    // goes to the logger but not to stderr. With the switch on, both kinds go to both places.
    if (!aIsLog && !DetailLogSwitch)
        return;
    try {
        Logger().WriteLog(aLog, LogLevel);
    } catch (...) {
        // Logging never breaks its caller.
    }
}

QString TkvLib::IniFileName(const QString &aIniFile)
{
    // The folder and the file name are joined as they are, so GetCurrPath has to end with a
    // separator.
    if (aIniFile.isEmpty())
        return GetCurrPath() + ConfigFileName;
    return os::ProgramFile(aIniFile);
}

QString TkvLib::IniText(const QVariant &aValue)
{
    // QVariant's own conversion would give "true" and "false" in lower case, so booleans are
    // spelled out here before the general case is reached.
    if (aValue.typeId() == QMetaType::Bool)
        return aValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 is written as
    // "0.3", not 0.30000000000000004.
    if (aValue.typeId() == QMetaType::Double || aValue.typeId() == QMetaType::Float)
        return QString::number(aValue.toDouble(), 'g', 15);
    return aValue.toString();
}

QVariant TkvLib::IniRead(const QString &aSect, const QString &aName, const QVariant &aDefValue, const QString &aIniFile)
{
    // The result holds text whatever the type of the default: a default of true is passed on as
    // "True", so callers convert the value themselves.
    return os::IniFile(IniFileName(aIniFile)).ReadString(aSect, aName, IniText(aDefValue));
}

bool TkvLib::IniWrite(const QString &aSect, const QString &aName, const QVariant &aValue, const QString &aIniFile)
{
    const QString file = IniFileName(aIniFile);
    if (os::IniFile(file).WriteString(aSect, aName, IniText(aValue)))
        return true;
    Log(QStringLiteral("写入配置文件[") + file + QStringLiteral("]字段“") + aName + QStringLiteral("”失败"), true);
    return false;
}

namespace {

// The number 2, like every number without a case of its own, selects LocalMachine.
os::RegRoot regRoot(int aRoot)
{
    switch (aRoot) {
    case 0:
        return os::RegRoot::ClassesRoot;
    case 1:
        return os::RegRoot::CurrentUser;
    case 3:
        return os::RegRoot::Users;
    case 4:
        return os::RegRoot::CurrentConfig;
    default:
        return os::RegRoot::LocalMachine;
    }
}

} // namespace

// A root that is not writable or a key that is missing gives false without a log line; just a
// write that was tried and failed is logged.
bool TkvLib::RegWrite(const QString &aKey, const QString &aName, const QString &aValue, int aRoot)
{
    const os::RegRoot root = regRoot(aRoot);
    // The key is opened, never created; a root without write access does not open.
    if (!os::Registry::Writable(root) || !os::Registry::KeyExists(root, aKey, os::RegView::View64))
        return false;
    if (os::Registry::WriteValue(root, aKey, aName, {os::RegType::String, aValue}, os::RegView::View64))
        return true;
    Log(QStringLiteral("写入注册表[") + aKey + QStringLiteral("]字段“") + aName + QStringLiteral("”字符串“") + aValue +
            QStringLiteral("”失败：") + QStringLiteral("写入失败"),
        true);
    return false;
}

bool TkvLib::RegDelete(const QString &aKey, const QString &aName, int aRoot)
{
    const os::RegRoot root = regRoot(aRoot);
    if (!os::Registry::Writable(root) || !os::Registry::KeyExists(root, aKey, os::RegView::View64))
        return false;
    // The name may stand for a value and for a subkey. With key "A" and name "B", the value B
    // under A is deleted first, then the key A\B if it exists. When the first step fails, the
    // subkey is left alone.
    bool ok = os::Registry::DeleteValue(root, aKey, aName, os::RegView::View64);
    const QString sub = aKey + QLatin1Char('\\') + aName;
    if (ok && os::Registry::KeyExists(root, sub, os::RegView::View64))
        ok = os::Registry::DeleteKey(root, sub, os::RegView::View64);
    if (!ok)
        Log(QStringLiteral("删除注册表[") + aKey + QStringLiteral("]字段“") + aName + QStringLiteral("”失败：") +
                QStringLiteral("删除失败"),
            true);
    return ok;
}

QString TkvLib::RegRead(const QString &aKey, const QString &aName, const QString &aDefValue, int aRoot)
{
    const os::RegRoot root = regRoot(aRoot);
    // The default covers a missing key. When the key exists but the value cannot be read, the
    // result is an empty text instead.
    if (!os::Registry::KeyExists(root, aKey, os::RegView::View64))
        return aDefValue;
    const auto v = os::Registry::ReadValue(root, aKey, aName, os::RegView::View64);
    return v ? v->Data : QString();
}

QString TkvLib::GetCurrPath()
{
    return os::ProgramDir();
}

QString TkvLib::GetVersion()
{
    return GetAppVersion();
}

QString TkvLib::GetAppVersion()
{
    // The program entry sets the application version from the build's project version.
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    int v[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        v[i] = parts[i].toInt();
    return QStringLiteral("%1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}

bool TkvLib::CheckOnlyRunn(const QString &aMutexKey, QString *aWhyNoLock)
{
    return os::CheckOnlyRunn(aMutexKey, aWhyNoLock);
}

// True means that the updater was started, not that an upgrade took place. aErro is set just on
// failure and keeps its old content on success.
bool TkvLib::CheckUpgrade(const QString &aUrl, QString &aErro)
{
    const QString program = GetCurrPath() + QStringLiteral("Relupa");
    if (!QFileInfo::exists(program)) {
        aErro = QStringLiteral("未找到升级程序");
        return false;
    }
    QString title = QCoreApplication::applicationName();
    // Without an application name, the link to the running executable is resolved and the last
    // suffix cut off, so a program file "app.v2.bin" gives the title "app.v2".
    if (title.isEmpty())
        title = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).completeBaseName();
    // One argument each, so a blank or " -" inside a value cannot shift the updater's parameters.
    // The password stays off the command line, which every account can read, and so does all of
    // an address the updater could not use.
    const QStringList args{QLatin1Char('-') + os::CommandLineAddress(aUrl), QStringLiteral("-0"), QStringLiteral("-0"),
                           QLatin1Char('-') + title, QLatin1Char('-') + GetAppVersion()};
    os::StartOptions options;
    // The updater receives the address unchanged through this variable, because the first argument
    // may carry a reduced form of it.
    options.Environment << QString::fromLatin1(os::KUpdaterAddressVar) + QLatin1Char('=') + aUrl;
    os::ChildProcess updater;
    QString erro;
    if (!updater.Start(program, args, options, erro)) {
        aErro = QStringLiteral("运行升级程序出错：") + erro;
        return false;
    }
    return true;
}

} // namespace vantora
