#pragma once
// The shell's "open" of a file, shared by the updater and the installer: a program is started with
// its parameters in its own folder; a document or a web address goes to the desktop's opener
// (xdg-open), which picks the application. Always an argument vector, never a shell.
#include "os/Process.h"

#include <QString>

namespace os {

// The shell's result: above 32 when started; 2 file not found, 3 folder not found, 31 no opener.
int ShellOpen(const QString &aFile, const QString &aParams, ChildProcess &aChild);
int ShellOpen(const QString &aFile, const QString &aParams = QString());

// Tests put an opener of their own in place of xdg-open; empty restores it.
void SetShellOpenerOverride(const QString &aProgram);

} // namespace os
