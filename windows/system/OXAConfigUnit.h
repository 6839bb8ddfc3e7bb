#pragma once
// The fifth tab page: switches and intervals of the synchronisation worker, the rules of the
// automatic stock push and the hand-over of orders to the point of sale. Nothing is stored until
// "保存设置"; the running worker picks the new values up at its next pass.
#include "foundation/JSONHelperUtil.h"
#include "windows/main/OXAModFormUnit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace vantora {

class TOXAConfig : public TOXAModForm
{
    Q_OBJECT
public:
    explicit TOXAConfig(QWidget *aParent = nullptr);

    QLabel *lblHead = nullptr;
    QCheckBox *chkAutoPullItem = nullptr;
    QSpinBox *edtPullItemWaitTime = nullptr;
    QCheckBox *chkAutoPushItemStock = nullptr;
    QSpinBox *edtAutoPushItemStockWaitTime = nullptr;
    QComboBox *cbbPushItemStockStore = nullptr;
    QLabel *lblPushItemStockBranch = nullptr;
    QComboBox *cbbPushItemStockBranchStore = nullptr;
    QComboBox *cbbPushItemStockExpStyle = nullptr;
    QLineEdit *edtPushItemStockExpValue = nullptr;
    QCheckBox *chkPushItemStockZeroFlag = nullptr;
    QCheckBox *chkAutoPullOrder = nullptr;
    QSpinBox *edtPullOrderWaitTime = nullptr;
    QCheckBox *chkIsAutoSendOrderToSoft = nullptr;
    TKvLabel *lblSave = nullptr;
    QLabel *lblConfig = nullptr;
    TKvMemTable qryTmp;

    void RefreshData() override;
    void LoadSkin() override;
    void lblSaveClick();
    void cbbPushItemStockStoreChange();
    // Whether a key typed into the operand edit holding aText gets through: digits and one point
    // with at most two decimals; Backspace, Enter and Escape always.
    static bool edtPushItemStockExpValueKeyPress(const QString &aText, QChar aKey);

protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    void FillBranchStores(const QString &aBranchNo);
};

} // namespace vantora
