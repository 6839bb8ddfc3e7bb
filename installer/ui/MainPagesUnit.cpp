// The wizard window's pages as built, and their skin colours and captions.
#include "installer/ui/MainUnit.h"

#include <QApplication>

namespace mirnel {

using namespace mainunit;

// --- page building -----------------------------------------------------------------------------

void TMain::BuildStartPage()
{
    pnlStepStart = panel(this, QRect(1, 1, 518, 391));
    lblSetp1Back = band(pnlStepStart, 230, imgAppStepStartLogo);
    imgAppStepStartLogo->hide();
    lblTitle = label(pnlStepStart, QString(), QRect(0, 24, 518, 34), Qt::AlignCenter);
    setFontSize(lblTitle, 16);
    imgAppLogo = new TkvImageLabel(pnlStepStart);
    imgAppLogo->setGeometry(227, 66, 64, 64);
    lblAppTitle = label(pnlStepStart, QString(), QRect(0, 140, 518, 40), Qt::AlignCenter);
    setFontSize(lblAppTitle, 20, true);
    lblAppVersion = label(pnlStepStart, QString(), QRect(0, 184, 518, 24), Qt::AlignCenter);

    lblMinBack = label(pnlStepStart, QString(), QRect(458, 0, 30, 30));
    lblMin = label(pnlStepStart, QStringLiteral("—"), QRect(458, 0, 30, 30), Qt::AlignCenter);
    lblCloseBack = label(pnlStepStart, QString(), QRect(488, 0, 30, 30));
    lblClose = label(pnlStepStart, QStringLiteral("×"), QRect(488, 0, 30, 30), Qt::AlignCenter);
    setFontSize(lblClose, 14);
    for (TkvLabel *l : {lblMin, lblClose})
        l->setCursor(Qt::PointingHandCursor);
    connect(lblMin, &TkvLabel::Clicked, this, &TMain::lblMinClick);
    connect(lblClose, &TkvLabel::Clicked, this, &TMain::lblCloseClick);
    connect(lblMin, &TkvLabel::MouseEnter, this, [this] { lblMinBack->SetTransparent(false); });
    connect(lblMin, &TkvLabel::MouseLeave, this, [this] { lblMinBack->SetTransparent(true); });
    connect(lblClose, &TkvLabel::MouseEnter, this, [this] { lblCloseBack->SetTransparent(false); });
    connect(lblClose, &TkvLabel::MouseLeave, this, [this] { lblCloseBack->SetTransparent(true); });

    lblInstedInfo = label(pnlStepStart, QString(), QRect(20, 238, 478, 20), Qt::AlignCenter);
    lblSysRequire = label(pnlStepStart, QString(), QRect(20, 238, 478, 20), Qt::AlignCenter);
    btnStart = button(pnlStepStart, QString(), QRect(159, 266, 200, 44));
    btnEdit = button(pnlStepStart, QString(), QRect(39, 268, 130, 40));
    btnRepair = button(pnlStepStart, QString(), QRect(194, 268, 130, 40));
    btnUnInstall = button(pnlStepStart, QString(), QRect(349, 268, 130, 40));
    connect(btnStart, &TkvLabel::Clicked, this, &TMain::btnStartClick);
    connect(btnEdit, &TkvLabel::Clicked, this, &TMain::btnEditClick);
    connect(btnRepair, &TkvLabel::Clicked, this, &TMain::btnRepairClick);
    connect(btnUnInstall, &TkvLabel::Clicked, this, &TMain::btnUnInstallClick);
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
    for (TkvLabel *l : {chkAgreementOk.Chk, chkAgreementOk.In, lblReadAndOK})
        connect(l, &TkvLabel::Clicked, this, &TMain::lblReadAndOKClick);
    lblAgreement->setCursor(Qt::PointingHandCursor);
    connect(lblAgreement, &TkvLabel::Clicked, this, &TMain::lblAgreementClick);
    chkUninstDeepness = check(pnlStepStart, 20, 356);
    lblUninstDeepness = label(pnlStepStart, QString(), QRect(42, 352, 200, 24));
    for (TkvLabel *l : {chkUninstDeepness.Chk, chkUninstDeepness.In, lblUninstDeepness})
        connect(l, &TkvLabel::Clicked, this, &TMain::chkUninstDeepnessClick);
    lblOption = label(pnlStepStart, QString(), QRect(378, 352, 120, 24), Qt::AlignRight | Qt::AlignVCenter);
    lblOption->setCursor(Qt::PointingHandCursor);
    connect(lblOption, &TkvLabel::Clicked, this, &TMain::lblOptionClick);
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

    pnlStepOption = panel(pnlStepStart, QRect(0, 381, 518, 104));
    lblSetupPathLabel = label(pnlStepOption, QString(), QRect(20, 4, 300, 22));
    edtPath = new QLineEdit(pnlStepOption);
    edtPath->setGeometry(20, 28, 420, 28);
    btnPath = button(pnlStepOption, QStringLiteral("..."), QRect(446, 28, 52, 28));
    connect(btnPath, &TkvLabel::Clicked, this, &TMain::btnPathClick);
    connect(edtPath, &QLineEdit::textChanged, this, &TMain::edtPathChange);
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
}

// --- skin and captions -------------------------------------------------------------------------

void TMain::ApplySkinColors()
{
    if (!KvSkin)
        return;
    const TkvSkin &s = *KvSkin;
    setBackground(this, s.Form_back);
    for (QWidget *p : {pnlStepStart, pnlStepOption})
        setBackground(p, s.Form_font);
    // Texts on the white pages take the scheme's form colour; the bands carry white text.
    const auto text = [&](TkvLabel *l, TColor c) { l->SetFontColor(c); };
    for (TkvLabel *l : {lblSetp1Back})
        l->SetColor(s.Form_back);
    for (TkvLabel *l : {lblTitle, lblAppTitle, lblAppVersion, lblMin, lblClose})
        text(l, s.Form_font);
    for (TkvLabel *l : {lblSysRequire, lblOperDesc, lblInstedInfo, lblReadAndOK, lblUninstDeepness, lblSetupPathLabel,
                        lblPathInfo, lblDriveMap, lblCreateDeskIcon, lblCreateStartmenu})
        text(l, s.Form_back);
    for (TkvLabel *l : {lblAgreement, lblOption})
        text(l, s.Form_back);
    for (TkvLabel *b : {btnStart, btnEdit, btnRepair, btnUnInstall, btnPath})
        skinButton(b, s);
    // The minimise back is a shade of the band; the close back turns red like a window's.
    lblMinBack->SetColor(TkvSkin::AdjustColor(s.Form_back, 20));
    lblCloseBack->SetColor(0x002311E8);
    lblMinBack->SetTransparent(true);
    lblCloseBack->SetTransparent(true);
    std::vector<TkvCheck *> checks{&chkAgreementOk, &chkUninstDeepness, &chkCreateDeskIcon, &chkCreateStartmenu};
    for (TkvCheck *c : checks)
        skinCheck(*c, s);
    ItemsPage->ApplySkinColors(s);
    ConfigPage->ApplySkinColors(s);
    InstallPage->ApplySkinColors(s);
    FinishPage->ApplySkinColors(s);
}

void TMain::ApplyCaptions()
{
    lblTitle->setText(T(QStringLiteral("IDS_WELCOME")));
    lblReadAndOK->setText(T(QStringLiteral("IDS_READANDAGREEN")));
    lblAgreement->setText(QStringLiteral("《") + T(QStringLiteral("IDS_AGREEMENT")) + QStringLiteral("》"));
    lblOption->setText(QStringLiteral("∨ ") + T(QStringLiteral("IDS_CUSTOMOPTION")));
    lblUninstDeepness->setText(T(QStringLiteral("IDS_UNINSTALL_DEEPNESS")));
    lblSetupPathLabel->setText(T(QStringLiteral("IDS_SETUPPATH")));
    lblCreateDeskIcon->setText(T(QStringLiteral("IDS_CREATEDESKTOPICON")));
    lblCreateStartmenu->setText(T(QStringLiteral("IDS_CREATESTARTMENU")));
    ItemsPage->ApplyCaptions();
    ConfigPage->ApplyCaptions();
    FinishPage->ApplyCaptions();
}

} // namespace mirnel
