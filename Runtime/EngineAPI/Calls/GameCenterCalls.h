/*
 * Describes the calls that lead from the Game Center wrappers to the platform, as a table that is
 * expanded once here into keys. Platform rows take no object, while leaderboard rows carry the
 * GcLeaderboard they act on as first parameter. The load and report rows return void, so their
 * type gives the caller no result or error at the call itself.
 */
#pragma once
// The internal calls behind GameCenterPlatform and GcLeaderboard (SocialPlatforms.cpp): one row
// each, with the wrapper's signature text and the native's type. SocialPlatforms.cpp makes its
// slots from the rows; the natives are the shell's Game Center glue (Classes/Olvex/Kits/GameCenter.cpp),
// registered against the rows' keys (namespace game_center_calls).
#include "Runtime/EngineAPI/System/SocialPlatforms.h"
#include "Runtime/Scripting/InternalCalls.h"

// Ends in "::" so that a row adds just the method and its parameters. The compiler joins
// neighbouring string literals, so this prefix followed by "Internal_UserID()" becomes one
// signature ending in "GameCenterPlatform::Internal_UserID()".
#define OLVEX_GC_PLATFORM "OlvexEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
// Both classes have an Internal_LoadScores, so the prefix matters: it keeps the texts of
// LoadScores and BoardLoadScores on different classes.
#define OLVEX_GC_BOARD "OlvexEngine.SocialPlatforms.GameCenter.GcLeaderboard::"
// Parameter order follows the signature and differs between similar rows: ReportProgress takes the
// string first and then the double, ReportScore takes the int64_t first and then the string. A row
// may span two lines, but every line except the last must end in a backslash, and a // comment
// between rows would swallow the rows after it.
#define OLVEX_GAME_CENTER_CALLS(X)                                                                                        \
    X(Authenticate, OLVEX_GC_PLATFORM "Internal_Authenticate()", void())                                                  \
    X(Authenticated, OLVEX_GC_PLATFORM "Internal_Authenticated()", bool())                                                \
    X(UserName, OLVEX_GC_PLATFORM "Internal_UserName()", rt::String*())                                                   \
    X(UserID, OLVEX_GC_PLATFORM "Internal_UserID()", rt::String*())                                                       \
    X(Underage, OLVEX_GC_PLATFORM "Internal_Underage()", bool())                                                          \
    X(UserImage, OLVEX_GC_PLATFORM "Internal_UserImage()", rt::Object*())                                                 \
    X(LoadFriends, OLVEX_GC_PLATFORM "Internal_LoadFriends()", void())                                                    \
    X(LoadAchievementDescriptions, OLVEX_GC_PLATFORM "Internal_LoadAchievementDescriptions()", void())                    \
    X(LoadAchievements, OLVEX_GC_PLATFORM "Internal_LoadAchievements()", void())                                          \
    X(ReportProgress, OLVEX_GC_PLATFORM "Internal_ReportProgress(System.String,System.Double)", void(rt::String*, double)) \
    X(ReportScore, OLVEX_GC_PLATFORM "Internal_ReportScore(System.Int64,System.String)", void(int64_t, rt::String*))       \
    X(LoadScores, OLVEX_GC_PLATFORM "Internal_LoadScores(System.String)", void(rt::String*))                              \
    X(ShowAchievementsUI, OLVEX_GC_PLATFORM "Internal_ShowAchievementsUI()", void())                                      \
    X(ShowLeaderboardUI, OLVEX_GC_PLATFORM "Internal_ShowLeaderboardUI()", void())                                        \
    X(LoadUsers, OLVEX_GC_PLATFORM "Internal_LoadUsers(System.String[])", void(rt::Array<rt::Ref<rt::String>>*))          \
    X(ResetAllAchievements, OLVEX_GC_PLATFORM "Internal_ResetAllAchievements()", void())                                  \
    X(ShowDefaultAchievementBanner, OLVEX_GC_PLATFORM "Internal_ShowDefaultAchievementBanner(System.Boolean)", void(bool)) \
    X(ShowSpecificLeaderboardUI, OLVEX_GC_PLATFORM "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)",      \
      void(rt::String*, int32_t))                                                                                         \
    X(BoardLoadScores, OLVEX_GC_BOARD "Internal_LoadScores(System.String,System.Int32,System.Int32,System.Int32,System.Int32)", \
      void(OlvexEngine::SocialPlatforms::GameCenter::GcLeaderboard*, rt::String*, int32_t, int32_t, int32_t, int32_t))      \
    X(BoardLoadScoresWithUsers, OLVEX_GC_BOARD "Internal_LoadScoresWithUsers(System.String,System.Int32,System.String[])",  \
      void(OlvexEngine::SocialPlatforms::GameCenter::GcLeaderboard*, rt::String*, int32_t, rt::Array<rt::Ref<rt::String>>*)) \
    X(BoardLoading, OLVEX_GC_BOARD "Loading()", bool(OlvexEngine::SocialPlatforms::GameCenter::GcLeaderboard*))          \
    X(BoardDispose, OLVEX_GC_BOARD "Dispose()", void(OlvexEngine::SocialPlatforms::GameCenter::GcLeaderboard*))

namespace game_center_calls
{
// Row names need to be unique within this namespace only, across both classes, hence the Board
// prefix on the leaderboard rows.
OLVEX_GAME_CENTER_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
