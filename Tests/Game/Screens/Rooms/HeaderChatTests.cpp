// The room header bar (its one late leave question, its part in the heartbeat gate), the room
// mode button, and the room chat (lines sent, kept local or dropped, the player list).
#include "Game/Screens/Rooms/RoomChat.h"
#include "Game/Screens/Rooms/RoomHeader.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Tests/Game/Screens/Rooms/RoomsTestSupport.h"

namespace screens_test
{
namespace
{
class HeaderChat : public RoomsWorld
{
protected:
    void TearDown() override
    {
        RoomHeaderBar::Instance = nullptr;
        GetSceneManager().loadedBundleSceneName.clear();
        GameUtil::Clock = nullptr;
        RoomsWorld::TearDown();
    }
    rt::Ref<RoomHeaderBar> Bar()
    {
        GO go = MakeChild("Header", m_Root);
        rt::Ref<RoomHeaderBar> bar = AddScript<RoomHeaderBar>(go);
        bar->countLabel = LabelChild("Count", go)->GetComponent<UILabel>();
        Frame();
        return bar;
    }
    rt::Ref<RoomChatPanel> Chat()
    {
        GO go = MakeChild("Chat", m_Root);
        rt::Ref<RoomChatPanel> chat = AddScript<RoomChatPanel>(go);
        chat->chatList = AddScript<UIScrollingTextList>(MakeChild("Lines", go));
        chat->playerList = AddScript<UIScrollingTextList>(MakeChild("Players", go));
        chat->input = AddScript<UIInput>(MakeChild("Input", go));
        chat->sendButton = ButtonChild("Send", go);
        Frame();
        return chat;
    }
    static int Lines(const rt::Ref<UIScrollingTextList>& list) { return list->paragraphs->count; }
    int Prompts() { return BoxSays(RoomHeaderBar::kTimeoutQuestion) ? 1 : 0; }
};

TEST_F(HeaderChat, TheLeaveQuestionComesOnceAfterSixtySecondsUnlessTheBarIsGone)
{
    rt::Ref<RoomHeaderBar> early = Bar();
    Frames(int(59.0 / kStep));
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(early->get_gameObject().get()));
    Frames(int(5.0 / kStep));
    EXPECT_EQ(Prompts(), 0);

    Seat(2000, 1, 0);
    Seat(2001, 1, 1);
    rt::Ref<RoomHeaderBar> bar = Bar();
    EXPECT_EQ(U(bar->countLabel->GetText()), "2");
    Frames(int(61.0 / kStep));
    EXPECT_EQ(Prompts(), 1);
    CloseBoxes();
    Frames(int(70.0 / kStep));
    EXPECT_EQ(Prompts(), 0) << "once per bar";
}

TEST_F(HeaderChat, ALiveBarKeepsTheHeartbeatGateOpen)
{
    EXPECT_FALSE(Screens().ControllerExists(SceneController::SecondScreen));
    rt::Ref<RoomHeaderBar> bar = Bar();
    EXPECT_TRUE(Screens().ControllerExists(SceneController::SecondScreen));
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(bar->get_gameObject().get()));
    EXPECT_FALSE(Screens().ControllerExists(SceneController::SecondScreen));
    EXPECT_FALSE(Screens().ControllerExists(SceneController::Lobby));
}

// The network manager's own repeating check on the test's clock, over a real connection: in a
// scene of the lobby's kind a live bar lets the heartbeat reach the loopback server; once the bar
// is gone (and no table list stands for the lobby) a minute and a half of silence sends nothing,
// while the same silence in a room scene, where the gate does not apply, does.
TEST_F(HeaderChat, ABarInALobbyLikeSceneLetsTheHeartbeatReachTheServerUntilItIsGone)
{
    GameUtil::Clock = [] { return int64_t(1'700'000'000'000LL) + int64_t(s_Now * 1000.0); };
    GetSceneManager().loadedBundleSceneName = ContentNames::kLobbyScene;
    ASSERT_EQ(Engine().LoadedLevelName(), ContentNames::kLobbyScene);
    // The manager's first check ran before the scene had its name, with no connection yet: its
    // heartbeat waits in the queue and is not this test's.
    NetSendQueue::Clear();
    ASSERT_TRUE(ConnectLoopback());  // the connect starts the minute of silence
    auto heartbeats = [&] {
        // Real time for the bytes of the frames just run to arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        size_t n = 0;
        for (const gs::ReceivedFrame& f : m_Server->Frames())
            n += f.main == NetManager::kHeartbeatMain && f.sub == NetManager::kHeartbeatSub ? 1 : 0;
        return n;
    };
    rt::Ref<RoomHeaderBar> bar = Bar();
    Frames(int(59.0 / kStep));
    EXPECT_EQ(heartbeats(), 0u) << "not before a minute of silence";
    Frames(int(36.0 / kStep));
    const size_t sent = heartbeats();
    EXPECT_GE(sent, 1u) << "the bar keeps the gate open";
    CloseBoxes();

    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(bar->get_gameObject().get()));
    ASSERT_FALSE(LobbyController::get_Instance());
    Frames(int(95.0 / kStep));
    EXPECT_EQ(heartbeats(), sent) << "no bar and no lobby: no heartbeat";

    GetSceneManager().loadedBundleSceneName = ContentNames::kRoomScene;
    Frames(int(31.0 / kStep));
    EXPECT_GT(heartbeats(), sent) << "the check still runs outside the lobby's scenes";
}

TEST_F(HeaderChat, ModeFourShowsItsViewAndContactsNoServer)
{
    GO go = MakeChild("Mode", m_Root);
    rt::Ref<RoomModeButton> button = AddScript<RoomModeButton>(go);
    button->mode = 4;
    Frame();
    Queued();
    Click(go);
    EXPECT_EQ(GameGlobals::ServerType, 4);
    EXPECT_EQ(GameGlobals::MainViewLevel, 4);
    EXPECT_TRUE(Queued().empty());
    EXPECT_FALSE(net->IsConnected());

    button->mode = 16;  // no category-16 room of game 3001 is known
    Click(go);
    EXPECT_TRUE(BoxSays(RoomModeButton::kNoRoom));
    EXPECT_TRUE(Queued().empty());
}

TEST_F(HeaderChat, LinesSentWhileDisconnectedStayLocal)
{
    rt::Ref<RoomChatPanel> chat = Chat();
    Queued();
    chat->input->set_value(S("hello"));
    Click(chat->sendButton);
    EXPECT_EQ(Lines(chat->chatList), 1);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(U(chat->input->get_value()), "");
    Click(chat->sendButton);  // empty: nothing
    EXPECT_EQ(Lines(chat->chatList), 1);
}

TEST_F(HeaderChat, ALineGoesOutAsItsTextAndTheHead)
{
    ASSERT_TRUE(ConnectLoopback());
    rt::Ref<RoomChatPanel> chat = Chat();
    chat->input->set_value(S(std::string(20, 'x').c_str()));
    Click(chat->sendButton);
    std::vector<gs::ReceivedFrame> sent = ServerSaw(202, 120);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].payload.size(), 34u);
    EXPECT_EQ(sent[0].payload[0], 20);
}

TEST_F(HeaderChat, ChatRecordsFromOthersOnlyAndThePlayerList)
{
    rt::Ref<RoomChatPanel> chat = Chat();
    Seat(1000, 1, 0);  // the own user
    Seat(2000, 1, 1);
    auto record = [](uint32_t user) {
        std::string b(142, '\0');
        b[0] = 2;
        b[6] = char(user & 0xFF), b[7] = char((user >> 8) & 0xFF);
        b[14] = 'h', b[15] = 'i';
        return Decode<CMD_GR_UserChat>(b);
    };
    NetEvents::RaiseUserChat(record(1000));
    EXPECT_EQ(Lines(chat->chatList), 0) << "the own line was shown when sent";
    NetEvents::RaiseUserChat(record(3000));
    EXPECT_EQ(Lines(chat->chatList), 0) << "an unknown sender";
    NetEvents::RaiseUserChat(record(2000));
    ASSERT_EQ(Lines(chat->chatList), 1);

    NetEvents::RaiseUserStatus(Status(2000, 1, 1, 1));
    EXPECT_EQ(Lines(chat->playerList), 0) << "status 1 leaves the list";
    NetEvents::RaiseUserStatus(Status(2000, 1, 1, 0));
    // The flow controller has applied the status to the directory first.
    EXPECT_EQ(Lines(chat->playerList), data->Players->get_Count());
    EXPECT_GT(Lines(chat->playerList), 0);
}
} // namespace
} // namespace screens_test
