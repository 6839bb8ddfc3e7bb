/*
 * Draws one online store of the overview list, with the offline branch bound to it or a note that
 * there is none. The constructor places the labels, Init colours the bind button, and ShowData
 * fills the row from a TOxaStore or leaves it without data. A click on imgBind is passed on
 * through DoButtonClick, and the overview page does the binding.
 */
#include "windows/shop/OXAShopFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

namespace {
constexpr TColor KIconBack = 0x00C8A050;
}

TOXAShopFrame::TOXAShopFrame(QWidget *aParent)
    : TKvListViewItemOf(aParent)
{
    resize(562, GetHeight());
    lblIndex = RowLabel("lblIndex", {8, 8, 26, 20});
    lblName = RowTitle("lblName", {36, 6, 300, 22});
    imgTel = RowIcon("imgTel", QStringLiteral("电"), {36, 30, 16, 16}, KIconBack);
    lblTel = RowLabel("lblTel", {56, 28, 260, 20}, 9, KRowGrey);
    imgAddr = RowIcon("imgAddr", QStringLiteral("址"), {36, 50, 16, 16}, KIconBack);
    lblAddr = RowLabel("lblAddr", {56, 48, 280, 20}, 9, KRowGrey);
    lblAddr->setToolTip(QString());
    lblBranchInfo = RowLabel("lblBranchInfo", {340, 6, 170, 22});
    // Lies over the area of the store and POS line: ShowData gives text to either this label or
    // those, so they do not clash.
    lblUnBind = RowLabel("lblUnBind", {340, 26, 170, 22}, 11);
    imgStore = RowIcon("imgStore", QStringLiteral("仓"), {340, 30, 16, 16}, KIconBack);
    lblStore = RowLabel("lblStore", {360, 28, 60, 20}, 9, KRowGrey);
    imgPos = RowIcon("imgPos", QStringLiteral("机"), {424, 30, 16, 16}, KIconBack);
    lblPos = RowLabel("lblPos", {444, 28, 60, 20}, 9, KRowGrey);
    imgOper = RowIcon("imgOper", QStringLiteral("员"), {340, 50, 16, 16}, KIconBack);
    lblOper = RowLabel("lblOper", {360, 48, 160, 20}, 9, KRowGrey);
    imgBind = NewLinkLabel(pnlListViewItem, "imgBind", QStringLiteral("绑定"), {562 - 41, 0, 41, 72});
    imgBind->setToolTip(QStringLiteral("绑定线下门店"));
    connect(imgBind, &TKvLabel::Clicked, this, &TOXAShopFrame::imgBindClick);
}

void TOXAShopFrame::resizeEvent(QResizeEvent *aEvent)
{
    TKvListViewItem::resizeEvent(aEvent);
    // The button sticks to the right edge at full height; at the built width of 562 it starts at
    // 521.
    imgBind->setGeometry(width() - 41, 0, 41, height());
}

void TOXAShopFrame::Init(int aIndex)
{
    TKvListViewItem::Init(aIndex);
    const TKvSkin &s = Skin();
    imgBind->SetTransparent(false);
    imgBind->SetColor(s.button_defback);
    imgBind->SetFontColor(s.button_deffont);
}

void TOXAShopFrame::ShowData(TKvObject *pData)
{
    const auto *r =
        TakeRecord(pData, {lblIndex, lblName, lblTel, lblAddr, lblBranchInfo, lblStore, lblPos, lblOper, lblUnBind});
    // A row can be filled with a record or with none, so the icons and the button start hidden and
    // return only when there is a record.
    for (QWidget *w : std::initializer_list<QWidget *>{imgTel, imgAddr, imgBind, imgStore, imgPos, imgOper})
        w->hide();
    if (!r)
        return;
    const QString sp = QStringLiteral(" ");
    lblIndex->setText(QString::number(idx()));
    lblName->setText(QStringLiteral("[") + QString::number(r->store_id) + QStringLiteral("] ") + r->store_name + sp);
    lblTel->setText(r->tel + sp);
    imgTel->show();
    lblAddr->setText(r->province_name + sp + r->city_name + sp + r->district_name + sp + r->locate_detail + sp);
    // The label is 280 wide, so a long address can be cut; the tooltip holds all of it.
    lblAddr->setToolTip(lblAddr->text());
    imgAddr->show();
    const TKvSkin &s = Skin();
    // An empty branch_no alone makes the store count as unbound; the other branch fields are then
    // not looked at.
    if (!r->branch_no.isEmpty()) {
        SetLabelColor(lblUnBind, s.form_font);
        lblBranchInfo->setText(r->branch_no + sp + r->branch_name + sp);
        lblStore->setText(r->branch_store_no + sp);
        imgStore->show();
        lblPos->setText(r->branch_jh_no + sp);
        imgPos->show();
        lblOper->setText(r->branch_oper_id + sp + r->branch_oper_name + sp);
        imgOper->show();
    } else {
        lblUnBind->setText(QStringLiteral("未绑定"));
        SetLabelColor(lblUnBind, s.form_spec_font);
    }
    imgBind->show();
}

void TOXAShopFrame::imgBindClick()
{
    DoButtonClick(0);
}

} // namespace vantora
