/*
 * Remembers the row marks of recently stored orders, with a hash for look-up and a deque for age
 * that hold the same order numbers and change together under one lock.
 */
#include "sync/StoredRowsUtil.h"

#include <algorithm>

namespace vantora {

QHash<QString, quint64> TStoredRows::Of(const THandOverKey &aShop, const QString &aBase) const
{
    std::lock_guard<std::mutex> g(FLock);
    const auto it = FShops.constFind({aShop.Of(QString()), aBase});
    // Handed out as a value, so the caller reads it without the lock.
    return it == FShops.cend() ? QHash<QString, quint64>() : it->Marks;
}

void TStoredRows::Stored(const THandOverKey &aOrder, const QString &aBase, quint64 aMark)
{
    std::lock_guard<std::mutex> g(FLock);
    const auto it = FShops.find({aOrder.Of(QString()), aBase});
    // Forgetting in an unknown shop must not create an empty entry.
    if (it == FShops.end() && aMark == 0)
        return;
    TShop &shop = it != FShops.end() ? *it : FShops[{aOrder.Of(QString()), aBase}];
    // Stored again, it is among the last stored.
    if (shop.Marks.remove(aOrder.OrderNo))
        shop.Order.erase(std::find(shop.Order.begin(), shop.Order.end(), aOrder.OrderNo));
    if (aMark == 0)
        return;
    shop.Marks.insert(aOrder.OrderNo, aMark);
    shop.Order.push_back(aOrder.OrderNo);
    if (shop.Order.size() > size_t(Cap)) {
        shop.Marks.remove(shop.Order.front());
        shop.Order.pop_front();
    }
}

} // namespace vantora
