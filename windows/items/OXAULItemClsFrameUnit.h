/*
 * A list row for one class that adds only its text, through NameOf, to the TOXANameRow base.
 */
#pragma once
// A back-office item class.
#include "windows/items/OXANameFrameUnit.h"

namespace vantora {

class TOxaUnLineItemCls;

class TOXAULItemClsFrame : public TOXANameRow<TOxaUnLineItemCls, 36>
{
    Q_OBJECT
public:
    using TOXANameRow::TOXANameRow;

protected:
    QString NameOf(const TOxaUnLineItemCls &aCls) const override;
};

} // namespace vantora
