/*
 * Checks how the rows of a query result are copied into record objects. The tests put rows in the
 * fixture's database or use those it holds, take the result as a TKvMemTable and hand it to a
 * record helper: GetList fills a list with one object a row, while Get fills one object from the
 * row at a given index. The assertions pin the mapping rules: names match without regard to case,
 * the first of two equal names wins, a column without a field does no harm, and a null or absent
 * column leaves zero.
 */
#include "sync/AppRecordUtil.h"
#include "tests/sync/AppDMFixture.h"

using namespace vantora;

namespace {

class AppRecordTest : public AppDMFixture
{
protected:
    // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's fatal assertions need a function
    // returning void. A failed query is therefore reported, but the test goes on with whatever
    // table came back.
    TKvMemTable Open(const QString &aSql)
    {
        TKvMemTable q;
        QString res;
        EXPECT_TRUE(dm.SqlOpen(res, q, aSql)) << res.toStdString();
        return q;
    }
};

} // namespace

TEST_F(AppRecordTest, ColumnsMatchRegardlessOfCaseAndTheFirstOfTwoNamesWins)
{
    Run(QStringLiteral("insert into ecp_t_order_detail(soft_id,plat_id,mrch_id,order_no,spu_id,sku_id,sku_name,"
                       "sub_qty,return_type) values(7,16,'M001','O1','P1','K1','白色 M',2,1)"));
    // soft_id and sku_name differ from the order line's on purpose (8 against 7), so the
    // assertions can tell which table a shared column was read from.
    Run(QStringLiteral("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_flag,sku_id,sku_name,"
                       "item_no,color_name,item_stock_qty) values(8,16,'M001','S01','P1',1,'K1','线上名','I0001','白色',12)"));
    // The orders page's query: both tables have soft_id, sku_name, img_uri ...; the line's win.
    const auto q = Open(QStringLiteral("select a.*,b.* from ecp_t_order_detail a left join ecp_t_item_info b  on "
                                       "a.plat_id=b.plat_id and a.mrch_id=b.mrch_id and a.spu_id=b.spu_id and "
                                       "a.sku_id=b.sku_id where a.order_no='O1'"));
    TKvObjectList<TOxaOrderDetail> lines;
    ASSERT_TRUE(TOxaOrderDetailHelper::GetList(q, lines));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->soft_id, 7);
    EXPECT_EQ(lines[0]->sku_name, QStringLiteral("白色 M"));
    EXPECT_EQ(lines[0]->item_no, QStringLiteral("I0001"));
    EXPECT_EQ(lines[0]->color_name, QStringLiteral("白色"));
    EXPECT_DOUBLE_EQ(lines[0]->item_stock_qty, 12);
    EXPECT_EQ(lines[0]->return_type, 1);

    // CLS_NO and cls_no are one name once case is ignored, so C1 must win over c1-second; Cls_PNo
    // has to reach the field cls_pno.
    const auto upper = Open(QStringLiteral("select 'C1' as CLS_NO, 'c1-second' as cls_no, 'Parent' as Cls_PNo, "
                                           "'上衣' as cls_name, 3 as unknown_column"));
    TOxaUnLineItemCls cls;
    ASSERT_TRUE(TOxaUnLineItemClsHelper::Get(upper, 0, &cls));
    EXPECT_EQ(cls.cls_no, QStringLiteral("C1"));
    EXPECT_EQ(cls.cls_pno, QStringLiteral("Parent"));
    EXPECT_EQ(cls.cls_name, QStringLiteral("上衣"));
}

TEST_F(AppRecordTest, NullColumnsAndMissingColumnsLeaveTheZeroValue)
{
    Run(QStringLiteral("insert into ecp_t_order_pay(soft_id,plat_id,mrch_id,order_no,pay_id,pay_name,pay_amt,pay_date)"
                       " values(7,16,'M001','O1','1','微信支付',null,null),"
                       "(7,16,'M001','O1','2','余额',10.5,'2024-03-01 08:30:00')"));
    const auto q = Open(QStringLiteral("select * from ecp_t_order_pay order by pay_id"));
    TKvObjectList<TOxaOrderPay> pays;
    ASSERT_TRUE(TOxaOrderPayHelper::GetList(q, pays));
    ASSERT_EQ(pays.size(), 2u);
    EXPECT_EQ(pays[0]->pay_date, TDateTime());
    EXPECT_EQ(pays[0]->pay_amt, 0);
    EXPECT_EQ(pays[0]->pay_thirdno, QString());
    EXPECT_EQ(pays[1]->pay_date, TDateTime::FromDate(QDate(2024, 3, 1), QTime(8, 30)));
    EXPECT_DOUBLE_EQ(pays[1]->pay_amt, 10.5);

    TKvObjectList<TOxaUnLineItem> items;
    QString res;
    TKvMemTable s;
    ASSERT_EQ(dm.SoftGetItemStockList(res, QStringLiteral("0001"), QString(), QStringLiteral("I0004"), s), 1);
    ASSERT_TRUE(TOxaUnLineItemHelper::GetList(s, items));
    EXPECT_EQ(items[0]->select_tag, 0); // no such column
    EXPECT_EQ(items[0]->item_stock_qty, 0);
}

TEST_F(AppRecordTest, GetListReplacesTheListAndAnEmptyResultEmptiesIt)
{
    TKvObjectList<TOxaUnLineVIPType> types;
    QString res;
    TKvMemTable q;
    ASSERT_EQ(dm.SoftGetVIPTypeList(res, q), 3);
    ASSERT_TRUE(TOxaUnLineVIPTypeHelper::GetList(q, types));
    // The second call on the filled list proves that it is replaced: appending would give 6
    // entries, not 3.
    ASSERT_TRUE(TOxaUnLineVIPTypeHelper::GetList(q, types));
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[2]->lv_code, QStringLiteral("LV3"));
    ASSERT_EQ(dm.SoftGetItemColorList(res, QStringLiteral("I0004"), q), 0);
    TKvObjectList<TOxaUnLineItemColor> colors;
    // A leftover entry makes the last check meaningful, since a GetList that returned early on no
    // rows would leave it there. No rows still counts as success.
    colors.push_back(std::make_unique<TOxaUnLineItemColor>());
    ASSERT_TRUE(TOxaUnLineItemColorHelper::GetList(q, colors));
    EXPECT_TRUE(colors.empty());
}
