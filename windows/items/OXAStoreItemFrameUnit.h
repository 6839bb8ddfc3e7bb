#pragma once
// An online store of the shop.
#include "windows/items/OXANameFrameUnit.h"

namespace vantora {

class TOXAStoreItemFrame : public TOXANameFrame
{
    Q_OBJECT
public:
    explicit TOXAStoreItemFrame(QWidget *aParent = nullptr)
        : TOXANameFrame(aParent, GetHeight())
    {
    }

    static int GetHeight() { return 36; }
    void ShowData(void *pData) override; // a TOxaStore or nil
};

} // namespace vantora
