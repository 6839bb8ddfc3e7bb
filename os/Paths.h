#pragma once
#include <QString>

namespace os {

// Folder of the running program file, with a trailing "/". Tests point it at a temporary folder.
QString ProgramDir();
void SetProgramDirOverride(const QString &aDir);

// Per-user folders: runtime files (locks) and configuration (keys, registry). Overridable for tests
// through VANTORA_RUNTIME_DIR and VANTORA_CONFIG_DIR.
QString RuntimeDir();
QString UserConfigDir();

// A path with "/" separators; Windows-spelled data paths are converted at the file boundary.
QString FromWindowsPath(const QString &aPath);

} // namespace os
