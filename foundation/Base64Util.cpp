/*
 * Converts bytes and text to Base64 and back; the text forms go through UTF-8 and rest on the byte
 * forms. A failed decode leaves the output bytes empty.
 */
#include "foundation/Base64Util.h"

namespace vantora {

QString Base64EncodeBytes(const QByteArray &aBytes)
{
    return QString::fromLatin1(aBytes.toBase64());
}

bool Base64DecodeBytes(const QString &aBase64, QByteArray &aBytes)
{
    QByteArray in;
    in.reserve(aBase64.size());
    for (const QChar c : aBase64) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(' ') || c == QLatin1Char('\t'))
            continue;
        // Tested before the cast to char, which would cut U+0141 down to 0x41 and let it pass as
        // "A".
        if (c.unicode() > 0x7F) {
            aBytes.clear();
            return false;
        }
        in.append(static_cast<char>(c.unicode()));
    }
    // Qt accepts a missing "=" tail; the encoders this reads always write it.
    if (in.size() % 4 != 0) {
        aBytes.clear();
        return false;
    }
    // Without the abort option Qt would skip characters outside the alphabet instead of reporting
    // them.
    auto r = QByteArray::fromBase64Encoding(in, QByteArray::AbortOnBase64DecodingErrors);
    if (!r) {
        aBytes.clear();
        return false;
    }
    aBytes = std::move(*r);
    return true;
}

QString Base64EncodeText(const QString &aText)
{
    return Base64EncodeBytes(aText.toUtf8());
}

QString Base64DecodeText(const QString &aBase64)
{
    QByteArray bytes;
    if (!Base64DecodeBytes(aBase64, bytes))
        return QString();
    return QString::fromUtf8(bytes);
}

} // namespace vantora
