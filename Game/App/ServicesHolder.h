#pragma once
// The start-up scene's services object: the scene object that carries the start-up service
// components. It lives for the whole run: the first one to wake keeps its game object across
// scene loads, and a later one (the start-up scene loaded again) destroys its own game object, so
// the services and their components exist once. A destroyed holder counts as none.
//
// The run's setting "quit_after" (OLVEX_QUIT_AFTER), a positive number of seconds, has the first
// holder quit the game through the engine bridge that long after it woke, so a run started from
// a script ends as the game ends it; a value that is no positive number is logged as a warning and
// ignored.
// Threads: main thread (engine messages).
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class ServicesHolder : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ServicesHolder, OlvexEngine::ScriptBehaviour)

public:
    static inline rt::Ref<ServicesHolder> Instance;
    static rt::Ref<ServicesHolder> get_Instance() { return Instance; }

    static constexpr const char* kQuitAfterSetting = "quit_after";
    static constexpr const char* kQuitMethod = "QuitGame";
    static constexpr const char* kQuitLogText = "quitting as the quit_after setting asks";

    void Awake();
    // Quits through the engine bridge.
    void QuitGame();

private:
    void ScheduleQuit();
};
