#include "windows/items/OXAStoreItemFrameUnit.h"
#include "sync/AppRecordUtil.h"

namespace vantora {

void TOXAStoreItemFrame::ShowData(void *pData)
{
    const auto *r = static_cast<const TOxaStore *>(pData);
    ShowName(pData, r ? r->store_name + QLatin1Char(' ') : QString());
}

} // namespace vantora
