#include "foundation/KvRTTIHelperUtil.h"

#include "foundation/KvLibDateUtil.h"

#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <vector>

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

template<class T>
void appendNumber(QString &aOut, T aValue)
{
    char buf[24];
    char *end = buf + sizeof buf;
    char *p = end;
    using U = std::make_unsigned_t<T>;
    bool negative = false;
    if constexpr (std::is_signed_v<T>)
        negative = aValue < 0;
    U u = negative ? U(0) - U(aValue) : U(aValue);
    do {
        *--p = char('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative)
        *--p = '-';
    aOut.append(QLatin1String(p, qsizetype(end - p)));
}

void appendQuoted(QString &aOut, QStringView aText)
{
    aOut += QLatin1Char('\'');
    qsizetype from = 0;
    for (qsizetype i = 0; i < aText.size(); ++i)
        if (aText[i] == QLatin1Char('\'')) {
            aOut.append(aText.mid(from, i + 1 - from));
            aOut += QLatin1Char('\'');
            from = i + 1;
        }
    aOut.append(aText.mid(from));
    aOut += QLatin1Char('\'');
}

void appendFloat(QString &aOut, double aValue)
{
    if (!std::isfinite(aValue))
        throw std::range_error("无效的浮点数");
    const double scaled = std::round(aValue * 10000.0);
    // The range of a fixed-point amount of four decimals in 64 bits.
    if (std::fabs(scaled) >= 9.2e18)
        throw std::range_error("浮点数超出范围");
    const qint64 c = qint64(scaled);
    const quint64 a = c < 0 ? quint64(-c) : quint64(c);
    if (c < 0)
        aOut += QLatin1Char('-');
    appendNumber(aOut, a / 10000);
    int frac = int(a % 10000);
    if (frac != 0) {
        int width = 4;
        while (frac % 10 == 0) {
            frac /= 10;
            --width;
        }
        aOut += QLatin1Char('.');
        appendDigits(aOut, frac, width);
    }
}

void appendDateTime(QString &aOut, TDateTime aValue)
{
    if (aValue.Value() <= 0) {
        aOut += QLatin1String("null");
        return;
    }
    const QDate d = aValue.Date();
    const QTime t = aValue.Time();
    if (!std::isfinite(aValue.Value()) || !d.isValid() || d.year() > 9999)
        throw std::range_error("日期超出范围");
    aOut += QLatin1Char('\'');
    appendDigits(aOut, d.year(), 4);
    aOut += QLatin1Char('-');
    appendDigits(aOut, d.month(), 2);
    aOut += QLatin1Char('-');
    appendDigits(aOut, d.day(), 2);
    aOut += QLatin1Char(' ');
    appendDigits(aOut, t.hour(), 2);
    aOut += QLatin1Char(':');
    appendDigits(aOut, t.minute(), 2);
    aOut += QLatin1Char(':');
    appendDigits(aOut, t.second(), 2);
    aOut += QLatin1Char('\'');
}

// The SQL text of one property's value, appended.
void appendValue(QString &aOut, const TKvProp &aProp, const TKvObject &aObj)
{
    switch (aProp.Type) {
    case TKvPropType::Integer:
        return appendNumber(aOut, aProp.Ref<int>(aObj));
    case TKvPropType::Double:
        return appendFloat(aOut, aProp.Ref<double>(aObj));
    case TKvPropType::DateTime:
        return appendDateTime(aOut, aProp.Ref<TDateTime>(aObj));
    case TKvPropType::Int64:
        aOut += QLatin1Char('\'');
        appendNumber(aOut, aProp.Ref<qint64>(aObj));
        aOut += QLatin1Char('\'');
        return;
    case TKvPropType::Cardinal:
        aOut += QLatin1Char('\'');
        appendNumber(aOut, aProp.Ref<quint32>(aObj));
        aOut += QLatin1Char('\'');
        return;
    case TKvPropType::Boolean:
        aOut += aProp.Ref<bool>(aObj) ? QLatin1String("'True'") : QLatin1String("'False'");
        return;
    case TKvPropType::String:
        return appendQuoted(aOut, aProp.Ref<QString>(aObj));
    case TKvPropType::Variant:
        return appendQuoted(aOut, aProp.Ref<QVariant>(aObj).toString());
    case TKvPropType::StringList:
        return appendQuoted(aOut, TkvLibDate::JoinCommaText(aProp.Ref<QStringList>(aObj)));
    case TKvPropType::IntList:
        return appendQuoted(aOut, listText(aProp.Ref<QList<int>>(aObj)));
    case TKvPropType::Int64List:
        return appendQuoted(aOut, listText(aProp.Ref<QList<qint64>>(aObj)));
    case TKvPropType::DoubleList:
        return appendQuoted(aOut, listText(aProp.Ref<QList<double>>(aObj)));
    case TKvPropType::StringMap:
    case TKvPropType::Object:
    case TKvPropType::ObjectList:
        break;
    }
    throw std::range_error("属性没有SQL值");
}

// One column of the statement: its value is a slice of the values list.
struct TColumn
{
    const QString *Name = nullptr;
    qsizetype ValueAt = 0;
    qsizetype ValueLen = 0;
    bool Key = false;
    bool Set = false;
};

// The key and field lists are matched against the columns once, then every part of the statement is
// appended straight into one text sized beforehand; each value is written once, into the values list,
// and the other parts copy its slice.
QString build(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys, const QString &aUpdateFields,
              int aUpdateFlag, QString &aResult, bool aInsert)
{
    try {
        const QStringList keys = TkvLibDate::SplitCommaText(aIndexKeys);
        const QStringList fields = TkvLibDate::SplitCommaText(aUpdateFields);
        const TKvPropList &props = aObj.Props();
        std::vector<TColumn> columns;
        columns.reserve(size_t(props.Count()));
        QString vals;
        vals.reserve(1024);
        qsizetype namesLen = 0;
        for (const TKvProp &p : props) {
            if (!p.IsScalar())
                continue;
            if (!columns.empty())
                vals += QLatin1Char(',');
            TColumn c;
            c.Name = &p.Name;
            c.ValueAt = vals.size();
            appendValue(vals, p, aObj);
            c.ValueLen = vals.size() - c.ValueAt;
            namesLen += p.Name.size();
            columns.push_back(c);
        }
        if (columns.empty())
            return QString();
        // Without a key the update would touch every row of the table.
        if (keys.isEmpty()) {
            aResult = QStringLiteral("生成表") + aTableName + QStringLiteral("的SQL语句失败：未指定主键字段");
            return QString();
        }
        for (const QString &k : keys) {
            bool found = false;
            for (TColumn &c : columns)
                if (*c.Name == k) {
                    c.Key = found = true;
                    break;
                }
            if (!found) {
                aResult = QStringLiteral("生成表") + aTableName + QStringLiteral("的SQL语句失败：对象没有主键字段“") + k +
                          QStringLiteral("”");
                return QString();
            }
        }
        std::vector<bool> listed(columns.size(), false);
        for (const QString &f : fields)
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i].Name->size() == f.size() && columns[i].Name->compare(f, Qt::CaseInsensitive) == 0)
                    listed[i] = true;
        qsizetype condLen = 0, setLen = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            TColumn &c = columns[i];
            if (c.Key) {
                condLen += 6 + c.Name->size() + c.ValueLen;
                continue;
            }
            c.Set = fields.isEmpty() || (aUpdateFlag != 0 && !listed[i]) || (aUpdateFlag == 0 && listed[i]);
            if (c.Set)
                setLen += 2 + c.Name->size() + c.ValueLen;
        }
        const QStringView values(vals);
        const auto appendCond = [&](QString &aSql) {
            for (const TColumn &c : columns)
                if (c.Key) {
                    aSql += QLatin1String(" and ");
                    aSql += *c.Name;
                    aSql += QLatin1Char('=');
                    aSql += values.mid(c.ValueAt, c.ValueLen);
                }
        };
        const auto appendInsert = [&](QString &aSql) {
            aSql += QLatin1String("   insert into ");
            aSql += aTableName;
            aSql += QLatin1Char('(');
            bool first = true;
            for (const TColumn &c : columns) {
                if (!first)
                    aSql += QLatin1Char(',');
                first = false;
                aSql += *c.Name;
            }
            aSql += QLatin1String(") values(");
            aSql += vals;
            aSql += QLatin1Char(')');
        };

        QString sql;
        sql.reserve(namesLen + qsizetype(columns.size()) + vals.size() + setLen + 2 * condLen + 3 * aTableName.size() +
                    96);
        const bool anySet = setLen > 0;
        if (!anySet) {
            // Nothing to update: insert when absent, and an update alone has nothing to do.
            if (!aInsert)
                return QString();
            sql += QLatin1String("if not exists(select 1 from ");
            sql += aTableName;
            sql += QLatin1String(" where 1=1 ");
            appendCond(sql);
            sql += QLatin1String(") ");
            appendInsert(sql);
            return sql;
        }
        sql += QLatin1String("if exists(select 1 from ");
        sql += aTableName;
        sql += QLatin1String(" where 1=1 ");
        appendCond(sql);
        sql += QLatin1String(")    update ");
        sql += aTableName;
        sql += QLatin1String(" set ");
        bool first = true;
        for (const TColumn &c : columns)
            if (c.Set) {
                if (!first)
                    sql += QLatin1Char(',');
                first = false;
                sql += *c.Name;
                sql += QLatin1Char('=');
                sql += values.mid(c.ValueAt, c.ValueLen);
            }
        sql += QLatin1String(" where 1=1 ");
        appendCond(sql);
        if (aInsert) {
            sql += QLatin1String(" else ");
            appendInsert(sql);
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
    QString r;
    appendFloat(r, aValue);
    return r;
}

QString TKvRttiHelper::SqlDateTime(TDateTime aValue)
{
    QString r;
    r.reserve(21);
    appendDateTime(r, aValue);
    return r;
}

QString TKvRttiHelper::SqlValue(const TKvProp &aProp, const TKvObject &aObj)
{
    QString r;
    appendValue(r, aProp, aObj);
    return r;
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
