// The GI runtime: worker thread counts and the "EnlightenWorker" threads, the kit's commands, the
// scene data kept in step with the kit (loads, shared systems, unloads, injected failures), the
// inputs sent (lights, environment), the output atlases and their bounds, and a debug texture size.

#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/GI/GIDebugDraw.h"

#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Rendering/Meshes/RendererAnimationBinding.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Services/Files/FileSystem.h"
#include "Services/Platform/Platform.h"
#include "Tests/Runtime/Lighting/GI/GIFileFixture.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>

using namespace gifixture;

namespace
{
// Calling rfind with position 0 only accepts a match at the start of the line. The trailing space
// in prefixes such as "AddSystem " keeps longer command names out of the count, and "RemoveSystem
// ..." is not counted because the word sits further in.
int CountLines(const std::vector<std::string>& log, const std::string& prefix)
{
    int n = 0;
    for (const std::string& line : log)
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// Counts this process's threads by reading each thread's name from Linux's /proc. Linux keeps at
// most 15 characters of a thread name, and "EnlightenWorker" has exactly 15, so a whole-string
// comparison works; a longer name would never match. Returns -1 when the task directory can't be
// opened, which no expected count equals.
int ThreadsNamed(const char* name)
{
    int n = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = readdir(tasks))
    {
        // Passes over "." and "..", since the other entries are thread ids.
        if (entry->d_name[0] == '.')
            continue;
        // A thread may end between the directory read and this open. The stream then yields an
        // empty text, which simply doesn't match.
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string text;
        std::getline(comm, text);
        n += text == name ? 1 : 0;
    }
    closedir(tasks);
    return n;
}

// Threads name themselves once running: the count is read until it is reached or 2 s passed.
int ThreadsNamedSettled(const char* name, int expected)
{
    // Returns the last count read even when the expected one was never reached, so a failing
    // assertion shows the real number of threads.
    int n = ThreadsNamed(name);
    for (int i = 0; i < 400 && n != expected; ++i)
    {
        SleepSeconds(0.005);
        n = ThreadsNamed(name);
    }
    return n;
}

// Flat ambient of one sky colour for one scope: the environment the kit lights with.
struct FlatAmbient
{
    // The old colour and mode are saved in the initialiser list, before the body overwrites them.
    // The ambient intensity is left alone, so a test that needs a certain intensity has to set it
    // itself.
    explicit FlatAmbient(const ColorRGBA& colour)
        : render(GetRenderSettings()), sky(render.m_AmbientSkyColor), mode(render.m_AmbientMode)
    {
        // Mode 3 takes the sky colour for every direction, whereas mode 1 also uses the equator
        // and ground colours.
        render.m_AmbientMode = 3;
        render.m_AmbientSkyColor = colour;
    }
    ~FlatAmbient()
    {
        render.m_AmbientSkyColor = sky;
        render.m_AmbientMode = mode;
    }
    // Must stay declared ahead of the two saved values: members are initialised in declaration
    // order and both are read through this reference.
    RenderSettings& render;
    ColorRGBA sky;
    int mode;
};

// Gives each test a freshly started GI module, a kit with its switches, counters and call log
// reset, and its own lightmap settings in the manager slot. Tests fill the settings' scene mapping
// and the folder's files, call LoadGIData and Update, then read the kit's call log and counters.
class GIRuntimeTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        // Ends whatever module is still running before the kit's state is reset, so that its
        // releases can't disturb the new counts. The module starts again only after the reset.
        CleanupEnlightenModule();
        Enlighten::ResetKitTestState();
        InitializeEnlightenModule();
        settings = NewEngineObject<LightmapSettings>(0, kMemBaseObject);
        SetGameManagerAt(LightmapSettings::kSlot, settings);
    }
    void TearDown() override
    {
        // The module ends while the settings are still in their slot. The slot is then emptied
        // before its object is destroyed, so it never holds a destroyed object.
        CleanupEnlightenModule();
        SetGameManagerAt(LightmapSettings::kSlot, nullptr);
        DestroyObjectNow(settings);
        Enlighten::ResetKitTestState();
        LightingTest::TearDown();
    }
    // Looked up on each call because several tests end and restart the module halfway; a reference
    // kept across such a restart would dangle.
    EnlightenRuntimeManager& Manager() { return *GetEnlightenRuntimeManager(); }

    // A system of the mapping in atlas `atlas` (made when missing, 8 x 8) at the offset.
    void MapSystem(const Hash128& key, int atlas = 0, int x = 0, int y = 0, int atlasSize = 8)
    {
        // Each atlas made here records the number of systems mapped so far as its start, so
        // systems have to be mapped in atlas order. Mapping one system to atlas 0 and then two to
        // atlas 1 gives the starts 0 and 1. The size argument only counts when the atlas is new.
        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        while (static_cast<int>(mapping.m_SystemAtlases.size()) <= atlas)
            mapping.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{
                atlasSize, Key(0xA0, static_cast<uint8_t>(mapping.m_SystemAtlases.size())),
                static_cast<int32_t>(mapping.m_Systems.size())});
        mapping.m_Systems.push_back(EnlightenSystemInformation{0, 0, atlas, x, y, key, key});
    }

    // Lives across the whole test: worker threads print when they start.
    LogCapture log;
    LightmapSettings* settings = nullptr;
    Folder folder;
    // Built from `folder`, so it has to be declared after it.
    std::string scene = folder.Scene("TableD");
};

TEST(GIWorkerThreadCountTest, IsAShareOfTheProcessorsAndAtLeastOne)
{
    // Without lightmap settings the usage is 25 %.
    const struct
    {
        // 25 % of 1 or 2 processors is less than one thread and is raised to 1; 8 give 2 and 16
        // give 4.
        int processors, expected;
    } cases[] = {{1, 1}, {2, 1}, {4, 1}, {8, 2}, {16, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ComputeWorkerThreadCount(c.processors)) << c.processors;
}

TEST_F(GIRuntimeTest, UsageBeyondItsRangeIsClamped)
{
    const struct
    {
        // A usage of -10 acts like 0 %, which still leaves one thread, and 250 % acts like 100 %,
        // so 6 processors give 6 threads and not 15.
        int usage, processors, expected;
    } cases[] = {{-10, 8, 1}, {0, 8, 1}, {50, 8, 4}, {100, 4, 4}, {250, 6, 6}};
    for (const auto& c : cases)
    {
        settings->SetRuntimeCPUUsage(c.usage);
        EXPECT_EQ(c.expected, ComputeWorkerThreadCount(c.processors)) << c.usage;
    }
}

// A task that always has more to do, and a stop object that says stop after `after` queries.
struct EndlessTask final : Enlighten::ThreadTaskObject
{
    // Atomic because a worker thread counts while the test's thread reads.
    std::atomic<int> steps{0};
    bool Step(int) override
    {
        ++steps;
        return true;
    }
};
struct StopAfter final : Enlighten::ThreadTaskStop
{
    // The count is lowered before it is compared, so StopAfter(1) says stop at its first query and
    // StopAfter(5) at its fifth, after 4, 3, 2 and 1. It is mutable because the query is const,
    // and atomic because workers make the query.
    explicit StopAfter(int n) : remaining(n) {}
    mutable std::atomic<int> remaining;
    bool ShouldStop() const override { return --remaining <= 0; }
};

// Uses no fixture and so no GI module: the group is driven directly through launch, relaunch, a
// run and its release.
TEST(GIThreadGroupTest, RunsOneTaskPerNamedWorkerAndHonoursTheStopObject)
{
    LogCapture log;
    // Threads are compared with this starting count, so workers that other code in the process may
    // own don't matter.
    const int before = ThreadsNamed("EnlightenWorker");
    HLRTThreadGroup* group = CreateHLRTThreadGroup(3);
    group->Shutdown(); // never launched: nothing to stop
    group->Launch();
    group->Launch(); // the first threads are stopped first
    // Three more than before, not six: the second launch has to end the first three threads. The
    // setup message still appears once for each launch.
    EXPECT_EQ(before + 3, ThreadsNamedSettled("EnlightenWorker", before + 3));
    EXPECT_EQ(2, CountMessages(log, "Setting up 3 worker threads for Enlighten."));

    // One task, one stop object and one record for each of the three workers; a record carries its
    // own index. They live on this stack frame, so the run has to be over before the test returns.
    EndlessTask tasks[3];
    StopAfter stops[3] = {StopAfter(1), StopAfter(2), StopAfter(5)};
    Enlighten::ThreadTask records[3];
    for (int i = 0; i < 3; ++i)
        records[i] = Enlighten::ThreadTask{&tasks[i], &stops[i], i};
    group->RunTasks(records);
    // The steps are read straight after RunTasks without waiting, so that call may return only
    // when all three tasks have ended. The counts equal the stop limits, which means the stop
    // object is asked once after each step: a limit of 1 still lets one step run.
    EXPECT_EQ(1, tasks[0].steps.load());
    EXPECT_EQ(2, tasks[1].steps.load());
    EXPECT_EQ(5, tasks[2].steps.load());

    group->Release();
    // Read once without settling, so Release may return only when its threads are gone.
    EXPECT_EQ(before, ThreadsNamed("EnlightenWorker"));
}

TEST_F(GIRuntimeTest, ACommandForASystemTheKitNoLongerHoldsDoesNothing)
{
    for (const bool threaded : {false, true})
    {
        // Set before the kit is created, so that the kit starts in this mode. The fixture's reset
        // turns the switch off again at the end.
        Enlighten::Switches().threaded = threaded;
        Enlighten::ClearCallLog();
        HLRTManager* kit = CreateHLRTManager(Enlighten::UpdateManagerProperties());
        ASSERT_NE(nullptr, kit);
        Enlighten::BaseSystem* system = kit->CreateSystemObject(nullptr, nullptr, nullptr, 1);
        EXPECT_EQ(nullptr, system); // no core
        // An id that no system carries. The command is posted all the same, and the target is
        // looked up when the command runs.
        const Geo::GeoGuid gone{1, 2};
        PostSetSystemParameter(*kit, gone, EnlightenRuntimeManager::kEnvironmentGuid);
        kit->FlushCommands();
        const std::vector<std::string> log = Enlighten::CallLog();
        // One entry in both modes, marked as having no target: the command was carried out and
        // found nothing, with neither a crash nor a silent loss.
        ASSERT_EQ(1u, log.size());
        EXPECT_NE(std::string::npos, log[0].find("(no target)")) << log[0];
        kit->Release();
        // The fixture's module is running too, so zero also shows that it holds no kit of its own
        // before a load.
        EXPECT_EQ(0, Enlighten::Counters().liveManagers.load());
    }
}

// Maps two systems but writes files for only one. The failed system must cost one error message
// and leave the other one's load untouched.
TEST_F(GIRuntimeTest, ALoadAddsTheSystemsWithDataAndAnUnloadTakesThemOut)
{
    const Hash128 a = Key(0x11), missing = Key(0x22);
    folder.WriteSystem(scene, a);
    MapSystem(a);
    MapSystem(missing);
    log.Clear();
    Manager().LoadGIData(scene.c_str());

    EXPECT_EQ(1, CountMessages(log, ("Failed loading system data for hash: 0x" + Hash128ToString(missing)).c_str()));
    const std::vector<std::string> calls = Enlighten::CallLog();
    // This count is for the system with files and the next is for any system, so together they
    // show that nothing was added for the other hash.
    EXPECT_EQ(1, CountLines(calls, "AddSystem " + Hash128ToString(a)));
    EXPECT_EQ(1, CountLines(calls, "AddSystem "));
    EXPECT_EQ(1, CountLines(calls, "SetParameter SetSystemEnvironmentGuid " + Hash128ToString(a) + " " +
                                       Enlighten::GuidText(Geo::GeoGuid{0, 8})));
    // The new kit's properties bring one restart; the systems' change one more, after the add.
    const auto added = std::find(calls.begin(), calls.end(), "AddSystem " + Hash128ToString(a));
    // Counting starts at the add because a restart logged earlier belongs to the kit's creation.
    EXPECT_EQ(1, CountLines(std::vector<std::string>(added, calls.end()), "Restart -1"));
    EXPECT_EQ(1, Enlighten::Counters().liveSystems.load());

    // The scene goes: the mapping is empty and an empty path loads nothing.
    settings->GetEnlightenSceneMapping().m_Systems.clear();
    settings->GetEnlightenSceneMapping().m_SystemAtlases.clear();
    // A load compares what is held with the mapping, so emptying the mapping first is what makes
    // this call an unload.
    Manager().LoadGIData("");
    // The removal is posted as a command. The flush makes the kit carry it out before the log and
    // counters are read.
    Manager().GetUpdateManager()->FlushCommands();
    EXPECT_EQ(1, CountLines(Enlighten::CallLog(), "RemoveSystem " + Hash128ToString(a)));
    EXPECT_EQ(0, Enlighten::Counters().liveSystems.load());
    EXPECT_TRUE(Manager().GetDataStore().Systems().empty());
    EXPECT_TRUE(Manager().Systems().empty());
}

// Loads one scene, then a second whose systems are appended to the same mapping. The shared hash
// then stands in both atlases, at entries 0 and 1, while the second scene's own system is entry 2.
TEST_F(GIRuntimeTest, ASystemTwoScenesShareIsAddedOnceAndStaysWhileOneOfThemDoes)
{
    const Hash128 shared = Key(0x31), own = Key(0x32);
    folder.WriteSystem(scene, shared);
    folder.WriteSystem(scene, own);
    MapSystem(shared);
    Manager().LoadGIData(scene.c_str());
    MapSystem(shared, 1);
    MapSystem(own, 1);
    Manager().LoadGIData(scene.c_str());
    EXPECT_EQ(1, CountLines(Enlighten::CallLog(), "AddSystem " + Hash128ToString(shared)));
    EXPECT_EQ(2, Enlighten::Counters().liveSystems.load());

    // The second scene leaves: its own system goes, the shared one stays.
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    // Shrinking to one entry keeps the shared system in atlas 0 and drops the two mapped to atlas
    // 1. As the arrays only shrink, no uninitialised element appears.
    mapping.m_Systems.resize_uninitialized(1);
    mapping.m_SystemAtlases.resize_uninitialized(1);
    Manager().LoadGIData("");
    Manager().GetUpdateManager()->FlushCommands();
    EXPECT_EQ(1, Enlighten::Counters().liveSystems.load());
    // The data store has to follow the mapping as the kit does: data still mapped by one scene
    // stays, data mapped by none goes.
    EXPECT_NE(nullptr, Manager().GetDataStore().FindSystemData(shared));
    EXPECT_EQ(nullptr, Manager().GetDataStore().FindSystemData(own));
}

TEST_F(GIRuntimeTest, KitFailuresAreReportedAndLeaveNothingBehind)
{
    const struct
    {
        // A pointer to the switch's member, so the same loop body can turn on a different failure
        // for each case.
        bool Enlighten::KitSwitches::*fault;
        const char* message;
    } cases[] = {
        {&Enlighten::KitSwitches::failCreateSystem, "Error adding system: Failed to allocate system."},
        {&Enlighten::KitSwitches::failAddSystem, "Error adding system: Failed to add system to manager."},
    };
    const Hash128 key = Key(0x41);
    folder.WriteSystem(scene, key);
    MapSystem(key);
    for (const auto& c : cases)
    {
        // Restarting the module drops what the previous case loaded. The fault is set last,
        // because resetting the kit's state would clear it.
        CleanupEnlightenModule();
        InitializeEnlightenModule();
        Enlighten::ResetKitTestState();
        Enlighten::Switches().*c.fault = true;
        log.Clear();
        Manager().LoadGIData(scene.c_str());
        EXPECT_EQ(1, CountMessages(log, c.message));
        // In the second case the system has already been created when adding it fails, so it must
        // be released for this count to be zero.
        EXPECT_EQ(0, Enlighten::Counters().liveSystems.load()) << c.message;
        EXPECT_TRUE(Manager().Systems().empty());
    }
}

TEST_F(GIRuntimeTest, RealtimeLightmapsOffOrABusyKitStopTheFrame)
{
    const Hash128 key = Key(0x51);
    folder.WriteSystem(scene, key);
    MapSystem(key);
    Manager().LoadGIData(scene.c_str());
    Manager().Update();
    const int updates = Enlighten::Counters().updates.load();
    EXPECT_GE(updates, 1);

    settings->GetGISettingsForWriting().m_EnableRealtimeLightmaps = false;
    // Cleared once for both halves of the test: neither the frame with realtime lightmaps off nor
    // the one with a busy kit may send a single command.
    Enlighten::ClearCallLog();
    Manager().Update();
    EXPECT_EQ(updates, Enlighten::Counters().updates.load());
    EXPECT_TRUE(Enlighten::CallLog().empty());
    EXPECT_EQ(1, Enlighten::Counters().liveSystems.load()); // kept

    settings->GetGISettingsForWriting().m_EnableRealtimeLightmaps = true;
    Enlighten::Switches().busy = true;
    Manager().Update();
    EXPECT_EQ(updates, Enlighten::Counters().updates.load());
    EXPECT_TRUE(Enlighten::CallLog().empty());
}

// The worker count is fixed when the kit is made, so a higher usage needs a new kit, and each
// system has to be added to that one again.
TEST_F(GIRuntimeTest, MoreCPUUsageRecreatesTheKitWithMoreWorkersAndReaddsEverySystem)
{
    const Hash128 key = Key(0x61);
    folder.WriteSystem(scene, key);
    MapSystem(key);
    // Makes the thread counts independent of the machine: with 4 processors the default usage
    // gives one worker, and 100 % gives four.
    Manager().SetProcessorCount(4);
    Manager().LoadGIData(scene.c_str());
    EXPECT_EQ(1, Manager().GetWorkerThreadCount());
    // The fixture's kit is the only one: its one worker.
    const int before = ThreadsNamedSettled("EnlightenWorker", 1);
    EXPECT_EQ(1, before);

    log.Clear();
    settings->SetRuntimeCPUUsage(100);
    Manager().Update();
    EXPECT_EQ(4, Manager().GetWorkerThreadCount());
    EXPECT_EQ(1, CountMessages(log, "Setting up 4 worker threads for Enlighten."));
    // The old worker is gone and four new ones run, so the count rises by three.
    EXPECT_EQ(before + 3, ThreadsNamedSettled("EnlightenWorker", before + 3));
    // The log has not been cleared since the first load, so it holds one add for the old kit and
    // one for the new. The live count of one shows that the old system was released.
    EXPECT_EQ(2, CountLines(Enlighten::CallLog(), "AddSystem " + Hash128ToString(key)));
    EXPECT_EQ(1, Enlighten::Counters().liveSystems.load());
    EXPECT_GE(Enlighten::Counters().taskSteps.load(), 4 * Enlighten::kSolveStepsPerTask);
}

TEST_F(GIRuntimeTest, AChangedLightLeavesTheKitAndComesBackOnceAndAnAreaLightIsNeverSent)
{
    const Hash128 key = Key(0x71);
    folder.WriteSystem(scene, key);
    MapSystem(key);
    settings->GetGISettingsForWriting().m_EnableBakedLightmaps = false; // every bake role counts
    Light* light = NewLight(kLightPoint);
    Light* area = NewLight(kLightBakeOnly);
    Manager().LoadGIData(scene.c_str());
    Manager().Update();
    // Both lights are tracked by the manager, yet only the point light is sent to the kit.
    EXPECT_EQ(2u, Manager().LightCount());
    EXPECT_EQ(1, CountLines(Enlighten::CallLog(), "UpdateLight "));

    Enlighten::ClearCallLog();
    // A change is sent as a removal followed by one new update. The frame after it must send
    // nothing, or an unchanged light would be resent every frame.
    light->SetColor(ColorRGBA(1.0f, 0.5f, 0.5f, 1.0f));
    Manager().Update();
    EXPECT_EQ(1, CountLines(Enlighten::CallLog(), "RemoveLight "));
    EXPECT_EQ(1, CountLines(Enlighten::CallLog(), "UpdateLight "));
    Enlighten::ClearCallLog();
    Manager().Update();
    EXPECT_EQ(0, CountLines(Enlighten::CallLog(), "UpdateLight "));
    DestroyLight(area);
}

TEST_F(GIRuntimeTest, ASpotLightSendsItsConeInRadians)
{
    Light* spot = NewLight(kLightSpot);
    spot->SetSpotAngle(30.0f);
    Enlighten::InputLight record;
    ASSERT_TRUE(ConvertLightForGI(*spot, record));
    EXPECT_EQ(0, record.m_Type);
    // 30 degrees are 0.5236 radians. The inner angle scales the tangent of the half angle, not the
    // angle: tan 15° is 0.2679, times 0.71875 is 0.1926, whose arc tangent doubled is about 0.3805
    // radians, or 21.8 degrees.
    EXPECT_FLOAT_EQ(0.52359879f, record.m_SpotAngle);
    EXPECT_FLOAT_EQ(2.0f * static_cast<float>(std::atan(std::tan(0.26179939) * 0.71875)), record.m_InnerSpotAngle);
    EXPECT_FLOAT_EQ(1.0f, record.m_Direction[2]);
    spot->SetBounceIntensity(0.0f);
    // A light without bounce has nothing to give to GI, so the conversion reports false and the
    // caller has no record to send.
    EXPECT_FALSE(ConvertLightForGI(*spot, record));
}

TEST_F(GIRuntimeTest, TheEnvironmentIsTheAmbientColoursInLinearSpace)
{
    RenderSettings& render = GetRenderSettings();
    const RenderSettings saved = render;
    // Six faces of 8 x 8 texels with four floats each: 6 x 64 x 4 = 1536 floats, or 256 for a
    // face.
    std::vector<float> buffer(8 * 8 * 24);
    render.m_AmbientIntensity = 1.0f;
    render.m_AmbientMode = 1;
    render.m_AmbientSkyColor = ColorRGBA(1, 0, 0, 1);
    render.m_AmbientEquatorColor = ColorRGBA(0, 1, 0, 1);
    render.m_AmbientGroundColor = ColorRGBA(0, 0, 1, 1);
    ASSERT_TRUE(CaptureEnvironment(8, buffer.data()));
    // Face 2 takes the sky colour, face 3 the ground colour and the four side faces the equator
    // colour. Channels of 0 and 1 are the same in gamma and linear space, so this part tests only
    // which colour goes where.
    const float expected[6][4] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
    for (int face = 0; face < 6; ++face)
        for (int c = 0; c < 4; ++c)
        {
            // The first texel of a face, then its last: 252 is 63 texels of four floats.
            EXPECT_FLOAT_EQ(expected[face][c], buffer[face * 256 + c]) << face;
            EXPECT_FLOAT_EQ(expected[face][c], buffer[face * 256 + 252 + c]) << face;
        }

    render.m_AmbientMode = 3;
    render.m_AmbientSkyColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1);
    ASSERT_TRUE(CaptureEnvironment(8, buffer.data()));
    // Here the conversion shows: 0.5 in gamma space is 0.21404 in linear space. The step of four
    // floats visits the red channel of every texel on all six faces.
    for (size_t i = 0; i < buffer.size(); i += 4)
        ASSERT_NEAR(0.21404f, buffer[i], 1e-5f);
    render.m_AmbientSkyColor = saved.m_AmbientSkyColor;
    render.m_AmbientEquatorColor = saved.m_AmbientEquatorColor;
    render.m_AmbientGroundColor = saved.m_AmbientGroundColor;
    render.m_AmbientMode = saved.m_AmbientMode;
    render.m_AmbientIntensity = saved.m_AmbientIntensity;
}

TEST_F(GIRuntimeTest, FalloffEntriesAreTheEngineAttenuationAndTheLastStaysOne)
{
    const float* table = Manager().GetLightFalloffTable();
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(0.0f, table[0]);
    EXPECT_EQ(0.0f, table[1]);
    // The attenuation takes a squared distance relative to the range, hence the products. The
    // table runs from far to near: entry 2 lies at 0.68 of the range and entry 14 at 0.07. A
    // squared distance beyond 1, such as 1.5, gives zero.
    EXPECT_FLOAT_EQ(LightAttenuationNormalized(0.68138516f * 0.68138516f), table[2]);
    EXPECT_FLOAT_EQ(LightAttenuationNormalized(0.071428575f * 0.071428575f), table[14]);
    EXPECT_FLOAT_EQ(1.0f, table[15]);
    EXPECT_EQ(0.0f, LightAttenuationNormalized(1.5f));
}

TEST_F(GIRuntimeTest, TwoSystemsShareOneAtlasWhoseTexturesOutliveThemAndCarryTheSolve)
{
    const Hash128 a = Key(0x81), b = Key(0x82);
    folder.WriteSystem(scene, a);
    folder.WriteSystem(scene, b);
    MapSystem(a, 0, 0, 0);
    MapSystem(b, 0, 4, 4);
    FlatAmbient ambient(ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    Manager().LoadGIData(scene.c_str());
    Manager().Update();

    ASSERT_EQ(1u, Manager().AtlasTextures().size());
    // Kept across the next load on purpose: the record must be the same one after a system leaves.
    // It is not touched after the last system has gone.
    GIAtlasTextures* record = Manager().AtlasTextures().begin()->second;
    EXPECT_EQ(4, record->useCount.load()); // outputs 0 and 1 of each system
    Texture2D* irradiance = Manager().GetSystemOutputTexture(a, 0);
    ASSERT_NE(nullptr, irradiance);
    EXPECT_EQ(irradiance, Manager().GetSystemOutputTexture(b, 0));
    // Albedo white (none rendered without a device), light = the environment's mean 0.21404.
    PackedColor32 texel[1];
    // Texel (4, 4) is the corner of the second system's rectangle, so this also proves that its
    // offset was applied.
    ASSERT_TRUE(irradiance->GetPixels(4, 4, 1, 1, 0, texel, 0));
    // The atlas stores a fifth of the light in eight bits: 0.21404 / 5 x 255 + 0.5 is 11.4, cut to
    // 11.
    EXPECT_EQ(static_cast<uint8_t>(0.21404f / 5.0f * 255.0f + 0.5f), texel[0].r);
    EXPECT_EQ(255, texel[0].a);
    // Published to the loops.
    const LightmapBindings& bindings = settings->GetBindings();
    ASSERT_EQ(1, bindings.realtimeCount);
    EXPECT_EQ(static_cast<int32_t>(irradiance->GetTextureId()), bindings.realtime[0].lightmap);

    // One system leaves: the textures stay for the other.
    settings->GetEnlightenSceneMapping().m_Systems.resize_uninitialized(1);
    Manager().LoadGIData("");
    Manager().Update();
    EXPECT_EQ(1u, Manager().AtlasTextures().size());
    // Two of the four uses went with the second system. The textures go only when the count
    // reaches zero, even though the atlas entry itself stays in the mapping.
    EXPECT_EQ(2, record->useCount.load());
    settings->GetEnlightenSceneMapping().m_Systems.clear();
    Manager().LoadGIData("");
    Manager().Update();
    EXPECT_TRUE(Manager().AtlasTextures().empty());
}

TEST_F(GIRuntimeTest, AnAnimatedEmissionColourPatchesItsRendererTexelsAndReachesTheSolve)
{
    const Hash128 key = Key(0x83);
    const Geo::GeoGuid glowing{0x6101, 0x6102}, other{0x6201, 0x6202};
    folder.WriteSystem(scene, key);
    // The 4 x 2 albedo: the glowing renderer owns texels 0 and 1, the other one texel 2.
    folder.Write(scene, key, "taw",
                 KitObject(Enlighten::kObjectMagic, 3, FixedPart(16, key),
                           {Block{{0, 0}, Enlighten::AlbedoOwnerTableBlock(4, 2, {glowing, other},
                                                                           {1, 1, 2, 0, 0, 0, 0, 0})},
                            Block{{1, 0}, {}}}));
    MapSystem(key);
    GameObject& go = CreateGameObjectWithComponents("glowing", "Transform", "MeshRenderer", nullptr);
    GameObject& unmapped = CreateGameObjectWithComponents("unmapped", "Transform", "MeshRenderer", nullptr);
    Renderer& renderer = *static_cast<Renderer*>(go.FindComponentExact(kClassID_MeshRenderer));
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    EnlightenRendererInformation info{};
    // Joins the live renderer to the ids in the system's data: the instance id finds the mapping
    // entry, and its hash equals the owner id of texels 0 and 1.
    info.renderer.SetInstanceID(renderer.GetInstanceID());
    info.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
    info.instanceHash = ToHash(glowing);
    mapping.m_Renderers.push_back(info);
    mapping.m_Systems[0].rendererSize = 1;
    // The records were pushed straight into the array, so the lookup has to be rebuilt before a
    // renderer can be found through it.
    mapping.RebuildRendererLookup();
    // Nothing lights the system: what its output shows is its emission.
    FlatAmbient ambient(ColorRGBA(0, 0, 0, 1));
    Manager().LoadGIData(scene.c_str());
    Manager().Update();
    Texture2D* irradiance = Manager().GetSystemOutputTexture(key, 0);
    ASSERT_NE(nullptr, irradiance);
    PackedColor32 texel[1];
    ASSERT_TRUE(irradiance->GetPixels(0, 0, 1, 1, 0, texel, 0));
    EXPECT_EQ(0, texel[0].r);

    IEnlighten& gi = Manager();
    // A renderer that the mapping doesn't hold is refused with false, and no emission changes.
    EXPECT_FALSE(gi.UpdateRendererEmission(*static_cast<Renderer*>(unmapped.FindComponentExact(kClassID_MeshRenderer)),
                                           ColorRGBA(1, 1, 1, 1)));
    Enlighten::ClearCallLog();
    // The colour as an animation writes it, component by component, through the renderer's
    // material binding, which hands it to the published GI module.
    renderer.m_LightmapIndexDynamic = 0;
    const std::pair<const char*, float> channels[] = {
        {"material._EmissionColor.r", 1.0f}, {"material._EmissionColor.g", 0.5f}, {"material._EmissionColor.b", 0.0f}};
    // Each channel arrives in a write of its own, so a later write must keep the earlier ones: red
    // still has to be 255 after green and blue are set.
    for (const auto& [path, value] : channels)
    {
        CurveBindingKey curve = {};
        ASSERT_TRUE(RendererMaterialBinding().ParseAttribute(path, false, curve)) << path;
        BoundValueSlot slot{};
        ASSERT_NE(kBoundValueUnbound, RendererMaterialBinding().BindValue(renderer, curve, slot.head)) << path;
        slot.handler = &RendererMaterialBinding();
        slot.target = &renderer;
        RendererMaterialBinding().SetFloatValue(slot, value);
    }
    // Made linear; only the renderer's two texels.
    const uint8_t* emission = Manager().GetDataStore().FindSystemData(key)->GetEmissionBuffer();
    // Green 0.5 becomes 0.21404 in linear space, which is stored as 55.
    const uint8_t glow[4] = {255, static_cast<uint8_t>(GammaToLinearSpace(0.5f) * 255.0f + 0.5f), 0, 255};
    // Texel 2 belongs to the other renderer and the rest to nobody, so all four of their channels,
    // alpha too, stay zero.
    for (int t = 0; t < 8; ++t)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t < 2 ? glow[c] : 0, emission[4 * t + c]) << "texel " << t << " channel " << c;
    Manager().Update();
    // Three channel writes lead to a single upload, because the changed buffer is sent by the
    // frame's update and not by each write.
    EXPECT_EQ(1, CountLines(Enlighten::CallLog(), "SetParameter SetAlbedoData"));
    // Output 0 is the emission's mean / 5: two of eight texels.
    ASSERT_TRUE(irradiance->GetPixels(0, 0, 1, 1, 0, texel, 0));
    // Red: 2 of 8 texels at full strength, divided by 5, is 0.05, stored as 13. Green: the same
    // with 55 of 255, stored as 3.
    EXPECT_EQ(static_cast<uint8_t>(2.0f / 8.0f / 5.0f * 255.0f + 0.5f), texel[0].r);
    EXPECT_EQ(static_cast<uint8_t>(2.0f * glow[1] / 255.0f / 8.0f / 5.0f * 255.0f + 0.5f), texel[0].g);
    EXPECT_EQ(0, texel[0].b);
    DestroyGameObjectHierarchy(go);
    DestroyGameObjectHierarchy(unmapped);
}

TEST_F(GIRuntimeTest, TheKitKeepsACubeMapOfTheEnvironmentWhileItHasOne)
{
    const Hash128 key = Key(0x84);
    folder.WriteSystem(scene, key);
    MapSystem(key);
    FlatAmbient ambient(ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    Manager().LoadGIData(scene.c_str());
    // Uploads recorded before this point are not the cube map's, so counting starts here. An index
    // is kept and not an iterator, since the list may reallocate as it grows.
    const size_t uploadsBefore = device.device.uploads.size();
    Manager().Update();
    Enlighten::IGpuTexture* kitCube = Manager().GetUpdateManager()->EnvironmentCubeMap();
    ASSERT_NE(nullptr, kitCube);
    // The instance id is what the test keeps, because looking it up after the cube map's
    // destruction gives null, whereas a raw pointer would dangle.
    const InstanceID id = static_cast<OlvexGPUCubeMapTextureUpdater*>(kitCube->GetUpdater())->GetCubemap();
    Cubemap* cube = PPtr<Cubemap>(id);
    ASSERT_NE(nullptr, cube);
    EXPECT_STREQ("Olvex GI cubemap", cube->GetObjectName());
    EXPECT_EQ(8, cube->GetDataWidth()); // the environment's resolution
    // Every face is the environment's linear colour, uploaded.
    SharedTextureData* store = cube->GetPixelStore();
    ASSERT_NE(nullptr, store);
    const uint8_t linear = static_cast<uint8_t>(0.21404f * 255.0f + 0.5f);
    for (int face = 0; face < 6; ++face)
        for (int t : {0, 63})
        {
            const uint8_t* texel = store->Data() + face * store->GetImageSize() + 4 * t;
            EXPECT_EQ((std::vector<uint8_t>{linear, linear, linear, 255}), std::vector<uint8_t>(texel, texel + 4))
                << "face " << face << " texel " << t;
        }
    const auto cubeUploads = [&] {
        return std::count_if(device.device.uploads.begin() + static_cast<ptrdiff_t>(uploadsBefore),
                             device.device.uploads.end(), [](const RecordedUpload& u) { return u.kind == "cube"; });
    };
    EXPECT_EQ(2, cubeUploads()); // zeroed at creation, then filled
    // The same environment next frame: the same cube map, not filled again.
    Manager().Update();
    EXPECT_EQ(kitCube, Manager().GetUpdateManager()->EnvironmentCubeMap());
    EXPECT_EQ(2, cubeUploads());

    // No environment: the kit gives its cube map back, which destroys it.
    GetRenderSettings().m_AmbientSkyColor = ColorRGBA(0, 0, 0, 1);
    Manager().Update();
    EXPECT_EQ(nullptr, Manager().GetUpdateManager()->EnvironmentCubeMap());
    EXPECT_EQ(nullptr, static_cast<Cubemap*>(PPtr<Cubemap>(id)));

    // An environment again, then the module's end: nothing of it is left.
    GetRenderSettings().m_AmbientSkyColor = ColorRGBA(1, 1, 1, 1);
    Manager().Update();
    kitCube = Manager().GetUpdateManager()->EnvironmentCubeMap();
    ASSERT_NE(nullptr, kitCube);
    const InstanceID second = static_cast<OlvexGPUCubeMapTextureUpdater*>(kitCube->GetUpdater())->GetCubemap();
    // Ends the module early, so `kitCube` must not be used from here on. The fixture's teardown
    // calls the same cleanup again, which therefore has to accept a module already gone.
    CleanupEnlightenModule();
    EXPECT_EQ(nullptr, static_cast<Cubemap*>(PPtr<Cubemap>(second)));
}

TEST_F(GIRuntimeTest, TheThreadedKitSolvesIntoTheAtlasAndLeavesNothingAfterTheScene)
{
    // Has to be on before the load, which is when the module makes its kit.
    Enlighten::Switches().threaded = true;
    const Hash128 a = Key(0x85), b = Key(0x86);
    folder.WriteSystem(scene, a);
    folder.WriteSystem(scene, b);
    MapSystem(a, 0, 0, 0);
    MapSystem(b, 1, 2, 2);
    Light* light = NewLight(kLightDirectional);
    light->SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f));
    light->SetIntensity(1.0f);
    settings->GetGISettingsForWriting().m_EnableBakedLightmaps = false;
    RenderSettings& render = GetRenderSettings();
    const float intensity = render.m_AmbientIntensity;
    render.m_AmbientIntensity = 0.0f; // no environment: the light alone
    Manager().LoadGIData(scene.c_str());
    for (int frame = 0; frame < 3; ++frame)
        Manager().Update();
    EXPECT_EQ(2u, Manager().AtlasTextures().size());
    Texture2D* output = Manager().GetSystemOutputTexture(b, 0);
    ASSERT_NE(nullptr, output);
    PackedColor32 texel[1];
    // Read at the second system's own offset in the second atlas. The light's colour of 0.5 is
    // 0.21404 in linear space and its intensity is 1, so the stored value is again 11.
    ASSERT_TRUE(output->GetPixels(2, 2, 1, 1, 0, texel, 0));
    EXPECT_EQ(static_cast<uint8_t>(0.21404114f / 5.0f * 255.0f + 0.5f), texel[0].g);

    settings->GetEnlightenSceneMapping().m_Systems.clear();
    settings->GetEnlightenSceneMapping().m_SystemAtlases.clear();
    Manager().LoadGIData("");
    // The update after the unload lets the kit process the removal before the counters are read.
    Manager().Update();
    EXPECT_EQ(0, Enlighten::Counters().liveSystems.load());
    EXPECT_TRUE(Manager().GetDataStore().Systems().empty());
    EXPECT_TRUE(Manager().AtlasTextures().empty());
    render.m_AmbientIntensity = intensity;
}

TEST_F(GIRuntimeTest, AtlasesWhoseSystemsAllFailedBindBlackWithOneWarningEach)
{
    // No files are written for either key, so both loads fail and neither atlas gets a texture.
    MapSystem(Key(0x91), 0);
    MapSystem(Key(0x92), 1);
    log.Clear();
    Manager().LoadGIData(scene.c_str());
    EXPECT_EQ(2, CountMessages(log, "is missing."));
    const LightmapBindings& bindings = settings->GetBindings();
    // Failed atlases keep their places in the bindings, so that the index of every other atlas
    // stays the same.
    ASSERT_EQ(2, bindings.realtimeCount);
    const int32_t black = TextureIDOrBlack(nullptr);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(black, bindings.realtime[i].lightmap);
        EXPECT_EQ(black, bindings.realtime[i].directionality);
        EXPECT_EQ(black, bindings.realtime[i].normal);
    }
}

// A light-probe set of `probes` probes with the given probe-set records.
struct ProbeWorld
{
    // The settings are handed a plain pointer to `set`, so a test has to take it out of the
    // settings before this object goes out of scope.
    explicit ProbeWorld(const std::vector<LightProbeSetRecord>& records, int probes = 12)
    {
        set.SetProbes(std::vector<Vector3f>(static_cast<size_t>(probes)),
                      std::vector<SphericalHarmonicsL2>(static_cast<size_t>(probes)));
        set.SetProbeSetRecords(records);
    }
    LightProbes set;
};

TEST_F(GIRuntimeTest, ProbeSetsWriteTheEnvironmentIntoTheProbeValuesAtTheirOffsets)
{
    const Hash128 first = Key(0xC1), unknown = Key(0xC2);
    folder.WriteProbeSet(scene, first); // nine probes
    folder.WriteProbeSet(scene, unknown);
    // A record holds the hash, the offset of the first probe and the count. Offset 2 with nine
    // probes covers probes 2 to 10 of the 12; an offset of -1 means that the set has no place
    // here.
    ProbeWorld probes({{first, 2, 9}, {unknown, -1, 9}});
    settings->SetLightProbeSet(&probes.set);
    FlatAmbient ambient(ColorRGBA(0.5f, 0.5f, 0.5f, 1));
    Manager().LoadGIData(scene.c_str());
    Manager().Update();
    Manager().Update();
    EXPECT_EQ(1u, Manager().ProbeSets().size()); // the one the set does not index is left out
    const RealtimeProbeValue* values = probes.set.GetRealtimeProbeValues();
    // The probe set reads the manager's output buffer itself, not a copy.
    ASSERT_EQ(Manager().ProbeOutput().data(), values);
    // Probes 1 and 11 lie just outside the written range and 2 and 10 at its ends, so a shift by
    // one in either direction would fail here.
    EXPECT_EQ(0.0f, values[1].l1[0]);
    EXPECT_NEAR(0.21404f, values[2].l1[0], 1e-5f);
    EXPECT_NEAR(0.21404f, values[10].l1[8], 1e-5f);
    EXPECT_EQ(0.0f, values[10].l1[9]);
    EXPECT_EQ(0.0f, values[11].l1[0]);

    // The set leaves the settings before it is destroyed at the end of the test, and the following
    // load releases the kit's probe sets and their data.
    settings->SetLightProbeSet(nullptr);
    Manager().LoadGIData("");
    EXPECT_TRUE(Manager().ProbeSets().empty());
    EXPECT_EQ(0, Enlighten::Counters().liveProbeSets.load());
    EXPECT_TRUE(Manager().GetDataStore().ProbeSets().empty());
}

TEST_F(GIRuntimeTest, ProbeSetFailuresAreReported)
{
    const struct
    {
        bool Enlighten::KitSwitches::*fault;
        const char* message;
    } cases[] = {
        {&Enlighten::KitSwitches::failCreateProbeSet, "Error adding probe set: Failed to allocate probe set."},
        {&Enlighten::KitSwitches::failAddProbeSet, "Error adding probe set: Failed to add probe set to manager."},
    };
    const Hash128 key = Key(0xD1);
    folder.WriteProbeSet(scene, key);
    ProbeWorld probes({{key, 0, 9}});
    settings->SetLightProbeSet(&probes.set);
    for (const auto& c : cases)
    {
        CleanupEnlightenModule();
        Enlighten::ResetKitTestState();
        InitializeEnlightenModule();
        // Set after the reset, which would clear it, and before the load that is to fail.
        Enlighten::Switches().*c.fault = true;
        log.Clear();
        Manager().LoadGIData(scene.c_str());
        EXPECT_EQ(1, CountMessages(log, c.message));
        EXPECT_EQ(0, Enlighten::Counters().liveProbeSets.load()) << c.message;
    }
    // The module ends first, while the probe set still exists; only then do the settings let go of
    // it.
    CleanupEnlightenModule();
    settings->SetLightProbeSet(nullptr);
}

TEST(GIAtlasBoundsTest, ARectangleOutsideItsAtlasIsRefused)
{
    uint8_t data[8 * 8 * 4] = {};
    const struct
    {
        // A rectangle may touch the edge (4 + 4 = 8) but not cross it (5 + 4 = 9), and neither a
        // negative offset nor a start at row 8 fits. With x at the largest int, x + w would
        // overflow, so the check can't rely on that sum.
        int x, y, w, h;
        bool fits;
    } cases[] = {
        {0, 0, 8, 8, true},  {4, 4, 4, 4, true},   {5, 4, 4, 4, false}, {-1, 0, 2, 2, false},
        {0, 8, 1, 1, false}, {0, 0, 9, 1, false}, {7, 7, 1, 1, true},  {0x7FFFFFFF, 0, 2, 2, false},
    };
    for (const auto& c : cases)
    {
        uint8_t* at = AtlasRectangle(data, 8, c.x, c.y, c.w, c.h, 4);
        EXPECT_EQ(c.fits, at != nullptr) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        // The address counts whole rows first: (4, 4) in an atlas 8 wide with 4 bytes a texel is
        // (4 x 8 + 4) x 4 = 144 bytes in.
        if (at != nullptr)
            EXPECT_EQ(data + (c.y * 8 + c.x) * 4, at);
    }
}

TEST_F(GIRuntimeTest, AnOutputThatDoesNotFitItsAtlasIsRefusedWithAnError)
{
    const Hash128 key = Key(0xA1);
    folder.WriteSystem(scene, key); // output 2 x 1
    // At x 7 the output two texels wide would end at 9 in an atlas of 8. Each refused output
    // reports its own error, and no texture is given out for it.
    MapSystem(key, 0, 7, 0, 8);
    log.Clear();
    Manager().LoadGIData(scene.c_str());
    Manager().Update();
    EXPECT_EQ(2, CountMessages(log, "does not fit its atlas")); // outputs 0 and 1
    EXPECT_EQ(nullptr, Manager().GetSystemOutputTexture(key, 0));
}

TEST_F(GIRuntimeTest, ANormalTextureWiderThanItsRoomInTheAtlasIsRefusedWithAnError)
{
    const Hash128 key = Key(0xA2);
    folder.WriteSystem(scene, key); // output 2 x 1 fits at x 6 of 8, the 3 x 2 normal texture does not
    // 6 + 2 = 8 just fits, while the normal texture would end at 6 + 3 = 9. Only the normal
    // texture is refused; the system's other outputs must still work.
    MapSystem(key, 0, 6, 0, 8);
    log.Clear();
    Manager().LoadGIData(scene.c_str());
    Manager().Update();
    EXPECT_EQ(1, CountMessages(log, "GI normal texture of 3 x 2 does not fit its atlas of 8 at (6, 0)."));
    EXPECT_NE(nullptr, Manager().GetSystemOutputTexture(key, 0));
    Texture2D* directionality = Manager().GetSystemOutputTexture(key, 2);
    ASSERT_NE(nullptr, directionality);
    PackedColor32 texel[1];
    ASSERT_TRUE(directionality->GetPixels(7, 0, 1, 1, 0, texel, 0));
    EXPECT_EQ(0, texel[0].r); // nothing written
}

TEST_F(GIRuntimeTest, DebugInputLightingOfTenPointsIsThreeByFour)
{
    const Hash128 key = Key(0xB1);
    folder.WriteSystem(scene, key);
    Bytes first;
    // The first block starts with the number of input points, ten, from which the debug texture's
    // size is worked out.
    Put32(first, 10);
    std::vector<Block> blocks = NumberedBlocks(6, 12);
    blocks[0].data = first;
    // Written after WriteSystem, so that this file takes the place of the default one while the
    // system's other files stay.
    folder.Write(scene, key, "iws.neo", KitObject(Enlighten::kObjectMagic, 15, FixedPart(16, key), blocks));
    MapSystem(key);
    Manager().LoadGIData(scene.c_str());
    int w = 0, h = 0;
    ASSERT_TRUE(Manager().GetDebugTextureSize(key, 7, w, h));
    // 3 x 4 holds 12 texels for the ten points; 3 x 3 would be one short.
    EXPECT_EQ(3, w);
    EXPECT_EQ(4, h);
    EXPECT_FALSE(Manager().GetDebugTextureSize(key, 5, w, h));
    Texture2D* texture = Manager().CreateDebugTexture(key, 7);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(3, texture->GetDataWidth());
    // The created texture belongs to the caller, who has to destroy it.
    DestroyObjectNow(texture);
}

TEST_F(GIRuntimeTest, SelectNextWrapsPastTheLastRenderer)
{
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    GIDebugView view;
    view.SelectNext(1); // no candidates: nothing
    EXPECT_EQ(0, view.selected);
    for (int i = 0; i < 3; ++i)
    {
        EnlightenRendererInformation info{};
        // Only ids are needed: the selection works on the mapping's entries, and no renderer
        // objects exist behind them.
        info.renderer.SetInstanceID(100 + i);
        mapping.m_Renderers.push_back(info);
    }
    // From the last index, 2, a step forward wraps to 0, and a step back from 0 wraps to 2. The
    // selected id moves along with the index: entry 0 holds 100.
    view.selectedIndex = 2;
    view.SelectNext(1);
    EXPECT_EQ(0, view.selectedIndex);
    EXPECT_EQ(100, view.selected);
    view.SelectNext(-1);
    EXPECT_EQ(2, view.selectedIndex);
}
TEST_F(GIRuntimeTest, TheDebugViewCyclesItsSelectionByItsIntervalUnlessPaused)
{
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    for (int i = 0; i < 3; ++i)
    {
        EnlightenRendererInformation info{};
        info.renderer.SetInstanceID(200 + i);
        mapping.m_Renderers.push_back(info);
    }
    GIDebugView view;
    EXPECT_EQ(view.kind, 3);
    EXPECT_EQ(view.filterMode, 0);
    EXPECT_EQ(view.cycleInterval, 2.0f);
    DrawGIDebugView(view);
    EXPECT_EQ(view.selected, 0) << "no cycling asked: nothing selected";

    // An interval no test outlasts: one step now, none at the next draw.
    view.cycleAutomatically = true;
    view.cycleInterval = 1000.0f;
    struct Case
    {
        bool paused;
        InstanceID selected;
        int32_t index;
    };
    // A paused draw selects nothing. The first draw that isn't paused steps at once, from index 0
    // to 1, and so selects 201 and not 200. The next draw falls inside the interval and changes
    // nothing.
    for (const Case& c : {Case{true, 0, 0}, Case{false, 201, 1}, Case{false, 201, 1}})
    {
        view.paused = c.paused;
        DrawGIDebugView(view);
        EXPECT_EQ(view.selected, c.selected) << c.paused;
        EXPECT_EQ(view.selectedIndex, c.index);
    }
    // The step sets the next time to about 1000 s ahead; comparing with 900 leaves room for the
    // time the test itself takes.
    EXPECT_GT(view.nextCycleTime, PlatformSecondsSinceStartup() + 900.0);
    EXPECT_EQ(view.texture.GetInstanceID(), 0) << "the selected renderer is no object: nothing drawn";
}
} // namespace
