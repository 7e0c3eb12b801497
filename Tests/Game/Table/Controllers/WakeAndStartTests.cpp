// The four controllers wake and start on a table scene: their instances and what the screens'
// bridge answers, the hub listeners they add and remove, the rule set of the kind, the own ready
// clock and what its expiry sends, the automatic ready request, and the click hooks.
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Tests/Game/Table/Controllers/TableControllerSupport.h"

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

TEST_F(WakeAndStart, StartShowsTheRuleNameAndStartsTheOwnReadyClockUnlessReadyOrPlaying)
{
    const struct
    {
        uint8_t status;
        bool clock;
    } statuses[] = {{2, true}, {3, false}, {5, false}, {1, true}};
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
            EXPECT_EQ(own->get_activeSelf(), s.clock);
            if (s.clock && !kind.policy.ringClock)
            {
                EXPECT_EQ(U(Child(own, "Seconds")->GetComponent<UILabel>()->GetText()),
                          std::to_string(kind.policy.clockSeconds - 1));
            }
            Leave(kind);
        }
}

TEST_F(WakeAndStart, AKindWithoutRulesListensButShowsAndStartsNothing)
{
    const ControllerKind none{'D', 0, SceneController::TableD, TableControllerD::kPolicy};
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
    for (int32_t p = 1; p <= 3; ++p)
        EXPECT_FALSE(View(p)->get_activeSelf());
    EXPECT_FALSE(U(table->ruleNameLabel->GetText()).empty()) << "the rule name comes first";
}

// The engine bridge with its scene loads recorded (and not done); invokes pass through.
class SceneLoadRecorder final : public EngineBridge
{
public:
    void Log(const std::string&) override {}
    void LogWarning(const std::string&) override {}
    void LoadLevel(const std::string& scene) override { loads.push_back(scene); }
    void Quit() override {}
    std::string LoadedLevelName() override { return {}; }
    void Invoke(OlvexEngine::ScriptBehaviour* target, const std::string& method, float delay, float rate) override
    {
        if (rate > 0.0f)
            target->InvokeRepeating(S(method.c_str()), delay, rate);
        else
            target->Invoke(S(method.c_str()), delay);
    }
    void CancelInvoke(OlvexEngine::ScriptBehaviour* target, const std::string& method) override
    {
        target->CancelInvoke(S(method.c_str()));
    }

    std::vector<std::string> loads;
};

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
    for (int32_t status : {0, 101})
    {
        SCOPED_TRACE(status);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        table->gameStatus = status;
        Queued();
        Run(kind.policy.clockSeconds - 1.5);
        EXPECT_TRUE(Queued().empty()) << "not before its time";
        EXPECT_FALSE(GameGlobals::LeftTable);
        engine.loads.clear();
        Run(2.0);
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
