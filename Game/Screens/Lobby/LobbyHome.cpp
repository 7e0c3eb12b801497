// Sections: [Life cycle] [Display] [Actions and offer] [Version check]
// [Network events] [Picture upload and download]
#include "Game/Screens/Lobby/LobbyHome.h"

#include "Game/App/AvatarCache.h"
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScoreScreens.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Screens/Lobby/AccountBridge.h"
#include "Game/Screens/Lobby/AvatarBars.h"
#include "Game/Screens/Lobby/AvatarPanels.h"
#include "Game/Screens/Lobby/LobbyBridge.h"
#include "Game/Screens/Lobby/UserInfoPanel.h"
#include "Game/Screens/Login/AccountPanels.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/Screens/Rooms/TablePasswords.h"
#include "Game/Screens/Shop/ShopWindow.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/Screens/Web/WebScreenSupport.h"
#include "Game/Screens/Table/VoiceChat.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/FileIO.h"
#include "Platform/Corlib/System/Format.h"
#include "Platform/Corlib/System/Time.h"
#include "Platform/LitJson/JsonData.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
namespace C = ContentNames;

// A null string becomes an empty one, so callers can join pieces of text without testing each of
// them.
std::string LobbyUtf8(const rt::Ref<rt::String>& text)
{
    return text ? rt::StringToUtf8(text.get()) : std::string();
}

// Null while there is no game data or no user in it. The callers here test the result before they
// read the account.
rt::Ref<SelfUserInfo> LobbySelf()
{
    // The game data is a plain instance in tests: its pointer, not the engine's null test.
    GameData* data = GameData::get_Instance().get();
    return data ? data->get_SelfUser() : nullptr;
}

// A GET of the web service's path with `listener` as the one web-result listener.
void LobbyWebGet(const char* path, rt::Ref<WebParameters> query, rt::Ref<WebResultHandler> listener)
{
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    // Without a runner nothing is asked and the listener is not installed, so the caller simply
    // gets no reply.
    if (!runner)
        return;
    // The listener goes in before the request starts, so the answer has somewhere to arrive. Each
    // reply handler takes it out again as its first step.
    NetEvents::SetWebResult(listener.get());
    runner->Get(ScreenText(LobbyUtf8(ServerConfig::get_WebBase()) + path), query);
}

// The first entry of a reply's data array (raises when the reply has none).
rt::Ref<LitJson::JsonData> FirstDataEntry(const rt::Ref<LitJson::JsonData>& json)
{
    return json->get_Item(ScreenText(GameData::kDataMember))->get_Item(0);
}

// Called from within the reply handlers' try blocks, because a reply without the member raises. A
// member whose string is null reads as empty text.
std::string MemberText(const rt::Ref<LitJson::JsonData>& json, const char* key)
{
    return LobbyUtf8(json->get_Item(ScreenText(key))->GetString());
}

// The reply handlers treat 0 as success, and the offer query also gives 1 a meaning of its own. A
// reply without the member raises and lands in the handler's catch.
int32_t ReplyStatus(const rt::Ref<LitJson::JsonData>& json)
{
    return json->get_Item(ScreenText(GameData::kStatusMember))->GetInt();
}

// Without a panel manager the message is dropped. The last argument is null, so nothing of the
// lobby runs when the box is answered.
void LobbyBox(const std::string& text)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowMessageBox(ScreenText(LobbyHomePanel::kTitle), ScreenText(text), true,
                               ScreenText(LobbyHomePanel::kCaption), nullptr);
}

// An exception may carry no message. The log lines built from this text then end after their
// prefix.
std::string ThrownText(rt::ManagedThrow& thrown)
{
    rt::Ref<rt::String> message = thrown.get()->get_Message();
    return message ? rt::StringToUtf8(message.get()) : std::string();
}
} // namespace

// ---- [Life cycle] ----

OLX_REGISTER(LobbyHomePanel, "", rt::kGameImageName)
{
    c.ctor(&LobbyHomePanel::ctor);
    c.field("button1", &LobbyHomePanel::button1, rt::Public);
    c.field("button2", &LobbyHomePanel::button2, rt::Public);
    c.field("button3", &LobbyHomePanel::button3, rt::Public);
    c.field("button4", &LobbyHomePanel::button4, rt::Public);
    c.field("button5", &LobbyHomePanel::button5, rt::Public);
    c.field("button6", &LobbyHomePanel::button6, rt::Public);
    c.field("button7", &LobbyHomePanel::button7, rt::Public);
    c.field("button8", &LobbyHomePanel::button8, rt::Public);
    c.field("button9", &LobbyHomePanel::button9, rt::Public);
    c.field("button10", &LobbyHomePanel::button10, rt::Public);
    c.field("avatarObject", &LobbyHomePanel::avatarObject, rt::Public);
    c.field("backButton", &LobbyHomePanel::backButton, rt::Public);
    c.field("startObject", &LobbyHomePanel::startObject, rt::Public);
    c.field("nicknameLabel", &LobbyHomePanel::nicknameLabel, rt::Public);
    c.field("scoreLabel", &LobbyHomePanel::scoreLabel, rt::Public);
    c.field("memberBadge", &LobbyHomePanel::memberBadge, rt::Public);
    c.field("musicClip", &LobbyHomePanel::musicClip, rt::Public);
    c.field("pieceInterval", &LobbyHomePanel::pieceInterval, rt::Public);
    c.method("Awake", &LobbyHomePanel::Awake);
    c.method("Start", &LobbyHomePanel::Start);
    c.method("Update", &LobbyHomePanel::Update);
    c.method("OnDestroy", &LobbyHomePanel::OnDestroy);
    c.method("OnLanguageChanged", &LobbyHomePanel::OnLanguageChanged);
    c.method("RequestAvatar", &LobbyHomePanel::RequestAvatar);
    // Registered under the same constant that the crop link in Awake passes to SendMessage. The
    // two must stay equal, since that message requires a receiver.
    c.method(LobbyHomePanel::kOpenPhotoCropMessage, &LobbyHomePanel::OpenPhotoCrop);
}

OLX_REGISTER(LevelLabel, "", rt::kGameImageName)
{
    c.field("label", &LevelLabel::label, rt::Public);
    c.method("Awake", &LevelLabel::Awake);
    c.method("Start", &LevelLabel::Start);
    c.method("OnDestroy", &LevelLabel::OnDestroy);
    c.method("Refresh", &LevelLabel::Refresh);
}

// The static reference can outlast the engine object, so a destroyed label is reported as null
// instead of being handed out.
rt::Ref<LevelLabel> LevelLabel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void LevelLabel::Awake()
{
    // The first living label keeps the place. A second one that wakes beside it leaves Instance
    // alone.
    if (!Alive(Instance.get()))
        Instance = this;
    // The callback captures nothing and looks the label up at each redraw, so it stays valid after
    // this label is destroyed. It then returns false, which says that no label was there to
    // refresh.
    RegisterScoreScreen(ScoreScreen::LevelLabel, [] {
        rt::Ref<LevelLabel> level = LevelLabel::get_Instance();
        if (level)
            level->Refresh();
        return static_cast<bool>(level);
    });
}

// Only the label that holds the place gives it up, so destroying a duplicate does not unhook the
// living one.
void LevelLabel::OnDestroy()
{
    if (Instance.get() == this)
        Instance = nullptr;
}

void LevelLabel::Refresh()
{
    rt::Ref<SelfUserInfo> self = LobbySelf();
    if (self && Alive(label.get()))
        label->SetText(ScreenText(std::to_string(self->Level)));
}

// OnDestroy does not clear Instance, so this test is what keeps a destroyed home panel from being
// returned to the bridge, the account link and the score redraw.
rt::Ref<LobbyHomePanel> LobbyHomePanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

// The path is an empty string rather than null until Start builds it, since the account link can
// hand it out before then.
void LobbyHomePanel::ctor()
{
    pieceInterval = kPieceInterval;
    avatarFilePath = ScreenText("");
}

// Connects the panel to the rest of the game before Start runs: the screen bridge, the account
// link, the score redraw and five network events. The callbacks given to the link and the redraw
// look the panel up when called, so they hold no pointer to this one.
void LobbyHomePanel::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
    InstallLobbyBridge();
    // What the account screens ask of the lobby: whether it is open, its avatar file, its upload.
    InstallLobbyHomeLink({[] { return static_cast<bool>(LobbyHomePanel::get_Instance()); },
                          [] {
                              rt::Ref<LobbyHomePanel> home = LobbyHomePanel::get_Instance();
                              // Callers of this link get null when no home panel lives, and an
                              // empty path when the panel has woken but not started.
                              return home ? home->avatarFilePath : rt::Ref<rt::String>();
                          },
                          [](rt::Ref<rt::Array<uint8_t>> bytes) {
                              if (rt::Ref<LobbyHomePanel> home = LobbyHomePanel::get_Instance())
                                  home->UploadAvatarBytes(bytes);
                          },
                          [](rt::Ref<rt::String> path) {
                              // The crop is the lobby's message, as a photo file's sender reaches it.
                              if (rt::Ref<LobbyHomePanel> home = LobbyHomePanel::get_Instance())
                                  home->get_gameObject()->SendMessage(ScreenText(kOpenPhotoCropMessage), path,
                                                                      OlvexEngine::SendMessageOptions::RequireReceiver);
                          }});
    RegisterScoreScreen(ScoreScreen::LobbyHome, [] {
        rt::Ref<LobbyHomePanel> home = LobbyHomePanel::get_Instance();
        if (home)
            home->RefreshUserInfo();
        return static_cast<bool>(home);
    });
    // The delegates are kept in fields so that OnDestroy can hand the same objects to the matching
    // Remove calls.
    uploadListener = rt::Bind(this, &LobbyHomePanel::OnUploadFaceResult);
    avatarListener = rt::Bind(this, &LobbyHomePanel::OnAvatarReady);
    individualListener = rt::Bind(this, &LobbyHomePanel::OnModifyIndividualResult);
    propBoxListener = rt::Bind(this, &LobbyHomePanel::OnPropBox);
    roomListener = rt::Bind(this, &LobbyHomePanel::OnRoomNotify);
    NetEvents::AddUploadFace(uploadListener.get());
    NetEvents::AddAvatarReady(avatarListener.get());
    NetEvents::AddModifyIndividual(individualListener.get());
    NetEvents::AddPropBox(propBoxListener.get());
    NetEvents::AddRoomNotify(roomListener.get());
}

// Undoes the registrations made in Awake and drops a web reply still awaited, so the static events
// keep no delegate bound to a destroyed panel. A listener added in Awake needs its counterpart
// here.
void LobbyHomePanel::OnDestroy()
{
    if (uploadListener)
        NetEvents::RemoveUploadFace(uploadListener.get());
    if (avatarListener)
        NetEvents::RemoveAvatarReady(avatarListener.get());
    if (individualListener)
        NetEvents::RemoveModifyIndividual(individualListener.get());
    if (propBoxListener)
        NetEvents::RemovePropBox(propBoxListener.get());
    if (roomListener)
        NetEvents::RemoveRoomNotify(roomListener.get());
    // The field keeps the last web listener even after its reply has come, so this may name one
    // that its handler has already taken out.
    if (webListener)
        NetEvents::RemoveWebResult(webListener.get());
    uploadListener = nullptr;
    avatarListener = nullptr;
    individualListener = nullptr;
    propBoxListener = nullptr;
    roomListener = nullptr;
    webListener = nullptr;
}

// Prepares the panel in an order that matters: the avatar path is built before RefreshUserInfo
// looks for that file, and the unwanted buttons are gone before the click handlers are attached.
void LobbyHomePanel::Start()
{
    if (Alive(startObject.get()))
        startObject->SetActive(true);
    if (GameGlobals::InReview())
        for (rt::Ref<GameObject>* button : {&button7, &button8, &button10})
        {
            // The field is set to null as well, so the tables of click handlers below pass over
            // the button through their Alive test.
            if (Alive(button->get()))
                OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(button->get()));
            *button = nullptr;
        }
    // A marker that the lobby is up, on a child of its own.
    rt::Ref<GameObject> child = UITools::CreateChildObject(get_gameObject());
    child->AddComponent<InstanceMarker>();

    rt::Ref<SelfUserInfo> self = LobbySelf();
    // Without a user the id is 0, which still gives a well-formed path. RefreshUserInfo leaves the
    // picture alone in that case.
    const uint32_t userId = self ? self->UserId : 0;
    // The file name is the user id, so two accounts on one device keep separate pictures. User
    // 1234 gets the data directory, the separator, "1234" and the file ending.
    avatarFilePath = ScreenText(LobbyUtf8(OlvexEngine::Application::get_persistentDataPath()) + AvatarCache::kSeparator +
                                std::to_string(userId) + AvatarCache::kFileEnding);
    // A fresh entry asks the server for the prop box, the user information and the server list. A
    // return from a table skips those requests and shows the waiting indicator for a limited time
    // instead.
    if (!GameGlobals::ReturnedFromTable)
    {
        // OnRoomNotify acts only while this is set, so a panel started by a return from a table
        // ignores the room notice.
        firstEntry = true;
        if (self)
        {
            GameData::QueryPropBox();
            GameData::RefreshUserInfo();
            NetProtocol::SendGameServerListRequest();
        }
    }
    else
    {
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            panels->ShowWaitingIndicator(kReturnWaitSeconds);
        // The flag is used up here. Left set, it would make the next start of the lobby count as a
        // return too and skip the requests above.
        GameGlobals::ReturnedFromTable = false;
        GameGlobals::ReturnedFromTableCompanion = false;
    }
    ShowNickname();
    if (musicClip)
        if (rt::Ref<GameSoundPlayer> sound = GameSoundPlayer::get_Instance())
            sound->PlayMusic(musicClip);
    GameGlobals::CardFaceStyle = OlvexEngine::PlayerPrefs::GetInt(ScreenText(C::kPrefCardStyle), 0);

    struct Hook
    {
        rt::Ref<GameObject>* button;
        void (LobbyHomePanel::*action)(rt::Ref<GameObject>);
    };
    // These four actions are members and are bound to this panel. The entries in the second table
    // are plain functions that need no panel, which is why the two tables are separate.
    const Hook hooks[] = {{&button1, &LobbyHomePanel::OnSignIn},
                          {&button2, &LobbyHomePanel::OnQuickJoin},
                          {&button3, &LobbyHomePanel::OnOffer},
                          {&backButton, &LobbyHomePanel::OnBack}};
    // A button that is missing from the layout or was destroyed above is skipped. Assigning
    // clickHandler replaces whatever handler the hook had, so a button has one action.
    for (const Hook& hook : hooks)
        if (Alive(hook.button->get()))
            UIInputHook::GetOrAdd(*hook.button)->clickHandler = rt::Bind(this, hook.action);
    // The panels of other screen groups, opened by their own entries.
    const struct
    {
        rt::Ref<GameObject>* button;
        void (*open)(rt::Ref<GameObject>);
    } entries[] = {{&avatarObject, &LobbyHomePanel::OpenUserInfo},
                   {&button4, &LobbyHomePanel::OpenPropBox},
                   {&button5, &ShopWindow::OnShopButton},
                   {&button6, &LobbyHomePanel::OpenBank},
                   {&button7, &LobbyHomePanel::OpenMail},
                   {&button8, &LobbyHomePanel::OpenTasks},
                   {&button9, &LobbyHomePanel::OpenSettings},
                   {&button10, &LobbyHomePanel::OpenRanking}};
    for (const auto& entry : entries)
        if (Alive(entry.button->get()))
            UIInputHook::GetOrAdd(*entry.button)->clickHandler =
                rt::MakeDelegate<void(rt::Ref<GameObject>)>(entry.open);

    RefreshUserInfo();
    // The sign-in panel and the member badge both depend on this state. Without it the badge stays
    // as the layout has it.
    if (!self || !self->SignInState)
        return;
    // The order of the two tests matters: FirstLobbyToday writes today's mark as it answers, so it
    // is asked only when the sign-in flag is not set. Swapped, it would use up the day's mark even
    // where no panel is to open.
    if (!self->SignInState->Flag && FirstLobbyToday(self))
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            panels->OpenPanel(ScreenText(C::kSignInPanelPrefab));
    // Either source is enough: the membership in the user's own data or the global flag.
    if (Alive(memberBadge.get()))
        memberBadge->SetActive(self->IsMember() || GameGlobals::MemberFlag);
}

// Answers true when the stored mark differs from this account and today's date by the device
// clock, and then stores the new mark, so asking twice gives true and then false. Only the latest
// account is remembered: accounts A, B and A again on one day each get true, because B's mark has
// replaced A's.
bool LobbyHomePanel::FirstLobbyToday(const rt::Ref<SelfUserInfo>& self)
{
    const sys::DateTime now = sys::DateTime::get_Now();
    char day[16];
    // The zero padding gives every day one spelling of ten characters, which fits the buffer with
    // its terminator. Account "abc" yields "abc|" followed by year, month and day; an account that
    // is null leaves the part before the bar empty.
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", int(now.get_Year()), int(now.get_Month()), int(now.get_Day()));
    const std::string shown = (self->Account ? rt::StringToUtf8(self->Account.get()) : std::string()) + "|" + day;
    rt::Ref<rt::String> last = OlvexEngine::PlayerPrefs::GetString(ScreenText(C::kPrefSignInShown), ScreenText(""));
    if (last && rt::StringToUtf8(last.get()) == shown)
        return false;
    // Written with the other preferences (at a pause or the end): a note the device does not keep
    // only means the panel opens again next time.
    OlvexEngine::PlayerPrefs::TrySetSetString(ScreenText(C::kPrefSignInShown), ScreenText(shown));
    return true;
}

namespace
{
// The other groups' screens: the account, the bank and the tasks open as the panel; mail, settings
// and rankings (with the shop and the prop box) as the popup, one at a time, a second replacing
// the first.
void OpenLobbyPanel(const char* path)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->OpenPanel(ScreenText(path));
}

void OpenLobbyPopup(const char* path)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->OpenPopupPanel(ScreenText(path));
}
} // namespace

void LobbyHomePanel::OpenPropBox(rt::Ref<GameObject>)
{
    // The box and the score asked for first, so the popup shows both as the server has them.
    GameData::QueryPropBox();
    GameData::RefreshUserInfo();
    OpenLobbyPopup(C::kPropBoxPrefab);
}

void LobbyHomePanel::OpenUserInfo(rt::Ref<GameObject>)
{
    OpenLobbyPanel(C::kUserInfoPrefab);
}

void LobbyHomePanel::OpenSettings(rt::Ref<GameObject>)
{
    OpenLobbyPopup(C::kSettingsPrefab);
}

void LobbyHomePanel::OpenBank(rt::Ref<GameObject>)
{
    OpenLobbyPanel(C::kBankPanelPrefab);
}

void LobbyHomePanel::OpenMail(rt::Ref<GameObject>)
{
    OpenLobbyPopup(C::kMailBoxPrefab);
}

void LobbyHomePanel::OpenTasks(rt::Ref<GameObject>)
{
    OpenLobbyPanel(C::kTaskListPrefab);
}

void LobbyHomePanel::OpenRanking(rt::Ref<GameObject>)
{
    OpenLobbyPopup(C::kRankingPrefab);
}

// Runs each frame for two jobs: it keeps the back button in step with the main view level and
// gives the picture upload its share of time.
void LobbyHomePanel::Update()
{
    if (Alive(backButton.get()))
    {
        const bool shown = GameGlobals::MainViewLevel != 0;
        // The state is compared first, so SetActive is called only when the visibility really
        // changes and not on every frame.
        if (backButton->get_activeSelf() != shown)
            backButton->SetActive(shown);
    }
    // Outside the button test, so an upload still advances in a layout without a back button.
    SendDuePiece(OlvexEngine::Time::get_deltaTime());
}

// ---- [Display] ----

void LobbyHomePanel::ShowNickname()
{
    rt::Ref<SelfUserInfo> self = LobbySelf();
    if (Alive(nicknameLabel.get()) && self)
        nicknameLabel->SetText(self->Text3 ? self->Text3 : ScreenText(""));
    // The main view goes back to 0 whether or not there is a user. Level 0 is also the value for
    // which Update hides the back button.
    GameGlobals::SetMainViewLevel(0);
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowMainView(0);
}

// Redraws picture, name and coins from the user data held locally and asks the server for nothing.
// It is used at the start, by the score redraw and after a confirmed change; without a user all
// three keep what they show.
void LobbyHomePanel::RefreshUserInfo()
{
    rt::Ref<SelfUserInfo> self = LobbySelf();
    if (!self)
        return;
    // Ids below kFirstCustomFace are pictures shipped with the game, chosen by id and gender,
    // where any gender other than 0 counts as 1. From that id on the picture is the account's own
    // file, with the default picture while the file is not there; fetching it is left to
    // RefreshAvatarSource.
    if (self->FaceId < kFirstCustomFace)
    {
        rt::Ref<OlvexEngine::Texture2D> loaded = OlvexEngine::Resources::Load<OlvexEngine::Texture2D>(
            ScreenText(C::FacePath(self->Gender() != 0 ? 1 : 0, self->FaceId)));
        Widgets().SetWidgetTexture(avatarObject.get(), loaded.get());
    }
    else if (sys::File::Exists(avatarFilePath))
        StartCoroutine(ShowAvatarFile(avatarFilePath));
    else
        ShowDefaultAvatar();
    if (Alive(nicknameLabel.get()))
        nicknameLabel->SetText(self->Text3 ? self->Text3 : ScreenText(""));
    ShowCoins();
}

// Kept apart from RefreshUserInfo so that a language change can format the amount again without
// reloading the picture.
void LobbyHomePanel::ShowCoins()
{
    rt::Ref<SelfUserInfo> self = LobbySelf();
    if (self && Alive(scoreLabel.get()))
        scoreLabel->SetText(GameUtil::MoneyText(self->Score));
}

void LobbyHomePanel::OnLanguageChanged()
{
    ShowCoins();
}

void LobbyHomePanel::ShowDefaultAvatar()
{
    rt::Ref<OlvexEngine::Texture2D> loaded =
        OlvexEngine::Resources::Load<OlvexEngine::Texture2D>(ScreenText(C::kDefaultAvatar));
    Widgets().SetWidgetTexture(avatarObject.get(), loaded.get());
}

// A coroutine, because loading the image takes more than one step. The path is taken by value, so
// the coroutine's own frame keeps it alive across the wait.
rt::Enumerator LobbyHomePanel::ShowAvatarFile(rt::Ref<rt::String> path)
{
    // The engine draws a placeholder for a file it cannot decode and does not say so: a file
    // that cannot be read, or does not start as a PNG or JPEG does, is not handed to it.
    bool picture = false;
    try
    {
        rt::Ref<ByteArray> bytes = sys::File::ReadAllBytes(path);
        // The length test comes first, so a file of three bytes or fewer is refused before the
        // fourth byte is read. A PNG is known by 0x89 and "PNG", a JPEG by its first two bytes
        // 0xFF 0xD8.
        picture = bytes && bytes->Length() > 3 &&
                  (((*bytes)[0] == 0x89 && (*bytes)[1] == 'P' && (*bytes)[2] == 'N' && (*bytes)[3] == 'G') ||
                   ((*bytes)[0] == 0xFF && (*bytes)[1] == 0xD8));
    }
    catch (rt::ManagedThrow& thrown)
    {
        // The flag is still false after a failed read, so the default picture is shown below, just
        // as for a file of the wrong kind.
        LogLine("the avatar file could not be read: " + ThrownText(thrown));
    }
    if (!picture)
    {
        LogLine("the avatar file is no picture: " + LobbyUtf8(path));
        ShowDefaultAvatar();
        co_return;
    }
    // Waits for the loading routine, so this coroutine ends only once that one has.
    co_yield StartCoroutine(AvatarCache::LoadImageRoutine(path, avatarObject));
}

// ---- [Actions and offer] ----

void LobbyHomePanel::OnBack(rt::Ref<GameObject>)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->BackMainView();
}

void LobbyHomePanel::OnSignIn(rt::Ref<GameObject>)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->OpenPanel(ScreenText(C::kSignInPanelPrefab));
}

void LobbyHomePanel::OnQuickJoin(rt::Ref<GameObject>)
{
    QuickJoin();
}

void LobbyHomePanel::OnOffer(rt::Ref<GameObject>)
{
    QueryOffer();
}

// First half of the quick join: checks that a suitable room is listed, shows the waiting panel and
// leaves the choice of room to JoinRandomRoom.
void LobbyHomePanel::QuickJoin()
{
    rt::Ref<GameFlowController::ServerList> servers = GameFlowController::GetServerList(kQuickJoinSelector, kQuickJoinGame);
    if (!servers || servers->get_Count() == 0)
    {
        GameData* data = GameData::get_Instance().get();
        // Tells two reasons for an empty result apart for the log and the player: the game is in
        // the server list but has no quick room, or it is not in the list at all.
        const bool listed = data && data->ServersByKind && data->ServersByKind->ContainsKey(uint16_t(kQuickJoinGame));
        LogLine("quick join: no quick room of game " + std::to_string(kQuickJoinGame) +
                (listed ? " among its listed rooms" : " in the server list"));
        LobbyBox(listed ? kNoQuickSeat : kNoQuickGame);
        return;
    }
    LogLine("quick join");
    if (!Alive(OlvexEngine::GameObject::Find(ScreenText(C::kJoinWaitingName)).get()))
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            panels->OpenPanel(ScreenText(C::kJoinWaitingPrefab));
    // The join is started through a coroutine with a delay of 0 after the waiting panel has been
    // asked for, instead of being called directly from the click.
    StartCoroutine(GameUtil::DelayedCall(rt::Bind(this, &LobbyHomePanel::JoinRandomRoom), 0.0f));
}

// Second half of the quick join: picks a room at random, checks the entry score, changes the
// connection over and sends the room logon. Each way out before or at a failed logon goes through
// giveUp.
void LobbyHomePanel::JoinRandomRoom()
{
    // A join given up takes its waiting panel with it: the panel has no way out of its own.
    const auto giveUp = [] {
        rt::Ref<OlvexEngine::GameObject> waiting = OlvexEngine::GameObject::Find(ScreenText(C::InstanceName(C::kJoinWaitingName)));
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance(); panels && Alive(waiting.get()))
            panels->ClosePanel(waiting);
    };
    // Asked for again because this runs later than the check in QuickJoin, and the server list may
    // have changed in between.
    rt::Ref<GameFlowController::ServerList> servers = GameFlowController::GetServerList(kQuickJoinSelector, kQuickJoinGame);
    if (!servers || servers->get_Count() == 0)
        return giveUp();
    // The count is the exclusive end of the range, so three rooms give index 0, 1 or 2. The empty
    // list was turned away above, which keeps the index valid.
    rt::Ref<GameServerEntry> entry = servers->get_Item(OlvexEngine::Random::Range(0, servers->get_Count()));
    rt::Ref<GameFlowController> flow = GameFlowController::get_Instance();
    rt::Ref<NetManager> net = NetManager::get_Instance();
    // Tested before Disconnect, so a player who may not enter keeps the present connection.
    if (!flow || !net || !flow->CheckEntryScore(entry->MinScore))
        return giveUp();
    net->Disconnect();
    // The game kind and the entry flag are set before the new connection is opened, so they
    // already describe this join when its first events arrive.
    GameGlobals::GameKind = kQuickJoinGame;
    GameGlobals::RoomEntryFlag = false;
    GameData* data = GameData::get_Instance().get();
    // Players left from an earlier room are dropped before the new room can report its own. The
    // list is kept while a return from a table is still marked.
    if (data && data->Players && !GameGlobals::ReturnedFromTable)
        data->Players->Clear();
    net->Connect(GameUtil::FormatNumberText(entry->HostNumber), entry->Port);
    GameGlobals::ReconnectHost = GameUtil::IntToIp(int32_t(entry->Address));
    GameGlobals::ReconnectPort = entry->Port;
    // A logon that cannot be sent only closes the waiting panel. The globals set above and the
    // connection asked for are not taken back here.
    if (!GameFlowController::SendRoomLogon(net, kQuickJoinGame))
        giveUp();
}

void LobbyHomePanel::QueryOffer()
{
    rt::Ref<SelfUserInfo> self = LobbySelf();
    if (!self)
        return;
    // This user already has what the offer leads to, so the feature panel opens at once and the
    // web service is not asked.
    if (self->Kind7Flag)
    {
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            panels->OpenPanel(ScreenText(C::kFeaturePanelPrefab));
        return;
    }
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    // A missing account or key is sent as empty text, so the query always carries the same three
    // members.
    query->set_Item(ScreenText(kAccountKey), self->Account ? self->Account : ScreenText(""));
    query->set_Item(ScreenText(kActionKey), ScreenText(kQueryAction));
    query->set_Item(ScreenText(kCredentialKey), self->WebKey ? self->WebKey : ScreenText(""));
    // The delegate is stored before the request because both the reply handler and OnDestroy
    // remove it through this field.
    webListener = rt::Bind(this, &LobbyHomePanel::OnOfferReply);
    LobbyWebGet(kOfferPath, query, webListener);
}

// Sorts the reply into four outcomes: no text reports the service as unreachable, status 1 opens
// the feature panel, status 0 shows the price and asks for confirmation, and any other status ends
// without a message.
void LobbyHomePanel::OnOfferReply(rt::Ref<rt::String> text)
{
    // Taken out before any early return, so the answer to a later web request is not delivered to
    // this handler as well.
    NetEvents::RemoveWebResult(webListener.get());
    WebRequestRunner::LogReply("offer reply: ", text);
    if (!text)
    {
        web_screens::ReportUnreachable();
        return;
    }
    try
    {
        rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(text);
        const int32_t status = ReplyStatus(json);
        rt::Ref<PanelManager> panels = PanelManager::get_Instance();
        if (status == 1)
        {
            if (panels)
                panels->OpenPanel(ScreenText(C::kFeaturePanelPrefab));
            return;
        }
        if (status != 0)
            return;
        rt::Ref<LitJson::JsonData> entry = FirstDataEntry(json);
        // Price and offer id are kept in fields because ConfirmOffer needs them after this reply
        // is gone. The price stays text here, since it is shown exactly as sent and parsed only on
        // confirmation.
        offerPriceText = ScreenText(MemberText(entry, kPriceMember));
        offerIdText = ScreenText(MemberText(entry, kOfferMember));
        if (panels)
            panels->ShowConfirmBox(ScreenText(kTitle),
                                   // Each fixed piece in the player's language, the price between them.
                                   ScreenText(LobbyUtf8(Localized(kOfferPrefix)) + LobbyUtf8(offerPriceText) +
                                              LobbyUtf8(Localized(kOfferSuffix))),
                                   rt::Bind(this, &LobbyHomePanel::ConfirmOffer), nullptr);
    }
    catch (rt::ManagedThrow& thrown)
    {
        web_screens::ReportUnreadable(std::string("offer reply unreadable: ") + ThrownText(thrown));
    }
}

// Runs when the player accepts the price. It compares the balance held locally with the price,
// then either sends the purchase or offers the way to the recharge popup.
void LobbyHomePanel::ConfirmOffer(rt::Ref<GameObject>)
{
    PanelManager::CloseOverlayB();
    rt::Ref<SelfUserInfo> self = LobbySelf();
    if (!self)
        return;
    int64_t price = 0;
    try
    {
        // A price that is not a whole number, or is too large for 32 bits, raises here. The
        // purchase is then given up before anything is sent.
        price = sys::Int32::Parse(offerPriceText);
    }
    catch (rt::ManagedThrow& thrown)
    {
        web_screens::ReportUnreadable(std::string("offer price unreadable: ") + ThrownText(thrown));
        return;
    }
    // A balance equal to the price is enough: with a price of 100, a balance of 100 goes on to the
    // purchase and 99 leads to the recharge question.
    if (int64_t(self->Balance) < price)
    {
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            panels->ShowConfirmBox(ScreenText(kTitle), ScreenText(kBalanceTooLow),
                                   rt::Bind(this, &LobbyHomePanel::OpenShopForOffer), nullptr);
        return;
    }
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(ScreenText(kAccountKey), self->Account ? self->Account : ScreenText(""));
    query->set_Item(ScreenText(kActionKey), ScreenText(kBuyAction));
    // The offer is named by its id alone and the price is not sent along. The id comes from the
    // last readable offer reply.
    query->set_Item(ScreenText(kOfferKey), offerIdText ? offerIdText : ScreenText(""));
    query->set_Item(ScreenText(kCredentialKey), self->WebKey ? self->WebKey : ScreenText(""));
    webListener = rt::Bind(this, &LobbyHomePanel::OnOfferPurchaseReply);
    LobbyWebGet(kOfferPath, query, webListener);
}

void LobbyHomePanel::OpenShopForOffer(rt::Ref<GameObject>)
{
    PanelManager::CloseOverlayB();
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->OpenPopupPanel(ScreenText(C::kRechargePopupPrefab));
}

// Ends the purchase. Success is status 0 alone; any other status shows the message from the reply,
// and a reply lacking that message is reported as unreadable.
void LobbyHomePanel::OnOfferPurchaseReply(rt::Ref<rt::String> text)
{
    NetEvents::RemoveWebResult(webListener.get());
    PanelManager::CloseOverlayB();
    if (!text)
    {
        web_screens::ReportUnreachable();
        return;
    }
    try
    {
        rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(text);
        if (ReplyStatus(json) != 0)
        {
            LobbyBox(MemberText(json, GameData::kMessageMember));
            return;
        }
        LobbyBox(kOfferBought);
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            panels->OpenPanel(ScreenText(C::kFeaturePanelPrefab));
        // The local balance is not reduced here. The new figures are asked of the server, so the
        // lobby shows what the purchase really left.
        GameData::RefreshUserInfo();
    }
    catch (rt::ManagedThrow& thrown)
    {
        web_screens::ReportUnreadable(std::string("offer purchase reply unreadable: ") + ThrownText(thrown));
    }
}

// ---- [Version check] ----

void LobbyHomePanel::CheckVersion()
{
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    // The keys and the path are the login panel's own, so lobby and login put the same question to
    // the web service. Changing them there changes this check too.
    query->set_Item(ScreenText(LoginPanel::kVersionNumberKey), ScreenText(std::to_string(GameGlobals::ClientVersionNumber)));
    query->set_Item(ScreenText(LoginPanel::kVersionTextKey), ScreenText(GameGlobals::ClientVersionText));
    webListener = rt::Bind(this, &LobbyHomePanel::OnVersionReply);
    LobbyWebGet(LoginPanel::kVersionPath, query, webListener);
}

// Compares the client's version with the one in the reply and opens an update prompt when the
// client is behind. An unreadable reply is only logged, so the player stays in the lobby
// undisturbed.
void LobbyHomePanel::OnVersionReply(rt::Ref<rt::String> text)
{
    NetEvents::RemoveWebResult(webListener.get());
    rt::Ref<GameObject> overlay = OlvexEngine::GameObject::Find(ScreenText(LoginPanel::kVersionOverlay));
    // The overlay goes before the reply is looked at, so it does not stay on the screen when the
    // answer is missing or unreadable.
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(overlay.get()));
    if (!text)
    {
        web_screens::ReportUnreachable();
        return;
    }
    // Declared outside the try block because the comparison after it uses them. Any failure inside
    // returns, so they are never compared half filled.
    int32_t local = 0, server = 0;
    bool insisting = false;
    std::string download;
    try
    {
        rt::Ref<LitJson::JsonData> entry = FirstDataEntry(LitJson::JsonMapper::ToObject(text));
        // Stored before the version numbers are parsed, so it keeps the new value even if one of
        // those turns out unreadable.
        GameGlobals::ReviewNumberText = ScreenText(MemberText(entry, LoginPanel::kReviewMember));
        // The client's version text has to be a whole number. A form such as "1.2" would raise
        // here and end the check with a log line.
        local = sys::Int32::Parse(ScreenText(GameGlobals::ClientVersionText));
        server = sys::Int32::Parse(ScreenText(MemberText(entry, LoginPanel::kVersionMember)));
        insisting = MemberText(entry, LoginPanel::kPromptMember) == LoginPanel::kPromptSelector;
        download = MemberText(entry, LoginPanel::kDownloadMember);
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogLine("version reply unreadable: " + ThrownText(thrown));
        return;
    }
    // Client 12 against server 13 opens the prompt; 13 against 13, or 14 against 13, only writes
    // the log line. The prompt member of the reply picks which of the two prefabs is opened.
    if (local < server)
    {
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            panels->OpenPanel(ScreenText(insisting ? C::kUpdatePromptPrefab : C::kUpdatePromptOptionalPrefab));
        // The prompt's update button leads to the address the reply names, as after the login.
        if (rt::Ref<UpdatePromptPanel> prompt = UpdatePromptPanel::get_Instance())
            prompt->SetDownloadUrl(ScreenText(download));
        return;
    }
    LogLine("lobby version " + std::to_string(local) + " against " + std::to_string(server));
}

// ---- [Network events] ----

void LobbyHomePanel::OnModifyIndividualResult(rt::Ref<CMD_GP_ModifyIndividualResult> record)
{
    // The indicator is hidden before the result is read, so a refused change does not leave the
    // player waiting.
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->HideWaitingIndicator();
    if (record->Result != 0)
    {
        const std::string message = record->Message ? LobbyUtf8(GameUtil::BytesToText(record->Message)) : std::string();
        // The code is added after the server's text, so the box still says something when the
        // message is null.
        LobbyBox(message + kModifySeparator + std::to_string(record->Result));
        return;
    }
    rt::Ref<SelfUserInfo> self = LobbySelf();
    // The result does not say what was changed. A pending nickname that is not empty marks a
    // rename; a change of face alone arrives with it empty and gets no message box.
    const bool renamed = GameGlobals::PendingNickname && GameGlobals::PendingNickname->Length() > 0;
    if (self && renamed)
        self->Text3 = GameGlobals::PendingNickname;
    if (renamed)
        LobbyBox(LocalizedWith(kRenamedText, rt::StringToUtf8(GameGlobals::PendingNickname.get())));
    // Cleared once it has been applied and announced. Left in place, the next successful change of
    // face would be announced as a rename.
    GameGlobals::PendingNickname = ScreenText("");
    // The open user information panel takes the face and gender it sent.
    UserInfoPanel::ApplyConfirmedChange();
    // Follows ApplyConfirmedChange, so the picture and name are drawn from the data as confirmed.
    RefreshUserInfo();
    DestroyAvatarOverlay();
    LogLine("personal data changed");
}

void LobbyHomePanel::OnPropBox(rt::Ref<CMD_USER_PROP_BOX> record)
{
    // All counts are reset first, because a prop missing from the record must read 0 and not keep
    // its earlier number. A null record therefore empties the box too.
    std::fill(std::begin(GameGlobals::PropCounts), std::end(GameGlobals::PropCounts), 0);
    if (!record || !record->Entries)
        return;
    // The smaller of the announced count and the array length is used, so a record that announces
    // more entries than it carries is not read past its end. A negative count reads nothing.
    const int32_t count = std::min<int32_t>(record->Count, record->Entries->Length());
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<PropBoxEntry> entry = (*record->Entries)[i];
        // Ids 1001 to 1005 map to places 0 to 4, so id 1003 goes to place 2. Entries with other
        // ids are passed over, which also keeps the index within the array.
        if (entry && entry->Id >= 1001 && entry->Id <= 1005)
            GameGlobals::PropCounts[entry->Id - 1001] = entry->Value;
    }
}

// Starts what a fresh entry needs once the room notice arrives: the player's picture first, then
// voice if the voice chat has started. This method does not clear firstEntry, so a further notice
// repeats both steps.
void LobbyHomePanel::OnRoomNotify()
{
    if (!firstEntry)
        return;
    RefreshAvatarSource();
    rt::Ref<VoiceChat> voice = VoiceChat::get_Instance();
    rt::Ref<SelfUserInfo> self = LobbySelf();
    if (!voice || !voice->started || !self)
        return;
    // An account the voice service already has logged on joins its room; any other logs on.
    if (voice->ServiceState() == 1)
        voice->JoinRoom();
    else
        voice->Login(ScreenText(std::to_string(self->UserId)));
}

// ---- [Picture upload and download] ----

void LobbyHomePanel::OpenPhotoCrop(rt::Ref<rt::String> path)
{
    AvatarCropPanel::OpenForPhoto(path);
}

// Cuts the picture into pieces and queues them; sending is left to SendDuePiece, one piece for
// each interval. Without a user or bytes nothing is queued and an upload under way is not
// disturbed.
void LobbyHomePanel::UploadAvatarBytes(rt::Ref<ByteArray> bytes)
{
    rt::Ref<SelfUserInfo> self = LobbySelf();
    rt::Ref<NetManager> net = NetManager::get_Instance();
    if (!self || !bytes)
        return;
    if (net)
        net->ConnectDefault();
    const int32_t n = bytes->Length();
    // Writing P for kPieceBytes, a picture of P bytes or fewer is one piece with index 0. One of
    // 2P + 10 bytes gives 3 pieces, the last with index 2.
    const int32_t count = n <= kPieceBytes ? 1 : n / kPieceBytes + 1;
    const int32_t last = n <= kPieceBytes ? 0 : n / kPieceBytes;
    // A new upload replaces one still going out: its index starts again within the new pieces.
    pieces = rt::NewArray<rt::Ref<FaceUploadRequest>>(count);
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Every piece but the last is full. For 2P + 10 bytes the last one gets 2P + 10 - 3P + P =
        // 10 bytes, and a single piece gets n - P + P = n.
        const int32_t size = i == last ? n - count * kPieceBytes + kPieceBytes : kPieceBytes;
        rt::Ref<FaceUploadRequest> piece = rt::New<FaceUploadRequest>();
        // The buffer has the full piece size even for a short last piece. DataLength tells how
        // much of it counts, so kPieceBytes has to fit in 16 bits.
        piece->Data = rt::NewArray<uint8_t>(kPieceBytes);
        ByteUtil::SafeCopy(bytes, i * kPieceBytes, piece->Data, 0, size);
        piece->ValueF0 = self->UserId;
        piece->DataLength = uint16_t(size);
        // ValueF2 marks the last piece and ValueF3 the first. A picture that fits in one piece
        // carries both marks.
        piece->ValueF2 = i == last ? 1 : 0;
        piece->ValueF3 = i == 0 ? 1 : 0;
        (*pieces)[i] = piece;
        total += size;
        LogLine(std::string(kUploadLogPrefix) + std::to_string(total));
    }
    LogLine(std::string(kUploadLogPrefix) + "start at " + std::to_string(GameUtil::NowMillis()));
    // Index and flag are set only after the whole array is filled, so the sending starts with
    // piece 0 of a complete set.
    nextPieceIndex = 0;
    sending = true;
}

// Called every frame and sends at most one piece each time, however long the frame was. The time
// also runs while nothing is being sent, so the first piece of an upload after an idle spell goes
// out on the next frame.
void LobbyHomePanel::SendDuePiece(float deltaTime)
{
    pieceTimer += deltaTime;
    // Counts the whole intervals that have passed. With an interval of 0.5 and frames of 0.2
    // seconds, the sums 0.2 and 0.4 give 0 and the third frame's 0.6 gives 1, which sends a piece.
    const int32_t due = int32_t(pieceTimer / pieceInterval);
    if (!sending || due < 1 || !pieces)
        return;
    // The wait starts again from the send: a kept remainder would let the next piece follow
    // sooner than the interval.
    pieceTimer = 0.0f;
    LogLine(std::string(kUploadLogPrefix) + "piece at " + std::to_string(GameUtil::NowMillis()));
    // Asked before every piece and not just at the start, since the upload is spread over many
    // frames and the connection may have gone in between.
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->ConnectDefault();
    NetProtocol::SendFaceUpload((*pieces)[nextPieceIndex]);
    ++nextPieceIndex;
    if (rt::Ref<AvatarUploadBar> bar = AvatarUploadBar::get_Instance())
        bar->SetState(0);
    // Pieces remain, so the bar keeps state 0. Only the frame that sends the last piece goes on to
    // state 1 and the clean-up.
    if (nextPieceIndex < pieces->Length())
        return;
    LogLine(std::string(kUploadLogPrefix) + "done at " + std::to_string(GameUtil::NowMillis()));
    if (rt::Ref<AvatarUploadBar> bar = AvatarUploadBar::get_Instance())
        bar->SetState(1);
    sending = false;
    // Releases the buffers. Whether the server accepted the picture is learned later, in
    // OnUploadFaceResult.
    pieces = nullptr;
    nextPieceIndex = 0;
}

// Gives each new picture a number different from the one before, which is how a stored file is
// seen to be out of date. A custom face 14 becomes 15, while 20 goes back to 10, as does any
// built-in face.
int32_t LobbyHomePanel::NextFaceVersion(int32_t faceId)
{
    return faceId < kFirstCustomFace || faceId >= 20 ? 10 : faceId + 1;
}

void LobbyHomePanel::OnUploadFaceResult(rt::Ref<CMD_GP_UploadFaceResult> record)
{
    LogLine(std::string(kUploadLogPrefix) + (record->Message ? LobbyUtf8(GameUtil::BytesToText(record->Message)) : std::string()));
    // Without the flag the message has been logged and the face number stays as it was, so the
    // account keeps its former picture.
    if (!record->Flag)
        return;
    rt::Ref<SelfUserInfo> self = LobbySelf();
    if (!self)
        return;
    if (rt::Ref<NetManager> net = NetManager::get_Instance())
        net->ConnectDefault();
    const int32_t next = NextFaceVersion(self->FaceId);
    // The new number goes to the local user, the user information panel, the server and the
    // preferences. All four need the same value, so it is worked out once, before FaceId is
    // overwritten.
    self->FaceId = next;
    UserInfoPanel::TakeUploadedFace(next);
    NetProtocol::SendModifyIndividual(next);
    // Matches the number just set in FaceId, so RefreshAvatarSource later takes the file on the
    // device as current and does not ask for it again.
    OlvexEngine::PlayerPrefs::SetInt(ScreenText(C::kPrefFaceVersion), next);
}

// The event names the user whose picture is ready. Pictures of other players are ignored here,
// because this panel shows only its own user.
void LobbyHomePanel::OnAvatarReady(uint32_t userId, rt::Ref<rt::String>)
{
    rt::Ref<SelfUserInfo> self = LobbySelf();
    if (self && userId == self->UserId)
        StartCoroutine(ShowAvatarFile(avatarFilePath));
}

// Decides where the player's picture comes from: a remote address after a messaging-app login,
// otherwise the file on the device while its version is current, otherwise the avatar cache. A
// built-in face needs none of these.
void LobbyHomePanel::RefreshAvatarSource()
{
    rt::Ref<rt::String> address = GameGlobals::RemotePictureAddress;
    if (GameGlobals::MessagingAppLogin && address && address->Length() > 0)
    {
        StartAvatarDownload(address);
        // The cache asks the server for the picture once the upload had its time.
        StartCoroutine(GameUtil::DelayedCall(rt::Bind(this, &LobbyHomePanel::RequestAvatar), kDownloadFollowUpSeconds));
        return;
    }
    DestroyAvatarOverlay();
    rt::Ref<SelfUserInfo> self = LobbySelf();
    if (!self || self->FaceId < kFirstCustomFace)
        return;
    // The file is used only if the stored number equals FaceId and the file exists. Stored 12 with
    // FaceId 13 means the picture was changed elsewhere, so it is requested; a device with nothing
    // stored reads 0.
    const int32_t stored = OlvexEngine::PlayerPrefs::GetInt(ScreenText(C::kPrefFaceVersion), 0);
    if (stored != self->FaceId || !sys::File::Exists(avatarFilePath))
        RequestAvatar();
    else
        StartCoroutine(ShowAvatarFile(avatarFilePath));
}

// Reads FaceId at the moment of the call, so the delayed call from RefreshAvatarSource asks for
// the number that an upload finished in the meantime has set. User and cache are tested here
// because either may be gone by then.
void LobbyHomePanel::RequestAvatar()
{
    rt::Ref<SelfUserInfo> self = LobbySelf();
    rt::Ref<AvatarCache> cache = AvatarCache::get_Instance();
    if (self && cache)
        cache->Request(self->UserId, self->FaceId);
}

void LobbyHomePanel::DestroyAvatarOverlay()
{
    rt::Ref<GameObject> overlay = OlvexEngine::GameObject::Find(ScreenText(C::kAvatarOverlay));
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(overlay.get()));
}

void LobbyHomePanel::StartAvatarDownload(rt::Ref<rt::String> address)
{
    StartCoroutine(AvatarDownloadRoutine(address));
}

// Fetches the remote picture, stores it as the player's avatar file and uploads the same bytes, so
// that the game server gets the picture as well. The address is taken by value and so outlives the
// wait.
rt::Enumerator LobbyHomePanel::AvatarDownloadRoutine(rt::Ref<rt::String> address)
{
    rt::Ref<OlvexEngine::WWW> download = rt::New<OlvexEngine::WWW>(address);
    co_yield download.get();
    // The bytes are taken out before Dispose, after which the download may no longer be read.
    rt::Ref<ByteArray> bytes = download->get_bytes();
    download->Dispose();
    if (!bytes)
        co_return;
    // Written before the upload is queued, so the file is in place by the time the upload result
    // raises the face number. A write that raises ends the routine with nothing sent.
    sys::File::WriteAllBytes(avatarFilePath, bytes);
    UploadAvatarBytes(bytes);
}
