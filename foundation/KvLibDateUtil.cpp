/*
 * Converts dates, timestamps and texts for the rest of the client. Dates are handled as written,
 * as milliseconds since 1899-12-30, and BeijingOffset is applied only where a Unix timestamp or a
 * time with a zone is involved. Several date methods build a text and parse it back, returning a
 * fallback date when it does not parse. The text methods are independent of each other apart from
 * pairs that must agree on a layout, such as the name and id columns or the comma-separated lists.
 */
#include "foundation/KvLibDateUtil.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/KvLibUtil.h"
#include "os/DelimitedText.h"
#include "os/Registry.h"
#include "os/TagText.h"

#include <QFile>
#include <QRandomGenerator>
#include <QUuid>

namespace vantora {
namespace {

constexpr qint64 kUnixDays = 25569; // 1970-01-01 as a day count
constexpr qint64 kMsPerDay = 86400000;

// Rounds towards minus infinity where C++ rounds towards zero: -1500 / 1000 is -1 there and -2
// here. Moments before 1970 need this to fall into the right second.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Milliseconds from 1970-01-01 00:00:00 to aDate, both as written.
qint64 unixMSecs(TDateTime aDate)
{
    return aDate.ToMSecs() - kUnixDays * kMsPerDay;
}

// Parsing follows the process-wide formats, so changing those also affects the methods below that
// build a text and read it back.
TDateTime parsedOr(const QString &aText, TDateTime aFallback)
{
    TDateTime v;
    return TDateTime::TryParse(aText, v) ? v : aFallback;
}

TDateTime nowOf(const os::Clock &aClock)
{
    return TDateTime::FromQDateTime(aClock.Now());
}

// The text between two aQuote, each aQuote inside doubled.
void appendQuoted(QString &r, const QString &aText, QChar aQuote)
{
    // With a double quote as aQuote, a"b becomes "a""b".
    r += aQuote;
    for (const QChar c : aText) {
        if (c == aQuote)
            r += aQuote;
        r += c;
    }
    r += aQuote;
}

} // namespace

// ---- dates and timestamps ----------------------------------------------------------------------

void TkvLibDate::SetDateFormat()
{
    SetDateFormats(TDateFormats());
}

bool TkvLibDate::SetSysDateFormat()
{
    const QString key = QStringLiteral("Control Panel\\International");
    const os::RegRoot root = os::RegRoot::CurrentUser;
    // The key is created only when it is absent; if that fails, nothing is written.
    if (!os::Registry::KeyExists(root, key) && !os::Registry::CreateKey(root, key))
        return false;
    const TDateFormats f;
    // The chain stops at the first write that fails, and the values written before it stay in
    // place.
    return os::Registry::WriteValue(root, key, QStringLiteral("sShortDate"),
                                    {os::RegType::String, f.ShortDateFormat}) &&
           os::Registry::WriteValue(root, key, QStringLiteral("sTimeFormat"),
                                    {os::RegType::String, f.LongTimeFormat}) &&
           os::Registry::WriteValue(root, key, QStringLiteral("sShortTime"),
                                    {os::RegType::String, f.ShortTimeFormat}) &&
           os::Registry::WriteValue(root, key, QStringLiteral("sDate"),
                                    {os::RegType::String, QString(f.DateSeparator)}) &&
           os::Registry::WriteValue(root, key, QStringLiteral("sTime"),
                                    {os::RegType::String, QString(f.TimeSeparator)});
}

QString TkvLibDate::GetFormat(TDateTime aDatetime, const QString &aFormat)
{
    return aDatetime.Format(aFormat);
}

// Reads aDate as Beijing clock time, so taking the offset away gives Unix seconds. Milliseconds
// are rounded down, not to the nearest second.
qint64 TkvLibDate::GetDatetimestamp(TDateTime aDate)
{
    return floorDiv(unixMSecs(aDate), 1000) - BeijingOffset;
}

QString TkvLibDate::GetMillTimeStamp(TDateTime aDate)
{
    const qint64 ms = unixMSecs(aDate);
    // The remainder of a floor division lies in 0..999 before 1970 too: -1500 ms is second -2 and
    // 500 ms.
    const qint64 part = ms - floorDiv(ms, 1000) * 1000;
    // The milliseconds are glued on as text and need all three digits: 7 must become "007", or the
    // number would lose two places.
    return QString::number(GetDatetimestamp(aDate)) + QStringLiteral("%1").arg(part, 3, 10, QLatin1Char('0'));
}

TDateTime TkvLibDate::GetDatetime(qint64 aTimestamp)
{
    // The inverse of GetDatetimestamp: the offset goes back on, and the seconds become a fraction
    // of a day after day 25569.
    return TDateTime(double(kUnixDays) + (double(aTimestamp) + double(BeijingOffset)) / 86400.0);
}

TDateTime TkvLibDate::GetMillDatetime(qint64 aTimestamp)
{
    const QString t = QString::number(aTimestamp);
    QString m;
    qint64 seconds = aTimestamp;
    // The digits are split by position: "1700000000123" gives 1700000000 seconds and "123"
    // milliseconds. Up to ten digits are taken as plain seconds.
    if (t.size() > 10) {
        m = t.mid(10, 3);
        seconds = t.left(10).toLongLong();
    }
    const TDateTime d = GetDatetime(seconds);
    // If the joined text does not parse, the date with whole seconds is returned.
    return parsedOr(d.Format(QStringLiteral("yyyy-MM-dd hh:mm:ss.")) + m, d);
}

TDateTime TkvLibDate::GetDatetime(TDateTime aDate, TDateTime aTime)
{
    // The day comes from aDate and the clock time from aTime, without its milliseconds. The
    // fallback is aDate with its own time of day.
    return parsedOr(aDate.Format(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                        aTime.Format(QStringLiteral("HH:mm:ss")),
                    aDate);
}

TDateTime TkvLibDate::GetDatetime(TDateTime aDate, const QString &aTime)
{
    return parsedOr(aDate.Format(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + aTime, aDate);
}

TDateTime TkvLibDate::GetDatetime(const QString &aTime, const os::Clock &aClock)
{
    const TDateTime now = nowOf(aClock);
    // aTime is part of the format, so codes inside it are filled from the current time: "hh:00:00"
    // gives the start of the current hour, while "08:30:00" has no letters and stands for itself.
    return parsedOr(now.Format(QStringLiteral("yyyy-MM-dd ") + aTime), now);
}

namespace {

// The fields of "a<sep>b<sep>c": a field whose separator is missing is empty.
void splitFields(const QString &aPart, QChar aSep, QString &a, QString &b, QString &c)
{
    a.clear();
    b.clear();
    c.clear();
    const int p1 = aPart.indexOf(aSep);
    // With a single separator only the part before it counts only once the second is found; until
    // then all three fields stay empty.
    if (p1 < 0)
        return;
    a = aPart.left(p1);
    const int p2 = aPart.indexOf(aSep, p1 + 1);
    if (p2 < 0)
        return;
    b = aPart.mid(p1 + 1, p2 - p1 - 1);
    c = aPart.mid(p2 + 1);
}

QString padded(const QString &aField, int aWidth)
{
    return aField.size() < aWidth ? QString(aWidth - aField.size(), QLatin1Char('0')) + aField : aField;
}

// Splits an ISO time "10:20:30[.fff][Z|+hh[:mm]|-hh[:mm]]" into the clock time and its offset.
bool splitZone(QString &aTime, int &aOffsetSecs)
{
    if (aTime.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive)) {
        aTime.chop(1);
        aOffsetSecs = 0;
        return true;
    }
    // The last sign is taken as the start of the offset; one at position 0 has no clock time
    // before it and is refused.
    const int sign = qMax(aTime.lastIndexOf(QLatin1Char('+')), aTime.lastIndexOf(QLatin1Char('-')));
    if (sign <= 0)
        return false;
    QString z = aTime.mid(sign + 1);
    z.remove(QLatin1Char(':'));
    bool okH = false, okM = true;
    // The colon is already gone, so "+05:30" and "+0530" both read as 5 and 30, giving 19800
    // seconds. A single digit such as "+8" is refused, and a refusal leaves aTime unchanged.
    const int h = z.left(2).toInt(&okH);
    const int m = z.size() > 2 ? z.mid(2).toInt(&okM) : 0;
    if (!okH || !okM || z.size() < 2)
        return false;
    aOffsetSecs = (h * 3600 + m * 60) * (aTime[sign] == QLatin1Char('-') ? -1 : 1);
    aTime.truncate(sign);
    return true;
}

} // namespace

// Brings a loosely written date to "yyyy-MM-dd HH:mm:ss" by splitting it into six fields and
// padding them. In 2024, "24/1/5 8:03:09" becomes "2024-01-05 08:03:09", and "2024/1/5" gets the
// time 00:00:00.
QString TkvLibDate::GetStdDate(const QString &aWMDate, const os::Clock &aClock)
{
    QString s = aWMDate.trimmed();
    s.replace(QLatin1Char('/'), QLatin1Char('-'));
    QString datePart = s, timePart;
    bool isoForm = false;
    int zone = 0;
    bool hasZone = false;
    const int blank = s.indexOf(QLatin1Char(' '));
    const int t = s.indexOf(QLatin1Char('T'));
    if (blank >= 0) {
        datePart = s.left(blank);
        timePart = s.mid(blank + 1).trimmed();
    } else if (t > 0 && t + 1 < s.size() && s[t - 1].isDigit() && s[t + 1].isDigit()) {
        datePart = s.left(t);
        timePart = s.mid(t + 1);
        isoForm = true;
        // The zone must come off before the fraction is cut: in "10:20:30.5+08:00" cutting at the
        // point first would drop the offset as well.
        hasZone = splitZone(timePart, zone);
        const int dot = timePart.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            timePart.truncate(dot);
        // ISO 8601 may leave out the seconds; the minutes still count.
        if (timePart.count(QLatin1Char(':')) == 1)
            timePart += QLatin1String(":00");
    }
    QString year, month, day, hour, minute, second;
    splitFields(datePart, QLatin1Char('-'), year, month, day);
    splitFields(timePart, QLatin1Char(':'), hour, minute, second);

    if (year.size() < 4) {
        const QString now = QString::number(aClock.Now().date().year());
        // A short year takes its missing leading digits from the current year: "24" in 2024
        // borrows "20".
        year = now.left(4 - year.size()) + year;
    }
    if (month.size() < 2)
        month.prepend(QLatin1Char('0'));
    if (day.size() < 2)
        day.prepend(QLatin1Char('0'));
    const QString result = year + QLatin1Char('-') + month + QLatin1Char('-') + day + QLatin1Char(' ') +
                           padded(hour, 2) + QLatin1Char(':') + padded(minute, 2) + QLatin1Char(':') +
                           padded(second, 2);
    if (isoForm && hasZone) {
        // A moment given with its zone is shown in the platform's own time; read without the
        // machine's zone, so an hour that it skips still reads.
        const QDate d = QDate::fromString(result.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime tm = QTime::fromString(result.mid(11), QStringLiteral("HH:mm:ss"));
        // A text that is no real date or time skips the conversion and is returned as assembled.
        if (d.isValid() && tm.isValid()) {
            // The offset belongs to the source time. With BeijingOffset at 28800,
            // 2024-01-05T20:00:00Z becomes 2024-01-06 04:00:00, so the day can change too.
            const QDateTime at(d, tm, Qt::OffsetFromUTC, zone);
            return at.toOffsetFromUtc(int(BeijingOffset)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
    }
    return result;
}

qint64 TkvLibDate::GetTimestampValue(const QString &aPlatformId, const os::Clock &aClock)
{
    const TDateTime now = nowOf(aClock);
    // This platform gets milliseconds since 1970 on the clock as written, without BeijingOffset;
    // the others get whole seconds with the offset taken off.
    if (aPlatformId == QLatin1String("10"))
        return now.ToMSecs() - parsedOr(QStringLiteral("1970-01-01 00:00:00"), TDateTime(double(kUnixDays))).ToMSecs();
    return GetDatetimestamp(now);
}

QString TkvLibDate::GetTimestamp(const QString &aPlatformId, const os::Clock &aClock)
{
    return QString::number(GetTimestampValue(aPlatformId, aClock));
}

TDateTime TkvLibDate::IniReadDateTime(const QString &aSect, const QString &aName, TDateTime aDefValue,
                                      const QString &aIniFile)
{
    // A missing entry and a blank one both read as empty text and give the default, as does a text
    // that does not parse.
    const QString text = TkvLib::IniRead(aSect, aName, QString(), aIniFile).toString().trimmed();
    if (text.isEmpty())
        return aDefValue;
    return parsedOr(text, aDefValue);
}

// ---- texts ------------------------------------------------------------------------------------

QString TkvLibDate::SqlStr(const QString &aSql)
{
    QString r;
    r.reserve(aSql.size() + 2);
    // AppendSqlStr does the work; this wrapper only adds a log line when characters were dropped.
    if (const qsizetype nuls = AppendSqlStr(r, aSql))
        TkvLib::Log(QStringLiteral("[SQL]文本中的%1个NUL字符已去掉").arg(nuls), true);
    return r;
}

// Appends aText as a quoted SQL literal: O'Brien becomes 'O''Brien'. Unchanged stretches are
// copied in one piece, with from marking the start of the part not yet copied. NUL characters are
// left out, and their number is returned.
qsizetype TkvLibDate::AppendSqlStr(QString &aOut, QStringView aText)
{
    aOut += QLatin1Char('\'');
    qsizetype from = 0, nuls = 0;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        const char16_t c = aText[i].unicode();
        if (QChar::isSurrogate(c)) {
            // A complete pair stays in the current stretch; i skips its second half so that it is
            // not taken for a lone one.
            if (QChar::isHighSurrogate(c) && i + 1 < aText.size() && aText[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            // A lone half: the driver's conversion would end the batch there, inside the literal;
            // the server keeps a unit it cannot hold as '?'.
            aOut.append(aText.mid(from, i - from));
            aOut += QLatin1Char('?');
            from = i + 1;
            continue;
        }
        if (c != u'\'' && c != 0)
            continue;
        // For a quote the stretch includes the quote itself and a second one follows; for a NUL it
        // ends just before the character.
        aOut.append(aText.mid(from, i + (c == 0 ? 0 : 1) - from));
        if (c == 0)
            ++nuls;
        else
            aOut += QLatin1Char('\'');
        from = i + 1;
    }
    aOut.append(aText.mid(from));
    aOut += QLatin1Char('\'');
    return nuls;
}

// Keeps the longest start of the text that fits into aBytes once encoded. With code page 936 and 5
// bytes, three Chinese characters of 2 bytes each are cut to two, since the third would need byte
// 6.
QString TkvLibDate::CodePageLeft(const QString &aText, int aBytes, int aCodePage, bool *aCut)
{
    if (aCut)
        *aCut = false;
    // When even the widest encoding of each unit would fit, the per-unit byte table is not needed.
    if (aText.size() * qsizetype(os::CodePageMaxUnitBytes(aCodePage)) <= aBytes)
        return aText;
    const std::vector<quint8> bytes = os::CodePageUnitBytes(aText, aCodePage);
    qsizetype used = 0, units = 0;
    while (units < aText.size()) {
        // A pair is kept or cut whole.
        const qsizetype n =
            aText[units].isHighSurrogate() && units + 1 < aText.size() && aText[units + 1].isLowSurrogate() ? 2 : 1;
        qsizetype need = bytes[size_t(units)];
        if (n == 2)
            need += bytes[size_t(units) + 1];
        if (used + need > aBytes)
            break;
        used += need;
        units += n;
    }
    if (units == aText.size())
        return aText;
    if (aCut)
        *aCut = true;
    return aText.left(units);
}

QString TkvLibDate::AnsiLeft(const QString &aText, int aBytes, bool *aCut)
{
    return CodePageLeft(aText, aBytes, 936, aCut);
}

QString TkvLibDate::GetTagStr(const QString &aSrc, const QString &aTag1, const QString &aTag2)
{
    return os::TagStr(aSrc, aTag1, aTag2);
}

QString TkvLibDate::GetUrlStrFileName(const QString &aUrl)
{
    const qsizetype slash = aUrl.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    QString name = aUrl.mid(slash + 1).trimmed();
    // For addresses that carry the name in a parameter: "get?file=a.jpg" is reduced to "a.jpg". An
    // address ending in a slash gives an empty name.
    const qsizetype eq = name.lastIndexOf(QLatin1Char('='));
    if (eq >= 0)
        name = name.mid(eq + 1).trimmed();
    return name;
}

QString TkvLibDate::GetCBBNameId(const QString &aName, const QString &aId)
{
    // The id starts at column CBBNameWidth, and GetCBBName and GetCBBId cut by that column. The
    // padding does not shorten a long name, so names must stay below the width for the parts to
    // separate.
    return aName.leftJustified(CBBNameWidth, QLatin1Char(' ')) + aId;
}

QString TkvLibDate::GetCBBName(const QString &aText)
{
    return aText.left(CBBNameWidth).trimmed();
}

QString TkvLibDate::GetCBBId(const QString &aText)
{
    return aText.mid(CBBNameWidth - 1).trimmed();
}

QStringList TkvLibDate::SplitCommaText(const QString &aText)
{
    return os::SplitDelimitedText(aText, QLatin1Char(','));
}

QString TkvLibDate::JoinCommaText(const QStringList &aItems)
{
    QString r;
    for (qsizetype k = 0; k < aItems.size(); ++k) {
        const QString &s = aItems[k];
        if (k > 0)
            r += QLatin1Char(',');
        bool quote = false;
        for (const QChar c : s)
            if (c.unicode() <= ' ' || c == QLatin1Char('"') || c == QLatin1Char(',')) {
                quote = true;
                break;
            }
        if (!quote) {
            r += s;
            continue;
        }
        appendQuoted(r, s, QLatin1Char('"'));
    }
    // Keeps a list of one empty item distinct from an empty list, which gives an empty text.
    if (aItems.size() == 1 && r.isEmpty())
        r = QStringLiteral("\"\"");
    return r;
}

QString TkvLibDate::GetCMDItem(const QString &aCMDText, int aIndex)
{
    const QStringList items = SplitCommaText(aCMDText);
    // The index counts from 0; one outside the list gives an empty text.
    return aIndex >= 0 && aIndex < items.size() ? items[aIndex] : QString();
}

QString TkvLibDate::FillRStr(const QString &aStr, int aLen, char aChar)
{
    const qsizetype n = aLen - aStr.size();
    // Only pads: a text longer than aLen is returned whole, unlike FormatLeft and FormatRight,
    // which force the exact width.
    return n > 0 ? aStr + QString(n, QLatin1Char(aChar)) : aStr;
}

QString TkvLibDate::FillLStr(const QString &aStr, int aLen, char aChar)
{
    const qsizetype n = aLen - aStr.size();
    return n > 0 ? QString(n, QLatin1Char(aChar)) + aStr : aStr;
}

QString TkvLibDate::FormatLeft(const QString &aStr, int aWidth, QChar aChar)
{
    if (aWidth <= 0)
        return QString();
    // Right-aligned, so the end of a long text survives: with width 3, "12345" becomes "345" and
    // "7" filled with zeros becomes "007".
    return aStr.size() >= aWidth ? aStr.right(aWidth) : QString(aWidth - aStr.size(), aChar) + aStr;
}

QString TkvLibDate::FormatRight(const QString &aStr, int aWidth, QChar aChar)
{
    if (aWidth <= 0)
        return QString();
    // Left-aligned, so here the start survives: "12345" with width 3 becomes "123".
    return aStr.size() >= aWidth ? aStr.left(aWidth) : aStr + QString(aWidth - aStr.size(), aChar);
}

QString TkvLibDate::ToBase64(const QString &aData)
{
    return QString::fromLatin1(aData.toUtf8().toBase64());
}

QString TkvLibDate::FoBase64(const QString &aBase64)
{
    return QString::fromUtf8(QByteArray::fromBase64(aBase64.toLatin1()));
}

QString TkvLibDate::GetImgBase64(const QString &aImgFile)
{
    QFile f(aImgFile);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QByteArray b = f.readAll().toBase64();
    b.replace('\r', QByteArray()).replace('\n', QByteArray());
    return QString::fromLatin1(b);
}

QString TkvLibDate::GetImgBytes(const QString &aImgFile)
{
    QFile f(aImgFile);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray b = f.readAll();
    QString r;
    // A byte takes at most three digits and a comma.
    r.reserve(b.size() * 4);
    for (qsizetype i = 0; i < b.size(); ++i) {
        if (i > 0)
            r += QLatin1Char(',');
        // The cast to quint8 keeps bytes from 128 up positive: 0xFF is written as 255 even where
        // char is signed.
        r += QString::number(quint8(b[i]));
    }
    return r;
}

bool TkvLibDate::GetImgFromBytes(const QString &aData, const QString &aImgFile)
{
    QByteArray bytes;
    for (const QString &item : SplitCommaText(aData)) {
        bool ok = false;
        const int v = item.toInt(&ok);
        // An item that is no number is written as 0, and larger values keep only their low byte,
        // so the byte count always matches the item count.
        bytes.append(char(ok ? quint8(v) : 0));
    }
    QFile f(aImgFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write also counts as a failure.
    return f.write(bytes) == bytes.size();
}

// The generator is seeded once for the process; drawing again per call keeps it uniform.
int TkvLibDate::GetRandom(int aMax, int aMin)
{
    if (aMax < 1)
        return 1;
    int r = 0;
    do
        r = int(QRandomGenerator::global()->bounded(aMax)) + 1;
    while (aMin < aMax && r < aMin);
    return r;
}

QString TkvLibDate::GetRandStr(int aStrLen, int aType)
{
    static const QString digits = QStringLiteral("0123456789");
    static const QString lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    static const QString mixed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // Type 1 draws digits, type 2 lower-case letters, and other values draw from all 62 letters
    // and digits.
    const QString &alphabet = aType == 1 ? digits : aType == 2 ? lower : mixed;
    QString r;
    r.reserve(qMax(aStrLen, 0));
    for (int i = 0; i < aStrLen; ++i)
        r += alphabet[int(QRandomGenerator::global()->bounded(int(alphabet.size())))];
    return r;
}

QString TkvLibDate::GetGUID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Writes an amount in Chinese capital numerals, whole part first and then up to three decimals. On
// failure the result is empty and aErro is set. An empty input also gives an empty result but
// leaves aErro untouched, and success does not clear it, so callers should pass it in empty.
QString TkvLibDate::GetRMB(const QString &strRmb, QString &aErro)
{
    const QString s = strRmb.trimmed();
    if (s.isEmpty())
        return QString();
    // A leading zero is accepted only directly before a point: "0.5" passes, "05" and "0" do not.
    if (s[0] == QLatin1Char('.') || (s[0] == QLatin1Char('0') && (s.size() == 1 || s[1] != QLatin1Char('.')))) {
        aErro = QStringLiteral("第1位不能为\"0\"或者是\".\"");
        return QString();
    }
    int dot = -1;
    for (int i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('.')) {
            if (dot >= 0) {
                aErro = QStringLiteral("太多小数点！");
                return QString();
            }
            dot = i;
        } else if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9')) {
            aErro = QStringLiteral("第") + QString::number(i + 1) + QStringLiteral("位包含非数字字符");
            return QString();
        }
    }
    const QString whole = dot < 0 ? s : s.left(dot);
    const QString frac = dot < 0 ? QString() : s.mid(dot + 1);
    // Three decimals match the three entries of units; the next limit, 16 whole digits, matches
    // the four groups of four places.
    if (frac.size() > 3) {
        aErro = QStringLiteral("小数点后位数超过3!");
        return QString();
    }
    if (whole.size() > 16) {
        aErro = QStringLiteral("整数部分位数超过16!");
        return QString();
    }
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString places[4] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"), QStringLiteral("仟")};
    static const QString groups[4] = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("兆")};
    const QChar zero = numerals[0];

    QString r;
    bool zeroPending = false;
    bool groupHasDigit = false;
    const int n = int(whole.size());
    for (int i = 0; i < n; ++i) {
        // The place counted from the right: pos % 4 selects the unit within a group and pos / 4
        // the group.
        const int pos = n - 1 - i;
        const int d = whole[i].unicode() - '0';
        if (d == 0) {
            // A run of zeros is only remembered and written as one zero before the next digit, so
            // trailing zeros vanish: 10050 becomes 壹万零伍拾元.
            zeroPending = !r.isEmpty();
        } else {
            if (zeroPending)
                r += zero;
            zeroPending = false;
            r += numerals[d];
            r += places[pos % 4];
            groupHasDigit = true;
        }
        if (pos % 4 == 0) {
            // A group of four zeros gets no group unit: 100000000 is 壹亿元 without 万.
            if (groupHasDigit)
                r += groups[pos / 4];
            groupHasDigit = false;
        }
    }
    // With a whole part of 0 nothing has been written yet, so the yuan sign is left out and "0.5"
    // becomes 伍角.
    if (!r.isEmpty())
        r += QStringLiteral("元");
    static const QString units[3] = {QStringLiteral("角"), QStringLiteral("分"), QStringLiteral("厘")};
    // Zeros ending the whole part do not carry over: 10.5 is 壹拾元伍角, while 1.05 is 壹元零伍分.
    zeroPending = false;
    for (int i = 0; i < frac.size(); ++i) {
        const int d = frac[i].unicode() - '0';
        if (d == 0) {
            zeroPending = !r.isEmpty();
            continue;
        }
        if (zeroPending)
            r += zero;
        zeroPending = false;
        r += numerals[d];
        r += units[i];
    }
    // Reached for amounts such as "0.00", where no digit was written.
    return r.isEmpty() ? QStringLiteral("零元") : r;
}

QString TkvLibDate::AnsiToUnicode(const QString &aAnsiStr)
{
    QString r;
    r.reserve(aAnsiStr.size() * 6);
    for (const QChar c : aAnsiStr)
        r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return r;
}

QString TkvLibDate::UnicodeToAnsi(const QString &aSubUnicode)
{
    auto isHex = [](QChar h) {
        return (h >= QLatin1Char('0') && h <= QLatin1Char('9')) || (h >= QLatin1Char('a') && h <= QLatin1Char('f')) ||
               (h >= QLatin1Char('A') && h <= QLatin1Char('F'));
    };
    const qsizetype n = aSubUnicode.size();
    QString r;
    r.reserve(n);
    for (qsizetype i = 0; i < n;) {
        // The length test comes before the look-ahead, so an escape cut off at the end is not read
        // past the text. Anything that is not a full escape with a lower-case u is copied
        // unchanged.
        if (aSubUnicode[i] == QLatin1Char('\\') && i + 6 <= n && aSubUnicode[i + 1] == QLatin1Char('u') &&
            isHex(aSubUnicode[i + 2]) && isHex(aSubUnicode[i + 3]) && isHex(aSubUnicode[i + 4]) &&
            isHex(aSubUnicode[i + 5])) {
            r += QChar(ushort(aSubUnicode.mid(i + 2, 4).toUShort(nullptr, 16)));
            i += 6;
            continue;
        }
        r += aSubUnicode[i++];
    }
    return r;
}

} // namespace vantora
