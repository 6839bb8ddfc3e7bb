// The client as the program entry puts it together: the real application service over the
// substitute back office, the real settings and sign-in windows, driven like an operator.
#include "platform/OxaHelperUtil.h"
#include "sync/AppHelperUtil.h"
#include "tests/support/FakeBackOffice.h"
#include "tests/windows/WindowsFixture.h"
#include "windows/AppConfigUnit.h"
#include "windows/AppHelperServiceUtil.h"
#include "windows/AppLoginUnit.h"
#include "windows/KvMainUnit.h"
#include "windows/VantoraStartup.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

using namespace vantora;

namespace {

struct WholeClient : windowstest::WindowsTest
{
    testsupport::FakeBackOffice backOffice;
    QStringList authorised; // platform ids the authorisation dialog was opened for

    WholeClient()
    {
        TAppHelperEnv env;
        env.DM = std::make_unique<TAppDM>(backOffice.NewConnection(), nullptr);
        AppHelper = new TAppHelper(std::move(env));
        AppHelper->Init();
        // The operator closes the authorisation dialog without authorising.
        TOxaHelper::SetAuthorRunner([this](int &aPlatId, bool, QString &) {
            authorised << QString::number(aPlatId);
            return 0;
        });
    }
    ~WholeClient() override
    {
        TOxaHelper::SetAuthorRunner(nullptr);
        delete AppHelper;
        AppHelper = nullptr;
    }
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
        p.GetSoftDBConnect = [](QString &aErro) { return AppDM->CheckAndConn(aErro); };
        p.DBUpgrader = [](QString &) { return true; };
        p.NewConnection = [this] { return backOffice.NewConnection(); };
        return p;
    }
};

template <class TWindow>
TWindow *ActiveModal()
{
    return qobject_cast<TWindow *>(QApplication::activeModalWidget());
}

} // namespace

TEST_F(WholeClient, FirstStartConfiguresThenSignsInUpToTheShopAuthorisation)
{
    TAppHelperService service(*AppHelper, Parts());
    ASSERT_TRUE(AppVar->SoftVer.isEmpty());
    QString loginHint;
    QTimer::singleShot(0, [&] {
        TAppConfig *config = ActiveModal<TAppConfig>();
        ASSERT_NE(config, nullptr);
        config->cbbSoftVer->setCurrentIndex(0); // the first account-server product
        config->cbbSoftVerChange();
        config->lblSvrTestClick();
        QTest::mouseClick(config->lblOK, Qt::LeftButton);
        QTimer::singleShot(0, [&] {
            TAppLogin *login = ActiveModal<TAppLogin>();
            ASSERT_NE(login, nullptr);
            login->edtSoftId->setText(QStringLiteral("800123"));
            QTest::mouseClick(login->lblOK, Qt::LeftButton);
            loginHint = login->lblHint->text();
            login->close();
        });
    });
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
