#pragma once
// Small helpers of the engine's units for configuration lines.
#include "installer/kvCommondUtils.h"

#include <QString>

namespace mirnel::detail {

// A field of a "name:value;" list; empty when the name does not occur.
inline QString Tag(const QString &aValue, const char *aName)
{
    const QString name = QLatin1String(aName);
    return aValue.contains(name) ? TkvLib::GetTagStr(aValue, name) : QString();
}

// The two halves of a "name=value" line.
inline QString KeyOf(const QString &aLine)
{
    return aLine.left(aLine.indexOf(QLatin1Char('=')));
}

inline QString ValueOf(const QString &aLine)
{
    const int eq = aLine.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : aLine.mid(eq + 1);
}

} // namespace mirnel::detail
