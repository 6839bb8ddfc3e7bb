/*
 * Reads and writes the published members of data objects by name, turning each typed member into a
 * QVariant and back. A caller takes the list from an object's Props, picks an entry with Find,
 * then calls Get or Set on it; both switch on the type tag, which decides the C++ type that Ref
 * casts the member's address to. Lists are checked for clashing names while PropsOf builds them,
 * once per class. Objects and object lists do not pass through here as values: their users go
 * through the function pointers of the entry instead.
 */
#include "foundation/KvObjectUtil.h"

#include <QtGlobal>
#include <cmath>
#include <limits>

namespace vantora {

// The names match the enumerators except DateTime, which reads "TDateTime". They are string
// literals, so callers must not free them.
const char *KvPropTypeName(TKvPropType aType)
{
    switch (aType) {
    case TKvPropType::Integer:
        return "Integer";
    case TKvPropType::Int64:
        return "Int64";
    case TKvPropType::Cardinal:
        return "Cardinal";
    case TKvPropType::Double:
        return "Double";
    case TKvPropType::Boolean:
        return "Boolean";
    case TKvPropType::String:
        return "String";
    case TKvPropType::DateTime:
        return "TDateTime";
    case TKvPropType::Variant:
        return "Variant";
    case TKvPropType::StringList:
        return "StringList";
    case TKvPropType::IntList:
        return "IntList";
    case TKvPropType::Int64List:
        return "Int64List";
    case TKvPropType::DoubleList:
        return "DoubleList";
    case TKvPropType::StringMap:
        return "StringMap";
    case TKvPropType::Object:
        return "Object";
    case TKvPropType::ObjectList:
        return "ObjectList";
    }
    return "?";
}

// PropsOf skips collecting for the root class, so a class without its own override reports an
// empty list.
const TKvPropList &TKvObject::Props() const
{
    return PropsOf<TKvObject>();
}

// aClassName is kept as a pointer, not copied, so its text must outlive the list; PropsOf passes
// the typeid name, which lasts as long as the program.
TKvPropList::TKvPropList(std::vector<TKvProp> aProps, const char *aClassName)
    : FItems(std::move(aProps))
    , FClassName(aClassName)
{}

const TKvProp *TKvPropList::Find(const QString &aName) const
{
    // A full exact pass comes first, so an exact match wins even when a name differing only in
    // case stands earlier in the list.
    for (const TKvProp &p : FItems)
        if (p.Name == aName)
            return &p;
    for (const TKvProp &p : FItems)
        if (p.Name.compare(aName, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Object and ObjectList give an invalid QVariant. An unset Variant member gives the same, so tell
// them apart with IsScalar, not by the result.
QVariant TKvProp::Get(const TKvObject &aObj) const
{
    switch (Type) {
    case TKvPropType::Integer:
        return Ref<int>(aObj);
    case TKvPropType::Int64:
        return Ref<qint64>(aObj);
    case TKvPropType::Cardinal:
        return Ref<quint32>(aObj);
    case TKvPropType::Double:
        return Ref<double>(aObj);
    case TKvPropType::Boolean:
        return Ref<bool>(aObj);
    case TKvPropType::String:
        return Ref<QString>(aObj);
    case TKvPropType::DateTime:
        return QVariant::fromValue(Ref<TDateTime>(aObj));
    case TKvPropType::Variant:
        return Ref<QVariant>(aObj);
    case TKvPropType::StringList:
        return Ref<QStringList>(aObj);
    case TKvPropType::IntList:
        return QVariant::fromValue(Ref<QList<int>>(aObj));
    case TKvPropType::Int64List:
        return QVariant::fromValue(Ref<QList<qint64>>(aObj));
    case TKvPropType::DoubleList:
        return QVariant::fromValue(Ref<QList<double>>(aObj));
    case TKvPropType::StringMap:
        return QVariant::fromValue(Ref<TKvStringMap>(aObj));
    case TKvPropType::Object:
    case TKvPropType::ObjectList:
        break;
    }
    return QVariant();
}

namespace {
template<class T>
bool convertTo(const QVariant &aValue, T &aOut)
{
    // A floating value outside an integer's range has no integer form: converting it is undefined.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        const int id = aValue.typeId();
        if (id == QMetaType::Double || id == QMetaType::Float) {
            const double d = aValue.toDouble();
            // The upper bound is exclusive because 2^63 - 1 has no exact double while 2^63 has.
            // For int, digits is 31, so d must lie in [-2147483648, 2147483648); for quint32 it is
            // 32, giving [0, 4294967296), and -0.5 is refused.
            const double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
            const double lo = std::is_signed_v<T> ? -hi : 0.0;
            // Written as a negation so that NaN, for which both comparisons are false, is refused
            // too.
            if (!(d >= lo && d < hi))
                return false;
        }
    }
    // convert changes the variant in place even when it fails, so it works on a copy and aOut is
    // assigned only after success; this keeps the member untouched on a false return.
    QVariant v = aValue;
    if (!v.convert(QMetaType::fromType<T>()))
        return false;
    aOut = v.value<T>();
    return true;
}
} // namespace

bool TKvProp::Set(TKvObject &aObj, const QVariant &aValue) const
{
    switch (Type) {
    case TKvPropType::Integer:
        return convertTo(aValue, Ref<int>(aObj));
    case TKvPropType::Int64:
        return convertTo(aValue, Ref<qint64>(aObj));
    case TKvPropType::Cardinal:
        return convertTo(aValue, Ref<quint32>(aObj));
    case TKvPropType::Double:
        return convertTo(aValue, Ref<double>(aObj));
    case TKvPropType::Boolean:
        return convertTo(aValue, Ref<bool>(aObj));
    case TKvPropType::String:
        return convertTo(aValue, Ref<QString>(aObj));
    case TKvPropType::DateTime:
        // canConvert alone also accepts other types, so the exact metatype decides. Anything else
        // must convert to a double, which becomes the TDateTime: 1.5 is stored as TDateTime(1.5).
        if (aValue.canConvert<TDateTime>() && aValue.metaType() == QMetaType::fromType<TDateTime>()) {
            Ref<TDateTime>(aObj) = aValue.value<TDateTime>();
            return true;
        } else {
            double d = 0;
            if (!convertTo(aValue, d))
                return false;
            Ref<TDateTime>(aObj) = TDateTime(d);
            return true;
        }
    case TKvPropType::Variant:
        // Stored without conversion, so this case cannot fail, even for an invalid value.
        Ref<QVariant>(aObj) = aValue;
        return true;
    case TKvPropType::StringList:
        return convertTo(aValue, Ref<QStringList>(aObj));
    case TKvPropType::IntList:
        return convertTo(aValue, Ref<QList<int>>(aObj));
    case TKvPropType::Int64List:
        return convertTo(aValue, Ref<QList<qint64>>(aObj));
    case TKvPropType::DoubleList:
        return convertTo(aValue, Ref<QList<double>>(aObj));
    case TKvPropType::StringMap:
        return convertTo(aValue, Ref<TKvStringMap>(aObj));
    case TKvPropType::Object:
    case TKvPropType::ObjectList:
        break;
    }
    return false;
}

namespace detail {

void DuplicateProperty(const char *aClass, const QString &aName)
{
    // qFatal ends the process, which the noreturn declaration of this function relies on.
    qFatal("published property \"%s\" is declared twice in %s", qPrintable(aName), aClass);
}

// Ignores case because Find falls back to a caseless match: "ShopId" and "shopid" in one class
// chain would be ambiguous.
void CheckUnique(const std::vector<TKvProp> &aProps, const char *aClass)
{
    for (size_t i = 0; i < aProps.size(); ++i)
        for (size_t j = i + 1; j < aProps.size(); ++j)
            if (aProps[i].Name.compare(aProps[j].Name, Qt::CaseInsensitive) == 0)
                DuplicateProperty(aClass, aProps[i].Name);
}

} // namespace detail
} // namespace vantora
