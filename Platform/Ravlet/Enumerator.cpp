// Coroutine-backed enumerators.

#include "Platform/Ravlet/Enumerator.h"

#include "Platform/Ravlet/Exception.h"

namespace rt {

namespace {
using Handle = std::coroutine_handle<Enumerator::promise_type>;
}

// Wraps a suspended C++ coroutine in a managed object, so that each MoveNext runs the body up to
// its next yield. The yielded object travels through the promise, where Current reads it back.
OLX_REGISTER_NAMED(IEnumerator, "IEnumerator", "System.Collections", kCoreImageName)
{
    c.method("MoveNext", &IEnumerator::MoveNext);
    c.property("Current", &IEnumerator::get_Current);
    c.method("Reset", &IEnumerator::Reset);
}

OLX_REGISTER_NAMED(CoroutineEnumerator, "CoroutineEnumerator", "Ravlet.Runtime", kCoreImageName)
{
    c.implements<IEnumerator>().sealed();
    c.method("MoveNext", &CoroutineEnumerator::MoveNext);
    c.property("Current", &CoroutineEnumerator::get_Current);
    c.method("Reset", &CoroutineEnumerator::Reset);
}

Enumerator Enumerator::promise_type::get_return_object()
{
    // Runs before the body does: the initial suspend holds the body back until the first MoveNext.
    auto* e = static_cast<CoroutineEnumerator*>(AllocObject(CoroutineEnumerator::StaticClass()));
    e->frame_ = Handle::from_promise(*this).address();
    return Enumerator(e);
}

Enumerator Enumerator::FromObject(Object* object)
{
    // An exact class test is enough because the class is final. Null passes and gives an empty
    // Enumerator.
    if (object != nullptr && object->klass_ != CoroutineEnumerator::StaticClass())
        ThrowInvalidCast(object->klass_, CoroutineEnumerator::StaticClass());
    return Enumerator(static_cast<CoroutineEnumerator*>(object));
}

bool CoroutineEnumerator::MoveNext()
{
    if (finished_ || frame_ == nullptr)
        return false;
    Handle h = Handle::from_address(frame_);
    // Clearing first means Current is null after the body ends or throws, and the previous object
    // is no longer held here.
    h.promise().current = nullptr;
    try
    {
        h.resume();
    }
    catch (...)
    {
        finished_ = true; // the frame sits at its final point
        throw;
    }
    // The final suspend keeps the frame in place, so done() and later reads of Current stay valid.
    if (h.done())
    {
        finished_ = true;
        return false;
    }
    return true;
}

Ref<Object> CoroutineEnumerator::get_Current()
{
    if (frame_ == nullptr)
        return nullptr;
    return Handle::from_address(frame_).promise().current;
}

void CoroutineEnumerator::Reset()
{
    ThrowNew<sys::NotSupportedException>("Reset is not supported by iterators");
}

}  // namespace rt
