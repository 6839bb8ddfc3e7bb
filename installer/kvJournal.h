#pragma once
// The journal of one install run: every file it places or removes, every folder it makes and the
// uninstall entry as it was, written to disk before the change itself. A run that fails undoes it
// in reverse order; a run that was killed is undone by the next engine that finds the journal.
//
//   TkvJournal j(localInstallFolder + "kvinstall.journal");
//   j.Begin();
//   j.PlaceFile(extracted, target);   // beside the target, then renamed over it
//   j.Commit();                       // or j.Rollback()
//
// Paths are local paths. Replaced and removed files are kept as hard links (copies where links are
// refused) beside their target until the run commits. A commit is a mark in the journal: the kept
// files, the temporary files and the folders the run emptied go after it and its shortcuts are made,
// so a run killed then is finished by the next engine instead of undone. Below the guarded folder no
// path with a link among its parts is written, replaced or removed, by the run nor by its undo.
#include "os/Registry.h"

#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace mirnel {

class TkvJournal
{
public:
    explicit TkvJournal(const QString &aFile);
    ~TkvJournal(); // an open journal that neither committed nor rolled back stays for recovery

    QString FileName() const { return FFile; }
    // False also when another run holds the journal (it is locked while a run goes).
    bool Begin();
    bool Active() const { return FOut.isOpen(); }
    // The folder and its missing parents; each one made is recorded.
    bool MakeFolder(const QString &aFolder);
    // True when this journal's run made the folder, so that nothing but the run can have put a
    // file in it.
    bool Made(const QString &aFolder) const;
    // Copies aSource to the target's side and renames it over the target. The source stays: a
    // caller may place it once more (a module's patch folders) and removes it itself. With aMove a
    // source that cannot be copied (a full disk) is renamed there instead, which needs no room.
    bool PlaceFile(const QString &aSource, const QString &aTarget, bool aMove = false);
    // A file the run will change in place: a copy is kept (a missing file is recorded as new).
    bool KeepFile(const QString &aTarget);
    // Takes the file away, keeping it until the run commits.
    bool RemoveFile(const QString &aTarget);
    // A folder of the run's temporary files: emptied (without following links) at the end.
    bool TempFolder(const QString &aFolder);
    // A folder the run may have emptied: removed at the commit, with its empty parents up to aBase.
    bool RemoveFolderAtCommit(const QString &aFolder, const QString &aBase);
    // A shortcut (its .lnk and desktop entry) the run takes away: removed at the commit, so an
    // undone run still has it. aFolder is the start-menu folder; empty for the desktop.
    bool RemoveShortcutAtCommit(bool aDesktop, const QString &aFolder, const QString &aName);
    // A shortcut the run makes: made at the commit, so that a run killed right after its mark
    // still gets it from the next engine. aFolder is the start-menu folder; empty for the desktop.
    bool MakeShortcutAtCommit(bool aDesktop, const QString &aFolder, const QString &aName, const QString &aTarget,
                              const QString &aIcon, const QString &aDescription);
    // A folder that goes whole only when a later engine finishes the committed run (the install
    // folder of a complete uninstall, which the helper removes after the program has ended).
    bool RemoveFolderLater(const QString &aFolder);
    // A file that goes only when a later engine finishes the committed run (the running
    // uninstaller, which a helper removes after the program has ended); the journal stays until then.
    // Both are taken only at or below the guarded folder (".." and links resolved); any other is
    // refused and logged.
    bool RemoveFileLater(const QString &aFile);
    // Paths below aFolder are refused when any existing part of them below it is a link. Set
    // before Begin: the journal records it, so that a later undo or finish refuses them too.
    void SetGuard(const QString &aFolder) { FGuard = aFolder; }
    // The install record this run adds to once it commits: the files and folders it made at or
    // below the guarded folder (the install folder), the only ones a complete uninstall takes.
    // Set before Begin.
    void SetRecord(const QString &aRecordFile) { FRecord = aRecordFile; }
    // What the runs recorded in aRecordFile made of aFolder: the folders and files below it (local
    // paths), and whether a run made the folder itself; nothing when the record is of another
    // folder. A line naming a path outside the folder (after ".." and links are resolved), or the
    // folder itself, is refused and logged beside the record.
    static void ReadRecord(const QString &aRecordFile, const QString &aFolder, QStringList &aFolders,
                           QStringList &aFiles, bool *aFolderMade = nullptr);
    bool Allowed(const QString &aPath) const;
    // The values of a registry key before the run changes them (a missing key is recorded so).
    void SaveRegKey(os::RegRoot aRoot, const QString &aKey, const QStringList &aNames);
    bool Commit();
    bool Rollback();
    // The folder and its empty parents up to aBase (which stays); one that holds anything or is a
    // link stops the climb.
    static void RemoveEmptyFolders(const QString &aFolder, const QString &aBase);
    // Undoes a journal left behind by a run that did not reach its commit, or finishes one that
    // did; false when there is none, or when its run still goes (it holds the journal locked).
    // aUndone, when given, tells whether the run was undone rather than finished.
    static bool Recover(const QString &aFile, bool *aUndone = nullptr);
    // Empties a folder without following any link in it, then removes it. A mount point, and what
    // lies on another file system, stays: those places come back.
    static QStringList RemoveTree(const QString &aFolder);
    // The log line for a place a removal kept as a mount point or on another file system.
    static QString MountKeptText(const QString &aPath);

    // Test seams: hard links refused as on a FAT disk; a call after each block a copy wrote; the
    // steps that order the disk, as "record <kind>" (written, not yet synced), "fsync <file>",
    // "syncfs <folder>", "sync" and "commit <journal>" (the mark about to be made), each told
    // before it is taken.
    struct THooks
    {
        bool RefuseLinks = false;
        std::function<void(qint64 aWritten)> OnCopied;
        std::function<void(const QString &aStep)> OnDiskStep;
    };
    static THooks &Hooks();

private:
    bool Record(const QStringList &aFields);
    bool Record(const QList<QStringList> &aRecords);
    void SyncPlaced();
    QString BackupName(const QString &aTarget, const char *aKind = ".kvbak-");
    bool WholeCopy(const QString &aTarget, QString &aBackup);
    static bool Settle(const QString &aFile, const QByteArray &aText, bool *aUndone = nullptr);
    static void Undo(const QString &aFile, const QStringList &aLines);
    static void Finish(const QString &aFile, const QStringList &aLines, bool aLater);
    static bool Allowed(const QString &aGuard, const QString &aPath);
    static void AddToRecord(const QStringList &aLines);

    QString FFile;
    QFile FOut;
    QStringList FLines; // the records written, to finish the commit from
    QString FGuard;
    QString FRecord;
    bool FLater = false;
    int FCounter = 0;
    QSet<QString> FMade;     // the folders MakeFolder made
    QSet<QString> FUnsynced; // folders of placed files not yet synced
};

} // namespace mirnel
