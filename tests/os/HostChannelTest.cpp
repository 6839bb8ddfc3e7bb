#include "os/HostChannel.h"

#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The messages a host heard, from its own thread.
struct THeard
{
    using TMessage = std::array<int, 3>;
    std::mutex Lock;
    std::vector<TMessage> Messages;

    bool Listen(os::HostChannelServer &aHost, const QString &aFolder, QString &aErro)
    {
        return aHost.Listen(
            aFolder,
            [this](int aHandle, int aMsg, int aWParam) {
                std::lock_guard<std::mutex> g(Lock);
                Messages.push_back({aHandle, aMsg, aWParam});
            },
            aErro);
    }
    std::vector<TMessage> Taken()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Messages;
    }
};

} // namespace

TEST(HostChannel, AMessageReachesTheHostOfTheSameFolderOnly)
{
    QTemporaryDir folder, other;
    EXPECT_FALSE(os::SendHostMessage(folder.path(), 7, 1200, 1)); // nobody listens yet
    THeard heard;
    {
        os::HostChannelServer host;
        QString erro;
        ASSERT_TRUE(heard.Listen(host, folder.path(), erro)) << erro.toStdString();
        // The sender returns once the host has handled the message.
        EXPECT_TRUE(os::SendHostMessage(folder.path(), 7, 1200, 1));
        EXPECT_TRUE(os::SendHostMessage(folder.path() + QStringLiteral("/"), 7, 1200, 0));
        EXPECT_FALSE(os::SendHostMessage(other.path(), 7, 1200, 1));
        EXPECT_EQ(heard.Taken(), (std::vector<THeard::TMessage>{{7, 1200, 1}, {7, 1200, 0}}));
    }
    // Gone with its host.
    EXPECT_FALSE(os::SendHostMessage(folder.path(), 7, 1200, 1));
}

// Root's host and a process of another account that reaches its socket anyway (here through a
// descriptor root opened, the socket's mode opened to all): the host acts on nothing it sends and
// answers nothing, while a message of the host's own account still gets through.
TEST(HostChannel, AMessageFromAnotherAccountsProcessIsNotActedOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can start a process of another account";
    QTemporaryDir folder;
    THeard heard;
    os::HostChannelServer host;
    QString erro;
    ASSERT_TRUE(heard.Listen(host, folder.path(), erro)) << erro.toStdString();
    const QByteArray socketFile = QFile::encodeName(os::HostChannelPath(folder.path()));
    ASSERT_EQ(::chmod(socketFile.constData(), 0666), 0);
    const int reach = ::open(socketFile.constData(), O_PATH | O_CLOEXEC);
    ASSERT_GE(reach, 0);
    // Everything the child needs is made before the fork: it may only make system calls.
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "/proc/self/fd/%d", reach);
    const char msg[] = "7 1200 1\n";
    const timeval bound{10, 0}; // against a hang only
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(54321, 54321, 54321) != 0 ||
            ::setresuid(54321, 54321, 54321) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound) != 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0)
            ::_exit(11);
        // A host that closed on the connect already leaves nothing to send to: not acted on either.
        if (::send(fd, msg, sizeof msg - 1, MSG_NOSIGNAL) != ssize_t(sizeof msg - 1))
            ::_exit(errno == EPIPE || errno == ECONNRESET ? 0 : 12);
        char ack = 0;
        ::_exit(::recv(fd, &ack, 1, 0) == 1 && ack == '1' ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(reach);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no other account, 11: not reached, 12: not sent, 1: answered";
    EXPECT_TRUE(heard.Taken().empty());
    EXPECT_TRUE(os::SendHostMessage(folder.path(), 7, 1200, 0));
    EXPECT_EQ(heard.Taken(), (std::vector<THeard::TMessage>{{7, 1200, 0}}));
}
