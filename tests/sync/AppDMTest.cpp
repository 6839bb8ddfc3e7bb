// The statements' effect on the substitute back office.
#include "sync/AppRecordUtil.h"
#include "tests/sync/AppDMFixture.h"

#include <algorithm>

using namespace vantora;

namespace {

// Transfer times are kept per table name, so this text is part of the record's key.
const QString kOrder = QStringLiteral("ecp_t_order");

// A whole hour in March 2024, enough to tell an earlier transfer from a later one.
TDateTime at(int aDay, int aHour)
{
    return TDateTime::FromDate(QDate(2024, 3, aDay), QTime(aHour, 0));
}

// An online store of the shop bound to a back-office branch.
QString storeRow(qint64 aStoreId, const QString &aBranch, const QString &aStore = QStringLiteral("0101"))
{
    // The id fills %1 in both places, so store 55 is also named after 55. The branch and the
    // warehouse follow in one arg() call.
    return QStringLiteral("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,store_name,branch_no,"
                          "branch_store_no,branch_jh_no,branch_oper_id) values(7,16,'M001','S01',%1,'门店%1','%2',"
                          "'%3','101','1101')")
        .arg(aStoreId)
        .arg(aBranch, aStore);
}

} // namespace

TEST_F(AppDMFixture, TransferTimeIsZeroUntilWrittenThenInsertedOnceAndUpdated)
{
    QString res;
    // No record reads as the default time, not as a failure.
    EXPECT_EQ(dm.GetTransDate(res, 16, M, S, kOrder), TDateTime());
    ASSERT_TRUE(dm.SetTransDate(res, 16, M, S, kOrder, at(1, 8))) << res.toStdString();
    auto t =
        Rows(QStringLiteral("select first_trans_date, last_trans_date, last_trans_change from ecp_t_trans_record"));
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Value(0, 0).value<TDateTime>(), at(1, 8));
    EXPECT_EQ(t.Value(0, 1).value<TDateTime>(), at(1, 8));
    // The first write sets both dates to its own time and starts the change number at 0.
    EXPECT_EQ(t.Value(0, 2).toInt(), 0);

    // A merchant id with blanks around it is the same merchant when writing and when reading.
    ASSERT_TRUE(dm.SetTransDate(res, 16, QStringLiteral(" M001 "), S, kOrder, at(2, 9))) << res.toStdString();
    t = Rows(QStringLiteral("select first_trans_date, last_trans_date from ecp_t_trans_record"));
    ASSERT_EQ(t.RecordCount(), 1);
    // The second write moved only the last date. If the blanks had been kept, the merchant would
    // have got a record of its own and the count above would be 2.
    EXPECT_EQ(t.Value(0, 0).value<TDateTime>(), at(1, 8));
    EXPECT_EQ(dm.GetTransDate(res, 16, QStringLiteral("M001 "), S, kOrder), at(2, 9));
    // Another table of the same shop has not been transferred yet, so the time of the orders must
    // not show up for it.
    EXPECT_EQ(dm.GetTransDate(res, 16, M, S, QStringLiteral("ecp_t_item_info")), TDateTime());
}

TEST_F(AppDMFixture, SysParamReadsItsDefaultUntilSetThenTheValue)
{
    // The parameter is not stored yet, so the caller's default comes back.
    EXPECT_EQ(dm.GetSysParam(QStringLiteral("DBLastUpdateVer"), QStringLiteral("0")).toString(), QStringLiteral("0"));
    QString res;
    ASSERT_TRUE(dm.SetSysParam(res, QStringLiteral("DBLastUpdateVer"), 2024010101, QStringLiteral("数据库升级版本")));
    ASSERT_TRUE(dm.SetSysParam(res, QStringLiteral("DBLastUpdateVer"), 2024020202, QStringLiteral("数据库升级版本")));
    // The value was given as a number but is kept and read as text. The second write replaced the
    // first, so one row remains.
    EXPECT_EQ(dm.GetSysParam(QStringLiteral("DBLastUpdateVer"), 0).toString(), QStringLiteral("2024020202"));
    const auto t = Rows(QStringLiteral("select sys_name, last_update from ecp_t_system"));
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.Value(0, 0).toString(), QStringLiteral("数据库升级版本"));
    // An exact time can be expected because the fixture supplies the clock, not the machine.
    EXPECT_EQ(t.Value(0, 1).value<TDateTime>(), TDateTime::FromDate(QDate(2024, 5, 6), QTime(7, 8, 9)));
}

// Store id 0 matches no row's id. It asks for the store whose branch number consists of zeros,
// whatever its width.
TEST_F(AppDMFixture, StoreOffLineOfStoreZeroIsTheHeadBranchHoweverItIsPadded)
{
    for (const char *head : {"0", "00", "000", "0000"}) {
        SCOPED_TRACE(head);
        // Both stores are inserted again in each round with the same ids, so the old ones must go
        // first.
        Run(QStringLiteral("delete from ecp_t_store"));
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Passed
        // through one it would become 9007199254740992 and miss this row.
        Run(storeRow(9007199254740993LL, QStringLiteral("01")));
        Run(storeRow(55, QString::fromLatin1(head), QStringLiteral("0001")));
        QString res, branch, store, jh, oper;
        ASSERT_TRUE(dm.GetStoreOffLine(res, 16, M, S, 0, branch, store, jh, oper)) << res.toStdString();
        EXPECT_EQ(branch, QString::fromLatin1(head));
        // Warehouse 0001 belongs to the head branch's row and 0101 to the other store, so this
        // tells which row was taken.
        EXPECT_EQ(store, QStringLiteral("0001"));
        // A 64-bit store id finds its own row.
        ASSERT_TRUE(dm.GetStoreOffLine(res, 16, M, S, 9007199254740993LL, branch, store, jh, oper));
        EXPECT_EQ((QStringList{branch, store, jh, oper}), (QStringList{QStringLiteral("01"), QStringLiteral("0101"),
                                                                       QStringLiteral("101"), QStringLiteral("1101")}));
    }
    // Starts with a text so that the check below shows the call clearing it, not merely leaving it
    // alone.
    QString res, branch = QStringLiteral("x"), store, jh, oper;
    ASSERT_TRUE(dm.GetStoreOffLine(res, 16, M, S, 404, branch, store, jh, oper));
    EXPECT_TRUE(branch.isEmpty()); // no row: empty binding
    qint64 id = 0;
    EXPECT_TRUE(dm.GetStoreId(res, 16, M, S, QStringLiteral("01"), id));
    EXPECT_EQ(id, 9007199254740993LL);
    // Here a miss is reported as false, unlike GetStoreOffLine, which succeeds with empty texts.
    EXPECT_FALSE(dm.GetStoreId(res, 16, M, S, QStringLiteral("09"), id));
    TKvMemTable q;
    // The two stores of the loop's last round are still there.
    EXPECT_EQ(dm.GetStoreList(res, 16, M, S, q), 2);
    TKvObjectList<TOxaStore> stores;
    ASSERT_TRUE(TOxaStoreHelper::GetList(q, stores));
    // The list has no order of its own (read by its whole key it comes in the key's).
    QList<qint64> ids;
    for (const auto &st : stores)
        ids << st->store_id;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint64>{55, 9007199254740993LL}));
}

TEST_F(AppDMFixture, SkuStockListJoinsTheWarehouseStockAndAppliesTheFormula)
{
    // K1 and K2 are bound to items, K3 has no item and the last row is a goods row, so two rows
    // can be listed. The stock of 99 and the online names are decoys that the back office's values
    // must win over.
    Run(QStringLiteral(
        "insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_flag,sku_id,sku_name,"
        "sku_stock_qty,item_no,item_name) values(7,16,'M001','S01','P1',1,'K1','白色 M',99,'I0001','线上名'),"
        "(7,16,'M001','S01','P1',1,'K2','裤 30',99,'I0002','线上名'),"
        "(7,16,'M001','S01','P1',1,'K3','未对应',99,'',''),"
        "(7,16,'M001','S01','P1',0,'','T恤',99,'I0001','')"));
    // From a stock of 12, style 2 subtracts the value (12 - 1.5 = 10.5), style 3 multiplies (12 *
    // 2 = 24) and style 4 divides (12 / 4 = 3). A divisor as small as 0.00004 leaves the stock at
    // 12 instead of blowing it up to 300000.
    const struct
    {
        int Style;
        double Value;
        double Push0101; // push quantity of I0001 in warehouse 0101 (stock 12)
    } cases[] = {{2, 1.5, 10.5}, {2, 0, 12}, {3, 2, 24}, {4, 0.00004, 12}, {4, 4, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Style);
        // Set on the shared variables before each read, as the formula is taken from them and not
        // from an argument.
        var.PushItemStockExpStyle.SetValue(c.Style);
        var.PushItemStockExpValue.SetValue(c.Value);
        QString res;
        TKvMemTable q;
        ASSERT_EQ(dm.GetSkuStockList(res, 16, M, S, QStringLiteral("0101"), QString(), true, q), 2)
            << res.toStdString();
        TKvObjectList<TOxaItemSku> skus;
        ASSERT_TRUE(TOxaItemSkuHelper::GetList(q, skus));
        // The rows are taken in whatever order they come, so K1 is looked up by its id.
        const auto &k1 = skus[0]->sku_id == QLatin1String("K1") ? skus[0] : skus[1];
        EXPECT_DOUBLE_EQ(k1->push_stock_qty, c.Push0101);
        // The first of two columns of one name wins: the warehouse's stock and item name.
        EXPECT_DOUBLE_EQ(k1->sku_stock_qty, 12);
        EXPECT_EQ(k1->item_name, QStringLiteral("纯棉圆领T恤"));
        // The argument true before the table marks every listed row as selected.
        EXPECT_EQ(k1->select_tag, 1);
    }
}

TEST_F(AppDMFixture, CategoriesListWithTheirParentsName)
{
    // C1 is a top class, C11 its child, and C9 belongs to another merchant and must not be listed.
    Run(QStringLiteral("insert into ecp_t_item_category(soft_id,plat_id,mrch_id,category_id,category_pid,category_name)"
                       " values(7,16,'M001','C1','','服装'),(7,16,'M001','C11','C1','上衣'),"
                       "(7,16,'M002','C9','','他人的')"));
    QString res;
    TKvMemTable q;
    // "*" as the parent lists all levels. An empty parent, used further down, means the top level
    // only.
    ASSERT_TRUE(dm.GetCategoryList(res, 16, M, QStringLiteral("*"), QString(), q)) << res.toStdString();
    ASSERT_EQ(q.RecordCount(), 2);
    // The parent's name is looked up through category_pid: C11 shows the name of C1, while C1 has
    // no parent and shows an empty one.
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(q.Value(r, QStringLiteral("category_pname")).toString(),
                  q.Value(r, QStringLiteral("category_id")).toString() == QLatin1String("C11") ? QStringLiteral("服装")
                                                                                               : QString());
    ASSERT_TRUE(dm.GetCategoryList(res, 16, M, QString(), QString(), q));
    EXPECT_EQ(q.RecordCount(), 1); // the top level only
    // All levels again, narrowed to the one category C11.
    ASSERT_TRUE(dm.GetCategoryList(res, 16, M, QStringLiteral("*"), QStringLiteral("C11"), q));
    EXPECT_EQ(q.RecordCount(), 1);
    Run(QStringLiteral("insert into ecp_t_item_classify(soft_id,plat_id,mrch_id,shop_id,classify_id,classify_pid,"
                       "classify_name) values(7,16,'M001','S01','G1','','新品'),(7,16,'M001','S01','G2','G1','春装')"));
    // A parent id lists its direct children only, here G2 without G1 itself.
    ASSERT_TRUE(dm.GetClassifyList(res, 16, M, S, QStringLiteral("G1"), QString(), q));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Value(0, QStringLiteral("classify_pname")).toString(), QStringLiteral("新品"));
}

TEST_F(AppDMFixture, ClassMapsAreWrittenPairByPairAndListedWithTheClasses)
{
    QString res;
    // The category and the classify of class 0101 are written by separate calls. Each must leave
    // the other's pair alone, which the joined name checked in the loop shows.
    ASSERT_TRUE(
        dm.SetItemClsCategory(res, 16, M, S, QStringLiteral("0101"), QStringLiteral("C1"), QStringLiteral("服装")));
    ASSERT_TRUE(
        dm.SetItemClsClassify(res, 16, M, S, QStringLiteral("0101"), QStringLiteral("G1"), QStringLiteral("新品")));
    ASSERT_TRUE(dm.SetItemClsMap(res, 16, M, S, QStringLiteral("02"), QStringLiteral("C2"), QStringLiteral("鞋"),
                                 QStringLiteral("G2"), QStringLiteral("鞋袜")));
    // The same class again with another category: the row is updated, so C3 replaces C2 and the
    // row count stays at two.
    ASSERT_TRUE(dm.SetItemClsMap(res, 16, M, S, QStringLiteral("02"), QStringLiteral("C3"), QStringLiteral("鞋靴"),
                                 QStringLiteral("G2"), QStringLiteral("鞋袜")));
    EXPECT_EQ(Rows(QStringLiteral("select 1 from ecp_t_item_cls_map")).RecordCount(), 2);
    TKvMemTable q;
    ASSERT_TRUE(dm.GetUploadItemClsList(res, 16, M, S, q)) << res.toStdString();
    TKvObjectList<TOxaUnLineItemClsMap> maps;
    ASSERT_TRUE(TOxaUnLineItemClsMapHelper::GetList(q, maps));
    ASSERT_EQ(maps.size(), 4u); // every back-office class, bound or not
    for (const auto &m : maps) {
        if (m->cls_no == QLatin1String("0101"))
            EXPECT_EQ(m->category_name + m->classify_name, QStringLiteral("服装新品"));
        else if (m->cls_no == QLatin1String("02"))
            EXPECT_EQ(m->category_id + m->classify_id, QStringLiteral("C3G2"));
        else
            EXPECT_EQ(m->category_id + m->classify_id, QString());
    }
}

TEST_F(AppDMFixture, UploadListHoldsOnlyTheItemsNotYetBound)
{
    // A goods row alone, without any SKU row, is enough to keep I0001 off the upload list.
    Run(QStringLiteral("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_flag,sku_id,item_no) "
                       "values(7,16,'M001','S01','P1',0,'','I0001')"));
    QString res;
    TKvMemTable q;
    ASSERT_TRUE(dm.GetUploadItemList(res, 16, M, S, QStringLiteral("0101"), QStringLiteral("0001"), true, q))
        << res.toStdString();
    TKvObjectList<TOxaUnLineItem> items;
    ASSERT_TRUE(TOxaUnLineItemHelper::GetList(q, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->item_no, QStringLiteral("I0003")); // the back office's item, not the empty joined one
    EXPECT_EQ(items[0]->select_tag, 1);
    EXPECT_DOUBLE_EQ(items[0]->item_stock_qty, 15);
}

TEST_F(AppDMFixture, SpuDeleteRemovesTheGoodsAndItsSkusOfThisAccountOnly)
{
    // Two rows are to go, the goods row P1 and its SKU K1 of account 7. P1 of account 8 and the
    // other goods P2 must stay.
    Run(QStringLiteral("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_flag,sku_id) values"
                       "(7,16,'M001','S01','P1',0,''),(7,16,'M001','S01','P1',1,'K1'),(8,16,'M001','S01','P1',0,''),"
                       "(7,16,'M001','S01','P2',0,'')"));
    QString res;
    ASSERT_TRUE(dm.SPUDelete(res, 16, M, S, QStringLiteral("P1")));
    // The two left are account 8's P1 and account 7's P2.
    EXPECT_EQ(Rows(QStringLiteral("select soft_id||spu_id from ecp_t_item_info order by 1")).RecordCount(), 2);
}

TEST_F(AppDMFixture, BackOfficeListsComeFromItsFunctions)
{
    QString res;
    TKvMemTable q;
    // Branch 01 has two warehouses; the true adds the entry for all of them in front, which makes
    // three. The same call with false gives two.
    ASSERT_EQ(dm.SoftGetStoreList(res, QStringLiteral("01"), q, true), 3) << res.toStdString();
    TKvObjectList<TOxaUnLineStore> stores;
    ASSERT_TRUE(TOxaUnLineStoreHelper::GetList(q, stores));
    EXPECT_EQ(stores[0]->store_no + stores[0]->store_name, QStringLiteral("ALL所有仓库"));
    EXPECT_EQ(dm.SoftGetStoreList(res, QStringLiteral("01"), q, false), 2);
    EXPECT_EQ(dm.SoftGetBranchList(res, q), 3);
    EXPECT_EQ(dm.SoftGetPosList(res, QStringLiteral("01"), q), 2);
    EXPECT_EQ(dm.SoftGetOperList(res, QStringLiteral("02"), q), 1);
    EXPECT_EQ(dm.SoftGetItemSupList(res, q), 2);
    ASSERT_EQ(dm.SoftGetItemClsList(res, q), 4);
    TKvObjectList<TOxaUnLineItemCls> cls;
    ASSERT_TRUE(TOxaUnLineItemClsHelper::GetList(q, cls));
    // The link to the parent class is read along with the class itself.
    EXPECT_EQ(cls[1]->cls_pno, QStringLiteral("01"));
    ASSERT_EQ(dm.SoftGetItemStockList(res, QStringLiteral("0101"), QStringLiteral("01"), QString(), q), 3);
    ASSERT_EQ(dm.SoftGetItemColorList(res, QStringLiteral("I0001"), q), 2);
    TKvObjectList<TOxaUnLineItemColor> colors;
    ASSERT_TRUE(TOxaUnLineItemColorHelper::GetList(q, colors));
    EXPECT_EQ(colors[1]->color_name, QStringLiteral("黑色"));
    ASSERT_EQ(dm.SoftGetItemSizeList(res, QStringLiteral("I0002"), q), 2);
    ASSERT_EQ(dm.SoftGetVIPTypeList(res, q), 3);
    // The quote within the name must reach the query as part of the text; the member is still
    // found.
    ASSERT_EQ(dm.SoftGetVIPList(res, QString(), QStringLiteral("O'Neil"), q), 1);
    TKvObjectList<TOxaUnLineVIP> vips;
    ASSERT_TRUE(TOxaUnLineVIPHelper::GetList(q, vips));
    EXPECT_EQ(vips[0]->vip_no, QStringLiteral("V0004"));
    EXPECT_EQ(vips[0]->birthday1, TDateTime::FromDate(QDate(2000, 1, 1), QTime(0, 0)));
    // A date missing in the back office reads as the default time.
    EXPECT_EQ(vips[0]->birthday2, TDateTime()); // NULL date
    EXPECT_EQ(dm.SoftGetDistributed(res), 0);
    QString no, subno, name, barcode;
    // Starts at a value no stock check here expects, so the 120 can only come from the call.
    double stock = -1;
    // The item is asked for by its merchant code T1001, and its item number I0001 comes back
    // through the first output.
    EXPECT_EQ(
        dm.SoftGetItemStock(res, QStringLiteral("T1001"), QStringLiteral("0001"), no, subno, name, barcode, stock), 1);
    EXPECT_EQ(no, QStringLiteral("I0001"));
    EXPECT_DOUBLE_EQ(stock, 120);
}

// A list reader answers -1 when the back office cannot be reached, so a caller can tell that from
// an empty list, which gives 0.
TEST_F(AppDMFixture, BackOfficeFailuresReachTheCallerAndTheLog)
{
    bo.SetDown(true);
    bo.DropConnections();
    QString res;
    TKvMemTable q;
    EXPECT_EQ(dm.SoftGetBranchList(res, q), -1);
    EXPECT_FALSE(res.isEmpty());
    EXPECT_EQ(dm.GetStoreList(res, 16, M, S, q), -1);
    EXPECT_EQ(
        dm.SoftImportItem(res, 16, M, S, QStringLiteral("P"), QStringLiteral("K"), QString(), QString(), QString()),
        -1);
    EXPECT_TRUE(res.startsWith(QStringLiteral("导入商品失败，"))) << res.toStdString();
    // The message ends with the statement as it was sent. The account, 7, is added by the call
    // itself, and the three empty texts appear as '' so that the arguments keep their places.
    EXPECT_TRUE(res.endsWith(QStringLiteral(" SQL[exec pr_ecp_soft_item_import 16,'M001','S01',7,'P','K','','','']")));
}

TEST_F(AppDMFixture, MemberTypeBindingAndItemImportRunTheirProcedures)
{
    QString res;
    EXPECT_EQ(dm.SoftSetVIPTypeNetType(res, QStringLiteral("02"), QStringLiteral("LV2")), 1) << res.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("select lv_code from bo_viptype where type_no='02'")).Value(0, 0).toString(),
              QStringLiteral("LV2"));
    // A SKU that the back office does not know yet, with a merchant code and a price but no item
    // number.
    Run(QStringLiteral("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_flag,sku_id,sku_code,"
                       "spu_name,sale_price) values(7,16,'M001','S01','P7',1,'K7','NEW7','新款外套',299)"));
    EXPECT_EQ(dm.SoftImportItem(res, 16, M, S, QStringLiteral("P7"), QStringLiteral("K7"), QStringLiteral("0101"),
                                QStringLiteral("B01"), QStringLiteral("S01")),
              1)
        << res.toStdString();
    // The import creates the item under the code with an N in front and writes that number back to
    // the SKU row, which binds it.
    EXPECT_EQ(Rows(QStringLiteral("select item_no from ecp_t_item_info where sku_id='K7'")).Value(0, 0).toString(),
              QStringLiteral("NNEW7"));
    // The new item is filed under the class passed in the call.
    EXPECT_EQ(Rows(QStringLiteral("select cls_no from bo_item where item_no='NNEW7'")).Value(0, 0).toString(),
              QStringLiteral("0101"));
}
