/*
 * Declares a tab page that joins two list views to the data behind them. The result of a query
 * stays in a memory table, the object lists own the records, and the views refer to those records
 * by plain pointer. Reloading a list therefore replaces what its view points to.
 */
#pragma once
// The third tab page: back-office member types with the online type bound to each, and the
// back-office members of the chosen type, uploaded to the platform on "上传".
#include "foundation/JSONHelperUtil.h"
#include "platform/OxaClassesUtil.h"
#include "sync/AppRecordUtil.h"
#include "windows/listview/KvListViewUnit.h"
#include "windows/main/OXAModFormUnit.h"

class QLineEdit;

namespace vantora {

class TOXAVip : public TOXAModForm
{
    Q_OBJECT
public:
    explicit TOXAVip(QWidget *aParent = nullptr);
    ~TOXAVip() override;

    QWidget *pnlHead = nullptr;
    TKvLabel *lblRefresh = nullptr;
    TKvLabel *lblUpload = nullptr;
    QLineEdit *edtLikeCode = nullptr;
    QWidget *pnlLeft = nullptr;
    QWidget *pnlTypeView = nullptr;
    QWidget *pnlVIPView = nullptr;
    TKvMemTable qryVipType;
    // Result of the latest member query; lblUploadClick checks it before it walks the list.
    TKvMemTable qryVip;
    TKvListView *FUnlineVIPTypeView = nullptr;
    TKvListView *FUnLineVIPView = nullptr;
    // Filled by LoadNetVipTypes from the start timer and offered as the choices in the bind
    // dialog.
    TOXAVipTypeList FNetVipTypeList;

    void RefreshData() override;
    void LoadSkin() override;
    void lblRefreshClick();
    void lblUploadClick();
    void tmrStartTimer();

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent *aEvent) override;

private:
    // Owns the records shown in the type view, including the added row for all types, so they must
    // stay alive while the view points to them.
    TKvObjectList<TOxaUnLineVIPType> FTypes;
    TKvObjectList<TOxaUnLineVIP> FVips;

    void LoadNetVipTypes();
    void TypeViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void VipViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
    void TypeViewItemClick(QObject *aItem, TKvObject *pData);
    void TypeViewItemButtonClick(QObject *aItem, TOxaUnLineVIPType *aType, int aButtonIdx);
    void SetNetType(QObject *aItem, TOxaUnLineVIPType *aType, const QString &aCode, const QString &aFailText);
};

} // namespace vantora
