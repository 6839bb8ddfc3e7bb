#pragma once
// Top-level windows by title across processes: a program registers the title of its main window
// (a file in the runtime folder names the owning process); posting the quit message to a window
// asks its process to end (SIGTERM), which a Qt program answers by quitting.
#include <QString>

namespace os {

// Registers the window for this process; the registration ends with the process.
bool RegisterTopWindow(const QString &aTitle);
void UnregisterTopWindow(const QString &aTitle);
// The process of the first live window with exactly that title; 0 when there is none.
qint64 FindTopWindow(const QString &aTitle);
// False when there is no such window or the message cannot be delivered.
bool PostQuitToWindow(const QString &aTitle);

} // namespace os
