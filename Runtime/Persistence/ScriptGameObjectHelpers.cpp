/*
 * Creates game objects, adds components by managed type and estimates remaining time. An add
 * resolves the managed type to a class record, then splits: subclasses of the installed behaviour
 * base go through the script services, other classes are matched by name to an engine class id.
 * Both paths end in one AddComponent call whose result becomes a managed wrapper or a logged
 * error. The paths share one service table, so script types are recognised only after it is
 * installed.
 */
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"

#include "Platform/Ravlet/Class.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Services/Logging/Logging.h"
#include "Services/Platform/Platform.h"
#include "Services/Threads/Threads.h"

#include <algorithm>
#include <limits>
#include <string>

namespace
{
// Entries may be null one by one, so each is tested before use.
ScriptingClassServices s_Services;

// Warnings of the script API carry this mode bit.
constexpr int kLogModeScriptingWarning = 0x200;

OlvexEngine::Object* WrapperOf(Component& component)
{
    if (s_Services.managedWrapperOf != nullptr)
        return s_Services.managedWrapperOf(&component);
    return component.GetManagedWrapper();
}

// The script asset of a behaviour class, made when the scripting manager has none.
void EnsureScriptForClass(const rt::ClassRecord* klass)
{
    Object* script = s_Services.findScriptByClass != nullptr ? s_Services.findScriptByClass(klass) : nullptr;
    if (script == nullptr && s_Services.createForClass != nullptr)
        s_Services.createForClass(klass);
}
} // namespace

void SetScriptingClassServices(const ScriptingClassServices* services)
{
    s_Services = services != nullptr ? *services : ScriptingClassServices();
}

GameObject& CreateGameObjectFromScript(const char* name)
{
    return CreateGameObjectWithComponents(name != nullptr ? name : "New Game Object", "Transform", nullptr);
}

OlvexEngine::Object* AddComponentFromScript(GameObject& go, rt::Type* type)
{
    const rt::ClassRecord* klass = rt::ClassFromTypeObject(type);
    if (klass == nullptr)
    {
        ReportLogEntry("AddComponent asking for invalid type", 0, __FILE__, __LINE__, kLogModeScriptingWarning, 0, 0);
        return nullptr;
    }
    // Taken before the add, while the reference is still valid; afterwards only this id is used.
    const InstanceID goID = go.GetInstanceID();
    std::string error;
    Component* component = nullptr;
    // With no base class installed, even a script type takes the engine-class path and is looked
    // up by name.
    if (s_Services.scriptBehaviourBaseClass != nullptr && klass->IsSubclassOf(s_Services.scriptBehaviourBaseClass))
    {
        EnsureScriptForClass(klass);
        ScriptClassPtr scriptClass = reinterpret_cast<ScriptClassPtr>(const_cast<rt::ClassRecord*>(klass));
        component = AddComponent(go, kClassID_ScriptBehaviour, scriptClass, &error);
    }
    else
    {
        const int classID = GetClassIDOfName(klass->Name());
        if (classID < 0)
        {
            OLVEX_WARNING("AddComponent asking for \"%s\" which is not a Olvex engine type.", klass->Name());
            return nullptr;
        }
        component = AddComponent(go, classID, nullptr, &error);
    }
    if (component != nullptr)
        return WrapperOf(*component);
    // Adding may run script code that destroys the game object.
    const InstanceID reportID = FindLoadedObject(goID) != nullptr ? goID : 0;
    ReportLogEntry(error.c_str(), 0, __FILE__, __LINE__, kLogModeLog, reportID, 0);
    return nullptr;
}

// With 300 of 1000 received, start 10 and now 13, the rate is 100 per second and the 700 left take
// 7 seconds.
double EstimateRemainingSeconds(int32_t received, int32_t expected, double startTime, double now)
{
    // The floor also covers a clock reading earlier than the start, so the division below never
    // sees zero or a negative time.
    const double elapsed = std::max(now - startTime, 0.1);
    // Widening before subtracting avoids 32-bit overflow; receiving more than expected counts as
    // nothing left.
    const double remaining = std::max(static_cast<double>(expected) - static_cast<double>(received), 0.0);
    // Nothing left takes no time, even before the first byte (0 / 0 would give no number).
    if (remaining == 0.0)
        return 0.0;
    const double rate = static_cast<double>(received) / elapsed;
    if (rate <= 0.0)
        return std::numeric_limits<double>::infinity();
    return remaining / rate;
}

double EstimateRemainingSeconds(int32_t received, int32_t expected, double startTime)
{
    return EstimateRemainingSeconds(received, expected, startTime, PlatformClockSeconds());
}

double PlatformClockSeconds()
{
    return static_cast<double>(TicksToNanoseconds(PlatformAbsoluteTicks())) * 1e-9;
}
