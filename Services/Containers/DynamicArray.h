#pragma once
// dynamic_array: the engine's growable array of plain-data elements, every
// byte accounted to a memory label (kMemDynamicArray unless the owner says).
//
// It can wrap memory it does not own (a file mapping, a stack buffer): such an
// array never frees or reallocates that memory and copies the elements into
// owned memory under its label the first time it must grow.
// Threads: none of its own; the owner serialises use.
// Failures: growing when no memory can be had is reported by the router;
// reserve then returns false and keeps the old block, and push_back or a
// growing resize stops the process rather than write past the end.

#include "Services/Memory/MemoryRouter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T>
class dynamic_array
{
    // Elements are moved by byte copies.
    static_assert(std::is_trivially_copyable_v<T>, "dynamic_array holds plain data");

public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    explicit dynamic_array(MemoryLabel label = kMemDynamicArray) : m_Label(label) {}
    dynamic_array(size_t count, const T& value, MemoryLabel label = kMemDynamicArray) : m_Label(label)
    {
        resize_initialized(count, value, false);
    }
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            FreeOwned();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }
    ~dynamic_array() { FreeOwned(); }

    // Grows the capacity to at least count. Memory the array does not own is
    // copied into a new owned block. False (state unchanged) when no memory.
    bool reserve(size_t count)
    {
        if (capacity() >= count)
            return true;
        const size_t bytes = count * sizeof(T);
        if (!owns_data() || m_Data == nullptr)
        {
            T* block = static_cast<T*>(LabelAllocEx(bytes, alignof(T), m_Label, 0, __FILE__, __LINE__));
            if (block == nullptr)
                return false;
            if (m_Size != 0)
                std::memcpy(static_cast<void*>(block), m_Data, m_Size * sizeof(T));
            m_Data = block;
        }
        else
        {
            T* block = static_cast<T*>(LabelRealloc(m_Data, bytes, alignof(T), m_Label, 0, __FILE__, __LINE__));
            if (block == nullptr)
                return false;
            m_Data = block;
        }
        m_Capacity = count;
        return true;
    }

    // Appends one slot and returns it for the caller to fill; doubles the
    // capacity (1 from empty) when full.
    T& push_back()
    {
        if (m_Size + 1 > capacity())
            GrowOrStop(capacity() == 0 ? 1 : 2 * capacity());
        return m_Data[m_Size++];
    }
    T& push_back(const T& value)
    {
        const T copy = value; // value may live inside this array
        T& slot = push_back();
        slot = copy;
        return slot;
    }
    void pop_back() { --m_Size; }

    // New elements are set to value. With doubleOnGrow, growth takes at least
    // twice the capacity.
    void resize_initialized(size_t newSize, const T& value, bool doubleOnGrow = true)
    {
        if (newSize > capacity())
        {
            const size_t doubled = 2 * capacity();
            GrowOrStop(doubleOnGrow && doubled > newSize ? doubled : newSize);
        }
        for (size_t i = m_Size; i < newSize; ++i)
            m_Data[i] = value;
        m_Size = newSize;
    }
    // New elements are left as the memory holds them.
    void resize_uninitialized(size_t newSize, bool doubleOnGrow = true)
    {
        if (newSize > capacity())
        {
            const size_t doubled = 2 * capacity();
            GrowOrStop(doubleOnGrow && doubled > newSize ? doubled : newSize);
        }
        m_Size = newSize;
    }

    void assign(const T* first, const T* last)
    {
        const size_t count = static_cast<size_t>(last - first);
        if (count > capacity())
            GrowOrStop(count);
        if (count != 0)
            std::memmove(static_cast<void*>(m_Data), first, count * sizeof(T));
        m_Size = count;
    }

    // Frees owned memory, then refers to [first, last) without owning it.
    void assign_external(T* first, T* last)
    {
        FreeOwned();
        m_Data = first;
        m_Size = static_cast<size_t>(last - first);
        m_Capacity = m_Size | kNotOwnedBit;
    }

    void clear() { m_Size = 0; }
    // Erases [first, last) and closes the gap; returns the position after it.
    iterator erase(iterator first, iterator last)
    {
        const size_t tail = static_cast<size_t>(end() - last);
        if (tail != 0)
            std::memmove(static_cast<void*>(first), last, tail * sizeof(T));
        m_Size -= static_cast<size_t>(last - first);
        return first;
    }
    iterator erase(iterator position) { return erase(position, position + 1); }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    MemoryLabel label() const { return m_Label; }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T& operator[](size_t index) { return m_Data[index]; }
    const T& operator[](size_t index) const { return m_Data[index]; }
    T& front() { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

private:
    static constexpr size_t kNotOwnedBit = size_t(1) << (sizeof(size_t) * 8 - 1);

    void GrowOrStop(size_t count)
    {
        if (!reserve(count))
            __builtin_trap(); // out of memory has been reported; writing on would corrupt memory
    }

    void FreeOwned()
    {
        if (owns_data() && m_Data != nullptr)
            LabelFree(m_Data, m_Label);
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    T* m_Data = nullptr;
    MemoryLabel m_Label;
    size_t m_Size = 0;
    size_t m_Capacity = 0; // top bit: the memory is not ours
};
