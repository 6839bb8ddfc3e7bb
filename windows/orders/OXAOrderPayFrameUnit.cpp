/*
 * Lays out and fills one row of a payment list. The constructor places five labels for a width of
 * 330, resizeEvent re-anchors them when the row is resized, Init colours two of them from the
 * skin, and ShowData writes a record's texts.
 */
#include "windows/orders/OXAOrderPayFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAOrderPayFrame::TOXAOrderPayFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(330, GetHeight());
    lblIndex = RowLabel("lblIndex", {8, 6, 30, 20});
    lblOrderNo = RowLabel("lblOrderNo", {40, 4, 180, 22});
    lblPayAmt = RowLabel("lblPayAmt", {222, 4, 100, 22});
    lblPayAmt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblOrderDetail = RowLabel("lblOrderDetail", {40, 28, 180, 20}, 9, KRowGrey);
    lblPayDate = RowLabel("lblPayDate", {222, 28, 100, 20}, 9, KRowGrey);
    lblPayDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TOXAOrderPayFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    const int right = width() - 8;
    // The right-hand pair moves first because the left-hand pair stretches up to lblPayAmt's new
    // place. At width 330, right is 322, lblPayAmt lands at x 222 and the left labels get 218 as
    // their limit.
    for (QLabel *l : {lblPayAmt, lblPayDate})
        l->move(right - l->width(), l->y());
    for (QLabel *l : {lblOrderNo, lblOrderDetail})
        StretchTo(l, lblPayAmt->x() - 4);
}

void TOXAOrderPayFrame::Init(int aIndex)
{
    TKvListViewItem::Init(aIndex);
    const TKvSkin &s = Skin();
    SetLabelColor(lblOrderNo, s.form_font);
    SetLabelColor(lblPayAmt, s.form_spec_font);
}

void TOXAOrderPayFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeRecord(pData, {lblIndex, lblOrderNo, lblPayAmt, lblOrderDetail, lblPayDate});
    if (!r)
        return;
    const QString sp = QStringLiteral(" ");
    lblIndex->setText(QString::number(idx()) + QStringLiteral("、"));
    lblOrderNo->setText(r->pay_code + sp + r->pay_name + sp);
    lblPayAmt->setText(RowAmount(r->pay_amt) + sp);
    // Each part brings its own trailing space, so an empty pay_id leaves no leading gap, and with
    // both parts empty the text and its hint are empty.
    QString detail = r->pay_id;
    if (!detail.isEmpty())
        detail += sp;
    detail += r->pay_thirdno;
    if (!detail.isEmpty())
        detail += sp;
    lblOrderDetail->setText(detail);
    lblOrderDetail->setToolTip(detail);
    lblPayDate->setText(RowDate(r->pay_date) + sp);
}

} // namespace vantora
