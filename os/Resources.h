#pragma once
// Named data blocks carried inside a program file. They are appended to the executable: the blocks,
// then a directory (name, offset, size per block) and a fixed trailer that points at it, so the
// program finds them in its own file. Names compare without regard to case.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <utility>
#include <vector>

namespace os {

using ResourceList = std::vector<std::pair<QString, QByteArray>>;
// Blocks whose bytes are read from files (name, file) while they are appended.
using ResourceFileList = std::vector<std::pair<QString, QString>>;

// A block of the running program (or of the file set by SetResourceFileOverride). False when the
// file carries no such block or its resource area is damaged.
bool ReadResource(const QString &aName, QByteArray &aData);
bool ReadResourceFrom(const QString &aFile, const QString &aName, QByteArray &aData);
// The same block written to aOut piece by piece, so a block of any size costs no more memory
// than one piece.
bool CopyResource(const QString &aName, QIODevice &aOut);
bool CopyResourceFrom(const QString &aFile, const QString &aName, QIODevice &aOut);

// The size of a block of the running program (or of the override file); -1 when there is none.
qint64 ResourceSize(const QString &aName);
// Where that block lies: the file to open (the running program's own image, whatever has since
// taken its name) and the block's offset and size in it. False when there is no such block.
bool ResourceArea(const QString &aName, QString &aFile, qint64 &aOffset, qint64 &aSize);

// Tests point the program's resources at a file of their own; an empty name restores the program.
void SetResourceFileOverride(const QString &aFile);

// Adds the blocks to the end of aFile; blocks already there stay, except those of the same name,
// which the new ones replace. False with aErro when the file cannot be read or written.
bool AppendResources(const QString &aFile, const ResourceList &aResources, QString &aErro);
// The same with further blocks taken from files; every part is copied piece by piece.
bool AppendResources(const QString &aFile, const ResourceList &aResources, const ResourceFileList &aFiles,
                     QString &aErro);

} // namespace os
