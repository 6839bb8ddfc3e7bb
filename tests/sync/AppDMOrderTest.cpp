// The statements of the order road: reading an order, telling whether its lines are bound, and
// handing it to the point of sale.
#include "tests/sync/AppDMFixture.h"

#include <gtest/gtest-spi.h>

#include <tuple>

using namespace vantora;

namespace {

// One order, O1 of online store 55, with a single line: two pieces of SKU K1 for 158. The order
// names that SKU only by its ids; the row that ties it to a back-office item comes from Sku(),
// which a test calls before it checks or hands over the line.
class AppDMOrderTest : public AppDMFixture
{
protected:
    AppDMOrderTest()
    {
        Run(QStringLiteral("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status,"
                           "payable_amt,payment_amt,branch_no,store_no,jh_no,oper_id) values(7,16,'M001','S01',55,"
                           "'O1',2,158,158,'01','0101','101','1101')"));
        Run(QStringLiteral("insert into ecp_t_order_detail(soft_id,plat_id,mrch_id,order_no,spu_id,sku_id,sub_qty,"
                           "sub_amt) values(7,16,'M001','O1','P1','K1',2,158)"));
    }
    // The SKU row of the order's one line, bound as given.
    void Sku(const QString &aItemNo, const QString &aPropType, const QString &aColor, const QString &aSize,
             const QString &aBatch, int aSkuFlag = 1)
    {
        // Only one K1 row may exist at a time, or a bound row left from an earlier case would
        // answer for the next one.
        Run(QStringLiteral("delete from ecp_t_item_info"));
        // The flag fills %1 first, then the five texts go in by a single arg() call, which does
        // not look for place markers inside the values it has just inserted. The template has no
        // quotes around them because SqlQuoted supplies the literal.
        Run(QStringLiteral("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_flag,sku_id,item_no,"
                           "prop_type,color_no,cm_no,batch_no) values(7,16,'M001','S01','P1',%1,'K1',%2,%3,%4,%5,%6)")
                .arg(aSkuFlag)
                .arg(SqlQuoted(aItemNo), SqlQuoted(aPropType), SqlQuoted(aColor), SqlQuoted(aSize), SqlQuoted(aBatch)));
    }
};

} // namespace

// The property type decides what a bound line needs besides its item number: nothing for 0 or
// empty, a colour for 1, a size for 2, both for 3 and a batch for 4. With type 3 and colour 01 but
// no size, the line still counts as unbound.
TEST_F(AppDMOrderTest, ALineIsBoundOnlyWithTheAttributesItsPropertyKindNeeds)
{
    const struct
    {
        const char *Item, *Prop, *Color, *Size, *Batch;
        int SkuFlag;
        // The expected answer of CheckOrderSkusApplyed, which is true when some line is not ready
        // to hand over.
        bool Unbound;
    } cases[] = {
        {"I0004", "0", "", "", "", 1, false},    {"I0004", "", "", "", "", 1, false},
        {"I0003", "1", "03", "", "", 1, false},  {"I0003", "1", "", "", "", 1, true},
        {"I0002", "2", "", "30", "", 1, false},  {"I0002", "2", "", "", "", 1, true},
        {"I0001", "3", "01", "M", "", 1, false}, {"I0001", "3", "01", "", "", 1, true}, // colour, no size
        {"I0005", "4", "", "", "B1", 1, false},  {"I0005", "4", "", "", "", 1, true},
        {"", "0", "", "", "", 1, true},          {"I0004", "0", "", "", "", 0, true}, // a goods row is no SKU
    };
    for (const auto &c : cases) {
        // The cases share one assertion, so the trace is what tells which of them failed.
        SCOPED_TRACE(std::string(c.Item) + "/" + c.Prop + "/" + c.Color + "/" + c.Size + "/" + c.Batch);
        Sku(QString::fromLatin1(c.Item), QString::fromLatin1(c.Prop), QString::fromLatin1(c.Color),
            QString::fromLatin1(c.Size), QString::fromLatin1(c.Batch), c.SkuFlag);
        QString res;
        EXPECT_EQ(dm.CheckOrderSkusApplyed(res, 16, M, S, QStringLiteral("O1")), c.Unbound);
    }
}

// The line is fully bound, so true can only come from the failed query. Answering false here would
// let an order through whose lines nobody could check; res carries the cause.
TEST_F(AppDMOrderTest, AnUnanswerableBindingQueryCountsAsUnbound)
{
    Sku(QStringLiteral("I0004"), QStringLiteral("0"), QString(), QString(), QString());
    // Marked down before the open connections are dropped, so that a reconnect finds it down
    // already.
    bo.SetDown(true);
    bo.DropConnections();
    QString res;
    EXPECT_TRUE(dm.CheckOrderSkusApplyed(res, 16, M, S, QStringLiteral("O1")));
    EXPECT_FALSE(res.isEmpty());
}

TEST_F(AppDMOrderTest, TheOrderIsReadAndHandedOverOnce)
{
    Sku(QStringLiteral("I0004"), QStringLiteral("0"), QString(), QString(), QString());
    QString res;
    TKvMemTable q;
    ASSERT_TRUE(dm.GetOrderInfo(res, 16, M, S, QStringLiteral("O1"), q));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Value(0, QStringLiteral("store_id")).toLongLong(), 55);
    // An unknown order is no failure: the call succeeds, and the row of O1 is gone from the reused
    // table.
    ASSERT_TRUE(dm.GetOrderInfo(res, 16, M, S, QStringLiteral("O2"), q));
    EXPECT_EQ(q.RecordCount(), 0);

    // The second call answers 1 like the first but must not add a sale, which the counts of one
    // sale and one line below confirm. A caller may therefore repeat a hand-over.
    ASSERT_EQ(dm.SoftOrderAdapter(res, 16, M, S, QStringLiteral("O1")), 1) << res.toStdString();
    ASSERT_EQ(dm.SoftOrderAdapter(res, 16, M, S, QStringLiteral("O1")), 1) << res.toStdString();
    auto sale = Rows(QStringLiteral("select sale_no, branch_no, store_no, jh_no, oper_id, sale_amt from bo_sale"));
    ASSERT_EQ(sale.RecordCount(), 1);
    // The sale number is the order number behind "XS". The order keeps it in soft_order_no, as
    // checked at the end.
    EXPECT_EQ(sale.Value(0, 0).toString(), QStringLiteral("XSO1"));
    EXPECT_EQ(sale.Value(0, 2).toString(), QStringLiteral("0101"));
    // The payable and the paid amount are both 158, so this does not tell which of them the sale
    // takes.
    EXPECT_DOUBLE_EQ(sale.Value(0, 5).toDouble(), 158);
    auto lines = Rows(QStringLiteral("select item_no, sale_qty from bo_sale_detail"));
    ASSERT_EQ(lines.RecordCount(), 1);
    EXPECT_EQ(lines.Value(0, 0).toString(), QStringLiteral("I0004"));
    EXPECT_EQ(Rows(QStringLiteral("select soft_order_no from ecp_t_order")).Value(0, 0).toString(),
              QStringLiteral("XSO1"));
}

// O9 is not stored. The refusal comes back as -1 with the procedure's message, its prefix
// included, and leaves no sale behind.
TEST_F(AppDMOrderTest, AHandOverTheBackOfficeRefusesReportsTheDriversText)
{
    QString res;
    EXPECT_EQ(dm.SoftOrderAdapter(res, 16, M, S, QStringLiteral("O9")), -1);
    EXPECT_EQ(res, QStringLiteral("[执行]订单不存在：O9"));
    EXPECT_EQ(Rows(QStringLiteral("select 1 from bo_sale")).RecordCount(), 0);
    // Closing works on an order that was never handed over; its refund number is the order number
    // behind "TH".
    EXPECT_EQ(dm.SoftOrderClose(res, 16, M, S, QStringLiteral("O1")), 1);
    EXPECT_EQ(Rows(QStringLiteral("select soft_refund_no from ecp_t_order")).Value(0, 0).toString(),
              QStringLiteral("THO1"));
}

// An order's mark is its shop's and its account's alone, read for the numbers asked only, gone
// with a mark of 0, and none while its order's head is not stored (deleted by hand, restored away).
TEST_F(AppDMOrderTest, AnOrdersMarkIsReadByItsWholeKeyWhileItsOrderIsStored)
{
    // The account is no argument of SetOrderMark but is taken from var.SoftId. It is switched for
    // the one call and put back to 7, or the reads below would ask for the wrong account.
    const auto set = [&](qint64 aSoft, int aPlat, const char *aShop, const char *aNo, quint64 aMark) {
        var.SoftId.SetValue(aSoft);
        QString res;
        EXPECT_EQ(dm.SetOrderMark(res, aPlat, M, QString::fromLatin1(aShop), QString::fromLatin1(aNo), aMark),
                  TWrite::Written)
            << res.toStdString();
        var.SoftId.SetValue(7);
    };
    // Stores just the order's head, which decides whether a mark can be read at all. O1 has its
    // head from the fixture's constructor.
    const auto head = [&](qint64 aSoft, int aPlat, const char *aShop, const char *aNo) {
        Run(QStringLiteral("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no) values(%1,%2,"
                           "'M001','%3',55,'%4')")
                .arg(aSoft)
                .arg(aPlat)
                .arg(QString::fromLatin1(aShop), QString::fromLatin1(aNo)));
    };
    head(7, 16, "S01", "O2");
    head(7, 16, "S01", "O3");
    set(7, 16, "S01", "O1", 11);
    set(7, 16, "S01", "O2", 12);
    set(7, 16, "S01", "O2", ~quint64(0) - 1); // changed: all 64 bits kept
    set(7, 16, "S01", "O3", 13);
    set(7, 16, "S01", "O4", 14); // no head
    // The same numbers of another shop, kind and account, stored there.
    const std::tuple<int, int, const char *> others[] = {{7, 16, "S02"}, {7, 17, "S01"}, {8, 16, "S01"}};
    // Each of these keys differs from the asked one in a single part and holds O3 with mark 99. A
    // read that ignored that part could return 99 instead of 13.
    for (const auto &[soft, plat, shop] : others) {
        head(soft, plat, shop, "O3");
        set(soft, plat, shop, "O3", 99);
    }
    QString res;
    QHash<QString, quint64> marks;
    ASSERT_TRUE(
        dm.GetOrderMarks(res, 16, M, S, {QStringLiteral("O1"), QStringLiteral("O2"), QStringLiteral("O4")}, marks))
        << res.toStdString();
    // The mark of O2 is 18446744073709551614, beyond the signed 64-bit range and beyond what a
    // double holds exactly, so a detour through either could change it.
    EXPECT_EQ(marks, (QHash<QString, quint64>{{QStringLiteral("O1"), 11}, {QStringLiteral("O2"), ~quint64(0) - 1}}))
        << "O4 is not stored, O3 not asked";

    set(7, 16, "S01", "O2", 0);
    // marks still holds O1 and O2 from the first read, so the comparison below also requires the
    // call to replace the old content.
    ASSERT_TRUE(dm.GetOrderMarks(res, 16, M, S, {QStringLiteral("O2"), QStringLiteral("O3")}, marks));
    EXPECT_EQ(marks, (QHash<QString, quint64>{{QStringLiteral("O3"), 13}}));
    // A mark of 0 removes the row; it is not stored as a zero.
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from ecp_t_order_mark where order_no='O2'")).Value(0, 0).toInt(), 0);
}
