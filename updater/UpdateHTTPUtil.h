#pragma once
// Downloads for the update engine with its time-outs; failures as false and a text, never thrown.
#include "updater/AcHTTPClientUtil.h"

#include <QString>
#include <functional>
#include <memory>

namespace relupa {

using TOnFileDownload =
    std::function<void(const void *Sender, const QString &AUrl, const QString &AFile, qint64 AStart, qint64 AEnd,
                       qint64 AContentLength, qint64 AReadCount, qint64 ATimeStart, qint64 ATime, bool &Abort)>;

// One download at a time with the caller's time-outs; every failure becomes false and a text.
// An instance belongs to the thread that made it.
class TNetHTTP
{
public:
    TNetHTTP();
    ~TNetHTTP();
    TNetHTTP(const TNetHTTP &) = delete;
    TNetHTTP &operator=(const TNetHTTP &) = delete;

    // Never throws.
    bool DownFile(const QString &aUrl, const QString &aFile, QString &aErro);

    const TOnFileDownload &OnFileDownload() const { return FOnFileDownload; }
    void SetOnFileDownload(TOnFileDownload aHandler) { FOnFileDownload = std::move(aHandler); }
    int ConnTimeout() const { return FConnTimeout; }
    void SetConnTimeout(int aMs) { FConnTimeout = aMs; }
    int ReadTimeout() const { return FReadTimeout; }
    void SetReadTimeout(int aMs) { FReadTimeout = aMs; }
    TAcHTTPClient &Client() { return *FAcHTTP; }

private:
    QString FUrl;
    QString FFile;
    int FConnTimeout = 60000;
    int FReadTimeout = 3600000;
    std::unique_ptr<TAcHTTPClient> FAcHTTP;
    TOnFileDownload FOnFileDownload;
};

} // namespace relupa
