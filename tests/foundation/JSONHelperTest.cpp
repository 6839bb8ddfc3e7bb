/*
 * Tests the JSON layer from the bottom up: the writer's escapes and numbers, parsing into
 * TJSONValue, lookups by member name, and the mapping between JSON and TKvObject classes in both
 * directions. The small classes declared first describe their fields through KV_PROPS, and the
 * mapping tests read and write objects by those descriptions. Most tests are tables whose rows
 * pair an input with the exact text or value expected, so member order, number spelling and letter
 * case all matter. Failures are expected as a false or unassigned result, with an error text where
 * the call takes one, and not as exceptions.
 */
#include "foundation/JSONHelperUtil.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace vantora;

namespace {

// Serves TJOrder in three ways: owned by pointer, embedded by value and as list element. It is
// also read alone in the number tests, for its one floating and one integer member.
class TJLine : public TKvObject
{
    KV_OBJECT(TJLine, TKvObject)
public:
    QString sku;
    double price = 0;
    int qty = 0;
    KV_PROPS(KV_FIELD(sku), KV_FIELD(price), KV_FIELD(qty))
};

// Lets the number rules be checked on list elements, which must be as strict as single members.
class TJAmounts : public TKvObject
{
    KV_OBJECT(TJAmounts, TKvObject)
public:
    QList<double> amounts;
    KV_PROPS(KV_FIELD(amounts))
};

// The defaults are not zero, so inherited members can be recognised in the output of an object
// that never set them.
class TJBase : public TKvObject
{
    KV_OBJECT(TJBase, TKvObject)
public:
    int page_size = 20;
    int page_no = 1;
    KV_PROPS(KV_FIELD(page_size), KV_FIELD(page_no))
};

// Gathers the kinds of member the mapping supports in one class. The order within KV_PROPS is the
// order Obj2JSON writes, so rearranging it changes the expected texts below.
class TJOrder : public TJBase
{
    KV_OBJECT(TJOrder, TJBase)
public:
    qint64 orderNo = 0;
    // Unsigned 32-bit: 4294967295 must be written as it is, and -1 must be refused on reading.
    quint32 stamp = 0;
    QString name;
    bool paid = false;
    TDateTime created;
    QList<qint64> ids;
    QStringList tags;
    // May be absent: a null pointer is written as null, and an object in the JSON creates the
    // line. The member after it is held by value and is always written, with defaults if nothing
    // was set.
    std::unique_ptr<TJLine> main;
    TJLine fixed;
    TKvObjectList<TJLine> lines;
    // Has two JSON names: Obj2JSON uses the alias "type", while the reflection form of
    // ObjectToJSON keeps "type_".
    QString type_;
    KV_PROPS(KV_FIELD(orderNo), KV_FIELD(stamp), KV_FIELD(name), KV_FIELD(paid), KV_FIELD(created), KV_FIELD(ids),
             KV_FIELD(tags), KV_FIELD(main), KV_FIELD(fixed), KV_FIELD(lines), KV_FIELD_AS(type_, "type"))
};

// Declares no KV_PROPS at all, and must still be written, as "{}".
class TJEmpty : public TKvObject
{
    KV_OBJECT(TJEmpty, TKvObject)
};

// Member rules as the wire types declare them.
class TJRules : public TKvObject
{
    KV_OBJECT(TJRules, TKvObject)
public:
    qint64 wid = 0;
    qint64 coupon_id = 0;
    int storeId = 0;
    QString operatorPhone;
    QString note;
    double amount = 0;
    // kvJsonUnlessLast lifts the null rule for the member listed last. With both at zero, storeId
    // gives null but amount gives 0, so a field added after amount would change the expected
    // output.
    KV_PROPS(KV_FIELD(wid).Flagged(kvJsonNullWhenZero), KV_FIELD(coupon_id).Flagged(kvJsonOmitWhenMinus1),
             KV_FIELD(storeId).Flagged(kvJsonNullWhenZero | kvJsonUnlessLast),
             KV_FIELD(operatorPhone).Flagged(kvJsonNullWhenEmpty), KV_FIELD(note).Flagged(kvJsonOmitWhenEmpty),
             KV_FIELD(amount).Flagged(kvJsonNullWhenZero | kvJsonUnlessLast))
};

TEST(JSONWriter, EscapesArePureAsciiWithUpperCaseHex)
{
    struct Case
    {
        QString in;
        const char *out;
    };
    const Case cases[] = {
        {QStringLiteral("a/b"), R"("a\/b")"},
        {QStringLiteral("q\"b\\s"), R"("q\"b\\s")"},
        {QString::fromUtf16(u"\b\t\n\f\r"), R"("\b\t\n\f\r")"},
        {QString::fromUtf16(u"\x01\x1f\x7f"), "\"\\u0001\\u001F\x7f\""},
        {QString::fromUtf16(u"\u00e9\u4e2d\u6587"), R"("\u00E9\u4E2D\u6587")"},
        {QString::fromUtf16(u"\U0001F600"), R"("\uD83D\uDE00")"},
        {QString(QChar(0)), R"("\u0000")"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TKvJsonWriter::Quote(c.in).toStdString(), c.out) << c.in.toStdString();
}

TEST(JSONWriter, UTF8InputGivesTheSameEscapesAsUTF16)
{
    const QString s = QString::fromUtf16(u"x/\u00e9\u4e2d\U0001F600\x01");
    std::string viaUtf8;
    const QByteArray u = s.toUtf8();
    // Appends to the string it is given, quotes included, so an empty target must end up equal to
    // the result of Quote.
    TKvJsonWriter::AppendQuotedUtf8(viaUtf8, std::string_view(u.constData(), size_t(u.size())));
    EXPECT_EQ(QString::fromStdString(viaUtf8), TKvJsonWriter::Quote(s));
}

TEST(JSONWriter, IntegersExactAndCommasPlaced)
{
    TKvJsonWriter w;
    // Key and value calls must alternate inside an object, and each Begin needs its End. Commas
    // are never requested by the caller; the writer places them, also after the empty nested
    // object.
    w.BeginObject()
        .Key("a")
        .Int(std::numeric_limits<qint64>::min())
        .Key("b")
        .UInt(std::numeric_limits<quint64>::max())
        .Key("c")
        .BeginArray()
        .Double(1.5)
        .Double(0.1)
        .Double(std::nan(""))
        .BeginObject()
        .EndObject()
        .EndArray()
        .Key("d")
        .Bool(true)
        .EndObject();
    // Both 64-bit limits come out digit for digit, which a detour through double would not allow.
    // NaN has no JSON form and is written as null.
    EXPECT_EQ(w.Text(), R"({"a":-9223372036854775808,"b":18446744073709551615,"c":[1.5,0.1,null,{}],"d":true})");
}

TEST(JSONRoundTrip, KeepsMemberOrderAnd64BitIntegers)
{
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; it would come
    // back ending in 992. The names z, a, m are out of alphabetical order to expose any sorting.
    const QString in = QStringLiteral(
        R"({"z":9007199254740993,"a":-9223372036854775808,"m":18446744073709551615,"s":"\u4e2d/","n":null,"o":{"y":1,"b":[true,false]}})");
    const TJSONValue v = TJSONValue::Parse(in);
    ASSERT_TRUE(v.IsObject());
    // Only the spelling of the string changes: the hex digits turn upper case and the bare slash
    // gains its backslash.
    EXPECT_EQ(
        v.ToJSON(),
        QStringLiteral(
            R"({"z":9007199254740993,"a":-9223372036854775808,"m":18446744073709551615,"s":"\u4E2D\/","n":null,"o":{"y":1,"b":[true,false]}})"));
    EXPECT_EQ(v.Name(0), QStringLiteral("z"));
    EXPECT_EQ(v.Member("z").Value(), QStringLiteral("9007199254740993"));
}

TEST(JSONParse, MalformedAndDeepInputsFailWithoutCrash)
{
    const QString deep = QString(10000, QLatin1Char('[')) + QString(10000, QLatin1Char(']'));
    // Nests 10000 objects by repeating {"a": around the number 1 and closing them all, so the text
    // is well formed and only its depth can be the reason for refusal.
    const QString deepObj = QString().fill(QLatin1Char('x'), 0) + [] {
        QString s;
        for (int i = 0; i < 10000; ++i)
            s += QStringLiteral("{\"a\":");
        s += QStringLiteral("1");
        s += QString(10000, QLatin1Char('}'));
        return s;
    }();
    const QString inputs[] = {QString(),
                              QStringLiteral("{"),
                              QStringLiteral(R"({"data":)"),
                              QStringLiteral(R"({"a":1,})"),
                              QStringLiteral("not json"),
                              deep,
                              deepObj};
    for (const QString &in : inputs) {
        QString erro;
        EXPECT_FALSE(TJSONValue::Parse(in, &erro).IsAssigned()) << in.left(40).toStdString();
        EXPECT_FALSE(erro.isEmpty());
        // Each reader falls back in its own way on unreadable text: this lookup gives the default,
        // JSON2Obj returns false, and AnsiJSON hands the input back unchanged.
        EXPECT_EQ(TJSONHelper::JSONValue(in, QStringLiteral("data"), QStringLiteral("def"), 0), QStringLiteral("def"));
        TJOrder o;
        EXPECT_FALSE(TJSONHelper::JSON2Obj(in, o, erro));
        EXPECT_EQ(TJSONHelper::AnsiJSON(in), in);
    }
    // Within the limit nesting still parses.
    const QString ok = QString(500, QLatin1Char('[')) + QString(500, QLatin1Char(']'));
    // Together with the refused input this puts the depth limit somewhere from 500 to below 10000
    // levels.
    EXPECT_TRUE(TJSONValue::Parse(ok).IsArray());
}

// A text one member of which the strict grammar refuses is read as JavaScript's readers read it,
// so that the member alone (or nothing) is lost, not the whole reply.
TEST(JSONParse, ReadsWhatJavaScriptReadersTake)
{
    const QString face = QString::fromUcs4(U"\U0001F600");
    const QString fffd(QChar(0xFFFD));
    // Half a surrogate pair reads as U+FFFD and the rest of the text survives. Of D83D D83D DE00
    // the first is replaced and the other two still join into one character. A number too large
    // for a double is kept as its literal text, while one too small stays a number.
    const struct
    {
        const char *What;
        const char *Json;
        QString Text; // of member "a"
    } cases[] = {
        {"high half alone", R"({"a":"张\ud83d"})", QStringLiteral("张") + fffd},
        {"low half alone", R"({"a":"\ude00"})", fffd},
        {"high half before another escape", R"({"a":"\ud83d\u0041\ud83d"})", fffd + QStringLiteral("A") + fffd},
        {"two high halves", R"({"a":"\uD83D\uD83D\uDE00"})", fffd + face},
        {"a whole pair", R"({"a":"\ud83d\ude00"})", face},
        {"an escaped backslash before u", R"({"a":"\\ud83d"})", QStringLiteral("\\ud83d")},
        {"a raw tab and line feed", "{\"a\":\"x\ty\nz\"}", QStringLiteral("x\ty\nz")},
        {"a number beyond a double", R"({"a":1e400})", QStringLiteral("1e400")},
        {"a negative one", R"({"a":-12.5E+400})", QStringLiteral("-12.5E+400")},
        {"an underflow stays a number", R"({"a":1e-400})", QStringLiteral("1e-400")},
        {"such a text inside a string", R"({"a":"1e400"})", QStringLiteral("1e400")},
        {"the last of several members", R"({"b":"\ud800","c":[1e999],"a":"\udfff"})", fffd},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        QString erro;
        const TJSONValue v = TJSONValue::Parse(QString::fromUtf8(c.Json), &erro);
        ASSERT_TRUE(v.IsObject()) << erro.toStdString();
        EXPECT_EQ(v.Member(QStringLiteral("a")).Value(), c.Text);
        // The expected kind is taken from the row's description: only a What containing
        // "underflow" expects a number. Rewording that row would change what is tested.
        EXPECT_EQ(v.Member(QStringLiteral("a")).IsNumber(), QByteArray(c.What).contains("underflow"));
    }
    // A number member refuses such a number alone, as it refuses any text that is no number.
    TJLine line;
    QString erro;
    // Member "a" above kept 1e400 as text, and a double member refuses such text. The error has to
    // name "price", not the sku whose lone half was tolerated.
    EXPECT_FALSE(TJSONHelper::JSON2Obj(QStringLiteral(R"({"sku":"\udc00","price":1e400})"), line, erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("price"))) << erro.toStdString();
    ASSERT_TRUE(TJSONHelper::JSON2Obj(QStringLiteral(R"({"sku":"\udc00","price":2})"), line, erro));
    EXPECT_EQ(line.sku, fffd);
}

TEST(JSON2Obj, ReadsNumbersWrittenWithThousandsSeparators)
{
    // Signs and surrounding blanks are allowed along with the separators: " -12,345,678.5 " reads
    // as -12345678.5.
    const struct
    {
        const char *Json;
        double Price;
        int Qty;
    } cases[] = {
        {R"({"price":"1,020.00","qty":"1,005"})", 1020, 1005},
        {R"({"price":" -12,345,678.5 ","qty":"+2,000"})", -12345678.5, 2000},
        {R"({"price":"-1,020.5","qty":"999,999"})", -1020.5, 999999},
        // Plain texts read as they stand.
        {R"({"price":"500","qty":"500"})", 500, 500},
        {R"({"price":"0.5","qty":"0"})", 0.5, 0},
        {R"({"price":"-3","qty":"-3"})", -3, -3},
    };
    for (const auto &c : cases) {
        TJLine line;
        QString erro;
        ASSERT_TRUE(TJSONHelper::JSON2Obj(QString::fromUtf8(c.Json), line, erro)) << c.Json << erro.toStdString();
        // Exact comparison works because the fractions in the table are halves, which a double
        // holds without rounding.
        EXPECT_EQ(line.price, c.Price) << c.Json;
        EXPECT_EQ(line.qty, c.Qty) << c.Json;
    }
    // Only groups of three are thousands: anything else is no number.
    for (const char *in : {R"({"price":"1,02"})", R"({"price":"1020,00"})", R"({"price":",100"})",
                           R"({"qty":"1,0000"})", R"({"qty":"1,000.5"})", R"({"price":"1,000,"})"}) {
        TJLine line;
        QString erro;
        EXPECT_FALSE(TJSONHelper::JSON2Obj(QString::fromUtf8(in), line, erro)) << in;
    }
    // Nor is a first group with a leading zero, which no grouping writes, and only a finite number is
    // one: anything else is no number, in a number member and in a list of them.
    for (const char *in :
         {"1,02", "1020,00", ",100", "1,0000", "1,000,", "0,500", "000,500",  "-0,005", "00,500", "+0,500", "0,000",
          "NaN",  "nan",     "-nan", "inf",    "-inf",   "+inf",  "Infinity", "INF",    "1e400",  "-1e400"}) {
        SCOPED_TRACE(in);
        // Tries each text in the floating and in the integer member, since both must refuse it and
        // name themselves in the error.
        for (const char *member : {"price", "qty"}) {
            TJLine line;
            QString erro;
            const QString json = QStringLiteral(R"({"%1":"%2"})").arg(QLatin1String(member), QLatin1String(in));
            EXPECT_FALSE(TJSONHelper::JSON2Obj(json, line, erro)) << member << " read " << line.price << line.qty;
            EXPECT_TRUE(erro.contains(QLatin1String(member))) << erro.toStdString();
        }
        TJAmounts amounts;
        QString erro;
        // The valid 1 in front does not help: one bad element makes the whole read fail.
        EXPECT_FALSE(
            TJSONHelper::JSON2Obj(QStringLiteral(R"({"amounts":[1,"%1"]})").arg(QLatin1String(in)), amounts, erro));
    }
}

TEST(JSONValue, MemberLookup)
{
    struct Case
    {
        const char *json;
        // 0 asks for JSON text and 1 for the bare value, so the string x comes back as "x" with
        // its quotes for 0 and without them for 1.
        int type;
        const char *out;
    };
    // An array asked for as a bare value gives an empty text, whereas null, a missing name or a
    // root that is no object gives the default. Names are case-sensitive here, unlike in JSON2Obj.
    // When a name is repeated the last one wins, and its numbers must keep their own spelling:
    // 1.50 followed by 2.50 gives 2.50.
    const Case cases[] = {
        {R"({"code":0,"data":{"a":1}})", 0, R"({"a":1})"},
        {R"({"data":null})", 0, "def"},
        {R"({"data":"x"})", 1, "x"},
        {R"({"data":"x"})", 0, R"("x")"},
        {R"({"data":[1,{"b":"\u4e2d"}]})", 0, R"([1,{"b":"\u4E2D"}])"},
        {R"({"data":[1]})", 1, ""},
        {R"({"data":12345678901234})", 1, "12345678901234"},
        {R"({"data":true})", 1, "true"},
        // Numbers read back as the peer wrote them: trailing zeros, exponents, ids beyond 64 bits.
        {R"({"data":1.50})", 1, "1.50"},
        {R"({"data":1.50})", 0, "1.50"},
        {R"({"data":-0.0})", 1, "-0.0"},
        {R"({"data":1E+2})", 1, "1E+2"},
        {R"({"data":123456789012345678901234})", 1, "123456789012345678901234"},
        {R"({"data":{"price":10.10,"list":[2.50,{"x":3.0e0}]}})", 0, R"({"price":10.10,"list":[2.50,{"x":3.0e0}]})"},
        {R"({"data":1.5,"data":2.50})", 1, "2.50"},
        {R"({"data":2.50,"data":1.5})", 1, "1.5"},
        {R"({"data":{"a":[1.50]},"data":{"a":[2.5]}})", 0, R"({"a":[2.5]})"},
        {R"({"data":1.25,"data":"s"})", 1, "s"},
        {R"({"data":{"a":[1.5]},"data":{"a":2}})", 0, R"({"a":2})"},
        {R"({"data":[[0.5],{"b":1.0}],"data":[7]})", 0, "[7]"},
        {R"({"Data":1})", 0, "def"},
        {R"([{"data":1}])", 0, "def"},
        {"not json", 0, "def"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            TJSONHelper::JSONValue(QString::fromUtf8(c.json), QStringLiteral("data"), QStringLiteral("def"), c.type)
                .toStdString(),
            c.out)
            << c.json;
    const QString env = QStringLiteral(R"({"code":{"errcode":40001,"errmsg":"bad"},"data":{}})");
    // This overload looks one level deeper, for errmsg inside the object under code. A missing
    // outer member gives the default just as a missing inner one would.
    EXPECT_EQ(TJSONHelper::JSONValue(env, QStringLiteral("code"), QStringLiteral("errmsg"), QString(), 1),
              QStringLiteral("bad"));
    EXPECT_EQ(TJSONHelper::JSONValue(env, QStringLiteral("nope"), QStringLiteral("errmsg"), QStringLiteral("d"), 1),
              QStringLiteral("d"));
}

TEST(Obj2JSON, WritesOwnMembersFirstAndEveryKind)
{
    TJOrder o;
    o.orderNo = 9223372036854775807;
    o.stamp = 4294967295u;
    o.name = QString::fromUtf16(u"\u5e97/1");
    o.paid = true;
    // The clock time is written unshifted with a Z behind it, so 12:00:00.250 stays 12:00:00.250Z
    // whatever the machine's time zone.
    o.created = TDateTime::FromDate(QDate(2024, 1, 31), QTime(12, 0, 0, 250));
    o.ids = {1, 2};
    o.tags = {QStringLiteral("a")};
    o.fixed.sku = QStringLiteral("F");
    o.lines.push_back(std::make_unique<TJLine>());
    o.lines.back()->sku = QStringLiteral("L1");
    o.lines.back()->price = 2.5;
    o.type_ = QStringLiteral("t");
    // The members of TJOrder come first, then those inherited from TJBase. main was never set and
    // shows as null, while fixed shows price and qty at their defaults.
    EXPECT_EQ(TJSONHelper::Obj2JSON(o).toStdString(),
              R"({"orderNo":9223372036854775807,"stamp":4294967295,"name":"\u5E97\/1","paid":true,)"
              R"("created":"2024-01-31T12:00:00.250Z","ids":[1,2],"tags":["a"],"main":null,)"
              R"("fixed":{"sku":"F","price":0,"qty":0},"lines":[{"sku":"L1","price":2.5,"qty":0}],"type":"t",)"
              R"("page_size":20,"page_no":1})");
    EXPECT_EQ(TJSONHelper::Obj2JSON(TJEmpty()), QStringLiteral("{}"));
}

TEST(Obj2JSON, MemberRulesByFlags)
{
    struct Case
    {
        qint64 wid, coupon_id;
        int storeId;
        const char *phone, *note;
        double amount;
        const char *out;
    };
    // The first row triggers every rule: coupon_id and note vanish and three members become null.
    // The last row shows that only -1 drops coupon_id, as its 0 is written, and that an empty note
    // is omitted but "x" is kept.
    const Case cases[] = {
        {0, -1, 0, "", "", 0, R"({"wid":null,"storeId":null,"operatorPhone":null,"amount":0})"},
        {5, 7, 3, "p", "n", 1.5, R"({"wid":5,"coupon_id":7,"storeId":3,"operatorPhone":"p","note":"n","amount":1.5})"},
        {0, 0, 0, "", "x", 0,
         R"({"wid":null,"coupon_id":0,"storeId":null,"operatorPhone":null,"note":"x","amount":0})"},
    };
    for (const Case &c : cases) {
        TJRules r;
        r.wid = c.wid;
        r.coupon_id = c.coupon_id;
        r.storeId = c.storeId;
        r.operatorPhone = QString::fromUtf8(c.phone);
        r.note = QString::fromUtf8(c.note);
        r.amount = c.amount;
        EXPECT_EQ(TJSONHelper::Obj2JSON(r).toStdString(), c.out);
    }
}

TEST(JSON2Obj, RoundTripOfNestedObjectsAndLists)
{
    TJOrder o;
    o.orderNo = -42;
    o.name = QString::fromUtf16(u"\u4e2d\U0001F600");
    o.created = TDateTime::FromDate(QDate(2023, 5, 6), QTime(7, 8, 9));
    // 2^53 + 1 again, here to show that list elements keep all their digits too.
    o.ids = {9007199254740993};
    o.main = std::make_unique<TJLine>();
    o.main->qty = 3;
    for (int i = 0; i < 2; ++i) {
        o.lines.push_back(std::make_unique<TJLine>());
        o.lines.back()->sku = QString::number(i);
    }
    const QString text = TJSONHelper::Obj2JSON(o);
    QString erro;
    // This form creates the object itself and returns a pointer that is null on failure, hence the
    // ASSERT before it is used.
    auto back = TJSONHelper::JSON2Obj<TJOrder>(text, erro);
    ASSERT_TRUE(back) << erro.toStdString();
    // Writing the result again and comparing texts covers every described member at once; the
    // checks after it make sure that values were restored as objects and not merely as equal text.
    EXPECT_EQ(TJSONHelper::Obj2JSON(*back), text);
    EXPECT_EQ(back->created, o.created);
    ASSERT_TRUE(back->main);
    EXPECT_EQ(back->main->qty, 3);
    ASSERT_EQ(back->lines.size(), 2u);
    EXPECT_EQ(back->lines[1]->sku, QStringLiteral("1"));
}

TEST(JSON2Obj, MatchesNamesRegardlessOfCaseAndConvertsKinds)
{
    TJOrder o;
    // Set beforehand to show that a JSON null leaves a string member as it was instead of clearing
    // it.
    o.name = QStringLiteral("keep");
    QString erro;
    // Conversions are generous where nothing is lost: "123" fills an integer, 5.0 an int, 1 a
    // bool, and 7 a string. An unknown member is skipped with everything inside it, and an empty
    // text for the number stamp is no error.
    ASSERT_TRUE(TJSONHelper::JSON2Obj(
        QStringLiteral(
            R"({"ORDERNO":"123","Name":null,"paid":1,"unknown":{"x":[1]},"PAGE_SIZE":5.0,"stamp":"","tags":[1,"b"],"lines":[{"SKU":7,"price":"2.5"}],"main":null,"created":"2024-01-31T20:00:00+08:00"})"),
        o, erro))
        << erro.toStdString();
    EXPECT_EQ(o.orderNo, 123);
    EXPECT_EQ(o.name, QStringLiteral("keep"));
    EXPECT_TRUE(o.paid);
    EXPECT_EQ(o.page_size, 5);
    EXPECT_EQ(o.tags, QStringList({QStringLiteral("1"), QStringLiteral("b")}));
    ASSERT_EQ(o.lines.size(), 1u);
    EXPECT_EQ(o.lines[0]->sku, QStringLiteral("7"));
    EXPECT_EQ(o.lines[0]->price, 2.5);
    EXPECT_FALSE(o.main);
    // The offset is taken off on reading: 20:00 at +08:00 is stored as 12:00.
    EXPECT_EQ(o.created, TDateTime::FromDate(QDate(2024, 1, 31), QTime(12, 0)));
}

TEST(JSON2Obj, WrongKindsFail)
{
    // Besides wrong kinds this covers values that do not fit: 3000000000 exceeds a 32-bit int, -1
    // an unsigned member, and 1.5 would lose its fraction. The last input shows that an error
    // inside a list element fails the whole object.
    const char *inputs[] = {
        R"([1])",
        R"({"orderNo":"x"})",
        R"({"orderNo":{}})",
        R"({"orderNo":1.5})",
        R"({"page_size":3000000000})",
        R"({"stamp":-1})",
        R"({"name":[1]})",
        R"({"paid":"maybe"})",
        R"({"main":5})",
        R"({"lines":{}})",
        R"({"lines":[1]})",
        R"({"ids":["a"]})",
        R"({"created":"yesterday"})",
        R"({"lines":[{"qty":"many"}]})",
    };
    for (const char *in : inputs) {
        // A fresh object for each input, so that no row depends on what an earlier failed read
        // left behind.
        TJOrder o;
        QString erro;
        EXPECT_FALSE(TJSONHelper::JSON2Obj(QString::fromUtf8(in), o, erro)) << in;
        EXPECT_FALSE(erro.isEmpty()) << in;
    }
}

TEST(ObjectToJSON, ReflectionFormRoundTrips)
{
    TJOrder o;
    o.orderNo = 77;
    o.main = std::make_unique<TJLine>();
    o.main->sku = QStringLiteral("m");
    o.lines.push_back(std::make_unique<TJLine>());
    o.lines.back()->qty = 4;
    const TJSONValue v = TJSONHelper::ObjectToJSON(o);
    ASSERT_TRUE(v.IsObject());
    // The reflection form wraps the members: first the class name under "type", then a number
    // under "id", then the values under "fields". The class name is compared only by its ending,
    // so a qualifier in front is allowed.
    EXPECT_EQ(v.Name(0), QStringLiteral("type"));
    EXPECT_TRUE(v.Member("type").Value().endsWith(QLatin1String("TJOrder")));
    EXPECT_EQ(v.Member("id").Value(), QStringLiteral("1"));
    EXPECT_EQ(v.Member("fields").Member("type_").Value(), QString());
    // The string form drops the wrapper and holds the content of "fields" alone.
    EXPECT_EQ(TJSONHelper::ObjectToJSONString(o), v.Member("fields").ToJSON());

    TJOrder back;
    QString erro;
    ASSERT_TRUE(TJSONHelper::JSONToObject(v, back, erro)) << erro.toStdString();
    EXPECT_EQ(back.orderNo, 77);
    ASSERT_TRUE(back.main);
    EXPECT_EQ(back.main->sku, QStringLiteral("m"));
    ASSERT_EQ(back.lines.size(), 1u);
    EXPECT_EQ(back.lines[0]->qty, 4);
    TJOrder fromFields;
    // The reader accepts both shapes, the wrapped value above and the bare fields here, and both
    // must lead to equal objects.
    ASSERT_TRUE(TJSONHelper::JSONToObject(TJSONHelper::ObjectToJSONString(o), fromFields, erro));
    EXPECT_EQ(TJSONHelper::Obj2JSON(fromFields), TJSONHelper::Obj2JSON(back));
}

} // namespace

// The objects of an array are found again as the bytes they were read from, whatever stands around
// them; any other value has none, and so has every one of a text that repeats a member name.
TEST(JSONValue, AnObjectOfAnArrayGivesTheBytesItWasReadFrom)
{
    // Follows the path from the root: a step that starts with a digit is an array index, any other
    // a member name. Names that begin with a digit therefore cannot be used in the table. An empty
    // path stays at the root.
    const auto at = [](const TJSONValue &aRoot, std::initializer_list<const char *> aPath) {
        TJSONValue v = aRoot;
        for (const char *step : aPath)
            v = step[0] >= '0' && step[0] <= '9' ? v.Item(QByteArray(step).toInt())
                                                 : v.Member(QString::fromLatin1(step));
        return v.Source().toByteArray();
    };
    // The expected bytes are a verbatim slice, not a rewritten object: {"a" : 1.50 } keeps its
    // blanks and its trailing zero, and raw UTF-8 stays unescaped. Brackets inside strings must
    // not end an object early, which the row with }{"] checks.
    const struct
    {
        const char *Json;
        std::initializer_list<const char *> Path;
        const char *Bytes;
    } cases[] = {
        {R"({"rows":[{"a":1},{"b":"x"}]})", {"rows", "1"}, R"({"b":"x"})"},
        {R"({"rows":[ {"a" : 1.50 } , {"b":2}]})", {"rows", "0"}, R"({"a" : 1.50 })"},
        {R"({"rows":[{"a":10},{"b":-2e3}]})", {"rows", "1"}, R"({"b":-2e3})"},
        {R"({"rows":[{"s":"}{\"]"},{"t":true}]})", {"rows", "0"}, R"({"s":"}{\"]"})"},
        {R"({"rows":[{"in":[{"x":1}],"n":null},{}]})", {"rows", "0"}, R"({"in":[{"x":1}],"n":null})"},
        {R"({"rows":[{"in":[{"x":1}],"n":null},{}]})", {"rows", "0", "in", "0"}, R"({"x":1})"},
        {R"({"rows":[{"in":[{"x":1}],"n":null},{}]})", {"rows", "1"}, "{}"},
        {"{\"rows\":[{\"u\":\"\xE4\xB8\xAD\"}]}", {"rows", "0"}, "{\"u\":\"\xE4\xB8\xAD\"}"},
        {R"([[{"deep":1}],{"top":2}])", {"1"}, R"({"top":2})"},
        {R"([[{"deep":1}],{"top":2}])", {"0", "0"}, R"({"deep":1})"},
        // No object of an array, or a document whose repeated name dropped a value.
        {R"({"rows":[{"a":1}]})", {}, ""},
        {R"({"rows":[{"a":1}],"o":{"b":2}})", {"o"}, ""},
        {R"({"rows":[1,"x"]})", {"rows", "0"}, ""},
        {R"({"rows":[{"a":1}],"rows":[{"a":2}]})", {"rows", "0"}, ""},
    };
    for (const auto &c : cases) {
        const TJSONValue root = TJSONValue::Parse(QString::fromUtf8(c.Json));
        // Every text in the table must parse, even those expected to give no bytes; otherwise an
        // empty result could simply mean a failed parse.
        ASSERT_TRUE(root.IsAssigned()) << c.Json;
        EXPECT_EQ(at(root, c.Path), QByteArray(c.Bytes)) << c.Json;
    }
}
