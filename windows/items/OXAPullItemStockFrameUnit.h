#pragma once
// A SKU of the stock push with its bound back-office item, its stock and the quantity to send;
// the tick box chooses it for the push.
#include "windows/items/OXATickFrameUnit.h"

namespace vantora {

class TOxaItemSku;

class TOXAPullItemStockFrame : public TKvListViewItemOf<TOxaItemSku, TOXATickFrame>
{
    Q_OBJECT
public:
    explicit TOXAPullItemStockFrame(QWidget *aParent = nullptr);

    QLabel *lblIndex = nullptr;
    QLabel *lblSkuInfo = nullptr;
    QLabel *lblItemInfo = nullptr;
    QLabel *lblSkuStock = nullptr;

    static int GetHeight() { return 45; }
    void Init(int aIndex) override;
    void ShowData(TKvObject *pData) override; // a TOxaItemSku or nil

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
};

} // namespace vantora
