// The main thread's per-frame GI work: 16 systems in the kit (synchronous, its solve off) and 8
// lights that do not change, so a frame only finds that nothing changed (environment key, light
// states, settings, dirty atlases) and runs the kit's update. Floor: hashing the 8 light states and
// the environment key once, the least a frame that must detect changes does. Target: within 1.5 x.

#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/Lighting/GI/GIInputKeys.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Services/Files/FileSystem.h"
#include "Tests/Runtime/Lighting/GI/GIFileFixture.h"
#include "bench/Ratios.h"

#include <random>
#include <vector>

namespace
{
// Setup derives each system's key from 0x10 plus its index, so 16 systems take 0x10 to 0x1F. The
// label in main spells out both counts as text and has to be changed along with them.
constexpr int kSystems = 16;
constexpr int kLights = 8;

// Holds the scene all the benchmarks here share. The folder member is constructed before the
// constructor body runs, so the body can write system files into it.
struct Setup
{
    Setup()
    {
        StartScriptingWithoutPlayer([] {
            PublishRenderingClasses();
            PublishLightingClasses();
        });
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        InitializeEnlightenModule();
        // Switched off before LoadGIData and the warm-up updates, so no update here runs with the
        // solve on.
        Enlighten::Switches().solve = false;
        settings = NewEngineObject<LightmapSettings>(0, kMemBaseObject);
        SetGameManagerAt(LightmapSettings::kSlot, settings);
        settings->GetGISettingsForWriting().m_EnableBakedLightmaps = false;
        EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        const std::string scene = folder.Scene("Bench");
        for (int i = 0; i < kSystems; ++i)
        {
            // One key names the written system file and fills both hash fields of its mapping
            // entry, so the three must stay equal. Each pass pushes one atlas and one system that
            // both carry i, which keeps the two lists aligned by index.
            const Hash128 key = gifixture::Key(static_cast<uint8_t>(0x10 + i));
            folder.WriteSystem(scene, key);
            mapping.m_SystemAtlases.push_back(
                EnlightenSystemAtlasInformation{8, gifixture::Key(0xC0, static_cast<uint8_t>(i)), i});
            mapping.m_Systems.push_back(EnlightenSystemInformation{0, 0, i, 0, 0, key, key});
        }
        // The fixed seed repeats the same light positions from run to run with the same standard
        // library.
        std::mt19937 random(20261230u);
        std::uniform_real_distribution<float> across(-10.0f, 10.0f);
        for (int i = 0; i < kLights; ++i)
        {
            GameObject& go = CreateGameObjectWithComponents("light", "Transform", "Light", nullptr);
            static_cast<Transform*>(go.FindTransform())->SetWorldPosition(Vector3f(across(random), 2.0f, across(random)));
            Light* light = static_cast<Light*>(go.FindComponentExact(kClassID_Light));
            // Intensities run from 0.5 for the first light to 0.85 for the last (0.5 + 0.05 * 7),
            // so no two lights share the same state.
            light->SetIntensity(0.5f + 0.05f * static_cast<float>(i));
            lights.push_back(light);
        }
        // Loading comes after the mapping is filled and the lights exist, and uses the scene name
        // the system files were written under.
        GetEnlightenRuntimeManager()->LoadGIData(scene.c_str());
        for (int i = 0; i < 3; ++i)
            GetEnlightenRuntimeManager()->Update(); // everything sent once
    }

    gifixture::Folder folder;
    LightmapSettings* settings;
    std::vector<Light*> lights;
};

Setup& Shared()
{
    static Setup s_Setup;
    return s_Setup;
}

void Empty(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.lights.size());
}

void GIFrame(benchmark::State& state)
{
    // Called for its side effect: the first call builds the scene, which has to happen before the
    // manager is used and outside the timed loop.
    Shared();
    EnlightenRuntimeManager& manager = *GetEnlightenRuntimeManager();
    for (auto _ : state)
        manager.Update();
    // Reported from the manager itself, so a scene that did not load as intended shows up as
    // counts other than 16 and 8.
    state.counters["systems"] = static_cast<double>(manager.Systems().size());
    state.counters["lights"] = static_cast<double>(manager.LightCount());
}

void HashLightsAndEnvironmentFloor(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        // The environment key seeds the chain and each light's hash is folded in with the previous
        // result as seed, so the final key depends on every input and on their order.
        Hash128 key = EnvironmentKey();
        for (Light* light : s.lights)
        {
            const Hash128 one = LightStateHash(*light);
            key = HashBytes(&one, sizeof(one), key);
        }
        benchmark::DoNotOptimize(key);
    }
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(GIFrame);
BENCHMARK(HashLightsAndEnvironmentFloor);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "ours / floor time",
                                {{"GI frame, 16 systems, 8 unchanged lights (Update / hashing the inputs once)",
                                  "GIFrame", "HashLightsAndEnvironmentFloor"}});
}
