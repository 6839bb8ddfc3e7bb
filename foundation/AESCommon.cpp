/*
 * Line-break and hexadecimal conversions on text, used around AES encryption. Each replacement of
 * line breaks starts from the unified LF form, and bad hexadecimal text raises EAESError instead
 * of giving partial bytes.
 */
#include "foundation/AESCommon.h"

#include "foundation/ElAES.h"
#include "os/HexDigit.h"

namespace vantora {

QString UnifyLineBreaks(const QString &aText)
{
    if (!aText.contains(QLatin1Char('\r')) && !aText.contains(QLatin1Char('\n')))
        return aText;
    QString r;
    r.reserve(aText.size());
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const QChar c = aText[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Only the opposite character completes a pair, so CR LF counts as one break while LF
            // LF stays two.
            const QChar pair = c == QLatin1Char('\r') ? QLatin1Char('\n') : QLatin1Char('\r');
            if (i + 1 < aText.size() && aText[i + 1] == pair)
                ++i;
            r += QLatin1Char('\n');
        } else {
            r += c;
        }
    }
    return r;
}

namespace {
QString replaceLF(const QString &aText, const QString &aBy)
{
    // Unifying first means that a CR LF in the text is replaced once, not once for each of its two
    // characters.
    QString r = UnifyLineBreaks(aText);
    r.replace(QLatin1Char('\n'), aBy);
    return r;
}
} // namespace

QString AesAdjustLineBreaks(const QString &aText, int aCode)
{
    switch (aCode) {
    case 0:
        return replaceLF(aText, QStringLiteral("\r\n"));
    case 1:
    case 4:
        return UnifyLineBreaks(aText);
    case 2:
        return replaceLF(aText, QStringLiteral("\r"));
    case 3:
        return replaceLF(aText, QString());
    default:
        return aText;
    }
}

QString BytesToHex(const QByteArray &aBytes)
{
    return QString::fromLatin1(aBytes.toHex().toUpper());
}

QByteArray HexToBytes(const QString &aHex)
{
    // Checked first, because the halved size below would silently drop an odd last digit.
    if (aHex.size() % 2 != 0)
        throw EAESError("Invalid hexadecimal text");
    auto digit = [](QChar c) -> int {
        const int v = os::HexDigitValue(c);
        if (v < 0)
            throw EAESError("Invalid hexadecimal text");
        return v;
    };
    QByteArray r(aHex.size() / 2, '\0');
    // "4F" gives 4 * 16 + 15 = 79.
    for (qsizetype i = 0; i < r.size(); ++i)
        r[i] = static_cast<char>(digit(aHex[2 * i]) * 16 + digit(aHex[2 * i + 1]));
    return r;
}

} // namespace vantora
