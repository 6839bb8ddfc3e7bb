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
// refused) beside their target until the run commits.
#include "os/Registry.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace mirnel {

class TkvJournal
{
public:
    explicit TkvJournal(const QString &aFile);
    ~TkvJournal(); // an open journal that neither committed nor rolled back stays for recovery

    QString FileName() const { return FFile; }
    bool Begin();
    bool Active() const { return FOut.isOpen(); }
    // The folder and its missing parents; each one made is recorded.
    bool MakeFolder(const QString &aFolder);
    // Copies (or, when aMove, moves) aSource to the target's side and renames it over the target.
    bool PlaceFile(const QString &aSource, const QString &aTarget, bool aMove = false);
    // A file the run will change in place: a copy is kept (a missing file is recorded as new).
    bool KeepFile(const QString &aTarget);
    // Takes the file away, keeping it until the run commits.
    bool RemoveFile(const QString &aTarget);
    // The values of a registry key before the run changes them (a missing key is recorded so).
    void SaveRegKey(os::RegRoot aRoot, const QString &aKey, const QStringList &aNames);
    bool Commit();
    bool Rollback();
    // Undoes a journal left behind by a run that did not finish; false when there is none.
    static bool Recover(const QString &aFile);

private:
    bool Record(const QStringList &aFields);
    QString BackupName(const QString &aTarget);
    static void Undo(const QStringList &aLines);

    QString FFile;
    QFile FOut;
    QStringList FBackups;
    int FCounter = 0;
};

} // namespace mirnel
