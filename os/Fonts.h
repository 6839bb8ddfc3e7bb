#pragma once
// Font resources of the session, recorded in a file of the runtime folder. Adding a font file also
// copies it into the user's fonts folder, where fontconfig finds it, and refreshes the font cache
// when fc-cache exists; removing it takes that copy away again. The font-change broadcast to the
// top-level windows is counted.
#include <QString>
#include <QStringList>

namespace os {

// The number of fonts added: 1 for a readable, non-empty file with a font's extension (.ttf,
// .ttc, .otf, .fon, .fnt), else 0. Adding a file twice adds it once more, as the system counts.
int AddFontResource(const QString &aFile);
// False when the file was not added.
bool RemoveFontResource(const QString &aFile);
QStringList SessionFonts();
// $XDG_DATA_HOME/fonts/, else ~/.local/share/fonts/.
QString UserFontsDir();

void BroadcastFontChange();
int FontChangeCount();

} // namespace os
