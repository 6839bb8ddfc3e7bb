#include "foundation/ui/KvLabelUtil.h"

#include "widgets/WinColor.h"

namespace vantora {

QColor KvColor(TColor aColor)
{
    return widgets::RgbColor(aColor);
}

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
    SetBackColor(KvColor(aColor));
}

void TKvLabel::SetFontColor(TColor aColor)
{
    FFontColor = aColor;
    SetTextColor(KvColor(aColor), false);
}

} // namespace vantora
