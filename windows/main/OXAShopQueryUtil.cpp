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

QString CurrShopFilter()
{
    return QStringLiteral("plat_id=") + QString::number(AppVar->Plat.id) + QStringLiteral(" and soft_id=") +
           QString::number(AppVar->SoftId.v()) + QStringLiteral(" and mrch_id=") + SqlQuoted(CurrMrchId()) +
           QStringLiteral(" and shop_id=") + SqlQuoted(CurrShopId());
}

QString SqlLike(const QString &aBefore, const QString &aText, const QString &aAfter)
{
    QString escaped;
    for (const QChar c : aText) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('[') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return SqlQuoted(aBefore + escaped + aAfter) + QStringLiteral(" escape '\\'");
}

QString SqlListHasItem(const QString &aColumn, const QString &aItem)
{
    return QStringLiteral("charindex(") + SqlQuoted(QLatin1Char(',') + aItem + QLatin1Char(',')) +
           QStringLiteral(",','+") + aColumn + QStringLiteral("+',')>0");
}

QString SqlLikeContains(const QString &aText)
{
    return SqlLike(QStringLiteral("%"), aText, QStringLiteral("%"));
}

bool ShopSqlOpen(QString &aErro, TKvMemTable &aQry, const QString &aSql)
{
    return AppDM->SqlOpen(aErro, aQry, aSql);
}

bool StoreRowBinding(TKvListViewItem *aRow, TKvObject *aRecord, const QString &aFailText,
                     const std::function<bool(QString &aErro)> &aStore, const std::function<void()> &aApply)
{
    QString erro;
    if (!aStore(erro)) {
        TkvLib::MsgBox(aFailText + erro, QStringLiteral("消息"));
        return false;
    }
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
