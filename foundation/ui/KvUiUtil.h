#pragma once
#include <QFont>
#include <QString>
#include <QWidget>
#include <utility>

namespace vantora {

// Installs what the lower layers reach through handlers: the message and query boxes, the
// clipboard and bringing a window to the front; and maps the skin's font name to an installed
// Chinese font. Called once on the UI thread after the application object exists.
void InstallFoundationUi();

// The Chinese font that stands in for the skin's font name; empty when none is installed.
QString CjkFontFamily();

// The house font, the Windows font the skins name ("微软雅黑"), which InstallFoundationUi maps.
QString HouseFontName();
// The house font at 11 points, the size of the client's windows and lists.
QFont HouseFont();

// A control of aParent, named aName (the windows and their tests find controls by name) and at
// aRect; aArgs go into its constructor before the parent, as a check box's caption does.
template<class TControl, class... TArgs>
TControl *NewControl(QWidget *aParent, const char *aName, const QRect &aRect, TArgs &&...aArgs)
{
    auto *c = new TControl(std::forward<TArgs>(aArgs)..., aParent);
    c->setObjectName(QString::fromLatin1(aName));
    c->setGeometry(aRect);
    return c;
}

} // namespace vantora
