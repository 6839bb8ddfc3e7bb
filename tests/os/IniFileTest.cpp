#include "os/IniFile.h"
#include "os/AnsiCodePage.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using os::IniFile;
using testsupport::TempProgramDir;

TEST(IniFile, ProfileRulesForReading)
{
    TempProgramDir dir;
    dir.WriteFile(QStringLiteral("a.ini"), "; comment\r\n"
                                           "[ECPClient]\r\n"
                                           "  Key1 =  spaced value  \r\n"
                                           "Quoted=\"  kept inside  \"\r\n"
                                           "Empty=\r\n"
                                           "[Other]\r\n"
                                           "Key1=other\r\n");
    IniFile ini(dir.File(QStringLiteral("a.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("ecpclient"), QStringLiteral("KEY1"), QStringLiteral("d")),
              QStringLiteral("spaced value"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("ECPClient"), QStringLiteral("Quoted"), QString()),
              QStringLiteral("  kept inside  "));
    EXPECT_EQ(ini.ReadString(QStringLiteral("ECPClient"), QStringLiteral("Empty"), QStringLiteral("d")), QString());
    EXPECT_EQ(ini.ReadString(QStringLiteral("ECPClient"), QStringLiteral("Missing"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("key1"), QString()), QStringLiteral("other"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("ECPClient"), QStringLiteral("Other")}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("ECPCLIENT")),
              (QStringList{QStringLiteral("Key1"), QStringLiteral("Quoted"), QStringLiteral("Empty")}));
}

TEST(IniFile, WritesKeepOtherLinesAndNameSpelling)
{
    TempProgramDir dir;
    dir.WriteFile(QStringLiteral("a.ini"), "; keep me\r\n[Main]\r\nA=1\r\n\r\n[Tail]\r\nZ=9\r\n");
    IniFile ini(dir.File(QStringLiteral("a.ini")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("main"), QStringLiteral("a"), QStringLiteral("2")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Main"), QStringLiteral("B"), QStringLiteral("中文")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("New"), QStringLiteral("C"), QStringLiteral("3")));
    EXPECT_EQ(dir.ReadFile(QStringLiteral("a.ini")),
              QStringLiteral("; keep me\r\n[Main]\r\na=2\r\nB=中文\r\n\r\n[Tail]\r\nZ=9\r\n[New]\r\nC=3\r\n"));
    ASSERT_TRUE(ini.DeleteKey(QStringLiteral("MAIN"), QStringLiteral("A")));
    ASSERT_TRUE(ini.EraseSection(QStringLiteral("tail")));
    EXPECT_EQ(dir.ReadFile(QStringLiteral("a.ini")),
              QStringLiteral("; keep me\r\n[Main]\r\nB=中文\r\n\r\n[New]\r\nC=3\r\n"));
}

TEST(IniFile, MissingFileIsCreatedByAWrite)
{
    TempProgramDir dir;
    IniFile ini(dir.File(QStringLiteral("new.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d")), QStringLiteral("d"));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("K"), QString()), QStringLiteral("v"));
}

TEST(IniFile, FailedWriteIsReportedAndChangesNothing)
{
    TempProgramDir dir;
    // A file where the folder should be: the write cannot succeed, whoever runs the test.
    dir.WriteFile(QStringLiteral("blocker"), "x");
    IniFile ini(dir.File(QStringLiteral("blocker/a.ini")));
    EXPECT_FALSE(ini.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v")));
    EXPECT_EQ(dir.ReadFile(QStringLiteral("blocker")), QStringLiteral("x"));
}

TEST(IniFile, ConcurrentWritersNeverLoseAKey)
{
    TempProgramDir dir;
    const QString file = dir.File(QStringLiteral("c.ini"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([file, t] {
            IniFile ini(file);
            for (int i = 0; i < 25; ++i)
                ini.WriteString(QStringLiteral("S%1").arg(i % 3), QStringLiteral("T%1K%2").arg(t).arg(i),
                                QString::number(i));
        });
    for (auto &t : threads)
        t.join();
    IniFile ini(file);
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(
                ini.ReadString(QStringLiteral("S%1").arg(i % 3), QStringLiteral("T%1K%2").arg(t).arg(i), QString()),
                QString::number(i));
}

TEST(IniFileAnsi, KeepsTheCodePageOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    os::IniFile ini(path, os::IniFile::Encoding::Ansi);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("主"), QStringLiteral("名"), QStringLiteral("值")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), os::AnsiEncode(QStringLiteral("[主]\n名=值\n")));
    f.close();
    EXPECT_EQ(ini.ReadString(QStringLiteral("主"), QStringLiteral("名"), QString()), QStringLiteral("值"));
    // A file marked as UTF-8 stays UTF-8, so characters outside the code page survive a write.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF[S]\nk=\xF0\x9F\x98\x80\n");
    f.close();
    ASSERT_TRUE(ini.WriteString(QStringLiteral("S"), QStringLiteral("j"), QStringLiteral("ü")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("\U0001F600"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF[S]\nk=\xF0\x9F\x98\x80\nj=\xC3\xBC\n"));
}
