#pragma once
// A row of the pickup-site list.
#include "windows/listview/KvListViewItemUnit.h"

namespace vantora {

class TOxaPicksite;

class TOXAPicksiteFrame : public TKvListViewItemOf<TOxaPicksite>
{
    Q_OBJECT
public:
    explicit TOXAPicksiteFrame(QWidget *aParent = nullptr);

    QLabel *lblIndex = nullptr;
    QLabel *lblName = nullptr;

    static int GetHeight() { return 36; }
    void ShowData(TKvObject *pData) override; // a TOxaPicksite or nil
};

} // namespace vantora
