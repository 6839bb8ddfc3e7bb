#pragma once
// A row of the orders page's payment list: the way of payment, its amount, numbers and date.
#include "windows/listview/KvListViewItemUnit.h"

namespace vantora {

class TOxaOrderPay;

class TOXAOrderPayFrame : public TKvListViewItemOf<TOxaOrderPay>
{
    Q_OBJECT
public:
    explicit TOXAOrderPayFrame(QWidget *aParent = nullptr);

    QLabel *lblIndex = nullptr;
    QLabel *lblOrderNo = nullptr;
    QLabel *lblPayAmt = nullptr;
    QLabel *lblOrderDetail = nullptr;
    QLabel *lblPayDate = nullptr;

    static int GetHeight() { return 52; }
    void Init(int aIndex) override;
    void ShowData(TKvObject *pData) override; // a TOxaOrderPay or nil

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
};

} // namespace vantora
