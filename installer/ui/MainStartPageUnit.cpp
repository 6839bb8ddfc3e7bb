// The wizard's start page and its options panel.
#include "installer/ui/MainStartPageUnit.h"

#include "installer/ui/MainUnit.h"
#include "installer/ui/kvFolderDialogUnit.h"
#include "os/Drives.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace mirnel {

using namespace mainunit;

namespace {

// Where the chooser opens: the deepest folder of the box's path that is there, else its drive's
// root, else C:'s.
QString chooserStart(const QString &aPath)
{
    // Only a path with a colon in second place names a drive. Other text, such as the prompt
    // Prepare may put in the box, leaves this empty and leads to C:.
    const QString drive =
        aPath.size() >= 2 && aPath.at(1) == QLatin1Char(':') ? os::DriveRoot(aPath.at(0).toUpper()) : QString();
    if (drive.isEmpty())
        return os::DriveRoot(QLatin1Char('C'));
    // Climbs one folder per step. For C:\Apps\New\Sub with only Apps there, it tries Sub, then
    // New, and returns Apps. The test against the drive's root ends the climb before it can leave
    // the folder standing for the drive.
    for (QString f = QDir::cleanPath(os::LocalPath(aPath)); !f.isEmpty() && os::PathStaysInside(drive, f);
         f = QFileInfo(f).path())
        if (QFileInfo(f).isDir())
            return f;
    return drive;
}

} // namespace

// Builds the widgets for all states of the page at once. Some share a place, such as the two info
// lines at 238, the start button and the row of three, and the agreement and uninstall boxes at
// 356, so Prepare must show only one of each set.
TkvStartPage::TkvStartPage(TMain &aWizard)
    : TkvWizardPage(aWizard)
{
    pnlStepStart = panel(&aWizard, QRect(1, 1, 518, 391));
    lblSetp1Back = band(pnlStepStart, 230, imgAppStepStartLogo);
    imgAppStepStartLogo->hide();
    lblTitle = label(pnlStepStart, QString(), QRect(0, 24, 518, 34), Qt::AlignCenter);
    setFontSize(lblTitle, 16);
    imgAppLogo = new TkvImageLabel(pnlStepStart);
    imgAppLogo->setGeometry(227, 66, 64, 64);
    lblAppTitle = label(pnlStepStart, QString(), QRect(0, 140, 518, 40), Qt::AlignCenter);
    setFontSize(lblAppTitle, 20, true);
    lblAppVersion = label(pnlStepStart, QString(), QRect(0, 184, 518, 24), Qt::AlignCenter);

    lblInstedInfo = label(pnlStepStart, QString(), QRect(20, 238, 478, 20), Qt::AlignCenter);
    lblSysRequire = label(pnlStepStart, QString(), QRect(20, 238, 478, 20), Qt::AlignCenter);
    btnStart = button(pnlStepStart, QString(), QRect(159, 266, 200, 44));
    btnEdit = button(pnlStepStart, QString(), QRect(39, 268, 130, 40));
    btnRepair = button(pnlStepStart, QString(), QRect(194, 268, 130, 40));
    btnUnInstall = button(pnlStepStart, QString(), QRect(349, 268, 130, 40));
    connect(btnStart, &TkvLabel::Clicked, this, &TkvStartPage::btnStartClick);
    connect(btnEdit, &TkvLabel::Clicked, this, &TkvStartPage::btnEditClick);
    connect(btnRepair, &TkvLabel::Clicked, this, &TkvStartPage::btnRepairClick);
    connect(btnUnInstall, &TkvLabel::Clicked, this, &TkvStartPage::btnUnInstallClick);
    // The key is captured as a bare pointer, which holds because the callers pass string literals.
    // The text is looked up at each entry, so it follows the language then in force.
    const auto desc = [this](TkvLabel *aButton, const char *aKey) {
        connect(aButton, &TkvLabel::MouseEnter, this, [this, aKey] {
            lblOperDesc->setText(T(QString::fromLatin1(aKey)));
            lblOperDesc->show();
        });
        connect(aButton, &TkvLabel::MouseLeave, this, [this] { lblOperDesc->hide(); });
    };
    desc(btnEdit, "IDS_CHANGE_DESC");
    desc(btnRepair, "IDS_REPAIR_DESC");
    desc(btnUnInstall, "IDS_UNINSTALL_DESC");
    lblOperDesc = label(pnlStepStart, QString(), QRect(20, 318, 478, 20), Qt::AlignCenter);

    chkAgreementOk = check(pnlStepStart, 20, 356);
    lblReadAndOK = label(pnlStepStart, QString(), QRect(42, 352, 72, 24));
    lblAgreement = label(pnlStepStart, QString(), QRect(114, 352, 120, 24));
    // The box consists of two labels beside its caption. All three lead to one slot, so a click on
    // whichever is hit toggles the box once.
    for (TkvLabel *l : {chkAgreementOk.Chk, chkAgreementOk.In, lblReadAndOK})
        connect(l, &TkvLabel::Clicked, this, &TkvStartPage::lblReadAndOKClick);
    lblAgreement->setCursor(Qt::PointingHandCursor);
    connect(lblAgreement, &TkvLabel::Clicked, this, &TkvStartPage::lblAgreementClick);
    chkUninstDeepness = check(pnlStepStart, 20, 356);
    lblUninstDeepness = label(pnlStepStart, QString(), QRect(42, 352, 200, 24));
    for (TkvLabel *l : {chkUninstDeepness.Chk, chkUninstDeepness.In, lblUninstDeepness})
        connect(l, &TkvLabel::Clicked, this, &TkvStartPage::chkUninstDeepnessClick);
    lblOption = label(pnlStepStart, QString(), QRect(378, 352, 120, 24), Qt::AlignRight | Qt::AlignVCenter);
    lblOption->setCursor(Qt::PointingHandCursor);
    connect(lblOption, &TkvLabel::Clicked, this, &TkvStartPage::lblOptionClick);
    // The skin is read when the mouse moves, not when the page is built, since there may be none
    // yet.
    for (TkvLabel *link : {lblAgreement, lblOption}) {
        connect(link, &TkvLabel::MouseEnter, this, [link] {
            if (KvSkin)
                link->SetFontColor(KvSkin->Button_moveBack);
        });
        connect(link, &TkvLabel::MouseLeave, this, [link] {
            if (KvSkin)
                link->SetFontColor(KvSkin->Form_back);
        });
    }
    Button1 = label(pnlStepStart, QStringLiteral("测试"), QRect(0, 0, 40, 20));
    Button1->hide();

    // The height of 104 is what SetOptionVisible adds to the window; the position is worked out
    // again at each opening.
    pnlStepOption = panel(pnlStepStart, QRect(0, 381, 518, 104));
    lblSetupPathLabel = label(pnlStepOption, QString(), QRect(20, 4, 300, 22));
    edtPath = new QLineEdit(pnlStepOption);
    edtPath->setGeometry(20, 28, 420, 28);
    btnPath = button(pnlStepOption, QStringLiteral("..."), QRect(446, 28, 52, 28));
    connect(btnPath, &TkvLabel::Clicked, this, &TkvStartPage::btnPathClick);
    connect(edtPath, &QLineEdit::textChanged, this, &TkvStartPage::edtPathChange);
    lblPathInfo = label(pnlStepOption, QString(), QRect(20, 60, 478, 22));
    // The paths are Windows paths of the installer's drive map.
    lblDriveMap = label(pnlStepOption, DriveMapText(), QRect(20, 82, 478, 20));
    lblDriveMap->setToolTip(DriveMapText());
    chkCreateDeskIcon = check(pnlStepOption, 20, 86);
    lblCreateDeskIcon = label(pnlStepOption, QString(), QRect(42, 82, 150, 24));
    chkCreateStartmenu = check(pnlStepOption, 200, 86);
    lblCreateStartmenu = label(pnlStepOption, QString(), QRect(222, 82, 150, 24));
    // Hidden in the form and ticked: every run creates the configured shortcuts.
    chkCreateDeskIcon.SetTicked(true);
    chkCreateStartmenu.SetTicked(true);
    chkCreateDeskIcon.SetVisible(false);
    chkCreateStartmenu.SetVisible(false);
    lblCreateDeskIcon->hide();
    lblCreateStartmenu->hide();
    pnlStepOption->hide();
    // Only the interval is set here; StartLoading starts the timer and EndLoading stops it.
    tmrLoading.setInterval(500);
    connect(&tmrLoading, &QTimer::timeout, this, &TkvStartPage::tmrLoadingTimer);
}

void TkvStartPage::ApplySkinColors(const TkvSkin &aSkin)
{
    const TkvSkin &s = aSkin;
    for (QWidget *p : {pnlStepStart, pnlStepOption})
        setBackground(p, s.Form_font);
    // Texts on the white pages take the scheme's form colour; the bands carry white text.
    lblSetp1Back->SetColor(s.Form_back);
    for (TkvLabel *l : {lblTitle, lblAppTitle, lblAppVersion})
        l->SetFontColor(s.Form_font);
    for (TkvLabel *l : {lblSysRequire, lblOperDesc, lblInstedInfo, lblReadAndOK, lblUninstDeepness, lblSetupPathLabel,
                        lblPathInfo, lblDriveMap, lblCreateDeskIcon, lblCreateStartmenu, lblAgreement, lblOption})
        l->SetFontColor(s.Form_back);
    for (TkvLabel *b : {btnStart, btnEdit, btnRepair, btnUnInstall, btnPath})
        skinButton(b, s);
    for (TkvCheck *c : {&chkAgreementOk, &chkUninstDeepness, &chkCreateDeskIcon, &chkCreateStartmenu})
        skinCheck(*c, s);
}

// Sets the texts that do not hang on the state of the page. The buttons are captioned in Prepare,
// which also replaces the title.
void TkvStartPage::ApplyCaptions()
{
    lblTitle->setText(T(QStringLiteral("IDS_WELCOME")));
    lblReadAndOK->setText(T(QStringLiteral("IDS_READANDAGREEN")));
    lblAgreement->setText(QStringLiteral("《") + T(QStringLiteral("IDS_AGREEMENT")) + QStringLiteral("》"));
    lblOption->setText(QStringLiteral("∨ ") + T(QStringLiteral("IDS_CUSTOMOPTION")));
    lblUninstDeepness->setText(T(QStringLiteral("IDS_UNINSTALL_DEEPNESS")));
    lblSetupPathLabel->setText(T(QStringLiteral("IDS_SETUPPATH")));
    lblCreateDeskIcon->setText(T(QStringLiteral("IDS_CREATEDESKTOPICON")));
    lblCreateStartmenu->setText(T(QStringLiteral("IDS_CREATESTARTMENU")));
}

// Puts the page into one of three states: uninstall, already installed, or fresh install.
// Uninstall mode goes first, whatever aInstalled says. The page is left with its run buttons
// disabled and the loading text running, until SetRunsEnabled and EndLoading are called.
void TkvStartPage::Prepare(bool aInstalled)
{
    TkvApp &app = App();
    // Back to a common state first, since the branches below mostly show what they need and would
    // leave the widgets of an earlier state standing.
    btnStart->show();
    for (QWidget *w :
         {static_cast<QWidget *>(btnEdit), static_cast<QWidget *>(btnRepair), static_cast<QWidget *>(btnUnInstall),
          static_cast<QWidget *>(lblReadAndOK), static_cast<QWidget *>(lblAgreement), static_cast<QWidget *>(lblOption),
          static_cast<QWidget *>(lblUninstDeepness), static_cast<QWidget *>(lblOperDesc),
          static_cast<QWidget *>(lblInstedInfo), static_cast<QWidget *>(lblSysRequire)})
        w->hide();
    chkAgreementOk.SetVisible(false);
    chkUninstDeepness.SetVisible(false);

    if (app.Mode == TkvApp::mUninstall) {
        lblTitle->setText(T(QStringLiteral("IDS_SORRYTOUNINSTALL")));
        btnStart->setText(T(QStringLiteral("IDS_BUTTON_UNINSTALL")));
        // Software of type 1 is a module inside another program's folder, so the deeper uninstall
        // is not offered for it. Elsewhere the box starts unticked and has to be chosen anew each
        // time.
        const bool module = app.AppSoftType == QLatin1String("1");
        lblUninstDeepness->setVisible(!module);
        chkUninstDeepness.SetVisible(!module);
        chkUninstDeepness.SetTicked(false);
        lblInstedInfo->setText(app.InstallPath);
        lblInstedInfo->show();
    } else if (aInstalled) {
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
        // The caption tells whether there are modules to choose from or the install begins at
        // once.
        btnStart->setText(T(app.CountSelectableModules() > 0 ? QStringLiteral("IDS_BUTTON_INSTALL")
                                                             : QStringLiteral("IDS_IMMEDIATEINSTALL")));
        lblReadAndOK->show();
        lblAgreement->show();
        chkAgreementOk.SetVisible(true);
        chkAgreementOk.SetTicked(true);
        lblOption->show();
    }
    // Goes in front of the caption already set, so it must come after the three branches.
    if (Wizard().ItemsNeeded())
        btnStart->setText(T(QStringLiteral("IDS_BUTTON_READY")) + btnStart->text());

    lblAppTitle->setText(app.AppTitle);
    lblAppVersion->setText(app.AppVersion);
    // This fires edtPathChange, which stays idle until the options panel has been opened once.
    edtPath->setText(app.InstallPath);
    // A module belongs in the folder of the software it extends, so a path holding its own title,
    // or a mere prompt, is replaced by a prompt to choose. Both prompts contain "选择", the mark by
    // which CheckPath refuses them as a folder.
    if (app.AppSoftType == QLatin1String("1") &&
        (app.InstallPath.contains(app.AppTitle) || app.InstallPath.contains(QStringLiteral("选择"))))
        edtPath->setText(app.AppDefPath.contains(QStringLiteral("选择"))
                             ? app.AppDefPath
                             : QStringLiteral("请选择需要安装“本模块”的软件目录..."));

    app.LoadAppLogo(*imgAppLogo);
    // Centres the logo between the title and the application's name. The title ends at 57 and the
    // name starts at 140, so the middle is 98 and a logo 64 high stands at 66.
    const int logoTop = (lblTitle->geometry().bottom() + lblAppTitle->y()) / 2 - imgAppLogo->height() / 2;
    imgAppLogo->move((lblSetp1Back->width() - imgAppLogo->width()) / 2, logoTop);
    imgAppStepStartLogo->setGeometry(0, 0, lblSetp1Back->width(), lblSetp1Back->height());
    const bool back = app.LoadImage(imgAppStepStartLogo, QStringLiteral("app_res"),
                                    app.Mode == TkvApp::mUninstall ? QStringLiteral("res_uninst_back_img")
                                                                   : QStringLiteral("res_inst_back_img"),
                                    false, false);
    // Without a picture that has really loaded, the plain coloured band stays in view.
    imgAppStepStartLogo->setVisible(back && imgAppStepStartLogo->Loaded());
    imgAppStepStartLogo->lower();
    lblSetp1Back->lower();
    // Comes after the logo has been loaded and placed, so that it has the last word on what is
    // shown.
    if (app.AppInstalUnshowAppTitle == QLatin1String("1")) {
        imgAppLogo->hide();
        lblAppTitle->hide();
        lblAppVersion->hide();
    }

    SetRunsEnabled(false);
    StartLoading();

    // Only noted here and applied by EndLoading. Whatever the setting says, the panel starts
    // closed for an uninstall and for software already installed.
    OptionAtStart = app.AppOptionExpanded == QLatin1String("1") && app.Mode != TkvApp::mUninstall && !aInstalled;
}

void TkvStartPage::SetRunsEnabled(bool aEnabled)
{
    for (TkvLabel *b : {btnStart, btnEdit, btnRepair, btnUnInstall})
        b->setEnabled(aEnabled);
}

// The link is visible only in the fresh install state, so its visibility serves as the test for
// that state; the page must therefore be on screen when this is called. With an empty text the
// link, its caption and the box all go.
void TkvStartPage::LoadAgreement()
{
    if (lblAgreement->isVisible()) {
        App().LoadAgreement();
        const bool has = !App().Agreement.isEmpty();
        lblAgreement->setVisible(has);
        lblReadAndOK->setVisible(has);
        chkAgreementOk.SetVisible(has);
    }
}

// Opens or closes the options by the latest wish: the one from Prepare, or that of a click made
// while the package was loading.
void TkvStartPage::EndLoading()
{
    lblOperDesc->hide();
    tmrLoading.stop();
    SetOptionVisible(OptionAtStart);
}

// The one place where the panel opens or closes, so that flag, window height, arrow and visibility
// change together.
void TkvStartPage::SetOptionVisible(bool aVisible)
{
    FOptionOpen = aVisible;
    // QRect::bottom() is the last pixel inside, hence the + 1. The option label stands at 352 and
    // is 24 high, so it ends at 375 and the panel starts at 381, 5 pixels below.
    pnlStepOption->move(0, lblOption->geometry().bottom() + 1 + 5);
    Wizard().FitHeight(aVisible ? pnlStepOption->height() : 0);
    if (aVisible) {
        lblOption->setText(QStringLiteral("∧ ") + T(QStringLiteral("IDS_CUSTOMOPTION")));
        // The disk is first asked when the panel is first opened. From then on edtPathChange keeps
        // the line up to date.
        if (!FDiskInfoOnce) {
            FDiskInfoOnce = true;
            ShowDiskInfo();
        }
    } else {
        lblOption->setText(QStringLiteral("∨ ") + T(QStringLiteral("IDS_CUSTOMOPTION")));
    }
    pnlStepOption->setVisible(aVisible);
}

void TkvStartPage::StartLoading()
{
    FDots = 0;
    lblOperDesc->setText(T(QStringLiteral("IDS_OUTPUTING,IDS_INSTALL,IDS_PACKAGE")) + QStringLiteral(",") +
                         T(QStringLiteral("IDS_PLEASEWAITING")));
    lblOperDesc->show();
    tmrLoading.start();
}

void TkvStartPage::tmrLoadingTimer()
{
    // Counts from 0 to 6 and starts again: seven texts at 500 ms each, a round of 3.5 seconds.
    FDots = FDots >= 6 ? 0 : FDots + 1;
    lblOperDesc->setText(T(QStringLiteral("IDS_OUTPUTING,IDS_INSTALL,IDS_PACKAGE")) + QStringLiteral(",") +
                         T(QStringLiteral("IDS_PLEASEWAITING")) + QString(FDots, QLatin1Char('.')));
}

void TkvStartPage::ShowDiskInfo()
{
    lblPathInfo->setText(diskInfoText(edtPath->text()));
}

// Before the first opening the info line cannot be seen, so changes of the path do not ask the
// disk.
void TkvStartPage::edtPathChange()
{
    if (FDiskInfoOnce)
        ShowDiskInfo();
}

void TkvStartPage::lblOptionClick()
{
    // The new state is also kept for EndLoading, which would otherwise undo a click made during
    // loading.
    OptionAtStart = !FOptionOpen;
    SetOptionVisible(OptionAtStart);
}

// The agreement takes effect through the enabled state of the start button; btnStartClick does not
// look at the box. The colour is set by hand to show that state, grey while the box is unticked.
void TkvStartPage::lblReadAndOKClick()
{
    chkAgreementOk.Toggle();
    const bool ok = chkAgreementOk.Ticked();
    btnStart->setEnabled(ok);
    if (KvSkin)
        btnStart->SetColor(ok ? KvSkin->Button_defBack : 0x00C0C0C0);
}

void TkvStartPage::lblAgreementClick()
{
    TkvLib::MsgBox(App().Agreement, lblAgreement->text());
}

void TkvStartPage::chkUninstDeepnessClick()
{
    chkUninstDeepness.Toggle();
}

QString TkvStartPage::DriveMapText()
{
    return QStringLiteral("C:\\ 即本机文件夹 ") + os::DriveRoot(QLatin1Char('C'));
}

// A chooser set on the window takes the place of the built-in folder dialog. Both get the same
// title and starting folder, and an empty answer leaves the field as it is.
void TkvStartPage::btnPathClick()
{
    const QString start = chooserStart(edtPath->text().trimmed());
    const QString title = T(QStringLiteral("IDS_SELECT,IDS_FOLDER"));
    const QString dir = Wizard().FolderChooser ? Wizard().FolderChooser(&Wizard(), title, start)
                                               : TkvFolderDialog::Choose(&Wizard(), title, start);
    if (dir.isEmpty())
        return;
    // The chooser answers in local spelling; the field keeps the Windows one the engine speaks.
    const QString path = os::WindowsSpelling(dir);
    // No Windows spelling means that the folder lies outside the mapped drives. The old path then
    // stays in the field, and the message tells where C: is.
    if (path.isEmpty()) {
        TkvLib::MsgBox(QStringLiteral("所选文件夹不在安装程序的盘符（C: 至 Z:）之内，不能安装到这里：") + dir +
                           QStringLiteral("\r\n") + DriveMapText(),
                       KMsgTitle);
        return;
    }
    edtPath->setText(path);
}

// Run by all four run buttons before anything is handed over. The tests go from the text alone to
// the drive, then to write access and free space, so each can rely on those before it. The first
// one to fail shows its own message and ends the check.
bool TkvStartPage::CheckPath()
{
    TkvApp &app = App();
    const QString path = edtPath->text().trimmed();
    if (path.isEmpty()) {
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHCANNOTNULL")), KMsgTitle);
        return false;
    }
    // Recognises a prompt standing in the field instead of a folder, in Chinese or in lower-case
    // English.
    const auto choose = [](const QString &t) {
        return t.contains(QStringLiteral("选择")) || t.contains(QLatin1String("select"));
    };
    // For a module, its own title in the path shows that the host software's folder has not been
    // chosen. An empty title is left out because every text contains the empty one.
    if (app.AppSoftType == QLatin1String("1") &&
        ((!app.AppTitle.isEmpty() && path.contains(app.AppTitle)) || choose(path))) {
        TkvLib::MsgBox(choose(app.AppDefPath) ? app.AppDefPath : T(QStringLiteral("IDS_MSG_INSTALLPATH_PLEASESELECT")),
                       KMsgTitle);
        return false;
    }
    // The drive with its backslash: "D:\" from "D:\Apps\X". The wait and the test for free space
    // both work on it.
    const QString root = path.left(3);
    if (!TkvLib::WaitDirExists(root, 10, 100)) {
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHCANNOTACCESS")) + QStringLiteral("\r\n") + root, KMsgTitle);
        return false;
    }
    const QString group = QStringLiteral("\\") + T(QStringLiteral("IDS_SETUPPATH_GROUP")) + QStringLiteral("\\");
    const int at = path.indexOf(group);
    // Tries the vendor's group folder if the path runs through one, else the drive's root. With a
    // group named Tools, D:\Tools\App is found at 2 and gives 2 + 7 = 9 characters, "D:\Tools\".
    const QString folder = at >= 0 ? path.left(at + group.size()) : root;
    const QString local = os::LocalPath(folder);
    if (local.isEmpty() || !TkvLib::CanMakeDir(folder)) {
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHCANNOTACCESS")), KMsgTitle);
        return false;
    }
    // The size of the installer's own file is the least room asked for; exactly that much still
    // passes. The module page works out the need of the chosen modules separately.
    if (TkvLib::GetDiskFree(root) < QFileInfo(QCoreApplication::applicationFilePath()).size()) {
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHINSUFFICIENTSPACE")), KMsgTitle);
        return false;
    }
    return true;
}

// Copies the page's fields into the wizard's choices. It has to run after CheckPath and before the
// run is chosen or started. The path is trimmed just as in CheckPath, so the folder tested is the
// folder taken.
void TkvStartPage::HandOver()
{
    TkvWizardChoices &c = Choices();
    c.InstallFolder = edtPath->text().trimmed();
    c.DesktopShortcut = chkCreateDeskIcon.Ticked();
    c.StartMenuShortcut = chkCreateStartmenu.Ticked();
    c.CompleteUninstall = chkUninstDeepness.Ticked();
}

// One button serves two runs: it uninstalls if the program was started in that mode and installs
// otherwise. The options panel is closed first, which gives the window its normal height back for
// the next page.
void TkvStartPage::btnStartClick()
{
    if (Wizard().Running() || !CheckPath())
        return;
    SetOptionVisible(false);
    HandOver();
    Wizard().ChooseRun(App().Mode == TkvApp::mUninstall ? TkvApp::mUninstall : TkvApp::mInstall);
}

void TkvStartPage::btnEditClick()
{
    if (Wizard().Running() || !CheckPath())
        return;
    HandOver();
    Wizard().ChooseRun(TkvApp::mChange);
}

// Goes to StartRun directly rather than through ChooseRun like the other three buttons, so it sets
// the mode itself beforehand.
void TkvStartPage::btnRepairClick()
{
    if (Wizard().Running() || !CheckPath())
        return;
    HandOver();
    App().Mode = TkvApp::mRepair;
    Wizard().StartRun(TkvApp::mRepair);
}

// Uninstall from the page of an installed program, where the mode is not yet uninstall; the wanted
// run is therefore passed on explicitly.
void TkvStartPage::btnUnInstallClick()
{
    if (Wizard().Running() || !CheckPath())
        return;
    HandOver();
    Wizard().ChooseRun(TkvApp::mUninstall);
}
} // namespace mirnel
