// Texts written into the client's tables fit their columns as the server counts them (bytes of the
// column's code page, a '?' for each UTF-16 unit it lacks), with the widths the back office's
// catalog shows for the schema the client writes, and never carry a NUL.
#include "foundation/KvRTTIHelperUtil.h"
#include "platform/OxaClassesUtil.h"
#include "sync/ColumnWidthsUtil.h"
#include "sync/DMUnit.h"
#include "tests/support/LogCapture.h"
#include "tests/sync/AppDMFixture.h"

using namespace vantora;

namespace {

const QString kRoad = QStringLiteral("路");
const QString kFace = QString::fromUcs4(U"\U0001F600");
const QString kFlag = QString::fromUcs4(U"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F");

class ColumnFitTest : public AppDMFixture
{
protected:
    QString Stored(const QString &aColumn, const QString &aNo)
    {
        const TKvMemTable t = Rows(QStringLiteral("select %1 from ecp_t_order where order_no='%2'").arg(aColumn, aNo));
        return t.RecordCount() == 1 ? t.Value(0, 0).toString() : QStringLiteral("<no row>");
    }
    void Reconnect(vantora::TAppDM *aDM = nullptr)
    {
        QString res;
        ASSERT_TRUE(
            (aDM ? *aDM : dm)
                .SQLServerConn(res, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")))
            << res.toStdString();
    }
    // The catalog cannot be read while aFails holds: its time-out, a schema lock, a link lost.
    void CatalogFails(const bool &aFails, testsupport::TFault aFault = testsupport::TFault::QueryTimeout)
    {
        bo.SetStatementHook([&aFails, aFault](const QString &aSql) {
            return aFails && aSql == TColumnWidths::CatalogSql() ? aFault : testsupport::TFault::None;
        });
    }
};

} // namespace

TEST_F(ColumnFitTest, AnAddressOf150ChineseCharactersIsStoredCutTo100)
{
    testsupport::LogCapture log;
    TOXAOrderInfo o = OrderHead(QStringLiteral("O1"));
    o.Freceiver_addr = kRoad.repeated(150);
    o.Fcust_nick = QStringLiteral("n") + kRoad.repeated(60); // varchar(100): "n" and 49 whole characters
    ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O1")), kRoad.repeated(100));
    EXPECT_EQ(Stored(QStringLiteral("cust_nick"), QStringLiteral("O1")), QStringLiteral("n") + kRoad.repeated(49));
    const QStringList lines = log.Text().split(QLatin1Char('\n')).filter(QStringLiteral("receiver_addr"));
    ASSERT_EQ(lines.size(), 1) << log.Text().toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("ecp_t_order")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("order_no='O1'")));
    // Stored again: the same row, cut the same.
    ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
    EXPECT_EQ(Rows(QStringLiteral("select 1 from ecp_t_order where order_no='O1'")).RecordCount(), 1);
}

TEST_F(ColumnFitTest, ARemarkWithANulIsStoredWithoutIt)
{
    testsupport::LogCapture log;
    TOXAOrderInfo o = OrderHead(QStringLiteral("O2"));
    o.Forder_remark = QStringLiteral("请") + QChar(0) + QStringLiteral("尽快'发货");
    ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("order_remark"), QStringLiteral("O2")), QStringLiteral("请尽快'发货"));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("order_remark"))) << log.Text().toStdString();
    // The hand-written statements quote through the same helper.
    QString res;
    ASSERT_TRUE(
        dm.AddRefetchOrder(res, 16, M, S, QStringLiteral("O2"), QStringLiteral("a") + QChar(0) + QStringLiteral("b")))
        << res.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select fail_erro from ecp_t_order_refetch")).Value(0, 0).toString(),
              QStringLiteral("ab"));
}

TEST_F(ColumnFitTest, AReasonOf9ChineseAnd491AsciiCharactersIsStored)
{
    const QString reason = QStringLiteral("订单明细写入失败：") + QString(491, QLatin1Char('x'));
    ASSERT_EQ(reason.size(), 500);
    QString res;
    ASSERT_TRUE(dm.AddRefetchOrder(res, 16, M, S, QStringLiteral("O3"), reason)) << res.toStdString();
    // 18 bytes and 482 ASCII ones fill fail_erro varchar(500).
    EXPECT_EQ(Rows(QStringLiteral("select fail_erro from ecp_t_order_refetch")).Value(0, 0).toString(),
              reason.left(9 + 482));
}

TEST_F(ColumnFitTest, AWidenedColumnIsUsedAsTheCatalogShowsIt)
{
    Run(QStringLiteral("alter table ecp_t_order alter column receiver_addr varchar(400) null"));
    Reconnect();
    TOXAOrderInfo o = OrderHead(QStringLiteral("O4"));
    o.Freceiver_addr = kRoad.repeated(150);
    ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O4")), kRoad.repeated(150));

    // A catalog that cannot be read at a later login: the widths read before on that database.
    bo.SetStatementHook([](const QString &aSql) {
        return aSql.contains(QLatin1String("information_schema"), Qt::CaseInsensitive) ? testsupport::TFault::Refused
                                                                                       : testsupport::TFault::None;
    });
    Reconnect();
    o.Forder_no = QStringLiteral("O5");
    ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O5")), kRoad.repeated(150));
}

// The widths are the connection's own: a catalog read that fails at a later login (its time-out,
// a schema lock, the link lost right after the login) keeps the set read before on that database.
TEST_F(ColumnFitTest, AFailedCatalogReadAtALaterLoginKeepsTheWidthsReadBefore)
{
    bo.SetCollation(QStringLiteral("Latin1_General_100_CI_AS_SC_UTF8"));
    Reconnect();
    for (const testsupport::TFault fault :
         {testsupport::TFault::QueryTimeout, testsupport::TFault::LockTimeout, testsupport::TFault::ReplyLost}) {
        SCOPED_TRACE(testsupport::FaultName(fault));
        testsupport::LogCapture log;
        bool fails = true;
        CatalogFails(fails, fault);
        Reconnect();
        TOXAOrderInfo o = OrderHead(QStringLiteral("P") + QString::fromLatin1(testsupport::FaultName(fault)));
        o.Freceiver_addr = kRoad.repeated(150);
        ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
        EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), o.Forder_no), kRoad.repeated(66));
        EXPECT_TRUE(log.Text().contains(QStringLiteral("读取数据库的列宽失败，沿用此前从该数据库读到的列宽")))
            << log.Text().toStdString();
        bo.SetStatementHook(nullptr);
    }
}

// The widths read before are kept only for the database, login and server they were read on: a
// failed catalog read after a move to another counts texts high until a login there reads it.
TEST_F(ColumnFitTest, AFailedCatalogReadOnAnotherDatabaseKeepsNoWidthsOfTheFirst)
{
    bo.SetCollation(QStringLiteral("Latin1_General_100_CI_AS_SC_UTF8"));
    Run(QStringLiteral("alter table ecp_t_order alter column receiver_addr varchar(400) null"));
    const struct
    {
        const char *What, *Host, *User, *Database;
    } cases[] = {
        {"another database", "h", "u", "d2"},
        {"another login", "h", "u2", "d"},
        {"another server", "h2", "u", "d"},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Reconnect(); // the first database's widths, read
        const auto stored = [&](const char *aWhere) {
            TOXAOrderInfo o = OrderHead(QStringLiteral("R%1%2").arg(++n).arg(QLatin1String(aWhere)));
            o.Freceiver_addr = kRoad.repeated(150);
            EXPECT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
            return Stored(QStringLiteral("receiver_addr"), o.Forder_no);
        };
        ASSERT_EQ(stored("first"), kRoad.repeated(133)) << "the first database's 400 bytes";
        testsupport::LogCapture log;
        bool fails = true;
        CatalogFails(fails);
        QString res;
        ASSERT_TRUE(dm.SQLServerConn(res, QLatin1String(c.Host), QLatin1String(c.User), QStringLiteral("p"),
                                     QLatin1String(c.Database)))
            << res.toStdString();
        EXPECT_EQ(stored("other"), kRoad.repeated(66)) << "the script's 200 bytes, three a character";
        EXPECT_TRUE(log.Text().contains(QStringLiteral("读取数据库的列宽失败，尚无读到的列宽")))
            << log.Text().toStdString();
        EXPECT_FALSE(log.Text().contains(QStringLiteral("沿用此前")));
        bo.SetStatementHook(nullptr);
    }
}

// With no set read yet on the database, a failed catalog read counts every text high (the most
// bytes a character takes on any collation the client knows), and the next login reads again.
TEST_F(ColumnFitTest, WithNoWidthsReadYetTextsAreCountedHighUntilALoginReadsTheCatalog)
{
    bo.SetCollation(QStringLiteral("Latin1_General_100_CI_AS_SC_UTF8"));
    Run(QStringLiteral("alter table ecp_t_order alter column receiver_addr varchar(400) null"));
    bool fails = true;
    CatalogFails(fails);
    testsupport::LogCapture log;
    TAppDM fresh(bo.NewConnection(), nullptr);
    Reconnect(&fresh);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("读取数据库的列宽失败，尚无读到的列宽")))
        << log.Text().toStdString();
    TOXAOrderInfo o = OrderHead(QStringLiteral("Q1"));
    o.Freceiver_addr = kRoad.repeated(100); // 300 bytes of UTF-8
    ASSERT_EQ(SaveOrderHead(o, &fresh), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("Q1")), kRoad.repeated(66))
        << "the script's 200 bytes, three a character";

    // The link drops; logging in again reads the catalog this time.
    fails = false;
    bo.DropConnections();
    QString res;
    ASSERT_TRUE(fresh.CheckConn(res)) << res.toStdString();
    o.Forder_no = QStringLiteral("Q2");
    ASSERT_EQ(SaveOrderHead(o, &fresh), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("Q2")), kRoad.repeated(100));
}

TEST_F(ColumnFitTest, FacesAndFlagsAreCountedAsTheServerStoresThemInGbk)
{
    TOXAOrderInfo o = OrderHead(QStringLiteral("O6"));
    // The server keeps each half of a face or a tag character as a '?'.
    o.Freceiver_addr = kFace.repeated(2) + kRoad.repeated(150);
    o.Fcust_nick = kFlag + kRoad.repeated(50); // varchar(100): 14 '?' and 43 whole characters
    ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O6")),
              QStringLiteral("????") + kRoad.repeated(98));
    EXPECT_EQ(Stored(QStringLiteral("cust_nick"), QStringLiteral("O6")),
              QString(14, QLatin1Char('?')) + kRoad.repeated(43));
}

TEST_F(ColumnFitTest, OnAUtf8DatabaseAChineseCharacterTakesThreeBytes)
{
    bo.SetCollation(QStringLiteral("Latin1_General_100_CI_AS_SC_UTF8"));
    Reconnect();
    TOXAOrderInfo o = OrderHead(QStringLiteral("O7"));
    o.Freceiver_addr = kRoad.repeated(150);
    o.Fcust_nick = kFace + kRoad.repeated(40); // 4 bytes and 32 characters
    ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O7")), kRoad.repeated(66));
    EXPECT_EQ(Stored(QStringLiteral("cust_nick"), QStringLiteral("O7")), kFace + kRoad.repeated(32));
}

TEST_F(ColumnFitTest, TheWidthsAreThoseOfTheSchemaTheClientWrites)
{
    // The same table in another schema, wider: the client's statements reach dbo's.
    bo.AddSchemaColumn(QStringLiteral("app2"), QStringLiteral("ecp_t_order"), QStringLiteral("receiver_addr"),
                       QStringLiteral("varchar"), 400);
    Reconnect();
    TOXAOrderInfo o = OrderHead(QStringLiteral("O8"));
    o.Freceiver_addr = kRoad.repeated(150);
    ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O8")), kRoad.repeated(100));
}

TEST_F(ColumnFitTest, ACaseSensitiveDatabaseShowsItsWidthsWithinAShortTimeOut)
{
    bo.SetCollation(QStringLiteral("Chinese_PRC_CS_AS"));
    Run(QStringLiteral("alter table ecp_t_order alter column receiver_addr varchar(400) null"));
    const qsizetype before = bo.Batches().size();
    Reconnect();
    TOXAOrderInfo o = OrderHead(QStringLiteral("O9"));
    o.Freceiver_addr = kRoad.repeated(150);
    ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O9")), kRoad.repeated(150));
    // The catalog read is bounded by its own few seconds, the statements after it by the usual bound.
    const QStringList batches = bo.Batches().mid(before);
    const QList<int> timeouts = bo.BatchTimeouts().mid(before);
    const qsizetype at = batches.indexOf(TColumnWidths::CatalogSql());
    ASSERT_GE(at, 0);
    EXPECT_EQ(timeouts[at], TColumnWidths::CatalogTimeout);
    EXPECT_EQ(timeouts.last(), DBQueryTimeout.load());
}

TEST_F(ColumnFitTest, ATrialConnectionToAnotherDatabaseLeavesTheRunningClientsWidths)
{
    testsupport::FakeBackOffice other(&clock);
    testsupport::CreateClientTables(other);
    QString res;
    {
        const std::unique_ptr<IConnection> c = other.NewConnection();
        c->AddParam(QStringLiteral("DriverID"), QStringLiteral("MSSQL"));
        ASSERT_TRUE(c->Open(res) &&
                    c->Exec(QStringLiteral("alter table ecp_t_order alter column receiver_addr varchar(400) null"),
                            res) == TAnswer::Done)
            << res.toStdString();
    }
    const std::unique_ptr<IConnection> trial = other.NewConnection();
    ASSERT_TRUE(dm.SQLServerConn(res, QStringLiteral("h2"), QStringLiteral("u"), QStringLiteral("p"),
                                 QStringLiteral("d2"), trial.get(), false))
        << res.toStdString();
    TOXAOrderInfo o = OrderHead(QStringLiteral("O10"));
    o.Freceiver_addr = kRoad.repeated(150);
    ASSERT_EQ(SaveOrderHead(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O10")), kRoad.repeated(100));
}

TEST(ColumnWidths, TheClientsScriptsGiveTheWidthsOfItsTextColumns)
{
    const TKvColumnWidths &w = TColumnWidths::Scripted();
    struct TCase
    {
        const char *Table, *Column;
        int Bytes;
    } const cases[] = {{"ecp_t_order", "receiver_addr", 200}, {"ecp_t_order", "order_remark", 500},
                       {"ecp_t_order", "receiver_name", 50},  {"ecp_t_order_refetch", "fail_erro", 500},
                       {"ecp_t_item_cls_map", "cls_no", 20},  {"ECP_T_ORDER", "CUST_NICK", 100}};
    for (const TCase &c : cases) {
        const TKvColumnWidths::TWidth *found = w.Find(QLatin1String(c.Table), QLatin1String(c.Column));
        ASSERT_TRUE(found) << c.Table << "." << c.Column;
        EXPECT_EQ(found->Size, c.Bytes) << c.Table << "." << c.Column;
    }
    EXPECT_FALSE(w.Find(QStringLiteral("ecp_t_order"), QStringLiteral("order_date"))) << "not a text column";
}
