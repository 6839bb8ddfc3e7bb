#pragma once
// The updater's HTTP download of one file: resumable, verified TLS, stoppable from another thread.
#include "os/TickSource.h"

#include <QString>
#include <atomic>
#include <functional>
#include <stdexcept>

namespace relupa {

// The error of a failed download; the text is for the operator.
class EAcHTTPError : public std::runtime_error
{
public:
    explicit EAcHTTPError(const QString &aText)
        : std::runtime_error(aText.toStdString())
        , FText(aText)
    {}
    const QString &Text() const { return FText; }

private:
    QString FText;
};

using TAcHTTPProgress =
    std::function<void(const void *Sender, qint64 AStartPosition, qint64 AEndPosition, qint64 AContentLength,
                       qint64 AReadCount, qint64 ATimeStart, qint64 ACurrTime, bool &Abort)>;

// Fetches one address into one file. The bytes arrive in "<target>.parts" and it becomes the
// target only when complete; a partial file is resumed with a byte range when the server accepts
// ranges. TLS peer and host are always verified (TLS 1.2 or later); a redirect from https never
// leaves https.
class TAcHTTPClient
{
public:
    TAcHTTPClient();
    ~TAcHTTPClient();
    TAcHTTPClient(const TAcHTTPClient &) = delete;
    TAcHTTPClient &operator=(const TAcHTTPClient &) = delete;

    // Process-wide CA bundle (PEM) that verifies servers; empty uses the system's bundle.
    static void SetCAFile(const QString &aFile);
    static QString CAFile();

    // Throws EAcHTTPError; true when the target now holds the complete download, false when the
    // transfer ended short (the partial file stays for the next call).
    bool Download(const QString &aSrcUrl, const QString &ADestFileName);

    QString ProxySettings() const { return FProxy; } // "host:port" or a proxy URL; empty: no proxy
    void SetProxySettings(const QString &aProxy) { FProxy = aProxy; }
    const TAcHTTPProgress &OnProgress() const { return FOnProgress; }
    void SetOnProgress(TAcHTTPProgress aHandler) { FOnProgress = std::move(aHandler); }
    // May be set from another thread: the running request stops at its next progress step.
    bool CancelDownload() const { return FCancelDownload; }
    void SetCancelDownload(bool aValue) { FCancelDownload = aValue; }
    int ConnTimeout() const { return FConnTimeout; }
    void SetConnTimeout(int aMs) { FConnTimeout = aMs; }
    int ReadTimeout() const { return FReadTimeout; }
    void SetReadTimeout(int aMs) { FReadTimeout = aMs; }
    // Tests drive the tick counts of the progress event.
    void SetTicks(const os::TickSource *aTicks) { FTicks = aTicks ? aTicks : &os::TickSource::System(); }

    qint64 StartPosition() const { return FStartPosition; }
    qint64 EndPosition() const { return FEndPosition; }
    qint64 ContentLength() const { return FContentLength; }

private:
    struct TTransport;
    struct TAnswer;
    TAnswer Request(const QString &aUrl, bool aHead, int aFile, qint64 aRangeStart, qint64 aRangeEnd);
    bool Progress(qint64 aContentLength, qint64 aReadCount);

    TAcHTTPProgress FOnProgress;
    TTransport *FHTTPClient = nullptr;
    qint64 FTimeStart = 0;
    std::atomic<bool> FCancelDownload{false};
    qint64 FStartPosition = -1;
    qint64 FEndPosition = -1;
    qint64 FContentLength = -1;
    QString FProxy;
    int FConnTimeout = 60000;
    int FReadTimeout = 60000;
    const os::TickSource *FTicks = &os::TickSource::System();
};

} // namespace relupa
