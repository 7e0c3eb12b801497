#pragma once
// The start-up screen: waits for the start-up services one after the other (a component on the
// services object each; step 5 also for the client address, step 7 runs the login panel's version
// check), names on its status label the step it waits for and grows its bar 10 units a frame
// toward the share of finished steps. If the steps have not all finished 60 s after it started,
// it opens the failure panel naming the step it was waiting for; once all ten are done and the bar
// has grown full the screen hides itself (its bar and status would stay under the login) and the
// timeout does nothing.
// StartupFailurePanel: that panel; its quit button quits the game.
// Threads: main thread (engine messages).
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Corlib/System/List.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class StartupCheckScreen : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(StartupCheckScreen, OlvexEngine::ScriptBehaviour)

public:
    static constexpr int32_t kSteps = 10;

    rt::Ref<OlvexEngine::GameObject> servicesObject;
    rt::Ref<OlvexEngine::GameObject> barObject;
    rt::Ref<OlvexEngine::GameObject> statusLabelObject;
    rt::Ref<OlvexEngine::GameObject> contentObject;
    rt::Ref<UIWidgetBase> barWidget;
    int32_t fullWidth;
    int32_t stepCount;
    int32_t targetWidth;
    int32_t finishedSteps;
    rt::Ref<rt::String> currentStepText;
    rt::Ref<sys::List<bool>> doneFlags;

    static inline rt::Ref<StartupCheckScreen> Instance;
    static rt::Ref<StartupCheckScreen> get_Instance();

    void ctor();
    void Awake();
    void RegisterInstance();
    void Start();
    void Update();
    void AdvanceProgress();
    void OnTimeout();

    // The service class each step waits for (step 7 waits for none); the start-up scene's
    // services object carries them.
    using ServiceType = rt::Ref<rt::Type> (*)();
    static ServiceType StepServices[kSteps];

    static inline const char* kStatusTexts[kSteps] = {
        "Starting the game...",      "Preparing the screen...", "Loading the game data...",
        "Connecting...",             "Finding the network...",  "Connecting...",
        "Checking the version...",   "Connecting...",           "Loading the pictures...",
        "Loading the game data..."};
    static inline const char* kStepTexts[kSteps] = {
        "Step 1: the game services", "Step 2: the start-up",     "Step 3: the network",
        "Step 4: the game data",     "Step 5: the web service",  "Step 6: the game flow",
        "Step 7: the version check", "Step 8: the connection",   "Step 9: the pictures",
        "Step 10: the sounds"};
    static inline const char* kAddressStatusText = "Finding the client address...";
    static inline const char* kAddressStepText = "Step 5: the client address";
    static inline const char* kTimeoutMethod = "OnTimeout";
    static constexpr float kTimeoutSeconds = 60.0f;
    static constexpr int32_t kGrowthPerFrame = 10;

private:
    bool RunStep(int32_t index);
    bool StepCondition(int32_t index);
    void ShowStatus(const char* status, const char* step);
};

class StartupFailurePanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(StartupFailurePanel, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::GameObject> quitButton;
    rt::Ref<OlvexEngine::GameObject> stepLabelObject;

    static inline rt::Ref<StartupFailurePanel> Instance;
    static rt::Ref<StartupFailurePanel> get_Instance();

    void Awake();
    void Start();
    void SetStepText(rt::Ref<rt::String> text);
    void OnQuit(rt::Ref<OlvexEngine::GameObject> clicked);

    static inline const char* kQuitLogText = "start-up failed: quitting";
};
