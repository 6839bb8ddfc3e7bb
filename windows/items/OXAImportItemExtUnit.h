#pragma once
// Creates back-office items from downloaded online goods: the SPUs of the group bound to the chosen
// class that are not bound to a back-office item yet, ticked and imported one by one with one
// supplier per batch. FiResult becomes 1 with the first SPU imported.
#include "windows/items/OXAItemClsDailogUnit.h"

class QComboBox;

namespace vantora {

class TOXAImportItemExt : public TOXAItemClsDailog
{
    Q_OBJECT
public:
    explicit TOXAImportItemExt(QWidget *aParent = nullptr);

    QLabel *lblItemSupLabel = nullptr;
    QComboBox *cbbItemSup = nullptr;
    TKvMemTable qryOnLineSpu;
    TKvMemTable qryTmp;
    TKvListView *FOnLineSpuView = nullptr;

    void RefreshData() override;
    void lblOKClick() override;

protected:
    void FormShow() override;

private:
    TKvObjectList<TOxaitem> FSpus;

    void ShowImportHint(const QString &aText);
    void LoadSupplierCombo();
    void ImportSpuViewAdapterData(TKvDataList &aDataList, QString &aSummary, int &aRetCode, QString &aRetInfo);
};

} // namespace vantora
