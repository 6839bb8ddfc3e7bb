// Reading smart-retail order replies (pages of 20 and 200 orders, one order detail) as the order pull
// does: the judgement of the reply, then the payload into the reply objects. The floor is
// nlohmann::json::parse of the same text alone; the ratio benchmarks print both and their ratio
// (goal: at most 1.5).
#include "bench/InTurn.h"
#include "platform/OxaAdapterIntf.h"
#include "platform/WMHelperUtil.h"
#include "platform/WMRespondUtil.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

using namespace vantora;

namespace {

// One order as the platform sends it: raw UTF-8, members the client does not read among the others.
std::string OrderJson(int i)
{
    // The index makes the orders of a page differ: for 7 the order number is 9000000000007,
    // goodsAmount is 7.5 and the nickname ends in 7.
    const std::string n = std::to_string(i);
    // The LL suffix makes the sum 64 bits wide; the order number does not fit in 32.
    const std::string no = std::to_string(9000000000000LL + i);
    // Neighbouring raw literals are joined by the compiler before any + is applied, so only the
    // spliced values cost a concatenation. The text before and after a splice must fit together as
    // JSON, as in n followed by ".5,".
    return R"({"orderNo":)" + no +
           R"(,"createTime":1706673600000,"updateTime":1706673900000,)"
           R"("channelType":1,"channelTypeName":"小程序","goodsAmount":)" +
           n +
           R"(.5,"deliveryPaymentAmount":8,)"
           R"("processStoreId":4021,"paymentAmount":118.5,"invoiceTexPaymentAmount":0,"invoiceTexAmount":0,)"
           R"("invoiceTexDiscountAmount":0,"processStoreTitle":"西湖文三路店","totalAmount":128.5,)"
           R"("buyerRemark":"请尽快发货，谢谢","orderStatusName":"待发货","storeTitle":"西湖文三路店",)"
           R"("transferType":0,"deliveryAmount":8,"orderStatus":1,"goodsPromotionInfo":"满100减10",)"
           R"("enableDelivery":1,"transferStatus":0,"deliveryTime":0,"flagRank":0,"flagContent":"",)"
           R"("shouldPaymentAmount":118.5,"orderSource":2,"vid":6015400123,"vidType":2,"bosId":4020112,)"
           R"("buyerInfo":{"wid":)" +
           std::to_string(5000000000000LL + i) + R"(,"userNickname":"张三)" + n +
           R"(","buyerPhone":"13800138000","userAvatar":"https://img/a.png"},)"
           R"("deliveryDetail":{"isSplitPackage":false,"deliveryTypeName":"快递","deliveryType":1,)"
           R"("receiverName":"李四","receiverMobile":"13900139000","receiverAddress":"浙江省杭州市西湖区文三路100号",)"
           R"("selfPickupDetail":null},)"
           R"("discountInfo":{"memberPointsDiscountAmount":0,"promotionDiscountAmount":10,"couponDiscountAmount":0,)"
           R"("merchantDiscountAmount":0,"balanceDiscountAmount":0,"membershipDiscountAmount":0,)"
           R"("couponCodeDiscountAmount":0,"usedMemberPoints":0},)"
           R"("operationList":[{"operationType":1,"name":"发货"},{"operationType":2,"name":"备注"}],)"
           R"("selfPickupDealInfoVo":{"leftTime":0,"selfPickupDealType":0},)"
           R"("merchantInfo":{"merchantTitle":"示例商户","processStoreId":4021,"storeTitle":"西湖文三路店",)"
           R"("processStoreTitle":"西湖文三路店","selfPickupSiteId":0,"pid":100000123,"storeId":4021},)"
           R"("paymentInfo":{"paymentType":1,"paymentStatus":2,"paymentTypeName":"微信支付",)"
           R"("tradeId":"T20240131120000)" +
           n + R"(","channelTrxNo":"4200002024013112)" + n +
           R"(","paymentTime":1706673700},)"
           R"("itemList":[{"goodsId":11,"skuAmount":39.9,"skuNum":2,"primaryCategory":"饮品","imageUrl":"https://img/1.png",)"
           R"("hadDeliveryItemNum":0,"skuName":"500ml","secondaryCategory":"茶饮","id":1,"paymentAmount":79.8,)"
           R"("price":39.9,"originalPrice":45,"deliveryOrderId":0,"totalAmount":79.8,"skuId":12,)"
           R"("goodsTitle":"有机绿茶 250g","shouldPaymentAmount":79.8,"baseDiscountInfo":{"membershipDiscountAmount":0},)"
           R"("goodsType":0,"outerGoodsCode":"G-11","outerSkuCode":"S-12"},)"
           R"({"goodsId":13,"skuAmount":48.6,"skuNum":1,"primaryCategory":"零食","imageUrl":"https://img/2.png",)"
           R"("hadDeliveryItemNum":0,"skuName":"原味","secondaryCategory":"坚果","id":2,"paymentAmount":38.7,)"
           R"("price":48.6,"originalPrice":48.6,"deliveryOrderId":0,"totalAmount":48.6,"skuId":14,)"
           R"("goodsTitle":"每日坚果 30 包","shouldPaymentAmount":38.7,"baseDiscountInfo":{"membershipDiscountAmount":0},)"
           R"("goodsType":0,"outerGoodsCode":"G-13","outerSkuCode":"S-14"}],)"
           R"("bizInfo":{"bizTypeName":"普通订单","bizType":0}})";
}

// Wraps a payload in the reply's outer object. aData goes in unquoted, so it must be a complete
// JSON value itself. The errcode "0" marks the success that JudgeRespond has to accept, since Ours
// throws for any result other than 1.
std::string Envelope(const std::string &aData)
{
    return R"({"code":{"errcode":"0","errmsg":"success"},"data":)" + aData + R"(,"globalTicket":"abc-123"})";
}

// Builds a full page: pageSize and totalCount both equal the number of rows in pageList. The
// orders are numbered from 0, so a page of 20 ends with order number 9000000000019.
std::string PageJson(int aOrders)
{
    std::string rows;
    for (int i = 0; i < aOrders; ++i) {
        // The comma goes before each row but the first, since JSON allows none after the last one.
        if (i)
            rows += ',';
        rows += OrderJson(i);
    }
    return Envelope(R"({"pageNum":1,"pageSize":)" + std::to_string(aOrders) + R"(,"totalCount":)" +
                    std::to_string(aOrders) + R"(,"pageList":[)" + rows + "]}");
}

// Argument: the orders of a page; 0 is one order detail.
const std::string &Text(int aOrders)
{
    // The first call builds all three texts, whichever one is asked for; later calls only return a
    // reference. A count other than 0 and 20 gets the page of 200, so an argument of 50 would make
    // Ours throw "orders lost". A new page size needs its own text here and in Reply.
    static const std::string detail = Envelope(OrderJson(7));
    static const std::string page20 = PageJson(20);
    static const std::string page200 = PageJson(200);
    return aOrders == 0 ? detail : aOrders == 20 ? page20 : page200;
}

// The reply as the HTTP helper hands it over.
const QString &Reply(int aOrders)
{
    // Made from the same texts as the floor reads, with the same choice by count, so both sides
    // read the same orders. The step from UTF-8 to QString happens once and is not repeated in
    // each iteration.
    static const QString detail = QString::fromStdString(Text(0));
    static const QString page20 = QString::fromStdString(Text(20));
    static const QString page200 = QString::fromStdString(Text(200));
    return aOrders == 0 ? detail : aOrders == 20 ? page20 : page200;
}

// One full read: judge the reply, then fill a fresh object from its payload. It throws when a step
// fails, so that a reply read badly cannot pass for a fast one.
void Ours(int aOrders)
{
    TJSONValue data;
    QString erro;
    TWMCode code;
    // JudgeRespond hands back the payload in data and the reason of a refusal in erro, which
    // becomes the text of the exception.
    if (TWMHelper::JudgeRespond(true, Reply(aOrders), data, erro, code) != 1)
        throw std::runtime_error(erro.toStdString());
    // For a detail the payload is the order itself; for a page it is an object whose pageList
    // holds the orders, so the two need different targets.
    if (aOrders == 0) {
        TECOrder order;
        oxa::Read(data, order);
        benchmark::DoNotOptimize(order.orderNo);
    } else {
        TWMRespondECOrderList page;
        oxa::Read(data, page);
        // Also covers the back() below: aOrders is not 0 in this branch, so a list that passes has
        // at least one element.
        if (page.pageList.size() != size_t(aOrders))
            throw std::runtime_error("orders lost");
        benchmark::DoNotOptimize(page.pageList.back()->orderNo);
    }
}

// Parses into a document that is thrown away at once. It starts from the UTF-8 text, while Ours
// starts from the QString.
void Floor(int aOrders)
{
    // A reference, so the text is not copied inside the measured work.
    const std::string &t = Text(aOrders);
    benchmark::DoNotOptimize(nlohmann::json::parse(t.begin(), t.end()));
}

void BM_ReadReply(benchmark::State &state)
{
    for (auto _ : state)
        Ours(int(state.range(0)));
}
// The arguments must be counts that Text and Reply know: 0 for the detail, 20 and 200 for the
// pages.
BENCHMARK(BM_ReadReply)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_NlohmannParse(benchmark::State &state)
{
    for (auto _ : state)
        Floor(int(state.range(0)));
}
// Takes the same arguments as BM_ReadReply, so each line of one has its counterpart in the other.
BENCHMARK(BM_NlohmannParse)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

// Both in each iteration, in turn; "ratio" is ours over the floor.
void BM_ReadReplyOverParseRatio(benchmark::State &state)
{
    const int orders = int(state.range(0));
    const bench::TInTurn r = bench::RunInTurn(
        state, [&] { Ours(orders); }, [&] { Floor(orders); });
    // The totals are nanoseconds over all iterations. 250,000,000 ns over 100 iterations is
    // 250,000 us in total and 2,500 us per reply.
    state.counters["ours_us"] = r.Ours / 1e3 / double(state.iterations());
    state.counters["floor_us"] = r.Floor / 1e3 / double(state.iterations());
    state.counters["ratio"] = r.Ratio();
}
BENCHMARK(BM_ReadReplyOverParseRatio)->Arg(0)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
