#pragma once
// The installer engine object: what it reads at start (resources, kvinst.ini, [Main]), the
// placeholders, the install path rules, the work folder and its logs, and the packages with the
// extraction of their files.
//
//   TkvApp app;                         // resources into a fresh private work folder
//   app.ExpandPathMacros("<app_path>bin")  -> "C:\Kavo软件\Kavoro软件\bin\"
//   QString erro, target;
//   app.ExtractPackFile(erro, "D:\\src\\Vantora.exe", false, "", target);
//
// Paths are Windows paths as data (os/Drives.h translates them at the file boundary). Every file
// taken from a package is unzipped piece by piece beside its target and reaches the target only
// once it checks against the MD5 of its package list, and no entry or target may leave its
// folder. The engine has no widgets: the wizard attaches a status sink and loads the pictures
// through TkvImage.
#include "installer/kvCommondUtils.h"
#include "installer/kvInifiles.h"
#include "installer/kvJournal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace mirnel {

// Named data blocks of the running engine (os/Resources.h).
class TkvRes
{
public:
    TkvRes() = delete;
    // False and "未找到资源" + the name when there is no such block.
    static bool GetRes(const QString &aName, QByteArray &aData, QString &aErro);
    // The block into a file (its folder made); false with the reason.
    static bool ResToFile(const QString &aName, const QString &aFile, QString &aErro);
};

// The state of a package extraction: -1 reset by a run, 1 started, 2 finished, 3 failed.
class TkvSign
{
public:
    int GetValue() const;
    void SetValue(int aValue);

private:
    mutable std::mutex FLock;
    int FValue = 0;
};

// Writes a package resource to its file (through a ".tmp" file) on a thread of its own.
class TZipThread
{
public:
    TZipThread(const QString &aResName, const QString &aFile, TkvSign &aSign);
    ~TZipThread(); // waits for the thread
    TZipThread(const TZipThread &) = delete;
    TZipThread &operator=(const TZipThread &) = delete;

private:
    void Execute();
    QString FResName;
    QString FFile;
    TkvSign &FSign;
    std::thread FThread;
};

// Where the wizard shows a picture; the engine only hands over files and bytes.
class TkvImage
{
public:
    virtual ~TkvImage() = default;
    // JPEG and bitmap opaque, PNG and icon transparent; false when the picture cannot be read.
    virtual bool LoadFile(const QString &aFile, bool aTransparent) = 0;
    // aFormat "PNG" or "ICO".
    virtual bool LoadData(const QByteArray &aData, const char *aFormat) = 0;
};

class TkvZipReader; // kvZipReader.h

// One package: its reader, its list of files ("<source path>=zipfile:...;filemd5:...;
// lastwritetime:...;"), its files and folder markers.
struct TkvPackage
{
    QString ResName, CfgResName;
    QString ZipFile, CfgFile;
    QString Marker, OtherMarker; // "\inst_files\" / "uninst_files" and the application's
    std::unique_ptr<TkvZipReader> Zip;
    QStringList List;
    bool Opened = false;
    // Read where it lies in the engine's own file, not from a copy in the work folder.
    bool InPlace = false;
    TkvPackage();
    ~TkvPackage();
};

// A string list as one comma text: an item holding a blank, a comma or a double quote is quoted,
// inner quotes doubled; reading splits at commas and blanks outside quotes.
QString CommaText(const QStringList &aItems);
QStringList CommaTextToList(const QString &aText);

// One line of the engine log ("[time]  text") in the KvInstCache folder.
void AppLog(const QString &aText);

class TkvApp
{
public:
    enum TMode { mInstall = 0, mChange = 1, mRepair = 2, mUninstall = 3 };

    // The start-up sequence: language table, skin, sign, folders, work folder, kvinst.ini, [Main],
    // install folder, modules, the application package's extraction thread.
    explicit TkvApp(const os::Clock &aClock = os::Clock::System());
    // Readers and lists freed, packages, fonts, kvinst.ini and the work folder deleted.
    ~TkvApp();
    TkvApp(const TkvApp &) = delete;
    TkvApp &operator=(const TkvApp &) = delete;

    // The progress page's status line; nothing happens while none is attached.
    std::function<void(const QString &aText)> OnStatus;
    void ShowStatus(const QString &aText, int aPause = 0);

    QString ExpandAppMacros(const QString &aText) const;
    QString ExpandPathMacros(const QString &aText) const;
    // A file path: the placeholders expanded without the folder separator a name without an
    // extension would get.
    QString ExpandFilePath(const QString &aText) const;
    bool PreparePath(const QString &aFolder) const;
    void SetInstallPath(const QString &aFolder);
    QString ShortPath(const QString &aPath) const;
    void WriteLog(const QString &aPrefix, const QString &aText) const;
    int CountSelectableModules() const;
    // The regular and the bold font from the work folder into the Windows font folder.
    void InstallFonts();

    // Packages (the install package's thread is started by a run).
    void StartPackExtraction();
    bool OpenPackZip(QString &aErro);
    bool OpenAppZip(QString &aErro);
    bool ExtractPackFile(QString &aErro, const QString &aSource, bool aFast, const QString &aPrefix, QString &aTarget);
    bool ExtractAppFile(QString &aErro, const QString &aSource, bool aFast, const QString &aPrefix, QString &aTarget);
    // The picture of [aSection] aKey into the work folder and the image (when given).
    bool LoadImage(TkvImage *aImage, const QString &aSection, const QString &aKey, bool aFromPackage, bool aReplace);
    void LoadAppLogo(TkvImage &aLogo);
    void LoadAgreement();
    void PreloadSlideImages();
    QString SlideSection() const;
    QString SlideKey(int aIndex) const;

    // --- runs (AppRunUtil.cpp) ---
    // One procedure for install (0), change (1) and repair (2). Every file goes in beside its
    // target and is renamed over it under a journal; a failing run undoes its journal, and a run
    // that was killed is undone by the next run that finds the journal.
    bool DoInstall(QString &aErro, int aMode);
    bool DoChange(QString &aErro);
    bool DoRepair(QString &aErro);
    // False (the entry kept, aErro naming them) when installed files could not be removed.
    bool DoUninstall(QString &aErro);
    void CollectFileGroups();
    bool InstallFileGroup(QString &aErro, int aMode, const QString &aGroupId, const QString &aGroupName,
                          const QString &aGroupTitle, const QString &aModeText);
    // The replacement rule looks for an existing target 3 times, 30 ms apart; a target in a folder
    // the run itself has made is looked for once, as nothing else can have put a file there.
    bool PlaceFile(QString &aErro, const QString &aPrefix, const QString &aLastWriteTime, const QString &aTagReplace,
                   const QString &aTarget, const QString &aExtracted, const QString &aGroupTitle);
    bool CopyToPatchFolders(QString &aErro, const QString &aPrefix, const QString &aLastWriteTime,
                            const QString &aTagReplace, const QString &aExtracted, const QString &aGroupTitle,
                            const QString &aFolder, const QString &aName);
    bool CheckDotNet(QString &aErro);
    bool InstallUninstaller(QString &aErro);
    bool UninstallFileGroup(QString &aErro, const QString &aAction, const QString &aTitle, const QString &aName,
                            const QString &aGroupId);
    // Starts the detached helper that removes the uninstaller (and, when aComplete, the install
    // folder an uninstall emptied) after this process has ended.
    bool SelfDelete(bool aComplete);
    // Why a complete uninstall keeps the install folder; empty when it removes it.
    QString KeptFolderReason(bool aComplete) const;
    // A journal left by a killed run is undone; true when there was one.
    bool RecoverInterruptedRun();
    QString JournalFile() const;
    // What the install, change and repair runs made of the install folder (TkvJournal::SetRecord).
    QString RecordFile() const;
    // The installed uninstaller (the configuration's AppInstallType), which removes the install of
    // its own folder.
    bool IsStandAloneUninstaller() const;

    // Configured tasks.
    bool RunExecTask(QString &aErro, const QString &aTaskId, int aMode, const QString &aValue);
    void ReadExecSection(QStringList &aList, const QString &aPrefix, int aNumber);
    void LoadPreTasks();
    bool RunPreTasks(QString &aErro, int aMode);
    void LoadUninstallTasks();
    void RunUninstallTasks();
    // The tasks of [<group name>_exec_<step>] (else [_exec_<step>]) that fit the bitness, each with
    // its expanded src_file: a group reads them once for all its files.
    struct TFileTask
    {
        QString Id, Value, Source;
    };
    QList<TFileTask> FileTasks(const QString &aGroupName, int aStep);
    bool RunFileTasks(int aMode, const QList<TFileTask> &aTasks, QString &aErro, const QString &aTarget);
    void LoadFinishTasks(const QString &aModule);
    // The autostart entries of the finish tasks (a complete uninstall takes them).
    void RemoveAutoStartEntries();
    bool RunFinishTasks(int aMode);
    bool RestartUpgradeService();
    bool IsReplaceNeeded(const QString &aSrcFile);

    // Uninstall entry, shortcuts and configuration items.
    QString UninstallKey() const;
    QString UninstallDatFile() const;
    // The uninstaller as the install writes it; the entry names this very file.
    QString UninstallerFile() const;
    void WriteUninstallInfo();
    bool ReadInstallLocation();
    void ReadInstallItems(QString &aText);
    void UpdateInstallItems(const QString &aItems);
    bool IsModuleInstalled(const QString &aName);
    void RemoveUninstallInfo();
    void CreateDesktopShortcuts(const QString &aModule);
    void CreateStartMenuShortcuts(const QString &aModule);
    void DeleteDesktopShortcuts(const QString &aModule);
    void DeleteStartMenuShortcuts(const QString &aModule);
    int LoadConfigItems();
    bool NextConfigPage(QString &aEntry, QString &aValue);
    void WriteConfigItem(const QString &aItem, const QString &aValue);
    void ReadConfigItem(const QString &aItem, const QString &aDefault, QString &aResult);
    void WriteHiddenConfigItems();

    // The progress bar; the wizard attaches its own.
    std::function<void(int aPosition, int aMaximum)> OnProgress;
    // Called after each file of a group has been handled, with its target.
    std::function<void(const QString &aTarget)> OnFileDone;
    // Called after each piece an extraction wrote, with the bytes written so far.
    std::function<void(qint64 aWritten)> OnExtracted;
    // Free bytes of the file system that holds a local folder (its nearest existing parent); a
    // test hands in its own.
    std::function<qint64(const QString &aLocalFolder)> FreeSpace = &TkvApp::FreeSpaceOf;
    static qint64 FreeSpaceOf(const QString &aLocalFolder);
    // "磁盘空间不足" with the folder whose disk is full.
    QString DiskFullText(const QString &aFolder) const;
    // What the files of the collected groups unpack to, as the install package's entries say.
    qint64 UnpackedSize();
    // That and the uninstaller, which comes out of the install package too.
    qint64 NeededSpace();
    // False and the reason naming a full disk when the install folder's disk cannot take those.
    bool CheckFreeSpace(QString &aErro);
    // The same for the copy of the install package in the work folder, before it is written.
    int ProgressMax = 0, ProgressPos = 0;
    bool UpdateMode = false;
    bool DesktopOption = true, StartMenuOption = true;
    QStringList FileGroups;                            // "group id=group_name"
    QStringList PreTasks, UninstallTasks, FinishTasks; // "task id=value"
    QStringList ShownConfigItems, HiddenConfigItems;   // "item:...;itemtitle:...;cfg:...=value"
    QString UninstalledPath;                           // the install folder an uninstall emptied of its entry
    // The folder the entry or the mirror names when it is not the installed uninstaller's own:
    // nothing there is touched.
    QString ForeignLocation;
    bool CompleteUninstall = false; // the uninstall's "complete" choice, made before the run
    // Longest wait for a task's command or program (ms).
    int TaskTimeout = 10 * 60 * 1000;

    TkvSign &Sign() { return FSign; }
    TIniFile *Ini() const { return FIni.get(); }

    // [Main], in the order of the configuration table.
    QString AppInstallType, AppId, AppGuid, AppTitle, AppName, AppVersion, AppCompany, AppHomepage, AppSkin,
        AppSoftType, AppSysRequire, AppDefPath, AppUpdataModel, AppUpdataPath, AppMainSvrFileName,
        AppUpgradeServiceName, AppDotNetVer, AppDotNetSetupStyle, AppDotNetSetupFile, AppMsyhfont, AppMsyhfontFile,
        AppMsyhfontBdFile, AppInstWord, AppUnInstWord;
    int AppInstalSliderImgtime = 2000;
    int AppInstalFileSleeptime = 1;
    QString AppInstalUnshowAppTitle, AppInstalSliderUnshowAppTitle, AppOptionExpanded, AppUninstExeFile,
        AppAgreementFile;

    int Mode = mInstall;
    QString ProgramPath;      // the engine's folder (local)
    QString SysPath, WinPath; // "C:\Windows\system32\", "C:\Windows\"
    QString ProgramFilesPath, ProgramFiles64Path;
    QString DesktopPath, StartMenuPath;
    QString WorkPath; // "<base>KvInstCache\<work id>\" (Windows spelling)
    QString WorkId;   // the run id and a random part
    QString RunId;    // local time as Unix seconds minus 28800
    QString IniFileName;
    QString InstallPath; // with a trailing "\"
    QString ExtractPath; // InstallPath + "temp\"
    QStringList Modules; // the [module] lines, name=value in file order
    QString Agreement;
    TkvPackage PackZip, AppZip;

private:
    void PrepareWorkFolder();
    void ReadMain();
    void InitInstallPath();
    bool OpenZip(TkvPackage &aPack, QString &aErro);
    bool ExtractFile(TkvPackage &aPack, bool aTimes, QString &aErro, const QString &aSource, bool aFast,
                     const QString &aPrefix, QString &aTarget);
    QString EntryName(const TkvPackage &aPack, const QString &aLine) const;
    QString Text(const QString &aKeys) const;
    // A text whose "%s" take the arguments, as the language table stores them.
    QString FmtText(const QString &aKeys, const QStringList &aArgs) const;
    void SetProgress(int aPosition, int aMaximum = -1);
    QString ModeText(int aMode) const;
    QStringList ModuleGroups(const QString &aModule) const; // "id=name" with a [file_group] line
    bool ModuleSelected(const QString &aModule) const;
    // The file groups of the installed modules, of the selected ones and of the others.
    void InstalledGroups(QStringList &aSelected, QStringList &aOthers);
    QString ModuleValue(const QString &aModule) const;
    // The lines of [<module>_exec_N] of the modules with setup:1 in [module] order, then of [_exec_N].
    void ReadSetupExecSections(QStringList &aList, int aNumber);
    void MakeShortcuts(const QString &aModule, bool aDesktop);
    void RemoveShortcuts(const QString &aModule, bool aDesktop);
    // The keys a task's prompts are made of, as "IDS_APP", "IDS_CLOSE", "IDS_CLOSED", and its log lines' head.
    struct TEndWords
    {
        QString Kind, End, Ended, Log;
    };
    // A task marked is_not_autorun whose program runs asks the user to end it, and waits; false
    // with the reason when it still runs, else aLogText says it ended.
    bool AskToEnd(QString &aErro, const QString &aValue, const std::function<bool()> &aRuns, const QString &aProgram,
                  const QString &aName, const TEndWords &aWords, QString &aLogText);
    // The reason a task fails when its program must end and still runs.
    QString StillRunsErro(const QString &aName) const;
    bool CloseProgramTask(QString &aErro, const QString &aValue, const QString &aProgram);
    bool StopServiceTask(QString &aErro, const QString &aValue, const QString &aProgram);
    bool InsideInstallFolder(const QString &aPath) const;
    void WriteEarlyEntry();
    void DeleteModuleShortcuts(const QString &aSetup); // of the modules whose setup field is aSetup
    bool HasEntry() const;
    // The run's journal, guarded by the install folder; aRecord: what it makes goes to the record.
    bool BeginJournal(bool aRecord);
    // Whether the runs made the install folder; a complete uninstall (aComplete) takes what they
    // made, that folder whole when they made it.
    void RemoveMadeLater(bool aComplete);
    bool UninstallUnderJournal(QString &aErro);
    // A line in the install log that a run was undone, when its folder is still there.
    void LogUndone(const QString &aText) const;

    const os::Clock &FClock;
    TkvSign FSign;
    std::unique_ptr<TIniFile> FIni;
    std::unique_ptr<TZipThread> FAppThread;
    std::unique_ptr<TkvJournal> FJournal;
    int FWorkLock = -1;         // the work folder, held locked while this engine lives
    QStringList FRepairMissed;  // files a repair could not take from the package
    bool FDiskFull = false;     // an extraction of the run found the disk full
    QStringList FUnplaced;      // files of the current group that could not be placed
    QStringList FUninstallLeft; // files an uninstall could not remove
    bool FFolderMade = false;   // the complete uninstall found the install folder made by the runs
    QString FDefaultPath;       // the configuration's install folder: the product's own
    void RemoveEmptiedFolders(QStringList aFolders);
    bool CheckRoom(const QString &aFolder, qint64 aNeed, QString &aErro);
};

} // namespace mirnel
