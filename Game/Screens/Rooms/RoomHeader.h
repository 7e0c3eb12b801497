#pragma once
// The bar of a room scene (`RoomHeaderBar`): the notice, the number of known players, a leave
// button, and one leave question 60 s after it starts (not when it is gone by then). While a
// live bar exists the network manager's heartbeat runs in the lobby-like scenes (the screen
// bridge reports it as the second screen). `RoomModeButton`, a lobby button, stores its room
// mode: mode 4 shows main view 4, any other mode joins a random category-16 room of game 3001.
// Failures: no such room hides the waiting indicator and says so; a score too low for the room
// is the game-flow controller's to answer.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UILabel;

class RoomHeaderBar : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RoomHeaderBar, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static inline const char* kTitle = "Notice";
    static inline const char* kLeaveQuestion = "Leave this room?";
    static inline const char* kTimeoutQuestion = "You have been here a while. Leave this room?";
    static inline const char* kReadyTimeoutText = "You did not get ready in time and have left the table.";
    static constexpr float kPromptSeconds = 60.0f;

    rt::Ref<GameObject> leaveButton;
    rt::Ref<UILabel> noticeLabel;
    rt::Ref<UILabel> countLabel;

    static inline rt::Ref<RoomHeaderBar> Instance;
    static rt::Ref<RoomHeaderBar> get_Instance();
    void Awake();
    void Start();
    void Update();
    void OnLeaveClick(rt::Ref<GameObject> clicked);
    void OnTimeout();
    void Leave(rt::Ref<GameObject> clicked);
};

class RoomModeButton : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RoomModeButton, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kTitle = "Notice";
    static inline const char* kNoRoom = "No match room is open now.";
    static constexpr int32_t kGameId = 3001;
    static constexpr int32_t kWaitSeconds = 10;
    int32_t mode;

    void Start();
    void OnClick(rt::Ref<OlvexEngine::GameObject> clicked);
    void QuickJoin();
};
