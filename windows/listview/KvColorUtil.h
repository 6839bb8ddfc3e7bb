#pragma once
// Colours of plain widgets from the skin's Windows colour values.
#include "foundation/ui/KvLabelUtil.h"

#include <QWidget>

namespace vantora {

// The ground of the list views, and of the pages' panels that hold them.
constexpr TColor KViewBack = 15789805;

// An opaque background of aColor.
inline void SetBackColor(QWidget *aWidget, TColor aColor)
{
    aWidget->setAutoFillBackground(true);
    QPalette p = aWidget->palette();
    p.setColor(QPalette::Window, widgets::QtColor(aColor));
    aWidget->setPalette(p);
}

// A named panel of aParent on a ground of aColor, placed by its window's layout.
inline QWidget *NewPanel(QWidget *aParent, const char *aName, TColor aColor)
{
    auto *p = new QWidget(aParent);
    p->setObjectName(QString::fromLatin1(aName));
    SetBackColor(p, aColor);
    return p;
}

inline void SetTextColor(QWidget *aWidget, TColor aColor)
{
    QPalette p = aWidget->palette();
    p.setColor(QPalette::WindowText, widgets::QtColor(aColor));
    aWidget->setPalette(p);
}

} // namespace vantora
