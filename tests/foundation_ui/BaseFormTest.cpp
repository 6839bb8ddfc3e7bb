/*
 * Shows real windows built on TBaseForm and sends them key and mouse events, or calls the hover
 * handlers directly, then reads the resulting colours, geometry and flags. Colours come from the
 * global Skin(), which a form applies when it is shown; the fixture therefore loads a known scheme
 * first and puts the default one back after each test.
 */
#include "foundation/ui/BaseFormUnit.h"
#include "tests/support/LogCapture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace vantora {

// Stands for a descendant whose log lines carry its class name.
class TOxaAuthor : public TBaseForm
{
    Q_OBJECT
public:
    using TBaseForm::TBaseForm;
};

} // namespace vantora

using namespace vantora;

namespace {

struct BaseFormFixture : ::testing::Test
{
    BaseFormFixture() { Skin().LoadSkin(QStringLiteral("skyblue")); }
    ~BaseFormFixture() override { Skin().LoadSkin(QString()); }
    static QColor Back(const QWidget *w) { return w->palette().color(QPalette::Window); }
    // Names the Active group, since the plain form follows the widget's current group and could
    // return disabled or inactive colours.
    static QColor Text(const QWidget *w) { return w->palette().color(QPalette::Active, QPalette::WindowText); }
};

} // namespace

TEST_F(BaseFormFixture, EscClosesOnlyWithAUsableCloseLabel)
{
    const struct
    {
        const char *how;
        bool hidden, disabled, closes;
    } cases[] = {
        {"visible and enabled", false, false, true},
        {"hidden", true, false, false},
        {"disabled", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        TBaseForm form;
        // Both states are set before the form is shown; an explicitly hidden child stays hidden
        // when its parent appears.
        form.lblClose->setHidden(c.hidden);
        form.lblClose->setDisabled(c.disabled);
        form.show();
        QTest::keyClick(&form, Qt::Key_Escape);
        EXPECT_EQ(form.isVisible(), !c.closes);
    }
}

TEST_F(BaseFormFixture, KeysReachTheFormBeforeItsControls)
{
    TBaseForm form;
    auto *edit = new QLineEdit(form.pnlBack);
    auto *button = new QPushButton(QStringLiteral("保存"), form.pnlBack);
    button->setDefault(true);
    int pressed = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
    form.show();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return); // the dialog's default button does not apply
    EXPECT_EQ(pressed, 0);
    // Escape goes to the edit field, yet closes the window: the form handles the key ahead of the
    // focused control.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(BaseFormFixture, FreshWindowClosedByTheCloseLabel)
{
    TBaseForm form;
    // -1 is the starting result, and closing by the label leaves it untouched.
    EXPECT_EQ(form.FiResult, -1);
    form.show();
    QTest::mouseClick(form.lblClose, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.FiResult, -1);
}

TEST_F(BaseFormFixture, SkinIsAppliedWhenShown)
{
    TBaseForm form;
    // Loaded after the form was built, so the black below can only come from applying the skin on
    // show.
    Skin().LoadSkin(QStringLiteral("blackwhite"));
    form.show();
    EXPECT_EQ(Back(&form), QColor(0, 0, 0));
    EXPECT_EQ(Back(form.pnlBack), QColor(0, 0, 0));
    EXPECT_EQ(Text(form.pnlBack), QColor(255, 255, 255));
    EXPECT_EQ(form.font().pointSize(), 11);
    EXPECT_EQ(Text(form.lblClose), QColor(255, 0, 0));
    // The label is 45 wide and ends at the right edge, 651, so it starts at 606.
    EXPECT_EQ(form.lblClose->geometry(), QRect(651 - 45, 0, 45, 40));
    EXPECT_TRUE(form.lblMin->isHidden());
}

TEST_F(BaseFormFixture, DesktopWindowStaysOnTop)
{
    TBaseForm plain;
    plain.show();
    EXPECT_FALSE(plain.windowFlags() & Qt::WindowStaysOnTopHint);
    TBaseForm desk;
    // Set before show(), which turns it into the stay-on-top flag. Changing window flags hides a
    // widget in Qt, hence the check that the window is still visible.
    desk.IsDesktop = true;
    desk.show();
    EXPECT_TRUE(desk.isVisible());
    EXPECT_TRUE(desk.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST_F(BaseFormFixture, LabelButtonHover)
{
    TBaseForm form;
    auto *save = new TKvLabel(QStringLiteral("保存"), form.pnlBack);
    auto *quit = new TKvLabel(QStringLiteral("退出"), form.pnlBack);
    // A Tag of 1 picks the button_exit colours; the label left without it uses the plain button
    // ones.
    quit->Tag = 1;
    form.WireLabelButton(save);
    form.WireLabelButton(quit);
    form.show();
    const TKvSkin &s = Skin();
    form.lblButtonMouseEnter(save);
    EXPECT_EQ(Back(save), widgets::QtColor(s.button_moveback));
    EXPECT_EQ(Text(save), widgets::QtColor(s.button_movefont));
    form.lblButtonMouseEnter(quit);
    EXPECT_EQ(Back(quit), widgets::QtColor(s.button_exit_moveback));
    form.lblButtonMouseLeave(quit);
    EXPECT_EQ(Back(quit), widgets::QtColor(s.button_exit_defback));
    EXPECT_EQ(Text(quit), widgets::QtColor(s.button_exit_deffont));

    // A disabled label keeps its colours under the mouse, and still gets the defaults on leaving.
    save->SetColor(0x00123456);
    save->setEnabled(false);
    form.lblButtonMouseEnter(save);
    EXPECT_EQ(Back(save), widgets::QtColor(0x00123456));
    form.lblButtonMouseLeave(save);
    EXPECT_EQ(Back(save), widgets::QtColor(s.button_defback));
}

TEST_F(BaseFormFixture, TitleLabelsTurnOpaqueUnderTheMouse)
{
    TBaseForm form;
    form.show();
    // A transparent label would not show a background colour, so entering must switch that off and
    // leaving must switch it back on.
    EXPECT_TRUE(form.lblClose->Transparent());
    form.lblMinMouseEnter(form.lblClose);
    EXPECT_FALSE(form.lblClose->Transparent());
    EXPECT_EQ(Back(form.lblClose), widgets::QtColor(Skin().button_exit_moveback));
    form.lblMinMouseLeave(form.lblClose);
    EXPECT_TRUE(form.lblClose->Transparent());
    EXPECT_EQ(Text(form.lblClose), QColor(255, 0, 0));
}

TEST_F(BaseFormFixture, LinksChangeTheirTextColour)
{
    TBaseForm form;
    auto *link = new TKvLabel(QStringLiteral("使用流程"), form.pnlBack);
    form.WireLink(link);
    form.show();
    form.lblLinkMouseEnter(link);
    EXPECT_EQ(Text(link), widgets::QtColor(Skin().button_moveback));
    form.lblLinkMouseLeave(link);
    EXPECT_EQ(Text(link), widgets::QtColor(Skin().form_font));
}

TEST_F(BaseFormFixture, DraggingTheBackgroundMovesTheWindow)
{
    TBaseForm form;
    form.show();
    const QPoint start = form.pos();
    QTest::mousePress(form.pnlBack, Qt::LeftButton, {}, QPoint(300, 200));
    // The move is built by hand with the left button held. Its global point is worked out before
    // the window moves: (330, 220) against the press at (300, 200) shifts the window by (30, 20),
    // and the release adds nothing more.
    QMouseEvent move(QEvent::MouseMove, QPointF(330, 220), form.pnlBack->mapToGlobal(QPointF(330, 220)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.pnlBack, &move);
    QTest::mouseRelease(form.pnlBack, Qt::LeftButton, {}, QPoint(330, 220));
    EXPECT_EQ(form.pos(), start + QPoint(30, 20));
}

TEST(BaseFormLog, LinesCarryTheClassName)
{
    testsupport::LogCapture log;
    TOxaAuthor form;
    form.Log(QStringLiteral("授权完成"), true);
    // An empty text must write no line at all, not a bare class tag.
    form.Log(QString(), true);
    // The tag holds the class name alone, without its namespace.
    EXPECT_TRUE(log.Text().contains(QStringLiteral("[TOxaAuthor]授权完成"))) << log.Text().toStdString();
    EXPECT_FALSE(log.Text().contains(QStringLiteral("[TOxaAuthor]\r\n")));
}

#include "BaseFormTest.moc"
