// Random replies: the reader either fills the object or fails with a text, and never crashes (run
// under the asan preset). Keys are drawn from the reply classes' own property names so that the
// random values reach the nested objects and lists, not only the top level.
#include "platform/WMRespondUtil.h"

#include "foundation/JSONHelperUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

using namespace vantora;

namespace {

// Gathers property names from a class and, through ElemProps, from the classes nested in it. The
// lists already visited are remembered by address, so a class that contains itself, directly or
// through another, does not recurse for ever.
void CollectNames(const TKvPropList &aProps, std::set<QString> &aNames, std::set<const TKvPropList *> &aSeen)
{
    if (!aSeen.insert(&aProps).second)
        return;
    for (const TKvProp &p : aProps) {
        aNames.insert(p.Name);
        if (p.ElemProps)
            CollectNames(p.ElemProps(), aNames, aSeen);
    }
}

// Builds random JSON text from a seed. Value and Object call each other to nest, and Mutate then
// damages the finished text.
class TRandomJson
{
public:
    TRandomJson(quint32 aSeed, const TKvPropList &aProps)
        : FRng(aSeed)
    {
        std::set<QString> names;
        std::set<const TKvPropList *> seen;
        CollectNames(aProps, names, seen);
        // The set hands the names over sorted and without duplicates, so a given seed picks the
        // same keys on every run and a failure can be repeated.
        FNames.assign(names.begin(), names.end());
    }

    QString Value(int aDepth)
    {
        // The values sit on the edges of number parsing, such as 2147483647 and 2147483648 around
        // the signed 32-bit limit, or 1e999 beyond a double. The texts include numbers in quotes,
        // an impossible date and a lone surrogate.
        static const char *const kScalars[] = {
            "null",
            "true",
            "false",
            "0",
            "-1",
            "1",
            "2147483647",
            "2147483648",
            "-2147483649",
            "4294967296",
            "9223372036854775807",
            "-9223372036854775808",
            "9223372036854775808",
            "18446744073709551616",
            "1e308",
            "-1e308",
            "1e999",
            "0.01",
            "12.34",
            "-0.0",
            "1.5e-300",
            "\"\"",
            "\"12\"",
            "\"12.5\"",
            "\"-7\"",
            "\"abc\"",
            "\"true\"",
            "\"2024-01-31T12:00:00Z\"",
            "\"2024-13-45T99:99:99Z\"",
            "\"\\u0000\"",
            "\"\\uD800\"",
            "\"\\u5FEB\"",
            "\" 42 \"",
            "\"0x10\"",
        };
        // Kinds 0 and 1 give a scalar, 2 an array and 3 an object. Beyond depth 6 the bound is 1,
        // so only scalars remain and the nesting ends.
        const int kind = Pick(aDepth > 6 ? 1 : 4);
        if (kind <= 1)
            return QString::fromLatin1(kScalars[Pick(int(std::size(kScalars)))]);
        if (kind == 2) {
            QString s = "[";
            const int n = Pick(4);
            for (int i = 0; i < n; ++i)
                s += (i ? "," : "") + Value(aDepth + 1);
            return s + "]";
        }
        return Object(aDepth + 1);
    }

    QString Object(int aDepth)
    {
        QString s = "{";
        const int n = Pick(8);
        for (int i = 0; i < n; ++i) {
            // About one key in ten is unknown to the class. The same key may also turn up twice in
            // one object.
            QString key =
                Pick(10) == 0 ? QStringLiteral("unknown_%1").arg(Pick(100)) : FNames[size_t(Pick(int(FNames.size())))];
            // About one key in five is put in upper case to exercise the reader's name matching.
            if (Pick(5) == 0)
                key = key.toUpper();
            s += (i ? "," : "") + TKvJsonWriter::Quote(key) + ":" + Value(aDepth);
        }
        return s + "}";
    }

    // Byte-level damage: cut, duplicate, replace or drop characters.
    QString Mutate(QString aText)
    {
        const int n = Pick(4);
        // Up to three edits are made. The loop stops once the text is empty, as there is no
        // character left to replace.
        for (int i = 0; i < n && !aText.isEmpty(); ++i) {
            const int at = Pick(int(aText.size()));
            static const char kChars[] = "{}[]\",:0-e.\\ nx";
            switch (Pick(4)) {
            case 0:
                aText.truncate(at);
                break;
            case 1:
                // The size is reduced by one to leave out the terminating null of the character
                // array.
                aText.insert(at, QLatin1Char(kChars[Pick(int(sizeof kChars) - 1)]));
                break;
            case 2:
                aText[at] = QLatin1Char(kChars[Pick(int(sizeof kChars) - 1)]);
                break;
            default:
                aText.remove(at, 1);
                break;
            }
        }
        return aText;
    }

    // Taking the remainder of the raw generator output keeps the sequence the same with every
    // standard library, which the distribution classes do not promise.
    int Pick(int aBound) { return aBound <= 0 ? 0 : int(FRng() % quint32(aBound)); }

private:
    std::mt19937 FRng;
    std::vector<QString> FNames;
};

template<class T>
void FuzzClass(quint32 aSeed, int aRounds)
{
    TRandomJson gen(aSeed, PropsOf<T>());
    int read = 0;
    for (int i = 0; i < aRounds; ++i) {
        QString text = gen.Object(0);
        // One round in three is damaged; the other two stay well-formed JSON, so the conversion of
        // values is tested as well as the parser.
        if (i % 3 == 1)
            text = gen.Mutate(text);
        QString erro;
        auto obj = TJSONHelper::JSON2Obj<T>(text, erro);
        if (!obj) {
            // A failed read must come with a text. The assertion leaves only this function, so the
            // remaining classes are still run.
            ASSERT_FALSE(erro.isEmpty()) << text.toStdString();
            continue;
        }
        ++read;
        // Whatever was read writes back as one JSON object.
        const QString back = TJSONHelper::Obj2JSON(*obj);
        ASSERT_TRUE(TJSONValue::Parse(back).IsObject()) << text.toStdString();
    }
    EXPECT_GT(read, 0); // the generator must also produce readable replies, or it tests nothing
}

TEST(WMReplyFuzz, RandomRepliesNeverCrashTheReader)
{
    // The seeds are fixed and differ per class, so each class has its own repeatable sequence.
    FuzzClass<TWMRespondPageOrderInfo>(1, 1500);
    FuzzClass<TWMRespondECOrderList>(2, 1500);
    FuzzClass<TWMRespondPageSpuInfo>(3, 800);
    FuzzClass<TWMRespondECGoodsDetail>(4, 800);
    FuzzClass<TWMRespondECStoreList>(5, 500);
    FuzzClass<TWMRespondECPickupSiteList>(6, 500);
    FuzzClass<TWPPickupSite>(7, 500);
    FuzzClass<TWMRespond>(8, 500);
}

TEST(WMReplyFuzz, DeepNestingIsRefused)
{
    // The nesting is tried at the top level, below a key and inside a list. The reader must return
    // a failure before recursion uses up the stack.
    for (const QString &text : {QString(100000, '['), "{\"code\":" + QString(100000, '['),
                                QString("{\"page_data\":[") + QString(50000, '{') + "}"}) {
        QString erro;
        EXPECT_FALSE(TJSONHelper::JSON2Obj<TWMRespondPageOrderInfo>(text, erro));
    }
}

} // namespace
