/*
 * Declares a form that keeps its controls as public pointers and edits settings through a service
 * and a commit object. Three panels, pnlDBConfig, pnlSvrConfig and pnlAuthConfig, hold separate
 * groups of connection inputs, next to a product list and a log check box. The handlers take no
 * arguments, so what they act on has to come from the controls and the members.
 */
#pragma once
// The settings window "软件设置": the back-office product, the way to its database (direct, account
// server, hosted) and the detailed log. The check behind "保存" is TAppConfigCommit.
#include "foundation/ui/BaseFormUnit.h"
#include "windows/AppServiceUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>

namespace vantora {

class TAppConfig : public TBaseForm
{
    Q_OBJECT
public:
    explicit TAppConfig(IAppWindowsService &aService, QWidget *aParent = nullptr);

    // Every control pointer starts as null, so a method that uses one depends on the control
    // having been created first.
    QWidget *pnlView = nullptr;
    TKvLabel *lblTab1 = nullptr;
    TKvLabel *lblTab1Line = nullptr;
    TKvLabel *lblTab2 = nullptr;
    TKvLabel *lblTab2Line = nullptr;
    QComboBox *cbbSoftVer = nullptr;
    QWidget *pnlDBConfig = nullptr;
    QLineEdit *edtDBHost = nullptr;
    QLineEdit *edtDBUser = nullptr;
    QLineEdit *edtDBPwd = nullptr;
    QLineEdit *edtDBName = nullptr;
    QWidget *pnlSvrConfig = nullptr;
    QLineEdit *edtSvrHost = nullptr;
    QSpinBox *edtSvrPort = nullptr;
    QComboBox *cbbSvrDB = nullptr;
    TKvLabel *lblSvrTest = nullptr;
    QLabel *lblSvrHint = nullptr;
    QWidget *pnlAuthConfig = nullptr;
    QLineEdit *edtCloudDBSoftId = nullptr;
    QLabel *lblCloudDBRegName = nullptr;
    QLineEdit *edtCloudDBRegName = nullptr;
    QLineEdit *edtCloudSvrHost = nullptr;
    QSpinBox *edtCloudSvrPort = nullptr;
    QLineEdit *edtCloudDBName = nullptr;
    QLineEdit *edtCloudDBId = nullptr;
    QCheckBox *chkCloudDBCloudRun = nullptr;
    TKvLabel *lblCloudDBTest = nullptr;
    QCheckBox *chkDetailLog = nullptr;
    TKvLabel *lblOK = nullptr;
    TKvLabel *lblNO = nullptr;

    // code=display name, in the order of the list.
    QStringList FSoftVerList;

    void LoadSkin() override;
    void ShowConfig();
    void ShowDBConfig(const QString &aSoftVer);
    bool GetConfig();

    // These are plain methods, not declared as slots: connect them by member pointer, because a
    // string-based SLOT() connection would not find them.
    void cbbSoftVerChange();
    void chkDetailLogClick();
    void lblSvrTestClick();
    void lblCloudDBTestClick();
    void lblOKClick();
    void lblNOClick();

    int FDBMode = 0;

protected:
    void FormShow() override;

private:
    // Held by reference, so the service must outlive the window. It is declared before FCommit and
    // is therefore bound before FCommit is constructed.
    IAppWindowsService &FService;
    TAppConfigCommit FCommit;

    QString SelectedCode() const;
    int ShownPanel() const;
    void FocusInput(const QString &aName);
    void SetAccountEntry(const QString &aEntry);
};

} // namespace vantora
