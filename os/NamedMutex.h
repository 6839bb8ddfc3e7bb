#pragma once
#include <QString>

namespace os {

// A named mutex across the processes of one user: an exclusive lock on a file in the runtime
// folder. The lock is taken in one atomic step and lives as long as the object (or the process).
class NamedMutex
{
public:
    explicit NamedMutex(const QString &aName);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    // True when this object now holds the lock; false when another holder has it or the lock
    // file cannot be opened.
    bool TryAcquire();
    bool Held() const { return FHeld; }

private:
    QString FPath;
    int FFd = -1;
    bool FHeld = false;
};

} // namespace os
