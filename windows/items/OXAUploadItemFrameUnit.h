#pragma once
// A row of the upload dialog's item list: a back-office item not yet bound online, with its tick box.
#include "windows/items/OXATickFrameUnit.h"

namespace vantora {

class TOxaUnLineItem;

class TOXAUploadItemFrame : public TKvListViewItemOf<TOxaUnLineItem, TOXATickFrame>
{
    Q_OBJECT
public:
    explicit TOXAUploadItemFrame(QWidget *aParent = nullptr);

    QLabel *lblIndex = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblDesc = nullptr;
    QLabel *lblDetail = nullptr;

    static int GetHeight() { return 45; }
    void Init(int aIndex) override;
    void ShowData(TKvObject *pData) override; // a TOxaUnLineItem or nil
};

} // namespace vantora
