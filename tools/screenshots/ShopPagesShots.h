#pragma once
#include <QString>
#include <functional>

class QWidget;

// Renders the shop overview, settings and member import pages and their dialogs over a substitute
// back office holding a sample shop.
void ShootShopPages(const std::function<void(QWidget *, const QString &)> &aShoot);
