/*
 * Turns shop operations on goods, stock, orders, members and coupons into platform requests, and
 * the replies into a code or Boolean plus a text. A method fills a parameter struct and hands a
 * lambda that calls FApi to one of the base-class courses (Payload, OwnPayload, Course, Judged);
 * some then read the payload further for the platform's own verdict. Member operations first look
 * up the mid with a call of its own, because the requests that follow carry it. Adding goods goes
 * in steps: picture, default freight template, default delivery type, then the item; the two
 * default ids stay in fields for later calls on the same object.
 */
#include "platform/WMECHelperUtil.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "platform/WMRespondUtil.h"

#include <cmath>
#include <exception>
#include <limits>

namespace vantora {

namespace {

const QString KOpErr = QStringLiteral("操作异常：");

// To the nearest integer, halves to the even neighbour; false when the result is no int.
bool RoundHalfEven(double aValue, int &aOut)
{
    // NaN has to be caught here: it compares false with both limits below, so it would pass the
    // range test and reach the int conversion, which is undefined for it.
    if (!std::isfinite(aValue))
        return false;
    // floor goes down for negative values too, so d lies from 0 up to 1 and one rule serves both
    // signs. 2.5 gives f = 2, which is even, and stays 2; 3.5 gives f = 3, which is odd, and
    // becomes 4; -2.5 gives f = -3, odd, and becomes -2.
    const double f = std::floor(aValue);
    const double d = aValue - f;
    double r = f;
    if (d > 0.5 || (d == 0.5 && std::fmod(f, 2.0) != 0))
        r = f + 1;
    // The range is tested after rounding, since rounding can cross the limit: 2147483647.4 becomes
    // 2147483647 and is accepted, 2147483647.5 becomes 2147483648 and is refused. A double holds
    // both int limits exactly, so the comparison itself loses nothing.
    if (r < double(std::numeric_limits<int>::min()) || r > double(std::numeric_limits<int>::max()))
        return false;
    aOut = int(r);
    return true;
}

} // namespace

// PlatId is a static constant, so it can be handed to the base constructor before the fields of
// this class exist.
TWMECHelper::TWMECHelper()
    : TWMKindHelper(PlatId)
{}

TWMECHelper::~TWMECHelper() = default;

// ---- shop, stores, delivery ---------------------------------------------------------------------

int TWMECHelper::ECGetPickupSiteList(int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_EC_Merchant_FindPickUpSiteByPage p;
    p.pageNum = aPageIndex;
    p.pageSize = aPageSize;
    return OwnPayload([&](QString &aReply) { return FApi->EC_Merchant_FindPickUpSiteByPage(aReply, p); },
                      QStringLiteral("请求门店自提点失败，"), QStringLiteral("获取门店自提点失败！"), pResult);
}

// ---- catalogue and goods -------------------------------------------------------------------------

namespace {

const QString KCategoryErr = QStringLiteral("获取商品分组操作异常：");
const QString KFreightErr = QStringLiteral("获取商品运费模板操作异常：");

} // namespace

bool TWMECHelper::ECGetCategory1(QString &pResult)
{
    const TWMParam_EC_Category_QueryCategoryTree p;
    return Payload([&](QString &aReply) { return FApi->EC_Category_QueryCategoryTree(aReply, p); }, KCategoryErr,
                   pResult);
}

bool TWMECHelper::ECGetCategory2(qint64 aCategoryPId, QString &pResult)
{
    TWMParam_EC_Category_QueryChildrenCategory p;
    p.categoryId = aCategoryPId;
    return Payload([&](QString &aReply) { return FApi->EC_Category_QueryChildrenCategory(aReply, p); }, KCategoryErr,
                   pResult);
}

bool TWMECHelper::ECGetClassify(int aClassifyPId, QString &pResult)
{
    Q_UNUSED(aClassifyPId);
    return ECClassifyResult(false, pResult);
}

// Keep this signature equal to that of ECGetDeliveryTypeList, unused id included: LoadDefault
// calls both through one member-pointer type and passes 0 for the id.
bool TWMECHelper::ECGetFreightTemplateList(qint64 aGoodsId, QString &pResult)
{
    Q_UNUSED(aGoodsId);
    const TWMParam_EC_Goods_FindFreightTemplateList p;
    return Payload([&](QString &aReply) { return FApi->EC_Goods_FindFreightTemplateList(aReply, p); }, KFreightErr,
                   pResult);
}

bool TWMECHelper::ECGetDeliveryTypeList(qint64 aGoodsId, QString &pResult)
{
    Q_UNUSED(aGoodsId);
    const TWMParam_EC_Goods_FindDeliveryTypeList p;
    return Payload([&](QString &aReply) { return FApi->EC_Goods_FindDeliveryTypeList(aReply, p); }, KFreightErr,
                   pResult);
}

int TWMECHelper::ECUploadImage(const QString &aFileName, const QString &aFile, QString &pResult)
{
    TWMParam_EC_Goods_GoodsImage_UploadImg p;
    p.fileName = aFileName;
    p.uploadFile = aFile;
    QString data;
    // The payload and the failure text go to separate strings, so pResult takes the payload only
    // after the code is known to be 1.
    const int r =
        Course([&](QString &aReply) { return FApi->EC_Goods_GoodsImage_UploadImg(aReply, p); }, KOpErr, data, pResult);
    if (r != 1)
        return 0;
    pResult = data;
    return 1;
}

// aImageUrl is both input and output: it is the picture to send on entry and becomes the
// platform's address only when the whole upload has worked. After a failure pResult has the
// message, and ECAddGoods stops before it sends the item.
bool TWMECHelper::AddGoodsPicture(const QString &aOutCode, QString &aImageUrl, QString &pResult)
{
    // Having nothing to upload is a success: ECAddGoods carries on with the address it has and
    // tests it for https later.
    if (!PictureToUpload(aImageUrl))
        return true;
    QString upload;
    // Sets the caller's message and logs it in one step, and gives false so that a failing branch
    // can return it directly. With aWithUpload the upload reply is added to the log entry only;
    // pResult keeps the shorter message.
    auto fail = [&](const QString &aMessage, bool aWithUpload) {
        pResult = aMessage;
        Log(aWithUpload ? aMessage + QStringLiteral("：") + upload : aMessage, true);
        return false;
    };
    if (ECUploadImage(aOutCode, aImageUrl, upload) != 1)
        return fail(QStringLiteral("上传商品图片失败：") + upload, true);
    // A test on the plain text before parsing, so that a reply without an address gets its own
    // message. Key and colon must stand together, exactly as written here.
    if (!upload.contains(QStringLiteral("\"url\":")))
        return fail(QStringLiteral("上传商品图片失败(返回不正确)"), true);
    TWMRespondECUploadImg img;
    QString cause;
    bool isObject = false;
    // isObject only picks the message: without an object there is no cause worth showing and the
    // raw reply is logged, otherwise the cause of the failed read is given and the reply is left
    // out.
    if (!ReadPayload(upload, img, cause, &isObject)) {
        if (!isObject)
            return fail(QStringLiteral("上传商品图片后获取信息失败"), true);
        return fail(QStringLiteral("上传图片返回解析出错：") + cause, false);
    }
    // front() on an empty list is undefined, so this test must stay ahead of the line that takes
    // the address.
    if (img.urlInfo.empty())
        return fail(QStringLiteral("上传商品图片后未返回结果"), true);
    aImageUrl = img.urlInfo.front()->url;
    // Comes last on purpose: the address is handed over for keeping only after a reply that really
    // held one.
    KeepUploadedPicture(aImageUrl);
    return true;
}

// Common part of the two default loaders: fetch the list through aGet, read it into aList, let
// aCheck judge it. It only fills aList; storing an id in a field is left to the caller, so a
// failure here leaves the fields as they were.
template<class T, class F>
bool TWMECHelper::LoadDefault(bool (TWMECHelper::*aGet)(qint64, QString &), const QString &aGetFail,
                              const QString &aReadFail, T &aList, F &&aCheck, QString &pResult)
{
    QString text;
    // text has two roles: the failure message when the getter answers false, the payload to be
    // read when it answers true.
    if (!(this->*aGet)(0, text)) {
        pResult = aGetFail + text;
        return false;
    }
    QString cause;
    // One variable carries both kinds of failure. aCheck runs only on a list that was read, and
    // its answer replaces cause; an empty cause afterwards means success. A failed read must
    // therefore leave a non-empty cause, and aCheck must return an empty string for a list that
    // will do.
    if (ReadPayload(text, aList, cause))
        cause = aCheck(aList);
    if (!cause.isEmpty()) {
        pResult = aReadFail + cause;
        Log(pResult, true);
        return false;
    }
    return true;
}

bool TWMECHelper::LoadDefFreightTemplate(QString &pResult)
{
    TWMRespondECFreightTemplateList list;
    if (!LoadDefault(
            &TWMECHelper::ECGetFreightTemplateList, QStringLiteral("获取商品运费模板失败，"),
            QStringLiteral("获取商品运费模板数据解析出错："), list,
            [](const TWMRespondECFreightTemplateList &aList) {
                return aList.defaultFreightTemplate ? QString() : QStringLiteral("没有默认运费模板");
            },
            pResult))
        return false;
    // The pointer can be followed without a test because the check above turned a missing default
    // template into a failure.
    FDefFreightTemplateId = list.defaultFreightTemplate->templateId;
    return true;
}

bool TWMECHelper::LoadDefDeliveryType(QString &pResult)
{
    TWMRespondECDeliveryTypeList list;
    if (!LoadDefault(
            &TWMECHelper::ECGetDeliveryTypeList, QStringLiteral("获取商品配送方式失败，"),
            QStringLiteral("获取商品配送方式数据解析出错："), list,
            [](const TWMRespondECDeliveryTypeList &) { return QString(); }, pResult))
        return false;
    // Here the first entry listed serves as the default, whereas the freight list names its
    // default in a field of its own. The test guards front(), which needs a non-empty list.
    if (!list.deliveryTypeList.empty())
        FDefDeliveryTypeId = list.deliveryTypeList.front()->deliveryId;
    return true;
}

// aImageUrl is taken by value because it is a working copy: the upload and the fallback address
// both rewrite it, and the caller's string stays as it was. pSpuId and pSkuId are written only
// after the platform has confirmed the item, so on a 0 they still hold what the caller put there.
int TWMECHelper::ECAddGoods(const QString &aOutCode, const QString &aTitle, qint64 aCategoryId, qint64 aClassifyId,
                            QString aImageUrl, const QString &aDesc, double aPrice, double aInPrice, double aSalePrice,
                            double aStockQty, int aInitSale, int aIsPutAway, int aIsVipDiscount, QString &pSpuId,
                            QString &pSkuId, QString &pResult)
{
    // A stock that is no int is refused before anything is sent, never wrapped.
    int stock = 0;
    if (!RoundHalfEven(aStockQty, stock)) {
        // Seventeen digits show the refused number as it is. With the default six, 2147483647.5
        // would read 2.14748e+09 and hide why it was refused.
        pResult = QStringLiteral("商品库存数量超出范围：") + QString::number(aStockQty, 'g', 17);
        return 0;
    }
    if (!AddGoodsPicture(aOutCode, aImageUrl, pResult))
        return 0;
    // A negative id means not loaded yet. Once an id is stored, later calls skip the request, so a
    // default changed on the platform is not noticed until the field is set negative again.
    if (FDefFreightTemplateId < 0 && !LoadDefFreightTemplate(pResult))
        return 0;
    if (FDefDeliveryTypeId < 0 && !LoadDefDeliveryType(pResult))
        return 0;
    // This stands after the upload so that an uploaded address is tested too. A plain http address
    // or a bare file name fails the test just as an empty one does, and is replaced by the default
    // picture on FImageHost. Without a host the address is sent unchanged and only a log entry
    // tells of it.
    if (aImageUrl.isEmpty() || !aImageUrl.contains(QStringLiteral("https://"))) {
        if (FImageHost.isEmpty())
            Log(QStringLiteral("未设置商品图片主机(ImageHost)，商品[") + aOutCode + QStringLiteral("]不使用默认图片"),
                true);
        else
            aImageUrl = QStringLiteral("https://") + FImageHost +
                        QStringLiteral("/saas-wxbiz/a5022b75eed8411dabc78143b52f70d0.png");
    }

    TWMParam_EC_Goods_AddGoods p;
    p.goods = std::make_unique<TWMParam_EC_PendingSaveGoodsVo>();
    // A shorthand for the object that p.goods owns; it holds only as long as p.goods is not
    // replaced.
    TWMParam_EC_PendingSaveGoodsVo &g = *p.goods;
    g.title = aTitle;
    g.outerGoodsCode = aOutCode;
    g.categoryId = aCategoryId;
    g.selectedClassifyIdList = {aClassifyId};
    g.goodsImageUrl = QStringList{aImageUrl};
    g.goodsDesc = aDesc;
    g.initialSales = aInitSale;
    g.deductStockType = 1;
    g.isPutAway = aIsPutAway;
    g.sort = 0;
    g.isMemberShipDiscount = aIsVipDiscount;
    g.isMultiSku = 0;
    g.b2cGoods = std::make_unique<TWMParam_EC_PendingSaveB2CGoodsVo>();
    g.b2cGoods->freightTemplateId = FDefFreightTemplateId;
    g.b2cGoods->deliveryTypeIdList = {FDefDeliveryTypeId};
    g.b2cGoods->b2cGoodsType = 0;
    auto sku = std::make_unique<TWMParam_EC_PendingSaveSkuVo>();
    sku->outerSkuCode = aOutCode;
    sku->imageUrl = aImageUrl;
    // The names do not match one to one: aSalePrice is the selling price, aPrice the original
    // price and aInPrice the cost. All three are doubles, so the compiler would not notice a swap.
    sku->salePrice = aSalePrice;
    sku->originalPrice = aPrice;
    sku->costPrice = aInPrice;
    sku->editStockNum = stock;
    sku->b2cSku = std::make_unique<TWMParam_EC_PendingSaveB2CSkuVo>();
    sku->b2cSku->weight = 1;
    sku->b2cSku->volume = 1;
    // Ownership moves into the list and sku is null from here on, so the fields have to be filled
    // before this line. One entry is what isMultiSku = 0 stands for.
    g.skuList.push_back(std::move(sku));

    QString data;
    if (Course([&](QString &aReply) { return FApi->EC_Goods_AddGoods(aReply, p); }, KOpErr, data, pResult) != 1)
        return 0;
    // Stored before the reading below, so that when the reply reads well but its result flag is
    // false, the caller gets 0 with the payload as the explanation.
    pResult = data;
    TWMRespondECAddGoodsResult added;
    if (!ReadOrFail(data, added, KOpErr, pResult))
        return 0;
    if (!added.result)
        return 0;
    pSpuId = added.goodsId;
    // An item confirmed without a SKU entry still counts as added: the method gives 1 with an
    // empty pSkuId, which the caller has to expect.
    pSkuId = added.skuList.empty() ? QString() : QString::number(added.skuList.front()->skuId);
    return 1;
}

int TWMECHelper::ECUpdateSkuStock(const QString &aGoodsId, const QStringList &aSkuStockList, qint64 aStoreId,
                                  QString &pResult)
{
    TWMParam_EC_Goods_WholeUpdateStock p;
    // One request carries the whole list. Entries keep the order of the lines, and an id that
    // occurs twice is sent twice, as nothing here merges them.
    for (const QString &line : aSkuStockList) {
        QString name, value;
        SplitLine(line, name, value);
        // Trimming comes before the empty test, so a line whose name is only blanks is skipped
        // like one without a name.
        name = name.trimmed();
        if (name.isEmpty())
            continue;
        auto sku = std::make_unique<TWMParamSku>();
        sku->skuId = name;
        sku->editStockNum = StockOf(value);
        p.skuList.push_back(std::move(sku));
    }
    p.goodsId = ToInt64(aGoodsId);
    p.storeId = aStoreId;
    QString data;
    if (Course([&](QString &aReply) { return FApi->EC_Goods_WholeUpdateStock(aReply, p); }, KOpErr, data, pResult) != 1)
        return 0;
    pResult = data;
    return 1;
}

// ---- orders ---------------------------------------------------------------------------------------

int TWMECHelper::ECOrdGetUpdateList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize,
                                    TJSONValue &aData, QString &pResult)
{
    TWMParam_EC_Order_QueryOrderList p;
    p.pageNum = aPageIndex;
    p.pageSize = aPageSize;
    p.queryParameter = std::make_unique<TWMParam_MerchantOrderListQuery>();
    p.queryParameter->updateStartTime = TkvLib::GetMillTimeStamp(aUpStart);
    p.queryParameter->updateEndTime = TkvLib::GetMillTimeStamp(aUpEnd);
    const int r =
        Course([&](QString &aReply) { return FApi->EC_Order_QueryOrderList(aReply, p); }, KOpErr, aData, pResult);
    // Folds the code 0 into -1 and lets the others through. ECOrdGetOrder and ECRightsOrderList
    // end the same way, so their callers have only one failure value to test for.
    return r == 0 ? -1 : r;
}

// The text form adds no request of its own: it runs the overload with TJSONValue and lets
// PayloadText derive text and code from the result. A change to the request belongs in the other
// overload and then serves both; the order detail and rights lists are paired likewise.
int TWMECHelper::ECOrdGetUpdateList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize,
                                    QString &pResult)
{
    TJSONValue data;
    const int r = ECOrdGetUpdateList(aUpStart, aUpEnd, aPageIndex, aPageSize, data, pResult);
    return PayloadText(r, data, pResult);
}

int TWMECHelper::ECOrdGetOrder(qint64 aOrderNo, TJSONValue &aData, QString &pResult)
{
    TWMParam_EC_Order_QueryOrderDetail p;
    p.orderNo = aOrderNo;
    const int r =
        Course([&](QString &aReply) { return FApi->EC_Order_QueryOrderDetail(aReply, p); }, KOpErr, aData, pResult);
    return r == 0 ? -1 : r;
}

int TWMECHelper::ECOrdGetOrder(qint64 aOrderNo, QString &pResult)
{
    TJSONValue data;
    const int r = ECOrdGetOrder(aOrderNo, data, pResult);
    return PayloadText(r, data, pResult);
}

namespace {

// Delivery and pickup: success when the payload says "success":true in any case; otherwise the
// reply's errmsg, or the whole reply.
bool SuccessResult(const QString &aReply, const QString &aData, const TWMCode &aCode, QString &pResult)
{
    // Only a lower-cased copy is searched; pResult receives the payload with its own spelling. The
    // match is on text, so a blank between colon and value would not be recognised as success.
    if (aData.toLower().contains(QStringLiteral("\"success\":true"))) {
        pResult = aData;
        return true;
    }
    // The mask is applied to whichever text is chosen, because with an empty errmsg the caller is
    // shown the whole reply.
    pResult = MaskSecrets(aCode.errmsg.isEmpty() ? aReply : aCode.errmsg);
    return false;
}

} // namespace

bool TWMECHelper::ECOrdDelivery(const QString &aOrderNo, bool aNeedDelivery, const QString &aCarrierCode,
                                const QString &aCarrierName, const QString &aExpressNo, const QString &aRemark,
                                QString &pResult)
{
    TWMParam_EC_Order_DeliveryOrder p;
    p.orderNo = aOrderNo;
    p.deliveryNo = aExpressNo;
    p.deliveryCompanyCode = aCarrierCode;
    p.deliveryCompanyName = aCarrierName;
    p.isNeedLogistics = aNeedDelivery;
    p.deliveryRemark = aRemark;
    // SuccessResult is passed as the judge: it decides the return value and writes pResult, so an
    // answered call can still end as false.
    return Judged([&](QString &aReply) { return FApi->EC_Order_DeliveryOrder(aReply, p); }, KOpErr, SuccessResult,
                  pResult);
}

bool TWMECHelper::ECOrdSelfFetch(const QString &aOrderNo, const QString &aFetchNo, const QString &aShopId,
                                 const QString &aSiteId, const QString &aSiteName, QString &pResult)
{
    Q_UNUSED(aSiteName);
    TWMParam_EC_Order_ChargeOff p;
    p.storeId = ToInt64(aShopId);
    p.siteId = ToInt64(aSiteId);
    p.orderNo = ToInt64(aOrderNo);
    p.selfPickupCode = aFetchNo;
    p.sceneType = 0;
    return Judged([&](QString &aReply) { return FApi->EC_Order_ChargeOff(aReply, p); }, KOpErr, SuccessResult, pResult);
}

int TWMECHelper::ECRightsOrderList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize,
                                   TJSONValue &aData, QString &pResult)
{
    Q_UNUSED(aUpStart);
    Q_UNUSED(aUpEnd);
    TWMParam_EC_Rights_SearchRightsOrderList p;
    p.pageNum = aPageIndex;
    p.pageSize = aPageSize;
    const int r = Course([&](QString &aReply) { return FApi->EC_Rights_SearchRightsOrderList(aReply, p); }, KOpErr,
                         aData, pResult);
    return r == 0 ? -1 : r;
}

int TWMECHelper::ECRightsOrderList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize,
                                   QString &pResult)
{
    TJSONValue data;
    const int r = ECRightsOrderList(aUpStart, aUpEnd, aPageIndex, aPageSize, data, pResult);
    return PayloadText(r, data, pResult);
}

// ---- members and coupons ---------------------------------------------------------------------------

namespace {

const QString KModifyErr = QStringLiteral("修好线下会员操作异常：");

// Channel types of the member-account calls.
constexpr int KChannelDeposit = 930;
constexpr int KChannelConsume = 946;
// Shared by the points log, the points increase and the points decrease; changing it changes all
// three requests.
constexpr int KChannelPoints = 918;
// The recharge log and the consume log use the same platform call and differ only in this value
// and the next, 1 against 0.
constexpr int KChannelAmountLog = 1;
constexpr int KChannelConsumeLog = 0;

// Joins the parts with hyphens: mid 12, operator A and flow number F7 give 12-A-F7. The same three
// parts give the same id again, and the kind of operation is not among them, so a recharge and a
// points change with one flow number share an id. Callers that need different ids must use
// different flow numbers.
QString RequestId(qint64 aMid, const QString &aOperId, const QString &aFlowNo)
{
    return QString::number(aMid) + QLatin1Char('-') + aOperId + QLatin1Char('-') + aFlowNo;
}

} // namespace

bool TWMECHelper::ECVipGetMemberLevel(QString &pResult)
{
    TWMParam_EC_Member_GetMemberRanks p;
    p.type = 0;
    return Payload([&](QString &aReply) { return FApi->EC_Member_GetMemberRanks(aReply, p); },
                   QStringLiteral("获取会员等级操作异常："), pResult);
}

bool TWMECHelper::ECVipGetMemberInfo(const QString &aCustNo, const QString &aCardNo, const QString &aMobileNo,
                                     QString &pResult)
{
    Q_UNUSED(aCustNo);
    TWMParam_EC_Member_GetMemberDetail p;
    p.type = 0;
    p.code = aCardNo;
    p.phone = aMobileNo;
    return Payload([&](QString &aReply) { return FApi->EC_Member_GetMemberDetail(aReply, p); },
                   QStringLiteral("获取会员信息操作异常："), pResult);
}

bool TWMECHelper::ECVipGetMemberList(qint64 aPageStart, int aPageSize, QString &pResult)
{
    TWMParam_EC_Member_GetMemberList p;
    // The start goes out as a 64-bit cursor, not as a page number like in the order lists.
    p.cursor = aPageStart;
    p.size = aPageSize;
    return Payload([&](QString &aReply) { return FApi->EC_Member_GetMemberList(aReply, p); },
                   QStringLiteral("搜索会员操作异常："), pResult);
}

bool TWMECHelper::ECVipGetMid(const QString &aCardNo, const QString &aMobileNo, QString &aMid, QString &pResult)
{
    // Cleared first, so that after a failed lookup the caller cannot go on with the mid of an
    // earlier member.
    aMid.clear();
    QString text;
    if (!ECVipGetMemberInfo(QString(), aCardNo, aMobileNo, text)) {
        pResult = text;
        return false;
    }
    TECVipItem item;
    if (!ReadOrFail(text, item, QStringLiteral("获取客户编号异常："), pResult))
        return false;
    aMid = QString::number(item.mid);
    return true;
}

// The step in front of most member operations: it turns a card or mobile number into the numeric
// mid. It costs one platform call each time, as nothing is remembered between operations, and a
// false must end the operation because there is no member to act on.
bool TWMECHelper::MemberMid(const QString &aCardNo, const QString &aMobileNo, qint64 &aMid, QString &pResult)
{
    QString mid;
    if (!ECVipGetMid(aCardNo, aMobileNo, mid, pResult))
        return false;
    mid = mid.trimmed();
    if (mid.isEmpty()) {
        pResult = QStringLiteral("未取到会员编号(mid)");
        return false;
    }
    aMid = ToInt64(mid);
    return true;
}

// TParam is deduced from aCall, so one body fills the request of either log call. Both request
// types must therefore keep the same field names for mid, channel, window and paging.
template<class TParam>
bool TWMECHelper::MemberLogs(bool (TWMApi::*aCall)(QString &, const TParam &) const, const QString &aCardNo,
                             TDateTime aDateFrom, TDateTime aDateTo, int aChannelType, int aPageIndex, int aPageSize,
                             QString &pResult)
{
    qint64 mid = 0;
    if (!MemberMid(aCardNo, QString(), mid, pResult))
        return false;
    TParam p;
    p.mid = mid;
    p.channelType = aChannelType;
    p.startTime = TkvLib::GetMillTimeStamp(aDateFrom);
    p.endTime = TkvLib::GetMillTimeStamp(aDateTo);
    p.page = aPageIndex;
    p.pageSize = aPageSize;
    // FApi is dereferenced first and the member pointer applied to the result. The outer
    // parentheses are needed, since a call binds tighter than the .* operator.
    return Payload([&](QString &aReply) { return (*FApi.*aCall)(aReply, p); }, KOpErr, pResult);
}

bool TWMECHelper::ECVipRechargeFlow(const QString &aCardNo, TDateTime aDateFrom, TDateTime aDateTo, int aPageIndex,
                                    int aPageSize, QString &pResult)
{
    return MemberLogs(&TWMApi::EC_Member_GetMemberAmountLogsForBackend, aCardNo, aDateFrom, aDateTo, KChannelAmountLog,
                      aPageIndex, aPageSize, pResult);
}

bool TWMECHelper::ECVipConsumeFlow(const QString &aCardNo, TDateTime aDateFrom, TDateTime aDateTo, int aPageIndex,
                                   int aPageSize, QString &pResult)
{
    return MemberLogs(&TWMApi::EC_Member_GetMemberAmountLogsForBackend, aCardNo, aDateFrom, aDateTo, KChannelConsumeLog,
                      aPageIndex, aPageSize, pResult);
}

bool TWMECHelper::ECVipIntegralFlow(const QString &aCardNo, TDateTime aDateFrom, TDateTime aDateTo, int aPageIndex,
                                    int aPageSize, QString &pResult)
{
    return MemberLogs(&TWMApi::EC_Member_GetMemberPointLogsForBackend, aCardNo, aDateFrom, aDateTo, KChannelPoints,
                      aPageIndex, aPageSize, pResult);
}

bool TWMECHelper::ECCouponCodeGet(const QString &aCouponNo, QString &pResult)
{
    TWMParam_EC_Coupon_GetCouponByCode p;
    p.code = aCouponNo;
    // Copied from FToken before Payload runs, so a token replaced during the call would not change
    // this request.
    p.pid = FToken->business_id;
    p.useScene = 0;
    p.storeId = 0;
    return Payload([&](QString &aReply) { return FApi->EC_Coupon_GetCouponByCode(aReply, p); }, KOpErr, pResult);
}

bool TWMECHelper::ECVipModify(const QString &aMid, const QString &aPhone, const QString &aName, int aSex,
                              TDateTime aBirthDay, const QString &aAddress, QString &pResult)
{
    Q_UNUSED(aMid);
    Q_UNUSED(aName);
    // The platform holds the birthday as unsigned seconds: no date is 0; a date it cannot hold is
    // refused rather than wrapped into another date.
    quint32 birthday = 0;
    // A value of zero or less counts as no date and leaves birthday at 0. The check is made ahead
    // of the member lookup, so a refused date costs no platform call.
    if (aBirthDay.Value() > 0) {
        const qint64 seconds = TkvLib::GetDatetimestamp(aBirthDay);
        // Without this test the cast would wrap: 4294967296 seconds would turn into 0, which means
        // no date, and -1 into 4294967295.
        if (seconds < 0 || seconds > qint64(std::numeric_limits<quint32>::max())) {
            pResult = QStringLiteral("会员生日超出范围：") + TkvLib::GetFormat(aBirthDay, QStringLiteral("yyyy-MM-dd"));
            return false;
        }
        birthday = quint32(seconds);
    }
    qint64 mid = 0;
    if (!MemberMid(QString(), aPhone, mid, pResult))
        return false;
    TWMParam_EC_Member_UpdateMemberInfo p;
    p.mid = mid;
    p.birthday = birthday;
    p.sex = aSex;
    const QString phone = aPhone.trimmed();
    // The number that found the member is sent back as the new phone, trimmed. A blank one leaves
    // the field at its default instead of sending an empty number.
    if (!phone.isEmpty())
        p.newPhone = phone;
    p.address = aAddress;
    QString data;
    if (Course([&](QString &aReply) { return FApi->EC_Member_UpdateMemberInfo(aReply, p); }, KModifyErr, data,
               pResult) != 1)
        return false;
    TECStatus status;
    if (!ReadOrFail(data, status, KModifyErr, pResult))
        return false;
    // The call having worked is not enough: the status inside the payload decides, and pResult
    // gets a fixed text for either outcome.
    pResult = status.status ? QStringLiteral("修改成功") : QStringLiteral("修改失败");
    return status.status;
}

// Uses ECVipGetMid directly rather than MemberMid because both platform calls want a list of ids,
// which is built here from the text form of the mid. Freezing and unfreezing differ only in
// request type, call and success text.
bool TWMECHelper::ECVipFrozen(const QString &aCardNo, bool aIsFreezen, QString &pResult)
{
    QString midText;
    if (!ECVipGetMid(aCardNo, QString(), midText, pResult))
        return false;
    if (midText.trimmed().isEmpty()) {
        pResult = QStringLiteral("未取到会员编号(mid)");
        return false;
    }
    const QList<qint64> mids = TJSONHelper::StrToInt64Array(midText.trimmed());
    QString data;
    int r = -1;
    if (aIsFreezen) {
        TWMParam_EC_Member_Freeze p;
        p.midList = mids;
        r = Course([&](QString &aReply) { return FApi->EC_Member_Freeze(aReply, p); }, KModifyErr, data, pResult);
    } else {
        TWMParam_EC_Member_Unfreeze p;
        p.midList = mids;
        r = Course([&](QString &aReply) { return FApi->EC_Member_Unfreeze(aReply, p); }, KModifyErr, data, pResult);
    }
    if (r != 1)
        return false;
    // The platform reports refusals per member inside a successful reply, so a code of 1 still has
    // to be checked for entries in this list.
    TWMRespondErrors errors;
    if (!ReadOrFail(data, errors, KModifyErr, pResult))
        return false;
    QStringList parts;
    // Plus binds tighter than the stream operator, so each error is appended as one piece: wid 12
    // with the message x gives [12]x, and several are joined with commas below.
    for (const auto &e : errors.errors)
        parts << QLatin1Char('[') + QString::number(e->wid) + QLatin1Char(']') + e->errMsg;
    if (!parts.isEmpty()) {
        pResult = parts.join(QLatin1Char(','));
        return false;
    }
    pResult = (aIsFreezen ? QStringLiteral("冻结") : QStringLiteral("解冻")) + QStringLiteral("成功");
    return true;
}

bool TWMECHelper::AccountCourse(const TSend &aSend, QString &pResult)
{
    return Judged(
        aSend, KOpErr,
        [](const QString &, const QString &aData, const TWMCode &aCode, QString &aResult) {
            // The case must match here, unlike in SuccessResult, which lower-cases first. Without
            // the match the caller gets the reply code as text, masked, and not the payload.
            if (aData.contains(QStringLiteral("\"status\":true"))) {
                aResult = aData;
                return true;
            }
            aResult = MaskSecrets(aCode.ToString());
            return false;
        },
        pResult);
}

bool TWMECHelper::ECVipRecharge(const QString &aCardNo, const QString &aFlowNo, double aAmount, const QString &aOperId,
                                const QString &aRemark, QString &pResult)
{
    qint64 mid = 0;
    if (!MemberMid(aCardNo, QString(), mid, pResult))
        return false;
    TWMParam_EC_Member_MemberDeposit p;
    p.mid = mid;
    p.channelType = KChannelDeposit;
    p.attachId = aFlowNo;
    // The id contains the mid, which is why the lookup has to come before the request is filled.
    p.requestId = RequestId(mid, aOperId, aFlowNo);
    p.amount = aAmount;
    p.operaterName = aOperId;
    p.comment = aRemark;
    p.wid = 0;
    p.storeId = 0;
    return AccountCourse([&](QString &aReply) { return FApi->EC_Member_MemberDeposit(aReply, p); }, pResult);
}

bool TWMECHelper::ECVipConsume(const QString &aCardNo, const QString &aFlowNo, double aAmount, const QString &aOperId,
                               const QString &aRemark, QString &pResult)
{
    // UseOffLine can take points and balance in one request; the 0 keeps points out of a
    // consumption. ECVipIntegralDec does the reverse with an amount of 0.
    return UseOffLine(aCardNo, 0, aAmount, KChannelConsume, aFlowNo, aOperId, aRemark, pResult);
}

bool TWMECHelper::ECVipIntegralInc(const QString &aCardNo, const QString &aFlowNo, int aIntegral,
                                   const QString &aOperId, const QString &aRemark, QString &pResult)
{
    qint64 mid = 0;
    if (!MemberMid(aCardNo, QString(), mid, pResult))
        return false;
    TWMParam_EC_Member_AddMemberPointAmount p;
    p.mid = mid;
    p.amount = 0;
    // The sign of aIntegral is passed on as given, while ECVipIntegralDec drops it.
    p.point = aIntegral;
    p.addPointReason = aRemark;
    p.channelType = KChannelPoints;
    p.storeId = 0;
    p.attachId = aFlowNo;
    p.requestId = RequestId(mid, aOperId, aFlowNo);
    return AccountCourse([&](QString &aReply) { return FApi->EC_Member_AddMemberPointAmount(aReply, p); }, pResult);
}

bool TWMECHelper::ECVipIntegralDec(const QString &aCardNo, const QString &aFlowNo, int aIntegral,
                                   const QString &aOperId, const QString &aRemark, QString &pResult)
{
    // The one int whose absolute value is no int.
    if (aIntegral == std::numeric_limits<int>::min()) {
        pResult = QStringLiteral("积分数量超出范围：") + QString::number(aIntegral);
        return false;
    }
    // 30 and -30 both take away 30 points. The guard above is needed because std::abs of the
    // smallest int is undefined.
    return UseOffLine(aCardNo, std::abs(aIntegral), 0, KChannelPoints, aFlowNo, aOperId, aRemark, pResult);
}

bool TWMECHelper::UseOffLine(const QString &aCardNo, int aPoint, double aAmount, int aChannelType,
                             const QString &aFlowNo, const QString &aOperId, const QString &aRemark, QString &pResult)
{
    qint64 mid = 0;
    if (!MemberMid(aCardNo, QString(), mid, pResult))
        return false;
    TWMParam_EC_Member_UseMemberPointAmountOffLine p;
    p.wid = 0;
    p.mid = mid;
    p.point = aPoint;
    p.amount = aAmount;
    p.reason = aRemark;
    p.storeId = 0;
    p.channelType = aChannelType;
    p.attachId = aFlowNo;
    p.requestId = RequestId(mid, aOperId, aFlowNo);
    return AccountCourse([&](QString &aReply) { return FApi->EC_Member_UseMemberPointAmountOffLine(aReply, p); },
                         pResult);
}

bool TWMECHelper::ECCouponCodeUse(const QString &aCouponNo, const QString &aOperId, QString &pResult)
{
    TWMParam_EC_Coupon_ConsumeCouponForOffline p;
    p.code = aCouponNo;
    p.useScene = 4;
    // The field ends in an underscore because operator is a reserved word in C++.
    p.operator_ = aOperId;
    return Judged([&](QString &aReply) { return FApi->EC_Coupon_ConsumeCouponForOffline(aReply, p); }, KOpErr,
                  [](const QString &, const QString &aData, const TWMCode &aCode, QString &aResult) {
                      if (aData.contains(QStringLiteral("success\":true"))) {
                          aResult = aData;
                          return true;
                      }
                      // errmsg and payload are joined, so a reason given only in the payload still
                      // reaches the caller; the mask covers the joined text.
                      aResult = MaskSecrets(aCode.errmsg + aData);
                      return false;
                  },
                  pResult);
}

} // namespace vantora
