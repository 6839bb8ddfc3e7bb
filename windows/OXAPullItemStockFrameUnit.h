#pragma once
// A SKU of the stock push with its bound back-office item, its stock and the quantity to send;
// the tick box chooses it for the push.
#include "windows/KvListViewItemUnit.h"

namespace vantora {

class TOXAPullItemStockFrame : public TKvListViewItem
{
    Q_OBJECT
public:
    explicit TOXAPullItemStockFrame(QWidget *aParent = nullptr);

    QLabel *lblIndex = nullptr;
    QLabel *lblSkuInfo = nullptr;
    QLabel *lblItemInfo = nullptr;
    QLabel *lblSkuStock = nullptr;
    TKvLabel *lblSelectFrame = nullptr;
    TKvLabel *lblSelect = nullptr;

    static int GetHeight() { return 45; }
    void CheckedChanged(bool aChecked) override;
    void Init(int aIndex) override;
    void ShowData(void *pData) override; // a TOxaItemSku or nil

    void lblSelectClick();

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
};

} // namespace vantora
