#pragma once
#include <QString>
#include <functional>

class QWidget;
namespace testsupport {
class FakeBackOffice;
}

// Renders the items and stock page and the stock push dialog over the sample shop of the shop
// pages (account aSoftId, merchant aMrch, shop aShop of the shop kind).
void ShootItemsPages(testsupport::FakeBackOffice &aBo, qint64 aSoftId, const QString &aMrch, const QString &aShop,
                     const std::function<void(QWidget *, const QString &)> &aShoot);
