#include "tests/updater/UpdaterFixture.h"
#include "updater/KvSkinUtil.h"

using namespace relupa;
using updatertest::UpdaterFixture;

namespace {

using UpdaterSkin = UpdaterFixture;

TEST_F(UpdaterSkin, BuiltInNamesIgnoreLetterCase)
{
    TKvSkin skin;
    skin.LoadSkin(QStringLiteral("SKYBLUE"));
    EXPECT_EQ(skin.button_defback, 0x00FE8F3F);
    EXPECT_EQ(skin.button_exit_movefont, 0x0000FFFF);
    EXPECT_EQ(skin.form_font_name, QStringLiteral("微软雅黑"));
    EXPECT_EQ(skin.form_font_size, 11);
    skin.LoadSkin(QStringLiteral("zelpblueskin"));
    EXPECT_EQ(skin.button_defback, 0x00DE8F18);
    skin.LoadSkin(QStringLiteral("BlackWhite"));
    EXPECT_EQ(skin.form_style, 1);
    EXPECT_EQ(skin.form_back, 0);
    EXPECT_EQ(skin.button_exit_deffont, 0x000080FF);
    EXPECT_EQ(skin.CurSkinName(), QStringLiteral("BlackWhite"));
}

TEST_F(UpdaterSkin, UnknownNameGivesTheDefaultScheme)
{
    TKvSkin skin(QStringLiteral("blackwhite"));
    skin.LoadSkin(QStringLiteral("no-such-scheme.ini"));
    EXPECT_EQ(skin.form_style, 0);
    EXPECT_EQ(skin.form_back, 0x00FFFFFF);
    EXPECT_EQ(skin.button_defback, 0x00AABA36);
    EXPECT_EQ(skin.button_exit_movefont, 0x00FFFFFF);
    EXPECT_EQ(skin.DefSkinName(), QStringLiteral("blackwhite"));
}

TEST_F(UpdaterSkin, SchemeFileKeysDefaultToTheFileDefaults)
{
    FDir.WriteFile(QStringLiteral("green.ini"), "[KvSkin]\nform_back=$0000FF00\n");
    TKvSkin skin(QStringLiteral("skyblue"));
    skin.LoadSkin(QStringLiteral("green.ini"));
    EXPECT_EQ(skin.form_back, 0x0000FF00);
    EXPECT_EQ(skin.button_defback, 0x00AABA36);
    EXPECT_EQ(skin.form_spec_font, 0x000080FF);
    EXPECT_EQ(skin.button_exit_movefont, 0x0000FFFF); // the file default, not the scheme before it
    EXPECT_EQ(skin.form_font_size, 11);
}

TEST_F(UpdaterSkin, BadColourInFileKeepsItsDefaultAndIsLogged)
{
    FDir.WriteFile(QStringLiteral("sub/bad.ini"),
                   "[KvSkin]\nform_font=clRed\nbutton_defback=purple-ish\nform_font_size=14\nform_font_name=Noto\n");
    TKvSkin skin;
    skin.LoadSkin(FDir.File(QStringLiteral("sub/bad.ini")));
    EXPECT_EQ(skin.form_font, 0x000000FF);
    EXPECT_EQ(skin.button_defback, 0x00AABA36);
    EXPECT_EQ(skin.form_font_size, 14);
    EXPECT_EQ(skin.form_font_name, QStringLiteral("Noto"));
    EXPECT_TRUE(LogText().contains(QStringLiteral("purple-ish")));
}

TEST(UpdaterSkinColours, StringToColor)
{
    const std::tuple<const char *, bool, int> cases[] = {
        {"clWhite", true, 0x00FFFFFF},
        {"CLYELLOW", true, 0x0000FFFF},
        {"$00B6C63D", true, 0x00B6C63D},
        {"0x0000FF", true, 0xFF},
        {"255", true, 255},
        {"$FF000005", true, int(0xFF000005)},
        {"clNone", false, 0},
        {"", false, 0},
        {"$1FFFFFFFF", false, 0},
    };
    for (const auto &[text, ok, value] : cases) {
        TColor c = -1;
        EXPECT_EQ(StringToColor(QString::fromUtf8(text), c), ok) << text;
        if (ok) {
            EXPECT_EQ(c, value) << text;
        }
    }
}

} // namespace
