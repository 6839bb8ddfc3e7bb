#pragma once
// The first tab page: today's order counters of the current shop, its online stores with their
// offline binding, and the switch of the synchronisation worker.
#include "foundation/JSONHelperUtil.h"
#include "os/Clock.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/KvListViewUnit.h"
#include "windows/listview/KvSwichBoxUnit.h"
#include "windows/main/OXAModFormUnit.h"

namespace vantora {

class TOXAOView : public TOXAModForm
{
    Q_OBJECT
public:
    explicit TOXAOView(QWidget *aParent = nullptr);
    ~TOXAOView() override;

    QWidget *pnlTotal = nullptr;
    QWidget *pnlShopView = nullptr;
    TKvLabel *lblDealLabel = nullptr;
    QLabel *lblDeliveryNum = nullptr;
    TKvLabel *lblTodayLabel = nullptr;
    QLabel *lblOrderNum = nullptr;
    QLabel *lblFinishedNum = nullptr;
    QLabel *lblRefundNum = nullptr;
    TKvLabel *lblRefresh = nullptr;
    TKvSwichBox *swbStart = nullptr;
    TKvLabel *lblPicksite = nullptr;
    TKvMemTable qryStore;
    TKvListView *FShopView = nullptr;

    void RefreshData() override;
    void LoadSkin() override;
    void lblRefreshClick();
    void lblPicksiteClick();

    // The four counter statements; "today" and "now" come from FClock.

    const os::Clock *FClock = &os::Clock::System();

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    TKvObjectList<TOxaStore> FStores;

    void ShopViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void ShopViewItemButtonClick(QObject *aItem, TKvObject *pData, int aButtonIdx);
    void OnSwitchChecked(QObject *aSender, bool &aChecked);
};

} // namespace vantora
