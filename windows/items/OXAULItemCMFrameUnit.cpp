/*
 * Labels a size's row with its number, the mark "、", its name and a space.
 */
#include "windows/items/OXAULItemCMFrameUnit.h"
#include "sync/AppRecordUtil.h"

namespace vantora {

QString TOXAULItemCMFrame::NameOf(const TOxaUnLineItemCM &aSize) const
{
    return aSize.cm_no + QStringLiteral("、") + aSize.cm_name + QLatin1Char(' ');
}

} // namespace vantora
