#pragma once
// The table list of a room (a popup of the lobby scene). `LobbyController` builds one `TableSlot`
// per table from the room's table info, counts the seated players of each from the player
// directory, and lists the tables that have players as `TableItemView` items of its grid; table
// and user statuses keep them current. A tap on an item takes its free chair (a locked table asks
// for the password first, a full one says so); the search finds a table by its shown number; the
// private-table button opens the password panel that creates a private table.
//
// The tables exist only after the first table info; statuses before it change nothing. A table
// number or chair outside the built tables or the eight chairs changes no slot. Closing the list
// ends the room connection unless the player took a seat from it (`keepConnection`).
// Failures: messages go to a box; a missing panel manager raises NullReferenceException.
// Threads: main thread only.

#include "Game/Content/ContentNames.h"
#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class UIInput;
class UILabel;

class TableSlot : public rt::Object
{
    OLX_CLASS(TableSlot, rt::Object)
public:
    static constexpr int32_t kChairs = 8;
    int32_t gameId;
    int32_t lockFlag;
    int32_t playFlag;
    int32_t seatedCount;
    int32_t freeChair;  // -1: none
    int32_t tableNumber;  // 0-based; shown as number + 1
    rt::Ref<rt::Array<int32_t>> chairs;  // 1 = taken

    void ctor();
    // Game 10 seats eight, the others three.
    bool IsFull() const { return seatedCount >= (gameId == 10 ? 8 : 3); }
};

class LobbyController : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(LobbyController, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static constexpr int32_t kMaxTables = 512;
    static inline const char* kPrefab = ContentNames::kTableListPrefab;
    static inline const char* kItemPrefab = ContentNames::kTableItemPrefab;
    static inline const char* kSearchItemPrefab = ContentNames::kSearchItemPrefab;
    static inline const char* kPrivatePanelPrefab = ContentNames::kPrivateTablePrefab;
    static inline const char* kNotConnected = "You are not connected to the room.";
    static inline const char* kAskNumber = "Enter a table number.";
    static inline const char* kNotFound = "No players sit at that table.";
    static inline const char* kNoFreeTable = "Every table is in use.";
    static inline const char* kCaption = "OK";

    int32_t gameId;
    int32_t keepConnection;
    int32_t tableCount;
    rt::Ref<rt::Array<rt::Ref<TableSlot>>> tables;
    rt::Ref<GameObject> grid;
    rt::Ref<UIInput> searchInput;
    rt::Ref<GameObject> searchButton;
    rt::Ref<GameObject> privateButton;
    rt::Ref<GameObject> otherButton;
    rt::Ref<TableInfoHandler> infoListener;
    rt::Ref<TableStatusHandler> statusListener;
    rt::Ref<UserStatusHandler> userListener;

    static inline rt::Ref<LobbyController> Instance;
    static rt::Ref<LobbyController> get_Instance();

    void Awake();
    void Start();
    void OnDestroy();
    void SetGameId(int32_t id) { gameId = id; }
    void OnTableInfo(rt::Ref<CMD_GR_TableInfo> info);
    void OnTableStatus(rt::Ref<CMD_GR_TableStatus> status);
    void OnUserStatus(rt::Ref<CMD_GR_UserStatus> status);
    void Recount();
    void RebuildGrid();
    void RepositionGrid();
    void Search(rt::Ref<GameObject> clicked);
    void OpenPrivatePanel(rt::Ref<GameObject> clicked);
    void NoAction(rt::Ref<GameObject>) {}
    void CreatePrivateTable(rt::Ref<rt::String> password);
    // The slot of a table number, or null outside the built tables.
    rt::Ref<TableSlot> SlotOf(int32_t table);

private:
    class TableItemView* AddItem(const char* prefab, rt::Ref<TableSlot> slot);
    void ClosedMessage();
};

class TableItemView : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TableItemView, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kSeatedSuffix = "/3";
    static inline const char* kSeatedSuffixEight = "/8";
    static inline const char* kLockSprite = "lock";
    static inline const char* kFull = "This table is full.";
    static inline const char* kPasswordPanelPrefab = ContentNames::kTablePasswordPrefab;
    static const char* GameName(int32_t gameId);

    rt::Ref<TableSlot> slot;
    rt::Ref<UILabel> numberLabel;
    rt::Ref<UILabel> seatedLabel;
    rt::Ref<UILabel> nameLabel;
    rt::Ref<OlvexEngine::GameObject> lockPicture;

    static inline rt::Ref<TableItemView> LastWoken;
    void Awake();
    void Start();
    void Render(rt::Ref<TableSlot> shown);
    void OnClick(rt::Ref<OlvexEngine::GameObject> clicked);
};

// The seat request of a table list: table, chair and a password (empty for none), sent trimmed
// to its password.
void SendTableSeatRequest(int32_t table, int32_t chair, rt::Ref<rt::String> password);
