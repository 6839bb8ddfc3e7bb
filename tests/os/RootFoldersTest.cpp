// Root keeps the caller's HOME and XDG_* under sudo -E, su -m or a plain su: every per-user folder
// root uses is its own whatever they name, and a service is started or ended only by a definition
// root wrote itself.
#include "os/DataProtect.h"
#include "os/Fonts.h"
#include "os/Paths.h"
#include "os/Registry.h"
#include "os/Services.h"
#include "os/ShellLink.h"
#include "tests/os/AnotherOwner.h"
#include "tests/support/SavedEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::SavedEnv;

// An empty value removes the variable, so a case cannot ask for one that is set but empty.
void setOrUnset(const char *aName, const QString &aValue)
{
    if (aValue.isEmpty())
        ::unsetenv(aName);
    else
        ::setenv(aName, QFile::encodeName(aValue).constData(), 1);
}

// A file that cannot be opened reads as empty, which lets the wait loops below poll a marker that
// does not exist yet.
QByteArray readAll(const QString &aFile)
{
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the parent folders first. A failed assertion here leaves only this helper; the calling
// test records the failure and goes on.
void write(const QString &aFile, const QByteArray &aData)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(aFile).path()));
    QFile f(aFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(aData), aData.size());
}

// Every entry below a folder with its owner, mode and bytes (or link target).
QMap<QString, QString> tree(const QString &aFolder)
{
    QMap<QString, QString> t;
    // The folder itself is not among the entries, only what lies below it. Links are listed but
    // not entered, and the System filter brings in broken ones as well.
    QDirIterator it(aFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        // lstat describes a link itself and not its target, so a link swapped for a file shows up
        // as a difference.
        struct stat st;
        ::lstat(QFile::encodeName(p).constData(), &st);
        // A private regular file of root's gives "0 100600 " and its MD5. The link test comes
        // before isDir, because isDir follows links and would report a link to a folder as "dir".
        t.insert(p, QStringLiteral("%1 %2 ").arg(st.st_uid).arg(st.st_mode, 0, 8) +
                        (fi.isSymLink() ? fi.symLinkTarget()
                         : fi.isDir()   ? QStringLiteral("dir")
                                        : QString::fromLatin1(
                                              QCryptographicHash::hash(readAll(p), QCryptographicHash::Md5).toHex())));
    }
    return t;
}

void giveAll(const QString &aFolder)
{
    // The loop header has no step because it.next() in the body moves on. The folder itself
    // follows last, since the iterator does not return it.
    for (QDirIterator it(aFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        testsupport::GiveToAnotherUser(it.next());
    testsupport::GiveToAnotherUser(aFolder);
}

} // namespace

// Root with another account's HOME, its XDG_* folders beside root's own HOME, or both: the
// configuration folder (key, services, registry), the data folders (fonts, menu), the desktop and
// the autostart folder are root's own, from its HOME while that is root's, else from its account's
// entry; a variable is taken only for a folder of root's. The other account's home stays as it was.
TEST(RootFolders, EveryPerUserFolderIsRootsOwnWhateverTheVariablesName)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the folders must really be another account's";
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    // Four homes that must not mix: "theirs" belongs to the other account, "mine" is root's HOME,
    // "entry" is the home its account's entry names, and "own" holds XDG folders of root's outside
    // either home.
    const QString theirs = d + QStringLiteral("theirs/"), mine = d + QStringLiteral("mine/"),
                  entry = d + QStringLiteral("entry/"), own = d + QStringLiteral("own-xdg/");
    // What the account keeps in its home, its key and services among it.
    write(theirs + QStringLiteral(".config/vantora/dataprotect.key"), QByteArray(32, 'k'));
    // A service already defined here makes a wrong lookup visible: if root read this file, KvSvc
    // would exist for it.
    write(theirs + QStringLiteral(".config/vantora/services.ini"), "[KvSvc]\nBinaryPath=/bin/true\nState=1\n");
    for (const char *f : {".local/share/fonts", ".local/share/applications", "Desktop", ".config/autostart"})
        ASSERT_TRUE(QDir().mkpath(theirs + QLatin1String(f)));
    giveAll(theirs);
    // Taken after the change of owner, so the comparison at the end covers owners and modes as
    // well as contents.
    const QMap<QString, QString> before = tree(theirs);
    for (const QString &f : {mine, entry, own})
        ASSERT_TRUE(QDir().mkpath(f));

    SavedEnv home{"HOME"}, config{"XDG_CONFIG_HOME"}, data{"XDG_DATA_HOME"}, desk{"XDG_DESKTOP_DIR"},
        ours{"VANTORA_CONFIG_DIR"};
    ::unsetenv("VANTORA_CONFIG_DIR");
    // Puts the test's folder in place of the home in root's account entry; it is cleared after the
    // loop so that later tests are not affected.
    os::SetAccountHomeOverride(entry);
    // The first four strings are the environment to set, the last three the folders expected from
    // it. In the first case HOME is theirs and nothing else is set, so the configuration must come
    // from entry/.config/; in the last, the XDG folders are root's and win although HOME is not.
    struct Case
    {
        const char *Name;
        QString Home, ConfigHome, DataHome, DesktopDir; // empty: unset
        QString Config, Data, Desktop;                  // the folders root must use
    } cases[] = {
        {"their HOME", theirs, QString(), QString(), QString(), entry + QStringLiteral(".config/"),
         entry + QStringLiteral(".local/share/"), entry + QStringLiteral("Desktop/")},
        {"their XDG folders beside root's HOME", mine, theirs + QStringLiteral(".config"),
         theirs + QStringLiteral(".local/share"), theirs + QStringLiteral("Desktop"), mine + QStringLiteral(".config/"),
         mine + QStringLiteral(".local/share/"), mine + QStringLiteral("Desktop/")},
        {"their HOME and XDG folders", theirs, theirs + QStringLiteral(".config"),
         theirs + QStringLiteral(".local/share"), theirs + QStringLiteral("Desktop"),
         entry + QStringLiteral(".config/"), entry + QStringLiteral(".local/share/"),
         entry + QStringLiteral("Desktop/")},
        {"root's own XDG folders with their HOME", theirs, own + QStringLiteral("cfg"), own + QStringLiteral("data"),
         own + QStringLiteral("desk"), own + QStringLiteral("cfg/"), own + QStringLiteral("data/"),
         own + QStringLiteral("desk/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        setOrUnset("HOME", c.Home);
        setOrUnset("XDG_CONFIG_HOME", c.ConfigHome);
        setOrUnset("XDG_DATA_HOME", c.DataHome);
        setOrUnset("XDG_DESKTOP_DIR", c.DesktopDir);
        EXPECT_EQ(os::UserConfigDir(), c.Config + QStringLiteral("vantora/"));
        EXPECT_EQ(os::DataProtector::DefaultKeyFile(), c.Config + QStringLiteral("vantora/dataprotect.key"));
        EXPECT_EQ(os::UserFontsDir(), c.Data + QStringLiteral("fonts/"));
        EXPECT_EQ(os::DesktopEntryDir(os::DesktopPlace::Desktop), c.Desktop);
        EXPECT_EQ(os::DesktopEntryDir(os::DesktopPlace::Menu), c.Data + QStringLiteral("applications/"));
        // The call gives a file, so its folder is taken and the slash put back to match the
        // expected form.
        EXPECT_EQ(QFileInfo(os::AutoStartEntryFile(QStringLiteral("E2E"))).path() + QLatin1Char('/'),
                  c.Config + QStringLiteral("autostart/"));

        // What root keeps there lands in its own folder: the key, a service, the registry.
        QByteArray blob, plain;
        QString erro;
        // Protect uses the default key file and Unprotect below names the expected one outright:
        // the round trip works only if the key really was written there.
        EXPECT_TRUE(os::DataProtector().Protect("root's password", blob, erro)) << erro.toStdString();
        EXPECT_TRUE(
            os::DataProtector(c.Config + QStringLiteral("vantora/dataprotect.key")).Unprotect(blob, plain, erro))
            << erro.toStdString();
        // The other account's services.ini defines KvSvc, so finding it would mean that root had
        // read that file.
        EXPECT_FALSE(os::ServiceManager::Exists(QStringLiteral("KvSvc")));
        os::ServiceConfig svc;
        svc.BinaryPath = QStringLiteral("/bin/true");
        EXPECT_EQ(os::ServiceManager::Create(QStringLiteral("KvRoot"), svc), os::ServiceResult::Ok);
        EXPECT_TRUE(readAll(c.Config + QStringLiteral("vantora/services.ini")).contains("[KvRoot]"));
        ASSERT_TRUE(os::Registry::CreateKey(os::RegRoot::CurrentUser, QStringLiteral("Software\\Kavo")));
        EXPECT_TRUE(os::Registry::WriteValue(os::RegRoot::CurrentUser, QStringLiteral("Software\\Kavo"),
                                             QStringLiteral("Mark"), {os::RegType::String, QStringLiteral("root")}));
        EXPECT_TRUE(readAll(c.Config + QStringLiteral("vantora/registry/HKEY_CURRENT_USER.reg.ini")).contains("root"))
            << c.Config.toStdString();
        // The first and third cases both expect the folders under entry. Without this clearing,
        // the KvRoot section and the registry value of the first would satisfy the content checks
        // of the third, even if nothing had been written.
        for (const QString &f : {entry, mine, own}) {
            QDir(f).removeRecursively();
            QDir().mkpath(f);
        }
    }
    os::SetAccountHomeOverride(QString());
    // Any file added, changed or given another owner or mode in the other account's home breaks
    // this equality.
    EXPECT_EQ(tree(theirs), before);
}

namespace {

// The service definition's file or its folder as another account could leave it.
struct SpoiltStore
{
    const char *Name;
    // Receives the configuration folder with its trailing slash, so the cases append file names
    // directly. It runs while the service is up.
    std::function<void(const QString &aConfigDir)> Spoil;
    bool Used; // root's own: started and stopped by it
};

// Adds nothing to the base: it only gives the parameterised test below its suite name and
// parameter type.
class RootServices : public ::testing::TestWithParam<SpoiltStore>
{
};

// Reads the state letter from /proc. The command name stands in brackets and may hold brackets
// itself, so the last ')' is searched: in "12 (a) b) S 1" the letter two places after it is S. A
// zombie (Z) counts as ended, though its entry remains until the parent collects it.
bool alive(qint64 aPid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(aPid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = f.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

TEST_P(RootServices, StartAndStopOnlyByADefinitionRootWroteItself)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root: the definition must really be another account's";
    const SpoiltStore &c = GetParam();
    QTemporaryDir dir;
    // The extra level "above" gives one case a parent folder to hand to another account: cleaning
    // "above/cfg/.." yields "above", while the configuration folder itself stays root's.
    const QString d = dir.path() + QLatin1Char('/'), config = d + QStringLiteral("above/cfg/");
    const QString script = d + QStringLiteral("svc.sh"), marker = d + QStringLiteral("started");
    // Each start appends one line, so the marker counts starts. exec keeps the shell's process id
    // for sleep, so a signal to that id ends the service and leaves no child behind.
    write(script, "#!/bin/sh\necho started >> '" + QFile::encodeName(marker) + "'\nexec sleep 30\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    SavedEnv ours{"VANTORA_CONFIG_DIR"};
    ::setenv("VANTORA_CONFIG_DIR", QFile::encodeName(config).constData(), 1);
    os::ServiceConfig svc;
    svc.BinaryPath = script;
    // Created and started while the definition is still root's own, so a refusal further down can
    // only come from the spoiling.
    ASSERT_EQ(os::ServiceManager::Create(QStringLiteral("KvSvc"), svc), os::ServiceResult::Ok);
    ASSERT_EQ(os::ServiceManager::Start(QStringLiteral("KvSvc")), os::ServiceResult::Ok);
    const qint64 pid = os::ServiceManager::ProcessId(QStringLiteral("KvSvc"));
    ASSERT_GT(pid, 0);
    QElapsedTimer waited;
    waited.start();
    // Stopping the script before it has written its line would make the final count one short, so
    // the test waits for the line, for ten seconds at the longest.
    while (!readAll(marker).contains("started") && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    c.Spoil(config);
    const os::ServiceResult stopped = os::ServiceManager::Stop(QStringLiteral("KvSvc"));
    // Only a definition that is still root's may end the process.
    EXPECT_EQ(stopped == os::ServiceResult::Ok, c.Used);
    waited.restart();
    // A refused stop leaves the process running, so waiting is pointless there and would cost the
    // full ten seconds.
    while (alive(pid) && c.Used && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(alive(pid), !c.Used);
    ::kill(pid_t(pid), SIGKILL);
    // The old process must be gone before the second start, or it could be taken for the service
    // still running.
    waited.restart();
    while (alive(pid) && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    // Not started again by a definition that is not root's.
    const os::ServiceResult started = os::ServiceManager::Start(QStringLiteral("KvSvc"));
    EXPECT_EQ(started == os::ServiceResult::Ok, c.Used);
    // Also catches a process that a wrongly accepted definition started, so that none outlives the
    // test. In the expected case it waits for the second marker line before the kill.
    if (const qint64 again = os::ServiceManager::ProcessId(QStringLiteral("KvSvc")); again > 0) {
        waited.restart();
        while (readAll(marker).count("started") < 2 && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ::kill(pid_t(again), SIGKILL);
    }
    // Two lines mean both starts ran; one means that only the start before the spoiling did.
    EXPECT_EQ(readAll(marker).count("started"), c.Used ? 2 : 1);
}

// The first case changes nothing and shows that the steps work at all; each of the others spoils
// one property. The case names become part of the test names, which is why they use underscores
// and no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, RootServices,
    ::testing::Values(
        SpoiltStore{"roots_own", [](const QString &) {}, true},
        SpoiltStore{"file_of_another_account",
                    [](const QString &aDir) { testsupport::GiveToAnotherUser(aDir + QStringLiteral("services.ini")); },
                    false},
        SpoiltStore{"file_others_can_write",
                    [](const QString &aDir) {
                        // Gives mode 0606: the owner is still root, and only the write bit for
                        // others makes the definition unfit.
                        ASSERT_TRUE(QFile::setPermissions(aDir + QStringLiteral("services.ini"),
                                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                                              QFile::WriteOther));
                    },
                    false},
        SpoiltStore{"folder_above_of_another_account",
                    [](const QString &aDir) { testsupport::GiveToAnotherUser(QDir::cleanPath(aDir + "..")); }, false},
        SpoiltStore{"file_a_link",
                    [](const QString &aDir) {
                        // The real file stays root's own and in the same folder, so the link alone
                        // is the reason for the refusal.
                        const QString ini = aDir + QStringLiteral("services.ini");
                        ASSERT_TRUE(QFile::rename(ini, aDir + QStringLiteral("real.ini")));
                        ASSERT_TRUE(QFile::link(aDir + QStringLiteral("real.ini"), ini));
                    },
                    false}),
    [](const ::testing::TestParamInfo<SpoiltStore> &aInfo) { return std::string(aInfo.param.Name); });
