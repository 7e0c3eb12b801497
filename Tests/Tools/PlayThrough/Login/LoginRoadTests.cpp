// The login road of the real client against the loopback servers: before the engine's first frame
// the screen shows the launch splash (the data's launch image filling it, the loading indicator
// over it), compared with the project's reference image; the start-up screen's bar fills
// as the services come up (the client address and the version check reach the web side), the
// login frame shows, a capture of it matches the project's reference image; then a finger taps
// the account box and the shell's keyboard types the account, the same for the password, and a tap
// on the login button sends one account logon with the password's digest (never the password); the
// server's acceptance takes the client to the loading scene with the account kept, and its bar
// grows until the lobby scene is loaded, whose capture shows nothing of the splash.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Game/Screens/Login/StartupCheckScreen.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Classes/Screen/SplashScreen.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/LoginScreens.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/WebSide.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;

constexpr const char* kAccount = "player";
constexpr const char* kPassword = "secret7";
// The digest of kPassword, worked out apart from the client (md5sum).
constexpr const char* kPasswordDigest = "fcfcda07b8fb7dff788af166b6a78f3e";

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    std::vector<int32_t> barWidths; // the bar's width each refresh until start-up finished
    int32_t finishedSteps = -1;
    bool addressAsked = false, versionAsked = false;
    std::string clientAddress = "(not read)";
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> frame;
    std::string typedAccount = "(not read)", typedPassword = "(not read)";
    std::string shownPassword = "(not read)";
    std::vector<gs::ReceivedFrame> logons;
    std::string sceneAfterLogon = "(not read)";
    std::string savedAccount = "(not read)";
    std::vector<int32_t> loadingBarWidths; // the loading bar's width each frame it was seen
    std::string sceneAfterLoading = "(not read)";
    int splashWidth = 0, splashHeight = 0;
    std::vector<uint8_t> splash;
    bool splashLeftInLobby = true;
    int lobbyWidth = 0, lobbyHeight = 0;
    std::vector<uint8_t> lobby;
};
Observed s_Seen;
int s_LobbyFrames = 0;

bool LoginExists(const rt::Ref<OlvexEngine::GameObject>& go)
{
    return OlvexEngine::Object::op_Implicit(go.get());
}

rt::Ref<UIInput> Field(const char* name)
{
    rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::Find(rt::NewStringUtf8(name));
    return LoginExists(go) ? go->GetComponent<UIInput>() : nullptr;
}

std::string FieldValue(const char* name)
{
    rt::Ref<UIInput> field = Field(name);
    rt::Ref<rt::String> value = field ? field->get_value() : nullptr;
    return value ? rt::StringToUtf8(value.get()) : std::string();
}

bool Asked(ClientRun& run, const char* path)
{
    for (const std::string& target : run.WebSide()->Targets())
        if (target.rfind(path, 0) == 0)
            return true;
    return false;
}

std::vector<gs::ReceivedFrame> AccountLogons(ClientRun& run)
{
    std::vector<gs::ReceivedFrame> logons;
    for (const gs::ReceivedFrame& frame : run.Server()->Frames())
        if (frame.main == 101 && frame.sub == 101)
            logons.push_back(frame);
    return logons;
}

std::string LogonText(const gs::Bytes& payload, size_t at, size_t size)
{
    std::string text;
    for (size_t i = at; i < at + size && i < payload.size() && payload[i] != 0; ++i)
        text += char(payload[i]);
    return text;
}

class LoginRoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            run.Then("the launch splash before the first frame", [](ClientRun& r) {
                s_Seen.splash = r.SplashFrame(&s_Seen.splashWidth, &s_Seen.splashHeight);
                return true;
            });
            run.Then("the start-up steps finish", [](ClientRun& r) {
                rt::Ref<StartupCheckScreen> screen = StartupCheckScreen::get_Instance();
                if (!screen || !screen->barWidget)
                    return false;
                const int32_t width = screen->barWidget->GetWidth();
                if (s_Seen.barWidths.empty() || s_Seen.barWidths.back() != width)
                    s_Seen.barWidths.push_back(width);
                s_Seen.finishedSteps = screen->finishedSteps;
                // Past the start slider's move, so the capture below is the same in every run.
                return screen->finishedSteps == StartupCheckScreen::kSteps && width >= kStartupBarWidth &&
                       Asked(r, gs::web::kVersionCheckPath) && r.Now() >= 3.0;
            }, 30.0);
            run.ThenWaitForObject(C::kAccountInput, 3.0);
            ThenStartSpriteAtRest(run);
            run.ThenCheckLayout("the login screen");
            run.Then("read the start-up's results and the frame", [](ClientRun& r) {
                s_Seen.addressAsked = Asked(r, gs::web::kAddressQueryPath);
                s_Seen.versionAsked = Asked(r, gs::web::kVersionCheckPath);
                if (rt::Ref<GameData> data = GameData::get_Instance(); data && data->get_SelfUser())
                    s_Seen.clientAddress = rt::StringToUtf8(data->get_SelfUser()->AddressText.get());
                s_Seen.frame = r.LastFrame(&s_Seen.frameWidth, &s_Seen.frameHeight);
                return !s_Seen.frame.empty();
            });
            run.ThenType(C::kAccountInput, kAccount);
            run.ThenType(C::kPasswordInput, kPassword);
            run.Then("the typed texts", [](ClientRun&) {
                s_Seen.typedAccount = FieldValue(C::kAccountInput);
                s_Seen.typedPassword = FieldValue(C::kPasswordInput);
                s_Seen.shownPassword = LabelText(C::kPasswordInput);
                return true;
            });
            run.ThenTap(C::kLoginButton);
            run.Then("the logon is accepted", [](ClientRun& r) {
                if (Engine().LoadedLevelName() != C::kLoadingScene)
                    return false;
                s_Seen.sceneAfterLogon = Engine().LoadedLevelName();
                s_Seen.logons = AccountLogons(r);
                rt::Ref<rt::String> saved = OlvexEngine::PlayerPrefs::GetString(
                    rt::NewStringUtf8(C::kPrefAccount), rt::NewStringUtf8(""));
                s_Seen.savedAccount = saved ? rt::StringToUtf8(saved.get()) : std::string();
                return true;
            }, 10.0);
            run.Then("the loading scene carries on to the lobby", [](ClientRun& r) {
                const std::string level = Engine().LoadedLevelName();
                rt::Ref<OlvexEngine::GameObject> bar = OlvexEngine::GameObject::Find(rt::NewStringUtf8(C::kLoadingBar));
                if (level == C::kLoadingScene && LoginExists(bar))
                    if (rt::Ref<UIWidgetBase> widget = bar->GetComponent<UIWidgetBase>())
                    {
                        s_Seen.loadingBarWidths.push_back(widget->GetWidth());
                        // The scene lasts a few frames: its screen is checked as first seen.
                        if (s_Seen.loadingBarWidths.size() == 1)
                            r.CheckLayout("the loading scene");
                    }
                s_Seen.sceneAfterLoading = level;
                return level == C::kLobbyScene;
            }, 15.0);
            run.Then("the lobby's first frames", [](ClientRun&) { return ++s_LobbyFrames >= 3; }, 5.0);
            run.Then("read the lobby's frame", [](ClientRun& r) {
                s_Seen.splashLeftInLobby = SplashScreen::Instance() != nullptr || ActivityIndicator::Instance() != nullptr;
                s_Seen.lobby = r.LastFrame(&s_Seen.lobbyWidth, &s_Seen.lobbyHeight);
                return !s_Seen.lobby.empty();
            });
        }, 90.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(LoginRoad, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

// The bar never shrinks and grows at most 10 units a refresh, from its start to the full width.
TEST_F(LoginRoad, TheStartupBarFillsStepByStepWhileTheServicesComeUp)
{
    EXPECT_EQ(s_Seen.finishedSteps, StartupCheckScreen::kSteps);
    ASSERT_GE(s_Seen.barWidths.size(), 10u) << "the bar grew over many refreshes";
    EXPECT_LT(s_Seen.barWidths.front(), kStartupBarWidth / 4);
    EXPECT_GE(s_Seen.barWidths.back(), kStartupBarWidth);
    for (size_t i = 1; i < s_Seen.barWidths.size(); ++i)
    {
        EXPECT_GT(s_Seen.barWidths[i], s_Seen.barWidths[i - 1]);
        EXPECT_LE(s_Seen.barWidths[i] - s_Seen.barWidths[i - 1], 10);
    }
}

TEST_F(LoginRoad, TheStartupAskedTheWebSideForTheAddressAndTheVersion)
{
    EXPECT_TRUE(s_Seen.addressAsked);
    EXPECT_TRUE(s_Seen.versionAsked);
    EXPECT_EQ(s_Seen.clientAddress, "127.0.0.1");
}

// The login frame over the start-up screen in its sprites and fonts, the whole screen: nothing
// but the login stands on it.
TEST_F(LoginRoad, TheLoginScreenMatchesItsReferenceCapture)
{
    constexpr int width = 1136, height = 640;
    ASSERT_EQ(s_Seen.frameWidth, width);
    ASSERT_EQ(s_Seen.frameHeight, height);
    const int worst = toolkit_test::DifferenceFromReference(s_Seen.frame, OLVEX_TEST_FIXTURES "/PlayThrough/login_screen.png",
                                                            "OLVEX_WRITE_LOGIN_CAPTURE", width, height);
    ASSERT_GE(worst, 0) << "no reference image";
    EXPECT_LE(worst, 8);
}

// The launch image (the title on the scenes' background, turned with the splash into the landscape
// screen) fills the screen, the gray loading indicator at its centre, before the engine drew anything.
TEST_F(LoginRoad, TheLaunchSplashFillsTheScreenBeforeTheFirstFrame)
{
    constexpr int width = 1136, height = 640;
    ASSERT_EQ(s_Seen.splashWidth, width) << "a splash frame was presented";
    ASSERT_EQ(s_Seen.splashHeight, height);
    const int worst = toolkit_test::DifferenceFromReference(s_Seen.splash, OLVEX_TEST_FIXTURES "/PlayThrough/launch_splash.png",
                                                            "OLVEX_WRITE_SPLASH_CAPTURE", width, height);
    ASSERT_GE(worst, 0) << "no reference image";
    EXPECT_LE(worst, 8);
}

// In the lobby the splash and its indicator are gone, and the lobby's capture is not the splash:
// most of its pixels differ from the splash frame's.
TEST_F(LoginRoad, TheLobbysCaptureShowsNothingOfTheSplash)
{
    EXPECT_FALSE(s_Seen.splashLeftInLobby);
    ASSERT_EQ(s_Seen.lobby.size(), s_Seen.splash.size());
    size_t same = 0;
    for (size_t i = 0; i + 3 < s_Seen.lobby.size(); i += 4)
        same += std::abs(s_Seen.lobby[i] - s_Seen.splash[i]) <= 8 && std::abs(s_Seen.lobby[i + 1] - s_Seen.splash[i + 1]) <= 8 &&
                std::abs(s_Seen.lobby[i + 2] - s_Seen.splash[i + 2]) <= 8;
    EXPECT_LT(same, s_Seen.lobby.size() / 4 / 2) << "pixels of the lobby equal to the splash's";
}

TEST_F(LoginRoad, TheShellsKeyboardTypesIntoTheTappedBoxesAndThePasswordShowsMasked)
{
    EXPECT_EQ(s_Seen.typedAccount, kAccount);
    EXPECT_EQ(s_Seen.typedPassword, kPassword);
    EXPECT_EQ(s_Seen.shownPassword.find(kPassword), std::string::npos) << s_Seen.shownPassword;
}

TEST_F(LoginRoad, OneAccountLogonCarriesTheAccountAndTheDigestNeverThePassword)
{
    ASSERT_EQ(s_Seen.logons.size(), 1u);
    const gs::Bytes& payload = s_Seen.logons[0].payload;
    EXPECT_EQ(LogonText(payload, 4, 32), kAccount);
    EXPECT_EQ(LogonText(payload, 36, 33), kPasswordDigest);
    EXPECT_TRUE(s_Seen.logons[0].problems.empty());
    const std::string bytes(payload.begin(), payload.end());
    EXPECT_EQ(bytes.find(kPassword), std::string::npos);
    EXPECT_EQ(s_Seen.log.find(kPassword), std::string::npos) << "no log line carries the password";
    EXPECT_EQ(s_Seen.log.find(kPasswordDigest), std::string::npos) << "nor its digest";
}

TEST_F(LoginRoad, TheAcceptedLogonGoesThroughTheLoadingSceneIntoTheLobbyWithTheAccountKept)
{
    EXPECT_EQ(s_Seen.sceneAfterLogon, C::kLoadingScene);
    EXPECT_EQ(s_Seen.savedAccount, kAccount);
    ASSERT_FALSE(s_Seen.loadingBarWidths.empty()) << "the loading bar was seen";
    for (int32_t width : s_Seen.loadingBarWidths)
        EXPECT_LE(width, 300);
    EXPECT_EQ(s_Seen.sceneAfterLoading, C::kLobbyScene);
}
} // namespace
} // namespace playthrough
