/*
 * Tests the authorisation dialog from the choice of a kind to the tokens it hands back. Most tests
 * build the dialog without a browser and call its navigation handlers and timer slot directly,
 * while the fake platform behind the adapters answers the token exchange; the last test drives the
 * real browser against a loopback server. Adapters, message box handlers and the log switch are
 * global, so the fixture installs them and its destructor takes them out again. A redirect counts
 * only with the dialog's own state, so tests open the dialog first and build the redirect from its
 * fields. FiResult is 1 after a successful exchange and -1 before one or after a failed one.
 */
#include "foundation/KvLibUtil.h"
#include "platform/OxaHelperUtil.h"
#include "platform/ui/OxaAuthorUnit.h"
#include "tests/platform/OxaFakeAdapter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackServer.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace vantora;
using namespace platformtest;
using ::testing::_;
using ::testing::Return;

namespace {

// The embedded browser shares its GL contexts with the application; that is set before the
// application object exists.
[[maybe_unused]] const bool GShareContexts = [] {
    // Runs while the namespace-scope constant is initialised, ahead of main(); the returned value
    // serves only to give that constant an initialiser.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Both kinds on the real adapter base over the fake platform; message boxes recorded.
struct AuthorFixture : PlatformFixture
{
    // One entry per message box, as "title|text", so a test can compare both parts with a single
    // string.
    QStringList boxes;
    testsupport::LogCapture log;

    AuthorFixture()
    {
        WriteSettings(KClientSecret, 17);
        TOxaHelper::SetAdapter(16, std::make_unique<TKindAdapter>(16, &clock, &ticks));
        TOxaHelper::SetAdapter(17, std::make_unique<TKindAdapter>(17, &clock, &ticks));
        // The handler captures this fixture, so it has to be replaced before the fixture is gone;
        // the destructor does that.
        TkvLib::SetMsgBoxHandlers([this](const QString &aMsg, const QString &aTitle) { boxes << aTitle + "|" + aMsg; },
                                  nullptr);
        // The redirect test looks in the log for the masked code, so detailed logging is on for
        // every test of this fixture.
        DetailLogSwitch = true;
    }
    ~AuthorFixture() override
    {
        DetailLogSwitch = false;
        TkvLib::SetMsgBoxHandlers(nullptr, nullptr);
        TOxaHelper::SetAdapter(16, nullptr);
        TOxaHelper::SetAdapter(17, nullptr);
        TOxaHelper::SetAuthorRunner(nullptr);
    }

    // A dialog on the authorisation view of an initialised kind, without a browser.
    std::unique_ptr<TOxaAuthor> Opened(int aPlatId = 16)
    {
        QString erro;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function that returns the dialog.
        EXPECT_EQ(TOxaHelper::PlatInit(aPlatId, 0, QString(), QString(), erro), 1) << erro.toStdString();
        auto dlg = std::make_unique<TOxaAuthor>(nullptr, false);
        // The kind and the skipped choice are set before show(), because callers expect the
        // authorisation panel, the tag and the addresses to be ready as soon as this function
        // returns.
        dlg->FPlatId = aPlatId;
        dlg->FSelectPlat = false;
        dlg->show();
        return dlg;
    }
    static QUrl Redirect(const TOxaAuthor &aDlg, const QString &aQuery)
    {
        // Joined with "&" because the callback address already has a query of its own
        // (kind=a%20b); a second "?" would become part of that parameter's value.
        return QUrl(aDlg.FAuthorCallbackUri + "&" + aQuery);
    }
    // The codes the platform's token endpoint received, in order.
    QStringList ExchangedCodes() const
    {
        QStringList codes;
        for (const auto &r : fake.TokenRequests()) {
            QString body = QString::fromUtf8(r.Body);
            // A form body writes a blank as "+", which QUrlQuery leaves as it is. Replacing it
            // before the percent decoding keeps a real plus intact: "a+b%2Bc" becomes "a b%2Bc"
            // and then "a b+c".
            body.replace('+', ' ');
            codes << QUrlQuery(body).queryItemValue("code", QUrl::FullyDecoded);
        }
        return codes;
    }
};

// Acts on the modal window on top once its loop runs.
template<class W>
void WhenShown(std::function<void(W *)> aAct)
{
    // Must be called before the blocking call that opens the window: the zero timer fires only
    // once that window's own event loop runs. The action is copied into the lambda because this
    // function has returned by then.
    QTimer::singleShot(0, [aAct] {
        auto *w = qobject_cast<W *>(QApplication::activeModalWidget());
        // Leaves only the lambda, not the test that queued it; the action is then skipped.
        ASSERT_NE(w, nullptr);
        aAct(w);
    });
}

} // namespace

TEST_F(AuthorFixture, TheDialogOpensBlankAndGoesToTheAuthorisePageWhenTheTimerFires)
{
    auto dlg = Opened();
    EXPECT_TRUE(dlg->pnlAuthor->isVisible());
    EXPECT_FALSE(dlg->pnlPlat->isVisible());
    EXPECT_FALSE(dlg->pnlFoot->isVisible());
    EXPECT_EQ(dlg->FLastNavigate, "about:blank");
    EXPECT_EQ(dlg->FAuthorCallbackUri, KCallback);
    EXPECT_FALSE(dlg->FAuthorTag.isEmpty());
    // The state sent to the platform has to be the tag the dialog later compares the redirect
    // with.
    EXPECT_EQ(QUrlQuery(QUrl(dlg->FAuthorUri)).queryItemValue("state"), dlg->FAuthorTag);
    ASSERT_TRUE(dlg->tmrStart->isActive());
    EXPECT_EQ(dlg->tmrStart->interval(), 300);
    // Calls the timer's slot directly instead of waiting out the 300 ms; the slot also has to stop
    // the timer, or the page would be requested again.
    dlg->tmrStartTimer();
    EXPECT_FALSE(dlg->tmrStart->isActive());
    EXPECT_EQ(dlg->FLastNavigate, dlg->FAuthorUri);
}

TEST_F(AuthorFixture, TheRedirectWithTheCodeAndOurStateIsExchangedAndNotLoaded)
{
    const struct
    {
        const char *what;
        bool before; // before the navigation, or after it
        QString pad; // blanks around the code
    } cases[] = {
        {"before", true, ""},
        {"after", false, ""},
        {"blanks trimmed", true, "%20%20"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto dlg = Opened();
        const QString code = fake.IssueCode();
        // With the pad the query reads code=%20%20X%20%20, which decodes to two blanks on either
        // side of X; the platform must still receive plain X.
        const QUrl url = Redirect(*dlg, "code=" + c.pad + code + c.pad + "&state=" + dlg->FAuthorTag);
        if (c.before)
            EXPECT_FALSE(dlg->wbBeforeNavigate2(url, 0, true)) << "the callback page need not see the code";
        else
            dlg->wbNavigateComplete2(url);
        // The outcome of a redirect is checked only after the queued events have run, whereas the
        // typed code is exchanged within the click itself.
        QCoreApplication::processEvents();
        EXPECT_EQ(dlg->FiResult, 1);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_TRUE(dlg->FResult.contains(fake.AccessToken()));
        // The fake platform lives through all three cases and keeps the earlier requests, so only
        // the last code belongs to this one.
        EXPECT_EQ(ExchangedCodes().last(), code);
        EXPECT_FALSE(log.Text().contains(code)) << "a code in the log";
        // Shows that the redirect was logged with its code masked; the check above would also pass
        // on an empty log.
        EXPECT_TRUE(log.Text().contains("code=***"));
        EXPECT_TRUE(boxes.isEmpty());
    }
}

TEST_F(AuthorFixture, OnlyTheCallbackWithExactlyOurStateGivesACode)
{
    auto dlg = Opened();
    const QString tag = dlg->FAuthorTag;
    const QUrl cb(KCallback);
    // The right host, code and state, but the path of the authorise page: a matching state alone
    // is not enough.
    const QString other = "https://" + fake.Host() + "/fuwu/b/oauth2/authorize?code=C1&state=" + tag;
    const struct
    {
        const char *what;
        QUrl url;
    } cases[] = {
        {"wrong state", Redirect(*dlg, "code=C1&state=" + tag + "X")},
        {"state of another case", Redirect(*dlg, "code=C1&state=" + tag.toLower())},
        {"no state", Redirect(*dlg, "code=C1")},
        {"two states", Redirect(*dlg, "code=C1&state=X&state=" + tag)},
        {"error redirect", Redirect(*dlg, "error=access_denied&error_description=no&state=" + tag)},
        {"another page with code and state", QUrl(other)},
        {"the callback as a parameter",
         QUrl("https://attacker.example/?r=" + QUrl::toPercentEncoding(KCallback) + "&code=C1&state=" + tag)},
        {"another port", QUrl("http://127.0.0.1:8081" + cb.path() + "?kind=a%20b&code=C1&state=" + tag)},
        {"another path", QUrl("http://127.0.0.1:8080/wm/Other.aspx?kind=a%20b&code=C1&state=" + tag)},
        {"without the callback's own query", QUrl("http://127.0.0.1:8080" + cb.path() + "?code=C1&state=" + tag)},
    };
    // All cases share one dialog, so it must stay open and without a result after each of them.
    // Each address goes through the check itself and then through both navigation handlers, since
    // either handler can start an exchange.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString code;
        EXPECT_FALSE(dlg->CheckCallbackText(c.url, code));
        dlg->wbBeforeNavigate2(c.url, 0, true);
        dlg->wbNavigateComplete2(c.url);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->FiResult, -1);
    }
    EXPECT_TRUE(fake.TokenRequests().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

// Pins the rule for the main frame: the blank page, the callback, and https pages on the
// platform's domain or its subdomains. Plain http to the platform is refused, and so is a host
// that merely begins with the platform's name. Frames inside a page may load from elsewhere. The
// callback in the table carries a state but no code, so there is nothing to exchange and it may
// load.
TEST_F(AuthorFixture, TheMainFrameStaysOnThePlatformsSite)
{
    TOxaAuthor dlg(nullptr, false);
    // The addresses and the tag are filled in by hand because no kind is initialised and the
    // dialog is not shown here.
    dlg.FAuthorUri = "https://open.platform.example/fuwu/b/oauth2/authorize?state=S";
    dlg.FAuthorCallbackUri = "http://cb.maker.example/WMAuthorize.aspx";
    dlg.FAuthorTag = "S";
    const struct
    {
        const char *url;
        bool mainFrame;
        bool allowed;
    } cases[] = {
        {"about:blank", true, true},
        {"https://open.platform.example/login", true, true},
        {"https://account.platform.example/sso?x=1", true, true},
        {"https://platform.example/", true, true},
        {"http://cb.maker.example/WMAuthorize.aspx?state=S", true, true},
        {"http://open.platform.example/login", true, false},
        {"https://platform.example.attacker.example/", true, false},
        {"https://attacker.example/", true, false},
        {"file:///etc/passwd", true, false},
        {"https://cdn.other.example/frame.html", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(dlg.wbBeforeNavigate2(QUrl(c.url), 0, c.mainFrame), c.allowed);
    }
}

TEST_F(AuthorFixture, TheTypedCodeIsTrimmedAndExchanged)
{
    auto dlg = Opened();
    // The code box sits on the foot panel, which is hidden when the dialog opens; this label
    // brings it up.
    QTest::mouseClick(dlg->lblUnAthor, Qt::LeftButton);
    EXPECT_TRUE(dlg->pnlFoot->isVisible());
    const QString code = fake.IssueCode();
    dlg->edtCode->setText("  " + code + " \t");
    QTest::mouseClick(dlg->lblAuthor, Qt::LeftButton);
    EXPECT_EQ(dlg->FiResult, 1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(ExchangedCodes(), QStringList{code});
}

TEST_F(AuthorFixture, AFailedExchangeShowsItsTextAndClosesTheDialog)
{
    const struct
    {
        const char *what;
        QString typed;
    } cases[] = {
        {"empty code box", ""},
        {"unknown code", "NOT-ISSUED"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is shared by both cases, so the box of the first would otherwise be counted
        // in the second.
        boxes.clear();
        auto dlg = Opened();
        dlg->ShowAFoot();
        dlg->edtCode->setText(c.typed);
        QTest::mouseClick(dlg->lblAuthor, Qt::LeftButton);
        EXPECT_EQ(dlg->FiResult, -1);
        EXPECT_FALSE(dlg->isVisible());
        // Fatal, because first() on an empty list is undefined behaviour. Only the start of the
        // text is compared after it, as the reason that follows differs between the cases.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.first().startsWith("消息|授权请求失败：")) << boxes.first().toStdString();
    }
}

TEST_F(AuthorFixture, OnlyOneExchangePerDialog)
{
    auto dlg = Opened();
    const QString code = fake.IssueCode();
    const QUrl url = Redirect(*dlg, "code=" + code + "&state=" + dlg->FAuthorTag);
    // The same redirect reaches both handlers before any queued event runs, so a dialog that did
    // not remember the first would exchange the code twice.
    dlg->wbBeforeNavigate2(url, 0, true);
    dlg->wbNavigateComplete2(url);
    QCoreApplication::processEvents();
    EXPECT_EQ(ExchangedCodes(), QStringList{code});
    EXPECT_EQ(dlg->FiResult, 1);
}

TEST_F(AuthorFixture, AKindThatCannotBeInitialisedKeepsTheChoiceOpen)
{
    // Without an adapter, the kind behind lblWMEC cannot be initialised. The dialog below gets no
    // kind beforehand, so it opens on the choice panel.
    TOxaHelper::SetAdapter(17, nullptr);
    TOxaAuthor dlg(nullptr, false);
    dlg.show();
    EXPECT_TRUE(dlg.pnlPlat->isVisible());
    QTest::mouseClick(dlg.lblWMEC, Qt::LeftButton);
    EXPECT_EQ(boxes, QStringList{"消息|初始化网店平台失败，逻辑接口未初始化"});
    EXPECT_TRUE(dlg.pnlPlat->isVisible());
    EXPECT_FALSE(dlg.pnlAuthor->isVisible());
    EXPECT_TRUE(dlg.isVisible());
}

// Through the facade with the installed dialog: the operator chooses the smart-retail kind.
TEST_F(AuthorFixture, PlatAuthorReturnsTheChosenKindAndItsTokens)
{
    InstallPlatformUi();
    // Queued before PlatAuthor, which returns only after the dialog has closed; the redirect at
    // the end of the action is what closes it.
    WhenShown<TOxaAuthor>([this](TOxaAuthor *dlg) {
        EXPECT_TRUE(dlg->pnlPlat->isVisible());
        QTest::mouseClick(dlg->lblWMEC, Qt::LeftButton);
        EXPECT_EQ(dlg->FPlatId, 17);
        EXPECT_TRUE(dlg->pnlAuthor->isVisible());
        dlg->tmrStart->stop(); // no page is loaded in this test
        dlg->wbBeforeNavigate2(Redirect(*dlg, "code=" + fake.IssueCode() + "&state=" + dlg->FAuthorTag), 0, true);
    });
    // Starts as the other kind, so the 17 checked below can only come from the choice made in the
    // dialog.
    int plat = 16;
    QString erro;
    ASSERT_EQ(TOxaHelper::PlatAuthor(plat, erro), 1);
    EXPECT_EQ(plat, 17);
    // On success this parameter carries the result as JSON rather than an error text.
    EXPECT_TRUE(erro.contains("\"plat_id\":17"));
    EXPECT_TRUE(erro.contains(fake.AccessToken()));
    EXPECT_EQ(Ini(TWMHelper::ConfigSect, "business_id17"), "4002") << "the chosen kind's state is saved";
}

TEST_F(AuthorFixture, ClosingTheDialogCancelsTheAuthorisation)
{
    InstallPlatformUi();
    const struct
    {
        const char *how;
        std::function<void(TOxaAuthor *)> act;
    } cases[] = {
        {"close label",
         [](TOxaAuthor *d) {
             QTest::mouseClick(d->lblClose, Qt::LeftButton);
         }},
        {"Esc",
         [](TOxaAuthor *d) {
             QTest::keyClick(d, Qt::Key_Escape);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // A single shot acts once, so it is queued again for each dialog.
        WhenShown<TOxaAuthor>(c.act);
        int plat = 16;
        // A marker text: cancelling returns 0 and has to leave both the kind and this text as the
        // caller passed them.
        QString erro = "unchanged";
        EXPECT_EQ(TOxaHelper::PlatAuthor(plat, erro), 0);
        EXPECT_EQ(plat, 16);
        EXPECT_EQ(erro, "unchanged");
    }
    EXPECT_TRUE(fake.TokenRequests().isEmpty());
}

// Run as root with its sandbox on, the embedded browser ends the whole program at its first page.
// The client as it starts (neither the sandbox variable nor a flag the tests set), in a process of
// its own: "微盟旺铺" gets a box that says why and the way with the code typed in, and the client
// goes on once the dialog is closed.
TEST_F(AuthorFixture, AsRootWithTheSandboxOnTheAuthorisationSaysWhyAndTheClientGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root's browser refuses to start";
    // Runs in the child process of EXPECT_EXIT, so the removed variables and the recorded boxes do
    // not reach the other tests. The variables go before the dialog creates its browser.
    const auto asTheClientStarts = [this] {
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        InstallPlatformUi();
        bool foot = false, noBrowser = false;
        WhenShown<TOxaAuthor>([&](TOxaAuthor *dlg) {
            QTest::mouseClick(dlg->lblWMWP, Qt::LeftButton);
            // What the start timer does: the first page.
            dlg->tmrStart->stop();
            // Stopped first and then called by hand, so the first page is requested exactly once.
            // The panel and the browser pointer are read after it, when the refusal has been
            // handled.
            dlg->tmrStartTimer();
            foot = dlg->pnlFoot->isVisible();
            noBrowser = dlg->wb == nullptr;
            dlg->close();
        });
        int plat = 16;
        QString erro;
        const int r = TOxaHelper::PlatAuthor(plat, erro);
        const bool told =
            boxes.size() == 1 && boxes.first().startsWith("消息|内置浏览器不能启动：本程序以root账户运行");
        std::fprintf(stderr, "boxes: %s\n", boxes.join(" / ").toUtf8().constData());
        // The exit code is 0 whether or not the checks hold; this line on stderr is what tells the
        // parent that the call returned 0, the one box had the right text, the foot panel was up
        // and there was no browser.
        if (r == 0 && told && foot && noBrowser)
            std::fprintf(stderr, "the authorisation said why and the client went on\n");
        std::fflush(stderr);
        // Ends the child without destructors or exit handlers, so stderr is flushed explicitly
        // beforehand.
        std::_Exit(0);
    };
    // The exit code rules out a crash of the child, and the text is matched against what it wrote
    // to stderr.
    EXPECT_EXIT(asTheClientStarts(), ::testing::ExitedWithCode(0), "the authorisation said why and the client went on");
}

// The real browser: the authorise page on a loopback server redirects to the callback, and the
// dialog takes the code from that redirect without loading the callback page.
TEST(OxaAuthorBrowser, FollowsTheRedirectOfALocalAuthorisePage)
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        GTEST_SKIP() << "the browser refuses to run as root with its sandbox; CTest sets QTWEBENGINE_DISABLE_SANDBOX=1";
    testsupport::TempProgramDir dir;
    testsupport::LoopbackServer server;
    const QString state = "STATE_OF_THIS_RUN";
    const struct
    {
        const char *how;
        testsupport::TScriptedReply reply;
    } cases[] = {
        {"server redirect", testsupport::TScriptedReply::Redirect(302, server.Url("/cb?code=C-LIVE&state=" + state))},
        {"page script",
         [&] {
             auto r = testsupport::TScriptedReply::Text(
                 "<html><body>login<script>location.href='/cb?code=C-LIVE&state=" + state.toLatin1() +
                 "';</script></body></html>");
             // The browser runs the script only if the reply is declared as HTML; as plain text
             // the page would just be displayed.
             r.ContentType = "text/html; charset=utf-8";
             return r;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // Both cases use the same server, so the request checks at the end must see only this
        // case's requests.
        server.ClearRequests();
        server.On("/authorize", c.reply);
        server.On("/cb", testsupport::TScriptedReply::Text("callback page"));
        auto adapter = std::make_unique<TMockAdapter>();
        ON_CALL(*adapter, GetAuthorUrl()).WillByDefault(Return(server.Url("/authorize?state=" + state)));
        ON_CALL(*adapter, GetAuthorCallbackUrl()).WillByDefault(Return(server.Url("/cb")));
        ON_CALL(*adapter, GetAuthorTag()).WillByDefault(Return(state));
        // Exactly one exchange, with exactly this code; a second call or another code fails the
        // test. The expectations are set before the move below, which leaves the local pointer
        // empty.
        EXPECT_CALL(*adapter, GetAuthor(QString("C-LIVE"), _)).WillOnce([](const QString &, QString &aErro) {
            aErro = "{\"plat_id\":16}";
            return 1;
        });
        TOxaHelper::SetAdapter(16, std::move(adapter));

        TOxaAuthor dlg;
        dlg.FPlatId = 16;
        dlg.FSelectPlat = false;
        dlg.show();
        ASSERT_NE(dlg.wb, nullptr);
        // Waits for the browser's own work, not for a timer of ours.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 30000));
        EXPECT_EQ(dlg.FiResult, 1);
        EXPECT_EQ(dlg.FResult, "{\"plat_id\":16}");
        EXPECT_FALSE(server.RequestsTo("/authorize").isEmpty());
        EXPECT_TRUE(server.RequestsTo("/cb").isEmpty()) << "the callback page was sent the code";
        TOxaHelper::SetAdapter(16, nullptr);
    }
}
