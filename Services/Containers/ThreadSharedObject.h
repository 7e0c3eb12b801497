#pragma once
// ThreadSharedObject: base of objects shared between threads with an atomic
// reference count that starts at 1. Release is safe from any thread; the
// thread that drops the last reference destroys the object.

#include "Services/Memory/MemoryRouter.h"

#include <atomic>
#include <cstdint>

class ThreadSharedObject
{
public:
    ThreadSharedObject() = default;
    virtual ~ThreadSharedObject() = default;
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; at zero destroys the object and frees it under the
    // label it was allocated with.
    void Release(MemoryLabel label)
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            this->~ThreadSharedObject();
            LabelFree(this, label);
        }
    }
    int32_t RefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

private:
    std::atomic<int32_t> m_RefCount{1};
};

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(int value) : m_Value(value) {}
    int Value() const { return m_Value; }

private:
    int32_t m_Value;
};
