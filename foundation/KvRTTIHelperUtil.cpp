#include "foundation/KvRTTIHelperUtil.h"

#include "foundation/KvLibDateUtil.h"

#include <cmath>
#include <stdexcept>

namespace vantora {
namespace {

void appendDigits(QString &aOut, int aValue, int aWidth)
{
    char buf[8];
    for (int i = aWidth - 1; i >= 0; --i) {
        buf[i] = char('0' + aValue % 10);
        aValue /= 10;
    }
    aOut.append(QLatin1String(buf, aWidth));
}

template<class T>
QString listText(const QList<T> &aList)
{
    QStringList items;
    items.reserve(aList.size());
    for (const T &v : aList)
        items << QString::number(v);
    return TkvLibDate::JoinCommaText(items);
}

QString build(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys, const QString &aUpdateFields,
              int aUpdateFlag, QString &aResult, bool aInsert)
{
    try {
        const QStringList keys = TkvLibDate::SplitCommaText(aIndexKeys);
        const QStringList fields = TkvLibDate::SplitCommaText(aUpdateFields);
        std::vector<bool> keyFound(size_t(keys.size()), false);
        QString cols, vals, cond, set;
        cols.reserve(512);
        vals.reserve(1024);
        set.reserve(1536);
        for (const TKvProp &p : aObj.Props()) {
            if (!p.IsScalar())
                continue;
            const QString v = TKvRttiHelper::SqlValue(p, aObj);
            if (!cols.isEmpty()) {
                cols += QLatin1Char(',');
                vals += QLatin1Char(',');
            }
            cols += p.Name;
            vals += v;
            const qsizetype k = keys.indexOf(p.Name);
            if (k >= 0) {
                keyFound[size_t(k)] = true;
                if (!cond.isEmpty())
                    cond += QLatin1String(" and ");
                cond += p.Name + QLatin1Char('=') + v;
                continue;
            }
            const bool listed = !fields.isEmpty() && fields.contains(p.Name, Qt::CaseInsensitive);
            if (fields.isEmpty() || (aUpdateFlag != 0 && !listed) || (aUpdateFlag == 0 && listed)) {
                if (!set.isEmpty())
                    set += QLatin1Char(',');
                set += p.Name + QLatin1Char('=') + v;
            }
        }
        if (cols.isEmpty())
            return QString();
        // Without a key the update would touch every row of the table.
        if (keys.isEmpty()) {
            aResult = QStringLiteral("生成表") + aTableName + QStringLiteral("的SQL语句失败：未指定主键字段");
            return QString();
        }
        for (size_t k = 0; k < keyFound.size(); ++k)
            if (!keyFound[k]) {
                aResult = QStringLiteral("生成表") + aTableName + QStringLiteral("的SQL语句失败：对象没有主键字段“") +
                          keys[qsizetype(k)] + QStringLiteral("”");
                return QString();
            }
        cond.prepend(QLatin1String(" and "));

        QString sql;
        sql.reserve(cols.size() + vals.size() + set.size() + 2 * cond.size() + 3 * aTableName.size() + 96);
        if (set.isEmpty()) {
            // Nothing to update: insert when absent, and an update alone has nothing to do.
            if (!aInsert)
                return QString();
            sql += QLatin1String("if not exists(select 1 from ") + aTableName + QLatin1String(" where 1=1 ") + cond +
                   QLatin1String(") ") + QLatin1String("   insert into ") + aTableName + QLatin1Char('(') + cols +
                   QLatin1String(") values(") + vals + QLatin1Char(')');
            return sql;
        }
        sql += QLatin1String("if exists(select 1 from ");
        sql += aTableName;
        sql += QLatin1String(" where 1=1 ");
        sql += cond;
        sql += QLatin1String(") ");
        sql += QLatin1String("   update ");
        sql += aTableName;
        sql += QLatin1String(" set ");
        sql += set;
        sql += QLatin1String(" where 1=1 ");
        sql += cond;
        if (aInsert) {
            sql += QLatin1String(" else ");
            sql += QLatin1String("   insert into ");
            sql += aTableName;
            sql += QLatin1Char('(');
            sql += cols;
            sql += QLatin1String(") values(");
            sql += vals;
            sql += QLatin1Char(')');
        }
        return sql;
    } catch (const std::exception &e) {
        aResult = QString::fromUtf8(e.what());
    } catch (...) {
        aResult = QStringLiteral("生成表") + aTableName + QStringLiteral("的SQL语句失败");
    }
    return QString();
}

} // namespace

QString TKvRttiHelper::SqlFloat(double aValue)
{
    if (!std::isfinite(aValue))
        throw std::range_error("无效的浮点数");
    const double scaled = std::round(aValue * 10000.0);
    // The range of a fixed-point amount of four decimals in 64 bits.
    if (std::fabs(scaled) >= 9.2e18)
        throw std::range_error("浮点数超出范围");
    const qint64 c = qint64(scaled);
    const quint64 a = c < 0 ? quint64(-c) : quint64(c);
    QString r;
    if (c < 0)
        r += QLatin1Char('-');
    r += QString::number(a / 10000);
    int frac = int(a % 10000);
    if (frac != 0) {
        int width = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --width;
        }
        r += QLatin1Char('.');
        appendDigits(r, frac, width);
    }
    return r;
}

QString TKvRttiHelper::SqlDateTime(TDateTime aValue)
{
    if (aValue.Value() <= 0)
        return QStringLiteral("null");
    const QDate d = aValue.Date();
    const QTime t = aValue.Time();
    QString r;
    r.reserve(21);
    r += QLatin1Char('\'');
    appendDigits(r, d.year(), 4);
    r += QLatin1Char('-');
    appendDigits(r, d.month(), 2);
    r += QLatin1Char('-');
    appendDigits(r, d.day(), 2);
    r += QLatin1Char(' ');
    appendDigits(r, t.hour(), 2);
    r += QLatin1Char(':');
    appendDigits(r, t.minute(), 2);
    r += QLatin1Char(':');
    appendDigits(r, t.second(), 2);
    r += QLatin1Char('\'');
    return r;
}

QString TKvRttiHelper::SqlValue(const TKvProp &aProp, const TKvObject &aObj)
{
    switch (aProp.Type) {
    case TKvPropType::Integer:
        return QString::number(aProp.Ref<int>(aObj));
    case TKvPropType::Double:
        return SqlFloat(aProp.Ref<double>(aObj));
    case TKvPropType::DateTime:
        return SqlDateTime(aProp.Ref<TDateTime>(aObj));
    case TKvPropType::Int64:
        return TkvLibDate::SqlStr(QString::number(aProp.Ref<qint64>(aObj)));
    case TKvPropType::Cardinal:
        return TkvLibDate::SqlStr(QString::number(aProp.Ref<quint32>(aObj)));
    case TKvPropType::Boolean:
        return aProp.Ref<bool>(aObj) ? QStringLiteral("'True'") : QStringLiteral("'False'");
    case TKvPropType::String:
        return TkvLibDate::SqlStr(aProp.Ref<QString>(aObj));
    case TKvPropType::Variant:
        return TkvLibDate::SqlStr(aProp.Ref<QVariant>(aObj).toString());
    case TKvPropType::StringList:
        return TkvLibDate::SqlStr(TkvLibDate::JoinCommaText(aProp.Ref<QStringList>(aObj)));
    case TKvPropType::IntList:
        return TkvLibDate::SqlStr(listText(aProp.Ref<QList<int>>(aObj)));
    case TKvPropType::Int64List:
        return TkvLibDate::SqlStr(listText(aProp.Ref<QList<qint64>>(aObj)));
    case TKvPropType::DoubleList:
        return TkvLibDate::SqlStr(listText(aProp.Ref<QList<double>>(aObj)));
    case TKvPropType::StringMap:
    case TKvPropType::Object:
    case TKvPropType::ObjectList:
        break;
    }
    throw std::range_error("属性没有SQL值");
}

QString TKvRttiHelper::GetAdpterSql(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys,
                                    const QString &aUpdateFields, int aUpdateFlag, QString &aResult)
{
    return build(aObj, aTableName, aIndexKeys, aUpdateFields, aUpdateFlag, aResult, true);
}

QString TKvRttiHelper::GetUpdateSql(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys,
                                    const QString &aUpdateFields, int aUpdateFlag, QString &aResult)
{
    return build(aObj, aTableName, aIndexKeys, aUpdateFields, aUpdateFlag, aResult, false);
}

bool TKvRttiHelper::GetProperty(const TKvPropList &aTypeInfo, QStringList &aList)
{
    aList.clear();
    for (const TKvProp &p : aTypeInfo)
        aList << p.Name + QLatin1Char('=') + QLatin1String(KvPropTypeName(p.Type));
    return false;
}

} // namespace vantora
