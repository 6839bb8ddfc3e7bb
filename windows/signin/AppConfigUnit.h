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
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

    // "测试连接" and "保存" wait for the account server and the trial connection on a thread of
    // their own: meanwhile the inputs and buttons but "取消(Esc)" are disabled and the cursor is
    // busy; "取消(Esc)", Esc or closing the window give up the wait, and the login time-out
    // (DBLoginTimeout seconds, 0 none) ends each call as a failure. The trial connection ends by
    // its own login time-out, with the driver's reason; the window waits KTrialGrace seconds more
    // before it gives up on it. A call given up is not waited for, not even by the destructor.
    bool Waiting() const { return FWaiting; }
    void GiveUpWait();
    // Enables or disables together the product list, the inputs of the direct connection and of the
    // account server, its account list and both test buttons.
    void EnableConfig(bool aEnable);
    QTimer *tmrWait = nullptr;
    static constexpr int KTrialGrace = 5;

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

    TAppConfigInput Inputs() const;

    struct TWaitThread
    {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Ended;
    };
    // Where a wait thread hands its answer; cleared under the lock when the window goes.
    struct TWaitReceiver
    {
        std::mutex Lock;
        TAppConfig *Window = nullptr;
    };
    std::shared_ptr<TWaitReceiver> FReceiver;
    bool FWaiting = false;
    quint64 FWaitId = 0;
    std::shared_ptr<std::atomic<bool>> FWaitAbort;
    std::vector<TWaitThread> FWaitThreads;
    std::function<void()> FWaitDone, FWaitLate;
    // aWork runs on a thread of its own; then aDone on the UI thread, or aLate when aSeconds (0
    // none) came first. Neither runs once the wait is given up. aWork must not touch the window.
    void StartWait(int aSeconds, std::function<void()> aWork, std::function<void()> aDone, std::function<void()> aLate);
    void WaitDone(quint64 aId);
    void EndWait();
    void AskAccount(const QString &aHost, int aPort, std::function<void(const TAccountAnswer &)> aTake);
    void TrySaveConnection(std::shared_ptr<TAppConfigPlan> aPlan);
    void SaveDone();
    void ShowButtonsBusy(bool aBusy);
    // EnableConfig and the hosted panel's inputs and "保存".
    void EnableWaitInputs(bool aEnable);
};

} // namespace vantora
