#pragma once
#include <QString>
#include <QStringList>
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

} // namespace os
