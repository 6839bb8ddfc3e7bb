#pragma once
// Another account's folder for the checks of the runtime folder and the installer root.
#include "os/Paths.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// The checks see aPath as another account's, through the probe they share.
inline void FakeAnotherOwner(const QString &aPath)
{
    os::SetRuntimeProbeOverride([aPath](const QString &aProbed) {
        struct stat st;
        os::TPathState s;
        if (::lstat(QFile::encodeName(aProbed).constData(), &st) != 0)
            return s;
        s.Exists = true;
        s.Directory = S_ISDIR(st.st_mode);
        s.Link = S_ISLNK(st.st_mode);
        s.Mode = st.st_mode & 07777;
        s.Uid = aProbed == aPath ? ::geteuid() + 1 : st.st_uid;
        return s;
    });
}

// Really chowned where the tests run as root (as in CI), else faked through the probe. A link
// itself is given, not what it points to.
inline void GiveToAnotherUser(const QString &aPath)
{
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(QFile::encodeName(aPath).constData(), 54321, 54321), 0);
        return;
    }
    FakeAnotherOwner(aPath);
}

} // namespace testsupport
