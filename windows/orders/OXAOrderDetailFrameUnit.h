#pragma once
// A row of the orders page's line list: the SKU, price, quantity and amount, a return when there
// is one, and the back-office item the SKU is bound to; its popup copies a text of the line.
#include "windows/listview/KvListViewItemUnit.h"

class QMenu;

namespace vantora {

class TOxaOrderDetail;

class TOXAOrderDetailFrame : public TKvListViewItemOf<TOxaOrderDetail>
{
    Q_OBJECT
public:
    explicit TOXAOrderDetailFrame(QWidget *aParent = nullptr);

    QLabel *lblIndex = nullptr;
    QLabel *lblSkuInfo = nullptr;
    QLabel *lblOrderDetail = nullptr;
    QLabel *lblReturn = nullptr;
    QLabel *lblItemInfo = nullptr;
    QMenu *pm = nullptr;

    static int GetHeight() { return 72; }
    void ShowData(TKvObject *pData) override; // a TOxaOrderDetail or nil

    // "复制": the text of aSender when it is one of the row's labels, else the whole line.
    void miCopyClick(QObject *aSender);

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
    void contextMenuEvent(QContextMenuEvent *aEvent) override;

private:
    QObject *FMenuSender = nullptr;
};

} // namespace vantora
