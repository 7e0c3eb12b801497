// The four controllers wake and start on a table scene: their instances and what the screens'
// bridge answers, the hub listeners they add and remove, the rule set of the kind, the own ready
// clock and what its expiry sends, the automatic ready request, and the click hooks.
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Tests/Game/Table/Controllers/TableControllerSupport.h"

#include <algorithm>
#include <cstring>

namespace table_controller_test
{
namespace
{
using WakeAndStart = TableScene;

TEST_F(WakeAndStart, EachControllerListensOnItsRowsOnlyAndLeavesNoneBehind)
{
    const struct
    {
        char letter;
        int listeners;
    } cases[] = {{'A', 30}, {'B', 33}, {'C', 32}, {'D', 31}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.letter);
        const ControllerKind& kind = kControllers[c.letter - 'A'];
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        EXPECT_EQ(ListenersOf(table.get()), c.listeners);
        // Every row of the table names a handler that is really in its hub: one listener per row.
        int rows = 0;
#define OLX_COUNT_ROW(Hub, Ops, Handler, Controllers) rows += TableController::HasRow(Controllers, c.letter) ? 1 : 0;
        OLX_TABLE_LISTENERS(OLX_COUNT_ROW)
#undef OLX_COUNT_ROW
        EXPECT_EQ(rows, c.listeners);
        EXPECT_TRUE(Screens().ControllerExists(kind.scene));
        EXPECT_TRUE(TableControllerExists(kind.scene));

        // The scene is left: the hubs hold none, and a game start frame reaches nobody.
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(controllerObject.get()));
        EXPECT_EQ(ListenersOf(table.get()), 0);
        EXPECT_EQ(GameEvents::OnFrame98.get(), nullptr);
        EXPECT_TRUE(GameEvents::RaiseFrame(98, rt::NewArray<uint8_t>(4)));
        EXPECT_FALSE(Screens().ControllerExists(kind.scene)) << "a destroyed controller counts as none";
        for (SceneController other : {SceneController::TableA, SceneController::TableB, SceneController::TableC,
                                      SceneController::TableD})
            EXPECT_FALSE(TableControllerExists(other));
        Leave(kind);
    }
}

// Every Add and Remove on the hubs while a test watches, with the callback kept by a handle.
struct HubChange
{
    const void* slot;
    bool added;
    rt::Handle<rt::DelegateBase> callback;
};
std::vector<HubChange> s_HubChanges;
void RecordHubChange(const void* slot, rt::DelegateBase* callback, bool added)
{
    s_HubChanges.push_back({slot, added, rt::Handle<rt::DelegateBase>(callback)});
}

// The table's listeners in the order they are added: hub slot, handler, the tables that have it.
struct ListenerRow
{
    const char* name;
    const void* slot;
    rt::Ref<rt::DelegateBase> (*bind)(TableController*);
    const char* tables;
};
#define OLX_ROW(Hub, Slot, Handler, Tables)                                                        \
    {#Slot, &Hub::On##Slot,                                                                        \
     [](TableController* t) { return rt::Ref<rt::DelegateBase>(rt::Bind(t, &TableController::Handler)); }, Tables}
const ListenerRow kListenerRows[] = {
    OLX_ROW(NetEvents, ConnectionState, HandleConnectionState, "ABCD"),
    OLX_ROW(NetEvents, AvatarReady, HandleAvatarReady, "ABCD"),
    OLX_ROW(GameEvents, TableUi3, HandleTableUi3, "ABCD"),
    OLX_ROW(GameEvents, TableObjectPair, HandleTableObjectPair, "ABCD"),
    OLX_ROW(GameEvents, TableObject, HandleTableObject, "ABCD"),
    OLX_ROW(GameEvents, TableRequest, HandleTableRequest, "ABCD"),
    OLX_ROW(GameEvents, TableIntPair, HandleTableIntPair, "ABCD"),
    OLX_ROW(GameEvents, PopupClosed, HandlePopupClosed, "ABCD"),
    OLX_ROW(GameEvents, TableUi5, HandleTableUi5, "ABCD"),
    OLX_ROW(GameEvents, TableUi6, HandleTableUi6, "B"),
    OLX_ROW(GameEvents, TableUi0, HandleTableUi0, "ABCD"),
    OLX_ROW(GameEvents, TableUi1, HandleTableUi1, "ABCD"),
    OLX_ROW(GameEvents, TableUi4, HandleTableUi4, "ACD"),
    OLX_ROW(NetEvents, UserStatus, HandleUserStatus, "ABCD"),
    OLX_ROW(NetEvents, UserStatusA, HandleUserStatus, "ABCD"),
    OLX_ROW(NetEvents, ServiceRecord, HandleServiceRecord, "ABCD"),
    OLX_ROW(NetEvents, Option, HandleOption, "ABCD"),
    OLX_ROW(NetEvents, UserInfoPayload, HandleUserInfoPayload, "ABCD"),
    OLX_ROW(NetEvents, HeartbeatReply, HandleHeartbeatReply, "ABCD"),
    OLX_ROW(GameEvents, Frame99, HandleFrame99, "ABCD"),
    OLX_ROW(GameEvents, Frame98, HandleFrame98, "ABCD"),
    OLX_ROW(GameEvents, Frame124, HandleFrame124, "ABCD"),
    OLX_ROW(GameEvents, Frame112, HandleFrame112, "ABCD"),
    OLX_ROW(GameEvents, Frame102, HandleFrame102, "ABCD"),
    OLX_ROW(GameEvents, Frame103, HandleFrame103, "ABCD"),
    OLX_ROW(GameEvents, Frame104, HandleFrame104, "ABCD"),
    OLX_ROW(GameEvents, Frame101, HandleFrame101, "ABCD"),
    OLX_ROW(GameEvents, Frame106, HandleFrame106, "ABCD"),
    OLX_ROW(GameEvents, Frame110, HandleFrame110, "B"),
    OLX_ROW(GameEvents, Frame105, HandleFrame105, "B"),
    OLX_ROW(GameEvents, Frame130, HandleFrame130, "C"),
    OLX_ROW(NetEvents, LowProInfo, HandleLowProInfo, "BCD"),
    OLX_ROW(GameEvents, Frame160, HandleFrame160, "ABCD"),
    OLX_ROW(NetEvents, GiftNotify, HandleGiftNotify, "ABCD"),
    OLX_ROW(NetEvents, BugleProperty, HandleBugleProperty, "ABCD"),
};
#undef OLX_ROW

// The rows (by name) a list of hub changes of one controller names, in order; "?" for a change
// no row describes.
std::vector<std::string> RowsOf(const std::vector<HubChange>& changes, TableController* table)
{
    std::vector<std::string> names;
    for (const HubChange& change : changes)
    {
        const char* name = "?";
        for (const ListenerRow& row : kListenerRows)
            if (row.slot == change.slot && change.callback.get()->SameEntry(row.bind(table).get()))
                name = row.name;
        names.push_back(name);
    }
    return names;
}

TEST_F(WakeAndStart, TheControllerAddsItsListenersInRowOrderAtStartAndRemovesThemInTheSameOrder)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind, false);
        std::vector<std::string> expected;
        for (const ListenerRow& row : kListenerRows)
            if (std::strchr(row.tables, kind.letter) != nullptr)
                expected.push_back(row.name);

        s_HubChanges.clear();
        event_slots::s_Watcher = &RecordHubChange;
        Frame(); // Start
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(controllerObject.get()));
        event_slots::s_Watcher = nullptr;

        // Only the controller's own changes: the seat clocks have listeners of their own.
        std::vector<HubChange> added, removed;
        for (HubChange& change : s_HubChanges)
            if (change.callback.get()->target_.get() == table.get())
                (change.added ? added : removed).push_back(change);
        EXPECT_EQ(RowsOf(added, table.get()), expected);
        EXPECT_EQ(RowsOf(removed, table.get()), expected);
        // All adds come before the first removal: nothing is removed while the scene lives.
        size_t lastAdd = 0, firstRemove = s_HubChanges.size();
        for (size_t i = 0; i < s_HubChanges.size(); ++i)
            if (s_HubChanges[i].callback.get()->target_.get() == table.get())
            {
                if (s_HubChanges[i].added)
                    lastAdd = i;
                else
                    firstRemove = std::min(firstRemove, i);
            }
        EXPECT_LT(lastAdd, firstRemove);
        s_HubChanges.clear();
        Leave(kind);
    }
}

TEST_F(WakeAndStart, InstanceIsTheFirstLiveControllerOfItsOwnClassAndClearedWhenDestroyed)
{
    Seat(0, 1000, 2, true);
    rt::Ref<TableController> a = Build(kControllers[0]);
    GameGlobals::GameKind = 10;
    rt::Ref<TableControllerB> b = AddScript<TableControllerB>(MakeObject("OtherTable"));
    rt::Ref<TableControllerA> second = AddScript<TableControllerA>(MakeObject("SecondA"));
    EXPECT_EQ(TableControllerA::get_Instance().get(), a.get());
    EXPECT_EQ(TableControllerB::get_Instance().get(), b.get()) << "each class keeps its own";
    EXPECT_EQ(second->rules.get(), CardRules10::get_Instance().get()) << "the rule set follows the kind";
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(controllerObject.get()));
    EXPECT_EQ(TableControllerA::Instance.get(), nullptr);
    EXPECT_FALSE(TableControllerA::get_Instance());
    EXPECT_TRUE(TableControllerB::get_Instance());
}

TEST_F(WakeAndStart, TheRuleSetFollowsTheKindAndAKindWithoutOneLeavesItNull)
{
    const struct
    {
        int32_t kind;
        rt::Object* rules;
    } cases[] = {
        {0, nullptr},
        {10, CardRules10::get_Instance().get()},
        {301, CardRules301::get_Instance().get()},
        {333, CardRules333::get_Instance().get()},
        {3001, CardRules3001::get_Instance().get()},
        {1000, nullptr},
    };
    for (const auto& c : cases)
        for (const ControllerKind& kind : kControllers)
        {
            SCOPED_TRACE(std::to_string(c.kind) + " " + kind.letter);
            GameGlobals::GameKind = c.kind;
            GO go = MakeObject("Woken");
            rt::Ref<TableController> table = Add(kind.letter, go);
            EXPECT_EQ(static_cast<rt::Object*>(table->rules.get()), c.rules);
            EXPECT_EQ(table->roomUsers.get(), data.get()->RoomUsers.get());
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(go.get()));
        }
}

// Start rebuilds the seats before it looks at the own status: the own panel starts the own ready
// clock whatever the status, and only the marks of the rebuild stop it again - B's ready mark
// (A has none from the rebuild, C's and D's leave the own clock running) and the playing reset of
// B, C and D.
TEST_F(WakeAndStart, StartShowsTheRuleNameAndLeavesTheOwnReadyClockRunningUnlessARebuiltMarkStopsIt)
{
    const struct
    {
        uint8_t status;
        bool clock[4]; // A, B, C, D
    } statuses[] = {{2, {true, true, true, true}},
                    {3, {true, false, true, true}},
                    {5, {true, false, false, false}},
                    {1, {true, true, true, true}}};
    // The ready clock is 22 s at A, C and D: its first tick shows 21 at once. B's 17-s ring shows
    // no seconds.
    const char* firstShown[] = {"21", nullptr, "21", "21"};
    for (const ControllerKind& kind : kControllers)
        for (const auto& s : statuses)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " status " + std::to_string(s.status));
            Seat(1, 1000, s.status, true);
            rt::Ref<TableController> table = Build(kind);
            EXPECT_EQ(U(table->ruleNameLabel->GetText()), U(table->rules->get_RuleName()));
            EXPECT_FALSE(U(table->ruleNameLabel->GetText()).empty());
            // Own chair 1 is always drawn at view position 1.
            GO own = View(1);
            const bool clock = s.clock[kind.letter - 'A'];
            EXPECT_EQ(own->get_activeSelf(), clock);
            if (clock && firstShown[kind.letter - 'A'] != nullptr)
                EXPECT_EQ(U(Child(own, "Seconds")->GetComponent<UILabel>()->GetText()), firstShown[kind.letter - 'A']);
            Leave(kind);
        }
}

TEST_F(WakeAndStart, AKindWithoutRulesListensButShowsAndStartsNothing)
{
    const ControllerKind none{'D', 0, SceneController::TableD, 3, false};
    Seat(0, 1000, 2, true);
    rt::Ref<TableController> table = Build(none);
    EXPECT_EQ(table->rules.get(), nullptr);
    EXPECT_EQ(ListenersOf(table.get()), 31);
    EXPECT_EQ(U(table->ruleNameLabel->GetText()), "");
    EXPECT_FALSE(View(1)->get_activeSelf());
    EXPECT_EQ(Logged("Exception"), 0);
}

TEST_F(WakeAndStart, NoOwnEntryStartsNoClock)
{
    Seat(0, 2000, 2);                 // another player
    data.get()->RoomUsers->OwnChair = 2;    // own chair empty in the list
    rt::Ref<TableController> table = Build(kControllers[3]);
    // The own chair 2 is drawn at view position 1; the other player's panel runs its own clock.
    EXPECT_FALSE(View(1)->get_activeSelf());
    EXPECT_TRUE(View(table->ViewPosition(0))->get_activeSelf());
    EXPECT_FALSE(U(table->ruleNameLabel->GetText()).empty()) << "the rule name comes first";
}

class ReadyClockExpiry : public TableScene, public ::testing::WithParamInterface<char>
{
protected:
    void SetUp() override
    {
        TableScene::SetUp();
        m_Screens = &Screens();
        InstallBridges(&engine, m_Screens);
    }
    void TearDown() override
    {
        InstallBridges(nullptr, m_Screens);
        TableScene::TearDown();
    }
    SceneLoadRecorder engine;
    ScreenBridge* m_Screens = nullptr;
};

TEST_P(ReadyClockExpiry, StandsUpOrLeavesTheRunningGameWhenTheReadyClockRunsOut)
{
    const ControllerKind& kind = kControllers[GetParam() - 'A'];
    // A, C and D's 22-s clock ticks at once and runs out 21 s later; B's ring drains its 17 s.
    const double runsOutAfter[] = {21.0, 17.0, 21.0, 21.0};
    for (int32_t status : {0, 101})
    {
        SCOPED_TRACE(status);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        table->gameStatus = status;
        Queued();
        Run(runsOutAfter[kind.letter - 'A'] - 0.5);
        EXPECT_TRUE(Queued().empty()) << "not before its time";
        EXPECT_FALSE(GameGlobals::LeftTable);
        engine.loads.clear();
        Run(1.0);
        if (kind.letter == 'A')
        {
            EXPECT_EQ(Queued(), (std::vector<Sent>{{202, 103}})) << "A stands up whatever the status";
            EXPECT_EQ(engine.loads, (std::vector<std::string>{ContentNames::kMatchRoomScene}));
            EXPECT_FALSE(GameGlobals::LeftTable);
        }
        else
        {
            EXPECT_EQ(Queued(), (std::vector<Sent>{{202, status == 0 ? 103 : 104}}));
            EXPECT_TRUE(engine.loads.empty());
            EXPECT_TRUE(GameGlobals::LeftTable);
        }
        Leave(kind);
    }
}

INSTANTIATE_TEST_SUITE_P(Controllers, ReadyClockExpiry, ::testing::Values('A', 'B', 'C', 'D'));

TEST_F(WakeAndStart, EnoughReadyPlayersSendTheReadyRequestAtStart)
{
    const struct
    {
        char letter;
        int ready;
        int32_t mode;
        bool sends;
    } cases[] = {
        {'A', 2, 0, false},  {'B', 3, 0, false}, {'B', 4, 0, true},  {'C', 1, 0, false},
        {'C', 2, 0, true},   {'D', 1, 0, false}, {'D', 2, 0, true},  {'D', 2, 4, false},
        {'D', 2, 16, false}, {'D', 2, 2, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.letter) + " ready " + std::to_string(c.ready) + " mode " + std::to_string(c.mode));
        const ControllerKind& kind = kControllers[c.letter - 'A'];
        GameFlowController::Instance = nullptr;
        rt::Ref<GameFlowController> flow = AddScript<GameFlowController>(MakeObject("Flow"));
        flow->EntryServerType = c.mode;
        Seat(0, 1000, 3, true);
        for (int i = 1; i < c.ready; ++i)
            Seat(i, 2000 + i, 3);
        Seat(c.ready, 3000, 2); // seated, not ready
        Build(kind);
        const std::vector<Sent> sent = Queued();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), Sent{401, 2}), c.sends ? 1 : 0);
        Leave(kind);
    }
}

TEST_F(WakeAndStart, ClickHooksFollowThePolicyAndAMissingButtonLeavesTheOthersHooked)
{
    // Hooked buttons but the missing change-table button: A 8 (with info), B and D 8, C 11 (avatars).
    const int hookedButtons[] = {8, 8, 11, 8};
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 3, true);
        rt::Ref<TableController> table = Build(kind, false);
        GO missing = table->changeTableButtonB;
        table->changeTableButtonB = nullptr;
        Frame();
        int withHook = 0;
        for (auto field : {&TableController::readyButton, &TableController::menuOpenButton,
                           &TableController::menuPanel, &TableController::autoPlayButton,
                           &TableController::autoPlayCancelButton, &TableController::changeTableButtonA,
                           &TableController::leaveButton, &TableController::playButton,
                           &TableController::infoButton, &TableController::ownAvatarButton,
                           &TableController::avatarButtonA, &TableController::avatarButtonB})
            withHook += (table.get()->*field)->GetComponent<UIInputHook>() ? 1 : 0;
        EXPECT_EQ(withHook, hookedButtons[kind.letter - 'A']);
        EXPECT_FALSE(missing->GetComponent<UIInputHook>());

        // The menu opens and closes by its hooks.
        table->menuOpenButton->GetComponent<UIInputHook>()->clickHandler->Invoke(table->menuOpenButton);
        EXPECT_TRUE(table->menuPanel->get_activeSelf());
        table->menuPanel->GetComponent<UIInputHook>()->clickHandler->Invoke(table->menuPanel);
        EXPECT_FALSE(table->menuPanel->get_activeSelf());
        Leave(kind);
    }
}
} // namespace
} // namespace table_controller_test
