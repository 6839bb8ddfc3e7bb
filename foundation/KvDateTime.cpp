/*
 * Treats a moment as a count of days from 30 December 1899 with the time of day as fraction, and
 * converts it to and from Qt dates and text. Whole milliseconds are the common ground: Date and
 * Time both go through ToMSecs, so that they agree on rounding. Format walks a pattern letter by
 * letter, while TryParse reads numbers in the order that the short date format gives. Both take
 * separators and formats from one process-wide store, which SetDateFormats fills.
 */
#include "foundation/KvDateTime.h"

#include "os/Guarded.h"

#include <QLocale>
#include <cmath>

namespace vantora {
namespace {
constexpr qint64 kMsPerDay = 86400000;
const QDate kEpoch(1899, 12, 30);

os::Guarded<TDateFormats> &formatsStore()
{
    static os::Guarded<TDateFormats> f;
    return f;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // Division in C++ rounds toward zero; one is taken off when the signs differ and a rest
    // remains, so -64800000 by 86400000 gives -1 and not 0.
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

TDateFormats DateFormats()
{
    return formatsStore().Get();
}

void SetDateFormats(const TDateFormats &aFormats)
{
    formatsStore().Set(aFormats);
}

qint64 TDateTime::ToMSecs() const
{
    // Past about 270 million years the milliseconds leave 64 bits; only bad data gets there, so
    // it is held at that bound (NaN at day 0) instead of overflowing.
    constexpr double kMaxDays = 1e11;
    // Written with a negation so that NaN, for which the comparison is false, also enters this
    // branch.
    if (!(std::fabs(FValue) < kMaxDays))
        return std::isnan(FValue) ? 0 : qint64(FValue < 0 ? -kMaxDays : kMaxDays) * kMsPerDay;
    const double whole = std::trunc(FValue);
    // The sign belongs to the day alone and the fraction counts forward from its midnight: -1.25
    // is -86400000 + 21600000 = -64800000, that is 06:00 on 29 December 1899. A fraction that
    // rounds up to a full day moves on to the next midnight.
    return qint64(whole) * kMsPerDay + std::llround(std::fabs(FValue - whole) * kMsPerDay);
}

TDateTime TDateTime::FromMSecs(qint64 aMSecs)
{
    const qint64 days = floorDiv(aMSecs, kMsPerDay);
    const double frac = double(aMSecs - days * kMsPerDay) / kMsPerDay;
    // The reverse of ToMSecs: -64800000 is day -1 with 21600000 left, so 0.25 is subtracted and
    // gives -1.25.
    return TDateTime(days >= 0 ? double(days) + frac : double(days) - frac);
}

QDate TDateTime::Date() const
{
    return kEpoch.addDays(floorDiv(ToMSecs(), kMsPerDay));
}

QTime TDateTime::Time() const
{
    const qint64 ms = ToMSecs();
    // Flooring keeps the rest between 0 and 86399999 for moments before day 0 too, which fits an
    // int and QTime.
    return QTime::fromMSecsSinceStartOfDay(int(ms - floorDiv(ms, kMsPerDay) * kMsPerDay));
}

QDateTime TDateTime::ToQDateTime() const
{
    if (IsNull())
        return QDateTime();
    return QDateTime(Date(), Time());
}

TDateTime TDateTime::FromQDateTime(const QDateTime &aValue)
{
    if (!aValue.isValid())
        return TDateTime();
    // The result carries no time zone, so the moment is turned to local time before its fields are
    // taken.
    const QDateTime local = aValue.toLocalTime();
    return FromDate(local.date(), local.time());
}

TDateTime TDateTime::FromDate(const QDate &aDate, const QTime &aTime)
{
    if (!aDate.isValid())
        return TDateTime();
    return FromMSecs(kEpoch.daysTo(aDate) * kMsPerDay + (aTime.isValid() ? aTime.msecsSinceStartOfDay() : 0));
}

TDateTime TDateTime::Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

// ---- formatting -------------------------------------------------------------------------------

namespace {

void appendNum(QString &aOut, int aValue, int aWidth)
{
    QString s = QString::number(aValue);
    // A number wider than aWidth is written in full: 12 with width 1 stays 12.
    if (s.size() < aWidth)
        aOut += QString(aWidth - s.size(), QLatin1Char('0'));
    aOut += s;
}

// Length of the run of aCh (case-insensitive) at aPos.
int runOf(const QString &aFmt, int aPos, QChar aCh)
{
    int n = 0;
    while (aPos + n < aFmt.size() && aFmt[aPos + n].toUpper() == aCh)
        ++n;
    return n;
}

bool startsWithCI(const QString &aFmt, int aPos, const char *aWord)
{
    return aFmt.mid(aPos, int(qstrlen(aWord))).compare(QLatin1String(aWord), Qt::CaseInsensitive) == 0;
}

struct Formatter
{
    QDate date;
    QTime time;
    const TDateFormats *formats = nullptr;
    TDateFormats own;
    int depth = 0;

    const TDateFormats &f()
    {
        if (!formats) {
            // The store is read at the first need and the copy kept, so that one call sees a
            // single set of formats. formats points into this same object, so a Formatter must not
            // be copied once used.
            own = DateFormats();
            formats = &own;
        }
        return *formats;
    }

    void run(const QString &aFmt, QString &aOut)
    {
        if (++depth > 2) // a process format that names itself
            return;
        // The marker usually stands after the hour, so the whole pattern is searched before the
        // first letter is handled. A nested format is searched on its own.
        const bool twelve = aFmt.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                            aFmt.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                            aFmt.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
        QChar last;
        int i = 0;
        while (i < aFmt.size()) {
            const QChar c = aFmt[i];
            QChar tok = c.toUpper();
            // Just letters are remembered, so the colon in hh:mm does not hide the hour: the m
            // after it is read as minutes, whereas in yyyy-mm it is the month.
            if (tok.isLetter() && tok.unicode() < 128) {
                if (tok == QLatin1Char('M') && last == QLatin1Char('H'))
                    tok = QLatin1Char('N');
                last = tok;
            }
            switch (tok.unicode()) {
            case 'Y': {
                const int n = runOf(aFmt, i, QLatin1Char('Y'));
                if (n <= 2)
                    appendNum(aOut, date.year() % 100, 2);
                else
                    appendNum(aOut, date.year(), 4);
                i += n;
                break;
            }
            case 'M': {
                const int n = runOf(aFmt, i, QLatin1Char('M'));
                // Names come from the C locale, thus in English whatever the language of the user.
                if (n >= 4)
                    aOut += QLocale::c().monthName(date.month(), QLocale::LongFormat);
                else if (n == 3)
                    aOut += QLocale::c().monthName(date.month(), QLocale::ShortFormat);
                else
                    appendNum(aOut, date.month(), n);
                i += qMin(n, 4);
                break;
            }
            case 'D': {
                const int n = runOf(aFmt, i, QLatin1Char('D'));
                if (n >= 6)
                    run(f().LongDateFormat, aOut);
                else if (n == 5)
                    run(f().ShortDateFormat, aOut);
                else if (n == 4)
                    aOut += QLocale::c().dayName(date.dayOfWeek(), QLocale::LongFormat);
                else if (n == 3)
                    aOut += QLocale::c().dayName(date.dayOfWeek(), QLocale::ShortFormat);
                else
                    appendNum(aOut, date.day(), n);
                i += qMin(n, 6);
                break;
            }
            case 'H': {
                const int n = qMin(runOf(aFmt, i, QLatin1Char('H')), 2);
                int h = time.hour();
                if (twelve) {
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                appendNum(aOut, h, n);
                i += n;
                break;
            }
            case 'N': {
                const int n = qMin(runOf(aFmt, i, c.toUpper()), 2);
                appendNum(aOut, time.minute(), n);
                i += n;
                break;
            }
            case 'S': {
                const int n = qMin(runOf(aFmt, i, QLatin1Char('S')), 2);
                appendNum(aOut, time.second(), n);
                i += n;
                break;
            }
            case 'Z': {
                const int n = runOf(aFmt, i, QLatin1Char('Z'));
                appendNum(aOut, time.msec(), n >= 3 ? 3 : 1);
                i += n >= 3 ? 3 : 1;
                break;
            }
            case 'T': {
                const int n = qMin(runOf(aFmt, i, QLatin1Char('T')), 2);
                run(n == 2 ? f().LongTimeFormat : f().ShortTimeFormat, aOut);
                i += n;
                break;
            }
            case 'C':
                run(f().ShortDateFormat, aOut);
                // A time of exactly midnight is left out, so a pure date shows without a row of
                // zeros.
                if (time.msecsSinceStartOfDay() != 0) {
                    aOut += QLatin1Char(' ');
                    run(f().LongTimeFormat, aOut);
                }
                ++i;
                break;
            case 'A':
                if (startsWithCI(aFmt, i, "am/pm")) {
                    const bool pm = time.hour() >= 12;
                    // Picks the half that applies, so the case of each half counts by itself:
                    // am/PM gives am before noon and PM from noon on.
                    const QString word = aFmt.mid(pm ? i + 3 : i, 2);
                    aOut += word.at(0).isLower() ? (pm ? QStringLiteral("pm") : QStringLiteral("am"))
                                                 : (pm ? QStringLiteral("PM") : QStringLiteral("AM"));
                    i += 5;
                } else if (startsWithCI(aFmt, i, "a/p")) {
                    const bool lower = c.isLower();
                    const bool pm = time.hour() >= 12;
                    aOut += pm ? (lower ? QLatin1Char('p') : QLatin1Char('P'))
                               : (lower ? QLatin1Char('a') : QLatin1Char('A'));
                    i += 3;
                } else if (startsWithCI(aFmt, i, "ampm")) {
                    aOut += time.hour() >= 12 ? QStringLiteral("PM") : QStringLiteral("AM");
                    i += 4;
                } else {
                    aOut += c;
                    ++i;
                }
                break;
            case '/':
                aOut += f().DateSeparator;
                ++i;
                break;
            case ':':
                aOut += f().TimeSeparator;
                ++i;
                break;
            case '\'':
            case '"': {
                // Runs to the next quote of the same kind, so the other kind may stand inside;
                // without a closing one the rest of the pattern is literal.
                const int end = aFmt.indexOf(c, i + 1);
                const int stop = end < 0 ? aFmt.size() : end;
                aOut += QStringView(aFmt).mid(i + 1, stop - i - 1);
                i = stop + 1;
                break;
            }
            default:
                aOut += c;
                ++i;
            }
        }
        --depth;
    }
};

} // namespace

QString TDateTime::Format(const QString &aFormat) const
{
    Formatter fm;
    fm.date = Date();
    fm.time = Time();
    QString out;
    out.reserve(aFormat.size() + 8);
    fm.run(aFormat.isEmpty() ? QStringLiteral("c") : aFormat, out);
    return out;
}

// ---- parsing ----------------------------------------------------------------------------------

namespace {

// Reads a text from position p. The tests skip blanks first, and those blanks stay skipped when a
// test fails, so a caller that must go back saves p itself. The text is held by reference and has
// to outlive the scanner.
struct Scanner
{
    const QString &s;
    int p = 0;

    void blanks()
    {
        while (p < s.size() && s[p] == QLatin1Char(' '))
            ++p;
    }
    bool number(int &aValue, int &aDigits)
    {
        blanks();
        aDigits = 0;
        qint64 v = 0;
        // Nine digits at most keep the value inside an int; a tenth is left unread for the next
        // step.
        while (p < s.size() && s[p].unicode() >= '0' && s[p].unicode() <= '9' && aDigits < 9) {
            v = v * 10 + (s[p].unicode() - '0');
            ++p;
            ++aDigits;
        }
        aValue = int(v);
        return aDigits > 0;
    }
    bool ch(QChar aCh)
    {
        blanks();
        if (p < s.size() && s[p] == aCh) {
            ++p;
            return true;
        }
        return false;
    }
    bool word(const char *aWord)
    {
        blanks();
        const int n = int(qstrlen(aWord));
        // Matches a prefix: a also fits am, so the longer word has to be tried first.
        if (s.mid(p, n).compare(QLatin1String(aWord), Qt::CaseInsensitive) == 0) {
            p += n;
            return true;
        }
        return false;
    }
    bool atEnd()
    {
        blanks();
        return p >= s.size();
    }
};

// The order of year, month and day in a date format: "YMD", "MDY" or "DMY".
QString dateOrder(const QString &aFormat)
{
    // Collects first appearances: dd/MM/yyyy gives DMY. A format that lacks one of the letters
    // falls back to YMD.
    QString order;
    for (const QChar c : aFormat) {
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('Y') || u == QLatin1Char('M') || u == QLatin1Char('D')) && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("YMD");
}

int fullYear(int aYear, int aDigits)
{
    if (aDigits > 2)
        return aYear;
    // Within fifty years of now, the way the configuration texts of the platform read two digits.
    const int now = QDate::currentDate().year();
    // With 2024 as the current year, 74 gives 2074, while 75 is first 2075, over the limit, and
    // becomes 1975. The second test serves years late in a century: in 2080, 10 becomes 2110.
    int y = (now / 100) * 100 + aYear;
    if (y > now + 50)
        y -= 100;
    else if (y <= now - 50)
        y += 100;
    return y;
}

bool scanDate(Scanner &aSc, const TDateFormats &aFmt, QDate &aDate)
{
    const int start = aSc.p;
    int n[3] = {0, 0, 0}, dg[3] = {0, 0, 0};
    if (!aSc.number(n[0], dg[0]) || !aSc.ch(aFmt.DateSeparator) || !aSc.number(n[1], dg[1])) {
        // Goes back to the start so that TryParse can try the same text as a time.
        aSc.p = start;
        return false;
    }
    int count = 2;
    if (aSc.ch(aFmt.DateSeparator)) {
        if (!aSc.number(n[2], dg[2])) {
            aSc.p = start;
            return false;
        }
        count = 3;
    }
    const QString order = dateOrder(aFmt.ShortDateFormat);
    int y = 0, m = 0, d = 0;
    // Without a year the current one is used, and the format decides which number is the month:
    // 5/6 is 5 June under DMY and 6 May under MDY.
    if (count == 2) {
        y = QDate::currentDate().year();
        if (order.indexOf(QLatin1Char('M')) < order.indexOf(QLatin1Char('D'))) {
            m = n[0];
            d = n[1];
        } else {
            d = n[0];
            m = n[1];
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == QLatin1Char('Y'))
                y = fullYear(n[k], dg[k]);
            else if (order[k] == QLatin1Char('M'))
                m = n[k];
            else
                d = n[k];
        }
    }
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d)) {
        aSc.p = start;
        return false;
    }
    aDate = QDate(y, m, d);
    return true;
}

bool scanTime(Scanner &aSc, const TDateFormats &aFmt, QTime &aTime)
{
    const int start = aSc.p;
    int h = 0, n = 0, s = 0, z = 0, dg = 0;
    bool ok = aSc.number(h, dg);
    if (ok && aSc.ch(aFmt.TimeSeparator)) {
        ok = aSc.number(n, dg);
        if (ok && aSc.ch(aFmt.TimeSeparator)) {
            ok = aSc.number(s, dg);
            if (ok && aSc.ch(QLatin1Char('.')))
                ok = aSc.number(z, dg);
        }
    } else if (ok) {
        // An hour alone needs its half of the day.
        const int keep = aSc.p;
        if (!aSc.word("am") && !aSc.word("pm") && !aSc.word("a") && !aSc.word("p"))
            ok = false;
        // Just a look ahead: the word is put back for the step below, which converts the hour. So
        // 10 is refused and 10 pm accepted.
        aSc.p = keep;
    }
    if (ok) {
        // 12 am becomes 0, 12 pm stays 12 and 1 pm becomes 13; hour 0 and hours above 12 do not go
        // with a half of the day.
        if (aSc.word("am") || aSc.word("a")) {
            if (h == 0 || h > 12)
                ok = false;
            else if (h == 12)
                h = 0;
        } else if (aSc.word("pm") || aSc.word("p")) {
            if (h == 0 || h > 12)
                ok = false;
            else if (h < 12)
                h += 12;
        }
    }
    if (!ok || h > 23 || n > 59 || s > 59 || z > 999) {
        aSc.p = start;
        return false;
    }
    aTime = QTime(h, n, s, z);
    return true;
}

} // namespace

bool TDateTime::TryParse(const QString &aText, TDateTime &aValue)
{
    const TDateFormats fmt = DateFormats();
    Scanner sc{aText};
    QDate date;
    QTime time(0, 0);
    if (scanDate(sc, fmt, date)) {
        if (!sc.atEnd() && !scanTime(sc, fmt, time))
            return false;
    } else {
        // A time alone belongs to day 0, so 12:00 parses as 0.5.
        date = kEpoch;
        if (!scanTime(sc, fmt, time))
            return false;
    }
    // An unread rest refuses the whole text. aValue is written after this last test, so a failed
    // parse leaves it as it was.
    if (!sc.atEnd())
        return false;
    aValue = FromDate(date, time);
    return true;
}

} // namespace vantora
