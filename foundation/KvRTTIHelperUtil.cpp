/*
 * Builds the SQL Server text that writes one data object as a row, either as update-or-insert or
 * as the update alone. Both public builders enter build, which takes a plan for the statement's
 * shape from a per-thread store, writes each column's value once into a values list, then copies
 * slices of that list between the plan's fixed parts into a string sized beforehand. Texts are
 * fitted to their column widths on the way, and cuts and removed NULs are logged. Exceptions from
 * the value writers become the caller's error text in build, while the single-value helpers let
 * them through.
 */
#include "foundation/KvRTTIHelperUtil.h"

#include "foundation/KvLibDateUtil.h"
#include "foundation/KvLibUtil.h"
#include "os/AnsiCodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace vantora {
namespace {

// Writes exactly aWidth digits from the right, padded with zeros: 7 at width 2 gives "07". aWidth
// must stay within the buffer's 8 and aValue must not be negative; digits beyond the width are
// dropped, so callers check the range first.
void appendDigits(QString &aOut, int aValue, int aWidth)
{
    char buf[8];
    for (int i = aWidth - 1; i >= 0; --i) {
        buf[i] = char('0' + aValue % 10);
        aValue /= 10;
    }
    aOut.append(QLatin1String(buf, aWidth));
}

// QString::number ignores the locale, so a decimal point cannot turn into a comma and split one
// item into two.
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
    // Room for the 20 digits of the largest 64-bit value and a sign; the digits are filled in from
    // the end.
    char buf[24];
    char *end = buf + sizeof buf;
    char *p = end;
    using U = std::make_unsigned_t<T>;
    bool negative = false;
    if constexpr (std::is_signed_v<T>)
        negative = aValue < 0;
    // Negating in the unsigned type also covers the smallest value, whose positive counterpart the
    // signed type cannot hold: -9223372036854775808 becomes 9223372036854775808.
    U u = negative ? U(0) - U(aValue) : U(aValue);
    // The body runs at least once, so 0 is written as "0" and not as nothing.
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
    // Multiplying the length by the most bytes a unit can take gives an upper bound, so short
    // texts skip the exact count. At 2 bytes a unit and a width of 10, five units pass here; six
    // go on to FitText, which may still find that they fit.
    if (!aWidth || aWidth->Size <= 0 ||
        aText.size() * (aWidth->Wide ? 1 : os::CodePageMaxUnitBytes(aWidth->CodePage)) <= aWidth->Size) {
        aNote.Nuls += TkvLibDate::AppendSqlStr(aOut, aText);
        return;
    }
    QString text = aText;
    // NULs are counted and removed before fitting, so they use up none of the column's width. The
    // count has to be taken here because AppendSqlStr below no longer meets them.
    aNote.Nuls += text.count(QChar(0));
    text.remove(QChar(0));
    bool cut = false;
    text = TKvRttiHelper::FitText(text, *aWidth, cut);
    aNote.Cut = aNote.Cut || cut;
    TkvLibDate::AppendSqlStr(aOut, text);
}

// Works on the value times 10000 as an integer, so no locale or exponent can enter the text. Both
// range checks come before the first append, so a throw leaves aOut as it was.
void appendFloat(QString &aOut, double aValue)
{
    if (!std::isfinite(aValue))
        throw std::range_error("无效的浮点数");
    const double scaled = std::round(aValue * 10000.0);
    // The range of a fixed-point amount of four decimals in 64 bits.
    if (std::fabs(scaled) >= 9.2e18)
        throw std::range_error("浮点数超出范围");
    // The check above has to precede this cast, since converting a double outside the range of
    // qint64 is undefined. It also keeps -c below from overflowing. A tiny negative such as
    // -0.00001 becomes 0 here and so gets no minus sign.
    const qint64 c = qint64(scaled);
    const quint64 a = c < 0 ? quint64(-c) : quint64(c);
    if (c < 0)
        aOut += QLatin1Char('-');
    appendNumber(aOut, a / 10000);
    int frac = int(a % 10000);
    if (frac != 0) {
        // Each trailing zero removed also narrows the width, which keeps the leading zeros: 0.05
        // scales to 500, becomes 5 at width 2 and prints as "0.05"; 12.5 leaves 5000, which
        // becomes 5 at width 1.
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
    // NaN fails this comparison and is caught by the finite check below, while negative infinity
    // counts as null.
    if (aValue.Value() <= 0) {
        aOut += QLatin1String("null");
        return;
    }
    const QDate d = aValue.Date();
    const QTime t = aValue.Time();
    // The year is written with four digits, so 10000 would come out as "0000"; it is refused
    // before the opening quote is written.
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
    // Int64 and Cardinal go out as quoted literals, unlike Integer; the server converts them to
    // the column's type.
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
    // A list fills one column as a single comma text. The width applies to the joined text, so a
    // cut can fall inside an item.
    case TKvPropType::StringList:
        return appendQuoted(aOut, TkvLibDate::JoinCommaText(aProp.Ref<QStringList>(aObj)), aWidth, aNote);
    case TKvPropType::IntList:
        return appendQuoted(aOut, listText(aProp.Ref<QList<int>>(aObj)), aWidth, aNote);
    case TKvPropType::Int64List:
        return appendQuoted(aOut, listText(aProp.Ref<QList<qint64>>(aObj)), aWidth, aNote);
    case TKvPropType::DoubleList:
        return appendQuoted(aOut, listText(aProp.Ref<QList<double>>(aObj)), aWidth, aNote);
    // These types leave the switch for the throw below, which build turns into an error text and
    // SqlValue passes to its caller.
    case TKvPropType::StringMap:
    case TKvPropType::Object:
    case TKvPropType::ObjectList:
        break;
    }
    throw std::range_error("属性没有SQL值");
}

// The table's name as the widths know it.
QString tableKey(const QString &aTable)
{
    // Trimming and lower-casing come first so that the prefix is found in any case: " DBO.Orders "
    // gives "orders". Storing and looking up widths must both go through this function, or they
    // miss each other.
    QString t = aTable.trimmed().toLower();
    if (t.startsWith(QLatin1String("dbo.")))
        t.remove(0, 4);
    return t;
}

// How one class's rows go into one table: the columns, which are keys and which are set, each
// text's width, and the fixed parts of the text. A pull builds the same few statements for every
// row, so each thread keeps the plans it made; a row then only writes its values between the parts.
struct TPlan
{
    // Compared by address, and the columns point into this list, so it has to stay in place and
    // unchanged while a thread keeps the plan.
    const TKvPropList *Props = nullptr;
    QString Table, Keys, Fields;
    int Flag = 0;
    // The set is also matched by address. Holding it keeps that address from being reused by
    // another set, and keeps the Width pointers below valid as long as the set is not modified.
    std::shared_ptr<const TKvColumnWidths> Widths; // held: the set the plan was made for stays alive

    struct TColumn
    {
        const TKvProp *Prop = nullptr;
        const TKvColumnWidths::TWidth *Width = nullptr;
        bool Key = false;
        bool Set = false;
        QString Cond;   // " and name="
        QString Assign; // "name=", after the first with a comma
    };
    std::vector<TColumn> Columns;
    QString KeyError; // the statement cannot be made: no key, or a key the object lacks
    bool AnySet = false;
    QString Head;        // "if exists(select 1 from T where 1=1 ", or "if not exists(" when nothing is set
    QString Update;      // ")    update T set "
    QString InsertHead;  // "   insert into T(a,b) values("
    qsizetype Fixed = 0; // the length of the parts of the whole statement, values left out
};

// The cheap comparisons of pointers and flag come before the strings. Names are compared exactly,
// so a table written in another case gets a plan of its own.
bool samePlan(const TPlan &aPlan, const TKvPropList *aProps, const QString &aTable, const QString &aKeys,
              const QString &aFields, int aFlag, const TKvColumnWidths *aWidths)
{
    return aPlan.Props == aProps && aPlan.Flag == aFlag && aPlan.Widths.get() == aWidths && aPlan.Table == aTable &&
           aPlan.Keys == aKeys && aPlan.Fields == aFields;
}

// Resolves all that depends on the statement's shape and not on the row. On a key error, or with
// no columns, it returns early with the text parts still empty, so a user of the plan must check
// both before writing.
std::unique_ptr<TPlan> makePlan(const TKvPropList &aProps, const QString &aTable, const QString &aKeys,
                                const QString &aFields, int aFlag, std::shared_ptr<const TKvColumnWidths> aWidths)
{
    auto plan = std::make_unique<TPlan>();
    plan->Props = &aProps;
    plan->Table = aTable;
    plan->Keys = aKeys;
    plan->Fields = aFields;
    plan->Flag = aFlag;
    plan->Widths = std::move(aWidths);
    const QStringList keys = TkvLibDate::SplitCommaText(aKeys);
    const QStringList fields = TkvLibDate::SplitCommaText(aFields);
    const TKvColumnWidths::TColumns *widthOf = plan->Widths ? plan->Widths->Columns(tableKey(aTable)) : nullptr;
    for (const TKvProp &p : aProps) {
        if (!p.IsScalar())
            continue;
        TPlan::TColumn c;
        c.Prop = &p;
        if (widthOf) {
            // Widths are stored under lower-case names; the name is tried as it stands first,
            // which spares the conversion when it is already lower case.
            auto w = widthOf->constFind(p.Name);
            if (w == widthOf->cend())
                w = widthOf->constFind(p.Name.toLower());
            c.Width = w == widthOf->cend() ? nullptr : &*w;
        }
        plan->Columns.push_back(std::move(c));
    }
    auto &columns = plan->Columns;
    // Without a key the update would touch every row of the table.
    if (keys.isEmpty())
        plan->KeyError = QStringLiteral("生成表") + aTable + QStringLiteral("的SQL语句失败：未指定主键字段");
    // Key names must match a property exactly, case included. The first missing name sets the
    // error and ends the search.
    for (const QString &k : keys) {
        if (!plan->KeyError.isEmpty())
            break;
        bool found = false;
        for (TPlan::TColumn &c : columns)
            if (c.Prop->Name == k) {
                c.Key = found = true;
                break;
            }
        if (!found)
            plan->KeyError = QStringLiteral("生成表") + aTable + QStringLiteral("的SQL语句失败：对象没有主键字段“") +
                             k + QStringLiteral("”");
    }
    if (columns.empty() || !plan->KeyError.isEmpty())
        return plan;
    for (TPlan::TColumn &c : columns) {
        if (c.Key)
            continue;
        bool listed = false;
        for (const QString &f : fields)
            listed = listed || (c.Prop->Name.size() == f.size() && c.Prop->Name.compare(f, Qt::CaseInsensitive) == 0);
        // Keys never get here, so they are not updated even when listed. With columns id, name and
        // qty, key id and the list "qty", flag 0 sets qty and flag 1 sets name; an empty list sets
        // both.
        c.Set = fields.isEmpty() || (aFlag != 0 && !listed) || (aFlag == 0 && listed);
        plan->AnySet = plan->AnySet || c.Set;
    }
    // Lists all columns, keys included, in the order of plan->Columns. The values list in build
    // follows the same order, which is what pairs names with values in the insert.
    QString names;
    bool first = true;
    for (TPlan::TColumn &c : columns) {
        if (!names.isEmpty())
            names += QLatin1Char(',');
        names += c.Prop->Name;
        if (c.Key)
            c.Cond = QLatin1String(" and ") + c.Prop->Name + QLatin1Char('=');
        if (c.Set) {
            c.Assign = (first ? QString() : QStringLiteral(",")) + c.Prop->Name + QLatin1Char('=');
            first = false;
        }
    }
    plan->Head =
        (plan->AnySet ? QLatin1String("if exists(select 1 from ") : QLatin1String("if not exists(select 1 from ")) +
        aTable + QLatin1String(" where 1=1 ");
    plan->Update =
        plan->AnySet ? QLatin1String(")    update ") + aTable + QLatin1String(" set ") : QStringLiteral(") ");
    plan->InsertHead =
        QLatin1String("   insert into ") + aTable + QLatin1Char('(') + names + QLatin1String(") values(");
    // The 1 is the bracket that closes the insert's values.
    plan->Fixed = plan->Head.size() + plan->Update.size() + plan->InsertHead.size() + 1;
    // With an update the key conditions appear twice, in the exists test and in the update's
    // where; otherwise just in the test. These sums must follow what build writes, piece by piece.
    for (const TPlan::TColumn &c : columns)
        plan->Fixed += (plan->AnySet ? 2 : 1) * c.Cond.size() + c.Assign.size();
    if (plan->AnySet)
        plan->Fixed += 17; // " where 1=1 " and " else "
    return plan;
}

// Plans are kept per thread, so no lock is needed. The reference returned holds until a later call
// on the same thread replaces that slot; build uses it up within one statement.
const TPlan &planFor(const TKvPropList &aProps, const QString &aTable, const QString &aKeys, const QString &aFields,
                     int aFlag, std::shared_ptr<const TKvColumnWidths> aWidths)
{
    // A pull alternates between a few statements; more plans than that are made again.
    constexpr size_t KKept = 16;
    thread_local std::vector<std::unique_ptr<TPlan>> kept;
    thread_local size_t next = 0;
    for (const auto &p : kept)
        if (samePlan(*p, &aProps, aTable, aKeys, aFields, aFlag, aWidths.get()))
            return *p;
    auto plan = makePlan(aProps, aTable, aKeys, aFields, aFlag, std::move(aWidths));
    // Plans with a key error are kept too, so a repeated bad call finds its error ready.
    if (kept.size() < KKept) {
        kept.push_back(std::move(plan));
        return *kept.back();
    }
    // Slots are reused in turn: the 17th plan replaces slot 0, the 18th slot 1.
    kept[next] = std::move(plan);
    const TPlan &made = *kept[next];
    next = (next + 1) % KKept;
    return made;
}

// The value of one column: a slice of the values list, and what befell its text.
struct TValue
{
    qsizetype At = 0;
    qsizetype Len = 0;
    TTextNote Note;
};

// One log line per column whose text was cut or lost a NUL, naming the row by its key.
void noteTexts(const TPlan &aPlan, const std::vector<TValue> &aValues, QStringView aVals, const QString &aTable)
{
    QString key;
    for (size_t i = 0; i < aValues.size(); ++i) {
        const TTextNote &note = aValues[i].Note;
        if (!note.Cut && note.Nuls == 0)
            continue;
        // The row's key is put together once, at the first column with something to report; rows
        // without a note skip the work. Its values are slices of the SQL text, so they show quotes
        // and cuts as written, as in id=5,code='A1'.
        if (key.isNull()) {
            key = QLatin1String("");
            for (size_t k = 0; k < aValues.size(); ++k)
                if (aPlan.Columns[k].Key) {
                    if (!key.isEmpty())
                        key += QLatin1Char(',');
                    key += aPlan.Columns[k].Prop->Name;
                    key += QLatin1Char('=');
                    key += aVals.mid(aValues[k].At, aValues[k].Len);
                }
        }
        QStringList done;
        if (note.Nuls > 0)
            done << QStringLiteral("去掉%1个NUL字符").arg(note.Nuls);
        if (note.Cut)
            done << QStringLiteral("超出列宽，已截断");
        const QString line = QStringLiteral("[SQL]表") + aTable + QStringLiteral("列") + aPlan.Columns[i].Prop->Name +
                             QStringLiteral("的文本") + done.join(QStringLiteral("，"));
        TkvLib::Log(line + QStringLiteral("；行：") + key, true);
    }
}

// Writes the parts of a statement into a text sized for them beforehand.
class TSqlWriter
{
public:
    explicit TSqlWriter(QString &aOut)
        : FAt(reinterpret_cast<char16_t *>(aOut.data()))
    {}
    TSqlWriter &operator<<(QStringView aPart)
    {
        std::memcpy(FAt, aPart.utf16(), size_t(aPart.size()) * sizeof(char16_t));
        FAt += aPart.size();
        return *this;
    }
    const char16_t *At() const { return FAt; }

private:
    char16_t *FAt;
};

// The plan's columns and parts are made once per statement shape; a row writes each value once,
// into the values list, and the statement copies its slices between the plan's parts.
QString build(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys, const QString &aUpdateFields,
              int aUpdateFlag, QString &aResult, bool aInsert, const std::shared_ptr<const TKvColumnWidths> &aWidths)
{
    try {
        // The plan comes from the cache or is made here; a null width set is a valid part of its
        // identity.
        const TPlan &plan = planFor(aObj.Props(), aTableName, aIndexKeys, aUpdateFields, aUpdateFlag, aWidths);
        const auto &columns = plan.Columns;
        std::vector<TValue> values(columns.size());
        QString vals;
        vals.reserve(1024);
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                vals += QLatin1Char(',');
            // Taken after the comma, so the slice holds the value alone and can be reused in
            // conditions and assignments.
            values[i].At = vals.size();
            appendValue(vals, *columns[i].Prop, aObj, columns[i].Width, values[i].Note);
            values[i].Len = vals.size() - values[i].At;
        }
        // An object without columns gives an empty text and leaves aResult alone, even if the plan
        // holds a key error. Values were written before both checks, so an error in a value is
        // reported ahead of one in the keys.
        if (columns.empty())
            return QString();
        if (!plan.KeyError.isEmpty()) {
            aResult = plan.KeyError;
            return QString();
        }
        noteTexts(plan, values, QStringView(vals), aTableName);
        // Nothing to update: insert when absent, and an update alone has nothing to do.
        if (!plan.AnySet && !aInsert)
            return QString();
        // A view into vals, which must not change from here on.
        const QStringView v(vals);
        qsizetype condLen = 0, setLen = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].Key)
                condLen += values[i].Len;
            else if (columns[i].Set)
                setLen += values[i].Len;
        }
        // The insert takes the whole list, the conditions take the key values twice and the
        // assignments take the set values once. For id=5 and name='a' the list "5,'a'" has 5
        // characters, condLen is 1 and setLen 3, so the values add 5 + 2 + 3 = 10.
        qsizetype size = plan.Fixed + vals.size() + (plan.AnySet ? 2 * condLen : condLen) + setLen;
        if (!aInsert) // no " else " and insert
            size -= 6 + plan.InsertHead.size() + 1 + vals.size();
        // The characters start out undefined, so the pieces written below must fill the string
        // exactly; the assertion at the end checks this in debug builds.
        QString sql(size, Qt::Uninitialized);
        TSqlWriter w(sql);
        const auto cond = [&] {
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i].Key)
                    w << columns[i].Cond << v.mid(values[i].At, values[i].Len);
        };
        // For table T with key id=5 and name='a' the result is: if exists(select 1 from T where
        // 1=1  and id=5)    update T set name='a' where 1=1  and id=5 else    insert into
        // T(id,name) values(5,'a').
        w << plan.Head;
        cond();
        w << plan.Update;
        if (plan.AnySet) {
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i].Set)
                    w << columns[i].Assign << v.mid(values[i].At, values[i].Len);
            w << u" where 1=1 ";
            cond();
            if (aInsert)
                w << u" else ";
        }
        if (aInsert)
            w << plan.InsertHead << v << u")";
        Q_ASSERT(w.At() == reinterpret_cast<const char16_t *>(sql.constData()) + sql.size());
        return sql;
    } catch (const std::exception &e) {
        // The messages thrown above are narrow literals and are read back as UTF-8.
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
    // Nineteen characters of date and time and two quotes.
    r.reserve(21);
    appendDateTime(r, aValue);
    return r;
}

QString TKvRttiHelper::SqlValue(const TKvProp &aProp, const TKvObject &aObj)
{
    QString r;
    TTextNote note;
    // Without a width the text is not cut, so NULs are all that can be noted.
    appendValue(r, aProp, aObj, nullptr, note);
    if (note.Nuls > 0)
        TkvLib::Log(QStringLiteral("[SQL]属性") + aProp.Name +
                        QStringLiteral("的文本中%1个NUL字符已去掉").arg(note.Nuls),
                    true);
    return r;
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
    // If the last unit kept opens a surrogate pair, it goes too: at width 3, "ab" followed by a
    // two-unit character is cut to "ab".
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
    // When aFrom lacks the table, the columns already held here stay.
    const TColumns *from = aFrom.Columns(aTable);
    if (from)
        FTables.insert(tableKey(aTable), *from);
}

// The pointer leads into the hash, so a later Set or TakeTable can invalidate it. Null means the
// width is not known.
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

// The names come back trimmed, in lower case and without "dbo.", in no fixed order.
QStringList TKvColumnWidths::Tables() const
{
    return FTables.keys();
}

QString TKvRttiHelper::GetAdpterSql(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys,
                                    const QString &aUpdateFields, int aUpdateFlag, QString &aResult,
                                    const std::shared_ptr<const TKvColumnWidths> &aWidths)
{
    return build(aObj, aTableName, aIndexKeys, aUpdateFields, aUpdateFlag, aResult, true, aWidths);
}

QString TKvRttiHelper::GetUpdateSql(const TKvObject &aObj, const QString &aTableName, const QString &aIndexKeys,
                                    const QString &aUpdateFields, int aUpdateFlag, QString &aResult,
                                    const std::shared_ptr<const TKvColumnWidths> &aWidths)
{
    return build(aObj, aTableName, aIndexKeys, aUpdateFields, aUpdateFlag, aResult, false, aWidths);
}

bool TKvRttiHelper::GetProperty(const TKvPropList &aTypeInfo, QStringList &aList)
{
    aList.clear();
    // Nested objects and object lists are included here, unlike in the statements.
    for (const TKvProp &p : aTypeInfo)
        aList << p.Name + QLatin1Char('=') + QLatin1String(KvPropTypeName(p.Type));
    return false;
}

} // namespace vantora
