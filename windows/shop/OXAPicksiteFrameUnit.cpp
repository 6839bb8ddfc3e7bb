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
    TKvListViewItem::ShowData(pData);
    const auto *r = static_cast<const TOxaPicksite *>(pData);
    lblIndex->setText(r ? QString::number(idx()) : QString());
    lblName->setText(r ? QString::number(r->site_id) + QLatin1Char(' ') + r->site_name + QLatin1Char(' ') : QString());
    lblName->setToolTip(r ? lblName->text() : QString());
}

} // namespace vantora
