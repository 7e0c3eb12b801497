#include "Tools/DataWriter/Recipes/TableScenes.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/PropEffects.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Interaction/UIDragDrop.h"
#include "Game/UIToolkit/Interaction/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/EngineAPI/CameraApi.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/Recipes/TableLighting.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/DataWriter/WriterKit.h"

#include <cmath>
#include <cstring>

namespace
{
namespace C = ContentNames;
namespace N = UIAssetNames;
using TC = TableController;

constexpr int32_t kTableDepth = 10;

rt::Ref<OlvexEngine::GameObject> TableWrapperOf(GameObject* go)
{
    return rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

// Where view position p (1-based) of a table of n seats stands: the own seat at the bottom, the
// others counter-clockwise round the table.
void TableSeatPlace(int32_t p, int32_t n, float* x, float* y)
{
    const float angle = -1.5707963f + 6.2831853f * float(p - 1) / float(n);
    *x = 120.0f * std::cos(angle);
    *y = 20.0f + 150.0f * std::sin(angle);
}

GameObject* TableMark(WriterKit& kit, GameObject* parent, const char* name, const char* sprite, float x, float y,
                      bool active)
{
    GameObject* go = kit.Object(name, parent, x, y, active);
    return go != nullptr && kit.Sprite(go, sprite, 24, 24, kTableDepth + 3) != nullptr ? go : nullptr;
}

// The panel's avatar: a seat avatar button over a frame with the face picture, taken by taps. Its
// chair is the one view position p shows from chair 0 until the seat's player sets it.
bool AddTableSeatAvatar(WriterKit& kit, GameObject* panel, int32_t p)
{
    GameObject* avatar = kit.Object(TC::kAvatarChild, panel, 0.0f, 6.0f);
    GameObject* face = avatar != nullptr ? kit.Object(TC::kFaceChild, avatar) : nullptr;
    auto* button = avatar != nullptr ? kit.Script<SeatAvatarButton>(avatar) : nullptr;
    auto* picture = face != nullptr ? kit.Script<UITextureWidget>(face) : nullptr;
    if (button == nullptr || picture == nullptr || kit.Sprite(avatar, N::kFrame, 32, 32, kTableDepth + 2) == nullptr ||
        !kit.Collider(avatar, 32.0f, 32.0f))
        return false;
    picture->widthValue = 28;
    picture->heightValue = 28;
    picture->depth = kTableDepth + 3;
    button->avatarButton = TableWrapperOf(avatar);
    button->chairId = p - 1;
    button->seatNumber = p - 1;
    return true;
}

bool AddTableSeat(WriterKit& kit, GameObject* seatsRoot, int32_t p, int32_t n)
{
    float x = 0.0f;
    float y = 0.0f;
    TableSeatPlace(p, n, &x, &y);
    GameObject* seat = kit.Object(TC::kSeatPrefix + std::to_string(p), seatsRoot, x, y);
    GameObject* mark = kit.Object(TC::kActionMarkChild, seat, 0.0f, 48.0f, false);
    auto* announcement = mark != nullptr ? kit.Script<ClaimAnnouncement>(mark) : nullptr;
    UIAtlasSprite* markSprite = mark != nullptr ? kit.Sprite(mark, N::kFrame, 96, 40, kTableDepth + 4) : nullptr;
    GameObject* panel = kit.Object(TC::kPanelChild, seat, 0.0f, 0.0f, false);
    if (announcement == nullptr || markSprite == nullptr || panel == nullptr ||
        kit.Sprite(panel, N::kFrame, 84, 76, kTableDepth + 1) == nullptr ||
        kit.LabelObject(panel, TC::kNameLabelChild, std::string(), 0.0f, -17.0f, 12, 76, kTableDepth + 2, true) ==
            nullptr ||
        kit.LabelObject(panel, TC::kScoreLabelChild, std::string(), 0.0f, -30.0f, 11, 76, kTableDepth + 2, true) ==
            nullptr ||
        !AddTableSeatAvatar(kit, panel, p) ||
        TableMark(kit, panel, TC::kBankerMarkChild, N::kBankerMark, -30.0f, 26.0f, false) == nullptr ||
        TableMark(kit, panel, TC::kBadgeMarkChild, N::kBadgeMark, 30.0f, 26.0f, false) == nullptr ||
        TableMark(kit, panel, TC::kReadyMarkChild, N::kReadyMark, 0.0f, 30.0f, false) == nullptr)
        return false;
    announcement->sprite = rt::Ref<UIAtlasSprite>(markSprite);
    // The seat's card holder (emptied by the table's reset) and, at the eight-seat table, the
    // panel's finished mark (hidden by it).
    if (kit.Object(TC::kCardHolderChild, seat, 0.0f, -48.0f) == nullptr ||
        (n == TableControllerB::kPolicy.seats &&
         TableMark(kit, panel, TC::kFinishedMarkChild, N::kReadyMark, -30.0f, -26.0f, false) == nullptr))
        return false;
    GameObject* counter = kit.Object(TC::kCounterChild, panel, 30.0f, 6.0f);
    auto* counterLabel = counter != nullptr ? kit.Script<SeatCounterLabel>(counter) : nullptr;
    GameObject* count =
        counter != nullptr ? kit.LabelObject(counter, SeatCounterLabel::kLabelChild, "0", 0.0f, 0.0f, 12, 24,
                                             kTableDepth + 2)
                           : nullptr;
    if (counterLabel == nullptr || count == nullptr)
        return false;
    counterLabel->label = rt::Ref<UILabel>(kit.ScriptOn<UILabel>(count));
    // The seat's melds, side by side above it.
    GameObject* melds = kit.Object(TC::kMeldRowChild, seat, -30.0f, 58.0f);
    auto* grid = melds != nullptr ? kit.Script<UIGridLayout>(melds) : nullptr;
    if (grid == nullptr)
        return false;
    grid->cellSizeX = 26.0f;
    grid->cellSizeY = 60.0f;
    return true;
}

// The seat view of position p with its clock; null when a part was not made.
GameObject* AddTableSeatView(WriterKit& kit, GameObject* root, int32_t p, int32_t n, bool ring)
{
    float x = 0.0f;
    float y = 0.0f;
    TableSeatPlace(p, n, &x, &y);
    GameObject* view = kit.Object("SeatClock" + std::to_string(p), root, x + 50.0f, y, false);
    if (view == nullptr)
        return nullptr;
    if (!ring)
    {
        auto* clock = kit.Script<TurnCountdown>(view);
        GameObject* seconds = kit.LabelObject(view, "Seconds", std::string(), 0.0f, 0.0f, 18, 40, kTableDepth + 6);
        if (clock == nullptr || seconds == nullptr || kit.Sprite(view, N::kCountdownCounting, 36, 36, kTableDepth + 5) == nullptr)
            return nullptr;
        clock->labelObject = TableWrapperOf(seconds);
        clock->hideWhenDone = true;
        return view;
    }
    auto* clock = kit.Script<CountdownRing>(view);
    if (clock == nullptr)
        return nullptr;
    rt::Ref<UIAtlasSprite>* segments[4] = {&clock->segment1, &clock->segment2, &clock->segment3, &clock->segment4};
    // Quarters clockwise from the top right, as the segments drain 1, 4, 2, 3.
    const float corners[4][2] = {{9.0f, 9.0f}, {-9.0f, -9.0f}, {9.0f, -9.0f}, {-9.0f, 9.0f}};
    for (int i = 0; i < 4; ++i)
    {
        GameObject* go = kit.Object("Segment" + std::to_string(i + 1), view, corners[i][0], corners[i][1]);
        UIAtlasSprite* sprite = go != nullptr ? kit.Sprite(go, N::kCountdownCounting, 18, 18, kTableDepth + 5) : nullptr;
        if (sprite == nullptr)
            return nullptr;
        sprite->spriteType = UISpriteBase::SpriteType::Filled;
        sprite->fillDirection = UISpriteBase::FillDirection::Radial90;
        sprite->fillAmount = 1.0f;
        *segments[i] = rt::Ref<UIAtlasSprite>(sprite);
    }
    return view;
}

TableController* AddTableControllerOf(WriterKit& kit, GameObject* go, const char* scene)
{
    if (std::strcmp(scene, C::kTableSceneA) == 0)
        return kit.Script<TableControllerA>(go);
    if (std::strcmp(scene, C::kTableSceneB) == 0)
        return kit.Script<TableControllerB>(go);
    if (std::strcmp(scene, C::kTableSceneC) == 0)
        return kit.Script<TableControllerC>(go);
    return kit.Script<TableControllerD>(go);
}

// 'A' to 'D': the controller of the scene.
char TableLetterOf(const char* scene)
{
    if (std::strcmp(scene, C::kTableSceneA) == 0)
        return 'A';
    if (std::strcmp(scene, C::kTableSceneB) == 0)
        return 'B';
    if (std::strcmp(scene, C::kTableSceneC) == 0)
        return 'C';
    return 'D';
}

// Where cards land: the played-card anchors at every view position, the current-card area in the
// middle and the discard row to its left.
bool AddTableCardAreas(WriterKit& kit, GameObject* root, TableController* table, int32_t seats)
{
    GameObject* anchors = kit.Object("PlayedCards", root);
    GameObject* current = kit.Object("CurrentCard", root, 0.0f, 20.0f);
    GameObject* discards = kit.Object("Discards", root, -200.0f, -30.0f);
    if (anchors == nullptr || current == nullptr || discards == nullptr || kit.Script<DiscardPileView>(discards) == nullptr)
        return false;
    for (int32_t p = 1; p <= seats; ++p)
    {
        float x = 0.0f;
        float y = 0.0f;
        TableSeatPlace(p, seats, &x, &y);
        if (kit.Object(TC::kSeatAnchorPrefix + std::to_string(p), anchors, x, y) == nullptr)
            return false;
    }
    table->playedCardRoot = TableWrapperOf(anchors);
    table->tableCardRootA = TableWrapperOf(current);
    table->tableCardRootB = TableWrapperOf(discards);
    return true;
}

// Table A's match information: the bar rests at its in-position (x 515 under its anchor, which
// brings it on screen) and its toggle slides it out.
bool AddMatchInfo(WriterKit& kit, GameObject* root, TableController* table)
{
    GameObject* anchor = kit.Object("MatchInfoAnchor", root, RoomInfoBar::kInX * -1.0f + 100.0f, 60.0f);
    GameObject* bar = anchor != nullptr ? kit.Frame(anchor, "MatchInfo", RoomInfoBar::kInX, 0.0f, 120, 30, kTableDepth + 6)
                                        : nullptr;
    auto* info = bar != nullptr ? kit.Script<RoomInfoBar>(bar) : nullptr;
    GameObject* counters =
        bar != nullptr ? kit.LabelObject(bar, "Counters", std::string(), 10.0f, 0.0f, 11, 96, kTableDepth + 7) : nullptr;
    GameObject* toggle = bar != nullptr ? kit.Button(bar, "MatchInfoToggle", "<", -50.0f, 0.0f, 20, 26, kTableDepth + 7)
                                        : nullptr;
    if (info == nullptr || counters == nullptr || toggle == nullptr)
        return false;
    info->countersLabel = rt::Ref<UILabel>(kit.ScriptOn<UILabel>(counters));
    info->toggleButton = TableWrapperOf(toggle);
    table->matchInfoObject = TableWrapperOf(bar);
    return true;
}

// What the table-side panels and effects find in a table scene besides the UI root and its panel
// manager: the screen shake on the UI camera, and the parent the practice hand is dealt under.
bool AddTableSideHosts(WriterKit& kit, GameObject* root)
{
    Transform& rootTransform = *static_cast<Transform*>(root->FindTransform());
    GameObject* eye = nullptr;
    for (int32_t i = 0; i < rootTransform.GetChildrenCount(); ++i)
        if (std::strcmp(rootTransform.GetChild(i)->GetGameObjectPtr()->GetObjectName(), C::kUICamera) == 0)
            eye = rootTransform.GetChild(i)->GetGameObjectPtr();
    auto* camera = eye != nullptr ? static_cast<Camera*>(eye->FindComponentExact(kClassID_Camera)) : nullptr;
    GameObject* shaker = kit.Object("ScreenShake", root);
    auto* shake = shaker != nullptr ? kit.Script<ScreenShake>(shaker) : nullptr;
    if (camera == nullptr || shake == nullptr || kit.Object(C::kDealtCardsParent, root) == nullptr)
        return false;
    shake->shakenCamera =
        rt::Ref<OlvexEngine::Camera>(rt::CastObject<OlvexEngine::Camera>(ManagedWrapperOf(camera)));
    return true;
}

// The table's chat: a bubble for each view position just above its seat, and the quick-chat
// panel (hidden) that the menu's chat button opens and closes.
bool AddTableChat(WriterKit& kit, GameObject* overlay, GameObject* menu, int32_t seats)
{
    for (int32_t p = 1; p <= seats; ++p)
    {
        float x = 0.0f, y = 0.0f;
        TableSeatPlace(p, seats, &x, &y);
        if (AddChatBubble(kit, overlay, std::string(C::kChatBubblePrefix) + std::to_string(p), x, y + 40.0f, p) == nullptr)
            return false;
    }
    GameObject* panel = AddQuickChat(kit, overlay);
    GameObject* button = panel ? kit.Button(menu, C::kTableChatButton, "Chat", 0.0f, 30.0f, 64, 28, kTableDepth + 21) : nullptr;
    auto* toggle = button ? kit.Script<ObjectToggleButton>(button) : nullptr;
    if (toggle == nullptr)
        return false;
    toggle->target = TableWrapperOf(panel);
    return true;
}

// The own hand at the foot of the table, right of the change buttons, drawn at a little under half
// size: eight numbered columns under the columns root, the new-card column to their right (B's is
// its third numbered column) and the parent dealt cards are made under.
constexpr float kHandScale = 0.42f;
constexpr float kHandY = -168.0f;
constexpr float kColumnStep = 66.0f; // local: 28 units on screen

// An object at the hand's height and scale.
GameObject* HandRoot(WriterKit& kit, GameObject* root, const std::string& name, float x)
{
    GameObject* go = kit.Object(name, root, x, kHandY);
    if (go != nullptr)
        static_cast<Transform*>(go->FindTransform())->SetLocalScale(Vector3f(kHandScale, kHandScale, 1.0f));
    return go;
}

// A hand column: tagged, and a drop target whose collider is tall enough for its stack. An empty
// widget of its own (it draws nothing and lends its cards full alpha) lies beneath every card, so
// a tap on a card reaches the card rather than the column.
bool MakeHandColumn(WriterKit& kit, GameObject* go)
{
    if (go == nullptr)
        return false;
    go->SetTag(TagManager::kFirstUserTag);
    auto* well = kit.Script<UIAtlasSprite>(go);
    if (well == nullptr)
        return false;
    well->depth = 0;
    return kit.Script<UIDropTarget>(go) != nullptr && kit.Collider(go, 60.0f, 300.0f);
}

bool AddHandColumns(WriterKit& kit, GameObject* root, bool b)
{
    GameObject* columns = HandRoot(kit, root, TC::kColumnPrefix, -82.0f);
    if (columns == nullptr)
        return false;
    for (int32_t c = 1; c <= 8; ++c)
        if (!MakeHandColumn(kit, kit.Object(TC::kColumnPrefix + std::to_string(c), columns, kColumnStep * float(c - 1), 0.0f)))
            return false;
    // B's new cards go to its third numbered column.
    return (b || MakeHandColumn(kit, HandRoot(kit, root, TC::kNewCardColumn, 144.0f))) &&
           HandRoot(kit, root, TC::kHandParent, 0.0f) != nullptr;
}
} // namespace

bool IsTableScene(const char* scene)
{
    for (const char* table : {C::kTableSceneA, C::kTableSceneB, C::kTableSceneC, C::kTableSceneD})
        if (std::strcmp(scene, table) == 0)
            return true;
    return false;
}

bool AddTableScene(WriterKit& kit, GameObject* root, const char* scene, std::string* error)
{
    const bool b = std::strcmp(scene, C::kTableSceneB) == 0;
    const int32_t seats = b ? TableControllerB::kPolicy.seats : TableControllerA::kPolicy.seats;
    GameObject* controllerObject = kit.Object("TableController", root);
    TableController* table = controllerObject != nullptr ? AddTableControllerOf(kit, controllerObject, scene) : nullptr;
    GameObject* seatsRoot = kit.Object(TC::kSeatsRoot, root);
    if (table == nullptr || seatsRoot == nullptr)
    {
        *error = std::string("the controller of the table scene ") + scene + " was not made";
        return false;
    }
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>> views =
        rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(seats);
    for (int32_t p = 1; p <= seats; ++p)
    {
        GameObject* view = AddTableSeatView(kit, root, p, seats, b);
        if (!AddTableSeat(kit, seatsRoot, p, seats) || view == nullptr)
        {
            *error = std::string("seat ") + std::to_string(p) + " of the table scene " + scene + " was not made";
            return false;
        }
        (*views)[p - 1] = TableWrapperOf(view);
    }
    table->seatViews = views;

    // Buttons by the controllers that have them: every table its ready, leave, menu, auto-play and
    // play buttons; A its info button; B, C and D the two change-table buttons; C its extra
    // button and the three avatar buttons of the player info.
    const struct
    {
        rt::Ref<OlvexEngine::GameObject> TableController::*field;
        const char* name;
        const char* caption;
        float x;
        float y;
        const char* tables;
    } buttons[] = {
        {&TC::readyButton, "ReadyButton", "Ready", 0.0f, -90.0f, "ABCD"},
        {&TC::leaveButton, "LeaveButton", "Leave", -125.0f, 215.0f, "ABCD"},
        {&TC::menuOpenButton, "MenuButton", "Menu", 125.0f, 215.0f, "ABCD"},
        {&TC::autoPlayButton, "AutoPlayButton", "Auto", 125.0f, -215.0f, "ABCD"},
        {&TC::playButton, "PlayButton", "Play", 0.0f, -130.0f, "ABCD"},
        {&TC::infoButton, "InfoButton", "Info", 125.0f, 180.0f, "A"},
        {&TC::changeTableButtonA, "ChangeTableButtonA", "Change", -125.0f, -215.0f, "BCD"},
        {&TC::changeTableButtonB, "ChangeTableButtonB", "Switch", -125.0f, -180.0f, "BCD"},
        {&TC::extraButton, "ExtraButton", "Hello", -125.0f, 180.0f, "C"},
        {&TC::ownAvatarButton, "OwnAvatarButton", "Me", -60.0f, -130.0f, "C"},
        {&TC::avatarButtonA, "AvatarButtonA", "Info", 104.0f, 140.0f, "C"},
        {&TC::avatarButtonB, "AvatarButtonB", "Info", -104.0f, 140.0f, "C"},
    };
    const char letter = TableLetterOf(scene);
    for (const auto& button : buttons)
    {
        if (std::strchr(button.tables, letter) == nullptr)
            continue;
        GameObject* go = kit.Button(controllerObject, button.name, button.caption, button.x, button.y, 64, 28,
                                    kTableDepth + 8);
        if (go == nullptr)
            return false;
        // The play button shows only while a hand card is picked.
        if (button.field == &TC::playButton)
            go->SetActive(false);
        table->*button.field = TableWrapperOf(go);
    }
    // Hidden until their buttons show them.
    GameObject* menu = kit.Object("MenuPanel", controllerObject, 100.0f, 150.0f, false);
    GameObject* autoPanel = kit.Object("AutoPlayPanel", controllerObject, 0.0f, -180.0f, false);
    if (menu == nullptr || autoPanel == nullptr || kit.Sprite(menu, N::kFrame, 110, 120, kTableDepth + 20) == nullptr ||
        kit.Sprite(autoPanel, N::kFrame, 200, 40, kTableDepth + 20) == nullptr)
        return false;
    GameObject* cancel =
        autoPanel != nullptr ? kit.Button(autoPanel, "AutoPlayCancelButton", "Cancel", 60.0f, 0.0f, 64, 28, kTableDepth + 21)
                             : nullptr;
    GameObject* rule = kit.LabelObject(controllerObject, "RuleName", std::string(), 0.0f, 150.0f, 14, 200, kTableDepth + 2, true);
    GameObject* remaining =
        kit.LabelObject(controllerObject, "RemainingCards", std::string(), 0.0f, 130.0f, 12, 200, kTableDepth + 2, true);
    GameObject* round = kit.LabelObject(controllerObject, "RoundLabel", std::string(), 0.0f, 113.0f, 12, 200, kTableDepth + 2);
    GameObject* hint = kit.LabelObject(controllerObject, "TurnHint", std::string(), 0.0f, -60.0f, 12, 200, kTableDepth + 2, true);
    GameObject* overlay = kit.Object("Overlay", root);
    if (cancel == nullptr || rule == nullptr || remaining == nullptr || round == nullptr ||
        hint == nullptr || overlay == nullptr || !kit.Collider(menu, 110.0f, 120.0f) ||
        !AddTableCardAreas(kit, root, table, seats) || (letter == 'A' && !AddMatchInfo(kit, root, table)) ||
        !AddTableSideHosts(kit, root) || !AddHandColumns(kit, root, b) || !AddTableChat(kit, overlay, menu, seats))
    {
        *error = std::string("the widgets of the table scene ") + scene + " were not made";
        return false;
    }
    table->menuPanel = TableWrapperOf(menu);
    table->autoPlayPanel = TableWrapperOf(autoPanel);
    table->autoPlayCancelButton = TableWrapperOf(cancel);
    table->ruleNameLabel = rt::Ref<UILabel>(kit.ScriptOn<UILabel>(rule));
    table->remainingCardsLabel = rt::Ref<UILabel>(kit.ScriptOn<UILabel>(remaining));
    table->roundLabelObject = TableWrapperOf(round);
    table->turnHintObject = TableWrapperOf(hint);
    table->overlayRoot = TableWrapperOf(overlay);
    return AddTableLighting(kit, root, scene, error);
}
