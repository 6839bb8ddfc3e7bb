/*
 * Draws a fixed set of orders from a seed and answers the platform's requests from it. The
 * constructor settles every change and refund time in advance. A handler never advances an order:
 * it asks aNowMs for the present and derives from At() what the platform would show then. Both
 * kinds select orders through ListedIn and cut pages with TPageCut, then format the rows as JSON
 * text. The handlers hold a pointer to the generator, so it has to outlive the serving of
 * requests.
 */
#include "tests/support/OrderGenerator.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <algorithm>
#include <random>

namespace testsupport {

namespace {

// The page size of the smart-retail lists, and of a shop-kind request that names none.
constexpr int KPage = 20;

// A body that is not a JSON object gives an empty object, so its fields then read as their
// defaults. A missing page number reads as 0, which TPageCut answers with no rows.
QJsonObject BodyOf(const TRecordedRequest &aReq)
{
    return QJsonDocument::fromJson(aReq.Body).object();
}

QByteArray Num(qint64 aValue)
{
    return QByteArray::number(aValue);
}

// Always two decimals and no exponent. The generated prices are multiples of 0.5, so nothing is
// lost in rounding.
QByteArray Money(double aValue)
{
    return QByteArray::number(aValue, 'f', 2);
}

// The platform keeps Beijing time, as the client's time stamps assume.
const QTimeZone KBeijing(8 * 3600);

// The shop kind's "yyyy-MM-dd HH:mm:ss", and back.
QByteArray Stamp(qint64 aMs)
{
    // Milliseconds are dropped. The zone shifts the clock by eight hours: 0 becomes "1970-01-01
    // 08:00:00".
    return QDateTime::fromMSecsSinceEpoch(aMs, KBeijing).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
}

// aDefault stands in for a missing or malformed text, which lets a request leave either end of its
// window open.
qint64 StampMs(const QString &aText, qint64 aDefault)
{
    QDateTime t = QDateTime::fromString(aText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        return aDefault;
    // The parsed text carries no zone and is taken as the machine's local time. This keeps its
    // date and clock digits and reads them as Beijing time, so the result does not depend on where
    // the tests run.
    t.setTimeZone(KBeijing);
    return t.toMSecsSinceEpoch();
}

// A time stamp of the smart-retail kind, sent as a number or as the text of one.
qint64 StampValue(const QJsonValue &aValue)
{
    return aValue.isString() ? aValue.toString().toLongLong() : aValue.toInteger();
}

// The update window of a shop-kind request: whole seconds, both ends included.
std::pair<qint64, qint64> WPWindow(const QJsonObject &aBody, qint64 aNowMs)
{
    // The end names a whole second, so 999 ms are added to reach its last millisecond: an end of
    // 10 s covers up to 10 999 ms. A missing begin means from 0 and a missing end means up to now.
    return {StampMs(aBody.value(QLatin1String("update_begin_time")).toString(), 0),
            StampMs(aBody.value(QLatin1String("update_end_time")).toString(), aNowMs) + 999};
}

// A page of aRows of the smart-retail kind.
TScriptedReply ECPage(int aTotal, int aPage, const QList<QByteArray> &aRows)
{
    // aTotal counts the matches on all pages, while aRows holds those of this page only.
    return FakePlatform::Envelope("{\"totalCount\":" + Num(aTotal) + ",\"pageSize\":" + Num(KPage) +
                                  ",\"pageNum\":" + Num(aPage) + ",\"pageList\":[" + aRows.join(',') + "]}");
}

// Counts the matches of a listing and tells which of them fall on the page asked for, so that a
// reply is made of its page's rows only: the server threads share the client's heap, and a
// listing made whole for every page would be the stand-in's memory counted as the client's.
class TPageCut
{
public:
    // Pages count from 1: page 2 of size 20 covers the positions from 20 up to, but not including,
    // 40. A page or size of zero or less gives an empty range, though the matches are still
    // counted. The cast comes before the multiplication so that it is done in qsizetype.
    TPageCut(int aPage, int aSize)
        : FFrom(aPage > 0 && aSize > 0 ? qsizetype(aPage - 1) * aSize : 0)
        , FTo(aPage > 0 && aSize > 0 ? FFrom + aSize : 0)
    {}
    // One more match: whether it is on the page.
    bool Take()
    {
        // The position is taken and the total raised even when the row is off the page. Take()
        // must therefore run once for each match and for nothing else, which is why callers put it
        // last in their && conditions.
        const qsizetype at = FTotal++;
        return at >= FFrom && at < FTo;
    }
    int Total() const { return int(FTotal); }

private:
    // FFrom has to be declared before FTo: members are initialized in this order, and FTo is
    // computed from FFrom.
    qsizetype FFrom, FTo, FTotal = 0;
};

// Without a plan the handler is returned as it is, so requests reach it directly.
LoopbackServer::THandler Through(FaultPlan *aPlan, LoopbackServer::THandler aHandler)
{
    return aPlan ? aPlan->Wrap(std::move(aHandler)) : aHandler;
}

// The platform's code of a status: smart-retail 1 in trade, 3 finished, 4 closed.
int ECStatus(OrderGenerator::TStatus aStatus)
{
    // These codes differ from the values of TStatus, where Finished is 2 and Closed is 3. The shop
    // kind sends the TStatus values themselves.
    return aStatus == OrderGenerator::Finished ? 3 : aStatus == OrderGenerator::Closed ? 4 : 1;
}

} // namespace

double OrderGenerator::TOrder::Amount() const
{
    double a = 0;
    for (const TLine &l : Lines)
        a += l.Amount();
    return a;
}

// The shop kind's first order is "WP9000000000001"; its lookup by number takes the two letters off
// again.
QString OrderGenerator::TOrder::OrderNo(bool aShopKind) const
{
    return (aShopKind ? QStringLiteral("WP") : QString()) + QString::number(No);
}

const OrderGenerator::TChange *OrderGenerator::TOrder::At(qint64 aNowMs) const
{
    // The last match wins, so this relies on Changes being in rising time order, as the
    // constructor appends them. A change at exactly aNowMs already counts. The result points into
    // Changes and lasts only as long as the order does.
    const TChange *last = nullptr;
    for (const TChange &c : Changes)
        if (c.AtMs <= aNowMs)
            last = &c;
    return last;
}

// Every random choice comes from one generator in a fixed sequence, so the same seed and options
// give the same orders in the same build. Adding, dropping or moving a draw changes what follows
// it, including all later orders.
OrderGenerator::OrderGenerator(quint64 aSeed, const TOptions &aOptions)
{
    std::mt19937_64 rng(aSeed ^ 0x5eed0fca11ULL);
    auto below = [&rng](qint64 aBound) {
        // Gives 0 to aBound - 1; aBound has to be at least 1.
        return std::uniform_int_distribution<qint64>(0, aBound - 1)(rng);
    };
    // Each line of an order takes a SKU of its own, so there must be at least as many SKUs as
    // lines, whatever the options say.
    const int skus = std::max(aOptions.Skus, aOptions.Lines);
    // Three consecutive SKUs share one SPU. For s = 4 that gives SPU 7101 with code "G1" and SKU
    // 710004 with code "G1-4".
    for (int s = 0; s < skus; ++s)
        FSkus.append(
            {7100 + s / 3, 710000 + s, QStringLiteral("G%1").arg(s / 3), QStringLiteral("G%1-%2").arg(s / 3).arg(s)});
    // Times are drawn in seconds and multiplied back, which keeps every change on a whole second.
    // The minimum of 1 keeps below() valid for a span shorter than a second.
    const qint64 span = std::max<qint64>(aOptions.SpanMs / 1000, 1);
    for (int n = 0; n < aOptions.Orders; ++n) {
        TOrder o;
        // Numbers rise by one with the position in FOrders, so walking the list is walking in
        // number order.
        o.No = 9'000'000'000'001 + n;
        o.StoreId = aOptions.StoreIds.isEmpty() ? 0 : aOptions.StoreIds.at(qsizetype(below(aOptions.StoreIds.size())));
        const qint64 created = aOptions.FromMs / 1000 + below(span);
        o.Changes.append({created * 1000, Trading});
        // Two in three finish, one in six closes, the rest stay in trade; a finished one in four is refunded.
        const qint64 fate = below(6);
        // At least one second after the creation, so the two changes never share a time. It may
        // fall beyond the span: with 600 s, creation is at most 599 s after the start, the finish
        // at most 1199 s and a refund at most 1799 s.
        const qint64 later = created + 1 + below(span);
        if (fate < 4)
            o.Changes.append({later * 1000, Finished});
        else if (fate == 4)
            o.Changes.append({later * 1000, Closed});
        // The second draw happens only for finished orders, so the number of draws differs from
        // order to order.
        if (fate < 4 && below(4) == 0)
            o.RefundAtMs = (later + 1 + below(span)) * 1000;
        // Shuffling all SKU indexes and taking the first ones gives each line of the order a
        // different SKU.
        QList<int> pool;
        for (int s = 0; s < skus; ++s)
            pool.append(s);
        std::shuffle(pool.begin(), pool.end(), rng);
        // Quantities run from 1 to 3 and prices from 5.00 to 204.50 in steps of 0.50.
        for (int l = 0; l < aOptions.Lines; ++l)
            o.Lines.append({pool.at(l), int(1 + below(3)), double(5 + below(200)) + 0.5 * double(below(2))});
        // Done before the append, while the size is still the index the order is about to get. An
        // index stays right when the list grows, where a pointer might not.
        FByNo.insert(o.No, FOrders.size());
        FOrders.append(o);
    }
}

// Null for an unknown number. The order is found whether or not it has been created yet, so
// callers that answer for a present time also check At(). FOrders does not change after
// construction, so the pointer holds as long as the generator.
const OrderGenerator::TOrder *OrderGenerator::Find(qint64 aNo) const
{
    const auto it = FByNo.constFind(aNo);
    return it == FByNo.constEnd() ? nullptr : &FOrders.at(*it);
}

qint64 OrderGenerator::LastChangeMs() const
{
    // The last entry of Changes is the order's latest. A RefundAtMs of 0 never wins, and without
    // orders the result is 0.
    qint64 last = 0;
    for (const TOrder &o : FOrders)
        last = std::max({last, o.Changes.last().AtMs, o.RefundAtMs});
    return last;
}

// Only the change in force at aNowMs counts, so an order leaves its old window when it changes
// again. Created at 10 s and finished at 50 s, it is in the window 0 to 20 s when asked at 30 s,
// but no longer at 60 s. Both ends are included, and a refund does not move the order.
bool OrderGenerator::ListedIn(const TOrder &aOrder, qint64 aStartMs, qint64 aEndMs, qint64 aNowMs)
{
    const TChange *c = aOrder.At(aNowMs);
    return c && c->AtMs >= aStartMs && c->AtMs <= aEndMs;
}

QList<const OrderGenerator::TOrder *> OrderGenerator::Listed(qint64 aStartMs, qint64 aEndMs, qint64 aNowMs) const
{
    QList<const TOrder *> out;
    for (const TOrder &o : FOrders)
        if (ListedIn(o, aStartMs, aEndMs, aNowMs))
            out.append(&o);
    return out;
}

// The text is joined by hand without escaping, which works because the generated codes hold only
// letters, digits and dashes. Before the creation the order is shown as in trade.
QByteArray OrderGenerator::ECDetail(const TOrder &aOrder, qint64 aNowMs) const
{
    const TChange *c = aOrder.At(aNowMs);
    const TStatus status = c ? c->Status : Trading;
    QList<QByteArray> lines;
    for (const TLine &l : aOrder.Lines) {
        const TSku &s = FSkus.at(l.Sku);
        lines.append("{\"goodsId\":" + Num(s.SpuId) + ",\"skuId\":" + Num(s.SkuId) + ",\"goodsTitle\":\"商品" +
                     s.SpuCode.toUtf8() + "\",\"skuName\":\"" + s.SkuCode.toUtf8() + "\",\"price\":" + Money(l.Price) +
                     ",\"originalPrice\":" + Money(l.Price) + ",\"skuNum\":" + Num(l.Qty) +
                     ",\"totalAmount\":" + Money(l.Amount()) + "}");
    }
    // One sum serves as goods, total and paid amount: these orders have no discount or freight.
    const QByteArray amount = Money(aOrder.Amount());
    return "{\"orderNo\":" + Num(aOrder.No) + ",\"processStoreId\":" + Num(aOrder.StoreId) +
           ",\"orderStatus\":" + Num(ECStatus(status)) + ",\"orderStatusName\":\"s" + Num(ECStatus(status)) +
           "\",\"createTime\":" + Num(aOrder.Changes.first().AtMs) +
           ",\"channelTypeName\":\"小程序\",\"goodsAmount\":" + amount + ",\"totalAmount\":" + amount +
           ",\"paymentAmount\":" + amount +
           ",\"paymentInfo\":{\"paymentType\":1,\"paymentStatus\":1,\"paymentTypeName\":\"微信支付\",\"tradeId\":\"T" +
           Num(aOrder.No) + "\",\"channelTrxNo\":\"C" + Num(aOrder.No) + "\"},\"itemList\":[" + lines.join(',') + "]}";
}

// Used both for a row of the list and for the single order, so the two agree at the same aNowMs.
// Called before the creation, it gives status 1 and an update time of 1970.
QByteArray OrderGenerator::WPRow(const TOrder &aOrder, qint64 aNowMs) const
{
    const TChange *c = aOrder.At(aNowMs);
    QList<QByteArray> lines;
    for (const TLine &l : aOrder.Lines) {
        const TSku &s = FSkus.at(l.Sku);
        lines.append("{\"spu_id\":" + Num(s.SpuId) + ",\"sku_id\":" + Num(s.SkuId) + ",\"spu_code\":\"" +
                     s.SpuCode.toUtf8() + "\",\"sku_code\":\"" + s.SkuCode.toUtf8() + "\",\"sku_name\":\"商品" +
                     s.SkuCode.toUtf8() + "\",\"sale_price\":" + Money(l.Price) + ",\"qty\":" + Num(l.Qty) +
                     ",\"price\":" + Money(l.Price) + ",\"amount\":" + Money(l.Amount()) + "}");
    }
    const QByteArray amount = Money(aOrder.Amount());
    // Unlike the smart-retail detail, this sends the order number, the times and the shop as text.
    // The update time is that of the change ListedIn selects by.
    return "{\"order_no\":\"" + aOrder.OrderNo(true).toLatin1() + "\",\"order_source\":\"微信\",\"order_type\":1," +
           "\"order_status\":" + Num(c ? c->Status : Trading) + ",\"create_time\":\"" +
           Stamp(aOrder.Changes.first().AtMs) + "\",\"update_time\":\"" + Stamp(c ? c->AtMs : 0) +
           "\",\"pay_time\":\"" + Stamp(aOrder.Changes.first().AtMs) + "\",\"goods_amount\":" + amount +
           ",\"real_amount\":" + amount + ",\"is_onlinepay\":true,\"pay_status\":1,\"payment_id\":\"P" +
           Num(aOrder.No) + "\",\"payment_code\":\"wxpay\",\"payment_name\":\"微信支付\",\"payment_thirdno\":\"T" +
           Num(aOrder.No) + "\",\"receiver_name\":\"张三\",\"distribution_type\":1,\"delivery_type\":\"0\"," +
           "\"shop_id\":\"" + Num(aOrder.StoreId) + "\",\"order_details\":[" + lines.join(',') + "]}";
}

// The handlers keep copies of aNowMs but only pointers to this generator and, through Wrap,
// whatever the plan needs. aNowMs is called anew for each request, so moving the test's clock
// changes the next reply.
void OrderGenerator::ServeEC(FakePlatform &aFake, std::function<qint64()> aNowMs, FaultPlan *aPlan) const
{
    LoopbackServer &s = aFake.Server();
    s.On(FakePlatform::ApiPath(QString::fromLatin1(ECListPath)),
         Through(aPlan, [this, aNowMs](const TRecordedRequest &r) {
             const QJsonObject body = BodyOf(r);
             const QJsonObject q = body.value(QLatin1String("queryParameter")).toObject();
             const int page = body.value(QLatin1String("pageNum")).toInt();
             const qint64 start = StampValue(q.value(QLatin1String("updateStartTime")));
             const qint64 end = StampValue(q.value(QLatin1String("updateEndTime")));
             // Read once per request, so that all orders are judged at the same instant.
             const qint64 now = aNowMs();
             TPageCut cut(page, KPage);
             QList<QByteArray> rows;
             // Walks every order even after the page is full, since the total needs all matches.
             // While neither the window nor the shown states change, the pages neither overlap nor
             // leave gaps.
             for (const TOrder &o : FOrders)
                 if (ListedIn(o, start, end, now) && cut.Take())
                     rows.append("{\"orderNo\":" + Num(o.No) + "}");
             return ECPage(cut.Total(), page, rows);
         }));
    s.On(FakePlatform::ApiPath(QString::fromLatin1(ECDetailPath)),
         Through(aPlan, [this, aNowMs](const TRecordedRequest &r) {
             const qint64 no = BodyOf(r).value(QLatin1String("orderNo")).toInteger();
             const qint64 now = aNowMs();
             // An order not created yet gets the same error as an unknown number.
             if (const TOrder *o = Find(no); o && o->At(now))
                 return FakePlatform::Envelope(ECDetail(*o, now));
             return FakePlatform::Error(50001, "order not found");
         }));
    s.On(FakePlatform::ApiPath(QString::fromLatin1(ECRightsPath)),
         Through(aPlan, [this, aNowMs](const TRecordedRequest &r) {
             // Only the page number is read from the request: this list has no time window and
             // holds every refund made up to now.
             const int page = BodyOf(r).value(QLatin1String("pageNum")).toInt();
             const qint64 now = aNowMs();
             TPageCut cut(page, KPage);
             QList<QByteArray> rows;
             // The test for > 0 is needed because 0 means no refund and would otherwise pass as a
             // time long past.
             for (const TOrder &o : FOrders)
                 if (o.RefundAtMs > 0 && o.RefundAtMs <= now && cut.Take())
                     rows.append(
                         "{\"id\":" + Num(o.No - 9'000'000'000'000) + ",\"orderNo\":" + Num(o.No) +
                         ",\"processStoreId\":" + Num(o.StoreId) +
                         ",\"rightsType\":1,\"rightsStatus\":3,\"rightsStatusName\":\"已退款\",\"refundAmount\":" +
                         Money(o.Lines.first().Amount()) + ",\"flagContent\":\"不想要了\"}");
             return ECPage(cut.Total(), page, rows);
         }));
}

// Here the list carries whole orders, not just numbers, and the request may choose the page size.
// Lifetime and clock follow the same rules as in ServeEC.
void OrderGenerator::ServeWP(FakePlatform &aFake, std::function<qint64()> aNowMs, FaultPlan *aPlan) const
{
    LoopbackServer &s = aFake.Server();
    s.On(FakePlatform::ApiPath(QString::fromLatin1(WPOrdersPath)),
         Through(aPlan, [this, aNowMs](const TRecordedRequest &r) {
             const QJsonObject body = BodyOf(r);
             const int page = body.value(QLatin1String("page_no")).toInt();
             const int size = body.value(QLatin1String("page_size")).toInt(KPage);
             const qint64 now = aNowMs();
             const auto [start, end] = WPWindow(body, now);
             TPageCut cut(page, size);
             QList<QByteArray> rows;
             for (const TOrder &o : FOrders)
                 if (ListedIn(o, start, end, now) && cut.Take())
                     rows.append(WPRow(o, now));
             return FakePlatform::WPPage(cut.Total(), page, rows, size);
         }));
    s.On(FakePlatform::ApiPath(QString::fromLatin1(WPOrderPath)),
         Through(aPlan, [this, aNowMs](const TRecordedRequest &r) {
             // "WP9000000000001" is looked up as 9000000000001. A number without the prefix is not
             // found, and text that is no number after it becomes 0, which no order has.
             const QString no = BodyOf(r).value(QLatin1String("order_no")).toString();
             const qint64 now = aNowMs();
             if (const TOrder *o = no.startsWith(QLatin1String("WP")) ? Find(no.mid(2).toLongLong()) : nullptr;
                 o && o->At(now))
                 return FakePlatform::Envelope(WPRow(*o, now));
             return FakePlatform::Error(50001, "order not found");
         }));
    s.On(FakePlatform::ApiPath(QString::fromLatin1(WPReturnsPath)),
         Through(aPlan, [this, aNowMs](const TRecordedRequest &r) {
             const QJsonObject body = BodyOf(r);
             const int page = body.value(QLatin1String("page_no")).toInt();
             const int size = body.value(QLatin1String("page_size")).toInt(KPage);
             const qint64 now = aNowMs();
             // Returns are selected by the refund's own time, not by the order's last change, so
             // an order can be in this window and outside that of the order list.
             const auto [start, end] = WPWindow(body, now);
             TPageCut cut(page, size);
             QList<QByteArray> rows;
             for (const TOrder &o : FOrders)
                 if (o.RefundAtMs > 0 && o.RefundAtMs <= now && o.RefundAtMs >= start && o.RefundAtMs <= end &&
                     cut.Take())
                     rows.append("{\"order_no\":\"" + o.OrderNo(true).toLatin1() + "\",\"order_detail_id\":" +
                                 Num(o.No - 9'000'000'000'000) + ",\"return_type\":1,\"return_status\":5," +
                                 "\"return_amount\":" + Money(o.Lines.first().Amount()) + ",\"reason\":\"不想要了\"," +
                                 "\"create_time\":\"" + Stamp(o.RefundAtMs) + "\",\"update_time\":\"" +
                                 Stamp(o.RefundAtMs) + "\"}");
             return FakePlatform::WPPage(cut.Total(), page, rows, size);
         }));
}

} // namespace testsupport
