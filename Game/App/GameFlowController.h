#pragma once
// The game-flow controller: carries the player from the lobby into a game server and its table
// scene and back. It listens to seven NetEvents slots (room logon failure and error, the room's
// users and their statuses, the logon end, room messages, score updates), keeps the game data's
// own seat, table users and directory in step, builds the room logon, picks the table scene of
// the game kind and owns the refused-logon, room-message and relief dialogs.
//
// User statuses that arrive while no table scene exists are held and raised again on
// OnUserStatusA, one per frame, once a table controller exists.
// Failures: an unknown user or a kind absent from the lists ends a handler without a message,
// except the room logon, which tells the player the room cannot be entered; other errors pass to
// the network manager's update.
// Threads: main thread; QueueLock guards PendingStatuses.
#include "Game/Content/ContentNames.h"
#include <mutex>

#include "Game/App/GameData.h"
#include "Platform/Corlib/System/StackQueue.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class NetManager;

class GameFlowController : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(GameFlowController, OlvexEngine::ScriptBehaviour)

public:
    using ServerList = sys::List<rt::Ref<GameServerEntry>>;

    int32_t EntryServerType;
    rt::Ref<GameServerEntry> SpecialServer;
    int64_t RequiredScore;
    rt::Ref<sys::Queue<rt::Ref<CMD_GR_UserStatus>>> PendingStatuses;
    // A match room's counters of the own user (its score block's first three): the sum of the
    // three, which the match server makes the match's rounds, and the first, the round being
    // played or played next.
    int32_t MatchRounds;
    int32_t MatchRound;

    static inline rt::Ref<GameFlowController> Instance;
    static inline std::recursive_mutex QueueLock;
    static rt::Ref<GameFlowController> get_Instance() { return Instance; }

    void ctor();
    void Awake();
    void Start();
    void Update();
    void OnDestroy();

    // The room logon for the kind, its version from the server list; null (and a log line) when
    // the list has no version for the kind.
    static rt::Ref<ByteArray> BuildRoomLogon(int32_t kindId);
    // Sends the kind's room logon on `net`. A kind without a version cannot be entered: the wait
    // closes, `net` is disconnected, kUnknownKindText says so, and false.
    static bool SendRoomLogon(rt::Ref<NetManager> net, int32_t kindId);
    static rt::Ref<ServerList> GetServerList(int32_t filter, int32_t kindId);
    bool CheckEntryScore(int64_t minimum);
    int32_t get_MatchRounds() { return MatchRounds; }
    int32_t get_MatchRound() { return MatchRound; }
    static bool LogNotice(rt::Ref<rt::String> text);

    // Listeners.
    void OnRoomLogonFailure(rt::Ref<ByteArray> payload);
    void OnUserStatus(rt::Ref<CMD_GR_UserStatus> status);
    void OnRoomUserInfo(rt::Ref<GamePlayer> player);
    void OnRoomLogonSuccess(rt::Ref<GamePlayer> player);
    void OnLogonError(rt::Ref<CMD_GR_LogonError> record);
    void OnRoomMessage(rt::Ref<CMD_GR_Message> record);
    void OnUserScore(rt::Ref<ByteArray> payload);
    void OnReliefInfo(rt::Ref<CMD_GP_LowPro_Info> record);
    void OnReliefResult(rt::Ref<CMD_GP_LowPro_Return> record);

    // Button actions (the clicked object is not used).
    void ClaimRelief(rt::Ref<rt::Object> clicked);
    void OpenConfiguredPanel(rt::Ref<rt::Object> clicked);
    void LeaveRoom(rt::Ref<rt::Object> clicked);
    void EnterSpecialServer(rt::Ref<rt::Object> clicked);
    static void ReturnToLobby(rt::Ref<rt::Object> clicked);
    static void LoadLobbyScene(rt::Ref<rt::Object> clicked);

    // The scene the game goes to, through the engine bridge. When the engine refuses it (a data
    // file of it missing or damaged), SayLoadFailed and false: the scene shown stays.
    static bool LoadScene(const char* scene);
    // A scene could not be loaded: nothing is waited for any more, the connection is closed (the
    // server's seat or logon leads nowhere) and the loading-failed box says so.
    static void SayLoadFailed();

    // Configuration texts.
    static inline const char* kLobbyScene = ContentNames::kLobbyScene;
    static inline const char* kLoadingScene = ContentNames::kLoadingScene;
    static inline const char* kTableScene10 = ContentNames::kTableSceneB;
    static inline const char* kTableScene301 = ContentNames::kTableSceneC;
    static inline const char* kTableScene333 = ContentNames::kTableSceneD;
    static inline const char* kMatchTableScene = ContentNames::kTableSceneA;
    static inline const char* kOverlayPanel = "Panels/KindPanel";
    static inline const char* kConfiguredPanel = "Panels/ShopPanel";
    static inline const char* kRoomListObject = ContentNames::kRoomListObject;
    static inline const char* kDialogTitle = "Notice";
    static inline const char* kScorePrefix = "This room needs a score of ";
    static inline const char* kScoreSuffix = ".";
    static inline const char* kReliefPrefix = "This room needs a score of ";
    static inline const char* kReliefOffer = ". Claim the relief funds?";
    static inline const char* kReliefNone = ". No relief funds are left today.";
    static inline const char* kReliefClaimed = "The relief funds were added to your score.";
    static inline const char* kLowScoreText = "Your score is low.";
    static inline const char* kNoSpecialServer = "That room is not open.";
    static inline const char* kUnknownKindText = "This room cannot be entered: its game is not in the server list.";
    static inline const char* kNoticePrefix = "notice: ";
    // A scene the game goes to that the engine could not load (a data file missing or damaged).
    static inline const char* kLoadFailedTitle = "Loading failed";
    static inline const char* kLoadFailedText =
        "The game could not load this screen: its data is missing or damaged. Please install the game again.";
    static inline const char* kLoadFailedCaption = "OK";

private:
    bool AnyTableController();
    void RebuildRoomUsers(uint16_t table, uint16_t chair);
    // Forgets the held-back statuses of one user, keeping the others' in their order.
    void DropHeldStatusesOf(uint32_t userId);
    // Goes to the table scene of the current game kind (the match table for 333/3001 when asked)
    // unless its controller already exists (the match table also then, with `evenIfLoaded`);
    // kind 1000 opens the overlay panel when `overlayFor1000`.
    void EnterTable(bool matchTable, bool evenIfLoaded, bool overlayFor1000);
    void GoToScene(const char* scene);
    void ReliefQuery();
};
