// The client as the program entry puts it together: the real application service over the
// substitute back office and the fake platform, the real settings, sign-in and main windows,
// driven like an operator.
#include "platform/OxaHelperUtil.h"
#include "sync/AppHelperUtil.h"
#include "sync/ColumnWidthsUtil.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/support/FakeBackOfficeData.h"
#include "tests/sync/AppHelperFixture.h"
#include "tests/windows/WindowsFixture.h"
#include "windows/AppShopPagesUnit.h"
#include "windows/VantoraStartup.h"
#include "windows/main/KvMainUnit.h"
#include "windows/shop/OXAOViewUnit.h"
#include "windows/shop/OXAShopFrameUnit.h"
#include "windows/signin/AppConfigUnit.h"
#include "windows/signin/AppHelperServiceUtil.h"
#include "windows/signin/AppLoginSeqUtil.h"
#include "windows/signin/AppLoginUnit.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTimer>

using namespace vantora;

namespace {

// Builds the client's global AppHelper over the members declared here and takes it down while they
// still exist. The data module, the pooled modules and the service draw their connections from the
// same backOffice, so a test can read there what the client wrote.
struct WholeClient : windowstest::WindowsTest
{
    testsupport::FakePlatform platform;
    testsupport::FakeBackOffice backOffice;
    TModulePooler pooler;
    QStringList authorised;          // platform ids the authorisation dialog was opened for
    bool operatorAuthorises = false; // else the operator closes the dialog without authorising

    // The platform's settings and the tables are written before Init runs. The environment handed
    // over keeps a pointer to pooler and lambdas that hold this, so the fixture must outlive
    // AppHelper.
    WholeClient()
    {
        synctest::WritePlatformSettings(platform);
        testsupport::CreateClientTables(backOffice); // as an earlier upgrade left them
        TAppHelperEnv env;
        env.DM = std::make_unique<TAppDM>(backOffice.NewConnection(), nullptr);
        env.Pooler = &pooler;
        env.ModuleClass = [this] {
            return std::make_unique<TDMObj>(backOffice.NewConnection());
        };
        env.Sleep = [](int) {
        }; // the service's pauses between requests
        AppHelper = new TAppHelper(std::move(env));
        AppHelper->Init();
        // The dialog exchanges the code that the platform's page handed back.
        TOxaHelper::SetAuthorRunner([this](int &aPlatId, bool, QString &aResult) {
            // Noted before the answer is decided, so a dialog closed without authorising is listed
            // too.
            authorised << QString::number(aPlatId);
            if (!operatorAuthorises)
                return 0;
            return TOxaHelper::GetAuthor(aPlatId, platform.IssueCode(), aResult);
        });
    }
    ~WholeClient() override
    {
        // The runner and the page factories are process-wide. The runner holds this, so it has to
        // go before the fixture does, and the next test must not find pages registered here.
        TOxaHelper::SetAuthorRunner(nullptr);
        for (int tag = 1; tag <= 5; ++tag)
            TKvMain::SetPageFactory(tag, nullptr);
        // Members are destroyed after this body and the base class clears AppVar after that, so
        // AppHelper still finds the platform, the back office, the pooler and AppVar while it is
        // deleted.
        delete AppHelper;
        AppHelper = nullptr;
        TKvNet::SetCAFile(QString());
    }
    // Starts from the real service's calls and replaces four of them; the others stay as the
    // program has them. The returned parts hold this, so a service built from them must not
    // outlive the fixture.
    TAppServiceParts Parts()
    {
        TAppServiceParts p = DefaultAppServiceParts();
        // The account server answers with the substitute back office.
        p.SoftGetDBParam = [](const QString &, int, const QString &, QString &aDBHost, int &aPort, QString &aName,
                              QString &aTitle, QString &aUser, QString &aPwd, QString &) {
            aDBHost = QStringLiteral("127.0.0.1");
            aPort = 1433;
            aName = QStringLiteral("kv_chain");
            aTitle = QStringLiteral("总部帐套");
            aUser = QStringLiteral("kvuser");
            aPwd = QStringLiteral("s3cret");
            return true;
        };
        p.GetSoftDBConnect = [](QString &aErro) {
            return AppDM->CheckAndConn(aErro);
        };
        // Reports success without running a script, because the constructor has already created
        // the tables.
        p.DBUpgrader = [](QString &) {
            return true;
        };
        p.NewConnection = [this] {
            return backOffice.NewConnection();
        };
        return p;
    }
};

// Gives null when no modal window is open or when it is of another class, so callers assert the
// result before using it.
template<class TWindow>
TWindow *ActiveModal()
{
    return qobject_cast<TWindow *>(QApplication::activeModalWidget());
}

// The operator's first start: the account-server product chosen and tested in the settings
// window, then the account typed into the sign-in window and "登录" pressed. aLoginHint gets the
// sign-in window's last hint.
void OperateFirstStart(QString &aLoginHint)
{
    // Queued before the windows open, the zero timer fires in the settings window's modal loop. An
    // ASSERT inside the lambda leaves only the lambda; the test itself goes on.
    QTimer::singleShot(0, [&aLoginHint] {
        TAppConfig *config = ActiveModal<TAppConfig>();
        ASSERT_NE(config, nullptr);
        config->cbbSoftVer->setCurrentIndex(0); // the first account-server product
        config->cbbSoftVerChange();
        config->lblSvrTestClick();
        // The trial runs in the background and OK is disabled until it has ended, so the click has
        // to wait. Twenty seconds is only a bound.
        ASSERT_TRUE(QTest::qWaitFor([config] { return !config->Waiting(); }, 20000));
        QTest::mouseClick(config->lblOK, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([config] { return !config->Waiting(); }, 20000));
        // Queued only now: qWaitFor processes events, so a timer set earlier would fire while the
        // settings window is still the active one and would find no sign-in window.
        QTimer::singleShot(0, [&aLoginHint] {
            TAppLogin *login = ActiveModal<TAppLogin>();
            ASSERT_NE(login, nullptr);
            login->edtSoftId->setText(QStringLiteral("800123"));
            QTest::mouseClick(login->lblOK, Qt::LeftButton);
            aLoginHint = login->lblHint->text();
            // A sign-in that failed leaves the window open. Closing it ends the modal loop;
            // otherwise VantoraOpenWindows would not return.
            if (login->isVisible())
                login->close();
        });
    });
}

QByteArray SmallPng()
{
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    return png;
}

} // namespace

// A trial connection reads another database, and the widths found there must not replace those of
// the connection the client is running on.
TEST_F(WholeClient, TestingOtherSettingsLeavesTheRunningClientsColumnWidths)
{
    QString erro;
    ASSERT_TRUE(
        AppDM->SQLServerConn(erro, QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d")))
        << erro.toStdString();
    // Another database, whose address column is wider.
    testsupport::FakeBackOffice other;
    testsupport::CreateClientTables(other);
    {
        const std::unique_ptr<IConnection> c = other.NewConnection();
        c->AddParam(QStringLiteral("DriverID"), QStringLiteral("MSSQL"));
        ASSERT_TRUE(c->Open(erro) &&
                    c->Exec(QStringLiteral("alter table ecp_t_order alter column receiver_addr varchar(400) null"),
                            erro) == TAnswer::Done)
            << erro.toStdString();
    }
    // Only this service's trial goes to the other database; AppDM keeps its connection to the
    // fixture's back office. The other database is declared before the service and so outlives it.
    TAppServiceParts parts = Parts();
    parts.NewConnection = [&other] {
        return other.NewConnection();
    };
    TAppHelperService service(*AppHelper, parts);
    ASSERT_TRUE(
        service.TestDBConn(QStringLiteral("h2"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("d2"), erro))
        << erro.toStdString();
    // The other database's varchar(400) would take all 150 characters even at two bytes each, 300
    // in all. A cut to 100 therefore shows that the limit still comes from the running connection.
    const QString road = QStringLiteral("路");
    EXPECT_EQ(TColumnWidths::Fit(AppDM->FDConnection().Widths().get(), QStringLiteral("ecp_t_order"),
                                 QStringLiteral("receiver_addr"), road.repeated(150)),
              road.repeated(100));
}

// The operator closes the authorisation dialog, so the sign-in must stop without a main window,
// while the product, the account and the connection reached before that stay.
TEST_F(WholeClient, FirstStartConfiguresThenSignsInUpToTheShopAuthorisation)
{
    TAppHelperService service(*AppHelper, Parts());
    // An empty product is what makes the start open the settings window; with one set, the first
    // timer would find the sign-in window instead.
    ASSERT_TRUE(AppVar->SoftVer.isEmpty());
    QString loginHint;
    OperateFirstStart(loginHint);
    std::unique_ptr<TKvMain> main = VantoraOpenWindows(service);
    EXPECT_EQ(main, nullptr); // no authorisation, no main window
    EXPECT_EQ(AppVar->SoftVer, QStringLiteral("20101"));
    EXPECT_EQ(Stored(QStringLiteral("Login"), QStringLiteral("SoftId")), QStringLiteral("800123"));
    EXPECT_EQ(AppVar->SoftId.v(), 800123);
    EXPECT_TRUE(AppDM->FDConnection().Connected());
    EXPECT_EQ(backOffice.LastLogin(), QStringLiteral("127.0.0.1,1433|kvuser|kv_chain"));
    EXPECT_FALSE(authorised.isEmpty());
    EXPECT_FALSE(loginHint.isEmpty());
    EXPECT_FALSE(AppVar->IsLogined);
}

TEST_F(WholeClient, FirstStartSignsInAtThePlatformAndOpensTheMainWindowOnTheShop)
{
    using testsupport::FakePlatform;
    operatorAuthorises = true;
    const auto on = [this](const char *aPath, const QByteArray &aData) {
        platform.OnApi(QString::fromLatin1(aPath), FakePlatform::Envelope(aData));
    };
    testsupport::TScriptedReply logo = testsupport::TScriptedReply::Text(SmallPng());
    logo.ContentType = "image/png";
    platform.Server().On(QStringLiteral("/img/shop/logo.png"), logo);
    on("open/usercenter/getWeimobUserInfo", "{\"pid\":\"4000123\",\"name\":\"湖畔茶铺\",\"avatarUrl\":\"" +
                                                platform.Server().Url(QStringLiteral("/img/shop/logo.png")).toUtf8() +
                                                "\"}");
    // Two stores fit one page of 20. The head store comes in a field of its own and yet must stand
    // first in the overview's list.
    on("ec/merchant/queryStoreList", "{\"totalCount\":2,\"pageSize\":20,\"pageNum\":1,\"pageList\":["
                                     "{\"id\":5001,\"storeName\":\"西湖店\",\"storeStatus\":1,\"onlineStatus\":1},"
                                     "{\"id\":5002,\"storeName\":\"滨江店\",\"storeStatus\":1,\"onlineStatus\":1}],"
                                     "\"headStoreInfo\":{\"id\":77,\"storeName\":\"总部\",\"isHeadStore\":1}}");
    on("ec/category/queryCategoryTree", "{\"categoryList\":[{\"categoryId\":1,\"title\":\"食品\"}]}");
    on("ec/category/queryChildrenCategory", "{\"categoryList\":[{\"categoryId\":11,\"title\":\"饮料\"}]}");
    on("ec/goodsClassify/queryClassifyInfoList",
       "{\"goodsClassifyList\":[{\"classifyId\":21,\"title\":\"新品\",\"level\":1}]}");
    on("ec/logistics/queryLogisticsCompany", "[{\"companyName\":\"顺丰\",\"companyCode\":\"SF\"}]");
    on("ec/merchant/findPickUpSiteByPage",
       "{\"totalCount\":1,\"pageSize\":20,\"pageNum\":1,\"pageList\":[{\"siteId\":31,\"siteName\":\"西湖店自提点\","
       "\"storeId\":5001,\"isUse\":1}]}");
    RegisterShopPages();

    TAppHelperService service(*AppHelper, Parts());
    QString loginHint;
    OperateFirstStart(loginHint);
    std::unique_ptr<TKvMain> main = VantoraOpenWindows(service);
    ASSERT_NE(main, nullptr) << loginHint.toStdString();
    EXPECT_TRUE(AppVar->IsLogined);
    EXPECT_EQ(loginHint, QStringLiteral("平台帐号登录成功，正在进入系统..."));
    EXPECT_EQ(authorised, QStringList{QStringLiteral("17")}) << "no stored token: the dialog opens once";

    // Every step reached the platform, in the sign-in's order.
    QStringList asked;
    // Cuts off the query and the nine characters of /api/1_0/ and keeps first occurrences only. A
    // path asked twice is listed once, so the list gives the order of first requests.
    for (const testsupport::TRecordedRequest &r : platform.Requests()) {
        const QString path = r.Path.section(QLatin1Char('?'), 0, 0);
        if (path.startsWith(QStringLiteral("/api/1_0/")) && !asked.contains(path.mid(9)))
            asked << path.mid(9);
    }
    EXPECT_EQ(asked, (QStringList{"open/usercenter/getWeimobUserInfo", "ec/merchant/queryStoreList",
                                  "ec/category/queryCategoryTree", "ec/category/queryChildrenCategory",
                                  "ec/goodsClassify/queryClassifyInfoList", "ec/logistics/queryLogisticsCompany",
                                  "ec/merchant/findPickUpSiteByPage"}));
    // The account typed is the soft_id of what was stored; each reference table got its stamp.
    EXPECT_EQ(synctest::RowsOf(backOffice, QStringLiteral("select soft_id,shop_id,shop_name from ecp_t_shop")),
              QStringList{QStringLiteral("800123|4000123|湖畔茶铺")});
    // Sorting makes the comparison independent of the order in which the rows were written.
    EXPECT_EQ(synctest::RowsOf(backOffice, QStringLiteral("select trans_flag from ecp_t_trans_record "
                                                          "where soft_id=800123 order by trans_flag")),
              (QStringList{"ecp_t_express_info", "ecp_t_item_category", "ecp_t_item_classify", "ecp_t_pickup_site"}));

    main->show();
    QApplication::processEvents();
    EXPECT_EQ(main->lblTitle->text(), QStringLiteral("Kavoro网店助手(微盟智慧零售)"));
    EXPECT_EQ(main->lblShopInfo->text(), QStringLiteral("湖畔茶铺[4000123]"));
    EXPECT_EQ(main->lblDBInfo->text(), QStringLiteral("账套服务器：127.0.0.1,1433，账套：kv_chain"));
    EXPECT_FALSE(main->imgLogo->pixmap().isNull()) << "the shop's logo replaces the design logo";
    EXPECT_EQ(main->TabIndex(), 1);
    auto *overview = qobject_cast<TOXAOView *>(main->CurrTabForm());
    ASSERT_NE(overview, nullptr);
    QStringList stores;
    // Frames that are hidden or carry no Data are left out. isVisibleTo looks only as far up as
    // the view, and the cast relies on the view's frames being TOXAShopFrame.
    for (TKvListViewItem *r : overview->FShopView->ItemFrames())
        if (r->isVisibleTo(overview->FShopView) && r->Data)
            stores << static_cast<TOXAShopFrame *>(r)->lblName->text() +
                          static_cast<TOXAShopFrame *>(r)->lblUnBind->text();
    EXPECT_EQ(stores, (QStringList{"[77] 总部 未绑定", "[5001] 西湖店 未绑定", "[5002] 滨江店 未绑定"}));
    // The worker waits for the operator's switch; the client itself starts with the desktop from now on.
    EXPECT_FALSE(overview->swbStart->Checked());
    const int state = AppVar->WorkState.v();
    EXPECT_TRUE(state != 1 && state != 2) << state;
    // XDG_CONFIG_HOME points into the test's temporary folder, which keeps the autostart entry out
    // of the user's own desktop.
    EXPECT_TRUE(TKvAutoStart::Exists());
}
