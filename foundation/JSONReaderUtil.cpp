// The parser of the JSON unit: text to a document that keeps each number's text as it was read.
#include "foundation/JSONDocUtil.h"
#include "os/HexDigit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

namespace vantora::jsondoc {

namespace {

// Builds the document through the parser's event interface, which alone hands over a number's
// text. A number's place is kept as its path (member names and element indexes) and found in the
// finished document, where node addresses no longer move; a repeated member name keeps the
// last value, as the document does.
class TDocBuilder
{
public:
    using string_t = json::string_t;

    // aRead: how far the parser has read, at each event.
    TDocBuilder(TJSONValue::TDoc &aDoc, const char *aText, const char *const *aRead)
        : FDoc(aDoc)
        , FText(aText)
        , FRead(aRead)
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
        FRepeated = FRepeated || !r.second;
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

    // The places of the array's objects, unless a repeated name dropped a value they were counted in.
    void KeepSpans()
    {
        if (!FRepeated)
            FDoc.ElementSpans = std::move(FSpans);
    }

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
            const bool sameValue = r.ec == std::errc() && node && node->is_number_float() && node->get<double>() == v;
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
        std::size_t Start = 0; // where its opening bracket stands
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
        // The parser has just read the bracket: no event reads ahead past one.
        FFrames.push_back(TFrame{node, step, 0, {}, nullptr, std::size_t(*FRead - FText) - 1});
        return true;
    }
    bool Close()
    {
        const std::size_t depth = FFrames.size() - 1;
        if (depth > 0 && FFrames[depth - 1].Node->is_array() && FFrames.back().Node->is_object())
            FSpans.emplace_back(FFrames.back().Start, std::size_t(*FRead - FText));
        if (depth >= FSizeHints.size())
            FSizeHints.resize(depth + 1);
        FSizeHints[depth] = FFrames.back().Node->size();
        FFrames.pop_back();
        return true;
    }

    TJSONValue::TDoc &FDoc;
    const char *FText;
    const char *const *FRead;
    std::vector<std::pair<std::size_t, std::size_t>> FSpans;
    bool FRepeated = false;
    std::vector<TFrame> FFrames;
    std::vector<std::size_t> FSizeHints; // by depth
    std::vector<std::pair<std::vector<TStep>, std::string>> FNumbers;
    std::string FError;
    bool FTooDeep = false;
};

// The text's characters as the parser takes them, leaving in *FRead how far it has read.
class TReadIt
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    TReadIt(const char *aAt, const char **aRead)
        : FAt(aAt)
        , FRead(aRead)
    {}
    reference operator*() const { return *FAt; }
    TReadIt &operator++()
    {
        *FRead = ++FAt;
        return *this;
    }
    TReadIt operator++(int)
    {
        TReadIt was = *this;
        ++*this;
        return was;
    }
    bool operator==(const TReadIt &aOther) const { return FAt == aOther.FAt; }
    bool operator!=(const TReadIt &aOther) const { return FAt != aOther.FAt; }

private:
    const char *FAt;
    const char **FRead;
};

// The unit of a "\uXXXX" escape at s[i], or -1.
int EscapedUnit(std::string_view s, std::size_t i)
{
    if (i + 6 > s.size() || s[i] != '\\' || s[i + 1] != 'u')
        return -1;
    int u = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const int d = os::HexDigitValue(QLatin1Char(s[k]));
        if (d < 0)
            return -1;
        u = u * 16 + d;
    }
    return u;
}

// Whether the number text overflows a double (the parser refuses the whole text for it). Only a
// text with an exponent or of more than 308 digits can; an underflow reads as zero.
bool Overflows(std::string_view aNumber)
{
    const std::size_t e = aNumber.find_first_of("eE");
    if (e == std::string_view::npos && aNumber.size() <= 308)
        return false;
    double v = 0;
    if (std::from_chars(aNumber.data(), aNumber.data() + aNumber.size(), v).ec != std::errc::result_out_of_range)
        return false;
    // Out of range either way: the place of the first significant digit tells which.
    const std::string_view mantissa = aNumber.substr(0, e);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return false;
    long long place = first < point ? (long long)(point - first) - 1 : -(long long)(first - point);
    if (e != std::string_view::npos && e + 1 < aNumber.size()) {
        const char *p = aNumber.data() + e + 1;
        long long x = 0;
        if (std::from_chars(p + (*p == '+'), aNumber.data() + aNumber.size(), x).ec == std::errc::result_out_of_range)
            x = *p == '-' ? -(1LL << 40) : 1LL << 40; // beyond any text's digits: only its sign counts
        place += x;
    }
    return place > 0;
}

// The text as JavaScript's and Python's readers take it where ours would refuse it whole: a lone
// surrogate escape becomes \uFFFD (what such a reader puts for a unit it cannot hold), a raw control
// character inside a text its escape, and a number beyond a double's range its text as a string, so
// that the member that holds it fails alone. False, aOut untouched, when nothing is to mend.
bool Mend(std::string_view s, std::string &aOut)
{
    std::size_t from = 0; // what is not yet copied to aOut
    bool mended = false;
    const auto put = [&](std::size_t aAt, std::size_t aSkip, std::string_view aText) {
        if (!mended)
            aOut.reserve(s.size() + 16);
        mended = true;
        aOut.append(s.substr(from, aAt - from)).append(aText);
        from = aAt + aSkip;
    };
    bool inText = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (!inText) {
            if (c == '"') {
                inText = true;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                std::size_t end = i + 1;
                const auto inNumber = [](char d) {
                    return (d >= '0' && d <= '9') || d == '+' || d == '-' || d == '.' || d == 'e' || d == 'E';
                };
                while (end < s.size() && inNumber(s[end]))
                    ++end;
                const std::string_view number = s.substr(i, end - i);
                if (Overflows(number))
                    put(i, number.size(), "\"" + std::string(number) + "\"");
                i = end - 1;
            }
            continue;
        }
        if (c == '"') {
            inText = false;
        } else if (uchar(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", unsigned(uchar(c)));
            put(i, 1, esc);
        } else if (c == '\\') {
            const int u = EscapedUnit(s, i);
            if (u >= 0xD800 && u <= 0xDBFF) {
                const int low = EscapedUnit(s, i + 6);
                if (low >= 0xDC00 && low <= 0xDFFF)
                    i += 6; // a whole pair
                else
                    put(i, 6, "\\uFFFD");
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                put(i, 6, "\\uFFFD");
            }
            i += u >= 0 ? 5 : 1; // an escape's text is never a quote or another escape
        }
    }
    if (mended)
        aOut.append(s.substr(from));
    return mended;
}

} // namespace

std::shared_ptr<TJSONValue::TDoc> ParseDoc(std::string_view aUtf8, QString *aErro)
{
    std::string mended;
    if (Mend(aUtf8, mended))
        aUtf8 = mended;
    try {
        auto doc = std::make_shared<TJSONValue::TDoc>();
        doc->Text.assign(aUtf8);
        const char *text = doc->Text.data();
        const char *read = text;
        TDocBuilder builder(*doc, text, &read);
        if (!json::sax_parse(TReadIt(text, &read), TReadIt(text + doc->Text.size(), &read), &builder)) {
            if (aErro)
                *aErro = builder.TooDeep()
                             ? QStringLiteral("JSON nested deeper than %1 levels").arg(TJSONValue::MaxDepth)
                             : QString::fromUtf8(builder.Error());
            return nullptr;
        }
        builder.KeepNumberTexts();
        builder.KeepSpans();
        return doc;
    } catch (const std::exception &e) {
        if (aErro)
            *aErro = QString::fromUtf8(e.what());
    }
    return nullptr;
}

} // namespace vantora::jsondoc
