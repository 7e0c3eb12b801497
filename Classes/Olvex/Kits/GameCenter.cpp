/*
 * Connects the managed social platform classes to GameKit. A managed call enters one of the
 * natives, which starts a GameKit request; the answer is posted as a closure and run on the main
 * thread by GameCenterDeliverPendingCallback. That closure fills managed records through direct
 * invocations and usually queues the completion by name in a second queue, from which one call is
 * delivered per pass. The achievement cache, the user image and the panels are touched only by
 * main-thread code, so the mutex covers just the two queues. Panels show achievements and scores
 * using the same requests.
 */
#include "Classes/Olvex/Kits/GameCenter.h"

#include "Classes/Olvex/Kits/GameCenterPanel.h"

#include "Platform/Kits/GameKit.h"
#include "Platform/Ravlet/Handle.h"
#include "Platform/Ravlet/Invoke.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/Calls/GameCenterCalls.h"
#include "Runtime/EngineAPI/System/SocialPlatforms.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace OlvexEngine;
using namespace OlvexEngine::SocialPlatforms;
using namespace OlvexEngine::SocialPlatforms::GameCenter;

namespace
{
// Marks a queued call that takes no argument. No real argument may have this value, since the
// delivery would then look for the overload without parameters.
constexpr int32_t kNoArgument = -1000;
constexpr int32_t kImageFormat = 5;
constexpr int kDefaultImageSize = 76;

struct PendingCall
{
    // Only the pointer is kept, so the name must outlive the queue; the callers pass string
    // literals.
    const char* method;
    int32_t argument;
};

// Both queues are filled from any thread and drained on the main thread.
std::mutex g_QueueMutex;
// Answers from GameKit, emptied completely in each delivery pass.
std::deque<std::function<void()>> g_Marshalled;
// Completions for the managed side, of which a delivery pass makes at most one.
std::deque<PendingCall> g_Pending;

// Main-thread state.
bool g_CacheExists = false;
// Keyed by achievement identifier. It holds the last loaded list plus the progress reported since,
// and is used to drop reports that would not raise the progress.
std::map<std::string, GameKit::Achievement> g_AchievementCache;
bool g_DefaultBanner = false;
// Keeps the texture alive on behalf of native code, which hands it out as a bare pointer.
rt::Handle<OlvexEngine::Texture2D> g_LocalUserImage;

void OnMainThread(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(g_QueueMutex);
    g_Marshalled.push_back(std::move(work));
}

void QueueCall(const char* method, int32_t argument = kNoArgument)
{
    std::lock_guard<std::mutex> lock(g_QueueMutex);
    g_Pending.push_back(PendingCall{method, argument});
}

// Invokes the named method of the class (static when target is null); a managed exception is logged.
void Invoke(const rt::ClassRecord* klass, const char* method, rt::Object* target, std::vector<void*> args)
{
    // The overload is chosen by name and number of arguments alone, so the length of args must
    // match the managed method exactly. Values are passed as the address of the value and objects
    // as the object pointer itself, as in SetUserImage with {image.get(), &index}.
    const rt::MethodRecord* record = klass->FindMethod(method, int(args.size()));
    if (record == nullptr)
    {
        OLVEX_ERROR("The social platform has no method %s", method);
        return;
    }
    sys::Exception* exception = nullptr;
    rt::InvokeMethod(record, target, args.data(), &exception);
    if (exception != nullptr)
        LogManagedException(exception, 0, std::string());
}

void CallPlatform(const char* method, std::vector<void*> args = {})
{
    Invoke(GameCenterPlatform::StaticClass(), method, nullptr, std::move(args));
}

// The address of the parameter is enough, because the invocation finishes before this function
// returns.
void CallPlatformInt(const char* method, int32_t value) { CallPlatform(method, {&value}); }

rt::Ref<rt::String> Managed(const std::string& text) { return rt::Ref<rt::String>(rt::NewStringUtf8(text)); }

rt::Ref<OlvexEngine::Texture2D> NewTexture(int width, int height)
{
    rt::Ref<OlvexEngine::Texture2D> texture = rt::New<OlvexEngine::Texture2D>();
    texture->ctor(width, height, kImageFormat, false);
    return texture;
}

rt::Ref<OlvexEngine::Texture2D> DefaultImage() { return NewTexture(kDefaultImageSize, kDefaultImageSize); }

// A photo as a texture of its size in points with its PNG decoded into it; the default image
// without one.
rt::Ref<OlvexEngine::Texture2D> PhotoTexture(const std::optional<GameKit::Photo>& photo)
{
    if (!photo || photo->width <= 0 || photo->height <= 0)
        return DefaultImage();
    rt::Ref<OlvexEngine::Texture2D> texture = NewTexture(photo->width, photo->height);
    // A photo without PNG bytes, or a texture without its native object, leaves the texture at the
    // photo's size with nothing loaded into it.
    if (!photo->png.empty() && texture->m_CachedPtr != nullptr)
        static_cast<::Texture2D*>(texture->m_CachedPtr)->LoadImageAndUpload(photo->png.data(), photo->png.size(), false);
    return texture;
}

bool Supported() { return GameKit::PlayerClassExists(); }

// --- Players ---

// Photos of one load, counted for this load only.
struct PhotoLoad
{
    bool friends = false;
    // The expected number is fixed before the first photo is requested, and done is raised only in
    // main-thread work, so neither needs a lock.
    int expected = 0, done = 0;
};

// The users completion takes no argument, so the success value reaches the managed side only for
// friends.
void TriggerUsersOrFriends(bool friends, bool success = true)
{
    if (friends)
        QueueCall("TriggerFriendsCallbackWrapper", success ? 1 : 0);
    else
        QueueCall("TriggerUsersCallbackWrapper");
}

// Tells the managed side how many entries to expect, sets each player's data at once, and fills in
// the photos as they come. The completion is queued when the last photo has been handled, so the
// callback finds the pictures in place.
void ProcessUsers(const std::vector<GameKit::Player>& players, bool friends)
{
    const int count = int(players.size());
    CallPlatformInt(friends ? "ClearFriends" : "ClearUsers", count);
    auto load = std::make_shared<PhotoLoad>();
    load->friends = friends;
    load->expected = count;
    for (int i = 0; i < count; ++i)
    {
        GcUserProfileData data{};
        data.userName = Managed(players[size_t(i)].alias);
        data.userID = Managed(players[size_t(i)].playerID);
        data.isFriend = friends ? 1 : 0;
        int32_t index = i;
        CallPlatform(friends ? "SetFriends" : "SetUser", {&data, &index});
        // Photos may arrive in any order, so each closure carries its own index. A failed photo
        // still counts and gets the default image; otherwise the load would never reach its
        // expected number. With three players answered in the order 2, 0, 1, the third answer
        // makes done equal 3 and triggers the completion.
        GameKit::LoadPhoto(players[size_t(i)].playerID, [load, i](const std::optional<GameKit::Photo>& photo, const GameKit::MaybeError&) {
            OnMainThread([load, i, photo] {
                rt::Ref<OlvexEngine::Texture2D> image = PhotoTexture(photo);
                int32_t index = i;
                CallPlatform(load->friends ? "SetFriendImage" : "SetUserImage", {image.get(), &index});
                if (++load->done == load->expected)
                    TriggerUsersOrFriends(load->friends);
            });
        });
    }
    // Reached when the identifiers matched no player. No photo closure will run, so the completion
    // has to be queued here.
    if (count == 0)
        TriggerUsersOrFriends(friends);
}

void LoadPlayerIds(const std::vector<std::string>& ids, bool friends)
{
    // Nothing to ask the service for, and the managed caller still gets its completion.
    if (ids.empty())
    {
        TriggerUsersOrFriends(friends);
        return;
    }
    GameKit::LoadPlayers(ids, [friends](const std::vector<GameKit::Player>& players, const GameKit::MaybeError& error) {
        // The list and the error are captured by value, because the closure runs after the GameKit
        // callback and its reference parameters are gone.
        OnMainThread([friends, players, error] {
            if (error)
                TriggerUsersOrFriends(friends, false);
            else
                ProcessUsers(players, friends);
        });
    });
}

// --- Achievements ---

void ReportWithCache(double percent, const std::string& identifier)
{
    auto found = g_AchievementCache.find(identifier);
    GameKit::Achievement achievement;
    if (found != g_AchievementCache.end())
    {
        // Progress only rises. With 40 cached, a report of 30 ends here with 0, while a report of
        // 60 is stored and sent; once 100 is cached, nothing more is sent.
        if (found->second.percentComplete >= 100.0 || found->second.percentComplete >= percent)
        {
            QueueCall("ProgressCallbackWrapper", 0); // nothing to report
            return;
        }
        found->second.percentComplete = percent;
        achievement = found->second;
    }
    else
    {
        OLVEX_LOG("Looking for %s, cache count is %zu\n", identifier.c_str(), g_AchievementCache.size());
        achievement.identifier = identifier;
        achievement.percentComplete = percent;
        // The default banner setting is applied only to an achievement that is new to the cache; a
        // cached one keeps the flag it was loaded or created with.
        achievement.showsCompletionBanner = g_DefaultBanner;
        g_AchievementCache[identifier] = achievement;
    }
    GameKit::ReportAchievement(achievement, [](const GameKit::MaybeError& error) {
        OnMainThread([failed = error.has_value()] { QueueCall("ProgressCallbackWrapper", failed ? 0 : 1); });
    });
}

void FillCache(const std::vector<GameKit::Achievement>& achievements)
{
    g_AchievementCache.clear();
    for (const GameKit::Achievement& achievement : achievements)
        g_AchievementCache[achievement.identifier] = achievement;
    // Set even for an empty list, which tells a player without achievements apart from a list that
    // was not loaded yet.
    g_CacheExists = true;
}

// --- Scores ---

GcScoreData ScoreRecord(const GameKit::Score& score)
{
    GcScoreData data{};
    data.category = Managed(score.category);
    // The 64-bit score travels as two 32-bit halves. The value 4294967301 (2^32 + 5) gives low 5
    // and high 1; -2 gives low -2 and high -1. Going through unsigned first keeps the shift and
    // the cut independent of the sign.
    data.valueLow = int32_t(uint32_t(uint64_t(score.value)));
    data.valueHigh = int32_t(uint32_t(uint64_t(score.value) >> 32));
    data.date = int32_t(score.date);
    data.formattedValue = Managed(score.formattedValue);
    data.playerID = Managed(score.playerID);
    data.rank = score.rank;
    return data;
}

// The native record of a GcLeaderboard's load. Its handle is released on the main thread only.
struct BoardLoader
{
    GameKit::LeaderboardRef leaderboard;
    rt::Handle<GcLeaderboard> board;
    // Set when the managed leaderboard is disposed or starts another load. The answer still on its
    // way shares this record and reads the flag to know that it is no longer wanted.
    bool disposed = false;
};
using LoaderRef = std::shared_ptr<BoardLoader>;

// Serves two callers. With a null loader the scores go to the platform class as one array; with a
// loader they are written into the managed leaderboard it refers to, together with the local
// score, the range and the title.
void LoadScoresFor(const GameKit::LeaderboardRef& leaderboard, const LoaderRef& loader)
{
    GameKit::LoadScores(leaderboard, [leaderboard, loader](const std::vector<GameKit::Score>& scores, const GameKit::MaybeError& error) {
        OnMainThread([leaderboard, loader, scores, error] {
            // After an error the array is still made, with length 0, so that the platform's score
            // callback receives an object and not null.
            const int32_t count = error ? 0 : int32_t(scores.size());
            rt::Ref<rt::Array<GcScoreData>> records = rt::NewArray<GcScoreData>(count);
            for (int32_t i = 0; i < count; ++i)
                (*records)[i] = ScoreRecord(scores[size_t(i)]);
            if (error)
                OLVEX_LOG("Failed to load scores %s\n", error->localizedDescription.c_str());
            if (loader == nullptr)
            {
                CallPlatform("ScoreLoaderCallbackWrapper", {records.get()});
                return;
            }
            // The leaderboard was disposed or moved on to another load while this one was under
            // way; its answer is dropped without a completion.
            if (loader->disposed || !loader->board)
                return;
            if (error)
            {
                QueueCall("LeaderboardCallbackWrapper", 0);
                return;
            }
            // A reference of its own for the calls below, independent of the handle in the record,
            // which is cleared before this closure ends.
            rt::Ref<GcLeaderboard> board = loader->board.ref();
            const rt::ClassRecord* klass = GcLeaderboard::StaticClass();
            Invoke(klass, "SetScores", board.get(), {records.get()});
            if (leaderboard->localPlayerScore)
            {
                GcScoreData local = ScoreRecord(*leaderboard->localPlayerScore);
                Invoke(klass, "SetLocalScore", board.get(), {&local});
            }
            uint32_t maxRange = leaderboard->maxRange;
            Invoke(klass, "SetMaxRange", board.get(), {&maxRange});
            rt::Ref<rt::String> title = Managed(leaderboard->title);
            Invoke(klass, "SetTitle", board.get(), {title.get()});
            // Answered: the record no longer keeps its managed object alive.
            loader->board = nullptr;
            // Queued after all the setters have run, so that the managed callback sees a
            // completely filled leaderboard.
            QueueCall("LeaderboardCallbackWrapper", 1);
        });
    });
}

// The managed field holds a pointer to a shared pointer allocated on the heap, or null before the
// first load and after a dispose. The managed object thus owns one share of the record, and a
// request under way owns another.
LoaderRef* LoaderOf(GcLeaderboard* self) { return static_cast<LoaderRef*>(self->m_InternalLeaderboard); }

std::vector<std::string> Ids(rt::Array<rt::Ref<rt::String>>* ids)
{
    std::vector<std::string> out;
    if (ids != nullptr)
        for (int32_t i = 0; i < ids->Length(); ++i)
            out.push_back((*ids)[i].is_null_ref() ? std::string() : rt::StringToUtf8((*ids)[i].get()));
    return out;
}

std::string Utf8(rt::String* text) { return text != nullptr ? rt::StringToUtf8(text) : std::string(); }

// --- The natives ---

void NativeAuthenticate()
{
    // The two answers known at once are delivered directly, before this native returns. Otherwise
    // the completion is queued only after the request has been answered.
    if (!Supported())
    {
        CallPlatformInt("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (GameKit::LocalPlayerAuthenticated())
    {
        CallPlatformInt("AuthenticateCallbackWrapper", 1);
        return;
    }
    // The callback's own arguments are ignored; the authenticated state is read afterwards on the
    // main thread.
    GameKit::AuthenticateLocalPlayer([](bool, const GameKit::MaybeError&) {
        // The stand-in never presents a login screen: the outcome is in the player's state.
        OnMainThread([] {
            if (!GameKit::LocalPlayerAuthenticated())
            {
                QueueCall("AuthenticateCallbackWrapper", 0);
                return;
            }
            // The photo is fetched before success is announced, so that the managed callback can
            // ask for the user's image straight away. A missing photo does not turn the login into
            // a failure: the default image takes its place.
            GameKit::LoadPhoto(GameKit::LocalPlayerID(), [](const std::optional<GameKit::Photo>& photo, const GameKit::MaybeError&) {
                OnMainThread([photo] {
                    g_LocalUserImage = PhotoTexture(photo);
                    QueueCall("AuthenticateCallbackWrapper", 1);
                });
            });
        });
    });
}

bool NativeAuthenticated() { return Supported() && GameKit::LocalPlayerAuthenticated(); }
rt::String* NativeUserName() { return rt::NewStringUtf8(Supported() ? GameKit::LocalPlayerAlias() : std::string()); }
rt::String* NativeUserID() { return rt::NewStringUtf8(Supported() ? GameKit::LocalPlayerID() : std::string()); }
bool NativeUnderage() { return Supported() && GameKit::LocalPlayerUnderage(); }

rt::Object* NativeUserImage()
{
    if (NativeAuthenticated() && g_LocalUserImage)
        return g_LocalUserImage.get();
    rt::Ref<OlvexEngine::Texture2D> image = DefaultImage();
    // Stored before the bare pointer is returned, because the local reference ends with this
    // function and the handle then keeps the texture alive. A later login replaces it with the
    // player's photo.
    g_LocalUserImage = image;
    return image.get();
}

void NativeLoadFriends()
{
    if (!NativeAuthenticated())
    {
        // The defined friends completion, so that friendsCallback hears the failure.
        CallPlatformInt("TriggerFriendsCallbackWrapper", 0);
        return;
    }
    // Friends take three rounds: their identifiers, then the player records, then one photo for
    // each. An error in either of the first two rounds queues the friends completion with 0.
    GameKit::LoadFriendIDs([](const std::vector<std::string>& ids, const GameKit::MaybeError& error) {
        OnMainThread([ids, error] {
            if (error)
                QueueCall("TriggerFriendsCallbackWrapper", 0);
            else
                LoadPlayerIds(ids, true);
        });
    });
}

void NativeLoadUsers(rt::Array<rt::Ref<rt::String>>* ids)
{
    if (!Supported())
    {
        QueueCall("TriggerUsersCallbackWrapper");
        return;
    }
    // The identifiers are copied into native strings now, so the request that follows does not
    // depend on the managed array.
    LoadPlayerIds(Ids(ids), false);
}

void NativeLoadAchievementDescriptions()
{
    if (!Supported())
    {
        // Both calls go through the same queue and keep their order, so the managed list is
        // emptied before its callback runs, one delivery pass later.
        QueueCall("ClearAchievementDescriptions", 0);
        QueueCall("TriggerAchievementDescriptionCallback");
        return;
    }
    GameKit::LoadAchievementDescriptions([](const std::vector<GameKit::AchievementDescription>& descriptions, const GameKit::MaybeError& error) {
        OnMainThread([descriptions, error] {
            if (error)
            {
                OLVEX_LOG("Failed to load achievement descriptions %s\n", error->localizedDescription.c_str());
                QueueCall("ClearAchievementDescriptions", 0);
                QueueCall("TriggerAchievementDescriptionCallback");
                return;
            }
            const int32_t count = int32_t(descriptions.size());
            // Invoked directly and not queued: the list needs its new size before the entries are
            // set by index in the loop below.
            CallPlatformInt("ClearAchievementDescriptions", count);
            for (int32_t i = 0; i < count; ++i)
            {
                const GameKit::AchievementDescription& d = descriptions[size_t(i)];
                GcAchievementDescriptionData data{};
                data.identifier = Managed(d.identifier);
                data.title = Managed(d.title);
                data.achievedDescription = Managed(d.achievedDescription);
                data.unachievedDescription = Managed(d.unachievedDescription);
                data.hidden = d.hidden ? 1 : 0;
                data.points = d.maximumPoints;
                int32_t index = i;
                CallPlatform("SetAchievementDescription", {&data, &index});
            }
            // The stand-in's images come with their descriptions, so none is awaited.
            for (int32_t i = 0; i < count; ++i)
            {
                // A description without an image is passed over; the index still matches its place
                // in the list, so the other images land on the right entries.
                if (const std::optional<GameKit::Photo>& image = descriptions[size_t(i)].image)
                {
                    rt::Ref<OlvexEngine::Texture2D> texture = PhotoTexture(image);
                    int32_t index = i;
                    CallPlatform("SetAchievementDescriptionImage", {texture.get(), &index});
                }
            }
            QueueCall("TriggerAchievementDescriptionCallback");
        });
    });
}

void NativeLoadAchievements()
{
    if (!Supported())
    {
        // Unsupported and failed loads both answer with an empty array, so the managed callback
        // runs in either case.
        rt::Ref<rt::Array<GcAchievementData>> none = rt::NewArray<GcAchievementData>(0);
        CallPlatform("AchievementCallbackWrapper", {none.get()});
        return;
    }
    GameKit::LoadAchievements([](const std::vector<GameKit::Achievement>& achievements, const GameKit::MaybeError& error) {
        OnMainThread([achievements, error] {
            if (error)
            {
                OLVEX_LOG("Failed to load achievements %s\n", error->localizedDescription.c_str());
                rt::Ref<rt::Array<GcAchievementData>> none = rt::NewArray<GcAchievementData>(0);
                CallPlatform("AchievementCallbackWrapper", {none.get()});
                return;
            }
            // The cache is filled before the managed callback runs, so a progress report made from
            // inside that callback already finds it.
            FillCache(achievements);
            const int32_t count = int32_t(achievements.size());
            rt::Ref<rt::Array<GcAchievementData>> records = rt::NewArray<GcAchievementData>(count);
            for (int32_t i = 0; i < count; ++i)
            {
                const GameKit::Achievement& a = achievements[size_t(i)];
                GcAchievementData& record = (*records)[i];
                record.identifier = Managed(a.identifier);
                record.percentCompleted = a.percentComplete;
                record.completed = a.completed ? 1 : 0;
                record.hidden = a.hidden ? 1 : 0;
                record.lastReportedDate = int32_t(a.lastReportedDate);
            }
            CallPlatform("AchievementCallbackWrapper", {records.get()});
        });
    });
}

void NativeReportProgress(rt::String* id, double percent)
{
    // Converted to a native string first, since the closures below outlive this call and must not
    // hold the managed one.
    const std::string identifier = Utf8(id);
    if (!Supported())
    {
        QueueCall("ProgressCallbackWrapper", 0);
        return;
    }
    // With a cache the report is tried at once; in every case it is tried again once the
    // achievements are loaded (each pass queues its own completion). A failed load ends its pass
    // without one.
    if (g_CacheExists)
        ReportWithCache(percent, identifier);
    GameKit::LoadAchievements([identifier, percent](const std::vector<GameKit::Achievement>& achievements, const GameKit::MaybeError& error) {
        OnMainThread([identifier, percent, achievements, error] {
            if (error)
                return;
            // An existing cache is kept, because it may already hold progress reported since this
            // load was started, which the loaded list need not contain.
            if (!g_CacheExists)
                FillCache(achievements);
            ReportWithCache(percent, identifier);
        });
    });
}

void NativeResetAllAchievements()
{
    if (!Supported())
    {
        QueueCall("TriggerResetAchievementCallback", 0);
        return;
    }
    GameKit::ResetAchievements([](const GameKit::MaybeError& error) {
        OnMainThread([failed = error.has_value()] {
            // Only the entries go. g_CacheExists keeps its value: after a reset the empty cache is
            // the correct picture of the player's progress, and the next report creates a new
            // entry.
            if (!failed)
                g_AchievementCache.clear();
            QueueCall("TriggerResetAchievementCallback", failed ? 0 : 1);
        });
    });
}

void NativeShowDefaultAchievementBanner(bool value) { g_DefaultBanner = value; }

// --- Screens: the shell's own panels ---

// The panel on show, and one closed from its own button (freed at the next show or frame, not
// while its button's action runs).
std::unique_ptr<GameCenterPanel> g_Panel;
std::unique_ptr<GameCenterPanel> g_ClosedPanel;

GameCenterPanel* ShowPanel(const std::string& title)
{
    g_ClosedPanel.reset();
    // The close action moves the panel out of g_Panel, which becomes null. Answers still under way
    // compare their panel with g_Panel and so notice that it is no longer on show.
    g_Panel = std::make_unique<GameCenterPanel>(title, [] { g_ClosedPanel = std::move(g_Panel); });
    g_Panel->Present();
    return g_Panel.get();
}

std::string PercentText(double percent)
{
    char text[32];
    // Rounded to a whole number, so 66.7 gives 67%; the doubled sign prints one percent character.
    std::snprintf(text, sizeof text, "%.0f%%", percent);
    return text;
}

void NativeShowAchievementsUI()
{
    // The panel is shown first in every case, so that the sign-in notice, the loading line and any
    // error have a place to appear.
    GameCenterPanel* panel = ShowPanel("Achievements");
    if (!NativeAuthenticated())
    {
        panel->SetLines({"Sign in to the social platform to see achievements."});
        return;
    }
    panel->SetLines({"Loading..."});
    // The titles come with the descriptions, the player's progress with the achievements.
    GameKit::LoadAchievementDescriptions([panel](const std::vector<GameKit::AchievementDescription>& descriptions,
                                                 const GameKit::MaybeError& error) {
        OnMainThread([panel, descriptions, error] {
            // The captured pointer may belong to a panel that was closed or replaced and already
            // freed. It is only compared here, and used only when it is the one on show.
            if (g_Panel.get() != panel)
                return;
            if (error)
            {
                panel->SetLines({"The achievements cannot be loaded: " + error->localizedDescription});
                return;
            }
            GameKit::LoadAchievements([panel, descriptions](const std::vector<GameKit::Achievement>& achievements,
                                                            const GameKit::MaybeError& failed) {
                OnMainThread([panel, descriptions, achievements, failed] {
                    if (g_Panel.get() != panel)
                        return;
                    std::vector<std::string> lines;
                    for (const GameKit::AchievementDescription& description : descriptions)
                    {
                        if (description.hidden)
                            continue;
                        // An achievement with no record for this player keeps 0 percent and is
                        // listed with its unachieved description.
                        double percent = 0.0;
                        for (const GameKit::Achievement& achievement : achievements)
                            if (achievement.identifier == description.identifier)
                                percent = achievement.percentComplete;
                        const std::string& text = percent >= 100.0 ? description.achievedDescription : description.unachievedDescription;
                        // A title "Explorer" at 66.7 percent with the text "Visit ten towns" gives
                        // "Explorer - 67% - Visit ten towns"; without a text the last part and its
                        // dash are left out.
                        lines.push_back(description.title + " - " + PercentText(percent) + (text.empty() ? "" : " - " + text));
                    }
                    // A failed progress load still lists the titles with whatever progress came
                    // along, and explains the gap in a last line.
                    if (failed)
                        lines.push_back("Progress cannot be loaded: " + failed->localizedDescription);
                    if (lines.empty())
                        lines.push_back("No achievements.");
                    panel->SetLines(std::move(lines));
                });
            });
        });
    });
}

void ShowLeaderboard(const std::string& category, int32_t timeScope)
{
    GameCenterPanel* panel = ShowPanel(category.empty() ? "Leaderboard" : "Leaderboard: " + category);
    if (!NativeAuthenticated())
    {
        panel->SetLines({"Sign in to the social platform to see leaderboards."});
        return;
    }
    panel->SetLines({"Loading..."});
    auto leaderboard = std::make_shared<GameKit::Leaderboard>();
    leaderboard->category = category;
    leaderboard->timeScope = timeScope;
    GameKit::LoadScores(leaderboard, [panel](const std::vector<GameKit::Score>& scores, const GameKit::MaybeError& error) {
        OnMainThread([panel, scores, error] {
            if (g_Panel.get() != panel)
                return;
            if (error)
            {
                panel->SetLines({"The scores cannot be loaded: " + error->localizedDescription});
                return;
            }
            std::vector<std::string> lines;
            for (const GameKit::Score& score : scores)
            {
                const std::string who = score.playerID == GameKit::LocalPlayerID() ? GameKit::LocalPlayerAlias() : score.playerID;
                // The service's own formatting is preferred, and the plain number is the fallback.
                // Rank 3 with value 4200 and no formatted text reads "3. name 4200".
                const std::string value = score.formattedValue.empty() ? std::to_string(score.value) : score.formattedValue;
                lines.push_back(std::to_string(score.rank) + ". " + who + " " + value);
            }
            if (lines.empty())
                lines.push_back("No scores.");
            panel->SetLines(std::move(lines));
        });
    });
}

void NativeShowLeaderboardUI() { ShowLeaderboard("", 2); }
void NativeShowSpecificLeaderboardUI(rt::String* id, int32_t timeScope) { ShowLeaderboard(Utf8(id), timeScope); }

void NativeReportScore(int64_t value, rt::String* category)
{
    if (!Supported())
    {
        QueueCall("ScoreCallbackWrapper", 0);
        return;
    }
    GameKit::ReportScore(Utf8(category), value, [](const GameKit::MaybeError& error) {
        OnMainThread([failed = error.has_value()] { QueueCall("ScoreCallbackWrapper", failed ? 0 : 1); });
    });
}

void NativeLoadScores(rt::String* category)
{
    auto leaderboard = std::make_shared<GameKit::Leaderboard>();
    leaderboard->category = Utf8(category);
    leaderboard->timeScope = kTimeScopeAllTime;
    leaderboard->rangeFrom = 1;
    leaderboard->rangeCount = 1;
    // No loader, as this load belongs to the platform class and not to a leaderboard object; the
    // single score asked for goes to ScoreLoaderCallbackWrapper.
    LoadScoresFor(leaderboard, nullptr);
}

// Makes the given request the only one that counts for this managed leaderboard, and must run for
// each new load so that the record of the previous one is released.
void StartBoardLoad(GcLeaderboard* self, const GameKit::LeaderboardRef& leaderboard)
{
    // If load A is still open when load B starts, A's record is marked and its handle cleared
    // here. Deleting the pointer drops only the managed object's share; A's closure keeps the
    // record until its answer arrives, reads the mark and stops.
    if (LoaderRef* previous = LoaderOf(self))
    {
        (*previous)->disposed = true;
        (*previous)->board = nullptr;
        delete previous;
    }
    auto loader = std::make_shared<BoardLoader>();
    loader->leaderboard = leaderboard;
    // The handle keeps the managed leaderboard alive while the request runs, even if the game
    // drops its own references.
    loader->board = rt::Ref<GcLeaderboard>(self);
    self->m_InternalLeaderboard = new LoaderRef(loader);
    // Last, so that the record is complete and reachable from the managed object before the
    // request starts.
    LoadScoresFor(leaderboard, loader);
}

void NativeBoardLoadScores(GcLeaderboard* self, rt::String* category, int32_t from, int32_t count, int32_t playerScope, int32_t timeScope)
{
    auto leaderboard = std::make_shared<GameKit::Leaderboard>();
    leaderboard->category = Utf8(category);
    leaderboard->timeScope = timeScope;
    leaderboard->playerScope = playerScope;
    leaderboard->rangeFrom = from;
    leaderboard->rangeCount = count;
    StartBoardLoad(self, leaderboard);
}

void NativeBoardLoadScoresWithUsers(GcLeaderboard* self, rt::String* category, int32_t timeScope, rt::Array<rt::Ref<rt::String>>* ids)
{
    auto leaderboard = std::make_shared<GameKit::Leaderboard>();
    leaderboard->category = Utf8(category);
    leaderboard->playerIDs = Ids(ids);
    leaderboard->timeScope = timeScope;
    leaderboard->playerScope = 0;
    leaderboard->rangeFrom = 1;
    leaderboard->rangeCount = 10;
    StartBoardLoad(self, leaderboard);
}

bool NativeBoardLoading(GcLeaderboard* self)
{
    LoaderRef* loader = LoaderOf(self);
    // The record stays attached after its load has been answered, so the state comes from the
    // request's own loading flag and not from the record being there.
    return loader != nullptr && (*loader)->leaderboard->loading;
}

void NativeBoardDispose(GcLeaderboard* self)
{
    if (LoaderRef* loader = LoaderOf(self))
    {
        (*loader)->disposed = true;
        (*loader)->board = nullptr;
        delete loader;
    }
    // Makes a second dispose find nothing to delete, and lets NativeBoardLoading answer false from
    // now on.
    self->m_InternalLeaderboard = nullptr;
}
} // namespace

// Binds each managed declaration to its native, and has to run before managed code makes the first
// of these calls. The natives for a single leaderboard take that managed object as their first
// parameter.
void RegisterGameCenterInternalCalls()
{
    using namespace game_center_calls;
    RegisterInternalCall(Authenticate, &NativeAuthenticate);
    RegisterInternalCall(Authenticated, &NativeAuthenticated);
    RegisterInternalCall(UserName, &NativeUserName);
    RegisterInternalCall(UserID, &NativeUserID);
    RegisterInternalCall(Underage, &NativeUnderage);
    RegisterInternalCall(UserImage, &NativeUserImage);
    RegisterInternalCall(LoadFriends, &NativeLoadFriends);
    RegisterInternalCall(LoadAchievementDescriptions, &NativeLoadAchievementDescriptions);
    RegisterInternalCall(LoadAchievements, &NativeLoadAchievements);
    RegisterInternalCall(ReportProgress, &NativeReportProgress);
    RegisterInternalCall(ReportScore, &NativeReportScore);
    RegisterInternalCall(LoadScores, &NativeLoadScores);
    RegisterInternalCall(ShowAchievementsUI, &NativeShowAchievementsUI);
    RegisterInternalCall(ShowLeaderboardUI, &NativeShowLeaderboardUI);
    RegisterInternalCall(LoadUsers, &NativeLoadUsers);
    RegisterInternalCall(ResetAllAchievements, &NativeResetAllAchievements);
    RegisterInternalCall(ShowDefaultAchievementBanner, &NativeShowDefaultAchievementBanner);
    RegisterInternalCall(ShowSpecificLeaderboardUI, &NativeShowSpecificLeaderboardUI);
    RegisterInternalCall(BoardLoadScores, &NativeBoardLoadScores);
    RegisterInternalCall(BoardLoadScoresWithUsers, &NativeBoardLoadScoresWithUsers);
    RegisterInternalCall(BoardLoading, &NativeBoardLoading);
    RegisterInternalCall(BoardDispose, &NativeBoardDispose);
}

// Null when no panel is on show, which includes one closed from its own button and still waiting
// to be freed.
GameCenterPanel* GameCenterShownPanel() { return g_Panel.get(); }

// The meeting point of both queues, to be called regularly on the main thread; without it no
// GameKit answer reaches the game. It runs all waiting answers, then at most one completion, so
// three queued completions take three calls.
void GameCenterDeliverPendingCallback()
{
    g_ClosedPanel.reset();
    // The answers that arrived since the last frame first, in arrival order; they may queue more.
    for (;;)
    {
        std::function<void()> work;
        {
            // The lock covers only the removal from the queue. The work runs outside it, because
            // it may call OnMainThread or QueueCall, which take the same non-recursive mutex and
            // would deadlock.
            std::lock_guard<std::mutex> lock(g_QueueMutex);
            if (g_Marshalled.empty())
                break;
            work = std::move(g_Marshalled.front());
            g_Marshalled.pop_front();
        }
        work();
    }
    PendingCall call{};
    {
        std::lock_guard<std::mutex> lock(g_QueueMutex);
        if (g_Pending.empty())
            return;
        // Copied out and removed under the lock, then invoked without it, since the managed
        // callback may start new requests that queue calls of their own.
        call = g_Pending.front();
        g_Pending.pop_front();
    }
    if (call.argument == kNoArgument)
        CallPlatform(call.method);
    else
        CallPlatformInt(call.method, call.argument);
}

size_t GameCenterMarshalledCount()
{
    // The count is a snapshot: another thread may add an answer as soon as the lock is released.
    std::lock_guard<std::mutex> lock(g_QueueMutex);
    return g_Marshalled.size();
}

size_t GameCenterPendingCount()
{
    std::lock_guard<std::mutex> lock(g_QueueMutex);
    return g_Pending.size();
}

// Returns queues, cache, settings, user image and panels to their starting state. The records
// attached to managed leaderboards are not touched; those go with a dispose or a new load.
void ResetGameCenterGlue()
{
    {
        std::lock_guard<std::mutex> lock(g_QueueMutex);
        g_Marshalled.clear();
        g_Pending.clear();
    }
    g_CacheExists = false;
    g_AchievementCache.clear();
    g_DefaultBanner = false;
    g_LocalUserImage = nullptr;
    g_Panel.reset();
    g_ClosedPanel.reset();
}
