#include "os/NamedMutex.h"

#include "os/Log.h"
#include "os/Paths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace os {

NamedMutex::NamedMutex(const QString &aName)
    : FName(aName)
    , FPath(LockFile(aName))
{}

QString NamedMutex::LockFile(const QString &aName)
{
    const QByteArray digest = QCryptographicHash::hash(aName.toUtf8(), QCryptographicHash::Sha256).toHex();
    return LockDir() + QStringLiteral("mutex-") + QString::fromLatin1(digest) + QStringLiteral(".lock");
}

NamedMutex::~NamedMutex()
{
    if (FFd >= 0)
        ::close(FFd);
}

bool NamedMutex::TryAcquire()
{
    if (FHeld)
        return true;
    FFailed = false;
    FWhy.clear();
    QString why;
    if (FFd < 0) {
        // The lock lives only in a private folder: one that is not is never opened as it stands
        // (another account could take or drop the lock in it).
        QString dirWhy;
        const QString dir = LockDir(&dirWhy);
        const int dirFd = dirWhy.isEmpty() ? ::open(QFile::encodeName(dir).constData(),
                                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                                           : -1;
        struct stat st;
        if (!dirWhy.isEmpty()) {
            why = QStringLiteral("the lock folder ") + dirWhy;
        } else if (dirFd < 0 || ::fstat(dirFd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0700) {
            why = QStringLiteral("the lock folder ") + dir + QStringLiteral(" changed");
        } else {
            // A link planted in the lock's place is refused, never followed to create its target.
            const QString file = QFileInfo(FPath).fileName();
            FFd = ::openat(dirFd, QFile::encodeName(file).constData(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            if (FFd < 0) {
                why = FPath + (errno == ELOOP ? QStringLiteral(": a link stands in its place")
                                              : QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
            } else if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
                why = FPath + QStringLiteral(": not a plain file of this user");
                ::close(FFd);
                FFd = -1;
            }
        }
        if (dirFd >= 0)
            ::close(dirFd);
    }
    if (FFd >= 0) {
        FHeld = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
        if (FHeld || errno == EWOULDBLOCK)
            return FHeld;
        why = FPath + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    FFailed = true;
    FWhy = why;
    LogError(QStringLiteral("cannot take the lock \"") + FName + QStringLiteral("\": ") + why);
    return false;
}

bool CheckOnlyRunn(const QString &aMutexKey, QString *aWhyNoLock)
{
    static std::mutex lock;
    static std::vector<std::unique_ptr<NamedMutex>> held; // kept for the life of the process
    std::lock_guard<std::mutex> g(lock);
    if (aWhyNoLock)
        aWhyNoLock->clear();
    auto m = std::make_unique<NamedMutex>(aMutexKey);
    if (!m->TryAcquire()) {
        // Without the lock nothing tells this start from a second one: it must not run as the only one.
        if (m->Failed() && aWhyNoLock)
            *aWhyNoLock = m->Why();
        return true;
    }
    held.push_back(std::move(m));
    return false;
}

} // namespace os
