#pragma once
// The toolkit's growable list: a buffer array and a count, both open so per-frame loops index the
// buffer directly. Callers rely on four habits that differ from the class library's list:
// - `Clear` only zeroes the count: the buffer and its old contents stay (lists rebuilt every frame
//   stop allocating), and `GetAt`/`SetAt` check the index against the buffer, not the count;
// - growth starts at 32 slots and doubles;
// - `ToArray` trims and hands out the list's own buffer (null for an empty list), no copy;
// - `Sort` is a stable adjacent-swap sort, quadratic at worst (the lists it sorts are short).
// Slots vacated by `Remove`, `RemoveAt` and `Pop` are reset to the default value so they drop their
// references. Misuse raises the runtime's standard errors (null reference without a buffer, index
// out of range beyond it, not supported from `Enumerator::Reset`); every other operation accepts
// any argument (`RemoveAt` outside 0..count-1 does nothing, `Insert` there appends).
// Threads: main thread only, like every script of the kit.

#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/Enumerator.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

// Tells stored script fields to keep the list as they keep List<T>: the buffer's first `count` items.
void RegisterFastListStorage();

namespace fastlist_detail
{
template <class V>
struct IsRef : std::false_type
{
};
template <class U>
struct IsRef<rt::Ref<U>> : std::true_type
{
};

// Floats compare as the class library's Equals does: numerically, with NaN equal to NaN.
inline bool SameFloat(float a, float b)
{
    return a == b || (a != a && b != b);
}

// The equality `Contains`, `IndexOf` and `Remove` use: a stored reference answers for itself (a
// null entry equals only null), values compare field by field exactly.
template <class T>
bool ItemEquals(const T& stored, const T& item)
{
    if constexpr (IsRef<T>::value)
        return !stored ? !item : stored->Equals(item.get());
    else if constexpr (std::is_floating_point_v<T>)
        return SameFloat(float(stored), float(item));
    else if constexpr (requires { stored.x; stored.y; stored.z; stored.w; })
        return SameFloat(stored.x, item.x) && SameFloat(stored.y, item.y) && SameFloat(stored.z, item.z) &&
               SameFloat(stored.w, item.w);
    else if constexpr (requires { stored.x; stored.y; stored.z; })
        return SameFloat(stored.x, item.x) && SameFloat(stored.y, item.y) && SameFloat(stored.z, item.z);
    else if constexpr (requires { stored.x; stored.y; })
        return SameFloat(stored.x, item.x) && SameFloat(stored.y, item.y);
    else if constexpr (requires { stored.r; stored.g; stored.b; stored.a; })
        return SameFloat(float(stored.r), float(item.r)) && SameFloat(float(stored.g), float(item.g)) &&
               SameFloat(float(stored.b), float(item.b)) && SameFloat(float(stored.a), float(item.a));
    else
        return stored == item;
}
} // namespace fastlist_detail

template <class T>
class FastList : public rt::Object
{
    OLX_CLASS(FastList, rt::Object)
public:
    // A result above 0 puts left after right.
    using ItemComparison = rt::Delegate<int32_t(T, T)>;

    class Enumerator : public rt::Object, public rt::IEnumerator
    {
        OLX_CLASS(Enumerator, rt::Object)
    public:
        rt::Ref<FastList> list;
        int32_t position;
        T current;
        int32_t state; // 0 not started, 1 on an element, -1 finished

        bool MoveNext() override
        {
            if (state == -1)
                return false;
            if (state == 0)
            {
                if (!list->buffer)
                {
                    state = -1;
                    return false;
                }
                position = 0;
            }
            else
            {
                ++position;
            }
            if (position >= list->count) // read anew: elements added meanwhile are visited
            {
                state = -1;
                return false;
            }
            current = (*list->buffer)[position];
            state = 1;
            return true;
        }
        T Current() const { return current; }
        rt::Ref<rt::Object> get_Current() override
        {
            if constexpr (fastlist_detail::IsRef<T>::value)
                return rt::Ref<rt::Object>(current.get());
            else
                return rt::Ref<rt::Object>(rt::BoxValue(current));
        }
        void Dispose() { state = -1; }
        void Reset() override { rt::ThrowNew<sys::NotSupportedException>(UIToolkitTexts::kListResetRefused); }
    };

    rt::Ref<rt::Array<T>> buffer;
    int32_t count;

    static rt::Ref<FastList> Make() { return rt::New<FastList>(); }

    int32_t Count() const { return count; }
    int32_t Capacity() const { return buffer ? buffer->Length() : 0; }

    rt::Ref<Enumerator> GetEnumerator()
    {
        rt::Ref<Enumerator> e = rt::New<Enumerator>();
        e->list = rt::Ref<FastList>(this);
        return e;
    }
    // The slot of the buffer: NullReferenceException without one, IndexOutOfRangeException beyond
    // it (not beyond the count).
    T GetAt(int32_t index) const
    {
        if (!buffer)
            rt::ThrowNullReference();
        return (*buffer)[index];
    }
    void SetAt(int32_t index, T value)
    {
        if (!buffer)
            rt::ThrowNullReference();
        (*buffer)[index] = value;
    }
    void GrowBuffer()
    {
        const int32_t capacity = !buffer ? 32 : std::max(buffer->Length() << 1, 32);
        rt::Ref<rt::Array<T>> grown = rt::NewArray<T>(capacity);
        if (buffer && count > 0)
            std::copy(buffer->Items(), buffer->Items() + buffer->Length(), grown->Items());
        buffer = grown;
    }
    void TrimExcess()
    {
        if (count <= 0)
        {
            buffer = nullptr;
            return;
        }
        if (count < buffer->Length())
        {
            rt::Ref<rt::Array<T>> trimmed = rt::NewArray<T>(count);
            std::copy(buffer->Items(), buffer->Items() + count, trimmed->Items());
            buffer = trimmed;
        }
    }
    void Clear() { count = 0; }
    void ReleaseBuffer()
    {
        count = 0;
        buffer = nullptr;
    }
    void Add(T item)
    {
        if (!buffer || count == buffer->Length())
            GrowBuffer();
        buffer->Items()[count++] = item;
    }
    // Makes room for n more items as that many `Add`s would (same growth, same capacity) and
    // answers the first new slot; the caller writes all n. Bulk copies use it instead of `Add`.
    T* AppendSlots(int32_t n)
    {
        if (n <= 0)
            return buffer ? buffer->Items() + count : nullptr;
        while (!buffer || buffer->Length() - count < n)
            GrowBuffer();
        T* slots = buffer->Items() + count;
        count += n;
        return slots;
    }
    void Insert(int32_t index, T item)
    {
        if (!buffer || count == buffer->Length())
            GrowBuffer();
        if (index < 0 || index >= count)
        {
            Add(item);
            return;
        }
        T* items = buffer->Items();
        std::move_backward(items + index, items + count, items + count + 1);
        items[index] = item;
        ++count;
    }
    bool Contains(T item) const { return IndexOf(item) >= 0; }
    int32_t IndexOf(T item) const
    {
        if (!buffer)
            return -1;
        for (int32_t i = 0; i < count; ++i)
            if (fastlist_detail::ItemEquals(buffer->Items()[i], item))
                return i;
        return -1;
    }
    bool Remove(T item)
    {
        const int32_t index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }
    void RemoveAt(int32_t index)
    {
        if (!buffer || index < 0 || index >= count)
            return;
        --count;
        T* items = buffer->Items();
        items[index] = T{};
        std::move(items + index + 1, items + count + 1, items + index);
        items[count] = T{};
    }
    T Pop()
    {
        if (!buffer || count == 0)
            return T{};
        T* items = buffer->Items();
        T item = items[--count];
        items[count] = T{};
        return item;
    }
    // Trims, then hands out the buffer itself: exactly `count` slots, null for an empty list.
    rt::Ref<rt::Array<T>> ToArray()
    {
        TrimExcess();
        return buffer;
    }
    void Sort(ItemComparison* comparison)
    {
        const int32_t last = count - 1;
        if (last > 0 && comparison == nullptr)
            rt::ThrowNullReference();
        int32_t start = 0;
        bool swapped = true;
        while (swapped)
        {
            swapped = false;
            int32_t from = start; // the start found in this pass counts from the next one
            for (int32_t i = from; i < last; ++i)
            {
                T* items = buffer->Items(); // the comparison may run script code; re-read
                if (comparison->Invoke(items[i], items[i + 1]) > 0)
                {
                    std::swap(buffer->Items()[i], buffer->Items()[i + 1]);
                    swapped = true;
                }
                else if (!swapped)
                {
                    start = i == 0 ? 0 : i - 1;
                }
            }
        }
    }
    T& Last() { return buffer->Items()[count - 1]; }
};

template <class T>
const rt::ClassRecord* FastList<T>::StaticClass()
{
    static const rt::ClassRecord* record =
        rt::BuildClass<FastList<T>>("FastList`1", "", rt::kGameImageName, [](rt::ClassBuilder<FastList<T>>& c) {
            c.generic_instance({&rt::ClassOf<T>});
            c.field("buffer", &FastList<T>::buffer, rt::Public);
            c.field("count", &FastList<T>::count, rt::Public);
            RegisterFastListStorage();
        });
    return record;
}

template <class T>
const rt::ClassRecord* FastList<T>::Enumerator::StaticClass()
{
    static const rt::ClassRecord* record = rt::BuildClass<typename FastList<T>::Enumerator>(
        "Enumerator", "", rt::kGameImageName, [](rt::ClassBuilder<typename FastList<T>::Enumerator>& c) {
            c.generic_instance({&rt::ClassOf<T>});
            c.template implements<rt::IEnumerator>().sealed();
        });
    return record;
}
