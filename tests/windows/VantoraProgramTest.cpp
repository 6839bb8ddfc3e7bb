// The client program itself, started as from the desktop (offscreen) from a program folder of its
// own, with a private home and runtime folder.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

#ifdef VANTORA_PROGRAM
namespace {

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
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        FProg = FRoot.filePath(QStringLiteral("prog"));
        ASSERT_TRUE(QDir().mkpath(FProg));
        ASSERT_TRUE(QDir().mkpath(FRoot.filePath(QStringLiteral("home"))));
        ASSERT_TRUE(QDir().mkpath(FRoot.filePath(QStringLiteral("run"))));
        ASSERT_TRUE(QFile::setPermissions(FRoot.filePath(QStringLiteral("run")),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // A copy, not a link: the program folder is the folder of the running file.
        const QString built = QStringLiteral(VANTORA_PROGRAM);
        const QString builtDir = QFileInfo(built).absolutePath();
        ASSERT_TRUE(QFile::copy(built, FProg + QStringLiteral("/Vantora")));
        ASSERT_TRUE(QFile::copy(builtDir + QStringLiteral("/VantoraConfig.default.ini"),
                                FProg + QStringLiteral("/VantoraConfig.default.ini")));
    }

    void Start(QProcess &aProgram)
    {
        const QString home = FRoot.filePath(QStringLiteral("home"));
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), FRoot.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("TMPDIR"), FRoot.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        aProgram.setProcessEnvironment(env);
        aProgram.setWorkingDirectory(FRoot.path());
        aProgram.start(FProg + QStringLiteral("/Vantora"), QStringList());
    }

    QTemporaryDir FRoot;
    QString FProg;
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

// A second start while the first runs: started from the desktop the log line alone would be no
// sign at all, so the user is told in a box, which holds the second start until it is closed.
TEST(VantoraSecondStart, SaysSoInABoxTheUserSees)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString prog = root.filePath(QStringLiteral("prog"));
    const QString run = root.filePath(QStringLiteral("run"));
    const QString home = root.filePath(QStringLiteral("home"));
    for (const QString &d : {prog, run, home})
        ASSERT_TRUE(QDir().mkpath(d));
    ASSERT_TRUE(QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString builtDir = QFileInfo(QStringLiteral(VANTORA_PROGRAM)).absolutePath();
    for (const char *f : {"Vantora", "VantoraConfig.default.ini", "libKvAlglibrary.so"})
        ASSERT_TRUE(
            QFile::copy(builtDir + QLatin1Char('/') + QLatin1String(f), prog + QLatin1Char('/') + QLatin1String(f)))
            << f;
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("TMPDIR"), root.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    const auto start = [&](QProcess &aProgram) {
        aProgram.setProcessEnvironment(env);
        aProgram.setWorkingDirectory(root.path());
        aProgram.setProcessChannelMode(QProcess::MergedChannels);
        aProgram.start(prog + QStringLiteral("/Vantora"), QStringList());
        return aProgram.waitForStarted();
    };
    QProcess first, second;
    ASSERT_TRUE(start(first));
    // The first holds the instance lock once its window channel is open.
    const QDeadlineTimer listening(120000);
    while (QDir(run).entryList({QStringLiteral("host-*.sock")}, QDir::System).isEmpty() && !listening.hasExpired() &&
           first.state() == QProcess::Running)
        first.waitForReadyRead(100);
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAll().toStdString();
    ASSERT_TRUE(start(second));
    const QString line = QStringLiteral("启动Kavoro网店助手失败，已运行了一个实例[VantoraClient]，不允许重复运行.");
    const auto logged = [&] {
        QString all;
        const QString dir = prog + QStringLiteral("/log/");
        for (const QString &f : QDir(dir).entryList(QDir::Files)) {
            QFile file(dir + f);
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(file.readAll());
        }
        return all.contains(line);
    };
    const QDeadlineTimer deadline(120000);
    while (!logged() && second.state() == QProcess::Running && !deadline.hasExpired())
        second.waitForFinished(100);
    EXPECT_TRUE(logged());
    // Not gone without a word: the box, the last step, waits for the user.
    second.waitForFinished(1000);
    EXPECT_EQ(second.state(), QProcess::Running) << "exit code " << second.exitCode();
    EXPECT_EQ(first.state(), QProcess::Running);
    for (QProcess *p : {&second, &first}) {
        p->kill();
        p->waitForFinished();
    }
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
