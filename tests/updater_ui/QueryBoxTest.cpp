#include "updater/window/QueryBoxUtil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

using namespace relupa;

namespace {

TEST(QueryBox, ButtonsSpeakTheWindowsLanguage)
{
    const auto box = TQueryBox::Make(QStringLiteral("询问"), QStringLiteral("版本正在升级中，是否取消并退出？"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("询问"));
    EXPECT_EQ(box->text(), QStringLiteral("版本正在升级中，是否取消并退出？"));
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts << b->text();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
}

TEST(QueryBox, TheAnswerIsTheButtonClicked)
{
    for (const auto &[text, want] : {std::pair{"是", true}, std::pair{"否", false}}) {
        SCOPED_TRACE(text);
        // Clicked once the box runs its own loop.
        QTimer::singleShot(0, [text = QString::fromUtf8(text)] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton *b : box->buttons())
                if (b->text() == text) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button " << text.toStdString();
            box->done(-1);
        });
        EXPECT_EQ(TQueryBox::Ask(QStringLiteral("询问"), QStringLiteral("是否退出？")), want);
    }
}

} // namespace
