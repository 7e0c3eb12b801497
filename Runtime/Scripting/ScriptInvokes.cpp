#include "Runtime/Scripting/ScriptInvokes.h"

#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptBehaviour.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kInvokeMode = kDelayedCallFixedStep | kDelayedCallUpdate; // 3

void FreeName(void* name)
{
    std::free(name);
}

bool SameName(void* stored, void* wanted)
{
    return std::strcmp(static_cast<const char*>(stored), static_cast<const char*>(wanted)) == 0;
}

ScriptBehaviourPropertyBinding* s_EnabledBinding = nullptr;
} // namespace

void CallInvokedMethod(Object* object, void* name)
{
    ScriptBehaviour* behaviour = static_cast<ScriptBehaviour*>(object);
    if (behaviour->HasInstance())
        behaviour->CallMethodByName(static_cast<const char*>(name));
}

void InvokeMethodLater(ScriptBehaviour& behaviour, rt::String* const* name, float delay, float repeatRate)
{
    if (repeatRate != 0.0f && !(repeatRate > 0.00001f))
        RaiseEngineException("Invoke repeat rate has to be larger than 0.00001F)");
    const std::string text = ManagedStringArg::ToStdString(name);
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr)
    {
        std::free(copy);
        return;
    }
    calls->Schedule(&CallInvokedMethod, behaviour.GetInstanceID(), copy, &FreeName, kInvokeMode, delay, repeatRate);
}

void CancelInvokeByName(ScriptBehaviour& behaviour, rt::String* const* name)
{
    const std::string text = ManagedStringArg::ToStdString(name);
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Cancel(behaviour.GetInstanceID(), &CallInvokedMethod, &SameName, const_cast<char*>(text.c_str()));
}

void CancelAllInvokes(ScriptBehaviour& behaviour)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->Cancel(behaviour.GetInstanceID(), &CallInvokedMethod, nullptr, nullptr);
}

bool IsInvokePending(ScriptBehaviour& behaviour, rt::String* const* name)
{
    const std::string text = ManagedStringArg::ToStdString(name);
    DelayedCallManager* calls = GetDelayedCallManager();
    return calls != nullptr &&
           calls->HasCall(behaviour.GetInstanceID(), &CallInvokedMethod, &SameName, const_cast<char*>(text.c_str()));
}

float ScriptBehaviourPropertyBinding::GetFloatValue(ScriptBehaviour& behaviour) const
{
    return behaviour.GetEnabled() ? 1.0f : 0.0f;
}

void ScriptBehaviourPropertyBinding::SetFloatValue(ScriptBehaviour& behaviour, float value) const
{
    behaviour.ApplyEnabled(value > 0.001f || value < -0.001f);
}

bool ScriptBehaviourPropertyBinding::GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve) const
{
    return attribute == "m_Enabled" && !isObjectReferenceCurve;
}

void RegisterScriptBehaviourEnabledBinding()
{
    if (s_EnabledBinding == nullptr)
        s_EnabledBinding = new ScriptBehaviourPropertyBinding();
}

void UnregisterScriptBehaviourEnabledBinding()
{
    delete s_EnabledBinding;
    s_EnabledBinding = nullptr;
}

const ScriptBehaviourPropertyBinding* ScriptBehaviourEnabledBinding()
{
    return s_EnabledBinding;
}
