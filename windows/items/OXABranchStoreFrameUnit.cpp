/*
 * Builds a warehouse's row text from its trimmed fields: North and 01 give "North [01] ".
 */
#include "windows/items/OXABranchStoreFrameUnit.h"
#include "sync/AppRecordUtil.h"

namespace vantora {

QString TOXABranchStoreFrame::NameOf(const TOxaUnLineStore &aStore) const
{
    return aStore.store_name.trimmed() + QStringLiteral(" [") + aStore.store_no.trimmed() + QStringLiteral("] ");
}

} // namespace vantora
