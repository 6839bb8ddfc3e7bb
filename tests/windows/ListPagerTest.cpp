/*
 * Checks the paging arithmetic of a list without a widget: how many rows fit a panel, which
 * records a page shows and which texts go with them. A load runs from BeginLoad to EndWholeLoad,
 * for a list that holds all records, or to EndPageLoad, for one that holds a single page, and its
 * outcome is set between the two calls. The pager keeps the page index and count from one load to
 * the next.
 */
#include "windows/listview/KvListPagerUtil.h"

#include <gtest/gtest.h>

using namespace vantora;

TEST(ListPager, PageSizeFitsThePanel)
{
    const struct
    {
        // A row of 400 is cut to the panel's 300 and one of 0 takes the whole 50, so one row fits
        // in either case; 295 with rows of 25 gives 11, as 12 would need 300.
        int panel, row, size, rowAfter;
    } cases[] = {{300, 72, 4, 72}, {300, 400, 1, 300}, {295, 25, 11, 25}, {50, 0, 1, 50}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        int h = c.row;
        EXPECT_EQ(TKvListPager::FitPageSize(c.panel, h), c.size);
        EXPECT_EQ(h, c.rowAfter);
    }
}

TEST(ListPager, WholeDataPagesLocally)
{
    TKvListPager p;
    p.PageSize = 6;
    TKvPageShow show;
    p.BeginLoad();
    p.EndWholeLoad(13, show);
    EXPECT_EQ(p.PageCount, 3);
    EXPECT_EQ(show.PageText, QStringLiteral("1 / 3"));
    EXPECT_EQ(show.TotalText, QStringLiteral("合计：13"));
    EXPECT_TRUE(show.Caption.isEmpty());
    // Page 3 of 13 records by 6 starts at index (3 - 1) * 6 = 12, the last record; -1 marks the
    // five rows left empty.
    p.PageIndex = 3;
    p.BeginLoad();
    p.EndWholeLoad(13, show);
    EXPECT_EQ(show.Rows, (QList<int>{12, -1, -1, -1, -1, -1}));
    EXPECT_EQ(show.PageText, QStringLiteral("3 / 3"));
}

TEST(ListPager, EmptyListShowsNoDataAndFailureShowsItsText)
{
    TKvListPager p;
    TKvPageShow show;
    p.BeginLoad();
    p.EndWholeLoad(0, show);
    EXPECT_EQ(show.Caption, QStringLiteral("<无数据>"));
    EXPECT_EQ(show.TotalText, QStringLiteral("合计：0"));
    EXPECT_EQ(p.PageCount, 0);
    EXPECT_EQ(show.Rows, QList<int>(6, -1));

    p.BeginLoad();
    p.AdapterCode = 0;
    p.AdapterInfo = QStringLiteral("数据库连接失败");
    p.EndWholeLoad(0, show);
    EXPECT_EQ(show.Caption, QStringLiteral("<数据库连接失败>"));
    EXPECT_FALSE(show.SetTotal);

    // A failure while the list still holds items keeps the middle of the view clear.
    p.BeginLoad();
    p.AdapterCode = -2;
    p.AdapterInfo = QStringLiteral("超时");
    p.EndWholeLoad(4, show);
    EXPECT_TRUE(show.Caption.isEmpty());
    EXPECT_EQ(show.Rows, QList<int>(6, -1));
}

// A reload on a later page with fewer records: the count follows the data and the page stays
// within it (the last page, which holds records).
TEST(ListPager, WholeDataReloadRecountsAndKeepsThePageWithin)
{
    TKvListPager p;
    TKvPageShow show;
    p.BeginLoad();
    p.EndWholeLoad(30, show);
    p.PageIndex = 5;
    p.BeginLoad();
    p.EndWholeLoad(8, show);
    EXPECT_EQ(p.PageCount, 2);
    EXPECT_EQ(p.PageIndex, 2);
    EXPECT_EQ(show.PageText, QStringLiteral("2 / 2"));
    EXPECT_EQ(show.TotalText, QStringLiteral("合计：8"));
    EXPECT_EQ(show.Rows, (QList<int>{6, 7, -1, -1, -1, -1}));
}

TEST(ListPager, PageDataBeyondTheNewCountAsksForPageOne)
{
    TKvListPager p;
    TKvPageShow show;
    p.PageIndex = 4;
    p.BeginLoad();
    // False tells the caller to load again: page 4 does not exist among 2 pages, and the pager has
    // gone back to page 1.
    EXPECT_FALSE(p.EndPageLoad(2, 0, show));
    EXPECT_EQ(p.PageIndex, 1);
    p.BeginLoad();
    p.Summary = QStringLiteral("合计：9 单");
    EXPECT_TRUE(p.EndPageLoad(2, 6, show));
    EXPECT_EQ(show.PageText, QStringLiteral("1 / 2"));
    EXPECT_EQ(show.TotalText, QStringLiteral("合计：9 单"));
    EXPECT_EQ(show.Rows, (QList<int>{0, 1, 2, 3, 4, 5}));
}

TEST(ListPager, PageLabelsStopAtTheEnds)
{
    TKvListPager p;
    p.PageCount = 3;
    p.PageIndex = 1;
    EXPECT_FALSE(p.CanBack());
    EXPECT_TRUE(p.CanNext());
    p.PageIndex = 3;
    EXPECT_TRUE(p.CanBack());
    EXPECT_FALSE(p.CanNext());
}
