// The contract both adapters share, through the facade, over a platform client wired to the fake
// platform.
#include "platform/OxaHelperUtil.h"
#include "tests/platform/OxaFakeAdapter.h"

#include <functional>
#include <limits>
#include <unordered_set>
#include <vector>

using namespace vantora;
using namespace platformtest;
using ::testing::_;
using ::testing::Invoke;
using ::testing::Return;

namespace {

// Each test gets its own mock adapter under kind 16. The facade owns it, and the tests reach it
// through wp to set expectations and inspect the client.
struct AdapterTest : PlatformFixture
{
    // Not owned: it points into the adapter handed to TOxaHelper and is valid until the destructor
    // takes that adapter out again.
    TKindAdapter *wp = nullptr;

    AdapterTest()
    {
        auto a = std::make_unique<TKindAdapter>(16, &clock, &ticks);
        // Read before the move on the next line, because a moved-from unique_ptr holds null.
        wp = a.get();
        TOxaHelper::SetAdapter(16, std::move(a));
    }
    // The derived destructor runs before the PlatformFixture part is destroyed, so the facade's
    // global slot is empty by then and the next test starts without a leftover adapter.
    ~AdapterTest() override { TOxaHelper::SetAdapter(16, nullptr); }

    // Initialised from the (empty) configuration and authorised by code exchange.
    void Authorise()
    {
        // A failing ASSERT here returns from this helper alone; the calling test carries on.
        // PlatInit has to come first because GetAuthor returns 0 while there is no client.
        QString erro;
        ASSERT_EQ(TOxaHelper::PlatInit(16, 0, QString(), QString(), erro), 1) << erro.toStdString();
        ASSERT_EQ(TOxaHelper::GetAuthor(16, fake.IssueCode(), erro), 1) << erro.toStdString();
    }
    // A running total, so a test takes it before a step and compares afterwards.
    qsizetype TokenRequests() const { return fake.TokenRequests().size(); }
};

// Milliseconds, as AddMSecs takes them: 48 * KHour is 172,800,000.
constexpr qint64 KHour = 3600 * 1000;

} // namespace

TEST_F(AdapterTest, AShopIsInitialisedAuthorisedSavedFreedAndReloaded)
{
    Authorise();
    QString erro;
    EXPECT_EQ(TOxaHelper::CheckRefresh(16, erro), 1) << erro.toStdString();
    // The one request is the code exchange inside Authorise; CheckRefresh added none.
    EXPECT_EQ(TokenRequests(), 1) << "a fresh token needs no refresh";

    const TOXAToken *token = TOxaHelper::PlatToken(16);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(token->Faccess_token, fake.AccessToken());
    EXPECT_EQ(token->Frefresh_token, fake.RefreshToken());
    EXPECT_EQ(token->Fbusiness_id, wp->Client()->FToken->business_id);
    EXPECT_EQ(TOxaHelper::PlatToken(16), token) << "the kind's token is shared";

    EXPECT_EQ(TOxaHelper::PlatSave(16, erro), 1);
    EXPECT_EQ(TOxaHelper::PlatFree(16, erro), 1);
    // Freeing drops the client but leaves the adapter registered, which is why wp can still be
    // used here.
    EXPECT_EQ(wp->Client(), nullptr);
    // With no client CheckRefresh answers -1, while the other int operations tried without one,
    // PlatFree aside, answer 0. Callers that test for 0 alone would miss it.
    EXPECT_EQ(TOxaHelper::CheckRefresh(16, erro), -1);
    EXPECT_EQ(erro, QStringLiteral("逻辑接口未初始化"));

    // Zero and empty strings hand over no credentials, so the access token found on the new client
    // has to come from what was stored before the free.
    ASSERT_EQ(TOxaHelper::PlatInit(16, 0, QString(), QString(), erro), 1);
    EXPECT_EQ(wp->Client()->FToken->access_token, fake.AccessToken());
    EXPECT_CALL(*wp, GetShopInfo(QStringLiteral("4002"), _)).WillOnce(Return(1));
    EXPECT_EQ(TOxaHelper::GetShopInfo(16, QStringLiteral("4002"), erro), 1) << erro.toStdString();
}

// Authorise is deliberately not called: the adapter is registered but PlatInit never ran, so there
// is no client behind it.
TEST_F(AdapterTest, WithoutAClientEveryOperationSaysSo)
{
    QString erro;
    EXPECT_EQ(TOxaHelper::PlatFree(16, erro), 1) << "nothing to release";
    EXPECT_EQ(TOxaHelper::CheckRefresh(16, erro), -1);
    EXPECT_EQ(erro, QStringLiteral("逻辑接口未初始化"));
    TOXAStoreList stores;
    // The facade has to refuse before it reaches the adapter; a forwarded call would fail this
    // expectation even if the returned value were right.
    EXPECT_CALL(*wp, GetShopStore(_, _, _, _)).Times(0);
    // Cleared because the text expected next is the same one the previous call left behind.
    erro.clear();
    EXPECT_EQ(TOxaHelper::GetShopStore(16, QStringLiteral("m"), QStringLiteral("s"), stores, erro), 0);
    EXPECT_EQ(erro, QStringLiteral("逻辑接口未初始化"));
    erro.clear();
    EXPECT_EQ(TOxaHelper::PlatSave(16, erro), 0);
    EXPECT_EQ(erro, QStringLiteral("逻辑接口未初始化"));
    EXPECT_EQ(TOxaHelper::GetAuthor(16, QStringLiteral("c"), erro), 0);
    EXPECT_EQ(TOxaHelper::PlatAuthorRefresh(16, QStringLiteral("a"), QStringLiteral("r"), erro), 0);
    EXPECT_EQ(erro, QStringLiteral("逻辑接口未初始化"));
    EXPECT_TRUE(TOxaHelper::GetAuthorUrl(16).isEmpty());
    EXPECT_TRUE(TOxaHelper::GetAuthorCallbackUrl(16).isEmpty());
    EXPECT_TRUE(TOxaHelper::GetAuthorTag(16).isEmpty());
    // The shared token and shop objects exist without a client too, so callers get blank fields
    // rather than a null pointer.
    EXPECT_NE(TOxaHelper::PlatToken(16), nullptr);
    EXPECT_TRUE(TOxaHelper::PlatShop(16)->Fmrch_id.isEmpty());
}

// The same refresh token (blanks and letter case aside) within one day of the last refresh needs
// no platform request; otherwise the given tokens are stored and refreshed at the platform.
TEST_F(AdapterTest, PlatAuthorRefreshAsksThePlatformOnlyWhenNeeded)
{
    // How the refresh token passed in relates to the one the client holds: same text in changed
    // letter case, same text padded with blanks, or a different one.
    enum TGiven { SameInOtherLetters, SameWithBlanks, Another };
    struct Case
    {
        const char *What;
        qint64 ClockMs; // clock moved after the exchange
        TGiven Given;
        // Whether the call is expected to reach the platform's token endpoint.
        bool Requested;
    } cases[] = {
        {"3 hours after, same token in other letters with blanks", 3 * KHour, SameInOtherLetters, false},
        {"3 hours before (clock set back)", -3 * KHour, SameInOtherLetters, false},
        {"two days after", 48 * KHour, SameWithBlanks, true},
        {"3 hours after, another refresh token", 3 * KHour, Another, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Every row starts again from noon on 31 January, since the row before moved the clock.
        // The exchange is thus stamped 12:00, and the rows then ask at 15:00, at 09:00 the same
        // day, or at noon on 2 February.
        clock.Set(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        Authorise();
        clock.AddMSecs(c.ClockMs);
        // Copied before the call, because a refresh makes the fake issue a new token and the old
        // one could no longer be compared.
        const QString stored = fake.RefreshToken();
        // Upper case is tried first; if the token is already in upper case that changes nothing,
        // so lower case is taken to get a text that really differs.
        QString other = stored.toUpper();
        if (other == stored)
            other = stored.toLower();
        const QString given =
            c.Given == Another
                ? QStringLiteral("other-refresh-token")
                : QStringLiteral("  ") + (c.Given == SameInOtherLetters ? other : stored) + QStringLiteral(" \t");
        const qsizetype before = TokenRequests();
        QString erro;
        const int r = TOxaHelper::PlatAuthorRefresh(16, QStringLiteral(" ") + fake.AccessToken(), given, erro);
        EXPECT_EQ(TokenRequests() > before, c.Requested);
        // For a foreign refresh token the row settles just whether a request went out; the outcome
        // of that request is left open.
        if (c.Given != Another) {
            EXPECT_EQ(r, 1) << erro.toStdString();
        }
        if (c.Given == SameWithBlanks) {
            EXPECT_NE(fake.RefreshToken(), stored) << "new tokens were issued";
            // The client must hold the newly issued token, or its next refresh would present the
            // replaced one.
            EXPECT_EQ(wp->Client()->FToken->refresh_token, fake.RefreshToken());
        }
    }
}

TEST_F(AdapterTest, PlatAuthorRefreshRefusesBlankTokensAndStoresNothing)
{
    Authorise();
    // Copies taken before the refused calls, to be compared with the client's state afterwards.
    const QString access = wp->Client()->FToken->access_token;
    const QString refresh = wp->Client()->FToken->refresh_token;
    QString erro;
    // One argument is blank per call, so each message is tied to its own parameter. Blanks alone
    // count as empty.
    EXPECT_EQ(TOxaHelper::PlatAuthorRefresh(16, QStringLiteral("   "), QStringLiteral("r"), erro), 0);
    EXPECT_EQ(erro, QStringLiteral("参数AccessToken不能为空"));
    EXPECT_EQ(TOxaHelper::PlatAuthorRefresh(16, QStringLiteral("a"), QStringLiteral(" "), erro), 0);
    EXPECT_EQ(erro, QStringLiteral("参数RefreshToken不能为空"));
    EXPECT_EQ(wp->Client()->FToken->access_token, access);
    EXPECT_EQ(wp->Client()->FToken->refresh_token, refresh);
    // The API object keeps its own copy of the access token, so it is checked as well as FToken;
    // the two must not drift apart.
    EXPECT_EQ(wp->Client()->FApi->FAccessToken, access);
}

TEST_F(AdapterTest, ARejectedTokenMakesTheNextPlatAuthorRefreshAskThePlatform)
{
    Authorise();
    // The mocked operation passes an invalid-token reply to the adapter's own CheckRespondAuthor,
    // so the real handling of error 80001 runs although no shop request is made.
    EXPECT_CALL(*wp, GetShopInfo(_, _)).WillOnce(Invoke([this](const QString &, QString &aErro) {
        wp->CheckRespondAuthor(QStringLiteral(R"({"code":{"errcode":80001,"errmsg":"invalid accesstoken"}})"), aErro);
        return 0;
    }));
    QString erro;
    EXPECT_EQ(TOxaHelper::GetShopInfo(16, QStringLiteral("m"), erro), 0);
    EXPECT_EQ(erro, QStringLiteral("店铺还未授权，请重新登录授权"));

    // The clock has not moved and the tokens are the current ones, a case that normally needs no
    // request. The single extra request is therefore due to the rejection.
    const qsizetype before = TokenRequests();
    EXPECT_EQ(TOxaHelper::PlatAuthorRefresh(16, fake.AccessToken(), fake.RefreshToken(), erro), 1)
        << erro.toStdString();
    EXPECT_EQ(TokenRequests(), before + 1);

    // Any other failure text is the reply's own, and leaves the refresh moment alone.
    const TDateTime moment = wp->Client()->FLastRefreshTokenTime;
    // The whole reply becomes the error text, not just the errmsg inside it.
    EXPECT_TRUE(wp->CheckRespondAuthor(QStringLiteral(R"({"errmsg":"shop closed"})"), erro));
    EXPECT_EQ(erro, QStringLiteral(R"({"errmsg":"shop closed"})"));
    EXPECT_EQ(wp->Client()->FLastRefreshTokenTime, moment);
}

TEST_F(AdapterTest, PlatShopIsTheSharedShopRefreshedFromTheClient)
{
    QString erro;
    // The id is above 2,147,483,647, so it would not survive a signed 32-bit integer on its way to
    // Fmrch_id.
    ASSERT_EQ(TOxaHelper::PlatInit(16, Q_INT64_C(4000000001), QStringLiteral(" acc "), QStringLiteral(" ref "), erro),
              1);
    EXPECT_EQ(wp->Client()->FToken->access_token, QStringLiteral("acc")) << "tokens are trimmed";
    TOXAShop *shop = TOxaHelper::PlatShop(16);
    ASSERT_NE(shop, nullptr);
    shop->Fbranch_no = QStringLiteral("B01"); // the back-office binding is not the adapter's
    // Asking again refills the shared object from the client; Fbranch_no has to outlive that
    // refill.
    shop = TOxaHelper::PlatShop(16);
    EXPECT_EQ(shop->Fplat_id, 16);
    EXPECT_EQ(shop->Fmrch_id, QStringLiteral("4000000001"));
    EXPECT_EQ(shop->Facct_id, QStringLiteral("0"));
    EXPECT_TRUE(shop->Fshop_id.isEmpty());
    EXPECT_TRUE(shop->Fshop_name.isEmpty());
    EXPECT_EQ(shop->Fbranch_no, QStringLiteral("B01"));

    auto info = std::make_unique<TShop>();
    info->shop_id = QStringLiteral("S9");
    info->shop_name = QStringLiteral("店");
    info->shop_phpne = QStringLiteral("0571-1");
    info->shop_address = QStringLiteral("路1号");
    // A character outside the basic plane straddles the cut: it is left out whole.
    info->shop_intro = QString(1899, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    // The client takes ownership. The next PlatShop call copies the details over, so the fields
    // that were empty above are now filled.
    wp->Client()->FShop = std::move(info);
    TOXAShop *again = TOxaHelper::PlatShop(16);
    EXPECT_EQ(again, shop) << "one shop object per kind";
    EXPECT_EQ(again->Fshop_id, QStringLiteral("S9"));
    EXPECT_EQ(again->Flink_tel, QStringLiteral("0571-1"));
    EXPECT_EQ(again->Flink_addr, QStringLiteral("路1号"));
    // The limit is 1900 UTF-16 units. The emoji takes units 1900 and 1901, so a plain cut would
    // leave half a surrogate pair; the text stops at 1899 instead.
    EXPECT_EQ(again->Fshop_intro, QString(1899, QLatin1Char('x')));

    wp->Client()->FShop->shop_intro = QString(2500, QLatin1Char('y'));
    EXPECT_EQ(TOxaHelper::PlatShop(16)->Fshop_intro.size(), 1900);
}

// A token state that did not reach the configuration file is reported, not passed off as saved.
TEST_F(AdapterTest, PlatSaveReportsAFileThatCouldNotBeWritten)
{
    Authorise();
    QFile blocker(dir.File(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString saved = ConfigFileName;
    ConfigFileName = dir.File(QStringLiteral("blocker/KvConfig.ini"));
    QString erro;
    const int r = TOxaHelper::PlatSave(16, erro);
    // Restored before the checks, since ConfigFileName is global and the last save below needs the
    // real path.
    ConfigFileName = saved;
    EXPECT_EQ(r, 0);
    EXPECT_EQ(erro, QStringLiteral("保存授权信息失败"));
    // The failed attempt must not spoil the state in memory: the same tokens can still be saved
    // once the path works.
    EXPECT_EQ(TOxaHelper::PlatSave(16, erro), 1);
}

// Keys kept as numbers must not merge texts that only read alike, nor split a number given both ways.
TEST(PageGuard, AKeyIsMetOnceWhetherGivenAsNumberOrText)
{
    oxa::TPageGuard guard(20);
    // The third argument, 7, is the number of distinct keys CheckComplete will wait for.
    guard.Check(1, 1, 7, 20, 7);
    EXPECT_TRUE(guard.First(qint64(123)));
    EXPECT_FALSE(guard.First(QStringLiteral("123")));
    EXPECT_TRUE(guard.First(QStringLiteral("0123")));
    // Too long for 64 bits, so it cannot be kept as a number, yet it must still be recognised the
    // second time.
    EXPECT_TRUE(guard.First(QStringLiteral("12345678901234567890123")));
    EXPECT_FALSE(guard.First(QStringLiteral("12345678901234567890123")));
    EXPECT_TRUE(guard.First(QStringLiteral("WP123")));
    EXPECT_FALSE(guard.First(QStringLiteral("WP123")));
    EXPECT_TRUE(guard.First(QStringLiteral("WP0123")));
    EXPECT_TRUE(guard.First(QStringLiteral("0")));
    // Six distinct keys so far: 123, 0123, the long one, WP123, WP0123 and 0. The number 0 below
    // repeats the text and adds nothing; -5 is the seventh and completes the window.
    EXPECT_THROW(guard.CheckComplete(), oxa::TFail);
    EXPECT_FALSE(guard.First(qint64(0)));
    EXPECT_TRUE(guard.First(QStringLiteral("-5")));
    EXPECT_NO_THROW(guard.CheckComplete());
}

// A long window's numbers are kept in blocks, merged now and then: a key met again is known
// whichever block holds it, near numbers and far ones alike.
TEST(PageGuard, AKeyOfALongWindowIsMetOnce)
{
    // 7919 shares no factor with 40,000, so i * 7919 % n visits every value below n exactly once
    // in scattered order: 0, 7919, 15838, and at i = 6 it wraps to 7514.
    constexpr int n = 40'000;
    oxa::TPageGuard guard(20);
    guard.Check(1, 1, 2 * n, 20, 20);
    const auto near = [](int i) {
        return QStringLiteral("WP") + QString::number(9'000'000'000'000 + qint64(i) * 7919 % n);
    };
    // Neighbouring values lie about 10^12 apart and run from -2*10^16 to roughly +2*10^16, well
    // inside 64 bits.
    const auto far = [](int i) {
        return qint64(i) * 7919 % n * 1'000'003'000'000 - 20'000'000'000'000'000;
    };
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(guard.First(near(i))) << i;
        ASSERT_TRUE(guard.First(far(i))) << i;
    }
    EXPECT_NO_THROW(guard.CheckComplete());
    for (int i = 0; i < n; i += 7) {
        EXPECT_FALSE(guard.First(near(i))) << i;
        EXPECT_FALSE(guard.First(far(i))) << i;
    }
    // One past a known number is still new. It is also key 80,001 of 80,000, and CheckComplete
    // accepts the surplus.
    EXPECT_TRUE(guard.First(far(0) + 1));
    EXPECT_NO_THROW(guard.CheckComplete());
}

// Whatever the spread of a window's numbers and however its blocks were merged, the guard's set answers
// as a plain set: each number is new once, every later time met, the asked-again ones among new ones too.
// The counts cross many merges of blocks of like size, and blocks whose ranges interleave.
TEST(PageGuard, ManyBlocksAnswerAsAPlainSet)
{
    // A fixed start makes every run draw the same sequence, so a failure can be repeated. It must
    // not be zero, because shifts and XORs would then yield zero for ever.
    quint64 seed = 88172645463325252ull;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    const struct
    {
        const char *What;
        int Count;
        std::function<qint64(int)> Key;
    } spreads[] = {
        {"ascending run", 1024 * 23 + 17,
         [](int i) {
             return qint64(i);
         }},
        {"descending run", 1024 * 16,
         [](int i) {
             return 5'000'000'000 - i;
         }},
        {"interleaved halves", 1024 * 21 + 1,
         [](int i) {
             // Odd steps climb from 1 to 21,503 while even steps fall from 100,000 to 78,496, so
             // arrivals alternate between two ranges that never meet.
             return i % 2 ? qint64(i) : 100'000 - qint64(i);
         }},
        {"random 64 bits", 1024 * 19 + 1023,
         [&](int) {
             return qint64(next());
         }},
        {"extremes and near them", 1024 * 9 + 3,
         [](int i) {
             // Gives min, max, min + 1, max - 1 and so on, moving inwards so that nothing
             // overflows; differences between such keys would.
             return i % 2 ? std::numeric_limits<qint64>::max() - i / 2 : std::numeric_limits<qint64>::min() + i / 2;
         }},
        {"many repeats", 1024 * 33,
         [&](int) {
             // Values from -2500 to 2499, so 33,792 draws must repeat often. The cast comes before
             // the subtraction to keep it signed.
             return qint64(next() % 5000) - 2500;
         }},
    };
    for (const auto &spread : spreads) {
        SCOPED_TRACE(spread.What);
        oxa::TSeenIds seen;
        std::unordered_set<qint64> plain;
        std::vector<qint64> keys;
        for (int i = 0; i < spread.Count; ++i) {
            const qint64 k = spread.Key(i);
            // Stored before the random pick below, so the modulus is never zero; at i = 0 the pick
            // is k itself, already inserted by then.
            keys.push_back(k);
            ASSERT_EQ(seen.Insert(k), plain.insert(k).second) << i << " " << k;
            if (i % 7 == 0) // one met before, asked among the new ones
                ASSERT_FALSE(seen.Insert(keys[size_t(next() % keys.size())])) << i;
        }
        for (size_t i = 0; i < keys.size(); ++i)
            ASSERT_FALSE(seen.Insert(keys[i])) << i << " " << keys[i];
        // New numbers after all those repeats. The plain set still decides the expected answer, as
        // a random number may have occurred before.
        for (int i = 0; i < 2000; ++i) {
            const qint64 k = qint64(next());
            ASSERT_EQ(seen.Insert(k), plain.insert(k).second) << k;
        }
        EXPECT_EQ(seen.Size(), qsizetype(plain.size())) << "every number kept once";
    }
}
