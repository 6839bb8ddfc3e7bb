#include "updater/ui/kvProgressBarUtil.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

using namespace relupa;

namespace {

// A form with the three labels of one bar; the bar label lies under the others at first.
class ProgressBar : public ::testing::Test
{
protected:
    ProgressBar()
    {
        FForm.resize(700, 200);
        FBar = new QLabel(&FForm);
        FHint = new QLabel(&FForm);
        FBack = new QLabel(&FForm);
        FBack->setGeometry(20, 40, 503, 24);
    }
    int Stack(QWidget *aWidget) const { return int(FForm.children().indexOf(aWidget)); }

    QWidget FForm;
    QLabel *FBar;
    QLabel *FHint;
    QLabel *FBack;
};

TEST_F(ProgressBar, GrowingBarSitsInsideTheBackground)
{
    TkvProgressBar bar;
    bar.Init(FBar, FBack, FHint);
    EXPECT_EQ(FBar->geometry(), QRect(21, 41, 0, 22));
    EXPECT_LT(Stack(FBack), Stack(FBar));
    EXPECT_LT(Stack(FBar), Stack(FHint));
    EXPECT_EQ(bar.Position(), 0);
}

TEST_F(ProgressBar, HalfwayRoundsTiesToEvenAndShowsThePercentage)
{
    TkvProgressBar bar;
    bar.SetTextFormat(QStringLiteral("#0 %"));
    bar.Init(FBar, FBack, FHint);
    bar.SetMax(1000);
    bar.SetPosition(500);
    EXPECT_EQ(FBar->width(), 252); // 251.5
    EXPECT_EQ(FHint->text(), QStringLiteral("50 %"));
    bar.SetPosition(1000);
    EXPECT_EQ(FBar->width(), 502); // one less than the full background
    EXPECT_EQ(FHint->text(), QStringLiteral("100 %"));
    bar.SetPosition(0);
    EXPECT_EQ(FBar->width(), 0);
    EXPECT_EQ(FHint->text(), QStringLiteral("0 %"));
}

TEST_F(ProgressBar, PositionAboveTheMaximumEmptiesTheBar)
{
    TkvProgressBar bar;
    bar.SetTextFormat(QStringLiteral("#0 %"));
    bar.Init(FBar, FBack, FHint);
    bar.SetMax(200);
    bar.SetPosition(240);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(FBar->width(), 0);
    EXPECT_EQ(FHint->text(), QStringLiteral("120 %"));
}

TEST_F(ProgressBar, MaximumOfZeroOrLessMeansHundred)
{
    TkvProgressBar bar;
    bar.Init(FBar, FBack, FHint);
    for (int max : {0, -5}) {
        bar.SetMax(max);
        EXPECT_EQ(bar.Max(), 100);
    }
    bar.SetPosition(50);
    EXPECT_EQ(FBar->width(), 252);        // 251.5
    EXPECT_TRUE(FHint->text().isEmpty()); // no text format
}

TEST_F(ProgressBar, MovingBlockTravelsAlongTheBackground)
{
    TkvProgressBar bar;
    bar.SetStyle(1);
    bar.Init(FBar, FBack, FHint);
    EXPECT_EQ(FBar->geometry(), QRect(20, 37, 144, 30));
    bar.SetMax(503);
    bar.SetPosition(100);
    EXPECT_EQ(FBar->geometry(), QRect(120, 37, 144, 30));
    bar.SetPosition(503);
    EXPECT_EQ(FBar->x(), 20 + 503 - 144);
}

TEST_F(ProgressBar, InstallerBarIsTallerAndLeavesTheTextWhereItIs)
{
    TkvProgressBar bar(TkvProgressBarKind::pkInstaller);
    FHint->lower(); // under the background, as the wizard lays it out
    bar.Init(FBar, FBack, FHint);
    EXPECT_EQ(FBar->geometry(), QRect(21, 41, 0, 23));
    EXPECT_LT(Stack(FHint), Stack(FBack));
    bar.SetPosition(10);
    EXPECT_GT(Stack(FHint), Stack(FBar));
}

TEST(ProgressBarText, FormatFloat)
{
    const std::tuple<const char *, double, const char *> cases[] = {
        {"#0 %", 50, "50 %"},
        {"#0 %", 0, "0 %"},
        {"#0 %", 49.5, "50 %"},
        {"#0 %", 33.333, "33 %"},
        {"#0 %", 120, "120 %"},
        {"0.00", 3.14159, "3.14"},
        {"0.0#", 2.5, "2.5"},
        {"0.00", 2.5, "2.50"},
        {"#.##", 0.5, ".5"},
        {"000", 7, "007"},
        {"已完成 #0%", 99.6, "已完成 100%"},
    };
    for (const auto &[format, value, want] : cases)
        EXPECT_EQ(TkvProgressBar::FormatFloat(QString::fromUtf8(format), value), QString::fromUtf8(want))
            << format << " " << value;
}

} // namespace
