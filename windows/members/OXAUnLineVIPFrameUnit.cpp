/*
 * Draws one member as a row of labels on two lines. The constructor fixes the geometry, Init
 * colours the level label, and ShowData fills the row from the record it is handed. The four
 * figures have separate caption labels whose text is set once, so ShowData hides or shows the
 * captions and rewrites the values.
 */
#include "windows/members/OXAUnLineVIPFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAUnLineVIPFrame::TOXAUnLineVIPFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(660, GetHeight());
    lblIndex = RowLabel("lblIndex", {8, 6, 30, 20});
    lblName = RowLabel("lblName", {40, 4, 150, 22});
    lblLv = RowLabel("lblLv", {40, 28, 80, 20}, 9);
    lblDetail = RowLabel("lblDetail", {195, 6, 420, 20}, 9, KRowGrey);
    // Places a right-aligned caption of width 64 directly against its value. With aLeft 120 the
    // caption covers 120 to 184 and the value 184 to 254, which is where the next pair starts; a
    // new pair therefore needs a step of 134.
    const auto pair = [this](QLabel *&aCaption, QLabel *&aValue, const char *aName, const char *aValueName,
                             const QString &aText, int aLeft) {
        aCaption = RowLabel(aName, {aLeft, 28, 64, 20}, 9, KRowGrey);
        aCaption->setText(aText);
        aCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        aValue = RowLabel(aValueName, {aLeft + 64, 28, 70, 20}, 9);
    };
    pair(lblpoints_, lblpoints, "lblpoints_", "lblpoints", QStringLiteral("积分："), 120);
    pair(lbltotal_points_, lbltotal_points, "lbltotal_points_", "lbltotal_points", QStringLiteral("累计积分："), 254);
    pair(lblbalance_, lblbalance, "lblbalance_", "lblbalance", QStringLiteral("余额："), 388);
    pair(lbltotal_amount_, lbltotal_amount, "lbltotal_amount_", "lbltotal_amount", QStringLiteral("累计消费："), 522);
}

void TOXAUnLineVIPFrame::Init(int aIndex)
{
    TKvListViewItem::Init(aIndex);
    SetLabelColor(lblLv, Skin().form_spec_font);
}

void TOXAUnLineVIPFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeRecord(
        pData, {lblIndex, lblName, lblLv, lblDetail, lblpoints, lbltotal_points, lblbalance, lbltotal_amount});
    // The captions keep their constructor text, so an empty row must hide them, and this has to
    // happen before the early return.
    for (QLabel *c : {lblpoints_, lbltotal_points_, lblbalance_, lbltotal_amount_})
        c->setVisible(r != nullptr);
    if (!r)
        return;
    const QString sp = QStringLiteral(" ");
    lblIndex->setText(QString::number(idx()));
    SetFitText(lblName, r->vip_no + sp + r->vip_name + sp);
    lblLv->setText(QStringLiteral("[") + r->lv_code + QStringLiteral("]"));
    lblDetail->setText(QStringLiteral("类别：") + r->type_name + QStringLiteral(" 性别：") + r->sex +
                       QStringLiteral(" 手机：") + r->mobile + sp);
    // Reads the name label's width, so it must follow the call that sets the name; a name ending
    // at x 140 puts the detail at 145.
    lblDetail->move(lblName->x() + lblName->width() + 5, lblDetail->y());
    lblpoints->setText(RowAmount(r->points, 0));
    lbltotal_points->setText(RowAmount(r->total_points, 0));
    lblbalance->setText(RowAmount(r->balance, 2));
    lbltotal_amount->setText(RowAmount(r->total_amount, 2));
}

} // namespace vantora
