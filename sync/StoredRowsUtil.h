#pragma once
// The list rows of the orders this process stored, so that an order the look-back lists again just
// as it was stored is neither fetched nor written again, nor handed to the till once more:
//
//     TStoredRows rows;
//     pull.FStored = rows.Of(shopKey, base);             // before a window's pull
//     rows.Stored(shopKey.Of(no), base, order.FRowMark);  // once an order is in (0: forgotten)
//
// Kept by shop and database, for the last Cap orders stored in each; what the look-back meets
// again is what was stored last. A restart starts afresh: each order listed then is read once
// more. Every operation may run on any thread.
#include "sync/HandOverRetriesUtil.h"

#include <QHash>
#include <QPair>
#include <QString>

#include <deque>
#include <mutex>

namespace vantora {

class TStoredRows
{
public:
    static constexpr int Cap = 2048;

    // The marks of the shop's orders stored into the database aBase, by order number.
    QHash<QString, quint64> Of(const THandOverKey &aShop, const QString &aBase) const;
    // aOrder stored into aBase from a row of mark aMark; 0 (not read from a list row) forgets it.
    void Stored(const THandOverKey &aOrder, const QString &aBase, quint64 aMark);

private:
    using TShopKey = QPair<THandOverKey, QString>;
    struct TShop
    {
        QHash<QString, quint64> Marks;
        std::deque<QString> Order; // the numbers of Marks, oldest first
    };

    mutable std::mutex FLock;
    QHash<TShopKey, TShop> FShops;
};

} // namespace vantora
