// The client program itself, started as from the desktop (offscreen) from a program folder of its
// own, with a private home and runtime folder.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>

#ifdef VANTORA_PROGRAM
namespace {

// A program folder of the client's own with a private home and runtime folder; the client started
// from it as from the desktop, and its day log.
struct TClientFolder
{
    TClientFolder()
    {
        for (const QString &d : {Prog, Run, Home})
            EXPECT_TRUE(QDir().mkpath(d));
        EXPECT_TRUE(
            QFile::setPermissions(Run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString builtDir = QFileInfo(QStringLiteral(VANTORA_PROGRAM)).absolutePath();
        for (const char *f : {"Vantora", "VantoraConfig.default.ini", "libKvAlglibrary.so"})
            EXPECT_TRUE(
                QFile::copy(builtDir + QLatin1Char('/') + QLatin1String(f), Prog + QLatin1Char('/') + QLatin1String(f)))
                << f;
    }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), Home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), Home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), Home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Run);
        env.insert(QStringLiteral("TMPDIR"), Root.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        return env;
    }
    bool Start(QProcess &aProgram, const QProcessEnvironment &aEnv) const
    {
        aProgram.setProcessEnvironment(aEnv);
        aProgram.setWorkingDirectory(Root.path());
        aProgram.start(Prog + QStringLiteral("/Vantora"), QStringList());
        return aProgram.waitForStarted();
    }
    // Started, and holding the instance lock once its window channel is open.
    bool StartListening(QProcess &aProgram) const
    {
        if (!Start(aProgram, Environment()))
            return false;
        const QDeadlineTimer listening(120000);
        while (QDir(Run).entryList({QStringLiteral("host-*.sock")}, QDir::System).isEmpty() &&
               !listening.hasExpired() && aProgram.state() == QProcess::Running)
            aProgram.waitForReadyRead(100);
        return aProgram.state() == QProcess::Running;
    }
    QString Log() const
    {
        QString all;
        const QString dir = Prog + QStringLiteral("/log/");
        for (const QString &f : QDir(dir).entryList(QDir::Files)) {
            QFile file(dir + f);
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(file.readAll());
        }
        return all;
    }
    // Waits until the log holds aLine while aProgram runs; true when it does.
    bool WaitForLine(QProcess &aProgram, const QString &aLine) const
    {
        const QDeadlineTimer deadline(120000);
        while (!Log().contains(aLine) && aProgram.state() == QProcess::Running && !deadline.hasExpired())
            aProgram.waitForFinished(100);
        return Log().contains(aLine);
    }

    QTemporaryDir Root;
    QString Prog = Root.filePath(QStringLiteral("prog"));
    QString Run = Root.filePath(QStringLiteral("run"));
    QString Home = Root.filePath(QStringLiteral("home"));
};

struct TLogFolderFault
{
    const char *Name;
    // Puts something in the way of the day log's folder "log" in the program folder.
    bool (*Block)(const QString &aLogDir);
};

void PrintTo(const TLogFolderFault &aFault, std::ostream *aOut)
{
    *aOut << aFault.Name;
}

class VantoraProgram : public ::testing::TestWithParam<TLogFolderFault>
{
protected:
    void Start(QProcess &aProgram) { ASSERT_TRUE(FFolder.Start(aProgram, FFolder.Environment())); }

    TClientFolder FFolder;
    QString FProg = FFolder.Prog;
};

} // namespace

// Without its log the client does not start. Started from the desktop, standard error is read by
// nobody: the reason, with the folder to put right, must also wait for the user in a box.
TEST_P(VantoraProgram, ALogFolderThatCannotBeMadeIsNamedAndTheUserIsTold)
{
    const QString logDir = FProg + QStringLiteral("/log/");
    ASSERT_TRUE(GetParam().Block(FProg + QStringLiteral("/log")));
    QProcess program;
    Start(program);
    ASSERT_TRUE(program.waitForStarted());
    program.setReadChannel(QProcess::StandardError);
    QByteArray err;
    const QDeadlineTimer deadline(120000);
    while (!err.contains('\n') && program.state() == QProcess::Running && !deadline.hasExpired()) {
        program.waitForReadyRead(int(deadline.remainingTime()));
        err += program.readAllStandardError();
    }
    err += program.readAllStandardError();
    const QString text = QString::fromUtf8(err);
    EXPECT_TRUE(text.contains(QStringLiteral("日志路径错误")) && text.contains(logDir)) << text.toStdString();
    // The box holds the program until the user closes it.
    EXPECT_EQ(program.state(), QProcess::Running) << "exit code " << program.exitCode();
    program.kill();
    program.waitForFinished();
}

namespace {

const QString KSecondStartLine =
    QStringLiteral("启动Kavoro网店助手失败，已运行了一个实例[VantoraClient]，不允许重复运行.");

void KillAll(std::initializer_list<QProcess *> aPrograms)
{
    for (QProcess *p : aPrograms) {
        p->kill();
        p->waitForFinished();
    }
}

} // namespace

// A second start while the first runs: started from the desktop the log line alone would be no
// sign at all, so the user is told in a box, which holds the second start until it is closed.
TEST(VantoraSecondStart, SaysSoInABoxTheUserSees)
{
    TClientFolder folder;
    QProcess first, second;
    ASSERT_TRUE(folder.StartListening(first)) << first.readAllStandardError().toStdString();
    ASSERT_TRUE(folder.Start(second, folder.Environment()));
    EXPECT_TRUE(folder.WaitForLine(second, KSecondStartLine));
    // Not gone without a word: the box, the last step, waits for the user.
    second.waitForFinished(1000);
    EXPECT_EQ(second.state(), QProcess::Running) << "exit code " << second.exitCode();
    EXPECT_EQ(first.state(), QProcess::Running);
    KillAll({&second, &first});
}

// A start from a shell after su, sudo or ssh has no runtime folder of the session's, or a foreign
// one, or another TMPDIR or XDG_CONFIG_HOME: it is still the account's second client.
TEST(VantoraSecondStart, IsRefusedWhateverItsRuntimeVariables)
{
    TClientFolder folder;
    QProcess first, second;
    ASSERT_TRUE(folder.StartListening(first)) << first.readAllStandardError().toStdString();
    QProcessEnvironment shell = folder.Environment();
    shell.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString otherTmp = folder.Root.filePath(QStringLiteral("othertmp"));
    ASSERT_TRUE(QDir().mkpath(otherTmp));
    shell.insert(QStringLiteral("TMPDIR"), otherTmp);
    shell.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.Root.filePath(QStringLiteral("otherconfig")));
    ASSERT_TRUE(folder.Start(second, shell));
    EXPECT_TRUE(folder.WaitForLine(second, KSecondStartLine)) << folder.Log().toStdString();
    KillAll({&second, &first});
}

namespace {

// The lock folder as a chmod -R or a restored backup leaves it, or a link in its place (aElsewhere:
// a folder of the user's outside the configuration).
struct TLockFolderSpoil
{
    const char *Name;
    bool (*Spoil)(const QString &aLocks, const QString &aElsewhere);
    bool WhileTheFirstRuns; // spoilt before the second start, else before the first
};

void PrintTo(const TLockFolderSpoil &aSpoil, std::ostream *aOut)
{
    *aOut << aSpoil.Name;
}

class VantoraSpoiltLockFolder : public ::testing::TestWithParam<TLockFolderSpoil>
{
};

bool Chmod755(const QString &aLocks, const QString &)
{
    return (QFileInfo(aLocks).isDir() || QDir().mkpath(aLocks)) &&
           QFile::setPermissions(aLocks, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
}

bool LinkElsewhere(const QString &aLocks, const QString &aElsewhere)
{
    if (QFileInfo(aLocks).isDir() && !QDir(aLocks).removeRecursively())
        return false;
    return QDir().mkpath(aElsewhere) && QFile::link(aElsewhere, aLocks);
}

} // namespace

// Two clients of one account mean two workers on one shop: the lock folder's mode or a link in its
// place must not open the way to a second.
TEST_P(VantoraSpoiltLockFolder, TheSecondStartIsRefused)
{
    TClientFolder folder;
    const QString locks = folder.Home + QStringLiteral("/.config/vantora/locks");
    const QString elsewhere = folder.Root.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(locks).path()));
    if (!GetParam().WhileTheFirstRuns)
        ASSERT_TRUE(GetParam().Spoil(locks, elsewhere));
    QProcess first, second;
    ASSERT_TRUE(folder.StartListening(first)) << first.readAllStandardError().toStdString();
    if (GetParam().WhileTheFirstRuns)
        ASSERT_TRUE(GetParam().Spoil(locks, elsewhere));
    ASSERT_TRUE(folder.Start(second, folder.Environment()));
    EXPECT_TRUE(folder.WaitForLine(second, KSecondStartLine)) << folder.Log().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_LE(folder.Log().count(QStringLiteral("创建成功：")), 1) << folder.Log().toStdString();
    KillAll({&second, &first});
}

INSTANTIATE_TEST_SUITE_P(LockFolder, VantoraSpoiltLockFolder,
                         ::testing::Values(TLockFolderSpoil{"Mode755", Chmod755, false},
                                           TLockFolderSpoil{"ALink", LinkElsewhere, false},
                                           TLockFolderSpoil{"Mode755WhileTheFirstRuns", Chmod755, true}),
                         [](const ::testing::TestParamInfo<TLockFolderSpoil> &aInfo) {
                             return std::string(aInfo.param.Name);
                         });

// A lock that cannot be taken (here a file where its folder goes) tells nothing of another client:
// the start is refused with a box that says why, and no worker runs.
TEST(VantoraSecondStart, WithoutAUsableLockTheStartIsRefusedInABox)
{
    TClientFolder folder;
    const QString locks = folder.Home + QStringLiteral("/.config/vantora/locks");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(locks).path()));
    QFile blocker(locks);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess client;
    ASSERT_TRUE(folder.Start(client, folder.Environment()));
    EXPECT_TRUE(folder.WaitForLine(client, QStringLiteral("单实例锁不能使用"))) << folder.Log().toStdString();
    EXPECT_TRUE(folder.Log().contains(locks)) << folder.Log().toStdString();
    // The box, the last step, waits for the user.
    client.waitForFinished(1000);
    EXPECT_EQ(client.state(), QProcess::Running) << "exit code " << client.exitCode();
    EXPECT_FALSE(folder.Log().contains(QStringLiteral("创建成功："))) << folder.Log().toStdString();
    KillAll({&client});
}

// An update's close or the session's end asks with SIGTERM: the client ends as on its own exit,
// the worker stopped and the day log's end lines written.
TEST(VantoraEnd, SigTermRunsTheClientsOwnEnd)
{
    TClientFolder folder;
    QProcess client;
    ASSERT_TRUE(folder.StartListening(client)) << client.readAllStandardError().toStdString();
    ::kill(pid_t(client.processId()), SIGTERM);
    ASSERT_TRUE(client.waitForFinished(120000));
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0);
    const QString log = folder.Log();
    EXPECT_TRUE(log.contains(QStringLiteral("[线程] 工作线程已结束."))) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    LogFolder, VantoraProgram,
    ::testing::Values(TLogFolderFault{"AFile",
                                      [](const QString &aLog) {
                                          QFile f(aLog);
                                          return f.open(QIODevice::WriteOnly) && f.write("not a folder") > 0;
                                      }},
                      TLogFolderFault{"ALinkToNowhere",
                                      [](const QString &aLog) {
                                          return QFile::link(
                                              QFileInfo(aLog).absolutePath() + QStringLiteral("/gone/log"), aLog);
                                      }}),
    [](const ::testing::TestParamInfo<TLogFolderFault> &aInfo) { return std::string(aInfo.param.Name); });
#endif
