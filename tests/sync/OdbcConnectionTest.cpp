#include "sync/OdbcConnection.h"
#include "foundation/JSONHelperUtil.h"
#include "sync/DMUnit.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantora;

namespace {

// A loopback port that nothing listens on.
int closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

std::unique_ptr<OdbcConnection> withParams(const QString &aServer, const QString &aUser, const QString &aPwd,
                                           const QString &aDb, const QString &aDriver = QStringLiteral("FreeTDS"))
{
    auto c = std::make_unique<OdbcConnection>(aDriver);
    c->AddParam(QStringLiteral("DriverID"), QStringLiteral("MSSQL"));
    c->AddParam(QStringLiteral("Server"), aServer);
    c->AddParam(QStringLiteral("User_Name"), aUser);
    c->AddParam(QStringLiteral("Password"), aPwd);
    c->AddParam(QStringLiteral("Database"), aDb);
    return c;
}

} // namespace

TEST(OdbcConnection, TheConnectionStringCarriesEveryValueAsAValue)
{
    struct Case
    {
        const char *server, *user, *pwd, *db, *want;
    } cases[] = {
        {"10.0.0.5,1433", "sa", "pw", "kvdb",
         "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;UID=sa;PWD=pw;DATABASE=kvdb;ClientCharset=UTF-8;TDS_Version=7.3;"},
        {"srv\\SQL2008", "sa", "", "",
         "DRIVER={FreeTDS};SERVER=srv\\SQL2008;UID=sa;PWD=;DATABASE=;ClientCharset=UTF-8;TDS_Version=7.3;"},
        {"h , 2433", "u", "a;DATABASE=master", "d",
         "DRIVER={FreeTDS};SERVER=h;PORT=2433;UID=u;PWD={a;DATABASE=master};DATABASE=d;ClientCharset=UTF-8;TDS_Version=7.3;"},
        {"h", "u", "x}y{", "库存", "DRIVER={FreeTDS};SERVER=h;UID=u;PWD={x}}y{};DATABASE=库存;ClientCharset=UTF-8;TDS_Version=7.3;"},
        {"h", "u", " lead", "d", "DRIVER={FreeTDS};SERVER=h;UID=u;PWD={ lead};DATABASE=d;ClientCharset=UTF-8;TDS_Version=7.3;"},
    };
    for (const Case &c : cases) {
        const auto conn = withParams(QString::fromUtf8(c.server), QString::fromUtf8(c.user), QString::fromUtf8(c.pwd),
                                     QString::fromUtf8(c.db));
        EXPECT_EQ(OdbcConnection::ConnectionString(*conn, QStringLiteral("FreeTDS")).toStdString(), c.want);
    }
}

TEST(OdbcConnection, AMissingDriverIsReportedAndNothingIsOpen)
{
    const auto conn = withParams(QStringLiteral("127.0.0.1"), QStringLiteral("sa"), QStringLiteral("pw"),
                                 QStringLiteral("d"), QStringLiteral("NoSuchDriver"));
    OdbcConnection &c = *conn;
    QString erro;
    EXPECT_FALSE(c.Open(erro));
    EXPECT_FALSE(c.Connected());
    EXPECT_TRUE(erro.contains(QStringLiteral("[unixODBC][Driver Manager]"))) << erro.toStdString();
    EXPECT_FALSE(erro.contains(QStringLiteral("pw")));
    TKvMemTable t;
    EXPECT_FALSE(c.Exec(QStringLiteral("select 1"), erro));
    EXPECT_FALSE(c.Query(QStringLiteral("select 1"), t, erro));
}

TEST(OdbcConnection, AServerThatIsNotThereFailsTheDataModuleWithTheDriversText)
{
    TDM dm; // SQL Server over ODBC
    const QString host = QStringLiteral("127.0.0.1,%1").arg(closedPort());
    QString res;
    EXPECT_FALSE(dm.SQLServerConn(res, host, QStringLiteral("sa"), QStringLiteral("secret-pw"), QStringLiteral("kv")));
    EXPECT_TRUE(res.startsWith(QStringLiteral("连接数据库失败："))) << res.toStdString();
    EXPECT_GT(res.size(), QStringLiteral("连接数据库失败：").size());
    EXPECT_FALSE(res.contains(QStringLiteral("secret-pw")));
    EXPECT_FALSE(dm.FDConnection().Connected());

    res.clear();
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("update t set a=1")));
    EXPECT_TRUE(res.startsWith(QStringLiteral("数据库重连失败："))) << res.toStdString();
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select 1")), -1);
}

namespace {

// A port that takes connections and never says a word.
class SilentListener
{
public:
    SilentListener()
    {
        FSock = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FSock, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(FSock, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        ::listen(FSock, 8);
    }
    ~SilentListener() { ::close(FSock); }
    int Port() const { return FPort; }

private:
    int FSock = -1;
    int FPort = 0;
};

class OdbcTimeouts : public ::testing::Test
{
protected:
    ~OdbcTimeouts() override { DBLoginTimeout = 15; }
};

} // namespace

TEST_F(OdbcTimeouts, AHostThatAcceptsAndNeverAnswersFailsAtTheLoginTimeOut)
{
    SilentListener silent;
    DBLoginTimeout = 1;
    TDM dm;
    QString res;
    EXPECT_FALSE(dm.SQLServerConn(res, QStringLiteral("127.0.0.1,%1").arg(silent.Port()), QStringLiteral("sa"),
                                  QStringLiteral("silent-pw"), QStringLiteral("kv")));
    EXPECT_TRUE(res.startsWith(QStringLiteral("连接数据库失败："))) << res.toStdString();
    EXPECT_FALSE(res.contains(QStringLiteral("silent-pw")));
    EXPECT_FALSE(dm.FDConnection().Connected());
    EXPECT_EQ(dm.FDConnection().Param(QStringLiteral("LoginTimeout")), QStringLiteral("1"));
}
