/*
 * Carries social data in two forms: records with string references, integer flags and split
 * numbers for crossing from the glue, and managed objects that scripts hold. The To... methods
 * turn the first form into the second. A request leaves GameCenterPlatform through an Internal_
 * call that returns no result, and the answer comes back through a static wrapper, which passes it
 * to the stored callback. Friends, users and achievement descriptions arrive item by item into
 * static arrays between a Clear call and a Trigger call; achievements and category scores arrive
 * as one array. Scores for a Leaderboard object take a third path, through a GcLeaderboard that
 * stays tied to that object.
 */
#pragma once
// The social platform of the managed API: the data classes scripts receive (UserProfile,
// LocalUser, Achievement, AchievementDescription, Score, Leaderboard), the plain records the Game
// Center glue fills (GcUserProfileData, GcAchievementDescriptionData, GcAchievementData,
// GcScoreData) and GameCenterPlatform with its per-load GcLeaderboard.
//
// A request stores the script's callback in a static field and starts the work through an internal
// call; the glue (Classes/Olvex/Kits/GameCenter.h) answers later by invoking the static entry points
// below by name, always on the main thread. Requests made before sign-in do not reach the platform:
// their callback gets false or an empty array at once, after a logged message. Each request
// overwrites its callback field; callbacks are never cleared after use. `leaderboards` keeps every
// board load for the process; GetLoading answers from the newest load of a board.
// Main thread only. Null arrays or a null local user raise NullReferenceException where a member
// reads them.

#include "Platform/Corlib/System/List.h"
#include "Platform/Corlib/System/Time.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

#include <cstdint>

namespace OlvexEngine
{
namespace SocialPlatforms
{
inline constexpr int32_t kUserStateUnknown = 3; // what new and converted profiles get
// Scopes travel as plain int32_t values through Leaderboard and the load calls, so the compiler
// does not catch a user scope passed where a time scope is expected.
inline constexpr int32_t kUserScopeGlobal = 0;
inline constexpr int32_t kTimeScopeAllTime = 2;

// A start and a length, not a start and an end: from 11 with count 10 covers 11 to 20. Nothing is
// checked here, so a negative or zero count is stored as given.
struct Range
{
    OLX_VALUE_TYPE(Range)
    int32_t from;
    int32_t count;
    void ctor(int32_t fromValue, int32_t countValue)
    {
        from = fromValue;
        count = countValue;
    }
};

// The profile shared by friends, looked-up users and the local user. Getters hand out the same
// references the object holds, so a picture set later is seen by everyone already holding the
// profile.
class UserProfile : public rt::Object
{
    OLX_CLASS(UserProfile, rt::Object)
public:
    rt::Ref<rt::String> m_UserName;
    rt::Ref<rt::String> m_ID;
    bool m_IsFriend;
    // Has a getter but no setter, so it keeps what construction gave it unless the public field is
    // written directly.
    int32_t m_State;
    rt::Ref<Texture2D> m_Image;

    void ctor();
    void ctor(rt::Ref<rt::String> name, rt::Ref<rt::String> id, bool isFriend, int32_t state, rt::Ref<Texture2D> image);
    rt::Ref<rt::String> get_userName() { return m_UserName; }
    rt::Ref<rt::String> get_id() { return m_ID; }
    bool get_isFriend() { return m_IsFriend; }
    int32_t get_state() { return m_State; }
    rt::Ref<Texture2D> get_image() { return m_Image; }
    void SetUserName(rt::Ref<rt::String> name) { m_UserName = name; }
    void SetUserID(rt::Ref<rt::String> id) { m_ID = id; }
    void SetImage(rt::Ref<Texture2D> image) { m_Image = image; }
    rt::String* ToString() override;
};
// The id every new profile starts with: the local user is populated while it still has it.
rt::Ref<rt::String> PlaceholderUserId();

// The signed-in player: a profile plus a friend list and account flags. Being a UserProfile, it
// also starts with the placeholder id, and that id doubles as the mark that it has not been
// populated yet.
class LocalUser : public UserProfile
{
    OLX_CLASS(LocalUser, UserProfile)
public:
    // Held and returned by reference. A script that changes an element of the array from
    // get_friends changes this list too.
    rt::Ref<rt::Array<rt::Ref<UserProfile>>> m_Friends;
    bool m_Authenticated;
    bool m_Underage;

    void ctor();
    void SetFriends(rt::Ref<rt::Array<rt::Ref<UserProfile>>> friends) { m_Friends = friends; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    void SetUnderage(bool value) { m_Underage = value; }
    bool get_authenticated() { return m_Authenticated; }
    bool get_underage() { return m_Underage; }
    rt::Ref<rt::Array<rt::Ref<UserProfile>>> get_friends() { return m_Friends; }
};

// Serves both directions: scripts create one to report progress, and loads return filled ones.
// Only the id and the percentage have setters; completion, the hidden flag and the date come from
// a constructor.
class Achievement : public rt::Object
{
    OLX_CLASS(Achievement, rt::Object)
public:
    bool m_Completed;
    bool m_Hidden;
    sys::DateTime m_LastReportedDate;
    rt::Ref<rt::String> m_Id;
    double m_PercentCompleted;

    void ctor(rt::Ref<rt::String> id, double percentCompleted, bool completed, bool hidden, sys::DateTime lastReportedDate);
    void ctor(rt::Ref<rt::String> id, double percentCompleted);
    void ctor();
    rt::Ref<rt::String> get_id() { return m_Id; }
    void set_id(rt::Ref<rt::String> value) { m_Id = value; }
    double get_percentCompleted() { return m_PercentCompleted; }
    // Stores the number only. Setting 100.0 leaves m_Completed as it was, and no range check is
    // made.
    void set_percentCompleted(double value) { m_PercentCompleted = value; }
    bool get_completed() { return m_Completed; }
    bool get_hidden() { return m_Hidden; }
    sys::DateTime get_lastReportedDate() { return m_LastReportedDate; }
    // "id - percent - completed - hidden - date", the values in the runtime's text forms.
    rt::String* ToString() override;
};

// The fixed texts and points of an achievement, apart from the player's progress, which
// Achievement holds. The two are matched by id.
class AchievementDescription : public rt::Object
{
    OLX_CLASS(AchievementDescription, rt::Object)
public:
    rt::Ref<rt::String> m_Title;
    rt::Ref<Texture2D> m_Image;
    rt::Ref<rt::String> m_AchievedDescription;
    rt::Ref<rt::String> m_UnachievedDescription;
    bool m_Hidden;
    int32_t m_Points;
    rt::Ref<rt::String> m_Id;

    // Title, achieved text and unachieved text share one type, so swapped arguments compile. The
    // achieved text comes before the unachieved one, the same order as in
    // GcAchievementDescriptionData.
    void ctor(rt::Ref<rt::String> id, rt::Ref<rt::String> title, rt::Ref<Texture2D> image, rt::Ref<rt::String> achieved,
              rt::Ref<rt::String> unachieved, bool hidden, int32_t points);
    rt::Ref<rt::String> get_id() { return m_Id; }
    void set_id(rt::Ref<rt::String> value) { m_Id = value; }
    rt::Ref<rt::String> get_title() { return m_Title; }
    rt::Ref<Texture2D> get_image() { return m_Image; }
    bool get_hidden() { return m_Hidden; }
    int32_t get_points() { return m_Points; }
    rt::Ref<rt::String> get_achievedDescription() { return m_AchievedDescription; }
    rt::Ref<rt::String> get_unachievedDescription() { return m_UnachievedDescription; }
    // Lets the picture be added after the description has been built, which
    // SetAchievementDescriptionImage needs because it brings only a texture and an index.
    void SetImage(rt::Ref<Texture2D> image) { m_Image = image; }
    // "id - title - achieved - unachieved - points - hidden".
    rt::String* ToString() override;
};

class Score : public rt::Object
{
    OLX_CLASS(Score, rt::Object)
public:
    sys::DateTime m_Date;
    rt::Ref<rt::String> m_FormattedValue;
    rt::Ref<rt::String> m_UserID;
    int32_t m_Rank;
    rt::Ref<rt::String> m_LeaderboardID;
    // 64 bits wide, so it holds scores beyond 2147483647. GcScoreData carries the same number as
    // two 32-bit halves.
    int64_t m_Value;

    void ctor(rt::Ref<rt::String> leaderboardID, int64_t value, rt::Ref<rt::String> userID, sys::DateTime date,
              rt::Ref<rt::String> formattedValue, int32_t rank);
    void ctor(rt::Ref<rt::String> leaderboardID, int64_t value);
    rt::Ref<rt::String> get_leaderboardID() { return m_LeaderboardID; }
    void set_leaderboardID(rt::Ref<rt::String> value) { m_LeaderboardID = value; }
    int64_t get_value() { return m_Value; }
    void set_value(int64_t value) { m_Value = value; }
    rt::Ref<rt::String> get_userID() { return m_UserID; }
    sys::DateTime get_date() { return m_Date; }
    rt::Ref<rt::String> get_formattedValue() { return m_FormattedValue; }
    int32_t get_rank() { return m_Rank; }
    // "Rank: ... Value: ... Category: ... PlayerID: ... Date: ...".
    rt::String* ToString() override;
};

// Both the question and the answer of a score load. The id, scopes, range and user filter describe
// what to load; the scores, title, maximum range and local user's score are the results. A
// callback that gets only a bool relies on this object for the data.
class Leaderboard : public rt::Object
{
    OLX_CLASS(Leaderboard, rt::Object)
public:
    bool m_Loading;
    rt::Ref<Score> m_LocalUserScore;
    // Unsigned, while both fields of Range are signed. Comparing the two directly converts the
    // signed side, so a count of -1 would compare as 4294967295; convert deliberately.
    uint32_t m_MaxRange;
    rt::Ref<rt::Array<rt::Ref<Score>>> m_Scores;
    rt::Ref<rt::String> m_Title;
    rt::Ref<rt::Array<rt::Ref<rt::String>>> m_UserFilter;
    rt::Ref<rt::String> m_Id;
    int32_t m_UserScope;
    Range m_Range;
    int32_t m_TimeScope;

    void ctor();
    rt::Ref<rt::String> get_id() { return m_Id; }
    void set_id(rt::Ref<rt::String> value) { m_Id = value; }
    int32_t get_userScope() { return m_UserScope; }
    void set_userScope(int32_t value) { m_UserScope = value; }
    // Returns a copy, since Range is a value type. Changing the returned range does not affect the
    // board until it is passed to set_range.
    Range get_range() { return m_Range; }
    void set_range(Range value) { m_Range = value; }
    int32_t get_timeScope() { return m_TimeScope; }
    void set_timeScope(int32_t value) { m_TimeScope = value; }
    void SetLocalUserScore(rt::Ref<Score> score) { m_LocalUserScore = score; }
    void SetMaxRange(uint32_t value) { m_MaxRange = value; }
    void SetScores(rt::Ref<rt::Array<rt::Ref<Score>>> scores) { m_Scores = scores; }
    void SetTitle(rt::Ref<rt::String> title) { m_Title = title; }
    rt::Ref<rt::Array<rt::Ref<rt::String>>> GetUserFilter() { return m_UserFilter; }
    void SetUserFilter(rt::Ref<rt::Array<rt::Ref<rt::String>>> filter) { m_UserFilter = filter; }
    rt::Ref<Score> get_localUserScore() { return m_LocalUserScore; }
    uint32_t get_maxRange() { return m_MaxRange; }
    rt::Ref<rt::Array<rt::Ref<Score>>> get_scores() { return m_Scores; }
    rt::Ref<rt::String> get_title() { return m_Title; }
    bool get_loading() { return m_Loading; }
    // Its id, title, loading flag, range, maximum range, score and filter counts and scopes, each
    // labelled; null scores or filter raise NullReferenceException.
    rt::String* ToString() override;
};

namespace GameCenter
{
// Whole seconds since 1970-01-01 00:00:00 as the runtime's date-time.
sys::DateTime DateFromSeconds(int32_t seconds);

// One friend or looked-up user as the glue delivers it. The glue fills the fields, so their order
// and types are a contract with it and must change on both sides together.
struct GcUserProfileData
{
    OLX_VALUE_TYPE(GcUserProfileData)
    rt::Ref<rt::String> userName;
    rt::Ref<rt::String> userID;
    // An integer here and a bool in UserProfile, so ToUserProfile has to convert it.
    int32_t isFriend;
    rt::Ref<Texture2D> image;

    // The record has no state field, which is why the resulting profile gets kUserStateUnknown.
    rt::Ref<UserProfile> ToUserProfile();
    // array[index] = the profile; an index outside the array logs and changes nothing.
    void AddToArray(rt::Ref<rt::Array<rt::Ref<UserProfile>>>& array, int32_t index);
};

struct GcAchievementDescriptionData
{
    OLX_VALUE_TYPE(GcAchievementDescriptionData)
    rt::Ref<rt::String> identifier;
    rt::Ref<rt::String> title;
    rt::Ref<Texture2D> image;
    rt::Ref<rt::String> achievedDescription;
    rt::Ref<rt::String> unachievedDescription;
    int32_t hidden;
    int32_t points;

    rt::Ref<AchievementDescription> ToAchievementDescription();
};

struct GcAchievementData
{
    OLX_VALUE_TYPE(GcAchievementData)
    rt::Ref<rt::String> identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    // Whole seconds that become a sys::DateTime in Achievement. With DateFromSeconds, 86400 is
    // 1970-01-02 00:00:00; the largest int32_t value falls in January 2038.
    int32_t lastReportedDate;

    rt::Ref<Achievement> ToAchievement();
};

struct GcScoreData
{
    OLX_VALUE_TYPE(GcScoreData)
    rt::Ref<rt::String> category;
    // The lower and upper 32 bits of one score. For 4294967301 the high half is 1 and the low half
    // 5. The low half is declared signed, so a score of 3000000000 appears as high 0 and low
    // -1294967296.
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    rt::Ref<rt::String> formattedValue;
    rt::Ref<rt::String> playerID;
    int32_t rank;

    rt::Ref<Score> ToScore();
};

// One load of one board. It ties the glue's loader to the script's Leaderboard, so results
// arriving here can be written to the object the script already holds. Loading the same board
// twice makes two of these around one Leaderboard.
class GcLeaderboard : public rt::Object
{
    OLX_CLASS(GcLeaderboard, rt::Object)
public:
    // A raw pointer that the garbage collector does not follow, so its lifetime is managed through
    // Dispose and Finalize rather than by references.
    void* m_InternalLeaderboard; // the glue's loader, set when a load starts
    rt::Ref<Leaderboard> m_GenericLeaderboard;

    void ctor(rt::Ref<Leaderboard> board) { m_GenericLeaderboard = board; }
    // Compares identity, not ids: two Leaderboard objects with the same id are different boards
    // here.
    bool Contains(rt::Ref<Leaderboard> board) { return m_GenericLeaderboard.get() == board.get(); }
    void SetScores(rt::Ref<rt::Array<GcScoreData>> scores);
    void SetLocalScore(GcScoreData score);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(rt::Ref<rt::String> title);
    // The last four arguments are all int32_t, so their order is not checked by the compiler:
    // start, count, user scope, time scope.
    void Internal_LoadScores(rt::Ref<rt::String> category, int32_t from, int32_t count, int32_t userScope, int32_t timeScope);
    // Takes no range and no user scope, because the listed ids themselves select whose scores are
    // wanted.
    void Internal_LoadScoresWithUsers(rt::Ref<rt::String> category, int32_t timeScope, rt::Ref<rt::Array<rt::Ref<rt::String>>> userIDs);
    bool Loading();
    void Dispose();
    // Runs only once the object is unreachable. An entry listed in m_GcBoards is still referenced,
    // so ordinary collection does not finalize it.
    void Finalize() override;
};

using BoolCallback = rt::Delegate<void(bool)>;
using DescriptionsCallback = rt::Delegate<void(rt::Ref<rt::Array<rt::Ref<AchievementDescription>>>)>;
using AchievementsCallback = rt::Delegate<void(rt::Ref<rt::Array<rt::Ref<Achievement>>>)>;
using ScoresCallback = rt::Delegate<void(rt::Ref<rt::Array<rt::Ref<Score>>>)>;
using UsersCallback = rt::Delegate<void(rt::Ref<rt::Array<rt::Ref<UserProfile>>>)>;
using UserArray = rt::Array<rt::Ref<UserProfile>>;
using IdArray = rt::Array<rt::Ref<rt::String>>;

// Request methods are mostly instance methods, yet all state is static, so every instance shares
// the same callbacks, caches, local user and board list.
class GameCenterPlatform : public rt::Object
{
    OLX_CLASS(GameCenterPlatform, rt::Object)
public:
    // One slot per kind of request, with nothing linking an answer to its request. If a script
    // authenticates with A and then with B before the glue answers, A is lost and any answer to
    // either goes to B.
    static rt::Ref<BoolCallback> s_AuthenticateCallback;
    static rt::Ref<BoolCallback> s_FriendsCallback;
    static rt::Ref<DescriptionsCallback> s_AchievementDescriptionLoaderCallback;
    static rt::Ref<AchievementsCallback> s_AchievementLoaderCallback;
    static rt::Ref<BoolCallback> s_ProgressCallback;
    static rt::Ref<BoolCallback> s_ScoreCallback;
    // For the LoadScores overload that takes a category: its callback receives the scores
    // themselves. The overload that takes a board uses s_LeaderboardCallback, which receives only
    // success, as the scores go into the board.
    static rt::Ref<ScoresCallback> s_ScoreLoaderCallback;
    static rt::Ref<BoolCallback> s_LeaderboardCallback;
    static rt::Ref<UsersCallback> s_UsersCallback;
    // Filled by index between ClearAchievementDescriptions and
    // TriggerAchievementDescriptionCallback, so it can be incomplete in between.
    static rt::Ref<rt::Array<rt::Ref<AchievementDescription>>> s_adCache;
    static rt::Ref<UserArray> s_friends;
    static rt::Ref<UserArray> s_users;
    static rt::Ref<BoolCallback> s_ResetAchievements;
    static rt::Ref<LocalUser> m_LocalUser;
    // Grows by one entry for each board load. The same Leaderboard may occur several times, so a
    // search must prefer the latest entry, or an old finished load could hide one still running.
    static rt::Ref<sys::List<rt::Ref<GcLeaderboard>>> m_GcBoards;
    static void cctor();

    void ctor() {}

    // Requests of scripts.
    void Authenticate(rt::Ref<LocalUser> user, rt::Ref<BoolCallback> callback);
    void LoadFriends(rt::Ref<LocalUser> user, rt::Ref<BoolCallback> callback);
    // While the user still has the placeholder id, each call tries to populate it again, so asking
    // before sign-in does not freeze an empty user. Once a real id is stored, this path no longer
    // refreshes it.
    rt::Ref<LocalUser> get_localUser();
    void LoadAchievementDescriptions(rt::Ref<DescriptionsCallback> callback);
    void LoadAchievements(rt::Ref<AchievementsCallback> callback);
    void ReportProgress(rt::Ref<rt::String> id, double progress, rt::Ref<BoolCallback> callback);
    void ReportScore(int64_t score, rt::Ref<rt::String> board, rt::Ref<BoolCallback> callback);
    void LoadScores(rt::Ref<rt::String> category, rt::Ref<ScoresCallback> callback);
    void LoadScores(rt::Ref<rt::Object> board, rt::Ref<BoolCallback> callback);
    // Accepts any object, but loads are matched by Leaderboard identity, so only the very object
    // passed to LoadScores can be found.
    bool GetLoading(rt::Ref<rt::Object> board);
    void LoadUsers(rt::Ref<IdArray> userIds, rt::Ref<UsersCallback> callback);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    rt::Ref<Leaderboard> CreateLeaderboard();
    rt::Ref<Achievement> CreateAchievement();
    static void ResetAllAchievements(rt::Ref<BoolCallback> callback);
    static void ShowDefaultAchievementCompletionBanner(bool value);
    static void ShowLeaderboardUI(rt::Ref<rt::String> leaderboardID, int32_t timeScope);

    // Entry points the glue invokes by name.
    static void AuthenticateCallbackWrapper(int32_t result);
    // Starts a batch of friends: the size comes first, then SetFriends per index, then the
    // trigger. With size 3 the valid indexes are 0 to 2. Because the glue finds these methods by
    // name, renaming one still compiles but breaks the call at run time.
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t index);
    // The index is the one used in SetFriends, and the profile must be stored first: storing a
    // profile replaces the whole element, and a picture set on the earlier one would go with it.
    static void SetFriendImage(rt::Ref<Texture2D> texture, int32_t index);
    // The result arrives as an int32_t while the stored callback takes a bool, so the wrapper
    // converts it. It closes the batch and should follow the last SetFriends call.
    static void TriggerFriendsCallbackWrapper(int32_t result);
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t index);
    static void SetUserImage(rt::Ref<Texture2D> texture, int32_t index);
    // Takes no result, unlike the friends trigger, because the callback receives the array of
    // users itself.
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t index);
    static void SetAchievementDescriptionImage(rt::Ref<Texture2D> texture, int32_t index);
    static void TriggerAchievementDescriptionCallback();
    // The whole result comes in one call, so no Clear or Trigger step is needed; each record
    // becomes an Achievement for the callback.
    static void AchievementCallbackWrapper(rt::Ref<rt::Array<GcAchievementData>> result);
    static void ProgressCallbackWrapper(bool success);
    static void ScoreCallbackWrapper(bool success);
    static void ScoreLoaderCallbackWrapper(rt::Ref<rt::Array<GcScoreData>> result);
    static void LeaderboardCallbackWrapper(bool success);
    static void TriggerResetAchievementCallback(bool result);

    // get_localUser's work: the local user made on first use, populated while it has the placeholder id.
    static rt::Ref<LocalUser> LocalUserInstance();
    static void PopulateLocalUser();
    // The gate for requests. When it fails, the script's callback runs inside the request call,
    // before that call returns, so callers must be ready for an immediate answer.
    static bool VerifyAuthentication();
    // Takes the array by reference so that it can put a new array into the static field itself;
    // with a by-value parameter only the local reference would change.
    static void SafeClearArray(rt::Ref<UserArray>& array, int32_t size);
    // Shared by friends and users, which is why both report a bad index with the same message.
    static void SafeSetUserImage(rt::Ref<UserArray>& array, rt::Ref<Texture2D> texture, int32_t index);

    // The internal calls.
    static void Internal_Authenticate();
    // Answers at once, unlike Internal_Authenticate, whose outcome arrives later through
    // AuthenticateCallbackWrapper.
    static bool Internal_Authenticated();
    static rt::Ref<rt::String> Internal_UserName();
    static rt::Ref<rt::String> Internal_UserID();
    static bool Internal_Underage();
    static rt::Ref<Texture2D> Internal_UserImage();
    static void Internal_LoadFriends();
    static void Internal_LoadAchievementDescriptions();
    static void Internal_LoadAchievements();
    static void Internal_ReportProgress(rt::Ref<rt::String> id, double progress);
    static void Internal_ReportScore(int64_t score, rt::Ref<rt::String> category);
    static void Internal_LoadScores(rt::Ref<rt::String> category);
    static void Internal_ShowAchievementsUI();
    static void Internal_ShowLeaderboardUI();
    static void Internal_LoadUsers(rt::Ref<IdArray> userIds);
    static void Internal_ResetAllAchievements();
    static void Internal_ShowDefaultAchievementBanner(bool value);
    static void Internal_ShowSpecificLeaderboardUI(rt::Ref<rt::String> leaderboardID, int32_t timeScope);
};

// The texts of the messages the platform logs (tests compare them).
inline constexpr const char* kNotAuthenticatedMessage = "Not authenticated with the social platform";
// Changing the wording of these texts means updating the tests that compare them.
inline constexpr const char* kNoAchievementsMessage = "No achievements returned";
inline constexpr const char* kNoDescriptionsMessage = "No achievement descriptions returned";
inline constexpr const char* kImageIndexMessage = "Index out of range while setting a user image";
inline constexpr const char* kDescriptionImageIndexMessage = "Index out of range while setting an achievement image";
inline constexpr const char* kProfileIndexMessage = "Index out of range while adding a user profile";
} // namespace GameCenter
} // namespace SocialPlatforms
} // namespace OlvexEngine
