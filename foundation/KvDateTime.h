#pragma once
#include <QDateTime>
#include <QMetaType>

namespace vantora {

// A local date and time as the day count since 1899-12-30 (the fraction is the time of day);
// 0 means "no date".
class TDateTime
{
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double aDays)
        : FValue(aDays)
    {}

    constexpr double Value() const { return FValue; }
    constexpr bool IsNull() const { return FValue == 0; }

    // Local time; an invalid QDateTime for the null date.
    QDateTime ToQDateTime() const;
    static TDateTime FromQDateTime(const QDateTime &aValue);
    static TDateTime FromDate(const QDate &aDate, const QTime &aTime = QTime(0, 0));
    static TDateTime Now();

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.FValue == b.FValue; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.FValue <=> b.FValue; }

private:
    double FValue = 0;
};

} // namespace vantora

Q_DECLARE_METATYPE(vantora::TDateTime)
