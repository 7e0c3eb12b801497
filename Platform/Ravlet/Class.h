#pragma once
// Class records: what the engine finds by name about a managed class (fields, methods, flags,
// sizes, attributes), the images that group them, and ClassOf<T>() for C++ types.
//
// Records are built lazily on first use (ClassOf<T>()) and all of them are forced by
// rt::StartRuntime, so lookup by name finds classes nobody touched yet. After that they are
// immutable, except array classes and System.Type objects, which are created under a lock.
// Records are never freed. Lookups answer null when nothing matches; none of them raises.
// Threads: any; records are safe to read from any thread once built.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Ravlet/Object.h"

namespace rt {

// ECMA-335 element-type codes, as TypeCode reports them.
enum TypeCode : uint8_t
{
    kTypeEnd = 0x00,
    kTypeVoid = 0x01,
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeU1 = 0x05,
    kTypeI2 = 0x06,
    kTypeU2 = 0x07,
    kTypeI4 = 0x08,
    kTypeU4 = 0x09,
    kTypeI8 = 0x0a,
    kTypeU8 = 0x0b,
    kTypeR4 = 0x0c,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypePtr = 0x0f,
    kTypeByRef = 0x10,
    kTypeValueType = 0x11,
    kTypeClass = 0x12,
    kTypeVar = 0x13,
    kTypeArray = 0x14,
    kTypeGenericInst = 0x15,
    kTypeTypedByRef = 0x16,
    kTypeI = 0x18,
    kTypeU = 0x19,
    kTypeFnPtr = 0x1b,
    kTypeObject = 0x1c,
    kTypeSzArray = 0x1d,
    kTypeMVar = 0x1e,
};

// Type attribute flags (ClassRecord::flags).
enum TypeAttributes : uint32_t
{
    kTypePublic = 0x0001,
    kTypeInterface = 0x0020,
    kTypeAbstract = 0x0080,
    kTypeSealed = 0x0100,
    kTypeSerializable = 0x2000,
};

// The 16-bit field attribute word; access is the low nibble.
enum FieldAttributes : uint16_t
{
    Private = 0x0001,
    Internal = 0x0003,
    Protected = 0x0004,
    Public = 0x0006,
    kFieldAccessMask = 0x000f,
    kFieldStatic = 0x0010,
    InitOnly = 0x0020,
    NonSerialized = 0x0080,
};

struct ClassRecord;
struct Image;
class Type;

using ClassGetter = const ClassRecord* (*)();

// A type record: the class it names. Every class owns exactly one (ClassRecord::type).
struct TypeRecord
{
    const ClassRecord* klass;
};

// A custom attribute on a class, field or method: its class and up to one text and one type
// argument (FormerlySerializedAs("old"), RequireComponent(typeof(X))).
struct AttributeRecord
{
    ClassGetter klass;
    std::string text;
    ClassGetter typeArgument;
};

struct FieldRecord
{
    const char* name;
    const ClassRecord* parent;
    ClassGetter typeGetter;
    int32_t offset;      // from the object start, header included; for statics, 0
    uint16_t attributes;
    void* staticAddress; // static fields only
    std::vector<AttributeRecord> customAttributes;

    const TypeRecord* Type() const;
    const ClassRecord* TypeClass() const;
    bool IsStatic() const { return (attributes & kFieldStatic) != 0; }
    bool HasAttribute(const ClassRecord* attributeClass) const;
    const AttributeRecord* FindAttribute(const ClassRecord* attributeClass) const;
};

struct MethodRecord;
// Calls the C++ function behind a method. mode bit 0 = converting (arguments are managed objects).
using MethodInvoker = Object* (*)(const MethodRecord* method, Object* self, void** args, int mode);
// An instance method without parameters or result, as a member of the root class: a caller that
// has already checked the target (not null, of the method's class) calls it straight.
using ParameterlessMember = void (Object::*)();

struct MethodRecord
{
    const char* name;
    const ClassRecord* klass;
    std::vector<ClassGetter> parameters;
    std::vector<bool> parameterByRef;
    ClassGetter returnClass;
    bool isStatic;
    bool isGenericDefinition; // an open generic method: never matched by name searches
    MethodInvoker invoke;
    ParameterlessMember parameterless; // null unless a reference class's void parameterless instance method
    alignas(16) unsigned char function[32]; // the C++ callable the invoker reads back
    std::vector<AttributeRecord> customAttributes;

    int ParameterCount() const { return static_cast<int>(parameters.size()); }
    const ClassRecord* ParameterClass(int index) const;
    const ClassRecord* ReturnClass() const;
    bool HasAttribute(const ClassRecord* attributeClass) const;
    bool SameSignature(const MethodRecord& other) const;
};

struct PropertyRecord
{
    const char* name;
    const MethodRecord* getter;
    const MethodRecord* setter;
};

struct ClassRecord
{
    // Identity.
    const char* name = "";
    const char* namespaze = "";
    Image* image = nullptr;
    const ClassRecord* parent = nullptr;
    const ClassRecord* declaring = nullptr; // enclosing class of a nested class
    const char* cppName = "";               // demangled C++ name, for stack frames

    // Kind.
    uint32_t flags = kTypePublic;
    uint8_t typeCode = kTypeClass;
    bool isValueType = false;
    bool isEnum = false;
    bool isGeneric = false;       // a generic instance (List`1 of T) or definition
    bool isInterface = false;
    bool pointerFree = false;     // instances hold no managed reference: atomic allocation
    bool hasFinalizer = false;    // instances get a collector finalizer (inherited)
    bool membersOrderedByUse = false; // C++ members grouped for the cache, not in the managed order
    const ClassRecord* element = nullptr; // arrays: element class; enums: underlying class
    int32_t rank = 0;

    // Sizes.
    int32_t instanceSize = 0; // header included
    int32_t valueSize = 0;    // bytes a value of the class takes (references: a pointer)
    int32_t elementSize = 0;  // arrays: bytes per element

    // Members, in declaration order.
    std::vector<FieldRecord*> fields;
    std::vector<MethodRecord*> methods;
    std::vector<PropertyRecord> properties;
    std::vector<ClassGetter> interfaces;
    std::vector<AttributeRecord> customAttributes;
    std::vector<ClassGetter> genericArguments;
    const MethodRecord* defaultConstructor = nullptr; // ".ctor" without parameters
    void (*staticConstructor)() = nullptr;

    // Runtime hooks.
    Object* (*construct)(void* memory) = nullptr; // placement-constructs with the empty C++ ctor
    Object* (*castFromObject)(Object*) = nullptr;

    TypeRecord type{this};
    mutable std::atomic<int> staticState{0}; // 0 not run, 1 running, 2 done, 3 failed
    // How the collector lays out instances, settled on the first allocation (Collector.cpp).
    mutable std::atomic<uint8_t> allocationKind{0};        // 0 not yet, then the collector's own codes
    mutable std::atomic<uintptr_t> collectorDescriptor{0}; // stored before allocationKind
    mutable std::atomic<Type*> typeObject{nullptr};
    mutable std::atomic<const ClassRecord*> arrayClass{nullptr}; // rank 1

    const char* Name() const { return name; }
    std::string FullName() const; // "Ns.Outer+Inner", arrays with "[]"
    bool IsAbstract() const { return (flags & kTypeAbstract) != 0; }
    bool IsSubclassOf(const ClassRecord* base) const; // equal, derived or implementing
    const FieldRecord* FindField(const char* fieldName) const; // this class, then its bases
    const MethodRecord* FindMethod(const char* methodName, int parameterCount = -1) const; // declared only
    const PropertyRecord* FindProperty(const char* propertyName) const;
    bool HasAttribute(const ClassRecord* attributeClass) const;
    const AttributeRecord* FindAttribute(const ClassRecord* attributeClass) const;
    const ClassRecord* Interface(size_t index) const { return interfaces[index](); }
    const ClassRecord* GenericArgument(size_t index) const { return genericArguments[index](); }
};

// An assembly image: the classes one named assembly holds.
struct Image
{
    std::string name; // file name, "mscorlib.dll"
    const ClassRecord* Find(const char* namespaze, const char* className) const;
};

inline constexpr const char* kCoreImageName = "mscorlib.dll";
inline constexpr const char* kEngineImageName = "OlvexEngine.dll";
inline constexpr const char* kGameImageName = "Assembly - Game.dll";

// The image of that file name; created on first mention by a registration. Null when no class
// ever named it.
Image* FindImage(const char* fileName);
Image* CoreImage();
// Every image that holds classes, in the order they were first named.
std::vector<Image*> Images();

const ClassRecord* ClassByName(const Image* image, const char* namespaze, const char* className);

// Arrays: the class of one-dimensional arrays of that element class (rank 1 only).
const ClassRecord* ArrayClassOf(const ClassRecord* elementClass);

// System.Type object of a class (kept alive by the runtime), and back.
Type* TypeObjectOf(const ClassRecord* klass);

// Runs every registration block linked into the program (StartRuntime does this).
void ForceAllClasses();

// Registration mistakes in one record: instance fields outside the instance, overlapping, or
// registered out of declaration (offset) order. Empty when the record is sound. StartRuntime
// reports them for every record in builds with assertions.
std::vector<std::string> CheckClassRecord(const ClassRecord* klass);

// The words of an instance that may hold a managed reference, one bit per pointer-sized word
// (word i is bit i % 64 of element i / 64), over the whole instance size. A word may hold one
// when a reference field, a pointer-sized native field or a value field that is not pointer-free
// overlaps it, or when no registered field covers any byte of it: classes may leave fields
// unregistered, so only words their registration accounts for are taken as reference-free. The
// two header words never hold one. Instance fields of the class and of its bases count.
std::vector<uint64_t> ReferenceWordMap(const ClassRecord* klass);

// True when the pointer is a class record the runtime built (used by the liveness pass).
bool IsKnownClassRecord(const void* pointer);

// ---------------------------------------------------------------------------------------------
// ClassOf<T>(): the class record of a C++ type.
//   managed classes and value structs  T::StaticClass()
//   Ref<T>, T*                         ClassOf<T>()
//   Array<E>                           ArrayClassOf(ClassOf<E>())
//   primitives, void                   the core library's System.Int32, System.Boolean, ...
//   enums                              OlxEnumClass(E*) found by argument-dependent lookup
template <class T, class = void>
struct ClassOfT
{
    static const ClassRecord* Get()
    {
        if constexpr (std::is_enum_v<T>)
            return OlxEnumClass(static_cast<T*>(nullptr));
        else
            return T::StaticClass();
    }
};

template <class T>
const ClassRecord* ClassOf()
{
    return ClassOfT<std::remove_cv_t<T>>::Get();
}

template <class T>
struct ClassOfT<Ref<T>>
{
    static const ClassRecord* Get() { return ClassOf<T>(); }
};
template <class T>
struct ClassOfT<T*, std::enable_if_t<std::is_class_v<T>>>
{
    static const ClassRecord* Get() { return ClassOf<T>(); }
};

#define OLX_PRIMITIVE_CLASSES(X)                                                                         \
    X(void, "Void", kTypeVoid)                                                                           \
    X(bool, "Boolean", kTypeBoolean)                                                                     \
    X(char16_t, "Char", kTypeChar)                                                                       \
    X(int8_t, "SByte", kTypeI1)                                                                          \
    X(uint8_t, "Byte", kTypeU1)                                                                          \
    X(int16_t, "Int16", kTypeI2)                                                                         \
    X(uint16_t, "UInt16", kTypeU2)                                                                       \
    X(int32_t, "Int32", kTypeI4)                                                                         \
    X(uint32_t, "UInt32", kTypeU4)                                                                       \
    X(int64_t, "Int64", kTypeI8)                                                                         \
    X(uint64_t, "UInt64", kTypeU8)                                                                       \
    X(float, "Single", kTypeR4)                                                                          \
    X(double, "Double", kTypeR8)                                                                         \
    X(void*, "IntPtr", kTypeI)

#define OLX_DECLARE_PRIMITIVE(CppType, Name, Code)                                                       \
    template <>                                                                                          \
    struct ClassOfT<CppType>                                                                             \
    {                                                                                                    \
        static const ClassRecord* Get();                                                                 \
    };
OLX_PRIMITIVE_CLASSES(OLX_DECLARE_PRIMITIVE)
#undef OLX_DECLARE_PRIMITIVE

// System.Type: the managed face of a class record.
class Type : public Object
{
    OLX_CLASS(Type, Object)

    const ClassRecord* typeClass_;
};
const ClassRecord* ClassFromTypeObject(const Type* type); // null for null

}  // namespace rt

namespace sys {

// Base of custom attribute classes; a member's attributes are records (AttributeRecord), found by
// attribute class or any of its bases.
class Attribute : public rt::Object
{
    OLX_CLASS(Attribute, rt::Object)
};

}  // namespace sys

namespace rt {

[[noreturn]] void ThrowInvalidCast(const ClassRecord* from, const ClassRecord* to);
bool IsInstanceOf(const Object* object, const ClassRecord* klass);

// The C++ view of an object already known to be a T (an interface goes through dynamic_cast).
template <class T>
T* CastObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if constexpr (std::is_base_of_v<Object, T>)
        return static_cast<T*>(object);
    else
        return dynamic_cast<T*>(object);
}

// The object as a T when its class is T's (or derives from or implements it), else null.
template <class T>
T* As(Object* object)
{
    if (object == nullptr || !object->klass_->IsSubclassOf(ClassOf<T>()))
        return nullptr;
    return CastObject<T>(object);
}

// The same, raising InvalidCastException on a mismatch; null stays null.
template <class T>
T* Cast(Object* object)
{
    if (object == nullptr)
        return nullptr;
    T* result = As<T>(object);
    if (result == nullptr)
        ThrowInvalidCast(object->klass_, ClassOf<T>());
    return result;
}

}  // namespace rt
