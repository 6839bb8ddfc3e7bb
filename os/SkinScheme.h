#pragma once
// The colour schemes both programs draw their windows in, and the reader of a scheme file. Colours
// are Windows colour values, $00BBGGRR (red in the lowest byte); the widgets turn them into QColor.
#include <QString>

#include <functional>
#include <optional>
#include <span>

namespace os {

// The fields every scheme sets; each program's TKvSkin is one of these under its own name.
struct SkinValues
{
    int form_style = 0; // 0 light forms, 1 dark forms
    int form_back = 0;
    int form_font = 0;
    int form_font_size = 0;
    QString form_font_name;
    int form_hint_font = 0;
    int form_spec_font = 0;
    int button_defback = 0;
    int button_deffont = 0;
    int button_moveback = 0;
    int button_movefont = 0;
    int button_exit_defback = 0;
    int button_exit_deffont = 0;
    int button_exit_moveback = 0;
    int button_exit_movefont = 0;
};

enum class SkinScheme { Meituan, YellowGreen, SkyBlue, BlackWhite, ZelpBlue, WeimobBlue };

// A program's name for a built-in scheme; the programs name them differently.
struct SkinSchemeName
{
    const char *Name;
    SkinScheme Scheme;
};

// The scheme aName names in aNames (case-insensitive) applied to aSkin, with the font 11 points
// "微软雅黑". Any other name is the name of a scheme file in INI form (a bare name is taken from the
// program folder) read over the "meituan" scheme; a bad colour keeps its default and its line goes
// to aLog. Returns the built-in scheme, or none for a file.
std::optional<SkinScheme> LoadSkin(SkinValues &aSkin, const QString &aName, std::span<const SkinSchemeName> aNames,
                                   const std::function<void(const QString &)> &aLog);

// A colour text of a scheme file: a name of the standard colour table ("clWhite", any letter case)
// or a number, decimal or hexadecimal after "$" (or "0x"). False for any other text. Not
// os::StringToColor: a scheme file knows no system colours and takes signs and blanks as Qt reads them.
bool StringToSkinColor(const QString &aText, int &aColor);

// A program's skin: the values and the names of its default and current scheme. Each program's
// TKvSkin is this with its own scheme names and log.
class NamedSkin : public SkinValues
{
public:
    const QString &DefSkinName() const { return FDefSkinName; }
    const QString &CurSkinName() const { return FCurSkinName; }

protected:
    explicit NamedSkin(const QString &aDefSkinName)
        : FDefSkinName(aDefSkinName)
    {}
    // LoadSkin over these values; aName becomes the current name.
    std::optional<SkinScheme> LoadNamed(const QString &aName, std::span<const SkinSchemeName> aNames,
                                        const std::function<void(const QString &)> &aLog)
    {
        FCurSkinName = aName;
        return LoadSkin(*this, aName, aNames, aLog);
    }

private:
    QString FDefSkinName;
    QString FCurSkinName;
};

} // namespace os
