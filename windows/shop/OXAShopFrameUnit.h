#pragma once
// A row of the overview's store list: an online store with the offline branch bound to it.
#include "windows/listview/KvListViewItemUnit.h"

namespace vantora {

class TOxaStore;

class TOXAShopFrame : public TKvListViewItemOf<TOxaStore>
{
    Q_OBJECT
public:
    explicit TOXAShopFrame(QWidget *aParent = nullptr);

    QLabel *lblName = nullptr;
    QLabel *lblIndex = nullptr;
    QLabel *lblTel = nullptr;
    QLabel *imgTel = nullptr;
    QLabel *lblAddr = nullptr;
    QLabel *imgAddr = nullptr;
    QLabel *lblBranchInfo = nullptr;
    QLabel *lblStore = nullptr;
    QLabel *imgStore = nullptr;
    QLabel *lblPos = nullptr;
    QLabel *imgPos = nullptr;
    QLabel *lblOper = nullptr;
    QLabel *imgOper = nullptr;
    QLabel *lblUnBind = nullptr;
    TKvLabel *imgBind = nullptr;

    static int GetHeight() { return 72; }
    void Init(int aIndex) override;
    void ShowData(TKvObject *pData) override; // a TOxaStore or nil

    void imgBindClick();

protected:
    void resizeEvent(QResizeEvent *aEvent) override;
};

} // namespace vantora
