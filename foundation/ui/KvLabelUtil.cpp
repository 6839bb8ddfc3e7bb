#include "foundation/ui/KvLabelUtil.h"

namespace vantora {

QColor KvColor(TColor aColor)
{
    const quint32 c = static_cast<quint32>(aColor);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TKvLabel::TKvLabel(const QString &aText, QWidget *aParent)
    : TLabelButton(aText, aParent)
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

} // namespace vantora
