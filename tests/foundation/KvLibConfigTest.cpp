/*
 * Checks the parts of TkvLib that deal with the program's surroundings: ini files, the registry,
 * the version, the program folder, the single-instance lock and the start of the updater. A test
 * that touches files creates a TempProgramDir first, since relative names resolve against the
 * program folder. Configuration name, application name and version, logger settings and registry
 * write access are shared by the whole process, so tests that change them put them back or switch
 * them off. Failures show up as return values, in some calls with a reason in an output argument.
 */
#include "foundation/KvLibUtil.h"
#include "foundation/LoggerUtil.h"
#include "os/NamedMutex.h"
#include "os/Registry.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace vantora;
using testsupport::TempProgramDir;

namespace {
// Sets the configuration name for the lifetime of one test. The initialiser of saved runs before
// the constructor body, so it captures the earlier name, and the destructor restores it even when
// an ASSERT leaves the test early.
struct ConfigName
{
    QString saved = ConfigFileName;
    ConfigName() { ConfigFileName = QStringLiteral("VantoraConfig.ini"); }
    ~ConfigName() { ConfigFileName = saved; }
};
} // namespace

TEST(KvLibIni, DefaultsAndTextForms)
{
    TempProgramDir dir;
    ConfigName name;
    // The default comes back as text whatever type was passed in: 1 becomes "1" and true becomes
    // "True". Callers have to convert the result themselves.
    EXPECT_EQ(TkvLib::IniRead(QStringLiteral("ECPClient"), QStringLiteral("Missing"), 1),
              QVariant(QStringLiteral("1")));
    EXPECT_EQ(TkvLib::IniRead(QStringLiteral("ECPClient"), QStringLiteral("Missing"), true).toString(),
              QStringLiteral("True"));
    ASSERT_TRUE(TkvLib::IniWrite(QStringLiteral("ECPClient"), QStringLiteral("IsDetailLog"), false));
    ASSERT_TRUE(TkvLib::IniWrite(QStringLiteral("ECPClient"), QStringLiteral("Interval"), 30));
    // Booleans are stored as the words True and False, matching the form IniRead gives for a
    // default. Entries keep the order in which they were written.
    EXPECT_EQ(dir.ReadFile(QStringLiteral("VantoraConfig.ini")),
              QStringLiteral("[ECPClient]\nIsDetailLog=False\nInterval=30\n"));
}

TEST(KvLibIni, FileResolution)
{
    TempProgramDir dir;
    ConfigName name;
    // An empty name means the configured file, a relative one is placed in the program folder, and
    // an absolute path is left as it is.
    EXPECT_EQ(TkvLib::IniFileName(), dir.File(QStringLiteral("VantoraConfig.ini")));
    EXPECT_EQ(TkvLib::IniFileName(QStringLiteral("Other.ini")), dir.File(QStringLiteral("Other.ini")));
    EXPECT_EQ(TkvLib::IniFileName(QStringLiteral("/etc/x.ini")), QStringLiteral("/etc/x.ini"));
}

TEST(KvLibIni, FailedWriteIsReported)
{
    TempProgramDir dir;
    // A regular file stands where the path needs a folder, so the ini file cannot be created
    // there.
    dir.WriteFile(QStringLiteral("blocker"), "x");
    EXPECT_FALSE(
        TkvLib::IniWrite(QStringLiteral("S"), QStringLiteral("K"), 1, dir.File(QStringLiteral("blocker/c.ini"))));
}

TEST(KvLibRegistry, WriteNeedsAnExistingKeyAndDeleteRemovesValueAndSubkey)
{
    TempProgramDir dir;
    const QString run = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
    // RegWrite does not create a missing key: it returns false, and the check below confirms that
    // nothing was left behind.
    EXPECT_FALSE(TkvLib::RegWrite(run, QStringLiteral("VantoraClient"), QStringLiteral("/opt/v -auto")));
    EXPECT_FALSE(os::Registry::KeyExists(os::RegRoot::LocalMachine, run));

    ASSERT_TRUE(os::Registry::CreateKey(os::RegRoot::LocalMachine, run, os::RegView::View64));
    ASSERT_TRUE(TkvLib::RegWrite(run, QStringLiteral("VantoraClient"), QStringLiteral("/opt/v -auto")));
    EXPECT_EQ(TkvLib::RegRead(run, QStringLiteral("VantoraClient"), QStringLiteral("d")),
              QStringLiteral("/opt/v -auto"));
    // The default is returned when the key itself is missing. If the key exists but the value does
    // not, the result is an empty string instead.
    EXPECT_EQ(TkvLib::RegRead(run, QStringLiteral("Other"), QStringLiteral("d")), QString());
    EXPECT_EQ(TkvLib::RegRead(run + QStringLiteral("\\No"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("d"));

    EXPECT_TRUE(TkvLib::RegDelete(run, QStringLiteral("VantoraClient")));
    EXPECT_EQ(TkvLib::RegRead(run, QStringLiteral("VantoraClient"), QStringLiteral("d")), QString());
    // RegDelete takes one name for two things: above it removed a value, here it removes a subkey.
    ASSERT_TRUE(os::Registry::CreateKey(os::RegRoot::LocalMachine, run + QStringLiteral("\\Sub")));
    EXPECT_TRUE(TkvLib::RegDelete(run, QStringLiteral("Sub")));
    EXPECT_FALSE(os::Registry::KeyExists(os::RegRoot::LocalMachine, run + QStringLiteral("\\Sub")));

    os::Registry::SetWritable(os::RegRoot::LocalMachine, false);
    // The key still exists at this point, so the write is refused for lack of access and not for a
    // missing key.
    EXPECT_FALSE(TkvLib::RegWrite(run, QStringLiteral("A"), QStringLiteral("1")));
    EXPECT_FALSE(TkvLib::RegDelete(run, QStringLiteral("A")));
    // The switch is static and would otherwise make later registry writes in this process fail.
    os::Registry::SetWritable(os::RegRoot::LocalMachine, true);
}

TEST(KvLibProgram, VersionWithoutAVersionIsZeros)
{
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(TkvLib::GetVersion(), QStringLiteral("0.0.0.0"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    EXPECT_EQ(TkvLib::GetAppVersion(), QStringLiteral("1.2.3.0"));
    QCoreApplication::setApplicationVersion(saved);
}

TEST(KvLibProgram, CurrPathHasATrailingSlash)
{
    TempProgramDir dir;
    // Callers append file names directly to this path, as the fixtures do with dir.Path(), so the
    // trailing slash is part of the contract.
    EXPECT_EQ(TkvLib::GetCurrPath(), dir.Path());
    EXPECT_TRUE(TkvLib::GetCurrPath().endsWith(QLatin1Char('/')));
}

TEST(KvLibProgram, SingleInstance)
{
    TempProgramDir dir;
    // The result answers whether another instance is running, so false means this one may start.
    // The lock outlives the call; that is why the second request, even from the same process, gets
    // true.
    EXPECT_FALSE(TkvLib::CheckOnlyRunn(QStringLiteral("VantoraTestMutex")));
    EXPECT_TRUE(TkvLib::CheckOnlyRunn(QStringLiteral("VantoraTestMutex")));
}

// A lock that cannot be taken for an error is no proof of being the only client: the start is
// refused with the reason, and the day log says why there is no single-instance guard.
TEST(KvLibProgram, SingleInstanceLockThatFailsRefusesTheStart)
{
    TempProgramDir dir;
    testsupport::FakeClock clock;
    Logger().SetLogFileDir(dir.Path() + QStringLiteral("log"));
    // The day log is named after the clock's date, and the fixed clock makes that name
    // T20240131.log.
    Logger().SetClock(&clock);
    Logger().SetLogFilenamePer(QStringLiteral("T"));
    Logger().SetEnabled(true);
    // A folder at the path of the lock file makes opening the lock fail with an error, which is
    // different from finding it held.
    ASSERT_TRUE(
        QDir().mkpath(os::NamedMutex::LockFile(QStringLiteral("VantoraFailMutex")))); // where the lock file goes
    QString why;
    const bool running = TkvLib::CheckOnlyRunn(QStringLiteral("VantoraFailMutex"), &why);
    // The logger is switched off and loses its pointer to the local clock before the checks, since
    // the clock is gone once the test ends.
    Logger().SetEnabled(false);
    Logger().SetClock(nullptr);
    EXPECT_TRUE(running);
    EXPECT_TRUE(why.contains(os::NamedMutex::LockFile(QStringLiteral("VantoraFailMutex")))) << why.toStdString();
    const QString day = dir.ReadFile(QStringLiteral("log/T20240131.log"));
    EXPECT_TRUE(day.contains(QStringLiteral("[错误] ")) && day.contains(QStringLiteral("VantoraFailMutex")))
        << day.toStdString();
}

TEST(KvLibProgram, UpgradeWithoutUpdaterStartsNothing)
{
    TempProgramDir dir;
    QString erro;
    // The program folder is empty, so the call fails before starting a process and explains why in
    // erro.
    EXPECT_FALSE(TkvLib::CheckUpgrade(QStringLiteral("http://h/down/eshop_service/"), erro));
    EXPECT_EQ(erro, QStringLiteral("未找到升级程序"));
}

TEST(KvLibProgram, UpgradePassesEachParameterAsOneArgument)
{
    TempProgramDir dir;
    // A stand-in updater that records its arguments, one a line.
    dir.WriteFile(QStringLiteral("Relupa"),
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
                  "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
    // Without the execute permission the script could not be started.
    QFile::setPermissions(dir.File(QStringLiteral("Relupa")), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    const QString savedName = QCoreApplication::applicationName();
    const QString savedVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationName(QStringLiteral("Vantora"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3.4"));
    QString erro;
    const bool ok = TkvLib::CheckUpgrade(QStringLiteral("http://h/a b -0"), erro);
    // Restored before the ASSERT, which leaves the test at once when it fails.
    QCoreApplication::setApplicationName(savedName);
    QCoreApplication::setApplicationVersion(savedVersion);
    ASSERT_TRUE(ok) << erro.toStdString();
    QDeadlineTimer deadline(10000);
    // The updater is a separate process and may still be running after CheckUpgrade returns, so
    // the test polls for up to ten seconds. The script writes to args.tmp and renames it when
    // finished, so args.txt is complete as soon as it exists.
    while (!QFile::exists(dir.File(QStringLiteral("args.txt"))) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(dir.ReadFile(QStringLiteral("args.txt")),
              QStringLiteral("-http://h/a b -0\n-0\n-0\n-Vantora\n-1.2.3.4\n"));
}
