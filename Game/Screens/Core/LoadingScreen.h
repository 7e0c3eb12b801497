#pragma once
// SceneLoadingScreen: the loading scene's behaviour. It loads the scene GameGlobals::NextSceneName
// names in the background and shows the load's progress as its bar's width (progress x 300,
// truncated). A load not done 10 s after the screen started disconnects and says so, and 3 s
// later the scene GameGlobals::FallbackSceneName names is loaded (the background load goes on and
// may still finish first). A scene the engine refuses (its data missing or damaged) gets the game
// flow's loading-failed box at once (GameFlowController::SayLoadFailed), and the fallback 3 s later. Leaving for any scene but the login's fallback removes the auto-logon
// marker. A missing next-scene name loads the fallback scene at once; a missing fallback name
// falls back to the login scene.
// GrowingBarPanel: a bar that grows 2 units a frame up to 301 or 302 and closes the panel
// container 10 s after it started.
// Threads: main thread (engine messages).
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"

class SceneLoadingScreen : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SceneLoadingScreen, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::GameObject> progressBar;
    rt::Ref<OlvexEngine::AsyncOperation> loadingOperation;
    rt::Ref<UIWidgetBase> barWidget;
    // The engine refused the next scene: the loading-failed box is up and the timeout says nothing.
    bool loadFailed;

    void Start();
    void Update();
    rt::Enumerator LoadRoutine(rt::Ref<rt::String> sceneName);
    void OnLoadTimeout();
    void LoadFallbackScene();

    // The bar's width for a load's progress (0 to 1).
    static int32_t BarWidth(float progress);

    static constexpr float kBarFullWidth = 300.0f;
    static constexpr float kTimeoutSeconds = 10.0f;
    static constexpr float kFallbackDelaySeconds = 3.0f;
    static inline const char* kTimeoutTitle = "Loading";
    static inline const char* kTimeoutText = "Loading took too long. The connection was closed; back to the login.";
    static inline const char* kTimeoutCaption = "OK";
};

class GrowingBarPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(GrowingBarPanel, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::GameObject> target;
    rt::Ref<UIWidgetBase> barWidget;

    void Start();
    void Update();
    void CloseContainer();

    static constexpr int32_t kStopWidth = 300;
    static constexpr int32_t kGrowth = 2;
    static constexpr float kCloseSeconds = 10.0f;
};
