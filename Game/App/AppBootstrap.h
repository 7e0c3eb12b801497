#pragma once
// The first scene's start-up component (silent in the engine log: the start-up run logs nothing of
// the scripts unless something is wrong): starts the analytics session, collects the device facts,
// keeps the screen awake, runs at 30 frames a second, echoes every engine log entry, and watches
// the application's focus and pause notifications.
//
// The shell leaves with focus false, then pause true, and comes back with focus true, then pause
// false; the checks run on the focus notification of the return:
// - at a table (a table controller exists) after a pause: a lost connection or a pause of more
//   than 60 s shows the box and goes to the lobby through the loading scene;
// - in the lobby, when 2 hours or more passed since focus was lost (the whole time, days
//   included): reconnect, let the lobby reload its web data, ask for the game-server list.
// The first focus notification after start-up only ends the start-up state.
// Failures: a missing screen, table or network manager makes its step do nothing; the handlers
// never raise.
// Threads: main thread (engine messages and the log callback's main-thread chain).
#include "Game/Content/ContentNames.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class AppBootstrap : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AppBootstrap, OlvexEngine::ScriptBehaviour)

public:
    bool Paused;
    int64_t PausedAtMillis;
    int64_t FocusLostAtMillis;
    bool FirstFocusEvent;

    void ctor();
    void Awake();
    void Start();
    void OnFocusChanged(bool focused);
    void OnPauseChanged(bool paused);
    void OnApplicationQuit();
    void QuitGame(rt::Ref<rt::Object> clicked);
    static void OnLogMessage(rt::Ref<rt::String> text, rt::Ref<rt::String> stackTrace, int32_t kind);

    // Configuration.
    static inline const char* kAnalyticsKeySetting = "analytics_key";
    static inline const char* kAnalyticsChannelSetting = "analytics_channel";
    static inline const char* kAnalyticsKey = "olvex-client";
    static inline const char* kAnalyticsChannel = "loopback";
    static inline const char* kLogMarker = "----------------";
    static inline const char* kLogSeparator = " | ";
    static inline const char* kReturnTitle = "Notice";
    static inline const char* kReturnText = "You were away from the table too long. Back to the lobby.";
    static inline const char* kButtonCaption = "OK";
    static inline const char* kLobbyScene = ContentNames::kLobbyScene;
    static inline const char* kLoadingScene = ContentNames::kLoadingScene;
    static constexpr int32_t kSleepNever = -1;
    static constexpr int32_t kFrameRate = 30;
    static constexpr int64_t kTablePauseMillis = 60000;
    static constexpr int64_t kLobbyAbsenceMillis = 2 * 3600 * 1000;
};
