#include "os/IniFile.h"
#include "os/AnsiCodePage.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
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

// A settings file that is a link (Relupa.ini pointing at another program's or account's file) is
// replaced by a file of its own: the file it pointed to stays as it was, and a dangling link makes
// nothing at its target.
TEST(IniFile, ALinkInTheFilesPlaceIsReplacedNotWrittenThrough)
{
    TempProgramDir dir;
    dir.WriteFile(QStringLiteral("victim/other.ini"), "[Options]\nOther=1\n");
    const QString victim = dir.File(QStringLiteral("victim/other.ini"));
    for (const QString &target : {victim, dir.File(QStringLiteral("victim/made.ini"))}) {
        const QString file = dir.File(QStringLiteral("Relupa.ini"));
        QFile::remove(file);
        ASSERT_TRUE(QFile::link(target, file));
        IniFile ini(file);
        ASSERT_TRUE(ini.WriteString(QStringLiteral("Options"), QStringLiteral("LastUpgrade"), QStringLiteral("x")));
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("LastUpgrade"), QString()),
                  QStringLiteral("x"));
        EXPECT_EQ(dir.ReadFile(QStringLiteral("victim/other.ini")), QStringLiteral("[Options]\nOther=1\n"));
        EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("victim/made.ini"))));
    }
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

namespace {

QByteArray Bytes(const QString &aFile)
{
    QFile f(aFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A line break in a value would add a key; a "]" in a section name, an "=" in a key name or a
// key that reads as a header or a comment would move the write elsewhere. Every caller gets the
// same refusal: nothing written, one log line that names the part but never shows the value.
TEST(IniFile, InputThatWouldChangeTheFilesStructureIsRefused)
{
    TempProgramDir dir;
    testsupport::CapturedOsLog log;
    const QByteArray before = "[Main]\r\nA=1\r\n";
    dir.WriteFile(QStringLiteral("a.ini"), before);
    IniFile ini(dir.File(QStringLiteral("a.ini")));
    const struct
    {
        const char *Section, *Key, *Value, *Part;
    } cases[] = {
        {"Main", "B", "v\nOther=x", "value"}, {"Main", "B", "v\r", "value"},   {"Main", "B", "\rsecret", "value"},
        {"Ma\nin", "B", "v", "section"},      {"Main]x", "B", "v", "section"}, {"Main", "B\r\nC", "v", "key"},
        {"Main", "B=C", "v", "key"},          {"Main", "[X]", "v", "key"},     {"Main", ";B", "v", "key"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        const int lines = log.Lines().size();
        EXPECT_FALSE(
            ini.WriteString(QString::fromUtf8(c.Section), QString::fromUtf8(c.Key), QString::fromUtf8(c.Value)));
        EXPECT_EQ(Bytes(ini.FileName()), before);
        ASSERT_EQ(log.Lines().size(), lines + 1);
        const QString line = log.Lines().last();
        EXPECT_TRUE(line.contains(ini.FileName())) << line.toStdString();
        EXPECT_TRUE(line.contains(QString::fromLatin1(c.Part))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("secret")) || line.contains(QStringLiteral("Other=x")));
    }
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Main")), QStringList{QStringLiteral("A")});
    // Inner blanks, quotes, "=" and "[" inside a value change nothing and are written as they are.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Main"), QStringLiteral("B"), QStringLiteral("x=[y] ;z")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("B"), QString()), QStringLiteral("x=[y] ;z"));
}

// Bytes that are not valid text in the file's encoding, a line end of another kind and a missing
// last line end belong to lines the write does not touch: they stay byte for byte.
TEST(IniFile, AWriteLeavesEveryOtherLineByteForByte)
{
    TempProgramDir dir;
    const QString file = dir.File(QStringLiteral("a.ini"));
    dir.WriteFile(QStringLiteral("a.ini"),
                  "\xEF\xBB\xBF; caf\xE9 in Latin-1\r\n[Main]\r\nA=1\nB=\xC0\xAF\r\n[Tail]\r\nZ=\xFF");
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Main"), QStringLiteral("A"), QStringLiteral("2")));
    EXPECT_EQ(Bytes(file),
              QByteArray("\xEF\xBB\xBF; caf\xE9 in Latin-1\r\n[Main]\r\nA=2\nB=\xC0\xAF\r\n[Tail]\r\nZ=\xFF"));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Main"), QStringLiteral("C"), QStringLiteral("中")));
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Tail"), QStringLiteral("Y"), QStringLiteral("3")));
    EXPECT_EQ(Bytes(file),
              QByteArray("\xEF\xBB\xBF; caf\xE9 in Latin-1\r\n[Main]\r\nA=2\nB=\xC0\xAF\r\nC=\xE4\xB8\xAD\r\n"
                         "[Tail]\r\nZ=\xFF\r\nY=3\r\n"));
    ASSERT_TRUE(ini.DeleteKey(QStringLiteral("Main"), QStringLiteral("C")));
    ASSERT_TRUE(ini.EraseSection(QStringLiteral("Tail")));
    EXPECT_EQ(Bytes(file), QByteArray("\xEF\xBB\xBF; caf\xE9 in Latin-1\r\n[Main]\r\nA=2\nB=\xC0\xAF\r\n"));

    // The code page's file: a lone lead byte and UTF-8 text stay as they are, the new line is GBK.
    const QString ansi = dir.File(QStringLiteral("b.ini"));
    dir.WriteFile(QStringLiteral("b.ini"), "[S]\nbad=\x80\xFF\nutf=\xE4\xB8\xAD\n");
    IniFile gbk(ansi, IniFile::Encoding::Ansi);
    ASSERT_TRUE(gbk.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("值")));
    EXPECT_EQ(Bytes(ansi),
              QByteArray("[S]\nbad=\x80\xFF\nutf=\xE4\xB8\xAD\n") + os::AnsiEncode(QStringLiteral("k=值\n")));
    EXPECT_EQ(gbk.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("值"));
}
