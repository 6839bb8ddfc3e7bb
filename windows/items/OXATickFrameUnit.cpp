/*
 * Keeps a tick box and the select_tag of the record it stands for in step. ShowTick stores a
 * pointer into the record, and from then on CheckedChanged paints the box and writes 1 or 0
 * through that pointer. The record is not owned here, so it must outlive the pointer; a row is
 * detached by passing null.
 */
#include "windows/items/OXATickFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

namespace {
constexpr int KBox = 20;
} // namespace

TOXATickFrame::TOXATickFrame(QWidget *aParent)
    : TKvListViewItem(aParent)
{
    lblSelectFrame = NewLinkLabel(pnlListViewItem, "lblSelectFrame", QString(), {8, 0, KBox, KBox});
    lblSelect = NewLinkLabel(pnlListViewItem, "lblSelect", QString(), {10, 2, KBox - 4, KBox - 4});
    for (TKvLabel *l : {lblSelectFrame, lblSelect}) {
        l->SetTransparent(false);
        connect(l, &TKvLabel::Clicked, this, &TOXATickFrame::lblSelectClick);
        // Both stay hidden until ShowTick gets a record.
        l->hide();
    }
}

void TOXATickFrame::PlaceTickBox(int aLeft, int aHeight)
{
    // For a row 45 high the box starts at 12 and its inner label at 14, which leaves a 2-pixel
    // border all round.
    const int top = (aHeight - KBox) / 2;
    lblSelectFrame->setGeometry(aLeft, top, KBox, KBox);
    lblSelect->setGeometry(aLeft + 2, top + 2, KBox - 4, KBox - 4);
}

void TOXATickFrame::lblSelectClick()
{
    if (FSelectTag)
        SetChecked(!Checked());
}

void TOXATickFrame::CheckedChanged(bool aChecked)
{
    const TKvSkin &s = Skin();
    lblSelectFrame->SetColor(s.button_selectedback);
    if (aChecked) {
        lblSelect->SetColor(s.button_defback);
        lblSelect->SetFontColor(s.button_deffont);
        lblSelect->setText(QStringLiteral("√"));
    } else {
        lblSelect->SetColor(KWhite);
        lblSelect->clear();
    }
    if (FSelectTag)
        *FSelectTag = aChecked ? 1 : 0;
}

void TOXATickFrame::ShowTick(int *aSelectTag)
{
    // The pointer goes first, so that an empty row writes nothing.
    FSelectTag = aSelectTag;
    lblSelectFrame->setVisible(aSelectTag != nullptr);
    lblSelect->setVisible(aSelectTag != nullptr);
    SetChecked(aSelectTag && *aSelectTag == 1);
}

} // namespace vantora
