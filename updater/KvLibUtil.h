#pragma once
// The updater's class operations on folders, files, times, digests, processes and settings.
#include "os/Process.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace relupa {

enum class TFileDateType { ftCreationTime, ftLastAccessTime, ftLastWriteTime };

// The updater's own library of class operations: folders, files, times, digests, processes and
// settings. Folders end with "/"; Windows spellings from the update description are converted here.
// Date-times are local QDateTime values; an invalid one is "no date" (day 0, 1899-12-30).
class TkvLib
{
public:
    TkvLib() = delete;

    static QString GetCurrPath();
    static QString GetTempPath();   // GetCurrPath + "temp/", created
    static QString GetBackupPath(); // GetCurrPath + "Backup/", created
    static QString GetSliderPath(); // GetCurrPath + "temp/Slider/", created
    static void DirExists(const QString &aPath);
    static void CheckFileDir(const QString &aFile);

    // A path of the update description (".\sub\name.dll") as a file below aBaseDir. False when it
    // would leave the folder: absolute, drive letter, "..", or through a symbolic link. A part that
    // is missing as written takes the one entry of its folder that differs only in letter case.
    static bool LocalPath(const QString &aBaseDir, const QString &aRelPath, QString &aPath);

    static QString GetTagStr(const QString &aSrc, const QString &aTag1, const QString &aTag2);
    static QString GetUrlFileName(const QString &aUrl);
    // An address, or a text holding addresses, as a person may see it: the user name and password
    // of every "scheme://user:password@" become "***".
    static QString ShownUrl(const QString &aUrl);
    static QVariant Iif(bool b, const QVariant &vTrue, const QVariant &vFalse) { return b ? vTrue : vFalse; }

    // aFormat in Qt's date-time format codes; empty means the process-wide date and time formats.
    static QString FMT(const QDateTime &aDate, const QString &aFormat = QString());
    static void SetDateFormat();
    // A text in the process-wide formats ("2024-01-05 08:03:09", unpadded fields and a missing
    // time or seconds accepted); false for anything else.
    static bool StrToDateTime(const QString &aText, QDateTime &aValue);
    // Days since 1899-12-30 with the time of day as the fraction; 0 for no date.
    static double DateTimeToDays(const QDateTime &aDate);
    static qint64 DateTimeToMilliseconds(const QDateTime &ADateTime);
    static QString ConvertBytes(qint64 aBytes);

    static int GetFileSize(const QString &FileName);
    static QString GetFileMD5(const QString &sFile);
    static QString GetFileTime(const QString &FileName, TFileDateType FileDateType);
    // Linux keeps no settable creation time: CrDatetime is checked but not stored.
    static bool SetFileDateTime(const QString &sFile, const QDateTime &CrDatetime, const QDateTime &MdDatetime);

    static QString ProcFile(quint32 ProcessID);
    // Asks every process of the program file to end and forces the ones still running a few
    // seconds later.
    static bool ProcClose(const QString &aProcFile);
    // The wait between asking and forcing; empty for the real one.
    static void SetCloseWait(os::TWaitUntil aWait);
    static bool ProcCreate(const QString &aProcFile);
    static bool ProcShellEx(const QString &aProcFile);

    // An empty file name means GetCurrPath + "Relupa.ini"; a bare name is taken from GetCurrPath.
    static QString IniFileName(const QString &aIniFile);
    static QVariant IniRead(const QString &aSect, const QString &aName, const QVariant &aDefValue,
                            const QString &aIniFile = QString(), bool aIsWriteDef = false);
    static bool IniWrite(const QString &aSect, const QString &aName, const QVariant &aValue,
                         const QString &aIniFile = QString());
    static QVariant IniOptRead(const QString &aName, const QVariant &aDefValue, const QString &aIniFile = QString(),
                               bool aIsWriteDef = false);
    static bool IniOptWrite(const QString &aName, const QVariant &aValue, const QString &aIniFile = QString());
    static bool IsDebug();
    // Written when aIsLog is true or IsDebug is on.
    static void Log(const QString &aLog, bool aIsLog = false);

    // The window installs the skinned query box at start; without one nothing is confirmed.
    using TMsgQueryHandler = std::function<bool(const QString &, const QString &, const QString &)>;
    static void SetMsgQueryHandler(TMsgQueryHandler aHandler);
    static bool MsgQuery(const QString &aMsg, const QString &aTitle, const QString &aRemark = QString());

    static bool CheckOnlyRunn(const QString &aMutexKey, QString *aWhyNoLock = nullptr);
};

} // namespace relupa
