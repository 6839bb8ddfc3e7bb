// The writer of the JSON unit: every JSON text the client sends, pure ASCII (see JSONHelperUtil.h).
#include "foundation/JSONDocUtil.h"

#include <charconv>
#include <cmath>

namespace vantora {

namespace {

const char kHex[] = "0123456789ABCDEF";

// Takes one UTF-16 unit; a character beyond U+FFFF needs two calls, one for each surrogate.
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

// Must refuse each unit that AppendUnit escapes, since AppendQuoted copies the accepted ones
// without calling it.
inline bool PlainAscii(char16_t u)
{
    return u >= 32 && u <= 127 && u != '"' && u != '\\' && u != '/';
}

// Decodes one UTF-8 sequence at s[i]; U+FFFD for a malformed one (one byte consumed).
char32_t NextCodePoint(std::string_view s, size_t &i)
{
    // i must be inside s on entry and moves past what was read, so a loop over it advances. The
    // high bits of the first byte give the length and its low bits start the code point: E2 82 AC
    // starts as 2, grows to 82 and ends as 20AC, all in hex.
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
        // Just the first byte is dropped, so that a good character after a broken sequence
        // survives: C3 41 gives U+FFFD and then A.
        if (!cont(k)) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    // Smallest code point for each length, indexed by len, to refuse overlong forms: C0 80 decodes
    // to 0, below 80 hex. Sequences refused by the test below are consumed whole.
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
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // at most 24 characters, whatever the locale. It adds no terminator, hence the use of r.ptr.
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

} // namespace

namespace jsondoc {

QString NumberText(double aValue)
{
    std::string s;
    AppendNumber(s, aValue);
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Recurses once per nesting level; the flags inside w place the commas, so no first or last
// element is tracked here. With a null aDoc, floats are formatted from their double.
void WriteJson(TKvJsonWriter &w, const json &j, const TJSONValue::TDoc *aDoc)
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
        // The held text goes out unchanged, so the number keeps its digits instead of taking those
        // of the double.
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

QString JsonText(const json &j, const TJSONValue::TDoc *aDoc)
{
    TKvJsonWriter w;
    WriteJson(w, j, aDoc);
    return w.ToString();
}

} // namespace jsondoc

using namespace jsondoc;

// ---- TKvJsonWriter --------------------------------------------------------------------------------

void TKvJsonWriter::Sep()
{
    // FNeedComma means that a complete value stands before this place on the same level; FAfterKey
    // stops a comma between a key and its value. In {"a":1,"b":2} neither a nor 1 gets a comma,
    // the 1 sets FNeedComma, and b therefore gets one.
    if (FNeedComma && !FAfterKey)
        FOut += ',';
    FAfterKey = false;
}

// Has to be called once for each scalar, before its text: it writes the comma that is due and
// marks that the next item needs one.
std::string &TKvJsonWriter::Value()
{
    Sep();
    FNeedComma = true;
    return FOut;
}

TKvJsonWriter &TKvJsonWriter::BeginObject()
{
    // The object is itself a value in its parent, so the parent's comma is due before the brace;
    // the new level then starts without one.
    Sep();
    FOut += '{';
    FNeedComma = false;
    return *this;
}

TKvJsonWriter &TKvJsonWriter::EndObject()
{
    FOut += '}';
    // No stack of levels is kept: the closed object counts as a value, so the parent needs a comma
    // before its next item whatever its state was before.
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

// One value has to follow, scalar or nested; FNeedComma is left alone here because that value
// settles it.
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
    AppendQuoted(Value(), aValue);
    return *this;
}

TKvJsonWriter &TKvJsonWriter::StringUtf8(std::string_view aValue)
{
    AppendQuotedUtf8(Value(), aValue);
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Int(qint64 aValue)
{
    AppendInteger(Value(), aValue);
    return *this;
}

TKvJsonWriter &TKvJsonWriter::UInt(quint64 aValue)
{
    AppendInteger(Value(), aValue);
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Double(double aValue)
{
    AppendNumber(Value(), aValue);
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Bool(bool aValue)
{
    Value() += aValue ? "true" : "false";
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Null()
{
    Value() += "null";
    return *this;
}

TKvJsonWriter &TKvJsonWriter::Raw(std::string_view aJson)
{
    // Neither checked nor escaped: aJson has to be one complete JSON value.
    Value().append(aJson);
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
    // A map is walked in key order but a hash in no fixed order, so equal hashes may give
    // different texts.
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
        // TDateTime has no built-in type id to switch on, and the test must precede toString, the
        // fallback for the rest.
        if (aValue.metaType() == QMetaType::fromType<TDateTime>())
            return String(TJSONHelper::DateTimeToISO(aValue.value<TDateTime>()));
        return String(aValue.toString());
    }
}

void TKvJsonWriter::Clear()
{
    FOut.clear();
    // Left set, this flag would put a comma at the start of the next text.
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
        // Units that need no escape are copied as a block, and the one that ends the run goes
        // through AppendUnit: ab/c gives ab, then \/, then c.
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
            // Splits into a surrogate pair: U+1F600 less 10000 hex is F600, whose upper bits 3D
            // give D83D and whose lower ten bits 200 give DE00.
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

} // namespace vantora
