#pragma once
// Delayed script invokes (Invoke, InvokeRepeating, CancelInvoke, IsInvoking) on the delayed-call
// manager, and the binding through which animation drives a script behaviour's enabled flag.
//
// A pending invoke is one delayed call (mode 3) bound to the behaviour's instance id whose user
// data is the method name, a NUL-terminated C-heap copy freed by the call's cleanup.
// Threads: main thread.
// Failures: a repeat rate that is neither 0 nor above 0.00001 raises the engine exception
// "Invoke repeat rate has to be larger than 0.00001F)" to the calling script; nothing is scheduled.

#include "Runtime/Scripting/ScriptApi.h"

#include <string>

class ScriptBehaviour;

void InvokeMethodLater(ScriptBehaviour& behaviour, rt::String* const* name, float delay, float repeatRate);
void CancelInvokeByName(ScriptBehaviour& behaviour, rt::String* const* name);
void CancelAllInvokes(ScriptBehaviour& behaviour);
bool IsInvokePending(ScriptBehaviour& behaviour, rt::String* const* name);
// The delayed call's callback: a parameterless method of that name, when an instance exists.
void CallInvokedMethod(Object* behaviour, void* name);

// The "m_Enabled" curve of a script behaviour. The animation area registers it for class 114 with
// binding kind 24 once its binding registry exists.
class ScriptBehaviourPropertyBinding
{
public:
    static constexpr int kValueTypeCode = 100001;
    static constexpr int kBindingKind = 24;

    float GetFloatValue(ScriptBehaviour& behaviour) const;
    // Values within 0.001 of zero disable; anything else enables.
    void SetFloatValue(ScriptBehaviour& behaviour, float value) const;
    bool GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve) const;
    int ValueTypeCode() const { return kValueTypeCode; }
};

// The one binding of the running engine (null before registration and after shutdown).
void RegisterScriptBehaviourEnabledBinding();
void UnregisterScriptBehaviourEnabledBinding();
const ScriptBehaviourPropertyBinding* ScriptBehaviourEnabledBinding();
