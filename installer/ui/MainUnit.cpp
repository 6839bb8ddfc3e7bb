// The wizard window: its construction, its start, the switch between the pages and the window's
// own buttons; the runs are in MainRunUnit.
#include "installer/ui/MainUnit.h"

#include "installer/kvLangUtil.h"
#include "installer/ui/MainUnitParts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <algorithm>

namespace mirnel {

using namespace mainunit;

// --- construction ------------------------------------------------------------------------------

TMain::TMain(TEngineFactory aFactory, QWidget *aParent)
    : TkvForm(aParent)
    , FFactory(std::move(aFactory))
{
    // FormCreate
    setWindowFlag(Qt::FramelessWindowHint);
    QFont f(QStringLiteral("Microsoft YaHei"));
    f.setPointSize(9);
    setFont(f);
    SetClientSize(520, 393);
    FBaseHeight = 393;
    // The engine must exist before the pages are built, because they reach it and its app through
    // Engine(), which dereferences FEngine.
    FEngine = FFactory ? FFactory() : std::make_unique<TkvAppWizardEngine>();
    QApplication::setApplicationDisplayName(T(QStringLiteral("IDS_INSTALLTITLE")));

    StartPage = new TkvStartPage(*this);
    // Each button is a pair on the same rectangle: a text label above and a back label that turns
    // opaque under the mouse. One set serves the whole wizard, as ShowPage moves it to the page
    // being shown.
    lblMinBack = label(StartPage->pnlStepStart, QString(), QRect(458, 0, 30, 30));
    lblMin = label(StartPage->pnlStepStart, QStringLiteral("—"), QRect(458, 0, 30, 30), Qt::AlignCenter);
    lblCloseBack = label(StartPage->pnlStepStart, QString(), QRect(488, 0, 30, 30));
    lblClose = label(StartPage->pnlStepStart, QStringLiteral("×"), QRect(488, 0, 30, 30), Qt::AlignCenter);
    setFontSize(lblClose, 14);
    for (TkvLabel *l : {lblMin, lblClose})
        l->setCursor(Qt::PointingHandCursor);
    connect(lblMin, &TkvLabel::Clicked, this, &TMain::lblMinClick);
    connect(lblClose, &TkvLabel::Clicked, this, &TMain::lblCloseClick);
    connect(lblMin, &TkvLabel::MouseEnter, this, [this] { lblMinBack->SetTransparent(false); });
    connect(lblMin, &TkvLabel::MouseLeave, this, [this] { lblMinBack->SetTransparent(true); });
    connect(lblClose, &TkvLabel::MouseEnter, this, [this] { lblCloseBack->SetTransparent(false); });
    connect(lblClose, &TkvLabel::MouseLeave, this, [this] { lblCloseBack->SetTransparent(true); });

    ItemsPage = new TkvItemsPage(*this);
    ConfigPage = new TkvConfigPage(*this);
    InstallPage = new TkvInstallPage(*this);
    FinishPage = new TkvFinishPage(*this);
    for (QWidget *p :
         {ItemsPage->pnlStepItems, ConfigPage->pnlStepConfig, InstallPage->pnlStepInstall, FinishPage->pnlStepFinsh})
        p->hide();
    // Agrees with FPage's initial pgStart, so the first ShowPage finds nothing to hide.
    FPageWidget = StartPage->pnlStepStart;

    // Only the interval is set here; FormShow starts the timer once the start page is up.
    tmrStart.setInterval(300);
    connect(&tmrStart, &QTimer::timeout, this, &TMain::tmrStartTimer);
}

TMain::~TMain()
{
    // The unattended answers end with this window.
    if (FUnattendedAnswers)
        TkvLib::SetMsgBoxHandler(nullptr);
    // The pages are child objects, deleted by the base class after this body and after the
    // members, FEngine included. StartPage is therefore still valid here, and its timer is stopped
    // before the engine goes.
    tmrStart.stop();
    StartPage->tmrLoading.stop();
}

// --- start -------------------------------------------------------------------------------------

void TMain::FormShow()
{
    TkvApp &app = App();
    ApplySkinColors();
    ApplyCaptions();
    // At least 300 ms per slide: a configured 0 or 100 becomes 300, while 5000 stays.
    InstallPage->tmrSlider.setInterval(std::max(300, app.AppInstalSliderImgtime));
    // The module page is needed as soon as one module line leaves the choice to the user, and
    // never for an uninstall.
    FItemsNeeded = app.Mode != TkvApp::mUninstall &&
                   std::any_of(app.Modules.cbegin(), app.Modules.cend(),
                               [](const QString &l) { return l.contains(QLatin1String("can_select:1")); });
    // Remembered apart from the mode, because ChooseRun overwrites App().Mode later.
    if (app.Mode == TkvApp::mUninstall)
        FStartedAsUninstaller = true;
    // The uninstaller too shows the folder the install recorded: the one its run removes.
    const bool recorded = FEngine->ReadInstallLocation();
    const bool installed = app.Mode != TkvApp::mUninstall && recorded;
    StartPage->Prepare(installed);
    QApplication::setApplicationDisplayName(T(QStringLiteral("IDS_INSTALLTITLE")) + QStringLiteral(" - ") +
                                            app.AppTitle);
    setWindowTitle(QApplication::applicationDisplayName());
    ShowPage(StartPage->pnlStepStart, pgStart);
    tmrStart.start();
    CenterOnScreen();
}

void TMain::tmrStartTimer()
{
    // Below 2 the timer keeps running, so the value is looked at again 300 ms later.
    if (App().Sign().GetValue() < 2)
        return;
    // Stopped before the package is opened: a message box runs its own event loop, and another
    // tick there would enter this function again.
    tmrStart.stop();
    StartPage->SetRunsEnabled(true);
    QString erro;
    if (!App().OpenAppZip(erro)) {
        StartPage->tmrLoading.stop();
        TkvLib::MsgBox(T(QStringLiteral("IDS_READ,IDS_INSTALL,IDS_PACKAGE,IDS_FIALED")) + QStringLiteral("：") + erro,
                       KMsgTitle);
        close();
        QCoreApplication::exit(1);
        return;
    }
    StartPage->LoadAgreement();
    App().PreloadSlideImages();
    StartPage->EndLoading();
    // Queued rather than called, so that this timer slot has returned before the run starts
    // clicking.
    if (FUnattended)
        QTimer::singleShot(0, this, &TMain::RunUnattended);
}

// --- pages -------------------------------------------------------------------------------------

void TMain::ShowPage(QWidget *aPage, TPage aKind)
{
    // Showing the current page again is allowed and does not hide it first.
    if (FPageWidget && FPageWidget != aPage)
        FPageWidget->hide();
    // The slides are the progress page's: the next run starts from the first one.
    if (FPage == pgInstall && aKind != pgInstall)
        InstallPage->StopSlides();
    // One pixel stays free on each side for the window's border: a window of 520 by 393 gives a
    // page of 518 by 391. The buttons then land at 518 - 60 = 458 and 518 - 30 = 488, where the
    // constructor put them.
    aPage->setGeometry(1, 1, width() - 2, height() - 2);
    aPage->show();
    for (TkvLabel *l : {lblMinBack, lblMin, lblCloseBack, lblClose}) {
        // Qt hides a widget when its parent changes, hence the show; raise puts it above the
        // controls the page already has.
        l->setParent(aPage);
        l->move(aPage->width() - (l == lblMin || l == lblMinBack ? 60 : 30), 0);
        l->show();
        l->raise();
    }
    // The white pages have no band behind the two labels: they take the band's colour instead.
    if (KvSkin) {
        const bool band = aKind == pgStart || aKind == pgInstall || aKind == pgFinish;
        lblMin->SetFontColor(band ? KvSkin->Form_font : KvSkin->Form_back);
        lblClose->SetFontColor(band ? KvSkin->Form_font : KvSkin->Form_back);
    }
    // stackUnder works between siblings only, so it has to follow the loop that gives all four the
    // same parent.
    lblMinBack->stackUnder(lblMin);
    lblCloseBack->stackUnder(lblClose);
    // The pointer may have been over a button when the page changed, so any hover left from the
    // old page is cleared.
    lblMinBack->SetTransparent(true);
    lblCloseBack->SetTransparent(true);
    // Every page switch enables the close button again; code that wants it disabled on a page must
    // do that after ShowPage.
    lblClose->setEnabled(true);
    FPageWidget = aPage;
    // Set last, since the slide check above needs the kind of the page being left.
    FPage = aKind;
}

void TMain::ShowStartPage()
{
    // Back at the start, the next run is chosen anew: a repair then puts back what is recorded.
    FChoices.Modules.reset();
    ShowPage(StartPage->pnlStepStart, pgStart);
    StartPage->SetOptionVisible(StartPage->OptionAtStart);
}

void TMain::FitHeight(int aExtra)
{
    // Counted from the base height each time, so repeated calls do not add up: 100 gives 393 + 100
    // = 493 and a page of 491, and 0 folds back to 393. The progress page is resized too, even
    // while hidden.
    SetClientSize(520, FBaseHeight + aExtra);
    if (FPageWidget)
        FPageWidget->setGeometry(1, 1, width() - 2, height() - 2);
    InstallPage->pnlStepInstall->resize(InstallPage->pnlStepInstall->width(), height() - 2);
}

void TMain::lblMinClick()
{
    showMinimized();
}

void TMain::lblCloseClick()
{
    // A run pumps events, so a click can arrive in the middle of one; FRunning turns it away even
    // if the label is enabled.
    if (!lblClose->isEnabled() || FRunning)
        return;
    if (FPage == pgFinish)
        FinishPage->RunFinishActions();
    close();
}

void TMain::FormCloseQuery(bool &aCanClose)
{
    // A run is under way on this thread: leaving now would cut it short mid-file.
    if (FRunning)
        aCanClose = false;
}

void TMain::mousePressEvent(QMouseEvent *aEvent)
{
    // A frameless window has no title bar to grab, so FDrag gets the mouse events before the form
    // does.
    FDrag.Press(this, aEvent);
    TkvForm::mousePressEvent(aEvent);
}

void TMain::mouseMoveEvent(QMouseEvent *aEvent)
{
    FDrag.Move(this, aEvent);
    TkvForm::mouseMoveEvent(aEvent);
}

// --- from the start page -----------------------------------------------------------------------

void TMain::ChooseRun(int aMode)
{
    // The mode is set before either branch. If ShowItemsPage then refuses the folder, the start
    // page stays up with the new mode already in place.
    App().Mode = aMode;
    if (FItemsNeeded)
        ShowItemsPage();
    else
        StartRun(aMode);
}

bool TMain::TakeInstallPath()
{
    const QString folder = FChoices.InstallFolder;
    // The folder becomes the install path only after it could be prepared, so a refused one leaves
    // the previous path untouched. The options are opened before the box, to have the folder field
    // in view behind it.
    if (!App().PreparePath(folder)) {
        StartPage->SetOptionVisible(true);
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHCANNOTACCESS")), T(QStringLiteral("IDS_DAILOG_MESSAGE")));
        return false;
    }
    App().SetInstallPath(folder);
    return true;
}

void TMain::ShowItemsPage()
{
    if (!TakeInstallPath())
        return;
    // Reached only with an accepted folder; a refusal above leaves the panel open for another try.
    StartPage->SetOptionVisible(false);
    ItemsPage->Show();
}

} // namespace mirnel
