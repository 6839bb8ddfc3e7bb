/*
 * Pins down how TObjHelper turns parsed JSON members into text, numbers and dates, with a fallback
 * where a value can't be read, and how it writes a single name and value pair back as JSON text
 * without the enclosing braces.
 */
#include "sync/AppVariableUtil.h"

#include <gtest/gtest.h>

using namespace vantora;

TEST(ObjHelper, ReadsJSONValues)
{
    const TJSONValue doc = TJSONValue::Parse(
        QStringLiteral(R"({"s":"abc","n":12,"f":"1.5","z":null,"t":"NULL","bad":"x1","ts":1700000000})"));
    ASSERT_TRUE(doc.IsObject());
    EXPECT_EQ(TObjHelper::GetJSONValue(doc.Member(QStringLiteral("s"))), QStringLiteral("abc"));
    EXPECT_EQ(TObjHelper::GetJSONValue(doc.Member(QStringLiteral("n"))), QStringLiteral("12"));
    // A JSON null, the text "NULL" and an absent member all read as empty text, so a caller can't
    // tell them apart by the result.
    EXPECT_EQ(TObjHelper::GetJSONValue(doc.Member(QStringLiteral("z"))), QString());
    EXPECT_EQ(TObjHelper::GetJSONValue(doc.Member(QStringLiteral("t"))), QString());
    EXPECT_EQ(TObjHelper::GetJSONValue(doc.Member(QStringLiteral("missing"))), QString());
    // The fallback's type picks the overload: 5 reads an integer, 0.0 a double, even from the
    // quoted "1.5". "x1" yields the fallback whole, not a partial number.
    EXPECT_EQ(TObjHelper::GetJSONValue(doc.Member(QStringLiteral("n")), 5), 12);
    EXPECT_EQ(TObjHelper::GetJSONValue(doc.Member(QStringLiteral("bad")), 5), 5);
    EXPECT_DOUBLE_EQ(TObjHelper::GetJSONValue(doc.Member(QStringLiteral("f")), 0.0), 1.5);
    EXPECT_DOUBLE_EQ(TObjHelper::GetJSONValue(doc.Member(QStringLiteral("bad")), 7.5), 7.5);

    // 1700000000 s is 2023-11-14 22:13:20 UTC, 2023-11-15 06:13:20 at UTC+8.
    const TDateTime ts = TObjHelper::GetJSONDate(doc.Member(QStringLiteral("ts")), TDateTime());
    EXPECT_EQ(ts.Format(QStringLiteral("yyyy-mm-dd hh:nn:ss")), QStringLiteral("2023-11-15 06:13:20"));
    const TDateTime late = TDateTime::FromDate(QDate(2018, 1, 1));
    const TDateTime early = TDateTime::FromDate(QDate(2017, 12, 1));
    EXPECT_EQ(TObjHelper::GetJSONDate(doc.Member(QStringLiteral("bad")), late), late);
    // The fallback isn't returned here: the absent member gives an empty date despite the 2017
    // default, while the unreadable "x1" above gives its 2018 one.
    EXPECT_EQ(TObjHelper::GetJSONDate(doc.Member(QStringLiteral("missing")), early), TDateTime());
}

TEST(ObjHelper, WritesJSONMembers)
{
    EXPECT_EQ(TObjHelper::GetJSON(QStringLiteral("a"), QStringLiteral("x\"y")), QStringLiteral("\"a\":\"x\"y\""));
    EXPECT_EQ(TObjHelper::GetJSON(QStringLiteral("a"), -3), QStringLiteral("\"a\":-3"));
    EXPECT_EQ(TObjHelper::GetJSON(QStringLiteral("a"), 2.25), QStringLiteral("\"a\":2.25"));
    EXPECT_EQ(TObjHelper::GetJSON(QStringLiteral("d"), TDateTime::FromDate(QDate(2024, 3, 5), QTime(7, 8, 9))),
              QStringLiteral("\"d\":\"2024-03-05 07:08:09\""));
    EXPECT_EQ(TObjHelper::GetJSON(QStringLiteral("d"), TDateTime()), QStringLiteral("\"d\":\"\""));
    EXPECT_EQ(TObjHelper::GetJSON(QStringLiteral("d"), TDateTime(-1.0)), QStringLiteral("\"d\":\"\""));
    // A value just above zero is still written as empty text, so the check for an empty date is
    // wider than zero or less.
    EXPECT_EQ(TObjHelper::GetJSON(QStringLiteral("d"), TDateTime(0.0005)), QStringLiteral("\"d\":\"\""));
}
