#include "foundation/KvNetUtil.h"
#include "foundation/LoggerUtil.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TestCA.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vantora;
using testsupport::LoopbackServer;
using testsupport::TestCA;
using testsupport::TRecordedRequest;
using testsupport::TScriptedReply;

namespace {

struct NetFixture : ::testing::Test
{
    NetFixture() { TKvNet::SetCAFile(TestCA::Shared().CAFile()); }
    ~NetFixture() override
    {
        TKvNet::SetCAFile(QString());
        NetLogSwitch = false;
        UseNetHttpClient = 0;
    }
};

// The same behaviour over plain HTTP and over HTTPS with a certificate of the test CA.
struct NetOverBoth : NetFixture, ::testing::WithParamInterface<LoopbackServer::TTls>
{
    LoopbackServer server{GetParam()};
};

bool Matches(const QString &aText, const char *aPattern)
{
    return QRegularExpression(QString::fromUtf8(aPattern)).match(aText).hasMatch();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, NetOverBoth,
                         ::testing::Values(LoopbackServer::TTls::None, LoopbackServer::TTls::TestCA),
                         [](const auto &info) {
                             return info.param == LoopbackServer::TTls::None ? std::string("Http")
                                                                             : std::string("Https");
                         });

TEST_P(NetOverBoth, PostJSONSendsTheBodyAsJsonAndReturnsTheReply)
{
    server.On("/api/v1/x", TScriptedReply::Json(R"({"code":{"errcode":"0"},"data":"店铺"})"));
    QString respond;
    ASSERT_EQ(TKvNet::PostJSON(server.Url("/api/v1/x?accesstoken=T"), R"({"a":"\u5e97","b":1})", respond), 1)
        << respond.toStdString();
    EXPECT_EQ(respond, QStringLiteral(R"({"code":{"errcode":"0"},"data":"店铺"})"));
    const TRecordedRequest req = server.LastRequest();
    EXPECT_EQ(req.Method, "POST");
    EXPECT_EQ(req.QueryValue("accesstoken"), "T");
    EXPECT_EQ(req.Header("Content-Type"), "application/json");
    EXPECT_FALSE(req.HasHeader("Expect"));
    EXPECT_EQ(req.Body, QByteArray(R"({"a":"\u5e97","b":1})"));
}

// The thread keeps its handle and connection from call to call, yet each call is a clean request:
// no credential, cookie, header, method or body of the call before reaches the server again.
TEST_P(NetOverBoth, ReusedConnectionCarriesNothingOfTheEarlierRequest)
{
    TScriptedReply withCookie = TScriptedReply::Text("first");
    withCookie.Headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("sid=s3cr3t; Path=/")));
    server.On("/first", withCookie);
    server.On("/second", TScriptedReply::Text("second"));
    QString withUser = server.Url("/first");
    withUser.replace(QStringLiteral("://"), QStringLiteral("://user:pw@"));
    QString respond;
    ASSERT_EQ(TKvNet::HTTPPut(withUser, "a=1", QString(), QString(), respond), 1) << respond.toStdString();
    const TRecordedRequest first = server.LastRequest();
    ASSERT_TRUE(first.HasHeader("Authorization"));
    ASSERT_EQ(first.Header("Content-Type"), "application/x-www-form-urlencoded");
    ASSERT_NE(first.Header("Accept"), "*/*");

    ASSERT_EQ(TKvNet::NetGet(server.Url("/second"), respond), 1) << respond.toStdString();
    const TRecordedRequest second = server.LastRequest();
    EXPECT_EQ(second.ClientPort, first.ClientPort) << "the connection was not kept";
    EXPECT_EQ(second.Method, "GET");
    EXPECT_TRUE(second.Body.isEmpty());
    EXPECT_EQ(second.Header("Accept"), "*/*");
    for (const char *header : {"Authorization", "Cookie", "Content-Type", "Content-Length"})
        EXPECT_FALSE(second.HasHeader(QString::fromLatin1(header))) << header;

    // A failed transfer drops the handle with its connections: the next call connects anew.
    const QString closed =
        server.Url("/x").replace(QString::number(server.Port()), QString::number(testsupport::ClosedPort()));
    ASSERT_EQ(TKvNet::HTTPGet(closed, respond), 0);
    ASSERT_EQ(TKvNet::HTTPGet(server.Url("/second"), respond), 1) << respond.toStdString();
    EXPECT_NE(server.LastRequest().ClientPort, second.ClientPort);
}

TEST_P(NetOverBoth, StatusOf400OrMoreIsAFailureWithTheStatusLine)
{
    const struct
    {
        int status;
        const char *line;
    } cases[] = {{500, "HTTP/1.1 500 Internal Server Error"}, {404, "HTTP/1.1 404 Not Found"}};
    for (const auto &c : cases) {
        TScriptedReply reply = TScriptedReply::Json(R"({"access_token":"secret"})", c.status);
        reply.DelayMs = 30;
        server.On("/fail", reply);
        QString respond;
        EXPECT_EQ(TKvNet::PostJSON(server.Url("/fail"), "{}", respond), 0);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^网络错误\\[(\\d+)毫秒\\](.*)$")).match(respond);
        ASSERT_TRUE(m.hasMatch()) << respond.toStdString();
        EXPECT_GE(m.captured(1).toInt(), 30);
        EXPECT_EQ(m.captured(2), QString::fromLatin1(c.line));
    }
}

TEST_P(NetOverBoth, TransportFailuresMapToTheOperatorsTexts)
{
    server.On("/cut", TScriptedReply::CutConnection());
    server.On("/reset", TScriptedReply::ResetConnection());
    const struct
    {
        QString url;
        const char *head;
    } cases[] = {
        {server.HostUrl("127.0.0.1", "/x")
             .replace(QString::number(server.Port()), QString::number(testsupport::ClosedPort())),
         "网络连接失败"},
        {server.Url("/reset"), "网络连接失败"},
        {server.Url("/cut"), "服务器繁忙连接被中断"},
    };
    for (const auto &c : cases) {
        QString respond;
        EXPECT_EQ(TKvNet::PostJSON(c.url, "{}", respond), 0) << c.url.toStdString();
        // The head, the time taken, then libcurl's own message.
        const QString pattern = QStringLiteral("^") + QString::fromUtf8(c.head) + QStringLiteral("\\[\\d+毫秒\\]\\S.*");
        EXPECT_TRUE(QRegularExpression(pattern).match(respond).hasMatch())
            << c.url.toStdString() << " -> " << respond.toStdString();
    }
}

TEST_P(NetOverBoth, FormPostEncodesEachLineAsOneField)
{
    server.On("/token", TScriptedReply::Json(R"({"access_token":"AT"})"));
    QString respond;
    ASSERT_EQ(TKvNet::Post(server.Url("/token"), QStringLiteral("a=1 2\r\nb=中&x=y\r\n\r\nc="), respond), 1);
    EXPECT_EQ(respond, R"({"access_token":"AT"})");
    const TRecordedRequest req = server.LastRequest();
    EXPECT_EQ(req.Body, QByteArray("a=1+2&b=%E4%B8%AD%26x%3Dy&c="));
    EXPECT_EQ(req.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(req.Header("Accept"), "text/html,application/json;q=0.9,*/*;q=0.8");
}

TEST_P(NetOverBoth, OperationsUseTheirMethodAndContentType)
{
    server.On("/r", TScriptedReply::Text("ok"));
    const struct
    {
        const char *name;
        std::function<int(QString &)> call;
        const char *method;
        const char *contentType;
    } cases[] = {
        {"PutJSON", [&](QString &r) { return TKvNet::PutJSON(server.Url("/r"), "{}", r); }, "PUT", "application/json"},
        {"Put", [&](QString &r) { return TKvNet::Put(server.Url("/r"), "a=1", r); }, "PUT",
         "application/x-www-form-urlencoded"},
        {"PostStream", [&](QString &r) { return TKvNet::PostStream(server.Url("/r"), "a=1", r); }, "POST",
         "application/x-www-form-urlencoded"},
        {"Get", [&](QString &r) { return TKvNet::Get(server.Url("/r"), r); }, "GET", ""},
        {"NetPost", [&](QString &r) { return TKvNet::NetPost(server.Url("/r"), "x", r, "text/xml"); }, "POST",
         "text/xml"},
    };
    for (const auto &c : cases) {
        QString respond;
        EXPECT_EQ(c.call(respond), 1) << c.name << ": " << respond.toStdString();
        EXPECT_EQ(respond, "ok") << c.name;
        const TRecordedRequest req = server.LastRequest();
        EXPECT_EQ(req.Method, QString::fromLatin1(c.method)) << c.name;
        EXPECT_EQ(req.Header("Content-Type"), QString::fromLatin1(c.contentType)) << c.name;
    }
}

TEST_P(NetOverBoth, StreamGetSeparatesSuccessFromOtherStatuses)
{
    server.On("/logo.png", TScriptedReply::Text(QByteArray("\x89PNG\r\n\x1a\n\0\1", 10)));
    server.On("/missing", TScriptedReply::Text("not+found%21%E5%BA%97", 404));
    QByteArray stream;
    QString text = QStringLiteral("unchanged");
    EXPECT_EQ(TKvNet::NetGet(server.Url("/logo.png"), stream, text), 1);
    EXPECT_EQ(stream, QByteArray("\x89PNG\r\n\x1a\n\0\1", 10));
    EXPECT_EQ(text, "unchanged");
    // A reused buffer holds only the latest reply, and nothing after a failure.
    EXPECT_EQ(TKvNet::NetGet(server.Url("/logo.png"), stream, text), 1);
    EXPECT_EQ(stream, QByteArray("\x89PNG\r\n\x1a\n\0\1", 10));

    QByteArray errStream("left over");
    EXPECT_EQ(TKvNet::NetGet(server.Url("/missing"), errStream, text), 2);
    EXPECT_EQ(text, QStringLiteral("not found!店"));
    EXPECT_EQ(errStream, QByteArray("not+found%21%E5%BA%97"));

    const QString closed =
        server.Url("/x").replace(QString::number(server.Port()), QString::number(testsupport::ClosedPort()));
    EXPECT_EQ(TKvNet::NetGet(closed, errStream, text), 0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("网络连接失败"))) << text.toStdString();
    EXPECT_TRUE(errStream.isEmpty());
}

TEST_P(NetOverBoth, UploadSendsNamedFieldsAndTheFileAndAcceptsAnyStatus)
{
    testsupport::TempProgramDir dir;
    dir.WriteFile("pic.jpg", QByteArray("\xff\xd8\xff jpeg"));
    server.On("/upload", TScriptedReply::Json(R"({"url":"http%3A%2F%2Fimg%2F1.jpg"})", 500));
    QString respond;
    ASSERT_EQ(TKvNet::UploadFile(server.Url("/upload"), "media", dir.File("pic.jpg"), "a=1=2\r\nb\r\n=skip", respond),
              1)
        << respond.toStdString();
    EXPECT_EQ(respond, R"({"url":"http://img/1.jpg"})");
    const TRecordedRequest req = server.LastRequest();
    ASSERT_EQ(req.Parts.size(), 2);
    ASSERT_NE(req.Part("a"), nullptr);
    EXPECT_EQ(req.Part("a")->Content, "1=2");
    ASSERT_NE(req.Part("media"), nullptr);
    EXPECT_EQ(req.Part("media")->FileName, "pic.jpg");
    EXPECT_EQ(req.Part("media")->ContentType, "image/jpeg");
    EXPECT_EQ(req.Part("media")->Content, QByteArray("\xff\xd8\xff jpeg"));

    EXPECT_EQ(TKvNet::UploadFile(server.Url("/upload"), "media", dir.File("none.jpg"), "", respond), 0);
    EXPECT_TRUE(respond.startsWith(QStringLiteral("网络错误"))) << respond.toStdString();
}

// The server's time of a reply is its Date header; a scope notes the earliest and how far the last
// stood from the given clock, also inside a nested scope, and a reply without one says nothing.
TEST_P(NetOverBoth, ReplyDatesAreNotedByTheScopesOfTheThread)
{
    struct TCase
    {
        const char *Name;
        QByteArray Date; // empty: none
        bool Noted;
    } const cases[] = {
        {"the form servers write", "Fri, 01 Mar 2024 09:30:00 GMT", true},
        {"a numeric zone", "Fri, 01 Mar 2024 17:30:00 +0800", true},
        {"no Date", QByteArray(), false},
        {"not a date", "tomorrow", false},
    };
    testsupport::FakeClock clock(QDateTime(QDate(2024, 3, 1), QTime(9, 33, 0), Qt::UTC));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedReply reply = TScriptedReply::Text("x");
        if (!c.Date.isEmpty())
            reply.Headers.append({QByteArray("Date"), c.Date});
        server.On("/t", reply);
        server.On("/later", [](const TRecordedRequest &) {
            TScriptedReply r = TScriptedReply::Text("y");
            r.Headers.append({QByteArray("Date"), QByteArray("Fri, 01 Mar 2024 09:31:00 GMT")});
            return r;
        });
        TNetDateScope outer(clock);
        QString respond;
        ASSERT_EQ(TKvNet::HTTPGet(server.Url("/t"), respond), 1) << respond.toStdString();
        EXPECT_EQ(outer.First().isValid(), c.Noted);
        if (c.Noted) {
            EXPECT_EQ(outer.First(), QDateTime(QDate(2024, 3, 1), QTime(9, 30, 0), Qt::UTC));
            EXPECT_EQ(outer.AheadMs(), -180'000) << "the clock runs three minutes ahead";
        }
        {
            TNetDateScope inner(clock);
            ASSERT_EQ(TKvNet::HTTPGet(server.Url("/later"), respond), 1) << respond.toStdString();
            EXPECT_EQ(inner.First(), QDateTime(QDate(2024, 3, 1), QTime(9, 31, 0), Qt::UTC));
        }
        EXPECT_EQ(outer.First(), QDateTime(QDate(2024, 3, 1), QTime(9, c.Noted ? 30 : 31, 0), Qt::UTC))
            << "the earliest of the outer scope's life";
        EXPECT_EQ(outer.AheadMs(), -120'000) << "from the last reply";
    }
}

TEST_F(NetFixture, CertificateOfTheTestCAIsAcceptedUnderBothNames)
{
    LoopbackServer server(LoopbackServer::TTls::TestCA);
    server.On("/x", TScriptedReply::Text("ok"));
    for (const char *host : {"127.0.0.1", "localhost"}) {
        QString respond;
        EXPECT_EQ(TKvNet::HTTPGet(server.HostUrl(host, "/x"), respond), 1) << host << ": " << respond.toStdString();
    }
}

TEST_F(NetFixture, UntrustedCertificatesAreRefusedBeforeAnyRequest)
{
    LoopbackServer selfSigned(LoopbackServer::TTls::SelfSigned);
    LoopbackServer trusted(LoopbackServer::TTls::TestCA);
    QString respond;
    EXPECT_EQ(TKvNet::PostJSON(selfSigned.Url("/x"), R"({"password":"p"})", respond), 0);
    EXPECT_TRUE(Matches(respond, "^网络错误\\[\\d+毫秒\\].*certificate")) << respond.toStdString();
    EXPECT_TRUE(selfSigned.Requests().isEmpty());

    // Without the test CA the system's bundle does not know the server either.
    TKvNet::SetCAFile(QString());
    EXPECT_EQ(TKvNet::PostJSON(trusted.Url("/x"), "{}", respond), 0);
    EXPECT_TRUE(trusted.Requests().isEmpty());
}

TEST_F(NetFixture, ClientCertificateIsShownWhenGiven)
{
    LoopbackServer server(LoopbackServer::TTls::TestCA, true);
    server.On("/x", TScriptedReply::Text("ok"));
    const TestCA &ca = TestCA::Shared();
    QString respond;
    ASSERT_EQ(TKvNet::Post(server.Url("/x"), "a=1", ca.ClientCertFile(), ca.ClientKeyFile(), respond), 1)
        << respond.toStdString();
    EXPECT_EQ(server.LastRequest().ClientCertCN, "Vantora Test Client");
    EXPECT_EQ(TKvNet::Post(server.Url("/x"), "a=1", respond), 0);
}

TEST_F(NetFixture, RedirectsStayOnHttpsAndTheSameHost)
{
    LoopbackServer https(LoopbackServer::TTls::TestCA);
    LoopbackServer http;
    for (LoopbackServer *s : {&https, &http}) {
        s->On("/b", TScriptedReply::Text("landed"));
        s->On("/found", TScriptedReply::Redirect(302, "/b"));
        s->On("/keep", TScriptedReply::Redirect(307, "/b?k=1"));
        s->On("/away", TScriptedReply::Redirect(302, s->HostUrl("localhost", "/b")));
    }
    QString respond;
    // 302 after a POST: the next hop is a GET without the body.
    ASSERT_EQ(TKvNet::PostJSON(https.Url("/found"), R"({"a":1})", respond), 1) << respond.toStdString();
    EXPECT_EQ(respond, "landed");
    TRecordedRequest landed = https.LastRequest();
    EXPECT_EQ(landed.Method, "GET");
    EXPECT_TRUE(landed.Body.isEmpty());
    // 307 keeps the method and the body, to the same host only.
    ASSERT_EQ(TKvNet::PostJSON(https.Url("/keep"), R"({"a":1})", respond), 1) << respond.toStdString();
    landed = https.LastRequest();
    EXPECT_EQ(landed.Method, "POST");
    EXPECT_EQ(landed.Body, R"({"a":1})");
    EXPECT_EQ(landed.QueryValue("k"), "1");

    https.ClearRequests();
    EXPECT_EQ(TKvNet::PostJSON(https.Url("/away"), R"({"a":1})", respond), 0);
    EXPECT_TRUE(Matches(respond, "^网络错误\\[\\d+毫秒\\]HTTP/1.1 302 Found$")) << respond.toStdString();
    EXPECT_EQ(https.Requests().size(), 1);

    EXPECT_EQ(TKvNet::PostJSON(http.Url("/found"), R"({"a":1})", respond), 0);
    EXPECT_TRUE(http.RequestsTo("/b").isEmpty());
}

TEST_F(NetFixture, LogLinesAppearOnlyWhenSwitchedOnAndMaskSecrets)
{
    testsupport::TempProgramDir dir;
    testsupport::FakeClock clock;
    Logger().SetLogFileDir(dir.Path() + QStringLiteral("log"));
    Logger().SetClock(&clock);
    Logger().SetLogFilenamePer(QStringLiteral("N"));
    Logger().SetEnabled(true);
    LoopbackServer server;
    server.On("/token", TScriptedReply::Json(R"({"access_token":"AT-1","refresh_token":"RT-1","expires_in":7200})"));
    const QString logFile = QStringLiteral("log/N20240131.log");

    QString respond;
    NetLogSwitch = false;
    ASSERT_EQ(TKvNet::PostJSON(server.Url("/token?accesstoken=QT-1"), R"({"code":"C-1"})", respond), 1);
    EXPECT_TRUE(dir.ReadFile(logFile).isEmpty());

    NetLogSwitch = true;
    ASSERT_EQ(TKvNet::PostJSON(server.Url("/token?accesstoken=QT-1"), R"({"code":"C-1"})", respond), 1);
    ASSERT_EQ(TKvNet::Post(server.Url("/token"), "client_secret=CS-1\r\ncode=C-2\r\npassword=P-1", respond), 1);
    EXPECT_EQ(respond, R"({"access_token":"AT-1","refresh_token":"RT-1","expires_in":7200})");
    const QString log = dir.ReadFile(logFile);
    EXPECT_TRUE(log.contains(QStringLiteral("[Net]请求[HTTPPostStream]：") + server.Url("/token?accesstoken=***")))
        << log.toStdString();
    EXPECT_TRUE(Matches(log, "\\[Net\\]返回\\[HTTPPostStream\\]\\[\\d+ms\\]："));
    EXPECT_TRUE(log.contains(QStringLiteral("[Net]请求[HTTPPost]"))) << log.toStdString();
    EXPECT_TRUE(log.contains(R"("expires_in":7200)"));
    for (const char *secret : {"QT-1", "C-1", "C-2", "CS-1", "P-1", "AT-1", "RT-1"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret;

    Logger().SetEnabled(false);
    Logger().SetClock(nullptr);
}

TEST_F(NetFixture, PlatformBodyCallsLogTheirNameTheBodyAndTheTime)
{
    testsupport::TempProgramDir dir;
    testsupport::FakeClock clock;
    Logger().SetLogFileDir(dir.Path() + QStringLiteral("log"));
    Logger().SetClock(&clock);
    Logger().SetLogFilenamePer(QStringLiteral("B"));
    Logger().SetEnabled(true);
    NetLogSwitch = true;
    LoopbackServer server;
    server.On("/r", TScriptedReply::Text("ok"));

    QString respond;
    ASSERT_EQ(TKvNet::NetPost(server.Url("/r"), "p=1", QString(), QString(), respond), 1) << respond.toStdString();
    EXPECT_EQ(server.LastRequest().Method, "POST");
    ASSERT_EQ(TKvNet::NetPut(server.Url("/r"), "q=2", QString(), QString(), respond), 1) << respond.toStdString();
    EXPECT_EQ(server.LastRequest().Method, "PUT");
    EXPECT_EQ(server.LastRequest().Body, QByteArray("q=2"));
    const QString log = dir.ReadFile(QStringLiteral("log/B20240131.log"));
    EXPECT_TRUE(log.contains(QStringLiteral("[Net]请求[NetPost] -> ") + server.Url("/r") + QStringLiteral("\r\np=1")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[Net]请求[NetPut] -> ") + server.Url("/r") + QStringLiteral("\r\nq=2")));
    EXPECT_TRUE(Matches(log, "\\[Net\\]响应\\[NetPost\\]\\[\\d+ms\\]：ok"));
    EXPECT_TRUE(Matches(log, "\\[Net\\]响应\\[NetPut\\]\\[\\d+ms\\]：ok"));

    Logger().SetEnabled(false);
    Logger().SetClock(nullptr);
}

TEST(NetErrorText, HeadFollowsTheFailureAndTheMessagesWords)
{
    using F = TKvNet::TNetFailure;
    const struct
    {
        F kind;
        const char *message;
        int ms;
        const char *text;
    } cases[] = {
        {F::Other, " Read timed out. ", 30001, "网络错误[30001毫秒]Read timed out."},
        {F::ConnectTimeout, "Connection timed out after 15001 milliseconds", 15012,
         "网络连接超时[15012毫秒]Connection timed out after 15001 milliseconds"},
        {F::Other, "Socket Error # 10061", 0, "网络连接失败Socket Error # 10061"},
        {F::Other, "Connect timed out. Connection Closed Gracefully.", 5,
         "服务器繁忙连接被中断[5毫秒]Connect timed out. Connection Closed Gracefully."},
        {F::Other, "bad ?code=abc", 1, "网络错误[1毫秒]bad ?code=***"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKvNet::NetErrorText("https://h/", QString::fromUtf8(c.message), c.ms, c.kind),
                  QString::fromUtf8(c.text));
}

TEST(NetErrorText, CurlResultsMapToFailureKinds)
{
    using F = TKvNet::TNetFailure;
    const struct
    {
        int code;
        bool connected;
        F kind;
    } cases[] = {
        {7, false, F::ConnectFailed},   // could not connect (refused)
        {6, false, F::ConnectFailed},   // host not resolved
        {56, true, F::ConnectFailed},   // receive failure (reset)
        {28, false, F::ConnectTimeout}, // time-out while connecting
        {28, true, F::Other},           // read time-out
        {52, true, F::ClosedByServer},  // closed without a reply
        {60, true, F::Other},           // certificate refused
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKvNet::FailureOfCurlCode(c.code, c.connected), c.kind) << c.code;
}

TEST(KvNet, TimeOutsHaveTheirFloors)
{
    EXPECT_EQ(TKvNet::ConnectTimeoutMs(), 15000);
    EXPECT_EQ(TKvNet::ResponseTimeoutMs(), 300000);
    NetConnectTimeout = 100;
    NetResponseTimeout = 100;
    EXPECT_EQ(TKvNet::ConnectTimeoutMs(), 15000);
    EXPECT_EQ(TKvNet::ResponseTimeoutMs(), 30000);
    NetConnectTimeout = 15000;
    NetResponseTimeout = 300000;
}

TEST(KvNet, XmlIsSavedAgainAsUtf8Document)
{
    const QString out = TKvNet::CreateBomXML(QStringLiteral("<a x=\"1\"><b>店</b></a>"));
    EXPECT_TRUE(out.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("<a x=\"1\"><b>店</b></a>"))) << out.toStdString();
    EXPECT_TRUE(TKvNet::CreateBomXML(QStringLiteral("<a><b></a>")).isEmpty());
}

TEST(KvNet, OldInterfacesDoNothing)
{
    QString respond = QStringLiteral("kept");
    EXPECT_EQ(TKvNet::ICSGet("http://127.0.0.1:1/", respond), 0);
    EXPECT_EQ(TKvNet::ICSPost("http://127.0.0.1:1/", "a", respond), 0);
    EXPECT_EQ(respond, "kept");
    EXPECT_TRUE(TKvNet::GetNetUrlFileName("http://127.0.0.1/a/b.png").isEmpty());
}
