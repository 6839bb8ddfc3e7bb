/*
 * Supplies the ids that shop queries are keyed by, and carries out the binding actions of list
 * rows, with failures shown in a message box.
 */
#include "windows/main/OXAShopQueryUtil.h"
#include "foundation/KvLibUtil.h"
#include "sync/AppHelperUtil.h"

namespace vantora {

QString CurrMrchId()
{
    const TOXAShop *shop = AppHelper ? AppHelper->CurrShop() : nullptr;
    return shop ? shop->Fmrch_id : QString();
}

QString CurrShopId()
{
    const TOXAShop *shop = AppHelper ? AppHelper->CurrShop() : nullptr;
    return shop ? shop->Fshop_id : QString();
}

// AppVar must be set before this call, while a missing AppHelper or shop only leaves the last two
// ids empty.
TShopKey CurrShopKey()
{
    return {AppVar->SoftId.v(), AppVar->Plat.id, CurrMrchId(), CurrShopId()};
}

bool StoreRowBinding(TKvListViewItem *aRow, TKvObject *aRecord, const QString &aFailText,
                     const std::function<bool(QString &aErro)> &aStore, const std::function<void()> &aApply)
{
    QString erro;
    if (!aStore(erro)) {
        TkvLib::MsgBox(aFailText + erro, QStringLiteral("消息"));
        return false;
    }
    // The record changes only after the store has succeeded, and before the row is redrawn from
    // it.
    aApply();
    if (aRow)
        aRow->ShowData(aRecord);
    return true;
}

void BindingRowButton(const TKvObject *aRecord, int aButtonIdx, const QString &aEmptyText,
                      const std::function<void()> &aUnbind, const std::function<void()> &aBind)
{
    if (!aRecord) {
        TkvLib::MsgBox(aEmptyText, QStringLiteral("消息"));
        return;
    }
    if (aButtonIdx == 1)
        aUnbind();
    else
        aBind();
}

} // namespace vantora
