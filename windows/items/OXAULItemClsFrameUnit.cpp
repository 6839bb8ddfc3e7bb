#include "windows/items/OXAULItemClsFrameUnit.h"
#include "sync/AppRecordUtil.h"

namespace vantora {

void TOXAULItemClsFrame::ShowData(void *pData)
{
    const auto *r = static_cast<const TOxaUnLineItemCls *>(pData);
    ShowName(pData, r ? r->cls_name + QLatin1Char(' ') : QString());
}

} // namespace vantora
