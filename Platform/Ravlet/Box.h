#pragma once
// Boxing: a value type's value as a managed object. Layout: header (16 bytes), then the value.
// Boxed booleans are shared (one true, one false, never collected).
// Threads: any attached thread.

#include <cstring>

#include "Platform/Ravlet/Class.h"

namespace rt {

template <class V>
class Boxed final : public Object
{
public:
    using Self = Boxed;
    static const ClassRecord* StaticClass() { return ClassOf<V>(); }
    V value;

private:
    Boxed() = default;
    friend struct Access;
};

// A new box of a value-type class holding a copy of the value at that address; for a reference
// class, the object stored at that address.
Object* Box(const ClassRecord* valueClass, const void* value);
// Address of the value inside a box (right after the header).
inline void* UnboxAddress(Object* box)
{
    return reinterpret_cast<unsigned char*>(box) + kObjectHeaderSize;
}
Object* BoxBool(bool value);
// A new box of a value-type class; the value is sizeof the class's value.
Object* BoxValueBytes(const ClassRecord* valueClass, const void* value);

template <class V>
Object* BoxValue(const V& value)
{
    if constexpr (std::is_same_v<V, bool>)
        return BoxBool(value);
    else
        return BoxValueBytes(ClassOf<V>(), &value);
}

// The boxed value, or InvalidCastException when the box holds another class; null raises
// NullReferenceException.
template <class V>
V Unbox(Object* box);

template <class V>
V Unbox(Object* box)
{
    if (box == nullptr)
        ThrowNullReference();
    const ClassRecord* want = ClassOf<V>();
    const ClassRecord* have = box->klass_;
    if (have != want && !(have->isEnum && have->element == want) && !(want->isEnum && want->element == have))
        ThrowInvalidCast(have, want);
    V v;
    std::memcpy(&v, UnboxAddress(box), sizeof(V));
    return v;
}

// Value types in the core library layout: the registered field offsets of a value struct count
// the header, so "offset - 16" addresses raw value data.
template <class V>
Object* ConstructBoxed(void* memory)
{
    return Access::Construct<Boxed<V>>(memory);
}

}  // namespace rt
