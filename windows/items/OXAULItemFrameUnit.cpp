#include "windows/items/OXAULItemFrameUnit.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAULItemFrame::TOXAULItemFrame(QWidget *aParent)
    : TKvListViewItem(aParent)
{
    resize(240, 45);
    lblName = NewRowLabel(pnlListViewItem, "lblName", {10, 3, 220, 22});
    lblDetail = NewRowLabel(pnlListViewItem, "lblDetail", {10, 24, 220, 18}, 9, KRowGrey);
    WireRowEvents(lblName);
    WireRowEvents(lblDetail);
}

void TOXAULItemFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    for (QLabel *l : {lblName, lblDetail})
        l->resize(qMax(20, width() - l->x() - 6), l->height());
}

void TOXAULItemFrame::ShowData(void *pData)
{
    TKvListViewItem::ShowData(pData);
    const auto *r = static_cast<const TOxaUnLineItem *>(pData);
    lblName->setText(r ? (IsPKItem(r->item_no) ? QStringLiteral("[PK]") : QString()) + r->item_name +
                             QLatin1Char(' ')
                       : QString());
    lblDetail->setText(r ? QStringLiteral("货号：") + r->item_subno + QStringLiteral(" 单位：") + r->unit_no +
                               QStringLiteral(" 条码：") + r->item_barcode
                         : QString());
    lblName->setToolTip(r ? lblName->text() : QString());
    lblDetail->setToolTip(r ? lblDetail->text() : QString());
}

} // namespace vantora
