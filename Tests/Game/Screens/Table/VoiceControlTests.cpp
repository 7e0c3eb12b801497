// The voice controls over a recording link: the mark and texts of the stored setting, the talk
// button held and released on it or elsewhere, a touch that begins elsewhere, the mute switch and
// the panel opened by the indicator.
#include "Game/Screens/Table/VoiceControls.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Tests/Game/Screens/Table/TableWidgetSupport.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"

namespace table_widgets_test
{
namespace
{
namespace C = ContentNames;

// The touch state that the two fake natives below report. TouchFrame fills it for a single frame
// and empties it again, so a frame run in any other way sees no touch.
struct FakeTouches
{
    int32_t count = 0;
    int32_t phase = 0;
};
FakeTouches& Touches()
{
    static FakeTouches touches;
    return touches;
}
int32_t FakeTouchCount()
{
    return Touches().count;
}
// The index is ignored because the tests never hold more than one touch. Only the phase is filled
// in and the rest stays zero; what the finger is over comes from UICamera::hoverTarget, not from a
// position.
OlvexEngine::Touch FakeTouch(int32_t)
{
    OlvexEngine::Touch touch{};
    touch.m_Phase = Touches().phase;
    return touch;
}

// Notes the calls in the order they arrive, so a test can compare the whole sequence at once.
// StopTalk is told apart by its argument: true becomes "send", false becomes "discard".
class RecordingLink : public VoiceTalkLink
{
public:
    void UseCurrentRoom() override { calls.push_back("join"); }
    void StartTalk() override { calls.push_back("start"); }
    void StopTalk(bool send) override { calls.push_back(send ? "send" : "discard"); }
    std::vector<std::string> calls;
};

class Voice : public TableWidgetWorld
{
protected:
    // The base set-up runs first, then the touch natives are pointed at the fakes. Erasing the
    // mute key makes each test start as if the setting had never been stored.
    void SetUp() override
    {
        TableWidgetWorld::SetUp();
        RegisterInternalCall(application_calls::TouchCount, &FakeTouchCount);
        RegisterInternalCall(application_calls::GetTouch, &FakeTouch);
        Touches() = {};
        toolkit_test::Prefs().erase(C::kPrefVoiceMuted);
        VoiceTalkLink::Installed() = &link;
        VoiceMuteIndicator::Instance = nullptr;
        UICamera::hoverTarget = nullptr;
    }
    void TearDown() override
    {
        // The link is a member of this fixture, so the installed pointer has to be cleared before
        // the fixture is destroyed, or it would dangle.
        VoiceTalkLink::Installed() = nullptr;
        VoiceMuteIndicator::Instance = nullptr;
        VoiceTalkPanel::Instance = nullptr;
        UICamera::hoverTarget = nullptr;
        toolkit_test::Prefs().erase(C::kPrefVoiceMuted);
        TableWidgetWorld::TearDown();
    }
    // The mark is wired before the frame runs, so the indicator has it from its first frame on. A
    // test that wants a stored setting writes it before calling this.
    rt::Ref<VoiceMuteIndicator> Indicator()
    {
        GO go = MakeChild("VoiceIndicator", m_Root);
        rt::Ref<VoiceMuteIndicator> indicator = AddScript<VoiceMuteIndicator>(go);
        indicator->mutedMark = MakeChild("Muted", go);
        Frame();
        return indicator;
    }
    rt::Ref<VoiceTalkPanel> Panel()
    {
        GO go = MakeChild("VoicePanel", m_Root);
        rt::Ref<VoiceTalkPanel> panel = AddScript<VoiceTalkPanel>(go);
        panel->talkButton = MakeChild("Talk", go);
        panel->closeButton = MakeChild("Close", go);
        panel->muteButton = MakeChild("Mute", go);
        panel->statusLabel = AddScript<UILabel>(MakeChild("Status", go));
        panel->muteButtonLabel = AddScript<UILabel>(MakeChild("Label", panel->muteButton));
        Frame();
        return panel;
    }
    // One frame with touch 0 in that phase over that object.
    void TouchFrame(int32_t phase, const GO& over)
    {
        // The touch must be in place before the frame that reads it. The hover target is not put
        // back afterwards: it stays until the next TouchFrame or TearDown.
        Touches() = {1, phase};
        UICamera::hoverTarget = over;
        Frame();
        Touches() = {};
    }

    RecordingLink link;
};

TEST_F(Voice, TheStoredSettingDecidesTheMarkTheTextsAndTheRoomJoin)
{
    // The nullptr case has to come first: SetUp erased the key, and nothing erases it between
    // passes.
    for (const char* stored : {static_cast<const char*>(nullptr), "0", "1"})
    {
        SCOPED_TRACE(stored ? stored : "fresh");
        link.calls.clear();
        if (stored)
            toolkit_test::Prefs()[C::kPrefVoiceMuted] = stored;
        // Only "1" means muted; a missing key and "0" both leave the voice on.
        const bool off = stored && std::string(stored) == "1";
        rt::Ref<VoiceMuteIndicator> indicator = Indicator();
        rt::Ref<VoiceTalkPanel> panel = Panel();
        EXPECT_EQ(indicator->mutedMark->get_activeSelf(), off);
        // Building both widgets must give exactly one "join" when the voice is on and none when it
        // is off.
        EXPECT_EQ(link.calls, off ? std::vector<std::string>{} : std::vector<std::string>{"join"});
        EXPECT_EQ(U(panel->statusLabel->GetText()), off ? VoiceTalkPanel::kStatusOff : VoiceTalkPanel::kStatusOn);
        EXPECT_EQ(U(panel->muteButtonLabel->GetText()), off ? VoiceTalkPanel::kMuteOffText : VoiceTalkPanel::kMuteOnText);
    }
}

TEST_F(Voice, TheTalkButtonRecordsWhileHeldAndSendsOnlyWhenReleasedOnIt)
{
    Indicator();
    rt::Ref<VoiceTalkPanel> panel = Panel();
    GO elsewhere = MakeChild("Elsewhere", m_Root);
    const struct
    {
        const char* what;
        bool beginOnButton;
        bool endOnButton;
        // The full list of calls expected from the three touch frames. An empty list means that
        // talking neither started nor stopped, even though that touch ends on the button.
        std::vector<std::string> calls;
    } cases[] = {
        {"press and release on the button", true, true, {"start", "send"}},
        {"press on it, slide off and release", true, false, {"start", "discard"}},
        {"press outside", false, true, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Drops the "join" from building the widgets and the calls of the case before.
        link.calls.clear();
        TouchFrame(VoiceTalkPanel::kTouchBegan, c.beginOnButton ? panel->talkButton : elsewhere);
        if (c.beginOnButton)
        {
            EXPECT_TRUE(panel->talking);
            EXPECT_EQ(U(panel->statusLabel->GetText()), VoiceTalkPanel::kStatusRecording);
        }
        TouchFrame(1, elsewhere); // moved: nothing happens
        // The middle frame is off the button in every case, so the first case shows that only the
        // place of release decides: back on the button gives "send", elsewhere gives "discard".
        TouchFrame(VoiceTalkPanel::kTouchEnded, c.endOnButton ? panel->talkButton : elsewhere);
        EXPECT_FALSE(panel->talking);
        EXPECT_EQ(link.calls, c.calls);
    }
}

TEST_F(Voice, MutingStoresTheSettingSilencesTheTalkButtonAndUpdatesTheIndicator)
{
    rt::Ref<VoiceMuteIndicator> indicator = Indicator();
    rt::Ref<VoiceTalkPanel> panel = Panel();
    link.calls.clear();
    Click(panel->muteButton);
    EXPECT_EQ(toolkit_test::Prefs()[C::kPrefVoiceMuted], "1");
    EXPECT_TRUE(indicator->mutedMark->get_activeSelf());
    EXPECT_FALSE(indicator->voiceOn);
    EXPECT_EQ(U(panel->statusLabel->GetText()), VoiceTalkPanel::kStatusOff);
    TouchFrame(VoiceTalkPanel::kTouchBegan, panel->talkButton);
    EXPECT_FALSE(panel->talking) << "voice off: the button does nothing";
    // The list was cleared before the mute click, so this covers both steps: neither muting nor
    // the press reached the link.
    EXPECT_TRUE(link.calls.empty());

    Click(panel->muteButton);
    EXPECT_EQ(toolkit_test::Prefs()[C::kPrefVoiceMuted], "0");
    EXPECT_FALSE(indicator->mutedMark->get_activeSelf());
    EXPECT_EQ(U(panel->muteButtonLabel->GetText()), VoiceTalkPanel::kMuteOnText);

    // Without an indicator the switch still stores the setting, then fails.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(indicator->get_gameObject().get()));
    EXPECT_EQ(RaisedBy([&] { panel->OnMuteToggle(nullptr); }).type, "System.NullReferenceException");
    // The setting stood at "0" before this toggle, so finding "1" proves that it was written
    // before the exception was raised.
    EXPECT_EQ(toolkit_test::Prefs()[C::kPrefVoiceMuted], "1");
}

TEST_F(Voice, TheIndicatorOpensTheVoicePanel)
{
    // The manager and the prefab must exist before the click, since the panel is opened from them.
    AddManager();
    Prefab(C::kVoicePanelPrefab, "VoicePanel");
    rt::Ref<VoiceMuteIndicator> indicator = Indicator();
    Click(indicator->get_gameObject());
    Frame();
    EXPECT_TRUE(Find(C::InstanceName("VoicePanel"))) << "opened through the panel manager";
}
} // namespace
} // namespace table_widgets_test
