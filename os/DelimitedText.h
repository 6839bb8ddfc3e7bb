#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

namespace os {

// Delimited text: items separated by aDelimiter, and outside double quotes by blanks and control
// characters (code units up to 32); a quoted item keeps them, "" inside it is one quote, and a
// delimiter at the very end adds an empty item.
QStringList SplitDelimitedText(const QString &aText, QChar aDelimiter);

} // namespace os
