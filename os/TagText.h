#pragma once
#include <QString>

namespace os {

// The text after the first aTag1 up to the next aTag2; empty when a tag is missing. An empty aTag1
// starts at the beginning, an empty aTag2 runs to the end; both empty give an empty text.
QString TagStr(const QString &aSrc, const QString &aTag1, const QString &aTag2);

} // namespace os
