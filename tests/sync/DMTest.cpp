/*
 * Runs the data module through its ordinary work: logging in, checking the link before a
 * statement, executing, querying, logging and sharing one connection between threads. The fixture
 * seeds a fake back office and logs in, and tests then change the server's state to see how
 * failures are worded and when a reconnect happens. Pooled connections are passed in explicitly,
 * while calls without one use the main connection. The last part works on SQLite files in a
 * temporary program folder.
 */
#include "foundation/JSONHelperUtil.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvRTTIHelperUtil.h"
#include "sync/AppDMUtil.h"
#include "sync/AppVariableUtil.h"
#include "sync/SqliteConnection.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vantora;
using testsupport::FakeBackOffice;

namespace {

class DMFixture : public ::testing::Test
{
protected:
    DMFixture()
        : dm(bo.NewConnection(), std::make_unique<SqliteConnection>())
    {
        // The two rows hold the awkward values between them: a null memo and non-ASCII text in A1,
        // a null date, a zero and a quote in B2.
        bo.Seed(QStringLiteral("create table t_item(item_id varchar(20) primary key, item_name varchar(50), qty int, "
                               "price money, memo varchar(20), upd_date datetime);"
                               "insert into t_item values('A1','苹果',3,2.5,null,'2024-01-31 08:00:00');"
                               "insert into t_item values('B2','O''Brien',0,1,'x',null);"));
        QString res;
        EXPECT_TRUE(dm.SQLServerConn(res, QStringLiteral("127.0.0.1,1433"), QStringLiteral("sa"), QStringLiteral("pw"),
                                     QStringLiteral("kvdb")))
            << res.toStdString();
    }

    // Has to come before dm, which is built with a connection from it.
    FakeBackOffice bo;
    TAppDM dm;
};

} // namespace

TEST_F(DMFixture, SQLServerConnSetsTheLoginValuesAndFailsWithTheDriversText)
{
    // Host, user and database as the server saw them.
    EXPECT_EQ(bo.LastLogin(), QStringLiteral("127.0.0.1,1433|sa|kvdb"));
    EXPECT_EQ(dm.FDConnection().Param(QStringLiteral("DriverID")), QStringLiteral("MSSQL"));

    // Stops new logins. The session of the fixture is still open at this point, which is why its
    // state is checked at the end.
    bo.SetDown(true);
    QString res;
    EXPECT_FALSE(
        dm.SQLServerConn(res, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")));
    EXPECT_EQ(res, QStringLiteral("连接数据库失败：[FreeTDS][SQL Server]Unable to connect to data source"));
    EXPECT_FALSE(dm.FDConnection().Connected()); // new values close the old session
}

TEST_F(DMFixture, AStatementOnADroppedConnectionReopensItFirst)
{
    // The link is already gone when the statement starts, so the check ahead of it can repair this
    // unseen by the caller.
    bo.DropConnections();
    QString res;
    EXPECT_TRUE(dm.SqlExec(res, QStringLiteral("update t_item set qty=4 where item_id='A1'")));
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select qty from t_item where item_id='A1'"), 0).toInt(), 4);
}

TEST_F(DMFixture, AFailedReconnectStopsTheStatement)
{
    bo.DropConnections();
    bo.SetDown(true);
    // Compared below to show that the delete did not reach the server, not even as a failed batch.
    const qsizetype before = bo.Batches().size();
    QString res;
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("delete from t_item")));
    EXPECT_EQ(res, QStringLiteral("数据库重连失败：[FreeTDS][SQL Server]Unable to connect to data source"));
    EXPECT_EQ(bo.Batches().size(), before);
    bo.SetDown(false);
    // Both rows are still there, and the same module recovers by itself once the server is back.
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t_item")), 2);
}

TEST_F(DMFixture, AFailingStateTestIsReported)
{
    // Here the test of the link itself fails, which is worded differently from a link that is down
    // and cannot be reopened.
    bo.SetStateCheckFails(true);
    QString res;
    EXPECT_FALSE(dm.CheckConn(res));
    EXPECT_TRUE(res.startsWith(QStringLiteral("检测数据库连接失败："))) << res.toStdString();
    res.clear();
    // A statement makes the same check first and stops with its text.
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("delete from t_item")));
    EXPECT_TRUE(res.startsWith(QStringLiteral("检测数据库连接失败："))) << res.toStdString();
}

TEST_F(DMFixture, FailuresCarryTheirTagInPlaceOfTheDriverPrefix)
{
    QString res;
    // A1 exists, so the primary key refuses the row.
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("insert into t_item(item_id) values('A1')")));
    EXPECT_TRUE(res.startsWith(QStringLiteral("[执行]"))) << res.toStdString();
    EXPECT_FALSE(res.contains(QStringLiteral("[FreeTDS]")));

    TKvMemTable q;
    res.clear();
    EXPECT_FALSE(dm.SqlOpen(res, q, QStringLiteral("select x from t_none")));
    EXPECT_TRUE(res.startsWith(QStringLiteral("[查询]"))) << res.toStdString();
    // A failed count is -1, so a caller can tell it from an empty result, which is 0.
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select x from t_none")), -1);
    QString erro;
    // False also means that no row was found; only the text in erro marks a failure.
    EXPECT_FALSE(dm.SqlExists(QStringLiteral("select x from t_none"), erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("[查询]")));
}

TEST_F(DMFixture, SqlOpenFetchesAllRowsWithTheirKinds)
{
    TKvMemTable q;
    QString res;
    ASSERT_TRUE(dm.SqlOpen(res, q, QStringLiteral("select * from t_item order by item_id"))) << res.toStdString();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.Value(0, QStringLiteral("item_name")).toString(), QStringLiteral("苹果"));
    EXPECT_EQ(q.Value(0, QStringLiteral("price")).toDouble(), 2.5);
    EXPECT_EQ(q.Value(0, QStringLiteral("upd_date")).value<TDateTime>(),
              TDateTime::FromDate(QDate(2024, 1, 31), QTime(8, 0)));
    // A null stays null and does not turn into a zero date.
    EXPECT_TRUE(q.Value(1, QStringLiteral("upd_date")).isNull());
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t_item where qty>100")), 0);
    QString erro;
    // The quoted name matches no item_id; it only has to parse as one literal. The row is found by
    // the second condition.
    EXPECT_TRUE(dm.SqlExists(QStringLiteral("select 1 from t_item where item_id=") +
                                 SqlQuoted(QStringLiteral("O'Brien")) + QStringLiteral(" or item_name='O''Brien'"),
                             erro));
}

TEST_F(DMFixture, SqlValueFallsBackToTheDefault)
{
    // An empty field name means the first column. The default stands in for a null, for no rows,
    // for an unknown column and for a failed statement alike, so SqlValue cannot tell a caller
    // which of them happened.
    struct Case
    {
        const char *sql;
        const char *field;
        QVariant want;
    } cases[] = {
        {"select memo from t_item where item_id='A1'", "", QStringLiteral("def")},   // null
        {"select memo from t_item where item_id='none'", "", QStringLiteral("def")}, // no rows
        {"select item_id, memo from t_item where item_id='B2'", "memo", QStringLiteral("x")},
        {"select item_id, memo from t_item where item_id='B2'", "", QStringLiteral("B2")}, // first field
        {"select item_id from t_item where item_id='B2'", "nosuch", QStringLiteral("def")},
        {"select broken from", "", QStringLiteral("def")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dm.SqlValue(QString::fromUtf8(c.sql), QStringLiteral("def"), QString::fromUtf8(c.field)).toString(),
                  c.want.toString())
            << c.sql;
}

namespace {

// The member names are the column names in the generated SQL. Columns of t_item without a member,
// memo and upd_date, are left out of it.
class TItem : public TKvObject
{
    KV_OBJECT(TItem, TKvObject)
public:
    QString item_id;
    QString item_name;
    int qty = 0;
    double price = 0;
    KV_PROPS(KV_FIELD(item_id), KV_FIELD(item_name), KV_FIELD(qty), KV_FIELD(price))
};

} // namespace

TEST_F(DMFixture, TheUpsertStatementsInsertThenUpdate)
{
    TItem it;
    it.item_id = QStringLiteral("C3");
    // The quote has to survive the way into the SQL text and back.
    it.item_name = QStringLiteral("香蕉'牛奶");
    it.qty = 7;
    it.price = 3.25;
    QString res;
    // item_id is the key: the text covers both the update of an existing row and the insert of an
    // absent one. C3 is not in the table yet, so this run inserts.
    const QString sql =
        TKvRttiHelper::GetAdpterSql(it, QStringLiteral("t_item"), QStringLiteral("item_id"), QString(), 0, res);
    ASSERT_FALSE(sql.isEmpty()) << res.toStdString();
    ASSERT_TRUE(dm.SqlExec(res, sql)) << res.toStdString();
    // The key is unchanged, so the second run finds C3 and updates its quantity from 7 to 9.
    it.qty = 9;
    ASSERT_TRUE(dm.SqlExec(
        res, TKvRttiHelper::GetAdpterSql(it, QStringLiteral("t_item"), QStringLiteral("item_id"), QString(), 0, res)))
        << res.toStdString();
    // Nothing left to update: inserted only when absent.
    ASSERT_TRUE(
        dm.SqlExec(res, TKvRttiHelper::GetAdpterSql(it, QStringLiteral("t_item"),
                                                    QStringLiteral("item_id,item_name,qty,price"), QString(), 0, res)))
        << res.toStdString();
    const TKvMemTable rows = bo.Rows(QStringLiteral("select item_name, qty, price from t_item where item_id='C3'"));
    // One row after three runs: neither the second nor the third added another.
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.Value(0, 0).toString(), QStringLiteral("香蕉'牛奶"));
    EXPECT_EQ(rows.Value(0, 1).toInt(), 9);
    EXPECT_EQ(rows.Value(0, 2).toDouble(), 3.25);
    // The third statement was the last batch sent, and generating it again from the same values
    // gives the same text.
    EXPECT_EQ(bo.Batches().back(),
              TKvRttiHelper::GetAdpterSql(it, QStringLiteral("t_item"), QStringLiteral("item_id,item_name,qty,price"),
                                          QString(), 0, res)); // sent unchanged
}

TEST_F(DMFixture, CheckAndConnOpensAClosedConnectionWithTheSettings)
{
    // A connection of its own, not yet logged in; the fixture's login belongs to dm.
    auto pooled = bo.NewConnection();
    QString res;
    EXPECT_TRUE(dm.CheckAndConn(
        res, {QStringLiteral("srv,1433"), QStringLiteral("u1"), QStringLiteral("p1"), QStringLiteral("db1")},
        pooled.get()))
        << res.toStdString();
    EXPECT_EQ(bo.LastLogin(), QStringLiteral("srv,1433|u1|db1"));
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t_item"), pooled.get()), 2);

    auto other = bo.NewConnection();
    bo.SetDown(true);
    // The login fails because the server is down, and the message names the software's account set
    // ahead of the usual text of a failed login.
    EXPECT_FALSE(dm.CheckAndConn(res, {}, other.get()));
    EXPECT_EQ(
        res, QStringLiteral("软件帐套连接失败，连接数据库失败：[FreeTDS][SQL Server]Unable to connect to data source"));
    // The server is still down and the settings are empty, so success shows that no login was
    // tried.
    EXPECT_TRUE(dm.CheckAndConn(res, {}, pooled.get())); // an open one is left as it is
}

TEST_F(DMFixture, CheckAndConnTakesTheConnectionValuesOfAppVar)
{
    TAppVar var;
    var.DBHost = QStringLiteral("10.1.1.1,1533");
    var.DBUser = QStringLiteral("kv");
    var.DBPwd = QStringLiteral("p");
    var.DBName = QStringLiteral("kvdb2");
    // The global points at a local variable, so it is cleared again below before var goes out of
    // scope.
    AppVar = &var;
    auto pooled = bo.NewConnection();
    QString res;
    EXPECT_TRUE(dm.CheckAndConn(res, pooled.get())) << res.toStdString();
    AppVar = nullptr;
    EXPECT_EQ(bo.LastLogin(), QStringLiteral("10.1.1.1,1533|kv|kvdb2"));
}

TEST_F(DMFixture, StatementsAreLoggedOnlyWithTheirSwitchesAndWithoutSecrets)
{
    testsupport::LogCapture log;
    // Kept to be restored, as the switch is a global that other tests share.
    const bool oldDetail = DetailLogSwitch;
    DetailLogSwitch = true;
    QString res;
    SqlLogSwitch = false;
    // Runs with the statement switch off; its text must not show up in the log.
    EXPECT_TRUE(dm.SqlExec(res, QStringLiteral("update t_item set memo='quiet'")));
    SqlLogSwitch = true;
    // The statement is logged, but with the value of the token masked.
    EXPECT_TRUE(dm.SqlExec(res, QStringLiteral("update t_item set memo='{\"access_token\":\"tok123\"}'")));
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("update t_none set x=1")));
    SqlLogSwitch = false;
    DetailLogSwitch = oldDetail;
    const QString text = log.Text();
    EXPECT_FALSE(text.contains(QStringLiteral("quiet")));
    EXPECT_TRUE(text.contains(QStringLiteral("[DM]SqlExec：update t_item set memo=")));
    EXPECT_FALSE(text.contains(QStringLiteral("tok123")));
    // The log keeps the driver's prefix, which the text for the caller loses to a tag, and the
    // failed statement follows on a new line.
    EXPECT_TRUE(text.contains(QStringLiteral("[DM]SqlExec ERRO：[FreeTDS][SQL Server]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nupdate t_none set x=1")));
}

TEST_F(DMFixture, ThreadsSharingTheMainConnectionTakeTurns)
{
    bo.Seed(QStringLiteral("create table t_n(n int)"));
    std::vector<std::thread> threads;
    // Atomic, because all four threads count into it.
    std::atomic<int> failed{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                QString res;
                // t * 100 + i gives each insert its own number, up to 3 * 100 + 24 = 324. The
                // count that follows must be at least 1, since the thread's own row is in; -1
                // would be a failed query.
                if (!dm.SqlExec(res, QStringLiteral("insert into t_n values(%1)").arg(t * 100 + i)) ||
                    dm.SqlCount(QStringLiteral("select * from t_n")) < 1)
                    ++failed;
                // True for i = 0, 10 and 20, which makes three drops per thread and twelve in all.
                if (i % 10 == 0) {
                    // Dropped between statements, so every thread's next check has to reconnect; a drop in
                    // the middle of a statement fails that statement, as a real network would.
                    std::lock_guard<std::recursive_mutex> g(dm.FDConnection().Lock());
                    bo.DropConnections();
                }
            }
        });
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failed, 0);
    // 4 threads with 25 inserts each: no row is lost to a reconnect and none is entered twice.
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t_n")), 100);
}

// ---- the local SQLite file -------------------------------------------------------------------------

TEST(DMSqlite, ARelativeNameOpensTheFileInTheProgramFolder)
{
    testsupport::TempProgramDir dir;
    {
        // Ends with its block, so the file is closed before the module opens it.
        SqliteConnection seed;
        seed.AddParam(QStringLiteral("Database"), dir.File(QStringLiteral("99999.dat")));
        QString erro;
        ASSERT_TRUE(seed.Open(erro));
        ASSERT_EQ(seed.Exec(QStringLiteral("create table T_UPList(up_id int, up_sql text)"), erro), TAnswer::Done);
    }
    TDM dm;
    QString res;
    ASSERT_TRUE(dm.SQLiteConn(res, QStringLiteral("99999.dat"))) << res.toStdString();
    // The relative name has become a full path in the program folder, so the working directory
    // does not matter.
    EXPECT_EQ(dm.FSqliteConn().Params(),
              QStringList({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + dir.File("99999.dat"),
                           QStringLiteral("LockingMode=normal")}));
    EXPECT_TRUE(dm.TableExists(QStringLiteral("T_UPList"), &dm.FSqliteConn()));
    EXPECT_FALSE(dm.TableExists(QStringLiteral("T_Other"), &dm.FSqliteConn()));
    // An empty name counts as absent and does not match whatever is there.
    EXPECT_FALSE(dm.TableExists(QString(), &dm.FSqliteConn()));
    EXPECT_TRUE(dm.FieldExists(QStringLiteral("T_UPList"), QStringLiteral("up_id"), &dm.FSqliteConn()));
    EXPECT_FALSE(dm.FieldExists(QStringLiteral("T_UPList"), QStringLiteral("up_name"), &dm.FSqliteConn()));
    EXPECT_FALSE(dm.FieldExists(QStringLiteral("T_UPList"), QString(), &dm.FSqliteConn()));
    EXPECT_TRUE(dm.SqlExec(res, QStringLiteral("insert into T_UPList values(1,'select 1')"), &dm.FSqliteConn()));
    // Without a field name the first column is returned.
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select up_sql from T_UPList"), QVariant(), QString(), &dm.FSqliteConn()),
              QVariant(QStringLiteral("select 1")));
}

TEST(DMSqlite, AMissingFileIsNamed)
{
    testsupport::TempProgramDir dir;
    TDM dm;
    QString res;
    // By default SQLite creates a file that is missing, so a mistyped name could pass for an empty
    // database unless the module looks first.
    EXPECT_FALSE(dm.SQLiteConn(res, QStringLiteral("12345.dat")));
    EXPECT_EQ(res, QStringLiteral("数据文件不存在") + dir.File(QStringLiteral("12345.dat")));
    // A folder where the file should be is not a data file either.
    QDir().mkpath(dir.File(QStringLiteral("data/54321.dat")));
    // An absolute path is used as it stands.
    EXPECT_FALSE(dm.SQLiteConn(res, dir.File(QStringLiteral("data/54321.dat"))));
    EXPECT_TRUE(res.startsWith(QStringLiteral("数据文件不存在")));
}

TEST(DMSqlite, AFileThatIsNotADatabaseFailsOnFirstUse)
{
    testsupport::TempProgramDir dir;
    // Large enough for a page, but without the header that SQLite expects.
    dir.WriteFile(QStringLiteral("bad.dat"), QByteArray(4096, 'x'));
    TDM dm;
    QString res;
    // The result is left open on purpose: SQLite may read the header only when the file is first
    // used, so opening can still succeed.
    dm.SQLiteConn(res, QStringLiteral("bad.dat"));
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("create table t(a int)"), &dm.FSqliteConn()));
    // The tag shows that the failure was reported by the statement.
    EXPECT_TRUE(res.startsWith(QStringLiteral("[执行]"))) << res.toStdString();
}
