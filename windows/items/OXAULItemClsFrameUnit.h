#pragma once
// A back-office item class.
#include "windows/items/OXANameFrameUnit.h"

namespace vantora {

class TOXAULItemClsFrame : public TOXANameFrame
{
    Q_OBJECT
public:
    explicit TOXAULItemClsFrame(QWidget *aParent = nullptr)
        : TOXANameFrame(aParent, GetHeight())
    {
    }

    static int GetHeight() { return 36; }
    void ShowData(void *pData) override; // a TOxaUnLineItemCls or nil
};

} // namespace vantora
