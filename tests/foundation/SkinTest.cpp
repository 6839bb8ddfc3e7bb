/*
 * Covers the colour scheme object: built-in schemes chosen by name, schemes read from an ini file,
 * and the text form of a colour. LoadSkin writes over the fields of an existing object and leaves
 * some of them alone, so several tests first load a scheme with known values there and then check
 * which of them survive. A missing file gives the meituan scheme, and absent or bad keys in a file
 * take defaults.
 */
#include "foundation/KvSkinUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantora;
using testsupport::TempProgramDir;

namespace {

// Colours are 0x00BBGGRR, so 0x000080FF is an orange with full red. The gray, dark and selected
// fields are not compared, because loading this scheme leaves them as they were.
void ExpectMeituan(const TKvSkin &s)
{
    EXPECT_EQ(s.form_style, 0);
    EXPECT_EQ(s.form_back, 0x00FFFFFF);
    EXPECT_EQ(s.form_font, 0x00000000);
    EXPECT_EQ(s.form_font_size, 11);
    EXPECT_EQ(s.form_font_name, QStringLiteral("微软雅黑"));
    EXPECT_EQ(s.form_hint_font, 0x00B6C63D);
    EXPECT_EQ(s.form_spec_font, 0x000080FF);
    EXPECT_EQ(s.button_defback, 0x00AABA36);
    EXPECT_EQ(s.button_deffont, 0x00FFFFFF);
    EXPECT_EQ(s.button_moveback, 0x00B6C63D);
    EXPECT_EQ(s.button_movefont, 0x00FFFFFF);
    EXPECT_EQ(s.button_exit_defback, 0x000080FF);
    EXPECT_EQ(s.button_exit_deffont, 0x00FFFFFF);
    EXPECT_EQ(s.button_exit_moveback, 0x000060FF);
    EXPECT_EQ(s.button_exit_movefont, 0x00FFFFFF);
}

} // namespace

// Runs before anything else in this program touches the global skin.
TEST(Skin, GlobalSkinStartsWithTheMeituanSchemeAndNoName)
{
    EXPECT_TRUE(Skin().DefSkinName().isEmpty());
    ExpectMeituan(Skin());
}

TEST(Skin, BuiltInSchemesByNameWithoutRegardToCase)
{
    const struct
    {
        const char *name;
        int style;
        TColor back, font, defback, exitMoveFont;
    } cases[] = {
        {"MeiTuan", 0, 0x00FFFFFF, 0x00000000, 0x00AABA36, 0x00FFFFFF},
        {"YELLOWGREEN", 0, 0x00FFFFFF, 0x00000000, 0x004FB98C, 0x00FFFFFF},
        {"SkyBlue", 0, 0x00FFFFFF, 0x00000000, 0x00FE8F3F, 0x0000FFFF},
        {"blackwhite", 1, 0x00000000, 0x00FFFFFF, 0x00000000, 0x000080FF},
        {"zelpBlue", 0, 0x00FFFFFF, 0x00000000, 0x00DE8F18, 0x0000FFFF},
        {"qrnblue", 0, 0x00FFFFFF, 0x00D58D3B, 0x00D58D3B, 0x0000FFFF},
        {"WeimobBlue", 0, 0x00FFFFFF, 0x00D58D3B, 0x00D58D3B, 0x0000FFFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TKvSkin s(QString::fromLatin1(c.name));
        // Matching ignores case, but both names keep the spelling they were given.
        EXPECT_EQ(s.DefSkinName(), QString::fromLatin1(c.name));
        EXPECT_EQ(s.CurSkinName(), QString::fromLatin1(c.name));
        EXPECT_EQ(s.form_style, c.style);
        EXPECT_EQ(s.form_back, c.back);
        EXPECT_EQ(s.form_font, c.font);
        EXPECT_EQ(s.button_defback, c.defback);
        EXPECT_EQ(s.button_exit_movefont, c.exitMoveFont);
        EXPECT_EQ(s.form_font_size, 11);
        EXPECT_EQ(s.form_font_name, QStringLiteral("微软雅黑"));
    }
}

TEST(Skin, SkyBlueKeepsTheFieldsItDoesNotWrite)
{
    // weimobblue fills the gray, dark and selected fields; skyblue must leave them, as the first
    // six checks show, while button_defback and form_font change to its own values.
    TKvSkin s(QStringLiteral("weimobblue"));
    s.LoadSkin(QStringLiteral("skyblue"));
    EXPECT_EQ(s.form_gray, 0x00E2B17C);
    EXPECT_EQ(s.form_dark, 0x00703912);
    EXPECT_EQ(s.button_selectedback, 0x00B5732B);
    EXPECT_EQ(s.button_selectedfont, 0x00FFFFFF);
    EXPECT_EQ(s.button_exit_selectedback, 0x00200BE3);
    EXPECT_EQ(s.button_exit_selectedfont, 0x0000FFFF);
    EXPECT_EQ(s.button_defback, 0x00FE8F3F);
    EXPECT_EQ(s.form_font, 0x00000000);
    EXPECT_EQ(s.CurSkinName(), QStringLiteral("skyblue"));
}

TEST(Skin, MissingSkinFileGivesTheMeituanScheme)
{
    TempProgramDir dir;
    // Starting from skyblue makes the fallback visible: its button_defback 0x00FE8F3F has to turn
    // into 0x00AABA36. An empty name gives the same result as a missing file.
    TKvSkin s(QStringLiteral("skyblue"));
    s.LoadSkin(QStringLiteral("nosuchskin.ini"));
    ExpectMeituan(s);
    s.LoadSkin(QString());
    ExpectMeituan(s);
}

TEST(Skin, SkinFileBesideTheProgramWithOneKey)
{
    TempProgramDir dir;
    dir.WriteFile(QStringLiteral("dark.ini"), "[KvSkin]\nform_back=clBlack\n");
    // This scheme differs from meituan in form_font and button_defback, so a key absent from the
    // file is seen to get a default and not the old value.
    TKvSkin s(QStringLiteral("weimobblue"));
    s.LoadSkin(QStringLiteral("dark.ini"));
    EXPECT_EQ(s.form_back, 0x00000000);
    EXPECT_EQ(s.button_exit_movefont, 0x0000FFFF); // yellow, unlike the meituan scheme
    EXPECT_EQ(s.form_font, 0x00000000);
    EXPECT_EQ(s.form_hint_font, 0x00B6C63D);
    EXPECT_EQ(s.button_defback, 0x00AABA36);
    EXPECT_EQ(s.button_exit_moveback, 0x000060FF);
    EXPECT_EQ(s.form_font_size, 11);
    EXPECT_EQ(s.form_font_name, QStringLiteral("微软雅黑"));
    // The file cannot set these; the "meituan" step does not write them either.
    EXPECT_EQ(s.form_gray, 0x00E2B17C);
    EXPECT_EQ(s.button_selectedback, 0x00B5732B);
}

TEST(Skin, SkinFileWithAFolderAndEveryKindOfValue)
{
    TempProgramDir dir;
    // Section and key names match in any letter case, and blanks around the equals sign are
    // dropped. A colour may be $ with hex digits, a plain decimal number or a name, and the name's
    // case does not matter either.
    dir.WriteFile(QStringLiteral("skins/full.ini"), "[kvskin]\n"
                                                    "FORM_BACK = $00102030\n"
                                                    "form_font=255\n"
                                                    "form_font_size=14\n"
                                                    "form_font_name=宋体\n"
                                                    "button_defback=clSkyBlue\n"
                                                    "button_exit_movefont=CLRED\n");
    TKvSkin s;
    s.LoadSkin(dir.File(QStringLiteral("skins/full.ini")));
    EXPECT_EQ(s.form_back, 0x00102030);
    EXPECT_EQ(s.form_font, 255);
    EXPECT_EQ(s.form_font_size, 14);
    EXPECT_EQ(s.form_font_name, QStringLiteral("宋体"));
    EXPECT_EQ(s.button_defback, 0x00F0CAA6);
    EXPECT_EQ(s.button_exit_movefont, 0x000000FF);
}

TEST(Skin, BadColourKeepsItsDefaultAndIsLogged)
{
    TempProgramDir dir;
    // Must be in place before LoadSkin, as the bad texts are logged during the load.
    testsupport::LogCapture log;
    dir.WriteFile(QStringLiteral("bad.ini"), "[KvSkin]\nform_back=clNotAColour\nform_font=$zz\n"
                                             "button_defback=$00112233\nform_font_size=big\n");
    TKvSkin s;
    s.LoadSkin(QStringLiteral("bad.ini"));
    EXPECT_EQ(s.form_back, 0x00FFFFFF);
    EXPECT_EQ(s.form_font, 0x00000000);
    EXPECT_EQ(s.button_defback, 0x00112233); // the keys after a bad one still apply
    EXPECT_EQ(s.form_font_size, 11);
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("clNotAColour"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("$zz"))) << text.toStdString();
}

TEST(Skin, ColourTexts)
{
    // Blanks at the ends are accepted, stray letters after digits are not. A name needs its cl
    // prefix, so white fails. $1FFFFFFFF needs 33 bits and is refused instead of being cut to 32.
    const struct
    {
        const char *text;
        bool ok;
        TColor value;
    } cases[] = {
        {"clWhite", true, 0x00FFFFFF},
        {"clyellow", true, 0x0000FFFF},
        {"clNavy", true, 0x00800000},
        {"$00B6C63D", true, 0x00B6C63D},
        {"$ff", true, 0xFF},
        {"0x10", true, 16},
        {"12345", true, 12345},
        {" 7 ", true, 7},
        {"-1", true, -1},
        {"", false, 0},
        {"$", false, 0},
        {"white", false, 0},
        {"12ab", false, 0},
        {"$1FFFFFFFF", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects this value, so a call that returns true without writing its result is
        // caught.
        TColor v = 0x5555;
        EXPECT_EQ(StringToColor(QString::fromUtf8(c.text), v), c.ok);
        // After a refusal v is not compared, so the test leaves open whether the call touches it.
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}
