// The frame update's connection-state hand-over and the heartbeat, on the test's clock, and the
// request senders as they reach the server.
#include "Tests/Game/App/FlowSupport.h"

#include "Platform/Ravlet/Register.h"

using namespace flow_test;

namespace {

class Heartbeat : public Flow
{
protected:
    // Runs the engine's delayed calls up to `seconds`, then one frame update.
    void At(double seconds)
    {
        bridges.engine.RunUntil(seconds);
        ASSERT_EQ(Update(), "");
    }
    size_t Heartbeats() { return Sent(201, 200).size(); }
};

TEST_F(Heartbeat, ASilentServerGetsOneHeartbeatAfterAMinuteAndTheLostBoxFiveSecondsLater)
{
    ConnectTo(server.PlazaPort());  // at 0 s: the mark
    At(60.0);                       // the check at 60 s finds 60000 ms: not yet
    EXPECT_TRUE(StaysUnsent(201, 200));
    At(90.0);
    ASSERT_TRUE(WaitSent(201, 200));
    EXPECT_TRUE(Sent(201, 200)[0].problems.empty());
    EXPECT_EQ(ToBytes(BuildRequestFrame(201, 200, rt::NewArray<uint8_t>(0), 0)),
              (Bytes{0x08, 0x00, 0x6F, 0x41, 0xC9, 0x00, 0xC8, 0x00}));

    At(94.9);
    EXPECT_TRUE(bridges.screens.boxes.empty());
    At(95.0);
    ASSERT_EQ(bridges.screens.boxes, (std::vector<std::string>{NetManager::kNetworkLostText}));
    // Its button drops the connection and goes through the login again, as the logout does (the
    // settings' tests see the session's kept screens go): the lobby of the lost session would show
    // its old state.
    bridges.screens.boxButtons[0]();
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_EQ(bridges.engine.levels, (std::vector<std::string>{NetManager::kLoginScene}));
}

TEST_F(Heartbeat, AReplyCancelsTheLostBoxAndAProbePostponesTheNextHeartbeat)
{
    ConnectTo(server.PlazaPort());
    At(90.0);
    ASSERT_TRUE(WaitSent(201, 200));
    Deliver({{201, 200, {}}});
    At(91.0);
    EXPECT_EQ(bridges.engine.PendingCalls("ShowNetworkLost"), 0u);
    At(100.0);
    EXPECT_TRUE(bridges.screens.boxes.empty());

    // A probe at 119 s is answered and moves the mark: the checks at 120 s and 150 s stay quiet,
    // the one at 180 s (61 s later) sends.
    At(119.0);
    Deliver({{0, 1, {}}});
    At(119.0);
    ASSERT_TRUE(WaitSent(0, 1));
    At(150.0);
    EXPECT_TRUE(StaysUnsent(201, 200, 1));
    At(180.0);
    ASSERT_TRUE(WaitSent(201, 200, 2));
}

TEST_F(Heartbeat, AProbeAtFiftyNineSecondsMovesTheFirstHeartbeatPastAMinuteAfterIt)
{
    ConnectTo(server.PlazaPort());
    At(59.0);
    Deliver({{0, 1, {}}});
    At(59.0);
    At(90.0);  // 31 s after the probe
    EXPECT_TRUE(StaysUnsent(201, 200));
    At(119.0);  // the check at 90 s was the last before 119.001 s
    EXPECT_TRUE(StaysUnsent(201, 200));
    At(120.0);
    ASSERT_TRUE(WaitSent(201, 200));
}

TEST_F(Heartbeat, UnansweredHeartbeatsAddTheirListenerAgain)
{
    ConnectTo(server.PlazaPort());
    At(120.0);  // checks at 90 and 120 s both send
    ASSERT_TRUE(WaitSent(201, 200, 2));
    Deliver({{201, 200, {}}});
    const size_t before = bridges.engine.logs.size();
    ASSERT_EQ(Update(), "");
    size_t replies = 0;
    for (size_t i = before; i < bridges.engine.logs.size(); ++i)
        replies += bridges.engine.logs[i] == "heartbeat reply";
    EXPECT_EQ(replies, 2u);  // one per addition
}

TEST_F(Heartbeat, InLobbyScenesTheCheckWaitsForTheLobbyOrSecondScreen)
{
    ConnectTo(server.PlazaPort());
    bridges.engine.scene = ContentNames::kLobbyLikeScenes[0];
    At(150.0);
    EXPECT_TRUE(StaysUnsent(201, 200));
    bridges.screens.controllers[int(SceneController::SecondScreen)] = true;
    At(180.0);
    ASSERT_TRUE(WaitSent(201, 200));
}

TEST_F(Heartbeat, ACodeCausedWhileTheStateIsRaisedComesInTheNextFrame)
{
    static int calls;
    static std::vector<int32_t>* seen;
    std::vector<int32_t> codes;
    seen = &codes;
    calls = 0;
    NetEvents::AddConnectionStateB(rt::MakeDelegate<void(int32_t)>([](int32_t code) {
        seen->push_back(code);
        if (calls++ == 0)
            NetManager::SetPendingState(7);  // what a connect started by a listener may report
    }));
    NetManager::SetPendingState(0);  // never raised
    NetManager::SetPendingState(3);
    NetManager::SetPendingState(5);  // the later of two codes wins
    ASSERT_EQ(Update(), "");
    EXPECT_EQ(codes, (std::vector<int32_t>{5}));
    ASSERT_EQ(Update(), "");
    EXPECT_EQ(codes, (std::vector<int32_t>{5, 7}));
    ASSERT_EQ(Update(), "");
    EXPECT_EQ(codes.size(), 2u);
}

TEST_F(Heartbeat, AFloodOfProbesIsAnsweredOverManyFramesWithoutALogLinePerProbe)
{
    const uint32_t burst = ProbeBurst();
    ConnectTo(server.PlazaPort());
    gs::FaultSwitches faults;
    faults.probeBurst = burst;
    server.SetFaults(faults);
    server.SetProbePeriod(1);
    ASSERT_TRUE(Eventually([&] { return server.Connection(id)->probesSent >= burst; }));
    server.SetProbePeriod(0);
    // The server's timer may have sent a single probe or two after the burst before it stopped.
    const uint32_t sent = server.Connection(id)->probesSent;
    {
        std::lock_guard<std::mutex> g(bridges.engine.lock);
        bridges.engine.logs.clear();
    }

    int32_t frames = 0;
    int32_t mostLeftQueued = 0;
    EXPECT_TRUE(Eventually([&] {
        EXPECT_EQ(Update(), "");
        ++frames;
        mostLeftQueued = std::max(mostLeftQueued, NetSendQueue::get_Count());
        return server.Connection(id)->keepAliveAnswers >= sent;
    }, 120000));
    EXPECT_EQ(server.Connection(id)->keepAliveAnswers, sent) << "one answer per probe";
    EXPECT_GE(frames, int32_t(sent) / NetManager::kFramesPerUpdate) << "spread over frames";
    EXPECT_EQ(mostLeftQueued, 0) << "each frame's answers leave with it";
    EXPECT_TRUE(manager->IsConnected());
    EXPECT_TRUE(server.Violations().empty());
    std::lock_guard<std::mutex> g(bridges.engine.lock);
    EXPECT_LT(bridges.engine.logs.size(), sent / 20) << "no log line per probe";
    size_t answersLogged = 0;
    for (const std::string& line : bridges.engine.logs)
        answersLogged += line.rfind("send main 0 sub 1", 0) == 0;
    EXPECT_GE(answersLogged, 1u) << "the answers are still logged";
}

TEST_F(Heartbeat, SendersQueueTheirRecordsForTheNextUpdate)
{
    ConnectTo(server.RoomPort(0));
    NetProtocol::SendSeatRequest();
    NetProtocol::SendRoomChat(S(""));
    NetProtocol::SendGift(7, 1000);
    EXPECT_TRUE(StaysUnsent(202, 101));  // queued, not written
    ASSERT_EQ(Update(), "");
    ASSERT_TRUE(WaitSent(402, 1));
    EXPECT_EQ(Sent(202, 101)[0].payload, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(ToBytes(BuildRequestFrame(202, 101, ToArray({0xFF, 0xFF, 0xFF, 0xFF, 0x00}), 5)),
              (Bytes{0x0D, 0x00, 0xD5, 0x41, 0xCA, 0x00, 0x65, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    ASSERT_EQ(Sent(202, 120).size(), 1u);
    EXPECT_EQ(Sent(202, 120)[0].payload.size(), 14u);
    EXPECT_EQ(Sent(402, 1)[0].payload, (Bytes{0x01, 0xE8, 0x03, 0, 0, 0xE8, 0x03, 0, 0, 0x07, 0x00, 0x01, 0x00}));

    // Ids that do not fit their wire field fail before anything is queued.
    struct Case
    {
        const char* name;
        std::function<void()> send;
    };
    const Case bad[] = {
        {"gift id above 16 bits", [] { NetProtocol::SendGift(70000, 1000); }},
        {"negative receiving user", [] { NetProtocol::SendGift(7, -1); }},
        {"prop id below zero", [] { NetProtocol::SendPropUse(-1, 1); }},
        {"property id above 16 bits", [] { NetProtocol::SendPropertyAction(70000, 1); }},
    };
    for (const Case& c : bad)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RaisedBy(c.send), "System.OverflowException");
        EXPECT_EQ(NetSendQueue::get_Count(), 0);
    }

    // No own user: a null reference, nothing queued.
    data->SelfUser = nullptr;
    EXPECT_EQ(RaisedBy([] { NetProtocol::SendSignIn(); }), "System.NullReferenceException");
    EXPECT_EQ(NetSendQueue::get_Count(), 0);
}

// A count travels in one byte: a larger one goes out as its low byte, it is never refused.
TEST_F(Heartbeat, ByteCountsGoOutAsTheirLowByte)
{
    ConnectTo(server.RoomPort(0));
    struct Case
    {
        int32_t count;
        uint8_t wire;
    } cases[] = {{255, 0xFF}, {256, 0x00}, {300, 44}, {1000, 0xE8}};
    for (const Case& c : cases)
    {
        NetProtocol::SendPropUse(1001, c.count);
        NetProtocol::SendPropertyAction(1001, c.count);
    }
    ASSERT_EQ(Update(), "");
    ASSERT_TRUE(WaitSent(402, 3, std::size(cases)));
    ASSERT_TRUE(WaitSent(130, 2, std::size(cases)));
    const auto use = Sent(130, 2);
    const auto action = Sent(402, 3);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].count);
        ASSERT_EQ(use[i].payload.size(), 7u);
        EXPECT_EQ(Bytes(use[i].payload.begin() + 4, use[i].payload.end()),
                  (Bytes{0xE9, 0x03, cases[i].wire}));
        ASSERT_EQ(action[i].payload.size(), 40u);
        EXPECT_EQ(Bytes(action[i].payload.begin(), action[i].payload.begin() + 3),
                  (Bytes{0xE9, 0x03, cases[i].wire}));
    }
}

TEST_F(Heartbeat, LogonRequestsCarryTheDigestNeverThePassword)
{
    data->SelfUser->Account = S("ann");
    rt::Ref<GameKindEntry> kind = rt::New<GameKindEntry>();
    kind->KindId = 10;
    kind->Version = 0x01020304;
    data->KindVersions->Add(10, kind);
    ConnectTo(server.RoomPort(0));
    manager->Send(201, 102, GameFlowController::BuildRoomLogon(10), true);
    NetProtocol::SendAccountLogon(S("ann"), GameUtil::Md5Hex(S(" secret ")));
    ASSERT_EQ(Update(), "");
    ASSERT_TRUE(WaitSent(101, 101));
    const Bytes room = Sent(201, 102)[0].payload;
    const Bytes logon = Sent(101, 101)[0].payload;
    ASSERT_EQ(room.size(), 82u);
    ASSERT_EQ(logon.size(), 158u);
    EXPECT_EQ(Bytes(room.begin() + 4, room.begin() + 8), (Bytes{4, 3, 2, 1}));
    const std::string digest = rt::StringToUtf8(GameUtil::Md5Hex(S("secret")).get());
    EXPECT_EQ(digest, "5ebe2294ecd0e0f08eab7690d2a6ee69");
    EXPECT_EQ(std::string(room.begin() + 12, room.begin() + 44), digest);
    EXPECT_EQ(std::string(logon.begin() + 36, logon.begin() + 68), digest);  // trimmed before hashing
    for (const std::string& line : bridges.engine.logs)
    {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.find(digest), std::string::npos) << line;
    }
}

}  // namespace
