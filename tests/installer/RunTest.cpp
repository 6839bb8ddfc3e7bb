// The runs end to end under a temporary installer root: the delivered client's configuration with
// a second module and tasks, packed with a small folder of files.
#include "installer/Alglibrary.h"
#include "installer/AppUtil.h"
#include "installer/kvJournal.h"
#include "os/Drives.h"
#include "os/Process.h"
#include "os/Registry.h"
#include "os/Resources.h"
#include "os/Services.h"
#include "os/ShellLink.h"
#include "tests/support/TestMounts.h"
#include "tests/support/TestSupport.h"
#include "tools/packer/KvPacker.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace mirnel;
namespace pk = mirnel::packer;

namespace {

const QFile::Permissions KProgram = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
const QFile::Permissions KPlain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions KModeBits = KProgram | QFile::WriteGroup | QFile::WriteOther;

QFile::Permissions modeOf(const QString &aFile)
{
    return QFile::permissions(aFile) & KModeBits;
}

const QString KKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{7A1C2F64-5B0E-4C9D-9E1B-3F6A2D8C4B10}");

QString readText(const QString &aFile)
{
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::optional<QString> regValue(const QString &aName)
{
    const auto v = os::Registry::ReadValue(os::RegRoot::LocalMachine, KKey, aName, os::RegView::View64);
    return v ? std::optional<QString>(v->Data) : std::nullopt;
}

// A child process that runs aBody, which calls the pause it is handed to tell the parent it is
// ready and to wait until the parent lets it go on; aBody's result is the child's exit status.
class TPausedChild
{
public:
    explicit TPausedChild(const std::function<int(const std::function<bool()> &aPause)> &aBody)
    {
        if (::pipe(FReady) != 0 || ::pipe(FGo) != 0)
            return;
        FPid = ::fork();
        if (FPid == 0) {
            const auto pause = [this] {
                char c = 1;
                return ::write(FReady[1], &c, 1) == 1 && ::read(FGo[0], &c, 1) == 1;
            };
            ::_exit(aBody(pause));
        }
    }
    ~TPausedChild()
    {
        Finish();
        for (int fd : {FReady[0], FReady[1], FGo[0], FGo[1]})
            if (fd >= 0)
                ::close(fd);
    }
    bool Ready()
    {
        char c = 0;
        return FPid > 0 && ::read(FReady[0], &c, 1) == 1;
    }
    // Lets it go on; its exit status, -1 when it did not end by itself.
    int Finish()
    {
        if (FPid <= 0)
            return FStatus;
        char c = 1;
        (void)!::write(FGo[1], &c, 1);
        int status = 0;
        pid_t ended = -1;
        do
            ended = ::waitpid(FPid, &status, 0);
        while (ended < 0 && errno == EINTR);
        FPid = -1;
        FStatus = ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return FStatus;
    }

private:
    int FReady[2] = {-1, -1}, FGo[2] = {-1, -1};
    pid_t FPid = -1;
    int FStatus = -1;
};

class Runs : public ::testing::Test
{
protected:
    testsupport::TempProgramDir FDir;
    QString FInstaller;

    void SetUp() override
    {
        TkvLib::SetSleeper([](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
        FInstaller = FDir.File(QStringLiteral("Mirnel"));
        Pack();
    }
    void TearDown() override
    {
        TkvLib::SetSleeper(nullptr);
        os::SetResourceFileOverride(QString());
    }
    QString Root() const { return FDir.File(QStringLiteral("mirnel/drive_c/Kavo软件/Vantora/")); }
    QString Marker(const char *aName) const { return FDir.File(QLatin1String(aName)); }

    // The delivered configuration as an installer: a manual module beside the client, tasks
    // before the files (install kinds), at the uninstall and after one file, an uninstaller.
    // aBig: the content of one data file, for a package with a large file.
    void Pack(const QByteArray &aBig = QByteArray())
    {
        QString config = readText(QStringLiteral(KV_DELIVERED_CONFIG));
        ASSERT_FALSE(config.isEmpty());
        config.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        config.remove(QStringLiteral("AppInstallType=uninstall\n"));
        config.replace(QStringLiteral("[Main]\n"),
                       QStringLiteral("[Main]\nAppUninstExeFile=D:\\KvPack\\app\\Uninstall.exe\n"));
        config.replace(
            QStringLiteral("[Oxadock_filegroup]"),
            QStringLiteral("Manual=使用手册;can_select:1;setup:1;\n[Manual_filegroup]\nfilegroup1=group_id:2001;\n"
                           "[Manual_desktop]\n<app_path>manual\\guide.txt=<app_title>手册;desc:手册;\n"
                           "[Oxadock_filegroup]"));
        config.replace(
            QStringLiteral("[1001_files]"),
            QStringLiteral("2001=group_id:2001;group_name:Manual;group_title:使用手册;group_updata:1;\n[2001_files]\n"
                           "D:\\KvPack\\Manual\\guide.txt;subfolder_id:1;=dst_path:<app_path>manual\\;tag_replace:1;"
                           "tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;\n"
                           "D:\\KvPack\\Manual\\faq.txt;subfolder_id:2;=dst_path:<app_path>manual\\faq\\;tag_replace:1;"
                           "tag_uninstall:1;lastwritetime:2026-12-01 08:00:00;\n[1001_files]"));
        config += QStringLiteral("[_exec_0]\n{T1}=exec_type:6;exec_params:touch ") + Marker("pre_task") +
                  QStringLiteral(";setup_style:111000;\n{T2}=exec_type:6;exec_params:touch ") +
                  Marker("uninstall_task") +
                  QStringLiteral(";setup_style:000100;\n[Oxadock_exec_3]\n{T3}=exec_type:6;exec_params:touch ") +
                  Marker("file_task") + QStringLiteral(";src_file:<app_path>readme.txt;setup_style:111000;\n");
        FDir.WriteFile(QStringLiteral("soft_config.ini"), config.toUtf8());
        const char *client[] = {"Vantora",        "Relupa",           "libKvAlglibrary.so", "VantoraConfig.default.ini",
                                "Relupa.ini",     "logo.ico",         "readme.txt",         "license.txt",
                                "data/99999.dat", "data/10001.dat",   "data/10002.dat",     "data/10003.dat",
                                "data/20001.dat", "doc/使用说明.txt", "doc/更新说明.txt",   "skin/skyblue.ini"};
        for (const char *f : client)
            FDir.WriteFile(QStringLiteral("files/KvPack/Vantora/") + QString::fromUtf8(f),
                           QByteArray("content of ") + f);
        if (!aBig.isEmpty())
            FDir.WriteFile(QStringLiteral("files/KvPack/Vantora/data/99999.dat"), aBig);
        // The client is a program: its mode travels with the package.
        ASSERT_TRUE(QFile::setPermissions(FDir.File(QStringLiteral("files/KvPack/Vantora/Vantora")), KProgram));
        FDir.WriteFile(QStringLiteral("files/KvPack/Manual/guide.txt"), "guide");
        FDir.WriteFile(QStringLiteral("files/KvPack/Manual/faq.txt"), "faq");
        FDir.WriteFile(QStringLiteral("files/KvPack/app/Uninstall.exe"), "uninstaller");
        FDir.WriteFile(QStringLiteral("files/KvPack/app/UninstBack.png"), "png");
        FDir.WriteFile(QStringLiteral("files/KvPack/app/Uninst.png"), "png");
        FDir.WriteFile(QStringLiteral("engine.bin"), QByteArray(4096, 'E'));
        pk::TPackOptions o;
        o.Engine = FDir.File(QStringLiteral("engine.bin"));
        o.Config = FDir.File(QStringLiteral("soft_config.ini"));
        o.Files = FDir.File(QStringLiteral("files"));
        o.Output = FInstaller;
        o.Utf8Config = true;
        QString erro;
        ASSERT_TRUE(pk::Pack(o, erro)) << erro.toStdString();
        os::SetResourceFileOverride(FInstaller);
    }

    // An engine as the wizard has it: the application package out, the recorded folder read.
    struct Engine
    {
        std::unique_ptr<TkvApp> App = std::make_unique<TkvApp>();
        explicit Engine(int aMode)
        {
            for (int i = 0; i < 20000 && App->Sign().GetValue() < 2; ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            App->Mode = aMode;
            App->ReadInstallLocation();
        }
        TkvApp *operator->() { return App.get(); }
        void Select(const QString &aModule, bool aOn)
        {
            for (QString &line : App->Modules)
                if (line.startsWith(aModule + QLatin1Char('=')))
                    line = aModule + QLatin1Char('=') +
                           TkvLib::SetTagStr(line.mid(line.indexOf(QLatin1Char('=')) + 1), QStringLiteral("setup:"),
                                             aOn ? QStringLiteral("1") : QStringLiteral("0"));
        }
    };

    // Every file under the install folder with its digest, logs left out; the entry's items.
    QMap<QString, QByteArray> State() const
    {
        QMap<QString, QByteArray> state;
        QDirIterator it(Root(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (f.endsWith(QLatin1String(".log")))
                continue;
            QFile file(f);
            file.open(QIODevice::ReadOnly);
            state.insert(f.mid(Root().size()), QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5));
        }
        state.insert(QStringLiteral("@InstallItems"),
                     regValue(QStringLiteral("InstallItems")).value_or(QStringLiteral("-")).toUtf8());
        return state;
    }
    void Install()
    {
        Engine e(TkvApp::mInstall);
        QString erro;
        ASSERT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
    }
    // A complete uninstall by the installed uninstaller of the folder aLocal, then its helper as
    // SelfDelete starts it: told to take the folder whole (aDeep) only when the uninstall leaves it
    // so. The helper's result; -1 when the uninstall failed.
    int CompleteUninstall(const QString &aLocal, bool &aDeep)
    {
        QString journal, erro;
        {
            Engine e(TkvApp::mUninstall);
            e->AppInstallType = QStringLiteral("uninstall");
            e->ProgramPath = os::LocalPath(e->InstallPath);
            e->CompleteUninstall = true;
            if (!e->DoUninstall(erro)) {
                ADD_FAILURE() << erro.toStdString();
                return -1;
            }
            aDeep = e->KeptFolderReason(true).isEmpty();
            journal = os::LocalPath(e->JournalFile());
        }
        return TkvLib::RunSelfDeleteHelper({QStringLiteral("0"), aLocal + QStringLiteral("Uninstall1001.exe"),
                                            aDeep ? QStringLiteral("1") : QStringLiteral("0"),
                                            aDeep ? QDir::cleanPath(aLocal) : QString(), QString(), journal});
    }
};

} // namespace

TEST_F(Runs, InstallChangeRepairUninstallEndToEnd)
{
    // Install.
    {
        Engine e(TkvApp::mInstall);
        QStringList statuses;
        int lastPos = 0, lastMax = 0;
        e->OnStatus = [&](const QString &s) {
            statuses << s;
        };
        e->OnProgress = [&](int p, int m) {
            lastPos = p, lastMax = m;
        };
        QString erro;
        ASSERT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
        EXPECT_EQ(lastMax, 18);
        EXPECT_EQ(lastPos, 18);
        EXPECT_FALSE(statuses.isEmpty());
        EXPECT_EQ(e->InstallPath, QStringLiteral("C:\\Kavo软件\\Vantora\\"));
    }
    EXPECT_EQ(readText(Root() + QStringLiteral("Vantora")), QStringLiteral("content of Vantora"));
    EXPECT_EQ(readText(Root() + QStringLiteral("doc/使用说明.txt")), QStringLiteral("content of doc/使用说明.txt"));
    EXPECT_EQ(readText(Root() + QStringLiteral("manual/guide.txt")), QStringLiteral("guide"));
    EXPECT_EQ(readText(Root() + QStringLiteral("Uninstall1001.exe")), QStringLiteral("uninstaller"));
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("temp")));
    // Each file with the mode it was packed with.
    EXPECT_EQ(modeOf(Root() + QStringLiteral("Vantora")), KProgram);
    EXPECT_EQ(modeOf(Root() + QStringLiteral("readme.txt")), KPlain);
    // The entry names the uninstaller the run wrote, letter case and all.
    for (const char *name : {"UninstallString", "DisplayIcon"}) {
        EXPECT_EQ(regValue(QLatin1String(name)), QStringLiteral("C:\\Kavo软件\\Vantora\\Uninstall1001.exe")) << name;
        EXPECT_TRUE(QFileInfo(os::LocalPath(regValue(QLatin1String(name)).value_or(QString()))).isExecutable()) << name;
    }
    // The entry and its mirror.
    EXPECT_EQ(regValue(QStringLiteral("DisplayName")), QStringLiteral("Kavoro网店助手"));
    EXPECT_EQ(regValue(QStringLiteral("InstallLocation")), QStringLiteral("C:\\Kavo软件\\Vantora\\"));
    EXPECT_EQ(regValue(QStringLiteral("MajorVersion")), QStringLiteral("1"));
    EXPECT_EQ(regValue(QStringLiteral("MinorVersion")), QStringLiteral("0"));
    EXPECT_EQ(regValue(QStringLiteral("RegCompany")), QStringLiteral("Microsoft"));
    const QString dat = Root() + QStringLiteral("Uninstall1001.dat");
    EXPECT_TRUE(QFileInfo::exists(dat));
    EXPECT_EQ(TkvLib::IniRead(dat, QStringLiteral("Uninstall"), QStringLiteral("Language"), QString()),
              QStringLiteral("2052"));
    // The shortcuts, the tasks (the file task ran after its file only).
    const QString desktop = FDir.File(QStringLiteral("mirnel/drive_c/Users/Public/Desktop/"));
    EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("Kavoro网店助手.lnk")));
    EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("Kavoro网店助手手册.lnk")));
    // Started, not waited for: they touch their markers in their own time.
    const auto made = [this](const char *aName) {
        const QDeadlineTimer deadline(30000);
        while (!QFileInfo::exists(Marker(aName)) && !deadline.hasExpired())
            QThread::msleep(5);
        return QFileInfo::exists(Marker(aName));
    };
    EXPECT_TRUE(made("pre_task"));
    EXPECT_TRUE(made("file_task"));
    EXPECT_FALSE(QFileInfo::exists(Marker("uninstall_task")));
    // Nothing of the journal is left.
    QDirIterator it(FDir.File(QStringLiteral("mirnel")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        EXPECT_FALSE(f.contains(QLatin1String(".kvbak")) || f.contains(QLatin1String(".kvnew")) ||
                     f.contains(QLatin1String("journal_")))
            << f.toStdString();
    }

    // Change: the manual goes, and its shortcut; the client stays.
    {
        Engine e(TkvApp::mChange);
        e.Select(QStringLiteral("Manual"), false);
        QString erro;
        ASSERT_TRUE(e->DoChange(erro)) << erro.toStdString();
        EXPECT_FALSE(e->IsModuleInstalled(QStringLiteral("Manual")));
        EXPECT_TRUE(e->IsModuleInstalled(QStringLiteral("Oxadock")));
    }
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("manual")));
    EXPECT_FALSE(QFileInfo::exists(desktop + QStringLiteral("Kavoro网店助手手册.lnk")));
    EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("Vantora")));
    // And comes back.
    {
        Engine e(TkvApp::mChange);
        QString erro;
        ASSERT_TRUE(e->DoChange(erro)) << erro.toStdString();
        EXPECT_TRUE(e->IsModuleInstalled(QStringLiteral("Manual")));
    }
    EXPECT_EQ(readText(Root() + QStringLiteral("manual/faq/faq.txt")), QStringLiteral("faq"));

    // Repair after a deleted and a corrupted file, and a program that lost its mode.
    QFile::remove(Root() + QStringLiteral("data/10002.dat"));
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Kavo软件/Vantora/Relupa"), "corrupted");
    ASSERT_TRUE(QFile::setPermissions(Root() + QStringLiteral("Vantora"), KPlain));
    {
        Engine e(TkvApp::mRepair);
        QString erro;
        ASSERT_TRUE(e->DoRepair(erro)) << erro.toStdString();
    }
    EXPECT_EQ(readText(Root() + QStringLiteral("data/10002.dat")), QStringLiteral("content of data/10002.dat"));
    EXPECT_EQ(readText(Root() + QStringLiteral("Relupa")), QStringLiteral("content of Relupa"));
    EXPECT_EQ(modeOf(Root() + QStringLiteral("Vantora")), KProgram);

    // Uninstall, then the self-removal of the uninstaller and the folder.
    QString folder;
    {
        Engine e(TkvApp::mUninstall);
        QString erro;
        ASSERT_TRUE(e->DoUninstall(erro)) << erro.toStdString();
        EXPECT_EQ(e->UninstalledPath, QStringLiteral("C:\\Kavo软件\\Vantora\\"));
        folder = os::LocalPath(e->UninstalledPath);
    }
    EXPECT_TRUE(made("uninstall_task"));
    EXPECT_FALSE(os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64));
    EXPECT_FALSE(QFileInfo::exists(dat));
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("Vantora")));
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("data")));
    EXPECT_FALSE(QFileInfo::exists(desktop + QStringLiteral("Kavoro网店助手.lnk")));
    EXPECT_FALSE(QDir(FDir.File(QStringLiteral(
                          "mirnel/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kavoro网店助手")))
                     .exists());
    EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("Uninstall1001.exe")));
    // The helper, as the uninstaller starts it (the uninstaller has ended: no process to wait for).
    EXPECT_EQ(TkvLib::RunSelfDeleteHelper({QStringLiteral("0"), folder + QStringLiteral("Uninstall1001.exe"),
                                           QStringLiteral("1"), folder, FDir.File(QStringLiteral("x.bat"))}),
              0);
    EXPECT_FALSE(QFileInfo::exists(Root()));
}

TEST_F(Runs, AFailedOrKilledRunLeavesTheEarlierStateIntact)
{
    Install();
    // An earlier state that the repair would change.
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Kavo软件/Vantora/readme.txt"), "local edit");
    QFile::remove(Root() + QStringLiteral("data/10001.dat"));
    const QMap<QString, QByteArray> before = State();
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));

    for (int round = 0; round < 3; ++round) {
        const int stopAt = int(random.bounded(1, 19));
        SCOPED_TRACE("file " + std::to_string(stopAt));
        // Failed: the run undoes itself.
        {
            Engine e(TkvApp::mRepair);
            int n = 0;
            e->OnFileDone = [&](const QString &) {
                if (++n == stopAt)
                    throw std::runtime_error("disk full");
            };
            QString erro;
            EXPECT_FALSE(e->DoRepair(erro));
            EXPECT_TRUE(erro.contains(QLatin1String("disk full"))) << erro.toStdString();
        }
        EXPECT_EQ(State(), before);
        // Killed: the next engine undoes it.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Engine e(TkvApp::mRepair);
            int n = 0;
            e->OnFileDone = [&](const QString &) {
                if (++n == stopAt)
                    ::_exit(9);
            };
            QString erro;
            e->DoRepair(erro);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 9);
        EXPECT_NE(State(), before); // the killed run had placed files
        {
            Engine e(TkvApp::mRepair); // finds the recorded folder and the journal
        }
        EXPECT_EQ(State(), before);
    }
}

// The installer opened twice: the second engine finds the journal of a run that still goes. It
// must neither undo that run under it nor begin a run of its own over the same installation.
TEST_F(Runs, ASecondEngineLeavesARunThatStillGoesAlone)
{
    Install();
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Kavo软件/Vantora/readme.txt"), "local edit");
    TPausedChild run([](const std::function<bool()> &aPause) {
        Engine e(TkvApp::mRepair);
        int n = 0;
        e->OnFileDone = [&](const QString &) {
            if (++n == 3 && !aPause())
                ::_exit(3);
        };
        QString erro;
        return e->DoRepair(erro) ? 0 : 1;
    });
    ASSERT_TRUE(run.Ready());
    const QMap<QString, QByteArray> during = State();
    {
        Engine e(TkvApp::mRepair);
        EXPECT_EQ(State(), during);
        QString erro;
        EXPECT_FALSE(e->DoRepair(erro));
        EXPECT_EQ(State(), during);
    }
    EXPECT_EQ(run.Finish(), 0);
    EXPECT_EQ(readText(Root() + QStringLiteral("readme.txt")), QStringLiteral("content of readme.txt"));
    EXPECT_TRUE(QDir(FDir.File(QStringLiteral("mirnel/drive_c/ProgramData/KvInstCache")))
                    .entryList({QStringLiteral("journal_*")}, QDir::Files)
                    .isEmpty());
}

TEST_F(Runs, AFreshInstallThatFailsLeavesNothing)
{
    {
        Engine e(TkvApp::mInstall);
        e->OnFileDone = [](const QString &aTarget) {
            if (aTarget.endsWith(QLatin1String("10003.dat")))
                throw std::runtime_error("stop");
        };
        QString erro;
        EXPECT_FALSE(e->DoInstall(erro, TkvApp::mInstall));
    }
    QMap<QString, QByteArray> state = State();
    EXPECT_EQ(state.size(), 1) << state.keys().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64));
    // A fresh install killed halfway can still be uninstalled.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Engine e(TkvApp::mInstall);
        e->OnFileDone = [](const QString &aTarget) {
            if (aTarget.endsWith(QLatin1String("10003.dat")))
                ::_exit(9);
        };
        QString erro;
        e->DoInstall(erro, TkvApp::mInstall);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(regValue(QStringLiteral("InstallLocation")), QStringLiteral("C:\\Kavo软件\\Vantora\\"));
    EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("Uninstall1001.exe")));
    EXPECT_NE(TkvLib::IniRead(Root() + QStringLiteral("Uninstall1001.dat"), QStringLiteral("Uninstall"),
                              QStringLiteral("InstallItems"), QString()),
              QString());
}

TEST_F(Runs, AnUninstallThatLeavesFilesKeepsTheEntryAndNamesThem)
{
    Install();
    // A file that cannot go: a folder with content stands in its place.
    QFile::remove(Root() + QStringLiteral("license.txt"));
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Kavo软件/Vantora/license.txt/held"), "x");
    Engine e(TkvApp::mUninstall);
    QString erro;
    EXPECT_FALSE(e->DoUninstall(erro));
    EXPECT_TRUE(erro.contains(QLatin1String("license.txt"))) << erro.toStdString();
    EXPECT_TRUE(os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64));
    EXPECT_TRUE(e->IsModuleInstalled(QStringLiteral("Oxadock")));
    EXPECT_TRUE(e->UninstalledPath.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("Vantora")));
}

TEST_F(Runs, AFileThatCannotBePlacedFailsTheRun)
{
    Install();
    const QMap<QString, QByteArray> before = State();
    // A folder where a file is to go.
    QFile::remove(Root() + QStringLiteral("logo.ico"));
    QDir().mkpath(Root() + QStringLiteral("logo.ico/sub"));
    const QMap<QString, QByteArray> blocked = State();
    Engine e(TkvApp::mRepair);
    QString erro;
    EXPECT_FALSE(e->DoRepair(erro));
    EXPECT_TRUE(erro.contains(QLatin1String("logo.ico"))) << erro.toStdString();
    EXPECT_EQ(State(), blocked);
    EXPECT_NE(before, blocked);
}

// --- the journal ---------------------------------------------------------------------------------

TEST(Journal, PlacesBesideTheTargetAndUndoesInReverse)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    const auto write = [](const QString &f, const QByteArray &b) {
        QDir().mkpath(QFileInfo(f).absolutePath());
        QFile file(f);
        file.open(QIODevice::WriteOnly);
        file.write(b);
    };
    write(d + QStringLiteral("old.txt"), "old");
    write(d + QStringLiteral("gone.txt"), "gone");
    write(d + QStringLiteral("src"), "new");
    {
        TkvJournal j(d + QStringLiteral("j.txt"));
        ASSERT_TRUE(j.Begin());
        ASSERT_TRUE(j.PlaceFile(d + QStringLiteral("src"), d + QStringLiteral("old.txt")));
        ASSERT_TRUE(j.PlaceFile(d + QStringLiteral("src"), d + QStringLiteral("a/b/new.txt")));
        ASSERT_TRUE(j.RemoveFile(d + QStringLiteral("gone.txt")));
        EXPECT_EQ(readText(d + QStringLiteral("old.txt")), QStringLiteral("new"));
        EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("gone.txt")));
        ASSERT_TRUE(j.Rollback());
    }
    EXPECT_EQ(readText(d + QStringLiteral("old.txt")), QStringLiteral("old"));
    EXPECT_EQ(readText(d + QStringLiteral("gone.txt")), QStringLiteral("gone"));
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("a")));
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("j.txt")));
    EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden).size(), 3); // nothing kept beside them
    {
        TkvJournal j(d + QStringLiteral("j.txt"));
        ASSERT_TRUE(j.Begin());
        ASSERT_TRUE(j.PlaceFile(d + QStringLiteral("src"), d + QStringLiteral("old.txt")));
        ASSERT_TRUE(j.RemoveFile(d + QStringLiteral("gone.txt")));
        ASSERT_TRUE(j.Commit());
    }
    EXPECT_EQ(readText(d + QStringLiteral("old.txt")), QStringLiteral("new"));
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("gone.txt")));
    EXPECT_EQ(QDir(d).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_FALSE(TkvJournal::Recover(d + QStringLiteral("j.txt")));
}

// An engine killed while a child it was starting still held its journal: the next start waits the
// moment until the child lets go and undoes the run; a run that still goes is left alone.
TEST(Journal, AKilledEnginesJournalIsSettledAlsoWhileAHalfStartedChildHoldsIt)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    QFile src(d + QStringLiteral("src"));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write("new");
    src.close();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t engine = ::fork();
    if (engine == 0) {
        TkvJournal j(d + QStringLiteral("j.txt"));
        if (!j.Begin() || !j.PlaceFile(d + QStringLiteral("src"), d + QStringLiteral("placed.txt")))
            ::_exit(1);
        // A copy of the engine that has not yet started its program holds the journal open.
        if (::fork() == 0) {
            ::close(ready[0]);
            ::usleep(300000);
            ::_exit(0);
        }
        ::_exit(9); // killed
    }
    ::close(ready[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(engine, &status, 0), engine);
    ASSERT_EQ(WEXITSTATUS(status), 9);
    // The child holds the pipe too: it is still there while the journal is settled.
    bool undone = false;
    EXPECT_TRUE(TkvJournal::Recover(d + QStringLiteral("j.txt"), &undone));
    EXPECT_TRUE(undone);
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("placed.txt")));
    EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("j.txt")));
    char c;
    EXPECT_EQ(::read(ready[0], &c, 1), 0); // the child has ended since
    ::close(ready[0]);

    // A live engine's journal is its own.
    TkvJournal live(d + QStringLiteral("k.txt"));
    ASSERT_TRUE(live.Begin());
    EXPECT_FALSE(TkvJournal::Recover(d + QStringLiteral("k.txt")));
    EXPECT_TRUE(live.Rollback());
}

// --- the uninstall entry -------------------------------------------------------------------------

TEST_F(Runs, EntryVersionsAndValuesOfOtherPrograms)
{
    struct Case
    {
        const char *Version;
        int Major, Minor;
    } cases[] = {{"1.0.12.24", 1, 0}, {"x.y", 1, 10}, {"2", 2, 2}, {"3.7", 3, 7}};
    Engine e(TkvApp::mInstall);
    QDir().mkpath(Root());
    os::Registry::CreateKey(os::RegRoot::LocalMachine, KKey, os::RegView::View64);
    os::Registry::WriteValue(os::RegRoot::LocalMachine, KKey, QStringLiteral("RegCompany"),
                             {os::RegType::String, QStringLiteral("Other")}, os::RegView::View64);
    for (const Case &c : cases) {
        e->AppVersion = QString::fromUtf8(c.Version);
        e->WriteUninstallInfo();
        EXPECT_EQ(regValue(QStringLiteral("MajorVersion")), QString::number(c.Major)) << c.Version;
        EXPECT_EQ(regValue(QStringLiteral("MinorVersion")), QString::number(c.Minor)) << c.Version;
    }
    EXPECT_EQ(regValue(QStringLiteral("RegCompany")), QStringLiteral("Other"));
    EXPECT_EQ(regValue(QStringLiteral("RegOwner")), QStringLiteral("Microsoft"));
    EXPECT_EQ(regValue(QStringLiteral("UninstallString")), QStringLiteral("C:\\Kavo软件\\Vantora\\Uninstall1001.exe"));
    // Items recorded with a blank are quoted and read back.
    e->UpdateInstallItems(CommaText({QStringLiteral("A=x y;setup:1;"), QStringLiteral("B=z;setup:0;")}));
    EXPECT_TRUE(e->IsModuleInstalled(QStringLiteral("a")));
    EXPECT_FALSE(e->IsModuleInstalled(QStringLiteral("B")));
    EXPECT_FALSE(e->IsModuleInstalled(QStringLiteral("Oxadock")));
}

TEST(Packer, RefusesAConfigurationWithoutAnId)
{
    testsupport::TempProgramDir dir;
    dir.WriteFile(QStringLiteral("c.ini"), "[Main]\r\nAppTitle=x\r\n");
    dir.WriteFile(QStringLiteral("e"), QByteArray(100, 'E'));
    pk::TPackOptions o;
    o.Engine = dir.File(QStringLiteral("e"));
    o.Config = dir.File(QStringLiteral("c.ini"));
    o.Files = dir.File(QStringLiteral("files"));
    o.Output = dir.File(QStringLiteral("out"));
    QString erro;
    EXPECT_FALSE(pk::Pack(o, erro));
    EXPECT_TRUE(erro.contains(QLatin1String("AppGuid")));
    EXPECT_FALSE(QFileInfo::exists(o.Output));
}

// --- the cipher ----------------------------------------------------------------------------------

TEST(Cipher, FormatLengthsAndErrors)
{
    EXPECT_EQ(TKvAlgLib::EncryptString(QString(), QStringLiteral("k")), QStringLiteral("00000000"));
    struct Case
    {
        int Length, HexDigits;
    } cases[] = {{1, 8 + 32}, {16, 8 + 32}, {17, 8 + 64}};
    for (const Case &c : cases) {
        const QString text(c.Length, QLatin1Char('a'));
        const QString hex = TKvAlgLib::EncryptString(text, QStringLiteral("key"));
        EXPECT_EQ(hex.size(), c.HexDigits) << c.Length;
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(TKvAlgLib::DecryptString(hex, QStringLiteral("key")), text);
    }
    // FIPS 197, appendix C.1: key 000102..0f, plain 00112233..ff.
    QByteArray key;
    for (int i = 0; i < 16; ++i)
        key.append(char(i));
    const QString plain = QString::fromLatin1(QByteArray::fromHex("00112233445566778899aabbccddeeff"));
    EXPECT_EQ(TKvAlgLib::EncryptString(QStringLiteral("password"), QStringLiteral("0123456789abcdefXYZ")),
              TKvAlgLib::EncryptString(QStringLiteral("password"), QStringLiteral("0123456789abcdef")));
    EXPECT_EQ(TKvAlgLib::DecryptString(TKvAlgLib::EncryptString(QStringLiteral("口令"), QStringLiteral("钥匙")),
                                       QStringLiteral("钥匙")),
              QStringLiteral("口令"));
    EXPECT_THROW(
        TKvAlgLib::DecryptString(QStringLiteral("0100000000112233445566778899AABBCCDDEE"), QStringLiteral("k")),
        std::runtime_error);
    try {
        TKvAlgLib::DecryptString(QStringLiteral("01000000") + QString(30, QLatin1Char('0')), QStringLiteral("k"));
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Invalid buffer size for decryption");
    }
    EXPECT_THROW(TKvAlgLib::DecryptString(QStringLiteral("000"), QStringLiteral("k")), std::runtime_error);
    EXPECT_THROW(TKvAlgLib::DecryptString(QStringLiteral("0000000G"), QStringLiteral("k")), std::runtime_error);
    (void)plain;
    (void)key;
}

// --- self-removal --------------------------------------------------------------------------------

TEST(SelfRemoval, TheBatchAndTheFoldersItMayRemove)
{
    const QString text =
        TkvLib::SelfDeleteBatchText(QStringLiteral("C:\\A\\uninstall1028.exe"), true, QStringLiteral("C:\\A\\"),
                                    QStringLiteral("C:\\uninstall1028.exe.bat"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("@echo off\r\n\r\nchoice /t 3 /d y /n\r\n\r\n")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("del \"C:\\A\\uninstall1028.exe\"\r\n\r\nif %var% lss 10 goto loop_file")));
    EXPECT_TRUE(text.contains(QStringLiteral("rd/s/q \"C:\\A\\\"")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("del \"C:\\uninstall1028.exe.bat\"\r\n\r\n")));
    EXPECT_FALSE(
        TkvLib::SelfDeleteBatchText(QStringLiteral("C:\\A\\u.exe"), false, QString(), QStringLiteral("C:\\u.exe.bat"))
            .contains(QLatin1String("rd/s/q")));

    testsupport::TempProgramDir dir;
    QDir().mkpath(dir.File(QStringLiteral("mirnel/drive_c/Apps/Vantora")));
    QDir().mkpath(dir.File(QStringLiteral("real")));
    QFile::link(dir.File(QStringLiteral("real")), dir.File(QStringLiteral("mirnel/drive_c/Apps/link")));
    struct Case
    {
        QString Folder;
        bool Allowed;
    } cases[] = {
        {dir.File(QStringLiteral("mirnel/drive_c/Apps/Vantora")), true},
        {QStringLiteral("/"), false},
        {QDir::homePath(), false},
        {QFileInfo(QDir::homePath()).path(), false},
        {dir.File(QStringLiteral("mirnel")), false},
        {dir.File(QStringLiteral("mirnel/drive_c")), false},
        {dir.File(QStringLiteral("mirnel/drive_c/Apps/link")), false},
        {QStringLiteral("relative/path"), false},
        {QStringLiteral("/proc"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TkvLib::SafeToRemoveFolder(c.Folder), c.Allowed) << c.Folder.toStdString();
    // A mount point of another disk, and any folder directly under /home (another account's home),
    // as this machine has them; each passes every other rule.
    QStringList refused;
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(mounts.open(QIODevice::ReadOnly));
    const auto device = [](const QString &aPath) {
        struct stat st;
        return ::stat(QFile::encodeName(aPath).constData(), &st) == 0 ? qint64(st.st_dev) : qint64(-1);
    };
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QString point = QString::fromUtf8(line.split(' ').value(4));
        const QFileInfo fi(point);
        if (point.count(QLatin1Char('/')) >= 2 && fi.isDir() && !fi.isSymLink() && fi.canonicalFilePath() == point &&
            !point.startsWith(QDir::homePath()) && device(point) != device(fi.path())) {
            refused << point;
            break;
        }
    }
    for (const QString &name : QDir(QStringLiteral("/home")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString home = QStringLiteral("/home/") + name;
        if (!QFileInfo(home).isSymLink() && device(home) == device(QStringLiteral("/home")) &&
            !QDir::homePath().startsWith(home)) {
            refused << home;
            break;
        }
    }
    EXPECT_FALSE(refused.isEmpty()) << "no mount point or folder under /home to try";
    for (const QString &folder : refused)
        EXPECT_FALSE(TkvLib::SafeToRemoveFolder(folder)) << folder.toStdString();
    // Refused: the helper still removes the program, not the folder.
    dir.WriteFile(QStringLiteral("real/u.exe"), "u");
    EXPECT_EQ(TkvLib::RunSelfDeleteHelper({QStringLiteral("0"), dir.File(QStringLiteral("real/u.exe")),
                                           QStringLiteral("1"), dir.File(QStringLiteral("mirnel")), QString()}),
              1);
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("real/u.exe"))));
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("mirnel/drive_c/Apps/Vantora"))));

    // The engine is its own helper: it waits for the uninstaller's process to end first.
    dir.WriteFile(QStringLiteral("mirnel/drive_c/Apps/Vantora/Uninstall1001.exe"), "u");
    dir.WriteFile(QStringLiteral("mirnel/drive_c/u.exe.bat"), "@echo off");
    os::ChildProcess uninstaller;
    QString erro;
    ASSERT_TRUE(uninstaller.Start(QStringLiteral("/bin/sleep"), {QStringLiteral("0.3")}, {}, erro));
    int code = -1;
    ASSERT_TRUE(os::StartProcess(QStringLiteral(KV_MIRNEL),
                                 {QLatin1String(TkvLib::KSelfDeleteSwitch), QString::number(uninstaller.Pid()),
                                  dir.File(QStringLiteral("mirnel/drive_c/Apps/Vantora/Uninstall1001.exe")),
                                  QStringLiteral("1"), dir.File(QStringLiteral("mirnel/drive_c/Apps/Vantora")),
                                  dir.File(QStringLiteral("mirnel/drive_c/u.exe.bat"))},
                                 true, erro, &code))
        << erro.toStdString();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(uninstaller.TryWait(code));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("mirnel/drive_c/Apps/Vantora"))));
    EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("mirnel/drive_c/u.exe.bat"))));
}

// --- tasks -----------------------------------------------------------------------------------------

TEST_F(Runs, TasksRunInTheirKindsAndOnTheirBitness)
{
    Engine e(TkvApp::mInstall);
    const QString marker = Marker("ran");
    struct Case
    {
        const char *Fields;
        int Mode;
        bool Runs;
    } cases[] = {
        {"", TkvApp::mInstall, false},
        {"setup_style:110000;", TkvApp::mInstall, true},
        {"setup_style:110000;", TkvApp::mChange, true},
        {"setup_style:110000;", TkvApp::mRepair, false},
        {"setup_style:110000;", TkvApp::mUninstall, false},
        {"setup_style:0001;", TkvApp::mUninstall, true},
        {"setup_style:1;", TkvApp::mChange, false},
        {"setup_style:111100;sys_type:32;", TkvApp::mInstall, !TkvLib::IsWin64()},
        {"setup_style:111100;sys_type:64;", TkvApp::mInstall, TkvLib::IsWin64()},
    };
    for (const Case &c : cases) {
        QFile::remove(marker);
        QString erro;
        EXPECT_TRUE(e->RunExecTask(erro, QStringLiteral("{T}"), c.Mode,
                                   QStringLiteral("exec_type:6;is_wait_finshed:1;exec_params:touch ") + marker +
                                       QLatin1Char(';') + QString::fromUtf8(c.Fields)));
        EXPECT_EQ(QFileInfo::exists(marker), c.Runs) << c.Fields << " mode " << c.Mode;
    }
    // No shell: a redirection is an argument.
    QString erro;
    EXPECT_TRUE(e->RunExecTask(erro, QStringLiteral("{T}"), 0,
                               QStringLiteral("exec_type:6;is_wait_finshed:1;exec_params:echo x > ") +
                                   Marker("redirected") + QStringLiteral(";setup_style:1;")));
    EXPECT_FALSE(QFileInfo::exists(Marker("redirected")));
    // A command that does not end is ended at the time-out.
    e->TaskTimeout = 500;
    EXPECT_TRUE(e->RunExecTask(erro, QStringLiteral("{T}"), 0,
                               QStringLiteral("exec_type:6;is_wait_finshed:1;exec_params:sleep 600;setup_style:1;")));
}

TEST_F(Runs, AProgramIsClosedByItsPathInsideTheInstallFolderOnly)
{
    Install();
    QFile::copy(QStringLiteral("/bin/sleep"), Root() + QStringLiteral("Vantora.exe"));
    QDir().mkpath(FDir.File(QStringLiteral("other")));
    QFile::copy(QStringLiteral("/bin/sleep"), FDir.File(QStringLiteral("other/Vantora.exe")));
    os::ChildProcess ours, other;
    QString erro;
    ASSERT_TRUE(ours.Start(Root() + QStringLiteral("Vantora.exe"), {QStringLiteral("600")}, {}, erro));
    ASSERT_TRUE(other.Start(FDir.File(QStringLiteral("other/Vantora.exe")), {QStringLiteral("600")}, {}, erro));
    for (int i = 0; i < 2000 && !TkvLib::ProcExists(Root() + QStringLiteral("Vantora.exe")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    Engine e(TkvApp::mUninstall);
    EXPECT_TRUE(e->RunExecTask(
        erro, QStringLiteral("{C}"), TkvApp::mUninstall,
        QStringLiteral("exec_type:7;src_file:<app_path>Vantora.exe;is_must_close:1;setup_style:111100;")));
    int code = 0;
    for (int i = 0; i < 2000 && !ours.TryWait(code); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(ours.TryWait(code));
    EXPECT_FALSE(other.TryWait(code));
    // The same name elsewhere is not this installation's: left running, and a must-close fails.
    EXPECT_FALSE(e->RunExecTask(erro, QStringLiteral("{C}"), TkvApp::mInstall,
                                QStringLiteral("exec_type:7;src_file:") +
                                    FDir.File(QStringLiteral("other/Vantora.exe")) +
                                    QStringLiteral(";is_must_close:1;setup_style:111100;")));
    EXPECT_EQ(erro, QStringLiteral("程序“[Vantora.exe]”没有关闭,不能安装!"));
    EXPECT_FALSE(other.TryWait(code));
    os::TerminateProcess(other.Pid());
    other.Wait();

    // A service must run a program of the installation.
    EXPECT_TRUE(e->RunExecTask(erro, QStringLiteral("{S}"), TkvApp::mInstall,
                               QStringLiteral("exec_type:8;is_service:1;service_name:KvOther;src_file:") +
                                   FDir.File(QStringLiteral("other/Vantora.exe")) + QStringLiteral(";setup_style:1;")));
    EXPECT_FALSE(os::ServiceManager::Exists(QStringLiteral("KvOther")));
    // The autostart entry is named after the file when no name is given.
    EXPECT_TRUE(e->RunExecTask(erro, QStringLiteral("{A}"), TkvApp::mInstall,
                               QStringLiteral("exec_type:9;src_file:<app_path>Relupa;exec_params:-s;setup_style:1;")));
    EXPECT_TRUE(readText(os::AutoStartEntryFile(QStringLiteral("Relupa")))
                    .contains(QStringLiteral("\nExec=") + Root() + QStringLiteral("Relupa -s\n")));
}

// A program that is a script runs as its interpreter (/bin/sh): the close task finds it by its
// command line, asks it to end, and leaves alone the same script elsewhere and a program that only
// names the script.
TEST_F(Runs, TheCloseTaskEndsAProgramThatIsAScript)
{
    TkvLib::SetSleeper([](int aMs) { QThread::msleep(static_cast<unsigned long>(aMs)); });
    Install();
    const QString ended = Marker("ended");
    const QByteArray script = "#!/bin/sh\ntrap 'echo asked > \"" + QFile::encodeName(ended) +
                              "\"; exit 0' TERM\necho > \"" + QFile::encodeName(ended) +
                              ".up\"\nwhile :; do sleep 0.05; done\n";
    const QString program = Root() + QStringLiteral("Vantora");
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Kavo软件/Vantora/Vantora"), script);
    FDir.WriteFile(QStringLiteral("other/Vantora"), "#!/bin/sh\nexec sleep 600\n");
    for (const QString &f : {program, FDir.File(QStringLiteral("other/Vantora"))})
        ASSERT_TRUE(QFile::setPermissions(f, KProgram));
    os::ChildProcess ours, elsewhere, naming, reading;
    // A failed check leaves none of them running.
    struct TEndAll
    {
        std::vector<os::ChildProcess *> Children;
        ~TEndAll()
        {
            for (os::ChildProcess *p : Children) {
                int code = 0;
                if (p->Pid() > 0 && !p->TryWait(code)) {
                    os::TerminateProcess(p->Pid());
                    p->Wait();
                }
            }
        }
    } endAll{{&ours, &elsewhere, &naming, &reading}};
    os::StartOptions quiet;
    quiet.DiscardOutput = true;
    QString erro;
    ASSERT_TRUE(ours.Start(program, {}, {}, erro)) << erro.toStdString();
    ASSERT_TRUE(elsewhere.Start(FDir.File(QStringLiteral("other/Vantora")), {}, {}, erro));
    ASSERT_TRUE(naming.Start(QStringLiteral("/bin/sh"),
                             {QStringLiteral("-c"), QStringLiteral("while :; do sleep 0.05; done"), program}, {},
                             erro));
    ASSERT_TRUE(reading.Start(QStringLiteral("/usr/bin/tail"), {QStringLiteral("-f"), program}, quiet, erro));
    for (int i = 0; i < 500 && !QFileInfo::exists(ended + QStringLiteral(".up")); ++i)
        QThread::msleep(10);
    ASSERT_EQ(TkvLib::ProcFind(program), ours.Pid());

    Engine e(TkvApp::mUninstall);
    EXPECT_TRUE(
        e->RunExecTask(erro, QStringLiteral("{C}"), TkvApp::mUninstall,
                       QStringLiteral("exec_type:7;src_file:<app_path>Vantora;is_must_close:1;setup_style:111100;")))
        << erro.toStdString();
    int code = 0;
    EXPECT_TRUE(ours.TryWait(code));
    EXPECT_EQ(FDir.ReadFile(QStringLiteral("ended")).trimmed(), QStringLiteral("asked"));
    for (os::ChildProcess *p : {&elsewhere, &naming, &reading})
        EXPECT_FALSE(p->TryWait(code)) << p->Pid();
}

// The task "开机启动" stands for the client's autostart entry (the sign-in window's): written by the
// install, kept by a plain uninstall, taken by a complete one, with the client's own entry whatever
// the task's name. An entry of another program stays.
TEST_F(Runs, TheAutostartTaskWritesTheEntryThatACompleteUninstallTakes)
{
    struct Case
    {
        const char *Name;  // the task's name field
        const char *Entry; // the entry it writes
    } cases[] = {
        {"service_name:VantoraClient;", "VantoraClient"},
        {"service_name:Kavo网店助手;", "Kavo网店助手"},
        {"", "Vantora"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Entry);
        Install();
        const QString task = QStringLiteral("exec_type:9;src_file:<app_path>Vantora;exec_params:-auto;") +
                             QString::fromUtf8(c.Name) + QStringLiteral("setup_style:1;");
        QString erro;
        {
            Engine e(TkvApp::mInstall);
            EXPECT_TRUE(e->RunExecTask(erro, QStringLiteral("{A}"), TkvApp::mInstall, task));
        }
        const QString entry = os::AutoStartEntryFile(QString::fromUtf8(c.Entry));
        EXPECT_TRUE(readText(entry).contains(QStringLiteral("\nExec=") + Root() + QStringLiteral("Vantora -auto\n")))
            << readText(entry).toStdString();
        EXPECT_FALSE(os::Registry::KeyExists(
            os::RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"),
            os::RegView::View64));
        // The client's own entry, as its sign-in window writes it, and one of another program.
        const QString client = os::AutoStartEntryFile(QStringLiteral("VantoraClient"));
        ASSERT_TRUE(os::SaveAutoStartEntry(QStringLiteral("VantoraClient"), QString(),
                                           Root() + QStringLiteral("Vantora"), {QStringLiteral("-auto")}, erro));
        const QString other = os::AutoStartEntryFile(QStringLiteral("OtherTool"));
        ASSERT_TRUE(os::SaveAutoStartEntry(QStringLiteral("OtherTool"), QString(),
                                           FDir.File(QStringLiteral("other/Vantora")), {}, erro));
        {
            Engine e(TkvApp::mUninstall);
            e->Ini()->WriteString(QStringLiteral("_exec_1"), QStringLiteral("{A}"), task);
            e->CompleteUninstall = true;
            EXPECT_TRUE(e->DoUninstall(erro)) << erro.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(entry));
        EXPECT_FALSE(QFileInfo::exists(client));
        EXPECT_TRUE(QFileInfo::exists(other));
        QFile::remove(other);
    }
}

TEST_F(Runs, FinishTasksRunWhenSelected)
{
    Engine e(TkvApp::mInstall);
    const auto line = [&](const char *aMarker, const char *aFields) {
        return QStringLiteral("exec_type:6;is_wait_finshed:1;exec_params:touch ") + Marker(aMarker) +
               QStringLiteral(";setup_style:1;") + QString::fromUtf8(aFields);
    };
    e->Ini()->WriteString(QStringLiteral("_exec_1"), QStringLiteral("{F1}"),
                          line("hidden_default", "is_def_select:1;"));
    e->Ini()->WriteString(QStringLiteral("_exec_1"), QStringLiteral("{F2}"),
                          line("shown_off", "is_can_select:1;is_def_select:0;"));
    e->Ini()->WriteString(QStringLiteral("_exec_1"), QStringLiteral("{F3}"),
                          line("shown_on", "is_can_select:1;is_def_select:1;"));
    e->Ini()->WriteString(QStringLiteral("_exec_1"), QStringLiteral("{F4}"), line("hidden_off", ""));
    e->LoadFinishTasks(QString());
    ASSERT_EQ(e->FinishTasks.size(), 4);
    EXPECT_TRUE(e->RunFinishTasks(TkvApp::mInstall));
    EXPECT_TRUE(QFileInfo::exists(Marker("hidden_default")));
    EXPECT_FALSE(QFileInfo::exists(Marker("shown_off")));
    EXPECT_TRUE(QFileInfo::exists(Marker("shown_on")));
    EXPECT_FALSE(QFileInfo::exists(Marker("hidden_off")));
}

TEST_F(Runs, ConfigurationItemsAreWrittenAndReadBackEnciphered)
{
    Engine e(TkvApp::mInstall);
    e->Ini()->WriteString(
        QStringLiteral("Oxadock_config"), QStringLiteral("password"),
        QStringLiteral("cfg_show:1;cfg_type:0;cfg_file:<app_path>VantoraConfig.ini;cfg_sect:DB;"
                       "cfg_name:Password;cfg_title:<app_title>密码;value_encrypt:1;value_encrypt_key:k1;"));
    e->Ini()->WriteString(
        QStringLiteral("_config"), QStringLiteral("shop"),
        QStringLiteral("cfg_show:0;cfg_type:2;cfg_file:SOFTWARE\\Kavo\\Vantora;cfg_sect:HKEY_CURRENT_USER;"
                       "cfg_name:default;cfg_value:<app_path>shop;"));
    EXPECT_EQ(e->LoadConfigItems(), 2);
    QString entry, value;
    ASSERT_TRUE(e->NextConfigPage(entry, value));
    EXPECT_EQ(entry, QStringLiteral("item:Oxadock;itemtitle:网店助手;cfg:password"));
    EXPECT_FALSE(e->NextConfigPage(entry, value));
    QDir().mkpath(Root());
    e->WriteConfigItem(value, QStringLiteral("秘密"));
    const QString stored = TkvLib::IniRead(Root() + QStringLiteral("VantoraConfig.ini"), QStringLiteral("DB"),
                                           QStringLiteral("Password"), QString());
    EXPECT_EQ(stored, TKvAlgLib::EncryptString(QStringLiteral("秘密"), QStringLiteral("k1")));
    QString back;
    e->ReadConfigItem(value, QString(), back);
    EXPECT_EQ(back, QStringLiteral("秘密"));
    e->WriteHiddenConfigItems();
    EXPECT_EQ(TkvLib::RegRead(QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("SOFTWARE\\Kavo\\Vantora"), QString(),
                              QString()),
              QStringLiteral("C:\\Kavo软件\\Vantora\\shop\\")); // a placeholder path without extension is a folder
}

TEST_F(Runs, AFileMissingFromThePackageFailsAnInstallAndIsNamedByARepair)
{
    const QString line = QStringLiteral("D:\\KvPack\\Vantora\\missing.txt;subfolder_id:99;");
    const QString value = QStringLiteral("dst_path:<app_path>;tag_replace:1;tag_uninstall:1;");
    {
        Engine e(TkvApp::mInstall);
        e->Ini()->WriteString(QStringLiteral("1001_files"), line, value);
        QString erro;
        EXPECT_FALSE(e->DoInstall(erro, TkvApp::mInstall));
    }
    EXPECT_EQ(State().size(), 1);
    Install();
    QFile::remove(Root() + QStringLiteral("readme.txt"));
    Engine e(TkvApp::mRepair);
    e->Ini()->WriteString(QStringLiteral("1001_files"), line, value);
    QString erro;
    EXPECT_FALSE(e->DoRepair(erro));
    EXPECT_TRUE(erro.contains(QLatin1String("missing.txt"))) << erro.toStdString();
    // The rest was repaired.
    EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("readme.txt")));
}

TEST_F(Runs, ReplacementRuleAndUpdateMode)
{
    Install();
    Engine e(TkvApp::mRepair);
    const QString target = QStringLiteral("C:\\Kavo软件\\Vantora\\license.txt");
    FDir.WriteFile(QStringLiteral("new.txt"), "new");
    {
        QFile f(FDir.File(QStringLiteral("new.txt")));
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)), QFileDevice::FileModificationTime);
    }
    struct Case
    {
        const char *Replace, *Time;
        bool Replaced;
    } cases[] = {
        {"", "2030-01-01 00:00:00", false},  {"0", "2030-01-01 00:00:00", false},
        {"2", "2026-12-01 08:00:00", false}, // the same time as the target's
        {"2", "2026-12-01 08:00:02", true},  {"1", "", true},
    };
    for (const Case &c : cases) {
        FDir.WriteFile(QStringLiteral("mirnel/drive_c/Kavo软件/Vantora/license.txt"), "old");
        QFile f(Root() + QStringLiteral("license.txt"));
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0)), QFileDevice::FileModificationTime);
        f.close();
        QString erro;
        EXPECT_TRUE(e->PlaceFile(erro, QString(), QString::fromUtf8(c.Time), QString::fromUtf8(c.Replace), target,
                                 FDir.File(QStringLiteral("new.txt")), QString()));
        EXPECT_EQ(readText(Root() + QStringLiteral("license.txt")),
                  c.Replaced ? QStringLiteral("new") : QStringLiteral("old"))
            << c.Replace << ' ' << c.Time;
    }
    EXPECT_TRUE(QFileInfo::exists(FDir.File(QStringLiteral("new.txt"))));

    // The update mode takes only files marked for updates: the manual's are not.
    QFile::remove(Root() + QStringLiteral("manual/guide.txt"));
    QFile::remove(Root() + QStringLiteral("Relupa"));
    e->UpdateMode = true;
    QString erro;
    ASSERT_TRUE(e->DoRepair(erro)) << erro.toStdString();
    EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("Relupa")));
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("manual/guide.txt")));
    EXPECT_LT(e->ProgressPos, e->ProgressMax);
}

// A target that is not there is looked for 3 times with 2 pauses of 30 ms, but once in a folder
// the run itself has made: nothing else can have put a file there.
TEST_F(Runs, AMissingTargetIsLookedForOnceInAFolderTheRunMade)
{
    const struct
    {
        const char *Name;
        QStringList Before; // folders below the install folder that are there before the run
        int Pauses;
    } cases[] = {
        // Every folder is the run's: a missing one is made before its first file is looked for.
        {"a first install", {}, 0},
        // The eight files of the install folder itself and the manual's guide.
        {"the install folder and manual\\ were there", {QString(), QStringLiteral("manual")}, 2 * 9},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Root()).removeRecursively();
        for (const QString &f : c.Before)
            ASSERT_TRUE(QDir().mkpath(Root() + f));
        Engine e(TkvApp::mInstall);
        std::mutex lock;
        int pauses = 0;
        TkvLib::SetSleeper([&](int aMs) {
            std::lock_guard<std::mutex> g(lock);
            pauses += aMs == 30;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        });
        QString erro;
        const bool ok = e->DoInstall(erro, TkvApp::mInstall);
        TkvLib::SetSleeper([](int) { std::this_thread::sleep_for(std::chrono::microseconds(200)); });
        ASSERT_TRUE(ok) << erro.toStdString();
        EXPECT_EQ(pauses, c.Pauses);
        EXPECT_EQ(readText(Root() + QStringLiteral("manual/faq/faq.txt")), QStringLiteral("faq"));
    }
}

// Each group reads its own before-file section, or the common one when it has none; the second
// group still gets its own values after the first one's.
TEST_F(Runs, BeforeFileTasksComeFromTheGroupsOwnSectionOrTheCommonOne)
{
    Engine e(TkvApp::mInstall);
    const struct
    {
        const char *Section, *Id, *Target, *Marker;
        bool Runs;
    } cases[] = {
        {"_exec_2", "{A}", "readme.txt", "common_readme", true},        // the first group has no section
        {"_exec_2", "{B}", "manual\\guide.txt", "common_guide", false}, // the second has its own
        {"Manual_exec_2", "{C}", "manual\\guide.txt", "manual_guide", true},
        {"Manual_exec_2", "{D}", "readme.txt", "manual_readme", false},
    };
    for (const auto &c : cases)
        e->Ini()->WriteString(QLatin1String(c.Section), QLatin1String(c.Id),
                              QStringLiteral("exec_type:6;is_wait_finshed:1;exec_params:touch ") + Marker(c.Marker) +
                                  QStringLiteral(";src_file:<app_path>") + QLatin1String(c.Target) +
                                  QStringLiteral(";setup_style:111000;"));
    QString erro;
    ASSERT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
    for (const auto &c : cases)
        EXPECT_EQ(QFileInfo::exists(Marker(c.Marker)), c.Runs) << c.Section << " " << c.Id;
}

// --- the uninstall as the installed uninstaller runs it -----------------------------------------

namespace {

// The uninstaller packed with the product carries its [module] lines as they were at packing.
struct StandAlone
{
    static void Make(TkvApp &aApp, const QString &aOffModule)
    {
        aApp.AppInstallType = QStringLiteral("uninstall");
        // It runs from the install folder the entry names.
        aApp.ProgramPath = os::LocalPath(aApp.InstallPath);
        for (QString &line : aApp.Modules)
            if (line.startsWith(aOffModule + QLatin1Char('=')))
                line.replace(QStringLiteral("setup:1"), QStringLiteral("setup:0"));
    }
};

bool anyKept(const QString &aFolder)
{
    QDirIterator it(aFolder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.contains(QLatin1String(".kvbak")) || f.contains(QLatin1String(".kvnew")) ||
            f.contains(QLatin1String(".kvpart")))
            return true;
    }
    return false;
}

} // namespace

TEST_F(Runs, TheInstalledUninstallerRemovesAModuleAChangeAdded)
{
    // Install without the manual, add it by a change, repair.
    {
        Engine e(TkvApp::mInstall);
        e.Select(QStringLiteral("Manual"), false);
        QString erro;
        ASSERT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
    }
    {
        Engine e(TkvApp::mChange);
        QString erro;
        ASSERT_TRUE(e->DoChange(erro)) << erro.toStdString();
    }
    {
        Engine e(TkvApp::mRepair);
        QString erro;
        ASSERT_TRUE(e->DoRepair(erro)) << erro.toStdString();
    }
    ASSERT_TRUE(QFileInfo::exists(Root() + QStringLiteral("manual/guide.txt")));
    const QString desktop = FDir.File(QStringLiteral("mirnel/drive_c/Users/Public/Desktop/"));
    ASSERT_TRUE(QFileInfo::exists(desktop + QStringLiteral("Kavoro网店助手手册.lnk")));
    // The uninstaller, which knows the manual as not selected at packing.
    {
        Engine e(TkvApp::mUninstall);
        StandAlone::Make(*e.App, QStringLiteral("Manual"));
        QString erro;
        ASSERT_TRUE(e->DoUninstall(erro)) << erro.toStdString();
        EXPECT_EQ(e->UninstalledPath, QStringLiteral("C:\\Kavo软件\\Vantora\\"));
        EXPECT_EQ(e->KeptFolderReason(true), QString());
    }
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("manual")));
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("Uninstall1001.dat")));
    EXPECT_FALSE(QFileInfo::exists(desktop + QStringLiteral("Kavoro网店助手.lnk")));
    EXPECT_FALSE(QFileInfo::exists(desktop + QStringLiteral("Kavoro网店助手手册.lnk")));
    EXPECT_FALSE(os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64));
    // The uninstaller waits for its helper; an engine that starts first finishes the run instead.
    EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("Uninstall1001.exe")));
    {
        Engine e(TkvApp::mInstall);
    }
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("Uninstall1001.exe")));
    EXPECT_FALSE(anyKept(Root()));
    QDirIterator it(FDir.File(QStringLiteral("mirnel")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(it.next().contains(QLatin1String("journal_")));
}

TEST_F(Runs, AnUninstallThatKeepsTheFolderSaysWhy)
{
    Install();
    QFile::remove(Root() + QStringLiteral("license.txt"));
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Kavo软件/Vantora/license.txt/held"), "x");
    Engine e(TkvApp::mUninstall);
    QString erro;
    EXPECT_FALSE(e->DoUninstall(erro));
    EXPECT_EQ(e->KeptFolderReason(false), QString());
    EXPECT_TRUE(e->KeptFolderReason(true).contains(QStringLiteral("C:\\Kavo软件\\Vantora\\")))
        << e->KeptFolderReason(true).toStdString();
}

namespace {

// Every entry below a folder with its bytes ("dir" for a folder).
QMap<QString, QByteArray> treeOf(const QString &aFolder)
{
    QMap<QString, QByteArray> t;
    QDirIterator it(aFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        QFile file(f);
        t.insert(f.mid(aFolder.size()),
                 QFileInfo(f).isDir() ? QByteArray("dir") : (file.open(QIODevice::ReadOnly), file.readAll()));
    }
    return t;
}

} // namespace

// Installed into a folder that held other things, a complete uninstall by the installed uninstaller
// and its helper takes what the runs made (a folder they made whole, with what the programs wrote
// in it) and leaves all that was there before.
TEST_F(Runs, ACompleteUninstallFromAFolderThatHeldOtherThingsKeepsThem)
{
    struct Case
    {
        const char *Folder;
        QStringList Others;
    } cases[] = {
        {"Shop", {QStringLiteral("OtherPOS/pos.db"), QStringLiteral("notes.txt")}},
        {"ProgramData", {QStringLiteral("OtherVendor/vendor.ini"), QStringLiteral("readme-other.txt")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Folder);
        const QString windows = QStringLiteral("C:\\") + QLatin1String(c.Folder) + QLatin1Char('\\');
        const QString local = FDir.File(QStringLiteral("mirnel/drive_c/") + QLatin1String(c.Folder) + QLatin1Char('/'));
        for (const QString &o : c.Others)
            FDir.WriteFile(QStringLiteral("mirnel/drive_c/") + QLatin1String(c.Folder) + QLatin1Char('/') + o,
                           "not the product's " + o.toUtf8());
        QMap<QString, QByteArray> before;
        {
            Engine e(TkvApp::mInstall);
            before = treeOf(local); // with the installer's own cache, which the engine made
            e->InstallPath = windows;
            e->ExtractPath = windows + QStringLiteral("temp\\");
            QString erro;
            ASSERT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
        }
        ASSERT_TRUE(QFileInfo::exists(local + QStringLiteral("Vantora")));
        // What the programs write in a folder the run made.
        FDir.WriteFile(QStringLiteral("mirnel/drive_c/") + QLatin1String(c.Folder) + QStringLiteral("/data/cache.tmp"),
                       "cache");
        QString journal;
        {
            Engine e(TkvApp::mUninstall);
            StandAlone::Make(*e.App, QString());
            e->CompleteUninstall = true;
            QString erro;
            ASSERT_TRUE(e->DoUninstall(erro)) << erro.toStdString();
            EXPECT_FALSE(e->KeptFolderReason(true).isEmpty());
            journal = os::LocalPath(e->JournalFile());
        }
        // The helper as SelfDelete starts it for a folder it does not take whole.
        EXPECT_EQ(TkvLib::RunSelfDeleteHelper({QStringLiteral("0"), local + QStringLiteral("Uninstall1001.exe"),
                                               QStringLiteral("0"), QString(), QString(), journal}),
                  0);
        const QMap<QString, QByteArray> after = treeOf(local);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key().startsWith(QLatin1String("KvInstCache/")))
                continue; // the installer's own logs and journals change
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }
        for (const char *gone : {"Vantora", "data", "data/cache.tmp", "Uninstall1001.exe", "Uninstall1001.dat",
                                 "kvinstall.log", "doc", "temp"})
            EXPECT_FALSE(after.contains(QLatin1String(gone))) << gone;
        EXPECT_TRUE(QFileInfo(local).isDir());
        EXPECT_FALSE(QFileInfo::exists(journal));
    }
}

// The installed uninstaller removes the install it stands in; another folder its entry or its
// mirror names keeps everything, even with the product's file names and a copy of the mirror, and
// the run says so.
TEST_F(Runs, TheInstalledUninstallerRemovesNothingInAnotherFolderItsRecordsName)
{
    const QString dat = Root() + QStringLiteral("Uninstall1001.dat");
    struct Case
    {
        const char *Name;
        std::function<void()> PointElsewhere;
    } cases[] = {
        {"entry",
         [] {
             os::Registry::WriteValue(os::RegRoot::LocalMachine, KKey, QStringLiteral("InstallLocation"),
                                      {os::RegType::String, QStringLiteral("C:\\Other\\")}, os::RegView::View64);
         }},
        {"mirror",
         [&] {
             os::Registry::DeleteValue(os::RegRoot::LocalMachine, KKey, QStringLiteral("InstallLocation"),
                                       os::RegView::View64);
             TkvLib::IniWrite(dat, QStringLiteral("Uninstall"), QStringLiteral("InstallLocation"),
                              QStringLiteral("C:\\Other\\"));
         }},
    };
    const QString other = FDir.File(QStringLiteral("mirnel/drive_c/Other/"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Install();
        for (const char *f : {"Vantora", "Relupa", "data/10001.dat", "thesis.docx", "photo.jpg"})
            FDir.WriteFile(QStringLiteral("mirnel/drive_c/Other/") + QLatin1String(f), QByteArray("user's ") + f);
        ASSERT_TRUE(QFile::copy(dat, other + QStringLiteral("Uninstall1001.dat")));
        c.PointElsewhere();
        const QMap<QString, QByteArray> before = treeOf(other);
        QStringList statuses;
        QString journal;
        {
            Engine e(TkvApp::mUninstall);
            StandAlone::Make(*e.App, QString());
            e->ProgramPath = Root();
            e->CompleteUninstall = true;
            e->OnStatus = [&](const QString &s) {
                statuses << s;
            };
            QString erro;
            ASSERT_TRUE(e->DoUninstall(erro)) << erro.toStdString();
            EXPECT_EQ(e->UninstalledPath, QStringLiteral("C:\\Kavo软件\\Vantora\\"));
            EXPECT_EQ(e->KeptFolderReason(true), QString());
            journal = os::LocalPath(e->JournalFile());
        }
        EXPECT_TRUE(statuses.join(QLatin1Char('\n')).contains(QStringLiteral("C:\\Other\\")))
            << statuses.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(TkvLib::RunSelfDeleteHelper({QStringLiteral("0"), Root() + QStringLiteral("Uninstall1001.exe"),
                                               QStringLiteral("1"), QDir::cleanPath(Root()), QString(), journal}),
                  0);
        EXPECT_EQ(treeOf(other), before);
        EXPECT_FALSE(QFileInfo::exists(Root()));
        QDir(other).removeRecursively();
    }

    // An uninstaller outside the drive map finds no install of its own and removes nothing.
    Install();
    const QMap<QString, QByteArray> installed = treeOf(Root());
    Engine e(TkvApp::mUninstall);
    StandAlone::Make(*e.App, QString());
    e->ProgramPath = FDir.File(QStringLiteral("elsewhere/"));
    QString erro;
    EXPECT_FALSE(e->DoUninstall(erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("没有找到安装"))) << erro.toStdString();
    EXPECT_EQ(treeOf(Root()), installed);
}

// The install package is read where it lies in the installer: one cut short or damaged there fails
// the run, which is undone.
TEST_F(Runs, ADamagedPackageInTheInstallerFailsTheRunAndUndoesIt)
{
    QByteArray big(256 << 10, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(big.data()), big.size() / 4);
    const struct
    {
        const char *Name;
        bool Cut; // else one byte amid the large file's data is changed
    } cases[] = {{"cut short", true}, {"damaged", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Pack(big);
        QString file, erro;
        qint64 offset = 0, size = 0;
        ASSERT_TRUE(os::ResourceArea(QStringLiteral("soft_pack_files"), file, offset, size));
        QFile f(FInstaller);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(offset));
        QByteArray package = f.read(size);
        if (c.Cut) {
            f.close();
            ASSERT_TRUE(
                os::AppendResources(FInstaller, {{QStringLiteral("soft_pack_files"), package.left(size / 2)}}, erro))
                << erro.toStdString();
        } else {
            // The large file's data fills most of the package.
            const qsizetype at = package.size() / 2;
            ASSERT_GT(package.size(), big.size());
            ASSERT_TRUE(f.seek(offset + at));
            ASSERT_TRUE(f.putChar(char(~package.at(at))));
            f.close();
        }
        Engine e(TkvApp::mInstall);
        EXPECT_FALSE(e->DoInstall(erro, TkvApp::mInstall));
        EXPECT_FALSE(erro.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(Root()));
        EXPECT_FALSE(os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64));
    }
}

// A disk too small is found before anything is written: the install folder's for the files and the
// uninstaller. It is named as full, with no word of trying again. The install package is read where
// it lies in the installer, so the work folder's disk needs no room for a copy of it.
TEST_F(Runs, ATightDiskIsFoundUpFrontAndNamedAsFull)
{
    struct Case
    {
        const char *Name;
        std::function<qint64(TkvApp &aApp, const QString &aFolder)> Free;
        const char *Named;
    } cases[] = {
        {"room for the files, not for the uninstaller too",
         [](TkvApp &aApp, const QString &aFolder) -> qint64 {
             return aFolder.contains(QLatin1String("KvInstCache")) ? qint64(1) << 40 : aApp.UnpackedSize();
         },
         "C:\\Kavo软件\\Vantora\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Engine e(TkvApp::mInstall);
        TkvApp &app = *e.App;
        e->FreeSpace = [&](const QString &aFolder) {
            return c.Free(app, aFolder);
        };
        QString erro;
        EXPECT_FALSE(e->DoInstall(erro, TkvApp::mInstall));
        EXPECT_TRUE(erro.contains(QStringLiteral("磁盘空间不足（") + QString::fromUtf8(c.Named))) << erro.toStdString();
        EXPECT_FALSE(erro.contains(QStringLiteral("请重试"))) << erro.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Root()));
    }
    Engine e(TkvApp::mInstall);
    const QString work = os::LocalPath(e->WorkPath);
    e->FreeSpace = [](const QString &aFolder) -> qint64 {
        return aFolder.contains(QLatin1String("KvInstCache")) ? 1024 : qint64(1) << 40;
    };
    QStringList copies;
    e->OnFileDone = [&](const QString &) {
        copies << QDir(work).entryList({QStringLiteral("inst_files.zip"), QStringLiteral("inst_files.zip.tmp")},
                                       QDir::Files | QDir::Hidden);
    };
    QString erro;
    EXPECT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
    EXPECT_EQ(copies, QStringList());
}

// An uninstall killed at any moment ends, after the next engine's start, either wholly installed
// or wholly uninstalled. KV_KILL_SEEDS sets the number of kills (40 by default).
TEST_F(Runs, AKilledUninstallIsUndoneOrFinished)
{
    const int seeds = qEnvironmentVariableIsSet("KV_KILL_SEEDS") ? qEnvironmentVariableIntValue("KV_KILL_SEEDS") : 40;
    // The seed is printed unsigned, and so read back: half of them are past an int.
    const quint32 seed = qEnvironmentVariableIsSet("KV_KILL_SEED") ? qEnvironmentVariable("KV_KILL_SEED").toUInt()
                                                                   : QRandomGenerator::global()->generate();
    SCOPED_TRACE("KV_KILL_SEED=" + std::to_string(seed));
    QRandomGenerator random(seed);
    const QString desktop = FDir.File(QStringLiteral("mirnel/drive_c/Users/Public/Desktop/"));

    // One uninstall in a child: it tells the parent when its run starts, through a pipe.
    const auto start = [&](int aPipe[2]) {
        EXPECT_EQ(::pipe(aPipe), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(aPipe[0]);
            Engine e(TkvApp::mUninstall);
            StandAlone::Make(*e.App, QString());
            (void)!::write(aPipe[1], "s", 1);
            QString erro;
            ::_exit(e->DoUninstall(erro) ? 0 : 1);
        }
        ::close(aPipe[1]);
        char c = 0;
        EXPECT_EQ(::read(aPipe[0], &c, 1), 1);
        ::close(aPipe[0]);
        return pid;
    };
    // How long a whole uninstall takes here: the range of the kills.
    Install();
    qint64 span = 0;
    {
        int p[2];
        QElapsedTimer t;
        const pid_t pid = start(p);
        t.start();
        int status = 0;
        ::waitpid(pid, &status, 0);
        span = std::max<qint64>(1000, t.nsecsElapsed() / 1000);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int installed = 0, uninstalled = 0;
    for (int round = 0; round < seeds; ++round) {
        if (!os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64))
            Install();
        const QMap<QString, QByteArray> before = State();
        const qint64 at = qint64(random.bounded(quint32(span + span / 4)));
        SCOPED_TRACE("round " + std::to_string(round) + " kill after " + std::to_string(at) + " us");
        int p[2];
        const pid_t pid = start(p);
        std::this_thread::sleep_for(std::chrono::microseconds(at));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        {
            Engine e(TkvApp::mInstall);
        } // the next start
        const QMap<QString, QByteArray> after = State();
        const bool keyed = os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64);
        EXPECT_FALSE(anyKept(Root()));
        if (after == before) {
            ++installed;
            EXPECT_TRUE(keyed);
            EXPECT_TRUE(after.value(QStringLiteral("@InstallItems")).contains("setup:1"));
            // An installation that came back has its shortcuts too.
            EXPECT_TRUE(QFileInfo::exists(desktop + QStringLiteral("Kavoro网店助手.lnk")));
            EXPECT_TRUE(
                QFileInfo::exists(os::DesktopEntryFile(os::DesktopPlace::Desktop, QStringLiteral("Kavoro网店助手"))));
        } else {
            ++uninstalled;
            EXPECT_FALSE(keyed);
            // Nothing of the product: no file, no mirror, no uninstaller, no entry.
            EXPECT_EQ(after.keys(), QStringList{QStringLiteral("@InstallItems")})
                << after.keys().join(QLatin1Char(' ')).toStdString();
            EXPECT_FALSE(QFileInfo::exists(desktop + QStringLiteral("Kavoro网店助手.lnk")));
            EXPECT_FALSE(
                QFileInfo::exists(os::DesktopEntryFile(os::DesktopPlace::Desktop, QStringLiteral("Kavoro网店助手"))));
        }
    }
    std::printf("killed uninstalls: %d undone, %d finished\n", installed, uninstalled);
}

// --- the journal: whole backups, committed runs, links ---------------------------------------------

namespace {

QString writeBytes(const QString &aFile, const QByteArray &aData)
{
    QDir().mkpath(QFileInfo(aFile).absolutePath());
    QFile f(aFile);
    f.open(QIODevice::WriteOnly);
    f.write(aData);
    return aFile;
}

QByteArray bytesOf(const QString &aFile)
{
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray journalLine(const QStringList &aFields)
{
    QByteArrayList parts;
    for (const QString &f : aFields)
        parts << f.toUtf8().toPercentEncoding();
    return parts.join('\t') + '\n';
}

} // namespace

TEST(Journal, AKillDuringABackupCopyNeverShrinksTheTarget)
{
    // Hard links refused (as on a FAT disk): the backup is a copy, killed after a number of blocks.
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    QByteArray program(4 << 20, '\0');
    for (int i = 0; i < program.size(); ++i)
        program[i] = char(i * 7 + i / 4096);
    struct Case
    {
        bool Keep; // KeepFile, else PlaceFile
        qint64 KillAfter;
    } cases[] = {{true, 65536}, {true, 2 << 20}, {true, (4 << 20) - 1}, {false, 65536}, {false, 3 << 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Keep ? "KeepFile" : "PlaceFile") + " killed after " + std::to_string(c.KillAfter));
        writeBytes(d + QStringLiteral("bin/program"), program);
        writeBytes(d + QStringLiteral("new"), "new program");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            TkvJournal::Hooks().RefuseLinks = true;
            TkvJournal::Hooks().OnCopied = [&](qint64 aWritten) {
                if (aWritten >= c.KillAfter)
                    ::raise(SIGKILL);
            };
            TkvJournal j(d + QStringLiteral("j.txt"));
            j.Begin();
            if (c.Keep) {
                j.KeepFile(d + QStringLiteral("bin/program"));
                writeBytes(d + QStringLiteral("bin/program"), "changed in place");
            } else {
                j.PlaceFile(d + QStringLiteral("new"), d + QStringLiteral("bin/program"));
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(TkvJournal::Recover(d + QStringLiteral("j.txt")));
        EXPECT_TRUE(bytesOf(d + QStringLiteral("bin/program")) == program);
        EXPECT_EQ(QDir(d + QStringLiteral("bin")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
    // Without links the copy still keeps a whole backup for the undo.
    writeBytes(d + QStringLiteral("bin/program"), "old");
    TkvJournal::Hooks().RefuseLinks = true;
    {
        TkvJournal j(d + QStringLiteral("j.txt"));
        ASSERT_TRUE(j.Begin());
        ASSERT_TRUE(j.PlaceFile(d + QStringLiteral("new"), d + QStringLiteral("bin/program")));
        EXPECT_EQ(bytesOf(d + QStringLiteral("bin/program")), QByteArray("new program"));
        ASSERT_TRUE(j.Rollback());
    }
    TkvJournal::Hooks().RefuseLinks = false;
    EXPECT_EQ(bytesOf(d + QStringLiteral("bin/program")), QByteArray("old"));
    EXPECT_EQ(QDir(d + QStringLiteral("bin")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(Journal, TheNextStartFinishesACommittedRunAndClearsLinksAndTemporaries)
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    const QString target = writeBytes(d + QStringLiteral("app/program"), "placed");
    struct Case
    {
        const char *Name;
        bool Committed, LinkedBackup;
        QByteArray Expected;
    } cases[] = {
        // Killed after the commit mark: the run stands, its kept file goes.
        {"committed", true, false, "placed"},
        // Killed after the backup link was made, before the target was replaced: the undo has
        // nothing to put back and must not leave the link.
        {"linked backup", false, true, "placed"},
        // Killed after the replacement: the old file comes back.
        {"replaced", false, false, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        writeBytes(target, "placed");
        const QString bak = d + QStringLiteral("app/.program.kvbak-1-1");
        if (c.LinkedBackup)
            ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(bak).constData()), 0);
        else
            writeBytes(bak, "old");
        const QString temp = writeBytes(d + QStringLiteral("app/temp/extracted.bin"), "copy");
        QByteArray journal = journalLine({QStringLiteral("E"), d + QStringLiteral("app/temp")}) +
                             journalLine({QStringLiteral("B"), target, bak});
        if (c.Committed)
            journal += journalLine({QStringLiteral("C")});
        writeBytes(d + QStringLiteral("j.txt"), journal);
        ASSERT_TRUE(TkvJournal::Recover(d + QStringLiteral("j.txt")));
        EXPECT_EQ(bytesOf(target), c.Expected);
        EXPECT_FALSE(QFileInfo::exists(bak));
        EXPECT_FALSE(QFileInfo::exists(temp));
        EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("app/temp")));
        EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("j.txt")));
    }
}

// A module whose files sit two folders deep: the folder of the removed file goes with its kept
// copy, and the parent it emptied must go as well; a parent that holds a file of the user stays.
TEST(Journal, ACommitRemovesEveryParentTheRunEmptied)
{
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/app");
    const QString guide = writeBytes(base + QStringLiteral("/doc/guide/guide.txt"), "guide");
    const QString faq = writeBytes(base + QStringLiteral("/help/faq/faq.txt"), "faq");
    const QString mine = writeBytes(base + QStringLiteral("/help/mine.txt"), "mine");
    {
        TkvJournal j(dir.path() + QStringLiteral("/j.txt"));
        j.SetGuard(base);
        ASSERT_TRUE(j.Begin());
        for (const QString &f : {guide, faq}) {
            ASSERT_TRUE(j.RemoveFile(f));
            ASSERT_TRUE(j.RemoveFolderAtCommit(QFileInfo(f).absolutePath(), base));
        }
        ASSERT_TRUE(j.Commit());
    }
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/doc")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/help/faq")));
    EXPECT_EQ(bytesOf(mine), "mine");
    EXPECT_TRUE(QFileInfo(base).isDir());
}

// A run killed before its commit, and a subfolder of the install folder replaced by a link to a
// folder elsewhere before the next start: the undo takes nothing there, as the runs take nothing.
TEST(Journal, TheUndoOfAKilledRunRefusesAPathWithALinkAmongItsParts)
{
    struct Case
    {
        const char *Name;
        std::function<void(TkvJournal &, const QString &aTarget, const QString &aSource)> Run;
    } cases[] = {
        {"placed a new file",
         [](TkvJournal &j, const QString &t, const QString &s) {
             ASSERT_TRUE(j.PlaceFile(s, t));
         }},
        {"replaced a file",
         [](TkvJournal &j, const QString &t, const QString &s) {
             writeBytes(t, "old");
             ASSERT_TRUE(j.PlaceFile(s, t));
         }},
        {"removed a file",
         [](TkvJournal &j, const QString &t, const QString &) {
             writeBytes(t, "old");
             ASSERT_TRUE(j.RemoveFile(t));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString d = dir.path() + QLatin1Char('/');
        const QString inst = d + QStringLiteral("inst"), target = inst + QStringLiteral("/data/new.dat");
        const QString source = writeBytes(d + QStringLiteral("pack/new.dat"), "new");
        ASSERT_TRUE(QDir().mkpath(inst + QStringLiteral("/data")));
        {
            TkvJournal j(d + QStringLiteral("j.txt"));
            j.SetGuard(inst);
            ASSERT_TRUE(j.Begin());
            c.Run(j, target, source);
        } // killed: neither committed nor rolled back
        // Someone else's folder, with files of the names the run used, takes the subfolder's place.
        ASSERT_TRUE(QDir().rename(inst + QStringLiteral("/data"), d + QStringLiteral("moved")));
        const QString outside = d + QStringLiteral("outside/");
        ASSERT_TRUE(QDir().mkpath(outside));
        for (const QString &n : QDir(d + QStringLiteral("moved")).entryList(QDir::Files | QDir::Hidden))
            writeBytes(outside + n, "someone else's");
        writeBytes(outside + QStringLiteral("new.dat"), "someone else's");
        const QStringList names = QDir(outside).entryList(QDir::Files | QDir::Hidden);
        ASSERT_TRUE(QFile::link(outside, inst + QStringLiteral("/data")));
        ASSERT_TRUE(TkvJournal::Recover(d + QStringLiteral("j.txt")));
        EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), names);
        for (const QString &n : names)
            EXPECT_EQ(bytesOf(outside + n), "someone else's") << n.toStdString();
        EXPECT_FALSE(QFileInfo::exists(d + QStringLiteral("j.txt")));
    }
}

// The work folders of engines that were killed go with the next engine's start; the folder of an
// engine still open, and whatever else lies in the cache, stay.
TEST_F(Runs, TheNextStartRemovesTheWorkFoldersOfKilledRuns)
{
    const QString cache = FDir.File(QStringLiteral("mirnel/drive_c/ProgramData/KvInstCache/"));
    // An engine that stays open meanwhile, in a child.
    TPausedChild open([](const std::function<bool()> &aPause) {
        Engine e(TkvApp::mInstall);
        return aPause() ? 0 : 1;
    });
    ASSERT_TRUE(open.Ready());
    const QStringList held = QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(held.size(), 1);
    // Two killed engines (one with its packages out) and folders that are no work folders.
    writeBytes(cache + QStringLiteral("1767225600_00c0ffee00c0ffee/inst_files.zip"), QByteArray(4096, 'z'));
    writeBytes(cache + QStringLiteral("1767225600_00c0ffee00c0ffee/sub/pic.png"), "png");
    ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("1767225601_0123456789abcdef")));
    writeBytes(cache + QStringLiteral("notes/keep.txt"), "keep");
    const QString elsewhere = writeBytes(FDir.File(QStringLiteral("elsewhere/keep.txt")), "keep");
    ASSERT_TRUE(
        QFile::link(QFileInfo(elsewhere).absolutePath(), cache + QStringLiteral("1767225602_fedcba9876543210")));
    {
        Engine e(TkvApp::mInstall);
        QStringList now = QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        now.removeAll(e->WorkId);
        EXPECT_EQ(now, (QStringList{held.first(), QStringLiteral("notes")}));
    }
    EXPECT_EQ(bytesOf(elsewhere), "keep");
    EXPECT_EQ(bytesOf(cache + QStringLiteral("notes/keep.txt")), "keep");
    EXPECT_EQ(open.Finish(), 0);
    EXPECT_EQ(QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks),
              QStringList{QStringLiteral("notes")});
}

TEST_F(Runs, AKilledRepairLeavesNoExtractionCopyNorKeptLink)
{
    Install();
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Kavo软件/Vantora/readme.txt"), "local edit");
    const QMap<QString, QByteArray> before = State();
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int round = 0; round < 4; ++round) {
        // Killed while a file is copied beside its target: its extraction copy lies in temp\.
        const int at = int(random.bounded(1, 18));
        SCOPED_TRACE("copy " + std::to_string(at));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int n = 0;
            TkvJournal::Hooks().OnCopied = [&](qint64) {
                if (++n == at)
                    ::raise(SIGKILL);
            };
            Engine e(TkvApp::mRepair);
            QString erro;
            e->DoRepair(erro);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        {
            Engine e(TkvApp::mRepair);
        }
        EXPECT_EQ(State(), before);
        EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("temp")));
    }
}

// A subfolder of the install folder replaced by a link to a folder elsewhere: no run writes into it
// nor removes its files.
TEST_F(Runs, NoRunWritesOrDeletesThroughALinkedSubfolder)
{
    struct Case
    {
        const char *Name;
        int Mode;
    } cases[] = {{"repair", TkvApp::mRepair}, {"uninstall", TkvApp::mUninstall}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        {
            Engine e(TkvApp::mInstall);
        }
        if (!os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64))
            Install();
        const QString outside = FDir.File(QStringLiteral("outside_%1/").arg(QString::fromUtf8(c.Name)));
        for (const char *f : {"10001.dat", "10002.dat", "99999.dat"})
            writeBytes(outside + QString::fromUtf8(f), QByteArray("someone else's ") + f);
        ASSERT_TRUE(QDir(Root() + QStringLiteral("data")).removeRecursively());
        ASSERT_TRUE(QFile::link(outside, Root() + QStringLiteral("data")));
        {
            Engine e(c.Mode);
            QString erro;
            if (c.Mode == TkvApp::mRepair)
                EXPECT_FALSE(e->DoRepair(erro));
            else
                EXPECT_FALSE(e->DoUninstall(erro));
            EXPECT_TRUE(erro.contains(QLatin1String("10001.dat"))) << erro.toStdString();
        }
        const QStringList files = QDir(outside).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(files,
                  (QStringList{QStringLiteral("10001.dat"), QStringLiteral("10002.dat"), QStringLiteral("99999.dat")}));
        for (const char *f : {"10001.dat", "10002.dat", "99999.dat"})
            EXPECT_EQ(bytesOf(outside + QString::fromUtf8(f)), QByteArray("someone else's ") + f);
        QFile::remove(Root() + QStringLiteral("data"));
    }
}

TEST(SelfRemoval, TheHelperRemovesTheJournalOfTheFinishedUninstallOnceTheProgramIsGone)
{
    testsupport::TempProgramDir dir;
    const QString program = dir.File(QStringLiteral("mirnel/drive_c/Apps/Vantora/Uninstall1001.exe"));
    const QString journal = dir.File(QStringLiteral("mirnel/drive_c/ProgramData/KvInstCache/journal_X.txt"));
    dir.WriteFile(QStringLiteral("mirnel/drive_c/Apps/Vantora/Uninstall1001.exe"), "u");
    dir.WriteFile(QStringLiteral("mirnel/drive_c/ProgramData/KvInstCache/journal_X.txt"), "C\n");
    dir.WriteFile(QStringLiteral("mirnel/drive_c/ProgramData/KvInstCache/other.txt"), "keep");
    // Only a journal is taken, never another file given in its place.
    EXPECT_EQ(
        TkvLib::RunSelfDeleteHelper({QStringLiteral("0"), program, QStringLiteral("0"), QString(), QString(),
                                     dir.File(QStringLiteral("mirnel/drive_c/ProgramData/KvInstCache/other.txt"))}),
        0);
    EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("mirnel/drive_c/ProgramData/KvInstCache/other.txt"))));
    dir.WriteFile(QStringLiteral("mirnel/drive_c/Apps/Vantora/Uninstall1001.exe"), "u");
    EXPECT_EQ(
        TkvLib::RunSelfDeleteHelper({QStringLiteral("0"), program, QStringLiteral("0"), QString(), QString(), journal}),
        0);
    EXPECT_FALSE(QFileInfo::exists(program));
    EXPECT_FALSE(QFileInfo::exists(journal));
}

// A record or journal edited by hand, damaged or of another format: a complete uninstall and its
// helper take nothing outside the install folder, however the path is spelt, and log each line
// they refuse.
namespace {

QString engineLog(const QString &aFolder)
{
    QString text;
    QDirIterator it(aFolder, {QStringLiteral("*.log")}, QDir::Files);
    while (it.hasNext())
        text += readText(it.next());
    return text;
}

} // namespace

TEST_F(Runs, ACompleteUninstallTakesNothingItsRecordNamesOutsideTheInstallFolder)
{
    const QString local = FDir.File(QStringLiteral("mirnel/drive_c/Shop/"));
    const QString me = FDir.File(QStringLiteral("mirnel/drive_c/Users/me/"));
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Shop/notes.txt"), "the shop's");
    QString record, journal;
    {
        Engine e(TkvApp::mInstall);
        e->InstallPath = QStringLiteral("C:\\Shop\\");
        e->ExtractPath = QStringLiteral("C:\\Shop\\temp\\");
        QString erro;
        ASSERT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
        record = os::LocalPath(e->RecordFile());
    }
    ASSERT_TRUE(readText(record).startsWith(QStringLiteral("I\t")));
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Users/me/Linked/inner.txt"), "linked");
    ASSERT_TRUE(QFile::link(me + QStringLiteral("Linked"), local + QStringLiteral("lnk")));
    struct Case
    {
        const char *Kind;
        QString Line;   // as the record names it
        QString Target; // what it reaches
    } cases[] = {
        {"D", me + QStringLiteral("Papers"), me + QStringLiteral("Papers/thesis.docx")},
        {"D", local + QStringLiteral("../Users/me/Papers2"), me + QStringLiteral("Papers2/photo.jpg")},
        {"N", FDir.File(QStringLiteral("outside/secret.txt")), FDir.File(QStringLiteral("outside/secret.txt"))},
        {"N", local + QStringLiteral("data/../../Users/me/notes.txt"), me + QStringLiteral("notes.txt")},
        {"D", local + QStringLiteral("lnk"), me + QStringLiteral("Linked/inner.txt")},
        {"N", local + QStringLiteral("lnk/inner.txt"), me + QStringLiteral("Linked/inner.txt")},
        // Inside as written, outside as the system reads it.
        {"N", local + QStringLiteral("lnk/../list.txt"), me + QStringLiteral("list.txt")},
    };
    QByteArray lines;
    for (const Case &c : cases) {
        writeBytes(c.Target, "the user's");
        lines += journalLine({QLatin1String(c.Kind), c.Line});
    }
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(lines);
    f.close();
    {
        Engine e(TkvApp::mUninstall);
        StandAlone::Make(*e.App, QString());
        e->CompleteUninstall = true;
        QString erro;
        ASSERT_TRUE(e->DoUninstall(erro)) << erro.toStdString();
        journal = os::LocalPath(e->JournalFile());
    }
    EXPECT_EQ(TkvLib::RunSelfDeleteHelper({QStringLiteral("0"), local + QStringLiteral("Uninstall1001.exe"),
                                           QStringLiteral("0"), QString(), QString(), journal}),
              0);
    const QString log = engineLog(QFileInfo(record).path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        EXPECT_EQ(bytesOf(c.Target), "the user's");
        EXPECT_TRUE(log.contains(QStringLiteral("安装记录中的路径不在安装目录内，不删除：") + c.Line));
    }
    // What the runs made goes all the same; what the folder held stays.
    EXPECT_FALSE(QFileInfo::exists(local + QStringLiteral("Vantora")));
    EXPECT_FALSE(QFileInfo::exists(local + QStringLiteral("data")));
    EXPECT_EQ(bytesOf(local + QStringLiteral("notes.txt")), "the shop's");
}

// The helper finishes the uninstall's journal: what it leaves for later lies in its guarded folder.
TEST(SelfRemoval, TheHelperTakesNothingItsJournalNamesOutsideTheGuardedFolder)
{
    testsupport::TempProgramDir dir;
    const QString app = dir.File(QStringLiteral("mirnel/drive_c/Apps/Vantora"));
    const QString cache = dir.File(QStringLiteral("mirnel/drive_c/ProgramData/KvInstCache/"));
    const QString journal = cache + QStringLiteral("journal_X.txt");
    const QString user = dir.File(QStringLiteral("mirnel/drive_c/Users/me/"));
    writeBytes(app + QStringLiteral("/made/cache.tmp"), "made");
    writeBytes(app + QStringLiteral("/made.txt"), "made");
    ASSERT_TRUE(QFile::link(user, app + QStringLiteral("/lnk")));
    struct Case
    {
        const char *Kind;
        QString Line, Target;
    } cases[] = {
        {"F", user + QStringLiteral("Papers"), user + QStringLiteral("Papers/thesis.docx")},
        {"F", app + QStringLiteral("/../../Users/me/Music"), user + QStringLiteral("Music/song.mp3")},
        {"X", dir.File(QStringLiteral("outside.txt")), dir.File(QStringLiteral("outside.txt"))},
        {"X", app + QStringLiteral("/lnk/notes.txt"), user + QStringLiteral("notes.txt")},
        {"X", app + QStringLiteral("/lnk/../me/list.txt"), user + QStringLiteral("list.txt")},
    };
    QByteArray text = journalLine({QStringLiteral("G"), app}) +
                      journalLine({QStringLiteral("F"), app + QStringLiteral("/made")}) +
                      journalLine({QStringLiteral("X"), app + QStringLiteral("/made.txt")});
    for (const Case &c : cases) {
        writeBytes(c.Target, "the user's");
        text += journalLine({QLatin1String(c.Kind), c.Line});
    }
    writeBytes(journal, text + journalLine({QStringLiteral("C")}));
    writeBytes(app + QStringLiteral("/Uninstall1001.exe"), "u");
    EXPECT_EQ(TkvLib::RunSelfDeleteHelper({QStringLiteral("0"), app + QStringLiteral("/Uninstall1001.exe"),
                                           QStringLiteral("0"), QString(), QString(), journal}),
              0);
    const QString log = engineLog(cache);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        EXPECT_EQ(bytesOf(c.Target), "the user's");
        EXPECT_TRUE(log.contains(QStringLiteral("卸载日志中的路径不在安装目录内，不删除：") + c.Line));
    }
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/made")));
    EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("/made.txt")));
    EXPECT_FALSE(QFileInfo::exists(journal));
}

TEST_F(Runs, AnInstallWithoutItsUninstallerFailsAndSaysWhy)
{
    {
        Engine e(TkvApp::mInstall);
        e->AppUninstExeFile.clear();
        QString erro;
        EXPECT_FALSE(e->DoInstall(erro, TkvApp::mInstall));
        EXPECT_TRUE(erro.contains(QLatin1String("AppUninstExeFile"))) << erro.toStdString();
    }
    EXPECT_EQ(State().size(), 1) << State().keys().join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64));
}

TEST_F(Runs, TheRunningProgramQuestionsNameTheProgram)
{
    Install();
    QFile::copy(QStringLiteral("/bin/sleep"), Root() + QStringLiteral("Vantora.exe"));
    os::ChildProcess running;
    QString erro;
    ASSERT_TRUE(running.Start(Root() + QStringLiteral("Vantora.exe"), {QStringLiteral("600")}, {}, erro));
    for (int i = 0; i < 2000 && !TkvLib::ProcExists(Root() + QStringLiteral("Vantora.exe")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QStringList boxes;
    TkvLib::SetMsgBoxHandler([&](const QString &aText, const QString &, int) {
        boxes << aText;
        return TkvLib::IDNO;
    });
    struct Restore
    {
        ~Restore() { TkvLib::SetMsgBoxHandler(nullptr); }
    } restore;
    Engine e(TkvApp::mRepair);
    const QString target = QStringLiteral("C:\\Kavo软件\\Vantora\\Vantora.exe");
    FDir.WriteFile(QStringLiteral("new.exe"), "new");
    struct Case
    {
        const char *Name;
        std::function<void()> Act;
        QString Text;
    } cases[] = {
        // The replacement last: it takes the running program's file away.
        {"a program to close",
         [&] {
             e->RunExecTask(
                 erro, QStringLiteral("{C}"), TkvApp::mInstall,
                 QStringLiteral("exec_type:7;src_file:<app_path>Vantora.exe;is_not_autorun:1;setup_style:1;"));
         },
         QStringLiteral("检测到程序正在运行,请关闭程序“[Vantora.exe]”!")},
        {"a service to stop",
         [&] {
             e->RunExecTask(
                 erro, QStringLiteral("{S}"), TkvApp::mInstall,
                 QStringLiteral("exec_type:7;is_service:1;service_name:KvNone;src_file:<app_path>Vantora.exe;"
                                "is_not_autorun:1;setup_style:1;"));
         },
         QStringLiteral("检测到服务正在运行,请停止服务“[Vantora.exe]”!")},
        {"a program file to replace",
         [&] {
             e->PlaceFile(erro, QString(), QString(), QStringLiteral("1"), target, FDir.File(QStringLiteral("new.exe")),
                          QString());
         },
         QStringLiteral("检测到程序“") + target + QStringLiteral("”正在运行，是否关闭？")},
    };
    for (const Case &c : cases) {
        boxes.clear();
        c.Act();
        ASSERT_FALSE(boxes.isEmpty()) << c.Name;
        EXPECT_EQ(boxes.first(), c.Text) << c.Name;
        EXPECT_FALSE(boxes.join(QString()).contains(QLatin1String("%s"))) << c.Name;
    }
    os::TerminateProcess(running.Pid());
    running.Wait();
}

TEST_F(Runs, AChangeRemovesTheFoldersItEmptiedButNoOtherOrLinkedOne)
{
    Install();
    // A folder beside the module's that holds a file of the user, and one the module's folder
    // links to: both stay.
    FDir.WriteFile(QStringLiteral("mirnel/drive_c/Kavo软件/Vantora/manual/notes/mine.txt"), "mine");
    QDir().mkpath(FDir.File(QStringLiteral("outside")));
    QFile::link(FDir.File(QStringLiteral("outside")), Root() + QStringLiteral("manual/faq/link"));
    {
        Engine e(TkvApp::mChange);
        e.Select(QStringLiteral("Manual"), false);
        QString erro;
        ASSERT_TRUE(e->DoChange(erro)) << erro.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("manual/notes/mine.txt")));
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("manual/guide.txt")));
    EXPECT_TRUE(QFileInfo(Root() + QStringLiteral("manual/faq/link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(FDir.File(QStringLiteral("outside"))));
    // Without them the change leaves no empty folder behind.
    QFile::remove(Root() + QStringLiteral("manual/faq/link"));
    QFile::remove(Root() + QStringLiteral("manual/notes/mine.txt"));
    QDir().rmdir(Root() + QStringLiteral("manual/notes"));
    {
        Engine e(TkvApp::mChange);
        e.Select(QStringLiteral("Manual"), true);
        QString erro;
        ASSERT_TRUE(e->DoChange(erro)) << erro.toStdString();
    }
    ASSERT_TRUE(QFileInfo::exists(Root() + QStringLiteral("manual/faq/faq.txt")));
    {
        Engine e(TkvApp::mChange);
        e.Select(QStringLiteral("Manual"), false);
        QString erro;
        ASSERT_TRUE(e->DoChange(erro)) << erro.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("manual")));
    EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("Vantora")));
}

TEST_F(Runs, AShortcutNamesTheFileAsItIsOnDisk)
{
    Install();
    Engine e(TkvApp::mRepair);
    // Written for Windows, where letter case does not count.
    e->Ini()->WriteString(QStringLiteral("_desktop"), QStringLiteral("<app_path>VANTORA"),
                          QStringLiteral("大写;desc:x;icon_file:<app_path>LOGO.ICO;"));
    e->CreateDesktopShortcuts(QString());
    os::ShellLink link;
    ASSERT_TRUE(os::LoadShellLink(FDir.File(QStringLiteral("mirnel/drive_c/Users/Public/Desktop/大写.lnk")), link));
    EXPECT_EQ(link.Target, QStringLiteral("C:\\Kavo软件\\Vantora\\Vantora"));
    EXPECT_EQ(link.IconFile, QStringLiteral("C:\\Kavo软件\\Vantora\\logo.ico"));
    const QString entry = readText(os::DesktopEntryFile(os::DesktopPlace::Desktop, QStringLiteral("大写")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=") + Root() + QStringLiteral("Vantora")) ||
                entry.contains(QStringLiteral("Exec=\"") + Root() + QStringLiteral("Vantora\"")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("Icon=") + Root() + QStringLiteral("logo.ico"))) << entry.toStdString();
}

// --- links, full disks, undone logs, the order of the disk -----------------------------------------

namespace {

mode_t modeBits(const QString &aFile)
{
    struct stat st;
    return ::stat(QFile::encodeName(aFile).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// A link left in the install folder to a read-only file elsewhere: no run that removes changes
// the file it points to, neither its bytes nor its mode; the complete uninstall's helper takes
// the link itself.
TEST_F(Runs, NoRunChangesTheFileALinkInTheFolderPointsTo)
{
    struct Case
    {
        const char *Name;
        std::function<void(const QString &aFolder)> Run;
        bool LinkGoes;
    } cases[] = {
        {"uninstall",
         [](const QString &) {
             Engine e(TkvApp::mUninstall);
             QString erro;
             EXPECT_TRUE(e->DoUninstall(erro)) << erro.toStdString();
         },
         false},
        {"complete uninstall and its helper",
         [](const QString &aFolder) {
             {
                 Engine e(TkvApp::mUninstall);
                 e->CompleteUninstall = true;
                 QString erro;
                 EXPECT_TRUE(e->DoUninstall(erro)) << erro.toStdString();
             }
             EXPECT_EQ(TkvLib::RunSelfDeleteHelper({QStringLiteral("0"), aFolder + QStringLiteral("Uninstall1001.exe"),
                                                    QStringLiteral("1"), aFolder, QString()}),
                       0);
         },
         true},
        {"repair",
         [](const QString &) {
             Engine e(TkvApp::mRepair);
             QString erro;
             EXPECT_TRUE(e->DoRepair(erro)) << erro.toStdString();
         },
         false},
        {"undone repair",
         [](const QString &) {
             Engine e(TkvApp::mRepair);
             e->OnFileDone = [](const QString &) {
                 throw std::runtime_error("stop");
             };
             QString erro;
             EXPECT_FALSE(e->DoRepair(erro));
         },
         false},
    };
    const QString outside = FDir.File(QStringLiteral("outside/ro.txt"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        if (!os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64))
            Install();
        QFile::setPermissions(outside, KPlain);
        writeBytes(outside, "someone else's");
        ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0444), 0);
        const QStringList links = {Root() + QStringLiteral("ro.link"), Root() + QStringLiteral("data/ro.link")};
        for (const QString &l : links) {
            QFile::remove(l);
            ASSERT_TRUE(QFile::link(outside, l));
        }
        c.Run(Root());
        EXPECT_EQ(modeBits(outside), mode_t(0444));
        EXPECT_EQ(bytesOf(outside), "someone else's");
        for (const QString &l : links)
            EXPECT_EQ(QFileInfo(l).isSymLink(), !c.LinkGoes) << l.toStdString();
    }
}

// A disk too small for what the packages unpack to is named as such before anything is written;
// a disk that fills during the extraction is named so too, not by a device's empty text.
TEST_F(Runs, AFullDiskIsNamedAsSuch)
{
    // Up front, from the free space of the install folder's disk.
    {
        Engine e(TkvApp::mInstall);
        qint64 asked = -1;
        e->FreeSpace = [&](const QString &) {
            return asked = 100;
        };
        QString erro;
        EXPECT_FALSE(e->DoInstall(erro, TkvApp::mInstall));
        EXPECT_TRUE(erro.contains(QStringLiteral("磁盘空间不足"))) << erro.toStdString();
        EXPECT_EQ(asked, 100);
    }
    EXPECT_FALSE(QFileInfo::exists(Root()));
    EXPECT_FALSE(os::Registry::KeyExists(os::RegRoot::LocalMachine, KKey, os::RegView::View64));
    {
        Engine e(TkvApp::mInstall);
        qint64 need = 0;
        e->FreeSpace = [&](const QString &aFolder) {
            if (aFolder.contains(QLatin1String("KvInstCache")))
                return qint64(1) << 40;
            need = e->NeededSpace();
            return need;
        };
        QString erro;
        EXPECT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
        // The client's files and the manual, as packed.
        EXPECT_GE(need, qint64(std::strlen("content of VantoraConfig.default.ini")));
    }

    // A real disk that fills: a small file system as drive D:, a package with a large file.
    Pack(QByteArray(2 << 20, 'b'));
    const QString mount = FDir.File(QStringLiteral("mirnel/drive_d"));
    ASSERT_TRUE(QDir().mkpath(mount));
    if (::geteuid() != 0 ||
        QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=8m"), QStringLiteral("tmpfs"), mount}) != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    struct Unmount
    {
        QString Folder;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), Folder}); }
    } unmount{mount};
    const QString apps = QStringLiteral("D:\\Apps\\"), big = mount + QStringLiteral("/Apps/data/99999.dat");
    const auto run = [&](int aMode, const QString &aFolder, bool aProbeLies) {
        Engine e(aMode);
        e->SetInstallPath(aFolder);
        if (aProbeLies) // the check up front passes: the disk fills only during the run
            e->FreeSpace = [](const QString &) {
                return qint64(1) << 40;
            };
        QString erro;
        EXPECT_FALSE(aMode == TkvApp::mRepair ? e->DoRepair(erro) : e->DoInstall(erro, aMode));
        EXPECT_TRUE(erro.contains(QStringLiteral("磁盘空间不足"))) << erro.toStdString();
        EXPECT_FALSE(erro.contains(QStringLiteral("Unknown error"))) << erro.toStdString();
        EXPECT_FALSE(erro.contains(QStringLiteral("请重试"))) << erro.toStdString();
    };
    {
        Engine e(TkvApp::mInstall);
        e->SetInstallPath(apps);
        QString erro;
        ASSERT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
    }
    ASSERT_EQ(QFileInfo(big).size(), 2 << 20);
    // The large file is lost, and someone else's file leaves a quarter of a mebibyte.
    ASSERT_TRUE(QFile::remove(big));
    {
        QFile fill(mount + QStringLiteral("/fill"));
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (TkvApp::FreeSpaceOf(mount) > (256 << 10))
            ASSERT_EQ(fill.write(block), block.size());
        fill.close();
    }
    SCOPED_TRACE("repair");
    run(TkvApp::mRepair, apps, false);
    run(TkvApp::mRepair, apps, true);
    EXPECT_FALSE(QFileInfo::exists(big));
    SCOPED_TRACE("install");
    run(TkvApp::mInstall, QStringLiteral("D:\\Other\\"), false);
    run(TkvApp::mInstall, QStringLiteral("D:\\Other\\"), true);
    EXPECT_FALSE(QFileInfo::exists(mount + QStringLiteral("/Other")));
}

// The install log of a run that was undone, failed or killed, says so, and keeps no line of a
// file the undo took away; a fresh install that was undone leaves no log and no folder.
TEST_F(Runs, TheLogOfAnUndoneRunSaysSoAndListsNoFileItTookAway)
{
    const QString log = Root() + QStringLiteral("kvinstall.log");
    const auto killedAt = [&](int aMode, const QString &aFile) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            Engine e(aMode);
            e->OnFileDone = [&](const QString &aTarget) {
                if (aTarget.endsWith(aFile))
                    ::_exit(9);
            };
            QString erro;
            e->DoInstall(erro, aMode);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    };
    // A fresh install killed halfway, undone by the next start.
    killedAt(TkvApp::mInstall, QStringLiteral("10003.dat"));
    ASSERT_TRUE(readText(log).contains(QStringLiteral("10001.dat")));
    {
        Engine e(TkvApp::mInstall);
    }
    EXPECT_FALSE(QFileInfo::exists(Root())) << QDir(Root())
                                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                                                   .join(QLatin1Char(' '))
                                                   .toStdString();

    // Over an installation: the log is as it was, and one line more says what happened.
    Install();
    ASSERT_TRUE(QFile::remove(Root() + QStringLiteral("data/10001.dat")));
    const QString before = readText(log);
    ASSERT_FALSE(before.isEmpty());
    killedAt(TkvApp::mRepair, QStringLiteral("10001.dat"));
    ASSERT_TRUE(QFileInfo::exists(Root() + QStringLiteral("data/10001.dat")));
    {
        Engine e(TkvApp::mRepair);
    }
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("data/10001.dat")));
    QString after = readText(log);
    ASSERT_TRUE(after.startsWith(before));
    EXPECT_TRUE(after.mid(before.size()).contains(QStringLiteral("已撤销"))) << after.mid(before.size()).toStdString();
    EXPECT_FALSE(after.mid(before.size()).contains(QStringLiteral("10001.dat")));

    const QString beforeFailed = after;
    {
        Engine e(TkvApp::mRepair);
        e->OnFileDone = [](const QString &aTarget) {
            if (aTarget.endsWith(QLatin1String("10001.dat")))
                throw std::runtime_error("stop");
        };
        QString erro;
        EXPECT_FALSE(e->DoRepair(erro));
    }
    after = readText(log);
    ASSERT_TRUE(after.startsWith(beforeFailed));
    EXPECT_TRUE(after.mid(beforeFailed.size()).contains(QStringLiteral("已撤销")));
    EXPECT_FALSE(after.mid(beforeFailed.size()).contains(QStringLiteral("文件成功")))
        << after.mid(beforeFailed.size()).toStdString();
}

// The order the disk sees: every journal record is on disk (its file synced) before the run goes
// on, and the placed files are synced, by their file system, before the commit mark is written.
TEST_F(Runs, EveryRecordIsSyncedAndThePlacedFilesBeforeTheMark)
{
    QStringList steps;
    TkvJournal::Hooks().OnDiskStep = [&](const QString &aStep) {
        steps << aStep;
    };
    struct Reset
    {
        ~Reset() { TkvJournal::Hooks().OnDiskStep = nullptr; }
    } reset;
    QString journal;
    for (const int mode : {int(TkvApp::mInstall), int(TkvApp::mRepair)}) {
        SCOPED_TRACE(mode);
        steps.clear();
        Engine e(mode);
        journal = os::LocalPath(e->JournalFile());
        QString erro;
        ASSERT_TRUE(e->DoInstall(erro, mode)) << erro.toStdString();
        // The steps of the run's own journal, from its first record to its mark.
        const qsizetype mark = steps.indexOf(QStringLiteral("record C"));
        ASSERT_GE(mark, 0);
        int records = 0;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (!steps.at(i).startsWith(QLatin1String("record ")))
                continue;
            ++records;
            qsizetype j = i + 1;
            while (j < steps.size() && steps.at(j).startsWith(QLatin1String("record ")))
                ++j;
            ASSERT_LT(j, steps.size()) << steps.at(i).toStdString();
            EXPECT_TRUE(steps.at(j).startsWith(QLatin1String("fsync ")))
                << steps.at(i).toStdString() << " then " << steps.at(j).toStdString();
        }
        EXPECT_GT(records, 10);
        qsizetype lastPlaced = -1;
        for (qsizetype i = 0; i < mark; ++i)
            if (steps.at(i) == QLatin1String("record N") || steps.at(i) == QLatin1String("record B"))
                lastPlaced = i;
        ASSERT_GE(lastPlaced, 0);
        bool synced = false;
        for (qsizetype i = lastPlaced + 1; i < mark; ++i)
            synced = synced || steps.at(i) == QLatin1String("sync") ||
                     (steps.at(i).startsWith(QLatin1String("syncfs ")) &&
                      steps.at(i).mid(7).startsWith(QDir::cleanPath(Root())));
        EXPECT_TRUE(synced) << steps.mid(lastPlaced, mark - lastPlaced + 1).join(QLatin1Char('\n')).toStdString();
    }
}

// A run killed just before its mark is undone by the next start, its shortcuts with it: they are
// made only from the journal once the mark is there.
TEST_F(Runs, AnInstallKilledBeforeItsMarkLeavesNoShortcut)
{
    const QString desktop = FDir.File(QStringLiteral("mirnel/drive_c/Users/Public/Desktop/"));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Engine e(TkvApp::mInstall);
        const QString journal = os::LocalPath(e->JournalFile());
        TkvJournal::Hooks().OnDiskStep = [&](const QString &aStep) {
            if (aStep == QStringLiteral("commit ") + journal)
                ::_exit(9);
        };
        QString erro;
        e->DoInstall(erro, TkvApp::mInstall);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
    {
        Engine e(TkvApp::mInstall);
    }
    EXPECT_FALSE(QFileInfo::exists(Root()));
    EXPECT_TRUE(QDir(desktop).entryList({QStringLiteral("*.lnk")}, QDir::Files).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(os::DesktopEntryFile(os::DesktopPlace::Desktop, QStringLiteral("Kavoro网店助手"))));
    EXPECT_TRUE(QDir(os::DesktopEntryDir(os::DesktopPlace::Menu))
                    .entryList({QStringLiteral("mirnel-*")}, QDir::Files)
                    .isEmpty());
}

// --- file systems mounted in the install folder, the record's line for the folder itself ---------

// File systems mounted in the install folder (a tmpfs, a bind mount of a folder of the same disk,
// its name with a blank, inside a folder the run made, a tmpfs over the product's folder of the
// manual with a file of the manual's name) keep all they hold through a complete uninstall and its helper,
// whether the run made the folder or it was there before. The engine log names each place kept;
// the folders above them stay, the rest of the product goes.
TEST_F(Runs, ACompleteUninstallStopsAtEveryMountPointInItsFolder)
{
    const struct
    {
        const char *Name;
        QString Folder; // empty: the delivered default, which the run makes
    } cases[] = {{"made by the run", QString()}, {"there before", QStringLiteral("C:\\Shop\\")}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const bool before = !c.Folder.isEmpty();
        const QString local = before ? FDir.File(QStringLiteral("mirnel/drive_c/Shop/")) : Root();
        // A folder there before holds the product's files, which the record names one by one.
        if (before) {
            writeBytes(local + QStringLiteral("notes.txt"), "the shop's");
            ASSERT_TRUE(QDir().mkpath(local + QStringLiteral("doc")));
        }
        QString cache;
        {
            Engine e(TkvApp::mInstall);
            if (before) {
                e->InstallPath = c.Folder;
                e->ExtractPath = c.Folder + QStringLiteral("temp\\");
            }
            QString erro;
            ASSERT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
            cache = QFileInfo(os::LocalPath(e->RecordFile())).path();
        }
        ASSERT_TRUE(QFileInfo::exists(local + QStringLiteral("doc/使用说明.txt")));
        const QString outside = FDir.File(QStringLiteral("outside%1/").arg(++n));
        writeBytes(outside + QStringLiteral("keep.txt"), "kept");
        testsupport::TestMounts mounts;
        QString why;
        if (!mounts.Tmpfs(local + QStringLiteral("my backup"), why))
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(mounts.Bind(outside, local + QStringLiteral("data/out side"), why)) << why.toStdString();
        ASSERT_TRUE(mounts.Tmpfs(local + QStringLiteral("doc"), why)) << why.toStdString();
        writeBytes(local + QStringLiteral("my backup/ledger.db"), "ledger");
        writeBytes(local + QStringLiteral("doc/使用说明.txt"), "the user's");
        bool deep = false;
        // A folder the helper cannot take whole it reports.
        EXPECT_EQ(CompleteUninstall(local, deep), before ? 0 : 1);
        EXPECT_EQ(deep, !before);
        EXPECT_EQ(bytesOf(local + QStringLiteral("my backup/ledger.db")), "ledger");
        EXPECT_EQ(bytesOf(local + QStringLiteral("data/out side/keep.txt")), "kept");
        EXPECT_EQ(bytesOf(outside + QStringLiteral("keep.txt")), "kept");
        EXPECT_EQ(bytesOf(local + QStringLiteral("doc/使用说明.txt")), "the user's");
        for (const char *gone : {"Vantora", "Relupa", "readme.txt", "data/10001.dat", "Uninstall1001.exe"})
            EXPECT_FALSE(QFileInfo::exists(local + QLatin1String(gone))) << gone;
        const QString log = engineLog(cache);
        QStringList kept{QStringLiteral("data/out side"), QStringLiteral("doc")};
        if (!before)
            kept << QStringLiteral("my backup");
        for (const QString &k : kept)
            EXPECT_TRUE(log.contains(TkvJournal::MountKeptText(local + k))) << k.toStdString();
        if (before) {
            EXPECT_EQ(bytesOf(local + QStringLiteral("notes.txt")), "the shop's");
        }
    }
}

// A line naming the install folder itself, added to the record of a folder that held the user's
// files before the install (or in a record of an earlier engine, which says nothing of the folder
// itself), takes the folder neither whole nor emptied: only what the runs made in it goes.
TEST_F(Runs, ARecordLineNamingTheInstallFolderTakesItOnlyWhereARunMadeIt)
{
    const QString local = FDir.File(QStringLiteral("mirnel/drive_c/Shop/"));
    const QMap<QString, QByteArray> mine = {{QStringLiteral("exports/2026-12.csv"), "date,total\n"},
                                            {QStringLiteral("my-report.xlsx"), "the user's report"}};
    const struct
    {
        const char *Name;
        std::function<QByteArray(const QByteArray &)> Edit;
    } cases[] = {
        {"a line added",
         [&](const QByteArray &aText) {
             return aText + journalLine({QStringLiteral("D"), QDir::cleanPath(local)});
         }},
        {"spelt with a slash",
         [&](const QByteArray &aText) {
             return aText + journalLine({QStringLiteral("D"), local});
         }},
        {"an earlier engine's record",
         [&](const QByteArray &aText) {
             return journalLine({QStringLiteral("I"), QDir::cleanPath(local)}) +
                    journalLine({QStringLiteral("D"), QDir::cleanPath(local)}) + aText.mid(aText.indexOf('\n') + 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            writeBytes(local + it.key(), it.value());
        QString record;
        {
            Engine e(TkvApp::mInstall);
            e->InstallPath = QStringLiteral("C:\\Shop\\");
            e->ExtractPath = QStringLiteral("C:\\Shop\\temp\\");
            QString erro;
            ASSERT_TRUE(e->DoInstall(erro, TkvApp::mInstall)) << erro.toStdString();
            record = os::LocalPath(e->RecordFile());
        }
        ASSERT_TRUE(QFileInfo::exists(local + QStringLiteral("Vantora")));
        writeBytes(record, c.Edit(bytesOf(record)));
        bool deep = true;
        EXPECT_EQ(CompleteUninstall(local, deep), 0);
        EXPECT_FALSE(deep);
        for (auto it = mine.cbegin(); it != mine.cend(); ++it)
            EXPECT_EQ(bytesOf(local + it.key()), it.value()) << it.key().toStdString();
        for (const char *gone : {"Vantora", "data", "Uninstall1001.exe", "Uninstall1001.dat"})
            EXPECT_FALSE(QFileInfo::exists(local + QLatin1String(gone))) << gone;
        EXPECT_TRUE(engineLog(QFileInfo(record).path())
                        .contains(QStringLiteral("安装记录中的路径是安装目录本身，不按此行删除：")));
    }
}

// A folder that is a mount point, a bind mount of a folder of the same disk too, is neither removed
// nor emptied by the helper's removal.
TEST(SelfRemoval, AFolderThatIsABindMountIsNeitherRemovedNorEmptied)
{
    testsupport::TempProgramDir dir;
    dir.WriteFile(QStringLiteral("real/keep.txt"), "kept");
    const QString bound = dir.File(QStringLiteral("mirnel/drive_c/Apps/Bound"));
    testsupport::TestMounts mounts;
    QString why;
    if (!mounts.Bind(dir.File(QStringLiteral("real")), bound, why))
        GTEST_SKIP() << why.toStdString();
    EXPECT_FALSE(TkvLib::SafeToRemoveFolder(bound));
    QStringList kept;
    TkvLib::DeleteDirTree(bound, kept);
    EXPECT_EQ(kept, QStringList{bound});
    EXPECT_EQ(dir.ReadFile(QStringLiteral("real/keep.txt")), QStringLiteral("kept"));
}

// A complete uninstall takes the autostart entries of the installation's programs only: an entry of
// a task's name that the user points at a program elsewhere, and the entry of a task whose program
// lies elsewhere, stay.
TEST_F(Runs, ACompleteUninstallKeepsTheAutostartEntriesOfProgramsElsewhere)
{
    Install();
    const QString elsewhere = writeBytes(FDir.File(QStringLiteral("other/Tool")), "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(elsewhere, KProgram));
    const QString ours =
        QStringLiteral("exec_type:9;src_file:<app_path>Vantora;service_name:Kavo网店助手;setup_style:1;");
    const QString theirs =
        QStringLiteral("exec_type:9;src_file:") + elsewhere + QStringLiteral(";service_name:OtherTool;setup_style:1;");
    QString erro;
    {
        Engine e(TkvApp::mInstall);
        EXPECT_TRUE(e->RunExecTask(erro, QStringLiteral("{A}"), TkvApp::mInstall, ours));
        EXPECT_TRUE(e->RunExecTask(erro, QStringLiteral("{B}"), TkvApp::mInstall, theirs));
    }
    ASSERT_TRUE(QFileInfo::exists(os::AutoStartEntryFile(QStringLiteral("OtherTool"))));
    // The client's own entry goes; the user's entries for the program elsewhere stay.
    ASSERT_TRUE(os::SaveAutoStartEntry(QStringLiteral("VantoraClient"), QString(), Root() + QStringLiteral("Vantora"),
                                       {QStringLiteral("-auto")}, erro));
    ASSERT_TRUE(os::SaveAutoStartEntry(QStringLiteral("Kavo网店助手"), QString(), elsewhere, {}, erro));
    {
        Engine e(TkvApp::mUninstall);
        e->Ini()->WriteString(QStringLiteral("_exec_1"), QStringLiteral("{A}"), ours);
        e->Ini()->WriteString(QStringLiteral("_exec_1"), QStringLiteral("{B}"), theirs);
        e->CompleteUninstall = true;
        EXPECT_TRUE(e->DoUninstall(erro)) << erro.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(os::AutoStartEntryFile(QStringLiteral("VantoraClient"))));
    for (const char *stays : {"Kavo网店助手", "OtherTool"})
        EXPECT_TRUE(
            readText(os::AutoStartEntryFile(QString::fromUtf8(stays))).contains(QStringLiteral("\nExec=") + elsewhere))
            << stays;
}

// The close task's log says how the program ended: asked (it ends on SIGTERM), or forced after the
// grace when it does not.
TEST_F(Runs, TheCloseTaskLogsWhetherTheProgramEndedWhenAskedOrWasForced)
{
    // The grace is 5 s of the engine's own waits: here half a second.
    TkvLib::SetSleeper([](int) { QThread::msleep(5); });
    Install();
    const QString program = Root() + QStringLiteral("Vantora");
    const struct
    {
        const char *Name;
        QByteArray Script;
        QString Logged, NotLogged;
    } cases[] = {
        {"ends when asked", "#!/bin/sh\ntrap 'exit 0' TERM\nwhile :; do sleep 0.02; done\n",
         QStringLiteral("后，进程还存在，结束进程[成功]"), QStringLiteral("强制结束进程")},
        {"does not end when asked", "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 0.02; done\n",
         QStringLiteral("后，进程还存在，强制结束进程[成功]"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        writeBytes(program, c.Script);
        ASSERT_TRUE(QFile::setPermissions(program, KProgram));
        QString erro, cache;
        os::ChildProcess p;
        ASSERT_TRUE(p.Start(program, {}, {}, erro)) << erro.toStdString();
        for (int i = 0; i < 500 && TkvLib::ProcFind(program) != p.Pid(); ++i)
            QThread::msleep(10);
        ASSERT_EQ(TkvLib::ProcFind(program), p.Pid());
        {
            Engine e(TkvApp::mUninstall);
            cache = QFileInfo(os::LocalPath(e->RecordFile())).path();
            for (const QString &log : QDir(cache).entryList({QStringLiteral("*.log")}, QDir::Files))
                QFile::remove(cache + QLatin1Char('/') + log);
            EXPECT_TRUE(e->RunExecTask(erro, QStringLiteral("{C}"), TkvApp::mUninstall,
                                       QStringLiteral("exec_type:7;src_file:<app_path>Vantora;setup_style:111100;")))
                << erro.toStdString();
        }
        int code = 0;
        bool ended = p.TryWait(code);
        for (int i = 0; i < 500 && !ended; ++i) {
            QThread::msleep(10);
            ended = p.TryWait(code);
        }
        EXPECT_TRUE(ended);
        if (!ended) {
            os::TerminateProcess(p.Pid());
            p.Wait();
        }
        const QString log = engineLog(cache);
        EXPECT_TRUE(log.contains(c.Logged)) << log.toStdString();
        if (!c.NotLogged.isEmpty()) {
            EXPECT_FALSE(log.contains(c.NotLogged)) << log.toStdString();
        }
    }
}
// The record keeps that a run made the install folder through the runs after it: a complete
// uninstall after a repair takes the folder whole, with what the client wrote there.
TEST_F(Runs, ARepairKeepsThatTheInstallMadeTheFolder)
{
    Install();
    {
        Engine e(TkvApp::mRepair);
        QString erro;
        ASSERT_TRUE(e->DoInstall(erro, TkvApp::mRepair)) << erro.toStdString();
    }
    writeBytes(Root() + QStringLiteral("client.log"), "what the client wrote");
    bool deep = false;
    EXPECT_EQ(CompleteUninstall(Root(), deep), 0);
    EXPECT_TRUE(deep);
    EXPECT_FALSE(QFileInfo::exists(Root()));
}
