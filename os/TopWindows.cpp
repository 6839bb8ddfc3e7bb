#include "os/TopWindows.h"

#include "os/Paths.h"
#include "os/RuntimeFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace os {
namespace {

QString windowDir()
{
    return RuntimeSubDir(QStringLiteral("windows"));
}

QString windowFile(const QString &aTitle, qint64 aPid)
{
    const QString dir = windowDir();
    if (dir.isEmpty())
        return QString();
    const QByteArray h = QCryptographicHash::hash(aTitle.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return dir + QString::fromLatin1(h) + QLatin1Char('.') + QString::number(aPid);
}

bool alive(qint64 aPid)
{
    return aPid > 0 && (::kill(pid_t(aPid), 0) == 0 || errno == EPERM);
}

} // namespace

bool RegisterTopWindow(const QString &aTitle)
{
    const QString file = windowFile(aTitle, ::getpid());
    return !file.isEmpty() && ReplaceRuntimeFile(file, aTitle.toUtf8());
}

void UnregisterTopWindow(const QString &aTitle)
{
    const QString file = windowFile(aTitle, ::getpid());
    if (!file.isEmpty())
        QFile::remove(file);
}

qint64 FindTopWindow(const QString &aTitle)
{
    const QString file = windowFile(aTitle, 0);
    if (file.isEmpty())
        return 0;
    const QString prefix = QFileInfo(file).completeBaseName();
    QDir dir(QFileInfo(file).absolutePath());
    for (const QString &name : dir.entryList({prefix + QStringLiteral(".*")}, QDir::Files, QDir::Name)) {
        const qint64 pid = name.section(QLatin1Char('.'), -1).toLongLong();
        QByteArray title;
        if (!ReadRuntimeFile(dir.filePath(name), title) || QString::fromUtf8(title) != aTitle)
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
