/*
 * Checks how the sign-in account is stored and how the autostart entry follows its setting, in a
 * folder and a configuration file of the fixture's own. Save and Load pass the account, the flag
 * and the password through the Login section, and the tests read the raw file as well as the
 * loaded values. ApplyAutoStart changes the desktop entry and the stored setting together;
 * failures are made by putting a folder where a file belongs. The last test starts the written
 * entry through GLib and compares the arguments that arrive.
 */
#include "os/DataProtect.h"
#include "os/ShellLink.h"
#include "tests/os/GLibLaunch.h"
#include "tests/windows/WindowsFixture.h"
#include "windows/signin/AppLoginSeqUtil.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

using namespace vantora;
using windowstest::WindowsTest;

namespace {
using LoginAccount = WindowsTest;
using AutoStart = WindowsTest;
} // namespace

TEST_F(LoginAccount, ThePasswordIsStoredProtectedAndRemovedWhenNotRemembered)
{
    TLoginAccount::Save(QStringLiteral(" 800123 "), true, QStringLiteral("Kv#2026密码"));
    EXPECT_EQ(Stored(QStringLiteral("Login"), QStringLiteral("SoftId")), QStringLiteral("800123"));
    EXPECT_EQ(Stored(QStringLiteral("Login"), QStringLiteral("SavePassword")), QStringLiteral("1"));
    const QString stored = Stored(QStringLiteral("Login"), QStringLiteral("OperPwd"));
    EXPECT_TRUE(os::DataProtector::IsProtectedText(stored));
    // The start of the password is plain ASCII, so it would be found however the file encodes the
    // characters after it. The next check rules out that the password was merely turned into
    // Base64.
    EXPECT_FALSE(Config().contains(QStringLiteral("Kv#2026")));
    EXPECT_FALSE(Config().contains(QString::fromLatin1(QStringLiteral("Kv#2026密码").toUtf8().toBase64())));

    QString softId, pwd;
    bool save = false;
    TLoginAccount::Load(softId, save, pwd);
    EXPECT_EQ(softId, QStringLiteral("800123"));
    EXPECT_TRUE(save);
    EXPECT_EQ(pwd, QStringLiteral("Kv#2026密码"));

    // The password is passed although it is not to be remembered: Save has to drop the key itself,
    // not just store an empty value.
    TLoginAccount::Save(QStringLiteral("800123"), false, QStringLiteral("Kv#2026密码"));
    EXPECT_EQ(Stored(QStringLiteral("Login"), QStringLiteral("SavePassword")), QStringLiteral("0"));
    EXPECT_FALSE(Config().contains(QStringLiteral("OperPwd")));
    // pwd still holds the password of the first Load, so an empty result shows that Load clears it
    // when nothing is stored.
    TLoginAccount::Load(softId, save, pwd);
    EXPECT_FALSE(save);
    EXPECT_TRUE(pwd.isEmpty());
}

TEST_F(LoginAccount, AnEarlierPlainBase64PasswordIsStillRead)
{
    // Written straight to the file, past Save, to get a value without protection: plain Base64 of
    // the UTF-8 text.
    TkvLib::IniWrite(QStringLiteral("Login"), QStringLiteral("SavePassword"), 1);
    TkvLib::IniWrite(QStringLiteral("Login"), QStringLiteral("OperPwd"),
                     QString::fromLatin1(QStringLiteral("旧密码123").toUtf8().toBase64()));
    QString softId = QStringLiteral("700001"), pwd;
    bool save = false;
    TLoginAccount::Load(softId, save, pwd);
    EXPECT_EQ(softId, QStringLiteral("700001")); // no key: the typed account stays
    EXPECT_EQ(pwd, QStringLiteral("旧密码123"));
}

TEST_F(AutoStart, TheEntryFollowsTheStoredSetting)
{
    QStringList log;
    const auto logTo = [&](const QString &l) {
        log << l;
    };
    bool stored = false;
    // The blank in the path is the reason for the quotes expected in Exec; without them the
    // launcher would split the path in two.
    EXPECT_TRUE(ApplyAutoStart(true, stored, QStringLiteral("/opt/Kavo 网店/Vantora"), logTo));
    EXPECT_TRUE(stored);
    EXPECT_EQ(Stored(QStringLiteral("ECPClient"), QStringLiteral("AutoStart")), QStringLiteral("True"));
    const QString entry = Dir.ReadFile(QStringLiteral("xdg/autostart/VantoraClient.desktop"));
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/Kavo 网店/Vantora\" -auto"))) << entry.toStdString();

    // Another program path than the one the entry was written for: the client's own entry goes all
    // the same.
    EXPECT_TRUE(ApplyAutoStart(false, stored, QStringLiteral("/opt/Vantora"), logTo));
    EXPECT_FALSE(stored);
    EXPECT_FALSE(TKvAutoStart::Exists());
    EXPECT_EQ(log, (QStringList{QStringLiteral("设置随系统启动"), QStringLiteral("已取消随系统启动")}));
}

// The installer's autostart task names its entry itself: the client keeps one entry that starts
// it (one start at a login), and takes it when the box is unticked. Another program's entry stays.
TEST_F(AutoStart, OneEntryStartsTheClientWhateverTheInstallerNamedItsOwn)
{
    const QString program = QStringLiteral("/opt/Kavo 网店/Vantora");
    QString erro;
    ASSERT_TRUE(
        os::SaveAutoStartEntry(QStringLiteral("Kavo网店助手"), QString(), program, {QStringLiteral("-auto")}, erro));
    ASSERT_TRUE(os::SaveAutoStartEntry(QStringLiteral("OtherTool"), QString(), QStringLiteral("/opt/Other"), {}, erro));
    const auto entries = [&] {
        QStringList names = QDir(Dir.File(QStringLiteral("xdg/autostart"))).entryList(QDir::Files);
        names.sort();
        return names;
    };
    bool stored = false;
    // The entry under the other name is recognised by the program it starts and replaced by the
    // client's own; OtherTool starts something else and is left alone.
    EXPECT_TRUE(ApplyAutoStart(true, stored, program, [](const QString &) {}));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("OtherTool.desktop"), QStringLiteral("VantoraClient.desktop")}));
    // Put back beside the client's own entry, so that switching off has two entries to remove.
    ASSERT_TRUE(
        os::SaveAutoStartEntry(QStringLiteral("Kavo网店助手"), QString(), program, {QStringLiteral("-auto")}, erro));
    EXPECT_TRUE(ApplyAutoStart(false, stored, program, [](const QString &) {}));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("OtherTool.desktop")});
}

TEST_F(AutoStart, AnEntryThatCannotBeRemovedLeavesTheSettingOn)
{
    bool stored = false;
    ASSERT_TRUE(ApplyAutoStart(true, stored, QStringLiteral("/opt/Vantora"), [](const QString &) {}));
    // The entry's place is taken by a folder with content: removing it fails.
    QFile::remove(TKvAutoStart::EntryFile());
    // The child folder matters: an empty folder could still be removed, one with content cannot.
    QDir().mkpath(TKvAutoStart::EntryFile() + QStringLiteral("/keep"));
    QStringList log;
    EXPECT_FALSE(ApplyAutoStart(false, stored, QStringLiteral("/opt/Vantora"), [&](const QString &l) { log << l; }));
    // The flag and the file both have to stay on, because the entry's place is still taken; an
    // "off" here would hide that from the user.
    EXPECT_TRUE(stored);
    EXPECT_EQ(Stored(QStringLiteral("ECPClient"), QStringLiteral("AutoStart")), QStringLiteral("True"));
    EXPECT_EQ(log, QStringList{QStringLiteral("已取消随系统启动失败")});
}

TEST_F(AutoStart, NoEntryWhenTheSettingCannotBeSaved)
{
    // The configuration file's place is taken by a folder: the setting cannot be written.
    QDir().mkpath(Dir.File(QStringLiteral("VantoraConfig.ini")));
    bool stored = false;
    ApplyAutoStart(true, stored, QStringLiteral("/opt/Vantora"), [](const QString &) {});
    EXPECT_FALSE(stored);
    EXPECT_FALSE(TKvAutoStart::Exists());
}

// Whatever the client's folder holds (line breaks, '%', quotes, blanks, signs of a shell), its
// entry is one valid entry that the desktop's launcher starts as the client with "-auto" alone.
TEST_F(AutoStart, AnyFolderGivesOneEntryThatStartsTheClientWithAutoAlone)
{
    // The started program is a small script that writes its own path and its arguments here, so
    // the test sees what really arrived and not what the entry seems to say.
    const QString record = Dir.File(QStringLiteral("record"));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The first folder would add an Exec line and a group of its own if its line breaks went in
    // raw; the second holds characters that mean something to the entry format or to a shell.
    for (const QString &folder : {QStringLiteral("Kavo\nExec=/bin/sh evil.sh\n[Desktop Entry]\nExec=/bin/true"),
                                  QStringLiteral("C:\\Kavo 100%\r\n\"q\" 'a' $HOME `id` %f %% ;|&")}) {
        const QString program = Dir.File(QStringLiteral("progs/") + folder + QStringLiteral("/Vantora"));
        // WriteFile takes a path inside the test folder, so the folder's own path is cut off the
        // front.
        Dir.WriteFile(program.mid(Dir.Path().size()),
                      "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + QFile::encodeName(record) + "'\n");
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A record left by the round before would let this one pass without a start.
        QFile::remove(record);
        QString erro;
        ASSERT_TRUE(TKvAutoStart::Write(program, erro)) << erro.toStdString();
        const QString entry = Dir.ReadFile(TKvAutoStart::EntryFile().mid(Dir.Path().size()));
        EXPECT_EQ(entry.count(QStringLiteral("\nExec=")), 1) << entry.toStdString();
        EXPECT_FALSE(entry.contains(QStringLiteral("\n["))) << entry.toStdString(); // one group
        // The validator is optional: on a machine without it the checks before and after still
        // run.
        if (!validator.isEmpty()) {
            QProcess validate;
            validate.start(validator, {TKvAutoStart::EntryFile()});
            ASSERT_TRUE(validate.waitForFinished());
            EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString() << entry.toStdString();
        }
        const testsupport::TGLibLaunch launch =
            testsupport::GLibLaunchEntry(QFile::encodeName(TKvAutoStart::EntryFile()).toStdString());
        ASSERT_TRUE(launch.Loaded && launch.Started) << launch.Erro << "\n" << entry.toStdString();
        QFile f(record);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << launch.Commandline;
        // The script ends each argument with a NUL because the path itself may contain line
        // breaks.
        QList<QByteArray> args = f.readAll().split('\0');
        args.removeLast(); // after the last NUL
        EXPECT_EQ(args, (QList<QByteArray>{QFile::encodeName(program), "-auto"})) << launch.Commandline;
    }
}
