// A play-through of the real client through a single-mode scene load: from the start-up scene the
// own player sits at table D and the table scene is loaded by name. Every frame's clocks are read
// from the time manager as the frame's time update leaves them, and the load itself is watched
// through the engine's scene-load events. What the client's own start-up installed must show:
// the frame after the load stands still, the next advances exactly one pause step, and time since
// the scene load starts again from 0; the post-load clean-up collects the managed heap (garbage
// made as it starts is finalized before the load ends) and puts the new scene's renderers into the
// scene before any camera culls; and a message reported once is reported once until the load clears
// the once-only set. Every frame also tells the screen whether the pointer is inside the window and
// runs the managed network step the scripting manager found at start-up (a probe class here).
// The disk cache lies under the application's library folder: a web stream downloaded for the
// cache lands there. The data's sample asset bundle, opened from its archive, loads its scene by
// name, and its load requests answer its two text assets and its main asset.
#include "Classes/Olvex/System/Folders.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Objects/AssetBundleOperations.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"
#include "Runtime/Objects/Managers/ApplicationFolders.h"
#include "Runtime/Persistence/AssetBundle.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Persistence/Caching/Cache.h"
#include "Runtime/Persistence/WebStreams/WebStream.h"
#include "Services/Files/FileSystem.h"
#include "Services/Utility/PathUtility.h"
#include "Runtime/Persistence/SceneManager.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/TableBundle.h"
#include "Tools/DataWriter/WebStreamWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace playthrough::scene_load
{
namespace
{
namespace C = ContentNames;
constexpr const char* kOnceText = "scene-load play-through: reported once until the next load";
constexpr int kGarbageObjects = 64;

struct Sample
{
    int32_t frame;
    double frameTime;
    double sinceLoad;
};
struct Load
{
    int32_t frame;          // the frame whose loading integrated the scene
    int32_t levelIndex;
    int finalizedInCleanup; // finalizers run between the clean-up's start and the load's end
    int renderers;          // enabled renderers of active objects when the load ends
    int waitingRenderers;   // of those, the ones not yet in the scene's registry
};
struct Seen
{
    RunResult result;
    std::vector<Sample> samples;
    std::vector<Load> loads;
    int32_t tableLevel = -1;
    float fixedStep = 0.0f;
    float timeScale = 0.0f;
    bool pointerInside = false, pointerOutsideAfterLeaving = false;
    int networkStepsInWatch = -1; // the managed network step's calls over the watched frames
    int framesInWatch = 0;
    std::string library;      // the shell's library folder
    std::string cachingRoot;  // the disk cache's root as the engine sees it
    std::string itemFolder;   // where the cached stream's files went
    bool streamCached = false;
    std::string streamError;
    std::vector<std::string> filesNotInCache;
    std::string bundleError;            // why the data's bundle did not open, empty when it did
    bool bundleSceneLoading = false;    // the load by name was accepted
    std::vector<std::string> bundleTexts; // the texts its container request answered
    std::string bundleMainText;         // the text of its main asset
    bool bundleGone = false;            // the manager forgot it once unloaded
};
Seen s_Seen;
void (*s_UpdateTime)() = nullptr;
int s_NetworkStaticUpdates = 0;

// The peer networking's managed class as the scripting manager looks it up by name at start-up:
// its static step is called once per frame.
class NetworkIdentityProbe : public rt::Object
{
    OLX_CLASS(NetworkIdentityProbe, rt::Object)

public:
    static void PellicStaticUpdate() { ++s_NetworkStaticUpdates; }
};
OLX_REGISTER_NAMED(NetworkIdentityProbe, "NetworkIdentity", "OlvexEngine.Networking", "OlvexEngine.Networking.dll")
{
    c.method("PellicStaticUpdate", &NetworkIdentityProbe::PellicStaticUpdate);
}

int s_Finalized = 0;
int s_FinalizedAtCleanup = 0;

class FinalizedAtLoad : public rt::Object
{
    OLX_CLASS(FinalizedAtLoad, rt::Object)

    void Finalize() override { ++s_Finalized; }
};
OLX_DEFINE_CLASS(FinalizedAtLoad, "Tests", "Tests.dll");

// Garbage made in a frame of its own, so that no copy of a reference stays in the caller's.
__attribute__((noinline)) void DropGarbage()
{
    for (int i = 0; i < kGarbageObjects; ++i)
        rt::New<FinalizedAtLoad>();
}

void SampledUpdateTime()
{
    s_UpdateTime();
    if (const TimeManager* time = TimeManagerInstance())
        s_Seen.samples.push_back({time->GetFrameCount(), time->GetFrameTime(), time->GetTimeSinceSceneLoad()});
}

void CleanupStarts()
{
    s_FinalizedAtCleanup = s_Finalized;
    DropGarbage();
}

void SingleLoadEnds()
{
    const TimeManager* time = TimeManagerInstance();
    Load load{time != nullptr ? time->GetFrameCount() : -1, GetSceneManager().loadedLevelIndex,
              s_Finalized - s_FinalizedAtCleanup, 0, 0};
    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindObjectsOfClass(kClassID_Renderer, renderers, false);
    for (Object* object : renderers)
    {
        const Renderer& renderer = *static_cast<Renderer*>(object);
        if (!renderer.ShouldBeInScene())
            continue;
        ++load.renderers;
        load.waitingRenderers += renderer.GetSceneHandle() == -1 ? 1 : 0;
    }
    s_Seen.loads.push_back(load);
}

void ReportTwice()
{
    ReportLogEntryOnce(kOnceText, kLogModeLog, 0);
    ReportLogEntryOnce(kOnceText, kLogModeLog, 0);
}

const Sample* SampleOfFrame(int32_t frame)
{
    for (const Sample& sample : s_Seen.samples)
        if (sample.frame == frame)
            return &sample;
    return nullptr;
}

const Load* TableLoad()
{
    for (const Load& load : s_Seen.loads)
        if (load.levelIndex == s_Seen.tableLevel)
            return &load;
    return nullptr;
}

// A stream for the disk cache, as a cached download receives it, fed whole; its files are looked
// for in the cache's item folder.
void DownloadIntoTheDiskCache()
{
    const char* library = ShellLibraryFolder();
    s_Seen.library = library != nullptr ? library : "";
    s_Seen.cachingRoot = GetCachingRoot();
    const std::string url = "https://127.0.0.1/bundles/table.olvex?v=2";
    Hash128 hash;
    hash.bytes[0] = 0x2b;
    const std::vector<WebStreamFile> files = {{"CAB-table", {1, 2, 3, 4, 5}},
                                              {"CAB-table.resS", std::vector<uint8_t>(300, 7)}};
    const std::vector<uint8_t> data = WriteWebStream(files, WebStreamOptions());
    WebStream* stream = WebStream::Create(url.c_str(), hash, 0);
    stream->Retain();
    stream->Feed(data.data(), static_cast<int32_t>(data.size()), false);
    stream->Feed(nullptr, 0, true);
    stream->WaitForThread();
    s_Seen.streamCached = stream->IsCached();
    s_Seen.streamError = stream->HasError() ? stream->GetError() : "";
    stream->Release();
    Cache* cache = GetCachingManager()->GetCurrentCache();
    s_Seen.itemFolder = cache != nullptr ? cache->GetFolderPath(Cache::ItemFolderName(url, hash), false) : "";
    for (const WebStreamFile& file : files)
    {
        std::string text;
        if (!ReadStringFromFile(&text, JoinPath(s_Seen.itemFolder, file.name)) ||
            text != std::string(file.bytes.begin(), file.bytes.end()))
            s_Seen.filesNotInCache.push_back(file.name);
    }
}

AssetBundle* s_Bundle = nullptr;
WebStream* s_BundleStream = nullptr;

// The data's archive fed to a web stream as a download would be, opened, and its scene loaded by
// name, additively.
void OpenTheDatasBundle()
{
    std::string bytes;
    if (!ReadStringFromFile(&bytes, JoinPath(GetDataPath(), kTableBundleFile)))
    {
        s_Seen.bundleError = "the data holds no bundle archive";
        return;
    }
    s_BundleStream = WebStream::Create(nullptr, Hash128(), 0);
    s_BundleStream->Retain();
    s_BundleStream->Feed(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), true);
    s_BundleStream->WaitForThread();
    if (s_BundleStream->HasError())
    {
        s_Seen.bundleError = s_BundleStream->GetError();
        return;
    }
    s_Bundle = OpenAssetBundle("tablebundle", s_BundleStream->GetDirectory(),
                               {kTableBundleObjectsFile, kTableBundleSceneFile, kTableBundleSharedAssetsFile});
    if (s_Bundle == nullptr)
    {
        s_Seen.bundleError = "the archive did not open as a bundle";
        return;
    }
    s_Seen.bundleSceneLoading = static_cast<bool>(
        OlvexEngine::Application::LoadLevelAsync(rt::NewStringUtf8(kTableBundleScene), -1, true, false));
}

// The texts of what a load request of the bundle answers.
std::vector<std::string> RequestedTexts(bool mainAsset)
{
    auto* load = new AssetBundleLoadOperation();
    load->bundleName = "tablebundle";
    load->mainAsset = mainAsset;
    load->last = 2;
    load->type = rt::ClassOf<OlvexEngine::TextAsset>();
    rt::Ref<OlvexEngine::AssetBundleRequest> request(rt::New<OlvexEngine::AssetBundleRequest>());
    request->nativePtr = static_cast<::AsyncOperation*>(load);
    std::vector<std::string> texts;
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Object>>> all = request->get_allAssets();
    for (int i = 0; i < all->Length(); ++i)
        if (rt::Ref<OlvexEngine::TextAsset> text = rt::Cast<OlvexEngine::TextAsset>((*all)[i].get()))
            texts.push_back(rt::StringToUtf8(text->get_text().get()));
    request->InternalDestroy();
    return texts;
}

void AddRoad(ClientRun& run)
{
    run.screen = kLandscapeScreenAtOnePixel;
    run.ThenWaitForObject(C::kLoginButton, 10.0);
    run.Then("a web stream downloaded for the disk cache", [](ClientRun&) {
        DownloadIntoTheDiskCache();
        return true;
    });
    run.Then("the data's asset bundle opened and its scene asked for by name", [](ClientRun&) {
        OpenTheDatasBundle();
        return true;
    });
    run.ThenWaitForObject(kTableBundleSceneRoot, 10.0);
    run.Then("the bundle's assets asked for, and the bundle unloaded", [](ClientRun&) {
        if (s_Bundle == nullptr)
            return true;
        s_Seen.bundleTexts = RequestedTexts(false);
        const std::vector<std::string> main = RequestedTexts(true);
        s_Seen.bundleMainText = main.empty() ? "(none)" : main.front();
        UnloadAssetBundle(s_Bundle);
        s_Bundle = nullptr;
        s_Seen.bundleGone = GetAssetBundleManager().FindBundle("tablebundle") == nullptr;
        s_BundleStream->Release();
        s_BundleStream = nullptr;
        return true;
    });
    run.Then("the frames and the loads watched", [](ClientRun&) {
        PlayerLoopServices& frame = GetPlayerLoopServices();
        if (frame.updateTime == nullptr)
            return false;
        s_UpdateTime = frame.updateTime;
        frame.updateTime = &SampledUpdateTime;
        EngineEventHooks::Instance().afterSceneLoadCleanup.Register(&CleanupStarts);
        EngineEventHooks::Instance().afterSingleSceneLoad.Register(&SingleLoadEnds);
        s_Seen.networkStepsInWatch = -s_NetworkStaticUpdates;
        ReportTwice();
        return true;
    });
    ThenSitAtTable(run, C::kTableSceneD, 333, 3);
    run.Then("the table scene and two frames after its load", [](ClientRun& r) {
        if (Engine().LoadedLevelName() != C::kTableSceneD)
            return false;
        s_Seen.tableLevel = GetSceneManager().loadedLevelIndex;
        const Load* load = TableLoad();
        if (load == nullptr)
        {
            r.note = "no single-mode load of the table scene was seen";
            return false;
        }
        return SampleOfFrame(load->frame + 2) != nullptr;
    }, 30.0);
    run.Then("the once-only message again, and the watch ends", [](ClientRun&) {
        ReportTwice();
        const TimeManager* time = TimeManagerInstance();
        s_Seen.fixedStep = time->GetFixedDeltaTime();
        s_Seen.timeScale = time->GetTimeScale();
        GetPlayerLoopServices().updateTime = s_UpdateTime;
        s_Seen.networkStepsInWatch += s_NetworkStaticUpdates;
        s_Seen.framesInWatch = int(s_Seen.samples.size());
        EngineEventHooks::Instance().afterSceneLoadCleanup.Unregister(&CleanupStarts);
        EngineEventHooks::Instance().afterSingleSceneLoad.Unregister(&SingleLoadEnds);
        // The mouse at the screen's origin (where no pointer has moved it) is inside; one off the
        // screen's corner is outside from the next frame on.
        s_Seen.pointerInside = ScreenManagerInstance()->PointerInside();
        InputManagerInstance()->SetMousePosition(-1.0f, -1.0f);
        return true;
    });
    run.Then("a frame with the pointer off the screen", [](ClientRun&) {
        s_Seen.pointerOutsideAfterLeaving = !ScreenManagerInstance()->PointerInside();
        InputManagerInstance()->SetMousePosition(0.0f, 0.0f);
        return true;
    });
}

class SceneLoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_Seen.result = RunOnce(&AddRoad, 120.0); }
    void SetUp() override
    {
        ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log;
    }
};

TEST_F(SceneLoad, EveryStepFinished)
{
    for (const std::string& failure : s_Seen.result.failures)
        ADD_FAILURE() << failure;
}

TEST_F(SceneLoad, TheFrameAfterALoadStandsStillAndTheNextAdvancesOnePauseStep)
{
    const Load* load = TableLoad();
    ASSERT_NE(load, nullptr);
    const Sample* during = SampleOfFrame(load->frame);
    const Sample* after = SampleOfFrame(load->frame + 1);
    const Sample* next = SampleOfFrame(load->frame + 2);
    ASSERT_TRUE(during != nullptr && after != nullptr && next != nullptr) << "frame " << load->frame;

    EXPECT_EQ(after->frameTime, during->frameTime) << "game time stood still the frame after the load";
    EXPECT_EQ(after->sinceLoad, 0.0) << "time since the scene load starts again";
    // The step after a load is the pause step, which the default settings make the fixed step too.
    EXPECT_EQ(s_Seen.fixedStep, TimeManager::kFirstFrameAfterPauseStep);
    const double step = static_cast<double>(s_Seen.timeScale * TimeManager::kFirstFrameAfterPauseStep);
    EXPECT_NEAR(next->frameTime - after->frameTime, step, 1e-9);
    EXPECT_NEAR(next->sinceLoad, step, 1e-9);
    // Before the load, time since it counted on from the earlier scene.
    EXPECT_GT(during->sinceLoad, 0.0);
}

TEST_F(SceneLoad, TheCleanUpAfterASingleLoadCollectsTheManagedHeap)
{
    const Load* load = TableLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_GT(load->finalizedInCleanup, 0) << "none of " << kGarbageObjects << " dropped objects was finalized";
}

TEST_F(SceneLoad, TheLoadedScenesRenderersAreInTheSceneWhenTheLoadEnds)
{
    const Load* load = TableLoad();
    ASSERT_NE(load, nullptr);
    EXPECT_GT(load->renderers, 0) << "the table scene draws";
    EXPECT_EQ(load->waitingRenderers, 0) << "of " << load->renderers << " renderers";
}

TEST_F(SceneLoad, EveryFrameTellsTheScreenWhetherThePointerIsInside)
{
    EXPECT_TRUE(s_Seen.pointerInside);
    EXPECT_TRUE(s_Seen.pointerOutsideAfterLeaving);
}

TEST_F(SceneLoad, TheManagedNetworkStepRunsOncePerFrame)
{
    ASSERT_GT(s_Seen.framesInWatch, 2);
    EXPECT_EQ(s_Seen.networkStepsInWatch, s_Seen.framesInWatch);
}

TEST_F(SceneLoad, TheDiskCacheLiesUnderTheLibraryFolder)
{
    ASSERT_FALSE(s_Seen.library.empty());
    EXPECT_EQ(s_Seen.cachingRoot, JoinPath(s_Seen.library, "OlvexCache"));
    EXPECT_TRUE(s_Seen.streamCached) << s_Seen.streamError;
    EXPECT_EQ(s_Seen.itemFolder.rfind(JoinPath(s_Seen.library, "OlvexCache/Shared/"), 0), 0u) << s_Seen.itemFolder;
    for (const std::string& name : s_Seen.filesNotInCache)
        ADD_FAILURE() << name << " is not in " << s_Seen.itemFolder;
}

TEST_F(SceneLoad, TheDatasAssetBundleLoadsItsSceneByNameAndAnswersItsAssets)
{
    ASSERT_EQ(s_Seen.bundleError, "");
    EXPECT_TRUE(s_Seen.bundleSceneLoading);
    EXPECT_EQ(s_Seen.bundleTexts, (std::vector<std::string>{kTableBundleRulesText, kTableBundleGreetingText}));
    EXPECT_EQ(s_Seen.bundleMainText, kTableBundleGreetingText);
    EXPECT_TRUE(s_Seen.bundleGone);
}

TEST_F(SceneLoad, AMessageReportedOnceComesAgainOnlyAfterTheLoad)
{
    const std::string& log = s_Seen.result.log;
    int count = 0;
    for (size_t at = log.find(kOnceText); at != std::string::npos; at = log.find(kOnceText, at + 1))
        ++count;
    EXPECT_EQ(count, 2) << "reported twice before the table's load and twice after it";
}
} // namespace
} // namespace playthrough::scene_load
