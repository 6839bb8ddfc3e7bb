/*
 * Turns text into AES-ECB ciphertext written as hexadecimal, and back. Encryption adjusts the line
 * breaks, encodes to the ANSI code page, runs the bytes through in-memory streams and prints them
 * as hex; decryption takes the same path backwards. Both build their key in asciiKey, so they must
 * be given the same key, size and line-break code.
 */
#include "foundation/AESAnsiKey.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/ElAES.h"

#include <QBuffer>

namespace vantora {
namespace {

TAESExpandedKey asciiKey(const QString &aKey, int aKeySize, int aKeyBreaks)
{
    static constexpr int sizes[] = {16, 24, 32};
    if (aKeySize < 0 || aKeySize > 2)
        throw EAESError("Invalid key size");
    const int len = sizes[aKeySize];
    const QString key = AesAdjustLineBreaks(aKey, aKeyBreaks);
    quint8 raw[32] = {};
    for (int i = 0; i < len && i < key.size(); ++i) {
        const ushort u = key[i].unicode();
        // A character beyond ASCII becomes one '?' byte, so the key "aé" gives 61 3F and then
        // zeros.
        raw[i] = static_cast<quint8>(u < 0x80 ? u : '?');
    }
    return TAESExpandedKey(raw, len);
}

} // namespace

QString AesEncryptToHex(const QString &aText, const QString &aKey, int aKeySize, int aKeyBreaks, int aTextBreaks)
{
    const TAESExpandedKey key = asciiKey(aKey, aKeySize, aKeyBreaks);
    QByteArray plain = AnsiEncode(AesAdjustLineBreaks(aText, aTextBreaks));
    if (plain.isEmpty())
        return QString();
    QBuffer src(&plain);
    src.open(QIODevice::ReadOnly);
    QByteArray cipher;
    QBuffer dst(&cipher);
    dst.open(QIODevice::WriteOnly);
    AesEcbEncryptStream(src, 0, key, dst);
    return BytesToHex(cipher);
}

QString AesDecryptFromHex(const QString &aHex, const QString &aKey, int aKeySize, int aKeyBreaks, int aTextBreaks)
{
    const TAESExpandedKey key = asciiKey(aKey, aKeySize, aKeyBreaks);
    QByteArray cipher = HexToBytes(aHex);
    QBuffer src(&cipher);
    src.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer dst(&plain);
    dst.open(QIODevice::WriteOnly);
    AesEcbDecryptStream(src, src.size() - src.pos(), key, dst);
    // Line breaks are adjusted last, because that step works on characters and not on code page
    // bytes.
    return AesAdjustLineBreaks(AnsiDecode(plain), aTextBreaks);
}

} // namespace vantora
