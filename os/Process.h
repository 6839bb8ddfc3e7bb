#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace os {

// Starts a program with an argument vector, never through a shell. The child is reaped in the
// background when aWait is false. Returns false with aErro set when the program cannot be started.
bool StartProcess(const QString &aProgram, const QStringList &aArgs, bool aWait, QString &aErro,
                  int *aExitCode = nullptr);

// Starts a program as another user (the process must be allowed to switch to it) without waiting.
// A program name without a folder is looked up on PATH.
bool StartProcessAsUser(uid_t aUid, gid_t aGid, const QString &aProgram, const QStringList &aArgs, QString &aErro);

namespace detail {
// Forks; the child runs aInChild (an errno ends it, 0 goes on) and then execs aArgv with aEnvp.
// A failed step of the child comes back as false with aErro; a started child is reaped in the
// background. aInChild runs after fork: it may only make async-signal-safe calls.
bool ForkExec(char *const *aArgv, char *const *aEnvp, const std::function<int()> &aInChild, QString &aErro,
              qint64 *aPid = nullptr);
} // namespace detail

struct ProcessInfo
{
    qint64 Pid = 0;
    QString ExeName; // file name of the executable, without folder
    uid_t Uid = 0;
    gid_t Gid = 0;
};

// The running processes from /proc, in ascending id order.
std::vector<ProcessInfo> ListProcesses();
// The executable file name of one process; empty when there is no such process.
QString ProcessExeName(qint64 aPid);
// The full path of a process's executable; empty when it cannot be queried (another user's
// process, or no such process).
QString ProcessExePath(qint64 aPid);
// The arguments a process was started with, its program first; empty when there is no such process.
QStringList ProcessCommandLine(qint64 aPid);
// Ends the process at once (SIGKILL); false when it does not exist or may not be signalled.
// Signals go through a pidfd, so they reach the process named or none.
bool TerminateProcess(qint64 aPid);

// True once the process is gone or only its exit status is left for its parent (a zombie).
bool ProcessEnded(qint64 aPid);
// Waits up to aMs for aEnded to hold; true when it did. Tests pass their own.
using TWaitUntil = std::function<bool(int aMs, const std::function<bool()> &aEnded)>;
// Asks the processes to end (SIGTERM), so that their shutdown runs, and forces those still there
// after aGraceMs (SIGKILL). False when one of them may not be signalled. A process that took the id
// of one that ended in the grace is never signalled. aStillOurs, when given, is asked once each
// process is held and before it is signalled: one it does not own (an id taken since the caller
// found it) is left alone. aForced, when given, tells whether one had to be forced.
bool EndProcesses(const std::vector<qint64> &aPids, int aGraceMs, const TWaitUntil &aWait = {},
                  const std::function<bool(qint64 aPid)> &aStillOurs = {}, bool *aForced = nullptr);

// From now on SIGTERM ends the Qt event loops as the program's own exit does: the handler only
// notes the signal (a self-pipe), the loops leave on their next turn and the code after them runs.
// Call once the application object is made.
void ExitOnTermSignal();
// True once SIGTERM came: a loop not yet started need not be.
bool TermSignalled();

// The argument vector of a Windows command line: blanks separate arguments, double quotes group
// them, backslashes before a quote are halved and an odd one escapes it.
QStringList SplitCommandLine(const QString &aCommandLine);

struct StartOptions
{
    QString WorkDir;            // empty: the caller's current folder
    bool DiscardOutput = false; // standard output and error go nowhere
    QStringList Environment;    // "NAME=value" items the child gets on top of the caller's
};

// A started child whose end the caller waits for without blocking; one that is still running when
// the object goes is reaped in the background.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool Start(const QString &aProgram, const QStringList &aArgs, const StartOptions &aOptions, QString &aErro);
    qint64 Pid() const { return FPid; }
    // True once the child has ended; aExitCode then holds its exit code (-1 when killed by a signal).
    bool TryWait(int &aExitCode);
    int Wait();

private:
    qint64 FPid = 0;
    bool FDone = false;
    int FExitCode = -1;
};

} // namespace os
