/*
 * Supplies the shop queries with the current shop's ids, a condition built from them and an
 * escaped LIKE pattern. The ids are read afresh from AppHelper at each call and are empty strings
 * when there is no helper or no current shop.
 */
#include "windows/OXAShopQueryUtil.h"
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

// The text has no leading "where" or "and"; the caller joins it to its own statement.
QString CurrShopFilter()
{
    return QStringLiteral("plat_id=") + QString::number(AppVar->Plat.id) + QStringLiteral(" and soft_id=") +
           QString::number(AppVar->SoftId.v()) + QStringLiteral(" and mrch_id=") + SqlQuoted(CurrMrchId()) +
           QStringLiteral(" and shop_id=") + SqlQuoted(CurrShopId());
}

QString SqlLikeContains(const QString &aText)
{
    QString t;
    t.reserve(aText.size() + 8);
    // The backslash is escaped too, being the escape character itself: 5%_a becomes %5\%\_a%
    // before quoting.
    for (const QChar c : aText) {
        // "[" opens a character class on SQL Server.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            t += QLatin1Char('\\');
        t += c;
    }
    return SqlQuoted(QLatin1Char('%') + t + QLatin1Char('%')) + QStringLiteral(" escape '\\'");
}

bool ShopSqlOpen(QString &aErro, TKvMemTable &aQry, const QString &aSql)
{
    return AppDM->SqlOpen(aErro, aQry, aSql);
}

} // namespace vantora
