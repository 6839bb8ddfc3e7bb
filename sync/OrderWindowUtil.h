#pragma once
// One pass's reading of an order window, cut into parts that each move the stamp once they are in:
//
//     TOrderWindow window(stamp, end, lookBackMs, spanMs);
//     while (const auto part = window.Next()) {
//         ...pull part->From..part->To, one page only while part->OnePage...
//         if (the first page said more than a page) { window.Said(pages, rows, true); continue; }
//         window.Said(pages, rows, false);
//         if (read over a page) switch (window.Read(numbers, repeated)) { Again: continue; ... }
//         failed ? window.Failed() : window.In(whole);
//     }
//     if (window.Bounded()) log it;  stamp = window.Reached();
//
// Every step moves forward: the window's first part alone starts the look-back before the stamp, a
// part never starts before the end of the one before it, a part over a page shrinks toward the
// shortest span, a part read over a page is read at most ReadingsMax times, and a pass asks at most
// Bound() parts. A failed part ends the pass.
#include "foundation/KvDateTime.h"

#include <QSet>
#include <QString>

#include <optional>

namespace vantora {

class TOrderWindow
{
public:
    // Readings of a part over a page that do not agree before it is passed (and kept).
    static constexpr int ReadingsMax = 3;

    struct TPart
    {
        TDateTime From, To;
        bool OnePage = true; // a first page that says more ends the request; else every page is read
        TDateTime SpanFrom;  // where its span counts from: the stamp for the first part, else From
    };
    enum class TReading {
        Again,  // read the part once more
        Whole,  // two readings agree: the part is in
        Passed, // no two readings agreed: keep its window and go on
    };

    // The window up to aEnd for a stamp at aStamp (null: none), read from aLookBackMs before it, in
    // parts of aSpanMs (0: the whole window at once) as the shop's last passes left it.
    TOrderWindow(TDateTime aStamp, TDateTime aEnd, qint64 aLookBackMs, qint64 aSpanMs);

    // The part to ask for next; nothing once the window is read, a part failed or the bound is met.
    std::optional<TPart> Next();
    // What the part's first page told: its count of pages and the rows it held, and whether it
    // ended the request as more than a page (aOver): the part is then shortened, to be asked again.
    void Said(int aPages, int aRows, bool aOver);
    // The numbers a reading of the part over a page gave, aRepeated when a row came twice in it.
    TReading Read(const QSet<QString> &aNumbers, bool aRepeated);
    // The part went in, every order of it stored or kept apart (aWhole) or not.
    void In(bool aWhole);
    // The part could not be pulled: the pass ends.
    void Failed();

    // The parts one pass may ask at most: every part moves the start on by at least a second.
    qint64 Bound() const { return FBound; }
    // Whether the pass ended at the bound, the window unread to its end.
    bool Bounded() const { return FBounded; }
    // Whether every part asked was pulled through.
    bool Pulled() const { return !FFailed && !FBounded; }
    // Whether every part asked went in whole.
    bool Taken() const { return FTaken; }
    // The end of what went in whole from the stamp on: the stamp may move there.
    TDateTime Reached() const { return FReached; }

private:
    TDateTime FEnd;
    TDateTime FFrom; // where the next part starts
    TDateTime FReached;
    TDateTime FFirst; // where the first part asked started; null before it
    qint64 FSpanMs;
    qint64 FBound = 0;
    qint64 FParts = 0;
    bool FBounded = false;
    bool FFailed = false;
    bool FDone = false;
    bool FTaken = true;
    // The part asked now, and what its requests showed.
    std::optional<TPart> FPart;
    bool FSplit = false;
    int FReadings = 0;
    QSet<QString> FLastRead;
    bool FLastRepeated = false;
    // Part sizing: once a part had to be split the next is sized from how full the last that fitted
    // was; a split down to the shortest span ends the splitting of the window.
    qint64 FFitMs = 0;
    int FFitRows = 0;
    int FPageRows = 0;
    bool FSplitting = true;
};

} // namespace vantora
