// One play-through of the real client over the writer's data: the start-up scene comes up with its
// login frame and the last frame reads back; every path of the resources table loads
// with its kind and an absent path gives null; every scene loads by name through the game's engine
// bridge with exactly one UI root, UI camera and panel-manager object, and the services object of
// the start-up scene is kept across loads and not duplicated when the start-up scene loads again;
// the bridge's log reaches the engine log.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/App/ServicesHolder.h"
#include "Runtime/EngineAPI/AudioApi.h"
#include "Runtime/EngineAPI/TextureApi.h"
#include "Runtime/EngineAPI/WebRequests.h"
#include "Tests/Runtime/Services/LogCapture.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/Scenes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

constexpr const char* kLogLine = "play-through log line";

// What one scene load showed once it was loaded.
struct SceneVisit
{
    std::string loadedName;
    int refreshes = -1; // display refreshes from the request until the scene was loaded
    int roots = 0, cameras = 0, panelManagers = 0, services = 0;
    bool sameServices = false; // the services object is the one the start-up scene made first
    bool ownManager = false;   // the panel manager singleton is this scene's, with the screens' bridge
};

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    std::string startScene;
    SceneVisit atStart;
    std::map<std::string, std::string> wrongResources; // path -> what was wrong
    int resourcesChecked = 0;
    bool absentIsNull = false;
    std::vector<std::pair<std::string, SceneVisit>> visits;
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> frame;
    std::string accountBeforeTap = "(not read)", accountAfterTap = "(not read)";
};
Observed s_Seen;

rt::Ref<rt::String> ManagedText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

template <class T>
int CountOf()
{
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<T>());
    return all ? all->Length() : 0;
}

int CountNamed(const char* name)
{
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<OlvexEngine::Transform>());
    int count = 0;
    for (int32_t i = 0; all && i < all->Length(); ++i)
    {
        auto* transform = rt::As<OlvexEngine::Transform>(all->GetReference(i));
        if (transform != nullptr && rt::StringToUtf8(transform->get_gameObject()->get_name().get()) == name)
            ++count;
    }
    return count;
}

rt::Ref<ServicesHolder> s_FirstServices;

SceneVisit Visit()
{
    SceneVisit visit;
    visit.loadedName = Engine().LoadedLevelName();
    visit.roots = CountOf<UIRootScaler>();
    visit.cameras = CountOf<UICamera>();
    visit.panelManagers = CountNamed(C::kPanelManagerObject);
    visit.services = CountNamed(C::kServicesObject);
    visit.sameServices = s_FirstServices && ServicesHolder::Instance.get() == s_FirstServices.get();
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    visit.ownManager = manager && OlvexEngine::Object::op_Implicit(manager.get()) &&
                       manager->get_gameObject()->get_activeInHierarchy() &&
                       &Screens() == &PanelScreenBridge::Installed();
    return visit;
}

// Every path the game loads from the resources table, with the kind it must be.
void CheckResources()
{
    auto check = [](const std::string& path, rt::Ref<rt::Type> type, const char* kind) {
        ++s_Seen.resourcesChecked;
        rt::Ref<OlvexEngine::Object> found = OlvexEngine::Resources::Load(ManagedText(path), type);
        if (!found)
            s_Seen.wrongResources[path] = std::string("no ") + kind;
    };
    for (const char* path : C::kKitPrefabs)
        check(path, OlvexEngine::TypeOf<OlvexEngine::GameObject>(), "game object");
    for (const char* path : C::kCorePrefabs)
        check(path, OlvexEngine::TypeOf<OlvexEngine::GameObject>(), "game object");
    for (int32_t set = 0; set < 2; ++set)
        for (int32_t face = 0; face < C::kFaceCount; ++face)
            check(C::FacePath(set, face), OlvexEngine::TypeOf<OlvexEngine::Texture2D>(), "texture");
    check(C::kDefaultAvatar, OlvexEngine::TypeOf<OlvexEngine::Texture2D>(), "texture");
    for (const char* sound : {C::kCountdownWarning, C::kClickSound, C::kLobbyMusic, C::kSceneMusic})
        check(std::string(C::kSoundFolder) + sound, OlvexEngine::TypeOf<OlvexEngine::AudioClip>(), "audio clip");
    for (int32_t value = 0; value < C::kCardVoiceValues; ++value)
        check(std::string(C::kSoundFolder) + C::kCardVoicePrefixes[1] + std::to_string(value),
              OlvexEngine::TypeOf<OlvexEngine::AudioClip>(), "audio clip");
    s_Seen.absentIsNull =
        !OlvexEngine::Resources::Load(ManagedText("prefabs/not there"), OlvexEngine::TypeOf<OlvexEngine::Object>());
}

void AddSceneLoad(ClientRun& run, const char* scene)
{
    auto refreshes = std::make_shared<int>(0);
    run.Then(std::string("ask for ") + scene, [scene, refreshes](ClientRun&) {
        *refreshes = 0;
        Engine().LoadLevel(scene);
        return true;
    });
    run.Then(std::string("load ") + scene, [scene, refreshes](ClientRun&) {
        ++*refreshes;
        if (Engine().LoadedLevelName() != scene)
            return false;
        SceneVisit visit = Visit();
        visit.refreshes = *refreshes;
        s_Seen.visits.emplace_back(scene, visit);
        return true;
    });
}

class PlayThrough : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.ThenWaitForObject(C::kLoginButton, 10.0);
            run.Then("the start-up scene", [](ClientRun&) {
                s_Seen.startScene = Engine().LoadedLevelName();
                s_FirstServices = ServicesHolder::Instance;
                s_Seen.atStart = Visit();
                return true;
            });
            run.Then("read the frame back", [](ClientRun& r) {
                s_Seen.frame = r.LastFrame(&s_Seen.frameWidth, &s_Seen.frameHeight);
                return !s_Seen.frame.empty();
            });
            // A finger on the account box selects it: its handler clears the placeholder for typing.
            run.Then("the account box before the tap", [](ClientRun&) {
                s_Seen.accountBeforeTap = LabelText(C::kAccountInput);
                return true;
            });
            run.ThenTap(C::kAccountInput);
            run.ThenWaitForLabel(C::kAccountInput, "", 3.0);
            run.Then("the account box after the tap", [](ClientRun&) {
                s_Seen.accountAfterTap = LabelText(C::kAccountInput);
                return true;
            });
            run.Then("load every resource path", [](ClientRun&) {
                CheckResources();
                return true;
            });
            run.Then("log through the bridge", [](ClientRun&) {
                Engine().Log(kLogLine);
                return true;
            });
            for (const char* scene : C::kScenes)
                if (std::string(scene) != C::kStartScene)
                    AddSceneLoad(run, scene);
            AddSceneLoad(run, C::kStartScene);
            // Two refreshes more: a second services object would be gone by now.
            run.Then("settle", [](ClientRun&) { return true; });
            run.Then("settle again", [](ClientRun&) {
                s_Seen.visits.emplace_back("start again, settled", Visit());
                return true;
            });
        }, 120.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
        s_FirstServices = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(PlayThrough, EveryStepFinishedAndTheRunEndedCleanly)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(PlayThrough, TheStartupSceneComesFirstWithOneOfEachSceneObject)
{
    EXPECT_EQ(s_Seen.startScene, C::kStartScene);
    EXPECT_EQ(s_Seen.atStart.roots, 1);
    EXPECT_EQ(s_Seen.atStart.cameras, 1);
    EXPECT_EQ(s_Seen.atStart.panelManagers, 1);
    EXPECT_EQ(s_Seen.atStart.services, 1);
    EXPECT_TRUE(s_Seen.atStart.sameServices);
}

TEST_F(PlayThrough, TheLastPresentedFrameReadsBackAtTheScreensSize)
{
    ASSERT_FALSE(s_Seen.frame.empty());
    EXPECT_EQ(s_Seen.frameWidth, 320);
    EXPECT_EQ(s_Seen.frameHeight, 480);
}

TEST_F(PlayThrough, ATapOnTheAccountBoxReachesItAndItsLabelClearsForTyping)
{
    EXPECT_EQ(s_Seen.accountBeforeTap, kAccountPlaceholderText);
    EXPECT_EQ(s_Seen.accountAfterTap, "");
}

TEST_F(PlayThrough, EveryResourcePathLoadsItsKindAndAnAbsentPathGivesNull)
{
    EXPECT_GT(s_Seen.resourcesChecked, 40);
    for (const auto& [path, what] : s_Seen.wrongResources)
        ADD_FAILURE() << path << ": " << what;
    EXPECT_TRUE(s_Seen.absentIsNull);
}

TEST_F(PlayThrough, EverySceneLoadsByNameInTheNextFrameWithOneRootCameraAndPanelManager)
{
    std::set<std::string> visited;
    for (const auto& [scene, visit] : s_Seen.visits)
    {
        SCOPED_TRACE(scene);
        visited.insert(scene);
        if (visit.refreshes >= 0)
        {
            EXPECT_EQ(visit.loadedName, scene);
            EXPECT_LE(visit.refreshes, 2) << "the load completes with the next frame";
        }
        EXPECT_EQ(visit.roots, 1);
        EXPECT_EQ(visit.cameras, 1);
        EXPECT_EQ(visit.panelManagers, 1);
        EXPECT_TRUE(visit.ownManager) << "each scene's own panel manager is the singleton";
    }
    for (const char* scene : C::kScenes)
        EXPECT_EQ(visited.count(scene), 1u) << scene;
}

TEST_F(PlayThrough, TheServicesObjectIsKeptAcrossLoadsAndNeverDuplicated)
{
    ASSERT_FALSE(s_Seen.visits.empty());
    for (const auto& [scene, visit] : s_Seen.visits)
    {
        SCOPED_TRACE(scene);
        if (scene == C::kStartScene)
            continue; // the frame the start-up scene loaded again: its own copy goes at the frame's end
        EXPECT_EQ(visit.services, 1);
        EXPECT_TRUE(visit.sameServices) << "the first services object lives on";
    }
}

TEST_F(PlayThrough, TheBridgesLogReachesTheEngineLog)
{
    EXPECT_NE(s_Seen.log.find(kLogLine), std::string::npos);
}
} // namespace
} // namespace playthrough
