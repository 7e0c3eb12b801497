#pragma once
// The headless world the UI benchmarks share: the managed runtime with the rendering and text
// classes, an OpenGL ES device on Mesa through EGL (the draw calls fill real meshes), the built-in
// textures, the shipped shaders parsed and registered by name in a script mapper, a 1024 x 768
// screen, and a time manager on a clock the benchmark steps, so every `NextFrame` is a new frame
// for the panels.
// Also the per-frame timing report (wall and CPU time) and the one-panel root.
// Main thread only; one world per process.

#include <benchmark/benchmark.h>

#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Platform/GLES/GlesPlatform.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/EngineApiClasses.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"
#include "Runtime/Rendering/Shaders/MaterialInternalCalls.h"
#include "Runtime/Rendering/Meshes/MeshInternalCalls.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Runtime/Startup/TimeManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternalCalls.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace bench {

// The virtual screen of the headless benchmarks.
class FixedScreen : public ScreenManager
{
public:
    int Width() const override { return 1024; }
    int Height() const override { return 768; }
};

class UiWorld
{
public:
    // `publishMore` publishes further classes before the scripting manager wakes (the first call's
    // counts: the world is made once).
    static UiWorld& Get(void (*publishMore)() = nullptr)
    {
        static UiWorld world(publishMore);
        return world;
    }

    // Steps the clock one frame: the panels' once-per-frame pass runs again.
    void NextFrame()
    {
        s_Now += 1.0 / 60.0;
        m_Time->Update();
    }

    // A new object at the root with a panel on it; earlier panels are forgotten so the pass
    // only meets this one.
    rt::Ref<UIPanel> NewPanelRoot(const char* name)
    {
        for (int32_t i = 0; i < UIPanel::GetPanelList()->count; ++i)
            (*UIPanel::GetPanelList()->buffer)[i]->get_gameObject()->SetActive(false);
        UIPanel::GetPanelList()->Clear();
        rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(rt::NewStringUtf8(name));
        rt::Ref<UIPanel> panel = go->AddComponent<UIPanel>();
        panel->Start();
        return panel;
    }

private:
    explicit UiWorld(void (*publishMore)())
    {
        s_PublishMore = publishMore;
        StartScriptingWithoutPlayer([] {
            PublishRenderingClasses();
            PublishTextClasses();
            if (s_PublishMore != nullptr)
                s_PublishMore();
        });
        RegisterObjectInternalCalls();
        RegisterTransformInternalCalls();
        RegisterApplicationInternalCalls();
        RegisterMathInternalCalls();
        RegisterTextInternalCalls();
        RegisterMaterialInternalCalls();
        RegisterMeshInternalCalls();
        RegisterTextureInternalCalls();
        RegisterCameraInternalCalls(); // the colour space and the screen
        FastPropertyName::StaticInitialize();
        InitializeShaderLanguage(nullptr);
        InstallPropertySheetLookups();
        Renderer::SetRegistry(new RendererRegistry); // lives as long as the process
        SetShellRenderingApiQuery([] { return 3; });
        RegisterGlesDeviceFactory();
        if (!InitializeGfxDevice())
            std::fprintf(stderr, "no OpenGL ES device: the draw calls fill meshes without one\n");
        if (GetGraphicsCaps().maxTextureSize < 4096)
            GetGraphicsCaps().maxTextureSize = 4096; // the glyph atlases grow up to it
        InitBuiltinTextures();
        PublishScreenManager(new FixedScreen); // the panels ask the screen its size

        ScriptMapper* mapper = static_cast<ScriptMapper*>(
            CreateObjectOfClass(kClassID_ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
        for (const std::vector<ShippedShader>* list : {&BuiltinShaders(), &UIShaders()})
            for (const ShippedShader& shipped : *list)
            {
                Shader* shader = MakeShaderAsset(shipped);
                if (shader == nullptr)
                    continue;
                if (!shader->SetSourceAndParse(shipped.text))
                    std::fprintf(stderr, "shader %s did not parse\n", shipped.declaredName.c_str());
                mapper->GetShaders().Add(PPtr<Shader>(shader), shipped.declaredName.c_str());
                if (shipped.declaredName == "Hidden/InternalErrorShader")
                    Shader::SetDefault(shader);
            }
        mapper->GetShaders().RebuildNameIndex();
        SetGameManagerAt(kScriptMapperSlot, mapper);

        TimeManager::SetClock([] { return s_Now; });
        m_Time = NewEngineObject<TimeManager>(2, kMemBaseObject);
        SetGameManagerAt(kTimeManagerSlot, m_Time);
        m_Time->ResetTime(true);
        NextFrame();

        InstallScriptingManager({"OlvexEngine.dll", "Assembly - Game.dll"});
    }

    static constexpr int kScriptMapperSlot = 4; // the script mapper's place among the game managers
    static inline double s_Now = 0.0;
    static inline void (*s_PublishMore)() = nullptr;
    TimeManager* m_Time = nullptr;
};

// Wall time and the calling thread's CPU time of one frame's measured part, kept per frame and
// reported (milliseconds) when the run ends: wall minimum, median and 99th percentile, and CPU
// minimum and median. CPU time leaves out the time the thread waited for a core on a shared
// machine; reading the thread's clock costs about a microsecond, which only frames far longer than
// that can ignore.
class FrameTimes
{
public:
    void Start()
    {
        m_CpuStart = ThreadCpuSeconds(); // outside the wall interval, which stays as before
        m_Start = std::chrono::steady_clock::now();
    }
    // The frame's wall seconds.
    double Stop()
    {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
        const double cpu = ThreadCpuSeconds() - m_CpuStart;
        m_Ms.push_back(wall * 1e3);
        m_CpuMs.push_back(cpu * 1e3);
        return wall;
    }
    void Report(benchmark::State& state)
    {
        if (m_Ms.empty())
            return;
        std::sort(m_Ms.begin(), m_Ms.end());
        std::sort(m_CpuMs.begin(), m_CpuMs.end());
        state.counters["min_ms"] = m_Ms.front();
        state.counters["median_ms"] = m_Ms[m_Ms.size() / 2];
        state.counters["p99_ms"] = m_Ms[std::min(m_Ms.size() - 1, m_Ms.size() * 99 / 100)];
        state.counters["cpu_min_ms"] = m_CpuMs.front();
        state.counters["cpu_median_ms"] = m_CpuMs[m_CpuMs.size() / 2];
    }

private:
    static double ThreadCpuSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }

    std::chrono::steady_clock::time_point m_Start;
    double m_CpuStart = 0.0;
    std::vector<double> m_Ms;
    std::vector<double> m_CpuMs;
};

} // namespace bench
