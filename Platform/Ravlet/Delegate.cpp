// Delegate invocation lists.

#include "Platform/Ravlet/Delegate.h"

#include "Platform/Ravlet/Register.h"

namespace rt {

// Compares, combines and removes delegates by treating each one as a list of entries, where a
// single delegate is its own only entry. Combining and removing gather the surviving entries in a
// new array and hand it to one helper that picks the result's form: null, the lone entry itself,
// or a new multicast object. The operands are never modified, so other holders of them see no
// change.
OLX_REGISTER_NAMED(DelegateBase, "MulticastDelegate", "System", kCoreImageName)
{
    c.field("target", &DelegateBase::target_, Private);
}

bool DelegateBase::SameEntry(const DelegateBase* other) const
{
    // The whole 32-byte buffer takes part, including the bytes behind a shorter callable.
    return other != nullptr && target_.get() == other->target_.get() && trampoline_ == other->trampoline_ &&
           std::memcmp(callable_, other->callable_, kCallableBytes) == 0;
}

bool DelegateBase::Equals(Object* other)
{
    if (other == nullptr || !other->klass_->IsSubclassOf(DelegateBase::StaticClass()))
        return false;
    auto* d = static_cast<DelegateBase*>(other);
    if (d->EntryCount() != EntryCount())
        return false;
    for (int32_t i = 0; i < EntryCount(); ++i)
        if (!Entry(i)->SameEntry(d->Entry(i)))
            return false;
    return true;
}

// All signatures share one class record, so the callback is what gives the object its C++ type. It
// is kept in construct_ so that WithEntries can make another of the same type.
Object* AllocDelegate(Object* (*construct)(void*))
{
    const ClassRecord* klass = DelegateBase::StaticClass();
    auto* d = static_cast<DelegateBase*>(AllocConstructed(klass, construct));
    d->construct_ = construct;
    return d;
}

namespace {

DelegateBase* WithEntries(DelegateBase* like, Array<Ref<DelegateBase>>* entries, int32_t count)
{
    if (count == 0)
        return nullptr;
    if (count == 1)
        return (*entries)[0].get();
    auto* d = static_cast<DelegateBase*>(AllocDelegate(like->construct_));
    // The multicast object answers for its last entry, as the list's own identity.
    DelegateBase* last = (*entries)[count - 1].get();
    d->target_ = last->target_;
    d->method_ = last->method_;
    d->trampoline_ = last->trampoline_;
    std::memcpy(d->callable_, last->callable_, DelegateBase::kCallableBytes);
    // A completely filled array is adopted without a copy, so the caller must not write to it
    // afterwards. Its length must equal count because EntryCount reads it.
    if (count == entries->Length())
    {
        d->list_ = entries;
    }
    else
    {
        auto* exact = NewArray<Ref<DelegateBase>>(count);
        for (int32_t i = 0; i < count; ++i)
            (*exact)[i] = (*entries)[i];
        d->list_ = exact;
    }
    return d;
}

}  // namespace

DelegateBase* CombineDelegates(DelegateBase* a, DelegateBase* b)
{
    if (a == nullptr)
        return b;
    if (b == nullptr)
        return a;
    int32_t na = a->EntryCount();
    int32_t nb = b->EntryCount();
    auto* entries = NewArray<Ref<DelegateBase>>(na + nb);
    // Copying entries rather than the operands keeps lists flat: a multicast operand contributes
    // its single delegates and is never nested.
    for (int32_t i = 0; i < na; ++i)
        (*entries)[i] = a->Entry(i);
    for (int32_t i = 0; i < nb; ++i)
        (*entries)[na + i] = b->Entry(i);
    return WithEntries(a, entries, na + nb);
}

DelegateBase* RemoveDelegate(DelegateBase* a, DelegateBase* b)
{
    if (a == nullptr || b == nullptr)
        return a;
    int32_t na = a->EntryCount();
    int32_t nb = b->EntryCount();
    // Searching from the end finds the last occurrence. Removing [A, B] from [A, B, A, B] starts
    // at 4 - 2 = 2, matches there and leaves [A, B]. When b is longer than a, start is negative
    // and a is returned unchanged.
    for (int32_t start = na - nb; start >= 0; --start)
    {
        bool match = true;
        for (int32_t k = 0; k < nb && match; ++k)
            match = a->Entry(start + k)->SameEntry(b->Entry(k));
        if (!match)
            continue;
        auto* entries = NewArray<Ref<DelegateBase>>(na - nb);
        int32_t n = 0;
        for (int32_t i = 0; i < na; ++i)
            if (i < start || i >= start + nb)
                (*entries)[n++] = a->Entry(i);
        return WithEntries(a, entries, n);
    }
    return a;
}

const MethodRecord* FindMethodByCallable(const ClassRecord* klass, const void* callable, size_t bytes)
{
    // Searches the class itself before its bases, so the most derived match wins. The size test
    // keeps memcmp inside the stored function bytes.
    for (const ClassRecord* k = klass; k != nullptr; k = k->parent)
        for (const MethodRecord* m : k->methods)
            if (bytes <= sizeof m->function && std::memcmp(m->function, callable, bytes) == 0)
                return m;
    return nullptr;
}

}  // namespace rt
