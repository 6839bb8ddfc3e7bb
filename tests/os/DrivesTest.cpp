#include "os/Drives.h"
#include "os/Paths.h"
#include "os/Registry.h"
#include "tests/os/AnotherOwner.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The installer root of the test (MIRNEL_ROOT), with its default drive map.
class DriveMap : public ::testing::Test
{
protected:
    testsupport::TempProgramDir FDir;
    QString Root() const { return FDir.File(QStringLiteral("mirnel/")); }
};

} // namespace

TEST_F(DriveMap, LettersAreFoldersUnderTheInstallerRoot)
{
    EXPECT_EQ(os::InstallerRoot(), Root());
    EXPECT_EQ(os::DriveRoot(QLatin1Char('c')), Root() + QStringLiteral("drive_c/"));
    EXPECT_TRUE(QFileInfo(Root() + QStringLiteral("drive_c")).isDir());
    // Any other letter exists only while its folder does.
    EXPECT_TRUE(os::DriveRoot(QLatin1Char('D')).isEmpty());
    EXPECT_TRUE(os::LocalPath(QStringLiteral("D:\\Apps\\x")).isEmpty());
    QDir().mkpath(Root() + QStringLiteral("drive_d"));
    EXPECT_EQ(os::LocalPath(QStringLiteral("d:\\Apps\\x")), Root() + QStringLiteral("drive_d/Apps/x"));
    EXPECT_EQ(os::PathDrive(Root() + QStringLiteral("drive_d/Apps")), QLatin1Char('D'));

    EXPECT_EQ(os::LocalPath(QStringLiteral("C:\\Program Files\\Kavo\\")),
              Root() + QStringLiteral("drive_c/Program Files/Kavo/"));
    EXPECT_EQ(os::WindowsDir(), Root() + QStringLiteral("drive_c/Windows"));
    EXPECT_EQ(os::SystemFolder(), QStringLiteral("C:\\Windows\\system32"));
    // ".." never climbs above a drive's root; a local path stays as it is.
    EXPECT_TRUE(os::LocalPath(QStringLiteral("C:\\Windows\\..\\..\\etc\\passwd")).isEmpty());
    EXPECT_EQ(os::LocalPath(QStringLiteral("C:\\a\\..\\b")), Root() + QStringLiteral("drive_c/b"));
    EXPECT_EQ(os::LocalPath(QStringLiteral("/usr/share")), QStringLiteral("/usr/share"));

    // A root from the program's settings wins over the environment.
    os::SetInstallerRoot(FDir.File(QStringLiteral("other")));
    EXPECT_EQ(os::DriveRoot(QLatin1Char('C')), FDir.File(QStringLiteral("other/drive_c/")));
    os::SetInstallerRoot(QString());
    EXPECT_EQ(os::InstallerRoot(), Root());
}

// A relative root is taken against the working folder it is first read in, and stays there: what
// an install writes from it names absolute paths that work from any folder.
TEST_F(DriveMap, ARelativeRootIsMadeAbsoluteOnce)
{
    struct TBack
    {
        QString Dir = QDir::currentPath();
        ~TBack() { QDir::setCurrent(Dir); }
    } back;
    QDir().mkpath(FDir.File(QStringLiteral("work")));
    QDir().mkpath(FDir.File(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QDir::setCurrent(FDir.File(QStringLiteral("work"))));
    ::setenv("MIRNEL_ROOT", "./rel/../mirnel-rel", 1);
    const QString root = QDir(FDir.Path()).canonicalPath() + QStringLiteral("/work/mirnel-rel/");
    EXPECT_EQ(os::InstallerRoot(), root);
    ASSERT_TRUE(QDir::setCurrent(FDir.File(QStringLiteral("elsewhere"))));
    EXPECT_EQ(os::InstallerRoot(), root);
    EXPECT_EQ(os::DriveRoot(QLatin1Char('C')), root + QStringLiteral("drive_c/"));
    EXPECT_EQ(os::LocalPath(QStringLiteral("C:\\Program Files\\Kavo\\x.desktop")),
              root + QStringLiteral("drive_c/Program Files/Kavo/x.desktop"));
    EXPECT_FALSE(QFileInfo::exists(FDir.File(QStringLiteral("elsewhere/mirnel-rel"))));
}

TEST_F(DriveMap, ShellFoldersAreKnownWithoutSeeding)
{
    EXPECT_EQ(os::KnownShellFolder(QStringLiteral("common desktop")), QStringLiteral("C:\\Users\\Public\\Desktop"));
    EXPECT_EQ(os::KnownShellFolder(QStringLiteral("Common Start Menu")),
              QStringLiteral("C:\\ProgramData\\Microsoft\\Windows\\Start Menu"));
    EXPECT_TRUE(os::KnownShellFolder(QStringLiteral("Desktop")).startsWith(QStringLiteral("C:\\Users\\")));
    EXPECT_EQ(os::KnownShellFolder(QStringLiteral("Fonts")), QStringLiteral("C:\\Windows\\Fonts"));
    EXPECT_TRUE(os::KnownShellFolder(QStringLiteral("Nothing")).isEmpty());
}

TEST_F(DriveMap, TheMachineRegistryLivesUnderTheInstallerRoot)
{
    os::Registry::SetStoreDir(QString()); // the layout itself, not the test's one folder
    ASSERT_TRUE(os::Registry::CreateKey(os::RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kavo")));
    ASSERT_TRUE(os::Registry::CreateKey(os::RegRoot::CurrentUser, QStringLiteral("SOFTWARE\\Kavo")));
    EXPECT_TRUE(QFileInfo::exists(Root() + QStringLiteral("registry/HKEY_LOCAL_MACHINE.reg.ini")));
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("registry/HKEY_CURRENT_USER.reg.ini")));
    EXPECT_TRUE(QFileInfo::exists(FDir.File(QStringLiteral("config/registry/HKEY_CURRENT_USER.reg.ini"))));
}

TEST_F(DriveMap, PathsThatLeaveTheirFolderAreRefused)
{
    const QString base = FDir.File(QStringLiteral("base"));
    QDir().mkpath(base + QStringLiteral("/sub"));
    QFile::link(FDir.Path(), base + QStringLiteral("/out"));
    struct Case
    {
        const char *Path;
        bool Inside;
    } cases[] = {
        {"sub/a.txt", true}, {"new/deep/a.txt", true}, {"../x", false}, {"sub/../../x", false},
        {"out/x", false},    {"out", false},           {"", false},     {"sub/./a", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(os::PathStaysInside(base, base + QLatin1Char('/') + QString::fromUtf8(c.Path)), c.Inside) << c.Path;
    EXPECT_FALSE(os::PathStaysInside(base, QStringLiteral("/etc/passwd")));
    EXPECT_FALSE(os::PathStaysInside(base, base + QStringLiteral("x/a"))); // a sibling with the same start
    EXPECT_FALSE(os::PathStaysInside(base, base));
    EXPECT_TRUE(os::PathStaysInside(base, base, true));
}

// A root that another account could change (it, or a folder above it, is theirs or writable by
// them) is refused with the reason: nothing is made in it and no path of the drive map leads there.
// Above the root a sticky folder such as /tmp is allowed.
TEST_F(DriveMap, ARootAnotherAccountCanChangeIsRefused)
{
    struct Case
    {
        const char *Name;
        const char *Root;     // below the test folder
        const char *Prepared; // the folder prepared, below the test folder
        std::function<void(const QString &aPrepared)> Prepare;
        bool Used;
    } cases[] = {
        {"another account's root", "theirs", "theirs", &testsupport::GiveToAnotherUser, false},
        {"below another account's folder", "theirs-above/sub/mirnel", "theirs-above", &testsupport::GiveToAnotherUser,
         false},
        {"writable by all", "open", "open",
         [](const QString &aPath) { ASSERT_EQ(::chmod(QFile::encodeName(aPath).constData(), 0777), 0); }, false},
        {"below a folder writable by all", "open-above/mirnel", "open-above",
         [](const QString &aPath) { ASSERT_EQ(::chmod(QFile::encodeName(aPath).constData(), 0777), 0); }, false},
        {"a sticky shared folder above it", "sticky/mirnel", "sticky",
         [](const QString &aPath) { ASSERT_EQ(::chmod(QFile::encodeName(aPath).constData(), 01777), 0); }, true},
        {"a sticky shared folder as the root itself", "sticky-root", "sticky-root",
         [](const QString &aPath) { ASSERT_EQ(::chmod(QFile::encodeName(aPath).constData(), 01777), 0); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString root = FDir.File(QLatin1String(c.Root)), prepared = FDir.File(QLatin1String(c.Prepared));
        ASSERT_TRUE(QDir().mkpath(prepared));
        c.Prepare(prepared);
        ::setenv("MIRNEL_ROOT", QFile::encodeName(root).constData(), 1);
        const QString why = os::InstallerRootProblem();
        os::SetRuntimeProbeOverride({});
        if (c.Used) {
            EXPECT_EQ(why, QString());
            EXPECT_EQ(os::InstallerRoot(), root + QLatin1Char('/'));
            continue;
        }
        EXPECT_TRUE(why.contains(prepared)) << why.toStdString();
        EXPECT_TRUE(os::DriveRoot(QLatin1Char('C')).isEmpty());
        EXPECT_TRUE(os::LocalPath(QStringLiteral("C:\\Program Files\\x")).isEmpty());
        EXPECT_FALSE(os::Registry::WriteValue(os::RegRoot::LocalMachine, QStringLiteral("SOFTWARE\\Kavo"),
                                              QStringLiteral("x"), {os::RegType::String, QStringLiteral("1")},
                                              os::RegView::View64));
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/drive_c")));
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/registry")));
    }
}

// A root is trusted only as the system reaches it: a link on the way decides where it leads, so
// whoever owns the link, or can write the folder it sits in, could send root's programs, registry
// and shortcuts elsewhere after the check. In a sticky folder only a link of ours or root's stands.
TEST_F(DriveMap, ARootReachedThroughALinkIsTrustedOnlyAsReached)
{
    const auto link = [this](const char *aTarget, const char *aName) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(FDir.File(QLatin1String(aName))).path()));
        ASSERT_TRUE(QFile::link(QLatin1String(aTarget), FDir.File(QLatin1String(aName))));
    };
    const auto folder = [this](const char *aName, unsigned aMode) {
        ASSERT_TRUE(QDir().mkpath(FDir.File(QLatin1String(aName))));
        ASSERT_EQ(::chmod(QFile::encodeName(FDir.File(QLatin1String(aName))).constData(), aMode), 0);
    };
    struct Case
    {
        const char *Name;
        const char *Root;   // below the test folder
        const char *Theirs; // another account's, below the test folder; nullptr: none
        std::function<void()> Prepare;
        const char *Why; // below the test folder, in the reason; nullptr: the root is used
    } cases[] = {
        {"another account's link in a sticky folder", "sticky1/mr", "sticky1/mr",
         [&] {
             folder("sticky1", 01777);
             link("../target1", "sticky1/mr");
             folder("target1", 0755);
         },
         "sticky1/mr"},
        {"our link in a sticky folder", "sticky2/mr", nullptr,
         [&] {
             folder("sticky2", 01777);
             link("../target2", "sticky2/mr");
             folder("target2", 0755);
         },
         nullptr},
        {"our link in another account's folder", "theirs3/mr", "theirs3",
         [&] {
             folder("theirs3", 0755);
             link("../target3", "theirs3/mr");
             folder("target3", 0755);
         },
         "theirs3"},
        {"our link in a folder all can write to", "open4/mr", nullptr,
         [&] {
             folder("open4", 0777);
             link("../target4", "open4/mr");
             folder("target4", 0755);
         },
         "open4"},
        {"our link to another account's link", "sticky5/a", "sticky5/b",
         [&] {
             folder("sticky5", 01777);
             link("b", "sticky5/a");
             link("../target5", "sticky5/b");
             folder("target5", 0755);
         },
         "sticky5/b"},
        {"our link to another account's folder", "link6", "target6",
         [&] {
             link("target6", "link6");
             folder("target6", 0755);
         },
         "target6"},
        {"our link to a folder still to be made", "link7/mirnel", nullptr,
         [&] {
             link("target7", "link7");
             folder("target7", 0755);
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Prepare();
        if (c.Theirs)
            testsupport::GiveToAnotherUser(FDir.File(QLatin1String(c.Theirs)));
        const QString root = FDir.File(QLatin1String(c.Root));
        ::setenv("MIRNEL_ROOT", QFile::encodeName(root).constData(), 1);
        const QString why = os::InstallerRootProblem();
        const QString used = os::InstallerRoot();
        os::SetRuntimeProbeOverride({});
        if (!c.Why) {
            EXPECT_EQ(why, QString());
            EXPECT_EQ(used, root + QLatin1Char('/'));
            continue;
        }
        EXPECT_TRUE(why.contains(FDir.File(QLatin1String(c.Why)) + QLatin1Char(' '))) << why.toStdString();
        EXPECT_TRUE(os::DriveRoot(QLatin1Char('C')).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/drive_c")));
    }
}

// An absolute root spelt with ".." (<s>/lnk/../r) is the folder its spelling names once cleaned
// (<s>/r), not where the system would reach it through the link (<s>/far/r): that folder is
// checked, made and used, and nothing is made where the link leads.
TEST_F(DriveMap, ARootSpeltWithDotDotIsCheckedAndUsedAsCleaned)
{
    const QString s = FDir.File(QStringLiteral("dots/"));
    ASSERT_TRUE(QDir().mkpath(s + QStringLiteral("far/deep")));
    ASSERT_TRUE(QFile::link(s + QStringLiteral("far/deep"), s + QStringLiteral("lnk")));
    ::setenv("MIRNEL_ROOT", QFile::encodeName(s + QStringLiteral("lnk/../r")).constData(), 1);
    EXPECT_EQ(os::InstallerRootProblem(), QString());
    EXPECT_EQ(os::InstallerRoot(), s + QStringLiteral("r/"));
    EXPECT_EQ(os::DriveRoot(QLatin1Char('C')), s + QStringLiteral("r/drive_c/"));
    EXPECT_TRUE(QFileInfo(s + QStringLiteral("r/drive_c")).isDir());
    EXPECT_FALSE(QFileInfo::exists(s + QStringLiteral("far/r")));

    // The cleaned folder is the one checked: another account's is refused by its own name, though
    // the way through the link is all ours.
    ::setenv("MIRNEL_ROOT", QFile::encodeName(s + QStringLiteral("lnk/../theirs")).constData(), 1);
    ASSERT_TRUE(QDir().mkpath(s + QStringLiteral("theirs")));
    testsupport::GiveToAnotherUser(s + QStringLiteral("theirs"));
    const QString why = os::InstallerRootProblem();
    os::SetRuntimeProbeOverride({});
    EXPECT_TRUE(why.contains(s + QStringLiteral("theirs belongs to uid"))) << why.toStdString();
    EXPECT_TRUE(os::DriveRoot(QLatin1Char('C')).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(s + QStringLiteral("theirs/drive_c")));
    EXPECT_FALSE(QFileInfo::exists(s + QStringLiteral("far/theirs")));
}
