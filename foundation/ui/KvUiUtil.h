#pragma once
#include <QString>

namespace vantora {

// Installs what the lower layers reach through handlers: the message and query boxes, the
// clipboard and bringing a window to the front; and maps the skin's font name to an installed
// Chinese font. Called once on the UI thread after the application object exists.
void InstallFoundationUi();

// The Chinese font that stands in for the skin's font name; empty when none is installed.
QString CjkFontFamily();

} // namespace vantora
