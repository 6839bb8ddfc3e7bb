#pragma once
#include <QByteArray>
#include <QString>

namespace vantora {

// Standard Base64 (RFC 4648 alphabet, "=" padding) of the UTF-8 bytes of aText, on one line.
QString Base64EncodeText(const QString &aText);
// aBase64 decoded and read as UTF-8; a text that is not Base64 gives an empty result.
QString Base64DecodeText(const QString &aBase64);

// The byte forms behind the text forms. Line breaks and blanks inside the Base64 text are
// skipped; any other character outside the alphabet, or a wrong length, makes it false.
QString Base64EncodeBytes(const QByteArray &aBytes);
bool Base64DecodeBytes(const QString &aBase64, QByteArray &aBytes);

} // namespace vantora
