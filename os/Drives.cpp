#include "os/Drives.h"

#include <mutex>

namespace os {
namespace {

std::mutex gLock;
QMap<QChar, QString> gOverride;

QMap<QChar, QString> roots()
{
    std::lock_guard<std::mutex> g(gLock);
    if (!gOverride.isEmpty())
        return gOverride;
    return {{QLatin1Char('C'), QStringLiteral("/")}};
}

bool hasDrive(const QString &aPath)
{
    return aPath.size() >= 2 && aPath.at(1) == QLatin1Char(':') && aPath.at(0).isLetter() &&
           aPath.at(0).unicode() < 128;
}

} // namespace

QString DriveRoot(QChar aLetter)
{
    return roots().value(aLetter.toUpper());
}

void SetDriveRootsOverride(const QMap<QChar, QString> &aRoots)
{
    QMap<QChar, QString> m;
    for (auto it = aRoots.begin(); it != aRoots.end(); ++it)
        m.insert(it.key().toUpper(),
                 it.value().endsWith(QLatin1Char('/')) ? it.value() : it.value() + QLatin1Char('/'));
    std::lock_guard<std::mutex> g(gLock);
    gOverride = m;
}

QString LocalPath(const QString &aPath)
{
    QString p = aPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!hasDrive(p))
        return p;
    const QString root = DriveRoot(p.at(0));
    if (root.isEmpty())
        return QString();
    QString rest = p.mid(2);
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    return root + rest;
}

QChar PathDrive(const QString &aPath)
{
    if (hasDrive(aPath))
        return aPath.at(0).toUpper();
    const QString p = LocalPath(aPath);
    QChar best;
    int bestLen = -1;
    const QMap<QChar, QString> r = roots();
    for (auto it = r.begin(); it != r.end(); ++it) {
        const QString root = it.value();
        const bool inside = p.startsWith(root) || p + QLatin1Char('/') == root;
        if (inside && root.size() > bestLen) {
            best = it.key();
            bestLen = root.size();
        }
    }
    return best;
}

QString WindowsDir()
{
    QString root = DriveRoot(QLatin1Char('C'));
    if (root.isEmpty())
        root = QStringLiteral("/");
    return root + QStringLiteral("Windows");
}

QString SystemDir()
{
    return WindowsDir() + QStringLiteral("/system32");
}

} // namespace os
