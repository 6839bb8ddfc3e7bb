#include "os/SysColors.h"

#include <cstdint>
#include <iterator>

namespace os {
namespace {

struct ColorIdent
{
    const char *Name;
    quint32 Value;
};

const ColorIdent KIdents[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
};

// The system colours of the standard desktop theme, by index ($00BBGGRR).
const quint32 KSysColors[] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0,
};

} // namespace

bool IdentToColor(const QString &aIdent, int &aColor)
{
    for (const ColorIdent &c : KIdents) {
        if (aIdent.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
            aColor = static_cast<int>(c.Value);
            return true;
        }
    }
    return false;
}

bool StringToColor(const QString &aText, int &aColor)
{
    if (IdentToColor(aText, aColor))
        return true;
    QString t = aText.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // Digits only: toLongLong would also take signs and spaces that the colour texts never carry.
    if (t.isEmpty() || t.size() > 16)
        return false;
    for (const QChar ch : t)
        if (!(base == 16 ? ch.isDigit() || QStringLiteral("abcdefABCDEF").contains(ch) : ch.isDigit()))
            return false;
    bool ok = false;
    qint64 v = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    if (negative)
        v = -v;
    // Hexadecimal texts may use the top bit (system colours); decimal ones must fit a signed value.
    const qint64 top = base == 16 ? qint64(UINT32_MAX) : qint64(INT32_MAX);
    if (v < INT32_MIN || v > top)
        return false;
    aColor = static_cast<int>(static_cast<quint32>(v));
    return true;
}

int ColorToRGB(int aColor)
{
    if (aColor >= 0)
        return aColor;
    const quint32 index = static_cast<quint32>(aColor) & 0xFF;
    return index < std::size(KSysColors) ? static_cast<int>(KSysColors[index]) : 0;
}

} // namespace os
