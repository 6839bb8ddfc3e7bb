/*
 * Turns Qt's widget events into the hooks that the installer's windows override, and gives labels
 * their colours as TColor values. Keys reach the key hooks by two paths, the form's own key events
 * and the filter on a child passed to PreviewKeysOf; both meet in KeyHandled. The constructors
 * here do not call FormCreate; a descendant calls it once its controls exist.
 */
#include "installer/ui/kvFormUnit.h"

#include "os/SysColors.h"
#include "widgets/WinColor.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace mirnel {

TkvLabel::TkvLabel(const QString &aText, QWidget *aParent)
    : TLabelButton(aText, aParent)
{
    int text = 0;
    os::IdentToColor(QStringLiteral("clWindowText"), text);
    FFontColor = text;
}

void TkvLabel::SetColor(TColor aColor)
{
    // The value is kept as given for Color(), while the base label gets the QColor made from it at
    // this moment.
    FColor = aColor;
    SetBackColor(widgets::QtColor(os::Color::FromSysTColor(aColor)));
}

void TkvLabel::SetFontColor(TColor aColor)
{
    FFontColor = aColor;
    SetTextColor(widgets::QtColor(os::Color::FromSysTColor(aColor)), true);
}

void TkvLabel::SetTransparent(bool aTransparent)
{
    FTransparent = aTransparent;
    SetOpaque(!aTransparent);
}

void TkvLabel::SetColors(const TkvLabelColors &aColors)
{
    SetColor(aColors.Color);
    SetFontColor(aColors.FontColor);
    SetTransparent(aColors.Transparent);
}

TkvForm::TkvForm(QWidget *aParent)
    : QDialog(aParent)
{
    setWindowTitle(QStringLiteral("窗体基类"));
    SetClientSize(493, 428);
    int face = 0;
    os::IdentToColor(QStringLiteral("clBtnFace"), face);
    QPalette p = palette();
    p.setColor(QPalette::Window, widgets::QtColor(os::Color::FromSysTColor(face)));
    setPalette(p);
    setAutoFillBackground(true);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(15);
    setFont(f);
}

// FormDestroy is not called here: the descendant is already gone, so only the empty hook would
// run.
TkvForm::~TkvForm() = default;

void TkvForm::SetClientSize(int aWidth, int aHeight)
{
    resize(aWidth, aHeight);
}

void TkvForm::CenterOnScreen()
{
    QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // The available area may not start at 0,0, so its origin is added. A 493 x 428 form on a 1920
    // x 1040 area at 0,0 goes to 713,306.
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

void TkvForm::PreviewKeysOf(QWidget *aChild)
{
    // Watches aChild alone, not the widgets inside it.
    aChild->installEventFilter(this);
}

void TkvForm::showEvent(QShowEvent *aEvent)
{
    // Centred on the first show only, so a window the user moved keeps its place. FormShow runs at
    // each show and must stand repeating.
    if (!FShownOnce) {
        FShownOnce = true;
        CenterOnScreen();
    }
    QDialog::showEvent(aEvent);
    FormShow();
}

void TkvForm::closeEvent(QCloseEvent *aEvent)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    // A veto leaves the window open, and FormClose does not run.
    if (!canClose) {
        aEvent->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(aEvent);
}

bool TkvForm::KeyHandled(QKeyEvent *aKey, bool aDown)
{
    bool handled = false;
    if (aDown)
        FormKeyDown(aKey, handled);
    else
        FormKeyUp(aKey, handled);
    return handled;
}

void TkvForm::keyPressEvent(QKeyEvent *aEvent)
{
    if (KeyHandled(aEvent, true))
        aEvent->accept();
    else
        QDialog::keyPressEvent(aEvent);
}

void TkvForm::keyReleaseEvent(QKeyEvent *aEvent)
{
    if (KeyHandled(aEvent, false))
        aEvent->accept();
    else
        QDialog::keyReleaseEvent(aEvent);
}

void TkvForm::resizeEvent(QResizeEvent *aEvent)
{
    QDialog::resizeEvent(aEvent);
    FormResize();
}

bool TkvForm::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // The type test has to precede the cast. A key the hook declines goes on to the child and, if
    // the child ignores it, reaches the hook again through the form's key events.
    if (KeyPreview && (aEvent->type() == QEvent::KeyPress || aEvent->type() == QEvent::KeyRelease) &&
        KeyHandled(static_cast<QKeyEvent *>(aEvent), aEvent->type() == QEvent::KeyPress))
        return true;
    return QDialog::eventFilter(aWatched, aEvent);
}

TkvDlgForm::TkvDlgForm(QWidget *aParent)
    : TkvForm(aParent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("对话框窗体基类"));
}

} // namespace mirnel
