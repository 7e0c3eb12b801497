#pragma once
// `UIPropertyPath` names one value of a component by member name (a public field or a property of
// its run-time class) and reads and writes it, converting the few kinds UI values need: any value
// to text, text to whole numbers and decimals, decimals to whole numbers (halves to even).
// `UIPropertyLink` copies a value between two paths on a chosen update phase, one way or both, so
// a UI value follows a game value without code.
//
// A value that cannot be converted is not written; while playing, an error names both types. Null
// is stored only in members of a class type. Threads: main thread only.

#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UIPropertyPath : public rt::Object
{
    OLX_CLASS(UIPropertyPath, rt::Object)
public:
    rt::Ref<OlvexEngine::Component> target;
    rt::Ref<rt::String> name;
    const rt::FieldRecord* field;
    const rt::PropertyRecord* property;

    void ctor() {}
    void ctor(rt::Ref<OlvexEngine::Component> newTarget, rt::Ref<rt::String> newName);

    rt::Ref<OlvexEngine::Component> get_target() { return target; }
    void set_target(rt::Ref<OlvexEngine::Component> value);
    rt::Ref<rt::String> get_name() { return name; }
    void set_name(rt::Ref<rt::String> value);
    void Bind(rt::Ref<OlvexEngine::Component> newTarget, rt::Ref<rt::String> newName);
    void Reset();
    void Clear();
    bool IsValid();
    bool IsEnabled();
    const rt::ClassRecord* ValueType();
    rt::Ref<rt::Object> Get();
    bool Set(rt::Ref<rt::Object> value);

    static bool CanConvert(rt::Object* value, const rt::ClassRecord* to);
    static bool CanConvert(const rt::ClassRecord* from, const rt::ClassRecord* to);
    // Replaces the value by its conversion (boxed) and answers true, or leaves it and answers false.
    static bool ConvertValue(rt::Ref<rt::Object>& value, const rt::ClassRecord* from, const rt::ClassRecord* to);

    bool Equals(rt::Object* other) override;
    int32_t GetHashCode() override;
    rt::String* ToString() override;
    static rt::Ref<rt::String> Describe(OlvexEngine::Component* component, rt::String* name);

private:
    bool Cache();
    bool NeedsLookup();
};

class UIPropertyLink : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIPropertyLink, OlvexEngine::ScriptBehaviour)
public:
    enum Direction : int32_t
    {
        SourceUpdatesDestination = 0,
        DestinationUpdatesSource = 1,
        BothWays = 2,
    };
    enum UpdatePhase : int32_t
    {
        OnStart = 0,
        OnUpdate = 1,
        OnLateUpdate = 2,
        OnFixedUpdate = 3,
    };

    rt::Ref<UIPropertyPath> source;
    rt::Ref<UIPropertyPath> destination;
    int32_t direction;
    int32_t updatePhase;
    bool editTimeFlag; // kept for the editing tools; nothing at run time reads it
    rt::Ref<rt::Object> lastValue;

    void ctor();
    // The "Update Now" action: one copy.
    void Refresh();
    void Start();
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void OnValidate();
};
