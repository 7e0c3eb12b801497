/*
 * Each operation works out its answer at once from an in-memory service record, copies that answer
 * into a closure and puts the closure in a first-in, first-out queue. Nothing reaches a caller's
 * completion until RunNextCompletion or RunAllCompletions takes the closure out. Changes made to
 * the service after a call therefore don't alter an answer already waiting. All the state sits in
 * one shared object behind Kit(), and its mutex covers the queue alone, so the other fields rely
 * on callers not overlapping.
 */
#include "Platform/Kits/GameKit.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace GameKit
{
namespace
{
struct State
{
    // Set by SignInForTest; a queued authentication needs it to succeed. The alias, id and age
    // flag can be filled in while authenticated is still false, and the accessors hide them until
    // it turns true.
    bool classExists = false;
    bool authenticated = false;
    bool underage = false;
    std::string alias, playerID;
    Service service;
    std::mutex mutex; // the completion queue only
    std::deque<std::function<void()>> completions;
};

// Built on first use, so it is ready whichever function is called first.
State& Kit()
{
    static State state;
    return state;
}

// May run inside a completion, because RunNextCompletion releases the mutex before it invokes one.
void Queue(std::function<void()> completion)
{
    std::lock_guard<std::mutex> lock(Kit().mutex);
    Kit().completions.push_back(std::move(completion));
}

// Matches the operation name exactly against the service's failing list. With "photo" in the list,
// the error text is "The photo request failed"; otherwise the result is empty, meaning success.
MaybeError FailureOf(const char* operation)
{
    const auto& failing = Kit().service.failing;
    if (std::find(failing.begin(), failing.end(), operation) == failing.end())
        return std::nullopt;
    return Error{std::string("The ") + operation + " request failed"};
}

// The pointer refers into service.players and goes stale once that vector changes, so callers copy
// what they need straight away. Null means the id is unknown.
const Player* FindPlayer(const std::string& id)
{
    for (const Player& player : Kit().service.players)
        if (player.playerID == id)
            return &player;
    return nullptr;
}
} // namespace

bool PlayerClassExists() { return Kit().classExists; }
bool LocalPlayerAuthenticated() { return Kit().authenticated; }
std::string LocalPlayerAlias() { return Kit().authenticated ? Kit().alias : std::string(); }
std::string LocalPlayerID() { return Kit().authenticated ? Kit().playerID : std::string(); }
bool LocalPlayerUnderage() { return Kit().authenticated && Kit().underage; }

// Whether the request fails is settled now, but the class check and the sign-in happen when the
// completion runs. Without the class, the handler gets no error and the player stays
// unauthenticated, so callers must check LocalPlayerAuthenticated.
void AuthenticateLocalPlayer(AuthenticateHandler handler)
{
    MaybeError error = FailureOf("authenticate");
    Queue([handler, error] {
        if (!error && Kit().classExists)
            Kit().authenticated = true;
        handler(false, error);
    });
}

void LoadFriendIDs(std::function<void(const std::vector<std::string>&, const MaybeError&)> completion)
{
    MaybeError error = FailureOf("friends");
    std::vector<std::string> ids = error ? std::vector<std::string>() : Kit().service.friendIDs;
    Queue([completion, ids, error] { completion(ids, error); });
}

void LoadPlayers(const std::vector<std::string>& ids, std::function<void(const std::vector<Player>&, const MaybeError&)> completion)
{
    MaybeError error = FailureOf("players");
    std::vector<Player> players;
    // The result follows the order of the requested ids, and unknown ids are dropped without an
    // error, so it can be shorter than the request.
    if (!error)
        for (const std::string& id : ids)
            if (const Player* player = FindPlayer(id))
                players.push_back(*player);
    Queue([completion, players, error] { completion(players, error); });
}

void LoadPhoto(const std::string& playerID, std::function<void(const std::optional<Photo>&, const MaybeError&)> completion)
{
    MaybeError error = FailureOf("photo");
    std::optional<Photo> photo;
    if (const Player* player = FindPlayer(playerID))
        photo = player->photo;
    Queue([completion, photo, error] { completion(photo, error); });
}

void LoadAchievementDescriptions(std::function<void(const std::vector<AchievementDescription>&, const MaybeError&)> completion)
{
    MaybeError error = FailureOf("descriptions");
    std::vector<AchievementDescription> descriptions = error ? std::vector<AchievementDescription>() : Kit().service.descriptions;
    Queue([completion, descriptions, error] { completion(descriptions, error); });
}

void LoadAchievements(std::function<void(const std::vector<Achievement>&, const MaybeError&)> completion)
{
    // Counts attempts, including those that answer with an error.
    ++Kit().service.achievementLoads;
    MaybeError error = FailureOf("achievements");
    std::vector<Achievement> achievements = error ? std::vector<Achievement>() : Kit().service.achievements;
    Queue([completion, achievements, error] { completion(achievements, error); });
}

void ReportAchievement(const Achievement& achievement, std::function<void(const MaybeError&)> completion)
{
    MaybeError error = FailureOf("report");
    // Logged before the outcome is considered, so failed reports show up here too; only successful
    // ones change the held achievements.
    Kit().service.reportedAchievements.push_back(achievement);
    if (!error)
    {
        auto& held = Kit().service.achievements;
        // One entry is held per reported identifier: a repeat report overwrites the whole
        // achievement, even with a lower percentage, and a new identifier is appended.
        auto found = std::find_if(held.begin(), held.end(), [&](const Achievement& a) { return a.identifier == achievement.identifier; });
        if (found != held.end())
            *found = achievement;
        else
            held.push_back(achievement);
    }
    Queue([completion, error] { completion(error); });
}

void ResetAchievements(std::function<void(const MaybeError&)> completion)
{
    MaybeError error = FailureOf("reset");
    // The held list is emptied at the call, not when the completion runs. The log of reported
    // achievements is kept.
    if (!error)
        Kit().service.achievements.clear();
    Queue([completion, error] { completion(error); });
}

void ReportScore(const std::string& category, int64_t value, std::function<void(const MaybeError&)> completion)
{
    MaybeError error = FailureOf("score");
    // The score is only logged; it doesn't enter service.scores, so LoadScores won't return it.
    Kit().service.reportedScores.emplace_back(category, value);
    Queue([completion, error] { completion(error); });
}

void LoadScores(const LeaderboardRef& leaderboard, std::function<void(const std::vector<Score>&, const MaybeError&)> completion)
{
    // The leaderboard must not be null. Its range, total and local score are updated during this
    // call, while the loading flag is cleared later by the queued closure. On failure the total
    // and local score keep their earlier values.
    leaderboard->loading = true;
    MaybeError error = FailureOf("scores");
    std::vector<Score> scores;
    if (!error)
    {
        const auto& all = Kit().service.scores[leaderboard->category];
        // The total counts the whole category before the player and rank filters. A category not
        // seen before gets an empty entry from the map lookup and a total of 0.
        leaderboard->maxRange = uint32_t(all.size());
        for (const Score& score : all)
        {
            const bool inFilter = leaderboard->playerIDs.empty() ||
                                  std::find(leaderboard->playerIDs.begin(), leaderboard->playerIDs.end(), score.playerID) !=
                                      leaderboard->playerIDs.end();
            // The rank window includes its start and excludes its end: with rangeFrom 1 and
            // rangeCount 10, ranks 1 to 10 pass and 11 doesn't.
            if (inFilter && score.rank >= leaderboard->rangeFrom && score.rank < leaderboard->rangeFrom + leaderboard->rangeCount)
                scores.push_back(score);
            // Checked outside the filter, so the local player's score is found even when its rank
            // or id is excluded from the results.
            if (score.playerID == Kit().playerID)
                leaderboard->localPlayerScore = score;
        }
    }
    // A weak reference keeps the queue from extending the leaderboard's life. If it has gone by
    // then, the completion still receives its scores.
    std::weak_ptr<Leaderboard> weak = leaderboard;
    Queue([completion, scores, error, weak] {
        if (LeaderboardRef board = weak.lock())
            board->loading = false;
        completion(scores, error);
    });
}

Service& TestService() { return Kit().service; }

// Leaves the authenticated flag alone; AuthenticateLocalPlayer and its completion must still run.
void SignInForTest(const std::string& alias, const std::string& playerID, bool underage)
{
    Kit().classExists = true;
    Kit().alias = alias;
    Kit().playerID = playerID;
    Kit().underage = underage;
}

void ResetForTest()
{
    // The mutex makes the state object unassignable, so fields are reset one by one, and a new
    // field must be added here. Waiting completions are dropped without being called.
    State& kit = Kit();
    kit.classExists = kit.authenticated = kit.underage = false;
    kit.alias.clear();
    kit.playerID.clear();
    kit.service = Service{};
    std::lock_guard<std::mutex> lock(kit.mutex);
    kit.completions.clear();
}

size_t PendingCompletions()
{
    std::lock_guard<std::mutex> lock(Kit().mutex);
    return Kit().completions.size();
}

bool RunNextCompletion()
{
    // The closure is moved out and the lock released before it runs. A completion may start
    // another operation, which locks the same non-recursive mutex in Queue.
    std::function<void()> next;
    {
        std::lock_guard<std::mutex> lock(Kit().mutex);
        if (Kit().completions.empty())
            return false;
        next = std::move(Kit().completions.front());
        Kit().completions.pop_front();
    }
    next();
    return true;
}

int RunAllCompletions()
{
    int ran = 0;
    // Stops only when the queue is empty, so a completion that keeps starting new operations would
    // keep this loop going.
    while (RunNextCompletion())
        ++ran;
    return ran;
}
} // namespace GameKit
