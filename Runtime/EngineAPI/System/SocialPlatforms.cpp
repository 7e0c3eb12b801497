/*
 * Implements the managed social types and the bridge to the Game Center service. A request stores
 * its callback in a static field and calls a native; the answer comes back through the Set...,
 * Clear... and ...CallbackWrapper methods, which turn the flat Gc...Data structs into managed
 * objects and invoke the stored callback. Most requests first check that the local user is
 * authenticated and otherwise answer at once with false or an empty array. Static fields hold the
 * state all calls share: callbacks, friends, users, descriptions, leaderboard loaders and the
 * local user.
 */
#include "Runtime/EngineAPI/System/SocialPlatforms.h"

#include "Platform/Corlib/System/Format.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Calls/GameCenterCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

#include <string>

namespace OlvexEngine
{
namespace SocialPlatforms
{
namespace
{
OLVEX_GAME_CENTER_CALLS(OLVEX_INTERNAL_CALL_SLOT)

constexpr const char* kPlaceholderId = "0";
// The name a profile shows until real data replaces it. Only the id is compared to find out
// whether a profile is still unfilled.
constexpr const char* kPlaceholderName = "Uninitialized";
constexpr const char* kSeparator = " - ";

// A null reference becomes an empty string, so the ToString methods and the id comparison can take
// fields that were never set.
std::string Text(const rt::Ref<rt::String>& text) { return text.is_null_ref() ? std::string() : rt::StringToUtf8(text.get()); }

void LogMessage(const char* text) { Debug::Log(rt::Ref<rt::Object>(rt::NewStringUtf8(text))); }

// Gives callers a zero-length array in place of null, so they can read its length or loop over it
// without a test.
template <class T>
rt::Ref<rt::Array<rt::Ref<T>>> EmptyArrayOf()
{
    return rt::Ref<rt::Array<rt::Ref<T>>>(rt::NewArray<rt::Ref<T>>(0));
}
} // namespace

// Makes the id of a user not known yet. LocalUserInstance looks for this exact text to decide
// whether to fill the local user in.
rt::Ref<rt::String> PlaceholderUserId() { return rt::Ref<rt::String>(rt::NewStringUtf8(kPlaceholderId)); }

// --- UserProfile, LocalUser ---

void UserProfile::ctor()
{
    // Placeholder values, so that a profile made without data still prints and compares. The id
    // set here is what marks it as unfilled.
    m_UserName = rt::NewStringUtf8(kPlaceholderName);
    m_ID = PlaceholderUserId();
    m_IsFriend = false;
    m_State = kUserStateUnknown;
    m_Image = rt::New<Texture2D>(32, 32);
}

// Stores the arguments as they come and replaces none of them with placeholders. A null name or id
// is kept and prints as empty text.
void UserProfile::ctor(rt::Ref<rt::String> name, rt::Ref<rt::String> id, bool isFriend, int32_t state, rt::Ref<Texture2D> image)
{
    m_UserName = name;
    m_ID = id;
    m_IsFriend = isFriend;
    m_State = state;
    m_Image = image;
}

rt::String* UserProfile::ToString()
{
    // Order is id, name, friend flag, state. The state prints as its number, so a fresh profile
    // starts "0 - Uninitialized - False - " and ends with the value of kUserStateUnknown.
    const std::string text = Text(m_ID) + kSeparator + Text(m_UserName) + kSeparator + (m_IsFriend ? "True" : "False") +
                             kSeparator + std::to_string(m_State);
    return rt::NewStringUtf8(text);
}

void LocalUser::ctor()
{
    // The base part runs first and sets the placeholder id that LocalUserInstance depends on.
    // Friends start as an empty array and the user starts unauthenticated.
    UserProfile::ctor();
    m_Friends = EmptyArrayOf<UserProfile>();
    m_Authenticated = false;
    m_Underage = false;
}

// --- Achievement, AchievementDescription, Score, Leaderboard ---

namespace
{
std::string BoolText(bool value) { return value ? "True" : "False"; }
// Formats through the managed number type and not through std::to_string, which would print a
// double such as 0.5 as 0.500000.
template <class T>
std::string NumberText(T value)
{
    return Text(sys::Number<T>::ToString(value));
}
std::string DateText(const sys::DateTime& date) { return Text(date.ToString()); }
} // namespace

rt::String* Achievement::ToString()
{
    // With the default constructor's values the text starts "unknown - 0 - False - False - " and
    // ends with the minimum date.
    const std::string text = Text(m_Id) + kSeparator + NumberText(m_PercentCompleted) + kSeparator + BoolText(m_Completed) +
                             kSeparator + BoolText(m_Hidden) + kSeparator + DateText(m_LastReportedDate);
    return rt::NewStringUtf8(text);
}

rt::String* AchievementDescription::ToString()
{
    // Points come before the hidden flag, and the image is left out.
    const std::string text = Text(m_Id) + kSeparator + Text(m_Title) + kSeparator + Text(m_AchievedDescription) +
                             kSeparator + Text(m_UnachievedDescription) + kSeparator + NumberText(m_Points) + kSeparator +
                             BoolText(m_Hidden);
    return rt::NewStringUtf8(text);
}

rt::String* Score::ToString()
{
    // Prints the raw 64-bit value, not the formatted text the service sent along with it.
    const std::string text = "Rank: '" + NumberText(m_Rank) + "' Value: '" + NumberText(m_Value) + "' Category: '" +
                             Text(m_LeaderboardID) + "' PlayerID: '" + Text(m_UserID) + "' Date: '" + DateText(m_Date) +
                             "'";
    return rt::NewStringUtf8(text);
}

rt::String* Leaderboard::ToString()
{
    // The score and filter arrays appear only as counts, and both must be non-null here; the
    // constructor sets them to empty arrays for that reason. A new board prints Range: [1,10] and
    // Scores: '0'.
    const std::string text = "ID: '" + Text(m_Id) + "' Title: '" + Text(m_Title) + "' Loading: '" + BoolText(m_Loading) +
                             "' Range: [" + NumberText(m_Range.from) + "," + NumberText(m_Range.count) +
                             "] MaxRange: '" + NumberText(m_MaxRange) + "' Scores: '" +
                             NumberText(m_Scores->Length()) + "' UserScope: '" + NumberText(m_UserScope) +
                             "' TimeScope: '" + NumberText(m_TimeScope) + "' UserFilter: '" +
                             NumberText(m_UserFilter->Length()) + "'";
    return rt::NewStringUtf8(text);
}

// The two shorter constructors end up here, so this is the one place where the fields are set.
void Achievement::ctor(rt::Ref<rt::String> id, double percentCompleted, bool completed, bool hidden, sys::DateTime lastReportedDate)
{
    set_id(id);
    set_percentCompleted(percentCompleted);
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = lastReportedDate;
}

void Achievement::ctor(rt::Ref<rt::String> id, double percentCompleted)
{
    // An achievement made by a script starts neither completed nor hidden, and the minimum date
    // stands in for a report that has not happened.
    ctor(id, percentCompleted, false, false, sys::DateTime::MinValue());
}

void Achievement::ctor() { ctor(rt::Ref<rt::String>(rt::NewStringUtf8("unknown")), 0.0); }

// Takes all seven values from the caller and has no shorter form with defaults. The image may be
// replaced later through SetImage.
void AchievementDescription::ctor(rt::Ref<rt::String> id, rt::Ref<rt::String> title, rt::Ref<Texture2D> image,
                                  rt::Ref<rt::String> achieved, rt::Ref<rt::String> unachieved, bool hidden, int32_t points)
{
    m_Id = id;
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achieved;
    m_UnachievedDescription = unachieved;
    m_Hidden = hidden;
    m_Points = points;
}

void Score::ctor(rt::Ref<rt::String> leaderboardID, int64_t value, rt::Ref<rt::String> userID, sys::DateTime date,
                 rt::Ref<rt::String> formattedValue, int32_t rank)
{
    m_LeaderboardID = leaderboardID;
    m_Value = value;
    m_UserID = userID;
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_Rank = rank;
}

void Score::ctor(rt::Ref<rt::String> leaderboardID, int64_t value)
{
    // Defaults for a score built by a script: the placeholder user, the current time, no formatted
    // text, and rank -1, which no real position uses.
    ctor(leaderboardID, value, PlaceholderUserId(), sys::DateTime::get_Now(), rt::Ref<rt::String>(rt::NewStringUtf8("")), -1);
}

void Leaderboard::ctor()
{
    m_Id = rt::NewStringUtf8("Invalid");
    // The default window starts at 1 and holds 10 entries. The board form of LoadScores passes
    // these two numbers on when the user filter is empty.
    m_Range.ctor(1, 10);
    m_UserScope = kUserScopeGlobal;
    m_TimeScope = kTimeScopeAllTime;
    m_Loading = false;
    m_LocalUserScore = rt::New<Score>(rt::Ref<rt::String>(rt::NewStringUtf8("Invalid")), 0);
    m_MaxRange = 0;
    // Empty and not null: ToString reads the length of both arrays, and LoadScores reads the
    // length of the user filter to choose its native call.
    m_Scores = EmptyArrayOf<Score>();
    m_Title = rt::NewStringUtf8("Invalid");
    m_UserFilter = EmptyArrayOf<rt::String>();
}

namespace GameCenter
{
// Counts seconds from the start of 1970, so 86400 gives 2 January 1970. The signed 32-bit input
// reaches no further than January 2038, and negative values give dates before 1970.
sys::DateTime DateFromSeconds(int32_t seconds) { return sys::DateTime::Make(1970, 1, 1, 0, 0, 0, 0).AddSeconds(double(seconds)); }

rt::Ref<UserProfile> GcUserProfileData::ToUserProfile()
{
    // Only the exact value 1 counts as a friend; any other number gives false. The data carries no
    // presence, so the state is set to unknown.
    rt::Ref<UserProfile> profile = rt::New<UserProfile>(userName, userID, isFriend == 1, kUserStateUnknown, image);
    return profile;
}

// Converts the data and stores it at one index of an array that must already exist at its final
// size. The array does not grow here.
void GcUserProfileData::AddToArray(rt::Ref<UserArray>& array, int32_t index)
{
    const int32_t length = array->Length();
    // An index outside the array is logged and the entry dropped, before any profile is made. For
    // length 3 the accepted indexes are 0 to 2.
    if (index < 0 || index >= length)
    {
        LogMessage(kProfileIndexMessage);
        return;
    }
    (*array)[index] = ToUserProfile();
}

rt::Ref<AchievementDescription> GcAchievementDescriptionData::ToAchievementDescription()
{
    // Any nonzero hidden value counts as true, unlike the friend flag of a user profile, which
    // must be exactly 1.
    rt::Ref<AchievementDescription> description = rt::New<AchievementDescription>(identifier, title, image, achievedDescription, unachievedDescription, hidden != 0, points);
    return description;
}

rt::Ref<Achievement> GcAchievementData::ToAchievement()
{
    // Turns the integer flags into bools and the seconds into a date, which the managed
    // achievement stores directly.
    rt::Ref<Achievement> achievement = rt::New<Achievement>(identifier, percentCompleted, completed != 0, hidden != 0, DateFromSeconds(lastReportedDate));
    return achievement;
}

rt::Ref<Score> GcScoreData::ToScore()
{
    // Joins two 32-bit halves. Each goes through uint32_t first, because a negative low half would
    // otherwise be sign-extended and overwrite the high bits. High 1 and low 0 give 4294967296;
    // high 0 and low -1 give 4294967295; both -1 give -1.
    const int64_t value = int64_t(uint64_t(uint32_t(valueHigh)) << 32 | uint64_t(uint32_t(valueLow)));
    rt::Ref<Score> score = rt::New<Score>(category, value, playerID, DateFromSeconds(date), formattedValue, rank);
    return score;
}

// --- GcLeaderboard ---

void GcLeaderboard::SetScores(rt::Ref<rt::Array<GcScoreData>> scores)
{
    // A loader without a managed board has nowhere to put an answer, so it is ignored. The other
    // setters of this class follow the same rule.
    if (m_GenericLeaderboard.is_null_ref())
        return;
    const int32_t count = scores->Length();
    // The whole array is converted before the board sees it, so the board never holds a
    // half-filled list.
    rt::Ref<rt::Array<rt::Ref<Score>>> converted = rt::NewArray<rt::Ref<Score>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*converted)[i] = (*scores)[i].ToScore();
    m_GenericLeaderboard->SetScores(converted);
}

void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    // The struct is turned into a Score only when there is a board to receive it.
    if (!m_GenericLeaderboard.is_null_ref())
        m_GenericLeaderboard->SetLocalUserScore(score.ToScore());
}

void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (!m_GenericLeaderboard.is_null_ref())
        m_GenericLeaderboard->SetMaxRange(maxRange);
}

void GcLeaderboard::SetTitle(rt::Ref<rt::String> title)
{
    if (!m_GenericLeaderboard.is_null_ref())
        m_GenericLeaderboard->SetTitle(title);
}

void GcLeaderboard::Internal_LoadScores(rt::Ref<rt::String> category, int32_t from, int32_t count, int32_t userScope, int32_t timeScope)
{
    // Passes the loader itself along with the request, which ties the native load to this object
    // and through it to its board.
    s_BoardLoadScores(this, category.get(), from, count, userScope, timeScope);
}

// This form takes explicit user ids in place of a range and a user scope.
void GcLeaderboard::Internal_LoadScoresWithUsers(rt::Ref<rt::String> category, int32_t timeScope, rt::Ref<IdArray> userIDs)
{
    s_BoardLoadScoresWithUsers(this, category.get(), timeScope, userIDs.get());
}

bool GcLeaderboard::Loading() { return s_BoardLoading(this); }
void GcLeaderboard::Dispose() { s_BoardDispose(this); }

void GcLeaderboard::Finalize()
{
    // Collection releases the native part through the same Dispose that scripts can call. The base
    // finalizer is passed as the second step, so both belong to one finalization.
    FinalizeReleasing([this] { Dispose(); }, [this] { rt::Object::Finalize(); });
}

// --- GameCenterPlatform ---

rt::Ref<BoolCallback> GameCenterPlatform::s_AuthenticateCallback;
// One slot per kind of request. A new request replaces the callback stored by the previous one,
// and the wrappers leave the slot set after invoking it, so a later answer of that kind calls the
// same callback again.
rt::Ref<BoolCallback> GameCenterPlatform::s_FriendsCallback;
rt::Ref<DescriptionsCallback> GameCenterPlatform::s_AchievementDescriptionLoaderCallback;
rt::Ref<AchievementsCallback> GameCenterPlatform::s_AchievementLoaderCallback;
rt::Ref<BoolCallback> GameCenterPlatform::s_ProgressCallback;
rt::Ref<BoolCallback> GameCenterPlatform::s_ScoreCallback;
rt::Ref<ScoresCallback> GameCenterPlatform::s_ScoreLoaderCallback;
rt::Ref<BoolCallback> GameCenterPlatform::s_LeaderboardCallback;
rt::Ref<UsersCallback> GameCenterPlatform::s_UsersCallback;
// Filled in steps: sized first, then written entry by entry, then given to the callback as a
// whole. The friends and users arrays below work the same way.
rt::Ref<rt::Array<rt::Ref<AchievementDescription>>> GameCenterPlatform::s_adCache;
rt::Ref<UserArray> GameCenterPlatform::s_friends;
rt::Ref<UserArray> GameCenterPlatform::s_users;
rt::Ref<BoolCallback> GameCenterPlatform::s_ResetAchievements;
// Null until first needed, and the only static here without a start value in cctor. Code should
// reach it through LocalUserInstance or EnsureLocalUser.
rt::Ref<LocalUser> GameCenterPlatform::m_LocalUser;
// Holds the loader of each board request in the order made, so that GetLoading can find the newest
// one from the end.
rt::Ref<sys::List<rt::Ref<GcLeaderboard>>> GameCenterPlatform::m_GcBoards;

// These must exist before an answer arrives: AddToArray and SafeSetUserImage read the array length
// without a null test, and LoadScores adds to the list directly.
void GameCenterPlatform::cctor()
{
    s_adCache = EmptyArrayOf<AchievementDescription>();
    s_friends = EmptyArrayOf<UserProfile>();
    s_users = EmptyArrayOf<UserProfile>();
    m_GcBoards = rt::New<sys::List<rt::Ref<GcLeaderboard>>>();
}

void GameCenterPlatform::Authenticate(rt::Ref<LocalUser>, rt::Ref<BoolCallback> callback)
{
    // Stored before the native call, so the callback is in place even if the answer comes during
    // that call. Each request below keeps this order.
    s_AuthenticateCallback = callback;
    Internal_Authenticate();
}

// Starts the load without an authentication check. The user argument is ignored, and the result
// goes to the one shared local user.
void GameCenterPlatform::LoadFriends(rt::Ref<LocalUser>, rt::Ref<BoolCallback> callback)
{
    s_FriendsCallback = callback;
    Internal_LoadFriends();
}

rt::Ref<LocalUser> GameCenterPlatform::get_localUser() { return LocalUserInstance(); }

namespace
{
// The local user, made on first use. The platform's answers may come before a script asked for it,
// and they must still reach their callbacks.
rt::Ref<LocalUser> EnsureLocalUser(rt::Ref<LocalUser>& user)
{
    // The parameter is a reference to the static field itself, so the new user is stored there and
    // later calls return the same object.
    if (user.is_null_ref())
    {
        user = rt::New<LocalUser>();
    }
    return user;
}
} // namespace

rt::Ref<LocalUser> GameCenterPlatform::LocalUserInstance()
{
    EnsureLocalUser(m_LocalUser);
    // Fills the user in only while the service reports a login and the id is still the
    // placeholder. Once a real id is set this branch stops running, and later refreshes come from
    // AuthenticateCallbackWrapper.
    if (Internal_Authenticated() && Text(m_LocalUser->m_ID) == kPlaceholderId)
        PopulateLocalUser();
    return m_LocalUser;
}

// Copies the service's current answers into the existing object, so references that scripts
// already hold see the new values. The friends list is not touched.
void GameCenterPlatform::PopulateLocalUser()
{
    EnsureLocalUser(m_LocalUser);
    m_LocalUser->SetAuthenticated(Internal_Authenticated());
    m_LocalUser->SetUserName(Internal_UserName());
    m_LocalUser->SetUserID(Internal_UserID());
    m_LocalUser->SetUnderage(Internal_Underage());
    m_LocalUser->SetImage(Internal_UserImage());
}

// Goes through LocalUserInstance, so a login that finished without a callback is noticed here
// first. The flag it then reads is the one stored on the local user, not a fresh answer from the
// service.
bool GameCenterPlatform::VerifyAuthentication()
{
    if (LocalUserInstance()->get_authenticated())
        return true;
    LogMessage(kNotAuthenticatedMessage);
    return false;
}

void GameCenterPlatform::LoadAchievementDescriptions(rt::Ref<DescriptionsCallback> callback)
{
    if (!VerifyAuthentication())
    {
        // The callback runs inside this call, before it returns, and gets an empty array. A caller
        // cannot tell this from an account without descriptions except by the logged message.
        callback->Invoke(EmptyArrayOf<AchievementDescription>());
        return;
    }
    s_AchievementDescriptionLoaderCallback = callback;
    Internal_LoadAchievementDescriptions();
}

void GameCenterPlatform::LoadAchievements(rt::Ref<AchievementsCallback> callback)
{
    if (!VerifyAuthentication())
    {
        callback->Invoke(EmptyArrayOf<Achievement>());
        return;
    }
    // Kept apart from the description callback, so both loads can run at the same time.
    s_AchievementLoaderCallback = callback;
    Internal_LoadAchievements();
}

// Without a login the callback gets false at once and nothing is sent. The progress value is
// passed on as given, with no clamping.
void GameCenterPlatform::ReportProgress(rt::Ref<rt::String> id, double progress, rt::Ref<BoolCallback> callback)
{
    if (!VerifyAuthentication())
    {
        callback->Invoke(false);
        return;
    }
    s_ProgressCallback = callback;
    Internal_ReportProgress(id, progress);
}

void GameCenterPlatform::ReportScore(int64_t score, rt::Ref<rt::String> board, rt::Ref<BoolCallback> callback)
{
    if (!VerifyAuthentication())
    {
        callback->Invoke(false);
        return;
    }
    // The answer arrives through ScoreCallbackWrapper, which carries only success or failure and
    // not the score.
    s_ScoreCallback = callback;
    Internal_ReportScore(score, board);
}

// Loads by category name and delivers a new score array to the callback. The overload below fills
// a Leaderboard object and reports only success.
void GameCenterPlatform::LoadScores(rt::Ref<rt::String> category, rt::Ref<ScoresCallback> callback)
{
    if (!VerifyAuthentication())
    {
        callback->Invoke(EmptyArrayOf<Score>());
        return;
    }
    s_ScoreLoaderCallback = callback;
    Internal_LoadScores(category);
}

void GameCenterPlatform::LoadScores(rt::Ref<rt::Object> board, rt::Ref<BoolCallback> callback)
{
    if (!VerifyAuthentication())
    {
        callback->Invoke(false);
        return;
    }
    s_LeaderboardCallback = callback;
    // The board arrives as a plain object. It is cast first, because both the loader and the
    // request parameters need the Leaderboard.
    rt::Ref<Leaderboard> leaderboard = rt::Cast<Leaderboard>(board.get());
    rt::Ref<GcLeaderboard> loader = rt::New<GcLeaderboard>(leaderboard);
    // Listed before the load starts, so GetLoading finds it from the first moment; the list also
    // keeps a reference to the loader.
    m_GcBoards->Add(loader);
    rt::Ref<IdArray> filter = leaderboard->GetUserFilter();
    // An empty filter asks for the board's range within its user and time scope. A filter with ids
    // asks for exactly those users, and then range and user scope play no part.
    if (filter->Length() == 0)
        loader->Internal_LoadScores(leaderboard->get_id(), leaderboard->m_Range.from, leaderboard->m_Range.count,
                                    leaderboard->get_userScope(), leaderboard->get_timeScope());
    else
        loader->Internal_LoadScoresWithUsers(leaderboard->get_id(), leaderboard->get_timeScope(), filter);
}

bool GameCenterPlatform::GetLoading(rt::Ref<rt::Object> board)
{
    // Without a login this logs the message and answers false, so polling it each frame also logs
    // each frame.
    if (!VerifyAuthentication())
        return false;
    rt::Ref<Leaderboard> leaderboard = rt::Cast<Leaderboard>(board.get());
    // The newest load of the board answers: an older one may have finished while it runs.
    for (int32_t i = m_GcBoards->get_Count() - 1; i >= 0; --i)
    {
        rt::Ref<GcLeaderboard> loader = m_GcBoards->get_Item(i);
        if (loader->Contains(leaderboard))
            return loader->Loading();
    }
    // No loader was ever made for this board, which counts as not loading.
    return false;
}

void GameCenterPlatform::LoadUsers(rt::Ref<IdArray> userIds, rt::Ref<UsersCallback> callback)
{
    if (!VerifyAuthentication())
    {
        callback->Invoke(EmptyArrayOf<UserProfile>());
        return;
    }
    // The array the callback later receives is s_users, built up by ClearUsers, SetUser and
    // SetUserImage.
    s_UsersCallback = callback;
    Internal_LoadUsers(userIds);
}

void GameCenterPlatform::ShowAchievementsUI() { Internal_ShowAchievementsUI(); }
void GameCenterPlatform::ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }

// The new board has id "Invalid" and range 1, 10, so a script must set the id before it loads
// scores.
rt::Ref<Leaderboard> GameCenterPlatform::CreateLeaderboard()
{
    rt::Ref<Leaderboard> board = rt::New<Leaderboard>();
    return board;
}

// The new achievement has id "unknown" and 0 percent; the script sets both before reporting it.
rt::Ref<Achievement> GameCenterPlatform::CreateAchievement()
{
    rt::Ref<Achievement> achievement = rt::New<Achievement>();
    return achievement;
}

// Sent without the authentication check that ReportProgress makes, so success or failure is known
// only from the answer.
void GameCenterPlatform::ResetAllAchievements(rt::Ref<BoolCallback> callback)
{
    s_ResetAchievements = callback;
    Internal_ResetAllAchievements();
}

void GameCenterPlatform::ShowDefaultAchievementCompletionBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }

void GameCenterPlatform::ShowLeaderboardUI(rt::Ref<rt::String> leaderboardID, int32_t timeScope)
{
    Internal_ShowSpecificLeaderboardUI(leaderboardID, timeScope);
}

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result)
{
    // Without a stored callback the local user is not refreshed here either; LocalUserInstance
    // fills it in on the next access.
    if (s_AuthenticateCallback.is_null_ref())
        return;
    // Must come before the callback, so that a handler reading the local user already finds the
    // new name, id and login state.
    PopulateLocalUser();
    s_AuthenticateCallback->Invoke(result == 1);
}

// Replaces the array only when it is missing or its size differs. With equal sizes the old entries
// stay until they are overwritten by index; a new array starts with null entries.
void GameCenterPlatform::SafeClearArray(rt::Ref<UserArray>& array, int32_t size)
{
    if (array.is_null_ref() || array->Length() != size)
        array = rt::NewArray<rt::Ref<UserProfile>>(size);
}

// The profile at this index must have been stored first, because the image is set on that object.
void GameCenterPlatform::SafeSetUserImage(rt::Ref<UserArray>& array, rt::Ref<Texture2D> texture, int32_t index)
{
    const int32_t length = array->Length();
    if (index < 0 || index >= length)
    {
        LogMessage(kImageIndexMessage);
        // The bounds message is followed by the two numbers that failed, for example "index 5,
        // length 3".
        LogMessage(("index " + std::to_string(index) + ", length " + std::to_string(length)).c_str());
        return;
    }
    (*array)[index]->SetImage(texture);
}

// The friends arrive in a fixed sequence: ClearFriends sizes the array, SetFriends writes each
// profile, SetFriendImage adds pictures, and TriggerFriendsCallbackWrapper delivers the result.
void GameCenterPlatform::ClearFriends(int32_t size) { SafeClearArray(s_friends, size); }
void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index) { data.AddToArray(s_friends, index); }
void GameCenterPlatform::SetFriendImage(rt::Ref<Texture2D> texture, int32_t index) { SafeSetUserImage(s_friends, texture, index); }

void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    // The friends reach the local user before the callback runs, so a handler can read them there.
    // This happens even when no callback is stored and whatever the result value.
    if (!s_friends.is_null_ref())
        EnsureLocalUser(m_LocalUser)->SetFriends(s_friends);
    if (!s_FriendsCallback.is_null_ref())
        s_FriendsCallback->Invoke(result == 1);
}

// The users follow the same sequence as the friends, but the result goes straight to the callback
// and not onto the local user.
void GameCenterPlatform::ClearUsers(int32_t size) { SafeClearArray(s_users, size); }
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index) { data.AddToArray(s_users, index); }
void GameCenterPlatform::SetUserImage(rt::Ref<Texture2D> texture, int32_t index) { SafeSetUserImage(s_users, texture, index); }

// Delivers the whole array without a success flag, so a failed load shows only in what the array
// holds.
void GameCenterPlatform::TriggerUsersCallbackWrapper()
{
    if (!s_UsersCallback.is_null_ref())
        s_UsersCallback->Invoke(s_users);
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    // Same reuse rule as SafeClearArray, written out because the element type differs.
    if (s_adCache.is_null_ref() || s_adCache->Length() != size)
        s_adCache = rt::NewArray<rt::Ref<AchievementDescription>>(size);
}

// ClearAchievementDescriptions must have run first with a size that covers this index, since the
// entry is written directly.
void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    (*s_adCache)[index] = data.ToAchievementDescription();
}

// The description at this index must already be stored, as the picture is added to it. An index
// outside the cache is logged and the picture dropped.
void GameCenterPlatform::SetAchievementDescriptionImage(rt::Ref<Texture2D> texture, int32_t index)
{
    const int32_t length = s_adCache->Length();
    if (index < 0 || index >= length)
    {
        LogMessage(kDescriptionImageIndexMessage);
        return;
    }
    (*s_adCache)[index]->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    if (s_AchievementDescriptionLoaderCallback.is_null_ref() || s_adCache.is_null_ref())
        return;
    // An empty list is worth a message but is not an error: the callback still gets the empty
    // array.
    if (s_adCache->Length() == 0)
        LogMessage(kNoDescriptionsMessage);
    s_AchievementDescriptionLoaderCallback->Invoke(s_adCache);
}

void GameCenterPlatform::AchievementCallbackWrapper(rt::Ref<rt::Array<GcAchievementData>> result)
{
    if (s_AchievementLoaderCallback.is_null_ref())
        return;
    const int32_t count = result->Length();
    // Logged only as a hint; the code goes on, and the callback receives a zero-length array.
    if (count == 0)
        LogMessage(kNoAchievementsMessage);
    // The structs are copied into new managed objects, so the callback's array does not depend on
    // the array the service passed.
    rt::Ref<rt::Array<rt::Ref<Achievement>>> achievements = rt::NewArray<rt::Ref<Achievement>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*achievements)[i] = (*result)[i].ToAchievement();
    s_AchievementLoaderCallback->Invoke(achievements);
}

// Serves the category form of LoadScores. An empty result is delivered without a message, unlike
// the achievements above.
void GameCenterPlatform::ScoreLoaderCallbackWrapper(rt::Ref<rt::Array<GcScoreData>> result)
{
    if (s_ScoreLoaderCallback.is_null_ref())
        return;
    const int32_t count = result->Length();
    rt::Ref<rt::Array<rt::Ref<Score>>> scores = rt::NewArray<rt::Ref<Score>>(count);
    for (int32_t i = 0; i < count; ++i)
        (*scores)[i] = (*result)[i].ToScore();
    s_ScoreLoaderCallback->Invoke(scores);
}

// The flag is already a bool here, while the authentication and friends wrappers get an integer
// and accept only 1 as success.
void GameCenterPlatform::ProgressCallbackWrapper(bool success)
{
    if (!s_ProgressCallback.is_null_ref())
        s_ProgressCallback->Invoke(success);
}

void GameCenterPlatform::ScoreCallbackWrapper(bool success)
{
    if (!s_ScoreCallback.is_null_ref())
        s_ScoreCallback->Invoke(success);
}

// Carries only the outcome. The scores themselves are written to the board through the
// GcLeaderboard setters.
void GameCenterPlatform::LeaderboardCallbackWrapper(bool success)
{
    if (!s_LeaderboardCallback.is_null_ref())
        s_LeaderboardCallback->Invoke(success);
}

void GameCenterPlatform::TriggerResetAchievementCallback(bool result)
{
    if (!s_ResetAchievements.is_null_ref())
        s_ResetAchievements->Invoke(result);
}

// From here on, thin wrappers around the native slots. References are passed down as raw pointers,
// and returned pointers are wrapped in a Ref so the rest of the code handles managed references
// only.
void GameCenterPlatform::Internal_Authenticate() { s_Authenticate(); }
bool GameCenterPlatform::Internal_Authenticated() { return s_Authenticated(); }
rt::Ref<rt::String> GameCenterPlatform::Internal_UserName() { return s_UserName(); }
rt::Ref<rt::String> GameCenterPlatform::Internal_UserID() { return s_UserID(); }
bool GameCenterPlatform::Internal_Underage() { return s_Underage(); }
// The slot returns a more general pointer type, so it is cast without a runtime check; the native
// must return a texture or null.
rt::Ref<Texture2D> GameCenterPlatform::Internal_UserImage() { return rt::Ref<Texture2D>(static_cast<Texture2D*>(s_UserImage())); }
void GameCenterPlatform::Internal_LoadFriends() { s_LoadFriends(); }
void GameCenterPlatform::Internal_LoadAchievementDescriptions() { s_LoadAchievementDescriptions(); }
void GameCenterPlatform::Internal_LoadAchievements() { s_LoadAchievements(); }
void GameCenterPlatform::Internal_ReportProgress(rt::Ref<rt::String> id, double progress) { s_ReportProgress(id.get(), progress); }
void GameCenterPlatform::Internal_ReportScore(int64_t score, rt::Ref<rt::String> category) { s_ReportScore(score, category.get()); }
void GameCenterPlatform::Internal_LoadScores(rt::Ref<rt::String> category) { s_LoadScores(category.get()); }
void GameCenterPlatform::Internal_ShowAchievementsUI() { s_ShowAchievementsUI(); }
void GameCenterPlatform::Internal_ShowLeaderboardUI() { s_ShowLeaderboardUI(); }
void GameCenterPlatform::Internal_LoadUsers(rt::Ref<IdArray> userIds) { s_LoadUsers(userIds.get()); }
void GameCenterPlatform::Internal_ResetAllAchievements() { s_ResetAllAchievements(); }
void GameCenterPlatform::Internal_ShowDefaultAchievementBanner(bool value) { s_ShowDefaultAchievementBanner(value); }
void GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(rt::Ref<rt::String> leaderboardID, int32_t timeScope)
{
    s_ShowSpecificLeaderboardUI(leaderboardID.get(), timeScope);
}
} // namespace GameCenter
} // namespace SocialPlatforms
} // namespace OlvexEngine

using namespace OlvexEngine::SocialPlatforms;
using namespace OlvexEngine::SocialPlatforms::GameCenter;

OLX_REGISTER_NAMED(Range, "Range", "OlvexEngine.SocialPlatforms", rt::kEngineImageName)
{
    c.field("from", &Range::from).field("count", &Range::count);
}

OLX_REGISTER_NAMED(UserProfile, "UserProfile", "OlvexEngine.SocialPlatforms", rt::kEngineImageName)
{
    c.field("m_UserName", &UserProfile::m_UserName, rt::Private).field("m_ID", &UserProfile::m_ID, rt::Private);
    c.field("m_IsFriend", &UserProfile::m_IsFriend, rt::Private).field("m_State", &UserProfile::m_State, rt::Private);
    c.field("m_Image", &UserProfile::m_Image, rt::Private);
    // UserProfile has two constructors, and the overload picks the one without arguments. The
    // five-argument form is used from C++ only.
    c.ctor(rt::overload<void()>(&UserProfile::ctor));
    c.property("userName", &UserProfile::get_userName).property("id", &UserProfile::get_id);
    c.property("isFriend", &UserProfile::get_isFriend).property("state", &UserProfile::get_state);
    c.property("image", &UserProfile::get_image);
    c.method("SetUserName", &UserProfile::SetUserName).method("SetUserID", &UserProfile::SetUserID);
    c.method("SetImage", &UserProfile::SetImage);
    c.method("ToString", &UserProfile::ToString);
}

OLX_REGISTER_NAMED(LocalUser, "LocalUser", "OlvexEngine.SocialPlatforms", rt::kEngineImageName)
{
    c.field("m_Friends", &LocalUser::m_Friends, rt::Private).field("m_Authenticated", &LocalUser::m_Authenticated, rt::Private);
    c.field("m_Underage", &LocalUser::m_Underage, rt::Private);
    c.ctor(rt::overload<void()>(&LocalUser::ctor));
    c.property("authenticated", &LocalUser::get_authenticated).property("underage", &LocalUser::get_underage);
    c.property("friends", &LocalUser::get_friends);
    c.method("SetFriends", &LocalUser::SetFriends).method("SetAuthenticated", &LocalUser::SetAuthenticated);
    c.method("SetUnderage", &LocalUser::SetUnderage);
}

OLX_REGISTER_NAMED(Achievement, "Achievement", "OlvexEngine.SocialPlatforms", rt::kEngineImageName)
{
    c.field("m_Completed", &Achievement::m_Completed, rt::Private).field("m_Hidden", &Achievement::m_Hidden, rt::Private);
    c.field("m_LastReportedDate", &Achievement::m_LastReportedDate, rt::Private);
    // Of the three constructors only the one without arguments is registered.
    c.ctor(rt::overload<void()>(&Achievement::ctor));
    c.property("id", &Achievement::get_id, &Achievement::set_id);
    c.property("percentCompleted", &Achievement::get_percentCompleted, &Achievement::set_percentCompleted);
    c.property("completed", &Achievement::get_completed).property("hidden", &Achievement::get_hidden);
    c.property("lastReportedDate", &Achievement::get_lastReportedDate);
    c.method("ToString", &Achievement::ToString);
}

OLX_REGISTER_NAMED(AchievementDescription, "AchievementDescription", "OlvexEngine.SocialPlatforms", rt::kEngineImageName)
{
    // Only these two fields are registered; the remaining data is reachable through the properties
    // below, of which id alone can be set.
    c.field("m_Title", &AchievementDescription::m_Title, rt::Private).field("m_Image", &AchievementDescription::m_Image, rt::Private);
    c.property("id", &AchievementDescription::get_id, &AchievementDescription::set_id);
    c.property("title", &AchievementDescription::get_title).property("points", &AchievementDescription::get_points);
    c.property("image", &AchievementDescription::get_image);
    c.property("achievedDescription", &AchievementDescription::get_achievedDescription);
    c.property("unachievedDescription", &AchievementDescription::get_unachievedDescription);
    c.property("hidden", &AchievementDescription::get_hidden);
    c.method("SetImage", &AchievementDescription::SetImage);
    c.method("ToString", &AchievementDescription::ToString);
}

OLX_REGISTER_NAMED(Score, "Score", "OlvexEngine.SocialPlatforms", rt::kEngineImageName)
{
    // Date and rank are registered both as private fields and as read-only properties. Scripts can
    // change only the leaderboard id and the value.
    c.field("m_Date", &Score::m_Date, rt::Private).field("m_Rank", &Score::m_Rank, rt::Private);
    c.property("leaderboardID", &Score::get_leaderboardID, &Score::set_leaderboardID);
    c.property("value", &Score::get_value, &Score::set_value).property("rank", &Score::get_rank);
    c.property("userID", &Score::get_userID).property("date", &Score::get_date);
    c.property("formattedValue", &Score::get_formattedValue);
    c.method("ToString", &Score::ToString);
}

OLX_REGISTER_NAMED(Leaderboard, "Leaderboard", "OlvexEngine.SocialPlatforms", rt::kEngineImageName)
{
    c.field("m_Loading", &Leaderboard::m_Loading, rt::Private).field("m_Scores", &Leaderboard::m_Scores, rt::Private);
    c.ctor(rt::overload<void()>(&Leaderboard::ctor));
    c.property("id", &Leaderboard::get_id, &Leaderboard::set_id);
    c.property("userScope", &Leaderboard::get_userScope, &Leaderboard::set_userScope);
    c.property("timeScope", &Leaderboard::get_timeScope, &Leaderboard::set_timeScope);
    // The setters the loader uses are plain methods, while title, scores and maxRange are
    // read-only properties, so ordinary assignment cannot replace loaded results.
    c.method("SetLocalUserScore", &Leaderboard::SetLocalUserScore).method("SetMaxRange", &Leaderboard::SetMaxRange);
    c.method("SetScores", &Leaderboard::SetScores).method("SetTitle", &Leaderboard::SetTitle);
    c.method("GetUserFilter", &Leaderboard::GetUserFilter);
    c.property("range", &Leaderboard::get_range, &Leaderboard::set_range);
    c.property("scores", &Leaderboard::get_scores).property("title", &Leaderboard::get_title);
    c.property("localUserScore", &Leaderboard::get_localUserScore).property("maxRange", &Leaderboard::get_maxRange);
    c.property("loading", &Leaderboard::get_loading);
    c.method("ToString", &Leaderboard::ToString);
}

OLX_REGISTER_NAMED(GcUserProfileData, "GcUserProfileData", "OlvexEngine.SocialPlatforms.GameCenter", rt::kEngineImageName)
{
    c.field("userName", &GcUserProfileData::userName).field("userID", &GcUserProfileData::userID);
    c.field("isFriend", &GcUserProfileData::isFriend).field("image", &GcUserProfileData::image);
    c.method("ToUserProfile", &GcUserProfileData::ToUserProfile);
}

OLX_REGISTER_NAMED(GcAchievementDescriptionData, "GcAchievementDescriptionData", "OlvexEngine.SocialPlatforms.GameCenter",
                   rt::kEngineImageName)
{
    // The registered names have an m_ prefix that the C++ fields lack. Lookup by name sees the
    // strings, so the two must be kept apart when renaming.
    c.field("m_Identifier", &GcAchievementDescriptionData::identifier).field("m_Title", &GcAchievementDescriptionData::title);
    c.field("m_Image", &GcAchievementDescriptionData::image);
    c.field("m_AchievedDescription", &GcAchievementDescriptionData::achievedDescription);
    c.field("m_UnachievedDescription", &GcAchievementDescriptionData::unachievedDescription);
    c.field("m_Hidden", &GcAchievementDescriptionData::hidden).field("m_Points", &GcAchievementDescriptionData::points);
}

OLX_REGISTER_NAMED(GcAchievementData, "GcAchievementData", "OlvexEngine.SocialPlatforms.GameCenter", rt::kEngineImageName)
{
    c.field("m_Identifier", &GcAchievementData::identifier).field("m_PercentCompleted", &GcAchievementData::percentCompleted);
    c.field("m_Completed", &GcAchievementData::completed).field("m_Hidden", &GcAchievementData::hidden);
    c.field("m_LastReportedDate", &GcAchievementData::lastReportedDate);
}

OLX_REGISTER_NAMED(GcScoreData, "GcScoreData", "OlvexEngine.SocialPlatforms.GameCenter", rt::kEngineImageName)
{
    // The score value is registered as its two 32-bit halves; ToScore joins them.
    c.field("m_Category", &GcScoreData::category).field("m_ValueLow", &GcScoreData::valueLow);
    c.field("m_ValueHigh", &GcScoreData::valueHigh).field("m_Date", &GcScoreData::date);
    c.field("m_FormattedValue", &GcScoreData::formattedValue).field("m_PlayerID", &GcScoreData::playerID);
    c.field("m_Rank", &GcScoreData::rank);
}

OLX_REGISTER_NAMED(GcLeaderboard, "GcLeaderboard", "OlvexEngine.SocialPlatforms.GameCenter", rt::kEngineImageName)
{
    c.sealed();
    // Holds the native side of the loader next to the managed board that receives the results.
    c.field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard, rt::Private);
    c.field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard, rt::Private);
    c.method("Contains", &GcLeaderboard::Contains).method("SetScores", &GcLeaderboard::SetScores);
    c.method("SetLocalScore", &GcLeaderboard::SetLocalScore).method("SetMaxRange", &GcLeaderboard::SetMaxRange);
    c.method("SetTitle", &GcLeaderboard::SetTitle).method("Loading", &GcLeaderboard::Loading);
    c.method("Dispose", &GcLeaderboard::Dispose);
}

OLX_REGISTER_NAMED(GameCenterPlatform, "GameCenterPlatform", "OlvexEngine.SocialPlatforms.GameCenter", rt::kEngineImageName)
{
    c.static_field("s_AuthenticateCallback", &GameCenterPlatform::s_AuthenticateCallback, rt::Private);
    c.static_field("s_FriendsCallback", &GameCenterPlatform::s_FriendsCallback, rt::Private);
    c.static_field("s_AchievementDescriptionLoaderCallback", &GameCenterPlatform::s_AchievementDescriptionLoaderCallback, rt::Private);
    c.static_field("s_AchievementLoaderCallback", &GameCenterPlatform::s_AchievementLoaderCallback, rt::Private);
    c.static_field("s_ProgressCallback", &GameCenterPlatform::s_ProgressCallback, rt::Private);
    c.static_field("s_ScoreCallback", &GameCenterPlatform::s_ScoreCallback, rt::Private);
    c.static_field("s_ScoreLoaderCallback", &GameCenterPlatform::s_ScoreLoaderCallback, rt::Private);
    c.static_field("s_LeaderboardCallback", &GameCenterPlatform::s_LeaderboardCallback, rt::Private);
    c.static_field("s_UsersCallback", &GameCenterPlatform::s_UsersCallback, rt::Private);
    c.static_field("s_adCache", &GameCenterPlatform::s_adCache, rt::Private);
    c.static_field("s_friends", &GameCenterPlatform::s_friends, rt::Private);
    c.static_field("s_users", &GameCenterPlatform::s_users, rt::Private);
    c.static_field("s_ResetAchievements", &GameCenterPlatform::s_ResetAchievements, rt::Private);
    c.static_field("m_LocalUser", &GameCenterPlatform::m_LocalUser, rt::Private);
    c.static_field("m_GcBoards", &GameCenterPlatform::m_GcBoards, rt::Private);
    // The static constructor, which creates the empty arrays and the loader list that the methods
    // below rely on.
    c.cctor(&GameCenterPlatform::cctor);
    // The list from here on contains the entry points for answers. The request methods, such as
    // LoadScores and ReportScore, are not registered here.
    c.method("AuthenticateCallbackWrapper", &GameCenterPlatform::AuthenticateCallbackWrapper);
    c.method("ClearFriends", &GameCenterPlatform::ClearFriends).method("SetFriends", &GameCenterPlatform::SetFriends);
    c.method("SetFriendImage", &GameCenterPlatform::SetFriendImage);
    c.method("TriggerFriendsCallbackWrapper", &GameCenterPlatform::TriggerFriendsCallbackWrapper);
    c.method("ClearUsers", &GameCenterPlatform::ClearUsers).method("SetUser", &GameCenterPlatform::SetUser);
    c.method("SetUserImage", &GameCenterPlatform::SetUserImage);
    c.method("TriggerUsersCallbackWrapper", &GameCenterPlatform::TriggerUsersCallbackWrapper);
    c.method("ClearAchievementDescriptions", &GameCenterPlatform::ClearAchievementDescriptions);
    c.method("SetAchievementDescription", &GameCenterPlatform::SetAchievementDescription);
    c.method("SetAchievementDescriptionImage", &GameCenterPlatform::SetAchievementDescriptionImage);
    c.method("TriggerAchievementDescriptionCallback", &GameCenterPlatform::TriggerAchievementDescriptionCallback);
    c.method("AchievementCallbackWrapper", &GameCenterPlatform::AchievementCallbackWrapper);
    c.method("ProgressCallbackWrapper", &GameCenterPlatform::ProgressCallbackWrapper);
    c.method("ScoreCallbackWrapper", &GameCenterPlatform::ScoreCallbackWrapper);
    c.method("ScoreLoaderCallbackWrapper", &GameCenterPlatform::ScoreLoaderCallbackWrapper);
    c.method("LeaderboardCallbackWrapper", &GameCenterPlatform::LeaderboardCallbackWrapper);
    c.method("TriggerResetAchievementCallback", &GameCenterPlatform::TriggerResetAchievementCallback);
}
