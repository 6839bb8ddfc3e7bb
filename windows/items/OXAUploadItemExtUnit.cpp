/*
 * Runs the upload dialog for back-office items that have no online counterpart yet. A load takes
 * the chosen class, warehouse and default-tick box, queries the items into qryUnLineItem and turns
 * them into the records in FItems that the list shows. Pressing OK checks the class and its online
 * binding, collects the ticked records and hands them to RunTicked with a lambda that creates the
 * goods through ECPItemAdd. The list has to be given its row type in FormShow before a change of
 * warehouse may reload it.
 */
#include "windows/items/OXAUploadItemExtUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperUtil.h"
#include "windows/items/OXAUploadItemFrameUnit.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/main/OXAShopQueryUtil.h"
#include "windows/shop/OXABranchBindExtUnit.h"

#include <QCheckBox>
#include <QComboBox>

namespace vantora {

TOXAUploadItemExt::TOXAUploadItemExt(QWidget *aParent)
    : TOXAItemClsDailog(QStringLiteral("UploadItemDefSelected"), aParent)
{
    SetTitle(QStringLiteral("上传线下商品到网店"));
    lblOK->setText(QStringLiteral("上传到网店"));
    pnlClsView->setObjectName(QStringLiteral("pnlULClsView"));
    pnlRecView->setObjectName(QStringLiteral("pnlULItemView"));
    FUnLineClsView->setObjectName(QStringLiteral("KvUploadClsView"));

    auto *caption = NewRowLabel(pnlHead, "lblBranchStore", {10, 8, 100, 24});
    caption->setText(QStringLiteral("指定线下仓库："));
    cbbBranchStore = NewControl<QComboBox>(pnlHead, "cbbBranchStore", {112, 6, 220, 28});
    auto *note = NewRowLabel(pnlHead, "lblNote", {344, 8, 240, 24}, 9, KRowGrey);
    note->setText(QStringLiteral("注：只显示还未对应的商品  "));
    connect(cbbBranchStore, &QComboBox::currentIndexChanged, this, [this] { cbbBranchStoreChange(); });

    FUnLineItemView = TKvListView::New(
        QStringLiteral("KvUploadItemView"), pnlRecView, true, true, false, 0,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { UploadItemViewAdapterData(l, s, c, i); }, nullptr,
        [](QObject *, TKvObject *) {}, nullptr);
    // The inherited FRecView points at this same view; it is not a second list.
    FRecView = FUnLineItemView;
}

void TOXAUploadItemExt::FormShow()
{
    TOXAItemClsDailog::FormShow();
    LoadClsView();
    FUnLineItemView->Init<TOXAUploadItemFrame>();
    FInited = true;
}

void TOXAUploadItemExt::RefreshData()
{
    TOXAItemClsDailog::RefreshData();
    // The warehouse box is refilled before the first page is requested, because the item query
    // reads its current choice.
    LoadBranchStoreCombo();
    FUnLineItemView->PageAdapter(1, true);
}

void TOXAUploadItemExt::ShowUploadHint(const QString &aText)
{
    ShowHint(aText);
}

void TOXAUploadItemExt::LoadBranchStoreCombo()
{
    // Refilling the box would otherwise fire currentIndexChanged and reload the list from
    // cbbBranchStoreChange in the middle of it.
    const QSignalBlocker quiet(cbbBranchStore);
    cbbBranchStore->clear();
    cbbBranchStore->addItem(QStringLiteral("所有仓库"), QString());
    QString erro;
    // A negative result is a failure: the user is told, and the box keeps its one entry for all
    // warehouses, whose id is empty.
    if (AppDM->SoftGetStoreList(erro, QString(), qryTmp, false) < 0) {
        TkvLib::MsgBox(QStringLiteral("查询线下门店仓库失败：") + erro, QStringLiteral("消息"));
    } else {
        for (int r = 0; r < qryTmp.RecordCount(); ++r)
            cbbBranchStore->addItem(qryTmp.Value(r, QStringLiteral("store_name")).toString().trimmed(),
                                    qryTmp.Value(r, QStringLiteral("store_no")).toString().trimmed());
    }
    // Nothing is preselected; the blocker is still active, so this does not trigger a load either.
    cbbBranchStore->setCurrentIndex(-1);
}

void TOXAUploadItemExt::UploadItemViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    // No chosen class gives an empty class number rather than an early return, so the query still
    // runs.
    const TOxaUnLineItemClsMap *cls = CurrCls();
    const QString clsNo = cls ? cls->cls_no : QString();
    const QString storeNo = TOXABranchBindExt::ComboId(cbbBranchStore);
    const QString mrch = CurrMrchId(), shop = CurrShopId();
    const bool defSelect = chkDefChecked->isChecked();
    LoadRecords<TOxaUnLineItemHelper>(
        [&](QString &aErro) {
            return AppDM->GetUploadItemList(aErro, AppVar->Plat.id, mrch, shop, clsNo, storeNo, defSelect,
                                            qryUnLineItem);
        },
        QString(), qryUnLineItem, FItems, aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询待上传商品失败："), QStringLiteral("查询待上传商品出错："),
         QStringLiteral("查询待上传商品出错：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAUploadItemExt::cbbBranchStoreChange()
{
    // Changes before FormShow has finished are ignored; the list has no row type until then.
    if (!FInited)
        return;
    FUnLineItemView->AdapterData();
    FUnLineItemView->Adapter(false);
}

void TOXAUploadItemExt::lblOKClick()
{
    const QString title = QStringLiteral("消息");
    const QString bindHint = QStringLiteral("\r\n请在左边商品类别列表[绑定]！");
    const TOxaUnLineItemClsMap *cls = CurrCls();
    // The class is tested first because the next two checks read through its pointer. All four
    // checks return before anything is sent.
    if (!cls) {
        TkvLib::MsgBox(QStringLiteral("请先选择待上传商品类别！"), title);
        return;
    }
    if (cls->category_id.isEmpty()) {
        TkvLib::MsgBox(QStringLiteral("未指定网店商品类目！") + bindHint, title);
        return;
    }
    if (cls->classify_id.isEmpty()) {
        TkvLib::MsgBox(QStringLiteral("未指定网店商品分组！") + bindHint, title);
        return;
    }
    const QList<TOxaUnLineItem *> ticked = Ticked<TOXAUploadItemFrame>(FUnLineItemView);
    if (ticked.isEmpty()) {
        TkvLib::MsgBox(QStringLiteral("请先选择待上传的商品！"), title);
        return;
    }
    // The class's binding as it stands now; the loop does not look at the class list again.
    const QString categoryId = cls->category_id, classifyId = cls->classify_id;
    // The upload lambda captures these locals by reference, so RunTicked must be done with it when
    // this method returns.
    const QString mrch = CurrMrchId(), shop = CurrShopId();
    RunTicked(
        {QStringLiteral("正在上传商品到网店，请稍候..."), QStringLiteral("正在上传..."),
         QStringLiteral("正在上传商品："), QStringLiteral("上传商品："),
         QStringLiteral("上传商品到网店完成，选择上传：")},
        ticked,
        [](const TOxaUnLineItem *r) { return r->item_name + QLatin1Char('[') + r->item_subno + QLatin1Char(']'); },
        [&](const TOxaUnLineItem *r, QString &aErro) {
            QString spuId, skuId;
            // Prices go by position: sale price, purchase price, sale price again.
            return AppHelper->ECPItemAdd(AppVar->Plat.id, mrch, shop, r->item_no, r->item_subno, r->item_name,
                                         categoryId, classifyId, r->item_barcode, r->unit_no, r->item_size, QString(),
                                         r->sale_price, r->in_price, r->sale_price, r->item_stock_qty, r->remark, spuId,
                                         skuId, aErro);
        },
        FUnLineItemView);
}

} // namespace vantora
