#pragma once
// The colour scheme of the installer's windows: fifteen built-in schemes or a skin file in INI form.
// Colours are Windows colour values, $00BBGGRR (red in the lowest byte; $FF0000nn a system colour);
// the windows turn them into QColor.
#include <QString>

namespace mirnel {

using TColor = int;

// What a label needs to be drawn as a button; the windows copy it onto their widgets.
struct TkvLabelColors
{
    TColor Color = 0;
    TColor FontColor = 0;
    bool Transparent = true;
};

class TkvSkin
{
public:
    // The default scheme "skyblue".
    TkvSkin();

    // A built-in scheme by name (case-insensitive; empty means "skyblue"), else the skin file of
    // that path; any other name keeps the current colours. False with aErro when a skin file holds
    // a text that is not a colour.
    bool LoadSkin(const QString &aName, QString &aErro);
    // The section "KvSkin" of the file, each missing key at its default; nothing when the file does
    // not exist. A text that is not a colour stops the load with aErro; the keys before it keep
    // their new values.
    bool LoadSkinFile(const QString &aFileName, QString &aErro);

    // Lightens (aAmount > 0) or darkens (aAmount < 0) a colour; system colours are resolved first.
    static TColor AdjustColor(TColor aColor, int aAmount);
    // The button colours at rest, opaque.
    void SetButtonColors(TkvLabelColors &aLabel) const;

    // Named after their keys in the skin file, in file order.
    TColor Form_back = 0;
    TColor Form_font = 0;
    TColor Form_status = 0;
    TColor Form_status_font = 0;
    TColor Menu_main_back = 0;
    TColor Menu_main_font = 0;
    TColor Menu_main_move_back = 0;
    TColor Menu_main_move_font = 0;
    TColor Menu_main_selected_back = 0;
    TColor Menu_main_selected_font = 0;
    TColor Menu_main_ex_defBack = 0;
    TColor Menu_main_ex_defFont = 0;
    TColor Menu_main_ex_selectedBack = 0;
    TColor Menu_main_ex_selectedFont = 0;
    TColor Menu_main_ex_moveBack = 0;
    TColor Menu_main_ex_moveFont = 0;
    TColor Menu_defBack = 0;
    TColor Menu_defFont = 0;
    TColor Menu_selectedBack = 0;
    TColor Tab_defBack = 0;
    TColor Tab_defFont = 0;
    TColor Tab_selectedBack = 0;
    TColor Tab_selectedFont = 0;
    TColor Tab_moveFont = 0;
    TColor Menu_selectedFont = 0;
    TColor Menu_moveBack = 0;
    TColor Menu_moveFont = 0;
    TColor Menu_sub_defBack = 0;
    TColor Menu_sub_defFont = 0;
    TColor Menu_sub_selectedBack = 0;
    TColor Menu_sub_selectedFont = 0;
    TColor Menu_sub_moveBack = 0;
    TColor Menu_sub_moveFont = 0;
    TColor Menu_ext_defBack = 0;
    TColor Menu_ext_defFont = 0;
    TColor Menu_ext_selectedBack = 0;
    TColor Menu_ext_selectedFont = 0;
    TColor Menu_ext_moveBack = 0;
    TColor Menu_ext_moveFont = 0;
    TColor Button_defBack = 0;
    TColor Button_defFont = 0;
    TColor Button_selectedBack = 0;
    TColor Button_selectedFont = 0;
    TColor Button_moveBack = 0;
    TColor Button_moveFont = 0;
    TColor Button_exit_moveFont = 0;
    TColor Tab_moveBack = 0;

private:
    void ApplyDefaults();
};

// The one skin of the process, made and freed by the engine before and after every window;
// nullptr until then.
extern TkvSkin *KvSkin;
// KvSkin, or the default scheme while there is none.
const TkvSkin &SkinOrDefault();

} // namespace mirnel
