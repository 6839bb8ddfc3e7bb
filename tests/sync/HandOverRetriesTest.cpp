// When a finished order the till has not taken is handed over again, over the sequences the
// hand-over meets, without a database. A step is "<op>[@shop] <numbers>": F failed (F=3: and now
// the third failure in a row), T taken, D the numbers due now (none given: none), C changed now,
// +<n>s / +<n>m / +<n>d the clock moving on. The shop is S1 unless named. An order is owed while it
// is not taken and its last change (the case's start unless C) is at most two days old, as the
// back office's query of owed orders has it.
#include "sync/HandOverRetriesUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

using namespace vantora;

namespace {

struct TCase
{
    const char *Name;
    const char *Orders; // the orders owed at the start, oldest change first
    const char *Steps;  // separated by ";"
};

const TCase KCases[] = {
    {"FailFailDueAfterAMinuteTakenNoLongerOwedAfterTwoDays", "302",
     "D 302; F 302; D; +59s; D; +1s; D 302; F=2 302; +1m; D; +1m; D 302; T 302; D; C 302; F 302; +2d; D 302; +1s; "
     "D; C 302; F=1 302"},
    {"EachFailureDoublesTheWaitUpToAnHour", "302",
     "F 302; +1m; F 302; +2m; F=3 302; +4m; F 302; +8m; F 302; +16m; F 302; +32m; F 302; +59m; D; +1m; D 302; F 302; "
     "+59m; D; +1m; D 302"},
    {"AFailureCountAfterTakenStartsAgain", "302", "F 302; F 302; T 302; C 302; F 302; F 302; F=3 302"},
    {"OthersAreDueEachOnItsOwn", "301 302 303", "F 302; D 301 303; +1m; F 301; D 302 303; +1m; D 301 302 303"},
    {"AnotherShopIsCountedApart", "302",
     "F 302; C@S2 302; D@S2 302; F@S2 302; F@S2 302; F=3@S2 302; +1m; D 302; D@S2; F=2 302"},
    {"AnOrderOfAnotherShopIsNotForgottenWithThisShopsList", "302", "C@S2 402; F@S2 402; D 302; D@S2; +1m; D@S2 402"},
};

void PrintTo(const TCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class HandOverRetriesTest : public ::testing::TestWithParam<TCase>
{
};

} // namespace

TEST_P(HandOverRetriesTest, RetriesAtGrowingIntervalsWhileOwed)
{
    testsupport::FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 30))};
    THandOverRetries retries(clock);
    // The back office's side: each shop's orders not taken, with their last change.
    QMap<QString, QMap<QString, QDateTime>> changed;
    for (const QString &no : QString::fromLatin1(GetParam().Orders).split(QLatin1Char(' ')))
        changed[QStringLiteral("S1")][no] = clock.Now();
    const auto owed = [&](const QString &aShop) {
        QList<QPair<QDateTime, QString>> rows;
        for (auto it = changed[aShop].cbegin(); it != changed[aShop].cend(); ++it)
            if (it.value() >= retries.OwedSince())
                rows.append({it.value(), it.key()});
        std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QStringList nos;
        for (const auto &r : rows)
            nos.append(r.second);
        return nos;
    };
    int n = 0;
    for (const QString &step : QString::fromLatin1(GetParam().Steps).split(QLatin1Char(';'))) {
        SCOPED_TRACE(::testing::Message() << "step " << ++n << ": " << step.trimmed().toStdString());
        QStringList words = step.simplified().split(QLatin1Char(' '));
        QString op = words.takeFirst();
        if (op.startsWith(QLatin1Char('+'))) {
            const qint64 v = op.mid(1).chopped(1).toLongLong();
            const QChar unit = op.back();
            clock.AddMSecs(v * (unit == QLatin1Char('s') ? 1000 : unit == QLatin1Char('m') ? 60'000 : 86'400'000));
            continue;
        }
        QString shop = QStringLiteral("S1");
        if (const qsizetype at = op.indexOf(QLatin1Char('@')); at >= 0) {
            shop = op.mid(at + 1);
            op.truncate(at);
        }
        const THandOverKey shopKey{1001, 17, QStringLiteral("4002"), shop, QString()};
        if (op == QLatin1String("D")) {
            EXPECT_EQ(retries.Due(shopKey, owed(shop)).join(QLatin1Char(' ')), words.join(QLatin1Char(' ')));
            continue;
        }
        ASSERT_EQ(words.size(), 1);
        const QString &no = words[0];
        if (op == QLatin1String("C")) {
            changed[shop][no] = clock.Now();
        } else if (op == QLatin1String("T")) {
            retries.Taken(shopKey.Of(no));
            changed[shop].remove(no);
        } else if (op.startsWith(QLatin1Char('F'))) {
            const int fails = retries.Failed(shopKey.Of(no));
            if (op.startsWith(QLatin1String("F=")))
                EXPECT_EQ(fails, op.mid(2).toInt());
        } else {
            FAIL() << "unknown step";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, HandOverRetriesTest, ::testing::ValuesIn(KCases),
                         [](const ::testing::TestParamInfo<TCase> &i) { return std::string(i.param.Name); });

// One call hands over at most RetryMax orders, the oldest first; the rest wait for the next.
TEST(HandOverRetriesLimitTest, AtMostRetryMaxPerCallOldestFirst)
{
    testsupport::FakeClock clock;
    THandOverRetries retries(clock);
    const THandOverKey shop{1001, 16, QStringLiteral("4002"), QStringLiteral("S1"), QString()};
    QStringList owed;
    for (int i = 0; i < THandOverRetries::RetryMax + 3; ++i)
        owed.append(QString::number(100 + i));
    EXPECT_EQ(retries.Due(shop, owed), owed.mid(0, THandOverRetries::RetryMax));
    for (const QString &no : owed.mid(0, THandOverRetries::RetryMax))
        retries.Failed(shop.Of(no));
    EXPECT_EQ(retries.Due(shop, owed), owed.mid(THandOverRetries::RetryMax));
}
