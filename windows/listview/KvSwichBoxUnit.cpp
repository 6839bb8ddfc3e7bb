/*
 * A switch made of two caption labels with a third, empty label over both that takes the clicks.
 * Clicks, SetChecked and Init all end in UpdateState, which asks the handler, stores its answer
 * and only then recolours the two halves.
 */
#include "windows/listview/KvSwichBoxUnit.h"
#include "foundation/ui/KvUiUtil.h"
#include "windows/listview/KvColorUtil.h"
#include "windows/listview/OXARowUtil.h"

#include <cmath>

namespace vantora {

namespace {
constexpr TColor KOffFrame = 9736584;
constexpr TColor KFrame = 6974058;
constexpr TColor KOnFont = 11188790;
} // namespace

TKvSwichBox::TKvSwichBox(QWidget *aParent)
    : QFrame(aParent)
{
    resize(96, 42);
    setAutoFillBackground(true);
    setFont(HouseFont());
    lblOff = NewLinkLabel(this, "lblOff", QStringLiteral("关"), {3, 3, 42, 36});
    lblOn = NewLinkLabel(this, "lblOn", QStringLiteral("开"), {53, 3, 39, 36});
    lblOff->SetTransparent(false);
    lblOn->SetTransparent(false);
    lblCheckBox = NewLinkLabel(this, "lblCheckBox", QString(), rect());
    // The click label must stay above both captions, or a click on a caption would not reach
    // FrameClick.
    lblCheckBox->raise();
    connect(lblCheckBox, &TKvLabel::Clicked, this, &TKvSwichBox::FrameClick);
    SetFrameColor(KOffFrame);
}

void TKvSwichBox::SetFrameColor(TColor aColor)
{
    FFrameColor = aColor;
    SetBackColor(this, aColor);
}

// Resets to off even while disabled, and the handler is called for this reset too, so it can turn
// the switch on.
void TKvSwichBox::Init(bool aAutosize)
{
    FChecked = false;
    SetFrameColor(KOffFrame);
    if (aAutosize) {
        // At a width of 96, half is 48: both captions become 42 wide, "关" from 3 and "开" from 51.
        const int half = static_cast<int>(std::nearbyint(width() / 2.0)); // halves to even
        lblOff->setGeometry(3, 3, half - 6, height() - 6);
        lblOn->setGeometry(width() - (half - 6) - 3, 3, half - 6, height() - 6);
        lblCheckBox->setGeometry(rect());
    }
    UpdateState();
}

void TKvSwichBox::FrameClick()
{
    if (!isEnabled())
        return;
    FChecked = !FChecked;
    UpdateState();
}

void TKvSwichBox::SetChecked(bool aChecked)
{
    if (!isEnabled())
        return;
    FChecked = aChecked;
    UpdateState();
}

// Runs the handler even when the value has not changed. FChecked already holds the requested value
// by then, and the handler must answer through its argument: what it sets by SetChecked is
// overwritten on return.
void TKvSwichBox::UpdateState()
{
    bool checked = FChecked;
    if (OnKvSwichBoxChecked)
        OnKvSwichBoxChecked(this, checked);
    // What the handler left is what is stored and shown.
    FChecked = checked;
    SetFrameColor(KFrame);
    if (FChecked) {
        lblOn->SetColor(KWhite);
        lblOn->SetFontColor(KOnFont);
        lblOff->SetColor(KFrame);
    } else {
        lblOn->SetColor(KFrame);
        lblOn->SetFontColor(KOffFrame);
        lblOff->SetColor(KWhite);
    }
    lblOff->SetFontColor(KOffFrame);
    lblOn->show();
    lblOff->show();
}

} // namespace vantora
