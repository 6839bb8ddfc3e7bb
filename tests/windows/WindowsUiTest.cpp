/*
 * Drives the client's windows as an operator would and checks their captions, sizes, hints,
 * results and stored values. Most cases run over a fake service that records what the windows ask
 * of it. The group about waiting overrides two of its calls, so that they stall on a silent server
 * or at a gate the test controls, and checks that the windows go on working meanwhile. The last
 * cases run the start sequence, first with substitute windows and then with the real sign-in
 * window. Message boxes are read from the shared fixture's list.
 */
#include "os/NamedMutex.h"
#include "os/Process.h"
#include "sync/DMUnit.h"
#include "sync/OdbcConnection.h"
#include "sync/SoftDBConnectUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SilentServer.h"
#include "tests/windows/FakeWindowsService.h"
#include "tests/windows/WindowsFixture.h"
#include "windows/UpdaterChannel.h"
#include "windows/VantoraStartup.h"
#include "windows/main/AppFlowUnit.h"
#include "windows/main/KvMainUnit.h"
#include "windows/main/OXADailogUnit.h"
#include "windows/main/OXAModFormUnit.h"
#include "windows/signin/AbandonedWaitsUtil.h"
#include "windows/signin/AppConfigUnit.h"
#include "windows/signin/AppLoginUnit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

using namespace vantora;
using windowstest::FakeWindowsService;

namespace {

// The base constructor has already set AppVar, so this one can fill Var with a product, a platform
// and a database. Many of the captions and footers expected below are made from these values.
struct WindowsUi : windowstest::WindowsTest
{
    FakeWindowsService service;
    WindowsUi()
    {
        Var->SoftVer = QStringLiteral("20101");
        Var->SoftVerName = QStringLiteral("连锁经营管理系统");
        Var->Plat = {16, QStringLiteral("WMWP"), QStringLiteral("微盟旺铺"), QStringLiteral("https://www.weimob.com")};
        Var->DBHost = QStringLiteral("10.8.0.12,1433");
        Var->DBName = QStringLiteral("kv_chain");
    }
    // Walks the focus chain from aFirst and keeps the names of the widgets that Tab can reach. The
    // chain is a ring: an aCount above the number of such widgets repeats names, and the walk
    // needs at least one of them to end.
    static QStringList TabChain(QWidget *aFirst, int aCount)
    {
        QStringList names;
        for (QWidget *w = aFirst; names.size() < aCount; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                names << w->objectName();
        return names;
    }
};

// Counts the runs of OK. The override does not call the base, so OK itself leaves the dialog open
// and can be pressed again.
class TDialogProbe : public TOXADailog
{
public:
    int OkRuns = 0;
    void lblOKClick() override { ++OkRuns; }
};

} // namespace

// A second start tells the user in a box before any window has loaded a scheme: the box is in the
// client's scheme, not in the default one a fresh process has.
TEST_F(WindowsUi, ASecondStartsBoxIsInTheClientsScheme)
{
    os::NamedMutex running(QStringLiteral("VantoraClient"));
    ASSERT_TRUE(running.TryAcquire());
    // The fixture has loaded a scheme already; an empty name puts the default back, as in a fresh
    // process.
    Skin().LoadSkin(QString());
    const TKvSkin client{QString::fromLatin1(KClientSkinName)};
    // The two schemes must differ in this colour, or the check at the end would pass without the
    // client's scheme.
    ASSERT_NE(Skin().button_defback, client.button_defback);
    QString scheme;
    TColor button = 0;
    TkvLib::SetMsgBoxHandlers(
        [&](const QString &aMsg, const QString &aTitle) {
            Boxes << aTitle + QLatin1Char(':') + aMsg;
            // Sampled while the box is up, since the user sees the scheme of that moment and not
            // the one left when the start returns.
            scheme = Skin().CurSkinName();
            button = Skin().button_defback;
        },
        nullptr);
    EXPECT_FALSE(VantoraStartup());
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].contains(QStringLiteral("已运行了一个实例[VantoraClient]"))) << Boxes[0].toStdString();
    EXPECT_EQ(scheme, QLatin1String(KClientSkinName));
    EXPECT_EQ(button, client.button_defback);
}

TEST_F(WindowsUi, SignInWindowCaptionSizeAndTabOrder)
{
    TAppLogin login(service);
    login.show();
    EXPECT_EQ(login.windowTitle(), QStringLiteral("登录"));
    EXPECT_EQ(login.size(), QSize(502, 486));
    EXPECT_EQ(login.imgLogo->size(), QSize(502, 220));
    EXPECT_TRUE(login.lblTitle->text().startsWith(QStringLiteral("登录 - Kavoro网店助手(微盟旺铺) ")));
    EXPECT_EQ(login.lblSoftVer->text(), QStringLiteral("连锁经营管理系统 "));
    EXPECT_EQ(login.lblHint->text(), QStringLiteral("请输入Kavoro网店助手帐号和密码登录..."));
    EXPECT_EQ(login.lblShopHome->text(), QStringLiteral("微盟旺铺"));
    EXPECT_EQ(login.lblOK->text(), QStringLiteral("登录"));
    EXPECT_EQ(login.lblConfig->text(), QStringLiteral("设置账套"));
    EXPECT_EQ(login.lblAuthor->text(), QStringLiteral("网店授权"));
    EXPECT_EQ(login.chkSavePwd->text(), QStringLiteral("记住帐号密码"));
    EXPECT_EQ(login.chkAutoStart->text(), QStringLiteral("随系统自动启动"));
    EXPECT_TRUE(login.chkSavePwd->isChecked()); // remembered by default
    const QStringList chain = TabChain(login.edtSoftId, 4);
    EXPECT_EQ(chain, (QStringList{"edtSoftId", "edtPwd", "chkSavePwd", "chkAutoStart"}));
}

TEST_F(WindowsUi, SignInKeysFilterDigitsMoveOnAndSignIn)
{
    TAppLogin login(service);
    login.show();
    login.activateWindow();
    login.edtSoftId->setFocus();
    // The letters, the dash and the blank are dropped as they are typed: 8, 0, 0, 1, 2, 3 remain.
    QTest::keyClicks(login.edtSoftId, QStringLiteral("8a0-0 1x23"));
    EXPECT_EQ(login.edtSoftId->text(), QStringLiteral("800123"));
    // Return in the account field only moves on to the password field; the second Return, typed
    // there, is the one that signs in.
    QTest::keyClick(login.edtSoftId, Qt::Key_Return);
    EXPECT_EQ(login.focusWidget(), login.edtPwd);
    QTest::keyClicks(login.edtPwd, QStringLiteral("pw"));
    QTest::keyClick(login.edtPwd, Qt::Key_Return);
    EXPECT_EQ(login.FiResult, 1);
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.lblHint->text(), QStringLiteral("平台帐号登录成功，正在进入系统..."));
    EXPECT_EQ(service.FSoftId, 800123);
    EXPECT_EQ(Stored(QStringLiteral("Login"), QStringLiteral("SoftId")), QStringLiteral("800123"));
}

TEST_F(WindowsUi, AFailedSignInKeepsTheWindowAndItsButtons)
{
    // Fail is keyed by the name of the service call. This one fails with the given text, which
    // must reach the hint unchanged.
    service.Fail[QStringLiteral("DBUpgrader")] = QStringLiteral("升级脚本[20101.dat]执行出错");
    TAppLogin login(service);
    login.show();
    login.edtSoftId->setText(QStringLiteral("800123"));
    login.lblOKClick();
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.FiResult, -1);
    EXPECT_EQ(login.lblHint->text(), QStringLiteral("升级脚本[20101.dat]执行出错"));
    EXPECT_EQ(login.lblHint->toolTip(), login.lblHint->text());
    // The operator must be able to correct the input, open the settings or authorise and try
    // again, so all three buttons work again.
    EXPECT_TRUE(login.lblOK->isEnabled() && login.lblConfig->isEnabled() && login.lblAuthor->isEnabled());
}

TEST_F(WindowsUi, TheHintReceiverLivesAsLongAsItsWindow)
{
    {
        TAppLogin login(service);
        // A window takes over the hints in its constructor, so neither of the two has to be shown
        // here. The one built last receives them.
        EXPECT_EQ(service.HintOwner, &login);
        service.Hint(QStringLiteral("正在加载店铺门店..."));
        EXPECT_EQ(login.lblHint->text(), QStringLiteral("正在加载店铺门店..."));
        TKvMain main(service);
        EXPECT_EQ(service.HintOwner, &main);
        service.Hint(QStringLiteral("同步微盟旺铺商品SKU库存成功."));
        EXPECT_EQ(main.lblHint->text(), QStringLiteral("同步微盟旺铺商品SKU库存成功."));
    } // the main window clears it; the sign-in window no longer holds it
    EXPECT_EQ(service.HintOwner, nullptr);
    EXPECT_FALSE(service.Receiver);
}

TEST_F(WindowsUi, SettingsWindowListsTheProductsAndShowsOnePanel)
{
    // Without a product the window starts on the panel for a direct database connection.
    Var->SoftVer.clear();
    TAppConfig config(service);
    config.show();
    EXPECT_EQ(config.windowTitle(), QStringLiteral("软件设置"));
    EXPECT_EQ(config.lblTitle->text(), QStringLiteral("设置"));
    EXPECT_EQ(config.size(), QSize(621, 402));
    // Each entry is id=name and its place is the combo box's index: 1, chosen below, is 30101, and
    // 0 is 20101.
    EXPECT_EQ(config.FSoftVerList,
              (QStringList{"20101=连锁经营管理系统", "30101=云托管连锁系统", "20102=专卖店管理系统"}));
    EXPECT_TRUE(config.pnlDBConfig->isVisible());
    EXPECT_EQ(config.edtSvrHost->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(config.edtSvrPort->value(), 9011);

    config.cbbSoftVer->setCurrentIndex(1);
    config.cbbSoftVerChange();
    EXPECT_TRUE(config.pnlAuthConfig->isVisible());
    EXPECT_FALSE(config.pnlDBConfig->isVisible() || config.pnlSvrConfig->isVisible());
    EXPECT_EQ(service.DBLoads, QStringList{QStringLiteral("30101")});
    EXPECT_EQ(config.pnlAuthConfig->geometry().left(), config.lblTab1->x());
    EXPECT_EQ(config.pnlAuthConfig->width(), config.lblTab1Line->width());

    config.cbbSoftVer->setCurrentIndex(0);
    config.cbbSoftVerChange();
    config.lblSvrTestClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config.Waiting(); }, 20000));
    EXPECT_EQ(config.cbbSvrDB->count(), 1);
    EXPECT_EQ(config.cbbSvrDB->currentText(), QStringLiteral("总部帐套(kv_chain)"));
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("消息:连接服务器[127.0.0.1,9011]成功！")});

    config.lblOKClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config.Waiting(); }, 20000));
    EXPECT_EQ(config.FiResult, 1);
    EXPECT_EQ(service.CfgSaves, 1);
    EXPECT_EQ(Var->SoftVer, QStringLiteral("20101"));
}

TEST_F(WindowsUi, ASaveTheFileDoesNotTakeSaysWhichFileAndKeepsTheWindowOpen)
{
    // A database already chosen lets OK go on to the save without a connection test first.
    Var->SvrDBTitle = QStringLiteral("总部帐套");
    Var->SvrDBName = QStringLiteral("kv_chain");
    // Only the first save fails, so the same window can show both outcomes.
    service.CfgSaveFailures = 1;
    testsupport::LogCapture log;
    TAppConfig config(service);
    config.show();
    const QString text = QStringLiteral("保存设置失败，不能写入文件：") + Dir.File(QStringLiteral("VantoraConfig.ini"));

    config.lblOKClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config.Waiting(); }, 20000));
    // CfgSaves counts attempts, the failed one included: 1 here and 2 after the second OK.
    EXPECT_EQ(service.CfgSaves, 1);
    EXPECT_TRUE(config.isVisible());
    EXPECT_EQ(config.FiResult, -1);
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("消息:") + text});
    EXPECT_EQ(log.Text().count(text), 1);
    EXPECT_FALSE(log.Text().contains(QStringLiteral("s3cret"))); // the account server's database password

    // Once the file can be written, the same OK saves and closes.
    Boxes.clear();
    config.lblOKClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config.Waiting(); }, 20000));
    EXPECT_EQ(service.CfgSaves, 2);
    EXPECT_EQ(config.FiResult, 1);
    EXPECT_FALSE(config.isVisible());
    EXPECT_TRUE(Boxes.isEmpty());
}

// The calls behind "测试连接" and "保存": the account server's through the real service call, against a
// server that takes the connection and never answers, and a trial connection that does not end.
struct SilentAccountServer : WindowsUi
{
    // Replaces the two calls that the settings window makes in the background. The first goes to
    // the client's real function, the second picks its behaviour by the host's name.
    struct Service : FakeWindowsService
    {
        bool SoftGetDBParam(const QString &aHost, int aPort, const QString &aDBName, QString &aDBHost, int &aPort2,
                            QString &aDBName2, QString &aTitle, QString &aUser, QString &aPwd, QString &aErro) override
        {
            // The free function takes a single name parameter and answers through it too, so the
            // wanted name is put in before the call. Its namespace is spelled out, or the name
            // would mean this method.
            aDBName2 = aDBName;
            return vantora::SoftGetDBParam(aHost, aPort, aDBHost, aPort2, aDBName2, aTitle, aUser, aPwd, aErro) == 1;
        }
        // A database host named "silent" holds the trial connection until released.
        std::mutex FLock;
        std::condition_variable FReleased;
        bool FOpen = false;
        std::atomic<int> Trials{0};
        bool TestDBConn(const QString &aHost, const QString &, const QString &, const QString &,
                        QString &aErro) override
        {
            if (aHost.startsWith(QLatin1String("127.0.0.1,"))) {
                // The real trial of the data module and the driver.
                OdbcConnection trial;
                return FDM.SQLServerConn(aErro, aHost, QStringLiteral("sa"), QString(), QStringLiteral("kv"), &trial);
            }
            if (aHost == QLatin1String("refused")) {
                aErro = QStringLiteral("服务器 refused 的端口 1433 拒绝连接");
                return false;
            }
            if (aHost != QLatin1String("silent"))
                return true;
            // Atomic and counted before the lock is taken, so the UI thread can see that a trial
            // has begun without waiting for FLock.
            ++Trials;
            std::unique_lock<std::mutex> l(FLock);
            ++InCall;
            // Bounded, so that a window that waits for it fails its test instead of hanging it.
            FReleased.wait_for(l, std::chrono::seconds(30), [this] { return FOpen; });
            // The wait gives the lock back while it sleeps and holds it again here, so InCall
            // changes only under FLock. Released or timed out, the trial reports failure.
            --InCall;
            aErro = QStringLiteral("released");
            return false;
        }
        int CallsHeld()
        {
            std::lock_guard<std::mutex> l(FLock);
            return InCall;
        }
        int InCall = 0;
        TDM FDM;
        // Closes or opens the gate for the trials. Once open it stays so, and a trial that comes
        // later passes without waiting. All waiters are woken, because more than one trial may be
        // held.
        void Hold(bool aHold)
        {
            std::lock_guard<std::mutex> l(FLock);
            FOpen = !aHold;
            FReleased.notify_all();
        }
    } silentService;
    testsupport::SilentServer server;
    // Read when the fixture is built, before a test changes the global limit.
    const int FOldTimeout = DBLoginTimeout;
    // The order counts: the gate is opened first, or the wait after it would last until the held
    // trials reach their own bound.
    ~SilentAccountServer() override
    {
        // The windows do not wait for the calls they gave up; the service and the server they run
        // on must outlive them.
        silentService.Hold(false);
        QTest::qWaitFor([] { return !TAbandonedWaits::AnyRunning(); }, 30000);
        DBLoginTimeout = FOldTimeout;
    }
};

// Runs each of the four starts with each of the three ends, twelve rounds in one fixture. Every
// round has to show the same: the click returns at once, the window stays alive while it is busy,
// and nothing is saved.
TEST_F(SilentAccountServer, TheTestAndTheSaveWaitOffTheUIThreadAndEndByCancelEscOrTheLoginTimeOut)
{
    // The window's own limit names where it asked; the hosted product asks the local server.
    const QString noAnswer =
        QStringLiteral("消息:连接服务器失败，请检查服务器地址！\r\n账套服务器 127.0.0.1:%1 在1秒内没有应答")
            .arg(server.Port());
    const struct
    {
        const char *Name;
        std::function<void(TAppConfig &, int aPort)> Start; // fills the inputs and clicks
        bool AsksTheAccountServer;
        QString LateBox; // the message when the login time-out ends the wait
    } starts[] = {
        {"测试连接 of the account-server panel",
         [](TAppConfig &c, int aPort) {
             c.cbbSoftVer->setCurrentIndex(0);
             c.cbbSoftVerChange();
             c.edtSvrPort->setValue(aPort);
             QTest::mouseClick(c.lblSvrTest, Qt::LeftButton);
         },
         true, noAnswer},
        {"保存 of the account-server panel",
         [](TAppConfig &c, int aPort) {
             c.cbbSoftVer->setCurrentIndex(0);
             c.cbbSoftVerChange();
             c.edtSvrPort->setValue(aPort);
             // No connection test has filled the list in this round, so the database that the save
             // needs is added by hand.
             c.cbbSvrDB->addItem(QStringLiteral("总部帐套(kv_chain)"));
             c.cbbSvrDB->setCurrentIndex(0);
             QTest::mouseClick(c.lblOK, Qt::LeftButton);
         },
         true, noAnswer},
        {"保存 of the hosted product",
         [](TAppConfig &c, int aPort) {
             c.cbbSoftVer->setCurrentIndex(1);
             c.cbbSoftVerChange();
             c.edtCloudDBSoftId->setText(QStringLiteral("800123"));
             c.chkCloudDBCloudRun->setChecked(true); // asks 127.0.0.1
             c.edtCloudSvrPort->setValue(aPort);
             QTest::mouseClick(c.lblOK, Qt::LeftButton);
         },
         true, noAnswer},
        {"保存 of a direct connection",
         [](TAppConfig &c, int) {
             // No product means a direct connection, which goes to the database host and not to
             // the account server.
             c.cbbSoftVer->setCurrentIndex(-1);
             c.edtDBHost->setText(QStringLiteral("silent"));
             c.edtDBUser->setText(QStringLiteral("sa"));
             c.edtDBName->setText(QStringLiteral("kv_chain"));
             QTest::mouseClick(c.lblOK, Qt::LeftButton);
         },
         false,
         QStringLiteral("消息:数据库帐套连接失败，服务器 silent 的端口 1433 在 1 秒内没有应答：请检查服务器地址和端口、"
                        "网络和防火墙")},
    };
    // With a limit of 600 seconds only the operator can end the wait within the test's bounds;
    // with 1 second the limit itself does.
    const struct
    {
        const char *Name;
        int LoginTimeout;
        std::function<void(TAppConfig &)> GiveUp; // none: the login time-out ends the wait
    } ends[] = {
        {"取消(Esc)", 600,
         [](TAppConfig &c) {
             QTest::mouseClick(c.lblNO, Qt::LeftButton);
         }},
        {"Esc", 600,
         [](TAppConfig &c) {
             // Where the key arrives: the control with the focus, else the window.
             QWidget *focus = QApplication::focusWidget();
             QTest::keyClick(focus && focus->window() == &c ? focus : &c, Qt::Key_Escape);
         }},
        {"login time-out", 1, nullptr},
    };
    for (const auto &s : starts)
        for (const auto &e : ends) {
            SCOPED_TRACE(std::string(s.Name) + " / " + e.Name);
            // The rounds share the fixture, so boxes, settings, limit and gate are set anew for
            // each.
            Boxes.clear();
            Var->SoftVer.clear();
            Var->SvrDBName.clear();
            DBLoginTimeout = e.LoginTimeout;
            silentService.Hold(true);
            // The counters run on through all the rounds; these starting values show whether this
            // round's call has arrived.
            const int accepted = server.Accepted();
            const int trials = silentService.Trials;
            {
                TAppConfig config(silentService);
                // Declared after config, so it is destroyed first, also when an ASSERT leaves the
                // round early: the held trial is let go before the window is torn down.
                struct TRelease // before the window goes
                {
                    Service &S;
                    ~TRelease() { S.Hold(false); }
                } release{silentService};
                config.show();
                s.Start(config, server.Port());
                // Back on the UI thread at once, the window busy but for its cancel button.
                ASSERT_TRUE(config.Waiting());
                // None of these may be enabled: changed inputs would no longer match the call
                // under way, and a second click could start another.
                EXPECT_FALSE(config.lblSvrTest->isEnabled() || config.lblCloudDBTest->isEnabled() ||
                             config.lblOK->isEnabled() || config.cbbSoftVer->isEnabled() ||
                             config.edtSvrHost->isEnabled() || config.edtDBHost->isEnabled() ||
                             config.edtCloudDBSoftId->isEnabled() || config.edtCloudSvrPort->isEnabled() ||
                             config.chkCloudDBCloudRun->isEnabled());
                EXPECT_TRUE(config.lblNO->isEnabled());
                // and looks it, also once the mouse has left the button it clicked
                for (TKvLabel *b : {config.lblOK, config.lblSvrTest}) {
                    QEvent leave(QEvent::Leave);
                    QApplication::sendEvent(b, &leave);
                    EXPECT_NE(b->Color(), Skin().button_defback) << b->objectName().toStdString();
                }
                ASSERT_NE(QApplication::overrideCursor(), nullptr);
                EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
                // The event loop runs meanwhile: a timer fires and the window paints.
                bool fired = false;
                QTimer::singleShot(0, &config, [&fired] { fired = true; });
                // Waits until the call has reached the server or entered the trial. Giving up
                // earlier would not show what happens to a call under way.
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return s.AsksTheAccountServer ? server.Accepted() > accepted : silentService.Trials > trials;
                    },
                    20000));
                EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 20000));
                EXPECT_FALSE(config.grab().isNull());
                EXPECT_TRUE(config.Waiting());
                if (e.GiveUp)
                    e.GiveUp(config);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !config.Waiting(); }, 20000));
                // Cancel and Esc end only the wait here; the window stays open without a result,
                // and its inputs can be used again.
                EXPECT_TRUE(config.isVisible());
                EXPECT_EQ(config.FiResult, -1);
                EXPECT_EQ(silentService.CfgSaves, 0);
                EXPECT_TRUE(Var->SoftVer.isEmpty());
                EXPECT_TRUE(config.lblSvrTest->isEnabled() && config.lblOK->isEnabled() &&
                            config.cbbSoftVer->isEnabled() && config.edtDBHost->isEnabled() &&
                            config.edtCloudDBSoftId->isEnabled());
                EXPECT_EQ(config.lblOK->Color(), Skin().button_defback);
                EXPECT_EQ(QApplication::overrideCursor(), nullptr);
                // The account server's call itself stops: its connection is closed long before the
                // transport's time-outs.
                if (s.AsksTheAccountServer)
                    EXPECT_TRUE(QTest::qWaitFor([&] { return server.ClosedByClient() == server.Accepted(); }, 10000));
            }
            // Checked after the window is gone, so a box shown while it goes would count too.
            // Giving up is the operator's own act and shows none; the login time-out shows exactly
            // one.
            EXPECT_EQ(Boxes, e.GiveUp ? QStringList() : QStringList{s.LateBox});
        }
}

// Closing the window while a login runs: the window goes at once, the call runs on by itself and
// hands nothing to the window that is gone.
TEST_F(SilentAccountServer, ClosingTheWindowDuringASaveDoesNotWaitForTheLogin)
{
    DBLoginTimeout = 600;
    silentService.Hold(true);
    // On the heap, because the test has to destroy it at a chosen moment while the trial is still
    // held.
    auto *config = new TAppConfig(silentService);
    config->show();
    config->cbbSoftVer->setCurrentIndex(-1);
    config->edtDBHost->setText(QStringLiteral("silent"));
    config->edtDBUser->setText(QStringLiteral("sa"));
    config->edtDBName->setText(QStringLiteral("kv_chain"));
    QTest::mouseClick(config->lblOK, Qt::LeftButton);
    // Waits for the trial to be held and not merely started, so the close surely meets a call in
    // progress.
    ASSERT_TRUE(QTest::qWaitFor([&] { return silentService.CallsHeld() == 1; }, 20000));
    config->close();
    delete config;
    // Gone while the login still runs.
    EXPECT_EQ(silentService.CallsHeld(), 1);
    EXPECT_TRUE(TAbandonedWaits::AnyRunning());
    silentService.Hold(false);
    ASSERT_TRUE(QTest::qWaitFor([] { return !TAbandonedWaits::AnyRunning(); }, 20000));
    // A result still queued for the UI thread would arrive here; it must bring neither a box nor a
    // save.
    QApplication::processEvents();
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(silentService.CfgSaves, 0);
}

// A trial connection that fails keeps the window open with its reason and saves nothing.
TEST_F(SilentAccountServer, AFailedTrialSavesNothingAndKeepsTheWindowOpen)
{
    TAppConfig config(silentService);
    config.show();
    config.cbbSoftVer->setCurrentIndex(-1);
    // This host fails at once with its own reason, and the box has to show that reason after the
    // window's prefix.
    config.edtDBHost->setText(QStringLiteral("refused"));
    config.edtDBUser->setText(QStringLiteral("sa"));
    config.edtDBName->setText(QStringLiteral("kv"));
    QTest::mouseClick(config.lblOK, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config.Waiting(); }, 20000));
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("消息:数据库帐套连接失败，服务器 refused 的端口 1433 拒绝连接")});
    EXPECT_TRUE(config.isVisible());
    EXPECT_EQ(config.FiResult, -1);
    EXPECT_EQ(silentService.CfgSaves, 0);
    EXPECT_TRUE(Var->SoftVer.isEmpty());
    EXPECT_EQ(Var->DBHost, QStringLiteral("10.8.0.12,1433")); // the stored connection stays
}

// A database port that takes the connection and never answers: the driver's own login time-out
// ends the trial with where and why, and the window's limit does not come first and hide it.
TEST_F(SilentAccountServer, ASilentDatabasePortIsNamedWithTheDriversReason)
{
    DBLoginTimeout = 1;
    TAppConfig config(silentService);
    config.show();
    config.cbbSoftVer->setCurrentIndex(-1);
    // Host, comma and port lead to the service's branch with the real driver; the port is the
    // silent server's.
    config.edtDBHost->setText(QStringLiteral("127.0.0.1,%1").arg(server.Port()));
    config.edtDBUser->setText(QStringLiteral("sa"));
    config.edtDBName->setText(QStringLiteral("kv"));
    QTest::mouseClick(config.lblOK, Qt::LeftButton);
    ASSERT_TRUE(config.Waiting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !config.Waiting(); }, 30000));
    ASSERT_EQ(Boxes.size(), 1) << silentService.CfgSaves << " " << config.FiResult << " " << config.isVisible();
    // Only the start is compared, so the driver's own words may follow.
    const QString trialText =
        QStringLiteral("消息:数据库帐套连接失败，连接数据库失败：服务器 127.0.0.1 的端口 %1 在 1 秒内没有应答")
            .arg(server.Port());
    EXPECT_TRUE(Boxes[0].startsWith(trialText)) << Boxes[0].toStdString();
    EXPECT_TRUE(config.isVisible());
    EXPECT_EQ(config.FiResult, -1);
    EXPECT_EQ(silentService.CfgSaves, 0);
    EXPECT_TRUE(Var->SoftVer.isEmpty());
}

// A second start asks the running client over its channel to bring its window forward; the
// channel's thread only hands it over to the UI thread. An updater's notice is logged and moves
// no window.
TEST_F(WindowsUi, AShowMessageBringsTheMinimisedWindowBack)
{
    testsupport::LogCapture log;
    QWidget window;
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    // Calls the receiver on another thread, as the channel does, and joins it. The call is over
    // when hear returns, but its effect on the window may still be queued for the UI thread.
    const auto hear = [](int aMsgId, int aWParam) {
        std::thread([aMsgId, aWParam] { HearHostMessage(0, aMsgId, aWParam); }).join();
    };
    hear(1024, 1);
    QApplication::processEvents();
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(log.Text().contains(QStringLiteral("升级程序通知[1024]：发现新版本"))) << log.Text().toStdString();
    hear(KMsgShowRunning, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isMinimized(); }, 5000));
    EXPECT_TRUE(window.isVisible());
    // The request to show the window is no updater's notice, so it may not be logged as one.
    EXPECT_FALSE(log.Text().contains(QStringLiteral("升级程序通知[%1]").arg(KMsgShowRunning)));
}

TEST_F(WindowsUi, TheDetailLogBoxIsWrittenAtOnceAndEscCancels)
{
    TAppConfig config(service);
    config.show();
    // The box writes the file and switches the global by itself, before OK or cancel is pressed,
    // so no save of the settings is counted below.
    config.chkDetailLog->click();
    EXPECT_EQ(Stored(QStringLiteral("ECPClient"), QStringLiteral("IsDetailLog")), QStringLiteral("True"));
    EXPECT_TRUE(DetailLogSwitch);
    config.lblNOClick();
    EXPECT_EQ(config.FiResult, 0);
    EXPECT_EQ(service.CfgSaves, 0);
}

TEST_F(WindowsUi, MainWindowTabsInTheirOrder)
{
    TKvMain main(service);
    main.show();
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Kavoro网店管家"));
    EXPECT_EQ(main.size(), QSize(900, 706));
    EXPECT_EQ(main.lblTitle->text(), QStringLiteral("Kavoro网店助手(微盟旺铺)"));
    EXPECT_EQ(main.lblShopInfo->text(), QStringLiteral("Kavoro旗舰店[132508962]"));
    EXPECT_EQ(main.lblDBInfo->text(), QStringLiteral("账套服务器：10.8.0.12,1433，账套：kv_chain"));
    QList<TKvLabel *> tabs{main.tab1, main.tab2, main.tab3, main.tab4, main.tab5};
    // The members are named in one order and stand in another. Sorted by x they give the order the
    // operator sees, in which tag 4 comes second.
    std::sort(tabs.begin(), tabs.end(), [](TKvLabel *a, TKvLabel *b) { return a->x() < b->x(); });
    QStringList captions;
    QList<int> tags;
    for (TKvLabel *t : tabs) {
        captions << t->text();
        tags << t->Tag;
        EXPECT_EQ(t->size(), QSize(100, 36));
    }
    EXPECT_EQ(captions, (QStringList{"我的店铺", "商品库存", "线上订单", "会员管理", "系统设置"}));
    EXPECT_EQ(tags, (QList<int>{1, 4, 2, 3, 5}));
    EXPECT_EQ(main.TabIndex(), 1);
    // The line marks the chosen tab: it starts at the tab's left edge, 36 pixels down, which is
    // the tab's height, and is one pixel high.
    EXPECT_EQ(main.lblLine->geometry(), QRect(main.tab1->x(), main.tab1->y() + 36, 100, 1));
}

// The note on orders kept apart stands above the passing hints until an empty note clears it.
TEST_F(WindowsUi, TheMainHintKeepsTheNoteOnOrdersWaitingToBeStoredUntilItIsCleared)
{
    TKvMain main(service);
    main.show();
    const QString note =
        QStringLiteral("有1个订单待存储（按单号重取中，存入前不转入收银系统），订单[302]：更新订单明细失败");
    ASSERT_TRUE(service.Receiver);
    // Standing notes come through the same receiver as hints and are told apart by their type; an
    // empty text removes the note of that type.
    service.Receiver(KeptOrdersHintType, note);
    service.Hint(QStringLiteral("拉取微盟旺铺订单成功. "));
    service.Hint(QStringLiteral("正在请求微盟旺铺维权单... "));
    const QStringList lines = main.lblHint->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << main.lblHint->text().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("有1个订单待存储"))) << lines[0].toStdString();
    // Only the latest hint is kept, and below a note it loses its trailing blank. Once the note is
    // gone, the hint is shown as it came, blank included.
    EXPECT_EQ(lines[1], QStringLiteral("正在请求微盟旺铺维权单..."));
    EXPECT_EQ(main.lblHint->toolTip(), note) << "the whole note";
    service.Receiver(KeptOrdersHintType, QString());
    EXPECT_EQ(main.lblHint->text(), QStringLiteral("正在请求微盟旺铺维权单... "));
}

// The note on the PC's clock stands first, beside the note on kept orders; each clears alone.
TEST_F(WindowsUi, TheMainHintShowsTheClockNoteBeforeTheKeptOrdersNoteUntilEachIsCleared)
{
    TKvMain main(service);
    main.show();
    const QString clock = QStringLiteral("本机时钟比网店平台快3分0秒，请校准本机时钟");
    const QString kept = QStringLiteral("有1个订单待存储（按单号重取中，存入前不转入收银系统），订单[302]：失败");
    ASSERT_TRUE(service.Receiver);
    // The kept orders are reported first and the clock second, and yet the clock must be shown
    // first: the type decides the order, not the arrival.
    service.Receiver(KeptOrdersHintType, kept);
    service.Receiver(ClockNoteHintType, clock);
    service.Hint(QStringLiteral("同步订单成功， "));
    // At 3000 pixels the notes need no shortening. The hint is given again so that the text is
    // laid out for the new width.
    main.resize(3000, main.height());
    main.OnMainAppHint(0, QStringLiteral("同步订单成功， "));
    QStringList lines = main.lblHint->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << main.lblHint->text().toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("本机时钟比网店平台快3分0秒"))) << lines[0].toStdString();
    EXPECT_EQ(main.lblHint->toolTip(), clock + QLatin1Char('\n') + kept);
    service.Receiver(KeptOrdersHintType, QString());
    lines = main.lblHint->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(main.lblHint->toolTip(), clock);
    service.Receiver(ClockNoteHintType, QString());
    EXPECT_EQ(main.lblHint->text(), QStringLiteral("同步订单成功， "));
}

// Whatever notes stand, the footer's first line shows each of them within its width, with the
// number it asks the user to act on whole; the rest of a note may end in "…".
TEST_F(WindowsUi, TheFooterShowsEveryStandingNoteWithItsNumberWhole)
{
    TKvMain main(service);
    main.show();
    const QString order = QStringLiteral("有1个订单待存储（按单号重取中，存入前不转入收银系统），订单[12845290302]："
                                         "更新订单明细到数据库失败：[执行]String or binary data would be truncated.");
    const QString refund =
        QStringLiteral("有1个维权单待存储，维权单[RF2026120100123]（订单12845290302）按原时段重取中，"
                       "其订单已存储，转入收银系统不受影响：维权单详情读取失败");
    const QString clock = QStringLiteral("本机时钟比网店平台快3分12秒，请校准本机时钟");
    const QString hint = QStringLiteral("拉取微盟旺铺订单成功. ");
    const QString orderNo = QStringLiteral("订单[12845290302]"), refundNo = QStringLiteral("维权单[RF2026120100123]"),
                  fast = QStringLiteral("本机时钟比网店平台快3分12秒");
    const struct
    {
        const char *What;
        QString Clock, Kept;
        QStringList Whole;
    } cases[] = {
        {"the kept order", {}, order, {orderNo}},
        {"the kept refund", {}, refund, {refundNo}},
        {"the clock and the kept order", clock, order, {fast, orderNo}},
        {"the clock and the kept refund", clock, refund, {fast, refundNo}},
        {"the clock, the kept order and refund",
         clock,
         order + QStringLiteral("；") + refund,
         {fast, orderNo, refundNo}},
    };
    ASSERT_TRUE(service.Receiver);
    const QFontMetrics fm(main.lblHint->font());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Both notes are set in every round; an empty one clears what the round before left.
        service.Receiver(KeptOrdersHintType, c.Kept);
        service.Receiver(ClockNoteHintType, c.Clock);
        service.Hint(hint);
        const QStringList lines = main.lblHint->text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << main.lblHint->text().toStdString();
        qsizetype from = 0;
        // Each search starts behind the part found before, so the parts must come in this order
        // and may not overlap. A part not found fails its check and leaves the start where it was.
        for (const QString &w : c.Whole) {
            const qsizetype at = lines[0].indexOf(w, from);
            EXPECT_GE(at, from) << w.toStdString() << " in " << lines[0].toStdString();
            from = at < 0 ? from : at + w.size();
        }
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("…"))) << lines[0].toStdString();
        EXPECT_LE(fm.horizontalAdvance(lines[0]), main.lblHint->width()) << lines[0].toStdString();
        EXPECT_EQ(lines[1], hint.trimmed());
    }
}

// The note on a refund list that cannot be read stands beside the others until it is read again.
TEST_F(WindowsUi, TheMainHintKeepsTheRefundListsFailureUntilItIsCleared)
{
    TKvMain main(service);
    main.show();
    main.resize(3000, main.height());
    const QString refunds = QStringLiteral("维权单拉取失败（订单照常拉取和转入收银系统，维权单下次再拉）：1042");
    ASSERT_TRUE(service.Receiver);
    service.Receiver(RefundNoteHintType, refunds);
    // Two passing hints in a row: the second replaces the first, and neither removes the note.
    for (const char *hint : {"拉取微盟旺铺订单成功. ", "同步订单成功， "}) {
        main.OnMainAppHint(0, QString::fromUtf8(hint));
        const QStringList lines = main.lblHint->text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << main.lblHint->text().toStdString();
        EXPECT_EQ(lines[0], refunds) << "still shown after a passing hint";
    }
    service.Receiver(RefundNoteHintType, QString());
    EXPECT_EQ(main.lblHint->text(), QStringLiteral("同步订单成功， "));
}

TEST_F(WindowsUi, OnlyTheOverviewIsRefreshedWhenItsTabIsChosenAgain)
{
    struct TCountingPage : TOXAModForm
    {
        using TOXAModForm::TOXAModForm;
        int Refreshes = 0;
        void RefreshData() override { ++Refreshes; }
    };
    QMap<int, TCountingPage *> made;
    // The factories are process-wide and keep a reference to made, so they are removed before the
    // test returns. Only tabs 1 and 4 get a page.
    for (int tag : {1, 4})
        TKvMain::SetPageFactory(tag, [&made](int aTag, QWidget *aOwner) {
            // The page goes with the main window; made only points to it and is read just inside
            // the block below.
            auto *p = new TCountingPage(aOwner);
            made[aTag] = p;
            return p;
        });
    {
        TKvMain main(service);
        main.show();
        ASSERT_TRUE(made.contains(1));
        EXPECT_EQ(made[1]->Refreshes, 1); // at docking; the delayed one follows
        main.tab1Click(main.tab1);        // the current tab: nothing
        EXPECT_EQ(made[1]->Refreshes, 1);
        // Leaving for tab 4 and coming back chooses tab 1 anew, which refreshes it a second time.
        // Tab 4 is chosen twice and is not refreshed at all.
        main.tab1Click(main.tab4);
        main.tab1Click(main.tab1);
        EXPECT_EQ(made[1]->Refreshes, 2);
        main.tab1Click(main.tab4);
        EXPECT_EQ(made[4]->Refreshes, 0);
        EXPECT_EQ(main.CurrTabForm(), made[4]);
        EXPECT_EQ(main.CurrTabForm()->parentWidget(), main.pnlWork);
        EXPECT_EQ(main.CurrTabForm()->geometry(), main.pnlWork->rect());
    }
    TKvMain::SetPageFactory(1, nullptr);
    TKvMain::SetPageFactory(4, nullptr);
}

TEST_F(WindowsUi, TheExitQuestionAndTheHeaderDoubleClicks)
{
    TKvMain main(service);
    main.show();
    // The answer no must stop the close. The same window is closed at the end of the test with
    // yes.
    QueryAnswer = false;
    main.close();
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("询问?确定退出Kavoro网店助手吗？")});

    // Set to a known state, because the double click toggles it and the switch is global.
    DetailLogSwitch = false;
    // With true the double click switches the detail log and marks the version label; with false
    // it switches between the maximised and the normal window.
    main.imgHeadDblClick(true);
    EXPECT_TRUE(DetailLogSwitch);
    EXPECT_TRUE(main.lblVer->text().endsWith(QStringLiteral(" [debug]")));
    main.imgHeadDblClick(true);
    EXPECT_FALSE(DetailLogSwitch);
    EXPECT_FALSE(main.lblVer->text().contains(QLatin1Char('[')));
    main.imgHeadDblClick(false);
    EXPECT_TRUE(main.IsMaxForm());
    main.imgHeadDblClick(false);
    EXPECT_FALSE(main.IsMaxForm());

    QueryAnswer = true;
    main.close();
    EXPECT_FALSE(main.isVisible());
}

TEST_F(WindowsUi, UsageFlowLinksOnlyWhenWired)
{
    {
        TAppFlow flow;
        flow.show();
        EXPECT_EQ(flow.windowTitle(), QStringLiteral("使用流程"));
        EXPECT_EQ(flow.size(), QSize(820, 620));
        // lblAppN counts from 0, so index 2 is lblApp3. Nothing is wired to it yet: it has the
        // other colour, and a click leaves the window open.
        EXPECT_EQ(flow.lblAppN[2]->Color(), Skin().button_moveback);
        flow.lblApp3Click();
        EXPECT_TRUE(flow.isVisible());
        flow.tmrStartTimer();
        EXPECT_EQ(flow.lblSoftHint->text(), QStringLiteral("连锁经营管理系统"));
        EXPECT_EQ(flow.lblShopHint->text(), QStringLiteral("微盟旺铺"));
        QStringList opened;
        flow.OpenUrl = [&](const QString &u) {
            opened << u;
        };
        flow.lblShop1Click();
        EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.weimob.com")});
    }
    TKvMain main(service);
    main.show();
    const struct
    {
        int link; // 3 store, 4/5 items, 6/7/8 orders
        int tab;
    } cases[] = {{3, 1}, {4, 4}, {5, 4}, {6, 2}, {7, 2}, {8, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        // Starts each round from a tab that no link leads to, so the tab found afterwards was
        // chosen by the link.
        main.tab1Click(main.tab5);
        TAppFlow flow;
        flow.OnStoreLink = [&](QObject *) {
            main.GoStoreTab();
        };
        flow.OnItemLink = [&](QObject *) {
            main.GoItemsTab();
        };
        flow.OnOrderLink = [&](QObject *) {
            main.GoOrdersTab();
        };
        flow.show();
        EXPECT_EQ(flow.lblAppN[c.link - 1]->Color(), Skin().button_defback);
        QTest::mouseClick(flow.lblAppN[c.link - 1], Qt::LeftButton);
        EXPECT_EQ(main.TabIndex(), c.tab);
        EXPECT_FALSE(flow.isVisible());
    }
}

TEST_F(WindowsUi, DialogKeysRunOkAndCancel)
{
    TDialogProbe dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("对话框"));
    EXPECT_EQ(dialog.size(), QSize(520, 320));
    EXPECT_EQ(dialog.lblOK->size(), QSize(115, 38));
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.OkRuns, 1);
    dialog.lblOK->setEnabled(false);
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.OkRuns, 1);
    dialog.lblClose->hide(); // Esc is then Cancel's
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.FiResult, 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(WindowsUi, DialogProgressLogIsTimeStamped)
{
    // A fixed clock makes the stamp predictable: 9:05:07 becomes [09:05:07], with leading zeros.
    testsupport::FakeClock clock(QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)));
    TDialogProbe dialog;
    dialog.FClock = &clock;
    dialog.show();
    dialog.ShowLoad(QStringLiteral("正在上传第 1 / 3 个商品..."));
    dialog.ShowLoadLog(QStringLiteral("上传商品[6901234567890]成功"));
    // An empty text adds no line, not even a stamp. The text given to ShowLoad is not logged
    // either.
    dialog.ShowLoadLog(QString());
    EXPECT_EQ(dialog.mmoLoadLog->toPlainText(), QStringLiteral("[09:05:07] 上传商品[6901234567890]成功\n"));
    // The panel is centred across the dialog: (520 - 312) / 2 = 104.
    EXPECT_EQ(dialog.pnlLoading->geometry(), QRect(104, 51, 312, 192));
}

TEST_F(WindowsUi, HintPanelIsCentredAndHidesByItsTimer)
{
    TOXAModForm page;
    page.show();
    page.ShowHintPanel(QStringLiteral("正在下载订单..."), 3500);
    // Centred in a page of 898 by 484 with whole-number division: 573 / 2 gives 286 and 374 / 2
    // gives 187.
    EXPECT_EQ(page.pnlHint->geometry(), QRect((898 - 325) / 2, (484 - 110) / 2, 325, 110));
    EXPECT_TRUE(page.pnlHint->isVisible());
    EXPECT_EQ(page.tmrHint->interval(), 3500);
    EXPECT_TRUE(page.tmrHint->isActive());
    page.HideHintPanel(false);
    EXPECT_FALSE(page.pnlHint->isVisible());
    page.ShowHintPanel(QStringLiteral("再次"), 0);
    EXPECT_TRUE(page.pnlHint->isVisible());
    EXPECT_TRUE(page.lblHintDetail->text().isEmpty());
}

TEST_F(WindowsUi, EntryOpensSettingsFirstAndTheMainWindowOnlyAfterSignIn)
{
    QStringList opened;
    TEntryWindows w;
    // The two lambdas read these by reference, so each phase below changes what the operator does
    // without replacing the windows.
    int loginResult = -1;
    QString saveProduct;
    w.Config = [&](IAppWindowsService &) {
        opened << QStringLiteral("config");
        Var->SoftVer = saveProduct;
        return saveProduct.isEmpty() ? 0 : 1;
    };
    w.Login = [&](IAppWindowsService &) {
        opened << QStringLiteral("login");
        return loginResult;
    };
    // No product, and the settings are cancelled: the start ends there without opening the
    // sign-in.
    Var->SoftVer.clear();
    EXPECT_EQ(VantoraOpenWindows(service, w), nullptr);
    EXPECT_EQ(opened, QStringList{QStringLiteral("config")});

    opened.clear();
    // Now the settings are saved, so the sign-in opens, but it returns -1: no main window, and
    // IsLogined stays false.
    saveProduct = QStringLiteral("20101");
    EXPECT_EQ(VantoraOpenWindows(service, w), nullptr);
    EXPECT_EQ(opened, (QStringList{"config", "login"}));
    EXPECT_FALSE(Var->IsLogined);

    opened.clear();
    // The product is still set from the phase before, so the settings are skipped and the sign-in
    // is the only window opened.
    loginResult = 1;
    auto main = VantoraOpenWindows(service, w);
    EXPECT_EQ(opened, QStringList{QStringLiteral("login")});
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(Var->IsLogined);
}

// A SIGTERM (an update's close, the session's end) that the windows took while they were still
// opening: the exit it asked for came before the program's loop ran, so the start ends there and
// goes on to the program's own end, the main window never shown, instead of running on.
TEST_F(WindowsUi, ASigTermWhileTheWindowsOpenEndsTheStartBeforeTheMainWindow)
{
    // The handler has to be in place before the signal is raised, or SIGTERM would end the test
    // process.
    os::ExitOnTermSignal();
    TEntryWindows w;
    w.Config = [](IAppWindowsService &) {
        return 1;
    };
    // The signal comes during the sign-in, which still succeeds, so a main window is built before
    // the exit is acted on.
    w.Login = [](IAppWindowsService &) {
        ::raise(SIGTERM);
        QCoreApplication::processEvents(); // as a window's own work would, outside any loop
        return 1;
    };
    auto main = VantoraOpenWindows(service, w);
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(os::TermSignalled());
    // A bound only against a hang: a loop that lost the exit would wait for ever.
    QTimer::singleShot(std::chrono::minutes(2), [] { QCoreApplication::exit(7); });
    // An exit asked for before an event loop starts does not stop that loop by itself, so
    // VantoraRunMain has to notice it. It returns 0, while the bound above would give 7.
    EXPECT_EQ(VantoraRunMain(main.get()), 0);
    EXPECT_FALSE(main->isVisible());
}

// The real sign-in window, driven like an operator inside its modal loop.
TEST_F(WindowsUi, SignInLeadsToTheMainWindow)
{
    // Runs inside the sign-in window's modal loop, which VantoraOpenWindows enters below. The
    // fixture has set a product, so the settings window does not come first.
    QTimer::singleShot(0, [] {
        auto *login = qobject_cast<TAppLogin *>(QApplication::activeModalWidget());
        ASSERT_NE(login, nullptr);
        login->edtSoftId->setText(QStringLiteral("800123"));
        login->edtPwd->setText(QStringLiteral("pw"));
        QTest::mouseClick(login->lblOK, Qt::LeftButton);
    });
    auto main = VantoraOpenWindows(service);
    ASSERT_NE(main, nullptr);
    main->show();
    EXPECT_EQ(main->TabIndex(), 1);
    EXPECT_EQ(service.HintOwner, main.get());
}
