/*
 * Drives the data module against a scripted back office whose session can drop, refuse a statement
 * or be down, and checks both what the caller is told and whether the next statement recovers. The
 * fixture logs in once, so login counts start from one. RefusingSession takes the back office's
 * place where a connection must open and yet fail its statements. Further tests cover the local
 * SQLite connection and the configured time-outs, and the last one maps driver diagnostics to
 * failure kinds without any connection.
 */
#include "CfgFixture.h"
#include "sync/AppDMUtil.h"
#include "sync/DMUnit.h"
#include "sync/OdbcConnection.h"
#include "sync/SqliteConnection.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/support/LogCapture.h"

#include <utility>

using namespace vantora;
using testsupport::FakeBackOffice;

namespace {

class DMLinkTest : public ::testing::Test
{
protected:
    DMLinkTest()
        : dm(bo.NewConnection(), std::make_unique<SqliteConnection>())
    {
        // The single row A1 is what the tests update, and what a count of 1 refers to.
        bo.Seed(QStringLiteral("create table t_item(item_id varchar(20) primary key, qty int);"
                               "insert into t_item values('A1',3);"));
        // A function of the back office during which the server drops the session.
        bo.AddFunction(QStringLiteral("fn_drop_link"), 0, [this](const QVariantList &) {
            // The session goes while the calling statement is still running. A drop between two
            // statements is a different case, because the check before the next statement finds
            // it.
            bo.DropConnections();
            return QVariant(1);
        });
        // EXPECT_TRUE, because the ASSERT macros return from the function and do not compile in a
        // constructor.
        QString res;
        EXPECT_TRUE(dm.SQLServerConn(res, QStringLiteral("h,1433"), QStringLiteral("sa"), QStringLiteral("pw"),
                                     QStringLiteral("kvdb")))
            << res.toStdString();
    }
    // A login sends this batch once, so its count in the back office's record is the number of
    // logins so far.
    int Logins() const { return int(bo.Batches().count(QStringLiteral("set dateformat ymd"))); }

    // Declared before dm: it must exist when dm's initialiser asks it for a connection, and it is
    // destroyed only after dm.
    FakeBackOffice bo;
    TAppDM dm;
};

// Opens, then answers every statement with the scripted failure.
class RefusingSession : public IConnection
{
public:
    bool Connected() override { return FOpen; }
    bool Open(QString &) override { return FOpen = true; }
    bool Close(QString &) override
    {
        FOpen = false;
        return true;
    }
    TAnswer Exec(const QString &aSql, QString &aErro) override
    {
        Sent << aSql;
        // Begins with ErrorPrefix(), which the data module replaces with its own tag. The rest
        // contains the word that one test uses as its password.
        aErro = QStringLiteral("[FreeTDS][SQL Server]Permission denied");
        return TAnswer::Refused;
    }
    // Answered like a statement but recorded as an empty string, so Sent shows that a query came
    // and not its text.
    TAnswer Query(const QString &, TKvMemTable &, QString &aErro) override { return Exec(QString(), aErro); }
    QString ErrorPrefix() const override { return QStringLiteral("[FreeTDS][SQL Server]"); }
    QStringList Sent;

protected:
    TAnswer DoStartTransaction(QString &) override { return TAnswer::Done; }
    TAnswer DoCommit(QString &) override { return TAnswer::Done; }
    TAnswer DoRollback(QString &) override { return TAnswer::Done; }
    // A session must not outlive the values it was opened with, so changed parameters leave it
    // closed.
    void ParamsChanging() override { FOpen = false; }

private:
    bool FOpen = false;
};

} // namespace

TEST_F(DMLinkTest, ASessionDroppedUnderAStatementFailsItAndTheNextStatementLogsInAgain)
{
    // The fixture's own login.
    EXPECT_EQ(Logins(), 1);
    QString res;
    // The where clause finds A1, so the function runs and cuts the link in the middle of the
    // update. The statement is reported as failed and is not silently sent again, since the server
    // may or may not have carried it out.
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("update t_item set qty=dbo.fn_drop_link() where item_id='A1'")));
    EXPECT_EQ(res, QStringLiteral("[执行]Communication link failure"));

    res.clear();
    // Now the link is already down before anything is sent, so the module can log in again first
    // and this update succeeds.
    EXPECT_TRUE(dm.SqlExec(res, QStringLiteral("update t_item set qty=7 where item_id='A1'"))) << res.toStdString();
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select qty from t_item where item_id='A1'"), 0).toInt(), 7);
    // The new login has the client's date format again.
    EXPECT_EQ(Logins(), 2);
}

TEST_F(DMLinkTest, ADroppedQueryIsReportedNotEmpty)
{
    TKvMemTable t;
    QString res;
    // The table has one row, so the function is called and the session ends before a result
    // arrives. An empty table with a true result would make a caller believe that there are no
    // rows.
    EXPECT_FALSE(dm.SqlOpen(res, t, QStringLiteral("select dbo.fn_drop_link() as x from t_item")));
    EXPECT_EQ(res, QStringLiteral("[查询]Communication link failure"));
    // The count reconnects first and finds the seeded row; a failed count would be -1.
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t_item")), 1);
}

TEST(DMFormatOptions, ALoginWhoseDateFormatCannotBeSetIsNoConnection)
{
    auto conn = std::make_unique<RefusingSession>();
    // Taken before the move: afterwards conn is empty and dm owns the session, which stays at the
    // same address.
    RefusingSession &c = *conn;
    TDM dm(std::move(conn), std::make_unique<SqliteConnection>());
    QString res;
    EXPECT_FALSE(dm.SQLServerConn(res, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("Permission"),
                                  QStringLiteral("d")));
    // The login stops at the refused date format; nothing else is sent.
    EXPECT_EQ(c.Sent, QStringList{QStringLiteral("set dateformat ymd")});
    // The password happens to be a word of the message: masked all the same.
    EXPECT_EQ(res, QStringLiteral("连接数据库失败：[执行]*** denied"));
    // Open itself succeeded, so the module has to close the session again. Left open, it would
    // pass later checks and read dates in the wrong order.
    EXPECT_FALSE(c.Connected());
}

TEST(DMFormatOptions, SqliteConnectionsGetNone)
{
    testsupport::TempProgramDir dir;
    TDM dm(std::make_unique<RefusingSession>(), std::make_unique<SqliteConnection>());
    // SQLite accepts a file of zero length as an empty database.
    dir.WriteFile(QStringLiteral("x.dat"), QByteArray());
    QString res;
    EXPECT_TRUE(dm.SQLiteConn(res, QStringLiteral("x.dat"))) << res.toStdString();
    // SQLite has no such set statement and would answer with a syntax error, so success means that
    // nothing was sent.
    EXPECT_TRUE(dm.SetConnFormatOptions(res, &dm.FSqliteConn()));
}

TEST(DMFormatOptions, ReadOnlyScriptFilesAreNotWritten)
{
    testsupport::TempProgramDir dir;
    {
        // The inner block ends this session before the module opens the same file.
        SqliteConnection c;
        c.AddParam(QStringLiteral("Database"), dir.File(QStringLiteral("s.dat")));
        QString erro;
        ASSERT_TRUE(c.Open(erro) && c.Exec(QStringLiteral("create table t(a int)"), erro) == TAnswer::Done)
            << erro.toStdString();
    }
    TDM dm(std::make_unique<RefusingSession>(), std::make_unique<SqliteConnection>());
    QString res;
    ASSERT_TRUE(dm.SQLiteConn(res, QStringLiteral("s.dat"), nullptr, true)) << res.toStdString();
    // Reading still works: 0 is an empty table, where -1 would be a failed query.
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t"), &dm.FSqliteConn()), 0);
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("insert into t values(1)"), &dm.FSqliteConn()));
    // Part of SQLite's own message, so the refusal comes from the database and not from a check on
    // the statement's text.
    EXPECT_TRUE(res.contains(QStringLiteral("readonly"))) << res.toStdString();
}

// The time-outs are globals, so the destructor puts back 15 and 300 even when a test fails.
// Otherwise the 3 and 40 set here would reach later tests in the same process.
class DMSettingsTest : public synctest::CfgTest
{
protected:
    ~DMSettingsTest() override
    {
        DBLoginTimeout = 15;
        DBQueryTimeout = 300;
    }
};

TEST_F(DMSettingsTest, TheConfigurationReachesTheStatementLogAndTheTimeOuts)
{
    WriteConfig("[ECPClient]\nIsSqlLog=True\nDBLoginTimeout=3\nDBQueryTimeout=40\n");
    Cfg.CfgLoad();
    EXPECT_TRUE(SqlLogSwitch);
    EXPECT_EQ(DBLoginTimeout, 3);
    EXPECT_EQ(DBQueryTimeout, 40);

    testsupport::LogCapture log;
    FakeBackOffice bo;
    TDM dm(bo.NewConnection(), std::make_unique<SqliteConnection>());
    QString res;
    ASSERT_TRUE(
        dm.SQLServerConn(res, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")));
    // The globals are copied into the connection's parameters at login, so the configuration has
    // to be loaded before SQLServerConn.
    EXPECT_EQ(dm.FDConnection().Param(QStringLiteral("LoginTimeout")), QStringLiteral("3"));
    EXPECT_EQ(dm.FDConnection().Param(QStringLiteral("QueryTimeout")), QStringLiteral("40"));
    bo.Seed(QStringLiteral("create table t(a int)"));
    ASSERT_TRUE(dm.SqlExec(res, QStringLiteral("insert into t values(1)")));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("[DM]SqlExec：insert into t values(1)")));

    // A section without the keys brings the defaults back; the values of the previous load must
    // not linger.
    WriteConfig("[ECPClient]\n");
    Cfg.CfgLoad();
    EXPECT_FALSE(SqlLogSwitch);
    EXPECT_EQ(DBLoginTimeout, 15);
    EXPECT_EQ(DBQueryTimeout, 300);
}

// What became of a write, as the data module reports it: the server's refusals of a value are
// refusals, a broken or dropped link and a server that cannot be reached are no session, a
// deadlock or a time-out is transient.
TEST_F(DMLinkTest, AWriteSaysWhetherTheServerRefusedItOrNoSessionAnsweredIt)
{
    using testsupport::TFault;
    const struct
    {
        const char *Name;
        TFault Fault;
        // Used by the Refused rows; the others carry 0.
        int Native; // the refusal's message
        const char *Said;
        TWrite Result;
    } cases[] = {
        {"truncated", TFault::Refused, 8152, "String or binary data would be truncated.", TWrite::Refused},
        {"truncated column", TFault::Refused, 2628, "String or binary data would be truncated in table",
         TWrite::Refused},
        {"conversion", TFault::Refused, 245, "Conversion failed when converting the varchar value", TWrite::Refused},
        {"overflow", TFault::Refused, 8115, "Arithmetic overflow error converting", TWrite::Refused},
        {"link lost", TFault::LinkLost, 0, "Communication link failure", TWrite::NoSession},
        {"reply lost", TFault::ReplyLost, 0, "Communication link failure", TWrite::NoSession},
        {"dead", TFault::Dead, 0, "Communication link failure", TWrite::NoSession},
        {"deadlock", TFault::Deadlock, 0, "chosen as the deadlock victim", TWrite::Transient},
        {"lock time-out", TFault::LockTimeout, 0, "Lock request time out period exceeded", TWrite::Transient},
        {"query time-out", TFault::QueryTimeout, 0, "Query timeout expired", TWrite::Transient},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        bo.SetRefusal(c.Native);
        bool once = true;
        // exchange hands out true once and false from then on, so one statement meets the fault
        // and whatever follows it, a new login's batch included, runs normally.
        bo.SetStatementHook([&](const QString &) { return std::exchange(once, false) ? c.Fault : TFault::None; });
        QString res;
        EXPECT_EQ(dm.SqlWrite(res, QStringLiteral("update t_item set qty=4 where item_id='A1'")), c.Result);
        EXPECT_TRUE(res.contains(QString::fromLatin1(c.Said))) << res.toStdString();
        res.clear();
        // Holds after each kind of fault: a refusal leaves the session usable, and a lost one is
        // replaced before this statement.
        EXPECT_EQ(dm.SqlWrite(res, QStringLiteral("update t_item set qty=5 where item_id='A1'")), TWrite::Written)
            << "the next statement goes in: " << res.toStdString();
    }
    // The hook refers to once and c, which end with their round of the loop, so it must not be
    // called after the last one.
    bo.SetStatementHook(nullptr);
    // Being down stops new logins, while the drop ends the session in hand. Only both together
    // leave a write with no session at all.
    bo.SetDown(true);
    bo.DropConnections();
    QString res;
    EXPECT_EQ(dm.SqlWrite(res, QStringLiteral("update t_item set qty=6 where item_id='A1'")), TWrite::NoSession);
    EXPECT_EQ(dm.SqlWriteUpsert(res, QStringLiteral("update t_item set qty=6 where item_id='A1'")), TWrite::NoSession);
}

// The driver's diagnostics decide it on SQL Server.
TEST(OdbcFailure, TheServersRefusalsAreRefusalsABrokenLinkIsNoSessionAndATimeOutIsTransient)
{
    using F = TAnswer;
    const struct
    {
        // The five-character states of the diagnostics, each followed by a blank, in the order of
        // Natives. In "01000 08S01 " with {3621, 0} the warning comes first and must not hide the
        // link failure behind it.
        const char *States;
        // Needed where the state alone is too coarse: 23000 is a refusal with 547 but a duplicate
        // key with 2627 or 2601, and the general HY000 is transient here because of 1222.
        QList<int> Natives;
        // HYT00 and HYT01 differ by one digit but not in meaning alone: after the first the
        // statement may be tried again, after the second the link is gone.
        F Failure;
    } cases[] = {
        {"22001 ", {8152}, F::Refused},      // truncated
        {"22001 ", {2628}, F::Refused},      // truncated, naming the column
        {"22018 ", {245}, F::Refused},       // conversion
        {"22003 ", {8115}, F::Refused},      // arithmetic overflow
        {"23000 ", {547}, F::Refused},       // a constraint
        {"23000 ", {2627}, F::DuplicateKey}, // a primary key or unique constraint
        {"23000 ", {2601}, F::DuplicateKey}, // a unique index
        {"08S01 ", {0}, F::NoSession},       // communication link failure
        {"01000 08S01 ", {3621, 0}, F::NoSession},
        {"08003 ", {0}, F::NoSession},    // connection not open
        {"HYT01 ", {0}, F::NoSession},    // the link timed out
        {"40001 ", {1205}, F::Transient}, // a deadlock victim
        {"01000 40001 ", {3621, 1205}, F::Transient},
        {"HY000 ", {1222}, F::Transient}, // a lock time-out
        {"HYT00 ", {0}, F::Transient},    // a query time-out
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.States);
        EXPECT_EQ(OdbcConnection::FailureOf(QString::fromLatin1(c.States), c.Natives), c.Failure);
    }
}
