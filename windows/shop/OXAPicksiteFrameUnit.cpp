/*
 * Shows one pickup site as its position in the list, followed by its id and name.
 */
#include "windows/shop/OXAPicksiteFrameUnit.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAPicksiteFrame::TOXAPicksiteFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(520, GetHeight());
    lblIndex = RowLabel("lblIndex", {8, 8, 30, 20});
    lblName = RowLabel("lblName", {42, 8, 460, 20});
}

void TOXAPicksiteFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeRecord(pData, {lblIndex, lblName});
    if (!r)
        return;
    lblIndex->setText(QString::number(idx()));
    // Site 7 named North gate reads "7 North gate " with one space at the end.
    lblName->setText(QString::number(r->site_id) + QLatin1Char(' ') + r->site_name + QLatin1Char(' '));
    HintOwnText({lblName});
}

} // namespace vantora
