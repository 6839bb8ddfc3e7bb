/*
 * Runs an httplib server on its own thread and lets a test script its answers and its connection
 * failures. The constructor binds a port and waits for the accept loop; each request then passes
 * through TImpl::Handle, which records it, looks up the script for its path, runs that and acts on
 * the reply. Scripts, records and the date source are shared between the test's thread and
 * httplib's workers under one lock. That lock is never held while a script or the date source
 * runs. The destructor breaks open connections before it stops and joins the thread.
 */
#include "tests/support/LoopbackServer.h"

#include "tests/support/TestCA.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

// The first match wins when a header is repeated. An absent header and an empty one both give an
// empty string; HasHeader tells them apart.
QString TRecordedRequest::Header(const QString &aName) const
{
    for (const auto &h : Headers)
        if (h.first.compare(aName, Qt::CaseInsensitive) == 0)
            return h.second;
    return QString();
}

bool TRecordedRequest::HasHeader(const QString &aName) const
{
    for (const auto &h : Headers)
        if (h.first.compare(aName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Unlike header names, query names are compared with their case. The first of several equal names
// wins, and a name sent without a value looks the same as an absent one.
QString TRecordedRequest::QueryValue(const QString &aName) const
{
    for (const auto &q : QueryItems)
        if (q.first == aName)
            return q.second;
    return QString();
}

// The pointer leads into this record's own Parts, so it must not outlive the record; keep the
// result of LastRequest() in a variable before asking it for a part.
const TRecordedRequest::TPart *TRecordedRequest::Part(const QString &aName) const
{
    for (const auto &p : Parts)
        if (p.Name == aName)
            return &p;
    return nullptr;
}

TScriptedReply TScriptedReply::Json(const QByteArray &aBody, int aStatus)
{
    TScriptedReply r;
    r.Status = aStatus;
    r.ContentType = "application/json; charset=utf-8";
    r.Body = aBody;
    return r;
}

TScriptedReply TScriptedReply::Text(const QByteArray &aBody, int aStatus)
{
    TScriptedReply r;
    r.Status = aStatus;
    r.Body = aBody;
    return r;
}

TScriptedReply TScriptedReply::Redirect(int aStatus, const QString &aLocation)
{
    TScriptedReply r;
    r.Status = aStatus;
    r.Headers.append({"Location", aLocation.toUtf8()});
    return r;
}

TScriptedReply TScriptedReply::CutConnection()
{
    TScriptedReply r;
    r.Action = TAction::Cut;
    return r;
}

TScriptedReply TScriptedReply::ResetConnection()
{
    TScriptedReply r;
    r.Action = TAction::Reset;
    return r;
}

namespace {

QString Decoded(QByteArray aPart)
{
    // Plus signs must go before the percent decoding, or an encoded plus would turn into a blank
    // too: "a+b%2Bc" becomes "a b+c".
    aPart.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(aPart));
}

// The sockets of this process whose local port is aLocalPort and, unless aPeerPort is 0, whose peer
// port is aPeerPort: the server's side of those connections (the client's sockets in this process
// have the ports the other way round).
QList<int> ConnectionSockets(int aLocalPort, int aPeerPort = 0)
{
    QList<int> found;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    for (const QString &name : fds) {
        const int fd = name.toInt();
        sockaddr_in local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        // Descriptors that are no sockets fail here, as does one closed since the folder was
        // listed.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &ll) != 0 || local.sin_family != AF_INET)
            continue;
        // The listening socket has no peer and drops out here, so a caller that shuts down the
        // result leaves the listener alone.
        if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &pl) != 0)
            continue;
        if (ntohs(local.sin_port) == aLocalPort && (aPeerPort == 0 || ntohs(peer.sin_port) == aPeerPort))
            found.append(fd);
    }
    return found;
}

// The socket of the connection that carries aReq.
int ConnectionSocket(const httplib::Request &aReq)
{
    // The TLS session knows its descriptor; a plain request gives only its two ports, which
    // together single out the connection.
    if (aReq.ssl)
        return SSL_get_fd(aReq.ssl);
    const QList<int> fds = ConnectionSockets(aReq.local_port, aReq.remote_port);
    return fds.isEmpty() ? -1 : fds.first();
}

} // namespace

// Lock guards Scripts, Requests, Record and Date. Tls and Port are set before the thread starts
// and only read afterwards, so they need no lock.
struct LoopbackServer::TImpl
{
    std::unique_ptr<httplib::Server> Server;
    std::thread Thread;
    std::atomic<bool> Exited{false};
    bool Tls = false;
    int Port = -1;
    mutable std::mutex Lock;
    QMap<QString, THandler> Scripts;
    QList<TRecordedRequest> Requests;
    bool Record = true;
    std::function<QDateTime()> Date;

    void Handle(const httplib::Request &aReq, httplib::Response &aRes)
    {
        TRecordedRequest rec;
        rec.Method = QString::fromStdString(aReq.method);
        rec.Path = QString::fromStdString(aReq.path);
        // The query is split in its raw form and decoded item by item, so an encoded "&" or "="
        // inside a value does not split it.
        const std::string &target = aReq.target;
        const size_t q = target.find('?');
        if (q != std::string::npos) {
            rec.Query = QString::fromStdString(target.substr(q + 1));
            for (const QByteArray &item : rec.Query.toUtf8().split('&')) {
                if (item.isEmpty())
                    continue;
                // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c",
                // and "flag" gives an empty value.
                const qsizetype eq = item.indexOf('=');
                rec.QueryItems.append(eq < 0 ? qMakePair(Decoded(item), QString())
                                             : qMakePair(Decoded(item.left(eq)), Decoded(item.mid(eq + 1))));
            }
        }
        for (const auto &h : aReq.headers)
            rec.Headers.append({QString::fromStdString(h.first), QString::fromStdString(h.second)});
        rec.Body = QByteArray::fromStdString(aReq.body);
        rec.ClientPort = aReq.remote_port;
        for (const auto &f : aReq.files)
            rec.Parts.append({QString::fromStdString(f.second.name), QString::fromStdString(f.second.filename),
                              QString::fromStdString(f.second.content_type),
                              QByteArray::fromStdString(f.second.content)});
        if (aReq.ssl) {
            // The call hands over a reference of its own, hence the X509_free. It gives null when
            // the client showed no certificate, and ClientCertCN then stays empty.
            if (X509 *peer = SSL_get1_peer_certificate(aReq.ssl)) {
                char cn[256] = {0};
                X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, cn, sizeof cn);
                rec.ClientCertCN = QString::fromUtf8(cn);
                X509_free(peer);
            }
        }
        // The script is copied out so that it runs without the lock: it may call Requests() or
        // On() itself, and a slow one does not hold up other connections. Requests on different
        // connections can run the same script at once, so state it captures needs its own
        // protection. The request is recorded first, even when its path has no script.
        THandler handler;
        {
            std::lock_guard<std::mutex> g(Lock);
            if (Record)
                Requests.append(rec);
            handler = Scripts.value(rec.Path);
        }
        const TScriptedReply reply =
            handler ? handler(rec) : TScriptedReply::Text("no script for " + rec.Path.toUtf8(), 404);
        // The wait comes before the choice of action, so a cut or reset can be delayed as well.
        if (reply.DelayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.DelayMs));
        if (reply.Action != TScriptedReply::TAction::Answer) {
            const int fd = ConnectionSocket(aReq);
            if (fd >= 0) {
                // The socket is shut down but not closed, because httplib still owns the
                // descriptor and closes it; closing it here could free the number for another
                // connection.
                if (reply.Action == TScriptedReply::TAction::Cut) {
                    ::shutdown(fd, SHUT_RDWR);
                } else {
                    // Disconnecting a connected TCP socket makes the kernel send a reset.
                    sockaddr none{};
                    none.sa_family = AF_UNSPEC;
                    ::connect(fd, &none, sizeof none);
                    // and the server's own reads and writes end at once.
                    ::shutdown(fd, SHUT_RDWR);
                }
            }
            return;
        }
        aRes.status = reply.Status;
        for (const auto &h : reply.Headers)
            aRes.set_header(h.first.toStdString(), h.second.toStdString());
        std::function<QDateTime()> date;
        {
            std::lock_guard<std::mutex> g(Lock);
            date = Date;
        }
        // A Date header in the script's reply wins. The C locale keeps day and month names English
        // on any machine, and toUTC makes the literal GMT true: 14:05:09 at UTC+1 goes out as
        // 13:05:09.
        if (date && !aRes.has_header("Date"))
            aRes.set_header(
                "Date",
                QLocale::c().toString(date().toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString());
        if (reply.Chunked) {
            // httplib calls the provider after Handle has returned and the reply is gone, so the
            // closure shares ownership of the body.
            auto body = std::make_shared<std::string>(reply.Body.toStdString());
            aRes.set_chunked_content_provider(reply.ContentType.toStdString(),
                                              [body](size_t aOffset, httplib::DataSink &aSink) {
                                                  // A body of 10 bytes goes out whole at offset 0; the
                                                  // next call comes with offset 10 and ends the
                                                  // transfer. An empty body ends at once.
                                                  if (aOffset < body->size())
                                                      aSink.write(body->data() + aOffset, body->size() - aOffset);
                                                  else
                                                      aSink.done();
                                                  return true;
                                              });
            return;
        }
        if (reply.CutAfterBytes >= 0) {
            auto body = std::make_shared<std::string>(reply.Body.toStdString());
            const size_t cut = size_t(reply.CutAfterBytes);
            // The full size is announced, while the provider stops at the cut. With 25 bytes and a
            // cut at 12, the first call writes 12 and the next, at offset 12, returns false, which
            // makes httplib give up the connection. A cut at or beyond the size sends the whole
            // body.
            aRes.set_content_provider(body->size(), reply.ContentType.toStdString(),
                                      [body, cut](size_t aOffset, size_t aLength, httplib::DataSink &aSink) {
                                          if (aOffset >= cut)
                                              return false;
                                          const size_t n = std::min(aLength, cut - aOffset);
                                          aSink.write(body->data() + aOffset, n);
                                          return true;
                                      });
            return;
        }
        aRes.set_content(reply.Body.toStdString(), reply.ContentType.toStdString());
    }
};

LoopbackServer::LoopbackServer(TTls aTls, bool aRequireClientCert)
    : FImpl(std::make_unique<TImpl>())
{
    if (aTls == TTls::None) {
        FImpl->Server = std::make_unique<httplib::Server>();
    } else {
        const TestCA &ca = TestCA::Shared();
        const QByteArray cert = QFile::encodeName(aTls == TTls::TestCA ? ca.ServerCertFile() : ca.SelfSignedCertFile());
        const QByteArray key = QFile::encodeName(aTls == TTls::TestCA ? ca.ServerKeyFile() : ca.SelfSignedKeyFile());
        const QByteArray clientCa = QFile::encodeName(ca.CAFile());
        // A null CA file means that no client certificate is asked for.
        FImpl->Server = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData(),
                                                             aRequireClientCert ? clientCa.constData() : nullptr);
        FImpl->Tls = true;
    }
    httplib::Server &s = *FImpl->Server;
    // A certificate or key that does not load shows up here. Both throws in this constructor come
    // before the thread starts, so no running thread is left behind.
    if (!s.is_valid())
        throw std::runtime_error("loopback server: invalid set-up");
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(1000);
    s.set_keep_alive_timeout(2);
    s.set_read_timeout(5);
    // httplib itself turns away a body above 64 MiB, so such a request reaches neither a script
    // nor the record.
    s.set_payload_max_length(64 * 1024 * 1024);
    TImpl *impl = FImpl.get();
    const auto h = [impl](const httplib::Request &req, httplib::Response &res) {
        impl->Handle(req, res);
    };
    // The pattern takes any path, so unknown ones also reach Handle and are recorded with their
    // 404. A method without a route here, such as OPTIONS, does not get there.
    s.Get(".*", h);
    s.Post(".*", h);
    s.Put(".*", h);
    s.Delete(".*", h);
    s.Patch(".*", h);
    FImpl->Port = s.bind_to_any_port("127.0.0.1");
    if (FImpl->Port <= 0)
        throw std::runtime_error("loopback server: no free port");
    FImpl->Thread = std::thread([impl] {
        impl->Server->listen_after_bind();
        // Set when listening ends for whatever reason, so the wait below also finishes if the
        // accept loop never ran.
        impl->Exited = true;
    });
    // The socket listens already; wait for the accept loop so that stop() always reaches it.
    while (!s.is_running() && !FImpl->Exited)
        std::this_thread::yield();
}

LoopbackServer::~LoopbackServer()
{
    // A server that goes away closes its connections. Left open, each connection that its client
    // keeps for the next request would hold the stop for the whole keep-alive time. While the
    // server still listens, no other socket can have its port.
    for (const int fd : ConnectionSockets(FImpl->Port))
        ::shutdown(fd, SHUT_RDWR);
    // stop() makes the listening call return once the workers are done, so a script still waiting
    // out its DelayMs holds up the destructor. The join must come before FImpl is freed, because
    // the thread and the routes use its bare pointer.
    FImpl->Server->stop();
    if (FImpl->Thread.joinable())
        FImpl->Thread.join();
}

int LoopbackServer::Port() const
{
    return FImpl->Port;
}

QString LoopbackServer::BaseUrl() const
{
    return HostUrl(QStringLiteral("127.0.0.1"), QString());
}

QString LoopbackServer::Url(const QString &aPathAndQuery) const
{
    return BaseUrl() + aPathAndQuery;
}

QString LoopbackServer::HostUrl(const QString &aHost, const QString &aPathAndQuery) const
{
    // The path is appended as given, neither encoded nor checked, so it has to bring its own
    // leading slash.
    return (FImpl->Tls ? QStringLiteral("https://") : QStringLiteral("http://")) + aHost + QLatin1Char(':') +
           QString::number(FImpl->Port) + aPathAndQuery;
}

void LoopbackServer::On(const QString &aPath, const TScriptedReply &aReply)
{
    On(aPath, [aReply](const TRecordedRequest &) { return aReply; });
}

void LoopbackServer::On(const QString &aPath, THandler aHandler)
{
    std::lock_guard<std::mutex> g(FImpl->Lock);
    // A second script for a path replaces the first; a request that has already fetched its copy
    // finishes with the old one.
    FImpl->Scripts.insert(aPath, std::move(aHandler));
}

void LoopbackServer::OnSequence(const QString &aPath, const QList<TScriptedReply> &aReplies)
{
    // Handle copies the script for each request, so a counter held by value would start again at 0
    // every time; the copies share this one.
    auto next = std::make_shared<std::atomic<int>>(0);
    On(aPath, [aReplies, next](const TRecordedRequest &) {
        const int i = next->fetch_add(1);
        // With two replies the index runs 0, 1, 2, and the last is held at 1, so the second reply
        // repeats. An empty list gives the default reply, a 200 without a body.
        return aReplies.isEmpty() ? TScriptedReply() : aReplies.at(std::min<qsizetype>(i, aReplies.size() - 1));
    });
}

QList<TRecordedRequest> LoopbackServer::Requests() const
{
    std::lock_guard<std::mutex> g(FImpl->Lock);
    return FImpl->Requests;
}

QList<TRecordedRequest> LoopbackServer::RequestsTo(const QString &aPath) const
{
    QList<TRecordedRequest> out;
    // Requests() takes the lock and returns a copy. Holding the lock around this loop as well
    // would deadlock, since the mutex is not recursive.
    for (const auto &r : Requests())
        if (r.Path == aPath)
            out.append(r);
    return out;
}

TRecordedRequest LoopbackServer::LastRequest() const
{
    std::lock_guard<std::mutex> g(FImpl->Lock);
    return FImpl->Requests.isEmpty() ? TRecordedRequest() : FImpl->Requests.last();
}

void LoopbackServer::SetRecordRequests(bool aOn)
{
    std::lock_guard<std::mutex> g(FImpl->Lock);
    // Turning it off keeps what is already recorded, so LastRequest() goes on returning the last
    // request kept.
    FImpl->Record = aOn;
}

void LoopbackServer::SetDate(std::function<QDateTime()> aNow)
{
    std::lock_guard<std::mutex> g(FImpl->Lock);
    // The function is called on the server's threads, possibly several at once, so what it reads
    // must allow that.
    FImpl->Date = std::move(aNow);
}

void LoopbackServer::ClearRequests()
{
    std::lock_guard<std::mutex> g(FImpl->Lock);
    FImpl->Requests.clear();
}

int ClosedPort()
{
    // Bind a port, then let it go: nothing else in the test listens there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("closed port: socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the address is still 0 here, which lets the kernel choose a free one;
    // getsockname then reads back which.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("closed port: bind");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace testsupport
