// What the screens must show to be read and used: captions readable on their background, boxes of
// one column lined up, nothing laid over the pager.
#include "foundation/KvSkinUtil.h"
#include "foundation/ui/KvLabelUtil.h"
#include "tests/windows/FakeWindowsService.h"
#include "tests/windows/ShopPagesFixture.h"
#include "tests/windows/WindowsFixture.h"
#include "widgets/WinColor.h"
#include "windows/items/OXAItemsUnit.h"
#include "windows/main/KvMainUnit.h"
#include "windows/signin/AppConfigUnit.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>

using namespace vantora;
using widgets::Contrast;

namespace {

struct ScreenLayout : windowstest::WindowsTest
{
    windowstest::FakeWindowsService service;
};

} // namespace

// The tabs not chosen are still captions to read: at least the ratio the rules ask of large text,
// on the header's own colour, in every scheme.
TEST_F(ScreenLayout, TheMainWindowsTabsNotChosenAreReadableOnTheHeader)
{
    for (const char *scheme : {"skyblue", "blackwhite"}) {
        SCOPED_TRACE(scheme);
        Skin().LoadSkin(QString::fromLatin1(scheme));
        TKvMain main(service);
        main.show();
        const QColor header = main.pnlHead->palette().color(QPalette::Window);
        for (TKvLabel *tab : {main.tab1, main.tab2, main.tab3, main.tab4, main.tab5}) {
            main.tab1Click(tab);
            for (TKvLabel *other : {main.tab1, main.tab2, main.tab3, main.tab4, main.tab5}) {
                if (other != tab) {
                    EXPECT_GE(Contrast(widgets::QtColor(other->FontColor()), header), 3.0)
                        << other->text().toStdString();
                }
            }
        }
    }
}

// The port boxes belong to the right-hand column and end where the boxes above and below end.
TEST_F(ScreenLayout, ThePortBoxesEndWithTheirColumn)
{
    TAppConfig config(service);
    config.show();
    const auto right = [](QWidget *w) {
        return w->geometry().right();
    };
    EXPECT_EQ(right(config.edtCloudSvrPort), right(config.edtCloudDBRegName));
    EXPECT_EQ(right(config.edtCloudSvrPort), right(config.edtCloudDBId));
    EXPECT_EQ(config.edtCloudSvrPort->x(), config.edtCloudDBRegName->x());
    EXPECT_EQ(right(config.edtSvrPort), right(config.lblSvrTest));
    EXPECT_EQ(right(config.edtSvrPort), right(config.edtDBUser));
}

namespace {

struct ItemsLayout : windowstest::ShopPagesFixture
{
    TOXAItems page;
};

} // namespace

// The panel of more tools opens beside the list and stops at the list's foot, so that the pager
// stays whole, with the binding panels shown or not.
TEST_F(ItemsLayout, TheMoreToolsLeaveThePagerWhole)
{
    Open(page);
    page.lblMoreClick();
    for (bool binding : {false, true}) {
        SCOPED_TRACE(binding ? "binding shown" : "binding hidden");
        page.ShowApplyView(binding);
        QApplication::processEvents();
        ASSERT_TRUE(page.pnlMoreTools->isVisible());
        const QRect tools = page.pnlMoreTools->geometry();
        QWidget *foot = page.FSpuView->pnFoot;
        const QRect footRect(foot->mapTo(page.pnlBack, QPoint(0, 0)), foot->size());
        EXPECT_FALSE(tools.intersects(footRect));
        EXPECT_EQ(tools.bottom() + 1, footRect.top());
        EXPECT_GT(tools.height(), page.lblClear->geometry().bottom());
    }
}
