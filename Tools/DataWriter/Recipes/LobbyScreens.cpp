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
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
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
// A game's cell in the game list.
constexpr float kGameCellWidth = 205.0f;
// The web screens' entry buttons, right of the main views.
constexpr float kLobbyEntriesX = 330.0f;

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

// A button of the lobby's screens.
GameObject* LobbyButton(WriterKit& kit, GameObject* parent, const char* name, const char* caption, float x, float y,
                        int32_t width, int32_t depth, bool active = true)
{
    return kit.Button(parent, name, caption, x, y, width, kButtonHeight, depth, false, active, kCaptionSize);
}

// A main view: the panel manager places its root at the UI root's centre, so its frame stands at
// the views' place under it, with its title when it has one. Answers the frame; `root` the root.
GameObject* ViewFrame(WriterKit& kit, const char* name, const char* title, GameObject** root)
{
    *root = kit.Object(name, nullptr);
    GameObject* frame = *root != nullptr ? kit.Frame(*root, kMainViewFrameName, kMainViewX, kMainViewY, kMainViewWidth,
                                                     kMainViewHeight, kViewDepth)
                                         : nullptr;
    if (frame == nullptr || (title != nullptr && kit.LabelObject(frame, C::kTitleLabel, title, 0.0f, 110.0f, kTitleSize,
                                                                 kMainViewWidth - 40, kViewDepth + 1) == nullptr))
        return nullptr;
    return frame;
}

// ---- [Views] ----

// The home view: the enter button standing for the four table games, the two link buttons.
GameObject* HomeView(WriterKit& kit)
{
    GameObject* root = nullptr;
    GameObject* frame = ViewFrame(kit, "HomeView", nullptr, &root);
    auto* panel = frame ? kit.Script<ExternalLinkPanel>(root) : nullptr;
    GameObject* enter = frame ? kit.Button(frame, C::kEnterGamesButton, kEnterGamesCaption, 0.0f, 45.0f, 420, 130,
                                           kViewDepth + 2, false, true, 56)
                              : nullptr;
    auto* tag = enter ? kit.Script<GameIdTag>(enter) : nullptr;
    GameObject* linkA = frame ? LobbyButton(kit, frame, C::kLinkButtonA, kLinkCaptions[0], -150.0f, -88.0f, 280,
                                            kViewDepth + 2)
                              : nullptr;
    GameObject* linkB = frame ? LobbyButton(kit, frame, C::kLinkButtonB, kLinkCaptions[1], 150.0f, -88.0f, 280,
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
    return root;
}

// The game list view: its title over a grid of three columns that the loader fills.
GameObject* GameListView(WriterKit& kit)
{
    // Three games to a row.
    GameObject* root = nullptr;
    GameObject* frame = ViewFrame(kit, "GameListView", kGameListTitle, &root);
    GameObject* list = frame ? kit.Object(C::kGameListObject, frame, -kGameCellWidth, 40.0f) : nullptr;
    auto* grid = list ? kit.Script<UIGridLayout>(list) : nullptr;
    if (grid == nullptr || kit.Script<GameListLoader>(list) == nullptr)
        return nullptr;
    grid->flow = UIGridLayout::Rows;
    grid->lineLength = 3;
    grid->cellSizeX = kGameCellWidth;
    grid->cellSizeY = kRowStep;
    return root;
}

// The match page (main view 2): the way to the match rooms (main view 4) and the quick match,
// which joins a random match room at once.
GameObject* MatchView(WriterKit& kit)
{
    GameObject* root = nullptr;
    GameObject* frame = ViewFrame(kit, "MatchView", kMatchViewTitle, &root);
    if (frame == nullptr)
        return nullptr;
    const int32_t modes[2] = {4, 16};
    for (int i = 0; i < 2; ++i)
    {
        GameObject* button = LobbyButton(kit, frame, C::kRoomModeButtons[i], kRoomModeCaptions[i], 0.0f,
                                         20.0f - 100.0f * float(i), 360, kViewDepth + 2);
        auto* mode = button ? kit.Script<RoomModeButton>(button) : nullptr;
        if (mode == nullptr)
            return nullptr;
        mode->mode = modes[i];
    }
    return root;
}

// The match rooms (main view 4): a button that lists the match servers to enter.
GameObject* MatchRoomsView(WriterKit& kit)
{
    GameObject* root = nullptr;
    GameObject* frame = ViewFrame(kit, "MatchRoomsView", kRoomModeCaptions[0], &root);
    GameObject* open = frame ? LobbyButton(kit, frame, C::kServerListButton, kMatchServersCaption, 0.0f, -10.0f, 360,
                                           kViewDepth + 2)
                             : nullptr;
    auto* opener = open ? kit.Script<PopupOpenButton>(open) : nullptr;
    if (opener == nullptr)
        return nullptr;
    opener->button = WriterKit::ManagedObject(open);
    return root;
}

// A game: a button whose caption the loader sets to the game's name.
GameObject* GameItem(WriterKit& kit)
{
    GameObject* button = LobbyButton(kit, nullptr, "GameItem", "", 0.0f, 0.0f, int32_t(kGameCellWidth) - 10, kViewDepth + 2);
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
    // Four days to a row, two rows.
    GameObject* frame = LobbyPanelFrame(kit, "SignIn", 900, 600);
    auto* panel = frame ? kit.Script<SignInPanel>(frame) : nullptr;
    GameObject* grid = frame ? kit.Object(C::kSignInDayGrid, frame, -315.0f, 130.0f) : nullptr;
    auto* layout = grid ? kit.Script<UIGridLayout>(grid) : nullptr;
    GameObject* close = frame ? LobbyButton(kit, frame, C::kSignInCloseButton, "Close", 0.0f, -240.0f, 240,
                                            kLobbyPanelDepth + 2)
                              : nullptr;
    if (panel == nullptr || layout == nullptr || close == nullptr ||
        kit.LabelObject(frame, C::kTitleLabel, kSignInTitle, 0.0f, 255.0f, kTitleSize, 800, kLobbyPanelDepth + 1) == nullptr)
        return nullptr;
    layout->flow = UIGridLayout::Rows;
    layout->lineLength = 4;
    layout->cellSizeX = 210.0f;
    layout->cellSizeY = 200.0f;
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
    GameObject* title = cell ? kit.LabelObject(cell, "Title", "", 0.0f, 78.0f, kSmallTextSize, 190, depth + 2) : nullptr;
    GameObject* button = cell ? kit.Object(C::kSignInDayButton, cell, 0.0f, 4.0f) : nullptr;
    GameObject* index = button ? kit.LabelObject(button, C::kSignInIndexLabel, "", 62.0f, -36.0f, 20, 32, depth + 3)
                               : nullptr;
    GameObject* amount = cell ? kit.LabelObject(cell, "Amount", "", 0.0f, -76.0f, kSmallTextSize, 196, depth + 2) : nullptr;
    GameObject* stamp = button ? SpriteObject(kit, button, C::kSignInStamp, N::kSignedStamp, 56.0f, 30.0f, 36,
                                              depth + 4, false)
                               : nullptr;
    GameObject* hint = button ? SpriteObject(kit, button, C::kSignInHint, N::kSignHint, -62.0f, 30.0f, 28, depth + 4,
                                             true)
                              : nullptr;
    GameObject* mark = cell ? SpriteObject(kit, cell, "SignedMark", N::kFinishedMark, 0.0f, 4.0f, 80, depth + 5, false)
                            : nullptr;
    GameObject* extra = cell ? kit.Object("MemberExtra", cell, 0.0f, 46.0f, false) : nullptr;
    if (item == nullptr || title == nullptr || button == nullptr || index == nullptr || amount == nullptr ||
        stamp == nullptr || hint == nullptr || mark == nullptr || extra == nullptr ||
        kit.Sprite(button, N::kButton, 170, 110, depth) == nullptr || !kit.Collider(button, 170.0f, 110.0f) ||
        kit.LabelObject(extra, "Text", "x2", 0.0f, 0.0f, 20, 60, depth + 4) == nullptr)
        return nullptr;
    item->itemIcons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(5);
    item->currencyIcons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(2);
    for (int32_t i = 0; i < 7; ++i)
    {
        const int32_t kind = N::kRewardIconKinds[i];
        const std::string sprite =
            kind >= 3000 ? N::kRewardIconPrefix + std::to_string(kind) : N::kPropPrefix + std::to_string(kind);
        GameObject* icon = SpriteObject(kit, button, "Reward" + std::to_string(kind), sprite, 0.0f, 0.0f, 60,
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
    // One that closes does so by a Close button of its own below the text: the frame only stops
    // taps (a frame that closed on any tap took the lobby's buttons' taps beneath it).
    GameObject* frame = LobbyPanelFrame(kit, name, 680, closes ? 380 : 300);
    const float top = closes ? 40.0f : 0.0f;
    GameObject* line = frame ? kit.LabelObject(frame, "Text", text, 0.0f, top - 10.0f, kTextSize, 620,
                                               kLobbyPanelDepth + 1)
                             : nullptr;
    GameObject* close = frame && closes ? LobbyButton(kit, frame, C::kBoxCloseButton, "Close", 0.0f, -125.0f, 240,
                                                      kLobbyPanelDepth + 2)
                                        : nullptr;
    if (line == nullptr || (closes && (close == nullptr || kit.Script<PanelCloseButton>(close) == nullptr)) ||
        kit.LabelObject(frame, C::kTitleLabel, title, 0.0f, top + 90.0f, kTitleSize, 620, kLobbyPanelDepth + 1) == nullptr)
        return nullptr;
    // The text wraps over two lines before it shrinks.
    kit.ScriptOn<UILabel>(line)->heightValue = 2 * (kTextSize + 8);
    return frame;
}

// ---- [Scene] ----

// The top bar: avatar, nickname, score, level, member badge and back button.
bool TopBar(WriterKit& kit, GameObject* home, LobbyHomePanel& panel)
{
    // Along the top edge, the avatar at its left end and the back button at its right.
    GameObject* bar = kit.Frame(home, "TopBar", 0.0f, 256.0f, int32_t(2.0f * kSafeHalfWidth), 112, kLobbyDepth);
    GameObject* avatarObject = bar ? kit.Object(C::kLobbyAvatar, bar, -kSafeHalfWidth + 56.0f, 0.0f) : nullptr;
    auto* avatar = avatarObject ? kit.Script<UITextureWidget>(avatarObject) : nullptr;
    GameObject* nickname = bar ? kit.LabelObject(bar, C::kLobbyNickname, "", -230.0f, 20.0f, 32, 280, kLobbyDepth + 2)
                               : nullptr;
    GameObject* score = bar ? kit.LabelObject(bar, C::kLobbyScore, "", -230.0f, -22.0f, kTextSize, 280, kLobbyDepth + 2)
                            : nullptr;
    // The own level beside the score, redrawn with the score screens.
    GameObject* levelCaption = bar ? kit.LabelObject(bar, "LevelCaption", "Level", 40.0f, -22.0f, kTextSize, 120,
                                                     kLobbyDepth + 2)
                                   : nullptr;
    GameObject* level = bar ? kit.LabelObject(bar, C::kLobbyLevel, "", 115.0f, -22.0f, kTextSize, 80, kLobbyDepth + 2)
                            : nullptr;
    auto* levelLabel = level ? kit.Script<LevelLabel>(level) : nullptr;
    if (levelCaption == nullptr || levelLabel == nullptr)
        return false;
    levelLabel->label = kit.LabelOn(level);
    GameObject* badge = bar ? SpriteObject(kit, bar, C::kLobbyMemberBadge, N::kBadgeMark, -kSafeHalfWidth + 90.0f,
                                           -32.0f, 30, kLobbyDepth + 3, false)
                            : nullptr;
    GameObject* back = bar ? LobbyButton(kit, bar, C::kLobbyBackButton, kLobbyBackCaption, kSafeHalfWidth - 90.0f,
                                         0.0f, 160, kLobbyDepth + 2, false)
                           : nullptr;
    if (avatar == nullptr || nickname == nullptr || score == nullptr || badge == nullptr || back == nullptr ||
        !kit.Collider(avatarObject, float(kTapSide), float(kTapSide)))
        return false;
    avatar->widthValue = kTapSide;
    avatar->heightValue = kTapSide;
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
    GameObject* holder = kit.Object(name, home, 80.0f, y);
    auto* bar = holder ? kit.Script<Bar>(holder) : nullptr;
    GameObject* container = holder ? kit.Object("Container", holder, 0.0f, 0.0f, false) : nullptr;
    GameObject* fill = container ? kit.Object(C::kBarFill, container, -float(maxWidth) / 2.0f, 0.0f) : nullptr;
    UIAtlasSprite* fillSprite = fill ? kit.Sprite(fill, N::kButton, 2, 20, kLobbyDepth + 5) : nullptr;
    GameObject* percent = container ? kit.LabelObject(container, C::kBarPercent, "0%", float(maxWidth) / 2.0f + 30.0f,
                                                      0.0f, 20, 70, kLobbyDepth + 6)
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
    // Two rows of five along the bottom edge.
    for (int32_t i = 0; i < C::kLobbyButtonCount; ++i)
    {
        const float x = -376.0f + 188.0f * float(i % 5);
        const float y = i < 5 ? -170.0f : -266.0f;
        GameObject* button = LobbyButton(kit, home, C::kLobbyButtons[i], C::kLobbyButtonCaptions[i], x, y, 180,
                                         kLobbyDepth + 1);
        if (button == nullptr)
        {
            *error = "a lobby button was not made";
            return false;
        }
        *buttons[i] = WriterKit::ManagedObject(button);
    }
    // The transfer bars in the top bar, right of the player; the web screens' entries right of the
    // main views.
    if (!TransferBar<AvatarDownloadBar>(kit, home, C::kDownloadBarObject, 276.0f, AvatarDownloadBar::kMaxWidth) ||
        !TransferBar<AvatarUploadBar>(kit, home, C::kUploadBarObject, 240.0f, AvatarUploadBar::kMaxWidth) ||
        AddWebEntryButtons(kit, root, kLobbyEntriesX, kMainViewY) == nullptr)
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
