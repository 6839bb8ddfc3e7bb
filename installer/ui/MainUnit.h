#pragma once
// The installer's wizard: the switch between its pages on one borderless window, and the owner of
// the engine. Each page is a class of its own that builds, skins, captions, shows and acts on its
// controls (MainStartPageUnit, MainItemsPageUnit, MainConfigPageUnit, MainInstallPageUnit,
// MainFinishPageUnit; what they share in MainUnitParts). A page hands its choices to the wizard
// (Choices) when it is left, and what comes later reads them there, never another page's controls.
// The wizard shows one page at a time, holds the window's own buttons and starts the runs; a run
// pumps the window's events, so the slides keep moving, and no second run starts while one is
// going. MainUnit (construction, start, the window's buttons), MainPagesUnit (skin and captions
// handed to the pages), MainRunUnit (the runs) and MainUnattendedUnit (the unattended run).
#include "installer/ui/MainConfigPageUnit.h"
#include "installer/ui/MainFinishPageUnit.h"
#include "installer/ui/MainInstallPageUnit.h"
#include "installer/ui/MainItemsPageUnit.h"
#include "installer/ui/MainStartPageUnit.h"
#include "installer/ui/MainUnitParts.h"
#include "widgets/WindowDrag.h"

#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace mirnel {

// An unattended run: the wizard clicks its own buttons as a user would, answers every question
// No, and ends with 0 on the finish page, else 1 with the reason on standard error.
//   Mirnel --unattended install|change|repair|uninstall [--select <module>=0|1]... [--complete]
struct TUnattended
{
    int Mode = -1;                       // TkvApp::TMode
    QList<QPair<QString, bool>> Modules; // ticks of the module page, by module name
    bool Complete = false;               // "完全卸载" on the uninstaller's start page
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
    // What the pages handed over when they were left; the runs take it from here.
    TkvWizardChoices &Choices() { return FChoices; }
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
    // The window's height: the start page's, and what the options panel adds.
    void FitHeight(int aExtra);
    bool ItemsNeeded() const { return FItemsNeeded; }
    // A run offered on the start page: the module page first where the modules are chosen.
    void ChooseRun(int aMode);
    // The folder chooser of "...": a local folder, or empty when nothing was chosen. Tests put their
    // own in place of the dialog.
    std::function<QString(QWidget *aParent, const QString &aTitle, const QString &aStart)> FolderChooser;

    // The window's own buttons, on whichever page shows.
    TkvLabel *lblMin = nullptr, *lblMinBack = nullptr, *lblClose = nullptr, *lblCloseBack = nullptr;
    TkvStartPage *StartPage = nullptr;
    TkvItemsPage *ItemsPage = nullptr;
    TkvConfigPage *ConfigPage = nullptr;
    TkvInstallPage *InstallPage = nullptr;
    TkvFinishPage *FinishPage = nullptr;

    QTimer tmrStart;

public slots:
    void tmrStartTimer();
    void lblCloseClick();
    void lblMinClick();

protected:
    void FormShow() override;
    void FormCloseQuery(bool &aCanClose) override;
    void mousePressEvent(QMouseEvent *aEvent) override;
    void mouseMoveEvent(QMouseEvent *aEvent) override;

    virtual void ApplySkinColors();
    virtual void ApplyCaptions();

private:
    TkvApp &App() { return FEngine->App(); }
    std::array<TkvWizardPage *, 5> Pages() const { return {StartPage, ItemsPage, ConfigPage, InstallPage, FinishPage}; }

    // The folder handed over by the start page becomes the install folder; false, with the options
    // open and a box, when it cannot be prepared.
    bool TakeInstallPath();
    void ShowItemsPage();
    void RunUnattended();
    void EndUnattended(int aCode, const QString &aWhy);

    TEngineFactory FFactory;
    std::unique_ptr<TkvWizardEngine> FEngine;
    TkvWizardChoices FChoices;
    TPage FPage = pgStart;
    QWidget *FPageWidget = nullptr;
    int FBaseHeight = 393;
    bool FItemsNeeded = false;
    bool FStartedAsUninstaller = false;
    bool FRunning = false;
    widgets::TWindowDrag FDrag;
    std::optional<TUnattended> FUnattended;
    QString FUnattendedBox; // the last box an unattended run answered
    bool FUnattendedAnswers = false;
};

} // namespace mirnel
