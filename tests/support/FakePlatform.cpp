/*
 * Plays the shop platform's server side for a test: token requests are answered from a small state
 * machine, API and media paths from replies the test sets. A test names the client and takes a
 * code; AnswerToken then exchanges that code and replaces the current tokens, against which the
 * next refresh is checked. FLock guards this state. The list of seen secrets is shared by the
 * whole process and has its own lock, which may be taken while FLock is held but not the other way
 * round. The rest builds JSON rows and pages with uneven values for a reader to cope with.
 */
#include "tests/support/FakePlatform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace testsupport {

namespace {

// Guards GSeen. FLock cannot do this, as it belongs to one fake while NoteSecret and SeenSecrets
// are static.
std::mutex GSeenLock;
QStringList GSeen;

// Form fields of a token request ("+" is a blank).
QString Field(const TRecordedRequest &aReq, const QString &aName)
{
    // QUrlQuery leaves "+" alone, so it is replaced before parsing. An encoded plus is decoded
    // later, by queryItemValue, and survives: "a+b%2Bc" gives "a b+c".
    QString body = QString::fromUtf8(aReq.Body);
    body.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrlQuery(body).queryItemValue(aName, QUrl::FullyDecoded);
}

// The error goes out with HTTP status 200, so a client has to read the body to notice it. aError
// is inserted without escaping and must be plain text without quotes.
TScriptedReply OAuthError(const char *aError)
{
    return TScriptedReply::Json(QByteArray("{\"error\":\"") + aError + "\",\"error_description\":\"" + aError + "\"}",
                                200);
}

} // namespace

FakePlatform::FakePlatform()
    : FServer(LoopbackServer::TTls::TestCA)
{
    // The route is set once; ScriptToken changes the answers inside AnswerToken, not the route.
    FServer.On(QString::fromLatin1(TokenPath), [this](const TRecordedRequest &aReq) { return AnswerToken(aReq); });
}

FakePlatform::~FakePlatform() = default;

void FakePlatform::SetClock(const os::Clock *aClock)
{
    if (!aClock) {
        FServer.SetDate(nullptr);
        return;
    }
    // The lambda holds the pointer and asks the clock anew at each call, so the clock must outlive
    // its use by the server, and moving it changes later dates.
    FServer.SetDate([aClock] { return aClock->Now(); });
}

QString FakePlatform::Host() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(FServer.Port());
}

// While the client id is empty, AnswerToken checks no credentials. The secret is noted here
// already, so a log search covers it even if no request carries it.
void FakePlatform::SetClient(const QString &aClientId, const QString &aClientSecret)
{
    std::lock_guard<std::mutex> g(FLock);
    FClientId = aClientId;
    FClientSecret = aClientSecret;
    NoteSecret(aClientSecret);
}

// The caller must hold FLock: FCounter changes here, and taking the non-recursive mutex again
// would deadlock. All kinds share the counter, so a first code starts "CODE1-" and the access
// token after it "AT2-". The random part keeps the tokens of several fakes apart.
QString FakePlatform::NewToken(const char *aKind)
{
    const QString t = QString::fromLatin1(aKind) + QString::number(++FCounter) + QLatin1Char('-') +
                      QString::number(QRandomGenerator::global()->generate64(), 16);
    NoteSecret(t);
    return t;
}

QString FakePlatform::IssueCode()
{
    std::lock_guard<std::mutex> g(FLock);
    const QString code = NewToken("CODE");
    // Several codes may be open at once; AnswerToken removes the one it accepts.
    FCodes << code;
    return code;
}

QString FakePlatform::AccessToken() const
{
    // The copy is made under the lock, so AnswerToken cannot change the string meanwhile. It is
    // empty until a first exchange has succeeded.
    std::lock_guard<std::mutex> g(FLock);
    return FAccessToken;
}

QString FakePlatform::RefreshToken() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FRefreshToken;
}

void FakePlatform::SetRefreshKeepsRefreshToken(bool aOn)
{
    std::lock_guard<std::mutex> g(FLock);
    FKeepRefresh = aOn;
}

void FakePlatform::ScriptToken(const QList<TScriptedReply> &aReplies)
{
    std::lock_guard<std::mutex> g(FLock);
    // A new script replaces whatever is left of the old one.
    FTokenScript = aReplies;
}

TScriptedReply FakePlatform::AnswerToken(const TRecordedRequest &aReq)
{
    // Held for the whole answer, so checking a code and using it up are one step: two requests
    // with the same code cannot both succeed.
    std::lock_guard<std::mutex> g(FLock);
    // Done before any return, so values from rejected and scripted requests are remembered too. A
    // missing field reads as empty, which NoteSecret drops.
    for (const char *name : {"code", "client_secret", "refresh_token"})
        NoteSecret(Field(aReq, QString::fromLatin1(name)));
    // The last reply stays in the list: a script of A and B answers A, B, B and so on. Scripted
    // answers use up no code and change no token.
    if (!FTokenScript.isEmpty())
        return FTokenScript.size() > 1 ? FTokenScript.takeFirst() : FTokenScript.first();
    // Comes before the grant is looked at, so a request with wrong credentials does not use up its
    // code.
    if (!FClientId.isEmpty() && (Field(aReq, QStringLiteral("client_id")) != FClientId ||
                                 Field(aReq, QStringLiteral("client_secret")) != FClientSecret))
        return OAuthError("invalid_client");
    const QString grant = Field(aReq, QStringLiteral("grant_type"));
    bool keepRefresh = false;
    if (grant == QLatin1String("authorization_code")) {
        // removeOne tests and consumes in one call; unknown, missing and already used codes all
        // fail here.
        if (!FCodes.removeOne(Field(aReq, QStringLiteral("code"))))
            return OAuthError("invalid_grant");
    } else if (grant == QLatin1String("refresh_token")) {
        // Without the test for empty, a request lacking refresh_token would match the empty
        // FRefreshToken before the first exchange.
        if (FRefreshToken.isEmpty() || Field(aReq, QStringLiteral("refresh_token")) != FRefreshToken)
            return OAuthError("invalid_grant");
        keepRefresh = FKeepRefresh;
    } else {
        return OAuthError("unsupported_grant_type");
    }
    FAccessToken = NewToken("AT");
    QByteArray body = "{\"access_token\":\"" + FAccessToken.toLatin1() + "\",\"token_type\":\"bearer\",";
    // A new refresh token makes the former one invalid from here on. When the old one is kept, the
    // field is absent from the reply and FRefreshToken stays as it was.
    if (!keepRefresh) {
        FRefreshToken = NewToken("RT");
        body += "\"refresh_token\":\"" + FRefreshToken.toLatin1() + "\",";
    }
    // The lifetimes are in seconds: 604800 is seven days, 7200 two hours. The fake itself does not
    // expire tokens.
    body += "\"refresh_token_expires_in\":604800,\"expires_in\":7200,\"scope\":\"default\","
            "\"public_account_id\":1001,\"business_id\":4002}";
    return TScriptedReply::Json(body);
}

void FakePlatform::OnApi(const QString &aPath, const TScriptedReply &aReply)
{
    FServer.On(ApiPath(aPath), aReply);
}

void FakePlatform::OnMedia(const QString &aPath, const TScriptedReply &aReply)
{
    FServer.On(MediaPath(aPath), aReply);
}

// aDataJson goes in as raw JSON, so it may be an object, an array or null; aErrmsg is put between
// quotes unescaped. Envelope("null", 7, "x") gives
// {"code":{"errcode":7,"errmsg":"x"},"data":null}.
TScriptedReply FakePlatform::Envelope(const QByteArray &aDataJson, int aErrcode, const QByteArray &aErrmsg)
{
    return TScriptedReply::Json("{\"code\":{\"errcode\":" + QByteArray::number(aErrcode) + ",\"errmsg\":\"" + aErrmsg +
                                "\"},\"data\":" + aDataJson + "}");
}

TScriptedReply FakePlatform::NullData()
{
    // Success without data: errcode stays 0, unlike in Error, which shares the null data.
    return Envelope("null");
}

TScriptedReply FakePlatform::Error(int aErrcode, const QByteArray &aErrmsg)
{
    return Envelope("null", aErrcode, aErrmsg);
}

TScriptedReply FakePlatform::NotJson()
{
    return TScriptedReply::Text("<html><body>Bad Gateway</body></html>");
}

TScriptedReply FakePlatform::Status500()
{
    // Valid JSON, but without the envelope's "code" object, so the HTTP status has to tell the
    // failure.
    return TScriptedReply::Json("{\"error\":\"internal\"}", 500);
}

QStringList FakePlatform::SeenSecrets()
{
    std::lock_guard<std::mutex> g(GSeenLock);
    return GSeen;
}

void FakePlatform::NoteSecret(const QString &aSecret)
{
    // Short values would turn up in a log by chance: "abcde" is dropped, "abcdef" kept. This also
    // drops empty fields.
    if (aSecret.size() < 6)
        return;
    std::lock_guard<std::mutex> g(GSeenLock);
    if (!GSeen.contains(aSecret))
        GSeen << aSecret;
}

// ---- the shop kind's paged data ---------------------------------------------------------------------

TScriptedReply FakePlatform::WPPage(int aRowCount, int aPageNo, const QList<QByteArray> &aRows, int aPageSize)
{
    // Rounds up: 25 rows at 20 a page give (25 + 19) / 20 = 2 pages, 40 rows also 2, none 0. A
    // page size of 0 or less gives 0 instead of a division by zero.
    const int pages = aPageSize > 0 ? (aRowCount + aPageSize - 1) / aPageSize : 0;
    // aRowCount is the total over all pages, not the size of aRows, and nothing here compares the
    // two.
    return Envelope("{\"row_count\":" + QByteArray::number(aRowCount) + ",\"page_no\":" + QByteArray::number(aPageNo) +
                    ",\"page_size\":" + QByteArray::number(aPageSize) + ",\"page_count\":" + QByteArray::number(pages) +
                    ",\"page_data\":[" + aRows.join(',') + "]}");
}

void FakePlatform::ServeWPPages(const QString &aPath, const QList<QByteArray> &aRows,
                                const QMap<int, TScriptedReply> &aOverride)
{
    // Rows and overrides are captured by value, so the caller's containers may go away, and later
    // changes to them have no effect.
    FServer.On(ApiPath(aPath), [aRows, aOverride](const TRecordedRequest &aReq) {
        const QJsonObject body = QJsonDocument::fromJson(aReq.Body).object();
        // A missing page_no, or a body that is not a JSON object, gives page 0, which is answered
        // with no rows but the full row_count. A missing page_size counts as 20.
        const int page = body.value(QLatin1String("page_no")).toInt();
        const int size = body.value(QLatin1String("page_size")).toInt(20);
        if (aOverride.contains(page))
            return aOverride.value(page);
        // Pages count from 1. With 25 rows at 20 a page, page 2 is mid(20, 20), the last 5 rows;
        // page 3 starts past the end and is empty.
        const QList<QByteArray> rows = page > 0 && size > 0 ? aRows.mid((page - 1) * size, size) : QList<QByteArray>();
        return WPPage(int(aRows.size()), page, rows, size);
    });
}

QList<QByteArray> FakePlatform::WPStores(int aCount)
{
    QList<QByteArray> rows;
    for (int n = 1; n <= aCount; ++n) {
        // WPStores(3) gives 5000000001, 1002 and 1003. The first does not fit in 32 bits, so a
        // reader that narrows ids would change it.
        const QByteArray id = n == 1 ? QByteArray("5000000001") : QByteArray::number(1000 + n);
        // create_date is a valid time and update_date is not, so a reader meets both in one row;
        // the ids of shop and province come as string and number.
        rows.append("{\"shop_id\":\"" + id + "\",\"shop_name\":\"门店" + QByteArray::number(n) +
                    "\",\"shop_account\":\"acct" + QByteArray::number(n) +
                    "\",\"shop_password\":\"pw-store\",\"tel\":\"0571-1\",\"business_time\":\"08:00-22:00\","
                    "\"business_workdate\":\"1,2,3,4,5\",\"province_id\":33,\"province_name\":\"浙江\",\"city_id\":"
                    "3301,\"city_name\":\"杭州\",\"district_id\":330106,\"district_name\":\"西湖\",\"locate_detail\":"
                    "\"文三路1号\",\"create_date\":\"2024-01-05 08:03:09\",\"update_date\":\"bad\",\"is_onbusiness\":"
                    "true,\"is_payonline\":true,\"is_payoffline\":false,\"is_onlyservice\":false,\"is_recommend\":"
                    "true,\"longitude\":120.1,\"latitude\":30.2,\"shop_store\":2}");
    }
    return rows;
}

QList<QByteArray> FakePlatform::WPGoods()
{
    // The second product leaves out category_id, classify_ids, spu_view_url and sku_attrs, so a
    // reader has to cope with absent fields. Stock adds up: 10 + 20 = 30 for "G1".
    return {
        "{\"spu\":{\"spu_id\":71,\"spu_code\":\"G1\",\"spu_name\":\"衬衫\",\"category_id\":\"C9\",\"classify_ids\":"
        "\"5,6\",\"inventory\":30,\"low_sellprice\":99.5,\"spu_view_url\":\"https://shop.example.test/71\"},"
        "\"skus\":[{\"sku_id\":711,\"sku_code\":\"G1-R-L\",\"sale_price\":99.5,\"inventory\":10,\"sku_attrs\":"
        "{\"skuval\":[{\"key\":\"色\",\"val\":\"红\"},{\"key\":\"码\",\"val\":\"L\"}]}},{\"sku_id\":712,\"sku_code\":"
        "\"G1-B-M\",\"sale_price\":109,\"inventory\":20,\"sku_attrs\":{\"skuval\":[{\"key\":\"色\",\"val\":\"蓝\"},"
        "{\"key\":\"码\",\"val\":\"M\"}]}}]}",
        "{\"spu\":{\"spu_id\":72,\"spu_code\":\"G2\",\"spu_name\":\"袜子\",\"inventory\":5,\"low_sellprice\":9},"
        "\"skus\":[{\"sku_id\":721,\"sku_code\":\"G2-1\",\"sale_price\":9,\"inventory\":5}]}",
    };
}

QList<QByteArray> FakePlatform::WPOrders()
{
    QList<QByteArray> rows;
    for (int n = 1; n <= 25; ++n) {
        const QByteArray no = "WP" + QByteArray::number(n);
        // These are the defaults; cases 1 to 8 below each change one of them, and from 9 on the
        // rows differ in their numbers and order_status alone.
        QByteArray pay = "\"payment_id\":\"P" + QByteArray::number(n) +
                         "\",\"payment_code\":\"wxpay\",\"payment_name\":\"微信支付\",\"payment_thirdno\":\"T" +
                         QByteArray::number(n) + "\",\"balance_amount\":0";
        QByteArray coupon = "\"coupons_no\":\"\"";
        QByteArray store = "1001";
        int payStatus = 1;
        bool parts = true;
        switch (n) {
        case 1:
            // JSON inside a JSON string: the quotes are still escaped on the wire, so a reader has
            // to parse coupons_no a second time to reach CouponNo.
            coupon = "\"coupons_no\":\"{\\\"CouponNo\\\":\\\"CP-1\\\",\\\"Desc\\\":\\\"满100减10\\\"}\"";
            break;
        case 2:
            coupon = "\"coupons_no\":\"CP-PLAIN\"";
            break;
        case 3:
            pay = "\"payment_id\":\"P3\",\"payment_code\":\"none\",\"payment_name\":\"其他\",\"balance_amount\":12.5";
            break;
        case 4:
            pay = "\"payment_id\":\"P4\",\"payment_code\":\"NONE\",\"payment_name\":\"其他\",\"balance_amount\":0";
            break;
        case 5:
            // Besides the empty id, the name, the third-party number and the balance are absent,
            // while pay_status stays 1.
            pay = "\"payment_id\":\"\",\"payment_code\":\"wxpay\"";
            break;
        case 6:
            // The payment fields and pay_time stay filled, so pay_status alone shows that the
            // order is unpaid.
            payStatus = 0;
            break;
        case 7:
            parts = false;
            break;
        case 8:
            // The id of the first row of WPStores, so orders and stores can be joined over a
            // 64-bit id.
            store = "5000000001";
            break;
        default:
            break;
        }
        // order_status runs through 0 to 3: WP1 has 1, WP4 has 0. receive_time is empty and
        // delivery_time unreadable. The amounts agree: 100 - 10 - 5 - 0.5 = 84.5.
        QByteArray row = "{\"order_no\":\"" + no +
                         "\",\"order_source\":\"微信\",\"order_type\":1,\"order_status\":" + QByteArray::number(n % 4) +
                         ",\"order_flag\":2,\"order_flag_memo\":\"加急\",\"remark\":\"r" + QByteArray::number(n) +
                         "\",\"create_time\":\"2024-01-31 12:00:00\",\"update_time\":"
                         "\"2024-01-31 12:30:00\",\"pay_time\":\"2024-01-31 12:01:02\","
                         "\"receive_time\":\"\",\"delivery_time\":\"bad\",\"goods_amount\":"
                         "100,\"discount_amount\":10,\"coupon_amount\":5,\"point_use\":50,"
                         "\"point_amount\":0.5,\"real_amount\":84.5,\"is_onlinepay\":true,"
                         "\"pay_status\":" +
                         QByteArray::number(payStatus) + "," + pay + "," + coupon +
                         ",\"member_id\":\"M1\",\"open_id\":\"oid-1\",\"sender_name\":\"店\",\"sender_tel\":\"0571\","
                         "\"sender_address\":\"仓\",\"receiver_name\":\"张三\",\"receiver_tel\":\"138\","
                         "\"receiver_address\":\"文三路2号\",\"distribution_type\":1,\"delivery_status\":0,"
                         "\"delivery_type\":\"0\",\"delivery_amount\":6,\"carrier_name\":\"顺丰\",\"express_no\":"
                         "\"SF1\",\"zt_code\":\"Z1\",\"zt_qrCode\":\"QR\",\"zt_shopSetId\":8,\"shop_id\":\"" +
                         store + "\"";
        // The piece brings its own leading comma, and the closing brace is added afterwards, so
        // the row is valid JSON with or without it.
        if (parts)
            row += ",\"receiver_region\":{\"province\":\"浙江\",\"city\":\"杭州\",\"district\":\"西湖\"},"
                   "\"order_details\":[{\"spu_id\":71,\"sku_id\":711,\"spu_code\":\"G1\",\"sku_code\":\"G1-R-L\","
                   "\"sku_name\":\"衬衫 红/L\",\"sale_price\":99.5,\"qty\":1,\"price\":89.5,\"amount\":89.5,"
                   "\"image_url\":\"https://img.example.test/1.png\",\"sku_description\":\"红/L\",\"return_id\":0,"
                   "\"return_qty\":0,\"return_type\":0,\"return_status\":0},{\"spu_id\":72,\"sku_id\":721,"
                   "\"spu_code\":\"G2\",\"sku_code\":\"G2-1\",\"sku_name\":\"袜子\",\"sale_price\":9,\"qty\":2,"
                   "\"price\":9,\"amount\":18,\"return_id\":31,\"return_qty\":1,\"return_type\":1,"
                   "\"return_status\":2}]";
        rows.append(row + "}");
    }
    return rows;
}

} // namespace testsupport
