// The read-only value view of the JSON unit, and the member look-ups of TJSONHelper.
#include "foundation/JSONDocUtil.h"

namespace vantora {

namespace {

const json *FindMember(const json &aObj, const std::string &aName)
{
    auto it = aObj.find(aName);
    return it == aObj.end() ? nullptr : &*it;
}

} // namespace

namespace jsondoc {

QString PlainValue(const json &j, const TJSONValue::TDoc *aDoc)
{
    // A text the document holds for this node wins over formatting the parsed value; with a null
    // aDoc the value is formatted straight away.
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

} // namespace jsondoc

namespace {

// The objects of arrays below aNode in the order they ended while read: each after what it holds.
void ElementsInEndOrder(const json &aNode, std::vector<const json *> &aOut)
{
    if (!aNode.is_structured())
        return;
    for (const json &child : aNode) {
        ElementsInEndOrder(child, aOut);
        // Pushed after the recursion, so inner objects come first: [{"a":[{}]}] lists the inner {}
        // and then the outer object. An object that is the value of a member is searched but not
        // listed itself.
        if (aNode.is_array() && child.is_object())
            aOut.push_back(&child);
    }
}

} // namespace

std::string_view TJSONValue::TDoc::Source(const json &j) const
{
    // Node addresses settle only once the document is whole: the places are matched to them at the
    // first question.
    std::call_once(FSpansOnce, [this] {
        if (ElementSpans.empty())
            return;
        std::vector<const json *> elements;
        ElementsInEndOrder(Root, elements);
        // The two lists are paired by position alone, so unequal lengths leave no usable pairing;
        // FSpans stays empty and later questions get an empty view.
        if (elements.size() != ElementSpans.size())
            return;
        FSpans.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i)
            FSpans.emplace(elements[i], ElementSpans[i]);
    });
    const auto it = FSpans.find(&j);
    // A span is a start and an end offset: (5, 12) gives the 7 bytes from offset 5. The view
    // points into Text and is valid while the document lives.
    return it == FSpans.end() ? std::string_view()
                              : std::string_view(Text).substr(it->second.first, it->second.second - it->second.first);
}

using namespace jsondoc;

// ---- TJSONValue -----------------------------------------------------------------------------------

TJSONValue::TJSONValue() = default;

// FNode is a bare pointer into the tree that FDoc owns; sharing FDoc keeps the node alive after
// the value it was taken from is gone.
TJSONValue::TJSONValue(std::shared_ptr<const TDoc> aDoc, const void *aNode)
    : FDoc(std::move(aDoc))
    , FNode(aNode)
{}

TJSONValue TJSONValue::Parse(std::string_view aUtf8, QString *aErro)
{
    auto doc = ParseDoc(aUtf8, aErro);
    if (!doc)
        return TJSONValue();
    // Taken before the move below, which leaves doc empty.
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
    // False without a node, so a missing member can be told from a JSON null.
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

QByteArrayView TJSONValue::Source() const
{
    if (!IsObject())
        return {};
    // Spans cover the objects that are elements of arrays; for another object, the root included,
    // the result is empty.
    const std::string_view bytes = FDoc->Source(*NODE);
    return QByteArrayView(bytes.data(), qsizetype(bytes.size()));
}

int TJSONValue::Count() const
{
    // The type test is needed because size() of a JSON string or number is 1, not 0.
    return (IsObject() || IsArray()) ? int(NODE->size()) : 0;
}

TJSONValue TJSONValue::Item(int aIndex) const
{
    // Count() is 0 for anything but an object or array, so this also turns away scalars and an
    // empty value before NODE is used.
    if (aIndex < 0 || aIndex >= Count())
        return TJSONValue();
    if (IsArray())
        return TJSONValue(FDoc, &(*NODE)[size_t(aIndex)]);
    auto it = NODE->begin();
    // Steps member by member from the first, as Name does, so an index means the same member in
    // both.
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
    // The exact spelling wins: with both "Id" and "ID" present, asking for "ID" gives that one,
    // whichever comes first.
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
        // An empty string member is neither, so it is returned as empty and not replaced by
        // aDefValue.
        if (!m.IsAssigned() || m.IsNull())
            return aDefValue;
        // For a member holding the string abc, type 1 gives abc and other types give "abc" with
        // its quotes.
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
    // Type 0 keeps the section as JSON text, which the second look-up parses again; a missing or
    // null section comes back empty.
    const QString sect = JSONValue(aJSON, aSect, QString(), 0);
    if (sect.isEmpty())
        return aDefValue;
    return JSONValue(sect, aName, aDefValue, aValueType);
}

} // namespace vantora
