#pragma once
// A colour of a back-office item; a click binds it to the chosen SKU.
#include "windows/items/OXANameFrameUnit.h"

namespace vantora {

class TOXAULItemColorFrame : public TOXANameFrame
{
    Q_OBJECT
public:
    explicit TOXAULItemColorFrame(QWidget *aParent = nullptr)
        : TOXANameFrame(aParent, GetHeight())
    {
    }

    static int GetHeight() { return 32; }
    void ShowData(void *pData) override; // a TOxaUnLineItemColor or nil
};

} // namespace vantora
