// The core classes every image builds on: System.Object, ValueType, Enum, Array, String, Type,
// the primitive value types, the engine's Object, and boxing and array allocation.

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/Runtime_local.h"
#include "Platform/Ravlet/String.h"
#include "Services/Utility/Hashes.h"

namespace rt {

// Registers the built-in System classes, gives them their default behaviour and builds boxing and
// arrays on their class records. The value size in a record decides how many bytes a box copies,
// compares and hashes, and the element class decides what a reference array accepts. Primitive
// records are made on first request with ValueType as parent. Failed checks leave through small
// throw helpers that do not return, so the code after them can rely on the check.
Object* AllocSized(const ClassRecord* klass, size_t bytes);

namespace {

class ValueType : public Object
{
    OLX_CLASS(ValueType, Object)
};

class Enum : public ValueType
{
    OLX_CLASS(Enum, ValueType)
};

}  // namespace

String* Object::ToString()
{
    return NewStringUtf8(klass_->FullName());
}

bool Object::Equals(Object* other)
{
    return other == this;
}

// Depends on identity alone, as Equals does. The shift by 3 drops the low three address bits and
// the shift by 35 mixes in the upper half: an object at 0x1000 hashes to 0x200, which is 512.
int32_t Object::GetHashCode()
{
    auto address = reinterpret_cast<uintptr_t>(this);
    return static_cast<int32_t>((address >> 3) ^ (address >> 35));
}

OLX_REGISTER_NAMED(Object, "Object", "System", kCoreImageName)
{
    c.type_code(kTypeObject);
    c.method("ToString", &Object::ToString);
    c.method("Equals", &Object::Equals);
    c.method("GetHashCode", &Object::GetHashCode);
}

OLX_REGISTER_NAMED(ValueType, "ValueType", "System", kCoreImageName)
{
    c.abstract_();
}
OLX_REGISTER_NAMED(Enum, "Enum", "System", kCoreImageName)
{
    c.abstract_();
}
OLX_REGISTER_NAMED(ArrayBase, "Array", "System", kCoreImageName)
{
    c.abstract_().property("Length", &ArrayBase::Length);
}
OLX_REGISTER_NAMED(String, "String", "System", kCoreImageName)
{
    c.sealed().pointer_free().type_code(kTypeString).property("Length", &String::Length);
}
OLX_REGISTER_NAMED(Type, "Type", "System", kCoreImageName)
{
    c.pointer_free();
}

const ClassRecord* ClassOfValueTypeBase()
{
    return ValueType::StaticClass();
}

const ClassRecord* ClassOfEnumBase()
{
    return Enum::StaticClass();
}

namespace {

template <class T>
const ClassRecord* BuildPrimitive(const char* name, uint8_t code)
{
    ClassRecord* r = CreateClassRecord(name, "System", kCoreImageName, ValueType::StaticClass(), typeid(T));
    // Void has no size or C++ layout to describe, so its record is filled in by hand. The value
    // size of 0 makes BoxValueBytes skip its copy.
    if constexpr (std::is_void_v<T>)
    {
        r->isValueType = true;
        r->flags |= kTypeSealed;
        r->instanceSize = static_cast<int32_t>(kObjectHeaderSize);
        r->valueSize = 0;
    }
    else
    {
        DescribeCppType<T>(r);
    }
    r->typeCode = code;
    r->pointerFree = true;
    r->flags |= kTypeSerializable;
    // Publishing comes last, once the fields are complete; set any new field above this call.
    PublishClassRecord(r);
    return r;
}

}  // namespace

// The function-local static builds the record on the first call to Get, even when threads race,
// and later calls return the same pointer. AutoRegister is handed the getter rather than the
// record.
#define OLX_DEFINE_PRIMITIVE(CppType, Name, Code)                                                        \
    const ClassRecord* ClassOfT<CppType>::Get()                                                          \
    {                                                                                                    \
        static const ClassRecord* record = BuildPrimitive<CppType>(Name, Code);                          \
        return record;                                                                                   \
    }                                                                                                    \
    static AutoRegister OLX_CONCAT(olx_primitive_, __COUNTER__)(&ClassOfT<CppType>::Get);
OLX_PRIMITIVE_CLASSES(OLX_DEFINE_PRIMITIVE)
#undef OLX_DEFINE_PRIMITIVE

// --- Throw helpers used by inline code -----------------------------------------------------------

void ThrowNullReference()
{
    ThrowNew<sys::NullReferenceException>("Object reference not set to an instance of an object");
}

void ThrowIndexOutOfRange()
{
    ThrowNew<sys::IndexOutOfRangeException>("Index was outside the bounds of the array.");
}

void ThrowArrayTypeMismatch()
{
    ThrowNew<sys::ArrayTypeMismatchException>("Attempted to access an element as a type incompatible with the array.");
}

void ThrowInvalidCast(const ClassRecord* from, const ClassRecord* to)
{
    ThrowFormat(ClassOf<sys::InvalidCastException>(), "Specified cast is not valid: %s to %s", from->FullName().c_str(),
                to->FullName().c_str());
}

// Null is an instance of nothing, so a check that must let null through has to test for it
// separately, as SetReference does.
bool IsInstanceOf(const Object* object, const ClassRecord* klass)
{
    return object != nullptr && object->klass_->IsSubclassOf(klass);
}

// --- Boxing --------------------------------------------------------------------------------------

Object* Box(const ClassRecord* valueClass, const void* value)
{
    // For a reference class, value points at the variable holding the reference, hence the extra
    // dereference. Nothing is allocated, and a null reference comes back as null.
    if (!valueClass->isValueType)
        return *static_cast<Object* const*>(value); // a reference is its own box
    return BoxValueBytes(valueClass, value);
}

Object* BoxValueBytes(const ClassRecord* valueClass, const void* value)
{
    Object* box = AllocObject(valueClass);
    if (valueClass->valueSize > 0)
        std::memcpy(UnboxAddress(box), value, static_cast<size_t>(valueClass->valueSize));
    return box;
}

// The exact class match also guarantees that both boxes hold the same number of bytes. Raw bytes
// are compared, so boxed floats 0.0 and -0.0 are different.
bool BoxedBytesEqual(const Object* box, const Object* other)
{
    if (other == nullptr || other->klass_ != box->klass_)
        return false;
    const auto size = static_cast<size_t>(box->klass_->valueSize);
    return std::memcmp(UnboxAddress(const_cast<Object*>(box)), UnboxAddress(const_cast<Object*>(other)), size) == 0;
}

// Covers the same bytes as BoxedBytesEqual, so equal boxes hash alike. The class is not mixed in:
// boxes of two classes with the same bytes share a hash yet compare unequal.
int32_t BoxedBytesHash(const Object* box)
{
    return static_cast<int32_t>(MurmurHash2A(UnboxAddress(const_cast<Object*>(box)),
                                             static_cast<uint32_t>(box->klass_->valueSize), 0x5bd1e995u));
}

// Boxing true twice gives the same object. The boxes are shared by all callers, so nobody may
// write through one.
Object* BoxBool(bool value)
{
    static Object* shared[2] = {nullptr, nullptr}; // uncollectable: never freed, never moved
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 2; ++i)
        {
            shared[i] = AllocObjectUncollectable(ClassOf<bool>());
            *static_cast<bool*>(UnboxAddress(shared[i])) = i != 0;
        }
    });
    return shared[value ? 1 : 0];
}

// --- Arrays --------------------------------------------------------------------------------------

ArrayBase* NewArray(const ClassRecord* elementClass, int32_t length)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    // These fail the build if a field is added or moved. The length word fills bytes 24 to 31, so
    // the elements start right behind it.
    static_assert(offsetof(ArrayBase, bounds_) == 16, "array bounds word at byte 16");
    static_assert(offsetof(ArrayBase, length_) == 24, "array length word at byte 24");
    static_assert(sizeof(ArrayBase) == ArrayBase::kDataOffset, "array elements at byte 32");
#pragma GCC diagnostic pop
    return NewArrayConstructed(elementClass, length, nullptr);
}

ArrayBase* NewArrayConstructed(const ClassRecord* elementClass, int32_t length, Object* (*construct)(void*))
{
    // Must precede the size computation, where a negative length cast to size_t would become a
    // huge number. Zero is allowed and gives an array of just the header.
    if (length < 0)
        ThrowNew<sys::OverflowException>("Arithmetic operation resulted in an overflow.");
    const ClassRecord* arrayClass = ArrayClassOf(elementClass);
    // Ten elements of 4 bytes need 32 + 10 * 4 = 72 bytes. Widening both factors first keeps the
    // product out of 32-bit arithmetic.
    size_t bytes = ArrayBase::kDataOffset + static_cast<size_t>(length) * static_cast<size_t>(arrayClass->elementSize);
    // A constructor passed by the caller takes precedence over the one in the array's class
    // record.
    auto* array = static_cast<ArrayBase*>(
        AllocSizedConstructed(arrayClass, bytes, construct != nullptr ? construct : arrayClass->construct));
    array->length_ = static_cast<uintptr_t>(length);
    return array;
}

const ClassRecord* ArrayBase::ElementClass() const
{
    return klass_->element;
}

int32_t ArrayBase::ElementSize() const
{
    return klass_->elementSize;
}

// Only for arrays whose elements are references: the data is read as object pointers without
// checking the element class.
Object* ArrayBase::GetReference(int32_t index)
{
    CheckIndex(index);
    return static_cast<Object**>(Data())[index];
}

void ArrayBase::SetReference(int32_t index, Object* value)
{
    CheckIndex(index);
    const ClassRecord* element = ElementClass();
    // Null fits every reference array. Other values are checked at run time against the array's
    // own element class, and nothing is stored when the check fails.
    if (value != nullptr && !value->klass_->IsSubclassOf(element))
        ThrowArrayTypeMismatch();
    static_cast<Object**>(Data())[index] = value;
}

}  // namespace rt

// --- The engine's Object ---------------------------------------------------------------------------

bool OlvexEngine::Object::Equals(rt::Object* other)
{
    const rt::ClassRecord* engineObject = StaticClass();
    // An object outside the engine hierarchy is passed on as null, so CompareObjects settles that
    // case and the null one alike.
    const bool isEngineObject = other != nullptr && other->klass_->IsSubclassOf(engineObject);
    return CompareObjects(this, isEngineObject ? static_cast<Object*>(other) : nullptr);
}

rt::String* OlvexEngine::Object::ToString()
{
    // Registered before the runtime starts; looked up until found so a test that registers late
    // still reaches it.
    using Native = rt::String*(rt::Object*);
    static std::atomic<Native*> native{nullptr};
    Native* function = native.load(std::memory_order_acquire);
    if (function == nullptr)
    {
        function = rt::ResolveInternalCall(rt::kObjectToStringCall);
        // The qualified call bypasses virtual dispatch; a plain ToString() would come straight
        // back here.
        if (function == nullptr)
            return rt::Object::ToString();
        // Release pairs with the acquire load above. Threads that arrive together may each do the
        // lookup and store their result, so no lock is needed.
        native.store(function, std::memory_order_release);
    }
    return function(this);
}

OLX_REGISTER_NAMED(OlvexEngine::Object, "Object", "OlvexEngine", rt::kEngineImageName)
{
    c.field("m_InstanceID", &OlvexEngine::Object::m_InstanceID, rt::Private);
    c.field("m_CachedPtr", &OlvexEngine::Object::m_CachedPtr, rt::Private);
}
