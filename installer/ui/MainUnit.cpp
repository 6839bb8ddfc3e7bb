#include "installer/ui/MainUnit.h"

#include "installer/kvFieldHelpers.h"
#include "installer/kvLangUtil.h"
#include "installer/kvWinVersionUtils.h"
#include "os/Drives.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIntValidator>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QStorageInfo>
#include <algorithm>
#include <cstdio>
#include <exception>

namespace mirnel {

namespace {

const QString KMsgTitle = QStringLiteral("消息");

QString setTag(const QString &aValue, const char *aName, const QString &aNew)
{
    return TkvLib::SetTagStr(aValue, QString::fromLatin1(aName) + QLatin1Char(':'), aNew);
}

QString head(const QString &aValue)
{
    return TkvLib::GetTagStr(aValue, QString());
}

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

// The byte length of a text in the ANSI code page (a Chinese character counts twice).
int ansiLength(const QString &aText)
{
    int n = 0;
    for (const QChar c : aText)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

QStringList sectionKeys(const TkvApp &aApp, const QString &aSection)
{
    QStringList keys;
    aApp.Ini()->ReadSection(aSection, keys);
    return keys;
}

// A chosen local folder in the drive map's Windows spelling; as it stands when no drive holds it.
QString windowsSpelling(const QString &aLocal)
{
    const QString dir = QDir::cleanPath(aLocal) + QLatin1Char('/');
    for (char c = 'C'; c <= 'Z'; ++c) {
        const QString root = os::DriveRoot(QLatin1Char(c));
        if (!root.isEmpty() && dir.startsWith(root))
            return QLatin1Char(c) + QStringLiteral(":\\") + dir.mid(root.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    return aLocal;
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
    BuildItemsPage();
    BuildConfigPage();
    BuildInstallPage();
    BuildFinishPage();
    for (QWidget *p : {pnlStepItems, pnlStepConfig, pnlStepInstall, pnlStepFinsh})
        p->hide();
    FPageWidget = pnlStepStart;

    tmrStart.setInterval(300);
    tmrLoading.setInterval(500);
    connect(&tmrStart, &QTimer::timeout, this, &TMain::tmrStartTimer);
    connect(&tmrLoading, &QTimer::timeout, this, &TMain::tmrLoadingTimer);
    connect(&tmrSlider, &QTimer::timeout, this, &TMain::tmrSliderTimer);
}

TMain::~TMain()
{
    // The unattended answers end with this window.
    if (FUnattendedAnswers)
        TkvLib::SetMsgBoxHandler(nullptr);
    tmrStart.stop();
    tmrLoading.stop();
    tmrSlider.stop();
}

QString TMain::T(const QString &aKeys) const
{
    return KvLang ? KvLang->GetText(aKeys) : aKeys;
}

QString TMain::F(const QString &aKeys, const QStringList &aArgs) const
{
    return KvLang ? KvLang->GetFmtText(aKeys, aArgs) : aKeys;
}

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
    lblSetp1Back = label(pnlStepStart, QString(), QRect(0, 0, 518, 230));
    lblSetp1Back->SetTransparent(false);
    imgAppStepStartLogo = new TkvImageLabel(pnlStepStart);
    imgAppStepStartLogo->setGeometry(lblSetp1Back->geometry());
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
    lblInstallBack = label(pnlStepInstall, QString(), QRect(0, 0, 518, 300));
    lblInstallBack->SetTransparent(false);
    imgSlider = new TkvImageLabel(pnlStepInstall);
    imgSlider->setGeometry(lblInstallBack->geometry());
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
    lblFinishBack = label(pnlStepFinsh, QString(), QRect(0, 0, 518, 218));
    lblFinishBack->SetTransparent(false);
    ImgStepFinshBackImg = new TkvImageLabel(pnlStepFinsh);
    ImgStepFinshBackImg->setGeometry(lblFinishBack->geometry());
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
                        lblPathInfo, lblCreateDeskIcon, lblCreateStartmenu, lblItemTitle, lblItemsFileInfo1,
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

// --- start -------------------------------------------------------------------------------------

void TMain::FormShow()
{
    TkvApp &app = App();
    ApplySkinColors();
    ApplyCaptions();
    tmrSlider.setInterval(std::max(300, app.AppInstalSliderImgtime));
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
    tmrSlider.stop();
    FSlideIndex = 1;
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
    pnlStepInstall->resize(pnlStepInstall->width(), height() - 2);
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

void TMain::btnPathClick()
{
    const QString start = os::LocalPath(edtPath->text().trimmed());
    const QString dir = QFileDialog::getExistingDirectory(this, T(QStringLiteral("IDS_SELECT,IDS_FOLDER")), start);
    if (dir.isEmpty())
        return;
    // The chooser answers in local spelling; the field keeps the Windows one the engine speaks.
    edtPath->setText(windowsSpelling(dir));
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
        RunFinishActions();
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

void TMain::btnStartClick()
{
    if (FRunning || !CheckPath())
        return;
    SetOptionVisible(false);
    if (FItemsNeeded)
        ShowItemsPage();
    else
        StartRun(App().Mode == TkvApp::mUninstall ? TkvApp::mUninstall : TkvApp::mInstall);
}

void TMain::btnEditClick()
{
    if (FRunning || !CheckPath())
        return;
    App().Mode = TkvApp::mChange;
    if (FItemsNeeded)
        ShowItemsPage();
    else
        StartRun(TkvApp::mChange);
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
    App().Mode = TkvApp::mUninstall;
    if (FItemsNeeded)
        ShowItemsPage();
    else
        StartRun(TkvApp::mUninstall);
}

// --- module page -------------------------------------------------------------------------------

QString TMain::ModeKey(int aMode) const
{
    switch (aMode) {
    case TkvApp::mChange:
        return QStringLiteral("IDS_CHANGE");
    case TkvApp::mRepair:
        return QStringLiteral("IDS_REPAIR");
    case TkvApp::mUninstall:
        return QStringLiteral("IDS_UNINSTALL");
    default:
        return QStringLiteral("IDS_INSTALL");
    }
}

void TMain::ShowItemsPage()
{
    TkvApp &app = App();
    const bool uninstall = app.Mode == TkvApp::mUninstall;
    for (TkvLabel *l : {lblItemsFileInfo1, lblItemsFileSize, lblItemsFileInfo2, lblItemsSetupPath})
        l->setVisible(!uninstall);
    lblItemTitle->setText(F(QStringLiteral("IDS_PLEASESELECTITEM"), {T(ModeKey(app.Mode))}));
    const QString folder = edtPath->text().trimmed();
    if (!app.PreparePath(folder)) {
        SetOptionVisible(true);
        TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHCANNOTACCESS")), T(QStringLiteral("IDS_DAILOG_MESSAGE")));
        return;
    }
    app.SetInstallPath(folder);
    SetOptionVisible(false);
    ShowPage(pnlStepItems, pgItems);
    LayoutModules();
    FItemsShown = true;
}

void TMain::LayoutModules()
{
    TkvApp &app = App();
    for (TkvLabel *g : lblGroup)
        g->hide();
    for (int i = 0; i < 10; ++i) {
        lblItem[i]->hide();
        lblItem[i]->setProperty("group", false);
        chkItem[i].SetVisible(false);
    }
    int items = 0, groups = 0, longest = 0;
    int rowOfCaption[5] = {};
    int rowOfItem[10] = {};
    int rows = 0;
    const auto place = [&](int aLine, bool aGrouped) {
        if (items >= 10)
            return;
        const QString value = detail::ValueOf(app.Modules[aLine]);
        lblItem[items]->setText(head(value));
        lblItem[items]->setToolTip(detail::KeyOf(app.Modules[aLine]));
        lblItem[items]->setProperty("line", aLine);
        lblItem[items]->setProperty("group", aGrouped);
        chkItem[items].SetTicked(FEngine->IsModuleInstalled(detail::KeyOf(app.Modules[aLine])));
        longest = std::max(longest, ansiLength(head(value)));
        rowOfItem[items] = rows++;
        ++items;
    };
    QString previous;
    for (int i = 0; i < app.Modules.size(); ++i) {
        const QString value = detail::ValueOf(app.Modules[i]);
        const QString group = detail::Tag(value, "item_group:");
        if (detail::Tag(value, "can_select:") != QLatin1String("1") || group.isEmpty())
            continue;
        if (group != previous && groups < 5) {
            lblGroup[groups]->setText(group);
            rowOfCaption[groups] = rows++;
            ++groups;
        }
        previous = group;
        place(i, true);
    }
    for (int i = 0; i < app.Modules.size(); ++i) {
        const QString value = detail::ValueOf(app.Modules[i]);
        if (detail::Tag(value, "can_select:") != QLatin1String("1")) {
            app.Modules[i] = detail::KeyOf(app.Modules[i]) + QLatin1Char('=') + setTag(value, "setup", QStringLiteral("1"));
            continue;
        }
        if (detail::Tag(value, "item_group:").isEmpty())
            place(i, false);
    }

    const bool oneColumn = items < 6 && (longest < 19 || items <= 4);
    const int itemRows = oneColumn ? items : (items >= 6 ? items / 2 + 1 : items);
    const int rowHeight = std::min(56, pnlItems->height() / std::max(1, itemRows + groups + 1));
    const int top0 = rowHeight / 2;
    const int oneLeft = (pnlItems->width() - 12 * longest) / 2;
    if (oneColumn) {
        for (int g = 0; g < groups; ++g) {
            lblGroup[g]->move(std::max(0, oneLeft + 10 - 36), top0 + rowOfCaption[g] * rowHeight);
            lblGroup[g]->show();
        }
        for (int i = 0; i < items; ++i) {
            const int left = std::max(24, oneLeft + (lblItem[i]->property("group").toBool() ? 10 : 0));
            const int top = top0 + rowOfItem[i] * rowHeight;
            lblItem[i]->setGeometry(left, top, pnlItems->width() - left, 22);
            chkItem[i].MoveTo(left - 24, top + 3);
        }
    } else {
        // Two columns: captions on rows of their own, items left and right in turn.
        int row = 0, column = 0, g = 0;
        for (int i = 0; i < items; ++i) {
            while (g < groups && rowOfCaption[g] < rowOfItem[i]) {
                if (column == 1) {
                    column = 0;
                    ++row;
                }
                lblGroup[g]->move(26, top0 + row * rowHeight);
                lblGroup[g]->show();
                ++row;
                ++g;
            }
            const int left = column == 0 ? (lblItem[i]->property("group").toBool() ? 70 : 60) : 280;
            const int top = top0 + row * rowHeight;
            lblItem[i]->setGeometry(left, top, 190, 22);
            chkItem[i].MoveTo(left - 24, top + 3);
            if (++column == 2) {
                column = 0;
                ++row;
            }
        }
    }
    for (int i = 0; i < items; ++i) {
        lblItem[i]->show();
        chkItem[i].SetVisible(true);
    }
    UpdateNeededSize();
}

void TMain::lblItemClick(int aIndex)
{
    chkItem[aIndex].Toggle();
    UpdateNeededSize();
}

void TMain::UpdateNeededSize()
{
    TkvApp &app = App();
    QStringList modules;
    for (const QString &line : app.Modules)
        if (detail::Tag(detail::ValueOf(line), "can_select:") != QLatin1String("1"))
            modules << detail::KeyOf(line);
    for (int i = 0; i < 10; ++i)
        if (lblItem[i]->isVisible() && chkItem[i].Ticked())
            modules << detail::KeyOf(app.Modules.value(lblItem[i]->property("line").toInt()));
    QStringList groups;
    qint64 size = 0;
    for (const QString &module : modules)
        for (const QString &key : sectionKeys(app, module + QStringLiteral("_filegroup"))) {
            const QString id = detail::Tag(app.Ini()->ReadString(module + QStringLiteral("_filegroup"), key, QString()), "group_id:");
            if (id.isEmpty() || groups.contains(id))
                continue;
            groups << id;
            size += detail::Tag(app.Ini()->ReadString(QStringLiteral("file_group"), id, QString()), "filesize:").toLongLong();
        }
    lblItemsFileSize->setText(size > 0 ? TkvLib::ConvertBytes(QStringLiteral("#0.00"), size) : QStringLiteral("0MB"));
    lblItemsFileSize->adjustSize();
    lblItemsFileInfo2->setText(F(QStringLiteral("IDS_ITEMNEEDDISK"), {Drive()}));
    lblItemsFileInfo2->move(lblItemsFileSize->geometry().right() + 1 + 8, lblItemsFileInfo2->y());
    lblItemsSetupPath->setText(DiskInfoText() + QStringLiteral("(") + edtPath->text() + QStringLiteral(")"));
}

// The [module] line's setup field, in the engine's list and in its configuration.
void TMain::SetModuleSetup(int aLine, bool aSetup)
{
    TkvApp &app = App();
    const QString name = detail::KeyOf(app.Modules[aLine]);
    const QString value = setTag(detail::ValueOf(app.Modules[aLine]), "setup", aSetup ? QStringLiteral("1") : QStringLiteral("0"));
    app.Modules[aLine] = name + QLatin1Char('=') + value;
    app.Ini()->WriteString(QStringLiteral("module"), name, value);
}

int TMain::ApplyModuleSelection()
{
    int shown = 0;
    for (int i = 0; i < 10; ++i) {
        if (lblItem[i]->isHidden())
            continue;
        SetModuleSetup(lblItem[i]->property("line").toInt(), chkItem[i].Ticked());
        ++shown;
    }
    return shown;
}

void TMain::btnItemsBackClick()
{
    FItemsShown = false;
    ShowStartPage();
}

void TMain::btnItemsNextClick()
{
    StartRun(App().Mode);
}

// --- runs --------------------------------------------------------------------------------------

void TMain::StartRun(int aMode)
{
    if (FRunning)
        return;
    TkvApp &app = App();
    const QString failText = T(ModeKey(aMode) + QStringLiteral(",IDS_FIALED"));
    if (aMode == TkvApp::mInstall) {
        if (!app.AppSysRequire.isEmpty()) {
            const QString kind = TkvLib::GetWinVerName();
            const QStringList kinds = app.AppSysRequire.split(QLatin1Char(','), Qt::SkipEmptyParts);
            const bool fits = std::any_of(kinds.cbegin(), kinds.cend(), [&](const QString &k) {
                return k.trimmed().compare(kind, Qt::CaseInsensitive) == 0;
            });
            if (!fits && TkvLib::MsgQuery(T(QStringLiteral("IDS_MSG_INSTALLSYSREQUIRE")) + QStringLiteral("\r\n") +
                                              T(QStringLiteral("IDS_CURRSYSTEM")) + QStringLiteral("：") + kind +
                                              QStringLiteral("\r\n") + T(QStringLiteral("IDS_SYSREQUIRE")) +
                                              QStringLiteral("：") + app.AppSysRequire,
                                          T(QStringLiteral("IDS_DAILOG_QUERY"))) != TkvLib::IDYES)
                return;
        }
        const QString folder = edtPath->text().trimmed();
        if (!app.PreparePath(folder)) {
            SetOptionVisible(true);
            TkvLib::MsgBox(T(QStringLiteral("IDS_MSG_INSTALLPATHCANNOTACCESS")), T(QStringLiteral("IDS_DAILOG_MESSAGE")));
            return;
        }
        app.SetInstallPath(folder);
    }
    if (FItemsShown) {
        if (ApplyModuleSelection() == 0) {
            TkvLib::MsgBox(F(QStringLiteral("IDS_PLEASESELECTITEM"), {T(ModeKey(aMode))}),
                           T(QStringLiteral("IDS_DAILOG_MESSAGE")));
            return;
        }
    } else if (aMode == TkvApp::mRepair) {
        // Repair puts back what is recorded; the always-installed modules come along.
        for (int i = 0; i < app.Modules.size(); ++i)
            SetModuleSetup(i, detail::Tag(detail::ValueOf(app.Modules[i]), "can_select:") != QLatin1String("1") ||
                                  FEngine->IsModuleInstalled(detail::KeyOf(app.Modules[i])));
    }
    app.Mode = aMode;
    if (aMode != TkvApp::mUninstall)
        FEngine->LoadConfigItems();
    SetOptionVisible(false);

    // Progress page.
    lblInstTitle->setText(app.AppTitle);
    lblInstTitle->setVisible(app.AppInstalSliderUnshowAppTitle != QLatin1String("1"));
    ShowPage(pnlStepInstall, pgInstall);
    lblClose->setEnabled(false);
    FSlideCount = sectionKeys(app, app.SlideSection()).size();
    FSlideIndex = 1;
    FSlideShown = 0;
    ShowSlide();
    tmrSlider.start();
    lblInstallState->clear();
    FProgress.SetMax(100);
    FProgress.SetPosition(0);
    app.OnStatus = [this](const QString &aText) { lblInstallState->setText(aText); };
    FEngine->SetProgressSink([this](int aPosition, int aMax) {
        FProgress.SetMax(std::max(1, aMax));
        FProgress.SetPosition(aPosition);
    });
    FEngine->SetShortcutOptions(chkCreateDeskIcon.Ticked(), chkCreateStartmenu.Ticked());

    FRunning = true;
    QString erro;
    bool ok = false;
    bool raised = false;
    try {
        ok = FEngine->Run(aMode, erro);
    } catch (const std::exception &e) {
        raised = true;
        erro = QString::fromUtf8(e.what());
    } catch (...) {
        raised = true;
        erro = QStringLiteral("未知错误");
    }
    FRunning = false;
    app.OnStatus = nullptr;
    FEngine->SetProgressSink(nullptr);
    lblClose->setEnabled(true);

    if (raised) {
        TkvLib::MsgBox(failText + QStringLiteral(":") + erro, KMsgTitle);
        ShowStartPage();
        return;
    }
    if (aMode == TkvApp::mInstall) {
        if (!ok) {
            TkvLib::MsgBox(failText + QStringLiteral(":") + erro, T(QStringLiteral("IDS_DAILOG_MESSAGE")));
            ShowStartPage();
        } else if (FEngine->IsUpdateMode()) {
            ShowFinishPage();
        } else {
            ShowConfigOrFinish();
        }
        return;
    }
    if (ok) {
        ShowFinishPage();
        return;
    }
    TkvLib::MsgBox(failText + QStringLiteral(":") + erro, KMsgTitle);
    if (aMode == TkvApp::mUninstall)
        close();
    else
        ShowStartPage();
}

void TMain::tmrSliderTimer()
{
    FSlideIndex = FSlideIndex >= FSlideCount ? 1 : FSlideIndex + 1;
    ShowSlide();
}

void TMain::ShowSlide()
{
    if (FSlideIndex == FSlideShown)
        return;
    TkvApp &app = App();
    if (app.LoadImage(imgSlider, app.SlideSection(), app.SlideKey(FSlideIndex), true, false) && imgSlider->Loaded()) {
        lblInstallBack->SetTransparent(true);
        imgSlider->show();
        FSlideShown = FSlideIndex;
    } else {
        FSlideIndex = 1;
    }
    lblInstTitle->raise();
}

// --- configuration pages -----------------------------------------------------------------------

void TMain::ShowConfigOrFinish()
{
    if (!ShowConfigPage()) {
        FEngine->WriteHiddenConfigItems();
        ShowFinishPage();
    }
}

bool TMain::ShowConfigPage()
{
    TkvApp &app = App();
    for (int i = 0; i < 6; ++i) {
        lblICfgItem[i]->hide();
        edtICfgItem[i]->hide();
        edtICfgItem[i]->clear();
        FConfigNames[i].clear();
        FConfigValues[i].clear();
    }
    QString name, value;
    if (!FEngine->NextConfigPage(name, value))
        return false;
    const QString module = detail::Tag(name, "item:");
    const QString title = detail::Tag(name, "itemtitle:");
    lblICfgTitle->setText(T(QStringLiteral("IDS_CONFIGTITLE")) + title);
    lblICfgLabel->setText(T(QStringLiteral("IDS_PLEASE,IDS_CONFIG")) + title + T(QStringLiteral("IDS_PARAMS")) +
                          QStringLiteral(":"));
    for (int i = 0; i < 6; ++i) {
        if (i > 0 && !FEngine->NextConfigItemOf(module, name, value))
            break;
        lblICfgItem[i]->setText(app.ExpandAppMacros(detail::Tag(value, "cfg_title:")) + QStringLiteral("："));
        QString def = detail::Tag(value, "cfg_value:");
        if (def.contains(QLatin1String("_path>")))
            def = app.ExpandPathMacros(def);
        QString shown;
        FEngine->ReadConfigItem(value, def, shown);
        edtICfgItem[i]->setText(shown);
        edtICfgItem[i]->setProperty("tag", detail::Tag(value, "value_type:").toInt());
        edtICfgItem[i]->setValidator(detail::Tag(value, "value_type:") == QLatin1String("1")
                                         ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")),
                                                                           edtICfgItem[i])
                                         : nullptr);
        lblICfgItem[i]->show();
        edtICfgItem[i]->show();
        FConfigNames[i] = name;
        FConfigValues[i] = value;
    }
    ShowPage(pnlStepConfig, pgConfig);
    return true;
}

void TMain::btnICFGNextClick()
{
    for (int i = 0; i < 6; ++i) {
        if (edtICfgItem[i]->isHidden())
            continue;
        if (edtICfgItem[i]->text().isEmpty()) {
            TkvLib::MsgBox(T(QStringLiteral("IDS_PLEASE,IDS_INPUT")) + lblICfgItem[i]->text().section(QStringLiteral("："), 0, 0) +
                               T(QStringLiteral("IDS_PARAMS")) + QStringLiteral("！"),
                           T(QStringLiteral("IDS_DAILOG_MESSAGE")));
            edtICfgItem[i]->setFocus();
            return;
        }
        FEngine->WriteConfigItem(FConfigValues[i], edtICfgItem[i]->text());
    }
    ShowConfigOrFinish();
}

// --- finish page -------------------------------------------------------------------------------

int TMain::CountFinishTasks()
{
    const QStringList tasks = FEngine->LoadFinishTasks(App().Mode);
    return int(std::count_if(tasks.cbegin(), tasks.cend(),
                             [](const QString &t) { return detail::Tag(detail::ValueOf(t), "is_can_select:") == QLatin1String("1"); }));
}

void TMain::ShowFinishPage()
{
    TkvApp &app = App();
    const int mode = app.Mode;
    const bool update = FEngine->IsUpdateMode();
    lblFinishTitle->setText(T(ModeKey(mode)) + T(QStringLiteral("IDS_SUCCESS")));
    lblFinishWord->setText(mode == TkvApp::mUninstall ? app.AppUnInstWord : app.AppInstWord);
    lblFinishAppVersion->setText(app.AppTitle + QLatin1Char(' ') + app.AppVersion);
    tmrSlider.stop();
    const bool maintenance = mode == TkvApp::mChange || mode == TkvApp::mRepair;
    const bool tasks = !maintenance && !update && CountFinishTasks() > 0;
    pnlExecs->setVisible(tasks);

    const int w = 518;
    const auto band = [&](int aHeight) {
        lblFinishBack->setGeometry(0, 0, w, aHeight);
        ImgStepFinshBackImg->setGeometry(0, 0, w, aHeight);
    };
    const auto wordAt = [&](int aCentre) {
        lblFinishWord->move(lblFinishWord->x(), aCentre - lblFinishWord->height() / 2);
        lblFinishWord->show();
    };
    // Title and version sit on the band above the word; a low band leaves room for the word only.
    const auto compact = [&](bool aCompact) {
        lblFinishTitle->move(0, aCompact ? 2 : 36);
        lblFinishAppVersion->setVisible(!aCompact);
    };
    const auto plainLayout = [&] {
        ImgStepFinshBackImg->hide();
        if (tasks) {
            band(80);
            compact(true);
            wordAt(38 + 14);
            btnFinish->move(btnFinish->x(), maintenance ? 275 : 318);
            pnlExecs->setGeometry(0, 100, w, btnFinish->y() - 100);
        } else {
            band(218);
            compact(false);
            wordAt(95 + 60);
            btnFinish->move(btnFinish->x(), 300);
        }
    };
    ImgIOSQRCode->hide();
    lblIOSQRCode->hide();
    if (mode == TkvApp::mUninstall) {
        if (app.LoadImage(ImgStepFinshBackImg, QStringLiteral("app_res"), QStringLiteral("res_uninsted_back_img"), true, false)) {
            band(218);
            ImgStepFinshBackImg->show();
            btnFinish->move(btnFinish->x(), 318);
            lblFinishWord->hide();
            if (tasks)
                pnlExecs->setGeometry(0, 218, w, 100);
        } else {
            plainLayout();
        }
    } else {
        btnFinish->move(btnFinish->x(), maintenance ? 275 : 318);
        const bool back = app.LoadImage(ImgStepFinshBackImg, QStringLiteral("app_res"), QStringLiteral("res_insted_back_img"), true, false);
        const bool code = app.LoadImage(ImgIOSQRCode, QStringLiteral("app_res"), QStringLiteral("res_down_qrcode_ios"), true, false);
        if (code) {
            band(218);
            ImgStepFinshBackImg->setVisible(back);
            pnlExecs->setGeometry(0, 218, w - 120, btnFinish->y() - 218);
            ImgIOSQRCode->show();
            lblIOSQRCode->show();
            lblFinishWord->hide();
        } else {
            plainLayout();
        }
    }
    ImgStepFinshBackImg->stackUnder(lblFinishTitle);
    lblFinishBack->stackUnder(ImgStepFinshBackImg);
    ShowPage(pnlStepFinsh, pgFinish);
    if (!update && (mode == TkvApp::mInstall || mode == TkvApp::mUninstall))
        ShowFinishTasks();
}

void TMain::ShowFinishTasks()
{
    const QStringList tasks = FEngine->LoadFinishTasks(App().Mode);
    int items = 0, longest = 0;
    for (int i = 0; i < 10; ++i) {
        lblExec[i]->hide();
        chkExec[i].SetVisible(false);
    }
    for (const QString &t : tasks) {
        const QString value = detail::ValueOf(t);
        if (detail::Tag(value, "is_can_select:") != QLatin1String("1") || items >= 10)
            continue;
        lblExec[items]->setText(detail::Tag(value, "exec_name:"));
        lblExec[items]->setToolTip(detail::KeyOf(t));
        chkExec[items].SetTicked(detail::Tag(value, "is_def_select:") == QLatin1String("1"));
        longest = std::max(longest, TkvLib::GetCharCount(lblExec[items]->text()));
        ++items;
    }
    const int rows = items;
    const bool two = (longest > 8 && items > 4) || pnlExecs->height() < rows * 37;
    const int columnRows = two ? (items + 1) / 2 : items;
    const int top0 = std::max(4, (pnlExecs->height() - columnRows * 35) / 2);
    const int oneLeft = (pnlExecs->width() - 12 * std::max(longest, 1) - 24) / 2 + 24;
    for (int i = 0; i < items; ++i) {
        const int left = two ? (i % 2 == 0 ? 102 : 310) : oneLeft;
        const int top = top0 + (two ? i / 2 : i) * 35;
        lblExec[i]->setGeometry(left, top, 200, 24);
        chkExec[i].MoveTo(left - 24, top + 4);
        lblExec[i]->show();
        chkExec[i].SetVisible(true);
    }
}

void TMain::lblExecClick(int aIndex)
{
    chkExec[aIndex].Toggle();
}

void TMain::ApplyFinishTaskSelection()
{
    for (int i = 0; i < 10; ++i)
        if (lblExec[i]->isVisible())
            FEngine->SelectFinishTask(lblExec[i]->toolTip(), chkExec[i].Ticked());
}

void TMain::RunFinishActions()
{
    if (FFinishing)
        return;
    FFinishing = true;
    btnFinish->setEnabled(false);
    const int mode = App().Mode;
    FEngine->LoadFinishTasks(mode);
    if (pnlExecs->isVisible())
        ApplyFinishTaskSelection();
    FEngine->RunFinishTasks(mode);
    if (FEngine->IsUpdateMode() && (mode == TkvApp::mChange || mode == TkvApp::mRepair))
        FEngine->RestartUpgradeService();
    if (mode == TkvApp::mUninstall && FStartedAsUninstaller)
        FEngine->SelfDelete(chkUninstDeepness.Ticked());
    btnFinish->setEnabled(true);
}

void TMain::btnFinishClick()
{
    RunFinishActions();
    close();
}

// --- unattended runs ---------------------------------------------------------------------------

bool TUnattended::Parse(const QStringList &aArgs, TUnattended &aResult, QString &aErro)
{
    static const QStringList modes = {QStringLiteral("install"), QStringLiteral("change"), QStringLiteral("repair"),
                                      QStringLiteral("uninstall")};
    aResult = TUnattended();
    if (aArgs.size() < 2 || aArgs.at(0) != QLatin1String("--unattended") || !modes.contains(aArgs.at(1))) {
        aErro = QStringLiteral("usage: --unattended install|change|repair|uninstall [--select <module>=0|1]... [--complete]");
        return false;
    }
    aResult.Mode = int(modes.indexOf(aArgs.at(1)));
    for (int i = 2; i < aArgs.size(); ++i) {
        const QString &a = aArgs.at(i);
        if (a == QLatin1String("--complete")) {
            aResult.Complete = true;
        } else if (a == QLatin1String("--select") && i + 1 < aArgs.size() &&
                   QRegularExpression(QStringLiteral("^[^=]+=[01]$")).match(aArgs.at(i + 1)).hasMatch()) {
            const QString v = aArgs.at(++i);
            aResult.Modules << qMakePair(v.section(QLatin1Char('='), 0, 0), v.endsWith(QLatin1Char('1')));
        } else {
            aErro = QStringLiteral("unknown argument: ") + a;
            return false;
        }
    }
    return true;
}

void TMain::SetUnattended(const TUnattended &aRun)
{
    FUnattended = aRun;
    FUnattendedAnswers = true;
    // Nobody is there to answer: a box is written to standard error, a question answered No.
    TkvLib::SetMsgBoxHandler([this](const QString &aText, const QString &aCaption, int aFlags) {
        FUnattendedBox = aCaption + QStringLiteral("：") + aText;
        std::fprintf(stderr, "Mirnel: %s\n", FUnattendedBox.toUtf8().constData());
        return (aFlags & 0x0F) == 0 ? 1 : TkvLib::IDNO;
    });
}

void TMain::EndUnattended(int aCode, const QString &aWhy)
{
    if (aCode != 0)
        std::fprintf(stderr, "Mirnel: %s\n", (aWhy.isEmpty() ? FUnattendedBox : aWhy).toUtf8().constData());
    FUnattended.reset();
    close();
    QCoreApplication::exit(aCode);
}

void TMain::RunUnattended()
{
    if (!FUnattended)
        return;
    const TUnattended run = *FUnattended;
    TkvLabel *button = nullptr;
    switch (run.Mode) {
    case TkvApp::mInstall:
        button = FStartedAsUninstaller ? nullptr : btnStart;
        break;
    case TkvApp::mChange:
        button = btnEdit;
        break;
    case TkvApp::mRepair:
        button = btnRepair;
        break;
    default:
        button = FStartedAsUninstaller ? btnStart : btnUnInstall;
        break;
    }
    if (!button || button->isHidden() || !button->isEnabled()) {
        EndUnattended(1, QStringLiteral("this run is not offered here: ") + QString::number(run.Mode));
        return;
    }
    if (FStartedAsUninstaller && !chkUninstDeepness.Chk->isHidden())
        chkUninstDeepness.SetTicked(run.Complete);
    FUnattendedBox.clear();
    if (button == btnStart)
        btnStartClick();
    else if (button == btnEdit)
        btnEditClick();
    else if (button == btnRepair)
        btnRepairClick();
    else
        btnUnInstallClick();
    if (FPage == pgItems) {
        for (const auto &m : run.Modules) {
            int i = 0;
            while (i < 10 && (lblItem[i]->isHidden() || lblItem[i]->toolTip().compare(m.first, Qt::CaseInsensitive) != 0))
                ++i;
            if (i == 10) {
                EndUnattended(1, QStringLiteral("no such module on the module page: ") + m.first);
                return;
            }
            chkItem[i].SetTicked(m.second);
        }
        btnItemsNextClick();
    }
    // The configuration pages keep what they show.
    while (FPage == pgConfig) {
        const QString before = lblICfgTitle->text() + lblICfgItem[0]->text();
        btnICFGNextClick();
        if (FPage == pgConfig && lblICfgTitle->text() + lblICfgItem[0]->text() == before) {
            EndUnattended(1, QString());
            return;
        }
    }
    if (FPage != pgFinish) {
        EndUnattended(1, QString());
        return;
    }
    btnFinishClick();
    EndUnattended(0, QString());
}

} // namespace mirnel
