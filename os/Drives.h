#pragma once
// Drive letters of Windows paths. Each letter that exists maps to a local folder, its root; a path
// spelled "X:\..." reaches the file system below that root. The host has one drive, C:, at "/";
// tests map drives of their own.
#include <QChar>
#include <QMap>
#include <QString>

namespace os {

// The local folder of a drive letter (with a trailing "/"); empty when the drive does not exist.
QString DriveRoot(QChar aLetter);
// Tests replace the drive table; an empty table restores the host's.
void SetDriveRootsOverride(const QMap<QChar, QString> &aRoots);

// The local form of a path in either spelling: "X:\a\b" becomes the root of X + "a/b" (empty when
// X does not exist), every "\" becomes "/".
QString LocalPath(const QString &aPath);
// The drive letter a path lies on: its own "X:", else the drive whose root holds it; a null
// character when none does.
QChar PathDrive(const QString &aPath);

// The Windows folder (C:\Windows on drive C) and its system folder, in local form, without a
// trailing "/".
QString WindowsDir();
QString SystemDir();

} // namespace os
