#pragma once
// Chooses the offline branch of an online store with its default warehouse, POS number and
// cashier. The caller presets the six values, shows the dialog and reads them after FiResult 1.
#include "foundation/JSONHelperUtil.h"
#include "windows/main/OXADailogUnit.h"

#include <functional>

class QComboBox;

namespace vantora {

class TOXABranchBindExt : public TOXADailog
{
    Q_OBJECT
public:
    explicit TOXABranchBindExt(QWidget *aParent = nullptr);

    QComboBox *cbbBranch = nullptr;
    QComboBox *cbbStore = nullptr;
    QComboBox *cbbPos = nullptr;
    QComboBox *cbbOper = nullptr;
    TKvMemTable qryTmp;

    QString FBranchNo, FBranchName, FStoreNo, FPosNo, FOperId, FOperName;

    void RefreshData() override;
    void cbbBranchChange();
    void lblOKClick() override;

    // The number and name of a combo's chosen entry; empty without one.
    static QString ComboId(const QComboBox *aCombo);
    static QString ComboName(const QComboBox *aCombo);

private:
    void LoadBranchCombo();
    void LoadWarehouseCombo();
    void LoadPosCombo();
    void LoadOperCombo();
    void SelectComboById(QComboBox *aCombo, const QString &aId);
    // Refills aCombo from the open qryTmp; the combo's change handler stays quiet meanwhile.
    void FillCombo(QComboBox *aCombo, const char *aNameField, const char *aIdField);
    // One of the three lists of the chosen branch; a failed query leaves the combo as it was.
    void FillBranchPart(QComboBox *aCombo, const QString &aFailText,
                        const std::function<int(QString &, const QString &, TKvMemTable &)> &aQuery,
                        const char *aNameField, const char *aIdField);
};

} // namespace vantora
