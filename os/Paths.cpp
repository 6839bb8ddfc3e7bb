#include "os/Paths.h"

#include "os/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace os {
namespace {
std::mutex gLock;
QString gOverride;

QString withSlash(QString aDir)
{
    if (!aDir.endsWith(QLatin1Char('/')))
        aDir += QLatin1Char('/');
    return aDir;
}

QString envDir(const char *aName)
{
    const QByteArray v = qgetenv(aName);
    return v.isEmpty() ? QString() : withSlash(QString::fromLocal8Bit(v));
}

std::mutex gRuntimeLock;
TRuntimeProbe gProbe;
// Per fixed folder refused: the fresh private folder this process uses in its place.
QHash<QString, QString> gFresh;

TPathState lstatProbe(const QString &aPath)
{
    TPathState r;
    struct stat st;
    if (::lstat(QFile::encodeName(aPath).constData(), &st) != 0)
        return r;
    r.Exists = true;
    r.Link = S_ISLNK(st.st_mode);
    r.Directory = S_ISDIR(st.st_mode);
    r.Uid = st.st_uid;
    r.Mode = st.st_mode & 07777;
    return r;
}

// Only a folder of ours that nobody else can enter or replace holds our locks, sockets and lists.
bool isPrivate(const QString &aDir)
{
    QString path = aDir;
    if (path.endsWith(QLatin1Char('/')) && path.size() > 1)
        path.chop(1);
    const TPathState s = gProbe ? gProbe(path) : lstatProbe(path);
    return s.Exists && s.Directory && !s.Link && s.Uid == ::geteuid() && s.Mode == 0700;
}

// A path under which nothing can be made: callers then fail instead of using a shared folder.
const QString KUnusable = QStringLiteral("/dev/null/");

QString privateFallback()
{
    QString base = envDir("TMPDIR");
    if (base.isEmpty())
        base = QStringLiteral("/tmp/");
    const QString fixed = base + QStringLiteral("vantora-%1/").arg(::geteuid());
    std::lock_guard<std::mutex> g(gRuntimeLock);
    auto fresh = gFresh.constFind(fixed);
    if (fresh == gFresh.constEnd()) {
        const QByteArray path = QFile::encodeName(fixed);
        ::mkdir(path.constData(), 0700);
        if (isPrivate(fixed))
            return fixed;
        // Ours but only readable by others (as earlier versions made it): nobody else can have
        // written into it, so closing it is enough. In sticky /tmp only we can replace our entry.
        const TPathState s = gProbe ? gProbe(fixed.chopped(1)) : lstatProbe(fixed.chopped(1));
        if (s.Exists && s.Directory && !s.Link && s.Uid == ::geteuid() && (s.Mode & 022) == 0 &&
            ::chmod(path.constData(), 0700) == 0 && isPrivate(fixed))
            return fixed;
    } else if (isPrivate(*fresh)) {
        return *fresh;
    }
    QByteArray name = QFile::encodeName(base + QStringLiteral("vantora-%1-XXXXXX").arg(::geteuid()));
    if (!::mkdtemp(name.data()) || !isPrivate(QFile::decodeName(name))) {
        LogError(QStringLiteral("no private runtime folder: ") + fixed + QStringLiteral(" is not private and ") +
                 QFile::decodeName(name) + QStringLiteral(" cannot be made"));
        return KUnusable;
    }
    const QString made = withSlash(QFile::decodeName(name));
    LogError(QStringLiteral("the runtime folder ") + fixed +
             QStringLiteral(" is not private (another owner, an open mode or a link); using ") + made);
    gFresh.insert(fixed, made);
    return made;
}
} // namespace

QString ProgramDir()
{
    {
        std::lock_guard<std::mutex> g(gLock);
        if (!gOverride.isEmpty())
            return gOverride;
    }
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return withSlash(QFileInfo(exe).absolutePath());
}

void SetProgramDirOverride(const QString &aDir)
{
    std::lock_guard<std::mutex> g(gLock);
    gOverride = aDir.isEmpty() ? QString() : withSlash(aDir);
}

QString RuntimeDir()
{
    QString dir = envDir("VANTORA_RUNTIME_DIR");
    if (dir.isEmpty())
        dir = envDir("XDG_RUNTIME_DIR");
    if (dir.isEmpty())
        return privateFallback();
    QDir().mkpath(dir);
    return dir;
}

void SetRuntimeProbeOverride(TRuntimeProbe aProbe)
{
    std::lock_guard<std::mutex> g(gRuntimeLock);
    gProbe = std::move(aProbe);
}

QString UserConfigDir()
{
    QString dir = envDir("VANTORA_CONFIG_DIR");
    if (dir.isEmpty()) {
        QString base = envDir("XDG_CONFIG_HOME");
        if (base.isEmpty())
            base = withSlash(QDir::homePath()) + QStringLiteral(".config/");
        dir = base + QStringLiteral("vantora/");
    }
    QDir().mkpath(dir);
    return dir;
}

QString FromWindowsPath(const QString &aPath)
{
    QString p = aPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString ProgramFile(const QString &aName)
{
    const QString file = FromWindowsPath(aName);
    return file.contains(QLatin1Char('/')) ? file : ProgramDir() + file;
}

} // namespace os
