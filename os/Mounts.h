#pragma once
// What a removal below a folder must leave alone: other file systems mounted in it.
#include <QSet>
#include <QString>
#include <sys/types.h>

namespace os {

// The mount points of this process's view, as /proc/self/mountinfo lists them: a bind mount of a
// folder of the same disk is one too, though its device is its parent's.
QSet<QString> MountPoints();

// A removal walk below aTop keeps to the top's own file system, as "rm --one-file-system" does:
// what is a mount point, or lies on another device than the top, is not entered or removed. The
// top itself is the caller's to judge. A top that cannot be read fences off everything.
class MountFence
{
public:
    explicit MountFence(const QString &aTop);
    // An entry the walk met below the top (reached without links), with its device from lstat.
    bool Foreign(const QString &aPath, dev_t aDevice) const;
    // The first place on the way from the top down to aPath (the top left out, aPath included)
    // that is a mount point or on another device; empty when the way stays on the top's disk.
    QString Crossing(const QString &aPath) const;

private:
    QString RealOf(const QString &aPath) const;
    QString FTop, FRealTop;
    QSet<QString> FPoints;
    dev_t FDevice = 0;
    bool FClosed = true;
};

} // namespace os
