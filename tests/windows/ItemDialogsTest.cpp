// The item upload dialog with its class binding and the item import dialog over the substitute
// back office and the scripted shop kind.
#include "tests/support/FakeItemCatalog.h"
#include "tests/windows/ShopPagesFixture.h"
#include "windows/items/OXAImportItemExtUnit.h"
#include "windows/items/OXAImportSpuFrameUnit.h"
#include "windows/items/OXAItemClsBindExtUnit.h"
#include "windows/items/OXAUploadItemClsFrameUnit.h"
#include "windows/items/OXAUploadItemExtUnit.h"
#include "windows/items/OXAUploadItemFrameUnit.h"
#include "windows/main/OXAShopQueryUtil.h"
#include "windows/shop/OXABranchBindExtUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

using namespace vantora;
using ::testing::_;
using ::testing::Invoke;

// QStringLiteral takes a literal and nothing else, so text held in a variable goes through
// QString::fromLatin1 instead.
#define S(x) QStringLiteral(x)

namespace {

// Opens the item dialogs over a seeded catalogue and reads them back as the operator sees them,
// through shown rows, label texts and stored table rows. The helpers press the dialogs' own
// handlers directly, so a test controls when data is loaded and in which order choices are made.
struct ItemDialogsTest : windowstest::ShopPagesFixture
{
    ItemDialogsTest() { testsupport::SeedItemCatalog(bo, KSoftId, 16, MrchId(), ShopId()); }

    template<class TDialog>
    void Open(TDialog &aDialog)
    {
        // Set before the data is loaded, because the log lines carry this clock's time, such as
        // [09:30:00].
        aDialog.FClock = &clock;
        aDialog.show();
        // Stopped before events are processed; otherwise the timer could fire there and start a
        // load of its own beside the direct RefreshData call.
        aDialog.tmrStart->stop();
        QApplication::processEvents();
        aDialog.RefreshData();
    }
    static QList<TKvListViewItem *> Shown(TKvListView *aView)
    {
        QList<TKvListViewItem *> rows;
        // The view keeps more row frames than it has data, so a row counts when it is not hidden
        // and has Data. isVisibleTo asks about hiding up to the view itself, whatever the state of
        // the window around it.
        for (TKvListViewItem *r : aView->ItemFrames())
            if (r->isVisibleTo(aView) && r->Data)
                rows << r;
        return rows;
    }
    template<class TRow>
    static TRow *Row(TKvListView *aView, int i)
    {
        // The index counts shown rows, not frames, and past the end the result is null. The cast
        // is unchecked: TRow must be the row type of that view.
        return static_cast<TRow *>(Shown(aView).value(i));
    }
    // The class row of a class number.
    static TOXAUploadItemClsFrame *ClsRow(TKvListView *aView, const QString &aClsNo)
    {
        for (TKvListViewItem *r : Shown(aView))
            if (static_cast<const TOxaUnLineItemClsMap *>(r->Data)->cls_no == aClsNo)
                return static_cast<TOXAUploadItemClsFrame *>(r);
        // Marks the test as failed but does not end it; the caller receives null.
        ADD_FAILURE() << "no class row " << aClsNo.toStdString();
        return nullptr;
    }
    template<class TRow>
    static QStringList Names(TKvListView *aView)
    {
        QStringList names;
        for (TKvListViewItem *r : Shown(aView))
            names << static_cast<TRow *>(r)->lblName->text().trimmed();
        return names;
    }
    QString ClsMap(const char *aClsNo)
    {
        // Four columns joined into one text for a single compare. A concatenation with NULL gives
        // NULL, so "|||" means a row that exists and holds four empty texts.
        return Rows(S("select category_id||'|'||category_name||'|'||classify_id||'|'||classify_name from "
                      "ecp_t_item_cls_map where cls_no='%1'")
                        .arg(QString::fromLatin1(aClsNo)))
            .value(0);
    }
    static void Choose(QComboBox *aCombo, const char *aId)
    {
        // An unknown id gives index -1, which leaves the box without a choice.
        aCombo->setCurrentIndex(aCombo->findData(QString::fromLatin1(aId)));
    }
    // The operator picks a parent and then the entry below it.
    static void ChooseBinding(TOXAItemClsBindExt *d, const char *aPCategory, const char *aCategory,
                              const char *aPClassify, const char *aClassify)
    {
        Choose(d->cbbPCategory, aPCategory);
        // The child box is filled from the chosen parent, so this has to run before the child's id
        // can be found in it.
        d->cbbPCategoryChange();
        Choose(d->cbbCategory, aCategory);
        Choose(d->cbbPClassify, aPClassify);
        d->cbbPClassifyChange();
        Choose(d->cbbClassify, aClassify);
    }
    // The default tells a key that was never written from one stored as empty.
    static QString Stored(const QString &aKey) { return TkvLib::IniRead(ConfigSection, aKey, S("<none>")).toString(); }
    static QStringList Items(const QComboBox *aCombo)
    {
        QStringList items;
        for (int i = 0; i < aCombo->count(); ++i)
            items << aCombo->itemText(i);
        return items;
    }
    // Each item's sub-number fails with its text here, every other one is created.
    void ScriptAddItem(QStringList &aSent, const QMap<QString, QString> &aFailing)
    {
        // aSent is captured by reference and must outlive the uploads; the failing items are
        // copied, so a temporary map will do.
        ON_CALL(*wp, AddItemOf(_, _, _, _))
            .WillByDefault(
                Invoke([&aSent, aFailing](const QString &aSubno, QString &aSpuId, QString &aSkuId, QString &aErro) {
                    // Noted before the outcome is decided, so refused items appear in the list as
                    // well.
                    aSent << aSubno;
                    if (aFailing.contains(aSubno)) {
                        aErro = aFailing.value(aSubno);
                        return 0;
                    }
                    // The ids follow from the sub-number: T1001 becomes S-T1001 and K-T1001, which
                    // lets a query find the uploaded rows by their S- prefix.
                    aSpuId = S("S-") + aSubno;
                    aSkuId = S("K-") + aSubno;
                    return 1;
                }));
    }
};

} // namespace

// ---- upload and class binding --------------------------------------------------------------------------------

// The platform creates an uploaded item at its sale price and the row kept for it holds that price:
// the purchase price is only its cost.
TEST_F(ItemDialogsTest, AnUploadedItemIsCreatedAndStoredAtItsSalePrice)
{
    TOXAUploadItemExt dlg;
    Open(dlg);
    ClsRow(dlg.FUnLineClsView, S("0101"))->FrameClick();
    // This item's purchase price of 120 and sale price of 299 lie far apart, so a mix-up of the
    // two would show.
    auto *pk = Row<TOXAUploadItemFrame>(dlg.FUnLineItemView, 3);
    ASSERT_EQ(pk->lblDetail->text(), S("货号：T1004 单位：套 进价：120.00 售价：299.00 库存：10"));
    QStringList sent;
    ScriptAddItem(sent, {});
    pk->lblSelectClick();
    dlg.lblOKClick();
    ASSERT_EQ(sent, QStringList{S("T1004")});
    // Ends the test here if nothing was created, since the lines below index the first entry.
    ASSERT_EQ(wp->AddedPrices.size(), 1);
    EXPECT_EQ(wp->AddedPrices[0].Price, 299.0);
    EXPECT_EQ(wp->AddedPrices[0].SalePrice, 299.0);
    EXPECT_EQ(wp->AddedPrices[0].InPrice, 120.0);
    // One upload keeps two rows, with sku_flag 0 and 1, and both must hold 299.
    EXPECT_EQ(Rows(S("select sku_flag||'|'||sale_price from ecp_t_item_info where spu_id='S-T1004' order by sku_flag")),
              (QStringList{S("0|299"), S("1|299")}));
}

TEST_F(ItemDialogsTest, UploadBindsAClassAndCreatesTheTickedItemsUnderItsCategoryAndGroup)
{
    TOXAUploadItemExt dlg;
    Open(dlg);
    // The first class is chosen without its click: the item list waits for one.
    EXPECT_EQ(Names<TOXAUploadItemClsFrame>(dlg.FUnLineClsView).mid(0, 3),
              (QStringList{S("服装"), S("上衣"), S("裤装")}));
    EXPECT_TRUE(Shown(dlg.FUnLineItemView).isEmpty());
    EXPECT_EQ(dlg.cbbBranchStore->itemText(0), S("所有仓库"));
    // The entry for all warehouses is listed but not chosen: the box starts without a selection.
    EXPECT_EQ(dlg.cbbBranchStore->currentIndex(), -1);

    TOXAUploadItemClsFrame *cls = ClsRow(dlg.FUnLineClsView, S("0101"));
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->lblCategoryId->text(), S(">类目：T恤[100101] "));
    cls->FrameClick();
    EXPECT_EQ(Names<TOXAUploadItemFrame>(dlg.FUnLineItemView),
              (QStringList{S("纯棉圆领T恤"), S("蓝白条纹衬衫"), S("法式方领衬衫"), S("[PK]情侣卫衣套装")}));
    auto *pk = Row<TOXAUploadItemFrame>(dlg.FUnLineItemView, 3);
    EXPECT_EQ(pk->lblDetail->text(), S("货号：T1004 单位：套 进价：120.00 售价：299.00 库存：10"));
    EXPECT_EQ(pk->lblDesc->text(), S("两件装 "));
    // The description follows the name at a distance of 8 pixels, so its place depends on the
    // width of the name's text.
    EXPECT_EQ(pk->lblDesc->x(), pk->lblName->x() + pk->lblName->width() + 8);
    EXPECT_TRUE(dlg.FUnLineItemView->ItemFrames().value(5)->isHidden()); // rows past the data stay empty

    // The class has a category at this point but no item is ticked, so the message is about the
    // items.
    dlg.lblOKClick();
    EXPECT_EQ(Boxes.value(0), S("消息:请先选择待上传的商品！"));

    // Unbinding empties the class at once; the upload then names the missing category.
    cls->lblUnBindClick();
    EXPECT_EQ(ClsMap("0101"), S("|||"));
    EXPECT_EQ(cls->lblCategoryId->text(), S("> 未指定类目"));
    EXPECT_EQ(cls->lblClassifyId->text(), S("> 未指定分组"));
    // Still nothing is ticked, yet the missing category is what gets reported: the category is
    // checked before the items.
    dlg.lblOKClick();
    EXPECT_EQ(Boxes.value(1), S("消息:未指定网店商品类目！\r\n请在左边商品类别列表[绑定]！"));

    QStringList parents;
    // Takes the place of showing the dialog and waiting for the operator. It runs the binding
    // dialog to its end in one go, and the returned FiResult tells the caller whether a binding
    // was made.
    dlg.ShowDialog = [&](TOXAForm *aDialog) {
        auto *d = static_cast<TOXAItemClsBindExt *>(aDialog);
        d->show();
        d->tmrStart->stop();
        d->RefreshData();
        parents = Items(d->cbbPCategory);
        EXPECT_EQ(d->cbbCategory->count(), 0);
        // Confirming without a category is refused with a hint in the dialog, and FiResult keeps
        // its starting value of -1.
        d->lblOKClick();
        EXPECT_EQ(d->lblHint->text(), S("请选择线上商品类目！"));
        EXPECT_EQ(d->FiResult, -1);
        ChooseBinding(d, "1001", "100102", "12", "1202");
        EXPECT_EQ(Items(d->cbbCategory), (QStringList{S("T恤"), S("衬衫"), S("裤子")}));
        d->lblOKClick();
        return d->FiResult;
    };
    cls->lblBindClick();
    EXPECT_EQ(parents, (QStringList{S("服装"), S("鞋靴")}));
    EXPECT_EQ(ClsMap("0101"), S("100102|衬衫|1202|下装"));
    EXPECT_EQ(cls->lblCategoryId->text(), S(">类目：衬衫[100102] "));
    EXPECT_EQ(cls->lblClassifyId->text(), S(">分组：下装[1202] "));

    // Three ticked, the middle one refused by the platform; the operator goes on.
    QStringList sent;
    ScriptAddItem(sent, {{S("T1002"), S("商家编码已存在")}});
    // Rows 0, 1 and 3 are T1001, T1002 and T1004; row 2 stays unticked and must not be sent.
    for (int i : {0, 1, 3})
        Row<TOXAUploadItemFrame>(dlg.FUnLineItemView, i)->lblSelectClick();
    EXPECT_EQ(Row<TOXAUploadItemFrame>(dlg.FUnLineItemView, 0)->lblSelect->text(), S("√"));
    Boxes.clear();
    dlg.lblOKClick();
    EXPECT_EQ(sent, (QStringList{S("T1001"), S("T1002"), S("T1004")}));
    EXPECT_EQ(Boxes, QStringList{S("询问?上传商品：蓝白条纹衬衫[T1002]失败：商家编码已存在\r\n是否继续？")});
    // Two created items with two rows each make four, under the category and group bound just
    // before. The refused T1002 leaves no row.
    EXPECT_EQ(Rows(S("select spu_id||'|'||sku_flag||'|'||item_no||'|'||category_id||'|'||classify_ids from "
                     "ecp_t_item_info where spu_id like 'S-%' order by spu_id, sku_flag")),
              (QStringList{S("S-T1001|0|I0001|100102|1202"), S("S-T1001|1|I0001|100102|1202"),
                           S("S-T1004|0|PK0007|100102|1202"), S("S-T1004|1|PK0007|100102|1202")}));
    EXPECT_EQ(dlg.FiResult, 1);
    EXPECT_EQ(dlg.lblHint->text(), S("上传商品到网店完成，选择上传：3个商品，成功：2个，失败：1个"));
    EXPECT_EQ(dlg.lblOK->text(), S("上传到网店"));
    EXPECT_TRUE(dlg.lblOK->isEnabled());
    EXPECT_TRUE(dlg.pnlLoading->isHidden());
    // The created items are bound now and drop out; the failed one stays.
    EXPECT_EQ(Names<TOXAUploadItemFrame>(dlg.FUnLineItemView), (QStringList{S("蓝白条纹衬衫"), S("法式方领衬衫")}));
    // Each item writes a line at its start and one with its result, so index 3 is the result of
    // the second item.
    const QStringList log = dlg.mmoLoadLog->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(log.value(0), S("[09:30:00] 正在上传商品：纯棉圆领T恤[T1001][1/3]..."));
    EXPECT_EQ(log.value(1), S("[09:30:00] 上传商品：纯棉圆领T恤[T1001]成功[1/3]."));
    EXPECT_EQ(log.value(3), S("[09:30:00] 上传商品：蓝白条纹衬衫[T1002]失败[2/3]：商家编码已存在"));
}

TEST_F(ItemDialogsTest, AFailureAnsweredNoEndsTheUploadAndTheLastFailingAsksOnlyOnce)
{
    // Two items are ticked in both cases. When T1001 fails and the answer is no, T1002 is never
    // sent. When T1002 fails there is nothing left to go on with, so its box lacks the question
    // about continuing.
    const struct
    {
        const char *name;
        QStringList failing;
        bool answer;
        QStringList sent;
        QString box;
    } cases[] = {
        {"no to go on",
         {S("T1001")},
         false,
         {S("T1001")},
         S("询问?上传商品：纯棉圆领T恤[T1001]失败：网络异常\r\n是否继续？")},
        {"the last one",
         {S("T1002")},
         true,
         {S("T1001"), S("T1002")},
         S("询问?上传商品：蓝白条纹衬衫[T1002]失败：网络异常")},
    };
    // The order of the cases matters: the first creates nothing, so rows 0 and 1 are still T1001
    // and T1002 for the second, which does create T1001.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TOXAUploadItemExt dlg;
        Open(dlg);
        ClsRow(dlg.FUnLineClsView, S("0101"))->FrameClick();
        QStringList sent;
        QMap<QString, QString> failing;
        for (const QString &f : c.failing)
            failing.insert(f, S("网络异常"));
        ScriptAddItem(sent, failing);
        for (int i : {0, 1})
            Row<TOXAUploadItemFrame>(dlg.FUnLineItemView, i)->lblSelectClick();
        Boxes.clear();
        QueryAnswer = c.answer;
        dlg.lblOKClick();
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(Boxes, QStringList{c.box});
        // With T1001 created the dialog reports 1; with nothing created it stays at -1.
        EXPECT_EQ(dlg.FiResult, c.answer ? 1 : -1);
    }
}

TEST_F(ItemDialogsTest, TheDefaultTickFollowsTheBoxAndIsKeptInTheConfiguration)
{
    {
        // Held in its own block so that this dialog is gone before the next one is built from the
        // stored setting.
        TOXAUploadItemExt dlg;
        Open(dlg);
        EXPECT_FALSE(dlg.chkDefChecked->isChecked());
        ClsRow(dlg.FUnLineClsView, S("0101"))->FrameClick();
        dlg.chkDefChecked->click(); // ticks every shown row
        for (TKvListViewItem *r : Shown(dlg.FUnLineItemView))
            EXPECT_EQ(static_cast<TOxaUnLineItem *>(r->Data)->select_tag, 1);
        // A warehouse reloads the list, ticked by default now, with that warehouse's stock.
        dlg.cbbBranchStore->setCurrentIndex(dlg.cbbBranchStore->findData(S("0101")));
        auto *first = Row<TOXAUploadItemFrame>(dlg.FUnLineItemView, 0);
        EXPECT_TRUE(first->lblDetail->text().endsWith(S("库存：12"))) << first->lblDetail->text().toStdString();
        EXPECT_EQ(first->lblSelect->text(), S("√"));
        dlg.lblNOClick();
    }
    EXPECT_EQ(Stored(S("UploadItemDefSelected")), S("1"));
    TOXAUploadItemExt again;
    // The dialog was neither shown nor loaded, so the tick comes from its construction.
    EXPECT_TRUE(again.chkDefChecked->isChecked());
}

TEST_F(ItemDialogsTest, TheBindingDialogPreselectsTheParentsOfTheCurrentBindingAndACancelWritesNothing)
{
    TOXAUploadItemExt dlg;
    Open(dlg);
    struct
    {
        // A combo box reports -1 for no choice, so -2 can remain only where nothing was recorded,
        // as when the hook never ran.
        int PCategory = -2, Category = -2, PClassify = -2;
        QString PClassifyId;
    } seen;
    dlg.ShowDialog = [&](TOXAForm *aDialog) {
        auto *d = static_cast<TOXAItemClsBindExt *>(aDialog);
        d->show();
        d->tmrStart->stop();
        d->RefreshData();
        seen.PCategory = d->cbbPCategory->currentIndex();
        seen.Category = d->cbbCategory->currentIndex();
        seen.PClassifyId = TOXABranchBindExt::ComboId(d->cbbPClassify);
        d->lblNOClick();
        return d->FiResult;
    };
    // The number of batches sent so far; those from this position on belong to the binding dialog
    // and its cancelling.
    const int batches = int(bo.Batches().size());
    ClsRow(dlg.FUnLineClsView, S("0101"))->lblBindClick();
    EXPECT_EQ(seen.PCategory, 0); // 服装, the parent of T恤; the category waits for a parent chosen
    EXPECT_EQ(seen.Category, -1);
    EXPECT_EQ(seen.PClassifyId, S("12"));
    for (const QString &b : bo.Batches().mid(batches))
        EXPECT_FALSE(b.contains(S("ecp_t_item_cls_map"), Qt::CaseInsensitive)) << b.toStdString();
    EXPECT_EQ(ClsMap("0101"), S("100101|T恤|1201|上衣"));

    // A category at the top level has no parent to preselect.
    TOXAItemClsBindExt top;
    top.FCategoryId = S("1002");
    top.show();
    top.tmrStart->stop();
    top.RefreshData();
    EXPECT_EQ(top.cbbPCategory->currentIndex(), -1);
    EXPECT_EQ(top.cbbCategory->count(), 0);
}

// ---- import ---------------------------------------------------------------------------------------------------

TEST_F(ItemDialogsTest, ImportsTheTickedSpusOfTheBoundGroupWithOneSupplier)
{
    TOXAImportItemExt dlg;
    Open(dlg);
    // The first class (服装) has no group: every unbound SPU of this shop, the latest first.
    EXPECT_EQ(Names<TOXAImportSpuFrame>(dlg.FOnLineSpuView),
              (QStringList{S("条纹POLO衫"), S("夏日印花T恤"), S("高腰阔腿裤"), S("亚麻休闲衬衫")}));
    EXPECT_EQ(Items(dlg.cbbItemSup), (QStringList{S("杭州织造有限公司"), S("温州鞋业有限公司")}));
    // No supplier is proposed: the operator has to choose one before an import can start.
    EXPECT_EQ(dlg.cbbItemSup->currentIndex(), -1);

    // 上衣 is bound to group 1201: "30,1201" holds it, "12012,30" does not.
    ClsRow(dlg.FUnLineClsView, S("0101"))->FrameClick();
    EXPECT_EQ(Names<TOXAImportSpuFrame>(dlg.FOnLineSpuView), (QStringList{S("条纹POLO衫"), S("亚麻休闲衬衫")}));
    EXPECT_EQ(Row<TOXAImportSpuFrame>(dlg.FOnLineSpuView, 1)->lblDetail->text(), S("商家编码：W1001 售价：139.00"));

    dlg.lblOKClick();
    EXPECT_EQ(Boxes.value(0), S("消息:请先选择待上传的商品！"));
    // Ticks both shown rows, which gets the next attempt past the item check and on to the missing
    // supplier.
    dlg.chkDefChecked->click();
    dlg.lblOKClick();
    EXPECT_EQ(Boxes.value(1), S("消息:请先指定待导入的商品对应的供应商！"));

    Choose(dlg.cbbItemSup, "S01");
    const int batches = int(bo.Batches().size());
    Boxes.clear();
    dlg.lblOKClick();
    QStringList calls;
    // Other statements may be sent between the imports, so just the calls of the import procedure
    // are kept, in their order.
    for (const QString &b : bo.Batches().mid(batches))
        if (b.startsWith(S("exec pr_ecp_soft_item_import")))
            calls << b;
    const QString head = S("exec pr_ecp_soft_item_import 16,'%1','%2',1001,").arg(MrchId(), ShopId());
    // One call for each ticked SPU, in list order: 9004 comes first because its row stands at the
    // top. The class number 0101 is that of the class clicked above, S01 the chosen supplier.
    EXPECT_EQ(calls,
              (QStringList{head + S("'9004','9004','0101','','S01'"), head + S("'9001','9001','0101','','S01'")}));
    EXPECT_TRUE(Boxes.isEmpty());
    EXPECT_EQ(dlg.FiResult, 1);
    EXPECT_EQ(dlg.lblHint->text(), S("导入网店商品到软件完成，选择：2个商品，成功：2个，失败：0个"));
    EXPECT_EQ(dlg.lblOK->text(), S("导入商品"));
    EXPECT_TRUE(Shown(dlg.FOnLineSpuView).isEmpty()); // bound now
    // Index 1 is the result line of the first SPU, after the line for its start.
    EXPECT_EQ(dlg.mmoLoadLog->toPlainText().split(QLatin1Char('\n')).value(1),
              S("[09:30:00] 导入商品：条纹POLO衫[W1003]成功[1/2]."));
    dlg.lblNOClick();
    EXPECT_EQ(Stored(S("ImportItemDefSelected")), S("1"));

    const TShopKey key = CurrShopKey();
    // With an empty group the statement has no charindex condition, so the list is limited by shop
    // and by the missing item number alone. The two text ids go into one arg call, which fills
    // both places in a single pass and leaves any % inside them untouched.
    EXPECT_EQ(TAppDM::GetImportSpusSql(key, false, QString()),
              S("select 0 as select_tag,cast(spu_id+' '+spu_name as varchar(255)) spu,a.*  from ecp_t_item_info a  "
                "where isnull(sku_flag,0)=0 and a.soft_id=%1 and a.plat_id=%2 and a.mrch_id='%3' and a.shop_id='%4' "
                "and isnull(a.item_no,'')=''  order by last_down_date desc")
                  .arg(key.SoftId)
                  .arg(key.PlatId)
                  .arg(key.MrchId, key.ShopId));
}

TEST(ItemDialogsSql, TheGroupOfTheSpuListIsAQuotedWholeEntry)
{
    // Commas around both the list and the id make the match a whole entry: ',30,1201,' contains
    // ',1201,' while ',12012,30,' does not. In the second case the quote is doubled for the SQL
    // text, but %, _ and [ stay as they are, because charindex, unlike LIKE, gives them no special
    // meaning.
    const struct
    {
        const char *id;
        const char *condition;
    } cases[] = {
        {"1201", "charindex(',1201,',','+classify_ids+',')>0"},
        {"1'2%_[", "charindex(',1''2%_[,',','+classify_ids+',')>0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqlListHasItem(S("classify_ids"), QString::fromLatin1(c.id)), QString::fromLatin1(c.condition));
}
