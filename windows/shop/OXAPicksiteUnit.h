#pragma once
// The shop's pickup sites as the last download stored them; closes through Cancel only.
#include "foundation/JSONHelperUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/KvListViewUnit.h"
#include "windows/main/OXADailogUnit.h"

namespace vantora {

// Named like its row record TOxaPicksite (sync/AppRecordUtil.h) but for case.
class TOXAPicksite : public TOXADailog
{
    Q_OBJECT
public:
    explicit TOXAPicksite(QWidget *aParent = nullptr);

    TKvListView *FPickupView = nullptr;
    TKvMemTable qryPicksite;

    void RefreshData() override;

protected:
    void FormShow() override;

private:
    TKvObjectList<TOxaPicksite> FSites;

    void PickupViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
};

} // namespace vantora
