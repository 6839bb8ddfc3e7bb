#include "os/IniFile.h"
#include "os/UpdaterAddress.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/UpdateParamsUtil.h"

using namespace relupa;
using updatertest::UpdaterFixture;

namespace {

class UpdaterParams : public UpdaterFixture
{
protected:
    // The positions as the client writes them, each its own argument.
    bool Read(const QStringList &aPositions)
    {
        FSettings.SetArguments(QStringList{QStringLiteral("/opt/app/Relupa")} + aPositions);
        FSettings.SetClock(&FClock);
        return FSettings.GetParams();
    }
    void Options(const QByteArray &aLines) { FDir.WriteFile(QStringLiteral("Relupa.ini"), "[Options]\n" + aLines); }
    QString Ini(const QString &aKey) const
    {
        return os::IniFile(FDir.File(QStringLiteral("Relupa.ini")))
            .ReadString(QStringLiteral("Options"), aKey, QStringLiteral("<none>"));
    }

    testsupport::FakeClock FClock{QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0))};
    TKvUpdateParams FSettings;
};

TEST_F(UpdaterParams, BaseAddressGetsForwardSlashesAndOneFinalSlash)
{
    const std::pair<const char *, const char *> cases[] = {
        {"-http:\\\\up.example.com\\client\\v2", "http://up.example.com/client/v2/"},
        {"-https://up.example.com/client/", "https://up.example.com/client/"},
        {"  -HTTPS://up.example.com  ", "HTTPS://up.example.com/"},
    };
    for (const auto &[arg, want] : cases) {
        ASSERT_TRUE(Read({QString::fromUtf8(arg)})) << arg;
        EXPECT_EQ(FSettings.Host(), QString::fromUtf8(want)) << arg;
    }
}

TEST_F(UpdaterParams, OnlyWebAddressesAreAccepted)
{
    for (const char *arg : {"", "-", "http://x/", "-file:///etc/", "-ftp://up.example.com/", "-\\\\server\\share",
                            "-up.example.com/client"}) {
        EXPECT_FALSE(Read({QString::fromUtf8(arg), QStringLiteral("-0")})) << arg;
        EXPECT_TRUE(FSettings.Host().isEmpty()) << arg;
    }
    EXPECT_FALSE(Read({}));
}

TEST_F(UpdaterParams, PasswordComesFromTheEnvironmentForTheSameAddress)
{
    struct TCase
    {
        const char *Arg, *Env, *Want;
    };
    const TCase cases[] = {
        {"-http://up.example.com/down/", "http://support:S3cret@up.example.com/down/",
         "http://support:S3cret@up.example.com/down/"},
        {"-http:\\\\up.example.com\\down", "http://support:S3cret@up.example.com\\down",
         "http://support:S3cret@up.example.com/down/"},
        // Another address in the environment never redirects the updater.
        {"-http://up.example.com/down/", "http://support:S3cret@other.example.com/down/",
         "http://up.example.com/down/"},
        {"-http://up.example.com/down/", "", "http://up.example.com/down/"},
        // The older form with the password on the command line still works.
        {"-http://support:S3cret@up.example.com/down/", "", "http://support:S3cret@up.example.com/down/"},
    };
    for (const TCase &c : cases) {
        qputenv(os::KUpdaterAddressVar, c.Env);
        ASSERT_TRUE(Read({QString::fromUtf8(c.Arg)})) << c.Arg;
        EXPECT_EQ(FSettings.Host(), QString::fromUtf8(c.Want)) << c.Arg << " " << c.Env;
        // Programs the updater starts later do not inherit it.
        EXPECT_FALSE(qEnvironmentVariableIsSet(os::KUpdaterAddressVar));
    }
}

TEST_F(UpdaterParams, SecondPositionSelectsModeOrHostWindow)
{
    struct TCase
    {
        const char *Arg;
        bool OnlyCheck, AllAuto;
        int Handle;
    };
    const TCase cases[] = {
        {"-CHECK", true, false, 0},      {"-check", true, false, 0}, {"check", false, false, 0},
        {"-auto", false, true, 0},       {"-AuTo", false, true, 0},  {"-0", false, false, 0},
        {"-66310", false, false, 66310}, {"-12ab", false, false, 0}, {"", false, false, 0},
    };
    for (const TCase &c : cases) {
        TKvUpdateParams s;
        s.SetArguments({QStringLiteral("Relupa"), QStringLiteral("-http://h/"), QString::fromUtf8(c.Arg),
                        QStringLiteral("-1025")});
        ASSERT_TRUE(s.GetParams()) << c.Arg;
        EXPECT_EQ(s.OnlyCheck(), c.OnlyCheck) << c.Arg;
        EXPECT_EQ(s.AllAuto(), c.AllAuto) << c.Arg;
        EXPECT_FALSE(s.AutoUpGrade()) << c.Arg;
        EXPECT_EQ(s.AppWinHandle(), c.Handle) << c.Arg;
        EXPECT_EQ(s.AppRecMsgId(), 1025) << c.Arg;
    }
}

TEST_F(UpdaterParams, AutoUpGradeSettingSelectsTheAutomaticModes)
{
    const std::tuple<const char *, bool, bool> cases[] = {
        {"AutoUpGrade=1\n", true, false},
        {"AutoUpGrade=2\n", false, true},
        {"AutoUpGrade=3\n", false, false},
        {"AutoUpGrade=x\n", false, false},
        {"", false, false},
    };
    for (const auto &[line, autoUp, allAuto] : cases) {
        Options(line);
        ASSERT_TRUE(Read({QStringLiteral("-http://h/"), QStringLiteral("-0")}));
        EXPECT_EQ(FSettings.AutoUpGrade(), autoUp) << line;
        EXPECT_EQ(FSettings.AllAuto(), allAuto) << line;
    }
}

TEST_F(UpdaterParams, AutoRestartGuardTurnsAnAutomaticRunInteractive)
{
    struct TCase
    {
        const char *LastUpgrade; // empty: key missing
        bool AllAuto;
    };
    const TCase cases[] = {
        {"2024-03-01 09:59:55", false}, // five seconds ago
        {"2024-03-01 09:59:50", false}, // exactly the limit
        {"2024-03-01 09:59:49", true},  // eleven seconds ago
        {"2024-03-01 10:00:04", false}, // a clock that went back
        {"0", true},
        {"", true},
        {"gestern", true},
    };
    for (const TCase &c : cases) {
        QByteArray lines = "AutoUpGrade=2\n";
        if (*c.LastUpgrade)
            lines += QByteArray("LastUpgrade=") + c.LastUpgrade + "\n";
        Options(lines);
        ASSERT_TRUE(Read({QStringLiteral("-http://h/"), QStringLiteral("-0")}));
        EXPECT_EQ(FSettings.AllAuto(), c.AllAuto) << c.LastUpgrade;
        EXPECT_FALSE(FSettings.AutoUpGrade());
    }
}

TEST_F(UpdaterParams, GuardUsesItsSettingAndAppliesToTheAutoWord)
{
    Options("LastUpgrade=2024-03-01 09:59:30\nLastUpgradeCheckTime=60\n");
    ASSERT_TRUE(Read({QStringLiteral("-http://h/"), QStringLiteral("-auto")}));
    EXPECT_FALSE(FSettings.AllAuto());
    EXPECT_EQ(FSettings.LastUpgrade(), QDateTime(QDate(2024, 3, 1), QTime(9, 59, 30)));

    // An unreadable limit stays at ten seconds.
    Options("LastUpgrade=2024-03-01 09:59:30\nLastUpgradeCheckTime=soon\n");
    ASSERT_TRUE(Read({QStringLiteral("-http://h/"), QStringLiteral("-auto")}));
    EXPECT_TRUE(FSettings.AllAuto());
}

TEST_F(UpdaterParams, TitleAndVersionComeFromPositionsElseSettings)
{
    ASSERT_TRUE(Read({QStringLiteral("-http://h/"), QStringLiteral("-0"), QStringLiteral("-0"), QStringLiteral("-"),
                      QStringLiteral("-")}));
    EXPECT_EQ(FSettings.AppTitle(), QStringLiteral("Kavoro软件客户端智能更新"));
    EXPECT_EQ(FSettings.AppVer(), QStringLiteral("1.0.0.1"));
    EXPECT_EQ(FSettings.NetDownTimeout(), 3600000);

    Options("AppTitle=网店助手\nAppVer=2.3.0.9\nNetDownTimeout=20000\n");
    ASSERT_TRUE(Read({QStringLiteral("-http://h/"), QStringLiteral("-0"), QStringLiteral("-0")}));
    EXPECT_EQ(FSettings.AppTitle(), QStringLiteral("网店助手"));
    EXPECT_EQ(FSettings.AppVer(), QStringLiteral("2.3.0.9"));
    EXPECT_EQ(FSettings.NetDownTimeout(), 20000);

    ASSERT_TRUE(Read({QStringLiteral("-http://h/"), QStringLiteral("-0"), QStringLiteral("-0"),
                      QStringLiteral("-Vantora 网店助手"), QStringLiteral("-3.1.0.2")}));
    EXPECT_EQ(FSettings.AppTitle(), QStringLiteral("Vantora 网店助手"));
    EXPECT_EQ(FSettings.AppVer(), QStringLiteral("3.1.0.2"));
}

TEST_F(UpdaterParams, MissingFileGetsOnlyTheWrittenBackKeys)
{
    QFile::remove(FDir.File(QStringLiteral("Relupa.ini")));
    Options("AutoUpGrade=1\n");
    ASSERT_TRUE(Read({QStringLiteral("-http://h/"), QStringLiteral("-0")}));
    EXPECT_FALSE(FSettings.IsShowWindow());
    EXPECT_EQ(Ini(QStringLiteral("bShow")), QStringLiteral("0"));
    EXPECT_EQ(Ini(QStringLiteral("LastUpgradeCheckTime")), QStringLiteral("10"));
    for (const char *key : {"AppTitle", "AppVer", "NetDownTimeout", "LastUpgrade"})
        EXPECT_EQ(Ini(QLatin1String(key)), QStringLiteral("<none>")) << key;

    Options("bShow=1\n");
    ASSERT_TRUE(Read({QStringLiteral("-http://h/"), QStringLiteral("-0")}));
    EXPECT_TRUE(FSettings.IsShowWindow());
}

TEST_F(UpdaterParams, CheckParamsLogsTheRawCommandLineWithDebugOn)
{
    const QStringList args{QStringLiteral("Relupa"), QStringLiteral("-http://h/"), QStringLiteral(" -0 ")};
    FSettings.SetArguments(args);
    SetDebug(false);
    FSettings.CheckParams();
    EXPECT_FALSE(LogText().contains(QStringLiteral("参数1")));
    SetDebug(true);
    FSettings.CheckParams();
    EXPECT_TRUE(LogText().contains(QStringLiteral("\r\n参数1:-http://h/\r\n参数2: -0 ")));
}

TEST_F(UpdaterParams, CheckParamsMasksTheUserAndPasswordOfTheBaseAddress)
{
    FSettings.SetArguments({QStringLiteral("Relupa"), QStringLiteral("-https://shop:S3cret@h.example/upd/"),
                            QStringLiteral("-ftp://anon@h/"), QStringLiteral("-http://h/a@b")});
    SetDebug(true);
    FSettings.CheckParams();
    const QString log = LogText();
    EXPECT_FALSE(log.contains(QStringLiteral("S3cret")));
    EXPECT_FALSE(log.contains(QStringLiteral("shop:")));
    EXPECT_TRUE(log.contains(QStringLiteral("参数1:-https://***@h.example/upd/")));
    EXPECT_TRUE(log.contains(QStringLiteral("参数2:-ftp://***@h/")));
    EXPECT_TRUE(log.contains(QStringLiteral("参数3:-http://h/a@b")));
}

} // namespace
