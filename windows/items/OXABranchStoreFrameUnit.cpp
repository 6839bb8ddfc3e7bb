#include "windows/items/OXABranchStoreFrameUnit.h"
#include "sync/AppRecordUtil.h"

namespace vantora {

void TOXABranchStoreFrame::ShowData(void *pData)
{
    const auto *r = static_cast<const TOxaUnLineStore *>(pData);
    ShowName(pData, r ? r->store_name.trimmed() + QStringLiteral(" [") + r->store_no.trimmed() + QStringLiteral("] ") : QString());
}

} // namespace vantora
