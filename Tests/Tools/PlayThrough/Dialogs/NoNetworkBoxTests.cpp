// A play-through of the real client with the shell reporting no network: the start-up scene's
// network manager (added by the services object's installer) is asked to connect, as the start-up
// checks do, and its no-internet report stands as a real message box under the UI root, drawn over
// the start-up screen as the reference capture shows it; a finger on the box's button closes it.
// Then the other pieces of the panel manager in the same scene: a notice, a confirm box cancelled
// and an info box closed by finger, and the waiting indicator's timeout box.
#include "Classes/Olvex/System/DeviceQueries.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

// The shell's interface list: only the loopback interface, so the device counts as offline.
int NoInterfaces(ifaddrs** list)
{
    *list = nullptr;
    return 0;
}
void FreeNothing(ifaddrs*) {}

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    bool managerAdded = false;
    bool deviceCollected = false;
    std::string boxText = "(not read)";
    std::string caption = "(not read)";
    bool boxUnderRoot = false;
    int boxesShown = 0;
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> frame;
    bool goneAfterTap = false;
    std::string notice = "(not read)";
    bool confirmClosedByCancel = false;
    std::vector<std::string> infoLines;
    bool infoClosedByClose = false;
    std::string timeoutText = "(not read)";
};
Observed s_Seen;

bool Exists(const rt::Ref<OlvexEngine::GameObject>& go)
{
    return OlvexEngine::Object::op_Implicit(go.get());
}

rt::Ref<OlvexEngine::GameObject> Box()
{
    return OlvexEngine::GameObject::Find(rt::NewStringUtf8(C::InstanceName(C::kMessageBoxName)));
}

rt::Ref<OlvexEngine::GameObject> Named(const std::string& name)
{
    return OlvexEngine::GameObject::Find(rt::NewStringUtf8(name));
}

// The text of the label at `path` under `root` (other screens have children of the same names).
std::string LabelUnder(const rt::Ref<OlvexEngine::GameObject>& root, const std::string& path)
{
    if (!Exists(root))
        return "(no object)";
    rt::Ref<OlvexEngine::Transform> child = root->get_transform()->Find(rt::NewStringUtf8(path));
    if (!child)
        return "(none)";
    rt::Ref<UILabel> label = child->get_gameObject()->GetComponent<UILabel>();
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "(none)";
}

std::string BoxLabel(const std::string& path)
{
    return LabelUnder(Box(), path);
}

// Waits until no object of that name is left.
Step Gone(const std::string& name)
{
    return [name](ClientRun&) { return !Exists(Named(name)); };
}

class NoNetworkBox : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetInterfaceListSource(&NoInterfaces, &FreeNothing);
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            run.ThenWaitForObject(C::kLoginButton, 10.0);
            run.Then("the services' network manager", [](ClientRun&) {
                rt::Ref<NetManager> net = NetManager::get_Instance();
                s_Seen.managerAdded = Exists(net ? net->get_gameObject() : nullptr);
                s_Seen.deviceCollected = static_cast<bool>(DeviceInfo::GetDeviceId());
                return s_Seen.managerAdded;
            });
            run.Then("connect as the start-up checks do", [](ClientRun&) {
                NetManager::get_Instance()->ConnectDefault();
                return true;
            });
            run.ThenWaitForObject(C::InstanceName(C::kMessageBoxName), 3.0);
            // A few frames on: the box has started (and drawn) by then.
            run.Then("settle", [](ClientRun& r) { return r.Now() >= 2.0; }, 5.0);
            run.ThenCheckLayout("the no-network box");
            run.Then("read the box and the frame", [](ClientRun& r) {
                rt::Ref<OlvexEngine::GameObject> box = Box();
                s_Seen.boxText = BoxLabel(C::kBoxText);
                s_Seen.caption = BoxLabel(std::string(C::kBoxActionButton) + "/" + C::kCaptionChild);
                rt::Ref<OlvexEngine::Transform> parent = box->get_transform()->get_parent();
                s_Seen.boxUnderRoot = parent && rt::StringToUtf8(parent->get_gameObject()->get_name().get()) == C::kUIRoot;
                rt::Ref<rt::ArrayBase> all =
                    OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<MessageBoxPanel>());
                s_Seen.boxesShown = all ? all->Length() : 0;
                s_Seen.frame = r.LastFrame(&s_Seen.frameWidth, &s_Seen.frameHeight);
                return !s_Seen.frame.empty();
            });
            run.ThenTap(C::kBoxActionButton);
            run.Then("the box closes", [](ClientRun&) { return !Exists(Box()); }, 3.0);
            run.Then("closed", [](ClientRun&) {
                s_Seen.goneAfterTap = true;
                return true;
            });
            // The rest of the panel manager's pieces in the writer's scene: a notice on the strip, a
            // confirm box that its cancel button closes, an info box that its close button closes,
            // and the waiting indicator's timeout box.
            run.Then("queue a notice", [](ClientRun&) {
                Screens().QueueNotice("Welcome back");
                return true;
            });
            const std::string noticeText = std::string(C::kNoticeSprite) + "/" + C::kNoticeLabel;
            run.Then("the notice shows", [noticeText](ClientRun&) {
                s_Seen.notice = LabelUnder(Named(C::kNoticeStrip), noticeText);
                return s_Seen.notice == "Welcome back";
            });
            run.ThenCheckLayout("the notice strip");
            run.Then("ask a question", [](ClientRun&) {
                Screens().ShowConfirmBox("", "Leave the table?", [] {}, {});
                return true;
            });
            run.ThenWaitForObject(C::InstanceName(C::kConfirmBoxName), 3.0);
            run.ThenCheckLayout("the confirm box");
            run.ThenTap(C::kBoxCancelButton);
            run.Then("the confirm box closes", Gone(C::InstanceName(C::kConfirmBoxName)), 3.0);
            run.Then("cancelled", [](ClientRun&) {
                s_Seen.confirmClosedByCancel = true;
                PanelManager::get_Instance()->ShowInfoBox(rt::NewStringUtf8("Room 3"), rt::NewStringUtf8("Table 12"),
                                                          rt::NewStringUtf8("Seat 2"), rt::NewStringUtf8("Base 100"),
                                                          nullptr);
                return true;
            });
            run.ThenWaitForObject(C::InstanceName(C::kInfoBoxName), 3.0);
            run.Then("read the info box", [](ClientRun&) {
                rt::Ref<OlvexEngine::GameObject> box = Named(C::InstanceName(C::kInfoBoxName));
                for (int line = 1; line <= 4; ++line)
                    s_Seen.infoLines.push_back(LabelUnder(box, C::kInfoLinePrefix + std::to_string(line)));
                return true;
            });
            run.ThenCheckLayout("the info box");
            run.ThenTap(C::kBoxCloseButton);
            run.Then("the info box closes", Gone(C::InstanceName(C::kInfoBoxName)), 3.0);
            run.Then("wait for an answer that never comes", [](ClientRun&) {
                s_Seen.infoClosedByClose = true;
                PanelManager::get_Instance()->ShowWaitingIndicator(1);
                return true;
            });
            run.ThenWaitForObject(C::InstanceName(C::kWaitingIndicatorName), 1.0);
            run.ThenCheckLayout("the waiting indicator");
            run.Then("the timeout box", [](ClientRun&) {
                if (Exists(Named(C::InstanceName(C::kWaitingIndicatorName))) || !Exists(Box()))
                    return false;
                s_Seen.timeoutText = BoxLabel(C::kBoxText);
                return true;
            }, 30.0); // the run's seconds are frames, which can come faster than the game's seconds
            run.ThenCheckLayout("the timeout box");
        }, 60.0);
        SetInterfaceListSource(nullptr, nullptr);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(NoNetworkBox, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(NoNetworkBox, TheServicesObjectCarriesTheNetworkManagerAndTheDeviceWasCollected)
{
    EXPECT_TRUE(s_Seen.managerAdded);
    EXPECT_TRUE(s_Seen.deviceCollected);
}

TEST_F(NoNetworkBox, TheNoInternetReportIsOneRealMessageBoxUnderTheUiRoot)
{
    EXPECT_EQ(s_Seen.boxText, NetManager::kNoInternetText);
    EXPECT_EQ(s_Seen.caption, NetManager::kButtonCaption);
    EXPECT_TRUE(s_Seen.boxUnderRoot);
    EXPECT_EQ(s_Seen.boxesShown, 1);
}

// The box over the start-up screen: its frame, text and button in their sprites and fonts. A box
// drawn without its sprites or glyphs differs from the reference by far more than the device's
// rounding; the screen behind it (the login frame's title among it) is compared too, in the
// player's language. Only the rows of the die in the bottom right corner are left out: it rolls on
// the scene's clock and rests on a pip that depends on when the clock began.
TEST_F(NoNetworkBox, TheBoxMatchesItsReferenceCapture)
{
    constexpr int width = 1136, height = 640;
    constexpr int firstRow = 60, endRow = height; // frames keep their bottom row first: the die's rows are below 60
    ASSERT_EQ(s_Seen.frameWidth, width);
    ASSERT_EQ(s_Seen.frameHeight, height);
    const int worst = toolkit_test::DifferenceFromReference(s_Seen.frame, OLVEX_TEST_FIXTURES "/PlayThrough/no_network_box.png",
                                                            "OLVEX_WRITE_DIALOG_CAPTURE", width, height, firstRow, endRow);
    ASSERT_GE(worst, 0) << "no reference image";
    EXPECT_LE(worst, 8);
}

TEST_F(NoNetworkBox, AFingerOnTheButtonClosesTheBox)
{
    EXPECT_TRUE(s_Seen.goneAfterTap);
}

TEST_F(NoNetworkBox, TheSceneShowsNoticesQuestionsInformationAndTheWaitingTimeout)
{
    EXPECT_EQ(s_Seen.notice, "Welcome back");
    EXPECT_TRUE(s_Seen.confirmClosedByCancel);
    EXPECT_EQ(s_Seen.infoLines, (std::vector<std::string>{"Room 3", "Table 12", "Seat 2", "Base 100"}));
    EXPECT_TRUE(s_Seen.infoClosedByClose);
    EXPECT_EQ(s_Seen.timeoutText, PanelManager::kTimeoutText);
}
} // namespace
} // namespace playthrough
