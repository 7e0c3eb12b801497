// A play-through of the real client into the lobby, over the writer's data and the loopback world:
// the player logs on and reaches the lobby scene; its home panel shows the player's nickname and
// score, plays the lobby music and opens the sign-in panel (today unsigned). A finger on today's
// cell signs in: the server's answer shows the reward popup, which closes by itself. The lobby's
// home view is compared with the project's reference capture; a finger on the enter button shows
// the game list, each game named by the game list's name, and one on a game whose room seats from
// its table list opens the room scene with that game selected; its room button, named alike,
// enters the room, whose table list lists the room's tables.
#include "Game/App/GameData.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Lobby/HomeEntry.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Lobby/SignIn.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/Screens/Rooms/TableList.h"
#include "Game/Screens/Table/RewardPopup.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;
using GO = rt::Ref<OlvexEngine::GameObject>;

// The narrower landscape screen at the device's two pixels a point: the lobby must fit it too.
constexpr int kWidth = 960, kHeight = 640;
// The names the run gives today's day button and the first game item, so a finger finds them.
constexpr const char* kTodayButton = "TodayButton";
constexpr const char* kFirstGame = "FirstGame";

struct Observed
{
    std::string nickname = "(not read)", score = "(not read)", level = "(not read)";
    int32_t ownLevel = -1;
    bool levelScreen = false; // the level label is the score screens' level label
    bool signInOpened = false;
    std::string music = "(not read)";
    bool musicPlaying = false;
    int signIns = 0;
    std::string reward = "(not read)";
    bool rewardClosed = false;
    int games = 0;
    std::vector<int32_t> selected;
    std::vector<std::string> gameNames, roomNames; // the captions, in list order
    int listedTables = -1;
    std::string roomScene;
    int width = 0, height = 0;
    std::vector<uint8_t> frame;
    // The row buttons' captions printed below their font size, or nearer a button's edge than a
    // margin ("caption: why").
    std::vector<std::string> squeezedCaptions;
    int captionsRead = 0;
};
Observed s_Seen;

// A caption's margin to its button's edges, in UI units, either side.
constexpr float kCaptionMargin = 8.0f;

void ReadRowCaptions()
{
    for (const char* name : C::kLobbyButtons)
    {
        rt::Ref<OlvexEngine::GameObject> button = NamedObject(name);
        rt::Ref<OlvexEngine::Transform> caption =
            button ? button->get_transform()->Find(rt::NewStringUtf8(C::kCaptionChild)) : nullptr;
        rt::Ref<UILabel> label = caption ? caption->get_gameObject()->GetComponent<UILabel>() : nullptr;
        rt::Ref<UIWidgetBase> face = button ? button->GetComponent<UIWidgetBase>() : nullptr;
        if (!label || !face)
        {
            s_Seen.squeezedCaptions.push_back(std::string(name) + ": no caption");
            continue;
        }
        ++s_Seen.captionsRead;
        label->GetPrintedText(); // lays the text out
        if (label->printedFontSize < label->GetFontSize())
            s_Seen.squeezedCaptions.push_back(std::string(name) + ": printed at " + std::to_string(label->printedFontSize) +
                                              " of " + std::to_string(label->GetFontSize()));
        if (label->GetMeasuredSize().x > float(face->GetWidth()) - 2.0f * kCaptionMargin)
            s_Seen.squeezedCaptions.push_back(std::string(name) + ": " + std::to_string(label->GetMeasuredSize().x) +
                                              " wide in a button of " + std::to_string(face->GetWidth()));
    }
}

rt::Ref<rt::String> Text(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

// Renames a scene object (the engine's own object), so a finger finds it by a name of its own.
void Rename(const GO& go, const char* name)
{
    static_cast<::GameObject*>(go->GetCachedPtr())->SetObjectName(name);
}

// The caption of each child of a list that carries a room entry button, in list order.
std::vector<std::string> EntryCaptions(const GO& list)
{
    std::vector<std::string> out;
    rt::Ref<OlvexEngine::Transform> items = list ? list->get_transform() : nullptr;
    for (int32_t i = 0; items && i < items->get_childCount(); ++i)
    {
        GO item = items->GetChild(i)->get_gameObject();
        if (!item->GetComponent<RoomEntryButton>())
            continue;
        rt::Ref<OlvexEngine::Transform> caption = item->get_transform()->Find(Text(C::kCaptionChild));
        rt::Ref<UILabel> label = caption ? caption->get_gameObject()->GetComponent<UILabel>() : nullptr;
        rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
        out.push_back(text ? rt::StringToUtf8(text.get()) : "(no caption)");
    }
    return out;
}

// A step that waits `seconds` of the run's time from its first call.
Step Settle(double seconds)
{
    auto from = std::make_shared<double>(-1.0);
    return [from, seconds](ClientRun& run) {
        if (*from < 0)
            *from = run.Now();
        return run.Now() - *from >= seconds;
    };
}

class LobbyRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = &RunOnce([](ClientRun& run) {
            run.screen = kNarrowLandscapeScreen;
            // Game 10's room seats from its table list: its game item opens the room scene. The
            // room lists its tables at the logon.
            run.configure = [](olvex::gameserver::ScriptConfig& config) {
                for (olvex::gameserver::ScriptRoom& room : config.rooms)
                    if (room.kindId == 10)
                    {
                        room.subType = 1;
                        room.listedTables = 8;
                    }
            };
            ThenLogOnToLobby(run);
            run.ThenWaitForLabel(C::kLobbyNickname, "玩家", 5.0);
            run.ThenWaitForLabel(C::kLobbyScore, "100K", 5.0);
            run.Then("the player and the music", [](ClientRun&) {
                s_Seen.nickname = LabelText(C::kLobbyNickname);
                s_Seen.score = LabelText(C::kLobbyScore);
                s_Seen.level = LabelText(C::kLobbyLevel);
                s_Seen.ownLevel = GameData::get_Instance()->get_SelfUser()->Level;
                s_Seen.levelScreen = LevelLabel::get_Instance() != nullptr;
                rt::Ref<GameSoundPlayer> sound = GameSoundPlayer::get_Instance();
                if (!sound || !sound->musicSource)
                    return false;
                auto* source = static_cast<::AudioSource*>(sound->musicSource->GetCachedPtr());
                ::AudioClip* clip = source != nullptr ? source->GetAudioClip() : nullptr;
                s_Seen.music = clip != nullptr ? clip->GetObjectName() : "(none)";
                s_Seen.musicPlaying = source != nullptr && source->IsPlaying();
                return true;
            });
            run.ThenWaitForObject(C::InstanceName("SignIn"), 5.0);
            run.ThenCheckLayout("the sign-in panel");
            run.Then("today's cell", [](ClientRun&) {
                s_Seen.signInOpened = true;
                rt::Ref<SignInStateRecord> state = GameData::get_Instance()->get_SelfUser()->SignInState;
                GO today = SignInDayItem::FindTodayCell(state);
                if (!today)
                    return false;
                rt::Ref<OlvexEngine::Transform> button = today->get_transform()->Find(Text(C::kSignInDayButton));
                if (!button)
                    return false;
                Rename(button->get_gameObject(), kTodayButton);
                return true;
            }, 3.0);
            run.Then("the cells settle", Settle(0.5));
            run.ThenTap(kTodayButton);
            run.Then("the reward popup", [](ClientRun& r) {
                rt::Ref<RewardPopup> popup = RewardPopup::get_Instance();
                if (!popup)
                    return false;
                s_Seen.signIns = r.ServerReceived(101, 126);
                rt::Ref<rt::String> amount = popup->amountLabel->GetText();
                s_Seen.reward = amount ? rt::StringToUtf8(amount.get()) : "(none)";
                return true;
            }, 5.0);
            // It closes itself two seconds later on the game's clock, which runs behind the run's.
            run.Then("the reward popup closes", [](ClientRun&) {
                s_Seen.rewardClosed = !RewardPopup::get_Instance();
                return s_Seen.rewardClosed;
            }, 20.0);
            run.Then("settle", Settle(1.0));
            run.ThenCheckLayout("the lobby's home view");
            run.Then("read the lobby", [](ClientRun& r) {
                ReadRowCaptions();
                s_Seen.frame = r.LastFrame(&s_Seen.width, &s_Seen.height);
                return !s_Seen.frame.empty();
            }, 3.0);
            run.ThenTap(C::kEnterGamesButton);
            run.Then("the game list", [](ClientRun&) {
                s_Seen.games = CountLiveObjects(OlvexEngine::TypeOf<RoomEntryButton>());
                s_Seen.gameNames = EntryCaptions(NamedObject(C::kGameListObject));
                return s_Seen.games > 0;
            }, 5.0);
            run.Then("the games start", Settle(0.3));
            run.ThenCheckLayout("the game list");
            run.Then("the first game", [](ClientRun&) {
                GO list = NamedObject(C::kGameListObject);
                if (!list || list->get_transform()->get_childCount() == 0)
                    return false;
                Rename(list->get_transform()->GetChild(0)->get_gameObject(), kFirstGame);
                return true;
            });
            run.ThenTap(kFirstGame);
            run.Then("the room scene", [](ClientRun&) {
                s_Seen.roomScene = Engine().LoadedLevelName();
                if (s_Seen.roomScene != C::kRoomScene)
                    return false;
                s_Seen.selected.clear();
                if (GameGlobals::SelectedGameIds)
                    for (int32_t id : *GameGlobals::SelectedGameIds)
                        s_Seen.selected.push_back(id);
                return true;
            }, 5.0);
            run.ThenWaitForObject(C::InstanceName("RoomButton"), 5.0);
            run.Then("the room list settles", Settle(0.3));
            run.ThenCheckLayout("the room list");
            run.Then("the room list's names", [](ClientRun&) {
                GO list = NamedObject(C::kRoomListObject);
                rt::Ref<RoomListPanel> panel = list ? list->GetComponent<RoomListPanel>() : nullptr;
                s_Seen.roomNames = EntryCaptions(panel ? panel->grid : nullptr);
                return !s_Seen.roomNames.empty();
            });
            run.ThenTap(C::InstanceName("RoomButton"));
            run.Then("the room's tables", [](ClientRun&) {
                rt::Ref<LobbyController> list = LobbyController::get_Instance();
                if (!list || !list->grid || list->grid->get_transform()->get_childCount() == 0)
                    return false;
                s_Seen.listedTables = list->grid->get_transform()->get_childCount();
                return true;
            }, 10.0);
        }, 90.0);
    }
    // The run's own result: the client started, and no step timed out.
    void SetUp() override { ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error << "\n" << s_Run->log; }
    static inline const RunResult* s_Run = nullptr;
};

TEST_F(LobbyRun, NoStepTimedOut)
{
    EXPECT_EQ(s_Run->failures, std::vector<std::string>{});
}

TEST_F(LobbyRun, TheLobbyShowsThePlayerAndPlaysItsMusic)
{
    EXPECT_EQ(s_Seen.nickname, "玩家");
    EXPECT_EQ(s_Seen.score, "100K") << "coins read as at the table";
    EXPECT_EQ(s_Seen.level, std::to_string(s_Seen.ownLevel));
    EXPECT_TRUE(s_Seen.levelScreen) << "redrawn with the score screens";
    EXPECT_EQ(s_Seen.music, C::kLobbyMusic);
    EXPECT_TRUE(s_Seen.musicPlaying);
}

// The loopback world's player has two days signed and today not: day 3 rewards three times 6000.
TEST_F(LobbyRun, TodaysCellSignsInAndShowsTheReward)
{
    EXPECT_TRUE(s_Seen.signInOpened);
    EXPECT_EQ(s_Seen.signIns, 1);
    EXPECT_EQ(s_Seen.reward, std::string(RewardPopup::kAmountPrefix) + "18000");
    EXPECT_TRUE(s_Seen.rewardClosed);
}

TEST_F(LobbyRun, TheGameListLeadsToTheRooms)
{
    // The enter button's four games, the match game among them in the second mode, each once and
    // by its name (the rules' name, in the walk's English).
    EXPECT_EQ(s_Seen.games, 4);
    EXPECT_EQ(s_Seen.gameNames,
              (std::vector<std::string>{"Eight players", "Wild cards", "Three players", "Three-player match"}));
    EXPECT_EQ(s_Seen.roomScene, C::kRoomScene);
    EXPECT_EQ(s_Seen.selected, std::vector<int32_t>{10});
    // The room list's entry names its game and enters a room with a table of players.
    EXPECT_EQ(s_Seen.roomNames, std::vector<std::string>{"Eight players"});
    EXPECT_GE(s_Seen.listedTables, 1);
}

// Every row button says what it does in its captions' size, clear of its edges.
TEST_F(LobbyRun, TheRowButtonsCaptionsFitAtTheirSize)
{
    EXPECT_EQ(s_Seen.captionsRead, C::kLobbyButtonCount);
    EXPECT_EQ(s_Seen.squeezedCaptions, std::vector<std::string>{});
}

// The lobby's home view after the sign-in: the top bar with the player, the enter and link buttons,
// the two rows of action buttons and the web entries. A lobby drawn without any of them differs
// from the reference by far more than the rounding.
TEST_F(LobbyRun, TheLobbyMatchesItsReferenceCapture)
{
    ASSERT_EQ(s_Seen.width, kWidth);
    ASSERT_EQ(s_Seen.height, kHeight);
    if (const char* out = std::getenv("OLVEX_WRITE_LOBBY_CAPTURE"))
        toolkit_test::WriteScreenImage(out, s_Seen.frame, kWidth, kHeight);
    std::vector<uint8_t> reference;
    ASSERT_TRUE(toolkit_test::ReadScreenImage(OLVEX_TEST_FIXTURES "/PlayThrough/lobby_home.png", reference, kWidth,
                                              kHeight))
        << "no reference image";
    EXPECT_LE(toolkit_test::WorstDifference(s_Seen.frame, reference), 8);
}
} // namespace
} // namespace playthrough
