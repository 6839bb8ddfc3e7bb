/*
 * Runs the frameless main window: header with tabs, work area and footer. The constructor builds
 * the controls, the first show fills them through FormShow, and the event filter places them at
 * each resize and handles dragging by the header. A tab click goes through tab1Click to
 * OpenTabPage, which creates a page on first use, keeps it in FPages and docks it in the work
 * area. Hints from the service arrive in OnMainAppHint, are stored by type and are laid out by
 * ShowHint for the footer's present width.
 */
#include "windows/main/KvMainUnit.h"

#include "foundation/KvLibUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppVariableUtil.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/KvPicturesUtil.h"
#include "windows/main/AppFlowUnit.h"
#include "windows/main/FootNoteUtil.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

namespace vantora {

namespace {

constexpr TColor KHeadColor = 13929531;
constexpr TColor KTabFont = 14856572;
// Near white: the paler blue of the version line is not readable as a tab caption on the header.
constexpr TColor KTabIdleFont = 16577256;
constexpr TColor KShopFont = 15789805;
constexpr TColor KMinBack = 12151076;
constexpr int KWidth = 900, KHeight = 706, KHead = 90, KFoot = 33;

// A static inside the function is created at its first use, so a factory can be registered before
// main starts, whatever the order of static initialisation.
QMap<int, TKvMain::TPageFactory> &Factories()
{
    static QMap<int, TKvMain::TPageFactory> f;
    return f;
}

} // namespace

// A later call for the same tag replaces the factory, but a page already opened stays, because
// OpenTabPage looks in FPages first.
void TKvMain::SetPageFactory(int aTag, TPageFactory aFactory)
{
    Factories()[aTag] = std::move(aFactory);
}

// Titles for the plain pages that OpenTabPage makes when no factory delivers one. The tab labels
// carry captions of their own, and other tags give an empty title.
QString TKvMain::PageCaption(int aTag)
{
    switch (aTag) {
    case 1:
        return QStringLiteral("店铺概览");
    case 2:
        return QStringLiteral("线上订单");
    case 3:
        return QStringLiteral("会员导入");
    case 4:
        return QStringLiteral("商品库存");
    case 5:
        return QStringLiteral("系统设置");
    default:
        return QString();
    }
}

TKvMain::TKvMain(IAppWindowsService &aService, QWidget *aParent)
    : QWidget(aParent, Qt::Window | Qt::FramelessWindowHint)
    , FService(aService)
{
    setObjectName(QStringLiteral("KvMain"));
    setWindowTitle(QStringLiteral("Kavoro网店管家"));
    // Qt holds the resize event of a hidden window until it is shown. By then the filter installed
    // further down is in place and lays out the panels made below.
    resize(KWidth, KHeight);
    SetBackColor(this, 0);
    setFont(HouseFont());

    pnlHead = NewPanel(this, "pnlHead", KHeadColor);
    imgHead = new QLabel(pnlHead);
    imgHead->setObjectName(QStringLiteral("imgHead"));
    imgHead->setScaledContents(true);
    imgLogo = NewControl<QLabel>(pnlHead, "imgLogo", {11, 11, 70, 65});
    imgLogo->setScaledContents(true);
    imgLogo->setPixmap(DefaultShopLogo(QSize(70, 65)));

    const auto label = [](const QString &aText, const char *aName, QWidget *aParent) {
        auto *l = new TKvLabel(aText, aParent);
        l->setObjectName(QString::fromLatin1(aName));
        l->SetTransparent(true);
        return l;
    };
    lblTitle = label(QStringLiteral("Kavoro网店助手"), "lblTitle", pnlHead);
    QFont big = font();
    big.setPointSize(15);
    lblTitle->setFont(big);
    lblTitle->SetFontColor(KWhite);
    lblTitle->move(103, 16);
    lblVer = label(QString(), "lblVer", pnlHead);
    lblVer->SetFontColor(KTabFont);
    lblShopInfo = label(QString(), "lblShopInfo", pnlHead);
    lblShopInfo->SetFontColor(KShopFont);
    lblShopInfo->setGeometry(103, 51, 280, 24);

    QFont tabFont = font();
    tabFont.setPointSize(14);
    // Listed in the order shown, which is not the order of the tags: pages are found by Tag, not
    // by position.
    const struct
    {
        TKvLabel **Tab;
        const char *Name, *Caption;
        int Tag;
    } tabs[] = {{&tab1, "tab1", "我的店铺", 1},
                {&tab4, "tab4", "商品库存", 4},
                {&tab2, "tab2", "线上订单", 2},
                {&tab3, "tab3", "会员管理", 3},
                {&tab5, "tab5", "系统设置", 5}};
    // The five tabs start at 900 - 500 - 10 = 390 and take 100 pixels each. Their top is 90 - 36 -
    // 1 = 53, which leaves the header's last pixel row, 89, for lblLine.
    int left = KWidth - 5 * 100 - 10;
    for (const auto &t : tabs) {
        TKvLabel *l = label(QString::fromUtf8(t.Caption), t.Name, pnlHead);
        l->Tag = t.Tag;
        l->setGeometry(left, KHead - 36 - 1, 100, 36);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(tabFont);
        l->SetFontColor(KTabIdleFont);
        l->setCursor(Qt::PointingHandCursor);
        connect(l, &TKvLabel::Clicked, this, &TKvMain::tab1Click);
        // The current tab stays white; without the test in both handlers, leaving it with the
        // mouse would make it look idle.
        connect(l, &TKvLabel::MouseEnter, this, [this](TKvLabel *aTab) {
            if (aTab != FCurrTab)
                aTab->SetFontColor(KWhite);
        });
        connect(l, &TKvLabel::MouseLeave, this, [this](TKvLabel *aTab) {
            if (aTab != FCurrTab)
                aTab->SetFontColor(KTabIdleFont);
        });
        *t.Tab = l;
        left += 100;
    }
    lblLine = label(QString(), "lblLine", pnlHead);
    lblLine->SetTransparent(false);
    lblLine->SetColor(KWhite);
    lblLine->resize(100, 1);
    lblLine->hide();

    lblHelp = label(QStringLiteral("软件怎么用？"), "lblHelp", pnlHead);
    lblHelp->setGeometry(KWidth - 90 - 110, 6, 105, 24);
    lblHelp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblHelp->setCursor(Qt::PointingHandCursor);
    connect(lblHelp, &TKvLabel::Clicked, this, &TKvMain::lblHelpClick);

    QFont titleFont = font();
    titleFont.setPixelSize(21);
    // Each title button is two labels of the same size: a background, transparent until the mouse
    // enters, and the sign above it, which takes the mouse. The background is created first so
    // that it lies below.
    lblMinBack = label(QString(), "lblMinBack", pnlHead);
    lblMinBack->setGeometry(KWidth - 90, 0, 45, 34);
    lblMinBack->SetColor(KMinBack);
    lblMin = label(QStringLiteral("-"), "lblMin", pnlHead);
    lblMin->setGeometry(KWidth - 90, 0, 45, 34);
    lblCloseBack = label(QString(), "lblCloseBack", pnlHead);
    lblCloseBack->setGeometry(KWidth - 45, 0, 45, 34);
    lblCloseBack->SetColor(KRed);
    lblClose = label(QStringLiteral("X"), "lblClose", pnlHead);
    lblClose->setGeometry(KWidth - 45, 0, 45, 34);
    for (TKvLabel *l : {lblMin, lblClose}) {
        l->setAlignment(Qt::AlignCenter);
        l->setFont(titleFont);
        l->setCursor(Qt::PointingHandCursor);
    }
    lblMin->SetFontColor(KWhite);
    lblClose->SetFontColor(KRed);
    connect(lblMin, &TKvLabel::Clicked, this, [this] { showMinimized(); });
    connect(lblClose, &TKvLabel::Clicked, this, [this] { close(); });
    connect(lblClose, &TKvLabel::MouseEnter, this, [this] {
        if (!lblClose->isEnabled())
            return;
        lblCloseBack->SetTransparent(false);
        lblClose->SetFontColor(KWhite);
    });
    // Unlike entering, leaving does not ask whether the button is enabled, so the highlight also
    // goes when the button was disabled under the mouse.
    connect(lblClose, &TKvLabel::MouseLeave, this, [this] {
        lblCloseBack->SetTransparent(true);
        lblClose->SetFontColor(KRed);
    });
    connect(lblMin, &TKvLabel::MouseEnter, this, [this] {
        if (lblMin->isEnabled())
            lblMinBack->SetTransparent(false);
    });
    connect(lblMin, &TKvLabel::MouseLeave, this, [this] { lblMinBack->SetTransparent(true); });

    pnlWork = NewPanel(this, "pnlWork", KWhite);
    pnlFoot = NewPanel(this, "pnlFoot", KHeadColor);
    imgFoot = new QLabel(pnlFoot);
    imgFoot->setObjectName(QStringLiteral("imgFoot"));
    imgFoot->setScaledContents(true);
    QFont small = font();
    small.setPointSize(9);
    lblDBInfo = label(QString(), "lblDBInfo", pnlFoot);
    lblDBInfo->setFont(small);
    lblDBInfo->SetFontColor(KWhite);
    lblHint = label(QStringLiteral("欢迎使用..."), "lblHint", pnlFoot);
    lblHint->setFont(small);
    lblHint->SetFontColor(KWhite);
    lblHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblHint->setWordWrap(true);

    pm = new QMenu(this);
    // Without a system tray no icon is made, hence the tests of TrayIcon before each later use.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon = new QSystemTrayIcon(QIcon(TrayPicture()), this);
        TrayIcon->setToolTip(QStringLiteral("Kavoro网店助手"));
        TrayIcon->setContextMenu(pm);
    }
    tmrStart = new QTimer(this);
    tmrStart->setObjectName(QStringLiteral("tmrStart"));
    // Tag tells whether the start delay has passed: 0 until the first timeout, 1 from then on.
    // FormShow starts the timer only at 0, and the handler stops it, so it fires once.
    tmrStart->setProperty("Tag", 0);
    connect(tmrStart, &QTimer::timeout, this, [this] {
        tmrStart->stop();
        tmrStart->setProperty("Tag", 1);
    });

    // The header's picture and labels pass the mouse on to the header, which drags the window.
    imgHead->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The window filters itself for its resize events and the header for its mouse events;
    // eventFilter tells the two apart by the watched object.
    installEventFilter(this);
    pnlHead->installEventFilter(this);

    // The links are set before ShowModal so that the flow window can style its boxes by them. They
    // switch the tab while that window is still open.
    OpenFlow = [this] {
        TAppFlow flow;
        flow.OnStoreLink = [this](QObject *) {
            GoStoreTab();
        };
        flow.OnItemLink = [this](QObject *) {
            GoItemsTab();
        };
        flow.OnOrderLink = [this](QObject *) {
            GoOrdersTab();
        };
        flow.ShowModal();
    };
    // Registered last, because a hint writes to the footer labels, which must exist. The callback
    // holds this, so the destructor has to take it back.
    FService.SetHintReceiver(this, [this](int aType, const QString &aHint) { OnMainAppHint(aType, aHint); });
}

TKvMain::~TKvMain()
{
    FService.ClearHintReceiver(this);
}

void TKvMain::showEvent(QShowEvent *aEvent)
{
    // Only the first show fills and centres the window; on later ones, such as a return from
    // hiding, it keeps its tab and place.
    if (!FShown) {
        FShown = true;
        FormShow();
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(aEvent);
}

QString TKvMain::VersionText(bool aDebug) const
{
    return QStringLiteral("ver ") + TkvLib::GetVersion() + (aDebug ? QStringLiteral(" [debug]") : QString());
}

// Puts the version 8 pixels right of the title and its bottom 2 pixels above the title's. Both
// labels are fitted to their texts first, so call this after either text changes.
void TKvMain::PlaceVersion()
{
    lblTitle->adjustSize();
    lblVer->adjustSize();
    lblVer->move(lblTitle->x() + lblTitle->width() + 8, lblTitle->y() + lblTitle->height() - lblVer->height() - 2);
}

void TKvMain::FormShow()
{
    // Without AppVar the id is 0, which gives the general title.
    const int platId = AppVar ? AppVar->Plat.id : 0;
    lblTitle->setText(platId == 16   ? QStringLiteral("Kavoro网店助手(微盟旺铺)")
                      : platId == 17 ? QStringLiteral("Kavoro网店助手(微盟智慧零售)")
                                     : QStringLiteral("Kavoro网店助手"));
    lblVer->setText(QStringLiteral("ver ") + TkvLib::GetVersion() +
                    (DetailLogSwitch ? QStringLiteral(" [Beta]") : QString()));
    PlaceVersion();
    lblShopInfo->setText(FService.CurrShopName() + QLatin1Char('[') + FService.CurrShopId() + QLatin1Char(']'));
    ApplySkin();
    const QString logo = FService.CurrShopLogo().trimmed();
    // The default logo set by the constructor stays unless the file exists and can be read as a
    // picture.
    if (!logo.isEmpty() && QFileInfo::exists(logo)) {
        QPixmap pmLogo(logo);
        if (!pmLogo.isNull())
            imgLogo->setPixmap(pmLogo);
    }
    if (TrayIcon)
        TrayIcon->show();
    // Takes the same path as a user's click, so the tab's colour, its line and the page are set
    // together.
    tab1Click(tab1);
    ShowDBInfo();
    if (tmrStart->property("Tag").toInt() == 0)
        tmrStart->start(300);
}

void TKvMain::ApplySkin()
{
    const TKvSkin &s = Skin();
    QFont f = font();
    f.setFamily(s.form_font_name);
    setFont(f);
    pnlWork->setFont(f);
    lblHelp->SetFontColor(s.form_spec_font);
    lblMin->SetFontColor(KWhite);
    lblClose->SetFontColor(KRed);
    for (TKvLabel *l :
         {lblMin, lblClose, lblMinBack, lblCloseBack, lblTitle, lblShopInfo, lblHint, tab1, tab2, tab3, tab4, tab5})
        l->SetTransparent(true);
    // The line under the tab is nothing but its background colour, so it would vanish if it were
    // transparent like the rest.
    lblLine->SetTransparent(false);
}

void TKvMain::ShowDBInfo()
{
    if (AppVar)
        lblDBInfo->setText(QStringLiteral("账套服务器：") + AppVar->DBHost + QStringLiteral("，账套：") +
                           AppVar->DBName);
    PlaceFoot();
}

void TKvMain::PlaceFoot()
{
    // The database line at the left takes what its text needs, at most half; the hint line the rest.
    const int half = pnlFoot->width() / 2 - 10;
    const int db = std::min(QFontMetrics(lblDBInfo->font()).horizontalAdvance(lblDBInfo->text()) + 10, half);
    lblDBInfo->setGeometry(10, 0, db, KFoot);
    lblHint->setGeometry(10 + db + 10, 0, pnlFoot->width() - db - 30, KFoot);
    ShowHint();
}

void TKvMain::tab1Click(TKvLabel *aTab)
{
    // A click on the current tab is ignored, so its page is neither docked nor refreshed again.
    if (!aTab || aTab->Tag == FTabIndex)
        return;
    if (FCurrTab)
        FCurrTab->SetFontColor(KTabIdleFont);
    FCurrTab = aTab;
    FTabIndex = aTab->Tag;
    aTab->SetFontColor(KWhite);
    lblLine->move(aTab->x(), aTab->y() + aTab->height());
    lblLine->show();
    lblLine->raise();
    OpenTabPage(FTabIndex);
}

void TKvMain::OpenTabPage(int aIndex)
{
    // Stays null while a factory runs, so that the page being left is not taken for the current
    // one.
    FCurrTabForm = nullptr;
    TOXAModForm *page = FPages.value(aIndex);
    if (!page) {
        const TPageFactory factory = Factories().value(aIndex);
        page = factory ? factory(aIndex, this) : nullptr;
        // Covers both a tag without a factory and a factory that returned null, so each tab has a
        // page to dock.
        if (!page) {
            page = new TOXAModForm(this);
            page->SetTitle(PageCaption(aIndex));
        }
        page->setObjectName(QStringLiteral("page%1").arg(aIndex));
        FPages.insert(aIndex, page);
    }
    FCurrTabForm = page;
    DockTabPage(page);
}

void TKvMain::DockTabPage(TOXAModForm *aPage)
{
    // The Qt::Widget flag makes the form a child of the work area instead of a window. Changing
    // the parent hides a widget, so show must follow even for a page docked before.
    aPage->setParent(pnlWork, Qt::Widget);
    aPage->setGeometry(0, 0, pnlWork->width(), pnlWork->height());
    aPage->show();
    aPage->raise();
    // The first page is refreshed each time it is docked; other pages get no refresh from here.
    if (aPage == FPages.value(1))
        aPage->RefreshData();
}

// The three note types each have a store of their own and stand until a text of the same type
// replaces them, an empty one removing the note. Other types share FHint, where the last one wins.
void TKvMain::OnMainAppHint(int aType, const QString &aHint)
{
    if (aType == KeptOrdersHintType)
        FKeptNote = aHint.trimmed();
    else if (aType == ClockNoteHintType)
        FClockNote = aHint.trimmed();
    else if (aType == RefundNoteHintType)
        FRefundNote = aHint.trimmed();
    else
        FHint = aHint;
    ShowHint();
    // Paints at once, so the hint appears even if the caller keeps the event loop waiting with
    // long work.
    lblHint->repaint();
}

void TKvMain::ShowHint()
{
    QStringList notes, shown;
    for (const QString *n : {&FClockNote, &FKeptNote, &FRefundNote})
        if (!n->isEmpty())
            notes.append(*n);
    // With no notes the hint has the label to itself and may wrap.
    if (notes.isEmpty()) {
        lblHint->setText(FHint);
        lblHint->setToolTip(QString());
        return;
    }
    // The kept orders' note and the kept refunds' each name a number of their own.
    static const QRegularExpression nextNote(QStringLiteral("；(?=有\\d)"));
    if (!FClockNote.isEmpty())
        shown.append(FClockNote);
    // Splits only at a "；" followed by "有" and a digit: "有3…；有2…" becomes two notes, and any other
    // "；" stays inside its note. TFootNote::Line keeps one number per note, so joined notes would
    // risk losing the second.
    if (!FKeptNote.isEmpty())
        shown.append(FKeptNote.split(nextNote, Qt::SkipEmptyParts));
    if (!FRefundNote.isEmpty())
        shown.append(FRefundNote);
    // Two lines of the footer, each within its width (a little less: the label wraps at its edge):
    // the notes must not push the hint out, and each keeps its number whole.
    const QFontMetrics fm(lblHint->font());
    const int w = lblHint->width() - 4;
    lblHint->setText(TFootNote::Line(shown, fm, w) + QLatin1Char('\n') +
                     fm.elidedText(FHint.trimmed(), Qt::ElideRight, w));
    // The line above may be cut, so the tooltip carries the notes in full, one per line.
    lblHint->setToolTip(notes.join(QLatin1Char('\n')));
}

void TKvMain::lblHelpClick()
{
    if (OpenFlow)
        OpenFlow();
}

void TKvMain::GoStoreTab()
{
    tab1Click(tab1);
}

void TKvMain::GoItemsTab()
{
    tab1Click(tab4);
}

void TKvMain::GoOrdersTab()
{
    tab1Click(tab2);
}

// With Ctrl held, switches detailed logging and shows its state beside the version; otherwise
// toggles between maximised and normal. FIsMaxForm is the window's own record of that state, and
// dragging relies on it.
void TKvMain::imgHeadDblClick(bool aCtrl)
{
    if (aCtrl) {
        DetailLogSwitch = !DetailLogSwitch;
        lblVer->setText(VersionText(DetailLogSwitch));
        PlaceVersion();
        return;
    }
    FIsMaxForm = !FIsMaxForm;
    if (FIsMaxForm)
        showMaximized();
    else
        showNormal();
}

void TKvMain::closeEvent(QCloseEvent *aEvent)
{
    if (TkvLib::MsgQuery(QStringLiteral("确定退出Kavoro网店助手吗？"), QStringLiteral("询问"))) {
        aEvent->accept();
        return;
    }
    // Refusing the event keeps the window open and the program running.
    aEvent->ignore();
    if (TrayIcon)
        TrayIcon->setVisible(true);
}

// Returns false on each path, so the watched widgets still handle their events themselves.
bool TKvMain::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aEvent->type() == QEvent::Resize && aWatched == this) {
        // Black frame of one pixel left, right and bottom.
        pnlHead->setGeometry(1, 0, width() - 2, KHead);
        imgHead->setGeometry(pnlHead->rect());
        // Painted anew for each size, so the circles and the gradient are not stretched.
        imgHead->setPixmap(MainHeadPicture(pnlHead->size()));
        imgHead->lower();
        const int right = pnlHead->width();
        lblMinBack->move(right - 90, 0);
        lblMin->move(right - 90, 0);
        lblCloseBack->move(right - 45, 0);
        lblClose->move(right - 45, 0);
        lblHelp->move(right - 90 - 110, 6);
        // At 900 by 706 the footer starts at 706 - 1 - 33 = 672, and the work area below the
        // header is 582 high and ends there. PlaceFoot needs the footer's new width, so it comes
        // after this.
        pnlFoot->setGeometry(1, height() - 1 - KFoot, width() - 2, KFoot);
        imgFoot->setGeometry(pnlFoot->rect());
        imgFoot->setPixmap(MainFootPicture(pnlFoot->size()));
        PlaceFoot();
        pnlWork->setGeometry(1, KHead, width() - 2, height() - KHead - KFoot - 1);
        // Hidden pages are resized too and fit when their tab is opened.
        for (TOXAModForm *page : FPages)
            page->setGeometry(0, 0, pnlWork->width(), pnlWork->height());
        return false;
    }
    if (aWatched != pnlHead)
        return false;
    const QEvent::Type type = aEvent->type();
    if (type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto *me = static_cast<QMouseEvent *>(aEvent);
    // Only the header's picture, title and shop line drag and double-click; not its tabs and links.
    if (type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonPress) {
        // childAt skips widgets that let the mouse through, so the bare picture gives null here.
        // The position is relative to the header, as childAt expects.
        const QWidget *under = pnlHead->childAt(me->position().toPoint());
        if (under && under != lblTitle && under != lblShopInfo && under != lblVer)
            return false;
    }
    switch (type) {
    case QEvent::MouseButtonDblClick:
        imgHeadDblClick(me->modifiers() & Qt::ControlModifier);
        return false;
    case QEvent::MouseButtonPress:
        FDragging = me->button() == Qt::LeftButton;
        // The distance from the window's corner to the mouse, for moving by hand: pressed at (500,
        // 310) with the corner at (400, 300) it is (100, 10), and a mouse at (520, 330) puts the
        // corner at (420, 320).
        FDragOffset = me->globalPosition().toPoint() - frameGeometry().topLeft();
        return false;
    case QEvent::MouseMove:
        // The held button is checked again, since the release may have gone elsewhere. A maximised
        // window is not dragged.
        if (!FDragging || FIsMaxForm || !(me->buttons() & Qt::LeftButton))
            return false;
        // Once the window system has taken over the move, the release may not arrive here, so the
        // drag is ended at once. Where it declines, the window follows the mouse by the stored
        // offset.
        if (windowHandle() && windowHandle()->startSystemMove())
            FDragging = false;
        else
            move(me->globalPosition().toPoint() - FDragOffset);
        return false;
    case QEvent::MouseButtonRelease:
        FDragging = false;
        return false;
    default:
        return false;
    }
}

} // namespace vantora
