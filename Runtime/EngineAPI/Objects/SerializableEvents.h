#pragma once
// The serializable event classes of the managed API, as the serializer stores them in script
// fields: `EventArgumentCache` (the argument a persistent call passes), `PersistentEventCall`,
// `PersistentCallGroup`, `EventCallList` (the persistent, runtime and executing calls) and
// `EventBase` with `ParameterlessEvent`. Stored fields that had other names carry
// FormerlySerializedAs with them. Only construction, clearing and the serialization hooks are
// fixed here: adding listeners and invoking calls are not part of this build.
// Threads: main thread (the serialization hooks run where the serializer runs them).

#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"

#include <cstdint>

namespace OlvexEngine
{
class EventArgumentCache : public rt::Object, public ISerializationCallbackReceiver
{
    OLX_CLASS(EventArgumentCache, rt::Object)
public:
    rt::Ref<rt::Object> objectArgument;
    rt::Ref<rt::String> objectArgumentTypeName;
    int32_t intArgument;
    float floatArgument;
    rt::Ref<rt::String> stringArgument;
    bool boolArgument;

    // Both hooks drop the version, culture and public-key parts of the type name, so a stored name
    // keeps naming its type across builds of its assembly.
    void OnBeforeSerialize() override { TidyTypeName(); }
    void OnAfterDeserialize() override { TidyTypeName(); }
    void TidyTypeName();
};

class PersistentEventCall : public rt::Object
{
    OLX_CLASS(PersistentEventCall, rt::Object)
public:
    rt::Ref<rt::Object> target;
    rt::Ref<rt::String> methodName;
    int32_t mode;
    rt::Ref<EventArgumentCache> arguments;
    int32_t callState;

    void ctor();
};

class PersistentCallGroup : public rt::Object
{
    OLX_CLASS(PersistentCallGroup, rt::Object)
public:
    rt::Ref<sys::List<rt::Ref<PersistentEventCall>>> calls;

    void ctor();
};

class EventCallList : public rt::Object
{
    OLX_CLASS(EventCallList, rt::Object)
public:
    using Calls = sys::List<rt::Ref<rt::Object>>;
    rt::Ref<Calls> persistentCalls;
    rt::Ref<Calls> runtimeCalls;
    rt::Ref<Calls> executingCalls;
    bool needsUpdate;

    void ctor();
    void ClearPersistent();
};

class EventBase : public rt::Object, public ISerializationCallbackReceiver
{
    OLX_CLASS(EventBase, rt::Object)
public:
    rt::Ref<EventCallList> callList;
    rt::Ref<PersistentCallGroup> persistentCalls;
    rt::Ref<rt::String> typeName;
    bool callsDirty;

    void ctor();
    void OnBeforeSerialize() override {}
    // The persistent calls were replaced: the call list forgets the ones it built from them.
    void OnAfterDeserialize() override;
    // The base text form, a separator and the full name of the runtime type.
    rt::String* ToString() override;
};

class ParameterlessEvent : public EventBase
{
    OLX_CLASS(ParameterlessEvent, EventBase)
public:
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> invokeArray;

    void ctor();
};

// The serializable events with one to four type arguments ("ArgumentEvent`1" to "`4"): the
// constructor makes the invocation array with one slot per argument, then runs the base's.
template <class... A>
class ArgumentEvent : public EventBase
{
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 4, "one to four type arguments");
    OLX_CLASS(ArgumentEvent, EventBase)
public:
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> invokeArray;

    void ctor()
    {
        invokeArray = rt::NewArray<rt::Ref<rt::Object>>(static_cast<int32_t>(sizeof...(A)));
        EventBase::ctor();
    }
};

inline constexpr const char* kArgumentEventNames[] = {"ArgumentEvent`1", "ArgumentEvent`2", "ArgumentEvent`3",
                                                       "ArgumentEvent`4"};

template <class... A>
const rt::ClassRecord* ArgumentEvent<A...>::StaticClass()
{
    static const rt::ClassRecord* record = rt::BuildClass<ArgumentEvent<A...>>(
        kArgumentEventNames[sizeof...(A) - 1], "OlvexEngine", rt::kEngineImageName,
        [](rt::ClassBuilder<ArgumentEvent<A...>>& c) {
            c.generic_instance({&rt::ClassOf<A>...});
            c.serializable();
            c.field("invokeArray", &ArgumentEvent<A...>::invokeArray, rt::Private);
            c.ctor(&ArgumentEvent<A...>::ctor);
        });
    return record;
}

// "Namespace.Name, Assembly": the name a stored type name is written as.
rt::Ref<rt::String> AssemblyQualifiedNameOf(const rt::Object* object);
} // namespace OlvexEngine
