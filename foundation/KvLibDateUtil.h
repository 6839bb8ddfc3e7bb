#pragma once
#include "foundation/KvDateTime.h"
#include "os/Clock.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vantora {

// The part of TkvLib that holds dates, Unix timestamps and texts; use it through TkvLib.
//
// The platform's timestamps are Beijing time: a local date-time is taken as UTC+8 and converted
// with the fixed offset of 28800 seconds, whatever the machine's zone.
class TkvLibDate
{
public:
    TkvLibDate() = delete;

    static constexpr qint64 BeijingOffset = 28800;
    static constexpr int CBBNameWidth = 200;

    // ---- dates and timestamps ----

    // Date "yyyy-MM-dd", time "HH:mm:ss", separators "-" and ":" for the whole process.
    static void SetDateFormat();
    // Writes the same formats as the user's regional settings (the registry's International key).
    static bool SetSysDateFormat();

    static QString GetFormat(TDateTime aDatetime, const QString &aFormat);
    // Whole seconds from 1970-01-01 00:00:00 to aDate as written, minus 28800.
    static qint64 GetDatetimestamp(TDateTime aDate);
    // GetDatetimestamp followed by the three millisecond digits of aDate.
    static QString GetMillTimeStamp(TDateTime aDate);
    static TDateTime GetDatetime(qint64 aTimestamp);
    // A 13-digit millisecond timestamp keeps its milliseconds; a 10-digit one gives whole seconds.
    static TDateTime GetMillDatetime(qint64 aTimestamp);
    // The day of aDate at the time of aTime (to the second); aDate when that does not read back.
    static TDateTime GetDatetime(TDateTime aDate, TDateTime aTime);
    static TDateTime GetDatetime(TDateTime aDate, const QString &aTime);
    // Today formatted with "yyyy-MM-dd " + aTime, read back; now when it does not read.
    static TDateTime GetDatetime(const QString &aTime, const os::Clock &aClock = os::Clock::System());
    // A platform date-time text as "yyyy-MM-dd HH:mm:ss".
    static QString GetStdDate(const QString &aWMDate, const os::Clock &aClock = os::Clock::System());
    // Plat id "10": local milliseconds since 1970-01-01 00:00:00; others GetDatetimestamp of now.
    static qint64 GetTimestampValue(const QString &aPlatformId, const os::Clock &aClock = os::Clock::System());
    static QString GetTimestamp(const QString &aPlatformId, const os::Clock &aClock = os::Clock::System());

    // A date-time of the configuration file, read with the process-wide formats.
    static TDateTime IniReadDateTime(const QString &aSect, const QString &aName, TDateTime aDefValue,
                                     const QString &aIniFile = QString());

    // ---- texts ----

    static QVariant Iif(bool b, const QVariant &vTrue, const QVariant &vFalse) { return b ? vTrue : vFalse; }
    // The text as an SQL string literal, inner quotes doubled, NULs left out (and logged), a lone
    // surrogate half '?' as the server stores it.
    static QString SqlStr(const QString &aSql);
    // The same appended to aOut, unlogged; the count of NULs left out. The driver sends a statement
    // as a C string: a NUL would end it inside the literal.
    static qsizetype AppendSqlStr(QString &aOut, QStringView aText);
    // The text cut to at most aBytes bytes of code page aCodePage as SQL Server keeps it in a
    // char/varchar column (os::CodePageUnitBytes: each UTF-16 unit the page lacks is a "?"; an
    // unknown page counts high), never inside a surrogate pair; aCut tells whether anything was cut.
    static QString CodePageLeft(const QString &aText, int aBytes, int aCodePage, bool *aCut = nullptr);
    // The same for the ANSI code page (GBK, 936).
    static QString AnsiLeft(const QString &aText, int aBytes, bool *aCut = nullptr);
    // The text after the first aTag1 up to the next aTag2; empty when a tag is missing.
    static QString GetTagStr(const QString &aSrc, const QString &aTag1, const QString &aTag2);
    static QString GetUrlStrFileName(const QString &aUrl);

    // Combo-box item texts: the name padded to 200 characters, then the id. Windows keep the id
    // as item data; these stay for texts that carry it.
    static QString GetCBBNameId(const QString &aName, const QString &aId);
    static QString GetCBBName(const QString &aText);
    static QString GetCBBId(const QString &aText);

    // Comma texts: items separated by commas, and outside double quotes by blanks and control
    // characters; a quoted item keeps its commas and blanks, "" inside it is one quote.
    static QStringList SplitCommaText(const QString &aText);
    // Items joined by ","; an item holding a blank, control character, comma or quote is quoted.
    static QString JoinCommaText(const QStringList &aItems);
    static QString GetCMDItem(const QString &aCMDText, int aIndex);

    static QString FillRStr(const QString &aStr, int aLen, char aChar);
    static QString FillLStr(const QString &aStr, int aLen, char aChar);
    // Pad to aWidth; a longer text keeps its last (left) or first (right) aWidth characters.
    static QString FormatLeft(const QString &aStr, int aWidth, QChar aChar);
    static QString FormatRight(const QString &aStr, int aWidth, QChar aChar);

    static QString ToBase64(const QString &aData);
    static QString FoBase64(const QString &aBase64);
    // Base64 of the file's bytes on one line; empty when the file does not read.
    static QString GetImgBase64(const QString &aImgFile);
    static QString GetImgBytes(const QString &aImgFile);
    static bool GetImgFromBytes(const QString &aData, const QString &aImgFile);

    // From 1 to aMax, drawn again while below aMin when aMin is below aMax.
    static int GetRandom(int aMax, int aMin = 0);
    // aType 1 digits, 2 lower-case letters, otherwise letters and digits.
    static QString GetRandStr(int aStrLen, int aType);
    static QString GetGUID();
    // An amount in capital money numerals; empty with the reason in aErro when it is no amount.
    static QString GetRMB(const QString &strRmb, QString &aErro);
    // Every UTF-16 code unit as "\u" + four lower-case hex digits, and back.
    static QString AnsiToUnicode(const QString &aAnsiStr);
    static QString UnicodeToAnsi(const QString &aSubUnicode);
};

} // namespace vantora
