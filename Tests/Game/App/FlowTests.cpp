// Login, server lists, room entry, seating, room messages and the main-400 hand-over, driven
// through the real client code over the loopback game server.
#include "Tests/Game/App/FlowSupport.h"

#include "Runtime/Persistence/SceneManager.h"

#include "Platform/Ravlet/Register.h"

#include <functional>

using namespace flow_test;

namespace {

// Records what listeners of the hubs received (a managed object, so delegates can bind it).
class Recorder : public rt::Object
{
    OLX_CLASS(Recorder, rt::Object)

public:
    static inline std::vector<std::string>* Log = nullptr;

    void Notice(int32_t code, rt::Ref<rt::String> text)
    {
        Log->push_back(std::to_string(code) + ":" + rt::StringToUtf8(text.get()));
    }
    void RoomNotify() { Log->push_back("notify"); }
    void RoomMessage(rt::Ref<CMD_GR_Message> m) { Log->push_back("room message " + std::to_string(m->MessageType)); }
    void StatusA(rt::Ref<CMD_GR_UserStatus> s) { Log->push_back("held " + std::to_string(s->UserId)); }
    void TableInfo(rt::Ref<CMD_GR_TableInfo> info)
    {
        Log->push_back("tables " + std::to_string(info->TableCount) + " of " + std::to_string(info->Entries->Length()) +
                       ", first has " + std::to_string((*info->Entries)[0]->ValueT0));
    }
};

class GameFlow : public Flow
{
protected:
    std::vector<std::string> log;
    rt::Handle<Recorder> recorder;

    void SetUp() override
    {
        Flow::SetUp();
        Recorder::Log = &log;
        recorder = rt::New<Recorder>();
    }
    void TearDown() override
    {
        Recorder::Log = nullptr;
        Flow::TearDown();
    }
    Recorder* R() { return recorder.get(); }

    static rt::Ref<CMD_GR_UserStatus> Status(uint32_t user, uint16_t table, uint16_t chair, uint8_t code)
    {
        rt::Ref<CMD_GR_UserStatus> s = rt::New<CMD_GR_UserStatus>();
        s->UserId = user;
        s->TableId = table;
        s->ChairId = chair;
        s->Status = code;
        return s;
    }
    static rt::Ref<RoomUserInfoRecord> ToRecord(const Bytes& bytes)
    {
        rt::Ref<RoomUserInfoRecord> r = rt::New<RoomUserInfoRecord>();
        r->Deserialize(ToArray(bytes));
        return r;
    }
    // The room's own user record: user 1000, unseated unless told.
    static Bytes OwnUser(uint16_t table = gs::kNoSeat, uint16_t chair = gs::kNoSeat)
    {
        return gs::BuildRoomUser({.userId = 1000, .table = table, .chair = chair, .score = 5000, .name = "me"});
    }
};

TEST_F(GameFlow, TheFirstLiveComponentsStayTheSingletonsUntilDestroyed)
{
    // Only the first manager's object is kept across scene loads.
    auto kept = [](InstanceID id) {
        const auto& list = GetSceneManager().GetKeepAliveList();
        return std::find(list.begin(), list.end(), id) != list.end();
    };
    EXPECT_TRUE(kept(first));
    const InstanceID second = engine.Create();  // a second set wakes while the first lives
    EXPECT_FALSE(kept(second));
    EXPECT_EQ(NetManager::get_Instance().get(), manager.get());
    EXPECT_EQ(GameData::get_Instance().get(), data.get());
    EXPECT_EQ(GameFlowController::get_Instance().get(), flow.get());
    EXPECT_EQ(NetReceiveBuffer::Router, &NetMessageRouter::Dispatch);

    EngineComponents::Destroy(first);
    EXPECT_FALSE(NetManager::get_Instance());  // a destroyed component counts as none
    EXPECT_FALSE(GameData::get_Instance());
    EXPECT_FALSE(GameFlowController::get_Instance());
    EXPECT_FALSE(NetEvents::OnUserScore);  // only the singleton listened, and it went
}

TEST_F(GameFlow, LogonFillsTheOwnUserAndRaisesOneNotice)
{
    NetEvents::AddServerNotice(rt::Bind(R(), &Recorder::Notice));
    ConnectTo(server.PlazaPort());
    gs::LogonSuccess user{.faceId = 3, .userId = 1000, .listValue = 77, .score = 123456789012LL,
                          .webKey = "KEY", .nickname = "Ann", .session = "sess-9", .personal = "",
                          .account = "ann@home",
                          .bankScore = 4242, .flag32 = true};
    Deliver({{101, 110, gs::BuildLogonSuccess(user)}, {101, 112, {}}});
    EXPECT_EQ(Update(), "");

    rt::Ref<SelfUserInfo> self = data->SelfUser;
    EXPECT_EQ(self->UserId, 1000u);
    EXPECT_EQ(self->FaceId, 3);
    EXPECT_EQ(self->Score, 123456789012LL);
    EXPECT_EQ(self->BankScore, 4242);
    EXPECT_TRUE(self->Kind7Flag);
    EXPECT_EQ(rt::StringToUtf8(self->Account.get()), "ann@home");
    EXPECT_EQ(rt::StringToUtf8(self->Text12.get()), "ann@home");
    EXPECT_EQ(rt::StringToUtf8(self->Text3.get()), "Ann");
    EXPECT_EQ(rt::StringToUtf8(self->SessionText.get()), "sess-9");
    EXPECT_EQ(self->ValueA12Fourth, 77);
    ASSERT_EQ(self->WebKey->Length(), 33);  // every key byte, zeros included
    EXPECT_EQ(self->WebKey->Chars()[0], u'K');
    EXPECT_EQ(self->WebKey->Chars()[32], u'\0');
    EXPECT_EQ(log, (std::vector<std::string>{"110:"}));

    // A failure with an empty payload still reports its code, with an empty text.
    log.clear();
    Deliver({{101, 111, {}}});
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(log, (std::vector<std::string>{"111:"}));
}

TEST_F(GameFlow, LogonBlocksCutShortEndTheUpdateAfterTheBlocksBeforeThem)
{
    ConnectTo(server.PlazaPort());
    gs::LogonSuccess user;
    user.userId = 1000;
    Bytes logon = gs::BuildLogonSuccess(user);
    const Bytes first = gs::TextBlock(3, "Bo");
    logon.resize(119);
    logon.insert(logon.end(), first.begin(), first.end());
    const Bytes cut = {4, 0, 12, 0, 'x'};  // says 4 data bytes, carries 1
    logon.insert(logon.end(), cut.begin(), cut.end());
    Deliver({{101, 110, logon}, {101, 112, {}}});
    NetEvents::AddServerNotice(rt::Bind(R(), &Recorder::Notice));
    EXPECT_EQ(Update(), "System.ArgumentException");
    EXPECT_EQ(rt::StringToUtf8(data->SelfUser->Text3.get()), "Bo");
    EXPECT_TRUE(log.empty());  // the frame behind waits for the next update
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(log, (std::vector<std::string>{"110:"}));
}

TEST_F(GameFlow, ServerListsFillTheGameData)
{
    ConnectTo(server.PlazaPort());
    NetEvents::AddRoomNotify(rt::Bind(R(), &Recorder::RoomNotify));

    // 50 bytes of server types: one whole entry, one read partly from zeros, then the error.
    Bytes types = gs::BuildServerTypeEntry(1, 11, "one");
    const Bytes second = gs::BuildServerTypeEntry(2, 12, "two");
    types.insert(types.end(), second.begin(), second.begin() + 14);
    Deliver({{102, 120, types}, {102, 124, {}}});
    EXPECT_EQ(Update(), "System.ArgumentException");
    EXPECT_EQ(data->ServerTypes->get_Count(), 2);
    EXPECT_TRUE(data->ServerTypes->ContainsKey(12));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(log, (std::vector<std::string>{"notify"}));

    // A repeated key replaces the stored entry instead of failing the rest of the list.
    Deliver({{102, 120, gs::BuildServerTypeEntry(9, 11, "again")}});
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(data->ServerTypes->get_Item(11)->Value0, 9);

    Bytes servers;
    struct Server
    {
        uint16_t kind, id;
        uint8_t subType;
        int64_t minScore;
    };
    for (const Server& s : {Server{10, 1, 0, 0}, Server{10, 2, 2, 5}, Server{301, 3, 2, 3}, Server{10, 4, 0, 1}})
    {
        const Bytes e = gs::BuildGameServerEntry(
            {.kindId = s.kind, .serverId = s.id, .port = 4000, .name = "", .subType = s.subType, .minScore = s.minScore});
        servers.insert(servers.end(), e.begin(), e.end());
    }
    Deliver({{102, 123, servers}});
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(GameGlobals::ReliefThreshold, 3);
    rt::Ref<GameFlowController::ServerList> kind10 = data->ServersByKind->get_Item(10);
    ASSERT_EQ(kind10->get_Count(), 3);
    EXPECT_EQ(kind10->get_Item(0)->ServerId, 1);
    EXPECT_EQ(kind10->get_Item(2)->ServerId, 4);
    ASSERT_TRUE(flow->SpecialServer);
    EXPECT_EQ(flow->SpecialServer->ServerId, 3);  // the later of the two sub-type 2 entries
    EXPECT_EQ(GameFlowController::GetServerList(0, 10)->get_Count(), 2);
    EXPECT_EQ(GameFlowController::GetServerList(5, 10)->get_Count(), 1);
    EXPECT_EQ(GameFlowController::GetServerList(0, 999)->get_Count(), 0);  // unknown kind: empty

    // A new list replaces the old one; the threshold only ever goes down.
    Deliver({{102, 123, gs::BuildGameServerEntry({.kindId = 333, .serverId = 8, .name = "", .minScore = 4})}});
    EXPECT_EQ(Update(), "");
    EXPECT_FALSE(data->ServersByKind->ContainsKey(10));
    EXPECT_EQ(GameGlobals::ReliefThreshold, 3);
}

// A server list cut short anywhere fails whole: the list before it stays, the special server too.
TEST_F(GameFlow, AServerListCutShortLeavesTheOldListInPlace)
{
    ConnectTo(server.PlazaPort());
    const auto list = [](std::initializer_list<gs::GameServer> entries) {
        Bytes out;
        for (const gs::GameServer& e : entries)
        {
            const Bytes b = gs::BuildGameServerEntry(e);
            out.insert(out.end(), b.begin(), b.end());
        }
        return out;
    };
    Deliver({{102, 123, list({{.kindId = 10, .serverId = 1, .name = ""}, {.kindId = 301, .serverId = 3, .name = "", .subType = 2}})}});
    ASSERT_EQ(Update(), "");
    const Bytes next = list({{.kindId = 333, .serverId = 8, .name = ""}, {.kindId = 333, .serverId = 9, .name = "", .subType = 2}});
    const size_t entry = next.size() / 2;
    // An entry cut before its sub-type byte fails in its reading, one cut after it as cut short.
    constexpr const char* kUnread = "System.OverflowException";
    constexpr const char* kCutShort = "System.ArgumentException";
    const struct
    {
        const char* name;
        size_t length;
        const char* raised;
    } cuts[] = {
        {"one byte of the first entry", 1, kUnread},
        {"the first entry less its last byte", entry - 1, kCutShort},
        {"the first entry and one byte", entry + 1, kUnread},
        {"the second entry less its last byte", 2 * entry - 1, kCutShort},
    };
    for (const auto& c : cuts)
    {
        SCOPED_TRACE(c.name);
        Deliver({{102, 123, Bytes(next.begin(), next.begin() + std::ptrdiff_t(c.length))}});
        EXPECT_EQ(Update(), c.raised);
        EXPECT_EQ(data->ServersByKind->get_Count(), 2);
        EXPECT_FALSE(data->ServersByKind->ContainsKey(333));
        ASSERT_TRUE(data->ServersByKind->ContainsKey(10));
        EXPECT_EQ(data->ServersByKind->get_Item(10)->get_Item(0)->ServerId, 1);
        ASSERT_TRUE(flow->SpecialServer);
        EXPECT_EQ(flow->SpecialServer->ServerId, 3);
    }
    // The whole list replaces the old one.
    Deliver({{102, 123, next}});
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(data->ServersByKind->get_Count(), 1);
    EXPECT_EQ(data->ServersByKind->get_Item(333)->get_Count(), 2);
    EXPECT_EQ(flow->SpecialServer->ServerId, 9);
}

TEST_F(GameFlow, RoomLogonAnswersSeatsAndLoadsTheTableOfTheKind)
{
    GameGlobals::GameKind = 10;
    flow->EntryServerType = 2;
    ConnectTo(server.RoomPort(0));

    // The logon result is answered with a keep-alive, written in the same update after the
    // frames behind it.
    Deliver({{201, 110, gs::BuildRoomLogonResult(0)}, {203, 130, {}}});
    EXPECT_EQ(Update(), "");
    ASSERT_TRUE(WaitSent(0, 1));
    EXPECT_EQ(ToBytes(BuildRequestFrame(0, 1, rt::NewArray<uint8_t>(0), 0)),
              (Bytes{0x08, 0x00, 0xFF, 0x41, 0x00, 0x00, 0x01, 0x00}));
    EXPECT_TRUE(StaysUnsent(0, 1, 1));

    // Own record first, then the logon end: not seated in an ordinary server, so ask for a seat.
    Deliver({{202, 110, OwnUser()}, {201, 112, {}}});
    EXPECT_EQ(Update(), "");
    ASSERT_TRUE(WaitSent(202, 101));
    EXPECT_EQ(Sent(202, 101)[0].payload, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_TRUE(Sent(202, 101)[0].problems.empty());
    ASSERT_TRUE(data->Players->Find(1000));

    // The server seats the own user: table users rebuilt, then the table scene through the loading scene.
    Deliver({{202, 110, gs::BuildRoomUser({.userId = 2001, .table = 3, .chair = 0, .status = 2, .name = ""})},
             {202, 111, gs::BuildUserStatus(1000, 3, 1, 2)}});
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(data->RoomUsers->OwnTable, 3);
    EXPECT_EQ(data->RoomUsers->OwnChair, 1);
    EXPECT_TRUE(data->RoomUsers->ByUser->ContainsKey(2001));
    EXPECT_TRUE(data->RoomUsers->ByUser->ContainsKey(1000));
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::ReturnSceneName.get()), GameFlowController::kLobbyScene);
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName.get()), GameFlowController::kTableScene10);
    EXPECT_EQ(bridges.engine.levels, (std::vector<std::string>{GameFlowController::kLoadingScene}));
    EXPECT_EQ(bridges.screens.hideWaiting, 1);
}

// The scene after a good room logon, or the lobby on the way back, that the engine refuses (its data
// file missing or damaged): the flow stops waiting, leaves the server and says that loading failed,
// instead of leaving the waiting indicator to say later that the server did not answer.
TEST_F(GameFlow, ScenesTheEngineRefusesSayLoadingFailed)
{
    struct Case
    {
        const char* name;
        const char* refused;
        std::function<void()> go;
    };
    const Case cases[] = {
        {"the seat taken", GameFlowController::kLoadingScene,
         [this] {
             Deliver({{202, 110, OwnUser()}, {202, 111, gs::BuildUserStatus(1000, 3, 1, 2)}});
             EXPECT_EQ(Update(), "");
         }},
        {"back to the lobby", GameFlowController::kLoadingScene, [] { GameFlowController::ReturnToLobby(nullptr); }},
        {"the lobby at once", GameFlowController::kLobbyScene, [] { GameFlowController::LoadLobbyScene(nullptr); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameGlobals::GameKind = 10;
        flow->EntryServerType = 2;
        ConnectTo(server.RoomPort(0));
        bridges.screens.boxes.clear();
        bridges.screens.hideWaiting = 0;
        bridges.engine.levels.clear();
        bridges.engine.refused = {c.refused};
        c.go();
        EXPECT_EQ(bridges.engine.levels, std::vector<std::string>{c.refused});
        EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{GameFlowController::kLoadFailedText});
        EXPECT_GE(bridges.screens.hideWaiting, 1);
        EXPECT_FALSE(manager->IsConnected());
    }
    bridges.engine.refused.clear();
}

TEST_F(GameFlow, StatusesHeldWithoutATableAreRaisedOnePerFrameOnceOneExists)
{
    NetEvents::AddUserStatusA(rt::Bind(R(), &Recorder::StatusA));
    for (uint32_t user : {2001u, 2002u, 2003u})
        NetEvents::RaiseSelfPlayer(rt::New<GamePlayer>(Status(user, kNoSeat, kNoSeat, 1)));
    NetEvents::RaiseUserStatus(Status(4242, 4, 0, 3));  // an unknown user is not held
    for (uint32_t user : {2001u, 2002u, 2003u})
        NetEvents::RaiseUserStatus(Status(user, 4, uint16_t(user - 2001), 3));
    flow->Update();
    EXPECT_TRUE(log.empty());  // no table controller yet
    bridges.screens.controllers[int(SceneController::TableB)] = true;
    for (const char* expected : {"held 2001", "held 2002", "held 2003"})
    {
        log.clear();
        flow->Update();
        EXPECT_EQ(log, (std::vector<std::string>{expected}));
    }
    log.clear();
    flow->Update();
    EXPECT_TRUE(log.empty());
}

TEST_F(GameFlow, ASeatRequestFollowsALogonEndOnlyWhereTheServerSeatsNobodyItself)
{
    struct Case
    {
        const char* name;
        int32_t serverType;
        bool subTypeOne;
        int32_t kind;
        bool sends;
    };
    const Case cases[] = {
        {"ordinary server", 2, false, 10, true},
        {"type 16 server", 16, false, 10, false},
        {"sub-type 1 room", 2, true, 10, false},
        {"kind 1000", 2, false, 1000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetSendQueue::Clear();
        GameGlobals::ServerType = c.serverType;
        GameGlobals::SubTypeOneRoom = c.subTypeOne;
        GameGlobals::GameKind = c.kind;
        rt::Ref<CMD_GR_UserStatus> unseated = rt::New<CMD_GR_UserStatus>();
        unseated->UserId = 1000;
        unseated->TableId = kNoSeat;
        unseated->ChairId = kNoSeat;
        NetEvents::RaisePlayerInfo(rt::New<GamePlayer>(unseated));
        EXPECT_EQ(NetSendQueue::get_Count(), c.sends ? 1 : 0);
    }
}

TEST_F(GameFlow, RoomMessagesNoticeLeaveOrQuitByTheirTypeBits)
{
    struct Case
    {
        const char* name;
        uint16_t type;
        int32_t entryServerType;
        bool raised, box, leaves, quits;
    };
    const Case cases[] = {
        {"notice and leave, ordinary server", 0x1002, 2, true, false, true, false},
        {"notice and leave, type 4 server", 0x1002, 4, true, true, true, false},
        {"quit alone", 0x0008, 4, false, false, false, true},
    };
    NetEvents::RemoveRoomMessage(rt::Bind(flow.get(), &GameFlowController::OnRoomMessage));
    NetEvents::AddRoomMessage(rt::Bind(R(), &Recorder::RoomMessage));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConnectTo(server.RoomPort(0));
        log.clear();
        bridges.screens.boxes.clear();
        bridges.screens.notices.clear();
        bridges.engine.levels.clear();
        bridges.engine.quits = 0;
        GameGlobals::LastSystemMessage = nullptr;
        GameGlobals::NextSceneName = nullptr;
        flow->EntryServerType = c.entryServerType;

        Deliver({{206, 160, gs::BuildRoomMessage(c.type, "closing")}});
        EXPECT_EQ(Update(), "");
        EXPECT_EQ(log.size(), c.raised ? 1u : 0u);
        EXPECT_EQ(bridges.screens.notices, c.raised ? std::vector<std::string>{"closing"} : std::vector<std::string>{});
        EXPECT_EQ(GameGlobals::LastSystemMessage ? rt::StringToUtf8(GameGlobals::LastSystemMessage.get()) : "",
                  c.raised ? "closing" : "");
        EXPECT_EQ(bridges.screens.boxes.size(), c.box ? 1u : 0u);
        EXPECT_EQ(manager->IsConnected(), !c.leaves);
        EXPECT_EQ(bridges.engine.levels,
                  c.leaves ? std::vector<std::string>{NetMessageRouter::kLoadingScene} : std::vector<std::string>{});
        if (c.leaves)
        {
            EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName.get()), NetMessageRouter::kLobbyScene);
        }
        EXPECT_EQ(bridges.engine.quits, c.quits ? 1 : 0);
    }
}

// A table's system message goes to the notice ticker unless its type is 1: the server's refusal of
// a move (type 0) is shown there; type 17 is also kept as the last system message.
TEST_F(GameFlow, TableSystemMessagesReachTheTickerByTheirType)
{
    struct Case
    {
        const char* name;
        uint16_t type;
        bool shown, kept;
    };
    const Case cases[] = {
        {"a refused move", 0, true, false},
        {"type 1 is not shown", 1, false, false},
        {"type 17 is kept too", 17, true, true},
    };
    ConnectTo(server.RoomPort(0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridges.screens.notices.clear();
        GameGlobals::LastSystemMessage = nullptr;
        Deliver({{401, 300, gs::BuildRoomMessage(c.type, "你没有这张牌")}});
        EXPECT_EQ(Update(), "");
        EXPECT_EQ(bridges.screens.notices, c.shown ? std::vector<std::string>{"你没有这张牌"} : std::vector<std::string>{});
        EXPECT_EQ(GameGlobals::LastSystemMessage ? rt::StringToUtf8(GameGlobals::LastSystemMessage.get()) : "",
                  c.kept ? "你没有这张牌" : "");
        EXPECT_TRUE(manager->IsConnected()) << "the table stays";
    }
}

TEST_F(GameFlow, RefusedAndFailedRoomLogonsLeaveTheRoom)
{
    struct Case
    {
        const char* name;
        uint16_t sub;
        int32_t code;
        bool leaves;
        bool closedRoom;
    };
    const Case cases[] = {
        {"refused logon", 113, 1, true, true},
        {"logon error with bit 14", 111, 0x4000, true, false},
        {"logon error without bits 12 and 14", 111, 0x0001, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConnectTo(server.RoomPort(0));
        bridges.screens.boxes.clear();
        bridges.screens.boxButtons.clear();
        bridges.engine.levels.clear();
        GameGlobals::ServerClosedRoom = false;
        Deliver({{uint16_t(c.sub == 113 ? 202 : 201), c.sub, gs::BuildLogonError(c.code, "room is full")}});
        EXPECT_EQ(Update(), "");
        EXPECT_EQ(manager->IsConnected(), !c.leaves);
        EXPECT_EQ(GameGlobals::ServerClosedRoom, c.closedRoom);
        EXPECT_EQ(bridges.screens.boxes, c.leaves ? std::vector<std::string>{"room is full"} : std::vector<std::string>{});
        if (c.closedRoom)
        {
            EXPECT_TRUE(bridges.engine.levels.empty());  // the lobby loads from the box's button
            bridges.screens.boxButtons.at(0)();
        }
        EXPECT_EQ(bridges.engine.levels,
                  c.leaves ? std::vector<std::string>{GameFlowController::kLobbyScene} : std::vector<std::string>{});
    }
}

TEST_F(GameFlow, ScoreUpdatesAndTheShortenedTableListArrive)
{
    NetEvents::AddTableInfo(rt::Bind(R(), &Recorder::TableInfo));
    rt::Ref<CMD_GR_UserStatus> other = rt::New<CMD_GR_UserStatus>();
    other->UserId = 2001;
    data->Players->Add(rt::New<GamePlayer>(other));
    ConnectTo(server.RoomPort(0));
    Deliver({{202, 112, gs::BuildRoomStatus(0, 1000, 777)},
             {202, 112, gs::BuildRoomStatus(0, 2001, 888)},
             {204, 140, gs::BuildTableInfo(100, {{3, 0, {}}, {3, 0, {}}})}});
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(data->SelfUser->Score, 777);
    EXPECT_EQ(data->Players->Find(2001)->Score, 888);
    EXPECT_EQ(log, (std::vector<std::string>{"tables 100 of 512, first has 3"}));

    // Under the relief threshold at a match table, with the bank too small: ask for relief.
    GameGlobals::ReliefThreshold = 1000;
    data->SelfUser->BankScore = 100;
    bridges.screens.controllers[int(SceneController::TableA)] = true;
    Deliver({{202, 112, gs::BuildRoomStatus(0, 1000, 500)}});
    EXPECT_EQ(Update(), "");
    std::optional<gs::ConnectionId> plaza = server.WaitForConnection(server.PlazaPort(), 1);
    ASSERT_TRUE(plaza.has_value());
    id = *plaza;
    EXPECT_EQ(Update(), "");
    EXPECT_TRUE(WaitSent(120, 3));
}

TEST_F(GameFlow, EveryGameFrameReachesItsOwnSlotUnchanged)
{
    static std::map<uint16_t, Bytes>* seen;
    std::map<uint16_t, Bytes> received;
    seen = &received;
#define OLX_LISTEN_FRAME(Sub, Name)                                                                      \
    GameEvents::Add##Name(rt::MakeDelegate<void(rt::Ref<ByteArray>)>(                                    \
        [](rt::Ref<ByteArray> p) { (*seen)[Sub] = ToBytes(p); }));
    OLX_GAME_FRAMES(OLX_LISTEN_FRAME)
#undef OLX_LISTEN_FRAME
    using gs::TableFamily;
    const std::vector<gs::OutFrame> frames = {
        {400, 98, gs::BuildGameStart98(TableFamily::B, 7, 1, 0, 0, {0x21, 0x22})},
        {400, 99, gs::BuildGameStart99(TableFamily::AD, 7, 1, 0, 0, {0x21})},
        {400, 101, gs::BuildCardPlayed(1, 0x2D)},
        {400, 102, gs::BuildOperationOffer(TableFamily::C, 4, 0x21, 0x22, 1, true)},
        {400, 103, gs::BuildOperationResult(TableFamily::C, 1, 4, 0x21)},
        {400, 104, gs::BuildClaim(TableFamily::C, 1, 2, 3, 0x24, 0)},
        {400, 105, Bytes(64, 5)},
        {400, 106, gs::BuildGameResult(TableFamily::B, 1, {10, -10})},
        {400, 109, {9}},
        {400, 110, Bytes(443, 6)},
        {400, 112, gs::BuildSeatValue(2, 9)},
        {400, 124, gs::BuildTurnPass(TableFamily::AD, 1, 0, 0x21, 2, 0)},
        {400, 130, {1, 0, 1}},
        {400, 160, {2, 0, 8}},
    };
    ConnectTo(server.RoomPort(0));
    Deliver(frames);
    EXPECT_EQ(Update(), "");
    std::map<uint16_t, Bytes> expected;
    for (const gs::OutFrame& f : frames)
        if (f.sub != 109)
            expected[f.sub] = f.payload;
    EXPECT_EQ(received, expected);
}

TEST_F(GameFlow, ATooLowScoreAsksForReliefOrOffersTheBank)
{
    struct Case
    {
        const char* name;
        int64_t bank;
        bool queries;
    };
    for (const Case& c : {Case{"score and bank below the minimum", 50, true}, Case{"the bank covers it", 200, false}})
    {
        SCOPED_TRACE(c.name);
        ConnectTo(server.RoomPort(0));  // the check drops this connection when it asks
        bridges.screens.confirms.clear();
        data->SelfUser->Score = 900;
        data->SelfUser->BankScore = c.bank;
        EXPECT_FALSE(flow->CheckEntryScore(1000));
        EXPECT_EQ(flow->RequiredScore, 1000);
        EXPECT_EQ(bridges.screens.confirms.size(), c.queries ? 0u : 1u);
        if (!c.queries)
            continue;
        std::optional<gs::ConnectionId> plaza = server.WaitForConnection(server.PlazaPort(), ++connections[server.PlazaPort()]);
        ASSERT_TRUE(plaza.has_value());
        id = *plaza;
        EXPECT_EQ(Update(), "");
        ASSERT_TRUE(WaitSent(120, 3));
        EXPECT_EQ(Sent(120, 3)[0].payload.size(), 37u);
    }
    data->SelfUser->Score = 1000;
    EXPECT_TRUE(flow->CheckEntryScore(1000));
}

TEST_F(GameFlow, RefreshingTheUserDropsTheRoomAndAsksThePlaza)
{
    ConnectTo(server.RoomPort(0));
    const gs::ConnectionId room = id;
    GameData::RefreshUserInfo();
    std::optional<gs::ConnectionId> plaza = server.WaitForConnection(server.PlazaPort(), 1);
    ASSERT_TRUE(plaza.has_value());
    id = *plaza;
    ASSERT_TRUE(Eventually([&] { return !server.Connection(room)->open; }));
    EXPECT_EQ(Update(), "");
    ASSERT_TRUE(WaitSent(110, 140));
    const Bytes sent = Sent(110, 140)[0].payload;
    ASSERT_EQ(sent.size(), 37u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 4), (Bytes{0xE8, 0x03, 0, 0}));
    EXPECT_EQ(std::string(sent.begin() + 4, sent.begin() + 13), "session-1");
}

}  // namespace

OLX_DEFINE_CLASS(Recorder, "", "Assembly - Tests.dll");

namespace {

class GameFlowPaths : public GameFlow
{
protected:
    rt::Ref<GameServerEntry> Entry(uint16_t kind, uint16_t serverId, uint16_t serverType, uint8_t subType)
    {
        rt::Ref<GameServerEntry> e = rt::New<GameServerEntry>();
        e->Deserialize(ToArray(gs::BuildGameServerEntry({.kindId = kind, .serverId = serverId, .hostNumber = 1,
                                                         .port = server.RoomPort(0), .name = "",
                                                         .serverType = serverType, .subType = subType})));
        return e;
    }
    void KnowKind(uint16_t kind)
    {
        rt::Ref<GameKindEntry> k = rt::New<GameKindEntry>();
        k->KindId = kind;
        k->Version = 0x00070000u + kind;
        data->KindVersions->Add(kind, k);
    }
    static rt::Ref<CMD_GR_Message> Message(uint16_t kind, uint16_t serverId, const char* text)
    {
        rt::Ref<CMD_GR_Message> m = rt::New<CMD_GR_Message>();
        m->Deserialize(ToArray(gs::BuildRoomMessage(kind, text)));
        m->ValueM1 = serverId;
        return m;
    }
};

TEST_F(GameFlowPaths, ARoomMessageNamingAServerMovesThereOrIsOnlyShown)
{
    KnowKind(10);
    data->AddGameServer(Entry(10, 7, 4, 1));

    NetEvents::RaiseRoomMessage(Message(10, 0, "hello"));  // no server: shown
    EXPECT_EQ(bridges.screens.boxes, (std::vector<std::string>{"hello"}));
    NetEvents::RaiseRoomMessage(Message(10, 99, "x"));  // a server the list lacks: nothing
    NetEvents::RaiseRoomMessage(Message(55, 7, "x"));   // a kind the lists lack: nothing either
    EXPECT_EQ(bridges.screens.boxes.size(), 1u);
    EXPECT_FALSE(manager->IsConnected());

    NetEvents::RaiseRoomMessage(Message(10, 7, "x"));
    ASSERT_TRUE(manager->IsConnected());
    std::optional<gs::ConnectionId> room = server.WaitForConnection(server.RoomPort(0), 1);
    ASSERT_TRUE(room.has_value());
    id = *room;
    EXPECT_EQ(flow->EntryServerType, 4);
    EXPECT_EQ(GameGlobals::ServerType, 4);
    EXPECT_EQ(GameGlobals::GameKind, 10);
    EXPECT_TRUE(GameGlobals::SubTypeOneRoom);
    EXPECT_EQ(GameGlobals::LobbyPage, 3);
    EXPECT_EQ(Update(), "");
    ASSERT_TRUE(WaitSent(201, 102));
    const Bytes logon = Sent(201, 102)[0].payload;
    EXPECT_EQ(Bytes(logon.begin() + 4, logon.begin() + 8), (Bytes{10, 0, 7, 0}));  // the kind's version

    // A message naming a room of sub-kind 0 next: that room seats the player itself, whatever the
    // room before it did.
    data->AddGameServer(Entry(10, 8, 4, 0));
    NetEvents::RaiseRoomMessage(Message(10, 8, "x"));
    EXPECT_FALSE(GameGlobals::SubTypeOneRoom);
}

TEST_F(GameFlowPaths, ALogonEndAlreadySeatedGoesToTheTableUnlessItIsLoaded)
{
    struct Case
    {
        const char* name;
        int32_t kind;
        int32_t entryServerType;
        SceneController loaded;  // Lobby: no table loaded
        const char* scene;       // null: no scene load
    };
    const Case cases[] = {
        {"kind 301", 301, 2, SceneController::Lobby, GameFlowController::kTableScene301},
        {"kind 301 already loaded", 301, 2, SceneController::TableC, nullptr},
        {"kind 3001 in a match server", 3001, 4, SceneController::Lobby, GameFlowController::kMatchTableScene},
        {"the kind-333 table stops every kind", 10, 2, SceneController::TableD, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::fill(std::begin(bridges.screens.controllers), std::end(bridges.screens.controllers), false);
        bridges.screens.controllers[int(c.loaded)] = true;
        bridges.engine.levels.clear();
        data->Players->Clear();
        data->RoomUsers->Clear();
        GameGlobals::GameKind = c.kind;
        flow->EntryServerType = c.entryServerType;
        NetEvents::RaiseSelfPlayer(rt::New<GamePlayer>(ToRecord(OwnUser(5, 2))));
        NetEvents::RaiseSelfPlayer(rt::New<GamePlayer>(ToRecord(gs::BuildRoomUser(
            {.userId = 2001, .table = 5, .chair = 0, .status = 2, .name = ""}))));
        NetEvents::RaisePlayerInfo(data->Players->Find(1000));
        EXPECT_EQ(data->RoomUsers->OwnTable, 5);
        EXPECT_EQ(data->RoomUsers->OwnChair, 2);
        EXPECT_EQ(data->RoomUsers->ByUser->get_Count(), 2);
        EXPECT_EQ(bridges.engine.levels.size(), c.scene ? 1u : 0u);
        if (c.scene)
        {
            EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName.get()), c.scene);
        }
        EXPECT_EQ(NetSendQueue::get_Count(), 0);  // seated: no seat request
    }
}

TEST_F(GameFlowPaths, TheReliefOfferClaimsAndRefreshesTheScore)
{
    data->SelfUser->Score = 100;
    data->SelfUser->BankScore = 0;
    EXPECT_FALSE(flow->CheckEntryScore(1000));
    std::optional<gs::ConnectionId> plaza = server.WaitForConnection(server.PlazaPort(), 1);
    ASSERT_TRUE(plaza.has_value());
    id = *plaza;
    EXPECT_EQ(Update(), "");
    ASSERT_TRUE(WaitSent(120, 3));

    Deliver({{120, 4, gs::BuildLowProInfo(0, 3000, 1)}});
    EXPECT_EQ(Update(), "");
    ASSERT_EQ(bridges.screens.confirms.size(), 1u);
    EXPECT_NE(bridges.screens.confirms[0].message.find("1000"), std::string::npos);
    EXPECT_FALSE(NetEvents::OnLowProInfo);  // one answer per query

    bridges.screens.confirms[0].onOk();  // claim
    plaza = server.WaitForConnection(server.PlazaPort(), 2);
    ASSERT_TRUE(plaza.has_value());
    id = *plaza;
    EXPECT_EQ(Update(), "");
    ASSERT_TRUE(WaitSent(120, 1));

    Deliver({{120, 2, gs::BuildLowProReturn(0, 3000, 0, "")}});
    EXPECT_EQ(Update(), "");
    EXPECT_EQ(bridges.screens.boxes, (std::vector<std::string>{GameFlowController::kReliefClaimed}));
    plaza = server.WaitForConnection(server.PlazaPort(), 3);
    ASSERT_TRUE(plaza.has_value());
    id = *plaza;
    EXPECT_EQ(Update(), "");
    ASSERT_TRUE(WaitSent(110, 140));  // the score refresh
    EXPECT_FALSE(NetEvents::OnLowProReturn);
}

}  // namespace

namespace {

TEST_F(GameFlowPaths, OwnStatusesInMatchServersAndHeldStatusesByServerType)
{
    struct Case
    {
        const char* name;
        int32_t serverType;
        int32_t kind;
        bool matchTableLoaded;
        uint8_t code;
        uint16_t chair;
        const char* scene;  // null: no load
    };
    // The own user sits at table 5, chair 2 (in RoomUsers) before each status.
    const Case cases[] = {
        {"type 16, status 3", 16, 333, false, 3, 2, GameFlowController::kMatchTableScene},
        {"type 16, status 5, kind 10", 16, 10, false, 5, 2, GameFlowController::kTableScene10},
        {"type 4, same seat at the loaded match table", 4, 3001, true, 2, 2, nullptr},
        {"type 4, another seat reloads the match table", 4, 3001, true, 2, 1, GameFlowController::kMatchTableScene},
        {"type 4, status 1", 4, 3001, false, 1, 2, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::fill(std::begin(bridges.screens.controllers), std::end(bridges.screens.controllers), false);
        bridges.screens.controllers[int(SceneController::TableA)] = c.matchTableLoaded;
        bridges.engine.levels.clear();
        flow->PendingStatuses->Clear();
        data->Players->Clear();
        data->RoomUsers->Clear();
        NetEvents::RaiseSelfPlayer(rt::New<GamePlayer>(Status(1000, 5, 2, 2)));
        data->RoomUsers->Add(data->Players->Find(1000));
        GameGlobals::ServerType = c.serverType;
        flow->EntryServerType = c.serverType;
        GameGlobals::GameKind = c.kind;

        NetEvents::RaiseUserStatus(Status(1000, 5, c.chair, c.code));
        EXPECT_EQ(bridges.engine.levels.size(), c.scene ? 1u : 0u);
        if (c.scene)
        {
            EXPECT_EQ(rt::StringToUtf8(GameGlobals::NextSceneName.get()), c.scene);
            EXPECT_EQ(data->RoomUsers->OwnChair, c.chair);
        }
        // Held for a table that is not there yet, except statuses 0 and 1 in a type 4 server.
        const bool held = !c.matchTableLoaded && !(c.serverType == 4 && c.code <= 1);
        EXPECT_EQ(flow->PendingStatuses->get_Count(), held ? 1 : 0);
    }
}

// Statuses held back while no table is up reach the next table, but not the own user's earlier
// ones: an old stand-up would take him off the table he is just sitting down at.
TEST_F(GameFlowPaths, TakingASeatForgetsTheOwnStatusesHeldBackBeforeIt)
{
    std::fill(std::begin(bridges.screens.controllers), std::end(bridges.screens.controllers), false);
    flow->PendingStatuses->Clear();
    data->Players->Clear();
    data->RoomUsers->Clear();
    NetEvents::RaiseSelfPlayer(rt::New<GamePlayer>(Status(1000, 0xFFFF, 0xFFFF, 1)));
    NetEvents::RaiseSelfPlayer(rt::New<GamePlayer>(Status(2010, 0, 1, 2)));
    GameGlobals::ServerType = 2;
    flow->EntryServerType = 2;
    GameGlobals::GameKind = 10;

    NetEvents::RaiseUserStatus(Status(1000, 0, 0xFFFF, 1)); // stood up at the table he left
    NetEvents::RaiseUserStatus(Status(2010, 0, 1, 3));
    NetEvents::RaiseUserStatus(Status(1000, 0, 0, 2));      // seated at the next one
    std::vector<std::vector<uint32_t>> held;
    while (flow->PendingStatuses->get_Count() > 0)
    {
        rt::Ref<CMD_GR_UserStatus> s = flow->PendingStatuses->Dequeue();
        held.push_back({s->UserId, s->ChairId, s->Status});
    }
    EXPECT_EQ(held, (std::vector<std::vector<uint32_t>>{{2010, 1, 3}, {1000, 0, 2}}));
    EXPECT_EQ(bridges.engine.levels.size(), 1u) << "on to the table";
}

}  // namespace
