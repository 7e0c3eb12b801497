// The whole road from login to a seat against the loopback server's scripted world.
#include "Tests/Game/App/FlowSupport.h"

#include "Tools/GameServer/GameScript.h"

using namespace flow_test;

namespace {

// The options come from the same default script config that the test hands to its GameScript, so
// server and script describe one world; the two configs have to change together.
gs::ServerOptions WorldOptions()
{
    gs::ServerOptions options = gs::OptionsFor(gs::DefaultScriptConfig());
    options.probePeriodMs = 0;
    return options;
}

class ScriptedWorld : public Flow
{
protected:
    ScriptedWorld() : Flow(WorldOptions()) {}

    // Frame updates until `done` holds (each must end cleanly).
    template <class F>
    bool Pump(F done)
    {
        // The condition is asked only after both updates of a step, so it judges what that step
        // has just delivered. An update that reports an error fails the test but lets the polling
        // go on, because EXPECT does not stop it.
        return Eventually([&] {
            EXPECT_EQ(Update(), "");
            flow->Update();
            return done();
        }, 10000);
    }
};

TEST_F(ScriptedWorld, LoginListsRoomEntryAndSeatOfEachTableKind)
{
    struct Case
    {
        uint16_t kind;
        const char* scene;
    };
    const Case cases[] = {
        {10, GameFlowController::kTableScene10},
        {301, GameFlowController::kTableScene301},
        {333, GameFlowController::kTableScene333},
    };
    gs::GameScript world(server, gs::DefaultScriptConfig());
    world.Install();

    // The delegate's lambda captures nothing, so the counter has to be static, and a static keeps
    // its value between runs in one process, hence the reset. Other notice codes add 0.
    static int notices;
    notices = 0;
    NetEvents::AddServerNotice(rt::MakeDelegate<void(int32_t, rt::Ref<rt::String>)>(
        [](int32_t code, rt::Ref<rt::String>) { notices += code == 110; }));
    data->SelfUser->Password = S("any password");
    ConnectTo(server.PlazaPort());
    NetProtocol::SendAccountLogon(S("player"), GameUtil::Md5Hex(data->SelfUser->Password));
    ASSERT_TRUE(Pump([&] { return notices == 1 && data->ServersByKind->get_Count() == 4; }));
    EXPECT_EQ(data->SelfUser->UserId, 1000u);
    EXPECT_EQ(data->SelfUser->BankScore, 5000);
    EXPECT_EQ(GameGlobals::ReliefThreshold, 1000);
    EXPECT_EQ(data->KindVersions->get_Count(), 4);

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A loading scene left from the previous kind would satisfy the wait below at once, before
        // this kind's room has answered.
        bridges.engine.levels.clear();
        data->get_Players()->Clear();
        rt::Ref<GameFlowController::ServerList> rooms = GameFlowController::GetServerList(0, c.kind);
        ASSERT_EQ(rooms->get_Count(), 1);
        rt::Ref<GameServerEntry> room = rooms->get_Item(0);
        ASSERT_TRUE(flow->CheckEntryScore(room->MinScore));
        GameGlobals::GameKind = c.kind;
        flow->EntryServerType = room->ServerType;
        manager->Connect(GameUtil::FormatNumberText(room->HostNumber), room->Port);
        ASSERT_TRUE(manager->IsConnected());
        // The per-port count goes up first, so the wait is for the connection just opened and not
        // for an earlier one at that port.
        std::optional<gs::ConnectionId> rc = server.WaitForConnection(room->Port, ++connections[room->Port]);
        ASSERT_TRUE(rc.has_value());
        id = *rc;
        manager->Send(201, 102, GameFlowController::BuildRoomLogon(c.kind), true);

        ASSERT_TRUE(Pump([&] { return !bridges.engine.levels.empty(); }));
        // The engine loads just the loading scene; the kind's own table scene is so far only named
        // in NextSceneName.
        EXPECT_EQ(bridges.engine.levels, (std::vector<std::string>{GameFlowController::kLoadingScene}));
        EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName.get()), c.scene);
        EXPECT_EQ(data->RoomUsers->OwnTable, 0);
        EXPECT_EQ(data->RoomUsers->OwnChair, 0);  // chair 1 was taken
        ASSERT_EQ(Sent(202, 101).size(), 1u);
        EXPECT_EQ(world.PhaseOf(id), gs::TablePhase::Seated);
        EXPECT_EQ(Sent(0, 1).size(), 1u);  // the answer to the room logon result
    }
    // Asked once after the three rounds, so a breach in an earlier room fails the test too. The
    // password check needs the very text set above.
    EXPECT_EQ(server.Violations(), std::vector<std::string>{});
    EXPECT_EQ(world.DigestProblems(), std::vector<std::string>{});
    EXPECT_EQ(world.PasswordLeaks("any password"), std::vector<std::string>{});
}

}  // namespace
