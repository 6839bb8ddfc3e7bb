#include "platform/WMWPHelperUtil.h"

#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "platform/WMRespondUtil.h"

#include <limits>

namespace vantora {

namespace {

const QString KOpErr = QStringLiteral("操作异常：");
const QString KExpressErr = QStringLiteral("获取快递公司操作异常：");
const QString KClassifyErr = QStringLiteral("获取商品分组操作异常：");
const QString KNoData = QStringLiteral("请求无数据");
constexpr int KPageOf20 = 20;

// The text of member aName in a JSON text: from after its opening quote to the next quote.
QString QuotedMember(const QString &aText, const QString &aName)
{
    const QString open = QLatin1Char('"') + aName + QStringLiteral("\":\"");
    const qsizetype at = aText.indexOf(open);
    if (at < 0)
        return QString();
    const qsizetype from = at + open.size();
    const qsizetype to = aText.indexOf(QLatin1Char('"'), from);
    return to < 0 ? QString() : aText.mid(from, to - from);
}

// Unix seconds of a date for the platform's 32-bit date members: false with the text when the
// platform cannot hold it (never wrapped into another date).
bool Seconds32(TDateTime aDate, int &aSeconds, QString &pResult)
{
    const qint64 s = TJSONHelper::GetTimestamp(aDate);
    if (s < std::numeric_limits<int>::min() || s > std::numeric_limits<int>::max()) {
        pResult = QStringLiteral("日期超出范围：") + TkvLib::GetFormat(aDate, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return false;
    }
    aSeconds = int(s);
    return true;
}

QStringList CommaList(const QString &aText)
{
    return TJSONHelper::StrToArray(aText.trimmed());
}

// Pages of a list: the count of pages of 20 for aTotal rows.
int PagesOf20(int aTotal)
{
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
    const QString sendFail = QStringLiteral("请求店铺信息失败，");
    QString data;
    if (OwnCourse([&](QString &aReply) { return FApi->WP_Shop_Get(aReply, p); }, sendFail,
                  QStringLiteral("获取店铺信息失败！"), data, pResult) != 1)
        return false;
    auto shop = std::make_unique<TShop>();
    QString cause;
    if (!ReadPayload(data, *shop, cause)) {
        pResult = MaskSecrets(sendFail + cause);
        Log(pResult, true);
        return false;
    }
    FShop = std::move(shop);
    pResult = data;
    return true;
}

int TWMWPHelper::WPGetShopStore(int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_Shop_FullInfoGetShopInfoPaging p;
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    QString data;
    const int r = OwnCourse([&](QString &aReply) { return FApi->WP_Shop_FullInfoGetShopInfoPaging(aReply, p); },
                            QStringLiteral("请求店铺门店失败，"), QStringLiteral("获取店铺门店失败！"), data, pResult);
    if (r == 1)
        pResult = data;
    return r;
}

bool TWMWPHelper::WPGetExpressInfo(QString &pResult)
{
    const TWMParam_WP_Carrier_Get p;
    QString reply, data;
    TWMCode code;
    if (Course([&](QString &aReply) { return FApi->WP_Carrier_Get(aReply, p); }, KExpressErr, reply, data, code,
               pResult) != 1)
        return false;
    pResult = reply;
    return true;
}

int TWMWPHelper::WPGetPickupSiteList(int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_SelfPickUp_Get p;
    p.pageIndex = aPageIndex;
    p.pageSize = aPageSize;
    QString data;
    return PayloadResult(
        Course([&](QString &aReply) { return FApi->WP_SelfPickUp_Get(aReply, p); }, KExpressErr, data, pResult), data,
        pResult, -1);
}

// ---- catalogue and goods -------------------------------------------------------------------------

bool TWMWPHelper::WPGetCategory(const QString &aCategoryPId, QString &pResult)
{
    TWMParam_WP_Category_Get p;
    p.category_pid = aCategoryPId;
    QString reply, data;
    TWMCode code;
    if (Course([&](QString &aReply) { return FApi->WP_Category_Get(aReply, p); },
               QStringLiteral("获取商品类目操作异常："), reply, data, code, pResult) != 1)
        return false;
    pResult = reply;
    return true;
}

bool TWMWPHelper::WPGetCategoryAttr(const QString &aCategoryId, QString &pResult)
{
    TWMParam_WP_CategoryAttribute_Get p;
    p.category_id = aCategoryId;
    QString data;
    const int r = Course([&](QString &aReply) { return FApi->WP_CategoryAttribute_Get(aReply, p); },
                         QStringLiteral("获取商品类目属性操作异常："), data, pResult);
    if (r == 0 || (r == 1 && (data.isEmpty() || data == QStringLiteral("[]")))) {
        pResult = QStringLiteral("商品类目属性为空");
        return false;
    }
    return PayloadResult(r, data, pResult);
}

bool TWMWPHelper::WPGetClassify(int aClassifyPId, QString &pResult)
{
    TWMParam_WP_GoodsClassify_Get p;
    p.classify_pid = aClassifyPId;
    p.page_no = 1;
    p.page_size = KPageOf20;
    QString data;
    return PayloadResult(
        Course([&](QString &aReply) { return FApi->WP_GoodsClassify_Get(aReply, p); }, KClassifyErr, data, pResult),
        data, pResult);
}

int TWMWPHelper::WPGetSpuList(int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_Spu_FullInfoGet p;
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    QString data;
    return PayloadResult(
        Course([&](QString &aReply) { return FApi->WP_Spu_FullInfoGet(aReply, p); }, KOpErr, data, pResult), data,
        pResult, 0);
}

int TWMWPHelper::SpuImageUpload(const QString &aSpuCode, const QString &aImgName, const QString &aImgData,
                                QString &pImgUrl, QString &pResult)
{
    TWMParam_WP_Image_Upload p;
    p.spu_code = aSpuCode;
    p.is_main_img = true;
    p.img_name = aImgName;
    p.img_data = aImgData;
    QString data;
    const int r =
        Course([&](QString &aReply) { return FApi->WP_Image_Upload(aReply, p); }, KOpErr, data, pResult);
    if (r != 1)
        return r;
    TImageUrl img;
    QString cause;
    if (!ReadPayload(data, img, cause)) {
        pResult = MaskSecrets(KOpErr + cause);
        Log(pResult, true);
        return -1;
    }
    pImgUrl = img.img_url;
    pResult = data;
    return 1;
}

bool TWMWPHelper::SpuAddPicture(const QString &aSpuCode, QString &aImageUrl, QString &pResult)
{
    if (!PictureToUpload(aImageUrl))
        return true;
    const QString path = aImageUrl;
    const QString base64 = TkvLib::GetImgBase64(path);
    if (base64.isEmpty()) {
        Log(QStringLiteral("上传商品[") + aSpuCode + QStringLiteral("]图片时转换Base64失败：") + path, true);
        aImageUrl.clear();
        return true;
    }
    QString url, text;
    if (SpuImageUpload(QString(), FileNameOf(path), base64, url, text) != 1) {
        pResult = QStringLiteral("上传商品图片失败：") + text;
        return false;
    }
    // An upload without an address keeps the address stored before.
    if (!url.isEmpty())
        KeepUploadedPicture(url);
    aImageUrl = url;
    return true;
}

bool TWMWPHelper::SpuAdd(const QString &aSpuCode, const QString &aSpuName, const QString &aCategoryId,
                         const QString &aClassifyIds, QString aImageUrl, const QString &aRemark, double aSalePrice,
                         int aStockQty, QString &pSpuId, QString &pSkuId, QString &pResult)
{
    const QString description = aRemark.trimmed().isEmpty() ? aSpuName : aRemark;
    if (!SpuAddPicture(aSpuCode, aImageUrl, pResult))
        return false;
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
    p.imgs = QStringList{aImageUrl};
    p.description = description;
    p.is_onsale = false;
    p.low_sellprice = 0;
    p.high_sellprice = aSalePrice;
    p.good_type = 0;
    QString data;
    if (Course([&](QString &aReply) { return FApi->WP_Spu_Add(aReply, p); }, KOpErr, data, pResult) != 1)
        return false;
    pResult = data;
    TWMRespondAddSpuResult added;
    QString cause;
    if (!ReadPayload(data, added, cause)) {
        pResult = MaskSecrets(KOpErr + cause);
        Log(pResult, true);
        return false;
    }
    pSpuId = QString::number(added.spu_id);
    pSkuId = added.skus.empty() ? QString() : QString::number(added.skus.front()->sku_id);
    return added.spu_id > 0;
}

bool TWMWPHelper::UpdateStock(const QString &aSpuCode, TKvObjectList<TSkuInventory> aSkus, QString &pResult)
{
    TWMParam_WP_Inventory_Update p;
    p.spu_code = aSpuCode;
    p.inventory = 0;
    p.type = QStringLiteral("TOTAL");
    p.sku_list = std::move(aSkus);
    QString data;
    return PayloadResult(
        Course([&](QString &aReply) { return FApi->WP_Inventory_Update(aReply, p); }, KOpErr, data, pResult), data,
        pResult);
}

bool TWMWPHelper::SkusUpdateStock(const QString &aSpuCode, const QStringList &aSkusStock, qint64 aStoreId,
                                  QString &pResult)
{
    Q_UNUSED(aStoreId);
    TKvObjectList<TSkuInventory> skus;
    for (const QString &line : aSkusStock) {
        QString name, value;
        SplitLine(line, name, value);
        if (name.isEmpty())
            continue;
        auto sku = std::make_unique<TSkuInventory>();
        sku->sku_code = name;
        bool ok = false;
        const int stock = value.trimmed().toInt(&ok);
        sku->inventory = ok ? stock : 0;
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
                                  int aPageIndex, int aPageSize, QString &pResult)
{
    TWMParam_WP_Order_FullInfoGetPaging p;
    p.shop_id = aShopId;
    p.update_begin_time = aUpStart;
    p.update_end_time = aUpEnd;
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    QString data;
    const int r =
        Course([&](QString &aReply) { return FApi->WP_Order_FullInfoGetPaging(aReply, p); }, KOpErr, data, pResult);
    if (r == 0)
        pResult = KNoData;
    return PayloadResult(r, data, pResult, 0);
}

int TWMWPHelper::OrdGetCreateList(const QString &aCrStart, const QString &aCrEnd, int aPageIndex, int aPageSize,
                                  QString &pResult)
{
    Q_UNUSED(aCrStart);
    Q_UNUSED(aCrEnd);
    TWMParam_WP_Order_GetHighly p;
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    QString data;
    return PayloadResult(
        Course([&](QString &aReply) { return FApi->WP_Order_GetHighly(aReply, p); }, KOpErr, data, pResult), data,
        pResult, 0);
}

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
    QString reply, data;
    TWMCode code;
    if (Course([&](QString &aReply) { return FApi->WP_Logistics_Delivery(aReply, p); }, KOpErr, reply, data, code,
               pResult) != 1)
        return false;
    if (data.toLower().contains(QStringLiteral("\"is_success\":true"))) {
        pResult = data;
        return true;
    }
    QString text = code.errmsg;
    if (text.isEmpty())
        text = QuotedMember(data, QStringLiteral("error_message"));
    if (text.isEmpty())
        text = reply;
    pResult = MaskSecrets(text);
    return false;
}

bool TWMWPHelper::OrdHX(const QString &aOrderNo, const QString &aShopName, QString &pResult)
{
    TWMParam_WP_Order_Hx p;
    p.order_no = aOrderNo;
    p.weimob_openId = FApi->FClientId;
    p.hx_way = aShopName;
    QString reply, data;
    TWMCode code;
    if (Course([&](QString &aReply) { return FApi->WP_Order_Hx(aReply, p); }, KOpErr, reply, data, code, pResult) != 1)
        return false;
    if (data.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
        pResult = data;
        return true;
    }
    pResult = MaskSecrets(code.errmsg);
    return false;
}

int TWMWPHelper::ReturnOrderList(TDateTime aUpStart, TDateTime aUpEnd, int aPageIndex, int aPageSize,
                                 QString &pResult)
{
    const QString form = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    TWMParam_WP_returnorder_GetPaging p;
    p.update_begin_time = TkvLib::GetFormat(aUpStart, form);
    p.update_end_time = TkvLib::GetFormat(aUpEnd, form);
    p.page_no = aPageIndex;
    p.page_size = aPageSize;
    QString data;
    return PayloadResult(
        Course([&](QString &aReply) { return FApi->WP_returnorder_GetPaging(aReply, p); }, KOpErr, data, pResult),
        data, pResult, -1);
}

// ---- smart-retail calls ---------------------------------------------------------------------------

bool TWMWPHelper::ECGetClassify(int aClassifyPId, QString &pResult)
{
    Q_UNUSED(aClassifyPId);
    QString reply, data;
    if (ECClassifyCourse(reply, data, pResult) != 1)
        return false;
    pResult = reply;
    return true;
}

} // namespace vantora
