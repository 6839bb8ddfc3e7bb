/*
 * Labels an online store's row with its name followed by a space.
 */
#include "windows/items/OXAStoreItemFrameUnit.h"
#include "sync/AppRecordUtil.h"

namespace vantora {

QString TOXAStoreItemFrame::NameOf(const TOxaStore &aStore) const
{
    return aStore.store_name + QLatin1Char(' ');
}

} // namespace vantora
