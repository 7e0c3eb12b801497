#pragma once
// Delegates: managed multicast callables.
//
// A delegate is a managed object. A single one holds its target (kept alive: the field is
// scanned), the callable (a member function pointer, or a small trivially copyable lambda whose
// captures are scanned too) and, when the callable is a registered method, that method's record.
// Combine makes a new delegate whose invocation list is both lists in order; Invoke runs the list
// in order and returns the last result. Remove takes away the last occurrence of the other
// delegate's list, comparing entries by identity (target and callable), so
//   onLogin = Combine(onLogin, Bind(this, &Panel::OnLogin)); ... Remove(onLogin, Bind(this, &Panel::OnLogin))
// works. Lambdas compare by their bytes: use them only for handlers that are never removed.
// Delegates are immutable once made. Threads: any attached thread.

#include <cstring>
#include <type_traits>

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Exception.h"

namespace rt {

class DelegateBase : public Object
{
    OLX_CLASS(DelegateBase, Object)

    static constexpr size_t kCallableBytes = 32;

    Ref<Object> target_;
    const MethodRecord* method_; // the registered method behind the callable, when there is one
    void* trampoline_;           // typed caller, see Delegate<R(A...)>
    Object* (*construct_)(void*); // makes another delegate of the same C++ type (Combine, Remove)
    alignas(16) unsigned char callable_[kCallableBytes];
    Ref<Array<Ref<DelegateBase>>> list_; // null for a single delegate

    // Same target and same callable: the identity removal compares.
    bool SameEntry(const DelegateBase* other) const;
    int32_t EntryCount() const { return list_.is_null_ref() ? 1 : list_->Length(); }
    DelegateBase* Entry(int32_t index) { return list_.is_null_ref() ? this : (*list_)[index].get(); }
    bool Equals(Object* other) override;
};

// A new delegate of a's class with a's list then b's; null when both are null.
DelegateBase* CombineDelegates(DelegateBase* a, DelegateBase* b);
// a without the last occurrence of b's list; a itself when b's list does not occur in it; null when
// nothing is left.
DelegateBase* RemoveDelegate(DelegateBase* a, DelegateBase* b);
// The registered method of the target's class (or its bases) whose callable has these bytes.
const MethodRecord* FindMethodByCallable(const ClassRecord* klass, const void* callable, size_t bytes);

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> final : public DelegateBase
{
public:
    using Self = Delegate;
    using Super = DelegateBase;
    using Trampoline = R (*)(DelegateBase* entry, A... args);
    static const ClassRecord* StaticClass() { return DelegateBase::StaticClass(); }

    R Invoke(A... args)
    {
        int32_t count = EntryCount();
        if constexpr (std::is_void_v<R>)
        {
            for (int32_t i = 0; i < count; ++i)
                Call(Entry(i), args...);
        }
        else
        {
            for (int32_t i = 0; i + 1 < count; ++i)
                Call(Entry(i), args...);
            return Call(Entry(count - 1), args...);
        }
    }

private:
    Delegate() = default;
    friend struct Access;

    static R Call(DelegateBase* entry, A... args)
    {
        return reinterpret_cast<Trampoline>(entry->trampoline_)(entry, args...);
    }
};

Object* AllocDelegate(Object* (*construct)(void*));

template <class D>
D* NewDelegateObject()
{
    static_assert(sizeof(D) == sizeof(DelegateBase), "typed delegates add no data");
    return static_cast<D*>(AllocDelegate([](void* memory) -> Object* { return Access::Construct<D>(memory); }));
}

template <class R, class... A, class T, class C>
Delegate<R(A...)>* Bind(T* target, R (C::*fn)(A...))
{
    static_assert(std::is_base_of_v<C, T>);
    if (target == nullptr)
        ThrowNew<sys::ArgumentException>("Delegate to an instance method cannot have null 'this'.");
    auto* d = NewDelegateObject<Delegate<R(A...)>>();
    d->target_ = target;
    std::memcpy(d->callable_, &fn, sizeof fn);
    d->trampoline_ = reinterpret_cast<void*>(+[](DelegateBase* e, A... args) -> R {
        R (C::*f)(A...);
        std::memcpy(&f, e->callable_, sizeof f);
        return (static_cast<C*>(static_cast<T*>(e->target_.get()))->*f)(args...);
    });
    d->method_ = FindMethodByCallable(target->klass_, &fn, sizeof fn);
    return d;
}

template <class Sig, class F>
struct LambdaTrampoline;
template <class R, class... A, class F>
struct LambdaTrampoline<R(A...), F>
{
    static R Call(DelegateBase* e, A... args)
    {
        F* f = reinterpret_cast<F*>(e->callable_);
        return (*f)(args...);
    }
};

// A delegate of a static function or a small lambda (its captures must be trivially copyable).
template <class Sig, class F>
Delegate<Sig>* MakeDelegate(F fn)
{
    static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>);
    static_assert(sizeof(F) <= DelegateBase::kCallableBytes && alignof(F) <= 16);
    auto* d = NewDelegateObject<Delegate<Sig>>();
    std::memcpy(d->callable_, &fn, sizeof fn);
    d->trampoline_ = reinterpret_cast<void*>(&LambdaTrampoline<Sig, F>::Call);
    return d;
}

template <class Sig>
Delegate<Sig>* Combine(Delegate<Sig>* a, Delegate<Sig>* b)
{
    return static_cast<Delegate<Sig>*>(CombineDelegates(a, b));
}
template <class Sig>
Delegate<Sig>* Remove(Delegate<Sig>* a, Delegate<Sig>* b)
{
    return static_cast<Delegate<Sig>*>(RemoveDelegate(a, b));
}

// Delegates are the one managed class made by the runtime's own C++ type for every signature.
template <class R, class... A>
struct ClassOfT<Delegate<R(A...)>>
{
    static const ClassRecord* Get() { return DelegateBase::StaticClass(); }
};

}  // namespace rt
