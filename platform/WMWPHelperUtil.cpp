/*
 * Runs the shop-kind calls of the platform's open API for shop data, goods, orders, members and
 * coupons. A typical method fills a parameter object and passes the request as a lambda to a
 * shared runner such as Payload, Course or Judged, while pResult brings back the payload or the
 * failure text. Course serves methods that must look at the data first: 1 means data, 0 none,
 * below 0 failure. Most member methods need a customer number; ByCard looks it up for those called
 * with a card number. The member levels are cached under a lock and shared with VipAdd2.
 */
#include "platform/WMWPHelperUtil.h"

#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "platform/WMRespondUtil.h"

#include <limits>

namespace vantora {

namespace {

// These prefixes open the failure texts shown to the user; the calls below share them, so a
// changed word shows up in many places.
const QString KOpErr = QStringLiteral("操作异常：");
const QString KExpressErr = QStringLiteral("获取快递公司操作异常：");
const QString KClassifyErr = QStringLiteral("获取商品分组操作异常：");
const QString KNoData = QStringLiteral("请求无数据");
// Serves both as the page size that is asked for and as the divisor in PagesOf20. The two must
// stay equal: asking for 10 rows while counting pages of 20 would end a search halfway through the
// list.
constexpr int KPageOf20 = 20;

// The text of member aName in a JSON text: from after its opening quote to the next quote.
QString QuotedMember(const QString &aText, const QString &aName)
{
    // The pattern is name, colon and opening quote with no blanks between, so a number, null or a
    // spaced-out member does not match. For {"error_message":"no stock"} and the name
    // error_message the result is: no stock.
    const QString open = QLatin1Char('"') + aName + QStringLiteral("\":\"");
    const qsizetype at = aText.indexOf(open);
    if (at < 0)
        return QString();
    const qsizetype from = at + open.size();
    const qsizetype to = aText.indexOf(QLatin1Char('"'), from);
    // An unclosed text counts as absent. Callers can't tell absent from empty and treat both as no
    // message, moving on to their next source.
    return to < 0 ? QString() : aText.mid(from, to - from);
}

// Unix seconds of a date for the platform's 32-bit date members: false with the text when the
// platform cannot hold it (never wrapped into another date).
bool Seconds32(TDateTime aDate, int &aSeconds, QString &pResult)
{
    // The range test has to run on the 64-bit value, before the cast. 2147483647, which is
    // 03:14:07 UTC on 19 January 2038, still passes; one second later fails, and aSeconds then
    // keeps its former value.
    const qint64 s = TJSONHelper::GetTimestamp(aDate);
    if (s < std::numeric_limits<int>::min() || s > std::numeric_limits<int>::max()) {
        pResult = QStringLiteral("日期超出范围：") + TkvLib::GetFormat(aDate, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return false;
    }
    aSeconds = int(s);
    return true;
}

// Turns one text into the list the member calls send, so a single argument can name several
// customers or phones. Blanks around the whole text are dropped before the split.
QStringList CommaList(const QString &aText)
{
    return TJSONHelper::StrToArray(aText.trimmed());
}

// Pages of a list: the count of pages of 20 for aTotal rows.
int PagesOf20(int aTotal)
{
    // Subtracting 1 first keeps a full page from counting twice and can't overflow for large
    // totals: 20 rows give 19 / 20 + 1 = 1 page, 21 give 2, and 41 give 3. Zero or a negative
    // total gives no pages.
    return aTotal <= 0 ? 0 : (aTotal - 1) / KPageOf20 + 1;
}

} // namespace

TWMWPHelper::TWMWPHelper()
    : TWMKindHelper(PlatId)
{}

TWMWPHelper::~TWMWPHelper() = default;

// ---- shop, stores, delivery ---------------------------------------------------------------------

bool TWMWPHelper::WPGetShopInfo(QString &pResult)
{
    const TWMParam_WP_Shop_Get p(true);
    QString data;
    // The reply is read into a fresh object that replaces FShop only after everything succeeded.
    // Reading straight into FShop would leave a half-filled shop behind when a request fails.
    auto shop = std::make_unique<TShop>();
    if (!OwnObject([&](QString &aReply) { return FApi->WP_Shop_Get(aReply, p); }, QStringLiteral("请求店铺信息失败，"),
                   QStringLiteral("获取店铺信息失败！"), *shop, data, pResult))
        return false;
    FShop = std::move(shop);
    pResult = data;
    return true;
}

int TWMWPHelper::WPGetShopStore(int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_Shop_FullInfoGetShopInfoPaging p;
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    return OwnPayload([&](QString &aReply) { return FApi->WP_Shop_FullInfoGetShopInfoPaging(aReply, p); },
                      QStringLiteral("请求店铺门店失败，"), QStringLiteral("获取店铺门店失败！"), pResult);
}

bool TWMWPHelper::WPGetExpressInfo(QString &pResult)
{
    const TWMParam_WP_Carrier_Get p;
    return Reply([&](QString &aReply) { return FApi->WP_Carrier_Get(aReply, p); }, KExpressErr, pResult);
}

int TWMWPHelper::WPGetPickupSiteList(int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_SelfPickUp_Get p;
    p.pageIndex = aPageIndex;
    p.pageSize = aPageSize;
    // Passes -1 as the last argument of Payload, where the goods, order, level and coupon lists
    // pass 0. Keep that value in mind when copying a list call from one to the other.
    return Payload([&](QString &aReply) { return FApi->WP_SelfPickUp_Get(aReply, p); }, KExpressErr, pResult, -1);
}

// ---- catalogue and goods -------------------------------------------------------------------------

bool TWMWPHelper::WPGetCategory(const QString &aCategoryPId, QString &pResult)
{
    TWMParam_WP_Category_Get p;
    p.category_pid = aCategoryPId;
    return Reply([&](QString &aReply) { return FApi->WP_Category_Get(aReply, p); },
                 QStringLiteral("获取商品类目操作异常："), pResult);
}

// Uses Course instead of Payload because "no attributes" can arrive in two ways: as outcome 0, or
// as outcome 1 with a payload that holds nothing.
bool TWMWPHelper::WPGetCategoryAttr(const QString &aCategoryId, QString &pResult)
{
    TWMParam_WP_CategoryAttribute_Get p;
    p.category_id = aCategoryId;
    QString data;
    const int r = Course([&](QString &aReply) { return FApi->WP_CategoryAttribute_Get(aReply, p); },
                         QStringLiteral("获取商品类目属性操作异常："), data, pResult);
    // Empty data, [] and a pair of quotes all mean that the category has no attributes. The
    // comparison is exact, so it must see the payload before PayloadResult turns it into an
    // ordinary success.
    if (r == 0 || (r == 1 && (data.isEmpty() || data == QStringLiteral("[]") || data == QStringLiteral("\"\"")))) {
        pResult = QStringLiteral("商品类目属性为空");
        return false;
    }
    return PayloadResult(r, data, pResult);
}

bool TWMWPHelper::WPGetClassify(int aClassifyPId, QString &pResult)
{
    TWMParam_WP_GoodsClassify_Get p;
    p.classify_pid = aClassifyPId;
    // Asks for the first 20 groups under the parent and makes no further request for later pages.
    p.page_no = 1;
    p.page_size = KPageOf20;
    return Payload([&](QString &aReply) { return FApi->WP_GoodsClassify_Get(aReply, p); }, KClassifyErr, pResult);
}

int TWMWPHelper::WPGetSpuList(int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_Spu_FullInfoGet p;
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    return Payload([&](QString &aReply) { return FApi->WP_Spu_FullInfoGet(aReply, p); }, KOpErr, pResult, 0);
}

// Returns 1 with the picture's address in pImgUrl and the payload in pResult. Outcomes other than
// 1 are passed on as Course gave them, and a payload that can't be read gives -1. The address may
// be empty even when 1 is returned, so callers have to test it.
int TWMWPHelper::SpuImageUpload(const QString &aSpuCode, const QString &aImgName, const QString &aImgData,
                                QString &pImgUrl, QString &pResult)
{
    TWMParam_WP_Image_Upload p;
    p.spu_code = aSpuCode;
    p.is_main_img = true;
    p.img_name = aImgName;
    p.img_data = aImgData;
    QString data;
    const int r = Course([&](QString &aReply) { return FApi->WP_Image_Upload(aReply, p); }, KOpErr, data, pResult);
    if (r != 1)
        return r;
    TImageUrl img;
    if (!ReadOrFail(data, img, KOpErr, pResult))
        return -1;
    pImgUrl = img.img_url;
    pResult = data;
    return 1;
}

// aImageUrl goes in as the picture's place and comes out as its uploaded address. False stops the
// whole adding of the product, so it is kept for an upload that failed; a picture that needs no
// upload leaves aImageUrl as it was and returns true.
bool TWMWPHelper::SpuAddPicture(const QString &aSpuCode, QString &aImageUrl, QString &pResult)
{
    if (!PictureToUpload(aImageUrl))
        return true;
    const QString path = aImageUrl;
    const QString base64 = TkvLib::GetImgBase64(path);
    // A picture that can't be turned into Base64 is logged and dropped, and the product goes on
    // without it. Clearing aImageUrl is what makes SpuAdd look for the default picture; otherwise
    // the local path would be sent as an address.
    if (base64.isEmpty()) {
        Log(QStringLiteral("上传商品[") + aSpuCode + QStringLiteral("]图片时转换Base64失败：") + path, true);
        aImageUrl.clear();
        return true;
    }
    // The upload writes to a local text, so pResult changes only when the upload fails and then
    // gets the reason behind a prefix.
    QString url, text;
    if (SpuImageUpload(QString(), FileNameOf(path), base64, url, text) != 1) {
        pResult = QStringLiteral("上传商品图片失败：") + text;
        return false;
    }
    // An upload without an address keeps the address stored before.
    if (!url.isEmpty())
        KeepUploadedPicture(url);
    // May set an empty address after a successful upload, which SpuAdd handles like a missing
    // picture.
    aImageUrl = url;
    return true;
}

// Adds a product in three steps: upload the picture, settle on an address, then send the product
// with it. aImageUrl is taken by value because these steps rewrite it; the caller's text stays as
// it was. pSpuId and pSkuId are set only once the reply has been read.
bool TWMWPHelper::SpuAdd(const QString &aSpuCode, const QString &aSpuName, const QString &aCategoryId,
                         const QString &aClassifyIds, QString aImageUrl, const QString &aRemark, double aSalePrice,
                         int aStockQty, QString &pSpuId, QString &pSkuId, QString &pResult)
{
    // A remark of blanks alone counts as missing and the name takes its place. A remark with any
    // text is sent untrimmed.
    const QString description = aRemark.trimmed().isEmpty() ? aSpuName : aRemark;
    if (!SpuAddPicture(aSpuCode, aImageUrl, pResult))
        return false;
    // Whatever lacks "http" is not taken for a web address, which covers an empty text and a bare
    // file name. The replacement is built from the image host and the account number, so account
    // 12 gets a path ending in /12/Goods/kvgoods.png. Without an image host the text stays as it
    // is and only a log line is written.
    if (aImageUrl.isEmpty() || !aImageUrl.contains(QStringLiteral("http"))) {
        if (FImageHost.isEmpty())
            Log(QStringLiteral("未设置商品图片主机(ImageHost)，商品[") + aSpuCode + QStringLiteral("]不使用默认图片"),
                true);
        else
            aImageUrl = QStringLiteral("http://") + FImageHost + QLatin1Char('/') +
                        QString::number(FToken->public_account_id) + QStringLiteral("/Goods/kvgoods.png");
    }

    TWMParam_WP_Spu_Add p;
    p.spu_code = aSpuCode;
    p.spu_name = aSpuName;
    p.category_id = aCategoryId;
    p.classify_ids = aClassifyIds;
    p.inventory = aStockQty;
    p.default_img = aImageUrl;
    // The one picture is sent twice, as the default and as the only entry of the picture list.
    p.imgs = QStringList{aImageUrl};
    p.description = description;
    p.is_onsale = false;
    p.low_sellprice = 0;
    p.high_sellprice = aSalePrice;
    p.good_type = 0;
    QString data;
    if (Course([&](QString &aReply) { return FApi->WP_Spu_Add(aReply, p); }, KOpErr, data, pResult) != 1)
        return false;
    // Set before the payload is read, so a reply whose spu_id is not above 0 returns false with
    // the platform's own answer as the explanation.
    pResult = data;
    TWMRespondAddSpuResult added;
    if (!ReadOrFail(data, added, KOpErr, pResult))
        return false;
    pSpuId = QString::number(added.spu_id);
    // Only the first SKU is reported, and the test for an empty list must come before front(),
    // which is undefined on an empty container.
    pSkuId = added.skus.empty() ? QString() : QString::number(added.skus.front()->sku_id);
    return added.spu_id > 0;
}

// Both public stock methods end here. It takes the list by value and moves it into the parameters,
// so callers hand over their SKUs with std::move and must not use the list afterwards. The
// quantities travel in sku_list, and the product-level inventory is sent as 0.
bool TWMWPHelper::UpdateStock(const QString &aSpuCode, TKvObjectList<TSkuInventory> aSkus, QString &pResult)
{
    TWMParam_WP_Inventory_Update p;
    p.spu_code = aSpuCode;
    p.inventory = 0;
    p.type = QStringLiteral("TOTAL");
    p.sku_list = std::move(aSkus);
    return Payload([&](QString &aReply) { return FApi->WP_Inventory_Update(aReply, p); }, KOpErr, pResult);
}

// Builds one entry per line of SKU code and quantity, then sends them all in a single request.
// With lines for A and B the platform gets one call with two entries.
bool TWMWPHelper::SkusUpdateStock(const QString &aSpuCode, const QStringList &aSkusStock, qint64 aStoreId,
                                  QString &pResult)
{
    Q_UNUSED(aStoreId);
    TKvObjectList<TSkuInventory> skus;
    for (const QString &line : aSkusStock) {
        QString name, value;
        SplitLine(line, name, value);
        // A line without a SKU code is skipped without a message, and the remaining lines are
        // still sent.
        if (name.isEmpty())
            continue;
        auto sku = std::make_unique<TSkuInventory>();
        sku->sku_code = name;
        sku->inventory = StockOf(value);
        skus.push_back(std::move(sku));
    }
    return UpdateStock(aSpuCode, std::move(skus), pResult);
}

bool TWMWPHelper::SkuUpdateStock(const QString &aSpuCode, const QString &aSkuCode, int aStockQty, QString &pResult)
{
    TKvObjectList<TSkuInventory> skus;
    auto sku = std::make_unique<TSkuInventory>();
    sku->sku_code = aSkuCode;
    sku->inventory = aStockQty;
    skus.push_back(std::move(sku));
    return UpdateStock(aSpuCode, std::move(skus), pResult);
}

// ---- orders ---------------------------------------------------------------------------------------

int TWMWPHelper::OrdGetUpdateList(const QString &aShopId, const QString &aUpStart, const QString &aUpEnd,
                                  int aPageIndex, int aPageSize, TJSONValue &aData, QString &pResult)
{
    TWMParam_WP_Order_FullInfoGetPaging p;
    p.shop_id = aShopId;
    p.update_begin_time = aUpStart;
    p.update_end_time = aUpEnd;
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    const int r =
        Course([&](QString &aReply) { return FApi->WP_Order_FullInfoGetPaging(aReply, p); }, KOpErr, aData, pResult);
    if (r == 0)
        pResult = KNoData;
    return r;
}

int TWMWPHelper::OrdGetUpdateList(const QString &aShopId, const QString &aUpStart, const QString &aUpEnd,
                                  int aPageIndex, int aPageSize, QString &pResult)
{
    TJSONValue data;
    const int r = OrdGetUpdateList(aShopId, aUpStart, aUpEnd, aPageIndex, aPageSize, data, pResult);
    return PayloadText(r, data, pResult);
}

bool TWMWPHelper::OrdGetFullInfo(const QString &aShopId, const QString &aOrderNo, QString &pResult)
{
    TWMParam_WP_Order_FullInfoGetHighly p;
    p.order_no = aOrderNo;
    p.shop_id = aShopId;
    return Payload([&](QString &aReply) { return FApi->WP_Order_FullInfoGetHighly(aReply, p); }, KOpErr, pResult);
}

int TWMWPHelper::OrdGetCreateList(const QString &aCrStart, const QString &aCrEnd, int aPageIndex, int aPageSize,
                                  QString &pResult)
{
    Q_UNUSED(aCrStart);
    Q_UNUSED(aCrEnd);
    TWMParam_WP_Order_GetHighly p;
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    return Payload([&](QString &aReply) { return FApi->WP_Order_GetHighly(aReply, p); }, KOpErr, pResult, 0);
}

// Sends a batch that holds exactly one delivery. The verdict searches the payload for one success
// flag, so a second delivery in the batch would count as sent as soon as either of them succeeded.
bool TWMWPHelper::OrdDelivery(const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery,
                              const QString &aCarrierCode, const QString &aCarrierName, const QString &aExpressNo,
                              const QString &aRemark, const QString &aSender, const QString &aSenderTel,
                              const QString &aSenderAddress, QString &pResult)
{
    auto d = std::make_unique<TWMParam_WP_Logistics_Delivery_detail>();
    d->order_no = aOrderNo;
    d->need_delivery = aNeedDelivery;
    d->need_custom_delivery = aNeedCustomDelivery;
    d->carrier_code = aCarrierCode;
    d->carrier_name = aCarrierName;
    d->express_no = aExpressNo;
    d->remark = aRemark;
    d->sender_name = aSender;
    d->sender_tel = aSenderTel;
    d->sender_address = aSenderAddress;
    TWMParam_WP_Logistics_Delivery p;
    p.deliveries_add(std::move(d));
    return Judged([&](QString &aReply) { return FApi->WP_Logistics_Delivery(aReply, p); }, KOpErr,
                  [](const QString &aReply, const QString &aData, const TWMCode &aCode, QString &aResult) {
                      // Lower-casing lets True match as well as true, but only in the copy that is
                      // searched: the caller gets the payload in its own spelling.
                      if (aData.toLower().contains(QStringLiteral("\"is_success\":true"))) {
                          aResult = aData;
                          return true;
                      }
                      // The reason is taken from the first source that has one: the outcome's
                      // message, then error_message in the payload, then the whole reply. Since
                      // that last step can bring in anything the reply holds, the text passes
                      // through MaskSecrets before it is returned.
                      QString text = aCode.errmsg;
                      if (text.isEmpty())
                          text = QuotedMember(aData, QStringLiteral("error_message"));
                      if (text.isEmpty())
                          text = aReply;
                      aResult = MaskSecrets(text);
                      return false;
                  },
                  pResult);
}

bool TWMWPHelper::OrdHX(const QString &aOrderNo, const QString &aShopName, QString &pResult)
{
    TWMParam_WP_Order_Hx p;
    p.order_no = aOrderNo;
    p.weimob_openId = FApi->FClientId;
    p.hx_way = aShopName;
    return Judged([&](QString &aReply) { return FApi->WP_Order_Hx(aReply, p); }, KOpErr,
                  [](const QString &, const QString &aData, const TWMCode &aCode, QString &aResult) {
                      // Success is a payload that consists of the bare word true, in any case. An
                      // object that merely contains true is a failure here, unlike in OrdDelivery.
                      if (aData.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
                          aResult = aData;
                          return true;
                      }
                      aResult = MaskSecrets(aCode.errmsg);
                      return false;
                  },
                  pResult);
}

int TWMWPHelper::ReturnOrderList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize, TJSONValue &aData,
                                 QString &pResult)
{
    const QString form = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    TWMParam_WP_returnorder_GetPaging p;
    p.update_begin_time = TkvLib::GetFormat(aUpStart, form);
    p.update_end_time = TkvLib::GetFormat(aUpEnd, form);
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    const int r =
        Course([&](QString &aReply) { return FApi->WP_returnorder_GetPaging(aReply, p); }, KOpErr, aData, pResult);
    // An empty period is reported as a failure, -1, where OrdGetUpdateList returns 0 for it.
    // Callers that switch between the two lists have to allow for this.
    return r == 0 ? -1 : r;
}

int TWMWPHelper::ReturnOrderList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize, QString &pResult)
{
    TJSONValue data;
    const int r = ReturnOrderList(aUpStart, aUpEnd, aPageIndex, aPageSize, data, pResult);
    return PayloadText(r, data, pResult);
}

// ---- smart-retail calls ---------------------------------------------------------------------------

bool TWMWPHelper::ECGetClassify(int aClassifyPId, QString &pResult)
{
    Q_UNUSED(aClassifyPId);
    return ECClassifyResult(true, pResult);
}

// ---- members ---------------------------------------------------------------------------------------

bool TWMWPHelper::VipGetMemberLevel(QString &pResult)
{
    const TWMParam_WP_GetMemberLevelSetting p;
    return Payload([&](QString &aReply) { return FApi->WP_GetMemberLevelSetting(aReply, p); },
                   QStringLiteral("获取会员等级操作异常："), pResult);
}

// The three keys are alternatives: a caller fills those it knows and leaves the others empty, as
// MemberCustomer's callers do. Trimming keeps a pasted number with blanks usable.
bool TWMWPHelper::VipGetMemberInfo(const QString &aCustNo, const QString &aCardNo, const QString &aMobileNo,
                                   QString &pResult)
{
    TWMParam_WP_GetMemberInfo p;
    p.customer_no = aCustNo.trimmed();
    p.menbercard_no = aCardNo.trimmed();
    p.phone = aMobileNo.trimmed();
    return Payload([&](QString &aReply) { return FApi->WP_GetMemberInfo(aReply, p); },
                   QStringLiteral("获取会员操作异常："), pResult);
}

bool TWMWPHelper::VipGetMemberList(const QString &aCardNo, const QString &aMobileNo, const QString &aName,
                                   const QString &aNick, int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_GetMemberInfoPageListAndTotal p;
    p.menbercard_id = aCardNo.trimmed();
    p.phone = aMobileNo.trimmed();
    p.name = aName.trimmed();
    p.nickname = aNick.trimmed();
    // Each search sends 1 January 2018 as the registration date; callers have no way to set
    // another one.
    p.register_date = TJSONHelper::GetTimestamp(TDateTime::FromDate(QDate(2018, 1, 1)));
    // Page and size fall back one by one when they are zero or negative: page 0 with size 30 asks
    // for page 1 with 30 rows, and page 2 with size 0 for page 2 with 50.
    p.pageindex = aPageIndex > 0 ? aPageIndex : 1;
    p.pagesize = aPageSize > 0 ? aPageSize : 50;
    return Payload([&](QString &aReply) { return FApi->WP_GetMemberInfoPageListAndTotal(aReply, p); },
                   QStringLiteral("搜索会员操作异常："), pResult);
}

bool TWMWPHelper::VipAdd(const QString &aName, const QString &aPhone, const QString &aProvince, const QString &aCity,
                         const QString &aDistrict, const QString &aAddress, TDateTime aBirthDay, int aSex,
                         int aGrowValue, double aBanlance, double aTotalTransAmt, int aPoints, int aTotalPoints,
                         QString &pResult)
{
    TWMParam_WP_AddOfflineMember p;
    p.name = aName;
    p.phone = aPhone;
    p.province = aProvince;
    p.city = aCity;
    p.district = aDistrict;
    p.address = aAddress;
    // A birthday whose Value() is zero or less stands for "not given" and is sent as 0, not as a
    // timestamp worked out from an empty date.
    p.birthday = aBirthDay.Value() > 0 ? TJSONHelper::GetTimestamp(aBirthDay) : 0;
    p.sex = aSex;
    p.growthvalue = aGrowValue;
    p.balance = aBanlance;
    p.total_transaction_amount = aTotalTransAmt;
    p.points = aPoints;
    p.total_points = aTotalPoints;
    p.openid.clear();
    return Payload([&](QString &aReply) { return FApi->WP_AddOfflineMember(aReply, p); },
                   QStringLiteral("新增线下会员操作异常："), pResult);
}

// Makes sure a member level list is at hand that is no older than VipLevelListLifeMs, and hands it
// out if aList is given. The lock is held during the request too, so threads that arrive together
// wait and share one answer. As std::mutex is not recursive, nothing called from here may call
// this method again.
bool TWMWPHelper::EnsureVipLevelList(QString &pResult, std::shared_ptr<const TMemberLevelList> *aList)
{
    std::lock_guard<std::mutex> lock(FVipLvLst_locker);
    if (FVipLvLst && FTicks->TickCountMs() - FVipLvLst_tickcount <= VipLevelListLifeMs) {
        // The caller shares ownership of a const list. A later refresh puts a new object in its
        // place and does not alter this one, so it can be read after the lock is gone.
        if (aList)
            *aList = FVipLvLst;
        return true;
    }
    QString text;
    const int r = VipGetLevelList(text);
    // The age counts from the end of the request, so a slow reply does not use up part of the
    // list's life.
    FVipLvLst_tickcount = FTicks->TickCountMs();
    if (r != 1) {
        pResult = text;
        return false;
    }
    // Filled completely before it is published in FVipLvLst; a payload that can't be read
    // therefore never replaces the cached list.
    auto list = std::make_shared<TMemberLevelList>();
    if (!ReadOrFail(text, *list, KOpErr, pResult))
        return false;
    FVipLvLst = std::move(list);
    if (aList)
        *aList = FVipLvLst;
    return true;
}

// Adds a member by level code instead of growth value. The code is looked up in the cached levels
// and the value at which that level starts is passed to VipAdd: with a level V2 starting at 500,
// the code v2 adds the member with 500.
bool TWMWPHelper::VipAdd2(const QString &aName, const QString &aPhone, const QString &aProvince, const QString &aCity,
                          const QString &aDistrict, const QString &aAddress, TDateTime aBirthDay, int aSex,
                          const QString &aLvCode, double aBanlance, double aTotalTransAmt, int aPoints,
                          int aTotalPoints, QString &pResult)
{
    std::shared_ptr<const TMemberLevelList> levels;
    if (!EnsureVipLevelList(pResult, &levels))
        return false;
    for (const auto &level : levels->level_detail_list) {
        if (level->level_code.compare(aLvCode, Qt::CaseInsensitive) == 0)
            return VipAdd(aName, aPhone, aProvince, aCity, aDistrict, aAddress, aBirthDay, aSex,
                          level->growthvalue_from, aBanlance, aTotalTransAmt, aPoints, aTotalPoints, pResult);
    }
    // Reached when no level matches, an empty list included; no member has been added at that
    // point.
    pResult = QStringLiteral("未找到会员等级“") + aLvCode + QStringLiteral("”");
    return false;
}

bool TWMWPHelper::VipModify(const QString &aCustNo, const QString &aPhone, const QString &aName, int aSex,
                            TDateTime aBirthDay, const QString &aAddress, QString &pResult)
{
    TWMParam_WP_ModifyMemberInfo p;
    p.customer_no = aCustNo;
    // The changes go out as pairs of key and text, so numbers such as the sex and the birthday's
    // timestamp are converted. Phone, name, sex and address are sent even when empty, while the
    // birthday is left out entirely if its Value() is not above zero.
    p.member_property.append({QStringLiteral("USER_FORM_INFO_FLAG_MOBILE"), aPhone});
    p.member_property.append({QStringLiteral("USER_FORM_INFO_FLAG_NAME"), aName});
    if (aBirthDay.Value() > 0)
        p.member_property.append(
            {QStringLiteral("USER_FORM_INFO_FLAG_BIRTHDAY"), QString::number(TJSONHelper::GetTimestamp(aBirthDay))});
    p.member_property.append({QStringLiteral("USER_FORM_INFO_FLAG_SEX"), QString::number(aSex)});
    p.member_property.append({QStringLiteral("USER_FORM_INFO_FLAG_DEATIL_LOCATION"), aAddress});
    return Payload([&](QString &aReply) { return FApi->WP_ModifyMemberInfo(aReply, p); },
                   QStringLiteral("修好线下会员操作异常："), pResult);
}

bool TWMWPHelper::VipDelete(const QString &aPhones, QString &pResult)
{
    TWMParam_WP_DeleteOfflineMember p;
    p.phones = CommaList(aPhones);
    return Payload([&](QString &aReply) { return FApi->WP_DeleteOfflineMember(aReply, p); },
                   QStringLiteral("删除线下会员操作异常："), pResult);
}

// Serves all balance movements; VipRechargeFlow and VipConsumeFlow are the same call with a fixed
// aFlowMode. Changes to dates or paging made here reach all three.
bool TWMWPHelper::VipBalanceFlow(const QString &aCustNo, const QString &aNickCardNo, TDateTime aDateFrom,
                                 TDateTime aDateTo, int aFlowMode, int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_GetFlowRecordPageByAId p;
    // Both dates are converted before anything is sent. The || stops at the first date that
    // doesn't fit, so pResult names that date and no request is made.
    if (!Seconds32(aDateFrom, p.transaction_date_from, pResult) || !Seconds32(aDateTo, p.transaction_date_to, pResult))
        return false;
    p.customerno = aCustNo;
    p.nickname_or_cardcode = aNickCardNo;
    p.flow_mode = aFlowMode;
    p.pageindex = aPageIndex;
    p.pagesize = aPageSize;
    return Payload([&](QString &aReply) { return FApi->WP_GetFlowRecordPageByAId(aReply, p); }, KOpErr, pResult);
}

bool TWMWPHelper::VipRechargeFlow(const QString &aCustNo, const QString &aNickCardNo, TDateTime aDateFrom,
                                  TDateTime aDateTo, int aPageIndex, int aPageSize, QString &pResult)
{
    // Fixes the flow mode at 2, as VipConsumeFlow does at 7; the two numbers are the only
    // difference between these methods.
    return VipBalanceFlow(aCustNo, aNickCardNo, aDateFrom, aDateTo, 2, aPageIndex, aPageSize, pResult);
}

bool TWMWPHelper::VipConsumeFlow(const QString &aCustNo, const QString &aNickCardNo, TDateTime aDateFrom,
                                 TDateTime aDateTo, int aPageIndex, int aPageSize, QString &pResult)
{
    return VipBalanceFlow(aCustNo, aNickCardNo, aDateFrom, aDateTo, 7, aPageIndex, aPageSize, pResult);
}

bool TWMWPHelper::VipFrozen(const QString &aCustNos, bool aIsFreezen, QString &pResult)
{
    TWMParam_WP_ModifyMemberStatus p;
    p.customer_nos = CommaList(aCustNos);
    p.isfrozen = aIsFreezen;
    // Puts the direction in front of the shared prefix, so a failed freeze reads 冻结操作异常： and a
    // failed release 解冻操作异常：.
    return Payload([&](QString &aReply) { return FApi->WP_ModifyMemberStatus(aReply, p); },
                   (aIsFreezen ? QStringLiteral("冻结") : QStringLiteral("解冻")) + KOpErr, pResult);
}

// Credits the customers named in aCustNos with one request. aFlowNo travels as verify_id, the
// caller's own number for the booking; it is sent as given, without trimming.
bool TWMWPHelper::VipRecharge(const QString &aCustNos, double aAmount, const QString &aPassword, const QString &aFlowNo,
                              int aShopId, const QString &aOperator, const QString &aRemark, QString &pResult)
{
    TWMParam_WP_ModifyMemberBalance p;
    p.customer_nos = CommaList(aCustNos);
    p.amount = aAmount;
    p.password = aPassword;
    p.recharge_type = 2;
    p.opreater = aOperator;
    p.remark = aRemark;
    p.verify_id = aFlowNo;
    p.mulshopid = aShopId;
    return Payload([&](QString &aReply) { return FApi->WP_ModifyMemberBalance(aReply, p); }, KOpErr, pResult);
}

// Sends the amounts exactly as they come in; how the total divides into balance, points and cash
// has to be worked out by the caller. As in VipRecharge, the flow number becomes verify_id.
bool TWMWPHelper::VipConsume(const QString &aCustNos, double aTotalAmt, double aRealAmt, double aBalanceAmt,
                             int aIsPoint, double aPointAmt, double aCashAmt, double aReturnCashAmt, int aDiscount,
                             const QString &aPassword, const QString &aFlowNo, int aShopId, const QString &aOperator,
                             const QString &aRemark, QString &pResult)
{
    TWMParam_WP_AddMemberConsumeInfo p;
    p.customer_nos = CommaList(aCustNos);
    p.total_amount = aTotalAmt;
    p.real_amount = aRealAmt;
    p.balance = aBalanceAmt;
    p.point = aIsPoint;
    p.point_amount = aPointAmt;
    p.cash = aCashAmt;
    p.return_cash = aReturnCashAmt;
    p.dis_count = aDiscount;
    p.password = aPassword;
    p.datasource = 2;
    p.opreater = aOperator;
    p.remark = aRemark;
    p.verify_id = aFlowNo;
    p.mulshopid = aShopId;
    return Payload([&](QString &aReply) { return FApi->WP_AddMemberConsumeInfo(aReply, p); }, KOpErr, pResult);
}

bool TWMWPHelper::VipIntegral(const QString &aCustNos, int aIntegral, const QString &aFlowNo, int aTransMode,
                              int aShopId, const QString &aOperator, const QString &aRemark, QString &pResult)
{
    TWMParam_WP_ModifyPointsRecord p;
    p.customer_nos = CommaList(aCustNos);
    // Trimmed here, unlike in VipRecharge and VipConsume. VipIntegralDetail compares this number
    // without trimming, so search for it in the trimmed form.
    p.verify_id = aFlowNo.trimmed();
    p.points = aIntegral;
    p.transaction_mode = aTransMode;
    p.opreater = aOperator.trimmed();
    p.remark = aRemark.trimmed();
    p.mulshopid = aShopId;
    return Payload([&](QString &aReply) { return FApi->WP_ModifyPointsRecord(aReply, p); }, KOpErr, pResult);
}

bool TWMWPHelper::VipIntegralFlow(const QString &aCustNo, const QString &aCardNo, TDateTime aDateFrom,
                                  TDateTime aDateTo, int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_GetPointsRecordPageByAId p;
    // The same date rule as in VipBalanceFlow: a date outside 32 bits ends the call before a
    // request is made.
    if (!Seconds32(aDateFrom, p.transaction_date_from, pResult) || !Seconds32(aDateTo, p.transaction_date_to, pResult))
        return false;
    p.customer_no = aCustNo;
    p.nickname.clear();
    p.card_code = aCardNo;
    p.transaction_type = 0;
    p.transaction_mode = 0;
    p.pageindex = aPageIndex;
    p.pagesize = aPageSize;
    return Payload([&](QString &aReply) { return FApi->WP_GetPointsRecordPageByAId(aReply, p); }, KOpErr, pResult);
}

// Finds one points booking by its flow number, reading the period page by page and stopping at the
// first match, whose record alone is returned as JSON. Each page costs a request, so a narrow
// period keeps the search short.
bool TWMWPHelper::VipIntegralDetail(const QString &aCustNo, const QString &aCardNo, const QString &aFlowNo,
                                    TDateTime aDateFrom, TDateTime aDateTo, QString &pResult)
{
    // Starts at 1 so that the first page is always asked for, since the real number is known only
    // from its reply.
    int pages = 1;
    for (int page = 1; page <= pages; ++page) {
        QString text;
        // A page that cannot be had ends the search with its failure, never as "not found".
        if (!VipIntegralFlow(aCustNo, aCardNo, aDateFrom, aDateTo, page, KPageOf20, text)) {
            pResult = text;
            return false;
        }
        TWMRespondMemberPointsRecord records;
        if (!ReadOrFail(text, records, QStringLiteral("解析积分记录出错："), pResult))
            return false;
        // The count is fixed after the first page, which bounds the loop even if rows are added
        // meanwhile. A total_count of 45 sets 3 pages, and a total of 0 sets pages to 0, so the
        // loop ends after this pass.
        if (page == 1)
            pages = PagesOf20(records.total_count);
        for (const auto &item : records.items) {
            if (item->verify_id.compare(aFlowNo, Qt::CaseInsensitive) == 0) {
                pResult = TJSONHelper::Obj2JSON(*item);
                return true;
            }
        }
    }
    pResult = QStringLiteral("未找到积分记录");
    return false;
}

bool TWMWPHelper::VipModifyLevel(const QString &aCustNos, const QString &aLvCode, QString &pResult)
{
    TWMParam_WP_ModifyMemberLevel p;
    p.customer_nos = CommaList(aCustNos);
    // The code goes out without a look at the cached levels, so an unknown one is for the platform
    // to judge. VipAdd2 checks its code beforehand.
    p.level_code = aLvCode.trimmed();
    return Payload([&](QString &aReply) { return FApi->WP_ModifyMemberLevel(aReply, p); }, KOpErr, pResult);
}

// Sends the same request as VipGetMemberLevel but returns the outcome as a number, which
// EnsureVipLevelList compares with 1, and uses the general failure prefix.
int TWMWPHelper::VipGetLevelList(QString &pResult)
{
    const TWMParam_WP_GetMemberLevelSetting p;
    return Payload([&](QString &aReply) { return FApi->WP_GetMemberLevelSetting(aReply, p); }, KOpErr, pResult, 0);
}

bool TWMWPHelper::MemberCustomer(const QString &aCustNo, const QString &aCardNo, const QString &aMobileNo,
                                 const QString &aFailPrefix, TCustomer &aCustomer, QString &pResult)
{
    return VipGetMemberInfo(aCustNo, aCardNo, aMobileNo, pResult) &&
           ReadOrFail(pResult, aCustomer, aFailPrefix, pResult);
}

bool TWMWPHelper::VipGetCustNo(const QString &aCardNo, const QString &aMobileNo, QString &aCustNo, QString &pResult)
{
    // Cleared first, so after a failure the caller can't go on with the number of the member
    // looked up before.
    aCustNo.clear();
    TCustomer customer;
    if (!MemberCustomer(QString(), aCardNo, aMobileNo, QStringLiteral("获取客户编号异常："), customer, pResult))
        return false;
    aCustNo = customer.customer_no;
    return true;
}

// The reverse of VipGetCustNo: the customer number goes in and the card number comes out, emptied
// beforehand in the same way.
bool TWMWPHelper::VipGetVipNo(const QString &aCustNo, QString &aCardNo, QString &pResult)
{
    aCardNo.clear();
    TCustomer customer;
    if (!MemberCustomer(aCustNo, QString(), QString(), QStringLiteral("获取会员卡号异常："), customer, pResult))
        return false;
    aCardNo = customer.menbercard_id;
    return true;
}

// Common path of the methods that take a card number: it looks up the customer number, then runs
// aOperation with it. If the lookup fails, the operation does not run and pResult tells why. The
// operation is called before this method returns, which is why the lambdas passed in may capture
// the caller's arguments by reference.
bool TWMWPHelper::ByCard(const QString &aCardNo, const QString &aMobileNo, QString &pResult,
                         const std::function<bool(const QString &aCustNo)> &aOperation)
{
    QString custNo;
    if (!VipGetCustNo(aCardNo, aMobileNo, custNo, pResult))
        return false;
    return aOperation(custNo);
}

bool TWMWPHelper::VipModify2(const QString &aCardNo, const QString &aPhone, const QString &aName, int aSex,
                             TDateTime aBirthDay, const QString &aAddress, QString &pResult)
{
    // The phone is used twice, as a second key of the lookup and as the value that is written to
    // the member.
    return ByCard(aCardNo, aPhone, pResult, [&](const QString &aCustNo) {
        return VipModify(aCustNo, aPhone, aName, aSex, aBirthDay, aAddress, pResult);
    });
}

bool TWMWPHelper::VipFrozen2(const QString &aCardNo, bool aIsFreezen, QString &pResult)
{
    return ByCard(aCardNo, QString(), pResult,
                  [&](const QString &aCustNo) { return VipFrozen(aCustNo, aIsFreezen, pResult); });
}

bool TWMWPHelper::VipRecharge2(const QString &aCardNo, double aAmount, const QString &aPassword, const QString &aFlowNo,
                               int aShopId, const QString &aOperator, const QString &aRemark, QString &pResult)
{
    // Two requests make up this call, lookup and recharge. A failure in the first one means that
    // no amount was booked.
    return ByCard(aCardNo, QString(), pResult, [&](const QString &aCustNo) {
        return VipRecharge(aCustNo, aAmount, aPassword, aFlowNo, aShopId, aOperator, aRemark, pResult);
    });
}

bool TWMWPHelper::VipConsume2(const QString &aCardNo, double aTotalAmt, double aRealAmt, double aBalanceAmt,
                              int aIsPoint, double aPointAmt, double aCashAmt, double aReturnCashAmt, int aDiscount,
                              const QString &aPassword, const QString &aFlowNo, int aShopId, const QString &aOperator,
                              const QString &aRemark, QString &pResult)
{
    return ByCard(aCardNo, QString(), pResult, [&](const QString &aCustNo) {
        Log(QStringLiteral("查询会员：") + aCardNo + QStringLiteral("->客户编号：") + aCustNo);
        return VipConsume(aCustNo, aTotalAmt, aRealAmt, aBalanceAmt, aIsPoint, aPointAmt, aCashAmt, aReturnCashAmt,
                          aDiscount, aPassword, aFlowNo, aShopId, aOperator, aRemark, pResult);
    });
}

bool TWMWPHelper::VipIntegral2(const QString &aCardNo, int aIntegral, const QString &aFlowNo, int aTransMode,
                               int aShopId, const QString &aOperator, const QString &aRemark, QString &pResult)
{
    // The flow number passes through unchanged and is trimmed in VipIntegral.
    return ByCard(aCardNo, QString(), pResult, [&](const QString &aCustNo) {
        return VipIntegral(aCustNo, aIntegral, aFlowNo, aTransMode, aShopId, aOperator, aRemark, pResult);
    });
}

bool TWMWPHelper::VipModifyLevel2(const QString &aCardNo, const QString &aLvCode, QString &pResult)
{
    return ByCard(aCardNo, QString(), pResult,
                  [&](const QString &aCustNo) { return VipModifyLevel(aCustNo, aLvCode, pResult); });
}

// ---- coupons ---------------------------------------------------------------------------------------

int TWMWPHelper::CouponList(int aType, int aStatus, int aSendType, int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_coupon_GetCouponList p;
    // The three filters are text on the wire, so a value of -1 is sent as the text -1.
    p.coupon_type = QString::number(aType);
    p.coupon_status = QString::number(aStatus);
    p.coupon_send_type = QString::number(aSendType);
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    return Payload([&](QString &aReply) { return FApi->WP_coupon_GetCouponList(aReply, p); }, KOpErr, pResult, 0);
}

int TWMWPHelper::CouponCodeList(qint64 aCouponId, int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_coupon_GetCouponHouseList p;
    p.coupon_id = aCouponId;
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    return Payload([&](QString &aReply) { return FApi->WP_coupon_GetCouponHouseList(aReply, p); }, KOpErr, pResult, 0);
}

// Searches the coupon codes page by page, ignoring case. It returns 1 with the whole page that
// holds the code in pResult, not just the matching entry as VipIntegralDetail does. A code that
// isn't found gives -1 like a failure, so only the text tells the two apart.
int TWMWPHelper::CouponCodeFind(const QString &aCouponNo, QString &pResult)
{
    int pages = 1;
    for (int page = 1; page <= pages; ++page) {
        QString text;
        // A page that cannot be had ends the search with its failure, never as "not found".
        if (CouponCodeList(-1, page, KPageOf20, text) != 1) {
            pResult = text;
            return -1;
        }
        TWMRespondPageCouponCode codes;
        if (!ReadOrFail(text, codes, QStringLiteral("解析优惠券码库出错："), pResult))
            return -1;
        // The platform supplies the number of pages itself, so nothing is worked out from a row
        // count. It belongs to the page size of 20 that the first request used, and the later ones
        // must keep that size.
        if (page == 1)
            pages = codes.page_count;
        for (const auto &code : codes.page_data) {
            if (code->coupon_no.compare(aCouponNo, Qt::CaseInsensitive) == 0) {
                pResult = text;
                return 1;
            }
        }
    }
    pResult = QStringLiteral("未找到券码");
    return -1;
}

// Redeems one coupon and returns 1 or -1, never 0. On success pResult is left as the caller passed
// it, because the outcome's texts are collected in local variables first.
int TWMWPHelper::CouponCodeUse(const QString &aCouponNo, const QString &aTemplateNo, int aUseType, int aShopId,
                               double aMount, QString &pResult)
{
    TWMParam_WP_coupon_UseCoupon p;
    p.coupon_no = aCouponNo;
    p.coupon_template_no = aTemplateNo;
    p.user_type = aUseType;
    p.amount = aMount;
    p.zt_shop_id = 0;
    p.shop_id = aShopId;
    QString reply, data, text;
    TWMCode code;
    // The outcome is in the reply itself: a reply without data is no failure yet.
    if (Course([&](QString &aReply) { return FApi->WP_coupon_UseCoupon(aReply, p); }, KOpErr, reply, data, code, text) <
        0) {
        pResult = text;
        return -1;
    }
    // The flag is looked for in the whole reply and not in data, which may be empty at this point.
    // The search ignores case but expects no blank after the colon.
    if (reply.toLower().contains(QStringLiteral("\"is_success\":true")))
        return 1;
    const QString message = QuotedMember(reply, QStringLiteral("error_message"));
    // Without an error_message the whole reply becomes the failure text, so it is masked just as
    // in OrdDelivery.
    pResult = MaskSecrets(message.isEmpty() ? reply : message);
    return -1;
}

} // namespace vantora
