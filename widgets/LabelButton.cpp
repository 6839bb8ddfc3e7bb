/*
 * Turns a QLabel's mouse events into hook calls and draws its text shortened when an elide mode is
 * set. A press either clicks at once or is remembered in FPressed until the release decides.
 * ShownText and paintEvent test the same condition, so the reported text matches the drawn one.
 */
#include "widgets/LabelButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace widgets {

TLabelButton::TLabelButton(const QString &aText, QWidget *aParent)
    : QLabel(aText, aParent)
{}

void TLabelButton::SetBackColor(const QColor &aColor)
{
    // Changes a copy of the current palette, so a text colour set earlier survives.
    QPalette p = palette();
    p.setColor(QPalette::Window, aColor);
    setPalette(p);
}

void TLabelButton::SetTextColor(const QColor &aColor, bool aDisabledToo)
{
    QPalette p = palette();
    if (aDisabledToo) {
        p.setColor(QPalette::WindowText, aColor);
    } else {
        p.setColor(QPalette::Active, QPalette::WindowText, aColor);
        p.setColor(QPalette::Inactive, QPalette::WindowText, aColor);
    }
    setPalette(p);
}

void TLabelButton::SetElideMode(Qt::TextElideMode aMode)
{
    FElideMode = aMode;
    update();
}

QRect TLabelButton::TextRect() const
{
    // The margin comes off all four sides: a margin of 4 in contents 100 wide leaves 92 for the
    // text.
    const int m = margin();
    return contentsRect().adjusted(m, m, -m, -m);
}

QString TLabelButton::ShownText() const
{
    // Rich text is left whole, since cutting it by characters could split its markup.
    if (FElideMode == Qt::ElideNone || textFormat() == Qt::RichText)
        return text();
    return fontMetrics().elidedText(text(), FElideMode, TextRect().width());
}

void TLabelButton::paintEvent(QPaintEvent *aEvent)
{
    if (FElideMode == Qt::ElideNone || textFormat() == Qt::RichText) {
        QLabel::paintEvent(aEvent);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    style()->drawItemText(&p, TextRect(), int(alignment()), palette(), isEnabled(), ShownText(), foregroundRole());
}

void TLabelButton::mousePressEvent(QMouseEvent *aEvent)
{
    if (aEvent->button() == Qt::LeftButton) {
        LabelPressed();
        if (FClickOnPress && isEnabled()) {
            // FPressed stays false on this path, so the release that follows cannot click a second
            // time.
            aEvent->accept();
            LabelClicked();
            return;
        }
        FPressed = true;
    }
    // Not taken: the press goes on to the window, which may start a drag.
    QLabel::mousePressEvent(aEvent);
}

void TLabelButton::mouseReleaseEvent(QMouseEvent *aEvent)
{
    // Needs a remembered press and a left release inside the label; sliding off before letting go
    // cancels the click.
    const bool click = FPressed && aEvent->button() == Qt::LeftButton && rect().contains(aEvent->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(aEvent);
    if (click && isEnabled())
        LabelClicked();
}

void TLabelButton::enterEvent(QEnterEvent *aEvent)
{
    QLabel::enterEvent(aEvent);
    LabelEntered();
}

void TLabelButton::leaveEvent(QEvent *aEvent)
{
    QLabel::leaveEvent(aEvent);
    LabelLeft();
}

} // namespace widgets
