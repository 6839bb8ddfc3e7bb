#include "os/Color.h"

#include <gtest/gtest.h>

#include <ios>

using os::Color;

TEST(Color, ColourValuesInWindowsByteOrder)
{
    const struct
    {
        quint32 Value;
        Color Plain;    // FromTColor: the top byte not read
        Color Resolved; // FromSysTColor: a system colour looked up
    } cases[] = {
        {0x00000000, {0, 0, 0}, {0, 0, 0}},
        {0x00FFFFFF, {255, 255, 255}, {255, 255, 255}},
        {0x000000FF, {255, 0, 0}, {255, 0, 0}}, // red in the lowest byte
        {0x0000FF00, {0, 255, 0}, {0, 255, 0}},
        {0x00FF0000, {0, 0, 255}, {0, 0, 255}},
        {0x00336699, {0x99, 0x66, 0x33}, {0x99, 0x66, 0x33}},
        {0x80336699, {0x99, 0x66, 0x33}, {0, 0, 0}},    // a mark no system colour has
        {0xFF00000F, {0x0F, 0, 0}, {0xF0, 0xF0, 0xF0}}, // clBtnFace
        {0xFF00000D, {0x0D, 0, 0}, {0x00, 0x78, 0xD7}}, // clHighlight
        {0xFF0000FE, {0xFE, 0, 0}, {0, 0, 0}},          // beyond the theme's table
        {0x1FFFFFFF, {255, 255, 255}, {255, 255, 255}}, // clNone
    };
    for (const auto &c : cases) {
        const int value = static_cast<int>(c.Value);
        EXPECT_EQ(Color::FromTColor(value), c.Plain) << std::hex << c.Value;
        EXPECT_EQ(Color::FromSysTColor(value), c.Resolved) << std::hex << c.Value;
        // Back to a value: the plain colour, with no top byte.
        EXPECT_EQ(c.Plain.ToTColor(), value & 0x00FFFFFF) << std::hex << c.Value;
    }
}

TEST(Color, ChannelsWorkedOutWiderAreHeldToTheirRange)
{
    EXPECT_EQ(Color::Clamped(-20, 128, 300), (Color{0, 128, 255}));
    EXPECT_EQ(Color::Clamped(0x99, 0x66, 0x33).ToTColor(), 0x00336699);
}
