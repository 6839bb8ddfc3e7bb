// Texts written into the client's tables fit their columns as the server counts them (bytes of
// GBK), with the widths the back office's catalog shows, and never carry a NUL.
#include "foundation/KvRTTIHelperUtil.h"
#include "platform/OxaClassesUtil.h"
#include "sync/ColumnWidthsUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/sync/AppDMFixture.h"

using namespace vantora;

namespace {

const QString kRoad = QStringLiteral("路");

class ColumnFitTest : public AppDMFixture
{
protected:
    ~ColumnFitTest() override { TKvRttiHelper::SetColumnWidths(nullptr); }

    static TOXAOrderInfo Order(const QString &aNo)
    {
        TOXAOrderInfo o;
        o.Fsoft_id = 7;
        o.Fplat_id = 16;
        o.Fmrch_id = M;
        o.Fshop_id = S;
        o.Fstore_id = 1;
        o.Forder_no = aNo;
        return o;
    }
    // As the order writer stores a pulled order.
    QString Save(const TOXAOrderInfo &aOrder)
    {
        QString res;
        const QString sql = TKvRttiHelper::GetAdpterSql(
            aOrder, QStringLiteral("ecp_t_order"), QStringLiteral("soft_id,plat_id,mrch_id,shop_id,store_id,order_no"),
            QString(), 0, res);
        if (sql.isEmpty())
            return res;
        return dm.SqlExec(res, sql) ? QStringLiteral("ok") : res;
    }
    QString Stored(const QString &aColumn, const QString &aNo)
    {
        const TKvMemTable t = Rows(QStringLiteral("select %1 from ecp_t_order where order_no='%2'").arg(aColumn, aNo));
        return t.RecordCount() == 1 ? t.Value(0, 0).toString() : QStringLiteral("<no row>");
    }
    void Reconnect()
    {
        QString res;
        ASSERT_TRUE(
            dm.SQLServerConn(res, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")))
            << res.toStdString();
    }
};

} // namespace

TEST_F(ColumnFitTest, AnAddressOf150ChineseCharactersIsStoredCutTo100)
{
    testsupport::LogCapture log;
    TOXAOrderInfo o = Order(QStringLiteral("O1"));
    o.Freceiver_addr = kRoad.repeated(150);
    o.Fcust_nick = QStringLiteral("n") + kRoad.repeated(60); // varchar(100): "n" and 49 whole characters
    ASSERT_EQ(Save(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O1")), kRoad.repeated(100));
    EXPECT_EQ(Stored(QStringLiteral("cust_nick"), QStringLiteral("O1")), QStringLiteral("n") + kRoad.repeated(49));
    const QStringList lines = log.Text().split(QLatin1Char('\n')).filter(QStringLiteral("receiver_addr"));
    ASSERT_EQ(lines.size(), 1) << log.Text().toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("ecp_t_order")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral("order_no='O1'")));
    // Stored again: the same row, cut the same.
    ASSERT_EQ(Save(o), QStringLiteral("ok"));
    EXPECT_EQ(Rows(QStringLiteral("select 1 from ecp_t_order where order_no='O1'")).RecordCount(), 1);
}

TEST_F(ColumnFitTest, ARemarkWithANulIsStoredWithoutIt)
{
    testsupport::LogCapture log;
    TOXAOrderInfo o = Order(QStringLiteral("O2"));
    o.Forder_remark = QStringLiteral("请") + QChar(0) + QStringLiteral("尽快'发货");
    ASSERT_EQ(Save(o), QStringLiteral("ok"));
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
    TOXAOrderInfo o = Order(QStringLiteral("O4"));
    o.Freceiver_addr = kRoad.repeated(150);
    ASSERT_EQ(Save(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O4")), kRoad.repeated(150));

    // A catalog that cannot be read: the client's own table scripts.
    bo.SetStatementHook([](const QString &aSql) {
        return aSql.contains(QLatin1String("information_schema")) ? testsupport::TFault::Refused
                                                                  : testsupport::TFault::None;
    });
    Reconnect();
    o.Forder_no = QStringLiteral("O5");
    ASSERT_EQ(Save(o), QStringLiteral("ok"));
    EXPECT_EQ(Stored(QStringLiteral("receiver_addr"), QStringLiteral("O5")), kRoad.repeated(100));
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
