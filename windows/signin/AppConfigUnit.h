#pragma once
// The settings window "软件设置": the back-office product, the way to its database (direct, account
// server, hosted) and the detailed log. The check behind "保存" is TAppConfigCommit.
#include "foundation/ui/BaseFormUnit.h"
#include "windows/signin/AppServiceUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

namespace vantora {

class TAppConfig : public TBaseForm
{
    Q_OBJECT
public:
    explicit TAppConfig(IAppWindowsService &aService, QWidget *aParent = nullptr);
    ~TAppConfig() override;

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

    void cbbSoftVerChange();
    void chkDetailLogClick();
    void lblSvrTestClick();
    void lblCloudDBTestClick();
    void lblOKClick();
    void lblNOClick();

    int FDBMode = 0;

    // "测试连接" asks the account server on a thread of its own: meanwhile the inputs and buttons
    // but "取消(Esc)" are disabled and the cursor is busy; "取消(Esc)", Esc or closing the window give
    // up the wait, and the login time-out (DBLoginTimeout seconds, 0 none) ends it as a failure.
    bool Testing() const { return FTesting; }
    void GiveUpTest();
    // Enables or disables together the product list, the inputs of the direct connection and of the
    // account server, its account list and both test buttons.
    void EnableConfig(bool aEnable);
    QTimer *tmrTest = nullptr;

protected:
    void FormShow() override;
    void FormKeyDown(QKeyEvent *aKey, bool &aHandled) override;
    void closeEvent(QCloseEvent *aEvent) override;

private:
    IAppWindowsService &FService;
    TAppConfigCommit FCommit;

    QString SelectedCode() const;
    int ShownPanel() const;
    void FocusInput(const QString &aName);
    void SetAccountEntry(const QString &aEntry);

    bool FTesting = false;
    quint64 FTestId = 0;
    std::shared_ptr<std::atomic<bool>> FTestAbort;
    std::thread FTestThread;
    QString FTestHost;
    int FTestPort = 0;
    bool FTestFillsEntry = false;
    void StartAccountTest(const QString &aHost, int aPort, bool aFillsEntry);
    void AccountTestDone(quint64 aId, const TAccountAnswer &aAnswer);
    void EndAccountTest();
    void ShowButtonsBusy(bool aBusy);
};

} // namespace vantora
