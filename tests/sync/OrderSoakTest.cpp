// A seeded soak of the worker: 1,000 passes a kind over a platform whose list misbehaves as real
// ones do. Between passes the platform's time moves a few seconds, or hours (the PC was off);
// orders come in, alone or 50 in one second, and finish. Mixed in from the seed: an order that
// changes while its window is read, ties coming in another order on each page (SQL paging by a
// key that is not unique), totals that count the page's rows only, none, or 25 more than the list
// gives, the PC's clock an hour off, a platform node whose clock runs 5 minutes ahead, replies
// without a Date or with one that does not read, and refund lists that fail at every request.
// At the end, the faults stopped, every order is stored once in its latest state, every finished
// one is at the till once, and no pass went on without end: the fake answers no request of a pass
// past a bound, so such a pass fails the test instead of hanging it.
//
// VANTORA_SOAK_SEED picks the seed (default 1); a failure names it, the pass and the order.
#include "tests/sync/OrderListFake.h"

#include <QMap>
#include <algorithm>
#include <random>

using namespace vantora;
using namespace synctest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;

#define S(x) QStringLiteral(x)

namespace {

constexpr int KPasses = 1000;
// No pass of the soak needs a tenth of this many list requests; one that reaches it would not end.
constexpr int KListBound = 1000;
constexpr int KRequestBound = 4000; // every request of a pass, details and refunds too

quint64 SoakSeed()
{
    bool ok = false;
    const quint64 seed = qEnvironmentVariable("VANTORA_SOAK_SEED").toULongLong(&ok);
    return ok ? seed : 1;
}

// What a list's total says.
enum class TTotal { True, PageRows, Zero, TwentyFiveMore };
const char *TotalName(TTotal aTotal)
{
    switch (aTotal) {
    case TTotal::True:
        return "true";
    case TTotal::PageRows:
        return "page rows";
    case TTotal::Zero:
        return "0";
    case TTotal::TwentyFiveMore:
        return "+25";
    }
    return "?";
}

// The Date header of the platform's replies.
enum class TDate { Platform, NodeAhead, None, Unreadable };
const char *DateName(TDate aDate)
{
    switch (aDate) {
    case TDate::Platform:
        return "platform";
    case TDate::NodeAhead:
        return "node 5 min ahead";
    case TDate::None:
        return "none";
    case TDate::Unreadable:
        return "unreadable";
    }
    return "?";
}

struct OrderSoakTest : OrderListFake, ::testing::WithParamInterface<int>
{
    const quint64 seed = SoakSeed();
    std::mt19937_64 rng{seed * 1'000'003 + quint64(GetParam())};
    std::mt19937_64 listRng{seed * 7'919 + quint64(GetParam())}; // the list's own draws, on the server's thread
    testsupport::FakeClock platform{At(9, 30, 0)};
    qint64 pcOffsetSecs = 0;

    // The faults of the pass in progress.
    TTotal lie = TTotal::True;
    int liePasses = 0; // passes the lie goes on
    TDate date = TDate::Platform;
    int datePasses = 0;
    int refundFailPasses = 0;
    bool shift = false; // an order of the window changes once a page of it is answered
    // What the pass in progress asked.
    int passLists = 0, passRequests = 0;
    bool overBound = false;
    QStringList windows; // the list requests of the pass: "from - to p<page>"
    // The soak's record.
    int pass = 0;
    QStringList passLog;         // per pass: what it met
    QList<QDateTime> stamps;     // per pass: the stamp after it
    QList<QDateTime> nows;       // per pass: the platform's time after it
    QHash<QString, int> changed; // per order: the pass its last change came in
    int nextNo = 100'000;

    OrderSoakTest()
        : OrderListFake(GetParam())
    {
        wholeRows = true;
        fake.Server().SetRecordRequests(false);
        bo.SetRecordBatches(false);
        ServeSoak();
        ServeDates();
        PullThisKind();
        AppVar->PullOrderFlag.SetValue(1);
        AppVar->PullOrderWaitTime.SetValue(0);
        AppVar->IsAutoSendOrderToSoft.SetValue(true);
        clock.Set(platform.Now());
        QString erro;
        EXPECT_TRUE(AppDM->SetTransDate(erro, kind, mrch, shop, S("ecp_t_order"), T(platform.Now().addSecs(-60))))
            << erro.toStdString();
    }
    ~OrderSoakTest() override
    {
        app.reset(); // the worker ends before the platform's clock goes
        fake.Server().SetDate(nullptr);
    }

    int Below(int aBound) { return int(std::uniform_int_distribution<int>(0, aBound - 1)(rng)); }
    bool Chance(double aP) { return std::uniform_real_distribution<double>(0, 1)(rng) < aP; }

    // The replies' Date as the pass has it (an unreadable one is set per reply).
    void ServeDates()
    {
        if (date == TDate::None) {
            fake.Server().SetDate(nullptr);
            return;
        }
        const qint64 aheadMs = date == TDate::NodeAhead ? 300'000 : 0;
        fake.Server().SetDate([this, aheadMs] { return platform.Now().addMSecs(aheadMs); });
    }
    // The reply of a request of the pass, with its Date as the pass has it; an error past the bound.
    testsupport::TScriptedReply Reply(testsupport::TScriptedReply aReply)
    {
        if (++passRequests > KRequestBound)
            overBound = true;
        if (overBound)
            aReply = FakePlatform::Status500();
        if (date == TDate::Unreadable)
            aReply.Headers.append(qMakePair(QByteArray("Date"), QByteArray("Fri, 1 Mar 2024 9h30")));
        return aReply;
    }

    // The order list by time of change, ties in another order at every request, its total as the
    // pass lies; the order details; the refund list, empty or failing.
    void ServeSoak()
    {
        auto &server = fake.Server();
        const auto list = [this](const TRecordedRequest &aReq) {
            const QJsonObject body = Body(aReq);
            const int page = body.value(QLatin1String(wp ? "page_no" : "pageNum")).toInt();
            const auto [from, to] = Window(body);
            if (windows.size() < 12)
                windows.append(from.toString(KStampForm) + S(" - ") + to.toString(KStampForm) + S(" p") +
                               QString::number(page));
            if (++passLists > KListBound)
                overBound = true;
            if (overBound)
                return Reply(FakePlatform::Status500());
            const QDateTime now = platform.Now();
            QList<TOrd *> in;
            for (TOrd &o : orders)
                if (o.Changed >= from && o.Changed <= to && o.Changed <= now)
                    in.append(&o);
            std::shuffle(in.begin(), in.end(), listRng);
            std::stable_sort(in.begin(), in.end(),
                             [](const TOrd *a, const TOrd *b) { return a->Changed < b->Changed; });
            QList<QByteArray> rows;
            for (qsizetype i = qsizetype(page - 1) * 20; i >= 0 && i < std::min<qsizetype>(in.size(), page * 20); ++i)
                rows.append(Order(*in[i]));
            const int told = lie == TTotal::True       ? int(in.size())
                             : lie == TTotal::PageRows ? int(rows.size())
                             : lie == TTotal::Zero     ? 0
                                                       : int(in.size()) + 25;
            const testsupport::TScriptedReply reply =
                wp ? FakePlatform::WPPage(told, page, rows, 20)
                   : FakePlatform::Envelope("{\"totalCount\":" + QByteArray::number(told) +
                                            ",\"pageSize\":20,\"pageNum\":" + QByteArray::number(page) +
                                            ",\"pageList\":[" + rows.join(',') + "]}");
            if (shift && !in.isEmpty()) {
                // One of the window's orders changes again a few seconds on: those after it move up a place.
                shift = false;
                TOrd &o = *in[qsizetype(listRng() % quint64(in.size()))];
                const int secs = 1 + int(listRng() % 10);
                platform.AddMSecs(1000 * secs);
                clock.AddMSecs(1000 * secs);
                o.Changed = platform.Now();
                o.Finished = o.Finished || listRng() % 2 == 0;
                changed[o.No] = pass;
            }
            return Reply(reply);
        };
        const auto one = [this](const QString &aNo) {
            const TOrd *o = Find(aNo);
            return Reply(o ? FakePlatform::Envelope(Order(*o)) : FakePlatform::Status500());
        };
        const auto refunds = [this](const TRecordedRequest &) {
            if (refundFailPasses > 0)
                return Reply(FakePlatform::Error(1042, "api unauthorized"));
            return Reply(
                wp ? FakePlatform::WPPage(0, 1, {}, 20)
                   : FakePlatform::Envelope("{\"totalCount\":0,\"pageSize\":20,\"pageNum\":1,\"pageList\":[]}"));
        };
        if (wp) {
            server.On(FakePlatform::ApiPath(S("wangpu/Order/FullInfoGetPaging")), list);
            server.On(FakePlatform::ApiPath(S("wangpu/Order/FullInfoGetHighly")), [one](const TRecordedRequest &r) {
                return one(Body(r).value(QLatin1String("order_no")).toString());
            });
            server.On(FakePlatform::ApiPath(S("wangpu/returnorder/GetPaging")), refunds);
            return;
        }
        server.On(FakePlatform::ApiPath(S("ec/order/queryOrderList")), list);
        server.On(FakePlatform::ApiPath(S("ec/order/queryOrderDetail")), [one](const TRecordedRequest &r) {
            return one(QString::number(Body(r).value(QLatin1String("orderNo")).toInteger()));
        });
        server.On(FakePlatform::ApiPath(S("ec/rights/searchRightsOrderList")), refunds);
    }

    // A whole second in (aAfter, the platform's now].
    QDateTime SecondSince(const QDateTime &aAfter)
    {
        const qint64 span = std::max<qint64>(1, aAfter.secsTo(platform.Now()));
        return aAfter.addSecs(1 + Below(int(std::min<qint64>(span, 1 << 30))));
    }
    void NewOrder(const QDateTime &aAt)
    {
        const QString no = QString::number(nextNo++);
        orders.append({no, aAt, Chance(0.3)});
        changed[no] = pass;
    }
    // The platform's time moves on by aSecs; orders come in and finish meanwhile.
    void Time(int aSecs, int aNewOrders, int aFinishing, QStringList &aMet)
    {
        const QDateTime before = platform.Now();
        platform.AddMSecs(qint64(aSecs) * 1000);
        for (int i = 0; i < aNewOrders; ++i)
            NewOrder(SecondSince(before));
        if (Chance(0.004)) {
            aMet.append(S("50 orders in one second"));
            const QDateTime at = SecondSince(before);
            for (int i = 0; i < 50; ++i)
                NewOrder(at);
        }
        for (int i = 0; i < aFinishing && !orders.isEmpty(); ++i) {
            TOrd &o = orders[Below(int(orders.size()))];
            if (o.Finished || o.Changed >= platform.Now())
                continue;
            o.Changed = SecondSince(std::max(o.Changed, before));
            o.Finished = true;
            changed[o.No] = pass;
        }
    }
    // The faults and the time of the next pass, drawn from the seed.
    QString Draw()
    {
        QStringList met;
        if (Chance(0.01)) {
            const int hours = 1 + Below(10);
            met.append(S("stop of %1 h").arg(hours));
            Time(hours * 3600, 5 + Below(20), 10, met);
        } else {
            Time(1 + Below(40), Chance(0.35) ? 1 + Below(2) : 0, Chance(0.3) ? 1 : 0, met);
        }
        if (pcOffsetSecs == 0 && Chance(0.01))
            pcOffsetSecs = Chance(0.5) ? 3600 : -3600;
        else if (pcOffsetSecs != 0 && Chance(0.05))
            pcOffsetSecs = 0;
        clock.Set(platform.Now().addSecs(pcOffsetSecs));
        if (pcOffsetSecs != 0)
            met.append(S("PC %1 h").arg(pcOffsetSecs > 0 ? S("+1") : S("-1")));
        if (liePasses > 0 && --liePasses == 0)
            lie = TTotal::True;
        if (lie == TTotal::True && Chance(0.02)) {
            lie = TTotal(1 + Below(3));
            liePasses = 1 + Below(20);
        }
        if (lie != TTotal::True)
            met.append(S("total ") + QLatin1String(TotalName(lie)));
        if (datePasses > 0 && --datePasses == 0)
            date = TDate::Platform;
        if (date == TDate::Platform && Chance(0.06)) {
            date = TDate(1 + Below(3));
            datePasses = 1 + Below(3);
        }
        // A node ahead while the PC runs ahead too leaves no clock that tells the platform's time
        // where no row shows one: the client can only trust one of them at a time.
        if (date == TDate::NodeAhead && pcOffsetSecs > 0)
            date = TDate::Platform;
        if (date != TDate::Platform)
            met.append(S("Date ") + QLatin1String(DateName(date)));
        ServeDates();
        if (refundFailPasses > 0)
            --refundFailPasses;
        else if (Chance(0.02))
            refundFailPasses = 1 + Below(50);
        if (refundFailPasses > 0)
            met.append(S("refunds fail"));
        shift = Chance(0.08);
        if (shift)
            met.append(S("list shift"));
        return met.join(S(", "));
    }

    QDateTime Stamp()
    {
        QString erro;
        return AppDM->GetTransDate(erro, kind, mrch, shop, S("ecp_t_order")).ToQDateTime();
    }
    // One pass of the worker; false when it did not end by itself.
    bool RunPass(const QString &aMet)
    {
        passLists = passRequests = 0;
        windows.clear();
        const QDateTime before = Stamp();
        pause.Pass();
        const QDateTime after = Stamp();
        stamps.append(after);
        nows.append(platform.Now());
        passLog.append(S("pass %1 at %2 (stamp %3 -> %4): %5")
                           .arg(pass)
                           .arg(platform.Now().toString(KStampForm), before.toString(KStampForm),
                                after.toString(KStampForm), aMet.isEmpty() ? S("-") : aMet));
        return !overBound;
    }

    QString Seed() const { return S("VANTORA_SOAK_SEED=%1, %2").arg(seed).arg(QString::fromStdString(KindName(kind))); }
    // What a pass and the one before it met.
    QString AroundPass(int aPass) const
    {
        QStringList around;
        for (int p = aPass - 1; p <= aPass; ++p)
            if (p >= 0 && p < passLog.size())
                around.append(S("    ") + passLog[p]);
        return around.join(S("\n"));
    }
    // How the stamp went past an order changed at aAt in pass aPass, with what the passes met.
    QString HowPassed(const QDateTime &aAt, int aPass) const
    {
        const QDateTime beyond = aAt.addSecs(TAppHelper::PullLookBackSecs);
        const auto ahead = [this](qsizetype p) {
            return stamps[p] > nows[p];
        };
        if (aPass > 0 && aPass <= stamps.size() && stamps[aPass - 1] > beyond) {
            qsizetype since = aPass - 1;
            while (since > 0 && ahead(since - 1))
                --since;
            if (ahead(since))
                return S("the stamp stood past it already, ahead of the platform's time since pass %1:\n%2")
                    .arg(since)
                    .arg(AroundPass(int(since)));
            return S("the stamp stood past it already");
        }
        for (qsizetype p = std::max(aPass, 0); p < stamps.size(); ++p)
            if (stamps[p] > beyond)
                return S("the stamp passed it at pass %1:\n%2").arg(p).arg(AroundPass(int(p)));
        return S("the stamp never passed it");
    }

    // Every order once in its latest state, every finished one at the till once, no other order;
    // aCauses counts the wrong ones by how the stamp went past them and what that pass met.
    QStringList Faults(QMap<QString, int> &aCauses)
    {
        QHash<QString, QStringList> heads;
        for (const QString &row : Stored())
            heads[row.section(QLatin1Char('|'), 0, 0)].append(row.section(QLatin1Char('|'), 1));
        QHash<QString, int> takes;
        for (const QString &no : Rows(S("select order_no from bo_sale_take")))
            ++takes[no];
        QStringList faults;
        QSet<QString> known;
        for (const TOrd &o : orders) {
            known.insert(o.No);
            const QString want = o.Finished ? S("2|XS") + o.No : S("1|");
            const QStringList got = heads.value(o.No);
            const int till = takes.value(o.No);
            QString fault;
            if (got.isEmpty())
                fault = S("not stored");
            else if (got.size() > 1)
                fault = S("stored %1 times").arg(got.size());
            else if (got.first() != want)
                fault = S("stored as \"%1\", not \"%2\"").arg(got.first(), want);
            else if (till != (o.Finished ? 1 : 0))
                fault = S("at the till %1 times").arg(till);
            if (fault.isEmpty())
                continue;
            const int at = changed.value(o.No);
            const QString how = HowPassed(o.Changed, at);
            ++aCauses[how.section(QLatin1Char('\n'), 0, 0).chopped(how.contains(QLatin1Char('\n')) ? 1 : 0) + S(" (") +
                      how.section(QLatin1Char('\n'), -1).section(S("): "), 1) + S(")")];
            faults.append(S("order %1 (%2, last changed %3 in pass %4): %5; %6")
                              .arg(o.No, o.Finished ? S("finished") : S("in trade"), o.Changed.toString(KStampForm))
                              .arg(at)
                              .arg(fault, how));
        }
        for (auto it = heads.cbegin(); it != heads.cend(); ++it)
            if (!known.contains(it.key()))
                faults.append(S("order %1 stored, the platform has none").arg(it.key()));
        return faults;
    }
};

} // namespace

TEST_P(OrderSoakTest, EveryPassEndsAndEveryOrderIsStoredOnceAndAtTheTillOnce)
{
    // The soak's thousands of lines stay out of the test's output.
    struct TQuiet
    {
        const bool Detail = DetailLogSwitch.exchange(false);
        ~TQuiet() { DetailLogSwitch = Detail; }
    } quiet;
    QString erro;
    ASSERT_TRUE(app->Start(erro)) << erro.toStdString();
    bool ended = true;
    for (pass = 0; pass < KPasses && ended; ++pass)
        ended = RunPass(Draw());
    if (!ended) {
        FAIL() << Seed().toStdString() << ": pass " << pass - 1 << " did not end (" << KListBound
               << " list requests or " << KRequestBound << " requests); its first list requests:\n  "
               << windows.join(S("\n  ")).toStdString() << "\n"
               << AroundPass(pass - 1).toStdString();
    }
    // The faults stop; a few passes read what changed last.
    lie = TTotal::True;
    date = TDate::Platform;
    ServeDates();
    refundFailPasses = 0;
    shift = false;
    pcOffsetSecs = 0;
    for (int i = 0; i < 12 && ended; ++i, ++pass) {
        platform.AddMSecs(30'000);
        clock.Set(platform.Now());
        ended = RunPass(S("settling"));
    }
    EXPECT_TRUE(ended) << Seed().toStdString() << ": a settling pass did not end";
    QMap<QString, int> causes;
    const QStringList faults = Faults(causes);
    QStringList byCause;
    for (auto it = causes.cbegin(); it != causes.cend(); ++it)
        byCause.append(S("  %1 orders: %2").arg(it.value()).arg(it.key()));
    EXPECT_TRUE(faults.isEmpty()) << Seed().toStdString() << ": " << faults.size() << " of " << orders.size()
                                  << " orders wrong after " << KPasses << " passes, by cause:\n"
                                  << byCause.join(S("\n")).toStdString() << "\nthe first of them:\n"
                                  << faults.mid(0, 8).join(S("\n")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrderSoakTest, ::testing::Values(int(TOxaHelper::PlatEC), int(TOxaHelper::PlatWP)),
                         [](const ::testing::TestParamInfo<int> &i) { return KindName(i.param); });
