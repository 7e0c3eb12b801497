#pragma once
// Two components that each launch one fixed tween on their own object when the object is pressed
// (the engine's `OnMouseDown` message): `AxisNudgeLauncher` moves it 2 units along x, and
// `AxisTurnLauncher` turns it a quarter turn (90 degrees) about x, both relative, in the tween's
// default space (Self), after a short start delay. Each press launches one more tween; a running
// one is not checked for.
// Threads: main thread only.

#include "Runtime/EngineAPI/EngineObjects.h"

class AxisNudgeLauncher : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AxisNudgeLauncher, OlvexEngine::ScriptBehaviour)
public:
    void OnMouseDown();
};

class AxisTurnLauncher : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AxisTurnLauncher, OlvexEngine::ScriptBehaviour)
public:
    void OnMouseDown();
};
