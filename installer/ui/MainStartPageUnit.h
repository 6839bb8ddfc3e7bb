#pragma once
// The wizard's start page: the runs it offers, the agreement, and the options panel with the
// install folder.
#include "installer/ui/MainUnitParts.h"

#include <QLineEdit>
#include <QTimer>

namespace mirnel {

class TkvStartPage : public TkvWizardPage
{
public:
    explicit TkvStartPage(TMain &aWizard);
    void ApplySkinColors(const TkvSkin &aSkin) override;
    void ApplyCaptions() override;
    // What the page offers: a new install, the maintenance runs of an installed one, or the
    // uninstaller's run; the runs wait for the package.
    void Prepare(bool aInstalled);
    void SetRunsEnabled(bool aEnabled);
    // Once the package is out: the agreement, where there is one, and the options as configured.
    void LoadAgreement();
    void EndLoading();
    void SetOptionVisible(bool aVisible);
    // The dots after "please wait" until the package is out.
    void StartLoading();

    void tmrLoadingTimer();
    void btnStartClick();
    void btnEditClick();
    void btnRepairClick();
    void btnUnInstallClick();
    void btnPathClick();
    void edtPathChange();
    void lblOptionClick();
    void lblReadAndOKClick();
    void lblAgreementClick();
    void chkUninstDeepnessClick();

    QWidget *pnlStepStart = nullptr;
    TkvLabel *lblSetp1Back = nullptr;
    TkvImageLabel *imgAppStepStartLogo = nullptr, *imgAppLogo = nullptr;
    TkvLabel *lblTitle = nullptr, *lblAppTitle = nullptr, *lblAppVersion = nullptr;
    TkvLabel *btnStart = nullptr, *btnEdit = nullptr, *btnRepair = nullptr, *btnUnInstall = nullptr;
    TkvCheck chkAgreementOk, chkUninstDeepness;
    TkvLabel *lblReadAndOK = nullptr, *lblAgreement = nullptr, *lblUninstDeepness = nullptr;
    TkvLabel *lblSysRequire = nullptr, *lblOperDesc = nullptr, *lblInstedInfo = nullptr, *lblOption = nullptr;
    TkvLabel *Button1 = nullptr;
    // Options panel.
    QWidget *pnlStepOption = nullptr;
    TkvLabel *lblSetupPathLabel = nullptr, *btnPath = nullptr, *lblPathInfo = nullptr, *lblDriveMap = nullptr;
    QLineEdit *edtPath = nullptr;
    TkvCheck chkCreateDeskIcon, chkCreateStartmenu;
    TkvLabel *lblCreateDeskIcon = nullptr, *lblCreateStartmenu = nullptr;
    QTimer tmrLoading;
    // The options panel is open when the start page shows.
    bool OptionAtStart = false;

private:
    void ShowDiskInfo();
    bool CheckPath();
    // The folder, the shortcuts and the uninstall's tick, for what follows this page.
    void HandOver();
    // Where the drive C: of the paths lies on this machine.
    static QString DriveMapText();

    bool FOptionOpen = false;
    bool FDiskInfoOnce = false;
    int FDots = 0;
};

} // namespace mirnel
