// The installer as a user meets it: an installer and its uninstaller packed by the packer program,
// run as the real Mirnel program (offscreen, unattended) with a private installer root and home,
// through install, a change that adds a module, a repair and the uninstall by the installed
// uninstaller; the installed client is started, also through its desktop entry.
#include "os/AnsiCodePage.h"
#include "os/Registry.h"
#include "os/Resources.h"
#include "tests/support/TestMounts.h"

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
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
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
        QString what =
            fi.isSymLink() ? QStringLiteral("link")
            : fi.isDir()
                ? QStringLiteral("dir")
                : QString::fromLatin1(QCryptographicHash::hash(readAll(path), QCryptographicHash::Md5).toHex()) +
                      QLatin1Char(' ') + QString::number(int(fi.permissions() & KAll), 8);
        entries.insert(path.mid(aFolder.size()), what);
    }
    return entries;
}

QString fileEntry(const QString &aFile, QFile::Permissions aMode)
{
    return QString::fromLatin1(QCryptographicHash::hash(readAll(aFile), QCryptographicHash::Md5).toHex()) +
           QLatin1Char(' ') + QString::number(int(aMode), 8);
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
    QString FExtraConfig;              // sections packed after the test's configuration
    std::function<void()> FChildSetup; // run in each started program before it runs

    // The places the programs write to when nothing points them elsewhere.
    QStringList DefaultPlaces() const
    {
        const QString home = QDir::homePath();
        QStringList places = {
            home + QStringLiteral("/.local/share/mirnel/"),       home + QStringLiteral("/.config/vantora/"),
            home + QStringLiteral("/.local/share/applications/"), home + QStringLiteral("/Desktop/"),
            home + QStringLiteral("/.local/share/fonts/"),        home + QStringLiteral("/.config/autostart/")};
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
        if (FChildSetup)
            p.setChildProcessModifier(FChildSetup);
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
        const QString config = QString::fromUtf8(KConfig).replace(QStringLiteral("%GUID%"), FGuid) + FExtraConfig;
        write(D + QStringLiteral("install.ini"), config.toUtf8());
        write(D + QStringLiteral("uninstall.ini"),
              QString(config)
                  .replace(QStringLiteral("[Main]\n"), QStringLiteral("[Main]\nAppInstallType=uninstall\n"))
                  .toUtf8());
        QFile::remove(Files() + QStringLiteral("Vantora/kve2eclient"));
        QFile::remove(Files() + QStringLiteral("Vantora/libkve2elib.so"));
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
                {QStringLiteral("--engine"), QStringLiteral(KV_MIRNEL), QStringLiteral("--config"),
                 D + QStringLiteral("install.ini"), QStringLiteral("--utf8-config"), QStringLiteral("--files"),
                 D + QStringLiteral("files"), QStringLiteral("--out"), FSetup});
        ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    }

    QString Install() const { return FRoot + QStringLiteral("drive_c/Kavo软件/E2E/"); }
    QString Desktop() const { return FHome + QStringLiteral("Desktop/"); }
    QString Menu() const { return FHome + QStringLiteral(".local/share/applications/"); }

    // A value of the uninstall entry, read from the registry store under the root.
    QString EntryValue(const QString &aName) const
    {
        os::Registry::SetStoreDir(FRoot + QStringLiteral("registry/"));
        const auto v = os::Registry::ReadValue(
            os::RegRoot::LocalMachine,
            QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{") + FGuid + QLatin1Char('}'),
            aName, os::RegView::View64);
        os::Registry::SetStoreDir(QString());
        return v ? v->Data : QString();
    }

    // What the install folder must hold: the packed files byte for byte with their packed mode.
    QMap<QString, QString> Expected(bool aDocs) const
    {
        QMap<QString, QString> e;
        e.insert(QStringLiteral("kve2eclient"), fileEntry(Files() + QStringLiteral("Vantora/kve2eclient"), KExec));
        e.insert(QStringLiteral("libkve2elib.so"),
                 fileEntry(Files() + QStringLiteral("Vantora/libkve2elib.so"), KPlain));
        e.insert(QStringLiteral("readme.txt"), fileEntry(Files() + QStringLiteral("Vantora/readme.txt"), KPlain));
        e.insert(QStringLiteral("data"), QStringLiteral("dir"));
        e.insert(QStringLiteral("data/10001.dat"),
                 fileEntry(Files() + QStringLiteral("Vantora/data/10001.dat"), KPlain));
        e.insert(QStringLiteral("Uninstall1001.exe"), fileEntry(Files() + QStringLiteral("app/Uninstall"), KExec));
        if (aDocs) {
            e.insert(QStringLiteral("doc"), QStringLiteral("dir"));
            e.insert(QStringLiteral("doc/guide"), QStringLiteral("dir"));
            e.insert(QStringLiteral("doc/guide/使用说明.txt"),
                     fileEntry(Files() + QStringLiteral("Docs/使用说明.txt"), KPlain));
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
        const QRegularExpressionMatch exec =
            QRegularExpression(QStringLiteral("\\nExec=\"?([^\"\\n]*)\"?\\n")).match(entry);
        ASSERT_TRUE(exec.hasMatch()) << entry.toStdString();
        EXPECT_EQ(QFileInfo(exec.captured(1)).canonicalFilePath(),
                  QFileInfo(Install() + QStringLiteral("kve2eclient")).canonicalFilePath());
        r = Run(exec.captured(1), {QStringLiteral("--exit-now")});
        EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    }

    // The uninstaller's helper removes the program, and its batch last: then whatever it would take
    // is gone.
    void WaitForTheHelper(const QString &aUninstaller) const
    {
        const QString batch = FRoot + QStringLiteral("drive_c/Uninstall1001.exe.bat");
        QElapsedTimer waited;
        waited.start();
        while ((QFileInfo::exists(aUninstaller) || QFileInfo::exists(batch)) && waited.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(QFileInfo::exists(aUninstaller));
        EXPECT_FALSE(QFileInfo::exists(batch));
    }

    // Every desktop entry below a folder passes the freedesktop validator.
    void EntriesValid(const QString &aFolder)
    {
        const QStringList entries = QDir(aFolder).entryList({QStringLiteral("*.desktop")}, QDir::Files);
        EXPECT_FALSE(entries.isEmpty()) << aFolder.toStdString();
        for (const QString &e : entries) {
            const TRun r = Run(QStringLiteral("desktop-file-validate"), {aFolder + e});
            EXPECT_EQ(r.Code, 0) << e.toStdString() << ": " << r.Out.toStdString() << r.Err.toStdString();
            EXPECT_TRUE(r.Out.trimmed().isEmpty()) << e.toStdString() << ": " << r.Out.toStdString();
        }
    }

    // What the desktop opens for an entry (gio launch, as a file manager does), with an opener
    // that records what it is handed in place of the desktop's own.
    QString Launch(const QString &aEntry)
    {
        const QString bin = D + QStringLiteral("bin/"), opened = D + QStringLiteral("tmp/opened");
        QFile::remove(opened);
        write(bin + QStringLiteral("xdg-open"),
              "#!/bin/sh\nprintf '%s' \"$1\" > \"$KV_OPENED.part\" && mv \"$KV_OPENED.part\" \"$KV_OPENED\"\n", KExec);
        const QProcessEnvironment env = FEnv;
        FEnv.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        FEnv.insert(QStringLiteral("KV_OPENED"), opened);
        const TRun r = Run(QStringLiteral("gio"), {QStringLiteral("launch"), aEntry});
        FEnv = env;
        EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(opened) && waited.elapsed() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return QString::fromUtf8(readAll(opened));
    }

    // Only the installer root, the test's home and what the test wrote itself are there; the
    // default places of the programs are as they were.
    void NothingOutsideTouched()
    {
        const QStringList top = QDir(D).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QStringList allowed = {
            QStringLiteral("root"),          QStringLiteral("home"),     QStringLiteral("tmp"),
            QStringLiteral("run"),           QStringLiteral("files"),    QStringLiteral("install.ini"),
            QStringLiteral("uninstall.ini"), QStringLiteral("E2ESetup"), QStringLiteral("bin")};
        for (const QString &t : top)
            EXPECT_TRUE(allowed.contains(t)) << t.toStdString();
        // Other tests may use those places meanwhile: only traces of this product count.
        for (const QString &place : DefaultPlaces()) {
            const QMap<QString, QString> now = tree(place);
            for (auto it = now.cbegin(); it != now.cend(); ++it) {
                EXPECT_FALSE(it.key().contains(QStringLiteral("端到端")) ||
                             it.key().contains(QStringLiteral("Kavo软件/E2E")))
                    << (place + it.key()).toStdString();
                if (it.key().endsWith(QLatin1String(".reg.ini"))) {
                    EXPECT_FALSE(readAll(place + it.key()).contains(FGuid.toUtf8()))
                        << (place + it.key()).toStdString();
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
    // The manual's shortcut opens the document with the desktop's opener; no entry names an icon
    // that is none (the targets themselves).
    EXPECT_EQ(Launch(Desktop() + QStringLiteral("mirnel-端到端手册.desktop")),
              QDir::cleanPath(Install() + QStringLiteral("doc/guide/使用说明.txt")));
    EntriesValid(Desktop());
    EntriesValid(Menu());
    for (const QString &e : QDir(Desktop()).entryList({QStringLiteral("*.desktop")}))
        EXPECT_FALSE(readAll(Desktop() + e).contains("\nIcon=")) << e.toStdString();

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
    EXPECT_TRUE(
        QDir(FRoot + QStringLiteral("drive_c/Users/Public/Desktop")).entryList({QStringLiteral("*.lnk")}).isEmpty());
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
    const QRegularExpressionMatch exec =
        QRegularExpression(QStringLiteral("\\nExec=\"?([^\"\\n]*)\"?\\n")).match(entry);
    ASSERT_TRUE(exec.hasMatch()) << entry.toStdString();
    EXPECT_EQ(exec.captured(1), QDir::cleanPath(Install() + QStringLiteral("kve2eclient")));
}

// A run killed right after its commit mark (the kill comes from a preloaded library that watches the
// journal) is finished by the next start of the installer, which runs nothing itself: it asks for a
// run that is not offered. The shortcuts of an install, a change and a repair are made, a complete
// uninstall leaves no folder, and no work folder of a killed run stays.
TEST_F(EndToEnd, ARunKilledAtItsCommitMarkIsFinishedByTheNextStart)
{
    const QString uninstaller = Install() + QStringLiteral("Uninstall1001.exe");
    const QString manual = Desktop() + QStringLiteral("mirnel-端到端手册.desktop");
    const QString client = Desktop() + QStringLiteral("mirnel-端到端助手.desktop");
    const QString links = FRoot + QStringLiteral("drive_c/Users/Public/Desktop/");
    struct Case
    {
        const char *Name;
        std::function<void()> Before;
        std::function<TRun()> Killed;
        QString NextStart; // an unattended run the installer does not offer then
        std::function<void()> After;
    };
    const auto installed = [&](bool aDocs) {
        TRun r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("install"), QStringLiteral("--select"),
                              aDocs ? QStringLiteral("Docs=1") : QStringLiteral("Docs=0")});
        ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    };
    const auto killed = [&](const QString &aProgram, const QStringList &aArgs) {
        FEnv.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KV_KILL_AT_MARK));
        // A sanitized engine accepts a library before its runtime.
        FEnv.insert(QStringLiteral("ASAN_OPTIONS"),
                    FEnv.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        TRun r = Run(aProgram, QStringList{QStringLiteral("--unattended")} + aArgs);
        FEnv.remove(QStringLiteral("LD_PRELOAD"));
        return r;
    };
    const auto shortcutsOf = [&](bool aDocs) {
        EXPECT_TRUE(QFileInfo::exists(client));
        EXPECT_TRUE(QFileInfo::exists(links + QStringLiteral("端到端助手.lnk")));
        EXPECT_FALSE(QDir(Menu()).entryList({QStringLiteral("mirnel-*端到端助手.desktop")}).isEmpty());
        EXPECT_EQ(QFileInfo::exists(manual), aDocs);
        EXPECT_EQ(QFileInfo::exists(links + QStringLiteral("端到端手册.lnk")), aDocs);
    };
    const Case cases[] = {
        {"install", [] {},
         [&] {
             return killed(FSetup, {QStringLiteral("install"), QStringLiteral("--select"), QStringLiteral("Docs=1")});
         },
         QStringLiteral("install"),
         [&] {
             EXPECT_EQ(Installed(), Expected(true));
             shortcutsOf(true);
         }},
        {"change", [&] { installed(false); },
         [&] {
             return killed(FSetup, {QStringLiteral("change"), QStringLiteral("--select"), QStringLiteral("Docs=1")});
         },
         QStringLiteral("install"),
         [&] {
             EXPECT_EQ(Installed(), Expected(true));
             shortcutsOf(true);
         }},
        {"repair",
         [&] {
             installed(false);
             // Shortcuts a user removed: the repair puts them back.
             ASSERT_TRUE(QFile::remove(client));
             ASSERT_TRUE(QFile::remove(links + QStringLiteral("端到端助手.lnk")));
         },
         [&] { return killed(FSetup, {QStringLiteral("repair")}); }, QStringLiteral("install"),
         [&] {
             EXPECT_EQ(Installed(), Expected(false));
             shortcutsOf(false);
         }},
        {"complete uninstall", [&] { installed(true); },
         [&] {
             return killed(uninstaller, {QStringLiteral("uninstall"), QStringLiteral("--complete")});
         },
         QStringLiteral("repair"),
         [&] {
             EXPECT_FALSE(QFileInfo::exists(Install())) << tree(Install()).keys().join(QLatin1Char(' ')).toStdString();
             EXPECT_TRUE(EntryValue(QStringLiteral("InstallLocation")).isEmpty());
             EXPECT_TRUE(QDir(Desktop()).entryList({QStringLiteral("*.desktop")}).isEmpty());
         }},
        {"uninstall", [&] { installed(true); }, [&] { return killed(uninstaller, {QStringLiteral("uninstall")}); },
         QStringLiteral("repair"),
         [&] {
             // The uninstaller goes; the folder keeps only the install log.
             EXPECT_EQ(QDir(Install()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                       QStringList{QStringLiteral("kvinstall.log")});
             EXPECT_TRUE(QDir(Desktop()).entryList({QStringLiteral("*.desktop")}).isEmpty());
         }},
    };
    const QString cache = FRoot + QStringLiteral("drive_c/ProgramData/KvInstCache/");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString &f : {FRoot, FHome}) {
            ASSERT_TRUE(QDir(f).removeRecursively());
            ASSERT_TRUE(QDir().mkpath(f));
        }
        c.Before();
        if (::testing::Test::HasFatalFailure())
            return;
        const TRun r = c.Killed();
        ASSERT_EQ(r.Code, -1) << "not killed: " << r.Err.toStdString();
        // Killed at the mark: the journal and the run's work folder are still there.
        ASSERT_FALSE(QDir(cache).entryList({QStringLiteral("journal_*")}, QDir::Files).isEmpty());
        ASSERT_FALSE(QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        const TRun next = Run(FSetup, {QStringLiteral("--unattended"), c.NextStart});
        EXPECT_EQ(next.Code, 1) << next.Err.toStdString();
        EXPECT_TRUE(next.Err.contains(QStringLiteral("not offered"))) << next.Err.toStdString();
        c.After();
        EXPECT_TRUE(QDir(cache).entryList({QStringLiteral("journal_*")}, QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty())
            << QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(QLatin1Char(' ')).toStdString();
    }
}

// An uninstall without "完全卸载" takes the product and leaves what the user keeps in its folder,
// whether it ends by itself (its helper removing the uninstaller afterwards) or is killed at its
// mark and finished by the next start.
TEST_F(EndToEnd, AnUninstallThatIsNotCompleteKeepsTheUsersData)
{
    const QString uninstaller = Install() + QStringLiteral("Uninstall1001.exe");
    const QMap<QString, QByteArray> mine = {{QStringLiteral("userdata/shop.db"), QByteArray("the shop's data")},
                                            {QStringLiteral("notes.txt"), QByteArray("my notes")}};
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed at its mark" : "ended by itself");
        TRun r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("install")});
        ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            write(Install() + it.key(), it.value());
        if (killed) {
            FEnv.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KV_KILL_AT_MARK));
            FEnv.insert(QStringLiteral("ASAN_OPTIONS"),
                        FEnv.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        }
        r = Run(uninstaller, {QStringLiteral("--unattended"), QStringLiteral("uninstall")});
        FEnv.remove(QStringLiteral("LD_PRELOAD"));
        if (killed) {
            ASSERT_EQ(r.Code, -1) << "not killed: " << r.Err.toStdString();
            r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("repair")});
            EXPECT_EQ(r.Code, 1) << r.Err.toStdString();
        } else {
            ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
        }
        WaitForTheHelper(uninstaller);
        EXPECT_FALSE(QFileInfo::exists(Install() + QStringLiteral("kve2eclient")));
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            EXPECT_EQ(readAll(Install() + it.key()), it.value()) << it.key().toStdString();
    }
}

// The installed uninstaller's complete uninstall, run by the programs: in a folder that held
// another program's files before the install it takes only what the install brought, and another
// folder its entry names keeps everything. An installer root of another account is refused.
TEST_F(EndToEnd, ACompleteUninstallTakesOnlyWhatTheInstallBroughtFromItsOwnFolder)
{
    write(Install() + QStringLiteral("OtherPOS/pos.db"), "another program's data");
    write(Install() + QStringLiteral("notes.txt"), "my notes");
    TRun r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("install")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString uninstaller = Install() + QStringLiteral("Uninstall1001.exe");
    ASSERT_TRUE(QFileInfo::exists(uninstaller));
    // What the client writes in a folder the install made.
    write(Install() + QStringLiteral("data/cache.tmp"), "cache");
    // Another folder the entry names: the product's file names, a copy of the mirror, the user's own.
    const QString other = FRoot + QStringLiteral("drive_c/Other/");
    write(other + QStringLiteral("kve2eclient"), "not the client");
    write(other + QStringLiteral("data/10001.dat"), "the user's");
    write(other + QStringLiteral("thesis.docx"), "thesis");
    ASSERT_TRUE(
        QFile::copy(Install() + QStringLiteral("Uninstall1001.dat"), other + QStringLiteral("Uninstall1001.dat")));
    os::Registry::SetStoreDir(FRoot + QStringLiteral("registry/"));
    ASSERT_TRUE(os::Registry::WriteValue(
        os::RegRoot::LocalMachine,
        QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{") + FGuid + QLatin1Char('}'),
        QStringLiteral("InstallLocation"), {os::RegType::String, QStringLiteral("C:\\Other\\")}, os::RegView::View64));
    os::Registry::SetStoreDir(QString());
    const QMap<QString, QString> otherBefore = tree(other);

    r = Run(uninstaller, {QStringLiteral("--unattended"), QStringLiteral("uninstall"), QStringLiteral("--complete")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    WaitForTheHelper(uninstaller);
    EXPECT_EQ(tree(other), otherBefore);
    QMap<QString, QString> left = tree(Install());
    EXPECT_EQ(left.keys(), (QStringList{QStringLiteral("OtherPOS"), QStringLiteral("OtherPOS/pos.db"),
                                        QStringLiteral("notes.txt")}));
    EXPECT_EQ(readAll(Install() + QStringLiteral("OtherPOS/pos.db")), QByteArray("another program's data"));
    EXPECT_EQ(readAll(Install() + QStringLiteral("notes.txt")), QByteArray("my notes"));
    NothingOutsideTouched();

    // A root another account owns: the installer stops and says why, and makes nothing there.
    if (::geteuid() != 0)
        return; // the owner check itself is tested with a faked owner in the os tests
    const QString theirs = D + QStringLiteral("tmp/theirs/");
    ASSERT_TRUE(QDir().mkpath(theirs));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 54321, 54321), 0);
    FEnv.insert(QStringLiteral("MIRNEL_ROOT"), theirs);
    r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("install")});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("54321")) && r.Err.contains(QDir::cleanPath(theirs)))
        << r.Err.toStdString();
    EXPECT_TRUE(QDir(theirs).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// A record edited by hand, run by the programs: the installed uninstaller's complete uninstall and
// its helper take nothing the record names outside the install folder, however it is spelt, and
// the engine log names each line they refused.
TEST_F(EndToEnd, ACompleteUninstallTakesNothingAnEditedRecordNamesOutsideTheInstallFolder)
{
    write(Install() + QStringLiteral("notes.txt"), "my notes");
    TRun r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("install")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString cache = FRoot + QStringLiteral("drive_c/ProgramData/KvInstCache/");
    const QString record = cache + QStringLiteral("record_") + FGuid + QStringLiteral(".txt");
    ASSERT_TRUE(QFileInfo::exists(record));
    const QString me = FRoot + QStringLiteral("drive_c/Users/me/");
    write(me + QStringLiteral("Linked/inner.txt"), "the user's");
    ASSERT_TRUE(QFile::link(me + QStringLiteral("Linked"), Install() + QStringLiteral("lnk")));
    const struct
    {
        const char *Kind;
        QString Line, Target;
    } cases[] = {
        {"D", me + QStringLiteral("Papers"), me + QStringLiteral("Papers/thesis.docx")},
        {"D", Install() + QStringLiteral("../../Users/me/Papers2"), me + QStringLiteral("Papers2/photo.jpg")},
        {"N", D + QStringLiteral("outside.txt"), D + QStringLiteral("outside.txt")},
        {"N", Install() + QStringLiteral("data/../../../Users/me/notes.txt"), me + QStringLiteral("notes.txt")},
        {"N", Install() + QStringLiteral("lnk/inner.txt"), me + QStringLiteral("Linked/inner.txt")},
        {"N", Install() + QStringLiteral("lnk/../list.txt"), me + QStringLiteral("list.txt")},
    };
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::Append));
    for (const auto &c : cases) {
        write(c.Target, "the user's");
        f.write(QByteArray(c.Kind) + '\t' + c.Line.toUtf8().toPercentEncoding() + '\n');
    }
    f.close();
    const QString uninstaller = Install() + QStringLiteral("Uninstall1001.exe");
    r = Run(uninstaller, {QStringLiteral("--unattended"), QStringLiteral("uninstall"), QStringLiteral("--complete")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    WaitForTheHelper(uninstaller);
    QString log;
    for (const QString &name : QDir(cache).entryList({QStringLiteral("*.log")}, QDir::Files))
        log += QString::fromUtf8(readAll(cache + name));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        EXPECT_EQ(readAll(c.Target), QByteArray("the user's"));
        EXPECT_TRUE(log.contains(QStringLiteral("安装记录中的路径不在安装目录内，不删除：") + c.Line));
    }
    EXPECT_EQ(tree(Install()).keys(), (QStringList{QStringLiteral("lnk"), QStringLiteral("notes.txt")}));
}

// A complete uninstall by the installed uninstaller, run by the programs, with a tmpfs and a bind
// mount of a folder of the same disk inside the install folder: both keep all they hold, and the
// folder itself stays around them while the rest of the product goes. The engine log names both.
TEST_F(EndToEnd, ACompleteUninstallKeepsEveryFileSystemMountedInTheInstallFolder)
{
    TRun r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("install")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString outside = D + QStringLiteral("tmp/outside/");
    write(outside + QStringLiteral("keep.txt"), "the user's");
    testsupport::TestMounts mounts;
    QString why;
    if (!mounts.Tmpfs(Install() + QStringLiteral("backup"), why))
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(mounts.Bind(outside, Install() + QStringLiteral("outside"), why)) << why.toStdString();
    write(Install() + QStringLiteral("backup/ledger.db"), "the ledger");
    const QString uninstaller = Install() + QStringLiteral("Uninstall1001.exe");
    r = Run(uninstaller, {QStringLiteral("--unattended"), QStringLiteral("uninstall"), QStringLiteral("--complete")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    WaitForTheHelper(uninstaller);
    EXPECT_EQ(readAll(Install() + QStringLiteral("backup/ledger.db")), QByteArray("the ledger"));
    EXPECT_EQ(readAll(Install() + QStringLiteral("outside/keep.txt")), QByteArray("the user's"));
    EXPECT_EQ(readAll(outside + QStringLiteral("keep.txt")), QByteArray("the user's"));
    EXPECT_EQ(tree(Install()).keys(), (QStringList{QStringLiteral("backup"), QStringLiteral("backup/ledger.db"),
                                                   QStringLiteral("outside"), QStringLiteral("outside/keep.txt")}));
    QString log;
    const QString cache = FRoot + QStringLiteral("drive_c/ProgramData/KvInstCache/");
    for (const QString &name : QDir(cache).entryList({QStringLiteral("*.log")}, QDir::Files))
        log += QString::fromUtf8(readAll(cache + name));
    for (const char *kept : {"backup", "outside"})
        EXPECT_TRUE(log.contains(QStringLiteral("挂载点或其他文件系统上的路径，不删除：") +
                                 QDir::cleanPath(Install() + QLatin1String(kept))))
            << kept;
}

// A folder that held the user's files before the install, with a line naming the folder itself
// added to the record: the installed uninstaller's complete uninstall, run by the programs, takes
// what the install brought and leaves the user's files.
TEST_F(EndToEnd, ACompleteUninstallKeepsTheUsersFilesThoughTheRecordNamesTheirFolder)
{
    write(Install() + QStringLiteral("exports/2026-12.csv"), "date,total\n");
    write(Install() + QStringLiteral("my-report.xlsx"), "the user's report");
    TRun r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("install")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QString record =
        FRoot + QStringLiteral("drive_c/ProgramData/KvInstCache/record_") + FGuid + QStringLiteral(".txt");
    ASSERT_TRUE(QFileInfo::exists(record));
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("D\t" + QDir::cleanPath(Install()).toUtf8().toPercentEncoding() + '\n');
    f.close();
    const QString uninstaller = Install() + QStringLiteral("Uninstall1001.exe");
    r = Run(uninstaller, {QStringLiteral("--unattended"), QStringLiteral("uninstall"), QStringLiteral("--complete")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    WaitForTheHelper(uninstaller);
    EXPECT_EQ(readAll(Install() + QStringLiteral("exports/2026-12.csv")), QByteArray("date,total\n"));
    EXPECT_EQ(readAll(Install() + QStringLiteral("my-report.xlsx")), QByteArray("the user's report"));
    EXPECT_EQ(tree(Install()).keys(), (QStringList{QStringLiteral("exports"), QStringLiteral("exports/2026-12.csv"),
                                                   QStringLiteral("my-report.xlsx")}));
}

namespace {

// The start time of a process in clock ticks since boot, as a service definition records it.
QString startTicks(qint64 aPid)
{
    const QByteArray line = readAll(QStringLiteral("/proc/%1/stat").arg(aPid));
    return QString::fromLatin1(line.mid(line.lastIndexOf(')') + 2).split(' ').value(19));
}

bool runs(qint64 aPid)
{
    const QByteArray line = readAll(QStringLiteral("/proc/%1/stat").arg(aPid));
    return !line.isEmpty() && line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// Every path below a folder given to another account, the folder too.
void giveAway(const QString &aFolder)
{
    for (QDirIterator it(aFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        ASSERT_EQ(::lchown(QFile::encodeName(it.next()).constData(), 54321, 54321), 0);
    ASSERT_EQ(::lchown(QFile::encodeName(aFolder).constData(), 54321, 54321), 0);
}

// The tree of a folder with each entry's owner: what another account finds in its home.
QMap<QString, QString> ownedTree(const QString &aFolder)
{
    QMap<QString, QString> t = tree(aFolder);
    for (auto it = t.begin(); it != t.end(); ++it) {
        struct stat st;
        ::lstat(QFile::encodeName(aFolder + it.key()).constData(), &st);
        it.value() += QStringLiteral(" uid %1 mode %2").arg(st.st_uid).arg(st.st_mode, 0, 8);
    }
    return t;
}

} // namespace

// Root started with another account's HOME (sudo -E, su -m), or with its XDG_CONFIG_HOME beside
// root's own HOME (su), run by the programs: the install starts the product's service by root's own
// definition, not by the account's (which names the account's script), the complete uninstall ends
// no process the account's definition names, and the account's home stays as it was, owners and
// modes too. With the account's HOME, root's own home is the one of its account's entry, which the
// test puts in a folder of its own for the programs it starts.
TEST_F(EndToEnd, RootKeepsToItsOwnConfigurationWhateverHomeOrXdgConfigHomeItIsStartedWith)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the home must really be another account's";
    FExtraConfig = QStringLiteral("[Oxadock_exec_1]\n{S1}=exec_type:8;is_service:1;service_name:KvE2ESvc;"
                                  "service_title:端到端服务;src_file:<app_path>kve2eclient;is_def_select:1;"
                                  "setup_style:1;\n"
                                  "[_exec_0]\n{S0}=exec_type:7;is_service:1;service_name:KvE2ESvc;"
                                  "src_file:<app_path>kve2eclient;setup_style:0001;\n");
    PackBoth();
    const QByteArray rootHome = QFile::encodeName(QDir::cleanPath(QString::fromLocal8Bit(::getpwuid(0)->pw_dir)));
    const QString ran = D + QStringLiteral("tmp/their-script-ran");
    // A process of root's that the account names as the service's.
    QProcess roots;
    roots.start(QStringLiteral("sleep"), {QStringLiteral("120")});
    ASSERT_TRUE(roots.waitForStarted(20000));
    struct TEnd
    {
        QProcess &P;
        std::function<void()> &Setup;
        ~TEnd()
        {
            Setup = {};
            P.kill();
            P.waitForFinished(5000);
        }
    } end{roots, FChildSetup};

    const struct
    {
        const char *Name;
        bool TheirHome; // else their XDG_CONFIG_HOME beside root's own HOME
    } cases[] = {{"their XDG_CONFIG_HOME beside root's HOME", false}, {"their HOME", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString theirs = D + QStringLiteral("theirs-%1/").arg(c.TheirHome);
        const QString own = D + QStringLiteral("roots-own-%1/").arg(c.TheirHome);
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
        const QString defs = theirs + QStringLiteral(".config/vantora/services.ini");
        write(theirs + QStringLiteral("svc.sh"), "#!/bin/sh\nid -u > '" + QFile::encodeName(ran) + "'\n", KExec);
        write(defs, "[KvE2ESvc]\nDisplayName=theirs\nBinaryPath=" + QFile::encodeName(theirs) +
                        "svc.sh\nAutoStart=1\nInteractive=0\nAccount=\nState=1\n");
        write(theirs + QStringLiteral(".config/vantora/dataprotect.key"), QByteArray(32, 'k'));
        write(theirs + QStringLiteral(".config/autostart/keep.desktop"), "[Desktop Entry]\n");
        ASSERT_TRUE(QDir().mkpath(theirs + QStringLiteral("Desktop")));
        ASSERT_TRUE(QDir().mkpath(theirs + QStringLiteral(".local/share/applications")));
        giveAway(theirs);
        FRoot = D + QStringLiteral("root-%1/").arg(c.TheirHome);
        FEnv.insert(QStringLiteral("MIRNEL_ROOT"), FRoot);
        for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DESKTOP_DIR"})
            FEnv.remove(QLatin1String(v));
        QString rootsConfig;
        if (c.TheirHome) {
            FEnv.insert(QStringLiteral("HOME"), theirs);
            // The programs see the folder of root's entry as a folder of the test's.
            const QByteArray bind = QFile::encodeName(own);
            FChildSetup = [bind, rootHome] {
                if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    ::mount(bind.constData(), rootHome.constData(), nullptr, MS_BIND, nullptr) != 0)
                    ::_exit(97);
            };
            if (Run(QStringLiteral("/bin/true"), {}).Code == 97) {
                FChildSetup = {};
                GTEST_SKIP() << "no mount namespace for root's own home";
            }
            rootsConfig = own + QStringLiteral(".config/vantora/");
        } else {
            FEnv.insert(QStringLiteral("HOME"), own);
            FEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), theirs + QStringLiteral(".config"));
            FChildSetup = {};
            rootsConfig = own + QStringLiteral(".config/vantora/");
        }
        const QMap<QString, QString> before = ownedTree(theirs);

        TRun r = Run(FSetup, {QStringLiteral("--unattended"), QStringLiteral("install")});
        ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(ran)) << readAll(ran).toStdString();
        EXPECT_EQ(ownedTree(theirs), before);
        const QByteArray mine = readAll(rootsConfig + QStringLiteral("services.ini"));
        EXPECT_TRUE(mine.contains("[KvE2ESvc]") && mine.contains(QFile::encodeName(Install() + "kve2eclient")))
            << mine.toStdString() << readAll(Install() + QStringLiteral("kvinstall.log")).toStdString();

        // The account now says the service runs as root's process.
        QFile::remove(defs);
        write(defs, "[KvE2ESvc]\nBinaryPath=" + QFile::encodeName(theirs) +
                        "svc.sh\nState=4\nPid=" + QByteArray::number(roots.processId()) +
                        "\nPidStart=" + startTicks(roots.processId()).toLatin1() + "\n");
        giveAway(theirs);
        const QMap<QString, QString> listed = ownedTree(theirs);
        const QString uninstaller = Install() + QStringLiteral("Uninstall1001.exe");
        r = Run(uninstaller,
                {QStringLiteral("--unattended"), QStringLiteral("uninstall"), QStringLiteral("--complete")});
        ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
        WaitForTheHelper(uninstaller);
        EXPECT_TRUE(runs(roots.processId()));
        EXPECT_FALSE(QFileInfo::exists(ran));
        EXPECT_EQ(ownedTree(theirs), listed);
    }
}

// The packer program as a packing person meets it: a configuration whose text could be read two
// ways is refused until its writing is named, whatever it says is checked, and its help names
// every option.
TEST(PackerProgram, NamesTheWritingOfItsConfigurationAndEveryOption)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    const QString config = QStringLiteral("[Main]\nAppGuid=ABC\nAppTitle=Kavo软件\nAppDefPath=C:\\Kavo软件\\Vantora\n");
    write(d + QStringLiteral("utf8.ini"), config.toUtf8());
    write(d + QStringLiteral("gbk.ini"), os::AnsiEncode(config));
    write(d + QStringLiteral("bom.ini"), QByteArray("\xEF\xBB\xBF") + config.toUtf8());
    write(d + QStringLiteral("ascii.ini"), "[Main]\nAppGuid=ABC\n");
    write(d + QStringLiteral("nogbk.ini"), (config + QStringLiteral("AppInstWord=安装完成 ✓\n")).toUtf8());
    const auto run = [&](const QStringList &aArgs) {
        QProcess p;
        p.start(QStringLiteral(KV_MIRNELPACK), aArgs);
        EXPECT_TRUE(p.waitForFinished(60000));
        TRun r;
        r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = QString::fromUtf8(p.readAllStandardOutput());
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    };
    struct Case
    {
        const char *Config, *Switch;
        int Code;
        const char *Says; // in the error text, or nothing for a packed installer
    } cases[] = {
        {"utf8.ini", nullptr, 1, "--utf8-config"},
        {"utf8.ini", "--utf8-config", 0, nullptr},
        {"bom.ini", nullptr, 0, nullptr},
        {"gbk.ini", nullptr, 0, nullptr},
        {"gbk.ini", "--gbk-config", 0, nullptr},
        {"ascii.ini", nullptr, 0, nullptr},
        {"gbk.ini", "--utf8-config", 1, "not UTF-8 text (line 3)"},
        {"utf8.ini", "--utf8-config --gbk-config", 1, "exclude each other"},
        {"nogbk.ini", "--utf8-config", 1, "GBK cannot hold (line 5)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Config) + " " + (c.Switch ? c.Switch : "-"));
        const QString out = d + QStringLiteral("setup");
        QFile::remove(out);
        QStringList args{QStringLiteral("--engine"), QStringLiteral(KV_MIRNEL),
                         QStringLiteral("--config"), d + QString::fromLatin1(c.Config),
                         QStringLiteral("--files"),  d,
                         QStringLiteral("--out"),    out};
        if (c.Switch)
            args << QString::fromLatin1(c.Switch).split(QLatin1Char(' '));
        const TRun r = run(args);
        EXPECT_EQ(r.Code, c.Code) << r.Err.toStdString();
        if (c.Says) {
            EXPECT_TRUE(r.Err.contains(QString::fromUtf8(c.Says))) << r.Err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(out));
            continue;
        }
        // The engine reads its configuration as GBK: the title comes out whole.
        QByteArray packed;
        ASSERT_TRUE(os::ReadResourceFrom(out, QStringLiteral("soft_config"), packed));
        QString text;
        ASSERT_TRUE(os::AnsiDecodeStrict(packed, text));
        if (QLatin1String(c.Config) != QLatin1String("ascii.ini")) {
            EXPECT_TRUE(text.contains(QStringLiteral("AppTitle=Kavo软件"))) << text.toStdString();
        }
    }
    const QStringList options = {
        QStringLiteral("--engine"),      QStringLiteral("--config"),     QStringLiteral("--files"),
        QStringLiteral("--out"),         QStringLiteral("--res"),        QStringLiteral("--empty-install-package"),
        QStringLiteral("--utf8-config"), QStringLiteral("--gbk-config"), QStringLiteral("--help")};
    const TRun help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.Code, 0) << help.Err.toStdString();
    const TRun none = run({});
    EXPECT_EQ(none.Code, 2);
    const TRun missing = run({QStringLiteral("--config")});
    EXPECT_EQ(missing.Code, 2);
    EXPECT_TRUE(missing.Err.contains(QStringLiteral("--config needs a value"))) << missing.Err.toStdString();
    for (const QString &o : options) {
        EXPECT_TRUE(help.Out.contains(o)) << o.toStdString();
        EXPECT_TRUE(none.Err.contains(o)) << o.toStdString();
    }
}
