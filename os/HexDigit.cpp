/*
 * Maps a character to 0-15 by its ASCII range: 'c' gives 99 - 97 + 10 = 12.
 */
#include "os/HexDigit.h"

namespace os {

int HexDigitValue(QChar aChar)
{
    const ushort c = aChar.unicode();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace os
