#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <optional>

namespace os {
class Clock;
}

namespace vantora {

// Module state, written at start only.
extern std::atomic<int> UseNetHttpClient;   // 1 sends Get and Post through the platform-client path
extern std::atomic<int> NetConnectTimeout;  // ms
extern std::atomic<int> NetResponseTimeout; // ms
extern std::atomic<bool> NetLogSwitch;      // request and reply lines reach the log while on

// While it lives, the HTTP calls of the thread that made it end as failures soon (within about a
// second) after aAbort becomes true: a window that gives up waiting for a call stops it with this.
class TNetAbortScope
{
public:
    explicit TNetAbortScope(const std::atomic<bool> &aAbort);
    ~TNetAbortScope();
    TNetAbortScope(const TNetAbortScope &) = delete;
    TNetAbortScope &operator=(const TNetAbortScope &) = delete;

private:
    const std::atomic<bool> *FPrevious;
};

// While it lives, the server time that the replies of the thread's HTTP calls carry (their Date
// header, whole seconds) is noted: the earliest, and how far it stood from aClock when it came.
// Scopes may nest; each notes every reply of its life.
class TNetDateScope
{
public:
    explicit TNetDateScope(const os::Clock &aClock);
    ~TNetDateScope();
    TNetDateScope(const TNetDateScope &) = delete;
    TNetDateScope &operator=(const TNetDateScope &) = delete;

    // The earliest server time of a reply so far; invalid while no reply carried one.
    QDateTime First() const { return FFirst; }
    // The last reply's server time less aClock's time when it came (ms); valid only with First().
    qint64 AheadMs() const { return FAheadMs; }
    // The difference two replies in a row agreed on, within AgreeMs, the later's; none till then.
    std::optional<qint64> AgreedMs() const { return FAgreedMs; }
    static constexpr qint64 AgreeMs = 2000;

    void Note(const QDateTime &aServerTime);
    TNetDateScope *Previous() const { return FPrevious; }

private:
    const os::Clock &FClock;
    TNetDateScope *FPrevious;
    QDateTime FFirst;
    qint64 FAheadMs = 0;
    std::optional<qint64> FAgreedMs;
};

// The client's only HTTP helper. Every call is synchronous on the caller's thread, starts from a
// clean request on the thread's reused handle (its connections stay open for the next call), and
// returns 1 with the reply text or 0 with a text for the operator (the stream form of NetGet also
// returns 2 with the error body for a status other than 200).
// TLS: peer and host are always verified, TLS 1.2 or later. Redirects are followed only to https
// addresses of the same host; a body is sent again only for 307 and 308.
class TKvNet
{
public:
    TKvNet() = delete;

    // Process-wide CA bundle (PEM) that verifies servers; empty uses the system's bundle.
    static void SetCAFile(const QString &aFile);
    static QString CAFile();

    static int ConnectTimeoutMs();
    static int ResponseTimeoutMs();

    // aSyncTag is accepted for compatibility; every request runs on the calling thread.
    static int PostJSON(const QString &aUrl, const QString &aParam, QString &aRespond, int aSyncTag = 0);
    static int Post(const QString &aUrl, const QString &aParam, QString &aRespond, int aSyncTag = 0);
    static int Post(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                    QString &aRespond, int aSyncTag = 0);
    // aParams: one name=value a line; lines without "=" are skipped.
    static int UploadFile(const QString &aUrl, const QString &aFieldName, const QString &aFilePath,
                          const QString &aParams, QString &aRespond, int aSyncTag = 0);
    // GET into the caller's buffer: 1 for status 200, 2 for any other status (the decoded body in
    // aStrRespond), 0 for a failure (the text in aStrRespond).
    static int NetGet(const QString &aUrl, QByteArray &aStreamRespond, QString &aStrRespond);

    // SOAP 1.1: the envelope posted as UTF-8 text/xml with the SOAPAction header. 1 with the reply
    // for status 200, 2 with the reply for any other status (a SOAP fault comes with 500), 0 with
    // the operator's text when no reply came. Only the address and the status are logged: replies
    // of the account service carry credentials.
    static int PostSoap(const QString &aUrl, const QString &aSoapAction, const QString &aEnvelope, QString &aRespond);

    static int Get(const QString &aUrl, QString &aRespond, int aSyncTag = 0);
    static int PostStream(const QString &aUrl, const QString &aParam, QString &aRespond, int aSyncTag = 0);
    static int PostStream(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                          QString &aRespond, int aSyncTag = 0);
    static int Put(const QString &aUrl, const QString &aParam, QString &aRespond, int aSyncTag = 0);
    static int Put(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                   QString &aRespond, int aSyncTag = 0);
    static int PutJSON(const QString &aUrl, const QString &aParam, QString &aRespond, int aSyncTag = 0);

    // Form post: each line of aParam is one name=value field, sent URL-encoded.
    static int HTTPPost(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                        QString &aRespond, const QString &aContentType = QString());
    static int HTTPPost(const QString &aUrl, const QString &aParam, QString &aRespond);
    // aParam is the body as it stands (UTF-8).
    static int HTTPPostStream(const QString &aUrl, const QString &aParam, const QString &aCertFile,
                              const QString &aKeyFile, QString &aRespond, const QString &aContentType = QString());
    static int HTTPPut(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                       QString &aRespond, const QString &aContentType = QString());
    static int HTTPGet(const QString &aUrl, QString &aRespond);

    // Platform-client path: the reply is URL-decoded and returned with 1 whatever its status.
    static int NetUploadFile(const QString &aUrl, const QString &aFieldName, const QString &aFilePath,
                             const QString &aParams, QString &aRespond, const QString &aContentType = QString());
    static int NetGet(const QString &aUrl, QString &aRespond);
    static int NetPost(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                       QString &aRespond, int aSyncTag = 0);
    static int NetPost(const QString &aUrl, const QString &aParam, QString &aRespond, const QString &aContentType);
    static int NetPut(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                      QString &aRespond, int aSyncTag = 0);

    // Kept for callers of the old interface; they do nothing and return 0.
    static int ICSGet(const QString &aUrl, QString &aRespond, int aSyncTag = 0);
    static int ICSPost(const QString &aUrl, const QString &aParam, QString &aRespond, int aSyncTag = 0);
    static int ICSPost(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                       QString &aRespond, int aSyncTag = 0);

    // The XML text re-saved as an XML 1.0 document declared UTF-8; empty when it is not well formed.
    static QString CreateBomXML(const QString &aXmlData);
    static QString GetNetUrlFileName(const QString &aUrl);

    // How a transfer failed, as far as the operator's text tells them apart.
    enum class TNetFailure { Other, ConnectFailed, ConnectTimeout, ClosedByServer };
    // The operator's text: a head chosen by the failure kind and by the words of the message,
    // "[" + ms + "毫秒]" when aMs > 0, then the message itself, trimmed. Secrets in it are masked.
    static QString NetErrorText(const QString &aUrl, const QString &aMessage, int aMs,
                                TNetFailure aKind = TNetFailure::Other);
    // The failure kind of a libcurl result code; aConnected tells whether the request was under way.
    static TNetFailure FailureOfCurlCode(int aCurlCode, bool aConnected);

    // One "[Net]" line at level 0 while NetLogSwitch is on, secrets masked; empty writes nothing.
    static void LogNet(const QString &aText);
};

} // namespace vantora
