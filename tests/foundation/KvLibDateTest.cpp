#include "foundation/KvLibUtil.h"
#include "os/Registry.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace vantora;
using testsupport::FakeClock;
using testsupport::TempProgramDir;

namespace {

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return TDateTime::FromDate(QDate(y, mo, d), QTime(h, mi, s, ms));
}

QString Text(TDateTime aValue)
{
    return aValue.Format(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"));
}

} // namespace

TEST(TDateTimeValue, DayCountAndCalendarFields)
{
    EXPECT_EQ(At(1970, 1, 1).Value(), 25569.0);
    EXPECT_EQ(At(2024, 1, 31, 12).Value(), 45322.5);
    // Before the epoch the fraction still counts forward within its day.
    EXPECT_EQ(TDateTime(-1.25).Date(), QDate(1899, 12, 29));
    EXPECT_EQ(TDateTime(-1.25).Time(), QTime(6, 0));
    EXPECT_EQ(At(1899, 12, 29, 6).Value(), -1.25);
    const TDateTime t = At(2024, 3, 10, 2, 30, 15, 250);
    EXPECT_EQ(t.Date(), QDate(2024, 3, 10));
    EXPECT_EQ(t.Time(), QTime(2, 30, 15, 250));
}

TEST(TDateTimeValue, FormatCodes)
{
    const TDateTime t = At(2024, 1, 5, 14, 3, 9, 7);
    const struct
    {
        const char *fmt, *out;
    } cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2024-01-05 14:03:09"}, // "m" after "h" is the minute
        {"yyyy-mm-dd hh:nn:ss.zzz", "2024-01-05 14:03:09.007"},
        {"yyyymmdd", "20240105"},
        {"yy/m/d h:n:s z", "24-1-5 14:3:9 7"},
        {"hh:mm am/pm", "02:03 pm"},
        {"h A/P", "2 P"},
        {"'at' hh\"h\"", "at 14h"},
        {"mmm dddd", "Jan Friday"},
        {"c", "2024-01-05 14:03:09"},
        {"ddddd tt", "2024-01-05 14:03:09"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(t.Format(QString::fromLatin1(c.fmt)), QString::fromLatin1(c.out)) << c.fmt;
    EXPECT_EQ(At(2024, 1, 5).Format(QStringLiteral("c")), QStringLiteral("2024-01-05"));
}

TEST(TDateTimeValue, ParseWithTheProcessFormats)
{
    const struct
    {
        const char *text;
        TDateTime want;
    } good[] = {
        {"2024-01-05", At(2024, 1, 5)},
        {"2024-1-5 8:3", At(2024, 1, 5, 8, 3)},
        {" 2024-01-05 08:03:09 ", At(2024, 1, 5, 8, 3, 9)},
        {"2024-01-05 08:03:09.250", At(2024, 1, 5, 8, 3, 9, 250)},
        {"2024-01-05 2:03:09 pm", At(2024, 1, 5, 14, 3, 9)},
        {"12:30:00", TDateTime(0.5 + 30.0 / 1440)},
    };
    for (const auto &c : good) {
        TDateTime v;
        ASSERT_TRUE(TDateTime::TryParse(QString::fromLatin1(c.text), v)) << c.text;
        EXPECT_EQ(Text(v), Text(c.want)) << c.text;
    }
    for (const char *bad :
         {"", "2024/01/05", "2024-02-30", "2024-01-05 25:00", "2024-01-05 10:00:00.", "2024-01-05x", "12", "abc"}) {
        TDateTime v(7);
        EXPECT_FALSE(TDateTime::TryParse(QString::fromLatin1(bad), v)) << bad;
        EXPECT_EQ(v, TDateTime(7));
    }
}

// These run once more under TZ=UTC and TZ=America/New_York (see CMakeLists.txt): the results are
// literals, so they must not move with the machine's zone.
TEST(KvLibDateTimestamp, FixedOffsetWhateverTheZone)
{
    if (const char *tz = std::getenv("TZ"); tz && QByteArray(tz) == "America/New_York") {
        ASSERT_EQ(QDateTime(QDate(2024, 1, 5), QTime(12, 0)).offsetFromUtc(), -5 * 3600) << "zone data missing";
    }

    EXPECT_EQ(TkvLib::GetDatetimestamp(At(1970, 1, 1, 8)), 0);
    EXPECT_EQ(Text(TkvLib::GetDatetime(qint64(0))), QStringLiteral("1970-01-01 08:00:00.000"));
    EXPECT_EQ(TkvLib::GetDatetimestamp(At(2024, 1, 31, 12)), 1706673600);
    // An hour that New York skips for summer time is still an ordinary Beijing hour.
    EXPECT_EQ(TkvLib::GetDatetimestamp(At(2024, 3, 10, 2, 30)), 1710009000);
    EXPECT_EQ(Text(TkvLib::GetDatetime(qint64(1710009000))), QStringLiteral("2024-03-10 02:30:00.000"));
    // Past 2038.
    EXPECT_EQ(TkvLib::GetDatetimestamp(At(2040, 6, 1, 16)), 2222121600 + 28800);
    EXPECT_EQ(Text(TkvLib::GetDatetime(qint64(2222121600))), QStringLiteral("2040-06-01 08:00:00.000"));
    // The fraction of a second is dropped, not rounded.
    EXPECT_EQ(TkvLib::GetDatetimestamp(At(1970, 1, 1, 8, 0, 1, 999)), 1);
}

TEST(KvLibDateTimestamp, Milliseconds)
{
    const TDateTime t = At(2024, 1, 31, 12, 0, 0, 250);
    EXPECT_EQ(TkvLib::GetMillTimeStamp(t), QStringLiteral("1706673600250"));
    EXPECT_EQ(Text(TkvLib::GetMillDatetime(1706673600250)), QStringLiteral("2024-01-31 12:00:00.250"));
    EXPECT_EQ(TkvLib::GetMillDatetime(1706673600), TkvLib::GetDatetime(qint64(1706673600)));
    EXPECT_EQ(Text(TkvLib::GetMillDatetime(1706673600)), QStringLiteral("2024-01-31 12:00:00.000"));
}

TEST(KvLibDateTimestamp, DateAndTimeJoined)
{
    const TDateTime day = At(2024, 1, 5, 23, 59, 59, 900);
    EXPECT_EQ(Text(TkvLib::GetDatetime(day, At(2000, 6, 1, 8, 3, 9, 500))), QStringLiteral("2024-01-05 08:03:09.000"));
    EXPECT_EQ(Text(TkvLib::GetDatetime(day, QStringLiteral("10:20:30"))), QStringLiteral("2024-01-05 10:20:30.000"));
    EXPECT_EQ(TkvLib::GetDatetime(day, QStringLiteral("later")), day);

    FakeClock clock(QDateTime(QDate(2024, 1, 31), QTime(12, 0, 5)));
    EXPECT_EQ(Text(TkvLib::GetDatetime(QStringLiteral("08:00:00"), clock)), QStringLiteral("2024-01-31 08:00:00.000"));
    EXPECT_EQ(Text(TkvLib::GetDatetime(QStringLiteral("xx"), clock)), QStringLiteral("2024-01-31 12:00:05.000"));
    EXPECT_EQ(TkvLib::GetTimestampValue(QStringLiteral("16"), clock), 1706673605);
    EXPECT_EQ(TkvLib::GetTimestampValue(QStringLiteral("10"), clock), (1706673605LL + 28800) * 1000);
    EXPECT_EQ(TkvLib::GetTimestamp(QStringLiteral("17"), clock), QStringLiteral("1706673605"));
}

TEST(KvLibDateText, StdDate)
{
    FakeClock clock(QDateTime(QDate(2024, 6, 1), QTime(9, 0)));
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"2024/1/5 8:3:9", "2024-01-05 08:03:09"},
        {"2021-1-5 10:10:05", "2021-01-05 10:10:05"},
        {"21-1-5 1:2:3", "2021-01-05 01:02:03"},
        {"-1-5 10:10:05", "2024-01-05 10:10:05"},
        {"20240105", "2024-0-0 00:00:00"},
        {"2024-01-05", "2024-01-05 00:00:00"},
        {"2024-01-05T10:20:30", "2024-01-05 10:20:30"},
        {"2024-01-05T10:20:30.123+08:00", "2024-01-05 10:20:30"},
        {"2024-01-05T02:20:30Z", "2024-01-05 10:20:30"},
        {"2024-01-05T20:20:30-05:00", "2024-01-06 09:20:30"},
        {"2024-03-10T02:30:00+08:00", "2024-03-10 02:30:00"}, // an hour New York skips
    };
    for (const auto &c : cases)
        EXPECT_EQ(TkvLib::GetStdDate(QString::fromLatin1(c.in), clock), QString::fromLatin1(c.out)) << c.in;
}

TEST(KvLibDateText, Tags)
{
    const QString src = QStringLiteral("<a>1</a><b>2</b>");
    EXPECT_EQ(TkvLib::GetTagStr(src, QStringLiteral("<b>"), QStringLiteral("</b>")), QStringLiteral("2"));
    EXPECT_EQ(TkvLib::GetTagStr(src, QString(), QStringLiteral("</a>")), QStringLiteral("<a>1"));
    EXPECT_EQ(TkvLib::GetTagStr(src + QStringLiteral("*"), QStringLiteral("</a>"), QStringLiteral("*")),
              QStringLiteral("<b>2</b>"));
    EXPECT_EQ(TkvLib::GetTagStr(src, QStringLiteral("<c>"), QStringLiteral("</a>")), QString());
    EXPECT_EQ(TkvLib::GetTagStr(src, QStringLiteral("<b>"), QStringLiteral("</a>")), QString());
    EXPECT_EQ(TkvLib::GetTagStr(src, QString(), QString()), QString());

    EXPECT_EQ(TkvLib::GetUrlStrFileName(QStringLiteral("http://h/p/img.png?x=1&name=a.jpg ")), QStringLiteral("a.jpg"));
    EXPECT_EQ(TkvLib::GetUrlStrFileName(QStringLiteral("http://h/p/img.png")), QStringLiteral("img.png"));
    EXPECT_EQ(TkvLib::GetUrlStrFileName(QStringLiteral("img.png")), QString());
}

TEST(KvLibDateText, ComboItems)
{
    const QString item = TkvLib::GetCBBNameId(QStringLiteral("门店 一"), QStringLiteral("1001"));
    EXPECT_EQ(item.size(), 204);
    EXPECT_EQ(TkvLib::GetCBBName(item), QStringLiteral("门店 一"));
    EXPECT_EQ(TkvLib::GetCBBId(item), QStringLiteral("1001"));
    const QString longName(230, QLatin1Char('n'));
    EXPECT_TRUE(TkvLib::GetCBBNameId(longName, QStringLiteral("7")).startsWith(longName)); // never cut
}

TEST(KvLibDateText, CommaText)
{
    const struct
    {
        const char *in;
        QStringList out;
    } cases[] = {
        {"a,b c", {"a", "b", "c"}},
        {"  a , b ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"\"x, y\",\"say \"\"hi\"\"\"", {"x, y", "say \"hi\""}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"a\tb\r\nc", {"a", "b", "c"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TkvLib::SplitCommaText(QString::fromLatin1(c.in)), c.out) << c.in;

    EXPECT_EQ(TkvLib::GetCMDItem(QStringLiteral("a,b c"), 2), QStringLiteral("c"));
    EXPECT_EQ(TkvLib::GetCMDItem(QStringLiteral("a,b c"), 3), QString());
    EXPECT_EQ(TkvLib::GetCMDItem(QStringLiteral("a,b c"), -1), QString());

    const QStringList items{"plain", "with blank", "com,ma", "q\"uote", "", "货号"};
    EXPECT_EQ(TkvLib::JoinCommaText(items), QStringLiteral("plain,\"with blank\",\"com,ma\",\"q\"\"uote\",,货号"));
    EXPECT_EQ(TkvLib::SplitCommaText(TkvLib::JoinCommaText(items)), items);
    EXPECT_EQ(TkvLib::JoinCommaText({QString()}), QStringLiteral("\"\""));
}

TEST(KvLibDateText, QuotingAndPadding)
{
    EXPECT_EQ(TkvLib::SqlStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(TkvLib::SqlStr(QStringLiteral("'; drop table x --")), QStringLiteral("'''; drop table x --'"));
    EXPECT_EQ(TkvLib::FillRStr(QStringLiteral("ab"), 5, '*'), QStringLiteral("ab***"));
    EXPECT_EQ(TkvLib::FillLStr(QStringLiteral("ab"), 5, '0'), QStringLiteral("000ab"));
    EXPECT_EQ(TkvLib::FillLStr(QStringLiteral("abcdef"), 3, '0'), QStringLiteral("abcdef"));
    EXPECT_EQ(TkvLib::FormatLeft(QStringLiteral("7"), 3, QLatin1Char('0')), QStringLiteral("007"));
    EXPECT_EQ(TkvLib::FormatLeft(QStringLiteral("12345"), 3, QLatin1Char('0')), QStringLiteral("345"));
    EXPECT_EQ(TkvLib::FormatRight(QStringLiteral("ab"), 4, QLatin1Char('.')), QStringLiteral("ab.."));
    EXPECT_EQ(TkvLib::FormatRight(QStringLiteral("12345"), 3, QLatin1Char('0')), QStringLiteral("123"));
    EXPECT_EQ(TkvLib::Iif(true, 1, QStringLiteral("x")), QVariant(1));
    EXPECT_EQ(TkvLib::Iif(false, 1, QStringLiteral("x")), QVariant(QStringLiteral("x")));
}

TEST(KvLibDateText, Base64AndFiles)
{
    EXPECT_EQ(TkvLib::ToBase64(QStringLiteral("微盟")), QStringLiteral("5b6u55uf"));
    EXPECT_EQ(TkvLib::FoBase64(QStringLiteral("5b6u55uf")), QStringLiteral("微盟"));

    TempProgramDir dir;
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes.append(char(i));
    dir.WriteFile(QStringLiteral("p.jpg"), bytes);
    const QString b64 = TkvLib::GetImgBase64(dir.File(QStringLiteral("p.jpg")));
    EXPECT_FALSE(b64.contains(QLatin1Char('\n')));
    EXPECT_EQ(QByteArray::fromBase64(b64.toLatin1()), bytes);
    EXPECT_EQ(TkvLib::GetImgBase64(dir.File(QStringLiteral("missing.jpg"))), QString());

    const QString list = TkvLib::GetImgBytes(dir.File(QStringLiteral("p.jpg")));
    EXPECT_TRUE(list.startsWith(QStringLiteral("0,1,2,")));
    ASSERT_TRUE(TkvLib::GetImgFromBytes(list, dir.File(QStringLiteral("q.jpg"))));
    QFile q(dir.File(QStringLiteral("q.jpg")));
    ASSERT_TRUE(q.open(QIODevice::ReadOnly));
    EXPECT_EQ(q.readAll(), bytes);
    ASSERT_TRUE(TkvLib::GetImgFromBytes(QStringLiteral("65,x,66"), dir.File(QStringLiteral("r.bin"))));
    EXPECT_EQ(dir.ReadFile(QStringLiteral("r.bin")).toLatin1(), QByteArray("A\0B", 3));
    // A folder where the file should be.
    dir.WriteFile(QStringLiteral("sub/x"), "x");
    EXPECT_FALSE(TkvLib::GetImgFromBytes(QStringLiteral("1"), dir.File(QStringLiteral("sub"))));
}

TEST(KvLibDateText, MoneyNumerals)
{
    const struct
    {
        const char *in, *out;
    } good[] = {
        {"1234.56", "壹仟贰佰叁拾肆元伍角陆分"},
        {"1001", "壹仟零壹元"},
        {"100000", "壹拾万元"},
        {"100010000", "壹亿零壹万元"},
        {"100000001", "壹亿零壹元"},
        {"1.05", "壹元零伍分"},
        {"0.5", "伍角"},
        {"10.001", "壹拾元零壹厘"},
        {"2.", "贰元"},
    };
    for (const auto &c : good) {
        QString erro;
        EXPECT_EQ(TkvLib::GetRMB(QString::fromUtf8(c.in), erro), QString::fromUtf8(c.out)) << c.in;
        EXPECT_TRUE(erro.isEmpty()) << c.in;
    }
    const struct
    {
        const char *in, *erro;
    } bad[] = {
        {"05", "第1位不能为\"0\"或者是\".\""}, {".5", "第1位不能为\"0\"或者是\".\""},
        {"12a4", "第3位包含非数字字符"},       {"1.2.3", "太多小数点！"},
        {"1.2345", "小数点后位数超过3!"},
    };
    for (const auto &c : bad) {
        QString erro;
        EXPECT_EQ(TkvLib::GetRMB(QString::fromUtf8(c.in), erro), QString()) << c.in;
        EXPECT_EQ(erro, QString::fromUtf8(c.erro)) << c.in;
    }
}

TEST(KvLibDateText, UnicodeEscapes)
{
    EXPECT_EQ(TkvLib::AnsiToUnicode(QStringLiteral("A微")), QStringLiteral("\\u0041\\u5fae"));
    EXPECT_EQ(TkvLib::UnicodeToAnsi(QStringLiteral("\\u0041\\u5FAE")), QStringLiteral("A微"));
    EXPECT_EQ(TkvLib::UnicodeToAnsi(QStringLiteral("x\\u12 \\uzzzz\\u00")), QStringLiteral("x\\u12 \\uzzzz\\u00"));
}

TEST(KvLibDateText, RandomValues)
{
    QSet<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int r = TkvLib::GetRandom(10, 4);
        ASSERT_GE(r, 4);
        ASSERT_LE(r, 10);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 7); // every value of the range turns up, calls in a row differ
    EXPECT_EQ(TkvLib::GetRandom(0), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{12}$")).match(TkvLib::GetRandStr(12, 1)).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z]{12}$")).match(TkvLib::GetRandStr(12, 2)).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{40}$")).match(TkvLib::GetRandStr(40, 3)).hasMatch());
    EXPECT_NE(TkvLib::GetRandStr(32, 3), TkvLib::GetRandStr(32, 3));
    const QString guid = TkvLib::GetGUID();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")).match(guid).hasMatch())
        << guid.toStdString();
    EXPECT_NE(guid, TkvLib::GetGUID());
}

TEST(KvLibDateConfig, IniDateTimeAndSystemFormats)
{
    TempProgramDir dir;
    TkvLib::SetDateFormat();
    const QString ini = dir.File(QStringLiteral("t.ini"));
    dir.WriteFile(QStringLiteral("t.ini"), "[S]\nA=2024-01-05 08:03:09\nB=not a date\nC=\n");
    const TDateTime def = At(2000, 1, 1);
    EXPECT_EQ(Text(TkvLib::IniReadDateTime(QStringLiteral("S"), QStringLiteral("A"), def, ini)),
              QStringLiteral("2024-01-05 08:03:09.000"));
    for (const char *key : {"B", "C", "Missing"})
        EXPECT_EQ(TkvLib::IniReadDateTime(QStringLiteral("S"), QString::fromLatin1(key), def, ini), def) << key;

    ASSERT_TRUE(TkvLib::SetSysDateFormat());
    const auto v = os::Registry::ReadValue(os::RegRoot::CurrentUser, QStringLiteral("Control Panel\\International"),
                                           QStringLiteral("sShortDate"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Data, QStringLiteral("yyyy-MM-dd"));
}
