#include "foundation/KvLibDateUtil.h"
#include "foundation/KvRTTIHelperUtil.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vantora;

namespace {

class TKab : public TKvObject
{
    KV_OBJECT(TKab, TKvObject)
public:
    int k = 1;
    int a = 2;
    QString b = QStringLiteral("x");
    KV_PROPS(KV_FIELD(k), KV_FIELD(a), KV_FIELD(b))
};

class TRowBase : public TKvObject
{
    KV_OBJECT(TRowBase, TKvObject)
public:
    QString soft_id = QStringLiteral("S1");
    int plat_id = 16;
    KV_PROPS(KV_FIELD(soft_id), KV_FIELD(plat_id))
};

class TRow : public TRowBase
{
    KV_OBJECT(TRow, TRowBase)
public:
    qint64 order_no = 9007199254740993LL;
    QString buyer = QStringLiteral("O'Brien");
    double amt = 12.5;
    double rate = 0.123456;
    double qty = 3.0;
    TDateTime pay_date;
    TDateTime create_date = TDateTime::FromDate(QDate(2024, 1, 31), QTime(8, 5, 9, 700));
    bool paid = true;
    TKvObjectList<TKab> lines; // not a column
    KV_PROPS(KV_FIELD(order_no), KV_FIELD(buyer), KV_FIELD(amt), KV_FIELD(rate), KV_FIELD(qty), KV_FIELD(pay_date),
             KV_FIELD(create_date), KV_FIELD(paid), KV_FIELD(lines))
};

class TEmpty : public TKvObject
{
    KV_OBJECT(TEmpty, TKvObject)
};

} // namespace

TEST(KvRttiHelper, TheExampleStatementIsExact)
{
    TKab o;
    QString res = QStringLiteral("untouched");
    EXPECT_EQ(
        TKvRttiHelper::GetAdpterSql(o, QStringLiteral("T"), QStringLiteral("k"), QStringLiteral("a"), 1, res),
        QStringLiteral("if exists(select 1 from T where 1=1  and k=1)    update T set b='x' where 1=1  and k=1 else "
                       "   insert into T(k,a,b) values(1,2,'x')"));
    EXPECT_EQ(TKvRttiHelper::GetUpdateSql(o, QStringLiteral("T"), QStringLiteral("k"), QStringLiteral("a"), 1, res),
              QStringLiteral("if exists(select 1 from T where 1=1  and k=1)    update T set b='x' where 1=1  and k=1"));
    EXPECT_EQ(res, QStringLiteral("untouched"));
}

TEST(KvRttiHelper, ValuesAndOwnThenAncestorColumns)
{
    TRow r;
    QString res;
    const QString sql = TKvRttiHelper::GetAdpterSql(r, QStringLiteral("ecp_t_order"),
                                                    QStringLiteral("soft_id,plat_id,order_no"), QString(), 0, res);
    const QString vals = QStringLiteral("'9007199254740993','O''Brien',12.5,0.1235,3,null,'2024-01-31 08:05:09','True',"
                                        "'S1',16");
    const QString cond = QStringLiteral(" and order_no='9007199254740993' and soft_id='S1' and plat_id=16");
    EXPECT_EQ(sql, QStringLiteral("if exists(select 1 from ecp_t_order where 1=1 ") + cond +
                       QStringLiteral(")    update ecp_t_order set buyer='O''Brien',amt=12.5,rate=0.1235,qty=3,"
                                      "pay_date=null,create_date='2024-01-31 08:05:09',paid='True' where 1=1 ") +
                       cond +
                       QStringLiteral(" else    insert into ecp_t_order(order_no,buyer,amt,rate,qty,pay_date,"
                                      "create_date,paid,soft_id,plat_id) values(") +
                       vals + QStringLiteral(")"));
    EXPECT_TRUE(res.isEmpty());
}

TEST(KvRttiHelper, SetListChoice)
{
    TRow r;
    QString res;
    // Flag 0: only the listed columns (names regardless of case); flag 1: all but the listed ones.
    EXPECT_EQ(TKvRttiHelper::GetUpdateSql(r, QStringLiteral("t"), QStringLiteral("order_no"),
                                          QStringLiteral("AMT,paid"), 0, res),
              QStringLiteral("if exists(select 1 from t where 1=1  and order_no='9007199254740993')    update t set "
                             "amt=12.5,paid='True' where 1=1  and order_no='9007199254740993'"));
    EXPECT_EQ(TKvRttiHelper::GetUpdateSql(r, QStringLiteral("t"), QStringLiteral("order_no"),
                                          QStringLiteral("buyer,amt,rate,qty,pay_date,create_date,paid"), 1, res),
              QStringLiteral("if exists(select 1 from t where 1=1  and order_no='9007199254740993')    update t set "
                             "soft_id='S1',plat_id=16 where 1=1  and order_no='9007199254740993'"));
}

TEST(KvRttiHelper, NothingToUpdate)
{
    TKab o;
    QString res = QStringLiteral("untouched");
    EXPECT_EQ(TKvRttiHelper::GetAdpterSql(o, QStringLiteral("T"), QStringLiteral("k,a,b"), QString(), 0, res),
              QStringLiteral("if not exists(select 1 from T where 1=1  and k=1 and a=2 and b='x')    insert into "
                             "T(k,a,b) values(1,2,'x')"));
    EXPECT_EQ(TKvRttiHelper::GetUpdateSql(o, QStringLiteral("T"), QStringLiteral("k"), QStringLiteral("zz"), 0, res),
              QString());
    EXPECT_EQ(res, QStringLiteral("untouched"));
}

TEST(KvRttiHelper, KeysMustNameTheObjectsColumns)
{
    TKab o;
    const char *keys[] = {"", " ", "K", "k,missing"};
    for (const char *k : keys) {
        QString res;
        EXPECT_EQ(TKvRttiHelper::GetAdpterSql(o, QStringLiteral("T"), QString::fromLatin1(k), QString(), 0, res),
                  QString())
            << k;
        EXPECT_FALSE(res.isEmpty()) << k;
        res.clear();
        EXPECT_EQ(TKvRttiHelper::GetUpdateSql(o, QStringLiteral("T"), QString::fromLatin1(k), QString(), 0, res),
                  QString());
        EXPECT_FALSE(res.isEmpty());
    }
    TEmpty e;
    QString res = QStringLiteral("untouched");
    EXPECT_EQ(TKvRttiHelper::GetAdpterSql(e, QStringLiteral("T"), QStringLiteral("k"), QString(), 0, res), QString());
    EXPECT_EQ(res, QStringLiteral("untouched"));
}

TEST(KvRttiHelper, NumbersIgnoreTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct
    {
        double in;
        const char *out;
    } cases[] = {{12.5, "12.5"},  {0.123456, "0.1235"},     {3.0, "3"},         {-2.00005, "-2.0001"},
                 {-0.00004, "0"}, {1234567.8, "1234567.8"}, {0.0001, "0.0001"}, {100, "100"}};
    for (const auto &c : cases)
        EXPECT_EQ(TKvRttiHelper::SqlFloat(c.in), QString::fromLatin1(c.out)) << c.in;
    QLocale::setDefault(saved);

    TRow r;
    r.amt = std::nan("");
    QString res;
    EXPECT_EQ(TKvRttiHelper::GetAdpterSql(r, QStringLiteral("t"), QStringLiteral("order_no"), QString(), 0, res),
              QString());
    EXPECT_FALSE(res.isEmpty());
}

// A date beyond the calendar (bad data, e.g. a garbage timestamp) has no SQL form: it must not
// reach the text as stray characters that could end the literal.
TEST(KvRttiHelper, DatesOutsideTheCalendarGiveNoStatement)
{
    EXPECT_EQ(TKvRttiHelper::SqlDateTime(TDateTime::FromDate(QDate(9999, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("'9999-12-31 23:59:59'"));
    for (double days : {2958466.0, 1.04e14, 1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
        TRow r;
        r.pay_date = TDateTime(days);
        QString res;
        EXPECT_EQ(TKvRttiHelper::GetAdpterSql(r, QStringLiteral("t"), QStringLiteral("order_no"), QString(), 0, res),
                  QString())
            << days;
        EXPECT_FALSE(res.isEmpty()) << days;
    }
}

TEST(KvRttiHelper, PropertyLines)
{
    QStringList list{QStringLiteral("old")};
    EXPECT_FALSE(TKvRttiHelper::GetProperty(PropsOf<TRow>(), list));
    ASSERT_EQ(list.size(), 11);
    EXPECT_EQ(list.first(), QStringLiteral("order_no=Int64"));
    EXPECT_EQ(list[5], QStringLiteral("pay_date=TDateTime"));
    EXPECT_EQ(list.last(), QStringLiteral("plat_id=Integer"));
}

namespace {

const QString kRoad = QStringLiteral("路");             // two bytes of GBK
const QString kFace = QString::fromUcs4(U"\U0001F600"); // no GBK form: "??"

} // namespace

TEST(KvRttiHelper, TextsAreCutToTheColumnsBytesAtWholeCharacters)
{
    struct TCase
    {
        const char *Name;
        QString Text;
        int Bytes;
        QString Fitted;
    };
    const TCase cases[] = {
        {"fits", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"ascii", QStringLiteral("abcd"), 3, QStringLiteral("abc")},
        {"two bytes each", kRoad.repeated(150), 200, kRoad.repeated(100)},
        {"never half a character", QLatin1Char('a') + kRoad.repeated(3), 4, QLatin1Char('a') + kRoad},
        {"a character without GBK form is a '?' per UTF-16 unit", kFace.repeated(3) + kRoad, 5, kFace.repeated(2)},
        {"mixed at the edge", kRoad + QStringLiteral("ab") + kRoad, 5, kRoad + QStringLiteral("ab")},
    };
    for (const TCase &c : cases) {
        bool cut = false;
        EXPECT_EQ(TKvRttiHelper::FitText(c.Text, {c.Bytes, false}, cut), c.Fitted) << c.Name;
        EXPECT_EQ(cut, c.Fitted != c.Text) << c.Name;
    }
    bool cut = false;
    EXPECT_EQ(TKvRttiHelper::FitText(kRoad.repeated(3), {2, true}, cut), kRoad.repeated(2))
        << "nvarchar counts characters";
}

TEST(KvRttiHelper, TheBuilderCutsTextsToTheWidthsItIsGiven)
{
    auto widths = std::make_shared<TKvColumnWidths>();
    widths->Set(QStringLiteral("T_Order"), QStringLiteral("BUYER"), {4, false});
    widths->Set(QStringLiteral("t_order"), QStringLiteral("soft_id"), {1, false});
    TRow o;
    o.buyer = kRoad.repeated(3);
    QString res;
    const QString sql = TKvRttiHelper::GetAdpterSql(o, QStringLiteral("dbo.t_order"), QStringLiteral("soft_id,plat_id"),
                                                    QString(), 0, res, widths);
    EXPECT_TRUE(sql.contains(QStringLiteral("buyer='") + kRoad.repeated(2) + QLatin1Char('\'')));
    EXPECT_FALSE(sql.contains(kRoad.repeated(3)));
    // The key is cut the same in the condition and in the row.
    EXPECT_EQ(sql.count(QStringLiteral("soft_id='S'")), 2) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("'S',16)")));
    EXPECT_TRUE(
        TKvRttiHelper::GetAdpterSql(o, QStringLiteral("other"), QStringLiteral("plat_id"), QString(), 0, res, widths)
            .contains(kRoad.repeated(3)))
        << "a table without widths is written as it is";
}

TEST(KvRttiHelper, TheBuilderCountsTextsInTheColumnsCodePage)
{
    auto widths = std::make_shared<TKvColumnWidths>();
    widths->Set(QStringLiteral("t_order"), QStringLiteral("buyer"), {200, false, 65001});
    TRow o;
    o.buyer = kRoad.repeated(70); // 140 bytes of GBK, 210 of UTF-8
    QString res;
    const QString sql =
        TKvRttiHelper::GetAdpterSql(o, QStringLiteral("t_order"), QStringLiteral("soft_id"), QString(), 0, res, widths);
    EXPECT_TRUE(sql.contains(QLatin1Char('\'') + kRoad.repeated(66) + QLatin1Char('\''))) << sql.toStdString();
}

TEST(KvRttiHelper, ANulNeverReachesTheStatement)
{
    const QString nul(QChar(0));
    TRow o;
    o.buyer = QStringLiteral("a") + nul + QStringLiteral("b'") + nul;
    QString res;
    const QString sql =
        TKvRttiHelper::GetAdpterSql(o, QStringLiteral("t"), QStringLiteral("soft_id"), QString(), 0, res);
    EXPECT_FALSE(sql.contains(nul));
    EXPECT_TRUE(sql.contains(QStringLiteral("'ab'''")));
    EXPECT_EQ(TKvRttiHelper::SqlValue(*o.Props().Find(QStringLiteral("buyer")), o), QStringLiteral("'ab'''"));
    EXPECT_EQ(TkvLibDate::SqlStr(QStringLiteral("x") + nul + QStringLiteral("'y")), QStringLiteral("'x''y'"));
}

// FreeTDS would end the batch at a lone half, inside its literal; the server keeps such a unit as '?'.
TEST(KvRttiHelper, ALoneSurrogateHalfNeverReachesTheStatement)
{
    const QChar high(0xD83D), low(0xDE00);
    const QString face = QString(high) + low;
    TRow o;
    o.buyer = QStringLiteral("张") + high + QStringLiteral("'") + low + face + low + high;
    QString res;
    const QString sql =
        TKvRttiHelper::GetAdpterSql(o, QStringLiteral("t"), QStringLiteral("soft_id"), QString(), 0, res);
    const QString stored = QStringLiteral("'张?''?") + face + QStringLiteral("??'");
    EXPECT_EQ(sql.count(stored), 2) << sql.toStdString(); // the update's and the insert's
    const QString halves = QString(sql).remove(face);
    EXPECT_FALSE(std::any_of(halves.begin(), halves.end(), [](QChar c) { return c.isSurrogate(); }));
    EXPECT_EQ(TKvRttiHelper::SqlValue(*o.Props().Find(QStringLiteral("buyer")), o), stored);
    EXPECT_EQ(TkvLibDate::SqlStr(QString(low)), QStringLiteral("'?'"));
    EXPECT_EQ(TkvLibDate::SqlStr(face + high), QLatin1Char('\'') + face + QStringLiteral("?'"));
}

// A pull builds the same few statements row after row: each call still follows its own table,
// keys, field list and the widths it is given, however the calls interleave.
TEST(KvRttiHelper, EachStatementFollowsItsOwnArgumentsCallAfterCall)
{
    struct TCase
    {
        QString Table, Keys, Fields;
        int Flag;
        QString Sql, Result;
    };
    const QString upsertOfT = QStringLiteral("if exists(select 1 from T where 1=1  and k=1)    update T set ");
    std::vector<TCase> cases = {
        {"T", "k", "a", 1, upsertOfT + "b='x' where 1=1  and k=1 else    insert into T(k,a,b) values(1,2,'x')", ""},
        {"T", "k", "", 0, upsertOfT + "a=2,b='x' where 1=1  and k=1 else    insert into T(k,a,b) values(1,2,'x')", ""},
        {"T", "k", "a", 0, upsertOfT + "a=2 where 1=1  and k=1 else    insert into T(k,a,b) values(1,2,'x')", ""},
        {"T", "k,a", "b", 1,
         "if not exists(select 1 from T where 1=1  and k=1 and a=2)    insert into T(k,a,b) values(1,2,'x')", ""},
        {"T", "", "", 0, "", "生成表T的SQL语句失败：未指定主键字段"},
        {"T", "k,z", "", 0, "", "生成表T的SQL语句失败：对象没有主键字段“z”"},
    };
    // More tables than a thread keeps plans for.
    for (int t = 0; t < 24; ++t) {
        const QString table = QStringLiteral("U%1").arg(t);
        cases.push_back({table, "a", "k", 0,
                         "if exists(select 1 from " + table + " where 1=1  and a=2)    update " + table +
                             " set k=1 where 1=1  and a=2 else    insert into " + table + "(k,a,b) values(1,2,'x')",
                         ""});
    }
    TKab o;
    for (int round = 0; round < 3; ++round)
        for (const TCase &c : cases) {
            QString res;
            EXPECT_EQ(TKvRttiHelper::GetAdpterSql(o, c.Table, c.Keys, c.Fields, c.Flag, res), c.Sql)
                << c.Table.toStdString() << " " << c.Keys.toStdString() << " round " << round;
            EXPECT_EQ(res, c.Result) << c.Table.toStdString() << " " << c.Keys.toStdString();
        }
    o.b = QStringLiteral("xyz");
    const auto valuesOfT = [&](const std::shared_ptr<const TKvColumnWidths> &aWidths) {
        QString res;
        const QString sql =
            TKvRttiHelper::GetAdpterSql(o, QStringLiteral("T"), QStringLiteral("k"), QString(), 0, res, aWidths);
        return sql.mid(sql.lastIndexOf(QLatin1String("values(")));
    };
    EXPECT_EQ(valuesOfT(nullptr), QStringLiteral("values(1,2,'xyz')"));
    auto widths = std::make_shared<TKvColumnWidths>();
    widths->Set(QStringLiteral("T"), QStringLiteral("b"), {2, false});
    EXPECT_EQ(valuesOfT(widths), QStringLiteral("values(1,2,'xy')"));
    EXPECT_EQ(valuesOfT(nullptr), QStringLiteral("values(1,2,'xyz')")) << "without widths again";
    auto wider = std::make_shared<TKvColumnWidths>();
    wider->Set(QStringLiteral("T"), QStringLiteral("b"), {3, false});
    EXPECT_EQ(valuesOfT(wider), QStringLiteral("values(1,2,'xyz')")) << "another connection's set";
    EXPECT_EQ(valuesOfT(widths), QStringLiteral("values(1,2,'xy')"));
}
