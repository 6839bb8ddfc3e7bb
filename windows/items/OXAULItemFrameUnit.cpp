/*
 * Lays out and fills a two-line row for a back-office item: the name, with "[PK]" in front when
 * IsPKItem accepts its number, above a grey line of sub-number, unit and bar code.
 */
#include "windows/items/OXAULItemFrameUnit.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAULItemFrame::TOXAULItemFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(240, GetHeight());
    lblName = RowLabel("lblName", {10, 3, 220, 22});
    lblDetail = RowLabel("lblDetail", {10, 24, 220, 18}, 9, KRowGrey);
}

void TOXAULItemFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    // Both lines get the same right limit, 6 short of the row's edge: 234 in a row 240 wide.
    for (QLabel *l : {lblName, lblDetail})
        StretchTo(l, width() - 6, 20);
}

void TOXAULItemFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeRecord(pData, {lblName, lblDetail});
    if (!r)
        return;
    lblName->setText((IsPKItem(r->item_no) ? QStringLiteral("[PK]") : QString()) + r->item_name + QLatin1Char(' '));
    lblDetail->setText(QStringLiteral("货号：") + r->item_subno + QStringLiteral(" 单位：") + r->unit_no +
                       QStringLiteral(" 条码：") + r->item_barcode);
    HintOwnText({lblName, lblDetail});
}

} // namespace vantora
