/*
 * Runs the installer engine TkvApp inside a temporary folder that stands in for its Windows
 * drives. The fixture appends a configuration, archives and file lists to a dummy engine file and
 * points the resource reader at the result. TkvApp reads its configuration while it is
 * constructed, so packing has to come first. Archives are unpacked in the background: a test
 * starts the extraction, waits for the sign and only then asks for single files. The resource
 * file, the sleeper and the drive roots are process-wide settings, which TearDown puts back.
 */
#include "installer/AppUtil.h"
#include "installer/kvLangUtil.h"
#include "os/AnsiCodePage.h"
#include "os/Drives.h"
#include "os/Resources.h"
#include "tests/support/TestSupport.h"
#include "tools/packer/KvPacker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <zip.h>

using namespace mirnel;
namespace pk = mirnel::packer;

namespace {

// Pictures the engine hands over, recorded.
struct FakeImage : TkvImage
{
    QStringList Files;
    QList<QPair<QByteArray, QByteArray>> Data;
    bool LoadFile(const QString &aFile, bool aTransparent) override
    {
        // The letter records the transparency flag next to the path, so one string comparison
        // checks both.
        Files << aFile + (aTransparent ? QStringLiteral(" T") : QStringLiteral(" O"));
        return true;
    }
    bool LoadData(const QByteArray &aData, const char *aFormat) override
    {
        // Recorded before the answer is given, so refused attempts count too; a single entry means
        // the first format offered was accepted.
        Data << qMakePair(aData, QByteArray(aFormat));
        return QByteArray(aFormat) == "PNG" && aData.startsWith("\x89PNG");
    }
};

// The paths on D: are only names: the packer looks for their files below the test's files folder.
// Chinese names and text are here so that the ANSI conversion is exercised as well.
const char *const KConfig = R"([Main]
AppGuid={5D2E7C1A-3B4F-4A60-8E9D-0F1A2B3C4D5E}
AppTitle=Vantora
AppName=vantora
AppVersion=2.1
AppCompany=Kavo
AppDefPath=C:\Kavo\Vantora
AppAgreementFile=D:\build\app\协议.txt
AppInstalSliderImgtime=100
AppSkin=blue.ini
[module]
Oxadock=网店助手;can_select:1;setup:1;
Docs=文档;can_select:0;setup:1;
[Oxadock_filegroup]
filegroup1=group_id:g1;
[g1_files]
D:\build\Vantora\Vantora.exe;subfolder_id:1;=dst_path:<app_path>;
D:\build\Vantora\数据\99999.dat;subfolder_id:2;=dst_path:<app_path>data\;
[slider_imgs]
slider_img1=D:\build\app\s1.png
slider_img2=D:\build\app\s2.jpg
[app_res]
res_inst_back_img=D:\build\app\back.png
res_insted_back_img=D:\build\app\done.jpg
)";

// A program folder, an installer root and an installer packed from a configuration and files.
class Engine : public ::testing::Test
{
protected:
    // The folder mirnel/drive_c below it plays drive C:, so what the engine writes can be checked
    // as ordinary files.
    testsupport::TempProgramDir FDir;
    QString FInstaller;

    void SetUp() override
    {
        // Waits pass quickly; the extraction threads still get the time they need.
        TkvLib::SetSleeper([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        // Only the path is set here; Pack or PackRaw creates the file.
        FInstaller = FDir.File(QStringLiteral("Mirnel"));
    }
    void TearDown() override
    {
        TkvLib::SetSleeper(nullptr);
        os::SetResourceFileOverride(QString());
        os::SetDriveRootsOverride({});
    }
    void File(const QString &aRel, const QByteArray &aData) const { FDir.WriteFile(aRel, aData); }
    // The engine file the resources are appended to.
    QString EngineFile() const
    {
        const QString e = FDir.File(QStringLiteral("engine.bin"));
        // Plain filler is enough, because the engine runs inside the test process and only the
        // appended resources are read from this file.
        if (!QFileInfo::exists(e))
            FDir.WriteFile(QStringLiteral("engine.bin"), QByteArray(4096, 'E'));
        return e;
    }
    // Packs aConfig with whatever already lies under files, so a test writes its source files
    // first.
    void Pack(const QByteArray &aConfig)
    {
        FDir.WriteFile(QStringLiteral("soft_config.ini"), aConfig);
        pk::TPackOptions o;
        o.Engine = EngineFile();
        o.Config = FDir.File(QStringLiteral("soft_config.ini"));
        o.Files = FDir.File(QStringLiteral("files"));
        o.Output = FInstaller;
        File(QStringLiteral("res/blue.ini"), "[KvSkin]\r\n");
        File(QStringLiteral("res/logo.png"), "\x89PNG logo");
        o.Resources << qMakePair(QStringLiteral("app_skin"), FDir.File(QStringLiteral("res/blue.ini")))
                    << qMakePair(QStringLiteral("APP_LOGO_DEF"), FDir.File(QStringLiteral("res/logo.png")));
        QString erro;
        ASSERT_TRUE(pk::Pack(o, erro)) << erro.toStdString();
        // Set last: a TkvApp constructed from here on reads its resources from the new installer.
        os::SetResourceFileOverride(FInstaller);
    }
    void PackStandard()
    {
        // A source lies at its configured path without the drive: D:\build\app\s1.png is taken
        // from files/build/app/s1.png.
        File(QStringLiteral("files/build/Vantora/Vantora.exe"), "client program");
        File(QStringLiteral("files/build/Vantora/数据/99999.dat"), "scripts");
        File(QStringLiteral("files/build/app/协议.txt"), os::AnsiEncode(QStringLiteral("用户协议")));
        File(QStringLiteral("files/build/app/s1.png"), "png one");
        File(QStringLiteral("files/build/app/s2.jpg"), "jpg two");
        File(QStringLiteral("files/build/app/back.png"), "back");
        File(QStringLiteral("files/build/app/done.jpg"), "done");
        {
            // The fixed time gives the extraction test a known value to compare with. The block
            // closes the file before Pack reads it.
            QFile f(FDir.File(QStringLiteral("files/build/Vantora/Vantora.exe")));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(QDateTime(QDate(2018, 12, 21), QTime(18, 12, 36)), QFileDevice::FileModificationTime);
        }
        Pack(os::AnsiEncode(QString::fromUtf8(KConfig)));
    }
    // An installer whose install package and list are given as they stand.
    void PackRaw(const QList<pk::TPackEntry> &aEntries, const QString &aList, const QByteArray &aZip = QByteArray())
    {
        QByteArray zip = aZip;
        // A null archive asks for one built from aEntries. Any other is packed byte for byte and
        // aEntries is ignored, which lets a test hand in a damaged zip.
        if (zip.isNull()) {
            QString erro;
            ASSERT_TRUE(pk::WriteZip(FDir.File(QStringLiteral("raw.zip")), aEntries, erro)) << erro.toStdString();
            QFile f(FDir.File(QStringLiteral("raw.zip")));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            zip = f.readAll();
        }
        // QFile::copy does not overwrite, so the installer of an earlier round has to go first;
        // several tests pack once per case.
        QFile::remove(FInstaller);
        QFile::copy(EngineFile(), FInstaller);
        QString erro;
        // AppDefPath fixes the install folder at C:\Kavo\Vantora, which the target paths of the
        // tests below rely on.
        ASSERT_TRUE(os::AppendResources(FInstaller,
                                        {{QStringLiteral("soft_config"),
                                          QByteArray("[Main]\r\nAppTitle=Vantora\r\nAppDefPath=C:\\Kavo\\Vantora\r\n")},
                                         {QStringLiteral("soft_pack_files"), zip},
                                         {QStringLiteral("soft_pack_files_cfg"), os::AnsiEncode(aList)}},
                                        erro));
        os::SetResourceFileOverride(FInstaller);
    }
    static void WaitSign(TkvApp &aApp)
    {
        // 5000 turns of at least 1 ms give the threads five seconds or more before the check
        // fails. The loop sleeps by itself, so the shortened sleeper of SetUp does not cut that
        // time.
        for (int i = 0; i < 5000 && aApp.Sign().GetValue() < 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(aApp.Sign().GetValue(), 2);
    }
    // C("Kavo/a.txt") is the real path of the engine's C:\Kavo\a.txt.
    QString C(const QString &aRel) const { return FDir.File(QStringLiteral("mirnel/drive_c/")) + aRel; }
    // Every file under the test folder, to see that nothing landed where it should not.
    QStringList AllFiles() const
    {
        QStringList list;
        TkvLib::ListFiles(list, FDir.Path());
        return list;
    }
};

} // namespace

TEST_F(Engine, APackedInstallerComesOutIntoItsWorkFolder)
{
    PackStandard();
    // Declared outside the block because the folder is checked again after the engine's destructor
    // has run.
    QString work;
    {
        TkvApp app;
        work = os::LocalPath(app.WorkPath);
        // A private work folder whose name cannot be guessed from the run id alone.
        ASSERT_TRUE(
            app.WorkPath.startsWith(QStringLiteral("C:\\ProgramData\\KvInstCache\\") + app.RunId + QLatin1Char('_')));
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(work).constData(), &st), 0);
        // The mask drops the file type bits. What remains, 0700, lets only the owner list, enter
        // or write the folder.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("kvinst.ini")));
        EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("blue.ini"))); // the skin file of AppSkin

        EXPECT_EQ(app.AppTitle, QStringLiteral("Vantora"));
        // The configuration sets no such id, so 1001 comes from the engine itself.
        EXPECT_EQ(app.AppId, QStringLiteral("1001"));
        // Configured as 100, yet 300 comes back: the engine does not take so short a time as it
        // stands.
        EXPECT_EQ(app.AppInstalSliderImgtime, 300);
        EXPECT_EQ(app.Mode, TkvApp::mInstall);
        EXPECT_EQ(app.InstallPath, QStringLiteral("C:\\Kavo\\Vantora\\"));
        EXPECT_EQ(app.ExtractPath, QStringLiteral("C:\\Kavo\\Vantora\\temp\\"));
        EXPECT_EQ(app.Modules.size(), 2);
        // Oxadock has can_select:1 and Docs can_select:0, so one of the two modules counts.
        EXPECT_EQ(app.CountSelectableModules(), 1);
        EXPECT_TRUE(app.AppGuid.startsWith(QLatin1Char('{')));

        // The engine begins to unpack its own package without being told to, so the test has to
        // wait before it opens that archive.
        WaitSign(app);
        EXPECT_EQ(app.Sign().GetValue(), 2);
        QString erro;
        ASSERT_TRUE(app.OpenAppZip(erro)) << erro.toStdString();
        app.PreloadSlideImages();
        EXPECT_EQ(FDir.ReadFile(QStringLiteral("x")), QString());
        // 7 is the length of "png one", so the slide came out whole.
        EXPECT_EQ(QFile(work + QStringLiteral("s1.png")).size(), 7);
        EXPECT_TRUE(QFileInfo::exists(work + QStringLiteral("s2.jpg")));
        EXPECT_EQ(app.SlideKey(2), QStringLiteral("slider_img2"));
        app.LoadAgreement();
        EXPECT_EQ(app.Agreement, QStringLiteral("用户协议"));
        // The agreement is kept as text in the engine; no file of it may stay in the work folder.
        EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("vantora_Agreement.txt")));

        FakeImage img, logo;
        // The start page's picture is a resource of its own, the others come from the package.
        EXPECT_TRUE(app.LoadImage(&img, QStringLiteral("app_res"), QStringLiteral("res_inst_back_img"), false, false));
        EXPECT_EQ(img.Files, QStringList{work + QStringLiteral("back.png T")});
        EXPECT_TRUE(app.LoadImage(&img, QStringLiteral("app_res"), QStringLiteral("res_insted_back_img"), true, false));
        // The fourth argument decides the letter: false gave T above, true gives O here. A key
        // that the configuration lacks makes LoadImage return false.
        EXPECT_EQ(img.Files.last(), work + QStringLiteral("done.jpg O"));
        EXPECT_FALSE(app.LoadImage(&img, QStringLiteral("app_res"), QStringLiteral("res_none"), true, false));
        app.LoadAppLogo(logo);
        ASSERT_EQ(logo.Data.size(), 1);
        EXPECT_EQ(logo.Data.at(0).second, QByteArray("PNG"));

        // The install package: each file to the extraction folder or a given target, MD5 checked,
        // with the time of the package list.
        app.StartPackExtraction();
        WaitSign(app);
        QString target;
        // With an empty target the engine picks the place and returns it in target. The third
        // argument decides the name: false joins the source path into build_Vantora_Vantora.exe,
        // true uses the bare file name, which keeps files of the same name apart only in the first
        // case.
        ASSERT_TRUE(
            app.ExtractPackFile(erro, QStringLiteral("D:\\build\\Vantora\\Vantora.exe"), false, QString(), target))
            << erro.toStdString();
        EXPECT_EQ(target, QStringLiteral("C:\\Kavo\\Vantora\\temp\\build_Vantora_Vantora.exe"));
        QFile placed(C(QStringLiteral("Kavo/Vantora/temp/build_Vantora_Vantora.exe")));
        ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
        EXPECT_EQ(placed.readAll(), QByteArray("client program"));
        EXPECT_EQ(QFileInfo(placed).lastModified(), QDateTime(QDate(2018, 12, 21), QTime(18, 12, 36)));
        // A target filled in beforehand is used as it stands. The source is asked for in lower
        // case although the list has capitals, so the lookup must ignore case.
        target = QStringLiteral("C:\\Kavo\\Vantora\\data\\99999.dat");
        ASSERT_TRUE(
            app.ExtractPackFile(erro, QStringLiteral("d:\\build\\vantora\\数据\\99999.dat"), true, QString(), target))
            << erro.toStdString();
        EXPECT_EQ(QFile(C(QStringLiteral("Kavo/Vantora/data/99999.dat"))).size(), 7);

        app.WriteLog(QStringLiteral("安装"), QStringLiteral("Vantora.exe"));
        // Two logs are expected: one in the install folder and one directly in the cache folder,
        // outside the work folder that goes away with the engine.
        EXPECT_TRUE(QFileInfo::exists(C(QStringLiteral("Kavo/Vantora/kvinstall.log"))));
        EXPECT_TRUE(QFileInfo::exists(C(QStringLiteral("ProgramData/KvInstCache/")) + QStringLiteral("engine.log")) ||
                    !QDir(C(QStringLiteral("ProgramData/KvInstCache"))).entryList({QStringLiteral("*.log")}).isEmpty());
    }
    // Nothing of the work folder survives the engine.
    EXPECT_FALSE(QFileInfo::exists(work));
}

TEST_F(Engine, DefaultsWithoutAConfiguration)
{
    PackRaw({}, QString());
    os::SetResourceFileOverride(EngineFile()); // no resources at all
    {
        TkvApp app;
        EXPECT_EQ(app.AppTitle, QStringLiteral("Kavoro软件"));
        EXPECT_EQ(app.AppSkin, QStringLiteral("Skyblue"));
        EXPECT_EQ(app.Mode, TkvApp::mInstall);
        // No drive D: the first writable drive from C:.
        EXPECT_EQ(app.InstallPath, QStringLiteral("C:\\Kavo软件\\Kavoro软件\\"));
        EXPECT_EQ(app.SysPath, QStringLiteral("C:\\Windows\\system32\\"));
        // The sign reaches 2 even with nothing to unpack; the failure shows only when the archive
        // is opened.
        WaitSign(app);
        QString erro;
        EXPECT_FALSE(app.OpenAppZip(erro));
        // Built from the same language ids the engine uses, so the check does not depend on the
        // wording of the texts.
        EXPECT_EQ(erro, KvLang->GetText(QStringLiteral("IDS_OUTPUT,IDS_INSTALL,IDS_PACKAGE,IDS_FIALED")) +
                            QStringLiteral(",请重试..."));
    }
    // A drive exists for the engine once its folder does. The install path is chosen during
    // construction, so a second TkvApp is needed to see the change.
    QDir().mkpath(FDir.File(QStringLiteral("mirnel/drive_d")));
    TkvApp app;
    EXPECT_EQ(app.InstallPath, QStringLiteral("D:\\Kavo软件\\Kavoro软件\\"));
}

TEST_F(Engine, PlaceholdersAndInstallFolders)
{
    PackStandard();
    TkvApp app;
    // The rows show when a path is tidied. A folder gets a closing backslash, a name with an
    // extension does not. InstallPath already ends in a backslash, so the one after <app_path> in
    // the third row is folded away, while the doubled one in the fourth stays because that text
    // has no placeholder.
    struct Case
    {
        const char *In, *Out;
    } cases[] = {
        {"<APP_path>bin", "C:\\Kavo\\Vantora\\bin\\"},
        {"<APP_PATH>bin", "<APP_PATH>bin"}, // the guard compares with case
        {"<app_path>\\x.exe", "C:\\Kavo\\Vantora\\x.exe"},
        {"a\\\\b", "a\\\\b"},
        {"<sys_path>drivers", "C:\\Windows\\system32\\drivers\\"},
        {"<program_path>Kavo", "C:\\Program Files\\Kavo\\"},
        {"<program64_path>", "C:\\Program Files (x86)\\"},
        {"<desktop_path>Vantora.lnk", "C:\\Users\\Public\\Desktop\\Vantora.lnk"},
        {"<start_menu_path>", "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(app.ExpandPathMacros(QString::fromUtf8(c.In)), QString::fromUtf8(c.Out)) << c.In;
    // Placeholders in capitals are left in the text here as well.
    EXPECT_EQ(app.ExpandAppMacros(QStringLiteral("<app_title> <app_version> <app_company> <APP_NAME>")),
              QStringLiteral("Vantora 2.1 Kavo <APP_NAME>"));

    // No drive E: is created, so its rows are decided by name alone: the root and the folder that
    // default paths begin with get Vantora appended, while Tools is taken as it is.
    struct Folder
    {
        const char *In, *Out;
    } folders[] = {
        {"E:\\", "E:\\Vantora\\"},
        {"E:\\Kavo软件", "E:\\Kavo软件\\Vantora\\"},
        {"E:\\Tools\\", "E:\\Tools\\"},
        // A folder that holds other things gets the product's own folder; one that holds an
        // installation of it, or is already its folder, or is empty, is used as it is.
        {"C:\\Shop", "C:\\Shop\\Vantora\\"},
        {"C:\\ProgramData\\", "C:\\ProgramData\\Vantora\\"},
        {"C:\\Installed\\", "C:\\Installed\\"},
        {"C:\\Old\\Vantora", "C:\\Old\\Vantora\\"},
        {"C:\\Empty\\", "C:\\Empty\\"},
        {"C:\\Kavo\\Vantora\\", "C:\\Kavo\\Vantora\\"},
        {"C:\\Program Files", "C:\\Program Files\\Vantora\\"},
    };
    // These files are written after the engine was constructed but before the loop, because
    // SetInstallPath looks at the disk when it is called. Uninstall1001.dat carries the engine's
    // AppId 1001 in its name and belongs to the installation that makes C:\Installed usable
    // unchanged.
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Shop/OtherPOS/pos.db"), "pos");
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Shop/notes.txt"), "notes");
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Installed/Uninstall1001.dat"), "[Uninstall]");
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Installed/Vantora"), "client");
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Old/Vantora/log/old.log"), "log");
    QDir().mkpath(C(QStringLiteral("Empty")));
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Kavo/Vantora/userdata/shop.db"),
                   "the shop's"); // the configured folder
    for (const Folder &f : folders) {
        app.SetInstallPath(QString::fromUtf8(f.In));
        EXPECT_EQ(app.InstallPath, QString::fromUtf8(f.Out)) << f.In;
        // The extraction folder must follow each change, or files would still be unpacked below
        // the former install folder.
        EXPECT_EQ(app.ExtractPath, QString::fromUtf8(f.Out) + QStringLiteral("temp\\"));
    }
    EXPECT_EQ(app.ShortPath(QStringLiteral("C:\\Program Files\\Vantora\\bin\\a.dll")), QStringLiteral("bin\\a.dll"));
    // The folder is only checked: the run makes it.
    EXPECT_TRUE(app.PreparePath(QStringLiteral("C:\\Apps\\Vantora\\")));
    EXPECT_FALSE(QFileInfo::exists(C(QStringLiteral("Apps"))));
    // No folder was made for drive Q:, so a path on it is refused.
    EXPECT_FALSE(app.PreparePath(QStringLiteral("Q:\\Apps\\")));
}

namespace {

struct Hostile
{
    const char *Name;
    const char *Entry;   // the entry in the zip
    const char *ZipFile; // its "zipfile:" in the list
    bool WrongMd5;
    const char *Target; // a given target, or none
    const char *Expect; // a piece of the error text
};

} // namespace

TEST_F(Engine, HostilePackagesAreRefusedAndWriteNothingOutside)
{
    // Three kinds of refusal: entries that do not stay below the archive's root, content that does
    // not match its MD5, and targets that climb or name a drive that does not exist. The first row
    // goes down one folder and up four, ending three levels above the root. Each row expects its
    // own message, so a refusal for some other reason does not pass.
    const Hostile cases[] = {
        {"DotDotEntry", "inst_files/../../../../evil.txt", "C:\\KvPack\\inst_files\\..\\..\\..\\..\\evil.txt", false,
         nullptr, "文件路径超出了安装包"},
        {"AbsoluteEntry", "/tmp/evil.txt", "/tmp/evil.txt", false, nullptr, "文件路径超出了安装包"},
        {"DriveEntry", "C:/evil.txt", "C:\\evil.txt", false, nullptr, "文件路径超出了安装包"},
        {"WrongMd5", "inst_files/a.txt", "C:\\KvPack\\inst_files\\a.txt", true, nullptr, "MD5校验失败"},
        {"TargetClimbs", "inst_files/a.txt", "C:\\KvPack\\inst_files\\a.txt", false, "C:\\..\\..\\evil.txt",
         "目标路径无效"},
        {"TargetOnUnknownDrive", "inst_files/a.txt", "C:\\KvPack\\inst_files\\a.txt", false, "Q:\\evil.txt",
         "目标路径无效"},
    };
    for (const Hostile &c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray data = "payload";
        // The wrong digest is that of "other", while the archive holds "payload".
        const QString line =
            pk::PackageListLine(QStringLiteral("D:\\src\\a.txt"), QString::fromUtf8(c.ZipFile),
                                c.WrongMd5 ? QByteArray("other") : data, QDateTime(QDate(2020, 1, 2), QTime(3, 4, 6)));
        PackRaw({{QString::fromUtf8(c.Entry), data, QDateTime()}}, line + QStringLiteral("\r\n"));
        // Taken after packing and before the engine starts, so the test's own files do not count
        // as new.
        const QStringList before = AllFiles();
        TkvApp app;
        app.StartPackExtraction();
        WaitSign(app);
        QString erro, target = c.Target ? QString::fromUtf8(c.Target) : QString();
        EXPECT_FALSE(
            app.ExtractPackFile(erro, QStringLiteral("D:\\src\\a.txt"), true, QStringLiteral("安装："), target));
        // The fourth argument of ExtractPackFile is the caller's prefix and has to lead the
        // message.
        EXPECT_TRUE(erro.startsWith(QStringLiteral("安装：文件"))) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.Expect))) << erro.toStdString();
        // Only the engine's own work files and logs appeared.
        for (const QString &f : AllFiles()) {
            if (!before.contains(f)) {
                EXPECT_TRUE(f.contains(QStringLiteral("KvInstCache")) || f.endsWith(QStringLiteral(".log")))
                    << f.toStdString();
            }
        }
        // This path lies outside the test folder, where AllFiles would not see it.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil.txt")));
    }
}

TEST_F(Engine, ALinkInsideTheExtractionFolderIsNotFollowed)
{
    const QByteArray data = "payload";
    PackRaw({{QStringLiteral("inst_files/a.txt"), data, QDateTime()}},
            pk::PackageListLine(QStringLiteral("D:\\src\\a.txt"), QStringLiteral("C:\\KvPack\\inst_files\\a.txt"), data,
                                QDateTime(QDate(2020, 1, 2), QTime(3, 4, 6))));
    TkvApp app;
    QDir().mkpath(C(QStringLiteral("Kavo/Vantora/temp")));
    QDir().mkpath(FDir.File(QStringLiteral("elsewhere")));
    // One link replaces a folder on the way to a target, the other a target file itself. b.txt
    // does not exist, so writing through the second link would create it and the last check would
    // notice.
    QFile::link(FDir.File(QStringLiteral("elsewhere")), C(QStringLiteral("Kavo/Vantora/temp/sub")));
    QFile::link(FDir.File(QStringLiteral("elsewhere/b.txt")), C(QStringLiteral("Kavo/Vantora/temp/a.txt")));
    app.StartPackExtraction();
    WaitSign(app);
    QString erro, target;
    // With an empty target the engine chooses temp\a.txt, which is the file link.
    EXPECT_FALSE(app.ExtractPackFile(erro, QStringLiteral("D:\\src\\a.txt"), true, QString(), target));
    EXPECT_TRUE(erro.contains(QStringLiteral("目标路径无效"))) << erro.toStdString();
    // Now the last part of the path is an ordinary name, but the folder above it is the link.
    target = QStringLiteral("C:\\Kavo\\Vantora\\temp\\sub\\a.txt");
    EXPECT_FALSE(app.ExtractPackFile(erro, QStringLiteral("D:\\src\\a.txt"), true, QString(), target));
    EXPECT_TRUE(QDir(FDir.File(QStringLiteral("elsewhere"))).isEmpty());
}

TEST_F(Engine, ALinkEntryAndATruncatedZipAreRefused)
{
    // A zip whose entry is a symbolic link.
    const QString zipFile = FDir.File(QStringLiteral("link.zip"));
    int code = 0;
    // The archive is built with libzip directly, because the entry needs Unix attributes.
    zip_t *z = zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    // libzip reads the buffer only in zip_close, so it has to live until then; the final 0 below
    // tells libzip not to free it. Leaving out the closing zero makes the content 11 bytes.
    static const char target[] = "/etc/passwd";
    zip_source_t *src = zip_source_buffer(z, target, sizeof target - 1, 0);
    const zip_int64_t i = zip_file_add(z, "inst_files/a.txt", src, 0);
    ASSERT_GE(i, 0);
    // The Unix mode belongs in the upper 16 bits of the external attributes, hence the shift;
    // S_IFLNK in it makes the entry a link.
    zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    // The file is written only here, so it must not be read earlier.
    ASSERT_EQ(zip_close(z), 0);
    QFile zf(zipFile);
    ASSERT_TRUE(zf.open(QIODevice::ReadOnly));
    const QByteArray linkZip = zf.readAll();
    // The digest matches the entry's content, so a refusal cannot come from the MD5 check.
    const QString list =
        pk::PackageListLine(QStringLiteral("D:\\src\\a.txt"), QStringLiteral("C:\\KvPack\\inst_files\\a.txt"),
                            QByteArray(target), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 6)));
    {
        PackRaw({}, list, linkZip);
        TkvApp app;
        app.StartPackExtraction();
        WaitSign(app);
        QString erro, out;
        EXPECT_FALSE(app.ExtractPackFile(erro, QStringLiteral("D:\\src\\a.txt"), true, QString(), out));
        EXPECT_TRUE(erro.contains(QStringLiteral("链接"))) << erro.toStdString();
    }
    {
        // Cut off before its directory: the package does not open, and says why.
        PackRaw({}, list, linkZip.left(linkZip.size() - 30));
        TkvApp app;
        app.StartPackExtraction();
        WaitSign(app);
        QString erro, out;
        // A zip is found from its end: the closing record of 22 bytes leads to the directory, and
        // the 30 bytes cut off include it.
        EXPECT_FALSE(app.OpenPackZip(erro));
        EXPECT_FALSE(erro.isEmpty());
        // Asking for a file although the package never opened must fail with a message about
        // reading the package.
        EXPECT_FALSE(app.ExtractPackFile(erro, QStringLiteral("D:\\src\\a.txt"), true, QString(), out));
        EXPECT_TRUE(erro.startsWith(KvLang->GetText(QStringLiteral("IDS_READ,IDS_INSTALL,IDS_PACKAGE,IDS_FIALED"))))
            << erro.toStdString();
    }
}

// A package whose directory lies about an entry's size: the error names the real reason, not
// libzip's "No error" or "No such file".
TEST_F(Engine, ADamagedEntrySizeIsNamedAsSuch)
{
    const QByteArray data(1200, 'x');
    QString erro;
    ASSERT_TRUE(pk::WriteZip(FDir.File(QStringLiteral("ok.zip")),
                             {{QStringLiteral("inst_files/a.txt"), data, QDateTime()}}, erro));
    QFile zf(FDir.File(QStringLiteral("ok.zip")));
    ASSERT_TRUE(zf.open(QIODevice::ReadOnly));
    const QByteArray good = zf.readAll();
    // The archive has one entry, so the first local header mark and the first directory mark both
    // belong to it.
    const qsizetype local = good.indexOf("PK\x03\x04"), central = good.indexOf("PK\x01\x02");
    ASSERT_GE(local, 0);
    ASSERT_GT(central, local);
    // The uncompressed size, in the local and the central header.
    const auto withSize = [&](quint32 aSize) {
        // Each case patches a fresh copy. Zip numbers are stored low byte first: 1250 is 0x04E2
        // and becomes E2 04 00 00, at offset 22 of the local header and 24 of the central one.
        QByteArray z = good;
        for (const qsizetype at : {local + 22, central + 24})
            for (int b = 0; b < 4; ++b)
                z[at + b] = char((aSize >> (8 * b)) & 0xFF);
        return z;
    };
    const QString list =
        pk::PackageListLine(QStringLiteral("D:\\src\\a.txt"), QStringLiteral("C:\\KvPack\\inst_files\\a.txt"), data,
                            QDateTime(QDate(2020, 1, 2), QTime(3, 4, 6)));
    // 1250 is declared for 1200 real bytes, so the data ends 50 bytes early. 0xFFFFFFFF says that
    // the true size stands in a separate 64-bit record, which this entry does not have.
    struct Case
    {
        const char *Name;
        quint32 Size;
        const char *Reason;
    } cases[] = {
        {"shorter than declared", 1250, "数据不完整"},
        {"a 64-bit size without its record", 0xFFFFFFFFu, "大小无效"},
    };
    for (const Case &c : cases) {
        PackRaw({}, list, withSize(c.Size));
        TkvApp app;
        app.StartPackExtraction();
        WaitSign(app);
        QString out;
        // erro is shared by the whole test, so a former text must not satisfy the checks of this
        // case.
        erro.clear();
        EXPECT_FALSE(app.ExtractPackFile(erro, QStringLiteral("D:\\src\\a.txt"), true, QString(), out)) << c.Name;
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.Reason))) << c.Name << ": " << erro.toStdString();
        EXPECT_FALSE(erro.contains(QLatin1String("No error")) || erro.contains(QLatin1String("No such file")))
            << c.Name << ": " << erro.toStdString();
    }
}

namespace {

QByteArray bytesOf(const QString &aFile)
{
    QFile f(aFile);
    // A file that cannot be opened gives an empty array, so a comparison with the expected bytes
    // fails instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// An entry comes out a piece at a time straight into a file beside its target, its digest taken
// on the way: only a whole and checked file replaces the target, and nothing is left beside it.
TEST_F(Engine, AnEntryComesOutPieceByPieceAndKeepsItsDigestCheck)
{
    // 3 MiB is three times the largest piece allowed below and divides by 4, so filling it as
    // 32-bit words leaves no byte unset. The fixed seed gives the same data on each run.
    QByteArray data(3 << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    // Into its own place, or as the run's copy in the extraction folder.
    const struct
    {
        const char *Name;
        bool RightDigest;
        const char *Folder;
    } cases[] = {{"right digest", true, "Kavo/Vantora"},
                 {"wrong digest", false, "Kavo/Vantora"},
                 {"right digest, a copy", true, "Kavo/Vantora/temp"},
                 {"wrong digest, a copy", false, "Kavo/Vantora/temp"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = QString::fromLatin1(c.Folder);
        // The wrong digest is taken without the last byte of the data, so the mismatch can be
        // known only after the whole entry has been read.
        PackRaw({{QStringLiteral("inst_files/big.bin"), data, QDateTime()}},
                pk::PackageListLine(
                    QStringLiteral("D:\\src\\big.bin"), QStringLiteral("C:\\KvPack\\inst_files\\big.bin"),
                    c.RightDigest ? data : data.left(data.size() - 1), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 6))));
        // A file already at the target shows whether it was replaced or left alone.
        File(QStringLiteral("mirnel/drive_c/") + folder + QStringLiteral("/big.bin"), "the old file");
        TkvApp app;
        QList<qint64> written;
        // The callback receives the running total, not the size of a step; the loop below takes
        // differences to get the pieces.
        app.OnExtracted = [&](qint64 aWritten) {
            written << aWritten;
        };
        app.StartPackExtraction();
        WaitSign(app);
        QString erro, target = QStringLiteral("C:\\") + QString(folder).replace(QLatin1Char('/'), QLatin1Char('\\')) +
                               QStringLiteral("\\big.bin");
        EXPECT_EQ(app.ExtractPackFile(erro, QStringLiteral("D:\\src\\big.bin"), true, QString(), target), c.RightDigest)
            << erro.toStdString();
        // Never more than a piece in hand.
        qint64 last = 0;
        for (const qint64 n : written) {
            EXPECT_LE(n - last, 1 << 20);
            last = n;
        }
        // 3 MiB in steps of at most 1 MiB needs three reports or more. The full total is reached
        // even with a wrong digest, since the verdict comes after the last piece.
        EXPECT_GT(written.size(), 2);
        EXPECT_EQ(last, data.size());
        EXPECT_EQ(bytesOf(C(folder + QStringLiteral("/big.bin"))), c.RightDigest ? data : QByteArray("the old file"));
        // Hidden files are listed too, so a temporary file with a leading dot would show up.
        // Folders are not, so temp does not disturb the check in its parent.
        EXPECT_EQ(QDir(C(folder)).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.bin")});
        if (!c.RightDigest) {
            EXPECT_TRUE(erro.contains(QStringLiteral("MD5校验失败"))) << erro.toStdString();
        }
    }
}

// A product may carry a file of more than 1 GiB (here a hole on disk that compresses to little).
TEST_F(Engine, AnEntryOfMoreThanOneGibibyteIsExtracted)
{
    // 1073741824 + 4096 = 1073745920 bytes, just past 1 GiB; the shift is done in 64 bits.
    const qint64 size = (qint64(1) << 30) + 4096;
    const QString zeros = QStringLiteral("e05e5bb07c97fc74d0bd6bb64948bdf3"); // the MD5 of that many zero bytes
    const QString source = FDir.File(QStringLiteral("files/huge.bin"));
    QDir().mkpath(FDir.File(QStringLiteral("files")));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
    }
    QString erro;
    // The fourth field names a source file, so the entry's data can stay empty and the test need
    // not hold a gigabyte in memory.
    ASSERT_TRUE(pk::WriteZip(FDir.File(QStringLiteral("huge.zip")),
                             {{QStringLiteral("inst_files/huge.bin"), QByteArray(), QDateTime(), source}}, erro))
        << erro.toStdString();
    // Only after WriteZip has read it; the archive is all that is needed from here on.
    QFile::remove(source);
    // The list line is put together by hand, because PackageListLine takes the whole content in
    // order to work out its digest.
    PackRaw({},
            QStringLiteral("D:\\src\\huge.bin=zipfile:C:\\KvPack\\inst_files\\huge.bin;filemd5:") + zeros +
                QStringLiteral(";lastwritetime:2020-01-02 03:04:06;"),
            bytesOf(FDir.File(QStringLiteral("huge.zip"))));
    TkvApp app;
    app.StartPackExtraction();
    WaitSign(app);
    QString target;
    EXPECT_TRUE(app.ExtractPackFile(erro, QStringLiteral("D:\\src\\huge.bin"), true, QString(), target))
        << erro.toStdString();
    EXPECT_EQ(QFileInfo(os::LocalPath(target)).size(), size);
    QFile::remove(os::LocalPath(target));
}

TEST_F(Engine, RepairModePassesOverAFileAndTimesMustBeReadable)
{
    const QByteArray data = "payload";
    // a.txt is listed with the digest of "x" instead of its content, b.txt with the right digest
    // but an empty time, so each has exactly one thing wrong.
    PackRaw({{QStringLiteral("inst_files/a.txt"), data, QDateTime()},
             {QStringLiteral("inst_files/b.txt"), data, QDateTime()}},
            pk::PackageListLine(QStringLiteral("D:\\src\\a.txt"), QStringLiteral("C:\\KvPack\\inst_files\\a.txt"), "x",
                                QDateTime(QDate(2020, 1, 2), QTime(3, 4, 6))) +
                QStringLiteral("\r\nD:\\src\\b.txt=zipfile:C:\\KvPack\\inst_files\\b.txt;filemd5:") +
                QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()) +
                QStringLiteral(";lastwritetime:;\r\n"));
    TkvApp app;
    app.StartPackExtraction();
    WaitSign(app);
    QString erro, target;
    app.Mode = TkvApp::mRepair;
    // In repair mode a wrong digest is no failure: the call returns true and places nothing, but
    // erro still names the MD5 mismatch.
    EXPECT_TRUE(app.ExtractPackFile(erro, QStringLiteral("D:\\src\\a.txt"), true, QString(), target));
    EXPECT_TRUE(erro.contains(QStringLiteral("MD5"))) << erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(C(QStringLiteral("Kavo/Vantora/temp/a.txt"))));
    // An empty time fails also in repair mode.
    erro.clear();
    // target is read as well as written; a path left over from the former call would be taken as a
    // given target.
    target.clear();
    EXPECT_FALSE(app.ExtractPackFile(erro, QStringLiteral("D:\\src\\b.txt"), true, QString(), target));
    EXPECT_TRUE(erro.contains(QStringLiteral("3,"))) << erro.toStdString();
    app.Mode = TkvApp::mInstall;
    target.clear();
    // The same file with the same wrong digest now fails, so the mode counts at the time of the
    // call and not only at construction.
    EXPECT_FALSE(app.ExtractPackFile(erro, QStringLiteral("D:\\src\\a.txt"), true, QString(), target));
}

TEST_F(Engine, TheDeliveredInstallerIsTheClientsUninstaller)
{
    const QString delivered = QStringLiteral(KV_DELIVERED);
    QByteArray data;
    ASSERT_TRUE(os::ReadResourceFrom(delivered, QStringLiteral("soft_pack_files"), data));
    // A zip's closing record alone is 22 bytes, so the package has no entries.
    EXPECT_EQ(data.size(), 22); // the empty archive
    for (const char *name :
         {"soft_config", "soft_app_files", "soft_app_files_cfg", "APP_LOGO_DEF", "RES_UNINST_BACK_IMG"})
        EXPECT_TRUE(os::ReadResourceFrom(delivered, QLatin1String(name), data)) << name;

    os::SetResourceFileOverride(delivered);
    TkvApp app;
    // No mode is set here: the installer's own resources make the engine an uninstaller, and
    // PackZip then uses a file name of its own.
    EXPECT_EQ(app.Mode, TkvApp::mUninstall);
    EXPECT_EQ(app.AppTitle, QStringLiteral("Kavoro网店助手"));
    EXPECT_TRUE(app.PackZip.ZipFile.endsWith(QStringLiteral("uninst_files.zip")));
    QStringList files;
    // The section is named after the id 1001, followed by _files.
    app.Ini()->ReadSection(QStringLiteral("1001_files"), files);
    EXPECT_EQ(files.size(), 16);
    WaitSign(app);
    QString erro;
    ASSERT_TRUE(app.OpenAppZip(erro)) << erro.toStdString();
    EXPECT_EQ(app.AppZip.List.size(), 1);
    FakeImage start, finish;
    EXPECT_TRUE(app.LoadImage(&start, QStringLiteral("app_res"), QStringLiteral("res_uninst_back_img"), false, false));
    EXPECT_TRUE(
        app.LoadImage(&finish, QStringLiteral("app_res"), QStringLiteral("res_uninsted_back_img"), true, false));
    // FakeImage accepts any file, so a true result alone says little; the count shows that exactly
    // one picture was handed over.
    EXPECT_EQ(finish.Files.size(), 1);
}
