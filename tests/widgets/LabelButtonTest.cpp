/*
 * Checks a clickable label and a window drag helper by feeding them synthetic Qt mouse events,
 * then comparing hook counts, window positions, palettes and rendered images. Clicks and drags run
 * as tables of named cases, where each row holds an input and the result it must give. The label
 * and the drag meet in one fixture, a label placed on a draggable window, because whether a press
 * reaches the window depends on the label's click mode. Tests that use a window wait for it to be
 * exposed before sending mouse events.
 */
#include "widgets/LabelButton.h"
#include "widgets/WinColor.h"
#include "widgets/WindowDrag.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

using namespace widgets;

namespace {

// Each hook only adds to its own counter, so a test can tell which hooks ran and how often. The
// counters are never reset, so a test that needs counts from zero makes a new label.
class TCountingLabel : public TLabelButton
{
public:
    using TLabelButton::TLabelButton;
    int Presses = 0, Clicks = 0, Enters = 0, Leaves = 0;

protected:
    void LabelPressed() override { ++Presses; }
    void LabelClicked() override { ++Clicks; }
    void LabelEntered() override { ++Enters; }
    void LabelLeft() override { ++Leaves; }
};

// A frameless window that moves by the shared drag, as the three programs' windows do.
class TDragWindow : public QWidget
{
public:
    TDragWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setGeometry(100, 100, 300, 200);
    }

protected:
    void mousePressEvent(QMouseEvent *aEvent) override { FDrag.Press(this, aEvent); }
    void mouseMoveEvent(QMouseEvent *aEvent) override { FDrag.Move(this, aEvent); }

private:
    // One object receives both the press and the later moves, so a move can depend on how the drag
    // began. Releases are not passed to it; the held buttons in each move event show whether the
    // drag is still on.
    TWindowDrag FDrag;
};

// A shown window with one label button on it, clicking on the press or on the release.
struct TLabelOnWindow
{
    TDragWindow Window;
    // Window must stay declared above Label, since its address is used here as the parent. The
    // window then owns the label and deletes it, so nothing here does.
    TCountingLabel *Label = new TCountingLabel(QStringLiteral("确定"), &Window);

    TLabelOnWindow(bool aClickOnPress, bool aEnabled = true)
    {
        Label->setGeometry(20, 20, 80, 30);
        Label->SetClickOnPress(aClickOnPress);
        Label->setEnabled(aEnabled);
        Window.show();
    }
    bool Exposed() { return QTest::qWaitForWindowExposed(&Window); }
};

// The mouse moved to the screen point aGlobal over aWidget with aButtons held (QTest's own move
// carries no buttons).
void MoveTo(QWidget *aWidget, const QPoint &aGlobal, Qt::MouseButtons aButtons)
{
    // The local point is worked out from the screen point at each call, so it is right even after
    // an earlier move has shifted the window. A move has no button that caused it, hence NoButton;
    // the held ones go in the next argument.
    QMouseEvent move(QEvent::MouseMove, aWidget->mapFromGlobal(QPointF(aGlobal)), QPointF(aGlobal), Qt::NoButton,
                     aButtons, Qt::NoModifier);
    QApplication::sendEvent(aWidget, &move);
}

struct TClickCase
{
    const char *Name;
    std::function<void(TCountingLabel *)> Do;
    bool Enabled;
    int ClicksOnRelease; // clicks of a label that clicks on the release
    int ClicksOnPress;   // clicks of a label that clicks on the press
    int Presses;
};
// Lets GoogleTest name the case in its messages instead of dumping the bytes of the struct.
void PrintTo(const TClickCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class LabelButtonClicks : public ::testing::TestWithParam<TClickCase>
{
};

TEST_P(LabelButtonClicks, FollowTheRuleOfEachMode)
{
    const TClickCase &c = GetParam();
    for (const bool onPress : {false, true}) {
        SCOPED_TRACE(onPress ? "clicks on press" : "clicks on release");
        // A new window and label for each mode, so counts from the first pass can't leak into the
        // second.
        TLabelOnWindow w(onPress, c.Enabled);
        ASSERT_TRUE(w.Exposed());
        c.Do(w.Label);
        EXPECT_EQ(w.Label->Clicks, onPress ? c.ClicksOnPress : c.ClicksOnRelease);
        EXPECT_EQ(w.Label->Presses, c.Presses);
    }
}

// Label coordinates: the label is 80 by 30, so the first point is its centre, and the second is 40
// pixels past its right edge but still over the 300-wide window.
const QPoint KInside(40, 15);
const QPoint KOutside(120, 15);

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelButtonClicks,
    ::testing::Values(
        TClickCase{"LeftClick", [](TCountingLabel *l) { QTest::mouseClick(l, Qt::LeftButton, {}, KInside); }, true, 1,
                   1, 1},
        TClickCase{"ReleasedOffTheLabel",
                   [](TCountingLabel *l) {
                       QTest::mousePress(l, Qt::LeftButton, {}, KInside);
                       // The release is still sent to the label, only with a point outside it, so
                       // the label has to judge by position: no click when clicking on release,
                       // while the press has already counted one in the other mode.
                       QTest::mouseRelease(l, Qt::LeftButton, {}, KOutside);
                   },
                   true, 0, 1, 1},
        TClickCase{"PressOnly", [](TCountingLabel *l) { QTest::mousePress(l, Qt::LeftButton, {}, KInside); }, true, 0,
                   1, 1},
        TClickCase{"ReleaseWithoutPress",
                   [](TCountingLabel *l) { QTest::mouseRelease(l, Qt::LeftButton, {}, KInside); }, true, 0, 0, 0},
        TClickCase{"RightClick", [](TCountingLabel *l) { QTest::mouseClick(l, Qt::RightButton, {}, KInside); }, true, 0,
                   0, 0},
        TClickCase{"Disabled", [](TCountingLabel *l) { QTest::mouseClick(l, Qt::LeftButton, {}, KInside); }, false, 0,
                   0, 0}),
    [](const auto &aInfo) { return std::string(aInfo.param.Name); });

TEST(LabelButton, ReportsTheMouseEnteringAndLeaving)
{
    TCountingLabel label(QStringLiteral("链接"));
    // The label is never shown; sendEvent delivers straight to it, so no real pointer or window is
    // needed.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.Enters, 1);
    EXPECT_EQ(label.Leaves, 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.Enters, 1);
    EXPECT_EQ(label.Leaves, 1);
    EXPECT_EQ(label.Clicks, 0);
}

// Moved is the whole shift expected from the window's starting position, not the last step.
struct TDragCase
{
    const char *Name;
    Qt::MouseButton Pressed;
    Qt::MouseButtons HeldWhileMoving;
    QPoint Moved;
};
void PrintTo(const TDragCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class WindowDragMoves : public ::testing::TestWithParam<TDragCase>
{
};

TEST_P(WindowDragMoves, TheWindowByTheMouseDelta)
{
    const TDragCase &c = GetParam();
    TDragWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();
    // Taken before the press and kept as a screen point, because window coordinates shift once the
    // window moves. Both moves are offsets from it, so the left drag must end at (45, -10), not at
    // the sum of the two, (75, 10).
    const QPoint from = window.mapToGlobal(QPoint(50, 40));
    QTest::mousePress(&window, c.Pressed, {}, QPoint(50, 40));
    MoveTo(&window, from + QPoint(30, 20), c.HeldWhileMoving);
    MoveTo(&window, from + QPoint(45, -10), c.HeldWhileMoving);
    QTest::mouseRelease(&window, c.Pressed, {}, window.mapFromGlobal(from + QPoint(45, -10)));
    EXPECT_EQ(window.pos(), start + c.Moved);
}

// The last two rows each lack one condition of a drag: a left press followed by moves with no
// button held, and moves with the left button held after a right press. Both must leave the window
// in place.
INSTANTIATE_TEST_SUITE_P(Cases, WindowDragMoves,
                         ::testing::Values(TDragCase{"LeftDrag", Qt::LeftButton, Qt::LeftButton, QPoint(45, -10)},
                                           TDragCase{"MoveWithoutButton", Qt::LeftButton, Qt::NoButton, QPoint(0, 0)},
                                           TDragCase{"RightPress", Qt::RightButton, Qt::LeftButton, QPoint(0, 0)}),
                         [](const auto &aInfo) { return std::string(aInfo.param.Name); });

// A label that clicks on the release passes its press on, so the window drags from it; one that
// clicks on the press keeps it.
TEST(LabelButton, OnlyALabelClickingOnReleaseLetsTheWindowDragFromIt)
{
    for (const bool onPress : {false, true}) {
        SCOPED_TRACE(onPress ? "clicks on press" : "clicks on release");
        TLabelOnWindow w(onPress);
        ASSERT_TRUE(w.Exposed());
        const QPoint start = w.Window.pos();
        QTest::mousePress(w.Label, Qt::LeftButton, {}, KInside);
        // The moves reach the window as the label passes them on.
        MoveTo(&w.Window, w.Label->mapToGlobal(KInside) + QPoint(30, 20), Qt::LeftButton);
        // When the window has followed the move, the label went with it, so KInside is again under
        // the moved pointer.
        QTest::mouseRelease(w.Label, Qt::LeftButton, {}, KInside);
        EXPECT_EQ(w.Window.pos(), onPress ? start : start + QPoint(30, 20));
    }
}

} // namespace

TEST(LabelButton, TakesWindowsColoursAndKeepsTheDisabledGreyOnlyWhenAsked)
{
    // $00BBGGRR, the top byte not read.
    EXPECT_EQ(QtColor(0x00336699), QColor(0x99, 0x66, 0x33));
    // The literal doesn't fit a signed int, hence the cast. Only the top byte differs from the
    // value above, so the colour must be the same: 33 is blue, 66 green and 99 red.
    EXPECT_EQ(QtColor(int(0x80336699)), QColor(0x99, 0x66, 0x33));

    TLabelButton keeps, paints;
    // Read before any colour is set, as the baseline that the label given false must still show
    // when disabled.
    const QColor grey = keeps.palette().color(QPalette::Disabled, QPalette::WindowText);
    keeps.SetTextColor(Qt::red, false);
    paints.SetTextColor(Qt::red, true);
    EXPECT_EQ(keeps.palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(keeps.palette().color(QPalette::Disabled, QPalette::WindowText), grey);
    EXPECT_EQ(paints.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(Qt::red));

    keeps.SetBackColor(Qt::blue);
    keeps.SetOpaque(true);
    EXPECT_EQ(keeps.palette().color(QPalette::Window), QColor(Qt::blue));
    EXPECT_TRUE(keeps.autoFillBackground());
}

// A one-line text wider than its label: with elision it ends in "…" within the label, drawn as a
// plain label would draw that shorter text, and text() keeps it whole; without, it is drawn as
// QLabel draws it.
TEST(LabelButton, ElidesAWideTextAtItsEndAndKeepsItWhole)
{
    const QString text = QStringLiteral("  有1个订单待存储（按单号重取中），订单[12845290302]：更新订单明细失败");
    // Also resizes the label it draws, so the shown text and width checks below hold for 180
    // pixels; the call must come before them.
    const auto drawn = [](QLabel &aLabel) {
        aLabel.setGeometry(0, 0, 180, 26);
        aLabel.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return aLabel.grab().toImage();
    };
    TLabelButton label(text);
    EXPECT_EQ(label.ShownText(), text);
    label.SetElideMode(Qt::ElideRight);
    const QImage elided = drawn(label);
    const QString shown = label.ShownText();
    EXPECT_EQ(label.text(), text);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), text.size());
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
    QLabel plain(shown);
    EXPECT_EQ(elided, drawn(plain));

    label.SetElideMode(Qt::ElideNone);
    QLabel clipped(text);
    EXPECT_EQ(drawn(label), drawn(clipped));
    // Wide enough, nothing is cut.
    label.SetElideMode(Qt::ElideRight);
    // The width is measured from the text in the label's own font, with 2 pixels to spare, so
    // eliding is on but has nothing to cut.
    label.resize(label.fontMetrics().horizontalAdvance(text) + 2, 26);
    EXPECT_EQ(label.ShownText(), text);
}
