/*
 * Serves the DES engine with small byte and text helpers: an 8-byte shift register, Base64 whose
 * decoding failure surfaces as the engine's own error type, and clean-up of line breaks and outer
 * blanks.
 */
#include "foundation/CnXXXCommon.h"

#include "foundation/AESCommon.h"
#include "foundation/Base64Util.h"
#include "foundation/CSharpJavaDES.h"

#include <cstring>

namespace vantora {

void ShiftRegisterIn(quint8 *aRegister, const quint8 *aIn, int aCount)
{
    if (aCount >= 8) {
        std::memcpy(aRegister, aIn, 8);
        return;
    }
    // memmove, because the two ranges overlap. With aCount 3, bytes 3 to 7 move to 0 to 4 and the
    // three new bytes land at 5 to 7.
    std::memmove(aRegister, aRegister + aCount, static_cast<size_t>(8 - aCount));
    std::memcpy(aRegister + 8 - aCount, aIn, static_cast<size_t>(aCount));
}

QString BytesToBase64(const QByteArray &aBytes)
{
    return Base64EncodeBytes(aBytes);
}

QByteArray Base64ToBytes(const QString &aBase64)
{
    QByteArray r;
    if (!Base64DecodeBytes(aBase64, r))
        throw EDesError("Invalid Base64 text");
    return r;
}

QString DesAdjustLineBreaks(const QString &aText, int aCode)
{
    static const QString breaks[] = {QString(), QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                                     QString()};
    if (aCode < 1 || aCode > 4)
        return aText;
    QString r = UnifyLineBreaks(aText);
    // Code 2 is finished once the breaks are unified to LF; code 4 picks the empty entry, so each
    // break disappears.
    if (aCode != 2)
        r.replace(QLatin1Char('\n'), breaks[aCode]);
    return r;
}

QString TrimText(const QString &aText)
{
    qsizetype b = 0;
    qsizetype e = aText.size();
    while (b < e && aText[b].unicode() <= ' ')
        ++b;
    while (e > b && aText[e - 1].unicode() <= ' ')
        --e;
    return aText.mid(b, e - b);
}

} // namespace vantora
