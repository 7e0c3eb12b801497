#pragma once
// The start-up scene's services object: the scene object that carries the start-up service
// components. It lives for the whole run: the first one to wake keeps its game object across
// scene loads, and a later one (the start-up scene loaded again) destroys its own game object, so
// the services and their components exist once. A destroyed holder counts as none.
// Threads: main thread (engine messages).
#include "Runtime/EngineAPI/EngineObjects.h"

class ServicesHolder : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ServicesHolder, OlvexEngine::ScriptBehaviour)

public:
    static inline rt::Ref<ServicesHolder> Instance;
    static rt::Ref<ServicesHolder> get_Instance() { return Instance; }

    void Awake();
};
