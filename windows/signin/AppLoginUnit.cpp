/*
 * Builds the sign-in window and connects its controls to the application service. Showing it fills
 * the fields from the saved settings; the sign-in button then hands the typed account to a
 * TAppLoginSeq, whose callbacks write hints, save the account and refresh the title while the
 * sequence runs inside the click handler. A successful run sets the form result to 1 and closes
 * the window, and a failed one leaves it open with the last hint on view. AppVar, the shared
 * application state, may be null, so the code here checks it before use.
 */
#include "windows/signin/AppLoginUnit.h"

#include "foundation/KvLibUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "sync/AppVariableUtil.h"
#include "windows/listview/KvPicturesUtil.h"
#include "windows/main/AppFlowUnit.h"
#include "windows/signin/AppConfigUnit.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QUrl>

namespace vantora {

namespace {
constexpr TColor KHintOrange = 33023;

// The label belongs to aParent, which deletes it. Captions end at x = 140, just left of the fields
// at 145, and share their height of 32, so centred text lines up with the input.
QLabel *Caption(const QString &aText, QWidget *aParent, int aLeft, int aTop)
{
    auto *l = new QLabel(aText, aParent);
    l->setGeometry(aLeft, aTop, 90, 32);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}
} // namespace

// Both references are kept, so the service and the clock must outlive the window; the destructor
// still calls the service.
TAppLogin::TAppLogin(IAppWindowsService &aService, const os::Clock &aClock, QWidget *aParent)
    : TBaseForm(aParent)
    , FService(aService)
    , FClock(aClock)
{
    setObjectName(QStringLiteral("AppLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    SetClientSize(502, 486);

    imgLogo = NewControl<QLabel>(pnlBack, "imgLogo", {0, 0, 502, 220});
    WireDrag(imgLogo);
    // The banner covers the top 220 pixels, including the title and the close label. Without this
    // stacking it would hide them and take their clicks.
    imgLogo->lower();
    lblTitle->raise();
    lblClose->raise();

    lblHint = NewControl<TKvLabel>(pnlBack, "lblHint", {30, 226, 442, 40}, QStringLiteral("消息提示..."));
    lblHint->setAlignment(Qt::AlignCenter);
    lblHint->setWordWrap(true);
    lblHint->SetFontColor(KHintOrange);

    Caption(QStringLiteral("企业帐号："), pnlBack, 50, 272);
    edtSoftId = NewControl<QLineEdit>(pnlBack, "edtSoftId", {145, 272, 290, 32});
    // Digits only, also when pasted.
    edtSoftId->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edtSoftId));
    Caption(QStringLiteral("登录密码："), pnlBack, 50, 314);
    edtPwd = NewControl<QLineEdit>(pnlBack, "edtPwd", {145, 314, 290, 32});
    edtPwd->setEchoMode(QLineEdit::Password);
    Caption(QStringLiteral("软件帐套："), pnlBack, 50, 352);
    lblSoftVer = NewControl<QLabel>(pnlBack, "lblSoftVer", {145, 352, 290, 32});

    chkSavePwd = NewControl<QCheckBox>(pnlBack, "chkSavePwd", {145, 384, 140, 26}, QStringLiteral("记住帐号密码"));
    chkAutoStart =
        NewControl<QCheckBox>(pnlBack, "chkAutoStart", {295, 384, 150, 26}, QStringLiteral("随系统自动启动"));
    // The toggled signal also fires when code changes the box, which LoadAccount relies on and
    // chkAutoStartClick has to block when it puts the box back.
    connect(chkAutoStart, &QCheckBox::toggled, this, [this] { chkAutoStartClick(); });

    lblOK = NewLabelButton(pnlBack, "lblOK", QStringLiteral("登录"), QRect(145, 416, 150, 38));
    lblAuthor = NewLabelButton(pnlBack, "lblAuthor", QStringLiteral("网店授权"), QRect(305, 416, 62, 38));
    lblConfig = NewLabelButton(pnlBack, "lblConfig", QStringLiteral("设置账套"), QRect(373, 416, 62, 38));
    QFont small = lblAuthor->font();
    small.setPixelSize(13);
    lblAuthor->setFont(small);
    lblConfig->setFont(small);
    connect(lblOK, &TKvLabel::Clicked, this, &TAppLogin::lblOKClick);
    connect(lblAuthor, &TKvLabel::Clicked, this, &TAppLogin::lblAuthorClick);
    connect(lblConfig, &TKvLabel::Clicked, this, &TAppLogin::lblConfigClick);

    const auto link = [this](const QString &aText, const char *aName, const QRect &aRect, Qt::Alignment aAlign) {
        auto *l = NewControl<TKvLabel>(pnlBack, aName, aRect, aText);
        l->setAlignment(aAlign | Qt::AlignVCenter);
        WireLink(l);
        return l;
    };
    lblShopHome = link(QString(), "lblShopHome", QRect(20, 458, 150, 24), Qt::AlignLeft);
    lblKvShopHome = link(QStringLiteral("Kavoro电商平台"), "lblKvShopHome", QRect(176, 458, 150, 24), Qt::AlignHCenter);
    lblHelp = link(QStringLiteral("软件怎么用？"), "lblHelp", QRect(332, 458, 150, 24), Qt::AlignRight);
    connect(lblShopHome, &TKvLabel::Clicked, this, &TAppLogin::lblShopHomeClick);
    connect(lblKvShopHome, &TKvLabel::Clicked, this, &TAppLogin::lblKvShopHomeClick);
    connect(lblHelp, &TKvLabel::Clicked, this, &TAppLogin::lblHelpClick);

    setTabOrder(edtSoftId, edtPwd);
    setTabOrder(edtPwd, chkSavePwd);
    setTabOrder(chkSavePwd, chkAutoStart);

    // The three openers are replaceable members, so a test can stand in for the browser and the
    // modal windows. The click handlers check them for being empty.
    OpenUrl = [](const QString &aUrl) {
        QDesktopServices::openUrl(QUrl(aUrl));
    };
    OpenConfig = [this] {
        TAppConfig config(FService);
        return config.ShowModal();
    };
    OpenFlow = [] {
        TAppFlow flow;
        flow.ShowModal();
    };
    // The lambda holds this window's pointer, so the registration must not outlast the window; the
    // destructor ends it.
    FService.SetHintReceiver(this, [this](int aType, const QString &aHint) { OnLoginAppHint(aType, aHint); });
}

TAppLogin::~TAppLogin()
{
    FService.ClearHintReceiver(this);
}

void TAppLogin::LoadSkin()
{
    // The base skin goes first, so that the colours set below are the ones that remain.
    TBaseForm::LoadSkin();
    const TKvSkin &s = Skin();
    imgLogo->setPixmap(LoginBanner(imgLogo->size()));
    lblTitle->SetTransparent(true);
    lblTitle->SetFontColor(KWhite);
    PaintButtons({lblOK, lblConfig, lblAuthor});
    for (TKvLabel *l : {lblShopHome, lblKvShopHome, lblHelp})
        l->SetFontColor(s.button_defback);
    lblHint->SetFontColor(KHintOrange);
}

QString TAppLogin::LoginTitle() const
{
    QString title = QStringLiteral("登录 - Kavoro网店助手");
    // The platform's name appears only once a platform is known, that is, with an id above 0. The
    // sign-in calls this again after authorisation, which may change it.
    if (AppVar && AppVar->Plat.id > 0)
        title += QLatin1Char('(') + AppVar->Plat.title + QLatin1Char(')');
    return title + QLatin1Char(' ') + TkvLib::GetVersion();
}

void TAppLogin::FormShow()
{
    TBaseForm::FormShow();
    SetTitle(LoginTitle());
    setWindowTitle(QStringLiteral("登录"));
    // Comes before ShowSoftVer, which replaces this greeting with its own hint when no software is
    // configured.
    ShowLoginHint(QStringLiteral("请输入Kavoro网店助手帐号和密码登录..."));
    if (AppVar) {
        lblShopHome->setText(AppVar->Plat.title);
        // The tooltip is also the storage for the address: lblShopHomeClick opens whatever stands
        // here and does nothing when it is empty.
        lblShopHome->setToolTip(AppVar->Plat.homepage);
    }
    ShowSoftVer();
    LoadAccount();
    raise();
    activateWindow();
}

void TAppLogin::OnLoginAppHint(int, const QString &aHint)
{
    ShowLoginHint(aHint);
}

void TAppLogin::ShowLoginHint(const QString &aHint)
{
    lblHint->setText(aHint);
    lblHint->setToolTip(aHint);
    // Paints at once. The sign-in runs on this thread without returning to the event loop between
    // steps, so an ordinary update could show only the last hint.
    lblHint->repaint();
}

void TAppLogin::ShowSoftVer()
{
    if (AppVar && !AppVar->SoftVer.isEmpty()) {
        lblSoftVer->setText(AppVar->SoftVerName + QLatin1Char(' '));
    } else {
        lblSoftVer->setText(QStringLiteral("请设置软件"));
        ShowLoginHint(QStringLiteral("未设置软件帐套，请先[设置]..."));
    }
}

void TAppLogin::LoadAccount()
{
    const bool autoStart = AppVar && AppVar->AutoStart;
    // Setting a box to the state it already has sends no signal, hence the separate call. Box off
    // and setting on: setChecked runs the handler. Both on: it is called directly. Both off:
    // nothing happens.
    if (chkAutoStart->isChecked() != autoStart)
        chkAutoStart->setChecked(autoStart); // its handler runs
    else if (autoStart)
        chkAutoStartClick(); // the entry is written again at every show
    // What is in the field serves as the default, so showing the window again keeps a typed number
    // if none is stored.
    QString softId = edtSoftId->text().trimmed();
    bool savePwd = true;
    QString pwd;
    TLoginAccount::Load(softId, savePwd, pwd);
    edtSoftId->setText(softId);
    chkSavePwd->setChecked(savePwd);
    edtPwd->setText(pwd);
}

void TAppLogin::SaveAccount()
{
    TLoginAccount::Save(edtSoftId->text(), chkSavePwd->isChecked(), edtPwd->text());
}

void TAppLogin::chkAutoStartClick()
{
    if (!AppVar)
        return;
    // A working copy that ApplyAutoStart changes only when the new setting was saved; writing it
    // back is therefore right after either outcome.
    bool stored = AppVar->AutoStart;
    const bool ok = ApplyAutoStart(chkAutoStart->isChecked(), stored, QCoreApplication::applicationFilePath(),
                                   [](const QString &aLine) { TkvLib::Log(aLine, false, 9); });
    AppVar->AutoStart = stored;
    // Reached only after unticking, since a failed removal is the one case that returns false. The
    // blocker keeps setChecked from running this handler again and repeating the failed attempt.
    if (!ok) {
        // The entry is still there: the box shows what is in effect.
        const QSignalBlocker block(chkAutoStart);
        chkAutoStart->setChecked(stored);
    }
}

void TAppLogin::EnableButtons(bool aEnable)
{
    lblOK->setEnabled(aEnable);
    lblConfig->setEnabled(aEnable);
    lblAuthor->setEnabled(aEnable);
}

void TAppLogin::lblOKClick()
{
    // The handler is also called directly, from the Enter key in eventFilter, so it checks the
    // state itself.
    if (!lblOK->isEnabled())
        return;
    // Stays off for the whole run, so that neither a second sign-in nor the settings or
    // authorisation can be started from the buttons meanwhile.
    EnableButtons(false);
    // Lives only for this click. Its callbacks capture the window, which is not closed until Run
    // has returned.
    TAppLoginSeq seq(FService, FClock);
    seq.OnHint = [this](const QString &aHint) {
        ShowLoginHint(aHint);
    };
    seq.OnLog = [this](const QString &aLine) {
        Log(aLine);
    };
    seq.OnSaveAccount = [this] {
        SaveAccount();
    };
    seq.OnTitleChanged = [this] {
        SetTitle(LoginTitle());
    };
    const bool ok = seq.Run(edtSoftId->text());
    // Done after success and failure alike; after a failure the user can correct the input and try
    // again.
    EnableButtons(true);
    if (ok) {
        // Set before close(), so that the result is already in place when the closing is handled.
        FiResult = 1;
        close();
    }
}

void TAppLogin::lblConfigClick()
{
    // Only a result of 1 from the settings window refreshes the software line; any other leaves it
    // as it is.
    if (OpenConfig && OpenConfig() == 1)
        ShowSoftVer();
}

void TAppLogin::lblHelpClick()
{
    if (OpenFlow)
        OpenFlow();
}

void TAppLogin::lblAuthorClick()
{
    QString erro;
    // Passes false for aRefreshToken where the sign-in sequence passes true. This authorises the
    // shop without signing in, and the window stays open.
    if (!FService.ECPShopAuthor(FService.PlatId(), false, erro)) {
        ShowLoginHint(erro);
        return;
    }
    SetTitle(LoginTitle());
    ShowLoginHint((AppVar ? AppVar->Plat.title : QString()) + QStringLiteral("授权成功"));
}

void TAppLogin::lblShopHomeClick()
{
    if (OpenUrl && !lblShopHome->toolTip().isEmpty())
        OpenUrl(lblShopHome->toolTip());
}

void TAppLogin::lblKvShopHomeClick()
{
    // The address can be overridden in the ini file; the literal applies when the key is missing.
    const QString url =
        TkvLib::IniRead(ConfigSection, QStringLiteral("KvShopHome"), QStringLiteral("https://www.kavoro.com/eshop/"))
            .toString();
    if (OpenUrl)
        OpenUrl(url);
}

bool TAppLogin::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    if (aEvent->type() == QEvent::KeyPress && (aWatched == edtSoftId || aWatched == edtPwd)) {
        const int key = static_cast<QKeyEvent *>(aEvent)->key();
        // Key_Return is the main key and Key_Enter the one on the number pad. In the account field
        // they move on to the password, and in the password field they start the sign-in.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (aWatched == edtSoftId && edtPwd->isEnabled())
                edtPwd->setFocus();
            else if (aWatched == edtPwd && lblOK->isEnabled())
                lblOKClick();
            // The key is consumed even when the sign-in button is disabled, so Enter during a run
            // has no further effect.
            return true;
        }
    }
    return TBaseForm::eventFilter(aWatched, aEvent);
}

} // namespace vantora
