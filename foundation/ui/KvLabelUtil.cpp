#include "foundation/ui/KvLabelUtil.h"

#include <QMouseEvent>

namespace vantora {

QColor KvColor(TColor aColor)
{
    const quint32 c = static_cast<quint32>(aColor);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TKvLabel::TKvLabel(const QString &aText, QWidget *aParent)
    : QLabel(aText, aParent)
{}

void TKvLabel::SetTransparent(bool aTransparent)
{
    setAutoFillBackground(!aTransparent);
    update();
}

void TKvLabel::SetColor(TColor aColor)
{
    FColor = aColor;
    QPalette p = palette();
    p.setColor(QPalette::Window, KvColor(aColor));
    setPalette(p);
}

void TKvLabel::SetFontColor(TColor aColor)
{
    FFontColor = aColor;
    QPalette p = palette();
    // A disabled label keeps the style's grey text.
    p.setColor(QPalette::Active, QPalette::WindowText, KvColor(aColor));
    p.setColor(QPalette::Inactive, QPalette::WindowText, KvColor(aColor));
    setPalette(p);
}

void TKvLabel::mousePressEvent(QMouseEvent *aEvent)
{
    if (aEvent->button() == Qt::LeftButton)
        FPressed = true;
    QLabel::mousePressEvent(aEvent);
}

void TKvLabel::mouseReleaseEvent(QMouseEvent *aEvent)
{
    const bool click = FPressed && aEvent->button() == Qt::LeftButton && rect().contains(aEvent->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(aEvent);
    if (click && isEnabled())
        emit Clicked(this);
}

void TKvLabel::enterEvent(QEnterEvent *aEvent)
{
    QLabel::enterEvent(aEvent);
    emit MouseEnter(this);
}

void TKvLabel::leaveEvent(QEvent *aEvent)
{
    QLabel::leaveEvent(aEvent);
    emit MouseLeave(this);
}

} // namespace vantora
