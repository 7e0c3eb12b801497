#include "Tools/DataWriter/Recipes/TableScenes.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/PropEffects.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIDragDrop.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/GameObjects/Transform.h"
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

// The table is laid out for the landscape screen: 640 units high and at least 960 wide (the narrow
// landscape screen), so everything stays within x -480..480. The own seat sits at the bottom left
// beside its hand, the buttons in the right column above the hand and in the top corners; the
// other seats along the edges with their melds toward the middle, the current card and the discard
// row in the middle, the wall count and round at the top. Popups open at (0, 120) over the table.
constexpr float kPanelHeight = 96.0f;
constexpr float kAvatarSize = 88.0f;          // a finger's width
constexpr float kButtonWidth = 96.0f;
constexpr float kTableButtonHeight = 88.0f;
// The change-table buttons' captions are the table's longest: their buttons are wider, so that
// every caption of the table prints at the one size.
constexpr float kWideButtonWidth = 124.0f;
constexpr int32_t kTableCaptionSize = 26;
constexpr float kTopRowY = 276.0f;            // the top corners' buttons
constexpr float kClockSize = 64.0f;           // a digit clock, or a ring of four quarters

// Where the seat of view position p (1-based) at a table of n seats stands: its panel, and its
// melds' row: the first meld's lowest card at the row's origin, the next melds a cell further
// toward the middle (a negative cell: to the left), each meld a column of cards growing up.
struct SeatPlace
{
    float x, y;           // the panel's centre
    float width;          // the panel's
    float meldX, meldY;   // the meld row's origin
    float meldCell;       // from one meld to the next, on screen
    float meldScale;      // the row's scale: its melds' cards at 0.4 of a card times this
    bool right;           // the avatar at the panel's right end (the seat on the table's right)
    bool clockOnAvatar;   // the clock over the avatar rather than at the panel's inner end
};

SeatPlace TableSeatPlace(int32_t p, int32_t n)
{
    // Three seats: the own seat, the seat to its right (top right) and to its left (top left); the
    // others' melds in the side columns below their panels, clear of the discard row.
    static constexpr SeatPlace kThree[3] = {
        {-340.0f, -252.0f, 280.0f, -462.0f, -175.0f, 39.0f, 1.5f, false, false},
        {340.0f, 170.0f, 280.0f, 462.0f, 21.0f, -39.0f, 1.5f, true, false},
        {-340.0f, 170.0f, 280.0f, -462.0f, 21.0f, 39.0f, 1.5f, false, false},
    };
    // Eight seats round the table, counter-clockwise from the own seat: three up the right edge,
    // two along the top, two down the left edge. Their panels are narrower, the ring over the
    // avatar; each side seat's melds (smaller: a hand of five makes few) beside its panel toward
    // the middle, a top seat's below it, leaving the middle to the discard row and the title.
    // A seat that wins has its won hand laid in the same row, its columns going right from the
    // origin and its cards down (two columns, 84 x 98 on screen at 1.2, 104 x 122 at 1.5), and the
    // others play on: so the right edge's rows start that width left of their panels, and the own
    // row that height above the own panel (its melds still clear of the left seat above).
    static constexpr SeatPlace kEight[8] = {
        {-340.0f, -252.0f, 280.0f, -462.0f, -110.0f, 39.0f, 1.5f, false, false},
        {365.0f, -110.0f, 230.0f, 182.0f, -130.0f, -32.0f, 1.2f, true, true},
        {365.0f, 20.0f, 230.0f, 182.0f, 0.0f, -32.0f, 1.2f, true, true},
        {365.0f, 150.0f, 230.0f, 182.0f, 120.0f, -32.0f, 1.2f, true, true},
        {120.0f, 250.0f, 230.0f, 65.0f, 120.0f, 32.0f, 1.2f, true, true},
        {-120.0f, 250.0f, 230.0f, -65.0f, 120.0f, -32.0f, 1.2f, false, true},
        {-365.0f, 150.0f, 230.0f, -231.0f, 120.0f, 32.0f, 1.2f, false, true},
        {-365.0f, 20.0f, 230.0f, -231.0f, 0.0f, 32.0f, 1.2f, false, true},
    };
    return n == 3 ? kThree[(p - 1) % 3] : kEight[(p - 1) % 8];
}

// The avatar's centre on its panel: at the outer end.
float AvatarX(const SeatPlace& place)
{
    return (place.right ? 1.0f : -1.0f) * (place.width / 2.0f - kAvatarSize / 2.0f - 4.0f);
}

// The name, coins and hand count between the avatar and the clock's place: their centre and width.
void TextZone(const SeatPlace& place, float* x, int32_t* width)
{
    const float side = place.right ? -1.0f : 1.0f; // toward the table's middle
    const float outer = place.width / 2.0f - kAvatarSize - 8.0f;   // from the centre to the avatar's inner edge
    const float inner = place.width / 2.0f - (place.clockOnAvatar ? 4.0f : kClockSize + 8.0f);
    *x = side * (inner - outer) / 2.0f;
    *width = int32_t(inner + outer) - 4;
}

GameObject* TableMark(WriterKit& kit, GameObject* parent, const char* name, const char* sprite, float x, float y,
                      bool active)
{
    GameObject* go = kit.Object(name, parent, x, y, active);
    return go != nullptr && kit.Sprite(go, sprite, 28, 28, kTableDepth + 3) != nullptr ? go : nullptr;
}

// The panel's avatar: a seat avatar button over a frame with the face picture, taken by taps. Its
// chair is the one view position p shows from chair 0 until the seat's player sets it.
bool AddTableSeatAvatar(WriterKit& kit, GameObject* panel, int32_t p, float x)
{
    GameObject* avatar = kit.Object(TC::kAvatarChild, panel, x, 0.0f);
    GameObject* face = avatar != nullptr ? kit.Object(TC::kFaceChild, avatar) : nullptr;
    auto* button = avatar != nullptr ? kit.Script<SeatAvatarButton>(avatar) : nullptr;
    auto* picture = face != nullptr ? kit.Script<UITextureWidget>(face) : nullptr;
    if (button == nullptr || picture == nullptr ||
        kit.Sprite(avatar, N::kFrame, int32_t(kAvatarSize), int32_t(kAvatarSize), kTableDepth + 2) == nullptr ||
        !kit.Collider(avatar, kAvatarSize, kAvatarSize))
        return false;
    picture->widthValue = int32_t(kAvatarSize) - 8;
    picture->heightValue = int32_t(kAvatarSize) - 8;
    picture->depth = kTableDepth + 3;
    button->avatarButton = TableWrapperOf(avatar);
    button->chairId = p - 1;
    button->seatNumber = p - 1;
    return true;
}

// A seat: its panel (the avatar at the outer end, name, coins and hand count beside it, the clock's
// place at the inner end), its action mark over the panel's top edge, its card holder and melds.
bool AddTableSeat(WriterKit& kit, GameObject* seatsRoot, int32_t p, int32_t n)
{
    const SeatPlace place = TableSeatPlace(p, n);
    const float avatarX = AvatarX(place);
    float textX = 0.0f;
    int32_t textWidth = 0;
    TextZone(place, &textX, &textWidth);
    GameObject* seat = kit.Object(TC::kSeatPrefix + std::to_string(p), seatsRoot, place.x, place.y);
    GameObject* mark = kit.Object(TC::kActionMarkChild, seat, 0.0f, kPanelHeight / 2.0f + 10.0f, false);
    auto* announcement = mark != nullptr ? kit.Script<ClaimAnnouncement>(mark) : nullptr;
    UIAtlasSprite* markSprite = mark != nullptr ? kit.Sprite(mark, N::kFrame, 150, 60, kTableDepth + 4) : nullptr;
    GameObject* panel = kit.Object(TC::kPanelChild, seat, 0.0f, 0.0f, false);
    if (announcement == nullptr || markSprite == nullptr || panel == nullptr ||
        kit.Sprite(panel, N::kFrame, int32_t(place.width), int32_t(kPanelHeight), kTableDepth + 1) == nullptr ||
        kit.LabelObject(panel, TC::kNameLabelChild, std::string(), textX, 26.0f, 22, textWidth, kTableDepth + 2, true) ==
            nullptr ||
        kit.LabelObject(panel, TC::kScoreLabelChild, std::string(), textX, -2.0f, 20, textWidth, kTableDepth + 2, true) ==
            nullptr ||
        !AddTableSeatAvatar(kit, panel, p, avatarX) ||
        TableMark(kit, panel, TC::kBankerMarkChild, N::kBankerMark, avatarX - 34.0f, 34.0f, false) == nullptr ||
        TableMark(kit, panel, TC::kBadgeMarkChild, N::kBadgeMark, avatarX + 34.0f, 34.0f, false) == nullptr ||
        TableMark(kit, panel, TC::kReadyMarkChild, N::kReadyMark, avatarX + 34.0f, -34.0f, false) == nullptr)
        return false;
    announcement->sprite = rt::Ref<UIAtlasSprite>(markSprite);
    // The seat's card holder (emptied by the table's reset) and, at the eight-seat table, the
    // panel's finished mark (hidden by it).
    if (kit.Object(TC::kCardHolderChild, seat, 0.0f, 0.0f) == nullptr ||
        (n == TableControllerB::kPolicy.seats &&
         TableMark(kit, panel, TC::kFinishedMarkChild, N::kReadyMark, avatarX - 34.0f, -34.0f, false) == nullptr))
        return false;
    GameObject* counter = kit.Object(TC::kCounterChild, panel, textX, -30.0f);
    auto* counterLabel = counter != nullptr ? kit.Script<SeatCounterLabel>(counter) : nullptr;
    GameObject* count =
        counter != nullptr ? kit.LabelObject(counter, SeatCounterLabel::kLabelChild, "0", 0.0f, 0.0f, 20, textWidth,
                                             kTableDepth + 2)
                           : nullptr;
    if (counterLabel == nullptr || count == nullptr)
        return false;
    counterLabel->label = rt::Ref<UILabel>(kit.ScriptOn<UILabel>(count));
    // The seat's melds side by side, each a column of cards growing up from the row's foot.
    GameObject* melds = kit.Object(TC::kMeldRowChild, seat, place.meldX - place.x, place.meldY - place.y);
    auto* grid = melds != nullptr ? kit.Script<UIGridLayout>(melds) : nullptr;
    if (grid == nullptr)
        return false;
    static_cast<Transform*>(melds->FindTransform())->SetLocalScale(Vector3f(place.meldScale, place.meldScale, 1.0f));
    grid->cellSizeX = place.meldCell / place.meldScale;
    grid->cellSizeY = 60.0f;
    return true;
}

// The seat view of position p with its clock; null when a part was not made.
GameObject* AddTableSeatView(WriterKit& kit, GameObject* root, int32_t p, int32_t n, bool ring)
{
    // At the panel's inner end, where it counts beside the name, or over the avatar.
    const SeatPlace place = TableSeatPlace(p, n);
    const float inner = (place.width / 2.0f - kClockSize / 2.0f - 6.0f) * (place.right ? -1.0f : 1.0f);
    const float x = place.clockOnAvatar ? AvatarX(place) : inner;
    GameObject* view = kit.Object("SeatClock" + std::to_string(p), root, place.x + x, place.y, false);
    if (view == nullptr)
        return nullptr;
    if (!ring)
    {
        auto* clock = kit.Script<TurnCountdown>(view);
        GameObject* seconds = kit.LabelObject(view, "Seconds", std::string(), 0.0f, 0.0f, 34, 60, kTableDepth + 6);
        if (clock == nullptr || seconds == nullptr || kit.Sprite(view, N::kCountdownCounting, 64, 64, kTableDepth + 5) == nullptr)
            return nullptr;
        clock->labelObject = TableWrapperOf(seconds);
        clock->hideWhenDone = true;
        return view;
    }
    auto* clock = kit.Script<CountdownRing>(view);
    if (clock == nullptr)
        return nullptr;
    rt::Ref<UIAtlasSprite>* segments[4] = {&clock->segment1, &clock->segment2, &clock->segment3, &clock->segment4};
    // Quarters clockwise from the top right, as the segments drain 1, 4, 2, 3. Each is the clock's
    // top right quarter turned about the ring's middle (degrees anticlockwise), so the four make one
    // clock and each drains about the middle (a quarter's fill turns about its bottom left corner).
    // They reach a unit past the middle, over each other, so the filtered texels at their inner
    // edges lie on a neighbour's fill and no seam shows; the clock stays 64 across.
    const float corners[4][3] = {{15.0f, 15.0f, 0.0f}, {-15.0f, -15.0f, 180.0f}, {15.0f, -15.0f, 270.0f},
                                 {-15.0f, 15.0f, 90.0f}};
    for (int i = 0; i < 4; ++i)
    {
        GameObject* go = kit.Object("Segment" + std::to_string(i + 1), view, corners[i][0], corners[i][1]);
        UIAtlasSprite* sprite = go != nullptr ? kit.Sprite(go, N::kCountdownQuarter, 34, 34, kTableDepth + 5) : nullptr;
        if (sprite == nullptr)
            return nullptr;
        const float half = corners[i][2] * 3.14159265f / 360.0f;
        static_cast<Transform*>(go->FindTransform())->SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
        sprite->spriteType = UISpriteBase::SpriteType::Filled;
        sprite->fillDirection = UISpriteBase::FillDirection::Radial90;
        sprite->fillAmount = 1.0f;
        *segments[i] = rt::Ref<UIAtlasSprite>(sprite);
    }
    // The seconds left, over the segments.
    GameObject* seconds = kit.LabelObject(view, "Seconds", std::string(), 0.0f, 0.0f, 30, 60, kTableDepth + 6);
    if (seconds == nullptr)
        return nullptr;
    UILabel* digits = kit.ScriptOn<UILabel>(seconds);
    // Dark-edged, so the white digits read over the pale segments.
    digits->effect = UILabel::Outline;
    digits->effectColor = OlvexEngine::Color(0.1f, 0.15f, 0.1f, 1.0f);
    digits->effectDistance = OlvexEngine::Vector2(2.0f, 2.0f);
    clock->secondsLabel = rt::Ref<UILabel>(digits);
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

// Where cards land: the played-card anchors at every seat's panel; the current card at full size
// left of the discard row, above the own seat's melds and clear of the popups (the hand's column of
// new cards grows up at the right end through a round); the row just under where
// the popups open, so that it shows under an offer, its cards a little larger than the table's half
// size, kept in rows of ten from x 77 by its own steps: three rows fit above the hand (a round's
// last discards may reach it). B's round plays the most cards (its hands are small, its wall long):
// its row is smaller, between its side seats' melds, and ten rows (a round of four players
// drawing the whole wall) reach from under the top seats' melds down to the table's texts at the bottom.
bool AddTableCardAreas(WriterKit& kit, GameObject* root, TableController* table, int32_t seats)
{
    const bool eight = seats == TableControllerB::kPolicy.seats;
    GameObject* anchors = kit.Object(C::kConfiguredChildParent, root);
    GameObject* current = kit.Object("CurrentCard", root, eight ? -205.0f : -300.0f, eight ? -150.0f : -40.0f);
    GameObject* discards = kit.Object("Discards", root, eight ? -205.0f : -270.0f, eight ? 89.0f : -10.0f);
    if (anchors == nullptr || current == nullptr || discards == nullptr || kit.Script<DiscardPileView>(discards) == nullptr)
        return false;
    const float scale = eight ? 0.75f : 1.2f;
    static_cast<Transform*>(discards->FindTransform())->SetLocalScale(Vector3f(scale, scale, 1.0f));
    for (int32_t p = 1; p <= seats; ++p)
    {
        const SeatPlace place = TableSeatPlace(p, seats);
        if (kit.Object(TC::kSeatAnchorPrefix + std::to_string(p), anchors, place.x, place.y) == nullptr)
            return false;
    }
    table->playedCardRoot = TableWrapperOf(anchors);
    table->tableCardRootA = TableWrapperOf(current);
    table->tableCardRootB = TableWrapperOf(discards);
    return true;
}

// Table A's match information: the bar rests at its in-position (x 515 under its anchor, which
// brings it into the top row between the leave and info buttons) and its toggle slides it out.
bool AddMatchInfo(WriterKit& kit, GameObject* root, TableController* table)
{
    GameObject* anchor = kit.Object("MatchInfoAnchor", root, -RoomInfoBar::kInX - 200.0f, kTopRowY);
    GameObject* bar = anchor != nullptr ? kit.Frame(anchor, "MatchInfo", RoomInfoBar::kInX, 0.0f, 250, 88, kTableDepth + 6)
                                        : nullptr;
    auto* info = bar != nullptr ? kit.Script<RoomInfoBar>(bar) : nullptr;
    GameObject* counters =
        bar != nullptr ? kit.LabelObject(bar, "Counters", std::string(), 44.0f, 0.0f, 20, 150, kTableDepth + 7) : nullptr;
    GameObject* toggle = bar != nullptr ? kit.Button(bar, "MatchInfoToggle", "<", -80.0f, 0.0f, 88, 88, kTableDepth + 7)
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
    // The practice hand lies from the screen's left edge 79 units above its foot, by its own steps:
    // its parent lifts it over the middle, clear of the own seat and hand.
    if (camera == nullptr || shake == nullptr || kit.Object(C::kDealtCardsParent, root, 0.0f, 300.0f) == nullptr)
        return false;
    shake->shakenCamera =
        rt::Ref<OlvexEngine::Camera>(rt::CastObject<OlvexEngine::Camera>(ManagedWrapperOf(camera)));
    return true;
}

// The table's chat: a bubble for each view position beside its seat, and the quick-chat
// panel (hidden) that the menu's chat button opens and closes.
bool AddTableChat(WriterKit& kit, GameObject* overlay, GameObject* menu, int32_t seats)
{
    for (int32_t p = 1; p <= seats; ++p)
    {
        const SeatPlace place = TableSeatPlace(p, seats);
        // Above the panel, or below it where the top row's buttons are above.
        const float y = place.y + (place.y > 100.0f ? -1.0f : 1.0f) * (kPanelHeight / 2.0f + 28.0f);
        if (AddChatBubble(kit, overlay, std::string(C::kChatBubblePrefix) + std::to_string(p), place.x, y, p) == nullptr)
            return false;
    }
    GameObject* panel = AddQuickChat(kit, overlay);
    GameObject* button = panel ? kit.Button(menu, C::kTableChatButton, "Chat", 0.0f, 0.0f, 110, 88, kTableDepth + 21) : nullptr;
    auto* toggle = button ? kit.Script<ObjectToggleButton>(button) : nullptr;
    if (toggle == nullptr)
        return false;
    toggle->target = TableWrapperOf(panel);
    return true;
}

// The own hand along the foot of the table, right of the own seat's panel, at seven tenths of a
// card: eight numbered columns under the columns root, the new-card column to their right (B's is
// its third numbered column) and the parent dealt cards are made under. A column's lowest card
// (its own layout puts it at -120, B's at -80) stands just above the screen's foot.
constexpr float kHandScale = 0.7f;
constexpr float kColumnStep = 66.0f; // local: 46 units on screen
constexpr float kColumnsX = -175.0f;

float HandY(bool b)
{
    return b ? -226.0f : -200.0f;
}

// An object at the hand's height and scale.
GameObject* HandRoot(WriterKit& kit, GameObject* root, const std::string& name, float x, bool b)
{
    GameObject* go = kit.Object(name, root, x, HandY(b));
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
    GameObject* columns = HandRoot(kit, root, TC::kColumnPrefix, kColumnsX, b);
    if (columns == nullptr)
        return false;
    for (int32_t c = 1; c <= TC::kHandColumns; ++c)
        if (!MakeHandColumn(kit, kit.Object(TC::kColumnPrefix + std::to_string(c), columns, kColumnStep * float(c - 1), 0.0f)))
            return false;
    // B's new cards go to its third numbered column; the others' a little apart from the eighth.
    return (b || MakeHandColumn(kit, HandRoot(kit, root, TC::kNewCardColumn,
                                              kColumnsX + kHandScale * kColumnStep * 7.0f + 55.0f, b))) &&
           HandRoot(kit, root, TC::kHandParent, 0.0f, b) != nullptr;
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
    // button and the three avatar buttons of the player info. Each a finger wide; the leave and
    // change buttons in the top left corner, menu and info in the top right, play, auto-play and
    // ready in the right column above the hand (B's play beside them: its right edge is seated).
    // C's two avatar buttons below the top row beside the seats they stand for.
    const struct
    {
        rt::Ref<OlvexEngine::GameObject> TableController::*field;
        const char* name;
        const char* caption;
        float x, y;   // three seats
        float bx, by; // table B
        const char* tables;
        float width = kButtonWidth;
    } buttons[] = {
        {&TC::readyButton, "ReadyButton", "Ready", 300.0f, -262.0f, 300.0f, -262.0f, "ABCD"},
        {&TC::leaveButton, "LeaveButton", "Leave", -430.0f, kTopRowY, -430.0f, kTopRowY, "ABCD"},
        {&TC::menuOpenButton, "MenuButton", "Menu", 430.0f, kTopRowY, 430.0f, kTopRowY, "ABCD"},
        {&TC::autoPlayButton, "AutoPlayButton", "Auto", 420.0f, -262.0f, 420.0f, -262.0f, "ABCD"},
        {&TC::playButton, "PlayButton", "Play the card", 420.0f, -150.0f, 196.0f, -262.0f, "ABCD"},
        {&TC::infoButton, "InfoButton", "Info", 330.0f, kTopRowY, 0.0f, 0.0f, "A"},
        {&TC::changeTableButtonA, "ChangeTableButtonA", "Change", -316.0f, kTopRowY, -316.0f, kTopRowY, "BCD",
         kWideButtonWidth},
        {&TC::changeTableButtonB, "ChangeTableButtonB", "Switch", -188.0f, kTopRowY, 316.0f, kTopRowY, "BCD",
         kWideButtonWidth},
        {&TC::extraButton, "ExtraButton", "Hello", 330.0f, kTopRowY, 0.0f, 0.0f, "C"},
        {&TC::ownAvatarButton, "OwnAvatarButton", "Me", 230.0f, kTopRowY, 0.0f, 0.0f, "C"},
        {&TC::avatarButtonA, "AvatarButtonA", "Info", 150.0f, 165.0f, 0.0f, 0.0f, "C"},
        {&TC::avatarButtonB, "AvatarButtonB", "Info", -150.0f, 165.0f, 0.0f, 0.0f, "C"},
    };
    const char letter = TableLetterOf(scene);
    for (const auto& button : buttons)
    {
        if (std::strchr(button.tables, letter) == nullptr)
            continue;
        GameObject* go = kit.Button(controllerObject, button.name, button.caption, b ? button.bx : button.x,
                                    b ? button.by : button.y, int32_t(button.width), int32_t(kTableButtonHeight),
                                    kTableDepth + 8, false, true, kTableCaptionSize);
        if (go == nullptr)
            return false;
        // The play button shows only while a hand card is picked.
        if (button.field == &TC::playButton)
            go->SetActive(false);
        table->*button.field = TableWrapperOf(go);
    }
    // Hidden until their buttons show them: the menu below its button, left of the seat there; the
    // auto-play notice with its cancel button over the middle of the table.
    GameObject* menu = kit.Object("MenuPanel", controllerObject, 250.0f, 40.0f, false);
    GameObject* autoPanel = kit.Object("AutoPlayPanel", controllerObject, 0.0f, -30.0f, false);
    if (menu == nullptr || autoPanel == nullptr || kit.Sprite(menu, N::kFrame, 150, 120, kTableDepth + 20) == nullptr ||
        kit.Sprite(autoPanel, N::kFrame, 300, 100, kTableDepth + 20) == nullptr ||
        kit.LabelObject(autoPanel, "AutoPlayText", "Auto play", -70.0f, 0.0f, 24, 130, kTableDepth + 21) == nullptr)
        return false;
    GameObject* cancel =
        autoPanel != nullptr ? kit.Button(autoPanel, "AutoPlayCancelButton", "Cancel", 80.0f, 0.0f, 120, 88, kTableDepth + 21)
                             : nullptr;
    // The rule, the wall count and the round at the top of the middle (B's, whose top is seated, at
    // the foot between its short hand and its buttons; A's right of its match information, which
    // rests in the top row's left half), the turn hint beneath them.
    const float labelsX = b ? 45.0f : letter == 'A' ? 70.0f : 0.0f;
    const float labelsY = b ? -212.0f : 302.0f;
    const int32_t labelsWidth = b ? 180 : 220;
    GameObject* rule = kit.LabelObject(controllerObject, "RuleName", std::string(), labelsX, labelsY, 22, labelsWidth,
                                       kTableDepth + 2, true);
    GameObject* remaining = kit.LabelObject(controllerObject, "RemainingCards", std::string(), labelsX, labelsY - 27.0f,
                                            22, labelsWidth, kTableDepth + 2, true);
    GameObject* round = kit.LabelObject(controllerObject, "RoundLabel", std::string(), labelsX, labelsY - 54.0f, 20,
                                        labelsWidth, kTableDepth + 2);
    GameObject* hint = kit.LabelObject(controllerObject, "TurnHint", std::string(), labelsX, labelsY - 80.0f, 20,
                                       labelsWidth, kTableDepth + 2, true);
    GameObject* overlay = kit.Object(TablePrefabNames::kOverlay, root);
    if (cancel == nullptr || rule == nullptr || remaining == nullptr || round == nullptr ||
        hint == nullptr || overlay == nullptr || !kit.Collider(menu, 150.0f, 120.0f) ||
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
