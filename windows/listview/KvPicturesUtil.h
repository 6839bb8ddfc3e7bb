#pragma once
// The pictures of the client's windows (sign-in banner, header and footer of the main window, the
// default shop logo), painted in the colours of the current skin.
#include <QPixmap>

namespace vantora {

QPixmap LoginBanner(const QSize &aSize);
QPixmap MainHeadPicture(const QSize &aSize);
QPixmap MainFootPicture(const QSize &aSize);
QPixmap DefaultShopLogo(const QSize &aSize);
QPixmap TrayPicture();

} // namespace vantora
