#include "tests/updater/UpdaterFixture.h"
#include "updater/KvLibUtil.h"
#include "updater/UpdateJournalUtil.h"
#include "updater/UpdateStartUtil.h"
#include "updater/UpdateUtil.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <csignal>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

using namespace relupa;
using updatertest::ReadAll;
using updatertest::WriteAll;

namespace {

using TFileSet = std::map<QString, QByteArray>;

struct TReleaseFile
{
    const char *Target; // as the description writes it
    const char *Local;  // below the folder
    const char *Old;    // nullptr: the installation does not have it
    const char *New;
};

// Two spellings of one file, a file in a subfolder, a file new to the installation, the updater.
const TReleaseFile KRelease[] = {
    {".\\a.dll", "a.dll", "old a", "new a"},
    {".\\sub\\b.dll", "sub/b.dll", "old b", "new b"},
    {".\\.\\a.dll", "a.dll", "old a", "new a"},
    {".\\new.dll", "new.dll", nullptr, "new file"},
    {".\\Relupa", "Relupa", "old updater", "new updater"},
};

class CrashSafetyTest : public updatertest::UpdaterFixture
{
protected:
    // The installed files, without the updater's own work folders and its new copy: what a user
    // of the installation would see.
    TFileSet Installation() const
    {
        TFileSet set;
        QDirIterator it(Dir(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = it.next().mid(Dir().size());
            if (rel.startsWith(QLatin1String("Backup/")) || rel.startsWith(QLatin1String("temp/")) ||
                rel.startsWith(QLatin1String("run/")) || rel.startsWith(QLatin1String("config/")) ||
                rel == QLatin1String("Relupa.ini") || rel == QLatin1String("Relupa_New"))
                continue;
            set[rel] = ReadAll(Dir() + rel);
        }
        return set;
    }
    static TFileSet Expected(bool aNew)
    {
        TFileSet set;
        for (const TReleaseFile &f : KRelease) {
            if (QLatin1String(f.Local) == QLatin1String("Relupa"))
                set[f.Local] = f.Old; // the updater swaps itself only at its exit
            else if (aNew)
                set[f.Local] = f.New;
            else if (f.Old)
                set[f.Local] = f.Old;
        }
        return set;
    }
    // The old release installed and every new file downloaded, as the pass finds them.
    void Arrange()
    {
        QDir(Dir()).removeRecursively();
        QDir().mkpath(Dir());
        SetDebug(false);
        for (const TReleaseFile &f : KRelease) {
            if (f.Old)
                WriteAll(Dir() + f.Local, f.Old);
            WriteAll(Dir() + "temp/" + f.Local, f.New);
        }
    }
    // Runs the pass in a child that ends itself with SIGKILL at step aKillAt (0: never). True when
    // the child was killed.
    bool RunPass(int aKillAt)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(PassInChild(aKillAt) ? 0 : 1);
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
            return true;
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        return false;
    }

private:
    bool PassInChild(int aKillAt)
    {
        int steps = 0;
        const auto step = [&] {
            if (++steps == aKillAt)
                ::raise(SIGKILL);
        };
        TUpdateHooks hooks = TUpdateHooks::Default();
        hooks.ProcClose = [](const QString &) {
            return true;
        };
        hooks.Step = step;
        const auto copy = hooks.CopyFile;
        hooks.CopyFile = [&](const QString &aSrc, const QString &aDst) {
            step();
            if (steps + 1 == aKillAt) {
                // Cut off halfway through writing the new bytes.
                WriteAll(aDst + ".relupa-part", ReadAll(aSrc).left(3));
                ::raise(SIGKILL);
            }
            const bool ok = copy(aSrc, aDst);
            step();
            return ok;
        };
        TSyncObj state;
        TKvUpdate engine(state, hooks);
        engine.SetSelfPath(Dir() + "Relupa");
        TFileList files;
        QStringList ready;
        for (const TReleaseFile &f : KRelease) {
            auto info = std::make_unique<TFileInfo>();
            info->TargetFile = QString::fromLatin1(f.Target);
            info->MD5 = QString::fromLatin1(QCryptographicHash::hash(f.New, QCryptographicHash::Md5).toHex());
            info->FileSize = qstrlen(f.New);
            info->Update = info->CreateDateTime = QStringLiteral("2024-05-06 10:00:00");
            files.push_back(std::move(info));
            ready << Dir() + f.Local;
        }
        return engine.UpdateTmpFiles(files, ready);
    }
};

TEST_F(CrashSafetyTest, AKillAtAnyStepLeavesTheOldOrTheNewReleaseAfterTheNextStart)
{
    int kills = 0;
    bool sawOld = false;
    for (int at = 1; at < 500; ++at) {
        Arrange();
        const bool killed = RunPass(at);
        if (!killed) {
            EXPECT_EQ(Installation(), Expected(true));
            EXPECT_EQ(ReadAll(Dir() + "Relupa_New"), "new updater");
            EXPECT_FALSE(QFileInfo::exists(TUpdateJournal::DefaultFile()));
            break;
        }
        ++kills;
        // The next start, as the program entry runs it.
        EXPECT_TRUE(TKvUpdate::RollBackJournal()) << "killed at step " << at;
        TKvUpdate::SelfUpdateAtStart(Dir() + "Relupa");
        const TFileSet now = Installation();
        sawOld = sawOld || now == Expected(false);
        EXPECT_TRUE(now == Expected(false) || now == Expected(true)) << "killed at step " << at;
        EXPECT_FALSE(QFileInfo::exists(TUpdateJournal::DefaultFile())) << "killed at step " << at;
        EXPECT_FALSE(QFileInfo::exists(Dir() + "Relupa_New"));
        if (HasFailure())
            break;
    }
    EXPECT_GT(kills, 10);
    EXPECT_TRUE(sawOld);
}

TEST_F(CrashSafetyTest, AnInterruptedRollBackIsFinishedByTheNextStart)
{
    Arrange();
    // Killed when three files had changed.
    ASSERT_TRUE(RunPass(12));
    ASSERT_TRUE(QFileInfo::exists(TUpdateJournal::DefaultFile()));
    ASSERT_NE(Installation(), Expected(false));
    // The first restore fails, as after a kill in the middle of it; the journal stays.
    TUpdateHooks failing = TUpdateHooks::Default();
    int copies = 0;
    const auto copy = failing.CopyFile;
    failing.CopyFile = [&](const QString &aSrc, const QString &aDst) {
        return ++copies > 1 && copy(aSrc, aDst);
    };
    EXPECT_FALSE(TKvUpdate::RollBackJournal(QString(), failing));
    EXPECT_TRUE(QFileInfo::exists(TUpdateJournal::DefaultFile()));
    EXPECT_TRUE(TKvUpdate::RollBackJournal());
    EXPECT_EQ(Installation(), Expected(false));
    EXPECT_FALSE(QFileInfo::exists(TUpdateJournal::DefaultFile()));
}

TEST_F(CrashSafetyTest, TheProgramEntryRollsBackBeforeAnythingElse)
{
    Arrange();
    ASSERT_TRUE(RunPass(12));
    TKvStartUp start(Dir() + "Relupa", {Dir() + "Relupa"}); // no base address: ends after the rollback
    EXPECT_EQ(start.Start(), TKvStartUp::TStartEnd::seNoHost);
    EXPECT_EQ(Installation(), Expected(false));
    EXPECT_TRUE(LogText().contains(QStringLiteral("[回滚]发现未完成的升级")));
}

} // namespace
