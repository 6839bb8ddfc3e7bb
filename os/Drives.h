#pragma once
// The Linux layout of the installer's Windows paths.
//
// Everything lives under one installer root: $MIRNEL_ROOT when set (a relative one is taken once
// against the working folder; a root set by the program wins), else "/var/lib/mirnel/" for root
// and "$XDG_DATA_HOME/mirnel/" (~/.local/share/mirnel/) for a normal user, much like the prefix of
// a Windows compatibility layer. Each drive letter is the folder "drive_<letter>" under that root;
// C: is made when first needed, any other letter exists only while its folder (or a link to a
// mounted disk) does. The machine-wide registry sits in
// "registry/" under the root.
//
// Configuration paths stay Windows paths as data ("C:\Program Files\..."); only the file-system
// boundary translates them with LocalPath.
#include <QChar>
#include <QMap>
#include <QString>

namespace os {

// The installer root, with a trailing "/"; made when missing. A root that another account could
// change or lead elsewhere, through a folder or a link on the way (os::WhyNotTrustedFolder), is
// refused: in its place stands a path under which nothing can be made.
QString InstallerRoot();
// Why the installer root is refused ("<root>: <reason>"); empty when it is used.
QString InstallerRootProblem();
// A root from the program's settings; it wins over the environment. Empty: back to the default.
void SetInstallerRoot(const QString &aRoot);

// The local folder of a drive letter (with a trailing "/"); empty when the drive does not exist.
QString DriveRoot(QChar aLetter);
// Tests replace the drive table; an empty table restores the map under the installer root.
void SetDriveRootsOverride(const QMap<QChar, QString> &aRoots);

// The local form of a path in either spelling: "X:\a\b" becomes the root of X + "a/b", every "\"
// becomes "/". Empty when X does not exist or the path climbs above the drive's root with "..".
QString LocalPath(const QString &aPath);
// A local path in the drive map's Windows spelling ("C:\a\b"); empty when no drive holds it. A
// drive may be a link to a mounted disk: the path may be reached either way.
QString WindowsSpelling(const QString &aLocal);
// The drive letter a path lies on: its own "X:", else the drive whose root holds it; a null
// character when none does.
QChar PathDrive(const QString &aPath);

// True when the local path aPath lies inside the local folder aFolder (or is it, with aAllowSelf):
// no "..", no absolute detour, and no existing part below the folder is a symbolic link.
bool PathStaysInside(const QString &aFolder, const QString &aPath, bool aAllowSelf = false);

// The Windows folder and its system folder in Windows spelling ("C:\Windows",
// "C:\Windows\system32"), and in local form; none with a trailing separator.
QString WindowsFolder();
QString SystemFolder();
QString WindowsDir();
QString SystemDir();

// The Windows path of a shell folder by its registry name ("Desktop", "Common Desktop",
// "Start Menu", "Common Start Menu", "Programs", "Common Programs", "AppData", "Common AppData",
// "Fonts", "Personal"), without a trailing "\"; empty for a name it does not know. The folders are
// those of a Windows installation in the drive map; nothing has to seed them.
QString KnownShellFolder(const QString &aName);

} // namespace os
