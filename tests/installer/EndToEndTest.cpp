// The installer as a user meets it: an installer and its uninstaller packed by the packer program,
// run as the real Mirnel program (offscreen, unattended) with a private installer root and home,
// through install, a change that adds a module, a repair and the uninstall by the installed
// uninstaller; the installed client is started, also through its desktop entry.
#include "os/Registry.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

const char *const KConfig = R"([Main]
AppId=1001
AppGuid=%GUID%
AppTitle=端到端助手
AppName=E2E
AppVersion=1.2.3
AppDefPath=C:\Kavo软件\E2E
AppUninstExeFile=D:\KvPack\app\Uninstall
AppInstalFileSleeptime=0
AppInstalSliderImgtime=300
[module]
Oxadock=网店助手;can_select:1;setup:1;
Docs=使用文档;can_select:1;setup:0;
[Oxadock_filegroup]
filegroup1=group_id:1001;
[Docs_filegroup]
filegroup1=group_id:1003;
[file_group]
1001=group_id:1001;group_name:Oxadock;group_title:网店助手;filesize:4096;
1003=group_id:1003;group_name:Docs;group_title:使用文档;filesize:1024;
[1001_files]
D:\KvPack\Vantora\kve2eclient;subfolder_id:1;=dst_path:<app_path>;tag_replace:1;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;
D:\KvPack\Vantora\libkve2elib.so;subfolder_id:1;=dst_path:<app_path>;tag_replace:1;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;
D:\KvPack\Vantora\readme.txt;subfolder_id:1;=dst_path:<app_path>;tag_replace:1;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;
D:\KvPack\Vantora\data\10001.dat;subfolder_id:2;=dst_path:<app_path>data\;tag_replace:1;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;
[1003_files]
D:\KvPack\Docs\使用说明.txt;subfolder_id:3;=dst_path:<app_path>doc\guide\;tag_replace:1;tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;
[Oxadock_desktop]
<app_path>kve2eclient=端到端助手;desc:端到端助手;
[Oxadock_startmenu]
<app_path>kve2eclient=端到端助手;desc:端到端助手;
[Docs_desktop]
<app_path>doc\guide\使用说明.txt=端到端手册;desc:手册;
)";

QByteArray readAll(const QString &aFile)
{
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &aFile, const QByteArray &aData, QFile::Permissions aMode = {})
{
    QDir().mkpath(QFileInfo(aFile).absolutePath());
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << aFile.toStdString();
    ASSERT_EQ(f.write(aData), aData.size());
    f.close();
    if (aMode) {
        ASSERT_TRUE(QFile::setPermissions(aFile, aMode));
    }
}

const QFile::Permissions KExec = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions KPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions KAll = KExec | QFile::WriteGroup | QFile::WriteOther;

// Every entry below a folder: relative name, then its bytes' digest and mode for files, "dir"
// or "link" otherwise.
QMap<QString, QString> tree(const QString &aFolder)
{
    QMap<QString, QString> entries;
    if (!QFileInfo(aFolder).isDir())
        return entries;
    QDirIterator it(aFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi(path);
        QString what = fi.isSymLink() ? QStringLiteral("link")
                       : fi.isDir()   ? QStringLiteral("dir")
                                      : QString::fromLatin1(QCryptographicHash::hash(readAll(path), QCryptographicHash::Md5).toHex()) +
                                          QLatin1Char(' ') + QString::number(int(fi.permissions() & KAll), 8);
        entries.insert(path.mid(aFolder.size()), what);
    }
    return entries;
}

QString fileEntry(const QString &aFile, QFile::Permissions aMode)
{
    return QString::fromLatin1(QCryptographicHash::hash(readAll(aFile), QCryptographicHash::Md5).toHex()) + QLatin1Char(' ') +
           QString::number(int(aMode), 8);
}

struct TRun
{
    int Code = -1;
    QString Out, Err;
};

class EndToEnd : public ::testing::Test
{
protected:
    QTemporaryDir FDir;
    QString D, FRoot, FHome, FSetup, FGuid;
    QProcessEnvironment FEnv;

    // The places the programs write to when nothing points them elsewhere.
    QStringList DefaultPlaces() const
    {
        const QString home = QDir::homePath();
        QStringList places = {home + QStringLiteral("/.local/share/mirnel/"), home + QStringLiteral("/.config/vantora/"),
                              home + QStringLiteral("/.local/share/applications/"), home + QStringLiteral("/Desktop/"),
                              home + QStringLiteral("/.local/share/fonts/"), home + QStringLiteral("/.config/autostart/")};
        if (::geteuid() == 0)
            places << QStringLiteral("/var/lib/mirnel/");
        return places;
    }

    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        D = FDir.path() + QLatin1Char('/');
        FRoot = D + QStringLiteral("root/");
        FHome = D + QStringLiteral("home/");
        for (const QString &f : {FRoot, FHome, D + QStringLiteral("tmp/"), D + QStringLiteral("run/")})
            ASSERT_TRUE(QDir().mkpath(f));
        QFile::setPermissions(D + QStringLiteral("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FEnv = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"VANTORA_CONFIG_DIR", "VANTORA_RUNTIME_DIR"})
            FEnv.remove(QLatin1String(v));
        FEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        FEnv.insert(QStringLiteral("MIRNEL_ROOT"), FRoot);
        FEnv.insert(QStringLiteral("HOME"), FHome);
        FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome + QStringLiteral(".config"));
        FEnv.insert(QStringLiteral("XDG_DATA_HOME"), FHome + QStringLiteral(".local/share"));
        FEnv.insert(QStringLiteral("XDG_CACHE_HOME"), FHome + QStringLiteral(".cache"));
        FEnv.insert(QStringLiteral("XDG_DESKTOP_DIR"), FHome + QStringLiteral("Desktop"));
        FEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), D + QStringLiteral("run"));
        FEnv.insert(QStringLiteral("TMPDIR"), D + QStringLiteral("tmp"));
        FGuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        PackBoth();
    }

    TRun Run(const QString &aProgram, const QStringList &aArgs, int aMaxMs = 180000)
    {
        QProcess p;
        p.setProcessEnvironment(FEnv);
        p.setWorkingDirectory(D);
        p.start(aProgram, aArgs);
        TRun r;
        if (!p.waitForStarted(20000)) {
            r.Err = p.errorString();
            return r;
        }
        if (!p.waitForFinished(aMaxMs)) {
            p.kill();
            p.waitForFinished(5000);
            r.Err = QStringLiteral("did not end");
            return r;
        }
        r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = QString::fromUtf8(p.readAllStandardOutput());
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    QString Files() const { return D + QStringLiteral("files/KvPack/"); }

    // The uninstaller first (the same configuration in uninstall mode), then the installer that
    // carries it, both by the packer program.
    void PackBoth()
    {
        const QString config = QString::fromUtf8(KConfig).replace(QStringLiteral("%GUID%"), FGuid);
        write(D + QStringLiteral("install.ini"), config.toUtf8());
        write(D + QStringLiteral("uninstall.ini"),
              QString(config).replace(QStringLiteral("[Main]\n"), QStringLiteral("[Main]\nAppInstallType=uninstall\n")).toUtf8());
        QFile::remove(Files() + QStringLiteral("Vantora/kve2eclient"));
        ASSERT_TRUE(QDir().mkpath(Files() + QStringLiteral("Vantora")));
        ASSERT_TRUE(QDir().mkpath(Files() + QStringLiteral("app")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KV_E2E_CLIENT), Files() + QStringLiteral("Vantora/kve2eclient")));
        ASSERT_TRUE(QFile::setPermissions(Files() + QStringLiteral("Vantora/kve2eclient"), KExec));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KV_E2E_LIB), Files() + QStringLiteral("Vantora/libkve2elib.so")));
        ASSERT_TRUE(QFile::setPermissions(Files() + QStringLiteral("Vantora/libkve2elib.so"), KPlain));
        write(Files() + QStringLiteral("Vantora/readme.txt"), "请先阅读\n", KPlain);
        write(Files() + QStringLiteral("Vantora/data/10001.dat"), QByteArray(3000, 'd'), KPlain);
        write(Files() + QStringLiteral("Docs/使用说明.txt"), "使用说明\n", KPlain);

        TRun r = Run(QStringLiteral(KV_MIRNELPACK),
                     {QStringLiteral("--engine"), QStringLiteral(KV_MIRNEL), QStringLiteral("--config"),
                      D + QStringLiteral("uninstall.ini"), QStringLiteral("--utf8-config"), QStringLiteral("--files"),
                      D + QStringLiteral("files"), QStringLiteral("--out"), Files() + QStringLiteral("app/Uninstall"),
                      QStringLiteral("--empty-install-package")});
        ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
        FSetup = D + QStringLiteral("E2ESetup");
        r = Run(QStringLiteral(KV_MIRNELPACK),
                {QStringLiteral("--engine"), QStringLiteral(KV_MIRNEL), QStringLiteral("--config"), D + QStringLiteral("install.ini"),
                 QStringLiteral("--utf8-config"), QStringLiteral("--files"), D + QStringLiteral("files"), QStringLiteral("--out"),
                 FSetup});
        ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    }

    QString Install() const { return FRoot + QStringLiteral("drive_c/Kavo软件/E2E/"); }
    QString Desktop() const { return FHome + QStringLiteral("Desktop/"); }
    QString Menu() const { return FHome + QStringLiteral(".local/share/applications/"); }

    // A value of the uninstall entry, read from the registry store under the root.
    QString EntryValue(const QString &aName) const
    {
        os::Registry::SetStoreDir(FRoot + QStringLiteral("registry/"));
        const auto v = os::Registry::ReadValue(os::RegRoot::LocalMachine,
                                               QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{") +
                                                   FGuid + QLatin1Char('}'),
                                               aName, os::RegView::View64);
        os::Registry::SetStoreDir(QString());
        return v ? v->Data : QString();
    }

    // What the install folder must hold: the packed files byte for byte with their packed mode.
    QMap<QString, QString> Expected(bool aDocs) const
    {
        QMap<QString, QString> e;
        e.insert(QStringLiteral("kve2eclient"), fileEntry(Files() + QStringLiteral("Vantora/kve2eclient"), KExec));
        e.insert(QStringLiteral("libkve2elib.so"), fileEntry(Files() + QStringLiteral("Vantora/libkve2elib.so"), KPlain));
        e.insert(QStringLiteral("readme.txt"), fileEntry(Files() + QStringLiteral("Vantora/readme.txt"), KPlain));
        e.insert(QStringLiteral("data"), QStringLiteral("dir"));
        e.insert(QStringLiteral("data/10001.dat"), fileEntry(Files() + QStringLiteral("Vantora/data/10001.dat"), KPlain));
        e.insert(QStringLiteral("Uninstall1001.exe"), fileEntry(Files() + QStringLiteral("app/Uninstall"), KExec));
        if (aDocs) {
            e.insert(QStringLiteral("doc"), QStringLiteral("dir"));
            e.insert(QStringLiteral("doc/guide"), QStringLiteral("dir"));
            e.insert(QStringLiteral("doc/guide/使用说明.txt"), fileEntry(Files() + QStringLiteral("Docs/使用说明.txt"), KPlain));
        }
        return e;
    }
    // The install folder without the engine's own records (the mirror and the install log).
    QMap<QString, QString> Installed() const
    {
        QMap<QString, QString> t = tree(Install());
        EXPECT_TRUE(t.remove(QStringLiteral("Uninstall1001.dat")) == 1);
        EXPECT_TRUE(t.remove(QStringLiteral("kvinstall.log")) == 1);
        return t;
    }

    // The client starts from its folder and through its desktop entry.
    void StartClient()
    {
        TRun r = Run(Install() + QStringLiteral("kve2eclient"), {QStringLiteral("--exit-now")});
        EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
        EXPECT_EQ(r.Out.trimmed(), QStringLiteral("kv-e2e-client ok"));
        const QString entry = QString::fromUtf8(readAll(Desktop() + QStringLiteral("mirnel-端到端助手.desktop")));
        const QRegularExpressionMatch exec = QRegularExpression(QStringLiteral("\\nExec=\"?([^\"\\n]*)\"?\\n")).match(entry);
        ASSERT_TRUE(exec.hasMatch()) << entry.toStdString();
        EXPECT_EQ(QFileInfo(exec.captured(1)).canonicalFilePath(), QFileInfo(Install() + QStringLiteral("kve2eclient")).canonicalFilePath());
        r = Run(exec.captured(1), {QStringLiteral("--exit-now")});
        EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    }

    // Only the installer root, the test's home and what the test wrote itself are there; the
    // default places of the programs are as they were.
    void NothingOutsideTouched()
    {
        const QStringList top = QDir(D).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QStringList allowed = {QStringLiteral("root"), QStringLiteral("home"), QStringLiteral("tmp"), QStringLiteral("run"),
                                     QStringLiteral("files"), QStringLiteral("install.ini"), QStringLiteral("uninstall.ini"),
                                     QStringLiteral("E2ESetup")};
        for (const QString &t : top)
            EXPECT_TRUE(allowed.contains(t)) << t.toStdString();
        // Other tests may use those places meanwhile: only traces of this product count.
        for (const QString &place : DefaultPlaces()) {
            const QMap<QString, QString> now = tree(place);
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                EXPECT_FALSE(it.key().contains(QStringLiteral("端到端")) || it.key().contains(QStringLiteral("Kavo软件/E2E")))
                    << (place + it.key()).toStdString();
                if (it.key().endsWith(QLatin1String(".reg.ini"))) {
                    EXPECT_FALSE(readAll(place + it.key()).contains(FGuid.toUtf8())) << (place + it.key()).toStdString();
                }
            }
        }
    }
};

} // namespace

TEST_F(EndToEnd, InstallChangeRepairAndUninstallThroughThePrograms)
{
    // Install, the manual left out.
    TRun r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("install"), QStringLiteral("--select"),
                          QStringLiteral("Docs=0")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(Installed(), Expected(false));
    // The entry names the files on disk, case and all.
    const QString uninstaller = QStringLiteral("C:\\Kavo软件\\E2E\\Uninstall1001.exe");
    EXPECT_EQ(EntryValue(QStringLiteral("UninstallString")), uninstaller);
    EXPECT_EQ(EntryValue(QStringLiteral("DisplayIcon")), uninstaller);
    EXPECT_TRUE(QFileInfo::exists(Desktop() + QStringLiteral("mirnel-端到端助手.desktop")));
    EXPECT_TRUE(QFileInfo::exists(Menu() + QStringLiteral("mirnel-端到端助手-端到端助手.desktop")) ||
                !QDir(Menu()).entryList({QStringLiteral("mirnel-*端到端助手.desktop")}).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Desktop() + QStringLiteral("mirnel-端到端手册.desktop")));
    StartClient();
    // The logs a person reads are UTF-8.
    const QByteArray log = readAll(Install() + QStringLiteral("kvinstall.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("网店助手").toUtf8())) << log.left(200).toStdString();

    // A change that adds the manual.
    r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("change"), QStringLiteral("--select"),
                     QStringLiteral("Docs=1")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(Installed(), Expected(true));
    EXPECT_TRUE(QFileInfo::exists(Desktop() + QStringLiteral("mirnel-端到端手册.desktop")));

    // A repair after a deleted file and a corrupted client that lost its mode.
    ASSERT_TRUE(QFile::remove(Install() + QStringLiteral("data/10001.dat")));
    write(Install() + QStringLiteral("kve2eclient"), "corrupted", KPlain);
    r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("repair")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(Installed(), Expected(true));
    StartClient();

    // The uninstall through the uninstaller the entry names, complete.
    const QString local = FRoot + QStringLiteral("drive_c/Kavo软件/E2E/Uninstall1001.exe");
    ASSERT_TRUE(QFileInfo(local).isExecutable());
    // Run under another installer root (another account, sudo), the uninstaller finds nothing of
    // the product: it says so and stays, and the installation is as it was.
    FEnv.insert(QStringLiteral("MIRNEL_ROOT"), D + QStringLiteral("tmp/other-root/"));
    r = Run(local, {QStringLiteral("--unattended"), QStringLiteral("uninstall"), QStringLiteral("--complete")});
    FEnv.insert(QStringLiteral("MIRNEL_ROOT"), FRoot);
    EXPECT_EQ(r.Code, 1) << r.Err.toStdString();
    EXPECT_TRUE(r.Err.contains(QStringLiteral("没有找到安装"))) << r.Err.toStdString();
    EXPECT_EQ(Installed(), Expected(true));
    r = Run(local, {QStringLiteral("--unattended"), QStringLiteral("uninstall"), QStringLiteral("--complete")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    // The helper removes the uninstaller once it has ended.
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo::exists(local) && waited.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(QFileInfo::exists(local));
    for (const char *gone : {"kve2eclient", "libkve2elib.so", "readme.txt", "data"})
        EXPECT_FALSE(QFileInfo::exists(Install() + QLatin1String(gone))) << gone;
    EXPECT_FALSE(QFileInfo::exists(Desktop() + QStringLiteral("mirnel-端到端助手.desktop")));
    NothingOutsideTouched();

    // A complete uninstall leaves nothing of the product; the helper takes the folder last.
    while (QFileInfo::exists(Install()) && waited.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(QFileInfo::exists(Install()));
    EXPECT_TRUE(EntryValue(QStringLiteral("InstallLocation")).isEmpty());
    EXPECT_TRUE(QDir(Desktop()).entryList({QStringLiteral("*.desktop")}).isEmpty());
    EXPECT_TRUE(QDir(Menu()).entryList({QStringLiteral("mirnel-*")}).isEmpty());
    EXPECT_TRUE(QDir(FRoot + QStringLiteral("drive_c/Users/Public/Desktop")).entryList({QStringLiteral("*.lnk")}).isEmpty());
}

// A relative installer root is the folder the installer starts in: the desktop entry it writes
// names the client absolutely and works from anywhere.
TEST_F(EndToEnd, ARelativeRootWritesAbsolutePaths)
{
    FEnv.insert(QStringLiteral("MIRNEL_ROOT"), QStringLiteral("root"));
    TRun r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("install"), QStringLiteral("--select"),
                          QStringLiteral("Docs=0")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(Installed(), Expected(false));
    const QString entry = QString::fromUtf8(readAll(Desktop() + QStringLiteral("mirnel-端到端助手.desktop")));
    const QRegularExpressionMatch exec = QRegularExpression(QStringLiteral("\\nExec=\"?([^\"\\n]*)\"?\\n")).match(entry);
    ASSERT_TRUE(exec.hasMatch()) << entry.toStdString();
    EXPECT_EQ(exec.captured(1), QDir::cleanPath(Install() + QStringLiteral("kve2eclient")));
}
