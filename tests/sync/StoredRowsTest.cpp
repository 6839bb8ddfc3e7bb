// The list rows of stored orders, without a database: kept by shop and database, for the last Cap
// orders stored in each.
#include "sync/StoredRowsUtil.h"

#include <gtest/gtest.h>

using namespace vantora;

namespace {

const THandOverKey KShop{1001, 17, QStringLiteral("M1"), QStringLiteral("S1"), QString()};
const QString KBase = QStringLiteral("10.0.0.5\nkv_retail");

QString No(int aNo)
{
    return QString::number(aNo);
}

} // namespace

TEST(StoredRowsTest, AMarkIsKeptForItsShopAndDatabaseAndForgottenWhenStoredWithout)
{
    TStoredRows rows;
    rows.Stored(KShop.Of(No(1)), KBase, 11);
    rows.Stored(KShop.Of(No(2)), KBase, 12);
    rows.Stored(KShop.Of(No(2)), KBase, 22); // changed and stored again
    EXPECT_EQ(rows.Of(KShop, KBase), (QHash<QString, quint64>{{No(1), 11}, {No(2), 22}}));
    const struct
    {
        const char *Name;
        THandOverKey Shop;
        QString Base;
    } others[] = {
        {"another shop", {1001, 17, QStringLiteral("M1"), QStringLiteral("S2"), QString()}, KBase},
        {"another kind", {1001, 16, QStringLiteral("M1"), QStringLiteral("S1"), QString()}, KBase},
        {"another account", {1002, 17, QStringLiteral("M1"), QStringLiteral("S1"), QString()}, KBase},
        {"another database", KShop, QStringLiteral("10.0.0.5\nkv_other")},
    };
    for (const auto &o : others)
        EXPECT_TRUE(rows.Of(o.Shop, o.Base).isEmpty()) << o.Name;

    rows.Stored(KShop.Of(No(1)), KBase, 0); // stored from no list row: what it was stored from is not known
    EXPECT_EQ(rows.Of(KShop, KBase), (QHash<QString, quint64>{{No(2), 22}}));
}

TEST(StoredRowsTest, OnlyTheLastCapOrdersStoredAreKept)
{
    TStoredRows rows;
    for (int i = 1; i <= TStoredRows::Cap; ++i)
        rows.Stored(KShop.Of(No(i)), KBase, quint64(i));
    rows.Stored(KShop.Of(No(1)), KBase, 100); // stored again: among the last
    rows.Stored(KShop.Of(No(TStoredRows::Cap + 1)), KBase, 7);
    const QHash<QString, quint64> kept = rows.Of(KShop, KBase);
    EXPECT_EQ(kept.size(), TStoredRows::Cap);
    EXPECT_EQ(kept.value(No(1)), 100u);
    EXPECT_FALSE(kept.contains(No(2))) << "the oldest stored goes";
    EXPECT_EQ(kept.value(No(TStoredRows::Cap + 1)), 7u);
}
