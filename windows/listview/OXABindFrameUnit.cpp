/*
 * Turns clicks on two link labels into the row's button presses 0 and 1. NewBindLinks has to run
 * before Init, because Init colours both labels through their pointers.
 */
#include "windows/listview/OXABindFrameUnit.h"
#include "foundation/KvSkinUtil.h"
#include "windows/listview/OXARowUtil.h"

namespace vantora {

TOXABindFrame::TOXABindFrame(QWidget *aParent)
    : TKvListViewItem(aParent)
{}

void TOXABindFrame::NewBindLinks(const QRect &aBind, const QRect &aUnBind, bool aCaptioned)
{
    // Without captions the labels still exist and are connected, so giving them a text later is
    // enough.
    lblBind = NewLinkLabel(pnlListViewItem, "lblBind", aCaptioned ? QStringLiteral("绑定") : QString(), aBind);
    lblUnBind = NewLinkLabel(pnlListViewItem, "lblUnBind", aCaptioned ? QStringLiteral("解绑") : QString(), aUnBind);
    connect(lblBind, &TKvLabel::Clicked, this, &TOXABindFrame::lblBindClick);
    connect(lblUnBind, &TKvLabel::Clicked, this, &TOXABindFrame::lblUnBindClick);
}

void TOXABindFrame::Init(int aIndex)
{
    TKvListViewItem::Init(aIndex);
    const TKvSkin &s = Skin();
    // The colour is read from the skin at each Init, so initialising the row again picks up
    // another skin.
    lblBind->SetFontColor(s.button_defback);
    lblUnBind->SetFontColor(s.button_defback);
}

void TOXABindFrame::lblBindClick()
{
    DoButtonClick(0);
}

void TOXABindFrame::lblUnBindClick()
{
    DoButtonClick(1);
}

} // namespace vantora
