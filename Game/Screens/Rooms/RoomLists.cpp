/*
 * Turns two sources into tappable grid items: a JSON game list becomes room buttons, and the
 * game-flow controller's server list becomes server items. RoomListPanel reads its text locally or
 * through a web result, and both ways end in Build, which parses, filters and fills the grid. A
 * tap on a ServerListItem replaces the current connection through ConnectToRoom and then waits for
 * one connection-state report. The choice travels on in GameGlobals, so those fields are written
 * before the logon is sent. Listeners given to NetEvents stay in fields, because removal needs the
 * same object.
 */
#include "Game/Screens/Rooms/RoomLists.h"

#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Rooms/RoomsBridge.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/LitJson/JsonData.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <string>

namespace
{
namespace C = ContentNames;

// Both list panels test the result for null and then leave out whatever the prefab would have
// shown.
rt::Ref<OlvexEngine::GameObject> ListPrefab(const char* path)
{
    return OlvexEngine::Resources::Load<OlvexEngine::GameObject>(ScreenText(path));
}

// Call it once after the last item is added, since items added later are not placed by it. A grid
// object without a UIGridLayout is left as it is.
void RepositionListGrid(const rt::Ref<OlvexEngine::GameObject>& grid)
{
    if (rt::Ref<UIGridLayout> layout = grid->GetComponent<UIGridLayout>())
    {
        layout->RequestReposition(true);
        layout->Relayout();
    }
}

// Without a panel manager the message is dropped silently, so callers need no check of their own.
// The null at the end means that the OK button runs no extra action.
void ListMessage(const char* title, const char* text)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowMessageBox(ScreenText(title), ScreenText(text), true, ScreenText("OK"), nullptr);
}

// Reads a member when present; a member of another kind raises, as LitJson does.
rt::Ref<LitJson::JsonData> Member(const rt::Ref<LitJson::JsonData>& entry, const char* key)
{
    // An absent member gives null rather than an error, which is what lets ParseGameList leave
    // that field of the entry at its default.
    rt::Ref<rt::String> name = ScreenText(key);
    return entry->ContainsKey(name) ? entry->get_Item(name) : nullptr;
}
} // namespace

// Does nothing when the item has no caption child or there is no entry, so the prefab's own
// caption stays.
void ShowGameName(const rt::Ref<OlvexEngine::GameObject>& item, const rt::Ref<RoomButtonData>& entry)
{
    rt::Ref<OlvexEngine::Transform> caption = item->get_transform()->Find(ScreenText(C::kCaptionChild));
    if (!caption || !entry)
        return;
    std::string name;
    // The entry's name serves as a key first: if the language table contains it, the translation
    // is shown, otherwise the name itself.
    if (!sys::Str::IsNullOrEmpty(entry->GameName))
        // A language's table may carry the game's name in that language.
        name = rt::StringToUtf8(
            (Localization::Contains(entry->GameName) ? Localization::Get(entry->GameName) : entry->GameName).get());
    else
    {
        // The kind list is keyed by 16-bit ids, hence the cast; 3001 fits and is looked up
        // unchanged. If the list, the kind or its name is missing, the caption becomes the plain
        // number, such as "3001".
        GameData* data = GameData::get_Instance().get();
        rt::Ref<GameKindEntry> kind;
        if (data && data->KindVersions && data->KindVersions->TryGetValue(uint16_t(entry->KindId), kind) && kind &&
            kind->Name)
            name = rt::StringToUtf8(GameUtil::BytesToText(kind->Name).get());
        else
            name = std::to_string(entry->KindId);
    }
    Widgets().SetLabelText(caption->get_gameObject().get(), name);
}

void ConnectToRoom(rt::Ref<NetManager> net, rt::Ref<GameServerEntry> server, int32_t gameId)
{
    // The room's own sub-kind decides whether its logon asks for a seat: a flag an earlier
    // table-list room left would keep this one's logon from asking, and nothing would seat him.
    GameGlobals::SubTypeOneRoom = server->RoomSubType == 1;
    net->Connect(GameUtil::FormatNumberText(server->HostNumber), server->Port);
    // The reconnect address comes from the numeric Address field, while the connection above uses
    // HostNumber. Both reconnect fields are stored before the logon, so they describe this room by
    // the time an answer can arrive.
    GameGlobals::ReconnectHost = GameUtil::IntToIp(int32_t(server->Address));
    GameGlobals::ReconnectPort = server->Port;
    GameFlowController::SendRoomLogon(net, gameId);
}

// ---- [Room list] ----

OLX_REGISTER(RoomListPanel, "", rt::kGameImageName)
{
    c.field("grid", &RoomListPanel::grid, rt::Public);
    c.method("Start", &RoomListPanel::Start);
}

// Returns null for text that cannot be listed, but an empty JSON array gives an array of length 0.
// Build stops on null and simply adds no buttons for the empty one.
rt::Ref<rt::Array<rt::Ref<RoomButtonData>>> RoomListPanel::ParseGameList(rt::Ref<rt::String> text)
{
    if (!text)
    {
        LogLine(std::string(kGameListLog) + "missing");
        return nullptr;
    }
    try
    {
        rt::Ref<LitJson::JsonData> list = LitJson::JsonMapper::ToObject(text);
        if (!list->get_IsArray())
        {
            LogLine(std::string(kGameListLog) + "not a list of entries");
            return nullptr;
        }
        // The array is sized from the JSON count and filled by index, so every element is set once
        // the loop ends and Build can read entries without null checks.
        rt::Ref<rt::Array<rt::Ref<RoomButtonData>>> out = rt::NewArray<rt::Ref<RoomButtonData>>(list->get_Count());
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            rt::Ref<LitJson::JsonData> item = list->get_Item(i);
            rt::Ref<RoomButtonData> entry = rt::New<RoomButtonData>();
            // Each member is optional, and an absent one keeps the default of RoomButtonData. The
            // type is strict, though: a game id written as a string raises at GetInt instead of
            // being converted.
            if (rt::Ref<LitJson::JsonData> v = Member(item, C::kGameListPicture))
                entry->IconName = v->GetString();
            if (rt::Ref<LitJson::JsonData> v = Member(item, C::kGameListSecondPicture))
                entry->BadgeName = v->GetString();
            if (rt::Ref<LitJson::JsonData> v = Member(item, C::kGameListName))
                entry->GameName = v->GetString();
            if (rt::Ref<LitJson::JsonData> v = Member(item, C::kGameListGameId))
                entry->KindId = v->GetInt();
            if (rt::Ref<LitJson::JsonData> v = Member(item, C::kGameListFeatured))
                entry->OpensPageThree = v->GetBoolean();
            if (rt::Ref<LitJson::JsonData> v = Member(item, C::kGameListSecond))
                entry->OpensMatchPage = v->GetBoolean();
            (*out)[i] = entry;
        }
        return out;
    }
    catch (rt::ManagedThrow& error)
    {
        // One bad entry rejects the whole list: if the third of five entries raises, the two
        // already read are dropped as well and the caller gets null.
        LogLine(kGameListLog + rt::StringToUtf8(error.get()->get_Message()));
        return nullptr;
    }
}

void RoomListPanel::Start()
{
    // Its entries open the table list through the screen bridge.
    InstallRoomsBridge();
    // On Android the streaming assets can lie inside the application package, where an ordinary
    // file read does not reach them, so the list is fetched by a web request. Build then runs from
    // the web result instead of from here.
    if (OlvexEngine::Application::get_platform() == kAndroid)
    {
        // The handler is registered before the request starts, so the answer cannot come back with
        // nobody listening.
        webListener = rt::Bind(this, &RoomListPanel::Build);
        NetEvents::SetWebResult(webListener.get());
        if (rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance())
            runner->Get(ScreenText(rt::StringToUtf8(OlvexEngine::Application::get_streamingAssetsPath()) + "/" +
                                   C::kGameListFile),
                        nullptr);
        return;
    }
    Build(LocalFileStore::ReadStreamingLine(ScreenText(C::kGameListFile)));
}

// Reached directly from Start or later as the web result handler. In the second case the panel may
// have changed meanwhile, which is why the grid is tested again here.
void RoomListPanel::Build(rt::Ref<rt::String> text)
{
    // Removes the handler before any early return, so a web result meant for something else cannot
    // fill this grid a second time. On the local path there is no listener and the step is
    // skipped.
    if (webListener)
        NetEvents::RemoveWebResult(webListener.get());
    webListener = nullptr;
    rt::Ref<rt::Array<rt::Ref<RoomButtonData>>> entries = ParseGameList(text);
    rt::Ref<rt::Array<int32_t>> selected = GameGlobals::SelectedGameIds;
    if (!entries || !selected || !Alive(grid.get()))
        return;
    rt::Ref<OlvexEngine::GameObject> prefab = ListPrefab(C::kRoomButtonPrefab);
    if (!prefab)
        return;
    // The outer loop runs over the selected ids, so their order wins over the file's. With ids 301
    // and 10 selected and a file holding 10, 301, 10, the buttons come out as 301, 10, 10. An id
    // selected twice would list its entries twice.
    for (int32_t s = 0; s < selected->Length(); ++s)
        for (int32_t i = 0; i < entries->Length(); ++i)
        {
            rt::Ref<RoomButtonData> entry = (*entries)[i];
            if (entry->KindId != (*selected)[s] || entry->OpensMatchPage)
                continue;
            rt::Ref<OlvexEngine::GameObject> item = UITools::InstantiateUnder(grid, prefab);
            if (rt::Ref<RoomEntryButton> button = item->GetComponent<RoomEntryButton>())
            {
                // The entry, mode and filter are set before the game id, so the button already
                // holds them when set_GameId runs.
                button->Room = entry;
                button->EntryMode = kEntryMode;
                button->ServerFilter = kRoomListFilter;
                button->set_GameId(entry->KindId);
            }
            ShowGameName(item, entry);
        }
    RepositionListGrid(grid);
}

// ---- [Server list] ----

OLX_REGISTER(ServerListPanel, "", rt::kGameImageName)
{
    c.field("grid", &ServerListPanel::grid, rt::Public);
    c.method("Start", &ServerListPanel::Start);
}

void ServerListPanel::Start()
{
    // Selector 1 asks for the category of room mode 4, selector 2 for the one used by all other
    // modes.
    const int32_t selector = GameGlobals::ServerType == 4 ? 1 : 2;
    rt::Ref<GameFlowController::ServerList> servers = GameFlowController::GetServerList(selector, kGameId);
    // A null list and an empty one are treated alike. The test comes before the backdrop is made,
    // so the message does not appear over an empty backdrop.
    if (!servers || servers->get_Count() == 0)
    {
        ListMessage("", kNoServer);
        return;
    }
    // The backdrop is optional: without its prefab or the UI root the servers are still listed. It
    // hangs under the root, not under the grid, so the grid does not lay it out as an item.
    if (rt::Ref<OlvexEngine::GameObject> backdrop = ListPrefab(kBackdropPrefab))
    {
        rt::Ref<OlvexEngine::GameObject> root = OlvexEngine::GameObject::Find(ScreenText(C::kUIRoot));
        if (Alive(root.get()))
            UITools::InstantiateUnder(root, backdrop);
    }
    rt::Ref<OlvexEngine::GameObject> prefab = ListPrefab(kItemPrefab);
    if (!prefab || !Alive(grid.get()))
        return;
    for (int32_t i = 0; i < servers->get_Count(); ++i)
    {
        rt::Ref<OlvexEngine::GameObject> item = UITools::InstantiateUnder(grid, prefab);
        if (rt::Ref<ServerListItem> view = item->GetComponent<ServerListItem>())
            view->SetServer(servers->get_Item(i));
    }
    RepositionListGrid(grid);
}

OLX_REGISTER(ServerListItem, "", rt::kGameImageName)
{
    c.field("nameLabel", &ServerListItem::nameLabel, rt::Public);
    c.method("Start", &ServerListItem::Start);
    c.method("OnDestroy", &ServerListItem::OnDestroy);
}

void ServerListItem::Start()
{
    // Start only binds the tap, so it does not matter whether it runs before or after SetServer;
    // until a server is set, OnClick returns at once.
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &ServerListItem::OnClick);
}

void ServerListItem::OnDestroy()
{
    // An item can be destroyed while its connection is still pending. Without this removal
    // NetEvents would keep a handler bound to a destroyed item.
    if (stateListener)
        NetEvents::RemoveConnectionStateB(stateListener.get());
    stateListener = nullptr;
}

void ServerListItem::SetServer(rt::Ref<GameServerEntry> entry)
{
    if (Alive(nameLabel.get()))
        nameLabel->SetText(GameUtil::BytesToText(entry->Name));
    server = entry;
}

void ServerListItem::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    if (!server)
        return;
    // Stored ahead of the score check, so the kind is already in place when that check runs.
    GameGlobals::GameKind = server->KindId;
    rt::Ref<GameFlowController> flow = GameFlowController::get_Instance();
    if (!flow || !flow->CheckEntryScore(server->MinScore))
        return;
    rt::Ref<NetManager> net = NetManager::get_Instance();
    if (!net)
        return;
    // Any earlier connection is dropped only after the score check has passed, so a refused tap
    // leaves it untouched.
    net->Disconnect();
    // A second tap before the first report replaces the old listener, so this item never has more
    // than one registered. The new one is added before ConnectToRoom so that an early report is
    // not missed.
    if (stateListener)
        NetEvents::RemoveConnectionStateB(stateListener.get());
    stateListener = rt::Bind(this, &ServerListItem::OnConnectionState);
    NetEvents::AddConnectionStateB(stateListener.get());
    GameData* data = GameData::get_Instance().get();
    // The table list counts its seats from these players, so people left from an earlier room
    // would appear at this room's tables. KeepPlayersOnEntry turns the clearing off.
    if (data && data->Players && !GameGlobals::KeepPlayersOnEntry)
        data->Players->Clear();
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowWaitingIndicator(kWaitSeconds);
    ConnectToRoom(net, server, server->KindId);
}

// Handles one report per tap: the listener goes away on the first state, whatever its code, so
// later changes of the connection do not reach this item. Success needs nothing more here, because
// ConnectToRoom has already sent the logon.
void ServerListItem::OnConnectionState(int32_t code)
{
    NetEvents::RemoveConnectionStateB(stateListener.get());
    stateListener = nullptr;
    rt::Ref<PanelManager> panels = PanelManager::get_Instance();
    if (panels)
        panels->HideWaitingIndicator();
    if (code != kStateNoConnection)
        return;
    ListMessage("", kNoConnection);
    if (panels)
        panels->HideWaitingIndicator();
}

// ---- [Small buttons] ----

OLX_REGISTER(PanelCloseButton, "", rt::kGameImageName)
{
    c.method("Start", &PanelCloseButton::Start);
}

void PanelCloseButton::Start()
{
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &PanelCloseButton::OnClick);
}

void PanelCloseButton::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    // Passes the button's own object, so the button needs no reference to the panel it belongs to.
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ClosePanel(get_gameObject());
}

OLX_REGISTER(PopupOpenButton, "", rt::kGameImageName)
{
    c.field("button", &PopupOpenButton::button, rt::Public);
    c.method("Awake", &PopupOpenButton::Awake);
    c.method("Start", &PopupOpenButton::Start);
}

void PopupOpenButton::Start()
{
    // The tap belongs to the object in the button field, not to the one carrying this component.
    // With no live object there, nothing is bound.
    if (Alive(button.get()))
        UIInputHook::GetOrAdd(button)->clickHandler = rt::Bind(this, &PopupOpenButton::OnClick);
}

void PopupOpenButton::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->OpenPopupPanel(ScreenText(kPopupPrefab));
}
