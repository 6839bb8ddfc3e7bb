#include "sync/OdbcConnection.h"
#include "foundation/JSONHelperUtil.h"
#include "sync/DMUnit.h"
#include "sync/SqlServerLocator.h"

#include <gtest/gtest.h>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantora;

namespace {

// A loopback port that nothing listens on.
// A socket of aType bound to a free port of 127.0.0.1, its port into aPort.
int boundLoopback(int aType, int &aPort)
{
    const int s = ::socket(AF_INET, aType, 0);
    // Zeroed, so sin_port stays 0 and bind picks a free port; getsockname then writes the picked
    // one back into the same structure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    aPort = ntohs(a.sin_port);
    return s;
}

// The number is real but its socket is closed again and was never put to listen, so a connect to
// it is refused at once instead of running into a time-out.
int closedPort()
{
    int port = 0;
    ::close(boundLoopback(SOCK_STREAM, port));
    return port;
}

// Gives a connection that is filled in but not opened. The driver's name goes to the constructor
// and not among the parameters, so a test can swap the driver and keep the rest.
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
    // A comma in the server splits off the port and the blanks around it go: "h , 2433" gives
    // SERVER=h;PORT=2433, while an instance name gives no PORT at all. A value with a semicolon, a
    // brace or a leading blank is put in braces, and a closing brace inside is doubled: x}y{
    // becomes {x}}y{}. Without that, the password "a;DATABASE=master" would choose the database
    // itself.
    struct Case
    {
        const char *server, *user, *pwd, *db, *want;
    } cases[] = {
        {"10.0.0.5,1433", "sa", "pw", "kvdb",
         "DRIVER={FreeTDS};SERVER=10.0.0.5;PORT=1433;UID=sa;PWD=pw;DATABASE=kvdb;ClientCharset=UTF-8;TDS_Version=7.3;"},
        {"srv\\SQL2008", "sa", "", "",
         "DRIVER={FreeTDS};SERVER=srv\\SQL2008;UID=sa;PWD=;DATABASE=;ClientCharset=UTF-8;TDS_Version=7.3;"},
        {"h , 2433", "u", "a;DATABASE=master", "d",
         "DRIVER={FreeTDS};SERVER=h;PORT=2433;UID=u;PWD={a;DATABASE=master};DATABASE=d;ClientCharset=UTF-8;TDS_Version="
         "7.3;"},
        {"h", "u", "x}y{", "库存",
         "DRIVER={FreeTDS};SERVER=h;UID=u;PWD={x}}y{};DATABASE=库存;ClientCharset=UTF-8;TDS_Version=7.3;"},
        {"h", "u", " lead", "d",
         "DRIVER={FreeTDS};SERVER=h;UID=u;PWD={ lead};DATABASE=d;ClientCharset=UTF-8;TDS_Version=7.3;"},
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
    // The prefix is the driver manager's own, so the failure came from looking up the driver and
    // not from a server.
    EXPECT_TRUE(erro.contains(QStringLiteral("[unixODBC][Driver Manager]"))) << erro.toStdString();
    EXPECT_FALSE(erro.contains(QStringLiteral("pw")));
    TKvMemTable t;
    // The failed Open must leave the object usable: a statement on it answers NoSession instead of
    // reaching for a handle that was never made.
    EXPECT_EQ(c.Exec(QStringLiteral("select 1"), erro), TAnswer::NoSession);
    EXPECT_EQ(c.Query(QStringLiteral("select 1"), t, erro), TAnswer::NoSession);
}

// Whatever a call needs the link for, a closed connection answers it as no session, never as a
// refusal of what the call carried.
TEST(OdbcConnection, EveryCallOnAClosedConnectionIsNoSession)
{
    OdbcConnection c;
    QString erro;
    TKvMemTable t;
    EXPECT_EQ(c.Exec(QStringLiteral("update t set a=1"), erro), TAnswer::NoSession);
    EXPECT_EQ(erro, QStringLiteral("[ODBC]connection is closed"));
    EXPECT_EQ(c.Query(QStringLiteral("select 1"), t, erro), TAnswer::NoSession);
    EXPECT_EQ(c.StartTransaction(erro), TAnswer::NoSession);
    // A start that failed must not leave the transaction marked as open, or the caller would
    // believe later statements belong to one.
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(c.Commit(erro), TAnswer::NoSession);
    EXPECT_EQ(c.Rollback(erro), TAnswer::Done) << "the server undid it with the session";
}

// A commit the driver fails is judged by the diagnostics it gives, as a statement is: a deadlock
// victim or a lock or query time-out is given up for the moment and written again, never counted as
// a refusal of the order; a lost link is no session; only the rest, or no diagnostics at all, refuse.
TEST(OdbcConnection, ACommitThatFailsIsJudgedByItsDiagnostics)
{
    // Each record reads state:native number:text. HY000 is ODBC's general error, so the row with
    // 1222 cannot be told by its state alone; the HYT00 and 08S01 rows carry number 0 and cannot
    // be told by their number.
    const struct
    {
        const char *Said; // the driver's record, "-" none
        TAnswer Answer;
        TWrite Write;
    } cases[] = {
        {"40001:1205:Transaction (Process ID 57) was deadlocked", TAnswer::Transient, TWrite::Transient},
        {"HY000:1222:Lock request time out period exceeded.", TAnswer::Transient, TWrite::Transient},
        {"HYT00:0:Query timeout expired", TAnswer::Transient, TWrite::Transient},
        {"08S01:0:Communication link failure", TAnswer::NoSession, TWrite::NoSession},
        {"23000:547:The INSERT statement conflicted with the FOREIGN KEY constraint", TAnswer::Refused,
         TWrite::Refused},
        {"-", TAnswer::Refused, TWrite::Refused},
        {"", TAnswer::Done, TWrite::Written},
    };
    const auto conn = withParams(QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d"),
                                 QStringLiteral(KV_FAKE_ODBC_DRIVER));
    // One connection serves all the cases, so each opens it and starts a transaction anew; a
    // commit that failed in the case before must not keep either from succeeding.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Said);
        QString erro;
        ASSERT_TRUE(conn->Open(erro)) << erro.toStdString();
        ASSERT_EQ(conn->StartTransaction(erro), TAnswer::Done) << erro.toStdString();
        ASSERT_EQ(conn->Exec(QStringLiteral("update ecp_t_order set order_status=2 where order_no='1'"), erro),
                  TAnswer::Done)
            << erro.toStdString();
        // Set only around Commit and removed before the checks, so that the next case opens,
        // starts and writes without it.
        qputenv("KV_FAKE_ODBC_COMMIT", c.Said);
        erro.clear();
        const TAnswer a = conn->Commit(erro);
        qunsetenv("KV_FAKE_ODBC_COMMIT");
        EXPECT_EQ(a, c.Answer) << erro.toStdString();
        // AsWrite turns the answer into the outcome of a write, and must keep a passing trouble
        // apart from a refusal, since only the first is written again.
        EXPECT_EQ(AsWrite(a), c.Write);
        // The transaction is over however the commit ended, so writing again needs a new
        // StartTransaction.
        EXPECT_FALSE(conn->InTransaction());
        const QByteArray said(c.Said);
        // A record with no colon has no text to look for. Otherwise the text is what follows the
        // last colon, "Query timeout expired" for the HYT00 row, so a text in the table must hold
        // no colon of its own.
        if (said.contains(':')) {
            EXPECT_TRUE(erro.contains(QString::fromLatin1(said.mid(said.lastIndexOf(':') + 1)))) << erro.toStdString();
        }
    }
}

TEST(OdbcConnection, AServerThatIsNotThereFailsTheDataModuleWithTheDriversText)
{
    TDM dm; // SQL Server over ODBC
    const QString host = QStringLiteral("127.0.0.1,%1").arg(closedPort());
    QString res;
    EXPECT_FALSE(dm.SQLServerConn(res, host, QStringLiteral("sa"), QStringLiteral("secret-pw"), QStringLiteral("kv")));
    EXPECT_TRUE(res.startsWith(QStringLiteral("连接数据库失败："))) << res.toStdString();
    // Longer than the prefix alone: a cause has to follow it.
    EXPECT_GT(res.size(), QStringLiteral("连接数据库失败：").size());
    EXPECT_FALSE(res.contains(QStringLiteral("secret-pw")));
    EXPECT_FALSE(dm.FDConnection().Connected());

    res.clear();
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("update t set a=1")));
    // The prefix differs from the one above because SqlExec, finding no link, tries to connect
    // again by itself and reports that attempt.
    EXPECT_TRUE(res.startsWith(QStringLiteral("数据库重连失败："))) << res.toStdString();
    // A count cannot be -1, so a lost link is not mistaken for an empty result.
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select 1")), -1);
}

namespace {

// A port that takes connections and never says a word.
class SilentListener
{
public:
    // Listening is enough: the system completes the handshake from the backlog without an accept,
    // so the client gets its connection and then waits for bytes that do not come.
    SilentListener()
    {
        FSock = boundLoopback(SOCK_STREAM, FPort);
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
    // In the destructor and not at the end of a test, so the values are put back even when an
    // ASSERT leaves the test early.
    ~OdbcTimeouts() override
    {
        DBLoginTimeout = 15;
        SqlBrowserPort = 1434;
    }
};

// A stand-in for the SQL Server Browser on a UDP port of 127.0.0.1: silent, or answering every
// instance request with the given TCP port. Closed: the port is free again, so the host says that
// nothing is there.
class Browser
{
public:
    enum TKind { Silent, Answering, Closed };
    Browser(TKind aKind, int aTcpPort = 0)
    {
        // Bound for the Closed kind too, so that Port() still gives a number after the socket is
        // gone.
        FSock = boundLoopback(SOCK_DGRAM, FPort);
        if (aKind == Closed) {
            ::close(FSock);
            FSock = -1;
        } else if (aKind == Answering) {
            // One answer, then the thread ends with the socket's shutdown.
            FThread = std::thread([this, aTcpPort] {
                // The port to tell is captured by value, since the constructor has returned by the
                // time a request arrives.
                char buf[512];
                sockaddr_in from{};
                socklen_t flen = sizeof from;
                const ssize_t got = ::recvfrom(FSock, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &flen);
                // Also the way out when nobody asked: the destructor's shutdown ends the wait, and
                // FAsked stays empty.
                if (got <= 0)
                    return;
                FAsked = QByteArray(buf, int(got));
                const QByteArray data =
                    "ServerName;BO;InstanceName;SQLEXPRESS;IsClustered;No;Version;15.0.2000.5;tcp;" +
                    QByteArray::number(aTcpPort) + ";;";
                // The length goes low byte first. With a five-digit port the data is 84 bytes
                // long, so the reply begins 05 54 00.
                QByteArray reply(1, '\x05');
                reply += char(data.size() & 0xff);
                reply += char(data.size() >> 8);
                reply += data;
                ::sendto(FSock, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr *>(&from), flen);
            });
        }
    }
    ~Browser()
    {
        // The order matters: shutdown wakes a thread still waiting in recvfrom, join lets it
        // finish, and only then is the descriptor closed, so the thread never works on a number
        // already given back.
        if (FSock >= 0)
            ::shutdown(FSock, SHUT_RDWR);
        if (FThread.joinable())
            FThread.join();
        if (FSock >= 0)
            ::close(FSock);
    }
    int Port() const { return FPort; }
    // The first request it received (a silent one reads it now).
    QByteArray Asked()
    {
        // With a thread the request is the thread's to read, and joinable stays true until the
        // destructor joins it. Without one the request still lies in the socket's buffer;
        // MSG_DONTWAIT makes an empty buffer return at once instead of hanging the test.
        if (FSock >= 0 && !FThread.joinable()) {
            char buf[512];
            const ssize_t got = ::recv(FSock, buf, sizeof buf, MSG_DONTWAIT);
            if (got > 0)
                FAsked = QByteArray(buf, int(got));
        }
        return FAsked;
    }

private:
    int FSock = -1;
    int FPort = 0;
    std::thread FThread;
    QByteArray FAsked;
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
    // The setting reaches the driver as a parameter of the connection, in whole seconds written as
    // text.
    EXPECT_EQ(dm.FDConnection().Param(QStringLiteral("LoginTimeout")), QStringLiteral("1"));
}

namespace {

// Just enough of a SQL Server for a login to be refused: it answers the pre-login (no encryption)
// and then refuses the login with the server's message aNumber, as the server does.
class RefusingServer
{
public:
    RefusingServer(int aNumber, const char16_t *aText)
        : FNumber(aNumber)
        , FText(QString::fromUtf16(aText))
    {
        FSock = boundLoopback(SOCK_STREAM, FPort);
        ::listen(FSock, 4);
        // Started last, when the socket listens and the number and text are set, since Serve reads
        // them all from its own thread.
        FThread = std::thread([this] { Serve(); });
    }
    // Shutdown ends an accept still waiting. Once a client is connected, Serve returns only when
    // that client closes its end, so the client must be gone before this join.
    ~RefusingServer()
    {
        ::shutdown(FSock, SHUT_RDWR);
        FThread.join();
        ::close(FSock);
    }
    int Port() const { return FPort; }

private:
    static QByteArray Packet(const QByteArray &aBody)
    {
        QByteArray p;
        p += char(0x04); // tabular result
        p += char(0x01); // end of message
        // The size counts the 8 header bytes too and goes high byte first, unlike the numbers Le
        // writes: a body of 88 bytes is sent as 96, bytes 00 60.
        const int size = int(aBody.size()) + 8;
        p += char(size >> 8);
        p += char(size & 0xff);
        // The length is given because the text holds zero bytes, at the first of which a plain C
        // string would end.
        p += QByteArray("\0\0\1\0", 4);
        return p + aBody;
    }
    // Reads one whole packet and drops its content, so that the next call starts on a header.
    // False means the client went away or sent less than it announced.
    static bool ReadPacket(int aFd)
    {
        char head[8];
        if (::recv(aFd, head, 8, MSG_WAITALL) != 8)
            return false;
        // Through quint8, because a plain char may be signed: a low byte of C8 has to count as
        // 200, not -56.
        const int size = (quint8(head[2]) << 8) | quint8(head[3]);
        QByteArray rest(size - 8, '\0');
        return size <= 8 || ::recv(aFd, rest.data(), size_t(rest.size()), MSG_WAITALL) == rest.size();
    }
    // Lowest byte first: 18456 is hex 4818 and goes out in four bytes as 18 48 00 00.
    static void Le(QByteArray &aOut, quint64 aValue, int aBytes)
    {
        for (int i = 0; i < aBytes; ++i)
            aOut += char((aValue >> (8 * i)) & 0xff);
    }
    static void Utf16(QByteArray &aOut, const QString &aText)
    {
        for (const QChar c : aText)
            Le(aOut, c.unicode(), 2);
    }
    // Serves a single connection and then ends, so each login attempt needs a server of its own.
    void Serve()
    {
        const int fd = ::accept(FSock, nullptr, nullptr);
        if (fd < 0)
            return;
        if (ReadPacket(fd)) {
            // Pre-login: VERSION and ENCRYPTION (not supported).
            QByteArray pre("\x00\x00\x0b\x00\x06\x01\x00\x11\x00\x01\xff", 11);
            pre += QByteArray("\x0f\x00\x07\xd0\x00\x00", 6);
            pre += char(0x02);
            const QByteArray reply = Packet(pre);
            ::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
            if (ReadPacket(fd)) {
                // Built apart from the body because its length in bytes goes before it. For the
                // 18456 case that is 72, of which the 27 characters of the text take 54.
                QByteArray err;
                Le(err, quint64(FNumber), 4);
                err += char(1);  // state
                err += char(14); // class
                // This length counts UTF-16 units, not bytes, as Utf16 writes two bytes for each.
                Le(err, quint64(FText.size()), 2);
                Utf16(err, FText);
                err += char(2);
                Utf16(err, QStringLiteral("BO"));
                err += char(0); // procedure
                Le(err, 1, 4);  // line
                QByteArray body;
                body += char(0xAA);
                Le(body, quint64(err.size()), 2);
                body += err;
                body += char(0xFD);
                Le(body, 0x0002, 2); // error
                Le(body, 0, 2);
                Le(body, 0, 8);
                const QByteArray refusal = Packet(body);
                ::send(fd, refusal.constData(), size_t(refusal.size()), MSG_NOSIGNAL);
            }
        }
        // Waits for the client to hang up. Closing with bytes still unread could reset the
        // connection, and the client might lose the refusal before reading it.
        char drain[256];
        while (::recv(fd, drain, sizeof drain, 0) > 0) {
        }
        ::close(fd);
    }

    int FNumber;
    QString FText;
    int FSock = -1;
    int FPort = 0;
    std::thread FThread;
};

} // namespace

TEST_F(OdbcTimeouts, ARefusedLoginOrAMissingDatabaseIsNamedAsSuch)
{
    DBLoginTimeout = 3;
    const struct
    {
        int number;
        const char16_t *text;
        const char *want;
    } cases[] = {
        {18456, u"Login failed for user 'sa'.",
         "连接数据库失败：服务器 127.0.0.1 的端口 %1 拒绝了登录：登录名 sa 或其密码不对\n"},
        {4060, u"Cannot open database \"kv\" requested by the login. The login failed.",
         "连接数据库失败：服务器 127.0.0.1 的端口 %1 上没有数据库 kv，或登录名 sa 无权打开它\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        // Declared before the data module, so it is destroyed after it: the module's end of the
        // connection is gone by the time the server joins its thread.
        RefusingServer server(c.number, c.text);
        TDM dm;
        QString res;
        EXPECT_FALSE(dm.SQLServerConn(res, QStringLiteral("127.0.0.1,%1").arg(server.Port()), QStringLiteral("sa"),
                                      QStringLiteral("pw-9f"), QStringLiteral("kv")));
        // The client's own sentence comes first and depends on the server's number: 18456 blames
        // the login name or password, 4060 the database or the right to open it.
        EXPECT_TRUE(res.startsWith(QString::fromUtf8(c.want).arg(server.Port()))) << res.toStdString();
        EXPECT_TRUE(res.contains(QString::fromUtf16(c.text))) << "the server's own words follow";
        EXPECT_FALSE(res.contains(QStringLiteral("pw-9f")));
    }
}

// Support reads where the login went and why it failed, before the driver's own text.
TEST_F(OdbcTimeouts, AFailedLoginNamesTheHostThePortOrInstanceAndTheCause)
{
    DBLoginTimeout = 1;
    SilentListener silent;
    const int closed = closedPort();
    Browser quiet(Browser::Silent);
    Browser none(Browser::Closed);
    // The look-up succeeds but hands out the closed port, so the failure comes one step later, at
    // the connection itself.
    Browser answering(Browser::Answering, closed);
    const struct
    {
        const char *name;
        QString server;
        int browser; // UDP port of the instance look-up
        QString want;
        bool driverText; // the driver was asked, and its text follows
    } cases[] = {
        {"nothing listens", QStringLiteral("127.0.0.1,%1").arg(closed), 0,
         QStringLiteral("连接数据库失败：服务器 127.0.0.1 的端口 %1 拒绝连接：该端口上没有 SQL Server 在监听")
             .arg(closed),
         true},
        {"accepts and never answers", QStringLiteral("127.0.0.1,%1").arg(silent.Port()), 0,
         QStringLiteral("连接数据库失败：服务器 127.0.0.1 的端口 %1 在 1 秒内没有应答：").arg(silent.Port()), true},
        {"instance look-up unanswered", QStringLiteral("127.0.0.1\\SQLEXPRESS"), quiet.Port(),
         QStringLiteral("连接数据库失败：服务器 127.0.0.1 的实例 SQLEXPRESS 在 1 秒内没有应答："), false},
        {"no browser on the host", QStringLiteral("127.0.0.1\\SQLEXPRESS"), none.Port(),
         QStringLiteral(
             "连接数据库失败：服务器 127.0.0.1 上没有运行 SQL Server Browser 服务，查不到实例 SQLEXPRESS 的端口"),
         false},
        {"instance found, its port refuses", QStringLiteral("127.0.0.1\\SQLEXPRESS"), answering.Port(),
         QStringLiteral("连接数据库失败：服务器 127.0.0.1 的实例 SQLEXPRESS（端口 %1） 拒绝连接：").arg(closed), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Rows with 0 name their port in the server text and need no look-up, so the setting is
        // left alone.
        if (c.browser)
            SqlBrowserPort = c.browser;
        TDM dm;
        QString res;
        EXPECT_FALSE(
            dm.SQLServerConn(res, c.server, QStringLiteral("sa"), QStringLiteral("pw-9f"), QStringLiteral("kv")));
        EXPECT_TRUE(res.startsWith(c.want)) << res.toStdString();
        // The first line is the client's explanation and the driver's text starts on the next.
        // When the look-up itself fails there is no port to give the driver, so the message must
        // hold no line break at all.
        const qsizetype nl = res.indexOf(QLatin1Char('\n'));
        if (c.driverText)
            EXPECT_TRUE(nl > 0 && res.mid(nl + 1).startsWith(QStringLiteral("[FreeTDS]"))) << res.toStdString();
        else
            EXPECT_EQ(nl, -1) << res.toStdString();
        EXPECT_FALSE(res.contains(QStringLiteral("pw-9f")));
        EXPECT_FALSE(dm.FDConnection().Connected());
    }
    // Each look-up asked for the instance by name.
    for (Browser *b : {&quiet, &answering})
        EXPECT_EQ(b->Asked(), QByteArray("\x04SQLEXPRESS", 11) + '\0');
}
