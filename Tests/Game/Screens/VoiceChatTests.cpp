// The voice glue over the SDK stand-in on the test's clock: the room picked by room kind, the
// talk and stop calls, what a finished recording shows and sends, and which incoming messages are
// fetched and played. Listener results arrive only through the 0.05-s pump.
#include "Game/Net/GameGlobals.h"
#include "Game/Screens/Table/VoiceChat.h"
#include "Game/Screens/Table/VoiceControls.h"
#include "Platform/Kits/VoiceSdk.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"

namespace screens_test
{
namespace
{
class Voice : public ScreensWorld
{
protected:
    void SetUp() override
    {
        ScreensWorld::SetUp();
        VoiceSdk::Reset();
        VoiceChat::SetHooks({[this] { return voiceOn; }, [this](const std::string& t) { statuses.push_back(t); }});
    }
    void TearDown() override
    {
        VoiceChat::SetHooks({});
        GameGlobals::VoiceRoomKind = 1;
        VoiceSdk::Reset();
        ScreensWorld::TearDown();
    }
    rt::Ref<VoiceChat> Start()
    {
        rt::Ref<VoiceChat> chat = AddScript<VoiceChat>(MakeChild("Voice", m_Root));
        Frame();
        return chat;
    }
    // Enough frames for the pump to run at least once.
    void Pump() { Frames(3); }

    bool voiceOn = true;
    std::vector<std::string> statuses;
};

TEST_F(Voice, RoomFollowsRoomKind)
{
    struct Case
    {
        int32_t kind;
        int64_t room;
    } cases[] = {{1, 296638}, {2, 298926}, {0, 296642}, {3, 296642}, {-7, 296642}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        VoiceSdk::Reset();
        GameGlobals::VoiceRoomKind = c.kind;
        rt::Ref<VoiceChat> chat = Start();
        ASSERT_EQ(VoiceChat::get_Instance().get(), chat.get());
        ASSERT_EQ(VoiceSdk::CallCount("Room"), 1);
        EXPECT_EQ(VoiceSdk::Calls()[0].name, "Init");
        chat->EnterRoom();
        EXPECT_EQ(VoiceSdk::Calls().back().name, "EnterRoom");
        EXPECT_EQ(VoiceSdk::Calls().back().room, c.room);
    }
}

TEST_F(Voice, TalkPassesRoomAndLimitAndLoginCarriesNoSecret)
{
    rt::Ref<VoiceChat> chat = Start();
    chat->StartTalk();
    ASSERT_EQ(VoiceSdk::Calls().back().name, "StartTalk");
    EXPECT_EQ(VoiceSdk::Calls().back().value, 20000);
    EXPECT_EQ(VoiceSdk::Calls().back().room, 296638);
    EXPECT_EQ(VoiceSdk::Calls().back().text, "00");
    chat->Login(S("1000"));
    EXPECT_EQ(VoiceSdk::Calls().back().name, "Login");
    EXPECT_EQ(VoiceSdk::Calls().back().text, "1000");
    EXPECT_EQ(VoiceSdk::Calls().back().value, 0);
}

TEST_F(Voice, FinishedRecordingShowsAndSendsByFlagAndCode)
{
    struct Case
    {
        bool send;
        int32_t code;
        const char* status;
        int sent;
    } cases[] = {
        {true, 0, VoiceChat::kStatusSending, 1},
        {false, 0, VoiceChat::kStatusDropped, 0},
        {true, 5, VoiceChat::kStatusFailed, 0},
        {false, 5, VoiceChat::kStatusFailed, 0},
    };
    rt::Ref<VoiceChat> chat = Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.status);
        statuses.clear();
        const int before = VoiceSdk::CallCount("SendMessage");
        chat->StopTalk(c.send);
        EXPECT_EQ(VoiceSdk::Calls().back().name, "StopTalk");
        VoiceSdk::QueueStopTalk(c.code, VoiceSdk::Message{42, VoiceSdk::MessageType::Voice, "me"});
        EXPECT_TRUE(statuses.empty()) << "results wait for the pump";
        Pump();
        ASSERT_EQ(statuses.size(), 1u);
        EXPECT_EQ(statuses[0], c.status);
        EXPECT_EQ(VoiceSdk::CallCount("SendMessage") - before, c.sent);
    }
}

TEST_F(Voice, OnlyVoiceMessagesWhileVoiceIsOnAreFetchedAndPlayed)
{
    struct Case
    {
        const char* name;
        bool on;
        bool hooks;
        VoiceSdk::MessageType type;
        int fetched;
    } cases[] = {
        {"voice on", true, true, VoiceSdk::MessageType::Voice, 1},
        {"voice off", false, true, VoiceSdk::MessageType::Voice, 0},
        {"text message", true, true, VoiceSdk::MessageType::Text, 0},
        {"no voice switch", true, false, VoiceSdk::MessageType::Voice, 0},
    };
    Start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        voiceOn = c.on;
        if (!c.hooks)
            VoiceChat::SetHooks({});
        const int fetched = VoiceSdk::CallCount("DownloadMessage");
        const int played = VoiceSdk::CallCount("PlayMessage");
        VoiceSdk::QueueIncoming(VoiceSdk::Message{7, c.type, "alice"});
        Pump();
        EXPECT_EQ(VoiceSdk::CallCount("DownloadMessage") - fetched, c.fetched);
        if (c.fetched)
        {
            EXPECT_GE(Logged("alice"), 1);
            VoiceSdk::QueueDownloaded(0, VoiceSdk::Message{7, c.type, "alice"});
            Pump();
            EXPECT_EQ(VoiceSdk::CallCount("PlayMessage") - played, 1);
        }
    }
}

TEST_F(Voice, StatusWithoutTalkButtonAndCallsBeforeStartDoNothing)
{
    VoiceChat::SetHooks({});
    VoiceChat::ShowStatus("dropped");
    rt::Ref<VoiceChat> chat = AddScript<VoiceChat>(MakeChild("Voice", m_Root), false);
    chat->StartTalk();
    chat->EnterRoom();
    EXPECT_EQ(VoiceSdk::Calls().size(), 0u);
    rt::Ref<VoiceChat> started = Start();
    VoiceSdk::QueueLogin(VoiceSdk::Status::LoggedIn, "1000");
    Pump(); // no hook: the status goes nowhere, nothing fails
    EXPECT_EQ(VoiceSdk::CallCount("Init"), 1);
    VoiceChat::SetHooks({[] { return true; }, [this](const std::string& t) { statuses.push_back(t); }});
    VoiceSdk::QueueLogin(VoiceSdk::Status::LoggedIn, "1000");
    Pump();
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], std::string(VoiceChat::kLoginA1) + "1000" + VoiceChat::kLoginA2 + "LOGGED_IN");
}
TEST_F(Voice, TheGlueIsTheVoiceControlsTalkLinkWhileItExists)
{
    VoiceChat::SetHooks({});
    EXPECT_EQ(VoiceTalkLink::Installed(), nullptr);
    rt::Ref<VoiceChat> chat = Start();
    VoiceTalkLink* link = VoiceTalkLink::Installed();
    ASSERT_NE(link, nullptr);
    link->UseCurrentRoom();
    EXPECT_EQ(VoiceSdk::Calls().back().name, "EnterRoom");
    link->StartTalk();
    EXPECT_EQ(VoiceSdk::Calls().back().name, "StartTalk");
    EXPECT_FALSE(VoiceChat::VoiceIsOn()) << "no mute mark: the controls' hook reads voice as off";
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(chat->get_gameObject()));
    EXPECT_EQ(VoiceTalkLink::Installed(), nullptr) << "the link goes with its glue";
}
} // namespace
} // namespace screens_test
