#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace testsupport {
class FakeBackOffice;
}

// Renders the orders page over the sample shop of aBackOffice, with a day of orders, their lines
// and payments. The application service is running and signed in to the shop.
void ShootOrderPage(testsupport::FakeBackOffice &aBackOffice, const QString &aMrchId, const QString &aShopId,
                    int aPlatId, qint64 aSoftId, const std::function<void(QWidget *, const QString &)> &aShoot);

// A refund of the sample shop whose row did not read, kept apart for fetching again.
void SeedUnreadRefund(testsupport::FakeBackOffice &aBackOffice, const QString &aMrchId, const QString &aShopId,
                      int aPlatId, qint64 aSoftId);
