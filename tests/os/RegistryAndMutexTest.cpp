/*
 * Exercises the registry's key tree and the lock that NamedMutex holds on a name. The registry
 * calls are static and work on shared state, so a test creates the keys it needs and undoes a
 * changed write permission. The mutex tests try a name from a second object, in a forked process
 * or in the same one, and tell a lock held by another from one that failed to open.
 */
#include "os/NamedMutex.h"
#include "os/Registry.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace os;
using testsupport::TempProgramDir;

TEST(Registry, KeysValuesAndViews)
{
    TempProgramDir dir;
    const QString key = QStringLiteral("SOFTWARE\\Vendor\\App");
    EXPECT_FALSE(Registry::KeyExists(RegRoot::LocalMachine, key));
    // A value needs its key to exist already; writing does not create it.
    EXPECT_FALSE(Registry::WriteValue(RegRoot::LocalMachine, key, QStringLiteral("v"), {RegType::String, "x"}));
    ASSERT_TRUE(Registry::CreateKey(RegRoot::LocalMachine, key, RegView::View64));
    // Creating the key made its parents too, and lookups ignore case.
    EXPECT_TRUE(Registry::KeyExists(RegRoot::LocalMachine, QStringLiteral("software\\vendor")));
    ASSERT_TRUE(
        Registry::WriteValue(RegRoot::LocalMachine, key, QStringLiteral("Path"), {RegType::String, "/opt/a b"}));
    ASSERT_TRUE(Registry::WriteValue(RegRoot::LocalMachine, key, QString(), {RegType::DWord, "7"}));
    auto v =
        Registry::ReadValue(RegRoot::LocalMachine, QStringLiteral("software\\VENDOR\\app"), QStringLiteral("path"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Data, QStringLiteral("/opt/a b"));
    auto d = Registry::ReadValue(RegRoot::LocalMachine, key, QString());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Type, RegType::DWord);
    // The 32-bit view of the machine's software key is a separate tree.
    EXPECT_FALSE(Registry::KeyExists(RegRoot::LocalMachine, key, RegView::View32));
    EXPECT_FALSE(Registry::KeyExists(RegRoot::CurrentUser, key));
    ASSERT_TRUE(Registry::CreateKey(RegRoot::LocalMachine, key + QStringLiteral("\\Sub")));
    EXPECT_EQ(Registry::SubKeys(RegRoot::LocalMachine, key), QStringList{QStringLiteral("Sub")});
    // Only the upper key is named; Sub, two levels below, has to go with it.
    ASSERT_TRUE(Registry::DeleteKey(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Vendor")));
    EXPECT_FALSE(Registry::KeyExists(RegRoot::LocalMachine, key + QStringLiteral("\\Sub")));
}

TEST(Registry, ARootWithoutWriteAccessRefusesWrites)
{
    TempProgramDir dir;
    ASSERT_TRUE(Registry::CreateKey(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\X")));
    Registry::SetWritable(RegRoot::LocalMachine, false);
    EXPECT_FALSE(Registry::WriteValue(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\X"), QStringLiteral("a"),
                                      {RegType::String, "1"}));
    EXPECT_FALSE(Registry::CreateKey(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Y")));
    // Writing is allowed again because the switch is static and would outlast this test; the read
    // then shows that the refused value was not stored.
    Registry::SetWritable(RegRoot::LocalMachine, true);
    EXPECT_FALSE(Registry::ReadValue(RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\X"), QStringLiteral("a")));
}

TEST(NamedMutex, OneHolderAcrossProcesses)
{
    TempProgramDir dir;
    // toParent carries the child's result, toChild the signal to let go; the blocking reads fix
    // the order, so no sleep is needed.
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        NamedMutex m(QStringLiteral("VantoraClient"));
        char c = m.TryAcquire() ? 'y' : 'n';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1); // hold until the parent has tried
        // _exit leaves without running m's destructor, so the lock has to end with the process; it
        // also keeps the child out of the rest of the test run.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    {
        NamedMutex second(QStringLiteral("VantoraClient"));
        EXPECT_FALSE(second.TryAcquire());
    }
    (void)!write(toChild[1], &c, 1);
    int status = 0;
    waitpid(pid, &status, 0);
    NamedMutex after(QStringLiteral("VantoraClient"));
    EXPECT_TRUE(after.TryAcquire());
}

// Names that differ only in characters a file name cannot hold, and names too long for a file
// name, each have a lock of their own.
TEST(NamedMutex, EveryNameHasItsOwnLock)
{
    TempProgramDir dir;
    // 13 characters times 30 make 390, beyond the 255 bytes Linux file systems usually allow for a
    // name; the other name of the pair only adds a final 2, so cutting names short would make them
    // share a lock.
    const QString longName = QStringLiteral("VantoraClient").repeated(30);
    const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("a/b"), QStringLiteral("a_b")},
        {QStringLiteral("店铺"), QStringLiteral("商品")},
        {QStringLiteral("x y"), QStringLiteral("x.y")},
        {longName, longName + QStringLiteral("2")},
    };
    for (const auto &p : pairs) {
        SCOPED_TRACE(p.first.toStdString());
        NamedMutex first(p.first);
        ASSERT_TRUE(first.TryAcquire());
        EXPECT_FALSE(first.Failed());
        NamedMutex second(p.second);
        EXPECT_TRUE(second.TryAcquire());
        NamedMutex again(p.first);
        EXPECT_FALSE(again.TryAcquire());
        EXPECT_FALSE(again.Failed()); // held by another, which is no error
    }
}

TEST(NamedMutex, ALockFileThatCannotBeOpenedIsAnError)
{
    TempProgramDir dir;
    testsupport::CapturedOsLog log;
    // A folder in the lock file's place cannot be opened for writing, even by root.
    ASSERT_TRUE(QDir().mkpath(NamedMutex::LockFile(QStringLiteral("VantoraClient")))); // where the lock file goes
    NamedMutex m(QStringLiteral("VantoraClient"));
    EXPECT_FALSE(m.TryAcquire());
    EXPECT_TRUE(m.Failed());
    ASSERT_EQ(log.Lines().size(), 1);
    EXPECT_TRUE(log.Lines()[0].contains(QStringLiteral("VantoraClient"))) << log.Lines()[0].toStdString();
}
