// The items and stock page with its rows and the stock push dialog with its plan, over the
// substitute back office and the scripted shop kind.
#include "tests/windows/ShopPagesFixture.h"
#include "windows/items/OXAItemFrameUnit.h"
#include "windows/items/OXAItemSkuFrameUnit.h"
#include "windows/items/OXAItemsUnit.h"
#include "windows/items/OXAPullItemStockExtUnit.h"
#include "windows/items/OXAPullItemStockFrameUnit.h"
#include "windows/items/OXAStockPushPlanUtil.h"
#include "windows/items/OXAULItemCMFrameUnit.h"
#include "windows/items/OXAULItemColorFrameUnit.h"
#include "windows/items/OXAULItemFrameUnit.h"
#include "windows/main/OXAShopQueryUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <future>

using namespace vantora;
using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::Return;
using ::testing::SetArgReferee;

// Most of the tests here seed rows through the SQL helpers, open a page or dialog, call its click
// handlers directly, and then compare three things: the visible list rows, the rows stored in
// ecp_t_item_info, and the message boxes collected in Boxes. Seeding usually comes before opening,
// because a page shows what it loaded last. QueryAnswer decides how confirmation questions are
// answered, and the mock wp stands in for the shop's calls. The push plan is tested on plain
// objects without any window, and the dialog tests then check that the same grouping reaches
// UpdateSkuStock.
#define S(x) QStringLiteral(x)

namespace {

// Rows of a view that show a record, in page order.
template<class TRow>
QList<TRow *> RowsOf(const TKvListView *aView)
{
    // Hidden rows and rows without Data are skipped, so a list that shrank counts as short even if
    // its row widgets remain. isVisibleTo asks about visibility relative to the view, so the page
    // itself need not be on screen. The cast below is unchecked: TRow must be the row class that
    // the view really holds.
    QList<TRow *> rows;
    for (TKvListViewItem *r : aView->ItemFrames())
        if (r->isVisibleTo(aView) && r->Data)
            rows << static_cast<TRow *>(r);
    return rows;
}

// Adds seeding and reading helpers for the goods tables to the shop fixture. Seeded texts go into
// the SQL as they are, so a caller has to double an apostrophe itself.
struct ItemsTest : windowstest::ShopPagesFixture
{
    // One SPU row and its SKU rows (sku id, code, name, bound item; "" leaves it unbound).
    void SeedSpu(const QString &aSpuId, const QString &aCode, const QString &aName, const QString &aClassifyIds,
                 const QString &aDownDate, const QList<QStringList> &aSkus = {}, const QString &aItemNo = {})
    {
        // The columns common to SPU and SKU rows. The merchant and shop ids are those of the
        // fixture's current shop, with platform 16, so the rows belong to the shop that the page
        // opens.
        const QString head = S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,spu_code,sku_flag,"
                               "sku_id,sku_code,spu_name,sku_name,classify_ids,sku_stock_qty,item_no,item_subno,"
                               "item_name,last_down_date) values(%1,16,'%2','%3',")
                                 .arg(KSoftId)
                                 .arg(MrchId(), ShopId());
        // Yields three SQL values at once, already quoted: I0001 gives 'I0001','SI0001','线下I0001'.
        // These texts are made up from the number and differ from the back office's own, which
        // lets a test tell a seeded binding from one the page wrote.
        const auto item = [](const QString &aNo) {
            return aNo.isEmpty() ? S("'','',''") : S("'%1','S%1','线下%1'").arg(aNo);
        };
        // An SPU row has sku_flag 0 and repeats its own id and code as sku_id and sku_code.
        // Placeholder %5 stands without quotes because item() returns three quoted values. All six
        // texts are filled in by one arg call, so a percent sign inside a name, as in 含棉50%T恤, is
        // not taken for a placeholder.
        bo.Seed(head + S("'%1','%2',0,'%1','%2','%3','','%4',0,%5,'%6')")
                           .arg(aSpuId, aCode, aName, aClassifyIds, item(aItemNo), aDownDate));
        // A SKU list may be short: a missing fourth entry leaves the row unbound, and a missing
        // fifth one gives stock 0. The first arg call fills %1 to %7 and the second the remaining
        // %8 to %10. The second scans the texts already inserted, so a SKU text must not contain a
        // percent sign followed by a digit.
        for (const QStringList &k : aSkus)
            bo.Seed(head + S("'%1','%2',1,'%3','%4','%5','%6','%7',%8,%9,'%10')")
                               .arg(aSpuId, aCode, k.value(0), k.value(1), aName, k.value(2), aClassifyIds)
                               .arg(k.value(4, S("0")), item(k.value(3)), aDownDate));
    }
    void SeedGroup(const QString &aId, const QString &aName)
    {
        bo.Seed(S("insert into ecp_t_item_classify(soft_id,plat_id,mrch_id,shop_id,classify_id,classify_name) "
                  "values(%1,16,'%2','%3','%4','%5')")
                    .arg(KSoftId)
                    .arg(MrchId(), ShopId(), aId, aName));
    }
    // Reads the labels of the visible rows from top to bottom, so it checks the order as well as
    // the content. The labels end in a blank, which is trimmed here.
    QStringList SpuNames(const TKvListView *aView)
    {
        QStringList names;
        for (TOXAItemFrame *r : RowsOf<TOXAItemFrame>(aView))
            names << r->lblspu_name->text().trimmed();
        return names;
    }
    // Reads the database rather than the page. Sorting by sku_flag within an SPU puts the SPU row
    // (0) ahead of its SKU rows (1), whatever their ids, so the expected lists can be written in a
    // fixed order. Several columns come back joined by a bar.
    QStringList ItemRows(const QString &aColumns, const QString &aWhere = S("1=1"))
    {
        return Rows(S("select ") + aColumns + S(" from ecp_t_item_info where ") + aWhere +
                    S(" order by spu_id,sku_flag,sku_id"));
    }
};

// Gives every test a page of its own, built before the test body seeds anything; the goods appear
// once the body calls Open.
struct ItemsPageTest : ItemsTest
{
    TOXAItems page;
};

} // namespace

TEST_F(ItemsPageTest, ShowsTheDownloadedGoodsWithGroupsAndBindingNewestFirst)
{
    SeedGroup(S("12"), S("夏装"));
    SeedGroup(S("112"), S("新品"));
    SeedSpu(S("9001"), S("T1001"), S("夏季纯棉T恤"), S("12,112"), S("2024-02-28 10:00:00"),
            {{S("90011"), S("T1001-W-M"), S("白色 M")}, {S("90012"), S("T1001-B-L"), S("黑色 L"), S("I0001"), S("8")}},
            S("I0001"));
    SeedSpu(S("9002"), S("P2001"), S("直筒休闲裤"), S(""), S("2024-02-29 10:00:00"));
    Open(page);

    // 9002 was downloaded on 29 February and 9001 on the 28th, so the later id comes first here
    // because of its date.
    EXPECT_EQ(SpuNames(page.FSpuView), (QStringList{S("直筒休闲裤"), S("夏季纯棉T恤")}));
    const QList<TOXAItemFrame *> spus = RowsOf<TOXAItemFrame>(page.FSpuView);
    ASSERT_EQ(spus.size(), 2);
    EXPECT_EQ(spus[0]->lblIndex->text(), S("1、"));
    EXPECT_EQ(spus[0]->lblItemInfo->text(), S("[未对应] "));
    // The stored ids are 12,112, yet the name of 112 comes first: the order of the names is not
    // that of the ids in the column.
    EXPECT_EQ(spus[1]->lblSpuInfo->text(), S("分组：新品/夏装 商家编码：T1001 "));
    EXPECT_EQ(spus[1]->lblItemInfo->text(), S("[线下] 货号：SI0001，品名：线下I0001"));
    EXPECT_EQ(spus[1]->CopyText(),
              S("夏季纯棉T恤 \r\n分组：新品/夏装 商家编码：T1001 \r\n[线下] 货号：SI0001，品名：线下I0001"));
    // Two groups plus the leading entry for all goods.
    EXPECT_EQ(page.cbbClassify->count(), 3);
    EXPECT_EQ(page.cbbClassify->itemText(0), S("全部"));

    spus[1]->FrameClick();
    EXPECT_EQ(page.lblItem->text(), S("夏季纯棉T恤 "));
    EXPECT_EQ(page.lblApyUnlineItem->text(), S("线下I0001"));
    const QList<TOXAItemSkuFrame *> skus = RowsOf<TOXAItemSkuFrame>(page.FSkusView);
    ASSERT_EQ(skus.size(), 2);
    EXPECT_EQ(skus[0]->lblName->text(), S("白色 M "));
    EXPECT_EQ(skus[0]->lblUnLineItem->text(), S("未对应 "));
    EXPECT_EQ(skus[1]->lblSkuStock->text(), S("库存：8"));
    EXPECT_EQ(skus[1]->lblUnLineItem->text(), S("线下I0001 "));
    // The row is bound to an item but was seeded without colour or size, so that label stays
    // hidden. isHidden reports the widget's own flag and does not depend on its parents being
    // shown.
    EXPECT_TRUE(skus[1]->lblColorSize->isHidden());

    // The back-office side: classes, the items of the first class (服装 and its sub-classes).
    EXPECT_EQ(RowsOf<TKvListViewItem>(page.FUnLineClsView).size(), 4);
    const QList<TOXAULItemFrame *> items = RowsOf<TOXAULItemFrame>(page.FUnLineItemView);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->lblName->text(), S("纯棉圆领T恤 "));
    EXPECT_EQ(items[0]->lblDetail->text(), S("货号：T1001 单位：件 条码：6901234500011"));
}

TEST_F(ItemsPageTest, AGroupMatchesWholeIdsOnly)
{
    SeedGroup(S("12"), S("夏装"));
    SeedGroup(S("112"), S("新品"));
    // The first four cases hold 12 as a whole id: alone, last, first and in the middle. The others
    // would match a looser test: 112 and 121 contain the digits 12, and 1,2 would match if the
    // commas were dropped.
    const struct
    {
        const char *Ids;
        bool Matches;
    } cases[] = {{"12", true},   {"5,12", true},   {"12,7", true}, {"5,12,7", true}, {"112", false},
                 {"121", false}, {"5,112", false}, {"1,2", false}, {"", false}};
    int n = 0;
    QStringList expected;
    for (const auto &c : cases) {
        // The counter also sets the day, so case 3 is downloaded on 2024-02-03 and each later case
        // is newer than the one before.
        const QString name = S("商品") + QString::number(++n);
        SeedSpu(QString::number(9000 + n), S("C%1").arg(n), name, QString::fromLatin1(c.Ids),
                S("2024-02-%1 10:00:00").arg(n, 2, 10, QLatin1Char('0')));
        // The page lists newest first, so matches are prepended: cases 1 to 4 give 商品4, 商品3, 商品2,
        // 商品1.
        if (c.Matches)
            expected.prepend(name);
    }
    Open(page);
    page.cbbClassify->setCurrentIndex(page.cbbClassify->findText(S("夏装"))); // id 12
    page.btnQueryClick();
    EXPECT_EQ(SpuNames(page.FSpuView), expected);
    // Names of the groups follow the same rule.
    EXPECT_EQ(page.GetClassifyNames(S("5,112")), S("新品"));
    // Neither 1 nor 2 is a seeded group, so no name is found. In the line above, the unknown id 5
    // drops out and leaves the name of 112 without a separator.
    EXPECT_EQ(page.GetClassifyNames(S("1,2")), QString());
}

TEST_F(ItemsPageTest, SearchTextsAreQuotedAndTheirWildcardsMatchThemselves)
{
    // The rows form pairs that an unescaped pattern would mix up: 50% would also find 含棉500T恤, and
    // A_1 would also find the code AB1.
    SeedSpu(S("9001"), S("M50"), S("含棉50%T恤"), S(""), S("2024-02-01 10:00:00"));
    SeedSpu(S("9002"), S("M500"), S("含棉500T恤"), S(""), S("2024-02-02 10:00:00"));
    // The doubled apostrophe is SQL quoting for the seed statement; the stored name has a single
    // one.
    SeedSpu(S("9003"), S("A_1"), S("O''Neil 夹克"), S(""), S("2024-02-03 10:00:00"));
    SeedSpu(S("9004"), S("AB1"), S("帽子"), S(""), S("2024-02-04 10:00:00"));
    Open(page);
    // [A would open a character set in a LIKE pattern of SQL Server; taken literally it finds
    // nothing. The last case shows that outer blanks are dropped, that case is ignored, and that
    // codes are searched too: m50 finds both M50 and M500.
    const struct
    {
        const char *Text;
        QStringList Names;
    } cases[] = {{"50%", {S("含棉50%T恤")}},
                 {"A_1", {S("O'Neil 夹克")}},
                 {"O'Neil", {S("O'Neil 夹克")}},
                 {"[A", {}},
                 {"  m50 ", {S("含棉500T恤"), S("含棉50%T恤")}}};
    for (const auto &c : cases) {
        page.edtNameCode->setText(QString::fromUtf8(c.Text));
        page.btnQueryClick();
        EXPECT_EQ(SpuNames(page.FSpuView), c.Names) << c.Text;
        EXPECT_TRUE(page.btnQuery->isEnabled());
    }
    page.edtNameCode->setText(S("O'Neil"));
    // Checks the statement itself: the apostrophe is doubled, and the escape character is
    // declared, without which the backslashes before wildcards would be ordinary characters to the
    // server.
    const QString sql = TAppDM::GetShopSpusSql(CurrShopKey(), page.SpuFilter());
    EXPECT_TRUE(sql.contains(S("like '%O''Neil%' escape '\\'"))) << sql.toStdString();
}

TEST_F(ItemsPageTest, BindingAnItemThenEachSkuToColourAndSize)
{
    SeedSpu(S("9001"), S("T1001"), S("夏季纯棉T恤"), S(""), S("2024-02-28 10:00:00"),
            {{S("90011"), S("T1001-W-M"), S("白色 M")}, {S("90012"), S("T1001-B-L"), S("黑色 L")}});
    SeedSpu(S("9002"), S("P2001"), S("直筒休闲裤"), S(""), S("2024-02-27 10:00:00"),
            {{S("90021"), S("P2001-30"), S("30")}});
    Open(page);
    page.ShowApplyView(true);
    EXPECT_EQ(page.btnOfflineItem->text(), S("隐藏对应"));

    // No SKU chosen yet: a colour click binds nothing.
    RowsOf<TOXAItemFrame>(page.FSpuView)[0]->FrameClick();
    const QList<TOXAULItemFrame *> items = RowsOf<TOXAULItemFrame>(page.FUnLineItemView);
    ASSERT_FALSE(items.isEmpty());
    items[0]->FrameClick(); // I0001, with colours and sizes
    EXPECT_FALSE(page.pnlApyUnLineColorView->isHidden());
    EXPECT_EQ(page.lblUnlineItem->text(), S("T1001、纯棉圆领T恤 [6901234500011] "));
    // Binds the chosen SPU to the chosen back-office item, so both rows must have been clicked
    // before.
    page.imgApyClick();

    // One bind writes the SPU row and both of its SKU rows and leaves 9002 alone. Colour, batch
    // and size numbers start at 0, the colour name is empty and the size name is 0; these defaults
    // stay until a colour or size is clicked for a SKU.
    EXPECT_EQ(ItemRows(S("spu_id||'|'||sku_id||'|'||item_no||'|'||prop_type||'|'||color_no||'|'||color_name||'|'||"
                         "batch_no||'|'||cm_no||'|'||cm_name")),
              (QStringList{S("9001|9001|I0001|3|0||0|0|0"), S("9001|90011|I0001|3|0||0|0|0"),
                           S("9001|90012|I0001|3|0||0|0|0"), S("9002|9002|||||||"), S("9002|90021|||||||")}));
    EXPECT_EQ(page.lblApyUnlineItem->text(), S("纯棉圆领T恤"));
    EXPECT_EQ(RowsOf<TOXAItemFrame>(page.FSpuView)[0]->lblItemInfo->text(), S("[线下] 货号：T1001，品名：纯棉圆领T恤"));

    // The colour and size lists reloaded without binding anything by themselves.
    const QList<TOXAULItemColorFrame *> colours = RowsOf<TOXAULItemColorFrame>(page.FUnLineItemColorView);
    const QList<TOXAULItemCMFrame *> sizes = RowsOf<TOXAULItemCMFrame>(page.FUnLineItemCMView);
    ASSERT_EQ(colours.size(), 2);
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_EQ(colours[1]->lblName->text(), S("02、黑色 "));

    // The SKU rows are collected after the bind, so the pointers belong to the list as it stands
    // now. They are used again below to see the row's label change.
    const QList<TOXAItemSkuFrame *> skus = RowsOf<TOXAItemSkuFrame>(page.FSkusView);
    ASSERT_EQ(skus.size(), 2);
    // The order matters: the SKU click chooses the row that the following colour and size clicks
    // write to. The result has 02 and L on 90012, while 90011 and the SPU row keep their defaults.
    skus[1]->FrameClick();
    colours[1]->FrameClick();
    sizes[0]->FrameClick(); // L码, the sizes come in code order
    EXPECT_EQ(ItemRows(S("sku_id||'|'||color_no||'|'||color_name||'|'||cm_no||'|'||cm_name"), S("spu_id='9001'")),
              (QStringList{S("9001|0||0|0"), S("90011|0||0|0"), S("90012|02|黑色|L|L码")}));
    EXPECT_EQ(skus[1]->lblColorSize->text(), S(" 黑色 L码"));
    EXPECT_FALSE(skus[1]->lblColorSize->isHidden());
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(S("\n")).toStdString();

    // Unbinding keeps the property type and the batch code.
    page.imgUnApyClick();
    EXPECT_EQ(ItemRows(S("sku_id||'|'||item_no||'|'||prop_type||'|'||batch_no||'|'||color_no||'|'||cm_name"),
                       S("spu_id='9001'")),
              (QStringList{S("9001||3|0||"), S("90011||3|0||"), S("90012||3|0||")}));
    EXPECT_EQ(page.lblApyUnlineItem->text(), S("未对应"));
    EXPECT_TRUE(page.imgUnApy->isHidden());
}

// The back office's texts may be wider than the item rows' columns: a binding stores them cut.
TEST_F(ItemsPageTest, BindingTextsWiderThanTheItemRowsStoresThemCut)
{
    QString erro;
    // The back-office columns must be widened first, or the long texts could not be seeded.
    for (const char *alter : {"alter table bo_item alter column item_name varchar(400) null",
                              "alter table bo_item_color alter column color_name varchar(100) null"})
        ASSERT_TRUE(AppDM->SqlExec(erro, QString::fromLatin1(alter))) << erro.toStdString();
    // The limit is counted in bytes. These 150 characters would pass a check by characters against
    // 200, but at two bytes each only 100 of them fit; likewise 25 of the 30 in the colour name
    // fit into 50 bytes.
    const QString name = S("棉").repeated(150);  // 300 bytes of GBK for a varchar(200)
    const QString colour = S("黑").repeated(30); // 60 for a varchar(50)
    bo.Seed(S("update bo_item set item_name='%1' where item_no='I0001'").arg(name));
    bo.Seed(S("update bo_item_color set color_name='%1' where item_no='I0001' and color_no='02'").arg(colour));
    SeedSpu(S("9001"), S("T1001"), S("夏季纯棉T恤"), S(""), S("2024-02-28 10:00:00"),
            {{S("90011"), S("T1001-W-M"), S("白色 M")}});
    Open(page);
    page.ShowApplyView(true);
    RowsOf<TOXAItemFrame>(page.FSpuView)[0]->FrameClick();
    const QList<TOXAULItemFrame *> items = RowsOf<TOXAULItemFrame>(page.FUnLineItemView);
    ASSERT_FALSE(items.isEmpty());
    items[0]->FrameClick(); // I0001
    page.imgApyClick();
    const QList<TOXAItemSkuFrame *> skus = RowsOf<TOXAItemSkuFrame>(page.FSkusView);
    const QList<TOXAULItemColorFrame *> colours = RowsOf<TOXAULItemColorFrame>(page.FUnLineItemColorView);
    ASSERT_EQ(skus.size(), 1);
    ASSERT_EQ(colours.size(), 2);
    skus[0]->FrameClick();
    colours[1]->FrameClick(); // 02
    // The cut happens without telling the user: neither binding step raises a box.
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(S("\n")).toStdString();
    // Both rows store the cut item name, but the cut colour is on the SKU row alone, because the
    // colour click writes to the chosen SKU.
    EXPECT_EQ(ItemRows(S("sku_id||'|'||item_no||'|'||item_name||'|'||color_no||'|'||color_name")),
              (QStringList{S("9001|I0001|") + name.left(100) + S("|0|"),
                           S("90011|I0001|") + name.left(100) + S("|02|") + colour.left(25)}));
}

TEST_F(ItemsPageTest, AColourClickWithoutAChosenSkuAsksForOne)
{
    SeedSpu(S("9001"), S("T1001"), S("夏季纯棉T恤"), S(""), S("2024-02-28 10:00:00"));
    Open(page);
    page.ShowApplyView(true);
    RowsOf<TOXAULItemFrame>(page.FUnLineItemView)[0]->FrameClick();
    const QList<TOXAULItemColorFrame *> colours = RowsOf<TOXAULItemColorFrame>(page.FUnLineItemColorView);
    ASSERT_FALSE(colours.isEmpty());
    // Remembers how many batches were sent so far, so that the loop below looks only at those
    // caused by the colour click. The box alone would not prove that nothing was written.
    const int batches = int(bo.Batches().size());
    colours[0]->FrameClick(); // the SPU has no SKU rows: the chosen row shows nothing
    EXPECT_EQ(Boxes, QStringList{S("消息:未取到选择的商品数据，请重试！")});
    for (const QString &b : bo.Batches().mid(batches))
        EXPECT_FALSE(b.startsWith(S("update"))) << b.toStdString();
}

TEST_F(ItemsPageTest, AnItemWithoutPropertiesHidesColourAndSize)
{
    Open(page);
    page.ShowApplyView(true);
    RowsOf<TKvListViewItem>(page.FUnLineClsView)[3]->FrameClick(); // 鞋袜
    const QList<TOXAULItemFrame *> items = RowsOf<TOXAULItemFrame>(page.FUnLineItemView);
    ASSERT_EQ(items.size(), 2);
    items[0]->FrameClick(); // I0004, property type "0"
    EXPECT_TRUE(page.pnlApyUnLineColorView->isHidden());
    EXPECT_TRUE(page.pnlApyUnLineSizeView->isHidden());
    // Choosing another item has to bring the colour panel back, so hiding it for I0004 must not
    // last. The panel is shown for an item with batches as well.
    items[1]->FrameClick(); // I0005, batches
    EXPECT_FALSE(page.pnlApyUnLineColorView->isHidden());
}

TEST_F(ItemsPageTest, DeletingAndClearingTouchOnlyTheirRows)
{
    SeedSpu(S("9001"), S("T1001"), S("夏季纯棉T恤"), S(""), S("2024-02-28 10:00:00"), {{S("90011"), S("a"), S("M")}});
    SeedSpu(S("9002"), S("P2001"), S("直筒休闲裤"), S(""), S("2024-02-27 10:00:00"), {{S("90021"), S("b"), S("30")}});
    Open(page);
    // The handler belongs to the row, so the SPU deleted is that of the row clicked. Its SKU row
    // goes with it: 9001 and 90011 are both gone from the table, while 9002 and 90021 stay.
    RowsOf<TOXAItemFrame>(page.FSpuView)[0]->imgDelClick();
    EXPECT_EQ(Boxes.value(0), S("询问?确定删除线上商品“夏季纯棉T恤”吗？"));
    EXPECT_EQ(ItemRows(S("sku_id")), (QStringList{S("9002"), S("90021")}));
    EXPECT_EQ(SpuNames(page.FSpuView), QStringList{S("直筒休闲裤")});

    // With the answer no, clearing must leave both rows; the same click with yes then empties the
    // table and the list.
    QueryAnswer = false;
    page.lblClearClick();
    EXPECT_EQ(ItemRows(S("sku_id")).size(), 2);
    QueryAnswer = true;
    page.lblClearClick();
    EXPECT_TRUE(ItemRows(S("sku_id")).isEmpty());
    EXPECT_TRUE(SpuNames(page.FSpuView).isEmpty());
}

// The online item and its binding to the back office's item go only once the user says yes.
TEST_F(ItemsPageTest, AnOnlineItemAndItsBindingAreDeletedOnlyWhenTheUserConfirms)
{
    SeedSpu(S("9001"), S("T1001"), S("夏季纯棉T恤"), S(""), S("2024-02-28 10:00:00"),
            {{S("90011"), S("a"), S("M"), S("I0001")}}, S("I0001"));
    Open(page);
    const QStringList stored = ItemRows(S("sku_id||'|'||item_no"));
    // Makes sure that the binding is really stored before the test starts; otherwise the
    // comparison after the refusal could hold without proving anything.
    ASSERT_EQ(stored, (QStringList{S("9001|I0001"), S("90011|I0001")}));
    QueryAnswer = false;
    RowsOf<TOXAItemFrame>(page.FSpuView)[0]->imgDelClick();
    EXPECT_EQ(Boxes, QStringList{S("询问?确定删除线上商品“夏季纯棉T恤”吗？")});
    EXPECT_EQ(ItemRows(S("sku_id||'|'||item_no")), stored);
    EXPECT_EQ(SpuNames(page.FSpuView), QStringList{S("夏季纯棉T恤")});
    QueryAnswer = true;
    // The row is looked up again instead of being kept from the first click, so the test does not
    // rely on the list having kept the same row object.
    RowsOf<TOXAItemFrame>(page.FSpuView)[0]->imgDelClick();
    EXPECT_TRUE(ItemRows(S("sku_id")).isEmpty());
    EXPECT_TRUE(SpuNames(page.FSpuView).isEmpty());
}

TEST_F(ItemsPageTest, AutoBindingTakesTheItemWhoseCodeIsTheMerchantCodeForUnboundRowsOnly)
{
    // T1001 and P2001 are item codes of the back office; Z9 is none; 90031 is bound already.
    SeedSpu(S("9001"), S("T1001"), S("夏季纯棉T恤"), S(""), S("2024-02-28 10:00:00"),
            {{S("90011"), S("T1001"), S("M")}, {S("90012"), S("Z9"), S("L")}});
    SeedSpu(S("9003"), S("X9"), S("休闲裤"), S(""), S("2024-02-26 10:00:00"),
            {{S("90031"), S("P2001"), S("30"), S("I0004")}, {S("90032"), S("P2001"), S("32")}});
    // A row of another platform, merchant and shop with the matching code T1001. It would be bound
    // if the update were not limited to the current shop.
    bo.Seed(S("insert into ecp_t_item_info(soft_id,plat_id,mrch_id,shop_id,spu_id,sku_flag,sku_id,sku_code) "
              "values(%1,17,'M','S','8001',1,'80011','T1001')")
                .arg(KSoftId));
    Open(page);
    const QString columns = S("sku_id,item_no,item_subno,item_name,item_barcode,prop_type,item_stock_qty");
    // Snapshot for the refusal below: after the answer no, every compared column must be
    // unchanged.
    const QStringList before = ItemRows(columns);

    QueryAnswer = false;
    page.lblApplyClick();
    EXPECT_EQ(ItemRows(columns), before);
    EXPECT_EQ(Boxes.value(0), S("询问?确定线上商品自动对应线下商品吗？\r\n按线上“商家编码”与线下商品“货号”对应"));

    QueryAnswer = true;
    page.lblApplyClick();
    EXPECT_EQ(Boxes.last(), S("消息:按线上商家编码对应线下商品成功！"));
    // Each row is matched by its own code, not by that of its SPU: 9003 with X9 stays unbound
    // while its SKU 90032 with P2001 gets I0002. 90031 has the same code P2001 but keeps I0004,
    // with the texts it was seeded with. The texts and stock of newly bound rows come from the
    // back office, so 9001 shows T1001 and not SI0001.
    EXPECT_EQ(
        ItemRows(columns, S("plat_id=16")),
        (QStringList{S("9001|I0001|T1001|纯棉圆领T恤|6901234500011|3|132"),
                     S("90011|I0001|T1001|纯棉圆领T恤|6901234500011|3|132"), S("90012||||||"), S("9003||||||"),
                     S("90031|I0004|SI0004|线下I0004|||"), S("90032|I0002|P2001|休闲直筒裤|6901234500028|2|43.5")}));
    EXPECT_EQ(ItemRows(S("sku_id,item_no"), S("plat_id=17")), QStringList{S("80011|")});
}

// The server refuses one row of the binding: the others are bound, and the box does not call it a
// success but counts both and names the row that is not bound.
TEST_F(ItemsPageTest, AutoBindingWithARefusedRowSaysWhichFailed)
{
    SeedSpu(S("9001"), S("T1001"), S("夏季纯棉T恤"), S(""), S("2024-02-28 10:00:00"),
            {{S("90011"), S("T1001"), S("M")}});
    SeedSpu(S("9003"), S("X9"), S("休闲裤"), S(""), S("2024-02-26 10:00:00"), {{S("90032"), S("P2001"), S("32")}});
    Open(page);
    // Refuses just the update that mentions 90032. Other statements pass, so the failure hits one
    // row in the middle of an otherwise normal run.
    bo.SetStatementHook([](const QString &aSql) {
        return aSql.startsWith(S("update ecp_t_item_info")) && aSql.contains(S("90032")) ? testsupport::TFault::Refused
                                                                                         : testsupport::TFault::None;
    });
    QueryAnswer = true;
    page.lblApplyClick();
    bo.SetStatementHook(nullptr);
    const QString box = Boxes.last();
    EXPECT_FALSE(box.contains(S("对应线下商品成功"))) << box.toStdString();
    // 9001 and 90011 match T1001 and make the two successes; 90032 is the one failure. 9003 has
    // the code X9, which no item has, so it counts as neither. Only the start is compared because
    // the server's error text follows.
    EXPECT_TRUE(box.startsWith(S("消息:按线上商家编码对应线下商品：成功2个，失败1个：\r\n9003/90032：")))
        << box.toStdString();
    EXPECT_EQ(ItemRows(S("sku_id,item_no"), S("plat_id=16")),
              (QStringList{S("9001|I0001"), S("90011|I0001"), S("9003|"), S("90032|")}));
}

TEST_F(ItemsPageTest, TheDownloadRunsOnceAtATimeAndHandsBackOnTheUiThread)
{
    Open(page);
    // The promise holds the group call open, which keeps the download in progress long enough to
    // check the button and a second click without relying on timing.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id groupThread;
    EXPECT_CALL(*wp, GetItemClassifyList(_, _, _, _))
        .WillOnce(Invoke([&](auto, auto, TOXAItemClassifyList &aList, auto) {
            groupThread = std::this_thread::get_id();
            released.wait();
            auto g = std::make_unique<TOXAItemClassify>();
            g->Fsoft_id = KSoftId;
            g->Fplat_id = 16;
            g->Fmrch_id = MrchId();
            g->Fshop_id = ShopId();
            g->Fclassify_id = S("12");
            g->Fclassify_name = S("夏装");
            aList.Flist.push_back(std::move(g));
            return 1;
        }));
    // WillOnce, here and for the groups, also checks the second click: another download would call
    // the mock again and fail the test.
    EXPECT_CALL(*wp, GetItemList(_, _, _, _)).WillOnce(Invoke([&](auto, auto, TOXAItemList &aList, auto) {
        auto it = std::make_unique<TOXAItem>();
        it->Fsoft_id = KSoftId;
        it->Fplat_id = 16;
        it->Fmrch_id = MrchId();
        it->Fshop_id = ShopId();
        // Equal SPU and SKU ids, like the SPU rows that SeedSpu writes, so the item appears in the
        // SPU list.
        it->Fspu_id = it->Fsku_id = S("9001");
        it->Fspu_code = it->Fsku_code = S("T1001");
        it->Fspu_name = S("夏季纯棉T恤");
        it->Fclassify_ids = S("12");
        aList.Flist.push_back(std::move(it));
        return 1;
    }));

    page.btnDownClick();
    EXPECT_FALSE(page.btnDown->isEnabled());
    EXPECT_EQ(page.btnDown->text(), S("下载中..."));
    page.btnDownClick(); // refused: one download at a time
    // Must come before WaitDownload: the group call is blocked until the promise is set, and
    // waiting first would not end.
    release.set_value();
    page.WaitDownload();

    // The shop call ran on another thread than the test's. The button, group box and list checked
    // next show that the page has taken over the result by the time WaitDownload returns.
    EXPECT_NE(groupThread, std::this_thread::get_id());
    EXPECT_TRUE(page.btnDown->isEnabled());
    EXPECT_EQ(page.btnDown->text(), S("下载商品"));
    EXPECT_EQ(page.cbbClassify->itemText(1), S("夏装"));
    EXPECT_EQ(SpuNames(page.FSpuView), QStringList{S("夏季纯棉T恤")});
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(S("\n")).toStdString();
}

TEST_F(ItemsPageTest, AFailedGroupDownloadStillDownloadsTheItems)
{
    Open(page);
    // Argument 3 carries the error text out and 0 means failure. The expectation on GetItemList
    // below is what proves that the download goes on after it.
    EXPECT_CALL(*wp, GetItemClassifyList(_, _, _, _)).WillOnce(DoAll(SetArgReferee<3>(S("分组接口超时")), Return(0)));
    EXPECT_CALL(*wp, GetItemList(_, _, _, _)).WillOnce(Return(1));
    page.btnDownClick();
    page.WaitDownload();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].contains(S("分组接口超时"))) << Boxes[0].toStdString();
    EXPECT_TRUE(page.btnDown->isEnabled());
}

TEST_F(ItemsPageTest, UploadAndImportReloadTheGoodsOnlyWhenTheyDidSomething)
{
    Open(page);
    QStringList opened;
    int result = 0;
    // Replaces the opening of dialogs, so none of them runs modally. It notes the class name and
    // hands back result, which is captured by reference, so changing the variable later changes
    // the outcome of the next dialog.
    page.ShowDialog = [&](TOXAForm *aDialog) {
        opened << QString::fromLatin1(aDialog->metaObject()->className());
        aDialog->FiResult = result;
        return result;
    };
    // Seeded after Open, so the page does not know the row yet. It appears only if the page
    // reloads, which makes the list a test for reloading: result 0 leaves it empty, result 1 fills
    // it.
    SeedSpu(S("9001"), S("T1001"), S("夏季纯棉T恤"), S(""), S("2024-02-28 10:00:00"));
    page.lblUploadClick();
    EXPECT_TRUE(SpuNames(page.FSpuView).isEmpty());
    result = 1;
    page.lblImportClick();
    EXPECT_EQ(SpuNames(page.FSpuView), QStringList{S("夏季纯棉T恤")});
    page.btnSynStockClick();
    EXPECT_EQ(opened, (QStringList{S("vantora::TOXAUploadItemExt"), S("vantora::TOXAImportItemExt"),
                                   S("vantora::TOXAPullItemStockExt")}));
}

TEST_F(ItemsPageTest, ImportIsOfferedOnlyToAccountServerAndHostedProducts)
{
    const struct
    {
        const char *Code;
        bool Shown;
    } cases[] = {{"20101", true}, {"20102", true}, {"30101", true}, {"10101", false}, {"", false}, {"99999", false}};
    for (const auto &c : cases) {
        // The product code is set before the page is constructed, since the page is neither opened
        // nor refreshed here and must decide about the button while it is built.
        AppVar->SoftVer = QString::fromLatin1(c.Code);
        TOXAItems p;
        EXPECT_EQ(!p.lblImport->isHidden(), c.Shown) << c.Code;
    }
}

// ---- stock push plan ----------------------------------------------------------------------------------------

namespace {

// Ids are the codes with ID- in front, so a plan keyed by id can be told from one keyed by code.
// With an empty SPU code the id is still ID-, not empty. By default a SKU is ticked and bound.
std::unique_ptr<TOxaItemSku> Sku(const char *aSpu, const char *aSku, double aQty, int aTick = 1,
                                 const char *aItemNo = "I0001")
{
    auto s = std::make_unique<TOxaItemSku>();
    s->spu_id = S("ID-") + QString::fromLatin1(aSpu);
    s->spu_code = QString::fromLatin1(aSpu);
    s->sku_id = S("ID-") + QString::fromLatin1(aSku);
    s->sku_code = QString::fromLatin1(aSku);
    s->item_no = QString::fromLatin1(aItemNo);
    s->item_name = S("T恤");
    s->item_subno = S("T1001");
    s->push_stock_qty = aQty;
    s->select_tag = aTick;
    return s;
}

// Writes each push step as prefix, SPU id, slash, SPU code and lines. Steps that are not pushes
// are left out, so the expected lists show just the calls that would be made.
QStringList Pushes(const TStockPushPlan &aPlan)
{
    QStringList out;
    for (const TStockPushStep &s : aPlan.Steps)
        if (s.IsPush())
            out << s.Prefix + s.SpuId + S("/") + s.SpuCode + S(":") + s.Lines.join(QLatin1Char(','));
    return out;
}

} // namespace

TEST(StockPushPlanTest, GroupsRunsOfOneSpuAndPushesAtEveryKeyChange)
{
    TKvObjectList<TOxaItemSku> own;
    const auto add = [&](std::unique_ptr<TOxaItemSku> s) {
        own.push_back(std::move(s));
    };
    add(Sku("A", "a1", 2.5));
    add(Sku("A", "a2", 3.5));
    add(Sku("", "x1", 1));         // an SPU without a code is a group of its own
    add(Sku("B", "b1", 0));        // zero, left out while the zero flag is off
    add(Sku("B", "b2", 7, 0));     // not ticked
    add(Sku("B", "b3", 4, 1, "")); // not bound
    add(Sku("B", "b4", 9));
    add(Sku("A", "a1", 1)); // A again after B: a second call
    add(Sku("A", "a1", 6)); // the same SKU again: written over
    // These pointers are borrowed; own holds the objects and must outlive the list.
    QList<TOxaItemSku *> records;
    for (const auto &s : own)
        records << s.get();

    const TStockPushPlan byCode = PlanStockPush(records, 16, false);
    // Of the nine records only b2 is not ticked. b1 and b3 count as ticked although this plan
    // sends neither.
    EXPECT_EQ(byCode.Ticked, 8);
    // In [9/6] the 9 is the number of records and the 6 is how many ticked ones were reached when
    // the push was made. x1 is the third ticked one but goes out at b4, the sixth, since b1 and b3
    // are skipped without closing the group. Quantities ending in a half go to the even neighbour:
    // 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(Pushes(byCode),
              (QStringList{S("[9/3]/A:a1=2,a2=4"), S("[9/6]/:x1=1"), S("[9/7]/B:b4=9"), S("[9/8]/A:a1=6")}));
    EXPECT_EQ(byCode.Steps.first().LoadLog, S("正在上传商品：T恤[T1001][1/8]..."));

    // Platform 17 fills the SPU id and leaves the code empty, the reverse of 16. With the zero
    // flag on, b1 is sent as 0 and already starts group B, so x1 goes out at the fourth ticked
    // record and not at the sixth.
    const TStockPushPlan byId = PlanStockPush(records, 17, true);
    EXPECT_EQ(Pushes(byId), (QStringList{S("[9/3]ID-A/:ID-a1=2,ID-a2=4"), S("[9/4]ID-/:ID-x1=1"),
                                         S("[9/7]ID-B/:ID-b1=0,ID-b4=9"), S("[9/8]ID-A/:ID-a1=6")}));
}

// ---- stock push dialog --------------------------------------------------------------------------------------

namespace {

// Seeds two stores of the same branch and three bound SKUs in two SPUs. The default action notes
// each push in sent and reports success; a test that sets its own expectation on UpdateSkuStock
// replaces it, and sent then stays empty.
struct StockPushTest : ItemsTest
{
    TOXAPullItemStockExt dlg;
    QStringList sent; // goods key | lines | store id

    StockPushTest()
    {
        ON_CALL(*wp, UpdateSkuStock(_, _, _, _))
            .WillByDefault(Invoke([this](const QString &aKey, const QStringList &aLines, qint64 aStore, QString &) {
                sent << aKey + S("|") + aLines.join(QLatin1Char(',')) + S("|") + QString::number(aStore);
                return 1;
            }));
        SeedStore(101, S("湖滨银泰店"), S("01"), S("0101"), S("101"), S("1101"));
        SeedStore(102, S("西溪印象城店"), S("01"), S("0102"), S("102"), S("1101"));
        SeedSpu(S("9001"), S("T1001"), S("夏季纯棉T恤"), S(""), S("2024-02-28 10:00:00"),
                {{S("90011"), S("T1001-W-M"), S("白色 M"), S("I0001")},
                 {S("90012"), S("T1001-B-L"), S("黑色 L"), S("I0001")}});
        SeedSpu(S("9002"), S("P2001"), S("直筒休闲裤"), S(""), S("2024-02-27 10:00:00"),
                {{S("90021"), S("P2001-30"), S("30"), S("I0002")}});
    }
    void OpenDialog()
    {
        dlg.show();
        // The timer is stopped before events are processed, so it cannot fire there. The dialog is
        // then loaded by the direct call, at a known point.
        dlg.tmrStart->stop();
        QApplication::processEvents();
        dlg.RefreshData();
    }
    QList<TOXAPullItemStockFrame *> Skus() { return RowsOf<TOXAPullItemStockFrame>(dlg.FItemStockView); }
    // Clicks the warehouse row with this number; ALL is the entry for all warehouses. An unknown
    // number clicks nothing, so a wrong number shows up only in the test's later checks.
    void ChooseWarehouse(const QString &aNo)
    {
        for (TKvListViewItem *r : RowsOf<TKvListViewItem>(dlg.FUnlineStoreView))
            if (static_cast<TOxaUnLineStore *>(r->Data)->store_no == aNo)
                r->FrameClick();
    }
};

} // namespace

TEST_F(StockPushTest, PushesTheTickedSkusOfEachStoreSpuBySpu)
{
    OpenDialog();
    EXPECT_EQ(dlg.lblHint->text(), S("请在左边列表选择待上传的门店和指定线下仓库 "));
    EXPECT_EQ(RowsOf<TKvListViewItem>(dlg.FStoreView).size(), 2);
    // The first store's branch 01: all warehouses, 0101 and 0102.
    EXPECT_EQ(RowsOf<TKvListViewItem>(dlg.FUnlineStoreView).size(), 3);

    ChooseWarehouse(S("0101"));
    QList<TOXAPullItemStockFrame *> rows = Skus();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2]->lblSkuStock->text(), S("3.5"));
    // The name is that of the back office, while SI0001 in brackets is the text SeedSpu stored in
    // the goods row.
    EXPECT_EQ(rows[0]->lblItemInfo->text(), S("线下对应：纯棉圆领T恤[SI0001] 库存：12"));
    EXPECT_TRUE(rows[0]->lblSelect->text().isEmpty());
    // setChecked does not emit clicked, so the click handler is called separately to tick the rows
    // already listed.
    dlg.chkDefChecked->setChecked(true);
    dlg.chkDefCheckedClick();
    EXPECT_EQ(rows[0]->lblSelect->text(), S("√"));
    dlg.lblOKClick();

    // The second store, with one SKU unticked.
    RowsOf<TKvListViewItem>(dlg.FStoreView)[1]->FrameClick();
    ChooseWarehouse(S("0101"));
    // The rows are read again for the second store. The default tick is still on, so they arrive
    // ticked and the click on the second one unticks it.
    rows = Skus();
    ASSERT_EQ(rows.size(), 3);
    rows[1]->lblSelectClick();
    dlg.lblOKClick();

    // One call is made per SPU and store. 90012 is missing for store 102 because it was unticked,
    // and the stock of 3.5 is sent as 4.
    EXPECT_EQ(sent, (QStringList{S("T1001|T1001-W-M=12,T1001-B-L=12|101"), S("P2001|P2001-30=4|101"),
                                 S("T1001|T1001-W-M=12|102"), S("P2001|P2001-30=4|102")}));
    EXPECT_EQ(dlg.lblHint->text(), S("上传商品SKU库存完成，选择上传：2个商品，成功：2个，失败：0个"));
    EXPECT_EQ(Boxes, (QStringList{S("消息:同步宝贝线下商品SKU库存完成！"), S("消息:同步宝贝线下商品SKU库存完成！")}));
    EXPECT_TRUE(dlg.lblOK->isEnabled());
    EXPECT_EQ(dlg.lblOK->text(), S("上传库存"));
}

TEST_F(StockPushTest, AFailedSpuIsCountedAndTheOthersStillGo)
{
    // The two expectations differ by goods key, so the failing SPU is fixed whatever the order of
    // the calls. Each must be called exactly once, which proves that the failure does not stop the
    // other.
    EXPECT_CALL(*wp, UpdateSkuStock(S("T1001"), _, _, _)).WillOnce(DoAll(SetArgReferee<3>(S("商品已下架")), Return(0)));
    EXPECT_CALL(*wp, UpdateSkuStock(S("P2001"), _, _, _)).WillOnce(Return(1));
    OpenDialog();
    ChooseWarehouse(S("0101"));
    dlg.FItemStockView->CheckedAll(true);
    dlg.lblOKClick();
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith(S("消息:同步宝贝线下商品SKU库存完成！\r\n同步失败："))) << Boxes[0].toStdString();
    EXPECT_TRUE(Boxes[0].contains(S("商品已下架")));
    // The first number counts ticked SKUs, the other two count SPUs: three SKUs in two SPUs, of
    // which one succeeded and one failed. The sum of the last two therefore need not equal the
    // first.
    EXPECT_EQ(dlg.lblHint->text(), S("上传商品SKU库存完成，选择上传：3个商品，成功：1个，失败：1个"));
}

TEST_F(StockPushTest, RefusesWithoutWarehouseTicksOrAStoreId)
{
    // Any push at all fails the test, whatever the boxes say.
    EXPECT_CALL(*wp, UpdateSkuStock(_, _, _, _)).Times(0);
    SeedStore(0, S("总店"), S("01"), S("0101"), S("101"), S("1101"));
    OpenDialog();
    // A store of its own first: the list has no order of its own.
    for (TKvListViewItem *r : RowsOf<TKvListViewItem>(dlg.FStoreView))
        if (static_cast<TOxaStore *>(r->Data)->store_id == 101)
            r->FrameClick();
    ChooseWarehouse(S("0101"));
    // Store and warehouse are chosen and the rows are listed but not ticked, so the missing ticks
    // are the reason for the refusal.
    dlg.lblOKClick();
    EXPECT_EQ(Boxes.value(0), S("消息:请先选择待上传的商品！"));

    // Store id 0 names no online store.
    for (TKvListViewItem *r : RowsOf<TKvListViewItem>(dlg.FStoreView))
        if (static_cast<TOxaStore *>(r->Data)->store_id == 0)
            r->FrameClick();
    // Confirms that the loop really chose this store; without it, the last check could fail for a
    // reason that is hard to see.
    ASSERT_EQ(static_cast<TOxaStore *>(dlg.FStoreView->Item()->Data)->store_name, S("总店"));
    ChooseWarehouse(S("0101"));
    // Now the ticks are there, which leaves the store id of 0 as the cause of the second box.
    dlg.FItemStockView->CheckedAll(true);
    dlg.lblOKClick();
    EXPECT_EQ(Boxes.value(1), S("消息:请先选择待上传的线上门店！"));
}

TEST_F(StockPushTest, AllWarehousesQueryAnEmptyWarehouseAndTheClassKeepsTicks)
{
    OpenDialog();
    ChooseWarehouse(S("ALL"));
    // The warehouse argument is sent empty instead of as the text ALL, which makes the function
    // return stock over all warehouses.
    EXPECT_TRUE(bo.Batches().last().contains(S("dbo.fn_ecp_get_item_stock(1001,'',''")))
        << bo.Batches().last().toStdString();
    ASSERT_EQ(Skus().size(), 3);
    EXPECT_EQ(Skus()[0]->lblSkuStock->text(), S("132")); // 120 + 12

    // Choosing a class reloads the list, so the tick is set afterwards on the new rows.
    dlg.cbbItemCls->setCurrentIndex(dlg.cbbItemCls->findData(S("01")));
    ASSERT_EQ(Skus().size(), 3);
    Skus()[0]->lblSelectClick();
    const int batches = int(bo.Batches().size());
    ChooseWarehouse(S("ALL")); // same warehouse, same non-empty class: the list and its ticks stay
    // No new batch means that the list was not queried again; the tick checked next would be lost
    // if the rows had been rebuilt.
    EXPECT_EQ(int(bo.Batches().size()), batches);
    EXPECT_EQ(Skus()[0]->lblSelect->text(), S("√"));
}
