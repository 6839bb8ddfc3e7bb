#pragma once
// Small path helpers of the installer's units, in either spelling ("\" or "/").
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <algorithm>

namespace mirnel::detail {

// The folder of a path as ExtractFilePath gives it: up to and including the last separator.
inline QString ExtractFilePath(const QString &aPath)
{
    const int i = std::max(aPath.lastIndexOf(QLatin1Char('\\')), aPath.lastIndexOf(QLatin1Char('/')));
    return i < 0 ? QString() : aPath.left(i + 1);
}

inline QString ExtractFileName(const QString &aPath)
{
    const int i = std::max(aPath.lastIndexOf(QLatin1Char('\\')), aPath.lastIndexOf(QLatin1Char('/')));
    return aPath.mid(i + 1);
}

// A name from a configuration or a package that must stay inside its base folder: relative, no
// drive, no "..".
inline bool StaysInside(const QString &aRelative)
{
    const QString p = QString(aRelative).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.isEmpty() || p.startsWith(QLatin1Char('/')) || (p.size() >= 2 && p.at(1) == QLatin1Char(':')))
        return false;
    for (const QString &part : p.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return false;
    return true;
}

// The program's file name up to its first ".".
inline QString ProgramName()
{
    QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                               : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    exe = QFileInfo(exe).fileName();
    const int dot = exe.indexOf(QLatin1Char('.'));
    return dot < 0 ? exe : exe.left(dot);
}

} // namespace mirnel::detail
