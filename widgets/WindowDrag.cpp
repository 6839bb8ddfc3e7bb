#include "widgets/WindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace widgets {

void TWindowDrag::Press(QWidget *aWindow, const QMouseEvent *aEvent)
{
    FDragging = aEvent->button() == Qt::LeftButton;
    FOffset = aEvent->globalPosition().toPoint() - aWindow->frameGeometry().topLeft();
}

void TWindowDrag::Move(QWidget *aWindow, const QMouseEvent *aEvent)
{
    if (!FDragging || !(aEvent->buttons() & Qt::LeftButton))
        return;
    // The window manager moves the window; without one the window follows the mouse itself.
    if (aWindow->windowHandle() && aWindow->windowHandle()->startSystemMove()) {
        FDragging = false;
        return;
    }
    aWindow->move(aEvent->globalPosition().toPoint() - FOffset);
}

} // namespace widgets
