/*
 * Expands a format text against a list of variants in one left-to-right scan. Plain characters are
 * copied, and a percent sign starts a specifier whose index, width, precision and type letter are
 * read in that order. One running argument position is shared by specifiers and "*", so the order
 * of reading decides which argument goes where. The type letter is checked against the kind of the
 * variant before a small helper turns the value into digits, and padding to the width comes last.
 * A bad specifier or an unsuitable argument leaves through one exception, so no partial text is
 * returned.
 */
#include "foundation/KvFormatUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vantora {
namespace {

// The message quotes the entire format text, not just the specifier that failed.
[[noreturn]] void invalid(const QString &aFormat)
{
    throw std::invalid_argument(
        (QStringLiteral("Format '") + aFormat + QStringLiteral("' invalid or incompatible with argument"))
            .toStdString());
}

bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Integers count as floats too, so f with the integer 5 gives "5.00". The reverse does not hold: d
// refuses a double.
bool isFloat(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || isIntegral(v);
}

bool isText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray || v.typeId() == QMetaType::QChar;
}

// Digits of an integer, at least aPrecision of them, the sign in front.
QString withLeastDigits(QString aDigits, bool aNegative, int aPrecision)
{
    // An absent precision arrives as -1 and adds no zeros. The sign is not counted: -7 with
    // precision 4 becomes "-0007".
    if (aDigits.size() < aPrecision)
        aDigits.prepend(QString(aPrecision - aDigits.size(), QLatin1Char('0')));
    return aNegative ? QLatin1Char('-') + aDigits : aDigits;
}

QString thousands(const QString &aFixed)
{
    // The sign is set aside so that no comma can follow it: "-123456.78" becomes "-123,456.78",
    // not "-,123,456.78".
    const bool negative = aFixed.startsWith(QLatin1Char('-'));
    QString digits = negative ? aFixed.mid(1) : aFixed;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? digits : digits.left(point);
    const QString frac = point < 0 ? QString() : digits.mid(point);
    // Going from right to left keeps the remaining positions valid after an insert: "1234567"
    // takes a comma at 4, then at 1, giving "1,234,567".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return (negative ? QStringLiteral("-") : QString()) + whole + frac;
}

// "d.dddE+ddd" with aDigits significant digits.
QString scientific(double aValue, int aDigits)
{
    // Qt counts the decimals after the point, while aDigits also counts the digit before it, hence
    // the minus one: 1250 with 3 digits gives "1.25E+03" here and "1.25E+003" at the end.
    QString s = QString::number(aValue, 'e', qMax(aDigits, 1) - 1).toUpper();
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    QString exp = s.mid(e + 2);
    while (exp.size() < 3)
        exp.prepend(QLatin1Char('0'));
    return s.left(e + 2) + exp;
}

QString withoutTrailingZeros(QString aNumber)
{
    // Without a point the zeros belong to the value, so "100" must stay whole.
    if (aNumber.contains(QLatin1Char('.'))) {
        while (aNumber.endsWith(QLatin1Char('0')))
            aNumber.chop(1);
        if (aNumber.endsWith(QLatin1Char('.')))
            aNumber.chop(1);
    }
    return aNumber;
}

// Fixed while the whole digits fit the precision and the value is at least 0.00001, else
// scientific with the shortest exponent; no trailing zeros.
QString general(double aValue, int aDigits)
{
    if (aDigits <= 0 || aDigits > 15)
        aDigits = 15;
    // Negative zero also compares equal to 0 and so loses its sign here.
    if (aValue == 0)
        return QStringLiteral("0");
    // The exponent after rounding to the precision, read from the scientific form.
    const QString sci = QString::number(aValue, 'e', aDigits - 1).toUpper();
    // Rounding can raise the exponent: 99.9 with 2 digits becomes "1.0E+02", so the exponent is 2,
    // no longer fits, and the result is "1E2".
    const qsizetype e = sci.indexOf(QLatin1Char('E'));
    const int exponent = sci.mid(e + 1).toInt();
    if (exponent < -5 || exponent >= aDigits) {
        QString exp = QString::number(std::abs(exponent));
        return withoutTrailingZeros(sci.left(e)) + QLatin1Char('E') + (exponent < 0 ? QStringLiteral("-") : QString()) +
               exp;
    }
    // The decimals are what the whole digits leave over: 1234.5 with 6 digits has exponent 3, so 2
    // decimals give "1234.50", trimmed to "1234.5".
    return withoutTrailingZeros(QString::number(aValue, 'f', qMax(aDigits - 1 - exponent, 0)));
}

} // namespace

QString FormatText(const QString &aFormat, const QVariantList &aArgs)
{
    QString out;
    // The position of the next argument. An index moves it for the specifiers that follow as well:
    // "%1:s %s" takes arguments 1 and 2, counted from 0.
    int next = 0;
    const qsizetype n = aFormat.size();
    const auto arg = [&](int aIndex) -> const QVariant & {
        if (aIndex < 0 || aIndex >= aArgs.size())
            invalid(aFormat);
        return aArgs[aIndex];
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = aFormat[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= n)
            invalid(aFormat);
        if (aFormat[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // A number of the specifier: digits, or "*" for the next argument; -1 when absent.
        const auto number = [&]() -> int {
            if (i < n && aFormat[i] == QLatin1Char('*')) {
                ++i;
                const QVariant &v = arg(next++);
                if (!isIntegral(v))
                    invalid(aFormat);
                return int(v.toLongLong());
            }
            int value = -1;
            while (i < n && aFormat[i].isDigit() && aFormat[i].unicode() < 128) {
                value = (value < 0 ? 0 : value) * 10 + (aFormat[i].unicode() - '0');
                // The limit stops the number before it can overflow an int or ask for enormous
                // padding.
                if (value > 100000)
                    invalid(aFormat);
                ++i;
            }
            return value;
        };
        // This first number may be an index or a width; only a following colon tells. In "%1:5d"
        // the 1 becomes the index and the width is read again as 5.
        int width = number();
        if (i < n && aFormat[i] == QLatin1Char(':')) {
            next = qMax(width, 0);
            ++i;
            width = -1;
        }
        bool left = false;
        if (i < n && aFormat[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        if (width < 0)
            width = number();
        int precision = -1;
        if (i < n && aFormat[i] == QLatin1Char('.')) {
            ++i;
            // A point without digits means precision 0, which differs from no point at all (-1,
            // the default of the type).
            precision = qMax(number(), 0);
        }
        if (i >= n)
            invalid(aFormat);
        // The value is taken after the "*" numbers: "%*.*f" with 8, 2 and 3.14159 uses the first
        // two as width and precision.
        const QVariant &v = arg(next++);
        const char16_t lower = aFormat[i].toLower().unicode();
        const char type = lower < 128 ? char(lower) : 0;
        // strchr also finds the terminating zero of its list, so a non-ASCII letter, mapped to
        // type 0, would pass as "dux"; the separate test for 0 below refuses it.
        const bool fits = std::strchr("dux", type)     ? isIntegral(v)
                          : std::strchr("efgnm", type) ? isFloat(v)
                          : type == 's'                ? isText(v)
                                                       : false;
        if (!fits || type == 0)
            invalid(aFormat);
        // A negative 32-bit argument counts from 2^32 for u and x, as the runtime reads its bits.
        const bool narrow =
            v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Short || v.typeId() == QMetaType::Long;
        const auto unsignedText = [&](int aBase) {
            // The Int -1 gives "FFFFFFFF" in base 16, while a LongLong -1 gives sixteen F.
            const QString digits =
                narrow ? QString::number(quint32(v.toInt()), aBase) : QString::number(quint64(v.toLongLong()), aBase);
            return withLeastDigits(digits.toUpper(), false, precision);
        };
        const auto fixed = [&] {
            return QString::number(v.toDouble(), 'f', precision < 0 ? 2 : qMin(precision, 18));
        };
        QString text;
        switch (type) {
        case 'd':
            // Values from 2^63 up would turn negative through toLongLong, so unsigned 64-bit
            // arguments have their own branch.
            if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
                text = withLeastDigits(QString::number(v.toULongLong()), false, precision);
            } else {
                const QString digits = QString::number(v.toLongLong());
                // The sign is cut from the text instead of negating the number, because the lowest
                // 64-bit value has no positive counterpart.
                const bool negative = digits.startsWith(QLatin1Char('-'));
                text = withLeastDigits(negative ? digits.mid(1) : digits, negative, precision);
            }
            break;
        case 'u':
            text = unsignedText(10);
            break;
        case 'x':
            text = unsignedText(16);
            break;
        case 'e':
            text = scientific(v.toDouble(), precision < 0 ? 15 : precision);
            break;
        case 'f':
            text = fixed();
            break;
        case 'g':
            text = general(v.toDouble(), precision < 0 ? 15 : precision);
            break;
        case 'n':
            text = thousands(fixed());
            break;
        case 'm':
            text = QStringLiteral("¥") + thousands(fixed());
            break;
        default: // 's'
            text = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
            if (precision >= 0)
                text.truncate(precision);
            break;
        }
        // The width is a minimum: longer text is not cut, and the absent width -1 adds nothing.
        if (text.size() < width) {
            const QString pad(width - text.size(), QLatin1Char(' '));
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

} // namespace vantora
