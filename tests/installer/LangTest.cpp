/*
 * Checks TkvLang, which finds texts by key in a built-in table and, ahead of it, in an optional
 * APP_LANG_CONFIG resource. The plain tests pin the table, the joining of comma-separated keys and
 * the filling of %s. The fixture tests point the resource lookup at a small file of their own;
 * those with an override append it there before they build their TkvLang.
 */
#include "installer/kvLangUtil.h"
#include "os/AnsiCodePage.h"
#include "os/Resources.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mirnel;

TEST(TkvLang, HoldsTheWholeTableInOrder)
{
    TkvLang lang;
    // Adding or removing a built-in text means changing this count; the first and last entries pin
    // the order.
    ASSERT_EQ(lang.DefaultList().size(), 123);
    EXPECT_EQ(lang.DefaultList().first(), QStringLiteral("IDS_WELCOME=欢迎安装使用"));
    EXPECT_EQ(lang.DefaultList().last(),
              QStringLiteral("IDS_MSG_INSTALL_EXE_FILE_ISRUNING_KILL_FAIL=检测到程序“%s”正在运行，关闭时失败！"));
}

TEST(TkvLang, JoinsKeyLists)
{
    TkvLang lang;
    // Texts are joined without a separator, keys match in any letter case, and unknown keys add
    // nothing.
    struct Case
    {
        const char *Keys;
        const char *Text;
    } cases[] = {
        {"IDS_INSTALL,IDS_FIALED", "安装失败"},
        {"IDS_READ,IDS_INSTALL,IDS_PACKAGE,IDS_FIALED", "读取安装包失败"},
        {"ids_welcome", "欢迎安装使用"},
        {"IDS_COPY, IDS_FILE", "拷贝"}, // parts are not trimmed
        {"IDS_SETUPPATH：", ""},        // a key with more characters is another key
        {"IDS_NOSUCH,IDS_NOTHING", ""},
        {"IDS_FILE,,IDS_FOLDER,", "文件文件夹"}, // empty parts add nothing
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lang.GetText(QString::fromUtf8(c.Keys)), QString::fromUtf8(c.Text)) << c.Keys;
}

TEST(TkvLang, FormatsPlaceholdersWithoutTrustingTheText)
{
    TkvLang lang;
    // Arguments fill the %s places from left to right.
    EXPECT_EQ(lang.GetFmtText(QStringLiteral("IDS_DISKINFO"),
                              {QStringLiteral("C:"), QStringLiteral("100 GB"), QStringLiteral("5 GB")}),
              QStringLiteral("磁盘 C: 总空间：100 GB，可用：5 GB"));
    EXPECT_EQ(lang.GetFmtText(QStringLiteral("IDS_MSG_INSTALL_EXE_FILE_ISRUNING"), {QStringLiteral("Vantora.exe")}),
              QStringLiteral("检测到程序“Vantora.exe”正在运行，是否关闭？"));
    // Too few arguments leave the placeholder empty; an argument's own "%s" is not expanded.
    EXPECT_EQ(lang.GetFmtText(QStringLiteral("IDS_DISKINFO"), {QStringLiteral("%s")}),
              QStringLiteral("磁盘 %s 总空间：，可用："));
    // A text without a placeholder ignores the argument.
    EXPECT_EQ(lang.GetFmtText(QStringLiteral("IDS_FILE"), {QStringLiteral("x")}), QStringLiteral("文件"));
}

// Gives each test its own program file to carry resources; a few plain bytes are enough for that.
class TkvLangOverride : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FProgram = FDir.filePath(QStringLiteral("Mirnel"));
        QFile f(FProgram);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("program bytes");
        // Closed first, so that the bytes are written out before Pack appends to the file.
        f.close();
        os::SetResourceFileOverride(FProgram);
    }
    // The override outlives the fixture object; left set, it would send later tests to a deleted
    // file.
    void TearDown() override { os::SetResourceFileOverride(QString()); }

    void Pack(const QByteArray &aText)
    {
        QString erro;
        ASSERT_TRUE(os::AppendResources(FProgram, {{QStringLiteral("APP_LANG_CONFIG"), aText}}, erro))
            << erro.toStdString();
    }

    QTemporaryDir FDir;
    QString FProgram;
};

TEST_F(TkvLangOverride, MissingResourceLeavesTheBuiltInTable)
{
    TkvLang lang;
    EXPECT_TRUE(lang.ConfigList().isEmpty());
    EXPECT_EQ(lang.GetText(QStringLiteral("IDS_WELCOME")), QStringLiteral("欢迎安装使用"));
    EXPECT_FALSE(TkvLang::GetResStream(QStringLiteral("app_lang_config")));
}

TEST_F(TkvLangOverride, OverrideInTheSystemCodePageWins)
{
    Pack(os::AnsiEncode(QStringLiteral("ids_welcome=欢迎使用%s\r\nIDS_FILE=\r\nIDS_BUTTON_OK=好=的\r\n")));
    TkvLang lang;
    // GetText returns the placeholder untouched; only GetFmtText fills it.
    EXPECT_EQ(lang.GetText(QStringLiteral("IDS_WELCOME")), QStringLiteral("欢迎使用%s"));
    EXPECT_EQ(lang.GetFmtText(QStringLiteral("IDS_WELCOME"), {QStringLiteral("Vantora")}),
              QStringLiteral("欢迎使用Vantora"));
    EXPECT_EQ(lang.GetText(QStringLiteral("IDS_FILE")), QStringLiteral("文件")); // empty text does not hide
    // Only the first "=" separates key and text, so the text may hold more.
    EXPECT_EQ(lang.GetText(QStringLiteral("IDS_BUTTON_OK")), QStringLiteral("好=的"));
    // A key the override does not have still comes from the built-in table.
    EXPECT_EQ(lang.GetText(QStringLiteral("IDS_FOLDER")), QStringLiteral("文件夹"));
}

TEST_F(TkvLangOverride, OverrideWithUtf8MarkIsReadAsUtf8)
{
    // The three leading bytes are the UTF-8 mark. They must not become part of the first key, or
    // the lookup below would give the built-in text.
    Pack(QByteArray("\xEF\xBB\xBF") + QStringLiteral("IDS_WELCOME=欢迎").toUtf8());
    TkvLang lang;
    EXPECT_EQ(lang.GetText(QStringLiteral("IDS_WELCOME")), QStringLiteral("欢迎"));
}
