/*
 * Mounts file systems for tests with the system's mount call and remembers where. Tmpfs and Bind
 * only pick source, type and flags; Mount does the work, reports a failure through aWhy and
 * records a point only once the call succeeded. The destructor walks that record to unmount.
 */
#include "tests/support/TestMounts.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace testsupport {

TestMounts::~TestMounts()
{
    // Lazily: a folder a test still holds open does not keep the mount.
    for (const QString &p : std::as_const(FPoints))
        ::umount2(QFile::encodeName(p).constData(), MNT_DETACH);
}

bool TestMounts::Tmpfs(const QString &aPoint, QString &aWhy)
{
    return Mount(QStringLiteral("kvtest"), aPoint, "tmpfs", 0, aWhy);
}

bool TestMounts::Bind(const QString &aFrom, const QString &aPoint, QString &aWhy)
{
    // The kernel ignores the type for a bind mount, hence the null.
    return Mount(aFrom, aPoint, nullptr, MS_BIND, aWhy);
}

bool TestMounts::Mount(const QString &aSource, const QString &aPoint, const char *aType, unsigned long aFlags,
                       QString &aWhy)
{
    if (!QDir().mkpath(aPoint)) {
        aWhy = QStringLiteral("cannot make ") + aPoint;
        return false;
    }
    if (::mount(QFile::encodeName(aSource).constData(), QFile::encodeName(aPoint).constData(), aType, aFlags,
                nullptr) != 0) {
        aWhy =
            QStringLiteral("mount at ") + aPoint + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Newest first, so a nested mount is released before the one around it: mounting /a, then /a/b
    // gives the list /a/b, /a.
    FPoints.prepend(QDir::cleanPath(aPoint));
    return true;
}

} // namespace testsupport
