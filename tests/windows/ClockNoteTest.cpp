// The note on the PC's clock, from the worker's order pull to the main window's footer: the real
// application service and window over the substitute back office and the fake platform.
#include "tests/sync/OrderListFake.h"
#include "windows/main/KvMainUnit.h"
#include "windows/signin/AppHelperServiceUtil.h"

#include <QApplication>
#include <QTest>

using namespace vantora;

namespace {

struct ClockNoteToTheFooter : synctest::OrderListFake
{
    testsupport::FakeClock platform{At(9, 30, 0)};

    ClockNoteToTheFooter()
        : OrderListFake(TOxaHelper::PlatWP)
    {
        fake.SetClock(&platform);
        platformNow = &platform;
    }
    ~ClockNoteToTheFooter() override
    {
        app.reset(); // the worker ends before the platform's clock goes
        fake.SetClock(nullptr);
    }
};

} // namespace

// The worker's pull on its own thread sees the PC three minutes fast: the footer says so beside the
// passing hints, until the clocks agree again.
TEST_F(ClockNoteToTheFooter, TheWorkersClockNoteStandsInTheFooterUntilTheClocksAgree)
{
    orders.append({QStringLiteral("300"), At(9, 29, 50)});
    QString erro;
    ASSERT_TRUE(AppDM->SetTransDate(erro, kind, mrch, shop, QStringLiteral("ecp_t_order"), T(At(9, 29, 0))))
        << erro.toStdString();
    TAppHelperService service(*app);
    TKvMain main(service);
    main.show();
    AppVar->PullOrderFlag.SetValue(1);
    AppVar->PullOrderWaitTime.SetValue(0);
    PullThisKind();
    clock.Set(platform.Now().addSecs(180));
    ASSERT_TRUE(app->Start(erro)) << erro.toStdString();
    const QString note = QStringLiteral("本机时钟比网店平台快3分0秒");
    const auto footerShows = [&](bool aNote) {
        // The hint comes over from the worker's thread; a bound only against a hang.
        return QTest::qWaitFor([&] { return main.lblHint->text().contains(note) == aNote; }, 20000);
    };
    for (int pass = 0; pass < 2; ++pass) {
        platform.Set(At(9, 30, 0).addSecs(30 * pass));
        clock.Set(platform.Now().addSecs(180));
        pause.Pass();
    }
    EXPECT_TRUE(footerShows(true)) << main.lblHint->text().toStdString();
    EXPECT_TRUE(main.ClockNote().startsWith(note)) << main.ClockNote().toStdString();
    EXPECT_EQ(main.lblHint->text().split(QLatin1Char('\n')).size(), 2) << "the passing hint stays beneath it";
    for (int pass = 2; pass < 4; ++pass) {
        platform.Set(At(9, 30, 0).addSecs(30 * pass));
        clock.Set(platform.Now());
        pause.Pass();
    }
    EXPECT_TRUE(footerShows(false)) << main.lblHint->text().toStdString();
    EXPECT_TRUE(main.ClockNote().isEmpty());
}
