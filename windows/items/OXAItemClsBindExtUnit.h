#pragma once
// Chooses the online category and group of one back-office item class. The caller presets
// FCategoryId and FClassifyId (the current binding), shows the dialog and after FiResult 1 reads
// the chosen ids and names.
#include "foundation/JSONHelperUtil.h"
#include "windows/main/OXADailogUnit.h"

#include <functional>

class QComboBox;

namespace vantora {

class TOXAItemClsBindExt : public TOXADailog
{
    Q_OBJECT
public:
    explicit TOXAItemClsBindExt(QWidget *aParent = nullptr);

    QComboBox *cbbPCategory = nullptr;
    QComboBox *cbbCategory = nullptr;
    QComboBox *cbbPClassify = nullptr;
    QComboBox *cbbClassify = nullptr;
    TKvLabel *lblCategoryRefresh = nullptr;
    TKvLabel *lblClassifyRefresh = nullptr;
    QLabel *lblHint = nullptr;
    TKvMemTable qryCgr;
    TKvMemTable qryCls;

    QString FCategoryId, FClassifyId, FCategoryName, FClassifyName;

    void LoadSkin() override;
    void RefreshData() override;
    void cbbPCategoryChange();
    void cbbPClassifyChange();
    void lblCategoryRefreshClick();
    void lblClassifyRefreshClick();
    void lblOKClick() override;

private:
    void ShowBindHint(const QString &aText);
    void LoadCategoryCombos(const QString &aParentId);
    void LoadClassifyCombos(const QString &aParentId);
    // The one rule of both pairs of combos; aQuery opens the rows of a parent id and a current id.
    struct TComboPair
    {
        QComboBox *Parent;
        QComboBox *Child;
        const char *IdField;
        const char *NameField;
        const char *PidField;
        const char *PnameField;
        const QString &CurrentId;
        QString FailText;
        std::function<bool(QString &aErro, const QString &aParentId, const QString &aId, TKvMemTable &aData)> Query;
    };
    void LoadCombos(const TComboPair &aPair, const QString &aParentId, TKvMemTable &aQry);
    // The chosen parent's id, or "-" (no parent has it) when none is chosen.
    static QString ParentId(const QComboBox *aParent);
    void Refresh(const QString &aLoadText, const std::function<bool(QString &aErro)> &aDownload,
                 const std::function<void(const QString &aParentId)> &aLoad, QComboBox *aParent,
                 const QString &aDoneText);
    TComboPair CategoryPair() const;
    TComboPair ClassifyPair() const;
};

} // namespace vantora
