/*
 * Drives TWMHelper against a scripted fake platform, a settable wall clock and a settable tick
 * counter, so token ageing and failed replies can be produced on demand. Tokens come in through
 * GetAuthor or ReadConfig, are renewed by TokenRefresh or CheckTokenRefresh, and go to the ini
 * file through a refresh or SaveConfig. The tests compare three copies of that state: FToken, the
 * FApi fields used for calls, and the stored keys. JudgeRespond, which sorts replies into result
 * codes, is checked both on literal texts and on replies fetched through the fake.
 */
#include "foundation/JSONHelperUtil.h"
#include "foundation/LoggerUtil.h"
#include "os/DataProtect.h"
#include "tests/platform/PlatformFixture.h"

#include <QDirIterator>
#include <QFile>

using namespace vantora;
using namespace platformtest;
using testsupport::FakePlatform;
using testsupport::TScriptedReply;

namespace {

using HelperFixture = PlatformFixture;

// Stored keys carry the platform id as a suffix: P("access_token") gives "access_token16". Ids 16
// and 17 can therefore share one section without overwriting each other.
QString P(const char *aName, int aPlatId = 16)
{
    return QString::fromLatin1(aName) + QString::number(aPlatId);
}

} // namespace

// Follows one shop through the whole life of its tokens: code exchange, refresh, save, and a
// second helper that starts from the file alone. Each stage relies on the one before, so the calls
// that change state are asserted rather than expected.
TEST_F(HelperFixture, ShopIsAuthorisedRefreshedSavedAndReloaded)
{
    auto h = NewHelper();
    QString erro;
    ASSERT_TRUE(h->GetAuthor(fake.IssueCode(), erro)) << erro.toStdString();
    const QString firstAccess = fake.AccessToken();
    EXPECT_EQ(h->FToken->access_token, firstAccess);
    EXPECT_EQ(h->FApi->FAccessToken, firstAccess);
    EXPECT_EQ(h->FToken->business_id, 4002);
    // The exchange stamps two moments, one from the wall clock and one from the tick counter.
    // CheckTokenRefresh later measures the token's age against both.
    EXPECT_EQ(h->FLastRefreshTokenTime, TDateTime::FromQDateTime(clock.Now()));
    EXPECT_EQ(h->FLastRefreshTokenTime2, ticks.TickCountMs());
    // On success erro is not an error text but a JSON record of the new token state. The business
    // id is a quoted string there, although FToken holds it as the number 4002.
    EXPECT_EQ(erro, QStringLiteral("{\"plat_id\":16,\"business_id\":\"4002\",\"access_token\":\"") + firstAccess +
                        QStringLiteral("\",\"refresh_token\":\"") + fake.RefreshToken() +
                        QStringLiteral("\",\"refresh_token_expires_in\":604800}"));
    EXPECT_TRUE(Ini(TWMHelper::ConfigSect, P("access_token")).isEmpty()) << "the exchange itself stores nothing";

    // Both clocks move 3,000,000 ms, which is 50 minutes. The refresh is then stored as 12:50:00,
    // which the check on refresh_token_time below expects.
    clock.AddMSecs(3'000'000);
    ticks.Add(3'000'000);
    ASSERT_TRUE(h->TokenRefresh(erro)) << erro.toStdString();
    EXPECT_NE(fake.AccessToken(), firstAccess);
    EXPECT_EQ(h->FApi->FAccessToken, fake.AccessToken());
    EXPECT_EQ(h->FApi->FRefreshToken, fake.RefreshToken());

    // The refresh stored the state; tokens are not in the clear in the file.
    const QString stored = Ini(TWMHelper::ConfigSect, P("access_token"));
    EXPECT_TRUE(os::DataProtector::IsProtectedText(stored)) << stored.toStdString();
    // The raw file is searched as well as the single key, so a token or the client secret written
    // under some other key would also be caught.
    const QString file = dir.ReadFile(ConfigFileName);
    EXPECT_FALSE(file.contains(fake.AccessToken()));
    EXPECT_FALSE(file.contains(fake.RefreshToken()));
    EXPECT_FALSE(file.contains(KClientSecret));
    EXPECT_EQ(Ini(TWMHelper::ConfigSect, P("refresh_token_time")), QStringLiteral("2024-01-31 12:50:00"));

    auto again = NewHelper();
    // A zero id with empty tokens makes ReadConfig take its values from the file, so whatever the
    // new helper holds was really stored.
    again->ReadConfig(0, QString(), QString());
    EXPECT_EQ(again->FToken->access_token, fake.AccessToken());
    EXPECT_EQ(again->FApi->FRefreshToken, fake.RefreshToken());
    EXPECT_EQ(again->FToken->business_id, 4002);
    EXPECT_EQ(again->FToken->refresh_token_expires_in, 604800);
    EXPECT_EQ(again->FLastRefreshTokenTime, h->FLastRefreshTokenTime);
    EXPECT_EQ(again->FLastRefreshTokenTime2, h->FLastRefreshTokenTime2);
    // The reloaded helper can refresh again with what it read.
    ASSERT_TRUE(again->TokenRefresh(erro)) << erro.toStdString();
    EXPECT_EQ(again->FApi->FAccessToken, fake.AccessToken());
}

// JudgeRespond is static and needs no helper, so this test runs without the fixture. The result is
// 1 for a payload, 0 for success without data, -1 for a failed call or a platform error, and -2
// for text that does not parse.
TEST(WMReplyJudgement, TransportEnvelopeAndPayload)
{
    const struct
    {
        // False stands for a call that failed in transport. The reply is then the locally made
        // JSON, spelled "errorcode", and is quoted whole after the prefix. Platform envelopes
        // spell it "errcode", which may be a number or a string: 0 and "0" both mean success. A
        // platform error is shown as message[code], for instance "invalid accesstoken[40001]".
        bool called;
        const char *reply;
        int result;
        const char *text;
        const char *data;
    } cases[] = {
        {false, "{\"code\":{\"errorcode\":-1,\"errmsg\":\"网络错误\"}}", -1,
         "请求失败，{\"code\":{\"errorcode\":-1,\"errmsg\":\"网络错误\"}}", ""},
        {true, "{\"code\":{\"errcode\":40001,\"errmsg\":\"invalid accesstoken\"},\"data\":null}", -1,
         "invalid accesstoken[40001]", ""},
        {true, "{\"code\":{\"errcode\":\"0\",\"errmsg\":\"success\"},\"data\":null}", 0, "请求返回数据为空", ""},
        {true, "{\"code\":{\"errcode\":0,\"errmsg\":\"success\"}}", 0, "请求返回数据为空", ""},
        {true, "{\"code\":{\"errcode\":0,\"errmsg\":\"success\"},\"data\":{\"a\":[1,2]}}", 1, "", "{\"a\":[1,2]}"},
    };
    for (const auto &c : cases) {
        QString data, erro;
        EXPECT_EQ(TWMHelper::JudgeRespond(c.called, QString::fromUtf8(c.reply), data, erro), c.result) << c.reply;
        EXPECT_EQ(erro, QString::fromUtf8(c.text)) << c.reply;
        EXPECT_EQ(data, QString::fromUtf8(c.data)) << c.reply;
    }
    QString data, erro;
    // For unparsable text only the code and the presence of a message are fixed; the wording is
    // left open.
    EXPECT_EQ(TWMHelper::JudgeRespond(true, QStringLiteral("<html>"), data, erro), -2);
    EXPECT_FALSE(erro.isEmpty());
}

// Runs the same judgement on what WP_Shop_Get really returns, so the pairing of its bool with its
// reply text is tested too. A 500 status and a cut reply must both arrive as a failed call, not as
// a parse error.
TEST_F(HelperFixture, JudgementOfRealRepliesFromTheFake)
{
    auto h = Authorised();
    const QString path = QStringLiteral("wangpu/Shop/Get");
    const struct
    {
        TScriptedReply reply;
        int result;
        // Only the start of the text is compared, because the errmsg of a transport failure goes
        // on with details that this test does not fix.
        const char *head;
    } cases[] = {
        {FakePlatform::Envelope("{\"shop_id\":\"1\"}"), 1, ""},
        {FakePlatform::NullData(), 0, "请求返回数据为空"},
        {FakePlatform::Error(80001001, "token expired"), -1, "token expired[80001001]"},
        {FakePlatform::Status500(), -1, "请求失败，{\"code\":{\"errorcode\":-1,\"errmsg\":\""},
        {FakePlatform::Cut(), -1, "请求失败，{\"code\":{\"errorcode\":-1,\"errmsg\":\""},
        {FakePlatform::NotJson(), -2, ""},
    };
    for (const auto &c : cases) {
        fake.OnApi(path, c.reply);
        QString res, data, erro;
        const bool called = h->FApi->WP_Shop_Get(res, TWMParam_WP_Shop_Get(true));
        EXPECT_EQ(TWMHelper::JudgeRespond(called, res, data, erro), c.result) << res.toStdString();
        if (c.result == 1)
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        else
            EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.head))) << erro.toStdString();
        // The text may end up in front of a user, so the access token used for the call must not
        // appear in it.
        EXPECT_FALSE(erro.contains(h->FApi->FAccessToken)) << erro.toStdString();
    }
}

// A failed exchange must be all or nothing: the old access token stays in both FToken and FApi,
// and the refresh moment is not touched. Otherwise a mistyped or expired code would cost a shop
// its working authorisation.
TEST_F(HelperFixture, CodeExchangeFailuresLeaveTheTokenStateAsItWas)
{
    auto h = Authorised();
    const QString access = h->FToken->access_token;
    const TDateTime when = h->FLastRefreshTokenTime;
    const struct
    {
        // The replies fail at different depths: an object without an access token, one with an
        // empty access token beside a refresh token, text that is not JSON, valid JSON that is an
        // array, and an HTTP error. The first two report a missing token, the others a failed
        // request.
        QList<TScriptedReply> replies;
        const char *head;
    } cases[] = {
        {{TScriptedReply::Json("{\"error\":\"invalid_grant\"}")}, "抱歉，未取到授权TOKEN值！"},
        {{TScriptedReply::Json("{\"access_token\":\"\",\"refresh_token\":\"RTX-123456\"}")},
         "抱歉，未取到授权TOKEN值！"},
        {{FakePlatform::NotJson()}, "授权请求失败："},
        {{TScriptedReply::Json("[1,2]")}, "授权请求失败："},
        {{FakePlatform::Status500()}, "授权请求失败：{\"code\":{\"errorcode\":-1"},
    };
    // Without this second, a failed exchange that wrongly stamped the current time would store the
    // same moment and go unnoticed.
    clock.AddMSecs(1000);
    for (const auto &c : cases) {
        fake.ScriptToken(c.replies);
        QString erro;
        EXPECT_FALSE(h->GetAuthor(QStringLiteral("CODEXYZ-42"), erro));
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.head))) << erro.toStdString();
        EXPECT_FALSE(erro.contains(QStringLiteral("CODEXYZ-42")));
        EXPECT_EQ(h->FToken->access_token, access);
        EXPECT_EQ(h->FApi->FAccessToken, access);
        EXPECT_EQ(h->FLastRefreshTokenTime, when);
    }
    fake.ScriptToken({});
    QString erro;
    // An empty code must be turned down before anything is sent, hence the comparison of request
    // counts around the call.
    const int before = fake.TokenRequests().size();
    EXPECT_FALSE(h->GetAuthor(QString(), erro));
    EXPECT_EQ(erro, QStringLiteral("授权请求失败：") + TWMApi::MakeErrorJSON(-1, QStringLiteral("用户还未登录授权")));
    EXPECT_EQ(fake.TokenRequests().size(), before);
}

// A refresh that fails must leave both tokens usable for the next attempt. After a success that
// brings no new refresh token, the old one has to survive in FToken and in FApi, since losing it
// would force a new authorisation.
TEST_F(HelperFixture, RefreshFailuresKeepTheTokensAndAMissingRefreshTokenKeepsTheOldOne)
{
    auto h = Authorised();
    const QString access = h->FToken->access_token, refresh = h->FToken->refresh_token;
    const struct
    {
        TScriptedReply reply;
        const char *head;
    } cases[] = {
        {TScriptedReply::Json("{\"error\":\"invalid_grant\"}"), "授权刷新未取到TOKEN"},
        {FakePlatform::NotJson(), "授权刷新出错："},
        {FakePlatform::Cut(), "{\"code\":{\"errorcode\":-1"},
    };
    for (const auto &c : cases) {
        fake.ScriptToken({c.reply});
        QString erro;
        EXPECT_FALSE(h->TokenRefresh(erro));
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.head))) << erro.toStdString();
        EXPECT_EQ(h->FToken->access_token, access);
        EXPECT_EQ(h->FToken->refresh_token, refresh);
        EXPECT_EQ(h->FApi->FRefreshToken, refresh);
    }
    // Drops the scripted replies so that the fake answers the next refresh itself, with a new
    // access token.
    fake.ScriptToken({});
    fake.SetRefreshKeepsRefreshToken(true);
    QString erro;
    ASSERT_TRUE(h->TokenRefresh(erro)) << erro.toStdString();
    EXPECT_NE(h->FToken->access_token, access);
    EXPECT_EQ(h->FToken->refresh_token, refresh);
    EXPECT_EQ(h->FApi->FRefreshToken, refresh);
}

// Checks when CheckTokenRefresh sends a request and when it just returns true. Either clock alone
// can declare the token stale, so a changed wall clock or a halted tick counter does not hide its
// age.
TEST_F(HelperFixture, CheckTokenRefreshRefreshesOnlyWhenTheTokenIsNoLongerFresh)
{
    QString erro;
    auto none = NewHelper();
    // An access token without a refresh token counts as not authorised. The call fails locally and
    // no token request goes out.
    none->FToken->access_token = QStringLiteral("only-access");
    EXPECT_FALSE(none->CheckTokenRefresh(erro));
    EXPECT_EQ(erro, QStringLiteral("微盟未授权"));
    EXPECT_TRUE(fake.TokenRequests().isEmpty());

    auto h = Authorised(); // expires_in 7200: fresh for 6600 s
    const int afterAuth = fake.TokenRequests().size();
    const struct
    {
        // How far each clock moves after the refresh moment, in milliseconds. 6,000,000 is 6000 s
        // and within the 6600 s, while 6,700,000 is 6700 s and beyond it. A negative wall step
        // gives a refresh moment in the future, which is treated as stale.
        qint64 wallMs, tickMs;
        bool refreshes;
    } cases[] = {
        {6'000'000, 6'000'000, false},
        {6'700'000, 6'700'000, true}, // past the margin
        {1'000, 6'700'000, true},     // the wall clock was set back, the ticks tell
        {6'700'000, 1'000, true},     // the ticks stood still (suspend), the wall clock tells
        {-60'000, 0, true},           // the wall clock went back before the refresh
    };
    for (const auto &c : cases) {
        // Start each case from a refresh moment of now.
        h->FLastRefreshTokenTime = TDateTime::FromQDateTime(clock.Now());
        // The clocks keep running from case to case, so both stamps are set anew. With only one
        // reset, the age left over from the previous case would decide the result.
        h->FLastRefreshTokenTime2 = ticks.TickCountMs();
        clock.AddMSecs(c.wallMs);
        ticks.Add(c.tickMs);
        const int before = fake.TokenRequests().size();
        EXPECT_TRUE(h->CheckTokenRefresh(erro)) << erro.toStdString();
        EXPECT_EQ(fake.TokenRequests().size() - before, c.refreshes ? 1 : 0) << c.wallMs << " " << c.tickMs;
    }
    EXPECT_GT(fake.TokenRequests().size(), afterAuth);

    // A tick count stored before the machine's last start says nothing: the wall clock decides.
    h->FLastRefreshTokenTime = TDateTime::FromQDateTime(clock.Now().addSecs(-100));
    // The stored ticks lie 10,000,000 ms ahead of the counter. Unlike a wall clock that went back,
    // this forces no refresh; the wall age of 100 s is below 6600 s, so the token still counts as
    // fresh.
    h->FLastRefreshTokenTime2 = ticks.TickCountMs() + 10'000'000;
    const int before = fake.TokenRequests().size();
    EXPECT_TRUE(h->CheckTokenRefresh(erro));
    EXPECT_EQ(fake.TokenRequests().size(), before);

    // A null moment forces a refresh whatever the ticks say, which gives callers a way to mark a
    // token as rejected.
    h->FLastRefreshTokenTime = TDateTime(); // set by the adapters on "invalid accesstoken"
    EXPECT_TRUE(h->CheckTokenRefresh(erro));
    EXPECT_EQ(fake.TokenRequests().size(), before + 1);
}

// ReadConfig has two sources, its arguments or the file, and must not mix tokens from one with
// refresh moments from the other. The keys are written in plain form first, to show that such
// values are still accepted.
TEST_F(HelperFixture, ReadConfigTakesArgumentsOnlyWithABusinessIdAndBothTokens)
{
    const QString s = TWMHelper::ConfigSect;
    TkvLib::IniWrite(s, P("business_id"), QStringLiteral("77"));
    TkvLib::IniWrite(s, P("access_token"), QStringLiteral("plain-access-from-file"));
    TkvLib::IniWrite(s, P("refresh_token"), QStringLiteral("plain-refresh-from-file"));
    TkvLib::IniWrite(s, P("refresh_token_time"), QStringLiteral("2024-01-30 08:00:00"));
    TkvLib::IniWrite(s, P("refresh_token_time2"), QStringLiteral("123456"));

    auto h = NewHelper();
    h->ReadConfig(5, QStringLiteral("arg-access"), QStringLiteral("arg-refresh"));
    EXPECT_EQ(h->FToken->business_id, 5);
    EXPECT_EQ(h->FApi->FAccessToken, QStringLiteral("arg-access"));
    EXPECT_EQ(h->FApi->FRefreshToken, QStringLiteral("arg-refresh"));
    // The age of tokens passed as arguments is unknown, so the stored times are not applied to
    // them. The null moment makes the next CheckTokenRefresh renew them.
    EXPECT_TRUE(h->FLastRefreshTokenTime.IsNull());
    EXPECT_EQ(h->FLastRefreshTokenTime2, 0);
    EXPECT_EQ(h->FToken->refresh_token_expires_in, 7200) << "missing key";

    // With a zero business id both token arguments are ignored, and the id, tokens and moments all
    // come from the file.
    h->ReadConfig(0, QStringLiteral("arg-access"), QStringLiteral("arg-refresh"));
    EXPECT_EQ(h->FToken->business_id, 77);
    EXPECT_EQ(h->FApi->FAccessToken, QStringLiteral("plain-access-from-file")) << "a plain stored token is read";
    EXPECT_EQ(h->FApi->FRefreshToken, QStringLiteral("plain-refresh-from-file"));
    EXPECT_EQ(h->FLastRefreshTokenTime, TDateTime::FromDate(QDate(2024, 1, 30), QTime(8, 0)));
    EXPECT_EQ(h->FLastRefreshTokenTime2, 123456);

    // ... and stored protected at the next save.
    ASSERT_TRUE(h->SaveConfig());
    EXPECT_TRUE(os::DataProtector::IsProtectedText(Ini(s, P("access_token"))));
    EXPECT_FALSE(dir.ReadFile(ConfigFileName).contains(QStringLiteral("plain-access-from-file")));
    auto again = NewHelper();
    again->ReadConfig(0, QString(), QString());
    EXPECT_EQ(again->FApi->FAccessToken, QStringLiteral("plain-access-from-file"));
}

// A stored number must parse as a whole integer: "9z" does not become 9, nor "1e3" 1000, nor "7.5"
// 7. Each bad value falls back on its own default, 7200 for the lifetime and zero or null for the
// rest, and ReadConfig carries on.
TEST_F(HelperFixture, StoredValuesThatDoNotParseFallBack)
{
    const QString s = TWMHelper::ConfigSect;
    const struct
    {
        const char *expires, *id, *time, *time2;
    } cases[] = {{"abc", "x1", "not a date", "9z"}, {"", "", "", ""}, {"7.5", "1e3", "2024-13-45 99:00:00", "-"}};
    for (const auto &c : cases) {
        TkvLib::IniWrite(s, P("refresh_token_expires_in"), QString::fromLatin1(c.expires));
        TkvLib::IniWrite(s, P("business_id"), QString::fromLatin1(c.id));
        TkvLib::IniWrite(s, P("refresh_token_time"), QString::fromLatin1(c.time));
        TkvLib::IniWrite(s, P("refresh_token_time2"), QString::fromLatin1(c.time2));
        auto h = NewHelper();
        h->ReadConfig(0, QString(), QString());
        EXPECT_EQ(h->FToken->refresh_token_expires_in, 7200) << c.expires;
        EXPECT_EQ(h->FToken->business_id, 0) << c.id;
        EXPECT_TRUE(h->FLastRefreshTokenTime.IsNull()) << c.time;
        EXPECT_EQ(h->FLastRefreshTokenTime2, 0) << c.time2;
    }
}

// A null TDateTime is day zero, which is written out as 1899-12-30 00:00:00. Reading that text
// must give null again, or a helper that never refreshed would come back with a real, very old
// moment.
TEST_F(HelperFixture, SaveBeforeAnyRefreshWritesTheEmptyMoment)
{
    auto h = NewHelper();
    ASSERT_TRUE(h->SaveConfig());
    const QString s = TWMHelper::ConfigSect;
    EXPECT_EQ(Ini(s, P("refresh_token_time")), QStringLiteral("1899-12-30 00:00:00"));
    EXPECT_EQ(Ini(s, P("refresh_token_time2")), QStringLiteral("0"));
    EXPECT_EQ(Ini(s, P("business_id")), QStringLiteral("0"));
    auto again = NewHelper();
    again->ReadConfig(0, QString(), QString());
    EXPECT_TRUE(again->FLastRefreshTokenTime.IsNull());
    EXPECT_EQ(again->FLastRefreshTokenTime2, 0);
}

// The client settings are loaded when the helper is created, without ReadConfig. SaveConfig also
// rewrites the secret in the settings section, and a new helper must get the same plain value back
// from the protected text.
TEST_F(HelperFixture, PlainClientSecretIsReadAndStoredProtectedAtTheNextSave)
{
    auto h = NewHelper();
    EXPECT_EQ(h->FApi->FClientId, KClientId);
    EXPECT_EQ(h->FApi->FClientSecret, KClientSecret);
    EXPECT_EQ(h->FApi->FApiHost, fake.Host());
    EXPECT_EQ(h->GetAuthorCallbackUrl(), KCallback);
    ASSERT_TRUE(h->SaveConfig());
    const QString stored = Ini(TWMHelper::SettingsSect, P("ClientSecret"));
    EXPECT_TRUE(os::DataProtector::IsProtectedText(stored)) << stored.toStdString();
    EXPECT_EQ(NewHelper()->FApi->FClientSecret, KClientSecret);
    // The other kind has its own settings.
    EXPECT_TRUE(NewHelper(17)->FApi->FClientId.isEmpty());
}

// The tag ties an authorisation callback to the address that was handed out. Asking for the
// address and then for the tag must give the same value, and a successful exchange replaces it, so
// a repeated callback no longer matches.
TEST_F(HelperFixture, AuthoriseAddressStateIsTheTagAndIsRenewedByTheExchange)
{
    auto h = NewHelper();
    const QString url = h->GetAuthorUrl();
    const QString tag = h->GetAuthorTag();
    EXPECT_TRUE(url.endsWith(QStringLiteral("&state=") + tag));
    // The callback is itself an address with a query, so its reserved characters must be escaped
    // or they would be read as part of the outer one. The space becomes %20, not a plus sign.
    EXPECT_TRUE(url.contains(
        QStringLiteral("redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2Fwm%2FWMAuthorize.aspx%3Fkind%3Da%20b")))
        << url.toStdString();
    EXPECT_TRUE(h->CheckAuthorTag(tag));
    QString erro;
    ASSERT_TRUE(h->GetAuthor(fake.IssueCode(), erro));
    EXPECT_FALSE(h->CheckAuthorTag(tag)) << "a state serves one authorisation";
    EXPECT_NE(h->GetAuthorTag(), tag);
}

TEST_F(HelperFixture, NoSecretReachesTheLog)
{
    // Every path that writes a line holding a reply, an address or an error text.
    auto h = Authorised();
    QString erro;
    // This refresh has to succeed: it writes the success line that is looked for in the log files
    // below.
    h->TokenRefresh(erro);
    fake.ScriptToken({FakePlatform::NotJson()});
    h->TokenRefresh(erro);
    h->GetAuthor(fake.IssueCode(), erro);
    fake.ScriptToken({FakePlatform::Status500()});
    h->GetAuthor(fake.IssueCode(), erro);
    h->TokenRefresh(erro);
    fake.ScriptToken({TScriptedReply::Json("{\"refresh_token\":\"RTONLY-998877\"}")});
    // This token is made up here rather than issued by the fake, so it must be registered to be
    // among the secrets searched for.
    FakePlatform::NoteSecret(QStringLiteral("RTONLY-998877"));
    h->TokenRefresh(erro);
    // Passes a full token straight to Log, so the masking has to happen in the logging itself and
    // not only in the callers.
    h->Log(QStringLiteral("access_token=") + h->FApi->FAccessToken, true);
    fake.OnApi(QStringLiteral("wangpu/Shop/Get"), FakePlatform::Cut());
    QString res;
    h->FApi->WP_Shop_Get(res, TWMParam_WP_Shop_Get());
    h->Log(res, true);

    const QStringList secrets = FakePlatform::SeenSecrets();
    // Guards against an empty or incomplete list, with which the search below would pass without
    // checking anything.
    ASSERT_TRUE(secrets.contains(KClientSecret));
    int files = 0;
    QDirIterator it(Logger().LogFileDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        ++files;
        // Shows that the file holds the expected output, and that a token may be logged only by
        // its beginning, "AT", while the loop below rejects the full value.
        EXPECT_TRUE(text.contains(QStringLiteral("[WM16] 授权刷新成功：access_token：AT"))) << "the log was written";
        for (const QString &s : secrets)
            EXPECT_FALSE(text.contains(s)) << s.toStdString();
    }
    // Without a single file the loop body never runs, and the test would pass having read nothing.
    EXPECT_GT(files, 0);
}
