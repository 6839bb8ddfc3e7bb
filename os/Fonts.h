#pragma once
// Font resources of the session, recorded in a file of the runtime folder: adding a font file
// makes its fonts usable until the session ends or the file is removed again; the font-change
// broadcast to the top-level windows is counted.
#include <QString>
#include <QStringList>

namespace os {

// The number of fonts added: 1 for a readable, non-empty file with a font's extension (.ttf,
// .ttc, .otf, .fon, .fnt), else 0. Adding a file twice adds it once more, as the system counts.
int AddFontResource(const QString &aFile);
// False when the file was not added.
bool RemoveFontResource(const QString &aFile);
QStringList SessionFonts();

void BroadcastFontChange();
int FontChangeCount();

} // namespace os
