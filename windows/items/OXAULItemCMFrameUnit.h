#pragma once
// A size of a back-office item; a click binds it to the chosen SKU.
#include "windows/items/OXANameFrameUnit.h"

namespace vantora {

class TOXAULItemCMFrame : public TOXANameFrame
{
    Q_OBJECT
public:
    explicit TOXAULItemCMFrame(QWidget *aParent = nullptr)
        : TOXANameFrame(aParent, GetHeight())
    {
    }

    static int GetHeight() { return 32; }
    void ShowData(void *pData) override; // a TOxaUnLineItemCM or nil
};

} // namespace vantora
