#pragma once
// What the parts of the JSON unit (JSONHelperUtil.h) share inside foundation/: the parsed document,
// the parser, and writing a parsed value back. Not for use outside the JSON unit.
#include "foundation/JSONHelperUtil.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>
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

    // The text as it was read (once mended), and where each object that is an element of an array
    // stands in it, in the order the objects ended; none when the text repeated a member name,
    // whose earlier value the document no longer holds.
    std::string Text;
    std::vector<std::pair<std::size_t, std::size_t>> ElementSpans;
    // The bytes of such an object of the document; empty for any other value.
    std::string_view Source(const json &j) const;

private:
    mutable std::once_flag FSpansOnce;
    mutable std::unordered_map<const json *, std::pair<std::size_t, std::size_t>> FSpans;
};

struct TJSONAccess
{
    static const json *Node(const TJSONValue &v) { return static_cast<const json *>(v.FNode); }
    static TJSONValue Make(std::shared_ptr<const TJSONValue::TDoc> aDoc, const json *aNode)
    {
        return TJSONValue(std::move(aDoc), aNode);
    }
};

namespace jsondoc {

// A parsed document, or null with the cause in aErro (when given).
std::shared_ptr<TJSONValue::TDoc> ParseDoc(std::string_view aUtf8, QString *aErro);
// j through our writer; aDoc, when given, supplies the texts of its numbers as they were read.
void WriteJson(TKvJsonWriter &w, const json &j, const TJSONValue::TDoc *aDoc = nullptr);
QString JsonText(const json &j, const TJSONValue::TDoc *aDoc = nullptr);
// A string without quotes, a number or true/false as text; else empty.
QString PlainValue(const json &j, const TJSONValue::TDoc *aDoc = nullptr);
// The shortest text of a double that reads back to it ("null" for NaN and infinities).
QString NumberText(double aValue);

} // namespace jsondoc

} // namespace vantora
