/*
 * Finds the port of a named SQL Server instance and tests whether a TCP port can be reached,
 * turning resolver and socket errors into TReach values. Parse splits the typed server text into
 * host, instance and port; for an instance without a port, LookupInstancePort supplies one that
 * ProbeTcp can then try, and Place words the target for messages. Both network calls fix one end
 * time at their start and give each socket wait what is left of it. aDetail is filled for
 * HostUnknown and Failed; the other outcomes speak for themselves.
 */
#include "sync/SqlServerLocator.h"

#include <QStringList>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantora {

std::atomic<int> SqlBrowserPort{1434};

namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it on every return path. Copying is deleted because two owners
// would close the same number twice, and by then it may belong to another file.
class Fd
{
public:
    explicit Fd(int aFd)
        : F(aFd)
    {}
    ~Fd()
    {
        if (F >= 0)
            ::close(F);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int F;
};

// Clamped at 0 because poll takes a negative time-out as a wait without end; a passed end time
// becomes a single check that returns at once.
int msLeft(Clock::time_point aEnd)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(aEnd - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

QString osText(int aErr)
{
    return QString::fromLocal8Bit(std::strerror(aErr));
}

// The first address of aHost for aType sockets; false with the cause when it does not resolve.
struct Resolved
{
    // connect reads the address out of this list, so the Resolved must outlive that call.
    addrinfo *List = nullptr;
    ~Resolved()
    {
        if (List)
            ::freeaddrinfo(List);
    }
};

TReach resolve(const QString &aHost, int aPort, int aType, Resolved &aOut, QString &aDetail)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = aType;
    const QByteArray host = aHost.toUtf8();
    const QByteArray port = QByteArray::number(aPort);
    const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &aOut.List);
    if (rc == 0 && aOut.List)
        return TReach::Answered;
    aDetail = QString::fromLocal8Bit(::gai_strerror(rc));
    // A passing trouble such as EAI_AGAIN falls to Failed, so the name is not called unknown when
    // a later try may still resolve it.
    return rc == EAI_NONAME || rc == EAI_NODATA || rc == EAI_FAIL ? TReach::HostUnknown : TReach::Failed;
}

// Waits for aEvents on aFd until aEnd; false on time-out.
bool waitFor(int aFd, short aEvents, Clock::time_point aEnd)
{
    for (;;) {
        pollfd p{aFd, aEvents, 0};
        const int rc = ::poll(&p, 1, msLeft(aEnd));
        if (rc > 0)
            return true;
        // A signal ends poll early with EINTR; the loop then waits again, for only the time still
        // left. poll also reports error conditions nobody asked for, so true means that the socket
        // has news, not that it succeeded.
        if (rc == 0 || errno != EINTR)
            return false;
    }
}

// The value after aKey in the browser's "Key;Value;Key;Value;;" answer (keys compared without case).
QString valueOf(const QStringList &aParts, const QString &aKey)
{
    // Steps by pairs, so a value that equals a key is not mistaken for one:
    // "InstanceName;TCP;tcp;1433" gives 1433 for "tcp". A last key without a value is passed over.
    for (qsizetype i = 0; i + 1 < aParts.size(); i += 2)
        if (aParts[i].compare(aKey, Qt::CaseInsensitive) == 0)
            return aParts[i + 1];
    return QString();
}

} // namespace

TSqlServerAddress TSqlServerAddress::Parse(const QString &aServer)
{
    TSqlServerAddress a;
    QString server = aServer.trimmed();
    // The port is cut off before the instance: "db1\acc,1500" first gives Port 1500 and "db1\acc",
    // then Host "db1" and Instance "acc". A port that is no number or lies outside 1 to 65535
    // becomes 0, the same as none given.
    const qsizetype comma = server.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        bool ok = false;
        const int port = server.mid(comma + 1).trimmed().toInt(&ok);
        a.Port = ok && port > 0 && port < 65536 ? port : 0;
        server = server.left(comma).trimmed();
    }
    const qsizetype slash = server.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        a.Instance = server.mid(slash + 1).trimmed();
        server = server.left(slash).trimmed();
    }
    a.Host = server;
    return a;
}

QString TSqlServerAddress::Place(int aInstancePort) const
{
    const QString host = QStringLiteral("服务器 ") + Host;
    if (Port > 0)
        return host + QStringLiteral(" 的端口 ") + QString::number(Port);
    if (Instance.isEmpty())
        return host + QStringLiteral(" 的端口 1433");
    const QString instance = host + QStringLiteral(" 的实例 ") + Instance;
    return aInstancePort > 0
               ? instance + QStringLiteral("（端口 ") + QString::number(aInstancePort) + QStringLiteral("）")
               : instance;
}

TReach LookupInstancePort(const QString &aHost, const QString &aInstance, int aWaitMs, int &aPort, QString &aDetail)
{
    aPort = 0;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(aWaitMs);
    Resolved addr;
    if (const TReach r = resolve(aHost, SqlBrowserPort.load(), SOCK_DGRAM, addr, aDetail); r != TReach::Answered)
        return r;
    Fd sock(::socket(addr.List->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // Connected, so that a host with no browser says so (port unreachable) instead of staying silent.
    if (sock.F < 0 || ::connect(sock.F, addr.List->ai_addr, addr.List->ai_addrlen) != 0) {
        aDetail = osText(errno);
        return TReach::Failed;
    }
    // CLNT_UCAST_INST: 0x04 and the instance name, ended by a zero.
    QByteArray ask(1, '\x04');
    // Cut after encoding, so the limit of 32 counts bytes, not characters.
    ask += aInstance.toLocal8Bit().left(32);
    ask += '\0';
    // Sent again halfway through the wait, for a datagram lost on the way.
    const Clock::time_point again = Clock::now() + std::chrono::milliseconds(aWaitMs / 2);
    bool resent = false;
    ::send(sock.F, ask.constData(), size_t(ask.size()), MSG_NOSIGNAL);
    for (;;) {
        // With aWaitMs 2000 the first wait ends at 1000 ms, the request goes out once more, and
        // the second wait ends at 2000 ms.
        const Clock::time_point until = resent ? end : again;
        if (!waitFor(sock.F, POLLIN, until)) {
            if (!resent && msLeft(end) > 0) {
                resent = true;
                ::send(sock.F, ask.constData(), size_t(ask.size()), MSG_NOSIGNAL);
                continue;
            }
            return TReach::NoAnswer;
        }
        char buf[4096];
        const ssize_t got = ::recv(sock.F, buf, sizeof buf, 0);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            if (errno == ECONNREFUSED)
                return TReach::Refused;
            aDetail = osText(errno);
            return TReach::Failed;
        }
        // SVR_RESP: 0x05, the size of the data (two bytes, low first), then the data.
        if (got < 3 || buf[0] != '\x05')
            continue;
        // Low byte first: 0x2C 0x01 is 44 + 256 = 300. The quint8 casts keep bytes from 0x80 up
        // from turning negative, and the cap at got - 3 keeps a larger stated size from reading
        // past what arrived.
        const qsizetype size = qMin<qsizetype>(qsizetype(quint8(buf[1])) | (qsizetype(quint8(buf[2])) << 8), got - 3);
        const QStringList parts = QString::fromLocal8Bit(buf + 3, size).split(QLatin1Char(';'));
        const QString name = valueOf(parts, QStringLiteral("InstanceName"));
        // An answer that names another instance is dropped and the wait goes on to the same end;
        // one that names none is accepted.
        if (!name.isEmpty() && name.compare(aInstance, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int port = valueOf(parts, QStringLiteral("tcp")).toInt(&ok);
        // The instance answered but gave no usable "tcp" entry; aPort stays 0.
        if (!ok || port <= 0 || port > 65535)
            return TReach::NoTcp;
        aPort = port;
        return TReach::Answered;
    }
}

TReach ProbeTcp(const QString &aHost, int aPort, int aWaitMs, QString &aDetail)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(aWaitMs);
    Resolved addr;
    if (const TReach r = resolve(aHost, aPort, SOCK_STREAM, addr, aDetail); r != TReach::Answered)
        return r;
    // Non-blocking, so the connection attempt is bounded by aWaitMs and not by the system's own,
    // longer time-out.
    Fd sock(::socket(addr.List->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (sock.F < 0) {
        aDetail = osText(errno);
        return TReach::Failed;
    }
    int err = 0;
    if (::connect(sock.F, addr.List->ai_addr, addr.List->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            err = errno;
        } else {
            if (!waitFor(sock.F, POLLOUT, end))
                return TReach::NoAnswer;
            // Writable only says that the attempt is over; SO_ERROR tells how it ended, with 0 for
            // a connection made.
            socklen_t len = sizeof err;
            if (::getsockopt(sock.F, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
        }
    }
    if (err == 0)
        return TReach::Answered;
    if (err == ECONNREFUSED)
        return TReach::Refused;
    // A time-out or a missing route reported by the system counts as silence, like the wait
    // running out above.
    if (err == ETIMEDOUT || err == EHOSTUNREACH || err == ENETUNREACH)
        return TReach::NoAnswer;
    aDetail = osText(err);
    return TReach::Failed;
}

} // namespace vantora
