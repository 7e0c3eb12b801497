#pragma once
// Registration: one block per managed class, in its .cpp, tells the runtime what the engine finds
// by name.
//
//   OLX_REGISTER(UILabel, "", "Assembly - Game.dll")
//   {
//       c.field("mText", &UILabel::mText, rt::Private).field_attr<SerializeField>();
//       c.ctor(&UILabel::ctor);
//       c.method("Awake", &UILabel::Awake);
//   }
//
// The block runs once, on first use of the class record (ClassOf<T>() or T::StaticClass()), and
// StartRuntime forces every registered class. Fields are declared in registration order, which
// must be the managed declaration order. The field type comes from the C++ member type, the offset
// from the member pointer (header included; value structs add the header too, so the engine's
// "offset - 16" addresses raw value data). Methods get a generated call thunk: reference
// parameters arrive as the object itself, value parameters as a pointer to the value; by-reference
// parameters (T&) as a pointer to the caller's slot. Overloads: rt::overload<Sig>(&T::F).
// Classes nothing reaches by name may use OLX_DEFINE_CLASS instead (identity only).
// Threads: registration blocks run under the record's one-time initialisation.

#include <bit>
#include <cstring>
#include <tuple>
#include <typeinfo>
#include <utility>

#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Class.h"
#include "Platform/Ravlet/Collector.h"

namespace rt {

// --- Record creation (Class.cpp) ---------------------------------------------------------------
ClassRecord* CreateClassRecord(const char* name, const char* namespaze, const char* imageName,
                               const ClassRecord* parent, const std::type_info& cppType);
// Member records and names, allocated under the runtime's memory label; they live forever.
FieldRecord* NewFieldRecord();
MethodRecord* NewMethodRecord();
const char* InternName(const std::string& text);
// Adds the record to its image's name table (after the registration block ran).
void PublishClassRecord(ClassRecord* record);
// Keeps a getter so StartRuntime can force every record.
struct AutoRegister
{
    explicit AutoRegister(ClassGetter getter);
};

// --- Argument and result conversion ------------------------------------------------------------
template <class T>
struct RefTarget
{
    using type = void;
};
template <class T>
struct RefTarget<Ref<T>>
{
    using type = T;
};
template <class T>
struct RefTarget<T*>
{
    using type = std::conditional_t<std::is_class_v<T>, T, void>;
};
// A C++ type that carries a managed reference (Ref<T>, T* of a managed class or an interface).
template <class V>
inline constexpr bool kIsReferenceType = !std::is_void_v<typename RefTarget<V>::type> || requires { typename V::ManagedHandleOf; };

template <class T>
Object* ToObject(T* p)
{
    if (p == nullptr)
        return nullptr;
    if constexpr (std::is_base_of_v<Object, T>)
        return static_cast<Object*>(p);
    else
        return static_cast<Object*>(dynamic_cast<void*>(p)) ;
}

// Reference value from a managed object and back.
template <class V>
V ReferenceFromObject(Object* object)
{
    if constexpr (requires { typename V::ManagedHandleOf; })
        return V::FromObject(object);
    else
        return V(CastObject<typename RefTarget<V>::type>(object));
}
template <class V>
Object* ReferenceToObject(const V& value)
{
    if constexpr (requires { typename V::ManagedHandleOf; })
        return value.AsObject();
    else if constexpr (IsRef<V>::value)
        return ToObject(value.get());
    else
        return ToObject(value);
}

template <class A>
const ClassRecord* ParameterClassOf()
{
    return ClassOf<std::remove_cvref_t<A>>();
}

// Raises ArgumentException when a converting invoke's argument cannot be the parameter: a box
// of another value class (an enum and its underlying type are interchangeable), or an object of a
// class that is not the parameter's. Null is always accepted.
void CheckConvertingArgument(const Object* argument, const ClassRecord* parameter, bool valueParameter);

template <class A>
class ArgSlot
{
    using V = std::remove_cvref_t<A>;
    static constexpr bool kByRef = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;

public:
    ArgSlot(void* arg, int mode) : arg_(arg), converting_((mode & 1) != 0)
    {
        if constexpr (kIsReferenceType<V>)
        {
            // Converting callers pass whatever objects they hold: check them, as a plain
            // engine caller's typed arguments are not.
            if (converting_)
                CheckConvertingArgument(static_cast<Object*>(arg), ParameterClassOf<A>(), false);
            if (converting_ || !kByRef)
                temp_ = ReferenceFromObject<V>(static_cast<Object*>(arg));
        }
        else if (converting_)
        {
            Object* box = static_cast<Object*>(arg);
            CheckConvertingArgument(box, ParameterClassOf<A>(), true);
            if (box == nullptr)
                temp_ = V{};
            else
                std::memcpy(static_cast<void*>(&temp_), UnboxAddress(box), sizeof(V));
        }
    }
    A get()
    {
        if constexpr (kIsReferenceType<V>)
        {
            if constexpr (kByRef)
                return converting_ ? temp_ : *static_cast<V*>(arg_);
            else
                return temp_;
        }
        else
        {
            if (converting_)
                return temp_;
            return *static_cast<V*>(arg_);
        }
    }
    // Converting mode hands by-reference results back as new objects in the argument array.
    void WriteBack(void** slot)
    {
        if constexpr (kByRef)
        {
            if (!converting_)
                return;
            if constexpr (kIsReferenceType<V>)
                *slot = ReferenceToObject(temp_);
            else
                *slot = BoxValue<V>(temp_);
        }
    }

private:
    void* arg_;
    bool converting_;
    V temp_{};
};

template <class R>
Object* ResultToObject(R&& result)
{
    using V = std::remove_cvref_t<R>;
    if constexpr (kIsReferenceType<V>)
        return ReferenceToObject<V>(result);
    else
        return BoxValue<V>(result);
}

template <class Fn>
void StoreCallable(MethodRecord* m, Fn fn)
{
    static_assert(sizeof(Fn) <= sizeof(m->function) && std::is_trivially_copyable_v<Fn>);
    std::memcpy(m->function, &fn, sizeof(Fn));
}
template <class Fn>
Fn LoadCallable(const MethodRecord* m)
{
    Fn fn;
    std::memcpy(static_cast<void*>(&fn), m->function, sizeof(Fn));
    return fn;
}

template <class Fn, class R, class... A>
struct Invoker
{
    template <size_t... I>
    static Object* Call(const MethodRecord* m, Object* self, [[maybe_unused]] void** args, [[maybe_unused]] int mode, std::index_sequence<I...>)
    {
        Fn fn = LoadCallable<Fn>(m);
        std::tuple<ArgSlot<A>...> slots{ArgSlot<A>(args == nullptr ? nullptr : args[I], mode)...};
        Object* result = nullptr;
        if constexpr (std::is_member_function_pointer_v<Fn>)
        {
            using T = typename MemberClass<Fn>::type;
            T* target = nullptr;
            if constexpr (std::is_polymorphic_v<T>)
            {
                target = CastObject<T>(self);
                if (target == nullptr)
                    ThrowNullReference();
            }
            else
            {
                // A value type's method runs on the value inside its box, as managed code does.
                if (self == nullptr)
                    ThrowNullReference();
                if (self->klass_ != ClassOf<T>())
                    ThrowInvalidCast(self->klass_, ClassOf<T>());
                target = static_cast<T*>(UnboxAddress(self));
            }
            if constexpr (std::is_void_v<R>)
                (target->*fn)(std::get<I>(slots).get()...);
            else
                result = ResultToObject<R>((target->*fn)(std::get<I>(slots).get()...));
        }
        else
        {
            if constexpr (std::is_void_v<R>)
                fn(std::get<I>(slots).get()...);
            else
                result = ResultToObject<R>(fn(std::get<I>(slots).get()...));
        }
        (std::get<I>(slots).WriteBack(&args[I]), ...);
        return result;
    }
    static Object* Invoke(const MethodRecord* m, Object* self, void** args, int mode)
    {
        return Call(m, self, args, mode, std::index_sequence_for<A...>{});
    }

    template <class F>
    struct MemberClass;
    template <class T, class RR, class... AA>
    struct MemberClass<RR (T::*)(AA...)>
    {
        using type = T;
    };
    template <class T, class RR, class... AA>
    struct MemberClass<RR (T::*)(AA...) const>
    {
        using type = T;
    };
};

template <class R>
const ClassRecord* ReturnClassOf()
{
    return ClassOf<std::remove_cvref_t<R>>();
}

template <class Fn>
struct Signature;
template <class T, class R, class... A>
struct Signature<R (T::*)(A...)>
{
    using Ret = R;
    static constexpr bool kStatic = false;
    using Args = std::tuple<A...>;
    using Invoke = Invoker<R (T::*)(A...), R, A...>;
};
template <class T, class R, class... A>
struct Signature<R (T::*)(A...) const>
{
    using Ret = R;
    static constexpr bool kStatic = false;
    using Args = std::tuple<A...>;
    using Invoke = Invoker<R (T::*)(A...) const, R, A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...)>
{
    using Ret = R;
    static constexpr bool kStatic = true;
    using Args = std::tuple<A...>;
    using Invoke = Invoker<R (*)(A...), R, A...>;
};

template <class Fn>
MethodRecord* MakeMethod(const char* name, const ClassRecord* klass, Fn fn)
{
    using S = Signature<Fn>;
    MethodRecord* m = NewMethodRecord();
    m->name = name;
    m->klass = klass;
    m->isStatic = S::kStatic;
    m->isGenericDefinition = false;
    m->returnClass = &ReturnClassOf<typename S::Ret>;
    [&]<class... A>(std::tuple<A...>*) {
        (m->parameters.push_back(&ParameterClassOf<A>), ...);
        (m->parameterByRef.push_back(std::is_lvalue_reference_v<A> &&
                                     !std::is_const_v<std::remove_reference_t<A>>),
         ...);
    }(static_cast<typename S::Args*>(nullptr));
    m->invoke = &S::Invoke::Invoke;
    m->parameterless = nullptr;
    if constexpr (requires { static_cast<ParameterlessMember>(fn); })
        m->parameterless = static_cast<ParameterlessMember>(fn);
    StoreCallable(m, fn);
    return m;
}

// Picks one overload: rt::overload<void(Ref<String>)>(&Animation::Play).
template <class Sig, class T>
constexpr auto overload(Sig T::*fn)
{
    return fn;
}
template <class Sig>
constexpr auto overload(Sig* fn)
{
    return fn;
}

// --- The builder -------------------------------------------------------------------------------
template <class T>
class ClassBuilder
{
public:
    explicit ClassBuilder(ClassRecord* record) : r_(record) {}

    template <class M, class C>
    ClassBuilder& field(const char* name, M C::*member, uint16_t attributes = Public)
    {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        M T::*own = member;
        static_assert(sizeof(own) == sizeof(ptrdiff_t)); // a data member pointer is its offset
        FieldRecord* f = NewFieldRecord();
        f->name = name;
        f->parent = r_;
        f->typeGetter = &ParameterClassOf<M>;
        f->offset = static_cast<int32_t>(std::bit_cast<ptrdiff_t>(own)) + (r_->isValueType ? kObjectHeaderSize : 0);
        f->attributes = static_cast<uint16_t>(attributes & ~kFieldStatic);
        f->staticAddress = nullptr;
        r_->fields.push_back(f);
        return *this;
    }
    template <class M>
    ClassBuilder& static_field(const char* name, M* address, uint16_t attributes = Public)
    {
        FieldRecord* f = NewFieldRecord();
        f->name = name;
        f->parent = r_;
        f->typeGetter = &ParameterClassOf<M>;
        f->offset = 0;
        f->attributes = static_cast<uint16_t>(attributes | kFieldStatic);
        f->staticAddress = address;
        r_->fields.push_back(f);
        RegisterStaticRoot(address, sizeof(M));
        return *this;
    }
    template <class Fn>
    ClassBuilder& method(const char* name, Fn fn)
    {
        r_->methods.push_back(MakeMethod(name, r_, fn));
        return *this;
    }
    // The managed constructor; the parameterless one becomes the default constructor.
    template <class Fn>
    ClassBuilder& ctor(Fn fn)
    {
        MethodRecord* m = MakeMethod(".ctor", r_, fn);
        if (m->parameters.empty())
            r_->defaultConstructor = m;
        r_->methods.push_back(m);
        return *this;
    }
    ClassBuilder& cctor(void (*fn)())
    {
        r_->staticConstructor = fn;
        return *this;
    }
    // A property: get_<name> / set_<name> methods and a property record (setter may be null).
    template <class G, class S = std::nullptr_t>
    ClassBuilder& property(const char* name, G getter, S setter = nullptr)
    {
        PropertyRecord p{name, nullptr, nullptr};
        p.getter = AddAccessor("get_", name, getter);
        if constexpr (!std::is_same_v<S, std::nullptr_t>)
            p.setter = AddAccessor("set_", name, setter);
        r_->properties.push_back(p);
        return *this;
    }
    template <class I>
    ClassBuilder& implements()
    {
        static_assert(std::is_base_of_v<I, T>);
        r_->interfaces.push_back(&ClassOf<I>);
        return *this;
    }
    template <class A>
    ClassBuilder& attr(const char* text = "", ClassGetter typeArgument = nullptr)
    {
        r_->customAttributes.push_back({&ClassOf<A>, text, typeArgument});
        return *this;
    }
    template <class A>
    ClassBuilder& field_attr(const char* text = "", ClassGetter typeArgument = nullptr)
    {
        r_->fields.back()->customAttributes.push_back({&ClassOf<A>, text, typeArgument});
        return *this;
    }
    template <class A>
    ClassBuilder& method_attr(const char* text = "", ClassGetter typeArgument = nullptr)
    {
        r_->methods.back()->customAttributes.push_back({&ClassOf<A>, text, typeArgument});
        return *this;
    }
    template <class Outer>
    ClassBuilder& nested_in()
    {
        r_->declaring = ClassOf<Outer>();
        return *this;
    }
    ClassBuilder& serializable() { return set_flags(kTypeSerializable); }
    ClassBuilder& sealed() { return set_flags(kTypeSealed); }
    ClassBuilder& abstract_() { return set_flags(kTypeAbstract); }
    ClassBuilder& set_flags(uint32_t flags)
    {
        r_->flags |= flags;
        return *this;
    }
    ClassBuilder& type_code(uint8_t code)
    {
        r_->typeCode = code;
        return *this;
    }
    // The C++ members are grouped by use (for the cache) rather than declared in the managed
    // order the registration gives: the start-up check then asks only that each field lies inside
    // the instance and clear of the others.
    ClassBuilder& members_ordered_by_use()
    {
        r_->membersOrderedByUse = true;
        return *this;
    }
    // Instances hold no managed reference (allocated pointer-free).
    ClassBuilder& pointer_free()
    {
        r_->pointerFree = true;
        return *this;
    }
    // A generic instance (List`1 of E): name as the runtime reports it, arguments in order.
    ClassBuilder& generic_instance(std::initializer_list<ClassGetter> arguments)
    {
        r_->isGeneric = true;
        r_->typeCode = kTypeGenericInst;
        r_->genericArguments.assign(arguments.begin(), arguments.end());
        return *this;
    }

    ClassRecord* record() const { return r_; }

private:
    template <class Fn>
    const MethodRecord* AddAccessor(const char* prefix, const char* name, Fn fn)
    {
        MethodRecord* m = MakeMethod(InternName(std::string(prefix) + name), r_, fn);
        r_->methods.push_back(m);
        return m;
    }

    ClassRecord* r_;
};

// Fills the kind and size parts of a record for the C++ type T.
template <class T>
void DescribeCppType(ClassRecord* r)
{
    if constexpr (std::is_base_of_v<Object, T>)
    {
        r->instanceSize = static_cast<int32_t>(sizeof(T));
        r->valueSize = sizeof(void*);
        r->typeCode = kTypeClass;
        if constexpr (!std::is_abstract_v<T>)
            r->construct = [](void* memory) -> Object* { return Access::Construct<T>(memory); };
        r->hasFinalizer = r->hasFinalizer || !std::is_same_v<decltype(&T::Finalize), void (Object::*)()>;
        r->castFromObject = [](Object* o) -> Object* { return o; };
    }
    else if constexpr (std::is_polymorphic_v<T>)
    {
        // An interface: no instances of its own.
        r->isInterface = true;
        r->flags |= kTypeInterface | kTypeAbstract;
        r->typeCode = kTypeClass;
        r->valueSize = sizeof(void*);
    }
    else
    {
        static_assert(std::is_trivially_copyable_v<T>, "value types are plain structs");
        r->isValueType = true;
        r->flags |= kTypeSealed;
        r->typeCode = kTypeValueType;
        r->instanceSize = static_cast<int32_t>(kObjectHeaderSize + sizeof(T));
        r->valueSize = static_cast<int32_t>(sizeof(T));
        r->construct = &ConstructBoxed<T>;
    }
}

const ClassRecord* ClassOfValueTypeBase(); // System.ValueType
const ClassRecord* ClassOfEnumBase();      // System.Enum

template <class T>
const ClassRecord* ParentClassOf()
{
    if constexpr (requires { typename T::Super; })
    {
        if constexpr (std::is_void_v<typename T::Super>)
            return nullptr;
        else
            return ClassOf<typename T::Super>();
    }
    else if constexpr (!std::is_base_of_v<Object, T> && !std::is_polymorphic_v<T>)
        return ClassOfValueTypeBase();
    else
        return nullptr;
}

template <class T>
const ClassRecord* BuildClass(const char* name, const char* namespaze, const char* imageName,
                              void (*describe)(ClassBuilder<T>&))
{
    ClassRecord* r = CreateClassRecord(name, namespaze, imageName, ParentClassOf<T>(), typeid(T));
    DescribeCppType<T>(r);
    if (describe != nullptr)
    {
        ClassBuilder<T> builder(r);
        describe(builder);
    }
    PublishClassRecord(r);
    return r;
}

}  // namespace rt

#define OLX_CONCAT_INNER(a, b) a##b
#define OLX_CONCAT(a, b) OLX_CONCAT_INNER(a, b)

// Defines T::StaticClass() with a registration block that follows the macro as a function body;
// the block sees the builder as `c`.
#define OLX_REGISTER_NAMED(T, Name, Namespace, ImageName) OLX_REGISTER_IMPL(T, Name, Namespace, ImageName, __COUNTER__)
#define OLX_REGISTER_IMPL(T, Name, Namespace, ImageName, Id)                                             \
    static void OLX_CONCAT(OlxDescribe_, Id)(::rt::ClassBuilder<T> & c);                                \
    const ::rt::ClassRecord* T::StaticClass()                                                            \
    {                                                                                                    \
        static const ::rt::ClassRecord* record =                                                         \
            ::rt::BuildClass<T>(Name, Namespace, ImageName, &OLX_CONCAT(OlxDescribe_, Id));              \
        return record;                                                                                   \
    }                                                                                                    \
    static ::rt::AutoRegister OLX_CONCAT(olx_auto_register_, Id)(&T::StaticClass);                       \
    static void OLX_CONCAT(OlxDescribe_, Id)([[maybe_unused]] ::rt::ClassBuilder<T> & c)

#define OLX_REGISTER(T, Namespace, ImageName) OLX_REGISTER_NAMED(T, #T, Namespace, ImageName)

// Class identity only: no members are found by name.
#define OLX_DEFINE_CLASS(T, Namespace, ImageName)                                                        \
    const ::rt::ClassRecord* T::StaticClass()                                                            \
    {                                                                                                    \
        static const ::rt::ClassRecord* record = ::rt::BuildClass<T>(#T, Namespace, ImageName, nullptr); \
        return record;                                                                                   \
    }                                                                                                    \
    static ::rt::AutoRegister OLX_CONCAT(olx_auto_register_, __COUNTER__)(&T::StaticClass)

// Enumerations: declare next to the enum (same namespace), define in one .cpp.
#define OLX_DECLARE_ENUM(E) const ::rt::ClassRecord* OlxEnumClass(E*)
#define OLX_REGISTER_ENUM(E, Name, Namespace, ImageName)                                                 \
    const ::rt::ClassRecord* OlxEnumClass(E*)                                                            \
    {                                                                                                    \
        static const ::rt::ClassRecord* record =                                                         \
            ::rt::BuildEnumClass(Name, Namespace, ImageName, ::rt::ClassOf<std::underlying_type_t<E>>(), \
                                 typeid(E));                                                             \
        return record;                                                                                   \
    }                                                                                                    \
    static ::rt::AutoRegister OLX_CONCAT(olx_auto_register_, __COUNTER__)([] { return OlxEnumClass(static_cast<E*>(nullptr)); })

namespace rt {
const ClassRecord* BuildEnumClass(const char* name, const char* namespaze, const char* imageName,
                                  const ClassRecord* underlying, const std::type_info& cppType);
}
