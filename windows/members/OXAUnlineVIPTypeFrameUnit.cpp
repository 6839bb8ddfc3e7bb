/*
 * Shows one member type, the online code bound to it, and two buttons that depend on the
 * selection. ShowData marks a row as bindable by giving the buttons text, and ShowButtons combines
 * that text with the selection. A selection change and new data both end in ShowButtons, so they
 * may come in either order.
 */
#include "windows/members/OXAUnlineVIPTypeFrameUnit.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAUnlineVIPTypeFrame::TOXAUnlineVIPTypeFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(186, GetHeight());
    lblName = RowLabel("lblName", {10, 4, 170, 22});
    lblNetType = RowLabel("lblNetType", {10, 26, 100, 22}, 9, KRowGrey);
    NewBindLinks({112, 26, 34, 22}, {148, 26, 34, 22}, false);
    lblBind->hide();
    lblUnBind->hide();
}

void TOXAUnlineVIPTypeFrame::Init(int aIndex)
{
    // Without this callback a selection change would not reach the buttons until the next
    // ShowData.
    OnSelected = [this](QObject *, TKvObject *, bool aSelected) {
        ShowButtons(aSelected);
    };
    TOXABindFrame::Init(aIndex);
}

void TOXAUnlineVIPTypeFrame::ShowButtons(bool aSelected)
{
    // The "全部" row has nothing to bind, so its buttons carry no text and stay hidden.
    lblBind->setVisible(aSelected && !lblBind->text().isEmpty());
    lblUnBind->setVisible(aSelected && !lblUnBind->text().isEmpty());
}

void TOXAUnlineVIPTypeFrame::ShowData(TKvObject *pData)
{
    const auto *r = TakeRecord(pData, {lblName, lblNetType, lblBind, lblUnBind});
    // Undoes the widening below, in case this frame showed a row without buttons before. From x 10
    // a width of 100 ends at 110, just short of the first button at 112.
    lblNetType->resize(100, lblNetType->height()); // room for the two buttons
    if (r) {
        lblName->setText(r->type_no + QLatin1Char(' ') + r->type_name + QLatin1Char(' '));
        if (!r->type_no.isEmpty() && r->type_no != QLatin1String("*")) {
            lblNetType->setText(QStringLiteral("> ") + r->lv_code);
            lblNetType->setToolTip(QStringLiteral("绑定的网店会员类型/等级：") + r->lv_code);
            lblBind->setText(QStringLiteral("绑定"));
            lblUnBind->setText(QStringLiteral("解绑"));
        } else {
            lblNetType->resize(lblName->width(), lblNetType->height()); // no buttons on this row
            lblNetType->setText(QStringLiteral("> 绑定的网店会员类型/等级"));
            lblNetType->setToolTip(QStringLiteral("绑定的网店会员类型/等级"));
        }
    }
    // Runs without a record too, so the visibility is settled for an empty row as well.
    ShowButtons(Selected());
}

} // namespace vantora
