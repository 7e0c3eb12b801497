#pragma once
// The kit's callback hook: a method to call, named as a target behaviour plus a method name
// (resolved by name through the class records, with optional arguments), or a ready-made
// parameterless handler. Components keep `FastList`s of them as their event hooks and fire a whole
// list with `RunAll`; the static list operations add without duplicates, replace, detach and test.
//
// Resolution happens lazily, once per change of the description; a method that is missing or
// returns a value is reported once, with the target as the log context. `Run` answers false only
// when nothing could be resolved; `RunAll` logs what a handler raises (its inner error's message)
// and goes on. A handler may change the list `RunAll` walks (remove itself, clear, add).
// Threads: main thread only.

#include "Game/UIToolkit/Core/FastList.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class EventDelegate : public rt::Object
{
    OLX_CLASS(EventDelegate, rt::Object)
public:
    using VoidHandler = rt::Delegate<void()>;
    using List = FastList<rt::Ref<EventDelegate>>;

    // One argument of a call: a member of a source object, the source itself, or a fixed value.
    class Argument : public rt::Object
    {
        OLX_CLASS(Argument, rt::Object)
    public:
        rt::Ref<OlvexEngine::Object> source;
        rt::Ref<rt::String> memberName;
        // A value given directly; also receives what a by-reference parameter wrote.
        rt::Ref<rt::Object> fixedValue;
        const rt::ClassRecord* expectedType;
        bool lookedUp;
        const rt::PropertyRecord* property;
        const rt::FieldRecord* field;

        void ctor();
        void ctor(rt::Ref<OlvexEngine::Object> sourceObject, rt::Ref<rt::String> member);
        void ctor(rt::Ref<rt::Object> value);
        rt::Ref<rt::Object> get_Value();
        void set_Value(rt::Ref<rt::Object> value) { fixedValue = value; }
        const rt::ClassRecord* get_ValueType();
    };
    using Arguments = rt::Array<rt::Ref<Argument>>;

    rt::Ref<OlvexEngine::ScriptBehaviour> target;
    rt::Ref<rt::String> methodName;
    rt::Ref<Arguments> arguments;
    bool oneShot;
    rt::Ref<VoidHandler> cachedHandler;
    bool rawHandler;
    bool resolved;
    const rt::MethodRecord* resolvedMethod;
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> argumentBuffer;

    void ctor() {}
    void ctor(rt::Ref<VoidHandler> handler) { BindHandler(handler); }
    void ctor(rt::Ref<OlvexEngine::ScriptBehaviour> newTarget, rt::Ref<rt::String> newMethodName) { Bind(newTarget, newMethodName); }

    rt::Ref<OlvexEngine::ScriptBehaviour> get_target() { return target; }
    void set_target(rt::Ref<OlvexEngine::ScriptBehaviour> value);
    rt::Ref<rt::String> get_methodName() { return methodName; }
    void set_methodName(rt::Ref<rt::String> value);
    rt::Ref<Arguments> get_parameters();
    bool CanRun();
    bool IsTargetEnabled();
    void BindHandler(rt::Ref<VoidHandler> handler);
    void Bind(rt::Ref<OlvexEngine::ScriptBehaviour> newTarget, rt::Ref<rt::String> newMethodName);
    void Reset();
    bool Run();
    bool Equals(rt::Object* other) override;
    int32_t GetHashCode() override;
    rt::String* ToString() override;

    static rt::Ref<rt::String> HandlerMethodName(VoidHandler* handler);
    static bool IsHandlerUsable(VoidHandler* handler);

    // ---- Lists (each accepts a missing list) ----
    static void RunAll(List* list);
    static bool AnyRunnable(List* list);
    static rt::Ref<EventDelegate> Replace(List* list, rt::Ref<VoidHandler> handler);
    static void Replace(List* list, rt::Ref<EventDelegate> entry);
    static rt::Ref<EventDelegate> Add(List* list, rt::Ref<VoidHandler> handler) { return Add(list, handler, false); }
    static rt::Ref<EventDelegate> Add(List* list, rt::Ref<VoidHandler> handler, bool oneShot);
    static void Add(List* list, rt::Ref<EventDelegate> entry);
    static void Add(List* list, rt::Ref<EventDelegate> entry, bool oneShot);
    static bool Detach(List* list, rt::Ref<VoidHandler> handler);
    static bool Detach(List* list, rt::Ref<EventDelegate> entry);

private:
    void Resolve();
    void ClearCache();
    // Resolves if needed; true, with the answer, when a raw handler or a missing target decides.
    bool DecidedWithoutTarget(bool& answer);
    bool HasTarget() const { return OlvexEngine::Object::op_Implicit(target.get()); }
    void LogArgumentError(sys::Exception* error);
};
