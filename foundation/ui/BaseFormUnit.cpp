/*
 * Provides a frameless dialog with its own title line, close and minimise labels, skin colours,
 * dragging and edge anchoring. A filter on the whole application lets the window see its keys
 * before the focused control, and passes mouse events on controls marked by WireDrag to the shared
 * drag object. Showing goes through setVisible, which runs FormShow, and with it LoadSkin, and
 * then centres the window. Size changes from SetClientSize and from resizeEvent meet in
 * ApplyAnchors, which compares them with the last size it handled.
 */
#include "foundation/ui/BaseFormUnit.h"

#include "foundation/KvLibUtil.h"
#include "foundation/ui/KvUiUtil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace vantora {

namespace {

// The window's filter sees every object of the application, the embedded browser's own among them,
// and the browser engine's library is built without run-time type information: UBSan's type check
// cannot verify those objects and calls them broken. Reading this flag is sound for any object.
__attribute__((no_sanitize("vptr"))) bool IsWidget(const QObject *aObject)
{
    return aObject->isWidgetType();
}

} // namespace

TBaseForm::TBaseForm(QWidget *aParent)
    : QDialog(aParent, Qt::Window | Qt::FramelessWindowHint)
{
    setModal(false);
    QFont f(HouseFontName()); // in pixels, as the forms are laid out, not the lists' 11 points
    f.setPixelSize(15);
    setFont(f);
    resize(651, 338);
    // ApplyAnchors measures each change from this size, so it must match the geometry the controls
    // below are laid out for.
    FAnchorSize = size();

    pnlBack = new QWidget(this);
    pnlBack->setObjectName(QStringLiteral("pnlBack"));
    pnlBack->setAutoFillBackground(true);
    pnlBack->setGeometry(0, 0, width(), height());
    Anchor(pnlBack, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);

    QFont big;
    big.setPixelSize(21);

    lblTitle = new TKvLabel(QString(), pnlBack);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->move(24, 12);

    lblMin = new TKvLabel(QStringLiteral("-"), pnlBack);
    lblMin->setObjectName(QStringLiteral("lblMin"));
    lblMin->setGeometry(width() - 90, 0, 45, 40);
    lblMin->setAlignment(Qt::AlignCenter);
    lblMin->setFont(big);
    lblMin->setCursor(Qt::PointingHandCursor);
    lblMin->hide();
    Anchor(lblMin, Qt::TopEdge | Qt::RightEdge);

    lblClose = new TKvLabel(QStringLiteral("X"), pnlBack);
    lblClose->setObjectName(QStringLiteral("lblClose"));
    lblClose->Tag = 1;
    lblClose->setGeometry(width() - 45, 0, 45, 40);
    lblClose->setAlignment(Qt::AlignCenter);
    lblClose->setFont(big);
    lblClose->setCursor(Qt::PointingHandCursor);
    lblClose->SetFontColor(KRed);
    Anchor(lblClose, Qt::TopEdge | Qt::RightEdge);

    WireTitleLabel(lblMin);
    WireTitleLabel(lblClose);
    connect(lblClose, &TKvLabel::Clicked, this, &TBaseForm::lblCloseClick);
    connect(lblMin, &TKvLabel::Clicked, this, &TBaseForm::lblMinClick);
    WireDrag(pnlBack);
    WireDrag(lblTitle);

    // Key preview: the window sees keys before its controls.
    qApp->installEventFilter(this);
    FiResult = -1;
}

TBaseForm::~TBaseForm()
{
    // Taken off before the members and child widgets go, so that no event sent during destruction
    // comes back to eventFilter.
    qApp->removeEventFilter(this);
}

void TBaseForm::LoadSkin()
{
    const TKvSkin &s = Skin();
    QPalette p = palette();
    p.setColor(QPalette::Window, widgets::QtColor(s.form_back));
    p.setColor(QPalette::WindowText, widgets::QtColor(s.form_font));
    setPalette(p);
    // The point size replaces the constructor's 15 pixels; a skin size of 0 or less falls back to
    // 11 points.
    QFont f = font();
    f.setFamily(s.form_font_name);
    f.setPointSize(s.form_font_size > 0 ? s.form_font_size : 11);
    setFont(f);
    pnlBack->setPalette(p);
    lblMin->SetColor(s.form_back);
    lblMin->SetFontColor(s.form_font);
    lblClose->SetColor(s.button_exit_defback);
    lblClose->SetFontColor(KRed);
}

void TBaseForm::Log(const QString &aLog, bool aIsLog)
{
    QString line = aLog;
    // The prefix is the class name without its namespace: "vantora::TBaseForm" gives
    // "[TBaseForm]". An empty text is passed on empty, without the prefix.
    if (!line.isEmpty())
        line = QLatin1Char('[') + QString::fromLatin1(metaObject()->className()).section(QStringLiteral("::"), -1) +
               QLatin1Char(']') + line;
    TkvLib::Log(line, aIsLog, 9);
}

void TBaseForm::SetTitle(const QString &aTitle)
{
    setWindowTitle(aTitle);
    lblTitle->setText(aTitle);
    lblTitle->adjustSize();
}

// close() ends exec() with Rejected whichever button led to it, so the outcome is read from
// FiResult, which a handler must set before closing.
int TBaseForm::ShowModal()
{
    exec();
    return FiResult;
}

void TBaseForm::WireDrag(QWidget *aControl)
{
    // Only a mark: eventFilter looks for this property on each press and move.
    aControl->setProperty("kvDrag", true);
}

void TBaseForm::WireLabelButton(TKvLabel *aLabel)
{
    aLabel->setCursor(Qt::PointingHandCursor);
    connect(aLabel, &TKvLabel::MouseEnter, this, &TBaseForm::lblButtonMouseEnter);
    connect(aLabel, &TKvLabel::MouseLeave, this, &TBaseForm::lblButtonMouseLeave);
}

TKvLabel *TBaseForm::NewLabelButton(QWidget *aParent, const char *aName, const QString &aText, const QRect &aRect)
{
    auto *b = new TKvLabel(aText, aParent);
    b->setObjectName(QString::fromLatin1(aName));
    b->setGeometry(aRect);
    b->setAlignment(Qt::AlignCenter);
    b->SetTransparent(false);
    WireLabelButton(b);
    return b;
}

void TBaseForm::PaintButtons(std::initializer_list<TKvLabel *> aButtons)
{
    const TKvSkin &s = Skin();
    for (TKvLabel *b : aButtons) {
        b->SetColor(b->Tag == 1 ? s.button_exit_defback : s.button_defback);
        b->SetFontColor(b->Tag == 1 ? s.button_exit_deffont : s.button_deffont);
    }
}

// The tooltip is the only store for the caption: a second call before SetButtonIdle would save the
// busy text over it.
void TBaseForm::SetButtonBusy(TKvLabel *aButton, const QString &aBusyText)
{
    aButton->setToolTip(aButton->text());
    aButton->setText(aBusyText);
    aButton->setEnabled(false);
}

void TBaseForm::SetButtonIdle(TKvLabel *aButton)
{
    aButton->setText(aButton->toolTip());
    aButton->setEnabled(true);
}

void TBaseForm::WireLink(TKvLabel *aLabel)
{
    aLabel->setCursor(Qt::PointingHandCursor);
    connect(aLabel, &TKvLabel::MouseEnter, this, &TBaseForm::lblLinkMouseEnter);
    connect(aLabel, &TKvLabel::MouseLeave, this, &TBaseForm::lblLinkMouseLeave);
}

void TBaseForm::WireTitleLabel(TKvLabel *aLabel)
{
    connect(aLabel, &TKvLabel::MouseEnter, this, &TBaseForm::lblMinMouseEnter);
    connect(aLabel, &TKvLabel::MouseLeave, this, &TBaseForm::lblMinMouseLeave);
}

// One entry per control: a repeated call replaces the edges, as a second entry would apply each
// size change twice. The pointer is kept as long as the window, so the control must live that long
// too.
void TBaseForm::Anchor(QWidget *aControl, Qt::Edges aEdges)
{
    for (TAnchor &a : FAnchors) {
        if (a.Control == aControl) {
            a.Edges = aEdges;
            return;
        }
    }
    FAnchors.push_back({aControl, aEdges});
}

// Anchors first, then the size: a hidden window gets its resize event only when shown. By then
// FAnchorSize already holds the new size, so resizeEvent finds no difference and moves nothing
// twice.
void TBaseForm::SetClientSize(int aWidth, int aHeight)
{
    ApplyAnchors(QSize(aWidth, aHeight));
    resize(aWidth, aHeight);
}

// Works on differences from the last size. From 651 x 338 to 520 x 280, dx is -131 and dy is -58:
// lblClose, held to the right, moves from 606 to 475, again 45 from the edge, while pnlBack, held
// to all four edges, shrinks to 520 x 280. A control held to neither right nor bottom stays put.
void TBaseForm::ApplyAnchors(const QSize &aNewSize)
{
    const int dx = aNewSize.width() - FAnchorSize.width();
    const int dy = aNewSize.height() - FAnchorSize.height();
    FAnchorSize = aNewSize;
    if (dx == 0 && dy == 0)
        return;
    for (const TAnchor &a : FAnchors) {
        QRect g = a.Control->geometry();
        if (a.Edges & Qt::RightEdge) {
            if (a.Edges & Qt::LeftEdge)
                g.setWidth(g.width() + dx);
            else
                g.moveLeft(g.left() + dx);
        }
        if (a.Edges & Qt::BottomEdge) {
            if (a.Edges & Qt::TopEdge)
                g.setHeight(g.height() + dy);
            else
                g.moveTop(g.top() + dy);
        }
        a.Control->setGeometry(g);
    }
}

void TBaseForm::resizeEvent(QResizeEvent *aEvent)
{
    QDialog::resizeEvent(aEvent);
    ApplyAnchors(size());
}

// FormShow comes before the centring because it may change the window's size or screen, on which
// the position depends. A window already visible is neither reskinned nor moved again.
void TBaseForm::setVisible(bool aVisible)
{
    if (aVisible && !isVisible()) {
        FormShow();
        const QRect area = CenterArea();
        if (area.isValid())
            move(area.center() - rect().center());
    }
    QDialog::setVisible(aVisible);
}

QRect TBaseForm::CenterArea() const
{
    QScreen *screen = IsDesktop ? QGuiApplication::primaryScreen() : this->screen();
    // The available geometry leaves out task bars; without a screen the empty rectangle makes
    // setVisible skip the move.
    return screen ? screen->availableGeometry() : QRect();
}

void TBaseForm::FormShow()
{
    LoadSkin();
    if (IsDesktop) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        if (QScreen *primary = QGuiApplication::primaryScreen())
            setScreen(primary);
    }
}

// Esc stands for the close label and follows its state: with the label hidden or disabled the key
// passes on and the window stays open.
void TBaseForm::FormKeyDown(QKeyEvent *aKey, bool &aHandled)
{
    if (aKey->key() == Qt::Key_Escape && !lblClose->isHidden() && lblClose->isEnabled()) {
        aHandled = true;
        close();
    }
}

// Called for objects of the whole application, so it first drops non-widgets, then widgets of
// other windows. A consumed key returns true and does not reach the control; mouse events are only
// watched and go on to it.
bool TBaseForm::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (!IsWidget(aWatched))
        return false;
    auto *w = static_cast<QWidget *>(aWatched);
    if (w->window() != this)
        return false;
    switch (aEvent->type()) {
    case QEvent::KeyPress: {
        // Once per key: not again while the key travels up from the focused control to its parents.
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus != w && w->isAncestorOf(focus))
            return false;
        bool handled = false;
        FormKeyDown(static_cast<QKeyEvent *>(aEvent), handled);
        return handled;
    }
    case QEvent::MouseButtonPress:
        // The window itself is left out, since its own mousePressEvent and mouseMoveEvent already
        // feed the drag.
        if (w != this && w->property("kvDrag").toBool())
            DragPress(static_cast<QMouseEvent *>(aEvent));
        return false;
    case QEvent::MouseMove:
        if (w != this && w->property("kvDrag").toBool())
            FormMouseMove(static_cast<QMouseEvent *>(aEvent));
        return false;
    default:
        return false;
    }
}

void TBaseForm::keyPressEvent(QKeyEvent *aEvent)
{
    // The dialog's own keys (Esc rejects, Enter presses a default button) do not apply here.
    aEvent->ignore();
}

void TBaseForm::mousePressEvent(QMouseEvent *aEvent)
{
    DragPress(aEvent);
    QDialog::mousePressEvent(aEvent);
}

void TBaseForm::mouseMoveEvent(QMouseEvent *aEvent)
{
    FormMouseMove(aEvent);
    QDialog::mouseMoveEvent(aEvent);
}

void TBaseForm::DragPress(QMouseEvent *aEvent)
{
    FDrag.Press(this, aEvent);
}

void TBaseForm::FormMouseMove(QMouseEvent *aEvent)
{
    FDrag.Move(this, aEvent);
}

void TBaseForm::lblButtonMouseEnter(TKvLabel *aSender)
{
    if (!aSender->isEnabled())
        return;
    const TKvSkin &s = Skin();
    aSender->SetColor(aSender->Tag == 1 ? s.button_exit_moveback : s.button_moveback);
    aSender->SetFontColor(aSender->Tag == 1 ? s.button_exit_movefont : s.button_movefont);
}

// No check for enabled here, unlike on entering, so a button disabled under the mouse still
// returns to its resting colours.
void TBaseForm::lblButtonMouseLeave(TKvLabel *aSender)
{
    PaintButtons({aSender});
}

void TBaseForm::lblLinkMouseEnter(TKvLabel *aSender)
{
    if (!aSender->isEnabled())
        return;
    aSender->SetFontColor(aSender->Tag == 1 ? Skin().button_exit_moveback : Skin().button_moveback);
}

void TBaseForm::lblLinkMouseLeave(TKvLabel *aSender)
{
    aSender->SetFontColor(Skin().form_font);
}

// Title labels show no background at rest, so the label must become opaque for the hover colour to
// be seen.
void TBaseForm::lblMinMouseEnter(TKvLabel *aSender)
{
    aSender->SetTransparent(false);
    lblButtonMouseEnter(aSender);
}

void TBaseForm::lblMinMouseLeave(TKvLabel *aSender)
{
    aSender->SetTransparent(true);
    const TKvSkin &s = Skin();
    if (aSender->Tag == 1) {
        aSender->SetColor(s.button_exit_defback);
        aSender->SetFontColor(KRed);
    } else {
        aSender->SetColor(s.form_back);
        aSender->SetFontColor(s.form_font);
    }
}

void TBaseForm::lblCloseClick()
{
    close();
}

void TBaseForm::lblMinClick()
{
    // Takes the application's other visible windows along, so none stays on the screen without
    // this one.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->showMinimized();
}

} // namespace vantora
