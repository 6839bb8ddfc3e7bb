#pragma once
// The colour scheme every window of the client is drawn in. Colours are Windows colour values,
// $00BBGGRR (red in the lowest byte); the widgets turn them into QColor.
#include "os/SkinScheme.h"

#include <QString>

namespace vantora {

using TColor = int;

class TKvSkin : public os::NamedSkin
{
public:
    explicit TKvSkin(const QString &aDefSkinName = QString());
    ~TKvSkin() = default;

    // One of the built-in names (case-insensitive), or else the name of a skin file in INI form
    // applied over the "meituan" scheme.
    void LoadSkin(const QString &aSkinName);

    // Only the client's blue scheme of the platform sets these; the others leave them as they were.
    TColor form_gray = 0;
    TColor form_dark = 0;
    TColor button_selectedback = 0;
    TColor button_selectedfont = 0;
    TColor button_exit_selectedback = 0;
    TColor button_exit_selectedfont = 0;
};

// The scheme of the client's windows, loaded before a start's first box.
inline constexpr char KClientSkinName[] = "skyblue";

// The process-wide skin: the "meituan" scheme with an empty scheme name until a scheme is loaded.
// Written and read on the UI thread.
TKvSkin &Skin();

// A colour text of a skin file: a colour name of the standard table ("clWhite", case-insensitive)
// or a number, decimal or hexadecimal after "$" (or "0x"). False for any other text.
inline bool StringToColor(const QString &aText, TColor &aColor)
{
    return os::StringToSkinColor(aText, aColor);
}

} // namespace vantora
