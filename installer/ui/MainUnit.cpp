// The wizard window: its construction, the start page with the options panel and the window's
// own buttons; the pages are built in MainPagesUnit, the runs in MainRunUnit.
#include "installer/ui/MainUnit.h"

#include "installer/kvLangUtil.h"
#include "installer/ui/MainUnitParts.h"
#include "os/Drives.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStorageInfo>
#include <algorithm>

namespace mirnel {

using namespace mainunit;

namespace {

// A chosen local folder in the drive map's Windows spelling; empty when no drive holds it. A drive
// may be a link to a mounted disk: the folder may be reached either way.
QString windowsSpelling(const QString &aLocal)
{
    const QString dir = QDir::cleanPath(aLocal) + QLatin1Char('/');
    const QString real = QFileInfo(aLocal).canonicalFilePath() + QLatin1Char('/');
    for (char c = 'C'; c <= 'Z'; ++c) {
        const QString root = os::DriveRoot(QLatin1Char(c));
        if (root.isEmpty())
            continue;
        const QString realRoot = QFileInfo(root).canonicalFilePath() + QLatin1Char('/');
        for (const auto &[path, base] : {std::pair{dir, root}, std::pair{real, realRoot}}) {
            if (base.size() > 1 && path.startsWith(base) && !path.mid(base.size()).split(QLatin1Char('/')).contains(QStringLiteral("..")))
                return QLatin1Char(c) + QStringLiteral(":\\") + path.mid(base.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
        }
    }
    return QString();
}

// Where the chooser opens: the deepest folder of the box's path that is there, else its drive's
// root, else C:'s.
QString chooserStart(const QString &aPath)
{
    const QString drive = aPath.size() >= 2 && aPath.at(1) == QLatin1Char(':') ? os::DriveRoot(aPath.at(0).toUpper()) : QString();
    if (drive.isEmpty())
        return os::DriveRoot(QLatin1Char('C'));
    for (QString f = QDir::cleanPath(os::LocalPath(aPath)); !f.isEmpty() && os::PathStaysInside(drive, f); f = QFileInfo(f).path())
        if (QFileInfo(f).isDir())
            return f;
    return drive;
}

} // namespace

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

    BuildStartPage();
    ItemsPage = new TkvItemsPage(*this);
    ConfigPage = new TkvConfigPage(*this);
    InstallPage = new TkvInstallPage(*this);
    FinishPage = new TkvFinishPage(*this);
    for (QWidget *p : {ItemsPage->pnlStepItems, ConfigPage->pnlStepConfig, InstallPage->pnlStepInstall, FinishPage->pnlStepFinsh})
        p->hide();
    FPageWidget = pnlStepStart;

    tmrStart.setInterval(300);
    tmrLoading.setInterval(500);
    connect(&tmrStart, &QTimer::timeout, this, &TMain::tmrStartTimer);
    connect(&tmrLoading, &QTimer::timeout, this, &TMain::tmrLoadingTimer);
}

TMain::~TMain()
{
    // The unattended answers end with this window.
    if (FUnattendedAnswers)
        TkvLib::SetMsgBoxHandler(nullptr);
    tmrStart.stop();
    tmrLoading.stop();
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

    btnStart->show();
    for (QWidget *w : {static_cast<QWidget *>(btnEdit), static_cast<QWidget *>(btnRepair),
                       static_cast<QWidget *>(btnUnInstall), static_cast<QWidget *>(lblReadAndOK),
                       static_cast<QWidget *>(lblAgreement), static_cast<QWidget *>(lblOption),
                       static_cast<QWidget *>(lblUninstDeepness), static_cast<QWidget *>(lblOperDesc),
                       static_cast<QWidget *>(lblInstedInfo), static_cast<QWidget *>(lblSysRequire)})
        w->hide();
    chkAgreementOk.SetVisible(false);
    chkUninstDeepness.SetVisible(false);

    bool installed = false;
    if (app.Mode == TkvApp::mUninstall) {
        FStartedAsUninstaller = true;
        lblTitle->setText(T(QStringLiteral("IDS_SORRYTOUNINSTALL")));
        btnStart->setText(T(QStringLiteral("IDS_BUTTON_UNINSTALL")));
        const bool module = app.AppSoftType == QLatin1String("1");
        lblUninstDeepness->setVisible(!module);
        chkUninstDeepness.SetVisible(!module);
        chkUninstDeepness.SetTicked(false);
        lblInstedInfo->setText(app.InstallPath);
        lblInstedInfo->show();
    } else if ((installed = FEngine->ReadInstallLocation())) {
        lblTitle->setText(T(QStringLiteral("IDS_THANKTOUSE")));
        btnEdit->setText(T(QStringLiteral("IDS_BUTTON_CHANGE")));
        btnRepair->setText(T(QStringLiteral("IDS_BUTTON_REPAIR")));
        btnUnInstall->setText(T(QStringLiteral("IDS_BUTTON_UNINSTALL")));
        for (TkvLabel *b : {btnEdit, btnRepair, btnUnInstall})
            b->show();
        btnStart->hide();
        lblInstedInfo->setText(app.InstallPath);
        lblInstedInfo->show();
    } else {
        lblTitle->setText(T(QStringLiteral("IDS_WELCOME")));
        if (!app.AppSysRequire.isEmpty()) {
            lblSysRequire->setText(T(QStringLiteral("IDS_SYSREQUIRE")) + QStringLiteral("：") + app.AppSysRequire);
            lblSysRequire->setToolTip(lblSysRequire->text());
            lblSysRequire->show();
        }
        btnStart->setText(T(app.CountSelectableModules() > 0 ? QStringLiteral("IDS_BUTTON_INSTALL")
                                                             : QStringLiteral("IDS_IMMEDIATEINSTALL")));
        lblReadAndOK->show();
        lblAgreement->show();
        chkAgreementOk.SetVisible(true);
        chkAgreementOk.SetTicked(true);
        lblOption->show();
    }
    if (FItemsNeeded)
        btnStart->setText(T(QStringLiteral("IDS_BUTTON_READY")) + btnStart->text());

    lblAppTitle->setText(app.AppTitle);
    lblAppVersion->setText(app.AppVersion);
    QApplication::setApplicationDisplayName(T(QStringLiteral("IDS_INSTALLTITLE")) + QStringLiteral(" - ") + app.AppTitle);
    setWindowTitle(QApplication::applicationDisplayName());
    edtPath->setText(app.InstallPath);
    if (app.AppSoftType == QLatin1String("1") &&
        (app.InstallPath.contains(app.AppTitle) || app.InstallPath.contains(QStringLiteral("选择"))))
        edtPath->setText(app.AppDefPath.contains(QStringLiteral("选择"))
                             ? app.AppDefPath
                             : QStringLiteral("请选择需要安装“本模块”的软件目录..."));

    app.LoadAppLogo(*imgAppLogo);
    const int logoTop = (lblTitle->geometry().bottom() + lblAppTitle->y()) / 2 - imgAppLogo->height() / 2;
    imgAppLogo->move((lblSetp1Back->width() - imgAppLogo->width()) / 2, logoTop);
    imgAppStepStartLogo->setGeometry(0, 0, lblSetp1Back->width(), lblSetp1Back->height());
    const bool back = app.LoadImage(imgAppStepStartLogo, QStringLiteral("app_res"),
                                    app.Mode == TkvApp::mUninstall ? QStringLiteral("res_uninst_back_img")
                                                                   : QStringLiteral("res_inst_back_img"),
                                    false, false);
    imgAppStepStartLogo->setVisible(back && imgAppStepStartLogo->Loaded());
    imgAppStepStartLogo->lower();
    lblSetp1Back->lower();
    if (app.AppInstalUnshowAppTitle == QLatin1String("1")) {
        imgAppLogo->hide();
        lblAppTitle->hide();
        lblAppVersion->hide();
    }

    for (TkvLabel *b : {btnStart, btnEdit, btnRepair, btnUnInstall})
        b->setEnabled(false);
    FDots = 0;
    lblOperDesc->setText(T(QStringLiteral("IDS_OUTPUTING,IDS_INSTALL,IDS_PACKAGE")) + QStringLiteral(",") +
                         T(QStringLiteral("IDS_PLEASEWAITING")));
    lblOperDesc->show();
    tmrLoading.start();

    FOptionAtStart = app.AppOptionExpanded == QLatin1String("1") && app.Mode != TkvApp::mUninstall && !installed;
    ShowPage(pnlStepStart, pgStart);
    tmrStart.start();
    CenterOnScreen();
}

void TMain::tmrStartTimer()
{
    if (App().Sign().GetValue() < 2)
        return;
    tmrStart.stop();
    for (TkvLabel *b : {btnStart, btnEdit, btnRepair, btnUnInstall})
        b->setEnabled(true);
    QString erro;
    if (!App().OpenAppZip(erro)) {
        tmrLoading.stop();
        TkvLib::MsgBox(T(QStringLiteral("IDS_READ,IDS_INSTALL,IDS_PACKAGE,IDS_FIALED")) + QStringLiteral("：") + erro,
                       KMsgTitle);
        close();
        QCoreApplication::exit(1);
        return;
    }
    if (lblAgreement->isVisible()) {
        App().LoadAgreement();
        const bool has = !App().Agreement.isEmpty();
        lblAgreement->setVisible(has);
        lblReadAndOK->setVisible(has);
        chkAgreementOk.SetVisible(has);
    }
    App().PreloadSlideImages();
    lblOperDesc->hide();
    tmrLoading.stop();
    SetOptionVisible(FOptionAtStart);
    if (FUnattended)
        QTimer::singleShot(0, this, &TMain::RunUnattended);
}

void TMain::tmrLoadingTimer()
{
    FDots = FDots >= 6 ? 0 : FDots + 1;
    lblOperDesc->setText(T(QStringLiteral("IDS_OUTPUTING,IDS_INSTALL,IDS_PACKAGE")) + QStringLiteral(",") +
                         T(QStringLiteral("IDS_PLEASEWAITING")) + QString(FDots, QLatin1Char('.')));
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
    ShowPage(pnlStepStart, pgStart);
    SetOptionVisible(FOptionAtStart);
}

void TMain::SetOptionVisible(bool aVisible)
{
    FOptionOpen = aVisible;
    pnlStepOption->move(0, lblOption->geometry().bottom() + 1 + 5);
    if (aVisible) {
        SetClientSize(520, FBaseHeight + pnlStepOption->height());
        lblOption->setText(QStringLiteral("∧ ") + T(QStringLiteral("IDS_CUSTOMOPTION")));
        if (!FDiskInfoOnce) {
            FDiskInfoOnce = true;
            ShowDiskInfo();
        }
    } else {
        SetClientSize(520, FBaseHeight);
        lblOption->setText(QStringLiteral("∨ ") + T(QStringLiteral("IDS_CUSTOMOPTION")));
    }
    if (FPageWidget)
        FPageWidget->setGeometry(1, 1, width() - 2, height() - 2);
    InstallPage->pnlStepInstall->resize(InstallPage->pnlStepInstall->width(), height() - 2);
    pnlStepOption->setVisible(aVisible);
}

QString TMain::Drive() const
{
    const QString path = edtPath->text();
    const int at = path.indexOf(QLatin1String(":\\"));
    return at > 0 ? path.left(at) : path.left(1);
}

QString TMain::DiskInfoText() const
{
    const QString root = Drive() + QStringLiteral(":\\");
    const qint64 free = TkvLib::GetDiskFree(root);
    const QStorageInfo info(os::LocalPath(root));
    const qint64 total = info.isValid() ? info.bytesTotal() : 0;
    return F(QStringLiteral("IDS_DISKINFO"),
             {Drive(), TkvLib::ConvertBytes(QStringLiteral("#0"), total), TkvLib::ConvertBytes(QStringLiteral("#0"), free)});
}

void TMain::ShowDiskInfo()
{
    lblPathInfo->setText(DiskInfoText());
}

void TMain::edtPathChange()
{
    if (FDiskInfoOnce)
        ShowDiskInfo();
}

void TMain::lblOptionClick()
{
    FOptionAtStart = !FOptionOpen;
    SetOptionVisible(FOptionAtStart);
}

void TMain::lblReadAndOKClick()
{
    chkAgreementOk.Toggle();
    const bool ok = chkAgreementOk.Ticked();
    btnStart->setEnabled(ok);
    if (KvSkin)
        btnStart->SetColor(ok ? KvSkin->Button_defBack : 0x00C0C0C0);
}

void TMain::lblAgreementClick()
{
    TkvLib::MsgBox(App().Agreement, lblAgreement->text());
}

void TMain::chkUninstDeepnessClick()
{
    chkUninstDeepness.Toggle();
}

QString TMain::DriveMapText()
{
    return QStringLiteral("C:\\ 即本机文件夹 ") + os::DriveRoot(QLatin1Char('C'));
}

void TMain::btnPathClick()
{
    const QString start = chooserStart(edtPath->text().trimmed());
    const QString title = T(QStringLiteral("IDS_SELECT,IDS_FOLDER"));
    const QString dir = FolderChooser ? FolderChooser(this, title, start)
                                      : QFileDialog::getExistingDirectory(this, title, start);
    if (dir.isEmpty())
        return;
    // The chooser answers in local spelling; the field keeps the Windows one the engine speaks.
    const QString path = windowsSpelling(dir);
    if (path.isEmpty()) {
        TkvLib::MsgBox(QStringLiteral("所选文件夹不在安装程序的盘符（C: 至 Z:）之内，不能安装到这里：") + dir +
                           QStringLiteral("\r\n") + DriveMapText(),
                       KMsgTitle);
        return;
    }
    edtPath->setText(path);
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

bool TMain::CheckPath()
{
    TkvApp &app = App();
    const QString path = edtPath->text().trimmed();
    if (path.isEmpty()) {
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHCANNOTNULL")), KMsgTitle);
        return false;
    }
    const auto choose = [](const QString &t) {
        return t.contains(QStringLiteral("选择")) || t.contains(QLatin1String("select"));
    };
    if (app.AppSoftType == QLatin1String("1") && ((!app.AppTitle.isEmpty() && path.contains(app.AppTitle)) || choose(path))) {
        TkvLib::MsgBox(choose(app.AppDefPath) ? app.AppDefPath : T(QStringLiteral("IDS_MSG_INSTALLPATH_PLEASESELECT")),
                       KMsgTitle);
        return false;
    }
    const QString root = path.left(3);
    if (!TkvLib::WaitDirExists(root, 10, 100)) {
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHCANNOTACCESS")) + QStringLiteral("\r\n") + root, KMsgTitle);
        return false;
    }
    const QString group = QStringLiteral("\\") + T(QStringLiteral("IDS_SETUPPATH_GROUP")) + QStringLiteral("\\");
    const int at = path.indexOf(group);
    const QString folder = at >= 0 ? path.left(at + group.size()) : root;
    const QString local = os::LocalPath(folder);
    if (local.isEmpty() || !QDir().mkpath(local) || !TkvLib::IsDirWritable(folder)) {
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHCANNOTACCESS")), KMsgTitle);
        return false;
    }
    if (TkvLib::GetDiskFree(root) < QFileInfo(QCoreApplication::applicationFilePath()).size()) {
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHINSUFFICIENTSPACE")), KMsgTitle);
        return false;
    }
    return true;
}

// --- buttons of the start page -----------------------------------------------------------------

void TMain::ChooseRun(int aMode)
{
    App().Mode = aMode;
    if (FItemsNeeded)
        ItemsPage->Show();
    else
        StartRun(aMode);
}

void TMain::btnStartClick()
{
    if (FRunning || !CheckPath())
        return;
    SetOptionVisible(false);
    if (FItemsNeeded)
        ItemsPage->Show();
    else
        StartRun(App().Mode == TkvApp::mUninstall ? TkvApp::mUninstall : TkvApp::mInstall);
}

void TMain::btnEditClick()
{
    if (FRunning || !CheckPath())
        return;
    ChooseRun(TkvApp::mChange);
}

void TMain::btnRepairClick()
{
    if (FRunning || !CheckPath())
        return;
    App().Mode = TkvApp::mRepair;
    StartRun(TkvApp::mRepair);
}

void TMain::btnUnInstallClick()
{
    if (FRunning || !CheckPath())
        return;
    ChooseRun(TkvApp::mUninstall);
}

} // namespace mirnel
