/*
 * Loads a colour scheme by name through os::NamedSkin, adds six further colours when the scheme is
 * WeimobBlue, and offers one skin shared by the whole program.
 */
#include "foundation/KvSkinUtil.h"

#include "foundation/KvLibUtil.h"

#include <iterator>

namespace vantora {
namespace {

// The client's names of the built-in schemes; "qrnblue" names the same scheme as "weimobblue".
const os::SkinSchemeName KSchemeNames[] = {
    {"meituan", os::SkinScheme::Meituan},    {"yellowgreen", os::SkinScheme::YellowGreen},
    {"skyblue", os::SkinScheme::SkyBlue},    {"blackwhite", os::SkinScheme::BlackWhite},
    {"zelpblue", os::SkinScheme::ZelpBlue},  {"weimobblue", os::SkinScheme::WeimobBlue},
    {"qrnblue", os::SkinScheme::WeimobBlue},
};

// Paired by position with KWeimobBlueExtra, so a field added or moved here needs the same change
// there; a colour left out at the end would silently be 0.
constexpr TColor TKvSkin::*KExtraFields[] = {&TKvSkin::form_gray,
                                             &TKvSkin::form_dark,
                                             &TKvSkin::button_selectedback,
                                             &TKvSkin::button_selectedfont,
                                             &TKvSkin::button_exit_selectedback,
                                             &TKvSkin::button_exit_selectedfont};
const TColor KWeimobBlueExtra[std::size(KExtraFields)] = {0x00E2B17C, 0x00703912, 0x00B5732B,
                                                          0x00FFFFFF, 0x00200BE3, 0x0000FFFF};

} // namespace

TKvSkin::TKvSkin(const QString &aDefSkinName)
    : os::NamedSkin(aDefSkinName)
{
    LoadSkin(aDefSkinName);
}

void TKvSkin::LoadSkin(const QString &aSkinName)
{
    const auto log = [](const QString &aLine) {
        TkvLib::Log(aLine, true, 9);
    };
    // For other results the extra fields are not touched here.
    if (LoadNamed(aSkinName, KSchemeNames, log) == os::SkinScheme::WeimobBlue) {
        for (size_t i = 0; i < std::size(KExtraFields); ++i)
            this->*KExtraFields[i] = KWeimobBlueExtra[i];
    }
}

TKvSkin &Skin()
{
    // Constructed on the first call and the same object afterwards, so a LoadSkin on it shows for
    // all who use Skin().
    static TKvSkin skin;
    return skin;
}

} // namespace vantora
