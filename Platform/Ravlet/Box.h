#pragma once
// Boxing: a value type's value as a managed object. Layout: header (16 bytes), then the value.
// Boxed booleans are shared (one true, one false, never collected).
// Threads: any attached thread.

#include <cmath>
#include <cstring>
#include <type_traits>

#include "Platform/Ravlet/Class.h"

namespace rt {

// The value-type defaults of a box whose struct does not define its own member: equal when the
// other is a box of the same class holding an equal value (floats by value: NaN equals NaN, -0
// equals +0; other structs byte for byte), and a hash of the value's bytes.
bool BoxedBytesEqual(const Object* box, const Object* other);
int32_t BoxedBytesHash(const Object* box);

template <class V>
class Boxed final : public Object
{
public:
    using Self = Boxed;
    static const ClassRecord* StaticClass() { return ClassOf<V>(); }
    V value;

    // A box answers with its struct's own members, as the managed value type would.
    String* ToString() override
    {
        if constexpr (requires(V& v) { v.ToString(); })
            return ToStringResult(value.ToString());
        else
            return Object::ToString();
    }
    bool Equals(Object* other) override
    {
        if constexpr (requires(V& v, Object* o) { { v.Equals(o) } -> std::convertible_to<bool>; })
            return value.Equals(other);
        else if constexpr (std::is_floating_point_v<V>)
        {
            if (other == nullptr || other->klass_ != klass_)
                return false;
            const V theirs = static_cast<Boxed*>(other)->value;
            return value == theirs || (std::isnan(value) && std::isnan(theirs));
        }
        else
            return BoxedBytesEqual(this, other);
    }
    int32_t GetHashCode() override
    {
        if constexpr (requires(V& v) { { v.GetHashCode() } -> std::convertible_to<int32_t>; })
            return value.GetHashCode();
        else if constexpr (std::is_floating_point_v<V>)
        {
            if (value == 0)
                return 0; // +0 and -0 are equal
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof value);
            return static_cast<int32_t>(bits ^ (bits >> 32));
        }
        else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        {
            const auto bits = static_cast<uint64_t>(value);
            return static_cast<int32_t>(bits ^ (bits >> 32));
        }
        else
            return BoxedBytesHash(this);
    }

private:
    Boxed() = default;
    friend struct Access;

    static String* ToStringResult(String* text) { return text; }
    template <class R>
    static String* ToStringResult(const R& text)
    {
        return text.get();
    }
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
