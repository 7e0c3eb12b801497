/*
 * Keeps a room's tables as slots and shows the occupied ones as items in a grid. Table info
 * creates the slots, Recount derives seats from the player list in GameData, and user-status
 * messages recount and redraw the items concerned. Items hold the same slot objects as the
 * controller, so a changed lock flag counts at the next tap. Taps, searches and private tables
 * lead to a seat request, a password panel or a message. SetGameId has to come before the table
 * info, because the slots copy the game id.
 */
#include "Game/Screens/Rooms/TableList.h"

#include "Game/App/GameData.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/RoomRecords.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Rooms/RoomsBridge.h"
#include "Game/Screens/Rooms/TablePasswords.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"

#include <string>

namespace
{
// Raises instead of returning null, so callers use the result unchecked. Call it only where a live
// panel manager is certain.
rt::Ref<PanelManager> TableListPanels()
{
    rt::Ref<PanelManager> panels = PanelManager::get_Instance();
    if (!Alive(panels.get()))
        rt::ThrowNullReference();
    return panels;
}

void TableListMessage(const char* text)
{
    TableListPanels()->ShowMessageBox(nullptr, ScreenText(text), true, ScreenText(LobbyController::kCaption), nullptr);
}

bool TableListConnected()
{
    rt::Ref<NetManager> net = NetManager::get_Instance();
    return net && net->IsConnected();
}

// Empties the list of room users before a seat is asked for, so entries from an earlier table do
// not carry over.
void ClearRoomUsers()
{
    GameData* data = GameData::get_Instance().get();
    if (data && data->RoomUsers)
        data->RoomUsers->Clear();
}
} // namespace

// Both numbers are cut to 16 bits, so pass a real table and chair: a free chair of -1, which means
// none, would go out as 65535. A null password is sent as empty text. Without a network manager
// the request is dropped silently.
void SendTableSeatRequest(int32_t table, int32_t chair, rt::Ref<rt::String> password)
{
    rt::Ref<SeatRequestRecord> record = rt::New<SeatRequestRecord>();
    record->TableId = uint16_t(table);
    record->ChairId = uint16_t(chair);
    record->SetPassword(password ? password : ScreenText(""));
    rt::Ref<ByteArray> bytes = record->SerializeSent();
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->Send(202, 101, bytes, true);
}

// ---- [Slot] ----

OLX_REGISTER(TableSlot, "", rt::kGameImageName)
{
    c.ctor(&TableSlot::ctor);
}

void TableSlot::ctor()
{
    // -1 stands for no free chair. In the chairs array 0 is free and 1 is taken; Recount rewrites
    // both.
    freeChair = -1;
    chairs = rt::NewArray<int32_t>(kChairs);
}

// ---- [Controller] ----

OLX_REGISTER(LobbyController, "", rt::kGameImageName)
{
    c.field("grid", &LobbyController::grid, rt::Public);
    c.field("searchInput", &LobbyController::searchInput, rt::Public);
    c.field("searchButton", &LobbyController::searchButton, rt::Public);
    c.field("privateButton", &LobbyController::privateButton, rt::Public);
    c.field("otherButton", &LobbyController::otherButton, rt::Public);
    c.method("Awake", &LobbyController::Awake);
    c.method("Start", &LobbyController::Start);
    c.method("OnDestroy", &LobbyController::OnDestroy);
}

// Gives null once the controller has been destroyed, even if the static reference still holds it,
// so callers need only a null test.
rt::Ref<LobbyController> LobbyController::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void LobbyController::Awake()
{
    // The first live controller stays the instance; a second one does not replace it.
    if (!Alive(Instance.get()))
        Instance = this;
    InstallRoomsBridge();
    // The handlers are kept in fields because OnDestroy must remove the very same objects.
    // Registering in Awake instead of Start lets the list take table messages that arrive before
    // its first frame.
    infoListener = rt::Bind(this, &LobbyController::OnTableInfo);
    statusListener = rt::Bind(this, &LobbyController::OnTableStatus);
    userListener = rt::Bind(this, &LobbyController::OnUserStatus);
    NetEvents::AddTableInfo(infoListener.get());
    NetEvents::AddTableStatus(statusListener.get());
    NetEvents::AddUserStatusB(userListener.get());
}

void LobbyController::Start()
{
    if (Alive(searchButton.get()))
        UIInputHook::GetOrAdd(searchButton)->clickHandler = rt::Bind(this, &LobbyController::Search);
    if (Alive(privateButton.get()))
        UIInputHook::GetOrAdd(privateButton)->clickHandler = rt::Bind(this, &LobbyController::OpenPrivatePanel);
    if (Alive(otherButton.get()))
        UIInputHook::GetOrAdd(otherButton)->clickHandler = rt::Bind(this, &LobbyController::NoAction);
    // The list starts out owning the connection; SetLobbySeatedFlag has to change this after Start
    // if the connection should outlive the list.
    keepConnection = 0;
}

void LobbyController::OnDestroy()
{
    // Closing the list normally means leaving the room, so the connection is dropped. A nonzero
    // flag, set through the screen bridge, keeps it for the screen that follows.
    if (keepConnection == 0)
        if (rt::Ref<NetManager> net = NetManager::get_Instance())
            net->Disconnect();
    NetEvents::RemoveTableInfo(infoListener.get());
    NetEvents::RemoveTableStatus(statusListener.get());
    NetEvents::RemoveUserStatusB(userListener.get());
    // Only the registered controller clears the reference, so the end of a duplicate does not hide
    // the first one.
    if (Instance.get() == this)
        Instance = nullptr;
}

// Table numbers are also indexes into the slots, starting at 0. Numbers outside the known tables
// give null, which callers take as nothing to do.
rt::Ref<TableSlot> LobbyController::SlotOf(int32_t table)
{
    if (!tables || table < 0 || table >= tableCount)
        return nullptr;
    return (*tables)[table];
}

void LobbyController::OnTableInfo(rt::Ref<CMD_GR_TableInfo> info)
{
    // The count is the smallest of the announced number, kMaxTables and the entries actually
    // received. An announced 50 with 40 entries gives at most 40 slots, so the loop cannot read
    // past the entries.
    tableCount = std::min<int32_t>(info->TableCount, kMaxTables);
    if (info->Entries)
        tableCount = std::min(tableCount, info->Entries->Length());
    tables = rt::NewArray<rt::Ref<TableSlot>>(tableCount);
    for (int32_t i = 0; i < tableCount; ++i)
    {
        rt::Ref<TableSlot> slot = rt::New<TableSlot>();
        rt::Ref<TableStatusEntry> entry = (*info->Entries)[i];
        slot->tableNumber = i;
        slot->gameId = gameId;
        slot->lockFlag = entry ? entry->ValueT0 : 0;
        slot->playFlag = entry ? entry->ValueT1 : 0;
        (*tables)[i] = slot;
    }
    // The seats must be counted first, because RebuildGrid shows only tables whose seatedCount is
    // above zero.
    Recount();
    RebuildGrid();
}

// Works out every seat afresh from the player list instead of adjusting counts per message, so a
// repeated or lost message cannot make the numbers drift. Changes to GameData's players show up in
// the slots only after the next call.
void LobbyController::Recount()
{
    if (!tables)
        return;
    for (int32_t i = 0; i < tableCount; ++i)
    {
        rt::Ref<TableSlot> slot = (*tables)[i];
        slot->seatedCount = 0;
        slot->freeChair = -1;
        for (int32_t c = 0; c < TableSlot::kChairs; ++c)
            (*slot->chairs)[c] = 0;
    }
    GameData* data = GameData::get_Instance().get();
    if (data && data->Players)
    {
        rt::Ref<sys::List<uint32_t>> ids = data->Players->get_Map()->get_Keys();
        for (int32_t i = 0; i < ids->get_Count(); ++i)
        {
            rt::Ref<GamePlayer> player = data->Players->Find(ids->get_Item(i));
            // Players without a seat, at an unknown table or with a chair number beyond the array
            // are skipped, so they neither count nor write outside the chairs.
            if (!player || player->TableId == kNoSeat)
                continue;
            rt::Ref<TableSlot> slot = SlotOf(player->TableId);
            if (!slot || player->ChairId >= TableSlot::kChairs)
                continue;
            slot->seatedCount += 1;
            (*slot->chairs)[player->ChairId] = 1;
        }
    }
    // Game 10 uses chairs 0 to 7, the others 0 to 2. The search runs downwards and stops at the
    // first gap, so the highest free chair is offered: with chairs 0 and 2 of three taken,
    // freeChair is 1. With all three taken it stays -1.
    const int32_t lastChair = gameId == 10 ? 7 : 2;
    for (int32_t i = 0; i < tableCount; ++i)
    {
        rt::Ref<TableSlot> slot = (*tables)[i];
        for (int32_t c = lastChair; c >= 0 && slot->freeChair < 0; --c)
            if ((*slot->chairs)[c] == 0)
                slot->freeChair = c;
    }
}

// Draws the item at once but does not lay out the grid; the caller does that after its last
// addition. Gives null when the prefab or the grid is missing.
TableItemView* LobbyController::AddItem(const char* prefab, rt::Ref<TableSlot> slot)
{
    rt::Ref<GameObject> shape = OlvexEngine::Resources::Load<GameObject>(ScreenText(prefab));
    if (!shape || !Alive(grid.get()))
        return nullptr;
    rt::Ref<GameObject> item = UITools::InstantiateUnder(grid, shape);
    rt::Ref<TableItemView> view = item->GetComponent<TableItemView>();
    if (view)
        view->Render(slot);
    return view.get();
}

void LobbyController::RebuildGrid()
{
    if (!Alive(grid.get()))
        return;
    rt::Ref<OlvexEngine::Transform> parent = grid->get_transform();
    // Removal is immediate, so the child indexes shift and the walk runs from the end. With a
    // delayed removal the old items would still be in the grid when it is laid out below.
    for (int32_t i = parent->get_childCount() - 1; i >= 0; --i)
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(parent->GetChild(i)->get_gameObject().get()));
    for (int32_t i = 0; i < tableCount; ++i)
        if ((*tables)[i]->seatedCount > 0)
            AddItem(kItemPrefab, (*tables)[i]);
    RepositionGrid();
}

void LobbyController::RepositionGrid()
{
    if (!Alive(grid.get()))
        return;
    if (rt::Ref<UIGridLayout> layout = grid->GetComponent<UIGridLayout>())
    {
        layout->RequestReposition(true);
        layout->Relayout();
    }
}

void LobbyController::OnTableStatus(rt::Ref<CMD_GR_TableStatus> status)
{
    GameLog::Log(ScreenText("table status " + std::to_string(status->TableId) + " " + std::to_string(status->Value2)));
    // Only a Value2 of 0 changes the slot; other values are just logged.
    if (status->Value2 != 0)
        return;
    rt::Ref<TableSlot> slot = SlotOf(status->TableId);
    if (!slot)
        return;
    slot->playFlag = 0;
    // The slot is shared with any item showing it, so a tap follows the new lock at once. The lock
    // picture changes at the item's next Render.
    slot->lockFlag = status->Value1;
}

// A player sitting down touches one table and may add an item. Status 0 or 1 redraws them all,
// since the table he left is not looked up. Other status values change nothing.
void LobbyController::OnUserStatus(rt::Ref<CMD_GR_UserStatus> status)
{
    if (!tables)
        return;
    if (status->Status == 2 && status->TableId != kNoSeat)
    {
        // Recounting comes before drawing, because Render reads the counts from the slot and not
        // from the message.
        Recount();
        rt::Ref<TableSlot> slot = SlotOf(status->TableId);
        if (!slot || !Alive(grid.get()))
            return;
        rt::Ref<OlvexEngine::Transform> parent = grid->get_transform();
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
        {
            rt::Ref<TableItemView> view = parent->GetChild(i)->get_gameObject()->GetComponent<TableItemView>();
            // Compares table numbers, so a table already on show is redrawn in place and does not
            // get a second item.
            if (view && view->slot && view->slot->tableNumber == slot->tableNumber)
            {
                view->Render(slot);
                return;
            }
        }
        // A newly occupied table goes to the end of the grid. If tables 1 and 5 are shown and 3
        // fills up, the order is 1, 5, 3 until the next table info rebuilds it.
        AddItem(kItemPrefab, slot);
        RepositionGrid();
    }
    else if (status->Status == 0 || status->Status == 1)
    {
        Recount();
        if (!Alive(grid.get()))
            return;
        rt::Ref<OlvexEngine::Transform> parent = grid->get_transform();
        // Rendering may take an item out of the grid: walk from the end.
        for (int32_t i = parent->get_childCount() - 1; i >= 0; --i)
        {
            rt::Ref<TableItemView> view = parent->GetChild(i)->get_gameObject()->GetComponent<TableItemView>();
            if (view && view->slot)
                if (rt::Ref<TableSlot> slot = SlotOf(view->slot->tableNumber))
                    view->Render(slot);
        }
    }
}

// The message goes through the panel manager, so it can still be shown after this popup has been
// closed.
void LobbyController::ClosedMessage()
{
    TableListPanels()->ClosePopupPanel(get_gameObject());
    TableListMessage(kNotConnected);
}

void LobbyController::Search(rt::Ref<GameObject>)
{
    if (!TableListConnected())
    {
        ClosedMessage();
        return;
    }
    const std::string text = Alive(searchInput.get()) ? rt::StringToUtf8(searchInput->get_value()) : "";
    if (text.empty())
    {
        TableListMessage(kAskNumber);
        return;
    }
    for (int32_t i = 0; i < tableCount; ++i)
    {
        rt::Ref<TableSlot> slot = (*tables)[i];
        // The player types the shown number, which is one above the slot's: "3" finds table number
        // 2. The texts are compared exactly, so "03" finds nothing.
        if (std::to_string(slot->tableNumber + 1) != text)
            continue;
        // An empty table counts as not found, in line with the grid, which shows only occupied
        // ones.
        if (slot->seatedCount == 0)
        {
            TableListMessage(kNotFound);
            return;
        }
        if (Alive(grid.get()))
        {
            rt::Ref<OlvexEngine::Transform> parent = grid->get_transform();
            // A hit replaces the whole grid with a single item. The full list returns with the
            // next table info; until then only tables where someone sits down are added.
            for (int32_t c = parent->get_childCount() - 1; c >= 0; --c)
                OlvexEngine::Object::DestroyImmediate(
                    rt::Ref<OlvexEngine::Object>(parent->GetChild(c)->get_gameObject().get()));
        }
        AddItem(kSearchItemPrefab, slot);
        RepositionGrid();
        return;
    }
    // With no tables received yet there is nothing to search, and no message appears.
    if (tableCount > 0)
        TableListMessage(kNotFound);
}

void LobbyController::OpenPrivatePanel(rt::Ref<GameObject>)
{
    if (!TableListConnected())
    {
        ClosedMessage();
        return;
    }
    TableListPanels()->OpenPanel(ScreenText(kPrivatePanelPrefab));
}

// Takes chair 0 of the first table nobody sits at. With 2, 0 and 1 players at the first three
// tables, it asks for table number 1, which the player sees as 2.
void LobbyController::CreatePrivateTable(rt::Ref<rt::String> password)
{
    LogLine("private table");
    ClearRoomUsers();
    for (int32_t i = 0; i < tableCount; ++i)
        if ((*tables)[i]->seatedCount == 0)
        {
            SendTableSeatRequest((*tables)[i]->tableNumber, 0, password);
            return;
        }
    // No table without players (or no tables at all): a request here would name a table in use.
    TableListMessage(kNoFreeTable);
}

// ---- [Item] ----

OLX_REGISTER(TableItemView, "", rt::kGameImageName)
{
    c.field("numberLabel", &TableItemView::numberLabel, rt::Public);
    c.field("seatedLabel", &TableItemView::seatedLabel, rt::Public);
    c.field("nameLabel", &TableItemView::nameLabel, rt::Public);
    c.field("lockPicture", &TableItemView::lockPicture, rt::Public);
    c.method("Awake", &TableItemView::Awake);
    c.method("Start", &TableItemView::Start);
}

// A null result means the game has no name here, and Render then leaves the label as the prefab
// has it.
const char* TableItemView::GameName(int32_t gameId)
{
    switch (gameId)
    {
    case 10: return "Eight Seats";
    case 301: return "Wild Cards";
    case 333: return "Three Kings";
    case 3001: return "Match";
    default: return nullptr;
    }
}

void TableItemView::Awake()
{
    LastWoken = this;
}

void TableItemView::Start()
{
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &TableItemView::OnClick);
}

// Draws an item from its slot, or takes the item out of the grid when the slot has nobody seated.
// Code walking the grid must therefore expect a child to vanish during this call.
void TableItemView::Render(rt::Ref<TableSlot> shown)
{
    if (shown->seatedCount <= 0)
    {
        // Out of the grid first, so the reposition closes the gap in this frame.
        get_transform()->set_parent(nullptr);
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(get_gameObject().get()));
        if (rt::Ref<LobbyController> list = LobbyController::get_Instance())
            list->RepositionGrid();
    }
    slot = shown;
    const bool eight = shown->gameId == 10;
    if (Alive(numberLabel.get()))
        numberLabel->SetText(ScreenText(std::to_string(shown->tableNumber + 1)));
    if (Alive(seatedLabel.get()))
        seatedLabel->SetText(ScreenText(std::to_string(shown->seatedCount) + (eight ? kSeatedSuffixEight : kSeatedSuffix)));
    // A lock flag other than 1 sets an empty sprite name, so a reused item does not keep the lock
    // picture of an earlier state.
    if (Alive(lockPicture.get()))
        if (rt::Ref<UIAtlasSprite> sprite = lockPicture->GetComponent<UIAtlasSprite>())
            sprite->SetSpriteName(ScreenText(shown->lockFlag == 1 ? kLockSprite : ""));
    if (const char* name = GameName(shown->gameId))
        if (Alive(nameLabel.get()))
            nameLabel->SetText(ScreenText(name));
}

void TableItemView::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    if (!slot)
        return;
    // Tested before the lock, so nobody is asked for the password of a table that has no chair
    // left.
    if (slot->IsFull())
    {
        TableListMessage(kFull);
        return;
    }
    if (slot->lockFlag == 1)
    {
        TableListPanels()->OpenPanel(ScreenText(kPasswordPanelPrefab));
        // The panel gets the table and chair as they are at the tap. No seat request is sent from
        // here for a locked table.
        if (rt::Ref<TablePasswordPanel> panel = TablePasswordPanel::get_Instance())
            panel->Setup(slot->tableNumber, slot->freeChair);
        return;
    }
    ClearRoomUsers();
    // Asks for the chair Recount last found free; null stands for no password.
    SendTableSeatRequest(slot->tableNumber, slot->freeChair, nullptr);
    LogLine("table chair " + std::to_string(slot->freeChair));
}
