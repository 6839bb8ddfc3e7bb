#pragma once
// What the shop windows share of their reads: the key of the current account and shop, and the
// filling of a list view's records from a reader of the data module with its failure texts and log lines.
#include "foundation/JSONHelperUtil.h"
#include "sync/AppDMPagesUtil.h"
#include "windows/listview/KvListViewItemUnit.h"
#include "windows/listview/KvListViewUnit.h"

#include <QString>
#include <exception>
#include <functional>

namespace vantora {

// The current platform, account and shop (an account without a shop has empty ids, which match nothing).
TShopKey CurrShopKey();
// Merchant and shop id of the current shop; empty without one.
QString CurrMrchId();
QString CurrShopId();

struct TLoadTexts
{
    QString Failed;    // info when the query reports a failure
    QString Raised;    // info when it raises
    QString RaisedLog; // log line when it raises
};

// Runs aQuery (false with the reason in its text on failure) and maps aQry into aList; the view's
// list then points at the new records. The records of the last load are disposed first, the view's
// pointers to them dropped before. aSql, when given, follows the log lines after CR LF.
template<class THelper, class T>
void LoadRecords(const std::function<bool(QString &aErro)> &aQuery, const QString &aSql, const TKvMemTable &aQry,
                 TKvObjectList<T> &aList, TKvDataList &aDataList, int &aRetCode, QString &aRetInfo,
                 const TLoadTexts &aTexts, const std::function<void(const QString &)> &aLog)
{
    const QString tail = aSql.isEmpty() ? QString() : QStringLiteral("\r\n") + aSql;
    aRetCode = -1;
    aDataList.clear();
    aList.clear();
    try {
        QString erro;
        if (!aQuery(erro)) {
            aRetInfo = aTexts.Failed + erro;
            aLog(aRetInfo + tail);
            return;
        }
        const bool read = THelper::GetList(aQry, aList);
        for (const auto &r : aList)
            aDataList.append(r.get());
        if (read)
            aRetCode = 1;
    } catch (const std::exception &e) {
        aRetInfo = aTexts.Raised + QString::fromUtf8(e.what());
        aLog(aTexts.RaisedLog + QString::fromUtf8(e.what()) + tail);
    }
}

// Writes the binding of a row's record through aStore (false with the reason on failure). On success
// aApply takes the binding into the record and aRow, when there is one, shows the record again; on
// failure the operator reads aFailText and the reason, and the record stays as it was.
bool StoreRowBinding(TKvListViewItem *aRow, TKvObject *aRecord, const QString &aFailText,
                     const std::function<bool(QString &aErro)> &aStore, const std::function<void()> &aApply);

// The two buttons of a binding row: button 1 unbinds at once, the other binds through aBind (the
// chooser). A row without a record tells the operator aEmptyText instead.
void BindingRowButton(const TKvObject *aRecord, int aButtonIdx, const QString &aEmptyText,
                      const std::function<void()> &aUnbind, const std::function<void()> &aBind);

} // namespace vantora
