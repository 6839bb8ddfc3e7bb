#pragma once
// Windows colour values ($00BBGGRR) as the programs' skins store them, turned into Qt colours.
#include <QColor>
#include <algorithm>
#include <cmath>

namespace widgets {

// The low three bytes as blue, green, red; the top byte (a system colour's mark) is not read here:
// a program that takes system colours resolves them before.
inline QColor RgbColor(int aColor)
{
    const quint32 c = static_cast<quint32>(aColor);
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The contrast ratio of two colours by their relative luminance (the web's accessibility rule),
// from 1 (the same) to 21 (black on white).
inline double Contrast(const QColor &aFore, const QColor &aBack)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double a = luminance(aFore), b = luminance(aBack);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace widgets
