#pragma once
// The label that serves as button, link and title-line label of the UI kit, and its plain colours.
#include "foundation/KvSkinUtil.h"
#include "widgets/LabelButton.h"
#include "widgets/WinColor.h"

namespace vantora {

constexpr TColor KWhite = 0x00FFFFFF;
constexpr TColor KRed = 0x000000FF;

// Not the installer's TkvLabel: that one takes system colours; this one's disabled text stays grey.
class TKvLabel : public widgets::TLabelButton
{
    Q_OBJECT
public:
    explicit TKvLabel(const QString &aText = QString(), QWidget *aParent = nullptr);

    int Tag = 0; // 1 marks an exit button

    // An opaque label takes its background colour; a transparent one shows its parent's.
    void SetTransparent(bool aTransparent);
    bool Transparent() const { return !autoFillBackground(); }
    void SetColor(TColor aColor);
    void SetFontColor(TColor aColor);
    TColor Color() const { return FColor; }
    TColor FontColor() const { return FFontColor; }

signals:
    void Clicked(TKvLabel *aSender);
    void MouseEnter(TKvLabel *aSender);
    void MouseLeave(TKvLabel *aSender);

protected:
    void LabelClicked() override { emit Clicked(this); }
    void LabelEntered() override { emit MouseEnter(this); }
    void LabelLeft() override { emit MouseLeave(this); }

private:
    TColor FColor = KWhite;
    TColor FFontColor = 0;
};

} // namespace vantora
