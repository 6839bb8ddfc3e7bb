/*
 * Drives TWMApi mostly against a fake platform server and checks what goes over the wire: address,
 * query, headers and body. The shared fixture points the api object at the fake's host and gives
 * it an access token. A test registers a canned reply for a path, makes the call, then reads back
 * the last recorded request. Failures that arise locally are told apart from platform replies by
 * the return value and by the shape of the result text. The authorisation tests cover the login
 * address with its state value, and the two token requests.
 */
#include "platform/WMPlatApiIntf.h"
#include "tests/platform/PlatformFixture.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <set>

using namespace vantora;
using namespace platformtest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;

namespace {

// Each test gets a fresh api object already bound to the fake server, so a test that clears the
// token or changes the client data cannot affect another.
struct ApiFixture : PlatformFixture
{
    TWMApi api;
    ApiFixture()
    {
        api.FApiHost = fake.Host();
        // The token contains an ampersand, an equals sign and a space on purpose: each would
        // damage the query string if it were appended without encoding.
        api.FAccessToken = QStringLiteral("TOKEN&x=1 2");
    }
};

} // namespace

// Areas 1 to 4 each add their own segment. Area 0 and the out-of-range 7 both give the bare
// address, so an unknown area falls back instead of failing.
TEST(WMApiAddress, AreaSegments)
{
    TWMApi api;
    api.FApiHost = QStringLiteral("open.example.test");
    const struct
    {
        int area;
        const char *url;
    } cases[] = {
        {0, "https://open.example.test/api/1_0/"},
        {1, "https://open.example.test/api/1_0/wangpu/"},
        {2, "https://open.example.test/api/1_0/WPMemberCard/MemberOpenPlatformService/"},
        {3, "https://open.example.test/api/1_0/ec/"},
        {4, "https://open.example.test/api/1_0/mc/"},
        {7, "https://open.example.test/api/1_0/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(api.GetApiBaseUrl(c.area), QString::fromLatin1(c.url)) << c.area;
}

TEST(WMApiAddress, OperationTableHasOneEntryPerCall)
{
    std::set<std::string> names;
    for (const TWMApiOperation &op : TWMApi::Operations()) {
        // Inserting into a set reports false for a name already present, which is how a duplicate
        // table entry shows up.
        EXPECT_TRUE(names.insert(op.Name).second) << op.Name;
        // Areas 1 to 4 are the ones with a segment of their own. Any other number in the table
        // would quietly post to the bare address.
        EXPECT_GE(op.Area, 1);
        EXPECT_LE(op.Area, 4);
    }
    // The hand-built bodies and the media upload are not in the table.
    EXPECT_EQ(names.count("WP_Spu_Update") + names.count("EC_Goods_GoodsImage_UploadImg"), 0u);
}

TEST(WMApiAddress, LocalErrorTextKeepsTheTextAsItStands)
{
    EXPECT_EQ(TWMApi::MakeErrorJSON(-1, QStringLiteral("连接\"失败\"")),
              QStringLiteral("{\"code\":{\"errorcode\":-1,\"errmsg\":\"连接\"失败\"\"}}"));
}

TEST_F(ApiFixture, EveryTableOperationPostsToItsAreaAndPathWithTheTokenEncoded)
{
    // One call through each area; the table supplies path and area for all of them alike.
    fake.OnApi(QStringLiteral("WPMemberCard/MemberOpenPlatformService/GetMemberLevelSetting"),
               FakePlatform::Envelope("[]"));
    fake.OnApi(QStringLiteral("wangpu/Shop/Get"), FakePlatform::Envelope("{}"));
    fake.OnApi(QStringLiteral("mc/member/freeze"), FakePlatform::Envelope("{}"));
    QString res;
    ASSERT_TRUE(api.WP_GetMemberLevelSetting(res, TWMParam_WP_GetMemberLevelSetting())) << res.toStdString();
    TRecordedRequest r = fake.Server().LastRequest();
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.QueryValue(QStringLiteral("accesstoken")), api.FAccessToken);
    // An unencoded token TOKEN&x=1 2 would be split at the ampersand into accesstoken and a second
    // item x, so a single item proves the encoding.
    EXPECT_EQ(r.QueryItems.size(), 1);
    EXPECT_TRUE(r.Body.isEmpty()) << "a request that serialises to {} carries no body";

    ASSERT_TRUE(api.WP_Shop_Get(res, TWMParam_WP_Shop_Get(true)));
    r = fake.Server().LastRequest();
    EXPECT_EQ(r.Path, FakePlatform::ApiPath(QStringLiteral("wangpu/Shop/Get")));
    EXPECT_EQ(r.Body, QByteArray("{\"include_intro\":true}"));
    EXPECT_EQ(r.Header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));

    // The parameter object is left at its defaults because only the reply matters here: the caller
    // gets the whole envelope, code part included, not just the data.
    TWMParam_EC_Member_Freeze freeze;
    ASSERT_TRUE(api.EC_Member_Freeze(res, freeze));
    EXPECT_EQ(res, QStringLiteral("{\"code\":{\"errcode\":0,\"errmsg\":\"success\"},\"data\":{}}"));
}

TEST_F(ApiFixture, PathWithTrailingBlankKeepsIt)
{
    // Both spellings of the trailing blank are registered, so the test does not depend on whether
    // the server matches the path raw or decoded.
    fake.Server().On(FakePlatform::ApiPath(QStringLiteral("wangpu/SkuAttribute/Add ")), FakePlatform::Envelope("1"));
    fake.Server().On(FakePlatform::ApiPath(QStringLiteral("wangpu/SkuAttribute/Add%20")), FakePlatform::Envelope("1"));
    QString res;
    // The return value is not looked at, since the recorded path alone decides the test.
    api.WP_SkuAttribute_Add(res, TWMParam_WP_SkuAttribute_Add());
    const QString path = fake.Server().LastRequest().Path;
    EXPECT_TRUE(path.endsWith(QStringLiteral("SkuAttribute/Add ")) || path.endsWith(QStringLiteral("Add%20")))
        << path.toStdString();
}

TEST_F(ApiFixture, WithoutAccessTokenNothingIsSent)
{
    api.FAccessToken.clear();
    // The locally made text uses the key errorcode, while the envelope of the fake platform uses
    // errcode. A caller can tell the two sources apart by that key.
    const QString expected = QStringLiteral("{\"code\":{\"errorcode\":-1,\"errmsg\":\"接口未授权\"}}");
    QString res;
    // Three kinds of call are tried without a token: a table operation, the form post and the
    // media upload. Each must refuse before it touches the network.
    EXPECT_FALSE(api.WP_Shop_Get(res, TWMParam_WP_Shop_Get()));
    EXPECT_EQ(res, expected);
    EXPECT_FALSE(api.GetWeimobUserInfo(res));
    EXPECT_EQ(res, expected);
    EXPECT_FALSE(api.EC_Goods_GoodsImage_UploadImg(res, TWMParam_EC_Goods_GoodsImage_UploadImg()));
    EXPECT_EQ(res, expected);
    EXPECT_TRUE(fake.Requests().isEmpty());
}

// True means that a reply arrived, not that the platform accepted the request. Callers still have
// to read errcode in the result.
TEST_F(ApiFixture, TransportFailureGivesTheLocalErrorTextAndAnErrcodeDoesNot)
{
    fake.OnApi(QStringLiteral("wangpu/Order/Hx"), FakePlatform::Cut());
    QString res;
    EXPECT_FALSE(api.WP_Order_Hx(res, TWMParam_WP_Order_Hx()));
    EXPECT_TRUE(res.startsWith(QStringLiteral("{\"code\":{\"errorcode\":-1,\"errmsg\":\""))) << res.toStdString();
    // The token travels in the request address, so an error text that quoted the address would
    // carry it into messages shown or stored elsewhere.
    EXPECT_FALSE(res.contains(QStringLiteral("TOKEN&x"))) << res.toStdString();

    fake.OnApi(QStringLiteral("wangpu/Order/Hx"), FakePlatform::Error(40001, "invalid accesstoken"));
    EXPECT_TRUE(api.WP_Order_Hx(res, TWMParam_WP_Order_Hx()));
    EXPECT_TRUE(res.contains(QStringLiteral("40001")));
}

// This call has no area segment and is not sent as JSON, unlike the table operations above.
TEST_F(ApiFixture, UserInfoIsAFormPostOnTheBareApiAddress)
{
    fake.OnApi(QStringLiteral("open/usercenter/getWeimobUserInfo"), FakePlatform::Envelope("{\"pid\":\"1\"}"));
    QString res;
    ASSERT_TRUE(api.GetWeimobUserInfo(res)) << res.toStdString();
    const TRecordedRequest r = fake.Server().LastRequest();
    EXPECT_EQ(r.Path, QStringLiteral("/api/1_0/open/usercenter/getWeimobUserInfo"));
    EXPECT_NE(r.Header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
}

TEST_F(ApiFixture, HandBuiltBodies)
{
    QString res;
    TWMParam_WP_Spu_Update spu;
    spu.spu_info = {{QStringLiteral(" spu_id "), QStringLiteral("12")},
                    {QString(), QStringLiteral("x")},
                    {QStringLiteral("name"), QStringLiteral("茶")}};
    fake.OnApi(QStringLiteral("wangpu/Spu/Update"), FakePlatform::Envelope("true"));
    ASSERT_TRUE(api.WP_Spu_Update(res, spu));
    EXPECT_EQ(fake.Server().LastRequest().Body, QByteArray(R"({"spu_info":{"spu_id":"12","name":"\u8336"}})"));

    TWMParam_WP_ModifyMemberInfo m;
    m.customer_no = QStringLiteral("C001");
    m.member_property = {{QStringLiteral("name"), QStringLiteral("Li")}};
    fake.OnApi(QStringLiteral("WPMemberCard/MemberOpenPlatformService/ModifyMemberInfo"),
               FakePlatform::Envelope("true"));
    ASSERT_TRUE(api.WP_ModifyMemberInfo(res, m));
    EXPECT_EQ(fake.Server().LastRequest().Body,
              QByteArray(R"({"customer_no":"C001","member_property":{"name":"Li"}})"));

    // A quote in the member number stays inside its text; an empty map is still an object.
    m.customer_no = QStringLiteral("C\",\"x\":\"1");
    m.member_property.clear();
    ASSERT_TRUE(api.WP_ModifyMemberInfo(res, m));
    EXPECT_EQ(fake.Server().LastRequest().Body, QByteArray(R"({"customer_no":"C\",\"x\":\"1","member_property":{}})"));
    // A default object has an empty map, which must still produce the sku_info key with an empty
    // object.
    TWMParam_WP_Sku_Update sku;
    fake.OnApi(QStringLiteral("wangpu/Sku/Update"), FakePlatform::Envelope("true"));
    ASSERT_TRUE(api.WP_Sku_Update(res, sku));
    EXPECT_EQ(fake.Server().LastRequest().Body, QByteArray(R"({"sku_info":{}})"));
}

TEST_F(ApiFixture, GoodsPictureIsAMultipartUploadOnTheMediaAddress)
{
    // The temporary file is deleted when this object goes out of scope, so it has to stay alive
    // until the upload has finished.
    QTemporaryFile pic;
    ASSERT_TRUE(pic.open());
    pic.write("PNGDATA");
    // The upload is given only the file's name, so the buffered bytes must be on disk before the
    // call or the file part could be empty.
    pic.flush();
    fake.OnMedia(QStringLiteral("ec/goodsImage/uploadImg"), FakePlatform::Envelope("{\"url\":\"u\"}"));
    TWMParam_EC_Goods_GoodsImage_UploadImg p;
    // The name part carries this text, not the path of the temporary file the bytes come from.
    p.fileName = QStringLiteral("a.png");
    p.uploadFile = pic.fileName();
    QString res;
    ASSERT_TRUE(api.EC_Goods_GoodsImage_UploadImg(res, p)) << res.toStdString();
    const TRecordedRequest r = fake.Server().LastRequest();
    EXPECT_EQ(r.Path, QStringLiteral("/media/1_0/ec/goodsImage/uploadImg"));
    // A missing part comes back as a null pointer, so the test has to stop here before the next
    // line dereferences it.
    ASSERT_NE(r.Part(QStringLiteral("name")), nullptr);
    EXPECT_EQ(r.Part(QStringLiteral("name"))->Content, QByteArray("a.png"));
    ASSERT_NE(r.Part(QStringLiteral("file")), nullptr);
    EXPECT_EQ(r.Part(QStringLiteral("file"))->Content, QByteArray("PNGDATA"));
}

TEST(WMApiOAuth, AuthoriseAddressEncodesItsValuesAndCarriesARandomState)
{
    TWMApi api;
    api.FApiHost = QStringLiteral("open.example.test");
    api.FClientId = QStringLiteral("id&1");
    // The callback has its own query. Without encoding, its ampersand would end redirect_uri early
    // and b=2 would become a parameter of the authorise address.
    api.FCallbackUrl = QStringLiteral("http://relay.example.test:8080/wm/WMAuthorize.aspx?a=1&b=2");
    const QString url = api.FW_OAuth2_url();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^https://open\\.example\\.test/fuwu/b/oauth2/authorize\\?enter=wm&view=pc&"
                                          "response_type=code&scope=default&client_id=id%261&redirect_uri=http%3A%2F%"
                                          "2Frelay\\.example\\.test%3A8080%2Fwm%2FWMAuthorize\\.aspx%3Fa%3D1%26b%3D2&"
                                          "state=([A-Z_]{17})$"))
            .match(url);
    ASSERT_TRUE(m.hasMatch()) << url.toStdString();
    const QString state = m.captured(1);
    EXPECT_EQ(api.AuthorState(), state);
    EXPECT_EQ(api.FW_OAuth2_url(), url) << "one state per pending authorisation";
    EXPECT_TRUE(api.CheckAuthorState(state));
    // The state must match exactly: lower case, one character short, one too many and empty are
    // all refused.
    for (const QString &other : {state.toLower(), state.left(16), state + QLatin1Char('A'), QString()})
        EXPECT_FALSE(api.CheckAuthorState(other)) << other.toStdString();
    // After clearing, the old state is checked before AuthorState is called again, because that
    // call creates the next pending state.
    api.ClearAuthorState();
    EXPECT_FALSE(api.CheckAuthorState(state));
    EXPECT_NE(api.AuthorState(), state);
}

TEST_F(ApiFixture, TokenRequestsSendTheirFieldsInOrderWithoutEmptyOnes)
{
    api.FClientId = KClientId;
    api.FClientSecret = KClientSecret;
    api.FCallbackUrl = KCallback;
    const QString code = fake.IssueCode();
    QString res;
    ASSERT_TRUE(api.FW_OAuth2_token_new(res, code)) << res.toStdString();
    QByteArray body = fake.TokenRequests().last().Body;
    // Only the start is compared: the order of the fields is fixed up to redirect_uri, whose
    // encoded value is left out.
    EXPECT_TRUE(body.startsWith("code=" + code.toLatin1() + "&grant_type=authorization_code&client_id=" +
                                KClientId.toLatin1() + "&client_secret=" + KClientSecret.toLatin1() + "&redirect_uri="))
        << body.constData();

    api.FRefreshToken = fake.RefreshToken();
    // With the secret empty, the client_secret field must vanish from the body altogether instead
    // of being sent without a value.
    api.FClientSecret.clear();
    fake.SetClient(QString(), QString());
    ASSERT_TRUE(api.FW_OAuth2_token_refresh(res));
    body = fake.TokenRequests().last().Body;
    EXPECT_EQ(body, "grant_type=refresh_token&client_id=" + KClientId.toLatin1() +
                        "&refresh_token=" + api.FRefreshToken.toLatin1());
}

// Each missing value has its own message, made locally; no host is set on this object.
TEST(WMApiOAuth, MissingCodeOrRefreshTokenSendsNothing)
{
    TWMApi api;
    QString res;
    EXPECT_FALSE(api.FW_OAuth2_token_new(res, QString()));
    EXPECT_EQ(res, TWMApi::MakeErrorJSON(-1, QStringLiteral("用户还未登录授权")));
    EXPECT_FALSE(api.FW_OAuth2_token_refresh(res));
    EXPECT_EQ(res, TWMApi::MakeErrorJSON(-1, QStringLiteral("请重新登录授权")));
}
