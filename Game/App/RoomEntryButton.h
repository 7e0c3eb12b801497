#pragma once
// The script component on each room button of the lobby. A tap on an ordinary room (entry mode 2)
// picks a random game server of the room's kind among those its server filter selects, checks the
// player's score against that server's minimum, connects to it and sends the room logon; the rest
// of the entry (seat, table scene) is the game-flow controller's. Buttons of the other mode (4)
// switch the lobby to another page. The button also shows its room's icon and badge.
//
// A button enters at most one room until its scene loads again (Clicked). Its connection-state
// listener lives from the tap until the first state report, the room logon's end, or the button's
// destruction, whichever comes first: a connection lost later at the table is not the entry's.
// Failures: no server for the filter shows the no-server box; a failed connect shows the
// connect-failure box (code 1 or 11) or disconnects and shows the second box (code 8).
// Threads: main thread.
#include "Game/Content/ContentNames.h"
#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

// The room a button stands for (set on the scene object).
class RoomButtonData : public rt::Object
{
    OLX_CLASS(RoomButtonData, rt::Object)

public:
    rt::Ref<rt::String> IconName;
    rt::Ref<rt::String> BadgeName;
    // The game's name from the game list (empty when the list names none).
    rt::Ref<rt::String> GameName;
    int32_t KindId;
    bool OpensPageThree;
    bool OpensMatchPage;
};

class RoomEntryButton : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RoomEntryButton, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<RoomButtonData> Room;
    rt::Ref<OlvexEngine::GameObject> IconSprite;
    rt::Ref<OlvexEngine::GameObject> BadgeSprite;
    bool Clicked;
    int32_t EntryMode;
    // Which servers of the kind it enters: 0 (category 2, sub-kind 0) for the lobby's room
    // buttons, 3 (category 2, sub-kind 1) for the room list's, whose tap also opens the room's
    // table list (the screens' OpenTableList) before it connects.
    int32_t ServerFilter;
    static constexpr int32_t kTableListFilter = 3;
    // A lobby game list's item: an ordinary-mode tap enters a room of its filter as any room
    // button does; a game with none of those but rooms that seat from their table list gets
    // selected and the room scene opens, whose room list enters those rooms.
    bool OpensRoomScene;
    rt::Ref<ConnectionStateHandler> StateListener;
    rt::Ref<PlayerInfoHandler> LogonListener;

    void ctor();
    // The game the button enters (its room's kind).
    void set_GameId(int32_t gameId);
    int32_t get_GameId() { return Room ? Room->KindId : 0; }
    void Start();
    void OnDestroy();
    void Setup();
    void OnClick(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnConnectionState(int32_t code);
    void OnRoomLogon(rt::Ref<GamePlayer> player);

    // Configuration texts.
    static inline const char* kTitle = "Notice";
    static inline const char* kNoServerText = "No room of this game is open now.";
    static inline const char* kConnectFailedText = "The room could not be reached.";
    static inline const char* kNoConnectionText = "The connection to the room failed.";
    static inline const char* kButtonCaption = "OK";
    static constexpr float kWaitingSeconds = 30.0f;
    static constexpr int32_t kOrdinaryMode = 2;

private:
    void StopListening();
};
