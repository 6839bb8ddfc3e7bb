#include "os/TopWindows.h"

#include "os/Paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace os {
namespace {

QString windowDir()
{
    const QString dir = RuntimeDir() + QStringLiteral("windows/");
    QDir().mkpath(dir);
    return dir;
}

QString windowFile(const QString &aTitle, qint64 aPid)
{
    const QByteArray h = QCryptographicHash::hash(aTitle.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return windowDir() + QString::fromLatin1(h) + QLatin1Char('.') + QString::number(aPid);
}

bool alive(qint64 aPid)
{
    return aPid > 0 && (::kill(pid_t(aPid), 0) == 0 || errno == EPERM);
}

} // namespace

bool RegisterTopWindow(const QString &aTitle)
{
    QSaveFile f(windowFile(aTitle, ::getpid()));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(aTitle.toUtf8());
    return f.commit();
}

void UnregisterTopWindow(const QString &aTitle)
{
    QFile::remove(windowFile(aTitle, ::getpid()));
}

qint64 FindTopWindow(const QString &aTitle)
{
    const QString prefix = QFileInfo(windowFile(aTitle, 0)).completeBaseName();
    QDir dir(windowDir());
    for (const QString &name : dir.entryList({prefix + QStringLiteral(".*")}, QDir::Files, QDir::Name)) {
        const qint64 pid = name.section(QLatin1Char('.'), -1).toLongLong();
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly) || QString::fromUtf8(f.readAll()) != aTitle)
            continue;
        if (alive(pid))
            return pid;
        QFile::remove(dir.filePath(name)); // its process has ended
    }
    return 0;
}

bool PostQuitToWindow(const QString &aTitle)
{
    const qint64 pid = FindTopWindow(aTitle);
    return pid > 0 && ::kill(pid_t(pid), SIGTERM) == 0;
}

} // namespace os
