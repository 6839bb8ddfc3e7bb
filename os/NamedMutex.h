#pragma once
#include <QString>

namespace os {

// A named mutex across the processes of one user: an exclusive lock on a file in the lock folder
// (os/Paths.h), which every start of the account finds whatever its environment, named by a digest of the name, so
// every name has a lock of its own whatever characters or length it has. The lock is taken in one atomic step and lives
// as long as the object (or the process).
class NamedMutex
{
public:
    explicit NamedMutex(const QString &aName);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // True when this object now holds the lock; false when another holder has it, or when the
    // lock cannot be taken at all (Failed(), logged).
    bool TryAcquire();
    bool Held() const { return FHeld; }
    // The file that holds the lock of aName.
    static QString LockFile(const QString &aName);
    bool Failed() const { return FFailed; }
    // Why the last TryAcquire failed (the lock file or its folder, and the reason).
    QString Why() const { return FWhy; }

private:
    QString FName;
    QString FPath;
    QString FWhy;
    int FFd = -1;
    bool FHeld = false;
    bool FFailed = false;
};

// True when another instance holds aMutexKey; otherwise this process takes it for its life. A lock
// that cannot be taken at all (logged) answers true as well, with aWhyNoLock saying why (empty when
// another instance holds it): a program that cannot tell it is the only one does not run.
bool CheckOnlyRunn(const QString &aMutexKey, QString *aWhyNoLock = nullptr);

} // namespace os
