#include "os/NamedMutex.h"

#include "os/Log.h"
#include "os/Paths.h"

#include <QCryptographicHash>
#include <QFile>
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
    QString why;
    if (FFd < 0) {
        // A link planted in the lock's place is refused, never followed to create its target.
        FFd =
            ::open(QFile::encodeName(FPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        struct stat st;
        if (FFd < 0) {
            why = errno == ELOOP ? QStringLiteral("a link stands in its place")
                                 : QString::fromLocal8Bit(std::strerror(errno));
        } else if (::fstat(FFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            why = QStringLiteral("not a plain file of this user");
            ::close(FFd);
            FFd = -1;
        }
    }
    if (FFd >= 0) {
        FHeld = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
        if (FHeld || errno == EWOULDBLOCK)
            return FHeld;
        why = QString::fromLocal8Bit(std::strerror(errno));
    }
    FFailed = true;
    LogError(QStringLiteral("cannot take the lock \"") + FName + QStringLiteral("\" (") + FPath +
             QStringLiteral("): ") + why);
    return false;
}

bool CheckOnlyRunn(const QString &aMutexKey)
{
    static std::mutex lock;
    static std::vector<std::unique_ptr<NamedMutex>> held; // kept for the life of the process
    std::lock_guard<std::mutex> g(lock);
    auto m = std::make_unique<NamedMutex>(aMutexKey);
    if (!m->TryAcquire())
        return !m->Failed();
    held.push_back(std::move(m));
    return false;
}

} // namespace os
