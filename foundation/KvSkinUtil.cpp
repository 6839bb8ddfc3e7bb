#include "foundation/KvSkinUtil.h"

#include "foundation/KvLibUtil.h"
#include "os/IniFile.h"
#include "os/Paths.h"

#include <QFileInfo>
#include <cstdint>
#include <iterator>

namespace vantora {

namespace {

const char *const KFontName = "微软雅黑";

// The fields every built-in scheme sets, in the order of the values in its row below.
constexpr int TKvSkin::*KSchemeFields[] = {
    &TKvSkin::form_style,          &TKvSkin::form_back,           &TKvSkin::form_font,
    &TKvSkin::form_hint_font,      &TKvSkin::form_spec_font,      &TKvSkin::button_defback,
    &TKvSkin::button_deffont,      &TKvSkin::button_moveback,     &TKvSkin::button_movefont,
    &TKvSkin::button_exit_defback, &TKvSkin::button_exit_deffont, &TKvSkin::button_exit_moveback,
    &TKvSkin::button_exit_movefont};
// The fields only the blue scheme of the platform sets; the others leave them as they were.
constexpr int TKvSkin::*KExtraFields[] = {&TKvSkin::form_gray,
                                          &TKvSkin::form_dark,
                                          &TKvSkin::button_selectedback,
                                          &TKvSkin::button_selectedfont,
                                          &TKvSkin::button_exit_selectedback,
                                          &TKvSkin::button_exit_selectedfont};
constexpr int KExtraCount = int(std::size(KExtraFields));

struct TScheme
{
    const char *Name;
    int Values[std::size(KSchemeFields)];
    const int *Extra; // KExtraCount values, or none
};

const int KWeimobBlueExtra[] = {0x00E2B17C, 0x00703912, 0x00B5732B, 0x00FFFFFF, 0x00200BE3, 0x0000FFFF};

// clang-format off
const TScheme KSchemes[] = {
    {"meituan", {0, 0x00FFFFFF, 0x00000000, 0x00B6C63D, 0x000080FF, 0x00AABA36, 0x00FFFFFF, 0x00B6C63D, 0x00FFFFFF, 0x000080FF, 0x00FFFFFF, 0x000060FF, 0x00FFFFFF}, nullptr},
    {"yellowgreen", {0, 0x00FFFFFF, 0x00000000, 0x00A7B665, 0x007C0971, 0x004FB98C, 0x00FFFFFF, 0x0067C29B, 0x00FFFFFF, 0x00033CFE, 0x0000FFFF, 0x003060FE, 0x00FFFFFF}, nullptr},
    {"skyblue", {0, 0x00FFFFFF, 0x00000000, 0x00B6C63D, 0x00076DEB, 0x00FE8F3F, 0x00FFFFFF, 0x00996733, 0x00FFFFFF, 0x002B22EE, 0x0000FFFF, 0x006E4CFE, 0x0000FFFF}, nullptr},
    {"blackwhite", {1, 0x00000000, 0x00FFFFFF, 0x00EDE2D6, 0x000080FF, 0x00000000, 0x00FFFFFF, 0x00EDE2D6, 0x00000000, 0x00000000, 0x000080FF, 0x00EDE2D6, 0x000080FF}, nullptr},
    {"zelpblue", {0, 0x00FFFFFF, 0x00000000, 0x00B6C63D, 0x00076DEB, 0x00DE8F18, 0x00FFFFFF, 0x00E9A338, 0x00FFFFFF, 0x00156FF4, 0x00FFFFFF, 0x00488CF7, 0x0000FFFF}, nullptr},
    {"weimobblue", {0, 0x00FFFFFF, 0x00D58D3B, 0x00008AFF, 0x00200BE3, 0x00D58D3B, 0x00FFFFFF, 0x00CB8230, 0x00FFFFFF, 0x00156FF4, 0x00FFFFFF, 0x00200BE3, 0x0000FFFF}, KWeimobBlueExtra},
};
// clang-format on

void ApplyScheme(TKvSkin &s, const TScheme &aScheme)
{
    for (size_t i = 0; i < std::size(KSchemeFields); ++i)
        s.*KSchemeFields[i] = aScheme.Values[i];
    for (int i = 0; aScheme.Extra && i < KExtraCount; ++i)
        s.*KExtraFields[i] = aScheme.Extra[i];
}

struct TColorName
{
    const char *Name;
    TColor Value;
};

// The standard colour table of the skin files.
const TColorName KColorNames[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0},     {"clDkGray", 0x808080},
};

} // namespace

bool StringToColor(const QString &aText, TColor &aColor)
{
    const QString t = aText.trimmed();
    for (const TColorName &c : KColorNames) {
        if (t.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
            aColor = c.Value;
            return true;
        }
    }
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // A colour value is 32 bits; hexadecimal texts may use the top bit.
    if (!ok || v < INT32_MIN || v > UINT32_MAX)
        return false;
    aColor = static_cast<TColor>(static_cast<quint32>(v));
    return true;
}

TKvSkin::TKvSkin(const QString &aDefSkinName)
    : FDefSkinName(aDefSkinName)
{
    LoadSkin(aDefSkinName);
}

void TKvSkin::LoadSkin(const QString &aSkinName)
{
    FCurSkinName = aSkinName;
    // "qrnblue" names the same scheme as "weimobblue".
    const QString name = aSkinName.compare(QLatin1String("qrnblue"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("weimobblue")
                             : aSkinName;
    const TScheme *found = nullptr;
    for (const TScheme &s : KSchemes)
        if (name.compare(QLatin1String(s.Name), Qt::CaseInsensitive) == 0)
            found = &s;
    ApplyScheme(*this, found ? *found : KSchemes[0]);
    form_font_size = 11;
    form_font_name = QString::fromUtf8(KFontName);
    if (!found)
        LoadSkinFile(aSkinName);
}

void TKvSkin::LoadSkinFile(const QString &aFileName)
{
    if (aFileName.trimmed().isEmpty())
        return;
    QString file = os::FromWindowsPath(aFileName);
    if (!file.contains(QLatin1Char('/')))
        file = os::ProgramDir() + file;
    if (!QFileInfo(file).isFile())
        return;
    const os::IniFile ini(file);
    const QString sect = QStringLiteral("KvSkin");
    // A bad colour keeps its default and is logged, so one typo in a skin file does not stop the start.
    const auto color = [&](const char *aKey, const char *aDefault) {
        const QString key = QLatin1String(aKey);
        const QString text = ini.ReadString(sect, key, QLatin1String(aDefault));
        TColor c = 0;
        if (!StringToColor(text, c)) {
            TkvLib::Log(QStringLiteral("皮肤文件[") + file + QStringLiteral("]中“") + key + QStringLiteral("”的颜色“") +
                            text + QStringLiteral("”无效，使用默认值"),
                        true, 9);
            StringToColor(QLatin1String(aDefault), c);
        }
        return c;
    };
    form_back = color("form_back", "clWhite");
    form_font = color("form_font", "clBlack");
    bool ok = false;
    const int size = ini.ReadString(sect, QStringLiteral("form_font_size"), QStringLiteral("11")).toInt(&ok);
    form_font_size = ok ? size : 11;
    form_font_name = ini.ReadString(sect, QStringLiteral("form_font_name"), QString::fromUtf8(KFontName));
    form_hint_font = color("form_hint_font", "$00B6C63D");
    form_spec_font = color("form_spec_font", "$000080FF");
    button_defback = color("button_defback", "$00AABA36");
    button_deffont = color("button_deffont", "clWhite");
    button_moveback = color("button_moveback", "$00B6C63D");
    button_movefont = color("button_movefont", "clWhite");
    button_exit_defback = color("button_exit_defback", "$000080FF");
    button_exit_deffont = color("button_exit_deffont", "clWhite");
    button_exit_moveback = color("button_exit_moveback", "$000060FF");
    button_exit_movefont = color("button_exit_movefont", "clYellow");
}

TKvSkin &Skin()
{
    static TKvSkin skin;
    return skin;
}

} // namespace vantora
