// The platform's time as its replies tell it: one reply's clock is never taken, neither for the
// window's end nor for the note support reads; two replies in a row that agree are.
#include "sync/PlatformClockUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vantora;

namespace {

const QDateTime KNow(QDate(2024, 3, 1), QTime(9, 30, 0));

// A scope whose replies stood so many seconds ahead of the PC's clock, in turn.
bool SeenReplies(TPlatformClock &aPlatform, testsupport::FakeClock &aClock, std::initializer_list<int> aAheadSecs)
{
    TNetDateScope dates(aClock);
    for (const int ahead : aAheadSecs)
        dates.Note(aClock.Now().addSecs(ahead));
    return aPlatform.Seen(dates);
}

} // namespace

TEST(PlatformClockTest, ADifferenceIsTakenAndNotedOnlyOnceTwoRepliesInARowAgree)
{
    const struct
    {
        const char *Name;
        std::initializer_list<int> Ahead;
        bool Noted;
        qint64 NowAheadSecs; // how far Now() then stands ahead of the PC's clock
    } cases[] = {
        {"one reply five minutes ahead", {300}, false, 0},
        {"two that disagree", {300, 0}, false, 0},
        {"one off between two that agree", {0, 300, 1}, false, 0},
        {"two in a row five minutes ahead", {0, 300, 301}, true, 301},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        testsupport::FakeClock clock{KNow};
        TPlatformClock platform(clock);
        EXPECT_EQ(SeenReplies(platform, clock, c.Ahead), c.Noted);
        EXPECT_EQ(platform.Note().isEmpty(), !c.Noted) << platform.Note().toStdString();
        EXPECT_EQ(platform.Now().ToQDateTime(), KNow.addSecs(c.NowAheadSecs));
    }
}
