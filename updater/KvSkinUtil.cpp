#include "updater/KvSkinUtil.h"

#include "os/IniFile.h"
#include "os/Paths.h"
#include "updater/KvLibUtil.h"

#include <QFileInfo>
#include <cstdint>

namespace relupa {
namespace {

const char KFontName[] = "微软雅黑";
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clBlack = 0x00000000;
constexpr TColor clYellow = 0x0000FFFF;

struct TScheme
{
    const char *Name;
    int Style;
    TColor Values[12]; // form_back ... button_exit_movefont, in field order
};

const TScheme KSchemes[] = {
    {"meituan",
     0,
     {clWhite, clBlack, 0x00B6C63D, 0x000080FF, 0x00AABA36, clWhite, 0x00B6C63D, clWhite, 0x000080FF, clWhite,
      0x000060FF, clWhite}},
    {"yellowgreen",
     0,
     {clWhite, clBlack, 0x00A7B665, 0x007C0971, 0x004FB98C, clWhite, 0x0067C29B, clWhite, 0x00033CFE, clYellow,
      0x003060FE, clWhite}},
    {"skyblue",
     0,
     {clWhite, clBlack, 0x00B6C63D, 0x00076DEB, 0x00FE8F3F, clWhite, 0x00996733, clWhite, 0x002B22EE, clYellow,
      0x006E4CFE, clYellow}},
    {"ZelpBlueSkin",
     0,
     {clWhite, clBlack, 0x00B6C63D, 0x00076DEB, 0x00DE8F18, clWhite, 0x00E9A338, clWhite, 0x00156FF4, clWhite,
      0x00488CF7, clYellow}},
    {"blackwhite",
     1,
     {clBlack, clWhite, 0x00EDE2D6, 0x000080FF, clBlack, clWhite, 0x00EDE2D6, clBlack, clBlack, 0x000080FF, 0x00EDE2D6,
      0x000080FF}},
};

void Apply(TKvSkin &s, const TScheme &aScheme)
{
    const TColor *v = aScheme.Values;
    s.form_style = aScheme.Style;
    s.form_back = v[0];
    s.form_font = v[1];
    s.form_hint_font = v[2];
    s.form_spec_font = v[3];
    s.button_defback = v[4];
    s.button_deffont = v[5];
    s.button_moveback = v[6];
    s.button_movefont = v[7];
    s.button_exit_defback = v[8];
    s.button_exit_deffont = v[9];
    s.button_exit_moveback = v[10];
    s.button_exit_movefont = v[11];
    s.form_font_size = 11;
    s.form_font_name = QString::fromUtf8(KFontName);
}

struct TColorName
{
    const char *Name;
    TColor Value;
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
    if (!ok || v < INT32_MIN || v > qint64(UINT32_MAX))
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
    for (const TScheme &s : KSchemes) {
        if (aSkinName.compare(QLatin1String(s.Name), Qt::CaseInsensitive) == 0) {
            Apply(*this, s);
            return;
        }
    }
    Apply(*this, KSchemes[0]);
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
    // A bad colour keeps its default and is logged, so one typo in a scheme file does not stop the start.
    const auto color = [&](const char *aKey, const char *aDefault) {
        const QString key = QLatin1String(aKey);
        const QString text = ini.ReadString(sect, key, QLatin1String(aDefault));
        TColor c = 0;
        if (!StringToColor(text, c)) {
            TkvLib::Log(QStringLiteral("皮肤文件[") + file + QStringLiteral("]中“") + key + QStringLiteral("”的颜色“") +
                            text + QStringLiteral("”无效，使用默认值"),
                        true);
            StringToColor(QLatin1String(aDefault), c);
        }
        return c;
    };
    form_back = color("form_back", "clWhite");
    form_font = color("form_font", "clBlack");
    bool ok = false;
    const int size = ini.ReadString(sect, QStringLiteral("form_font_size"), QStringLiteral("11")).trimmed().toInt(&ok);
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

} // namespace relupa
