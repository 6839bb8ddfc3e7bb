/*
 * Turns the smart-retail platform's JSON replies into the client's shared TOXA records and passes
 * the client's requests the other way. An operation first gets its platform client from Need or
 * NeedFresh, then hands a call and, where there is a reply to read, a mapping to Reply, Call,
 * Pages or NextPage; the mapping reads the text into a typed reply and copies it field by field.
 * Order and refund pulls give one page a call and keep their cursor, page guard and listed orders
 * in the pull object, so the same object must be passed until the pull ends. OrderPull and
 * OrderGet both build their orders through DetailOrder.
 */
#include "platform/OxaHelperWMECUtil.h"

#include "foundation/JSONHelperUtil.h"
#include "foundation/KvHelperUtil.h"
#include "foundation/KvLibUtil.h"
#include "foundation/KvMaskUtil.h"
#include "platform/WMRespondUtil.h"

#include <exception>
#include <optional>

namespace vantora {

using namespace oxa;

namespace {

// QStringLiteral needs a literal token, so this shorthand has to be a macro and takes no variable.
// It stays defined to the end of the file.
#define S(x) QStringLiteral(x)

// Reads an id given as text: blanks around it are dropped, and empty, non-numeric or overflowing
// text gives 0 instead of an error. " 12 " gives 12 and "12a" gives 0. AddItem sends that 0 on as
// the category or group id.
qint64 ToInt64(const QString &aText)
{
    bool ok = false;
    const qint64 v = aText.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Whether an order's details show it as its list row does: a replica a moment behind the list
// may still give the state before (a row finished, its details in trade). The list row carries no
// change time; its state, where it shows one, must be the details'.
bool DetailAsListed(const TJSONValue &aRow, const TJSONValue &aDetail)
{
    const TJSONValue listed = aRow.MemberI(S("orderStatus"));
    return !listed.IsAssigned() || listed.Value() == aDetail.MemberI(S("orderStatus")).Value();
}

// ---- mapping ----

void FillStore(TOXAStore &s, const QString &aMrchId, const QString &aShopId, TDateTime aNow)
{
    // The fields that are the same for a head store and a listed store. Both dates take the one
    // aNow the caller passes, so they are equal within a record.
    s.Fsoft_id = 0;
    s.Fplat_id = TOxaWMECHelper::PlatId;
    s.Fmrch_id = aMrchId;
    s.Fshop_id = aShopId;
    s.Fstore_type = 0;
    s.Fis_payonline = true;
    s.Fis_payoffline = false;
    s.Fis_onlyservice = false;
    s.Fis_recommend = false;
    s.Fcreate_date = aNow;
    s.Fupdate_date = aNow;
}

// A template because it needs nothing but the member names below, so the head store block and the
// rows of the page list go through one mapping.
template<class T>
std::unique_ptr<TOXAStore> StoreOf(const T &aInfo, const QString &aMrchId, const QString &aShopId, TDateTime aNow)
{
    auto s = std::make_unique<TOXAStore>();
    FillStore(*s, aMrchId, aShopId, aNow);
    s->Fstore_id = aInfo.id;
    s->Fstore_name = aInfo.storeName;
    s->Fis_headstore = aInfo.isHeadStore == 1;
    // Both states must be 1: a store that is open but offline counts as not on business, and so
    // does the reverse.
    s->Fis_onbusiness = aInfo.storeStatus == 1 && aInfo.onlineStatus == 1;
    s->Ftel = aInfo.storeTel;
    s->Fprovince_name = aInfo.provinceName;
    s->Fcity_name = aInfo.cityName;
    s->Fdistrict_name = aInfo.countyName;
    s->Flocate_detail = aInfo.address;
    return s;
}

// Fills the fields the member list and the single member query have in common. The balance is
// divided by 100, so 12500 becomes 125. Sex 1 gives 男 and any other number 女. The birthday is
// copied as it came; GetVipInfo rewrites it afterwards when it is a time stamp.
void FillVip(TOXAVipInfo &v, const TECVipItem &aItem)
{
    v.Fcard_no = aItem.code;
    v.Ftype_no = aItem.rankId;
    v.Fvip_name = aItem.name;
    v.Fmobile = aItem.phone;
    v.Fsex = aItem.sex == 1 ? S("男") : S("女");
    v.Fbirthday = aItem.birthday;
    v.Fbanlance = aItem.currentAmount / 100;
    v.Fpoints = aItem.currentPoint;
}

// Folds the platform's order states into the shared ones: 0, 1 and 2 become 1, both 3 and 5 become
// 2, and 4 becomes 3. Higher numbers pass unchanged, so 6 stays 6. The folding cannot be undone,
// which is why FillHead tests the raw state where it needs to know a 2 from a 1.
int OrderStatus(int aStatus)
{
    if (aStatus < 3)
        return 1;
    if (aStatus == 3 || aStatus == 5)
        return 2;
    if (aStatus == 4)
        return 3;
    return aStatus;
}

// Renumbers the delivery type: 2 becomes 4, 3 becomes 2, and the rest pass unchanged. The 2 that
// comes out is not the 2 that went in, so a value must not be mapped twice.
int DeliveryType(int aType)
{
    if (aType == 2)
        return 4;
    if (aType == 3)
        return 2;
    return aType;
}

// The platform's own number for self-pickup. Compare it with the raw deliveryType, not with
// Fdelivery_type, where the same order shows 2 after DeliveryType.
constexpr int KSelfPickup = 3;

// Splits what was paid into rows: one for the member card balance, one for the rest. With a
// balance of 30 and a payment of 70 there are two rows; with a balance of 30 and a payment of 0
// there is the balance row alone. When both are 0 the second test still adds a row of 0, so an
// order has at least one payment row.
void MakePays(TOXAOrder &o, const TECOrder &e, const QString &aMrchId)
{
    const double balance = e.discountInfo ? e.discountInfo->balanceDiscountAmount : 0;
    // Adds a row with the common fields and returns it for the caller to finish. The reference is
    // taken after the move into the list and points at the record itself, so it stays valid when
    // the list grows for the next row.
    auto add = [&]() -> TOXAOrderPay & {
        auto p = std::make_unique<TOXAOrderPay>();
        p->Fsoft_id = 0;
        p->Fplat_id = TOxaWMECHelper::PlatId;
        p->Fmrch_id = aMrchId;
        p->Forder_no = QString::number(e.orderNo);
        // The rows carry the time the order was created; the payment time from paymentInfo goes to
        // the head's Fpay_date.
        p->Fpay_date = LocalTime(e.createTime);
        o.FOrderPay.push_back(std::move(p));
        return *o.FOrderPay.back();
    };
    // Amounts are doubles, so a tiny remainder is treated as zero; otherwise a rounding residue
    // would produce a balance row of its own.
    if (balance > 0.000001) {
        TOXAOrderPay &p = add();
        p.Fpay_id = S("-1");
        p.Fpay_code = S("vipbalance");
        p.Fpay_name = S("会员卡余额支付");
        p.Fpay_amt = balance;
    }
    if (e.paymentAmount > 0.00001 || o.FOrderPay.empty()) {
        // Takes the place of a missing paymentInfo, so the lines below need no null test. It must
        // be a named local: pi may refer to it until the row is filled.
        const TECOrderPayInfo none;
        const TECOrderPayInfo &pi = e.paymentInfo ? *e.paymentInfo : none;
        TOXAOrderPay &p = add();
        p.Fpay_id = pi.tradeId;
        p.Fpay_code = pi.paymentType == 1 ? S("onlinepay") : S("linepay");
        p.Fpay_name = pi.paymentTypeName;
        p.Fpay_thirdno = pi.channelTrxNo;
        p.Fpay_amt = e.paymentAmount;
    }
}

// Fills the order head from the details. Discount, payment, buyer and delivery blocks may be
// missing: the first two are replaced by default objects, while the fields of the last two are
// left as the new record has them.
void FillHead(TOXAOrderInfo &h, const TECOrder &e, const QString &aMrchId, const QString &aShopId, TDateTime aNow)
{
    const TTECOrderDiscountInfo noDiscount;
    const TTECOrderDiscountInfo &d = e.discountInfo ? *e.discountInfo : noDiscount;
    const TECOrderPayInfo noPay;
    const TECOrderPayInfo &pi = e.paymentInfo ? *e.paymentInfo : noPay;

    h.Fsoft_id = 0;
    h.Fplat_id = TOxaWMECHelper::PlatId;
    h.Fmrch_id = aMrchId;
    h.Fshop_id = aShopId;
    h.Fstore_id = e.processStoreId;
    h.Forder_no = QString::number(e.orderNo);
    // Without a bizInfo block the order takes type "1".
    h.Forder_type = e.bizInfo ? QString::number(e.bizInfo->bizType) : S("1");
    h.Forder_source = e.channelTypeName;
    h.Forder_status = OrderStatus(e.orderStatus);
    h.Forder_status_desc = e.orderStatusName;
    h.Forder_date = LocalTime(e.createTime);
    h.Fcreate_date = h.Forder_date;
    h.Forder_remark = e.buyerRemark;
    h.Forder_flag = e.flagRank;
    h.Forder_flag_memo = e.flagContent;
    h.Forder_item_amt = e.goodsAmount;
    // The member balance is left out of this sum on purpose of the arithmetic below: it is money
    // paid, not a price cut, and is counted in Fvip_pay_amt and Fpayment_amt. Adding it here would
    // lower the payable amount and also count it as paid.
    h.Forder_discount = d.memberPointsDiscountAmount + d.promotionDiscountAmount + d.couponDiscountAmount +
                        d.merchantDiscountAmount + d.membershipDiscountAmount + d.couponCodeDiscountAmount +
                        e.invoiceTexDiscountAmount;
    h.Fvip_pay_amt = d.balanceDiscountAmount;
    // Two renumberings. Payment type 2 gives 0, 3 gives 2, and anything else 1. Payment status 1
    // gives 2, 2 gives 1, and anything else 0; the numbers 1 and 2 change places, so a raw status
    // must not be stored here unmapped.
    h.Fpay_online = pi.paymentType == 2 ? 0 : pi.paymentType == 3 ? 2 : 1;
    h.Fpay_status = pi.paymentStatus == 1 ? 2 : pi.paymentStatus == 2 ? 1 : 0;
    // A total of 100 with discounts of 10 gives 90 payable. If 30 of it came from the member
    // balance and 60 from another payment, the next line gives 90 paid, the same sum as the rows
    // MakePays builds.
    h.Fpayable_amt = e.totalAmount - h.Forder_discount;
    h.Fpayment_amt = e.paymentAmount + (d.balanceDiscountAmount > 0.000001 ? d.balanceDiscountAmount : 0);
    h.Fpay_date = LocalTime(pi.paymentTime);
    // Must come before the delivery block: a self-pickup order takes its receiver name from the
    // nickname set here. The buyer's wid serves as both customer ids.
    if (e.buyerInfo) {
        h.Fcust_id = QString::number(e.buyerInfo->wid);
        h.Fcust_plat_id = h.Fcust_id;
        h.Fcust_nick = e.buyerInfo->userNickname;
    }
    if (const TECOrderDeliveryDetail *dd = e.deliveryDetail.get()) {
        h.Fdelivery_type = DeliveryType(dd->deliveryType);
        // "0" marks an order with a delivery charge and "1" one without; the small threshold keeps
        // a rounding residue from counting as a charge.
        h.Fdelivery_fee_type = e.deliveryAmount > 0.00001 ? S("0") : S("1");
        h.Fdelivery_fee = e.deliveryAmount;
        // Tests the raw state, because Forder_status has already merged 0, 1 and 2 into 1. A raw
        // state 2 with delivery type 1 gives 1; the same state with self-pickup gives 0.
        h.Fdelivery_status = e.orderStatus == 2 && dd->deliveryType != KSelfPickup ? 1 : 0;
        h.Fdelivery_date = LocalTime(e.deliveryTime);
        // For self-pickup the receiver's address is that of the pickup site, and the telephone is
        // the one given for the pickup.
        if (dd->deliveryType == KSelfPickup && dd->selfPickupDetail) {
            const TECOrderSelfPickupDetail &sp = *dd->selfPickupDetail;
            h.Freceiver_name = h.Fcust_nick;
            h.Freceiver_tel = sp.selfPickupMobile;
            h.Freceiver_prov = sp.selfPickupProvince;
            h.Freceiver_city = sp.selfPickupCity;
            h.Freceiver_area = sp.selfPickupCounty;
            h.Freceiver_addr = sp.selfPickupSiteAddress;
            // The first logistics order supplies the pickup number. The test is needed because
            // front() on an empty list is undefined.
            if (!sp.logisticsOrderList.empty())
                h.Fzt_code = QString::number(sp.logisticsOrderList.front()->deliveryNo);
        }
    }
    h.Fupdate_date = aNow;
}

// Builds one order line. It repeats the order number of the head, which ties the line to its order
// once the records are stored apart. Fsub_price takes the original price and Fsale_price the price
// charged.
std::unique_ptr<TOXAOrderDetail> LineOf(const TECOrderDetail &l, const TECOrder &e, const QString &aMrchId)
{
    auto d = std::make_unique<TOXAOrderDetail>();
    d->Fsoft_id = 0;
    d->Fplat_id = TOxaWMECHelper::PlatId;
    d->Fmrch_id = aMrchId;
    d->Forder_no = QString::number(e.orderNo);
    d->Fspu_id = QString::number(l.goodsId);
    d->Fsku_id = QString::number(l.skuId);
    // Title and variant are joined with a blank, "Tea" and "Red 50g" giving "Tea Red 50g". With no
    // title the variant name stands alone, without a leading blank.
    d->Fsku_name = l.goodsTitle.isEmpty() ? l.skuName : l.goodsTitle + QLatin1Char(' ') + l.skuName;
    d->Fsale_price = l.price;
    d->Fsub_qty = l.skuNum;
    d->Fsub_price = l.originalPrice;
    d->Fsub_amt = l.totalAmount;
    d->Fimg_uri = l.imageUrl;
    return d;
}

} // namespace

// ---- life ------------------------------------------------------------------------------------------

TOxaWMECHelper::TOxaWMECHelper() = default;
TOxaWMECHelper::~TOxaWMECHelper() = default;

// ---- shop, stores, carriers ----------------------------------------------------------------------------

int TOxaWMECHelper::GetExpressList(TOXAExpressList &aList, QString &aErro)
{
    // The list is cleared after the reply has been read, so if Read throws, the caller keeps the
    // rows it had. The other Reply mappings that fill a list here directly follow the same order.
    return Reply(
        Need(aErro), aErro, TFailed::Author, S("获取快递公司信息出错："),
        [](TWMECHelper &c, QString &res) { return c.ECGetExpressInfo(res); },
        [&](const QString &res) {
            TWMRespondECExpCompany reply;
            Read(res, reply);
            aList.Flist.clear();
            for (const auto &co : reply.data)
                AddExpress(aList, PlatId, co->companyCode, co->companyName);
        });
}

int TOxaWMECHelper::GetShopInfo(const QString &aMrchId, QString &aErro)
{
    Q_UNUSED(aMrchId);
    // The mapping is empty: the contents of the reply are dropped, and the caller learns just
    // whether the call succeeded, with the error text if not.
    return Reply(
        Need(aErro), aErro, TFailed::Author, S("获取网店信息出错："),
        [](TWMECHelper &c, QString &res) { return c.ECGetShopInfo(res); }, [](const QString &) {});
}

int TOxaWMECHelper::GetShopStore(const QString &aMrchId, const QString &aShopId, TOXAStoreList &aList, QString &aErro)
{
    // The client is taken before the list is cleared, so without one the caller gets 0 and its old
    // rows stay. The pages then add to the list one after another, and rows of earlier pages
    // remain in it if a later page fails.
    TWMECHelper *c = Need(aErro);
    if (!c)
        return 0;
    aList.Flist.clear();
    // Lives outside the page mapping because the head store block can come with more than one
    // page; the flag keeps it from being listed twice.
    bool headDone = false;
    return Pages(
        aErro, {.FFailText = S("获取店铺门店信息出错：")},
        [c](int aPage, QString &res) { return c->ECGetShopStore(aPage, PageSize, res); },
        [&](int, const QString &res, int &pages) {
            TWMRespondECStoreList reply;
            Read(res, reply);
            const TDateTime now = Now();
            if (!headDone && reply.headStoreInfo) {
                auto s = StoreOf(*reply.headStoreInfo, aMrchId, aShopId, now);
                TBaseHelper::Log(S(" 总店：") + s->Fstore_name + S("[") + QString::number(s->Fstore_id) + S("]"));
                aList.Flist.push_back(std::move(s));
                headDone = true;
            }
            // A reply without a positive total leaves the page count as Pages handed it over,
            // instead of setting it from a zero.
            if (reply.totalCount > 0)
                pages = PageCount(reply.totalCount, PageSize);
            return EachRow(reply.pageList, S("门店"), aErro, [&](const auto &row) {
                auto s = StoreOf(*row, aMrchId, aShopId, now);
                TBaseHelper::Log(S(" 门店：") + s->Fstore_name + S("[") + QString::number(s->Fstore_id) + S("]"));
                aList.Flist.push_back(std::move(s));
            });
        });
}

int TOxaWMECHelper::GetPickupSiteList(const QString &aMrchId, const QString &aShopId, TOXAPickupSiteList &aList,
                                      QString &aErro)
{
    // Pages through the pickup sites as GetShopStore does through the stores: client first, then
    // the clearing, then one mapping call a page.
    TWMECHelper *c = Need(aErro);
    if (!c)
        return 0;
    aList.Flist.clear();
    return Pages(
        aErro, {.FFailText = S("获取门店自提点出错：")},
        [c](int aPage, QString &res) { return c->ECGetPickupSiteList(aPage, PageSize, res); },
        [&](int, const QString &res, int &pages) -> std::optional<int> {
            TWMRespondECPickupSiteList reply;
            Read(res, reply);
            // No sites at all is not an error. An empty optional hands the page back without a
            // result of its own, where a number would be taken as the result of the whole
            // operation.
            if (reply.totalCount <= 0)
                return std::nullopt;
            pages = PageCount(reply.totalCount, PageSize);
            const TDateTime now = Now();
            return EachRow(reply.pageList, S("自提点"), aErro, [&](const auto &row) {
                const TECPickupSite &p = *row;
                auto s = std::make_unique<TOXAPickupSite>();
                s->Fsoft_id = 0;
                s->Fplat_id = PlatId;
                s->Fmrch_id = aMrchId;
                s->Fshop_id = aShopId;
                s->Fsite_id = p.siteId;
                s->Fsite_name = p.siteName;
                s->Fstore_id = p.storeId;
                s->Fbusiness_time = p.businessTimeStr;
                s->Fbusiness_workdate = TJSONHelper::ArrayIntToStr(p.bussinessDay);
                s->Fis_use = p.isUse == 1;
                s->Ftel = p.siteTel;
                s->Fprovince_id = p.provinceCode;
                s->Fprovince_name = p.provinceName;
                s->Fcity_id = p.cityCode;
                s->Fcity_name = p.cityName;
                s->Fdistrict_id = p.areaCode;
                s->Fdistrict_name = p.areaName;
                s->Flocate_detail = p.address;
                s->Flongitude = p.longitude;
                s->Flatitude = p.latitude;
                s->Fcreate_date = now;
                s->Fupdate_date = now;
                TBaseHelper::Log(S(" 门店：") + QString::number(p.storeId) + S("，自提点：[") +
                                 QString::number(p.siteId) + S("]") + p.siteName);
                aList.Flist.push_back(std::move(s));
            });
        });
}

// ---- member types and members ----------------------------------------------------------------------------

int TOxaWMECHelper::GetVipTypeList(TOXAVipTypeList &aList, QString &aErro)
{
    return Reply(
        NeedFresh(aErro), aErro, TFailed::Reply, S("请求会员类型出错："),
        [](TWMECHelper &c, QString &res) { return c.ECVipGetMemberLevel(res); },
        [&](const QString &res) {
            TWMRespondECRankList reply;
            Read(res, reply);
            aList.Flist.clear();
            for (const auto &rank : reply.rankList)
                AddVipType(aList, QString::number(rank->rankId), rank->rankName, rank->discount);
        });
}

int TOxaWMECHelper::VipAdd(TOXAVipInfo *aVipInfo, QString &aErro)
{
    // This kind has no adding of members: the call gives 0 and its text without asking for a
    // client, and leaves the record untouched.
    Q_UNUSED(aVipInfo);
    aErro = S("不支持新增会员");
    return 0;
}

// ---- catalogue ------------------------------------------------------------------------------------------

int TOxaWMECHelper::GetItemCategoryList(const QString &aMrchId, TOXAItemCategoryList &aList, QString &aErro)
{
    // The client is kept in a variable because the mapping needs it again: the first reply holds
    // the top categories alone, and the children of each one take a further call.
    TWMECHelper *c = NeedFresh(aErro);
    return Reply(
        c, aErro, TFailed::Reply, S("请求商品分组出错："),
        [](TWMECHelper &cl, QString &res) { return cl.ECGetCategory1(res); },
        [&](const QString &res) {
            TWMRespondECGoodsCategoryList tops;
            Read(res, tops);
            aList.Flist.clear();
            const TDateTime now = Now();
            auto add = [&](const TECGoodsCategory &aCat, const QString &aPid) {
                AddCategory(aList, PlatId, aMrchId, QString::number(aCat.categoryId), aPid, aCat.title, now);
            };
            for (const auto &top : tops.categoryList) {
                // A top category has an empty parent id and its children carry the top's id. The
                // parent goes in first, so a reader going down the list meets it before its
                // children.
                add(*top, QString());
                // When the call for the children fails, the top stays listed without them and the
                // loop goes on; the text left in sub is not reported.
                QString sub;
                if (!c->ECGetCategory2(top->categoryId, sub))
                    continue;
                TWMRespondECGoodsCategoryList children;
                Read(sub, children);
                for (const auto &child : children.categoryList)
                    add(*child, QString::number(top->categoryId));
            }
        });
}

int TOxaWMECHelper::GetItemClassifyList(const QString &aMrchId, const QString &aShopId, TOXAItemClassifyList &aList,
                                        QString &aErro)
{
    return Reply(
        NeedFresh(aErro), aErro, TFailed::Reply, S("请求商品分组出错："),
        [](TWMECHelper &c, QString &res) { return c.ECGetClassify(0, res); },
        [&](const QString &res) {
            TWMRespondPageECClassify reply;
            Read(res, reply);
            aList.Flist.clear();
            const TDateTime now = Now();
            auto add = [&](qint64 aId, const QString &aPid, const QString &aTitle, int aLevel) {
                AddClassify(aList, PlatId, aMrchId, aShopId, QString::number(aId), aPid, aTitle, aLevel, now);
            };
            // Both levels of groups come nested in the one reply, so no further call is needed,
            // unlike the categories. Children are read one level deep.
            for (const auto &g : reply.goodsClassifyList) {
                add(g->classifyId, QString(), g->title, g->level);
                for (const auto &child : g->childrenClassify)
                    add(child->classifyId, QString::number(g->classifyId), child->title, child->level);
            }
        });
}

int TOxaWMECHelper::GetItemList(const QString &aMrchId, const QString &aShopId, TOXAItemList &aList, QString &aErro)
{
    // Lists goods as flat rows: one for the goods, then one for each of its variants, so goods
    // with two variants give three rows. The rows are added to whatever aList already holds; it is
    // not cleared here.
    TWMECHelper *c = Need(aErro);
    if (!c)
        return 0;
    return Pages(
        aErro, {.FNoRows = TNoRows::Whole, .FFailText = S("获取商品信息出错：")},
        [c](int aPage, QString &res) { return c->ECGetSpuList(aPage, PageSize, res); },
        [&](int, QString &res, int &pages) -> std::optional<int> {
            // Renames the member in the raw text before it is read, so the reply class sees it as
            // "value". The match needs the colon directly after the quoted name; it must run
            // before Read to have an effect.
            res.replace(S("\"val\":"), S("\"value\":"));
            TWMRespondECGoodsList reply;
            Read(res, reply);
            pages = PageCount(reply.totalCount, PageSize);
            // A goods row reads its detail with a call of its own, which may end the page or the pull.
            for (size_t i = 0; i < reply.pageList.size(); ++i) {
                const TECGoodsInfo &g = *reply.pageList[i];
                try {
                    const TDateTime now = Now();
                    // The goods row and its variant rows share these fields; building them in one
                    // place keeps the variants tied to the goods by the same Fspu_id.
                    auto base = [&]() {
                        auto it = std::make_unique<TOXAItem>();
                        it->Fplat_id = PlatId;
                        it->Fmrch_id = aMrchId;
                        it->Fshop_id = aShopId;
                        it->Fspu_id = g.goodsId;
                        it->Fspu_name = g.title;
                        it->Flast_down_date = now;
                        return it;
                    };
                    auto spu = base();
                    // A provisional code: it is replaced by outerGoodsCode once the detail is
                    // read, and stays when the detail brings no goods.
                    spu->Fspu_code = g.goodsId;
                    AsSpuRow(*spu, g.avaliableStockNum, g.minPrice);
                    // Taken before the move, which leaves spu empty. The record itself does not
                    // move, so the reference remains good while variant rows are added behind it.
                    TOXAItem &spuRow = *spu;
                    aList.Flist.push_back(std::move(spu));

                    QString det;
                    // The detail call has three outcomes. A negative result ends the whole pull
                    // with that number. 0 leaves the row loop, so the remaining rows of this page
                    // are passed over and the page ends without a result of its own. Otherwise the
                    // detail is read. In the first two cases the goods row added above stays in
                    // the list, with aErro set to the reply text.
                    const int dr = c->ECGetSpuDetail(g.goodsId, det);
                    if (dr < 0) {
                        aErro = det;
                        return dr;
                    }
                    if (dr == 0) {
                        aErro = det;
                        break;
                    }
                    TWMRespondECGoodsDetail detail;
                    Read(det, detail);
                    if (!detail.goods)
                        continue;
                    const TECGoodsDetail &gd = *detail.goods;
                    QStringList cats, groups;
                    for (const auto &cat : gd.categoryList)
                        cats.append(QString::number(cat->categoryId));
                    // Collects each chosen group followed by its first child, if it has one. Group
                    // 7 with children 71 and 72 adds 7 and 71, which joined give "7,71".
                    for (const auto &cl : gd.selectedClassifyList) {
                        groups.append(QString::number(cl->classifyId));
                        if (!cl->childrenClassify.empty())
                            groups.append(QString::number(cl->childrenClassify.front()->classifyId));
                    }
                    const QString catText = cats.join(QLatin1Char(','));
                    const QString groupText = groups.join(QLatin1Char(','));
                    spuRow.Fspu_code = gd.outerGoodsCode;
                    spuRow.Fsku_code = gd.outerGoodsCode;
                    spuRow.Fcategory_id = catText;
                    spuRow.Fclassify_ids = groupText;
                    // One row a variant, marked by Fsku_flag 1, with its own stock and price;
                    // code, categories and groups are repeated from the goods so that a row can be
                    // read without its parent.
                    for (const auto &sku : gd.skuList) {
                        auto row = base();
                        row->Fspu_code = gd.outerGoodsCode;
                        row->Fsku_flag = 1;
                        row->Fsku_id = sku->skuId;
                        row->Fsku_code = sku->outerSkuCode;
                        row->Fsku_name = sku->productTitle;
                        row->Fcategory_id = catText;
                        row->Fclassify_ids = groupText;
                        row->Fsku_stock_qty = sku->availableStockNum;
                        row->Fsale_price = sku->salePrice;
                        aList.Flist.push_back(std::move(row));
                    }
                } catch (const std::exception &e) {
                    // A row that cannot be read ends the pull with 0 and a text naming the row by
                    // its index; rows added before it stay in the list.
                    aErro = RowFailText(i, S("商品"), e);
                    return 0;
                }
            }
            return std::nullopt;
        });
}

int TOxaWMECHelper::AddItem(const QString &aSubno, const QString &aName, const QString &aCategoryId,
                            const QString &aClassifyId, const QString &aBarcode, const QString &aUnit,
                            const QString &aSpec, const QString &aImgUri, double aPrice, double aInPrice,
                            double aSalePrice, double aStockQty, const QString &aRemark, QString &aSpuId,
                            QString &aSkuId, QString &aErro)
{
    // Barcode, unit and specification are not sent. The two ids pass through ToInt64, so text that
    // is no number goes out as 0. The client receives aSpuId, aSkuId and aErro by name and its
    // result is returned directly, without the wrapping that Reply or Call would give.
    Q_UNUSED(aBarcode);
    Q_UNUSED(aUnit);
    Q_UNUSED(aSpec);
    TWMECHelper *c = Need(aErro);
    if (!c)
        return 0;
    return c->ECAddGoods(aSubno, aName, ToInt64(aCategoryId), ToInt64(aClassifyId), aImgUri, aRemark, aPrice, aInPrice,
                         aSalePrice, aStockQty, 0, 0, 1, aSpuId, aSkuId, aErro);
}

int TOxaWMECHelper::UpdateSkuStock(const QString &aGoodsKey, const QStringList &aSkuStockList, qint64 aStoreId,
                                   QString &aErro)
{
    // For this kind the facade passes the goods id as aGoodsKey, not the goods code. An empty
    // client ends the call before anything is sent.
    TWMECHelper *c = Need(aErro);
    if (!c)
        return 0;
    return c->ECUpdateSkuStock(aGoodsKey, aSkuStockList, aStoreId, aErro);
}

// ---- orders ----------------------------------------------------------------------------------------------

int TOxaWMECHelper::OrderPull(TOxaOrderPull &aPull, TOXAOrderList &aPage, QString &aErro)
{
    TWMECHelper *c = Need(aErro);
    if (!c)
        return 0;
    // aPage holds the orders of this one page and starts empty, while aPull carries the state from
    // page to page. A caller must therefore store the page before it asks for the next.
    aPage.Flist.clear();
    TPageGuard &guard = aPull.FGuard;
    aPull.FChangeKey = S("updateTime");
    // A failure inside gives 0 here, -1 in the shop kind: callers test only for 1, so both stay as they were.
    return NextPage<TJSONValue>(
        aPull.FCursor, aErro,
        {.FNoRows = TNoRows::Refused, .FFailText = S("下载微盟智慧零售订单出错："), .FGuard = &guard},
        [&](int aPageNo, TJSONValue &data, QString &res) {
            return c->ECOrdGetUpdateList(aPull.FUpStart, aPull.FUpEnd, aPageNo, PageSize, data, res);
        },
        [&](int aPageNo, const TJSONValue &data, int &pages) -> std::optional<int> {
            // Of a listed order only its number counts: the order is read from its details.
            TWMRespondPage2 reply;
            Read(data, reply);
            const TJSONValue rows = PageRows(data, S("pageList"));
            // Stands before guard.Check on purpose of order: an empty page asked for past the told
            // end is a normal close and must not be measured against the counts.
            if (aPull.PastTold(aPageNo) && rows.Count() == 0)
                return std::nullopt; // asked after a full last page: the list ends here
            pages = guard.Check(aPageNo, reply.pageNum, reply.totalCount, reply.pageSize, rows.Count());
            // Returns success before a single row is read, so the page handed back has no orders
            // in it.
            if (aPull.OverOnePage(aPageNo, pages, rows.Count()))
                return 1;
            // Remembered so that PagesAfter can be told below whether this page listed an order
            // the pull had not listed before.
            const qsizetype before = aPull.FListed.size();
            const std::optional<int> end = EachOrderRow(
                aPull, aPageNo, rows, S("orderNo"), true,
                [&](const TJSONValue &aRow, const QString &aNo) -> std::optional<int> {
                    // Listed as it was stored: its details are those stored.
                    const quint64 mark = RowMark(aRow);
                    if (StoredAsListed(aPull, aNo, mark))
                        return std::nullopt;
                    QString why;
                    TJSONValue detail;
                    // DetailOrder's three results part here. 0 means the details cannot be read,
                    // and the throw sets this order apart so that the other rows go on. 1 means
                    // the order is now the last one in aPage. A negative result means the details
                    // could not be fetched, and it ends the page with the order's number kept in
                    // FFailedOrderNo.
                    const int dr = DetailOrder(*c, aNo.toLongLong(), aPull.FMrchId, aPull.FShopId, aPage, why, &detail);
                    if (dr == 0)
                        throw TFail(why); // its details do not read: kept apart
                    if (dr == 1) {
                        // Details behind their row: stored unmarked, read again when listed.
                        aPage.Flist.back()->FRowMark = DetailAsListed(aRow, detail) ? mark : 0;
                        return std::nullopt;
                    }
                    // An order left out here would be lost: the next pull starts after this window.
                    aPull.FFailedOrderNo = aNo;
                    aErro = why;
                    return dr;
                });
            // Recomputed after the rows have been read, since it depends on whether FListed grew;
            // the value from guard.Check alone would not show that.
            pages = aPull.PagesAfter(aPageNo, pages, rows.Count(), aPull.FListed.size() > before);
            return end;
        });
}

int TOxaWMECHelper::DetailOrder(TWMECHelper &aClient, qint64 aOrderNo, const QString &aMrchId, const QString &aShopId,
                                TOXAOrderList &aList, QString &aErro, TJSONValue *aDetail)
{
    // Fetches one order and appends it to aList. It gives 1 when the order was added, 0 when the
    // details came but could not be used, and a negative number when the call itself failed.
    // OrderPull relies on the difference between 0 and negative.
    QString det;
    TJSONValue detail;
    const int dr = aClient.ECOrdGetOrder(aOrderNo, detail, det);
    // Copied before the result is tested, so a caller that asked for the details receives them on
    // failure too.
    if (aDetail)
        *aDetail = detail;
    if (dr != 1) {
        TBaseHelper::Log(S("查询订单详情出错：") + det);
        CheckRespondAuthor(det, aErro);
        // A plain 0 from the client becomes -1, because 0 from this method means unreadable
        // details; a negative result such as -2 is passed on as it is.
        return dr < 0 ? dr : -1;
    }
    // The order is built on its own and joins aList after the last line is mapped. An exception
    // halfway discards it, so the list does not receive a partly filled order.
    auto o = std::make_unique<TOXAOrder>();
    try {
        TECOrder e;
        Read(detail, e);
        // Never stored under a number the details do not have.
        if (e.orderNo != aOrderNo)
            throw TFail(S("返回的订单号不符：") + (e.orderNo ? QString::number(e.orderNo) : S("无订单号")));
        TBaseHelper::Log(S(" 订单：") + QString::number(e.orderNo));
        MakePays(*o, e, aMrchId);
        FillHead(o->FOrder, e, aMrchId, aShopId, Now());
        for (const auto &line : e.itemList)
            o->FOrderDetail.push_back(LineOf(*line, e, aMrchId));
    } catch (const std::exception &ex) {
        aErro = S("查询订单详情后解析出错：") + TextOf(ex);
        TBaseHelper::Log(aErro);
        return 0;
    }
    aList.Flist.push_back(std::move(o));
    return 1;
}

int TOxaWMECHelper::OrderGet(const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                             TOXAOrderList &aList, QString &aErro)
{
    TWMECHelper *c = Need(aErro);
    if (!c)
        return 0;
    // Text that is no number is refused before a request is made, with the text repeated in the
    // error.
    bool isNumber = false;
    const qint64 no = aOrderNo.toLongLong(&isNumber);
    if (!isNumber) {
        aErro = S("订单号有误：") + aOrderNo;
        return 0;
    }
    // A single order has no other rows to protect, so the 0 and the negative results of
    // DetailOrder both count as failure here; the reason is already in aErro.
    return Call(c, aErro, S("下载微盟智慧零售订单出错："),
                [&](TWMECHelper &cl) { return DetailOrder(cl, no, aMrchId, aShopId, aList, aErro) == 1; });
}

int TOxaWMECHelper::RefundOrderPull(TOxaRefundPull &aPull, TOXARefundOrderList &aPage, QString &aErro)
{
    // Works through pages like OrderPull, but a refund is read straight from its list row, with no
    // detail call and no mark.
    TWMECHelper *c = Need(aErro);
    if (!c)
        return 0;
    aPage.Flist.clear();
    TPageGuard &guard = aPull.FGuard;
    return NextPage<TJSONValue>(
        aPull.FCursor, aErro,
        {.FNoRows = TNoRows::Refused, .FFailText = S("下载微盟智慧零售维权单出错："), .FGuard = &guard},
        [&](int aPageNo, TJSONValue &data, QString &res) {
            return c->ECRightsOrderList(aPull.FUpStart, aPull.FUpEnd, aPageNo, PageSize, data, res);
        },
        [&](int aPageNo, const TJSONValue &data, int &pages) -> std::optional<int> {
            // The page's counts, then each refund by itself: one refund's bad member holds back no other.
            TWMRespondPage2 reply;
            Read(data, reply);
            const TJSONValue rows = PageRows(data, S("pageList"));
            pages = guard.Check(aPageNo, reply.pageNum, reply.totalCount, reply.pageSize, rows.Count());
            EachRefundRow(aPull, aPageNo, rows, S("id"), S("orderNo"), true,
                          [&](const TJSONValue &aRow, const QString &) {
                              TECRefundOrderDetail e;
                              Read(aRow, e);
                              // Filled completely before it is added at the end, so a row whose
                              // reading throws leaves no partial refund in the page.
                              auto d = std::make_unique<TOXARefundOrderDetail>();
                              d->Fsoft_id = 0;
                              d->Fplat_id = PlatId;
                              d->Fmrch_id = aPull.FMrchId;
                              d->Fshop_id = aPull.FShopId;
                              d->Fstore_id = e.processStoreId;
                              d->Forder_no = QString::number(e.orderNo);
                              d->Frefund_no = QString::number(e.id);
                              d->Frefund_type = QString::number(e.rightsType);
                              // State 10 is folded into 4; other states pass unchanged.
                              d->Frefund_status = e.rightsStatus == 10 ? 4 : e.rightsStatus;
                              d->Frefund_status_desc = e.rightsStatusName;
                              d->Frefund_apply_date = LocalTime(e.createTime);
                              d->Frefund_date = LocalTime(e.paymentTime);
                              d->Frefund_amt = e.refundAmount;
                              d->Frefund_reason = e.flagContent;
                              TBaseHelper::Log(S("维权订单：") + d->Forder_no);
                              aPage.Flist.push_back(std::move(d));
                          });
            return std::nullopt;
        });
}

int TOxaWMECHelper::OrderDelivery(const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery,
                                  const QString &aCarrierCode, const QString &aCarrierName, const QString &aExpressNo,
                                  const QString &aRemark, const QString &aSender, const QString &aSenderTel,
                                  const QString &aSenderAddress, QString &aErro)
{
    // The custom-delivery flag and the sender's name, telephone and address are accepted for the
    // common interface but not sent.
    Q_UNUSED(aNeedCustomDelivery);
    Q_UNUSED(aSender);
    Q_UNUSED(aSenderTel);
    Q_UNUSED(aSenderAddress);
    return Reply(
        Need(aErro), aErro, TFailed::Author, QString(),
        [&](TWMECHelper &c, QString &res) {
            return c.ECOrdDelivery(aOrderNo, aNeedDelivery, aCarrierCode, aCarrierName, aExpressNo, aRemark, res);
        },
        [](const QString &) {});
}

int TOxaWMECHelper::OrderSelffetch(const QString &aOrderNo, const QString &aFetchNo, const QString &aShopId,
                                   const QString &aSiteId, const QString &aSiteName, QString &aErro)
{
    // Call suits operations whose answer is success or failure: there is no reply to map, and the
    // client writes its text directly into aErro.
    return Call(NeedFresh(aErro), aErro, S("订单提货请求出错："), [&](TWMECHelper &c) {
        return c.ECOrdSelfFetch(aOrderNo, aFetchNo, aShopId, aSiteId, aSiteName, aErro);
    });
}

// ---- member and coupon operations ---------------------------------------------------------------------------

int TOxaWMECHelper::GetVipList(const QString &aCardNo, const QString &aMobileNo, const QString &aName, int aPageIndex,
                               int aPageSize, TOXAVipList &aList, QString &aErro)
{
    // The name is not used as a filter. A mobile number without a card number returns 0 before any
    // request, leaving aErro and the list as they were.
    Q_UNUSED(aName);
    // The platform's member list cannot search by mobile number.
    if (aCardNo.isEmpty() && !aMobileNo.isEmpty())
        return 0;
    // The caller counts pages from 1 and this request from 0: page 1 goes out as 0, and 0 or less
    // also as 0. The flow requests below count from 1, so the two must not share this conversion.
    return Reply(
        NeedFresh(aErro), aErro, TFailed::Reply, QString(),
        [&](TWMECHelper &c, QString &res) { return c.ECVipGetMemberList(std::max(aPageIndex - 1, 0), aPageSize, res); },
        [&](const QString &res) {
            TWMRespondECVipList reply;
            Read(res, reply);
            aList.Flist.clear();
            for (const auto &item : reply.items) {
                // Members without a rank or a telephone are left out. A page can therefore hold
                // fewer rows than asked for, and a short page does not prove that it is the last.
                if (item->rankId.isEmpty() || item->phone.isEmpty())
                    continue;
                auto v = std::make_unique<TOXAVipInfo>();
                FillVip(*v, *item);
                aList.Flist.push_back(std::move(v));
            }
        });
}

int TOxaWMECHelper::GetVipInfo(const QString &aCardNo, const QString &aMobileNo, TOXAVipInfo *aVipInfo, QString &aErro)
{
    // NeedObject turns a null record into a missing client with its own text, so the mapping below
    // can use aVipInfo without testing it.
    return Reply(
        NeedObject(NeedFresh(aErro), aVipInfo, S("待查询会员对象为空"), aErro), aErro, TFailed::Reply,
        S("请求会员信息出错："),
        [&](TWMECHelper &cl, QString &res) {
            // Asks by card number first and by mobile number when that fails. Both calls write to
            // res, so the mapping, or the error text, sees the reply of the call that ran last.
            return cl.ECVipGetMemberInfo(QString(), aCardNo, QString(), res) ||
                   cl.ECVipGetMemberInfo(QString(), QString(), aMobileNo, res);
        },
        [&](const QString &res) {
            TECVipItem item;
            Read(res, item);
            FillVip(*aVipInfo, item);
            // A birthday may come as a time stamp or as a date. Text that is a whole number of
            // more than 6 characters is taken as a stamp and turned into local text; "1990-05-01"
            // is no number and "199005" is too short, so both stay as FillVip copied them.
            const QString birthday = item.birthday.trimmed();
            bool isNumber = false;
            const qint64 stamp = birthday.toLongLong(&isNumber);
            if (isNumber && birthday.size() > 6)
                aVipInfo->Fbirthday = LocalText(stamp);
        });
}

int TOxaWMECHelper::VipModify(TOXAVipInfo *aVipInfo, QString &aErro)
{
    // The null test must come through NeedObject first, because the call reads the record's
    // fields. SexNumber turns the sex text back into a number, the reverse of what FillVip does.
    return Call(NeedObject(NeedFresh(aErro), aVipInfo, S("待上传会员对象为空"), aErro), aErro, S("修改会员请求出错："),
                [&](TWMECHelper &cl) {
                    return cl.ECVipModify(QString(), aVipInfo->Fmobile, aVipInfo->Fvip_name, SexNumber(aVipInfo->Fsex),
                                          DateArg(aVipInfo->Fbirthday, Now()), aVipInfo->Faddress, aErro);
                });
}

int TOxaWMECHelper::VipFrozen(const QString &aCardNo, QString &aErro)
{
    // Freezing and unfreezing are one client call; the flag is true here and false in VipUnfrozen.
    return Call(NeedFresh(aErro), aErro, S("会员冻结请求出错："),
                [&](TWMECHelper &c) { return c.ECVipFrozen(aCardNo, true, aErro); });
}

int TOxaWMECHelper::VipUnfrozen(const QString &aCardNo, QString &aErro)
{
    return Call(NeedFresh(aErro), aErro, S("会员解冻请求出错："),
                [&](TWMECHelper &c) { return c.ECVipFrozen(aCardNo, false, aErro); });
}

int TOxaWMECHelper::VipRecharge(const QString &aCardNo, const QString &aFlowNo, double aAmount, const QString &aOperId,
                                const QString &aRemark, QString &aErro)
{
    return Call(NeedFresh(aErro), aErro, S("会员充值请求出错："),
                [&](TWMECHelper &c) { return c.ECVipRecharge(aCardNo, aFlowNo, aAmount, aOperId, aRemark, aErro); });
}

int TOxaWMECHelper::VipConsume(const QString &aCardNo, const QString &aFlowNo, double aTotalAmt, double aRealAmt,
                               double aBalanceAmt, int aIsPoint, double aPointAmt, double aCashAmt,
                               double aReturnCashAmt, int aDiscount, const QString &aOperId, const QString &aRemark,
                               QString &aErro)
{
    // Of the amounts, aBalanceAmt alone is sent: this kind books the part taken from the member's
    // balance, and the total, point, cash and discount figures have no effect.
    Q_UNUSED(aTotalAmt);
    Q_UNUSED(aRealAmt);
    Q_UNUSED(aIsPoint);
    Q_UNUSED(aPointAmt);
    Q_UNUSED(aCashAmt);
    Q_UNUSED(aReturnCashAmt);
    Q_UNUSED(aDiscount);
    return Call(NeedFresh(aErro), aErro, QString(),
                [&](TWMECHelper &c) { return c.ECVipConsume(aCardNo, aFlowNo, aBalanceAmt, aOperId, aRemark, aErro); });
}

int TOxaWMECHelper::VipIntegral(const QString &aCardNo, const QString &aFlowNo, int aIntegral, const QString &aOperId,
                                const QString &aRemark, QString &aErro)
{
    // The sign chooses the call: 50 goes to the increase and -50 to the decrease, where it is
    // passed with its minus sign. A 0 also takes the decrease.
    return Call(NeedFresh(aErro), aErro, S("会员积分请求出错："), [&](TWMECHelper &c) {
        return aIntegral > 0 ? c.ECVipIntegralInc(aCardNo, aFlowNo, aIntegral, aOperId, aRemark, aErro)
                             : c.ECVipIntegralDec(aCardNo, aFlowNo, aIntegral, aOperId, aRemark, aErro);
    });
}

namespace {

using TECFlowCall = bool (TWMECHelper::*)(const QString &, TDateTime, TDateTime, int, int, QString &);

// The member flows differ only in the call, the reply and the record: the call of one page of
// aSize rows, and one record per item with the list's page header from the total.
auto FlowCall(TECFlowCall aCall, const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
              int aPageIndex, int aSize, TDateTime aNow)
{
    // Captures copies, because the lambda runs after this function has returned and references to
    // its parameters could no longer be relied on. A page below 1 is sent as 1, and both dates are
    // worked out against the same aNow.
    return [=](TWMECHelper &c, QString &res) {
        return (c.*aCall)(aCardNo, DateArg(aDateFrom, aNow), DateArg(aDateTo, aNow), std::max(aPageIndex, 1), aSize,
                          res);
    };
}

template<class TReply, class TList, class F>
auto FlowMap(TList &aList, int aSize, F aFill)
{
    // The list is held by reference and must outlive the lambda, which it does while Reply runs;
    // size and fill function are copied.
    return [&aList, aSize, aFill](const QString &res) {
        TReply reply;
        // The reply is read first, because the header below comes from its total. The page size
        // recorded is the one used in the request, so the page count fits the pages the caller can
        // ask for.
        ReadItems(res, reply, aList, aFill);
        aList.Fdata_count = reply.totalCount;
        aList.Fpage_size = aSize;
        aList.Fpage_count = PageCount(reply.totalCount, aSize);
    };
}

// A balance record, recharge or consumption alike.
template<class T>
void FillMoney(T &r, const TECVipMoneyRecord &m)
{
    // The amount is copied with whatever sign it has; the change time becomes local text. T needs
    // nothing but these four fields, so one function fills both kinds of record.
    r.Famount = m.changeMoney;
    r.Fmemo = m.changeReason;
    r.Foper_id = m.operatorName;
    r.Foper_date = LocalText(m.changeTime);
}

} // namespace

int TOxaWMECHelper::VipRechargeFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                    int aPageIndex, int aPageSize, TOXAVipRechargeList &aList, QString &aErro)
{
    // Raised to at least 1, so a size of 0 neither goes out in the request nor reaches PageCount.
    // The same value must go to FlowCall and FlowMap, or the header would describe other pages
    // than those fetched.
    const int size = std::max(aPageSize, 1);
    return Reply(Need(aErro), aErro, TFailed::Reply, S("会员充值记录请求出错："),
                 FlowCall(&TWMECHelper::ECVipRechargeFlow, aCardNo, aDateFrom, aDateTo, aPageIndex, size, Now()),
                 FlowMap<TWMRespondECVipMoneyList>(aList, size, FillMoney<TOXAVipRecharge>));
}

int TOxaWMECHelper::VipConsumeFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                   int aPageIndex, int aPageSize, TOXAVipConsumeList &aList, QString &aErro)
{
    // The same path as VipRechargeFlow with another client method and record type; the reply class
    // is shared.
    const int size = std::max(aPageSize, 1);
    return Reply(Need(aErro), aErro, TFailed::Reply, S("会员消费记录请求出错："),
                 FlowCall(&TWMECHelper::ECVipConsumeFlow, aCardNo, aDateFrom, aDateTo, aPageIndex, size, Now()),
                 FlowMap<TWMRespondECVipMoneyList>(aList, size, FillMoney<TOXAVipConsume>));
}

int TOxaWMECHelper::VipIntegralFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                    int aPageIndex, int aPageSize, TOXAVipIntegralList &aList, QString &aErro)
{
    const int size = std::max(aPageSize, 1);
    // Point records have a reply class and field names of their own, so this flow brings its own
    // fill function instead of FillMoney.
    return Reply(Need(aErro), aErro, TFailed::Reply, S("会员积分记录请求出错："),
                 FlowCall(&TWMECHelper::ECVipIntegralFlow, aCardNo, aDateFrom, aDateTo, aPageIndex, size, Now()),
                 FlowMap<TWMRespondECVipPointList>(aList, size, [](TOXAVipIntegral &r, const TECVipPointRecord &p) {
                     r.Fpoint = p.pointChange;
                     r.Fmemo = p.changeReason;
                     r.Foper_id = p.operator_;
                     r.Foper_date = LocalText(p.changeTime);
                 }));
}

int TOxaWMECHelper::CouponCodeGet(const QString &aCouponNo, TOXACoupon &aCoupon, QString &aErro)
{
    // The mapping takes the reply text as changeable, since it renames a member in it before
    // reading.
    return Reply(
        NeedFresh(aErro), aErro, TFailed::Reply, S("消费券查询出错："),
        [&](TWMECHelper &c, QString &res) { return c.ECCouponCodeGet(aCouponNo, res); },
        [&](QString &res) {
            // "type" is a reserved word of the original reader; the member bears another name.
            res.replace(S("\"type\""), S("\"t_type_t\""));
            TECCouponInfo info;
            Read(res, info);
            aCoupon.Fcode = info.code;
            aCoupon.Ftitle = info.name;
            aCoupon.Fctype = info.t_type_t;
            aCoupon.Fminamt = info.cashTicketCondition;
            aCoupon.Fgoodsrange = info.acceptGoodsType;
            aCoupon.Fvalue = info.cashTicketAmt;
            // The discount is scaled down by ten, 80 giving 8; a value near zero is stored as
            // exactly 0.
            aCoupon.Fdiscount = info.discount > 0.00001 ? info.discount / 10 : 0;
            // Status 1 gives 0, 2 gives 1 and 7 gives 2. Every other status falls to 3, so a new
            // platform status lands there too until it is given a case.
            aCoupon.Fstatus = info.status == 1 ? 0 : info.status == 2 ? 1 : info.status == 7 ? 2 : 3;
            aCoupon.Fremark = info.useRemark;
            aCoupon.Fbegindate = LocalText(info.startDate);
            aCoupon.Fexpirydate = LocalText(info.expDate);
            aCoupon.Fconsumedate = LocalText(info.consumeDate);
        });
}

int TOxaWMECHelper::CouponCodeUse(const QString &aCouponNo, const QString &aOperId, QString &aErro)
{
    // Redeems the coupon in one request. CouponCodeGet is not called first, so a caller that wants
    // to show the coupon or test its status must do that beforehand.
    return Call(NeedFresh(aErro), aErro, S("优惠券核销出错："),
                [&](TWMECHelper &c) { return c.ECCouponCodeUse(aCouponNo, aOperId, aErro); });
}

} // namespace vantora
