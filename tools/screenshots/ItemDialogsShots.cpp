/*
 * Takes the pictures of the item upload, class binding and item import dialogs by calling their
 * handlers as a user's clicks would. The catalogue is seeded first, then each dialog is opened,
 * brought to a chosen state and handed to aShoot with a picture name. The upload's progress lines
 * are written by hand.
 */
#include "tools/screenshots/ItemDialogsShots.h"

#include "tests/support/FakeItemCatalog.h"
#include "tools/screenshots/ShotsUtil.h"
#include "windows/items/OXAImportItemExtUnit.h"
#include "windows/items/OXAItemClsBindExtUnit.h"
#include "windows/items/OXATickFrameUnit.h"
#include "windows/items/OXAUploadItemExtUnit.h"

#include <QComboBox>

using namespace vantora;

namespace {

// Rows without Data are passed over; the others must carry a TOxaUnLineItemClsMap, as the cast is
// unchecked.
void ClickClass(TKvListView *aView, const QString &aClsNo)
{
    for (TKvListViewItem *r : aView->ItemFrames())
        if (r->Data && static_cast<const TOxaUnLineItemClsMap *>(r->Data)->cls_no == aClsNo)
            r->FrameClick();
}

// Row numbers are zero-based. A row that is missing or is not a TOXATickFrame is skipped, since
// value() yields null and the cast passes null on.
void Tick(TKvListView *aView, std::initializer_list<int> aRows)
{
    for (int i : aRows)
        if (auto *r = qobject_cast<TOXATickFrame *>(aView->ItemFrames().value(i)))
            r->lblSelectClick();
}

} // namespace

void ShootItemDialogs(const std::function<void(QWidget *, const QString &)> &aShoot,
                      testsupport::FakeBackOffice &aBackOffice, qint64 aSoftId, int aPlatId, const QString &aMrchId,
                      const QString &aShopId)
{
    testsupport::SeedItemCatalog(aBackOffice, aSoftId, aPlatId, aMrchId, aShopId);
    {
        TOXAUploadItemExt dlg;
        OpenForShot(dlg);
        dlg.cbbBranchStore->setCurrentIndex(dlg.cbbBranchStore->findData(QStringLiteral("0001")));
        ClickClass(dlg.FUnLineClsView, QStringLiteral("0101"));
        Tick(dlg.FUnLineItemView, {0, 2, 3});
        aShoot(&dlg, QStringLiteral("item_upload"));

        dlg.ShowLoad(QStringLiteral("正在上传商品到网店，请稍候..."));
        dlg.ShowLoadLog(QStringLiteral("正在上传商品：纯棉圆领T恤[T1001][1/3]..."));
        dlg.ShowLoadLog(QStringLiteral("上传商品：纯棉圆领T恤[T1001]成功[1/3]."));
        dlg.ShowLoadLog(QStringLiteral("正在上传商品：法式方领衬衫[T1003][2/3]..."));
        aShoot(&dlg, QStringLiteral("item_upload_progress"));
        dlg.HideLoad();

        // Declared after dlg, its parent, so it is destroyed first; the parent would otherwise
        // delete an object on the stack.
        TOXAItemClsBindExt bind(&dlg);
        bind.FCategoryId = QStringLiteral("100101");
        bind.FClassifyId = QStringLiteral("1201");
        OpenForShot(bind);
        // Each parent box's change handler runs before findData looks for the entry in its child
        // box.
        bind.cbbPCategoryChange();
        bind.cbbCategory->setCurrentIndex(bind.cbbCategory->findData(QStringLiteral("100101")));
        bind.cbbPClassifyChange();
        bind.cbbClassify->setCurrentIndex(bind.cbbClassify->findData(QStringLiteral("1201")));
        aShoot(&bind, QStringLiteral("item_cls_bind"));
    }
    {
        TOXAImportItemExt dlg;
        OpenForShot(dlg);
        ClickClass(dlg.FUnLineClsView, QStringLiteral("0101"));
        dlg.cbbItemSup->setCurrentIndex(0);
        Tick(dlg.FOnLineSpuView, {0});
        aShoot(&dlg, QStringLiteral("item_import"));
    }
}
