#pragma once
// The colour scheme every window of the client is drawn in. Colours are Windows colour values,
// $00BBGGRR (red in the lowest byte); the widgets turn them into QColor.
#include <QString>

namespace vantora {

using TColor = int;

class TKvSkin
{
public:
    explicit TKvSkin(const QString &aDefSkinName = QString());
    ~TKvSkin() = default;

    // One of the built-in names (case-insensitive), or else the name of a skin file in INI form
    // applied over the "meituan" scheme.
    void LoadSkin(const QString &aSkinName);

    const QString &DefSkinName() const { return FDefSkinName; }
    const QString &CurSkinName() const { return FCurSkinName; }

private:
    QString FDefSkinName;
    QString FCurSkinName;

    void LoadSkinFile(const QString &aFileName);

public:
    int form_style = 0; // 0 light forms, 1 dark forms
    TColor form_back = 0;
    TColor form_gray = 0;
    TColor form_dark = 0;
    TColor form_font = 0;
    int form_font_size = 0;
    QString form_font_name;
    TColor form_hint_font = 0;
    TColor form_spec_font = 0;
    TColor button_defback = 0;
    TColor button_deffont = 0;
    TColor button_moveback = 0;
    TColor button_movefont = 0;
    TColor button_selectedback = 0;
    TColor button_selectedfont = 0;
    TColor button_exit_defback = 0;
    TColor button_exit_deffont = 0;
    TColor button_exit_moveback = 0;
    TColor button_exit_movefont = 0;
    TColor button_exit_selectedback = 0;
    TColor button_exit_selectedfont = 0;
};

// The process-wide skin: the "meituan" scheme with an empty scheme name until a scheme is loaded.
// Written and read on the UI thread.
TKvSkin &Skin();

// A colour text of a skin file: a colour name of the standard table ("clWhite", case-insensitive)
// or a number, decimal or hexadecimal after "$" (or "0x"). False for any other text.
bool StringToColor(const QString &aText, TColor &aColor);

} // namespace vantora
