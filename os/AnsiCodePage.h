#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

namespace os {

// The single-byte ("ANSI") code page: GBK, code page 936. A character that GBK cannot
// hold becomes "?", as the Windows conversion does.
QByteArray AnsiEncode(const QString &aText);
// Invalid byte sequences become U+FFFD.
QString AnsiDecode(const QByteArray &aBytes);
// False when aBytes is not valid GBK; aText is then empty.
bool AnsiDecodeStrict(const QByteArray &aBytes, QString &aText);

// The bytes each UTF-16 unit of aText takes when SQL Server keeps the text in a char/varchar
// column of code page aCodePage: a unit the page lacks is one '?', so a surrogate pair outside
// UTF-8 takes two; 65001 is UTF-8 (a pair takes four, two per unit). A page not known here (0
// among them) counts every unit as the most any page could need, so a cut by it is never long.
std::vector<quint8> CodePageUnitBytes(QStringView aText, int aCodePage);
// The most bytes one UTF-16 unit may take in aCodePage by that count.
int CodePageMaxUnitBytes(int aCodePage);

} // namespace os
