#pragma once
// A back-office item of the chosen class: name, sub-number, unit and bar code.
#include "windows/listview/KvListViewItemUnit.h"

namespace vantora {

class TOxaUnLineItem;

class TOXAULItemFrame : public TKvListViewItemOf<TOxaUnLineItem>
{
    Q_OBJECT
public:
    explicit TOXAULItemFrame(QWidget *aParent = nullptr);

    QLabel *lblName = nullptr;
    QLabel *lblDetail = nullptr;

    static int GetHeight() { return 45; }
    void ShowData(TKvObject *pData) override; // a TOxaUnLineItem or nil

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
};

} // namespace vantora
