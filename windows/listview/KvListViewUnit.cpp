/*
 * Shows one page of records as a column of row frames and drives loading, paging and selection.
 * InitRows makes the frames once through LayoutItems. Adapter then runs the data callback, lets
 * FPager work out the page, binds it with BindRows and puts up the texts with ShowPage. The page
 * links go through ChangePage, which clears the selection, loads, and selects the first row. Row
 * clicks arrive in DoItemClick and DoItemButtonClick, which update FCurrItem before telling the
 * window.
 */
#include "windows/listview/KvListViewUnit.h"
#include "foundation/ui/KvUiUtil.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/OXARowUtil.h"

#include <QApplication>
#include <exception>

namespace vantora {

namespace {
constexpr int KFootHeight = 32;

} // namespace

TKvListView::TKvListView(QWidget *aParent)
    : QFrame(aParent)
{
    resize(462, 295);
    SetBackColor(this, KViewBack);
    setFont(HouseFont());

    pnlView = new QLabel(this);
    pnlView->setObjectName(QStringLiteral("pnlView"));
    pnlView->setAlignment(Qt::AlignCenter);
    pnlView->setText(QStringLiteral("正在加载..."));
    SetBackColor(pnlView, KViewBack);

    pnFoot = NewPanel(this, "pnFoot", KWhite);

    const auto link = [this](const char *aName, const QString &aText) {
        TKvLabel *l = NewLinkLabel(pnFoot, aName, aText, QRect()); // LayoutFoot places it
        l->setToolTip(aText);
        l->setAlignment(Qt::AlignVCenter);
        connect(l, &TKvLabel::MouseEnter, this, &TKvListView::lblLinkMouseEnter);
        connect(l, &TKvLabel::MouseLeave, this, &TKvListView::lblLinkMouseLeave);
        return l;
    };
    lblFirst = link("lblFirst", QStringLiteral("首页"));
    lblPageBack = link("lblPageBack", QStringLiteral("上一页"));
    lblPageNext = link("lblPageNext", QStringLiteral("下一页"));
    lblLast = link("lblLast", QStringLiteral("尾页"));
    connect(lblFirst, &TKvLabel::Clicked, this, &TKvListView::lblFirstClick);
    connect(lblPageBack, &TKvLabel::Clicked, this, &TKvListView::lblPageBackClick);
    connect(lblPageNext, &TKvLabel::Clicked, this, &TKvListView::lblPageNextClick);
    connect(lblLast, &TKvLabel::Clicked, this, &TKvListView::lblLastClick);
    lblPage = new QLabel(QStringLiteral("1 / 1"), pnFoot);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    lblPage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotal = new QLabel(QStringLiteral("合计：0"), pnFoot);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Runs after all five footer labels exist, because LayoutFoot places every one of them.
    LayoutParts();
    SetPageLabelStyle(0);
}

// aParent must not be null, since the view takes its size. Init with the row class still has to
// follow; it comes after this because rows copy FShowSelectTag when they are made.
TKvListView *TKvListView::New(const QString &aName, QWidget *aParent, bool aShowTotal, bool aShowSelectTag,
                              bool aAutoAdpterData, int aPageLabelStyle, TOnAdapterData aOnAdapterData,
                              TOnAdapterPageData aOnAdapterPageData, TOnKvListViewItemClick aOnItemClick,
                              TOnKvListViewItemButtonClick aOnItemButtonClick)
{
    auto *v = new TKvListView(aParent);
    v->setObjectName(aName);
    v->setGeometry(0, 0, aParent->width(), aParent->height());
    v->LayoutParts();
    v->OnAdapterData = std::move(aOnAdapterData);
    v->OnAdapterPageData = std::move(aOnAdapterPageData);
    v->OnItemClick = std::move(aOnItemClick);
    v->OnItemButtonClick = std::move(aOnItemButtonClick);
    v->SetShowTotal(aShowTotal);
    v->SetShowSelectTag(aShowSelectTag);
    v->SetAutoAdpterData(aAutoAdpterData);
    v->SetPageLabelStyle(aPageLabelStyle);
    return v;
}

void TKvListView::resizeEvent(QResizeEvent *aEvent)
{
    QFrame::resizeEvent(aEvent);
    LayoutParts();
}

void TKvListView::LayoutParts()
{
    // Anchored on all sides in its parent: the owner resizes the view, the view its parts. A
    // hidden view gets its resize event only when shown, so the rows are laid out from here.
    pnlView->setGeometry(0, 0, width(), height() - KFootHeight);
    pnFoot->setGeometry(0, height() - KFootHeight, width(), KFootHeight);
    lblTotal->setGeometry(8, 0, width() / 2, KFootHeight);
    LayoutFoot();
    if (FIsInited)
        for (TKvListViewItem *row : FItemFrames)
            if (row->LayoutStyle() != 1)
                row->resize(pnlView->width() - 2, row->height());
}

// Only the first call counts: a later one returns at once and the first row class stays. The view
// is left disabled until ShowPage enables it after a load.
void TKvListView::InitRows(std::function<TKvListViewItem *(QWidget *)> aItemClass, int aItemHeight)
{
    if (FIsInited)
        return;
    FItemClass = std::move(aItemClass);
    FItemHeight = aItemHeight;
    FPager.PageIndex = 1;
    FPager.PageCount = 0;
    FPager.PageSize = 6;
    SetEnable(false);
    ResetLinkColors();
    pnlView->setText(QStringLiteral("初始化中..."));
    QApplication::processEvents();
    LayoutItems();
    pnlView->clear();
    // Set last, so that an AlignLayout or resize arriving through processEvents above does not
    // work on rows before they are made.
    FIsInited = true;
}

void TKvListView::LayoutItems()
{
    LayoutParts();
    // A copy, because FitPageSize may shrink it to the panel's height; FItemHeight keeps the
    // wanted height for the next pass. With a panel of 200 and rows of 45 the page has 4 rows, at
    // tops 1, 47, 93 and 139.
    int h = FItemHeight;
    FPager.PageSize = TKvListPager::FitPageSize(pnlView->height(), h);
    const int w = pnlView->width() - 2;
    // Every pass places the rows made before as well: a row made while the view was smaller than
    // one row (pages initialise their lists before their first resize) took the view's height,
    // often 0, and must not keep it once the view has its size.
    int top = 1;
    for (TKvListViewItem *row : FItemFrames) {
        row->setGeometry(1, top, row->LayoutStyle() == 1 ? row->width() : w, h);
        top += h + 1;
    }
    while (FItemFrames.size() < FPager.PageSize) {
        TKvListViewItem *row = FItemClass(pnlView);
        // The name must be set before Init, which builds the timer's name from it. Names count
        // from 0, the index given to Init from 1.
        row->setObjectName(objectName() + QStringLiteral("Item") + QString::number(FItemFrames.size()));
        row->setGeometry(1, top, w, h);
        row->OnClick = [this](QObject *aItem, TKvObject *pData) {
            DoItemClick(aItem, pData);
        };
        row->OnButtonClick = [this](QObject *aItem, TKvObject *pData, int aIndex) {
            DoItemButtonClick(aItem, pData, aIndex);
        };
        row->SetShowSelectTag(FShowSelectTag);
        row->Init(FItemFrames.size() + 1);
        row->hide();
        FItemFrames.append(row);
        top += h + 1;
    }
    // After the view has shrunk, the surplus rows stay in the list for reuse, but hidden, as
    // BindRows only reaches the first PageSize rows.
    for (int i = FPager.PageSize; i < FItemFrames.size(); ++i)
        FItemFrames[i]->hide();
}

// For use after a size change: the new page size alters which records belong to the page. Whole
// data is paged again from FDataList without a query, whereas a page-data callback is asked again.
void TKvListView::AlignLayout()
{
    if (!FIsInited)
        return;
    LayoutItems();
    Adapter(false);
}

// Fills the list without touching the rows; a following Adapter(false) shows it.
void TKvListView::AdapterData()
{
    if (OnAdapterData)
        OnAdapterData(FDataList, FPager.Summary, FPager.AdapterCode, FPager.AdapterInfo);
}

// aShow is changed only when a row's ShowData throws: Fail then marks every position hidden, and
// all rows are emptied, including those bound before the exception. ShowData(nullptr) runs outside
// the try there, so row classes must not throw for an empty row.
void TKvListView::BindRows(TKvPageShow &aShow)
{
    try {
        for (int i = 0; i < FPager.PageSize && i < FItemFrames.size(); ++i) {
            TKvListViewItem *row = FItemFrames[i];
            const int n = i < aShow.Rows.size() ? aShow.Rows[i] : -1;
            // Empty positions are given null as well, so that a hidden row does not keep a record
            // of the page before.
            row->ShowData(n >= 0 ? FDataList[n] : nullptr);
            row->setVisible(n >= 0);
        }
    } catch (const std::exception &e) {
        FPager.Fail(QString::fromUtf8(e.what()), FDataList.size(), aShow);
        for (TKvListViewItem *row : FItemFrames) {
            row->ShowData(nullptr);
            row->hide();
        }
    }
}

void TKvListView::ShowPage(const TKvPageShow &aShow)
{
    lblPage->setText(aShow.PageText);
    if (aShow.SetTotal)
        lblTotal->setText(aShow.TotalText);
    pnlView->setText(aShow.Caption);
    SetEnable(true);
}

// A page-data callback takes precedence, and aAdapterData then has no effect. Otherwise
// aAdapterData asks for a fresh query, and false pages the records already in FDataList.
void TKvListView::Adapter(bool aAdapterData)
{
    TKvPageShow show;
    if (OnAdapterPageData) {
        // Two passes are enough: if page 7 is asked and 5 pages come back, the pager goes to page
        // 1, which cannot lie beyond a positive page count.
        for (int attempt = 0; attempt < 2; ++attempt) {
            pnlView->setText(QStringLiteral("加载中..."));
            // Lets the loading text be painted before the callback occupies the thread.
            QApplication::processEvents();
            FPager.BeginLoad();
            lblPage->setText(FPager.PageText());
            int pageCount = 0;
            OnAdapterPageData(FDataList, pageCount, FPager.Summary, FPager.AdapterCode, FPager.AdapterInfo);
            // False: the page lay beyond the new count, so the first page is asked once more.
            if (FPager.EndPageLoad(pageCount, FDataList.size(), show))
                break;
        }
    } else {
        if (aAdapterData && !OnAdapterData) {
            pnlView->setText(QStringLiteral("<未指定查询数据过程>"));
            return;
        }
        pnlView->setText(QStringLiteral("加载中..."));
        QApplication::processEvents();
        FPager.BeginLoad();
        lblPage->setText(FPager.PageText());
        // With FAutoAdpterData off, the list is shown as the window filled it. The check above
        // ensures that the callback is set when it is called here.
        if (aAdapterData && FAutoAdpterData)
            OnAdapterData(FDataList, FPager.Summary, FPager.AdapterCode, FPager.AdapterInfo);
        FPager.EndWholeLoad(FDataList.size(), show);
    }
    BindRows(show);
    ShowPage(show);
}

// The window first hears a click with two nulls, so that it drops the old record before the rows
// are bound anew; its handler must accept them. After the load it hears the first row, whose
// record is null when the page is empty.
void TKvListView::ChangePage(int aPageIndex)
{
    SetCurrItem(nullptr);
    if (OnItemClick)
        OnItemClick(nullptr, nullptr);
    // Not checked here: BeginLoad raises values below 1, and the pager deals with a page beyond
    // the count after the load. The last-page link relies on this when PageCount is 0.
    FPager.PageIndex = aPageIndex;
    Adapter(true);
    SelectFirstListViewItem();
    if (OnItemClick && FCurrItem)
        OnItemClick(FCurrItem, FCurrItem->Data);
}

void TKvListView::PageAdapter(int aPageIndex, bool)
{
    ChangePage(aPageIndex);
}

void TKvListView::lblFirstClick()
{
    ChangePage(1);
}

void TKvListView::lblPageBackClick()
{
    if (FPager.CanBack())
        ChangePage(FPager.PageIndex - 1);
}

void TKvListView::lblPageNextClick()
{
    if (FPager.CanNext())
        ChangePage(FPager.PageIndex + 1);
}

void TKvListView::lblLastClick()
{
    ChangePage(FPager.PageCount);
}

// Only marks the row; OnItemClick is left to the caller.
void TKvListView::SelectFirstListViewItem()
{
    if (!FItemFrames.isEmpty())
        SetCurrItem(FItemFrames.first());
}

void TKvListView::CheckedAll(bool aChecked)
{
    for (TKvListViewItem *row : FItemFrames)
        if (row->isVisibleTo(pnlView))
            row->SetChecked(aChecked);
}

void TKvListView::SetEnable(bool aEnable)
{
    FEnable = aEnable;
    // The rows are children of pnlView and are enabled or disabled with it.
    pnlView->setEnabled(aEnable);
    for (TKvLabel *l : {lblFirst, lblPageBack, lblPageNext, lblLast})
        l->setEnabled(aEnable);
}

void TKvListView::SetShowTotal(bool aShow)
{
    FShowTotal = aShow;
    lblTotal->setVisible(aShow);
}

void TKvListView::SetPageLabelStyle(int aStyle)
{
    FPageLabelStyle = aStyle;
    if (aStyle == 1) {
        lblFirst->setText(QStringLiteral(" << "));
        lblPageBack->setText(QStringLiteral(" < "));
        lblPageNext->setText(QStringLiteral(" > "));
        lblLast->setText(QStringLiteral(" >> "));
    } else {
        lblFirst->setText(QStringLiteral("首页"));
        lblPageBack->setText(QStringLiteral("上一页"));
        lblPageNext->setText(QStringLiteral("下一页"));
        lblLast->setText(QStringLiteral("尾页"));
    }
    // The link widths follow their texts, so the footer has to be placed again.
    LayoutFoot();
}

// Places the labels from right to left, 5 apart. In a footer of 462 the last link ends at 457;
// with a text 24 wide it takes 28 and starts at 429, and the next one ends at 424. The page text
// has a fixed width, since ShowPage changes it without a new layout.
void TKvListView::LayoutFoot()
{
    int right = pnFoot->width() - 5;
    for (QLabel *l : {static_cast<QLabel *>(lblLast), static_cast<QLabel *>(lblPageNext),
                      static_cast<QLabel *>(lblPageBack), static_cast<QLabel *>(lblFirst), lblPage}) {
        const int w = l == lblPage ? 82 : l->fontMetrics().horizontalAdvance(l->text()) + 4;
        l->setGeometry(right - w, 0, w, KFootHeight);
        right -= w + 5;
    }
}

void TKvListView::ResetLinkColors()
{
    for (TKvLabel *l : {lblFirst, lblPageBack, lblPageNext, lblLast})
        l->SetFontColor(Skin().button_defback);
}

void TKvListView::lblLinkMouseEnter(TKvLabel *aSender)
{
    // A disabled link does not light up, but leaving always restores the normal colour, even if
    // the link was disabled in between.
    if (aSender->isEnabled())
        aSender->SetFontColor(Skin().button_moveback);
}

void TKvListView::lblLinkMouseLeave(TKvLabel *aSender)
{
    aSender->SetFontColor(Skin().button_defback);
}

// The old row is deselected before the new one is selected; choosing the current row again
// therefore switches it off and on.
void TKvListView::SetCurrItem(TKvListViewItem *aItem)
{
    if (FCurrItem)
        FCurrItem->SetSelected(false);
    FCurrItem = aItem;
    if (FCurrItem)
        FCurrItem->SetSelected(true);
}

void TKvListView::DoItemClick(QObject *aItem, TKvObject *pData)
{
    auto *row = qobject_cast<TKvListViewItem *>(aItem);
    if (!row)
        return;
    // Comes before the callback, so that Item and CurrRecord already give the clicked row inside
    // the window's handler.
    SetCurrItem(row);
    if (OnItemClick)
        OnItemClick(row, pData);
}

void TKvListView::DoItemButtonClick(QObject *aItem, TKvObject *pData, int aIndex)
{
    auto *row = qobject_cast<TKvListViewItem *>(aItem);
    if (!row)
        return;
    // A button click also makes its row current first, but reports through OnItemButtonClick
    // alone, not OnItemClick.
    SetCurrItem(row);
    if (OnItemButtonClick)
        OnItemButtonClick(row, pData, aIndex);
}

} // namespace vantora
