/*
 * Fills a program's skin values either from a built-in table or from an INI scheme file. LoadSkin
 * first compares the name with the caller's list; on a match the table row is copied and no file
 * is touched. Otherwise the Meituan row is laid down as a base and the file's values are written
 * over it. Colour texts pass through StringToSkinColor, which also converts the defaults used for
 * bad entries.
 */
#include "os/SkinScheme.h"

#include "os/IniFile.h"
#include "os/Paths.h"

#include <QFileInfo>
#include <cstdint>
#include <iterator>

namespace os {
namespace {

const char *const KFontName = "微软雅黑";

// The fields every built-in scheme sets, in the order of the values in its row below.
constexpr int SkinValues::*KSchemeFields[] = {
    &SkinValues::form_style,          &SkinValues::form_back,           &SkinValues::form_font,
    &SkinValues::form_hint_font,      &SkinValues::form_spec_font,      &SkinValues::button_defback,
    &SkinValues::button_deffont,      &SkinValues::button_moveback,     &SkinValues::button_movefont,
    &SkinValues::button_exit_defback, &SkinValues::button_exit_deffont, &SkinValues::button_exit_moveback,
    &SkinValues::button_exit_movefont};

struct TScheme
{
    SkinScheme Scheme;
    // Matched to KSchemeFields by position alone: the first value goes to form_style, the second
    // to form_back. A new field needs its value at the same place in every row, since a row that
    // is too short compiles and is filled up with zeros.
    int Values[std::size(KSchemeFields)];
};

// clang-format off
const TScheme KSchemes[] = {
    {SkinScheme::Meituan, {0, 0x00FFFFFF, 0x00000000, 0x00B6C63D, 0x000080FF, 0x00AABA36, 0x00FFFFFF, 0x00B6C63D, 0x00FFFFFF, 0x000080FF, 0x00FFFFFF, 0x000060FF, 0x00FFFFFF}},
    {SkinScheme::YellowGreen, {0, 0x00FFFFFF, 0x00000000, 0x00A7B665, 0x007C0971, 0x004FB98C, 0x00FFFFFF, 0x0067C29B, 0x00FFFFFF, 0x00033CFE, 0x0000FFFF, 0x003060FE, 0x00FFFFFF}},
    {SkinScheme::SkyBlue, {0, 0x00FFFFFF, 0x00000000, 0x00B6C63D, 0x00076DEB, 0x00FE8F3F, 0x00FFFFFF, 0x00996733, 0x00FFFFFF, 0x002B22EE, 0x0000FFFF, 0x006E4CFE, 0x0000FFFF}},
    {SkinScheme::BlackWhite, {1, 0x00000000, 0x00FFFFFF, 0x00EDE2D6, 0x000080FF, 0x00000000, 0x00FFFFFF, 0x00EDE2D6, 0x00000000, 0x00000000, 0x000080FF, 0x00EDE2D6, 0x000080FF}},
    {SkinScheme::ZelpBlue, {0, 0x00FFFFFF, 0x00000000, 0x00B6C63D, 0x00076DEB, 0x00DE8F18, 0x00FFFFFF, 0x00E9A338, 0x00FFFFFF, 0x00156FF4, 0x00FFFFFF, 0x00488CF7, 0x0000FFFF}},
    {SkinScheme::WeimobBlue, {0, 0x00FFFFFF, 0x00D58D3B, 0x00008AFF, 0x00200BE3, 0x00D58D3B, 0x00FFFFFF, 0x00CB8230, 0x00FFFFFF, 0x00156FF4, 0x00FFFFFF, 0x00200BE3, 0x0000FFFF}},
};
// clang-format on

void ApplyScheme(SkinValues &s, SkinScheme aScheme)
{
    for (const TScheme &scheme : KSchemes) {
        if (scheme.Scheme == aScheme) {
            for (size_t i = 0; i < std::size(KSchemeFields); ++i)
                s.*KSchemeFields[i] = scheme.Values[i];
        }
    }
    // The rows hold no font, so every built-in scheme gets the same one.
    s.form_font_size = 11;
    s.form_font_name = QString::fromUtf8(KFontName);
}

// Value has red in the lowest byte, so clRed is 0x0000FF and clBlue is 0xFF0000, the reverse of
// the usual RGB notation.
struct TColorName
{
    const char *Name;
    int Value;
};

// The standard colour table of the scheme files.
const TColorName KColorNames[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},     {"clDkGray", 0x808080},
};

// Overwrites the colours and the font but never form_style, which keeps the value the caller set
// before. With a blank name or no such file it returns silently and leaves s as it was.
void ReadSkinFile(SkinValues &s, const QString &aFileName, const std::function<void(const QString &)> &aLog)
{
    if (aFileName.trimmed().isEmpty())
        return;
    const QString file = ProgramFile(aFileName);
    if (!QFileInfo(file).isFile())
        return;
    const IniFile ini(file);
    const QString sect = QStringLiteral("KvSkin");
    // A bad colour keeps its default and is logged, so one typo in a scheme file does not stop the start.
    const auto color = [&](const char *aKey, const char *aDefault) {
        const QString key = QLatin1String(aKey);
        const QString text = ini.ReadString(sect, key, QLatin1String(aDefault));
        int c = 0;
        if (!StringToSkinColor(text, c)) {
            // aLog may be an empty function, and calling that would throw.
            if (aLog)
                aLog(QStringLiteral("皮肤文件[") + file + QStringLiteral("]中“") + key + QStringLiteral("”的颜色“") +
                     text + QStringLiteral("”无效，使用默认值"));
            // The failed call left c at 0, so the default text is converted here. A default must
            // itself be a valid colour, or the field would end up black.
            StringToSkinColor(QLatin1String(aDefault), c);
        }
        return c;
    };
    s.form_back = color("form_back", "clWhite");
    s.form_font = color("form_font", "clBlack");
    bool ok = false;
    const int size = ini.ReadString(sect, QStringLiteral("form_font_size"), QStringLiteral("11")).trimmed().toInt(&ok);
    // Text that is not a whole number, such as "11pt", gives 11. Any number that parses is taken,
    // with no range check.
    s.form_font_size = ok ? size : 11;
    s.form_font_name = ini.ReadString(sect, QStringLiteral("form_font_name"), QString::fromUtf8(KFontName));
    s.form_hint_font = color("form_hint_font", "$00B6C63D");
    s.form_spec_font = color("form_spec_font", "$000080FF");
    s.button_defback = color("button_defback", "$00AABA36");
    s.button_deffont = color("button_deffont", "clWhite");
    s.button_moveback = color("button_moveback", "$00B6C63D");
    s.button_movefont = color("button_movefont", "clWhite");
    s.button_exit_defback = color("button_exit_defback", "$000080FF");
    s.button_exit_deffont = color("button_exit_deffont", "clWhite");
    s.button_exit_moveback = color("button_exit_moveback", "$000060FF");
    // This default differs from the base scheme: a bad colour here gives yellow, while a file that
    // is not found leaves Meituan's white.
    s.button_exit_movefont = color("button_exit_movefont", "clYellow");
}

} // namespace

// Built-in names win, so a scheme file called the same as an entry of aNames is not read.
std::optional<SkinScheme> LoadSkin(SkinValues &aSkin, const QString &aName, std::span<const SkinSchemeName> aNames,
                                   const std::function<void(const QString &)> &aLog)
{
    for (const SkinSchemeName &n : aNames) {
        if (aName.compare(QLatin1String(n.Name), Qt::CaseInsensitive) == 0) {
            ApplyScheme(aSkin, n.Scheme);
            return n.Scheme;
        }
    }
    // Must come before the file is read: it supplies form_style, and the complete skin when the
    // file is missing. The result is then still nullopt, so a caller cannot tell a missing file
    // from one that was read.
    ApplyScheme(aSkin, SkinScheme::Meituan);
    ReadSkinFile(aSkin, aName, aLog);
    return std::nullopt;
}

// Names are tried before numbers, and aColor is written only on success. For example, "$00B6C63D"
// is parsed as hexadecimal after the "$" and gives blue B6, green C6 and red 3D.
bool StringToSkinColor(const QString &aText, int &aColor)
{
    const QString t = aText.trimmed();
    for (const TColorName &c : KColorNames) {
        if (t.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
            aColor = c.Value;
            return true;
        }
    }
    bool ok = false;
    // Parsed in 64 bits so that values above INT32_MAX can be read and range-checked before
    // narrowing.
    qint64 v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // A colour value is 32 bits; hexadecimal texts may use the top bit.
    if (!ok || v < INT32_MIN || v > qint64(UINT32_MAX))
        return false;
    // Keeps the bit pattern: "$FFFFFFFF" is read as 4294967295 and stored as -1, the same result
    // as the text "-1".
    aColor = static_cast<int>(static_cast<quint32>(v));
    return true;
}

} // namespace os
