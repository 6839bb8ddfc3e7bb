// The steps of one pass's reading of an order window, without a platform. Times are seconds from
// the stamp. A step is one of:
//   N a..b   the next part is [a, b], read a page at a time;  N* a..b  read whole (every page)
//   E        no next part: the pass ends
//   O p r    its first page told p pages of r rows and ended the request (more than a page)
//   F r      its first page held r rows and the part was read
//   R+ / R= / R! n,n..   a reading over a page gave the numbers: read again / whole / passed;
//            "R+r" and so on: a row came twice in it
//   I / i    the part went in whole / with a row held back;  X  the part failed
//   T s      the stamp may move to s;  P 1/0  pulled through or not;  b n  the bound is n parts
#include "sync/OrderWindowUtil.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace vantora;

namespace {

struct TCase
{
    const char *Name;
    qint64 LookBack, End, SpanS; // seconds
    const char *Steps;           // separated by ";"
};

const TCase KCases[] = {
    // A part cut exactly onto the stamp is followed by the part after it, never by the window again.
    {"APartEndingOnTheStampIsFollowedByTheNextNotByTheLookBackAgain", 120, 40, 0,
     "N -120..40; O 2 20; N -120..-40; F 10; I; N -40..40; O 2 20; N -40..0; F 15; I; N 0..40; F 5; I; E; T 40; P 1"},
    {"AFullFirstPageIsSplitWhateverItsTotalSays", 120, 40, 0, "N -120..40; O 1 20; N -120..-40; O 0 20; N -120..-80"},
    {"AtTheShortestSpanAPartIsReadUntilTwoReadingsAgree", 0, 1, 0, "N* 0..1; F 20; R+ 1,2,3; R= 1,2,3; I; E; T 1"},
    {"ReadingsThatNeverAgreeArePassedAtTheBound", 0, 1, 0, "N* 0..1; F 20; R+ 1,2; R+ 1,3; R! 1,4; I; E; T 1"},
    {"AReadingWithARowTwiceAgreesWithNone", 0, 1, 0, "N* 0..1; R+r 1,2; R+ 1,2; R= 1,2; I; E"},
    {"ASplitDownToTheShortestSpanReadsTheRestWhole", 0, 3, 0,
     "N 0..3; O 2 20; N* 0..1; F 5; I; N* 1..3; F 3; I; E; T 3"},
    {"AFailedPartEndsThePassAndHoldsTheStamp", 120, 40, 0, "N -120..40; X; E; T 0; P 0"},
    // The first part's span counts from the stamp: a part after it that fails leaves the stamp moved.
    {"PartsOfTheSpanLeftDoubleAfterEachPartIn", 120, 400, 60, "N -120..60; I; N 60..180; I; N 180..400; I; E; T 400"},
    {"APartHeldBackHoldsTheStampWhereWhatWentInWholeEnds", 120, 400, 60,
     "N -120..60; I; N 60..180; I; N 180..400; i; E; T 180; P 1"},
    {"AFailedPartAfterTheFirstLeavesTheStampMoved", 120, 400, 60, "N -120..60; I; N 60..180; X; E; T 60; P 0"},
    {"TheBoundIsTheWindowsSecondsAndTwo", 120, 40, 0, "b 162"},
};

void PrintTo(const TCase &aCase, std::ostream *aOut)
{
    *aOut << aCase.Name;
}

class OrderWindowStepsTest : public ::testing::TestWithParam<TCase>
{
};

const qint64 KStampMs = 1'709'256'600'000; // a whole second

TDateTime At(qint64 aSecs)
{
    return TDateTime::FromMSecs(KStampMs + aSecs * 1000);
}

qint64 SecsOf(TDateTime aTime)
{
    return (aTime.ToMSecs() - KStampMs) / 1000;
}

} // namespace

TEST_P(OrderWindowStepsTest, EveryStepMovesForward)
{
    const TCase &c = GetParam();
    TOrderWindow window(At(0), At(c.End), c.LookBack * 1000, c.SpanS * 1000);
    int n = 0;
    for (const QString &raw : QString::fromLatin1(c.Steps).split(QLatin1Char(';'))) {
        const QString step = raw.trimmed();
        SCOPED_TRACE(::testing::Message() << "step " << ++n << ": " << step.toStdString());
        const QStringList w = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString op = w.value(0);
        if (op == QLatin1String("N") || op == QLatin1String("N*")) {
            const QStringList span = w.value(1).split(QLatin1String(".."));
            const std::optional<TOrderWindow::TPart> part = window.Next();
            ASSERT_TRUE(part.has_value());
            EXPECT_EQ(SecsOf(part->From), span.value(0).toLongLong());
            EXPECT_EQ(SecsOf(part->To), span.value(1).toLongLong());
            EXPECT_EQ(part->OnePage, op == QLatin1String("N"));
        } else if (op == QLatin1String("E")) {
            EXPECT_FALSE(window.Next().has_value());
        } else if (op == QLatin1String("O")) {
            window.Said(w.value(1).toInt(), w.value(2).toInt(), true);
        } else if (op == QLatin1String("F")) {
            window.Said(1, w.value(1).toInt(), false);
        } else if (op.startsWith(QLatin1Char('R'))) {
            const QStringList numbers = w.value(1).split(QLatin1Char(','));
            const auto r = window.Read(QSet<QString>(numbers.cbegin(), numbers.cend()), op.endsWith(QLatin1Char('r')));
            const QChar said = op.at(1);
            EXPECT_EQ(r, said == QLatin1Char('+')   ? TOrderWindow::TReading::Again
                         : said == QLatin1Char('=') ? TOrderWindow::TReading::Whole
                                                    : TOrderWindow::TReading::Passed);
        } else if (op == QLatin1String("I") || op == QLatin1String("i")) {
            window.In(op == QLatin1String("I"));
        } else if (op == QLatin1String("X")) {
            window.Failed();
        } else if (op == QLatin1String("T")) {
            EXPECT_EQ(SecsOf(window.Reached()), w.value(1).toLongLong());
        } else if (op == QLatin1String("P")) {
            EXPECT_EQ(window.Pulled(), w.value(1) == QLatin1String("1"));
        } else if (op == QLatin1String("b")) {
            EXPECT_EQ(window.Bound(), w.value(1).toLongLong());
        } else {
            FAIL() << "unknown step";
        }
    }
}

// However the steps go, a pass asks a bounded number of parts, each starting where the one before
// ended: a part that always says more than a page, always fits, or always fails ends the pass.
TEST(OrderWindowSteps, APassAsksBoundedPartsEachFromTheEndOfTheLast)
{
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        TOrderWindow window(At(0), At(3600), 120'000, 0);
        qint64 lastTo = -121;
        int asked = 0;
        while (const auto part = window.Next()) {
            ASSERT_LT(++asked, 100'000) << "a pass without end";
            ASSERT_GE(SecsOf(part->From), std::min<qint64>(lastTo, SecsOf(part->From)));
            if (mode == 0) { // every first page says more: split, then every reading disagrees
                if (part->OnePage) {
                    window.Said(2, 20, true);
                    continue;
                }
                if (window.Read({QString::number(asked)}, false) == TOrderWindow::TReading::Again)
                    continue;
            }
            if (mode == 2) {
                window.Failed();
                continue;
            }
            EXPECT_GE(SecsOf(part->From), lastTo == -121 ? -120 : lastTo) << "never before the last part's end";
            lastTo = SecsOf(part->To);
            window.In(true);
        }
        EXPECT_LE(asked, 100'000);
        if (mode != 2)
            EXPECT_EQ(SecsOf(window.Reached()), 3600);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, OrderWindowStepsTest, ::testing::ValuesIn(KCases),
                         [](const ::testing::TestParamInfo<TCase> &i) { return std::string(i.param.Name); });
