#include "os/Fonts.h"
#include "os/NamedMutex.h"
#include "os/Paths.h"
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

// Keeps an environment variable as it was before the test.
class SavedEnv
{
public:
    explicit SavedEnv(const char *aName)
        : FName(aName)
    {
        if (const char *v = ::getenv(aName))
            FValue = QByteArray(v);
    }
    ~SavedEnv()
    {
        if (FValue)
            ::setenv(FName, FValue->constData(), 1);
        else
            ::unsetenv(FName);
    }

private:
    const char *FName;
    std::optional<QByteArray> FValue;
};

unsigned modeOf(const QString &aPath)
{
    struct stat st;
    return ::lstat(QFile::encodeName(aPath).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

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
    RuntimeFallback()
    {
        ::unsetenv("VANTORA_RUNTIME_DIR");
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", QFile::encodeName(FTmp.path()).constData(), 1);
    }
    ~RuntimeFallback() override { SetRuntimeProbeOverride({}); }

    QString Fixed() const { return FTmp.path() + QStringLiteral("/vantora-%1/").arg(::geteuid()); }
    QString FixedNoSlash() const { return Fixed().chopped(1); }
    // A fresh folder beside the fixed one, private, which the process keeps to.
    void ExpectFresh(const QString &aDir) const
    {
        EXPECT_NE(aDir, Fixed());
        EXPECT_TRUE(aDir.startsWith(FixedNoSlash() + QLatin1Char('-'))) << aDir.toStdString();
        EXPECT_EQ(modeOf(aDir.chopped(1)), 0700u);
        EXPECT_FALSE(QFileInfo(aDir.chopped(1)).isSymLink());
        EXPECT_EQ(QFileInfo(aDir).ownerId(), ::geteuid());
        EXPECT_EQ(RuntimeDir(), aDir);
    }

    SavedEnv FRuntime{"VANTORA_RUNTIME_DIR"}, FXdg{"XDG_RUNTIME_DIR"}, FTmpEnv{"TMPDIR"};
    QTemporaryDir FTmp;
    testsupport::CapturedOsLog FLog;
};

} // namespace

TEST_F(RuntimeFallback, AMissingFolderIsMadePrivate)
{
    EXPECT_EQ(RuntimeDir(), Fixed());
    EXPECT_EQ(modeOf(FixedNoSlash()), 0700u);
    EXPECT_EQ(RuntimeDir(), Fixed());
    EXPECT_TRUE(FLog.Lines().isEmpty());
}

// A folder of ours that others could only read (as earlier versions made it) is closed and kept.
TEST_F(RuntimeFallback, AFolderOfTheUserThatOthersCouldOnlyReadIsClosed)
{
    makeDir(FixedNoSlash(), 0755);
    EXPECT_EQ(RuntimeDir(), Fixed());
    EXPECT_EQ(modeOf(FixedNoSlash()), 0700u);
    EXPECT_TRUE(FLog.Lines().isEmpty());
}

struct TPlanted
{
    const char *Name;
    // Prepares what another account left at the fixed name (aOther: a private folder of ours elsewhere).
    std::function<void(const QString &aFixed, const QString &aOther)> Plant;
    bool FakeOtherOwner = false;
};

class RuntimeFallbackPlanted : public RuntimeFallback, public ::testing::WithParamInterface<TPlanted>
{};

TEST_P(RuntimeFallbackPlanted, IsRefusedForAFreshPrivateFolderAndNothingLandsInIt)
{
    const QString other = FTmp.path() + QStringLiteral("/victim-private");
    makeDir(other, 0700);
    GetParam().Plant(FixedNoSlash(), other);
    if (GetParam().FakeOtherOwner) {
        const QString fixed = FixedNoSlash();
        SetRuntimeProbeOverride([fixed](const QString &aPath) {
            struct stat st;
            TPathState s;
            if (::lstat(QFile::encodeName(aPath).constData(), &st) != 0)
                return s;
            s.Exists = true;
            s.Directory = S_ISDIR(st.st_mode);
            s.Link = S_ISLNK(st.st_mode);
            s.Mode = st.st_mode & 07777;
            s.Uid = aPath == fixed ? ::geteuid() + 1 : st.st_uid;
            return s;
        });
    }
    const QString dir = RuntimeDir();
    ExpectFresh(dir);
    NamedMutex lock(QStringLiteral("VantoraClient"));
    EXPECT_TRUE(lock.TryAcquire());
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).size() == 1);
    EXPECT_TRUE(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    if (QFileInfo(FixedNoSlash()).isDir() && !QFileInfo(FixedNoSlash()).isSymLink()) {
        EXPECT_TRUE(QDir(Fixed()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
    ASSERT_EQ(FLog.Lines().size(), 1);
    EXPECT_TRUE(FLog.Lines()[0].contains(Fixed())) << FLog.Lines()[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeFallbackPlanted,
    ::testing::Values(
        TPlanted{"OwnedByAnotherUser", [](const QString &aFixed, const QString &) { makeDir(aFixed, 0700); }, true},
        TPlanted{"OpenToEveryone", [](const QString &aFixed, const QString &) { makeDir(aFixed, 0777); }},
        TPlanted{"WritableByItsGroup", [](const QString &aFixed, const QString &) { makeDir(aFixed, 0770); }},
        TPlanted{"ReadableByOthersButNotOurs",
                 [](const QString &aFixed, const QString &) { makeDir(aFixed, 0755); }, true},
        TPlanted{"ALinkToAFolderOfTheUser",
                 [](const QString &aFixed, const QString &aOther) {
                     ASSERT_TRUE(QFile::link(aOther, aFixed));
                 }},
        TPlanted{"AFile",
                 [](const QString &aFixed, const QString &) {
                     QFile f(aFixed);
                     ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                 }}),
    [](const ::testing::TestParamInfo<TPlanted> &aInfo) { return std::string(aInfo.param.Name); });

TEST_F(RuntimeFallback, IsCheckedAtEveryUse)
{
    ASSERT_EQ(RuntimeDir(), Fixed());
    // Removed (a cleaner of /tmp) and planted again by someone else, as a link.
    const QString other = FTmp.path() + QStringLiteral("/victim-private");
    makeDir(other, 0700);
    ASSERT_TRUE(QDir(Fixed()).removeRecursively());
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
    ASSERT_TRUE(QFile::link(dir.File(QStringLiteral("victim/own.ttf")), dir.File(QStringLiteral("data/fonts/link.ttf"))));
    const QString fonts = UserFontsDir();
    ASSERT_TRUE(fonts.startsWith(dir.Path()));
    const QStringList copies = {dir.File(QStringLiteral("victim/own.ttf")), fonts + QStringLiteral("../../victim/own.ttf"),
                                fonts + QStringLiteral("link.ttf"), fonts + QStringLiteral("sub/deep.ttf"),
                                QStringLiteral("victim/own.ttf")};
    QByteArray list;
    for (int i = 0; i < copies.size(); ++i)
        list += QStringLiteral("/added/%1.ttf\t").arg(i).toUtf8() + copies[i].toUtf8() + '\n';
    dir.WriteFile(QStringLiteral("run/fonts.list"), list);
    for (int i = 0; i < copies.size(); ++i)
        EXPECT_TRUE(RemoveFontResource(QStringLiteral("/added/%1.ttf").arg(i))) << i;
    EXPECT_TRUE(SessionFonts().isEmpty());
    EXPECT_EQ(dir.ReadFile(QStringLiteral("victim/own.ttf")), QStringLiteral("the user's file"));
    EXPECT_TRUE(QFileInfo(fonts + QStringLiteral("link.ttf")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(fonts + QStringLiteral("sub/deep.ttf")));
}
