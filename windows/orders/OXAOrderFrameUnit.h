#pragma once
// A row of the orders page's order list: number, date and store, the offline side that takes
// the order, status, amounts and receiver, with a popup that copies the number or the receiver.
#include "windows/listview/KvListViewItemUnit.h"

class QMenu;

namespace vantora {

class TOxaOrder;

class TOXAOrderFrame : public TKvListViewItemOf<TOxaOrder>
{
    Q_OBJECT
public:
    explicit TOXAOrderFrame(QWidget *aParent = nullptr);

    QLabel *lblIndex = nullptr;
    QLabel *lblOrder = nullptr;
    QLabel *lblStatus = nullptr;
    QLabel *lblUnLine = nullptr;
    QLabel *lblOrderAmt = nullptr;
    QLabel *lblCust = nullptr;
    QMenu *pm = nullptr;

    static int GetHeight() { return 90; }
    void ShowData(TKvObject *pData) override; // a TOxaOrder or nil
    // The number of the order shown; empty for an empty row.
    QString OrderNo() const;

    // The popup's items: each puts its text on the clipboard.
    void miCopyOrderNoClick();
    void miCopyTelClick();
    void miCopyReceiverClick();

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
    void contextMenuEvent(QContextMenuEvent *aEvent) override;
};

} // namespace vantora
