#pragma once
// The installer's wizard: start page (with the options panel), module page, progress page,
// configuration pages and finish page on one borderless window. It shows what the engine
// reports and starts its runs; a run pumps the window's events, so the slides keep moving, and
// no second run starts while one is going. One class in four units: MainUnit (construction, start
// page, options panel), MainPagesUnit (the pages as built, skin, captions), MainRunUnit (module page,
// runs, configuration and finish pages) and MainUnattendedUnit (the unattended run).
#include "installer/ui/MainConfigPageUnit.h"
#include "installer/ui/MainFinishPageUnit.h"
#include "installer/ui/MainInstallPageUnit.h"
#include "installer/ui/MainItemsPageUnit.h"
#include "installer/ui/MainUnitParts.h"

#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace mirnel {

// An unattended run: the wizard clicks its own buttons as a user would, answers every question
// No, and ends with 0 on the finish page, else 1 with the reason on standard error.
//   Mirnel --unattended install|change|repair|uninstall [--select <module>=0|1]... [--complete]
struct TUnattended
{
    int Mode = -1;                        // TkvApp::TMode
    QList<QPair<QString, bool>> Modules;  // ticks of the module page, by module name
    bool Complete = false;                // "完全卸载" on the uninstaller's start page
    // False with the reason when the arguments are not of this form.
    static bool Parse(const QStringList &aArgs, TUnattended &aResult, QString &aErro);
};

class TMain : public TkvForm
{
    Q_OBJECT
public:
    using TEngineFactory = std::function<std::unique_ptr<TkvWizardEngine>()>;
    // An empty factory makes the engine of the running installer.
    explicit TMain(TEngineFactory aFactory = {}, QWidget *aParent = nullptr);
    ~TMain() override;

    enum TPage { pgStart, pgItems, pgConfig, pgInstall, pgFinish };
    TPage CurrentPage() const { return FPage; }
    bool Running() const { return FRunning; }
    TkvWizardEngine &Engine() { return *FEngine; }
    // Set before the window shows; the run starts once the start page is ready.
    void SetUnattended(const TUnattended &aRun);
    // What the pages ask of the wizard.
    void ShowPage(QWidget *aPage, TPage aKind);
    bool StartedAsUninstaller() const { return FStartedAsUninstaller; }
    // After an install's run and each configuration page: the next configuration page, else the
    // finish page.
    void ShowConfigOrFinish();
    void StartRun(int aMode);
    // The [module] line's setup field, in the engine's list and in its configuration.
    void SetModuleSetup(int aLine, bool aSetup);
    void ShowStartPage();
    void SetOptionVisible(bool aVisible);
    // The path field's folder becomes the install folder; false, with the options open and a box,
    // when it cannot be prepared.
    bool TakeInstallPath();
    // The path field's drive, and its size and free space.
    QString Drive() const;
    QString DiskInfoText() const;
    // The folder chooser of "...": a local folder, or empty when nothing was chosen. Tests put their
    // own in place of the dialog.
    std::function<QString(QWidget *aParent, const QString &aTitle, const QString &aStart)> FolderChooser;

    // Start page.
    QWidget *pnlStepStart = nullptr;
    TkvLabel *lblSetp1Back = nullptr;
    TkvImageLabel *imgAppStepStartLogo = nullptr, *imgAppLogo = nullptr;
    TkvLabel *lblTitle = nullptr, *lblAppTitle = nullptr, *lblAppVersion = nullptr;
    TkvLabel *lblMin = nullptr, *lblMinBack = nullptr, *lblClose = nullptr, *lblCloseBack = nullptr;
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
    TkvItemsPage *ItemsPage = nullptr;
    TkvConfigPage *ConfigPage = nullptr;
    TkvInstallPage *InstallPage = nullptr;
    TkvFinishPage *FinishPage = nullptr;

    QTimer tmrStart, tmrLoading;

public slots:
    void tmrStartTimer();
    void tmrLoadingTimer();
    void btnStartClick();
    void btnEditClick();
    void btnRepairClick();
    void btnUnInstallClick();
    void lblCloseClick();
    void lblMinClick();
    void btnPathClick();
    void edtPathChange();
    void lblOptionClick();
    void lblReadAndOKClick();
    void lblAgreementClick();
    void chkUninstDeepnessClick();

protected:
    void FormShow() override;
    void FormCloseQuery(bool &aCanClose) override;
    void mousePressEvent(QMouseEvent *aEvent) override;
    void mouseMoveEvent(QMouseEvent *aEvent) override;

    virtual void ApplySkinColors();
    virtual void ApplyCaptions();

private:
    TkvApp &App() { return FEngine->App(); }
    void BuildStartPage();

    void ShowDiskInfo();
    // Where the drive C: of the paths lies on this machine.
    static QString DriveMapText();
    bool CheckPath();
    // A run offered on the start page: the module page first where the modules are chosen.
    void ChooseRun(int aMode);
    void RunUnattended();
    void EndUnattended(int aCode, const QString &aWhy);

    TEngineFactory FFactory;
    std::unique_ptr<TkvWizardEngine> FEngine;
    TPage FPage = pgStart;
    QWidget *FPageWidget = nullptr;
    int FBaseHeight = 393;
    bool FItemsNeeded = false;
    bool FStartedAsUninstaller = false;
    bool FOptionAtStart = false;
    bool FOptionOpen = false;
    bool FDiskInfoOnce = false;
    bool FRunning = false;
    int FDots = 0;
    QPoint FDragStart;
    std::optional<TUnattended> FUnattended;
    QString FUnattendedBox; // the last box an unattended run answered
    bool FUnattendedAnswers = false;
};

} // namespace mirnel
