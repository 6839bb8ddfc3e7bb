/*
 * Holds the table of back-office products and the conversions between JSON values and the client's
 * types. The readers all go through the text form of GetJSONValue, so missing, null and unreadable
 * values are handled in one place and the typed versions just add a default. The writers build
 * single "name":value pieces that the caller joins into an object.
 */
#include "sync/AppVariableUtil.h"

#include <cmath>

namespace vantora {

// Null until the application service creates the object, so code that may run outside that time
// has to test it.
TAppVar *AppVar = nullptr;

const QList<RSoftVerInfo> &SoftVerInfos()
{
    // The hosted product shares the database layout of the first account-server product.
    static const QList<RSoftVerInfo> list = {
        {QStringLiteral("10101"), QStringLiteral("零售收银系统"), 0, QStringLiteral("kv_retail"), QString()},
        {QStringLiteral("10102"), QStringLiteral("服装鞋帽系统"), 0, QStringLiteral("kv_apparel"), QString()},
        {QStringLiteral("10103"), QStringLiteral("母婴连锁系统"), 0, QString(), QString()},
        {QStringLiteral("20101"), QStringLiteral("连锁经营管理系统"), 1, QStringLiteral("kv_chain"),
         QStringLiteral("KvChainConfig.ini")},
        {QStringLiteral("20102"), QStringLiteral("专卖店管理系统"), 1, QStringLiteral("kv_store"),
         QStringLiteral("KvStoreConfig.ini")},
        {QStringLiteral("30101"), QStringLiteral("云托管连锁系统"), 2, QStringLiteral("kv_chain"), QString()},
    };
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid.
    return list;
}

const RSoftVerInfo *FindSoftVer(const QString &aSoftVer)
{
    if (aSoftVer.isEmpty())
        return nullptr;
    // The match is exact and the result points into the static list: do not free it.
    for (const RSoftVerInfo &s : SoftVerInfos())
        if (s.code == aSoftVer)
            return &s;
    return nullptr;
}

// ---- TObjHelper ---------------------------------------------------------------------------------

void TObjHelper::Log(const QString &, bool) {}

QString TObjHelper::GetJSONValue(const TJSONValue &aValue)
{
    // An exception while reading the value ends as an empty text, which the numeric versions turn
    // into their default.
    try {
        if (!aValue.IsAssigned() || aValue.IsNull())
            return QString();
        const QString s = aValue.Value();
        if (s.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return QString();
        return s;
    } catch (...) {
        return QString();
    }
}

int TObjHelper::GetJSONValue(const TJSONValue &aValue, int aDefValue)
{
    bool ok = false;
    // Only whole numbers pass: "12.5" fails toInt and gives aDefValue.
    const int v = GetJSONValue(aValue).trimmed().toInt(&ok);
    return ok ? v : aDefValue;
}

double TObjHelper::GetJSONValue(const TJSONValue &aValue, double aDefValue)
{
    bool ok = false;
    const double v = GetJSONValue(aValue).trimmed().toDouble(&ok);
    return ok ? v : aDefValue;
}

QString TObjHelper::GetJSON(const QString &aName, const QString &aValue)
{
    return QLatin1Char('"') + aName + QStringLiteral("\":\"") + aValue + QLatin1Char('"');
}

QString TObjHelper::GetJSON(const QString &aName, int aValue)
{
    return QLatin1Char('"') + aName + QStringLiteral("\":") + QString::number(aValue);
}

QString TObjHelper::GetJSON(const QString &aName, double aValue)
{
    // Fifteen digits hide binary noise: 0.1 + 0.2 is written as 0.3.
    return QLatin1Char('"') + aName + QStringLiteral("\":") + QString::number(aValue, 'g', 15);
}

QString TObjHelper::GetJSON(const QString &aName, TDateTime aValue)
{
    // Below 0.001 of a day, about 86 seconds, a value counts as no date.
    if (aValue.Value() <= 0 || std::fabs(aValue.Value()) < 0.001)
        return GetJSON(aName, QString());
    return GetJSON(aName, aValue.Format(QStringLiteral("yyyy-mm-dd hh:nn:ss")));
}

TDateTime TObjHelper::GetJSONDate(const TJSONValue &aValue, TDateTime aDefValue)
{
    bool ok = false;
    const qint64 seconds = GetJSONValue(aValue).trimmed().toLongLong(&ok);
    // 25569 is 1970-01-01 as a day number and 28800 is eight hours in seconds: 1500000000 gives
    // 42930.44, which is 2017-07-14 10:40.
    if (ok && seconds > 0)
        return TDateTime(25569.0 + double(seconds + 28800) / 86400.0);
    if (aDefValue > TDateTime::FromDate(QDate(2017, 12, 1)))
        return aDefValue;
    return TDateTime();
}

} // namespace vantora
