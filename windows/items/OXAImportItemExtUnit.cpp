/*
 * Lists online goods for the chosen back-office class and imports the ticked ones under one
 * supplier. FormShow prepares the views and the supplier combo, and ImportSpuViewAdapterData
 * supplies the list's rows. lblOKClick collects the ticked records, insists on a supplier and
 * hands a per-record import to RunTicked. The chosen class serves twice: its classify_id narrows
 * the list, and its cls_no goes into the import.
 */
#include "windows/items/OXAImportItemExtUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperUtil.h"
#include "windows/items/OXAImportSpuFrameUnit.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/main/OXAShopQueryUtil.h"
#include "windows/shop/OXABranchBindExtUnit.h"

#include <QCheckBox>
#include <QComboBox>

namespace vantora {

TOXAImportItemExt::TOXAImportItemExt(QWidget *aParent)
    : TOXAItemClsDailog(QStringLiteral("ImportItemDefSelected"), aParent)
{
    SetTitle(QStringLiteral("线上商品导入软件"));
    lblOK->setText(QStringLiteral("导入商品"));
    pnlClsView->setObjectName(QStringLiteral("pnlUnLineClsView"));
    pnlRecView->setObjectName(QStringLiteral("pnlOnLineSpuView"));
    FUnLineClsView->setObjectName(QStringLiteral("KvImportUnLineClsView"));

    lblItemSupLabel = NewRowLabel(pnlHead, "lblItemSupLabel", {10, 8, 90, 24});
    lblItemSupLabel->setText(QStringLiteral("指定供应商："));
    cbbItemSup = NewControl<QComboBox>(pnlHead, "cbbItemSup", {102, 6, 220, 28});
    auto *note = NewRowLabel(pnlHead, "lblNote", {334, 8, 330, 24}, 9, KRowGrey);
    note->setText(QStringLiteral("注：若供应商不同，请分开选择商品按供应商分批导入"));

    FOnLineSpuView = TKvListView::New(
        QStringLiteral("KvImportOnLineSpuView"), pnlRecView, true, true, false, 0,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { ImportSpuViewAdapterData(l, s, c, i); }, nullptr,
        nullptr, nullptr);
    // The inherited FRecView and FOnLineSpuView point to the same list, so replacing one means
    // replacing the other.
    FRecView = FOnLineSpuView;
}

void TOXAImportItemExt::FormShow()
{
    TOXAItemClsDailog::FormShow();
    LoadClsView();
    FOnLineSpuView->Init<TOXAImportSpuFrame>();
    // A failed supplier query only shows a box: the dialog still opens and FInited is still set,
    // but the import then stops at the supplier check.
    LoadSupplierCombo();
    FInited = true;
}

void TOXAImportItemExt::RefreshData()
{
    TOXAItemClsDailog::RefreshData();
    ReloadView(FOnLineSpuView);
}

void TOXAImportItemExt::ShowImportHint(const QString &aText)
{
    ShowHint(aText);
}

void TOXAImportItemExt::LoadSupplierCombo()
{
    cbbItemSup->clear();
    QString erro;
    // Only a negative result is a failure; a query that finds no supplier leaves the combo empty
    // without a box.
    if (AppDM->SoftGetItemSupList(erro, qryTmp) < 0) {
        TkvLib::MsgBox(QStringLiteral("查询线下供应商失败：") + erro, QStringLiteral("消息"));
        return;
    }
    for (int r = 0; r < qryTmp.RecordCount(); ++r)
        cbbItemSup->addItem(qryTmp.Value(r, QStringLiteral("sup_name")).toString().trimmed(),
                            qryTmp.Value(r, QStringLiteral("sup_no")).toString().trimmed());
    // Qt selects the first entry added to an empty combo. Clearing that choice makes the operator
    // name a supplier, instead of importing under whichever came first.
    cbbItemSup->setCurrentIndex(-1);
}

void TOXAImportItemExt::ImportSpuViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    const TOxaUnLineItemClsMap *cls = CurrCls();
    const TShopKey key = CurrShopKey();
    const bool ticked = chkDefChecked->isChecked();
    // With no class chosen the group is passed on as an empty string.
    const QString group = cls ? cls->classify_id : QString();
    LoadRecords<TOxaitemHelper>(
        [&](QString &aErro) { return AppDM->GetImportSpus(aErro, key, ticked, group, qryOnLineSpu); }, QString(),
        qryOnLineSpu, FSpus, aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询网店商品失败："), QStringLiteral("查询网店商品出错："),
         QStringLiteral("查询网店商品异常：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAImportItemExt::lblOKClick()
{
    const QString title = QStringLiteral("消息");
    const QList<TOxaitem *> ticked = Ticked<TOXAImportSpuFrame>(FOnLineSpuView);
    if (ticked.isEmpty()) {
        TkvLib::MsgBox(QStringLiteral("请先选择待上传的商品！"), title);
        return;
    }
    const TOxaUnLineItemClsMap *cls = CurrCls();
    const QString clsNo = cls ? cls->cls_no : QString();
    const QString brandNo;
    const QString supNo = TOXABranchBindExt::ComboId(cbbItemSup);
    // An empty supplier id ends the click before any record is imported. The caption is coloured
    // as a hint, and the focus moves only to a combo that can take it.
    if (supNo.isEmpty()) {
        TkvLib::MsgBox(QStringLiteral("请先指定待导入的商品对应的供应商！"), title);
        SetLabelColor(lblItemSupLabel, Skin().form_hint_font);
        if (cbbItemSup->isEnabled() && cbbItemSup->isVisible())
            cbbItemSup->setFocus();
        return;
    }
    // Shop, class and supplier are read once before the batch, so each ticked SPU gets the same
    // ones; the merchant, SPU and SKU ids come from the record itself.
    const QString shop = CurrShopId();
    RunTicked(
        {QStringLiteral("网店商品正在导入软件，请稍候..."), QStringLiteral("正在导入..."),
         QStringLiteral("正在导入商品："), QStringLiteral("导入商品："),
         QStringLiteral("导入网店商品到软件完成，选择：")},
        ticked, [](const TOxaitem *r) { return r->spu_name + QLatin1Char('[') + r->spu_code + QLatin1Char(']'); },
        [&](const TOxaitem *r, QString &aErro) {
            return AppDM->SoftImportItem(aErro, AppVar->Plat.id, r->mrch_id, shop, r->spu_id, r->sku_id, clsNo, brandNo,
                                         supNo);
        },
        FOnLineSpuView);
}

} // namespace vantora
