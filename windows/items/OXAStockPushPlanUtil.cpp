/*
 * Turns the ticked SKU records into an ordered list of progress lines and pushes in a single pass.
 * Lines gather in one open group, which is closed when the SPU key changes and once more at the
 * end. One push per SPU therefore needs records that arrive grouped by SPU: keys A, B, A give
 * three pushes, not two.
 */
#include "windows/items/OXAStockPushPlanUtil.h"
#include "sync/AppRecordUtil.h"

#include <cmath>

namespace vantora {

int TStockPushPlan::Pushes() const
{
    int n = 0;
    for (const TStockPushStep &s : Steps)
        n += s.IsPush() ? 1 : 0;
    return n;
}

TStockPushPlan PlanStockPush(const QList<TOxaItemSku *> &aRecords, int aPlatId, bool aZeroToo)
{
    TStockPushPlan plan;
    for (const TOxaItemSku *r : aRecords)
        plan.Ticked += r->select_tag == 1 ? 1 : 0;
    const bool byCode = aPlatId == 16;
    const QString total = QString::number(aRecords.size());
    TStockPushStep group;
    QString key, prefix;
    const auto push = [&] {
        group.LoadLog.clear();
        (byCode ? group.SpuCode : group.SpuId) = key;
        group.Prefix = prefix;
        plan.Steps.append(group);
        group = TStockPushStep();
    };
    int n = 1, k = 0;
    for (const TOxaItemSku *r : aRecords) {
        prefix = QLatin1Char('[') + total + QLatin1Char('/') + QString::number(n) + QLatin1Char(']');
        if (r->select_tag != 1)
            continue;
        // A ticked record without a bound item or SKU code is left out; so is a quantity below
        // 0.000001 unless aZeroToo is set.
        const bool takesPart =
            !r->item_no.isEmpty() && !r->sku_code.isEmpty() && (r->push_stock_qty >= 0.000001 || aZeroToo);
        if (takesPart) {
            ++k;
            TStockPushStep log;
            log.LoadLog = QStringLiteral("正在上传商品：") + r->item_name + QLatin1Char('[') + r->item_subno +
                          QStringLiteral("][") + QString::number(k) + QLatin1Char('/') + QString::number(plan.Ticked) +
                          QStringLiteral("]...");
            plan.Steps.append(log);
            const QString recordKey = byCode ? r->spu_code : r->spu_id;
            // The progress line is already in the plan, so keys A, A, B give three progress lines,
            // then the pushes of A and B. The Lines test keeps the first record from closing an
            // empty group.
            if (!group.Lines.isEmpty() && recordKey != key)
                push();
            key = recordKey;
            const QString sku = (byCode ? r->sku_code : r->sku_id) + QLatin1Char('=');
            const QString line = sku + QString::number(qint64(std::nearbyint(r->push_stock_qty)));
            bool replaced = false;
            // A repeated SKU key keeps its place and takes the later quantity: 7=3 followed by 7=5
            // leaves one line, 7=5. The "=" in the prefix keeps key 7 from matching 71.
            for (QString &l : group.Lines)
                if (l.startsWith(sku)) {
                    l = line;
                    replaced = true;
                }
            if (!replaced)
                group.Lines.append(line);
        }
        ++n;
    }
    if (!group.Lines.isEmpty())
        push();
    return plan;
}

} // namespace vantora
