#include "os/Services.h"

#include "os/IniFile.h"
#include "os/Paths.h"

#include <QFileInfo>
#include <atomic>

namespace os {
namespace {

std::atomic<bool> gAvailable{true};

IniFile store()
{
    return IniFile(UserConfigDir() + QStringLiteral("services.ini"));
}

// The program of a service command line: quoted, or up to the first blank.
QString programOf(const QString &aCommand)
{
    const QString c = aCommand.trimmed();
    if (c.startsWith(QLatin1Char('"'))) {
        const int end = c.indexOf(QLatin1Char('"'), 1);
        return end < 0 ? c.mid(1) : c.mid(1, end - 1);
    }
    if (QFileInfo::exists(FromWindowsPath(c)))
        return c;
    const int blank = c.indexOf(QLatin1Char(' '));
    return blank < 0 ? c : c.left(blank);
}

bool setState(const QString &aName, ServiceState aState)
{
    return store().WriteString(aName, QStringLiteral("State"), QString::number(int(aState)));
}

} // namespace

void ServiceManager::SetAvailable(bool aAvailable)
{
    gAvailable = aAvailable;
}

bool ServiceManager::Available()
{
    return gAvailable.load();
}

bool ServiceManager::Exists(const QString &aName)
{
    return Available() && !aName.isEmpty() && store().SectionExists(aName);
}

ServiceResult ServiceManager::Create(const QString &aName, const ServiceConfig &aConfig)
{
    if (!Available() || aName.isEmpty() || aName.contains(QLatin1Char(']')))
        return ServiceResult::Failed;
    if (Exists(aName))
        return ServiceResult::Exists;
    IniFile f = store();
    const bool ok = f.WriteString(aName, QStringLiteral("DisplayName"), aConfig.DisplayName) &&
                    f.WriteString(aName, QStringLiteral("BinaryPath"), aConfig.BinaryPath) &&
                    f.WriteString(aName, QStringLiteral("AutoStart"),
                                  aConfig.AutoStart ? QStringLiteral("1") : QStringLiteral("0")) &&
                    f.WriteString(aName, QStringLiteral("Interactive"),
                                  aConfig.Interactive ? QStringLiteral("1") : QStringLiteral("0")) &&
                    f.WriteString(aName, QStringLiteral("Account"), aConfig.Account) &&
                    setState(aName, ServiceState::Stopped);
    return ok ? ServiceResult::Ok : ServiceResult::Failed;
}

ServiceResult ServiceManager::Start(const QString &aName)
{
    ServiceState state;
    if (!QueryState(aName, state))
        return ServiceResult::NotFound;
    if (state == ServiceState::Running)
        return ServiceResult::AlreadyRunning;
    const QString program = programOf(store().ReadString(aName, QStringLiteral("BinaryPath"), QString()));
    if (program.isEmpty() || !QFileInfo(FromWindowsPath(program)).isFile())
        return ServiceResult::Failed;
    return setState(aName, ServiceState::Running) ? ServiceResult::Ok : ServiceResult::Failed;
}

ServiceResult ServiceManager::Stop(const QString &aName)
{
    ServiceState state;
    if (!QueryState(aName, state))
        return ServiceResult::NotFound;
    if (state == ServiceState::Stopped)
        return ServiceResult::NotActive;
    return setState(aName, ServiceState::Stopped) ? ServiceResult::Ok : ServiceResult::Failed;
}

ServiceResult ServiceManager::Delete(const QString &aName)
{
    if (!Exists(aName))
        return ServiceResult::NotFound;
    return store().EraseSection(aName) ? ServiceResult::Ok : ServiceResult::Failed;
}

bool ServiceManager::QueryState(const QString &aName, ServiceState &aState)
{
    if (!Exists(aName))
        return false;
    const int s = store().ReadString(aName, QStringLiteral("State"), QStringLiteral("1")).toInt();
    aState = s >= 1 && s <= 4 ? ServiceState(s) : ServiceState::Stopped;
    return true;
}

bool ServiceManager::QueryConfig(const QString &aName, ServiceConfig &aConfig)
{
    if (!Exists(aName))
        return false;
    IniFile f = store();
    aConfig.DisplayName = f.ReadString(aName, QStringLiteral("DisplayName"), QString());
    aConfig.BinaryPath = f.ReadString(aName, QStringLiteral("BinaryPath"), QString());
    aConfig.AutoStart = f.ReadString(aName, QStringLiteral("AutoStart"), QString()) == QLatin1String("1");
    aConfig.Interactive = f.ReadString(aName, QStringLiteral("Interactive"), QString()) == QLatin1String("1");
    aConfig.Account = f.ReadString(aName, QStringLiteral("Account"), QString());
    return true;
}

} // namespace os
