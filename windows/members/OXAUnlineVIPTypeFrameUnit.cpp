#include "windows/members/OXAUnlineVIPTypeFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXAUnlineVIPTypeFrame::TOXAUnlineVIPTypeFrame(QWidget *aParent)
    : TKvListViewItem(aParent)
{
    resize(186, 52);
    lblName = NewRowLabel(pnlListViewItem, "lblName", {10, 4, 170, 22});
    lblNetType = NewRowLabel(pnlListViewItem, "lblNetType", {10, 26, 100, 22}, 9, KRowGrey);
    lblBind = NewLinkLabel(pnlListViewItem, "lblBind", QString(), {112, 26, 34, 22});
    lblUnBind = NewLinkLabel(pnlListViewItem, "lblUnBind", QString(), {148, 26, 34, 22});
    WireRowEvents(lblName);
    WireRowEvents(lblNetType);
    connect(lblBind, &TKvLabel::Clicked, this, &TOXAUnlineVIPTypeFrame::lblBindClick);
    connect(lblUnBind, &TKvLabel::Clicked, this, &TOXAUnlineVIPTypeFrame::lblUnBindClick);
    lblBind->hide();
    lblUnBind->hide();
}

void TOXAUnlineVIPTypeFrame::Init(int aIndex)
{
    OnSelected = [this](QObject *, void *, bool aSelected) { ShowButtons(aSelected); };
    TKvListViewItem::Init(aIndex);
    const TKvSkin &s = Skin();
    lblBind->SetFontColor(s.button_defback);
    lblUnBind->SetFontColor(s.button_defback);
}

void TOXAUnlineVIPTypeFrame::ShowButtons(bool aSelected)
{
    // The "全部" row has nothing to bind, so its buttons carry no text and stay hidden.
    lblBind->setVisible(aSelected && !lblBind->text().isEmpty());
    lblUnBind->setVisible(aSelected && !lblUnBind->text().isEmpty());
}

void TOXAUnlineVIPTypeFrame::ShowData(void *pData)
{
    TKvListViewItem::ShowData(pData);
    const auto *r = static_cast<const TOxaUnLineVIPType *>(pData);
    for (QLabel *l : {lblName, lblNetType, static_cast<QLabel *>(lblBind), static_cast<QLabel *>(lblUnBind)})
        l->clear();
    lblNetType->setToolTip(QString());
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
    ShowButtons(Selected());
}

void TOXAUnlineVIPTypeFrame::lblBindClick()
{
    DoButtonClick(0);
}

void TOXAUnlineVIPTypeFrame::lblUnBindClick()
{
    DoButtonClick(1);
}

} // namespace vantora
