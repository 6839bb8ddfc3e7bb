/*
 * Drives the list view and the switch box as widgets that are never shown on a screen. A list is
 * made with a callback that loads its records and one that hears of the chosen row; Init makes the
 * rows of a given class, AlignLayout fits their number to the size, and PageAdapter or Adapter
 * runs the load and fills the rows. The tests then read the labels, the rows' Data and the
 * recorded clicks. The switch tests check who has the last word on a change and how the two halves
 * are coloured and placed.
 */
#include "tests/support/LogCapture.h"
#include "windows/listview/KvListViewUnit.h"
#include "windows/listview/KvSwichBoxUnit.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace vantora;

namespace {

// A record of the list; its number is its place.
struct TNumber : TKvObject
{
    int N = 0;
};

// The fixed height makes page sizes predictable: with one pixel between rows, a panel of 300 holds
// 300 / 73 = 4 of them.
class TRow72 : public TKvListViewItem
{
public:
    using TKvListViewItem::TKvListViewItem;
    static int GetHeight() { return 72; }
};

// A record of another list.
struct TWord : TKvObject
{
    QString W;
};

// A row that names its record class and shows whatever it is given.
class TNumberRow : public TKvListViewItemOf<TNumber>
{
public:
    using TKvListViewItemOf::TKvListViewItemOf;
    static int GetHeight() { return 72; }
};

struct ListViewFixture : ::testing::Test
{
    QWidget host;
    // Sized once in the constructor and not grown afterwards: the rows keep the addresses of these
    // elements in Data, and a reallocation would invalidate them.
    std::vector<TNumber> records;
    int calls = 0;
    QList<QPair<QObject *, TKvObject *>> clicks;
    TKvListView *view = nullptr;

    explicit ListViewFixture(int aCount = 13)
        : records(aCount)
    {
        host.resize(400, 300 + 32); // a panel of 300 above the footer
        for (int i = 0; i < aCount; ++i)
            records[i].N = i;
        view = TKvListView::New(
            QStringLiteral("lvTest"), &host, true, true, true, 0,
            [this](TKvDataList &aList, QString &, int &, QString &) {
                ++calls;
                // Cleared first, so that a load gives the same records whatever the list held
                // before.
                aList.clear();
                for (TNumber &r : records)
                    aList.append(&r);
            },
            nullptr,
            [this](QObject *aItem, TKvObject *pData) {
                clicks.append({aItem, pData});
            },
            nullptr);
        view->Init<TRow72>();
    }
    int VisibleRows() const
    {
        // Visibility is asked relative to the panel because the host is never shown: isVisible()
        // would be false for each row.
        int n = 0;
        for (TKvListViewItem *r : view->ItemFrames())
            n += r->isVisibleTo(view->pnlView) ? 1 : 0;
        return n;
    }
};

struct EmptyListViewFixture : ListViewFixture
{
    EmptyListViewFixture()
        : ListViewFixture(0)
    {}
};

} // namespace

TEST_F(ListViewFixture, PagesThroughTheRecordsAndStopsAtTheEnds)
{
    EXPECT_EQ(view->PageSize(), 4);
    EXPECT_EQ(view->ItemFrames().size(), 4);
    view->PageAdapter(1, true);
    EXPECT_EQ(view->lblPage->text(), QStringLiteral("1 / 4"));
    EXPECT_EQ(view->lblTotal->text(), QStringLiteral("合计：13"));
    EXPECT_EQ(VisibleRows(), 4);
    // The last of 4 pages starts at index (4 - 1) * 4 = 12, so 13 records leave it a single row.
    view->lblLastClick();
    EXPECT_EQ(view->lblPage->text(), QStringLiteral("4 / 4"));
    EXPECT_EQ(VisibleRows(), 1);
    EXPECT_EQ(view->ItemFrames()[0]->Data, &records[12]);

    const int before = calls;
    clicks.clear();
    // A step past the last page must not load or report anything, hence the unchanged call count
    // and the empty click list.
    view->lblPageNextClick();
    EXPECT_EQ(calls, before);
    EXPECT_TRUE(clicks.isEmpty());

    // The page change comes from this call alone; the step back that follows is already at page 1
    // and changes nothing.
    view->lblFirstClick();
    view->lblPageBackClick();
    EXPECT_EQ(view->PageIndex(), 1);
    // A page change clears the row, then makes the first row current and reports it.
    ASSERT_GE(clicks.size(), 2);
    EXPECT_EQ(clicks.last().second, &records[0]);
    EXPECT_EQ(view->Item(), view->ItemFrames()[0]);
}

TEST_F(EmptyListViewFixture, NoDataStillSelectsTheHiddenFirstRow)
{
    view->PageAdapter(1, true);
    EXPECT_EQ(view->pnlView->text(), QStringLiteral("<无数据>"));
    EXPECT_EQ(view->lblTotal->text(), QStringLiteral("合计：0"));
    EXPECT_EQ(view->PageCount(), 0);
    EXPECT_EQ(VisibleRows(), 0);
    ASSERT_FALSE(clicks.isEmpty());
    // The first row is reported although it is hidden and has no record, so a click callback has
    // to cope with a null record.
    EXPECT_EQ(clicks.last().first, view->ItemFrames()[0]);
    EXPECT_EQ(clicks.last().second, nullptr);
}

TEST_F(ListViewFixture, ResizingHidesOrCreatesRows)
{
    view->PageAdapter(1, true);
    host.resize(400, 150 + 32);
    view->resize(host.size());
    // Called by hand because Qt holds back the resize events of a widget that is not shown. A
    // panel of 150 fits 150 / 73 = 2 rows, one of 600 fits 8.
    view->AlignLayout();
    EXPECT_EQ(view->PageSize(), 2);
    EXPECT_EQ(VisibleRows(), 2);
    host.resize(400, 600 + 32);
    view->resize(host.size());
    view->AlignLayout();
    EXPECT_EQ(view->PageSize(), 8);
    EXPECT_EQ(view->ItemFrames().size(), 8);
    EXPECT_EQ(VisibleRows(), 8);
}

// A page initialises its lists before its first resize, while they still have their made size.
TEST(ListView, RowsInitialisedBeforeTheViewHadItsSizeGetTheRowHeightOnceItHasIt)
{
    QWidget host;
    host.resize(100, 30);
    std::vector<TNumber> records(3);
    TKvListView *view = TKvListView::New(
        QStringLiteral("lvEarly"), &host, true, true, true, 0,
        [&](TKvDataList &aList, QString &, int &, QString &) {
            aList.clear();
            for (TNumber &r : records)
                aList.append(&r);
        },
        nullptr, nullptr, nullptr);
    // The host is still lower than one row here. A height cut down to that size must not stick to
    // the rows once the view has grown.
    view->Init<TRow72>();
    host.resize(400, 300 + 32);
    view->resize(host.size());
    view->AlignLayout();
    view->PageAdapter(1, true);
    ASSERT_EQ(view->PageSize(), 4);
    int top = 1;
    for (TKvListViewItem *row : view->ItemFrames()) {
        // The width is the panel's 400 less one pixel at either side, and the tops run 1, 74, 147,
        // 220. The fourth row is placed too, although there are only 3 records.
        EXPECT_EQ(row->geometry(), QRect(1, top, 398, 72)) << row->objectName().toStdString();
        top += 73;
    }
    EXPECT_EQ(view->ItemFrames()[0]->Data, &records[0]);
    EXPECT_TRUE(view->ItemFrames()[0]->isVisibleTo(view->pnlView));
}

TEST(ListView, AFailedCallShowsItsTextAndNoCallbackSaysSo)
{
    QWidget host;
    host.resize(400, 300);
    TKvListView *view = TKvListView::New(
        QStringLiteral("lvFail"), &host, true, false, true, 1, nullptr,
        [](TKvDataList &aList, int &, QString &, int &aCode, QString &aInfo) {
            aList.clear();
            // A code of 0 marks the call as failed; the view puts the text in angle brackets in
            // place of the rows and must be usable again afterwards.
            aCode = 0;
            aInfo = QStringLiteral("查询订单失败：连接超时");
        },
        nullptr, nullptr);
    view->Init<TKvListViewItem>();
    view->Adapter(true);
    EXPECT_EQ(view->pnlView->text(), QStringLiteral("<查询订单失败：连接超时>"));
    EXPECT_EQ(view->lblFirst->text(), QStringLiteral(" << "));
    EXPECT_TRUE(view->Enable());

    TKvListView *bare =
        TKvListView::New(QStringLiteral("lvBare"), &host, true, false, true, 0, nullptr, nullptr, nullptr, nullptr);
    bare->Init<TKvListViewItem>();
    bare->Adapter(true);
    EXPECT_EQ(bare->pnlView->text(), QStringLiteral("<未指定查询数据过程>"));
}

TEST(ListView, GivesBackItsRowsRecordClassAndNoneWithALogLineForAnother)
{
    testsupport::LogCapture log;
    QWidget host;
    host.resize(400, 300 + 32);
    TNumber one;
    one.N = 1;
    TWord word;
    QList<TNumber *> clicked;
    TKvListView *view = TKvListView::New(
        QStringLiteral("lvTyped"), &host, true, true, true, 0,
        [&](TKvDataList &aList, QString &, int &, QString &) {
            aList = {&one, &word};
        },
        nullptr, OnRecordClick<TNumberRow>([&](QObject *, TNumber *aRecord) { clicked << aRecord; }), nullptr);
    view->Init<TNumberRow>();
    view->PageAdapter(1, true);

    EXPECT_EQ(view->CurrRecord<TNumberRow>(), &one);
    EXPECT_EQ(static_cast<TNumberRow *>(view->ItemFrames()[0])->Record(), &one);
    EXPECT_EQ(clicked, (QList<TNumber *>{nullptr, &one})); // the page change clears, then chooses
    // The row already holds the TWord, yet nothing is logged: the class is checked when a record
    // is asked for, not when the row receives it.
    EXPECT_FALSE(log.Text().contains(QStringLiteral("TWord")));

    EXPECT_EQ(view->Records<TNumberRow>(), QList<TNumber *>{&one});
    view->ItemFrames()[1]->FrameClick();
    EXPECT_EQ(clicked.last(), nullptr);
    EXPECT_EQ(view->CurrRecord<TNumberRow>(), nullptr);
    EXPECT_EQ(static_cast<TNumberRow *>(view->ItemFrames()[1])->Record(), nullptr);
    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("TNumber，得到 (anonymous namespace)::TWord"))) << text.toStdString();
}

TEST(SwichBox, ARefusedChangeShowsTheStoredState)
{
    TKvSwichBox box;
    QList<bool> seen;
    box.OnKvSwichBoxChecked = [&](QObject *, bool &aChecked) {
        seen.append(aChecked);
        aChecked = false; // the worker did not start
    };
    // The argument is not the state: Init reports the initial state, false, to the handler, which
    // is why the handler is set before it.
    box.Init(true);
    EXPECT_EQ(seen, QList<bool>{false});
    box.FrameClick();
    EXPECT_EQ(seen, (QList<bool>{false, true}));
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(box.lblOff->Color(), 0x00FFFFFF);
    EXPECT_EQ(box.lblOn->Color(), 6974058);
}

TEST(SwichBox, ADisabledSwitchIgnoresWritesAndClicks)
{
    TKvSwichBox box;
    int events = 0;
    box.Init(false);
    // Set after Init, so that the report of the initial state is not counted.
    box.OnKvSwichBoxChecked = [&](QObject *, bool &) {
        ++events;
    };
    box.setEnabled(false);
    box.SetChecked(true);
    box.FrameClick();
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(events, 0);
    box.setEnabled(true);
    QTest::mouseClick(box.lblCheckBox, Qt::LeftButton);
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(box.lblOn->Color(), 0x00FFFFFF);
    EXPECT_EQ(box.lblOn->FontColor(), 11188790);
}

TEST(SwichBox, AutosizeSplitsTheFrame)
{
    TKvSwichBox box;
    box.resize(120, 40);
    box.Init(true);
    // Each half is 120 / 2 = 60 wide and keeps 3 pixels free on all sides: 54 by 34, the second
    // one starting at 60 + 3.
    EXPECT_EQ(box.lblOff->geometry(), QRect(3, 3, 54, 34));
    EXPECT_EQ(box.lblOn->geometry(), QRect(63, 3, 54, 34));
}
