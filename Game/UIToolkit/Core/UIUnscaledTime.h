#pragma once
// The toolkit's clock: the engine's unscaled time, so interface animation keeps running while the
// game is paused or slowed by its time scale. A component type only for its statics.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIUnscaledTime : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIUnscaledTime, OlvexEngine::ScriptBehaviour)
public:
    // Seconds since start, and the length of the last frame, both ignoring the time scale.
    static float GetTime();
    static float GetDeltaTime();
};
