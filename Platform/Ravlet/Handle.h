#pragma once
// Handle<T>: how native memory holds a managed object. The collector does not scan malloc'd
// memory, so a managed reference kept by a test fixture, a lambda stored in a std::function
// (run-loop blocks, notification observers, message-box buttons, socket jobs) or an engine object
// goes through one of these: it owns a strong collector handle, so the target lives at least as
// long as the holder. A copy takes a handle of its own; a move passes it on; destruction frees it.
// Threads: any attached thread. A null access through -> raises NullReferenceException.

#include <cstddef>
#include <type_traits>
#include <utility>

#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Object.h"

namespace rt {

template <class T>
class Handle
{
    static_assert(std::is_base_of_v<Object, T>, "a handle holds a managed object");

public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : handle_(target != nullptr ? NewHandle(target) : 0) {}
    Handle(const Ref<T>& target) : Handle(target.get()) {}
    Handle(const Handle& other) : Handle(other.get()) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    Handle& operator=(Handle other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle() { FreeHandle(handle_); }

    T* get() const { return static_cast<T*>(HandleTarget(handle_)); }
    Ref<T> ref() const { return Ref<T>(get()); }
    T* operator->() const { return ref().operator->(); }
    T& operator*() const { return *ref(); }
    // The engine rule of Ref: a destroyed engine object is null.
    explicit operator bool() const { return static_cast<bool>(ref()); }

private:
    uint32_t handle_ = 0;
};

}  // namespace rt
