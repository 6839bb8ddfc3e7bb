/*
 * Runs the settings commit against a scripted account server and database, with no network behind
 * them. A test fills a TAppConfigInput for one product kind, passes it to commit, and then
 * compares three things: the message or box shown, the values left in Var, and the calls and
 * working connection the fake recorded. The fake, Var and Boxes last for the whole test, so a
 * second commit in the same test starts from what the first one left.
 */
#include "tests/windows/WindowsFixture.h"
#include "windows/signin/AppConfigCommitUtil.h"

using namespace vantora;

namespace {

// The account server and the database as the test scripts them; the working connection is the
// one last opened by OpenMainDBConn.
class FakeConfigService : public IAppConfigService
{
public:
    // Both flags are read at the time of the call, so a test can flip one between two commits on
    // the same object.
    bool ServerUp = true;
    bool DBUp = true;
    QString Working = QStringLiteral("old-host");
    QStringList Asked; // host:port:database asked of the account server

    bool SoftGetDBParam(const QString &aHost, int aPort, const QString &aDBName, QString &aDBHost, int &aPort2,
                        QString &aDBName2, QString &aDBTitle, QString &aDBUser, QString &aDBPwd,
                        QString &aErro) override
    {
        // The request is noted before ServerUp is looked at, so a refused call leaves its entry
        // too.
        Asked << aHost + QLatin1Char(':') + QString::number(aPort) + QLatin1Char(':') + aDBName;
        if (!ServerUp) {
            aErro = QStringLiteral("无法连接到远程服务器");
            return false;
        }
        aDBHost = QStringLiteral("10.8.0.12");
        aPort2 = 1433;
        // Without a name the answer is kv_chain, which gives the server test an account to list; a
        // given name such as kv_cloud_600321 comes back unchanged.
        aDBName2 = aDBName.isEmpty() ? QStringLiteral("kv_chain") : aDBName;
        aDBTitle = QStringLiteral("总部帐套");
        aDBUser = QStringLiteral("kvuser");
        aDBPwd = QStringLiteral("s3cret");
        return true;
    }
    bool TestDBConn(const QString &, const QString &, const QString &, const QString &, QString &aErro) override
    {
        if (!DBUp)
            aErro = QStringLiteral("用户 'kvuser' 登录失败");
        return DBUp;
    }
    bool OpenMainDBConn(const QString &aHost, const QString &, const QString &, const QString &, QString &) override
    {
        // Working changes nowhere else, so finding old-host in it after a commit shows that no new
        // connection was opened.
        Working = aHost;
        return true;
    }
};

struct ConfigCommit : windowstest::WindowsTest
{
    FakeConfigService service;
    // Declared after service because members are built in order and the commit is handed the fake
    // at construction.
    TAppConfigCommit commit{service, *Var};

    TAppConfigInput Direct()
    {
        TAppConfigInput in;
        in.SoftVer = QStringLiteral("10101");
        // Host and password both carry blanks at their ends on purpose: the host is expected
        // trimmed, the password exactly as typed.
        in.DBHost = QStringLiteral(" 192.168.1.20 ");
        in.DBUser = QStringLiteral("sa");
        in.DBPwd = QStringLiteral(" pw ");
        in.DBName = QStringLiteral("kv_retail");
        return in;
    }
    TAppConfigInput Account()
    {
        TAppConfigInput in;
        in.SoftVer = QStringLiteral("20101");
        in.ShownPanel = 1;
        in.SvrHost = QStringLiteral("127.0.0.1");
        in.SvrPort = 9011;
        // The entry has the form title(name); the request is expected to carry kv_chain, the part
        // within the parentheses.
        in.SvrDBEntry = QStringLiteral("总部帐套(kv_chain)");
        return in;
    }
};

} // namespace

TEST_F(ConfigCommit, InputChecksNameTheirInput)
{
    // Each case starts from the valid Account() input and spoils it. The last one also sets
    // ShownPanel to 2, which gets it past the panel check and on to the missing enterprise.
    const struct
    {
        const char *name;
        std::function<void(TAppConfigInput &)> change;
        const char *message, *focus;
    } cases[] = {
        {"account panel hidden", [](TAppConfigInput &i) { i.ShownPanel = 0; }, "请切换选择软件版本！", "cbbSoftVer"},
        {"no server", [](TAppConfigInput &i) { i.SvrHost = QStringLiteral("  "); }, "请输入帐套服务器地址！",
         "edtSvrHost"},
        {"no port", [](TAppConfigInput &i) { i.SvrPort = 0; }, "请输入帐套服务器端口号！", "edtSvrPort"},
        {"no account", [](TAppConfigInput &i) { i.SvrDBEntry.clear(); }, "请选择软件帐套！", "cbbSvrDB"},
        {"hosted without its panel", [](TAppConfigInput &i) { i.SoftVer = QStringLiteral("30101"); },
         "请切换选择软件版本！", "cbbSoftVer"},
        {"hosted without enterprise",
         [](TAppConfigInput &i) {
             i.SoftVer = QStringLiteral("30101");
             i.ShownPanel = 2;
         },
         "请输入托管的企业Id！", "edtCloudDBSoftId"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Filled again for each case, so that finding it empty afterwards shows the refused commit
        // cleared it.
        Var->SoftVer = QStringLiteral("20101");
        TAppConfigInput in = Account();
        c.change(in);
        EXPECT_FALSE(commit.GetConfig(in));
        EXPECT_EQ(commit.FailMessage, QString::fromUtf8(c.message));
        EXPECT_EQ(commit.FocusControl, QString::fromLatin1(c.focus));
        EXPECT_TRUE(Var->SoftVer.isEmpty());
        // Input is checked before the account server is contacted, so a refused input costs no
        // request.
        EXPECT_TRUE(service.Asked.isEmpty());
    }
}

TEST_F(ConfigCommit, AnAccountServerProductTakesTheServersAnswer)
{
    ASSERT_TRUE(commit.GetConfig(Account()));
    EXPECT_EQ(service.Asked, QStringList{QStringLiteral("127.0.0.1:9011:kv_chain")});
    // Host and port are joined by a comma, the form in which SQL Server clients take a port.
    EXPECT_EQ(service.Working, QStringLiteral("10.8.0.12,1433"));
    EXPECT_EQ(Var->SoftVer, QStringLiteral("20101"));
    EXPECT_EQ(Var->DBMode, 1);
    EXPECT_EQ(Var->SvrDBTitle, QStringLiteral("总部帐套"));
    EXPECT_EQ(Var->SvrDBName, QStringLiteral("kv_chain"));
    EXPECT_EQ(Var->DBHost, QStringLiteral("10.8.0.12,1433"));
    EXPECT_EQ(Var->DBUser, QStringLiteral("kvuser"));
    EXPECT_EQ(Var->DBPwd, QStringLiteral("s3cret"));
    EXPECT_TRUE(Boxes.isEmpty()); // no success box while saving
}

TEST_F(ConfigCommit, TheWorkingConnectionStaysUntilTheNewOneIsProven)
{
    Var->DBHost = QStringLiteral("old-host");
    service.DBUp = false;
    EXPECT_FALSE(commit.GetConfig(Direct()));
    EXPECT_EQ(service.Working, QStringLiteral("old-host"));
    EXPECT_EQ(Var->DBHost, QStringLiteral("old-host"));
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("消息:数据库帐套连接失败，用户 'kvuser' 登录失败")});

    service.DBUp = true;
    ASSERT_TRUE(commit.GetConfig(Direct()));
    EXPECT_EQ(service.Working, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(Var->DBPwd, QStringLiteral(" pw ")); // the password as typed
    EXPECT_EQ(Var->DBMode, 0);
}

TEST_F(ConfigCommit, TheAccountServerTestFillsOneEntryAndReportsAFailure)
{
    QString entry;
    ASSERT_TRUE(commit.TestAccountServer(QStringLiteral("kvsvr.local"), 9011, true, entry));
    EXPECT_EQ(entry, QStringLiteral("总部帐套(kv_chain)"));
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("消息:连接服务器[kvsvr.local,9011]成功！")});
    service.ServerUp = false;
    // Boxes gathers over the whole test; without clearing, the success message would still stand
    // before the failure.
    Boxes.clear();
    EXPECT_FALSE(commit.TestAccountServer(QStringLiteral("kvsvr.local"), 9011, true, entry));
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("消息:连接服务器失败，请检查服务器地址！\r\n无法连接到远程服务器")});
}

TEST_F(ConfigCommit, TheHostedProductAsksTheLocalServerWhileRunningInTheCloud)
{
    TAppConfigInput in;
    in.SoftVer = QStringLiteral("30101");
    in.ShownPanel = 2;
    in.CloudDBSoftId = QStringLiteral("600321");
    in.CloudSvrHost = QStringLiteral("cloud.kavo.example");
    in.CloudSvrPort = 9011;
    in.CloudDBName = QStringLiteral("kv_cloud_600321");
    ASSERT_TRUE(commit.GetConfig(in));
    // CloudRun is untouched up to here, and its default sends the request to the local machine
    // although CloudSvrHost is filled. Once it is false, the same input goes to CloudSvrHost.
    EXPECT_EQ(service.Asked.last(), QStringLiteral("127.0.0.1:9011:kv_cloud_600321"));
    EXPECT_EQ(Var->CloudDBCloudRun, 1);
    in.CloudRun = false;
    ASSERT_TRUE(commit.GetConfig(in));
    EXPECT_EQ(service.Asked.last(), QStringLiteral("cloud.kavo.example:9011:kv_cloud_600321"));
    EXPECT_EQ(Var->CloudDBCloudRun, 0);
    EXPECT_TRUE(Var->SvrDBName.isEmpty());
}
