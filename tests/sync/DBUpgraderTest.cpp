/*
 * Runs the database upgrader against a fake back office, with upgrade scripts read from SQLite
 * files in data/ beside the program. 99999.dat holds the scripts common to all products and a
 * second file is named after the product code. Scripts newer than the stamp in ecp_t_system are
 * run, and the new stamp is stored once they have all succeeded. DBUpgraderTest writes small
 * script files and supplies its own callbacks for reading and storing the stamp, the
 * DBUpgraderRules tests check the static parsing helpers, and DBUpgraderShipped goes through
 * TAppDM with the shipped files. FakeBackOffice records the batches it receives, which is how the
 * tests see what was run.
 */
#include "sync/DBUpgraderUtil.h"

#include "foundation/JSONHelperUtil.h"
#include "sync/AppDMUtil.h"
#include "sync/AppVariableUtil.h"
#include "sync/DMUnit.h"
#include "sync/SqliteConnection.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

using namespace vantora;
using testsupport::FakeBackOffice;

namespace {

// One row of T_UPList. For VW, FN and PR the text begins at the object's name, and the upgrader
// puts create or alter in front of it; TB and XX texts are complete statements.
struct Script
{
    int Order;
    const char *Stamp, *Type, *Object, *Text;
};

// Writes data/<aName>.dat beside the program with the scripts given.
void WriteScripts(const testsupport::TempProgramDir &aDir, const QString &aName, const std::vector<Script> &aScripts)
{
    QDir().mkpath(aDir.File(QStringLiteral("data")));
    SqliteConnection c;
    c.AddParam(QStringLiteral("Database"), aDir.File(QStringLiteral("data/") + aName + QStringLiteral(".dat")));
    QString erro;
    // The table is dropped first so that a test can write the same file again as a later release.
    // The columns take the object before the type, the other way round from Script.
    QString sql = QStringLiteral("drop table if exists T_UPList; create table T_UPList(i_UpOrderNo int, "
                                 "s_Finally_UpTime varchar(20), s_UpFileNM varchar(100), s_UpObject varchar(100), "
                                 "s_UpType varchar(10), m_UpTxt text);");
    // The number goes in first, then the four texts in a single arg call. That call replaces its
    // markers in one pass, so a percent sign followed by a digit inside a script's text is not
    // taken for a marker.
    for (const Script &s : aScripts)
        sql += QStringLiteral("insert into T_UPList values(%1,%2,'f.sql',%3,%4,%5);")
                   .arg(s.Order)
                   .arg(SqlQuoted(QString::fromUtf8(s.Stamp)), SqlQuoted(QString::fromUtf8(s.Object)),
                        SqlQuoted(QString::fromUtf8(s.Type)), SqlQuoted(QString::fromUtf8(s.Text)));
    ASSERT_TRUE(c.Open(erro) && c.Exec(sql, erro) == TAnswer::Done) << erro.toStdString();
}

// The upgrader under test with its two stamp callbacks replaced by lambdas over DM, so a test can
// count the stores or make them fail. Member order matters: BO must exist before DM takes a
// connection from it, and DM before Upgrader refers to it.
class DBUpgraderTest : public ::testing::Test
{
protected:
    DBUpgraderTest()
        : DM(BO.NewConnection(), std::make_unique<SqliteConnection>())
        , Upgrader(
              DM,
              [this](const QString &aId, const QVariant &aDef) {
                  return DM.SqlValue(QStringLiteral("select sys_value from ecp_t_system where soft_id=1 and sys_id=") +
                                         SqlQuoted(aId),
                                     aDef);
              },
              [this](QString &aErro, const QString &aId, const QVariant &aValue, const QString &aName) {
                  // Counted before the failure switch is looked at, so Stores is the number of
                  // attempts, not of successes.
                  ++Stores;
                  if (StoreFails) {
                      aErro = QStringLiteral("[执行]disk full");
                      return false;
                  }
                  // The first upgrade finds no row and inserts it with its name; later ones change
                  // only the value.
                  return DM.SqlExec(aErro,
                                    QStringLiteral("if exists(select 1 from ecp_t_system where soft_id=1 and "
                                                   "sys_id=%1) update ecp_t_system set sys_value=%2 where "
                                                   "soft_id=1 and sys_id=%1 else insert into "
                                                   "ecp_t_system(soft_id,sys_id,sys_name,sys_value) values(1,%1,%3,%2)")
                                        .arg(SqlQuoted(aId), SqlQuoted(aValue.toString()), SqlQuoted(aName)));
              })
    {
        // EXPECT is used because a gtest ASSERT returns from the function with a value expression,
        // which a constructor does not allow.
        QString res;
        EXPECT_TRUE(DM.SQLServerConn(res, QStringLiteral("h"), QStringLiteral("sa"), QStringLiteral("pw"),
                                     QStringLiteral("kvdb")));
    }
    // Reads the table directly, so it shows what reached the database rather than what the
    // upgrader holds.
    QString Stamp()
    {
        return DM
            .SqlValue(QStringLiteral("select sys_value from ecp_t_system where soft_id=1 and sys_id='DBLastUpdateVer'"),
                      QString())
            .toString();
    }
    bool Exists(const char *aName)
    {
        return DM.SqlCount(QStringLiteral("select 1 from sysobjects where name=") +
                           SqlQuoted(QString::fromUtf8(aName))) > 0;
    }
    // Picks the schema changes out of all recorded batches. The CRLF test is needed for guarded
    // table scripts: they start with "if not exists", not with create or alter. A one-line update
    // is not picked up.
    QStringList Ddl() const
    {
        QStringList out;
        for (const QString &b : BO.Batches())
            if (b.startsWith(QLatin1String("create"), Qt::CaseInsensitive) ||
                b.startsWith(QLatin1String("alter"), Qt::CaseInsensitive) || b.contains(QLatin1String("\r\n")))
                out << b;
        return out;
    }

    testsupport::TempProgramDir Dir;
    testsupport::LogCapture Log;
    FakeBackOffice BO;
    TAppDM DM;
    int Stores = 0;
    bool StoreFails = false;
    TDBUpgrader Upgrader;
    QString Erro;
};

// Two batches, each behind its own existence check, so running the script again changes nothing.
// The second separator is in capitals with blanks around it, to show that such a line still counts
// as go.
const char *const kItemTable =
    "if not exists(select 1 from sysobjects where name='t_item')\r\n"
    "CREATE TABLE [dbo].[t_item]([item_no] [varchar](20) NOT NULL, [qty] [decimal](18,4) NULL,\r\n"
    "  CONSTRAINT [PK_t_item] PRIMARY KEY CLUSTERED ([item_no] ASC)) ON [PRIMARY]\r\n"
    "go\r\n"
    "if not exists(select 1 from sysobjects a, syscolumns b where a.id=b.id and "
    "a.name='t_item' and b.name='memo')\r\n"
    "  alter table dbo.t_item add memo varchar(max) null\r\n"
    "  GO  \r\n";

} // namespace

TEST_F(DBUpgraderTest, AFreshDatabaseGetsEveryScriptAndASecondRunChangesNothing)
{
    // The rows are written with order numbers 20, 10, 30. Run as written, the view would come
    // before the table it selects from.
    WriteScripts(Dir, QStringLiteral("99999"),
                 {{20, "ECP_261216_1010", "VW", "v_item",
                   "[dbo].[v_item]\r\nas select item_no, isnull(qty,0) as qty from t_item"},
                  {10, "ECP_261216_1000", "TB", "t_item", kItemTable},
                  {30, "ECP_261216_1020", "FN", "fn_qty",
                   "dbo.fn_qty(@a varchar(20)) returns table as return (select 1 as x)"}});
    WriteScripts(Dir, QStringLiteral("20101"),
                 {{10, "ECP_261216_1030", "PR", "pr_ecp_x", "pr_ecp_x @a int as begin select @a end"}});

    ASSERT_TRUE(Upgrader.DBUpgrader(QStringLiteral("20101"), 2, Erro)) << Erro.toStdString();
    EXPECT_TRUE(Exists("ecp_t_system"));
    EXPECT_TRUE(Exists("t_item"));
    EXPECT_TRUE(Exists("v_item"));
    EXPECT_TRUE(Exists("fn_qty"));
    EXPECT_TRUE(Exists("pr_ecp_x"));
    EXPECT_EQ(DM.SqlCount(QStringLiteral(
                  "select 1 from sysobjects a, syscolumns b where a.id=b.id and a.name='t_item' and b.name='memo'")),
              1);
    // The newest stamp of both files: 1030 from the product's file is later than 1020, the last
    // one in the common file.
    EXPECT_EQ(Stamp(), QStringLiteral("ECP_261216_1030"));
    const QStringList first = Ddl();
    // In order, the table script batch by batch without its go lines, objects made new.
    EXPECT_TRUE(first.contains(
        QStringLiteral("create view [dbo].[v_item]\r\nas select item_no, isnull(qty,0) as qty from t_item")));
    EXPECT_TRUE(first.contains(
        QStringLiteral("create function dbo.fn_qty(@a varchar(20)) returns table as return (select 1 as x)")));
    EXPECT_TRUE(first.contains(QStringLiteral("create procedure pr_ecp_x @a int as begin select @a end")));
    for (const QString &b : BO.Batches())
        EXPECT_FALSE(QRegularExpression(QStringLiteral("^\\s*go\\s*$"),
                                        QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption)
                         .match(b)
                         .hasMatch())
            << b.toStdString();

    const qsizetype before = BO.Batches().size();
    ASSERT_TRUE(Upgrader.DBUpgrader(QStringLiteral("20101"), 2, Erro)) << Erro.toStdString();
    EXPECT_EQ(Ddl(), first); // nothing ran again
    // Two runs but one store: a run that finds nothing newer leaves the stamp row alone.
    EXPECT_EQ(Stores, 1);
    EXPECT_GT(BO.Batches().size(), before); // the table check and the stamp were read
}

TEST_F(DBUpgraderTest, OnlyNewerScriptsRunAndExistingObjectsAreAltered)
{
    WriteScripts(Dir, QStringLiteral("99999"),
                 {{10, "ECP_261216_1000", "TB", "t_item", kItemTable},
                  {20, "ECP_261216_1010", "VW", "v_item", "v_item as select item_no from t_item"}});
    WriteScripts(Dir, QStringLiteral("20101"), {{10, "ECP_261216_1010", "XX", "", "update t_item set qty=0"}});
    ASSERT_TRUE(Upgrader.DBUpgrader(QStringLiteral("20101"), 2, Erro)) << Erro.toStdString();

    // The next release: a view changed, a script of the same stamp, and stamps of a year whose
    // ten digits no longer fit in 32 bits.
    WriteScripts(Dir, QStringLiteral("99999"),
                 {{10, "ECP_261216_1010", "TB", "t_never", "create table t_never(a int)"},
                  {20, "ECP_270105_0800", "vw", "v_item", "[v_item]\tas select item_no, qty from t_item"}});
    // The stored stamp is now ECP_261216_1010, which reads as 2612161010. t_never has the same
    // number and is passed over, while 2701050800 and 2701050801 are greater and run.
    WriteScripts(Dir, QStringLiteral("20101"), {{10, "ECP_270105_0801", "XX", "", "update t_item set qty=1"}});
    ASSERT_TRUE(Upgrader.DBUpgrader(QStringLiteral("20101"), 2, Erro)) << Erro.toStdString();
    EXPECT_FALSE(Exists("t_never"));
    // v_item was made by the first run, so this time the text gets alter instead of create. The
    // type in lower case is accepted, and the tab after the name is kept.
    EXPECT_TRUE(BO.Batches().contains(QStringLiteral("alter view [v_item]\tas select item_no, qty from t_item")));
    EXPECT_EQ(DM.SqlCount(QStringLiteral("select qty from v_item")), 0); // the view has the new column
    EXPECT_EQ(Stamp(), QStringLiteral("ECP_270105_0801"));
}

TEST_F(DBUpgraderTest, AFailingScriptStopsTheUpgradeAndKeepsTheStamp)
{
    // The middle script's first batch succeeds and its second fails, because t_item was already
    // made by script 10. The third script and the product's file must then not be reached.
    WriteScripts(
        Dir, QStringLiteral("99999"),
        {{10, "ECP_261216_1000", "TB", "t_item", kItemTable},
         {20, "ECP_261216_1010", "TB", "t_bad", "create table t_ok(a int)\r\ngo\r\ncreate table t_item(a int)"},
         {30, "ECP_261216_1020", "TB", "t_late", "create table t_late(a int)"}});
    WriteScripts(Dir, QStringLiteral("20101"), {{10, "ECP_261216_1030", "XX", "", "update t_item set qty=0"}});
    EXPECT_FALSE(Upgrader.DBUpgrader(QStringLiteral("20101"), 2, Erro));
    EXPECT_TRUE(Erro.startsWith(QStringLiteral("升级数据库表失败：[执行]"))) << Erro.toStdString();
    // Batches that ran before the failure stay in the database; the upgrade is not rolled back as
    // a whole.
    EXPECT_TRUE(Exists("t_ok"));
    EXPECT_FALSE(Exists("t_late"));
    // With no stamp stored, the next run starts again from the old one and repeats the scripts
    // that had succeeded, which is why table scripts guard themselves with existence checks.
    EXPECT_EQ(Stores, 0);
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("[DM] 升级数据库表失败：")));

    // Each type has its own message. Those for procedures and triggers quote the object column, so
    // the PR case names pr_ecp_soft_order_adapter although its text says pr_x; the others give no
    // name.
    const struct
    {
        const char *type, *object, *text, *head;
    } objects[] = {{"VW", "v", "v_bad as selec 1", "升级数据库视图失败："},
                   {"FN", "fn", "fn_dup() returns int as begin return 1 end", "升级数据库函数失败："},
                   {"PR", "pr_ecp_soft_order_adapter", "pr_x as bad", "升级过程“pr_ecp_soft_order_adapter”失败："},
                   {"TG", "tg_order", "tg_order on t_item for insert as", "升级触发器“tg_order”失败："},
                   {"XX", "", "update t_nowhere set a=1", "升级数据库失败："}};
    // Registers the names used by the FN, PR and TG texts as objects of another kind: in
    // sysobjects, U is a user table and V a view.
    BO.Seed(QStringLiteral("create table if not exists fake_sysobjects(name text primary key, xtype text);"
                           "insert into fake_sysobjects values('pr_x','U'),('tg_order','U'),('fn_dup','V');"));
    for (const auto &o : objects) {
        QString erro;
        // Called directly, so each type is tried without a data file and one failure does not hide
        // the next.
        EXPECT_FALSE(Upgrader.RunUpgradeScript(QString::fromUtf8(o.type), QString(), QString::fromUtf8(o.object),
                                               QString::fromUtf8(o.text), erro));
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8(o.head))) << erro.toStdString();
    }
}

TEST_F(DBUpgraderTest, MissingFilesPassOnlyForProductModelThree)
{
    // Neither file exists yet, and the message names the common one, so that is the file looked
    // for first. The same state passes with model 3.
    EXPECT_FALSE(Upgrader.DBUpgrader(QStringLiteral("20101"), 2, Erro));
    EXPECT_EQ(Erro, QStringLiteral("数据升级文件不存在：") + Dir.File(QStringLiteral("data/99999.dat")));
    EXPECT_TRUE(Upgrader.DBUpgrader(QStringLiteral("20101"), 3, Erro));

    // A common file with no scripts is enough to get past the first check, so the missing product
    // file is now the one reported.
    WriteScripts(Dir, QStringLiteral("99999"), {});
    EXPECT_FALSE(Upgrader.DBUpgrader(QStringLiteral("20101"), 1, Erro));
    EXPECT_EQ(Erro, QStringLiteral("数据升级文件不存在：") + Dir.File(QStringLiteral("data/20101.dat")));
    EXPECT_TRUE(Upgrader.DBUpgrader(QString(), 1, Erro)) << Erro.toStdString(); // no product: the common file only
}

TEST_F(DBUpgraderTest, AStampThatIsNotStoredOrAParameterTableThatIsNotMadeIsAFailure)
{
    WriteScripts(Dir, QStringLiteral("99999"), {{10, "ECP_261216_1000", "TB", "t_item", kItemTable}});
    WriteScripts(Dir, QStringLiteral("20101"), {{10, "ECP_261216_1030", "XX", "", "update t_item set qty=0"}});
    // The scripts themselves succeed here and only the callback fails; its text is appended to the
    // upgrader's own message.
    StoreFails = true;
    EXPECT_FALSE(Upgrader.DBUpgrader(QStringLiteral("20101"), 2, Erro));
    EXPECT_EQ(Erro, QStringLiteral("保存升级版本参数失败，[执行]disk full"));

    // The open link is dropped while the server is down, so the upgrade has to reconnect and
    // cannot. StoreFails is reset so that the error can only come from preparing the parameter
    // table.
    BO.SetDown(true);
    BO.DropConnections();
    StoreFails = false;
    EXPECT_FALSE(Upgrader.DBUpgrader(QStringLiteral("20101"), 2, Erro));
    EXPECT_TRUE(Erro.startsWith(QStringLiteral("升级时初始化参数表失败，数据库重连失败："))) << Erro.toStdString();
    EXPECT_TRUE(Log.Text().contains(QStringLiteral("创建配置参数表失败：")));
}

TEST(DBUpgraderRules, VersionStampsCompareByTheirTenDigits)
{
    // The date and time parts are joined into one number: ECP_211231_2359 becomes 2112312359. A
    // letter or a sign among the digits gives 0, which is older than any dated stamp, and a stamp
    // without a time gives only 261216, also below any ten-digit one.
    const struct
    {
        const char *stamp;
        qint64 want;
    } cases[] = {{"", 0},
                 {"   ", 0},
                 {"ECP_211231_2359", 2112312359},
                 {"ECP_261216_1000", 2612161000}, // beyond 32 bits: still later
                 {" ECP_261216_1000 ", 2612161000},
                 {"ECP_2612a6_1000", 0},
                 {"ECP_-12345_1000", 0},
                 {"ECP_261216", 261216}};
    for (const auto &c : cases)
        EXPECT_EQ(TDBUpgrader::VersionToInt(QString::fromUtf8(c.stamp)), c.want) << c.stamp;
    // The two stamps lie on either side of 2147483647, the largest signed 32-bit value. Held in 32
    // bits, 2201010000 would wrap to a negative number and the later stamp would count as the
    // older.
    EXPECT_GT(TDBUpgrader::VersionToInt(QStringLiteral("ECP_220101_0000")),
              TDBUpgrader::VersionToInt(QStringLiteral("ECP_211231_2359")));
}

TEST(DBUpgraderRules, ObjectNamesAreFoundWithSchemaBracketsAndParameters)
{
    // The schema is cut off, but a dot or a blank inside brackets belongs to the name:
    // [dbo].[fn.y] gives fn.y. Without brackets, the name ends at a blank, tab, line break or
    // opening parenthesis, and line breaks before it are skipped.
    const struct
    {
        const char *script, *want;
    } cases[] = {
        {"v_item as select 1", "v_item"},   {"fn_ecp_get_item_stock(@a int) returns table", "fn_ecp_get_item_stock"},
        {"dbo.fn_x (@a int)", "fn_x"},      {"[dbo].[v item]\r\nas select 1", "v item"},
        {"[dbo].[fn.y](@a int)", "fn.y"},   {"\r\n  pr_ecp_x\r\n@a int as", "pr_ecp_x"},
        {"tg_order\ton t_item", "tg_order"}};
    for (const auto &c : cases)
        EXPECT_EQ(TDBUpgrader::ObjectName(QString::fromUtf8(c.script)), QString::fromUtf8(c.want)) << c.script;
}

TEST(DBUpgraderRules, ScriptsSplitAtTheirGoLines)
{
    // A separator is a line holding only go, in any case and with blanks around it, so "goto x"
    // stays as text. Inside a batch, line ends come out as CRLF: "b\nc" becomes "b\r\nc". The last
    // go needs no line end after it.
    EXPECT_EQ(TDBUpgrader::SplitBatches(QStringLiteral("a\r\nGO\r\nb\nc\n go \ngoto x\r\n\r\ngO")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b\r\nc"), QStringLiteral("goto x")}));
    // Batches with nothing in them are left out, so a script made only of separators gives an
    // empty list.
    EXPECT_EQ(TDBUpgrader::SplitBatches(QStringLiteral("go\r\n\r\n")), QStringList());
    // A doubled carriage return before the line feed, or a stray one in front of GO, must not hide
    // the separator.
    EXPECT_EQ(TDBUpgrader::SplitBatches(QStringLiteral("a\r\r\ngo\r\r\nb\r\r\n\rGO \r\nc")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

namespace {

// A back office upgraded by the files the build ships in data/, for the product 20101.
struct DBUpgraderShipped : ::testing::Test
{
    // Copies the shipped .dat files into the temporary program folder, where the upgrader looks
    // for data/. AppVar is set before the connection is made and the upgrade runs, since TAppDM's
    // DBUpgrader takes no product or model as arguments.
    DBUpgraderShipped()
    {
        QDir().mkpath(dir.File(QStringLiteral("data")));
        for (const QString &f :
             QDir(QStringLiteral(VANTORA_DATA_DIR)).entryList({QStringLiteral("*.dat")}, QDir::Files))
            EXPECT_TRUE(QFile::copy(QStringLiteral(VANTORA_DATA_DIR "/") + f, dir.File(QStringLiteral("data/") + f)));
        var.SoftVer = QStringLiteral("20101");
        var.SoftModel = 2;
        var.SoftId.SetValue(7);
        AppVar = &var;
        EXPECT_TRUE(dm.SQLServerConn(erro, QStringLiteral("h"), QStringLiteral("sa"), QStringLiteral("pw"),
                                     QStringLiteral("kv")));
    }
    // The global would otherwise point at var after the fixture is gone.
    ~DBUpgraderShipped() override { AppVar = nullptr; }
    int Tables(const char *aName)
    {
        return dm.SqlCount(QStringLiteral("select 1 from sysobjects where name=") +
                           SqlQuoted(QString::fromUtf8(aName)));
    }

    testsupport::TempProgramDir dir;
    TAppVar var;
    FakeBackOffice bo;
    TAppDM dm{bo.NewConnection(), std::make_unique<SqliteConnection>()};
    QString erro;
};

} // namespace

TEST_F(DBUpgraderShipped, AFreshBackOfficeIsUpgradedByTheShippedFilesAndASecondRunChangesNothing)
{
    EXPECT_TRUE(dm.DBUpgrader(erro)) << erro.toStdString();
    for (const char *t : {"ecp_t_shop", "ecp_t_store", "ecp_t_item_info", "ecp_t_order", "ecp_t_order_detail",
                          "ecp_t_order_pay", "ecp_t_trans_record", "ecp_t_order_refetch", "ecp_t_system"})
        EXPECT_EQ(Tables(t), 1) << t;
    const QString stamp = dm.GetSysParam(QStringLiteral("DBLastUpdateVer"), QString()).toString();
    // Only checked for being present, as its value moves on with each script added to the shipped
    // files.
    EXPECT_FALSE(stamp.isEmpty());
    // All the create texts the fake's SQLite store holds, joined into one string. Comparing it
    // after the second run catches a changed table, view or index without listing them.
    const QString schema =
        bo.Rows(QStringLiteral("select group_concat(sql, ';') from sqlite_master")).Value(0, 0).toString();

    const qsizetype before = bo.Batches().size();
    EXPECT_TRUE(dm.DBUpgrader(erro)) << erro.toStdString();
    for (qsizetype i = before; i < bo.Batches().size(); ++i)
        EXPECT_FALSE(bo.Batches()[i].contains(QLatin1String("create table ecp_t_shop"), Qt::CaseInsensitive));
    EXPECT_EQ(bo.Rows(QStringLiteral("select group_concat(sql, ';') from sqlite_master")).Value(0, 0).toString(),
              schema);
    EXPECT_EQ(dm.GetSysParam(QStringLiteral("DBLastUpdateVer"), QString()).toString(), stamp);
}

// A back office upgraded before the table of orders to fetch again shipped gets it at its next
// sign-in, and the statements of the order pull work on the table as the upgrade made it.
TEST_F(DBUpgraderShipped, AnEarlierUpgradedBackOfficeGetsTheRefetchTableAndThePullsStatementsWorkOnIt)
{
    ASSERT_TRUE(dm.DBUpgrader(erro)) << erro.toStdString();
    const QString stamp = dm.GetSysParam(QStringLiteral("DBLastUpdateVer"), QString()).toString();
    // Puts the database back to an earlier state: one table is missing and the stamp is old, while
    // the rest stays. Scripts later than 2612161000 therefore run again over objects that already
    // exist.
    bo.Seed(QStringLiteral("drop table ecp_t_order_refetch;"
                           "update ecp_t_system set sys_value='ECP_261216_1000' where sys_id='DBLastUpdateVer'"));

    ASSERT_TRUE(dm.DBUpgrader(erro)) << erro.toStdString();
    EXPECT_EQ(Tables("ecp_t_order_refetch"), 1);
    EXPECT_EQ(dm.GetSysParam(QStringLiteral("DBLastUpdateVer"), QString()).toString(), stamp)
        << "every product's file ends no earlier than the newest common script";

    const QString mrch = QStringLiteral("4002"), shop = QStringLiteral("S1");
    QStringList kept;
    // Adding the same order twice must succeed both times and leave a single entry, as the list
    // read below shows.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(dm.AddRefetchOrder(erro, 17, mrch, shop, QStringLiteral("9001"), QStringLiteral("500 详情失败")))
            << erro.toStdString();
    ASSERT_TRUE(dm.GetRefetchOrders(erro, 17, mrch, shop, kept)) << erro.toStdString();
    EXPECT_EQ(kept, QStringList{QStringLiteral("9001")});
    // Same merchant and shop with another platform number. kept still holds 9001 from the call
    // above, so an empty result also shows that the list is replaced, not added to.
    ASSERT_TRUE(dm.GetRefetchOrders(erro, 16, mrch, shop, kept)) << erro.toStdString();
    EXPECT_TRUE(kept.isEmpty()) << "kept per platform kind and shop";
    EXPECT_TRUE(dm.DeleteRefetchOrder(erro, 17, mrch, shop, QStringLiteral("9001"))) << erro.toStdString();
    ASSERT_TRUE(dm.GetRefetchOrders(erro, 17, mrch, shop, kept)) << erro.toStdString();
    EXPECT_TRUE(kept.isEmpty());
}

// A back office upgraded before the order road's indexes shipped gets them at its next sign-in;
// run again (a stamp not kept), the index script changes nothing and fails nothing.
TEST_F(DBUpgraderShipped, AnEarlierUpgradedBackOfficeGetsTheOrderRoadsIndexesOnce)
{
    // Names are sorted in the inner query so that the joined text can be compared with a fixed
    // string, whatever order the indexes were made in.
    const auto indexes = [this] {
        return bo
            .Rows(QStringLiteral("select group_concat(name) from (select name from sqlite_master where "
                                 "type='index' and name like 'ix_%' order by name)"))
            .Value(0, 0)
            .toString();
    };
    const QString all = QStringLiteral("ix_ecp_t_item_info_sku,ix_ecp_t_order_no,ix_ecp_t_order_owed");
    ASSERT_TRUE(dm.DBUpgrader(erro)) << erro.toStdString();
    EXPECT_EQ(indexes(), all);
    const QString stamp = dm.GetSysParam(QStringLiteral("DBLastUpdateVer"), QString()).toString();
    // Two of the three indexes go and ix_ecp_t_item_info_sku stays, so the first round meets a
    // database with some indexes missing and one in place.
    bo.Seed(QStringLiteral("drop index ix_ecp_t_order_no; drop index ix_ecp_t_order_owed;"
                           "update ecp_t_system set sys_value='ECP_261216_1800' where sys_id='DBLastUpdateVer'"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(dm.DBUpgrader(erro)) << erro.toStdString();
        EXPECT_EQ(indexes(), all);
        EXPECT_EQ(dm.GetSysParam(QStringLiteral("DBLastUpdateVer"), QString()).toString(), stamp)
            << "every product's file ends no earlier than the newest common script";
        // Winds back only the stamp. The second round therefore runs the same scripts with all
        // three indexes present, and they must neither fail nor change the list.
        bo.Seed(QStringLiteral("update ecp_t_system set sys_value='ECP_261216_1800' where sys_id='DBLastUpdateVer'"));
    }
}
