#pragma once
// The installer's string cipher for configuration values: AES-128 in ECB mode over the text's
// bytes, zero-filled to whole blocks, behind a 4-byte little-endian length; upper-case hex.
// The key is the first 16 bytes of the key text (in the ANSI code page, as the INI files), zero-filled.
//   TKvAlgLib::EncryptString("", "k") == "00000000"
#include <QString>
#include <stdexcept>

namespace mirnel {

class TKvAlgLib
{
public:
    TKvAlgLib() = delete;
    static QString EncryptString(const QString &aText, const QString &aKey);
    // Throws std::runtime_error for text that is not cipher text of this form.
    static QString DecryptString(const QString &aHex, const QString &aKey);
};

} // namespace mirnel
