#pragma once
#include <QChar>

namespace os {

// The value of one hexadecimal digit (either letter case); -1 for any other character.
int HexDigitValue(QChar aChar);

} // namespace os
