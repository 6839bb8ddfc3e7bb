#include "tests/support/FakeBackOffice.h"
#include "foundation/JSONHelperUtil.h"
#include "sync/ColumnWidthsUtil.h"
#include "sync/DMUnit.h"
#include "tests/support/FakeBackOfficeData.h"
#include "tests/support/FakeBackOfficeOwnWork.h"
#include "tests/support/FakeBackOfficeShapes.h"
#include "tests/support/TestSupport.h"

#include <chrono>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <thread>

using namespace vantora;
using testsupport::FakeBackOffice;

namespace {

// The members are built in the order they are declared: `bo` takes the address of `clock`, and
// `dm` takes a connection from `bo`. They are destroyed in reverse, so the data module goes before
// the back office and the clock goes last. Reordering the declarations would break both.
class BackOfficeFixture : public ::testing::Test
{
protected:
    // The checks here are EXPECT and not ASSERT because GoogleTest's fatal assertions return from
    // the function, which a constructor does not allow. A failed connection is therefore reported,
    // and the test body still runs.
    BackOfficeFixture()
        : bo(&clock)
        , dm(bo.NewConnection(), nullptr)
    {
        // The tests count on exactly this row: item A1 with quantity 3 and with memo and date
        // null. Changing it shifts the expected sums and counts further down.
        bo.Seed(
            QStringLiteral("create table t_stock(item_id varchar(20), qty int, memo varchar(20), upd_date datetime);"
                           "insert into t_stock values('A1',3,null,null);"));
        QString res;
        EXPECT_TRUE(
            dm.SQLServerConn(res, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")));
    }
    // Folds success and message into one string, so a single comparison checks both that a batch
    // was refused and in which words. The result is "ok" on success and otherwise the error text
    // with the data module's prefix.
    QString Exec(const QString &aSql)
    {
        QString res;
        return dm.SqlExec(res, aSql) ? QStringLiteral("ok") : res;
    }

    // Time stands still at this moment, so a statement that writes `getdate()` can be compared
    // with an exact value.
    testsupport::FakeClock clock{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))};
    FakeBackOffice bo;
    TDM dm;
};

} // namespace

TEST_F(BackOfficeFixture, IfNotExistsInsertsOnlyWhenAbsent)
{
    // The same batch is sent twice. The first run finds no B2 and inserts it; the second finds it
    // and does nothing, yet must still succeed. A count of 1 afterwards shows that the condition
    // was evaluated anew.
    const QString sql = QStringLiteral("if not exists(select 1 from t_stock where item_id='B2') "
                                       "insert into t_stock(item_id,qty) values('B2',1)");
    EXPECT_EQ(Exec(sql), QStringLiteral("ok"));
    EXPECT_EQ(Exec(sql), QStringLiteral("ok"));
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t_stock where item_id='B2'")), 1);
}

TEST_F(BackOfficeFixture, ABatchRunsEveryStatementAndAQueryReturnsItsFirstSelect)
{
    // The first two statements are divided by nothing but a blank, the last two by a semicolon,
    // and both forms must be split. A1 goes from 3 to 4, C3 comes in with 5, and the delete then
    // removes C3 because its quantity is 5.
    EXPECT_EQ(Exec(QStringLiteral("update t_stock set qty=qty+1 where item_id='A1' "
                                  "insert into t_stock(item_id,qty) values('C3',5); delete from t_stock where qty=5")),
              QStringLiteral("ok"));
    // The sum is 4 because A1 alone is left from the batch above. The update in front of the
    // select gives no rows, so the value must come from the select that follows it.
    EXPECT_EQ(
        dm.SqlValue(QStringLiteral("update t_stock set memo='m' select isnull(sum(qty),0) from t_stock"), 0).toInt(),
        4);
    // Shows that the update in the previous batch really ran and was not skipped on the way to its
    // select.
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select memo from t_stock"), QString()).toString(), QStringLiteral("m"));
}

TEST_F(BackOfficeFixture, IsnullGetdateRightAndDboFunctionsRunTheirEquivalents)
{
    // A dbo function has to be registered under its name and number of arguments before a batch
    // calls it; an unregistered one is reported as an unknown shape.
    bo.AddFunction(QStringLiteral("f_stock_key"), 2, [](const QVariantList &a) {
        return QVariant(a[0].toString() + QLatin1Char('-') + a[1].toString());
    });
    // Nests the pieces on purpose: memo is null, so `isnull` gives 'none' and the function returns
    // "A1-none". The where clause holds because the last character of 'A1' is '1'.
    EXPECT_EQ(Exec(QStringLiteral("update dbo.t_stock set memo=dbo.f_stock_key(item_id, isnull(memo,'none')), "
                                  "upd_date=getdate() where right(item_id,1)='1'")),
              QStringLiteral("ok"));
    TKvMemTable q;
    QString res;
    ASSERT_TRUE(dm.SqlOpen(res, q, QStringLiteral("select memo, upd_date from t_stock"))) << res.toStdString();
    EXPECT_EQ(q.Value(0, 0).toString(), QStringLiteral("A1-none"));
    // The stored date is the fixture's fixed clock, which shows that `getdate()` does not read the
    // machine's time.
    EXPECT_EQ(q.Value(0, 1).value<TDateTime>(), TDateTime::FromDate(QDate(2024, 5, 6), QTime(7, 8, 9)));
}

TEST_F(BackOfficeFixture, TextsJoinedBesideALiteralCastAndCharindexRunAsOnTheServer)
{
    // The number must become text before it is joined: 'A1', a blank and '3' give "A1 3". Were the
    // plus taken as arithmetic, the result would be a number.
    EXPECT_EQ(
        dm.SqlValue(QStringLiteral("select cast(item_id+' '+cast(qty as varchar(10)) as varchar(255)) from t_stock"),
                    QString())
            .toString(),
        QStringLiteral("A1 3"));
    // charindex ignores case like the server's default collation; a null side gives null.
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t_stock where charindex(',a1,',','+item_id+',')>0")), 1);
    // The commas around both sides make this a search for a whole item: ',a,' does not occur in
    // ',A1,', although the letter alone would.
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t_stock where charindex(',a,',','+item_id+',')>0")), 0);
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t_stock where charindex('x',','+memo+',') is null")), 1);
}

TEST_F(BackOfficeFixture, ServerErrorsCarryTheDriverPrefix)
{
    QString res;
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("insert into t_none(a) values(1)")));
    // The prefix comes from the data module, and the text after it is SQLite's own wording, passed
    // on unchanged for a table that does not exist.
    EXPECT_EQ(res, QStringLiteral("[执行]no such table: t_none"));
}

TEST_F(BackOfficeFixture, UnknownShapesFailLoudly)
{
    // Some entries are syntax the substitute does not translate, others are well-formed calls of
    // functions or procedures nobody registered. Teaching the substitute one of these shapes means
    // taking its entry out of this list.
    const char *shapes[] = {
        "select top 1 * from t_stock",
        "select * from t_stock with(nolock)",
        "declare @n int",
        "exec dbo.p_unknown 1",
        "select len(item_id) from t_stock",
        "select dbo.f_missing(1)",
        "select item_id+memo from t_stock where patindex('%a%',item_id)>0",
        "select N'x'",
        "select [item_id] from t_stock",
        "select 1 -- note",
        "set nocount on",
        "if 1=1 select 1",
        "select * from dbo.fn_unknown(1) a",
        "begin select 1",
        "create table t_x(a int identity(1,1))",
    };
    for (const char *s : shapes) {
        QString res = QStringLiteral("ok");
        // This macro demands exactly one non-fatal failure whose text holds the given words, so a
        // shape that passes silently fails the test, and so does one that reports twice. The
        // failure is caught here and does not count against the test itself.
        EXPECT_NONFATAL_FAILURE(res = Exec(QString::fromUtf8(s)), "does not know this T-SQL shape");
        // Besides failing the running test, the batch must hand an error back to its caller, so
        // that code under test does not carry on as if the statement had run.
        EXPECT_TRUE(res.startsWith(QStringLiteral("[FakeBackOffice]unknown T-SQL shape"))) << s;
    }
}

namespace {

class ClientTablesFixture : public BackOfficeFixture
{
protected:
    // The base class has already seeded `t_stock` and connected when this runs, so the client's
    // tables are added beside it and are seen by the open connection.
    ClientTablesFixture() { testsupport::CreateClientTables(bo); }
};

} // namespace

TEST_F(ClientTablesFixture, EveryClientTableIsCreatedFromItsSource)
{
    for (const char *t : {"ecp_t_system", "ecp_t_trans_record", "ecp_t_shop", "ecp_t_store", "ecp_t_pickup_site",
                          "ecp_t_item_category", "ecp_t_item_classify", "ecp_t_item_info", "ecp_t_item_cls_map",
                          "ecp_t_order", "ecp_t_order_detail", "ecp_t_order_pay", "ecp_t_express_info"}) {
        EXPECT_FALSE(testsupport::ClientTableSql(QString::fromLatin1(t)).isEmpty()) << t;
        EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from ") + QString::fromLatin1(t)), 0) << t;
    }
}

TEST_F(ClientTablesFixture, TextsCompareRegardlessOfCaseAndTrailingBlanks)
{
    // The merchant is stored in mixed case with two trailing blanks, so each comparison below
    // differs from it in case, in blanks or in both.
    EXPECT_EQ(Exec(QStringLiteral("insert into ecp_t_item_cls_map(soft_id,plat_id,mrch_id,shop_id,cls_no) "
                                  "values(1,16,'Mx01  ','s1','c1')")),
              QStringLiteral("ok"));
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select 1 from ecp_t_item_cls_map where mrch_id='MX01'")), 1);
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select 1 from ecp_t_item_cls_map where isnull(mrch_id,'')='mx01 '")), 1);
    // 'c1' is in the list once case is ignored, so the negated test leaves no row. This covers
    // `in` under a `not`, beside the plain comparison and the one through `isnull`.
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select 1 from ecp_t_item_cls_map where not(cls_no in ('C1','c2'))")), 0);
    // The key holds regardless of case too, as on the server.
    QString res;
    // The numbers are the same and the texts differ from the stored ones in case and trailing
    // blanks alone, so this is the same key and must be refused.
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("insert into ecp_t_item_cls_map(soft_id,plat_id,mrch_id,shop_id,"
                                                "cls_no) values(1,16,'MX01','S1','C1')")));
}

TEST_F(ClientTablesFixture, DateColumnsTakeTheClientsLiteralFormOnly)
{
    // The second placeholder has no quotes around it, so a case can put in a quoted date, a
    // function call or a bare null.
    const QString ins = QStringLiteral("insert into ecp_t_system(soft_id,sys_id,last_update) values(1,'%1',%2)");
    EXPECT_EQ(
        Exec(ins.arg(QStringLiteral("a"), SqlQuotedDateTime(TDateTime::FromDate(QDate(2024, 2, 3), QTime(4, 5, 6))))),
        QStringLiteral("ok"));
    EXPECT_EQ(Exec(ins.arg(QStringLiteral("b"), QStringLiteral("getdate()"))), QStringLiteral("ok"));
    EXPECT_EQ(Exec(ins.arg(QStringLiteral("c"), QStringLiteral("null"))), QStringLiteral("ok"));
    // A date written day first is not the form the client sends, so it has to be refused and not
    // read by guesswork.
    EXPECT_NE(Exec(ins.arg(QStringLiteral("d"), QStringLiteral("'03.02.2024'"))), QStringLiteral("ok"));
    // A datetime column begins at 1753-01-01, so this is the last day before its range: the form
    // is right and the value is not.
    EXPECT_NE(Exec(ins.arg(QStringLiteral("e"), QStringLiteral("'1752-12-31 00:00:00'"))), QStringLiteral("ok"));
    TKvMemTable q;
    QString res;
    ASSERT_TRUE(dm.SqlOpen(res, q, QStringLiteral("select last_update from ecp_t_system where sys_id='a'")));
    // Reads back the first insert to show that the value was kept to the second, and not just
    // accepted.
    EXPECT_EQ(q.Value(0, 0).value<TDateTime>(), TDateTime::FromDate(QDate(2024, 2, 3), QTime(4, 5, 6)));
}

TEST_F(BackOfficeFixture, BlocksProceduresAndTableFunctionsRunTheirStandIns)
{
    // The body is SQLite text in which ?1 stands for the first argument, so arguments are bound
    // and not pasted in. That is what lets the value with a quote below pass unharmed.
    bo.AddTableFunction(QStringLiteral("fn_stock_of"), 1,
                        QStringLiteral("select item_id, qty from t_stock where item_id=?1"));
    bo.AddProcedure(QStringLiteral("pr_add_stock"), 2,
                    QStringLiteral("insert into t_stock(item_id,qty) values(?1,?2)"));
    QVariantList seen;
    // A procedure can also be a function in C++. Returning false with a text in `aErro` makes the
    // statement fail, and the caller sees that text behind the usual prefix. `seen` is captured by
    // reference, so it must still exist when the procedure is called.
    bo.AddProcedure(QStringLiteral("pr_refuse"), 1,
                    [&seen](const QVariantList &a, const FakeBackOffice::TSqliteRun &, QString &aErro) {
                        seen = a;
                        aErro = QStringLiteral("refused");
                        return false;
                    });
    // A1 exists, so the first branch runs, with two calls that no semicolon divides, a doubled
    // quote and a negative number. Taking the wrong branch would empty the table and fail the
    // checks that follow.
    EXPECT_EQ(Exec(QStringLiteral("if exists(select 1 from t_stock where item_id='A1') begin "
                                  " exec pr_add_stock 'B''2',7 exec pr_add_stock 'C3',-1 end else begin "
                                  " delete from t_stock end")),
              QStringLiteral("ok"));
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select a.qty from dbo.fn_stock_of('B''2') a"), -1).toInt(), 7);
    // '00' joined with 'C3' ends in '00C3', which equals '00c3' regardless of case. A1 gives
    // '00A1' and the item with the quote gives its last four characters, so one row is left.
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select 1 from t_stock where right('00'+item_id,4)='00c3'")), 1);
    QString res;
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("exec pr_refuse 'x'")));
    EXPECT_EQ(res, QStringLiteral("[执行]refused"));
    // The procedure receives the value of the literal, without the quotes it was written in.
    EXPECT_EQ(seen, QVariantList{QStringLiteral("x")});
}

// The substitute keeps its translation per shape of batch: batches of one shape each run with
// their own literals, texts with quotes and Chinese text and numbers alike.
TEST_F(ClientTablesFixture, BatchesOfOneShapeEachRunWithTheirOwnLiterals)
{
    // The number is filled in first and the three texts together in one further call. Texts given
    // to `arg` together are replaced in one pass, so a percent sign with a digit inside one of
    // them would not be taken for a placeholder.
    const QString upsert = QStringLiteral(
        "if exists(select 1 from ecp_t_item_cls_map where soft_id=%1 and plat_id=16 and mrch_id=%2 and shop_id='s1' "
        "and cls_no=%3) update ecp_t_item_cls_map set category_name=%4 where soft_id=%1 and plat_id=16 and "
        "mrch_id=%2 and shop_id='s1' and cls_no=%3 else insert into ecp_t_item_cls_map(soft_id,plat_id,mrch_id,"
        "shop_id,cls_no,category_name) values(%1,16,%2,'s1',%3,%4)");
    // The fourth row has the key of the first, so it takes the update branch and replaces the
    // name. The others insert. The last has a negative number and a text made of digits, which
    // must stay apart from each other when literals are swapped into a kept translation.
    const struct
    {
        int SoftId;
        const char *Mrch, *Cls, *Name;
    } rows[] = {{1, "M1", "C1", "上衣"},
                {2, "M1", "C1", "O'Brien"},
                {1, "M2", "C1", "裤装"},
                {1, "M1", "C1", "鞋"},
                {-3, "M1", "12", "x"}};
    for (const auto &r : rows)
        EXPECT_EQ(
            Exec(upsert.arg(r.SoftId).arg(SqlQuoted(QString::fromUtf8(r.Mrch)), SqlQuoted(QString::fromUtf8(r.Cls)),
                                          SqlQuoted(QString::fromUtf8(r.Name)))),
            QStringLiteral("ok"));
    // Joins the whole table into one string, sorted in the inner select, so one comparison covers
    // every row. `group_concat` and the double bar are SQLite's, which this call takes
    // untranslated.
    const TKvMemTable t = bo.Rows(QStringLiteral(
        "select group_concat(soft_id||'/'||mrch_id||'/'||cls_no||'/'||category_name, ';') from (select * from "
        "ecp_t_item_cls_map order by soft_id, mrch_id)"));
    // Five batches leave four rows, because 鞋 has overwritten 上衣 under the key 1, M1, C1. A
    // translation run with an earlier batch's literals would show up here as a wrong or missing
    // row.
    EXPECT_EQ(t.Value(0, 0).toString(), QStringLiteral("-3/M1/12/x;1/M1/C1/鞋;1/M2/C1/裤装;2/M1/C1/O'Brien"));
    // A query of one shape gives each batch its own rows.
    for (const char *mrch : {"M1", "M2", "M3"})
        EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from ecp_t_item_cls_map where mrch_id=") +
                              SqlQuoted(QString::fromLatin1(mrch)) + QStringLiteral(" and soft_id>0")),
                  QByteArray(mrch) == "M3" ? 0 : (QByteArray(mrch) == "M1" ? 2 : 1))
            << mrch;
}

// The server refuses a value that does not fit its column, with its own words; texts are counted in
// bytes of GBK, and a character GBK cannot hold is stored as "?".
TEST_F(BackOfficeFixture, ValuesThatDoNotFitTheirColumnsAreRefusedAsTheServerRefusesThem)
{
    ASSERT_EQ(Exec(QStringLiteral("create table t_fit(k int not null primary key, t varchar(4), c char(2), "
                                  "w nvarchar(2), i int, b bigint, s smallint, f bit, d decimal(5,2))")),
              QStringLiteral("ok"));
    const QString truncated = QStringLiteral("[执行]String or binary data would be truncated.");
    // `Values` begins in the middle of the statement: it names the column, closes the list and
    // gives the values, so each case picks the column it tests. Each case also has its own key, so
    // a refusal cannot come from an earlier row.
    struct TCase
    {
        const char *Name;
        QString Values; // after "k,"
        QString Result;
    };
    // The same fault has different words by type and by how the value was written: 3000000000 is
    // past 2147483647, but the quoted text and the bare number get different messages. For
    // decimal(5,2), 999.994 rounds to 999.99 and fits, while 999.996 rounds to 1000.00, which
    // needs six digits. A NUL or a lone surrogate half cuts the batch short, so the literal is
    // left open and the message quotes what came before the cut; the surrogate cases add a second
    // message on a line of its own.
    const TCase cases[] = {
        {"text that fits", QStringLiteral("t) values(1,'abcd')"), QStringLiteral("ok")},
        {"text too long", QStringLiteral("t) values(2,'abcde')"), truncated},
        {"trailing blanks are dropped", QStringLiteral("t) values(3,'abcd   ')"), QStringLiteral("ok")},
        {"two Chinese characters are four bytes", QStringLiteral("t) values(4,'路路')"), QStringLiteral("ok")},
        {"three are six", QStringLiteral("t) values(5,'路路路')"), truncated},
        {"char", QStringLiteral("c) values(6,'abc')"), truncated},
        {"nvarchar counts characters", QStringLiteral("w) values(7,'路路')"), QStringLiteral("ok")},
        {"nvarchar too long", QStringLiteral("w) values(8,'路路路')"), truncated},
        {"int from a text", QStringLiteral("i) values(10,' 12 ')"), QStringLiteral("ok")},
        {"int from a word", QStringLiteral("i) values(11,'x1')"),
         QStringLiteral("[执行]Conversion failed when converting the varchar value 'x1' to data type int.")},
        {"int from a large text", QStringLiteral("i) values(12,'3000000000')"),
         QStringLiteral("[执行]The conversion of the varchar value '3000000000' overflowed an int column.")},
        {"int from a large number", QStringLiteral("i) values(13,3000000000)"),
         QStringLiteral("[执行]Arithmetic overflow error converting expression to data type int.")},
        {"smallint", QStringLiteral("s) values(14,40000)"),
         QStringLiteral("[执行]Arithmetic overflow error converting expression to data type smallint.")},
        {"bigint from a number text", QStringLiteral("b) values(15,'9007199254740993')"), QStringLiteral("ok")},
        {"bigint from a word", QStringLiteral("b) values(16,'abc')"),
         QStringLiteral("[执行]Error converting data type varchar to bigint.")},
        {"bigint past its range", QStringLiteral("b) values(17,'99999999999999999999')"),
         QStringLiteral("[执行]Error converting data type varchar to bigint.")},
        {"bit from True", QStringLiteral("f) values(18,'True')"), QStringLiteral("ok")},
        {"bit from a word", QStringLiteral("f) values(19,'yes')"),
         QStringLiteral("[执行]Conversion failed when converting the varchar value 'yes' to data type bit.")},
        {"decimal that fits", QStringLiteral("d) values(20,999.994)"), QStringLiteral("ok")},
        {"decimal rounded past its precision", QStringLiteral("d) values(21,999.996)"),
         QStringLiteral("[执行]Arithmetic overflow error converting numeric to data type numeric.")},
        {"decimal from a long text", QStringLiteral("d) values(22,'1234.5')"),
         QStringLiteral("[执行]Arithmetic overflow error converting varchar to data type numeric.")},
        {"decimal from a word", QStringLiteral("d) values(23,'12.5x')"),
         QStringLiteral("[执行]Error converting data type varchar to numeric.")},
        {"a NUL inside a literal", QStringLiteral("t) values(24,'a") + QChar(0) + QStringLiteral("b')"),
         QStringLiteral("[执行]Unclosed quotation mark after the character string 'a'.")},
        // FreeTDS's conversion of the batch stops at a lone half: the server gets it cut there.
        {"a lone surrogate half inside a literal",
         QStringLiteral("t) values(25,'a") + QChar(0xD83D) + QStringLiteral("b')"),
         QStringLiteral("[执行]Unclosed quotation mark after the character string 'a'.\n[执行]"
                        "Error converting characters into server's character set. Some character(s) could not "
                        "be converted")},
        {"a low half alone", QStringLiteral("t) values(26,'") + QChar(0xDE00) + QStringLiteral("')"),
         QStringLiteral("[执行]Unclosed quotation mark after the character string ''.\n[执行]"
                        "Error converting characters into server's character set. Some character(s) could not "
                        "be converted")},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Exec(QStringLiteral("insert into t_fit(k,") + c.Values), c.Result) << c.Name;
    // Key 1 was stored as 'abcd' by the first case. The read after this one shows that the refused
    // update left the old text in place.
    EXPECT_EQ(Exec(QStringLiteral("update t_fit set t='abcdef' where k=1")), truncated) << "an update too";
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select t from t_fit where k=1"), QString()).toString(),
              QStringLiteral("abcd"));

    // This character lies outside the basic plane, so a QString holds it as two halves. Each
    // becomes a one-byte "?", and with two bytes for 路 the text fills varchar(4) exactly.
    const QString face = QString::fromUcs4(U"\U0001F600");
    ASSERT_EQ(Exec(QStringLiteral("insert into t_fit(k,t) values(30,'") + face + QStringLiteral("路')")),
              QStringLiteral("ok"));
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select t from t_fit where k=30"), QString()).toString(),
              QStringLiteral("??路"))
        << "each half of a pair is a '?'";
}

namespace {

// A connection of its own to the substitute, for the kind of each failure.
std::unique_ptr<IConnection> OpenTo(FakeBackOffice &aBo)
{
    // Going past the data module gives the caller the raw message and the kind of the answer, such
    // as `DuplicateKey`, which the data module's true or false does not show. The parameter is set
    // before `Open`.
    auto c = aBo.NewConnection();
    c->AddParam(QStringLiteral("DriverID"), QStringLiteral("MSSQL"));
    QString erro;
    EXPECT_TRUE(c->Open(erro)) << erro.toStdString();
    return c;
}

// On a bare connection the server's messages carry this prefix, where the data module's tests
// expect its own.
const QString kServer = QStringLiteral("[FreeTDS][SQL Server]");

} // namespace

// A literal written into a column is converted from what it was written as, a quoted text or a
// bare number, as the server converts it: what the server refuses is refused in its words, and a
// key is the same key regardless of case, width and trailing blanks.
TEST(FakeBackOfficeConversion, LiteralsAreConvertedAsTheServerConvertsThem)
{
    // The tables below leave their primary key unnamed, so the name in this message is the one the
    // substitute forms from the table: PK_ and the table's name.
    const QString duplicate = QStringLiteral("Violation of PRIMARY KEY constraint 'PK_t_v'. Cannot insert duplicate "
                                             "key in object 'dbo.t_v'.");
    // The last two members have defaults, so a case that is stored can stop after `Stored`. An
    // empty `Stored` means refusal, so this table cannot describe a stored empty text.
    struct TCase
    {
        const char *Type;
        QString Before; // a row already stored, or empty
        QString Value;  // as written in the statement
        QString Stored; // read back; empty: refused
        QString Refusal = {};
        TAnswer Kind = TAnswer::Refused;
    };
    const TCase cases[] = {
        {"int", {}, "'12.5'", {}, "Conversion failed when converting the varchar value '12.5' to data type int."},
        {"int", {}, "'1e3'", {}, "Conversion failed when converting the varchar value '1e3' to data type int."},
        {"int", {}, "12.5", "12"},
        {"int", {}, "-7.9", "-7"},
        {"int", {}, "' -12 '", "-12"},
        {"decimal(5,2)", {}, "'1e2'", {}, "Error converting data type varchar to numeric."},
        {"decimal(5,2)", {}, "1.005", "1.01"},
        {"decimal(5,2)", {}, "'1.005'", "1.01"},
        {"decimal(5,2)", {}, "-1.005", "-1.01"},
        {"decimal(5,2)", {}, "'2.675'", "2.68"},
        {"decimal(5,2)", {}, "1.004", "1"},
        {"decimal(5,2)", {}, "999.995", {}, "Arithmetic overflow error converting numeric to data type numeric."},
        {"decimal(5,0)", {}, "'99999.5'", {}, "Arithmetic overflow error converting varchar to data type numeric."},
        {"datetime",
         {},
         "'2024-02-30 00:00:00'",
         {},
         "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."},
        {"datetime", {}, "'2024-02-29 23:59:59'", "2024-02-29 23:59:59"},
        {"bigint",
         {},
         "9223372036854775808",
         {},
         "Arithmetic overflow error converting expression to data type bigint."},
        {"bigint", {}, "'9223372036854775808'", {}, "Error converting data type varchar to bigint."},
        {"bigint", {}, "9223372036854775807", "9223372036854775807"},
        {"bigint", {}, "-9223372036854775808", "-9223372036854775808"},
        {"varchar(4)", "'A'", QStringLiteral("'\uFF21'"), {}, duplicate, TAnswer::DuplicateKey},
        {"varchar(4)", "'a'", QStringLiteral("'\uFF21'"), {}, duplicate, TAnswer::DuplicateKey},
        {"varchar(4)", "'A B'", QStringLiteral("'a\u3000b'"), {}, duplicate, TAnswer::DuplicateKey},
        {"varchar(4)", "'ab'", "'AB  '", {}, duplicate, TAnswer::DuplicateKey},
        {"varchar(4)", "'A'", "'B'", "B"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Type) + " " + c.Value.toStdString());
        // A new back office for each case, because they all create `t_v`, each with its own column
        // type.
        FakeBackOffice bo;
        const auto conn = OpenTo(bo);
        QString erro;
        // Each call writes its message into the shared `erro`, so the text must be compared before
        // the next statement runs.
        const auto run = [&](const QString &aSql) {
            return conn->Exec(aSql, erro);
        };
        const TAnswer done = TAnswer::Done;
        // The key is `v`, the column under test, and not `k`. Two rows with different `k`
        // therefore collide on the converted value alone.
        ASSERT_EQ(run(QStringLiteral("create table t_v(k int, v %1 primary key)").arg(QLatin1String(c.Type))), done)
            << erro.toStdString();
        if (!c.Before.isEmpty()) {
            ASSERT_EQ(run(QStringLiteral("insert into t_v(k,v) values(1,") + c.Before + QLatin1Char(')')), done)
                << erro.toStdString();
        }
        const TAnswer stored = run(QStringLiteral("insert into t_v(k,v) values(2,") + c.Value + QLatin1Char(')'));
        EXPECT_EQ(stored, c.Stored.isEmpty() ? c.Kind : done) << erro.toStdString();
        if (stored == done) {
            // Joining with an empty text makes SQLite give the value as text, so one string
            // comparison serves every type. A decimal loses its trailing zeros this way, which is
            // why 1.004 is expected as "1".
            EXPECT_EQ(bo.Rows(QStringLiteral("select v||'' from t_v where k=2")).Value(0, 0).toString(), c.Stored);
            // An update's set converts alike.
            EXPECT_EQ(run(QStringLiteral("update t_v set v=") + c.Value + QStringLiteral(" where k=2")), done)
                << erro.toStdString();
        } else {
            EXPECT_EQ(erro, kServer + c.Refusal);
            // Skipped where a row was stored beforehand: those refusals are about the key, and the
            // steps below check conversion.
            if (c.Before.isEmpty()) {
                // Leaves `v` null and gives the update a row to write to. Without a matching row
                // the update would have nothing to refuse.
                ASSERT_EQ(run(QStringLiteral("insert into t_v(k) values(3)")), done) << erro.toStdString();
                EXPECT_NE(run(QStringLiteral("update t_v set v=") + c.Value + QStringLiteral(" where k=3")), done);
                EXPECT_EQ(erro, kServer + c.Refusal) << "an update's set too";
                // With no column list the values go by the table's order, so the substitute has to
                // find the type of `v` by position.
                EXPECT_NE(run(QStringLiteral("insert into t_v values(4,") + c.Value + QLatin1Char(')')), done);
                EXPECT_EQ(erro, kServer + c.Refusal) << "an insert without its columns too";
            }
        }
    }
}

// The substitute keeps each connection's column types between literals: a type changed on another
// connection, or changed and then undone on the same one, converts the next literal as it stands.
TEST(FakeBackOfficeConversion, ALiteralIsConvertedByItsColumnsTypeAsItStandsNow)
{
    // Both connections work on the same tables, so a type changed through `b` has to reach what
    // `a` has kept.
    FakeBackOffice bo;
    const auto a = OpenTo(bo);
    const auto b = OpenTo(bo);
    QString erro;
    // Reads through the back office and not through `a` or `b`, so the check itself is not a
    // statement on either connection under test.
    const auto stored = [&](int aKey) {
        return bo.Rows(QStringLiteral("select v||'' from t_c where k=%1").arg(aKey)).Value(0, 0).toString();
    };
    ASSERT_EQ(a->Exec(QStringLiteral("create table t_c(k int, v int)"), erro), TAnswer::Done) << erro.toStdString();
    // While the column is an int, 1.005 is cut to 1. The same literal is used throughout, so a
    // change in the stored value can come from the column's type alone.
    ASSERT_EQ(a->Exec(QStringLiteral("insert into t_c(k,v) values(1,1.005)"), erro), TAnswer::Done)
        << erro.toStdString();
    EXPECT_EQ(stored(1), QStringLiteral("1"));
    ASSERT_EQ(b->Exec(QStringLiteral("alter table t_c alter column v decimal(5,2) null"), erro), TAnswer::Done)
        << erro.toStdString();
    // Sent on `a`, which did not make the change. If it still converted by the int it met before,
    // this would store 1 and not 1.01.
    ASSERT_EQ(a->Exec(QStringLiteral("insert into t_c(k,v) values(2,1.005)"), erro), TAnswer::Done)
        << erro.toStdString();
    EXPECT_EQ(stored(2), QStringLiteral("1.01")) << "changed on another connection";
    ASSERT_EQ(a->StartTransaction(erro), TAnswer::Done) << erro.toStdString();
    ASSERT_EQ(a->Exec(QStringLiteral("alter table t_c alter column v int null"), erro), TAnswer::Done)
        << erro.toStdString();
    // Makes `a` convert a literal while the column is an int again, so that the type it has met
    // last is the one the rollback is about to undo.
    ASSERT_EQ(a->Exec(QStringLiteral("insert into t_c(k,v) values(3,1.005)"), erro), TAnswer::Done)
        << erro.toStdString();
    // Takes back both the type change and row 3, so the column is decimal(5,2) again without a
    // further `alter`.
    EXPECT_EQ(a->Rollback(erro), TAnswer::Done) << erro.toStdString();
    ASSERT_EQ(a->Exec(QStringLiteral("insert into t_c(k,v) values(4,1.005)"), erro), TAnswer::Done)
        << erro.toStdString();
    EXPECT_EQ(stored(4), QStringLiteral("1.01")) << "changed and undone";
    // An update must follow the restored type too: 2.675 gives 2.68 by its written digits.
    ASSERT_EQ(a->Exec(QStringLiteral("update t_c set v='2.675' where k=4"), erro), TAnswer::Done) << erro.toStdString();
    EXPECT_EQ(stored(4), QStringLiteral("2.68"));
}

// A database whose collation compares by case or by width keeps keys apart that the default one
// takes as one; a unique index is judged by the same rule.
TEST(FakeBackOfficeConversion, KeysCompareByTheDatabasesCollation)
{
    const struct
    {
        const char *Collation;
        QString First, Second;
        bool Duplicate;
    } cases[] = {
        {"Chinese_PRC_CI_AS", "A", QStringLiteral("\uFF41"), true},
        {"Chinese_PRC_CS_AS", "A", "a", false},
        {"Chinese_PRC_CS_AS", "A", QStringLiteral("\uFF21"), true},
        {"Chinese_PRC_CI_AS_WS", "A", QStringLiteral("\uFF21"), false},
        {"Chinese_PRC_CI_AS_WS", "A", "a", true},
        {"Latin1_General_100_CI_AS_SC_UTF8", "A", QStringLiteral("\uFF41"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Collation) + " " + c.Second.toStdString());
        FakeBackOffice bo;
        const auto conn = OpenTo(bo);
        // Set before the table and its index are made, so the keys are judged by this collation
        // from the first row on.
        bo.SetCollation(QString::fromLatin1(c.Collation));
        QString erro;
        const TAnswer done = TAnswer::Done;
        ASSERT_EQ(conn->Exec(QStringLiteral("create table t_u(k int primary key, code varchar(4))"), erro), done);
        ASSERT_EQ(conn->Exec(QStringLiteral("create unique index ix_t_u_code on t_u(code)"), erro), done);
        ASSERT_EQ(conn->Exec(QStringLiteral("insert into t_u(k,code) values(1,'%1')").arg(c.First), erro), done);
        // The primary keys are 1 and 2, so a refusal can come from the unique index alone, and the
        // message must name that index and not a constraint.
        const TAnswer stored = conn->Exec(QStringLiteral("insert into t_u(k,code) values(2,'%1')").arg(c.Second), erro);
        EXPECT_EQ(stored, c.Duplicate ? TAnswer::DuplicateKey : done) << erro.toStdString();
        if (stored != done) {
            EXPECT_EQ(erro, kServer + QStringLiteral("Cannot insert duplicate key row in object 'dbo.t_u' with unique "
                                                     "index 'ix_t_u_code'."));
        }
    }
}

// The catalog answers the client's query before any table exists, and the texts are judged by the
// code page of the database's collation with the substitute's own converter.
TEST(FakeBackOfficeCollation, TextsAreKeptAndCountedInTheCollationsCodePage)
{
    const QString face = QString::fromUcs4(U"\U0001F600");
    const QString road = QStringLiteral("路");
    // `Text` is what the client sends and `Kept` what is read back, which differs where the code
    // page lacks a character.
    struct TCase
    {
        const char *Collation;
        int CodePage;
        QString Text;
        QString Kept; // empty: refused by varchar(6)
    };
    // The limit is six bytes. In code page 936, 路 takes two, so three fit and four do not. The
    // emoji becomes two "?" there, but one under a collation with SC, so two of them with two 路
    // need eight bytes in the first and six in the second. In UTF-8, 路 takes three bytes and the
    // emoji four: with "ab" it makes six, with 路 seven. Code page 1252 has no 路, so six of them
    // shrink to six "?".
    const TCase cases[] = {
        {"Chinese_PRC_CI_AS", 936, road.repeated(3), road.repeated(3)},
        {"Chinese_PRC_CI_AS", 936, road.repeated(4), QString()},
        {"Chinese_PRC_CI_AS", 936, face.repeated(2) + road, QStringLiteral("????") + road},
        {"Chinese_PRC_CI_AS", 936, face.repeated(2) + road.repeated(2), QString()},
        {"Chinese_PRC_90_CI_AS_SC", 936, face.repeated(2) + road.repeated(2), QStringLiteral("??") + road.repeated(2)},
        {"Latin1_General_100_CI_AS_SC_UTF8", 65001, road.repeated(2), road.repeated(2)},
        {"Latin1_General_100_CI_AS_SC_UTF8", 65001, road.repeated(3), QString()},
        {"Latin1_General_100_CI_AS_SC_UTF8", 65001, face + QStringLiteral("ab"), face + QStringLiteral("ab")},
        {"Latin1_General_100_CI_AS_SC_UTF8", 65001, face + road, QString()},
        {"Chinese_Taiwan_Stroke_CI_AS", 950, road.repeated(3), road.repeated(3)},
        {"Latin1_General_CI_AS", 1252, QStringLiteral("\u00e9").repeated(6), QStringLiteral("\u00e9").repeated(6)},
        {"Latin1_General_CI_AS", 1252, road.repeated(6), QStringLiteral("??????")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Collation) + " " + c.Text.toStdString());
        FakeBackOffice bo;
        bo.SetCollation(QString::fromLatin1(c.Collation));
        TDM dm(bo.NewConnection(), nullptr);
        QString res;
        ASSERT_TRUE(
            dm.SQLServerConn(res, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")));
        TKvMemTable cat;
        // Asked before any table exists, the query must succeed with no rows, and not fail.
        ASSERT_TRUE(dm.SqlOpen(res, cat, TColumnWidths::CatalogSql())) << res.toStdString();
        EXPECT_EQ(cat.RecordCount(), 0);
        ASSERT_TRUE(dm.SqlExec(res, QStringLiteral("create table ecp_t_fit(k int not null primary key, t varchar(6))")))
            << res.toStdString();
        ASSERT_TRUE(dm.SqlOpen(res, cat, TColumnWidths::CatalogSql())) << res.toStdString();
        // The table has two columns, but one row is expected: the catalog query lists the text
        // column and leaves out the int.
        ASSERT_EQ(cat.RecordCount(), 1);
        EXPECT_EQ(cat.Value(0, QStringLiteral("COLLATION_NAME")).toString(), QString::fromLatin1(c.Collation));
        EXPECT_EQ(cat.Value(0, QStringLiteral("CODE_PAGE")).toInt(), c.CodePage);
        const bool stored =
            dm.SqlExec(res, QStringLiteral("insert into ecp_t_fit(k,t) values(1,'") + c.Text + QStringLiteral("')"));
        // An empty `Kept` marks the case as one to be refused, so storing must succeed exactly
        // when it is not empty.
        EXPECT_EQ(stored, !c.Kept.isEmpty()) << res.toStdString();
        if (stored) {
            EXPECT_EQ(dm.SqlValue(QStringLiteral("select t from ecp_t_fit"), QString()).toString(), c.Kept);
        }
    }
}

// A key met twice is refused in the server's words and read as a key another session took, so an
// insert the data module retries is run once more there, and a statement refused for another
// reason is not.
TEST_F(BackOfficeFixture, AKeyMetTwiceIsRefusedAsTheServerRefusesIt)
{
    ASSERT_EQ(Exec(QStringLiteral("create table t_key(k int not null primary key, code varchar(8), memo varchar(2))")),
              QStringLiteral("ok"));
    ASSERT_EQ(Exec(QStringLiteral("create unique index ix_t_key_code on t_key(code)")), QStringLiteral("ok"));
    ASSERT_EQ(Exec(QStringLiteral("insert into t_key(k,code) values(1,'a')")), QStringLiteral("ok"));
    // Switched on after the table is set up; the loop then compares sizes, so what was recorded
    // earlier does not matter.
    bo.SetRecordBatches(true);
    // Each case fails for one reason: the first repeats the key 1 with a new code, the second has
    // a free key but a code equal to 'a' regardless of case, and the third has both free and a
    // memo of three characters for a width of two. `Runs` counts the first attempt too, so 2 means
    // one retry.
    const struct
    {
        const char *Name;
        const char *Sql;
        QString Result;
        int Runs;
    } cases[] = {
        {"primary key", "insert into t_key(k,code) values(1,'b')",
         QStringLiteral("[执行]Violation of PRIMARY KEY constraint 'PK_t_key'. Cannot insert duplicate key in object "
                        "'dbo.t_key'."),
         2},
        {"unique index", "insert into t_key(k,code) values(2,'A')",
         QStringLiteral("[执行]Cannot insert duplicate key row in object 'dbo.t_key' with unique index "
                        "'ix_t_key_code'."),
         2},
        {"another refusal", "insert into t_key(k,code,memo) values(3,'c','xyz')",
         QStringLiteral("[执行]String or binary data would be truncated."), 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The list grows from case to case, so the number of runs is the difference and not the
        // size.
        const qsizetype before = bo.Batches().size();
        QString res;
        EXPECT_FALSE(dm.SqlExecUpsert(res, QString::fromLatin1(c.Sql)));
        EXPECT_EQ(res, c.Result);
        EXPECT_EQ(bo.Batches().size() - before, c.Runs);
    }
}

TEST_F(ClientTablesFixture, TheCatalogShowsTheWidthsOfTheClientsTextColumns)
{
    TKvMemTable t;
    QString res;
    ASSERT_TRUE(dm.SqlOpen(res, t,
                           QStringLiteral("select column_name,data_type,character_maximum_length,"
                                          "character_octet_length from information_schema.columns where "
                                          "table_name='ecp_t_order' and column_name in ('receiver_addr','order_no')"
                                          " order by column_name")))
        << res.toStdString();
    // Sorted by name, `order_no` is row 0 and `receiver_addr` row 1, so the checks on row 1 below
    // are about the address.
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.Value(0, 0).toString(), QStringLiteral("order_no"));
    EXPECT_EQ(t.Value(1, 1).toString(), QStringLiteral("varchar"));
    EXPECT_EQ(t.Value(1, 3).toInt(), 200);
    // A widened column shows its new width, and takes what fits it.
    EXPECT_EQ(Exec(QStringLiteral("alter table ecp_t_order alter column receiver_addr varchar(400) null")),
              QStringLiteral("ok"));
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select character_octet_length from information_schema.columns where "
                                         "table_name='ecp_t_order' and column_name='receiver_addr'"),
                          0)
                  .toInt(),
              400);
    // 150 characters of two bytes each are 300 bytes: too many for the old 200, well within the
    // new 400. The insert succeeds only if the new width governs the check as well as the catalog.
    EXPECT_EQ(Exec(QStringLiteral("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,"
                                  "receiver_addr) values(7,16,'M','S',1,'O1','") +
                   QStringLiteral("路").repeated(150) + QStringLiteral("')")),
              QStringLiteral("ok"));
}

// A benchmark takes the substitute's own work out of the CPU time of the thread that pulled, so
// the work is counted on the thread that did it, and never as more than its wall time.
TEST_F(BackOfficeFixture, ItsOwnWorkIsCountedOnTheThreadThatDidIt)
{
    namespace fakebo = testsupport::fakebo;
    // Both counters run on from earlier work, the fixture's own set-up included, so the test keeps
    // starting values and compares differences.
    const qint64 wall0 = fakebo::TranslationNs();
    const qint64 cpu0 = fakebo::ThreadTranslationCpuNs();
    // Twenty batches make enough work for the clocks to show. A1 is there already and takes the
    // update branch; the other numbers are new and insert.
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(Exec(QStringLiteral("if exists(select 1 from t_stock where item_id='A%1') update t_stock set qty=%1 "
                                      "where item_id='A%1' else insert into t_stock(item_id,qty) values('A%1',%1)")
                           .arg(i)),
                  QStringLiteral("ok"));
    const qint64 cpu = fakebo::ThreadTranslationCpuNs() - cpu0;
    EXPECT_GT(cpu, 0);
    // Two clocks: their rates may differ by far less than a percent.
    EXPECT_LE(double(cpu), 1.01 * double(fakebo::TranslationNs() - wall0));
    // Starting at -1 keeps a thread that did nothing from passing: the first reading must be
    // exactly 0 and the second above it.
    qint64 otherCpu0 = -1, otherCpu = -1;
    std::thread other([&] {
        // Read before anything else on this thread, since connecting and running a statement are
        // work that would be counted.
        otherCpu0 = fakebo::ThreadTranslationCpuNs();
        // The second thread gets a data module and a connection of its own to the shared back
        // office, so `dm` is not used from two threads.
        TDM dm2(bo.NewConnection(), nullptr);
        QString res;
        EXPECT_TRUE(
            dm2.SQLServerConn(res, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")));
        EXPECT_TRUE(dm2.SqlExec(res, QStringLiteral("update t_stock set qty=9 where item_id='A1'")))
            << res.toStdString();
        otherCpu = fakebo::ThreadTranslationCpuNs();
    });
    // The thread writes its readings into local variables of this test, so it must have ended
    // before they are read.
    other.join();
    EXPECT_EQ(otherCpu0, 0) << "a new thread starts from nothing";
    EXPECT_GT(otherCpu, 0);
    // Nothing ran on this thread since `cpu` was taken, so the difference must be the same to the
    // nanosecond, although the same back office has worked in between.
    EXPECT_EQ(fakebo::ThreadTranslationCpuNs() - cpu0, cpu) << "the other thread's work is not this one's";
}

// The parts of the substitute's work too short to time are counted by samples of the thread's CPU
// clock: a sample in marked work counts as the innermost mark's kind, one outside as none.
TEST(FakeBackOfficeOwnWork, ASampleCountsAsTheInnermostMarksKind)
{
    using testsupport::fakebo::TOwnMark;
    testsupport::fakebo::TOwnWorkSampler sampler;
    // One limit for the whole test and not per wait, so a sampler that gives no samples ends the
    // test in about twenty seconds instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Being volatile, it keeps the compiler from dropping the additions. The loop has to burn CPU,
    // because the samples follow the thread's CPU clock, which stands still during a sleep.
    volatile qint64 spin = 0;
    // Asks the condition once more after the loop, so the result tells a condition met from a
    // deadline passed, and the ASSERT around it fails in the second case.
    const auto spinUntil = [&](const auto &aDone) {
        while (!aDone() && std::chrono::steady_clock::now() < deadline)
            spin = spin + 1;
        return aDone();
    };
    testsupport::fakebo::TOwnWorkSampler::TCounts marked;
    {
        const TOwnMark fit(TOwnMark::Fit);
        // Waits while the outer mark stands alone, so that samples of its own kind exist before
        // the inner one begins.
        ASSERT_TRUE(spinUntil([&] { return sampler.Taken().All >= 3; }));
        {
            // While this mark lives, samples must go to its kind and not to the outer one. At the
            // closing brace the outer mark is the innermost again.
            const TOwnMark collation(TOwnMark::Collation);
            ASSERT_TRUE(spinUntil([&] { return sampler.Taken().Own[TOwnMark::Collation] >= 3; }));
        }
        // Taken while the outer mark is still open. A reading after the brace could include
        // samples from outside and spoil the comparison of own and total.
        marked = sampler.Taken();
    }
    EXPECT_EQ(marked.OwnAll(), marked.All) << "every sample in marked work is the substitute's";
    EXPECT_GE(marked.Own[TOwnMark::Fit], 3);
    EXPECT_EQ(marked.Own[TOwnMark::Literal] + marked.Own[TOwnMark::Translation], 0);
    // Both marks have ended here. Three more samples must raise the total while the substitute's
    // own count stays where it was.
    ASSERT_TRUE(spinUntil([&] { return sampler.Taken().All >= marked.All + 3; }));
    EXPECT_EQ(sampler.Taken().OwnAll(), marked.OwnAll()) << "a sample outside is not";
}

TEST_F(BackOfficeFixture, AMaxTextColumnTakesAnyLengthWhetherCreatedOrAdded)
{
    ASSERT_EQ(Exec(QStringLiteral("create table t_max(k int not null primary key, m varchar(max), s varchar(2))")),
              QStringLiteral("ok"));
    // The client's way of adding a column: it looks in the system tables first. Column `n` is
    // missing, so the condition must hold and the `alter` run, or the insert below would meet an
    // unknown column.
    ASSERT_EQ(Exec(QStringLiteral("if not exists(select 1 from sysobjects a, syscolumns b where a.id=b.id and "
                                  "a.name='t_max' and b.name='n') alter table dbo.t_max add n nvarchar(max) null")),
              QStringLiteral("ok"));
    const QString longText(300, QLatin1Char('x'));
    // One argument fills both places, so 300 characters go into the column made with the table and
    // into the one added later.
    EXPECT_EQ(Exec(QStringLiteral("insert into t_max(k,m,n) values(1,'%1','%1')").arg(longText)), QStringLiteral("ok"));
    // Reading the text back shows that it was stored whole, and not cut to some width without an
    // error.
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select m from t_max where k=1"), 0).toString(), longText);
    // The widths beside them are kept to.
    EXPECT_EQ(Exec(QStringLiteral("insert into t_max(k,s) values(2,'abc')")),
              QStringLiteral("[执行]String or binary data would be truncated."));
}
