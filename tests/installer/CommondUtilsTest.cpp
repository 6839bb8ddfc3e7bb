/*
 * Drives the installer's helper class TkvLib through its static calls and checks what they leave
 * behind: return values, files, registry values, links and running processes. Pure text and number
 * helpers are tested bare, while tests that touch the system run in a fixture with a temporary
 * folder in which drive C: and the desktop are plain subfolders. Waits, message boxes, drive
 * roots, the opener and the service manager are replaced through process-wide hooks, so a test
 * that changes one must leave it reset for the next. Processes and services are real children of
 * the test, which is why some tests poll with real sleeps beside the recorded ones.
 */
#include "installer/kvCommondUtils.h"
#include "os/AnsiCodePage.h"
#include "os/Drives.h"
#include "os/Fonts.h"
#include "os/OsVersion.h"
#include "os/Services.h"
#include "os/ShellLink.h"
#include "os/ShellOpen.h"
#include "os/TopWindows.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

using namespace mirnel;

namespace {

// A program folder, registry and drives of the test's own; waits are recorded, not slept.
class InstLib : public ::testing::Test
{
protected:
    // File() turns a relative name into a full path below this folder and creates nothing. Without
    // a drive override, C: is the subfolder mirnel/drive_c.
    testsupport::TempProgramDir FDir;
    // Milliseconds of each sleep asked for, in call order. A test that measures several waits
    // clears the list between them, as the entries pile up.
    QList<int> FSlept;

    // The hook captures this fixture by pointer, so it must not outlive it; TearDown takes it out
    // again.
    void SetUp() override
    {
        TkvLib::SetSleeper([this](int aMs) { FSlept << aMs; });
    }
    void TearDown() override
    {
        // A sleeper left in place would write into the list of a destroyed fixture at the next
        // wait of another test.
        TkvLib::SetSleeper(nullptr);
        TkvLib::SetMsgBoxHandler(nullptr);
        // This and the service switch are static state that would leak into later tests. Resetting
        // them here also covers a test that a failed ASSERT ended early.
        os::SetDriveRootsOverride({});
        os::ServiceManager::SetAvailable(true);
    }
    // Makes the folder with its missing parents and returns the full path. A folder that is
    // already there is fine.
    QString Mk(const QString &aRel) const
    {
        QDir().mkpath(FDir.File(aRel));
        return FDir.File(aRel);
    }
    // The one-byte default serves tests that only need the file to exist. Missing parent folders
    // are made on the way.
    void Write(const QString &aRel, const QByteArray &aData = "x") const { FDir.WriteFile(aRel, aData); }
    // The total does not depend on how a wait was cut up: 100, 100 and 50 count as 250.
    int SleptMs() const
    {
        int s = 0;
        for (int m : FSlept)
            s += m;
        return s;
    }
};

} // namespace

TEST(InstLibText, FieldLists)
{
    const QString v = QStringLiteral("setup:1;can_select:0;");
    EXPECT_EQ(TkvLib::GetTagStr(v, QStringLiteral("can_select:")), QStringLiteral("0"));
    // An empty tag matches at the start, so the first field comes back whole, with its own tag
    // still on it.
    EXPECT_EQ(TkvLib::GetTagStr(v, QString()), QStringLiteral("setup:1"));
    // A tag that is not in the list gives the first field too, not an empty string. A caller
    // therefore cannot tell from an empty result that a tag is missing.
    EXPECT_EQ(TkvLib::GetTagStr(v, QStringLiteral("is_select:")), QStringLiteral("setup:1"));
    // The last field needs no closing semicolon; the end of the text closes it as well.
    EXPECT_EQ(TkvLib::GetTagStr(QStringLiteral("a:1;b:2"), QStringLiteral("b:")), QStringLiteral("2"));
    EXPECT_EQ(TkvLib::SetTagStr(v, QStringLiteral("setup:"), QStringLiteral("0")),
              QStringLiteral("setup:0;can_select:0;"));
    // A new field is appended with a semicolon in front, whether or not the list already ends in
    // one. Here it does, hence the empty field in ";;".
    EXPECT_EQ(TkvLib::SetTagStr(v, QStringLiteral("is_select:"), QStringLiteral("1")),
              QStringLiteral("setup:1;can_select:0;;is_select:1"));
    // With an empty tag nothing is replaced: the value becomes a new first field.
    EXPECT_EQ(TkvLib::SetTagStr(v, QString(), QStringLiteral("head")), QStringLiteral("head;setup:1;can_select:0;"));
    EXPECT_EQ(TkvLib::SetTagStr(QStringLiteral("x:1"), QStringLiteral("x:"), QStringLiteral("2")),
              QStringLiteral("x:2"));
}

TEST(InstLibText, SmallHelpers)
{
    // Zero has no unit at all, and plain bytes ignore the number format: 500 is "500 B", not
    // "500.00 B".
    EXPECT_EQ(TkvLib::ConvertBytes(QStringLiteral("0.00"), 0), QStringLiteral("0"));
    EXPECT_EQ(TkvLib::ConvertBytes(QStringLiteral("0.00"), 500), QStringLiteral("500 B"));
    // Exactly 1024 still counts as bytes, so the limit itself belongs to the smaller unit.
    EXPECT_EQ(TkvLib::ConvertBytes(QStringLiteral("0.00"), 1024), QStringLiteral("1024 B"));
    EXPECT_EQ(TkvLib::ConvertBytes(QStringLiteral("0.00"), 2048), QStringLiteral("2.00 KB"));
    EXPECT_EQ(TkvLib::ConvertBytes(QStringLiteral("0.00"), 5LL * 1024 * 1024 * 1024), QStringLiteral("5.00 GB"));
    EXPECT_EQ(TkvLib::ConvertBytes(QStringLiteral("0.0"), 3LL * 1024 * 1024 + 512 * 1024), QStringLiteral("3.5 MB"));
    // Terabytes are the last unit: 2000 TB is more than 1024 of them and still stays in TB. The
    // comma comes from the format's grouping, not from the unit step.
    EXPECT_EQ(TkvLib::ConvertBytes(QStringLiteral("#,##0.00"), 2000LL * 1024 * 1024 * 1024 * 1024),
              QStringLiteral("2,000.00 TB"));

    // The path has 3 + 57 = 60 characters. Keeping 16 in front and 36 behind drops the middle 8
    // and puts three dots there, which makes 55.
    const QString p60 = QStringLiteral("C:\\") + QString(57, QLatin1Char('a'));
    EXPECT_EQ(TkvLib::ShortenMiddle(p60, 16, 36), p60.left(16) + QStringLiteral("...") + p60.right(36));
    // 50 characters are fewer than the 16 + 36 = 52 to be kept, so the two parts would overlap and
    // repeat text; the path stays whole.
    EXPECT_EQ(TkvLib::ShortenMiddle(p60.left(50), 16, 36), p60.left(50));

    // The text holds four backslashes between the letters. One pass turns the two pairs into two
    // single ones, which form a pair again, so the replacing must repeat until one is left.
    EXPECT_EQ(TkvLib::ReplaceAll(QStringLiteral("a\\\\\\\\b"), QStringLiteral("\\\\"), QStringLiteral("\\")),
              QStringLiteral("a\\b"));
    // A replacement that holds the pattern would repeat for ever; an empty pattern changes nothing.
    EXPECT_EQ(TkvLib::ReplaceAll(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("aa")),
              QStringLiteral("aab"));
    // An empty pattern would match everywhere, so the text must come back unchanged.
    EXPECT_EQ(TkvLib::ReplaceAll(QStringLiteral("ab"), QString(), QStringLiteral("x")), QStringLiteral("ab"));
    // Runs of two and of three backslashes both shrink to one, and a closing backslash is added
    // where the path has none.
    EXPECT_EQ(TkvLib::NormalizePath(QStringLiteral("C:\\\\Kavo\\\\\\app")), QStringLiteral("C:\\Kavo\\app\\"));
    EXPECT_EQ(TkvLib::GetLastPart(QStringLiteral("a\\b\\c.exe"), QLatin1Char('\\')), QStringLiteral("c.exe"));
    // Without a separator the whole text is the last part.
    EXPECT_EQ(TkvLib::GetLastPart(QStringLiteral("c.exe"), QLatin1Char('\\')), QStringLiteral("c.exe"));
    EXPECT_EQ(TkvLib::RepeatStr(QStringLiteral("ab"), 3), QStringLiteral("ababab"));
    // A negative count acts like zero and gives an empty string.
    EXPECT_EQ(TkvLib::RepeatStr(QStringLiteral("ab"), -1), QString());
    // Counts characters, not bytes: the same text takes eight bytes in UTF-8.
    EXPECT_EQ(TkvLib::GetCharCount(QStringLiteral("安装ab")), 4);
    // The branches may differ in type, here a number and a string, so the result comes back in a
    // variant that the caller converts.
    EXPECT_EQ(TkvLib::Iif(false, 1, QStringLiteral("x")).toString(), QStringLiteral("x"));
}

TEST(InstLibText, UnixTimeReadsLocalTimeAsUtcPlusEight)
{
    testsupport::FakeClock clock(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
    // Noon at UTC+8 is 04:00 UTC. That day starts at 1706659200 in UTC, and four hours add 14400,
    // which gives 1706673600.
    EXPECT_EQ(TkvLib::GetUnixTimeStr(clock), QStringLiteral("1706673600"));
}

TEST_F(InstLib, LogAppendsEntriesEachWithAnEmptyLine)
{
    // The folder logs/a does not exist yet; the first entry has to make it together with its
    // parent.
    TkvLib::Log(QStringLiteral("第一行"), QStringLiteral("kvtest"), FDir.File(QStringLiteral("logs/a")));
    TkvLib::Log(QStringLiteral("second"), QStringLiteral("kvtest"), FDir.File(QStringLiteral("logs/a")));
    QFile f(FDir.File(QStringLiteral("logs/a/kvtest.log")));
    // Opened without the Text flag, which would turn each \r\n into \n on reading and hide the
    // line ends that are checked next.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The exact comparison also shows that the file is UTF-8 with no byte order mark in front, and
    // that the second entry did not overwrite the first.
    EXPECT_EQ(f.readAll(), QStringLiteral("第一行").toUtf8() + "\r\n\r\nsecond\r\n\r\n");
    // Without a folder: the installer's own; a folder that is a file is swallowed.
    TkvLib::Log(QStringLiteral("x"), QStringLiteral("own"));
    EXPECT_TRUE(QFileInfo::exists(FDir.File(QStringLiteral("own.log"))));
    Write(QStringLiteral("blocked"));
    // No expectation follows, because the log has no result to look at. The call only has to
    // return although its folder cannot be made.
    TkvLib::Log(QStringLiteral("x"), QStringLiteral("own"), FDir.File(QStringLiteral("blocked")));
}

TEST_F(InstLib, DelayWaitsInSlicesOfAHundred)
{
    // The last slice is the rest: 250 gives two full slices and one of 50. A wait of zero must not
    // reach the sleeper at all.
    TkvLib::Delay(250);
    EXPECT_EQ(FSlept, (QList<int>{100, 100, 50}));
    FSlept.clear();
    TkvLib::Delay(0);
    EXPECT_TRUE(FSlept.isEmpty());
}

TEST_F(InstLib, BoxesGoThroughTheHandlerWithTheirFlags)
{
    EXPECT_EQ(TkvLib::MsgQuery(QStringLiteral("q")), TkvLib::IDNO); // no window library: No
    QList<int> flags;
    // The handler writes into a local list by reference, so no box may be opened between the end
    // of this body and TearDown.
    TkvLib::SetMsgBoxHandler([&](const QString &, const QString &, int aFlags) {
        flags << aFlags;
        return TkvLib::IDYES;
    });
    TkvLib::MsgBox(QStringLiteral("m"));
    EXPECT_EQ(TkvLib::MsgQuery(QStringLiteral("q"), QStringLiteral("询问")), TkvLib::IDYES);
    // Three boxes were asked for but two are recorded, since the first came before the handler was
    // set. The order shows that MsgBox passes 64 and MsgQuery 36.
    EXPECT_EQ(flags, (QList<int>{64, 36}));
}

TEST_F(InstLib, RegistryByRootName)
{
    const QString key = QStringLiteral("SOFTWARE\\Kavo\\Test");
    // The root name is given in lower case here and in capitals when read back; both must mean the
    // same root.
    EXPECT_TRUE(
        TkvLib::RegWrite(QStringLiteral("hkey_current_user"), key, QStringLiteral("v1"), QStringLiteral("Name")));
    EXPECT_EQ(TkvLib::RegRead(QStringLiteral("HKEY_CURRENT_USER"), key, QStringLiteral("Name"), QStringLiteral("d")),
              QStringLiteral("v1"));
    // Any other root name is the local machine; its empty value falls back to the current user.
    EXPECT_TRUE(TkvLib::RegWrite(QStringLiteral("HKLM?"), key, QStringLiteral("m"), QStringLiteral("Other")));
    EXPECT_EQ(TkvLib::RegRead(QStringLiteral("HKEY_LOCAL_MACHINE"), key, QStringLiteral("Other"), QString()),
              QStringLiteral("m"));
    // This value was written for the current user only, so the local machine has nothing under the
    // name and the fallback supplies v1.
    EXPECT_EQ(TkvLib::RegRead(QStringLiteral("HKEY_LOCAL_MACHINE"), key, QStringLiteral("Name"), QString()),
              QStringLiteral("v1"));
    // This root is recognised as one of its own and has no fallback. Were it treated as the local
    // machine, the result would be v1 and not the default.
    EXPECT_EQ(TkvLib::RegRead(QStringLiteral("HKEY_USERS"), key, QStringLiteral("Name"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_FALSE(TkvLib::RegWrite(QStringLiteral("HKEY_DYN_DATA"), key, QStringLiteral("v"), QStringLiteral("N")));
    // The stored text v1 is not a number, so the given default is returned instead of zero.
    EXPECT_EQ(TkvLib::RegReadInt(QStringLiteral("HKEY_CURRENT_USER"), key, -5, QStringLiteral("Name")), -5); // text

    // Stands for an installer without rights to the machine's keys. TearDown does not undo this
    // switch, so it is turned on again right after the check.
    os::Registry::SetWritable(os::RegRoot::LocalMachine, false);
    EXPECT_FALSE(TkvLib::SetAutoRun(QStringLiteral("Vantora"), QStringLiteral("C:\\Kavo\\Vantora.exe")));
    os::Registry::SetWritable(os::RegRoot::LocalMachine, true);
    EXPECT_TRUE(TkvLib::SetAutoRun(QStringLiteral("Vantora"), QStringLiteral("C:\\Kavo\\Vantora.exe")));
    // The empty root name falls under the same rule as an unknown one and reads the local machine.
    // The entry lies below Wow6432Node, the registry's 32-bit branch, which the key has to name.
    EXPECT_EQ(TkvLib::RegRead(QString(),
                              QStringLiteral("SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run"),
                              QStringLiteral("Vantora"), QString()),
              QStringLiteral("C:\\Kavo\\Vantora.exe"));
}

TEST_F(InstLib, RegDeleteKeyRemovesWhatRegWriteMade)
{
    const QString root = QStringLiteral("HKEY_LOCAL_MACHINE");
    const QString key = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantora");
    ASSERT_TRUE(TkvLib::RegWrite(root, key, QStringLiteral("Vantora"), QStringLiteral("DisplayName")));
    // Subkeys with values of their own must go along with the key, although a plain registry
    // delete refuses a key that has children.
    ASSERT_TRUE(TkvLib::RegWrite(root, key + QStringLiteral("\\a\\b"), QStringLiteral("1"), QStringLiteral("x")));
    // This neighbour's name begins with the whole name of the deleted key. It would vanish too if
    // the delete compared bare prefixes without the separating backslash.
    ASSERT_TRUE(TkvLib::RegWrite(root, key + QStringLiteral("Other"), QStringLiteral("1"), QStringLiteral("x")));
    EXPECT_TRUE(TkvLib::RegDeleteKey(root, key));
    EXPECT_FALSE(os::Registry::KeyExists(os::RegRoot::LocalMachine, key, os::RegView::View64));
    EXPECT_FALSE(os::Registry::KeyExists(os::RegRoot::LocalMachine, key + QStringLiteral("\\a"), os::RegView::View64));
    EXPECT_TRUE(os::Registry::KeyExists(os::RegRoot::LocalMachine, key + QStringLiteral("Other"), os::RegView::View64));
    // The second delete finds nothing and reports false, so true means that a key was really
    // removed.
    EXPECT_FALSE(TkvLib::RegDeleteKey(root, key));
    EXPECT_FALSE(TkvLib::RegDeleteKey(root, QStringLiteral("\\"))); // never the root itself
}

TEST_F(InstLib, DotNetFramework)
{
    // A failed ASSERT leaves only this lambda, not the test. The failure is recorded, but the
    // cases below still run on incomplete data.
    const auto put = [](const QString &aKey, const QString &aName, int aValue) {
        ASSERT_TRUE(os::Registry::CreateKey(os::RegRoot::LocalMachine, aKey, os::RegView::View64));
        ASSERT_TRUE(os::Registry::WriteValue(os::RegRoot::LocalMachine, aKey, aName,
                                             os::RegValue{os::RegType::DWord, QString::number(aValue)},
                                             os::RegView::View64));
    };
    const QString ndp = QStringLiteral("SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\");
    put(ndp + QStringLiteral("v4\\Full"), QStringLiteral("Install"), 1);
    put(ndp + QStringLiteral("v4\\Full"), QStringLiteral("Servicing"), 0);
    put(ndp + QStringLiteral("v4\\Full"), QStringLiteral("SP"), 0);
    // With this release number the cases accept v4.5 and v4.5.0 and refuse v4.5.1; the key v4\Full
    // itself does not tell them apart.
    put(ndp + QStringLiteral("v4\\Full"), QStringLiteral("Release"), 378389);
    put(ndp + QStringLiteral("v2.0.50727"), QStringLiteral("Install"), 1);
    put(ndp + QStringLiteral("v2.0.50727"), QStringLiteral("SP"), 2);
    // Version 3.0 is laid out differently: its install mark has another name and sits in the Setup
    // subkey, while its service pack stays one level up.
    put(ndp + QStringLiteral("v3.0\\Setup"), QStringLiteral("InstallSuccess"), 1);
    put(ndp + QStringLiteral("v3.0"), QStringLiteral("SP"), 2);
    // The missing SP value makes the v3.5 case false even with a minimum of 0, so an unreadable
    // service pack is not taken as zero.
    put(ndp + QStringLiteral("v3.5"), QStringLiteral("Install"), 1); // no SP value

    struct Case
    {
        const char *Version;
        // Lowest service pack that will do: v2.0 has 2 here, so a minimum of 2 passes and 3 fails.
        int MinSp;
        bool Installed;
    } cases[] = {
        {"v4.5", 0, true}, {"v4.5.0", 0, true}, {"v4.5.1", 0, false}, {"v4.0", 0, true},  {"v4.8", 0, true},
        {"v2.0", 2, true}, {"v2.0", 3, false},  {"v3.0", 1, true},    {"v3.5", 0, false}, {"v1.1", 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TkvLib::IsDotNetInstalled(QString::fromLatin1(c.Version), c.MinSp), c.Installed)
            << c.Version << " sp " << c.MinSp;
}

// What a desktop entry runs: a program itself; a document or a folder through the desktop's opener.
// An icon is named only where it is a picture file, never the target itself (a Windows habit). Every
// entry passes the freedesktop validator.
TEST_F(InstLib, AnEntryOpensDocumentsAndFoldersAndNamesOnlyAPictureAsIcon)
{
    // This is the same place as C:\App in the targets below, since entries must carry real paths
    // instead of drive letters.
    const QString app = FDir.File(QStringLiteral("mirnel/drive_c/App/"));
    Write(QStringLiteral("mirnel/drive_c/App/client"), "#!/bin/sh\n");
    // The execute bit is what marks client as a program. It is a script without a file extension,
    // so its name says nothing.
    ASSERT_TRUE(
        QFile::setPermissions(app + QStringLiteral("client"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Write(QStringLiteral("mirnel/drive_c/App/使用 说明.txt"), "doc");
    Mk(QStringLiteral("mirnel/drive_c/App/doc"));
    Write(QStringLiteral("mirnel/drive_c/App/logo.png"), "\x89PNG");
    struct Case
    {
        // The targets hold Chinese text and are read as UTF-8 further down; a Latin-1 conversion
        // would garble the file names.
        const char *Name, *Target, *Icon;
        // Exec closes with a line break and is searched with one in front, so it has to match a
        // full line. An empty Icon2 means that the entry must have no Icon line at all, as for the
        // missing none.png.
        QString Exec, Icon2;
    } cases[] = {
        {"program, icon as target", "C:\\App\\client", "", QStringLiteral("Exec=") + app + QStringLiteral("client\n"),
         QString()},
        {"program with a picture", "C:\\App\\client", "C:\\App\\logo.png",
         QStringLiteral("Exec=") + app + QStringLiteral("client\n"), app + QStringLiteral("logo.png")},
        {"document", "C:\\App\\使用 说明.txt", "",
         QStringLiteral("Exec=xdg-open \"") + app + QStringLiteral("使用 说明.txt\"\n"), QString()},
        {"folder, missing picture", "C:\\App\\doc", "C:\\App\\none.png",
         QStringLiteral("Exec=xdg-open ") + app + QStringLiteral("doc\n"), QString()},
        {"document not placed yet", "C:\\App\\later.pdf", "",
         QStringLiteral("Exec=xdg-open ") + app + QStringLiteral("later.pdf\n"), QString()},
    };
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing validator fails the test rather than skipping it, so the format check cannot drop
    // out unnoticed.
    ASSERT_FALSE(validator.isEmpty()) << "scripts/setup.sh installs desktop-file-utils";
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The running number gives each case an entry file of its own, so a case cannot pass on
        // what an earlier one left.
        const QString name = QStringLiteral("快捷%1").arg(++n);
        ASSERT_TRUE(TkvLib::CreateDesktopLink(QString::fromUtf8(c.Target), name, QString::fromUtf8(c.Icon),
                                              QStringLiteral("说明")));
        const QString file = os::DesktopEntryFile(os::DesktopPlace::Desktop, name);
        // ReadFile wants a name relative to the test folder, so the folder's own path is cut from
        // the front of the full one.
        const QString entry = FDir.ReadFile(file.mid(FDir.Path().size()));
        EXPECT_TRUE(entry.contains(QStringLiteral("\nType=Application\n"))) << entry.toStdString();
        EXPECT_TRUE(entry.contains(QLatin1Char('\n') + c.Exec)) << entry.toStdString();
        if (c.Icon2.isEmpty())
            EXPECT_FALSE(entry.contains(QStringLiteral("\nIcon="))) << entry.toStdString();
        else
            EXPECT_TRUE(entry.contains(QStringLiteral("\nIcon=") + c.Icon2 + QLatin1Char('\n'))) << entry.toStdString();
        QProcess check;
        check.start(validator, {file});
        ASSERT_TRUE(check.waitForFinished(30000));
        // The streamed text is evaluated only on failure. On success the output is therefore still
        // unread and left for the next check.
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        // An exit code of zero is not enough: the validator may print warnings and still succeed,
        // so its output has to be empty as well.
        EXPECT_TRUE(check.readAllStandardOutput().trimmed().isEmpty());
    }
}

TEST_F(InstLib, ShortcutsOnTheDesktopAndInTheStartMenu)
{
    // Without seeded shell folders the links land in the drive map, the entries on the desktop and
    // in the applications menu; deleting a shortcut removes both.
    const QString target0 = QStringLiteral("C:\\Program Files\\Kavo\\Vantora Client");
    ASSERT_TRUE(TkvLib::CreateDesktopLink(target0, QStringLiteral("Vantora"), QString(), QStringLiteral("网店")));
    ASSERT_TRUE(
        TkvLib::CreateStartMenuLink(target0, QStringLiteral("Kavo"), QString(), QString(), QStringLiteral("Vantora")));
    const QString common = FDir.File(QStringLiteral("mirnel/drive_c/"));
    EXPECT_TRUE(QFileInfo::exists(common + QStringLiteral("Users/Public/Desktop/Vantora.lnk")));
    EXPECT_TRUE(QFileInfo::exists(
        common + QStringLiteral("ProgramData/Microsoft/Windows/Start Menu/Programs/Kavo/Vantora.lnk")));
    const QString onDesk = FDir.File(QStringLiteral("Desktop/mirnel-Vantora.desktop"));
    // The group becomes part of the file name, joined by a hyphen, so the menu entries need no
    // subfolder.
    const QString inMenu = FDir.File(QStringLiteral("data/applications/mirnel-Kavo-Vantora.desktop"));
    const QString entry = FDir.ReadFile(QStringLiteral("Desktop/mirnel-Vantora.desktop"));
    EXPECT_TRUE(
        entry.contains(QStringLiteral("Exec=\"") + common + QStringLiteral("Program Files/Kavo/Vantora Client\"\n")))
        << entry.toStdString();
    // Path holds the target's folder and stays unquoted in spite of its blanks, whereas the Exec
    // line above needs quotes around the same text.
    EXPECT_TRUE(entry.contains(QStringLiteral("Path=") + common + QStringLiteral("Program Files/Kavo/\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Name=Vantora\nComment=网店\n")));
    EXPECT_TRUE(QFileInfo(onDesk).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(inMenu));
    EXPECT_TRUE(TkvLib::DeleteDesktopLink(QStringLiteral("Vantora")));
    EXPECT_TRUE(TkvLib::DeleteStartMenuLink(QStringLiteral("Kavo"), QStringLiteral("Vantora")));
    EXPECT_FALSE(QFileInfo::exists(onDesk));
    EXPECT_FALSE(QFileInfo::exists(inMenu));
    EXPECT_FALSE(QFileInfo::exists(common + QStringLiteral("Users/Public/Desktop/Vantora.lnk")));

    // From here on the shell folders come from the registry, and the links go to desk and menu
    // instead of the drive map.
    const QString desk = Mk(QStringLiteral("desk")), menu = Mk(QStringLiteral("menu"));
    // The desktop folder is named under the current user and the start menu under the local
    // machine, so the lookup has to find a folder in either root.
    ASSERT_TRUE(
        TkvLib::RegWrite(QStringLiteral("HKEY_CURRENT_USER"),
                         QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"), desk,
                         QStringLiteral("Common Desktop")));
    ASSERT_TRUE(os::Registry::CreateKey(
        os::RegRoot::LocalMachine,
        QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders")));
    ASSERT_TRUE(os::Registry::WriteValue(
        os::RegRoot::LocalMachine,
        QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
        QStringLiteral("Common Start Menu"), os::RegValue{os::RegType::String, menu}));

    const QString target = FDir.File(QStringLiteral("app/Vantora"));
    // The counter runs for the whole process, so only its growth since this point says anything.
    const int notified = os::ShellNotifyCount();
    ASSERT_TRUE(TkvLib::CreateDesktopLink(target, QStringLiteral("网店助手"), QString(), QStringLiteral("desc")));
    EXPECT_GT(os::ShellNotifyCount(), notified);
    os::ShellLink link;
    ASSERT_TRUE(os::LoadShellLink(desk + QStringLiteral("/网店助手.lnk"), link));
    EXPECT_EQ(link.Target, target);
    EXPECT_EQ(link.WorkingDir, FDir.File(QStringLiteral("app/")));
    // With no icon given, the link names its target as the icon, as Windows links do; the desktop
    // entry leaves the line out instead.
    EXPECT_EQ(link.IconFile, target);
    EXPECT_EQ(link.Description, QStringLiteral("desc"));

    // The scheme is in capitals, so web addresses must be recognised regardless of case. The
    // missing i.ico is kept in the link as given.
    ASSERT_TRUE(TkvLib::CreateDesktopLink(QStringLiteral("HTTP://shop.example/x"), QStringLiteral("web"),
                                          QStringLiteral("i.ico"), QString()));
    ASSERT_TRUE(os::LoadShellLink(desk + QStringLiteral("/web.lnk"), link));
    // An address has no folder to run in, so the working folder is the whole address rather than
    // the part up to its last slash.
    EXPECT_EQ(link.WorkingDir, QStringLiteral("HTTP://shop.example/x"));
    EXPECT_EQ(link.IconFile, QStringLiteral("i.ico"));
    EXPECT_TRUE(FDir.ReadFile(QStringLiteral("Desktop/mirnel-web.desktop"))
                    .contains(QStringLiteral("Type=Application\nExec=xdg-open HTTP://shop.example/x\n")));

    // Names from the configuration stay inside the shell folder.
    EXPECT_FALSE(TkvLib::CreateDesktopLink(target, QStringLiteral("..\\escape"), QString(), QString()));
    EXPECT_FALSE(
        TkvLib::CreateStartMenuLink(target, QStringLiteral("../../x"), QString(), QString(), QStringLiteral("a")));
    // From desk, "..\escape" would lead one level up into the test folder, so this is where an
    // escaped link would appear.
    EXPECT_FALSE(QFileInfo::exists(FDir.File(QStringLiteral("escape.lnk"))));

    EXPECT_TRUE(TkvLib::DeleteDesktopLink(QStringLiteral("网店助手")));
    EXPECT_FALSE(QFileInfo::exists(desk + QStringLiteral("/网店助手.lnk")));

    ASSERT_TRUE(TkvLib::CreateStartMenuLink(target, QStringLiteral("Kavo软件"), QString(), QString(),
                                            QStringLiteral("网店助手")));
    ASSERT_TRUE(
        TkvLib::CreateStartMenuLink(target, QStringLiteral("Kavo软件"), QString(), QString(), QStringLiteral("卸载")));
    // Without a group the link goes straight into Programs, which is shared and must outlast its
    // last link.
    ASSERT_TRUE(TkvLib::CreateStartMenuLink(target, QString(), QString(), QString(), QStringLiteral("top")));
    const QString group = menu + QStringLiteral("/Programs/Kavo软件");
    EXPECT_TRUE(QFileInfo::exists(group + QStringLiteral("/网店助手.lnk")));
    EXPECT_TRUE(TkvLib::DeleteStartMenuLink(QStringLiteral("Kavo软件"), QStringLiteral("网店助手")));
    EXPECT_TRUE(QFileInfo(group).isDir()); // one link left
    // This was the group's last link, so the delete has to take the empty group folder with it.
    EXPECT_TRUE(TkvLib::DeleteStartMenuLink(QStringLiteral("Kavo软件"), QStringLiteral("卸载")));
    EXPECT_FALSE(QFileInfo::exists(group));
    EXPECT_TRUE(TkvLib::DeleteStartMenuLink(QString(), QStringLiteral("top")));
    EXPECT_TRUE(QFileInfo(menu + QStringLiteral("/Programs")).isDir()); // the start menu's own folder stays
}

TEST_F(InstLib, ProgramsStartWithAnArgumentVector)
{
    const QString out = FDir.File(QStringLiteral("out.txt"));
    // The quoted part must reach the shell as one argument; split at the blank, "exit" would run
    // without its 3. The result is the program's own exit code.
    EXPECT_EQ(TkvLib::RunCommandWait(QStringLiteral("/bin/sh -c \"exit 3\""), false), 3);
    // A program that cannot be started also gives 0, like one that ran well, so the exit code
    // alone does not prove a start.
    EXPECT_EQ(
        TkvLib::RunCommandWait(QStringLiteral("\"") + FDir.File(QStringLiteral("none")) + QStringLiteral("\""), false),
        0);
    // Shell syntax in the command line is an argument like any other.
    EXPECT_EQ(TkvLib::RunCommandWait(QStringLiteral("/bin/true hi;touch ") + out, false), 0);
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_FALSE(TkvLib::RunCommand(QString(), false));

    // A started file runs in its own folder.
    Write(QStringLiteral("bin/job.sh"), "#!/bin/sh\npwd > \"$1\"\nexit 0\n");
    QFile::setPermissions(FDir.File(QStringLiteral("bin/job.sh")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(TkvLib::ProcShellExWait(FDir.File(QStringLiteral("bin/job.sh")), out, false));
    // Both sides are resolved first, because the temporary folder may be reached through a
    // symbolic link and pwd could print the other spelling.
    EXPECT_EQ(QFileInfo(FDir.ReadFile(QStringLiteral("out.txt")).trimmed()).canonicalFilePath(),
              QFileInfo(FDir.File(QStringLiteral("bin"))).canonicalFilePath());
    // A document goes to the desktop's opener, which gets the whole path as one argument.
    Write(QStringLiteral("read me.txt"));
    // Stands in for the desktop's opener and stores its first argument in a file beside itself. A
    // path split at the blank would leave only the part before it.
    Write(QStringLiteral("bin/opener.sh"), "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    QFile::setPermissions(FDir.File(QStringLiteral("bin/opener.sh")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    os::SetShellOpenerOverride(FDir.File(QStringLiteral("none")));
    // Results up to 32 are failures and higher ones mean started. 31 says here that the document
    // exists but its opener cannot be run.
    EXPECT_EQ(TkvLib::ProcShellEx(FDir.File(QStringLiteral("read me.txt")), QString(), true), 31);
    os::SetShellOpenerOverride(FDir.File(QStringLiteral("bin/opener.sh")));
    EXPECT_TRUE(TkvLib::ProcShellExWait(FDir.File(QStringLiteral("read me.txt")), QStringLiteral("-x"), true));
    // TearDown does not know this override, so it is removed here, before later tests open
    // anything.
    os::SetShellOpenerOverride(QString());
    EXPECT_EQ(FDir.ReadFile(QStringLiteral("bin/opened")), FDir.File(QStringLiteral("read me.txt")));
    // The two failures are told apart: 2 when the folder exists but the file does not, 3 when the
    // folder itself is missing.
    EXPECT_EQ(TkvLib::ProcShellEx(FDir.File(QStringLiteral("nofile")), QString(), true), 2);
    EXPECT_EQ(TkvLib::ProcShellEx(FDir.File(QStringLiteral("nodir/x")), QString(), true), 3);
    EXPECT_FALSE(TkvLib::ProcShellExWait(FDir.File(QStringLiteral("nofile")), QString(), true));
}

TEST_F(InstLib, FindAndCloseAProcess)
{
    const QString exe = FDir.File(QStringLiteral("bin/kvsleeper"));
    QDir().mkpath(FDir.File(QStringLiteral("bin")));
    // A copy under a name of its own keeps the search from finding, and the close from ending,
    // some unrelated sleep on the machine.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    EXPECT_EQ(TkvLib::ProcClose(QStringLiteral("kvsleeper")), -1);
    EXPECT_FALSE(TkvLib::WaitProcExists(QStringLiteral("kvsleeper"), 3, 100));
    // One pause for each of the three tries, so the last failed try is followed or preceded by a
    // full wait too. WaitFileExists differs: it has two pauses for three checks.
    EXPECT_EQ(SleptMs(), 300);

    // The 30 seconds are far longer than the test needs, and they end the child by itself if a
    // failure keeps it from being closed.
    ASSERT_GT(TkvLib::ProcShellEx(exe, QStringLiteral("30"), false), 32);
    ASSERT_TRUE(TkvLib::WaitProcExists(QStringLiteral("KVSLEEPER"), 50, 100));
    const qint64 pid = TkvLib::ProcFind(QStringLiteral("kvsleeper"));
    EXPECT_GT(pid, 0);
    EXPECT_EQ(TkvLib::ProcFind(exe), pid); // same folder
    // A full path must match the folder as well as the name. A bare name matches in any folder.
    EXPECT_EQ(TkvLib::ProcFind(FDir.File(QStringLiteral("other/kvsleeper"))), 0);
    EXPECT_EQ(TkvLib::ProcClose(exe), 1);
    // The killed child is reaped in the background; it is gone soon after.
    for (int i = 0; i < 200 && TkvLib::ProcFind(exe) != 0; ++i)
        usleep(10000);
    EXPECT_EQ(TkvLib::ProcFind(exe), 0);
}

// The close task asks the program to end, so that its own end runs; a program that goes on is
// forced after the grace.
TEST_F(InstLib, ClosingAProgramAsksItFirst)
{
    // The grace has to pass in real time here. With the recording sleeper it would be over at
    // once, and the program would be forced before it could answer.
    TkvLib::SetSleeper([](int aMs) { QThread::msleep(static_cast<unsigned long>(aMs)); });
    const QString exe = FDir.File(QStringLiteral("bin/kvtrap"));
    QDir().mkpath(FDir.File(QStringLiteral("bin")));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), exe));
    const QString ended = FDir.File(QStringLiteral("ended"));
    // The script writes the .up file only after its trap is set. The short sleeps matter because a
    // shell runs a trap only once its current command has ended, here within about 50 ms.
    FDir.WriteFile(QStringLiteral("bin/trap.sh"),
                   QStringLiteral("trap 'echo asked > \"%1\"; exit 0' TERM\necho > \"%1.up\"\n"
                                  "while :; do sleep 0.05; done\n")
                       .arg(ended)
                       .toUtf8());
    ASSERT_GT(TkvLib::ProcShellEx(exe, FDir.File(QStringLiteral("bin/trap.sh")), false), 32);
    // Without this wait the request could arrive before the trap exists, and the shell would end
    // without writing its mark. It lasts five seconds at most.
    for (int i = 0; i < 500 && !QFileInfo::exists(ended + QStringLiteral(".up")); ++i)
        QThread::msleep(10);
    ASSERT_NE(TkvLib::ProcFind(exe), 0);
    EXPECT_EQ(TkvLib::ProcClose(exe), 1);
    // Only the trap writes this word, and a forced end cannot run a trap, so the text proves that
    // the program was asked.
    EXPECT_EQ(FDir.ReadFile(QStringLiteral("ended")).trimmed(), QStringLiteral("asked"));
}

TEST_F(InstLib, WindowsByTitle)
{
    EXPECT_FALSE(TkvLib::CloseWindowByTitle(QStringLiteral("Kavo网店助手")));
    ASSERT_TRUE(os::RegisterTopWindow(QStringLiteral("Kavo网店助手")));
    // What identifies a window here is the process that registered it, so the test finds its own
    // id; 0 means no such window.
    EXPECT_EQ(os::FindTopWindow(QStringLiteral("Kavo网店助手")), qint64(getpid()));
    // The title must match as a whole; its beginning is not enough.
    EXPECT_EQ(os::FindTopWindow(QStringLiteral("Kavo")), 0);
    os::UnregisterTopWindow(QStringLiteral("Kavo网店助手"));
    EXPECT_EQ(os::FindTopWindow(QStringLiteral("Kavo网店助手")), 0);
}

TEST_F(InstLib, Services)
{
    // The service really runs: its program writes its folder and arguments, then waits.
    Write(QStringLiteral("svc dir/KvService"), "#!/bin/sh\necho \"$(pwd) $1\" > started\nexec sleep 60\n");
    QFile::setPermissions(FDir.File(QStringLiteral("svc dir/KvService")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The quotes keep the blank in the folder name from splitting the path, and the argument
    // follows outside them.
    const QString bin =
        QStringLiteral("\"") + FDir.File(QStringLiteral("svc dir/KvService")) + QStringLiteral("\" -service");
    // An unknown service reads as state 1 and not as an error. The same answer comes at the end of
    // the test for a known one while the manager is away.
    EXPECT_EQ(TkvLib::GetServiceState(QStringLiteral("KvSvc")), 1);
    EXPECT_FALSE(TkvLib::StartServiceByName(QStringLiteral("KvSvc")));
    EXPECT_FALSE(TkvLib::StopService(QStringLiteral("KvSvc")));

    EXPECT_TRUE(TkvLib::InstallService(QStringLiteral("KvSvc"), QStringLiteral("Kavo服务"), false, bin));
    EXPECT_TRUE(TkvLib::IsServiceStopped(QStringLiteral("KvSvc")));
    EXPECT_EQ(os::ServiceManager::ProcessId(QStringLiteral("KvSvc")), 0);
    // Installing a name that already exists is no failure: the call goes on to start the service
    // that was only created before.
    EXPECT_TRUE(TkvLib::InstallService(QStringLiteral("KvSvc"), QStringLiteral("Kavo服务"), true, bin));
    EXPECT_TRUE(TkvLib::IsServiceRunning(QStringLiteral("kvsvc")));
    const qint64 pid = os::ServiceManager::ProcessId(QStringLiteral("KvSvc"));
    ASSERT_GT(pid, 0);
    EXPECT_EQ(::getsid(pid_t(pid)), pid_t(pid)); // a session of its own, detached from the installer
    // The service counts as running before its script has written anything, so the file is polled
    // for up to two seconds.
    for (int i = 0; i < 200 && FDir.ReadFile(QStringLiteral("svc dir/started")).isEmpty(); ++i)
        usleep(10000);
    EXPECT_EQ(FDir.ReadFile(QStringLiteral("svc dir/started")).trimmed(),
              QFileInfo(FDir.File(QStringLiteral("svc dir"))).canonicalFilePath() + QStringLiteral(" -service"));
    EXPECT_TRUE(TkvLib::InstallService(QStringLiteral("KvSvc"), QString(), true, QString())); // running already
    os::ServiceConfig cfg;
    ASSERT_TRUE(os::ServiceManager::QueryConfig(QStringLiteral("KvSvc"), cfg));
    // The last install passed an empty display name and an empty command; neither may wipe what
    // was stored before.
    EXPECT_EQ(cfg.DisplayName, QStringLiteral("Kavo服务"));
    EXPECT_TRUE(cfg.AutoStart);
    EXPECT_TRUE(TkvLib::StopService(QStringLiteral("KvSvc")));
    EXPECT_TRUE(TkvLib::IsServiceStopped(QStringLiteral("KvSvc")));
    // Signal 0 only asks whether the process exists. The name is compared too, since a freed id
    // may already belong to another process.
    EXPECT_NE(::kill(pid_t(pid), 0) == 0 && os::ProcessExeName(pid) == QStringLiteral("sleep"), true);
    EXPECT_FALSE(TkvLib::StopService(QStringLiteral("KvSvc"))); // not running: the control fails

    // A service whose process ended by itself has stopped.
    Write(QStringLiteral("svc/Quick"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(FDir.File(QStringLiteral("svc/Quick")), QFile::ReadOwner | QFile::ExeOwner);
    ASSERT_TRUE(
        TkvLib::InstallService(QStringLiteral("Quick"), QString(), true, FDir.File(QStringLiteral("svc/Quick"))));
    // There is no stop call here: asking for the state has to notice by itself that the process is
    // gone. The poll ends after about three seconds.
    for (int i = 0; i < 300 && TkvLib::IsServiceRunning(QStringLiteral("Quick")); ++i)
        usleep(10000);
    EXPECT_TRUE(TkvLib::IsServiceStopped(QStringLiteral("Quick")));

    // A service whose program is missing or not a program is created but does not start.
    EXPECT_FALSE(
        TkvLib::InstallService(QStringLiteral("Broken"), QString(), true, FDir.File(QStringLiteral("none.exe"))));
    // A failed start does not undo the creation, so after a false result the service may still be
    // registered.
    EXPECT_TRUE(os::ServiceManager::Exists(QStringLiteral("Broken")));
    // The file exists but has no execute bit, which must block the start just as a missing file
    // does.
    Write(QStringLiteral("svc/plain"));
    EXPECT_FALSE(
        TkvLib::InstallService(QStringLiteral("Plain"), QString(), true, FDir.File(QStringLiteral("svc/plain"))));
    os::ServiceManager::SetAvailable(false);
    EXPECT_FALSE(TkvLib::InstallService(QStringLiteral("New"), QString(), false, bin));
    EXPECT_EQ(TkvLib::GetServiceState(QStringLiteral("KvSvc")), 1);
}

TEST_F(InstLib, CopyMoveAndDeleteWithRetries)
{
    Write(QStringLiteral("src/a.dll"), "new");
    Write(QStringLiteral("dst/a.dll"), "old");
    // The existing target is read-only. The copy has to replace it all the same and leave it
    // writable, so that the next update does not meet the same bar.
    QFile::setPermissions(FDir.File(QStringLiteral("dst/a.dll")), QFile::ReadOwner);
    EXPECT_TRUE(TkvLib::CopyFileRetry(FDir.File(QStringLiteral("src/a.dll")), FDir.File(QStringLiteral("dst/a.dll"))));
    EXPECT_EQ(FDir.ReadFile(QStringLiteral("dst/a.dll")), QStringLiteral("new"));
    EXPECT_TRUE(QFile::permissions(FDir.File(QStringLiteral("dst/a.dll"))) & QFile::WriteOwner);
    EXPECT_TRUE(
        TkvLib::CopyFileRetry(FDir.File(QStringLiteral("src/a.dll")), FDir.File(QStringLiteral("deep/er/a.dll"))));
    // Success on the first round costs no pause, neither for the replaced file nor for the one
    // whose folders had to be made.
    EXPECT_TRUE(FSlept.isEmpty());

    // A folder where the target file should be: eleven rounds, 300 ms apart, then false.
    Mk(QStringLiteral("dst/blocked.dll"));
    EXPECT_FALSE(
        TkvLib::CopyFileRetry(FDir.File(QStringLiteral("src/a.dll")), FDir.File(QStringLiteral("dst/blocked.dll"))));
    // Each 300 ms pause is cut into slices of 100, so eleven rounds leave 33 entries and 3300 ms
    // in all. The last round is followed by a pause too.
    EXPECT_EQ(FSlept.size(), 11 * 3);
    EXPECT_EQ(SleptMs(), 11 * 300);
    EXPECT_FALSE(QFileInfo::exists(FDir.File(QStringLiteral("dst/blocked.dll.kvcopy"))));

    // Another account's links at the target's name and at the old temporary name are neither
    // followed nor touched: the copy is a new file renamed into place.
    Write(QStringLiteral("theirs/victim"), "root's own");
    // The second link occupies the name that a copy to b.dll with a fixed temporary name would
    // open; writing through it would change the victim.
    for (const char *name : {"dst/linked.dll", "dst/b.dll.kvcopy"})
        ASSERT_TRUE(QFile::link(FDir.File(QStringLiteral("theirs/victim")), FDir.File(QLatin1String(name))));
    for (const char *name : {"dst/linked.dll", "dst/b.dll"}) {
        EXPECT_TRUE(TkvLib::CopyFileRetry(FDir.File(QStringLiteral("src/a.dll")), FDir.File(QLatin1String(name))));
        EXPECT_FALSE(QFileInfo(FDir.File(QLatin1String(name))).isSymLink());
        EXPECT_EQ(FDir.ReadFile(QLatin1String(name)), QStringLiteral("new"));
    }
    EXPECT_TRUE(QFileInfo(FDir.File(QStringLiteral("dst/b.dll.kvcopy"))).isSymLink());
    EXPECT_EQ(FDir.ReadFile(QStringLiteral("theirs/victim")), QStringLiteral("root's own"));
    // Hidden and system entries are listed too, so a temporary file left behind under any name
    // would break the match.
    EXPECT_EQ(QDir(FDir.File(QStringLiteral("dst")))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("a.dll"), QStringLiteral("b.dll"), QStringLiteral("b.dll.kvcopy"),
                           QStringLiteral("blocked.dll"), QStringLiteral("linked.dll")}));

    EXPECT_TRUE(
        TkvLib::MoveFileRetry(FDir.File(QStringLiteral("src/a.dll")), FDir.File(QStringLiteral("moved/a.dll"))));
    EXPECT_FALSE(QFileInfo::exists(FDir.File(QStringLiteral("src/a.dll"))));
    EXPECT_EQ(FDir.ReadFile(QStringLiteral("moved/a.dll")), QStringLiteral("new"));

    // The failed copy above filled the list, and the sum below must hold the delete's pauses
    // alone.
    FSlept.clear();
    // A file that is already gone counts as deleted, and no try is spent on it.
    EXPECT_TRUE(TkvLib::DeleteFileRetry(FDir.File(QStringLiteral("none")), 5, 100));
    // A folder is not removed by the file delete. Four tries have three pauses between them, hence
    // 300 ms and not 400.
    EXPECT_FALSE(TkvLib::DeleteFileRetry(FDir.File(QStringLiteral("dst/blocked.dll")), 4, 100));
    EXPECT_EQ(SleptMs(), 300);
    EXPECT_TRUE(TkvLib::DeleteFileRetry(FDir.File(QStringLiteral("moved/a.dll")), 4, 100));
}

TEST_F(InstLib, DeleteDirTreeKeepsThumbsAndNeverFollowsLinks)
{
    Write(QStringLiteral("outside/keep.txt"));
    Write(QStringLiteral("app/a.exe"));
    Write(QStringLiteral("app/sub/b.dll"));
    Write(QStringLiteral("app/pics/Thumbs.db"));
    // The link points out of the tree. Deleting must remove the link itself; going through it
    // would empty the outside folder.
    QFile::link(FDir.File(QStringLiteral("outside")), FDir.File(QStringLiteral("app/link")));
    TkvLib::DeleteDirTree(FDir.File(QStringLiteral("app")));
    EXPECT_TRUE(QFileInfo::exists(FDir.File(QStringLiteral("outside/keep.txt"))));
    EXPECT_FALSE(QFileInfo::exists(FDir.File(QStringLiteral("app/sub"))));
    EXPECT_FALSE(QFileInfo::exists(FDir.File(QStringLiteral("app/a.exe"))));
    EXPECT_FALSE(QFileInfo(FDir.File(QStringLiteral("app/link"))).isSymLink());
    // Since the file is kept, its folder must stay as well, while the folder sub, which became
    // empty, is removed.
    EXPECT_TRUE(QFileInfo::exists(FDir.File(QStringLiteral("app/pics/Thumbs.db"))));

    TkvLib::DeleteDirTree(QString()); // not the current folder
    TkvLib::DeleteDirTree(QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo::exists(FDir.File(QStringLiteral("outside/keep.txt"))));
}

TEST_F(InstLib, ListAndCountFiles)
{
    Write(QStringLiteral("p/z.txt"));
    Write(QStringLiteral("p/B.txt"));
    Write(QStringLiteral("p/a/c.txt"));
    Write(QStringLiteral("p/a/thumbs.DB"));
    // Here a folder carries the name, and its content is left out too. The name is compared
    // without regard to case, as thumbs.DB shows.
    Write(QStringLiteral("p/Thumbs.db/d.txt"));
    QStringList list;
    TkvLib::ListFiles(list, FDir.File(QStringLiteral("p")));
    const QString p = FDir.File(QStringLiteral("p/"));
    // A folder's own files come before those of its subfolders, so a/c.txt is last although "a"
    // sorts before "B".
    EXPECT_EQ(list,
              (QStringList{p + QStringLiteral("B.txt"), p + QStringLiteral("z.txt"), p + QStringLiteral("a/c.txt")}));
    // The counter is added to, not reset: it starts at 1 and the three listed files make 4.
    int count = 1;
    TkvLib::CountFiles(count, FDir.File(QStringLiteral("p")));
    EXPECT_EQ(count, 4);
    TkvLib::ListFiles(list, FDir.File(QStringLiteral("none")));
    // The list is not cleared either, so a missing folder adds nothing and the three earlier names
    // remain.
    EXPECT_EQ(list.size(), 3);
}

TEST_F(InstLib, WaitForFilesAndFolders)
{
    // Three checks, two pauses.
    EXPECT_FALSE(TkvLib::WaitFileExists(FDir.File(QStringLiteral("f")), 3, 200));
    EXPECT_EQ(SleptMs(), 400);
    // The file appears during the second wait.
    FSlept.clear();
    TkvLib::SetSleeper([this](int aMs) {
        FSlept << aMs;
        // The file is written inside the second pause, so the third check is the first that can
        // see it. This also shows that the wait looks again after each pause.
        if (FSlept.size() == 2)
            Write(QStringLiteral("f"));
    });
    EXPECT_TRUE(TkvLib::WaitFileExists(FDir.File(QStringLiteral("f")), 10, 100));
    EXPECT_EQ(FSlept.size(), 2);
    // A file of that name does not satisfy the wait for a folder.
    EXPECT_FALSE(TkvLib::WaitDirExists(FDir.File(QStringLiteral("f")), 1, 100));
    EXPECT_TRUE(TkvLib::WaitDirExists(FDir.Path(), 1, 100));
}

// A wait of N checks pauses between them only: no pause follows the last check.
TEST_F(InstLib, AWaitPausesOnlyBetweenItsChecks)
{
    const struct
    {
        // The pauses are shorter than the 100 ms slice of Delay, so each can leave one entry at
        // most and the entries count the pauses.
        int Tries, Ms;
        // Expected entries in order: 3 tries at 30 ms give 30 and 30. With one try or none the
        // list stays empty.
        std::vector<int> Pauses; // not QList: its == hands memcmp a null pointer for two empty lists
    } cases[] = {{3, 30, {30, 30}}, {1, 30, {}}, {0, 30, {}}, {4, 1, {1, 1, 1}}};
    // Copies the recorded pauses at the moment of the call, so it must be called anew after each
    // wait.
    const auto slept = [this] {
        return std::vector<int>(FSlept.cbegin(), FSlept.cend());
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Tries);
        FSlept.clear();
        EXPECT_FALSE(TkvLib::WaitFileExists(FDir.File(QStringLiteral("missing")), c.Tries, c.Ms));
        EXPECT_EQ(slept(), c.Pauses);
        FSlept.clear();
        EXPECT_FALSE(TkvLib::WaitDirExists(FDir.File(QStringLiteral("missing")), c.Tries, c.Ms));
        EXPECT_EQ(slept(), c.Pauses);
    }
}

TEST_F(InstLib, FileSizeAndTimes)
{
    Write(QStringLiteral("t.bin"), QByteArray(1234, 'x'));
    EXPECT_EQ(TkvLib::GetFileSize(FDir.File(QStringLiteral("t.bin"))), 1234);
    // A missing file gives -1, which keeps it apart from an empty file with size 0.
    EXPECT_EQ(TkvLib::GetFileSize(FDir.File(QStringLiteral("none"))), -1);

    // The time is a count of days since 30 December 1899 with the time of day as a fraction:
    // 13:14:15 is 47655 seconds, divided by 86400.
    const TDateTime modified = QDate(1899, 12, 30).daysTo(QDate(2023, 5, 6)) + (13 * 3600 + 14 * 60 + 15) / 86400.0;
    EXPECT_TRUE(TkvLib::SetFileDateTime(FDir.File(QStringLiteral("t.bin")), modified, modified));
    const TDateTime read = TkvLib::GetFileTime(FDir.File(QStringLiteral("t.bin")), 2);
    // The odd second 15 is cut to 14, one less than was set. Both sides are turned into seconds so
    // that the tolerance is a hundredth of a second.
    EXPECT_NEAR(read * 86400.0, modified * 86400.0 - 1, 0.01); // two-second steps
    EXPECT_NEAR(TkvLib::GetFileTime(FDir.File(QStringLiteral("t.bin")), 1), read, 1e-9);
    // A relative name with a backslash has to be found in the program folder. The time with index
    // 0 is not the one set above, so only its presence is checked.
    EXPECT_GT(TkvLib::GetFileTime(QStringLiteral(".\\t.bin"), 0), 0);
    EXPECT_EQ(TkvLib::GetFileTime(FDir.File(QStringLiteral("none")), 2), 0);
    // Day 100 falls in April 1900, which the two-second file time format cannot hold, so the call
    // must refuse it.
    EXPECT_FALSE(TkvLib::SetFileDateTime(FDir.File(QStringLiteral("t.bin")), 100, modified)); // before 1980
    EXPECT_FALSE(TkvLib::SetFileDateTime(FDir.File(QStringLiteral("none")), modified, modified));
    // Setting the time must not create the missing file as a side effect of opening it.
    EXPECT_FALSE(QFileInfo::exists(FDir.File(QStringLiteral("none"))));
}

TEST_F(InstLib, DrivesFreeSpaceAndWritableFolders)
{
    Write(QStringLiteral("afile"));
    // Three kinds of root: C: leads to a missing folder, D: to a file, and only E: to a folder
    // that can be used.
    os::SetDriveRootsOverride({{QLatin1Char('C'), FDir.File(QStringLiteral("nodrive"))},
                               {QLatin1Char('D'), FDir.File(QStringLiteral("afile"))},
                               {QLatin1Char('E'), Mk(QStringLiteral("e"))}});
    EXPECT_EQ(TkvLib::GetDiskFree(QStringLiteral("C:\\x")), 0);
    EXPECT_EQ(TkvLib::GetDiskFree(QStringLiteral("Q")), 0);
    EXPECT_GT(TkvLib::GetDiskFree(QStringLiteral("E")), 0);
    EXPECT_GT(TkvLib::GetDiskFree(QStringLiteral("e:\\Kavo")), 0);
    // The subfolder does not exist yet, as is usual for an install target, and the free space must
    // be found nevertheless.
    EXPECT_GT(TkvLib::GetDiskFree(FDir.File(QStringLiteral("e/sub"))), 0);

    EXPECT_TRUE(TkvLib::IsDirWritable(QStringLiteral("E:\\")));
    EXPECT_FALSE(TkvLib::IsDirWritable(FDir.File(QStringLiteral("afile"))));
    // Trying whether the folder is writable may need a trial file, and none may stay behind.
    EXPECT_TRUE(QDir(FDir.File(QStringLiteral("e"))).isEmpty());

    // A drive that does not exist: the first drive root from C: that exists and is writable.
    QString path = QStringLiteral("Q:\\Kavo软件\\Vantora");
    EXPECT_EQ(TkvLib::CheckInstallDrive(path, 0), 1);
    // C: and D: are passed over as unusable. The path becomes the bare root of E:, so the caller
    // loses the folders it had asked for and must add them again.
    EXPECT_EQ(path, QStringLiteral("E:\\"));
    path = QStringLiteral("E:\\Kavo软件\\Vantora");
    EXPECT_EQ(TkvLib::CheckInstallDrive(path, 1024), 1);
    EXPECT_EQ(path, QStringLiteral("E:\\Kavo软件\\Vantora"));
    // On success the check also creates the install folder, so it is more than a question.
    EXPECT_TRUE(QFileInfo(FDir.File(QStringLiteral("e/Kavo软件/Vantora"))).isDir());
    // Nowhere enough space: the path stays and the check says so.
    path = QStringLiteral("E:\\Kavo");
    EXPECT_EQ(TkvLib::CheckInstallDrive(path, std::numeric_limits<qint64>::max()), 0);
    EXPECT_EQ(path, QStringLiteral("E:\\Kavo"));
}

TEST_F(InstLib, IniFilesBesideTheInstaller)
{
    EXPECT_TRUE(TkvLib::IniWrite(QStringLiteral("app.ini"), QStringLiteral("db"), QStringLiteral("name"),
                                 QStringLiteral("门店")));
    // The section and the key are written in small letters and found in mixed case, as is usual
    // for ini files.
    EXPECT_EQ(TkvLib::IniRead(QStringLiteral("app.ini"), QStringLiteral("DB"), QStringLiteral("Name"), QString()),
              QStringLiteral("门店"));
    QFile f(FDir.File(QStringLiteral("app.ini")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The value is stored in the ANSI code page and not in UTF-8, so that other programs using
    // that code page can read the file.
    EXPECT_TRUE(f.readAll().contains(os::AnsiEncode(QStringLiteral("门店"))));
    Write(QStringLiteral("blocked"));
    // The parent of this ini file is itself a file, so no folder can be made and the write must
    // report false.
    EXPECT_FALSE(TkvLib::IniWrite(FDir.File(QStringLiteral("blocked/x.ini")), QStringLiteral("s"), QStringLiteral("k"),
                                  QStringLiteral("v")));
    EXPECT_EQ(
        TkvLib::ReadNoCfg(QStringLiteral("app.ini"), QStringLiteral("db"), QStringLiteral("name"), QStringLiteral("d")),
        QString());
}

TEST_F(InstLib, FontsAndComServers)
{
    EXPECT_FALSE(TkvLib::InstallFont(QString(), QStringLiteral("x")));
    Write(QStringLiteral("fonts/kv.ttf"), "font");
    Write(QStringLiteral("fonts/kv.txt"), "text");
    const int changes = os::FontChangeCount();
    EXPECT_TRUE(TkvLib::InstallFont(FDir.File(QStringLiteral("fonts/kv.ttf")), QStringLiteral("Kv")));
    EXPECT_GT(os::FontChangeCount(), changes);
    // The session list keeps the path of the source file, which is also the name that the removal
    // below expects, not that of the copy.
    EXPECT_TRUE(os::SessionFonts().contains(FDir.File(QStringLiteral("fonts/kv.ttf"))));
    EXPECT_FALSE(TkvLib::InstallFont(FDir.File(QStringLiteral("fonts/kv.txt")), QStringLiteral("Kv")));
    // fontconfig finds the font in the user's fonts folder until it is removed again.
    EXPECT_EQ(FDir.ReadFile(QStringLiteral("data/fonts/kv.ttf")), QStringLiteral("font"));
    EXPECT_TRUE(os::RemoveFontResource(FDir.File(QStringLiteral("fonts/kv.ttf"))));
    EXPECT_FALSE(QFileInfo::exists(FDir.File(QStringLiteral("data/fonts/kv.ttf"))));
    // Removal deletes the copy in the fonts folder and leaves the installer's own file alone.
    EXPECT_TRUE(QFileInfo::exists(FDir.File(QStringLiteral("fonts/kv.ttf"))));

    const QString mark = FDir.File(QStringLiteral("registered"));
    ::setenv("KV_REGSERVER_MARK", QFile::encodeName(mark).constData(), 1);
    // The library writes the file named in the environment variable when its entry point runs, so
    // the mark proves a real call and not just a successful load.
    EXPECT_TRUE(TkvLib::RegisterDll(QStringLiteral(KV_REGSERVER)));
    EXPECT_TRUE(QFileInfo::exists(mark));
    ::setenv("KV_REGSERVER_FAIL", "1", 1);
    // The library loads as before, but its entry point now reports a failure, and that has to come
    // through as false.
    EXPECT_FALSE(TkvLib::RegisterDll(QStringLiteral(KV_REGSERVER)));
    ::unsetenv("KV_REGSERVER_FAIL");
    ::unsetenv("KV_REGSERVER_MARK");
    // This library can be loaded but lacks the entry point, which must count as a failure just
    // like a file that is no library at all.
    EXPECT_FALSE(TkvLib::RegisterDll(QStringLiteral(KV_REGNOENTRY)));
    EXPECT_FALSE(TkvLib::RegisterDll(FDir.File(QStringLiteral("fonts/kv.txt"))));
    // The system loader would find this bare name on its search path. Refusing it means that a
    // file missing from the installer cannot be replaced by one found elsewhere.
    EXPECT_FALSE(TkvLib::RegisterDll(QStringLiteral("libc.so.6"))); // no search path: only the named file
}

TEST(InstLibSystem, BitnessAndVersionName)
{
    // The flags are changed between the calls while the override stays in place, so the answer
    // must be fetched anew each time and not kept from the first call.
    struct Fake : os::OsVersionSource
    {
        bool Wow = false, Ok = true;
        bool IsWow64Process(bool &aWow64) const override
        {
            aWow64 = Wow;
            return Ok;
        }
    } fake;
    os::SetOsVersionSourceOverride(&fake);
    EXPECT_FALSE(TkvLib::IsWin64());
    fake.Wow = true;
    EXPECT_TRUE(TkvLib::IsWin64());
    // Wow is still true here: when the query itself fails, what it reported must be ignored.
    fake.Ok = false;
    EXPECT_FALSE(TkvLib::IsWin64());
    EXPECT_EQ(TkvLib::GetWinVerName(), QStringLiteral("Win10"));
    // The override points to a local object, so it has to go before that ends. The checks above
    // are EXPECTs, which do not leave the test, so this line is reached even after a failure.
    os::SetOsVersionSourceOverride(nullptr);
    EXPECT_EQ(TkvLib::GetSystemPath(), QStringLiteral("C:\\Windows\\system32"));
    EXPECT_EQ(TkvLib::GetWindowsPath(), QStringLiteral("C:\\Windows"));
    EXPECT_FALSE(TkvLib::GetCurrPath().isEmpty());
}
