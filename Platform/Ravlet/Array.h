#pragma once
// Managed one-dimensional arrays.
//
// Layout: header (16 bytes), a bounds word (byte 16, always 0 for one-dimensional arrays),
// the element count as a pointer-sized word (byte 24), then the elements packed at the element
// class's size from byte 32. The element class is per instance (klass_ is the array class), so a
// Texture2D[] and an Object[] of the same C++ type stay distinct. Arrays whose elements hold no
// references are allocated pointer-free.
// Indexing checks bounds (IndexOutOfRangeException); Set on reference arrays checks the element
// class (ArrayTypeMismatchException), as managed stores do. Threads: any attached thread.

#include <cstring>

#include "Platform/Ravlet/Class.h"

namespace rt {

[[noreturn]] void ThrowIndexOutOfRange();
[[noreturn]] void ThrowArrayTypeMismatch();

class ArrayBase : public Object
{
public:
    using Super = Object;
    using Self = ArrayBase;
    static const ClassRecord* StaticClass(); // System.Array

    static constexpr size_t kDataOffset = 32;

    int32_t Length() const { return static_cast<int32_t>(length_); }
    const ClassRecord* ElementClass() const;
    int32_t ElementSize() const;
    void* Data() { return reinterpret_cast<unsigned char*>(this) + kDataOffset; }
    const void* Data() const { return reinterpret_cast<const unsigned char*>(this) + kDataOffset; }
    void* ElementAddress(int32_t index, int32_t elementSize)
    {
        return static_cast<unsigned char*>(Data()) + static_cast<ptrdiff_t>(index) * elementSize;
    }
    void CheckIndex(int32_t index) const
    {
        if (index < 0 || static_cast<uintptr_t>(index) >= length_)
            ThrowIndexOutOfRange();
    }

    // Reference arrays: read or store an element with the checks managed code gets.
    Object* GetReference(int32_t index);
    void SetReference(int32_t index, Object* value);

protected:
    ArrayBase() = default;
    friend struct Access;
    friend ArrayBase* NewArray(const ClassRecord*, int32_t);
    friend ArrayBase* NewArrayConstructed(const ClassRecord*, int32_t, Object* (*)(void*));

    void* bounds_;
    uintptr_t length_;
};

// A typed view of a managed array: Array<int32_t>, Array<Ref<Foo>>. Adds no data.
template <class T>
class Array : public ArrayBase
{
public:
    static_assert(alignof(T) <= 16);
    using Self = Array;
    static const ClassRecord* StaticClass();

    T& operator[](int32_t index)
    {
        CheckIndex(index);
        return Items()[index];
    }
    const T& operator[](int32_t index) const
    {
        CheckIndex(index);
        return Items()[index];
    }
    T* Items() { return static_cast<T*>(Data()); }
    const T* Items() const { return static_cast<const T*>(Data()); }
    T* begin() { return Items(); }
    T* end() { return Items() + Length(); }

protected:
    Array() = default;
    friend struct Access;
};

// A new zero-filled array of the array class of that element class. A negative length raises
// OverflowException.
ArrayBase* NewArray(const ClassRecord* elementClass, int32_t length);

template <class T>
struct ClassOfT<Array<T>>;

// The same, constructed as the given C++ view: one array class has several views (Array<Foo*> and
// Array<Ref<Foo>>), and an array must carry the dynamic type of the view that made it.
ArrayBase* NewArrayConstructed(const ClassRecord* elementClass, int32_t length, Object* (*construct)(void*));

template <class T>
Array<T>* NewArray(int32_t length)
{
    ClassOfT<Array<T>>::Get(); // arrays made by class construct the first view registered
    return static_cast<Array<T>*>(NewArrayConstructed(
        ClassOf<T>(), length, [](void* memory) -> Object* { return Access::Construct<Array<T>>(memory); }));
}

// Registers how to construct Array<T> for its array class, so arrays made by class (the engine's
// NewArray) carry the same C++ dynamic type as those made from C++.
void SetArrayConstructor(const ClassRecord* arrayClass, Object* (*construct)(void*));

template <class T>
struct ClassOfT<Array<T>>
{
    static const ClassRecord* Get()
    {
        const ClassRecord* arrayClass = ArrayClassOf(ClassOf<T>());
        SetArrayConstructor(arrayClass, [](void* memory) -> Object* { return Access::Construct<Array<T>>(memory); });
        return arrayClass;
    }
};

template <class T>
const ClassRecord* Array<T>::StaticClass()
{
    return ClassOfT<Array<T>>::Get();
}

}  // namespace rt
