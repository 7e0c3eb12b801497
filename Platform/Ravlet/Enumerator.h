#pragma once
// Enumerators and coroutines.
//
// IEnumerator is the core library's enumerator interface (MoveNext, Current, Reset). Script
// iterator methods are C++20 coroutines returning rt::Enumerator, a reference to a managed
// IEnumerator object:
//
//   rt::Enumerator Panel::FadeIn(float seconds)
//   {
//       co_yield rt::New<WaitForSeconds>(seconds); // Current = the yielded object (values are boxed)
//       mAlpha = 1.0f;
//   }
//
// The coroutine frame is allocated in scanned collected memory, so its locals and parameters
// (including `this`) are references the collector sees; the enumerator object keeps the frame
// alive and the collector frees it. MoveNext resumes the frame; an exception the body raises comes
// out of MoveNext and ends the enumeration. Reset raises NotSupportedException.
// Threads: an enumerator is used by one attached thread at a time.

#include <coroutine>

#include "Platform/Ravlet/Register.h"

namespace rt {

class IEnumerator
{
    OLX_INTERFACE(IEnumerator)
    virtual bool MoveNext() = 0;
    virtual Ref<Object> get_Current() = 0;
    virtual void Reset() = 0;
};

class Enumerator;

class CoroutineEnumerator final : public Object, public IEnumerator
{
    OLX_CLASS(CoroutineEnumerator, Object)

    void* frame_; // the coroutine frame: collected, kept alive by this reference
    bool finished_;

    bool MoveNext() override;
    Ref<Object> get_Current() override;
    void Reset() override;
};

class Enumerator
{
public:
    using ManagedHandleOf = CoroutineEnumerator;
    static const ClassRecord* StaticClass() { return IEnumerator::StaticClass(); }

    struct promise_type
    {
        Object* current = nullptr; // in the frame, so scanned

        static void* operator new(size_t bytes) { return AllocScanned(bytes); }
        static void operator delete(void*) {} // the collector frees frames

        Enumerator get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { throw; } // leaves through MoveNext

        std::suspend_always yield_value(std::nullptr_t)
        {
            current = nullptr;
            return {};
        }
        template <class V>
        std::suspend_always yield_value(const V& value)
        {
            current = ResultToObject<const V&>(value);
            return {};
        }
    };

    Enumerator() = default;
    CoroutineEnumerator* get() const { return object_; }
    CoroutineEnumerator* operator->() const
    {
        if (object_ == nullptr)
            ThrowNullReference();
        return object_;
    }
    explicit operator bool() const { return object_ != nullptr; }

    static Enumerator FromObject(Object* object);
    Object* AsObject() const { return object_; }

private:
    explicit Enumerator(CoroutineEnumerator* object) : object_(object) {}
    CoroutineEnumerator* object_ = nullptr;
};

}  // namespace rt
