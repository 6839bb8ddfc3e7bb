#pragma once
// How much of an order window one part of a pull takes, per shop, so that the stamp moves past what
// is stored also while requests keep failing: a window is pulled in parts, each moving the stamp
// once it is in whole, the first taking the whole window. After a part failed, the next pull takes
// half of it (down to MinMs); after a part went in whole, twice as much again.
//
//     TPullSpans spans;
//     TOrderWindow window(stamp, end, lookBack, spans.SpanMs(shop));   // its parts of that span
//     whole ? spans.Whole(shop) : spans.Failed(shop, from, to);
//
// A part whose list holds more than one page is split by time (Half) before its rows are read, down
// to SplitMinMs: a list that changes between its pages then has no page to shift an order past.
//
// Spans live as long as the object; every operation may run on any thread.
#include "foundation/KvDateTime.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <mutex>
#include <tuple>

namespace vantora {

class TPullSpans
{
public:
    using TShop = std::tuple<int, QString, QString>; // plat_id, mrch_id, shop_id

    static constexpr qint64 MinMs = 60'000;
    // The shortest part that is split further; the shop kind's windows count whole seconds.
    static constexpr qint64 SplitMinMs = 2'000;
    // The longest window of one pull; a longer gap is pulled in windows of this length.
    static constexpr qint64 WindowHours = 168;

    // Whether the part [aFrom, aTo] may be split.
    static bool Splits(TDateTime aFrom, TDateTime aTo);
    // The end of the first half of [aFrom, aTo] (Splits), on a whole second.
    static TDateTime Half(TDateTime aFrom, TDateTime aTo);
    // The end of the share of [aFrom, aTo] that one of its aPages pages takes, with room to spare,
    // on a whole second past aFrom, at most Half.
    static TDateTime Share(TDateTime aFrom, TDateTime aTo, int aPages);
    // The span of the next part after one of aSpanMs held aRows rows, where a page holds aPageRows
    // (0: not known): about as many rows as fill most of a page, at most twice as long, at least half.
    static qint64 NextSpan(qint64 aSpanMs, int aRows, int aPageRows);
    // The end of a part from aFrom of aSpanMs, on a whole second past aFrom, at most aTo.
    static TDateTime Grown(TDateTime aFrom, qint64 aSpanMs, TDateTime aTo);
    // The windows that bring the orders changed since aLast up to aNow, oldest first: one window
    // from aLast while that is less than eight days back, else consecutive windows of at most
    // WindowHours, so that no older order is skipped. Never pulled (the zero date): the last
    // WindowHours only.
    static QList<QPair<TDateTime, TDateTime>> Windows(TDateTime aLast, TDateTime aNow);

    // The span of the shop's next part; 0: the whole window.
    qint64 SpanMs(const TShop &aShop);
    // The part [aFrom, aTo] failed: the next one is half as long.
    void Failed(const TShop &aShop, TDateTime aFrom, TDateTime aTo);
    // A part went in whole: the next one is twice as long, the whole window again once that is a day.
    void Whole(const TShop &aShop);

private:
    std::mutex FLock;
    QMap<TShop, qint64> FSpanMs; // none: the whole window
};

} // namespace vantora
