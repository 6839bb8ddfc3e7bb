/*
 * Fetches one address into a local file with libcurl, using a HEAD and then a GET on the same
 * handle. Download clears an old target, learns length and range support from the HEAD, and
 * decides from the size of the partial file whether to resume, restart or skip the GET. Request
 * sets up curl and blocks, while the C callbacks collect headers, write the body straight to the
 * descriptor and relay progress or a cancel. Completion is judged afterwards by the size on disk,
 * and a rename then publishes the file.
 */
#include "updater/AcHTTPClientUtil.h"

#include "os/Guarded.h"
#include "updater/KvLibUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace relupa {
namespace {

os::Guarded<QString> GCAFile;

QString Errno(int aErr)
{
    return QString::fromLocal8Bit(std::strerror(aErr));
}

struct TFd
{
    int Fd = -1;
    ~TFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

} // namespace

// One curl handle lasts as long as the client, so the GET can reuse the connection and cookies of
// the HEAD. If curl_easy_init fails, Handle stays null and Request throws.
struct TAcHTTPClient::TTransport
{
    CURL *Handle = curl_easy_init();
    TTransport()
    {
        // Cookies live in memory for the handle's life.
        if (Handle)
            curl_easy_setopt(Handle, CURLOPT_COOKIEFILE, "");
    }
    ~TTransport() { curl_easy_cleanup(Handle); }
};

struct TAcHTTPClient::TAnswer
{
    long Status = 0;
    QString StatusText;
    QHash<QString, QString> Headers; // lower-case names, of the last answer
    qint64 ContentLength = -1;
    bool Aborted = false;
};

namespace {

// State of a single Request, kept on its stack and handed to the callbacks as their user pointer.
// Curl runs them inside curl_easy_perform on the calling thread, so no lock is needed.
struct TTransfer
{
    TAcHTTPClient *Client = nullptr;
    CURL *Handle = nullptr;
    std::function<bool(qint64, qint64)> OnProgress;
    QHash<QString, QString> Headers;
    QString StatusText;
    int File = -1;
    qint64 Pos = 0;
    bool RangeAsked = false;
    bool BodyStarted = false;
    bool WriteBody = false;
    bool Restarted = false;
    int WriteErr = 0;
};

size_t OnHeader(char *aData, size_t aSize, size_t aCount, void *aUser)
{
    auto *t = static_cast<TTransfer *>(aUser);
    const QByteArray line = QByteArray(aData, qsizetype(aSize * aCount)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer (after a redirect or an interim answer): its own headers only.
        t->Headers.clear();
        // For "HTTP/1.1 404 Not Found" the first two parts take 8 and 3 characters; with the two
        // blanks the text starts at 13, "Not Found". HTTP/2 sends no such text, so it stays empty.
        const QList<QByteArray> parts = line.split(' ');
        t->StatusText =
            parts.size() > 2 ? QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2)) : QString();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        t->Headers.insert(QString::fromLatin1(line.left(colon)).trimmed().toLower(),
                          QString::fromLatin1(line.mid(colon + 1)).trimmed());
    }
    return aSize * aCount;
}

size_t OnBody(char *aData, size_t aSize, size_t aCount, void *aUser)
{
    auto *t = static_cast<TTransfer *>(aUser);
    const size_t n = aSize * aCount;
    if (!t->BodyStarted) {
        t->BodyStarted = true;
        long status = 0;
        curl_easy_getinfo(t->Handle, CURLINFO_RESPONSE_CODE, &status);
        // An error page never lands in the partial file.
        t->WriteBody = status >= 200 && status <= 299;
        // A range answered with the whole file: the bytes start at 0 again.
        if (t->WriteBody && t->RangeAsked && status == 200 && !t->Headers.contains(QStringLiteral("content-range"))) {
            // Example: 300 bytes are on disk and a range was asked, but a plain 200 arrives.
            // Writing on at 300 would put the file's first byte there, so the offset returns to 0
            // and the old bytes are cut.
            t->Pos = 0;
            t->Restarted = true;
            if (::ftruncate(t->File, 0) != 0) {
                t->WriteErr = errno;
                return 0;
            }
        }
    }
    // Claiming the bytes as taken lets curl finish normally, so Download can report the status of
    // an error page instead of a write failure.
    if (!t->WriteBody || t->File < 0)
        return n;
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(t->File, aData + done, n - done, off_t(t->Pos));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            // Curl sees just a short count and reports a general write error; the errno kept here
            // lets Request give the real cause.
            t->WriteErr = errno;
            return 0;
        }
        done += size_t(w);
        t->Pos += w;
    }
    return n;
}

// Also runs while the server is silent, so that an abort never waits for the first byte.
int OnXfer(void *aUser, curl_off_t aTotal, curl_off_t aNow, curl_off_t, curl_off_t)
{
    auto *t = static_cast<TTransfer *>(aUser);
    return t->OnProgress(qint64(aTotal), qint64(aNow)) ? 1 : 0;
}

} // namespace

TAcHTTPClient::TAcHTTPClient()
    : FHTTPClient(new TTransport)
{}

TAcHTTPClient::~TAcHTTPClient()
{
    delete FHTTPClient;
}

void TAcHTTPClient::SetCAFile(const QString &aFile)
{
    GCAFile.Set(aFile);
}

QString TAcHTTPClient::CAFile()
{
    return GCAFile.Get();
}

bool TAcHTTPClient::Progress(qint64 aContentLength, qint64 aReadCount)
{
    // The handler gets a copy of the cancel flag by reference and may change it for this step;
    // FCancelDownload itself stays as it was. If the handler throws, the value it left in abort
    // still counts.
    bool abort = FCancelDownload;
    // The event runs inside the transport's C callback, which no exception may cross.
    try {
        if (FOnProgress)
            FOnProgress(this, FStartPosition, FEndPosition, aContentLength, aReadCount, FTimeStart,
                        FTicks->TickCountMs(), abort);
    } catch (const std::exception &e) {
        TkvLib::Log(QStringLiteral("下载进度处理出错：") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
    return abort;
}

TAcHTTPClient::TAnswer TAcHTTPClient::Request(const QString &aUrl, bool aHead, int aFile, qint64 aRangeStart,
                                              qint64 aRangeEnd)
{
    CURL *c = FHTTPClient->Handle;
    if (!c)
        throw EAcHTTPError(QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT)));
    // Every request sets each option it depends on; cookies and connections stay with the handle.
    TTransfer t;
    t.Client = this;
    t.Handle = c;
    t.File = aFile;
    t.Pos = aRangeStart > 0 ? aRangeStart : 0;
    t.RangeAsked = aRangeStart > 0;
    // A HEAD answer has no body to report; it only honours a cancel.
    if (aHead)
        t.OnProgress = [this](qint64, qint64) {
            return FCancelDownload.load();
        };
    else
        t.OnProgress = [this](qint64 aTotal, qint64 aNow) {
            return Progress(aTotal, aNow);
        };

    const QByteArray url = QUrl(aUrl.trimmed(), QUrl::TolerantMode).toEncoded();
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A download that began over https is never continued in the clear.
    const bool secure = url.toLower().startsWith("https:");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 60L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, FConnTimeout)));
    // The response time-out is a time without progress, not a limit on the whole transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The option counts whole seconds: 60000 ms gives 60, and 500 ms is raised from 0 to 1,
    // because 0 would switch the limit off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(std::max(1, FReadTimeout / 1000)));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const QByteArray caFile = QFile::encodeName(CAFile());
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    // No proxy unless one is set: the environment's proxy variables are not ours to follow.
    const QByteArray proxy = FProxy.toUtf8();
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.constData());
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Curl's progress calls are off by default; without this OnXfer would not run and a cancel
    // would go unnoticed.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnXfer);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // HTTPGET also undoes the NOBODY that a HEAD left on the handle.
    if (aHead)
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    else
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    QByteArray range;
    if (aRangeStart > 0)
        range = QByteArray::number(aRangeStart) + '-' + QByteArray::number(aRangeEnd);
    // Null drops the range of an earlier request on this handle. A resume at 300 of 1000 asks for
    // "300-1000"; the end is one past the last byte, 999, and HTTP has the server clip it.
    curl_easy_setopt(c, CURLOPT_RANGE, range.isEmpty() ? nullptr : range.constData());

    const CURLcode code = curl_easy_perform(c);
    // Nothing of this call's stack stays with the handle.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, nullptr);
    TAnswer a;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.Status);
    a.StatusText = t.StatusText;
    a.Headers = t.Headers;
    // For a resumed GET this is the length of the rest, 700 when 300 of 1000 are on disk, so
    // Download takes the full length from the HEAD.
    curl_off_t length = -1;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        a.ContentLength = qint64(length);
    // Done before the returns and throws below, so StartPosition shows 0 even if the restarted
    // transfer is then cancelled or fails.
    if (t.Restarted)
        FStartPosition = 0;
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        a.Aborted = true;
        return a;
    }
    if (code != CURLE_OK) {
        if (t.WriteErr)
            throw EAcHTTPError(Errno(t.WriteErr));
        throw EAcHTTPError(QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(code)).trimmed());
    }
    return a;
}

bool TAcHTTPClient::Download(const QString &aSrcUrl, const QString &ADestFileName)
{
    FStartPosition = -1;
    FEndPosition = -1;
    FContentLength = -1;
    const QString target = ADestFileName;
    // exists() follows links and is false for a dangling one, so isSymLink is asked too. Removing
    // a link leaves the file it points to alone.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        if (!QFile::remove(target))
            throw EAcHTTPError(QStringLiteral("文件 %1 已下载，重新下载时删除失败").arg(target));
        if (QFileInfo::exists(target))
            throw EAcHTTPError(QStringLiteral("文件 %1 已存在").arg(target));
    }
    // A cancel set before this point is dropped; a later one stops the HEAD, the GET or the full
    // retry.
    FCancelDownload = false;
    FTimeStart = FTicks->TickCountMs();
    const QString parts = target + QStringLiteral(".parts");

    const auto failed = [](const TAnswer &a) {
        return EAcHTTPError(QStringLiteral("请求服务器失败 %1: %2").arg(a.Status).arg(a.StatusText));
    };
    const TAnswer head = Request(aSrcUrl, true, -1, 0, 0);
    if (head.Aborted)
        return false;
    if (head.Status < 200 || head.Status > 299)
        throw failed(head);
    const bool resumable =
        head.Headers.value(QStringLiteral("accept-ranges")).compare(QLatin1String("bytes"), Qt::CaseInsensitive) == 0;
    FContentLength = head.ContentLength;

    TFd file;
    const QByteArray partsName = QFile::encodeName(parts);
    file.Fd = ::open(partsName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file.Fd < 0)
        throw EAcHTTPError(QStringLiteral("打开文件 %1 失败: %2").arg(parts, Errno(errno)));
    struct stat st
    {
    };
    if (::fstat(file.Fd, &st) != 0)
        throw EAcHTTPError(QStringLiteral("打开文件 %1 失败: %2").arg(parts, Errno(errno)));
    qint64 position = qint64(st.st_size);
    // Old bytes that cannot be resumed, or more bytes than the file has, belong to another copy of
    // the file: start afresh, so stale bytes never stay behind the new ones.
    if (!resumable || (FContentLength >= 0 && position > FContentLength)) {
        if (position > 0 && ::ftruncate(file.Fd, 0) != 0)
            throw EAcHTTPError(QStringLiteral("打开文件 %1 失败: %2").arg(parts, Errno(errno)));
        position = 0;
    }
    FStartPosition = position;
    FEndPosition = FContentLength;

    // A partial file that already has the full length needs no GET and goes straight to the
    // rename, as does an empty one when the length is 0.
    if (FEndPosition > 0 && FStartPosition < FEndPosition) {
        TAnswer get;
        if (FStartPosition > 0) {
            try {
                get = Request(aSrcUrl, false, file.Fd, FStartPosition, FEndPosition);
                // Thrown inside the try so that a refused range, such as a 416, takes the same way
                // back to a full download as a broken connection.
                if (!get.Aborted && (get.Status < 200 || get.Status > 299))
                    throw failed(get);
            } catch (const EAcHTTPError &e) {
                TkvLib::Log(QStringLiteral("断点续传失败，重新下载：") + TkvLib::ShownUrl(aSrcUrl), true);
                FStartPosition = 0;
                // The failed attempt may have added bytes, so the file is emptied before the one
                // full retry. An error in that retry leaves the handler and ends Download.
                if (::ftruncate(file.Fd, 0) != 0)
                    throw EAcHTTPError(QStringLiteral("打开文件 %1 失败: %2").arg(parts, Errno(errno)));
                get = Request(aSrcUrl, false, file.Fd, 0, 0);
            }
        } else {
            get = Request(aSrcUrl, false, file.Fd, 0, 0);
        }
        if (!get.Aborted && (get.Status < 200 || get.Status > 299))
            throw failed(get);
    }

    // The size comes from the file itself, so a cancel that arrives after the last byte still
    // counts as a complete download.
    if (::fstat(file.Fd, &st) != 0)
        throw EAcHTTPError(Errno(errno));
    const qint64 size = qint64(st.st_size);
    ::close(file.Fd);
    file.Fd = -1;
    if ((size > 0 && size == FContentLength) || (FContentLength == 0 && size == 0)) {
        // Both names lie in one folder, so the rename is a single step and the target name does
        // not show a half-written file.
        if (::rename(partsName.constData(), QFile::encodeName(target).constData()) != 0)
            throw EAcHTTPError(QStringLiteral("文件重命名 %1 为 %2: %3").arg(parts, target, Errno(errno)));
        return true;
    }
    return false;
}

} // namespace relupa
