#include "updater/KvSkinUtil.h"

#include "updater/KvLibUtil.h"

namespace relupa {
namespace {

// The updater's names of its built-in schemes: the zelp scheme is "ZelpBlueSkin" here, and the
// platform's blue schemes of the client are unknown to it.
const os::SkinSchemeName KSchemeNames[] = {
    {"meituan", os::SkinScheme::Meituan},       {"yellowgreen", os::SkinScheme::YellowGreen},
    {"skyblue", os::SkinScheme::SkyBlue},       {"ZelpBlueSkin", os::SkinScheme::ZelpBlue},
    {"blackwhite", os::SkinScheme::BlackWhite},
};

} // namespace

TKvSkin::TKvSkin(const QString &aDefSkinName)
    : os::NamedSkin(aDefSkinName)
{
    LoadSkin(aDefSkinName);
}

void TKvSkin::LoadSkin(const QString &aSkinName)
{
    LoadNamed(aSkinName, KSchemeNames, [](const QString &aLine) { TkvLib::Log(aLine, true); });
}

TKvSkin &Skin()
{
    static TKvSkin skin;
    return skin;
}

} // namespace relupa
