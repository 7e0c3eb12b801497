// A play-through of the real client into a room, over the writer's data and a loopback world whose
// rooms of game 10 are three that seat from their table list: the room prefabs load with their
// behaviours and the references the writer set; the player logs in by finger, and from the lobby
// a finger on the enter button, on game 10 of the game list (which opens the room scene: its
// objects are there) and on the room list's entry takes every one of the three rooms over repeated
// visits, each time connecting to it, opening the table list and sending the room logon; between
// two visits the table list's close, the room header's leave button and the question's OK go
// back to the lobby. The last room's tables arrive, the table list shows those with players (a
// capture compared with the project's reference), a finger on the locked table opens the password
// panel (a second capture), the shell's keyboard types the password, and it goes out in the seat
// request, which the server answers with the seat; the loading scene goes on to the table scene.
// There the player leaves the application and the room drops the connection: the return goes
// through the loading scene to the lobby, and from its game list into a room again, where a finger
// on an open table with a free chair seats the player and the loading scene goes on to the table
// scene once more. Last, the match-room scene carries its objects.
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/NetProtocol.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Rooms/MatchController.h"
#include "Game/Screens/Rooms/RoomChat.h"
#include "Game/Screens/Rooms/RoomHeader.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/Screens/Rooms/TableList.h"
#include "Game/Screens/Rooms/TablePasswords.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Strings.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/ServerRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using GO = rt::Ref<OlvexEngine::GameObject>;

constexpr int kWidth = 1136, kHeight = 640;
constexpr uint16_t kGame = 10;
constexpr int kRooms = 3;
constexpr int kMostTaps = 30; // all three rooms are taken long before: (2/3)^30 is about 5e-6
constexpr uint16_t kLockedTable = 4;
// Six bytes in code page 936: two characters of two bytes, two digits.
constexpr const char* kPassword = "\xE5\xAF\x86\xE7\xA0\x81" "12";
constexpr const char* kLockedItemName = "LockedTableItem";
constexpr uint16_t kOpenTable = 1; // one player, at chair 2
constexpr const char* kOpenItemName = "OpenTableItem";

struct Seated
{
    uint16_t table, chair;
};
// The players already in each room: tables 0 (two), 1 (one), 2 (all eight chairs) and 4 (one,
// locked); tables 3 and 5 to 7 are empty.
const Seated kOthers[] = {{0, 0}, {0, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4},
                          {2, 5}, {2, 6}, {2, 7}, {kLockedTable, 3}};
constexpr uint16_t kTableCount = 8;

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    std::map<std::string, std::string> wrongPrefabs; // path -> what was wrong
    std::map<std::string, std::string> wrongScenes;  // scene -> what was wrong
    std::vector<uint16_t> roomPorts;
    std::vector<uint16_t> portsTaken; // the port of each room logon, in tap order
    int tablesListedAfterTap = 0;     // taps after which the table list stood open
    int taps = 0;
    std::string roomLogonError;
    std::vector<std::string> items; // number|seated|name|locked, in grid order
    Capture tableList, password;
    std::vector<uint8_t> seatRequest;
    bool seatAnswered = false;
    std::vector<std::string> scenesAfterSeat;
    std::string nextScene;
    bool roomSceneChecked = false;
    std::vector<std::string> scenesAfterReturn; // from leaving the application at the table on
    int logonsBeforeLastVisit = 0, seatRequestsBeforeOpen = 0;
    std::vector<uint8_t> openSeatRequest;
    std::vector<std::string> scenesAfterOpenSeat;
    int openSeatTable = -1;
    int visits = 0; // room scenes reached from the lobby's game list
    bool waitingAfterLogon = true;
    int tableLists = -1; // table list controllers alive at the capture
};
Observed s_Seen;

rt::Ref<rt::String> T(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

bool Alive(const rt::Ref<OlvexEngine::Object>& object)
{
    return OlvexEngine::Object::op_Implicit(object.get());
}

GO Named(const std::string& name)
{
    return OlvexEngine::GameObject::Find(T(name));
}

GO Prefab(const char* path)
{
    return GO(rt::As<OlvexEngine::GameObject>(
        OlvexEngine::Resources::Load(T(path), OlvexEngine::TypeOf<OlvexEngine::GameObject>()).get()));
}

GO Child(const GO& root, const std::string& path)
{
    rt::Ref<OlvexEngine::Transform> found = root ? root->get_transform()->Find(T(path)) : nullptr;
    return found ? found->get_gameObject() : nullptr;
}

// The object a reference names is the prefab's own child of that name.
template <class R>
bool Is(const R& reference, const GO& root, const std::string& path)
{
    GO child = Child(root, path);
    if (!child || !Alive(rt::Ref<OlvexEngine::Object>(reference.get())))
        return false;
    if constexpr (std::is_same_v<R, GO>)
        return reference.get() == child.get();
    else
        return reference->get_gameObject().get() == child.get();
}

std::string Text(const rt::Ref<UILabel>& label)
{
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "(none)";
}

// ---- [Prefabs and scenes] ----

void CheckRoomPrefabs()
{
    auto wrong = [](const char* path, const char* what) { s_Seen.wrongPrefabs[path] = what; };
    for (const char* path : C::kRoomPrefabs)
        if (!Prefab(path))
            wrong(path, "no game object");
    if (GO list = Prefab(C::kRoomListPrefab))
        if (rt::Ref<RoomListPanel> panel = list->GetComponent<RoomListPanel>();
            !panel || !Is(panel->grid, list, C::kRoomGrid) || !panel->grid->GetComponent<UIGridLayout>())
            wrong(C::kRoomListPrefab, "no room list over its grid layout");
    if (GO list = Prefab(C::kServerListPrefab))
        if (rt::Ref<ServerListPanel> panel = list->GetComponent<ServerListPanel>();
            !panel || !Is(panel->grid, list, C::kRoomGrid) || !list->GetComponent<PopupPanel>() ||
            !Is(list->GetComponent<PopupPanel>()->closeButton, list, C::kRoomCloseButton))
            wrong(C::kServerListPrefab, "no server list with its grid and close button");
    if (GO item = Prefab(C::kServerItemPrefab))
        if (rt::Ref<ServerListItem> view = item->GetComponent<ServerListItem>();
            !view || !Is(view->nameLabel, item, C::kTableNameLabel))
            wrong(C::kServerItemPrefab, "no server item with its name label");
    if (GO list = Prefab(C::kTableListPrefab))
        if (rt::Ref<LobbyController> panel = list->GetComponent<LobbyController>();
            !panel || !Is(panel->grid, list, C::kRoomGrid) || !Is(panel->searchInput, list, C::kTableSearchInput) ||
            !Is(panel->searchButton, list, C::kTableSearchButton) ||
            !Is(panel->privateButton, list, C::kPrivateTableButton) || !Alive(panel->otherButton) ||
            !list->GetComponent<PopupPanel>())
            wrong(C::kTableListPrefab, "no table list with its grid, search, buttons and close");
    for (const char* path : {C::kTableItemPrefab, C::kSearchItemPrefab})
        if (GO item = Prefab(path))
            if (rt::Ref<TableItemView> view = item->GetComponent<TableItemView>();
                !view || !Is(view->numberLabel, item, C::kTableNumberLabel) ||
                !Is(view->seatedLabel, item, C::kTableSeatedLabel) || !Is(view->nameLabel, item, C::kTableNameLabel) ||
                !Is(view->lockPicture, item, C::kTableLock))
                wrong(path, "no table item with its labels and lock");
    if (GO panel = Prefab(C::kTablePasswordPrefab))
        if (rt::Ref<TablePasswordPanel> view = panel->GetComponent<TablePasswordPanel>();
            !view || !Is(view->passwordInput, panel, C::kTablePasswordInput) ||
            !Is(view->confirmButton, panel, C::kRoomConfirmButton) || !Is(view->closeButton, panel, C::kRoomCloseButton))
            wrong(C::kTablePasswordPrefab, "no password panel with its input and buttons");
    if (GO panel = Prefab(C::kPrivateTablePrefab))
        if (rt::Ref<PrivateTablePanel> view = panel->GetComponent<PrivateTablePanel>();
            !view || !Is(view->passwordInput, panel, C::kTablePasswordInput) ||
            !Is(view->confirmButton, panel, C::kRoomConfirmButton) || !Is(view->closeButton, panel, C::kRoomCloseButton))
            wrong(C::kPrivateTablePrefab, "no private table panel with its input and buttons");
    if (GO panel = Prefab(C::kMatchWaitPrefab))
        if (rt::Ref<MatchWaitPanel> view = panel->GetComponent<MatchWaitPanel>();
            !view || !Alive(view->noticeLabel) || !Is(view->leaveButton, panel, C::kRoomLeaveButton))
            wrong(C::kMatchWaitPrefab, "no waiting panel with its notice and leave button");
    if (GO panel = Prefab(C::kMatchInfoPrefab))
    {
        rt::Ref<MatchInfoPanel> view = panel->GetComponent<MatchInfoPanel>();
        bool labels = view && view->labels && view->labels->Length() == 8;
        for (int32_t i = 0; labels && i < 8; ++i)
            labels = Alive((*view->labels)[i]);
        // The match controller clears the info panel by its instance's name.
        if (!labels || rt::StringToUtf8(panel->get_name().get()) != C::kMatchInfoName || !Alive(view->pageOne) ||
            !Alive(view->pageTwo) || !Alive(view->tabOne) || !Alive(view->tabTwo) || !Alive(view->leaveButton) ||
            !Alive(view->signUpButton) || !view->pageOne->get_activeSelf() || view->pageTwo->get_activeSelf() ||
            view->tabOne->get_activeSelf() || !view->tabTwo->get_activeSelf())
            wrong(C::kMatchInfoPrefab, "no info panel with eight labels on page one showing, tabs and buttons");
    }
    for (int i = 0; i < 2; ++i)
        if (GO panel = Prefab(C::kMatchResultPrefabs[i]))
            if (rt::Ref<MatchResultPanel> view = panel->GetComponent<MatchResultPanel>();
                !view || rt::StringToUtf8(panel->get_name().get()) != C::kMatchResultNames[i] ||
                !Alive(view->numberLabel) || !Alive(view->picture) || !Alive(view->closeButton) ||
                !Alive(view->againButton) || !Alive(view->leaveButton))
                wrong(C::kMatchResultPrefabs[i], "no result panel of its name with its label, picture and buttons");
    for (const char* path : C::kMatchPopupPrefabs)
        if (GO popup = Prefab(path); popup && !popup->GetComponent<PopupPanel>())
            wrong(path, "no popup");
    if (GO panel = Prefab(C::kRoomChatPrefab))
        if (rt::Ref<RoomChatPanel> view = panel->GetComponent<RoomChatPanel>();
            !view || !Alive(view->chatList) || !Alive(view->playerList) || !Alive(view->chatList->textLabel) ||
            !Alive(view->input) || !Is(view->sendButton, panel, C::kRoomSendButton) ||
            !Is(view->closeButton, panel, C::kRoomCloseButton))
            wrong(C::kRoomChatPrefab, "no room chat with its lists, input and buttons");
}

// The header bar both room scenes carry, and the scene's own objects.
void CheckRoomScene(const char* scene)
{
    auto wrong = [scene](const std::string& what) { s_Seen.wrongScenes[scene] += what + "; "; };
    GO bar = Named(C::kRoomHeaderObject);
    rt::Ref<RoomHeaderBar> header = bar ? bar->GetComponent<RoomHeaderBar>() : nullptr;
    if (!header || !Alive(header->noticeLabel) || !Alive(header->countLabel) ||
        !Is(header->leaveButton, bar, C::kRoomLeaveButton) || RoomHeaderBar::get_Instance().get() != header.get())
        wrong("no header bar with its labels and leave button as the instance");
    if (std::string(scene) == C::kRoomScene)
    {
        GO list = Named(C::kRoomListObject);
        rt::Ref<RoomListPanel> panel = list ? list->GetComponent<RoomListPanel>() : nullptr;
        if (!panel || !Is(panel->grid, list, C::kRoomGrid))
            wrong("no room list with its grid");
        return;
    }
    GO controller = Named(C::kMatchControllerObject);
    if (!controller || MatchController::get_Instance().get() != controller->GetComponent<MatchController>().get())
        wrong("no match controller as the instance");
    GO opener = Named(C::kServerListButton);
    rt::Ref<PopupOpenButton> button = opener ? opener->GetComponent<PopupOpenButton>() : nullptr;
    if (!button || button->button.get() != opener.get())
        wrong("no server list button");
}

void AddSceneLoad(ClientRun& run, const char* scene)
{
    run.Then(std::string("ask for ") + scene, [scene](ClientRun&) {
        Engine().LoadLevel(scene);
        return true;
    });
    run.Then(std::string("load ") + scene, [scene](ClientRun&) { return Engine().LoadedLevelName() == scene; });
}

// ---- [The world and the entry] ----

// The world's ordinary room of game 10 goes (its game item then opens the room scene) for three
// rooms that seat from their table list.
void ThreeRoomsOfGameTen(gs::ScriptConfig& config)
{
    config.rooms.erase(std::remove_if(config.rooms.begin(), config.rooms.end(),
                                      [](const gs::ScriptRoom& room) { return room.kindId == kGame; }),
                       config.rooms.end());
    config.chairsPerTable = 8;
    for (int i = 0; i < kRooms; ++i)
    {
        gs::ScriptRoom room;
        room.kindId = kGame;
        room.serverId = uint16_t(100 + i);
        room.subType = 1;
        room.minScore = 100;
        room.name = "Room " + std::string(1, char('A' + i));
        uint32_t user = 5000 + 100 * uint32_t(i);
        for (const Seated& seat : kOthers)
        {
            gs::RoomUser other;
            other.userId = ++user;
            other.name = "P" + std::to_string(user);
            other.table = seat.table;
            other.chair = seat.chair;
            other.status = 2;
            room.others.push_back(other);
        }
        config.rooms.push_back(room);
    }
}

// The frames of the room logon the server saw so far.
std::vector<gs::ReceivedFrame> RoomLogons(ClientRun& run)
{
    std::vector<gs::ReceivedFrame> seen;
    for (const gs::ReceivedFrame& frame : run.Server()->Frames())
        if (frame.main == 201 && frame.sub == 102)
            seen.push_back(frame);
    return seen;
}

bool AllRoomsTaken()
{
    const std::set<uint16_t> taken(s_Seen.portsTaken.begin(), s_Seen.portsTaken.end());
    return taken.size() == size_t(kRooms);
}

// The player's own login, the server lists it brings, and the lobby's game list.
void AddLogon(ClientRun& run)
{
    ThenLogInToLobby(run, "player", "secret");
    run.Then("the servers of game 10", [](ClientRun& r) {
        if (GameFlowController::GetServerList(RoomEntryButton::kTableListFilter, kGame)->get_Count() != kRooms)
            return false;
        for (size_t i = 0; i < r.Server()->RoomCount(); ++i)
            s_Seen.roomPorts.push_back(r.Server()->RoomPort(i));
        return true;
    }, 10.0);
    ThenOpenGameList(run);
}

// One visit: a finger on game 10 of the lobby's game list (the room scene opens), on its room
// list's entry, the room logon seen by one of the rooms and the table list open; while rooms are
// left to take, the table list's close, the room header's leave button and the question's OK go
// back to the lobby's game list. Once every room has been taken the steps pass through.
void AddEntry(ClientRun& run)
{
    auto before = std::make_shared<size_t>(0);
    auto tapped = std::make_shared<bool>(false);
    const auto going = [] { return !AllRoomsTaken(); };
    const auto back = [tapped] { return *tapped && !AllRoomsTaken(); };
    run.ThenTapIf(GameItemName(kGame), going);
    run.Then("the room scene", [](ClientRun&) {
        if (AllRoomsTaken())
            return true;
        if (Engine().LoadedLevelName() != C::kRoomScene)
            return false;
        ++s_Seen.visits;
        if (!s_Seen.roomSceneChecked)
            CheckRoomScene(C::kRoomScene);
        s_Seen.roomSceneChecked = true;
        return true;
    }, 10.0);
    run.Then("the room list's entry", [before](ClientRun& r) {
        *before = RoomLogons(r).size();
        if (AllRoomsTaken() || Named(C::InstanceName("RoomButton")))
            return true;
        GO list = Named(C::kRoomListObject);
        rt::Ref<rt::String> games = LocalFileStore::ReadStreamingLine(T(C::kGameListFile));
        r.note = std::string("scene ") + Engine().LoadedLevelName() + ", room list " + (list ? "there" : "missing") +
                 ", game list " + (games ? rt::StringToUtf8(games.get()) : "unread") + " in " +
                 rt::StringToUtf8(OlvexEngine::Application::get_streamingAssetsPath().get());
        return false;
    });
    run.ThenTapIf(C::InstanceName("RoomButton"), going);
    run.Then("the room logon", [before, tapped](ClientRun& r) {
        *tapped = false;
        if (AllRoomsTaken())
            return true;
        std::vector<gs::ReceivedFrame> seen = RoomLogons(r);
        if (seen.size() <= *before)
            return false;
        ++s_Seen.taps;
        s_Seen.portsTaken.push_back(seen.back().port);
        *tapped = true;
        return true;
    });
    run.Then("the table list", [tapped](ClientRun&) {
        if (!*tapped)
            return true;
        if (!LobbyController::get_Instance())
            return false;
        ++s_Seen.tablesListedAfterTap;
        return true;
    }, 3.0);
    run.ThenTapIf(C::kRoomCloseButton, back);
    run.Then("the table list closes", [back](ClientRun&) { return !back() || !Named(C::kRoomCloseButton); }, 3.0);
    run.ThenTapIf(C::kRoomLeaveButton, back);
    run.ThenTapWhenShown(C::InstanceName(C::kConfirmBoxName), C::kBoxOkButton, 3.0, back);
    run.Then("the lobby again", [back](ClientRun&) {
        return !back() || Engine().LoadedLevelName() == C::kLobbyScene;
    }, 10.0);
    ThenOpenGameList(run, back);
}

// The room's tables as the server sends them: eight, the locked one with its lock byte.
void AddTableList(ClientRun& run)
{
    run.Then("the room's players", [](ClientRun&) {
        GameData* data = GameData::get_Instance().get();
        return data && data->Players && data->Players->get_Count() >= int32_t(std::size(kOthers));
    }, 5.0);
    run.Then("send the tables", [](ClientRun& r) {
        std::vector<gs::TableSlot> slots(kTableCount);
        slots[kLockedTable].t0 = 1;
        const std::vector<gs::ReceivedFrame> logons = RoomLogons(r);
        return !logons.empty() &&
               r.Server()->Send(logons.back().connection, 204, 140, gs::BuildTableInfo(kTableCount, slots));
    });
    run.Then("the listed tables", [](ClientRun&) {
        rt::Ref<LobbyController> list = LobbyController::get_Instance();
        return list && list->grid->get_transform()->get_childCount() == 4;
    });
}

void AddTables(ClientRun& run)
{
    AddTableList(run);
    run.Then("settle", [](ClientRun& r) {
        static double start = -1.0;
        if (start < 0.0)
            start = r.Now();
        return r.Now() - start >= 1.0;
    });
    run.ThenCheckLayout("the table list");
    run.Then("read the table list", [](ClientRun& r) {
        rt::Ref<OlvexEngine::Transform> grid = LobbyController::get_Instance()->grid->get_transform();
        for (int32_t i = 0; i < grid->get_childCount(); ++i)
        {
            rt::Ref<TableItemView> view = grid->GetChild(i)->get_gameObject()->GetComponent<TableItemView>();
            rt::Ref<UIAtlasSprite> lock = view->lockPicture->GetComponent<UIAtlasSprite>();
            s_Seen.items.push_back(Text(view->numberLabel) + "|" + Text(view->seatedLabel) + "|" +
                                   Text(view->nameLabel) + "|" +
                                   (lock && !sys::Str::IsNullOrEmpty(lock->GetSpriteName()) ? "locked" : "open"));
            if (view->slot && view->slot->tableNumber == kLockedTable)
                view->get_gameObject()->set_name(T(kLockedItemName));
        }
        s_Seen.waitingAfterLogon = static_cast<bool>(Named(C::InstanceName(C::kWaitingIndicatorName)));
        rt::Ref<rt::ArrayBase> lists = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<LobbyController>());
        s_Seen.tableLists = lists ? lists->Length() : 0;
        Capture& c = s_Seen.tableList;
        c.frame = r.LastFrame(&c.width, &c.height);
        return !c.frame.empty();
    });
}

void AddPassword(ClientRun& run)
{
    run.ThenTap(kLockedItemName);
    run.ThenWaitForObject(C::InstanceName("TablePassword"), 3.0);
    run.Then("settle", [](ClientRun& r) {
        static double start = -1.0;
        if (start < 0.0)
            start = r.Now();
        return r.Now() - start >= 1.0;
    });
    run.ThenCheckLayout("the table's password panel");
    run.Then("read the password panel", [](ClientRun& r) {
        Capture& c = s_Seen.password;
        c.frame = r.LastFrame(&c.width, &c.height);
        return !c.frame.empty();
    });
    run.ThenType(C::kTablePasswordInput, kPassword);
    run.ThenTap(C::kRoomConfirmButton);
    run.Then("the seat request", [](ClientRun& r) {
        for (const gs::ReceivedFrame& frame : r.Server()->Frames())
            if (frame.main == 202 && frame.sub == 101)
            {
                s_Seen.seatRequest = frame.payload;
                return true;
            }
        return false;
    });
    run.Then("the seat", [](ClientRun&) {
        GameData* data = GameData::get_Instance().get();
        rt::Ref<GamePlayer> self = data && data->Players ? data->Players->Find(data->SelfUser->UserId) : nullptr;
        s_Seen.seatAnswered = self && self->TableId == kLockedTable;
        return s_Seen.seatAnswered;
    });
    run.Then("the scenes after the seat", [](ClientRun&) {
        const std::string scene = Engine().LoadedLevelName();
        if (s_Seen.scenesAfterSeat.empty() || s_Seen.scenesAfterSeat.back() != scene)
            s_Seen.scenesAfterSeat.push_back(scene);
        if (scene == C::kLoadingScene)
            s_Seen.nextScene = GameGlobals::NextSceneName ? rt::StringToUtf8(GameGlobals::NextSceneName.get()) : "";
        // The loading scene moves on by itself once the table scene is loaded.
        return scene == C::kTableSceneB;
    }, 15.0);
}

// Back from the table the road's way: the player leaves the application, the room drops the
// connection meanwhile, and the return goes through the loading scene to the lobby. From its game
// list into a room again, whose tables arrive, and a finger on an open table with one player: the
// seat request names it and its highest free chair, the server seats the player and the loading
// scene goes on to the table scene.
void AddOpenTable(ClientRun& run)
{
    run.Then("away from the table", [](ClientRun& r) {
        if (!ClientRun::ResignActive())
        {
            r.note = "the application was not active";
            return false;
        }
        s_Seen.scenesAfterReturn = {Engine().LoadedLevelName()};
        const std::vector<gs::ReceivedFrame> logons = RoomLogons(r);
        return !logons.empty() && r.Server()->Close(logons.back().connection);
    });
    // The run's seconds are frames, which come fast; the client's reading thread sees the close in
    // its own time, which a loaded machine stretches.
    run.Then("the connection is lost", [](ClientRun&) { return !NetManager::get_Instance()->IsConnected(); }, 60.0);
    run.Then("back", [](ClientRun&) { return ClientRun::BecomeActive(); });
    run.Then("the lobby through the loading scene", [](ClientRun&) {
        const std::string scene = Engine().LoadedLevelName();
        if (s_Seen.scenesAfterReturn.empty() || s_Seen.scenesAfterReturn.back() != scene)
            s_Seen.scenesAfterReturn.push_back(scene);
        return scene == C::kLobbyScene;
    }, 15.0);
    ThenOpenGameList(run);
    run.ThenTap(GameItemName(kGame));
    run.ThenWaitForObject(C::InstanceName("RoomButton"), 10.0);
    run.Then("the logons so far", [](ClientRun& r) {
        s_Seen.logonsBeforeLastVisit = int(RoomLogons(r).size());
        return true;
    });
    run.ThenTap(C::InstanceName("RoomButton"));
    run.Then("the room logon again", [](ClientRun& r) {
        return int(RoomLogons(r).size()) == s_Seen.logonsBeforeLastVisit + 1 && LobbyController::get_Instance();
    }, 5.0);
    AddTableList(run);
    // The room's users may still be arriving and re-render the list, which makes new items: the
    // named item has to stay for a second before the finger goes to it.
    auto namedSince = std::make_shared<double>(-1.0);
    run.Then("the open table with one player", [namedSince](ClientRun& r) {
        if (!Named(kOpenItemName))
        {
            *namedSince = -1.0;
            rt::Ref<OlvexEngine::Transform> grid = LobbyController::get_Instance()->grid->get_transform();
            for (int32_t i = 0; i < grid->get_childCount(); ++i)
            {
                rt::Ref<TableItemView> view = grid->GetChild(i)->get_gameObject()->GetComponent<TableItemView>();
                if (view && view->slot && view->slot->tableNumber == kOpenTable)
                    view->get_gameObject()->set_name(T(kOpenItemName));
            }
            if (Named(kOpenItemName))
                *namedSince = r.Now();
            return false;
        }
        if (*namedSince < 0.0)
            *namedSince = r.Now();
        s_Seen.seatRequestsBeforeOpen = int(r.ServerReceived(202, 101));
        return r.Now() - *namedSince >= 1.0;
    }, 10.0);
    run.ThenTap(kOpenItemName);
    run.Then("the seat request for the open table", [](ClientRun& r) {
        const std::vector<gs::ReceivedFrame> frames = r.Server()->Frames();
        int seen = 0;
        for (const gs::ReceivedFrame& frame : frames)
            if (frame.main == 202 && frame.sub == 101 && ++seen > s_Seen.seatRequestsBeforeOpen)
            {
                s_Seen.openSeatRequest = frame.payload;
                return true;
            }
        return false;
    });
    run.Then("seated at the open table, through the loading scene", [](ClientRun&) {
        const std::string scene = Engine().LoadedLevelName();
        if (s_Seen.scenesAfterOpenSeat.empty() || s_Seen.scenesAfterOpenSeat.back() != scene)
            s_Seen.scenesAfterOpenSeat.push_back(scene);
        GameData* data = GameData::get_Instance().get();
        rt::Ref<GamePlayer> self = data && data->Players ? data->Players->Find(data->SelfUser->UserId) : nullptr;
        s_Seen.openSeatTable = self ? int(self->TableId) : -1;
        return scene == C::kTableSceneB && TableControllerB::get_Instance();
    }, 15.0);
}

class RoomEntry : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.configure = ThreeRoomsOfGameTen;
            run.screen = kLandscapeScreen;
            run.ThenWaitForObject(C::kLoginButton, 10.0);
            run.Then("the room prefabs", [](ClientRun&) {
                CheckRoomPrefabs();
                return true;
            });
            AddLogon(run);
            for (int tap = 0; tap < kMostTaps; ++tap)
                AddEntry(run);
            AddTables(run);
            AddPassword(run);
            AddOpenTable(run);
            AddSceneLoad(run, C::kMatchRoomScene);
            run.Then(std::string("the objects of ") + C::kMatchRoomScene, [](ClientRun&) {
                CheckRoomScene(C::kMatchRoomScene);
                return true;
            });
            run.ThenCheckLayout("the match room scene");
        }, 600.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }

    // The capture against its reference (`OLVEX_WRITE_ROOM_CAPTURES=<folder>` writes both anew).
    static void Compare(const Capture& capture, const char* file)
    {
        ASSERT_EQ(capture.width, kWidth);
        ASSERT_EQ(capture.height, kHeight);
        if (const char* folder = std::getenv("OLVEX_WRITE_ROOM_CAPTURES"))
            toolkit_test::WriteScreenImage((std::string(folder) + "/" + file).c_str(), capture.frame, kWidth, kHeight);
        std::vector<uint8_t> reference;
        ASSERT_TRUE(toolkit_test::ReadScreenImage((std::string(OLVEX_TEST_FIXTURES "/PlayThrough/") + file).c_str(),
                                                  reference, kWidth, kHeight))
            << "no reference image " << file;
        EXPECT_LE(toolkit_test::WorstDifference(capture.frame, reference), 8);
    }
};

TEST_F(RoomEntry, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(RoomEntry, EveryRoomPrefabLoadsWithItsBehaviourAndChildren)
{
    for (const auto& [path, what] : s_Seen.wrongPrefabs)
        ADD_FAILURE() << path << ": " << what;
}

TEST_F(RoomEntry, TheRoomScenesCarryTheirObjects)
{
    for (const auto& [scene, what] : s_Seen.wrongScenes)
        ADD_FAILURE() << scene << ": " << what;
}

// A uniform pick over three rooms: every visit's tap logs on to one of them, and the taps take all
// three.
TEST_F(RoomEntry, RepeatedEntriesTakeEveryRoomAndOpenTheTableList)
{
    ASSERT_EQ(s_Seen.roomPorts.size(), size_t(kRooms + 3)); // the default world's other three rooms first
    const std::set<uint16_t> ours(s_Seen.roomPorts.end() - kRooms, s_Seen.roomPorts.end());
    const std::set<uint16_t> taken(s_Seen.portsTaken.begin(), s_Seen.portsTaken.end());
    EXPECT_EQ(taken, ours);
    EXPECT_GE(s_Seen.taps, kRooms);
    EXPECT_EQ(s_Seen.tablesListedAfterTap, s_Seen.taps);
    // Every visit came from the lobby's game list and logged on once.
    EXPECT_EQ(s_Seen.visits, s_Seen.taps);
}

// Tables with players only, in table order, with their numbers from 1, the seated count of eight
// chairs and the lock on the locked one.
TEST_F(RoomEntry, TheTableListShowsTheTablesWithPlayers)
{
    const std::string name = TableItemView::GameName(kGame);
    EXPECT_EQ(s_Seen.items, (std::vector<std::string>{"1|2/8|" + name + "|open", "2|1/8|" + name + "|open",
                                                      "3|8/8|" + name + "|open", "5|1/8|" + name + "|locked"}));
    // The room answered: the list is the screen, no indicator waits over it.
    EXPECT_FALSE(s_Seen.waitingAfterLogon);
    EXPECT_EQ(s_Seen.tableLists, 1);
}

TEST_F(RoomEntry, TheTableListMatchesItsReferenceCapture)
{
    Compare(s_Seen.tableList, "room_table_list.png");
}

TEST_F(RoomEntry, ThePasswordPanelMatchesItsReferenceCapture)
{
    Compare(s_Seen.password, "room_table_password.png");
}

// Table 4, its highest free chair (7 of eight), the password's six bytes after their count.
TEST_F(RoomEntry, ThePasswordGoesOutInTheSeatRequestAndTheSeatIsTaken)
{
    EXPECT_EQ(s_Seen.seatRequest, (std::vector<uint8_t>{4, 0, 7, 0, 6, 0xC3, 0xDC, 0xC2, 0xEB, '1', '2'}));
    EXPECT_TRUE(s_Seen.seatAnswered);
}

// The seat carries the player through the loading scene into the table scene of game 10.
TEST_F(RoomEntry, TheSeatLoadsTheTableSceneThroughTheLoadingScene)
{
    EXPECT_EQ(s_Seen.scenesAfterSeat, (std::vector<std::string>{C::kRoomScene, C::kLoadingScene, C::kTableSceneB}));
    EXPECT_EQ(s_Seen.nextScene, C::kTableSceneB);
}
// The road back from the table: a lost connection while away returns through the loading scene to
// the lobby.
TEST_F(RoomEntry, ALostConnectionAtTheTableReturnsToTheLobby)
{
    EXPECT_EQ(s_Seen.scenesAfterReturn, (std::vector<std::string>{C::kTableSceneB, C::kLoadingScene, C::kLobbyScene}));
}

// Table 1 with one player: the five-byte request for its highest free chair (7 of eight), no
// password; the seat carries the player to the table scene of game 10 through the loading scene.
TEST_F(RoomEntry, AnOpenTablesFreeChairSeatsThePlayerThroughTheLoadingScene)
{
    EXPECT_EQ(s_Seen.openSeatRequest, (std::vector<uint8_t>{kOpenTable, 0, 7, 0, 0}));
    EXPECT_EQ(s_Seen.openSeatTable, kOpenTable);
    EXPECT_EQ(s_Seen.scenesAfterOpenSeat, (std::vector<std::string>{C::kRoomScene, C::kLoadingScene, C::kTableSceneB}));
}
} // namespace
} // namespace playthrough
