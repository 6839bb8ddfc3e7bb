#pragma once
// The programs' colour values (os::Color, the skins' $00BBGGRR) turned into Qt colours.
#include "os/Color.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace widgets {

inline QColor QtColor(os::Color aColor)
{
    return QColor(aColor.Red, aColor.Green, aColor.Blue);
}

// A colour value's low three bytes, as os::Color::FromTColor reads them: the installer, which takes
// system colours, passes os::Color::FromSysTColor instead.
inline QColor QtColor(int aTColor)
{
    return QtColor(os::Color::FromTColor(aTColor));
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
