#pragma once
// Colour values of the Windows window library: $00BBGGRR for a plain colour, $FF0000nn for system
// colour nn, the named colour identifiers ("clWhite", "clBtnFace", ...) and the system colours of
// the standard desktop theme.
#include <QString>

namespace os {

constexpr int SystemColorFlag = static_cast<int>(0xFF000000u);

// The value of a colour identifier (case-insensitive); false for any other name.
bool IdentToColor(const QString &aIdent, int &aColor);
// A colour identifier or a whole number: decimal, or hexadecimal after "$" or "0x", within 32 bits.
bool StringToColor(const QString &aText, int &aColor);
// The plain colour of a value: system colours resolved, others unchanged.
int ColorToRGB(int aColor);

} // namespace os
