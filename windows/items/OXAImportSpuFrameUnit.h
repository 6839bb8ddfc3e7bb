#pragma once
// A row of the import dialog's SPU list: an online SPU not yet bound to a back-office item, with
// its tick box.
#include "windows/items/OXATickFrameUnit.h"

namespace vantora {

class TOxaitem;

class TOXAImportSpuFrame : public TKvListViewItemOf<TOxaitem, TOXATickFrame>
{
    Q_OBJECT
public:
    explicit TOXAImportSpuFrame(QWidget *aParent = nullptr);

    QLabel *lblIndex = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblDetail = nullptr;

    static int GetHeight() { return 45; }
    void Init(int aIndex) override;
    void ShowData(TKvObject *pData) override; // a TOxaitem or nil
};

} // namespace vantora
