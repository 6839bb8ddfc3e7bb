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
// taken from a package is checked against the MD5 of its package list before it is written, and
// no entry or target may leave its folder. The engine has no widgets: the wizard attaches a status
// sink and loads the pictures through TkvImage.
#include "installer/kvCommondUtils.h"
#include "installer/kvInifiles.h"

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

class TkvZipReader; // libzip behind a small reader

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
    TkvPackage();
    ~TkvPackage();
};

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
    bool ExtractPackFile(QString &aErro, const QString &aSource, bool aFast, const QString &aPrefix,
                         QString &aTarget);
    bool ExtractAppFile(QString &aErro, const QString &aSource, bool aFast, const QString &aPrefix,
                        QString &aTarget);
    // The picture of [aSection] aKey into the work folder and the image (when given).
    bool LoadImage(TkvImage *aImage, const QString &aSection, const QString &aKey, bool aFromPackage,
                   bool aReplace);
    void LoadAppLogo(TkvImage &aLogo);
    void LoadAgreement();
    void PreloadSlideImages();
    QString SlideSection() const;
    QString SlideKey(int aIndex) const;

    TkvSign &Sign() { return FSign; }
    TIniFile *Ini() const { return FIni.get(); }

    // [Main], in the order of the configuration table.
    QString AppInstallType, AppId, AppGuid, AppTitle, AppName, AppVersion, AppCompany, AppHomepage, AppSkin,
        AppSoftType, AppSysRequire, AppDefPath, AppUpdataModel, AppUpdataPath, AppMainSvrFileName,
        AppUpgradeServiceName, AppDotNetVer, AppDotNetSetupStyle, AppDotNetSetupFile, AppMsyhfont,
        AppMsyhfontFile, AppMsyhfontBdFile, AppInstWord, AppUnInstWord;
    int AppInstalSliderImgtime = 2000;
    int AppInstalFileSleeptime = 1;
    QString AppInstalUnshowAppTitle, AppInstalSliderUnshowAppTitle, AppOptionExpanded, AppUninstExeFile,
        AppAgreementFile;

    int Mode = mInstall;
    QString ProgramPath;                    // the engine's folder (local)
    QString SysPath, WinPath;               // "C:\Windows\system32\", "C:\Windows\"
    QString ProgramFilesPath, ProgramFiles64Path;
    QString DesktopPath, StartMenuPath;
    QString WorkPath;  // "<base>KvInstCache\<work id>\" (Windows spelling)
    QString WorkId;    // the run id and a random part
    QString RunId;     // local time as Unix seconds minus 28800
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

    const os::Clock &FClock;
    TkvSign FSign;
    std::unique_ptr<TIniFile> FIni;
    std::unique_ptr<TZipThread> FAppThread, FPackThread;
};

} // namespace mirnel
