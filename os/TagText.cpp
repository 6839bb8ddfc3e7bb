#include "os/TagText.h"

namespace os {

QString TagStr(const QString &aSrc, const QString &aTag1, const QString &aTag2)
{
    if (aTag1.isEmpty() && aTag2.isEmpty())
        return QString();
    qsizetype start = 0;
    if (!aTag1.isEmpty()) {
        const qsizetype p = aSrc.indexOf(aTag1);
        if (p < 0)
            return QString();
        start = p + aTag1.size();
    }
    if (aTag2.isEmpty())
        return aSrc.mid(start);
    const qsizetype end = aSrc.indexOf(aTag2, start);
    if (end < 0)
        return QString();
    return aSrc.mid(start, end - start);
}

} // namespace os
