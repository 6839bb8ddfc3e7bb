/*
 * Checks how a TkvSkin gets its colours and derives others from them. Construction gives the
 * skyblue scheme; LoadSkin then accepts a scheme name or a skin file path, while LoadSkinFile
 * takes a path directly. Success does not prove that colours changed, since an unknown name and a
 * missing file also return true, so the tests compare the colour fields themselves. Each test
 * builds its own skin and depends on no other test.
 */
#include "installer/kvSkinUnit.h"
#include "os/AnsiCodePage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mirnel;

namespace {

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
// calling test. The QFile destructor closes and flushes the file, so the data is on disk before
// the skin reads it.
void writeFile(const QString &aPath, const QByteArray &aData)
{
    QFile f(aPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(aData);
}

} // namespace

TEST(TkvSkin, StartsWithSkyblue)
{
    TkvSkin s;
    EXPECT_EQ(s.Form_back, 0x00CD8C04);
    EXPECT_EQ(s.Button_defBack, 0x00AA7B00);
    EXPECT_EQ(s.Button_exit_moveFont, 0x0000FFFF);
    EXPECT_EQ(s.Form_status, static_cast<TColor>(0xFF00000F)); // unread fields keep their key defaults
    EXPECT_EQ(s.Menu_defFont, 0x00473C35);
}

TEST(TkvSkin, SchemesByNameWithoutCase)
{
    struct Case
    {
        const char *Name;
        quint32 FormBack, ButtonSelectedFont, ButtonMoveFont;
    } cases[] = {
        {"Skyblue", 0x00CD8C04, 0x00FFFFFF, 0x00FFFFFF},  {"SKYBLUE", 0x00CD8C04, 0x00FFFFFF, 0x00FFFFFF},
        {"skyblue2", 0x00ECB879, 0xFF000008, 0x00D28734}, {"LowBlue", 0x00CAAB4E, 0xFF000008, 0x00D49C05},
        {"gray", 0x00777573, 0x002F261C, 0xFFFFFFFF},     {"Orange", 0x001977CD, 0x0080FFFF, 0x00FFFFFF},
        {"green", 0x00309413, 0x00FFFFFF, 0x00705620},
    };
    for (const Case &c : cases) {
        TkvSkin s;
        QString erro;
        // Moves away from the starting colours first; otherwise the skyblue rows would pass even
        // if the second load did nothing.
        s.LoadSkin(QStringLiteral("depred"), erro);
        EXPECT_TRUE(s.LoadSkin(QLatin1String(c.Name), erro));
        EXPECT_EQ(s.Form_back, static_cast<TColor>(c.FormBack)) << c.Name;
        EXPECT_EQ(s.Button_selectedFont, static_cast<TColor>(c.ButtonSelectedFont)) << c.Name;
        EXPECT_EQ(s.Button_moveFont, static_cast<TColor>(c.ButtonMoveFont)) << c.Name;
    }
}

TEST(TkvSkin, UnknownNameKeepsTheColours)
{
    TkvSkin s;
    QString erro;
    // Rose differs from the starting scheme, so keeping the colours can be told apart from falling
    // back to skyblue.
    ASSERT_TRUE(s.LoadSkin(QStringLiteral("rose"), erro));
    EXPECT_TRUE(s.LoadSkin(QStringLiteral("no-such-skin"), erro));
    EXPECT_EQ(s.Form_back, 0x00AD70D7);
    EXPECT_TRUE(s.LoadSkin(QString(), erro)); // empty: skyblue
    EXPECT_EQ(s.Form_back, 0x00CD8C04);
}

// Each test gets a fresh directory, removed with the fixture. Path() only builds a name; the file
// exists once a test writes it.
class TkvSkinFile : public ::testing::Test
{
protected:
    QString Path() const { return FDir.filePath(QStringLiteral("my.skin")); }
    QTemporaryDir FDir;
};

TEST_F(TkvSkinFile, FileWithoutTheSectionGivesTheKeyDefaults)
{
    writeFile(Path(), "[Other]\nForm_back=$00000001\n");
    TkvSkin s;
    QString erro;
    ASSERT_TRUE(s.LoadSkin(Path(), erro));
    // Neither the 1 under [Other] nor skyblue's 0x00CD8C04: a key that is not found overwrites the
    // current colour with its own default.
    EXPECT_EQ(s.Form_back, 0x00AD531C);
    EXPECT_EQ(s.Form_font, 0x00FFFFFF);
    EXPECT_EQ(s.Button_selectedBack, 0x004FD1EF);
    EXPECT_EQ(s.Button_exit_moveFont, 0x004965E1);
    EXPECT_EQ(s.Form_status_font, static_cast<TColor>(0xFF000008));
}

TEST_F(TkvSkinFile, ReadsIdentifiersAndNumbers)
{
    // Covers a lower-case section name, CRLF line ends, a non-ASCII comment in the ANSI code page,
    // and values as $ hex, decimal or colour names in either case.
    writeFile(Path(), os::AnsiEncode(QStringLiteral("; 皮肤\r\n[kvskin]\r\nForm_back=$00102030\r\nForm_font=clBlack\r\n"
                                                    "Button_defBack=255\r\nButton_defFont=clbtnface\r\n")));
    TkvSkin s;
    QString erro;
    ASSERT_TRUE(s.LoadSkinFile(Path(), erro)) << erro.toStdString();
    EXPECT_EQ(s.Form_back, 0x00102030);
    EXPECT_EQ(s.Form_font, 0);
    EXPECT_EQ(s.Button_defBack, 255);
    EXPECT_EQ(s.Button_defFont, static_cast<TColor>(0xFF00000F));
}

TEST_F(TkvSkinFile, BadColourStopsTheLoad)
{
    // A failed load is not rolled back, so the skin ends up with a mix of new and earlier colours.
    writeFile(Path(), "[KvSkin]\nForm_back=$00102030\nForm_status=notacolour\nMenu_main_back=$00000001\n");
    TkvSkin s;
    QString erro;
    EXPECT_FALSE(s.LoadSkin(Path(), erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("notacolour"))) << erro.toStdString();
    EXPECT_EQ(s.Form_back, 0x00102030); // read before the bad key
    EXPECT_EQ(s.Form_font, 0x00FFFFFF);
    EXPECT_EQ(s.Menu_main_back, 0x00B96924); // after it: untouched
}

TEST_F(TkvSkinFile, MissingFileDoesNothing)
{
    TkvSkin s;
    QString erro;
    EXPECT_TRUE(s.LoadSkinFile(Path(), erro));
    EXPECT_EQ(s.Form_back, 0x00CD8C04);
}

TEST(TkvSkin, AdjustColor)
{
    // Colours are 0x00BBGGRR. A positive amount keeps the largest channel and raises the other
    // two, up to 255; a negative one keeps the smallest and lowers the others, down to 0. On a tie
    // for that place blue is kept. For 0x00CD8C04 and 20, blue CD stays, green 8C becomes A0 and
    // red 04 becomes 18.
    struct Case
    {
        quint32 Color;
        int Amount;
        quint32 Result;
    } cases[] = {
        {0x00FFFFFF, 20, 0x00FFFFFF}, // white stays white
        {0x000000FF, 20, 0x001414FF}, // red at 255: green and blue grow
        {0x0000FF00, 20, 0x0014FF14},
        {0x00FF0000, 20, 0x00FF1414},
        {0x00102030, 20, 0x00243430},  // red the strict maximum stays
        {0x00103020, 20, 0x00243034},  // green the strict maximum stays
        {0x00302010, 20, 0x00303424},  // blue largest: red and green grow
        {0x00101010, 20, 0x00102424},  // no strict maximum: red and green
        {0x00F0F0F0, 20, 0x00F0FFFF},  // capped
        {0x00000000, -20, 0x00000000}, // black stays black
        {0x00CD8C04, 20, 0x00CDA018},  // the wizard's accent of skyblue: blue largest, red and green
        {0x00102030, -20, 0x00100C1C}, // blue the strict minimum: red and green fall
        {0x00302010, -20, 0x001C0C10}, // red the strict minimum stays
        {0x00FFFFFF, -20, 0x00FFEBEB}, // no strict minimum: red and green
        {0x00CD8C04, 0, 0x00CD8C04},
        {0xFF00000F, 20, 0x00F0FFFF}, // button face resolved first ($F0F0F0), then capped
    };
    for (const Case &c : cases)
        EXPECT_EQ(TkvSkin::AdjustColor(static_cast<TColor>(c.Color), c.Amount), static_cast<TColor>(c.Result))
            << std::hex << c.Color << " " << std::dec << c.Amount;
}

TEST(TkvSkin, SetButtonColors)
{
    TkvSkin s;
    TkvLabelColors label;
    s.SetButtonColors(label);
    EXPECT_EQ(label.Color, s.Button_defBack);
    EXPECT_EQ(label.FontColor, s.Button_defFont);
    EXPECT_FALSE(label.Transparent);
}
