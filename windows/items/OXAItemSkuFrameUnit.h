#pragma once
// A SKU of the chosen SPU: its name, online stock, bound back-office item, colour and size.
#include "windows/listview/KvListViewItemUnit.h"

namespace vantora {

class TOxaItemSku;

class TOXAItemSkuFrame : public TKvListViewItemOf<TOxaItemSku>
{
    Q_OBJECT
public:
    explicit TOXAItemSkuFrame(QWidget *aParent = nullptr);

    QLabel *lblName = nullptr;
    QLabel *lblSkuStock = nullptr;
    QLabel *lblUnLineItem = nullptr;
    QLabel *lblColorSize = nullptr;

    static int GetWidth() { return 120; }
    static int GetHeight() { return 32; }
    void SetSkin() override;
    void ShowData(TKvObject *pData) override; // a TOxaItemSku or nil
};

} // namespace vantora
