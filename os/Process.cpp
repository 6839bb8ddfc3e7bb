#include "os/Process.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace os {

bool StartProcess(const QString &aProgram, const QStringList &aArgs, bool aWait, QString &aErro, int *aExitCode)
{
    std::vector<QByteArray> store;
    store.push_back(aProgram.toLocal8Bit());
    for (const QString &a : aArgs)
        store.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : store)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, store.front().constData(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        aErro = QString::fromLocal8Bit(std::strerror(rc));
        return false;
    }
    if (!aWait) {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            aErro = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    if (aExitCode)
        *aExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

} // namespace os
