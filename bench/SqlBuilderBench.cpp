// The upsert builder on an order-sized row against the same statement written by hand into one
// pre-sized text. The ratio benchmark prints the floor (hand_ns), ours and their ratio (goal: at
// most 2).
#include "bench/InTurn.h"
#include "foundation/KvLibDateUtil.h"
#include "foundation/KvRTTIHelperUtil.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

using namespace vantora;

namespace {

// An order row of 42 properties that mixes text, int, double, 64-bit and date members, so that one
// statement passes through each of those value kinds. The values are fixed, which makes the built
// text the same on every run.
class TBenchOrder : public TKvObject
{
    KV_OBJECT(TBenchOrder, TKvObject)
public:
    QString soft_id = QStringLiteral("00001"), mrch_id = QStringLiteral("100000123"), shop_id = QStringLiteral("4021"),
            store_id = QStringLiteral("77"), order_no = QStringLiteral("20240131120000123456");
    int plat_id = 16, order_status = 3, order_type = 1, pay_status = 2, delivery_type = 1, item_count = 4,
        refund_status = 0;
    // Two of these texts hold apostrophes and several are Chinese, so quoting and wide characters
    // are part of the measured work. seller_remark and soft_order_no stay empty to cover the empty
    // text.
    QString order_status_desc = QStringLiteral("待发货"), buyer_name = QStringLiteral("O'Brien"),
            buyer_phone = QStringLiteral("13800000000"), receiver_name = QStringLiteral("张三"),
            receiver_phone = QStringLiteral("13900000000"), province = QStringLiteral("浙江省"),
            city = QStringLiteral("杭州市"), area = QStringLiteral("西湖区"),
            address = QStringLiteral("文三路 100 号 'A' 座"), buyer_remark = QStringLiteral("请尽快发货"),
            seller_remark, express_no = QStringLiteral("SF1234567890"), express_company = QStringLiteral("顺丰"),
            pay_type_desc = QStringLiteral("微信支付"), branch_no = QStringLiteral("0001"), soft_order_no;
    // Values with more than two decimals (0.123456, 3.3333) stand beside whole numbers and zeros,
    // so a difference in rounding between the two builders shows up in kSame.
    double order_amt = 128.5, pay_amt = 118.5, discount_amt = 10, freight_amt = 0.123456, point_amt = 0,
           coupon_amt = 3.3333, refund_amt = 0;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. A builder that passed it through a
    // double would write ...992, and the two statements would differ.
    qint64 buyer_wid = 9007199254740993LL, pay_id = 3000000001LL;
    TDateTime create_date = TDateTime::FromDate(QDate(2024, 1, 31), QTime(12, 0, 1));
    TDateTime pay_date = TDateTime::FromDate(QDate(2024, 1, 31), QTime(12, 3, 9));
    // Left at their default value to cover a date that was not set; delivery_date goes into both
    // the update and the insert, refund_date into the insert alone.
    TDateTime delivery_date, refund_date;
    TDateTime last_down_date = TDateTime::FromDate(QDate(2024, 2, 1), QTime(8, 0));
    // HandBuilt repeats this order in its column table. A property added, dropped or moved here
    // needs the same change there, or kSame ends the program at start.
    KV_PROPS(KV_FIELD(soft_id), KV_FIELD(plat_id), KV_FIELD(mrch_id), KV_FIELD(shop_id), KV_FIELD(store_id),
             KV_FIELD(order_no), KV_FIELD(order_status), KV_FIELD(order_status_desc), KV_FIELD(order_type),
             KV_FIELD(pay_status), KV_FIELD(delivery_type), KV_FIELD(item_count), KV_FIELD(refund_status),
             KV_FIELD(buyer_name), KV_FIELD(buyer_phone), KV_FIELD(receiver_name), KV_FIELD(receiver_phone),
             KV_FIELD(province), KV_FIELD(city), KV_FIELD(area), KV_FIELD(address), KV_FIELD(buyer_remark),
             KV_FIELD(seller_remark), KV_FIELD(express_no), KV_FIELD(express_company), KV_FIELD(pay_type_desc),
             KV_FIELD(branch_no), KV_FIELD(soft_order_no), KV_FIELD(order_amt), KV_FIELD(pay_amt),
             KV_FIELD(discount_amt), KV_FIELD(freight_amt), KV_FIELD(point_amt), KV_FIELD(coupon_amt),
             KV_FIELD(refund_amt), KV_FIELD(buyer_wid), KV_FIELD(pay_id), KV_FIELD(create_date), KV_FIELD(pay_date),
             KV_FIELD(delivery_date), KV_FIELD(refund_date), KV_FIELD(last_down_date))
};

// These three texts must stay defined above kSame: objects of one source file are initialised in
// the order of their definitions, and kSame reads them while it is being initialised.
const QString kTable = QStringLiteral("ecp_t_order");
// The six key columns pick the row in the where condition. They are written by the insert but left
// out of the update's set list.
const QString kKeys = QStringLiteral("soft_id,plat_id,mrch_id,shop_id,store_id,order_no");
// Columns that the insert writes and the update leaves alone. With the six keys they make the 11
// entries marked false in HandBuilt, so 31 of the 42 columns are updated.
const QString kSkip = QStringLiteral("refund_status,refund_amt,refund_date,soft_order_no,branch_no");

// The same statement, written by hand with the same value rules.
QString HandBuilt(const TBenchOrder &o)
{
    using H = TKvRttiHelper;
    // Quoting goes through the library's own function, so this side differs from the builder in
    // how it puts the text together and not in its escaping rule.
    auto q = [](const QString &s) {
        return TkvLibDate::SqlStr(s);
    };
    // Starts with " and" because it is glued behind "where 1=1 ". It is used twice, in the exists
    // test and in the update, and follows the column order of kKeys.
    const QString cond = QStringLiteral(" and soft_id=") + q(o.soft_id) + QStringLiteral(" and plat_id=") +
                         QString::number(o.plat_id) + QStringLiteral(" and mrch_id=") + q(o.mrch_id) +
                         QStringLiteral(" and shop_id=") + q(o.shop_id) + QStringLiteral(" and store_id=") +
                         q(o.store_id) + QStringLiteral(" and order_no=") + q(o.order_no);
    struct Col
    {
        // The name goes into the statement as it stands, and value is finished SQL text, with its
        // quotes where the column needs them. A false set keeps the column out of the update; the
        // insert takes every entry.
        const char *name;
        QString value;
        bool set;
    };
    // Each value is turned into text once here and then used by the insert and, where set is true,
    // by the update too. The 64-bit ids are quoted while the int columns are bare; kSame holds
    // this side to that form.
    const Col cols[] = {
        {"soft_id", q(o.soft_id), false},
        {"plat_id", QString::number(o.plat_id), false},
        {"mrch_id", q(o.mrch_id), false},
        {"shop_id", q(o.shop_id), false},
        {"store_id", q(o.store_id), false},
        {"order_no", q(o.order_no), false},
        {"order_status", QString::number(o.order_status), true},
        {"order_status_desc", q(o.order_status_desc), true},
        {"order_type", QString::number(o.order_type), true},
        {"pay_status", QString::number(o.pay_status), true},
        {"delivery_type", QString::number(o.delivery_type), true},
        {"item_count", QString::number(o.item_count), true},
        {"refund_status", QString::number(o.refund_status), false},
        {"buyer_name", q(o.buyer_name), true},
        {"buyer_phone", q(o.buyer_phone), true},
        {"receiver_name", q(o.receiver_name), true},
        {"receiver_phone", q(o.receiver_phone), true},
        {"province", q(o.province), true},
        {"city", q(o.city), true},
        {"area", q(o.area), true},
        {"address", q(o.address), true},
        {"buyer_remark", q(o.buyer_remark), true},
        {"seller_remark", q(o.seller_remark), true},
        {"express_no", q(o.express_no), true},
        {"express_company", q(o.express_company), true},
        {"pay_type_desc", q(o.pay_type_desc), true},
        {"branch_no", q(o.branch_no), false},
        {"soft_order_no", q(o.soft_order_no), false},
        {"order_amt", H::SqlFloat(o.order_amt), true},
        {"pay_amt", H::SqlFloat(o.pay_amt), true},
        {"discount_amt", H::SqlFloat(o.discount_amt), true},
        {"freight_amt", H::SqlFloat(o.freight_amt), true},
        {"point_amt", H::SqlFloat(o.point_amt), true},
        {"coupon_amt", H::SqlFloat(o.coupon_amt), true},
        {"refund_amt", H::SqlFloat(o.refund_amt), false},
        {"buyer_wid", q(QString::number(o.buyer_wid)), true},
        {"pay_id", q(QString::number(o.pay_id)), true},
        {"create_date", H::SqlDateTime(o.create_date), true},
        {"pay_date", H::SqlDateTime(o.pay_date), true},
        {"delivery_date", H::SqlDateTime(o.delivery_date), true},
        {"refund_date", H::SqlDateTime(o.refund_date), false},
        {"last_down_date", H::SqlDateTime(o.last_down_date), true},
    };
    QString sql;
    // Counts characters, not bytes. A longer statement would still come out right, at the price of
    // a reallocation.
    sql.reserve(4096);
    // The run of blanks before "update", like the one before "insert" below, is part of the text
    // that kSame compares, so it cannot be tidied on one side alone.
    sql += QLatin1String("if exists(select 1 from ") + kTable + QLatin1String(" where 1=1 ") + cond +
           QLatin1String(")    update ") + kTable + QLatin1String(" set ");
    bool first = true;
    for (const Col &c : cols)
        if (c.set) {
            // The index cannot decide about the comma here: the first six entries are keys and are
            // passed over, so the first column written is order_status at index 6.
            if (!first)
                sql += QLatin1Char(',');
            first = false;
            sql += QLatin1String(c.name) + QLatin1Char('=') + c.value;
        }
    sql += QLatin1String(" where 1=1 ") + cond + QLatin1String(" else    insert into ") + kTable + QLatin1Char('(');
    // Names and values run over the same table in the same order, so the n-th value belongs to the
    // n-th name. No entry is passed over, and the index alone decides about the comma.
    for (size_t i = 0; i < std::size(cols); ++i) {
        if (i)
            sql += QLatin1Char(',');
        sql += QLatin1String(cols[i].name);
    }
    sql += QLatin1String(") values(");
    for (size_t i = 0; i < std::size(cols); ++i) {
        if (i)
            sql += QLatin1Char(',');
        sql += cols[i].value;
    }
    sql += QLatin1Char(')');
    return sql;
}

void BM_GetAdpterSql(benchmark::State &state)
{
    const TBenchOrder o;
    for (auto _ : state) {
        // A new text in each iteration, so no content or capacity is carried over from the one
        // before.
        QString res;
        benchmark::DoNotOptimize(TKvRttiHelper::GetAdpterSql(o, kTable, kKeys, kSkip, 1, res));
    }
}
BENCHMARK(BM_GetAdpterSql);

void BM_HandBuilt(benchmark::State &state)
{
    // The row is built outside the loop, so its construction is not part of the time per
    // statement.
    const TBenchOrder o;
    for (auto _ : state)
        benchmark::DoNotOptimize(HandBuilt(o));
}
BENCHMARK(BM_HandBuilt);

// Batches of both in each iteration, in turn; "ratio" is ours over the hand-built statement.
void BM_GetAdpterSqlOverHandBuiltRatio(benchmark::State &state)
{
    // One statement is short work next to reading a clock, so each turn runs 200 of them and the
    // counters divide by the batch again.
    constexpr int Batch = 200;
    const TBenchOrder o;
    const bench::TInTurn r = bench::RunInTurn(
        state,
        [&] {
            for (int i = 0; i < Batch; ++i) {
                QString res;
                benchmark::DoNotOptimize(TKvRttiHelper::GetAdpterSql(o, kTable, kKeys, kSkip, 1, res));
            }
        },
        [&] {
            for (int i = 0; i < Batch; ++i)
                benchmark::DoNotOptimize(HandBuilt(o));
        });
    // Statements built by each side. With 50 iterations n is 10,000, and a total of 30,000,000 ns
    // gives 3,000 ns per statement.
    const double n = double(state.iterations()) * Batch;
    state.counters["ours_ns"] = r.Ours / n;
    state.counters["hand_ns"] = r.Floor / n;
    state.counters["ratio"] = r.Ratio();
}
BENCHMARK(BM_GetAdpterSqlOverHandBuiltRatio);

// Both sides must build the same text, or the comparison means nothing.
const bool kSame = [] {
    // Runs while the program's static objects are initialised, ahead of main, so a mismatch stops
    // the program before a benchmark has printed a figure.
    const TBenchOrder o;
    QString res;
    if (TKvRttiHelper::GetAdpterSql(o, kTable, kKeys, kSkip, 1, res) != HandBuilt(o)) {
        std::fprintf(stderr, "the two statements differ\n");
        std::abort();
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
