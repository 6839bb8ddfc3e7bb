#pragma once
#include <QString>
#include <QStringList>

namespace testsupport {

// File systems a test mounts, unmounted again when it goes, however the test ends. Declare it after
// the folders it mounts in, so that it goes first. Mounting takes root's right to.
class TestMounts
{
public:
    TestMounts() = default;
    TestMounts(const TestMounts &) = delete;
    TestMounts &operator=(const TestMounts &) = delete;
    ~TestMounts();
    // A tmpfs at the folder aPoint (made when missing); false with the system's reason.
    bool Tmpfs(const QString &aPoint, QString &aWhy);
    // The folder aFrom also at the folder aPoint (made when missing).
    bool Bind(const QString &aFrom, const QString &aPoint, QString &aWhy);

private:
    bool Mount(const QString &aSource, const QString &aPoint, const char *aType, unsigned long aFlags, QString &aWhy);
    QStringList FPoints;
};

} // namespace testsupport
