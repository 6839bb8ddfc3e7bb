/*
 * Runs one sign-in for a shop: shows the platform's authorise page, catches the redirect that
 * carries a code and exchanges it through TOxaHelper. ShowWBAuthor loads the address, callback and
 * state for FPlatId, then a 300 ms timer puts a fresh profile under the view and opens the page.
 * From there wbBeforeNavigate2 and wbNavigateComplete2 both look for the callback, and their code,
 * or one typed in the foot strip, ends in DoAuthor. FAuthoring is shared by these routes, so one
 * exchange starts per dialog. The runner set by InstallPlatformUi shows the dialog and copies its
 * results out on success.
 */
#include "platform/ui/OxaAuthorUnit.h"

#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "foundation/KvNetHelperUtil.h"
#include "platform/OxaHelperUtil.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <unistd.h>

namespace vantora {

namespace {

// Reports every navigation to the dialog before it happens; the dialog may refuse it.
class TAuthorPage : public QWebEnginePage
{
public:
    // The form is the page's parent and also its listener; FForm is not owned here and must
    // outlive the page, which the form's destructor ensures by deleting the page itself.
    TAuthorPage(QWebEngineProfile *aProfile, TOxaAuthor *aForm)
        : QWebEnginePage(aProfile, aForm)
        , FForm(aForm)
    {}

protected:
    bool acceptNavigationRequest(const QUrl &aUrl, NavigationType aType, bool aIsMainFrame) override
    {
        // Sub-frame loads come through here as well, so a callback opened inside a frame is also
        // caught.
        return FForm->wbBeforeNavigate2(aUrl, aType, aIsMainFrame);
    }

private:
    TOxaAuthor *FForm;
};

QString NavigationTypeName(int aType)
{
    // valueToKey gives null for a value the enum does not name; the log then shows the plain
    // number.
    const char *key = QMetaEnum::fromType<QWebEnginePage::NavigationType>().valueToKey(aType);
    return key ? QString::fromLatin1(key) : QString::number(aType);
}

// The hosts a main frame may show besides the authorise host: its siblings under the parent domain
// (the platform's sign-in pages may live on another host of its site). An address stands alone.
bool SameSite(const QString &aHost, const QString &aAuthorHost)
{
    // An address without a host, such as a data: page, matches nothing, and without an authorise
    // host no page does.
    if (aHost.isEmpty() || aAuthorHost.isEmpty())
        return false;
    if (aHost == aAuthorHost)
        return true;
    if (!QHostAddress(aAuthorHost).isNull())
        return false;
    QStringList labels = aAuthorHost.split(QLatin1Char('.'));
    // The first label is dropped only when at least two remain: "open.example.com" gives
    // "example.com", while "example.com" stays whole, since cutting it would leave just "com".
    const QString site = labels.size() >= 3 ? labels.mid(1).join(QLatin1Char('.')) : aAuthorHost;
    // The dot in front of the site makes the match end on a label: for "example.com",
    // "login.example.com" passes and "myexample.com" does not.
    return aHost == site || aHost.endsWith(QLatin1Char('.') + site);
}

// A navigated address for the log: the code replaced, and every other secret masked in the encoded
// form, where no value holds a blank that would end the masking early.
QString LoggedUrl(const QUrl &aUrl)
{
    QUrl url(aUrl);
    QUrlQuery q(url);
    const QString code = QStringLiteral("code");
    if (q.hasQueryItem(code)) {
        // The count is kept so that the log still shows a missing or repeated code, which
        // CheckCallbackText refuses. The masked items move to the end of the query.
        const int n = q.allQueryItemValues(code).size();
        q.removeAllQueryItems(code);
        for (int i = 0; i < n; ++i)
            q.addQueryItem(code, QStringLiteral("***"));
        url.setQuery(q);
    }
    return MaskSecrets(url.toString(QUrl::FullyEncoded));
}

int DefaultPort(const QUrl &aUrl)
{
    return aUrl.scheme() == QLatin1String("https") ? 443 : 80;
}

// The parent owns the label. The caller still has to place it and wire its click; its colours come
// later, from LoadSkin.
TKvLabel *NewButton(const QString &aText, QWidget *aParent, int aWidth, int aHeight)
{
    auto *b = new TKvLabel(aText, aParent);
    b->setFixedSize(aWidth, aHeight);
    b->setAlignment(Qt::AlignCenter);
    b->SetTransparent(false);
    return b;
}

} // namespace

// Builds both views at once and leaves the authorisation one hidden; FormShow decides which is
// seen. The widgets belong to their Qt parents, so the destructor handles only the page and the
// profile. Nothing is navigated here, because the caller sets FPlatId and FSelectPlat after
// construction.
TOxaAuthor::TOxaAuthor(QWidget *aParent, bool aWithBrowser)
    : TBaseForm(aParent)
{
    setWindowTitle(QStringLiteral("授权"));
    lblTitle->setText(QStringLiteral("网店授权"));
    lblTitle->adjustSize();
    SetClientSize(750, 720);

    pnlMain = new QWidget(pnlBack);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setGeometry(2, 42, 746, 676);
    Anchor(pnlMain, Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
    // Both views go into cell 0,0 of this grid, so whichever is visible fills the whole panel.
    auto *views = new QGridLayout(pnlMain);
    views->setContentsMargins(0, 0, 0, 0);

    // Platform choice.
    pnlPlat = new QWidget(pnlMain);
    pnlPlat->setObjectName(QStringLiteral("pnlPlat"));
    WireDrag(pnlPlat);
    lblPlatHint = new QLabel(QStringLiteral("请选择网店类型："), pnlPlat);
    lblPlatHint->setGeometry(250, 180, 245, 30);
    QFont big = font();
    big.setPixelSize(19);
    const auto platButton = [&](const QString &aText, int aTag, int aTop) {
        TKvLabel *b = NewButton(aText, pnlPlat, 245, 49);
        b->setObjectName(aTag == TOxaHelper::PlatWP ? QStringLiteral("lblWMWP") : QStringLiteral("lblWMEC"));
        // The tag is the platform kind that lblWMWPClick reads back, which lets both buttons share
        // one handler.
        b->Tag = aTag;
        b->move(250, aTop);
        b->setFont(big);
        WireLabelButton(b);
        connect(b, &TKvLabel::Clicked, this, &TOxaAuthor::lblWMWPClick);
        return b;
    };
    lblWMWP = platButton(QStringLiteral("微盟旺铺"), TOxaHelper::PlatWP, 230);
    lblWMEC = platButton(QStringLiteral("微盟智慧零售"), TOxaHelper::PlatEC, 300);
    views->addWidget(pnlPlat, 0, 0);

    // Authorisation: head strip, browser panel, foot strip.
    pnlAuthor = new QWidget(pnlMain);
    pnlAuthor->setObjectName(QStringLiteral("pnlAuthor"));
    auto *col = new QVBoxLayout(pnlAuthor);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    pnlHead = new QWidget(pnlAuthor);
    pnlHead->setFixedHeight(33);
    WireDrag(pnlHead);
    auto *head = new QHBoxLayout(pnlHead);
    head->setContentsMargins(8, 0, 8, 0);
    lblHint =
        new QLabel(QStringLiteral("如果有较多公众号，请滚动到最下面，点击[授权]按钮。   授权页面显示异常？"), pnlHead);
    lblUnAthor = new TKvLabel(QStringLiteral("手动授权"), pnlHead);
    lblUnAthor->setObjectName(QStringLiteral("lblUnAthor"));
    QFont underlined = lblUnAthor->font();
    underlined.setUnderline(true);
    lblUnAthor->setFont(underlined);
    WireLink(lblUnAthor);
    connect(lblUnAthor, &TKvLabel::Clicked, this, &TOxaAuthor::lblUnAthorClick);
    head->addWidget(lblHint);
    head->addWidget(lblUnAthor);
    head->addStretch();
    col->addWidget(pnlHead);

    pnlWeb = new QWidget(pnlAuthor);
    pnlWeb->setObjectName(QStringLiteral("pnlWeb"));
    auto *web = new QGridLayout(pnlWeb);
    web->setContentsMargins(0, 0, 0, 0);
    lblWebCaption = new QLabel(QStringLiteral("请登录账号授权..."), pnlWeb);
    lblWebCaption->setAlignment(Qt::AlignCenter);
    web->addWidget(lblWebCaption, 0, 0);
    // A dialog built without a browser on purpose keeps FNoBrowser empty, so ShowWBAuthor shows no
    // message for it.
    if (aWithBrowser)
        FNoBrowser = WhyNoBrowser();
    if (aWithBrowser && FNoBrowser.isEmpty()) {
        wb = new QWebEngineView(pnlWeb);
        wb->setObjectName(QStringLiteral("wb"));
        // The view shares the caption's cell and covers it; without a view the caption stays
        // visible and can carry the reason.
        web->addWidget(wb, 0, 0);
        // The page and its profile come with the start timer; until then an empty one of the view's own.
        connect(wb, &QWebEngineView::urlChanged, this, &TOxaAuthor::wbNavigateComplete2);
    }
    col->addWidget(pnlWeb, 1);

    pnlFoot = new QWidget(pnlAuthor);
    pnlFoot->setFixedHeight(84);
    WireDrag(pnlFoot);
    lblFootHint = new QLabel(QStringLiteral("若本界面不能自动授权，请使用浏览器登录授权，然后输入授权码："), pnlFoot);
    lblFootHint->setGeometry(12, 6, 720, 26);
    lblWebBrowser = NewButton(QStringLiteral("使用浏览器登录授权"), pnlFoot, 180, 36);
    lblWebBrowser->setObjectName(QStringLiteral("lblWebBrowser"));
    lblWebBrowser->move(12, 40);
    WireLabelButton(lblWebBrowser);
    connect(lblWebBrowser, &TKvLabel::Clicked, this, &TOxaAuthor::lblWebBrowserClick);
    lblCodeText = new QLabel(QStringLiteral("请输入授权码："), pnlFoot);
    lblCodeText->setGeometry(230, 40, 120, 36);
    edtCode = new QLineEdit(pnlFoot);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setGeometry(350, 43, 200, 30);
    lblAuthor = NewButton(QStringLiteral("授权"), pnlFoot, 100, 36);
    lblAuthor->setObjectName(QStringLiteral("lblAuthor"));
    lblAuthor->move(566, 40);
    WireLabelButton(lblAuthor);
    connect(lblAuthor, &TKvLabel::Clicked, this, &TOxaAuthor::lblAuthorClick);
    // The strip appears on a click of the manual link, or at once when the embedded browser cannot
    // start.
    pnlFoot->hide();
    col->addWidget(pnlFoot);
    views->addWidget(pnlAuthor, 0, 0);
    pnlAuthor->hide();

    tmrStart = new QTimer(this);
    tmrStart->setSingleShot(true);
    tmrStart->setInterval(300);
    connect(tmrStart, &QTimer::timeout, this, &TOxaAuthor::tmrStartTimer);
}

// The order is forced here because the base destructor would delete the children in an order of
// its own. The page's parent is the dialog, not the view, so taking it off the view does not
// delete it. Both pointers are null if the timer never fired, which delete accepts.
TOxaAuthor::~TOxaAuthor()
{
    // A page goes before its profile.
    if (wb && FPage)
        wb->setPage(nullptr);
    delete FPage;
    delete FProfile;
}

// FSelectPlat and FPlatId must be set before the window is shown; without the choice view FPlatId
// is used as it stands.
void TOxaAuthor::FormShow()
{
    TBaseForm::FormShow();
    if (FSelectPlat)
        ShowPlatSelect();
    else
        ShowWBAuthor();
}

void TOxaAuthor::LoadSkin()
{
    TBaseForm::LoadSkin();
    const TKvSkin &s = Skin();
    const auto textColour = [](QWidget *aWidget, TColor aColor) {
        QPalette p = aWidget->palette();
        p.setColor(QPalette::WindowText, widgets::QtColor(aColor));
        aWidget->setPalette(p);
    };
    textColour(lblWebCaption, s.form_spec_font);
    textColour(lblHint, s.form_hint_font);
    textColour(lblFootHint, s.form_hint_font);
    lblUnAthor->SetFontColor(s.form_font);
    for (TKvLabel *b : {lblWebBrowser, lblAuthor, lblWMWP, lblWMEC}) {
        b->SetColor(s.button_defback);
        b->SetFontColor(s.button_deffont);
    }
}

void TOxaAuthor::ShowPlatSelect()
{
    pnlAuthor->hide();
    pnlPlat->show();
}

void TOxaAuthor::lblWMWPClick(TKvLabel *aSender)
{
    // The kind is stored first because ShowWBAuthor reads it. If the initialisation fails, the
    // choice view stays up and the operator can click again.
    FPlatId = aSender->Tag;
    QString erro;
    if (TOxaHelper::PlatInit(FPlatId, 0, QString(), QString(), erro) == 1) {
        TOxaHelper::PlatSave(FPlatId, erro);
        ShowWBAuthor();
    } else {
        TkvLib::MsgBox(QStringLiteral("初始化网店平台失败，") + erro, QStringLiteral("消息"));
    }
}

void TOxaAuthor::ShowWBAuthor()
{
    // All three values must be in place before the platform's page loads: the navigation checks
    // compare each address with them.
    FAuthorUri = TOxaHelper::GetAuthorUrl(FPlatId);
    FAuthorCallbackUri = TOxaHelper::GetAuthorCallbackUrl(FPlatId);
    FAuthorTag = TOxaHelper::GetAuthorTag(FPlatId);
    pnlAuthor->show();
    pnlPlat->hide();
    // Blanks the view until the timer fires; FLastNavigate holds "about:blank" for that time.
    Navigate(QStringLiteral("about:blank"));
    tmrStart->start();
    // The timer is already running and may fire while the box is open; with no view it loads
    // nothing. Clearing the reason at the end keeps a second pass through here from repeating the
    // box.
    if (!FNoBrowser.isEmpty()) {
        // The way without the embedded browser: the system's browser and the code typed in.
        lblWebCaption->setText(FNoBrowser);
        lblWebCaption->setWordWrap(true);
        ShowAFoot();
        Log(FNoBrowser, true);
        TkvLib::MsgBox(FNoBrowser, QStringLiteral("消息"));
        FNoBrowser.clear();
    }
}

QString TOxaAuthor::WhyNoBrowser()
{
    // Either id being 0 counts as root, so a process with only its effective id raised is stopped
    // as well.
    if (::getuid() != 0 && ::geteuid() != 0)
        return QString();
    // The switches the browser reads: the variable that turns its sandbox off, or "--no-sandbox"
    // among its flags (the variable's, else the program's arguments after "--webEngineArgs").
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return QString();
    QStringList flags;
    // A variable that is set but empty still takes precedence: the list stays empty and the
    // arguments are not read.
    if (qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")) {
        flags = qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    } else if (QCoreApplication::instance()) {
        const QStringList args = QCoreApplication::arguments();
        if (const qsizetype at = args.indexOf(QStringLiteral("--webEngineArgs")); at >= 0)
            flags = args.mid(at + 1);
    }
    // The flag must be a whole item of the list; a longer flag that merely begins with these
    // letters does not count.
    if (flags.contains(QStringLiteral("--no-sandbox")))
        return QString();
    return QStringLiteral("内置浏览器不能启动：本程序以root账户运行，而内置浏览器的沙箱不允许以root账户运行。"
                          "请以普通账户运行本程序后再授权，或点击[使用浏览器登录授权]，登录授权后输入授权码。");
}

void TOxaAuthor::tmrStartTimer()
{
    // The timer is single shot, so this matters when the slot is called directly: a pending
    // timeout is cancelled and the page is not opened twice.
    tmrStart->stop();
    ClearBrowserCache();
    // Without an authorise address there is nothing to open, so the operator is sent back to the
    // choice of platform.
    if (FAuthorUri.isEmpty()) {
        ShowPlatSelect();
        return;
    }
    // Must follow ClearBrowserCache, which swaps the page under the view: a load started earlier
    // would be lost with the old page.
    Navigate(FAuthorUri);
}

void TOxaAuthor::ClearBrowserCache()
{
    if (!wb)
        return;
    // A new profile of its own for this sign-in: no cached page, cookie or login of an earlier shop.
    QWebEngineProfile *old = FProfile;
    QWebEnginePage *oldPage = FPage;
    const QString folder = NewBrowserProfile();
    if (folder.isEmpty()) {
        FProfile = new QWebEngineProfile(this); // off the record: nothing on disk
    } else {
        // The random name keeps this profile's storage apart from that of any other dialog. The
        // folder text is used as a prefix, so it has to end with a separator for "storage" and
        // "cache" to lie inside it.
        FProfile = new QWebEngineProfile(QStringLiteral("author-") + QUuid::createUuid().toString(QUuid::Id128), this);
        FProfile->setPersistentStoragePath(folder + QStringLiteral("storage"));
        FProfile->setCachePath(folder + QStringLiteral("cache"));
        FProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    }
    FPage = new TAuthorPage(FProfile, this);
    // The view takes the new page before the old one is deleted, so it never points at a dead
    // page. The urlChanged connection is on the view and survives the swap.
    wb->setPage(FPage);
    delete oldPage;
    delete old;
}

void TOxaAuthor::Navigate(const QString &aUrl)
{
    FLastNavigate = aUrl;
    if (wb)
        wb->setUrl(QUrl(aUrl));
}

bool TOxaAuthor::IsCallback(const QUrl &aUrl) const
{
    const QUrl cb(FAuthorCallbackUri);
    if (FAuthorCallbackUri.isEmpty() || !cb.isValid() || !aUrl.isValid())
        return false;
    if (aUrl.scheme() != cb.scheme() || aUrl.host() != cb.host() ||
        aUrl.port(DefaultPort(aUrl)) != cb.port(DefaultPort(cb)) || aUrl.path() != cb.path())
        return false;
    const QUrlQuery have(aUrl);
    // Values are compared decoded, so "%2F" equals "/". For a repeated name the first value
    // decides.
    for (const auto &item : QUrlQuery(cb).queryItems(QUrl::FullyDecoded)) {
        if (!have.hasQueryItem(item.first) || have.queryItemValue(item.first, QUrl::FullyDecoded) != item.second)
            return false;
    }
    return true;
}

bool TOxaAuthor::CheckCallbackText(const QUrl &aUrl, QString &aCode) const
{
    // Cleared first, so a caller that gets false never sees the code of an earlier call.
    aCode.clear();
    if (!IsCallback(aUrl))
        return false;
    const QUrlQuery q(aUrl);
    const QStringList states = q.allQueryItemValues(QStringLiteral("state"), QUrl::FullyDecoded);
    // Exactly one state, and exactly ours: a redirect of another authorisation is not taken.
    if (FAuthorTag.isEmpty() || states.size() != 1 || states.first() != FAuthorTag)
        return false;
    // None or two codes make the redirect unusable. A single blank one still returns true with
    // aCode empty, which is why both callers test for that before starting an exchange.
    const QStringList codes = q.allQueryItemValues(QStringLiteral("code"), QUrl::FullyDecoded);
    if (codes.size() != 1)
        return false;
    aCode = codes.first().trimmed();
    return true;
}

bool TOxaAuthor::IsAllowedPage(const QUrl &aUrl) const
{
    if (aUrl.toString() == QLatin1String("about:blank"))
        return true;
    // The callback address may lie on quite another host than the authorise page, so it is tested
    // before the site rule.
    if (IsCallback(aUrl))
        return true;
    const QUrl author(FAuthorUri);
    // An https authorise page does not lead on to http pages. With no authorise address set, only
    // the blank page and the callback pass.
    if (!author.isValid() || aUrl.scheme() != author.scheme())
        return false;
    return SameSite(aUrl.host(), author.host());
}

bool TOxaAuthor::wbBeforeNavigate2(const QUrl &aUrl, int aNavigationType, bool aIsMainFrame)
{
    // Post data and headers are never logged: the sign-in page posts the operator's account.
    Log(QStringLiteral("URL：") + LoggedUrl(aUrl) + QStringLiteral("，Flags：") + NavigationTypeName(aNavigationType));
    QString code;
    if (CheckCallbackText(aUrl, code)) {
        Log(QStringLiteral("获取到CODE：***"));
        // The navigation is refused even when no exchange starts, for example for a blank code or
        // while one is already running.
        if (!code.isEmpty() && !FAuthoring) {
            // Out of the browser's callback: the exchange may show a box.
            QMetaObject::invokeMethod(
                this, [this, code] { DoAuthor(code); }, Qt::QueuedConnection);
        }
        // The code is ours; the callback page need not see it.
        return false;
    }
    // Frames inside the page may load other sites; this limit is for the main frame. A callback
    // with a foreign state also arrives here and may load, but its code is not taken.
    if (aIsMainFrame && !IsAllowedPage(aUrl)) {
        Log(QStringLiteral("已阻止打开授权网站以外的页面：") + aUrl.scheme() + QStringLiteral("://") + aUrl.host());
        return false;
    }
    return true;
}

// A second look at the address the view has arrived at, under the same checks as before the
// navigation.
void TOxaAuthor::wbNavigateComplete2(const QUrl &aUrl)
{
    Log(QStringLiteral("wbNavigateComplete2：") + LoggedUrl(aUrl));
    QString code;
    if (CheckCallbackText(aUrl, code) && !code.isEmpty() && !FAuthoring)
        QMetaObject::invokeMethod(
            this, [this, code] { DoAuthor(code); }, Qt::QueuedConnection);
}

void TOxaAuthor::DoAuthor(const QString &aCode)
{
    // A code is good for one exchange; the window closes after it either way.
    if (FAuthoring)
        return;
    // Never reset, so later codes are ignored for the life of the dialog. Two calls can be queued
    // before the first runs, which is why the flag is tested in this method and not only by those
    // who queue it.
    FAuthoring = true;
    if (wb)
        wb->stop();
    QString erro;
    // erro has two uses: after a return of 1 it holds the token summary, otherwise the reason of
    // the failure.
    if (TOxaHelper::GetAuthor(FPlatId, aCode, erro) == 1) {
        FResult = erro;
        FiResult = 1;
    } else {
        TkvLib::MsgBox(QStringLiteral("授权请求失败：") + erro, QStringLiteral("消息"));
    }
    close();
}

void TOxaAuthor::ShowAFoot()
{
    // The layout gives the browser panel what the foot strip leaves.
    pnlFoot->show();
}

void TOxaAuthor::lblUnAthorClick()
{
    ShowAFoot();
}

void TOxaAuthor::lblWebBrowserClick()
{
    QDesktopServices::openUrl(QUrl(FAuthorUri));
}

// A typed code comes without an address, so there is no callback to compare and it goes straight
// to the exchange.
void TOxaAuthor::lblAuthorClick()
{
    DoAuthor(edtCode->text().trimmed());
}

void InstallPlatformUi()
{
    TOxaHelper::SetAuthorRunner([](int &aPlatId, bool aSelectPlat, QString &aResult) -> int {
        // The dialog calls back into the facade under the kind's lock, so it must run on the
        // thread that holds it, and that must be the UI thread.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            TkvLib::Log(QStringLiteral("[TOxaAuthor]授权窗口只能在界面线程打开"), true, 9);
            // Tells the caller that no dialog was opened; the kind and the result text are left as
            // they were.
            return -1;
        }
        TOxaAuthor dlg;
        dlg.FPlatId = aPlatId;
        dlg.FSelectPlat = aSelectPlat;
        const int r = dlg.ShowModal();
        // The operator may have chosen another kind in the dialog, so it is handed back together
        // with the summary. After any other outcome the caller's values stay unchanged.
        if (r == 1) {
            aPlatId = dlg.FPlatId;
            aResult = dlg.FResult;
        }
        return r;
    });
}

} // namespace vantora
