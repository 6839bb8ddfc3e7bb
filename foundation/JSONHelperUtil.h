#pragma once
// JSON of the client: one writer for every JSON text the client sends, the marshalling of the
// published properties (KvObjectUtil.h) to and from JSON, and the helpers of the platform layer.
//
// Written JSON is pure ASCII: inside strings every UTF-16 unit below 32 or above 127 is written as
// \uXXXX with upper-case hexadecimal digits (a character beyond the BMP as its two surrogates), except
// \b \t \n \f \r, which keep their short escapes; '"', '\' and '/' are escaped with a backslash.
// Integers are written exactly, doubles in their shortest form that reads back to the same value.
//
// Object <-> JSON (Obj2JSON / JSON2Obj): one member per published property under the property's name,
// own properties first. Date-times as ISO 8601 in UTC ("2024-01-31T12:00:00.000Z", the value taken as
// written); nested objects as objects (an absent optional one as null); lists as arrays.
// Reading matches keys to property names regardless of case, ignores unknown keys, leaves members
// whose key is missing or null at their value, converts numbers and numeric texts both ways (a text
// may group thousands with commas, "1,020.00"), and fails (result false plus a text) on a value of
// the wrong kind.
//
// Parsing takes a text as JavaScript's and Python's readers do where the strict grammar would refuse
// it whole: a lone surrogate escape reads as U+FFFD, a raw control character inside a string as
// itself, and a number beyond a double's range as the string of its text (which a number member then
// refuses alone).
//
// Rules of single members are property flags (TKvJsonFlag), e.g.
//   KV_PROPS(KV_PROP(wid).Flagged(kvJsonNullWhenZero), KV_PROP(coupon_id).Flagged(kvJsonOmitWhenMinus1))
#include "foundation/KvDateTime.h"
#include "foundation/KvObjectUtil.h"

#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace os {
class Clock;
}

namespace vantora {

using TArrayInt = QList<int>;
// A dictionary of text to text that keeps its insertion order (the order its JSON is written in).
using TKvStrDict = TKvStringMap; // the same text pairs a map member holds

// Per-member writing and reading rules, in TKvProp::Flags (bits 16-23 belong to JSON).
enum TKvJsonFlag : quint32 {
    kvJsonNullWhenZero = 1u << 16,   // a number equal to 0 (or the empty date) is written as null
    kvJsonNullWhenEmpty = 1u << 17,  // an empty text (or empty list) is written as null
    kvJsonOmitWhenMinus1 = 1u << 18, // a number equal to -1 is not written
    kvJsonOmitWhenEmpty = 1u << 19,  // an empty text (or empty list, or absent object) is not written
    kvJsonOmitWhenZero = 1u << 20,   // a number equal to 0 is not written
    // Restricts the rules above to a member that is followed by another written member of its object
    // (the last member written keeps its plain value).
    kvJsonUnlessLast = 1u << 21,
    kvJsonNoWrite = 1u << 22, // never written
    kvJsonNoRead = 1u << 23,  // never read
};

// Appends JSON text; commas between members and elements are placed by the writer.
class TKvJsonWriter
{
public:
    TKvJsonWriter &BeginObject();
    TKvJsonWriter &EndObject();
    TKvJsonWriter &BeginArray();
    TKvJsonWriter &EndArray();
    TKvJsonWriter &Key(const QString &aName);
    TKvJsonWriter &KeyUtf8(std::string_view aName);
    TKvJsonWriter &String(const QString &aValue);
    TKvJsonWriter &StringUtf8(std::string_view aValue); // UTF-8 in; invalid sequences become U+FFFD
    TKvJsonWriter &Int(qint64 aValue);
    TKvJsonWriter &UInt(quint64 aValue);
    TKvJsonWriter &Double(double aValue); // NaN and infinities have no JSON form: null
    TKvJsonWriter &Bool(bool aValue);
    TKvJsonWriter &Null();
    TKvJsonWriter &Raw(std::string_view aJson); // a value that is JSON text already
    // Scalars by their type; QVariantMap/QVariantHash as objects, lists as arrays, invalid as null.
    TKvJsonWriter &Variant(const QVariant &aValue);

    const std::string &Text() const { return FOut; }
    QString ToString() const { return QString::fromLatin1(FOut.data(), qsizetype(FOut.size())); }
    void Clear();

    // The quoted, escaped JSON string of aValue.
    static void AppendQuoted(std::string &aOut, const QString &aValue);
    static void AppendQuotedUtf8(std::string &aOut, std::string_view aValue);
    static QString Quote(const QString &aValue);

private:
    void Sep();
    // Where a scalar value is written: after its separator, and a comma is owed after it.
    std::string &Value();
    std::string FOut;
    bool FNeedComma = false;
    bool FAfterKey = false;
};

// A read-only view of a parsed JSON value; copies share the parsed document.
class TJSONValue
{
public:
    TJSONValue();
    // An unassigned value when aJSON is not JSON (or nested deeper than MaxDepth), with the cause.
    static TJSONValue Parse(const QString &aJSON, QString *aErro = nullptr);
    static TJSONValue Parse(std::string_view aUtf8, QString *aErro = nullptr);
    static constexpr int MaxDepth = 512;

    bool IsAssigned() const { return FNode != nullptr; } // false: not parsed, missing member or item
    bool IsNull() const;
    bool IsObject() const;
    bool IsArray() const;
    bool IsString() const;
    bool IsNumber() const;
    bool IsBool() const;

    int Count() const;                              // members of an object, elements of an array
    TJSONValue Item(int aIndex) const;              // an element, or a member's value by position
    QString Name(int aIndex) const;                 // a member's name by position
    TJSONValue Member(const QString &aName) const;  // exact name
    TJSONValue MemberI(const QString &aName) const; // exact name first, then regardless of case

    QString ToJSON() const; // through TKvJsonWriter; empty when unassigned
    // The UTF-8 bytes an object that is an element of an array was read from, as they stood in the
    // text; empty for any other value and for a text that repeats a member name. Read while the
    // value lives.
    QByteArrayView Source() const;
    // A string without quotes and escapes; a number or true/false as text; else empty.
    QString Value() const;

    struct TDoc;

private:
    TJSONValue(std::shared_ptr<const TDoc> aDoc, const void *aNode);
    std::shared_ptr<const TDoc> FDoc;
    const void *FNode = nullptr;
    friend class TJSONHelper;
    friend struct TJSONAccess;
};

// An in-memory table: field definitions and records of QVariant values (null QVariant for null).
class TKvMemTable
{
public:
    enum class TFieldKind { String, Integer, Int64, Float, Boolean, DateTime, Blob };
    struct TField
    {
        QString Name;
        TFieldKind Kind = TFieldKind::String;
        int Size = 0; // text fields: the longest text kept
    };

    void Close() { FOpen = false; }
    void Open() { FOpen = true; }
    bool Active() const { return FOpen; }
    void ClearFields(); // fields and records
    void AddField(const QString &aName, TFieldKind aKind, int aSize = 0);
    int FieldCount() const { return int(FFields.size()); }
    const TField &Field(int i) const { return FFields[size_t(i)]; }
    int FieldIndex(const QString &aName) const; // regardless of case; -1 when absent

    int RecordCount() const { return int(FRows.size()); }
    int Append(); // a record of nulls; its index
    // DateTime fields hold TDateTime, Blob fields QByteArray; text is cut to the field size.
    void SetValue(int aRow, int aField, const QVariant &aValue);
    QVariant Value(int aRow, int aField) const;
    QVariant Value(int aRow, const QString &aField) const;

private:
    std::vector<TField> FFields;
    std::vector<std::vector<QVariant>> FRows;
    bool FOpen = false;
};

// May replace a field's value before it is written (aDataset, aTable, aName, aValue).
using TOnDatasetFiledToJSON =
    std::function<void(const TKvMemTable &aDataset, const QString &aTable, const QString &aName, QVariant &aValue)>;

class TJSONHelper
{
public:
    TJSONHelper() = delete;

    // Member aName of the JSON object aJSON: type 1 its plain value, any other type its JSON text;
    // aDefValue when the text does not parse, is not an object, or the member is missing or null.
    static QString JSONValue(const QString &aJSON, const QString &aName, const QString &aDefValue, int aValueType = 0);
    static QString JSONValue(const TJSONValue &aJSON, const QString &aName, const QString &aDefValue,
                             int aValueType = 0);
    // Member aName of the JSON of member aSect; aDefValue when the section is missing or empty.
    static QString JSONValue(const QString &aJSON, const QString &aSect, const QString &aName, const QString &aDefValue,
                             int aValueType);

    // The object's published properties as one JSON object (see the top of this file).
    static QString Obj2JSON(const TKvObject &aObj);
    static void WriteObject(TKvJsonWriter &aWriter, const TKvObject &aObj);
    // The reverse: fills aObj from a JSON object text; false with the cause in aErro.
    static bool JSON2Obj(const QString &aJSON, TKvObject &aObj, QString &aErro);
    static bool JSON2Obj(const TJSONValue &aJSON, TKvObject &aObj, QString &aErro);
    template<class T>
    static std::unique_ptr<T> JSON2Obj(const QString &aJSON, QString &aErro)
    {
        auto obj = std::make_unique<T>();
        if (!JSON2Obj(aJSON, *obj, aErro))
            return nullptr;
        return obj;
    }

    // The reflection form: {"type": class, "id": n, "fields": {member: value, ...}} keyed by the C++
    // member names, nested objects in the same form; the string form is only the "fields" object.
    static TJSONValue ObjectToJSON(const TKvObject &aObject);
    static QString ObjectToJSONString(const TKvObject &aObject);
    // Reads the reflection form (or a bare "fields" object) into aObject.
    static bool JSONToObject(const QString &aJSONString, TKvObject &aObject, QString &aErro);
    static bool JSONToObject(const TJSONValue &aJSONValue, TKvObject &aObject, QString &aErro);

    // {"key":"value",...} in the dictionary's order, keys trimmed, pairs with an empty key skipped;
    // an empty text when no pair is written.
    static QString Dict2JSON(const TKvStrDict &aDict);
    // The name=value lines with a value, as JSON string members.
    static QString ListToJSON(const QStringList &aList);
    // aJSON with the object aJSONObject set under aJSONName; aJSON unchanged on any error.
    static QString JSONAddObject(const QString &aJSON, const QString &aJSONName, const QString &aJSONObject);
    // The JSON object re-written by our writer; the input unchanged when it is not a JSON object.
    static QString AnsiJSON(const QString &aJSON);
    static QString FormatJSON(const QString &inputStr, const QString &indent = QStringLiteral("    "));

    // Comma texts.
    static QStringList StrToArray(const QString &aArrStr);
    static QString ArrayIntToStr(const TArrayInt &aArr);
    static QList<qint64> StrToInt64Array(const QString &aInt64Str); // an item that is no number: 0
    static TArrayInt StrToArrayInt(const QString &aArrStr);         // an item that is no number: 0

    // Unix seconds of aDatetime taken as UTC+8.
    static qint64 GetTimestamp(TDateTime aDatetime);
    static QString Timestamp(const os::Clock *aClock = nullptr);
    static TDateTime GetDatetime(int aTimestamp);

    static QVariant Iif(bool b, const QVariant &aTValue, const QVariant &aFValue);
    static QString SqlStr(const QString &aStr);
    static bool IsInt(const QString &aValue);
    static bool IsFloat(const QString &aValue);
    static QString AnsiToUnicode(const QString &aAnsiStr);

    // An in-memory table from an array of objects: one field per member of the first element.
    static bool JSONToData(const TJSONValue &aArrJSON, TKvMemTable &aData, QString &aErro);
    static bool JSONToData(const QString &aArrJSON, TKvMemTable &aData, QString &aErro);
    static bool JSONToData(const QString &aJSON, const QString &aDataName, TKvMemTable &aData, QString &aErro);
    static bool JSONToData(const QString &aJSON, const QString &aJSONName, const QString &aDataName, TKvMemTable &aData,
                           QString &aErro);

    // Records as JSON objects: from aDataStart (0-based) aDataLen records when both are >= 0 and
    // aDataLen > 0, otherwise all.
    static bool Dataset2JSONArry(const QString &aTable, const TKvMemTable &aDataset, int aDataStart, int aDataLen,
                                 QString &aJSONArry, QString &aErro,
                                 const TOnDatasetFiledToJSON &aOnToJSONValue = nullptr);
    static bool Dataset2JSONArry(const QString &aTable, const TKvMemTable &aDataset, QString &aJSONArry, QString &aErro,
                                 const TOnDatasetFiledToJSON &aOnToJSONValue = nullptr);
    // The current (first) record as one JSON object.
    static bool Dataset2JSON(const QString &aTable, const TKvMemTable &aDataset, int aRecord, QString &aJSON,
                             QString &aErro, const TOnDatasetFiledToJSON &aOnToJSONValue = nullptr);
    static bool Dataset2JSON(const QString &aTable, const TKvMemTable &aDataset, QString &aJSON, QString &aErro,
                             const TOnDatasetFiledToJSON &aOnToJSONValue = nullptr);

    // Code from a sample JSON object: type 0 a class declaration, type 1 a table script.
    static QString JSON2Code(const QString &aJSON, const QString &aCodeName, const QString &aCodeDesc, int aCodeType,
                             const QString &aBaseClass);

    // ISO 8601 of a date-time taken as UTC, and the reverse (an offset is applied to give UTC);
    // false when aText is not such a text.
    static QString DateTimeToISO(TDateTime aValue);
    static bool ISOToDateTime(const QString &aText, TDateTime &aValue);
};

} // namespace vantora
