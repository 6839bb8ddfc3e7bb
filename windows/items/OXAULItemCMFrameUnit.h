#pragma once
// A size of a back-office item; a click binds it to the chosen SKU.
#include "windows/items/OXANameFrameUnit.h"

namespace vantora {

class TOxaUnLineItemCM;

class TOXAULItemCMFrame : public TOXANameRow<TOxaUnLineItemCM, 32>
{
    Q_OBJECT
public:
    using TOXANameRow::TOXANameRow;

protected:
    QString NameOf(const TOxaUnLineItemCM &aSize) const override;
};

} // namespace vantora
