#include "foundation/KvRTTIHelperUtil.h"

#include "foundation/KvLibDateUtil.h"
#include "foundation/KvLibUtil.h"
#include "os/AnsiCodePage.h"

#include <algorithm>
#include <cmath>
#include <mutex>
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

// What befell the texts of one column on their way into the statement.
struct TTextNote
{
    bool Cut = false;
    qsizetype Nuls = 0;
};

void appendQuoted(QString &aOut, const QString &aText, const TKvColumnWidths::TWidth *aWidth, TTextNote &aNote)
{
    if (!aWidth || aWidth->Size <= 0 ||
        aText.size() * (aWidth->Wide ? 1 : os::CodePageMaxUnitBytes(aWidth->CodePage)) <= aWidth->Size) {
        aNote.Nuls += TkvLibDate::AppendSqlStr(aOut, aText);
        return;
    }
    QString text = aText;
    aNote.Nuls += text.count(QChar(0));
    text.remove(QChar(0));
    bool cut = false;
    text = TKvRttiHelper::FitText(text, *aWidth, cut);
    aNote.Cut = aNote.Cut || cut;
    TkvLibDate::AppendSqlStr(aOut, text);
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

// The SQL text of one property's value, appended; a text fitted to aWidth when there is one.
void appendValue(QString &aOut, const TKvProp &aProp, const TKvObject &aObj, const TKvColumnWidths::TWidth *aWidth,
                 TTextNote &aNote)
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
        return appendQuoted(aOut, aProp.Ref<QString>(aObj), aWidth, aNote);
    case TKvPropType::Variant:
        return appendQuoted(aOut, aProp.Ref<QVariant>(aObj).toString(), aWidth, aNote);
    case TKvPropType::StringList:
        return appendQuoted(aOut, TkvLibDate::JoinCommaText(aProp.Ref<QStringList>(aObj)), aWidth, aNote);
    case TKvPropType::IntList:
        return appendQuoted(aOut, listText(aProp.Ref<QList<int>>(aObj)), aWidth, aNote);
    case TKvPropType::Int64List:
        return appendQuoted(aOut, listText(aProp.Ref<QList<qint64>>(aObj)), aWidth, aNote);
    case TKvPropType::DoubleList:
        return appendQuoted(aOut, listText(aProp.Ref<QList<double>>(aObj)), aWidth, aNote);
    case TKvPropType::StringMap:
    case TKvPropType::Object:
    case TKvPropType::ObjectList:
        break;
    }
    throw std::range_error("属性没有SQL值");
}

std::mutex &widthsLock()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<const TKvColumnWidths> &installedWidths()
{
    static std::shared_ptr<const TKvColumnWidths> w;
    return w;
}

// The table's name as the widths know it.
QString tableKey(const QString &aTable)
{
    QString t = aTable.trimmed().toLower();
    if (t.startsWith(QLatin1String("dbo.")))
        t.remove(0, 4);
    return t;
}

// One column of the statement: its value is a slice of the values list.
struct TColumn
{
    const QString *Name = nullptr;
    qsizetype ValueAt = 0;
    qsizetype ValueLen = 0;
    bool Key = false;
    bool Set = false;
    TTextNote Note;
};

// One log line per column whose text was cut or lost a NUL, naming the row by its key.
void noteTexts(const std::vector<TColumn> &aColumns, QStringView aValues, const QString &aTable)
{
    QString key;
    for (const TColumn &c : aColumns) {
        if (!c.Note.Cut && c.Note.Nuls == 0)
            continue;
        if (key.isNull()) {
            key = QLatin1String("");
            for (const TColumn &k : aColumns)
                if (k.Key) {
                    if (!key.isEmpty())
                        key += QLatin1Char(',');
                    key += *k.Name;
                    key += QLatin1Char('=');
                    key += aValues.mid(k.ValueAt, k.ValueLen);
                }
        }
        QStringList done;
        if (c.Note.Nuls > 0)
            done << QStringLiteral("去掉%1个NUL字符").arg(c.Note.Nuls);
        if (c.Note.Cut)
            done << QStringLiteral("超出列宽，已截断");
        const QString line = QStringLiteral("[SQL]表") + aTable + QStringLiteral("列") + *c.Name +
                             QStringLiteral("的文本") + done.join(QStringLiteral("，"));
        TkvLib::Log(line + QStringLiteral("；行：") + key, true);
    }
}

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
        const std::shared_ptr<const TKvColumnWidths> widths = TKvRttiHelper::ColumnWidths();
        const TKvColumnWidths::TColumns *widthOf = widths ? widths->Columns(tableKey(aTableName)) : nullptr;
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
            const TKvColumnWidths::TWidth *width = nullptr;
            if (widthOf) {
                auto w = widthOf->constFind(p.Name);
                if (w == widthOf->cend() && std::any_of(p.Name.cbegin(), p.Name.cend(), [](QChar ch) {
                        return ch.unicode() >= 'A' && ch.unicode() <= 'Z';
                    }))
                    w = widthOf->constFind(p.Name.toLower());
                width = w == widthOf->cend() ? nullptr : &*w;
            }
            appendValue(vals, p, aObj, width, c.Note);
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
                aResult = QStringLiteral("生成表") + aTableName + QStringLiteral("的SQL语句失败：对象没有主键字段“") +
                          k + QStringLiteral("”");
                return QString();
            }
        }
        noteTexts(columns, QStringView(vals), aTableName);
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
    TTextNote note;
    appendValue(r, aProp, aObj, nullptr, note);
    if (note.Nuls > 0)
        TkvLib::Log(QStringLiteral("[SQL]属性") + aProp.Name +
                        QStringLiteral("的文本中%1个NUL字符已去掉").arg(note.Nuls),
                    true);
    return r;
}

void TKvRttiHelper::SetColumnWidths(std::shared_ptr<const TKvColumnWidths> aWidths)
{
    std::lock_guard<std::mutex> g(widthsLock());
    installedWidths() = std::move(aWidths);
}

std::shared_ptr<const TKvColumnWidths> TKvRttiHelper::ColumnWidths()
{
    std::lock_guard<std::mutex> g(widthsLock());
    return installedWidths();
}

QString TKvRttiHelper::FitText(const QString &aText, const TKvColumnWidths::TWidth &aWidth, bool &aCut)
{
    aCut = false;
    if (aWidth.Size <= 0)
        return aText;
    if (!aWidth.Wide)
        return TkvLibDate::CodePageLeft(aText, aWidth.Size, aWidth.CodePage, &aCut);
    if (aText.size() <= aWidth.Size)
        return aText;
    aCut = true;
    qsizetype n = aWidth.Size;
    if (aText[n - 1].isHighSurrogate())
        --n; // never half a character
    return aText.left(n);
}

void TKvColumnWidths::Set(const QString &aTable, const QString &aColumn, TWidth aWidth)
{
    FTables[tableKey(aTable)].insert(aColumn.toLower(), aWidth);
}

void TKvColumnWidths::TakeTable(const TKvColumnWidths &aFrom, const QString &aTable)
{
    const TColumns *from = aFrom.Columns(aTable);
    if (from)
        FTables.insert(tableKey(aTable), *from);
}

const TKvColumnWidths::TWidth *TKvColumnWidths::Find(const QString &aTable, const QString &aColumn) const
{
    const TColumns *t = Columns(aTable);
    if (!t)
        return nullptr;
    const auto it = t->constFind(aColumn.toLower());
    return it == t->cend() ? nullptr : &*it;
}

const TKvColumnWidths::TColumns *TKvColumnWidths::Columns(const QString &aTable) const
{
    const auto it = FTables.constFind(tableKey(aTable));
    return it == FTables.cend() ? nullptr : &*it;
}

QStringList TKvColumnWidths::Tables() const
{
    return FTables.keys();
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
