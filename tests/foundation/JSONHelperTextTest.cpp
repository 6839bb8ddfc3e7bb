/*
 * Checks the text helpers of TJSONHelper against fixed inputs and expected texts: building and
 * rewriting JSON, comma lists, Unix timestamps, ISO dates, and moving rows between JSON and
 * TKvMemTable. The helpers are called statically and hand back either their result or a success
 * flag with the result in an output argument. The table tests run in both directions: JSONToData
 * fills a table and names its failure in erro, while the Dataset2JSON calls turn a table back into
 * text. Time is read through a clock passed as a pointer, so the result does not depend on the
 * machine.
 */
#include "foundation/JSONHelperUtil.h"
#include "os/Clock.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace vantora;

namespace {

TEST(Dict2JSON, SkipsBlankKeysAndKeepsOrder)
{
    EXPECT_EQ(TJSONHelper::Dict2JSON({}), QString());
    EXPECT_EQ(TJSONHelper::Dict2JSON({{QStringLiteral("   "), QStringLiteral("2")}}), QString());
    const TKvStrDict d = {{QStringLiteral("a"), QStringLiteral("1")},
                          {QStringLiteral("  "), QStringLiteral("2")},
                          {QStringLiteral(" b "), QStringLiteral(" 3")},
                          {QStringLiteral("c"), QString::fromUtf16(u"\u4e2d/")}};
    EXPECT_EQ(TJSONHelper::Dict2JSON(d), QStringLiteral(R"({"a":"1","b":" 3","c":"\u4E2D\/"})"));
}

TEST(CommaText, SplitsLikeTheStringList)
{
    struct Case
    {
        const char *in;
        QStringList out;
    };
    // A space separates as a comma does, but spaces around a comma add no item. Two adjacent
    // commas, or one at either end, do add an empty item. Inside quotes commas and spaces are
    // plain text and a doubled quote stands for one; an unclosed quote runs to the end of the
    // input.
    const Case cases[] = {
        {"", {}},
        {"a,b c", {"a", "b", "c"}},
        {"  a , b  ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",a", {"", "a"}},
        {R"("x, y",z)", {"x, y", "z"}},
        {R"("say ""hi""",2)", {R"(say "hi")", "2"}},
        {"\"open", {"open"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TJSONHelper::StrToArray(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST(CommaText, NumbersBothWays)
{
    // An item that cannot be used becomes 0 instead of being left out, so positions stay aligned
    // with the input. That covers "x", the negative -5 and the last number, which exceeds 64 bits.
    EXPECT_EQ(TJSONHelper::StrToInt64Array(QStringLiteral("1,3000000000,x,-5,99999999999999999999")),
              QList<qint64>({1, 3000000000LL, 0, 0, 0}));
    // Here 3000000000 also becomes 0, because it is above the 32-bit maximum 2147483647.
    EXPECT_EQ(TJSONHelper::StrToArrayInt(QStringLiteral("1,3000000000,x, 7")), TArrayInt({1, 0, 0, 7}));
    EXPECT_EQ(TJSONHelper::ArrayIntToStr({1, 2, 3}), QStringLiteral("1,2,3"));
    EXPECT_EQ(TJSONHelper::ArrayIntToStr({}), QString());
    // Writing keeps the sign, although StrToInt64Array turns a negative item into 0 when reading.
    EXPECT_EQ(TJSONHelper::ArrayIntToStr({-1}), QStringLiteral("-1"));
}

TEST(Timestamps, FixedBeijingOffset)
{
    // A TDateTime holds wall-clock time at UTC+8, so 08:00 on 1 January 1970 is second 0 of the
    // Unix epoch.
    const TDateTime eight = TDateTime::FromDate(QDate(1970, 1, 1), QTime(8, 0));
    EXPECT_EQ(TJSONHelper::GetTimestamp(eight), 0);
    // Noon at UTC+8 is 04:00 UTC, which is 1706673600. The 999 milliseconds are cut off, not
    // rounded up to the next second.
    EXPECT_EQ(TJSONHelper::GetTimestamp(TDateTime::FromDate(QDate(2024, 1, 31), QTime(12, 0, 0, 999))), 1706673600);
    EXPECT_EQ(TJSONHelper::GetDatetime(0), eight);
    EXPECT_EQ(TJSONHelper::GetTimestamp(TJSONHelper::GetDatetime(1706673600)), 1706673600);

    struct TFixed : os::Clock
    {
        // Five seconds past 08:00 on the epoch day must come out as the text "5".
        QDateTime Now() const override { return QDateTime(QDate(1970, 1, 1), QTime(8, 0, 5)); }
    } clock;
    EXPECT_EQ(TJSONHelper::Timestamp(&clock), QStringLiteral("5"));
}

TEST(ISODates, BothWays)
{
    const TDateTime d = TDateTime::FromDate(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
    // The Z is appended without shifting the time, unlike the timestamp functions, which subtract
    // eight hours.
    EXPECT_EQ(TJSONHelper::DateTimeToISO(d), QStringLiteral("2024-02-29T23:59:59.999Z"));
    // A default TDateTime is day zero, 30 December 1899, and is written as a normal date rather
    // than as empty text.
    EXPECT_EQ(TJSONHelper::DateTimeToISO(TDateTime()), QStringLiteral("1899-12-30T00:00:00.000Z"));
    struct Case
    {
        const char *in;
        bool ok;
        TDateTime out;
    };
    // An explicit offset is subtracted: 07:59:59.999 on 1 March at +08:00 is 23:59:59.999 on 29
    // February. Text without an offset is taken as it stands, a space may replace the T, and a
    // date alone means midnight. 30 February is refused, not rolled over into March.
    const Case cases[] = {
        {"2024-02-29T23:59:59.999Z", true, d},
        {"2024-03-01T07:59:59.999+08:00", true, d},
        {"2024-02-29 23:59:59.999", true, d},
        {"2024-02-29", true, TDateTime::FromDate(QDate(2024, 2, 29))},
        {"2024-02-30", false, {}},
        {"29.02.2024", false, {}},
    };
    for (const Case &c : cases) {
        TDateTime out;
        EXPECT_EQ(TJSONHelper::ISOToDateTime(QString::fromUtf8(c.in), out), c.ok) << c.in;
        // The output is compared just for accepted text; after a refusal its content is left open.
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
}

TEST(SmallTexts, IntFloatSqlUnicode)
{
    // IsInt ignores surrounding spaces and accepts empty text, so true does not promise a number
    // to convert. A minus sign is refused.
    EXPECT_TRUE(TJSONHelper::IsInt(QStringLiteral(" 123 ")));
    EXPECT_TRUE(TJSONHelper::IsInt(QString()));
    EXPECT_FALSE(TJSONHelper::IsInt(QStringLiteral("-1")));
    EXPECT_TRUE(TJSONHelper::IsFloat(QStringLiteral("1.5")));
    EXPECT_FALSE(TJSONHelper::IsFloat(QStringLiteral("1.5.")));
    EXPECT_EQ(TJSONHelper::SqlStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    // ASCII letters are escaped too, and the hex digits are lowercase, whereas the JSON functions
    // write them in uppercase.
    EXPECT_EQ(TJSONHelper::AnsiToUnicode(QString::fromUtf16(u"a\u4e2d")), QStringLiteral("\\u0061\\u4e2d"));
}

TEST(RewrittenJSON, AnsiListAddAndFormat)
{
    EXPECT_EQ(TJSONHelper::AnsiJSON(QString::fromUtf16(u"{ \"a\" : \"\u4e2d\" }")),
              QStringLiteral(R"({"a":"\u4E2D"})"));
    EXPECT_EQ(TJSONHelper::AnsiJSON(QStringLiteral("[1]")), QStringLiteral("[1]"));

    // Each entry is split at its first "=", so c=x=y gives the value "x=y". Entries with an empty
    // value or without "=" are skipped, and a quote in a name is escaped.
    EXPECT_EQ(TJSONHelper::ListToJSON({QStringLiteral("a=1"), QStringLiteral("b="), QStringLiteral("noeq"),
                                       QStringLiteral("c=x=y"), QString::fromUtf16(u"n\"\u540d=\u503c")}),
              QStringLiteral(R"({"a":"1","c":"x=y","n\"\u540D":"\u503C"})"));

    // An existing member is replaced in place; a new one is appended.
    EXPECT_EQ(TJSONHelper::JSONAddObject(QStringLiteral(R"({"a":1,"o":{}})"), QStringLiteral("o"),
                                         QStringLiteral(R"({"b":"\u4e2d"})")),
              QStringLiteral(R"({"a":1,"o":{"b":"\u4E2D"}})"));
    EXPECT_EQ(TJSONHelper::JSONAddObject(QStringLiteral(R"({"a":1})"), QStringLiteral("n"), QStringLiteral("{}")),
              QStringLiteral(R"({"a":1,"n":{}})"));
    // There is no error output: if the base text does not parse, or the addition is not an object,
    // the base text comes back unchanged.
    EXPECT_EQ(TJSONHelper::JSONAddObject(QStringLiteral("{bad"), QStringLiteral("n"), QStringLiteral("{}")),
              QStringLiteral("{bad"));
    EXPECT_EQ(TJSONHelper::JSONAddObject(QStringLiteral("{}"), QStringLiteral("n"), QStringLiteral("[1]")),
              QStringLiteral("{}"));

    // Braces, commas and colons inside a string must not trigger line breaks or indentation.
    EXPECT_EQ(TJSONHelper::FormatJSON(QStringLiteral(R"({"a":[1,2],"s":"x,{y}:"})"), QStringLiteral("  ")),
              QStringLiteral("{\n  \"a\": [\n    1,\n    2\n  ],\n  \"s\": \"x,{y}:\"\n}"));
    // The formatter also accepts text that is not complete JSON: the prefix stays, the line break
    // in the input is dropped and the open brace still indents.
    EXPECT_EQ(TJSONHelper::FormatJSON(QStringLiteral("res={\"a\":\r\n1"), QStringLiteral("\t")),
              QStringLiteral("res={\n\t\"a\": 1"));
}

TEST(JSONToData, FillsTheTableFromTheFirstElementsMembers)
{
    TKvMemTable t;
    QString erro;
    ASSERT_TRUE(TJSONHelper::JSONToData(
        QStringLiteral(
            R"({"r":{"rows":[{"id":1,"name":"\u4e2d","Created":"0"},7,{"id":"2","name":null,"created":"x","extra":1}]}})"),
        QStringLiteral("r"), QStringLiteral("rows"), t, erro))
        << erro.toStdString();
    // Columns come from the first element, so "extra" in a later one adds none. The bare 7 is no
    // object and yields no record, which leaves two records from three elements.
    ASSERT_EQ(t.FieldCount(), 3);
    // Created becomes a date column although its value is the text "0", which is then read as a
    // Unix timestamp.
    EXPECT_EQ(t.Field(2).Kind, TKvMemTable::TFieldKind::DateTime);
    EXPECT_EQ(t.Field(0).Size, 1000);
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.Value(0, 0).toString(), QStringLiteral("1"));
    EXPECT_EQ(t.Value(0, QStringLiteral("name")).toString(), QString::fromUtf16(u"\u4e2d"));
    EXPECT_EQ(t.Value(0, 2).value<TDateTime>(), TJSONHelper::GetDatetime(0));
    EXPECT_EQ(t.Value(1, 0).toString(), QStringLiteral("2"));
    // The text "x" is no timestamp; the cell is left invalid and the load still succeeds.
    EXPECT_FALSE(t.Value(1, 2).isValid());

    // Without the two path names the array is the root of the text. The three failures differ by
    // message: no rows, text that does not parse, and a row that cannot be stored.
    EXPECT_FALSE(TJSONHelper::JSONToData(QStringLiteral("[]"), t, erro));
    EXPECT_EQ(erro, QStringLiteral("无数据"));
    EXPECT_FALSE(TJSONHelper::JSONToData(QStringLiteral("[1,"), t, erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("解析初始化失败,")));
    EXPECT_FALSE(TJSONHelper::JSONToData(QStringLiteral(R"([{"created":"99999999999"}])"), t, erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("初始化数据失败,")));
}

TEST(Dataset2JSON, FieldKindsAndRange)
{
    using K = TKvMemTable::TFieldKind;
    TKvMemTable t;
    t.AddField(QStringLiteral("n"), K::Integer);
    t.AddField(QStringLiteral("f"), K::Float);
    t.AddField(QStringLiteral("d"), K::DateTime);
    t.AddField(QStringLiteral("b"), K::Boolean);
    t.AddField(QStringLiteral("blob"), K::Blob);
    t.AddField(QStringLiteral("s"), K::String);
    int r = t.Append();
    t.SetValue(r, 0, 5);
    t.SetValue(r, 1, 1.25);
    t.SetValue(r, 2, QVariant::fromValue(TDateTime::FromDate(QDate(2024, 1, 2), QTime(3, 4, 5))));
    t.SetValue(r, 3, true);
    // The length is given explicitly, so the array is built from three raw bytes. 01 02 FF encodes
    // to AQL/ in base64, and the slash is then escaped.
    t.SetValue(r, 4, QByteArray("\x01\x02\xff", 3));
    t.SetValue(r, 5, QString::fromUtf16(u"\u4e2d"));
    // The second record gets no values, which shows what each kind writes when unset: 0, false or
    // an empty string, never null.
    t.Append();
    QString out, erro;
    ASSERT_TRUE(TJSONHelper::Dataset2JSONArry(QStringLiteral("T"), t, out, erro));
    EXPECT_EQ(out, QStringLiteral(R"([{"n":5,"f":1.25,"d":"2024-01-02 03:04:05","b":true,"blob":"AQL\/","s":"\u4E2D"},)"
                                  R"({"n":0,"f":0,"d":"","b":false,"blob":"","s":""}])"));
    // The range starts at record index 1 and reaches past the two records; it is cut at the end
    // instead of failing.
    ASSERT_TRUE(TJSONHelper::Dataset2JSONArry(QStringLiteral("T"), t, 1, 5, out, erro));
    EXPECT_TRUE(out.startsWith(QStringLiteral(R"([{"n":0,)")));
    // The callback may replace a value before it is written. Here n becomes the length of the
    // table name, 3 for "TAB", while the other columns pass through untouched.
    auto callback = [](const TKvMemTable &, const QString &aTable, const QString &aName, QVariant &aValue) {
        if (aName == QLatin1String("n"))
            aValue = aTable.size();
    };
    ASSERT_TRUE(TJSONHelper::Dataset2JSON(QStringLiteral("TAB"), t, out, erro, callback));
    EXPECT_TRUE(out.startsWith(QStringLiteral(R"({"n":3,)")));
    EXPECT_FALSE(TJSONHelper::Dataset2JSON(QStringLiteral("T"), TKvMemTable(), out, erro));
    EXPECT_TRUE(erro.startsWith(QStringLiteral("数据集转换JSON出错,")));
}

// Types are inferred from the sample values: 1 gives int, 1.5 double, and text shaped like a date
// and time TDateTime. The fourth argument selects the output, 0 for a class and 1 for a table.
// Failure has no separate flag, so a caller has to look for the "ERRO: " prefix.
TEST(JSON2Code, ClassAndTableFromASample)
{
    const QString sample = QStringLiteral(R"({"id":1,"name":"x","price":1.5,"ok":true,"at":"2024-01-01 10:00:00"})");
    const QString cls = TJSONHelper::JSON2Code(sample, QStringLiteral("TItem"), QStringLiteral("item"), 0, QString());
    EXPECT_TRUE(cls.contains(QStringLiteral("int Fid = 0;")));
    EXPECT_TRUE(cls.contains(QStringLiteral("QString Fname;")));
    EXPECT_TRUE(cls.contains(QStringLiteral("double Fprice = 0;")));
    EXPECT_TRUE(cls.contains(QStringLiteral("bool Fok = false;")));
    EXPECT_TRUE(cls.contains(QStringLiteral("TDateTime Fat;")));
    EXPECT_TRUE(cls.contains(QStringLiteral("KV_PROPS(KV_PROP(id), KV_PROP(name)")));
    const QString sql = TJSONHelper::JSON2Code(sample, QStringLiteral("T_Item"), QString(), 1, QString());
    EXPECT_TRUE(sql.contains(QStringLiteral("[price] numeric(18, 4) NOT NULL")));
    EXPECT_TRUE(sql.contains(QStringLiteral("[PK_T_Item] primary key clustered")));
    EXPECT_TRUE(TJSONHelper::JSON2Code(QStringLiteral("[1"), QStringLiteral("T"), QString(), 0, QString())
                    .startsWith(QStringLiteral("ERRO: ")));
}

} // namespace
