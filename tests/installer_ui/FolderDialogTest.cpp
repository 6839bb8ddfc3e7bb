#include "installer/kvLangUtil.h"
#include "installer/kvSkinUnit.h"
#include "installer/ui/kvFolderDialogUnit.h"
#include "widgets/WinColor.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace mirnel;

namespace {

// The installer's language table and scheme, as the engine makes them for its windows.
class FolderDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        QString erro;
        ASSERT_TRUE(FSkin.LoadSkin(QStringLiteral("skyblue"), erro)) << erro.toStdString();
        KvSkin = &FSkin;
        KvLang = &FLang;
    }
    void TearDown() override
    {
        KvSkin = nullptr;
        KvLang = nullptr;
    }
    std::unique_ptr<TkvFolderDialog> Shown()
    {
        auto d = std::make_unique<TkvFolderDialog>(nullptr, FLang.GetText(QStringLiteral("IDS_SELECT,IDS_FOLDER")),
                                                   FDir.path());
        d->show();
        QApplication::processEvents();
        return d;
    }
    // What the dialog says in words of its own: labels, buttons with their hints, the actions of
    // its menus and the headers of its lists (folder names and paths are the user's).
    static QStringList Words(QFileDialog &aDialog)
    {
        QStringList words;
        for (const QLabel *l : aDialog.findChildren<QLabel *>())
            words << l->text();
        for (const QAbstractButton *b : aDialog.findChildren<QAbstractButton *>())
            words << b->text() << b->toolTip();
        for (const QAction *a : aDialog.findChildren<QAction *>())
            words << a->text();
        for (const QAbstractItemView *v : aDialog.findChildren<QAbstractItemView *>()) {
            if (!v->model())
                continue;
            for (int c = 0; c < v->model()->columnCount(); ++c)
                words << v->model()->headerData(c, Qt::Horizontal).toString();
        }
        words.removeAll(QString());
        return words;
    }

    QTemporaryDir FDir;
    TkvSkin FSkin;
    TkvLang FLang;
};

} // namespace

// Qt's own dialog says everything in English where the desktop gives it no language: every word of
// the installer's dialog is the installer's, its buttons from the language table.
TEST_F(FolderDialog, SpeaksTheInstallersLanguage)
{
    auto d = Shown();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("选择文件夹"));
    const QStringList words = Words(*d);
    ASSERT_FALSE(words.isEmpty());
    // A mnemonic's letter ("(&N)") is no word.
    const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
    for (const QString &w : words)
        EXPECT_FALSE(english.match(w).hasMatch()) << w.toStdString();
    QStringList buttons;
    for (const QPushButton *b : d->findChildren<QDialogButtonBox *>().value(0)->findChildren<QPushButton *>())
        buttons << b->text();
    buttons.sort();
    QStringList expected{FLang.GetText(QStringLiteral("IDS_BUTTON_OK")),
                         FLang.GetText(QStringLiteral("IDS_BUTTON_CANCEL"))};
    expected.sort();
    EXPECT_EQ(buttons, expected);
    EXPECT_TRUE(words.contains(QStringLiteral("查找范围："))) << words.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("文件夹："))) << words.join(QLatin1Char('|')).toStdString();
}

// The texts are the installer's only while one of its dialogs lives; the rest of Qt keeps its own.
TEST_F(FolderDialog, TakesQtsTextsOnlyWhileItLives)
{
    const auto cancel = [] {
        return QCoreApplication::translate("QPlatformTheme", "Cancel");
    };
    {
        auto d = Shown();
        EXPECT_EQ(cancel(), QStringLiteral("取消"));
    }
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}

// Drawn in the installer's scheme: the window's colour around, the buttons as the wizard's.
TEST_F(FolderDialog, IsDrawnInTheInstallersScheme)
{
    auto d = Shown();
    const QImage shot = d->grab().toImage();
    EXPECT_EQ(shot.pixelColor(2, 2), widgets::QtColor(os::Color::FromSysTColor(FSkin.Form_back)));
    const QPushButton *cancel = d->findChildren<QDialogButtonBox *>().value(0)->button(QDialogButtonBox::Cancel);
    ASSERT_NE(cancel, nullptr);
    const QPoint corner = cancel->mapTo(d.get(), QPoint(2, 2));
    EXPECT_EQ(shot.pixelColor(corner), widgets::QtColor(os::Color::FromSysTColor(FSkin.Button_defBack)));
}
