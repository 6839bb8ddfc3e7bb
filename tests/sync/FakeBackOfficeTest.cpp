#include "tests/support/FakeBackOffice.h"
#include "sync/DMUnit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace vantora;
using testsupport::FakeBackOffice;

namespace {

class BackOfficeFixture : public ::testing::Test
{
protected:
    BackOfficeFixture()
        : bo(&clock)
        , dm(bo.NewConnection(), nullptr)
    {
        bo.Seed(
            QStringLiteral("create table t_stock(item_id varchar(20), qty int, memo varchar(20), upd_date datetime);"
                           "insert into t_stock values('A1',3,null,null);"));
        QString res;
        EXPECT_TRUE(
            dm.SQLServerConn(res, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")));
    }
    QString Exec(const QString &aSql)
    {
        QString res;
        return dm.SqlExec(res, aSql) ? QStringLiteral("ok") : res;
    }

    testsupport::FakeClock clock{QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))};
    FakeBackOffice bo;
    TDM dm;
};

} // namespace

TEST_F(BackOfficeFixture, IfNotExistsInsertsOnlyWhenAbsent)
{
    const QString sql = QStringLiteral("if not exists(select 1 from t_stock where item_id='B2') "
                                       "insert into t_stock(item_id,qty) values('B2',1)");
    EXPECT_EQ(Exec(sql), QStringLiteral("ok"));
    EXPECT_EQ(Exec(sql), QStringLiteral("ok"));
    EXPECT_EQ(dm.SqlCount(QStringLiteral("select * from t_stock where item_id='B2'")), 1);
}

TEST_F(BackOfficeFixture, ABatchRunsEveryStatementAndAQueryReturnsItsFirstSelect)
{
    EXPECT_EQ(Exec(QStringLiteral("update t_stock set qty=qty+1 where item_id='A1' "
                                  "insert into t_stock(item_id,qty) values('C3',5); delete from t_stock where qty=5")),
              QStringLiteral("ok"));
    EXPECT_EQ(
        dm.SqlValue(QStringLiteral("update t_stock set memo='m' select isnull(sum(qty),0) from t_stock"), 0).toInt(),
        4);
    EXPECT_EQ(dm.SqlValue(QStringLiteral("select memo from t_stock"), QString()).toString(), QStringLiteral("m"));
}

TEST_F(BackOfficeFixture, IsnullGetdateRightAndDboFunctionsRunTheirEquivalents)
{
    bo.AddFunction(QStringLiteral("f_stock_key"), 2, [](const QVariantList &a) {
        return QVariant(a[0].toString() + QLatin1Char('-') + a[1].toString());
    });
    EXPECT_EQ(Exec(QStringLiteral("update dbo.t_stock set memo=dbo.f_stock_key(item_id, isnull(memo,'none')), "
                                  "upd_date=getdate() where right(item_id,1)='1'")),
              QStringLiteral("ok"));
    TKvMemTable q;
    QString res;
    ASSERT_TRUE(dm.SqlOpen(res, q, QStringLiteral("select memo, upd_date from t_stock"))) << res.toStdString();
    EXPECT_EQ(q.Value(0, 0).toString(), QStringLiteral("A1-none"));
    EXPECT_EQ(q.Value(0, 1).value<TDateTime>(), TDateTime::FromDate(QDate(2024, 5, 6), QTime(7, 8, 9)));
}

TEST_F(BackOfficeFixture, ServerErrorsCarryTheDriverPrefix)
{
    QString res;
    EXPECT_FALSE(dm.SqlExec(res, QStringLiteral("insert into t_none(a) values(1)")));
    EXPECT_EQ(res, QStringLiteral("[执行]no such table: t_none"));
}

TEST_F(BackOfficeFixture, UnknownShapesFailLoudly)
{
    const char *shapes[] = {
        "select top 1 * from t_stock",
        "select * from t_stock with(nolock)",
        "declare @n int",
        "exec dbo.p_unknown 1",
        "select len(item_id) from t_stock",
        "select dbo.f_missing(1)",
        "select 'a'+item_id from t_stock",
        "select N'x'",
        "select [item_id] from t_stock",
        "select 1 -- note",
        "set nocount on",
        "if 1=1 select 1",
    };
    for (const char *s : shapes) {
        QString res = QStringLiteral("ok");
        EXPECT_NONFATAL_FAILURE(res = Exec(QString::fromUtf8(s)), "does not know this T-SQL shape");
        EXPECT_TRUE(res.startsWith(QStringLiteral("[FakeBackOffice]unknown T-SQL shape"))) << s;
    }
}
