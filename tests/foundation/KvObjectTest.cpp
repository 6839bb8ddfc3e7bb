/*
 * Checks how classes publish members as named properties, and how code holding only a base
 * reference reads and writes them through that list. The sample classes cover inheritance, renamed
 * members, owned objects and lists, and a name clash. Each test takes a class's list, finds an
 * entry by name, then works on an object through it.
 */
#include "foundation/KvObjectUtil.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace vantora;

namespace {

class TLine : public TKvObject
{
    KV_OBJECT(TLine, TKvObject)
public:
    QString sku;
    double price = 0;
    KV_PROPS(KV_FIELD(sku), KV_FIELD(price))
};

// KV_PROP(Id) publishes the name "Id" but stores in FId, while KV_FIELD uses the member's own name
// for both.
class TBaseRow : public TKvObject
{
    KV_OBJECT(TBaseRow, TKvObject)
public:
    QString Fsoft_id;
    int FId = 0;
    KV_PROPS(KV_PROP(soft_id), KV_PROP(Id))
};

class TOrderRow : public TBaseRow
{
    KV_OBJECT(TOrderRow, TBaseRow)
public:
    qint64 FOrderNo = 0;
    TDateTime FCreated;
    bool FPaid = false;
    QString class_;
    std::unique_ptr<TLine> FMain;
    TKvObjectList<TLine> FLines;
    KV_PROPS(KV_PROP(OrderNo), KV_PROP(Created), KV_PROP(Paid), KV_FIELD_AS(class_, "class"), KV_PROP(Main),
             KV_PROP(Lines))
};

// Declares no KV_PROPS, so its list must equal its parent's.
class TNoOwnProps : public TOrderRow
{
    KV_OBJECT(TNoOwnProps, TOrderRow)
};

// FA is published as "A", which differs from "a" only in case; lookup ignores case, so the two
// names clash.
class TTwice : public TKvObject
{
    KV_OBJECT(TTwice, TKvObject)
public:
    int FA = 0;
    int a = 0;
    KV_PROPS(KV_PROP(A), KV_FIELD(a))
};

QStringList names(const TKvPropList &aList)
{
    QStringList r;
    for (const TKvProp &p : aList)
        r << p.Name;
    return r;
}

} // namespace

TEST(KvProps, OwnPropertiesComeBeforeTheAncestors)
{
    const QStringList expected{"OrderNo", "Created", "Paid", "class", "Main", "Lines", "soft_id", "Id"};
    EXPECT_EQ(names(PropsOf<TOrderRow>()), expected);
    EXPECT_EQ(names(PropsOf<TNoOwnProps>()), expected);
    TOrderRow row;
    const TKvObject &base = row;
    // Compares addresses, not contents: the virtual call through the base must reach the same list
    // object that PropsOf returns.
    EXPECT_EQ(&base.Props(), &PropsOf<TOrderRow>());
}

TEST(KvProps, TypeTagsFollowTheMembers)
{
    const TKvPropList &p = PropsOf<TOrderRow>();
    EXPECT_EQ(p.Find("OrderNo")->Type, TKvPropType::Int64);
    EXPECT_EQ(p.Find("Created")->Type, TKvPropType::DateTime);
    EXPECT_EQ(p.Find("Paid")->Type, TKvPropType::Boolean);
    EXPECT_EQ(p.Find("class")->Type, TKvPropType::String);
    EXPECT_STREQ(p.Find("class")->Member, "class_");
    EXPECT_EQ(p.Find("Main")->Type, TKvPropType::Object);
    EXPECT_EQ(p.Find("Lines")->Type, TKvPropType::ObjectList);
    EXPECT_EQ(p.Find("Id")->Type, TKvPropType::Integer);
    EXPECT_STREQ(p.Find("Id")->Member, "FId");
}

TEST(KvProps, ReadAndWriteByName)
{
    TOrderRow row;
    const TKvPropList &p = row.Props();
    ASSERT_TRUE(p.Find("orderno")); // regardless of case
    // This is 2^53 + 1, which a double cannot hold, so a detour through floating point would store
    // ...992.
    EXPECT_TRUE(p.Find("orderno")->Set(row, QStringLiteral("9007199254740993")));
    EXPECT_EQ(row.FOrderNo, 9007199254740993LL);
    EXPECT_TRUE(p.Find("soft_id")->Set(row, 12345));
    EXPECT_EQ(row.Fsoft_id, QStringLiteral("12345"));
    EXPECT_FALSE(p.Find("Id")->Set(row, QStringLiteral("abc")));
    // 2147483648.0 is one above the largest int. Converting such values or NaN to int is undefined
    // in C++, so Set has to refuse them first.
    for (double bad : {1e300, -1e300, 2147483648.0, std::nan("")})
        EXPECT_FALSE(p.Find("Id")->Set(row, bad)) << bad;
    EXPECT_FALSE(p.Find("OrderNo")->Set(row, 9.3e18));
    // The refused writes left the old value in place.
    EXPECT_EQ(row.FId, 0);
    EXPECT_TRUE(p.Find("Id")->Set(row, -2147483648.0));
    EXPECT_EQ(row.FId, -2147483647 - 1);
    row.FId = 0;
    EXPECT_TRUE(p.Find("Created")->Set(row, 45000.5));
    EXPECT_EQ(row.FCreated, TDateTime(45000.5));
    EXPECT_EQ(p.Find("Paid")->Get(row), QVariant(false));
    EXPECT_EQ(p.Find("Missing"), nullptr);
}

TEST(KvProps, NestedObjectsAndLists)
{
    TOrderRow row;
    const TKvProp &main = *row.Props().Find("Main");
    // Reading an unset object gives null and creates nothing; ObjEnsure creates it, and FMain owns
    // the result.
    EXPECT_EQ(main.ObjGet(main.Addr(row)), nullptr);
    TKvObject *m = main.ObjEnsure(main.Addr(row));
    ASSERT_EQ(m, row.FMain.get());
    main.ElemProps().Find("sku")->Set(*m, QStringLiteral("A1"));
    EXPECT_EQ(row.FMain->sku, QStringLiteral("A1"));

    const TKvProp &lines = *row.Props().Find("Lines");
    TKvObject *l = lines.ListAdd(lines.Addr(row));
    lines.ElemProps().Find("price")->Set(*l, 12.5);
    EXPECT_EQ(lines.ListCount(lines.Addr(row)), 1);
    EXPECT_EQ(row.FLines[0]->price, 12.5);
}

TEST(KvPropsDeathTest, APropertyDeclaredTwiceStopsTheProgram)
{
    EXPECT_DEATH(PropsOf<TTwice>(), "declared twice");
}
