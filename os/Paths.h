#pragma once
#include <QString>
#include <functional>

namespace os {

// Folder of the running program file, with a trailing "/". Tests point it at a temporary folder.
QString ProgramDir();
void SetProgramDirOverride(const QString &aDir);

// Per-user folders: runtime files (sockets, lists) and configuration (keys, registry).
// Overridable for tests through VANTORA_RUNTIME_DIR and VANTORA_CONFIG_DIR.
// The runtime folder is $XDG_RUNTIME_DIR, else ${TMPDIR:-/tmp}/vantora-<uid>/, used only while it is
// private: a folder (not a link), owned by the user, mode 0700; checked at every call. A folder
// named by a variable is used as it stands, never changed nor made (a relative or missing one is
// passed over); only the fixed vantora-<uid> as earlier versions made it (readable by others,
// holding only our files) is closed to 0700. When it is not private, the process makes a fresh
// private folder beside it (vantora-<uid>-XXXXXX) and keeps to that.
QString RuntimeDir();
// The configuration folder, its missing folders made 0700 whatever the umask.
QString UserConfigDir();
// The folder of the single-instance locks, one per account whatever the session's variables say
// (the runtime folder, TMPDIR and XDG_CONFIG_HOME differ between a desktop start and one after su,
// sudo or ssh): ~/.config/vantora/locks/ of the account's home ($HOME while it is a folder of the
// user's, else the account's entry), private as the runtime folder; VANTORA_CONFIG_DIR + "locks/"
// for tests. A folder of the user's with another mode is closed to 0700 again and a link is
// replaced by a folder; when it is still not private (another account's, not a folder, a file
// system that keeps 0755) it is logged and unusable (nothing can be made below it), and aWhy says
// which folder and why (empty while it is usable).
QString LockDir(QString *aWhy = nullptr);
// The account's home folder, with "/": $HOME while it is a folder of the user's (for root also
// reached only through folders no other account can change), else the account's entry.
QString HomeDir();
// A per-user folder, with "/": the one the variable aVar names (XDG_CONFIG_HOME, XDG_DATA_HOME, ...),
// else aBelowHome under HomeDir(). A relative value is none. Root takes the variable's folder only
// where it passes WhyNotTrustedFolder: under sudo -E, su -m or su it may name another account's.
// aTaken: whether the variable's folder was taken.
QString UserFolder(const char *aVar, const QString &aBelowHome, bool *aTaken = nullptr);
// For tests: the home folder of the account's entry (empty: the entry's own).
void SetAccountHomeOverride(const QString &aDir);
// Makes the missing folders of aDir, each 0700 whatever the umask, at most aMost of them (-1: all);
// true when aDir is then a folder.
bool MakePrivatePath(const QString &aDir, int aMost = -1);

// What the runtime folder's check sees of a path (lstat); tests fake another owner through it.
struct TPathState
{
    bool Exists = false;
    bool Directory = false;
    bool Link = false;
    unsigned Uid = 0;
    unsigned Mode = 0; // permission bits
};
using TRuntimeProbe = std::function<TPathState(const QString &aPath)>;
void SetRuntimeProbeOverride(TRuntimeProbe aProbe); // empty: lstat

// The process's umask.
unsigned CurrentUmask();
// Writes aData to a new file of mode aMode beside aPath and renames it over aPath: a link standing
// there is replaced, never followed, and a reader sees the old file or the new one.
bool ReplaceFile(const QString &aPath, const QByteArray &aData, unsigned aMode);
// The same with what aWrite writes to the new file's descriptor (false: nothing is replaced).
bool ReplaceFileWith(const QString &aPath, unsigned aMode, const std::function<bool(int aFd)> &aWrite);
// The same with the bytes of the file aSource.
bool CopyReplaceFile(const QString &aSource, const QString &aPath, unsigned aMode);
// The permission bits of the plain file at aPath (a link is none), else aDefault.
unsigned ExistingFileMode(const QString &aPath, unsigned aDefault);

// Empty when aDir is reached only through folders and links of the effective user's or root's
// that no other account can write to or re-point (above aDir a sticky folder such as /tmp is
// allowed: there nobody replaces another's entry); else why not. Each link is checked where it
// sits and followed as the system follows it. Parts still missing count as ours. Seen through the
// runtime folder's probe.
QString WhyNotTrustedFolder(const QString &aDir);

// A path with "/" separators; Windows-spelled data paths are converted at the file boundary.
QString FromWindowsPath(const QString &aPath);
// A file the programs name beside themselves: a bare name is taken from the program folder, a path
// is used as it stands (Windows spelling converted).
QString ProgramFile(const QString &aName);

} // namespace os
