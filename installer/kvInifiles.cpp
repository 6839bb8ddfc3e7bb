/*
 * Turns integers, booleans, dates, floats and byte streams into INI text and back, and stores that
 * text in an ANSI profile file. The typed methods of TCustomIniFile go through the virtual
 * ReadString and WriteString, so the length cut and the line-break check of TIniFile apply to them
 * too. TIniFile keeps only the file name and opens a new profile object for each call. Date and
 * time texts depend on the shared FormatSettings, so a value reads back only under a format that
 * matches the one it was written with.
 */
#include "installer/kvInifiles.h"

#include "os/HexDigit.h"
#include "os/IniFile.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <cmath>
#include <cstdint>

namespace mirnel {

namespace {

// Day 0 of TDateTime; 2.0 is therefore 1900-01-01.
const QDate KEpoch(1899, 12, 30);
constexpr qint64 KMsPerDay = 24LL * 60 * 60 * 1000;

os::IniFile profile(const QString &aFileName)
{
    return os::IniFile(aFileName, os::IniFile::Encoding::Ansi);
}

[[noreturn]] void raiseWrite(const QString &aFileName)
{
    throw EIniFileException(QStringLiteral("Unable to write to %1").arg(aFileName));
}

bool hasLineBreak(const QString &aText)
{
    return aText.contains(QLatin1Char('\n')) || aText.contains(QLatin1Char('\r'));
}

// Truncates toward zero, so the day of a negative value is its whole part: -1.25 gives 1899-12-29,
// not the day before.
QDate dateOf(TDateTime aValue)
{
    return KEpoch.addDays(static_cast<qint64>(std::trunc(aValue)));
}

// The fraction counts by magnitude on both sides of the epoch: 0.25 and -1.25 both give 06:00.
QTime timeOf(TDateTime aValue)
{
    const double frac = std::fabs(aValue - std::trunc(aValue));
    qint64 ms = std::llround(frac * KMsPerDay);
    // A fraction just below 1 can round up to a full day, which QTime cannot hold; it stays at
    // 23:59:59.999 instead of moving the date.
    if (ms >= KMsPerDay)
        ms = KMsPerDay - 1;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

// The inverse of dateOf and timeOf. Before the epoch the time is subtracted: 1899-12-29 06:00 is
// -1 - 0.25 = -1.25; adding it would give -0.75, which dateOf places on day 0.
TDateTime fromParts(const QDate &aDate, const QTime &aTime)
{
    const double days = static_cast<double>(KEpoch.daysTo(aDate));
    const double frac = static_cast<double>(aTime.msecsSinceStartOfDay()) / KMsPerDay;
    return days < 0 ? days - frac : days + frac;
}

// aDate is overwritten even on failure, then with an invalid date.
bool parseDate(const QString &aText, QDate &aDate)
{
    aDate = QDate::fromString(aText.trimmed(), FormatSettings().ShortDateFormat);
    return aDate.isValid();
}

bool parseTime(const QString &aText, QTime &aTime)
{
    aTime = QTime::fromString(aText.trimmed(), FormatSettings().LongTimeFormat);
    return aTime.isValid();
}

} // namespace

// One mutable instance for the process, made on first use; a change affects every later read and
// write of dates and times.
TFormatSettings &FormatSettings()
{
    static TFormatSettings s;
    return s;
}

// aValue is set only on success, so a caller's preset survives a text that is refused.
bool StrToIntValue(const QString &aText, int &aValue)
{
    qsizetype i = 0;
    while (i < aText.size() && aText[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < aText.size() && (aText[i] == QLatin1Char('-') || aText[i] == QLatin1Char('+'))) {
        negative = aText[i] == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < aText.size() &&
        (aText[i] == QLatin1Char('$') || aText[i] == QLatin1Char('x') || aText[i] == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < aText.size() && aText[i] == QLatin1Char('0') &&
               (aText[i + 1] == QLatin1Char('x') || aText[i + 1] == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // A sign or prefix without digits, such as "-" or "$", is no number; neither is an empty text.
    if (i >= aText.size())
        return false;
    // The range is checked after each digit, so v is at most 32 bits wide before the next
    // multiplication and cannot wrap in 64.
    quint64 v = 0;
    for (; i < aText.size(); ++i) {
        const int d = os::HexDigitValue(aText[i]);
        if (d < 0 || (!hex && d > 9))
            return false;
        v = v * (hex ? 16 : 10) + static_cast<quint64>(d);
        // Hexadecimal texts may fill all 32 bits; decimal ones must fit a signed value.
        if (v > (hex ? quint64(UINT32_MAX) : quint64(INT32_MAX) + (negative ? 1 : 0)))
            return false;
    }
    // The 32 bits are taken as a signed pattern: "$FFFFFFFF" gives -1. The negation is done
    // unsigned because "-$80000000" would overflow an int.
    if (hex) {
        const int bits = static_cast<int>(static_cast<quint32>(v));
        aValue = negative ? static_cast<int>(0u - static_cast<quint32>(bits)) : bits;
    } else {
        // Widened before negating, since "-2147483648" leaves v at 2147483648, one above the
        // largest int.
        aValue = negative ? static_cast<int>(-static_cast<qint64>(v)) : static_cast<int>(v);
    }
    return true;
}

// A missing key reads as an empty text, which does not parse and so gives aDefault.
int TCustomIniFile::ReadInteger(const QString &aSection, const QString &aIdent, int aDefault) const
{
    QString text = ReadString(aSection, aIdent, QString());
    if (text.size() > 2 && text[0] == QLatin1Char('0') && (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X')))
        text = QLatin1Char('$') + text.mid(2);
    int v = 0;
    return StrToIntValue(text, v) ? v : aDefault;
}

void TCustomIniFile::WriteInteger(const QString &aSection, const QString &aIdent, int aValue)
{
    WriteString(aSection, aIdent, QString::number(aValue));
}

// Any non-zero number is true; words such as "true" are not numbers and give aDefault.
bool TCustomIniFile::ReadBool(const QString &aSection, const QString &aIdent, bool aDefault) const
{
    return ReadInteger(aSection, aIdent, aDefault ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString &aSection, const QString &aIdent, bool aValue)
{
    WriteString(aSection, aIdent, aValue ? QStringLiteral("1") : QStringLiteral("0"));
}

int TCustomIniFile::ReadBinaryStream(const QString &aSection, const QString &aIdent, QIODevice &aStream) const
{
    const QString text = ReadString(aSection, aIdent, QString());
    QByteArray bytes;
    // An odd last digit is ignored: "4A4B5" yields the two bytes 4A and 4B.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int hi = os::HexDigitValue(text[i]);
        const int lo = os::HexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes.append(static_cast<char>(hi * 16 + lo));
    }
    if (bytes.isEmpty())
        return 0;
    // A failed write returns -1 and is reported as 0 bytes, the same as an empty value.
    const qint64 n = aStream.write(bytes);
    return n < 0 ? 0 : static_cast<int>(n);
}

TDateTime TCustomIniFile::ReadDate(const QString &aSection, const QString &aIdent, TDateTime aDefault) const
{
    QDate d;
    return parseDate(ReadString(aSection, aIdent, QString()), d) ? fromParts(d, QTime(0, 0)) : aDefault;
}

TDateTime TCustomIniFile::ReadDateTime(const QString &aSection, const QString &aIdent, TDateTime aDefault) const
{
    const QString text = ReadString(aSection, aIdent, QString()).trimmed();
    // The date alone, or the date, a blank and the time.
    QDate d;
    if (parseDate(text, d))
        return fromParts(d, QTime(0, 0));
    // The split is at the first blank, so a date format that itself holds a blank cannot be read
    // together with a time. A good date with a bad time gives aDefault, not the date.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    QTime t;
    if (blank > 0 && parseDate(text.left(blank), d) && parseTime(text.mid(blank + 1), t))
        return fromParts(d, t);
    return aDefault;
}

// The C locale keeps the decimal point a "." whatever the user's locale; WriteFloat does the same.
double TCustomIniFile::ReadFloat(const QString &aSection, const QString &aIdent, double aDefault) const
{
    bool ok = false;
    const double v = QLocale::c().toDouble(ReadString(aSection, aIdent, QString()).trimmed(), &ok);
    return ok ? v : aDefault;
}

TDateTime TCustomIniFile::ReadTime(const QString &aSection, const QString &aIdent, TDateTime aDefault) const
{
    QTime t;
    // Using the epoch as the date adds zero days, leaving the bare fraction: "06:00:00" gives
    // 0.25.
    return parseTime(ReadString(aSection, aIdent, QString()), t) ? fromParts(KEpoch, t) : aDefault;
}

// Reads from the current position and leaves the stream at its end; a caller that wants the whole
// content must rewind first.
void TCustomIniFile::WriteBinaryStream(const QString &aSection, const QString &aIdent, QIODevice &aStream)
{
    WriteString(aSection, aIdent, QString::fromLatin1(aStream.readAll().toHex().toUpper()));
}

void TCustomIniFile::WriteDate(const QString &aSection, const QString &aIdent, TDateTime aValue)
{
    WriteString(aSection, aIdent, dateOf(aValue).toString(FormatSettings().ShortDateFormat));
}

void TCustomIniFile::WriteDateTime(const QString &aSection, const QString &aIdent, TDateTime aValue)
{
    // Midnight is written as the date alone.
    QString text = dateOf(aValue).toString(FormatSettings().ShortDateFormat);
    const QTime t = timeOf(aValue);
    // Compared in milliseconds: half a second past midnight still writes a time, "00:00:00" in the
    // default format, which drops the fraction.
    if (t != QTime(0, 0))
        text += QLatin1Char(' ') + t.toString(FormatSettings().LongTimeFormat);
    WriteString(aSection, aIdent, text);
}

void TCustomIniFile::WriteFloat(const QString &aSection, const QString &aIdent, double aValue)
{
    // Fifteen significant digits; a double that needs more comes back slightly different.
    WriteString(aSection, aIdent, QLocale::c().toString(aValue, 'g', 15));
}

void TCustomIniFile::WriteTime(const QString &aSection, const QString &aIdent, TDateTime aValue)
{
    WriteString(aSection, aIdent, timeOf(aValue).toString(FormatSettings().LongTimeFormat));
}

TIniFile::~TIniFile()
{
    UpdateFile();
}

QString TIniFile::ReadString(const QString &aSection, const QString &aIdent, const QString &aDefault) const
{
    return profile(FFileName).ReadString(aSection, aIdent, aDefault).left(MaxValueLength);
}

void TIniFile::WriteString(const QString &aSection, const QString &aIdent, const QString &aValue)
{
    // Checked before the file is touched. The exception is the same as for a failed write, so
    // callers cannot tell the two apart.
    if (hasLineBreak(aSection) || hasLineBreak(aIdent) || hasLineBreak(aValue))
        raiseWrite(FFileName);
    if (!profile(FFileName).WriteString(aSection, aIdent, aValue))
        raiseWrite(FFileName);
}

void TIniFile::ReadSection(const QString &aSection, QStringList &aStrings) const
{
    aStrings = profile(FFileName).ReadSection(aSection);
}

void TIniFile::ReadSections(QStringList &aStrings) const
{
    aStrings = profile(FFileName).ReadSections();
}

void TIniFile::ReadSectionValues(const QString &aSection, QStringList &aStrings) const
{
    // One read of the file; a name that occurs twice shows the first value each time, as a
    // lookup of that name would.
    const auto pairs = profile(FFileName).ReadSectionPairs(aSection);
    // Keyed by case-folded name, so "A=1" followed by "a=2" is listed as "A=1" and "a=1": each
    // entry keeps its own spelling but takes the first value.
    QHash<QString, QString> first;
    for (const auto &p : pairs)
        if (!first.contains(p.first.toCaseFolded()))
            first.insert(p.first.toCaseFolded(), p.second);
    QStringList values;
    values.reserve(pairs.size());
    // The cut applies to the value alone, as in ReadString, so the whole entry may be longer than
    // MaxValueLength.
    for (const auto &p : pairs)
        values << p.first + QLatin1Char('=') + first.value(p.first.toCaseFolded()).left(MaxValueLength);
    aStrings = values;
}

void TIniFile::EraseSection(const QString &aSection)
{
    if (!profile(FFileName).EraseSection(aSection))
        raiseWrite(FFileName);
}

void TIniFile::DeleteKey(const QString &aSection, const QString &aIdent)
{
    // The result is dropped on purpose of the class's contract: a caller that must know whether
    // the key is gone has to read it again.
    profile(FFileName).DeleteKey(aSection, aIdent);
}

} // namespace mirnel
