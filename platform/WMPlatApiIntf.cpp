/*
 * Builds addresses and bodies for the platform's open API and hands them to TKvNet. A listed
 * operation turns its request into JSON in CallApi, while the map-valued ones build theirs by
 * hand; both end in PostApi, which adds host, area segment and access token. Uploads, the
 * user-information call and the token posts make their own requests but report in the same shape:
 * the reply as it came, or an error object with code -1. Authorisation runs beside this:
 * FW_OAuth2_url gives an address with a state, and the token posts later trade a code or refresh
 * token for a reply the caller has to store.
 */
#include "platform/WMPlatApiIntf.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvNetUtil.h"

#include <QUrl>
#include <openssl/rand.h>

namespace vantora {

namespace {

// The rows point to string literals, so the span handed out by Operations() stays valid for the
// whole run. The operations written by hand further down have no row here.
const TWMApiOperation KOperations[] = {
#define WM_API_ENTRY(NAME, AREA, PATH) {#NAME, AREA, PATH},
    WM_API_OPERATIONS(WM_API_ENTRY)
#undef WM_API_ENTRY
};

// Encodes "/" and "&" too, so a value cannot split the query: "a&b" becomes "a%26b". The encoded
// bytes are plain ASCII, so fromLatin1 loses nothing.
QString Encoded(const QString &aText)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(aText));
}

// 17 characters of A-Z and "_" from OpenSSL's generator, without modulo bias.
QString NewState()
{
    static const char KAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    constexpr int KSymbols = 27;
    QString state;
    // One round is nearly always enough: another runs only when 16 or more of the 32 bytes were
    // skipped.
    while (state.size() < TWMApi::AuthorStateLength) {
        unsigned char buf[32];
        if (RAND_bytes(buf, sizeof buf) != 1)
            return QString(); // no state, no authorisation
        for (unsigned char b : buf) {
            // Bytes 0 to 242 give each symbol exactly nine values: 0 and 27 are "A", 26 and 242
            // are "_". Keeping 243 to 255 would favour the first 13 letters.
            if (b >= 243) // 9 * 27
                continue;
            state += QLatin1Char(KAlphabet[b % KSymbols]);
            if (state.size() == TWMApi::AuthorStateLength)
                break;
        }
    }
    return state;
}

} // namespace

std::span<const TWMApiOperation> TWMApi::Operations()
{
    return KOperations;
}

QString TWMApi::AreaSegment(int aArea)
{
    switch (aArea) {
    case 1:
        return QStringLiteral("wangpu/");
    case 2:
        return QStringLiteral("WPMemberCard/MemberOpenPlatformService/");
    case 3:
        return QStringLiteral("ec/");
    case 4:
        return QStringLiteral("mc/");
    default:
        return QString();
    }
}

QString TWMApi::GetApiBaseUrl(int aArea) const
{
    return QStringLiteral("https://") + FApiHost + QStringLiteral("/api/1_0/") + AreaSegment(aArea);
}

QString TWMApi::TokenQuery() const
{
    return QStringLiteral("?accesstoken=") + Encoded(FAccessToken);
}

QString TWMApi::MakeErrorJSON(int aCode, const QString &aText)
{
    return QStringLiteral("{\"code\":{\"errorcode\":") + QString::number(aCode) + QStringLiteral(",\"errmsg\":\"") +
           aText + QStringLiteral("\"}}");
}

// Area 1 with "Spu/Get" posts to /api/1_0/wangpu/Spu/Get?accesstoken=... on FApiHost. Without a
// token it fails before any request goes out.
bool TWMApi::PostApi(QString &aResult, const QString &aPath, int aArea, const QString &aBody) const
{
    if (FAccessToken.isEmpty()) {
        aResult = MakeErrorJSON(-1, QStringLiteral("接口未授权"));
        return false;
    }
    QString respond;
    // Only a return of 1 counts as an answer. Otherwise the text left in respond becomes the
    // errmsg, so callers can read both outcomes as text from aResult.
    if (TKvNet::PostJSON(GetApiBaseUrl(aArea) + aPath + TokenQuery(), aBody, respond) == 1) {
        aResult = respond;
        return true;
    }
    aResult = MakeErrorJSON(-1, respond);
    return false;
}

bool TWMApi::CallApi(QString &aResult, const QString &aPath, int aArea, const TWMParam &aRequest) const
{
    QString body = aRequest.ToJSON();
    // A request without members goes out with no body at all. PostApi does not do this, so bodies
    // that bypass CallApi are sent unchanged.
    if (body.compare(QStringLiteral("{}"), Qt::CaseInsensitive) == 0)
        body.clear();
    return PostApi(aResult, aPath, aArea, body);
}

bool TWMApi::UploadMedia(QString &aResult, const QString &aPath, int aArea, const QString &aParams,
                         const QString &aFilePath, const QString &aFieldName) const
{
    if (FAccessToken.isEmpty()) {
        aResult = MakeErrorJSON(-1, QStringLiteral("接口未授权"));
        return false;
    }
    // Uploads live under /media/1_0/ instead of /api/1_0/, so GetApiBaseUrl cannot be used; area
    // segment and token are added the same way.
    const QString url = QStringLiteral("https://") + FApiHost + QStringLiteral("/media/1_0/") + AreaSegment(aArea) +
                        aPath + TokenQuery();
    QString respond;
    if (TKvNet::UploadFile(url, aFieldName, aFilePath, aParams, respond) == 1) {
        aResult = respond;
        return true;
    }
    aResult = MakeErrorJSON(-1, respond);
    return false;
}

bool TWMApi::GetWeimobUserInfo(QString &aResult) const
{
    if (FAccessToken.isEmpty()) {
        aResult = MakeErrorJSON(-1, QStringLiteral("接口未授权"));
        return false;
    }
    QString respond;
    // Area 0 has no segment, so the path follows /api/1_0/ directly.
    if (TKvNet::Post(GetApiBaseUrl(0) + QStringLiteral("open/usercenter/getWeimobUserInfo") + TokenQuery(), QString(),
                     respond) == 1) {
        aResult = respond;
        return true;
    }
    aResult = MakeErrorJSON(-1, respond);
    return false;
}

// ---- OAuth 2 ----------------------------------------------------------------------------------

QString TWMApi::OAuthBase() const
{
    return QStringLiteral("https://") + (FOAuthHost.isEmpty() ? FApiHost : FOAuthHost);
}

QString TWMApi::AuthorState()
{
    // The state is made once and kept, so repeated calls return the same one. If the generator
    // fails, the field stays empty and the next call tries again.
    if (FAuthorState.isEmpty())
        FAuthorState = NewState();
    return FAuthorState;
}

bool TWMApi::CheckAuthorState(const QString &aState) const
{
    // Without the first test an empty aState would match when nothing is pending.
    return !FAuthorState.isEmpty() && aState == FAuthorState;
}

// Not const, because AuthorState may create the state. That value needs no encoding: letters and
// "_" are unreserved in an address.
QString TWMApi::FW_OAuth2_url()
{
    return OAuthBase() +
           QStringLiteral("/fuwu/b/oauth2/authorize?enter=wm&view=pc&response_type=code&scope=default&client_id=") +
           Encoded(FClientId) + QStringLiteral("&redirect_uri=") + Encoded(FCallbackUrl) + QStringLiteral("&state=") +
           AuthorState();
}

bool TWMApi::PostToken(QString &aResult, const QStringList &aFields) const
{
    QStringList lines;
    // A field without a value, such as "client_secret=", is left out of the form instead of being
    // sent empty.
    for (const QString &f : aFields)
        if (!f.endsWith(QLatin1Char('=')))
            lines << f;
    QString respond;
    if (TKvNet::Post(OAuthBase() + QStringLiteral("/fuwu/b/oauth2/token"), lines.join(QStringLiteral("\r\n")),
                     respond) == 1) {
        aResult = respond;
        return true;
    }
    aResult = MakeErrorJSON(-1, respond);
    return false;
}

bool TWMApi::FW_OAuth2_token_new(QString &aResult, const QString &aCode) const
{
    if (aCode.isEmpty()) {
        aResult = MakeErrorJSON(-1, QStringLiteral("用户还未登录授权"));
        return false;
    }
    // OAuth 2 expects the same redirect_uri here as in the authorise request, so both are taken
    // from FCallbackUrl.
    return PostToken(aResult,
                     {QStringLiteral("code=") + aCode, QStringLiteral("grant_type=authorization_code"),
                      QStringLiteral("client_id=") + FClientId, QStringLiteral("client_secret=") + FClientSecret,
                      QStringLiteral("redirect_uri=") + FCallbackUrl});
}

bool TWMApi::FW_OAuth2_token_refresh(QString &aResult) const
{
    if (FRefreshToken.isEmpty()) {
        aResult = MakeErrorJSON(-1, QStringLiteral("请重新登录授权"));
        return false;
    }
    return PostToken(aResult, {QStringLiteral("grant_type=refresh_token"), QStringLiteral("client_id=") + FClientId,
                               QStringLiteral("client_secret=") + FClientSecret,
                               QStringLiteral("refresh_token=") + FRefreshToken});
}

// ---- API operations ---------------------------------------------------------------------------

#define WM_API_DEFINE(NAME, AREA, PATH)                                                                                \
    bool TWMApi::NAME(QString &aResult, const TWMParam_##NAME &aParams) const                                          \
    {                                                                                                                  \
        return CallApi(aResult, QStringLiteral(PATH), AREA, aParams);                                                  \
    }
// Defines one method per row. QStringLiteral needs PATH to be a string literal, so a row cannot
// name a variable.
WM_API_OPERATIONS(WM_API_DEFINE)
#undef WM_API_DEFINE

namespace {

// A map as a body member: an empty map is "{}", so the body stays valid JSON.
QString mapText(const TKvStringMap &aMap)
{
    const QString text = TJSONHelper::Dict2JSON(aMap);
    return text.isEmpty() ? QStringLiteral("{}") : text;
}

// Wraps the map as the single member aKey. The key is not escaped, so pass only plain ASCII names
// without quotes or backslashes.
QString mapBody(const char *aKey, const TKvStringMap &aMap)
{
    return QStringLiteral("{\"") + QLatin1String(aKey) + QStringLiteral("\":") + mapText(aMap) + QLatin1Char('}');
}

} // namespace

// Goes straight to PostApi: with an empty map the body is {"spu_info":{}}.
bool TWMApi::WP_Spu_Update(QString &aResult, const TWMParam_WP_Spu_Update &aParams) const
{
    return PostApi(aResult, QStringLiteral("Spu/Update"), 1, mapBody("spu_info", aParams.spu_info));
}

bool TWMApi::WP_Sku_Update(QString &aResult, const TWMParam_WP_Sku_Update &aParams) const
{
    return PostApi(aResult, QStringLiteral("Sku/Update"), 1, mapBody("sku_info", aParams.sku_info));
}

bool TWMApi::WP_SelfPickUp_Update(QString &aResult, const TWMParam_WP_SelfPickUp_Update &aParams) const
{
    return PostApi(aResult, QStringLiteral("SelfPickUp/Update"), 1,
                   mapBody("selfPickUp_info", aParams.selfPickUp_info));
}

bool TWMApi::WP_ModifyMemberInfo(QString &aResult, const TWMParam_WP_ModifyMemberInfo &aParams) const
{
    // The member number is escaped: a quote in it must not end the text or add members.
    return PostApi(aResult, QStringLiteral("ModifyMemberInfo"), 2,
                   QStringLiteral("{\"customer_no\":") + TKvJsonWriter::Quote(aParams.customer_no) +
                       QStringLiteral(",\"member_property\":") + mapText(aParams.member_property) + QLatin1Char('}'));
}

// Posts to the area-3 media address. fileName travels as the form field "name", while uploadFile
// is the path of the file to send.
bool TWMApi::EC_Goods_GoodsImage_UploadImg(QString &aResult,
                                           const TWMParam_EC_Goods_GoodsImage_UploadImg &aParams) const
{
    return UploadMedia(aResult, QStringLiteral("goodsImage/uploadImg"), 3, QStringLiteral("name=") + aParams.fileName,
                       aParams.uploadFile, QStringLiteral("file"));
}

} // namespace vantora
