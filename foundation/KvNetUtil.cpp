/*
 * Runs HTTP calls over libcurl and turns each outcome into a result number and a text. An
 * operation builds a TNetRequest; NetFrame logs it, sends it through Perform, which follows
 * redirects one PerformOnce at a time, and yields either a failure text or the reply. Browser-like
 * calls use the adjustable time-outs and fail from status 400 on, while platform-client calls use
 * fixed time-outs and take any status as a reply. The curl handle, the abort flag and the date
 * scopes belong to the thread, so a scope affects only calls made on the thread that opened it.
 */
#include "foundation/KvNetUtil.h"

#include "foundation/KvMaskUtil.h"
#include "foundation/LoggerUtil.h"
#include "os/Clock.h"
#include "os/Guarded.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdlib>
#include <curl/curl.h>
#include <functional>
#include <memory>
#include <mutex>

namespace vantora {

// With 1, Post and Get take the platform-client way (NetPost, NetGet); with any other value they
// take the browser-like way. PostJSON, PostStream, Put and PutJSON do not look at it.
std::atomic<int> UseNetHttpClient{0};
std::atomic<int> NetConnectTimeout{15000};
std::atomic<int> NetResponseTimeout{300000};
std::atomic<bool> NetLogSwitch{false};

namespace {

// PerformOnce reads this again for each hop, so a newly set file counts from the next hop on, in
// every thread.
os::Guarded<QString> GCAFile;

// The platform client's own time-outs, used where no time-out is set.
constexpr int PlatformConnectTimeoutMs = 60000;
constexpr int PlatformResponseTimeoutMs = 30000;
// Ten redirects are followed, so one call sends at most eleven requests; a redirect in the
// eleventh reply is refused.
constexpr int MaxRedirects = 10;

const QByteArray BrowserAccept = "text/html,application/json;q=0.9,*/*;q=0.8";
const QByteArray FormContentType = "application/x-www-form-urlencoded";

// libcurl's global set-up must not run in two threads at once, so the first caller does it while
// the others wait. Perform calls this before the thread's handle is made.
void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one call needs, unchanged over all its hops. Perform hands address, method and the body
// switch to PerformOnce separately, because a redirect may change those.
struct TNetRequest
{
    QByteArray Method = "GET";
    QString Url;
    QByteArray Body;
    QByteArray ContentType; // empty: none (the form type for the browser-like path)
    QByteArray Accept;
    QList<QByteArray> Headers; // further "Name: value" lines
    QString CertFile;
    QString KeyFile;
    int ConnectMs = 0;
    int ResponseMs = 0;
    // Multipart form: fields, then one file part.
    bool Multipart = false;
    QList<QPair<QByteArray, QByteArray>> Fields;
    QByteArray FileField;
    QString FilePath;
};

// The result of one hop. The two callbacks fill body, status line and date while the transfer
// runs, and PerformOnce adds the rest afterwards. Each hop starts a new one, so the body of a
// redirect page never mixes with the final reply.
struct TNetReply
{
    CURLcode Code = CURLE_OK;
    QString Message; // libcurl's text of a failure
    // True once the connection, with its TLS handshake, was ready to carry the request;
    // FailureOfCurlCode needs it to tell a connect time-out from a stalled reply.
    bool Connected = false;
    long Status = 0;
    QByteArray StatusLine;
    QByteArray ContentType;
    QByteArray Body;
    QByteArray RedirectUrl;
    // Set by Perform when it will not follow a redirect; the reply is then the redirect answer
    // itself, with its 3xx status.
    bool RedirectRefused = false;
    QDateTime Date; // the server's time, when the reply says it
};

struct TCurlDeleter
{
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct TSlistDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct TMimeDeleter
{
    void operator()(curl_mime *m) const { curl_mime_free(m); }
};

// libcurl hands over the body in pieces, so each call appends. Returning anything but the full
// byte count would make libcurl stop the transfer with a write error.
size_t WriteBody(char *aData, size_t aSize, size_t aCount, void *aUser)
{
    static_cast<TNetReply *>(aUser)->Body.append(aData, qsizetype(aSize * aCount));
    return aSize * aCount;
}

// libcurl calls this once for each header line, line end included, which is why the line is
// trimmed before it is compared. The return value must be the untrimmed size, or the transfer is
// broken off.
size_t WriteHeader(char *aData, size_t aSize, size_t aCount, void *aUser)
{
    const QByteArray line = QByteArray(aData, qsizetype(aSize * aCount)).trimmed();
    auto *reply = static_cast<TNetReply *>(aUser);
    // Every response (an interim 100 included) starts with its status line; the last one counts.
    if (line.startsWith("HTTP/")) {
        reply->StatusLine = line;
        // A date sent with an earlier, interim response must not pass for the date of the final
        // one.
        reply->Date = QDateTime();
    } else if (line.size() > 5 && line.left(5).toLower() == "date:") {
        // "Sun, 06 Nov 1994 08:49:37 GMT", whose zone Qt reads only as "+0000"; another form or a
        // broken one says nothing.
        QString date = QString::fromLatin1(line.mid(5).trimmed());
        // Cutting three characters removes "GMT" but keeps the blank before it, so "08:49:37 GMT"
        // becomes "08:49:37 +0000".
        if (date.endsWith(QLatin1String(" GMT")))
            date = date.chopped(3) + QLatin1String("+0000");
        reply->Date = QDateTime::fromString(date, Qt::RFC2822Date);
    }
    return aSize * aCount;
}

// Blanks and non-ASCII characters of an address become percent escapes, while escapes already
// there stay: "a b" gives "a%20b", and "a%20b" is not encoded twice.
QByteArray EncodedUrl(const QString &aUrl)
{
    return QUrl(aUrl.trimmed(), QUrl::TolerantMode).toEncoded();
}

// The port is left out of the comparison, so a move from http to https on one host (80 to 443)
// still counts as the same host. Perform checks the scheme itself.
bool SameHost(const QUrl &a, const QUrl &b)
{
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0;
}

// Each thread keeps its handle from call to call, and with it its open connections, TLS sessions
// and the loaded CA store: loading the system's bundle costs far more than a whole call.
thread_local std::unique_ptr<CURL, TCurlDeleter> GThreadHandle;
// The give-up flag of the thread's calls, set by TNetAbortScope.
thread_local const std::atomic<bool> *GAbort = nullptr;
// The innermost scope noting the servers' times of the thread's replies.
thread_local TNetDateScope *GDates = nullptr;

// libcurl calls this repeatedly during a transfer, also while no data flows. A result other than 0
// ends the transfer with an error, so an abort reaches the caller as an ordinary failure text.
int AbortProgress(void *aAbort, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool> *>(aAbort)->load() ? 1 : 0;
}

// The thread's handle for one hop. When the hop ends, every option goes back to its default, so
// no header, credential, cookie or body of this call can reach the next one; a handle whose
// transfer failed is dropped with its connections.
class TThreadHandleUse
{
public:
    // The handle is made on the thread's first call, and again after a failed transfer dropped it.
    // Creation can fail, so the user must test Handle() for null; a later use then tries again.
    TThreadHandleUse()
    {
        if (!GThreadHandle)
            GThreadHandle.reset(curl_easy_init());
        FHandle = GThreadHandle.get();
    }
    // curl_easy_reset clears the options but keeps open connections, TLS sessions and the DNS
    // cache, which is the gain of keeping the handle. Dropping it after a failure makes the next
    // call start on a new connection instead of a possibly broken one.
    ~TThreadHandleUse()
    {
        if (!FHandle)
            return;
        if (FFailed)
            GThreadHandle.reset();
        else
            curl_easy_reset(FHandle);
    }
    // A copy would reset or drop the same thread handle a second time.
    TThreadHandleUse(const TThreadHandleUse &) = delete;
    TThreadHandleUse &operator=(const TThreadHandleUse &) = delete;

    CURL *Handle() const { return FHandle; }
    // Meant for transfer errors only. A reply with status 404 or 500 leaves the connection usable,
    // so the handle stays.
    void Failed() { FFailed = true; }

private:
    CURL *FHandle = nullptr;
    bool FFailed = false;
};

// One hop of a request on the thread's handle.
TNetReply PerformOnce(const TNetRequest &r, const QByteArray &aUrl, const QByteArray &aMethod, bool aSendBody)
{
    TNetReply reply;
    TThreadHandleUse use;
    if (!use.Handle()) {
        reply.Code = CURLE_FAILED_INIT;
        reply.Message = QString::fromUtf8(curl_easy_strerror(reply.Code));
        return reply;
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL *c = use.Handle();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_URL, aUrl.constData());
    // Limits the handle to web addresses: a file or ftp address fails instead of being opened.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which does not work in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // libcurl must not follow redirects itself, because Perform checks each target before anything
    // is sent to it.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(r.ConnectMs));
    // The read time-out is a time without progress, not a limit on the whole transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The transfer ends when it stays below 1 byte per second for this many seconds: 300000 ms
    // gives 300. The lower bound of 1 matters because 0 would switch the check off, as 500 / 1000
    // would.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max(1, r.ResponseMs / 1000)));
    // The certificate chain must lead to a known CA and, with the value 2 below, the certificate
    // must name the host. The TLS version is a lower bound, so newer ones are still negotiated.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // With no CA file set, the option is left alone and libcurl uses its default store.
    const QByteArray caFile = QFile::encodeName(TKvNet::CAFile());
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    const QByteArray certFile = QFile::encodeName(r.CertFile);
    const QByteArray keyFile = QFile::encodeName(r.KeyFile);
    // A key file counts only together with a certificate file; alone it is ignored.
    if (!certFile.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_SSLCERT, certFile.constData());
        if (!keyFile.isEmpty())
            curl_easy_setopt(c, CURLOPT_SSLKEY, keyFile.constData());
    }
    // libcurl calls the progress function only when NOPROGRESS is 0, so both are set together. The
    // cast is needed because the option takes a plain pointer; AbortProgress only reads the flag.
    if (GAbort) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, AbortProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool> *>(GAbort));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &reply);

    // Each append returns the head of the list, so it grows through a raw pointer until the
    // unique_ptr below takes it over. A return before that point has to free the list by hand.
    curl_slist *rawHeaders = nullptr;
    // A body goes out at once; waiting for "100 Continue" only adds a pause.
    rawHeaders = curl_slist_append(rawHeaders, "Expect:");
    if (!r.Accept.isEmpty())
        rawHeaders = curl_slist_append(rawHeaders, ("Accept: " + r.Accept).constData());
    // These go out on every hop, so after a redirect the target receives them too.
    for (const QByteArray &h : r.Headers)
        rawHeaders = curl_slist_append(rawHeaders, h.constData());
    std::unique_ptr<curl_mime, TMimeDeleter> mime;
    if (aSendBody && r.Multipart) {
        mime.reset(curl_mime_init(c));
        for (const auto &f : r.Fields) {
            curl_mimepart *part = curl_mime_addpart(mime.get());
            curl_mime_name(part, f.first.constData());
            // The size is passed because a value may hold zero bytes, and libcurl copies the data.
            // The field's text need not live on for the transfer.
            curl_mime_data(part, f.second.constData(), size_t(f.second.size()));
        }
        curl_mimepart *part = curl_mime_addpart(mime.get());
        curl_mime_name(part, r.FileField.constData());
        const QByteArray path = QFile::encodeName(r.FilePath);
        // This takes the path and checks that the file can be read; the content itself is read
        // while sending. An unreadable file therefore ends the call before anything goes out, with
        // the path in the message.
        const CURLcode fc = curl_mime_filedata(part, path.constData());
        if (fc != CURLE_OK) {
            reply.Code = fc;
            reply.Message = QString::fromUtf8(curl_easy_strerror(fc)) + QStringLiteral(": ") + r.FilePath;
            curl_slist_free_all(rawHeaders);
            return reply;
        }
        // Goes by the file name alone and does not open the file; an unknown extension gives
        // application/octet-stream.
        const QString mimeType = QMimeDatabase().mimeTypeForFile(r.FilePath, QMimeDatabase::MatchExtension).name();
        curl_mime_type(part, mimeType.toUtf8().constData());
        // A mime body makes the request a POST, so another method name has to be set on top of it.
        // The multipart Content-Type with its boundary comes from libcurl, and r.ContentType is
        // not used here.
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
        if (aMethod != "POST")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, aMethod.constData());
    } else if (aSendBody && aMethod != "GET") {
        // libcurl keeps only the pointer to the body, which stays valid because r outlives the
        // transfer. The explicit size lets the body hold zero bytes; without it libcurl would
        // measure up to the first one.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.Body.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.Body.size()));
        if (aMethod != "POST")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, aMethod.constData());
        // An empty value removes libcurl's own default type.
        rawHeaders = curl_slist_append(rawHeaders, ("Content-Type: " + r.ContentType).constData());
    } else {
        // Reached for a GET and for a hop that a redirect has turned into one; neither carries a
        // body or a Content-Type.
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    }
    std::unique_ptr<curl_slist, TSlistDeleter> headers(rawHeaders);
    // libcurl does not copy the list, so it must stay alive until curl_easy_perform has returned.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    reply.Code = curl_easy_perform(c);
    // This time stays 0 until the connection is ready for the request, so a value above 0 shows
    // that the host was reached. It is read before the error check because a failed transfer needs
    // it most.
    curl_off_t pretransfer = 0;
    curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
    reply.Connected = pretransfer > 0;
    // Stays 0 when no response arrived.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.Status);
    if (reply.Code != CURLE_OK) {
        use.Failed();
        // The error buffer holds the details of this transfer, but libcurl may leave it empty; the
        // general text of the code then stands in.
        reply.Message = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(reply.Code)).trimmed();
        return reply;
    }
    // The strings from curl_easy_getinfo belong to the handle and are gone after its reset, so
    // they are copied into the reply here.
    char *ct = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct)
        reply.ContentType = ct;
    char *location = nullptr;
    // libcurl gives the redirect target as a full address, with a relative Location already
    // resolved against the current one. Perform can use it directly as the next address.
    if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        reply.RedirectUrl = location;
    return reply;
}

// A request with its redirects: each hop must go to https on the same host; a body is sent again
// only where the status keeps the method (307, 308), otherwise the next hop is a plain GET.
TNetReply Perform(const TNetRequest &r)
{
    InitCurl();
    // Every target is compared with the host of the original request, not with that of the
    // previous hop.
    const QUrl first(r.Url.trimmed(), QUrl::TolerantMode);
    QByteArray url = EncodedUrl(r.Url);
    QByteArray method = r.Method;
    // Holds for any method but GET; once a redirect has switched it off, it stays off for the
    // remaining hops.
    bool sendBody = r.Method != "GET";
    for (int hop = 0;; ++hop) {
        TNetReply reply = PerformOnce(r, url, method, sendBody);
        if (reply.Code != CURLE_OK)
            return reply;
        const long s = reply.Status;
        // Other 3xx codes such as 304, and a redirect status without a target, are ordinary
        // replies for the caller to judge.
        if ((s != 301 && s != 302 && s != 303 && s != 307 && s != 308) || reply.RedirectUrl.isEmpty())
            return reply;
        const QUrl next = QUrl::fromEncoded(reply.RedirectUrl);
        // A step from http up to https passes, while a step to http is refused even on the same
        // host. The refused reply is returned as it came, and FailureText decides whether it is a
        // failure.
        if (hop >= MaxRedirects || next.scheme() != QLatin1String("https") || !SameHost(first, next)) {
            reply.RedirectRefused = true;
            return reply;
        }
        // A POST answered by 302 goes on as a GET without body; answered by 307 it is posted
        // again. After the change to GET, a later 307 repeats the GET.
        if (s != 307 && s != 308 && method != "GET") {
            method = "GET";
            sendBody = false;
        }
        url = reply.RedirectUrl;
    }
}

int ElapsedMs(const QElapsedTimer &aTimer)
{
    // Rounded up: a failure that took any time at all shows it.
    return int((aTimer.nsecsElapsed() + 999999) / 1000000);
}

// Takes the character set from the Content-Type: 'text/html; charset="GBK"; x=1' yields gbk after
// cutting at the semicolon and removing the quotes. A name that Qt has no decoder for falls
// through to UTF-8 as well.
QString DecodeReply(const TNetReply &aReply)
{
    const QByteArray type = aReply.ContentType.toLower();
    const qsizetype at = type.indexOf("charset=");
    if (at >= 0) {
        QByteArray cs = type.mid(at + 8);
        const qsizetype end = cs.indexOf(';');
        if (end >= 0)
            cs.truncate(end);
        cs = cs.trimmed();
        if (cs.startsWith('"') && cs.endsWith('"') && cs.size() >= 2)
            cs = cs.mid(1, cs.size() - 2);
        if (cs != "utf-8" && cs != "utf8") {
            QStringDecoder decoder(cs.constData());
            if (decoder.isValid())
                return decoder.decode(aReply.Body);
        }
    }
    // A reply that declares no character set is read as UTF-8.
    return QString::fromUtf8(aReply.Body);
}

// The plus signs must be replaced before the percent escapes are decoded, or a real plus sent as
// %2B would turn into a blank too: "a%2Bb+c" gives "a+b c".
QString UrlDecoded(const QByteArray &aBody)
{
    QByteArray b = aBody;
    b.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(b));
}

// Reads aParam as one name=value pair per line and joins the pairs with "&", skipping empty lines.
// Only the first "=" of a line separates: the lines "a=1 2" and "b=x=y" give "a=1+2&b=x%3Dy".
QByteArray FormEncoded(const QString &aParam)
{
    QByteArray out;
    const QStringList lines = aParam.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        if (!out.isEmpty())
            out += '&';
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Blanks are spared from percent encoding so that they can become "+" afterwards; a plus
        // in the value itself has already become %2B by then.
        const auto enc = [](const QString &v) {
            return v.toUtf8().toPercentEncoding(" ").replace(' ', '+');
        };
        if (eq < 0)
            out += enc(line);
        else
            out += enc(line.left(eq)) + '=' + enc(line.mid(eq + 1));
    }
    return out;
}

// The failure text of a transfer that did not bring a usable reply, or an empty text.
QString FailureText(const TNetRequest &r, const TNetReply &aReply, int aMs, bool aStatusIsFailure)
{
    // A broken transfer is tested first, since it may have no status at all. With aStatusIsFailure
    // false, a 404 or a refused redirect gives an empty text here, and so passes as a reply.
    if (aReply.Code != CURLE_OK)
        return TKvNet::NetErrorText(r.Url, aReply.Message, aMs,
                                    TKvNet::FailureOfCurlCode(int(aReply.Code), aReply.Connected));
    if (aStatusIsFailure && (aReply.Status >= 400 || aReply.RedirectRefused))
        return TKvNet::NetErrorText(r.Url, QString::fromUtf8(aReply.StatusLine), aMs);
    return QString();
}

TNetRequest NewRequest(const QByteArray &aMethod, const QString &aUrl, const QString &aCertFile,
                       const QString &aKeyFile, int aConnectMs, int aResponseMs)
{
    TNetRequest r;
    r.Method = aMethod;
    r.Url = aUrl;
    r.CertFile = aCertFile;
    r.KeyFile = aKeyFile;
    r.ConnectMs = aConnectMs;
    r.ResponseMs = aResponseMs;
    return r;
}

TNetRequest BrowserRequest(const QByteArray &aMethod, const QString &aUrl, const QString &aCertFile,
                           const QString &aKeyFile)
{
    // The time-outs are read when the request is built, so a changed setting counts from the next
    // request on, not for one already under way.
    return NewRequest(aMethod, aUrl, aCertFile, aKeyFile, TKvNet::ConnectTimeoutMs(), TKvNet::ResponseTimeoutMs());
}

TNetRequest PlatformRequest(const QByteArray &aMethod, const QString &aUrl, const QString &aCertFile = QString(),
                            const QString &aKeyFile = QString())
{
    return NewRequest(aMethod, aUrl, aCertFile, aKeyFile, PlatformConnectTimeoutMs, PlatformResponseTimeoutMs);
}

// The frame of every operation: the request line, the call, and the failure text into aFailure or
// the reply (with the milliseconds it took) to aOnReply, whose result is the operation's.
// Browser-like operations fail on a status of 400 or more.
int NetFrame(const TNetRequest &r, const QString &aRequestLine, bool aBrowser, QString &aFailure,
             const std::function<int(const TNetReply &aReply, int aMs)> &aOnReply)
{
    // The clock covers all hops of the request together, redirects included.
    QElapsedTimer timer;
    timer.start();
    try {
        TKvNet::LogNet(aRequestLine);
        const TNetReply reply = Perform(r);
        // Comes before the failure check, so an error reply still tells the server's time. Every
        // open scope of the thread is told, not just the innermost, and only the last hop's date
        // counts.
        if (reply.Date.isValid())
            for (TNetDateScope *d = GDates; d; d = d->Previous())
                d->Note(reply.Date);
        const int ms = ElapsedMs(timer);
        const QString failure = FailureText(r, reply, ms, aBrowser);
        if (!failure.isEmpty()) {
            aFailure = failure;
            return 0;
        }
        // Runs inside the try block, so an exception while the reply is being handled also becomes
        // a failure text with the result 0.
        return aOnReply(reply, ms);
    } catch (const std::exception &e) {
        aFailure = TKvNet::NetErrorText(r.Url, QString::fromUtf8(e.what()), ElapsedMs(timer));
    } catch (...) {
        aFailure = TKvNet::NetErrorText(r.Url, QString(), ElapsedMs(timer));
    }
    return 0;
}

// The frame with the reply as the text: browser-like operations decode it, platform-client
// operations take any status as a reply and URL-decode it.
int NetCall(const TNetRequest &r, const QString &aRequestLine, const QString &aReplyHead, bool aBrowser, bool aWithMs,
            QString &aRespond)
{
    // aRespond serves both outcomes: the failure text with result 0, or the reply with result 1.
    // The lambda may capture by reference because NetFrame runs it before returning.
    return NetFrame(r, aRequestLine, aBrowser, aRespond, [&](const TNetReply &aReply, int aMs) {
        aRespond = aBrowser ? DecodeReply(aReply) : UrlDecoded(aReply.Body);
        const QString took = aWithMs ? QLatin1Char('[') + QString::number(aMs) + QStringLiteral("ms]") : QString();
        TKvNet::LogNet(aReplyHead + took + QStringLiteral("：") + aRespond);
        return 1;
    });
}

int BrowserCall(const TNetRequest &r, const QString &aRequestLine, const QString &aReplyHead, QString &aRespond)
{
    return NetCall(r, aRequestLine, aReplyHead, true, true, aRespond);
}

int PlatformCall(const TNetRequest &r, const QString &aRequestLine, const QString &aReplyHead, bool aWithMs,
                 QString &aRespond)
{
    return NetCall(r, aRequestLine, aReplyHead, false, aWithMs, aRespond);
}

const QString CRLF = QStringLiteral("\r\n");

// A platform-client call that sends aParam as its body; aName ("NetPost", "NetPut") names it in the log.
int BodyCall(TNetRequest r, const QString &aName, const QString &aParam, QString &aRespond)
{
    // The text goes out as UTF-8 exactly as given, without the form encoding that HTTPPost
    // applies. The request is taken by value, so the caller's own stays unchanged.
    r.Body = aParam.toUtf8();
    return PlatformCall(r, QStringLiteral("请求[") + aName + QStringLiteral("] -> ") + r.Url + CRLF + aParam,
                        QStringLiteral("响应[") + aName + QLatin1Char(']'), true, aRespond);
}

// The form content type with the browser's accept list, or the caller's content type.
void SetContentType(TNetRequest &r, const QString &aContentType)
{
    if (aContentType.isEmpty()) {
        r.ContentType = FormContentType;
        r.Accept = BrowserAccept;
    } else {
        r.ContentType = aContentType.toUtf8();
    }
}

} // namespace

// Keeps only the address of the flag, so the flag must outlive the scope. Scopes may nest: the
// inner flag replaces the outer one, which is not watched meanwhile. They must end in reverse
// order on the thread that opened them.
TNetAbortScope::TNetAbortScope(const std::atomic<bool> &aAbort)
    : FPrevious(GAbort)
{
    GAbort = &aAbort;
}

TNetAbortScope::~TNetAbortScope()
{
    GAbort = FPrevious;
}

// The scopes of a thread form a chain through FPrevious, which NetFrame walks. Both the clock and
// the scope must stay in place while it is open, since the chain holds plain pointers.
TNetDateScope::TNetDateScope(const os::Clock &aClock)
    : FClock(aClock)
    , FPrevious(GDates)
{
    GDates = this;
}

TNetDateScope::~TNetDateScope()
{
    GDates = FPrevious;
}

// Measures how far the server's clock is ahead of ours (negative when behind) and keeps the
// earliest server time seen. A single reply is not enough for an agreed value: it takes two in a
// row whose leads differ by at most AgreeMs. After leads of 5000 and 5400 ms the difference is
// 400, and if that is within the limit, 5400 becomes the agreed lead.
void TNetDateScope::Note(const QDateTime &aServerTime)
{
    const qint64 ahead = aServerTime.toMSecsSinceEpoch() - FClock.Now().toMSecsSinceEpoch();
    if (FFirst.isValid() && std::llabs(ahead - FAheadMs) <= AgreeMs)
        FAgreedMs = ahead;
    // Stored after the comparison above, which needs the lead of the previous reply.
    FAheadMs = ahead;
    if (!FFirst.isValid() || aServerTime < FFirst)
        FFirst = aServerTime;
}

void TKvNet::SetCAFile(const QString &aFile)
{
    GCAFile.Set(aFile);
}

QString TKvNet::CAFile()
{
    return GCAFile.Get();
}

// The setting can lengthen the wait but not shorten it below 15 seconds: 5000 gives 15000, and
// 20000 stays.
int TKvNet::ConnectTimeoutMs()
{
    return std::max(int(NetConnectTimeout), 15000);
}

// The same kind of floor at 30 seconds: 0 or 10000 gives 30000, while the initial 300000 stays.
int TKvNet::ResponseTimeoutMs()
{
    return std::max(int(NetResponseTimeout), 30000);
}

int TKvNet::PostJSON(const QString &aUrl, const QString &aParam, QString &aRespond, int)
{
    return HTTPPostStream(aUrl, aParam, QString(), QString(), aRespond, QStringLiteral("application/json"));
}

int TKvNet::Post(const QString &aUrl, const QString &aParam, QString &aRespond, int aSyncTag)
{
    return Post(aUrl, aParam, QString(), QString(), aRespond, aSyncTag);
}

// The two ways send aParam differently. NetPost sends it as it stands and names no content type;
// HTTPPost reads it as lines of name=value and form-encodes them. The reply differs too: only
// NetPost URL-decodes it.
int TKvNet::Post(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                 QString &aRespond, int aSyncTag)
{
    if (UseNetHttpClient == 1)
        return NetPost(aUrl, aParam, aCertFile, aKeyFile, aRespond, aSyncTag);
    return HTTPPost(aUrl, aParam, aCertFile, aKeyFile, aRespond);
}

int TKvNet::UploadFile(const QString &aUrl, const QString &aFieldName, const QString &aFilePath, const QString &aParams,
                       QString &aRespond, int)
{
    return NetUploadFile(aUrl, aFieldName, aFilePath, aParams, aRespond);
}

// Returns 0 for a failed transfer, with its text in aStrRespond and an empty buffer; 1 for status
// 200; 2 for any other status. With 2 the bytes are still handed over, and their text form is put
// into aStrRespond; with 1 aStrRespond is not touched.
int TKvNet::NetGet(const QString &aUrl, QByteArray &aStreamRespond, QString &aStrRespond)
{
    aStreamRespond.clear(); // the buffer holds this reply only, also when the caller reuses it
    const TNetRequest r = BrowserRequest("GET", aUrl, QString(), QString());
    return NetFrame(r, QStringLiteral("请求[NetGetStream] -> ") + aUrl, false, aStrRespond,
                    [&](const TNetReply &aReply, int aMs) {
                        aStreamRespond = aReply.Body;
                        int result = 1;
                        if (aReply.Status != 200) {
                            aStrRespond = UrlDecoded(aReply.Body);
                            result = 2;
                        }
                        // Only the status is logged, since the reply may be binary data.
                        LogNet(QStringLiteral("响应[NetGetStream][") + QString::number(aMs) +
                               QStringLiteral("ms]：Code=") + QString::number(aReply.Status));
                        return result;
                    });
}

// Returns 1 for status 200, 2 for another status and 0 when the transfer failed. SOAP services
// send their faults with status 500, so the status must not count as a failure here: the caller
// gets the fault envelope as text with result 2.
int TKvNet::PostSoap(const QString &aUrl, const QString &aSoapAction, const QString &aEnvelope, QString &aRespond)
{
    TNetRequest r = BrowserRequest("POST", aUrl, QString(), QString());
    r.Body = aEnvelope.toUtf8();
    r.ContentType = "text/xml; charset=utf-8";
    // The action travels quoted; a quote or line break inside it could forge a header.
    QString action = aSoapAction;
    action.remove(QRegularExpression(QStringLiteral("[\"\\r\\n]")));
    r.Headers << "SOAPAction: \"" + action.toUtf8() + '"';
    return NetFrame(r, QStringLiteral("请求[SOAP]") + aUrl + QStringLiteral(" SOAPAction=") + action, false, aRespond,
                    [&](const TNetReply &aReply, int aMs) {
                        aRespond = DecodeReply(aReply);
                        LogNet(QStringLiteral("响应[SOAP][") + QString::number(aMs) + QStringLiteral("ms]：Code=") +
                               QString::number(aReply.Status));
                        return aReply.Status == 200 ? 1 : 2;
                    });
}

int TKvNet::Get(const QString &aUrl, QString &aRespond, int)
{
    // The reply text depends on the switch: NetGet URL-decodes it and accepts any status, while
    // HTTPGet follows the declared character set and fails from 400 on.
    if (UseNetHttpClient == 1)
        return NetGet(aUrl, aRespond);
    return HTTPGet(aUrl, aRespond);
}

int TKvNet::PostStream(const QString &aUrl, const QString &aParam, QString &aRespond, int aSyncTag)
{
    return PostStream(aUrl, aParam, QString(), QString(), aRespond, aSyncTag);
}

int TKvNet::PostStream(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                       QString &aRespond, int)
{
    return HTTPPostStream(aUrl, aParam, aCertFile, aKeyFile, aRespond);
}

int TKvNet::Put(const QString &aUrl, const QString &aParam, QString &aRespond, int aSyncTag)
{
    return Put(aUrl, aParam, QString(), QString(), aRespond, aSyncTag);
}

int TKvNet::Put(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                QString &aRespond, int)
{
    return HTTPPut(aUrl, aParam, aCertFile, aKeyFile, aRespond);
}

int TKvNet::PutJSON(const QString &aUrl, const QString &aParam, QString &aRespond, int)
{
    return HTTPPut(aUrl, aParam, QString(), QString(), aRespond, QStringLiteral("application/json"));
}

int TKvNet::HTTPPost(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                     QString &aRespond, const QString &aContentType)
{
    TNetRequest r = BrowserRequest("POST", aUrl, aCertFile, aKeyFile);
    // The form encoding is applied whatever aContentType says; that argument changes only the
    // headers.
    r.Body = FormEncoded(aParam);
    SetContentType(r, aContentType);
    return BrowserCall(r, QStringLiteral("请求[HTTPPost]") + aUrl + CRLF + aParam, QStringLiteral("返回[HTTPPost]"),
                       aRespond);
}

int TKvNet::HTTPPost(const QString &aUrl, const QString &aParam, QString &aRespond)
{
    return HTTPPost(aUrl, aParam, QString(), QString(), aRespond);
}

// Sends aParam unchanged, even under the default form type, so a caller posting a form must have
// joined and encoded the pairs already.
int TKvNet::HTTPPostStream(const QString &aUrl, const QString &aParam, const QString &aCertFile,
                           const QString &aKeyFile, QString &aRespond, const QString &aContentType)
{
    TNetRequest r = BrowserRequest("POST", aUrl, aCertFile, aKeyFile);
    r.Body = aParam.toUtf8();
    r.ContentType = aContentType.isEmpty() ? FormContentType : aContentType.toUtf8();
    return BrowserCall(r, QStringLiteral("请求[HTTPPostStream]：") + aUrl + CRLF + aParam,
                       QStringLiteral("返回[HTTPPostStream]"), aRespond);
}

int TKvNet::HTTPPut(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                    QString &aRespond, const QString &aContentType)
{
    TNetRequest r = BrowserRequest("PUT", aUrl, aCertFile, aKeyFile);
    r.Body = aParam.toUtf8();
    SetContentType(r, aContentType);
    const int result = BrowserCall(r, QStringLiteral("请求[HTTPPut]") + aUrl + CRLF + aParam,
                                   QStringLiteral("返回[HTTPPut]"), aRespond);
    // Written for a failed call as well, where it puts the failure text in the log; the frame logs
    // a reply line only for a reply that counts as a success.
    LogNet(QStringLiteral("put => ") + aRespond);
    return result;
}

int TKvNet::HTTPGet(const QString &aUrl, QString &aRespond)
{
    TNetRequest r = BrowserRequest("GET", aUrl, QString(), QString());
    r.Accept = BrowserAccept;
    return BrowserCall(r, QStringLiteral("请求[HTTPGet] -> ") + aUrl, QStringLiteral("响应[HTTPGet]"), aRespond);
}

int TKvNet::NetUploadFile(const QString &aUrl, const QString &aFieldName, const QString &aFilePath,
                          const QString &aParams, QString &aRespond, const QString &)
{
    TNetRequest r = PlatformRequest("POST", aUrl);
    r.Multipart = true;
    for (const QString &line : aParams.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Passes over empty lines, lines without "=" and lines with an empty name. The rest is cut
        // at the first "=", so "note=a=b" sends the field note with the value "a=b".
        if (eq <= 0)
            continue;
        r.Fields.append({line.left(eq).toUtf8(), line.mid(eq + 1).toUtf8()});
    }
    r.FileField = aFieldName.toUtf8();
    r.FilePath = aFilePath;
    return PlatformCall(
        r, QStringLiteral("请求[NetUpload]") + aUrl + CRLF + aFieldName + QLatin1Char('=') + aFilePath + CRLF + aParams,
        QStringLiteral("响应[NetUpload]"), false, aRespond);
}

// The reply is URL-decoded, so a "+" in it arrives as a blank and %41 as "A"; a caller that needs
// the bytes unchanged uses the overload with the buffer.
int TKvNet::NetGet(const QString &aUrl, QString &aRespond)
{
    const TNetRequest r = PlatformRequest("GET", aUrl);
    return PlatformCall(r, QStringLiteral("请求[NetGet] -> ") + aUrl, QStringLiteral("响应[NetGet]"), true, aRespond);
}

int TKvNet::NetPost(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                    QString &aRespond, int)
{
    // No content type is set, so the request goes out without a Content-Type header.
    return BodyCall(PlatformRequest("POST", aUrl, aCertFile, aKeyFile), QStringLiteral("NetPost"), aParam, aRespond);
}

int TKvNet::NetPost(const QString &aUrl, const QString &aParam, QString &aRespond, const QString &aContentType)
{
    TNetRequest r = PlatformRequest("POST", aUrl);
    // An empty aContentType sends no such header, rather than the form type used by the
    // browser-like calls.
    r.ContentType = aContentType.toUtf8();
    return BodyCall(r, QStringLiteral("NetPost"), aParam, aRespond);
}

int TKvNet::NetPut(const QString &aUrl, const QString &aParam, const QString &aCertFile, const QString &aKeyFile,
                   QString &aRespond, int)
{
    return BodyCall(PlatformRequest("PUT", aUrl, aCertFile, aKeyFile), QStringLiteral("NetPut"), aParam, aRespond);
}

int TKvNet::ICSGet(const QString &, QString &, int)
{
    return 0;
}

int TKvNet::ICSPost(const QString &, const QString &, QString &, int)
{
    return 0;
}

int TKvNet::ICSPost(const QString &, const QString &, const QString &, const QString &, QString &, int)
{
    return 0;
}

// Copies the document token by token and puts a fixed UTF-8 declaration in front. As every token
// passes through the parser, text that is not well-formed gives an empty result instead of a
// partial copy.
QString TKvNet::CreateBomXML(const QString &aXmlData)
{
    QXmlStreamReader reader(aXmlData);
    QString body;
    QXmlStreamWriter writer(&body);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            return QString();
        // The document's own declaration is dropped because the fixed one replaces it; a second
        // one would make the XML invalid.
        if (reader.tokenType() == QXmlStreamReader::StartDocument)
            continue;
        writer.writeCurrentToken(reader);
    }
    if (reader.hasError())
        return QString();
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + body;
}

QString TKvNet::GetNetUrlFileName(const QString &aUrl)
{
    (void)QUrl(aUrl);
    return QString();
}

// Builds the text as heading, time and message. The heading comes from aKind, but a known phrase
// in the message overrides it: kind Other with "Connect timed out" and 1200 ms gives
// "网络连接超时[1200毫秒]Connect timed out".
QString TKvNet::NetErrorText(const QString &, const QString &aMessage, int aMs, TNetFailure aKind)
{
    QString head = QStringLiteral("网络错误");
    switch (aKind) {
    case TNetFailure::ConnectFailed:
        head = QStringLiteral("网络连接失败");
        break;
    case TNetFailure::ConnectTimeout:
        head = QStringLiteral("网络连接超时");
        break;
    case TNetFailure::ClosedByServer:
        head = QStringLiteral("服务器繁忙连接被中断");
        break;
    case TNetFailure::Other:
        break;
    }
    // The words of the socket layer's messages; a later match wins.
    const QString m = QLatin1Char('-') + aMessage;
    const struct
    {
        const char *Word;
        const char *Head;
    } words[] = {{"Socket Error", "网络连接失败"},
                 {"Connect time out", "网络连接超时"},
                 {"Connect timed out", "网络连接超时"},
                 {"Connection Closed Gracefully", "服务器繁忙连接被中断"}};
    for (const auto &w : words)
        if (m.contains(QLatin1String(w.Word), Qt::CaseSensitive))
            head = QString::fromUtf8(w.Head);
    QString text = head;
    // A time of 0 means that none was measured, and the bracket is left out.
    if (aMs > 0)
        text += QLatin1Char('[') + QString::number(aMs) + QStringLiteral("毫秒]");
    text += aMessage.trimmed();
    // The whole text is masked at the end, because a message from libcurl or a server may repeat
    // parts of an address with its parameters.
    return MaskSecrets(text);
}

TKvNet::TNetFailure TKvNet::FailureOfCurlCode(int aCurlCode, bool aConnected)
{
    switch (CURLcode(aCurlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return TNetFailure::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
        // After a connection was made, the time-out means that the reply stalled, which must not
        // be reported as a failed connect.
        return aConnected ? TNetFailure::Other : TNetFailure::ConnectTimeout;
    case CURLE_GOT_NOTHING:
    // The server closed the connection without any reply, or before the announced length had
    // arrived.
    case CURLE_PARTIAL_FILE:
        return TNetFailure::ClosedByServer;
    default:
        return TNetFailure::Other;
    }
}

void TKvNet::LogNet(const QString &aText)
{
    // The switch is tested first, so the masking of large bodies costs nothing while the log is
    // off.
    if (!NetLogSwitch || aText.isEmpty())
        return;
    // Reply lines are written inside NetFrame's try block, so an exception leaving here would turn
    // a request that succeeded into a failed one.
    try {
        Logger().WriteLog(QStringLiteral("[Net]") + MaskSecrets(aText), 0);
    } catch (...) {
        // Logging never breaks a request.
    }
}

} // namespace vantora
