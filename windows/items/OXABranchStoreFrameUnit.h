#pragma once
// A warehouse of a back-office branch.
#include "windows/items/OXANameFrameUnit.h"

namespace vantora {

class TOXABranchStoreFrame : public TOXANameFrame
{
    Q_OBJECT
public:
    explicit TOXABranchStoreFrame(QWidget *aParent = nullptr)
        : TOXANameFrame(aParent, GetHeight())
    {
    }

    static int GetHeight() { return 36; }
    void ShowData(void *pData) override; // a TOxaUnLineStore or nil
};

} // namespace vantora
