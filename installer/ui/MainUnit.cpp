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
    FEngine = FFactory ? FFactory() : std::make_unique<TkvAppWizardEngine>();
    QApplication::setApplicationDisplayName(T(QStringLiteral("IDS_INSTALLTITLE")));

    StartPage = new TkvStartPage(*this);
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
    for (QWidget *p : {ItemsPage->pnlStepItems, ConfigPage->pnlStepConfig, InstallPage->pnlStepInstall, FinishPage->pnlStepFinsh})
        p->hide();
    FPageWidget = StartPage->pnlStepStart;

    tmrStart.setInterval(300);
    connect(&tmrStart, &QTimer::timeout, this, &TMain::tmrStartTimer);
}

TMain::~TMain()
{
    // The unattended answers end with this window.
    if (FUnattendedAnswers)
        TkvLib::SetMsgBoxHandler(nullptr);
    tmrStart.stop();
    StartPage->tmrLoading.stop();
}

// --- start -------------------------------------------------------------------------------------

void TMain::FormShow()
{
    TkvApp &app = App();
    ApplySkinColors();
    ApplyCaptions();
    InstallPage->tmrSlider.setInterval(std::max(300, app.AppInstalSliderImgtime));
    FItemsNeeded = app.Mode != TkvApp::mUninstall &&
                   std::any_of(app.Modules.cbegin(), app.Modules.cend(),
                               [](const QString &l) { return l.contains(QLatin1String("can_select:1")); });

    StartPage->btnStart->show();
    for (QWidget *w : {static_cast<QWidget *>(StartPage->btnEdit), static_cast<QWidget *>(StartPage->btnRepair),
                       static_cast<QWidget *>(StartPage->btnUnInstall), static_cast<QWidget *>(StartPage->lblReadAndOK),
                       static_cast<QWidget *>(StartPage->lblAgreement), static_cast<QWidget *>(StartPage->lblOption),
                       static_cast<QWidget *>(StartPage->lblUninstDeepness), static_cast<QWidget *>(StartPage->lblOperDesc),
                       static_cast<QWidget *>(StartPage->lblInstedInfo), static_cast<QWidget *>(StartPage->lblSysRequire)})
        w->hide();
    StartPage->chkAgreementOk.SetVisible(false);
    StartPage->chkUninstDeepness.SetVisible(false);

    bool installed = false;
    if (app.Mode == TkvApp::mUninstall) {
        FStartedAsUninstaller = true;
        StartPage->lblTitle->setText(T(QStringLiteral("IDS_SORRYTOUNINSTALL")));
        StartPage->btnStart->setText(T(QStringLiteral("IDS_BUTTON_UNINSTALL")));
        const bool module = app.AppSoftType == QLatin1String("1");
        StartPage->lblUninstDeepness->setVisible(!module);
        StartPage->chkUninstDeepness.SetVisible(!module);
        StartPage->chkUninstDeepness.SetTicked(false);
        StartPage->lblInstedInfo->setText(app.InstallPath);
        StartPage->lblInstedInfo->show();
    } else if ((installed = FEngine->ReadInstallLocation())) {
        StartPage->lblTitle->setText(T(QStringLiteral("IDS_THANKTOUSE")));
        StartPage->btnEdit->setText(T(QStringLiteral("IDS_BUTTON_CHANGE")));
        StartPage->btnRepair->setText(T(QStringLiteral("IDS_BUTTON_REPAIR")));
        StartPage->btnUnInstall->setText(T(QStringLiteral("IDS_BUTTON_UNINSTALL")));
        for (TkvLabel *b : {StartPage->btnEdit, StartPage->btnRepair, StartPage->btnUnInstall})
            b->show();
        StartPage->btnStart->hide();
        StartPage->lblInstedInfo->setText(app.InstallPath);
        StartPage->lblInstedInfo->show();
    } else {
        StartPage->lblTitle->setText(T(QStringLiteral("IDS_WELCOME")));
        if (!app.AppSysRequire.isEmpty()) {
            StartPage->lblSysRequire->setText(T(QStringLiteral("IDS_SYSREQUIRE")) + QStringLiteral("：") + app.AppSysRequire);
            StartPage->lblSysRequire->setToolTip(StartPage->lblSysRequire->text());
            StartPage->lblSysRequire->show();
        }
        StartPage->btnStart->setText(T(app.CountSelectableModules() > 0 ? QStringLiteral("IDS_BUTTON_INSTALL")
                                                             : QStringLiteral("IDS_IMMEDIATEINSTALL")));
        StartPage->lblReadAndOK->show();
        StartPage->lblAgreement->show();
        StartPage->chkAgreementOk.SetVisible(true);
        StartPage->chkAgreementOk.SetTicked(true);
        StartPage->lblOption->show();
    }
    if (FItemsNeeded)
        StartPage->btnStart->setText(T(QStringLiteral("IDS_BUTTON_READY")) + StartPage->btnStart->text());

    StartPage->lblAppTitle->setText(app.AppTitle);
    StartPage->lblAppVersion->setText(app.AppVersion);
    QApplication::setApplicationDisplayName(T(QStringLiteral("IDS_INSTALLTITLE")) + QStringLiteral(" - ") + app.AppTitle);
    setWindowTitle(QApplication::applicationDisplayName());
    StartPage->edtPath->setText(app.InstallPath);
    if (app.AppSoftType == QLatin1String("1") &&
        (app.InstallPath.contains(app.AppTitle) || app.InstallPath.contains(QStringLiteral("选择"))))
        StartPage->edtPath->setText(app.AppDefPath.contains(QStringLiteral("选择"))
                             ? app.AppDefPath
                             : QStringLiteral("请选择需要安装“本模块”的软件目录..."));

    app.LoadAppLogo(*StartPage->imgAppLogo);
    const int logoTop = (StartPage->lblTitle->geometry().bottom() + StartPage->lblAppTitle->y()) / 2 - StartPage->imgAppLogo->height() / 2;
    StartPage->imgAppLogo->move((StartPage->lblSetp1Back->width() - StartPage->imgAppLogo->width()) / 2, logoTop);
    StartPage->imgAppStepStartLogo->setGeometry(0, 0, StartPage->lblSetp1Back->width(), StartPage->lblSetp1Back->height());
    const bool back = app.LoadImage(StartPage->imgAppStepStartLogo, QStringLiteral("app_res"),
                                    app.Mode == TkvApp::mUninstall ? QStringLiteral("res_uninst_back_img")
                                                                   : QStringLiteral("res_inst_back_img"),
                                    false, false);
    StartPage->imgAppStepStartLogo->setVisible(back && StartPage->imgAppStepStartLogo->Loaded());
    StartPage->imgAppStepStartLogo->lower();
    StartPage->lblSetp1Back->lower();
    if (app.AppInstalUnshowAppTitle == QLatin1String("1")) {
        StartPage->imgAppLogo->hide();
        StartPage->lblAppTitle->hide();
        StartPage->lblAppVersion->hide();
    }

    for (TkvLabel *b : {StartPage->btnStart, StartPage->btnEdit, StartPage->btnRepair, StartPage->btnUnInstall})
        b->setEnabled(false);
    StartPage->StartLoading();

    StartPage->OptionAtStart = app.AppOptionExpanded == QLatin1String("1") && app.Mode != TkvApp::mUninstall && !installed;
    ShowPage(StartPage->pnlStepStart, pgStart);
    tmrStart.start();
    CenterOnScreen();
}

void TMain::tmrStartTimer()
{
    if (App().Sign().GetValue() < 2)
        return;
    tmrStart.stop();
    for (TkvLabel *b : {StartPage->btnStart, StartPage->btnEdit, StartPage->btnRepair, StartPage->btnUnInstall})
        b->setEnabled(true);
    QString erro;
    if (!App().OpenAppZip(erro)) {
        StartPage->tmrLoading.stop();
        TkvLib::MsgBox(T(QStringLiteral("IDS_READ,IDS_INSTALL,IDS_PACKAGE,IDS_FIALED")) + QStringLiteral("：") + erro,
                       KMsgTitle);
        close();
        QCoreApplication::exit(1);
        return;
    }
    if (StartPage->lblAgreement->isVisible()) {
        App().LoadAgreement();
        const bool has = !App().Agreement.isEmpty();
        StartPage->lblAgreement->setVisible(has);
        StartPage->lblReadAndOK->setVisible(has);
        StartPage->chkAgreementOk.SetVisible(has);
    }
    App().PreloadSlideImages();
    StartPage->lblOperDesc->hide();
    StartPage->tmrLoading.stop();
    StartPage->SetOptionVisible(StartPage->OptionAtStart);
    if (FUnattended)
        QTimer::singleShot(0, this, &TMain::RunUnattended);
}


// --- pages -------------------------------------------------------------------------------------

void TMain::ShowPage(QWidget *aPage, TPage aKind)
{
    if (FPageWidget && FPageWidget != aPage)
        FPageWidget->hide();
    aPage->setGeometry(1, 1, width() - 2, height() - 2);
    aPage->show();
    for (TkvLabel *l : {lblMinBack, lblMin, lblCloseBack, lblClose}) {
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
    lblMinBack->stackUnder(lblMin);
    lblCloseBack->stackUnder(lblClose);
    lblMinBack->SetTransparent(true);
    lblCloseBack->SetTransparent(true);
    lblClose->setEnabled(true);
    FPageWidget = aPage;
    FPage = aKind;
}

void TMain::ShowStartPage()
{
    InstallPage->StopSlides();
    ShowPage(StartPage->pnlStepStart, pgStart);
    StartPage->SetOptionVisible(StartPage->OptionAtStart);
}












void TMain::FitHeight(int aExtra)
{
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
    if (aEvent->button() == Qt::LeftButton)
        FDragStart = aEvent->globalPosition().toPoint() - frameGeometry().topLeft();
    TkvForm::mousePressEvent(aEvent);
}

void TMain::mouseMoveEvent(QMouseEvent *aEvent)
{
    if (aEvent->buttons() & Qt::LeftButton)
        move(aEvent->globalPosition().toPoint() - FDragStart);
    TkvForm::mouseMoveEvent(aEvent);
}

// --- path check --------------------------------------------------------------------------------


// --- buttons of the start page -----------------------------------------------------------------

void TMain::ChooseRun(int aMode)
{
    App().Mode = aMode;
    if (FItemsNeeded)
        ItemsPage->Show();
    else
        StartRun(aMode);
}





} // namespace mirnel
