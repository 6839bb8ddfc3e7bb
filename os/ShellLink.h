#pragma once
// Shell links as plain files: a ".lnk" file holds the link's fields as "name=value" lines (UTF-8),
// so that what an installer created can be read back. Shell change notifications are recorded.
#include <QString>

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

// The shell is told that file associations changed; tests read the count.
void ShellNotifyAssocChanged();
int ShellNotifyCount();

} // namespace os
