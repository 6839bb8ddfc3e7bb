/*
 * Drives the message and query boxes with simulated key presses and clicks, then checks result
 * codes, geometry, colours and captions. Most cases show a box without a modal loop, so they can
 * look at it between events. Cases that call a blocking entry point queue their action with
 * WhenShown first, because the call returns only once the box has closed. The fixture loads one
 * skin before a case and an empty name after it, and expected colours are read from Skin() itself.
 * A box starts with result -1; OK gives 1, Cancel 0 and retry 2.
 */
#include "foundation/KvLibUtil.h"
#include "foundation/ui/KvUiUtil.h"
#include "foundation/ui/MsgBoxUnit.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vantora;

namespace {

struct MsgBoxFixture : ::testing::Test
{
    MsgBoxFixture() { Skin().LoadSkin(QStringLiteral("skyblue")); }
    ~MsgBoxFixture() override { Skin().LoadSkin(QString()); }

    static std::unique_ptr<TMsgBox> Shown(TMsgBox *aBox)
    {
        // Ownership is taken before show(), so the box is freed even when an assertion leaves the
        // test early. show() starts no loop and returns at once.
        std::unique_ptr<TMsgBox> box(aBox);
        box->show();
        return box;
    }
    static std::unique_ptr<TMsgBox> Query(const QString &aRemark = QString())
    {
        return Shown(CreateQueryBox(QStringLiteral("确定要删除吗？"), QStringLiteral("询问"), aRemark));
    }
    static QColor Back(const QWidget *w) { return w->palette().color(QPalette::Window); }
    // The Active group is named here, so the answer does not depend on whether the test window has
    // focus; Back takes whichever group is current.
    static QColor Text(const QWidget *w) { return w->palette().color(QPalette::Active, QPalette::WindowText); }
};

// Acts on the modal box once its loop runs.
void WhenShown(std::function<void(TMsgBox *)> aAct)
{
    // A zero timer fires once an event loop runs, here the one the modal call starts, so WhenShown
    // has to come before that call. aAct is copied because the timer outlives this function.
    QTimer::singleShot(0, [aAct] {
        auto *box = qobject_cast<TMsgBox *>(QApplication::activeModalWidget());
        // On failure this leaves the lambda before aAct can use a null box.
        ASSERT_NE(box, nullptr);
        aAct(box);
        if (box->isVisible())
            box->close(); // never leave a test hanging
    });
}

} // namespace

TEST_F(MsgBoxFixture, QueryBoxAnswers)
{
    // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter, so both need a
    // row.
    const struct
    {
        const char *how;
        std::function<void(TMsgBox *)> act;
        bool answer;
    } cases[] = {
        {"Enter", [](TMsgBox *b) { QTest::keyClick(b, Qt::Key_Return); }, true},
        {"keypad Enter", [](TMsgBox *b) { QTest::keyClick(b, Qt::Key_Enter); }, true},
        {"OK button", [](TMsgBox *b) { QTest::mouseClick(b->lblOK, Qt::LeftButton); }, true},
        {"Esc", [](TMsgBox *b) { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"Cancel button", [](TMsgBox *b) { QTest::mouseClick(b->lblNO, Qt::LeftButton); }, false},
        {"close label", [](TMsgBox *b) { QTest::mouseClick(b->lblClose, Qt::LeftButton); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // Only OK turns into true; Cancel and the close label have different result codes, 0 and
        // -1, but both come back as false.
        WhenShown(c.act);
        EXPECT_EQ(ShowQueryBox(QStringLiteral("继续吗？"), QStringLiteral("询问"), QString()), c.answer);
    }
}

TEST_F(MsgBoxFixture, ResultsOfTheButtonsAndTheCloseLabel)
{
    const struct
    {
        const char *how;
        std::function<void(TMsgBox *)> act;
        int result;
    } cases[] = {
        {"OK", [](TMsgBox *b) { QTest::mouseClick(b->lblOK, Qt::LeftButton); }, 1},
        {"Cancel", [](TMsgBox *b) { QTest::mouseClick(b->lblNO, Qt::LeftButton); }, 0},
        {"retry", [](TMsgBox *b) { QTest::mouseClick(b->lblReTry, Qt::LeftButton); }, 2},
        {"F2", [](TMsgBox *b) { QTest::keyClick(b, Qt::Key_F2); }, 2},
        {"X", [](TMsgBox *b) { QTest::mouseClick(b->lblClose, Qt::LeftButton); }, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        auto box = Query();
        // The arguments are the captions of OK, Cancel and retry, the enable flags, the flags for
        // buttons that raise the click event, and the highlighted button. Empty enable flags leave
        // the buttons usable.
        box->InitButtons(QStringLiteral("确定(Enter)"), QStringLiteral("取消(Esc)"), QStringLiteral("重试(F2)"),
                         QString(), QString(), 0);
        c.act(box.get());
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(box->FiResult, c.result);
    }
}

TEST_F(MsgBoxFixture, MessageBoxLayoutAndKeys)
{
    auto box = Shown(CreateMessageBox(QStringLiteral("保存成功"), QStringLiteral("消息")));
    EXPECT_EQ(box->width(), 480);
    EXPECT_EQ(box->height(), 280);
    // OK is centred as the only button: (480 - 120) / 2 = 180.
    EXPECT_EQ(box->lblOK->geometry(), QRect(180, 222, 120, 38));
    EXPECT_TRUE(box->lblNO->isHidden());
    EXPECT_TRUE(box->lblReTry->isHidden());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("消息"));
    EXPECT_EQ(box->lblTitle->text(), QStringLiteral("消息"));
    EXPECT_EQ(box->lblMsg->text(), QStringLiteral("保存成功"));
    // 24 + 436 = 460 leaves 20 pixels to the right edge, and 45 + 156 = 201 ends above the buttons
    // at 222.
    EXPECT_EQ(box->pnlView->geometry(), QRect(24, 45, 436, 156));
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);

    QTest::keyClick(box.get(), Qt::Key_Escape); // Cancel is hidden, so Esc does nothing
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->FiResult, -1);
    QTest::keyClick(box.get(), Qt::Key_F2); // no retry either
    EXPECT_TRUE(box->isVisible());
    // Enter comes last because it closes the box, while the two ignored keys need it open.
    QTest::keyClick(box.get(), Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->FiResult, 1);
}

TEST_F(MsgBoxFixture, WarningLayout)
{
    auto box = Query();
    // The type can change on a box already shown, so going back to 0 below must undo the width,
    // the button position and the font size.
    box->SetMsgType(1);
    EXPECT_EQ(box->width(), 520);
    EXPECT_FALSE(box->imgWarning->isHidden());
    // The panel starts 72 pixels further right than in the plain layout, now that the warning
    // picture shows, and still ends 20 short of the edge: 96 + 404 = 500 of 520.
    EXPECT_EQ(box->pnlView->geometry(), QRect(96, 45, 404, 156));
    EXPECT_EQ(box->lblMsg->font().pointSize(), 18);
    EXPECT_EQ(Text(box->lblMsg), QColor(255, 0, 0));
    EXPECT_EQ(box->lblHint->height(), 80);
    // Right-anchored buttons move with the box's width.
    EXPECT_EQ(box->lblNO->geometry(), QRect(376, 222, 120, 38));
    box->SetMsgType(0);
    EXPECT_EQ(box->width(), 480);
    // Both layouts keep 24 pixels to the right of Cancel: 520 - 376 - 120 and 480 - 336 - 120.
    EXPECT_EQ(box->lblNO->geometry(), QRect(336, 222, 120, 38));
    EXPECT_EQ(box->lblMsg->font().pointSize(), 11);
}

// Over a white window the borderless box needs an edge of its own.
TEST_F(MsgBoxFixture, TheBoxIsFramedInTheSkinsButtonColourInBothLayouts)
{
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        auto box = Query();
        box->SetMsgType(type);
        const QImage shot = box->grab().toImage();
        // The points below are widget coordinates used as image pixels, which holds only while
        // both sizes agree.
        ASSERT_EQ(shot.size(), box->size());
        const QColor frame = widgets::QtColor(Skin().button_defback);
        const int w = shot.width(), h = shot.height();
        // Two opposite corners and the middle of each side; the last pixel of a 480 wide box is
        // 479, hence w - 1.
        for (const QPoint &p : {QPoint(0, 0), QPoint(w / 2, 0), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1),
                                QPoint(0, h / 2), QPoint(w - 1, h - 1)})
            EXPECT_EQ(shot.pixelColor(p), frame) << p.x() << "," << p.y();
        // One pixel further in the form's background shows, so the frame is one pixel wide.
        EXPECT_EQ(shot.pixelColor(1, h / 2), widgets::QtColor(Skin().form_back));
        // The frame lies over everything but takes no clicks.
        EXPECT_EQ(box->childAt(box->lblNO->geometry().center()), box->lblNO);
        // This point lies on the painted frame, yet the panel is what a click there would reach.
        EXPECT_EQ(box->childAt(w / 2, 0), box->pnlBack);
    }
}

TEST_F(MsgBoxFixture, RemarkLineShownOnlyWithText)
{
    auto plain = Query();
    EXPECT_TRUE(plain->lblHint->isHidden());
    auto remark = Query(QStringLiteral("删除后不能恢复"));
    EXPECT_FALSE(remark->lblHint->isHidden());
    EXPECT_EQ(remark->lblHint->text(), QStringLiteral("删除后不能恢复"));
    EXPECT_EQ(Text(remark->lblHint), widgets::QtColor(Skin().form_hint_font));
    EXPECT_EQ(remark->lblHint->height(), 105);
}

TEST_F(MsgBoxFixture, SkinColoursOfTheButtonsAndTheirHover)
{
    auto box = Query();
    const TKvSkin &s = Skin();
    EXPECT_EQ(Back(box.get()), widgets::QtColor(s.form_back));
    EXPECT_EQ(Back(box->lblOK), widgets::QtColor(s.button_defback));
    EXPECT_EQ(Text(box->lblOK), widgets::QtColor(s.button_deffont));
    EXPECT_EQ(Back(box->lblNO), widgets::QtColor(s.button_exit_defback));
    EXPECT_EQ(Text(box->lblNO), widgets::QtColor(s.button_exit_deffont));
    // The hover handlers are called directly, without moving a pointer. One handler serves both
    // buttons and picks the colours by the label it is given.
    box->lblOKMouseEnter(box->lblOK);
    EXPECT_EQ(Back(box->lblOK), widgets::QtColor(s.button_moveback));
    box->lblOKMouseLeave(box->lblOK);
    EXPECT_EQ(Back(box->lblOK), widgets::QtColor(s.button_defback));
    box->lblOKMouseEnter(box->lblNO);
    EXPECT_EQ(Back(box->lblNO), widgets::QtColor(s.button_exit_moveback));
    EXPECT_EQ(Text(box->lblNO), widgets::QtColor(s.button_exit_movefont));
    box->lblOKMouseLeave(box->lblNO);
    EXPECT_EQ(Back(box->lblNO), widgets::QtColor(s.button_exit_defback));
}

TEST_F(MsgBoxFixture, HighlightedButtonTakesTheExitColours)
{
    auto box = Query();
    // The final 1 highlights OK: the two buttons swap backgrounds, so OK gets the exit colour and
    // Cancel the default one.
    box->InitButtons(QStringLiteral("确定(Enter)"), QStringLiteral("取消(Esc)"), QString(), QString(), QString(), 1);
    const TKvSkin &s = Skin();
    EXPECT_EQ(Back(box->lblOK), widgets::QtColor(s.button_exit_defback));
    EXPECT_EQ(Back(box->lblNO), widgets::QtColor(s.button_defback));
    // Leaving has to restore the highlighted background, not the one OK has in a box without
    // highlight.
    box->lblOKMouseEnter(box->lblOK);
    box->lblOKMouseLeave(box->lblOK);
    EXPECT_EQ(Back(box->lblOK), widgets::QtColor(s.button_exit_defback));
}

TEST_F(MsgBoxFixture, EnterChoosesOkWhoseCaptionNamesNoKey)
{
    auto box = Query();
    // With no key named in either caption, Enter falls back to OK and Esc to Cancel.
    box->InitButtons(QStringLiteral("确定"), QStringLiteral("取消"), QString(), QString(), QString(), 0);
    QTest::keyClick(box.get(), Qt::Key_Return);
    EXPECT_EQ(box->FiResult, 1);

    auto esc = Query();
    esc->InitButtons(QStringLiteral("确定"), QStringLiteral("取消"), QString(), QString(), QString(), 0);
    QTest::keyClick(esc.get(), Qt::Key_Escape);
    EXPECT_EQ(esc->FiResult, 0);
}

TEST_F(MsgBoxFixture, HotKeysFollowTheCaptions)
{
    // Captions may move the keys: F5 for OK, Enter for Cancel.
    auto box = Query();
    // Key names match whatever their case. Once the captions name keys of their own, Esc no longer
    // means Cancel.
    box->InitButtons(QStringLiteral("保存(f5)"), QStringLiteral("放弃(ENTER)"), QString(), QString(), QString(), 0);
    QTest::keyClick(box.get(), Qt::Key_Escape);
    EXPECT_TRUE(box->isVisible());
    QTest::keyClick(box.get(), Qt::Key_F5);
    EXPECT_EQ(box->FiResult, 1);
    auto other = Query();
    other->InitButtons(QStringLiteral("保存(f5)"), QStringLiteral("放弃(ENTER)"), QString(), QString(), QString(), 0);
    QTest::keyClick(other.get(), Qt::Key_Return);
    EXPECT_EQ(other->FiResult, 0);
}

// One key press is one answer: of several buttons naming the key, the first usable one in the order
// retry, OK, Cancel is clicked and no other.
TEST_F(MsgBoxFixture, KeyNamedBySeveralCaptionsClicksOneButton)
{
    // Enables has one flag each for OK, Cancel and retry, in that order. The event's index counts
    // from 1 in the same order and differs from FiResult. With "110" retry is off, so OK answers:
    // result 1, index 1. With "010" only Cancel is left: result 0, index 2.
    const struct
    {
        const char *Enables;
        int Result;
        int Asked;
    } cases[] = {{"", 2, 3}, {"110", 1, 1}, {"010", 0, 2}};
    for (const auto &c : cases) {
        auto box = Query();
        box->InitButtons(QStringLiteral("确定(F5)"), QStringLiteral("取消(f5)"), QStringLiteral("重试(F5)"),
                         QString::fromLatin1(c.Enables), QStringLiteral("111"), 0);
        QList<int> asked;
        box->SetOnButtonClick([&](bool &, int aIndex) { asked << aIndex; });
        QTest::keyClick(box.get(), Qt::Key_F5);
        EXPECT_EQ(box->FiResult, c.Result) << c.Enables;
        EXPECT_EQ(asked, QList<int>{c.Asked}) << c.Enables;
    }
}

TEST_F(MsgBoxFixture, EventCanKeepTheBoxOpen)
{
    auto box = Query();
    // "100" raises the event for OK alone, so Esc can still close the box although the handler
    // refuses whatever it is asked.
    box->InitButtons(QStringLiteral("确定(Enter)"), QStringLiteral("取消(Esc)"), QString(), QString(),
                     QStringLiteral("100"), 0);
    QList<int> asked;
    box->SetOnButtonClick([&](bool &aIsCanDo, int aIndex) {
        asked << aIndex;
        // Clearing the flag vetoes the click: the box stays open and FiResult keeps its -1.
        aIsCanDo = false;
    });
    QTest::keyClick(box.get(), Qt::Key_Return);
    QTest::mouseClick(box->lblOK, Qt::LeftButton);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->FiResult, -1);
    QTest::keyClick(box.get(), Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->FiResult, 0);
    EXPECT_EQ(asked, (QList<int>{1, 1}));
}

TEST_F(MsgBoxFixture, EnableFlags)
{
    auto box = Query();
    // A flag string shorter than the row of buttons switches the rest off: "10" leaves retry
    // disabled, whereas an empty string disables none.
    box->InitButtons(QStringLiteral("确定(Enter)"), QStringLiteral("取消(Esc)"), QStringLiteral("重试(F2)"),
                     QStringLiteral("10"), QString(), 0);
    EXPECT_TRUE(box->lblOK->isEnabled());
    EXPECT_FALSE(box->lblNO->isEnabled());
    EXPECT_FALSE(box->lblReTry->isEnabled());
    QTest::keyClick(box.get(), Qt::Key_Escape);
    QTest::keyClick(box.get(), Qt::Key_F2);
    QTest::mouseClick(box->lblNO, Qt::LeftButton);
    EXPECT_TRUE(box->isVisible());
    QTest::keyClick(box.get(), Qt::Key_Return);
    EXPECT_EQ(box->FiResult, 1);
}

TEST_F(MsgBoxFixture, LibraryEntryPointsShowTheBoxes)
{
    // TkvLib reaches the boxes through installed handlers, so this comes before the calls. They
    // are cleared at the end so that later tests do not inherit them.
    InstallMsgBoxHandler();
    WhenShown([](TMsgBox *b) { QTest::keyClick(b, Qt::Key_Return); });
    EXPECT_TRUE(TkvLib::MsgQuery(QStringLiteral("继续吗？"), QStringLiteral("询问")));
    QString title;
    WhenShown([&](TMsgBox *b) {
        // Copied while the box is open; the test has no pointer to it once MsgBox returns.
        title = b->windowTitle();
        QTest::keyClick(b, Qt::Key_Return);
    });
    TkvLib::MsgBox(QStringLiteral("完成"), QStringLiteral("消息"));
    EXPECT_EQ(title, QStringLiteral("消息"));
    TkvLib::SetMsgBoxHandlers(nullptr, nullptr);
}

TEST(Fonts, ChineseFontStandsInForTheSkinsFont)
{
    const QString cjk = CjkFontFamily();
    ASSERT_FALSE(cjk.isEmpty()) << "install fonts-wqy-microhei";
    InstallFoundationUi();
    const QFont f(QStringLiteral("微软雅黑"));
    // QFontInfo names the family Qt really uses, not the one asked for, so it reveals the
    // substitution.
    EXPECT_EQ(QFontInfo(f).family(), cjk);
    // The family name alone would not prove that the font can draw the character.
    EXPECT_TRUE(QFontMetrics(f).inFontUcs4(U'确'));
    TkvLib::SetMsgBoxHandlers(nullptr, nullptr);
    TkvLib::SetHostUiHandlers(nullptr, nullptr);
}
