#pragma once
#include <QByteArray>
#include <QString>

namespace os {

// The single-byte ("ANSI") code page: GBK, code page 936. A character that GBK cannot
// hold becomes "?", as the Windows conversion does.
QByteArray AnsiEncode(const QString &aText);
// Invalid byte sequences become U+FFFD.
QString AnsiDecode(const QByteArray &aBytes);
// False when aBytes is not valid GBK; aText is then empty.
bool AnsiDecodeStrict(const QByteArray &aBytes, QString &aText);

} // namespace os
