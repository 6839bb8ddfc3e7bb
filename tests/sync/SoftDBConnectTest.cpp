#include "CfgFixture.h"
#include "foundation/KvMaskUtil.h"
#include "sync/AppDMUtil.h"
#include "sync/DMUnit.h"
#include "sync/KvSoftServiceIntf.h"
#include "sync/SoftDBConnectUtil.h"
#include "sync/SqliteConnection.h"
#include "tests/support/FakeAccountService.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/support/LogCapture.h"

using namespace vantora;
using namespace synctest;
using testsupport::FakeAccountService;
using testsupport::TScriptedReply;

namespace {

const QString kKey = QStringLiteral("TsKey26"); // the library takes keys of at most nine bytes

// A temporary configuration with the cipher key of the account service, the product's section,
// the substitute back office behind the data module and the stand-in account service.
class SoftDBConnectTest : public CfgTest
{
protected:
    SoftDBConnectTest()
        : DM(BO.NewConnection(), std::make_unique<SqliteConnection>())
    {
        DetailLogSwitch = true;
        NetLogSwitch = true;
        SqlLogSwitch = true;
    }

    // Loads the configuration for aCode with the lines of its "DBConfig_" section.
    void Load(const QString &aCode, const QByteArray &aDBConfig)
    {
        WriteConfig("[ECPClient]\nSoftVer=" + aCode.toUtf8() + "\n[Cipher]\nKvAlgKey=" + kKey.toUtf8() +
                    "\n[DBConfig_" + aCode.toUtf8() + "]\n" + aDBConfig);
        Cfg.CfgLoad();
    }
    QByteArray ServiceAt(const QByteArray &aHost = "127.0.0.1") const
    {
        return "SvrHost=" + aHost + "\nSvrPort=" + QByteArray::number(Service.Port()) + "\n";
    }
    bool Connect()
    {
        Result.clear();
        return GetSoftDBConnect(DM, Result);
    }
    // Everything the test wrote to the day log, the results and the error texts.
    void ExpectNoSecretAnywhere(const QStringList &aSecrets)
    {
        const QString log = Log.Text();
        for (const QString &s : aSecrets) {
            EXPECT_FALSE(log.contains(s)) << "log holds " << s.toStdString();
            EXPECT_FALSE(Result.contains(s)) << "result holds " << s.toStdString();
        }
    }

    testsupport::LogCapture Log;
    testsupport::FakeBackOffice BO;
    TAppDM DM;
    FakeAccountService Service{kKey};
    QString Result;
};

} // namespace

TEST_F(SoftDBConnectTest, DirectModeUsesTheTypedValuesAndDoesNotReconnectAnOpenConnection)
{
    QString stored;
    ASSERT_TRUE(TAppHelperCfg::DBPwdProtect(QStringLiteral("typed-pw"), stored));
    Load(DirectCode(), "DBHost=10.0.0.5,1433\nDBUser=sa\nDBPwd=" + stored.toUtf8() + "\nDBName=kvdb\n");
    ASSERT_TRUE(Connect()) << Result.toStdString();
    EXPECT_EQ(BO.LastLogin(), QStringLiteral("10.0.0.5,1433|sa|kvdb"));
    EXPECT_TRUE(Service.Server().Requests().isEmpty());

    BO.SetDown(true); // a new login would fail now
    EXPECT_TRUE(Connect()) << Result.toStdString();
    ExpectNoSecretAnywhere({QStringLiteral("typed-pw")});
}

TEST_F(SoftDBConnectTest, AccountServerModeAsksTheDescribedEndpointForTheDatabase)
{
    FakeAccountService::TAnswer a;
    a.Port = 2433;
    Service.SetAnswer(a);
    Load(AccountCode(), ServiceAt() + "SvrDBName=ignored\n");
    const QString before = Config();
    ASSERT_TRUE(Connect()) << Result.toStdString();

    EXPECT_EQ(BO.LastLogin(), QStringLiteral("10.1.2.3,2433|kvsa|kv_chain"));
    {
        const auto g = AppVar->Lock();
        EXPECT_EQ(AppVar->DBHost, QStringLiteral("10.1.2.3,2433"));
        EXPECT_EQ(AppVar->DBUser, QStringLiteral("kvsa"));
        EXPECT_EQ(AppVar->DBPwd, QStringLiteral("S3cr3t!pw"));
        EXPECT_EQ(AppVar->DBName, QStringLiteral("kv_chain"));
    }
    EXPECT_EQ(Config(), before); // resolved values are not saved

    ASSERT_EQ(Service.Calls().size(), 1);
    const auto call = Service.Calls().first();
    EXPECT_EQ(call.Method, QStringLiteral("POST"));
    EXPECT_EQ(call.Header(QStringLiteral("SOAPAction")),
              QStringLiteral("\"http://tempuri.org/IKvService/GetConnectDBParm\""));
    EXPECT_TRUE(call.Header(QStringLiteral("Content-Type")).startsWith(QStringLiteral("text/xml")));
    const QString body = QString::fromUtf8(call.Body);
    // Only the database travels, and empty: the service answers with its own.
    EXPECT_TRUE(body.contains(QStringLiteral(
                    "<GetConnectDBParm xmlns=\"http://tempuri.org/\"><aDatabase></aDatabase></GetConnectDBParm>")) ||
                body.contains(
                    QStringLiteral("<GetConnectDBParm xmlns=\"http://tempuri.org/\"><aDatabase /></GetConnectDBParm>")))
        << body.toStdString();
    for (const char *absent : {"aServerName", "conName", "aLogName", "aLogPass", "aPort"})
        EXPECT_FALSE(body.contains(QLatin1String(absent))) << absent;
    ExpectNoSecretAnywhere(Service.Secrets());
}

TEST_F(SoftDBConnectTest, TheServiceNamespaceComesFromTheDescription)
{
    FakeAccountService other(kKey, QStringLiteral("urn:kv:accounts/"));
    QString server, db, con, user, pwd, msg;
    int port = 0;
    ASSERT_EQ(SoftGetDBParam(QStringLiteral("127.0.0.1"), other.Port(), server, port, db, con, user, pwd, msg), 1)
        << msg.toStdString();
    ASSERT_EQ(other.Calls().size(), 1);
    EXPECT_EQ(other.Calls().first().Header(QStringLiteral("SOAPAction")),
              QStringLiteral("\"urn:kv:accounts/IKvService/GetConnectDBParm\""));
    EXPECT_TRUE(QString::fromUtf8(other.Calls().first().Body).contains(QStringLiteral("xmlns=\"urn:kv:accounts/\"")));
    EXPECT_EQ(con, QStringLiteral("连锁总部"));
}

TEST_F(SoftDBConnectTest, ADeeplyNestedDescriptionIsSearchedWithoutExhaustingTheStack)
{
    // 100,000 nested elements before the service; the port is still found after them.
    constexpr int depth = 100000;
    QByteArray deep;
    deep.reserve(depth * 7);
    for (int i = 0; i < depth; ++i)
        deep += "<x>";
    for (int i = 0; i < depth; ++i)
        deep += "</x>";
    QByteArray wsdl = Service.Wsdl();
    wsdl.replace("<wsdl:portType ", "<wsdl:documentation>" + deep + "</wsdl:documentation><wsdl:portType ");
    Service.SetWsdlReply(TScriptedReply::Text(wsdl));
    QString server, db, con, user, pwd, msg;
    int port = 0;
    ASSERT_EQ(SoftGetDBParam(QStringLiteral("127.0.0.1"), Service.Port(), server, port, db, con, user, pwd, msg), 1)
        << msg.toStdString();
    EXPECT_EQ(Service.Calls().size(), 1);

    // Without a service after them, the failure says what is missing.
    FakeAccountService bare(kKey);
    bare.SetWsdlReply(TScriptedReply::Text("<?xml version=\"1.0\"?><wsdl:definitions "
                                           "xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\">" +
                                           deep + "</wsdl:definitions>"));
    EXPECT_EQ(SoftGetDBParam(QStringLiteral("127.0.0.1"), bare.Port(), server, port, db, con, user, pwd, msg), 0);
    EXPECT_TRUE(msg.contains(QStringLiteral("no HTTP address"))) << msg.toStdString();
}

TEST_F(SoftDBConnectTest, AServerThatNamesItselfLocallyIsReachedAtTheServiceHost)
{
    for (const char *local : {"(local)", ".", "127.0.0.1", "LOCALHOST", "srv\\LocalDB"}) {
        FakeAccountService::TAnswer a;
        a.Server = QString::fromUtf8(local);
        a.Port = 1500;
        Service.SetAnswer(a);
        QString server, db, con, user, pwd, msg;
        int port = 0;
        ASSERT_EQ(SoftGetDBParam(QStringLiteral("127.0.0.1"), Service.Port(), server, port, db, con, user, pwd, msg), 1)
            << msg.toStdString();
        EXPECT_EQ(server, QStringLiteral("127.0.0.1")) << local;
        EXPECT_EQ(port, 1500);
    }
}

TEST_F(SoftDBConnectTest, CredentialsThatDoNotDecipherAreTakenAsTheyCame)
{
    Load(AccountCode(), ServiceAt());
    FakeAccountService::TAnswer a;
    a.Enciphered = false;
    a.Login = QStringLiteral("  plainuser ");
    a.Password = QStringLiteral("not-base64!");
    Service.SetAnswer(a);
    QString server, db, con, user, pwd, msg;
    int port = 0;
    ASSERT_EQ(SoftGetDBParam(QStringLiteral("127.0.0.1"), Service.Port(), server, port, db, con, user, pwd, msg), 1);
    EXPECT_EQ(user, QStringLiteral("plainuser"));
    EXPECT_EQ(pwd, QStringLiteral("not-base64!"));
    EXPECT_EQ(DecryptField(QStringLiteral("   ")), QString());
    EXPECT_EQ(DecryptField(FakeAccountService::Enciphered(QStringLiteral(" pw-x1 "), kKey)), QStringLiteral("pw-x1"));
}

TEST_F(SoftDBConnectTest, FailuresOfTheServiceEndWithTheirTextsAndNoConnection)
{
    struct Case
    {
        const char *name;
        std::function<void(FakeAccountService &)> script;
        bool serviceDown;
        const char *want;   // the result starts with it
        const char *detail; // and holds it
    };
    const Case cases[] = {
        {"not running", nullptr, true, "连接软件账套失败，可能软件服务器程序未启动，请检查！", ""},
        {"no description", [](FakeAccountService &s) { s.SetWsdlReply(TScriptedReply::Text("gone", 404)); }, false,
         "连接软件账套失败，可能软件服务器程序未启动，请检查！", ""},
        {"SOAP fault", [](FakeAccountService &s) { s.SetFault(QStringLiteral("数据库不存在")); }, false,
         "连接软件账套服务器失败，请检查！\r\n", "数据库不存在"},
        {"status 500",
         [](FakeAccountService &s) { s.SetEndpointReply(TScriptedReply::Text("<html>boom</html>", 500)); }, false,
         "连接软件账套服务器失败，请检查！\r\n", "GetConnectDBParm"},
        {"result false",
         [](FakeAccountService &s) {
             FakeAccountService::TAnswer a;
             a.Result = false;
             s.SetAnswer(a);
         },
         false, "连接软件账套服务器失败，请检查！\r\n", "未提供数据库"},
        {"no server",
         [](FakeAccountService &s) {
             FakeAccountService::TAnswer a;
             a.Server.clear();
             a.Port = 0;
             s.SetAnswer(a);
         },
         false, "连接软件账套服务器失败，请检查！\r\n", "地址为空"},
        {"not an answer", [](FakeAccountService &s) { s.SetEndpointReply(TScriptedReply::Text("<x/>")); }, false,
         "连接软件账套服务器失败，请检查！\r\n", "GetConnectDBParm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccountService service(kKey);
        if (c.script)
            c.script(service);
        const int port = c.serviceDown ? testsupport::ClosedPort() : service.Port();
        Load(AccountCode(), "SvrHost=127.0.0.1\nSvrPort=" + QByteArray::number(port) + "\n");
        EXPECT_FALSE(Connect());
        EXPECT_TRUE(Result.startsWith(QString::fromUtf8(c.want))) << Result.toStdString();
        EXPECT_TRUE(Result.contains(QString::fromUtf8(c.detail))) << Result.toStdString();
        EXPECT_FALSE(DM.FDConnection().Connected());
        EXPECT_TRUE(Log.Text().contains(QString::fromUtf8(c.want).trimmed()));
    }
}

TEST_F(SoftDBConnectTest, HostedModeChecksTheDatabaseIdWithoutRegardToCase)
{
    BO.Seed(QStringLiteral("create table sys_t_system(sys_var_id varchar(50), sys_var_value varchar(50));"
                           "insert into sys_t_system values('hq_clearround','AbC-123');"));
    // Run at the hosting machine: the configured host is never asked.
    Load(HostedCode(), ServiceAt("192.0.2.1") +
                           "CloudDBSoftId=E01\nCloudDBRegName=测试企业\nCloudDBName=kv_cloud_7\nCloudDBId=abc-123\n"
                           "CloudDBCloudRun=1\n");
    ASSERT_TRUE(Connect()) << Result.toStdString();
    ASSERT_EQ(Service.Calls().size(), 1);
    EXPECT_TRUE(
        QString::fromUtf8(Service.Calls().first().Body).contains(QStringLiteral("<aDatabase>kv_cloud_7</aDatabase>")));
    EXPECT_TRUE(Log.Text().contains(
        QStringLiteral("获取到托管成功，企业：测试企业[E01]，账套：127.0.0.1:%1 kv_cloud_7[abc-123]")
            .arg(Service.Port())));

    QString ignored;
    DM.FDConnection().Close(ignored);
    Load(HostedCode(), ServiceAt() + "CloudDBName=kv_cloud_7\nCloudDBId=abc-124\nCloudDBCloudRun=0\n");
    EXPECT_FALSE(Connect());
    EXPECT_EQ(Result, QStringLiteral("当前账套Id跟托管配置账套Id不一致"));
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("  当前账套Id：AbC-123，配置账套Id：abc-124")));
    ExpectNoSecretAnywhere(Service.Secrets());
}

TEST_F(SoftDBConnectTest, SoftGetDBIdIsEmptyWithoutTheTable)
{
    Load(DirectCode(), "DBHost=h\nDBName=d\n");
    ASSERT_TRUE(Connect());
    QString res, id = QStringLiteral("x");
    EXPECT_EQ(SoftGetDBId(DM, res, id), 1);
    EXPECT_TRUE(id.isEmpty());
}

namespace {

// A server whose driver quotes the login and the password in its refusal.
class TalkativeRefusal : public IConnection
{
public:
    bool Connected() override { return false; }
    bool Open(QString &aErro) override
    {
        aErro = QStringLiteral("[FreeTDS][SQL Server]Login failed for user '") + Param(QStringLiteral("User_Name")) +
                QStringLiteral("' (connect string UID=") + Param(QStringLiteral("User_Name")) +
                QStringLiteral(";PWD=") + Param(QStringLiteral("Password")) + QStringLiteral(";)");
        return false;
    }
    bool Close(QString &) override { return true; }
    TAnswer Exec(const QString &, QString &) override { return TAnswer::NoSession; }
    TAnswer Query(const QString &, TKvMemTable &, QString &) override { return TAnswer::NoSession; }
    QString ErrorPrefix() const override { return QStringLiteral("[FreeTDS][SQL Server]"); }

protected:
    TAnswer DoStartTransaction(QString &) override { return TAnswer::Done; }
    TAnswer DoCommit(QString &) override { return TAnswer::Done; }
    TAnswer DoRollback(QString &) override { return TAnswer::Done; }
    void ParamsChanging() override {}
};

} // namespace

TEST_F(SoftDBConnectTest, TheServicesCredentialsStayOutOfADriversRefusal)
{
    TAppDM dm(std::make_unique<TalkativeRefusal>(), std::make_unique<SqliteConnection>());
    Load(AccountCode(), ServiceAt());
    Result.clear();
    EXPECT_FALSE(GetSoftDBConnect(dm, Result));
    EXPECT_TRUE(
        Result.startsWith(QStringLiteral("软件帐套连接失败，连接数据库失败：[FreeTDS][SQL Server]Login failed")))
        << Result.toStdString();
    ExpectNoSecretAnywhere(Service.Secrets());

    // Also on a later reconnect of the statement path.
    dm.FDConnection().AddParam(QStringLiteral("Password"), QStringLiteral("S3cr3t!pw"));
    QString res;
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("select 1")));
    EXPECT_FALSE(res.contains(QStringLiteral("S3cr3t!pw"))) << res.toStdString();
}
