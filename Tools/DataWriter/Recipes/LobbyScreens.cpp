#include "Tools/DataWriter/Recipes/LobbyScreens.h"
#include "Tools/DataWriter/Recipes/WebPrefabs.h"

#include "Game/App/RoomEntryButton.h"
#include "Game/Content/ContentNames.h"
#include "Game/Screens/Lobby/AvatarBars.h"
#include "Game/Screens/Lobby/HomeEntry.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Lobby/SignIn.h"
#include "Game/Screens/Rooms/RoomHeader.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/UIToolkit/Interaction/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/EngineAPI/AudioApi.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/WriterKit.h"

#include <iterator>

namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;

// Depths: the lobby frame and its views, panels (the panel layer); boxes stand at 100.
constexpr int32_t kLobbyDepth = 8;
constexpr int32_t kViewDepth = 5;
constexpr int32_t kLobbyPanelDepth = 40;

// An object showing one sprite of the common atlas.
GameObject* SpriteObject(WriterKit& kit, GameObject* parent, const std::string& name, const std::string& sprite,
                         float x, float y, int32_t size, int32_t depth, bool active)
{
    GameObject* go = kit.Object(name, parent, x, y, active);
    return go != nullptr && kit.Sprite(go, sprite.c_str(), size, size, depth) != nullptr ? go : nullptr;
}

// A panel's frame with the collider that keeps taps from the lobby beneath.
GameObject* LobbyPanelFrame(WriterKit& kit, const char* name, int32_t width, int32_t height)
{
    GameObject* frame = kit.Frame(nullptr, name, 0.0f, 0.0f, width, height, kLobbyPanelDepth);
    return frame != nullptr && kit.Collider(frame, float(width), float(height)) ? frame : nullptr;
}

// ---- [Views] ----

// The home view: the enter button standing for the four table games, the two link buttons.
GameObject* HomeView(WriterKit& kit)
{
    GameObject* frame = kit.Frame(nullptr, "HomeView", 0.0f, 20.0f, 300, 250, kViewDepth);
    auto* panel = frame ? kit.Script<ExternalLinkPanel>(frame) : nullptr;
    GameObject* enter = frame ? kit.Button(frame, C::kEnterGamesButton, kEnterGamesCaption, 0.0f, 45.0f, 200, 70,
                                           kViewDepth + 2)
                              : nullptr;
    auto* tag = enter ? kit.Script<GameIdTag>(enter) : nullptr;
    GameObject* linkA = frame ? kit.Button(frame, C::kLinkButtonA, kLinkCaptions[0], -72.0f, -65.0f, 130, 36,
                                           kViewDepth + 2)
                              : nullptr;
    GameObject* linkB = frame ? kit.Button(frame, C::kLinkButtonB, kLinkCaptions[1], 72.0f, -65.0f, 130, 36,
                                           kViewDepth + 2)
                              : nullptr;
    if (panel == nullptr || tag == nullptr || linkA == nullptr || linkB == nullptr)
        return nullptr;
    tag->gameIds = rt::NewArray<int32_t>(int32_t(std::size(kEnterGameIds)));
    for (size_t i = 0; i < std::size(kEnterGameIds); ++i)
        (*tag->gameIds)[int32_t(i)] = kEnterGameIds[i];
    panel->enterButton = WriterKit::ManagedObject(enter);
    panel->linkButtonA = WriterKit::ManagedObject(linkA);
    panel->linkButtonB = WriterKit::ManagedObject(linkB);
    return frame;
}

// The game list view: its title over a grid of two columns that the loader fills.
GameObject* GameListView(WriterKit& kit)
{
    GameObject* frame = kit.Frame(nullptr, "GameListView", 0.0f, 20.0f, 300, 250, kViewDepth);
    GameObject* list = frame ? kit.Object(C::kGameListObject, frame, -70.0f, 60.0f) : nullptr;
    auto* grid = list ? kit.Script<UIGridLayout>(list) : nullptr;
    if (grid == nullptr || kit.Script<GameListLoader>(list) == nullptr ||
        kit.LabelObject(frame, C::kTitleLabel, kGameListTitle, 0.0f, 105.0f, 18, 240, kViewDepth + 1) == nullptr)
        return nullptr;
    grid->flow = UIGridLayout::Rows;
    grid->lineLength = 2;
    grid->cellSizeX = 140.0f;
    grid->cellSizeY = 60.0f;
    return frame;
}

// The match page (main view 2): the way to the match rooms (main view 4) and the quick match,
// which joins a random match room at once.
GameObject* MatchView(WriterKit& kit)
{
    GameObject* frame = kit.Frame(nullptr, "MatchView", 0.0f, 20.0f, 300, 250, kViewDepth);
    if (frame == nullptr ||
        kit.LabelObject(frame, C::kTitleLabel, kMatchViewTitle, 0.0f, 105.0f, 18, 240, kViewDepth + 1) == nullptr)
        return nullptr;
    const int32_t modes[2] = {4, 16};
    for (int i = 0; i < 2; ++i)
    {
        GameObject* button = kit.Button(frame, C::kRoomModeButtons[i], kRoomModeCaptions[i], 0.0f, 40.0f - 70.0f * float(i),
                                        200, 52, kViewDepth + 2);
        auto* mode = button ? kit.Script<RoomModeButton>(button) : nullptr;
        if (mode == nullptr)
            return nullptr;
        mode->mode = modes[i];
    }
    return frame;
}

// The match rooms (main view 4): a button that lists the match servers to enter.
GameObject* MatchRoomsView(WriterKit& kit)
{
    GameObject* frame = kit.Frame(nullptr, "MatchRoomsView", 0.0f, 20.0f, 300, 250, kViewDepth);
    GameObject* open = frame ? kit.Button(frame, C::kServerListButton, kMatchServersCaption, 0.0f, 20.0f, 200, 52,
                                          kViewDepth + 2)
                             : nullptr;
    auto* opener = open ? kit.Script<PopupOpenButton>(open) : nullptr;
    if (opener == nullptr ||
        kit.LabelObject(frame, C::kTitleLabel, kRoomModeCaptions[0], 0.0f, 105.0f, 18, 240, kViewDepth + 1) == nullptr)
        return nullptr;
    opener->button = WriterKit::ManagedObject(open);
    return frame;
}

// A game: a button whose caption the loader sets to the game's name.
GameObject* GameItem(WriterKit& kit)
{
    GameObject* button = kit.Button(nullptr, "GameItem", "", 0.0f, 0.0f, 130, 52, kViewDepth + 2);
    auto* entry = button ? kit.Script<RoomEntryButton>(button) : nullptr;
    if (entry == nullptr)
        return nullptr;
    entry->ctor();
    entry->OpensRoomScene = true;
    return button;
}

// ---- [Sign-in] ----

GameObject* SignInPanelPrefab(WriterKit& kit)
{
    GameObject* frame = LobbyPanelFrame(kit, "SignIn", 300, 300);
    auto* panel = frame ? kit.Script<SignInPanel>(frame) : nullptr;
    GameObject* grid = frame ? kit.Object(C::kSignInDayGrid, frame, -105.0f, 75.0f) : nullptr;
    auto* layout = grid ? kit.Script<UIGridLayout>(grid) : nullptr;
    GameObject* close = frame ? kit.Button(frame, C::kSignInCloseButton, "Close", 0.0f, -125.0f, 100, 32,
                                           kLobbyPanelDepth + 2)
                              : nullptr;
    if (panel == nullptr || layout == nullptr || close == nullptr ||
        kit.LabelObject(frame, C::kTitleLabel, kSignInTitle, 0.0f, 130.0f, 18, 240, kLobbyPanelDepth + 1) == nullptr)
        return nullptr;
    layout->flow = UIGridLayout::Rows;
    layout->lineLength = 4;
    layout->cellSizeX = 70.0f;
    layout->cellSizeY = 95.0f;
    panel->dayGrid = WriterKit::ManagedObject(grid);
    panel->closeButton = WriterKit::ManagedObject(close);
    return frame;
}

// A day: its title, the reward icons (all hidden until the day's reward lights one), the amount,
// the day button with its index, stamp and hint, the signed mark over it and the member extra.
GameObject* SignInDayPrefab(WriterKit& kit)
{
    constexpr int32_t depth = kLobbyPanelDepth + 2;
    GameObject* cell = kit.Object("SignInDay", nullptr);
    auto* item = cell ? kit.Script<SignInDayItem>(cell) : nullptr;
    GameObject* title = cell ? kit.LabelObject(cell, "Title", "", 0.0f, 36.0f, 12, 64, depth + 2) : nullptr;
    GameObject* button = cell ? kit.Object(C::kSignInDayButton, cell, 0.0f, 2.0f) : nullptr;
    GameObject* index = button ? kit.LabelObject(button, C::kSignInIndexLabel, "", 22.0f, -16.0f, 10, 16, depth + 3)
                               : nullptr;
    GameObject* amount = cell ? kit.LabelObject(cell, "Amount", "", 0.0f, -36.0f, 11, 66, depth + 2) : nullptr;
    GameObject* stamp = button ? SpriteObject(kit, button, C::kSignInStamp, N::kSignedStamp, 18.0f, 14.0f, 18,
                                              depth + 4, false)
                               : nullptr;
    GameObject* hint = button ? SpriteObject(kit, button, C::kSignInHint, N::kSignHint, -20.0f, 14.0f, 14, depth + 4,
                                             true)
                              : nullptr;
    GameObject* mark = cell ? SpriteObject(kit, cell, "SignedMark", N::kFinishedMark, 0.0f, 2.0f, 40, depth + 5, false)
                            : nullptr;
    GameObject* extra = cell ? kit.Object("MemberExtra", cell, 0.0f, 22.0f, false) : nullptr;
    if (item == nullptr || title == nullptr || button == nullptr || index == nullptr || amount == nullptr ||
        stamp == nullptr || hint == nullptr || mark == nullptr || extra == nullptr ||
        kit.Sprite(button, N::kButton, 62, 50, depth) == nullptr || !kit.Collider(button, 62.0f, 50.0f) ||
        kit.LabelObject(extra, "Text", "x2", 0.0f, 0.0f, 10, 30, depth + 4) == nullptr)
        return nullptr;
    item->itemIcons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(5);
    item->currencyIcons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(2);
    for (int32_t i = 0; i < 7; ++i)
    {
        const int32_t kind = N::kRewardIconKinds[i];
        const std::string sprite =
            kind >= 3000 ? N::kRewardIconPrefix + std::to_string(kind) : N::kPropPrefix + std::to_string(kind);
        GameObject* icon = SpriteObject(kit, button, "Reward" + std::to_string(kind), sprite, 0.0f, 0.0f, 32,
                                        depth + 1, false);
        if (icon == nullptr)
            return nullptr;
        if (i < 5)
            (*item->itemIcons)[i] = WriterKit::ManagedObject(icon);
        else
            (*item->currencyIcons)[i - 5] = WriterKit::ManagedObject(icon);
    }
    item->signedMark = WriterKit::ManagedObject(mark);
    item->dayTitleLabel = kit.LabelOn(title);
    item->amountLabel = kit.LabelOn(amount);
    item->dayButton = WriterKit::ManagedObject(button);
    item->indexLabel = kit.LabelOn(index);
    item->memberExtra = WriterKit::ManagedObject(extra);
    return cell;
}

// ---- [Small panels] ----

// A panel that closes when tapped.
GameObject* NoticePanel(WriterKit& kit, const char* name, const char* title, const char* text, bool closes)
{
    GameObject* frame = LobbyPanelFrame(kit, name, 260, 150);
    if (frame == nullptr || (closes && kit.Script<PanelCloseButton>(frame) == nullptr) ||
        kit.LabelObject(frame, C::kTitleLabel, title, 0.0f, 45.0f, 18, 220, kLobbyPanelDepth + 1) == nullptr ||
        kit.LabelObject(frame, "Text", text, 0.0f, -5.0f, 13, 230, kLobbyPanelDepth + 1) == nullptr)
        return nullptr;
    return frame;
}

// ---- [Scene] ----

// The top bar: avatar, nickname, score, member badge and back button.
bool TopBar(WriterKit& kit, GameObject* home, LobbyHomePanel& panel)
{
    GameObject* bar = kit.Frame(home, "TopBar", 0.0f, 185.0f, 310, 58, kLobbyDepth);
    GameObject* avatarObject = bar ? kit.Object(C::kLobbyAvatar, bar, -125.0f, 0.0f) : nullptr;
    auto* avatar = avatarObject ? kit.Script<UITextureWidget>(avatarObject) : nullptr;
    GameObject* nickname = bar ? kit.LabelObject(bar, C::kLobbyNickname, "", -25.0f, 11.0f, 16, 150, kLobbyDepth + 2)
                               : nullptr;
    GameObject* score = bar ? kit.LabelObject(bar, C::kLobbyScore, "", -25.0f, -12.0f, 14, 150, kLobbyDepth + 2) : nullptr;
    GameObject* badge = bar ? SpriteObject(kit, bar, C::kLobbyMemberBadge, N::kBadgeMark, -92.0f, -16.0f, 18,
                                           kLobbyDepth + 3, false)
                            : nullptr;
    GameObject* back = bar ? kit.Button(bar, C::kLobbyBackButton, kLobbyBackCaption, 112.0f, 0.0f, 72, 34,
                                        kLobbyDepth + 2, false, false)
                           : nullptr;
    if (avatar == nullptr || nickname == nullptr || score == nullptr || badge == nullptr || back == nullptr ||
        !kit.Collider(avatarObject, 46.0f, 46.0f))
        return false;
    avatar->widthValue = 46;
    avatar->heightValue = 46;
    avatar->depth = kLobbyDepth + 2;
    panel.avatarObject = WriterKit::ManagedObject(avatarObject);
    panel.nicknameLabel = kit.LabelOn(nickname);
    panel.scoreLabel = kit.LabelOn(score);
    panel.memberBadge = WriterKit::ManagedObject(badge);
    panel.backButton = WriterKit::ManagedObject(back);
    return true;
}

// A transfer bar: a hidden container with the growing fill and the percentage.
template <class Bar>
bool TransferBar(WriterKit& kit, GameObject* home, const char* name, float y, int32_t maxWidth)
{
    GameObject* holder = kit.Object(name, home, 0.0f, y);
    auto* bar = holder ? kit.Script<Bar>(holder) : nullptr;
    GameObject* container = holder ? kit.Object("Container", holder, 0.0f, 0.0f, false) : nullptr;
    GameObject* fill = container ? kit.Object(C::kBarFill, container, -float(maxWidth) / 2.0f, 0.0f) : nullptr;
    UIAtlasSprite* fillSprite = fill ? kit.Sprite(fill, N::kButton, 2, 12, kLobbyDepth + 5) : nullptr;
    GameObject* percent = container ? kit.LabelObject(container, C::kBarPercent, "0%", float(maxWidth) / 2.0f + 18.0f,
                                                      0.0f, 11, 36, kLobbyDepth + 6)
                                    : nullptr;
    if (bar == nullptr || fillSprite == nullptr || percent == nullptr)
        return false;
    bar->ctor();
    // The fill grows to the right from the bar's left end.
    fillSprite->pivotPoint = 3;
    bar->barWidget = WriterKit::ManagedObject(fill);
    bar->container = WriterKit::ManagedObject(container);
    bar->percentLabel = WriterKit::ManagedObject(percent);
    return true;
}
} // namespace

bool AddLobbyPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error)
{
    const std::pair<const char*, GameObject*> prefabs[] = {
        {C::kMainViewPrefabs[0], HomeView(kit)},
        {C::kMainViewPrefabs[1], GameListView(kit)},
        {C::kMainViewPrefabs[2], MatchView(kit)},
        {C::kMainViewPrefabs[4], MatchRoomsView(kit)},
        {C::kGameItemPrefab, GameItem(kit)},
        {C::kSignInPanelPrefab, SignInPanelPrefab(kit)},
        {C::kSignInDayPrefab, SignInDayPrefab(kit)},
        {C::kFeaturePanelPrefab, NoticePanel(kit, "Feature", kFeatureTitle, kFeatureText, true)},
        {C::kJoinWaitingPrefab, NoticePanel(kit, C::kJoinWaitingName, "", kJoinWaitingText, false)},
    };
    static_assert(std::size(prefabs) == std::size(C::kLobbyPrefabs) + 4, "one prefab per lobby path and four views");
    for (const auto& [path, root] : prefabs)
    {
        if (root == nullptr)
        {
            *error = std::string("the prefab ") + path + " was not made";
            return false;
        }
        paths.emplace_back(path, root);
    }
    return true;
}

bool AddLobbyScene(ObjectFileBuilder& builder, WriterKit& kit, GameObject* root, std::string* error)
{
    GameObject* home = kit.Object(C::kLobbyHomeObject, root);
    auto* panel = home ? kit.Script<LobbyHomePanel>(home) : nullptr;
    GameObject* start = home ? kit.Object(C::kLobbyStartObject, home, 0.0f, 0.0f, false) : nullptr;
    if (panel == nullptr || start == nullptr || !TopBar(kit, home, *panel))
    {
        *error = "the lobby's home panel was not made";
        return false;
    }
    panel->ctor();
    panel->startObject = WriterKit::ManagedObject(start);
    rt::Ref<OlvexEngine::GameObject>* buttons[C::kLobbyButtonCount] = {
        &panel->button1, &panel->button2, &panel->button3, &panel->button4, &panel->button5,
        &panel->button6, &panel->button7, &panel->button8, &panel->button9, &panel->button10};
    for (int32_t i = 0; i < C::kLobbyButtonCount; ++i)
    {
        const float x = -124.0f + 62.0f * float(i % 5);
        const float y = i < 5 ? -133.0f : -170.0f;
        GameObject* button = kit.Button(home, C::kLobbyButtons[i], C::kLobbyButtonCaptions[i], x, y, 58, 32,
                                        kLobbyDepth + 1);
        if (button == nullptr)
        {
            *error = "a lobby button was not made";
            return false;
        }
        *buttons[i] = WriterKit::ManagedObject(button);
    }
    if (!TransferBar<AvatarDownloadBar>(kit, home, C::kDownloadBarObject, 140.0f, AvatarDownloadBar::kMaxWidth) ||
        !TransferBar<AvatarUploadBar>(kit, home, C::kUploadBarObject, 124.0f, AvatarUploadBar::kMaxWidth) ||
        AddWebEntryButtons(kit, root, 0.0f, -212.0f) == nullptr)
    {
        *error = "the lobby's bars or entry buttons were not made";
        return false;
    }
    // The music lives in the resources file with every other sound.
    ObjectFileBuilder* resources = FilledDataFile("resources.assets", error);
    if (resources == nullptr)
        return false;
    builder.ReferToFile("resources.assets", *resources);
    auto* music = static_cast<AudioClip*>(resources->FindObjectNamed(C::kLobbyMusic, kClassID_AudioClip));
    if (music == nullptr)
    {
        *error = "the resources file holds no lobby music";
        return false;
    }
    panel->musicClip = rt::Ref<OlvexEngine::AudioClip>(rt::CastObject<OlvexEngine::AudioClip>(ManagedWrapperOf(music)));
    return true;
}
