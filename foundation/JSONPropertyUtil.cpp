// The property mapping of the JSON unit: published properties to JSON members and back
// (see the top of JSONHelperUtil.h for the rules).
#include "foundation/JSONDocUtil.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cxxabi.h>
#include <limits>
#include <vector>

namespace vantora {

using namespace jsondoc;

namespace {

// ---- marshalling ----------------------------------------------------------------------------------

enum class TAction { Plain, Null, Omit };

// Decides for WriteFields whether one member is written with its value, written as null or left
// out. The reflection form does not come here, so these value rules shape only the text of
// Obj2JSON and WriteObject.
TAction RuleAction(const TKvProp &p, const TKvObject &o)
{
    if (p.Has(kvJsonNoWrite))
        return TAction::Omit;
    // The omit tests stand before the null test, so a 0 flagged with both kvJsonOmitWhenZero and
    // kvJsonNullWhenZero is left out. A negative zero compares equal to 0 and follows the same
    // rules; NaN equals nothing and stays Plain.
    auto number = [&](double v) {
        if (p.Has(kvJsonOmitWhenMinus1) && v == -1)
            return TAction::Omit;
        if (p.Has(kvJsonOmitWhenZero) && v == 0)
            return TAction::Omit;
        if (p.Has(kvJsonNullWhenZero) && v == 0)
            return TAction::Null;
        return TAction::Plain;
    };
    // As with numbers, omission wins over null when both flags are set. An empty value with
    // neither flag is Plain and is written as "", [] or {} according to its type.
    auto empty = [&](bool isEmpty) {
        if (!isEmpty)
            return TAction::Plain;
        if (p.Has(kvJsonOmitWhenEmpty))
            return TAction::Omit;
        if (p.Has(kvJsonNullWhenEmpty))
            return TAction::Null;
        return TAction::Plain;
    };
    switch (p.Type) {
    case TKvPropType::Integer:
        return number(p.Ref<int>(o));
    case TKvPropType::Int64:
        // A large 64-bit value may be rounded by this conversion, but none is rounded to 0 or -1,
        // the two values compared, and the value itself is written later from the qint64.
        return number(double(p.Ref<qint64>(o)));
    case TKvPropType::Cardinal:
        return number(p.Ref<quint32>(o));
    case TKvPropType::Double:
        return number(p.Ref<double>(o));
    case TKvPropType::DateTime:
        // A date goes through the number rules by its raw value, so the empty date, 0, answers to
        // the zero flags.
        return number(p.Ref<TDateTime>(o).Value());
    case TKvPropType::Boolean:
        return TAction::Plain;
    case TKvPropType::String:
        return empty(p.Ref<QString>(o).isEmpty());
    case TKvPropType::StringList:
        return empty(p.Ref<QStringList>(o).isEmpty());
    case TKvPropType::IntList:
        return empty(p.Ref<QList<int>>(o).isEmpty());
    case TKvPropType::Int64List:
        return empty(p.Ref<QList<qint64>>(o).isEmpty());
    case TKvPropType::DoubleList:
        return empty(p.Ref<QList<double>>(o).isEmpty());
    case TKvPropType::StringMap:
        return empty(p.Ref<TKvStringMap>(o).isEmpty());
    case TKvPropType::Variant: {
        const QVariant &v = p.Ref<QVariant>(o);
        // An invalid or null variant counts as empty, not as zero: kvJsonNullWhenZero and
        // kvJsonOmitWhenZero do not touch it. Without an empty flag it is Plain, and the writer
        // gives null.
        if (!v.isValid() || v.isNull())
            return empty(true);
        // The rule follows the type held at the moment, so the same member may obey the number
        // rules in one object and the text rules in another. Other held types, such as a Boolean
        // or a list, are written as they are, even an empty list.
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return number(v.toDouble());
        case QMetaType::QString:
            return empty(v.toString().isEmpty());
        default:
            return TAction::Plain;
        }
    }
    case TKvPropType::Object:
        // An object counts as empty only when it is absent. One that exists with default members
        // is still written.
        return empty(p.ObjGet(p.Addr(const_cast<TKvObject &>(o))) == nullptr);
    case TKvPropType::ObjectList:
        return empty(p.ListCount(p.Addr(const_cast<TKvObject &>(o))) == 0);
    }
    return TAction::Plain;
}

// Gives the demangled C++ name, with its namespace, for the "type" member. If demangling fails,
// the mangled name stands in, so the member has a text either way.
QString ClassNameOf(const TKvObject &o)
{
    const char *mangled = typeid(o).name();
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter instead of
    // delete. The QString copies the characters before the buffer is released.
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : mangled);
}

// One instance is passed by reference through the whole recursion, so that nested objects draw
// their ids from one counter and no id repeats within a text.
struct TWriteMode
{
    bool Reflect = false; // keys are member names, nested objects in the reflection form
    int NextId = 1;
};

// Declared ahead because WriteFields and WriteNested call each other, by way of WriteValue, once
// for each level of nesting.
void WriteFields(TKvJsonWriter &w, const TKvObject &o, TWriteMode &aMode);

void WriteNested(TKvJsonWriter &w, const TKvObject *aObj, TWriteMode &aMode)
{
    if (!aObj) {
        w.Null();
        return;
    }
    if (aMode.Reflect) {
        w.BeginObject();
        w.Key(QStringLiteral("type")).String(ClassNameOf(*aObj));
        // The id is taken before the fields are written, so numbering runs parent first: a root 1
        // with two children, the first having a child of its own, gives 2 to the first child, 3 to
        // the grandchild and 4 to the second child.
        w.Key(QStringLiteral("id")).Int(aMode.NextId++);
        w.Key(QStringLiteral("fields"));
        WriteFields(w, *aObj, aMode);
        w.EndObject();
    } else {
        WriteFields(w, *aObj, aMode);
    }
}

template<class L, class F>
void WriteArray(TKvJsonWriter &w, const L &aList, F aWrite)
{
    w.BeginArray();
    for (const auto &v : aList)
        aWrite(v);
    w.EndArray();
}

// Writes the value alone; WriteFields has already written the key and settled the omit and null
// cases. Each branch must write exactly one JSON value, or the key would be left without one.
void WriteValue(TKvJsonWriter &w, const TKvProp &p, const TKvObject &o, TWriteMode &aMode)
{
    switch (p.Type) {
    case TKvPropType::Integer:
        w.Int(p.Ref<int>(o));
        break;
    case TKvPropType::Int64:
        w.Int(p.Ref<qint64>(o));
        break;
    case TKvPropType::Cardinal:
        w.UInt(p.Ref<quint32>(o));
        break;
    case TKvPropType::Double:
        w.Double(p.Ref<double>(o));
        break;
    case TKvPropType::Boolean:
        w.Bool(p.Ref<bool>(o));
        break;
    case TKvPropType::String:
        w.String(p.Ref<QString>(o));
        break;
    case TKvPropType::DateTime:
        w.String(TJSONHelper::DateTimeToISO(p.Ref<TDateTime>(o)));
        break;
    case TKvPropType::Variant:
        w.Variant(p.Ref<QVariant>(o));
        break;
    case TKvPropType::StringList:
        WriteArray(w, p.Ref<QStringList>(o), [&](const QString &s) { w.String(s); });
        break;
    case TKvPropType::IntList:
        WriteArray(w, p.Ref<QList<int>>(o), [&](int v) { w.Int(v); });
        break;
    case TKvPropType::Int64List:
        WriteArray(w, p.Ref<QList<qint64>>(o), [&](qint64 v) { w.Int(v); });
        break;
    case TKvPropType::DoubleList:
        // A NaN or infinite element is written as null, and ReadList takes a null element as 0, so
        // such an element comes back as 0 with the list's length kept.
        WriteArray(w, p.Ref<QList<double>>(o), [&](double v) { w.Double(v); });
        break;
    case TKvPropType::StringMap:
        // Every pair in its order; an empty map is "{}".
        w.BeginObject();
        for (const auto &pair : p.Ref<TKvStringMap>(o))
            w.Key(pair.first).String(pair.second);
        w.EndObject();
        break;
    case TKvPropType::Object:
        // ObjGet gives null for an absent object and WriteNested turns that into null, so the key
        // still appears unless a flag omitted it.
        WriteNested(w, p.ObjGet(p.Addr(const_cast<TKvObject &>(o))), aMode);
        break;
    case TKvPropType::ObjectList: {
        void *list = p.Addr(const_cast<TKvObject &>(o));
        const int n = p.ListCount(list);
        w.BeginArray();
        for (int i = 0; i < n; ++i)
            WriteNested(w, p.ListAt(list, i), aMode);
        w.EndArray();
        break;
    }
    }
}

// Works in two passes: the first settles an action for each member, the second writes in property
// order. A single forward pass could not do it, since kvJsonUnlessLast depends on members still to
// come.
void WriteFields(TKvJsonWriter &w, const TKvObject &o, TWriteMode &aMode)
{
    const TKvPropList &props = o.Props();
    const int n = props.Count();
    // Decided from the last member backwards: a rule marked kvJsonUnlessLast needs to know whether
    // another member follows it in the written text.
    TAction stackBuf[32];
    std::vector<TAction> heap;
    TAction *actions = stackBuf;
    // Up to 32 properties need no heap allocation. The first pass fills each of the n slots before
    // the second reads them, so the array needs no initial values.
    if (n > 32) {
        heap.resize(size_t(n));
        actions = heap.data();
    }
    bool laterWritten = false;
    for (int i = n - 1; i >= 0; --i) {
        const TKvProp &p = props[i];
        TAction a;
        // The reflection form honours only kvJsonNoWrite; zeros, empty texts and absent objects
        // are written there whatever the other flags say.
        if (aMode.Reflect)
            a = p.Has(kvJsonNoWrite) ? TAction::Omit : TAction::Plain;
        else {
            a = RuleAction(p, o);
            // Takes the rule back for the last member written. With x = 0 and y = 0 both omitted
            // when zero, and x also marked kvJsonUnlessLast, y is omitted first, nothing is
            // written after x, and the text is {"x":0}. A kvJsonNoWrite member is exempt and stays
            // out.
            if (a != TAction::Plain && p.Has(kvJsonUnlessLast) && !p.Has(kvJsonNoWrite) && !laterWritten)
                a = TAction::Plain;
        }
        actions[i] = a;
        // A member written as null counts as written too; only an omitted one leaves the flag as
        // it was. This must follow the decision for the member itself, which may look only at
        // later ones.
        laterWritten = laterWritten || a != TAction::Omit;
    }
    w.BeginObject();
    for (int i = 0; i < n; ++i) {
        if (actions[i] == TAction::Omit)
            continue;
        const TKvProp &p = props[i];
        w.Key(aMode.Reflect ? QString::fromLatin1(p.Member) : p.Name);
        if (actions[i] == TAction::Null)
            w.Null();
        else
            WriteValue(w, p, o, aMode);
    }
    w.EndObject();
}

// ---- reading --------------------------------------------------------------------------------------

enum class TConv { Ok, Skip, Fail };

QString KindName(const json &v)
{
    return QString::fromLatin1(v.type_name());
}

// A number text as a platform may write it for people, with thousands separators ("1,020.00"):
// the same text without them, else empty. No grouping writes a leading zero ("0,500" is no 500).
QString Ungrouped(const QString &s)
{
    // Groups after the first must have exactly three digits, so "12,34" does not match, and a
    // comma is never read as a decimal sign: "1,020" is 1020. Built once and shared by later
    // calls.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?[1-9][0-9]{0,2}(,[0-9]{3})+(\\.[0-9]+)?$"));
    return grouped.match(s).hasMatch() ? QString(s).remove(QLatin1Char(',')) : QString();
}

// Converts without loss or not at all. Skip stands for a blank text, on which the caller keeps its
// default. aOut may be overwritten on Fail, so callers pass a local variable and not the member
// itself.
TConv ToInt64(const json &v, qint64 &aOut)
{
    switch (v.type()) {
    case json::value_t::number_integer:
        aOut = v.get<std::int64_t>();
        return TConv::Ok;
    case json::value_t::number_unsigned: {
        const auto u = v.get<std::uint64_t>();
        // The parser holds non-negative integers as unsigned, so this is the usual path for a
        // plain 5. 9223372036854775808, one above the qint64 limit, is refused instead of wrapping
        // to a negative number.
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return TConv::Fail;
        aOut = qint64(u);
        return TConv::Ok;
    }
    case json::value_t::number_float: {
        const double d = v.get<double>();
        // A float passes only without a fraction: 5.0 gives 5, 5.5 fails. The bound is 2^63, which
        // a double holds exactly; it is excluded above because qint64 ends one below it, and
        // allowed below because -2^63 is the qint64 minimum.
        if (d != std::trunc(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            return TConv::Fail;
        aOut = qint64(d);
        return TConv::Ok;
    }
    case json::value_t::string: {
        const QString s = QString::fromStdString(v.get_ref<const std::string &>()).trimmed();
        if (s.isEmpty())
            return TConv::Skip;
        bool ok = false;
        aOut = s.toLongLong(&ok);
        // The grouped form is tried only after the plain one fails. Ungrouped returns an empty
        // text when there is no grouping, and that fails to convert too, so ok ends false.
        if (!ok)
            aOut = Ungrouped(s).toLongLong(&ok);
        return ok ? TConv::Ok : TConv::Fail;
    }
    default:
        return TConv::Fail;
    }
}

// Texts such as "NaN" and "inf" read as no number: no amount is one, and the server refuses it.
TConv ToDouble(const json &v, double &aOut)
{
    if (v.is_number()) {
        const double d = v.get<double>();
        if (!std::isfinite(d))
            return TConv::Fail;
        aOut = d;
        return TConv::Ok;
    }
    // Texts are also how a number too large for a double arrives: 1e999 was kept as its text by
    // the parser, does not convert here and fails only this member.
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get_ref<const std::string &>()).trimmed();
        if (s.isEmpty())
            return TConv::Skip;
        bool ok = false;
        double d = s.toDouble(&ok);
        if (!ok)
            d = Ungrouped(s).toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return TConv::Fail;
        // aOut is set only on success. ReadValue passes the member itself, so a blank or refused
        // text leaves its old value in place.
        aOut = d;
        return TConv::Ok;
    }
    return TConv::Fail;
}

TConv ToBool(const json &v, bool &aOut)
{
    if (v.is_boolean()) {
        aOut = v.get<bool>();
        return TConv::Ok;
    }
    if (v.is_number()) {
        aOut = v.get<double>() != 0;
        return TConv::Ok;
    }
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get_ref<const std::string &>()).trimmed();
        if (s.isEmpty())
            return TConv::Skip;
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
            aOut = true;
        else if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
            aOut = false;
        else
            return TConv::Fail;
        return TConv::Ok;
    }
    return TConv::Fail;
}

// Never gives Skip: an empty text is a real value for a text member and replaces the old one,
// whereas number, Boolean and date members ignore it.
TConv ToText(const json &v, QString &aOut)
{
    if (v.is_object() || v.is_array())
        return TConv::Fail;
    aOut = PlainValue(v);
    return TConv::Ok;
}

QVariant ToVariant(const json &v)
{
    switch (v.type()) {
    case json::value_t::string:
        return QString::fromStdString(v.get_ref<const std::string &>());
    case json::value_t::boolean:
        return v.get<bool>();
    case json::value_t::number_integer:
        return qint64(v.get<std::int64_t>());
    // Unsigned values keep their own type, so a parsed 5 is held as quint64 and -5 as qint64.
    // RuleAction lists both among its number types.
    case json::value_t::number_unsigned:
        return quint64(v.get<std::uint64_t>());
    case json::value_t::number_float:
        return v.get<double>();
    case json::value_t::object:
    case json::value_t::array:
        // A nested object or array is held as a QString with its JSON text, not as a map or list.
        return JsonText(v);
    default:
        return QVariant();
    }
}

// Carries the mode and the first error through the recursive read. Methods returning false have
// set Erro, and callers pass the false up without replacing the text.
struct TReader
{
    bool Reflect = false;
    QString Erro;

    static QString KeyText(std::string_view aKey) { return QString::fromUtf8(aKey.data(), qsizetype(aKey.size())); }

    bool Fail(std::string_view aKey, const json &v, const char *aWanted)
    {
        // The three texts go in with one arg call, so a "%2" inside a key from the JSON stays as
        // it is and is not taken for a placeholder.
        Erro = QStringLiteral("JSON member \"%1\" is %2, %3 expected")
                   .arg(KeyText(aKey), KindName(v), QLatin1String(aWanted));
        return false;
    }

    // Finds the members inside the reflection wrapper: {"type":"T","id":1,"fields":{"a":5}} gives
    // {"a":5}, while a bare {"a":5} is returned itself. Both "type" and "fields" must have the
    // right kind, so an object that merely has one such member is not taken for a wrapper; "id" is
    // not looked at.
    static const json &Unwrap(const json &j)
    {
        if (j.is_object()) {
            auto f = j.find("fields");
            auto t = j.find("type");
            if (f != j.end() && f->is_object() && t != j.end() && t->is_string())
                return *f;
        }
        return j;
    }

    const TKvProp *FindProp(const TKvPropList &aProps, const QString &aKey) const
    {
        // Member names come first in the reflection form, but a key that matches none of them
        // falls through to the property names, so both spellings are understood.
        if (Reflect) {
            for (const TKvProp &p : aProps)
                if (aKey.compare(QLatin1String(p.Member), Qt::CaseInsensitive) == 0)
                    return &p;
        }
        // Exact name first, then regardless of case; texts of another length never match either way,
        // which spares the case-folding compare for every member the class does not have.
        for (const TKvProp &p : aProps)
            if (p.Name == aKey)
                return &p;
        for (const TKvProp &p : aProps)
            if (p.Name.size() == aKey.size() && p.Name.compare(aKey, Qt::CaseInsensitive) == 0)
                return &p;
        return nullptr;
    }

    // The same for a member name as the parser holds it. Names of properties are ASCII: a plain
    // ASCII name is matched in place, with no text made for each member of the reply.
    const TKvProp *FindProp(const TKvPropList &aProps, const std::string &aKey) const
    {
        // The in-place comparison reads each byte as one character, which holds only for ASCII. A
        // UTF-8 key with other characters, and the reflection form, go through the QString
        // overload.
        if (Reflect || !std::all_of(aKey.begin(), aKey.end(), [](char c) { return uchar(c) < 0x80; }))
            return FindProp(aProps, QString::fromStdString(aKey));
        const QLatin1StringView key(aKey.data(), qsizetype(aKey.size()));
        for (const TKvProp &p : aProps)
            if (p.Name.size() == key.size() && p.Name == key)
                return &p;
        for (const TKvProp &p : aProps)
            if (p.Name.size() == key.size() && p.Name.compare(key, Qt::CaseInsensitive) == 0)
                return &p;
        return nullptr;
    }

    // Fills the object as it goes and stops at the first failure, so members read before it keep
    // their new values. A caller that needs all or nothing must read into a fresh object, as the
    // JSON2Obj template does.
    bool ReadObject(const json &aJson, TKvObject &o)
    {
        const json &j = Reflect ? Unwrap(aJson) : aJson;
        if (!j.is_object()) {
            Erro = QStringLiteral("JSON value is %1, object expected").arg(KindName(j));
            return false;
        }
        const TKvPropList &props = o.Props();
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string &key = it.key();
            const TKvProp *p = FindProp(props, key);
            // A null is dropped before the type is considered, so it clears nothing: an existing
            // nested object, list or variant stays as it was.
            if (!p || p->Has(kvJsonNoRead) || it.value().is_null())
                continue;
            if (!ReadValue(*p, key, it.value(), o))
                return false;
        }
        return true;
    }

    template<class T>
    bool ReadInteger(std::string_view key, const json &v, T &aOut)
    {
        qint64 x = 0;
        switch (ToInt64(v, x)) {
        case TConv::Skip:
            return true;
        case TConv::Fail:
            return Fail(key, v, "an integer");
        case TConv::Ok:
            break;
        }
        // ToInt64 only guarantees 64 bits, so the narrower types are checked here: for quint32, -1
        // and 4294967296 are both refused. For qint64 the test cannot be true.
        if (x < qint64(std::numeric_limits<T>::min()) || x > qint64(std::numeric_limits<T>::max())) {
            Erro = QStringLiteral("JSON member \"%1\" is out of range").arg(KeyText(key));
            return false;
        }
        aOut = T(x);
        return true;
    }

    template<class T, class F>
    bool ReadList(std::string_view key, const json &v, QList<T> &aOut, F aConvert, const char *aWanted)
    {
        if (!v.is_array())
            return Fail(key, v, "an array");
        QList<T> list;
        list.reserve(qsizetype(v.size()));
        for (const json &e : v) {
            T x{};
            // A null or blank element keeps the default, so positions are preserved: [1,null,3]
            // reads as 1, 0, 3.
            if (!e.is_null() && aConvert(e, x) == TConv::Fail)
                return Fail(key, e, aWanted);
            list.append(x);
        }
        // The member is replaced only once the whole array has converted; a bad element leaves the
        // old list untouched.
        aOut = std::move(list);
        return true;
    }

    bool ReadValue(const TKvProp &p, std::string_view key, const json &v, TKvObject &o)
    {
        switch (p.Type) {
        case TKvPropType::Integer:
            return ReadInteger(key, v, p.Ref<int>(o));
        case TKvPropType::Int64:
            return ReadInteger(key, v, p.Ref<qint64>(o));
        case TKvPropType::Cardinal:
            return ReadInteger(key, v, p.Ref<quint32>(o));
        case TKvPropType::Double: {
            const TConv c = ToDouble(v, p.Ref<double>(o));
            return c != TConv::Fail || Fail(key, v, "a number");
        }
        case TKvPropType::Boolean: {
            const TConv c = ToBool(v, p.Ref<bool>(o));
            return c != TConv::Fail || Fail(key, v, "a Boolean");
        }
        case TKvPropType::String:
            return ToText(v, p.Ref<QString>(o)) != TConv::Fail || Fail(key, v, "a text");
        case TKvPropType::DateTime: {
            // Only texts are taken: a number is refused and not read as a timestamp. A blank text
            // keeps the present date.
            if (!v.is_string())
                return Fail(key, v, "a date-time text");
            const QString s = QString::fromStdString(v.get_ref<const std::string &>()).trimmed();
            if (s.isEmpty())
                return true;
            if (!TJSONHelper::ISOToDateTime(s, p.Ref<TDateTime>(o))) {
                Erro = QStringLiteral("JSON member \"%1\" is not an ISO 8601 date-time: %2").arg(KeyText(key), s);
                return false;
            }
            return true;
        }
        case TKvPropType::Variant:
            p.Ref<QVariant>(o) = ToVariant(v);
            return true;
        case TKvPropType::StringList:
            return ReadList(key, v, p.Ref<QStringList>(o), ToText, "a text");
        case TKvPropType::IntList:
            return ReadList(
                key, v, p.Ref<QList<int>>(o),
                [](const json &e, int &x) {
                    qint64 y = 0;
                    const TConv c = ToInt64(e, y);
                    // ToInt64 accepts 64-bit values, so the int range is tested before the
                    // narrowing; 2147483648 fails the list instead of wrapping. On Skip y is still
                    // 0, which becomes the element.
                    if (c == TConv::Ok && (y < std::numeric_limits<int>::min() || y > std::numeric_limits<int>::max()))
                        return TConv::Fail;
                    x = int(y);
                    return c;
                },
                "an integer");
        case TKvPropType::Int64List:
            return ReadList(key, v, p.Ref<QList<qint64>>(o), ToInt64, "an integer");
        case TKvPropType::DoubleList:
            return ReadList(key, v, p.Ref<QList<double>>(o), ToDouble, "a number");
        case TKvPropType::StringMap: {
            if (!v.is_object())
                return Fail(key, v, "an object");
            // Built apart and moved in at the end, so the map is replaced as a whole, not merged,
            // and a failure leaves the old pairs. A null value becomes an empty text, keeping its
            // key.
            TKvStringMap map;
            for (auto e = v.begin(); e != v.end(); ++e) {
                QString s;
                if (!e.value().is_null() && ToText(e.value(), s) == TConv::Fail)
                    return Fail(key, e.value(), "a text");
                map.append({QString::fromStdString(e.key()), s});
            }
            p.Ref<TKvStringMap>(o) = std::move(map);
            return true;
        }
        case TKvPropType::Object: {
            const json &inner = Reflect ? Unwrap(v) : v;
            if (!inner.is_object())
                return Fail(key, v, "an object");
            // ObjEnsure supplies the object to read into, and it is called only after the kind
            // check, so a value of the wrong kind does not create one.
            TKvObject *child = p.ObjEnsure(p.Addr(o));
            return ReadObject(inner, *child);
        }
        case TKvPropType::ObjectList: {
            if (!v.is_array())
                return Fail(key, v, "an array");
            void *list = p.Addr(o);
            // Unlike the scalar lists, this one is cleared first and filled in place: a failure at
            // the third element leaves the new items read so far, not the old list. Null elements
            // add no item.
            p.ListClear(list);
            for (const json &e : v) {
                if (e.is_null())
                    continue;
                // Checked before ListAdd so that a wrong element adds nothing and the error names
                // the list's key, which ReadObject does not know.
                if (!(Reflect ? Unwrap(e) : e).is_object())
                    return Fail(key, e, "an object");
                if (!ReadObject(e, *p.ListAdd(list)))
                    return false;
            }
            return true;
        }
        }
        return true;
    }
};

// Where the other two overloads end. aErro is written only on failure, so an old text in it
// survives a success and callers must go by the result. Exceptions thrown while reading are turned
// into an error text here.
bool ReadInto(const json &j, TKvObject &aObj, bool aReflect, QString &aErro)
{
    try {
        TReader r;
        r.Reflect = aReflect;
        if (!j.is_object()) {
            aErro = QStringLiteral("JSON text is not an object");
            return false;
        }
        if (!r.ReadObject(j, aObj)) {
            aErro = r.Erro;
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        aErro = QString::fromUtf8(e.what());
        return false;
    }
}

bool ReadInto(const QString &aJSON, TKvObject &aObj, bool aReflect, QString &aErro)
{
    const QByteArray utf8 = aJSON.toUtf8();
    QString erro;
    // The view points into utf8, which must therefore outlive the parse; doc in turn keeps Root
    // alive until the read is done.
    auto doc = ParseDoc(std::string_view(utf8.constData(), size_t(utf8.size())), &erro);
    if (!doc) {
        aErro = QStringLiteral("JSON text does not parse: ") + erro;
        return false;
    }
    return ReadInto(doc->Root, aObj, aReflect, aErro);
}

bool ReadInto(const TJSONValue &aJSON, TKvObject &aObj, bool aReflect, QString &aErro)
{
    // Must come before Node is dereferenced: an unassigned value has a null node.
    if (!aJSON.IsAssigned()) {
        aErro = QStringLiteral("JSON text is not an object");
        return false;
    }
    return ReadInto(*TJSONAccess::Node(aJSON), aObj, aReflect, aErro);
}

} // namespace

// ---- TJSONHelper: objects -------------------------------------------------------------------------

void TJSONHelper::WriteObject(TKvJsonWriter &aWriter, const TKvObject &aObj)
{
    // Writes into the caller's writer, so the object can stand as a value inside a larger text.
    // For kvJsonUnlessLast only this object's own members count, not what the caller writes next.
    TWriteMode mode;
    WriteFields(aWriter, aObj, mode);
}

QString TJSONHelper::Obj2JSON(const TKvObject &aObj)
{
    TKvJsonWriter w;
    WriteObject(w, aObj);
    return w.ToString();
}

bool TJSONHelper::JSON2Obj(const QString &aJSON, TKvObject &aObj, QString &aErro)
{
    return ReadInto(aJSON, aObj, false, aErro);
}

bool TJSONHelper::JSON2Obj(const TJSONValue &aJSON, TKvObject &aObj, QString &aErro)
{
    return ReadInto(aJSON, aObj, false, aErro);
}

TJSONValue TJSONHelper::ObjectToJSON(const TKvObject &aObject)
{
    TKvJsonWriter w;
    TWriteMode mode;
    mode.Reflect = true;
    WriteNested(w, &aObject, mode);
    // The text is parsed back to give a value that owns its document and does not depend on w.
    // Each nested object takes two levels here, the wrapper and its "fields", which counts towards
    // TJSONValue::MaxDepth; beyond that the result is unassigned.
    return TJSONValue::Parse(std::string_view(w.Text()));
}

QString TJSONHelper::ObjectToJSONString(const TKvObject &aObject)
{
    TKvJsonWriter w;
    TWriteMode mode;
    mode.Reflect = true;
    mode.NextId = 2; // the object itself is 1
    WriteFields(w, aObject, mode);
    return w.ToString();
}

bool TJSONHelper::JSONToObject(const QString &aJSONString, TKvObject &aObject, QString &aErro)
{
    // The true selects the reflection reading, which unwraps at each level; the same text given to
    // JSON2Obj would be matched by its outer keys "type", "id" and "fields".
    return ReadInto(aJSONString, aObject, true, aErro);
}

bool TJSONHelper::JSONToObject(const TJSONValue &aJSONValue, TKvObject &aObject, QString &aErro)
{
    return ReadInto(aJSONValue, aObject, true, aErro);
}

} // namespace vantora
