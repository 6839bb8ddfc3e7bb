#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

namespace testsupport {

// One request as the server received it.
struct TRecordedRequest
{
    struct TPart
    {
        QString Name;
        QString FileName;
        QString ContentType;
        QByteArray Content;
    };
    QString Method;
    QString Path;
    QString Query;                             // as sent, without "?"
    QList<QPair<QString, QString>> QueryItems; // decoded ("+" is a blank)
    QList<QPair<QString, QString>> Headers;    // in arrival order
    QByteArray Body;                           // empty for a multipart body: see Parts
    QList<TPart> Parts;                        // the parts of a multipart form
    QString ClientCertCN;                      // the common name of the client's certificate, if any
    int ClientPort = 0;                        // the client's port: the same for requests on one connection

    QString Header(const QString &aName) const; // case-insensitive; empty when absent
    bool HasHeader(const QString &aName) const;
    QString QueryValue(const QString &aName) const;
    const TPart *Part(const QString &aName) const;
};

// What the server does with a request to a scripted path.
struct TScriptedReply
{
    enum class TAction {
        Answer, // status, headers and body
        Cut,    // close the connection without a reply
        Reset,  // abort the connection (the client sees a reset)
    };
    int Status = 200;
    QByteArray ContentType = "text/plain; charset=utf-8";
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers;
    int DelayMs = 0; // waits this long before acting
    // At 0 or more: the reply announces the whole body but the connection closes after this many
    // bytes of it (a transfer cut halfway).
    qsizetype CutAfterBytes = -1;
    // The body goes out in chunks, so the reply carries no Content-Length.
    bool Chunked = false;
    TAction Action = TAction::Answer;

    static TScriptedReply Json(const QByteArray &aBody, int aStatus = 200);
    static TScriptedReply Text(const QByteArray &aBody, int aStatus = 200);
    static TScriptedReply Redirect(int aStatus, const QString &aLocation);
    static TScriptedReply CutConnection();
    static TScriptedReply ResetConnection();
};

// An HTTP or HTTPS server on a free port of 127.0.0.1 that answers scripted replies per path and
// records every request. A path without a script answers 404. It stops when destroyed.
class LoopbackServer
{
public:
    enum class TTls {
        None,       // plain HTTP
        TestCA,     // HTTPS with a certificate of TestCA::Shared()
        SelfSigned, // HTTPS with a self-signed certificate
    };
    using THandler = std::function<TScriptedReply(const TRecordedRequest &)>;

    // aRequireClientCert: HTTPS only; the client must show a certificate of the test CA.
    explicit LoopbackServer(TTls aTls = TTls::None, bool aRequireClientCert = false);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    int Port() const;
    QString BaseUrl() const;                         // "http://127.0.0.1:<port>" or "https://..."
    QString Url(const QString &aPathAndQuery) const; // BaseUrl() + aPathAndQuery
    QString HostUrl(const QString &aHost, const QString &aPathAndQuery) const; // another name, same server

    // The same reply for every request to aPath (the path without query), any method.
    void On(const QString &aPath, const TScriptedReply &aReply);
    // A reply made per request.
    void On(const QString &aPath, THandler aHandler);
    // The replies in turn; the last one repeats.
    void OnSequence(const QString &aPath, const QList<TScriptedReply> &aReplies);

    QList<TRecordedRequest> Requests() const;
    QList<TRecordedRequest> RequestsTo(const QString &aPath) const;
    TRecordedRequest LastRequest() const; // an empty record when none came
    void ClearRequests();
    // Off: requests are answered but not kept (long runs that measure their own memory).
    void SetRecordRequests(bool aOn);
    // Every answer that has no Date header of its own gets one of aNow() (empty: none, as before).
    void SetDate(std::function<QDateTime()> aNow);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// A port of 127.0.0.1 on which nothing listens: connections to it are refused.
int ClosedPort();

} // namespace testsupport
