// The kit's callback hooks: resolution by name, running, comparison and the list operations.
#include "Game/UIToolkit/Core/EventDelegate.h"

#include "Game/UIToolkit/Core/ToolkitReflection.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <cstdio>
#include <string>

using OlvexEngine::Debug;
using OlvexEngine::ScriptBehaviour;
namespace T = UIToolkitTexts;
namespace R = ToolkitReflection;

// Implements a callback entry that holds either a behaviour with a method name or a raw handler,
// and runs it on demand. Binding only records the description; the first use resolves the name to
// a method and caches the outcome until the target or name changes. A parameterless void method
// becomes a bound handler, while others are called by reflection with values gathered from the
// argument records. The list operations build on Run and Equals, so what counts as equal also
// decides what Add refuses and Detach removes.
OLX_REGISTER(EventDelegate, "", rt::kGameImageName)
{
    // Stored in the click, submit and change lists of the kit's components.
    c.serializable();
    // The cached handler and the resolution flags are not registered beside these, so a loaded
    // entry has to find its method again from target and name. A raw handler has no stored form.
    c.field("target", &EventDelegate::target, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("methodName", &EventDelegate::methodName, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("arguments", &EventDelegate::arguments, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("oneShot", &EventDelegate::oneShot, rt::Public);
    c.method("Run", &EventDelegate::Run);
}

// Only the source and member name are registered; the expected type is filled in again by Resolve.
OLX_REGISTER_NAMED(EventDelegate::Argument, "Argument", "", rt::kGameImageName)
{
    c.nested_in<EventDelegate>();
    c.serializable();
    c.field("source", &EventDelegate::Argument::source, rt::Public);
    c.field("memberName", &EventDelegate::Argument::memberName, rt::Public);
}

namespace
{
std::string Utf8(const rt::String* text)
{
    return rt::StringToUtf8(text);
}

bool SameName(const rt::String* a, const rt::String* b)
{
    return rt::StringEquals(a, b);
}

rt::Ref<rt::String> NameOf(const rt::MethodRecord* method)
{
    return method != nullptr ? rt::Ref<rt::String>(rt::NewStringUtf8(method->name)) : nullptr;
}

// The engine object a delegate's target is, when it is a script behaviour.
ScriptBehaviour* BehaviourTarget(rt::DelegateBase* handler)
{
    // Null covers three cases: no handler, a handler without a target, and a target that is not a
    // script behaviour.
    return handler != nullptr ? rt::As<ScriptBehaviour>(handler->target_.get()) : nullptr;
}
} // namespace

// ---- Arguments ----

void EventDelegate::Argument::ctor()
{
    // The void class stands for "not known yet", so the type can be asked for its name before
    // Resolve has set it.
    expectedType = rt::ClassOf<void>();
}

void EventDelegate::Argument::ctor(rt::Ref<OlvexEngine::Object> sourceObject, rt::Ref<rt::String> member)
{
    source = sourceObject;
    memberName = member;
    expectedType = rt::ClassOf<void>();
}

void EventDelegate::Argument::ctor(rt::Ref<rt::Object> value)
{
    fixedValue = value;
    expectedType = rt::ClassOf<void>();
}

// Tries the fixed value, then a property, then a public field, and last the source object itself.
// A property therefore wins over a field of the same name.
rt::Ref<rt::Object> EventDelegate::Argument::get_Value()
{
    if (fixedValue)
        return fixedValue;
    if (!lookedUp)
    {
        // Set before the search so that a failed one is not repeated either. The source and member
        // name need to be in place before the first read.
        lookedUp = true;
        if (source && memberName && memberName->Length() > 0)
        {
            const std::string name = Utf8(memberName.get());
            property = R::FindProperty(source->klass_, name.c_str());
            if (property == nullptr)
                field = R::FindPublicField(source->klass_, name.c_str());
        }
    }
    if (property != nullptr)
        return R::ReadProperty(property, source.get());
    if (field != nullptr)
        return R::ReadField(field, source.get());
    // With no member name, or one that matches nothing, the object itself is the argument.
    if (source)
        return rt::Ref<rt::Object>(source.get());
    return nullptr;
}

const rt::ClassRecord* EventDelegate::Argument::get_ValueType()
{
    if (fixedValue)
        return fixedValue->klass_;
    // Void rather than null, because LogArgumentError takes the name of the result without a test.
    if (!source)
        return rt::ClassOf<void>();
    return source->klass_;
}

// ---- Description ----

void EventDelegate::ClearCache()
{
    cachedHandler = nullptr;
    rawHandler = false;
    resolved = false;
    // Argument records fit one particular method, so they go with it. The argument buffer may
    // stay, since Run checks its length before use.
    arguments = nullptr;
    resolvedMethod = nullptr;
}

void EventDelegate::set_target(rt::Ref<ScriptBehaviour> value)
{
    target = value;
    // Also drops a raw handler: from here on the entry is described by target and name.
    ClearCache();
}

void EventDelegate::set_methodName(rt::Ref<rt::String> value)
{
    methodName = value;
    ClearCache();
}

void EventDelegate::Reset()
{
    target = nullptr;
    methodName = nullptr;
    ClearCache();
    argumentBuffer = nullptr;
}

void EventDelegate::Bind(rt::Ref<ScriptBehaviour> newTarget, rt::Ref<rt::String> newMethodName)
{
    // Has to come first, as it wipes the two fields assigned next.
    Reset();
    target = newTarget;
    methodName = newMethodName;
}

void EventDelegate::BindHandler(rt::Ref<VoidHandler> handler)
{
    // Runs before the test, so binding an unusable handler leaves an empty entry rather than the
    // previous callback.
    Reset();
    if (!IsHandlerUsable(handler.get()))
        return;
    ScriptBehaviour* behaviour = BehaviourTarget(handler.get());
    if (behaviour != nullptr && handler->method_ != nullptr)
    {
        // Rebuilt by resolution: a behaviour's method is kept by name, so it survives reloading.
        target = behaviour;
        methodName = NameOf(handler->method_);
        return;
    }
    // Every other handler is kept as it is, since there is no behaviour and method name to find it
    // by again.
    cachedHandler = handler;
    rawHandler = true;
}

rt::Ref<rt::String> EventDelegate::HandlerMethodName(VoidHandler* handler)
{
    if (handler == nullptr)
        rt::ThrowNullReference();
    return NameOf(handler->method_);
}

// A handler may have only a trampoline and no method record. It can be run, but NameOf gives null
// for it.
bool EventDelegate::IsHandlerUsable(VoidHandler* handler)
{
    return handler != nullptr && (handler->method_ != nullptr || handler->trampoline_ != nullptr);
}

rt::Ref<EventDelegate::Arguments> EventDelegate::get_parameters()
{
    // Resolving first gives the caller an array that fits the method. The result is null for a
    // method without parameters.
    if (!resolved)
        Resolve();
    return arguments;
}

// ---- Resolution and running ----

void EventDelegate::Resolve()
{
    // Marked before any work so that a missing method is reported once, not on every run;
    // ClearCache allows another attempt.
    resolved = true;
    if (rawHandler)
        return;
    if (cachedHandler && OlvexEngine::Object::op_Equality(BehaviourTarget(cachedHandler.get()), target.get()) &&
        SameName(HandlerMethodName(cachedHandler.get()).get(), methodName.get()))
        return;
    if (!HasTarget() || !methodName || methodName->Length() == 0)
        return;
    const std::string name = Utf8(methodName.get());
    const std::string typeName = target->klass_->FullName();
    // Searches the target's run-time class, so methods declared on the concrete behaviour are
    // found.
    resolvedMethod = R::FindInstanceMethod(target->klass_, name.c_str());
    if (resolvedMethod == nullptr)
    {
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(T::Fill(T::kMethodNotFound, name, typeName))),
                        rt::Ref<OlvexEngine::Object>(target.get()));
        return;
    }
    if (resolvedMethod->ReturnClass() != rt::ClassOf<void>())
    {
        // Reported, but the method stays resolved: running it still calls it.
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(T::Fill(T::kMethodNotVoid, typeName, name))),
                        rt::Ref<OlvexEngine::Object>(target.get()));
        return;
    }
    const int32_t count = resolvedMethod->ParameterCount();
    if (count == 0)
    {
        // Binding here lets later runs call the handler directly, without reflection or an
        // argument array.
        cachedHandler = R::BindByRecord(target.get(), resolvedMethod);
        arguments = nullptr;
        argumentBuffer = nullptr;
        return;
    }
    cachedHandler = nullptr;
    // Stored or copied arguments survive when their number still fits. If two were stored and the
    // method now takes three, all are replaced by three blank ones.
    if (!arguments || arguments->Length() != count)
    {
        arguments = rt::NewArray<rt::Ref<Argument>>(count);
        for (int32_t i = 0; i < count; ++i)
            (*arguments)[i] = rt::New<Argument>();
    }
    // Refreshed for kept records too, because the expected type is not among the stored fields.
    for (int32_t i = 0; i < count; ++i)
        (*arguments)[i]->expectedType = resolvedMethod->ParameterClass(i);
}

// Returns true when `answer` is final: a raw handler is judged by its presence, and an entry
// without a target gets false. A return of false means there is a target and the caller must
// decide.
bool EventDelegate::DecidedWithoutTarget(bool& answer)
{
    if (!resolved)
        Resolve();
    if (rawHandler)
        answer = !cachedHandler.is_null_ref();
    else if (!HasTarget())
        answer = false;
    else
        return false;
    return true;
}

bool EventDelegate::CanRun()
{
    bool answer = false;
    if (DecidedWithoutTarget(answer))
        return answer;
    // A name is enough here. Whether a method was found under it shows in the result of Run.
    return methodName && methodName->Length() > 0;
}

bool EventDelegate::IsTargetEnabled()
{
    bool answer = false;
    if (DecidedWithoutTarget(answer))
        return answer;
    // A raw handler never gets this far and counts as enabled, having no behaviour to switch off.
    return target->get_enabled();
}

// Needs a resolved method and an argument array; Run calls it only from the branch where both
// exist.
void EventDelegate::LogArgumentError(sys::Exception* error)
{
    std::string message = T::kArgumentErrorLead;
    if (!target)
        message += resolvedMethod->name;
    else
        message += target->klass_->FullName() + T::kMemberSeparator + resolvedMethod->name;
    message += T::kMemberSeparator + Utf8(error->get_Message().get());
    message += T::kExpectedTypes;
    if (resolvedMethod->ParameterCount() == 0)
        message += T::kNoArguments;
    for (int32_t i = 0; i < resolvedMethod->ParameterCount(); ++i)
        message += (i > 0 ? T::kListSeparator : "") + resolvedMethod->ParameterClass(i)->FullName();
    message += T::kReceivedTypes;
    if (arguments->Length() == 0)
        message += T::kNoArguments;
    for (int32_t i = 0; i < arguments->Length(); ++i)
        message += (i > 0 ? T::kListSeparator : "") + (*arguments)[i]->get_ValueType()->FullName();
    message += "\n";
    Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(message)));
}

bool EventDelegate::Run()
{
    if (!resolved)
        Resolve();
    // Covers raw handlers and parameterless void methods. What they raise goes straight to the
    // caller.
    if (cachedHandler)
    {
        cachedHandler->Invoke();
        return true;
    }
    // False tells the caller that nothing was called.
    if (resolvedMethod == nullptr)
        return false;
    if (arguments && arguments->Length() > 0)
    {
        const int32_t count = arguments->Length();
        // The buffer is kept between runs and made anew only when the argument count changes.
        if (!argumentBuffer || argumentBuffer->Length() != count)
            argumentBuffer = rt::NewArray<rt::Ref<rt::Object>>(count);
        // Values are read at each run, so an argument naming a property passes what it holds at
        // that moment.
        for (int32_t i = 0; i < count; ++i)
            (*argumentBuffer)[i] = (*arguments)[i]->get_Value();
        try
        {
            R::InvokeConverting(resolvedMethod, target.get(), argumentBuffer.get());
        }
        catch (const rt::ManagedThrow& thrown)
        {
            // An argument error is taken as a mismatch between records and parameters: it is
            // logged, and Run still returns true.
            sys::ArgumentException* wrong = thrown.as<sys::ArgumentException>();
            if (wrong == nullptr)
            {
                // What the method itself raised goes on to the caller, once the buffer is emptied.
                for (int32_t i = 0; i < count; ++i)
                    (*argumentBuffer)[i] = nullptr;
                throw;
            }
            LogArgumentError(wrong);
        }
        for (int32_t i = 0; i < count; ++i)
        {
            // A by-reference result becomes the fixed value, which get_Value prefers: if 5 goes in
            // and the method sets 6, the next run passes 6. This must precede the clearing of the
            // slot, which keeps the buffer from holding objects alive between runs.
            if (i < resolvedMethod->ParameterCount() && resolvedMethod->parameterByRef[size_t(i)])
                (*arguments)[i]->fixedValue = (*argumentBuffer)[i];
            (*argumentBuffer)[i] = nullptr;
        }
        return true;
    }
    // Reached without a bound handler and without arguments, for instance by a parameterless
    // method that returns a value.
    R::InvokeConverting(resolvedMethod, target.get(), nullptr);
    return true;
}

// ---- Identity ----

bool EventDelegate::Equals(rt::Object* other)
{
    // An entry that cannot run equals null, so comparing with null doubles as a test for
    // emptiness.
    if (other == nullptr)
        return !CanRun();
    if (auto* handler = rt::As<rt::DelegateBase>(other))
    {
        // The quick test for an entry already bound: same target and same method record. Handlers
        // without a record are left to the delegate's own comparison.
        if (cachedHandler && cachedHandler->target_.get() == handler->target_.get() &&
            (cachedHandler->method_ != nullptr ? cachedHandler->method_ == handler->method_
                                                 : cachedHandler->Equals(handler)))
            return true;
        // A raw handler is only ever itself (above); the name test is for entries kept by name,
        // or every handler without a target would match every other.
        if (rawHandler)
            return false;
        // Also matches entries that are not resolved yet, and methods with parameters, which have
        // no cached handler.
        return OlvexEngine::Object::op_Equality(BehaviourTarget(handler), target.get()) &&
               SameName(NameOf(handler->method_).get(), methodName.get());
    }
    if (auto* entry = rt::As<EventDelegate>(other))
    {
        // A raw entry and a named one are never equal; two raw ones are compared by their
        // handlers.
        if (rawHandler || entry->rawHandler)
            return rawHandler && entry->rawHandler && cachedHandler && cachedHandler->Equals(entry->cachedHandler.get());
        // Arguments and the one-shot flag do not count, so two entries calling one method with
        // different arguments are equal.
        return OlvexEngine::Object::op_Equality(entry->target.get(), target.get()) &&
               SameName(entry->methodName.get(), methodName.get());
    }
    return false;
}

int32_t EventDelegate::GetHashCode()
{
    // One value for all entries: the fields behind Equals can change, yet equal entries must share
    // a hash. The price is that every entry lands in the same bucket of a hash table.
    static const int32_t hash = rt::NewStringUtf8("EventDelegate")->GetHashCode();
    return hash;
}

rt::String* EventDelegate::ToString()
{
    if (target)
    {
        std::string text = R::ShortName(target->klass_);
        if (methodName && methodName->Length() > 0)
            text += T::kMemberSeparator + Utf8(methodName.get());
        else
            text += T::kHandlerMarker;
        return rt::NewStringUtf8(text);
    }
    // An entry with neither target nor raw handler gives null, not an empty text.
    return rawHandler ? rt::NewStringUtf8(T::kRawHandlerMarker) : nullptr;
}

// ---- Lists ----

void EventDelegate::RunAll(List* list)
{
    if (list == nullptr)
        return;
    // Walks by index and advances by hand, because a handler may add or remove entries while the
    // list runs.
    for (int32_t i = 0; i < list->Count();)
    {
        // The reference keeps the entry alive if its own handler removes it from the list.
        rt::Ref<EventDelegate> entry = list->GetAt(i);
        if (!entry)
        {
            ++i;
            continue;
        }
        try
        {
            entry->Run();
        }
        catch (const rt::ManagedThrow& thrown)
        {
            sys::Exception* error = thrown.get();
            // The inner exception, where there is one, carries the cause, so its message is
            // logged. Catching here lets the remaining entries run.
            if (rt::Ref<sys::Exception> inner = error->get_InnerException())
                error = inner.get();
            Debug::LogError(rt::Ref<rt::Object>(error->get_Message().get()));
        }
        // The handler may have shortened the list, so the index is tested again before it is used.
        if (i >= list->Count())
            break;
        // A handler that changed the list leaves the entry now at i to run next.
        if (list->GetAt(i).get() != entry.get())
            continue;
        if (entry->oneShot)
        {
            // Done after the run, even one that raised. The index stays: with a one-shot A before
            // B, removing A puts B at 0, which runs next.
            list->RemoveAt(i);
            continue;
        }
        ++i;
    }
}

bool EventDelegate::AnyRunnable(List* list)
{
    if (list == nullptr)
        return false;
    // CanRun resolves entries on first use, so this query can log an error for a method that is
    // not found.
    for (int32_t i = 0; i < list->Count(); ++i)
        if (rt::Ref<EventDelegate> entry = list->GetAt(i); entry && entry->CanRun())
            return true;
    return false;
}

rt::Ref<EventDelegate> EventDelegate::Replace(List* list, rt::Ref<VoidHandler> handler)
{
    if (list == nullptr)
        return nullptr;
    rt::Ref<EventDelegate> entry = rt::New<EventDelegate>(handler);
    list->Clear();
    list->Add(entry);
    return entry;
}

void EventDelegate::Replace(List* list, rt::Ref<EventDelegate> entry)
{
    if (list == nullptr)
        return;
    // The entry itself goes into the list, not a copy as with Add, so later changes to it show
    // there.
    list->Clear();
    list->Add(entry);
}

rt::Ref<EventDelegate> EventDelegate::Add(List* list, rt::Ref<VoidHandler> handler, bool oneShot)
{
    if (list == nullptr)
    {
        Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(T::kAddToMissingList)));
        return nullptr;
    }
    // A handler already listed gives back its existing entry with the flag unchanged: adding it
    // again as one-shot leaves a permanent entry permanent.
    for (int32_t i = 0; i < list->Count(); ++i)
        if (rt::Ref<EventDelegate> entry = list->GetAt(i); entry && entry->Equals(handler.get()))
            return entry;
    rt::Ref<EventDelegate> entry = rt::New<EventDelegate>(handler);
    entry->oneShot = oneShot;
    list->Add(entry);
    return entry;
}

void EventDelegate::Add(List* list, rt::Ref<EventDelegate> entry)
{
    if (!entry)
        rt::ThrowNullReference();
    Add(list, entry, entry->oneShot);
}

void EventDelegate::Add(List* list, rt::Ref<EventDelegate> entry, bool oneShot)
{
    if (!entry)
        rt::ThrowNullReference();
    // Only an entry fully described by target and name can be copied; any other is passed on as
    // its handler below.
    if (!entry->rawHandler && entry->HasTarget() && entry->methodName && entry->methodName->Length() > 0)
    {
        if (list == nullptr)
        {
            Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(T::kAddToMissingList)));
            return;
        }
        for (int32_t i = 0; i < list->Count(); ++i)
            if (rt::Ref<EventDelegate> present = list->GetAt(i); present && present->Equals(entry.get()))
                return;
        // A separate entry, so retargeting the caller's one later does not affect the list.
        rt::Ref<EventDelegate> copy = rt::New<EventDelegate>(entry->target, entry->methodName);
        copy->oneShot = oneShot;
        if (entry->arguments && entry->arguments->Length() > 0)
        {
            // A new array over the same argument records: they are shared, not copied.
            const int32_t count = entry->arguments->Length();
            // Because the records are shared, a by-reference result stored by one entry is also
            // what the other passes next.
            copy->arguments = rt::NewArray<rt::Ref<Argument>>(count);
            for (int32_t i = 0; i < count; ++i)
                (*copy->arguments)[i] = (*entry->arguments)[i];
        }
        list->Add(copy);
        return;
    }
    // Duplicates and a missing list are dealt with by the handler overload.
    Add(list, entry->cachedHandler, oneShot);
}

namespace
{
// Removes the first present entry that equals the thing compared.
bool DetachFirst(EventDelegate::List* list, rt::Object* compared)
{
    if (list == nullptr)
        return false;
    // Stops at the first match, so the shift caused by the removal does not matter and later equal
    // entries stay. Comparing with null removes the first entry that cannot run.
    for (int32_t i = 0; i < list->Count(); ++i)
    {
        rt::Ref<EventDelegate> entry = list->GetAt(i);
        if (entry && entry->Equals(compared))
        {
            list->RemoveAt(i);
            return true;
        }
    }
    return false;
}
} // namespace

// A handler on a behaviour also finds an entry kept by name, so the delegate object used for
// adding is not needed.
bool EventDelegate::Detach(List* list, rt::Ref<VoidHandler> handler)
{
    return DetachFirst(list, handler.get());
}

// Any entry with the same target and method name will do; for raw entries the handlers must be
// equal.
bool EventDelegate::Detach(List* list, rt::Ref<EventDelegate> other)
{
    return DetachFirst(list, other.get());
}
