#pragma once
// The installer's own general library: log file, field lists, folders, shortcuts, programs and
// processes, services, files with retries, INI files, registry values, fonts. Independent of the
// client's and the updater's libraries of the same name.
//
// Paths may come in either spelling: "X:\a\b" reaches the folder of drive X (os/Drives.h), every
// "\" is a "/" at the file boundary. Programs are started with an argument vector, never a shell.
// Every wait goes through Delay, whose sleep tests replace.
#include "installer/kvInifiles.h"
#include "os/Clock.h"
#include "os/Registry.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace mirnel {

class TkvLib
{
public:
    TkvLib() = delete;

    // One slice of a wait; the default sleeps and then processes pending events of the thread.
    using TSleeper = std::function<void(int aMilliseconds)>;
    static void SetSleeper(TSleeper aSleeper); // empty: the default
    // The installer's message box (flags as the Windows message box: icon + button set); the
    // window library installs it. Without one, boxes are not shown and questions answer No.
    using TMsgBoxHandler = std::function<int(const QString &aText, const QString &aCaption, int aFlags)>;
    static void SetMsgBoxHandler(TMsgBoxHandler aHandler);

    static constexpr int IDYES = 6;
    static constexpr int IDNO = 7;

    // Log, waiting, boxes and text helpers.
    // Appends aText and an empty line (UTF-8) to aFolder + aName + ".log"; an empty
    // folder is the installer's, an empty name the program's name up to its first ".". Errors are
    // swallowed.
    static void Log(const QString &aText, const QString &aName = QString(), const QString &aFolder = QString());
    static void Delay(int aMilliseconds);
    // Handles the pending window events when called on the program's main thread.
    static void ProcessMessages();
    static void MsgBox(const QString &aText, const QString &aCaption = QString());
    static int MsgQuery(const QString &aText, const QString &aCaption = QString());
    static QVariant Iif(bool b, const QVariant &vTrue, const QVariant &vFalse) { return b ? vTrue : vFalse; }
    // Characters of the text in the ANSI code page; a double-byte character counts once.
    static int GetCharCount(const QString &aText);
    static QString ShortenMiddle(const QString &aText, int aHead, int aTail);
    // The local time read as UTC+8, in Unix seconds.
    static QString GetUnixTimeStr(const os::Clock &aClock = os::Clock::System());
    // Field lists "name:value;": the first occurrence of aName (letter case counting); an empty or
    // absent name gives the head before the first aEnd.
    static QString GetTagStr(const QString &aValue, const QString &aName, const QString &aEnd = QStringLiteral(";"));
    static QString SetTagStr(const QString &aValue, const QString &aName, const QString &aNewValue,
                             const QString &aEnd = QStringLiteral(";"));
    static QString GetLastPart(const QString &aText, QChar aDelimiter);
    // Replaces until the pattern no longer occurs; a replacement that holds the pattern is applied
    // once, an empty pattern changes nothing.
    static QString ReplaceAll(const QString &aText, const QString &aPattern, const QString &aReplacement);
    static QString NormalizePath(const QString &aPath);
    static QString RepeatStr(const QString &aText, int aCount);
    // "0.00"-style format of the number part ("#" and "0" digits, "," grouping).
    static QString ConvertBytes(const QString &aFormat, qint64 aBytes);

    // Folders, system facts and shortcuts.
    static QString GetCurrPath(); // with a final separator
    // In Windows spelling, as data of the configuration ("C:\Windows\system32"); without a final
    // separator.
    static QString GetSystemPath();
    static QString GetWindowsPath();
    // The registry's value, else the folder of the drive map (os::KnownShellFolder).
    static QString GetShellFolder(const QString &aName);
    static bool IsWin64();
    static QString GetWinVerName();
    // Each shortcut is the stand-in link file and a desktop entry (on the user's desktop, in the
    // applications menu); deleting it removes both. False when a name would leave its folder or
    // the link cannot be written.
    static bool CreateDesktopLink(const QString &aTarget, const QString &aName, const QString &aIcon,
                                  const QString &aDescription);
    static bool DeleteDesktopLink(const QString &aName);
    static bool CreateStartMenuLink(const QString &aTarget, const QString &aFolder, const QString &aIcon,
                                    const QString &aDescription, const QString &aName);
    static bool DeleteStartMenuLink(const QString &aFolder, const QString &aName);

    // Programs, commands and processes (aShow has no effect: there are no console windows).
    static bool RegisterDll(const QString &aFile);
    // The command line is split into an argument vector by the Windows rules; its first element is
    // the program (looked up on PATH when it has no folder). The child's output is discarded.
    static bool RunCommand(const QString &aCommandLine, bool aShow);
    // The exit code; 0 when it could not be started, -1 when it was ended after aTimeout ms
    // (negative: no limit).
    static int RunCommandWait(const QString &aCommandLine, bool aShow, int aTimeout = -1);
    // The shell's open (os/ShellOpen.h): a program runs with aParams, a document goes to the
    // desktop's opener. Above 32 when started; 2 file not found, 3 folder not found, 31 no opener.
    static int ProcShellEx(const QString &aFile, const QString &aParams, bool aShow);
    // False when it could not be started or did not end within aTimeout ms (negative: no limit).
    static bool ProcShellExWait(const QString &aFile, const QString &aParams, bool aShow, int aTimeout = -1);
    static bool CloseWindowByTitle(const QString &aTitle);
    static qint64 ProcFind(const QString &aProgram);
    static bool ProcExists(const QString &aProgram) { return ProcFind(aProgram) != 0; }
    static bool WaitProcExists(const QString &aProgram, int aTries, int aMilliseconds);
    // 1 terminated, -1 none runs, 0 the termination failed. aForced, when given, tells whether it
    // had to be forced after the grace rather than ended when asked.
    static int ProcClose(const QString &aProgram, bool *aForced = nullptr);

    // Services.
    static bool InstallService(const QString &aName, const QString &aDisplayName, bool aStart,
                               const QString &aBinaryPath);
    static bool StartServiceByName(const QString &aName);
    static bool StopService(const QString &aName);
    // 1 stopped, 2 start pending, 3 stop pending, 4 running; 1 when it cannot be opened.
    static int GetServiceState(const QString &aName);
    static bool IsServiceRunning(const QString &aName) { return GetServiceState(aName) == 4; }
    static bool IsServiceStopped(const QString &aName) { return GetServiceState(aName) == 1; }

    // Files and folders.
    // -1 when the file cannot be opened.
    static qint64 GetFileSize(const QString &aFile);
    // aKind 0 creation, 1 last access, 2 last write; local time at two-second resolution; 0 when
    // missing.
    static TDateTime GetFileTime(const QString &aFile, int aKind);
    // Last access = last write = aModified. The file system keeps no settable creation time;
    // aCreated is only checked to be a valid file time.
    static bool SetFileDateTime(const QString &aFile, TDateTime aModified, TDateTime aCreated);
    static qint64 GetDiskFree(const QString &aPath);
    static bool IsDirWritable(const QString &aFolder);
    // Keeps aPath when it is usable, else moves it to the first drive root from C:\ that is; 1 when
    // a usable path was found, 0 (aPath unchanged) when none was.
    static int CheckInstallDrive(QString &aPath, qint64 aMinFree);
    // True when the folder could be made here (its nearest existing folder takes files); makes
    // nothing, so that a folder appears only once a run makes it.
    static bool CanMakeDir(const QString &aFolder);
    static bool ClearReadOnly(const QString &aFile);
    static bool CopyFileRetry(const QString &aSource, const QString &aTarget);
    static bool MoveFileRetry(const QString &aSource, const QString &aTarget);
    static bool DeleteFileRetry(const QString &aFile, int aTries, int aMilliseconds);
    // Symbolic links are removed, never followed; an empty path or the file-system root is refused.
    // A mount point (the folder itself or one below it, a bind mount of the same disk too) and
    // what lies on another file system stay, with the folders above them; aKept names them.
    static void DeleteDirTree(const QString &aFolder);
    static void DeleteDirTree(const QString &aFolder, QStringList &aKept);
    // aTries checks (at least one), aMilliseconds apart.
    static bool WaitDirExists(const QString &aPath, int aTries, int aMilliseconds);
    static bool WaitFileExists(const QString &aPath, int aTries, int aMilliseconds);
    // Full local paths, the folder's own files first, then its subfolders depth-first; links to
    // folders are not followed.
    static void ListFiles(QStringList &aList, const QString &aFolder);
    static void CountFiles(int &aCount, const QString &aFolder);

    // INI files, registry and platform facts.
    static QString IniRead(const QString &aFile, const QString &aSection, const QString &aKey, const QString &aDefault);
    // False when the file cannot be written.
    static bool IniWrite(const QString &aFile, const QString &aSection, const QString &aKey, const QString &aValue);
    static QString ReadNoCfg(const QString &aFile, const QString &aSection, const QString &aKey,
                             const QString &aDefault);
    static void WriteNoCfg(const QString &aFile, const QString &aSection, const QString &aKey, const QString &aValue);
    // The root of a name (letter case ignored); none for the two roots the store does not hold
    // (performance data, dynamic data); any other name is the local machine.
    static std::optional<os::RegRoot> RootByName(const QString &aRoot);
    static QString RegRead(const QString &aRoot, const QString &aKey, const QString &aName, const QString &aDefault);
    static int RegReadInt(const QString &aRoot, const QString &aKey, int aDefault, const QString &aName);
    // False when the key cannot be created or the value written.
    static bool RegWrite(const QString &aRoot, const QString &aKey, const QString &aValue, const QString &aName);
    static bool RegDeleteKey(const QString &aRoot, const QString &aKey);
    static bool IsDotNetInstalled(const QString &aVersion, int aMinServicePack);
    static bool InstallFont(const QString &aFile, const QString &aName);
    static bool SetAutoRun(const QString &aName, const QString &aCommandLine);

    // Self-removal. Writes the removal batch (drive of the Windows folder + ":\" + the file name
    // of aFile + ".bat") and starts the engine as a detached helper in its place: it waits for
    // this process to end, deletes aFile and, when aDeep, the folder aFolder (only when
    // SafeToRemoveFolder allows it), then the batch.
    static bool WriteSelfDeleteBatch(const QString &aFile, bool aDeep, const QString &aFolder);
    // The same; the helper also removes aJournal (local) once the program file is gone.
    static bool WriteSelfDeleteBatch(const QString &aFile, bool aDeep, const QString &aFolder, const QString &aJournal);
    static QString SelfDeleteBatchText(const QString &aFile, bool aDeep, const QString &aFolder, const QString &aBatch);
    // The helper's arguments after its switch: pid, file, deep (0/1), folder, batch (local paths).
    static constexpr const char *KSelfDeleteSwitch = "--kv-self-delete";
    static int RunSelfDeleteHelper(const QStringList &aArgs, int aMaxWait = 60000);
    // Not a root, a home folder or its parent, the installer root or a drive of it, a link or a
    // mount point.
    static bool SafeToRemoveFolder(const QString &aLocalFolder);
};

} // namespace mirnel
