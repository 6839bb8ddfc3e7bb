#include "foundation/JSONHelperUtil.h"

#include "foundation/KvLibDateUtil.h"
#include "os/Clock.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

namespace vantora {

using json = nlohmann::ordered_json;

struct TJSONValue::TDoc
{
    json Root;
    // The text of each fractional or exponent number as it stood in the input ("1.50", "1e2", an
    // id beyond 64 bits), so that reading it back gives what the peer wrote.
    std::unordered_map<const json *, std::string> NumberTexts;

    const std::string *NumberText(const json &j) const
    {
        auto it = NumberTexts.find(&j);
        return it == NumberTexts.end() ? nullptr : &it->second;
    }
};

struct TJSONAccess
{
    static const json *Node(const TJSONValue &v) { return static_cast<const json *>(v.FNode); }
    static TJSONValue Make(std::shared_ptr<const TJSONValue::TDoc> aDoc, const json *aNode)
    {
        return TJSONValue(std::move(aDoc), aNode);
    }
};

namespace {

constexpr qint64 kMsPerDay = 86400000;
const QDate kDayZero(1899, 12, 30);

const char kHex[] = "0123456789ABCDEF";

inline void AppendUnit(std::string &aOut, char16_t u)
{
    switch (u) {
    case '"':
        aOut += "\\\"";
        return;
    case '\\':
        aOut += "\\\\";
        return;
    case '/':
        aOut += "\\/";
        return;
    case '\b':
        aOut += "\\b";
        return;
    case '\t':
        aOut += "\\t";
        return;
    case '\n':
        aOut += "\\n";
        return;
    case '\f':
        aOut += "\\f";
        return;
    case '\r':
        aOut += "\\r";
        return;
    default:
        break;
    }
    if (u < 32 || u > 127) {
        const char buf[6] = {'\\',         'u', kHex[(u >> 12) & 0xF], kHex[(u >> 8) & 0xF], kHex[(u >> 4) & 0xF],
                             kHex[u & 0xF]};
        aOut.append(buf, 6);
    } else {
        aOut += char(u);
    }
}

inline bool PlainAscii(char16_t u)
{
    return u >= 32 && u <= 127 && u != '"' && u != '\\' && u != '/';
}

// Decodes one UTF-8 sequence at s[i]; U+FFFD for a malformed one (one byte consumed).
char32_t NextCodePoint(std::string_view s, size_t &i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    char32_t cp;
    size_t len;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        len = 2;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        len = 3;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        len = 4;
    } else {
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k < len; ++k) {
        if (!cont(k)) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    i += len;
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0xFFFD;
    return cp;
}

void AppendNumber(std::string &aOut, double aValue)
{
    if (!std::isfinite(aValue)) {
        aOut += "null";
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, aValue);
    aOut.append(buf, r.ptr);
}

template<class T>
void AppendInteger(std::string &aOut, T aValue)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, aValue);
    aOut.append(buf, r.ptr);
}

QString NumberText(double aValue)
{
    std::string s;
    AppendNumber(s, aValue);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Builds the document through the parser's event interface, which alone hands over a number's
// text. A number's place is kept as its path (member names and element indexes) and found in the
// finished document, where node addresses no longer move; a repeated member name keeps the
// last value, as the document does.
class TDocBuilder
{
public:
    using string_t = json::string_t;

    explicit TDocBuilder(TJSONValue::TDoc &aDoc)
        : FDoc(aDoc)
    {}

    bool null() { return Value(nullptr); }
    bool boolean(bool v) { return Value(v); }
    bool number_integer(json::number_integer_t v) { return Value(v); }
    bool number_unsigned(json::number_unsigned_t v) { return Value(v); }
    bool number_float(json::number_float_t v, const string_t &aText)
    {
        // Most texts are what the number writes back as anyway ("118.5"); only the others are kept.
        char buf[32];
        const bool same = std::isfinite(v) && [&] {
            const auto r = std::to_chars(buf, buf + sizeof buf, v);
            return std::string_view(buf, size_t(r.ptr - buf)) == aText;
        }();
        if (!same)
            FNumbers.emplace_back(CurrentPath(), aText);
        return Value(v);
    }
    bool string(string_t &v) { return Value(std::move(v)); }
    bool binary(json::binary_t &) { return false; }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool key(string_t &aName)
    {
        // The member's slot is made here, taking the parser's name text over, so that no copy of
        // each name is kept and the object is searched for the name once.
        TFrame &f = FFrames.back();
        const auto r = f.Node->get_ptr<json::object_t *>()->emplace(std::move(aName), json());
        f.Key = &r.first->first;
        f.Slot = &r.first->second;
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string &, const json::exception &e)
    {
        FError = e.what();
        return false;
    }

    const std::string &Error() const { return FError; }
    bool TooDeep() const { return FTooDeep; }

    void KeepNumberTexts()
    {
        for (const auto &[path, text] : FNumbers) {
            // A later member of the same name may have replaced the number or one of its parents.
            const json *node = &FDoc.Root;
            for (const TStep &step : path) {
                if (step.IsIndex) {
                    node = node->is_array() && step.Index < node->size() ? &(*node)[step.Index] : nullptr;
                } else {
                    const auto it = node->is_object() ? node->find(step.Key) : node->end();
                    node = it != node->end() ? &*it : nullptr;
                }
                if (!node)
                    break;
            }
            // A later member of the same name may hold another number there, whose text was not kept.
            double v = 0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            const bool sameValue = r.ec == std::errc() && node && node->is_number_float() &&
                                   node->get<double>() == v;
            if (node && node->is_number_float() && (r.ec != std::errc() || sameValue))
                FDoc.NumberTexts[node] = text;
        }
    }

private:
    struct TStep
    {
        bool IsIndex = false;
        std::size_t Index = 0;
        std::string Key;
    };
    // A step while its container is open: the name lives in the open parent, which gets no new
    // member meanwhile.
    struct TOpenStep
    {
        bool IsIndex = false;
        std::size_t Index = 0;
        const std::string *Key = nullptr;
        TStep Owned() const { return TStep{IsIndex, Index, Key ? *Key : std::string()}; }
    };
    struct TFrame
    {
        json *Node;
        TOpenStep Step; // how the parent reaches it
        std::size_t Count = 0;
        const std::string *Key = nullptr; // of the member whose value comes next, and its slot
        json *Slot = nullptr;
    };

    // The step from the innermost open container to the value that comes next.
    TOpenStep NextStep() const
    {
        const TFrame &f = FFrames.back();
        return f.Node->is_array() ? TOpenStep{true, f.Count, nullptr} : TOpenStep{false, 0, f.Key};
    }
    std::vector<TStep> CurrentPath() const
    {
        std::vector<TStep> path;
        for (std::size_t i = 1; i < FFrames.size(); ++i)
            path.push_back(FFrames[i].Step.Owned());
        if (!FFrames.empty())
            path.push_back(NextStep().Owned());
        return path;
    }
    json *Place(json &&aValue)
    {
        if (FFrames.empty()) {
            FDoc.Root = std::move(aValue);
            return &FDoc.Root;
        }
        TFrame &f = FFrames.back();
        if (f.Node->is_array()) {
            f.Node->push_back(std::move(aValue));
            ++f.Count;
            return &f.Node->back();
        }
        *f.Slot = std::move(aValue);
        return f.Slot;
    }
    bool Value(json &&aValue)
    {
        Place(std::move(aValue));
        return true;
    }
    bool Open(json &&aContainer)
    {
        // Texts nested deeper than the limit are refused while they are read (the parser itself
        // keeps no stack of calls), so that no later recursive walk (our writer, the marshaller)
        // can run out of stack.
        if (FFrames.size() >= size_t(TJSONValue::MaxDepth)) {
            FTooDeep = true;
            return false;
        }
        const TOpenStep step = FFrames.empty() ? TOpenStep{} : NextStep();
        // A container's own address holds while it is open: its parent gets no new member meanwhile.
        json *node = Place(std::move(aContainer));
        // Room for as many members or elements as the last container closed at this depth had:
        // the orders of a page share their shape, so each is built without growing.
        const std::size_t depth = FFrames.size();
        if (depth < FSizeHints.size() && FSizeHints[depth] > 0) {
            if (node->is_object())
                node->get_ptr<json::object_t *>()->reserve(FSizeHints[depth]);
            else
                node->get_ptr<json::array_t *>()->reserve(FSizeHints[depth]);
        }
        FFrames.push_back(TFrame{node, step, 0, {}});
        return true;
    }
    bool Close()
    {
        const std::size_t depth = FFrames.size() - 1;
        if (depth >= FSizeHints.size())
            FSizeHints.resize(depth + 1);
        FSizeHints[depth] = FFrames.back().Node->size();
        FFrames.pop_back();
        return true;
    }

    TJSONValue::TDoc &FDoc;
    std::vector<TFrame> FFrames;
    std::vector<std::size_t> FSizeHints; // by depth
    std::vector<std::pair<std::vector<TStep>, std::string>> FNumbers;
    std::string FError;
    bool FTooDeep = false;
};

std::shared_ptr<TJSONValue::TDoc> ParseDoc(std::string_view aUtf8, QString *aErro)
{
    try {
        auto doc = std::make_shared<TJSONValue::TDoc>();
        TDocBuilder builder(*doc);
        if (!json::sax_parse(aUtf8.begin(), aUtf8.end(), &builder)) {
            if (aErro)
                *aErro = builder.TooDeep()
                             ? QStringLiteral("JSON nested deeper than %1 levels").arg(TJSONValue::MaxDepth)
                             : QString::fromUtf8(builder.Error());
            return nullptr;
        }
        builder.KeepNumberTexts();
        return doc;
    } catch (const std::exception &e) {
        if (aErro)
            *aErro = QString::fromUtf8(e.what());
    }
    return nullptr;
}

void WriteJson(TKvJsonWriter &w, const json &j, const TJSONValue::TDoc *aDoc = nullptr)
{
    switch (j.type()) {
    case json::value_t::object:
        w.BeginObject();
        for (auto it = j.begin(); it != j.end(); ++it) {
            w.KeyUtf8(it.key());
            WriteJson(w, it.value(), aDoc);
        }
        w.EndObject();
        break;
    case json::value_t::array:
        w.BeginArray();
        for (const json &e : j)
            WriteJson(w, e, aDoc);
        w.EndArray();
        break;
    case json::value_t::string:
        w.StringUtf8(j.get_ref<const std::string &>());
        break;
    case json::value_t::boolean:
        w.Bool(j.get<bool>());
        break;
    case json::value_t::number_integer:
        w.Int(j.get<std::int64_t>());
        break;
    case json::value_t::number_unsigned:
        w.UInt(j.get<std::uint64_t>());
        break;
    case json::value_t::number_float:
        if (const std::string *text = aDoc ? aDoc->NumberText(j) : nullptr)
            w.Raw(*text);
        else
            w.Double(j.get<double>());
        break;
    default:
        w.Null();
        break;
    }
}

QString JsonText(const json &j, const TJSONValue::TDoc *aDoc = nullptr)
{
    TKvJsonWriter w;
    WriteJson(w, j, aDoc);
    return w.ToString();
}

QString PlainValue(const json &j, const TJSONValue::TDoc *aDoc = nullptr)
{
    if (const std::string *text = aDoc ? aDoc->NumberText(j) : nullptr)
        return QString::fromStdString(*text);
    switch (j.type()) {
    case json::value_t::string:
        return QString::fromStdString(j.get_ref<const std::string &>());
    case json::value_t::boolean:
        return j.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case json::value_t::number_integer:
        return QString::number(j.get<std::int64_t>());
    case json::value_t::number_unsigned:
        return QString::number(j.get<std::uint64_t>());
    case json::value_t::number_float:
        return NumberText(j.get<double>());
    default:
        return QString();
    }
}

const json *FindMember(const json &aObj, const std::string &aName)
{
    auto it = aObj.find(aName);
    return it == aObj.end() ? nullptr : &*it;
}

// ---- marshalling ----------------------------------------------------------------------------------

enum class TAction { Plain, Null, Omit };

TAction RuleAction(const TKvProp &p, const TKvObject &o)
{
    if (p.Has(kvJsonNoWrite))
        return TAction::Omit;
    auto number = [&](double v) {
        if (p.Has(kvJsonOmitWhenMinus1) && v == -1)
            return TAction::Omit;
        if (p.Has(kvJsonOmitWhenZero) && v == 0)
            return TAction::Omit;
        if (p.Has(kvJsonNullWhenZero) && v == 0)
            return TAction::Null;
        return TAction::Plain;
    };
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
        return number(double(p.Ref<qint64>(o)));
    case TKvPropType::Cardinal:
        return number(p.Ref<quint32>(o));
    case TKvPropType::Double:
        return number(p.Ref<double>(o));
    case TKvPropType::DateTime:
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
        if (!v.isValid() || v.isNull())
            return empty(true);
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
        return empty(p.ObjGet(p.Addr(const_cast<TKvObject &>(o))) == nullptr);
    case TKvPropType::ObjectList:
        return empty(p.ListCount(p.Addr(const_cast<TKvObject &>(o))) == 0);
    }
    return TAction::Plain;
}

QString ClassNameOf(const TKvObject &o)
{
    const char *mangled = typeid(o).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : mangled);
}

struct TWriteMode
{
    bool Reflect = false; // keys are member names, nested objects in the reflection form
    int NextId = 1;
};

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
        w.Key(QStringLiteral("id")).Int(aMode.NextId++);
        w.Key(QStringLiteral("fields"));
        WriteFields(w, *aObj, aMode);
        w.EndObject();
    } else {
        WriteFields(w, *aObj, aMode);
    }
}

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
        w.BeginArray();
        for (const QString &s : p.Ref<QStringList>(o))
            w.String(s);
        w.EndArray();
        break;
    case TKvPropType::IntList:
        w.BeginArray();
        for (int v : p.Ref<QList<int>>(o))
            w.Int(v);
        w.EndArray();
        break;
    case TKvPropType::Int64List:
        w.BeginArray();
        for (qint64 v : p.Ref<QList<qint64>>(o))
            w.Int(v);
        w.EndArray();
        break;
    case TKvPropType::DoubleList:
        w.BeginArray();
        for (double v : p.Ref<QList<double>>(o))
            w.Double(v);
        w.EndArray();
        break;
    case TKvPropType::StringMap:
        // Every pair in its order; an empty map is "{}".
        w.BeginObject();
        for (const auto &pair : p.Ref<TKvStringMap>(o))
            w.Key(pair.first).String(pair.second);
        w.EndObject();
        break;
    case TKvPropType::Object:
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

void WriteFields(TKvJsonWriter &w, const TKvObject &o, TWriteMode &aMode)
{
    const TKvPropList &props = o.Props();
    const int n = props.Count();
    // Decided from the last member backwards: a rule marked kvJsonUnlessLast needs to know whether
    // another member follows it in the written text.
    TAction stackBuf[32];
    std::vector<TAction> heap;
    TAction *actions = stackBuf;
    if (n > 32) {
        heap.resize(size_t(n));
        actions = heap.data();
    }
    bool laterWritten = false;
    for (int i = n - 1; i >= 0; --i) {
        const TKvProp &p = props[i];
        TAction a;
        if (aMode.Reflect)
            a = p.Has(kvJsonNoWrite) ? TAction::Omit : TAction::Plain;
        else {
            a = RuleAction(p, o);
            if (a != TAction::Plain && p.Has(kvJsonUnlessLast) && !p.Has(kvJsonNoWrite) && !laterWritten)
                a = TAction::Plain;
        }
        actions[i] = a;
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

TConv ToInt64(const json &v, qint64 &aOut)
{
    switch (v.type()) {
    case json::value_t::number_integer:
        aOut = v.get<std::int64_t>();
        return TConv::Ok;
    case json::value_t::number_unsigned: {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return TConv::Fail;
        aOut = qint64(u);
        return TConv::Ok;
    }
    case json::value_t::number_float: {
        const double d = v.get<double>();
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
        return ok ? TConv::Ok : TConv::Fail;
    }
    default:
        return TConv::Fail;
    }
}

TConv ToDouble(const json &v, double &aOut)
{
    if (v.is_number()) {
        aOut = v.get<double>();
        return TConv::Ok;
    }
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get_ref<const std::string &>()).trimmed();
        if (s.isEmpty())
            return TConv::Skip;
        bool ok = false;
        aOut = s.toDouble(&ok);
        return ok ? TConv::Ok : TConv::Fail;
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
    case json::value_t::number_unsigned:
        return quint64(v.get<std::uint64_t>());
    case json::value_t::number_float:
        return v.get<double>();
    case json::value_t::object:
    case json::value_t::array:
        return JsonText(v);
    default:
        return QVariant();
    }
}

struct TReader
{
    bool Reflect = false;
    QString Erro;

    static QString KeyText(std::string_view aKey) { return QString::fromUtf8(aKey.data(), qsizetype(aKey.size())); }

    bool Fail(std::string_view aKey, const json &v, const char *aWanted)
    {
        Erro = QStringLiteral("JSON member \"%1\" is %2, %3 expected")
                   .arg(KeyText(aKey), KindName(v), QLatin1String(aWanted));
        return false;
    }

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
            if (!e.is_null() && aConvert(e, x) == TConv::Fail)
                return Fail(key, e, aWanted);
            list.append(x);
        }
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
        case TKvPropType::StringList: {
            if (!v.is_array())
                return Fail(key, v, "an array");
            QStringList list;
            for (const json &e : v) {
                QString s;
                if (!e.is_null() && ToText(e, s) == TConv::Fail)
                    return Fail(key, e, "a text");
                list.append(s);
            }
            p.Ref<QStringList>(o) = std::move(list);
            return true;
        }
        case TKvPropType::IntList:
            return ReadList(
                key, v, p.Ref<QList<int>>(o),
                [](const json &e, int &x) {
                    qint64 y = 0;
                    const TConv c = ToInt64(e, y);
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
            TKvObject *child = p.ObjEnsure(p.Addr(o));
            return ReadObject(inner, *child);
        }
        case TKvPropType::ObjectList: {
            if (!v.is_array())
                return Fail(key, v, "an array");
            void *list = p.Addr(o);
            p.ListClear(list);
            for (const json &e : v) {
                if (e.is_null())
                    continue;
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
    auto doc = ParseDoc(std::string_view(utf8.constData(), size_t(utf8.size())), &erro);
    if (!doc) {
        aErro = QStringLiteral("JSON text does not parse: ") + erro;
        return false;
    }
    return ReadInto(doc->Root, aObj, aReflect, aErro);
}

} // namespace

// ---- TKvJsonWriter --------------------------------------------------------------------------------

void TKvJsonWriter::Sep()
{
    if (FNeedComma && !FAfterKey)
        FOut += ',';
    FAfterKey = false;
}

TKvJsonWriter &TKvJsonWriter::BeginObject()
{
    Sep();
    FOut += '{';
    FNeedComma = false;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::EndObject()
{
    FOut += '}';
    FNeedComma = true;
    FAfterKey = false;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::BeginArray()
{
    Sep();
    FOut += '[';
    FNeedComma = false;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::EndArray()
{
    FOut += ']';
    FNeedComma = true;
    FAfterKey = false;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Key(const QString &aName)
{
    Sep();
    AppendQuoted(FOut, aName);
    FOut += ':';
    FAfterKey = true;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::KeyUtf8(std::string_view aName)
{
    Sep();
    AppendQuotedUtf8(FOut, aName);
    FOut += ':';
    FAfterKey = true;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::String(const QString &aValue)
{
    Sep();
    AppendQuoted(FOut, aValue);
    FNeedComma = true;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::StringUtf8(std::string_view aValue)
{
    Sep();
    AppendQuotedUtf8(FOut, aValue);
    FNeedComma = true;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Int(qint64 aValue)
{
    Sep();
    AppendInteger(FOut, aValue);
    FNeedComma = true;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::UInt(quint64 aValue)
{
    Sep();
    AppendInteger(FOut, aValue);
    FNeedComma = true;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Double(double aValue)
{
    Sep();
    AppendNumber(FOut, aValue);
    FNeedComma = true;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Bool(bool aValue)
{
    Sep();
    FOut += aValue ? "true" : "false";
    FNeedComma = true;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Null()
{
    Sep();
    FOut += "null";
    FNeedComma = true;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Raw(std::string_view aJson)
{
    Sep();
    FOut.append(aJson);
    FNeedComma = true;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Variant(const QVariant &aValue)
{
    if (!aValue.isValid() || aValue.isNull())
        return Null();
    switch (aValue.metaType().id()) {
    case QMetaType::Bool:
        return Bool(aValue.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
        return Int(aValue.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return UInt(aValue.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Double(aValue.toDouble());
    case QMetaType::QVariantMap: {
        BeginObject();
        const QVariantMap m = aValue.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            Key(it.key()).Variant(it.value());
        return EndObject();
    }
    case QMetaType::QVariantHash: {
        BeginObject();
        const QVariantHash m = aValue.toHash();
        for (auto it = m.begin(); it != m.end(); ++it)
            Key(it.key()).Variant(it.value());
        return EndObject();
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        BeginArray();
        for (const QVariant &v : aValue.toList())
            Variant(v);
        return EndArray();
    }
    default:
        if (aValue.metaType() == QMetaType::fromType<TDateTime>())
            return String(TJSONHelper::DateTimeToISO(aValue.value<TDateTime>()));
        return String(aValue.toString());
    }
}

void TKvJsonWriter::Clear()
{
    FOut.clear();
    FNeedComma = false;
    FAfterKey = false;
}

void TKvJsonWriter::AppendQuoted(std::string &aOut, const QString &aValue)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(aValue.utf16());
    const char16_t *end = p + aValue.size();
    aOut.reserve(aOut.size() + size_t(aValue.size()) + 2);
    aOut += '"';
    while (p < end) {
        const char16_t *run = p;
        while (p < end && PlainAscii(*p))
            ++p;
        if (p > run) {
            const size_t start = aOut.size();
            aOut.resize(start + size_t(p - run));
            char *dst = aOut.data() + start;
            for (const char16_t *q = run; q < p; ++q)
                *dst++ = char(*q);
        }
        if (p < end)
            AppendUnit(aOut, *p++);
    }
    aOut += '"';
}

void TKvJsonWriter::AppendQuotedUtf8(std::string &aOut, std::string_view aValue)
{
    aOut += '"';
    size_t i = 0;
    while (i < aValue.size()) {
        const unsigned char c = static_cast<unsigned char>(aValue[i]);
        if (c < 0x80) {
            AppendUnit(aOut, c);
            ++i;
            continue;
        }
        const char32_t cp = NextCodePoint(aValue, i);
        if (cp > 0xFFFF) {
            const char32_t v = cp - 0x10000;
            AppendUnit(aOut, char16_t(0xD800 + (v >> 10)));
            AppendUnit(aOut, char16_t(0xDC00 + (v & 0x3FF)));
        } else {
            AppendUnit(aOut, char16_t(cp));
        }
    }
    aOut += '"';
}

QString TKvJsonWriter::Quote(const QString &aValue)
{
    std::string s;
    AppendQuoted(s, aValue);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// ---- TJSONValue -----------------------------------------------------------------------------------

TJSONValue::TJSONValue() = default;

TJSONValue::TJSONValue(std::shared_ptr<const TDoc> aDoc, const void *aNode)
    : FDoc(std::move(aDoc))
    , FNode(aNode)
{}

TJSONValue TJSONValue::Parse(std::string_view aUtf8, QString *aErro)
{
    auto doc = ParseDoc(aUtf8, aErro);
    if (!doc)
        return TJSONValue();
    const json *root = &doc->Root;
    return TJSONValue(std::move(doc), root);
}

TJSONValue TJSONValue::Parse(const QString &aJSON, QString *aErro)
{
    const QByteArray utf8 = aJSON.toUtf8();
    return Parse(std::string_view(utf8.constData(), size_t(utf8.size())), aErro);
}

#define NODE static_cast<const json *>(FNode)

bool TJSONValue::IsNull() const
{
    return FNode && NODE->is_null();
}
bool TJSONValue::IsObject() const
{
    return FNode && NODE->is_object();
}
bool TJSONValue::IsArray() const
{
    return FNode && NODE->is_array();
}
bool TJSONValue::IsString() const
{
    return FNode && NODE->is_string();
}
bool TJSONValue::IsNumber() const
{
    return FNode && NODE->is_number();
}
bool TJSONValue::IsBool() const
{
    return FNode && NODE->is_boolean();
}

int TJSONValue::Count() const
{
    return (IsObject() || IsArray()) ? int(NODE->size()) : 0;
}

TJSONValue TJSONValue::Item(int aIndex) const
{
    if (aIndex < 0 || aIndex >= Count())
        return TJSONValue();
    if (IsArray())
        return TJSONValue(FDoc, &(*NODE)[size_t(aIndex)]);
    auto it = NODE->begin();
    std::advance(it, aIndex);
    return TJSONValue(FDoc, &it.value());
}

QString TJSONValue::Name(int aIndex) const
{
    if (!IsObject() || aIndex < 0 || aIndex >= Count())
        return QString();
    auto it = NODE->begin();
    std::advance(it, aIndex);
    return QString::fromStdString(it.key());
}

TJSONValue TJSONValue::Member(const QString &aName) const
{
    if (!IsObject())
        return TJSONValue();
    const json *m = FindMember(*NODE, aName.toStdString());
    return m ? TJSONValue(FDoc, m) : TJSONValue();
}

TJSONValue TJSONValue::MemberI(const QString &aName) const
{
    TJSONValue v = Member(aName);
    if (v.IsAssigned() || !IsObject())
        return v;
    for (auto it = NODE->begin(); it != NODE->end(); ++it)
        if (QString::fromStdString(it.key()).compare(aName, Qt::CaseInsensitive) == 0)
            return TJSONValue(FDoc, &it.value());
    return TJSONValue();
}

QString TJSONValue::ToJSON() const
{
    return FNode ? JsonText(*NODE, FDoc.get()) : QString();
}

QString TJSONValue::Value() const
{
    return FNode ? PlainValue(*NODE, FDoc.get()) : QString();
}

#undef NODE

// ---- TJSONHelper: values --------------------------------------------------------------------------

QString TJSONHelper::JSONValue(const TJSONValue &aJSON, const QString &aName, const QString &aDefValue, int aValueType)
{
    try {
        if (!aJSON.IsObject())
            return aDefValue;
        const TJSONValue m = aJSON.Member(aName);
        if (!m.IsAssigned() || m.IsNull())
            return aDefValue;
        return aValueType == 1 ? m.Value() : m.ToJSON();
    } catch (const std::exception &) {
        return aDefValue;
    }
}

QString TJSONHelper::JSONValue(const QString &aJSON, const QString &aName, const QString &aDefValue, int aValueType)
{
    return JSONValue(TJSONValue::Parse(aJSON), aName, aDefValue, aValueType);
}

QString TJSONHelper::JSONValue(const QString &aJSON, const QString &aSect, const QString &aName,
                               const QString &aDefValue, int aValueType)
{
    const QString sect = JSONValue(aJSON, aSect, QString(), 0);
    if (sect.isEmpty())
        return aDefValue;
    return JSONValue(sect, aName, aDefValue, aValueType);
}

// ---- TJSONHelper: objects -------------------------------------------------------------------------

void TJSONHelper::WriteObject(TKvJsonWriter &aWriter, const TKvObject &aObj)
{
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
    if (!aJSON.IsAssigned()) {
        aErro = QStringLiteral("JSON text is not an object");
        return false;
    }
    return ReadInto(*TJSONAccess::Node(aJSON), aObj, false, aErro);
}

TJSONValue TJSONHelper::ObjectToJSON(const TKvObject &aObject)
{
    TKvJsonWriter w;
    TWriteMode mode;
    mode.Reflect = true;
    WriteNested(w, &aObject, mode);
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
    return ReadInto(aJSONString, aObject, true, aErro);
}

bool TJSONHelper::JSONToObject(const TJSONValue &aJSONValue, TKvObject &aObject, QString &aErro)
{
    if (!aJSONValue.IsAssigned()) {
        aErro = QStringLiteral("JSON text is not an object");
        return false;
    }
    return ReadInto(*TJSONAccess::Node(aJSONValue), aObject, true, aErro);
}

// ---- TJSONHelper: texts ---------------------------------------------------------------------------

QString TJSONHelper::Dict2JSON(const TKvStrDict &aDict)
{
    TKvJsonWriter w;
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
        return JsonText(doc->Root);
    } catch (const std::exception &) {
        return aJSON;
    }
}

QString TJSONHelper::AnsiJSON(const QString &aJSON)
{
    try {
        const TJSONValue v = TJSONValue::Parse(aJSON);
        return v.IsObject() ? v.ToJSON() : aJSON;
    } catch (const std::exception &) {
        return aJSON;
    }
}

QString TJSONHelper::FormatJSON(const QString &inputStr, const QString &indent)
{
    QString s = AnsiJSON(inputStr);
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    s.remove(QLatin1Char('\t'));
    const qsizetype start = s.indexOf(QLatin1Char('{'));
    if (start < 0)
        return s;
    QString out = s.left(start);
    out.reserve(s.size() * 2);
    int level = 0;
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
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    int y = 0, mo = 0, d = 0;
    kDayZero.addDays(days).getDate(&y, &mo, &d);
    const int msec = int(rest % 1000), sec = int(rest / 1000);
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", y, mo, d, sec / 3600,
                                sec / 60 % 60, sec % 60, msec);
    return QString::fromLatin1(buf, n);
}

bool TJSONHelper::ISOToDateTime(const QString &aText, TDateTime &aValue)
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(aText.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    const int msec = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime t(h, mi, s, msec);
    if (!d.isValid() || !t.isValid())
        return false;
    QDateTime dt(d, t, Qt::UTC);
    const QString zone = m.captured(8);
    if (!zone.isEmpty() && zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        const int offset = digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60;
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

bool TJSONHelper::IsInt(const QString &aValue)
{
    for (QChar c : aValue.trimmed())
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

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
    FFields.clear();
    FRows.clear();
}

void TKvMemTable::AddField(const QString &aName, TFieldKind aKind, int aSize)
{
    FFields.push_back(TField{aName, aKind, aSize});
    for (auto &row : FRows)
        row.resize(FFields.size());
}

int TKvMemTable::FieldIndex(const QString &aName) const
{
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i].Name.compare(aName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TKvMemTable::Append()
{
    FRows.emplace_back(FFields.size());
    return int(FRows.size()) - 1;
}

void TKvMemTable::SetValue(int aRow, int aField, const QVariant &aValue)
{
    const TField &f = FFields.at(size_t(aField));
    QVariant &cell = FRows.at(size_t(aRow)).at(size_t(aField));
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
    if (!aArrJSON.IsArray() || aArrJSON.Count() == 0) {
        aErro = QStringLiteral("无数据");
        return false;
    }
    using K = TKvMemTable::TFieldKind;
    try {
        aData.Close();
        aData.ClearFields();
        const TJSONValue first = aArrJSON.Item(0);
        if (!first.IsObject())
            throw std::runtime_error("the first element is not an object");
        for (int i = 0; i < first.Count(); ++i) {
            const QString name = first.Name(i);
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
            if (!item.IsObject())
                continue;
            const int row = aData.Append();
            const int n = qMin(item.Count(), aData.FieldCount());
            for (int i = 0; i < n; ++i) {
                const QString value = item.Item(i).Value();
                if (aData.Field(i).Kind == K::DateTime) {
                    if (value.isEmpty() || !IsInt(value))
                        continue;
                    bool ok = false;
                    const int ts = value.trimmed().toInt(&ok);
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

void WriteRecord(TKvJsonWriter &w, const QString &aTable, const TKvMemTable &aData, int aRow,
                 const TOnDatasetFiledToJSON &aOnToJSONValue)
{
    using K = TKvMemTable::TFieldKind;
    w.BeginObject();
    for (int i = 0; i < aData.FieldCount(); ++i) {
        const TKvMemTable::TField &f = aData.Field(i);
        QVariant v = aData.Value(aRow, i);
        if (aOnToJSONValue)
            aOnToJSONValue(aData, aTable, f.Name, v);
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
        if (aDataStart >= 0 && aDataLen > 0) {
            from = qMin(aDataStart, aDataset.RecordCount());
            to = int(qMin<qint64>(qint64(from) + aDataLen, aDataset.RecordCount()));
        }
        TKvJsonWriter w;
        w.BeginArray();
        for (int r = from; r < to; ++r)
            WriteRecord(w, aTable, aDataset, r, aOnToJSONValue);
        w.EndArray();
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
    return Dataset2JSONArry(aTable, aDataset, -1, -1, aJSONArry, aErro, aOnToJSONValue);
}

bool TJSONHelper::Dataset2JSON(const QString &aTable, const TKvMemTable &aDataset, int aRecord, QString &aJSON,
                               QString &aErro, const TOnDatasetFiledToJSON &aOnToJSONValue)
{
    try {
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
    return Dataset2JSON(aTable, aDataset, 0, aJSON, aErro, aOnToJSONValue);
}

// ---- TJSONHelper: code from a sample --------------------------------------------------------------

QString TJSONHelper::JSON2Code(const QString &aJSON, const QString &aCodeName, const QString &aCodeDesc, int aCodeType,
                               const QString &aBaseClass)
{
    try {
        QString erro;
        const TJSONValue v = TJSONValue::Parse(aJSON, &erro);
        if (!v.IsObject())
            return QStringLiteral("ERRO: ") + (erro.isEmpty() ? QStringLiteral("JSON text is not an object") : erro);
        enum class K { String, Boolean, Integer, Double, DateTime };
        auto kindOf = [](const TJSONValue &m) {
            if (m.IsBool())
                return K::Boolean;
            if (m.IsNumber()) {
                const QString s = m.ToJSON();
                return s.contains(QLatin1Char('.')) || s.contains(QLatin1Char('e'), Qt::CaseInsensitive) ? K::Double
                                                                                                         : K::Integer;
            }
            if (m.IsString()) {
                const QString s = m.Value();
                TDateTime d;
                if (s.size() >= 10 &&
                    (ISOToDateTime(s, d) || QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid()))
                    return K::DateTime;
            }
            return K::String;
        };
        QString out;
        if (aCodeType == 0) {
            static const char *const cpp[] = {"QString", "bool", "int", "double", "TDateTime"};
            static const char *const init[] = {"", " = false", " = 0", " = 0", ""};
            const QString base = aBaseClass.isEmpty() ? QStringLiteral("TKvObject") : aBaseClass;
            out += QStringLiteral("// %1\nclass %2 : public %3\n{\n    KV_OBJECT(%2, %3)\npublic:\n")
                       .arg(aCodeDesc, aCodeName, base);
            QStringList props;
            for (int i = 0; i < v.Count(); ++i) {
                const int k = int(kindOf(v.Item(i)));
                out += QStringLiteral("    %1 F%2%3;\n").arg(QLatin1String(cpp[k]), v.Name(i), QLatin1String(init[k]));
                props << QStringLiteral("KV_PROP(%1)").arg(v.Name(i));
            }
            out += QStringLiteral("    KV_PROPS(%1)\n};\n").arg(props.join(QStringLiteral(", ")));
        } else {
            static const char *const sql[] = {"varchar(20)", "int", "int", "numeric(18, 4)", "datetime"};
            QStringList cols;
            for (int i = 0; i < v.Count(); ++i)
                cols << QStringLiteral("    [%1] %2 NOT NULL")
                            .arg(v.Name(i), QLatin1String(sql[int(kindOf(v.Item(i)))]));
            const QString first = v.Count() > 0 ? v.Name(0) : QString();
            out += QStringLiteral("-- %1\nif not exists (select * from sysobjects where id = object_id(N'[dbo].[%2]') "
                                  "and OBJECTPROPERTY(id, N'IsUserTable') = 1)\ncreate table [dbo].[%2] (\n%3")
                       .arg(aCodeDesc, aCodeName, cols.join(QStringLiteral(",\n")));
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
