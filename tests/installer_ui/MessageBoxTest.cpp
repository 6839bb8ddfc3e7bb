/*
 * Opens the installer's message box with different texts and flags, acts on it with simulated
 * clicks and keys, and checks what is visible and which result it holds. The flags value chooses
 * both the icon and the button set; the result is read from the box after it closes. Most tests
 * show the box without a modal loop, so they can inspect it step by step, while one goes through
 * the library's own query call. The language table and the library's message handler are global,
 * so the fixture puts both back after each test.
 */
#include "installer/kvCommondUtils.h"
#include "installer/kvLangUtil.h"
#include "installer/ui/kvMessageBoxUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace mirnel;

namespace {

// Holds no box itself: each test owns the ones it opens, and several may be open in one test.
class KvBox : public ::testing::Test
{
protected:
    // Prepare comes before show, so the box appears with its final text and buttons. The events
    // are processed before returning because the tests read visibility and positions straight
    // away.
    std::unique_ptr<TkvMessageBox> Box(const QString &aText, int aFlags,
                                       const QString &aCaption = QStringLiteral("标题"))
    {
        auto box = std::make_unique<TkvMessageBox>();
        box->Prepare(aText, aCaption, aFlags);
        box->show();
        QApplication::processEvents();
        return box;
    }
    static void Click(QWidget *aWidget) { QTest::mouseClick(aWidget, Qt::LeftButton); }
    // Only one test creates a language table; for the others KvLang is null and the delete does
    // nothing. The pointer is cleared too, or the next test would find a deleted table.
    void TearDown() override
    {
        delete KvLang;
        KvLang = nullptr;
        TkvLib::SetMsgBoxHandler(nullptr);
    }
};

} // namespace

TEST_F(KvBox, LongTextsGoToTheMemoWithoutIcon)
{
    // The text is 259 characters long with its spaces and 255 without them. It still goes to the
    // label, so the limit is applied to the trimmed text.
    auto shortBox = Box(QStringLiteral("  ") + QString(255, QLatin1Char('a')) + QStringLiteral("  "), 64);
    EXPECT_TRUE(shortBox->lblMsg->isVisible());
    EXPECT_EQ(shortBox->lblMsg->text(), QString(255, QLatin1Char('a')));
    EXPECT_FALSE(shortBox->mmMsgEx->isVisible());
    EXPECT_TRUE(shortBox->imgInfo->isVisible());

    // One character over the limit: 256 moves the text to the memo and hides the icon, although
    // flag 64 asks for one.
    auto longBox = Box(QString(256, QLatin1Char('b')), 64);
    EXPECT_TRUE(longBox->mmMsgEx->isVisible());
    EXPECT_FALSE(longBox->lblMsg->isVisible());
    EXPECT_FALSE(longBox->lblIcon->isVisible());
    EXPECT_FALSE(longBox->imgInfo->isVisible());
    EXPECT_EQ(longBox->mmMsgEx->toPlainText(), QString(256, QLatin1Char('b')));
}

TEST_F(KvBox, IconsByFlags)
{
    // A pointer to member names the expected icon, because every case has a box of its own.
    struct Case
    {
        int Flags;
        QLabel *TkvMessageBox::*Image;
    } cases[] = {{64, &TkvMessageBox::imgInfo},
                 {48, &TkvMessageBox::imgWaring},
                 {16, &TkvMessageBox::imgError},
                 {36, &TkvMessageBox::imgQuery}};
    for (const Case &c : cases) {
        auto box = Box(QStringLiteral("m"), c.Flags);
        // Each of the four icons has to be visible exactly when it is the expected one, so a
        // second icon showing also fails.
        for (QLabel *img : {box->imgInfo, box->imgWaring, box->imgError, box->imgQuery})
            EXPECT_EQ(img->isVisible(), img == (*box).*c.Image) << c.Flags << img->objectName().toStdString();
    }
}

TEST_F(KvBox, ButtonSets)
{
    // R1 to R3 are the results tied to the three buttons and are checked for hidden buttons too.
    // Flags 9 gets the same row as 0, and 48 + 4 the same as 4, so the icon part does not disturb
    // the button set.
    struct Case
    {
        int Flags;
        const char *T1, *T2, *T3; // "" hidden
        int R1, R2, R3;
        int Default;
    } cases[] = {
        {-1, "", "复制", "确定", 7, 1, 1, 2}, {0, "", "确定", "", 2, 1, 2, 2},
        {1, "", "确定", "取消", 2, 1, 2, 2},  {2, "重试", "确定", "取消", 4, 5, 3, 1},
        {3, "是", "否", "取消", 6, 7, 2, 1},  {4, "", "是", "否", 7, 6, 7, 2},
        {5, "", "重试", "取消", 2, 4, 2, 2},  {9, "", "确定", "", 2, 1, 2, 2},
        {48 + 4, "", "是", "否", 7, 6, 7, 2},
    };
    for (const Case &c : cases) {
        auto box = Box(QStringLiteral("m"), c.Flags);
        const char *texts[] = {c.T1, c.T2, c.T3};
        TkvLabel *buttons[] = {box->lblBtn1, box->lblBtn2, box->lblBtn3};
        const int results[] = {c.R1, c.R2, c.R3};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(buttons[i]->isVisible(), *texts[i] != 0) << c.Flags << " button " << i + 1;
            if (*texts[i]) {
                EXPECT_EQ(buttons[i]->text(), QString::fromUtf8(texts[i])) << c.Flags;
            }
            EXPECT_EQ(box->ButtonResult(buttons[i]), results[i]) << c.Flags << " button " << i + 1;
        }
        EXPECT_EQ(box->DefaultButton(), c.Default == 1 ? box->lblBtn1 : box->lblBtn2) << c.Flags;
        // A box that is closed without a choice answers like its third button. With flags 4 that
        // is 7, the same as No, even though the default button is Yes.
        EXPECT_EQ(box->Result(), c.R3) << c.Flags; // before any button
    }
}

TEST_F(KvBox, QuestionAnswers)
{
    auto yes = Box(QStringLiteral("继续吗？"), 36);
    EXPECT_TRUE(yes->imgQuery->isVisible());
    EXPECT_LT(yes->lblBtn2->x(), yes->lblBtn3->x());
    Click(yes->lblBtn2);
    EXPECT_EQ(yes->Result(), 6);
    EXPECT_FALSE(yes->isVisible());

    auto no = Box(QStringLiteral("继续吗？"), 36);
    Click(no->lblBtn3);
    EXPECT_EQ(no->Result(), 7);
    // The close mark and Escape both have to count as No; neither may return the default button's
    // 6.
    auto closed = Box(QStringLiteral("继续吗？"), 36);
    Click(closed->lblClose);
    EXPECT_EQ(closed->Result(), 7);
    auto escaped = Box(QStringLiteral("继续吗？"), 36);
    QTest::keyClick(escaped.get(), Qt::Key_Escape);
    EXPECT_EQ(escaped->Result(), 7);
}

TEST_F(KvBox, InformationHasOneCentredOk)
{
    auto box = Box(QStringLiteral("安装完成"), 64);
    EXPECT_FALSE(box->lblBtn1->isVisible());
    EXPECT_FALSE(box->lblBtn3->isVisible());
    EXPECT_EQ(box->lblBtn2->text(), QStringLiteral("确定"));
    EXPECT_EQ(box->lblBtn2->x(), (box->pnlFoot->width() - box->lblBtn2->width()) / 2);
    QTest::keyClick(box.get(), Qt::Key_Return);
    EXPECT_EQ(box->Result(), 1);
}

TEST_F(KvBox, ArrowsMoveTheDefaultAmongVisibleButtons)
{
    // Flags 3 shows all three buttons with the first as default, so two steps to the right reach
    // the last one.
    auto box = Box(QStringLiteral("m"), 3);
    EXPECT_EQ(box->DefaultButton(), box->lblBtn1);
    QTest::keyClick(box.get(), Qt::Key_Right);
    QTest::keyClick(box.get(), Qt::Key_Right);
    EXPECT_EQ(box->DefaultButton(), box->lblBtn3);
    QTest::keyClick(box.get(), Qt::Key_Right); // last visible: unchanged
    EXPECT_EQ(box->DefaultButton(), box->lblBtn3);
    // The fixture loads no scheme, so the box is compared with the colours of a
    // default-constructed skin.
    const TkvSkin skin;
    EXPECT_EQ(box->lblBtn3->Color(), skin.Button_selectedBack);
    EXPECT_EQ(box->lblBtn1->Color(), skin.Button_defBack);
    QTest::keyClick(box.get(), Qt::Key_Left);
    EXPECT_EQ(box->DefaultButton(), box->lblBtn2);
    // Enter presses the button the arrows moved to, not the original default: the second button of
    // flags 3 gives 7, the first would give 6.
    QTest::keyClick(box.get(), Qt::Key_Enter);
    EXPECT_EQ(box->Result(), 7);

    auto ok = Box(QStringLiteral("m"), 64);
    QTest::keyClick(ok.get(), Qt::Key_Left); // no visible button to the left
    EXPECT_EQ(ok->DefaultButton(), ok->lblBtn2);
}

TEST_F(KvBox, CaptionAndButtonTextsFromTheLanguageTable)
{
    auto fixed = Box(QStringLiteral("m"), 64, QString());
    EXPECT_TRUE(fixed->lblTitle->text().isEmpty()); // no table: the caption stays as given

    // Created only after the first box, which needs to see no table. TearDown deletes it.
    KvLang = new TkvLang();
    auto box = Box(QStringLiteral("m"), 4, QString());
    // With a table present an empty caption is replaced by the table's general one.
    EXPECT_EQ(box->lblTitle->text(), QStringLiteral("消息"));
    EXPECT_EQ(box->lblBtn2->text(), QStringLiteral("是"));
}

TEST_F(KvBox, CopyTheMessage)
{
    auto box = Box(QStringLiteral("错误详情 123"), 16);
    QTest::keyClick(box.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("错误详情 123"));
    // Cleared so that the next check cannot pass on what Ctrl+C left behind.
    QApplication::clipboard()->clear();
    Click(box->lblCopy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("错误详情 123"));

    // The copy button copies the memo's selection, then closes with OK.
    auto copyBox = Box(QString(300, QLatin1Char('z')), -1);
    // Anchor at 0 and position at 5 select the first five of the 300 letters.
    QTextCursor cur = copyBox->mmMsgEx->textCursor();
    cur.setPosition(0);
    cur.setPosition(5, QTextCursor::KeepAnchor);
    copyBox->mmMsgEx->setTextCursor(cur);
    Click(copyBox->lblBtn2);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("zzzzz"));
    EXPECT_EQ(copyBox->Result(), 1);
}

TEST_F(KvBox, MouseOverButtonsAndClose)
{
    auto box = Box(QStringLiteral("m"), 1);
    const TkvSkin skin;
    // The handlers are called directly, so the test does not depend on where the real pointer is.
    // The third button is used because it is not the default; leaving it has to give the default
    // button its highlight back.
    box->lblBtn2MouseEnter(box->lblBtn3);
    EXPECT_EQ(box->lblBtn3->Color(), skin.Button_moveBack);
    EXPECT_EQ(box->lblBtn3->FontColor(), skin.Button_exit_moveFont);
    box->lblBtn2MouseLeave(box->lblBtn3);
    EXPECT_EQ(box->lblBtn3->Color(), skin.Button_defBack);
    EXPECT_EQ(box->lblBtn2->Color(), skin.Button_selectedBack); // the default again
    box->lblCloseMouseEnter();
    EXPECT_TRUE(box->lblCloseBack->isVisible());
    box->lblCloseMouseLeave();
    EXPECT_FALSE(box->lblCloseBack->isVisible());
}

TEST_F(KvBox, TheLibraryAsksThroughTheBox)
{
    InstallKvMessageBox();
    // MsgQuery blocks until the box is answered, so the click is queued beforehand and runs inside
    // the box's own event loop.
    QTimer::singleShot(0, [] {
        auto *box = qobject_cast<TkvMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->lblTitle->text(), QStringLiteral("询问"));
        QTest::mouseClick(box->lblBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(TkvLib::MsgQuery(QStringLiteral("是否关闭？"), QStringLiteral("询问")), TkvLib::IDYES);
}

// The memo of a long report with its copy button: its lines wrap instead of running under a
// horizontal bar, and one control copies, the whole text when nothing is selected.
TEST_F(KvBox, TheMemoWrapsItsLinesAndOffersOneCopy)
{
    QString detail;
    // The argument fills both places of the pattern: for 3 the line names row 3 and module3.dll.
    for (int i = 1; i <= 12; ++i)
        detail +=
            QStringLiteral("第 %1 行：无法拷贝文件 C:\\Program Files\\Kavo软件\\Vantora\\bin\\module%1.dll\n").arg(i);
    auto box = Box(detail, -1, QStringLiteral("安装出错"));
    ASSERT_TRUE(box->mmMsgEx->isVisible());
    EXPECT_FALSE(box->mmMsgEx->horizontalScrollBar()->isVisible());
    // A maximum of 0 means there is nothing to scroll to, which a merely hidden bar would not
    // prove.
    EXPECT_EQ(box->mmMsgEx->horizontalScrollBar()->maximum(), 0);
    int copies = 0;
    for (const TkvLabel *l : box->findChildren<TkvLabel *>())
        if (l->isVisible() && l->text() == QStringLiteral("复制"))
            ++copies;
    EXPECT_EQ(copies, 1);
    QApplication::clipboard()->clear();
    Click(box->lblBtn2);
    EXPECT_EQ(QApplication::clipboard()->text(), detail);
    EXPECT_EQ(box->Result(), 1);
}
