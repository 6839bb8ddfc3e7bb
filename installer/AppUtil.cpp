/*
 * Drives an installer run from start-up to the files it takes out of its two zip packages. The
 * TkvApp constructor makes a private, locked work folder, writes the configuration there, and from
 * it settles the skin, the install folder, the mode and the package names before a thread brings
 * out the application package. OpenZip then pairs a zip reader with a list of text lines, and
 * ExtractFile uses both: the list gives the entry and its digest, the reader gives the bytes. The
 * sign carries the thread's progress, and AppLog shares a folder and clock under a lock.
 */
#include "installer/AppUtil.h"

#include "installer/kvFieldHelpers.h"
#include "installer/kvJournal.h"
#include "installer/kvLangUtil.h"
#include "installer/kvPathHelpers.h"
#include "installer/kvSkinUnit.h"
#include "installer/kvZipReader.h"
#include "os/AnsiCodePage.h"
#include "os/Drives.h"
#include "os/Fonts.h"
#include "os/Resources.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace mirnel {
namespace {

// Guards the two values below. PrepareWorkFolder sets them together, and AppLog reads them from
// the main thread as well as from the extraction thread.
std::mutex gCacheLock;
QString gCacheFolder; // the KvInstCache folder of the engine log (Windows spelling)
// Not owned: it points at the app's clock, and stays null until the work folder has been made.
const os::Clock *gLogClock = nullptr;

// An empty path would become a lone "\", so a caller for whom empty means unknown tests for that
// first, as the constructor does with DesktopPath.
QString withBackslash(const QString &aPath)
{
    return aPath.endsWith(QLatin1Char('\\')) ? aPath : aPath + QLatin1Char('\\');
}

using detail::ExtractFileName;
using detail::ExtractFilePath;

// The extension as ExtractFileExt finds it: after the last "." of the last part, dot included.
QString fileExt(const QString &aPath)
{
    // A missing separator counts as -1. In "C:\a.b\file" the last separator is at 6 and the last
    // dot at 4, so the dot belongs to a folder and the extension is empty. With neither present,
    // -1 > -1 is false and the result is empty too.
    const int sep = std::max({aPath.lastIndexOf(QLatin1Char('\\')), aPath.lastIndexOf(QLatin1Char('/')),
                              aPath.lastIndexOf(QLatin1Char(':'))});
    const int dot = aPath.lastIndexOf(QLatin1Char('.'));
    return dot > sep ? aPath.mid(dot) : QString();
}

QString nowText(const os::Clock &aClock)
{
    return aClock.Now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Whole days since 30 December 1899, with the time of day as the fraction: 1 January 1900 at 18:00
// gives 2.75. Earlier dates come out negative, and ExtractFile does not set a time that is zero or
// less.
TDateTime toDateTime(const QDateTime &aLocal)
{
    static const QDate epoch(1899, 12, 30);
    return epoch.daysTo(aLocal.date()) + aLocal.time().msecsSinceStartOfDay() / 86400000.0;
}

// Makes the folder as a private one of this user: mode 0700, refused when something else (a link,
// another user's folder) already has the name.
bool makePrivateDir(const QString &aLocal, bool aMayExist)
{
    // cleanPath also takes off a trailing slash. With the slash left on, lstat below would follow
    // a link instead of describing it.
    const QByteArray path = QFile::encodeName(QDir::cleanPath(aLocal));
    if (::mkdir(path.constData(), 0700) == 0)
        return true;
    // With aMayExist false an existing name is refused whoever owns it, so a true result then
    // means that this very call made the folder.
    if (errno != EEXIST || !aMayExist)
        return false;
    struct stat st;
    // lstat reports a link as a link, so it fails S_ISDIR. The mask refuses write permission for
    // group and others: an existing 0755 folder passes, 0775 does not.
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0022) == 0;
}

// The packed permission bits as installed: no set-id bits and nothing others may write; the
// owner keeps reading and writing what the engine must later replace.
mode_t packedMode(quint32 aMode)
{
    // For example 0777 becomes 0755, 04555 becomes 0755 and 0444 becomes 0644.
    return mode_t((aMode & 0755) | 0600);
}

// A file written beside its target and renamed over it once whole (an entry's also checked). A work
// file, or a copy in the extraction folder that goes to its place by a durable copy, does not wait
// for the disk; only a file written straight to its place does.
class TBesideFile
{
public:
    // Both file objects are built, but building opens nothing; FDurable decides which one the
    // other methods work on.
    TBesideFile(const QString &aTarget, bool aDurable)
        : FTarget(aTarget)
        , FDurable(aDurable)
        , FSave(aTarget)
        , FPart(aTarget + QStringLiteral(".kvpart"))
    {}
    // Leaving a scope before Commit drops the part. After a successful Commit this does nothing:
    // the save file is closed by then, or FDone is set.
    ~TBesideFile() { Cancel(); }
    bool Open()
    {
        if (FDurable)
            return FSave.open(QIODevice::WriteOnly);
        // NewOnly fails when the name exists, so a part left by a killed run has to go first.
        QFile::remove(FPart.fileName());
        return FPart.open(QIODevice::WriteOnly | QIODevice::NewOnly); // never through a planted link
    }
    QFileDevice &Device() { return FDurable ? static_cast<QFileDevice &>(FSave) : FPart; }
    QString ErrorString() const { return FDurable ? FSave.errorString() : FPart.errorString(); }
    bool Commit()
    {
        if (FDurable)
            return FSave.commit();
        // Closing writes out what is still buffered, so a disk that fills at this point shows in
        // error() before the rename. rename() replaces an existing target in one step, which
        // QFile::rename would refuse to do.
        FPart.close();
        if (FPart.error() != QFileDevice::NoError ||
            ::rename(QFile::encodeName(FPart.fileName()).constData(), QFile::encodeName(FTarget).constData()) != 0)
            return false;
        FDone = true;
        return true;
    }
    void Cancel()
    {
        if (FDurable) {
            // After cancelWriting the target keeps its old content, and the temporary file goes
            // with the object.
            if (FSave.isOpen())
                FSave.cancelWriting();
        } else if (!FDone && FPart.isOpen()) {
            FPart.close();
            FPart.remove();
        }
    }

private:
    QString FTarget;
    bool FDurable;
    QSaveFile FSave;
    QFile FPart;
    bool FDone = false;
};

} // namespace

TkvPackage::TkvPackage() = default;
TkvPackage::~TkvPackage() = default;

// --- resources, sign, thread -----------------------------------------------------------------

bool TkvRes::GetRes(const QString &aName, QByteArray &aData, QString &aErro)
{
    // A missing resource and a thrown exception both end as false with a text in aErro; on success
    // aErro is left as it was.
    try {
        if (os::ReadResource(aName, aData))
            return true;
        aErro = QStringLiteral("未找到资源") + aName;
        return false;
    } catch (const std::exception &e) {
        aErro = QString::fromLocal8Bit(e.what());
        return false;
    }
}

// aFile is in the Windows spelling and needs a place on this system, otherwise the call fails at
// once. The bytes go to a part file that is renamed at the end, so whoever waits for the name
// finds a whole file or none.
bool TkvRes::ResToFile(const QString &aName, const QString &aFile, QString &aErro)
{
    const QString file = os::LocalPath(aFile);
    if (file.isEmpty()) {
        aErro = QStringLiteral("路径无效：") + aFile;
        return false;
    }
    try {
        // A package may be larger than the memory: it goes over piece by piece. Its file is a work
        // file that goes with the work folder, so it does not wait for the disk.
        QDir().mkpath(QFileInfo(file).absolutePath());
        TBesideFile f(file, false);
        if (!f.Open()) {
            aErro = f.ErrorString();
            return false;
        }
        if (!os::CopyResource(aName, f.Device())) {
            // A device error means the writing failed. Without one, a false result from the copy
            // is reported as a missing resource.
            aErro = f.Device().error() != QFileDevice::NoError ? f.ErrorString() : QStringLiteral("未找到资源") + aName;
            return false;
        }
        if (!f.Commit()) {
            aErro = f.ErrorString();
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        aErro = QString::fromLocal8Bit(e.what());
        return false;
    }
}

int TkvSign::GetValue() const
{
    // The extraction thread writes the sign while others may read it, hence the lock on both
    // sides.
    std::lock_guard<std::mutex> g(FLock);
    return FValue;
}

void TkvSign::SetValue(int aValue)
{
    std::lock_guard<std::mutex> g(FLock);
    FValue = aValue;
}

// The thread starts in the body, once the names and the sign are bound, because Execute uses them
// at once. The sign is held by reference and must outlive this object.
TZipThread::TZipThread(const QString &aResName, const QString &aFile, TkvSign &aSign)
    : FResName(aResName)
    , FFile(aFile)
    , FSign(aSign)
{
    FThread = std::thread([this] { Execute(); });
}

// Destroying the object waits for the extraction to end. StartPackExtraction and ~TkvApp rely on
// this when they reset FAppThread, and a std::thread destroyed while joinable would end the
// program.
TZipThread::~TZipThread()
{
    if (FThread.joinable())
        FThread.join();
}

// The sign goes to 1 at the start, 2 when the steps are through and 3 on an exception. A 2 does
// not vouch for the file: a failed save or rename is logged, and OpenZip notices it by the file
// not being there.
void TZipThread::Execute()
{
    const QString head = QStringLiteral("提取资源包[") + FResName + QLatin1Char(']');
    // An exception that left the thread's function would end the whole program, so it becomes sign
    // 3 and a log line.
    try {
        FSign.SetValue(1);
        AppLog(head + FFile + QStringLiteral("..."));
        // OpenZip waits for the final name to appear, so the package is written under another name
        // and gets its own by a rename once it is complete.
        const QString tmp = FFile + QStringLiteral(".tmp");
        QString erro;
        const bool saved = TkvRes::ResToFile(FResName, tmp, erro);
        AppLog(head + QStringLiteral("到临时文件：") + tmp + QLatin1Char(' ') +
               (saved ? QStringLiteral("成功") : QStringLiteral("出错：") + erro));
        TkvLib::Delay(100);
        const QString localTmp = os::LocalPath(tmp), local = os::LocalPath(FFile);
        // QFile::rename does not overwrite an existing file.
        QFile::remove(local);
        const bool renamed = QFile::rename(localTmp, local);
        AppLog(head + QStringLiteral("重命名临时文件") + (renamed ? QStringLiteral("成功") : QStringLiteral("失败")) +
               QStringLiteral("：") + tmp + QStringLiteral("->") + FFile);
        TkvLib::Delay(100);
        FSign.SetValue(2);
        AppLog(head + QStringLiteral("完成."));
    } catch (const std::exception &e) {
        FSign.SetValue(3);
        AppLog(head + QStringLiteral("出错：") + QString::fromLocal8Bit(e.what()));
    }
}

// Lines logged before PrepareWorkFolder has set the cache folder are dropped without a word.
// Folder and clock are copied under the lock and the writing happens after its release, so a slow
// disk does not hold up another thread at the lock.
void AppLog(const QString &aText)
{
    QString folder;
    const os::Clock *clock = nullptr;
    {
        std::lock_guard<std::mutex> g(gCacheLock);
        folder = gCacheFolder;
        clock = gLogClock;
    }
    if (folder.isEmpty())
        return;
    const QString line =
        QLatin1Char('[') + nowText(clock ? *clock : os::Clock::System()) + QStringLiteral("]  ") + aText;
    TkvLib::Log(line, detail::ProgramName(), folder);
}

// --- start-up ----------------------------------------------------------------------------------

TkvApp::TkvApp(const os::Clock &aClock)
    : FClock(aClock)
{
    // 1. Texts, colours, the sign, the run id.
    KvLang = new TkvLang();
    // KvLang and KvSkin are owned through plain pointers; the destructor deletes them and sets
    // them to null.
    KvSkin = new TkvSkin();
    FSign.SetValue(0);
    // RunId begins the work folder's name and has to be digits: removeAbandonedWorkFolders knows
    // such folders by that pattern.
    RunId = TkvLib::GetUnixTimeStr(FClock);

    // 2. Packages (not opened) and folders.
    PackZip.ResName = QStringLiteral("soft_pack_files");
    PackZip.CfgResName = QStringLiteral("soft_pack_files_cfg");
    PackZip.Marker = QStringLiteral("\\inst_files\\");
    PackZip.OtherMarker = QStringLiteral("uninst_files");
    // The install package is read where it lies in its resource, by offset and size. The
    // application package has no such flag and is first written out as a file by the thread.
    PackZip.InPlace = true;
    AppZip.ResName = QStringLiteral("soft_app_files");
    AppZip.CfgResName = QStringLiteral("soft_app_files_cfg");
    AppZip.Marker = QStringLiteral("\\app_inst_files\\");
    AppZip.OtherMarker = QStringLiteral("app_uninst_files");
    ProgramPath = TkvLib::GetCurrPath();
    SysPath = withBackslash(TkvLib::GetSystemPath());
    WinPath = withBackslash(TkvLib::GetWindowsPath());
    const QString drive = WinPath.left(3); // "C:\"
    ProgramFilesPath = drive + QStringLiteral("Program Files\\");
    ProgramFiles64Path = drive + QStringLiteral("Program Files (x86)\\");
    // The desktop and start menu shared by all users are preferred; the user's own are taken when
    // the shared ones are not known.
    DesktopPath = TkvLib::GetShellFolder(QStringLiteral("Common Desktop"));
    if (DesktopPath.isEmpty())
        DesktopPath = TkvLib::GetShellFolder(QStringLiteral("Desktop"));
    StartMenuPath = TkvLib::GetShellFolder(QStringLiteral("Common Start Menu"));
    if (StartMenuPath.isEmpty())
        StartMenuPath = TkvLib::GetShellFolder(QStringLiteral("Start Menu"));
    // Empty has to stay empty here, since withBackslash would turn an unknown folder into "\".
    DesktopPath = DesktopPath.isEmpty() ? QString() : withBackslash(DesktopPath);
    StartMenuPath = StartMenuPath.isEmpty() ? QString() : withBackslash(StartMenuPath);

    // 3. The work folder.
    PrepareWorkFolder();

    // 4. The configuration.
    IniFileName = WorkPath + QStringLiteral("kvinst.ini");
    // The work folder must be ready by now, as the configuration is written into it and ReadMain
    // and the skin depend on that file. If the resource cannot be read, this is logged and
    // start-up goes on with the defaults given in ReadMain.
    TkvLib::DeleteFileRetry(IniFileName, 10, 100);
    QString erro;
    if (!TkvRes::ResToFile(QStringLiteral("soft_config"), IniFileName, erro))
        AppLog(QStringLiteral("读取配置资源出错：") + erro);
    FIni = std::make_unique<TIniFile>(os::LocalPath(IniFileName));

    // 5. [Main] and the skin.
    ReadMain();
    QString skin = AppSkin;
    // AppSkin has two forms. Without an extension, like "Skyblue", it goes to LoadSkin as it
    // stands. With one it is a file name: the bytes come from the resource app_skin and are stored
    // in the work folder under the last part of the name. A last part that fails StaysInside
    // leaves the skin empty.
    if (!fileExt(AppSkin).isEmpty()) {
        if (detail::StaysInside(ExtractFileName(AppSkin))) {
            skin = WorkPath + ExtractFileName(AppSkin);
            if (!TkvRes::ResToFile(QStringLiteral("app_skin"), skin, erro))
                AppLog(QStringLiteral("读取皮肤资源出错：") + erro);
            skin = os::LocalPath(skin);
        } else {
            skin.clear();
        }
    }
    if (!KvSkin->LoadSkin(skin, erro))
        AppLog(QStringLiteral("加载皮肤出错：") + erro);

    // 6. The install folder.
    InitInstallPath();

    // 7. Modules, mode and package files.
    FIni->ReadSectionValues(QStringLiteral("module"), Modules);
    // Letter case does not matter, and anything but "uninstall", an empty value included, means
    // install. The package file names below depend on the mode.
    Mode = AppInstallType.compare(QLatin1String("uninstall"), Qt::CaseInsensitive) == 0 ? mUninstall : mInstall;
    PackZip.ZipFile =
        WorkPath + (Mode == mUninstall ? QStringLiteral("uninst_files.zip") : QStringLiteral("inst_files.zip"));
    AppZip.ZipFile = WorkPath + QStringLiteral("app_files.zip");
    // The list file sits beside its package under the same name plus ".cfg". For PackZip, which is
    // read in place, OpenZip uses ZipFile just for its log line.
    PackZip.CfgFile = PackZip.ZipFile + QStringLiteral(".cfg");
    AppZip.CfgFile = AppZip.ZipFile + QStringLiteral(".cfg");

    // A run killed earlier is undone, or finished when it had committed, before anything else.
    RecoverInterruptedRun();

    // 8. The application package comes out at once.
    FAppThread = std::make_unique<TZipThread>(AppZip.ResName, AppZip.ZipFile, FSign);
}

TkvApp::~TkvApp()
{
    // The order matters. The thread is waited for first, because it still writes files and logs;
    // then the readers let go of their packages before the files are deleted.
    FAppThread.reset();
    PackZip.Zip.reset();
    AppZip.Zip.reset();
    for (const TkvPackage *p : {&PackZip, &AppZip}) {
        if (p->ZipFile.isEmpty())
            continue;
        TkvLib::DeleteFileRetry(p->ZipFile, 10, 100);
        TkvLib::DeleteFileRetry(p->CfgFile, 10, 100);
    }
    // Font files still in the work folder are unregistered before they are deleted, and other
    // programs are told of the change. A font that InstallFonts has moved is no longer here, so it
    // is skipped and stays in use.
    if (AppMsyhfont == QLatin1String("1")) {
        for (const QString &name : {AppMsyhfontFile, AppMsyhfontBdFile}) {
            if (name.isEmpty() || !detail::StaysInside(name))
                continue;
            const QString file = WorkPath + name;
            if (!QFileInfo::exists(os::LocalPath(file)))
                continue;
            os::RemoveFontResource(os::LocalPath(file));
            os::BroadcastFontChange();
            TkvLib::DeleteFileRetry(file, 10, 100);
        }
    }
    delete KvLang;
    KvLang = nullptr;
    delete KvSkin;
    KvSkin = nullptr;
    // The configuration object is released before its file is deleted, so nothing holds the file
    // by then.
    FIni.reset();
    if (!IniFileName.isEmpty())
        TkvLib::DeleteFileRetry(IniFileName, 10, 100);
    if (!WorkPath.isEmpty())
        TkvLib::DeleteDirTree(WorkPath);
    // The lock goes last: until the folder has been removed, another engine must not take it for
    // an abandoned one.
    if (FWorkLock >= 0)
        ::close(FWorkLock);
}

namespace {

// Each engine holds its work folder locked while it lives: a folder nobody holds is that of a run
// that was killed, and the next engine removes it. The cache folder's lock keeps a removal from
// taking a folder between its making and its lock.
int lockFolder(const QString &aLocal, int aHow)
{
    // O_NOFOLLOW refuses a link in place of the folder. O_CLOEXEC matters because a flock lives as
    // long as any copy of the descriptor: a program started from here would otherwise keep the
    // folder locked after the engine has ended. The caller owns the descriptor, and closing it
    // releases the lock.
    const int fd =
        ::open(QFile::encodeName(QDir::cleanPath(aLocal)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // With LOCK_NB a folder held elsewhere gives -1 at once; without it the call waits for the
    // holder.
    if (fd >= 0 && ::flock(fd, aHow) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The caller must hold the cache folder's lock. Otherwise a folder another engine has just made,
// but not yet locked, would look abandoned.
void removeAbandonedWorkFolders(const QString &aLocalCache, const QString &aOwnId)
{
    // Digits, "_" and sixteen lower-case hex digits, as PrepareWorkFolder builds the name:
    // "1234_00000000000000ff" matches. Other folders in the cache are left alone.
    static const QRegularExpression workName(QStringLiteral("^[0-9]+_[0-9a-f]{16}$"));
    const QString cache = QDir::cleanPath(aLocalCache) + QLatin1Char('/');
    for (const QString &name :
         QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
        if (name == aOwnId || !workName.match(name).hasMatch())
            continue;
        // Getting the lock shows that no engine holds the folder, and keeping it during the
        // removal stops another engine from clearing the same tree.
        const int held = lockFolder(cache + name, LOCK_EX | LOCK_NB);
        if (held < 0)
            continue; // its engine is still open
        TkvJournal::RemoveTree(cache + name);
        ::close(held);
    }
}

} // namespace

void TkvApp::PrepareWorkFolder()
{
    // The program's own size is the room asked of the drive. An unreadable size comes back as 0,
    // and 1 takes its place so that the need stays positive.
    qint64 ownSize = QFileInfo(QStringLiteral("/proc/self/exe")).size();
    if (ownSize <= 0)
        ownSize = 1;
    // The second place is tried when the first gives no private folder. If both fail, WorkPath
    // stays empty and AppLog stays silent; the destructor tests for the empty path before removing
    // the tree.
    for (const QString &start : {QStringLiteral("C:\\ProgramData\\"), QStringLiteral("D:\\")}) {
        QString base = start;
        TkvLib::CheckInstallDrive(base, ownSize);
        const QString cache = withBackslash(base) + QStringLiteral("KvInstCache\\");
        const QString localCache = os::LocalPath(cache);
        // mkpath makes just the parent. The cache folder itself goes through makePrivateDir, so
        // that its owner and mode are checked when it exists already, which is normal as the runs
        // share it.
        if (localCache.isEmpty() || !QDir().mkpath(QFileInfo(QDir::cleanPath(localCache)).absolutePath()) ||
            !makePrivateDir(localCache, true))
            continue;
        // Waits while another engine makes or clears folders here. If the lock cannot be had, the
        // run goes on but leaves abandoned folders alone.
        const int cacheLock = lockFolder(localCache, LOCK_EX);
        // The run id alone could be guessed and its folder made by someone else beforehand.
        for (int attempt = 0; attempt < 10; ++attempt) {
            // The random part is padded to sixteen digits, so 0xff gives "00000000000000ff";
            // shorter names would not match the pattern used for the removal.
            const QString id = RunId + QLatin1Char('_') +
                               QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
            // An existing name is refused here and the next attempt draws a new random part.
            if (makePrivateDir(os::LocalPath(cache + id), false)) {
                FWorkLock = lockFolder(os::LocalPath(cache + id), LOCK_EX | LOCK_NB);
                if (cacheLock >= 0 && FWorkLock >= 0)
                    removeAbandonedWorkFolders(localCache, id);
                if (cacheLock >= 0)
                    ::close(cacheLock);
                WorkId = id;
                WorkPath = cache + id + QLatin1Char('\\');
                // From here on AppLog writes. Both values are set under one lock, so a reader gets
                // the folder and its clock together.
                std::lock_guard<std::mutex> g(gCacheLock);
                gCacheFolder = cache;
                gLogClock = &FClock;
                return;
            }
        }
        if (cacheLock >= 0)
            ::close(cacheLock);
    }
}

void TkvApp::ReadMain()
{
    const QString m = QStringLiteral("Main");
    const auto rd = [&](const char *aKey, const QString &aDefault) {
        return FIni->ReadString(m, QLatin1String(aKey), aDefault);
    };
    const auto num = [&](const char *aKey, int aDefault) {
        int v = 0;
        // Text that is not a number gives the default instead of an error.
        return StrToIntValue(rd(aKey, QString::number(aDefault)).trimmed(), v) ? v : aDefault;
    };
    AppInstallType = rd("AppInstallType", QString());
    AppId = rd("AppId", QStringLiteral("1001"));
    // Without AppGuid in the configuration the value differs from run to run, so a product that
    // must be recognised later needs its own there.
    QString guid = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    if (guid.isEmpty() || guid == QStringLiteral("{00000000-0000-0000-0000-000000000000}"))
        guid = QStringLiteral("{6367967D-89C7-468D-98CE-AC2509D8F2DF}");
    AppGuid = rd("AppGuid", guid);
    AppTitle = rd("AppTitle", QStringLiteral("Kavoro软件"));
    AppName = rd("AppName", QStringLiteral("rizuz"));
    AppVersion = rd("AppVersion", QStringLiteral("1.0"));
    AppCompany = rd("AppCompany", QString());
    AppHomepage = rd("AppHomepage", QString());
    AppSkin = rd("AppSkin", QStringLiteral("Skyblue"));
    AppSoftType = rd("AppSoftType", QStringLiteral("0"));
    AppSysRequire = rd("AppSysRequire", QString());
    AppDefPath = rd("AppDefPath", QString());
    AppUpdataModel = rd("AppUpdataModel", QString());
    AppUpdataPath = rd("AppUpdataPath", QString());
    AppMainSvrFileName = rd("AppMainSvrFileName", QString());
    AppUpgradeServiceName = rd("AppUpgradeServiceName", QString());
    AppDotNetVer = rd("AppDotNetVer", QString());
    AppDotNetSetupStyle = rd("AppDotNetSetupStyle", QString());
    AppDotNetSetupFile = rd("AppDotNetSetupFile", QString());
    AppMsyhfont = rd("AppMsyhfont", QString());
    AppMsyhfontFile = rd("AppMsyhfontFile", QString());
    AppMsyhfontBdFile = rd("AppMsyhfontBdFile", QString());
    AppInstWord = rd("AppInstWord", QString());
    AppUnInstWord = rd("AppUnInstWord", QString());
    // The slide time has a floor: 100 becomes 300, while "abc" becomes 2000.
    // AppInstalFileSleeptime below has none, so 0 passes as it is.
    AppInstalSliderImgtime = std::max(300, num("AppInstalSliderImgtime", 2000));
    AppInstalFileSleeptime = num("AppInstalFileSleeptime", 1);
    AppInstalUnshowAppTitle = rd("AppInstalUnshowAppTitle", QStringLiteral("0"));
    AppInstalSliderUnshowAppTitle = rd("AppInstalSliderUnshowAppTitle", QStringLiteral("0"));
    AppOptionExpanded = rd("AppOptionExpanded", QStringLiteral("0"));
    AppUninstExeFile = rd("AppUninstExeFile", QString());
    AppAgreementFile = rd("AppAgreementFile", QString());
}

void TkvApp::InitInstallPath()
{
    // Needs a drive, ":\" and something after it, so "C:\" alone takes the other branch. The drive
    // may be exchanged while the rest stays: if "C:\" becomes "D:\", then "C:\Apps\Kv" ends as
    // "D:\Apps\Kv\".
    if (AppDefPath.size() > 3 && AppDefPath.mid(1, 2) == QLatin1String(":\\")) {
        QString root = AppDefPath.left(3);
        TkvLib::CheckInstallDrive(root, 0);
        InstallPath = withBackslash(withBackslash(root) + AppDefPath.mid(3));
    } else {
        // Without a configured path the folder is the group name and then the title without its
        // blanks, so the title "My App" gives a last part "MyApp\".
        QString root = QStringLiteral("D:\\");
        TkvLib::CheckInstallDrive(root, 0);
        InstallPath = withBackslash(root) + Text(QStringLiteral("IDS_SETUPPATH_GROUP")) + QLatin1Char('\\') +
                      QString(AppTitle).remove(QLatin1Char(' ')) + QLatin1Char('\\');
    }
    ExtractPath = InstallPath + QStringLiteral("temp\\");
    // Kept so that SetInstallPath can tell the configured folder from one the user picked.
    FDefaultPath = InstallPath;
}

QString TkvApp::Text(const QString &aKeys) const
{
    // aKeys may join several keys with commas, as "IDS_READ,IDS_INSTALL". The text is empty once
    // the destructor has deleted KvLang.
    return KvLang ? KvLang->GetText(aKeys) : QString();
}

QString TkvApp::FmtText(const QString &aKeys, const QStringList &aArgs) const
{
    return KvLang ? KvLang->GetFmtText(aKeys, aArgs) : QString();
}

// --- small operations --------------------------------------------------------------------------

void TkvApp::ShowStatus(const QString &aText, int aPause)
{
    // Without a listener the pause is left out as well, so a run that shows nothing does not wait
    // for its messages.
    if (!OnStatus)
        return;
    OnStatus(aText);
    // The line shows at once; only a pause asked for waits.
    TkvLib::ProcessMessages();
    if (aPause > 0)
        TkvLib::Delay(aPause);
}

QString TkvApp::ExpandAppMacros(const QString &aText) const
{
    // The replacements run in this order over the whole text, so a value put in early is itself
    // searched for the later names: "<app_title>" inside AppName is expanded, "<app_name>" inside
    // AppTitle is not.
    QString s = aText;
    s.replace(QStringLiteral("<app_guid>"), AppGuid);
    s.replace(QStringLiteral("<app_name>"), AppName);
    s.replace(QStringLiteral("<app_title>"), AppTitle);
    s.replace(QStringLiteral("<app_version>"), AppVersion);
    s.replace(QStringLiteral("<app_company>"), AppCompany);
    s.replace(QStringLiteral("<app_homepage>"), AppHomepage);
    return s;
}

QString TkvApp::ExpandPathMacros(const QString &aText) const
{
    // Text without a path macro comes back untouched, so it does not get the trailing backslash
    // added below.
    if (!aText.contains(QLatin1String("_path>")))
        return aText;
    QString s = aText;
    const QString driveRoot = WinPath.left(3);
    const std::pair<const char *, QString> macros[] = {
        {"<updata_path>", AppUpdataPath},
        {"<app_path>", InstallPath},
        {"<sys_path>", SysPath},
        {"<win_path>", WinPath},
        {"<program_path>", driveRoot + QStringLiteral("Program Files\\")},
        {"<program64_path>", driveRoot + QStringLiteral("Program Files (x86)\\")},
        {"<desktop_path>", DesktopPath},
        {"<start_menu_path>", StartMenuPath},
    };
    for (const auto &m : macros)
        s.replace(QLatin1String(m.first), m.second, Qt::CaseInsensitive);
    // A last part without a dot counts as a folder. With InstallPath "D:\Kv\", "<app_path>bin"
    // gives "D:\Kv\bin\".
    if (fileExt(s).isEmpty() && !s.endsWith(QLatin1Char('\\')))
        s += QLatin1Char('\\');
    // The folders put in end with a backslash and the text may bring its own: "<app_path>\a.exe"
    // first gives "D:\Kv\\a.exe" and then "D:\Kv\a.exe".
    return TkvLib::ReplaceAll(s, QStringLiteral("\\\\"), QStringLiteral("\\"));
}

bool TkvApp::PreparePath(const QString &aFolder) const
{
    QString folder = withBackslash(aFolder);
    if (folder.size() < 3 || folder.mid(1, 2) != QLatin1String(":\\"))
        return false;
    // The path has to name a drive that is known here and whose root exists as a folder; otherwise
    // it is refused before anything is tried.
    const QString root = os::DriveRoot(folder.at(0));
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return false;
    // The product's own folder is taken off, so the test runs on its parent. For the title "Kv",
    // "D:\Apps\Kv\" is tested as "D:\Apps\". "D:\MyKv\" stays whole, because the character before
    // the title is not a backslash.
    const QString tail = AppTitle + QLatin1Char('\\');
    if (folder.size() > tail.size() + 3 && folder.endsWith(tail, Qt::CaseInsensitive) &&
        folder.at(folder.size() - tail.size() - 1) == QLatin1Char('\\'))
        folder.chop(tail.size());
    return TkvLib::CanMakeDir(folder);
}

void TkvApp::SetInstallPath(const QString &aFolder)
{
    QString folder = withBackslash(aFolder);
    const QString group = QStringLiteral("Kavo软件\\");
    // As Qt Installer Framework keeps a folder that holds other things: the product gets its own
    // folder in it, unless it is already the product's (its name, the configured folder, or an
    // installation of it).
    const QString local = os::LocalPath(folder);
    // The closing backslash comes off first, as the last part would be empty with it.
    const QString name = detail::ExtractFileName(folder.chopped(1));
    // Hidden and system entries count as other things too. An uninstall file with this AppId marks
    // an earlier installation of the product, which is then installed over in place.
    const bool others = !local.isEmpty() && QFileInfo(local).isDir() &&
                        !QDir(local).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) &&
                        name.compare(AppTitle, Qt::CaseInsensitive) != 0 &&
                        folder.compare(FDefaultPath, Qt::CaseInsensitive) != 0 &&
                        !QFileInfo::exists(local + QStringLiteral("Uninstall") + AppId + QStringLiteral(".dat")) &&
                        !QFileInfo::exists(local + QStringLiteral("Uninstall") + AppId + QStringLiteral(".exe"));
    // A drive root, the two program folders and the group folder get the product's folder even
    // when they are empty: "D:\" with the title "Kv" becomes "D:\Kv\".
    if (folder.endsWith(QLatin1String(":\\")) || folder.endsWith(QLatin1String("Program Files\\")) ||
        folder.endsWith(QLatin1String("Program Files (x86)\\")) || folder.endsWith(group) || others)
        folder += AppTitle + QLatin1Char('\\');
    InstallPath = folder;
    // Has to follow each change of InstallPath: ExtractFile takes its default targets from it, and
    // decides by it whether a file is written durably.
    ExtractPath = InstallPath + QStringLiteral("temp\\");
}

QString TkvApp::ShortPath(const QString &aPath) const
{
    // With InstallPath "D:\Kv\", "D:\Kv\bin\a.exe" is shown as "bin\a.exe". The match is exact in
    // letter case.
    return InstallPath.isEmpty() ? aPath : QString(aPath).remove(InstallPath);
}

void TkvApp::WriteLog(const QString &aPrefix, const QString &aText) const
{
    // This log goes into the install folder, while AppLog writes to the cache folder.
    const QString line =
        QLatin1Char('[') + nowText(FClock) + QStringLiteral("][") + aPrefix + QStringLiteral("]  ") + aText;
    TkvLib::Log(line, QStringLiteral("kvinstall"), InstallPath);
}

int TkvApp::CountSelectableModules() const
{
    int n = 0;
    // The settings stand after the first "=". Without one, indexOf gives -1 and the whole line is
    // searched.
    for (const QString &line : Modules)
        if (TkvLib::GetTagStr(line.mid(line.indexOf(QLatin1Char('=')) + 1), QStringLiteral("can_select:")) ==
            QLatin1String("1"))
            ++n;
    return n;
}

void TkvApp::InstallFonts()
{
    // Fonts are optional: whatever goes wrong here is swallowed, so that it cannot stop the run.
    try {
        const QString fonts = WinPath + QStringLiteral("Fonts\\");
        for (const QString &name : {AppMsyhfontFile, AppMsyhfontBdFile}) {
            if (name.isEmpty() || !detail::StaysInside(name))
                continue;
            const QString work = WorkPath + name;
            // Moved when the work folder has the font and neither the system's font folder nor the
            // install folder does, so an existing font is not replaced.
            if (TkvLib::WaitFileExists(work, 10, 100) && !TkvLib::WaitFileExists(fonts + name, 10, 100) &&
                !QFileInfo::exists(os::LocalPath(InstallPath + name)))
                TkvLib::MoveFileRetry(work, fonts + name);
        }
    } catch (...) {
    }
}

// --- packages ----------------------------------------------------------------------------------

void TkvApp::StartPackExtraction()
{
    // The sign is shared: the application package is out before a run starts (the wizard's buttons
    // wait for it). The install package is read where it lies, so nothing more comes out: its
    // bytes are written once, beside their targets.
    FAppThread.reset();
    // Set after the thread has been joined, so nothing writes the sign any more; it reads 2 even
    // where the thread ended with 3.
    FSign.SetValue(2);
}

bool TkvApp::OpenPackZip(QString &aErro)
{
    return OpenZip(PackZip, aErro);
}

bool TkvApp::OpenAppZip(QString &aErro)
{
    return OpenZip(AppZip, aErro);
}

bool TkvApp::OpenZip(TkvPackage &aPack, QString &aErro)
{
    try {
        QString file = os::LocalPath(aPack.ZipFile);
        qint64 offset = 0, size = 0;
        // In place, the call replaces file and fills offset and size with the resource's position.
        // Otherwise the wait lasts until the thread's rename has made the package appear, or the
        // tries run out.
        const bool there = aPack.InPlace ? os::ResourceArea(aPack.ResName, file, offset, size)
                                         : TkvLib::WaitFileExists(aPack.ZipFile, 60, 100);
        if (!there) {
            aErro = Text(QStringLiteral("IDS_OUTPUT,IDS_INSTALL,IDS_PACKAGE,IDS_FIALED")) + QLatin1Char(',') +
                    Text(QStringLiteral("IDS_PLEASERETRY")) + QStringLiteral("...");
            ShowStatus(aErro, 1500);
            return false;
        }
        ShowStatus(Text(QStringLiteral("IDS_READ,IDS_INSTALL,IDS_PACKAGE")) + QLatin1Char(',') +
                       Text(QStringLiteral("IDS_PLEASEWAITING")) + QStringLiteral("..."),
                   300);
        QString zipErro;
        // Cleared first, so that a failed reopening does not leave the package marked as open.
        aPack.Opened = false;
        // Up to eleven attempts with a delay before each, the first included. Each gets a fresh
        // reader, and the package takes it over when the opening has worked, so a half-opened one
        // is dropped.
        for (int attempt = 0; attempt < 11 && !aPack.Opened; ++attempt) {
            TkvLib::Delay(300);
            auto zip = std::make_unique<TkvZipReader>();
            if (aPack.InPlace ? zip->Open(file, offset, size, zipErro) : zip->Open(file, zipErro)) {
                aPack.Zip = std::move(zip);
                aPack.Opened = true;
            }
        }
        // A package whose directory cannot be read is no package: said now, not at every file.
        if (!aPack.Opened) {
            aErro = zipErro;
            AppLog(QStringLiteral("读取压缩包出错：") + aPack.ZipFile + QStringLiteral("：") + zipErro);
            return false;
        }
        QString erro;
        // A failure here is logged and the package still counts as open. With an empty list,
        // though, ExtractFile finds no source path and refuses its files.
        if (!TkvRes::ResToFile(aPack.CfgResName, aPack.CfgFile, erro))
            AppLog((&aPack == &PackZip ? QStringLiteral("读取压缩包配置GetRCData(soft_pack_files_cfg)出错:")
                                       : QStringLiteral("读取安装资源包GetRCData(soft_app_files_cfg)出错：")) +
                   erro);
        aPack.List.clear();
        if (TkvLib::WaitFileExists(aPack.CfgFile, 3, 1)) {
            QFile f(os::LocalPath(aPack.CfgFile));
            if (f.open(QIODevice::ReadOnly))
                for (QString line : os::AnsiDecode(f.readAll()).split(QLatin1Char('\n'))) {
                    // The lines may end in CR LF. Those without "=" are left out, which lets
                    // findLine split each line without a test.
                    line.remove(QLatin1Char('\r'));
                    if (line.contains(QLatin1Char('=')))
                        aPack.List << line;
                }
        }
        return true;
    } catch (const std::exception &e) {
        aErro = QString::fromLocal8Bit(e.what());
        return false;
    }
}

QString TkvApp::EntryName(const TkvPackage &aPack, const QString &aValue) const
{
    const QString zipfile = TkvLib::GetTagStr(aValue, QStringLiteral("zipfile:"));
    // An empty result tells ExtractFile that the line names no entry.
    if (!aValue.contains(QLatin1String("zipfile:")))
        return QString();
    int p = zipfile.indexOf(aPack.Marker);
    if (p >= 0)
        return zipfile.mid(p + 1);
    p = zipfile.indexOf(aPack.OtherMarker);
    return p >= 0 ? zipfile.mid(p) : zipfile;
}

namespace {

// The value of a package list line by its source path; the names compare without letter case.
bool findLine(const QStringList &aList, const QString &aSource, QString &aValue)
{
    // The first matching line wins, so a later duplicate has no effect. When nothing matches,
    // aValue keeps its content.
    for (const QString &line : aList) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (line.left(eq).compare(aSource, Qt::CaseInsensitive) == 0) {
            aValue = line.mid(eq + 1);
            return true;
        }
    }
    return false;
}

} // namespace

bool TkvApp::ExtractPackFile(QString &aErro, const QString &aSource, bool aFast, const QString &aPrefix,
                             QString &aTarget)
{
    return ExtractFile(PackZip, true, aErro, aSource, aFast, aPrefix, aTarget);
}

qint64 TkvApp::FreeSpaceOf(const QString &aLocalFolder)
{
    // The folder may not be made yet: its nearest existing parent is on the same disk.
    QString f = QDir::cleanPath(aLocalFolder);
    // The climb ends at the first existing folder, or at the root, which is its own parent.
    while (!f.isEmpty() && !QFileInfo(f).isDir() && f != QFileInfo(f).path())
        f = QFileInfo(f).path();
    struct statvfs st;
    if (f.isEmpty() || ::statvfs(QFile::encodeName(f).constData(), &st) != 0)
        return -1;
    // f_bavail counts the blocks an ordinary user may fill, without the reserve kept for root. A
    // result of -1 means the space is not known.
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

QString TkvApp::DiskFullText(const QString &aFolder) const
{
    return QStringLiteral("磁盘空间不足（") + aFolder + QStringLiteral("）");
}

qint64 TkvApp::UnpackedSize()
{
    // Zero until the package is open. A file missing from the list or the package adds nothing,
    // and one named in two groups counts twice; the sizes are unpacked ones.
    qint64 size = 0;
    if (!PackZip.Zip)
        return size;
    for (const QString &g : std::as_const(FileGroups)) {
        QStringList lines;
        FIni->ReadSectionValues(detail::KeyOf(g) + QStringLiteral("_files"), lines);
        for (const QString &line : std::as_const(lines)) {
            QString value, why;
            TkvZipReader::TEntry found;
            if (findLine(PackZip.List, TkvLib::GetTagStr(detail::KeyOf(line), QString()), value) &&
                PackZip.Zip->Find(EntryName(PackZip, value), found, why))
                size += qint64(found.Size);
        }
    }
    return size;
}

bool TkvApp::CheckRoom(const QString &aFolder, qint64 aNeed, QString &aErro)
{
    // Without a FreeSpace function the space counts as unknown. Exactly enough room is enough.
    const qint64 free = FreeSpace ? FreeSpace(os::LocalPath(aFolder)) : -1;
    // An unknown free space is no reason to refuse: the writes themselves still say when the disk fills.
    if (free < 0 || free >= aNeed)
        return true;
    aErro = DiskFullText(aFolder) + QStringLiteral("：需要 ") + TkvLib::ConvertBytes(QStringLiteral("#0"), aNeed) +
            QStringLiteral("，可用 ") + TkvLib::ConvertBytes(QStringLiteral("#0"), free);
    AppLog(aErro);
    return false;
}

qint64 TkvApp::NeededSpace()
{
    // The uninstaller comes out of the install package too, beside the files of the groups.
    qint64 need = UnpackedSize();
    QString value, why;
    TkvZipReader::TEntry found;
    if (PackZip.Zip && findLine(PackZip.List, AppUninstExeFile, value) &&
        PackZip.Zip->Find(EntryName(PackZip, value), found, why))
        need += qint64(found.Size);
    return need;
}

bool TkvApp::CheckFreeSpace(QString &aErro)
{
    // Before the package is opened the need comes out as 0 and the check passes, so it tells
    // something only after OpenPackZip.
    return CheckRoom(InstallPath, NeededSpace(), aErro);
}

bool TkvApp::ExtractAppFile(QString &aErro, const QString &aSource, bool aFast, const QString &aPrefix,
                            QString &aTarget)
{
    return ExtractFile(AppZip, false, aErro, aSource, aFast, aPrefix, aTarget);
}

bool TkvApp::ExtractFile(TkvPackage &aPack, bool aTimes, QString &aErro, const QString &aSource, bool aFast,
                         const QString &aPrefix, QString &aTarget)
{
    // aFast shortens the waits and pauses; the entry lookup and the unzipping keep their three
    // attempts. aTimes asks for the listed file time as well. An empty aTarget is filled in below,
    // so the caller learns where the file went.
    const int tries = aFast ? 1 : 3;
    const int pause = aFast ? 1 : 300;
    const bool repair = Mode == mRepair;
    const QString retry = Text(QStringLiteral("IDS_PLEASERETRY"));
    const QString fileText = Text(QStringLiteral("IDS_FILE"));
    // Steps whose failure a repair run passes over with the text set.
    const auto fail = [&](const QString &aText) {
        // In a repair run this returns true with aErro set, so a caller there has to look at the
        // text and not just at the result. A package that cannot be opened and an unreadable file
        // time return false in a repair too.
        aErro = aText;
        return repair;
    };

    // 1. The package.
    if (!aPack.Opened) {
        QString erro;
        if (!OpenZip(aPack, erro)) {
            aErro = Text(QStringLiteral("IDS_READ,IDS_INSTALL,IDS_PACKAGE,IDS_FIALED")) + QStringLiteral("：") + erro;
            return false;
        }
    }
    // 2. The entry of the source path.
    QString value;
    const bool listed = findLine(aPack.List, aSource, value);
    const QString entry = listed ? EntryName(aPack, value) : QString();
    const QString name = ExtractFileName(entry);

    // 3. The entry, checked: it must stay inside the package's folders, the package list must
    // carry its digest, and the package must hold it.
    QString md5, why;
    TkvZipReader::TEntry found;
    bool ok = false;
    // The breaks are for faults in the list, which another attempt would not change; only the
    // lookup in the package is repeated.
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
        if (attempt > 0)
            TkvLib::Delay(pause);
        if (!listed || entry.isEmpty()) {
            why = QStringLiteral("安装包清单中没有该文件：") + aSource;
            break;
        }
        if (!detail::StaysInside(entry) || name.isEmpty() || name == QLatin1String(".")) {
            why = QStringLiteral("文件路径超出了安装包：") + entry;
            break;
        }
        md5 = detail::Tag(value, "filemd5:").trimmed();
        // An MD5 digest is 16 bytes, hence 32 hex digits. A line without one is refused, so no
        // entry is taken out without a check.
        if (md5.size() != 32) {
            why = QStringLiteral("安装包清单中没有文件的MD5：") + aSource;
            break;
        }
        ok = aPack.Zip->Find(entry, found, why);
    }
    const auto unzipFailed = [&] {
        return fail(aPrefix + fileText + (entry.isEmpty() ? aSource : entry) +
                    Text(QStringLiteral("IDS_OUTPUT,IDS_FIALED")) + QStringLiteral("：") + why + QLatin1Char(',') +
                    retry);
    };
    if (!ok)
        return unzipFailed();
    // 4. Nothing would come out.
    if (found.Size == 0)
        return fail(aPrefix + fileText + ExtractFileName(aSource) + Text(QStringLiteral("IDS_OUTPUT,IDS_FIALED")) +
                    QStringLiteral("1[0],") + retry + QStringLiteral("..."));

    // 5. The target and its folder: it may not leave the extraction folder, name a drive the map
    // does not hold, climb with ".." or be a link.
    if (aTarget.isEmpty())
        aTarget = ExtractPath + name;
    const QString local = os::LocalPath(aTarget);
    const QString localBase = os::LocalPath(ExtractPath);
    // The added slash keeps a neighbour out: "/x/temp2/a" does not start with "/x/temp/".
    const bool inExtract = !localBase.isEmpty() && local.startsWith(QDir::cleanPath(localBase) + QLatin1Char('/'));
    // ".." counts as a whole path part, after both kinds of slash are made alike, so a name like
    // "a..b" passes.
    bool safe = !local.isEmpty() &&
                !QString(aTarget)
                     .replace(QLatin1Char('\\'), QLatin1Char('/'))
                     .split(QLatin1Char('/'))
                     .contains(QStringLiteral("..")) &&
                !QFileInfo(local).isSymLink();
    if (safe && inExtract)
        safe = os::PathStaysInside(localBase, local);
    if (!safe)
        return fail(aPrefix + fileText + name + Text(QStringLiteral("IDS_OUTPUT,IDS_FIALED")) + QStringLiteral("：") +
                    QStringLiteral("目标路径无效：") + aTarget + QLatin1Char(',') + retry);
    const QString folder = ExtractFilePath(aTarget);
    try {
        // A false result from mkpath is turned into an exception, so both kinds of failure share
        // the message below.
        if (!TkvLib::WaitDirExists(folder, tries, pause) && !QDir().mkpath(QFileInfo(local).absolutePath()))
            throw std::runtime_error("cannot create the folder");
    } catch (const std::exception &e) {
        return fail(aPrefix + fileText + name + Text(QStringLiteral("IDS_CREATE,IDS_FOLDER,IDS_FIALED")) +
                    QStringLiteral("：") + folder + QString::fromLocal8Bit(e.what()) + QLatin1Char(',') + retry +
                    QStringLiteral("..."));
    }
    // 6. Unzipped straight into a file beside the target, its digest taken on the way; the target
    // gets it only whole and checked. A full disk is named as such: the file device itself often
    // has no text for it.
    const auto saveFailed = [&](const QString &aCode, int aErrno, const QString &aDeviceText) {
        const QString folderLocal = QFileInfo(local).absolutePath();
        // Some failures bring no clear error code, so a disk with less room than the file needs
        // also counts as full.
        const bool full = aErrno == ENOSPC || aErrno == EDQUOT || (FreeSpace && FreeSpace(folderLocal) < found.Size);
        // Once set it stays set through later calls here, even when they fail for another reason.
        FDiskFull = FDiskFull || full;
        // A full disk is no reason to try again as it stands.
        return fail(aPrefix + fileText + name + Text(QStringLiteral("IDS_OUTPUT,IDS_SAVE,IDS_FIALED")) + aCode +
                    QStringLiteral("：") + (full ? DiskFullText(folder) : aDeviceText + QLatin1Char(',') + retry));
    };
    ok = false;
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
        if (attempt > 0)
            TkvLib::Delay(pause);
        // Each attempt starts a new, empty part. Outside the extraction folder the target is the
        // final place, so there the file is written durably.
        TBesideFile f(local, !inExtract);
        if (!f.Open()) {
            // Kept at once, because the calls that build the message may change errno.
            const int err = errno;
            return saveFailed(QStringLiteral("1"), err, f.ErrorString());
        }
        QCryptographicHash hash(QCryptographicHash::Md5);
        bool outFailed = false;
        // outFailed tells a failed write from a failed read: the write ends the extraction at
        // once, while the read is tried again with a new part.
        if (!aPack.Zip->Copy(found, entry, f.Device(), hash, OnExtracted, outFailed, why)) {
            // Taken before Cancel, which closes the device and may change its error text.
            const QString saveErro = f.ErrorString();
            if (outFailed) {
                // Asked before the part goes, while the disk is still as full as the write found it.
                const bool full = aPack.Zip->WriteErrno == ENOSPC || aPack.Zip->WriteErrno == EDQUOT ||
                                  (FreeSpace && FreeSpace(QFileInfo(local).absolutePath()) < found.Size);
                f.Cancel();
                return saveFailed(QStringLiteral("1"), full ? ENOSPC : aPack.Zip->WriteErrno, saveErro);
            }
            f.Cancel();
            continue;
        }
        const QString actual = QString::fromLatin1(hash.result().toHex());
        // Not tried again: the data unpacked without an error, so the list and the package
        // disagree. The target has not been touched, since Commit comes later.
        if (actual.compare(md5, Qt::CaseInsensitive) != 0) {
            f.Cancel();
            why = QStringLiteral("文件MD5校验失败：") + entry + QStringLiteral("（") + actual + QStringLiteral("≠") +
                  md5 + QStringLiteral("）");
            return unzipFailed();
        }
        if (!f.Commit()) {
            const int err = errno;
            return saveFailed(QStringLiteral("1"), err, f.ErrorString());
        }
        ok = true;
    }
    if (!ok)
        return unzipFailed();
    // Zero means the package gives no permissions, and the file keeps those it was created with.
    const quint32 mode = found.Mode;
    // The packed mode, so that a program stays one; the placement copies it to the target.
    if (mode != 0 && ::chmod(QFile::encodeName(local).constData(), packedMode(mode)) != 0)
        return fail(aPrefix + fileText + name + Text(QStringLiteral("IDS_OUTPUT,IDS_SAVE,IDS_FIALED")) +
                    QStringLiteral("1：") + QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(',') + retry);
    // 7. The file is there.
    if (!TkvLib::WaitFileExists(aTarget, tries, pause))
        return fail(aPrefix + fileText + name + Text(QStringLiteral("IDS_OUTPUT,IDS_SAVE,IDS_FIALED")) +
                    QStringLiteral("2,") + retry + QStringLiteral("..."));
    if (!aTimes)
        return true;

    // 8. The file time of the package list, by the process formats.
    const QString timeText = detail::Tag(value, "lastwritetime:");
    // The text must match the current date and time formats exactly. The file is already in its
    // place here, so a time that cannot be read makes the call fail but does not take the file
    // away.
    const QString format = FormatSettings().ShortDateFormat + QLatin1Char(' ') + FormatSettings().LongTimeFormat;
    const QDateTime time = QDateTime::fromString(timeText.trimmed(), format);
    if (!time.isValid()) {
        AppLog(QStringLiteral("提取安装文件时，提取文件时间失败：") + timeText + QStringLiteral("，文件：") + aSource);
        aErro = aPrefix + fileText + name + Text(QStringLiteral("IDS_OUTPUT,IDS_SAVE,IDS_FIALED")) +
                QStringLiteral("3,") + retry + QStringLiteral("...");
        return false;
    }
    // 9. Set it.
    const TDateTime t = toDateTime(time);
    // Zero or less would be at or before the start of 30 December 1899 and is treated as bad data.
    // A time that cannot be set is logged, and the extraction still counts as done.
    if (t > 0) {
        bool set = false;
        for (int attempt = 0; attempt < 4 && !set; ++attempt)
            set = TkvLib::SetFileDateTime(aTarget, t, toDateTime(FClock.Now().toLocalTime()));
        if (!set)
            AppLog(QStringLiteral("提取安装文件时，修改文件时间出错：") + QStringLiteral("SetFileDateTime") +
                   QStringLiteral("，文件：") + aTarget + QStringLiteral("，时间：") + timeText);
    } else {
        AppLog(QStringLiteral("提取安装文件时，未能修改文件时间，时间数据有误，文件：") + aTarget +
               QStringLiteral("，时间：") + timeText);
    }
    return true;
}

// --- pictures and texts ------------------------------------------------------------------------

bool TkvApp::LoadImage(TkvImage *aImage, const QString &aSection, const QString &aKey, bool aFromPackage, bool aReplace)
{
    const QString path = FIni->ReadString(aSection, aKey, QString());
    const QString ext = fileExt(path).toLower();
    if (ext != QLatin1String(".jpg") && ext != QLatin1String(".png") && ext != QLatin1String(".bmp") &&
        ext != QLatin1String(".ico"))
        return false;
    const QString name = ExtractFileName(path);
    // Just the last part of the configured path is used, and it must stay within the work folder,
    // where the copy is made.
    if (!detail::StaysInside(name))
        return false;
    QString copy = WorkPath + name;
    const QString local = os::LocalPath(copy);
    // Without aReplace a copy already in the work folder is used again; with it the picture is
    // taken out afresh.
    if (aReplace)
        TkvLib::DeleteFileRetry(copy, 10, 100);
    if (!QFileInfo::exists(local)) {
        QString erro;
        // From the package the picture is found by its path. As a resource it is found by aKey,
        // and the path gives just the file name and extension.
        const bool ok =
            aFromPackage ? ExtractAppFile(erro, path, true, QString(), copy) : TkvRes::ResToFile(aKey, copy, erro);
        if (!ok)
            AppLog(QStringLiteral("加载图片出错：") + path + QStringLiteral("：") + erro);
    }
    // The file decides, not the extraction's result, which may be true without a file in a repair
    // run.
    if (!QFileInfo(local).isFile())
        return false;
    // A null aImage asks for the copy alone, as PreloadSlideImages does to have the pictures
    // ready.
    if (aImage)
        aImage->LoadFile(local, ext == QLatin1String(".png") || ext == QLatin1String(".ico"));
    return true;
}

void TkvApp::LoadAppLogo(TkvImage &aLogo)
{
    QByteArray data;
    QString erro;
    // The product's own logo comes first, then the built-in one. With neither, aLogo is left as it
    // was.
    if (!TkvRes::GetRes(QStringLiteral("res_logo"), data, erro)) {
        AppLog(QStringLiteral("LoadAppLogo-GetRCData(res_logo) ERRO：") + erro);
        if (!TkvRes::GetRes(QStringLiteral("APP_LOGO_DEF"), data, erro)) {
            AppLog(QStringLiteral("LoadAppLogo-GetRCData(APP_LOGO_DEF) ERRO：") + erro);
            return;
        }
    }
    // The resource does not say its format, so PNG is tried first and then ICO.
    if (!aLogo.LoadData(data, "PNG"))
        aLogo.LoadData(data, "ICO");
}

void TkvApp::LoadAgreement()
{
    // AppName comes from the configuration and becomes part of a file name, so the name is checked
    // before it is added to the work folder.
    if (AppAgreementFile.isEmpty() || !detail::StaysInside(AppName + QStringLiteral("_Agreement.txt")))
        return;
    QString target = WorkPath + AppName + QStringLiteral("_Agreement.txt");
    QString erro;
    if (!ExtractAppFile(erro, AppAgreementFile, false, QString(), target)) {
        AppLog(QStringLiteral("读取协议出错：") + erro);
        return;
    }
    QFile f(os::LocalPath(target));
    // The text is kept in Agreement, so the file is closed and deleted right after reading.
    if (f.open(QIODevice::ReadOnly))
        Agreement = os::AnsiDecode(f.readAll());
    f.close();
    TkvLib::DeleteFileRetry(target, 10, 100);
}

QString TkvApp::SlideSection() const
{
    const QString uninst = QStringLiteral("uninst_slider_imgs"), inst = QStringLiteral("slider_imgs");
    const QString first = Mode == mUninstall ? uninst : inst;
    QStringList keys;
    FIni->ReadSection(first, keys);
    // The section of the current mode is used if it has keys, otherwise the other one, even if
    // that is empty as well.
    return keys.isEmpty() ? (first == uninst ? inst : uninst) : first;
}

QString TkvApp::SlideKey(int aIndex) const
{
    // The key follows the section really chosen, not the mode: an uninstall that falls back to
    // "slider_imgs" asks for "slider_img3" at index 3.
    return (SlideSection() == QLatin1String("uninst_slider_imgs") ? QStringLiteral("uninst_slider_img")
                                                                  : QStringLiteral("slider_img")) +
           QString::number(aIndex);
}

void TkvApp::PreloadSlideImages()
{
    const QString section = SlideSection();
    QStringList keys;
    FIni->ReadSection(section, keys);
    // Replacing makes sure the pictures come from this package and not from a copy of the same
    // name. A picture that fails is skipped and the rest go on.
    for (const QString &key : keys)
        LoadImage(nullptr, section, key, true, true);
}

} // namespace mirnel
