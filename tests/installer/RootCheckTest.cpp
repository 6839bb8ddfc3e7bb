// The real Mirnel under an installer root that other accounts can change or lead elsewhere: the
// installer stops at start with the reason, and so does its self-removal helper, which would
// otherwise remove the files it is handed.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(MirnelRootCheck, TheInstallerAndItsSelfRemovalHelperStopOnARootOthersCanChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString d = dir.path() + QLatin1Char('/');
    const auto folder = [&](const QString &aName, unsigned aMode) {
        ASSERT_TRUE(QDir().mkpath(d + aName));
        ASSERT_EQ(::chmod(QFile::encodeName(d + aName).constData(), aMode), 0);
    };
    // A sticky folder all can write to is allowed above a root, never as the root itself.
    folder(QStringLiteral("shared"), 01777);
    // Another account's link to a folder of root's, in a sticky folder and in that account's own.
    const bool root = ::geteuid() == 0;
    folder(QStringLiteral("target"), 0755);
    folder(QStringLiteral("tmp"), 01777);
    folder(QStringLiteral("theirs"), 0755);
    for (const QString &link : {QStringLiteral("tmp/mr"), QStringLiteral("theirs/mr")}) {
        ASSERT_TRUE(QFile::link(d + QStringLiteral("target"), d + link));
        if (root)
            ASSERT_EQ(::lchown(QFile::encodeName(d + link).constData(), 54321, 54321), 0);
    }
    if (root)
        ASSERT_EQ(::chown(QFile::encodeName(d + QStringLiteral("theirs")).constData(), 54321, 54321), 0);
    const QString program = d + QStringLiteral("app/Uninstall1001.exe");
    ASSERT_TRUE(QDir().mkpath(d + QStringLiteral("app")));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("uninstaller");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), d + QStringLiteral("home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), d + QStringLiteral("home/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), d + QStringLiteral("home/.local/share"));
    env.insert(QStringLiteral("XDG_DESKTOP_DIR"), d + QStringLiteral("home/Desktop"));
    env.insert(QStringLiteral("VANTORA_CONFIG_DIR"), d + QStringLiteral("home/.config/vantora"));
    const QStringList install = {QStringLiteral("--unattended"), QStringLiteral("install")};
    struct Case
    {
        const char *Name;
        QString Root; // below the test folder
        QStringList Args;
        QString Says; // in standard error, with the root
        bool AsRootOnly;
    } cases[] = {
        {"the installer", QStringLiteral("shared"), install, QStringLiteral("安装根目录不能使用"), false},
        {"the self-removal helper", QStringLiteral("shared"),
         QStringList{QStringLiteral("--kv-self-delete"), QStringLiteral("0"), program, QStringLiteral("0"), QString(),
                     d + QStringLiteral("app/u.exe.bat")},
         QStringLiteral("can be written by other accounts"), false},
        {"another account's link in a sticky folder", QStringLiteral("tmp/mr/"), install,
         d + QStringLiteral("tmp/mr is a link of uid 54321"), true},
        {"another account's link in its own folder", QStringLiteral("theirs/mr/"), install,
         d + QStringLiteral("theirs belongs to uid 54321"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.AsRootOnly && !root)
            continue; // the links' owners are faked in the os tests
        env.insert(QStringLiteral("MIRNEL_ROOT"), d + c.Root);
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
        EXPECT_TRUE(err.contains(c.Says) && err.contains(d + c.Root)) << err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(program));
        for (const QString &f : {QStringLiteral("shared"), QStringLiteral("target")})
            EXPECT_TRUE(QDir(d + f).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << f.toStdString();
    }

    // An absolute root spelt with ".." through a link is the folder its cleaned spelling names:
    // that one is checked (and refused for its own reason), not the way through the link.
    if (!root)
        return;
    env.insert(QStringLiteral("MIRNEL_ROOT"), d + QStringLiteral("theirs/mr/../../shared"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(d);
    p.start(QStringLiteral(KV_MIRNEL), install);
    ASSERT_TRUE(p.waitForStarted(20000));
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        FAIL() << "did not end";
    }
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(d + QStringLiteral("shared can be written by other accounts"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("uid 54321"))) << err.toStdString();
    for (const QString &f : {QStringLiteral("shared"), QStringLiteral("target")})
        EXPECT_TRUE(QDir(d + f).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) << f.toStdString();
}
