#pragma once
// Windows colour values ($00BBGGRR) as the programs' skins store them, turned into Qt colours.
#include <QColor>

namespace widgets {

// The low three bytes as blue, green, red; the top byte (a system colour's mark) is not read here:
// a program that takes system colours resolves them before.
inline QColor RgbColor(int aColor)
{
    const quint32 c = static_cast<quint32>(aColor);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace widgets
