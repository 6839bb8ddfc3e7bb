#pragma once
// AES text wrappers with an ASCII key: ECB with zero fill, ciphertext as hexadecimal text.
#include "foundation/AESCommon.h"

#include <QString>

namespace vantora {

// aKeySize 0, 1, 2: 128, 192, 256 bits. The key is the ASCII bytes of aKey, zero-filled or cut to
// the key size; the plaintext is aText in the ANSI code page. aKeyBreaks and aTextBreaks are codes
// of AesAdjustLineBreaks (NoLineBreakChange for none). An empty text gives an empty result.
QString AesEncryptToHex(const QString &aText, const QString &aKey, int aKeySize = 0, int aKeyBreaks = NoLineBreakChange,
                        int aTextBreaks = NoLineBreakChange);
// The reverse; the zero fill stays in the result. Raises EAESError for a text that is not
// hexadecimal or whose byte count is not a multiple of 16.
QString AesDecryptFromHex(const QString &aHex, const QString &aKey, int aKeySize = 0,
                          int aKeyBreaks = NoLineBreakChange, int aTextBreaks = NoLineBreakChange);

} // namespace vantora
