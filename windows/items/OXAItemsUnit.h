#pragma once
// The fourth tab page: the online goods downloaded from the shop beside the back-office items.
// The operator binds an online item to a back-office item and each SKU to a colour and a size,
// binds by merchant code, clears or deletes downloaded goods, downloads them again and opens the
// stock push, upload and import dialogs.
#include "foundation/JSONHelperUtil.h"
#include "sync/AppDMPagesUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/KvListViewUnit.h"
#include "windows/main/OXAModFormUnit.h"

#include <functional>
#include <thread>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLineEdit;

namespace vantora {

class TOXAItems : public TOXAModForm
{
    Q_OBJECT
public:
    explicit TOXAItems(QWidget *aParent = nullptr);
    ~TOXAItems() override;

    QWidget *pnlHead = nullptr;
    QComboBox *cbbClassify = nullptr;
    QLineEdit *edtNameCode = nullptr;
    QCheckBox *chkUnApply = nullptr;
    TKvLabel *btnQuery = nullptr;
    TKvLabel *btnDown = nullptr;
    TKvLabel *btnOfflineItem = nullptr;
    TKvLabel *lblMore = nullptr;
    QWidget *pnlOnLineView = nullptr;
    QWidget *pnlUnLineView = nullptr;
    QWidget *pnlUnLineItemView = nullptr;
    QWidget *pnlUnLineClsView = nullptr;
    QWidget *pnlApply = nullptr;
    QWidget *pnlApySkuView = nullptr;
    QLabel *lblItem = nullptr;
    QLabel *lblApyUnlineItem = nullptr;
    TKvLabel *imgUnApy = nullptr;
    TKvLabel *imgApy = nullptr;
    QLabel *lblUnlineItem = nullptr;
    QLineEdit *edtItemCode = nullptr;
    TKvLabel *lblItemSearch = nullptr;
    QWidget *pnlApyUnLineColorView = nullptr;
    QWidget *pnlApyUnLineSizeView = nullptr;
    QWidget *pnlMoreTools = nullptr;
    TKvLabel *lblUpload = nullptr;
    TKvLabel *btnSynStock = nullptr;
    TKvLabel *lblApply = nullptr;
    TKvLabel *lblImport = nullptr;
    TKvLabel *lblClear = nullptr;
    TKvMemTable qryItem, qrySkus, qryCls, qryUnLineCls, qryUnLineItem, qryUnLineItemColor, qryUnLineItemCM;

    bool FIsApplyViewShow = false;
    QStringList FClassifyIdLst;
    TKvListView *FSpuView = nullptr;
    TKvListView *FSkusView = nullptr;
    TKvListView *FUnLineClsView = nullptr;
    TKvListView *FUnLineItemView = nullptr;
    TKvListView *FUnLineItemColorView = nullptr;
    TKvListView *FUnLineItemCMView = nullptr;

    void LoadSkin() override;
    void RefreshData() override;
    void ShowApplyView(bool aIsShow);
    void btnQueryClick();
    void btnDownClick();
    void btnOfflineItemClick();
    void lblMoreClick();
    void lblUploadClick();
    void btnSynStockClick();
    void lblApplyClick();
    void lblImportClick();
    void lblClearClick();
    void lblItemSearchClick();
    void imgApyClick();
    void imgUnApyClick();

    // What the head panel asks of the list of online goods.
    TSpuFilter SpuFilter() const;
    // Names of the groups whose ids are items of the comma list aClassifyIds, joined by "/".
    QString GetClassifyNames(const QString &aClassifyIds);

    // The download runs on its own thread; tests wait for it and its hand-back to the UI thread.
    bool DownloadRunning() const { return FDownThread.joinable() && !btnDown->isEnabled(); }
    void WaitDownload();

protected:
    void FormShow() override;
    void FormKeyDown(QKeyEvent *aKey, bool &aHandled) override;
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    TKvObjectList<TOxaitem> FSpus;
    TKvObjectList<TOxaItemSku> FSkus;
    TKvObjectList<TOxaUnLineItemCls> FClses;
    TKvObjectList<TOxaUnLineItem> FItems;
    TKvObjectList<TOxaUnLineItemColor> FColors;
    TKvObjectList<TOxaUnLineItemCM> FSizes;
    std::thread FDownThread;
    QString FDownCaption;

    void FormResize();
    void LoadClassifyCombo();
    TOxaitem *CurrSpu() const;
    TOxaUnLineItem *CurrUnLineItem() const;
    void ShowSpuBinding(const TOxaitem *aSpu);
    // The colour and size lists of the chosen offline item, reloaded without a click.
    void ReloadColorSize();
    // The chosen SKU bound to a colour or size: its code and name into the two columns.
    void BindSkuProp(TSkuProp aProp, const QString &aNo, const QString &aName, const QString &aFailText,
                     const std::function<void(TOxaItemSku *)> &aStore);
    void DownloadDone(bool aOk, const QString &aErro, bool aItems);

    void SpuViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void SpuViewItemClick(QObject *aItem, const TOxaitem *aRecord);
    void SpuViewItemButtonClick(QObject *aItem, const TOxaitem *aRecord, int aButtonIdx);
    void SkusViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void UnLineClsViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void UnLineClsViewItemClick(QObject *aItem, TKvObject *pData);
    void UnLineItemViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void UnLineItemViewItemClick(QObject *aItem, const TOxaUnLineItem *aRecord);
    void UnLineItemColorViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void UnLineItemColorViewItemClick(QObject *aItem, const TOxaUnLineItemColor *aRecord);
    void UnLineItemCMViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void UnLineItemCMViewItemClick(QObject *aItem, const TOxaUnLineItemCM *aRecord);
};

} // namespace vantora
