/*
 * Starts real programs under a given account and judges them by what they leave on disk: a file
 * made by touch, or the report of a shell stub. The started programs run on their own, so the
 * tests poll for the file, for a bounded number of turns. For the invoking-user tests, ScopedEnv
 * sets up the variables InvokingUser is to see, WriteStub makes the program and StubOutput returns
 * its report as lines. Two of the tests need root and are skipped otherwise.
 */
#include "os/DesktopUser.h"
#include "os/Process.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(StartProcessAsUser, StartsAProgramFromPathAsTheSameUser)
{
    QTemporaryDir dir;
    const QString mark = dir.filePath(QStringLiteral("started"));
    QString erro;
    ASSERT_TRUE(os::StartProcessAsUser(::getuid(), ::getgid(), QStringLiteral("touch"), {mark}, erro))
        << erro.toStdString();
    // The child runs on its own; wait for its trace without a timer.
    for (int i = 0; i < 2000000 && !QFile::exists(mark); ++i)
        ::sched_yield();
    EXPECT_TRUE(QFile::exists(mark));
}

TEST(StartProcessAsUser, MissingProgramIsReported)
{
    QString erro;
    EXPECT_FALSE(os::StartProcessAsUser(::getuid(), ::getgid(), QStringLiteral("/nonexistent/program"), {}, erro));
    EXPECT_FALSE(erro.isEmpty());
    // Without this the first call's message would satisfy the check after the second call.
    erro.clear();
    EXPECT_FALSE(os::StartProcessAsUser(::getuid(), ::getgid(), QStringLiteral("no-such-program-here"), {}, erro));
    EXPECT_FALSE(erro.isEmpty());
}

namespace {

// Sets an environment variable for one scope.
class ScopedEnv
{
public:
    // A null aValue removes the variable, while an empty one sets it to nothing. aName is kept as
    // a pointer, so it has to outlive the object; the tests pass literals.
    ScopedEnv(const char *aName, const QByteArray &aValue)
        : FName(aName)
        , FHad(qEnvironmentVariableIsSet(aName))
        , FOld(qgetenv(aName))
    {
        if (aValue.isNull())
            qunsetenv(aName);
        else
            qputenv(aName, aValue);
    }
    ~ScopedEnv()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    const char *FName;
    // Tells a variable that was unset from one that was empty, as qgetenv's result is empty for
    // both.
    bool FHad;
    QByteArray FOld;
};

// A stub program that writes who it runs as, its groups, its folder and its environment.
QString WriteStub(const QString &aDir)
{
    const QString stub = aDir + QStringLiteral("/stub");
    QFile f(stub);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The report is four lines, uid, gid, groups and folder, then the environment. It is written
    // under another name and renamed when complete, so whoever sees the .out file reads all of it.
    f.write("#!/bin/sh\n{ id -u; id -g; id -G; pwd; env | sort; } > \"$0.out.part\"\nmv \"$0.out.part\" \"$0.out\"\n");
    f.close();
    QFile::setPermissions(stub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup);
    return stub;
}

QStringList StubOutput(const QString &aStub)
{
    const QString out = aStub + QStringLiteral(".out");
    for (int i = 0; i < 20000000 && !QFile::exists(out); ++i)
        ::sched_yield();
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n')) : QStringList();
}

} // namespace

TEST(StartProcessForUser, RunsAsTheInvokingUserWithACleanEnvironment)
{
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    const QString stub = WriteStub(dir.path());
    ScopedEnv secret("VANTORA_TEST_SECRET", "must not reach the child");
    ScopedEnv display("DISPLAY", ":7");
    // Null values take both variables away, so that the invoking user is the test's own account
    // even when the tests run under sudo.
    ScopedEnv sudo("SUDO_UID", QByteArray());
    ScopedEnv pkexec("PKEXEC_UID", QByteArray());
    os::UserAccount user;
    QString erro;
    ASSERT_TRUE(os::InvokingUser(user, erro)) << erro.toStdString();
    EXPECT_EQ(user.Uid, ::getuid());
    ASSERT_TRUE(os::StartProcessForUser(user, stub, {}, dir.path(), erro)) << erro.toStdString();
    const QStringList out = StubOutput(stub);
    ASSERT_GT(out.size(), 4);
    EXPECT_EQ(out[0], QString::number(user.Uid));
    EXPECT_EQ(out[3], dir.path());
    EXPECT_TRUE(out.contains(QStringLiteral("HOME=") + user.Home));
    EXPECT_TRUE(out.contains(QStringLiteral("USER=") + user.Name));
    EXPECT_TRUE(out.contains(QStringLiteral("DISPLAY=:7")));
    EXPECT_FALSE(out.filter(QStringLiteral("VANTORA_TEST_SECRET")).size());
}

TEST(StartProcessForUser, AnElevatedProcessStartsProgramsAsTheUserBehindSudo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching users needs root";
    QTemporaryDir dir;
    // QTemporaryDir makes a folder for its owner only; the stub, here under another account, must
    // be able to enter it and create its report there.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
    const QString stub = WriteStub(dir.path());
    for (const char *var : {"SUDO_UID", "PKEXEC_UID"}) {
        SCOPED_TRACE(var);
        ScopedEnv sudo(var, "65534");
        // The other variable goes away, so each round shows that one variable is enough.
        ScopedEnv other(var == QByteArray("SUDO_UID") ? "PKEXEC_UID" : "SUDO_UID", QByteArray());
        os::UserAccount user;
        QString erro;
        ASSERT_TRUE(os::InvokingUser(user, erro)) << erro.toStdString();
        EXPECT_EQ(user.Uid, 65534u);
        // The last round's report would otherwise be taken for this one's at once.
        QFile::remove(stub + QStringLiteral(".out"));
        ASSERT_TRUE(os::StartProcessForUser(user, stub, {}, dir.path(), erro)) << erro.toStdString();
        const QStringList out = StubOutput(stub);
        ASSERT_GT(out.size(), 4);
        EXPECT_EQ(out[0], QStringLiteral("65534"));
        EXPECT_EQ(out[1], QString::number(user.Gid));
        EXPECT_FALSE(out[2].split(QLatin1Char(' ')).contains(QStringLiteral("0"))); // none of root's groups
        EXPECT_TRUE(out.contains(QStringLiteral("HOME=") + user.Home));
    }
}

TEST(StartProcessForUser, ASystemAccountIsNoDesktopUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root sees sudo's variables as its own";
    ScopedEnv sudo("SUDO_UID", "2"); // a system account, as a login screen's is
    os::UserAccount user;
    QString erro;
    EXPECT_FALSE(os::InvokingUser(user, erro));
    EXPECT_FALSE(erro.isEmpty());
}
