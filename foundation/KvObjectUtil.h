#pragma once
// The root of the domain data objects and the one property mechanism: a class lists its published
// properties once, in declaration order, and JSON marshalling, SQL building and record mapping
// read and write them by name. A derived class's own properties come before its ancestors'.
//
//   class TOXAShop : public TOXAObject
//   {
//       KV_OBJECT(TOXAShop, TOXAObject)
//   public:
//       qint64 FShopId = 0;
//       QString FShopName;
//       KV_PROPS(KV_PROP(ShopId), KV_PROP(ShopName))          // names "ShopId", "ShopName"
//   };
//
// KV_PROP(X) binds the member FX under the name X; KV_FIELD(x) binds the member x under the name x;
// KV_FIELDS(a, b, c) is KV_FIELD of each, for classes whose members are named like their keys;
// KV_PROP_EACH(a, b, c) is KV_PROP of each, for classes whose F members are named like their keys;
// KV_FIELD_AS(class_, "class") binds a member under a key that cannot be a C++ name. The member's
// type decides the type tag, so the two cannot disagree; a name declared twice in one class chain
// stops the program at the first use of its list.
#include "foundation/KvDateTime.h"
#include "os/Guarded.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantora {

class TKvObject;
class TKvPropList;

// A map of text to text that keeps its pairs in the order they were added.
using TKvStringMap = QList<QPair<QString, QString>>;

enum class TKvPropType {
    Integer,    // int
    Int64,      // qint64
    Cardinal,   // quint32
    Double,     // double
    Boolean,    // bool
    String,     // QString
    DateTime,   // TDateTime
    Variant,    // QVariant
    StringList, // QStringList
    IntList,    // QList<int>
    Int64List,  // QList<qint64>
    DoubleList, // QList<double>
    StringMap,  // TKvStringMap: text pairs in the caller's order
    Object,     // a TKvObject descendant held by value or by std::unique_ptr (null allowed)
    ObjectList, // std::vector<std::unique_ptr<T>> of a TKvObject descendant
};

const char *KvPropTypeName(TKvPropType aType);

struct TKvProp
{
    QString Name;       // property name: JSON key, column name, record field
    const char *Member; // the C++ member behind it
    TKvPropType Type;
    quint32 Flags = 0; // rules of the users of a property (for example how JSON writes it)

    void *(*Addr)(TKvObject &) = nullptr;
    // Object and ObjectList: the element class.
    const TKvPropList &(*ElemProps)() = nullptr;
    // Object: the held object, nullptr when an optional one is absent; Ensure creates it.
    TKvObject *(*ObjGet)(void *) = nullptr;
    TKvObject *(*ObjEnsure)(void *) = nullptr;
    void (*ObjReset)(void *) = nullptr;
    // ObjectList: element access and append of a new default element.
    int (*ListCount)(const void *) = nullptr;
    TKvObject *(*ListAt)(void *, int) = nullptr;
    TKvObject *(*ListAdd)(void *) = nullptr;
    void (*ListClear)(void *) = nullptr;

    TKvProp Flagged(quint32 aFlags) const
    {
        TKvProp p = *this;
        p.Flags |= aFlags;
        return p;
    }
    bool Has(quint32 aFlag) const { return (Flags & aFlag) != 0; }

    // Typed access; T must be the member's type.
    template<class T>
    T &Ref(TKvObject &aObj) const
    {
        return *static_cast<T *>(Addr(aObj));
    }
    template<class T>
    const T &Ref(const TKvObject &aObj) const
    {
        return *static_cast<const T *>(Addr(const_cast<TKvObject &>(aObj)));
    }

    // Scalar and scalar-list properties as a QVariant (TDateTime as its metatype).
    QVariant Get(const TKvObject &aObj) const;
    // Converts aValue to the property's type; false (and nothing written) when it does not convert
    // or the property is an object or object list.
    bool Set(TKvObject &aObj, const QVariant &aValue) const;

    bool IsScalar() const { return Type != TKvPropType::Object && Type != TKvPropType::ObjectList; }
};

class TKvPropList
{
public:
    TKvPropList() = default;
    TKvPropList(std::vector<TKvProp> aProps, const char *aClassName);

    const std::vector<TKvProp> &Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    const TKvProp &operator[](int i) const { return FItems[size_t(i)]; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    // Exact name first, then regardless of case; nullptr when absent.
    const TKvProp *Find(const QString &aName) const;
    const char *ClassName() const { return FClassName; }

private:
    std::vector<TKvProp> FItems;
    const char *FClassName = "";
};

// Root of every domain data object. Its only virtual operations are the destructor and the
// property list, which C++ needs to reach the list of the object's own class through a base.
class TKvObject
{
public:
    using TKvSelf = TKvObject;
    TKvObject() = default;
    virtual ~TKvObject() = default;
    TKvObject(const TKvObject &) = default;
    TKvObject &operator=(const TKvObject &) = default;

    virtual const TKvPropList &Props() const;
    static std::vector<TKvProp> KvOwnProps() { return {}; }
};

template<class T>
using TKvObjectList = std::vector<std::unique_ptr<T>>;

namespace detail {

template<class T>
struct IsUniquePtr : std::false_type
{
};
template<class T>
struct IsUniquePtr<std::unique_ptr<T>> : std::true_type
{
    using Elem = T;
};
template<class T>
struct IsObjList : std::false_type
{
};
template<class T>
struct IsObjList<std::vector<std::unique_ptr<T>>> : std::bool_constant<std::is_base_of_v<TKvObject, T>>
{
    using Elem = T;
};

template<class M>
constexpr TKvPropType TypeOf()
{
    if constexpr (std::is_same_v<M, int>)
        return TKvPropType::Integer;
    else if constexpr (std::is_same_v<M, qint64>)
        return TKvPropType::Int64;
    else if constexpr (std::is_same_v<M, quint32>)
        return TKvPropType::Cardinal;
    else if constexpr (std::is_same_v<M, double>)
        return TKvPropType::Double;
    else if constexpr (std::is_same_v<M, bool>)
        return TKvPropType::Boolean;
    else if constexpr (std::is_same_v<M, QString>)
        return TKvPropType::String;
    else if constexpr (std::is_same_v<M, TDateTime>)
        return TKvPropType::DateTime;
    else if constexpr (std::is_same_v<M, QVariant>)
        return TKvPropType::Variant;
    else if constexpr (std::is_same_v<M, QStringList>)
        return TKvPropType::StringList;
    else if constexpr (std::is_same_v<M, QList<int>>)
        return TKvPropType::IntList;
    else if constexpr (std::is_same_v<M, QList<qint64>>)
        return TKvPropType::Int64List;
    else if constexpr (std::is_same_v<M, QList<double>>)
        return TKvPropType::DoubleList;
    else if constexpr (std::is_same_v<M, TKvStringMap>)
        return TKvPropType::StringMap;
    else if constexpr (IsObjList<M>::value)
        return TKvPropType::ObjectList;
    else if constexpr (IsUniquePtr<M>::value)
        return TKvPropType::Object;
    else {
        static_assert(std::is_base_of_v<TKvObject, M>, "this member type cannot be a published property");
        return TKvPropType::Object;
    }
}

template<auto P>
struct MemberOf;
template<class C, class M, M C::*P>
struct MemberOf<P>
{
    using Class = C;
    using Type = M;
};

} // namespace detail

template<class T>
const TKvPropList &PropsOf();

template<auto P>
TKvProp MakeProp(const char *aName, const char *aMember)
{
    using C = typename detail::MemberOf<P>::Class;
    using M = typename detail::MemberOf<P>::Type;
    static_assert(std::is_base_of_v<TKvObject, C>, "published properties belong to TKvObject descendants");
    TKvProp p{QString::fromLatin1(aName), aMember, detail::TypeOf<M>()};
    p.Addr = [](TKvObject &o) -> void * {
        return &(static_cast<C &>(o).*P);
    };
    if constexpr (detail::IsObjList<M>::value) {
        using E = typename detail::IsObjList<M>::Elem;
        p.ElemProps = &PropsOf<E>;
        p.ListCount = [](const void *l) {
            return int(static_cast<const M *>(l)->size());
        };
        p.ListAt = [](void *l, int i) -> TKvObject * {
            return (*static_cast<M *>(l))[size_t(i)].get();
        };
        p.ListAdd = [](void *l) -> TKvObject * {
            return static_cast<M *>(l)->emplace_back(std::make_unique<E>()).get();
        };
        p.ListClear = [](void *l) {
            static_cast<M *>(l)->clear();
        };
    } else if constexpr (detail::IsUniquePtr<M>::value) {
        using E = typename detail::IsUniquePtr<M>::Elem;
        static_assert(std::is_base_of_v<TKvObject, E>, "an optional published object must be a TKvObject");
        p.ElemProps = &PropsOf<E>;
        p.ObjGet = [](void *m) -> TKvObject * {
            return static_cast<M *>(m)->get();
        };
        p.ObjEnsure = [](void *m) -> TKvObject * {
            auto &u = *static_cast<M *>(m);
            if (!u)
                u = std::make_unique<E>();
            return u.get();
        };
        p.ObjReset = [](void *m) {
            static_cast<M *>(m)->reset();
        };
    } else if constexpr (std::is_base_of_v<TKvObject, M>) {
        p.ElemProps = &PropsOf<M>;
        p.ObjGet = [](void *m) -> TKvObject * {
            return static_cast<M *>(m);
        };
        p.ObjEnsure = p.ObjGet;
        p.ObjReset = [](void *m) {
            *static_cast<M *>(m) = M();
        };
    }
    return p;
}

namespace detail {
[[noreturn]] void DuplicateProperty(const char *aClass, const QString &aName);
void CheckUnique(const std::vector<TKvProp> &aProps, const char *aClass);
} // namespace detail

template<class T>
const TKvPropList &PropsOf()
{
    static const TKvPropList list = [] {
        std::vector<TKvProp> props;
        if constexpr (!std::is_same_v<T, TKvObject>) {
            using B = typename T::TKvBase;
            static_assert(std::is_same_v<typename T::TKvSelf, T>, "the class lacks its KV_OBJECT line");
            static_assert(std::is_base_of_v<B, T>, "KV_OBJECT names a class that is not the base");
            // A class that declares no properties of its own inherits its base's KvOwnProps.
            if (&T::KvOwnProps != &B::KvOwnProps)
                props = T::KvOwnProps();
            if constexpr (!std::is_same_v<B, TKvObject>)
                for (const TKvProp &p : PropsOf<B>().Items())
                    props.push_back(p);
        }
        detail::CheckUnique(props, typeid(T).name());
        return TKvPropList(std::move(props), typeid(T).name());
    }();
    return list;
}

// ---- lock-guarded values ----------------------------------------------------------------------

// The base of the lock-guarded holders, which are not copied: each keeps its own lock.
class TKvSync
{
public:
    TKvSync() = default;
    TKvSync(const TKvSync &) = delete;
    TKvSync &operator=(const TKvSync &) = delete;
};

// A setting or state that one thread writes while another reads it. Each holder has its own lock
// and no operation takes two, so holders cannot deadlock among themselves. A read followed by a
// write is two steps: a change that depends on the current value goes through CompareAndSet or
// Modify instead.
template<class T>
class TKvSyncValue : public TKvSync
{
public:
    explicit TKvSyncValue(const T &aDefValue)
        : FValue(aDefValue)
        , FDefValue(aDefValue)
    {}

    T GetValue() const { return FValue.Get(); }
    void SetValue(const T &aValue) { FValue.Set(aValue); }
    T v() const { return GetValue(); }
    // Set once at creation, so it needs no lock.
    const T &def() const { return FDefValue; }

    // Stores aNew only while the value still equals aExpected; false (and aExpected updated to
    // the current value) otherwise.
    bool CompareAndSet(T &aExpected, const T &aNew)
    {
        return FValue.With([&](T &aValue) {
            if (!(aValue == aExpected)) {
                aExpected = aValue;
                return false;
            }
            aValue = aNew;
            return true;
        });
    }
    // aFunc(value) computes the new value under the lock; returns it.
    template<class F>
    T Modify(F &&aFunc)
    {
        return FValue.With([&](T &aValue) {
            aValue = aFunc(std::as_const(aValue));
            return aValue;
        });
    }

private:
    os::Guarded<T> FValue;
    const T FDefValue;
};

using TKvSyncInt = TKvSyncValue<int>;
using TKvSyncStr = TKvSyncValue<QString>;
using TKvSyncBool = TKvSyncValue<bool>;
using TKvSyncFloat = TKvSyncValue<double>;

} // namespace vantora

#define KV_OBJECT(Class, Base)                                                                                         \
public:                                                                                                                \
    using TKvSelf = Class;                                                                                             \
    using TKvBase = Base;                                                                                              \
    const ::vantora::TKvPropList &Props() const override                                                               \
    {                                                                                                                  \
        return ::vantora::PropsOf<Class>();                                                                            \
    }                                                                                                                  \
                                                                                                                       \
private:

#define KV_PROPS(...)                                                                                                  \
public:                                                                                                                \
    static std::vector<::vantora::TKvProp> KvOwnProps()                                                                \
    {                                                                                                                  \
        return {__VA_ARGS__};                                                                                          \
    }

#define KV_PROP(Name) ::vantora::MakeProp<&TKvSelf::F##Name>(#Name, "F" #Name)
#define KV_FIELD(Name) ::vantora::MakeProp<&TKvSelf::Name>(#Name, #Name)
#define KV_FIELD_AS(Member, Key) ::vantora::MakeProp<&TKvSelf::Member>(Key, #Member)

// KV_FIELDS(a, b, ...) expands to KV_FIELD(a), KV_FIELD(b), ... (up to 256 names).
#define KV_PARENS_ ()
#define KV_EXPAND_(...) KV_EXPAND4_(KV_EXPAND4_(KV_EXPAND4_(KV_EXPAND4_(__VA_ARGS__))))
#define KV_EXPAND4_(...) KV_EXPAND3_(KV_EXPAND3_(KV_EXPAND3_(KV_EXPAND3_(__VA_ARGS__))))
#define KV_EXPAND3_(...) KV_EXPAND2_(KV_EXPAND2_(KV_EXPAND2_(KV_EXPAND2_(__VA_ARGS__))))
#define KV_EXPAND2_(...) KV_EXPAND1_(KV_EXPAND1_(KV_EXPAND1_(KV_EXPAND1_(__VA_ARGS__))))
#define KV_EXPAND1_(...) __VA_ARGS__
#define KV_FIELDS_NEXT_() KV_FIELDS_HELPER_
#define KV_FIELDS_HELPER_(a1, ...) KV_FIELD(a1) __VA_OPT__(, KV_FIELDS_NEXT_ KV_PARENS_(__VA_ARGS__))
#define KV_FIELDS(...) __VA_OPT__(KV_EXPAND_(KV_FIELDS_HELPER_(__VA_ARGS__)))

// KV_PROP_EACH(a, b, ...) expands to KV_PROP(a), KV_PROP(b), ... (up to 256 names).
#define KV_PROP_EACH_NEXT_() KV_PROP_EACH_HELPER_
#define KV_PROP_EACH_HELPER_(a1, ...) KV_PROP(a1) __VA_OPT__(, KV_PROP_EACH_NEXT_ KV_PARENS_(__VA_ARGS__))
#define KV_PROP_EACH(...) __VA_OPT__(KV_EXPAND_(KV_PROP_EACH_HELPER_(__VA_ARGS__)))
