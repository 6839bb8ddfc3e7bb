#pragma once
// The colour scheme of the update window. Colours are Windows colour values, $00BBGGRR (red in the
// lowest byte); the widgets turn them into QColor.
#include "os/SkinScheme.h"

#include <QString>

namespace relupa {

using TColor = int;

class TKvSkin : public os::NamedSkin
{
public:
    explicit TKvSkin(const QString &aDefSkinName = QString());

    // One of the five built-in names (case-insensitive), or else the name of a scheme file in INI
    // form (a bare name is taken from the program folder) read over the "meituan" scheme.
    void LoadSkin(const QString &aSkinName);
};

// The scheme of the process: "meituan" with an empty name until the program entry loads SkinName.
// Read and written on the UI thread.
TKvSkin &Skin();

// A colour text of a scheme file: a name of the standard colour table ("clWhite", any letter case)
// or a number, decimal or hexadecimal after "$" (or "0x"). False for any other text.
inline bool StringToColor(const QString &aText, TColor &aColor)
{
    return os::StringToSkinColor(aText, aColor);
}

} // namespace relupa
