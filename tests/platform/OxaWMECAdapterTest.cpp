// The smart-retail adapter against the fake platform: paged pulls, the neutral objects it makes,
// and the order and refund pulls, which never report success with part of their window.
#include "foundation/KvLibUtil.h"
#include "platform/OxaHelperWMECUtil.h"
#include "tests/platform/PlatformFixture.h"
#include "tests/support/AllPages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <map>

using namespace vantora;
using namespace platformtest;
using testsupport::FakePlatform;
using testsupport::TRecordedRequest;
using testsupport::TScriptedReply;

// Takes string literals only. Text held in a variable has to go through QString::fromUtf8 or
// fromLatin1, as the case tables below do.
#define S(x) QStringLiteral(x)

namespace {

// Relative paths: FakePlatform::ApiPath completes them both when a reply is registered and when
// the recorded requests are looked up.
const char *const KOrderList = "ec/order/queryOrderList";
const char *const KOrderDetail = "ec/order/queryOrderDetail";
const char *const KRights = "ec/rights/searchRightsOrderList";

// Gives 0 when the body is not a JSON object, the key is missing or the value is not a number; a
// number sent in quotes therefore reads as 0 too.
qint64 BodyNumber(const TRecordedRequest &aReq, const char *aKey)
{
    return QJsonDocument::fromJson(aReq.Body).object().value(QLatin1String(aKey)).toInteger();
}

// The constructor leaves the adapter signed in, with a client and a token, so each test starts at
// the operation it is about. Replies are looked up when a request arrives, which lets a test
// change them at any time before its pull.
struct ECAdapterTest : PlatformFixture
{
    TOxaWMECHelper ec;
    // The page pause is recorded here in milliseconds instead of being waited for, so tests can
    // check how often and how long the adapter would have paused.
    QList<int> pauses;
    // Detail of each order by number; an order without one answers an error.
    std::map<qint64, QByteArray> details;

    ECAdapterTest()
    {
        // The settings, clock, tick source and pause are all in place before PlatInit makes the
        // client, so nothing in the start-up runs on real time or on missing settings.
        WriteSettings(KClientSecret, 17);
        ec.SetClock(&clock);
        ec.SetTickSource(&ticks);
        ec.SetPagePause([this](int aMs) { pauses.append(aMs); });
        // The fixed moment 2024-03-01 09:30 comes back in the tests below as the update time of an
        // order and the create time of a store.
        clock.Set(QDateTime(QDate(2024, 3, 1), QTime(9, 30)));
        QString erro;
        // EXPECT is used because ASSERT returns from the function, which is not possible in a
        // constructor.
        EXPECT_EQ(ec.PlatInit(0, QString(), QString(), erro), 1) << erro.toStdString();
        EXPECT_EQ(ec.GetAuthor(fake.IssueCode(), erro), 1) << erro.toStdString();
        // Reads the map at request time, so an order added to or removed from details later is
        // answered accordingly.
        fake.Server().On(FakePlatform::ApiPath(QString::fromLatin1(KOrderDetail)), [this](const TRecordedRequest &r) {
            const auto it = details.find(BodyNumber(r, "orderNo"));
            return it == details.end() ? FakePlatform::Error(50001, "order not found")
                                       : FakePlatform::Envelope(it->second);
        });
    }

    void On(const char *aPath, const TScriptedReply &aReply) { fake.OnApi(QString::fromLatin1(aPath), aReply); }
    // A reply per page number (pageNum of the body).
    void OnPages(const char *aPath, std::function<TScriptedReply(int aPage)> aPage)
    {
        // The callback is copied into the handler, which stays registered after the calling scope
        // ends, so it has to capture what it needs by value.
        fake.Server().On(FakePlatform::ApiPath(QString::fromLatin1(aPath)),
                         [aPage](const TRecordedRequest &r) { return aPage(int(BodyNumber(r, "pageNum"))); });
    }
    QList<TRecordedRequest> To(const char *aPath)
    {
        return fake.Server().RequestsTo(FakePlatform::ApiPath(QString::fromLatin1(aPath)));
    }
    // Keeps the order of arrival and any repeats, so comparing with an exact list also catches a
    // page that is asked for twice.
    QList<int> PagesAsked(const char *aPath)
    {
        QList<int> pages;
        for (const auto &r : To(aPath))
            pages.append(int(BodyNumber(r, "pageNum")));
        return pages;
    }

    // A page of smart-retail rows: pageList of aRows (JSON objects) with the paging values given.
    static TScriptedReply Page(int aTotal, int aPage, const QList<QByteArray> &aRows, int aPageSize = 20,
                               const char *aExtra = "")
    {
        // The total is written as given and not counted from aRows, which lets a test make the two
        // disagree. A non-empty aExtra has to start with its own comma, as it goes straight
        // between two members.
        return FakePlatform::Envelope(
            "{\"totalCount\":" + QByteArray::number(aTotal) + ",\"pageSize\":" + QByteArray::number(aPageSize) +
            ",\"pageNum\":" + QByteArray::number(aPage) + aExtra + ",\"pageList\":[" + aRows.join(',') + "]}");
    }
    static QByteArray Listed(qint64 aOrderNo) { return "{\"orderNo\":" + QByteArray::number(aOrderNo) + "}"; }

    // The order numbers 1..aCount listed in pages of 20, each with a plain detail.
    void ListOrders(int aCount)
    {
        // Sets the details anew on each call, which repairs one that an earlier case broke or
        // removed. Some tests register the list path again afterwards and keep only these details.
        for (int n = 1; n <= aCount; ++n)
            details[n] = "{\"orderNo\":" + QByteArray::number(n) + ",\"processStoreId\":7}";
        OnPages(KOrderList, [aCount](int aPage) {
            QList<QByteArray> rows;
            // Page 2 of 25 orders runs from 21 to min(25, 40) = 25, five rows; a page beyond the
            // end has no rows.
            for (int n = (aPage - 1) * 20 + 1; n <= std::min(aCount, aPage * 20); ++n)
                rows.append(Listed(n));
            return Page(aCount, aPage, rows);
        });
    }
    // One order with aDetail pulled alone.
    TOXAOrderList PullOne(const QByteArray &aDetail, int aExpect = 1)
    {
        // The number is read from the detail itself, so the list row and the detail agree. It has
        // to be an unquoted number, as anything else would list the order as 0.
        const qint64 no = QJsonDocument::fromJson(aDetail).object().value(S("orderNo")).toInteger();
        details[no] = aDetail;
        On(KOrderList, Page(1, 1, {Listed(no)}));
        TOXAOrderList list;
        QString erro;
        EXPECT_EQ(Pull(list, erro), aExpect) << erro.toStdString();
        return list;
    }
    int Pull(TOXAOrderList &aList, QString &aErro)
    {
        // The operation is passed as a member pointer, so orders and refunds share one paging
        // loop. The merchant 4002 and shop S1 given here are what the mapping tests expect in the
        // results.
        return testsupport::AllOfWindow(ec, &IOxaAdapter::OrderPull, S("4002"), S("S1"),
                                        TDateTime::FromDate(QDate(2024, 2, 29)), TDateTime::FromDate(QDate(2024, 3, 1)),
                                        aList, aErro);
    }
    int PullRefunds(TOXARefundOrderList &aList, QString &aErro)
    {
        // The refund tests script their replies by page alone, so both ends of the window can stay
        // unset.
        return testsupport::AllOfWindow(ec, &IOxaAdapter::RefundOrderPull, S("4002"), S("S1"), TDateTime(), TDateTime(),
                                        aList, aErro);
    }
    // Compares times as text to the second, so fractions lost in a conversion do not matter.
    static QString Stamp(TDateTime aValue) { return TkvLib::GetFormat(aValue, S("yyyy-MM-dd HH:mm:ss")); }
};

// 2024-01-31 12:00:00 at UTC+8, in milliseconds and in seconds.
const char *const KCreateMs = "1706673600000";
// Sixty seconds after KCreateMs, so a payment time of 12:01:00 cannot be mistaken for the creation
// time 12:00:00. The different unit checks that both lengths of number are read as times.
const char *const KPaySec = "1706673660";

} // namespace

// ---- order pull ------------------------------------------------------------------------------------------

TEST_F(ECAdapterTest, OrdersOverTwoPagesAreAllPulledOnceWithOnePause)
{
    // 25 orders make a full page of 20 and a last page of 5, the smallest shape that needs a
    // second request and a pause.
    ListOrders(25);
    TOXAOrderList list;
    QString erro;
    ASSERT_EQ(Pull(list, erro), 1) << erro.toStdString();
    // The size is asserted before the loop because a shorter list would be indexed past its end.
    ASSERT_EQ(list.Flist.size(), 25u);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(list.Flist[size_t(i)]->FOrder.Forder_no, QString::number(i + 1));
    EXPECT_EQ(PagesAsked(KOrderList), (QList<int>{1, 2}));
    EXPECT_EQ(To(KOrderDetail).size(), 25) << "one detail request per order";
    EXPECT_EQ(pauses, (QList<int>{30})) << "a pause before the second page only";
}

TEST_F(ECAdapterTest, AnOrderIsMappedWithHeadLinesAndPayments)
{
    // The amounts are chosen to tell their sources apart: 20 was paid online, 10 came from the
    // member balance, and the three remaining discount parts are 0.5, 1 and 0.5.
    const QByteArray detail =
        QByteArray("{\"orderNo\":9000000000001,\"createTime\":") + KCreateMs +
        ",\"channelTypeName\":\"小程序\",\"goodsAmount\":30,\"paymentAmount\":20,\"totalAmount\":32,"
        "\"invoiceTexDiscountAmount\":0.5,\"deliveryAmount\":2,\"orderStatus\":2,\"orderStatusName\":\"待发货\","
        "\"flagRank\":1,\"flagContent\":\"急\",\"buyerRemark\":\"少冰\",\"processStoreId\":123,"
        "\"buyerInfo\":{\"wid\":5000000000001,\"userNickname\":\"张三\"},"
        "\"discountInfo\":{\"balanceDiscountAmount\":10,\"couponDiscountAmount\":1,\"promotionDiscountAmount\":0.5},"
        "\"paymentInfo\":{\"paymentType\":1,\"paymentStatus\":1,\"paymentTypeName\":\"微信支付\",\"tradeId\":\"T1\","
        "\"channelTrxNo\":\"C1\",\"paymentTime\":" +
        KPaySec +
        "},\"deliveryDetail\":{\"deliveryType\":1},\"bizInfo\":{\"bizType\":7},"
        "\"itemList\":[{\"goodsId\":11,\"skuId\":12,\"goodsTitle\":\"可乐\",\"skuName\":\"500ml\",\"price\":3,"
        "\"skuNum\":2,\"originalPrice\":3.5,\"totalAmount\":6,\"imageUrl\":\"https://i/1.png\"},"
        "{\"goodsId\":13,\"skuId\":14,\"goodsTitle\":\"\",\"skuName\":\"雪碧\",\"price\":1,\"skuNum\":1,"
        "\"originalPrice\":1,\"totalAmount\":1}]}";
    const TOXAOrderList list = PullOne(detail);
    ASSERT_EQ(list.Flist.size(), 1u);
    const TOXAOrder &o = *list.Flist[0];
    const TOXAOrderInfo &h = o.FOrder;
    EXPECT_EQ(h.Fplat_id, 17);
    EXPECT_EQ(h.Fmrch_id, S("4002"));
    EXPECT_EQ(h.Fshop_id, S("S1"));
    EXPECT_EQ(h.Fstore_id, 123);
    EXPECT_EQ(h.Forder_no, S("9000000000001"));
    EXPECT_EQ(h.Forder_type, S("7"));
    EXPECT_EQ(h.Forder_source, S("小程序"));
    // The status is converted while its text is kept: the platform's 2 is stored as 1 with the
    // original wording beside it.
    EXPECT_EQ(h.Forder_status, 1);
    EXPECT_EQ(h.Forder_status_desc, S("待发货"));
    EXPECT_EQ(Stamp(h.Forder_date), S("2024-01-31 12:00:00"));
    EXPECT_EQ(h.Fcreate_date, h.Forder_date);
    EXPECT_EQ(h.Forder_remark, S("少冰"));
    EXPECT_EQ(h.Forder_flag, 1);
    EXPECT_EQ(h.Forder_flag_memo, S("急"));
    EXPECT_DOUBLE_EQ(h.Forder_item_amt, 30);
    // 2.0 equals the invoice, coupon and promotion parts together, 0.5 + 1 + 0.5. The balance's 10
    // is not a discount here but a payment by the member.
    EXPECT_DOUBLE_EQ(h.Forder_discount, 2.0);
    EXPECT_DOUBLE_EQ(h.Fvip_pay_amt, 10);
    EXPECT_EQ(h.Fpay_online, 1);
    // The platform's payment status 1 is stored as 2, so this value is converted and not copied.
    EXPECT_EQ(h.Fpay_status, 2);
    EXPECT_DOUBLE_EQ(h.Fpayable_amt, 30);
    // The online 20 and the 10 from the balance together.
    EXPECT_DOUBLE_EQ(h.Fpayment_amt, 30);
    EXPECT_EQ(Stamp(h.Fpay_date), S("2024-01-31 12:01:00"));
    EXPECT_EQ(h.Fcust_id, S("5000000000001"));
    EXPECT_EQ(h.Fcust_plat_id, S("5000000000001"));
    EXPECT_EQ(h.Fcust_nick, S("张三"));
    EXPECT_EQ(h.Fdelivery_type, 1);
    EXPECT_EQ(h.Fdelivery_fee_type, S("0"));
    EXPECT_DOUBLE_EQ(h.Fdelivery_fee, 2);
    EXPECT_EQ(h.Fdelivery_status, 1);
    EXPECT_TRUE(h.Fdelivery_date.IsNull()) << "not delivered yet: no date rather than 1970";
    EXPECT_TRUE(h.Freceiver_name.isEmpty());
    EXPECT_TRUE(h.Fzt_code.isEmpty());
    // Taken from the clock at the time of the pull, not from the platform's reply.
    EXPECT_EQ(Stamp(h.Fupdate_date), S("2024-03-01 09:30:00"));

    ASSERT_EQ(o.FOrderDetail.size(), 2u);
    const TOXAOrderDetail &l1 = *o.FOrderDetail[0];
    EXPECT_EQ(l1.Forder_no, S("9000000000001"));
    EXPECT_EQ(l1.Fspu_id, S("11"));
    EXPECT_EQ(l1.Fsku_id, S("12"));
    // The goods title and the SKU name are joined by one space.
    EXPECT_EQ(l1.Fsku_name, S("可乐 500ml"));
    EXPECT_DOUBLE_EQ(l1.Fsale_price, 3);
    EXPECT_DOUBLE_EQ(l1.Fsub_qty, 2);
    // The original price of 3.5 goes here and the price of 3 into the sale price; the line amount
    // of 6 is two pieces at 3.
    EXPECT_DOUBLE_EQ(l1.Fsub_price, 3.5);
    EXPECT_DOUBLE_EQ(l1.Fsub_amt, 6);
    EXPECT_EQ(l1.Fimg_uri, S("https://i/1.png"));
    EXPECT_EQ(o.FOrderDetail[1]->Fsku_name, S("雪碧")) << "an empty goods title gives the SKU name alone";

    ASSERT_EQ(o.FOrderPay.size(), 2u);
    // The balance row comes first. The reply has no trade number for it, so it gets the fixed id
    // -1, while the online row below uses the trade id.
    EXPECT_EQ(o.FOrderPay[0]->Fpay_id, S("-1"));
    EXPECT_EQ(o.FOrderPay[0]->Fpay_code, S("vipbalance"));
    EXPECT_EQ(o.FOrderPay[0]->Fpay_name, S("会员卡余额支付"));
    EXPECT_DOUBLE_EQ(o.FOrderPay[0]->Fpay_amt, 10);
    EXPECT_EQ(o.FOrderPay[1]->Fpay_id, S("T1"));
    EXPECT_EQ(o.FOrderPay[1]->Fpay_code, S("onlinepay"));
    EXPECT_EQ(o.FOrderPay[1]->Fpay_name, S("微信支付"));
    EXPECT_EQ(o.FOrderPay[1]->Fpay_thirdno, S("C1"));
    EXPECT_DOUBLE_EQ(o.FOrderPay[1]->Fpay_amt, 20);
    for (const auto &p : o.FOrderPay) {
        EXPECT_EQ(p->Forder_no, S("9000000000001"));
        // Both payment rows carry the order's creation time, 12:00:00; the payment time 12:01:00
        // appears only in the order head.
        EXPECT_EQ(Stamp(p->Fpay_date), S("2024-01-31 12:00:00"));
    }
}

TEST_F(ECAdapterTest, PaymentsFollowTheBalancePart)
{
    // The rows depend on what is left after the balance. A balance of 15 with 0 paid gives a
    // single row of 15, while 0 and 0 still leaves one row with the amount 0, so that order is not
    // without a payment row.
    const struct
    {
        const char *What;
        const char *Balance, *Paid;
        int PaymentType;
        QStringList Codes;
        QList<double> Amounts;
        double PaymentAmt;
    } cases[] = {
        {"part from the balance", "10", "20", 1, {S("vipbalance"), S("onlinepay")}, {10, 20}, 30},
        {"nothing paid", "0", "0", 2, {S("linepay")}, {0}, 0},
        {"all from the balance", "15", "0", 1, {S("vipbalance")}, {15}, 15},
    };
    qint64 no = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Each case gets its own order number, 101 to 103, so a detail left in the map by an
        // earlier case cannot answer for it.
        const TOXAOrderList list =
            PullOne("{\"orderNo\":" + QByteArray::number(++no) + ",\"paymentAmount\":" + c.Paid +
                    ",\"discountInfo\":{\"balanceDiscountAmount\":" + c.Balance +
                    "},\"paymentInfo\":{\"paymentType\":" + QByteArray::number(c.PaymentType) + "}}");
        ASSERT_EQ(list.Flist.size(), 1u);
        const TOXAOrder &o = *list.Flist[0];
        QStringList codes;
        QList<double> amounts;
        for (const auto &p : o.FOrderPay) {
            codes.append(p->Fpay_code);
            amounts.append(p->Fpay_amt);
        }
        // Comparing whole lists checks the order and the number of the rows as well as their
        // values; the amounts are whole numbers, so exact equality holds.
        EXPECT_EQ(codes, c.Codes);
        EXPECT_EQ(amounts, c.Amounts);
        EXPECT_DOUBLE_EQ(o.FOrder.Fpayment_amt, c.PaymentAmt);
    }
}

TEST_F(ECAdapterTest, StatusesAreConverted)
{
    // Several platform statuses share one stored value, for example 3 and 5 both become 2, so the
    // platform's status cannot be worked out from the stored one.
    const struct
    {
        int Platform, Stored;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {5, 2}, {4, 3}, {6, 6}};
    qint64 no = 200;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Platform);
        const TOXAOrderList list = PullOne("{\"orderNo\":" + QByteArray::number(++no) +
                                           ",\"orderStatus\":" + QByteArray::number(c.Platform) + "}");
        ASSERT_EQ(list.Flist.size(), 1u);
        EXPECT_EQ(list.Flist[0]->FOrder.Forder_status, c.Stored);
        EXPECT_EQ(list.Flist[0]->FOrder.Forder_type, S("1")) << "no bizInfo";
        // Without deliveryDetail the fee type stays empty, whereas the mapped order above, which
        // has the object but no fee type in it, gets "0".
        EXPECT_EQ(list.Flist[0]->FOrder.Fdelivery_fee_type, QString()) << "no deliveryDetail";
    }
}

TEST_F(ECAdapterTest, ASelfPickupOrderGetsTheSiteAsReceiver)
{
    const TOXAOrderList list =
        PullOne("{\"orderNo\":301,\"orderStatus\":2,\"buyerInfo\":{\"wid\":8,\"userNickname\":\"李四\"},"
                "\"deliveryDetail\":{\"deliveryType\":3,\"selfPickupDetail\":{\"selfPickupMobile\":\"13800000000\","
                "\"selfPickupProvince\":\"浙江\",\"selfPickupCity\":\"杭州\",\"selfPickupCounty\":\"西湖\","
                "\"selfPickupSiteAddress\":\"文三路1号\",\"logisticsOrderList\":[{\"deliveryNo\":778899},{"
                "\"deliveryNo\":1}]}}}");
    ASSERT_EQ(list.Flist.size(), 1u);
    const TOXAOrderInfo &h = list.Flist[0]->FOrder;
    // The platform's delivery type 3 is stored as 2.
    EXPECT_EQ(h.Fdelivery_type, 2);
    EXPECT_EQ(h.Fdelivery_status, 0) << "self-pickup is never delivered";
    // The name comes from the buyer's nickname, since the pickup part has a phone number and an
    // address but no name.
    EXPECT_EQ(h.Freceiver_name, S("李四"));
    EXPECT_EQ(h.Freceiver_tel, S("13800000000"));
    EXPECT_EQ(h.Freceiver_prov, S("浙江"));
    EXPECT_EQ(h.Freceiver_city, S("杭州"));
    EXPECT_EQ(h.Freceiver_area, S("西湖"));
    EXPECT_EQ(h.Freceiver_addr, S("文三路1号"));
    // Taken from the first logistics entry; the second one, with the number 1, is not used.
    EXPECT_EQ(h.Fzt_code, S("778899"));
    EXPECT_TRUE(h.Fzt_qrcode.isEmpty());
}

// An order left out of a successful pull would never be pulled again: the next window starts
// after this one.
TEST_F(ECAdapterTest, AnOrderWhoseDetailFailsFailsThePull)
{
    const struct
    {
        const char *What;
        std::function<void(ECAdapterTest &)> Break;
        int Result;
        const char *Text;
    } cases[] = {
        {"detail request refused", [](ECAdapterTest &t) { t.details.erase(2); }, -1, "order not found[50001]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Has to run before Break, because it puts the details of orders 1 to 3 back and would
        // undo the damage.
        ListOrders(3);
        c.Break(*this);
        TOXAOrderList list;
        QString erro;
        // A refused detail request fails the whole pull with the result of that request. The text
        // is the platform's message with its code in brackets, checked as a prefix only.
        EXPECT_EQ(Pull(list, erro), c.Result);
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.Text))) << erro.toStdString();
    }
}

// Details that do not read, or that name another order, hold back no other order: the pull goes on
// and names that order, with the reader's reason, for the caller to keep apart.
TEST_F(ECAdapterTest, AnOrderWhoseDetailsDoNotReadIsNamedAndTheOthersGoOn)
{
    // Reason is only the start of the expected text, as the JSON reader adds its own words after
    // it. The last two cases are readable JSON whose order number is missing or differs from the
    // one asked for.
    const struct
    {
        const char *What;
        QByteArray Detail;
        const char *Reason;
    } cases[] = {
        {"not an order", "[1,2]", "查询订单详情后解析出错：返回数据不是JSON对象"},
        {"of the wrong kind", "{\"orderNo\":2,\"orderStatus\":\"x\"}", "查询订单详情后解析出错：JSON member"},
        {"without its number", "{\"orderStatus\":3}", "查询订单详情后解析出错：返回的订单号不符：无订单号"},
        {"of another order", "{\"orderNo\":5}", "查询订单详情后解析出错：返回的订单号不符：5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // Restores all three details, so order 2 is the only one that carries this case's text.
        ListOrders(3);
        details[2] = c.Detail;
        // Built here and not through Pull, because the unread orders are reported on the pull
        // object, which that helper does not give back.
        TOxaOrderPull pull(S("4002"), S("S1"), TDateTime::FromDate(QDate(2024, 2, 29)),
                           TDateTime::FromDate(QDate(2024, 3, 1)));
        TOXAOrderList list;
        QString erro;
        ASSERT_EQ(testsupport::AllPages(pull, list, erro,
                                        [&](auto &aPull, auto &aPage, QString &aPageErro) {
                                            return ec.OrderPull(aPull, aPage, aPageErro);
                                        }),
                  1)
            << erro.toStdString();
        ASSERT_EQ(list.Flist.size(), 2u);
        EXPECT_EQ(list.Flist[0]->FOrder.Forder_no, S("1"));
        EXPECT_EQ(list.Flist[1]->FOrder.Forder_no, S("3"));
        ASSERT_EQ(pull.FUnread.size(), 1);
        // The number comes from the list row, so the order can be named even when its detail has
        // no number or says 5.
        EXPECT_EQ(pull.FUnread[0].first, S("2"));
        EXPECT_TRUE(pull.FUnread[0].second.startsWith(QString::fromUtf8(c.Reason)))
            << pull.FUnread[0].second.toStdString();
        // An unread order is not a failed one: the failed number stays empty because the pull
        // itself succeeded.
        EXPECT_TRUE(pull.FFailedOrderNo.isEmpty());
    }
}

TEST_F(ECAdapterTest, AFailedPageFailsThePull)
{
    // A request that fails, or a reply without usable data, gives -1. A good envelope whose rows
    // do not read gives 0, with a text that names the download.
    const struct
    {
        const char *What;
        TScriptedReply Second;
        int Result;
        const char *Text;
    } cases[] = {
        {"error code", FakePlatform::Error(500, "busy"), -1, "busy[500]"},
        {"no data", FakePlatform::NullData(), -1, "请求返回数据为空"},
        {"connection cut", FakePlatform::Cut(), -1, "请求失败，"},
        {"not JSON", FakePlatform::NotJson(), -1, "操作异常："},
        {"rows not readable", FakePlatform::Envelope("{\"totalCount\":25,\"pageList\":7}"), 0,
         "下载微盟智慧零售订单出错："},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        ListOrders(25);
        const TScriptedReply second = c.Second;
        // Replaces only the list replies. The details from ListOrders stay, so page 1 goes through
        // and the failure can only come from page 2.
        OnPages(KOrderList, [second](int aPage) {
            if (aPage == 2)
                return second;
            QList<QByteArray> rows;
            for (int n = 1; n <= 20; ++n)
                rows.append(Listed(n));
            return Page(25, 1, rows);
        });
        TOXAOrderList list;
        QString erro;
        EXPECT_EQ(Pull(list, erro), c.Result);
        EXPECT_TRUE(erro.startsWith(QString::fromUtf8(c.Text))) << erro.toStdString();
    }
}

// Offset paging over a window that moves under it would skip rows: such a pull fails and the same
// window is pulled again.
TEST_F(ECAdapterTest, PagesThatDoNotContinueTheFirstOneFailThePull)
{
    auto rows = [](int aFrom, int aTo) {
        QList<QByteArray> r;
        for (int n = aFrom; n <= aTo; ++n)
            r.append(Listed(n));
        return r;
    };
    // With 25 rows in pages of 20, page 2 has to repeat the total 25, call itself page 2 and hold
    // 5 rows; the first four cases each break one of these. The last holds 5 rows but lists order
    // 20 again, so only the count of different numbers, 24, gives it away.
    const struct
    {
        const char *What;
        TScriptedReply Second;
        const char *Text;
    } cases[] = {
        {"total shrank", Page(24, 2, rows(22, 25)), "分页期间记录总数由25变为24"},
        {"total grew", Page(26, 2, rows(21, 26)), "分页期间记录总数由25变为26"},
        {"short last page", Page(25, 2, rows(21, 23)), "第2页只返回3条，应为5条"},
        {"another page", Page(25, 1, rows(1, 20)), "请求第2页，返回第1页"},
        {"a repeat in place of a row", Page(25, 2, rows(20, 24)), "共25条，只收到24条不同记录"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // One more than the total of 25, so that every row in the cases has a detail, number 26 of
        // the grown list included.
        ListOrders(26);
        const TScriptedReply second = c.Second;
        OnPages(KOrderList, [second, rows](int aPage) { return aPage == 2 ? second : Page(25, 1, rows(1, 20)); });
        TOXAOrderList list;
        QString erro;
        EXPECT_EQ(Pull(list, erro), 0);
        EXPECT_TRUE(erro.startsWith(S("下载微盟智慧零售订单出错：") + QString::fromUtf8(c.Text))) << erro.toStdString();
    }

    // A short page before the last one.
    ListOrders(45);
    // 45 rows make pages of 20, 20 and 5. Page 1 gives 19 although it is not the last page, which
    // alone has to fail the pull; pages 2 and 3 are complete, since aPage * 20 - 19 starts them at
    // 21 and 41.
    OnPages(KOrderList, [rows](int aPage) {
        return aPage == 1 ? Page(45, 1, rows(1, 19)) : Page(45, aPage, rows(aPage * 20 - 19, std::min(45, aPage * 20)));
    });
    TOXAOrderList list;
    QString erro;
    EXPECT_EQ(Pull(list, erro), 0);
    EXPECT_EQ(erro, S("下载微盟智慧零售订单出错：第1页只返回19条，应为20条"));
}

TEST_F(ECAdapterTest, AnOrderListedTwiceIsPulledOnce)
{
    // Page 2 should hold one row and holds two. That is accepted because the 21 different numbers
    // match the total, unlike a repeat that takes the place of another row.
    ListOrders(21);
    OnPages(KOrderList, [](int aPage) {
        QList<QByteArray> r;
        for (int n = 1; n <= 20; ++n)
            r.append(Listed(n));
        // Order 20 is listed on both pages.
        return aPage == 1 ? Page(21, 1, r) : Page(21, 2, {Listed(20), Listed(21)});
    });
    TOXAOrderList list;
    QString erro;
    ASSERT_EQ(Pull(list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 21u);
    EXPECT_EQ(list.Flist.back()->FOrder.Forder_no, S("21"));
    // The repeated row costs no second detail request.
    EXPECT_EQ(To(KOrderDetail).size(), 21);
}

// The caller's marks are asked once a page for the rows that can bear one: a row listed as it was
// stored is neither fetched nor given; one whose details show another state than its row is given
// without its row's mark.
TEST_F(ECAdapterTest, StoredMarksAreAskedOnceAPageAndADetailBehindItsRowGetsNone)
{
    // The last row has nothing but its number, so there is nothing in it from which a later change
    // could be seen.
    const QList<QByteArray> rows = {"{\"orderNo\":1,\"orderStatus\":3}", "{\"orderNo\":2,\"orderStatus\":3}",
                                    "{\"orderNo\":3,\"orderStatus\":3}", "{\"orderNo\":4}"};
    const auto mark = [&](int i) {
        // RowMark takes a parsed item, so the row is wrapped in an array and read back as its
        // first element.
        return oxa::RowMark(TJSONValue::Parse(QString::fromUtf8("[" + rows[i] + "]")).Item(0));
    };
    // Order 1 has no detail on purpose: if the pull fetched it, the error answer would fail the
    // whole pull.
    details[2] = "{\"orderNo\":2,\"orderStatus\":3,\"processStoreId\":7}";
    details[3] = "{\"orderNo\":3,\"orderStatus\":1,\"processStoreId\":7}"; // behind its row
    details[4] = "{\"orderNo\":4,\"processStoreId\":7}";
    On(KOrderList, Page(4, 1, rows));
    TOxaOrderPull pull(S("4002"), S("S1"), TDateTime::FromDate(QDate(2024, 2, 29)),
                       TDateTime::FromDate(QDate(2024, 3, 1)));
    QList<QStringList> asked;
    pull.FStoredOf = [&](const QStringList &aNos) {
        asked.append(aNos);
        // Order 1 is stored with the mark of its present row and so is unchanged. Order 2 is
        // stored with another row's mark and counts as changed; order 3 is not in the answer and
        // counts as not stored.
        return QHash<QString, quint64>{{S("1"), mark(0)}, {S("2"), mark(0)}};
    };
    TOXAOrderList list;
    QString erro;
    ASSERT_EQ(testsupport::AllPages(
                  pull, list, erro,
                  [&](auto &aPull, auto &aPage, QString &aPageErro) { return ec.OrderPull(aPull, aPage, aPageErro); }),
              1)
        << erro.toStdString();
    // One question for the whole page, without order 4, whose row cannot bear a mark.
    EXPECT_EQ(asked, (QList<QStringList>{{S("1"), S("2"), S("3")}}));
    ASSERT_EQ(list.Flist.size(), 3u);
    EXPECT_EQ(list.Flist[0]->FOrder.Forder_no, S("2"));
    EXPECT_EQ(list.Flist[0]->FRowMark, mark(1));
    // Zero means no mark, so without this check the comparison above could pass with two missing
    // marks.
    EXPECT_NE(mark(1), 0u);
    EXPECT_EQ(list.Flist[1]->FOrder.Forder_no, S("3"));
    // The row says status 3 and the detail says 1. Storing the row's mark would make the order
    // look up to date at the next pull, so it gets none.
    EXPECT_EQ(list.Flist[1]->FRowMark, 0u);
    EXPECT_EQ(list.Flist[2]->FRowMark, 0u) << "a row of its number alone tells no change";
    // Orders 2, 3 and 4 are fetched; order 1 is left out because its mark matched.
    EXPECT_EQ(To(KOrderDetail).size(), 3);
}

TEST_F(ECAdapterTest, AReplyWithoutPageSizeStillPagesAndKeepsItsRows)
{
    ListOrders(25);
    OnPages(KOrderList, [](int aPage) {
        QList<QByteArray> r;
        for (int n = (aPage - 1) * 20 + 1; n <= std::min(25, aPage * 20); ++n)
            r.append(Listed(n));
        // The replies give a page size of 0. Counting pages by that value would lose the second
        // page or divide by zero, so the pull has to manage with the 20 rows it works in.
        return Page(25, aPage, r, 0);
    });
    TOXAOrderList list;
    QString erro;
    ASSERT_EQ(Pull(list, erro), 1) << erro.toStdString();
    EXPECT_EQ(list.Flist.size(), 25u);
}

TEST_F(ECAdapterTest, AStoreIdBeyond32BitsIsKeptWhole)
{
    // 4294967297 is 2 to the power of 32 plus 1, so a cut to 32 bits would turn it into 1, a
    // believable store id. The negative value below would become -1.
    details[5] = "{\"orderNo\":5,\"processStoreId\":4294967297}";
    On(KOrderList, Page(1, 1, {Listed(5)}));
    TOXAOrderList list;
    QString erro;
    ASSERT_EQ(Pull(list, erro), 1) << erro.toStdString();
    EXPECT_EQ(list.Flist.at(0)->FOrder.Fstore_id, 4294967297LL);

    On(KRights, Page(1, 1, {"{\"id\":1,\"orderNo\":5,\"processStoreId\":-4294967297}"}));
    TOXARefundOrderList refunds;
    ASSERT_EQ(PullRefunds(refunds, erro), 1) << erro.toStdString();
    EXPECT_EQ(refunds.Flist.at(0)->Fstore_id, -4294967297LL);
}

TEST_F(ECAdapterTest, ARejectedTokenAsksForANewOneAtTheNextRefresh)
{
    // Makes sure that signing in has set the time; otherwise the 0 at the end would prove nothing.
    ASSERT_GT(ec.EC()->FLastRefreshTokenTime.Value(), 0);
    On(KOrderList, FakePlatform::Error(80001, "invalid accesstoken"));
    TOXAOrderList list;
    QString erro;
    EXPECT_EQ(Pull(list, erro), -1);
    // The platform's own message is replaced by a request to sign in again.
    EXPECT_EQ(erro, S("店铺还未授权，请重新登录授权"));
    // With the time at 0 the token counts as due, so the next refresh asks for a new one instead
    // of waiting.
    EXPECT_EQ(ec.EC()->FLastRefreshTokenTime.Value(), 0);
}

// ---- refund pull -------------------------------------------------------------------------------------------

TEST_F(ECAdapterTest, RefundsArePulledOverAllPagesAndMapped)
{
    // 22 refunds make pages of 20 and 2. Only the first has status 10, which is stored
    // differently, so one pull shows both a converted and an unchanged status.
    OnPages(KRights, [](int aPage) {
        QList<QByteArray> r;
        for (int n = (aPage - 1) * 20 + 1; n <= std::min(22, aPage * 20); ++n)
            r.append("{\"id\":" + QByteArray::number(7000000000LL + n) + ",\"orderNo\":" +
                     QByteArray::number(9000000000000LL + n) + ",\"rightsStatus\":" + (n == 1 ? "10" : "3") +
                     ",\"rightsType\":2,\"rightsStatusName\":\"退款中\",\"createTime\":" + KPaySec +
                     ",\"refundAmount\":12.5,\"flagContent\":\"质量\",\"processStoreId\":88}");
        return Page(22, aPage, r);
    });
    TOXARefundOrderList list;
    QString erro;
    ASSERT_EQ(PullRefunds(list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 22u);
    EXPECT_EQ(PagesAsked(KRights), (QList<int>{1, 2}));
    EXPECT_EQ(pauses, (QList<int>{30}));
    const TOXARefundOrderDetail &d = *list.Flist[0];
    EXPECT_EQ(d.Fplat_id, 17);
    EXPECT_EQ(d.Fmrch_id, S("4002"));
    EXPECT_EQ(d.Fshop_id, S("S1"));
    EXPECT_EQ(d.Fstore_id, 88);
    EXPECT_EQ(d.Forder_no, S("9000000000001"));
    EXPECT_EQ(d.Frefund_no, S("7000000001"));
    EXPECT_EQ(d.Frefund_type, S("2"));
    EXPECT_EQ(d.Frefund_status, 4) << "10 is stored as 4";
    EXPECT_EQ(list.Flist[1]->Frefund_status, 3);
    EXPECT_EQ(d.Frefund_status_desc, S("退款中"));
    // The refund's creation time is sent in seconds here, while the order tests send theirs in
    // milliseconds.
    EXPECT_EQ(Stamp(d.Frefund_apply_date), S("2024-01-31 12:01:00"));
    // The rows have no completion time, and the field stays null instead of becoming 1970.
    EXPECT_TRUE(d.Frefund_date.IsNull());
    EXPECT_DOUBLE_EQ(d.Frefund_amt, 12.5);
    // The reason is taken from the row's flag text.
    EXPECT_EQ(d.Frefund_reason, S("质量"));
}

TEST_F(ECAdapterTest, AFailedRefundPageFailsTheRefundPull)
{
    // The total of 30 forces a second request. Its failure decides the result although 20 refunds
    // have been read by then, and the platform's text arrives without a prefix.
    OnPages(KRights, [](int aPage) {
        if (aPage == 2)
            return FakePlatform::Error(500, "busy");
        QList<QByteArray> r;
        for (int n = 1; n <= 20; ++n)
            r.append("{\"id\":" + QByteArray::number(n) + "}");
        return Page(30, 1, r);
    });
    TOXARefundOrderList list;
    QString erro;
    EXPECT_EQ(PullRefunds(list, erro), -1);
    EXPECT_EQ(erro, S("busy[500]"));
}

// Each refund row is read by itself: one that does not read goes to the pull's unread refunds by its
// number, with its order's where that reads; a row without a number of its own is passed over; the
// other refunds of the page are read and the pull goes on.
TEST_F(ECAdapterTest, ARefundThatDoesNotReadIsNamedByItsNumberAndTheOthersGoOn)
{
    // The numbers sit at the edges: 1e400 is beyond the largest double, about 1.8e308, and
    // 18446744073709551616 is 2 to the power of 64, one more than 64 bits hold. A refund number
    // may come quoted or plain.
    const struct
    {
        const char *What;
        QByteArray Row;
        const char *Refund, *Order; // unread; none: passed over
    } cases[] = {
        {"a status as a word", "{\"id\":\"72\",\"orderNo\":902,\"rightsStatus\":\"已退款\"}", "72", "902"},
        {"an amount beyond a double", "{\"id\":72,\"orderNo\":902,\"refundAmount\":1e400}", "72", "902"},
        {"an order number as a word", "{\"id\":72,\"orderNo\":\"x\"}", "72", ""},
        {"a number with a leading zero", "{\"id\":\"072\",\"orderNo\":902,\"processStoreId\":\"S07\"}", "72", "902"},
        {"no number", "{\"orderNo\":902}", nullptr, nullptr},
        {"a number beyond 64 bits", "{\"id\":18446744073709551616,\"orderNo\":902}", nullptr, nullptr},
        {"not an object", "[72]", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The row under test stands between two good ones, so refund 73 shows that reading went on
        // after it. The total of 3 counts the unreadable row too.
        On(KRights, Page(3, 1,
                         {"{\"id\":71,\"orderNo\":901,\"refundAmount\":5}", c.Row,
                          "{\"id\":73,\"orderNo\":903,\"refundAmount\":5}"}));
        TOxaRefundPull pull(S("4002"), S("S1"), TDateTime(), TDateTime());
        TOXARefundOrderList list;
        QString erro;
        ASSERT_EQ(testsupport::AllPages(pull, list, erro,
                                        [&](auto &aPull, auto &aPage, QString &aPageErro) {
                                            return ec.RefundOrderPull(aPull, aPage, aPageErro);
                                        }),
                  1)
            << erro.toStdString();
        ASSERT_EQ(list.Flist.size(), 2u);
        // Joining the two numbers checks both of them and their order at once.
        EXPECT_EQ(list.Flist[0]->Frefund_no + list.Flist[1]->Frefund_no, S("7173"));
        if (!c.Refund) {
            // A row that cannot be named leaves no trace: it is neither in the list nor among the
            // unread ones, and the pull still gives 1.
            EXPECT_TRUE(pull.FUnread.isEmpty());
            continue;
        }
        ASSERT_EQ(pull.FUnread.size(), 1);
        EXPECT_EQ(pull.FUnread[0].RefundNo, QString::fromLatin1(c.Refund));
        // An order number that does not read is left empty and does not stop the refund itself
        // from being named.
        EXPECT_EQ(pull.FUnread[0].OrderNo, QString::fromLatin1(c.Order));
        EXPECT_TRUE(pull.FUnread[0].Why.startsWith(S("JSON member"))) << pull.FUnread[0].Why.toStdString();
    }
}

// ---- shop, stores, sites -------------------------------------------------------------------------------------

TEST_F(ECAdapterTest, StoresOverThreePagesWithTheHeadStoreFirst)
{
    // 45 stores make pages of 20, 20 and 5, with a pause before the second and the third page.
    OnPages("ec/merchant/queryStoreList", [](int aPage) {
        QList<QByteArray> r;
        for (int n = (aPage - 1) * 20 + 1; n <= std::min(45, aPage * 20); ++n)
            r.append("{\"id\":" + QByteArray::number(5000000000LL + n) + ",\"storeName\":\"门店" +
                     QByteArray::number(n) + "\",\"storeStatus\":1,\"onlineStatus\":" + (n == 2 ? "0" : "1") +
                     ",\"storeTel\":\"0571\",\"provinceName\":\"浙江\",\"cityName\":\"杭州\",\"countyName\":\"西湖\","
                     "\"address\":\"路1号\"}");
        // The head store is part of each of the three replies but has to be added only once.
        return Page(45, aPage, r, 20,
                    ",\"headStoreInfo\":{\"id\":77,\"storeName\":\"总部\",\"isHeadStore\":1,\"storeStatus\":1,"
                    "\"onlineStatus\":1}");
    });
    TOXAStoreList list;
    QString erro;
    ASSERT_EQ(ec.GetShopStore(S("4002"), S("S1"), list, erro), 1) << erro.toStdString();
    EXPECT_EQ(PagesAsked("ec/merchant/queryStoreList"), (QList<int>{1, 2, 3}));
    EXPECT_EQ(pauses, (QList<int>{30, 30}));
    ASSERT_EQ(list.Flist.size(), 46u) << "the head store once, then the 45 stores";
    const TOXAStore &head = *list.Flist[0];
    EXPECT_EQ(head.Fstore_id, 77);
    EXPECT_EQ(head.Fstore_name, S("总部"));
    EXPECT_TRUE(head.Fis_headstore);
    EXPECT_TRUE(head.Fis_onbusiness);
    const TOXAStore &first = *list.Flist[1];
    EXPECT_EQ(first.Fstore_id, 5000000001LL);
    EXPECT_EQ(first.Fplat_id, 17);
    EXPECT_EQ(first.Fmrch_id, S("4002"));
    EXPECT_FALSE(first.Fis_headstore);
    EXPECT_TRUE(first.Fis_onbusiness);
    EXPECT_TRUE(first.Fis_payonline);
    EXPECT_FALSE(first.Fis_payoffline);
    EXPECT_FALSE(first.Fis_recommend);
    EXPECT_EQ(first.Ftel, S("0571"));
    EXPECT_EQ(first.Fdistrict_name, S("西湖"));
    EXPECT_EQ(first.Flocate_detail, S("路1号"));
    // The rows give no creation time, so the clock's time is used.
    EXPECT_EQ(Stamp(first.Fcreate_date), S("2024-03-01 09:30:00"));
    // The head store takes index 0, so index 2 is store 2, the one with the online status 0. Being
    // in business needs both statuses.
    EXPECT_FALSE(list.Flist[2]->Fis_onbusiness) << "open but offline";
    EXPECT_EQ(list.Flist[45]->Fstore_name, S("门店45"));
}

TEST_F(ECAdapterTest, AStorePageWithoutDataFailsTheStorePull)
{
    On("ec/merchant/queryStoreList", FakePlatform::NullData());
    TOXAStoreList list;
    QString erro;
    // A page without data gives 0 and a text that names the stores, whereas the order pull answers
    // -1 to the same reply.
    EXPECT_EQ(ec.GetShopStore(S("4002"), S("S1"), list, erro), 0);
    EXPECT_EQ(erro, S("获取店铺门店信息出错：请求无数据"));
}

TEST_F(ECAdapterTest, PickupSitesKeepTheirWorkdaysAsACommaText)
{
    On("ec/merchant/findPickUpSiteByPage",
       Page(1, 1,
            {"{\"siteId\":31,\"siteName\":\"自提点A\",\"storeId\":5000000001,\"isUse\":1,\"siteTel\":\"1\","
             "\"businessTimeStr\":\"09:00-18:00\",\"bussinessDay\":[1,3,5],\"provinceCode\":\"33\","
             "\"provinceName\":\"浙江\",\"cityCode\":\"3301\",\"cityName\":\"杭州\",\"areaCode\":\"330106\","
             "\"areaName\":\"西湖\",\"address\":\"路2号\",\"longitude\":120.1,\"latitude\":30.2}"}));
    TOXAPickupSiteList list;
    QString erro;
    ASSERT_EQ(ec.GetPickupSiteList(S("4002"), S("S1"), list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 1u);
    const TOXAPickupSite &s = *list.Flist[0];
    // The array [1,3,5] is stored as a single text; the other fields are copied one to one, with
    // the platform's area going into the district.
    EXPECT_EQ(s.Fbusiness_workdate, S("1,3,5"));
    EXPECT_EQ(s.Fsite_id, 31);
    EXPECT_EQ(s.Fstore_id, 5000000001LL);
    EXPECT_TRUE(s.Fis_use);
    EXPECT_EQ(s.Fbusiness_time, S("09:00-18:00"));
    EXPECT_EQ(s.Fdistrict_id, S("330106"));
    EXPECT_EQ(s.Fdistrict_name, S("西湖"));
    EXPECT_DOUBLE_EQ(s.Flongitude, 120.1);
}

TEST_F(ECAdapterTest, CarriersAndARejectedToken)
{
    // Here the data is a plain array and not a paged object, so one request gives all the
    // carriers.
    On("ec/logistics/queryLogisticsCompany",
       FakePlatform::Envelope("[{\"companyName\":\"顺丰\",\"companyCode\":\"SF\"},{\"companyName\":\"中通\","
                              "\"companyCode\":\"ZTO\"},{\"companyName\":\"圆通\",\"companyCode\":\"YTO\"}]"));
    TOXAExpressList list;
    QString erro;
    ASSERT_EQ(ec.GetExpressList(list, erro), 1) << erro.toStdString();
    ASSERT_EQ(list.Flist.size(), 3u);
    EXPECT_EQ(list.Flist[0]->Fexp_no, S("SF"));
    EXPECT_EQ(list.Flist[0]->Fexp_name, S("顺丰"));
    EXPECT_EQ(list.Flist[2]->Fplat_id, 17);

    On("ec/logistics/queryLogisticsCompany", FakePlatform::Error(80001, "invalid accesstoken"));
    // The result is 0 here and -1 in the order pull, but a rejected token has the same two effects
    // in both: the sign-in text and a refresh time of 0.
    EXPECT_EQ(ec.GetExpressList(list, erro), 0);
    EXPECT_EQ(erro, S("店铺还未授权，请重新登录授权"));
    EXPECT_EQ(ec.EC()->FLastRefreshTokenTime.Value(), 0);
}

// ---- catalogue ---------------------------------------------------------------------------------------------

TEST_F(ECAdapterTest, GoodsWithoutDetailKeepTheirRowAndEndTheirPage)
{
    // Page 1 has three rows out of a total of 23, and page 2 is still asked for. Goods pages are
    // not held to the number of rows their total implies, as order pages are.
    OnPages("ec/goods/queryGoodsList", [](int aPage) {
        if (aPage == 1)
            return Page(23, 1,
                        {"{\"goodsId\":\"101\",\"title\":\"茶\",\"minPrice\":9.9,\"avaliableStockNum\":5}",
                         "{\"goodsId\":\"102\",\"title\":\"无详情\"}", "{\"goodsId\":\"103\",\"title\":\"丢\"}"});
        return Page(23, 2, {"{\"goodsId\":\"201\",\"title\":\"水\"}"});
    });
    fake.Server().On(FakePlatform::ApiPath(S("ec/goods/queryGoodsDetail")), [](const TRecordedRequest &r) {
        const QString id = QJsonDocument::fromJson(r.Body).object().value(S("goodsId")).toString();
        // Three kinds of answer: no data for 102, a full detail for 101, and an empty object for
        // the others.
        if (id == S("102"))
            return FakePlatform::NullData();
        if (id == S("101"))
            return FakePlatform::Envelope(
                "{\"goods\":{\"outerGoodsCode\":\"G101\",\"categoryList\":[{\"categoryId\":11},{\"categoryId\":"
                "12}],\"selectedClassifyList\":[{\"classifyId\":21,\"childrenClassify\":[{\"classifyId\":22},"
                "{\"classifyId\":23}]}],\"skuList\":[{\"skuId\":\"S1\",\"outerSkuCode\":\"K1\",\"productTitle\":"
                "\"大杯\",\"availableStockNum\":3,\"salePrice\":8.8}]}}");
        return FakePlatform::Envelope("{}");
    });
    TOXAItemList list;
    QString erro;
    ASSERT_EQ(ec.GetItemList(S("4002"), S("S1"), list, erro), 1) << erro.toStdString();
    EXPECT_EQ(PagesAsked("ec/goods/queryGoodsList"), (QList<int>{1, 2}));
    QStringList rows;
    for (const auto &it : list.Flist)
        rows.append(it->Fsku_id + S("/") + it->Fsku_code);
    // Goods 101 gives its own row and one for its SKU. 102 has no data, so its row uses the id as
    // its code and the page ends there, which leaves out 103. 201 keeps its row although its
    // detail is empty.
    EXPECT_EQ(rows, (QStringList{S("101/G101"), S("S1/K1"), S("102/102"), S("201/201")}));
    const TOXAItem &spu = *list.Flist[0];
    EXPECT_EQ(spu.Fsku_flag, 0);
    EXPECT_EQ(spu.Fspu_code, S("G101"));
    EXPECT_EQ(spu.Fcategory_id, S("11,12"));
    // All categories are listed, but of the classify 21 only the first child, 22, follows; 23 is
    // left out.
    EXPECT_EQ(spu.Fclassify_ids, S("21,22"));
    // The goods row takes its price and stock from the list, 9.9 and 5, while the SKU row takes
    // 8.8 from the detail.
    EXPECT_DOUBLE_EQ(spu.Fsale_price, 9.9);
    EXPECT_DOUBLE_EQ(spu.Fsku_stock_qty, 5);
    const TOXAItem &sku = *list.Flist[1];
    EXPECT_EQ(sku.Fsku_flag, 1);
    EXPECT_EQ(sku.Fspu_id, S("101"));
    EXPECT_EQ(sku.Fspu_name, S("茶"));
    EXPECT_EQ(sku.Fsku_name, S("大杯"));
    EXPECT_EQ(sku.Fcategory_id, S("11,12"));
    EXPECT_DOUBLE_EQ(sku.Fsale_price, 8.8);
}

TEST_F(ECAdapterTest, CategoriesFollowTheirParentAndAFailedChildRequestAddsNothing)
{
    On("ec/category/queryCategoryTree",
       FakePlatform::Envelope("{\"categoryList\":[{\"categoryId\":1,\"title\":\"食品\"},{\"categoryId\":2,"
                              "\"title\":\"日用\"}]}"));
    // Only category 1 has children to give; the request for category 2 fails, and the whole call
    // has to succeed all the same.
    fake.Server().On(FakePlatform::ApiPath(S("ec/category/queryChildrenCategory")), [](const TRecordedRequest &r) {
        return BodyNumber(r, "categoryId") == 1
                   ? FakePlatform::Envelope("{\"categoryList\":[{\"categoryId\":11,\"title\":\"饮料\"}]}")
                   : FakePlatform::Error(9, "bad");
    });
    TOXAItemCategoryList list;
    QString erro;
    ASSERT_EQ(ec.GetItemCategoryList(S("4002"), list, erro), 1) << erro.toStdString();
    QStringList got;
    for (const auto &c : list.Flist)
        got.append(c->Fcategory_id + S("<") + c->Fcategory_pid + S(">") + QString::number(c->Fsort));
    // Each entry reads id<parent>sort. The sort number runs on through the flat list, so the child
    // 11 takes 1 and pushes the second parent to 2.
    EXPECT_EQ(got, (QStringList{S("1<>0"), S("11<1>1"), S("2<>2")}));
}

// ---- operations of their own ---------------------------------------------------------------------------------

TEST_F(ECAdapterTest, NoMembersAreAddedAndDeliveryIgnoresTheSender)
{
    QString erro;
    TOXAVipInfo vip;
    EXPECT_EQ(ec.VipAdd(&vip, erro), 0);
    EXPECT_EQ(erro, S("不支持新增会员"));

    On("ec/order/deliveryOrder", FakePlatform::Envelope("{\"success\":true}"));
    // The sender's name, phone and address are passed in so that the body below can show they are
    // not sent.
    EXPECT_EQ(ec.OrderDelivery(S("123"), true, true, S("SF"), S("顺丰"), S("E1"), S("r"), S("王五"), S("139"),
                               S("寄件地址"), erro),
              1)
        << erro.toStdString();
    const QString body = QString::fromUtf8(To("ec/order/deliveryOrder").last().Body);
    // Comparing the whole body catches an extra key as well as a missing one. The company name is
    // expected as escapes, and the keys in the order in which they are written.
    EXPECT_EQ(body, S("{\"orderNo\":\"123\",\"deliveryNo\":\"E1\",\"deliveryCompanyCode\":\"SF\","
                      "\"deliveryCompanyName\":\"\\u987A\\u4E30\",\"isNeedLogistics\":true,\"deliveryRemark\":\"r\"}"));
}

TEST_F(ECAdapterTest, WithoutAClientOperationsSaySo)
{
    QString erro;
    // Releases the client, so the calls that follow find none.
    ASSERT_EQ(ec.Platfree(erro), 1);
    TOXAOrderList orders;
    EXPECT_EQ(Pull(orders, erro), 0);
    EXPECT_EQ(erro, S("逻辑接口未初始化"));
    TOXAStoreList stores;
    // Cleared because the previous call left the same text, which would hide a call that sets
    // none.
    erro.clear();
    EXPECT_EQ(ec.GetShopStore(S("m"), S("s"), stores, erro), 0);
    EXPECT_EQ(erro, S("逻辑接口未初始化"));
    TOXAVipInfo vip;
    // Adding members is refused before a client is looked for, so the text is the same with and
    // without one.
    EXPECT_EQ(ec.VipAdd(&vip, erro), 0);
    EXPECT_EQ(erro, S("不支持新增会员"));
}

// ---- members and coupons -----------------------------------------------------------------------------------------

TEST_F(ECAdapterTest, MembersAreListedWithTheirBalanceInYuan)
{
    QString erro = S("unchanged");
    TOXAVipList list;
    // A search without a card number ends with 0 before any request is sent and leaves the
    // caller's text as it was.
    EXPECT_EQ(ec.GetVipList(QString(), S("13800000000"), QString(), 1, 20, list, erro), 0);
    EXPECT_EQ(erro, S("unchanged"));
    EXPECT_TRUE(To("mc/member/getMemberList").isEmpty());

    On("mc/member/getMemberList",
       FakePlatform::Envelope("{\"items\":[{\"code\":\"C1\",\"rankId\":\"3\",\"name\":\"甲\",\"phone\":\"138\","
                              "\"sex\":1,\"currentAmount\":12345,\"currentPoint\":9},{\"code\":\"C2\",\"phone\":\"1\"},"
                              "{\"code\":\"C3\",\"rankId\":\"3\",\"sex\":2,\"phone\":\"139\"}]}"));
    ASSERT_EQ(ec.GetVipList(S("C1"), QString(), QString(), 3, 20, list, erro), 1) << erro.toStdString();
    // The caller counts pages from 1 and the platform's cursor counts from 0, so page 3 is asked
    // for as 2.
    EXPECT_EQ(BodyNumber(To("mc/member/getMemberList").last(), "cursor"), 2);
    ASSERT_EQ(list.Flist.size(), 2u) << "a member without rank is skipped";
    EXPECT_EQ(list.Flist[0]->Fcard_no, S("C1"));
    EXPECT_EQ(list.Flist[0]->Fsex, S("男"));
    // The platform gives the balance in hundredths: 12345 becomes 123.45.
    EXPECT_DOUBLE_EQ(list.Flist[0]->Fbanlance, 123.45);
    EXPECT_EQ(list.Flist[0]->Fpoints, 9);
    EXPECT_EQ(list.Flist[1]->Fsex, S("女"));
}

TEST_F(ECAdapterTest, NegativePointsAreTakenAway)
{
    // The member has to be found by card code first, because the points requests work on the
    // member id from this reply.
    On("mc/member/getMemberDetail", FakePlatform::Envelope("{\"mid\":12345678901,\"code\":\"C001\"}"));
    On("mc/member/useMemberPointAmountOffLine", FakePlatform::Envelope("{\"status\":true}"));
    On("mc/member/addMemberPointAmount", FakePlatform::Envelope("{\"status\":true}"));
    QString erro;
    ASSERT_EQ(ec.VipIntegral(S("C001"), S("F1"), -5, S("op"), S("r"), erro), 1) << erro.toStdString();
    EXPECT_EQ(To("mc/member/useMemberPointAmountOffLine").size(), 1);
    // The sign selects the request and is then dropped: -5 is sent as 5 to the one that uses
    // points.
    EXPECT_EQ(BodyNumber(To("mc/member/useMemberPointAmountOffLine").last(), "point"), 5);
    EXPECT_TRUE(To("mc/member/addMemberPointAmount").isEmpty());
    ASSERT_EQ(ec.VipIntegral(S("C001"), S("F2"), 7, S("op"), S("r"), erro), 1) << erro.toStdString();
    // A positive value goes to the adding request, which the -5 before it must not have reached.
    EXPECT_EQ(To("mc/member/addMemberPointAmount").size(), 1);
}

TEST_F(ECAdapterTest, ACouponIsReadWithItsTypeAndDates)
{
    On("ec/coupon/getCouponByCode",
       FakePlatform::Envelope(QByteArray("{\"code\":\"Q1\",\"name\":\"满减\",\"type\":2,\"cashTicketCondition\":50,"
                                         "\"acceptGoodsType\":1,\"cashTicketAmt\":5,\"discount\":85,\"status\":7,"
                                         "\"useRemark\":\"限堂食\",\"startDate\":") +
                              KCreateMs + ",\"expDate\":0}"));
    TOXACoupon c;
    QString erro;
    ASSERT_EQ(ec.CouponCodeGet(S("Q1"), c, erro), 1) << erro.toStdString();
    EXPECT_EQ(c.Fcode, S("Q1"));
    EXPECT_EQ(c.Ftitle, S("满减"));
    EXPECT_EQ(c.Fctype, 2);
    EXPECT_DOUBLE_EQ(c.Fminamt, 50);
    EXPECT_DOUBLE_EQ(c.Fvalue, 5);
    // The platform's 85 is stored as 8.5, a tenth of it.
    EXPECT_DOUBLE_EQ(c.Fdiscount, 8.5);
    // The status is converted as well: the platform's 7 is stored as 2.
    EXPECT_EQ(c.Fstatus, 2);
    EXPECT_EQ(c.Fremark, S("限堂食"));
    EXPECT_EQ(c.Fbegindate, S("2024-01-31 12:00:00"));
    // A date of 0 means there is none and gives an empty text, not a day in 1970.
    EXPECT_TRUE(c.Fexpirydate.isEmpty());
}
