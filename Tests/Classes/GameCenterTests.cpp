// The social platform on both sides: GameCenterPlatform's requests and entry points over the
// shell's glue and the GameKit stand-in, which the tests sign in and answer, frame by frame.
#include "Classes/Olvex/Kits/GameCenter.h"
#include "Classes/Olvex/Kits/GameCenterPanel.h"
#include "Platform/Kits/GameKit.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/System/SocialPlatforms.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace OlvexEngine::SocialPlatforms;
using namespace OlvexEngine::SocialPlatforms::GameCenter;

namespace
{
// What the scripts' callbacks heard, in order; and on which thread the last one ran.
std::vector<std::string> g_Heard;
std::thread::id g_LastThread;

// No lock is taken, because callbacks are expected on the thread that runs the frames. The
// recorded thread id lets a test confirm that.
void Hear(const std::string& what)
{
    g_Heard.push_back(what);
    g_LastThread = std::this_thread::get_id();
}

// The name is a template argument, so the lambda needs no capture. BoolHeard<kScore>() called with
// true adds "score:true" to the list.
template <const char* Name>
rt::Ref<BoolCallback> BoolHeard()
{
    return rt::MakeDelegate<void(bool)>([](bool value) { Hear(std::string(Name) + (value ? ":true" : ":false")); });
}

// These are named arrays because a string literal cannot be used as a template argument.
constexpr char kAuth[] = "auth", kProgress[] = "progress", kScore[] = "score", kReset[] = "reset", kBoard[] = "board",
               kFriends[] = "friends";

rt::Ref<rt::String> S(const char* text) { return rt::Ref<rt::String>(rt::NewStringUtf8(text)); }

class GameCenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The scripting engine and the natives must be ready before the platform's static
        // constructor runs and the platform object is made.
        EnsureScriptingEngine();
        RegisterTextureInternalCalls();
        RegisterApplicationInternalCalls();
        RegisterGameCenterInternalCalls();
        GameKit::ResetForTest();
        ResetGameCenterGlue();
        GameCenterPlatform::cctor();
        // The local user is a static member and would otherwise carry a sign-in over from the
        // previous test.
        GameCenterPlatform::m_LocalUser = nullptr;
        platform = rt::New<GameCenterPlatform>();
        g_Heard.clear();
    }
    void TearDown() override
    {
        GameKit::ResetForTest();
        ResetGameCenterGlue();
        GameCenterPlatform::m_LocalUser = nullptr;
    }
    // One frame of the player loop's delivery.
    void Frame() { GameCenterDeliverPendingCallback(); }
    // Lets the service answer everything and the frames run until nothing is left.
    void Settle()
    {
        // Each round lets the service answer everything but delivers just one frame, and a
        // delivered answer may start a further request, so all three counts are checked again. The
        // limit of 50 rounds keeps a chain that never ends from hanging the test; the expectations
        // after it then fail instead.
        for (int i = 0; i < 50 && (GameKit::PendingCompletions() > 0 || GameCenterMarshalledCount() > 0 || GameCenterPendingCount() > 0); ++i)
        {
            GameKit::RunAllCompletions();
            Frame();
        }
    }
    void SignIn()
    {
        // The service is signed in first, because Authenticate reports what the service says. The
        // list is emptied at the end so that a test sees only its own callbacks.
        GameKit::SignInForTest("Ada", "G:1");
        platform->Authenticate(platform->get_localUser(), BoolHeard<kAuth>());
        Settle();
        ASSERT_EQ(g_Heard, (std::vector<std::string>{"auth:true"}));
        g_Heard.clear();
    }
    rt::Ref<GameCenterPlatform> platform;
};
} // namespace

TEST_F(GameCenterTest, WithoutGameKitRequestsAnswerAtOnce)
{
    // A fresh local user before sign-in, not populated.
    rt::Ref<LocalUser> user = platform->get_localUser();
    EXPECT_EQ(user->get_state(), kUserStateUnknown);
    EXPECT_FALSE(user->get_authenticated());
    EXPECT_EQ(rt::StringToUtf8(user->get_id().get()), rt::StringToUtf8(PlaceholderUserId().get()));
    // This image is 32 wide, while the user image asked for directly below is 76 wide, so the two
    // defaults can be told apart.
    EXPECT_EQ(user->get_image()->get_width(), 32);

    platform->Authenticate(user, BoolHeard<kAuth>());
    // No frame has run here: without a sign-in the callback is called from inside the request
    // itself.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"auth:false"}));
    EXPECT_EQ(rt::StringToUtf8(GameCenterPlatform::Internal_UserName().get()), "");
    EXPECT_EQ(rt::StringToUtf8(GameCenterPlatform::Internal_UserID().get()), "");
    EXPECT_FALSE(GameCenterPlatform::Internal_Authenticated());
    EXPECT_EQ(GameCenterPlatform::Internal_UserImage()->get_width(), 76);

    // Before sign-in the achievements are an empty array at once, and GameKit is not asked.
    LogCapture capture;
    // A static can be written by the lambda without a capture. Starting at -1 separates "never
    // called" from an empty array, whose length is 0.
    static int32_t length = -1;
    platform->LoadAchievements(rt::MakeDelegate<void(rt::Ref<rt::Array<rt::Ref<Achievement>>>)>(
        [](rt::Ref<rt::Array<rt::Ref<Achievement>>> list) { length = list->Length(); }));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(GameKit::TestService().achievementLoads, 0);
    EXPECT_THAT(capture.All(), ::testing::HasSubstr(kNotAuthenticatedMessage));
    // Friends without sign-in: the friends callback hears false at once, even before the script
    // asked for the local user.
    GameCenterPlatform::m_LocalUser = nullptr;
    platform->LoadFriends(nullptr, BoolHeard<kFriends>());
    EXPECT_EQ(g_Heard.back(), "friends:false");
    // The other requests answer false the same way, and nothing is left for later frames.
    platform->ReportScore(10, S("board"), BoolHeard<kScore>());
    EXPECT_EQ(g_Heard.back(), "score:false");
    // Nothing is queued and no score reached the service, so the refused request leaves no work
    // behind.
    EXPECT_EQ(GameCenterPendingCount(), 0u);
    EXPECT_TRUE(GameKit::TestService().reportedScores.empty());
}

TEST_F(GameCenterTest, ProgressIsReportedOnlyWhenItRisesAndOnceMoreAfterEachLoad)
{
    // The service already holds 50 percent for "a1", which is the value the first report has to
    // beat.
    GameKit::TestService().achievements = {GameKit::Achievement{"a1", 50.0}};
    SignIn();
    // With a cache a report is tried at once and again once the achievements are loaded, so the
    // script hears from both passes; the first report, without a cache, only after the load.
    struct Case
    {
        const char* id;
        double percent;
        std::vector<std::string> heard;
        size_t sent; // reports sent in all, after this one
    };
    // The cases build on each other and must stay in this order. The first has no cache and is
    // heard once, after the load: 80 is above 50 and is sent. Then 80 is the known value, so 80
    // and 20 are refused in both passes. "new" at 10 is sent by the first pass and refused by the
    // second, which already finds 10. The total sent therefore runs 1, 1, 1, 2, 2.
    const Case cases[] = {
        {"a1", 80.0, {"progress:true"}, 1},                    // higher than the loaded 50: sent
        {"a1", 80.0, {"progress:false", "progress:false"}, 1}, // the same: nothing sent
        {"a1", 20.0, {"progress:false", "progress:false"}, 1}, // lower: nothing sent
        {"new", 10.0, {"progress:true", "progress:false"}, 2}, // unknown: created, cached and sent once
        {"new", 10.0, {"progress:false", "progress:false"}, 2},
    };
    int loads = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.percent));
        // Callbacks are compared per case, while the service's list of reports keeps growing
        // across the cases.
        g_Heard.clear();
        platform->ReportProgress(S(c.id), c.percent, BoolHeard<kProgress>());
        Settle();
        EXPECT_EQ(g_Heard, c.heard);
        EXPECT_EQ(GameKit::TestService().reportedAchievements.size(), c.sent);
        // The expected number of loads goes up by one with each case, so a refused report must
        // load the achievements too.
        EXPECT_EQ(GameKit::TestService().achievementLoads, ++loads) << "every report loads the achievements";
    }
    // Index 0 is the 80 percent report for "a1"; the second one sent is the new achievement.
    EXPECT_EQ(GameKit::TestService().reportedAchievements[1].identifier, "new");
    EXPECT_EQ(GameKit::TestService().reportedAchievements[1].percentComplete, 10.0);
}

TEST_F(GameCenterTest, ProgressWhoseLoadFailsEndsSilentlyAfterTheReportAtOnce)
{
    GameKit::TestService().achievements = {GameKit::Achievement{"a1", 50.0}};
    SignIn();
    // Only the named operation fails; the sign-in above was completed before this was set.
    GameKit::TestService().failing = {"achievements"};
    // No cache yet: the failed load ends the report without a callback and sends nothing.
    platform->ReportProgress(S("a1"), 80.0, BoolHeard<kProgress>());
    Settle();
    EXPECT_TRUE(g_Heard.empty());
    EXPECT_TRUE(GameKit::TestService().reportedAchievements.empty());

    // With a cache, the report at once is still made and heard; the failed load adds nothing.
    GameKit::TestService().failing.clear();
    // This report loads successfully and so builds the cache that the next part needs. Its 80
    // percent is the first report sent.
    platform->ReportProgress(S("a1"), 80.0, BoolHeard<kProgress>());
    Settle();
    g_Heard.clear();
    GameKit::TestService().failing = {"achievements"};
    platform->ReportProgress(S("a1"), 90.0, BoolHeard<kProgress>());
    Settle();
    // One callback is heard, not two: the report made at once succeeds, and the pass that would
    // follow the load never happens.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"progress:true"}));
    // The two reports are the 80 that built the cache and the 90 sent at once.
    ASSERT_EQ(GameKit::TestService().reportedAchievements.size(), 2u);
    EXPECT_EQ(GameKit::TestService().reportedAchievements[1].percentComplete, 90.0);
}

TEST_F(GameCenterTest, FinishingCallsOfOneFrameArriveInLaterFramesInOrder)
{
    SignIn();
    platform->ReportScore(1234, S("board"), BoolHeard<kScore>());
    GameCenterPlatform::ResetAllAchievements(BoolHeard<kReset>());
    // The service finishes both requests before a frame runs, yet nothing is heard: finishing only
    // queues the calls.
    GameKit::RunAllCompletions();
    EXPECT_TRUE(g_Heard.empty());
    // A frame delivers a single queued call, so two answers need two frames and keep the order of
    // their requests.
    Frame();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"score:true"}));
    Frame();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"score:true", "reset:true"}));
    ASSERT_EQ(GameKit::TestService().reportedScores.size(), 1u);
    EXPECT_EQ(GameKit::TestService().reportedScores[0].second, 1234);
}

TEST_F(GameCenterTest, AnAnswerOnAnotherThreadIsDeliveredOnTheMainThreadNextFrame)
{
    // Cy's photo is 4 x 3 points, an 8 x 6 PNG; Bo has none.
    std::vector<uint8_t> rgba(8 * 6 * 4, 200);
    // The size in points is half the size in pixels, so a later width of 8 can only come from the
    // picture and not from the 4 points.
    GameKit::Photo photo{4, 3, {}};
    // The encoder hands its output to a callback, which appends to the vector and so works whether
    // the bytes come in one piece or several.
    ASSERT_TRUE(EncodePNG(rgba.data(), 8, 6, 32, kTexFormatRGBA32, &photo.png, [](void* out, const void* bytes, size_t count) {
        auto* png = static_cast<std::vector<uint8_t>*>(out);
        png->insert(png->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    }));
    GameKit::TestService().players = {GameKit::Player{"Bo", "G:2", {}}, GameKit::Player{"Cy", "G:3", photo}};
    GameKit::TestService().friendIDs = {"G:2", "G:3"};
    SignIn();
    platform->LoadFriends(platform->get_localUser(), BoolHeard<kFriends>());
    // Exactly one completion is open, so the service thread below answers this request and no
    // other.
    ASSERT_EQ(GameKit::PendingCompletions(), 1u);
    std::thread service([] { GameKit::RunNextCompletion(); });
    // Joining first makes the check certain: the answer has been handed over by the other thread
    // and is waiting, but no script callback has run.
    service.join();
    EXPECT_TRUE(g_Heard.empty());
    EXPECT_EQ(GameCenterMarshalledCount(), 1u);
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"friends:true"}));
    // The last callback ran on the test's own thread, although the answer came from another one.
    EXPECT_EQ(g_LastThread, std::this_thread::get_id());
    rt::Ref<UserArray> friends = platform->get_localUser()->get_friends();
    ASSERT_EQ(friends->Length(), 2);
    // The friends keep the order of the service's list, so index 1 is Cy, the one with a photo.
    EXPECT_EQ(rt::StringToUtf8((*friends)[1]->get_userName().get()), "Cy");
    EXPECT_TRUE((*friends)[0]->get_isFriend());
    EXPECT_EQ((*friends)[0]->get_image()->get_width(), 76) << "no photo: the default image";
    // The photo's picture was decoded into its texture.
    EXPECT_EQ((*friends)[1]->get_image()->get_width(), 8);
    EXPECT_EQ((*friends)[1]->get_image()->get_height(), 6);

    // A failed friends load reaches the friends callback with false.
    GameKit::TestService().failing = {"friends"};
    // The friends loaded above are not needed again; only the callback's answer is checked for the
    // failing load.
    g_Heard.clear();
    platform->LoadFriends(platform->get_localUser(), BoolHeard<kFriends>());
    Settle();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"friends:false"}));
}

TEST_F(GameCenterTest, AnEmptyUsersLoadEndsWithoutClearingTheUsers)
{
    SignIn();
    // This leaves an array of two users, so a length of 2 later shows that the old array was
    // passed on.
    GameCenterPlatform::ClearUsers(2);
    static int32_t length = -1;
    platform->LoadUsers(rt::NewArray<rt::Ref<rt::String>>(0), rt::MakeDelegate<void(rt::Ref<UserArray>)>(
                                                                   [](rt::Ref<UserArray> users) { length = users->Length(); }));
    // No service completion is run here; for an empty request a frame at most is enough to bring
    // the answer.
    Frame();
    EXPECT_EQ(length, 2) << "the users array of before, not cleared to 0";
}

TEST_F(GameCenterTest, LeaderboardLoadsKeepOneEntryEachAndTheNewestAnswersLoading)
{
    // The first value is 4294967296 + 7 = 4294967303, which does not fit in 32 bits, so it arrives
    // intact only if both halves are carried over. Its player "G:1" is the one SignIn uses; "G:9"
    // is somebody else.
    GameKit::TestService().scores["board"] = {GameKit::Score{"board", (int64_t(1) << 32) + 7, 86400, "4294967303", "G:1", 1},
                                              GameKit::Score{"board", 5, 0, "5", "G:9", 2}};
    SignIn();
    rt::Ref<Leaderboard> board = platform->CreateLeaderboard();
    // These are the defaults of a new leaderboard: ranks 1 to 10, and the scope numbers a load
    // uses when the script sets nothing.
    EXPECT_EQ(board->get_userScope(), 0);
    EXPECT_EQ(board->get_timeScope(), 2);
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    board->set_id(S("board"));
    // The platform takes the board as a plain object; the new reference still points to the same
    // board, which is how its loads are found again.
    platform->LoadScores(rt::Ref<rt::Object>(board.get()), BoolHeard<kBoard>());
    EXPECT_TRUE(platform->GetLoading(rt::Ref<rt::Object>(board.get())));
    // The first load finishes while a second one for the same board runs.
    GameKit::RunAllCompletions();
    Frame();
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"board:true"}));
    platform->LoadScores(rt::Ref<rt::Object>(board.get()), BoolHeard<kBoard>());
    // The finished first load keeps its entry, so one board now has two. The first would answer
    // "not loading", so the true below must come from the second.
    EXPECT_EQ(GameCenterPlatform::m_GcBoards->get_Count(), 2);
    EXPECT_TRUE(platform->GetLoading(rt::Ref<rt::Object>(board.get()))) << "the newest load answers";
    Settle();
    EXPECT_FALSE(platform->GetLoading(rt::Ref<rt::Object>(board.get())));
    // The scores reached the board, converted.
    ASSERT_EQ(board->get_scores()->Length(), 2);
    rt::Ref<Score> first = (*board->get_scores())[0];
    EXPECT_EQ(first->get_value(), (int64_t(1) << 32) + 7);
    // A tick is 100 nanoseconds, so a second has 10,000,000 of them and the date lies one day
    // after second 0.
    EXPECT_EQ(first->get_date().Ticks(), GameCenter::DateFromSeconds(0).Ticks() + int64_t(86400) * 10000000);
    EXPECT_EQ(board->get_maxRange(), 2u);
    // The local user's score is the one whose player id matches the signed-in user, which is rank
    // 1.
    EXPECT_EQ(board->get_localUserScore()->get_rank(), 1);
    // Disposing twice is safe; a disposed loader no longer loads.
    rt::Ref<GcLeaderboard> loader = GameCenterPlatform::m_GcBoards->get_Item(0);
    loader->Dispose();
    loader->Dispose();
    EXPECT_FALSE(loader->Loading());
}

TEST_F(GameCenterTest, RecordsConvertTheirValuesAndDates)
{
    GcScoreData score{};
    score.category = S("c");
    score.valueHigh = 1;
    // The low half is negative as a signed number but must be joined as unsigned: 4294967296 +
    // 2147483648 = 6442450944. Extending its sign would give 2147483648 instead.
    score.valueLow = int32_t(0x80000000u);
    // Dates are seconds since the start of 1970, and 86400 seconds are one day, hence 2 January.
    score.date = 86400;
    EXPECT_EQ(score.ToScore()->get_value(), 6442450944);
    EXPECT_EQ(score.ToScore()->get_date().Ticks(), sys::DateTime::Make(1970, 1, 2).Ticks());
    GcAchievementData achievement{};
    achievement.identifier = S("a");
    achievement.lastReportedDate = 86400;
    // A value of 2 shows that anything other than 0 counts as completed, not just 1.
    achievement.completed = 2;
    EXPECT_EQ(achievement.ToAchievement()->get_lastReportedDate().Ticks(), sys::DateTime::Make(1970, 1, 2).Ticks());
    EXPECT_TRUE(achievement.ToAchievement()->get_completed());
}

// A registered property's value as a script reads it (boxed for value types).
rt::Object* ReadProperty(rt::Object* target, const char* name)
{
    // The search goes from the object's own class up through its parents, so inherited properties
    // are found and the most derived one wins.
    for (const rt::ClassRecord* k = target->klass_; k != nullptr; k = k->parent)
        for (const rt::PropertyRecord& p : k->properties)
            if (std::string(p.name) == name)
            {
                // An exception in the getter comes back through this pointer instead of being
                // thrown, so it has to be checked explicitly.
                sys::Exception* raised = nullptr;
                rt::Object* value = rt::InvokeMethod(p.getter, target, nullptr, &raised, rt::kInvokeConverting);
                EXPECT_EQ(raised, nullptr) << name;
                return value;
            }
    ADD_FAILURE() << "no property " << name << " on " << target->klass_->name;
    return nullptr;
}

// Calls ToString through the class record, as a script call would, and not through the C++ type. A
// missing method or a null result becomes "<null>", so the comparison fails readably.
std::string TextOf(rt::Object* object)
{
    sys::Exception* raised = nullptr;
    const rt::MethodRecord* toString = object->klass_->FindMethod("ToString", 0);
    EXPECT_NE(toString, nullptr) << object->klass_->name;
    rt::Object* text = toString != nullptr ? rt::InvokeMethod(toString, object, nullptr, &raised) : nullptr;
    EXPECT_EQ(raised, nullptr);
    return text != nullptr ? rt::StringToUtf8(static_cast<rt::String*>(text)) : std::string("<null>");
}

TEST_F(GameCenterTest, RecordsShowTheirMembersAndTextForms)
{
    GcScoreData scoreData{};
    scoreData.category = S("board");
    scoreData.valueLow = 1200;
    scoreData.date = 86400;
    scoreData.formattedValue = S("1,200 pts");
    scoreData.playerID = S("G:7");
    scoreData.rank = 3;
    rt::Ref<Score> score = scoreData.ToScore();
    EXPECT_EQ(rt::StringToUtf8(static_cast<rt::String*>(ReadProperty(score.get(), "userID"))), "G:7");
    EXPECT_EQ(rt::StringToUtf8(static_cast<rt::String*>(ReadProperty(score.get(), "formattedValue"))), "1,200 pts");
    EXPECT_EQ(rt::Unbox<sys::DateTime>(ReadProperty(score.get(), "date")).Ticks(), sys::DateTime::Make(1970, 1, 2).Ticks());
    // The date text is produced by the same type that the records use, so the expected strings do
    // not fix a date format of their own.
    const std::string date = rt::StringToUtf8(sys::DateTime::Make(1970, 1, 2).ToString().get());
    EXPECT_EQ(TextOf(score.get()), "Rank: '3' Value: '1200' Category: 'board' PlayerID: 'G:7' Date: '" + date + "'");

    GcAchievementData achievementData{};
    achievementData.identifier = S("first-win");
    achievementData.percentCompleted = 50.5;
    // Completed is 0 and hidden is 1, so "False - True" in the text also proves their order.
    achievementData.completed = 0;
    achievementData.hidden = 1;
    achievementData.lastReportedDate = 86400;
    rt::Ref<Achievement> achievement = achievementData.ToAchievement();
    EXPECT_EQ(rt::Unbox<sys::DateTime>(ReadProperty(achievement.get(), "lastReportedDate")).Ticks(),
              sys::DateTime::Make(1970, 1, 2).Ticks());
    EXPECT_EQ(TextOf(achievement.get()), "first-win - 50.5 - False - True - " + date);

    rt::Ref<AchievementDescription> description = rt::New<AchievementDescription>(
        S("first-win"), S("First win"), rt::Ref<OlvexEngine::Texture2D>(), S("Won once"), S("Win a round"), false, 10);
    EXPECT_EQ(rt::StringToUtf8(static_cast<rt::String*>(ReadProperty(description.get(), "achievedDescription"))), "Won once");
    // The text gives the achieved description before the unachieved one, then the points and last
    // the hidden flag.
    EXPECT_EQ(TextOf(description.get()), "first-win - First win - Won once - Win a round - 10 - False");

    rt::Ref<Leaderboard> board = rt::New<Leaderboard>();
    const Range range = rt::Unbox<Range>(ReadProperty(board.get(), "range"));
    EXPECT_EQ(range.from, 1);
    EXPECT_EQ(range.count, 10);
    EXPECT_EQ(static_cast<rt::ArrayBase*>(ReadProperty(board.get(), "scores"))->Length(), 0);
    board->SetTitle(S("Weekly"));
    // The array has two places that are never filled in; the text needs only its length and shows
    // Scores: '2'. MaxRange stays 0, since setting scores does not touch it.
    rt::Ref<rt::Array<rt::Ref<Score>>> scores(rt::NewArray<rt::Ref<Score>>(2));
    board->SetScores(scores);
    EXPECT_EQ(rt::StringToUtf8(static_cast<rt::String*>(ReadProperty(board.get(), "title"))), "Weekly");
    EXPECT_EQ(TextOf(board.get()), "ID: '" + rt::StringToUtf8(board->get_id().get()) +
                                       "' Title: 'Weekly' Loading: 'False' Range: [1,10] MaxRange: '0' Scores: '2' "
                                       "UserScope: '0' TimeScope: '2' UserFilter: '0'");
    board->SetScores(rt::Ref<rt::Array<rt::Ref<Score>>>());
    try
    {
        // ToString is called directly here and not through TextOf, because the test wants the
        // thrown exception itself and checks its class.
        board->ToString();
        ADD_FAILURE() << "null scores raise";
    }
    catch (const rt::ManagedThrow& thrown)
    {
        EXPECT_EQ(thrown.get()->klass_, rt::ClassOf<sys::NullReferenceException>());
    }
}

TEST_F(GameCenterTest, AnImageForAnIndexOutsideTheFriendsLogsAndChangesNothing)
{
    // Makes room for two friends; the loop then fills places 0 and 1 by index.
    GameCenterPlatform::ClearFriends(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        GcUserProfileData data{};
        data.userName = S("f");
        data.userID = S("id");
        data.isFriend = 1;
        GameCenterPlatform::SetFriends(data, i);
    }
    // Holding the array lets the test see that a refused image leaves the same array in place and
    // does not swap in a new one.
    rt::Ref<UserArray> friends = GameCenterPlatform::s_friends;
    rt::Ref<OlvexEngine::Texture2D> image = rt::New<OlvexEngine::Texture2D>(8, 8);
    // With two friends the valid indices are 0 and 1, so -1 and 2 are the nearest values outside
    // on either side.
    for (int32_t index : {-1, 2})
    {
        SCOPED_TRACE(index);
        LogCapture capture;
        GameCenterPlatform::SetFriendImage(image, index);
        EXPECT_EQ(capture.Lines().size(), 2u);
        EXPECT_THAT(capture.All(), ::testing::HasSubstr(kImageIndexMessage));
        EXPECT_EQ(GameCenterPlatform::s_friends.get(), friends.get());
        EXPECT_EQ((*friends)[0]->get_image().get(), nullptr);
        EXPECT_EQ((*friends)[1]->get_image().get(), nullptr);
    }
    // The same call with a valid index stores the image, so the refusals above were due to the
    // index alone.
    GameCenterPlatform::SetFriendImage(image, 1);
    EXPECT_EQ((*friends)[1]->get_image().get(), image.get());
}

namespace
{
// The shown panel's lines once the service has answered.
std::vector<std::string> PanelLines()
{
    // The text for "no panel" turns a missing panel into a failed comparison and not a crash.
    GameCenterPanel* panel = GameCenterShownPanel();
    return panel != nullptr ? panel->Lines() : std::vector<std::string>{"(no panel)"};
}

// Ends a touch 10 points below the top of the button. Close sits directly on the window, so its
// frame is already in window coordinates. The event goes straight to the button, with no hit test
// by the window.
void TouchClose(GameCenterPanel& panel)
{
    Touch finger;
    finger.windowLocation = Point{10, panel.CloseButton().Frame().origin.y + 10};
    panel.CloseButton().TouchesEnded({&finger}, TouchEvent{});
}
} // namespace

TEST_F(GameCenterTest, ScreensArePanelsListingWhatTheServiceHoldsWithClose)
{
    Window window{Rect{Point{}, Size{320, 480}}};
    // The window has to be shown before any panel is, because the panel and its Close button are
    // placed on it.
    window.MakeKeyAndVisible();

    // Before sign-in the panel says so, and Close takes it away.
    platform->ShowAchievementsUI();
    GameCenterPanel* panel = GameCenterShownPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Presented());
    EXPECT_EQ(panel->Title(), "Achievements");
    EXPECT_EQ(PanelLines(), (std::vector<std::string>{"Sign in to the social platform to see achievements."}));
    EXPECT_EQ(panel->CloseButton().Title(), "Close");
    EXPECT_EQ(panel->CloseButton().Superview(), &window);
    TouchClose(*panel);
    EXPECT_EQ(GameCenterShownPanel(), nullptr);
    // Closing removes the panel's view as well as the button, leaving the window empty.
    EXPECT_TRUE(window.Subviews().empty());
    Frame();

    GameKit::TestService().descriptions = {
        GameKit::AchievementDescription{"a1", "First win", "Won a game", "Win a game", false, 10, {}},
        GameKit::AchievementDescription{"a2", "Secret", "", "", true, 5, {}},
        GameKit::AchievementDescription{"a3", "Collector", "Has every card", "Collect every card", false, 50, {}},
    };
    // "a1" is at 100 percent and is listed with its achieved text; "a3" is at 40 and gets the
    // unachieved one. "a2" is hidden and has no progress, so the expected lines leave it out.
    GameKit::TestService().achievements = {GameKit::Achievement{"a1", 100.0}, GameKit::Achievement{"a3", 40.0}};
    GameKit::TestService().scores["weekly"] = {GameKit::Score{"weekly", 900, 0, "900 pts", "G:1", 1},
                                               GameKit::Score{"weekly", 700, 0, "", "G:7", 2}};
    SignIn();
    struct Case
    {
        const char* title;
        std::vector<std::string> lines;
        std::function<void()> show;
        const char* failing; // the service operation that fails, or null
    };
    // In the "weekly" case "G:1" appears as Ada and with the formatted "900 pts". "G:7" is not a
    // known player and its formatted text is empty, so its id and the plain value 700 are shown.
    const Case cases[] = {
        {"Achievements", {"First win - 100% - Won a game", "Collector - 40% - Collect every card"},
         [this] { platform->ShowAchievementsUI(); }, nullptr},
        {"Achievements", {"The achievements cannot be loaded: The descriptions request failed"},
         [this] { platform->ShowAchievementsUI(); }, "descriptions"},
        {"Leaderboard: weekly", {"1. Ada 900 pts", "2. G:7 700"},
         [] { GameCenterPlatform::ShowLeaderboardUI(S("weekly"), 1); }, nullptr},
        {"Leaderboard", {"No scores."}, [this] { platform->ShowLeaderboardUI(); }, nullptr},
        {"Leaderboard", {"The scores cannot be loaded: The scores request failed"},
         [this] { platform->ShowLeaderboardUI(); }, "scores"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        // The failure list is cleared for each case, so that a failure set for one does not reach
        // the next.
        GameKit::TestService().failing.clear();
        if (c.failing != nullptr)
            GameKit::TestService().failing = {c.failing};
        c.show();
        ASSERT_NE(GameCenterShownPanel(), nullptr);
        EXPECT_EQ(GameCenterShownPanel()->Title(), c.title);
        // The service has not answered yet, so the panel must already be up with its waiting text;
        // the real lines come after Settle.
        EXPECT_EQ(PanelLines(), (std::vector<std::string>{"Loading..."}));
        Settle();
        EXPECT_EQ(PanelLines(), c.lines);
        TouchClose(*GameCenterShownPanel());
        EXPECT_TRUE(window.Subviews().empty());
        Frame();
    }
    // A second show replaces the first panel: one on the window at a time.
    platform->ShowLeaderboardUI();
    platform->ShowAchievementsUI();
    // The replaced leaderboard's answer arrives here too and must not change the panel that is now
    // shown.
    Settle();
    // The two subviews are the panel's view and its Close button; a leftover first panel would
    // make it more.
    EXPECT_EQ(window.Subviews().size(), 2u);
    EXPECT_EQ(GameCenterShownPanel()->Title(), "Achievements");
    // Resetting the glue must take a panel that is still open off the window as well.
    ResetGameCenterGlue();
    EXPECT_TRUE(window.Subviews().empty());
}

// The panel shows what it holds as its views draw it: an opaque panel over the whole window, the
// title then each line as text inside it (above Close), and the lines follow the service's answer.
TEST_F(GameCenterTest, ThePanelsTitleAndLinesAreTextsItsViewsShowAboveClose)
{
    Window window{Rect{Point{}, Size{568, 320}}};
    window.MakeKeyAndVisible();
    // The panel is built directly, without the service, and its close callback does nothing
    // because the test never closes it.
    GameCenterPanel panel("Leaderboard", [] {});
    panel.Present();
    panel.SetLines({"1. Ada 900 pts", "2. G:7 700"});
    View* view = panel.GetView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Superview(), &window);
    EXPECT_EQ(view->BackgroundColor().a, 1.0f) << "the game does not show through the panel";
    // Collects the text and frame of each visible child in view order. Hidden views and views
    // without text are left out, so a row that is kept but hidden does not count as a line.
    auto texts = [&] {
        std::vector<std::pair<std::string, Rect>> out;
        for (const View* child : view->Subviews())
            if (!child->Hidden() && child->DrawnText() != nullptr)
                out.emplace_back(child->DrawnText()->text, child->Frame());
        return out;
    };
    struct Case
    {
        const char* name;
        std::vector<std::string> lines;
    };
    // The first case sets the same two lines again and the second sets fewer, so appending to the
    // old lines or leaving one behind would give a wrong count.
    const Case cases[] = {
        {"two scores", {"1. Ada 900 pts", "2. G:7 700"}},
        {"replaced by one line", {"No scores."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        panel.SetLines(c.lines);
        const auto shown = texts();
        // The title takes one place, so two lines make three texts. The test stops on a mismatch
        // because the loop indexes the lines by this count.
        ASSERT_EQ(shown.size(), c.lines.size() + 1);
        EXPECT_EQ(shown[0].first, "Leaderboard");
        // Holds the bottom edge of the text before. Each text has to start at or below it, which
        // rules out overlaps as well as a wrong order.
        float below = 0.0f;
        for (size_t i = 0; i < shown.size(); ++i)
        {
            if (i > 0)
                EXPECT_EQ(shown[i].first, c.lines[i - 1]);
            const Rect f = shown[i].second;
            EXPECT_GE(f.origin.y, below) << "each text under the one before";
            EXPECT_GE(f.origin.x, 0.0f);
            EXPECT_LE(f.origin.x + f.size.width, 568.0f);
            EXPECT_LE(f.origin.y + f.size.height, panel.CloseButton().Frame().origin.y) << "above Close";
            below = f.origin.y + f.size.height;
        }
    }
}
