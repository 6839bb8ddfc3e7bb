/*
 * Uploads back-office stock for the ticked SKUs to one online store, chosen through three
 * dependent lists. Picking a store reloads the warehouses of its branch, and picking a warehouse
 * or an item class reloads the SKU list. Each adapter reads the current row of the list before it,
 * so the lists have to load in that order. The OK handler turns the SKU records into a plan, runs
 * its steps one after another and reports how many pushes succeeded and failed.
 */
#include "windows/items/OXAPullItemStockExtUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperUtil.h"
#include "windows/items/OXABranchStoreFrameUnit.h"
#include "windows/items/OXAPullItemStockFrameUnit.h"
#include "windows/items/OXAStoreItemFrameUnit.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/main/OXAShopQueryUtil.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

namespace vantora {

namespace {
const QString KTitle = QStringLiteral("消息");
const QString KDefSelectedKey = QStringLiteral("PushItemStockDefSelected");

QWidget *Panel(QWidget *aParent, const char *aName, const QRect &aRect)
{
    auto *p = NewControl<QWidget>(aParent, aName, aRect);
    SetBackColor(p, KViewBack);
    return p;
}
} // namespace

TOXAPullItemStockExt::TOXAPullItemStockExt(QWidget *aParent)
    : TOXADailog(aParent)
{
    SetTitle(QStringLiteral("商品库存上传"));
    SetClientSize(768, 520);
    lblOK->setText(QStringLiteral("上传库存"));
    // pnlView now spans 764 x 411.
    auto *storeHead = NewRowLabel(pnlView, "lblStoreHead", {8, 4, 200, 22});
    storeHead->setText(QStringLiteral("线上门店"));
    pnlStoreView = Panel(pnlView, "pnlStoreView", {4, 28, 220, 170});
    auto *warehouseHead = NewRowLabel(pnlView, "lblUnlineStoreHead", {8, 202, 200, 22});
    warehouseHead->setText(QStringLiteral("线下仓库"));
    pnlUnlineStoreView = Panel(pnlView, "pnlUnlineStoreView", {4, 226, 220, 181});
    auto *clsCaption = NewRowLabel(pnlView, "lblItemCls", {234, 4, 76, 24});
    clsCaption->setText(QStringLiteral("商品类型："));
    cbbItemCls = NewControl<QComboBox>(pnlView, "cbbItemCls", {310, 2, 150, 26});
    chkDefChecked = NewControl<QCheckBox>(pnlView, "chkDefChecked", {470, 2, 90, 26}, QStringLiteral("默认全选"));
    // Works out to y = 464 and a width of 486, which leaves 270 pixels free at the right; the
    // anchors name the left, right and bottom edges so that the line follows a resize.
    lblConfig = NewRowLabel(pnlBack, "lblConfig", {12, 520 - 60 + 4, 768 - 12 - 2 * 125 - 20, 22}, 9, KRowGrey);
    Anchor(lblConfig, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    pnlItemView = Panel(pnlView, "pnlItemView", {232, 32, 528, 375});
    lblHint = NewRowLabel(pnlBack, "lblHint", {12, 520 - 60 + 28, 768 - 12 - 2 * 125 - 20, 22}, 9);
    Anchor(lblHint, Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

    // The views only receive their callbacks here. Their row classes are set in FormShow, and
    // RefreshData starts the first load with the stores.
    FStoreView = TKvListView::New(
        QStringLiteral("PullItemStockExtStoreView"), pnlStoreView, false, true, true, 1,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { StoreViewAdapterData(l, s, c, i); }, nullptr,
        [this](QObject *r, TKvObject *p) { StoreViewItemClick(r, p); }, nullptr);
    FUnlineStoreView = TKvListView::New(
        QStringLiteral("PullItemStockExtUnlineStoreView"), pnlUnlineStoreView, false, true, true, 1,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { UnlineStoreViewAdapterData(l, s, c, i); }, nullptr,
        [this](QObject *r, TKvObject *p) { UnlineStoreViewItemClick(r, p); }, nullptr);
    FItemStockView = TKvListView::New(
        QStringLiteral("PullItemStockExtItemStockView"), pnlItemView, true, true, false, 0,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { ItemStockViewAdapterData(l, s, c, i); }, nullptr,
        nullptr, nullptr);

    connect(cbbItemCls, &QComboBox::currentIndexChanged, this, [this] { cbbItemClsChange(); });
    // Qt emits clicked for user actions but not for setChecked, so restoring the saved state below
    // does not tick or untick rows.
    connect(chkDefChecked, &QCheckBox::clicked, this, [this] { chkDefCheckedClick(); });
    {
        const QSignalBlocker quiet(chkDefChecked);
        // A missing entry reads as 0, and any value other than 1 leaves the box unticked.
        chkDefChecked->setChecked(TkvLib::IniRead(ConfigSection, KDefSelectedKey, 0).toInt() == 1);
    }
}

// Members are destroyed before the base class deletes child widgets, so the views drop their
// entries first and keep no references to records held in this dialog's lists.
TOXAPullItemStockExt::~TOXAPullItemStockExt()
{
    for (TKvListView *v : {FStoreView, FUnlineStoreView, FItemStockView})
        v->DataList().clear();
}

// The tick is stored as 1 or 0 when the dialog closes, not on each click, and the next constructor
// reads it back.
void TOXAPullItemStockExt::closeEvent(QCloseEvent *aEvent)
{
    TkvLib::IniWrite(ConfigSection, KDefSelectedKey, chkDefChecked->isChecked() ? 1 : 0);
    TOXADailog::closeEvent(aEvent);
}

void TOXAPullItemStockExt::LoadSkin()
{
    TOXADailog::LoadSkin();
    SetLabelColor(lblHint, Skin().form_hint_font);
}

// The row class given to each Init must match the one later passed to CurrRecord or Records for
// the same view.
void TOXAPullItemStockExt::FormShow()
{
    TOXADailog::FormShow();
    LoadItemClsCombo();
    FStoreView->Init<TOXAStoreItemFrame>();
    FUnlineStoreView->Init<TOXABranchStoreFrame>();
    FItemStockView->Init<TOXAPullItemStockFrame>();
}

void TOXAPullItemStockExt::LoadItemClsCombo()
{
    // Clearing and filling the combo moves its current index, which would otherwise run
    // cbbItemClsChange and reload the SKU list midway.
    const QSignalBlocker quiet(cbbItemCls);
    cbbItemCls->clear();
    // The blank entry carries an empty class number and stays the only choice when the query
    // fails.
    cbbItemCls->addItem(QString(), QString());
    QString erro;
    if (AppDM->SoftGetItemClsList(erro, qryTmp) < 0) {
        TkvLib::MsgBox(QStringLiteral("查询线下商品类别失败：") + erro, KTitle);
        return;
    }
    for (int r = 0; r < qryTmp.RecordCount(); ++r) {
        const QString no = qryTmp.Value(r, QStringLiteral("cls_no")).toString();
        // The text joins name and number, such as "Shoes[05]", while the item data holds just "05"
        // for the stock query.
        cbbItemCls->addItem(qryTmp.Value(r, QStringLiteral("cls_name")).toString() + QStringLiteral("[") + no +
                                QStringLiteral("]"),
                            no);
    }
    cbbItemCls->setCurrentIndex(0);
}

void TOXAPullItemStockExt::ShowHintText(const QString &aText)
{
    lblHint->setText(aText);
    // Paints at once instead of waiting for the event loop to get round to it.
    lblHint->repaint();
}

void TOXAPullItemStockExt::RefreshData()
{
    TOXADailog::RefreshData();
    FStoreView->PageAdapter(1, true);
    // From here on the class combo and the default tick box act on the SKU list; before this their
    // handlers return without effect.
    FInited = true;
    QString formula;
    static const char *const ops[] = {" + ", " - ", " * ", " / "};
    const int style = AppVar->PushItemStockExpStyle.v();
    // Styles 1 to 4 pick ops[0] to ops[3]; style 3 with value 0.5 shows " * 0.50". Any other style
    // leaves the formula out. This text is only a display of the settings.
    if (style >= 1 && style <= 4)
        formula = QString::fromLatin1(ops[style - 1]) + QString::number(AppVar->PushItemStockExpValue.v(), 'f', 2);
    lblConfig->setText(QStringLiteral("库存=线下库存") + formula + QStringLiteral("，零/负库存：") +
                       (AppVar->PushItemStockZeroFlag.v() == 1 ? QStringLiteral("√") : QStringLiteral("×")));
    lblConfig->setToolTip(lblConfig->text());
    ShowHintText(QStringLiteral("请在左边列表选择待上传的门店和指定线下仓库 "));
    // The store view's first row is chosen by its reload, which reloads the warehouses and,
    // through their first row, the SKU list.
}

void TOXAPullItemStockExt::StoreViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    LoadRecords<TOxaStoreHelper>(
        [this](QString &aErro) {
            return AppDM->GetStoreList(aErro, AppVar->Plat.id, CurrMrchId(), CurrShopId(), qryStore) >= 0;
        },
        QString(), qryStore, FStores, aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询店铺门店失败："), QStringLiteral("查询店铺门店出错："),
         QStringLiteral("查询店铺门店出错：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAPullItemStockExt::StoreViewItemClick(QObject *aItem, TKvObject *)
{
    if (aItem)
        FUnlineStoreView->PageAdapter(1, true);
}

void TOXAPullItemStockExt::UnlineStoreViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode,
                                                      QString &aRetInfo)
{
    const TOxaStore *store = FStoreView->CurrRecord<TOXAStoreItemFrame>();
    // Without a current store the branch is empty, and the query still runs with that empty value.
    const QString branch = store ? store->branch_no : QString();
    LoadRecords<TOxaUnLineStoreHelper>(
        [this, branch](QString &aErro) { return AppDM->SoftGetStoreList(aErro, branch, qryBranchStore, true) >= 0; },
        QString(), qryBranchStore, FWarehouses, aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询机构仓库失败："), QStringLiteral("查询机构仓库出错："),
         QStringLiteral("查询机构仓库出错：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAPullItemStockExt::UnlineStoreViewItemClick(QObject *aItem, TKvObject *)
{
    if (!aItem)
        return;
    FItemStockView->AdapterData();
    FItemStockView->PageAdapter(1, true);
}

void TOXAPullItemStockExt::ItemStockViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    const TOxaUnLineStore *w = FUnlineStoreView->CurrRecord<TOXABranchStoreFrame>();
    QString warehouse = w ? w->store_no : QString();
    const QString cls = cbbItemCls->currentIndex() < 0 ? QString() : cbbItemCls->currentData().toString();
    // Skips the query when warehouse and class are both set and unchanged: warehouse "01" with
    // class "05" asked for twice returns code 1 the second time and leaves aDataList as it was.
    // With the blank class entry the query runs every time.
    if (!FCurrBranchStoreNo.isEmpty() && !FCurrClsNo.isEmpty() && FCurrBranchStoreNo == warehouse &&
        FCurrClsNo == cls) {
        aRetCode = 1;
        return;
    }
    // Remembered before "ALL" is emptied below, so that the next comparison sees the same raw
    // warehouse number; an emptied one could never match.
    FCurrBranchStoreNo = warehouse;
    FCurrClsNo = cls;
    // "ALL" in any letter case is passed to the stock query as an empty warehouse number.
    if (warehouse.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
        warehouse.clear();
    const bool defSelect = chkDefChecked->isChecked();
    LoadRecords<TOxaItemSkuHelper>(
        [&](QString &aErro) {
            return AppDM->GetSkuStockList(aErro, AppVar->Plat.id, CurrMrchId(), CurrShopId(), warehouse, cls, defSelect,
                                          qrySkuStock) >= 0;
        },
        QString(), qrySkuStock, FSkus, aDataList, aRetCode, aRetInfo,
        {QString(), QStringLiteral("查询门店商品库存出错："), QStringLiteral("查询门店商品库存出错：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAPullItemStockExt::cbbItemClsChange()
{
    if (!FInited)
        return;
    FItemStockView->AdapterData();
    FItemStockView->PageAdapter(1, true);
}

// Applies the new state to the rows already listed; later loads take it from the box through
// defSelect.
void TOXAPullItemStockExt::chkDefCheckedClick()
{
    if (FInited)
        FItemStockView->CheckedAll(chkDefChecked->isChecked());
}

void TOXAPullItemStockExt::lblOKClick()
{
    const TKvListViewItem *warehouseRow = FUnlineStoreView->Item();
    // A row can exist without a record behind it, so both are checked before anything is uploaded.
    if (!warehouseRow || !warehouseRow->Data) {
        TkvLib::MsgBox(QStringLiteral("请先查询待上传的线下仓库！"), KTitle);
        return;
    }
    const TOxaStore *store = FStoreView->CurrRecord<TOXAStoreItemFrame>();
    const qint64 storeId = store ? store->store_id : 0;
    // Store id 0 would reach the platform as "no store" and change the stock of the wrong one.
    if (storeId == 0) {
        TkvLib::MsgBox(QStringLiteral("请先选择待上传的线上门店！"), KTitle);
        return;
    }
    const QList<TOxaItemSku *> records = FItemStockView->Records<TOXAPullItemStockFrame>();
    // The plan is built before any push, so a selection without ticks ends here with no busy state
    // to undo.
    const TStockPushPlan plan = PlanStockPush(records, AppVar->Plat.id, AppVar->PushItemStockZeroFlag.v() == 1);
    if (plan.Ticked == 0) {
        TkvLib::MsgBox(QStringLiteral("请先选择待上传的商品！"), KTitle);
        return;
    }
    ShowLoad(QStringLiteral("正在上传商品SKU库存，请稍候..."));
    SetButtonBusy(lblOK, QStringLiteral("正在同步..."));
    // Reset for each run, otherwise a second upload from the same dialog would add to the earlier
    // totals.
    FPushedOk = FPushedFailed = 0;
    FFailures.clear();
    try {
        // Steps run in plan order: some push one item's stock lines, the others only add a line to
        // the progress log. A failed push is counted and the loop goes on, whereas an exception
        // ends it and skips the remaining steps.
        for (const TStockPushStep &step : plan.Steps) {
            if (step.IsPush())
                PushSpuStock(step, storeId);
            else
                ShowLoadLog(step.LoadLog);
        }
        TkvLib::MsgBox(QStringLiteral("同步宝贝线下商品SKU库存完成！") +
                           (FFailures.isEmpty()
                                ? QString()
                                : QStringLiteral("\r\n同步失败：") + FFailures.join(QStringLiteral(", "))),
                       KTitle);
    } catch (const std::exception &e) {
        Log(QStringLiteral("上传商品SKU库存出错：") + QString::fromUtf8(e.what()), true);
    }
    // Reached after an exception too, so the progress display and the button are restored either
    // way. The totals then cover the pushes made so far.
    HideLoad();
    ShowHintText(QStringLiteral("上传商品SKU库存完成，选择上传：") + QString::number(plan.Ticked) +
                 QStringLiteral("个商品，成功：") + QString::number(FPushedOk) + QStringLiteral("个，失败：") +
                 QString::number(FPushedFailed) + QStringLiteral("个"));
    SetButtonIdle(lblOK);
}

// Sends one item's SKU lines to the store and records the outcome in the counters and FFailures,
// which lblOKClick reports at the end. A failure also logs the lines that were sent.
void TOXAPullItemStockExt::PushSpuStock(const TStockPushStep &aStep, qint64 aStoreId)
{
    QString erro;
    if (AppHelper->ECPSkusUpdateStock(AppVar->Plat.id, aStep.SpuId, aStep.SpuCode, aStep.Lines, aStoreId, erro)) {
        ++FPushedOk;
        ShowLoadLog(aStep.Prefix + QStringLiteral("同步商品：") + aStep.SpuCode + QStringLiteral("SKU库存成功"));
    } else {
        ++FPushedFailed;
        Log(QStringLiteral("同步线上宝贝SKU库存失败：") + erro + QStringLiteral("\r\n") +
                aStep.Lines.join(QLatin1Char(',')),
            true);
        FFailures.append(erro);
        ShowLoadLog(aStep.Prefix + QStringLiteral("同步商品：") + aStep.SpuCode + QStringLiteral("SKU库存失败：") +
                    erro);
    }
    // The loop keeps the UI thread busy, so pending events are handled after each push to let the
    // progress text appear. Other handlers of the dialog can therefore run between two steps.
    QApplication::processEvents();
}

} // namespace vantora
