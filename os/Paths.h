#pragma once
#include <QString>
#include <functional>

namespace os {

// Folder of the running program file, with a trailing "/". Tests point it at a temporary folder.
QString ProgramDir();
void SetProgramDirOverride(const QString &aDir);

// Per-user folders: runtime files (locks, sockets, lists) and configuration (keys, registry).
// Overridable for tests through VANTORA_RUNTIME_DIR and VANTORA_CONFIG_DIR.
// The runtime folder is $XDG_RUNTIME_DIR, else ${TMPDIR:-/tmp}/vantora-<uid>/, used only while it is
// private: a folder (not a link), owned by the user, mode 0700; checked at every call. A folder
// named by a variable is used as it stands, never changed (a missing one is made private); only the
// fixed vantora-<uid> as earlier versions made it (readable by others, holding only our files) is
// closed to 0700. When it is not private, the process makes a fresh private folder beside it
// (vantora-<uid>-XXXXXX) and keeps to that.
QString RuntimeDir();
QString UserConfigDir();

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

// Empty when aDir and every folder above it are the effective user's or root's and no other
// account can write to them (above aDir a sticky folder such as /tmp is allowed: there nobody
// replaces another's entry); else why not. Parts still missing count as ours. Seen through the
// runtime folder's probe.
QString WhyNotTrustedFolder(const QString &aDir);

// A path with "/" separators; Windows-spelled data paths are converted at the file boundary.
QString FromWindowsPath(const QString &aPath);
// A file the programs name beside themselves: a bare name is taken from the program folder, a path
// is used as it stands (Windows spelling converted).
QString ProgramFile(const QString &aName);

} // namespace os
