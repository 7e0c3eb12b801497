#pragma once
// The room chat (`RoomChatPanel`): the lines of the room and the names of its known players.
// A typed line shows at once and goes to the room when connected (only shown otherwise); other
// players' lines arrive as chat records (the own ones were shown when sent; a sender the player
// directory does not know is dropped). A user status 0 lists the directory's players again.
// Closing the panel ends the room connection.
// Threads: main thread only.

#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIInput;
class UIScrollingTextList;

class RoomChatPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RoomChatPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static inline const char* kOpen = "[";
    static inline const char* kClose = "]";
    static inline const char* kOwnSeparator = " (me): ";
    static inline const char* kOtherSeparator = ": ";
    // Markup the list would read as colour: typed text shows it as typed.
    static inline const char* kReplaced = "[";
    static inline const char* kReplacement = "(";

    rt::Ref<UIScrollingTextList> chatList;
    rt::Ref<UIScrollingTextList> playerList;
    rt::Ref<UIInput> input;
    rt::Ref<GameObject> sendButton;
    rt::Ref<GameObject> closeButton;
    rt::Ref<UserChatHandler> chatListener;
    rt::Ref<SelfPlayerHandler> playerListener;
    rt::Ref<UserStatusHandler> statusListener;

    void Awake();
    void Start();
    void OnDestroy();
    void Send(rt::Ref<GameObject> clicked);
    void Close(rt::Ref<GameObject> clicked);
    void OnUserChat(rt::Ref<CMD_GR_UserChat> record);
    void OnSelfPlayer(rt::Ref<GamePlayer> player);
    void OnUserStatus(rt::Ref<CMD_GR_UserStatus> record);
    static std::string Line(const std::string& name, const char* separator, const std::string& message);
};
