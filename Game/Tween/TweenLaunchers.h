#pragma once
// Two components that each launch one fixed tween on their own object when the object is pressed
// (the engine's `OnMouseDown` message): `AxisNudgeLauncher` moves it 2 units along x, and
// `AxisTurnLauncher` turns it a quarter turn (90 degrees) about x, both relative, in the tween's
// default space (Self), after a short start delay. Each press launches one more tween; a running
// one is not checked for. Beside them `UrlButtonPanel`, an immediate-mode GUI component laying out
// two labels and a button that opens its fixed web address once per click.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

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

class UrlButtonPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UrlButtonPanel, OlvexEngine::ScriptBehaviour)
public:
    // The address the button opens (on the loopback web service: nothing leaves this machine).
    static constexpr const char* kAddress = "https://127.0.0.1:32280/";
    static constexpr const char* kTitle = "Olvex";
    static constexpr const char* kPrompt = "More on the web:";
    void OnGUI();
};
