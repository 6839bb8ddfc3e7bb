#pragma once
// The standing notes of the main window's footer on one line of a given width. Each note keeps
// whole what the user is asked to act on: the number it names in brackets, with the word before
// it ("订单[12845290302]"), or, in a note without one, its first clause ("本机时钟比网店平台快3分12秒").
// What stands before and after that gives way first, cut with "…"; every note keeps its place.
#include <QFontMetrics>
#include <QString>
#include <QStringList>

namespace vantora {

class TFootNote
{
public:
    // aNotes in the order shown, joined by "；", within aWidth pixels.
    static QString Line(const QStringList &aNotes, const QFontMetrics &aMetrics, int aWidth);
    // Where the part of aNote that is never cut begins, and its length.
    static std::pair<qsizetype, qsizetype> Kept(const QString &aNote);
};

} // namespace vantora
