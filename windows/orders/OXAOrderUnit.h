#pragma once
// The second tab page: the online orders of the current shop placed in a date range, with their
// lines and payments; pulls changed orders from the platform before listing ("实时查询"),
// downloads in the background, reports an order shipped and hands it over to the till.
#include "foundation/JSONHelperUtil.h"
#include "os/Clock.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/KvListViewUnit.h"
#include "windows/main/OXAModFormUnit.h"
#include "windows/orders/OXAOrderQueryUtil.h"

#include <thread>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimeEdit;

// The unit's name keeps the page apart from the platform's order object of the same name, as the
// unit qualifies it: OXAOrderUnit::TOXAOrder.
namespace vantora {
struct TLoadTexts;
}

namespace vantora::OXAOrderUnit {

class TOXAOrder : public TOXAModForm
{
    Q_OBJECT
public:
    // aClock: null gives the system clock.
    explicit TOXAOrder(QWidget *aParent = nullptr, const os::Clock *aClock = nullptr);
    ~TOXAOrder() override; // waits for a background download to end

    QWidget *pnlHead = nullptr;
    QComboBox *cbbDay = nullptr;
    QDateEdit *dtpStart = nullptr;
    QTimeEdit *dtpStartTime = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QTimeEdit *dtpEndTime = nullptr;
    QComboBox *cbbStore = nullptr;
    QLineEdit *edtOrderNo = nullptr;
    QComboBox *cbbStatus = nullptr;
    QComboBox *cbbDeliveryStatus = nullptr;
    QCheckBox *chkSyncNetQuery = nullptr;
    TKvLabel *lblRefresh = nullptr;
    TKvLabel *lblDownload = nullptr;
    TKvLabel *lblSend = nullptr;
    TKvLabel *lblSale = nullptr;
    // Above the list while orders wait to be stored: how many and why.
    TKvLabel *lblKept = nullptr;
    QWidget *pnlOrderView = nullptr;
    QWidget *pnlRight = nullptr;
    TKvLabel *lblDetailTitle = nullptr;
    QWidget *pnlDetailView = nullptr;
    TKvLabel *lblPayTitle = nullptr;
    QWidget *pnlPayView = nullptr;
    TKvMemTable qryOrder;
    TKvMemTable qryDetail;
    TKvMemTable qryPay;
    TKvMemTable qryStore;
    TKvListView *FOrderView = nullptr;
    TKvListView *FDetailView = nullptr;
    TKvListView *FPayView = nullptr;
    bool FIsSyncNetData = true;

    void FormClose();
    void LoadSkin() override;
    void RefreshData() override;
    void lblRefreshClick();
    void cbbDayChange();
    void lblDownloadClick();
    void lblSendClick();
    void lblSaleClick();
    // The note on the shop's orders kept apart, read again; the strip shows while there is one.
    void ShowKeptOrders();

    // What the head panel asks for.
    TOrderFilter Filter() const;
    bool Downloading() const { return FDownloading; }

signals:
    // On the UI thread, once a background download has ended and its buttons are back.
    void DownloadFinished();

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *aEvent) override;
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    const os::Clock *FClock;
    TKvObjectList<TOxaOrder> FOrders;
    TKvObjectList<TOxaOrderDetail> FDetails;
    TKvObjectList<TOxaOrderPay> FPays;
    bool FDownloading = false;
    QString FDownloadCaption;
    std::thread FDownload;

    TDateTime Now() const;
    void LoadStoreCombo();
    // The real-time pull before a list load; FIsSyncNetData is cleared once it succeeded.
    void SyncNetData();
    void SetButtonsEnabled(bool aEnabled);
    void PlaceBody();
    void DownloadDone();
    // The order of the current row; aHasRow false when there is no current row.
    TOxaOrder *CurrOrder(bool &aHasRow) const;
    void OrderViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void DetailViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void PayViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    // The lines or payments of the current order (null when no row is chosen); "请先查询订单" before
    // any order list.
    using TOrderPartRead = bool (TAppDMPages::*)(QString &, const TShopKey &, const QString &, TKvMemTable &);
    template<class THelper, class T>
    void LoadOrderPart(TOrderPartRead aRead, TKvMemTable &aQry, TKvObjectList<T> &aList, TKvDataList &aDataList,
                       int &aRetCode, QString &aRetInfo, const TLoadTexts &aTexts);
    void OrderViewItemClick(QObject *aItem, TKvObject *pData);
    void OrderToPos();
};

} // namespace vantora::OXAOrderUnit
