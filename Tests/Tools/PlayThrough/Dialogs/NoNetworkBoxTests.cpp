// A play-through of the real client with the shell reporting no network: the start-up scene's
// network manager (added by the services object's installer) is asked to connect, as the start-up
// checks do, and its no-internet report stands as a real message box under the UI root, drawn over
// the start-up screen as the reference capture shows it; a finger on the box's button closes it.
#include "Classes/Olvex/DeviceQueries.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// The text of the label at `path` under the box (other screens have children of the same names).
std::string BoxLabel(const char* path)
{
    rt::Ref<OlvexEngine::Transform> child = Box()->get_transform()->Find(rt::NewStringUtf8(path));
    if (!child)
        return "(none)";
    rt::Ref<UILabel> label = child->get_gameObject()->GetComponent<UILabel>();
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "(none)";
}

class NoNetworkBox : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetInterfaceListSource(&NoInterfaces, &FreeNothing);
        const RunResult& result = RunOnce([](ClientRun& run) {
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
            run.Then("read the box and the frame", [](ClientRun& r) {
                rt::Ref<OlvexEngine::GameObject> box = Box();
                s_Seen.boxText = BoxLabel(C::kBoxText);
                s_Seen.caption = BoxLabel((std::string(C::kBoxActionButton) + "/" + C::kCaptionChild).c_str());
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
// rounding. Only the band of rows the box covers is compared: the start slider above it rests at
// either end of its move, depending on when the scene's clock began.
TEST_F(NoNetworkBox, TheBoxMatchesItsReferenceCapture)
{
    constexpr int width = 320, height = 480;
    constexpr int firstRow = 150, endRow = 330; // the same rows counted from either edge
    ASSERT_EQ(s_Seen.frameWidth, width);
    ASSERT_EQ(s_Seen.frameHeight, height);
    if (const char* out = std::getenv("OLVEX_WRITE_DIALOG_CAPTURE"))
        toolkit_test::WriteScreenImage(out, s_Seen.frame, width, height);
    std::vector<uint8_t> reference;
    ASSERT_TRUE(toolkit_test::ReadScreenImage(OLVEX_TEST_FIXTURES "/PlayThrough/no_network_box.png", reference, width,
                                              height))
        << "no reference image";
    const auto band = [&](const std::vector<uint8_t>& image) {
        return std::vector<uint8_t>(image.begin() + size_t(firstRow) * width * 4,
                                    image.begin() + size_t(endRow) * width * 4);
    };
    EXPECT_LE(toolkit_test::WorstDifference(band(s_Seen.frame), band(reference)), 8);
}

TEST_F(NoNetworkBox, AFingerOnTheButtonClosesTheBox)
{
    EXPECT_TRUE(s_Seen.goneAfterTap);
}
} // namespace
} // namespace playthrough
