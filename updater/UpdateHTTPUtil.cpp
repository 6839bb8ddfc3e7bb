#include "updater/UpdateHTTPUtil.h"

namespace relupa {

TNetHTTP::TNetHTTP()
    : FAcHTTP(std::make_unique<TAcHTTPClient>())
{
    FAcHTTP->SetOnProgress([this](const void *Sender, qint64 AStart, qint64 AEnd, qint64 AContentLength,
                                  qint64 AReadCount, qint64 ATimeStart, qint64 ATime, bool &Abort) {
        if (FOnFileDownload)
            FOnFileDownload(Sender, FUrl, FFile, AStart, AEnd, AContentLength, AReadCount, ATimeStart, ATime, Abort);
    });
}

TNetHTTP::~TNetHTTP() = default;

bool TNetHTTP::DownFile(const QString &aUrl, const QString &aFile, QString &aErro)
{
    try {
        FUrl = aUrl;
        FFile = aFile;
        FAcHTTP->SetConnTimeout(FConnTimeout);
        FAcHTTP->SetReadTimeout(FReadTimeout);
        return FAcHTTP->Download(aUrl, aFile);
    } catch (const EAcHTTPError &e) {
        aErro = e.Text();
    } catch (const std::exception &e) {
        aErro = QString::fromLocal8Bit(e.what());
    } catch (...) {
        aErro = QStringLiteral("未知错误");
    }
    return false;
}

} // namespace relupa
