#pragma once
// What the script API calls to create game objects and to add components by managed type, and
// the remaining-time estimate of the platform's web requests.
//
// A managed type names either a script (a class derived from the scripting layer's behaviour
// base class) or an engine class of the same name. The scripting layer is reached through
// ScriptingClassServices, which it installs when it starts; script classes are the runtime's
// class records.
// Threads: main thread.
// Failures: a type that is neither a script nor a registered engine class is warned about and
// gives null; a refused add logs the reason with the game object's id and gives null.

#include "Runtime/Objects/GameObjects/GameObject.h"

#include <cstdint>

namespace rt
{
struct ClassRecord;
class Type;
} // namespace rt

// The scripting manager's part of adding a script component.
struct ScriptingClassServices
{
    // The base class every script behaviour derives from.
    const rt::ClassRecord* scriptBehaviourBaseClass = nullptr;
    // The script asset of a class from the class-to-script table, or null.
    Object* (*findScriptByClass)(const rt::ClassRecord* klass) = nullptr;
    // A new runtime script asset bound to the class.
    Object* (*createForClass)(const rt::ClassRecord* klass) = nullptr;
    // The managed wrapper of an engine object, created when it has none.
    OlvexEngine::Object* (*managedWrapperOf)(Object* object) = nullptr;
};

// Null uninstalls; the services are copied.
void SetScriptingClassServices(const ScriptingClassServices* services);

// A game object named by the text ("New Game Object" for null) with a Transform.
GameObject& CreateGameObjectFromScript(const char* name);
// The new component's managed wrapper, or null.
OlvexEngine::Object* AddComponentFromScript(GameObject& go, rt::Type* type);

// Seconds left at the current rate; the elapsed time counts as at least 0.1 s. Nothing left
// gives 0, nothing received yet an infinite estimate.
double EstimateRemainingSeconds(int32_t received, int32_t expected, double startTime);
double EstimateRemainingSeconds(int32_t received, int32_t expected, double startTime, double now);
// The platform clock the start times are taken from, in seconds.
double PlatformClockSeconds();
