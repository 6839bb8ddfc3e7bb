/*
 * Turns skin colours into QColor for the base label and keeps the original values, so that Color()
 * and FontColor() return exactly what was set.
 */
#include "foundation/ui/KvLabelUtil.h"

namespace vantora {

TKvLabel::TKvLabel(const QString &aText, QWidget *aParent)
    : TLabelButton(aText, aParent)
{}

void TKvLabel::SetTransparent(bool aTransparent)
{
    SetOpaque(!aTransparent);
    update();
}

void TKvLabel::SetColor(TColor aColor)
{
    FColor = aColor;
    SetBackColor(widgets::QtColor(aColor));
}

void TKvLabel::SetFontColor(TColor aColor)
{
    FFontColor = aColor;
    SetTextColor(widgets::QtColor(aColor), false);
}

} // namespace vantora
