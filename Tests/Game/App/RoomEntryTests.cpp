// The lobby's room button against the scripted world: a tap picks the kind's server, logs on to
// its room and ends at that kind's table scene; the taps and answers that send nothing.
#include "Tests/Game/App/ServicesSupport.h"

#include "Game/App/RoomEntryButton.h"
#include "Game/Content/TextTable.h"
#include "Tests/Game/Table/Controllers/HubListeners.h"

using namespace services_test;

namespace {

// The scripted world with kind 301's one room made a table-list room (sub-kind 1): a kind with
// servers, none of them the lobby buttons' kind of room.
constexpr int32_t kTableListOnlyKind = 301;
gs::ScriptConfig RoomEntryWorld()
{
    gs::ScriptConfig config = World();
    for (gs::ScriptRoom& room : config.rooms)
        if (room.kindId == kTableListOnlyKind)
            room.subType = 1;
    return config;
}

class RoomEntry : public Services
{
protected:
    RoomEntry() : Services(RoomEntryWorld()) {}
    rt::Handle<RoomEntryButton> button;
    void SetUp() override
    {
        Services::SetUp();
        CreateServices({RoomEntryButton::StaticClass()});
        button = Component<RoomEntryButton>();
        ASSERT_TRUE(button.get());
        button->Room = rt::New<RoomButtonData>();
        button->Room->KindId = 10;
        GameGlobals::DisconnectedOnPurpose = 0;
        GameGlobals::LobbyPage = 0;
    }
    void Tap() { widgets.Tap(button->get_gameObject().get()); }
    std::vector<gs::ReceivedFrame> RoomLogons()
    {
        std::vector<gs::ReceivedFrame> out;
        for (const gs::ReceivedFrame& f : server.Frames())
            if (f.main == 201 && f.sub == 102)
                out.push_back(f);
        return out;
    }
    bool Boxed(const char* text)
    {
        return std::find(bridges.screens.boxes.begin(), bridges.screens.boxes.end(), text) != bridges.screens.boxes.end();
    }
};

TEST_F(RoomEntry, ATapLogsOnToTheKindsRoomAndGoesToItsTable)
{
    LogOn();
    Tap();
    EXPECT_EQ(bridges.screens.waitingShown, std::vector<float>{RoomEntryButton::kWaitingSeconds});
    ASSERT_TRUE(Frames([&] { return !RoomLogons().empty(); }));
    const gs::ReceivedFrame logon = RoomLogons()[0];
    EXPECT_EQ(logon.payload.size(), 82u);
    EXPECT_TRUE(logon.problems.empty()) << logon.problems[0];  // the kind's version, the digest
    EXPECT_EQ(logon.port, server.RoomPort(0));
    EXPECT_EQ(gs::ByteReader(logon.payload).U32(4), 0x00070000u + 10) << "the kind's version";

    ASSERT_TRUE(Frames([&] { return !bridges.engine.levels.empty(); }));
    EXPECT_EQ(bridges.engine.levels[0], GameFlowController::kLoadingScene);
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName.get()), GameFlowController::kTableScene10);
    EXPECT_FALSE(button->StateListener) << "the entry's listener left with the room logon";

    Tap();  // a second tap enters nothing
    // A connection lost at the table later is not the entry's business.
    NetManager::SetPendingState(kStateNoConnection);
    for (int i = 0; i < 20; ++i)
        engine.Frame();
    EXPECT_EQ(RoomLogons().size(), 1u);
    EXPECT_FALSE(Boxed(RoomEntryButton::kNoConnectionText));
}

TEST_F(RoomEntry, TapsThatSendNoRoomLogon)
{
    LogOn();
    ASSERT_EQ(GameFlowController::GetServerList(RoomEntryButton::kTableListFilter, kTableListOnlyKind)->get_Count(), 1);
    ASSERT_EQ(GameFlowController::GetServerList(0, kTableListOnlyKind)->get_Count(), 0);
    const struct
    {
        const char* name;
        int32_t kind;
        int64_t score;
        const char* box;  // null: the score check's own dialogs
    } cases[] = {
        {"servers of the kind, none of the button's filter", kTableListOnlyKind, 100000, RoomEntryButton::kNoServerText},
        {"no server of the kind at all", 999, 100000, RoomEntryButton::kNoServerText},
        {"score below the minimum", 10, 10, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridges.screens.boxes.clear();
        button->Setup();  // a fresh button
        button->Room->KindId = c.kind;
        data->SelfUser->Score = c.score;
        Tap();
        for (int i = 0; i < 20; ++i)
            engine.Frame();
        EXPECT_TRUE(RoomLogons().empty());
        if (c.box)
            EXPECT_TRUE(Boxed(c.box));
        EXPECT_TRUE(bridges.screens.waitingShown.empty());
    }
}

// A client that heard the servers of a kind but not its version (a server that sent the kind list
// to an earlier client only): the room cannot be entered, the box says so and the wait closes.
TEST_F(RoomEntry, ARoomOfAKindWithoutAVersionSaysItCannotBeEnteredAndTheWaitCloses)
{
    LogOn();
    ASSERT_TRUE(data->KindVersions->Remove(10));
    ASSERT_GT(GameFlowController::GetServerList(0, 10)->get_Count(), 0);
    const int hidden = bridges.screens.hideWaiting;
    EXPECT_EQ(RaisedBy([&] { Tap(); }), "");
    EXPECT_EQ(bridges.screens.waitingShown, std::vector<float>{RoomEntryButton::kWaitingSeconds});
    EXPECT_GT(bridges.screens.hideWaiting, hidden) << "the wait closes";
    EXPECT_TRUE(Boxed(GameFlowController::kUnknownKindText));
    const TextTable::Row* row = std::find_if(std::begin(TextTable::kRows), std::end(TextTable::kRows),
                                             [](const TextTable::Row& r) { return std::string(r.key) == GameFlowController::kUnknownKindText; });
    ASSERT_NE(row, std::end(TextTable::kRows)) << "the box speaks the chosen language";
    EXPECT_STRNE(row->chinese, row->english);
    EXPECT_FALSE(manager->IsConnected()) << "the room's connection leads nowhere";
    EXPECT_FALSE(button->StateListener) << "nothing of the entry is awaited";
    for (int i = 0; i < 20; ++i)
        engine.Frame();
    EXPECT_TRUE(RoomLogons().empty());
    EXPECT_TRUE(bridges.engine.levels.empty());
    EXPECT_FALSE(Boxed(RoomEntryButton::kNoConnectionText));
}

TEST_F(RoomEntry, AFailedConnectShowsItsBoxUnlessTheDisconnectWasMeant)
{
    LogOn();
    ASSERT_TRUE(server.SetRefuse(server.RoomPort(0), true));
    const struct
    {
        const char* name;
        int32_t onPurpose;
        const char* box;
    } cases[] = {
        {"refused port", 0, RoomEntryButton::kNoConnectionText},
        {"disconnected on purpose", 1, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridges.screens.boxes.clear();
        const int hidden = bridges.screens.hideWaiting;
        button->Setup();
        Tap();
        GameGlobals::DisconnectedOnPurpose = c.onPurpose;
        ASSERT_TRUE(Frames([&] { return bridges.screens.hideWaiting > hidden; }));
        // Swallowed, the flag returns to 0; code 8 disconnects, which is on purpose.
        EXPECT_EQ(GameGlobals::DisconnectedOnPurpose, c.onPurpose ? 0 : 1);
        EXPECT_EQ(Boxed(RoomEntryButton::kNoConnectionText), c.box != nullptr);
        EXPECT_FALSE(manager->IsConnected());
        EXPECT_FALSE(button->StateListener) << "one report ends the entry's listening";
    }
    EXPECT_TRUE(RoomLogons().empty());
}

// A button destroyed between its tap and the connection's first report (its scene unloaded) takes
// its listeners along: the report that comes later finds nobody of the entry's.
TEST_F(RoomEntry, AButtonDestroyedMidEntryLeavesNoListenerBehind)
{
    LogOn();
    ASSERT_TRUE(server.SetRefuse(server.RoomPort(0), true));
    static int reports;
    reports = 0;
    NetEvents::AddConnectionStateB(rt::MakeDelegate<void(int32_t)>([](int32_t) { ++reports; }));
    const int hidden = bridges.screens.hideWaiting;
    Tap();
    ASSERT_TRUE(button->StateListener);
    EXPECT_EQ(table_controller_test::HubListenersOf(button.get()), 2) << "the state and the room logon";

    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(button->get_gameObject().get()));
    EXPECT_EQ(table_controller_test::HubListenersOf(button.get()), 0);
    ASSERT_TRUE(Frames([&] { return reports > 0; })) << "the refused connect is reported";
    EXPECT_EQ(bridges.screens.hideWaiting, hidden) << "not to the destroyed button";
    EXPECT_FALSE(Boxed(RoomEntryButton::kNoConnectionText));
    EXPECT_FALSE(Boxed(RoomEntryButton::kConnectFailedText));
    EXPECT_TRUE(RoomLogons().empty());
}

TEST_F(RoomEntry, OtherButtonsSwitchTheLobbyPage)
{
    button->EntryMode = 4;
    button->Room->OpensPageThree = true;
    Tap();
    EXPECT_EQ(GameGlobals::LobbyPage, 2);
    button->Room->OpensPageThree = false;
    button->Room->OpensMatchPage = true;
    button->Room->KindId = 333;
    Tap();
    EXPECT_EQ(GameGlobals::LobbyPage, 3);
    EXPECT_EQ(GameGlobals::ServerType, 4);
    EXPECT_EQ(GameGlobals::GameKind, 333);
    EXPECT_EQ(flow->EntryServerType, 4);
    EXPECT_TRUE(server.Connections().empty());
}

TEST_F(RoomEntry, TheButtonShowsItsRoomsIcons)
{
    OlvexEngine::GameObject* icon = SceneObject("Icon");
    OlvexEngine::GameObject* badge = SceneObject("Badge");
    button->IconSprite = icon;
    button->BadgeSprite = badge;
    button->Room->IconName = S("room_10");
    button->Room->BadgeName = S("hot");
    button->Setup();
    EXPECT_EQ(widgets.sprites[icon], "room_10");
    EXPECT_EQ(widgets.sprites[badge], "hot");
    button->Room->BadgeName = S("");
    button->Setup();
    EXPECT_FALSE(badge->get_activeSelf());
}

}  // namespace
