#pragma once
// The journal that lets a replacement pass cut short by a kill be put back at the next start.
#include <QString>
#include <functional>
#include <vector>

namespace relupa {

// The record of a replacement pass that is still under way: every installed file the pass is
// about to change, with the backup that holds its old bytes (none for a file the installation did
// not have). Written before the first change and removed after the last, so a pass that a kill or
// a power cut interrupted leaves it behind and the next start can put the old release back.
class TUpdateJournal
{
public:
    struct TEntry
    {
        QString Target;
        QString Backup; // empty: the target is new and goes again
    };
    using TCopy = std::function<bool(const QString &aSrc, const QString &aDst)>;

    explicit TUpdateJournal(QString aFile);

    // The journal beside the backups of the program folder.
    static QString DefaultFile();

    // Records one more target; the file on disk is always a whole journal. False when it could
    // not be written: the target must then stay untouched.
    bool Add(const TEntry &aEntry);
    bool Contains(const QString &aTarget) const;
    const std::vector<TEntry> &Entries() const { return FEntries; }
    // The pass ended with every file as it should stay.
    bool Remove();

    // Puts back every target of a journal left behind, newest first, and removes the journal once
    // all are back; a journal whose restore failed stays for the next start. True when no journal
    // is left. Safe to run again after an interruption of its own.
    static bool RollBack(const QString &aFile, const TCopy &aCopy);
    static bool Read(const QString &aFile, std::vector<TEntry> &aEntries);

private:
    bool Write() const;

    QString FFile;
    std::vector<TEntry> FEntries;
};

} // namespace relupa
