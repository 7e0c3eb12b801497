/*
 * Runs the common part of a card table: four concrete controllers share one base class and differ
 * through a constant policy that switches steps on or off. Awake claims the instance and picks the
 * room data and rule set; Start then attaches clicks and hub listeners, resets the table, starts
 * the own ready clock and may report ready at once. Seat work goes from seat number through the
 * rule set to a view position counted from 1, and from there to the seat's object, panel and
 * marks, so rules and roomUsers must be set before it. Clocks and marks are drawn by SeatWidgets,
 * and requests leave through NetManager. OnDestroy detaches the listeners before it gives up the
 * instance.
 */
#include "Game/Table/TableController.h"

#include <string>

#include "Game/App/GameFlowController.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/TableRecordNames.h"
#include "Game/Table/CardFace.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"

// [SECTION] classes and policies
// [SECTION] wake, start and end of life
// [SECTION] wiring: click hooks and hub listeners
// [SECTION] properties
// [SECTION] seats and marks
// [SECTION] seat clocks
// [SECTION] requests and click actions
// [SECTION] diagnostics

// ---- [SECTION] classes and policies

OLX_REGISTER(TableController, "", rt::kGameImageName)
{
    // The base is registered as abstract; the classes meant to be created are the four defined by
    // the macro further down.
    c.abstract_();
    c.ctor(&TableController::ctor);
    // The compiler checks the member pointer but not the quoted name beside it. When a member is
    // renamed, the text must stay as it is for anything that looks the field up by name.
    c.field("playPhaseFlag", &TableController::playPhaseFlag, rt::Public);
    c.field("gameStatus", &TableController::gameStatus, rt::Public);
    c.field("allowLookon", &TableController::allowLookon, rt::Public);
    c.field("turnHintWaiting", &TableController::turnHintWaiting, rt::Public);
    c.field("resultShown", &TableController::resultShown, rt::Public);
    c.field("ownTurn", &TableController::ownTurn, rt::Public);
    c.field("extraButton", &TableController::extraButton, rt::Public);
    c.field("overlayRoot", &TableController::overlayRoot, rt::Public);
    c.field("turnHintObject", &TableController::turnHintObject, rt::Public);
    c.field("readyButton", &TableController::readyButton, rt::Public);
    c.field("menuOpenButton", &TableController::menuOpenButton, rt::Public);
    c.field("menuPanel", &TableController::menuPanel, rt::Public);
    c.field("infoButton", &TableController::infoButton, rt::Public);
    c.field("ownAvatarButton", &TableController::ownAvatarButton, rt::Public);
    c.field("avatarButtonA", &TableController::avatarButtonA, rt::Public);
    c.field("avatarButtonB", &TableController::avatarButtonB, rt::Public);
    c.field("autoPlayButton", &TableController::autoPlayButton, rt::Public);
    c.field("autoPlayPanel", &TableController::autoPlayPanel, rt::Public);
    c.field("autoPlayCancelButton", &TableController::autoPlayCancelButton, rt::Public);
    c.field("changeTableButtonA", &TableController::changeTableButtonA, rt::Public);
    c.field("changeTableButtonB", &TableController::changeTableButtonB, rt::Public);
    c.field("leaveButton", &TableController::leaveButton, rt::Public);
    c.field("playButton", &TableController::playButton, rt::Public);
    c.field("ruleNameLabel", &TableController::ruleNameLabel, rt::Public);
    c.field("remainingCardsLabel", &TableController::remainingCardsLabel, rt::Public);
    c.field("playedCardRoot", &TableController::playedCardRoot, rt::Public);
    c.field("tableCardRootA", &TableController::tableCardRootA, rt::Public);
    c.field("tableCardRootB", &TableController::tableCardRootB, rt::Public);
    c.field("roundLabelObject", &TableController::roundLabelObject, rt::Public);
    c.field("seatViews", &TableController::seatViews, rt::Public);
    c.field("matchInfoObject", &TableController::matchInfoObject, rt::Public);
    c.method("Awake", &TableController::Awake);
    c.method("Start", &TableController::Start);
    c.method("FindConfiguredChild", &TableController::FindConfiguredChild);
    c.method("OnDestroy", &TableController::OnDestroy);
    c.method("UpdateMatchInfo", &TableController::UpdateMatchInfo);
    c.field("pendingActionFlags", &TableController::pendingActionFlags, rt::Public);
    c.field("pendingActionCard", &TableController::pendingActionCard, rt::Public);
    // The callbacks registered through constants are started by name. FlyPlayedCard hands this
    // same constant to the tween, so the two sides cannot drift apart.
    c.method(TableController::kCardArrivedMethod, &TableController::OnPlayedCardArrived);
    c.method(TableController::kReturnMethod, &TableController::ReturnToRoomList);
    c.method(TableController::kBeginLeaveMethod, &TableController::OpenMatchRoom);
    c.method("StartResume", &TableController::StartResume);
}

// Gives each concrete class its own instance slot. The getter turns a destroyed object into null,
// so callers need only a null test. Claiming keeps a holder that is still alive, and releasing
// clears the slot only for the holder itself, so a second controller that goes away cannot wipe
// out the first one's entry.
#define OLX_DEFINE_TABLE_CONTROLLER(Name)                                        \
    OLX_DEFINE_CLASS(Name, "", rt::kGameImageName);                               \
    rt::Ref<Name> Name::get_Instance()                                            \
    {                                                                             \
        return Alive(Instance) ? Instance : nullptr;                              \
    }                                                                             \
    void Name::ClaimInstance()                                                    \
    {                                                                             \
        if (!Alive(Instance))                                                     \
            Instance = this;                                                      \
    }                                                                             \
    void Name::ReleaseInstance()                                                  \
    {                                                                             \
        if (Instance.get() == this)                                               \
            Instance = nullptr;                                                   \
    }
// Each expansion works on the slot of its own class, so a living table of one letter does not
// block another letter from claiming.
OLX_DEFINE_TABLE_CONTROLLER(TableControllerA)
OLX_DEFINE_TABLE_CONTROLLER(TableControllerB)
OLX_DEFINE_TABLE_CONTROLLER(TableControllerC)
OLX_DEFINE_TABLE_CONTROLLER(TableControllerD)
#undef OLX_DEFINE_TABLE_CONTROLLER


const TablePolicy TableControllerA::kPolicy = {
    'A', 3, 22, false, 0, false, true, false, true, true, ChangeButtonStep::Never, true, true,
    8, {TableButton::AutoPlay, TableButton::AutoPlayCancel, TableButton::MenuOpen, TableButton::MenuPanel, TableButton::Ready, TableButton::Info, TableButton::Play, TableButton::Leave},
    {5, -120.0f, false, false, false, {{1, 6, 9}, {11, 16, 19}, {0, 3, 7}, {10, 13, 17}, {2, 4, 8}, {12, 14, 18}}},
    {true, {2, 2}, {0, 0}, false, 8, false, false},
    {3, false, false, false, false, false, false, false},
    {false, true, true, false, true, false, 0, false, false}};
// The values are matched to the policy's fields by position alone, so a field inserted or moved in
// the struct means editing all four tables. The number in front of the button list is the hook
// count that SubscribeEvents loops to: it must equal the entries listed, here 9, or buttons go
// unhooked or the loop reads past them.
const TablePolicy TableControllerB::kPolicy = {
    'B', 8, 17, true, 4, false, false, true, false, true, ChangeButtonStep::First, false, true,
    9, {TableButton::AutoPlay, TableButton::AutoPlayCancel, TableButton::MenuOpen, TableButton::MenuPanel, TableButton::Ready, TableButton::ChangeTableA, TableButton::ChangeTableB, TableButton::Play,
        TableButton::Leave},
    {2, -80.0f, false, false, true, {{0, 1, 2}, {10, 11, 12}, {3, 4, 5}, {13, 14, 15}, {6, 7, 8}, {16, 17, 18}}},
    {false, {0, 0}, {4, 4}, true, 3, true, true},
    {8, true, true, false, false, false, false, true},
    {true, false, false, true, false, true, 10, false, true}};
const TablePolicy TableControllerC::kPolicy = {
    'C', 3, 22, false, 2, false, false, false, true, false, ChangeButtonStep::First, false, false,
    12, {TableButton::MenuOpen, TableButton::MenuPanel, TableButton::Ready, TableButton::ChangeTableA, TableButton::ChangeTableB, TableButton::Play, TableButton::Leave, TableButton::AutoPlay,
         TableButton::AutoPlayCancel, TableButton::OwnAvatar, TableButton::AvatarA, TableButton::AvatarB},
    {5, -120.0f, true, true, false, {{1, 6, 9}, {11, 16, 19}, {0, 1, 2}, {10, 11, 12}, {3, 5, 7}, {13, 15, 17}}},
    {false, {6, 6}, {4, 4}, false, 8, false, false},
    {3, true, false, true, true, true, false, false},
    {true, true, false, true, false, false, 301, false, false}};
const TablePolicy TableControllerD::kPolicy = {
    'D', 3, 22, false, 2, true, false, false, true, false, ChangeButtonStep::Last, false, true,
    9, {TableButton::AutoPlay, TableButton::AutoPlayCancel, TableButton::MenuOpen, TableButton::MenuPanel, TableButton::Ready, TableButton::ChangeTableA, TableButton::ChangeTableB, TableButton::Play,
        TableButton::Leave},
    {5, -120.0f, false, false, false, {{1, 6, 9}, {11, 16, 19}, {0, 3, 7}, {10, 13, 17}, {3, 5, 7}, {13, 15, 17}}},
    {false, {6, 5}, {9, 4}, false, 8, false, false},
    {3, true, false, false, false, false, true, false},
    {true, true, false, true, false, false, 3001, true, false}};

namespace
{
rt::Ref<rt::String> TableNameText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

// get_Instance already returns null for a destroyed controller, so true means a table that still
// lives. Scenes other than the four tables answer false.
bool TableControllerAlive(SceneController which)
{
    switch (which)
    {
    case SceneController::TableA: return bool(TableControllerA::get_Instance());
    case SceneController::TableB: return bool(TableControllerB::get_Instance());
    case SceneController::TableC: return bool(TableControllerC::get_Instance());
    case SceneController::TableD: return bool(TableControllerD::get_Instance());
    default: return false;
    }
}

// The relief panel's table kinds: B (10), C (301) and D (3001).
bool TableControllerResume(SceneController which)
{
    // False means either a scene without resume, TableA included, or a table that is not alive.
    // True says only that StartResume was called.
    rt::Ref<TableController> table;
    switch (which)
    {
    case SceneController::TableB: table = TableControllerB::get_Instance(); break;
    case SceneController::TableC: table = TableControllerC::get_Instance(); break;
    case SceneController::TableD: table = TableControllerD::get_Instance(); break;
    default: return false;
    }
    if (!table)
        return false;
    table->StartResume();
    return true;
}

// The child of that name below `parent`, active or not; raises when the parent or the child is missing.
rt::Ref<OlvexEngine::GameObject> TableChildObject(const rt::Ref<OlvexEngine::GameObject>& parent, const char* name)
{
    if (!Alive(parent))
        rt::ThrowNullReference();
    rt::Ref<OlvexEngine::Transform> child = parent->get_transform()->Find(TableNameText(name));
    if (!Alive(child))
        rt::ThrowNullReference();
    return child->get_gameObject();
}

void TableSetActive(const rt::Ref<OlvexEngine::GameObject>& go, bool active)
{
    // A button or panel that is not there raises here, unlike in SubscribeEvents, which skips
    // missing buttons. Callers therefore need the object to be wired in the scene.
    if (!Alive(go))
        rt::ThrowNullReference();
    go->SetActive(active);
}
}  // namespace

void InstallTableControllers()
{
    // Hands over two plain functions keyed by SceneController, so the receiving side needs to know
    // none of the concrete table classes.
    InstallTableControllerHooks({&TableControllerAlive, &TableControllerResume});
}

void TableController::ctor()
{
    turnHintWaiting = true;
    // Seat 0 is a real seat, so "nobody" needs its own value; a zero here would mark the first
    // seat as banker.
    bankerSeat = kNoSeat;
    secondSeat = kNoSeat;
    // The collections are created once here, so the rest of the class can use them without a null
    // test.
    handCards = rt::New<CardList>();
    faceCounts = rt::New<CountMap>();
    intListA = rt::New<IntList>();
    intListB = rt::New<IntList>();
    ownMelds = rt::New<MeldMap>();
    playersAtStart = rt::New<sys::Dictionary<int32_t, rt::Ref<rt::String>>>();
}

rt::Ref<CardRuleSet> TableController::RulesForKind(int32_t kind)
{
    // A kind that is not listed gives null, and Start takes that as the sign to leave the scene as
    // loaded.
    switch (kind)
    {
    case 10: return CardRules10::get_Instance();
    case 301: return CardRules301::get_Instance();
    case 333: return CardRules333::get_Instance();
    case 3001: return CardRules3001::get_Instance();
    default: return nullptr;
    }
}

// ---- [SECTION] wake, start and end of life

void TableController::Awake()
{
    // Claimed on waking, before Start, so the table can be found through get_Instance by the time
    // its listeners are attached.
    ClaimInstance();
    // When the game data or its room users are missing, the field keeps its value; if that is
    // null, Start stops early.
    if (rt::Ref<GameData> data = GameData::get_Instance(); data && data->get_RoomUsers())
        roomUsers = data->get_RoomUsers();
    // The rule set is chosen once from the kind current at this moment; a later change of GameKind
    // does not reach this table.
    rules = RulesForKind(GameGlobals::GameKind);
    // The choice entries ask the table that counts wild cards how many the hand holds.
    if (Policy().hand.countsWildCards)
        WildClaimSlots::WildCardsInHand = rt::Bind(this, &TableController::WildCardsHeld);
}

void TableController::Start()
{
    // A notice owed for an earlier table is stale once the player sits at another.
    GameGlobals::ReadyClockRanOut = false;
    const TablePolicy& policy = Policy();
    // The extra button is not among the policy's hooked buttons, so it is wired by hand for this
    // one letter.
    if (policy.letter == 'C' && Alive(extraButton))
        UIInputHook::GetOrAdd(extraButton)->clickHandler = rt::Bind(this, &TableController::OnExtraButtonClick);
    // Attached before the checks below, so hooks and listeners are in place even when Start
    // returns early. OnDestroy detaches the listeners without having to know how far Start got.
    SubscribeEvents();
    // Without a rule set (a kind the tables do not play) or the room's users there is nothing to
    // show or count: the scene stays as loaded.
    if (!rules || !roomUsers)
        return;
    ResetTable();
    ruleNameLabel->SetText(GameUtil::LocalText(rules->get_RuleName()));

    // BySeat is keyed by a 16-bit seat number, hence the cast. An own seat without an entry ends
    // Start with neither a clock nor a ready request.
    const uint16_t own = uint16_t(roomUsers->OwnChair);
    rt::Ref<GamePlayer> seated;
    if (!roomUsers->BySeat->TryGetValue(own, seated))
        return;
    rt::Ref<GamePlayer> player = GameData::get_Instance()->get_Players()->Find(seated->UserId);
    if (!player)
        return;
    // The clock runs only for a player who is neither ready nor playing. If it runs out,
    // OnReadyClockExpired gives up the seat.
    if (player->Status != kStatusReady && player->Status != kStatusPlaying)
        StartSeatCountdown(roomUsers->OwnChair, policy.clockSeconds, rt::Bind(this, &TableController::OnReadyClockExpired));

    // A threshold of 0 turns the automatic ready request off; without this test the comparison at
    // the end would hold even with nobody ready.
    if (policy.readyThreshold == 0)
        return;
    if (policy.readyCountSkippedInMatch)
    {
        // Without a flow controller the mode counts as 0, so the ready count goes ahead; modes 4
        // and 16 end it here.
        rt::Ref<GameFlowController> flow = GameFlowController::get_Instance();
        const int32_t mode = flow ? flow->EntryServerType : 0;
        if (mode == 4 || mode == 16)
            return;
    }
    // Counts the room's seats with ready status, the own one included. With a threshold of 2, one
    // ready seat sends nothing and two send the request.
    int32_t ready = 0;
    for (const auto& entry : *roomUsers->BySeat)
    {
        if (entry.value->Status != kStatusReady)
            continue;
        ready += 1;
        if (policy.readyCountSkippedInMatch)
            GameLog::Log(TableNameText(kReadyCountLine + std::to_string(entry.key)));
    }
    if (ready >= policy.readyThreshold)
        SendReady();
}

void TableController::OnDestroy()
{
    // The end-of-life message comes before the hubs can raise again, so no handler of a destroyed
    // controller is ever called.
    UnsubscribeEvents();
    // The slot is shared by all tables. It is cleared only while it still points at this object,
    // so a binding made since by another table survives.
    if (Policy().hand.countsWildCards && WildClaimSlots::WildCardsInHand &&
        WildClaimSlots::WildCardsInHand->target_.get() == this)
        WildClaimSlots::WildCardsInHand = nullptr;
    // Last step; it does nothing when another controller holds the slot.
    ReleaseInstance();
}

// ---- [SECTION] wiring: click hooks and hub listeners

rt::Ref<OlvexEngine::GameObject>& TableController::ButtonField(TableButton button)
{
    // Returns the field itself rather than a copy, so the caller sees whatever object the scene
    // put there.
    switch (button)
    {
    case TableButton::AutoPlay: return autoPlayButton;
    case TableButton::AutoPlayCancel: return autoPlayCancelButton;
    case TableButton::MenuOpen: return menuOpenButton;
    case TableButton::MenuPanel: return menuPanel;
    case TableButton::Ready: return readyButton;
    case TableButton::Info: return infoButton;
    case TableButton::ChangeTableA: return changeTableButtonA;
    case TableButton::ChangeTableB: return changeTableButtonB;
    case TableButton::Play: return playButton;
    case TableButton::Leave: return leaveButton;
    case TableButton::OwnAvatar: return ownAvatarButton;
    case TableButton::AvatarA: return avatarButtonA;
    case TableButton::AvatarB: return avatarButtonB;
    }
    // A reference cannot be null, so a value outside the cases still has to yield a field.
    return leaveButton;
}

rt::Ref<TableController::ClickHandler> TableController::ClickAction(TableButton button)
{
    switch (button)
    {
    case TableButton::AutoPlay: return rt::Bind(this, &TableController::OnAutoPlayClick);
    case TableButton::AutoPlayCancel: return rt::Bind(this, &TableController::OnAutoPlayCancelClick);
    case TableButton::MenuOpen: return rt::Bind(this, &TableController::OnMenuOpenClick);
    case TableButton::MenuPanel: return rt::Bind(this, &TableController::OnMenuPanelClick);
    // Both change-table buttons lead to the same action; which of them was clicked makes no
    // difference to the binding.
    case TableButton::ChangeTableA:
    case TableButton::ChangeTableB: return rt::Bind(this, &TableController::OnChangeTableClick);
    case TableButton::Play: return rt::Bind(this, &TableController::OnPlayClick);
    case TableButton::Ready: return rt::Bind(this, &TableController::OnReadyClick);
    case TableButton::Leave: return rt::Bind(this, &TableController::OnLeaveClick);
    case TableButton::Info: return rt::Bind(this, &TableController::OnInfoClick);
    // The three avatar buttons share one handler as well.
    case TableButton::OwnAvatar:
    case TableButton::AvatarA:
    case TableButton::AvatarB: return rt::Bind(this, &TableController::OnAvatarClick);
    default: return rt::Bind(this, &TableController::OnUnbuiltClick);
    }
}

void TableController::SubscribeEvents()
{
    const TablePolicy& policy = Policy();
    for (int32_t i = 0; i < policy.hookCount; ++i)
    {
        // The policy decides which buttons are hooked, and one the scene lacks is passed over
        // quietly. The handler is assigned, not added, so hooking a button again replaces its
        // action instead of firing twice.
        rt::Ref<GameObject> button = ButtonField(policy.hooks[i]);
        if (Alive(button))
            UIInputHook::GetOrAdd(button)->clickHandler = ClickAction(policy.hooks[i]);
    }
// Expanded once for each row of OLX_TABLE_LISTENERS, with HasRow deciding by letter whether this
// table listens. A new listener belongs in that list, not here, so that it is also detached.
#define OLX_TABLE_SUBSCRIBE(Hub, Ops, Handler, Controllers) \
    if (HasRow(Controllers, policy.letter))                 \
        Hub::Add##Ops(rt::Bind(this, &TableController::Handler));
    OLX_TABLE_LISTENERS(OLX_TABLE_SUBSCRIBE)
#undef OLX_TABLE_SUBSCRIBE
}

void TableController::UnsubscribeEvents()
{
    const TablePolicy& policy = Policy();
// Runs over the same list with the same letter test, so exactly the rows that were added are
// removed. Each row binds a fresh delegate, so removal depends on the hub matching target and
// method rather than the delegate object.
#define OLX_TABLE_UNSUBSCRIBE(Hub, Ops, Handler, Controllers) \
    if (HasRow(Controllers, policy.letter))                   \
        Hub::Remove##Ops(rt::Bind(this, &TableController::Handler));
    OLX_TABLE_LISTENERS(OLX_TABLE_UNSUBSCRIBE)
#undef OLX_TABLE_UNSUBSCRIBE
}

// ---- [SECTION] properties

void TableController::set_remainingCards(int32_t value)
{
    // No table shows a negative wall.
    remainingCards = value < 0 ? 0 : value;
    // The clamped number is stored in any case, -1 becoming 0, but the label follows only in the
    // statuses that RefreshRemainingLabel accepts.
    RefreshRemainingLabel(remainingCards);
}

void TableController::set_bankerSeat(uint32_t seat)
{
    // Setting kNoSeat only forgets the banker and leaves the marks on screen alone; a real seat
    // shows its mark at once.
    bankerSeat = seat;
    if (seat != kNoSeat)
        SetBankerMark(int32_t(seat), true);
}

void TableController::set_timeoutCount(int32_t value)
{
    // Assigning the count can itself switch auto play on. CancelAutoPlay therefore writes the
    // field directly when it goes back to 0.
    timeoutCount = value;
    TryEnableAutoPlay();
}

void TableController::SetTurnHint(bool waiting)
{
    // True shows the waiting text, false the own-turn text. The flag is stored first, so it is
    // right even if the label is missing and the call raises.
    turnHintWaiting = waiting;
    rt::Ref<UILabel> label = turnHintObject->GetComponent<UILabel>();
    if (!Alive(label))
        rt::ThrowNullReference();
    label->SetText(GameUtil::LocalText(waiting ? kHintWaiting : kHintOwnTurn));
}

// ---- [SECTION] seats and marks

int32_t TableController::OwnSeat()
{
    // Needs roomUsers, which Awake may have left null; the seat methods are meant for a table
    // whose Start got past that check.
    return roomUsers->OwnChair;
}

int32_t TableController::ViewPosition(int32_t seat)
{
    // Turns a seat number into the place where that seat is drawn as seen from the own chair.
    // Positions count from 1 and seats from 0, so the two must not be mixed up.
    return rules->SeatPosition(OwnSeat(), seat);
}

rt::Ref<OlvexEngine::GameObject> TableController::SeatObjectAt(int32_t position, bool underRoot)
{
    // The object's name is the prefix plus the position. The flag decides whether it is searched
    // by name in the whole scene or only below the seats root.
    rt::Ref<rt::String> name = TableNameText(kSeatPrefix + std::to_string(position));
    if (!underRoot)
    {
        rt::Ref<GameObject> seat = GameObject::Find(name);
        if (!Alive(seat))
            rt::ThrowNullReference();
        return seat;
    }
    // The lookup below the root also finds a seat that is inactive at the moment.
    rt::Ref<GameObject> root = GameObject::Find(TableNameText(kSeatsRoot));
    if (!Alive(root))
        rt::ThrowNullReference();
    return TableChildObject(root, rt::StringToUtf8(name.get()).c_str());
}

rt::Ref<OlvexEngine::GameObject> TableController::FindSeatObject(int32_t seat)
{
    return SeatObjectAt(ViewPosition(seat), true);
}

rt::Ref<OlvexEngine::GameObject> TableController::SeatPanel(int32_t seat, bool underRoot)
{
    // Marks, name label and counter all hang below this panel, so a seat without one raises here.
    return TableChildObject(SeatObjectAt(ViewPosition(seat), underRoot), kPanelChild);
}

void TableController::ShowSeatActionMark(int32_t seat, int32_t kind)
{
    // A missing seat object raises, but a seat that merely has no action mark is left as it is.
    if (!Policy().actionMarks)
        return;
    rt::Ref<GameObject> seatObject = FindSeatObject(seat);
    rt::Ref<OlvexEngine::Transform> mark = seatObject->get_transform()->Find(TableNameText(kActionMarkChild));
    if (!Alive(mark))
        return;
    SeatWidgets().ShowActionMark(mark->get_gameObject().get(), kind);
}

void TableController::SetBankerMark(int32_t seat, bool shown)
{
    // Where the policy asks for it, the mark is first hidden at each position, so a banker who
    // moves leaves no old mark behind. This loop counts positions; the seat passed in is converted
    // separately below.
    if (Policy().bankerHidesAll)
        for (int32_t p = 1; p <= Policy().seats; ++p)
            TableSetActive(TableChildObject(TableChildObject(SeatObjectAt(p, false), kPanelChild), kBankerMarkChild), false);
    rt::Ref<GameObject> mark = TableChildObject(SeatPanel(seat, false), kBankerMarkChild);
    mark->SetActive(shown);
    rt::Ref<UIWidgetBase> widget = mark->GetComponent<UIWidgetBase>();
    if (!Alive(widget))
        rt::ThrowNullReference();
    // The depth is set on hiding too, so the mark has its place in the drawing order whenever it
    // is next shown.
    widget->SetDepth(kBankerDepth);
}

void TableController::ClearBankerMarks()
{
    for (int32_t seat = 0; seat < 3; ++seat)
        SetBankerMark(seat, false);
}

void TableController::ShowReadyMark(int32_t seat)
{
    TableChildObject(SeatPanel(seat, false), kReadyMarkChild)->SetActive(true);
    // For another player the ready mark and the stopped clock are all there is to do; the rest
    // concerns the own seat's controls.
    if (seat != OwnSeat())
    {
        StopSeatCountdown(seat);
        return;
    }
    TableSetActive(readyButton, false);
    remainingCardsLabel->SetText(sys::Str::Empty());
    // The own clock is stopped only where the policy says so. Otherwise this method leaves it
    // running, together with the expiry action Start gave it.
    if (Policy().readyMarkStopsOwnClock)
        StopSeatCountdown(seat);
}

void TableController::ResetSeat(int32_t seat)
{
    const TablePolicy& policy = Policy();
    try
    {
        TableChildObject(SeatPanel(seat, false), kReadyMarkChild)->SetActive(false);
        // The policy places this step first or last, and that matters when something in between
        // raises: hidden first, the button is already gone; hidden last, it stays visible.
        if (policy.resetSeatHidesChange == ChangeButtonStep::First)
            TableSetActive(changeTableButtonB, false);
        // The banker's clock is left running; only the clocks of other seats are halted by a
        // reset.
        if (uint32_t(seat) != bankerSeat)
            StopSeatCountdown(seat);
        if (seat == OwnSeat())
            TableSetActive(readyButton, false);
        if (policy.resetSeatHidesChange == ChangeButtonStep::Last)
            TableSetActive(changeTableButtonB, false);
    }
    catch (rt::ManagedThrow&)
    {
        // Either the failure goes on to the caller or it is dropped. In both cases the steps done
        // before it remain in effect.
        if (!policy.resetSeatDropsFailures)
            throw;
    }
}

void TableController::ClearSeat(int32_t seat)
{
    // The avatar's player is forgotten first, so the empty place no longer refers to whoever sat
    // there.
    NoteAvatarPlayer(ViewPosition(seat), nullptr);
    rt::Ref<GameObject> panel = SeatPanel(seat, false);
    rt::Ref<UILabel> name = TableChildObject(panel, kNameLabelChild)->GetComponent<UILabel>();
    if (!Alive(name))
        rt::ThrowNullReference();
    name->SetText(sys::Str::Empty());
    TableChildObject(panel, kBankerMarkChild)->SetActive(false);
    TableChildObject(panel, kBadgeMarkChild)->SetActive(false);
    panel->SetActive(false);
    // The panel is already inactive here, but its children are still found and switched, so the
    // ready mark does not reappear when the panel is next shown.
    TableChildObject(panel, kReadyMarkChild)->SetActive(false);
    StopSeatCountdown(seat);
}

void TableController::ResetSeatCounters()
{
    // Every view position, the last one included.
    for (int32_t p = 1; p <= Policy().seats; ++p)
        SetSeatCounter(p, 0);
}

void TableController::SetSeatCounter(int32_t position, int32_t value)
{
    // Takes a view position, not a seat number, which is why ResetSeatCounters can simply count
    // from 1.
    SeatWidgets().SetCounter(TableChildObject(TableChildObject(SeatObjectAt(position, true), kPanelChild), kCounterChild).get(),
                             value);
}

void TableController::RefreshRemainingLabel(int32_t count)
{
    // Only statuses 101 and 102 show the count. In other statuses the label keeps its text, even
    // though the setter has stored the new number.
    if (gameStatus != 101 && gameStatus != 102)
        return;
    // The number stands between two localized texts, so a count of 12 reads as prefix, 12, suffix.
    remainingCardsLabel->SetText(
        TableNameText(GameUtil::LocalUtf8(kRemainingPrefix) + std::to_string(count) + GameUtil::LocalUtf8(kRemainingSuffix)));
}

void TableController::TryEnableAutoPlay()
{
    // The second timeout is the one that switches: a count of 1 returns here, 2 goes on. Once auto
    // play is on, further timeouts do not open the panel again.
    if (!Policy().autoPlaySwitch || autoPlay || timeoutCount < 2)
        return;
    autoPlay = true;
    TableSetActive(autoPlayPanel, true);
}

void TableController::CancelAutoPlay()
{
    if (!Policy().autoPlaySwitch)
        return;
    TableSetActive(autoPlayPanel, false);
    autoPlay = false;
    // Starting again from 0 means two more timeouts are needed before auto play comes back.
    timeoutCount = 0;
}

// ---- [SECTION] seat clocks

rt::Ref<OlvexEngine::GameObject> TableController::ViewOf(int32_t seat)
{
    // Position 1 is entry 0 of seatViews. The position must lie within the list, and an entry
    // whose object has been destroyed raises.
    const int32_t position = ViewPosition(seat);
    rt::Ref<GameObject> view = (*seatViews)[position - 1];
    if (!Alive(view))
        rt::ThrowNullReference();
    return view;
}

void TableController::StartSeatCountdown(int32_t seat, int32_t seconds, rt::Ref<SeatClockExpiry> onExpire)
{
    try
    {
        rt::Ref<GameObject> view = ViewOf(seat);
        // The policy chooses the kind of clock, and HaltClock must be given the same choice to
        // stop it. The last argument tells the widget whether the clock is the player's own.
        SeatWidgets().BeginClock(view.get(), Policy().ringClock, seconds, onExpire.get(), kWarnAt,
                                 TableNameText(ContentNames::kCountdownWarning).get(), seat == OwnSeat());
    }
    catch (rt::ManagedThrow&)
    {
        // Clocks are decoration to the table's flow: a start that cannot find its clock is dropped.
    }
}

void TableController::StopSeatCountdown(int32_t seat)
{
    // Unlike starting, stopping does not swallow a missing view: the failure reaches the caller,
    // and ResetSeat is the one place here that may drop it.
    SeatWidgets().HaltClock(ViewOf(seat).get(), Policy().ringClock);
}

void TableController::OnReadyClockExpired()
{
    // The flag is raised before the seat is given up, so whatever leaving sets off can already see
    // it. Start clears it at the next table.
    GameGlobals::ReadyClockRanOut = true;
    LeaveSeat();
}

// ---- [SECTION] requests and click actions

void TableController::SendReady()
{
    // Start calls this by itself once enough seats are ready, so the request does not always
    // follow a click.
    NetManager::get_Instance()->SendEmpty(401, 2, true);
}

void TableController::SendStandUp()
{
    // Standing up and leaving the table share the first number and differ only in the second, 103
    // here and 104 below.
    NetManager::get_Instance()->SendEmpty(202, 103, true);
}

void TableController::SendLeaveTable()
{
    NetManager::get_Instance()->SendEmpty(202, 104, true);
}

void TableController::OnMenuOpenClick(rt::Ref<GameObject>)
{
    TableSetActive(menuPanel, true);
}

void TableController::OnMenuPanelClick(rt::Ref<GameObject>)
{
    // The panel is hooked as a button of its own, so a click on the open menu closes it.
    TableSetActive(menuPanel, false);
}

void TableController::OnExtraButtonClick(rt::Ref<GameObject>)
{
    GameLog::Log(TableNameText(kExtraButtonText));
    rt::Ref<NetManager> net = NetManager::get_Instance();
    // A connection is opened only when there is none, so a click on a connected table does not
    // connect again.
    if (!net->IsConnected())
        net->ConnectDefault();
    NetProtocol::SendBugle(TableNameText(kExtraButtonText));
}

// ---- [SECTION] diagnostics

namespace
{
namespace tn = table_names;

std::string Utf8(const rt::Ref<rt::String>& text)
{
    return rt::StringToUtf8(text.get());
}

// The index texts of every byte.
std::string IndexTexts(const rt::Ref<ByteArray>& bytes)
{
    // The bytes are card indexes, not card codes, so each goes through IndexDebugText. One that
    // gives no text, such as an index whose code is 0, simply leaves no trace in the result.
    std::string text;
    for (uint8_t b : *bytes)
        text += Utf8(TableController::IndexDebugText(b));
    return text;
}
}  // namespace

rt::Ref<rt::String> TableController::CardDebugText(int32_t code)
{
    // Code 0 stands for no card and prints as nothing.
    if (code == 0)
        return sys::Str::Empty();
    try
    {
        // One entry holds the code, the value index and the card's name, with separators between
        // them and an end mark, so entries can be strung together.
        const std::string text = std::to_string(code) + kFieldSeparator + std::to_string(CardFace::ValueIndex(code)) +
                                 kFieldSeparator + Utf8(CardFace::CardName(code)) + kItemEnd;
        return rt::NewStringUtf8(text);
    }
    catch (rt::ManagedThrow&)
    {
        // A code that the card tables reject gives an empty text, so a diagnostic line cannot
        // break the caller's flow.
        return sys::Str::Empty();
    }
}

rt::Ref<rt::String> TableController::IndexDebugText(int32_t index)
{
    // Takes a card index and converts it to a code first; a caller that already has a code should
    // use CardDebugText.
    return CardDebugText(CardRules::CardCodeFromIndex(index));
}

rt::Ref<rt::String> TableController::HandStateDebugText(rt::Ref<TableBlock29> record)
{
    // The labels are matched to the record's fields by position, L[0] to L[6], so the label table
    // needs seven entries in the order used below.
    const char* const* L = kHandStateLabels;
    std::string kinds;
    // Kinds are not cards, so they are printed as bare numbers; to_string widens the byte, which
    // keeps it from coming out as a character.
    for (uint8_t kind : *tn::Bytes<"meldKinds">(record))
        kinds += std::to_string(kind) + kItemEnd;
    // Card lists go through IndexTexts and single values are printed as numbers, so the claimed
    // card appears as the number stored in the record, without a name.
    const std::string text =
        L[0] + IndexTexts(tn::Bytes<"meldValues">(record)) + kLineEnd +
        L[1] + std::to_string(tn::Get<"claimedCard">(record)) + kLineEnd +
        L[2] + IndexTexts(tn::Bytes<"meldVariants">(record)) + kLineEnd +
        L[3] + std::to_string(tn::Get<"numberA">(record)) + kLineEnd +
        L[4] + std::to_string(tn::Get<"numberB">(record)) + kLineEnd +
        L[5] + kinds + kLineEnd +
        L[6] + IndexTexts(tn::Bytes<"looseCards">(record)) + kLineEnd;
    return rt::NewStringUtf8(text);
}
