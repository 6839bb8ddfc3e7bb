/*
 * Starts, inspects, signals and reaps processes through posix_spawn, fork, pidfds and /proc. A
 * started child is either waited for by its starter or handed to ReapInBackground, so that it does
 * not stay a zombie. StartProcessAsUser goes through ForkExec because the ids have to change
 * between fork and exec. TerminateProcess and EndProcesses signal through ProcessHandle, which
 * stays tied to one process even when its id is reused. SIGTERM to this program travels from the
 * handler through gTermPipe to a notifier in the event loop, while gTermSignalled keeps the fact
 * for loops that start later.
 */
#include "os/Process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char **environ;

namespace os {
namespace {

// The program and its arguments as the zero-terminated vector exec takes; Store owns the bytes.
struct ArgVector
{
    std::vector<QByteArray> Store;
    std::vector<char *> Argv;
    ArgVector(const QByteArray &aProgram, const QStringList &aArgs)
    {
        Store.push_back(aProgram);
        for (const QString &a : aArgs)
            Store.push_back(a.toLocal8Bit());
        // Pointers are taken only once Store is complete and hold while it stays unchanged. data()
        // also detaches the program's bytes from the caller's array.
        for (QByteArray &b : Store)
            Argv.push_back(b.data());
        Argv.push_back(nullptr);
    }
};

// The detached thread owns the wait from here on: nobody else may call waitpid for aPid, since the
// id can be reused once the status is collected.
void ReapInBackground(pid_t aPid)
{
    std::thread([aPid] {
        int status = 0;
        while (::waitpid(aPid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

// posix_spawn searches no PATH, so aProgram has to be a path. With aWait, true means the child was
// started and collected, whatever its exit code.
bool StartProcess(const QString &aProgram, const QStringList &aArgs, bool aWait, QString &aErro, int *aExitCode)
{
    ArgVector args(aProgram.toLocal8Bit(), aArgs);
    std::vector<char *> &argv = args.Argv;

    pid_t pid = 0;
    // The error is the return value; errno is not the place to look.
    const int rc = ::posix_spawn(&pid, argv.front(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        aErro = QString::fromLocal8Bit(std::strerror(rc));
        return false;
    }
    if (!aWait) {
        ReapInBackground(pid);
        return true;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            aErro = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    // A child that calls exit(3) gives 3, one killed by a signal gives -1.
    if (aExitCode)
        *aExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

namespace {

// "/usr/bin/env" has its last slash at 8, so mid(9) gives "env"; a name without a slash comes back
// whole.
QString BaseName(const QString &aPath)
{
    const int slash = aPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? aPath : aPath.mid(slash + 1);
}

} // namespace

bool StartProcessAsUser(uid_t aUid, gid_t aGid, const QString &aProgram, const QStringList &aArgs, QString &aErro)
{
    // The lookup is done before the fork, with the caller's PATH, because it allocates memory and
    // the child may not.
    QString program = aProgram;
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(aProgram);
    if (program.isEmpty()) {
        aErro = QString::fromLocal8Bit(std::strerror(ENOENT));
        return false;
    }
    ArgVector args(QFile::encodeName(program), aArgs);
    return detail::ForkExec(
        args.Argv.data(), environ,
        [aUid, aGid]() -> int {
            // With both ids already right nothing is switched, so an ordinary user can start
            // programs as themselves.
            if (::getuid() == aUid && ::getgid() == aGid)
                return 0;
            // Groups go first, then the group id, then the user id: after setuid has given up
            // root, the other two would be refused. EPERM here does not end the child, but setgid
            // and setuid must still succeed.
            if (::setgroups(1, &aGid) != 0 && errno != EPERM)
                return errno;
            if (::setgid(aGid) != 0 || ::setuid(aUid) != 0)
                return errno;
            return 0;
        },
        aErro);
}

namespace detail {

bool ForkExec(char *const *aArgv, char *const *aEnvp, const std::function<int()> &aInChild, QString &aErro,
              qint64 *aPid)
{
    // The child reports a failed switch or exec through a pipe that closes on a good exec.
    int fds[2];
    // Close-on-exec on both ends is what makes a good exec visible: the child's write end vanishes
    // and the parent reads end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        aErro = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        aErro = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // An error from aInChild skips the exec and takes the same way back as a failed exec.
        int err = aInChild ? aInChild() : 0;
        if (!err) {
            ::execve(aArgv[0], aArgv, aEnvp);
            err = errno;
        }
        // _exit leaves without running the exit handlers and stream flushes the child inherited
        // from the parent.
        [[maybe_unused]] const ssize_t n = ::write(fds[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(fds[1]);
    int err = 0;
    ssize_t n = 0;
    // Blocks until the child execs or exits; the parent's own write end must be closed by now, or
    // end of file would never come. A missing program sends ENOENT and n is the size of an int; a
    // good exec gives 0.
    while ((n = ::read(fds[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(fds[0]);
    if (n == static_cast<ssize_t>(sizeof err)) {
        int status = 0;
        // The failed child is about to exit, so it is collected here and needs no thread.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        aErro = QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    // Set only on success. The background thread collects the child, so the caller must not wait
    // for this id.
    if (aPid)
        *aPid = pid;
    ReapInBackground(pid);
    return true;
}

} // namespace detail

QString ProcessExeName(qint64 aPid)
{
    const QString dir = QStringLiteral("/proc/%1/").arg(aPid);
    if (!QFileInfo(dir).isDir())
        return QString();
    // The link is the best source but needs rights over the process; the command line and then
    // comm stand in for it.
    QString exe = QFile::symLinkTarget(dir + QStringLiteral("exe"));
    // The kernel adds these 10 characters when the file was removed or replaced while running:
    // "/opt/app (deleted)" becomes "/opt/app".
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    if (!exe.isEmpty())
        return BaseName(exe);
    // Another user's process: its command line still names the program.
    if (const QString first = ProcessCommandLine(aPid).value(0); !first.isEmpty())
        return BaseName(first);
    // Kernel threads have no command line and end up here. The kernel ends the name with a line
    // feed, hence the trim.
    QFile comm(dir + QStringLiteral("comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return QString();
}

QStringList ProcessCommandLine(qint64 aPid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(aPid));
    QStringList args;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &a : f.readAll().split('\0'))
            args << QFile::decodeName(a);
    // Each argument ends with a zero, so "ls\0-l\0" splits into "ls", "-l" and an empty rest. Only
    // that one is dropped; a real empty last argument stays.
    if (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    return args;
}

std::vector<ProcessInfo> ListProcesses()
{
    std::vector<ProcessInfo> list;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &n : names) {
        // /proc also holds folders such as "sys"; only names that are numbers are processes.
        bool ok = false;
        const qint64 pid = n.toLongLong(&ok);
        if (!ok)
            continue;
        struct stat st;
        if (::stat(QFile::encodeName(QStringLiteral("/proc/") + n).constData(), &st) != 0)
            continue;
        const QString exe = ProcessExeName(pid);
        if (exe.isEmpty())
            continue; // ended meanwhile
        list.push_back(ProcessInfo{pid, exe, st.st_uid, st.st_gid});
    }
    // The folder listing is sorted as text, which puts "10" before "9".
    std::sort(list.begin(), list.end(), [](const ProcessInfo &a, const ProcessInfo &b) { return a.Pid < b.Pid; });
    return list;
}

} // namespace os

namespace os {

QString ProcessExePath(qint64 aPid)
{
    QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(aPid));
    if (exe.endsWith(QLatin1String(" (deleted)")))
        exe.chop(10);
    return exe;
}

namespace {

// A handle on one process: a signal through it reaches that process or none, never one that took
// its id after it ended.
class ProcessHandle
{
public:
    // An id of 0 or less never reaches the kernel and counts as ESRCH. The errno is kept because
    // Signal may report it much later.
    explicit ProcessHandle(qint64 aPid)
        : FFd(aPid > 0 ? int(::syscall(SYS_pidfd_open, pid_t(aPid), 0)) : -1)
        , FErrno(FFd < 0 ? (aPid > 0 ? errno : ESRCH) : 0)
    {}
    ~ProcessHandle()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    ProcessHandle(const ProcessHandle &) = delete;
    ProcessHandle &operator=(const ProcessHandle &) = delete;
    // The source is left with -1, so its destructor does not close the descriptor the new handle
    // owns.
    ProcessHandle(ProcessHandle &&aOther) noexcept
        : FFd(std::exchange(aOther.FFd, -1))
        , FErrno(aOther.FErrno)
    {}

    // 0, or the errno of the failure (ESRCH once it has ended).
    int Signal(int aSignal) const
    {
        if (FFd < 0)
            return FErrno;
        return ::syscall(SYS_pidfd_send_signal, FFd, aSignal, nullptr, 0) == 0 ? 0 : errno;
    }
    // Ended: gone, or only its exit status left (a zombie).
    bool Ended() const
    {
        if (FFd < 0)
            return true;
        // A pidfd turns readable when its process exits; the timeout of 0 makes this a look, not a
        // wait.
        struct pollfd p = {FFd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }

private:
    // Must stay declared before FErrno, whose initialiser reads it and the errno of the open.
    int FFd;
    int FErrno;
};

} // namespace

bool TerminateProcess(qint64 aPid)
{
    // The temporary handle lives until the signal is sent. True means sent, not that the process
    // is already gone.
    return ProcessHandle(aPid).Signal(SIGKILL) == 0;
}

bool ProcessEnded(qint64 aPid)
{
    // Signal 0 only tests for existence. EPERM means the process exists under another user, so
    // only ESRCH counts as ended.
    if (aPid <= 0 || (::kill(pid_t(aPid), 0) != 0 && errno == ESRCH))
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(aPid));
    if (!stat.open(QIODevice::ReadOnly))
        return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(aPid));
    // "pid (name) state ...": the name may hold blanks and parentheses, the state follows the last ")".
    const QByteArray line = stat.readAll();
    // In "42 (a) b) Z 1" the last ")" is at 8 and the state at 10.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) == 'Z';
}

bool EndProcesses(const std::vector<qint64> &aPids, int aGraceMs, const TWaitUntil &aWait,
                  const std::function<bool(qint64 aPid)> &aStillOurs, bool *aForced)
{
    if (aForced)
        *aForced = false;
    bool result = true;
    // Held from the first signal to the last, so the force after the grace reaches only what was asked.
    std::vector<ProcessHandle> asked;
    for (qint64 pid : aPids) {
        ProcessHandle h(pid);
        // Asked after the handle is held: the id it names cannot pass to another process unseen.
        const bool ours = pid > 0 && (!aStillOurs || aStillOurs(pid));
        // An id that is not ours is treated like one already ended: not signalled, not waited for
        // and no failure.
        const int err = ours ? h.Signal(SIGTERM) : ESRCH;
        if (err == 0)
            asked.push_back(std::move(h));
        else if (err != ESRCH)
            result = false;
    }
    if (asked.empty())
        return result;
    const auto allEnded = [&asked] {
        return std::all_of(asked.begin(), asked.end(), [](const ProcessHandle &p) { return p.Ended(); });
    };
    // The condition is tested before the deadline, so even a grace of 0 gets one look. With 120 ms
    // the looks come at about 0, 50, 100 and 150 ms, then it gives up.
    const auto wait = aWait ? aWait : [](int aMs, const std::function<bool()> &aEnded) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
        while (!aEnded()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    };
    if (wait(aGraceMs, allEnded))
        return result;
    for (const ProcessHandle &h : asked) {
        if (h.Ended())
            continue;
        // One that ends between the look and the signal gives ESRCH, which is neither forced nor a
        // failure. The killed ones are not waited for.
        const int err = h.Signal(SIGKILL);
        if (err == 0 && aForced)
            *aForced = true;
        if (err != 0 && err != ESRCH)
            result = false;
    }
    return result;
}

namespace {
volatile std::sig_atomic_t gTermSignalled = 0;
// -1 means not set up. Once made, the pipe stays open as long as the program runs.
int gTermPipe[2] = {-1, -1};

void onTermSignal(int)
{
    // The handler may interrupt code that is about to read errno, so write must not leave its own
    // there.
    const int saved = errno;
    gTermSignalled = 1;
    const char c = 't';
    // The pipe does not block: when it is full the byte is lost, but those already in it wake the
    // loop.
    [[maybe_unused]] const ssize_t n = ::write(gTermPipe[1], &c, 1);
    errno = saved;
}
} // namespace

void ExitOnTermSignal()
{
    // A second call finds the pipe and does nothing. Pipe and notifier come before sigaction, so
    // the handler never writes to a missing pipe.
    if (gTermPipe[0] >= 0 || ::pipe2(gTermPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(gTermPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        // Emptied to the last byte, or the notifier would fire again; the non-blocking end stops
        // the loop.
        while (::read(gTermPipe[0], buf, sizeof buf) > 0) {
        }
        // exit, not quit: quit would ask the windows, and the main window asks the user.
        QCoreApplication::exit(0);
    });
    struct sigaction sa = {};
    sa.sa_handler = onTermSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
}

bool TermSignalled()
{
    return gTermSignalled != 0;
}

QStringList SplitCommandLine(const QString &aCommandLine)
{
    QStringList args;
    QString cur;
    // inArg is kept apart from cur so that "" gives an empty argument instead of none.
    bool inArg = false, quoted = false;
    const int n = aCommandLine.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = aCommandLine.at(i);
        if (c == QLatin1Char('\\')) {
            // Two backslashes and a quote give one backslash and a grouping quote; three give one
            // backslash and a literal quote. Without a quote after them all stay, as in C:\dir.
            // Each --i makes up for the loop's own ++i.
            int slashes = 0;
            while (i < n && aCommandLine.at(i) == QLatin1Char('\\')) {
                ++slashes;
                ++i;
            }
            if (i < n && aCommandLine.at(i) == QLatin1Char('"')) {
                cur += QString(slashes / 2, QLatin1Char('\\'));
                if (slashes % 2)
                    cur += QLatin1Char('"');
                else
                    --i; // after an even run the quote is an ordinary one, "" inside quotes included
            } else {
                cur += QString(slashes, QLatin1Char('\\'));
                --i;
            }
            inArg = true;
        } else if (c == QLatin1Char('"')) {
            if (quoted && i + 1 < n && aCommandLine.at(i + 1) == QLatin1Char('"')) {
                cur += QLatin1Char('"'); // "" inside quotes is a quote
                ++i;
            } else {
                quoted = !quoted;
            }
            inArg = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !quoted) {
            if (inArg)
                args << cur;
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    // An unclosed quote runs to the end of the line and its text is the last argument.
    if (inArg)
        args << cur;
    return args;
}

ChildProcess::~ChildProcess()
{
    if (FPid > 0 && !FDone)
        ReapInBackground(pid_t(FPid));
}

bool ChildProcess::Start(const QString &aProgram, const QStringList &aArgs, const StartOptions &aOptions,
                         QString &aErro)
{
    // FPid is never reset, so an object starts one child in its life; after a failed start it can
    // be tried again.
    if (FPid > 0) {
        aErro = QStringLiteral("already started");
        return false;
    }
    ArgVector args(QFile::encodeName(aProgram), aArgs);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    // The actions run in order in the child: output is opened on /dev/null first, then error
    // becomes a copy of it.
    if (aOptions.DiscardOutput) {
        ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    const QByteArray dir = QFile::encodeName(aOptions.WorkDir);
    // Changes the folder in the child only, before the exec, so a relative aProgram is looked up
    // from WorkDir.
    if (!dir.isEmpty())
        ::posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    // The caller's environment with the given items over it; the caller's own stays untouched.
    std::vector<QByteArray> envStore;
    std::vector<char *> envp;
    if (!aOptions.Environment.isEmpty()) {
        QStringList names;
        // The "=" stays in the name so that "PATH=" does not also displace "PATHEXT=...".
        for (const QString &e : aOptions.Environment)
            names << e.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
        for (char **e = environ; *e; ++e) {
            const QString item = QString::fromLocal8Bit(*e);
            if (std::none_of(names.begin(), names.end(), [&item](const QString &n) { return item.startsWith(n); }))
                envStore.push_back(*e);
        }
        for (const QString &e : aOptions.Environment)
            envStore.push_back(e.toLocal8Bit());
        for (QByteArray &b : envStore)
            envp.push_back(b.data());
        envp.push_back(nullptr);
    }
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args.Argv.front(), &actions, nullptr, args.Argv.data(),
                                 envp.empty() ? environ : envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        aErro = QString::fromLocal8Bit(std::strerror(rc));
        return false;
    }
    FPid = pid;
    FDone = false;
    return true;
}

bool ChildProcess::TryWait(int &aExitCode)
{
    if (FPid <= 0)
        return false;
    if (!FDone) {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(pid_t(FPid), &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (r == 0)
            return false;
        // The kernel hands out the status once, so it is kept for later calls of TryWait and Wait.
        // A failed waitpid also counts as ended, with -1.
        FDone = true;
        FExitCode = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    aExitCode = FExitCode;
    return true;
}

int ChildProcess::Wait()
{
    // -1 stands for a child never started as well as for one killed by a signal.
    if (FPid <= 0)
        return -1;
    if (!FDone) {
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(pid_t(FPid), &status, 0)) < 0 && errno == EINTR) {
        }
        FDone = true;
        FExitCode = r > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return FExitCode;
}

} // namespace os
