// The module page: its column of modules in the middle under the title, its line of the needed space
// one line, whatever size it shows.
#include "installer/ui/MainUnit.h"
#include "tests/support/TestSupport.h"
#include "tools/screenshots/InstallerSample.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace mirnel;

namespace {

// The sample installer's wizard on its module page.
class ModulePageLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FPack.Ok()) << FPack.Erro().toStdString();
        FMain.show();
        QElapsedTimer t;
        t.start();
        while (FMain.tmrStart.isActive() && t.elapsed() < 10000) {
            QApplication::processEvents();
            QThread::msleep(5);
        }
        ASSERT_FALSE(FMain.tmrStart.isActive());
        FMain.StartPage->btnStartClick();
        ASSERT_EQ(FMain.CurrentPage(), TMain::pgItems);
    }

    testsupport::TempProgramDir FDir;
    sample::TSampleInstaller FPack{QStringLiteral("skyblue")};
    TMain FMain{[] {
        return std::make_unique<sample::TScriptedEngine>();
    }};
};

int textRight(const QLabel *aLabel)
{
    return aLabel->x() + aLabel->fontMetrics().horizontalAdvance(aLabel->text());
}

} // namespace

TEST_F(ModulePageLayout, TheModulesStandInTheMiddleUnderTheTitle)
{
    const TkvItemsPage &page = *FMain.ItemsPage;
    int left = page.pnlItems->width(), right = 0, shown = 0;
    for (int i = 0; i < 10; ++i) {
        if (page.lblItem[i]->isHidden())
            continue;
        ++shown;
        left = std::min(left, page.chkItem[i].Chk->x());
        right = std::max(right, textRight(page.lblItem[i]));
    }
    for (const TkvLabel *g : page.lblGroup) {
        if (g->isHidden())
            continue;
        left = std::min(left, g->x());
        right = std::max(right, textRight(g));
    }
    ASSERT_GE(shown, 2);
    const int middle = page.pnlItems->x() + (left + right) / 2;
    EXPECT_NEAR(middle, page.lblItemTitle->geometry().center().x(), 2) << left << ".." << right;
}

TEST_F(ModulePageLayout, TheNeededSizeSitsOnItsLine)
{
    const TkvItemsPage &page = *FMain.ItemsPage;
    ASSERT_FALSE(page.lblItemsFileSize->text().isEmpty());
    const QRect label = page.lblItemsFileInfo1->geometry(), size = page.lblItemsFileSize->geometry(),
                rest = page.lblItemsFileInfo2->geometry();
    // Labels centre their text: on one line when their middles are.
    EXPECT_EQ(size.center().y(), label.center().y());
    EXPECT_EQ(rest.center().y(), label.center().y());
    // Its text fits, and what follows comes after it.
    EXPECT_GE(size.width(), page.lblItemsFileSize->sizeHint().width());
    EXPECT_GT(rest.left(), size.right());
}
