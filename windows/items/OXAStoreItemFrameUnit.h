#pragma once
// An online store of the shop.
#include "windows/items/OXANameFrameUnit.h"

namespace vantora {

class TOxaStore;

class TOXAStoreItemFrame : public TOXANameRow<TOxaStore, 36>
{
    Q_OBJECT
public:
    using TOXANameRow::TOXANameRow;

protected:
    QString NameOf(const TOxaStore &aStore) const override;
};

} // namespace vantora
