#pragma once
// The on/off switch of the overview page; its change event can refuse a change.
#include "foundation/ui/KvLabelUtil.h"

#include <QFrame>
#include <functional>

namespace vantora {

// The handler may set aChecked back to refuse the change; the switch then keeps and shows that.
using TOnKvSwichBoxChecked = std::function<void(QObject *aSender, bool &aChecked)>;

class TKvSwichBox : public QFrame
{
    Q_OBJECT
public:
    explicit TKvSwichBox(QWidget *aParent = nullptr);

    TKvLabel *lblOn = nullptr;
    TKvLabel *lblOff = nullptr;
    TKvLabel *lblCheckBox = nullptr;

    void Init(bool aAutosize);
    void FrameClick();
    bool Checked() const { return FChecked; }
    // Ignored while the switch is disabled.
    void SetChecked(bool aChecked);

    TOnKvSwichBoxChecked OnKvSwichBoxChecked;

    TColor FrameColor() const { return FFrameColor; }

private:
    bool FChecked = false;
    TColor FFrameColor = 0;

    void UpdateState();
    void SetFrameColor(TColor aColor);
};

} // namespace vantora
