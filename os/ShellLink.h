#pragma once
// Shell links as plain files: a ".lnk" file holds the link's fields as "name=value" lines (UTF-8),
// so that what an installer created can be read back. Shell change notifications are recorded.
// So that a Linux desktop shows a shortcut, it also gets a freedesktop desktop entry: on the user's
// desktop or in the user's applications menu.
#include <QString>
#include <QStringList>

namespace os {

struct ShellLink
{
    QString Target;
    QString Arguments;
    QString WorkingDir;
    QString Description;
    QString IconFile;
    int IconIndex = 0;
};

// Writes the link file at once (temporary file and rename); false when it cannot be written.
bool SaveShellLink(const QString &aFile, const ShellLink &aLink, QString &aErro);
bool LoadShellLink(const QString &aFile, ShellLink &aLink);

enum class DesktopPlace { Desktop, Menu };

// The desktop ($XDG_DESKTOP_DIR, else the desktop folder of the user's folders) and the
// applications menu ($XDG_DATA_HOME/applications, else ~/.local/share/applications), with "/".
// Root takes only a folder no other account can change (os::WhyNotTrustedFolder): else the one
// under $HOME, else none (empty). Every entry below is written as a new file at its name, never
// through a link standing there.
QString DesktopEntryDir(DesktopPlace aPlace);
// The entry of a shortcut: "mirnel-" + aName + ".desktop" in the place's folder, where aName may
// hold a folder ("Kavo/Vantora", joined by "-"; a "-" or "_" of a part is marked by a "_"). Target and icon may be
// Windows paths. Every entry is an application entry that GLib-based launchers load: a program is run with an argument
// vector, no shell (through env when its path holds a '%'; false when it also holds a '='); a document, a folder or a
// web address is handed to the desktop's opener (xdg-open). Line breaks in the target and the arguments are kept as the
// format's escapes. Icon= names a picture file only.
QString DesktopEntryFile(DesktopPlace aPlace, const QString &aName);
bool SaveDesktopEntry(DesktopPlace aPlace, const QString &aName, const ShellLink &aLink, QString &aErro);
// True when no entry is left.
bool RemoveDesktopEntry(DesktopPlace aPlace, const QString &aName);

// The XDG autostart entry that stands for the Windows Run value aName: aName + ".desktop" in
// $XDG_CONFIG_HOME/autostart (else ~/.config/autostart; root as for the desktop), the name's
// folders joined by "-". Empty when there is none.
QString AutoStartEntryFile(const QString &aName);
// An entry that starts the program aProgram (a local path) with exactly aArgs at the desktop's
// login, by the rules of the shortcut entries above, shown as aTitle.
bool SaveAutoStartEntry(const QString &aName, const QString &aTitle, const QString &aProgram, const QStringList &aArgs,
                        QString &aErro);
// True when no entry is left.
bool RemoveAutoStartEntry(const QString &aName, QString &aErro);
// This account's autostart entries (files, whatever their names) that start the program aProgram,
// a local path: the same file however its folder is reached. A link at an entry's name is none.
QStringList AutoStartEntriesOf(const QString &aProgram);

// The shell is told that file associations changed; tests read the count.
void ShellNotifyAssocChanged();
int ShellNotifyCount();

} // namespace os
