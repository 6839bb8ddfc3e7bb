/*
 * Labels an item class's row with its name followed by a space.
 */
#include "windows/items/OXAULItemClsFrameUnit.h"
#include "sync/AppRecordUtil.h"

namespace vantora {

QString TOXAULItemClsFrame::NameOf(const TOxaUnLineItemCls &aCls) const
{
    return aCls.cls_name + QLatin1Char(' ');
}

} // namespace vantora
