#pragma once
// The sign-in window "登录": account and password, the remembered account, autostart, and the
// sign-in sequence (TAppLogin runs TAppLoginSeq and shows its hints).
#include "foundation/ui/BaseFormUnit.h"
#include "windows/signin/AppServiceUtil.h"

#include <QCheckBox>
#include <QLineEdit>

namespace vantora {

class TAppLogin : public TBaseForm
{
    Q_OBJECT
public:
    TAppLogin(IAppWindowsService &aService, const os::Clock &aClock = os::Clock::System(), QWidget *aParent = nullptr);
    ~TAppLogin() override;

    QLabel *imgLogo = nullptr;
    QLineEdit *edtSoftId = nullptr;
    QLineEdit *edtPwd = nullptr;
    QLabel *lblSoftVer = nullptr;
    QCheckBox *chkSavePwd = nullptr;
    QCheckBox *chkAutoStart = nullptr;
    TKvLabel *lblOK = nullptr;
    TKvLabel *lblConfig = nullptr;
    TKvLabel *lblAuthor = nullptr;
    TKvLabel *lblHint = nullptr;
    TKvLabel *lblShopHome = nullptr;
    TKvLabel *lblKvShopHome = nullptr;
    TKvLabel *lblHelp = nullptr;

    void LoadSkin() override;

    void lblOKClick();
    void lblConfigClick();
    void lblHelpClick();
    void lblAuthorClick();
    void lblShopHomeClick();
    void lblKvShopHomeClick();
    void chkAutoStartClick();

    void ShowLoginHint(const QString &aHint);
    QString LoginTitle() const;

    // Opens an address with the desktop's default handler; tests replace it.
    std::function<void(const QString &aUrl)> OpenUrl;
    // Opens the settings and usage-flow windows modally; tests replace them.
    std::function<int()> OpenConfig;
    std::function<void()> OpenFlow;

protected:
    void FormShow() override;
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

private:
    IAppWindowsService &FService;
    const os::Clock &FClock;
    bool FLoadingAccount = false;

    void OnLoginAppHint(int aType, const QString &aHint);
    void ShowSoftVer();
    void LoadAccount();
    void SaveAccount();
    void EnableButtons(bool aEnable);
};

} // namespace vantora
