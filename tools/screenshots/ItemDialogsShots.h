#pragma once
#include <QString>
#include <functional>

class QWidget;
namespace testsupport {
class FakeBackOffice;
}

// Renders the item upload dialog with its class binding and the item import dialog over the
// sample shop of aBackOffice (the account, platform and shop already signed in).
void ShootItemDialogs(const std::function<void(QWidget *, const QString &)> &aShoot,
                      testsupport::FakeBackOffice &aBackOffice, qint64 aSoftId, int aPlatId, const QString &aMrchId,
                      const QString &aShopId);
