#pragma once
// The drag of a window without a title bar: a left press on it (or on a control that passes its
// presses on) and moving with the button held moves the window by the mouse's way.
#include <QPoint>

class QMouseEvent;
class QWidget;

namespace widgets {

class TWindowDrag
{
public:
    void Press(QWidget *aWindow, const QMouseEvent *aEvent);
    void Move(QWidget *aWindow, const QMouseEvent *aEvent);

private:
    QPoint FOffset;
    bool FDragging = false;
};

} // namespace widgets
