// Writing and reading a reply of 20 orders: our writer against nlohmann's dump of the same document.
#include "foundation/JSONHelperUtil.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

using namespace vantora;

namespace {

class TBLine : public TKvObject
{
    KV_OBJECT(TBLine, TKvObject)
public:
    qint64 sku_id = 0;
    QString sku_code;
    QString goods_name;
    double price = 0;
    int qty = 0;
    double discount = 0;
    KV_PROPS(KV_FIELD(sku_id), KV_FIELD(sku_code), KV_FIELD(goods_name), KV_FIELD(price), KV_FIELD(qty),
             KV_FIELD(discount))
};

class TBOrder : public TKvObject
{
    KV_OBJECT(TBOrder, TKvObject)
public:
    qint64 order_no = 0;
    int order_status = 0;
    int pay_status = 0;
    QString buyer_name;
    QString buyer_phone;
    QString receiver_address;
    QString remark;
    double total_amount = 0;
    double delivery_amount = 0;
    bool is_self_pickup = false;
    TDateTime create_time;
    TDateTime update_time;
    QString shop_id;
    QStringList tags;
    TKvObjectList<TBLine> items;
    KV_PROPS(KV_FIELD(order_no), KV_FIELD(order_status), KV_FIELD(pay_status), KV_FIELD(buyer_name),
             KV_FIELD(buyer_phone), KV_FIELD(receiver_address), KV_FIELD(remark), KV_FIELD(total_amount),
             KV_FIELD(delivery_amount), KV_FIELD(is_self_pickup), KV_FIELD(create_time), KV_FIELD(update_time),
             KV_FIELD(shop_id), KV_FIELD(tags), KV_FIELD(items))
};

class TBReply : public TKvObject
{
    KV_OBJECT(TBReply, TKvObject)
public:
    int row_count = 0;
    int page_no = 1;
    int page_size = 20;
    TKvObjectList<TBOrder> page_data;
    KV_PROPS(KV_FIELD(row_count), KV_FIELD(page_no), KV_FIELD(page_size), KV_FIELD(page_data))
};

// Built by the lambda on the first call and shared by the benchmarks from then on. It is const, so
// no benchmark can change the document another one measures.
const TBReply &Reply()
{
    static const TBReply r = [] {
        TBReply r;
        r.row_count = 20;
        for (int i = 0; i < 20; ++i) {
            auto o = std::make_unique<TBOrder>();
            // The numbers run from 9007199254740000 to 9007199254740019, all below 2^53
            // (9007199254740992), so they stay exact even where a reader holds numbers as doubles.
            o->order_no = 9007199254740000LL + i;
            o->order_status = 2;
            o->pay_status = 1;
            o->buyer_name = QString::fromUtf16(u"\u5f20\u4e09") + QString::number(i);
            // The index is padded with zeros to four digits, so each order's number has the same
            // length: i = 7 gives 13800130007.
            o->buyer_phone = QStringLiteral("1380013%1").arg(i, 4, 10, QLatin1Char('0'));
            o->receiver_address = QString::fromUtf16(u"\u5e7f\u4e1c\u7701\u6df1\u5733\u5e02\u5357\u5c71\u533a "
                                                     u"Road 12/B, Unit 3");
            o->remark = QStringLiteral("please deliver before 6 pm / call first");
            o->total_amount = 128.5 + i;
            o->delivery_amount = 8;
            // True for i = 0, 3, ... 18, that is 7 of the 20 orders, so both boolean values occur
            // in the text.
            o->is_self_pickup = i % 3 == 0;
            // The divisor must be a double: with integer division i / 100 would be 0 for every i
            // below 20, and all orders would carry the same time.
            o->create_time = TDateTime(45322.5 + i / 100.0);
            o->update_time = TDateTime(45322.6 + i / 100.0);
            o->shop_id = QStringLiteral("4020112");
            o->tags = {QStringLiteral("vip"), QStringLiteral("new")};
            for (int k = 0; k < 3; ++k) {
                auto l = std::make_unique<TBLine>();
                l->sku_id = 100000 + k;
                // The code differs on every line (i = 7, k = 2 gives SKU-7-2), while sku_id
                // repeats the same three values in each order.
                l->sku_code = QStringLiteral("SKU-%1-%2").arg(i).arg(k);
                l->goods_name = QString::fromUtf16(u"\u6709\u673a\u7eff\u8336 250g");
                l->price = 39.9;
                l->qty = k + 1;
                l->discount = 0.5;
                // Ownership moves into the order here, and the order's own moves into the reply
                // below, so neither pointer may be used after its push_back.
                o->items.push_back(std::move(l));
            }
            r.page_data.push_back(std::move(o));
        }
        return r;
    }();
    return r;
}

void BM_OurWriterObject(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TJSONHelper::Obj2JSON(Reply()));
}
BENCHMARK(BM_OurWriterObject);

// The same document in both DOM writers.
const QString &ReplyText()
{
    static const QString t = TJSONHelper::Obj2JSON(Reply());
    return t;
}

void BM_OurWriterDocument(benchmark::State &state)
{
    // Parsed once before the loop, so only the writing of the finished tree is timed.
    const TJSONValue v = TJSONValue::Parse(ReplyText());
    for (auto _ : state)
        benchmark::DoNotOptimize(v.ToJSON());
}
BENCHMARK(BM_OurWriterDocument);

void BM_NlohmannDumpAscii(benchmark::State &state)
{
    const QByteArray u = ReplyText().toUtf8();
    // ordered_json keeps the keys in the order of the text, where plain nlohmann::json would sort
    // them by name.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(u.begin(), u.end());
    for (auto _ : state) {
        std::string s = j.dump(-1, ' ', true);
        benchmark::DoNotOptimize(QString::fromLatin1(s.data(), qsizetype(s.size())));
    }
}
BENCHMARK(BM_NlohmannDumpAscii);

void BM_ParseIntoObject(benchmark::State &state)
{
    QString erro;
    for (auto _ : state) {
        // A fresh object each time, so no orders of the previous iteration are left in page_data;
        // its construction and destruction count in the time.
        TBReply r;
        benchmark::DoNotOptimize(TJSONHelper::JSON2Obj(ReplyText(), r, erro));
    }
}
BENCHMARK(BM_ParseIntoObject);

void BM_JSONValueData(benchmark::State &state)
{
    // ReplyText() is a complete JSON object and becomes the value of "data"; the last brace closes
    // the envelope. It is put together before the loop, so the joining is not timed.
    const QString envelope =
        QStringLiteral(R"({"code":{"errcode":0,"errmsg":"success"},"data":)") + ReplyText() + QLatin1Char('}');
    for (auto _ : state)
        benchmark::DoNotOptimize(TJSONHelper::JSONValue(envelope, QStringLiteral("data"), QString(), 0));
}
BENCHMARK(BM_JSONValueData);

} // namespace

BENCHMARK_MAIN();
