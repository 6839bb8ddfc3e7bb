/*
 * Declares a client whose API methods are mostly generated from one list, WM_API_OPERATIONS. The
 * same list yields the declarations here, the definitions and the table behind Operations(), so
 * these cannot drift apart. The owner fills in hosts, credentials and tokens, then calls
 * operations that only read them. Signing in goes in order: send the user to FW_OAuth2_url,
 * compare the returned state with CheckAuthorState, trade the code through FW_OAuth2_token_new,
 * store the tokens from the reply and call ClearAuthorState.
 */
#pragma once
// Client of the platform's open API for one platform kind: addresses, JSON posts with the access
// token in the query, media uploads, the OAuth 2 requests, and one operation per API call.
// It neither logs nor retries; HTTP is TKvNet's.
#include "foundation/KvObjectUtil.h"
#include "platform/WMRequestUtil.h"

#include <QString>
#include <span>

namespace vantora {

// The API operations: name, area, path. The request class of NAME is TWMParam_NAME. Area 1 is the
// shop kind, 2 its members, 3 the smart-retail kind, 4 its members.
#define WM_API_OPERATIONS(X)                                                                                           \
    X(WP_Shop_Get, 1, "Shop/Get")                                                                                      \
    X(WP_Shop_FullInfoGetShopInfoPaging, 1, "shop/FullInfoGetShopInfoPaging")                                          \
    X(WP_Shop_AddShopInfo, 1, "shop/AddShopInfo")                                                                      \
    X(WP_Shop_UpdateShopInfo, 1, "shop/UpdateShopInfo")                                                                \
    X(WP_Shop_StartOrCloseShop, 1, "shop/StartOrCloseShop")                                                            \
    X(WP_Spu_ShopGet, 1, "spu/ShopGet")                                                                                \
    X(WP_Spu_ShopSaleStateUpdate, 1, "salestate/ShopUpdate")                                                           \
    X(WP_Spu_ShopInventoryUpdate, 1, "inventory/ShopUpdate")                                                           \
    X(WP_Spu_FullInfoGet, 1, "Spu/FullInfoGet")                                                                        \
    X(WP_Spu_Get, 1, "Spu/Get")                                                                                        \
    X(WP_Spu_Add, 1, "Spu/Add")                                                                                        \
    X(WP_Image_Upload, 1, "Image/Upload")                                                                              \
    X(WP_Image_Get, 1, "Image/Get")                                                                                    \
    X(WP_Image_GetSpecImages, 1, "Image/GetSpecImages")                                                                \
    X(WP_Image_UploadSpecImages, 1, "Image/UploadSpecImages")                                                          \
    X(WP_Sku_Get, 1, "Sku/Get")                                                                                        \
    X(WP_Category_Get, 1, "Category/Get")                                                                              \
    X(WP_CategoryAttribute_Get, 1, "CategoryAttribute/Get")                                                            \
    X(WP_CategoryAttribute_Add, 1, "CategoryAttribute/Add")                                                            \
    X(WP_GoodsClassify_Get, 1, "GoodsClassify/Get")                                                                    \
    X(WP_GoodsClassify_Add, 1, "GoodsClassify/Add")                                                                    \
    X(WP_Inventory_Update, 1, "Inventory/Update")                                                                      \
    X(WP_SkuAttribute_Get, 1, "SkuAttribute/Get")                                                                      \
    X(WP_SkuAttribute_Add, 1, "SkuAttribute/Add ")                                                                     \
    X(WP_Order_GetHighly, 1, "Order/GetHighly")                                                                        \
    X(WP_Order_FullInfoGetHighly, 1, "Order/FullInfoGetHighly")                                                        \
    X(WP_Order_FullInfoGetPaging, 1, "Order/FullInfoGetPaging")                                                        \
    X(WP_Order_PriceUpdate, 1, "Order/PriceUpdate")                                                                    \
    X(WP_Order_MemoUpdate, 1, "Order/MemoUpdate")                                                                      \
    X(WP_Order_Close, 1, "Order/Close")                                                                                \
    X(WP_Order_Hx, 1, "Order/Hx")                                                                                      \
    X(WP_Logistics_Delivery, 1, "Logistics/Delivery")                                                                  \
    X(WP_returnorder_GetPaging, 1, "returnorder/GetPaging")                                                            \
    X(WP_SelfPickUp_Get, 1, "SelfPickUp/Get")                                                                          \
    X(WP_SelfPickUp_Add, 1, "SelfPickUp/Add")                                                                          \
    X(WP_SelfPickUp_Change, 1, "SelfPickUp/Change")                                                                    \
    X(WP_Region_Get, 1, "Region/Get")                                                                                  \
    X(WP_Carrier_Get, 1, "Carrier/Get")                                                                                \
    X(WP_coupon_GetCouponList, 1, "coupon/GetCouponList")                                                              \
    X(WP_coupon_GetCouponHouseList, 1, "coupon/GetCouponHouseList")                                                    \
    X(WP_coupon_UseCoupon, 1, "coupon/UseCoupon")                                                                      \
    X(WP_GetMemberInfoPageListAndTotal, 2, "GetMemberInfoPageListAndTotal")                                            \
    X(WP_GetMemberInfo, 2, "GetMemberInfo")                                                                            \
    X(WP_AddMemberLableInfo, 2, "AddMemberLableInfo")                                                                  \
    X(WP_DeleteMemberLableInfo, 2, "DeleteMemberLableInfo")                                                            \
    X(WP_ModifyMemberStatus, 2, "ModifyMemberStatus")                                                                  \
    X(WP_ModifyMemberBalance, 2, "ModifyMemberBalance")                                                                \
    X(WP_ModifyPointsRecord, 2, "ModifyPointsRecord")                                                                  \
    X(WP_AddMemberConsumeInfo, 2, "AddMemberConsumeInfo")                                                              \
    X(WP_GetMemberLevelSetting, 2, "GetMemberLevelSetting")                                                            \
    X(WP_GetOfflineMember, 2, "GetOfflineMember")                                                                      \
    X(WP_AddOfflineMember, 2, "AddOfflineMember")                                                                      \
    X(WP_DeleteOfflineMember, 2, "DeleteOfflineMember")                                                                \
    X(WP_ModifyMemberLevel, 2, "ModifyMemberLevel")                                                                    \
    X(WP_ModifyMemberGrowthValue, 2, "ModifyMemberGrowthValue")                                                        \
    X(WP_GetFlowRecordPageByAId, 2, "GetFlowRecordPageByAId")                                                          \
    X(WP_GetPaymentRecordPage, 2, "GetPaymentRecordPage")                                                              \
    X(WP_GetPointsRecordPageByAId, 2, "GetPointsRecordPageByAId")                                                      \
    X(EC_Logistics_QueryLogisticsCompany, 3, "logistics/queryLogisticsCompany")                                        \
    X(EC_Category_QueryCategoryTree, 3, "category/queryCategoryTree")                                                  \
    X(EC_Category_QueryChildrenCategory, 3, "category/queryChildrenCategory")                                          \
    X(EC_GoodsClassify_QueryClassifyInfoList, 3, "goodsClassify/queryClassifyInfoList")                                \
    X(EC_Goods_FindDeliveryTypeList, 3, "goods/findDeliveryTypeList")                                                  \
    X(EC_Goods_FindFreightTemplateList, 3, "goods/findFreightTemplateList")                                            \
    X(EC_Goods_QueryGoodsList, 3, "goods/queryGoodsList")                                                              \
    X(EC_Goods_QueryGoodsDetail, 3, "goods/queryGoodsDetail")                                                          \
    X(EC_Goods_AddGoods, 3, "goods/addGoods")                                                                          \
    X(EC_Goods_WholeUpdateStock, 3, "goods/wholeUpdateStock")                                                          \
    X(EC_Merchant_GetStoreInfo, 3, "merchant/getStoreInfo")                                                            \
    X(EC_Merchant_QueryStoreList, 3, "merchant/queryStoreList")                                                        \
    X(EC_Merchant_FindPickUpSiteByPage, 3, "merchant/findPickUpSiteByPage")                                            \
    X(EC_Order_DeliveryOrder, 3, "order/deliveryOrder")                                                                \
    X(EC_Order_ChargeOff, 3, "order/chargeOff")                                                                        \
    X(EC_Order_QueryOrderList, 3, "order/queryOrderList")                                                              \
    X(EC_Order_QueryOrderDetail, 3, "order/queryOrderDetail")                                                          \
    X(EC_Rights_SearchRightsOrderList, 3, "rights/searchRightsOrderList")                                              \
    X(EC_Coupon_ConsumeCouponForOffline, 3, "coupon/consumeCouponForOffline")                                          \
    X(EC_Coupon_GetCouponByCode, 3, "coupon/getCouponByCode")                                                          \
    X(EC_Member_AddMemberPointAmount, 4, "member/addMemberPointAmount")                                                \
    X(EC_Member_ChangeMemberRank, 4, "member/changeMemberRank")                                                        \
    X(EC_Member_Freeze, 4, "member/freeze")                                                                            \
    X(EC_Member_GetMemberAmountLogsForBackend, 4, "member/getMemberAmountLogsForBackend")                              \
    X(EC_Member_GetMemberDetail, 4, "member/getMemberDetail")                                                          \
    X(EC_Member_GetMemberList, 4, "member/getMemberList")                                                              \
    X(EC_Member_GetMemberPointLogsForBackend, 4, "member/getMemberPointLogsForBackend")                                \
    X(EC_Member_GetMemberRanks, 4, "member/getMemberRanks")                                                            \
    X(EC_Member_MemberDeposit, 4, "member/memberDeposit")                                                              \
    X(EC_Member_Unfreeze, 4, "member/unfreeze")                                                                        \
    X(EC_Member_UpdateMemberInfo, 4, "member/updateMemberInfo")                                                        \
    X(EC_Member_UseMemberPointAmountOffLine, 4, "member/useMemberPointAmountOffLine")

// One entry of the operation table.
struct TWMApiOperation
{
    // The method name as text, made from the NAME column, for example "WP_Shop_Get". Renaming a
    // row therefore changes this text as well as the public method.
    const char *Name;
    // The number AreaSegment turns into a part of the address; the listed operations use 1 to 4.
    int Area;
    // The path after the area segment, without a leading slash. It cannot be derived from Name:
    // WP_Spu_ShopSaleStateUpdate, for one, has "salestate/ShopUpdate".
    const char *Path;
};

// Holds the settings and tokens of one connection and the state of one pending authorisation. The
// const methods read the fields without a lock, so an owner that replaces tokens while another
// thread is calling has to synchronise the two itself. No method here writes the credentials,
// tokens or hosts; only FAuthorState is changed from inside.
class TWMApi : public TKvObject
{
    KV_OBJECT(TWMApi, TKvObject)
public:
    // Leaves all the strings empty. Until the owner sets FAccessToken, the API operations return
    // false with a local error, and the authorise address has neither host nor client id.
    TWMApi() = default;

    // Credentials of the platform kind, set by the owner after construction.
    QString FClientId;
    // Sent in the body of both token requests and not part of the authorise address, which carries
    // only the client id.
    QString FClientSecret;
    // Current tokens, empty until authorised.
    QString FAccessToken;
    // Read only by FW_OAuth2_token_refresh. A refresh does not replace it: when the reply brings
    // new tokens, the owner has to copy them into this field and FAccessToken.
    QString FRefreshToken;
    // Where the platform is: the open-API host ("host" or "host:port", no scheme), the OAuth host
    // (the open-API host when empty) and the callback address the platform redirects to.
    QString FApiHost;
    QString FOAuthHost;
    // Give it unencoded, since FW_OAuth2_url encodes it for the query. Keep it unchanged between
    // the authorise address and the token request, because both send it and OAuth 2 expects the
    // two to be identical.
    QString FCallbackUrl;

    // The four credential fields are named here without their F. The hosts, the callback address
    // and the pending state are not in the list, so the owner has to set the hosts and callback
    // address separately.
    KV_PROPS(KV_PROP(ClientId), KV_PROP(ClientSecret), KV_PROP(AccessToken), KV_PROP(RefreshToken))

    // "https://" + host + "/api/1_0/" + area segment.
    QString GetApiBaseUrl(int aArea) const;
    // Segments for areas 1 to 4 end in "/", so paths are appended without a leading slash. Other
    // numbers give an empty string and no error, and GetWeimobUserInfo relies on that with area 0.
    // A new area needs its case here before a row uses it, or its calls would go to the bare
    // /api/1_0/ address.
    static QString AreaSegment(int aArea);

    // Every operation returns true when the platform answered (whatever its errcode) with the reply
    // in aResult, and false with the local error text (MakeErrorJSON) in aResult.
    bool PostApi(QString &aResult, const QString &aPath, int aArea, const QString &aBody) const;
    // The request's JSON; "{}" is sent as an empty body.
    bool CallApi(QString &aResult, const QString &aPath, int aArea, const TWMParam &aRequest) const;
    // Multipart upload: the name=value lines of aParams, then the file under aFieldName.
    bool UploadMedia(QString &aResult, const QString &aPath, int aArea, const QString &aParams,
                     const QString &aFilePath, const QString &aFieldName) const;
    // {"code":{"errorcode":<aCode>,"errmsg":"<aText>"}} with aText as it stands.
    static QString MakeErrorJSON(int aCode, const QString &aText);
    // The merchant's user information: form post without fields to the area-0 address.
    bool GetWeimobUserInfo(QString &aResult) const;

    // ---- OAuth 2 ----
    // The authorise address. It carries the state of the current authorisation, made anew (17
    // random upper-case letters and underscores) when no authorisation is pending.
    QString FW_OAuth2_url();
    // Trades the code from the redirect for tokens. It takes no state, so the caller compares that
    // first with CheckAuthorState. An empty aCode fails locally without a request. On true,
    // aResult is the platform's reply as text, which may still report an error; the object keeps
    // nothing from it, so the caller parses it and sets FAccessToken and FRefreshToken.
    bool FW_OAuth2_token_new(QString &aResult, const QString &aCode) const;
    // Asks for new tokens with the stored refresh token; no user or pending state is involved. An
    // empty FRefreshToken fails locally with a text asking for a new sign-in. As with the code
    // exchange, the reply is only handed back, and the fields keep their old values until the
    // caller sets them.
    bool FW_OAuth2_token_refresh(QString &aResult) const;
    // The state of the pending authorisation (made when none is pending).
    QString AuthorState();
    // True only for exactly the state of the pending authorisation.
    bool CheckAuthorState(const QString &aState) const;
    // Ends the pending authorisation: the next authorise address carries a new state.
    void ClearAuthorState() { FAuthorState.clear(); }
    // NewState stops at exactly this many characters. With 27 possible symbols, 17 of them give
    // about 80 bits of randomness; a shorter state would be easier to guess.
    static constexpr int AuthorStateLength = 17;

    // ---- API operations ----
    static std::span<const TWMApiOperation> Operations();

// Pastes NAME into the parameter type, so each row needs a type TWMParam_NAME that can be passed
// as a TWMParam, because the generated body gives it to CallApi.
#define WM_API_DECLARE(NAME, AREA, PATH) bool NAME(QString &aResult, const TWMParam_##NAME &aParams) const;
    // To add an operation, add a row to the list and its request type; declaration, definition and
    // table entry follow. An operation written by hand must stay out of the list, or it would be
    // declared and defined twice.
    WM_API_OPERATIONS(WM_API_DECLARE)
#undef WM_API_DECLARE

    // Bodies built by hand from their text maps.
    bool WP_Spu_Update(QString &aResult, const TWMParam_WP_Spu_Update &aParams) const;
    // The map becomes the value of one member, "sku_info". An empty map still sends
    // {"sku_info":{}}, unlike a listed operation, whose empty request is sent without a body.
    bool WP_Sku_Update(QString &aResult, const TWMParam_WP_Sku_Update &aParams) const;
    // Same form with the member "selfPickUp_info". JSON member names are case-sensitive, so keep
    // this spelling when changing the call.
    bool WP_SelfPickUp_Update(QString &aResult, const TWMParam_WP_SelfPickUp_Update &aParams) const;
    // The only hand-built body with two members, and the only one of these for area 2. Number A1
    // with no properties gives {"customer_no":"A1","member_property":{}}: the number is always
    // sent as text, even when it consists of digits.
    bool WP_ModifyMemberInfo(QString &aResult, const TWMParam_WP_ModifyMemberInfo &aParams) const;
    // Media upload of a goods picture.
    bool EC_Goods_GoodsImage_UploadImg(QString &aResult, const TWMParam_EC_Goods_GoodsImage_UploadImg &aParams) const;

private:
    // Scheme and host for the two OAuth addresses, without a trailing slash. The choice is made on
    // each call, so setting or clearing FOAuthHost takes effect with the next request.
    QString OAuthBase() const;
    // Starts with "?", so it has to come last in the address, and an operation's path must not
    // bring a query of its own. The token is encoded here; FAccessToken holds it as received. An
    // empty token is not caught here: the callers test for it first.
    QString TokenQuery() const;
    // Shared by both token requests. Each entry of aFields is one complete "name=value" text; the
    // entries are joined with CR LF, one field per line, and posted to the token address. Values
    // are not percent-encoded at this point, unlike those in the authorise address. The result
    // follows the same true or false rule as the API operations.
    bool PostToken(QString &aResult, const QStringList &aFields) const;
    // Empty means that no authorisation is pending. AuthorState fills it, and it stays the same
    // until ClearAuthorState, so an address opened twice returns the same state both times. It
    // lives only in this object: the redirect has to be checked against the instance that made the
    // address, as another one would not recognise the state.
    QString FAuthorState;
};

} // namespace vantora
