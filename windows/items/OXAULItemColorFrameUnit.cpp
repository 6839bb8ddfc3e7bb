/*
 * Labels a colour's row with its number, the mark "、", its name and a space.
 */
#include "windows/items/OXAULItemColorFrameUnit.h"
#include "sync/AppRecordUtil.h"

namespace vantora {

QString TOXAULItemColorFrame::NameOf(const TOxaUnLineItemColor &aColor) const
{
    return aColor.color_no + QStringLiteral("、") + aColor.color_name + QLatin1Char(' ');
}

} // namespace vantora
