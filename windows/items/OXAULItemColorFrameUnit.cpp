#include "windows/items/OXAULItemColorFrameUnit.h"
#include "sync/AppRecordUtil.h"

namespace vantora {

void TOXAULItemColorFrame::ShowData(void *pData)
{
    const auto *r = static_cast<const TOxaUnLineItemColor *>(pData);
    ShowName(pData, r ? r->color_no + QStringLiteral("、") + r->color_name + QLatin1Char(' ') : QString());
}

} // namespace vantora
