/*
 * Tells a removal walk which entries below a top folder belong to another mount. The constructor
 * takes the top's real path, its device and the mount points once; Foreign judges one entry
 * against them, and Crossing applies Foreign to each step from the top down. A mount made after
 * construction shows only through a differing device.
 */
#include "os/Mounts.h"

#include <QDir>
#include <QFile>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace os {
namespace {

// The kernel writes a blank, a tab, a line break and a backslash in a path as "\ooo".
QString unescaped(const QByteArray &aField)
{
    QByteArray out;
    for (int i = 0; i < aField.size(); ++i) {
        // "\040" is read as octal, 32, a blank; a backslash whose next three characters do not
        // parse is kept as it stands.
        if (aField.at(i) == '\\' && i + 3 < aField.size()) {
            bool ok = false;
            const int c = aField.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(c);
                i += 3;
                continue;
            }
        }
        out += aField.at(i);
    }
    return QFile::decodeName(out);
}

QString below(const QString &aFolder)
{
    return aFolder.endsWith(QLatin1Char('/')) ? aFolder : aFolder + QLatin1Char('/');
}

QString realPath(const QString &aPath)
{
    char buf[PATH_MAX];
    return ::realpath(QFile::encodeName(aPath).constData(), buf) ? QFile::decodeName(buf) : QString();
}

} // namespace

QSet<QString> MountPoints()
{
    QSet<QString> points;
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return points;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Counted from zero, field 4 is the mount point; the empty last line has too few fields.
        if (fields.size() > 4)
            points.insert(unescaped(fields.at(4)));
    }
    return points;
}

MountFence::MountFence(const QString &aTop)
    : FTop(QDir::cleanPath(aTop))
    , FRealTop(realPath(aTop))
    , FPoints(MountPoints())
{
    // FClosed is still true here, so an early return leaves every path but the top foreign.
    struct stat st;
    if (FRealTop.isEmpty() || ::lstat(QFile::encodeName(FRealTop).constData(), &st) != 0)
        return;
    FDevice = st.st_dev;
    FClosed = false;
}

QString MountFence::RealOf(const QString &aPath) const
{
    const QString path = QDir::cleanPath(aPath);
    if (path == FTop)
        return FRealTop;
    // The added slash keeps /a/bc from counting as below /a.
    if (!path.startsWith(below(FTop)))
        return QString();
    return below(FRealTop) + path.mid(below(FTop).size());
}

bool MountFence::Foreign(const QString &aPath, dev_t aDevice) const
{
    if (QDir::cleanPath(aPath) == FTop)
        return false;
    // The mount list holds real paths, so a path under a top reached through a link is translated
    // first.
    return FClosed || aDevice != FDevice || FPoints.contains(RealOf(aPath));
}

QString MountFence::Crossing(const QString &aPath) const
{
    const QString path = QDir::cleanPath(aPath);
    if (!path.startsWith(below(FTop)))
        return QString();
    QString walk = below(FTop);
    for (const QString &part : path.mid(walk.size()).split(QLatin1Char('/'))) {
        walk += part;
        struct stat st;
        if (::lstat(QFile::encodeName(walk).constData(), &st) != 0)
            return QString(); // nothing there, nothing below
        if (Foreign(walk, st.st_dev))
            return walk;
        if (!S_ISDIR(st.st_mode))
            return QString();
        walk += QLatin1Char('/');
    }
    return QString();
}

} // namespace os
