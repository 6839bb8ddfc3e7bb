/*
 * Drives the logger with a settable clock and a temporary program folder, then reads the day file
 * back and compares whole lines. The fixture tests own a private TLogger, while the KvLibLog tests
 * go through TkvLib::Log to the process-wide Logger(), so they switch it off and drop their clock
 * before they end. WriteLog also takes a format with a list of arguments, and the rules of
 * FormatText are pinned by two tables.
 */
#include "foundation/KvFormatUtil.h"
#include "foundation/KvLibUtil.h"
#include "foundation/LoggerUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vantora;
using testsupport::FakeClock;
using testsupport::TempProgramDir;

namespace {

struct LoggerFixture : ::testing::Test
{
    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // logger picks its log path, and the clock must outlive the logger that was given its address.
    TempProgramDir dir;
    // Single-digit parts show the zero padding (09:08:07.065), and the last day of a month makes
    // the midnight test cross into February.
    FakeClock clock{QDateTime(QDate(2024, 1, 31), QTime(9, 8, 7, 65))};
    TLogger log;
    LoggerFixture()
    {
        log.SetClock(&clock);
        log.SetLogFilenamePer(QStringLiteral("Vantora"));
        log.SetEnabled(true);
    }
    QString day(const QString &aName) const { return dir.ReadFile(QStringLiteral("log/") + aName); }
};

} // namespace

TEST_F(LoggerFixture, LogFolderIsBesideTheProgram)
{
    EXPECT_EQ(log.LogFileDir(), dir.Path() + QStringLiteral("log/"));
    EXPECT_TRUE(QDir(dir.Path() + QStringLiteral("log")).exists());
}

TEST_F(LoggerFixture, LineLayoutAndLevelTags)
{
    const struct
    {
        // Levels 0 to 3 have a tag; 7 and 9 are written without one, so later tests use 9 to get
        // bare lines.
        int level;
        const char *tag;
    } cases[] = {{0, "[消息] "}, {1, "[提示] "}, {2, "[警告] "}, {3, "[错误] "}, {7, ""}, {9, ""}};
    QString expected;
    for (const auto &c : cases) {
        log.WriteLog(QStringLiteral("文本x"), c.level);
        expected += QStringLiteral("09:08:07.065 ") + QString::fromUtf8(c.tag) + QStringLiteral("文本x\r\n");
    }
    log.WriteLog(QStringLiteral("never"), -1);
    EXPECT_EQ(day(QStringLiteral("Vantora20240131.log")), expected);
}

TEST_F(LoggerFixture, NegativeLevelDoesNotEvenSwitchTheFile)
{
    log.WriteLog(QStringLiteral("x"), -1);
    EXPECT_TRUE(QDir(dir.Path() + QStringLiteral("log")).entryList(QDir::Files).isEmpty());
}

TEST_F(LoggerFixture, EmptyTextCreatesTheDayFileOnly)
{
    log.WriteLog(QString(), 0);
    EXPECT_TRUE(QFile::exists(dir.File(QStringLiteral("log/Vantora20240131.log"))));
    EXPECT_TRUE(day(QStringLiteral("Vantora20240131.log")).isEmpty());
}

TEST_F(LoggerFixture, MidnightSwitchesToTheNewDaysFile)
{
    clock.Set(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59, 999)));
    log.WriteLog(QStringLiteral("old"), 9);
    // One millisecond takes 23:59:59.999 to 00:00:00.000 on 1 February, so the next line belongs
    // in Vantora20240201.log.
    clock.AddMSecs(1);
    log.WriteLog(QStringLiteral("new"), 9);
    EXPECT_EQ(day(QStringLiteral("Vantora20240131.log")), QStringLiteral("23:59:59.999 old\r\n"));
    EXPECT_EQ(day(QStringLiteral("Vantora20240201.log")), QStringLiteral("00:00:00.000 new\r\n"));
}

TEST_F(LoggerFixture, DisabledLoggerWritesNoFile)
{
    log.SetEnabled(false);
    log.WriteLog(QStringLiteral("x"), 0);
    EXPECT_TRUE(QDir(dir.Path() + QStringLiteral("log")).entryList(QDir::Files).isEmpty());
}

TEST_F(LoggerFixture, FailedOpenIsRetriedAtTheNextLine)
{
    // A folder in place of the day file makes the open fail.
    QDir().mkpath(dir.File(QStringLiteral("log/Vantora20240131.log")));
    // A direct call lets the error out, unlike TkvLib::Log. It must not leave the logger stuck:
    // once the folder is gone, the next line opens the file for the same date.
    EXPECT_ANY_THROW(log.WriteLog(QStringLiteral("lost"), 9));
    QDir(dir.File(QStringLiteral("log/Vantora20240131.log"))).removeRecursively();
    log.WriteLog(QStringLiteral("kept"), 9);
    EXPECT_EQ(day(QStringLiteral("Vantora20240131.log")), QStringLiteral("09:08:07.065 kept\r\n"));
}

TEST_F(LoggerFixture, FormatFormWritesTheFormattedText)
{
    log.WriteLog(QStringLiteral("[同步]%s: %d 条, %.2f%%"), {QStringLiteral("订单"), 3, 12.5}, 0);
    log.WriteLog(QStringLiteral("hidden %s"), {QStringLiteral("x")}, -1);
    EXPECT_EQ(day(QStringLiteral("Vantora20240131.log")),
              QStringLiteral("09:08:07.065 [消息] [同步]订单: 3 条, 12.50%\r\n"));
    // A specifier without a fitting argument is an error of the caller, never a read past the list.
    EXPECT_THROW(log.WriteLog(QStringLiteral("%d"), {QStringLiteral("x")}, 0), std::invalid_argument);
}

TEST(FormatText, DelphiRules)
{
    // Precision differs by letter: least digits without the sign for %d (-7 with %.3d gives -007),
    // most characters for %s, decimals for %f, significant digits for %e (1234.5 with %.3e gives
    // 1.23E+003). %u reads -1 as 32 bits, 4294967295. An explicit index moves the position for
    // what follows: after %1:s and %0:s the plain %s takes argument 1, giving b a b. A star takes
    // its width or precision from the list, ahead of the value.
    const struct
    {
        const char *Format;
        QVariantList Args;
        const char *Out;
    } cases[] = {
        {"%d|%5d|%-5d|%.3d|%x|%.4x|%u", {42, 42, 42, -7, 255, 255, -1}, "42|   42|42   |-007|FF|00FF|4294967295"},
        {"%d", {qint64(-9223372036854775807LL - 1)}, "-9223372036854775808"},
        {"%s|%.2s|%6s|%-6s|",
         {QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("ab"), QStringLiteral("ab")},
         "abc|ab|    ab|ab    |"},
        {"%f|%.1f|%e|%.3e|%g",
         {1234.5, 1234.5, 1234.5, 1234.5, 1234.5},
         "1234.50|1234.5|1.23450000000000E+003|1.23E+003|1234.5"},
        {"%g|%g|%g|%g", {1e20, 0.000001, 0.00001, 100.0}, "1E20|1E-6|0.00001|100"},
        {"%n|%m|%n", {1234567.891, 1234.5, -1234.5}, "1,234,567.89|¥1,234.50|-1,234.50"},
        {"%1:s %0:s %s", {QStringLiteral("a"), QStringLiteral("b")}, "b a b"},
        {"%*d|%.*f|%-*s|", {4, 7, 1, 2.71, 3, QStringLiteral("x")}, "   7|2.7|x  |"},
        {"100%% done", {}, "100% done"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.Format), c.Args).toStdString(), c.Out) << c.Format;

    // Wrong argument kinds, too few arguments, unknown letters, a lone percent at the end and an
    // index beyond the list must all throw. The last letter, U+0164, has 0x64 as its low byte, the
    // code of d, so cutting it to eight bits would accept it as %d.
    const struct
    {
        const char *Format;
        QVariantList Args;
    } wrong[] = {
        {"%d", {QStringLiteral("x")}}, {"%s", {}},    {"%d %d", {1}},   {"%k", {1}}, {"abc%", {}}, {"%s", {1}},
        {"%f", {QStringLiteral("1")}}, {"%5:d", {1}}, {"%\u0164", {1}},
    };
    for (const auto &c : wrong)
        EXPECT_THROW(FormatText(QString::fromUtf8(c.Format), c.Args), std::invalid_argument) << c.Format;
}

TEST_F(LoggerFixture, ConcurrentWritersNeverInterleave)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            // The text repeats five times, so a piece of another thread's line landing inside it
            // breaks the pattern matched below.
            for (int i = 0; i < 200; ++i)
                log.WriteLog(QStringLiteral("thread%1 line%2 ").arg(t).arg(i).repeated(5), 9);
        });
    for (auto &t : threads)
        t.join();
    const QStringList lines =
        day(QStringLiteral("Vantora20240131.log")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // 4 threads times 200 lines; a lost line changes the count.
    ASSERT_EQ(lines.size(), 800);
    for (const QString &l : lines)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^09:08:07\\.065 (thread\\d line\\d+ ){5}$")).match(l).hasMatch())
            << l.toStdString();
}

TEST(LoggerCreate, UnusableFolderRaisesTheLoggersMessage)
{
    TempProgramDir dir;
    dir.WriteFile(QStringLiteral("log"), "a file where the folder should be");
    try {
        TLogger log;
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "日志路径错误，日志类对象不能被创建");
    }
}

TEST(KvLibLog, DetailLinesFollowTheSwitch)
{
    TempProgramDir dir;
    // Without a given time the clock stands at 2024-01-31 12:00:00.000, which the expected file
    // name and lines rely on.
    FakeClock clock;
    Logger().SetLogFileDir(dir.Path() + QStringLiteral("log"));
    Logger().SetClock(&clock);
    Logger().SetLogFilenamePer(QStringLiteral("T"));
    Logger().SetEnabled(true);
    const bool saved = DetailLogSwitch;

    DetailLogSwitch = false;
    TkvLib::Log(QStringLiteral("detail off"), false, 9);
    TkvLib::Log(QStringLiteral("important"), true, 9);
    DetailLogSwitch = true;
    TkvLib::Log(QStringLiteral("detail on"), false, 9);

    DetailLogSwitch = saved;
    Logger().SetEnabled(false);
    // The global logger outlives this test's clock, so the pointer has to be cleared before the
    // clock goes out of scope.
    Logger().SetClock(nullptr);
    EXPECT_EQ(dir.ReadFile(QStringLiteral("log/T20240131.log")),
              QStringLiteral("12:00:00.000 important\r\n12:00:00.000 detail on\r\n"));
}

TEST(KvLibLog, AnUnwritableFileIsNoErrorForTheCaller)
{
    TempProgramDir dir;
    FakeClock clock;
    Logger().SetLogFileDir(dir.Path() + QStringLiteral("log"));
    Logger().SetClock(&clock);
    Logger().SetLogFilenamePer(QStringLiteral("T"));
    Logger().SetEnabled(true);
    QDir().mkpath(dir.File(QStringLiteral("log/T20240131.log")));
    // The logger itself throws when a folder takes the file's place, so TkvLib::Log has to swallow
    // that error.
    EXPECT_NO_THROW(TkvLib::Log(QStringLiteral("x"), true, 9));
    Logger().SetEnabled(false);
    Logger().SetClock(nullptr);
}

// The copy on standard error stands in for the debugger output, which any program of the
// machine can read: secrets are masked there as in the network log.
TEST(KvLibLog, DetailCopyOnStandardErrorIsMasked)
{
    TempProgramDir dir;
    Logger().SetEnabled(false);
    const bool saved = DetailLogSwitch;
    DetailLogSwitch = true;
    const QString capture = dir.File(QStringLiteral("stderr.txt"));
    // Buffered text must go out before descriptor 2 is redirected, or it would end up in the
    // capture.
    std::fflush(stderr);
    const int saved2 = ::dup(2);
    const int fd = ::open(QFile::encodeName(capture).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    TkvLib::Log(QStringLiteral("[Net]GET /oauth?code=AUTHCODE1&access_token=TOKEN123 {\"refresh_token\":\"R3FR\"}"),
                false, 9);
    // Flush while descriptor 2 still points at the capture, then restore it, so later output goes
    // to the real standard error.
    std::fflush(stderr);
    ::dup2(saved2, 2);
    ::close(saved2);
    ::close(fd);
    DetailLogSwitch = saved;
    const QString err = dir.ReadFile(QStringLiteral("stderr.txt"));
    EXPECT_TRUE(err.contains(QStringLiteral("access_token=***"))) << err.toStdString();
    // Three forms are covered: a code in the query, a token in the query and a token inside JSON.
    for (const char *secret : {"AUTHCODE1", "TOKEN123", "R3FR"})
        EXPECT_FALSE(err.contains(QString::fromLatin1(secret))) << err.toStdString();
}
