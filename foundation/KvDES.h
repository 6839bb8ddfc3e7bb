#pragma once
// DES text wrappers over the engine of CSharpJavaDES.
#include "foundation/CSharpJavaDES.h"

#include <QString>

namespace vantora {

enum class TDesTextEncoding { Utf8, Ansi, Utf16LE, Ascii };

// aText normalised by DesAdjustLineBreaks(aTextBreaks), encoded with aEncoding and encrypted. The
// key is aKey normalised by aKeyBreaks in aEncoding; the IV is aIV in ASCII.
QByteArray DesEncryptText(const QString &aText, const QString &aKey, const QString &aIV, int aMode, int aPadding,
                          int aTextBreaks = 0, int aKeyBreaks = 0, TDesTextEncoding aEncoding = TDesTextEncoding::Utf8,
                          int aSegment = 16);
// The reverse; bytes that do not decode in aEncoding give an empty text. Raises as DesCrypt.
QString DesDecryptText(const QByteArray &aData, const QString &aKey, const QString &aIV, int aMode, int aPadding,
                       int aTextBreaks = 0, int aKeyBreaks = 0, TDesTextEncoding aEncoding = TDesTextEncoding::Utf8,
                       int aSegment = 16);

// The trimmed text in CBC with PKCS#5, the key also serving as IV, UTF-8 for text and key, line
// breaks of both as CR LF; the ciphertext as Base64 on one line.
QString DesEncryptToBase64(const QString &aText, const QString &aKey);
// The reverse, line breaks as CR LF. Raises EDesError for a text that is not Base64, a wrong key
// or damaged data.
QString DesDecryptFromBase64(const QString &aBase64, const QString &aKey);

} // namespace vantora
