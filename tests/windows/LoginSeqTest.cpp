/*
 * Runs the sign-in sequence against a fake service and a clock that the test moves. Run checks the
 * input, connects, upgrades, authorises, loads the shop and then downloads the reference tables,
 * and its callbacks gather the hints, log lines and account saves. The service keeps the names of
 * its calls in order; a text in Fail under such a name makes that call fail, and FailTimes limits
 * how often. Trans holds the last download time of each table, which decides whether the download
 * runs again.
 */
#include "tests/support/TestSupport.h"
#include "tests/windows/FakeLoginService.h"

#include <gtest/gtest.h>

using namespace vantora;
using windowstest::FakeLoginService;

namespace {

struct LoginSeqFixture : ::testing::Test
{
    // The service and the clock stand before seq, which is built over both: members are
    // constructed in this order and destroyed in reverse.
    FakeLoginService service;
    testsupport::FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(9, 30))};
    TAppLoginSeq seq{service, clock};
    QStringList hints, logs;
    int saves = 0;

    LoginSeqFixture()
    {
        seq.OnHint = [this](const QString &h) {
            hints << h;
        };
        seq.OnLog = [this](const QString &l) {
            logs << l;
        };
        seq.OnSaveAccount = [this] {
            ++saves;
        };
    }
    void DownloadedAt(const QDateTime &aWhen)
    {
        // All four tables get the same time, so that their age alone decides whether they are
        // loaded.
        for (const char *f : {"ecp_t_item_category", "ecp_t_item_classify", "ecp_t_express_info", "ecp_t_pickup_site"})
            service.Trans[QString::fromLatin1(f)] = TDateTime::FromQDateTime(aWhen);
    }
};

} // namespace

TEST_F(LoginSeqFixture, AFirstSignInRunsEveryStepInOrder)
{
    ASSERT_TRUE(seq.Run(QStringLiteral(" 800123 ")));
    EXPECT_EQ(service.FSoftId, 800123);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(seq.MrchId(), QStringLiteral("4020112618"));
    EXPECT_EQ(hints, (QStringList{
                         QStringLiteral("正在登录，请稍候..."),
                         QStringLiteral("正在连接软件数据账套..."),
                         QStringLiteral("正在升级软件数据账套..."),
                         QStringLiteral("正在获取店铺授权..."),
                         QStringLiteral("正在加载网店店铺信息..."),
                         QStringLiteral("正在加载店铺门店..."),
                         QStringLiteral("正在加载商品类目信息..."),
                         QStringLiteral("正在加载商品分组信息..."),
                         QStringLiteral("正在加载快递公司信息..."),
                         QStringLiteral("正在加载自提点信息..."),
                         QStringLiteral("平台帐号登录成功，正在进入系统..."),
                     }));
    // The date of a table is set right after its own download and not at the end, so a stop
    // further on keeps the dates of what was already loaded.
    EXPECT_EQ(
        service.Calls,
        (QStringList{"GetSoftDBConnect", "DBUpgrader", "ECPShopAuthor", "ECPPlatSave", "ECPShopInfo", "ECPShopStore",
                     "ECPItemCategoryDownload", "SetTransDate:ecp_t_item_category", "ECPItemClassifyDownload",
                     "SetTransDate:ecp_t_item_classify", "ECPExpressInfo", "SetTransDate:ecp_t_express_info",
                     "ECPPickupSiteDownload", "SetTransDate:ecp_t_pickup_site"}));
    EXPECT_EQ(service.Trans.value(QStringLiteral("ecp_t_pickup_site")).ToQDateTime(), clock.Now());
}

TEST_F(LoginSeqFixture, EachRequiredStepStopsWithItsText)
{
    const struct
    {
        const char *failing;
        const char *text;
        // The account is saved before the first connection, so one save is expected whichever step
        // fails.
        int saves;
    } cases[] = {
        {"GetSoftDBConnect", "数据库帐套连接失败：登录失败", 1},
        {"DBUpgrader", "升级脚本执行出错", 1},
        {"ECPShopAuthor", "用户取消了授权", 1},
        {"ECPShopInfo", "请求失败，连接超时", 1},
        {"ECPShopStore", "门店列表为空", 1},
        {"ECPItemCategoryDownload", "拉取类目失败", 1},
        {"ECPItemClassifyDownload", "拉取分组失败", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        // A service and a sequence of its own for each case: calls or failures of the case before
        // would spoil the check of the last call.
        FakeLoginService s;
        s.Fail[QString::fromLatin1(c.failing)] = QString::fromUtf8(c.text);
        TAppLoginSeq run(s, clock);
        QStringList h;
        int saved = 0;
        run.OnHint = [&](const QString &x) {
            h << x;
        };
        run.OnSaveAccount = [&] {
            ++saved;
        };
        EXPECT_FALSE(run.Run(QStringLiteral("800123")));
        EXPECT_EQ(h.last(), QString::fromUtf8(c.text));
        EXPECT_EQ(saved, c.saves);
        // The failing call is also the last one, which shows that no later step was tried.
        EXPECT_EQ(s.Calls.last(), QString::fromLatin1(c.failing));
    }
}

TEST_F(LoginSeqFixture, InputChecksComeBeforeAnyConnection)
{
    const struct
    {
        const char *softVer, *account, *hint;
        // The saves show the order of the checks: a missing software account or a blank name stops
        // before the account is stored, a number that is no valid id after it. "0" is therefore
        // saved and then refused.
        int saves;
    } cases[] = {
        {"", "800123", "请点击[设置]按钮，先设置软件帐套！", 0},
        {"20101", "   ", "请输入平台登录帐号！", 0},
        {"20101", "0", "平台帐号不能小于或等于零", 1},
        {"20101", "99999999999", "平台帐号不能小于或等于零", 1}, // beyond the integer range
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.account);
        service.FSoftVer = QString::fromLatin1(c.softVer);
        // One service and one sequence serve all cases here, so what they gathered is cleared
        // before each run.
        service.Calls.clear();
        hints.clear();
        saves = 0;
        EXPECT_FALSE(seq.Run(QString::fromLatin1(c.account)));
        EXPECT_EQ(hints.last(), QString::fromUtf8(c.hint));
        EXPECT_EQ(saves, c.saves);
        EXPECT_TRUE(service.Calls.isEmpty());
    }
}

TEST_F(LoginSeqFixture, AnUnauthorisedShopIsAuthorisedOnceMore)
{
    service.Fail[QStringLiteral("ECPShopInfo")] = QStringLiteral("店铺还未授权，请重新登录授权");
    // Only the first request fails; after the second authorisation the shop information comes
    // through. The service further down has no such limit and goes on failing.
    service.FailTimes[QStringLiteral("ECPShopInfo")] = 1;
    EXPECT_TRUE(seq.Run(QStringLiteral("800123")));
    EXPECT_EQ(service.Calls.count(QStringLiteral("ECPShopAuthor")), 2);
    EXPECT_EQ(service.Calls.count(QStringLiteral("ECPShopInfo")), 2);

    // Still unauthorised after the second authorisation: the second answer stops the sign-in.
    FakeLoginService s;
    s.Fail[QStringLiteral("ECPShopInfo")] = QStringLiteral("店铺还未授权，请重新登录授权");
    TAppLoginSeq run(s, clock);
    EXPECT_FALSE(run.Run(QStringLiteral("800123")));
    EXPECT_EQ(s.Calls.count(QStringLiteral("ECPShopAuthor")), 2);
    EXPECT_EQ(s.Calls.count(QStringLiteral("ECPShopInfo")), 2);
}

TEST_F(LoginSeqFixture, AMissingBusinessIdStopsAfterTheAuthorisation)
{
    // The authorisation itself succeeds but yields no business id, and nothing may be saved for
    // the platform without one.
    service.FBusinessId = 0;
    EXPECT_FALSE(seq.Run(QStringLiteral("800123")));
    EXPECT_EQ(hints.last(), QStringLiteral("获取微盟账号Id失败，请重试"));
    EXPECT_FALSE(service.Calls.contains(QStringLiteral("ECPPlatSave")));
}

TEST_F(LoginSeqFixture, ReferenceDownloadsRunOncePerWholeDay)
{
    // At 09:30 on the 16th this is 09:31 on the 15th: another date, but one minute short of 24
    // hours, so nothing is due.
    DownloadedAt(clock.Now().addSecs(-(24 * 3600 - 60))); // 23:59 ago, yesterday by the calendar
    EXPECT_TRUE(seq.Run(QStringLiteral("800123")));
    EXPECT_FALSE(service.Calls.contains(QStringLiteral("ECPItemCategoryDownload")));
    EXPECT_FALSE(service.Calls.contains(QStringLiteral("ECPPickupSiteDownload")));

    service.Calls.clear();
    // One more minute makes it exactly 24 hours, and that already counts as a whole day.
    clock.AddMSecs(60 * 1000);
    EXPECT_TRUE(seq.Run(QStringLiteral("800123")));
    EXPECT_TRUE(service.Calls.contains(QStringLiteral("ECPItemCategoryDownload")));
    EXPECT_TRUE(service.Calls.contains(QStringLiteral("ECPPickupSiteDownload")));
}

TEST_F(LoginSeqFixture, OptionalDownloadsFailWithoutStoppingAndAFailedStampIsLogged)
{
    service.Fail[QStringLiteral("ECPExpressInfo")] = QStringLiteral("快递公司拉取失败");
    service.Fail[QStringLiteral("ECPPickupSiteDownload")] = QStringLiteral("自提点拉取失败");
    service.Fail[QStringLiteral("SetTransDate:ecp_t_item_category")] = QStringLiteral("表不存在");
    EXPECT_TRUE(seq.Run(QStringLiteral("800123")));
    EXPECT_TRUE(hints.contains(QStringLiteral("快递公司拉取失败")));
    EXPECT_TRUE(hints.contains(QStringLiteral("自提点拉取失败")));
    EXPECT_EQ(hints.last(), QStringLiteral("平台帐号登录成功，正在进入系统..."));
    // Exactly one line: the two failed downloads speak through hints, and having failed they have
    // no date to write; the failed date of a good download goes to the log.
    EXPECT_EQ(logs, QStringList{QStringLiteral("[拉取商品类目]写入最后拉取时间出错：表不存在")});
    // Only a successful download moves its date.
    EXPECT_FALSE(service.Trans.contains(QStringLiteral("ecp_t_express_info")));
}
