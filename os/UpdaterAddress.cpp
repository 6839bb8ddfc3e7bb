#include "os/UpdaterAddress.h"

#include <QRegularExpression>

namespace os {
namespace {
// The scheme and its slashes, either way round and however many (the updater reads every "\" as
// "/", and its downloader takes one to three slashes), then the user info up to the last "@"
// before the host ends: a password may hold blanks and an "@" of its own.
const QString KUserInfo = QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*:[/\\\\]+)[^/\\\\?#]*@");
} // namespace

QString WithoutUserInfo(const QString &aUrl)
{
    static const QRegularExpression userInfo(QStringLiteral("^(\\s*)") + KUserInfo);
    return QString(aUrl).replace(userInfo, QStringLiteral("\\1\\2"));
}

QString MaskedUserInfo(const QString &aText)
{
    static const QRegularExpression userInfo(KUserInfo);
    return QString(aText).replace(userInfo, QStringLiteral("\\1***@"));
}

} // namespace os
