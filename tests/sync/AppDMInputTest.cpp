// Outside texts in every text argument: quotes, comment marks, statement separators and LIKE
// wildcards stay data. The substitute fails the test on any text that leaves its literal (a
// comment or a second statement is a shape it refuses), and the values arrive unchanged.
#include "tests/sync/AppDMFixture.h"

using namespace vantora;

namespace {

// 43 characters that hold a closing quote, a whole delete statement and both LIKE wildcards. Its
// first 20, "x' or '1'='1'; delet", still hold quotes and a separator, so the cut forms used below
// test the same thing.
const QString H = QStringLiteral("x' or '1'='1'; delete from ecp_t_order --%_");

class AppDMInputTest : public AppDMFixture
{
protected:
    AppDMInputTest()
    {
        // The row that the delete inside H would remove: Orders() stays at 1 only while that text
        // is never run.
        Run(QStringLiteral("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no) "
                           "values(7,16,'M001','S01',1,'O1')"));
        Run(QStringLiteral("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,branch_no) "
                           "values(7,16,'M001','S01',1,'00')"));
    }
    int Orders() { return Rows(QStringLiteral("select 1 from ecp_t_order")).RecordCount(); }
};

} // namespace

// Stored as they are, each cut to its column's width as the server would refuse it otherwise.
TEST_F(AppDMInputTest, WritersStoreOutsideTextsAsTheyAreCutToTheirColumns)
{
    QString res;
    ASSERT_TRUE(dm.SetSysParam(res, H.left(20), H, H)) << res.toStdString();
    // The default is an empty text, so a lookup that missed its key could not pass for the stored
    // value.
    EXPECT_EQ(dm.GetSysParam(H.left(20), QString()).toString(), H);

    const TDateTime when = TDateTime::FromDate(QDate(2024, 3, 1), QTime(8, 0));
    ASSERT_TRUE(dm.SetTransDate(res, 16, H, H, H, when)) << res.toStdString();
    EXPECT_EQ(dm.GetTransDate(res, 16, H, H, H), when);

    // All three writers must meet in one row. H is longer than cls_no, so a lookup by the uncut
    // text would miss the stored class and add a second row.
    ASSERT_TRUE(dm.SetItemClsMap(res, 16, H, H, H, H, H, H, H)) << res.toStdString();
    ASSERT_TRUE(dm.SetItemClsCategory(res, 16, H, H, H, H, H)) << res.toStdString();
    ASSERT_TRUE(dm.SetItemClsClassify(res, 16, H, H, H, H, H)) << res.toStdString();
    const auto t = Rows(QStringLiteral("select mrch_id||shop_id||cls_no||category_id||category_name||classify_id||"
                                       "classify_name from ecp_t_item_cls_map"));
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Value(0, 0).toString(), H + H + H.left(20) + H.repeated(4)) << "cls_no is varchar(20)";
    EXPECT_EQ(Orders(), 1);
}

TEST_F(AppDMInputTest, QueriesFindNothingForAnOutsideText)
{
    QString res, a, b, c, d;
    TKvMemTable q;
    qint64 id = 0;
    ASSERT_TRUE(dm.GetOrderInfo(res, 16, H, H, H, q));
    EXPECT_EQ(q.RecordCount(), 0);
    // The seeded order is O1, so "O%" finds it only if the number is matched as a pattern.
    ASSERT_TRUE(dm.GetOrderInfo(res, 16, M, S, QStringLiteral("O%"), q));
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(dm.GetStoreList(res, 16, H, H, q), 0);
    ASSERT_TRUE(dm.GetStoreOffLine(res, 16, H, H, 0, a, b, c, d));
    EXPECT_TRUE(a.isEmpty());
    EXPECT_FALSE(dm.GetStoreId(res, 16, H, H, H, id));
    // An order without lines has nothing unbound and gives false. A failed query gives true, so
    // this also shows that the statement ran.
    EXPECT_TRUE(dm.CheckOrderSkusApplyed(res, 16, H, H, H) == false);
    EXPECT_EQ(dm.GetSkuStockList(res, 16, H, H, H, H, false, q), 0);
    EXPECT_TRUE(dm.GetCategoryList(res, 16, H, H, H, q));
    EXPECT_TRUE(dm.GetClassifyList(res, 16, H, H, H, H, q));
    EXPECT_TRUE(dm.GetUploadItemClsList(res, 16, H, H, q));
    EXPECT_TRUE(dm.GetUploadItemList(res, 16, H, H, H, H, false, q));
    // Each call refills q, so this count speaks for GetUploadItemList alone.
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_TRUE(dm.SPUDelete(res, 16, H, H, H));
    // The one row is the "all warehouses" entry that the last argument asks for; no warehouse
    // matches H.
    EXPECT_EQ(dm.SoftGetStoreList(res, H, q, true), 1);
    EXPECT_EQ(dm.SoftGetPosList(res, H, q), 0);
    EXPECT_EQ(dm.SoftGetOperList(res, H, q), 0);
    EXPECT_EQ(dm.SoftGetItemStockList(res, H, H, H, q), 0);
    EXPECT_EQ(dm.SoftGetItemColorList(res, H, q), 0);
    EXPECT_EQ(dm.SoftGetItemSizeList(res, H, q), 0);
    EXPECT_EQ(dm.SoftGetVIPList(res, H, H, q), 0);
    double stock = 0;
    EXPECT_EQ(dm.SoftGetItemStock(res, H, H, a, b, c, d, stock), 0);
    EXPECT_EQ(Orders(), 1);
}

TEST_F(AppDMInputTest, ProceduresReceiveOutsideTextsAsTheyAre)
{
    QString res;
    // The procedure refuses the unknown order and quotes its number, so the message shows what
    // text it received.
    EXPECT_EQ(dm.SoftOrderAdapter(res, 16, H, H, H), -1);
    EXPECT_EQ(res, QStringLiteral("[执行]订单不存在：") + H);
    EXPECT_EQ(dm.SoftSetVIPTypeNetType(res, QStringLiteral("01"), H), 1) << res.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select lv_code from bo_viptype where type_no='01'")).Value(0, 0).toString(), H);
    // The member type list has three types, so a write without its type filter would give 3 here.
    EXPECT_EQ(Rows(QStringLiteral("select 1 from bo_viptype where lv_code<>''")).RecordCount(), 2);
    EXPECT_EQ(dm.SoftImportItem(res, 16, H, H, H, H, H, H, H), 1) << res.toStdString();
    EXPECT_EQ(dm.SoftSynItemStock(res, H, H, 7, H), 1) << res.toStdString();
    EXPECT_EQ(dm.SoftOrderNew(res, 16, H, H, H), -1);
    EXPECT_EQ(Orders(), 1);
}
