/*
 * Shows a seated player's details, throws props at that player, and wires the seat avatars that
 * bring the panel up. An avatar click looks the chair up in the room's user list, opens the panel,
 * then hands the player to the instance that Awake stored. ShowPlayer records the target user id,
 * which prop clicks send and Start looks up. Prop counts go from the game globals into label
 * texts, and the clicks read them back from there. User numbers live in a process-wide map that
 * outlasts a panel, while the web answer arrives through a listener the panel removes when
 * destroyed.
 */
#include "Game/Screens/Table/PlayerInfo.h"

#include "Game/App/AvatarCache.h"
#include "Game/App/GameData.h"
#include "Game/App/NetMessageRouter.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/LogonRecords.h"
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Platform/Corlib/System/FileIO.h"
#include "Platform/LitJson/JsonData.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <string>

namespace
{
// Turns an absent object into a null reference exception at the point of use, so the method stops
// before it works on a missing reference.
template <class T>
rt::Ref<T> InfoRequired(rt::Ref<T> value)
{
    if (!Alive(value.get()))
        rt::ThrowNullReference();
    return value;
}

// A missing list and an index outside it raise the same exception as an empty entry: with four
// buttons in the list, slot 4 throws instead of reading past the end.
template <class T>
rt::Ref<T> InfoSlot(const rt::Ref<rt::Array<rt::Ref<T>>>& list, int32_t slot)
{
    if (!list || slot < 0 || slot >= list->Length())
        rt::ThrowNullReference();
    return InfoRequired((*list)[slot]);
}

rt::Ref<PanelManager> InfoPanels()
{
    return InfoRequired(PanelManager::get_Instance());
}

// Creates the map on first use, since either a payload or an opening panel may ask for it first.
rt::Ref<sys::Dictionary<uint32_t, int32_t>> UserNumbers()
{
    if (!GameGlobals::UserNumbers)
        GameGlobals::UserNumbers = rt::New<sys::Dictionary<uint32_t, int32_t>>();
    return GameGlobals::UserNumbers;
}
} // namespace

// ---- [Panel] ----

OLX_REGISTER(PlayerInfoPanel, "", rt::kGameImageName)
{
    c.field("avatar", &PlayerInfoPanel::avatar, rt::Public);
    c.field("propButtons", &PlayerInfoPanel::propButtons, rt::Public);
    c.field("getPropsButton", &PlayerInfoPanel::getPropsButton, rt::Public);
    c.field("closeButton", &PlayerInfoPanel::closeButton, rt::Public);
    c.field("nameLabel", &PlayerInfoPanel::nameLabel, rt::Public);
    c.field("scoreLabel", &PlayerInfoPanel::scoreLabel, rt::Public);
    c.field("secondLabel", &PlayerInfoPanel::secondLabel, rt::Public);
    c.field("numberLabel", &PlayerInfoPanel::numberLabel, rt::Public);
    c.field("countLabels", &PlayerInfoPanel::countLabels, rt::Public);
    c.method("Awake", &PlayerInfoPanel::Awake);
    c.method("Start", &PlayerInfoPanel::Start);
    c.method("OnDestroy", &PlayerInfoPanel::OnDestroy);
    c.method("OnWebResult", &PlayerInfoPanel::OnWebResult);
}

rt::Ref<PlayerInfoPanel> PlayerInfoPanel::get_Instance()
{
    // The static reference can still hold a panel that is no longer alive, which is reported as
    // none.
    return Alive(Instance.get()) ? Instance : nullptr;
}

void PlayerInfoPanel::Awake()
{
    // The first living panel keeps the place; a second one does not displace it.
    if (!Alive(Instance.get()))
        Instance = this;
}

void PlayerInfoPanel::OnDestroy()
{
    // Clears only its own entry, so destroying a second panel leaves the registered one reachable.
    if (Instance.get() == this)
        Instance = nullptr;
    // A check still on its way answers nobody once the panel is gone.
    if (webListener)
        NetEvents::RemoveWebResult(webListener.get());
    webListener = nullptr;
}

std::string PlayerInfoPanel::FaceImageName(int32_t faceId, int32_t gender)
{
    // Ids outside 0 to 6, negative ones too, fall back to image 1: id 9 with gender 1 gives the
    // first prefix and 1, id 6 with gender 0 the second prefix and 6.
    const int32_t index = faceId >= 0 && faceId < kBuiltInFaces ? faceId : 1;
    return std::string(gender == 1 ? kFacePrefixFirst : kFacePrefixSecond) + std::to_string(index);
}

void PlayerInfoPanel::Start()
{
    users = GameState::Data()->get_RoomUsers();
    // One listener for the process: the map stays fresh after the panel closes.
    static bool listening = false;
    if (!listening)
    {
        // The handler captures nothing and calls a static method, so it keeps no panel alive.
        NetEvents::AddUserInfoPayload(
            rt::MakeDelegate<void(rt::Ref<ByteArray>)>([](rt::Ref<ByteArray> payload) { UpdateUserValue(payload); }));
        listening = true;
    }
    for (int32_t i = 0; i < 5; ++i)
        UIInputHook::GetOrAdd(InfoSlot(propButtons, i))->clickHandler = rt::Bind(this, &PlayerInfoPanel::OnPropClick);
    UIInputHook::GetOrAdd(InfoRequired(closeButton))->clickHandler = rt::Bind(this, &PlayerInfoPanel::OnCloseClick);
    UIInputHook::GetOrAdd(InfoRequired(getPropsButton))->clickHandler = rt::Bind(this, &PlayerInfoPanel::OnShopClick);
    // HasProps compares these exact texts, so a count of 0 must read x0; a change of format here
    // has to be made there as well.
    for (int32_t i = 0; i < 5; ++i)
        InfoSlot(countLabels, i)->SetText(ScreenText(kCountPrefix + std::to_string(GameGlobals::PropCounts[i])));
    // A number already received for the target replaces the one ShowPlayer wrote, if ShowPlayer
    // ran first; without an entry the label keeps its text.
    int32_t number = 0;
    if (UserNumbers()->TryGetValue(uint32_t(targetUserId), number))
        InfoRequired(numberLabel)->SetText(ScreenText(std::to_string(number)));
    SendWebCheck();
}

void PlayerInfoPanel::SendWebCheck()
{
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    if (!Alive(runner.get()))
        return;
    rt::Ref<SelfUserInfo> self = GameState::Self();
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(ScreenText(kWebAccountKey), self->Account ? self->Account : ScreenText(""));
    query->set_Item(ScreenText(kWebKindKey), ScreenText(kWebKindValue));
    query->set_Item(ScreenText(kWebSessionKey), self->SessionText ? self->SessionText : ScreenText(""));
    // A repeated call drops the previous listener first, so the panel does not leave an old one
    // registered. The delegate is kept for OnDestroy to remove, and it is registered before the
    // request goes out so that no answer can come ahead of it.
    if (webListener)
        NetEvents::RemoveWebResult(webListener.get());
    webListener = rt::Bind(this, &PlayerInfoPanel::OnWebResult);
    NetEvents::SetWebResult(webListener.get());
    runner->Get(ScreenText(rt::StringToUtf8(ServerConfig::get_WebBase()) + kWebCheckPath), query);
}

void PlayerInfoPanel::ShowPlayer(rt::Ref<GamePlayer> player)
{
    targetUserId = int32_t(player->UserId);
    InfoRequired(numberLabel)->SetText(ScreenText(std::to_string(player->SignedValue)));
    InfoRequired(nameLabel)->SetText(GameUtil::BytesToText(player->Name));
    InfoRequired(scoreLabel)->SetText(GameUtil::MoneyText(player->Score));
    InfoRequired(secondLabel)->SetText(ScreenText(std::to_string(player->LastValue)));
    const int32_t face = player->WordValue;
    // Id 3 loads built-in image 3 from the set chosen by FlagA; id 7 is the first that goes to the
    // cache.
    if (face < kBuiltInFaces)
    {
        InfoRequired(avatar)->SetMainTexture(OlvexEngine::Resources::Load<OlvexEngine::Texture>(
            ScreenText(kFaceFolder + FaceImageName(face, player->FlagA))));
    }
    else if (rt::Ref<AvatarCache> cache = AvatarCache::get_Instance(); Alive(cache.get()))
    {
        rt::Ref<rt::String> path = cache->PathFor(player->UserId);
        if (sys::File::Exists(path))
            StartCoroutine(AvatarCache::LoadImageRoutine(path, InfoRequired(avatar)->get_gameObject()));
    }
    if (player->UserId == GameState::Self()->UserId)
        for (int32_t i = 0; i < 5; ++i)
            if (rt::Ref<OlvexEngine::BoxCollider> collider = InfoSlot(propButtons, i)->GetComponent<OlvexEngine::BoxCollider>())
                collider->set_enabled(false);
}

void PlayerInfoPanel::OnPropClick(rt::Ref<OlvexEngine::GameObject> clicked)
{
    const std::string name = clicked ? rt::StringToUtf8(clicked->get_name()) : "";
    int32_t slot = -1;
    // The position in the name table links button, count label and prop kind: PropThrow1003 is
    // slot 2, checks countLabels[2] and sends 1003. Slot 4 goes on unchecked because UseProp
    // checks its count itself.
    for (int32_t i = 0; i < 5; ++i)
        if (name == kButtonNames[i])
            slot = i;
    if (slot < 0)
        UseProp(0);
    else if (slot == 4)
        UseProp(1005);
    else if (HasProps(InfoSlot(countLabels, slot)->GetText()))
        UseProp(1001 + slot);
}

bool PlayerInfoPanel::HasProps(rt::Ref<rt::String> countText)
{
    // The label text is the count here, so anything other than x0 passes as having props.
    if (rt::StringToUtf8(countText) != std::string(kCountPrefix) + "0")
        return true;
    // While the get-props button is showing, the panel stays open behind the offer, and accepting
    // it goes through OpenShop. Otherwise the player gets a plain message and the panel closes.
    if (Alive(getPropsButton.get()) && getPropsButton->get_activeSelf())
    {
        InfoPanels()->ShowConfirmBox(nullptr, ScreenText(kNoneLeftOffer), rt::Bind(this, &PlayerInfoPanel::OnShopClick),
                                     nullptr);
    }
    else
    {
        InfoPanels()->ShowMessageBox(nullptr, ScreenText(kNoneLeft), false, nullptr, nullptr);
        Close();
    }
    return false;
}

void PlayerInfoPanel::UseProp(int32_t kind)
{
    // Kind 1005 sends no gift from here: it puts the horn prefab under the UI root and closes the
    // panel. With none left it returns early, as HasProps has already answered the player.
    if (kind == 1005)
    {
        if (!HasProps(InfoSlot(countLabels, 4)->GetText()))
            return;
        if (rt::Ref<OlvexEngine::GameObject> horn =
                OlvexEngine::Resources::Load<OlvexEngine::GameObject>(ScreenText(kHornPrefab)))
            UITools::InstantiateUnder(InfoPanels()->FindUiRoot(), horn);
        Close();
        return;
    }
    rt::Ref<NetManager> net = NetManager::get_Instance();
    if (net && net->IsConnected())
        NetProtocol::SendGift(kind, targetUserId);
    Close();
}

void PlayerInfoPanel::OpenShop()
{
    GameLog::Log(ScreenText(kShopLine));
    // The overlay and this panel are closed before the shop opens, so the shop does not come up
    // beneath or beside them.
    PanelManager::CloseOverlayB();
    Close();
    InfoPanels()->OpenPanel(ScreenText(kShopPrefab));
}

void PlayerInfoPanel::Close()
{
    InfoPanels()->ClosePanel(get_gameObject());
}

void PlayerInfoPanel::UpdateUserValue(rt::Ref<sys::ByteArray> payload)
{
    // Static, so numbers are collected with no panel open. Padding to the record's size lets a
    // short payload be read as a whole record. A later payload for the same user overwrites the
    // earlier number, but a label already on screen is not rewritten.
    rt::Ref<RoomStatusRecord> record = rt::New<RoomStatusRecord>();
    record->Deserialize(NetMessageRouter::PadBytes(payload, RoomStatusRecord::GetSize()));
    UserNumbers()->set_Item(record->UserId, record->ValueR0);
}

void PlayerInfoPanel::OnWebResult(rt::Ref<rt::String> text)
{
    GameLog::Log(text ? text : ScreenText(""));
    int32_t code = 0;
    try
    {
        rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(text);
        code = json->get_Item(ScreenText(kWebCodeKey))->GetInt();
    }
    catch (rt::ManagedThrow&)
    {
        // Not an answer of the check: the panel stays as it is.
        return;
    }
    if (code == 1)
        return;
    // With the button off, HasProps takes its plain message branch instead of offering the shop.
    GameGlobals::GetPropsHidden = 1;
    if (Alive(getPropsButton.get()))
        getPropsButton->SetActive(false);
}

// ---- [Seat avatar] ----

OLX_REGISTER(SeatAvatarButton, "", rt::kGameImageName)
{
    c.field("avatarButton", &SeatAvatarButton::avatarButton, rt::Public);
    c.field("chairId", &SeatAvatarButton::chairId, rt::Public);
    c.field("seatNumber", &SeatAvatarButton::seatNumber, rt::Public);
    c.method("Start", &SeatAvatarButton::Start);
}

void SeatAvatarButton::Start()
{
    UIInputHook::GetOrAdd(InfoRequired(avatarButton))->clickHandler = rt::Bind(this, &SeatAvatarButton::OnAvatarClick);
    users = GameState::Data()->get_RoomUsers();
}

void SeatAvatarButton::OnAvatarClick(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<OlvexEngine::GameObject> blocking = OlvexEngine::GameObject::Find(ScreenText(kBlockingPopup));
    if (Alive(blocking.get()))
        return;
    // Set before the lookup, so it changes even when the chair turns out to be empty. The lookup
    // goes by chairId, while seatNumber is what gets recorded.
    GameGlobals::PlayerInfoSlot = seatNumber;
    rt::Ref<GamePlayer> player;
    if (users && users->BySeat->TryGetValue(uint16_t(chairId), player) && player)
        OpenPlayerInfo(player);
}

void SeatAvatarButton::OpenPlayerInfo(rt::Ref<GamePlayer> player)
{
    // OpenPanel must come first: the new panel's Awake has to have stored the instance by the time
    // it returns, or the next line throws.
    InfoPanels()->OpenPanel(ScreenText(PlayerInfoPanel::kPanelPrefab));
    InfoRequired(PlayerInfoPanel::get_Instance())->ShowPlayer(player);
}
