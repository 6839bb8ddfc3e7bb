// The JSON unit (JSONHelperUtil.h) is in parts by role: JSONReaderUtil.cpp parses a text into a
// document, JSONValueUtil.cpp is the value view over it, JSONWriterUtil.cpp writes JSON text and
// JSONPropertyUtil.cpp maps published properties to members and back. This part holds the helpers
// of TJSONHelper on texts, dates and in-memory tables.
#include "foundation/JSONHelperUtil.h"

#include "foundation/JSONDocUtil.h"
#include "foundation/KvLibDateUtil.h"
#include "os/Clock.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace vantora {

using namespace jsondoc;

namespace {

constexpr qint64 kMsPerDay = 86400000;
// The date of day count 0 in DateTimeToISO; earlier days count negative.
const QDate kDayZero(1899, 12, 30);

} // namespace

// ---- TJSONHelper: texts ---------------------------------------------------------------------------

QString TJSONHelper::Dict2JSON(const TKvStrDict &aDict)
{
    TKvJsonWriter w;
    // The object is begun at the first usable name, so a dictionary that is empty or has nothing
    // but blank names gives an empty text instead of an empty object.
    bool any = false;
    for (const auto &pair : aDict) {
        const QString key = pair.first.trimmed();
        if (key.isEmpty())
            continue;
        if (!any)
            w.BeginObject();
        any = true;
        w.Key(key).String(pair.second);
    }
    if (!any)
        return QString();
    w.EndObject();
    return w.ToString();
}

// Turns name=value lines into string members. The split is at the first equals sign, so a=b=c
// gives the member a with the value b=c. Lines without a sign or with nothing after it are
// skipped; unlike Dict2JSON, no usable line still gives an empty object.
QString TJSONHelper::ListToJSON(const QStringList &aList)
{
    TKvJsonWriter w;
    w.BeginObject();
    for (const QString &line : aList) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString value = line.mid(eq + 1);
        if (value.isEmpty())
            continue;
        // Names are escaped too: a quote or a non-ASCII character in a name would break the text.
        w.Key(line.left(eq)).String(value);
    }
    w.EndObject();
    return w.ToString();
}

// Both texts must parse to objects; in each other case, exceptions included, aJSON comes back
// unchanged.
QString TJSONHelper::JSONAddObject(const QString &aJSON, const QString &aJSONName, const QString &aJSONObject)
{
    try {
        const QByteArray a = aJSON.toUtf8();
        const QByteArray b = aJSONObject.toUtf8();
        auto doc = ParseDoc(std::string_view(a.constData(), size_t(a.size())), nullptr);
        auto add = ParseDoc(std::string_view(b.constData(), size_t(b.size())), nullptr);
        if (!doc || !add || !doc->Root.is_object() || !add->Root.is_object())
            return aJSON;
        // An existing member of that name is replaced: a second member of one name is not JSON a
        // reader can rely on.
        doc->Root[aJSONName.toStdString()] = std::move(add->Root);
        // No document is passed for the number texts: they are keyed by node address, and adding a
        // member to an ordered object can move its nodes. Numbers are written from their parsed
        // values instead.
        return JsonText(doc->Root);
    } catch (const std::exception &) {
        return aJSON;
    }
}

// Parses an object and writes it back through our writer. Arrays, plain values and texts that fail
// to parse are returned as they came, which FormatJSON relies on to go on with them.
QString TJSONHelper::AnsiJSON(const QString &aJSON)
{
    try {
        const TJSONValue v = TJSONValue::Parse(aJSON);
        return v.IsObject() ? v.ToJSON() : aJSON;
    } catch (const std::exception &) {
        return aJSON;
    }
}

// Indents in one pass over the characters, without a tree. An object with member a holding the
// array 1, 2 comes out as six lines: the opening brace, the name with its bracket at level 1, the
// two numbers at level 2, then the closing bracket at level 1 and the brace at level 0.
QString TJSONHelper::FormatJSON(const QString &inputStr, const QString &indent)
{
    QString s = AnsiJSON(inputStr);
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\t'));
    // Formatting starts at the first brace and text before it is copied unchanged. A text without
    // one, such as an array of numbers, returns with just its breaks and tabs removed.
    const qsizetype start = s.indexOf(QLatin1Char('{'));
    if (start < 0)
        return s;
    QString out = s.left(start);
    out.reserve(s.size() * 2);
    int level = 0;
    // Reads level at the time of the call, so the order matters: openers raise it before the new
    // line, closers lower it before theirs.
    auto newLine = [&] {
        out += QLatin1Char('\n');
        for (int i = 0; i < level; ++i)
            out += indent;
    };
    bool inString = false;
    for (qsizetype i = start; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (inString) {
            out += c;
            // The character after a backslash is copied together with it, so an escaped quote does
            // not end the string, while a quote after an escaped backslash does. Without this,
            // structural characters inside strings would be indented.
            if (c == QLatin1Char('\\') && i + 1 < s.size())
                out += s.at(++i);
            else if (c == QLatin1Char('"'))
                inString = false;
            continue;
        }
        switch (c.unicode()) {
        case '"':
            inString = true;
            out += c;
            break;
        case '{':
        case '[':
            out += c;
            ++level;
            newLine();
            break;
        case '}':
        case ']':
            // Held at zero so that surplus closers in a text that did not parse do not leave a
            // negative level for the brackets after them.
            level = qMax(0, level - 1);
            newLine();
            out += c;
            break;
        case ',':
            out += c;
            newLine();
            break;
        case ':':
            out += QLatin1String(": ");
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

QStringList TJSONHelper::StrToArray(const QString &aArrStr)
{
    return TkvLibDate::SplitCommaText(aArrStr);
}

QString TJSONHelper::ArrayIntToStr(const TArrayInt &aArr)
{
    QStringList items;
    items.reserve(aArr.size());
    for (int v : aArr)
        items.append(QString::number(v));
    return TkvLibDate::JoinCommaText(items);
}

namespace {
// Converts an item made of plain digits that fits T; anything else gives 0. For int, 2147483647
// passes and 2147483648 gives 0. The digit test comes first because toLongLong would also take
// signs and surrounding blanks.
template<class T>
T DigitsOrZero(const QString &aItem)
{
    if (aItem.isEmpty())
        return 0;
    for (QChar c : aItem)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const qlonglong v = aItem.toLongLong(&ok);
    if (!ok || v > qlonglong(std::numeric_limits<T>::max()))
        return 0;
    return T(v);
}
} // namespace

QList<qint64> TJSONHelper::StrToInt64Array(const QString &aInt64Str)
{
    QList<qint64> out;
    // An unreadable item becomes 0 instead of being dropped, so results keep the positions and
    // number of the items.
    for (const QString &item : StrToArray(aInt64Str))
        out.append(DigitsOrZero<qint64>(item));
    return out;
}

TArrayInt TJSONHelper::StrToArrayInt(const QString &aArrStr)
{
    TArrayInt out;
    for (const QString &item : StrToArray(aArrStr))
        out.append(DigitsOrZero<int>(item));
    return out;
}

// ---- TJSONHelper: dates ---------------------------------------------------------------------------

qint64 TJSONHelper::GetTimestamp(TDateTime aDatetime)
{
    return TkvLibDate::GetDatetimestamp(aDatetime);
}

QString TJSONHelper::Timestamp(const os::Clock *aClock)
{
    // A caller can pass its own clock to fix the time; null means the system clock.
    const os::Clock &clock = aClock ? *aClock : os::Clock::System();
    return QString::number(GetTimestamp(TDateTime::FromQDateTime(clock.Now())));
}

TDateTime TJSONHelper::GetDatetime(int aTimestamp)
{
    return TkvLibDate::GetDatetime(qint64(aTimestamp));
}

QString TJSONHelper::DateTimeToISO(TDateTime aValue)
{
    const qint64 ms = aValue.ToMSecs();
    qint64 days = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    // Division truncates toward zero, so a moment before day zero leaves a negative rest and needs
    // a day borrowed. For -1 ms, days goes from 0 to -1 and rest becomes 86399999, which prints as
    // 1899-12-29T23:59:59.999Z.
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    int y = 0, mo = 0, d = 0;
    kDayZero.addDays(days).getDate(&y, &mo, &d);
    const int msec = int(rest % 1000), sec = int(rest / 1000);
    char buf[32];
    // The fields are written with Z and no zone conversion, matching ISOToDateTime, which hands
    // back UTC fields.
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", y, mo, d, sec / 3600,
                                sec / 60 % 60, sec % 60, msec);
    return QString::fromLatin1(buf, n);
}

bool TJSONHelper::ISOToDateTime(const QString &aText, TDateTime &aValue)
{
    // Static, so the pattern is compiled once. The time, its seconds, their fraction and the zone
    // are each optional, and a comma may stand for the decimal point.
    static const QRegularExpression re(
        QStringLiteral(
            R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(aText.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Groups that did not take part are empty and convert to 0, so a date alone means midnight.
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    // The digits are a decimal fraction, not a count of milliseconds: .5 is padded to 500 and
    // .123456 is cut to 123.
    const int msec = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime t(h, mi, s, msec);
    // The pattern checks digit counts, not ranges; February 30 or hour 25 is turned away here,
    // before aValue is touched.
    if (!d.isValid() || !t.isValid())
        return false;
    // Built in UTC, so no daylight-saving gap of the machine's zone can shift it. A text without a
    // zone is taken as UTC.
    QDateTime dt(d, t, Qt::UTC);
    const QString zone = m.captured(8);
    if (!zone.isEmpty() && zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int offset = digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60;
        // The sign is reversed because a zone ahead of UTC has the later clock: 10:00+08:00 has
        // offset 28800 and becomes 02:00. The shift may also change the date.
        dt = dt.addSecs(zone.startsWith(QLatin1Char('-')) ? offset : -offset);
    }
    aValue = TDateTime::FromDate(dt.date(), dt.time());
    return true;
}

// ---- TJSONHelper: small texts ---------------------------------------------------------------------

QVariant TJSONHelper::Iif(bool b, const QVariant &aTValue, const QVariant &aFValue)
{
    return TkvLibDate::Iif(b, aTValue, aFValue);
}

QString TJSONHelper::SqlStr(const QString &aStr)
{
    return TkvLibDate::SqlStr(aStr);
}

// Digits alone pass, so a sign fails. An empty or blank text passes too, since no character fails
// the test; a caller that converts afterwards checks for empty itself, as JSONToData does.
bool TJSONHelper::IsInt(const QString &aValue)
{
    for (QChar c : aValue.trimmed())
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Allows digits and at most one point, without sign or exponent: 1.5 and .5 pass, while 1.2.3, -1
// and 1e3 do not. No digit is required, so an empty text passes.
bool TJSONHelper::IsFloat(const QString &aValue)
{
    int points = 0;
    for (QChar c : aValue.trimmed()) {
        if (c == QLatin1Char('.')) {
            if (++points > 1)
                return false;
        } else if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

QString TJSONHelper::AnsiToUnicode(const QString &aAnsiStr)
{
    return TkvLibDate::AnsiToUnicode(aAnsiStr);
}

} // namespace vantora

namespace vantora {

// ---- TKvMemTable ----------------------------------------------------------------------------------

void TKvMemTable::ClearFields()
{
    // Rows go along with the fields because each row is laid out with one cell per field.
    FFields.clear();
    FRows.clear();
}

void TKvMemTable::AddField(const QString &aName, TFieldKind aKind, int aSize)
{
    FFields.push_back(TField{aName, aKind, aSize});
    // Widens existing rows with an invalid value, keeping every row as long as the field list;
    // Value and SetValue index both with the same number.
    for (auto &row : FRows)
        row.resize(FFields.size());
}

// Ignores case and returns the first match, or -1, which the by-name Value turns into an invalid
// QVariant.
int TKvMemTable::FieldIndex(const QString &aName) const
{
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i].Name.compare(aName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TKvMemTable::Append()
{
    // The new row starts with one invalid value per field, which WriteRecord later treats as null.
    FRows.emplace_back(FFields.size());
    return int(FRows.size()) - 1;
}

void TKvMemTable::SetValue(int aRow, int aField, const QVariant &aValue)
{
    const TField &f = FFields.at(size_t(aField));
    QVariant &cell = FRows.at(size_t(aRow)).at(size_t(aField));
    // The cut applies when a string value meets a string field with a positive size; size 0 means
    // no limit. Other values are stored with their own type, even in a string field.
    if (f.Kind == TFieldKind::String && f.Size > 0 && aValue.metaType().id() == QMetaType::QString)
        cell = aValue.toString().left(f.Size);
    else
        cell = aValue;
}

QVariant TKvMemTable::Value(int aRow, int aField) const
{
    return FRows.at(size_t(aRow)).at(size_t(aField));
}

QVariant TKvMemTable::Value(int aRow, const QString &aField) const
{
    const int i = FieldIndex(aField);
    return i < 0 ? QVariant() : Value(aRow, i);
}

// ---- TJSONHelper: tables --------------------------------------------------------------------------

bool TJSONHelper::JSONToData(const TJSONValue &aArrJSON, TKvMemTable &aData, QString &aErro)
{
    // Loads in two stages: the first element defines the fields, then each object element becomes
    // a row. A value that is no array, or an empty one, is turned away here with the table still
    // untouched.
    if (!aArrJSON.IsArray() || aArrJSON.Count() == 0) {
        aErro = QStringLiteral("无数据");
        return false;
    }
    using K = TKvMemTable::TFieldKind;
    try {
        // The old fields and rows are given up from here on, even if a later step fails. Fields
        // are added between Close and Open.
        aData.Close();
        aData.ClearFields();
        const TJSONValue first = aArrJSON.Item(0);
        if (!first.IsObject())
            throw std::runtime_error("the first element is not an object");
        for (int i = 0; i < first.Count(); ++i) {
            const QString name = first.Name(i);
            // These two names, in any case, make date fields that expect whole-number timestamps.
            // Each other member becomes a string field cut at 1000 characters, whatever its JSON
            // type.
            const bool date = name.compare(QLatin1String("created"), Qt::CaseInsensitive) == 0 ||
                              name.compare(QLatin1String("modified"), Qt::CaseInsensitive) == 0;
            aData.AddField(name, date ? K::DateTime : K::String, date ? 0 : 1000);
        }
        aData.Open();
    } catch (const std::exception &e) {
        aErro = QStringLiteral("解析初始化失败,") + QString::fromUtf8(e.what());
        return false;
    }
    try {
        for (int r = 0; r < aArrJSON.Count(); ++r) {
            const TJSONValue item = aArrJSON.Item(r);
            // Skipped before Append, so such an element leaves no empty row and the table can end
            // with fewer rows than the array has elements.
            if (!item.IsObject())
                continue;
            const int row = aData.Append();
            // Cells are matched by position, not by name, so elements must list their members in
            // the order of the first. With 3 fields, an element of 5 members fills 3 cells and one
            // of 2 leaves the third unset.
            const int n = qMin(item.Count(), aData.FieldCount());
            for (int i = 0; i < n; ++i) {
                const QString value = item.Item(i).Value();
                if (aData.Field(i).Kind == K::DateTime) {
                    if (value.isEmpty() || !IsInt(value))
                        continue;
                    bool ok = false;
                    const int ts = value.trimmed().toInt(&ok);
                    // Digits can still exceed int: 3000000000 passes IsInt, fails here and ends
                    // the load, keeping the rows added so far. Text with other characters was
                    // skipped above and just leaves its cell unset.
                    if (!ok)
                        throw std::runtime_error(("'" + value.toStdString() + "' is not a valid integer value"));
                    aData.SetValue(row, i, QVariant::fromValue(GetDatetime(ts)));
                } else {
                    aData.SetValue(row, i, value);
                }
            }
        }
    } catch (const std::exception &e) {
        aErro = QStringLiteral("初始化数据失败,") + QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

namespace {
bool ParseForData(const QString &aJSON, TJSONValue &aOut, QString &aErro)
{
    QString erro;
    aOut = TJSONValue::Parse(aJSON, &erro);
    // An unassigned value marks the failed parse; its cause goes to the caller behind the same
    // prefix as a failed set-up of the fields.
    if (!aOut.IsAssigned()) {
        aErro = QStringLiteral("解析初始化失败,") + erro;
        return false;
    }
    return true;
}
} // namespace

bool TJSONHelper::JSONToData(const QString &aArrJSON, TKvMemTable &aData, QString &aErro)
{
    TJSONValue v;
    // The short circuit keeps the parse error in aErro; going on would replace it with the no-data
    // text.
    return ParseForData(aArrJSON, v, aErro) && JSONToData(v, aData, aErro);
}

bool TJSONHelper::JSONToData(const QString &aJSON, const QString &aDataName, TKvMemTable &aData, QString &aErro)
{
    TJSONValue v;
    return ParseForData(aJSON, v, aErro) && JSONToData(v.Member(aDataName), aData, aErro);
}

bool TJSONHelper::JSONToData(const QString &aJSON, const QString &aJSONName, const QString &aDataName,
                             TKvMemTable &aData, QString &aErro)
{
    TJSONValue v;
    return ParseForData(aJSON, v, aErro) && JSONToData(v.Member(aJSONName).Member(aDataName), aData, aErro);
}

namespace {

// Writes one row as an object, members in field order, with the JSON type chosen by the field's
// kind rather than by the type of the stored value.
void WriteRecord(TKvJsonWriter &w, const QString &aTable, const TKvMemTable &aData, int aRow,
                 const TOnDatasetFiledToJSON &aOnToJSONValue)
{
    using K = TKvMemTable::TFieldKind;
    w.BeginObject();
    for (int i = 0; i < aData.FieldCount(); ++i) {
        const TKvMemTable::TField &f = aData.Field(i);
        // A copy, so the callback can replace what is written without changing the table.
        QVariant v = aData.Value(aRow, i);
        if (aOnToJSONValue)
            aOnToJSONValue(aData, aTable, f.Name, v);
        // Judged after the callback, which can thus fill a null cell or blank a filled one. Nulls
        // are written as 0, false or an empty string according to the kind, so readers find each
        // member with its usual type.
        const bool null = !v.isValid() || v.isNull();
        w.Key(f.Name);
        switch (f.Kind) {
        case K::Integer:
        case K::Int64:
            w.Int(null ? 0 : v.toLongLong());
            break;
        case K::Float:
            w.Double(null ? 0 : v.toDouble());
            break;
        case K::Boolean:
            w.Bool(!null && v.toBool());
            break;
        case K::DateTime: {
            QString s;
            if (!null) {
                // A stored TDateTime is used directly; another value goes through its number.
                const TDateTime d =
                    v.metaType() == QMetaType::fromType<TDateTime>() ? v.value<TDateTime>() : TDateTime(v.toDouble());
                // From the calendar fields: a local QDateTime would drop an hour that the
                // machine's zone skips.
                if (!d.IsNull())
                    s = d.Date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                        d.Time().toString(QStringLiteral("hh:mm:ss"));
            }
            w.String(s);
            break;
        }
        case K::Blob:
            // Base64 consists of ASCII characters, so the Latin-1 conversion loses nothing.
            w.String(null ? QString() : QString::fromLatin1(v.toByteArray().toBase64()));
            break;
        case K::String:
            w.String(null ? QString() : v.toString());
            break;
        }
    }
    w.EndObject();
}

} // namespace

bool TJSONHelper::Dataset2JSONArry(const QString &aTable, const TKvMemTable &aDataset, int aDataStart, int aDataLen,
                                   QString &aJSONArry, QString &aErro, const TOnDatasetFiledToJSON &aOnToJSONValue)
{
    try {
        int from = 0, to = aDataset.RecordCount();
        // The window counts when the start is not negative and the length is positive; otherwise
        // all records are written. With 10 records, start 8 and length 5 give records 8 and 9, and
        // start 20 gives an empty array.
        if (aDataStart >= 0 && aDataLen > 0) {
            from = qMin(aDataStart, aDataset.RecordCount());
            // Added in 64 bits, since a start plus a very large length would overflow int before
            // the minimum could cut it.
            to = int(qMin<qint64>(qint64(from) + aDataLen, aDataset.RecordCount()));
        }
        TKvJsonWriter w;
        w.BeginArray();
        for (int r = from; r < to; ++r)
            WriteRecord(w, aTable, aDataset, r, aOnToJSONValue);
        w.EndArray();
        // Assigned after the last record, so a failure on the way leaves the caller's text as it
        // was.
        aJSONArry = w.ToString();
        return true;
    } catch (const std::exception &e) {
        aErro = QStringLiteral("数据集转换JSON组出错,") + QString::fromUtf8(e.what());
        return false;
    }
}

bool TJSONHelper::Dataset2JSONArry(const QString &aTable, const TKvMemTable &aDataset, QString &aJSONArry,
                                   QString &aErro, const TOnDatasetFiledToJSON &aOnToJSONValue)
{
    // Negative start and length select the whole table.
    return Dataset2JSONArry(aTable, aDataset, -1, -1, aJSONArry, aErro, aOnToJSONValue);
}

bool TJSONHelper::Dataset2JSON(const QString &aTable, const TKvMemTable &aDataset, int aRecord, QString &aJSON,
                               QString &aErro, const TOnDatasetFiledToJSON &aOnToJSONValue)
{
    try {
        // Thrown inside the try, so a bad index reaches the caller as false and a text in aErro.
        if (aRecord < 0 || aRecord >= aDataset.RecordCount())
            throw std::out_of_range("no such record");
        TKvJsonWriter w;
        WriteRecord(w, aTable, aDataset, aRecord, aOnToJSONValue);
        aJSON = w.ToString();
        return true;
    } catch (const std::exception &e) {
        aErro = QStringLiteral("数据集转换JSON出错,") + QString::fromUtf8(e.what());
        return false;
    }
}

bool TJSONHelper::Dataset2JSON(const QString &aTable, const TKvMemTable &aDataset, QString &aJSON, QString &aErro,
                               const TOnDatasetFiledToJSON &aOnToJSONValue)
{
    // Takes the first record; an empty table therefore fails with the missing-record error.
    return Dataset2JSON(aTable, aDataset, 0, aJSON, aErro, aOnToJSONValue);
}

// ---- TJSONHelper: code from a sample --------------------------------------------------------------

QString TJSONHelper::JSON2Code(const QString &aJSON, const QString &aCodeName, const QString &aCodeDesc, int aCodeType,
                               const QString &aBaseClass)
{
    // Derives code from one sample object: a C++ class for aCodeType 0, a create-table script for
    // any other value. Failures come back in the result itself, starting with ERRO:, so callers
    // must test for that prefix.
    try {
        QString erro;
        const TJSONValue v = TJSONValue::Parse(aJSON, &erro);
        if (!v.IsObject())
            return QStringLiteral("ERRO: ") + (erro.isEmpty() ? QStringLiteral("JSON text is not an object") : erro);
        // The order of these kinds is the index into cpp, init and sql below; a new or moved kind
        // needs the same change in all three tables.
        enum class K { String, Boolean, Integer, Double, DateTime };
        auto kindOf = [](const TJSONValue &m) {
            if (m.IsBool())
                return K::Boolean;
            if (m.IsNumber()) {
                const QString s = m.ToJSON();
                // Decided on the number's text, not its value: 3 is an integer, while 3.0 and 1e3
                // are doubles.
                return s.contains(QLatin1Char('.')) || s.contains(QLatin1Char('e'), Qt::CaseInsensitive) ? K::Double
                                                                                                         : K::Integer;
            }
            if (m.IsString()) {
                const QString s = m.Value();
                TDateTime d;
                // Ten characters is the length of a bare yyyy-MM-dd date, so shorter strings skip
                // the date parsing.
                if (s.size() >= 10 &&
                    (ISOToDateTime(s, d) || QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()))
                    return K::DateTime;
            }
            // Null, nested objects and arrays end up here as well, along with ordinary strings.
            return K::String;
        };
        QString out;
        if (aCodeType == 0) {
            static const char *const cpp[] = {"QString", "bool", "int", "double", "TDateTime"};
            static const char *const init[] = {"", " = false", " = 0", " = 0", ""};
            const QString base = aBaseClass.isEmpty() ? QStringLiteral("TKvObject") : aBaseClass;
            // The multi-argument arg fills the places in a single pass, so a %1 inside the
            // description or a name stays plain text.
            out += QStringLiteral("// %1\nclass %2 : public %3\n{\n    KV_OBJECT(%2, %3)\npublic:\n")
                       .arg(aCodeDesc, aCodeName, base);
            QStringList props;
            for (int i = 0; i < v.Count(); ++i) {
                const int k = int(kindOf(v.Item(i)));
                // A member age with the value 5 gives the field int Fage = 0; and the entry
                // KV_PROP(age), which is collected for the closing KV_PROPS line.
                out += QStringLiteral("    %1 F%2%3;\n").arg(QLatin1String(cpp[k]), v.Name(i), QLatin1String(init[k]));
                props << QStringLiteral("KV_PROP(%1)").arg(v.Name(i));
            }
            out += QStringLiteral("    KV_PROPS(%1)\n};\n").arg(props.join(QStringLiteral(", ")));
        } else {
            // Booleans and integers share the column type int.
            static const char *const sql[] = {"varchar(20)", "int", "int", "numeric(18, 4)", "datetime"};
            QStringList cols;
            for (int i = 0; i < v.Count(); ++i)
                cols << QStringLiteral("    [%1] %2 NOT NULL")
                            .arg(v.Name(i), QLatin1String(sql[int(kindOf(v.Item(i)))]));
            // The sample's first member becomes the primary key, so its order decides the key. A
            // sample without members gets no constraint.
            const QString first = v.Count() > 0 ? v.Name(0) : QString();
            out += QStringLiteral("-- %1\nif not exists (select * from sysobjects where id = object_id(N'[dbo].[%2]') "
                                  "and OBJECTPROPERTY(id, N'IsUserTable') = 1)\ncreate table [dbo].[%2] (\n%3")
                       .arg(aCodeDesc, aCodeName, cols.join(QStringLiteral(",\n")));
            // Brings its own leading comma, because the joined columns end without one.
            if (!first.isEmpty())
                out += QStringLiteral(",\n    constraint [PK_%1] primary key clustered ([%2])").arg(aCodeName, first);
            out += QStringLiteral("\n)\n");
        }
        return out;
    } catch (const std::exception &e) {
        return QStringLiteral("ERRO: ") + QString::fromUtf8(e.what());
    }
}

} // namespace vantora
