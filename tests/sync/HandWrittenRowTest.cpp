// The data module's own statements over the client's tables: a key longer than its column is found
// again as it was stored, and an insert that another session's row beats is run once more.
#include "foundation/KvRTTIHelperUtil.h"
#include "platform/OxaClassesUtil.h"
#include "tests/sync/AppDMFixture.h"

#include <functional>

using namespace vantora;

namespace {

const QString kOrder = QStringLiteral("ecp_t_order");

TDateTime at(int aDay, int aHour)
{
    return TDateTime::FromDate(QDate(2024, 3, aDay), QTime(aHour, 0));
}

// Sixty characters: ten more than the client's key columns of 50 (20 for a parameter id) hold.
const QString kLongMrch = QStringLiteral("M").repeated(60);
const QString kLongShop = QStringLiteral("S").repeated(60);
const QString kLongNo = QStringLiteral("9").repeated(60);
const QString kLongParam = QStringLiteral("P").repeated(60);

class HandWrittenRowTest : public AppDMFixture
{
protected:
    // An order with the long number, stored as the order writer stores a pulled one.
    void SaveLongOrder() { ASSERT_EQ(SaveOrderHead(OrderHead(kLongNo)), QStringLiteral("ok")); }
    int Count(const char *aTable)
    {
        return Rows(QStringLiteral("select count(*) from ") + QLatin1String(aTable)).Value(0, 0).toInt();
    }
};

} // namespace

// Each statement is written twice with a key over its column's width and read back with the same key:
// the row is found, and the second write changed it instead of adding another.
TEST_F(HandWrittenRowTest, AKeyLongerThanItsColumnIsFoundAgainAndWrittenOnce)
{
    SaveLongOrder();
    const struct
    {
        const char *Name;
        const char *Table;
        std::function<bool(QString &aErro, int aPass)> Write;
        std::function<QString()> Read;
        QString Want;
    } cases[] = {
        {"transfer time", "ecp_t_trans_record",
         [&](QString &e, int p) { return dm.SetTransDate(e, 16, kLongMrch, kLongShop, kOrder, at(p, 8)); },
         [&] {
             QString e;
             return dm.GetTransDate(e, 16, kLongMrch, kLongShop, kOrder).Format(QStringLiteral("yyyy-mm-dd hh:nn"));
         },
         QStringLiteral("2024-03-02 08:00")},
        {"parameter", "ecp_t_system",
         [&](QString &e, int p) { return dm.SetSysParam(e, kLongParam, p, QStringLiteral("长参数")); },
         [&] { return dm.GetSysParam(kLongParam, QStringLiteral("none")).toString(); }, QStringLiteral("2")},
        {"order to refetch", "ecp_t_order_refetch",
         [&](QString &e, int p) {
             return dm.AddRefetchOrder(e, 16, kLongMrch, kLongShop, kLongNo, QStringLiteral("详情失败%1").arg(p));
         },
         [&] {
             QString e;
             QStringList nos;
             dm.GetRefetchOrders(e, 16, kLongMrch, kLongShop, nos);
             return nos.join(QLatin1Char(','));
         },
         kLongNo.left(50)},
        {"order's offline store", "ecp_t_order",
         [&](QString &e, int p) {
             return dm.SetOrderOffLine(e, {7, 16, M, S}, kLongNo,
                                       {QStringLiteral("0%1").arg(p), QString(), QStringLiteral("0101"),
                                        QStringLiteral("101"), QStringLiteral("1101"), QString()}) == TWrite::Written;
         },
         [&] {
             QString e;
             TKvMemTable t;
             if (!dm.GetOrderInfo(e, 16, M, S, kLongNo, t) || t.RecordCount() != 1)
                 return QStringLiteral("<no row> ") + e;
             return t.Value(0, QStringLiteral("branch_no")).toString();
         },
         QStringLiteral("02")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (int pass = 1; pass <= 2; ++pass) {
            QString erro;
            EXPECT_TRUE(c.Write(erro, pass)) << erro.toStdString();
        }
        EXPECT_EQ(c.Read(), c.Want);
        EXPECT_EQ(Count(c.Table), 1);
    }
    // The parked order leaves by the same long key.
    QString erro;
    EXPECT_TRUE(dm.DeleteRefetchOrder(erro, 16, kLongMrch, kLongShop, kLongNo)) << erro.toStdString();
    EXPECT_EQ(Count("ecp_t_order_refetch"), 0);
}

// Another session inserts the row between the check and the insert of each hand-written insert-or-
// update: the insert meets the server's duplicate key, runs once more and takes the update (or, for an
// order already parked, leaves the row it now finds).
TEST_F(HandWrittenRowTest, AnInsertBeatenByAnotherSessionsRowIsRunOnceMoreAndSucceeds)
{
    const struct
    {
        const char *Name;
        const char *Statement; // how the statement starts
        const char *Theirs;    // the other session's row
        std::function<bool(QString &aErro)> Write;
        const char *Stored;
        QString Want;
    } cases[] = {
        {"parameter", "if exists(select 1 from ecp_t_system",
         "insert into ecp_t_system(soft_id,sys_id,sys_name,sys_value) values(7,'LastVer','版本','theirs')",
         [&](QString &e) { return dm.SetSysParam(e, QStringLiteral("LastVer"), QStringLiteral("ours"), QString()); },
         "select sys_id||'|'||sys_value from ecp_t_system", QStringLiteral("LastVer|ours")},
        {"transfer time", "if exists(select 1 from ecp_t_trans_record",
         "insert into ecp_t_trans_record(soft_id,plat_id,mrch_id,shop_id,trans_flag,first_trans_date,last_trans_date,"
         "last_trans_change) values(7,16,'M001','S01','ecp_t_order','2024-03-01 08:00:00','2024-03-01 08:00:00',0)",
         [&](QString &e) { return dm.SetTransDate(e, 16, M, S, kOrder, at(2, 9)); },
         "select first_trans_date||'|'||last_trans_date from ecp_t_trans_record",
         QStringLiteral("2024-03-01 08:00:00|2024-03-02 09:00:00")},
        {"class map", "if exists(select 1 from ecp_t_item_cls_map",
         "insert into ecp_t_item_cls_map(soft_id,plat_id,mrch_id,shop_id,cls_no,category_id) "
         "values(7,16,'M001','S01','02','C9')",
         [&](QString &e) {
             return dm.SetItemClsMap(e, 16, M, S, QStringLiteral("02"), QStringLiteral("C1"), QStringLiteral("鞋"),
                                     QStringLiteral("G1"), QStringLiteral("鞋袜"));
         },
         "select cls_no||'|'||category_id||'|'||classify_id from ecp_t_item_cls_map", QStringLiteral("02|C1|G1")},
        {"class category", "if exists(select 1 from ecp_t_item_cls_map",
         "insert into ecp_t_item_cls_map(soft_id,plat_id,mrch_id,shop_id,cls_no,classify_id) "
         "values(7,16,'M001','S01','02','G9')",
         [&](QString &e) {
             return dm.SetItemClsCategory(e, 16, M, S, QStringLiteral("02"), QStringLiteral("C1"),
                                          QStringLiteral("鞋"));
         },
         "select cls_no||'|'||category_id||'|'||classify_id from ecp_t_item_cls_map", QStringLiteral("02|C1|G9")},
        {"class group", "if exists(select 1 from ecp_t_item_cls_map",
         "insert into ecp_t_item_cls_map(soft_id,plat_id,mrch_id,shop_id,cls_no,category_id) "
         "values(7,16,'M001','S01','02','C9')",
         [&](QString &e) {
             return dm.SetItemClsClassify(e, 16, M, S, QStringLiteral("02"), QStringLiteral("G1"),
                                          QStringLiteral("鞋袜"));
         },
         "select cls_no||'|'||category_id||'|'||classify_id from ecp_t_item_cls_map", QStringLiteral("02|C9|G1")},
        {"order to refetch", "if not exists(select 1 from ecp_t_order_refetch",
         "insert into ecp_t_order_refetch(soft_id,plat_id,mrch_id,shop_id,order_no,fail_erro) "
         "values(7,16,'M001','S01','9001','theirs')",
         [&](QString &e) { return dm.AddRefetchOrder(e, 16, M, S, QStringLiteral("9001"), QStringLiteral("ours")); },
         "select order_no||'|'||fail_erro from ecp_t_order_refetch", QStringLiteral("9001|theirs")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const char *table : {"ecp_t_system", "ecp_t_trans_record", "ecp_t_item_cls_map", "ecp_t_order_refetch"})
            bo.Seed(QStringLiteral("delete from ") + QLatin1String(table));
        int sent = 0;
        bo.SetStatementHook([&](const QString &aSql) {
            if (!aSql.startsWith(QLatin1String(c.Statement)))
                return testsupport::TFault::None;
            if (sent++ > 0)
                return testsupport::TFault::None;
            bo.Seed(QString::fromUtf8(c.Theirs));
            return testsupport::TFault::KeyTaken;
        });
        QString erro;
        EXPECT_TRUE(c.Write(erro)) << erro.toStdString();
        bo.SetStatementHook(nullptr);
        EXPECT_EQ(sent, 2) << "run once more";
        const TKvMemTable t = Rows(QString::fromLatin1(c.Stored));
        ASSERT_EQ(t.RecordCount(), 1);
        EXPECT_EQ(t.Value(0, 0).toString(), c.Want);
    }
}
