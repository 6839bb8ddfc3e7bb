// The rules that set a refused order or refund apart, over the sequences of pulls the order road
// meets, without a database. A step is "[r]<op>[@shop] <numbers>": r for a refund (else an order),
// R refused (R!: and now set apart), S stored, A set apart, W a window pulled whole that still
// refused the numbers given; the shop is S1 unless named. A refund refused with its order named
// ("rR 9003/303") asks whether it counts: no mark counted, ! set apart now, - not counted, ~ kept
// already and met in another window; rX the same in the pull that fetches again what was set
// apart; K marks an order kept apart, k a refund.
#include "sync/RefusalRulesUtil.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace vantora;

namespace {

struct TCase
{
    const char *Name;
    const char *Steps; // separated by ";"
};

const TCase KCases[] = {
    {"ThirdRefusedPullInARowSetsApart", "R 302; R 302; R! 302"},
    {"AStoredOrderStartsAgain", "R 302; R 302; S 302; R 302; R 302; R! 302"},
    {"AWholeWindowThatNoLongerRefusesItStartsAgain", "R 302; R 302; W; R 302; R 302; R! 302"},
    {"AWholeWindowThatStillRefusesItKeepsTheCount", "R 302; W 302; R 302; W 302 303; R! 302"},
    {"ASetApartNotRecordedIsAskedAgainUntilItIs", "R 302; R 302; R! 302; R! 302; A 302; R 302; R 302; R! 302"},
    {"OthersOfTheWindowAreCountedEachOnItsOwn", "R 301; R 302; R 302; S 301; R 301; R! 302; R 301; R! 301"},
    {"ARefundIsCountedApartFromTheOrderOfTheSameNumber", "R 302; R 302; rR 302; R! 302; rR 302; rR! 302"},
    {"ARefundWindowLeavesTheOrdersCounts", "R 302; R 302; rW; R! 302"},
    {"AnOrderWindowLeavesTheRefundsCounts", "rR 9003; rR 9003; W; rR! 9003"},
    {"AnotherShopIsCountedApart", "R 302; R 302; R@S2 302; W@S2; R! 302; R@S2 302; R@S2 302; R!@S2 302"},
    {"ARefundOfAnOrderKeptApartIsNotCounted",
     "K 303; rR- 9003/303; rR- 9003/303; rR- 9003/303; rR 9004/304; rR 9004/304; rR! 9004/304"},
    {"ARefundCountedBeforeItsOrderWasKeptIsCountedNoFurther", "rR 9003/303; rR 9003/303; K 303; rR- 9003/303"},
    {"ARefundMissedWhileItsOrderWasKeptIsSetApartAtOnceWhenFetchedAgain", "rX! 9003/303; rX! 9004/304"},
    {"AKeptRefundMetInAnotherWindowTakesThatWindowAndIsNotCounted",
     "k 9003; rR~ 9003/303; rR~ 9003/303; rX- 9003/303; K 303; rR~ 9003/303"},
};

void PrintTo(const TCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class RefusalRulesTest : public ::testing::TestWithParam<TCase>
{
};

} // namespace

TEST_P(RefusalRulesTest, SetsApartAtTheThirdRefusedPullInARow)
{
    TRefusalRules rules;
    TKeptApart kept;
    int n = 0;
    for (const QString &step : QString::fromLatin1(GetParam().Steps).split(QLatin1Char(';'))) {
        SCOPED_TRACE(::testing::Message() << "step " << ++n << ": " << step.trimmed().toStdString());
        QStringList words = step.simplified().split(QLatin1Char(' '));
        QString op = words.takeFirst();
        const TRefusalKind kind = op.startsWith(QLatin1Char('r')) ? TRefusalKind::Refund : TRefusalKind::Order;
        if (kind == TRefusalKind::Refund)
            op.remove(0, 1);
        QString shop = QStringLiteral("S1");
        if (const qsizetype at = op.indexOf(QLatin1Char('@')); at >= 0) {
            shop = op.mid(at + 1);
            op.truncate(at);
        }
        const auto key = [&](const QString &aNo) {
            return TRefusalKey{kind, 17, QStringLiteral("4002"), shop, aNo};
        };
        if (op == QLatin1String("W")) {
            rules.WindowWhole(kind, 17, QStringLiteral("4002"), shop, QSet<QString>(words.begin(), words.end()));
            continue;
        }
        ASSERT_EQ(words.size(), 1);
        if (const qsizetype slash = words[0].indexOf(QLatin1Char('/')); slash >= 0) {
            ASSERT_EQ(kind, TRefusalKind::Refund);
            ASSERT_TRUE(op.startsWith(QLatin1Char('R')) || op.startsWith(QLatin1Char('X')));
            const QString mark = op.mid(1);
            const TRefundRefusal expected = mark == QLatin1String("!")   ? TRefundRefusal::SetApart
                                            : mark == QLatin1String("-") ? TRefundRefusal::NotCounted
                                            : mark == QLatin1String("~") ? TRefundRefusal::Moved
                                                                         : TRefundRefusal::Counted;
            EXPECT_EQ(rules.RefundRefused(key(words[0].left(slash)), words[0].mid(slash + 1), kept,
                                          op.startsWith(QLatin1Char('X'))),
                      expected);
            continue;
        }
        if (op == QLatin1String("K"))
            kept.Orders.insert(words[0]);
        else if (op == QLatin1String("k"))
            kept.Refunds.insert(words[0]);
        else if (op == QLatin1String("S"))
            rules.Stored(key(words[0]));
        else if (op == QLatin1String("A"))
            rules.SetApart(key(words[0]));
        else if (op.startsWith(QLatin1Char('R')))
            EXPECT_EQ(rules.Refused(key(words[0])), op == QLatin1String("R!"));
        else
            FAIL() << "unknown step";
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, RefusalRulesTest, ::testing::ValuesIn(KCases),
                         [](const ::testing::TestParamInfo<TCase> &i) { return std::string(i.param.Name); });
