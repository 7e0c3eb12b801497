// A play-through of the real client with the loopback server's web side: the player logs in by
// finger, the lobby's sign-in panel is closed, a tester switches on the two diagnostic overlays
// (the frame rate and a debug text: nothing in the client does, a tester adds them to the scene)
// and the lobby's two entry buttons are tapped by finger. The offers frame lists the web side's
// three offers under both overlays, drawn as the reference capture shows them; a tapped offer
// asks, OK orders it (the web side takes the order) and the success box says so. The web list
// then shows its two rows, and a tapped row opens the detail panel with the row's lines, under
// the overlays too (a second reference capture). A finger on the detail's link shows its address in
// the shell's page drawn over the game (a third), whose Close takes it away; the social platform's
// achievements panel, for a player the stand-in signs in, is drawn over the game too (a fourth).
#include "Classes/Olvex/Kits/GameCenter.h"
#include "Classes/Olvex/Kits/GameCenterPanel.h"
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/DiagnosticOverlays.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Lobby/TaskPanels.h"
#include "Game/Screens/Web/WebScreenSupport.h"
#include "Game/Screens/Web/WebList.h"
#include "Game/Screens/Web/WebOffers.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Kits/GameKit.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/System/SocialPlatforms.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Classes/ShellPageViews.h"
#include "Tests/Tools/PlayThrough/LobbyOffer.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/WebSide.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    int offers = 0;
    std::string firstCost = "(not read)";
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> frame;
    std::string question = "(not read)";
    size_t orders = 0;
    std::string orderTitle = "(not read)";
    std::string success = "(not read)";
    int rows = 0;
    std::vector<std::string> detailLines;
    bool frameRateShown = false; // the display's text object was made and lives
    Capture offersCapture, detail;
    // The tab under the one lit mark of the offers frame ("none" or "both" otherwise) on opening,
    // after tapping Orders and after tapping Offers again.
    std::string litOnOpening = "(not read)", litAfterOrders = "(not read)", litAfterOffers = "(not read)";
    // A task's claim and the member card's purchase: the lobby's score and the own balance against
    // the loopback server's account before and after each.
    struct Balance
    {
        std::string lobby = "(not read)";
        int64_t ownBalance = -1;
        int64_t score = -1, balance = -1; // the server's
    } beforeClaim, afterClaim, afterCard;
    int taskRows = 0;
    std::string claimBox = "(not read)", cardQuestion = "(not read)", cardBox = "(not read)";
    Capture feature, tasks;
    bool featureClosed = false;
    // A task list whose entry has a field of the wrong type: the box, the rows and what is open.
    std::string badListBox = "(not read)";
    int badListRows = -1;
    bool badListPanelOpen = false, badListWaiting = true;
    // The shell's page a finger on the detail's link opened: its address, its text, its Close and
    // whether the Close took it away.
    std::string pageAddress = "(not read)", pageHtml = "(not read)", pageClose = "(not read)";
    Rect pageCloseFrame;
    bool pageClosed = false;
    // The frames with the page over the game and after its Close.
    Capture pageShown, pageGone;
    // The social platform's achievements panel once loaded: its lines, the frame, and whether a
    // finger on its Close took it away.
    std::vector<std::string> achievementLines;
    Capture achievements;
    bool achievementsClosed = false;
};
Observed s_Seen;

// The shell's page over the game (the page and its Close in the key window), or nulls.
std::pair<WebPageView*, TitledButton*> ShellPageViews() { return ShellPageViews(Window::KeyWindow()); }

// A window point over the detail panel's link (its label answers a link there), scanning the
// screen every 4 points.
bool DetailLinkPoint(Point* at)
{
    rt::Ref<DetailTextPanel> panel = DetailTextPanel::get_Instance();
    rt::Ref<OlvexEngine::GameObject> eye = OlvexEngine::GameObject::Find(rt::NewStringUtf8(C::kUICamera));
    rt::Ref<OlvexEngine::Camera> camera = eye ? eye->GetComponent<OlvexEngine::Camera>() : nullptr;
    if (!panel || !panel->label || !camera)
        return false;
    const Screen& screen = Screen::Main();
    const Size size = screen.Bounds().size;
    for (float y = 2; y < size.height; y += 4)
        for (float x = 2; x < size.width; x += 4)
        {
            const OlvexEngine::Vector3 world =
                camera->ScreenToWorldPoint(OlvexEngine::Vector3(x * screen.Scale(), (size.height - y) * screen.Scale(), 0));
            if (panel->label->LinkAtPoint(world))
            {
                *at = Point{x, y};
                return true;
            }
        }
    return false;
}
Point Centre(const Rect& r) { return Point{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }
constexpr const char* kTesterText = "tester build: web screens";
constexpr const char* kOverlaysObject = "TesterOverlays";
constexpr const char* kRowName = "ListRow";
constexpr int kWidth = 1136, kHeight = 640;

// The tab button whose x the offers frame's one lit mark shares: "none" or "both" when not one.
std::string LitOfferTab()
{
    rt::Ref<WebOfferTabs> tabs = WebOfferTabs::instance;
    if (!tabs)
        return "(no offers frame)";
    std::vector<rt::Ref<UIAtlasSprite>> lit;
    for (const rt::Ref<UIAtlasSprite>& mark : {tabs->firstTab, tabs->secondTab})
        if (mark && mark->GetSpriteName() && mark->GetSpriteName()->Length() > 0)
            lit.push_back(mark);
    if (lit.size() != 1)
        return lit.empty() ? "none" : "both";
    const float x = lit[0]->get_transform()->get_position().x;
    for (const char* tab : {"OffersTab", "RecordsTab"})
    {
        rt::Ref<OlvexEngine::GameObject> button = NamedObject(tab);
        if (button && std::abs(button->get_transform()->get_position().x - x) < 0.01f)
            return tab;
    }
    return "a mark under no tab";
}
// The first row (from the bottom edge) above the frame-rate display's figures.
constexpr int kAboveFrameRate = 40;

rt::Ref<rt::String> WebText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

std::string BoxLabel(const char* boxName)
{
    rt::Ref<OlvexEngine::GameObject> box = NamedObject(C::InstanceName(boxName));
    if (!box)
        return "(no box)";
    rt::Ref<OlvexEngine::Transform> child = box->get_transform()->Find(WebText(C::kBoxText));
    rt::Ref<UILabel> label = child ? child->get_gameObject()->GetComponent<UILabel>() : nullptr;
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "(none)";
}

// Once the lobby's score and the own balance are the server's account's (its score answer has
// come), the three of them; false until then.
bool ReadBalance(ClientRun& run, Observed::Balance* into)
{
    std::optional<olvex::gameserver::ScriptUser> account = run.Script()->AccountOf(1000);
    rt::Ref<LobbyHomePanel> lobby = LobbyHomePanel::get_Instance();
    rt::Ref<rt::String> shown = lobby && lobby->scoreLabel ? lobby->scoreLabel->GetText() : nullptr;
    if (!account || !shown)
        return false;
    into->score = account->score;
    into->balance = account->balance;
    into->lobby = rt::StringToUtf8(shown.get());
    into->ownBalance = GameData::get_Instance()->get_SelfUser()->Balance;
    return into->lobby == CoinsText(into->score) && into->ownBalance == into->balance;
}

// Escape until the panel manager has nothing open.
void ThenCloseEverything(ClientRun& run)
{
    for (int i = 0; i < 2; ++i)
        run.ThenPressKey("Escape");
    run.Then("nothing open", [](ClientRun& r) {
        r.note = "a panel is still open";
        return PanelManager::get_Instance()->OpenPanelCount() == 0;
    }, 2.0);
}

// A second for what opened to settle, then the frame and the kit's layout check of `what`.
void ThenSettleAndRead(ClientRun& run, const std::string& what, Capture* into)
{
    run.Then("settle and read " + what, [what, into, from = std::make_shared<double>(-1.0)](ClientRun& r) {
        if (*from < 0)
            *from = r.Now();
        if (r.Now() - *from < 1.0 || !ReadCapture(r, into))
            return false;
        r.CheckLayout(what);
        return true;
    }, 3.0);
}

// Half a second for the shell's views to change on screen, then the frame (the kit's layout check
// is of the game's widgets, which the shell's page covers).
void ThenSettleAndCapture(ClientRun& run, const std::string& what, Capture* into)
{
    run.Then("settle and capture " + what, [into, from = std::make_shared<double>(-1.0)](ClientRun& r) {
        if (*from < 0)
            *from = r.Now();
        return r.Now() - *from >= 0.5 && ReadCapture(r, into);
    }, 3.0);
}

class WebScreens : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            ThenLogInToLobby(run, "player", "secret");
            run.Then("the own contact", [](ClientRun&) {
                GameData::get_Instance()->get_SelfUser()->ContactText = WebText("player@example");
                return true;
            });
            // The lobby opens the sign-in panel on the first visit of the day; the entry buttons
            // stand below it.
            run.ThenWaitForObject(C::InstanceName("SignIn"), 5.0);
            run.ThenTap(C::kSignInCloseButton);
            run.Then("the sign-in panel closes", [](ClientRun&) { return !NamedObject(C::InstanceName("SignIn")); });
            run.Then("a tester's overlays", [](ClientRun&) {
                rt::Ref<OlvexEngine::GameObject> holder = OlvexEngine::GameObject::New(WebText(kOverlaysObject));
                holder->AddComponent(OlvexEngine::TypeOf<DebugTextOverlay>());
                holder->GetComponent<DebugTextOverlay>()->text = WebText(kTesterText);
                holder->AddComponent(OlvexEngine::TypeOf<FrameRateDisplay>());
                return true;
            });
            // The lobby asked for the score when it started; the balance the offers need comes after.
            ThenBalanceAfterScore(run, 5000);
            run.ThenTap(C::kWebOffersButton);
            run.Then("the offers", [](ClientRun&) {
                s_Seen.offers = CountLiveObjects(OlvexEngine::TypeOf<WebOfferItem>());
                return s_Seen.offers == 3;
            }, 5.0);
            run.ThenCheckLayout("the offers");
            run.Then("settle and read the frame", [](ClientRun& r) {
                static double from = -1;
                if (from < 0)
                    from = r.Now();
                if (r.Now() - from < 1.0)
                    return false;
                // The frame rate shows from its first refresh on, a second after it started.
                rt::Ref<OlvexEngine::GameObject> holder = NamedObject(kOverlaysObject);
                rt::Ref<FrameRateDisplay> display = holder ? holder->GetComponent<FrameRateDisplay>() : nullptr;
                s_Seen.frameRateShown = display && OlvexEngine::Object::op_Implicit(display->text.get());
                if (!s_Seen.frameRateShown)
                    return false;
                s_Seen.firstCost = LabelText("Cost");
                s_Seen.frame = r.LastFrame(&s_Seen.frameWidth, &s_Seen.frameHeight);
                return ReadCapture(r, &s_Seen.offersCapture);
            }, 5.0);
            run.Then("the lit tab on opening", [](ClientRun&) {
                s_Seen.litOnOpening = LitOfferTab();
                return true;
            });
            run.ThenTap("RecordsTab");
            run.Then("the orders page", [](ClientRun&) {
                s_Seen.litAfterOrders = LitOfferTab();
                return true;
            });
            run.ThenTap("OffersTab");
            run.Then("the offers page again", [](ClientRun&) {
                s_Seen.litAfterOffers = LitOfferTab();
                return CountLiveObjects(OlvexEngine::TypeOf<WebOfferItem>()) == 3;
            }, 5.0);
            run.ThenTap(C::InstanceName("OfferItem"));
            run.ThenWaitForObject(C::InstanceName(C::kConfirmBoxName), 3.0);
            run.ThenCheckLayout("the order's question");
            run.Then("the question", [](ClientRun&) {
                s_Seen.question = BoxText(C::kConfirmBoxName);
                return true;
            });
            run.ThenTap(C::kBoxOkButton);
            run.Then("the order is taken", [](ClientRun& r) {
                const std::vector<olvex::gameserver::WebOrder> orders = r.WebSide()->Orders();
                s_Seen.orders = orders.size();
                if (orders.empty() || !NamedObject(C::InstanceName(C::kMessageBoxName)))
                    return false;
                s_Seen.orderTitle = orders[0].title;
                s_Seen.success = BoxText(C::kMessageBoxName);
                return true;
            }, 5.0);
            run.ThenCheckLayout("the order's message box");
            run.ThenTap(C::kBoxActionButton);
            run.Then("the box closes", [](ClientRun&) { return !NamedObject(C::InstanceName(C::kMessageBoxName)); });
            run.ThenTap(C::kBoxCloseButton);
            run.Then("the offers close", [](ClientRun&) { return !NamedObject(C::InstanceName(C::kWebOffersName)); });
            run.ThenTap(C::kWebListButton);
            run.Then("the rows", [](ClientRun&) {
                s_Seen.rows = CountLiveObjects(OlvexEngine::TypeOf<WebListItem>());
                return s_Seen.rows == 2;
            }, 5.0);
            run.Then("a frame for the rows to start, then their names in list order", [](ClientRun&) {
                rt::Ref<rt::ArrayBase> rows = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<WebListItem>());
                auto* row = rows && rows->Length() > 0 ? rt::As<WebListItem>(rows->GetReference(0)) : nullptr;
                rt::Ref<OlvexEngine::Transform> list = row ? row->get_transform()->get_parent() : nullptr;
                for (int32_t i = 0; list && i < list->get_childCount(); ++i)
                    list->GetChild(i)->get_gameObject()->set_name(WebText(kRowName + std::to_string(i)));
                return static_cast<bool>(list);
            });
            run.ThenCheckLayout("the web list");
            run.ThenTap(kRowName + std::string("0"));
            run.Then("the detail lines", [](ClientRun&) {
                rt::Ref<DetailTextPanel> panel = DetailTextPanel::get_Instance();
                if (!panel)
                    return false;
                rt::Ref<UIScrollingTextList> list = panel->textListObject->GetComponent<UIScrollingTextList>();
                s_Seen.detailLines.clear();
                for (int32_t i = 0; i < list->paragraphs->count; ++i)
                    s_Seen.detailLines.push_back(rt::StringToUtf8((*list->paragraphs->buffer)[i]->text.get()));
                return !s_Seen.detailLines.empty();
            }, 3.0);
            ThenSettleAndRead(run, "the detail panel", &s_Seen.detail);
            // A finger on the first row's link opens its address, which no program here takes,
            // in the shell's page over the game; a finger on its Close takes it away.
            run.ThenTapAt("the detail's link", [](ClientRun&, Point* at) { return DetailLinkPoint(at); });
            run.Then("the shell's page over the game", [](ClientRun& r) {
                const auto [page, close] = ShellPageViews();
                r.note = "no page over the game";
                if (page == nullptr || close == nullptr)
                    return false;
                s_Seen.pageAddress = page->Address();
                s_Seen.pageHtml = page->Html();
                s_Seen.pageClose = close->Title();
                s_Seen.pageCloseFrame = close->Frame();
                return true;
            });
            ThenSettleAndCapture(run, "the page drawn over the game", &s_Seen.pageShown);
            run.ThenTapAt("the page's Close", [](ClientRun&, Point* at) {
                TitledButton* close = ShellPageViews().second;
                if (close == nullptr)
                    return false;
                *at = Centre(close->Frame());
                return true;
            });
            run.Then("the page closed", [](ClientRun&) {
                s_Seen.pageClosed = ShellPageViews().first == nullptr && ShellPageViews().second == nullptr;
                return s_Seen.pageClosed;
            });
            ThenSettleAndCapture(run, "the game again", &s_Seen.pageGone);
            // The social platform's achievements screen, with a player signed in through the
            // stand-in: the shell's panel over the game lists what the service holds.
            run.Then("the achievements panel", [](ClientRun&) {
                GameKit::TestService().descriptions = {
                    GameKit::AchievementDescription{"a1", "First win", "Won a game", "Win a game", false, 10, {}},
                    GameKit::AchievementDescription{"a2", "Collector", "Has every card", "Collect every card", false, 50, {}},
                };
                GameKit::TestService().achievements = {GameKit::Achievement{"a1", 100.0}, GameKit::Achievement{"a2", 40.0}};
                GameKit::SignInForTest("Ada", "G:1");
                GameKit::AuthenticateLocalPlayer([](bool, const GameKit::MaybeError&) {});
                GameKit::RunAllCompletions();
                rt::New<OlvexEngine::SocialPlatforms::GameCenter::GameCenterPlatform>()->ShowAchievementsUI();
                return GameCenterShownPanel() != nullptr;
            });
            run.Then("the achievements loaded", [](ClientRun& r) {
                GameKit::RunAllCompletions();
                GameCenterPanel* panel = GameCenterShownPanel();
                r.note = "no panel";
                if (panel == nullptr || panel->Lines() == std::vector<std::string>{"Loading..."})
                    return false;
                s_Seen.achievementLines = panel->Lines();
                return true;
            }, 3.0);
            ThenSettleAndCapture(run, "the achievements panel", &s_Seen.achievements);
            run.ThenTapAt("the achievements' Close", [](ClientRun&, Point* at) {
                GameCenterPanel* panel = GameCenterShownPanel();
                if (panel == nullptr)
                    return false;
                *at = Centre(panel->CloseButton().Frame());
                return true;
            });
            run.Then("the achievements closed", [](ClientRun&) {
                s_Seen.achievementsClosed = GameCenterShownPanel() == nullptr;
                if (s_Seen.achievementsClosed)
                    GameKit::ResetForTest();
                return s_Seen.achievementsClosed;
            });
            ThenCloseEverything(run);
            // A task's reward goes onto the account's score: the lobby's follows the next answer.
            run.Then("the server's score and balance", [](ClientRun& r) {
                // The offers' test balance goes with the next score answer; the account's is the server's.
                std::optional<olvex::gameserver::ScriptUser> account = r.Script()->AccountOf(1000);
                s_Seen.beforeClaim.score = account ? account->score : -1;
                s_Seen.beforeClaim.balance = account ? account->balance : -1;
                return static_cast<bool>(account);
            });
            // A list whose entry holds a number where a text belongs: the panel says so and stays usable.
            run.Then("a task list of the wrong shape", [](ClientRun& r) {
                r.WebSide()->SetFailure(olvex::gameserver::web::kTasksPath,
                                        {200, R"({"status":0,"message":"ok","count":1,"data":[{"detail":7}]})"});
                return true;
            });
            run.ThenTap(C::kLobbyButtons[7]);
            run.Then("the panel's error text", [](ClientRun&) {
                s_Seen.badListBox = BoxText(C::kMessageBoxName);
                s_Seen.badListRows = CountLiveObjects(OlvexEngine::TypeOf<TaskRow>());
                s_Seen.badListPanelOpen = PanelManager::get_Instance()->OpenPanelCount() == 1;
                s_Seen.badListWaiting = static_cast<bool>(NamedObject(C::InstanceName(C::kWaitingIndicatorName)));
                return s_Seen.badListBox != "(no box)";
            }, 5.0);
            run.ThenCheckLayout("the task list's error text");
            run.ThenTap(C::kBoxActionButton);
            run.Then("the good list again", [](ClientRun& r) {
                r.WebSide()->ClearFailures();
                return !NamedObject(C::InstanceName(C::kMessageBoxName));
            });
            ThenCloseEverything(run);
            run.ThenTap(C::kLobbyButtons[7]);
            run.Then("the task rows", [](ClientRun&) {
                s_Seen.taskRows = CountLiveObjects(OlvexEngine::TypeOf<TaskRow>());
                return s_Seen.taskRows == 3;
            }, 5.0);
            ThenSettleAndRead(run, "the task list", &s_Seen.tasks);
            run.ThenTap("ClaimButton");
            run.Then("the claim's box", [](ClientRun&) {
                s_Seen.claimBox = BoxText(C::kMessageBoxName);
                return s_Seen.claimBox != "(no box)";
            }, 5.0);
            run.ThenTap(C::kBoxActionButton);
            run.Then("the lobby shows the server's score after the claim",
                     [](ClientRun& r) { return ReadBalance(r, &s_Seen.afterClaim); }, 5.0);
            ThenCloseEverything(run);
            // The member card takes its price from the account's balance.
            ThenConfirmOffer(run, &s_Seen.cardQuestion);
            run.Then("the card's box", [](ClientRun&) {
                s_Seen.cardBox = BoxText(C::kMessageBoxName);
                return s_Seen.cardBox != "(no box)";
            }, 5.0);
            run.ThenCheckLayout("the member card's message box");
            run.ThenTap(C::kBoxActionButton);
            run.Then("the own balance and the lobby follow the server after the card",
                     [](ClientRun& r) { return ReadBalance(r, &s_Seen.afterCard); }, 5.0);
            // The card's panel, left by its own Close.
            run.Then("settle and read the card's panel", [](ClientRun& r) {
                static double from = -1;
                if (from < 0)
                    from = r.Now();
                if (r.Now() - from < 1.0 || !NamedObject(C::InstanceName("Feature")) || !ReadCapture(r, &s_Seen.feature))
                    return false;
                r.CheckLayout("the member card's panel");
                return true;
            }, 3.0);
            run.ThenTap(C::InstanceName("Feature") + "/" + C::kBoxCloseButton);
            run.Then("the card's panel closes", [](ClientRun&) {
                s_Seen.featureClosed = !NamedObject(C::InstanceName("Feature")) &&
                                       PanelManager::get_Instance()->OpenPanelCount() == 0;
                return s_Seen.featureClosed;
            });
        }, 120.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(WebScreens, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(WebScreens, TheOffersButtonShowsTheWebSidesOffers)
{
    EXPECT_TRUE(s_Seen.frameRateShown);
    EXPECT_EQ(s_Seen.offers, 3);
    EXPECT_FALSE(s_Seen.firstCost.empty());
}

// The page shown is the tab lit: Offers on opening and when tapped again, Orders when tapped.
TEST_F(WebScreens, TheLitTabIsThePageShown)
{
    EXPECT_EQ(s_Seen.litOnOpening, "OffersTab");
    EXPECT_EQ(s_Seen.litAfterOrders, "RecordsTab");
    EXPECT_EQ(s_Seen.litAfterOffers, "OffersTab");
}

// The offers frame over the start-up screen: its tabs, balance and three rows in their sprites and
// fonts. A frame drawn without them differs from the reference by far more than the rounding.
TEST_F(WebScreens, TheOffersMatchTheirReferenceCapture)
{
    constexpr int width = kWidth, height = kHeight;
    ASSERT_EQ(s_Seen.frameWidth, width);
    ASSERT_EQ(s_Seen.frameHeight, height);
    if (const char* out = std::getenv("OLVEX_WRITE_WEB_CAPTURE"))
        toolkit_test::WriteScreenImage(out, s_Seen.frame, width, height);
    std::vector<uint8_t> reference;
    ASSERT_TRUE(toolkit_test::ReadScreenImage(OLVEX_TEST_FIXTURES "/PlayThrough/web_offers.png", reference, width,
                                              height))
        << "no reference image";
    // The rows above the frame-rate display, whose figures go with the machine's real time.
    constexpr int firstRow = kAboveFrameRate, endRow = kHeight;
    const auto band = [&](const std::vector<uint8_t>& image) {
        return std::vector<uint8_t>(image.begin() + size_t(firstRow) * width * 4,
                                    image.begin() + size_t(endRow) * width * 4);
    };
    EXPECT_LE(toolkit_test::WorstDifference(band(s_Seen.frame), band(reference)), 8);
}

// The detail panel over the web list, with both overlays: the rows above the frame rate's.
TEST_F(WebScreens, TheDetailPanelMatchesItsReferenceCapture)
{
    ExpectLikeReference(s_Seen.detail, "web_detail.png", "OLVEX_WRITE_WEB_DETAIL_CAPTURE", kWidth, kHeight,
                        kAboveFrameRate, kHeight);
}

// The frame-rate display's red text in the bottom left corner of both captures (its numbers go
// with the machine's real time, so only its colour and place are compared).
TEST_F(WebScreens, TheFrameRateDisplayIsDrawnInRedAtTheBottomLeft)
{
    const auto redPixels = [](const std::vector<uint8_t>& frame, int width, int x0, int x1, int y0, int y1) {
        int red = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                const uint8_t* p = &frame[(size_t(y) * width + x) * 4];
                red += p[0] > 200 && p[1] < 60 && p[2] < 60 ? 1 : 0;
            }
        return red;
    };
    for (const Capture* capture : {&s_Seen.offersCapture, &s_Seen.detail})
    {
        ASSERT_EQ(capture->frame.size(), size_t(kWidth) * kHeight * 4);
        // Rows counted from the bottom: the text stands 20 pixels above the edge, 12 pixels high.
        EXPECT_GT(redPixels(capture->frame, kWidth, 0, 160, 0, 40), 20);
        EXPECT_EQ(redPixels(capture->frame, kWidth, 0, kWidth, 60, kHeight), 0) << "red elsewhere";
    }
}

TEST_F(WebScreens, ATappedOfferIsOrderedAfterOk)
{
    EXPECT_EQ(s_Seen.question.rfind(WebOfferItem::kOrderTexts[0], 0), 0u) << s_Seen.question;
    EXPECT_EQ(s_Seen.orders, 1u);
    EXPECT_EQ(s_Seen.orderTitle, WebOrderSender::kFirstText);
    EXPECT_EQ(s_Seen.success, WebOrderSender::kSuccessText);
}

// A claimed task's reward and the member card's price move the loopback account, and what the
// lobby and the own user show is the account's after the next score answer.
TEST_F(WebScreens, AClaimedTaskAndTheMemberCardMoveTheAccountTheLobbyShows)
{
    EXPECT_EQ(s_Seen.taskRows, 3);
    const int64_t reward = s_Seen.afterClaim.score - s_Seen.beforeClaim.score;
    EXPECT_TRUE(reward == 500 || reward == 300) << "a claimable task's reward: " << reward;
    EXPECT_EQ(s_Seen.claimBox, "Reward claimed: " + std::to_string(reward) + " coins.") << "the box says what the account got";
    EXPECT_EQ(s_Seen.afterClaim.lobby, CoinsText(s_Seen.afterClaim.score));
    EXPECT_EQ(s_Seen.afterClaim.ownBalance, s_Seen.beforeClaim.balance);
    EXPECT_NE(s_Seen.cardQuestion.find(olvex::gameserver::web::kOfferPrice), std::string::npos) << s_Seen.cardQuestion;
    EXPECT_EQ(s_Seen.cardBox, LobbyHomePanel::kOfferBought);
    EXPECT_EQ(s_Seen.afterCard.balance, s_Seen.beforeClaim.balance - std::stoll(olvex::gameserver::web::kOfferPrice));
    EXPECT_EQ(s_Seen.afterCard.ownBalance, s_Seen.afterCard.balance);
    EXPECT_EQ(s_Seen.afterCard.score, s_Seen.afterClaim.score);
    EXPECT_EQ(s_Seen.afterCard.lobby, CoinsText(s_Seen.afterCard.score));
}

// A web answer of the wrong shape: the panel's error text, no rows, the panel still open and
// nothing waiting; its own way out and a second opening work as before (the steps after it).
TEST_F(WebScreens, ATaskListOfTheWrongShapeShowsTheErrorTextAndLeavesThePanelUsable)
{
    EXPECT_EQ(s_Seen.badListBox, web_screens::kUnreadableText);
    EXPECT_EQ(s_Seen.badListRows, 0);
    EXPECT_TRUE(s_Seen.badListPanelOpen);
    EXPECT_FALSE(s_Seen.badListWaiting);
    EXPECT_EQ(s_Seen.taskRows, 3) << "opened again, the list is whole";
}

// The member card's panel over the lobby after the purchase: its text and its own Close.
TEST_F(WebScreens, TheMemberCardsPanelMatchesItsReferenceCaptureAndItsCloseLeavesIt)
{
    EXPECT_TRUE(s_Seen.featureClosed);
    ExpectLikeReference(s_Seen.feature, "web_member_card.png", "OLVEX_WRITE_WEB_CARD_CAPTURE", kWidth, kHeight,
                        kAboveFrameRate, kHeight);
}

// The task list's rows: each figure after the caption that says what it counts.
TEST_F(WebScreens, TheTaskListMatchesItsReferenceCapture)
{
    ExpectLikeReference(s_Seen.tasks, "web_task_list.png", "OLVEX_WRITE_WEB_TASKS_CAPTURE", kWidth, kHeight,
                        kAboveFrameRate, kHeight);
}

// The link's address shows in the shell's page (this platform has no web view: the error page
// says so, with the address), its Close on the screen; a finger on Close took the page away.
TEST_F(WebScreens, ADetailsLinkShowsItsAddressInTheShellsPageUntilClosed)
{
    EXPECT_EQ(s_Seen.pageAddress, "https://127.0.0.1/olvex/match");
    EXPECT_EQ(s_Seen.pageHtml.rfind("<html><center><font size=+5 color='red'>An error occurred:<br>", 0), 0u) << s_Seen.pageHtml;
    EXPECT_NE(s_Seen.pageHtml.find("https://127.0.0.1/olvex/match"), std::string::npos) << s_Seen.pageHtml;
    EXPECT_EQ(s_Seen.pageClose, "Close");
    const Rect f = s_Seen.pageCloseFrame;
    EXPECT_GE(f.origin.y, 0.0f);
    EXPECT_LE(f.origin.y + f.size.height, 320.0f) << "Close on the landscape screen";
    EXPECT_GE(f.size.height, 32.0f);
    EXPECT_TRUE(s_Seen.pageClosed);
}

// The page as the player sees it: drawn over the game on white, the address in gray along its top,
// the error page's words in red under it, and Close's white title on its dark bar along the
// bottom; after Close the game shows there again. The page's rows are compared with the reference
// capture (above them the game goes on).
TEST_F(WebScreens, TheShellsPageIsDrawnOverTheGameUntilClosed)
{
    const Capture& shown = s_Seen.pageShown;
    ASSERT_EQ(shown.width, kWidth);
    ASSERT_EQ(shown.height, kHeight);
    ASSERT_EQ(s_Seen.pageGone.frame.size(), shown.frame.size());
    // Pixels of an image in screen rows [y0, y1) (from the top; the frame's rows run bottom first)
    // that a test accepts.
    const auto count = [](const std::vector<uint8_t>& image, int y0, int y1, auto accept) {
        int n = 0;
        for (int y = kHeight - y1; y < kHeight - y0; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const uint8_t* p = image.data() + (size_t(y) * kWidth + x) * 4;
                n += accept(p[0], p[1], p[2]) ? 1 : 0;
            }
        return n;
    };
    const auto white = [](int r, int g, int b) { return r > 240 && g > 240 && b > 240; };
    const auto red = [](int r, int g, int b) { return r > 150 && g < 90 && b < 90; };
    const auto gray = [](int r, int g, int b) { return r < 160 && std::abs(r - g) < 12 && std::abs(g - b) < 12; };
    const auto barDark = [](int r, int g, int b) { return r < 90 && g < 90 && b < 100; };
    // The page: rows 32 to 576 (16 points under the top to Close's 32 points), at scale 2.
    const int pageRows = (576 - 32) * kWidth;
    EXPECT_GT(count(shown.frame, 32, 576, white), pageRows / 2) << "the page's white";
    EXPECT_GT(count(shown.frame, 40, 88, gray), 100) << "the address's letters";
    EXPECT_EQ(count(shown.frame, 40, 88, red), 0) << "the address is not in red";
    EXPECT_GT(count(shown.frame, 104, 560, red), 300) << "the error page's red words";
    EXPECT_GT(count(shown.frame, 576, 640, barDark), 64 * kWidth / 2) << "Close's bar";
    EXPECT_GT(count(shown.frame, 576, 640, white), 50) << "Close's title";
    EXPECT_LT(count(s_Seen.pageGone.frame, 104, 560, red), 300) << "the page's words went with Close";
    EXPECT_LT(count(s_Seen.pageGone.frame, 32, 576, white), pageRows / 2) << "the page went with Close";
    // The frame's rows below the top 16 points (bottom first).
    ExpectLikeReference(shown, "web_shell_page.png", "OLVEX_WRITE_WEB_PAGE_CAPTURE", kWidth, kHeight, 0, kHeight - 32);
}

// The achievements screen is the shell's panel drawn over the whole game: its title, one line per
// achievement the service holds, and Close, which took it away (the reference capture).
TEST_F(WebScreens, TheAchievementsPanelIsDrawnWithItsLinesAndClose)
{
    EXPECT_EQ(s_Seen.achievementLines,
              (std::vector<std::string>{"First win - 100% - Won a game", "Collector - 40% - Collect every card"}));
    EXPECT_TRUE(s_Seen.achievementsClosed);
    ExpectLikeReference(s_Seen.achievements, "web_achievements_panel.png", "OLVEX_WRITE_ACHIEVEMENTS_CAPTURE", kWidth,
                        kHeight);
}

TEST_F(WebScreens, TheWebListShowsItsRowsAndATappedRowItsLines)
{
    EXPECT_EQ(s_Seen.rows, 2);
    // The finger lands on the first row; the panel shows its lines.
    const std::vector<std::string> first = {"Sign up in the lobby", "Prizes for the first three", "",
                                            "[url=https://127.0.0.1/olvex/match]Rules[/url]"};
    EXPECT_EQ(s_Seen.detailLines, first);
}
} // namespace
} // namespace playthrough
