#pragma once
// Fixtures of the scripting tests: the engine start-up the bridge relies on (object model, class
// registry, message registry, runtime), stand-ins for the engine's managed base classes, a
// scripting manager installed for a test's scope, and a log that records every reported entry.

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingManagers.h"

#include <string>
#include <vector>

// Once per process.
void EnsureScriptingEngine();

// The engine's managed bases as scripts see them, where the managed API has none yet (Component,
// Behaviour, ScriptBehaviour, ScriptableObject, RenderTexture and the yield instructions are its own).
namespace TestEngine
{
class StateMachineBehaviour : public OlvexEngine::ScriptableObject
{
    OLX_CLASS(StateMachineBehaviour, OlvexEngine::ScriptableObject)
};
} // namespace TestEngine

class GameObject;
class ScriptBehaviour;

// Destroys every object of the list that is still loaded (a test's clean-up).
void DestroyLoadedObjects(const std::vector<InstanceID>& ids);

// A script behaviour of the managed class added to the game object (its life cycle starts as
// the game object's state says); disabled first when asked.
ScriptBehaviour* AddScriptBehaviour(GameObject& go, ScriptClass klass, bool enabled = true);

// The delayed calls' clocks, advanced by the test.
class DelayedCallTestClock final : public DelayedCallTimeSource
{
public:
    double GetFixedStepTime() const override { return time; }
    double GetFrameTime() const override { return time; }
    double GetCurrentTime() const override { return time; }
    int32_t GetFrameCount() const override { return frame; }
    double time = 0.0;
    int32_t frame = 0;
};

// A ScriptAssemblyManager in slot 5 for the scope, its images opened from the names.
class ScopedScriptingManager
{
public:
    explicit ScopedScriptingManager(std::vector<std::string> names = {"OlvexEngine.dll", "Assembly - Game.dll"});
    ~ScopedScriptingManager();
    ScriptAssemblyManager* operator->() const { return m_Manager; }
    ScriptAssemblyManager& get() const { return *m_Manager; }

private:
    ScriptAssemblyManager* m_Manager;
};

// Every ReportLogEntry / WriteLogEntry of the scope, with its mode flags and instance id; the
// console stays silent. A nested log takes the entries until it ends.
struct LoggedEntry
{
    std::string message;
    std::string file;
    int line;
    int modeFlags;
    int instanceId;
};
class EntryLog
{
public:
    EntryLog();
    ~EntryLog();
    std::vector<LoggedEntry> entries;
    // Entries whose message contains the text.
    int Count(const std::string& text) const;

private:
    EntryLog* m_Previous;
};

