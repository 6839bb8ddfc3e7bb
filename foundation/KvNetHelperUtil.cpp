/*
 * Makes a fresh browser profile folder and reads this machine's hardware and IPv4 addresses; both
 * address functions walk os::NetInterfaces in its order and take the first entry that fits.
 */
#include "foundation/KvNetHelperUtil.h"

#include "os/HostInfo.h"
#include "os/Paths.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace vantora {

QString NewBrowserProfile()
{
    const QString base = os::RuntimeDir() + QStringLiteral("browser-profiles/");
    QDir dir(base);
    if (dir.exists()) {
        for (const QString &old : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            QDir(base + old).removeRecursively();
    }
    const QString profile = base + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('/');
    if (!QDir().mkpath(profile))
        return QString();
    // The folder will hold a shop's login, so only the owner may read, write or enter it.
    QFile::setPermissions(profile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return profile;
}

QString HostMacAddress()
{
    for (const os::NetInterface &i : os::NetInterfaces()) {
        if (i.Mac.size() != 6)
            continue;
        // An all-zero address is no card of its own (tunnels and the like).
        if (i.Mac == QByteArray(6, '\0'))
            continue;
        // Six bytes give twelve digits without separators: 00 1a 2b 3c 4d 5e becomes 001A2B3C4D5E.
        return QString::fromLatin1(i.Mac.toHex().toUpper());
    }
    return QString();
}

bool HostLocalIPv4(QString &aAddress)
{
    for (const os::NetInterface &i : os::NetInterfaces()) {
        if (!i.IPv4.isEmpty()) {
            aAddress = i.IPv4;
            return true;
        }
    }
    return false;
}

} // namespace vantora
