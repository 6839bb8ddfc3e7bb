/*
 * Lays out a list row with one name label, which stretches with the row and shows the full name as
 * its tooltip.
 */
#include "windows/items/OXANameFrameUnit.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXANameFrame::TOXANameFrame(QWidget *aParent, int aHeight)
    : TKvListViewItem(aParent)
{
    resize(200, aHeight);
    // Centres the 22 high label: a 36 high row puts it at y = 7.
    lblName = RowLabel("lblName", {12, (aHeight - 22) / 2, 180, 22});
}

void TOXANameFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    StretchTo(lblName, width() - 6, 20);
}

void TOXANameFrame::ShowName(TKvObject *pData, const QString &aName)
{
    TKvListViewItem::ShowData(pData);
    lblName->setText(pData ? aName : QString());
    lblName->setToolTip(pData ? aName : QString());
}

} // namespace vantora
