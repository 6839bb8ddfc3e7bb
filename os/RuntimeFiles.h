#pragma once
// Files and subfolders of the runtime folder (os/Paths.h), which are never reached through a link
// standing in their place. They live with the folder's rules in Paths.cpp.
#include <QByteArray>
#include <QString>

namespace os {

// False when the file is missing, a link or not a plain file.
bool ReadRuntimeFile(const QString &aPath, QByteArray &aData);
// Written to a new file beside it and renamed over it: a link there is replaced, never followed.
bool ReplaceRuntimeFile(const QString &aPath, const QByteArray &aData);
// A subfolder of the runtime folder, with "/", made private when missing; empty when what stands
// there is not a private folder (logged).
QString RuntimeSubDir(const QString &aName);

} // namespace os
