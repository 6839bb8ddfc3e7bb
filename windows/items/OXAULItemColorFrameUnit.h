#pragma once
// A colour of a back-office item; a click binds it to the chosen SKU.
#include "windows/items/OXANameFrameUnit.h"

namespace vantora {

class TOxaUnLineItemColor;

class TOXAULItemColorFrame : public TOXANameRow<TOxaUnLineItemColor, 32>
{
    Q_OBJECT
public:
    using TOXANameRow::TOXANameRow;

protected:
    QString NameOf(const TOxaUnLineItemColor &aColor) const override;
};

} // namespace vantora
