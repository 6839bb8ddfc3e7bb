#include "foundation/KvLibUtil.h"
#include "foundation/LoggerUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace vantora;
using testsupport::FakeClock;
using testsupport::TempProgramDir;

namespace {

struct LoggerFixture : ::testing::Test
{
    TempProgramDir dir;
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
    EXPECT_ANY_THROW(log.WriteLog(QStringLiteral("lost"), 9));
    QDir(dir.File(QStringLiteral("log/Vantora20240131.log"))).removeRecursively();
    log.WriteLog(QStringLiteral("kept"), 9);
    EXPECT_EQ(day(QStringLiteral("Vantora20240131.log")), QStringLiteral("09:08:07.065 kept\r\n"));
}

TEST_F(LoggerFixture, ConcurrentWritersNeverInterleave)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 200; ++i)
                log.WriteLog(QStringLiteral("thread%1 line%2 ").arg(t).arg(i).repeated(5), 9);
        });
    for (auto &t : threads)
        t.join();
    const QStringList lines =
        day(QStringLiteral("Vantora20240131.log")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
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
    EXPECT_NO_THROW(TkvLib::Log(QStringLiteral("x"), true, 9));
    Logger().SetEnabled(false);
    Logger().SetClock(nullptr);
}
