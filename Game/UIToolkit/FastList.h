#pragma once
// The toolkit's growable list: a buffer array and a count. Cheaper than the class library's list
// for the per-frame work of the kit (no version counter, clearing keeps the buffer's contents), and
// it is what the kit's hooks, rows and colour stacks are kept in.
//
// `GetAt` checks the index against the buffer's length, not the count (the kit reads slots it has
// just cleared); `RemoveAt` outside 0..count-1 does nothing.
// Threads: main thread only, like every script of the kit.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Register.h"

#include <algorithm>
#include <cstdint>

inline constexpr const char* kToolkitImage = "Assembly - Game.dll";

template <class T>
class FastList : public rt::Object
{
    OLX_CLASS(FastList, rt::Object)
public:
    rt::Ref<rt::Array<T>> buffer;
    int32_t size;

    static rt::Ref<FastList> Make() { return rt::New<FastList>(); }

    int32_t Count() const { return size; }
    void Add(T item)
    {
        if (!buffer || size == buffer->Length())
            Grow();
        buffer->Items()[size++] = item;
    }
    void Insert(int32_t index, T item)
    {
        if (index < 0 || index > size)
            index = size;
        if (!buffer || size == buffer->Length())
            Grow();
        T* items = buffer->Items();
        std::move_backward(items + index, items + size, items + size + 1);
        items[index] = item;
        ++size;
    }
    void RemoveAt(int32_t index)
    {
        if (!buffer || index < 0 || index >= size)
            return;
        --size;
        T* items = buffer->Items();
        std::move(items + index + 1, items + size + 1, items + index);
        items[size] = T{};
    }
    void Clear() { size = 0; }
    // The slot of the buffer; IndexOutOfRangeException beyond the buffer (not the count).
    T GetAt(int32_t index) const
    {
        if (!buffer)
            rt::ThrowIndexOutOfRange();
        return (*buffer)[index];
    }
    void SetAt(int32_t index, T value)
    {
        if (!buffer)
            rt::ThrowIndexOutOfRange();
        (*buffer)[index] = value;
    }
    T& Last() { return buffer->Items()[size - 1]; }

private:
    void Grow()
    {
        const int32_t capacity = !buffer ? 32 : std::max(buffer->Length() << 1, 32);
        rt::Ref<rt::Array<T>> grown = rt::NewArray<T>(capacity);
        if (buffer)
            std::copy(buffer->Items(), buffer->Items() + size, grown->Items());
        buffer = grown;
    }
};

template <class T>
const rt::ClassRecord* FastList<T>::StaticClass()
{
    static const rt::ClassRecord* record =
        rt::BuildClass<FastList<T>>("FastList`1", "", kToolkitImage, [](rt::ClassBuilder<FastList<T>>& c) {
            c.generic_instance({&rt::ClassOf<T>});
            c.field("buffer", &FastList<T>::buffer, rt::Public);
            c.field("size", &FastList<T>::size, rt::Public);
        });
    return record;
}
