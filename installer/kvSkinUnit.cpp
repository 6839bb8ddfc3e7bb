/*
 * Fills a skin's colour fields from a built-in scheme or a skin file, and derives shades and label
 * colours from them. LoadSkin tries its name against the schemes first and takes it as a file path
 * only when none matches. One table ties each key of a skin file to its field and default text,
 * and both the defaults and the file reader walk it. Construction already loads a scheme, so a
 * skin has colours before anything else is loaded.
 */
#include "installer/kvSkinUnit.h"

#include "os/Color.h"
#include "os/IniFile.h"
#include "os/Paths.h"
#include "os/SysColors.h"

#include <QFileInfo>

namespace mirnel {

TkvSkin *KvSkin = nullptr;

const TkvSkin &SkinOrDefault()
{
    // Built at the first call and kept until the process ends. Once KvSkin is set, calls return
    // that object instead, so a caller should not hold on to the reference across a change of
    // skin, and whoever frees the skin has to reset the pointer.
    static const TkvSkin fallback;
    return KvSkin ? *KvSkin : fallback;
}

namespace {

// The member pointer lets one loop write any colour field, so a new key needs just a TColor field
// in TkvSkin and a row in the table below.
struct TSkinKey
{
    const char *Name;
    TColor TkvSkin::*Field;
    // Has to be text that StringToColor accepts. ApplyDefaults does not look at the result of the
    // conversion, while LoadSkinFile would fail on each file that leaves the key out.
    const char *Default;
};

// The keys of a skin file in file order, with the value of a missing key.
const TSkinKey KSkinKeys[] = {
    {"Form_back", &TkvSkin::Form_back, "$00AD531C"},
    {"Form_font", &TkvSkin::Form_font, "clWhite"},
    {"Form_status", &TkvSkin::Form_status, "clBtnFace"},
    {"Form_status_font", &TkvSkin::Form_status_font, "clWindowText"},
    {"Menu_main_back", &TkvSkin::Menu_main_back, "$00B96924"},
    {"Menu_main_font", &TkvSkin::Menu_main_font, "$00FEE9D9"},
    {"Menu_main_move_back", &TkvSkin::Menu_main_move_back, "$00B96924"},
    {"Menu_main_move_font", &TkvSkin::Menu_main_move_font, "clWhite"},
    {"Menu_main_selected_back", &TkvSkin::Menu_main_selected_back, "$00B96924"},
    {"Menu_main_selected_font", &TkvSkin::Menu_main_selected_font, "clWhite"},
    {"Menu_main_ex_defBack", &TkvSkin::Menu_main_ex_defBack, "$00B96924"},
    {"Menu_main_ex_defFont", &TkvSkin::Menu_main_ex_defFont, "$00FEE9D9"},
    {"Menu_main_ex_selectedBack", &TkvSkin::Menu_main_ex_selectedBack, "clWhite"},
    {"Menu_main_ex_selectedFont", &TkvSkin::Menu_main_ex_selectedFont, "$00AD531C"},
    {"Menu_main_ex_moveBack", &TkvSkin::Menu_main_ex_moveBack, "$00CCA07A"},
    {"Menu_main_ex_moveFont", &TkvSkin::Menu_main_ex_moveFont, "clWhite"},
    {"Menu_defBack", &TkvSkin::Menu_defBack, "$00FEE9D9"},
    {"Menu_defFont", &TkvSkin::Menu_defFont, "$00473C35"},
    {"Menu_selectedBack", &TkvSkin::Menu_selectedBack, "$00CCA07A"},
    {"Tab_defBack", &TkvSkin::Tab_defBack, "$00B96924"},
    {"Tab_defFont", &TkvSkin::Tab_defFont, "$00FEE9D9"},
    {"Tab_selectedBack", &TkvSkin::Tab_selectedBack, "clWhite"},
    {"Tab_selectedFont", &TkvSkin::Tab_selectedFont, "$00AD531C"},
    {"Tab_moveFont", &TkvSkin::Tab_moveFont, "clWhite"},
    {"Menu_selectedFont", &TkvSkin::Menu_selectedFont, "clWhite"},
    {"Menu_moveBack", &TkvSkin::Menu_moveBack, "$00CCA07A"},
    {"Menu_moveFont", &TkvSkin::Menu_moveFont, "clWhite"},
    {"Menu_sub_defBack", &TkvSkin::Menu_sub_defBack, "$00B96924"},
    {"Menu_sub_defFont", &TkvSkin::Menu_sub_defFont, "$00FEE9D9"},
    {"Menu_sub_selectedBack", &TkvSkin::Menu_sub_selectedBack, "$00CCA07A"},
    {"Menu_sub_selectedFont", &TkvSkin::Menu_sub_selectedFont, "clWhite"},
    {"Menu_sub_moveBack", &TkvSkin::Menu_sub_moveBack, "$00CCA07A"},
    {"Menu_sub_moveFont", &TkvSkin::Menu_sub_moveFont, "clWhite"},
    {"Menu_ext_defBack", &TkvSkin::Menu_ext_defBack, "$00B96924"},
    {"Menu_ext_defFont", &TkvSkin::Menu_ext_defFont, "$00FEE9D9"},
    {"Menu_ext_selectedBack", &TkvSkin::Menu_ext_selectedBack, "$00CCA07A"},
    {"Menu_ext_selectedFont", &TkvSkin::Menu_ext_selectedFont, "clWhite"},
    {"Menu_ext_moveBack", &TkvSkin::Menu_ext_moveBack, "$00CCA07A"},
    {"Menu_ext_moveFont", &TkvSkin::Menu_ext_moveFont, "clWhite"},
    {"Button_defBack", &TkvSkin::Button_defBack, "$00BF6336"},
    {"Button_defFont", &TkvSkin::Button_defFont, "clWhite"},
    {"Button_selectedBack", &TkvSkin::Button_selectedBack, "$004FD1EF"},
    {"Button_selectedFont", &TkvSkin::Button_selectedFont, "$00BF6336"},
    {"Button_moveBack", &TkvSkin::Button_moveBack, "$004FD1EF"},
    {"Button_moveFont", &TkvSkin::Button_moveFont, "$00BF6336"},
    {"Button_exit_moveFont", &TkvSkin::Button_exit_moveFont, "$004965E1"},
    {"Tab_moveBack", &TkvSkin::Tab_moveBack, "$00CCA07A"},
};

// The rows below are filled by position, so a field added or moved here has to be added or moved
// in each row as well. The unsigned type takes values with the top bit set, such as 0xFF000008,
// without a narrowing error; LoadSkin casts them to TColor.
struct TScheme
{
    // Kept in lower case, because LoadSkin lowers the requested name and then compares exactly.
    const char *Name;
    quint32 Form_back, Form_font, Button_defBack, Button_defFont, Button_selectedBack, Button_selectedFont,
        Button_moveBack, Button_moveFont, Button_exit_moveFont;
};

// The fields the windows read; every other field keeps the default of its key.
const TScheme KSchemes[] = {
    {"green", 0x00309413, 0x00FFFFFF, 0x0036A815, 0x00FFFFFF, 0x0036A815, 0x00FFFFFF, 0x00C4EED3, 0x00705620,
     0x000080FF},
    {"blue", 0x00AD531C, 0x00FFFFFF, 0x00BF6336, 0x00FFFFFF, 0x00FF9D3C, 0x00FFFFFF, 0x00B96924, 0x00FFFFFF,
     0x007DBEFF},
    {"purple", 0x00DC7A96, 0x00FFFFFF, 0x00D15476, 0x00FFFFFF, 0x00AA2F51, 0x00FFFFFF, 0x00CC4469, 0x00FFFFFF,
     0x0000FFFF},
    {"black", 0x00393026, 0x00FFFFFF, 0x002F261C, 0x00FFFFFF, 0x002F261C, 0x00906A29, 0x000000FF, 0x00FFFFFF,
     0x0000FFFF},
    {"coffee", 0x00363432, 0x00FFFFFF, 0x002F261C, 0x00FFFFFF, 0x002F261C, 0x00FFFFFF, 0x00484645, 0x00FFFFFF,
     0x004052FB},
    {"depgreen", 0x00503804, 0x00FFFFFF, 0x003F2C03, 0x00FFFFFF, 0x00705620, 0x00FFFFFF, 0x00281C02, 0x00FFFFFF,
     0x000080FF},
    {"deppurple", 0x003D2420, 0x00FFFFFF, 0x00634239, 0x00FFFFFF, 0x00FFFFFF, 0x003D2420, 0x00C4A097, 0x00FFFFFF,
     0x004080FF},
    {"rose", 0x00AD70D7, 0x00FFFFFF, 0x00C087EC, 0x00FFFFFF, 0x00BFB6F9, 0x00FFFFFF, 0x00BFB6F9, 0x00FFFFFF,
     0x000000FF},
    {"skyblue", 0x00CD8C04, 0x00FFFFFF, 0x00AA7B00, 0x00FFFFFF, 0x007B5900, 0x00FFFFFF, 0x00976D00, 0x00FFFFFF,
     0x0000FFFF},
    {"lowblue", 0x00CAAB4E, 0x00FFFFFF, 0x00D49C05, 0x00FFFFFF, 0x00ECE1C1, 0xFF000008, 0x00ECE1C1, 0x00D49C05,
     0x008080FF},
    {"greenblue", 0x00BEC000, 0x00FFFFFF, 0x00AAAA00, 0x00FFFFFF, 0x006A6A00, 0x00FFFFFF, 0x00888800, 0x00FFFFFF,
     0x0028DAFE},
    {"skyblue2", 0x00ECB879, 0x00FFFFFF, 0x00D28734, 0x00FFFFFF, 0x00FFFFFF, 0xFF000008, 0x00FFFFFF, 0x00D28734,
     0x000080FF},
    {"orange", 0x001977CD, 0x0080FFFF, 0x0088FFFF, 0x001977CD, 0x0000EAEA, 0x0080FFFF, 0x0000F7F7, 0x00FFFFFF,
     0x004052FB},
    {"depred", 0x00400080, 0x00FFFFFF, 0x00330066, 0x00FFFFFF, 0x00FFFFFF, 0x00330066, 0x000000FF, 0x00FFFFFF,
     0x0000FFFF},
    {"gray", 0x00777573, 0x00FFFFFF, 0x0082807D, 0x00FFFFFF, 0x00FFFFFF, 0x002F261C, 0x00969696, 0xFFFFFFFF,
     0x000080FF},
};

} // namespace

TkvSkin::TkvSkin()
{
    QString erro;
    // The empty name selects "skyblue", which is in the scheme table, so no file is read and the
    // error text stays unused.
    LoadSkin(QString(), erro);
}

void TkvSkin::ApplyDefaults()
{
    for (const TSkinKey &k : KSkinKeys) {
        TColor c = 0;
        os::StringToColor(QLatin1String(k.Default), c);
        this->*k.Field = c;
    }
}

bool TkvSkin::LoadSkin(const QString &aName, QString &aErro)
{
    // "Blue" and "BLUE" both find the "blue" scheme. The fallback name has to remain a row of
    // KSchemes: without it the constructor would go on to LoadSkinFile with an empty name and
    // leave the fields unfilled.
    const QString name = aName.isEmpty() ? QStringLiteral("skyblue") : aName.toLower();
    for (const TScheme &s : KSchemes) {
        if (name != QLatin1String(s.Name))
            continue;
        // Has to come before the assignments, since it writes the nine scheme fields too. It also
        // clears what an earlier skin file left in the other fields, so two skins do not mix.
        ApplyDefaults();
        Form_back = static_cast<TColor>(s.Form_back);
        Form_font = static_cast<TColor>(s.Form_font);
        Button_defBack = static_cast<TColor>(s.Button_defBack);
        Button_defFont = static_cast<TColor>(s.Button_defFont);
        Button_selectedBack = static_cast<TColor>(s.Button_selectedBack);
        Button_selectedFont = static_cast<TColor>(s.Button_selectedFont);
        Button_moveBack = static_cast<TColor>(s.Button_moveBack);
        Button_moveFont = static_cast<TColor>(s.Button_moveFont);
        Button_exit_moveFont = static_cast<TColor>(s.Button_exit_moveFont);
        return true;
    }
    // The name goes on as it was given, not lowered, because file names can be case-sensitive. A
    // file that bears exactly a scheme's name is never reached.
    return LoadSkinFile(aName, aErro);
}

bool TkvSkin::LoadSkinFile(const QString &aFileName, QString &aErro)
{
    const QString file = os::FromWindowsPath(aFileName);
    // An absent file counts as success: the fields keep the colours they had and aErro is not
    // touched.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return true;
    // Skin files come from the same packer as the configuration, in the "ANSI" code page.
    const os::IniFile ini(file, os::IniFile::Encoding::Ansi);
    const QString section = QStringLiteral("KvSkin");
    for (const TSkinKey &k : KSkinKeys) {
        // A key the file lacks gets its default from the table, not the colour the field holds
        // now, so the outcome of a full load does not depend on the skin before it.
        const QString text = ini.ReadString(section, QLatin1String(k.Name), QLatin1String(k.Default));
        TColor c = 0;
        if (!os::StringToColor(text, c)) {
            // Loading stops at the first bad value: fields of earlier rows already hold the new
            // colours, later ones keep their old ones. The three texts are placed by one arg()
            // call, so a "%2" inside the bad value is not replaced in turn.
            aErro =
                QStringLiteral("'%1' is not a valid colour value (%2 in %3)").arg(text, QLatin1String(k.Name), file);
            return false;
        }
        this->*k.Field = c;
    }
    return true;
}

TColor TkvSkin::AdjustColor(TColor aColor, int aAmount)
{
    // The value goes back as it came, so a system colour stays a system colour. With any other
    // amount it is resolved to its channels first and the result is built from those.
    if (aAmount == 0)
        return aColor;
    const os::Color c = os::Color::FromSysTColor(aColor);
    // Plain ints, so that the sums below can go below 0 or above 255 before they are clamped.
    int r = c.Red, g = c.Green, b = c.Blue;
    // The channel that stays is the one already at the limit, else the strict extreme; the two
    // others move by the amount.
    bool keepR = false, keepG = false;
    // Lightening holds the brightest channel: 255, 100, 50 with 20 gives 255, 120, 70. With
    // neither flag set it is blue that stays, which is why its own branch is empty: 10, 20, 200
    // with 30 gives 40, 50, 200. Ties below the limit end there too, so 100, 100, 100 with 20
    // gives 120, 120, 100.
    if (aAmount > 0) {
        if (r == 255)
            keepR = true;
        else if (g == 255)
            keepG = true;
        else if (b == 255)
            ;
        else if (g < r && b < r)
            keepR = true;
        else if (r < g && b < g)
            keepG = true;
    } else {
        // Darkening mirrors this and holds the lowest channel: 200, 50, 100 with -30 gives 170,
        // 50, 70.
        if (r == 0)
            keepR = true;
        else if (g == 0)
            keepG = true;
        else if (g > r && b > r)
            keepR = true;
        else if (r > g && b > g)
            keepG = true;
    }
    if (!keepR)
        r += aAmount;
    if (!keepG)
        g += aAmount;
    // Blue moves only when red or green was held, so exactly one channel stays in each case.
    if (keepR || keepG)
        b += aAmount;
    return os::Color::Clamped(r, g, b).ToTColor();
}

void TkvSkin::SetButtonColors(TkvLabelColors &aLabel) const
{
    // Takes the button's default pair, not the selected or move colours. The values are copied, so
    // a label shows a skin loaded later only after this is called again.
    aLabel.Color = Button_defBack;
    aLabel.FontColor = Button_defFont;
    aLabel.Transparent = false;
}

} // namespace mirnel
