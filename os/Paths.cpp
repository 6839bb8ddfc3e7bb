#include "os/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>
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
        dir = QStringLiteral("/tmp/vantora-%1/").arg(getuid());
    QDir().mkpath(dir);
    return dir;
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

} // namespace os
