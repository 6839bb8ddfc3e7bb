/*
 * Passes three numbers from one program to another over a Unix socket and waits for a one-byte
 * answer. Both sides derive the socket's path from the program folder, so they meet without
 * further agreement. The sender connects, writes one text line and waits; the host's thread takes
 * one client at a time, checks its user, parses the line, runs the handler and then answers "1". A
 * client turned away gets no answer, which the sender reports as failure. A pipe wakes the thread
 * when the server is destroyed.
 */
#include "os/HostChannel.h"

#include "os/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace os {
namespace {

bool Address(const QString &aPath, sockaddr_un &aAddr)
{
    const QByteArray p = QFile::encodeName(aPath);
    std::memset(&aAddr, 0, sizeof aAddr);
    aAddr.sun_family = AF_UNIX;
    // A path that fills sun_path entirely is refused too, since one zeroed byte must remain after
    // it as the terminator.
    if (p.size() >= qsizetype(sizeof aAddr.sun_path))
        return false;
    std::memcpy(aAddr.sun_path, p.constData(), size_t(p.size()));
    return true;
}

// A signal restarts the wait; a timeout (0) and an error (-1) both come back as false.
bool WaitFor(int aFd, short aEvents, int aTimeoutMs)
{
    pollfd p{aFd, aEvents, 0};
    int r;
    while ((r = ::poll(&p, 1, aTimeoutMs)) < 0 && errno == EINTR) {
    }
    return r > 0;
}

} // namespace

QString HostChannelPath(const QString &aProgramDir)
{
    // Cleaning gives "/opt/app/" and "/opt/app" the same name. The hash part has a fixed 24
    // digits, so a long program folder does not lengthen the socket path.
    const QByteArray dir = QDir::cleanPath(aProgramDir).toUtf8();
    return RuntimeDir() + QStringLiteral("host-") +
           QString::fromLatin1(QCryptographicHash::hash(dir, QCryptographicHash::Sha256).toHex().left(24)) +
           QStringLiteral(".sock");
}

bool SendHostMessage(const QString &aProgramDir, int aHandle, int aMsgId, int aWParam, int aTimeoutMs)
{
    sockaddr_un addr;
    if (!Address(HostChannelPath(aProgramDir), addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    const QByteArray msg =
        QByteArray::number(aHandle) + ' ' + QByteArray::number(aMsgId) + ' ' + QByteArray::number(aWParam) + '\n';
    ok = ok && ::send(fd, msg.constData(), size_t(msg.size()), MSG_NOSIGNAL) == msg.size();
    char ack = 0;
    // When the host closes without answering, recv gives 0 and the call fails.
    ok = ok && WaitFor(fd, POLLIN, aTimeoutMs) && ::recv(fd, &ack, 1, 0) == 1 && ack == '1';
    ::close(fd);
    return ok;
}

struct HostChannelServer::Impl
{
    int Fd = -1;
    int Wake[2] = {-1, -1};
    QString Path;
    THandler Handler;
    std::thread Thread;

    void Serve(int aClient)
    {
        ucred cred{};
        socklen_t len = sizeof cred;
        // A message from another user's process is not ours to act on.
        if (::getsockopt(aClient, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
            (cred.uid != ::getuid() && cred.uid != 0))
            return;
        QByteArray line;
        char buf[64];
        // Stops at a line feed, at 64 bytes or more, when the client closes, or after two seconds
        // without data, so that a silent client cannot hold the thread forever.
        while (!line.contains('\n') && line.size() < 64 && WaitFor(aClient, POLLIN, 2000)) {
            const ssize_t n = ::recv(aClient, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            line.append(buf, n);
        }
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() != 3)
            return;
        bool a = false, b = false, c = false;
        const int handle = parts[0].toInt(&a), msg = parts[1].toInt(&b), wparam = parts[2].toInt(&c);
        if (!a || !b || !c)
            return;
        if (Handler)
            Handler(handle, msg, wparam);
        ::send(aClient, "1", 1, MSG_NOSIGNAL);
    }

    void Loop()
    {
        for (;;) {
            pollfd p[2] = {{Fd, POLLIN, 0}, {Wake[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // The wake pipe is looked at before the socket, so waiting clients do not delay the
            // shutdown.
            if (p[1].revents)
                return;
            const int client = ::accept4(Fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            Serve(client);
            ::close(client);
        }
    }
};

HostChannelServer::HostChannelServer()
    : F(std::make_unique<Impl>())
{}

HostChannelServer::~HostChannelServer()
{
    // The thread must end before the descriptors are closed, as Loop still polls them.
    if (F->Thread.joinable()) {
        [[maybe_unused]] const ssize_t n = ::write(F->Wake[1], "x", 1);
        F->Thread.join();
    }
    for (int fd : {F->Fd, F->Wake[0], F->Wake[1]})
        if (fd >= 0)
            ::close(fd);
    // Path stays empty unless Listen succeeded, so a failed server removes no file here.
    if (!F->Path.isEmpty())
        QFile::remove(F->Path);
}

bool HostChannelServer::Listen(const QString &aProgramDir, THandler aHandler, QString &aErro)
{
    const QString path = HostChannelPath(aProgramDir);
    sockaddr_un addr;
    if (!Address(path, addr)) {
        aErro = QStringLiteral("socket path too long: ") + path;
        return false;
    }
    // A socket file left by a host that ended without cleaning up; a link there goes, not its target.
    ::unlink(QFile::encodeName(path).constData());
    F->Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (F->Fd < 0 || ::bind(F->Fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(F->Fd, 8) != 0 ||
        ::pipe2(F->Wake, O_CLOEXEC) != 0) {
        aErro = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    ::fchmodat(AT_FDCWD, QFile::encodeName(path).constData(), 0600, AT_SYMLINK_NOFOLLOW);
    F->Path = path;
    // The handler must be in place before the thread starts, since Serve reads it without a lock.
    F->Handler = std::move(aHandler);
    F->Thread = std::thread([this] { F->Loop(); });
    return true;
}

} // namespace os
