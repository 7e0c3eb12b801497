#pragma once
// How the player reaches a room server. `RoomListPanel` lists one room entry (the services'
// `RoomEntryButton`, on the room list's server filter) per game-list entry of each selected game,
// in the selected order and then file order, leaving out entries with the second flag; a tap on
// one enters a random room of the game and opens its table list. `ServerListPanel` lists the
// room servers of game 3001 of one category (4 in room mode 4, else 16) as `ServerListItem`s; a
// tap connects to that server and logs on to its room. `PanelCloseButton` closes the panel it is
// on; `PopupOpenButton` opens a fixed popup.
// Failures: a game list that is missing, not JSON or not a JSON array lists nothing (and is
// logged); no server of the category says so; a connection not made in time (state 8) says so and
// hides the indicator.
// Threads: main thread only; on Android the list arrives in a later frame as a web result.

#include "Game/Content/ContentNames.h"
#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class GameServerEntry;
class NetManager;
class RoomButtonData;
class UILabel;

// Connects to the room server, keeps its address for a reconnect and sends the room logon of
// `gameId` (queued, so it goes out once connected); the room's sub-kind says whether the logon's
// answer asks for a seat (GameGlobals::SubTypeOneRoom).
void ConnectToRoom(rt::Ref<NetManager> net, rt::Ref<GameServerEntry> server, int32_t gameId);
// Sets the caption of a game item or room button to its game's name: the game list's name, else
// the name of the kind in the server's kind list, else the game id.
void ShowGameName(const rt::Ref<OlvexEngine::GameObject>& item, const rt::Ref<RoomButtonData>& entry);

class RoomListPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RoomListPanel, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int32_t kAndroid = 11;
    static constexpr int32_t kRoomListFilter = 3;
    static constexpr int32_t kEntryMode = 2;
    // What the log line of a game list that cannot be listed begins with.
    static inline const char* kGameListLog = "game list: ";
    rt::Ref<OlvexEngine::GameObject> grid;
    rt::Ref<WebResultHandler> webListener;

    void Start();
    void Build(rt::Ref<rt::String> text);
    // The game list's entries in file order (null when the text is not a JSON array of entries).
    static rt::Ref<rt::Array<rt::Ref<RoomButtonData>>> ParseGameList(rt::Ref<rt::String> text);
};

class ServerListPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ServerListPanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kItemPrefab = ContentNames::kServerItemPrefab;
    static inline const char* kBackdropPrefab = ContentNames::kServerBackdropPrefab;
    static inline const char* kNoServer = "No room of this kind is open now.";
    static constexpr int32_t kGameId = 3001;
    rt::Ref<OlvexEngine::GameObject> grid;

    void Start();
};

class ServerListItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ServerListItem, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kNoConnection = "The room could not be reached.";
    static constexpr int32_t kWaitSeconds = 10;
    rt::Ref<GameServerEntry> server;
    rt::Ref<UILabel> nameLabel;
    rt::Ref<ConnectionStateHandler> stateListener;

    void Start();
    void OnDestroy();
    void SetServer(rt::Ref<GameServerEntry> entry);
    void OnClick(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnConnectionState(int32_t code);
};

class PanelCloseButton : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PanelCloseButton, OlvexEngine::ScriptBehaviour)
public:
    void Start();
    void OnClick(rt::Ref<OlvexEngine::GameObject> clicked);
};

class PopupOpenButton : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PopupOpenButton, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kPopupPrefab = ContentNames::kServerListPrefab;
    rt::Ref<OlvexEngine::GameObject> button;
    static inline rt::Ref<PopupOpenButton> Instance;
    void Awake() { Instance = this; }
    void Start();
    void OnClick(rt::Ref<OlvexEngine::GameObject> clicked);
};
