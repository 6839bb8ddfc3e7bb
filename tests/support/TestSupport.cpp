/*
 * Redirects the program's folders, registry store and environment variables into one temporary
 * folder, and takes the redirection back when the object goes. All of these settings belong to the
 * whole process, so two such objects must not overlap: the first one destroyed clears them for the
 * other.
 */
#include "tests/support/TestSupport.h"

#include "os/Paths.h"
#include "os/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

namespace testsupport {

TempProgramDir::TempProgramDir()
{
    os::SetProgramDirOverride(Path());
    os::Registry::SetStoreDir(Path() + QStringLiteral("registry/"));
    QDir().mkpath(Path() + QStringLiteral("config"));
    QDir().mkpath(Path() + QStringLiteral("run"));
    // A runtime folder named by a variable is used only while it is private.
    QFile::setPermissions(Path() + QStringLiteral("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The installer root, the desktop and the user's data folder (menu entries, fonts).
    ::setenv("MIRNEL_ROOT", QFile::encodeName(Path() + QStringLiteral("mirnel")).constData(), 1);
    ::setenv("XDG_DATA_HOME", QFile::encodeName(Path() + QStringLiteral("data")).constData(), 1);
    ::setenv("XDG_DESKTOP_DIR", QFile::encodeName(Path() + QStringLiteral("Desktop")).constData(), 1);
    // The autostart folder.
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(Path() + QStringLiteral("xdg")).constData(), 1);
    ::setenv("VANTORA_CONFIG_DIR", QFile::encodeName(Path() + QStringLiteral("config")).constData(), 1);
    ::setenv("VANTORA_RUNTIME_DIR", QFile::encodeName(Path() + QStringLiteral("run")).constData(), 1);
}

// The body runs before FDir is destroyed, so nothing points into the folder any more when it is
// removed. The variables are unset, not put back to an earlier value.
TempProgramDir::~TempProgramDir()
{
    os::SetProgramDirOverride(QString());
    os::Registry::SetStoreDir(QString());
    ::unsetenv("VANTORA_CONFIG_DIR");
    ::unsetenv("MIRNEL_ROOT");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DESKTOP_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("VANTORA_RUNTIME_DIR");
}

QString TempProgramDir::Path() const
{
    // QTemporaryDir gives the path without a trailing slash; File and the constructor append names
    // directly and rely on this one.
    return FDir.path() + QLatin1Char('/');
}

QString TempProgramDir::ReadFile(const QString &aName) const
{
    QFile f(File(aName));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // An empty file and one that cannot be opened both satisfy isEmpty() for the caller.
    return QString::fromUtf8(f.readAll());
}

void TempProgramDir::WriteFile(const QString &aName, const QByteArray &aData) const
{
    // aName may contain folders: for "a/b.ini" the folder a is made first, as opening a file
    // creates none.
    QDir().mkpath(QFileInfo(File(aName)).absolutePath());
    QFile f(File(aName));
    if (f.open(QIODevice::WriteOnly))
        f.write(aData);
}

} // namespace testsupport
