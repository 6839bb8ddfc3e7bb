/*
 * Runs the goods page, where downloaded online goods are listed, filtered and bound to back-office
 * items. The lists pull their rows through data callbacks that read the current selection of other
 * lists, so a parent list has to be loaded and selected before its dependants. Online goods feed
 * the SKU list; offline classes feed the items, and those feed the colours and sizes. Bindings are
 * written through AppDM and then copied into the records on screen. Downloads run on FDownThread,
 * which reports back to the UI thread through queued calls to DownloadDone.
 */
#include "windows/items/OXAItemsUnit.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppHelperUtil.h"
#include "windows/items/OXAImportItemExtUnit.h"
#include "windows/items/OXAItemFrameUnit.h"
#include "windows/items/OXAItemSkuFrameUnit.h"
#include "windows/items/OXAPullItemStockExtUnit.h"
#include "windows/items/OXAULItemCMFrameUnit.h"
#include "windows/items/OXAULItemClsFrameUnit.h"
#include "windows/items/OXAULItemColorFrameUnit.h"
#include "windows/items/OXAULItemFrameUnit.h"
#include "windows/items/OXAUploadItemExtUnit.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/OXARowUtil.h"
#include "windows/main/OXAShopQueryUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

namespace vantora {

namespace {
const QString KTitle = QStringLiteral("消息");
const QString KAsk = QStringLiteral("询问");
const QString KCrLf = QStringLiteral("\r\n");
constexpr int KHeadHeight = 50;
constexpr int KApplyHeight = 196;
constexpr int KUnLineWidth = 430;
constexpr int KClsWidth = 140;
constexpr int KMoreWidth = 110;

TKvListView *NewView(const char *aName, QWidget *aParent, bool aTotal, int aStyle, TOnAdapterData aData,
                     TOnKvListViewItemClick aClick = nullptr, TOnKvListViewItemButtonClick aButton = nullptr)
{
    // The callbacks are moved on because they are taken by value; a list without click or button
    // handling passes null for them.
    return TKvListView::New(QString::fromLatin1(aName), aParent, aTotal, true, true, aStyle, std::move(aData), nullptr,
                            std::move(aClick), std::move(aButton));
}

// Reloads a list at its first page without firing its click handler, which would bind.
void Reload(TKvListView *aView)
{
    aView->SetPageIndex(1);
    aView->Adapter(true);
}

// The colour or size list of the chosen offline item; without one, the list of no item.
template<class THelper, class T>
void LoadItemProps(TBaseForm &aForm, const TOxaUnLineItem *aItem,
                   int (TAppDM::*aQuery)(QString &, const QString &, TKvMemTable &), TKvMemTable &aQry,
                   TKvObjectList<T> &aList, TKvDataList &aDataList, int &aRetCode, QString &aRetInfo,
                   const TLoadTexts &aTexts)
{
    const QString no = aItem ? aItem->item_no : QString();
    // The query reports errors as a negative number, so zero rows still count as success and
    // simply give an empty list. Taking the query as a member pointer lets colours and sizes share
    // this code.
    LoadRecords<THelper>([&](QString &aErro) { return (AppDM->*aQuery)(aErro, no, aQry) >= 0; }, QString(), aQry, aList,
                         aDataList, aRetCode, aRetInfo, aTexts,
                         [&aForm](const QString &aLog) { aForm.Log(aLog, true); });
}

// Whether the product code names an account-server or the hosted product.
bool ImportAllowed()
{
    const RSoftVerInfo *v = FindSoftVer(AppVar->SoftVer);
    // A product code that FindSoftVer does not know gives null and counts as not allowed.
    return v && (v->dbMode == 1 || v->dbMode == 2);
}
} // namespace

TOXAItems::TOXAItems(QWidget *aParent)
    : TOXAModForm(aParent)
{
    SetTitle(QStringLiteral("商品库存"));
    pnlHead = new QWidget(pnlBack);
    pnlHead->setObjectName(QStringLiteral("pnlHead"));
    NewRowLabel(pnlHead, "lblClassify", {10, 12, 44, 26})->setText(QStringLiteral("分组："));
    cbbClassify = NewControl<QComboBox>(pnlHead, "cbbClassify", {54, 12, 130, 26});
    NewRowLabel(pnlHead, "lblNameCode", {194, 12, 80, 26})->setText(QStringLiteral("名称/编码："));
    edtNameCode = NewControl<QLineEdit>(pnlHead, "edtNameCode", {274, 12, 150, 26});
    chkUnApply = NewControl<QCheckBox>(pnlHead, "chkUnApply", {434, 12, 70, 26}, QStringLiteral("未对应"));
    // The x of 0 is a placeholder for these four buttons; FormResize lines them up from the right
    // edge.
    btnQuery = NewLabelButton(pnlHead, "btnQuery", QStringLiteral("查询"), {0, 9, 70, 32});
    btnDown = NewLabelButton(pnlHead, "btnDown", QStringLiteral("下载商品"), {0, 9, 86, 32});
    btnOfflineItem = NewLabelButton(pnlHead, "btnOfflineItem", QStringLiteral("线下对应"), {0, 9, 86, 32});
    lblMore = NewLabelButton(pnlHead, "lblMore", QStringLiteral("更多功能"), {0, 9, 86, 32});
    connect(btnQuery, &TKvLabel::Clicked, this, [this] { btnQueryClick(); });
    connect(btnDown, &TKvLabel::Clicked, this, [this] { btnDownClick(); });
    connect(btnOfflineItem, &TKvLabel::Clicked, this, [this] { btnOfflineItemClick(); });
    connect(lblMore, &TKvLabel::Clicked, this, [this] { lblMoreClick(); });

    pnlOnLineView = NewPanel(pnlBack, "pnlOnLineView", KViewBack);
    pnlUnLineView = NewPanel(pnlBack, "pnlUnLineView", KViewBack);
    pnlUnLineItemView = NewPanel(pnlUnLineView, "pnlUnLineItemView", KViewBack);
    pnlUnLineClsView = NewPanel(pnlUnLineView, "pnlUnLineClsView", KViewBack);

    pnlApply = NewPanel(pnlBack, "pnlApply", KWhite);
    lblItem = NewRowLabel(pnlApply, "lblItem", {8, 4, 260, 24});
    lblApyUnlineItem = NewRowLabel(pnlApply, "lblApyUnlineItem", {270, 4, 120, 24});
    imgUnApy = NewLinkLabel(pnlApply, "imgUnApy", QStringLiteral("解除"), {392, 4, 40, 24});
    imgUnApy->setToolTip(QStringLiteral("解除对应的线下商品"));
    pnlApySkuView = NewPanel(pnlApply, "pnlApySkuView", KViewBack);
    // From here on the controls of the right half start with x 0 or no geometry at all, and
    // FormResize gives them their places.
    imgApy = NewLinkLabel(pnlApply, "imgApy", QStringLiteral("对应"), {0, 4, 40, 24});
    imgApy->setToolTip(QStringLiteral("对应到选择的线上商品"));
    lblUnlineItem = NewRowLabel(pnlApply, "lblUnlineItem", {0, 4, 200, 24});
    edtItemCode = new QLineEdit(pnlApply);
    edtItemCode->setObjectName(QStringLiteral("edtItemCode"));
    edtItemCode->setPlaceholderText(QStringLiteral("货号/条码"));
    lblItemSearch = NewLinkLabel(pnlApply, "lblItemSearch", QStringLiteral("搜索"), {0, 4, 50, 24});
    lblItemSearch->SetTransparent(false);
    pnlApyUnLineColorView = NewPanel(pnlApply, "pnlApyUnLineColorView", KViewBack);
    pnlApyUnLineSizeView = NewPanel(pnlApply, "pnlApyUnLineSizeView", KViewBack);
    for (TKvLabel *b : {imgUnApy, imgApy})
        b->SetTransparent(false);
    connect(imgApy, &TKvLabel::Clicked, this, [this] { imgApyClick(); });
    connect(imgUnApy, &TKvLabel::Clicked, this, [this] { imgUnApyClick(); });
    connect(lblItemSearch, &TKvLabel::Clicked, this, [this] { lblItemSearchClick(); });

    pnlMoreTools = NewPanel(pnlBack, "pnlMoreTools", KWhite);
    pnlMoreTools->hide();
    // Places a tool by its index in steps of 44 px: index 0 sits at y 12 and index 4 at y 188.
    const auto tool = [this](const char *aName, const QString &aText, const QString &aHint, int aIndex) {
        TKvLabel *l = NewLinkLabel(pnlMoreTools, aName, aText, {10, 12 + aIndex * 44, KMoreWidth - 20, 34});
        l->SetTransparent(false);
        l->setToolTip(aHint);
        return l;
    };
    lblUpload = tool("lblUpload", QStringLiteral("上传商品"), QStringLiteral("导入商品信息到网店"), 0);
    btnSynStock = tool("btnSynStock", QStringLiteral("上传库存"), QStringLiteral("同步线下商品库存到网店"), 1);
    lblApply = tool("lblApply", QStringLiteral("自动对应"),
                    QStringLiteral("未对应的自动按照线上商品所填商家编码对应线下货号商品"), 2);
    lblImport = tool("lblImport", QStringLiteral("导入商品"), QStringLiteral("将线上商品导入到线下软件"), 3);
    lblClear = tool("lblClear", QStringLiteral("清空下载"),
                    QStringLiteral("清空下载的线上商品信息(清空后可以重新[下载商品]并且[对应商品])"), 4);
    connect(lblUpload, &TKvLabel::Clicked, this, [this] { lblUploadClick(); });
    connect(btnSynStock, &TKvLabel::Clicked, this, [this] { btnSynStockClick(); });
    connect(lblApply, &TKvLabel::Clicked, this, [this] { lblApplyClick(); });
    connect(lblImport, &TKvLabel::Clicked, this, [this] { lblImportClick(); });
    connect(lblClear, &TKvLabel::Clicked, this, [this] { lblClearClick(); });

    // Only the account-server and hosted products import goods into the back office.
    if (!ImportAllowed()) {
        lblImport->hide();
        // Closes the gap left by the hidden tool: the clear label moves up from y 188 to y 144.
        lblClear->move(lblClear->x(), lblImport->y());
    }

    FSpuView = NewView(
        "KvOnLineView", pnlOnLineView, true, 0,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { SpuViewAdapterData(l, s, c, i); },
        OnRecordClick<TOXAItemFrame>([this](QObject *r, TOxaitem *p) { SpuViewItemClick(r, p); }),
        OnRecordButtonClick<TOXAItemFrame>(
            [this](QObject *r, TOxaitem *p, int b) { SpuViewItemButtonClick(r, p, b); }));
    // This list has no click handler. The chosen SKU is looked up when a colour or size is
    // clicked, through FSkusView->Item() in BindSkuProp.
    FSkusView = NewView("KvItemSkusView", pnlApySkuView, false, 1,
                        [this](TKvDataList &l, QString &s, int &c, QString &i) { SkusViewAdapterData(l, s, c, i); });
    FUnLineClsView = NewView(
        "KvUnLineClsView", pnlUnLineClsView, false, 1,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { UnLineClsViewAdapterData(l, s, c, i); },
        [this](QObject *r, TKvObject *p) { UnLineClsViewItemClick(r, p); });
    FUnLineItemView = NewView(
        "KvUnLineItemView", pnlUnLineItemView, false, 1,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { UnLineItemViewAdapterData(l, s, c, i); },
        OnRecordClick<TOXAULItemFrame>([this](QObject *r, TOxaUnLineItem *p) { UnLineItemViewItemClick(r, p); }));
    // A click in this list, as in the size list below, writes a binding straight away, which is
    // why both are filled through Reload.
    FUnLineItemColorView = NewView(
        "KvUnLineItemColorView", pnlApyUnLineColorView, false, 1,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { UnLineItemColorViewAdapterData(l, s, c, i); },
        OnRecordClick<TOXAULItemColorFrame>(
            [this](QObject *r, TOxaUnLineItemColor *p) { UnLineItemColorViewItemClick(r, p); }));
    FUnLineItemCMView = NewView(
        "KvUnLineItemCMView", pnlApyUnLineSizeView, false, 1,
        [this](TKvDataList &l, QString &s, int &c, QString &i) { UnLineItemCMViewAdapterData(l, s, c, i); },
        OnRecordClick<TOXAULItemCMFrame>([this](QObject *r, TOxaUnLineItemCM *p) { UnLineItemCMViewItemClick(r, p); }));
    // Has to come last: it ends in FormResize, which uses the panels and all six lists.
    ShowApplyView(false);
}

TOXAItems::~TOXAItems()
{
    // The thread calls back through this object, so it has to end before anything here is torn
    // down.
    if (FDownThread.joinable())
        FDownThread.join(); // its hand-backs to this page are dropped with the page
    // The views are child widgets and outlive the record lists among the members; emptying them
    // here keeps them from referring to records that are already gone.
    for (TKvListView *v :
         {FSpuView, FSkusView, FUnLineClsView, FUnLineItemView, FUnLineItemColorView, FUnLineItemCMView})
        v->DataList().clear();
}

void TOXAItems::resizeEvent(QResizeEvent *aEvent)
{
    TOXAModForm::resizeEvent(aEvent);
    FormResize();
}

void TOXAItems::FormResize()
{
    const QRect r = pnlBack->rect();
    pnlHead->setGeometry(0, 0, r.width(), KHeadHeight);
    int right = r.width() - 10;
    // Works from the right edge inwards with 8 px between the buttons. On a page 1000 wide the
    // buttons land at 904, 810, 716 and 638.
    for (TKvLabel *b : {lblMore, btnOfflineItem, btnDown, btnQuery}) {
        right -= b->width();
        b->move(right, 9);
        right -= 8;
    }
    // The hidden binding panels keep their size, so that their lists page by it.
    const int apply = KApplyHeight;
    const int unline = KUnLineWidth;
    // The height left between the head and the binding strip. On a page of 1000 by 700 it is 454:
    // the online list then measures 568 by 454 with the binding panels shown and 1000 by 650
    // without them.
    const int body = r.height() - KHeadHeight - apply;
    pnlOnLineView->setGeometry(0, KHeadHeight, FIsApplyViewShow ? r.width() - unline - 2 : r.width(),
                               FIsApplyViewShow ? body : r.height() - KHeadHeight);
    pnlUnLineView->setGeometry(r.width() - unline, KHeadHeight, unline, body);
    pnlUnLineClsView->setGeometry(unline - KClsWidth, 0, KClsWidth, body);
    // The offline items get what the class column leaves: 430 less 140 and a 2 px gap is 288.
    pnlUnLineItemView->setGeometry(0, 0, qMax(0, unline - KClsWidth - 2), body);
    pnlApply->setGeometry(0, r.height() - apply, r.width(), apply);
    const int half = r.width() / 2;
    lblItem->setGeometry(8, 4, half - 180, 24);
    lblApyUnlineItem->setGeometry(half - 170, 4, 120, 24);
    imgUnApy->move(half - 46, 4);
    pnlApySkuView->setGeometry(0, 32, half - 2, qMax(0, apply - 32));
    imgApy->move(half + 6, 4);
    // The right half is placed from its outer edge inwards: the search label, then the code box
    // measured from it, then the item text in the remaining space, never narrower than 20.
    lblItemSearch->move(r.width() - 8 - lblItemSearch->width(), 4);
    edtItemCode->setGeometry(lblItemSearch->x() - 124, 3, 120, 26);
    lblUnlineItem->setGeometry(half + 50, 4, qMax(20, edtItemCode->x() - half - 54), 24);
    const int quarter = (r.width() - half) / 2;
    pnlApyUnLineColorView->setGeometry(half, 32, quarter - 1, qMax(0, apply - 32));
    // The size list takes the remainder instead of a second quarter, so odd widths leave no gap:
    // at 1001 the colour list has 249 and the size list 251.
    pnlApyUnLineSizeView->setGeometry(half + quarter, 32, r.width() - half - quarter, qMax(0, apply - 32));
    const std::pair<TKvListView *, QWidget *> views[] = {{FSpuView, pnlOnLineView},
                                                         {FSkusView, pnlApySkuView},
                                                         {FUnLineClsView, pnlUnLineClsView},
                                                         {FUnLineItemView, pnlUnLineItemView},
                                                         {FUnLineItemColorView, pnlApyUnLineColorView},
                                                         {FUnLineItemCMView, pnlApyUnLineSizeView}};
    // The panels must have their new geometry by now, since each list is stretched over its own
    // panel; AlignLayout follows once all the lists are sized.
    for (const auto &[view, panel] : views)
        view->setGeometry(panel->rect());
    for (TKvListView *v :
         {FSpuView, FSkusView, FUnLineClsView, FUnLineItemView, FUnLineItemColorView, FUnLineItemCMView})
        v->AlignLayout();
    // Down to the list's foot, whose pager it would cut.
    const int tools = pnlOnLineView->y() + FSpuView->height() - FSpuView->pnFoot->height() - KHeadHeight;
    // The online list starts right at the foot of the head, so the height works out as the list
    // without its foot; the lower bound of 0 covers a page too small for that.
    pnlMoreTools->setGeometry(r.width() - KMoreWidth, KHeadHeight, KMoreWidth, qMax(0, tools));
}

void TOXAItems::FormShow()
{
    TOXAModForm::FormShow();
    // The groups are read first because the online rows turn their group ids into names from
    // qryCls.
    LoadClassifyCombo();
    // Each list is told its row class before it is first filled. The SKU and online lists get no
    // more than that here; RefreshData loads them.
    FSkusView->Init<TOXAItemSkuFrame>();
    FSpuView->Init<TOXAItemFrame>();
    FUnLineClsView->Init<TOXAULItemClsFrame>();
    FUnLineClsView->Adapter(true);
    // A class must be selected before the item list loads, as UnLineItemViewAdapterData filters by
    // the current class row.
    FUnLineClsView->SelectFirstListViewItem();
    FUnLineItemView->Init<TOXAULItemFrame>();
    FUnLineItemView->PageAdapter(1, true);
    // Colours and sizes wait for a back-office item to be chosen; ReloadColorSize fills them.
    FUnLineItemColorView->Init<TOXAULItemColorFrame>();
    FUnLineItemCMView->Init<TOXAULItemCMFrame>();
}

void TOXAItems::RefreshData()
{
    TOXAModForm::RefreshData();
    // Goods before SKUs: SkusViewAdapterData takes its key from the goods row that is current when
    // it runs.
    FSpuView->PageAdapter(1, true);
    FSkusView->PageAdapter(1, true);
}

void TOXAItems::LoadSkin()
{
    TOXAModForm::LoadSkin();
    const TKvSkin &s = Skin();
    SetBackColor(pnlHead, s.form_back);
    PaintButtons({btnQuery, btnDown, btnOfflineItem, lblMore, lblItemSearch, imgApy, imgUnApy});
    // The tools use the default button colours the other way round, with the font colour as
    // background and the background colour as text.
    for (TKvLabel *l : {lblUpload, btnSynStock, lblApply, lblImport, lblClear}) {
        l->SetColor(s.button_deffont);
        l->SetFontColor(s.button_defback);
    }
}

void TOXAItems::FormKeyDown(QKeyEvent *aKey, bool &aHandled)
{
    TOXAModForm::FormKeyDown(aKey, aHandled);
    if (aKey->key() != Qt::Key_Return && aKey->key() != Qt::Key_Enter)
        return;
    // The enabled test matters as much as the focus: SpuViewAdapterData disables btnQuery while it
    // loads, so Enter cannot start a second query in the middle of one. The key is marked as
    // handled just where it triggers a search.
    if (edtNameCode->hasFocus() && btnQuery->isEnabled()) {
        aHandled = true;
        btnQueryClick();
    } else if (edtItemCode->hasFocus() && lblItemSearch->isEnabled()) {
        aHandled = true;
        lblItemSearchClick();
    }
}

void TOXAItems::ShowApplyView(bool aIsShow)
{
    // The flag is set first because FormResize, called at the end, reads it to size the online
    // list.
    FIsApplyViewShow = aIsShow;
    pnlUnLineView->setVisible(aIsShow);
    pnlApply->setVisible(aIsShow);
    btnOfflineItem->setText(aIsShow ? QStringLiteral("隐藏对应") : QStringLiteral("线下对应"));
    FormResize();
}

void TOXAItems::btnOfflineItemClick()
{
    ShowApplyView(!FIsApplyViewShow);
}

void TOXAItems::lblMoreClick()
{
    // isHidden reflects the panel's own state, whereas isVisible would also be false whenever the
    // page itself is not showing.
    if (!pnlMoreTools->isHidden()) {
        pnlMoreTools->hide();
        lblMore->setText(QStringLiteral("更多功能"));
    } else {
        pnlMoreTools->show();
        // The panel lies over the right side of the online list, so it has to be raised to the
        // top.
        pnlMoreTools->raise();
        lblMore->setText(QStringLiteral("隐藏更多"));
    }
}

void TOXAItems::btnQueryClick()
{
    RefreshData();
}

// ---- groups ---------------------------------------------------------------------------------------

void TOXAItems::LoadClassifyCombo()
{
    try {
        QString erro;
        // On failure the method leaves before clearing, so the combo and its ids stay as they
        // were.
        if (!AppDM->GetShopClassifies(erro, CurrShopKey(), qryCls)) {
            Log(QStringLiteral("查询商品分组失败：") + erro, true);
            return;
        }
        // The combo and FClassifyIdLst are filled in step, so that an index in one finds its id in
        // the other. Entry 0 stands for all groups and has an empty id.
        cbbClassify->clear();
        FClassifyIdLst.clear();
        cbbClassify->addItem(QStringLiteral("全部"));
        FClassifyIdLst.append(QString());
        for (int r = 0; r < qryCls.RecordCount(); ++r) {
            cbbClassify->addItem(qryCls.Value(r, QStringLiteral("classify_name")).toString());
            FClassifyIdLst.append(qryCls.Value(r, QStringLiteral("classify_id")).toString());
        }
        // Qt selects the first entry added to an empty combo, so the selection is removed again.
        // SpuFilter treats -1 and 0 alike: no group filter.
        cbbClassify->setCurrentIndex(-1);
    } catch (const std::exception &e) {
        Log(QStringLiteral("查询网店商品出错：") + QString::fromUtf8(e.what()), true);
    }
}

QString TOXAItems::GetClassifyNames(const QString &aClassifyIds)
{
    // The names come from qryCls, so it is loaded on first use if the combo has not done that yet.
    if (!qryCls.Active())
        LoadClassifyCombo();
    QStringList ids;
    for (const QString &id : aClassifyIds.split(QLatin1Char(',')))
        if (!id.trimmed().isEmpty())
            ids.append(id.trimmed());
    // The names follow the order of qryCls, not that of the ids passed in, and ids without a group
    // are left out. If group 3 is A and group 7 is B, listed in that order, "7, 3" gives "A/B".
    QStringList names;
    for (int r = 0; r < qryCls.RecordCount(); ++r)
        if (ids.contains(qryCls.Value(r, QStringLiteral("classify_id")).toString().trimmed()))
            names.append(qryCls.Value(r, QStringLiteral("classify_name")).toString());
    return names.join(QLatin1Char('/'));
}

// ---- online goods ---------------------------------------------------------------------------------

TSpuFilter TOXAItems::SpuFilter() const
{
    TSpuFilter f;
    // The index is used just when the id list and the combo have the same length; if they are out
    // of step, no group filter applies instead of a wrong one.
    const int g = cbbClassify->currentIndex();
    if (g > 0 && FClassifyIdLst.size() == cbbClassify->count())
        f.ClassifyId = FClassifyIdLst.value(g);
    f.UnboundOnly = chkUnApply->isChecked();
    f.Text = edtNameCode->text().trimmed();
    return f;
}

void TOXAItems::SpuViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    // Stays disabled until the list has loaded, which also blocks the Enter key in FormKeyDown.
    btnQuery->setEnabled(false);
    const TShopKey key = CurrShopKey();
    const TSpuFilter filter = SpuFilter();
    LoadRecords<TOxaitemHelper>([&](QString &aErro) { return AppDM->GetShopSpus(aErro, key, filter, qryItem); },
                                QString(), qryItem, FSpus, aDataList, aRetCode, aRetInfo,
                                {QStringLiteral("查询网店商品失败："), QStringLiteral("查询网店商品出错："),
                                 QStringLiteral("查询网店商品异常：")},
                                [this](const QString &aLog) { Log(aLog, true); });
    try {
        // The goods carry group ids alone; the names shown in the row are worked out here, after
        // LoadRecords has filled FSpus.
        for (const auto &r : FSpus)
            if (!r->classify_ids.isEmpty())
                r->classifys = GetClassifyNames(r->classify_ids);
    } catch (const std::exception &e) {
        // The goods are already loaded at this point, so the error has to be put into the result
        // by hand for the list to report it.
        aRetCode = -1;
        aRetInfo = QStringLiteral("查询网店商品出错：") + QString::fromUtf8(e.what());
    }
    // Placed behind the catch block, so a failure while resolving the names still gives the button
    // back.
    btnQuery->setEnabled(true);
}

TOxaitem *TOXAItems::CurrSpu() const
{
    return FSpuView->CurrRecord<TOXAItemFrame>();
}

TOxaUnLineItem *TOXAItems::CurrUnLineItem() const
{
    return FUnLineItemView->CurrRecord<TOXAULItemFrame>();
}

void TOXAItems::ShowSpuBinding(const TOxaitem *aSpu)
{
    // Three cases are told apart: a bound SPU shows its item and the unbind label, an unbound one
    // says so, and no SPU leaves the text empty. The unbind label appears in the first case alone.
    const TKvSkin &s = Skin();
    if (aSpu && !aSpu->item_no.isEmpty()) {
        lblApyUnlineItem->setText(aSpu->item_name);
        SetLabelColor(lblApyUnlineItem, s.form_font);
        imgUnApy->show();
    } else {
        lblApyUnlineItem->setText(aSpu ? QStringLiteral("未对应") : QString());
        SetLabelColor(lblApyUnlineItem, s.form_spec_font);
        imgUnApy->hide();
    }
}

void TOXAItems::SpuViewItemClick(QObject *, const TOxaitem *r)
{
    // Without a record the text turns into a prompt to choose one, and the hint is cleared.
    lblItem->setText(r ? r->spu_name + QLatin1Char(' ') : QStringLiteral("请在左上面的列表中选择线上商品..."));
    lblItem->setToolTip(r ? lblItem->text() : QString());
    ShowSpuBinding(r);
    // Runs after the goods row has become current, since the SKU callback asks CurrSpu and gets no
    // argument from here.
    Reload(FSkusView);
}

void TOXAItems::SpuViewItemButtonClick(QObject *, const TOxaitem *r, int aButtonIdx)
{
    // Button 0 is the delete label of TOXAItemFrame.
    if (aButtonIdx != 0 || !r)
        return;
    if (!TkvLib::MsgQuery(QStringLiteral("确定删除线上商品“") + r->spu_name + QStringLiteral("”吗？"), KAsk))
        return;
    QString erro;
    // The key comes from the record itself, not from the shop currently selected. On success the
    // same page is loaded again, so the user keeps the place in the list.
    if (AppDM->SPUDelete(erro, r->plat_id, r->mrch_id, r->shop_id, r->spu_id))
        FSpuView->PageAdapter(FSpuView->PageIndex(), true);
    else
        TkvLib::MsgBox(erro, KTitle);
}

void TOXAItems::SkusViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    // The SKUs of the chosen SPU row under its own key: another shop's or kind's SPU of that id is not it.
    const TOxaitem *spu = CurrSpu();
    const TShopKey key = spu ? TShopKey{spu->soft_id, spu->plat_id, spu->mrch_id, spu->shop_id} : TShopKey();
    const QString spuId = spu ? spu->spu_id : QString();
    LoadRecords<TOxaItemSkuHelper>(
        [&](QString &aErro) { return AppDM->GetSpuSkus(aErro, key, spuId, qrySkus); }, QString(), qrySkus, FSkus,
        aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询商品SKU失败："), QStringLiteral("查询商品SKU出错："), QStringLiteral("查询商品SKU出错：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

// ---- back-office goods ----------------------------------------------------------------------------

void TOXAItems::UnLineClsViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    // This query too returns a negative number on error, so having no classes is not a failure.
    LoadRecords<TOxaUnLineItemClsHelper>(
        [this](QString &aErro) { return AppDM->SoftGetItemClsList(aErro, qryUnLineCls) >= 0; }, QString(), qryUnLineCls,
        FClses, aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询商品类别失败："), QStringLiteral("查询商品类别出错："),
         QStringLiteral("查询商品类别出错：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAItems::UnLineClsViewItemClick(QObject *aItem, TKvObject *)
{
    if (!aItem)
        return;
    // The items come first because the colours and sizes reloaded next belong to whichever item is
    // current afterwards.
    FUnLineItemView->PageAdapter(1, true);
    ReloadColorSize();
}

void TOXAItems::UnLineItemViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    // Without a helper or a current shop the store number stays empty, and the query is still
    // made.
    const TOXAShop *shop = AppHelper ? AppHelper->CurrShop() : nullptr;
    const QString store = shop ? shop->Fbranch_store_no : QString();
    const auto *cls = FUnLineClsView->CurrRecord<TOXAULItemClsFrame>();
    const QString clsNo = cls ? cls->cls_no : QString();
    // The code box narrows the chosen class and does not replace it, as store, class and code all
    // go into the same query.
    const QString code = edtItemCode->text().trimmed();
    LoadRecords<TOxaUnLineItemHelper>(
        [&](QString &aErro) { return AppDM->SoftGetItemStockList(aErro, store, clsNo, code, qryUnLineItem) >= 0; },
        QString(), qryUnLineItem, FItems, aDataList, aRetCode, aRetInfo,
        {QStringLiteral("查询商品失败："), QStringLiteral("查询商品出错："), QStringLiteral("查询商品出错：")},
        [this](const QString &aLog) { Log(aLog, true); });
}

void TOXAItems::UnLineItemViewItemClick(QObject *, const TOxaUnLineItem *r)
{
    lblUnlineItem->setToolTip(r ? r->item_no : QString());
    lblUnlineItem->setText(r ? r->item_subno + QStringLiteral("、") + r->item_name + QStringLiteral(" [") +
                                   r->item_barcode + QStringLiteral("] ")
                             : QStringLiteral("请在右上面的列表中选择线下商品..."));
    // Binding needs an item, so its label goes when none is chosen.
    imgApy->setVisible(r != nullptr);
    // A prop_type of "0" means there is nothing to choose by colour or size: both panels are
    // hidden and their queries saved. Other values show the panels and reload them.
    const bool props = r && r->prop_type != QLatin1String("0");
    pnlApyUnLineColorView->setVisible(props);
    pnlApyUnLineSizeView->setVisible(props);
    if (props)
        ReloadColorSize();
}

void TOXAItems::ReloadColorSize()
{
    // Both callbacks ask CurrUnLineItem for themselves, so this has to run after the item
    // selection has changed.
    Reload(FUnLineItemColorView);
    Reload(FUnLineItemCMView);
}

void TOXAItems::UnLineItemColorViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    // Differs from the size list below just in the query, the target lists and the texts; without
    // a chosen item the item number passed is empty.
    LoadItemProps<TOxaUnLineItemColorHelper>(*this, CurrUnLineItem(), &TAppDM::SoftGetItemColorList, qryUnLineItemColor,
                                             FColors, aDataList, aRetCode, aRetInfo,
                                             {QStringLiteral("查询商品颜色失败："),
                                              QStringLiteral("查询商品颜色出错："),
                                              QStringLiteral("查询商品颜色异常：")});
}

void TOXAItems::UnLineItemCMViewAdapterData(TKvDataList &aDataList, QString &, int &aRetCode, QString &aRetInfo)
{
    LoadItemProps<TOxaUnLineItemCMHelper>(*this, CurrUnLineItem(), &TAppDM::SoftGetItemSizeList, qryUnLineItemCM,
                                          FSizes, aDataList, aRetCode, aRetInfo,
                                          {QStringLiteral("查询商品尺码失败："), QStringLiteral("查询商品尺码出错："),
                                           QStringLiteral("查询商品尺码异常：")});
}

void TOXAItems::lblItemSearchClick()
{
    // The typed code is not passed on: the data callback reads edtItemCode. Starting again at page
    // 1 matters because a narrower result may have fewer pages.
    FUnLineItemView->PageAdapter(1, true);
}

// ---- binding --------------------------------------------------------------------------------------

void TOXAItems::imgApyClick()
{
    const TOxaUnLineItem *item = CurrUnLineItem();
    TOxaitem *spu = CurrSpu();
    // A binding needs a chosen row on both sides.
    if (!item || !spu)
        return;
    // The key is taken from the SPU record, so the write goes to the shop the row belongs to even
    // if another one has been selected since.
    const TShopKey key{spu->soft_id, spu->plat_id, spu->mrch_id, spu->shop_id};
    const TItemBinding binding{item->item_no, item->item_subno, item->item_name, item->item_barcode, item->prop_type};
    // The first callback does the write and counts nothing but Written as success. The second
    // brings the record, the binding text and the SKU list in line with it, so the goods list need
    // not be queried again.
    StoreRowBinding(
        FSpuView->Item(), spu, QStringLiteral("对应线上商品失败："),
        [&](QString &aErro) { return AppDM->BindSpu(aErro, key, spu->spu_id, binding) == TWrite::Written; },
        [&] {
            spu->item_no = item->item_no;
            spu->item_subno = item->item_subno;
            spu->item_name = item->item_name;
            spu->item_barcode = item->item_barcode;
            spu->prop_type = item->prop_type;
            ShowSpuBinding(spu);
            Reload(FSkusView);
        });
}

void TOXAItems::imgUnApyClick()
{
    TOxaitem *spu = CurrSpu();
    if (!spu)
        return;
    const TShopKey key{spu->soft_id, spu->plat_id, spu->mrch_id, spu->shop_id};
    QString erro;
    // On anything but Written the page is left exactly as it was, since nothing on screen has been
    // changed yet.
    if (AppDM->UnbindSpu(erro, key, spu->spu_id) != TWrite::Written) {
        TkvLib::MsgBox(QStringLiteral("解除对应线上商品失败：") + erro, KTitle);
        return;
    }
    lblApyUnlineItem->setText(QStringLiteral("未对应"));
    SetLabelColor(lblApyUnlineItem, Skin().form_spec_font);
    // spu is not used after this call, because a reload may replace the record it points to. The
    // page index is kept so that the row stays in view.
    FSpuView->PageAdapter(FSpuView->PageIndex(), true);
    Reload(FSkusView);
    imgUnApy->hide();
}

void TOXAItems::BindSkuProp(TSkuProp aProp, const QString &aNo, const QString &aName, const QString &aFailText,
                            const std::function<void(TOxaItemSku *)> &aStore)
{
    // The colour and size lists know nothing of the SKU list, so the target row is fetched here;
    // the user has to choose a SKU before clicking a property.
    TKvListViewItem *row = FSkusView->Item();
    if (!row) {
        TkvLib::MsgBox(QStringLiteral("请在左边线上商品SKU列表选择一个SKU！"), KTitle);
        return;
    }
    // A row can exist without a record, so this is tested separately from having no row.
    auto *sku = RecordOfRow<TOXAItemSkuFrame>(row);
    if (!sku) {
        TkvLib::MsgBox(QStringLiteral("未取到选择的商品数据，请重试！"), KTitle);
        return;
    }
    const TShopKey key{sku->soft_id, sku->plat_id, sku->mrch_id, sku->shop_id};
    // aStore changes the same pair of fields in memory that the first callback writes for aProp,
    // and the two must match or the row would show something other than what was stored.
    StoreRowBinding(
        row, sku, aFailText + KCrLf,
        [&](QString &aErro) {
            return AppDM->BindSkuProp(aErro, key, sku->spu_id, sku->sku_id, aProp, aNo, aName) == TWrite::Written;
        },
        [&] { aStore(sku); });
}

void TOXAItems::UnLineItemColorViewItemClick(QObject *aItem, const TOxaUnLineItemColor *c)
{
    if (!aItem || !c)
        return;
    // TSkuProp selects what is written, while the lambda sets the matching number and name on the
    // SKU. c points into the colour list, which must not be reloaded during the call.
    BindSkuProp(TSkuProp::Color, c->color_no, c->color_name, QStringLiteral("对应商品颜色失败！"), [c](TOxaItemSku *s) {
        s->color_no = c->color_no;
        s->color_name = c->color_name;
    });
}

void TOXAItems::UnLineItemCMViewItemClick(QObject *aItem, const TOxaUnLineItemCM *c)
{
    if (!aItem || !c)
        return;
    // Works as for the colour, with the size number and name.
    BindSkuProp(TSkuProp::Size, c->cm_no, c->cm_name, QStringLiteral("对应商品尺码失败！"), [c](TOxaItemSku *s) {
        s->cm_no = c->cm_no;
        s->cm_name = c->cm_name;
    });
}

void TOXAItems::lblApplyClick()
{
    if (!TkvLib::MsgQuery(QStringLiteral("确定线上商品自动对应线下商品吗？") + KCrLf +
                              QStringLiteral("按线上“商家编码”与线下商品“货号”对应"),
                          KAsk))
        return;
    QString erro;
    TAutoBindResult bound;
    // A result other than Written does not mean that nothing happened: with 8 bound and 2 refused,
    // the box gives both counts and lists the two refused entries.
    const TWrite w = AppDM->AutoBindItems(erro, CurrShopKey(), bound);
    if (w == TWrite::Written)
        TkvLib::MsgBox(QStringLiteral("按线上商家编码对应线下商品成功！"), KTitle);
    else if (bound.Refused.isEmpty())
        TkvLib::MsgBox(QStringLiteral("按线上商家编码对应线下商品出错：") + erro, KTitle);
    else // the others are bound: the box names those that are not
        TkvLib::MsgBox(QStringLiteral("按线上商家编码对应线下商品：成功") + QString::number(bound.Bound) +
                           QStringLiteral("个，失败") + QString::number(bound.Refused.size()) + QStringLiteral("个：") +
                           KCrLf + bound.Refused.join(KCrLf),
                       KTitle);
    // Reloaded whatever the outcome, because some goods may be bound even when others were
    // refused.
    FSpuView->PageAdapter(1, true);
}

void TOXAItems::lblClearClick()
{
    if (!TkvLib::MsgQuery(QStringLiteral("注意！确定要清空下载的线上商品吗？"), KAsk))
        return;
    QString erro;
    // On failure the list is not reloaded and the success text, which tells the user to download
    // and bind again, is skipped.
    if (AppDM->ClearShopItems(erro, CurrShopKey()) != TWrite::Written) {
        TkvLib::MsgBox(QStringLiteral("清空线下商品出错：") + erro, KTitle);
        return;
    }
    FSpuView->PageAdapter(1, true);
    TkvLib::MsgBox(QStringLiteral("清空已下载的线上商品成功，请务必重新下载并且对应商品！"), KTitle);
}

// ---- download and dialogs -------------------------------------------------------------------------

void TOXAItems::btnDownClick()
{
    // Disabled here, on the UI thread, before the thread exists: a second click finds it disabled.
    if (!btnDown->isEnabled())
        return;
    if (FDownThread.joinable())
        FDownThread.join(); // the last download has handed everything back already
    // Kept before the text is overwritten, so that DownloadDone can put it back.
    FDownCaption = btnDown->text();
    btnDown->setEnabled(false);
    btnDown->setText(QStringLiteral("下载中..."));
    // Platform, merchant and shop are read on the UI thread and copied into the thread, so the
    // whole download stays with the shop chosen at the click.
    const int plat = AppVar->Plat.id;
    const QString mrch = CurrMrchId();
    const QString shop = CurrShopId();
    // The page waits for the thread when it goes, so the thread's hand-backs never outlive it.
    FDownThread = std::thread([this, plat, mrch, shop] {
        // The groups are fetched before the goods, and the goods are fetched even if the groups
        // failed. Each stage reports on its own, so one download leads to two calls of
        // DownloadDone.
        QString erro;
        bool ok = AppHelper->ECPItemClassifyDownload(plat, mrch, shop, erro);
        // Widgets may be touched on the UI thread alone, so the call is queued to it. The result
        // and the error text are captured by value because the thread goes on to reuse both
        // variables.
        QMetaObject::invokeMethod(
            this, [this, ok, erro] { DownloadDone(ok, erro, false); }, Qt::QueuedConnection);
        erro.clear();
        ok = AppHelper->ECPItemDownload(plat, mrch, shop, erro);
        QMetaObject::invokeMethod(
            this, [this, ok, erro] { DownloadDone(ok, erro, true); }, Qt::QueuedConnection);
    });
}

void TOXAItems::DownloadDone(bool aOk, const QString &aErro, bool aItems)
{
    // After the groups just the combo is refilled; after the goods the list starts again at page
    // 1. As the calls arrive in order, the new group names are there before the goods that show
    // them.
    if (!aOk)
        TkvLib::MsgBox(aErro, KTitle);
    else if (aItems)
        FSpuView->PageAdapter(1, true);
    else
        LoadClassifyCombo();
    // The button comes back after the goods stage, whether it succeeded or not; the groups stage
    // leaves it disabled because the thread is still working.
    if (aItems) {
        btnDown->setText(FDownCaption);
        btnDown->setEnabled(true);
    }
}

void TOXAItems::WaitDownload()
{
    // Joining first guarantees that both queued calls have been posted. sendPostedEvents then
    // delivers them at once, so DownloadDone has run by the time this returns. It has to be called
    // on the UI thread.
    if (FDownThread.joinable())
        FDownThread.join();
    QCoreApplication::sendPostedEvents(this);
}

void TOXAItems::lblUploadClick()
{
    auto dlg = std::make_unique<TOXAUploadItemExt>(this);
    ShowDialog(dlg.get());
    // RunTicked sets FiResult to 1 after the first success, so the list is reloaded even when the
    // run was stopped halfway, and left alone when nothing was uploaded. The dialog must still
    // exist here, as the result is read from it.
    if (dlg->FiResult == 1)
        FSpuView->PageAdapter(1, true);
}

void TOXAItems::lblImportClick()
{
    auto dlg = std::make_unique<TOXAImportItemExt>(this);
    ShowDialog(dlg.get());
    // Follows the same rule as the upload: one imported record is enough to reload.
    if (dlg->FiResult == 1)
        FSpuView->PageAdapter(1, true);
}

void TOXAItems::btnSynStockClick()
{
    auto dlg = std::make_unique<TOXAPullItemStockExt>(this);
    // The outcome of this dialog is not looked at, and the goods list keeps its page and
    // selection.
    ShowDialog(dlg.get());
}

} // namespace vantora
