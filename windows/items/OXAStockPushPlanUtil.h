#pragma once
// The stock push of the chosen SKUs as a sequence of steps: a progress line per SKU that takes
// part and one push per run of SKUs of one SPU. The shop kind (platform 16) groups and keys by
// codes, the other kind by ids. A push closes its group whenever the key changes, an empty key
// included, so two SPUs never share one call.
#include <QList>
#include <QString>
#include <QStringList>

namespace vantora {

class TOxaItemSku;

struct TStockPushStep
{
    QString LoadLog;   // a progress line; empty for a push
    QString SpuId;     // the group key of the kind that groups by id
    QString SpuCode;   // the group key of the shop kind
    QStringList Lines; // "SKU key=whole quantity", a repeated SKU key written over
    QString Prefix;    // "[records/n]" of the record that closed the group
    bool IsPush() const { return LoadLog.isEmpty(); }
};

struct TStockPushPlan
{
    int Ticked = 0; // records with select_tag 1
    QList<TStockPushStep> Steps;
    int Pushes() const;
};

// aZeroToo: quantities below 0.000001 are sent too (as whole numbers, halves to even).
TStockPushPlan PlanStockPush(const QList<TOxaItemSku *> &aRecords, int aPlatId, bool aZeroToo);

} // namespace vantora
