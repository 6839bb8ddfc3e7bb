// The real Mirnel under an installer root that other accounts can change: the installer stops at
// start with the reason, and so does its self-removal helper, which would otherwise remove the
// files it is handed.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(MirnelRootCheck, TheInstallerAndItsSelfRemovalHelperStopOnARootOthersCanChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path() + QLatin1Char('/');
    // A sticky folder all can write to is allowed above a root, never as the root itself.
    const QString root = d + QStringLiteral("shared");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_EQ(::chmod(QFile::encodeName(root).constData(), 01777), 0);
    const QString program = d + QStringLiteral("app/Uninstall1001.exe");
    ASSERT_TRUE(QDir().mkpath(d + QStringLiteral("app")));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("uninstaller");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("MIRNEL_ROOT"), root);
    env.insert(QStringLiteral("HOME"), d + QStringLiteral("home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), d + QStringLiteral("home/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), d + QStringLiteral("home/.local/share"));
    env.insert(QStringLiteral("XDG_DESKTOP_DIR"), d + QStringLiteral("home/Desktop"));
    env.insert(QStringLiteral("VANTORA_CONFIG_DIR"), d + QStringLiteral("home/.config/vantora"));
    struct Case
    {
        const char *Name;
        QStringList Args;
        const char *Says; // in standard error
    } cases[] = {
        {"the installer", {QStringLiteral("--unattended"), QStringLiteral("install")}, "安装根目录不能使用"},
        {"the self-removal helper",
         {QStringLiteral("--kv-self-delete"), QStringLiteral("0"), program, QStringLiteral("0"), QString(),
          d + QStringLiteral("app/u.exe.bat")},
         "can be written by other accounts"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(d);
        p.start(QStringLiteral(KV_MIRNEL), c.Args);
        ASSERT_TRUE(p.waitForStarted(20000));
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            ADD_FAILURE() << "did not end";
            continue;
        }
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.Says)) && err.contains(root)) << err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(program));
        EXPECT_TRUE(QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
}
