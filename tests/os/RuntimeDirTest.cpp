/*
 * Checks which folder the programs use for their runtime files and locks, and that nothing is
 * written through a folder, file or link somebody else could have planted. RuntimeFallback points
 * the environment at a temporary folder; the parameterised suites built on it plant one bad state,
 * call RuntimeDir or NamedMutex, and then look at modes, contents and the captured log. RuntimeDir
 * tries VANTORA_RUNTIME_DIR, then XDG_RUNTIME_DIR, then the fixed name under TMPDIR, and last a
 * fresh folder beside it. Locks live apart from these, under HOME, so that different sessions of
 * one account meet at the same file.
 */
#include "os/Fonts.h"
#include "os/NamedMutex.h"
#include "os/Paths.h"
#include "os/RuntimeFiles.h"
#include "os/TopWindows.h"
#include "tests/os/AnotherOwner.h"
#include "tests/support/SavedEnv.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace os;

namespace {

using testsupport::FakeAnotherOwner;
using testsupport::GiveToAnotherUser;

using testsupport::SavedEnv;

// Looks at the entry itself, not at a link's target, and drops the file type bits. A missing path
// gives 0, so a comparison with 0700 fails for it too.
unsigned modeOf(const QString &aPath)
{
    struct stat st;
    return ::lstat(QFile::encodeName(aPath).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// mkdir applies the umask: with 022 a request for 0777 would give 0755. The chmod sets the exact
// mode the case needs. The parent must exist and the name must be free.
void makeDir(const QString &aPath, mode_t aMode)
{
    ASSERT_EQ(::mkdir(QFile::encodeName(aPath).constData(), aMode), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(aPath).constData(), aMode), 0);
}

// Without XDG_RUNTIME_DIR the runtime folder is the fixed name under TMPDIR, here a test folder
// that stands for /tmp, shared with other accounts.
class RuntimeFallback : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the SavedEnv objects see the variables as
    // they were, and FTmp is created under the real temporary folder before TMPDIR is pointed at
    // it.
    RuntimeFallback()
    {
        ::unsetenv("VANTORA_RUNTIME_DIR");
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("VANTORA_CONFIG_DIR");
        ::setenv("TMPDIR", QFile::encodeName(FTmp.path()).constData(), 1);
        ::setenv("HOME", QFile::encodeName(Home()).constData(), 1);
        QDir().mkpath(Home());
    }
    // Removes the probe that one of the lock cases installs; left in place, it would go on
    // answering for later tests.
    ~RuntimeFallback() override { SetRuntimeProbeOverride({}); }

    // For user id 1000 this ends in "/vantora-1000/". The effective id is used, as in the owner
    // checks.
    QString Fixed() const { return FTmp.path() + QStringLiteral("/vantora-%1/").arg(::geteuid()); }
    // The form for lstat, mkdir and link: with a trailing slash, lstat would follow a link and
    // describe its target.
    QString FixedNoSlash() const { return Fixed().chopped(1); }
    QString Home() const { return FTmp.path() + QStringLiteral("/home"); }
    // A fresh folder beside the fixed one, private, which the process keeps to.
    void ExpectFresh(const QString &aDir) const
    {
        EXPECT_NE(aDir, Fixed());
        // The added dash matters: the fresh folder is the fixed name with a suffix, such as
        // "vantora-1000-" and more, in the same parent.
        EXPECT_TRUE(aDir.startsWith(FixedNoSlash() + QLatin1Char('-'))) << aDir.toStdString();
        EXPECT_EQ(modeOf(aDir.chopped(1)), 0700u);
        EXPECT_FALSE(QFileInfo(aDir.chopped(1)).isSymLink());
        EXPECT_EQ(QFileInfo(aDir).ownerId(), ::geteuid());
        // A second call must give the same folder; a new one for each call would scatter the files
        // of one process.
        EXPECT_EQ(RuntimeDir(), aDir);
    }

    // Declared ahead of FTmp, so these are destroyed after it, once the test folder is gone.
    SavedEnv FRuntime{"VANTORA_RUNTIME_DIR"}, FXdg{"XDG_RUNTIME_DIR"}, FTmpEnv{"TMPDIR"}, FHome{"HOME"},
        FConfig{"VANTORA_CONFIG_DIR"};
    QTemporaryDir FTmp;
    testsupport::CapturedOsLog FLog;
};

} // namespace

TEST_F(RuntimeFallback, AMissingFolderIsMadePrivate)
{
    EXPECT_EQ(RuntimeDir(), Fixed());
    EXPECT_EQ(modeOf(FixedNoSlash()), 0700u);
    // The first call made the folder and this one finds it: both paths must give the same answer
    // without a log line.
    EXPECT_EQ(RuntimeDir(), Fixed());
    EXPECT_TRUE(FLog.Lines().isEmpty());
}

// A folder of ours that others could only read (as earlier versions made it) is closed and kept.
TEST_F(RuntimeFallback, AFolderOfTheUserThatOthersCouldOnlyReadIsClosed)
{
    // Others could look in but not plant anything, and the two entries made below are names the
    // programs use themselves. Both facts together let the folder be kept.
    makeDir(FixedNoSlash(), 0755);
    makeDir(Fixed() + QStringLiteral("windows"), 0700);
    QFile list(Fixed() + QStringLiteral("fonts.list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.close();
    EXPECT_EQ(RuntimeDir(), Fixed());
    // The mode was tightened in place, from 0755 to 0700; no fresh folder was chosen.
    EXPECT_EQ(modeOf(FixedNoSlash()), 0700u);
    EXPECT_TRUE(FLog.Lines().isEmpty());
}

// The same folder holding something our programs never put there is not plainly ours: it is left as
// it is and passed over.
TEST_F(RuntimeFallback, AReadableFolderHoldingAnythingElseIsLeftAsItIs)
{
    makeDir(FixedNoSlash(), 0755);
    // One unknown name is the only real difference from the test before, and it turns "close and
    // keep" into "leave alone".
    QFile other(Fixed() + QStringLiteral("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ExpectFresh(RuntimeDir());
    // Still 0755: a folder that is passed over must not have its mode changed either.
    EXPECT_EQ(modeOf(FixedNoSlash()), 0755u);
    EXPECT_EQ(QDir(Fixed()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("notes.txt")});
}

struct TPlanted
{
    const char *Name;
    // Prepares what another account left at the fixed name (aOther: a private folder of ours elsewhere).
    std::function<void(const QString &aFixed, const QString &aOther)> Plant;
    // Set for the cases where only the owner is wrong. The test applies it after Plant, to the
    // fixed name.
    bool FakeOtherOwner = false;
};

// RuntimeFallback is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RuntimeFallbackPlanted : public RuntimeFallback, public ::testing::WithParamInterface<TPlanted>
{
};

TEST_P(RuntimeFallbackPlanted, IsRefusedForAFreshPrivateFolderAndNothingLandsInIt)
{
    // Stands for a private folder of the user's that a planted link could lead to. It starts empty
    // and must end empty.
    const QString other = FTmp.path() + QStringLiteral("/victim-private");
    makeDir(other, 0700);
    GetParam().Plant(FixedNoSlash(), other);
    if (GetParam().FakeOtherOwner)
        FakeAnotherOwner(FixedNoSlash());
    const QString dir = RuntimeDir();
    ExpectFresh(dir);
    EXPECT_TRUE(ReplaceRuntimeFile(dir + QStringLiteral("fonts.list"), "x"));
    // Exactly one file: the list was written here, and replacing it left no temporary file behind.
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).size() == 1);
    EXPECT_TRUE(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Some cases plant a file or a link, which have no contents of their own to check. isDir
    // follows links, hence the second condition; the link's target was checked just above.
    if (QFileInfo(FixedNoSlash()).isDir() && !QFileInfo(FixedNoSlash()).isSymLink()) {
        EXPECT_TRUE(QDir(Fixed()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
    // One line although RuntimeDir ran at least twice, here and in ExpectFresh: the refusal is not
    // logged again at each use.
    ASSERT_EQ(FLog.Lines().size(), 1);
    EXPECT_TRUE(FLog.Lines()[0].contains(Fixed())) << FLog.Lines()[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeFallbackPlanted,
    ::testing::Values(TPlanted{"OwnedByAnotherUser",
                               [](const QString &aFixed, const QString &) { makeDir(aFixed, 0700); }, true},
                      TPlanted{"OpenToEveryone",
                               [](const QString &aFixed, const QString &) {
                                   // The owner is right here, so the write bits alone must lead to
                                   // the refusal.
                                   makeDir(aFixed, 0777);
                               }},
                      TPlanted{"WritableByItsGroup",
                               [](const QString &aFixed, const QString &) {
                                   // Write access for the group is enough to refuse, even with
                                   // nothing granted to others.
                                   makeDir(aFixed, 0770);
                               }},
                      TPlanted{"ReadableByOthersButNotOurs",
                               [](const QString &aFixed, const QString &) { makeDir(aFixed, 0755); }, true},
                      TPlanted{"ALinkToAFolderOfTheUser",
                               [](const QString &aFixed, const QString &aOther) {
                                   // The target is ours and has mode 0700, so it would pass each
                                   // check if the link were followed; the link itself must be the
                                   // reason.
                                   ASSERT_TRUE(QFile::link(aOther, aFixed));
                               }},
                      TPlanted{"AFile",
                               [](const QString &aFixed, const QString &) {
                                   // Opening creates an empty file at the fixed name, so no folder
                                   // can be made there.
                                   QFile f(aFixed);
                                   ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                               }}),
    [](const ::testing::TestParamInfo<TPlanted> &aInfo) { return std::string(aInfo.param.Name); });

TEST_F(RuntimeFallback, IsCheckedAtEveryUse)
{
    // The first answer is good, so remembering it would look harmless; what follows shows that it
    // may not be reused unchecked.
    ASSERT_EQ(RuntimeDir(), Fixed());
    // Removed (a cleaner of /tmp) and planted again by someone else, as a link.
    const QString other = FTmp.path() + QStringLiteral("/victim-private");
    makeDir(other, 0700);
    ASSERT_TRUE(QDir(Fixed()).removeRecursively());
    // The link leads to a private folder of the same user, so checks on owner and mode that
    // followed it would still pass.
    ASSERT_TRUE(QFile::link(other, FixedNoSlash()));
    ExpectFresh(RuntimeDir());
}

// Each line of the font list: the added file, a tab, the copy to delete at removal.
TEST(FontList, APlantedLineDeletesNothingOutsideTheFontsFolder)
{
    testsupport::TempProgramDir dir;
    dir.WriteFile(QStringLiteral("victim/own.ttf"), "the user's file");
    dir.WriteFile(QStringLiteral("data/fonts/sub/deep.ttf"), "font in a subfolder");
    QDir().mkpath(dir.File(QStringLiteral("data/fonts")));
    ASSERT_TRUE(
        QFile::link(dir.File(QStringLiteral("victim/own.ttf")), dir.File(QStringLiteral("data/fonts/link.ttf"))));
    const QString fonts = UserFontsDir();
    // A guard before anything is removed: the fonts folder must be the test's own, not the one of
    // the user running the tests.
    ASSERT_TRUE(fonts.startsWith(dir.Path()));
    // Five ways out of the folder: an absolute path elsewhere, a path that begins with the fonts
    // folder but climbs out by "..", a link inside it, a file one level too deep, and a relative
    // path. A check on the beginning of the text alone would accept the second, third and fourth.
    const QStringList copies = {dir.File(QStringLiteral("victim/own.ttf")),
                                fonts + QStringLiteral("../../victim/own.ttf"), fonts + QStringLiteral("link.ttf"),
                                fonts + QStringLiteral("sub/deep.ttf"), QStringLiteral("victim/own.ttf")};
    QByteArray list;
    // The first line reads "/added/0.ttf", a tab, then the path of victim/own.ttf. The number ties
    // each removal below to its own line.
    for (int i = 0; i < copies.size(); ++i)
        list += QStringLiteral("/added/%1.ttf\t").arg(i).toUtf8() + copies[i].toUtf8() + '\n';
    dir.WriteFile(QStringLiteral("run/fonts.list"), list);
    // Removal succeeds although the copy is not deleted: the line leaves the list, so a bad entry
    // does not stay there for good.
    for (int i = 0; i < copies.size(); ++i)
        EXPECT_TRUE(RemoveFontResource(QStringLiteral("/added/%1.ttf").arg(i))) << i;
    EXPECT_TRUE(SessionFonts().isEmpty());
    EXPECT_EQ(dir.ReadFile(QStringLiteral("victim/own.ttf")), QStringLiteral("the user's file"));
    // Even the link itself is kept, not only the file behind it.
    EXPECT_TRUE(QFileInfo(fonts + QStringLiteral("link.ttf")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(fonts + QStringLiteral("sub/deep.ttf")));
}

namespace {

// One variable that can name the runtime folder; Name serves only as the first half of the test
// name.
struct TSource
{
    const char *Name;
    const char *Variable;
};

// What another account (or a stale setting) left where a variable points.
struct TBadFolder
{
    const char *Name;
    // Makes the bad state at aDir; aOther is a private folder of the user's for cases that need a
    // link target.
    std::function<void(const QString &aDir, const QString &aOther)> Plant;
};

// The tuple pairs a variable with a bad state, so both variables are held to the same rules.
class RuntimeFromTheEnvironment : public RuntimeFallback,
                                  public ::testing::WithParamInterface<std::tuple<TSource, TBadFolder>>
{
};

} // namespace

// Each variable gets the fallback's rules: the folder it names is used only while it is ours, a real
// folder and 0700; otherwise the log says why and the fallback is used, and nothing lands in it.
TEST_P(RuntimeFromTheEnvironment, AFolderThatBreaksTheRulesIsPassedOver)
{
    const auto &[source, bad] = GetParam();
    const QString dir = FTmp.path() + QStringLiteral("/given");
    const QString other = FTmp.path() + QStringLiteral("/victim-private");
    makeDir(other, 0700);
    bad.Plant(dir, other);
    // Taken after planting and before RuntimeDir runs, to prove below that a refused folder keeps
    // its mode: one planted as 0777 must still be 0777.
    const unsigned mode = modeOf(dir);
    ::setenv(source.Variable, QFile::encodeName(dir).constData(), 1);

    // The fixed name is free in this test, so the fallback is that folder and not a fresh one with
    // a suffix.
    EXPECT_EQ(RuntimeDir(), Fixed());
    EXPECT_EQ(modeOf(dir), mode);
    EXPECT_EQ(modeOf(other), 0700u);
    EXPECT_TRUE(ReplaceRuntimeFile(RuntimeDir() + QStringLiteral("fonts.list"), "x"));
    EXPECT_TRUE(QFileInfo::exists(Fixed() + QStringLiteral("fonts.list")));
    EXPECT_TRUE(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // Same guard as in the planted cases: a link to a folder also answers isDir, and its target
    // has been checked already.
    if (QFileInfo(dir).isDir() && !QFileInfo(dir).isSymLink()) {
        EXPECT_TRUE(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
    // One line for several calls, and it must name both the path and the variable, so that the
    // user can tell which setting was ignored.
    ASSERT_EQ(FLog.Lines().size(), 1) << FLog.Lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(FLog.Lines()[0].contains(dir) && FLog.Lines()[0].contains(QLatin1String(source.Variable)))
        << FLog.Lines()[0].toStdString();
}

// Two variables with five states make ten tests, named by joining both names, such as
// XdgOpenToEveryone.
INSTANTIATE_TEST_SUITE_P(Cases, RuntimeFromTheEnvironment,
                         ::testing::Combine(::testing::Values(TSource{"Xdg", "XDG_RUNTIME_DIR"},
                                                              TSource{"Vantora", "VANTORA_RUNTIME_DIR"}),
                                            ::testing::Values(TBadFolder{"OwnedByAnotherUser",
                                                                         [](const QString &aDir, const QString &) {
                                                                             makeDir(aDir, 0700);
                                                                             // The mode is right and the owner is wrong, so the
                                                                             // owner check is tested alone.
                                                                             GiveToAnotherUser(aDir);
                                                                         }},
                                                              TBadFolder{"OpenToEveryone",
                                                                         [](const QString &aDir, const QString &) {
                                                                             makeDir(aDir, 0777);
                                                                         }},
                                                              TBadFolder{"OursButReadableByOthers",
                                                                         [](const QString &aDir, const QString &) {
                                                                             // Stricter than for the fixed name: there a 0755
                                                                             // folder of ours may be closed to 0700 and kept,
                                                                             // while one named by a variable is passed over with
                                                                             // its mode untouched.
                                                                             makeDir(aDir, 0755);
                                                                         }},
                                                              TBadFolder{
                                                                  "ALinkToAFolderOfTheUser",
                                                                  [](const QString &aDir, const QString &aOther) {
                                                                      // As with the fixed name, the target would pass by
                                                                      // itself, so only the link can be at fault.
                                                                      ASSERT_TRUE(QFile::link(aOther, aDir));
                                                                  }},
                                                              TBadFolder{"AFile",
                                                                         [](const QString &aDir, const QString &) {
                                                                             QFile f(aDir);
                                                                             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                                                                         }})),
                         [](const ::testing::TestParamInfo<std::tuple<TSource, TBadFolder>> &aInfo) {
                             return std::string(std::get<0>(aInfo.param).Name) + std::get<1>(aInfo.param).Name;
                         });

// The first source that passes is used: a refused VANTORA_RUNTIME_DIR falls to XDG_RUNTIME_DIR, and
// neither is changed; a missing folder is passed over, and nothing is made for it.
TEST_F(RuntimeFallback, TheVariablesAreTriedInTurnAndAMissingFolderIsPassedOver)
{
    // A good folder for the second variable and a bad one for the first: the result shows both the
    // order and that a refusal moves on to the next source.
    const QString xdg = FTmp.path() + QStringLiteral("/xdg");
    makeDir(xdg, 0700);
    const QString given = FTmp.path() + QStringLiteral("/given");
    makeDir(given, 0777);
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg).constData(), 1);
    ::setenv("VANTORA_RUNTIME_DIR", QFile::encodeName(given).constData(), 1);
    EXPECT_EQ(RuntimeDir(), xdg + QLatin1Char('/'));
    EXPECT_EQ(modeOf(xdg), 0700u);
    EXPECT_EQ(modeOf(given), 0777u);
    // Only the refused folder is logged; the accepted one adds no line.
    EXPECT_EQ(FLog.Lines().size(), 1);
    // Two levels are missing, so the check below also notices if only the parent was made.
    const QString missing = FTmp.path() + QStringLiteral("/made/run");
    ::setenv("VANTORA_RUNTIME_DIR", QFile::encodeName(missing).constData(), 1);
    EXPECT_EQ(RuntimeDir(), xdg + QLatin1Char('/'));
    EXPECT_FALSE(QFileInfo::exists(FTmp.path() + QStringLiteral("/made")));
}

// The XDG rules ignore a relative XDG_RUNTIME_DIR; a stale one (a logged-out user's /run/user/<uid>)
// names a folder that is gone: neither is made nor used.
TEST_F(RuntimeFallback, ARelativeOrMissingVariableIsPassedOverAndNothingIsMade)
{
    // The current folder belongs to the whole process. It is changed so that "rel" really
    // resolves, and put back before the test folder is deleted.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(FTmp.path()));
    // Private and ours, so it breaks no rule except that the variable names it by a relative path.
    makeDir(FTmp.path() + QStringLiteral("/rel"), 0700);
    // An existing relative path, a missing relative one and a missing absolute one; each must end
    // at the fixed folder.
    for (const QString &value :
         {QStringLiteral("rel"), QStringLiteral("gone/run"), FTmp.path() + QStringLiteral("/user/1000")}) {
        ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(value).constData(), 1);
        EXPECT_EQ(RuntimeDir(), Fixed()) << value.toStdString();
    }
    QDir::setCurrent(cwd);
    EXPECT_FALSE(QFileInfo::exists(FTmp.path() + QStringLiteral("/gone")));
    EXPECT_FALSE(QFileInfo::exists(FTmp.path() + QStringLiteral("/user")));
    // The folder that did exist was not used either.
    EXPECT_TRUE(QDir(FTmp.path() + QStringLiteral("/rel")).isEmpty());
}

// Whatever the umask, the configuration folders the programs make are the user's alone.
TEST_F(RuntimeFallback, TheConfigurationAndLockFoldersAreMadePrivateUnderAnyUmask)
{
    SavedEnv config{"XDG_CONFIG_HOME"};
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(FTmp.path() + QStringLiteral("/cfg")).constData(), 1);
    // With a umask of 0, a folder made with the default 0777 would stay open to everyone, so only
    // an explicit private mode passes. The mask is process-wide and is put back as soon as both
    // folders are made.
    const mode_t saved = ::umask(0);
    const QString dir = UserConfigDir();
    const QString locks = LockDir();
    ::umask(saved);
    EXPECT_EQ(dir, FTmp.path() + QStringLiteral("/cfg/vantora/"));
    // The locks do not follow XDG_CONFIG_HOME as the configuration does: they stay under HOME.
    EXPECT_EQ(locks, Home() + QStringLiteral("/.config/vantora/locks/"));
    // The folders on the way are checked as well: an open parent would let others rename or
    // replace the private one inside it.
    for (const QString &d : {FTmp.path() + QStringLiteral("/cfg"), dir.chopped(1), Home() + QStringLiteral("/.config"),
                             Home() + QStringLiteral("/.config/vantora"), locks.chopped(1)})
        EXPECT_EQ(modeOf(d), 0700u) << d.toStdString();
}

// A desktop start (the session's runtime folder) and a start after su, sudo or ssh (none, or another
// TMPDIR) of one account find one lock.
TEST_F(RuntimeFallback, TheInstanceLockIsTheAccountsWhateverTheRuntimeVariables)
{
    SavedEnv config{"XDG_CONFIG_HOME"};
    const QString session = FTmp.path() + QStringLiteral("/session");
    makeDir(session, 0700);
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(session).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(FTmp.path() + QStringLiteral("/cfg1")).constData(), 1);
    // Stays alive to the end of the test, so its lock is still held when the second one is tried.
    NamedMutex desktop(QStringLiteral("VantoraClient"));
    ASSERT_TRUE(desktop.TryAcquire());
    ::unsetenv("XDG_RUNTIME_DIR");
    // Runtime folder, TMPDIR and configuration folder all differ for the second start; HOME alone
    // is the same and must be enough to find the lock.
    const QString otherTmp = FTmp.path() + QStringLiteral("/othertmp");
    makeDir(otherTmp, 0755);
    ::setenv("TMPDIR", QFile::encodeName(otherTmp).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(FTmp.path() + QStringLiteral("/cfg2")).constData(), 1);
    NamedMutex shell(QStringLiteral("VantoraClient"));
    EXPECT_FALSE(shell.TryAcquire());
    // Distinguishes "held by another" from "could not be tried": the first means that a copy is
    // running, the second that something is wrong.
    EXPECT_FALSE(shell.Failed());
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(NamedMutex::LockFile(QStringLiteral("VantoraClient")).startsWith(Home()));
}

// The lock folder as a chmod -R, a restored backup or a link in its place leaves it: the lock is
// taken all the same, in a private folder of the account's, and a second start sees it held.
struct TSpoiltLocks
{
    const char *Name;
    // Spoils aLocks; aElsewhere is a private folder of ours outside the configuration.
    void (*Spoil)(const QString &aLocks, const QString &aElsewhere);
};

class SpoiltLockFolder : public RuntimeFallback, public ::testing::WithParamInterface<TSpoiltLocks>
{
};

TEST_P(SpoiltLockFolder, IsMadePrivateAgainAndTheSecondLockIsRefused)
{
    const QString locks = Home() + QStringLiteral("/.config/vantora/locks");
    const QString elsewhere = FTmp.path() + QStringLiteral("/elsewhere");
    makeDir(elsewhere, 0700);
    // Only the parent is made. The lock folder's name must stay free, since both makeDir and
    // QFile::link fail on a name that is taken.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(locks).path()));
    GetParam().Spoil(locks, elsewhere);
    NamedMutex first(QStringLiteral("VantoraClient"));
    ASSERT_TRUE(first.TryAcquire()) << first.Why().toStdString();
    // The link was replaced by a real folder; making its target private would not have been
    // enough.
    EXPECT_FALSE(QFileInfo(locks).isSymLink());
    EXPECT_EQ(modeOf(locks), 0700u);
    EXPECT_TRUE(QFileInfo::exists(NamedMutex::LockFile(QStringLiteral("VantoraClient"))));
    EXPECT_TRUE(NamedMutex::LockFile(QStringLiteral("VantoraClient")).startsWith(locks + QLatin1Char('/')));
    // A lock file made through the link would have landed here.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // The first lock is still held, so this shows that the repaired folder gives both the same
    // lock file and not one each.
    NamedMutex second(QStringLiteral("VantoraClient"));
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_FALSE(second.Failed()) << second.Why().toStdString();
}

// The first two cases need the mode corrected and the last two need the link replaced.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiltLockFolder,
    ::testing::Values(TSpoiltLocks{"ReadableByOthers",
                                   [](const QString &aLocks, const QString &) {
                                       makeDir(aLocks, 0755);
                                   }},
                      TSpoiltLocks{"OpenToEveryone",
                                   [](const QString &aLocks, const QString &) {
                                       makeDir(aLocks, 0777);
                                   }},
                      TSpoiltLocks{"ALinkToAFolderOfTheUser",
                                   [](const QString &aLocks, const QString &aElsewhere) {
                                       ASSERT_TRUE(QFile::link(aElsewhere, aLocks));
                                   }},
                      TSpoiltLocks{"ALinkToNowhere",
                                   [](const QString &aLocks, const QString &aElsewhere) {
                                       // The target does not exist but its parent does, so
                                       // creating a folder through the link would work and show up
                                       // in "elsewhere".
                                       ASSERT_TRUE(QFile::link(aElsewhere + QStringLiteral("/gone"), aLocks));
                                   }}),
    [](const ::testing::TestParamInfo<TSpoiltLocks> &aInfo) { return std::string(aInfo.param.Name); });

// A lock folder that cannot be made private (a file system that shows every folder 0755, another
// account's, a file) is not used as it stands: nothing is made in it, and the lock is not taken,
// which a start takes for "do not run", with the folder and the reason to tell the user.
struct TUnusableLocks
{
    const char *Name;
    // No second folder is needed here, as none of these cases plants a link.
    void (*Spoil)(const QString &aLocks);
};

class UnusableLockFolder : public RuntimeFallback, public ::testing::WithParamInterface<TUnusableLocks>
{
};

TEST_P(UnusableLockFolder, IsLeftUnusedAndTheStartIsRefused)
{
    const QString locks = Home() + QStringLiteral("/.config/vantora/locks");
    // As above, the lock folder itself is left for Spoil to make.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(locks).path()));
    GetParam().Spoil(locks);
    NamedMutex lock(QStringLiteral("VantoraClient"));
    EXPECT_FALSE(lock.TryAcquire());
    // Failed is true here, unlike for a lock that is merely held, and Why must name the folder.
    EXPECT_TRUE(lock.Failed());
    EXPECT_TRUE(lock.Why().contains(locks)) << lock.Why().toStdString();
    QString why;
    // The caller's view of the same failure: true stops the start, and the text says which folder
    // is to blame.
    EXPECT_TRUE(CheckOnlyRunn(QStringLiteral("VantoraClient"), &why));
    EXPECT_TRUE(why.contains(locks)) << why.toStdString();
    // One case plants a file, which has nothing to list. Hidden entries are included so that a
    // lock file with a leading dot would be noticed.
    if (QFileInfo(locks).isDir())
        EXPECT_TRUE(QDir(locks).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The three cases fail for different reasons: the mode does not change, the owner is another, or
// no folder can be made over a file.
INSTANTIATE_TEST_SUITE_P(Cases, UnusableLockFolder,
                         ::testing::Values(TUnusableLocks{"KeepsMode0755",
                                                          [](const QString &aLocks) {
                                                              makeDir(aLocks, 0755);
                                                              // chmod succeeds and changes nothing, as on such a file
                                                              // system.
                                                              SetRuntimeProbeOverride([aLocks](const QString &aPath) {
                                                                  struct stat st;
                                                                  TPathState s;
                                                                  if (::lstat(QFile::encodeName(aPath).constData(),
                                                                              &st) != 0)
                                                                      return s;
                                                                  s.Exists = true;
                                                                  s.Directory = S_ISDIR(st.st_mode);
                                                                  s.Link = S_ISLNK(st.st_mode);
                                                                  s.Uid = st.st_uid;
                                                                  // Only the lock folder is misreported, as 0755 even
                                                                  // after a chmod to 0700; for other paths the real
                                                                  // permission bits are passed on, so the folders
                                                                  // above it still pass.
                                                                  s.Mode = aPath == aLocks ? 0755 : st.st_mode & 07777;
                                                                  return s;
                                                              });
                                                          }},
                                           TUnusableLocks{"AnotherAccounts",
                                                          [](const QString &aLocks) {
                                                              makeDir(aLocks, 0700);
                                                              GiveToAnotherUser(aLocks);
                                                          }},
                                           TUnusableLocks{"AFile",
                                                          [](const QString &aLocks) {
                                                              QFile f(aLocks);
                                                              ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                                                          }}),
                         [](const ::testing::TestParamInfo<TUnusableLocks> &aInfo) {
                             return std::string(aInfo.param.Name);
                         });

// Inside the runtime folder itself nothing is followed: a link planted in the place of a lock, the
// font list or the window list leads nowhere, and what it points to stays as it was.
TEST(RuntimeFiles, APlantedLinkIsNeverFollowed)
{
    testsupport::TempProgramDir dir;
    testsupport::CapturedOsLog log;
    const QString run = RuntimeDir();
    // The links below are planted in this folder, so the test stops if the programs would look
    // somewhere else.
    ASSERT_EQ(run, dir.File(QStringLiteral("run/")));
    dir.WriteFile(QStringLiteral("victim/list"), "the victim's list\n");
    dir.WriteFile(QStringLiteral("data/own.ttf"), "a font");
    QDir().mkpath(dir.File(QStringLiteral("victim/windows")));
    // Does not exist yet: opening the lock for creation through the link would make it, which is
    // what the check after TryAcquire looks for.
    const QString lockTarget = dir.File(QStringLiteral("victim/made.lock"));
    ASSERT_TRUE(QFile::link(lockTarget, NamedMutex::LockFile(QStringLiteral("VantoraClient"))));
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("victim/list")), run + QStringLiteral("fonts.list")));
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("victim/windows")), run + QStringLiteral("windows")));

    NamedMutex lock(QStringLiteral("VantoraClient"));
    EXPECT_FALSE(lock.TryAcquire());
    // Counts as a failure, not as a lock held by another program, so the planted link is not
    // mistaken for a running copy.
    EXPECT_TRUE(lock.Failed());
    EXPECT_FALSE(QFileInfo::exists(lockTarget));

    // The victim's list has a line in it, so an empty result shows that the link was not read
    // through.
    EXPECT_TRUE(SessionFonts().isEmpty());
    // Adding the font must write the list, and the checks below show how: the link is replaced by
    // a regular file with mode 0600, while the victim's file keeps its text.
    EXPECT_EQ(AddFontResource(dir.File(QStringLiteral("data/own.ttf"))), 1);
    EXPECT_EQ(dir.ReadFile(QStringLiteral("victim/list")), QStringLiteral("the victim's list\n"));
    EXPECT_FALSE(QFileInfo(run + QStringLiteral("fonts.list")).isSymLink());
    EXPECT_EQ(SessionFonts(), QStringList{dir.File(QStringLiteral("data/own.ttf"))});
    EXPECT_EQ(modeOf(run + QStringLiteral("fonts.list")), 0600u);

    // Here the link stands for a folder, not a file. It is not replaced: the registration is
    // refused, and a search finds no window.
    EXPECT_FALSE(RegisterTopWindow(QStringLiteral("Vantora")));
    EXPECT_EQ(FindTopWindow(QStringLiteral("Vantora")), 0);
    EXPECT_TRUE(QDir(dir.File(QStringLiteral("victim/windows"))).isEmpty());
    // Covers the victim's folder as a whole: the lock attempt added no file to it, and neither did
    // the font list.
    EXPECT_TRUE(QDir(dir.File(QStringLiteral("victim"))).entryList(QDir::Files) == QStringList{QStringLiteral("list")});
    // A lower bound, since several refusals happen here and the test does not fix how many lines
    // they log.
    EXPECT_GE(log.Lines().size(), 2);
}
