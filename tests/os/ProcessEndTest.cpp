// Ending processes: asked first, forced after the grace, and never a process that merely took the
// id of one asked.
#include "os/Process.h"

#include <QByteArray>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs aBody in a child of its own pid namespace with its own /proc, where the ids are small and
// the next one can be chosen (ns_last_pid); its exit code: 0 passed, 1 failed, 77 the namespace
// cannot be had here.
int InPidNamespace(int (*aBody)())
{
    const pid_t outer = ::fork();
    if (outer == 0) {
        if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
            ::_exit(77);
        const pid_t init = ::fork(); // pid 1 of the new namespace
        if (init == 0) {
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NOEXEC | MS_NODEV, nullptr) != 0)
                ::_exit(77);
            ::_exit(aBody());
        }
        int status = 0;
        ::waitpid(init, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    int status = 0;
    ::waitpid(outer, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// Forks a child that waits for its end; aIgnoreTerm: one that stays on SIGTERM, from its first
// instruction on (the disposition is inherited).
pid_t Sleeper(bool aIgnoreTerm)
{
    struct sigaction ignore = {}, saved = {};
    ignore.sa_handler = aIgnoreTerm ? SIG_IGN : SIG_DFL;
    ::sigaction(SIGTERM, &ignore, &saved);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (;;)
            ::pause();
    }
    ::sigaction(SIGTERM, &saved, nullptr);
    return pid;
}

bool SetNextPid(pid_t aPid)
{
    // Only in this namespace: /proc shows the outer one, but ns_last_pid is the caller's own.
    const int fd = ::open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray v = QByteArray::number(aPid - 1);
    const bool ok = ::write(fd, v.constData(), size_t(v.size())) == v.size();
    ::close(fd);
    return ok;
}

// The asked process ends in the grace, is reaped, and a new process takes its id before the force.
int TakenIdBody()
{
    const pid_t asked = Sleeper(false);
    pid_t successor = -1;
    const bool ok = os::EndProcesses({asked}, 1000, [&](int, const std::function<bool()> &aEnded) {
        int status = 0;
        if (::waitpid(asked, &status, 0) != asked || !aEnded())
            return true;
        if (!SetNextPid(asked))
            return true;
        successor = Sleeper(true);
        return false; // the grace runs out with the id taken
    });
    if (successor != asked)
        return 77; // the id could not be handed on here
    // A force already sent wins over this later signal: it shows which came.
    ::kill(successor, SIGUSR1);
    int status = 0;
    ::waitpid(successor, &status, 0);
    return ok && WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1 ? 0 : 1;
}

} // namespace

TEST(EndProcesses, AProcessThatTookTheIdInTheGraceIsNotSignalled)
{
    const int r = InPidNamespace(&TakenIdBody);
    if (r == 77)
        GTEST_SKIP() << "no pid namespace of our own here";
    EXPECT_EQ(r, 0);
}

// One that ends on the request ends so; one that stays is forced after the grace.
TEST(EndProcesses, AsksFirstAndForcesWhatStays)
{
    const pid_t polite = Sleeper(false), stubborn = Sleeper(true);
    bool askedEnded = false;
    EXPECT_TRUE(os::EndProcesses({polite, stubborn}, 1000, [&](int, const std::function<bool()> &aEnded) {
        int status = 0;
        ::waitpid(polite, &status, 0);
        askedEnded = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
        return aEnded();
    }));
    int status = 0;
    ASSERT_EQ(::waitpid(stubborn, &status, 0), stubborn);
    EXPECT_TRUE(askedEnded);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The caller's own look, once the process is held, has the last word: one it no longer owns (an id
// another process took since it was found) is neither asked nor forced.
TEST(EndProcesses, AProcessTheCallerNoLongerOwnsIsNotSignalled)
{
    const pid_t other = Sleeper(true), ours = Sleeper(true);
    std::vector<qint64> looked;
    EXPECT_TRUE(os::EndProcesses({other, ours}, 0, {}, [&](qint64 aPid) {
        looked.push_back(aPid);
        return aPid == ours;
    }));
    EXPECT_EQ(looked, (std::vector<qint64>{other, ours}));
    int status = 0;
    ASSERT_EQ(::waitpid(ours, &status, 0), ours);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ::kill(other, SIGUSR1);
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1);
}
