#include "os/NamedMutex.h"

#include "os/Paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace os {

NamedMutex::NamedMutex(const QString &aName)
{
    QString safe = aName;
    for (QChar &c : safe)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    FPath = RuntimeDir() + safe + QStringLiteral(".lock");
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
    if (FFd < 0)
        FFd = ::open(FPath.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd < 0)
        return false;
    FHeld = ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
    return FHeld;
}

} // namespace os
