#pragma once
// A row of the member list: a back-office member with its points and balance.
#include "windows/listview/KvListViewItemUnit.h"

namespace vantora {

class TOxaUnLineVIP;

class TOXAUnLineVIPFrame : public TKvListViewItemOf<TOxaUnLineVIP>
{
    Q_OBJECT
public:
    explicit TOXAUnLineVIPFrame(QWidget *aParent = nullptr);

    QLabel *lblIndex = nullptr;
    QLabel *lblName = nullptr;
    QLabel *lblLv = nullptr;
    QLabel *lblDetail = nullptr;
    QLabel *lblpoints_ = nullptr, *lblpoints = nullptr;
    QLabel *lbltotal_points_ = nullptr, *lbltotal_points = nullptr;
    QLabel *lblbalance_ = nullptr, *lblbalance = nullptr;
    QLabel *lbltotal_amount_ = nullptr, *lbltotal_amount = nullptr;

    static int GetHeight() { return 52; }
    void Init(int aIndex) override;
    void ShowData(TKvObject *pData) override; // a TOxaUnLineVIP or nil
};

} // namespace vantora
