// The wizard window's pages as built, and their skin colours and captions.
#include "installer/ui/MainUnit.h"

#include <QApplication>

namespace mirnel {

namespace {

void setFontSize(QWidget *aWidget, int aPointSize, bool aBold = false)
{
    QFont f = aWidget->font();
    f.setPointSize(aPointSize);
    f.setBold(aBold);
    aWidget->setFont(f);
}

void setBackground(QWidget *aWidget, TColor aColor)
{
    QPalette p = aWidget->palette();
    p.setColor(QPalette::Window, KvQColor(aColor));
    aWidget->setPalette(p);
    aWidget->setAutoFillBackground(true);
}

QWidget *panel(QWidget *aParent, const QRect &aRect)
{
    auto *w = new QWidget(aParent);
    w->setGeometry(aRect);
    return w;
}

TkvLabel *label(QWidget *aParent, const QString &aText, const QRect &aRect,
                Qt::Alignment aAlign = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *l = new TkvLabel(aText, aParent);
    l->setGeometry(aRect);
    l->setAlignment(aAlign);
    return l;
}

// A page's coloured band across its top, and the picture of the band's size that may cover it.
TkvLabel *band(QWidget *aPage, int aHeight, TkvImageLabel *&aPicture)
{
    TkvLabel *back = label(aPage, QString(), QRect(0, 0, 518, aHeight));
    back->SetTransparent(false);
    aPicture = new TkvImageLabel(aPage);
    aPicture->setGeometry(back->geometry());
    return back;
}

} // namespace

// --- pictures and check items ------------------------------------------------------------------

TkvImageLabel::TkvImageLabel(QWidget *aParent)
    : QLabel(aParent)
{
    setScaledContents(true);
}

bool TkvImageLabel::LoadFile(const QString &aFile, bool /*aTransparent*/)
{
    QPixmap p;
    if (!p.load(aFile))
        return false;
    setPixmap(p);
    return true;
}

bool TkvImageLabel::LoadData(const QByteArray &aData, const char *aFormat)
{
    QPixmap p;
    if (!p.loadFromData(aData, aFormat) && !p.loadFromData(aData))
        return false;
    setPixmap(p);
    return true;
}

bool TkvCheck::Ticked() const
{
    return Chk->property("tag").toInt() == 1;
}

void TkvCheck::SetTicked(bool aTicked)
{
    Chk->setProperty("tag", aTicked ? 1 : 0);
    In->setVisible(!aTicked && Chk->isVisible());
}

void TkvCheck::SetVisible(bool aVisible)
{
    Chk->setVisible(aVisible);
    In->setVisible(aVisible && !Ticked());
}

void TkvCheck::MoveTo(int aLeft, int aTop)
{
    Chk->move(aLeft, aTop);
    In->move(aLeft + 2, aTop + 2);
}

// --- page building -----------------------------------------------------------------------------

TkvLabel *TMain::Button(QWidget *aParent, const QString &aText, const QRect &aRect)
{
    TkvLabel *b = label(aParent, aText, aRect, Qt::AlignCenter);
    b->setCursor(Qt::PointingHandCursor);
    b->SetTransparent(false);
    setFontSize(b, 11);
    WireButtonHover(b);
    return b;
}

void TMain::WireButtonHover(TkvLabel *aButton)
{
    connect(aButton, &TkvLabel::MouseEnter, this, [aButton] {
        if (aButton->isEnabled() && KvSkin) {
            aButton->SetColor(KvSkin->Button_moveBack);
            aButton->SetFontColor(KvSkin->Button_moveFont);
        }
    });
    connect(aButton, &TkvLabel::MouseLeave, this, [aButton] {
        if (aButton->isEnabled() && KvSkin) {
            aButton->SetColor(KvSkin->Button_defBack);
            aButton->SetFontColor(KvSkin->Button_defFont);
        }
    });
}

TkvCheck TMain::Check(QWidget *aParent, int aLeft, int aTop)
{
    TkvCheck c;
    c.Chk = label(aParent, QStringLiteral("√"), QRect(aLeft, aTop, 16, 16), Qt::AlignCenter);
    c.Chk->setCursor(Qt::PointingHandCursor);
    c.Chk->setFrameShape(QFrame::Box);
    c.In = label(aParent, QString(), QRect(aLeft + 2, aTop + 2, 12, 12));
    c.In->setCursor(Qt::PointingHandCursor);
    c.In->SetTransparent(false);
    c.SetTicked(false);
    connect(c.In, &TkvLabel::MouseEnter, this, [in = c.In] {
        if (KvSkin)
            in->SetColor(KvSkin->Button_exit_moveFont);
    });
    connect(c.In, &TkvLabel::MouseLeave, this, [in = c.In] {
        if (KvSkin)
            in->SetColor(KvSkin->Form_font);
    });
    return c;
}

// A hidden item of the module or finish list: its caption and check toggle it alike.
void TMain::CheckItem(QWidget *aParent, TkvLabel *&aLabel, TkvCheck &aCheck, const std::function<void()> &aClick)
{
    aLabel = label(aParent, QString(), QRect(0, 0, 190, 24));
    aLabel->setCursor(Qt::PointingHandCursor);
    aCheck = Check(aParent, 0, 4);
    for (TkvLabel *l : {aLabel, aCheck.Chk, aCheck.In})
        connect(l, &TkvLabel::Clicked, this, aClick);
    aLabel->hide();
    aCheck.SetVisible(false);
}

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
    btnStart = Button(pnlStepStart, QString(), QRect(159, 266, 200, 44));
    btnEdit = Button(pnlStepStart, QString(), QRect(39, 268, 130, 40));
    btnRepair = Button(pnlStepStart, QString(), QRect(194, 268, 130, 40));
    btnUnInstall = Button(pnlStepStart, QString(), QRect(349, 268, 130, 40));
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

    chkAgreementOk = Check(pnlStepStart, 20, 356);
    lblReadAndOK = label(pnlStepStart, QString(), QRect(42, 352, 72, 24));
    lblAgreement = label(pnlStepStart, QString(), QRect(114, 352, 120, 24));
    for (TkvLabel *l : {chkAgreementOk.Chk, chkAgreementOk.In, lblReadAndOK})
        connect(l, &TkvLabel::Clicked, this, &TMain::lblReadAndOKClick);
    lblAgreement->setCursor(Qt::PointingHandCursor);
    connect(lblAgreement, &TkvLabel::Clicked, this, &TMain::lblAgreementClick);
    chkUninstDeepness = Check(pnlStepStart, 20, 356);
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
    btnPath = Button(pnlStepOption, QStringLiteral("..."), QRect(446, 28, 52, 28));
    connect(btnPath, &TkvLabel::Clicked, this, &TMain::btnPathClick);
    connect(edtPath, &QLineEdit::textChanged, this, &TMain::edtPathChange);
    lblPathInfo = label(pnlStepOption, QString(), QRect(20, 60, 478, 22));
    // The paths are Windows paths of the installer's drive map.
    lblDriveMap = label(pnlStepOption, DriveMapText(), QRect(20, 82, 478, 20));
    lblDriveMap->setToolTip(DriveMapText());
    chkCreateDeskIcon = Check(pnlStepOption, 20, 86);
    lblCreateDeskIcon = label(pnlStepOption, QString(), QRect(42, 82, 150, 24));
    chkCreateStartmenu = Check(pnlStepOption, 200, 86);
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

void TMain::BuildItemsPage()
{
    pnlStepItems = panel(this, QRect(1, 1, 518, 391));
    lblItemTitle = label(pnlStepItems, QString(), QRect(0, 30, 518, 34), Qt::AlignCenter);
    setFontSize(lblItemTitle, 14);
    pnlItems = panel(pnlStepItems, QRect(20, 70, 478, 220));
    for (int i = 0; i < 5; ++i) {
        lblGroup[i] = label(pnlItems, QString(), QRect(26, 0, 200, 22));
        setFontSize(lblGroup[i], 9, true);
        lblGroup[i]->hide();
    }
    for (int i = 0; i < 10; ++i)
        CheckItem(pnlItems, lblItem[i], chkItem[i], [this, i] { lblItemClick(i); });
    lblItemsFileInfo1 = label(pnlStepItems, QString(), QRect(30, 298, 70, 20));
    lblItemsFileSize = label(pnlStepItems, QStringLiteral("0MB"), QRect(100, 298, 80, 20));
    lblItemsFileInfo2 = label(pnlStepItems, QString(), QRect(188, 298, 300, 20));
    lblItemsSetupPath = label(pnlStepItems, QString(), QRect(30, 318, 468, 20));
    btnItemsBack = Button(pnlStepItems, QString(), QRect(100, 342, 130, 40));
    btnItemsNext = Button(pnlStepItems, QString(), QRect(288, 342, 130, 40));
    connect(btnItemsBack, &TkvLabel::Clicked, this, &TMain::btnItemsBackClick);
    connect(btnItemsNext, &TkvLabel::Clicked, this, &TMain::btnItemsNextClick);
}

void TMain::BuildConfigPage()
{
    pnlStepConfig = panel(this, QRect(1, 1, 518, 391));
    lblICfgTitle = label(pnlStepConfig, QString(), QRect(0, 24, 518, 34), Qt::AlignCenter);
    setFontSize(lblICfgTitle, 14);
    pnlICfg = panel(pnlStepConfig, QRect(20, 64, 478, 262));
    lblICfgLabel = label(pnlICfg, QString(), QRect(10, 4, 458, 24));
    for (int i = 0; i < 6; ++i) {
        lblICfgItem[i] = label(pnlICfg, QString(), QRect(10, 36 + i * 37, 150, 28), Qt::AlignRight | Qt::AlignVCenter);
        edtICfgItem[i] = new QLineEdit(pnlICfg);
        edtICfgItem[i]->setGeometry(166, 36 + i * 37, 290, 28);
        if (i > 0)
            edtICfgItem[i]->setMaxLength(8);
    }
    btnICFGNext = Button(pnlStepConfig, QString(), QRect(194, 338, 130, 40));
    btnICFGBack = Button(pnlStepConfig, QString(), QRect(40, 338, 130, 40));
    btnICFGBack->hide();
    connect(btnICFGNext, &TkvLabel::Clicked, this, &TMain::btnICFGNextClick);
}

void TMain::BuildInstallPage()
{
    pnlStepInstall = panel(this, QRect(1, 1, 518, 391));
    lblInstallBack = band(pnlStepInstall, 300, imgSlider);
    lblInstTitle = label(pnlStepInstall, QString(), QRect(0, 128, 518, 44), Qt::AlignCenter);
    setFontSize(lblInstTitle, 20, true);
    PBarBack = label(pnlStepInstall, QString(), QRect(30, 330, 458, 8));
    PBarBack->SetTransparent(false);
    PBar = label(pnlStepInstall, QString(), QRect(30, 330, 0, 8));
    PBar->SetTransparent(false);
    PBarHint = label(pnlStepInstall, QStringLiteral("0 %"), QRect(440, 308, 48, 20), Qt::AlignRight | Qt::AlignVCenter);
    lblInstallState = label(pnlStepInstall, QString(), QRect(30, 346, 458, 22));
    FProgress.SetTextFormat(QStringLiteral("#0 %"));
    FProgress.Init(PBar, PBarBack, PBarHint);
}

void TMain::BuildFinishPage()
{
    pnlStepFinsh = panel(this, QRect(1, 1, 518, 391));
    lblFinishBack = band(pnlStepFinsh, 218, ImgStepFinshBackImg);
    ImgStepFinshBackImg->hide();
    lblFinishTitle = label(pnlStepFinsh, QString(), QRect(0, 40, 518, 38), Qt::AlignCenter);
    setFontSize(lblFinishTitle, 18, true);
    lblFinishAppVersion = label(pnlStepFinsh, QString(), QRect(0, 82, 518, 24), Qt::AlignCenter);
    lblFinishWord = label(pnlStepFinsh, QString(), QRect(20, 120, 478, 50), Qt::AlignCenter);
    lblFinishWord->setWordWrap(true);
    ImgIOSQRCode = new TkvImageLabel(pnlStepFinsh);
    ImgIOSQRCode->setGeometry(410, 226, 88, 88);
    ImgIOSQRCode->hide();
    lblIOSQRCode = label(pnlStepFinsh, QStringLiteral("扫码下载IOS版"), QRect(396, 314, 116, 20), Qt::AlignCenter);
    lblIOSQRCode->hide();
    pnlExecs = panel(pnlStepFinsh, QRect(0, 218, 518, 100));
    for (int i = 0; i < 10; ++i)
        CheckItem(pnlExecs, lblExec[i], chkExec[i], [this, i] { lblExecClick(i); });
    btnFinish = Button(pnlStepFinsh, QString(), QRect(159, 318, 200, 44));
    connect(btnFinish, &TkvLabel::Clicked, this, &TMain::btnFinishClick);
}

// --- skin and captions -------------------------------------------------------------------------

void TMain::ApplySkinColors()
{
    if (!KvSkin)
        return;
    const TkvSkin &s = *KvSkin;
    setBackground(this, s.Form_back);
    for (QWidget *p : {pnlStepStart, pnlStepItems, pnlStepConfig, pnlStepInstall, pnlStepFinsh, pnlStepOption,
                       pnlItems, pnlICfg, pnlExecs})
        setBackground(p, s.Form_font);
    // Texts on the white pages take the scheme's form colour; the bands carry white text.
    const auto text = [&](TkvLabel *l, TColor c) { l->SetFontColor(c); };
    for (TkvLabel *l : {lblSetp1Back, lblInstallBack, lblFinishBack})
        l->SetColor(s.Form_back);
    for (TkvLabel *l : {lblTitle, lblAppTitle, lblAppVersion, lblMin, lblClose, lblInstTitle, lblFinishTitle,
                        lblFinishAppVersion, lblFinishWord})
        text(l, s.Form_font);
    for (TkvLabel *l : {lblSysRequire, lblOperDesc, lblInstedInfo, lblReadAndOK, lblUninstDeepness, lblSetupPathLabel,
                        lblPathInfo, lblDriveMap, lblCreateDeskIcon, lblCreateStartmenu, lblItemTitle, lblItemsFileInfo1,
                        lblItemsFileSize, lblItemsFileInfo2, lblItemsSetupPath, lblICfgTitle, lblICfgLabel,
                        lblInstallState, PBarHint, lblIOSQRCode})
        text(l, s.Form_back);
    for (TkvLabel *l : lblGroup)
        text(l, s.Form_back);
    for (TkvLabel *l : lblItem)
        text(l, s.Form_back);
    for (TkvLabel *l : lblExec)
        text(l, s.Form_back);
    for (TkvLabel *l : lblICfgItem)
        text(l, s.Form_back);
    for (TkvLabel *l : {lblAgreement, lblOption})
        text(l, s.Form_back);
    for (TkvLabel *b : {btnStart, btnEdit, btnRepair, btnUnInstall, btnPath, btnItemsBack, btnItemsNext, btnICFGNext,
                        btnICFGBack, btnFinish}) {
        b->SetColor(s.Button_defBack);
        b->SetFontColor(s.Button_defFont);
    }
    PBarBack->SetColor(TkvSkin::AdjustColor(s.Form_back, 150));
    PBar->SetColor(s.Button_defBack);
    // The minimise back is a shade of the band; the close back turns red like a window's.
    lblMinBack->SetColor(TkvSkin::AdjustColor(s.Form_back, 20));
    lblCloseBack->SetColor(0x002311E8);
    lblMinBack->SetTransparent(true);
    lblCloseBack->SetTransparent(true);
    std::vector<TkvCheck *> checks{&chkAgreementOk, &chkUninstDeepness, &chkCreateDeskIcon, &chkCreateStartmenu};
    for (auto &c : chkItem)
        checks.push_back(&c);
    for (auto &c : chkExec)
        checks.push_back(&c);
    for (TkvCheck *c : checks) {
        c->Chk->SetFontColor(s.Form_back);
        c->Chk->setStyleSheet(QStringLiteral("border: 1px solid %1;").arg(KvQColor(s.Form_back).name()));
        c->In->SetColor(s.Form_font);
    }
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
    lblItemTitle->setText(F(QStringLiteral("IDS_PLEASESELECTITEM"), {T(QStringLiteral("IDS_INSTALL"))}));
    lblItemsFileInfo1->setText(T(QStringLiteral("IDS_ITEMNEEDDISKLABEL")));
    lblItemsFileInfo2->setText(F(QStringLiteral("IDS_ITEMNEEDDISK"), {Drive()}));
    btnItemsBack->setText(T(QStringLiteral("IDS_BUTTON_BACKSTEP")));
    btnItemsNext->setText(T(QStringLiteral("IDS_BUTTON_NEXTSTEP")));
    btnICFGNext->setText(T(QStringLiteral("IDS_BUTTON_NEXTSTEP")));
    btnICFGBack->setText(T(QStringLiteral("IDS_BUTTON_BACKSTEP")));
    btnFinish->setText(T(QStringLiteral("IDS_BUTTON_FINISH")));
    lblICfgTitle->setText(T(QStringLiteral("IDS_CONFIGTITLE")));
    lblICfgLabel->setText(T(QStringLiteral("IDS_PLEASECONFIG")));
}

} // namespace mirnel
