#include "windows/shop/OXAPicksiteFrameUnit.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAPicksiteFrame::TOXAPicksiteFrame(QWidget *aParent)
    : TKvListViewItem(aParent)
{
    resize(520, 36);
    lblIndex = NewRowLabel(pnlListViewItem, "lblIndex", {8, 8, 30, 20});
    lblName = NewRowLabel(pnlListViewItem, "lblName", {42, 8, 460, 20});
    WireRowEvents(lblIndex);
    WireRowEvents(lblName);
}

void TOXAPicksiteFrame::ShowData(void *pData)
{
    const auto *r = TakeRecord<const TOxaPicksite>(pData, {lblIndex, lblName});
    if (!r)
        return;
    lblIndex->setText(QString::number(idx()));
    lblName->setText(QString::number(r->site_id) + QLatin1Char(' ') + r->site_name + QLatin1Char(' '));
    HintOwnText({lblName});
}

} // namespace vantora
