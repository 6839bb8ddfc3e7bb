#pragma once
// A plain colour by its channels, and the Windows colour value the skins, the scheme files and the
// installer's data hold: $00BBGGRR, red in the lowest byte, $FF0000nn for system colour nn. The
// widgets turn it into QColor (widgets/WinColor.h); os/ links no Qt Gui.
#include "os/SysColors.h"

#include <QtGlobal>

#include <algorithm>

namespace os {

struct Color
{
    quint8 Red = 0;
    quint8 Green = 0;
    quint8 Blue = 0;

    // The low three bytes of a colour value; the top byte (a system colour's mark) is not read, so
    // a program that takes system colours resolves them first (FromSysTColor).
    static constexpr Color FromTColor(int aValue)
    {
        const auto v = static_cast<quint32>(aValue);
        return {quint8(v & 0xFF), quint8((v >> 8) & 0xFF), quint8((v >> 16) & 0xFF)};
    }
    // A colour value with a system colour resolved to the standard desktop theme's.
    static Color FromSysTColor(int aValue) { return FromTColor(ColorToRGB(aValue)); }
    // Channels worked out in a wider type, each held to 0..255.
    static constexpr Color Clamped(int aRed, int aGreen, int aBlue)
    {
        return {quint8(std::clamp(aRed, 0, 255)), quint8(std::clamp(aGreen, 0, 255)),
                quint8(std::clamp(aBlue, 0, 255))};
    }

    // The plain colour value, $00BBGGRR.
    constexpr int ToTColor() const
    {
        return static_cast<int>(quint32(Red) | (quint32(Green) << 8) | (quint32(Blue) << 16));
    }

    friend constexpr bool operator==(const Color &, const Color &) = default;
};

} // namespace os
