#pragma once
#include <QString>
#include <functional>

class QWidget;

// Renders the client's windows (sign-in, settings, main window, usage flow, list view, switch,
// page and dialog bases) with sample data through aShoot.
void ShootClientWindows(const std::function<void(QWidget *, const QString &)> &aShoot);
