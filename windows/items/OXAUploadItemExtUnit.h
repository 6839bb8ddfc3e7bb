#pragma once
// Creates online goods from back-office items: the items of the chosen class that are not bound to
// an online item yet, ticked and uploaded one by one under the class's category and group. FiResult
// becomes 1 with the first item created.
#include "windows/items/OXAItemClsDailogUnit.h"

class QComboBox;

namespace vantora {

class TOXAUploadItemExt : public TOXAItemClsDailog
{
    Q_OBJECT
public:
    explicit TOXAUploadItemExt(QWidget *aParent = nullptr);

    QComboBox *cbbBranchStore = nullptr;
    TKvMemTable qryUnLineItem;
    TKvMemTable qryTmp;
    TKvListView *FUnLineItemView = nullptr;

    void RefreshData() override;
    void cbbBranchStoreChange();
    void lblOKClick() override;

protected:
    void FormShow() override;

private:
    TKvObjectList<TOxaUnLineItem> FItems;

    void ShowUploadHint(const QString &aText);
    void LoadBranchStoreCombo();
    void UploadItemViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
};

} // namespace vantora
