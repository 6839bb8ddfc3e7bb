/*
 * Checks a table of characters against the value os::HexDigitValue gives them, where -1 means no
 * hexadecimal digit.
 */
#include "os/HexDigit.h"

#include <gtest/gtest.h>

TEST(HexDigit, DigitsOfEitherCaseAndNothingElse)
{
    // The refused ASCII signs are mostly the neighbours of the valid ranges: '/' and ':' around
    // the digits, '@' and 'G' around A to F, '`' and 'g' around a to f.
    const struct
    {
        char16_t Ch;
        int Value;
    } cases[] = {{u'0', 0},
                 {u'9', 9},
                 {u'a', 10},
                 {u'f', 15},
                 {u'A', 10},
                 {u'F', 15},
                 {u'g', -1},
                 {u'G', -1},
                 {u'/', -1},
                 {u':', -1},
                 {u'@', -1},
                 {u'`', -1},
                 {u' ', -1},
                 {u'\0', -1},
                 // Full-width digits and a Latin-1 letter are not hexadecimal digits.
                 {u'\uFF10', -1},
                 {u'\uFF21', -1},
                 {u'\u00E9', -1},
                 {u'\u0130', -1}};
    for (const auto &c : cases)
        EXPECT_EQ(os::HexDigitValue(QChar(c.Ch)), c.Value) << int(c.Ch);
}
