#pragma once
// The start-up frame's status line: the label under the progress bar that says what the start-up
// is doing. The login button's click asks it to show that a login was asked for (the login itself
// is the login panel's work; until a panel handles the button, this line is all a click changes).
// A status without its label does nothing.
// Threads: main thread (engine and event-system messages).
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/EngineObjects.h"

class StartupStatus : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(StartupStatus, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<UILabel> statusLabel;
    // What ShowLoginRequested shows.
    rt::Ref<rt::String> loginRequestedText;

    void ShowLoginRequested();
};
