/*
 * Turns texts into DES ciphertext and back around DesCrypt, which does the cipher itself.
 * Encryption adjusts line breaks, encodes the text to bytes and encrypts; decryption takes the
 * same steps in reverse order. Key and IV are built from their texts in the same way in both
 * directions, so both sides have to be given the same mode, padding, break settings, encoding and
 * segment. The Base64 pair fixes these settings for its callers.
 */
#include "foundation/KvDES.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/CnXXXCommon.h"

#include <QStringDecoder>

namespace vantora {
namespace {

QByteArray toAscii(const QString &aText)
{
    // One byte for each UTF-16 unit, so the length stays the same and a character beyond U+FFFF
    // gives two question marks.
    QByteArray r(aText.size(), '\0');
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const ushort u = aText[i].unicode();
        r[i] = static_cast<char>(u < 0x80 ? u : '?');
    }
    return r;
}

QByteArray encode(const QString &aText, TDesTextEncoding aEncoding)
{
    switch (aEncoding) {
    case TDesTextEncoding::Ansi:
        return AnsiEncode(aText);
    case TDesTextEncoding::Utf16LE:
        return QByteArray(reinterpret_cast<const char *>(aText.utf16()), aText.size() * 2);
    case TDesTextEncoding::Ascii:
        return toAscii(aText);
    default:
        return aText.toUtf8();
    }
}

// An empty text when the bytes do not decode.
QString decode(QByteArray aBytes, TDesTextEncoding aEncoding)
{
    switch (aEncoding) {
    case TDesTextEncoding::Ansi: {
        QString r;
        AnsiDecodeStrict(aBytes, r);
        return r;
    }
    case TDesTextEncoding::Utf16LE: {
        // An odd count gets a zero byte to complete its last unit.
        if (aBytes.size() % 2 != 0)
            aBytes.append('\0');
        QStringDecoder d(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        QString r = d.decode(aBytes);
        return d.hasError() ? QString() : r;
    }
    case TDesTextEncoding::Ascii: {
        // Bytes from 0x80 up become question marks, so unlike with UTF-8 no input is refused.
        QString r(aBytes.size(), QChar());
        for (qsizetype i = 0; i < aBytes.size(); ++i) {
            const quint8 b = static_cast<quint8>(aBytes[i]);
            r[i] = QChar(b < 0x80 ? b : '?');
        }
        return r;
    }
    default: {
        QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString r = d.decode(aBytes);
        return d.hasError() ? QString() : r;
    }
    }
}

} // namespace

QByteArray DesEncryptText(const QString &aText, const QString &aKey, const QString &aIV, int aMode, int aPadding,
                          int aTextBreaks, int aKeyBreaks, TDesTextEncoding aEncoding, int aSegment)
{
    return DesCrypt(true, encode(DesAdjustLineBreaks(aText, aTextBreaks), aEncoding), aMode, aPadding, toAscii(aIV),
                    encode(DesAdjustLineBreaks(aKey, aKeyBreaks), aEncoding), aSegment);
}

QString DesDecryptText(const QByteArray &aData, const QString &aKey, const QString &aIV, int aMode, int aPadding,
                       int aTextBreaks, int aKeyBreaks, TDesTextEncoding aEncoding, int aSegment)
{
    const QByteArray plain = DesCrypt(false, aData, aMode, aPadding, toAscii(aIV),
                                      encode(DesAdjustLineBreaks(aKey, aKeyBreaks), aEncoding), aSegment);
    return DesAdjustLineBreaks(decode(plain, aEncoding), aTextBreaks);
}

QString DesEncryptToBase64(const QString &aText, const QString &aKey)
{
    // The key text takes two paths: as key it is UTF-8 with adjusted breaks, as IV it goes through
    // toAscii, so é is two bytes in the one and a single ? in the other. DesDecryptFromBase64 has
    // to use the same settings.
    return BytesToBase64(DesEncryptText(TrimText(aText), aKey, aKey, DesCBC, DesPadPKCS5, 1, 1));
}

QString DesDecryptFromBase64(const QString &aBase64, const QString &aKey)
{
    return DesDecryptText(Base64ToBytes(TrimText(aBase64)), aKey, aKey, DesCBC, DesPadPKCS5, 1, 1);
}

} // namespace vantora
