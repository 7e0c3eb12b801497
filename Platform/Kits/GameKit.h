#pragma once
// GameKit stand-in: the local player, friends and other players with their photos, achievements
// and their descriptions, scores and leaderboards the shell's Game Center glue uses. There is no
// game service: GameKit counts as missing (its player class does not exist) until the test path
// signs a player in, and every operation answers only from the service state the test sets up.
//
// Completions do not run by themselves: each waits in a queue until the test runs it, on the
// thread of its choice (the platform calls them on any thread). Nothing reaches a network.
// Threads: the operations and the test path on one thread at a time, except RunNextCompletion,
// which may run on another thread while the caller's thread waits for it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GameKit
{
struct Error
{
    std::string localizedDescription;
};
using MaybeError = std::optional<Error>;

struct Photo
{
    int width = 0, height = 0; // points
    std::vector<uint8_t> png;
};

struct Player
{
    std::string alias;
    std::string playerID;
    std::optional<Photo> photo;
};

struct Achievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool completed = false;
    bool hidden = false;
    int64_t lastReportedDate = 0; // seconds since 1970
    bool showsCompletionBanner = false;
};

struct AchievementDescription
{
    std::string identifier, title, achievedDescription, unachievedDescription;
    bool hidden = false;
    int maximumPoints = 0;
    std::optional<Photo> image;
};

struct Score
{
    std::string category;
    int64_t value = 0;
    int64_t date = 0; // seconds since 1970
    std::string formattedValue;
    std::string playerID;
    int rank = 0;
};

struct Leaderboard
{
    std::string category;
    int timeScope = 2;
    int playerScope = 0;
    int rangeFrom = 1, rangeCount = 10;
    std::vector<std::string> playerIDs; // a leaderboard made for these players only
    bool loading = false;
    uint32_t maxRange = 0;
    std::string title;
    std::optional<Score> localPlayerScore;
};
using LeaderboardRef = std::shared_ptr<Leaderboard>;

// Whether the local player class exists: false until the test path signs a player in.
bool PlayerClassExists();
bool LocalPlayerAuthenticated();
std::string LocalPlayerAlias();
std::string LocalPlayerID();
bool LocalPlayerUnderage();

// The platform's answer to an authentication: a login screen to present (never here), or none
// with the outcome in LocalPlayerAuthenticated.
using AuthenticateHandler = std::function<void(bool hasViewController, const MaybeError& error)>;
void AuthenticateLocalPlayer(AuthenticateHandler handler);
void LoadFriendIDs(std::function<void(const std::vector<std::string>& ids, const MaybeError& error)> completion);
void LoadPlayers(const std::vector<std::string>& ids, std::function<void(const std::vector<Player>& players, const MaybeError& error)> completion);
void LoadPhoto(const std::string& playerID, std::function<void(const std::optional<Photo>& photo, const MaybeError& error)> completion);
void LoadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>&, const MaybeError&)> completion);
void LoadAchievements(std::function<void(const std::vector<Achievement>&, const MaybeError&)> completion);
void ReportAchievement(const Achievement& achievement, std::function<void(const MaybeError&)> completion);
void ResetAchievements(std::function<void(const MaybeError&)> completion);
void ReportScore(const std::string& category, int64_t value, std::function<void(const MaybeError&)> completion);
// Marks the leaderboard loading until its completion runs.
void LoadScores(const LeaderboardRef& leaderboard, std::function<void(const std::vector<Score>&, const MaybeError&)> completion);

// --- Test-controlled path ---
struct Service
{
    std::vector<Player> players;            // every player the service knows
    std::vector<std::string> friendIDs;     // the local player's friends
    std::vector<Achievement> achievements;  // the local player's, updated by reports
    std::vector<AchievementDescription> descriptions;
    std::map<std::string, std::vector<Score>> scores; // by category, in rank order
    std::vector<std::string> failing;       // operation names that answer with an error
    // What was sent, in order.
    std::vector<Achievement> reportedAchievements;
    std::vector<std::pair<std::string, int64_t>> reportedScores;
    int achievementLoads = 0;
};
Service& TestService();
// The player class appears and the next authentication signs this player in.
void SignInForTest(const std::string& alias, const std::string& playerID, bool underage = false);
void ResetForTest();
size_t PendingCompletions();
// Runs the oldest waiting completion on the calling thread; false when none waits.
bool RunNextCompletion();
// Runs every waiting completion, including those queued while running; answers how many ran.
int RunAllCompletions();
} // namespace GameKit
