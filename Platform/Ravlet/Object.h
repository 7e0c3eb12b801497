#pragma once
// The managed object model: the root object, references and the rules a managed class follows.
//
// Layout of every managed object (pinned by the asserts at the end of this file):
//   word 0  C++ vtable pointer
//   word 1  class record (klass_)
//   then the instance fields. The monitor lives in a side table, not in the header.
// Engine wrappers (OlvexEngine::Object and its subclasses) hold m_InstanceID (int32, byte 16) and
// m_CachedPtr (native object pointer, byte 24) as their first two fields.
//
// Rules for managed classes (checked at compile time where possible):
//  - derive from rt::Object (first base) and open with OLX_CLASS(Name, Base);
//  - be trivially destructible, so no std::string / std::vector / std::function members: the
//    collector neither scans nor frees their malloc'd storage;
//  - no default member initialisers; the managed constructor is a registered `ctor` method;
//  - create instances only through rt::New<T>() or the runtime's NewObject.
// Threads: any attached thread. A null access through Ref<T> raises NullReferenceException.

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace rt {

struct ClassRecord;
class String;
class Object;

// The one door through which the runtime reaches the protected constructors of managed classes.
struct Access
{
    template <class T>
    static T* Construct(void* memory)
    {
        return ::new (memory) T;
    }
};

[[noreturn]] void ThrowNullReference();

class Object
{
public:
    using Super = void;
    using Self = Object;
    static const ClassRecord* StaticClass();

    const ClassRecord* klass_;

    virtual String* ToString();
    virtual bool Equals(Object* other);
    // Address based: stable because the collector never moves objects.
    virtual int32_t GetHashCode();
    // Runs on the main thread when the object became unreachable (see Collector.h).
    virtual void Finalize() {}

protected:
    Object() = default;
    friend struct Access;
};

}  // namespace rt

namespace rt {
template <class T>
class Ref;
template <class T>
class Array;
class ArrayBase;
class Type;
}  // namespace rt

namespace OlvexEngine {

// Engine hide flags, passed through to the engine unchanged.
enum class HideFlags : int32_t
{
    None = 0,
};

// Managed side of every engine object: the two fields native code reads and writes directly.
// The runtime defines the overrides and inline members, which read those two fields alone; the
// other members are the managed API's (Runtime/EngineAPI/Objects/EngineObjects.h), which a program
// calling them links.
class Object : public rt::Object
{
public:
    using Super = rt::Object;
    using Self = Object;
    static const rt::ClassRecord* StaticClass();

    int32_t m_InstanceID;
    void* m_CachedPtr;

    // Both null: equal. Both set: equal instance ids. One null: equal when the other is not alive.
    static bool CompareObjects(const Object* lhs, const Object* rhs)
    {
        if (lhs == nullptr || rhs == nullptr)
            return (lhs == nullptr ? rhs : lhs) == nullptr || (lhs == nullptr ? rhs : lhs)->m_CachedPtr == nullptr;
        return lhs->m_InstanceID == rhs->m_InstanceID;
    }
    // Raises NullReferenceException for null.
    static bool IsNativeObjectAlive(const Object* object)
    {
        if (object == nullptr)
            rt::ThrowNullReference();
        return object->m_CachedPtr != nullptr;
    }
    static bool op_Implicit(const Object* exists) { return exists != nullptr && exists->m_CachedPtr != nullptr; }
    static bool op_Equality(const Object* x, const Object* y) { return CompareObjects(x, y); }
    static bool op_Inequality(const Object* x, const Object* y) { return !CompareObjects(x, y); }
    int32_t GetInstanceID() const { return m_InstanceID; }
    void* GetCachedPtr() const { return m_CachedPtr; }

    // A non-engine argument counts as null.
    bool Equals(rt::Object* other) override;
    int32_t GetHashCode() override { return m_InstanceID; }
    // The engine's description of the object ("null" once destroyed); the runtime's own text
    // while no native is registered.
    rt::String* ToString() override;

    static rt::Ref<Object> Internal_CloneSingle(rt::Ref<Object> data);
    static void Destroy(rt::Ref<Object> obj, float t);
    static void Destroy(rt::Ref<Object> obj);
    static void DestroyImmediate(rt::Ref<Object> obj, bool allowDestroyingAssets);
    static void DestroyImmediate(rt::Ref<Object> obj);
    // The array's element class is the type's.
    static rt::Ref<rt::ArrayBase> FindObjectsOfType(rt::Ref<rt::Type> type);
    static rt::Ref<Object> FindFirstObjectOfType(rt::Ref<rt::Type> type);
    rt::Ref<rt::String> get_name();
    void set_name(rt::Ref<rt::String> value);
    static void DontDestroyOnLoad(rt::Ref<Object> target);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags value);
    // Raises ArgumentException with the message when the argument is null.
    static void CheckNullArgument(rt::Ref<rt::Object> arg, rt::Ref<rt::String> message);
    template <class T>
    static rt::Ref<T> Instantiate(rt::Ref<T> original);
    template <class T>
    static rt::Ref<T> FindObjectOfType();

protected:
    Object() = default;
    friend struct rt::Access;
};

}  // namespace OlvexEngine

namespace rt {

template <class T>
inline constexpr bool kIsEngineObject = std::is_base_of_v<OlvexEngine::Object, T>;

// A managed reference. Free to copy; the collector finds it wherever it lives in scanned memory
// (managed objects, stacks, registered statics). operator-> raises NullReferenceException.
// For engine objects, truth follows the engine rule: a destroyed object (m_CachedPtr == 0) is null.
template <class T>
class Ref
{
public:
    using element_type = T;

    constexpr Ref() = default;
    constexpr Ref(std::nullptr_t) {}
    constexpr Ref(T* p) : p_(p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    constexpr Ref(const Ref<U>& other) : p_(other.get())
    {
    }

    T* get() const { return p_; }
    T* operator->() const
    {
        if (p_ == nullptr)
            ThrowNullReference();
        return p_;
    }
    T& operator*() const { return *operator->(); }

    bool is_null_ref() const { return p_ == nullptr; }
    explicit operator bool() const { return !IsNullLike(p_); }

    friend bool operator==(const Ref& a, std::nullptr_t) { return IsNullLike(a.p_); }
    template <class U>
    friend bool operator==(const Ref& a, const Ref<U>& b)
    {
        if constexpr (kIsEngineObject<T> || kIsEngineObject<U>)
        {
            // Two destroyed (or null) engine objects are equal; otherwise identity decides.
            const bool an = IsNullLike(a.p_);
            const bool bn = Ref<U>::IsNullLike(b.get());
            if (an || bn)
                return an && bn;
        }
        return static_cast<const void*>(AsObject(a.p_)) == static_cast<const void*>(Ref<U>::AsObject(b.get()));
    }

    static bool IsNullLike(const T* p)
    {
        if (p == nullptr)
            return true;
        if constexpr (kIsEngineObject<T>)
            return static_cast<const OlvexEngine::Object*>(p)->m_CachedPtr == nullptr;
        else
            return false;
    }
    static const void* AsObject(const T* p)
    {
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<const Object*>(p);
        else
            return dynamic_cast<const void*>(p);  // an interface reference: compare the whole object
    }

private:
    T* p_ = nullptr;
};

template <class T>
Ref(T*) -> Ref<T>;

template <class T>
struct IsRef : std::false_type
{
};
template <class T>
struct IsRef<Ref<T>> : std::true_type
{
};

// Layout constants the engine relies on.
inline constexpr std::size_t kObjectHeaderSize = 2 * sizeof(void*);
static_assert(sizeof(Object) == kObjectHeaderSize);
static_assert(std::is_trivially_destructible_v<Object>);
static_assert(sizeof(Ref<Object>) == sizeof(void*) && std::is_trivially_copyable_v<Ref<Object>>);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Object, klass_) == sizeof(void*));
static_assert(offsetof(OlvexEngine::Object, m_InstanceID) == 16);
static_assert(offsetof(OlvexEngine::Object, m_CachedPtr) == 24);
#pragma GCC diagnostic pop

}  // namespace rt

// Opens a managed class. Declares the class record accessor (defined by OLX_REGISTER or
// OLX_DEFINE_CLASS), the protected do-nothing constructor, and the compile-time safety checks.
#define OLX_CLASS(T, Base)                                                                               \
public:                                                                                                  \
    using Super = Base;                                                                                  \
    using Self = T;                                                                                      \
    static const ::rt::ClassRecord* StaticClass();                                                       \
                                                                                                         \
protected:                                                                                               \
    T() = default;                                                                                       \
    friend struct ::rt::Access;                                                                          \
                                                                                                         \
private:                                                                                                 \
    static void OlxCheckClass()                                                                          \
    {                                                                                                    \
        static_assert(std::is_trivially_destructible_v<T>,                                               \
                      "managed class must be trivially destructible (no std::string/vector/function)"); \
        static_assert(std::is_base_of_v<::rt::Object, T>, "managed class must derive from rt::Object");  \
    }                                                                                                    \
                                                                                                         \
public:

// Opens an interface: an abstract C++ class (not derived from rt::Object) that managed classes
// implement as an extra base. The runtime reaches it from an object with dynamic_cast.
#define OLX_INTERFACE(T)                                                                                 \
public:                                                                                                  \
    using Self = T;                                                                                      \
    static const ::rt::ClassRecord* StaticClass();                                                       \
                                                                                                         \
protected:                                                                                               \
    T() = default;                                                                                       \
    T(const T&) = default;                                                                               \
                                                                                                         \
public:

// Opens a value type: a plain struct (trivially copyable, no virtuals) registered with OLX_REGISTER.
// Its registered field offsets count the object header, as they would in a boxed value.
#define OLX_VALUE_TYPE(T)                                                                                \
public:                                                                                                  \
    using Self = T;                                                                                      \
    static const ::rt::ClassRecord* StaticClass();
