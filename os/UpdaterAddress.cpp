#include "os/UpdaterAddress.h"

#include <QRegularExpression>

namespace os {

QString WithoutUserInfo(const QString &aUrl)
{
    // Up to the last "@" before the path: a password may hold an "@" of its own.
    static const QRegularExpression userInfo(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://)[^/?#\\s]*@"));
    return QString(aUrl).replace(userInfo, QStringLiteral("\\1"));
}

} // namespace os
