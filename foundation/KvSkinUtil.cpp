#include "foundation/KvSkinUtil.h"

#include "foundation/KvLibUtil.h"
#include "os/IniFile.h"
#include "os/Paths.h"

#include <QFileInfo>
#include <cstdint>

namespace vantora {

namespace {

const char *const KFontName = "微软雅黑";

void ApplyMeituan(TKvSkin &s)
{
    s.form_style = 0;
    s.form_back = 0x00FFFFFF;
    s.form_font = 0x00000000;
    s.form_hint_font = 0x00B6C63D;
    s.form_spec_font = 0x000080FF;
    s.button_defback = 0x00AABA36;
    s.button_deffont = 0x00FFFFFF;
    s.button_moveback = 0x00B6C63D;
    s.button_movefont = 0x00FFFFFF;
    s.button_exit_defback = 0x000080FF;
    s.button_exit_deffont = 0x00FFFFFF;
    s.button_exit_moveback = 0x000060FF;
    s.button_exit_movefont = 0x00FFFFFF;
}

void ApplyYellowGreen(TKvSkin &s)
{
    s.form_style = 0;
    s.form_back = 0x00FFFFFF;
    s.form_font = 0x00000000;
    s.form_hint_font = 0x00A7B665;
    s.form_spec_font = 0x007C0971;
    s.button_defback = 0x004FB98C;
    s.button_deffont = 0x00FFFFFF;
    s.button_moveback = 0x0067C29B;
    s.button_movefont = 0x00FFFFFF;
    s.button_exit_defback = 0x00033CFE;
    s.button_exit_deffont = 0x0000FFFF;
    s.button_exit_moveback = 0x003060FE;
    s.button_exit_movefont = 0x00FFFFFF;
}

void ApplySkyBlue(TKvSkin &s)
{
    s.form_style = 0;
    s.form_back = 0x00FFFFFF;
    s.form_font = 0x00000000;
    s.form_hint_font = 0x00B6C63D;
    s.form_spec_font = 0x00076DEB;
    s.button_defback = 0x00FE8F3F;
    s.button_deffont = 0x00FFFFFF;
    s.button_moveback = 0x00996733;
    s.button_movefont = 0x00FFFFFF;
    s.button_exit_defback = 0x002B22EE;
    s.button_exit_deffont = 0x0000FFFF;
    s.button_exit_moveback = 0x006E4CFE;
    s.button_exit_movefont = 0x0000FFFF;
}

void ApplyBlackWhite(TKvSkin &s)
{
    s.form_style = 1;
    s.form_back = 0x00000000;
    s.form_font = 0x00FFFFFF;
    s.form_hint_font = 0x00EDE2D6;
    s.form_spec_font = 0x000080FF;
    s.button_defback = 0x00000000;
    s.button_deffont = 0x00FFFFFF;
    s.button_moveback = 0x00EDE2D6;
    s.button_movefont = 0x00000000;
    s.button_exit_defback = 0x00000000;
    s.button_exit_deffont = 0x000080FF;
    s.button_exit_moveback = 0x00EDE2D6;
    s.button_exit_movefont = 0x000080FF;
}

void ApplyZelpBlue(TKvSkin &s)
{
    s.form_style = 0;
    s.form_back = 0x00FFFFFF;
    s.form_font = 0x00000000;
    s.form_hint_font = 0x00B6C63D;
    s.form_spec_font = 0x00076DEB;
    s.button_defback = 0x00DE8F18;
    s.button_deffont = 0x00FFFFFF;
    s.button_moveback = 0x00E9A338;
    s.button_movefont = 0x00FFFFFF;
    s.button_exit_defback = 0x00156FF4;
    s.button_exit_deffont = 0x00FFFFFF;
    s.button_exit_moveback = 0x00488CF7;
    s.button_exit_movefont = 0x0000FFFF;
}

void ApplyWeimobBlue(TKvSkin &s)
{
    s.form_style = 0;
    s.form_back = 0x00FFFFFF;
    s.form_gray = 0x00E2B17C;
    s.form_dark = 0x00703912;
    s.form_font = 0x00D58D3B;
    s.form_hint_font = 0x00008AFF;
    s.form_spec_font = 0x00200BE3;
    s.button_defback = 0x00D58D3B;
    s.button_deffont = 0x00FFFFFF;
    s.button_moveback = 0x00CB8230;
    s.button_movefont = 0x00FFFFFF;
    s.button_selectedback = 0x00B5732B;
    s.button_selectedfont = 0x00FFFFFF;
    s.button_exit_defback = 0x00156FF4;
    s.button_exit_deffont = 0x00FFFFFF;
    s.button_exit_moveback = 0x00200BE3;
    s.button_exit_movefont = 0x0000FFFF;
    s.button_exit_selectedback = 0x00200BE3;
    s.button_exit_selectedfont = 0x0000FFFF;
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
    struct TScheme
    {
        const char *Name;
        void (*Apply)(TKvSkin &);
    };
    static const TScheme schemes[] = {
        {"meituan", ApplyMeituan},       {"yellowgreen", ApplyYellowGreen}, {"skyblue", ApplySkyBlue},
        {"blackwhite", ApplyBlackWhite}, {"zelpblue", ApplyZelpBlue},       {"qrnblue", ApplyWeimobBlue},
        {"weimobblue", ApplyWeimobBlue},
    };
    for (const TScheme &s : schemes) {
        if (aSkinName.compare(QLatin1String(s.Name), Qt::CaseInsensitive) == 0) {
            s.Apply(*this);
            form_font_size = 11;
            form_font_name = QString::fromUtf8(KFontName);
            return;
        }
    }
    ApplyMeituan(*this);
    form_font_size = 11;
    form_font_name = QString::fromUtf8(KFontName);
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
