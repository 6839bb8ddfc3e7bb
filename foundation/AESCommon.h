#pragma once
#include <QByteArray>
#include <QString>

namespace vantora {

// The option value that leaves a text's line breaks alone.
constexpr int NoLineBreakChange = -1;

// CR LF, LF CR and a lone CR each become one LF.
QString UnifyLineBreaks(const QString &aText);

// Line-break normaliser of the AES wrappers: 0 CR LF, 1 LF, 2 CR, 3 removed, 4 as 1.
// NoLineBreakChange (or any other code) returns the text as it stands.
QString AesAdjustLineBreaks(const QString &aText, int aCode);

// Two upper-case hexadecimal digits per byte.
QString BytesToHex(const QByteArray &aBytes);
// Hexadecimal pairs to bytes; an odd length or a pair that is not hexadecimal raises EAESError.
QByteArray HexToBytes(const QString &aHex);

} // namespace vantora
