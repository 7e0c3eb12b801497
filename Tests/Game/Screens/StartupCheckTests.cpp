// The start-up screen on the test's clock: steps in order with the bar trailing the finished share,
// a missing service holding every later step, the address wait of step 5, the version check of
// step 7, and the failure panel after 60 s that names the waiting step and quits.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/Screens/Login/StartupCheckScreen.h"
#include "Platform/Ravlet/Register.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"

// Ten distinct components stand for the start-up services (step 7 waits for none).
#define OLVEX_STARTUP_STAND_IN(N)                                                                      \
    class StartupStandIn##N : public OlvexEngine::ScriptBehaviour                                      \
    {                                                                                                  \
        OLX_CLASS(StartupStandIn##N, OlvexEngine::ScriptBehaviour)                                     \
    };
OLVEX_STARTUP_STAND_IN(1)
OLVEX_STARTUP_STAND_IN(2)
OLVEX_STARTUP_STAND_IN(3)
OLVEX_STARTUP_STAND_IN(4)
OLVEX_STARTUP_STAND_IN(5)
OLVEX_STARTUP_STAND_IN(6)
OLVEX_STARTUP_STAND_IN(8)
OLVEX_STARTUP_STAND_IN(9)
OLVEX_STARTUP_STAND_IN(10)
#undef OLVEX_STARTUP_STAND_IN
OLX_DEFINE_CLASS(StartupStandIn1, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(StartupStandIn2, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(StartupStandIn3, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(StartupStandIn4, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(StartupStandIn5, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(StartupStandIn6, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(StartupStandIn8, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(StartupStandIn9, "", "Assembly - Game.dll");
OLX_DEFINE_CLASS(StartupStandIn10, "", "Assembly - Game.dll");

namespace screens_test
{
namespace
{
// Kept at file level because the quit stub is a plain function with no fixture to write to. SetUp
// zeroes it, so quits counted in one test don't leak into the next.
int s_StartupQuits = 0;
// Takes the place of the application's quit call, so a click on the panel's button is counted and
// the test process keeps running.
void CountStartupQuit()
{
    ++s_StartupQuits;
}

// Holds the scene objects the screen is wired to. The Instance pointers and the service table are
// static and outlive a test, so both SetUp and TearDown reset them.
class StartupCheck : public ScreensWorld
{
protected:
    StartupCheckScreen::ServiceType saved[StartupCheckScreen::kSteps];
    GO services, bar, status, content;
    rt::Ref<StartupCheckScreen> screen;
    rt::Ref<GameData> data;

    void SetUp() override
    {
        ScreensWorld::SetUp();
        RegisterInternalCall(application_calls::Quit, &CountStartupQuit);
        s_StartupQuits = 0;
        std::copy(std::begin(StartupCheckScreen::StepServices), std::end(StartupCheckScreen::StepServices), saved);
        // Entry i belongs to step i + 1. The null at index 6 is step 7 and keeps the rest lined
        // up: StartupStandIn8 must land at index 7.
        const StartupCheckScreen::ServiceType standIns[StartupCheckScreen::kSteps] = {
            &OlvexEngine::TypeOf<StartupStandIn1>, &OlvexEngine::TypeOf<StartupStandIn2>,
            &OlvexEngine::TypeOf<StartupStandIn3>, &OlvexEngine::TypeOf<StartupStandIn4>,
            &OlvexEngine::TypeOf<StartupStandIn5>, &OlvexEngine::TypeOf<StartupStandIn6>,
            nullptr,                               &OlvexEngine::TypeOf<StartupStandIn8>,
            &OlvexEngine::TypeOf<StartupStandIn9>, &OlvexEngine::TypeOf<StartupStandIn10>};
        std::copy(std::begin(standIns), std::end(standIns), StartupCheckScreen::StepServices);
        StartupCheckScreen::Instance = nullptr;
        StartupFailurePanel::Instance = nullptr;
        LoginPanel::Instance = nullptr;
        GameData::Instance = nullptr;
        AddManager();

        // The failure panel is registered as a prefab with its button and label already wired. The
        // timeout test looks for the copy of it, under the name StartupFailure(Clone).
        GO failure = Prefab(ContentNames::kStartupFailurePrefab, "StartupFailure");
        rt::Ref<StartupFailurePanel> panel = AddScript<StartupFailurePanel>(failure);
        panel->quitButton = ButtonChild("Quit", failure);
        panel->stepLabelObject = LabelChild("Step", failure);

        services = MakeObject("Services");
        bar = MakeChild("Bar", m_Root);
        // The bar starts at nothing, so a width read later is growth made by the screen.
        AddScript<UIAtlasSprite>(bar)->widthValue = 0;
        status = LabelChild("Status", m_Root);
        content = MakeChild("Content", m_Root);
        // Hidden first, so the active check in the three-step test proves that the screen turned
        // it on.
        content->SetActive(false);
    }
    void TearDown() override
    {
        std::copy(std::begin(saved), std::end(saved), StartupCheckScreen::StepServices);
        StartupCheckScreen::Instance = nullptr;
        StartupFailurePanel::Instance = nullptr;
        LoginPanel::Instance = nullptr;
        GameData::Instance = nullptr;
        ScreensWorld::TearDown();
    }
    // The object references are set between adding the script and the first frame, because the
    // script starts in that frame and needs them from then on. That frame counts on top of those a
    // test runs itself.
    void StartScreen()
    {
        GO go = MakeChild("StartupScreen", m_Root);
        screen = AddScript<StartupCheckScreen>(go);
        screen->servicesObject = services;
        screen->barObject = bar;
        screen->statusLabelObject = status;
        screen->contentObject = content;
        Frame();
    }
    // The game data with its own user, as step 5 reads it.
    void AddGameData(const char* address)
    {
        data = AddScript<GameData>(MakeObject("GameData"));
        Frame();  // started: its own user made
        // Both checks stand before the write because it goes through SelfUser, which exists only
        // after the script has started.
        ASSERT_TRUE(GameData::get_Instance());
        ASSERT_TRUE(data->SelfUser);
        data->SelfUser->AddressText = S(address);
    }
    void AddServices(std::initializer_list<ScriptClass> classes)
    {
        // Classes are passed as run-time values, so a test can leave one out and thereby choose
        // the step that is held.
        for (ScriptClass klass : classes)
            AddScriptInstance(services, klass, true);
    }
    std::string Status() { return U(status->GetComponent<UILabel>()->GetText()); }
    int32_t BarWidth() { return bar->GetComponent<UIWidgetBase>()->GetWidth(); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
};

TEST_F(StartupCheck, ThreeStepsGrowTheBarToOneStepPastTheirShare)
{
    // Step 4's service is left out, which parks the screen with exactly three steps finished.
    AddServices({rt::ClassOf<StartupStandIn1>(), rt::ClassOf<StartupStandIn2>(), rt::ClassOf<StartupStandIn3>()});
    StartScreen();
    EXPECT_TRUE(content->get_activeSelf());
    Frames(30);
    EXPECT_EQ(screen->finishedSteps, 3);
    // Ten steps share a full width of 300, so one is worth 30 and three give 3 * 30 = 90.
    EXPECT_EQ(screen->targetWidth, 90);
    EXPECT_EQ(BarWidth(), 100) << "it grows while at most the target, so it stops one step past";
    // The text tables count from 0, so entry 3 belongs to step 4, the one now waited for.
    EXPECT_EQ(Status(), StartupCheckScreen::kStatusTexts[3]);
    EXPECT_EQ(U(screen->currentStepText), StartupCheckScreen::kStepTexts[3]);
}

TEST_F(StartupCheck, AMissingServiceHoldsEveryLaterStep)
{
    // StartupStandIn2 is the one left out. The address is filled in below, so step 5 has no wait
    // of its own that could hide the cause.
    AddServices({rt::ClassOf<StartupStandIn1>(), rt::ClassOf<StartupStandIn3>(), rt::ClassOf<StartupStandIn4>(),
                 rt::ClassOf<StartupStandIn5>(), rt::ClassOf<StartupStandIn6>(), rt::ClassOf<StartupStandIn8>(),
                 rt::ClassOf<StartupStandIn9>(), rt::ClassOf<StartupStandIn10>()});
    AddGameData("10.0.0.1");
    StartScreen();
    Frames(10);
    EXPECT_EQ(screen->finishedSteps, 1);
    // Flag 0 is the finished step 1, so the loop begins with step 2. Steps 3 to 6 have their
    // services and are still expected to be open.
    for (int32_t step = 1; step < StartupCheckScreen::kSteps; ++step)
        EXPECT_FALSE(screen->doneFlags->get_Item(step)) << "step " << step + 1;
    EXPECT_EQ(Status(), StartupCheckScreen::kStatusTexts[1]);
}

TEST_F(StartupCheck, StepFiveWaitsForTheClientAddressThenStepSevenChecksTheVersion)
{
    AddServices({rt::ClassOf<StartupStandIn1>(), rt::ClassOf<StartupStandIn2>(), rt::ClassOf<StartupStandIn3>(),
                 rt::ClassOf<StartupStandIn4>(), rt::ClassOf<StartupStandIn5>(), rt::ClassOf<StartupStandIn6>(),
                 rt::ClassOf<StartupStandIn8>(), rt::ClassOf<StartupStandIn9>(), rt::ClassOf<StartupStandIn10>()});
    // Step 5's service is present but the address is empty, so the count stops at 4 and the screen
    // shows the address texts instead of its table entries.
    AddGameData("");
    StartScreen();
    Frames(5);
    EXPECT_EQ(screen->finishedSteps, 4);
    EXPECT_EQ(Status(), StartupCheckScreen::kAddressStatusText);
    EXPECT_EQ(U(screen->currentStepText), StartupCheckScreen::kAddressStepText);

    // Changed on the live user without a new start, so the screen has to read the address again
    // while it waits. Steps 5 and 6 then finish and step 7 becomes the waiting one.
    data->SelfUser->AddressText = S("10.0.0.1");
    Frames(3);
    EXPECT_EQ(screen->finishedSteps, 6) << "without a login panel step 7 waits";
    EXPECT_EQ(Status(), StartupCheckScreen::kStatusTexts[6]);

    GO loginObject = MakeChild("Login", m_Root);
    AddScript<LoginPanel>(loginObject);
    // Steps 7 to 10 finish within these three frames, four steps in three, so one frame can finish
    // more than one step.
    Frames(3);
    EXPECT_EQ(screen->finishedSteps, 10);
    EXPECT_EQ(screen->targetWidth, 300);
}

TEST_F(StartupCheck, AfterSixtySecondsTheFailurePanelNamesTheWaitingStepAndQuits)
{
    StartScreen();
    // The test clock runs 32 frames to the second: 59.5 * 32 = 1904 frames, with the one in
    // StartScreen, end just short of 60 s. The 32 after the check carry the clock to about 60.5 s.
    Frames(int(59.5 * 32));
    EXPECT_FALSE(Alive(Find("StartupFailure(Clone)")));
    Frames(32);
    rt::Ref<StartupFailurePanel> panel = StartupFailurePanel::get_Instance();
    ASSERT_TRUE(panel);
    // No service was added, so step 1 is still waiting and entry 0 is the text to expect.
    EXPECT_EQ(U(panel->stepLabelObject->GetComponent<UILabel>()->GetText()), StartupCheckScreen::kStepTexts[0]);
    // Read before the click, to show that opening the panel does not quit by itself.
    EXPECT_EQ(s_StartupQuits, 0);
    Click(panel->quitButton);
    EXPECT_EQ(s_StartupQuits, 1);
    EXPECT_EQ(Logged(StartupFailurePanel::kQuitLogText), 1);
}

TEST_F(StartupCheck, AFinishedStartUpOpensNoFailurePanelAndHidesItsBar)
{
    AddServices({rt::ClassOf<StartupStandIn1>(), rt::ClassOf<StartupStandIn2>(), rt::ClassOf<StartupStandIn3>(),
                 rt::ClassOf<StartupStandIn4>(), rt::ClassOf<StartupStandIn5>(), rt::ClassOf<StartupStandIn6>(),
                 rt::ClassOf<StartupStandIn8>(), rt::ClassOf<StartupStandIn9>(), rt::ClassOf<StartupStandIn10>()});
    AddGameData("10.0.0.1");
    // The login panel stands before the screen starts, so step 7 has nothing to wait for and ten
    // steps fit into the three frames before the first check.
    AddScript<LoginPanel>(MakeChild("Login", m_Root));
    StartScreen();
    Frames(2);
    EXPECT_EQ(screen->finishedSteps, 10);
    // The bar grows to its full width, then it and its status go.
    Frames(60);
    EXPECT_FALSE(screen->get_gameObject()->get_activeSelf()) << "the bar and its status go once every step is done";
    // Another 61 s goes past the 60 s limit, so a timeout still running after the finish would
    // open the panel here.
    Frames(61 * 32);
    EXPECT_FALSE(StartupFailurePanel::get_Instance());
}

} // namespace
} // namespace screens_test
