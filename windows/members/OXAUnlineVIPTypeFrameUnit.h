#pragma once
// A row of the member-type list: a back-office member type and the online type or level bound
// to it, with "绑定" and "解绑" while the row is selected.
#include "windows/listview/OXABindFrameUnit.h"

namespace vantora {

class TOxaUnLineVIPType;

class TOXAUnlineVIPTypeFrame : public TKvListViewItemOf<TOxaUnLineVIPType, TOXABindFrame>
{
    Q_OBJECT
public:
    explicit TOXAUnlineVIPTypeFrame(QWidget *aParent = nullptr);

    QLabel *lblName = nullptr;
    QLabel *lblNetType = nullptr;

    static int GetHeight() { return 52; }
    void Init(int aIndex) override;
    void ShowData(TKvObject *pData) override; // a TOxaUnLineVIPType or nil

private:
    void ShowButtons(bool aSelected);
};

} // namespace vantora
