/*
 * Sets up the data behind script events: the stored calls with their arguments, and a separate
 * call list used at run time. The ctor methods allocate the nested objects, so later methods use
 * them without null checks. After loading, EventBase empties the persistent part of its call list,
 * marks both levels as stale and takes its type name from its actual class again. The registration
 * blocks decide what is saved, since only fields marked SerializeField carry that attribute.
 */
#include "Runtime/EngineAPI/Objects/SerializableEvents.h"

#include "Platform/Corlib/System/Regex.h"
#include "Platform/Corlib/System/Strings.h"
#include "Runtime/EngineAPI/ApiAttributes.h"

#include <string>

namespace OlvexEngine
{
namespace
{
// What a stored type name loses: the parts that change with every build of its assembly.
constexpr const char* kTypeNameNoise[] = {", Version=[^,\\]]*", ", Culture=[^,\\]]*", ", PublicKeyToken=[^,\\]]*"};
// Between an event's base text form and its type's full name.
constexpr const char* kEventTextSeparator = " ";
// A persistent call made at run time is enabled at run time only (the stored default).
constexpr int32_t kCallStateRuntimeOnly = 2;
} // namespace

// Joins the full class name and the assembly name: class Game.Door in image "Game.dll" gives
// "Game.Door, Game". The object must not be null, and a class without an image gives the class
// name alone.
rt::Ref<rt::String> AssemblyQualifiedNameOf(const rt::Object* object)
{
    const rt::ClassRecord* klass = object->klass_;
    std::string name = klass->FullName();
    if (klass->image != nullptr)
    {
        std::string assembly = klass->image->name;
        // The length test keeps the subtraction in range and leaves a name that is just ".dll" as
        // it is.
        if (assembly.size() > 4 && assembly.compare(assembly.size() - 4, 4, ".dll") == 0)
            assembly.resize(assembly.size() - 4);
        name += ", " + assembly;
    }
    return rt::NewStringUtf8(name);
}

void EventArgumentCache::TidyTypeName()
{
    // An argument without a type name is left untouched, so the patterns never run on null.
    if (sys::Str::IsNullOrEmpty(objectArgumentTypeName))
        return;
    for (const char* pattern : kTypeNameNoise)
        objectArgumentTypeName =
            sys::Regex::Replace(objectArgumentTypeName, rt::NewStringUtf8(pattern), sys::Str::Empty());
}

void PersistentEventCall::ctor()
{
    arguments = rt::New<EventArgumentCache>();
    callState = kCallStateRuntimeOnly;
}

void PersistentCallGroup::ctor() { calls = rt::New<sys::List<rt::Ref<PersistentEventCall>>>(); }

void EventCallList::ctor()
{
    persistentCalls = rt::New<Calls>();
    runtimeCalls = rt::New<Calls>();
    executingCalls = rt::New<Calls>();
    // Starts as true, so a new list already counts as out of date.
    needsUpdate = true;
}

void EventCallList::ClearPersistent()
{
    // Only the persistent calls go; those in runtimeCalls stay.
    persistentCalls->Clear();
    needsUpdate = true;
}

void EventBase::ctor()
{
    callsDirty = true;
    callList = rt::New<EventCallList>();
    persistentCalls = rt::New<PersistentCallGroup>();
    // Uses the object's runtime class, so a derived event records its own name and not that of
    // EventBase.
    typeName = AssemblyQualifiedNameOf(this);
}

void EventBase::OnAfterDeserialize()
{
    // Entries from before the load no longer match the stored calls. callList itself is not a
    // serialized field, so it must already exist from ctor.
    callList->ClearPersistent();
    callsDirty = true;
    // Overwrites whatever name was loaded, so a class that has since been renamed or moved is
    // recorded correctly.
    typeName = AssemblyQualifiedNameOf(this);
}

rt::String* EventBase::ToString()
{
    // The qualified call picks the base version; a plain ToString() would call this method again
    // without end.
    rt::Ref<rt::String> base(rt::Object::ToString());
    return sys::Str::Concat({base, rt::NewStringUtf8(kEventTextSeparator), rt::NewStringUtf8(klass_->FullName())}).get();
}

void ParameterlessEvent::ctor()
{
    // ctor is an ordinary method, so the base part must be called explicitly; without it callList
    // would stay unset and OnAfterDeserialize would fail.
    EventBase::ctor();
    invokeArray = rt::NewArray<rt::Ref<rt::Object>>(0);
}

// ---- [Registration] ----

OLX_REGISTER_NAMED(EventArgumentCache, "EventArgumentCache", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.implements<ISerializationCallbackReceiver>();
    c.field("objectArgument", &EventArgumentCache::objectArgument, rt::Private);
    // An attribute line names no field and belongs to the field registered just before it, so the
    // two must be moved together.
    c.field_attr<SerializeField>();
    c.field("objectArgumentTypeName", &EventArgumentCache::objectArgumentTypeName, rt::Private);
    c.field_attr<SerializeField>();
    c.field_attr<FormerlySerializedAsAttribute>("objectArgumentAssemblyTypeName");
    c.field("intArgument", &EventArgumentCache::intArgument, rt::Private);
    c.field_attr<SerializeField>();
    c.field("floatArgument", &EventArgumentCache::floatArgument, rt::Private);
    c.field_attr<SerializeField>();
    c.field("stringArgument", &EventArgumentCache::stringArgument, rt::Private);
    c.field_attr<SerializeField>();
    c.field("boolArgument", &EventArgumentCache::boolArgument, rt::Private);
    c.field_attr<SerializeField>();
    c.method("OnBeforeSerialize", &EventArgumentCache::OnBeforeSerialize);
    c.method("OnAfterDeserialize", &EventArgumentCache::OnAfterDeserialize);
}

OLX_REGISTER_NAMED(PersistentEventCall, "PersistentEventCall", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("target", &PersistentEventCall::target, rt::Private);
    c.field_attr<SerializeField>();
    c.field("methodName", &PersistentEventCall::methodName, rt::Private);
    c.field_attr<SerializeField>();
    c.field("mode", &PersistentEventCall::mode, rt::Private);
    c.field_attr<SerializeField>();
    c.field("arguments", &PersistentEventCall::arguments, rt::Private);
    c.field_attr<SerializeField>();
    c.field_attr<FormerlySerializedAsAttribute>("arguments");
    c.field("callState", &PersistentEventCall::callState, rt::Private);
    c.field_attr<SerializeField>();
    c.field_attr<FormerlySerializedAsAttribute>("m_Enabled");
    c.ctor(&PersistentEventCall::ctor);
}

OLX_REGISTER_NAMED(PersistentCallGroup, "PersistentCallGroup", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("calls", &PersistentCallGroup::calls, rt::Private);
    c.field_attr<SerializeField>();
    // Names the key that earlier data used for this field, so the stored calls can still be found
    // there.
    c.field_attr<FormerlySerializedAsAttribute>("m_Listeners");
    c.ctor(&PersistentCallGroup::ctor);
}

OLX_REGISTER_NAMED(EventCallList, "EventCallList", "OlvexEngine", rt::kEngineImageName)
{
    // No field of this class is marked SerializeField, unlike the stored group in
    // EventBase::persistentCalls.
    c.field("persistentCalls", &EventCallList::persistentCalls, rt::Private);
    c.field("runtimeCalls", &EventCallList::runtimeCalls, rt::Private);
    c.field("executingCalls", &EventCallList::executingCalls, rt::Private);
    c.field("needsUpdate", &EventCallList::needsUpdate, rt::Private);
    c.ctor(&EventCallList::ctor);
    c.method("ClearPersistent", &EventCallList::ClearPersistent);
}

OLX_REGISTER_NAMED(EventBase, "EventBase", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.implements<ISerializationCallbackReceiver>();
    c.field("callList", &EventBase::callList, rt::Private);
    c.field("persistentCalls", &EventBase::persistentCalls, rt::Private);
    c.field_attr<SerializeField>();
    c.field_attr<FormerlySerializedAsAttribute>("m_PersistentListeners");
    c.field("typeName", &EventBase::typeName, rt::Private);
    c.field_attr<SerializeField>();
    c.field("callsDirty", &EventBase::callsDirty, rt::Private);
    c.ctor(&EventBase::ctor);
    c.method("OnBeforeSerialize", &EventBase::OnBeforeSerialize);
    c.method("OnAfterDeserialize", &EventBase::OnAfterDeserialize);
    c.method("ToString", &EventBase::ToString);
}

OLX_REGISTER_NAMED(ParameterlessEvent, "ParameterlessEvent", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("invokeArray", &ParameterlessEvent::invokeArray, rt::Private);
    c.ctor(&ParameterlessEvent::ctor);
}
} // namespace OlvexEngine
