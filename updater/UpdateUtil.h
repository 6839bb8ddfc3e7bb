#pragma once
// The update engine without a window: check, download, replace with backups, restart the programs.
#include "os/TickSource.h"
#include "updater/UpdateJournalUtil.h"
#include "updater/UpdateObjUtil.h"
#include "updater/UpdateXMLUtil.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace relupa {

// What the command line and Relupa.ini decide for one run; the start-up fills it once.
struct TKvUpdateSettings
{
    QString Host; // base address, ending in "/"
    bool OnlyCheck = false;
    bool AutoUpGrade = false;
    bool AllAuto = false;
    bool IsShowWindow = false;
    int AppWinHandle = 0;
    int AppRecMsgId = 0;
    QString AppTitle;
    QString AppVer;
    QDateTime LastUpgrade;
    int NetDownTimeout = 3600000; // milliseconds
};

// The bytes of a file that are on disk while it downloads (aStart, aEnd and aReadCount as the
// download reports them): those an earlier run left and this one resumes count as done, for the
// file's bar and the whole update's alike.
qint64 FileBytesDone(qint64 aStart, qint64 aEnd, qint64 aReadCount);

using TOnBeforeCheck = std::function<void()>;
using TOnChecking = std::function<void(qint64 aStart, qint64 aEnd, qint64 aFileSize, qint64 aReadCount,
                                       qint64 aTimeStart, qint64 aCurrTime, bool &Abort)>;
using TOnAfterCheck = std::function<void(bool aCanUpdate)>;
using TOnBeforeUpdate = std::function<void(qint64 aFilesSize)>;
using TOnUpdate = std::function<void(const QString &aUrl, const QString &aFile, int aFileCount, int aCurrIndex,
                                     qint64 aCurrSize, qint64 aTimeStart, qint64 aCurrTime, bool &Abort)>;
using TOnFileUpdate =
    std::function<void(const QString &aUrl, const QString &aFile, qint64 aStart, qint64 aEnd, qint64 aFileSize,
                       qint64 aReadCount, qint64 aTimeStart, qint64 aCurrTime, bool &Abort)>;
using TOnAfterUpdate = std::function<void(bool aUpdateOK)>;
using TOnBeforeTmpFileUpdate = std::function<void(int aFileCount)>;
using TOnTmpFileUpdate = std::function<void(const QString &aTmpFile, const QString &aFile, int aCurrIndex,
                                            bool aIsUpdateOK, const QString &aUpdateInfo)>;
using TOnAfterTmpFileUpdate = std::function<void()>;

// The file system and process operations of a run, replaceable so that tests can make them fail.
struct TUpdateHooks
{
    // Copies aSrc over aDst; the destination changes only when the whole copy succeeded.
    std::function<bool(const QString &aSrc, const QString &aDst)> CopyFile;
    std::function<bool(const QString &aFile)> ProcClose;
    std::function<bool(const QString &aFile)> ProcCreate;
    std::function<bool(const QString &aFile)> ProcShellEx;
    std::function<void(int aMs)> Pause;
    const os::TickSource *Ticks = nullptr;
    // Called between two changes of the replacement pass that reach the disk; tests end the
    // process there to show that no interruption leaves a mix of two releases.
    std::function<void()> Step;

    static TUpdateHooks Default();
};

// The update engine: check, download in a worker, replace with backups, start the programs again.
// It has no window: every step is reported through the events, raised on the thread named beside
// each; a window hands them to its own thread. An update either installs every listed file or
// leaves the installation as it was: a failure restores every file the run had replaced.
class TKvUpdate
{
public:
    explicit TKvUpdate(TSyncObj &aState, TUpdateHooks aHooks = TUpdateHooks::Default());
    ~TKvUpdate(); // waits for the workers; set the exit flag first to stop them early
    TKvUpdate(const TKvUpdate &) = delete;
    TKvUpdate &operator=(const TKvUpdate &) = delete;

    const TKvUpdateSettings &Settings() const { return FSettings; }
    void SetSettings(const TKvUpdateSettings &aSettings) { FSettings = aSettings; }
    QString Host() const { return FSettings.Host; }
    void SetHost(const QString &aHost) { FSettings.Host = aHost; }
    int NetDownTimeout() const { return FSettings.NetDownTimeout; }
    void SetNetDownTimeout(int aMs) { FSettings.NetDownTimeout = aMs; }
    TKvUpdateXML &UpdateXML() { return *FUpdateXML; }

    // The running updater's program file; its replacement waits for the exit step.
    QString SelfPath() const { return FSelfPath; }
    void SetSelfPath(const QString &aPath) { FSelfPath = aPath; }
    static QString RunningProgramPath();

    // Main thread. True when files need updating.
    bool Check(QString &aErro, const QString &aTargetDir = QString());
    // Main thread. Starts the worker and returns; the outcome comes through the events.
    void Update(QString &aErro);
    // Main thread. Starts the programs of the run list after a successful update.
    bool Finish(QString &aErro);
    qint64 GetFileListSize();
    // The last check could not read the description (no answer, a refusal, a broken file): not
    // the same as a check that found nothing.
    bool CheckFailed() const { return FCheckFailed; }
    bool UpdateStarted() const { return FUpdateStarted; }
    // Waits until the file worker and the picture worker have ended.
    void WaitWorkers();

    // Replaces the ready files (local paths) of aFiles, whose lock the caller holds. A file whose
    // backup, copy or digest fails ends the pass and every file replaced before it is restored;
    // a failed time stamp keeps the verified new file. False when any file failed. The pass keeps
    // a journal on disk while it runs (see RollBackJournal).
    bool UpdateTmpFiles(TFileList &aFiles, const QStringList &aReadyList);
    bool UpdateFile(const QString &aTmpFile, const QString &aTargetFile, QString &aInfo, const QString &aUpdate,
                    const QString &aCreate, const QString &aMD5);
    static bool CheckFileMD5(const QString &aMD5, const QString &aFile);

    // The swap of a downloaded updater program, after the message loop; false when it failed and
    // the previous program was kept.
    static bool SelfUpdateAtExit(const QString &aProgramPath, const TUpdateHooks &aHooks = TUpdateHooks::Default(),
                                 const QString &aMD5 = QString());
    // At start: a leftover new copy is never swapped in by a later run.
    static void SelfUpdateAtStart(const QString &aProgramPath);
    // At start, before anything else: a pass that was interrupted is undone from its backups, so
    // the folder holds the previous release. False when some file could not be put back yet.
    static bool RollBackJournal(const QString &aJournalFile = QString(),
                                const TUpdateHooks &aHooks = TUpdateHooks::Default());
    // The digest of the new updater copy this run verified; the exit step swaps in only that.
    QString SelfNewMD5() const { return FSelfNewMD5; }

    void SetOnBeforeCheck(TOnBeforeCheck a) { FOnBeforeCheck = std::move(a); }
    void SetOnChecking(TOnChecking a) { FOnChecking = std::move(a); }
    void SetOnAfterCheck(TOnAfterCheck a) { FOnAfterCheck = std::move(a); }
    void SetOnBeforeUpdate(TOnBeforeUpdate a) { FOnBeforeUpdate = std::move(a); }
    void SetOnUpdate(TOnUpdate a) { FOnUpdate = std::move(a); }
    void SetOnFileUpdate(TOnFileUpdate a) { FOnFileUpdate = std::move(a); }
    void SetOnAfterUpdate(TOnAfterUpdate a) { FOnAfterUpdate = std::move(a); }
    void SetOnBeforeTmpFileUpdate(TOnBeforeTmpFileUpdate a) { FOnBeforeTmpFileUpdate = std::move(a); }
    void SetOnTmpFileUpdate(TOnTmpFileUpdate a) { FOnTmpFileUpdate = std::move(a); }
    void SetOnAfterTmpFileUpdate(TOnAfterTmpFileUpdate a) { FOnAfterTmpFileUpdate = std::move(a); }

private:
    // A target the running replacement pass has touched, and how to put it back.
    struct TTouched
    {
        QString Target;
        QString Backup; // empty: the target did not exist before
        bool Self = false;
    };

    void DoChecking(qint64 aStart, qint64 aEnd, qint64 aFileSize, qint64 aReadCount, qint64 aTimeStart,
                    qint64 aCurrTime, bool &Abort);
    void DoFileDownload(const QString &aUrl, const QString &aFile, qint64 aStart, qint64 aEnd, qint64 aFileSize,
                        qint64 aReadCount, qint64 aTimeStart, qint64 aCurrTime, bool &Abort);
    void DownLoadSliderImg(QString aHost);
    void DoUpdate();
    bool DownloadEntry(TNetHTTP &aNet, const TFileInfo &aInfo, const QString &aUrl, const QString &aTmp);
    void CloseBeforeUpdate();
    void RunAfterUpdate();
    // Each program of a close or run list that is a file inside the folder, given to aAct; aTag
    // begins every log line.
    void ForEachListedProgram(QStringList &(TSyncObj::*aLock)(), void (TSyncObj::*aUnLock)(), const QString &aTag,
                              const std::function<void(const QString &)> &aAct);
    bool UpdateSelf(const QString &aTmpFile, const QString &aTargetFile, const QString &aUpdate, const QString &aCreate,
                    const QString &aMD5, QString &aInfo);
    bool RestoreTouched(const TTouched &aTouched);
    bool RollBack();
    QString LocalOf(const QString &aTargetFile) const;
    QString TempOf(const QString &aTargetFile) const;
    QString BackupOf(const QString &aTargetFile) const;
    QString ProgramOf(const QString &aName) const;
    void JoinWorkers();
    void Step() const;

    TKvUpdateSettings FSettings;
    TSyncObj &FState;
    TUpdateHooks FHooks;
    std::unique_ptr<TKvUpdateXML> FUpdateXML;
    QString FSelfPath;
    QString FTargetDir; // the folder the check compared against, with "/"

    int FFileCount = 0;
    qint64 FFilesSise = 0;
    qint64 FFilesCurrSize = 0;
    std::vector<TTouched> FTouched;           // file worker only
    std::unique_ptr<TUpdateJournal> FJournal; // while a replacement pass runs
    QString FSelfNewMD5;
    bool FContentFailed = false; // the last UpdateFile left the target unusable or untouched
    bool FCheckFailed = false;
    bool FUpdateStarted = false;

    TOnBeforeCheck FOnBeforeCheck;
    TOnChecking FOnChecking;
    TOnAfterCheck FOnAfterCheck;
    TOnBeforeUpdate FOnBeforeUpdate;
    TOnUpdate FOnUpdate;
    TOnFileUpdate FOnFileUpdate;
    TOnAfterUpdate FOnAfterUpdate;
    TOnBeforeTmpFileUpdate FOnBeforeTmpFileUpdate;
    TOnTmpFileUpdate FOnTmpFileUpdate;
    TOnAfterTmpFileUpdate FOnAfterTmpFileUpdate;

    std::mutex FWorkerLock;
    std::thread FUpdateThread;
    std::thread FSliderThread;
};

} // namespace relupa
