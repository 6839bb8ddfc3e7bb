#include "windows/items/OXAULItemCMFrameUnit.h"
#include "sync/AppRecordUtil.h"

namespace vantora {

void TOXAULItemCMFrame::ShowData(void *pData)
{
    const auto *r = static_cast<const TOxaUnLineItemCM *>(pData);
    ShowName(pData, r ? r->cm_no + QStringLiteral("、") + r->cm_name + QLatin1Char(' ') : QString());
}

} // namespace vantora
