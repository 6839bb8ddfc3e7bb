#pragma once
// What the units of the wizard window share besides its class.
#include <QString>

namespace mirnel::mainunit {

inline const QString KMsgTitle = QStringLiteral("消息");

} // namespace mirnel::mainunit
