/*
 * Checks how text, lists and times become quoted SQL literals; no database is involved.
 */
#include "sync/DMUnit.h"

#include <gtest/gtest.h>

using namespace vantora;

TEST(DMLiteral, SqlQuotedDoublesInnerQuotes)
{
    EXPECT_EQ(SqlQuoted(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(SqlQuoted(QString()), QStringLiteral("''"));
    // The leading quote is doubled inside the outer pair, which makes three, so the rest stays
    // text.
    EXPECT_EQ(SqlQuoted(QStringLiteral("'; drop table t --")), QStringLiteral("'''; drop table t --'"));
    EXPECT_EQ(SqlQuoted(QStringLiteral("门店")), QStringLiteral("'门店'"));
}

TEST(DMLiteral, SqlQuotedListSplitsTrimsAndSkipsBlankItems)
{
    // Commas and blanks both separate items, and double quotes keep "x y" together. A list without
    // items gives '' so that "in (...)" stays valid SQL.
    struct Case
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"a,b", "'a','b'"},
        {"a, ,b,,", "'a','b'"},
        {"a b", "'a','b'"},
        {"\"x y\",z", "'x y','z'"},
        {"O'Brien", "'O''Brien'"},
        {"", "''"},
        {" , ,", "''"},
        {"\" \"", "''"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlQuotedList(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(DMLiteral, SqlQuotedDateTimeUsesTheTwentyFourHourClock)
{
    // The 700 milliseconds are cut off.
    EXPECT_EQ(SqlQuotedDateTime(TDateTime::FromDate(QDate(2024, 1, 31), QTime(13, 5, 9, 700))),
              QStringLiteral("'2024-01-31 13:05:09'"));
    // The year is padded to four digits, and a missing time is midnight.
    EXPECT_EQ(SqlQuotedDateTime(TDateTime::FromDate(QDate(987, 3, 4))), QStringLiteral("'0987-03-04 00:00:00'"));
}
