#pragma once
#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace vantora {

// A local date and time as the day count since 1899-12-30 (the fraction is the time of day);
// 0 means "no date". The value is taken as written: conversions to calendar fields and to texts
// are plain arithmetic and never pass through the machine's time zone.
class TDateTime
{
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double aDays)
        : FValue(aDays)
    {}

    constexpr double Value() const { return FValue; }
    constexpr bool IsNull() const { return FValue == 0; }

    // Milliseconds since 1899-12-30 00:00:00 as written, rounded to the millisecond. Before the
    // epoch the fraction still counts forward from midnight of its day (-1.25 is 1899-12-29 06:00).
    qint64 ToMSecs() const;
    static TDateTime FromMSecs(qint64 aMSecs);
    QDate Date() const;
    QTime Time() const;

    // Local time; an invalid QDateTime for the null date. A time that the machine's zone skips
    // moves with the zone's rules, so texts and timestamps use Date() and Time() instead.
    QDateTime ToQDateTime() const;
    static TDateTime FromQDateTime(const QDateTime &aValue);
    static TDateTime FromDate(const QDate &aDate, const QTime &aTime = QTime(0, 0));
    static TDateTime Now();

    // The date-time format codes of the client's configuration texts (case-insensitive):
    // yy yyyy m mm mmm mmmm d dd ddd dddd ddddd h hh n nn s ss z zzz t tt c am/pm a/p ampm,
    // "m" after "h" is the minute, "/" and ":" are the process-wide separators, quoted text is
    // literal.
    QString Format(const QString &aFormat) const;
    // A date ("2024-1-5"), a date and a time ("2024-01-05 8:03[:09[.250]]") or a time alone,
    // read with the process-wide formats; false for anything else.
    static bool TryParse(const QString &aText, TDateTime &aValue);

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.FValue == b.FValue; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.FValue <=> b.FValue; }

private:
    double FValue = 0;
};

// The process-wide date and time formats that formatting and parsing follow.
struct TDateFormats
{
    QString ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    QString LongDateFormat = QStringLiteral("yyyy-MM-dd");
    QString ShortTimeFormat = QStringLiteral("HH:mm:ss");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
    QChar DateSeparator = QLatin1Char('-');
    QChar TimeSeparator = QLatin1Char(':');
};

TDateFormats DateFormats();
void SetDateFormats(const TDateFormats &aFormats);

} // namespace vantora

Q_DECLARE_METATYPE(vantora::TDateTime)
