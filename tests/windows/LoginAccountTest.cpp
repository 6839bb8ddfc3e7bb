#include "os/DataProtect.h"
#include "tests/windows/WindowsFixture.h"
#include "windows/signin/AppLoginSeqUtil.h"

#include <QDir>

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
    EXPECT_FALSE(Config().contains(QStringLiteral("Kv#2026")));
    EXPECT_FALSE(Config().contains(QString::fromLatin1(QStringLiteral("Kv#2026密码").toUtf8().toBase64())));

    QString softId, pwd;
    bool save = false;
    TLoginAccount::Load(softId, save, pwd);
    EXPECT_EQ(softId, QStringLiteral("800123"));
    EXPECT_TRUE(save);
    EXPECT_EQ(pwd, QStringLiteral("Kv#2026密码"));

    TLoginAccount::Save(QStringLiteral("800123"), false, QStringLiteral("Kv#2026密码"));
    EXPECT_EQ(Stored(QStringLiteral("Login"), QStringLiteral("SavePassword")), QStringLiteral("0"));
    EXPECT_FALSE(Config().contains(QStringLiteral("OperPwd")));
    TLoginAccount::Load(softId, save, pwd);
    EXPECT_FALSE(save);
    EXPECT_TRUE(pwd.isEmpty());
}

TEST_F(LoginAccount, AnEarlierPlainBase64PasswordIsStillRead)
{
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
    EXPECT_TRUE(ApplyAutoStart(true, stored, QStringLiteral("/opt/Kavo 网店/Vantora"), logTo));
    EXPECT_TRUE(stored);
    EXPECT_EQ(Stored(QStringLiteral("ECPClient"), QStringLiteral("AutoStart")), QStringLiteral("True"));
    const QString entry = Dir.ReadFile(QStringLiteral("xdg/autostart/VantoraClient.desktop"));
    EXPECT_TRUE(entry.contains(QStringLiteral("Exec=\"/opt/Kavo 网店/Vantora\" -auto"))) << entry.toStdString();

    EXPECT_TRUE(ApplyAutoStart(false, stored, QStringLiteral("/opt/Vantora"), logTo));
    EXPECT_FALSE(stored);
    EXPECT_FALSE(TKvAutoStart::Exists());
    EXPECT_EQ(log, (QStringList{QStringLiteral("设置随系统启动"), QStringLiteral("已取消随系统启动")}));
}

TEST_F(AutoStart, AnEntryThatCannotBeRemovedLeavesTheSettingOn)
{
    bool stored = false;
    ASSERT_TRUE(ApplyAutoStart(true, stored, QStringLiteral("/opt/Vantora"), [](const QString &) {}));
    // The entry's place is taken by a folder with content: removing it fails.
    QFile::remove(TKvAutoStart::EntryFile());
    QDir().mkpath(TKvAutoStart::EntryFile() + QStringLiteral("/keep"));
    QStringList log;
    EXPECT_FALSE(ApplyAutoStart(false, stored, QStringLiteral("/opt/Vantora"), [&](const QString &l) { log << l; }));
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
