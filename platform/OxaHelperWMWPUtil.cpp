/*
 * Puts the shared adapter contract on top of a TWMWPHelper client and turns its replies into
 * neutral TOXA objects. Most methods obtain the client through Need and hand it, or its calls, to
 * Reply, Pages or NextPage, with one lambda that sends the request and another that reads the text
 * and fills the caller's list. The converters in the first unnamed namespace do the field mapping
 * and take no part in requests. Order and refund pulls keep their progress in the pull object the
 * caller passes in, so one pull needs the same object for each page. Using a coupon code first
 * runs the whole coupon search, because the request needs values found there.
 */
#include "platform/OxaHelperWMWPUtil.h"

#include "foundation/KvHelperUtil.h"
#include "foundation/KvLibUtil.h"
#include "platform/WMRespondUtil.h"

#include <cmath>
#include <exception>
#include <limits>

namespace vantora {

using namespace oxa;

namespace {

// Accepts string literals only, since QStringLiteral builds the text at compile time; a QString
// variable has to be joined on with + outside the macro.
#define S(x) QStringLiteral(x)

// Text form of both window bounds that OrderPull sends; the refund pull passes its bounds as dates
// and does not use it.
const QString KStamp = S("yyyy-MM-dd HH:mm:ss");

// A store's platform id; 0 is the head store's key, so an id that does not read as a positive
// 64-bit number is refused rather than taken as the head store.
qint64 StoreId(const QString &aShopId)
{
    bool ok = false;
    const qint64 v = aShopId.trimmed().toLongLong(&ok);
    // toLongLong clears ok for empty text, trailing letters and overflow, so "", "12a", "0" and
    // "-5" all throw, while " 42 " gives 42. The message quotes the id as received, blanks
    // included.
    if (!ok || v <= 0)
        throw TFail(S("门店编号无效：") + aShopId);
    return v;
}

// The store of an order: 0 (the head store) when the order names none.
qint64 OrderStoreId(const QString &aShopId)
{
    bool ok = false;
    const qint64 v = aShopId.trimmed().toLongLong(&ok);
    // Nothing is thrown here, in contrast to StoreId: text that does not read also lands on 0, so
    // an odd store id does not cost the order. "17" gives 17, "" and "abc" give 0.
    return ok ? v : 0;
}

// Builds the head store from fixed values, without a request. Fstore_id is not assigned here and
// keeps what the TOXAStore constructor gives it. The caller owns the result.
std::unique_ptr<TOXAStore> HeadStore(const QString &aMrchId, const QString &aShopId, const TShop *aShop, TDateTime aNow)
{
    auto s = std::make_unique<TOXAStore>();
    s->Fplat_id = TOxaWMWPHelper::PlatId;
    s->Fmrch_id = aMrchId;
    s->Fshop_id = aShopId;
    s->Fstore_name = S("总店");
    s->Fstore_type = 1;
    s->Fbusiness_time = S("00:00-23:59");
    s->Fbusiness_workdate = S("1,2,3,4,5,6,7");
    s->Fis_onbusiness = s->Fis_payonline = s->Fis_payoffline = true;
    s->Fis_recommend = true;
    // aShop may be null; telephone and address then stay as constructed.
    if (aShop) {
        s->Ftel = aShop->shop_phpne;
        s->Flocate_detail = aShop->shop_address;
    }
    // Region ids are text in the neutral store, so "no region" is the text "0" here, the same form
    // StoreOf gets by turning a numeric 0 into text.
    s->Fprovince_id = s->Fcity_id = s->Fdistrict_id = S("0");
    s->Fcreate_date = s->Fupdate_date = aNow;
    return s;
}

std::unique_ptr<TOXAStore> StoreOf(const TShopInfo &i, const QString &aMrchId, const QString &aShopId, TDateTime aNow)
{
    auto s = std::make_unique<TOXAStore>();
    s->Fplat_id = TOxaWMWPHelper::PlatId;
    s->Fmrch_id = aMrchId;
    s->Fshop_id = aShopId;
    // Throws when the id is not a positive number, so no store built here can carry the head
    // store's key 0. The half-built object is freed by its unique_ptr.
    s->Fstore_id = StoreId(i.shop_id);
    s->Fstore_acct = i.shop_account;
    s->Fstore_pwd = i.shop_password;
    s->Fstore_name = i.shop_name;
    s->Fstore_type = i.shop_store;
    s->Fbusiness_time = i.business_time;
    s->Fbusiness_workdate = i.business_workdate;
    s->Fis_onbusiness = i.is_onbusiness;
    s->Fis_payonline = i.is_payonline;
    s->Fis_payoffline = i.is_payoffline;
    s->Fis_onlyservice = i.is_onlyservice;
    s->Fis_recommend = i.is_recommend;
    s->Ftel = i.tel;
    s->Fprovince_id = QString::number(i.province_id);
    s->Fcity_id = QString::number(i.city_id);
    s->Fdistrict_id = QString::number(i.district_id);
    s->Fprovince_name = i.province_name;
    s->Fcity_name = i.city_name;
    s->Fdistrict_name = i.district_name;
    s->Flocate_detail = i.locate_detail;
    s->Flongitude = i.longitude;
    s->Flatitude = i.latitude;
    // Both dates arrive as text and go through DateArg with the same aNow, which GetShopStore
    // takes once per page.
    s->Fcreate_date = DateArg(i.create_date, aNow);
    s->Fupdate_date = DateArg(i.update_date, aNow);
    return s;
}

std::unique_ptr<TOXAPickupSite> SiteOf(const TWPPickupSite &p, const QString &aMrchId, const QString &aShopId)
{
    auto s = std::make_unique<TOXAPickupSite>();
    s->Fplat_id = TOxaWMWPHelper::PlatId;
    s->Fmrch_id = aMrchId;
    s->Fshop_id = aShopId;
    s->Fsite_id = p.zt_id;
    s->Fsite_name = p.name;
    s->Fbusiness_time = p.shop_time;
    // Status 1 alone marks the site as usable; each other value gives false.
    s->Fis_use = p.status == 1;
    s->Ftel = p.telephone;
    s->Fprovince_id = QString::number(p.provice_id);
    s->Fprovince_name = p.provice_name;
    s->Fcity_id = QString::number(p.city_id);
    s->Fcity_name = p.city_name;
    s->Fdistrict_id = QString::number(p.area_id);
    s->Fdistrict_name = p.area_name;
    s->Flocate_detail = p.address_detail;
    s->Flongitude = p.longitude;
    s->Flatitude = p.latitude;
    // Unlike the store dates, these two are copied as they are, with no DateArg and no current
    // time involved.
    s->Fcreate_date = p.create_time;
    s->Fupdate_date = p.last_updateTime;
    return s;
}

// Fills the part that a goods row and its SKU rows have in common. GetItemList calls it once for
// the goods and once more for each SKU, then adds the fields in which the rows differ.
std::unique_ptr<TOXAItem> ItemOf(const TSpu &aSpu, const QString &aMrchId, const QString &aShopId, TDateTime aNow)
{
    auto it = std::make_unique<TOXAItem>();
    it->Fplat_id = TOxaWMWPHelper::PlatId;
    it->Fmrch_id = aMrchId;
    it->Fshop_id = aShopId;
    it->Fspu_id = QString::number(aSpu.spu_id);
    it->Fspu_code = aSpu.spu_code;
    it->Fspu_name = aSpu.spu_name;
    it->Fcategory_id = aSpu.category_id;
    it->Fclassify_ids = aSpu.classify_ids;
    it->Flast_down_date = aNow;
    return it;
}

// Names a SKU by its spec values joined with a slash: "red" and "XL" give "red/XL". Null entries
// are skipped, and a SKU without attributes or with a single empty value takes the goods name, so
// that it is not left nameless when the goods has a name.
QString SkuName(const TSku &aSku, const QString &aSpuName)
{
    QStringList values;
    if (aSku.sku_attrs)
        for (const auto &v : aSku.sku_attrs->skuval)
            if (v)
                values.append(v->value);
    const QString name = values.join(QLatin1Char('/'));
    return name.isEmpty() ? aSpuName : name;
}

// The number of the platform's coupon object in coupons_no; empty when the text holds none.
QString CouponNo(const QString &aText)
{
    if (aText.isEmpty())
        return QString();
    TOrder_coupon coupon;
    // A coupon text that does not read costs the order its coupon number and nothing else: the
    // exception stops here and FillHead carries on with the remaining fields.
    try {
        Read(aText, coupon);
    } catch (const std::exception &) {
        return QString();
    }
    return coupon.couponNo;
}

QString OrderStatusDesc(int aStatus)
{
    // An unlisted status yields an empty description; the number itself is still kept in
    // Forder_status by FillHead.
    switch (aStatus) {
    case 1:
        return S("交易中");
    case 2:
        return S("交易成功");
    case 3:
        return S("交易关闭");
    default:
        return QString();
    }
}

// Copies the order's own values into the neutral head; payment and goods lines are added by
// OrderOf. The order number is taken from o as it stands, so a caller that wants it trimmed must
// do so beforehand.
void FillHead(TOXAOrderInfo &h, const TOrder &o, const QString &aMrchId, const QString &aShopId, TDateTime aNow)
{
    h.Fplat_id = TOxaWMWPHelper::PlatId;
    h.Fmrch_id = aMrchId;
    h.Fshop_id = aShopId;
    h.Fstore_id = OrderStoreId(o.shop_id);
    h.Forder_no = o.order_no;
    h.Forder_source = o.order_source;
    h.Forder_type = QString::number(o.order_type);
    h.Forder_status = o.order_status;
    h.Forder_status_desc = OrderStatusDesc(o.order_status);
    h.Forder_flag = o.order_flag;
    h.Forder_flag_memo = o.order_flag_memo;
    h.Forder_remark = o.remark;
    // create_time is converted twice: here with aNow as the second argument, and for Fcreate_date
    // below with an empty TDateTime. The two fields can therefore differ for the same order.
    h.Forder_date = DateArg(o.create_time, aNow);
    h.Forder_item_amt = o.goods_amount;
    h.Forder_discount = o.discount_amount;
    h.Fvip_id = o.member_id;
    h.Fvip_pay_amt = o.balance_amount;
    h.Fvip_pay_integral = o.point_use;
    h.Fvip_pay_integral_amt = o.point_amount;
    h.Fcoupons_no = CouponNo(o.coupons_no);
    h.Fcoupon_pay_amt = o.coupon_amount;
    h.Fpay_online = o.is_onlinepay ? 1 : 0;
    h.Fpay_status = o.pay_status;
    h.Fpayable_amt = o.real_amount;
    // The payable amount is always filled, the paid amount only at pay_status 1. An order of 50
    // that is still unpaid has Fpayable_amt 50 and Fpayment_amt 0.
    h.Fpayment_amt = o.pay_status == 1 ? o.real_amount : 0;
    h.Fpay_date = DateArg(o.pay_time, TDateTime());
    // One platform value serves as both customer ids, and the nick below is the receiver's name.
    h.Fcust_id = h.Fcust_plat_id = o.open_id;
    h.Fcust_nick = o.receiver_name;
    h.Fsender_name = o.sender_name;
    h.Fsender_tel = o.sender_tel;
    h.Fsender_addr = o.sender_address;
    h.Freceiver_name = o.receiver_name;
    h.Freceiver_tel = o.receiver_tel;
    h.Freceiver_addr = o.receiver_address;
    // The region is a nested object that may be absent; going through OrEmpty lets the three reads
    // below do without a null test.
    const TOrder_receiver_region &region = OrEmpty(o.receiver_region);
    h.Freceiver_prov = region.province;
    h.Freceiver_city = region.city;
    h.Freceiver_area = region.district;
    h.Freceiver_date = DateArg(o.receive_time, TDateTime());
    // The names cross over here: distribution_type becomes the delivery type, while delivery_type
    // becomes the fee type two lines down. Swapping them would still compile.
    h.Fdelivery_type = o.distribution_type;
    h.Fdelivery_status = o.delivery_status;
    h.Fdelivery_fee_type = o.delivery_type;
    h.Fdelivery_fee = o.delivery_amount;
    h.Fdelivery_date = DateArg(o.delivery_time, TDateTime());
    h.Fdelivery_company = o.carrier_name;
    h.Fdelivery_no = o.express_no;
    h.Fdelivery_man = o.carrier_name;
    h.Fzt_code = o.zt_code;
    h.Fzt_qrcode = o.zt_qrCode;
    h.Fzt_shop_id = QString::number(o.zt_shopSetId);
    h.Fcreate_date = DateArg(o.create_time, TDateTime());
    h.Fupdate_date = DateArg(o.update_time, TDateTime());
}

// Describes the order's payment as one record over the whole real_amount. OrderOf calls it only
// when the order has a payment id.
std::unique_ptr<TOXAOrderPay> PayOf(const TOrder &o, const QString &aMrchId)
{
    auto p = std::make_unique<TOXAOrderPay>();
    p->Fplat_id = TOxaWMWPHelper::PlatId;
    p->Fmrch_id = aMrchId;
    p->Forder_no = o.order_no;
    p->Fpay_id = o.payment_id;
    p->Fpay_code = o.payment_code;
    p->Fpay_name = o.payment_name;
    p->Fpay_thirdno = o.payment_thirdno;
    p->Fpay_amt = o.real_amount;
    p->Fpay_date = DateArg(o.pay_time, TDateTime());
    // The platform names offline and card-balance payments "None".
    if (p->Fpay_code.compare(S("None"), Qt::CaseInsensitive) == 0) {
        // "None" covers two cases, told apart by the balance used. The code starts as "linepay"
        // and changes to "vipbalance" when a balance was spent; only then is the platform's
        // payment name replaced too.
        p->Fpay_code = S("linepay");
        // The small threshold keeps a floating-point remainder from counting as a balance payment:
        // 0.000001 stays "linepay", 20.00 becomes "vipbalance".
        if (o.balance_amount > 0.00001) {
            p->Fpay_code = S("vipbalance");
            p->Fpay_name = S("会员卡余额支付");
        }
    }
    return p;
}

// Maps one goods line. The order is passed along only for its number, which ties the line to its
// head; the numeric goods, SKU and return ids become text.
std::unique_ptr<TOXAOrderDetail> LineOf(const TOrder_detail &l, const TOrder &o, const QString &aMrchId)
{
    auto d = std::make_unique<TOXAOrderDetail>();
    d->Fplat_id = TOxaWMWPHelper::PlatId;
    d->Fmrch_id = aMrchId;
    d->Forder_no = o.order_no;
    d->Fspu_id = QString::number(l.spu_id);
    d->Fsku_id = QString::number(l.sku_id);
    d->Fspu_code = l.spu_code;
    d->Fsku_code = l.sku_code;
    d->Fsku_name = l.sku_name;
    d->Fsale_price = l.sale_price;
    d->Fsub_qty = l.qty;
    d->Fsub_price = l.price;
    d->Fsub_amt = l.amount;
    d->Fimg_uri = l.image_url;
    d->Fremark = l.sku_description;
    d->Freturn_id = QString::number(l.return_id);
    d->Freturn_qty = l.return_qty;
    d->Freturn_type = l.return_type;
    d->Freturn_status = l.return_status;
    return d;
}

std::unique_ptr<TOXAOrder> OrderOf(const TOrder &o, const QString &aMrchId, const QString &aShopId, TDateTime aNow)
{
    auto order = std::make_unique<TOXAOrder>();
    FillHead(order->FOrder, o, aMrchId, aShopId, aNow);
    // Without a payment id FOrderPay stays empty, so readers of the order must allow for no
    // payment record.
    if (!o.payment_id.isEmpty())
        order->FOrderPay.push_back(PayOf(o, aMrchId));
    // A null entry still produces a line, through OrEmpty, so the neutral order has as many lines
    // as the platform listed.
    for (const auto &l : o.order_details)
        order->FOrderDetail.push_back(LineOf(OrEmpty(l), o, aMrchId));
    return order;
}

// The platform's return status as the client stores it.
int RefundStatus(int aStatus)
{
    // Several platform values fall together: 2, 4 and 10 give 1, 3 and 7 give 6, 5 gives 3, 9
    // gives 7, and others pass unchanged. The mapping cannot be reversed and must be applied
    // exactly once: 5 becomes 3, and a second pass would turn that 3 into 6.
    switch (aStatus) {
    case 2:
    case 4:
    case 10:
        return 1;
    case 3:
    case 7:
        return 6;
    case 5:
        return 3;
    case 9:
        return 7;
    default:
        return aStatus;
    }
}

// Expects r.order_no to hold the number under which the order is kept; RefundOrderPull sets it
// before the call. The status is mapped by RefundStatus here, so callers pass the platform's raw
// value.
std::unique_ptr<TOXARefundOrderDetail> RefundOf(const TOrder_retuen &r, const QString &aMrchId, const QString &aShopId,
                                                TDateTime aNow)
{
    auto d = std::make_unique<TOXARefundOrderDetail>();
    d->Fplat_id = TOxaWMWPHelper::PlatId;
    d->Fmrch_id = aMrchId;
    d->Fshop_id = aShopId;
    d->Forder_no = r.order_no;
    // The refund is numbered by the order line's id, the same member RefundOrderPull names as the
    // key of its rows.
    d->Frefund_no = QString::number(r.order_detail_id);
    d->Frefund_type = QString::number(r.return_type);
    d->Frefund_status = RefundStatus(r.return_status);
    d->Frefund_apply_date = DateArg(r.create_time, aNow);
    d->Frefund_amt = r.return_amount;
    d->Frefund_reason = r.reason;
    d->Frefund_date = DateArg(r.update_time, aNow);
    d->Fret_delivery_company = r.carrier_name;
    d->Fret_delivery_no = r.expressno;
    return d;
}

// Used for the member list and for the single query alike. It does not touch Flv_code; GetVipList
// sets that itself after the call.
void FillVip(TOXAVipInfo &v, const TCustomer &c)
{
    v.Fcard_no = c.menbercard_id;
    v.Ftype_no = c.customer_type;
    // The nickname stands in when the member has no name; if both are empty the name is empty.
    v.Fvip_name = c.name.isEmpty() ? c.nickname : c.name;
    v.Fmobile = c.phone;
    v.Fsex = c.sex;
    v.Fbirthday = LocalText(c.birth_day);
    v.Fbanlance = c.current_amount;
    v.Fpoints = c.current_points;
    // No address is taken from the customer record, so the field is emptied. Otherwise an object
    // supplied by the caller of GetVipInfo could go on showing the address of whoever it described
    // before.
    v.Faddress.clear();
}

// A balance record of the shop kind, recharge or consumption alike.
template<class T>
void FillMoney(T &r, const TMemberFlowRecord &m)
{
    // Works for any record type that has these five members; it is used with TOXAVipRecharge and
    // TOXAVipConsume, and renaming a member in one of them breaks the build here.
    r.Fflow_no = m.verify_id;
    r.Famount = m.flow_amount;
    r.Fmemo = m.flow_mode_desc;
    r.Foper_id = m.opreater;
    r.Foper_date = LocalText(m.transaction_time);
}

// A child request of a category or group tree: false when it failed or its reply cannot be read,
// and the child is left out.
template<class TReply>
bool ReadChildren(bool aSent, const QString &aText, TReply &aReply)
{
    if (!aSent)
        return false;
    // When Read throws, aReply may be partly filled. Both callers give each parent a fresh reply
    // object and move on when they get false, so such leftovers are not used.
    try {
        Read(aText, aReply);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

using TWPFlowCall = bool (TWMWPHelper::*)(const QString &, const QString &, TDateTime, TDateTime, int, int, QString &);

// The member flows differ only in the call, the reply and the record.
auto FlowCall(TWPFlowCall aCall, const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
              int aPageIndex, int aPageSize, TDateTime aNow)
{
    // Captures by value, so the returned lambda holds its own copies of the card number and dates
    // and does not depend on the arguments still being alive. Both date bounds get the same aNow,
    // read once by the calling method.
    return [=](TWMWPHelper &c, QString &res) {
        return (c.*aCall)(QString(), aCardNo, DateArg(aDateFrom, aNow), DateArg(aDateTo, aNow), aPageIndex, aPageSize,
                          res);
    };
}

} // namespace

// ---- life ------------------------------------------------------------------------------------------

TOxaWMWPHelper::TOxaWMWPHelper() = default;
TOxaWMWPHelper::~TOxaWMWPHelper() = default;

// ---- shop, stores, carriers ----------------------------------------------------------------------------

int TOxaWMWPHelper::GetExpressList(TOXAExpressList &aList, QString &aErro)
{
    return Reply(
        Need(aErro), aErro, TFailed::Author, S("获取快递公司信息出错："),
        [](TWMWPHelper &c, QString &res) { return c.WPGetExpressInfo(res); },
        [&](const QString &res) {
            TWMRespondCarrier reply;
            Read(res, reply);
            // Cleared only after the reply has been read, so a reply that does not read leaves the
            // caller's list as it was.
            aList.Flist.clear();
            for (const auto &co : reply.data)
                AddExpress(aList, PlatId, OrEmpty(co).carrier_code, OrEmpty(co).carrier_name);
        });
}

int TOxaWMWPHelper::GetShopInfo(const QString &aMrchId, QString &aErro)
{
    // Nothing of the reply is kept here: the reader lambda is empty and the caller learns only
    // whether the request succeeded.
    Q_UNUSED(aMrchId);
    return Reply(
        Need(aErro), aErro, TFailed::Author, S("获取网店信息出错："),
        [](TWMWPHelper &c, QString &res) { return c.WPGetShopInfo(res); }, [](const QString &) {});
}

int TOxaWMWPHelper::GetShopStore(const QString &aMrchId, const QString &aShopId, TOXAStoreList &aList, QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    if (!c)
        return 0;
    // The head store is put in before any request is sent. It is therefore the first entry, and it
    // is still in the list when the paged pull after it fails. A null FShop is allowed; HeadStore
    // then leaves telephone and address alone.
    aList.Flist.clear();
    try {
        aList.Flist.push_back(HeadStore(aMrchId, aShopId, c->FShop.get(), Now()));
    } catch (const std::exception &e) {
        aErro = S("初始化总店出错：") + TextOf(e);
        return 0;
    }
    return Pages(
        aErro, {.FFailText = S("获取店铺门店信息出错：")},
        [c](int aPage, QString &res) { return c->WPGetShopStore(aPage, PageSize, res); },
        [&](int aPage, const QString &res, int &pages) {
            TWMRespondPageShopInfo reply;
            Read(res, reply);
            // pages is changed only by a positive count, so a page that reports no count does not
            // wipe out the total given by an earlier one.
            if (reply.page_count > 0) {
                pages = reply.page_count;
                TBaseHelper::Log(S("[") + QString::number(aPage) + S("]获取到门店，共[") +
                                 QString::number(reply.row_count) + S("条]"));
            }
            // Read once per page, so the stores of one page share the same current time.
            const TDateTime now = Now();
            return EachRow(reply.page_data, S("门店"), aErro, [&](const auto &row) {
                aList.Flist.push_back(StoreOf(OrEmpty(row), aMrchId, aShopId, now));
            });
        });
}

int TOxaWMWPHelper::GetPickupSiteList(const QString &aMrchId, const QString &aShopId, TOXAPickupSiteList &aList,
                                      QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    if (!c)
        return 0;
    aList.Flist.clear();
    // Unlike the store pull, a site page without payload ends the call with 0 and the judged reply text.
    return Pages(
        aErro, {.FNoRows = TNoRows::Refused, .FRefused = 0, .FFailText = S("获取门店自提点出错：")},
        [c](int aPage, QString &res) { return c->WPGetPickupSiteList(aPage, PageSize, res); },
        [&](int, const QString &res, int &pages) -> std::optional<int> {
            TWMRespondWPPickupSiteList reply;
            Read(res, reply);
            // Leaves before pages is changed and before any row is looked at, so a page without a
            // count adds no sites.
            if (reply.page_count <= 0)
                return std::nullopt;
            pages = reply.page_count;
            return EachRow(reply.page_data, S("自提点"), aErro, [&](const auto &row) {
                const TWPPickupSite &p = OrEmpty(row);
                TBaseHelper::Log(S(" 自提点：[") + QString::number(p.zt_id) + S("]") + p.name);
                aList.Flist.push_back(SiteOf(p, aMrchId, aShopId));
            });
        });
}

// ---- members ---------------------------------------------------------------------------------------

int TOxaWMWPHelper::GetVipTypeList(TOXAVipTypeList &aList, QString &aErro)
{
    // The list holds the types made by this call, none when it fails before any.
    aList.Flist.clear();
    return Reply(
        Need(aErro), aErro, TFailed::Reply, S("解析记录出错："),
        [](TWMWPHelper &c, QString &res) { return c.VipGetMemberLevel(res); },
        [&](const QString &res) {
            TWMRespondMemberLevelList reply;
            Read(res, reply);
            for (const auto &l : reply.level_detail_list)
                AddVipType(aList, OrEmpty(l).level_code, OrEmpty(l).level_name, OrEmpty(l).discount);
        });
}

int TOxaWMWPHelper::VipAdd(TOXAVipInfo *aVipInfo, QString &aErro)
{
    // NeedObject combines the two preconditions, a client and a member object, so the one null
    // test below also covers the dereference of aVipInfo.
    TWMWPHelper *c = NeedObject(Need(aErro), aVipInfo, S("待上传会员对象为空"), aErro);
    if (!c)
        return 0;
    const TOXAVipInfo &v = *aVipInfo;
    // The client's bool becomes the contract's 1 or 0. Name comes before mobile in this call,
    // whereas VipModify2 takes the mobile first; both are QString, so a swap would not be noticed
    // by the compiler.
    return c->VipAdd2(v.Fvip_name, v.Fmobile, QString(), QString(), QString(), v.Faddress,
                      DateArg(v.Fbirthday, TDateTime()), SexNumber(v.Fsex), v.Flv_code, v.Fbanlance, 0, v.Fpoints, 0,
                      aErro)
               ? 1
               : 0;
}

// ---- catalogue and goods ---------------------------------------------------------------------------

int TOxaWMWPHelper::GetItemCategoryList(const QString &aMrchId, TOXAItemCategoryList &aList, QString &aErro)
{
    TWMWPHelper *c = NeedFresh(aErro);
    return Reply(
        c, aErro, TFailed::Reply, S("请求商品分组出错："),
        [](TWMWPHelper &cl, QString &res) { return cl.WPGetCategory(S("1"), res); },
        [&](const QString &res) {
            // Emptied before the top level is read: a reply that does not read leaves an empty
            // list, not the previous content.
            aList.Flist.clear();
            const TDateTime now = Now();
            auto add = [&](const TCategory &aCat, const QString &aPid) {
                AddCategory(aList, PlatId, aMrchId, aCat.category_id, aPid, aCat.category_name, now);
            };
            TWMRespondCategory tops;
            Read(res, tops);
            for (const auto &top : tops.data) {
                const TCategory &t = OrEmpty(top);
                // The top request asks for the children of "1", so a parent id of "1" means top
                // level and is stored as empty. Category "20" with parent "1" gets an empty
                // parent, and its child "35" is stored under "20".
                add(t, t.category_pid == S("1") ? QString() : t.category_pid);
                // sub is handed over by reference, once to the request that fills it and once to
                // ReadChildren. It is read only after the request has returned, so the evaluation
                // order of the arguments does not matter.
                QString sub;
                TWMRespondCategory children;
                if (!ReadChildren(c->WPGetCategory(t.category_id, sub), sub, children))
                    continue;
                // Children are filed under the id that was asked for, not under the parent they
                // report. The walk stops at this second level; no requests are made for children
                // of children.
                for (const auto &child : children.data)
                    add(OrEmpty(child), t.category_id);
            }
        });
}

int TOxaWMWPHelper::GetItemClassifyList(const QString &aMrchId, const QString &aShopId, TOXAItemClassifyList &aList,
                                        QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    return Reply(
        c, aErro, TFailed::Reply, S("请求商品分组出错："),
        [](TWMWPHelper &cl, QString &res) { return cl.WPGetClassify(0, res); },
        [&](const QString &res) {
            aList.Flist.clear();
            const TDateTime now = Now();
            auto add = [&](const TClassify &aGroup, const QString &aPid) {
                AddClassify(aList, PlatId, aMrchId, aShopId, QString::number(aGroup.classify_id), aPid,
                            aGroup.classify_name, aGroup.sort, now);
            };
            TWMRespondPageClassify groups;
            Read(res, groups);
            for (const auto &group : groups.page_data) {
                const TClassify &g = OrEmpty(group);
                // Here the root is the number 0, the value the first request asks for, and it is
                // likewise stored as an empty parent.
                add(g, g.classify_pid == 0 ? QString() : QString::number(g.classify_pid));
                QString sub;
                TWMRespondPageClassify children;
                // The request takes a narrower id than the reply carries. Narrow32 is evaluated
                // before ReadChildren is entered, so an exception from it is not caught there and
                // does not count as a skipped child level.
                if (!ReadChildren(c->WPGetClassify(Narrow32(g.classify_id, S("分组编号")), sub), sub, children))
                    continue;
                // Unlike the categories, a child group is stored under the parent it reports
                // itself.
                for (const auto &child : children.page_data)
                    add(OrEmpty(child), QString::number(OrEmpty(child).classify_pid));
            }
        });
}

int TOxaWMWPHelper::GetItemList(const QString &aMrchId, const QString &aShopId, TOXAItemList &aList, QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    if (!c)
        return 0;
    // Rows collect over all pages: each goods row is directly followed by its SKU rows. A goods
    // with three SKUs yields four rows, one without SKUs yields one.
    aList.Flist.clear();
    return Pages(
        aErro, {.FNoRows = TNoRows::Whole, .FFailText = S("获取商品信息出错：")},
        [c](int aPage, QString &res) { return c->WPGetSpuList(aPage, PageSize, res); },
        [&](int, QString &res, int &pages) {
            // The platform names a spec value "val"; the reader's member is "value".
            res.replace(S("\"val\":"), S("\"value\":"));
            // The rename above works on the raw text and has to come before this read. Its pattern
            // includes both quotes and the colon, so a longer key that merely ends in val is not
            // hit.
            TWMRespondPageSpuInfo reply;
            Read(res, reply);
            pages = reply.page_count;
            const TDateTime now = Now();
            return EachRow(reply.page_data, S("商品"), aErro, [&](const auto &entry) {
                const TSpuInfo &info = OrEmpty(entry);
                const TSpu &spu = OrEmpty(info.spu);
                auto row = ItemOf(spu, aMrchId, aShopId, now);
                AsSpuRow(*row, spu.inventory, spu.low_sellprice);
                row->Fspu_view_url = spu.spu_view_url;
                // The move empties row, so any further field of the goods row must be set above
                // this line.
                aList.Flist.push_back(std::move(row));
                for (const auto &sku : info.skus) {
                    const TSku &k = OrEmpty(sku);
                    auto r = ItemOf(spu, aMrchId, aShopId, now);
                    // Fsku_flag 1 tells a SKU row from the goods row, since both repeat the goods'
                    // id, code and name from ItemOf.
                    r->Fsku_flag = 1;
                    r->Fsku_id = QString::number(k.sku_id);
                    r->Fsku_code = k.sku_code;
                    r->Fsku_name = SkuName(k, spu.spu_name);
                    r->Fsku_stock_qty = k.inventory;
                    r->Fsale_price = k.sale_price;
                    aList.Flist.push_back(std::move(r));
                }
            });
        });
}

int TOxaWMWPHelper::AddItem(const QString &aSubno, const QString &aName, const QString &aCategoryId,
                            const QString &aClassifyId, const QString &aBarcode, const QString &aUnit,
                            const QString &aSpec, const QString &aImgUri, double aPrice, double aInPrice,
                            double aSalePrice, double aStockQty, const QString &aRemark, QString &aSpuId,
                            QString &aSkuId, QString &aErro)
{
    // These values come with the shared contract but do not reach the platform; of the three
    // prices only aSalePrice is sent.
    Q_UNUSED(aBarcode);
    Q_UNUSED(aUnit);
    Q_UNUSED(aSpec);
    Q_UNUSED(aPrice);
    Q_UNUSED(aInPrice);
    TWMWPHelper *c = Need(aErro);
    if (!c)
        return 0;
    // Halves go to the even neighbour; a stock beyond the platform's range is refused.
    const double stock = std::nearbyint(aStockQty);
    // Written as a negated range test so that NaN, which fails each comparison, is refused as
    // well. It must precede int(stock), because converting a double outside the int range is
    // undefined. With the default rounding 2.5 is sent as 2 and 3.5 as 4, while 2147483647.5
    // rounds up to 2147483648 and is refused.
    if (!(stock >= std::numeric_limits<int>::min() && stock <= std::numeric_limits<int>::max())) {
        aErro = S("商品库存数量超出范围：") + QString::number(aStockQty);
        return 0;
    }
    return c->SpuAdd(aSubno, aName, aCategoryId, aClassifyId, aImgUri, aRemark, aSalePrice, int(stock), aSpuId, aSkuId,
                     aErro)
               ? 1
               : 0;
}

int TOxaWMWPHelper::UpdateSkuStock(const QString &aGoodsKey, const QStringList &aSkuStockList, qint64 aStoreId,
                                   QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    if (!c)
        return 0;
    return c->SkusUpdateStock(aGoodsKey, aSkuStockList, aStoreId, aErro) ? 1 : 0;
}

// ---- orders ----------------------------------------------------------------------------------------------

int TOxaWMWPHelper::OrderPull(TOxaOrderPull &aPull, TOXAOrderList &aPage, QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    if (!c)
        return 0;
    // The list holds the current page only; what spans pages, such as the cursor, the guard and
    // the orders already listed, lives in aPull.
    aPage.Flist.clear();
    TPageGuard &guard = aPull.FGuard;
    aPull.FChangeKey = S("update_time");
    // No data on the first page is an empty window, on a later one a page lost; only the first
    // page's failure is judged by the rejected-token rule.
    return NextPage<TJSONValue>(
        aPull.FCursor, aErro,
        {.FNoRows = TNoRows::WholeOnFirst,
         .FFailText = S("下载微盟旺铺订单出错："),
         .FFailResult = -1,
         .FAuthorEveryPage = false,
         .FGuard = &guard},
        [&](int aPageNo, TJSONValue &data, QString &res) {
            const int r = c->OrdGetUpdateList(aPull.FShopId, TkvLib::GetFormat(aPull.FUpStart, KStamp),
                                              TkvLib::GetFormat(aPull.FUpEnd, KStamp), aPageNo, PageSize, data, res);
            // Here 0 means no data. Other results, failures included, go back unchanged, and so
            // does a 0 on a page the platform had announced. Only a 0 past the announced end is
            // turned into an empty page with result 1, which the reader below recognises and ends
            // on.
            if (r != 0 || !aPull.PastTold(aPageNo))
                return r;
            // Asked after a full last page, no data is the list's end, not a page lost.
            data = TJSONValue::Parse(QStringLiteral("{}"));
            return 1;
        },
        [&](int aPageNo, const TJSONValue &data, int &pages) -> std::optional<int> {
            // The page's counts, then each order by itself: one order's bad member holds back no other.
            TWMRespondPage reply;
            // Reads the page's counts alone. The orders stay as raw JSON in rows and are read one
            // at a time further down.
            Read(data, reply);
            const TJSONValue rows = PageRows(data, S("page_data"));
            // Has to stand before the guard: the empty object made by the request lambda carries
            // no page number or total that could fit the first page's paging.
            if (aPull.PastTold(aPageNo) && rows.Count() == 0)
                return std::nullopt; // asked after a full last page: the list ends here
            guard.Check(aPageNo, reply.page_no, reply.row_count, reply.page_size, rows.Count());
            pages = reply.page_count;
            if (aPageNo == 1)
                TBaseHelper::Log(S("[1]获取到订单，共[") + QString::number(reply.row_count) + S("条]"));
            // Decided before any row is read, so aPage is still empty when 1 is returned here.
            if (aPull.OverOnePage(aPageNo, pages, rows.Count()))
                return 1;
            const TDateTime now = Now();
            // Taken before the rows are walked. Comparing it afterwards tells PagesAfter whether
            // this page listed anything new: 100 before and 120 after gives true, 100 and 100
            // gives false.
            const qsizetype before = aPull.FListed.size();
            const std::optional<int> end =
                EachOrderRow(aPull, aPageNo, rows, S("order_no"), false,
                             [&](const TJSONValue &aRow, const QString &aNo) -> std::optional<int> {
                                 // The row is the order: listed as it was stored, nothing to write.
                                 const quint64 mark = RowMark(aRow);
                                 // Tested before the row is read into a TOrder, so an unchanged
                                 // order costs no conversion and does not appear in aPage.
                                 if (StoredAsListed(aPull, aNo, mark))
                                     return std::nullopt;
                                 TOrder o;
                                 Read(aRow, o);
                                 o.order_no = aNo; // as listed, without the blanks around it
                                 // The order number must be replaced before this call, because the
                                 // head, the payment and the goods lines each copy it from o.
                                 aPage.Flist.push_back(OrderOf(o, aPull.FMrchId, aPull.FShopId, now));
                                 // The order carries the same mark that was compared above, so
                                 // that it is available to whoever stores the order.
                                 aPage.Flist.back()->FRowMark = mark;
                                 return std::nullopt;
                             });
            // Must follow the row walk, since its last argument depends on what the walk added to
            // FListed.
            pages = aPull.PagesAfter(aPageNo, pages, rows.Count(), aPull.FListed.size() > before);
            return end;
        });
}

int TOxaWMWPHelper::OrderGet(const QString &aMrchId, const QString &aShopId, const QString &aOrderNo,
                             TOXAOrderList &aList, QString &aErro)
{
    return Reply(
        Need(aErro), aErro, TFailed::Author, S("下载微盟旺铺订单出错："),
        [&](TWMWPHelper &c, QString &res) { return c.OrdGetFullInfo(aShopId, aOrderNo, res); },
        [&](const QString &res) {
            TOrder o;
            Read(res, o);
            // Only the returned number is trimmed, so aOrderNo must come without blanks around it.
            // A mismatch throws before aList is touched, so another order's data is not added.
            if (o.order_no.trimmed() != aOrderNo)
                throw TFail(S("返回的订单号不符：") + o.order_no);
            o.order_no = aOrderNo;
            // The order is appended and the list is not cleared; entries the caller already had
            // remain in front.
            aList.Flist.push_back(OrderOf(o, aMrchId, aShopId, Now()));
        });
}

int TOxaWMWPHelper::RefundOrderPull(TOxaRefundPull &aPull, TOXARefundOrderList &aPage, QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    if (!c)
        return 0;
    aPage.Flist.clear();
    TPageGuard &guard = aPull.FGuard;
    // A failure inside this pull names only its cause.
    return NextPage<TJSONValue>(
        aPull.FCursor, aErro,
        {.FNoRows = TNoRows::Refused, .FFailText = QString(), .FFailResult = -1, .FGuard = &guard},
        [&](int aPageNo, TJSONValue &data, QString &res) {
            return c->ReturnOrderList(aPull.FUpStart, aPull.FUpEnd, aPageNo, PageSize, data, res);
        },
        [&](int aPageNo, const TJSONValue &data, int &pages) -> std::optional<int> {
            // The page's counts, then each refund by itself: one refund's bad member holds back no other.
            TWMRespondPage reply;
            Read(data, reply);
            const TJSONValue rows = PageRows(data, S("page_data"));
            // Runs for an empty result too, because the check comes before the test of the total
            // below.
            guard.Check(aPageNo, reply.page_no, reply.row_count, reply.page_size, rows.Count());
            // With a total of zero or less, pages is left alone and no row is walked.
            if (reply.row_count <= 0)
                return std::nullopt;
            pages = reply.page_count;
            const TDateTime now = Now();
            EachRefundRow(aPull, aPageNo, rows, S("order_detail_id"), S("order_no"), false,
                          [&](const TJSONValue &aRow, const QString &) {
                              TOrder_retuen e;
                              Read(aRow, e);
                              // Must come after Read, which fills the whole record, and before
                              // RefundOf, which copies the number. Taking it from the raw row
                              // gives the refund the number that links it to its order.
                              e.order_no = RowNumber(aRow, S("order_no"), false); // as its order is kept
                              TBaseHelper::Log(S("订单号：") + e.order_no + S("，维权单号：") +
                                               QString::number(e.order_detail_id));
                              aPage.Flist.push_back(RefundOf(e, aPull.FMrchId, aPull.FShopId, now));
                          });
            return std::nullopt;
        });
}

int TOxaWMWPHelper::OrderDelivery(const QString &aOrderNo, bool aNeedDelivery, bool aNeedCustomDelivery,
                                  const QString &aCarrierCode, const QString &aCarrierName, const QString &aExpressNo,
                                  const QString &aRemark, const QString &aSender, const QString &aSenderTel,
                                  const QString &aSenderAddress, QString &aErro)
{
    // The arguments go to the client unchanged, in the same order. The reader is empty because the
    // contract returns nothing beyond success or the error text.
    return Reply(
        Need(aErro), aErro, TFailed::Author, QString(),
        [&](TWMWPHelper &c, QString &res) {
            return c.OrdDelivery(aOrderNo, aNeedDelivery, aNeedCustomDelivery, aCarrierCode, aCarrierName, aExpressNo,
                                 aRemark, aSender, aSenderTel, aSenderAddress, res);
        },
        [](const QString &) {});
}

int TOxaWMWPHelper::OrderSelffetch(const QString &aOrderNo, const QString &aFetchNo, const QString &aShopId,
                                   const QString &aSiteId, const QString &aSiteName, QString &aErro)
{
    Q_UNUSED(aFetchNo);
    // The first non-empty of site name, shop id and site id is sent. With no site name, shop "12"
    // and site "7", the text is "12"; if all three are empty, an empty text goes out.
    const QString site = !aSiteName.isEmpty() ? aSiteName : !aShopId.isEmpty() ? aShopId : aSiteId;
    return Reply(
        Need(aErro), aErro, TFailed::Author, QString(),
        [&](TWMWPHelper &c, QString &res) { return c.OrdHX(aOrderNo, site, res); }, [](const QString &) {});
}

// ---- member and coupon operations ---------------------------------------------------------------------------

int TOxaWMWPHelper::GetVipList(const QString &aCardNo, const QString &aMobileNo, const QString &aName, int aPageIndex,
                               int aPageSize, TOXAVipList &aList, QString &aErro)
{
    return Reply(
        Need(aErro), aErro, TFailed::Reply, S("解析记录出错："),
        [&](TWMWPHelper &c, QString &res) {
            return c.VipGetMemberList(aCardNo, aMobileNo, aName, QString(), aPageIndex, aPageSize, res);
        },
        ItemsInto<TWMRespondCustomer>(aList, [](TOXAVipInfo &v, const TCustomer &cu) {
            FillVip(v, cu);
            // Set after FillVip, so type and level hold the same customer_type for members taken
            // from the list.
            v.Flv_code = cu.customer_type;
        }));
}

int TOxaWMWPHelper::GetVipInfo(const QString &aCardNo, const QString &aMobileNo, TOXAVipInfo *aVipInfo, QString &aErro)
{
    return Reply(
        NeedObject(Need(aErro), aVipInfo, S("待查询会员对象为空"), aErro), aErro, TFailed::Reply, S("解析记录出错："),
        [&](TWMWPHelper &cl, QString &res) { return cl.VipGetMemberInfo(QString(), aCardNo, aMobileNo, res); },
        [&](const QString &res) {
            // Read into a local record first, so a reply that does not read leaves the caller's
            // object unchanged.
            TCustomer customer;
            Read(res, customer);
            FillVip(*aVipInfo, customer);
        });
}

int TOxaWMWPHelper::VipModify(TOXAVipInfo *aVipInfo, QString &aErro)
{
    TWMWPHelper *c = NeedObject(Need(aErro), aVipInfo, S("待上传会员对象为空"), aErro);
    if (!c)
        return 0;
    const TOXAVipInfo &v = *aVipInfo;
    // The card number selects the member. Level, balance and points are not part of this request,
    // so changes to them in the object are not sent.
    return c->VipModify2(v.Fcard_no, v.Fmobile, v.Fvip_name, SexNumber(v.Fsex), DateArg(v.Fbirthday, TDateTime()),
                         v.Faddress, aErro)
               ? 1
               : 0;
}

int TOxaWMWPHelper::VipFrozen(const QString &aCardNo, QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    // Freezing and unfreezing are one client call that differs only in this flag. Without a client
    // the && stops before the call and the result is 0.
    return c && c->VipFrozen2(aCardNo, true, aErro) ? 1 : 0;
}

int TOxaWMWPHelper::VipUnfrozen(const QString &aCardNo, QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    return c && c->VipFrozen2(aCardNo, false, aErro) ? 1 : 0;
}

int TOxaWMWPHelper::VipRecharge(const QString &aCardNo, const QString &aFlowNo, double aAmount, const QString &aOperId,
                                const QString &aRemark, QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    // The flow number is passed on as the caller gave it; none is generated here.
    return c && c->VipRecharge2(aCardNo, aAmount, QString(), aFlowNo, 0, aOperId, aRemark, aErro) ? 1 : 0;
}

int TOxaWMWPHelper::VipConsume(const QString &aCardNo, const QString &aFlowNo, double aTotalAmt, double aRealAmt,
                               double aBalanceAmt, int aIsPoint, double aPointAmt, double aCashAmt,
                               double aReturnCashAmt, int aDiscount, const QString &aOperId, const QString &aRemark,
                               QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    // The amounts are matched by position only. aIsPoint is an int standing between doubles, and a
    // shifted argument would convert silently, so keep the order exactly as the client declares
    // it.
    return c && c->VipConsume2(aCardNo, aTotalAmt, aRealAmt, aBalanceAmt, aIsPoint, aPointAmt, aCashAmt, aReturnCashAmt,
                               aDiscount, QString(), aFlowNo, 0, aOperId, aRemark, aErro)
               ? 1
               : 0;
}

int TOxaWMWPHelper::VipIntegral(const QString &aCardNo, const QString &aFlowNo, int aIntegral, const QString &aOperId,
                                const QString &aRemark, QString &aErro)
{
    TWMWPHelper *c = Need(aErro);
    // The flow number directly follows the points here; the recharge and consume calls have an
    // empty text in between.
    return c && c->VipIntegral2(aCardNo, aIntegral, aFlowNo, IntegralTransMode, 0, aOperId, aRemark, aErro) ? 1 : 0;
}

int TOxaWMWPHelper::VipRechargeFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                    int aPageIndex, int aPageSize, TOXAVipRechargeList &aList, QString &aErro)
{
    // Fetches the one page the caller asked for; unlike the store and goods pulls, it does not go
    // on to further pages.
    return Reply(Need(aErro), aErro, TFailed::Reply, S("解析记录出错："),
                 FlowCall(&TWMWPHelper::VipRechargeFlow, aCardNo, aDateFrom, aDateTo, aPageIndex, aPageSize, Now()),
                 ItemsInto<TWMRespondMemberFlowRecord>(aList, FillMoney<TOXAVipRecharge>));
}

int TOxaWMWPHelper::VipConsumeFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                   int aPageIndex, int aPageSize, TOXAVipConsumeList &aList, QString &aErro)
{
    // Consumption arrives in the same reply type as recharge; only the client call and the target
    // record differ.
    return Reply(Need(aErro), aErro, TFailed::Reply, S("解析记录出错："),
                 FlowCall(&TWMWPHelper::VipConsumeFlow, aCardNo, aDateFrom, aDateTo, aPageIndex, aPageSize, Now()),
                 ItemsInto<TWMRespondMemberFlowRecord>(aList, FillMoney<TOXAVipConsume>));
}

int TOxaWMWPHelper::VipIntegralFlow(const QString &aCardNo, const QString &aDateFrom, const QString &aDateTo,
                                    int aPageIndex, int aPageSize, TOXAVipIntegralList &aList, QString &aErro)
{
    // Points have a reply type of their own with other member names, so FillMoney does not fit and
    // the fields are mapped here.
    return Reply(Need(aErro), aErro, TFailed::Reply, S("解析记录出错："),
                 FlowCall(&TWMWPHelper::VipIntegralFlow, aCardNo, aDateFrom, aDateTo, aPageIndex, aPageSize, Now()),
                 ItemsInto<TWMRespondMemberPointsRecord>(aList, [](TOXAVipIntegral &r, const TMemberPointsRecord &p) {
                     r.Fflow_no = p.verify_id;
                     r.Fpoint = p.points;
                     r.Fmemo = p.remark;
                     r.Foper_id = p.opreater;
                     r.Foper_date = LocalText(p.transaction_time);
                 }));
}

namespace {

// The coupon lists are walked without a pause and stop at the first page without payload; a failed
// page ends the search with 0 and the reply's text. aRow(row) ends the walk when it gives a result.
template<class TReply, class FRequest, class FRow>
std::optional<int> CouponPages(QString &aErro, FRequest &&aRequest, FRow &&aRow)
{
    // pages starts at 1 so that the first page is always requested; its page_count then sets the
    // limit. A count of 3 leads to pages 1, 2 and 3, a count of 0 to page 1 alone.
    for (int page = 1, pages = 1; page <= pages; ++page) {
        QString res;
        const int r = aRequest(page, res);
        // Leaves the loop without a result, which the caller takes as "not found so far" and not
        // as a failure.
        if (r == 0)
            break;
        if (r < 0) {
            aErro = res;
            return 0;
        }
        // A new reply object for each page keeps rows of the previous page from mixing in.
        // Exceptions from Read are not caught here; they reach the catch in CouponCodeGet.
        TReply reply;
        Read(res, reply);
        if (page == 1)
            pages = reply.page_count;
        // Any result from aRow ends the walk, 0 as well as 1. That is how a failed code page
        // inside the nested search also stops the outer walk over coupons.
        for (const auto &row : reply.page_data)
            if (const std::optional<int> end = aRow(OrEmpty(row)))
                return end;
    }
    return std::nullopt;
}

} // namespace

int TOxaWMWPHelper::CouponCodeGet(const QString &aCouponNo, TOXACoupon &aCoupon, QString &aErro)
{
    // Blanks around the code are dropped, and an empty code is refused before a client is asked
    // for.
    const QString code = aCouponNo.trimmed();
    if (code.isEmpty()) {
        aErro = S("优惠券码不能为空");
        return 0;
    }
    TWMWPHelper *c = Need(aErro);
    if (!c)
        return 0;
    try {
        // Every coupon in use, and every code of each, until the code turns up.
        const std::optional<int> found = CouponPages<TWMRespondPageCoupon>(
            aErro, [c](int aPage, QString &res) { return c->CouponList(-1, 1, -1, aPage, PageSize, res); },
            [&](const TCoupon &cp) {
                // The inner walk's result becomes the outer row's result: 1 for found, 0 for a
                // failed page, none to try the next coupon. Each coupon passed over costs at least
                // one request, so a late match or an unknown code takes the longest.
                return CouponPages<TWMRespondPageCouponCode>(
                    aErro,
                    [&](int aPage, QString &res) { return c->CouponCodeList(cp.coupon_id, aPage, PageSize, res); },
                    [&](const TCouponCode &cc) -> std::optional<int> {
                        if (cc.coupon_no.compare(code, Qt::CaseInsensitive) != 0)
                            return std::nullopt;
                        // aCoupon is written only once a code matches, so a search without a match
                        // leaves it untouched. The comparison ignores case and Fcode keeps the
                        // caller's spelling: asking for "ab12" can match "AB12", and "ab12" is
                        // stored.
                        aCoupon.Fcode = code;
                        aCoupon.Ftitle = cp.title;
                        aCoupon.Fctype = cp.coupon_type;
                        aCoupon.Ftemplateid = QString::number(cp.coupon_id);
                        aCoupon.Fremark = cp.discount_desc;
                        aCoupon.Fminamt = cp.condition_value;
                        aCoupon.Fgoodsrange = 1;
                        aCoupon.Fvalue = cp.discount_amount;
                        // The percentage is scaled down by ten, so 80 is stored as 8.
                        aCoupon.Fdiscount = cp.discount_percent / 10;
                        aCoupon.Fstatus = cc.status;
                        aCoupon.Fbegindate = TkvLib::GetStdDate(cp.expire_starttime, *FClock);
                        aCoupon.Fexpirydate = TkvLib::GetStdDate(cp.expire_endtime, *FClock);
                        aCoupon.Fconsumedate = TkvLib::GetStdDate(cc.user_time, *FClock);
                        return 1;
                    });
            });
        // Tests whether there is a result, not whether it is 1. A failed page gives 0 and returns
        // here with its own text in aErro, which the "not found" message below would otherwise
        // overwrite.
        if (found)
            return *found;
        aErro = S("未找到该优惠券码信息");
        return 0;
    } catch (const std::exception &e) {
        // Reached when a reply or a date conversion throws anywhere in either walk.
        aErro = S("查询券码出错：") + TextOf(e);
        return 0;
    }
}

int TOxaWMWPHelper::CouponCodeUse(const QString &aCouponNo, const QString &aOperId, QString &aErro)
{
    Q_UNUSED(aOperId);
    TOXACoupon coupon;
    // The lookup supplies the template id and the minimum amount that the request below needs.
    // When it fails, its text is left in aErro and nothing is sent.
    if (CouponCodeGet(aCouponNo, coupon, aErro) != 1)
        return 0;
    // The client is taken without another Need, as the lookup has just succeeded with it. Any
    // result other than 1 is reported as 0.
    return WP()->CouponCodeUse(coupon.Fcode, coupon.Ftemplateid, CouponUseType, 0, coupon.Fminamt, aErro) == 1 ? 1 : 0;
}

} // namespace vantora
