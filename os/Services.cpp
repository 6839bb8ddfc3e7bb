/*
 * Keeps service definitions as INI sections and runs them as plain child processes. Calls on a
 * service first pass through Available, so queries on a refused store find no services. Start
 * launches the command line and records the process id with its start time; QueryState, Stop and
 * ProcessId check that pair against /proc before they believe it. Apart from the availability
 * switch the state lives in the file, so a later run of the installer can stop what an earlier one
 * started.
 */
#include "os/Services.h"

#include "os/IniFile.h"
#include "os/Log.h"
#include "os/Paths.h"

#include "os/Process.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace os {
namespace {

std::atomic<bool> gAvailable{true};

QString storeFile()
{
    return UserConfigDir() + QStringLiteral("services.ini");
}

IniFile store()
{
    return IniFile(storeFile());
}

// Root starts the program a definition names and ends the process it records: only a file root
// wrote itself, in a folder no other account can change, is such a definition. Empty when it is one.
QString whyNotOwnStore()
{
    if (::geteuid() != 0)
        return QString();
    const QString file = storeFile();
    // The folder comes first, since whoever can change it can swap the file. lstat judges a link
    // itself, so one is refused as not a plain file, and a missing file passes so that the first
    // service can be created. Of the modes, 0644 & 022 is 0 and passes, 0664 & 022 is 020 and is
    // refused.
    QString why = WhyNotTrustedFolder(QFileInfo(file).path());
    struct stat st;
    if (!why.isEmpty())
        why = QFileInfo(file).path() + QStringLiteral(": ") + why;
    else if (::lstat(QFile::encodeName(file).constData(), &st) != 0)
        why = errno == ENOENT ? QString() : qt_error_string(errno);
    else if (!S_ISREG(st.st_mode))
        why = QStringLiteral("it is not a plain file");
    else if (st.st_uid != 0)
        why = QStringLiteral("it belongs to uid %1").arg(st.st_uid);
    else if ((st.st_mode & 022) != 0)
        why = QStringLiteral("other accounts can write it (mode %1)").arg(st.st_mode & 07777, 0, 8);
    if (!why.isEmpty())
        LogError(QStringLiteral("the services of ") + file + QStringLiteral(" are not used: ") + why);
    return why;
}

// The argument vector of a service command line: a whole line naming an existing file is the
// program alone (a path with blanks), otherwise the Windows command-line rules apply.
QStringList commandOf(const QString &aCommand)
{
    const QString c = aCommand.trimmed();
    // With a file "/opt/my app/run" present, that line is one program without arguments; if it is
    // not there, the line splits at its blank into /opt/my and the argument app/run. The path is
    // returned as written, so the caller converts it.
    if (!c.isEmpty() && QFileInfo(FromWindowsPath(c)).isFile())
        return {c};
    return SplitCommandLine(c);
}

// The start time of a process in clock ticks since boot (field 22 of its stat line): with the id
// it names one process, also after the id has been given to another one.
QString startTicks(qint64 aPid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(aPid));
    if (aPid <= 0 || !f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray line = f.readAll();
    // The name stands in parentheses and may itself hold blanks and parentheses, so the fields are
    // counted from the last closing one.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return QString();
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After the name: state is field 3, start time field 22.
    return fields.size() > 19 ? QString::fromLatin1(fields.at(19)) : QString();
}

// An ended process keeps its stat line, start time included, until its parent collects it, so the
// start time alone would still count it as running. A process with no readable stat line counts as
// ended too.
bool isZombie(qint64 aPid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(aPid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = f.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}

// aProgram must be absolute: the child changes to the program's folder before it executes the
// file, and posix_spawn does not search PATH.
bool spawnDetached(const QString &aProgram, const QStringList &aArgs, qint64 &aPid, QString &aErro)
{
    std::vector<QByteArray> store{QFile::encodeName(aProgram)};
    for (const QString &a : aArgs)
        store.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : store)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(QFileInfo(aProgram).absolutePath());

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // A session of its own detaches the service from the installer's terminal, so a Ctrl+C there
    // does not reach it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, argv.front(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        aErro = QString::fromLocal8Bit(std::strerror(rc));
        return false;
    }
    // The service outlives the installer; until then no zombie is left behind.
    std::thread([pid] {
        // Works on its own copy of pid, as spawnDetached may have returned long before the service
        // ends; a wait broken by a signal is repeated.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    aPid = pid;
    return true;
}

// The recorded process when it still runs; 0 otherwise.
qint64 liveProcess(IniFile &aStore, const QString &aName)
{
    const qint64 pid = aStore.ReadString(aName, QStringLiteral("Pid"), QString()).toLongLong();
    const QString ticks = aStore.ReadString(aName, QStringLiteral("PidStart"), QString());
    // The empty test matters: startTicks gives an empty text for a process that is gone, which
    // would equal a missing PidStart. If 812 was recorded with start 55010 and now belongs to a
    // process started at 90200, the result is 0.
    if (pid <= 0 || ticks.isEmpty() || startTicks(pid) != ticks || isZombie(pid))
        return 0;
    return pid;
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
    return gAvailable.load() && whyNotOwnStore().isEmpty();
}

bool ServiceManager::Exists(const QString &aName)
{
    return Available() && !aName.isEmpty() && store().SectionExists(aName);
}

ServiceResult ServiceManager::Create(const QString &aName, const ServiceConfig &aConfig)
{
    // A ']' would close the INI section header before the name ends.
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
    IniFile f = store();
    QStringList args = commandOf(f.ReadString(aName, QStringLiteral("BinaryPath"), QString()));
    if (args.isEmpty())
        return ServiceResult::Failed;
    const QString program = FromWindowsPath(args.takeFirst());
    const QFileInfo fi(program);
    if (!fi.isFile() || !fi.isExecutable())
        return ServiceResult::Failed;
    qint64 pid = 0;
    QString erro;
    if (!spawnDetached(fi.absoluteFilePath(), args, pid, erro))
        return ServiceResult::Failed;
    // The id and start time go in before the state, because a Running entry without them is
    // reported as stopped.
    const bool ok = f.WriteString(aName, QStringLiteral("Pid"), QString::number(pid)) &&
                    f.WriteString(aName, QStringLiteral("PidStart"), startTicks(pid)) &&
                    setState(aName, ServiceState::Running);
    return ok ? ServiceResult::Ok : ServiceResult::Failed;
}

ServiceResult ServiceManager::Stop(const QString &aName)
{
    ServiceState state;
    if (!QueryState(aName, state))
        return ServiceResult::NotFound;
    if (state == ServiceState::Stopped)
        return ServiceResult::NotActive;
    IniFile f = store();
    if (const qint64 pid = liveProcess(f, aName)) {
        ::kill(pid_t(pid), SIGTERM);
        // A service gets two seconds to end on its own, then it is ended.
        for (int i = 0; i < 40 && liveProcess(f, aName); ++i)
            ::usleep(50 * 1000);
        // 40 rounds of 50 ms make the two seconds; the loop ends sooner once the process is gone.
        // ESRCH from kill means it ended in between, which counts as stopped; EPERM leaves it
        // running and keeps the record.
        if (liveProcess(f, aName) && ::kill(pid_t(pid), SIGKILL) != 0 && errno == EPERM)
            return ServiceResult::Failed;
    }
    f.DeleteKey(aName, QStringLiteral("Pid"));
    f.DeleteKey(aName, QStringLiteral("PidStart"));
    return setState(aName, ServiceState::Stopped) ? ServiceResult::Ok : ServiceResult::Failed;
}

ServiceResult ServiceManager::Delete(const QString &aName)
{
    if (!Exists(aName))
        return ServiceResult::NotFound;
    // Erases the record, id included, but sends no signal: a process that should end needs Stop
    // first, as afterwards nothing here can find it.
    return store().EraseSection(aName) ? ServiceResult::Ok : ServiceResult::Failed;
}

bool ServiceManager::QueryState(const QString &aName, ServiceState &aState)
{
    if (!Exists(aName))
        return false;
    IniFile f = store();
    const int s = f.ReadString(aName, QStringLiteral("State"), QStringLiteral("1")).toInt();
    // A missing state reads as 1, and a number outside 1 to 4 becomes Stopped: 9 gives Stopped,
    // while 4 gives Running, subject to the check below.
    aState = s >= 1 && s <= 4 ? ServiceState(s) : ServiceState::Stopped;
    // A service whose process has ended has stopped.
    if (aState == ServiceState::Running && liveProcess(f, aName) == 0)
        aState = ServiceState::Stopped;
    return true;
}

qint64 ServiceManager::ProcessId(const QString &aName)
{
    if (!Exists(aName))
        return 0;
    IniFile f = store();
    return liveProcess(f, aName);
}

bool ServiceManager::QueryConfig(const QString &aName, ServiceConfig &aConfig)
{
    if (!Exists(aName))
        return false;
    IniFile f = store();
    aConfig.DisplayName = f.ReadString(aName, QStringLiteral("DisplayName"), QString());
    aConfig.BinaryPath = f.ReadString(aName, QStringLiteral("BinaryPath"), QString());
    // Anything but "1" is false, so a missing AutoStart reads as false although a new
    // ServiceConfig starts with true.
    aConfig.AutoStart = f.ReadString(aName, QStringLiteral("AutoStart"), QString()) == QLatin1String("1");
    aConfig.Interactive = f.ReadString(aName, QStringLiteral("Interactive"), QString()) == QLatin1String("1");
    aConfig.Account = f.ReadString(aName, QStringLiteral("Account"), QString());
    return true;
}

} // namespace os
