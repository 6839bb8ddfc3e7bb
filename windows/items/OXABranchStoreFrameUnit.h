#pragma once
// A warehouse of a back-office branch.
#include "windows/items/OXANameFrameUnit.h"

namespace vantora {

class TOxaUnLineStore;

class TOXABranchStoreFrame : public TOXANameRow<TOxaUnLineStore, 36>
{
    Q_OBJECT
public:
    using TOXANameRow::TOXANameRow;

protected:
    QString NameOf(const TOxaUnLineStore &aStore) const override;
};

} // namespace vantora
