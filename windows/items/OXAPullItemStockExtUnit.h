#pragma once
// Sends the back-office stock of the ticked SKUs of one warehouse to one online store of the
// shop, SPU by SPU. The operator picks the store, then a warehouse of the branch bound to it,
// optionally a class, ticks SKUs and presses "上传库存".
#include "foundation/JSONHelperUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/items/OXAStockPushPlanUtil.h"
#include "windows/listview/KvListViewUnit.h"
#include "windows/main/OXADailogUnit.h"

class QCheckBox;
class QComboBox;

namespace vantora {

class TOXAPullItemStockExt : public TOXADailog
{
    Q_OBJECT
public:
    explicit TOXAPullItemStockExt(QWidget *aParent = nullptr);
    ~TOXAPullItemStockExt() override;

    QWidget *pnlStoreView = nullptr;
    QWidget *pnlUnlineStoreView = nullptr;
    QWidget *pnlItemView = nullptr;
    QComboBox *cbbItemCls = nullptr;
    QCheckBox *chkDefChecked = nullptr;
    QLabel *lblConfig = nullptr;
    QLabel *lblHint = nullptr;
    TKvMemTable qryStore;
    TKvMemTable qryBranchStore;
    TKvMemTable qrySkuStock;
    TKvMemTable qryTmp;

    bool FInited = false;
    TKvListView *FStoreView = nullptr;
    TKvListView *FUnlineStoreView = nullptr;
    TKvListView *FItemStockView = nullptr;
    QString FCurrBranchStoreNo;
    QString FCurrClsNo;

    void LoadSkin() override;
    void RefreshData() override;
    void cbbItemClsChange();
    void chkDefCheckedClick();
    void lblOKClick() override;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *aEvent) override;

private:
    TKvObjectList<TOxaStore> FStores;
    TKvObjectList<TOxaUnLineStore> FWarehouses;
    TKvObjectList<TOxaItemSku> FSkus;
    // Counters and failure texts of the running push.
    int FPushedOk = 0;
    int FPushedFailed = 0;
    QStringList FFailures;

    void ShowHintText(const QString &aText);
    void LoadItemClsCombo();
    void StoreViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void StoreViewItemClick(QObject *aItem, TKvObject *pData);
    void UnlineStoreViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void UnlineStoreViewItemClick(QObject *aItem, TKvObject *pData);
    void ItemStockViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void PushSpuStock(const TStockPushStep &aStep, qint64 aStoreId);
};

} // namespace vantora
