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
#include <unistd.h>
#include <vector>

namespace os {

NamedMutex::NamedMutex(const QString &aName)
    : FName(aName)
{
    const QByteArray digest = QCryptographicHash::hash(aName.toUtf8(), QCryptographicHash::Sha256).toHex();
    FPath = RuntimeDir() + QStringLiteral("mutex-") + QString::fromLatin1(digest) + QStringLiteral(".lock");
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
    if (FFd < 0)
        FFd = ::open(QFile::encodeName(FPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd >= 0) {
        FHeld = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
        if (FHeld || errno == EWOULDBLOCK)
            return FHeld;
    }
    FFailed = true;
    LogError(QStringLiteral("cannot take the lock \"") + FName + QStringLiteral("\" (") + FPath +
             QStringLiteral("): ") + QString::fromLocal8Bit(std::strerror(errno)));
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
