// The pages' readers and writers on a back office where shops, platform kinds, merchants and
// accounts share their ids: each reads and writes the rows of its own key only.
#include "tests/sync/AppDMFixture.h"

#include <functional>
#include <map>

using namespace vantora;

namespace {

// For texts that may hold Chinese characters, which a Latin-1 conversion would garble. The ids in
// this file are plain ASCII and go through QLatin1String.
QString U(const char *aText)
{
    return QString::fromUtf8(aText);
}

// A full shop key as plain values. The constructor below stores the same set of rows once under
// each key.
struct TVariant
{
    qint64 Soft;
    int Plat;
    const char *Mrch;
    const char *Shop;
};

// The first is the key the cases ask for; each of the others differs from it in one column.
const TVariant kVariants[] = {{7, 16, "M001", "S01"}, {7, 16, "M001", "S02"}, {7, 17, "M001", "S01"},
                              {7, 17, "M001", "S02"}, {8, 16, "M001", "S01"}, {7, 16, "M002", "S01"}};

// The key as one readable text, such as "7/16/M001/S01". It is stored in the name columns of the
// seeded rows, so whatever a reader returns tells whose row it was.
QString Tag(const TVariant &v)
{
    return QStringLiteral("%1/%2/%3/%4").arg(v.Soft).arg(v.Plat).arg(QLatin1String(v.Mrch), QLatin1String(v.Shop));
}

// The same key as kVariants[0], in the type the data module takes. The two must stay equal,
// because the expected texts come from the variant and the calls use this one.
const TShopKey kOwn{7, 16, U("M001"), U("S01")};
// Must be defined above kReads: globals of one source file are initialised in order, and Own()
// copies this value while kReads is being built.
const QString kOwnTag = Tag(kVariants[0]);

// Stores rows with identical ids under several keys and marks each with its Tag. A reader that
// forgets a key column then returns more than one tag or a foreign one, and a writer that forgets
// it changes a row that Snapshot() reports as not its own.
class AppDMPagesTest : public AppDMFixture
{
protected:
    AppDMPagesTest()
    {
        // Noon of the day the seeded orders carry, so that whatever takes its time from this clock
        // falls on that day.
        clock.Set(QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        for (const TVariant &v : kVariants) {
            // The values of the four key columns, such as 7,16,'M001','S01', which open the value
            // list of the inserts below.
            const QString k = QStringLiteral("%1,%2,'%3','%4'")
                                  .arg(v.Soft)
                                  .arg(v.Plat)
                                  .arg(QLatin1String(v.Mrch), QLatin1String(v.Shop));
            const QString t = Tag(v);
            // %2 stands three times, so the store name, branch number and branch name all carry
            // the tag. Store id 1 is the same under every key.
            bo.Seed(U("insert into ecp_t_store(soft_id,plat_id,mrch_id,shop_id,store_id,store_name,branch_no,"
                      "branch_name) values(%1,1,'%2','%2','%2')")
                        .arg(k, t));
            // The status, the two times and the refund number are chosen so that this single order
            // is counted once in each of the four numbers of GetShopOrderCounts.
            bo.Seed(U("insert into ecp_t_order(soft_id,plat_id,mrch_id,shop_id,store_id,order_no,order_status,"
                      "order_date,receiver_date,delivery_status,soft_refund_no,receiver_name) values(%1,1,'O1',2,"
                      "'2024-05-06 08:00:00','2024-05-06 09:00:00',0,'R1','%2')")
                        .arg(k, t));
            bo.Seed(U("insert into ecp_t_pickup_site(soft_id,plat_id,mrch_id,shop_id,site_id,site_name) "
                      "values(%1,1,'%2')")
                        .arg(k, t));
            bo.Seed(U("insert into ecp_t_item_classify(soft_id,plat_id,mrch_id,shop_id,classify_id,classify_name) "
                      "values(%1,'G1','%2')")
                        .arg(k, t));
            // An SPU and its SKU under the back-office item T1001's merchant code, bound to nothing.
            bo.Seed(U("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_id,sku_flag,sku_code,"
                      "spu_name,sku_name,classify_ids,item_name,color_no,cm_no,last_down_date) values"
                      "(%1,'P1','P1',0,'T1001','%2','%2','G1','%2','0','0','2024-05-01 00:00:00'),"
                      "(%1,'P1','K1',1,'T1001','%2','%2','G1','%2','0','0','2024-05-01 00:00:00')")
                        .arg(k, t));
        }
        // The lines and payments carry no shop: one of each per account, kind and merchant.
        for (const TVariant &v : kVariants) {
            // Without this, S01 and S02 of one merchant would each add the same line and payment,
            // as nothing in those rows tells the shops apart.
            if (QLatin1String(v.Shop) != QLatin1String("S01"))
                continue;
            const QString t = Tag(v);
            // The insert below names account 7 outright, so account 8 gets a payment but no order
            // line.
            if (v.Soft == 7)
                bo.Seed(U("insert into ecp_t_order_detail(soft_id,plat_id,mrch_id,order_no,spu_id,sku_id,remark) "
                          "values(7,%1,'%2','O1','P1','K1','%3')")
                            .arg(v.Plat)
                            .arg(QLatin1String(v.Mrch), t));
            bo.Seed(U("insert into ecp_t_order_pay(soft_id,plat_id,mrch_id,order_no,pay_id,pay_name) "
                      "values(%1,%2,'%3','O1','PAY1','%4')")
                        .arg(v.Soft)
                        .arg(v.Plat)
                        .arg(QLatin1String(v.Mrch), t));
        }
    }

    // aColumn of every row read, joined by ",".
    static QString Column(const TKvMemTable &aData, const char *aColumn)
    {
        QStringList values;
        for (int r = 0; r < aData.RecordCount(); ++r)
            values << aData.Value(r, U(aColumn)).toString();
        return values.join(QLatin1Char(','));
    }

    // Every row of aTable by its primary key (the substitute keeps a keyed table in key order, so
    // there is no rowid): whether it is of the asked-for key, and all its values.
    std::map<QString, QPair<bool, QString>> Snapshot(const QString &aTable)
    {
        std::map<QString, QPair<bool, QString>> rows;
        QStringList key;
        // pk is a column's position within the primary key, starting at 1, and is 0 for columns
        // outside it. Ordering by it builds the row ids in key order.
        const TKvMemTable pk =
            Rows(U("select name from pragma_table_info('") + aTable + U("') where pk>0 order by pk"));
        for (int r = 0; r < pk.RecordCount(); ++r)
            key << pk.Value(r, 0).toString();
        // With no key columns every row would get the same empty id and overwrite the one before
        // it.
        EXPECT_FALSE(key.isEmpty()) << aTable.toStdString();
        const TKvMemTable t = Rows(U("select * from ") + aTable);
        for (int r = 0; r < t.RecordCount(); ++r) {
            QStringList values, id;
            // Every column goes into the text, so a change in any of them shows when two snapshots
            // are compared.
            for (int f = 0; f < t.FieldCount(); ++f)
                values << t.Value(r, f).toString();
            for (const QString &k : key)
                id << t.Value(r, k).toString();
            // Needs a table with all four key columns. Order lines and payments have no shop_id
            // and cannot be judged this way.
            const bool own = t.Value(r, U("soft_id")).toLongLong() == kOwn.SoftId &&
                             t.Value(r, U("plat_id")).toInt() == kOwn.PlatId &&
                             t.Value(r, U("mrch_id")).toString() == kOwn.MrchId &&
                             t.Value(r, U("shop_id")).toString() == kOwn.ShopId;
            rows[id.join(QLatin1Char('|'))] = {own, values.join(QLatin1Char('|'))};
        }
        return rows;
    }
};

// ---- readers ----------------------------------------------------------------------------------------

struct TReadCase
{
    // Also becomes the last part of the test's name, so it must be unique within its table and use
    // only letters and digits.
    const char *Name;
    // What the reader read, as a text; false when it failed.
    std::function<bool(TAppDM &aDM, QString &aRead)> Read;
    QString Expected;
};

// Found by the test framework when it prints the parameter; without it a failure would show the
// raw bytes of the struct.
void PrintTo(const TReadCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

// The fixture is built anew for every case, so no case sees what another has read or written.
class PagesReadTest : public AppDMPagesTest, public ::testing::WithParamInterface<TReadCase>
{
};

TEST_P(PagesReadTest, ReadsTheRowsOfItsOwnKeyOnly)
{
    QString read;
    ASSERT_TRUE(GetParam().Read(dm, read));
    EXPECT_EQ(read, GetParam().Expected);
}

// Turns the chosen columns into one text, such as "store_name=7/16/M001/S01"; a second row would
// add ",7/16/M001/S02". Callers pass the reader's call and its table as arguments of the same
// call. That works because the table is taken by reference and looked at only in here, after the
// reader has filled it.
bool ReadColumns(bool aOk, const TKvMemTable &aData, std::initializer_list<const char *> aColumns, QString &aRead)
{
    QStringList parts;
    for (const char *c : aColumns)
        parts << QLatin1String(c) + QLatin1Char('=') + [&] {
            QStringList values;
            for (int r = 0; r < aData.RecordCount(); ++r)
                values << aData.Value(r, QString::fromLatin1(c)).toString();
            return values.join(QLatin1Char(','));
        }();
    aRead = parts.join(QLatin1Char(' '));
    return aOk;
}

// The text ReadColumns gives for exactly one row whose listed columns all hold aValue.
QString Own(std::initializer_list<const char *> aColumns, const QString &aValue = kOwnTag)
{
    QStringList parts;
    for (const char *c : aColumns)
        parts << QLatin1String(c) + QLatin1Char('=') + aValue;
    return parts.join(QLatin1Char(' '));
}

const TReadCase kReads[] = {
    {"ShopStores",
     [](TAppDM &d, QString &r) {
         QString e;
         TKvMemTable t;
         return ReadColumns(d.GetShopStores(e, kOwn, t), t, {"store_name"}, r);
     },
     Own({"store_name"})},
    {"OrderList",
     [](TAppDM &d, QString &r) {
         QString e;
         TKvMemTable t;
         TOrderFilter f;
         // The range spans the whole day, so the date does not keep out any of the seeded orders,
         // all placed at 08:00. Only the key can.
         f.Start = TDateTime::FromDate(QDate(2024, 5, 6), QTime(0, 0));
         f.End = TDateTime::FromDate(QDate(2024, 5, 6), QTime(23, 59, 59));
         // The order itself carries the tag in receiver_name alone. The other two columns are
         // filled from the joined store row, so they show whether that join keeps to the key as
         // well.
         return ReadColumns(d.GetOrderList(e, kOwn, f, t), t, {"receiver_name", "sign_branch_name", "store_name"}, r);
     },
     Own({"receiver_name", "sign_branch_name", "store_name"})},
    {"OrderDetails",
     [](TAppDM &d, QString &r) {
         QString e;
         TKvMemTable t;
         // The line has no shop, but remark comes from the line and item_name from the joined
         // item. S02 has an item with the same ids, and a join without the shop would list the
         // line twice.
         return ReadColumns(d.GetOrderDetails(e, kOwn, U("O1"), t), t, {"remark", "item_name"}, r);
     },
     Own({"remark", "item_name"})},
    {"OrderPays",
     [](TAppDM &d, QString &r) {
         QString e;
         TKvMemTable t;
         return ReadColumns(d.GetOrderPays(e, kOwn, U("O1"), t), t, {"pay_name"}, r);
     },
     Own({"pay_name"})},
    {"ShopOrderCounts",
     [](TAppDM &d, QString &r) {
         QString e;
         TShopOrderCounts c;
         // The time passed in decides which day counts as today, here the day of the seeded
         // orders.
         const bool ok = d.GetShopOrderCounts(e, kOwn, QDateTime(QDate(2024, 5, 6), QTime(12, 0)), c);
         r = QStringLiteral("%1,%2,%3,%4")
                 .arg(c.ToDeliver)
                 .arg(c.PlacedToday)
                 .arg(c.FinishedToday)
                 .arg(c.RefundedToday);
         return ok;
     },
     U("1,1,1,1")},
    {"PickupSites",
     [](TAppDM &d, QString &r) {
         QString e;
         TKvMemTable t;
         return ReadColumns(d.GetPickupSites(e, kOwn, t), t, {"site_name"}, r);
     },
     Own({"site_name"})},
    {"ShopClassifies",
     [](TAppDM &d, QString &r) {
         QString e;
         TKvMemTable t;
         return ReadColumns(d.GetShopClassifies(e, kOwn, t), t, {"classify_name"}, r);
     },
     Own({"classify_name"})},
    {"ShopSpus",
     [](TAppDM &d, QString &r) {
         QString e;
         TKvMemTable t;
         // The goods row and its SKU row both carry spu_name, so a single tag also shows that the
         // SPU is listed once.
         return ReadColumns(d.GetShopSpus(e, kOwn, {U("G1"), true, U("T1001")}, t), t, {"spu_name"}, r);
     },
     Own({"spu_name"})},
    {"ImportSpus",
     [](TAppDM &d, QString &r) {
         QString e;
         TKvMemTable t;
         return ReadColumns(d.GetImportSpus(e, kOwn, true, U("G1"), t), t, {"spu_name"}, r);
     },
     Own({"spu_name"})},
    {"SpuSkus",
     [](TAppDM &d, QString &r) {
         QString e;
         TKvMemTable t;
         // sku_id=K1 alone shows that the goods row, stored under the same SPU with sku_id P1, is
         // not taken for a SKU.
         return ReadColumns(d.GetSpuSkus(e, kOwn, U("P1"), t), t, {"sku_name", "sku_id"}, r);
     },
     Own({"sku_name"}) + U(" sku_id=K1")},
    {"StoreOffLine",
     [](TAppDM &d, QString &r) {
         QString e, branch, store, jh, oper;
         const bool ok = d.GetStoreOffLine(e, 16, U("M001"), U("S01"), 1, branch, store, jh, oper);
         r = branch;
         return ok;
     },
     kOwnTag},
    {"StoreList",
     [](TAppDM &d, QString &r) {
         QString e;
         TKvMemTable t;
         // This reader returns a row count, or -1 on failure, so the count is turned into the
         // success flag ReadColumns expects.
         return ReadColumns(d.GetStoreList(e, 16, U("M001"), U("S01"), t) >= 0, t, {"store_name"}, r);
     },
     Own({"store_name"})},
};

INSTANTIATE_TEST_SUITE_P(EachReader, PagesReadTest, ::testing::ValuesIn(kReads),
                         [](const auto &aInfo) { return std::string(aInfo.param.Name); });

// An order is held back while a line lacks its item in the order's own shop: the other shops' and
// kinds' rows of the same SPU and SKU, bound or not, are not its items.
TEST_F(AppDMPagesTest, TheHandOverChecksTheItemsOfTheOrdersOwnShop)
{
    QString e;
    // Binds the own shop's rows and leaves all others unbound. The answer is false only if those
    // others are not looked at.
    bo.Seed(U("update ecp_t_item_info set item_no='I0001',prop_type='0' where soft_id=7 and plat_id=16 and "
              "mrch_id='M001' and shop_id='S01'"));
    EXPECT_FALSE(dm.CheckOrderSkusApplyed(e, 16, U("M001"), U("S01"), U("O1"))) << e.toStdString();
    // The reverse: every item is unbound first, then all are bound except those of the own key. A
    // check that accepted another shop's item would now let the order through.
    bo.Seed(U("update ecp_t_item_info set item_no=''; update ecp_t_item_info set item_no='I0001',prop_type='0' "
              "where not (soft_id=7 and plat_id=16 and mrch_id='M001' and shop_id='S01')"));
    EXPECT_TRUE(dm.CheckOrderSkusApplyed(e, 16, U("M001"), U("S01"), U("O1")));
}

// ---- writers ----------------------------------------------------------------------------------------

struct TWriteCase
{
    const char *Name;
    // The table whose snapshots are compared; changes elsewhere are not looked at. It needs a
    // primary key and the four key columns for Snapshot().
    const char *Table;
    std::function<TWrite(TAppDM &aDM)> Write;
};

void PrintTo(const TWriteCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class PagesWriteTest : public AppDMPagesTest, public ::testing::WithParamInterface<TWriteCase>
{
};

// Compares the table row by row before and after the write. Rows of other keys must still exist
// with every value unchanged, while at least one own row must differ or be gone.
TEST_P(PagesWriteTest, ChangesTheRowsOfItsOwnKeyOnly)
{
    const QString table = U(GetParam().Table);
    const auto before = Snapshot(table);
    ASSERT_EQ(GetParam().Write(dm), TWrite::Written);
    const auto after = Snapshot(table);
    int changed = 0;
    for (const auto &[id, row] : before) {
        const auto now = after.find(id);
        if (row.first) {
            // A deleted row counts as changed too, since a writer may clear rows as well as update
            // them.
            changed += now == after.end() || now->second.second != row.second ? 1 : 0;
        } else {
            // Must stop the test here, because the next line reads through the iterator.
            ASSERT_NE(now, after.end()) << "gone: " << row.second.toStdString();
            EXPECT_EQ(now->second.second, row.second);
        }
    }
    // Without this a writer that touched nothing at all would pass.
    EXPECT_GT(changed, 0) << "none of its own rows changed";
}

// Differs from what the rows are seeded with, so writing it always shows as a change.
const TStoreOffLine kStore{U("01"), U("东门店"), U("0101"), U("101"), U("1101"), U("李娜")};

const TWriteCase kWrites[] = {
    {"OrderOffLine", "ecp_t_order",
     [](TAppDM &d) {
         QString e;
         return d.SetOrderOffLine(e, kOwn, U("O1"), kStore);
     }},
    {"OrderDelivered", "ecp_t_order",
     [](TAppDM &d) {
         QString e;
         // The same writer as the case above, with its last argument set, so both ways through it
         // are held to the key.
         return d.SetOrderOffLine(e, kOwn, U("O1"), kStore, true);
     }},
    {"StoreOffLine", "ecp_t_store",
     [](TAppDM &d) {
         QString e;
         return d.SetStoreOffLine(e, kOwn, 1, kStore);
     }},
    {"BindSpu", "ecp_t_item_info",
     [](TAppDM &d) {
         QString e;
         return d.BindSpu(e, kOwn, U("P1"), {U("I0001"), U("T1001"), U("纯棉圆领T恤"), U("690"), U("3")});
     }},
    {"UnbindSpu", "ecp_t_item_info",
     [](TAppDM &d) {
         QString e;
         // The seeded rows have no item number to lose, so the change found here lies in their
         // other columns.
         return d.UnbindSpu(e, kOwn, U("P1"));
     }},
    {"BindSkuColor", "ecp_t_item_info",
     [](TAppDM &d) {
         QString e;
         return d.BindSkuProp(e, kOwn, U("P1"), U("K1"), TSkuProp::Color, U("01"), U("白色"));
     }},
    {"BindSkuSize", "ecp_t_item_info",
     [](TAppDM &d) {
         QString e;
         return d.BindSkuProp(e, kOwn, U("P1"), U("K1"), TSkuProp::Size, U("M"), U("M码"));
     }},
    {"AutoBindItems", "ecp_t_item_info",
     [](TAppDM &d) {
         QString e;
         TAutoBindResult r;
         const TWrite w = d.AutoBindItems(e, kOwn, r);
         // Both own rows, goods and SKU, carry the code T1001 and must be bound. Any other count
         // is turned into Refused so that the case fails on it; rows of other keys would push it
         // above 2.
         return r.Bound == 2 ? w : TWrite::Refused;
     }},
    {"ClearShopItems", "ecp_t_item_info",
     [](TAppDM &d) {
         QString e;
         return d.ClearShopItems(e, kOwn);
     }},
};

INSTANTIATE_TEST_SUITE_P(EachWriter, PagesWriteTest, ::testing::ValuesIn(kWrites),
                         [](const auto &aInfo) { return std::string(aInfo.param.Name); });

// ---- binding by the merchant code ---------------------------------------------------------------------

// A back-office name wider than the row's item_name (200 bytes) is stored cut; the other item is
// bound beside it. A copy on the server would be refused whole, binding neither.
TEST_F(AppDMPagesTest, ALongBackOfficeNameIsBoundCutAndHoldsBackNoOtherItem)
{
    QString e;
    // The back office's own column is widened first, so that it can hold the 220-byte name.
    ASSERT_TRUE(dm.SqlExec(e, U("alter table bo_item alter column item_name varchar(400) null"))) << e.toStdString();
    const QString longName = U("长").repeated(110); // 220 bytes in GBK
    bo.Seed(U("update bo_item set item_name='%1' where item_no='I0001'").arg(longName));
    // Gives the SKU row another item's code: K1 now belongs to I0002, while the goods row keeps
    // T1001 and belongs to I0001, the item with the long name. One run thus meets a name that must
    // be cut and one that fits.
    bo.Seed(U("update ecp_t_item_info set sku_code='P2001' where soft_id=7 and plat_id=16 and mrch_id='M001' and "
              "shop_id='S01' and sku_flag=1"));
    // As the server does, the substitute refuses the whole copy of the texts on its side.
    EXPECT_EQ(dm.SqlWrite(e, U("update aa set aa.item_name=bb.item_name from ecp_t_item_info aa,(select a.spu_id,"
                               "a.sku_id,b.item_name from ecp_t_item_info a inner join "
                               "dbo.fn_ecp_get_item_stock(7,'','','','') b on a.sku_code=b.item_subno where "
                               "a.soft_id=7 and a.plat_id=16 and a.mrch_id='M001' and a.shop_id='S01') bb where "
                               "aa.spu_id=bb.spu_id and aa.sku_id=bb.sku_id and aa.soft_id=7 and aa.plat_id=16 and "
                               "aa.mrch_id='M001' and aa.shop_id='S01'")),
              TWrite::Refused);
    TAutoBindResult r;
    EXPECT_EQ(dm.AutoBindItems(e, kOwn, r), TWrite::Written) << e.toStdString();
    EXPECT_EQ(r.Bound, 2);
    // Cutting a name is no refusal, so the shortened item is not reported either.
    EXPECT_TRUE(r.Refused.isEmpty()) << r.Refused.join(U("\n")).toStdString();
    const TKvMemTable t = Rows(U("select sku_id,item_no,item_name from ecp_t_item_info where soft_id=7 and plat_id=16 "
                                 "and mrch_id='M001' and shop_id='S01' order by sku_id"));
    ASSERT_EQ(t.RecordCount(), 2);
    // K1 sorts before P1, so row 0 is the SKU with I0002 and row 1 the goods row with I0001.
    EXPECT_EQ(Column(t, "item_no"), U("I0002,I0001"));
    // 100 characters of two bytes each fill the 200 bytes exactly.
    EXPECT_EQ(t.Value(1, U("item_name")).toString(), longName.left(100));
    EXPECT_EQ(t.Value(0, U("item_name")).toString(), U("休闲直筒裤"));
}

} // namespace
