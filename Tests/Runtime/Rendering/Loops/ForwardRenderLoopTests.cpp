// The render-loop dispatch, the forward loop and the draw-call batcher on the recording device.

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Cameras/ShadowCulling.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Services/Containers/ThreadSharedObject.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Meshes/BaseRenderer.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Loops/DepthPasses.h"
#include "Runtime/Rendering/Loops/ForwardRenderLoop.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Loops/VertexLitLoop.h"
#include "Services/Threads/JobScheduler.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Environment/RenderSettings.h"
#include "Runtime/Device/FastPropertyName.h"
#include <cstring>
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Runtime/Rendering/RenderLoopTestSupport.h"

#include <algorithm>
#include <new>
#include <random>

namespace
{
// A renderer that logs what it is asked to draw: "name:subset" for one draw, "batch:a,b" for a
// draw-several.
class LoggingRenderer : public BaseRenderer
{
public:
    // The log is a borrowed pointer that has to outlive the renderer. The tests pass the fixture's
    // drawLog to their renderers, which puts draws of different renderers into one common order.
    LoggingRenderer(std::string name_, std::vector<InstanceID> materials_, std::vector<std::string>* log_,
                    bool batchable_ = false)
        : BaseRenderer(kRendererKindMesh), name(std::move(name_)), materials(std::move(materials_)), log(log_),
          batchable(batchable_)
    {
    }
    void Render(int subset, const ChannelBindingMask&) override { log->push_back(name + ":" + std::to_string(subset)); }
    bool CanRenderBatched() const override { return batchable; }
    // The cast is unchecked, so the entries must hold LoggingRenderers and nothing else. The line
    // names the renderers in batch order, for example "batch:a,b", and leaves the subsets out.
    void RenderBatched(const RenderBatchEntry* entries, int count, const ChannelBindingMask&) override
    {
        std::string line = "batch:";
        for (int i = 0; i < count; ++i)
            line += (i ? "," : "") + static_cast<LoggingRenderer*>(entries[i].renderer)->name;
        log->push_back(line);
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return static_cast<int>(materials.size()); }
    InstanceID GetMaterial(int index) const override { return materials[index]; }
    int GetStaticBatchKey() const override { return staticBatchKey; }
    // Does nothing, so the bounds stay as they were set from outside, and depths given by a test
    // are not recomputed.
    void UpdateWorldBounds() override {}

    std::string name;
    std::vector<InstanceID> materials;
    std::vector<std::string>* log;
    bool batchable;
    int staticBatchKey = 0;
};

// Builds one pass with the given LightMode and minimal programs for gles and gles3. The leading
// space lets several results be joined directly into the text of a subshader.
std::string PassText(const std::string& lightMode)
{
    return " Pass { Tags { \"LightMode\" = \"" + lightMode +
           "\" } Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLESv\" } }"
           " Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } }";
}

// The shader gets a single subshader, so the index chosen for it can only be 0, and its passes
// follow the order of lightModes. The queue is a tag of the subshader, so a text such as
// "Geometry+700" works too.
std::string ShaderText(const std::string& name, const std::string& queue, const std::vector<std::string>& lightModes)
{
    std::string text = "Shader \"" + name + "\" { SubShader { Tags { \"Queue\" = \"" + queue + "\" }";
    for (const std::string& mode : lightModes)
        text += PassText(mode);
    return text + " } }";
}

// Gives the loop a screen size that does not depend on the machine running the tests.
class ScreenOfFixedSize : public ScreenManager
{
public:
    int Width() const override { return 1024; }
    int Height() const override { return 768; }
};

// Writes to the same log as the renderers, so that a test can check where a queue callback falls
// between two draws.
class CountingRenderable : public Renderable
{
public:
    CountingRenderable(std::string name_, std::vector<std::string>* log_) : name(std::move(name_)), log(log_) {}
    void RenderRenderable(Camera&) override { log->push_back("callback:" + name); }
    std::string name;
    std::vector<std::string>* log;
};
} // namespace

// Owns a camera, its render loop, a hand-filled cull output and the renderers in it. Tests either
// run the whole dispatch with DoRenderLoop, or build the lists and run one loop on them, and then
// read drawLog. Several tests replace process-wide hooks, which is why TearDown puts the defaults
// back.
class RenderLoopTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        BuiltinParamNames::Init();
        // The screen manager is published before the camera is created, so that the camera finds a
        // screen size from the start.
        PublishScreenManager(&screen);
        GameObject& go = CreateGameObjectWithComponents("camera", "Transform", nullptr);
        cameraObject = &go;
        std::string error;
        camera = static_cast<Camera*>(AddComponent(go, kClassID_Camera, nullptr, &error));
        ASSERT_NE(camera, nullptr) << error;
        loop = RenderLoop::Create(*camera);
        cull = NewTestCullOutput();
        // With an identity view at the origin, a depth given to AddVisible can be read straight
        // from the entry: depth 4 becomes view depth 4 and squared distance 16.
        loop->worldToCamera.MakeIdentity();
        loop->cameraPosition = Vector3f(0, 0, 0);
    }
    void TearDown() override
    {
        // The loop and the cull output go first because they refer to the camera and the
        // renderers. The renderers are then released here rather than in the fixture's destructor,
        // so that they are gone before the base class takes its own set-up down.
        RenderLoop::Destroy(loop);
        DeleteTestCullOutput(cull);
        for (auto& renderer : renderers)
            renderer.reset();
        DestroyObjectImmediateChecked(cameraObject, 0);
        PublishScreenManager(nullptr);
        // These steps and hooks are global and may point at functions or counters of the test that
        // has just run. Assigning fresh values keeps them from reaching the next test.
        GetRenderLoopCameraSteps() = RenderLoopCameraSteps{};
        SetStaticLightmapQuery(nullptr);
        GetLightingHooks() = LightingHooks{};
        MaterialTest::TearDown();
    }

    Material* MaterialWith(const std::string& name, const std::string& queue, const std::vector<std::string>& modes)
    {
        // Makes a new shader and a new material on each call, even for a name used before, so two
        // results never share a pass.
        return MakeMaterial(MakeShader(ShaderText(name, queue, modes)));
    }
    // A visible renderer at depth z in front of the camera (the camera looks down -z).
    LoggingRenderer& AddVisible(const std::string& name, std::vector<InstanceID> materials, float z,
                                bool batchable = false)
    {
        // The renderer lives on the heap behind a unique_ptr, so the returned reference stays
        // valid when the vector grows. Its place in the cull output follows the order of the
        // calls, and tests with object lights count on that when they pass one light list per
        // renderer.
        renderers.push_back(std::make_unique<LoggingRenderer>(name, std::move(materials), &drawLog, batchable));
        AddTestVisibleRenderer(*cull, renderers.back().get(), z);
        return *renderers.back();
    }
    // The loop's lists built with the cull output's object lights in reach of the lighting hooks.
    void PrepareLitLists()
    {
        // Prepare comes before the lists are built, and the cull output is attached last, since
        // the loop reads the lights through it. The tests that call this detach the pointer again
        // when they are done.
        loop->Prepare(false, false);
        BuildRenderObjectLists(*loop, *cull);
        loop->cullOutput = cull;
    }
    std::vector<std::string> Draws() const
    {
        std::vector<std::string> draws;
        for (const std::string& line : drawLog)
            if (line.rfind("batch:", 0) == 0 || line.find(':') != std::string::npos)
                draws.push_back(line);
        return draws;
    }

    ScreenOfFixedSize screen;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
    RenderLoop* loop = nullptr;
    CullOutput* cull = nullptr;
    std::vector<std::unique_ptr<LoggingRenderer>> renderers;
    std::vector<std::string> drawLog;
};

// ---- building the lists ----

TEST_F(RenderLoopTest, EachMaterialSlotLandsInTheListOfItsQueue)
{
    struct Case
    {
        const char* note;
        int customQueue; // -1: the shader's
        const char* shaderQueue;
        bool opaque;
    };
    const Case cases[] = {
        {"shader queue 2000", -1, "Geometry", true},       {"shader queue 3000", -1, "Transparent", false},
        {"custom 2500 is opaque", 2500, "Transparent", true}, {"custom 2501 is transparent", 2501, "Geometry", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        Material* material = MaterialWith("Q", c.shaderQueue, {"Always"});
        material->SetCustomRenderQueue(c.customQueue);
        // Renderers of earlier cases stay alive in the fixture until TearDown. Clearing the cull
        // output takes them out of sight, so each case sees one visible renderer.
        ClearTestCullOutput(*cull);
        AddVisible("r", {material->GetInstanceID()}, 5.0f);
        BuildRenderObjectLists(*loop, *cull);
        EXPECT_EQ(loop->opaqueObjects.size(), c.opaque ? 1u : 0u);
        EXPECT_EQ(loop->transparentObjects.size(), c.opaque ? 0u : 1u);
        // The lists are emptied by hand, so that the next case counts its own entry and none left
        // from this one.
        loop->opaqueObjects.clear();
        loop->transparentObjects.clear();
    }
}

// A replacement picks each material's subshader by the material's value for its tag; the entry
// draws with the replacement and takes that subshader's queue, and a material without a match is
// left out. Without a tag every material draws the replacement's first subshader.
TEST_F(RenderLoopTest, AReplacementShaderChoosesTheSubshaderAndQueueOrLeavesTheObjectOut)
{
    const std::string pass = "Pass { Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLESv\" } } Program \"fp\" { "
                             "SubProgram \"gles gles3 \" { \"!!GLES\" } } } ";
    // The Opaque subshader names no queue while the Cutout one is Transparent. The cutout material
    // therefore moves to the transparent list, which shows that the queue comes from the
    // replacement and not from the material's own shader.
    Shader* replacement = MakeShader("Shader \"Test/Replace\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } " + pass +
                                     "} SubShader { Tags { \"RenderType\" = \"Cutout\" \"Queue\" = \"Transparent\" } " +
                                     pass + "} }");
    ASSERT_NE(replacement, nullptr);
    Material* cutout =
        MakeMaterial(MakeShader(MaterialTestShaderText("Test/Cut", "", "Tags { \"RenderType\" = \"Cutout\" }")));
    Material* plain = MakeMaterial(MakeShader(MaterialTestShaderText("Test/Plain", "")));
    AddVisible("cutout", {cutout->GetInstanceID()}, 5.0f);
    AddVisible("plain", {plain->GetInstanceID()}, 6.0f);
    struct Case
    {
        const char* tag;
        std::vector<const Material*> opaque, transparent;
        int subShader; // of every entry
    };
    const Case cases[] = {
        {"RenderType", {}, {cutout}, 1},
        {"", {cutout, plain}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SetTestCullReplacement(*cull, replacement, c.tag[0] != 0 ? ShaderTagMap::Intern(c.tag) : -1);
        loop->opaqueObjects.clear();
        loop->transparentObjects.clear();
        BuildRenderObjectLists(*loop, *cull);
        auto materials = [&](const RenderObjectList& list) {
            std::vector<const Material*> out;
            for (const RenderObjectEntry& e : list)
            {
                out.push_back(e.material);
                EXPECT_EQ(e.shader, replacement) << c.tag;
                // The mask takes the subshader index out of the word. An entry without a choice
                // has the whole mask set, so it could not pass for index 0 or 1 here.
                EXPECT_EQ(e.subShaderWord & kSubShaderNotChosen, c.subShader) << c.tag;
            }
            return out;
        };
        EXPECT_EQ(materials(loop->opaqueObjects), c.opaque) << c.tag;
        EXPECT_EQ(materials(loop->transparentObjects), c.transparent) << c.tag;
    }
    SetTestCullReplacement(*cull, nullptr, -1);
}

// The replacement pass draws every pass of each object's chosen subshader, one object at a time:
// by layering key first, then near to far; shadows-only renderers too, objects without a match
// not at all.
TEST_F(RenderLoopTest, TheReplacementPassDrawsEveryPassInLayeringThenDepthOrder)
{
    const std::string pass = "Pass { Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLESv\" } } Program \"fp\" { "
                             "SubProgram \"gles gles3 \" { \"!!GLES\" } } } ";
    // The subshader has two passes, which is why an object appears twice in a row in the expected
    // log: both passes of one object are drawn before the next object starts.
    Shader* replacement =
        MakeShader("Shader \"Test/Replace\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } " + pass + pass + "} }");
    ASSERT_NE(replacement, nullptr);
    Material* opaque =
        MakeMaterial(MakeShader(MaterialTestShaderText("Test/Solid", "", "Tags { \"RenderType\" = \"Opaque\" }")));
    Material* glass =
        MakeMaterial(MakeShader(MaterialTestShaderText("Test/Glass", "", "Tags { \"RenderType\" = \"Transparent\" }")));
    AddVisible("far", {opaque->GetInstanceID()}, 9.0f);
    AddVisible("near", {opaque->GetInstanceID()}, 2.0f);
    AddVisible("glass", {glass->GetInstanceID()}, 1.0f);
    // The overlay is the nearest matching object, at depth 1, but its layering key is higher than
    // the default of the others, so it must be drawn last. By depth alone it would come first.
    AddVisible("overlay", {opaque->GetInstanceID()}, 1.0f).m_SortingKey = MakeSortingKey(1, 0);
    AddVisible("casterOnly", {opaque->GetInstanceID()}, 5.0f).SetCastShadows(3);
    Matrix4x4f view;
    view.MakeIdentity();
    RenderVisibleWithReplacement(TestVisibleRecords(*cull), TestVisibleRecordCount(*cull), replacement, "RenderType",
                                 view);
    // The default layer runs by depth 2, 5, 9, then the overlay's layer follows. The glass object
    // has a RenderType value that the replacement does not offer, so it is missing.
    const std::vector<std::string> expected = {"near:0",       "near:0", "casterOnly:0", "casterOnly:0", "far:0",
                                               "far:0",        "overlay:0", "overlay:0"};
    EXPECT_EQ(Draws(), expected);
    // Without a tag name every object draws the first subshader.
    drawLog.clear();
    RenderVisibleWithReplacement(TestVisibleRecords(*cull), TestVisibleRecordCount(*cull), replacement, "", view);
    EXPECT_EQ(std::count(drawLog.begin(), drawLog.end(), "glass:0"), 2);
    // Over the opaque list (which holds no shadows-only renderer) the order is the same.
    drawLog.clear();
    BuildRenderObjectLists(*loop, *cull);
    RenderEntriesWithReplacement(loop->opaqueObjects.data(), loop->opaqueObjects.size(), replacement, "RenderType",
                                 view);
    const std::vector<std::string> fromEntries = {"near:0", "near:0", "far:0", "far:0", "overlay:0", "overlay:0"};
    EXPECT_EQ(Draws(), fromEntries);
}

TEST_F(RenderLoopTest, TwoQueuesOneRendererGivesOneEntryInEachListWithSlotAndKeys)
{
    Material* opaque = MaterialWith("Opaque", "Geometry", {"Always"});
    Material* glass = MaterialWith("Glass", "Transparent", {"Always"});
    LoggingRenderer& r = AddVisible("r", {opaque->GetInstanceID(), glass->GetInstanceID()}, 4.0f);
    // The static index goes into the low half of the packed word and the dynamic one into the high
    // half: 3 and 0xFFFF give 0xFFFF0003.
    r.m_LightmapIndex = 3;
    r.m_LightmapIndexDynamic = 0xFFFF;
    BuildRenderObjectLists(*loop, *cull);
    ASSERT_EQ(loop->opaqueObjects.size(), 1u);
    ASSERT_EQ(loop->transparentObjects.size(), 1u);
    const RenderObjectEntry& a = loop->opaqueObjects[0];
    const RenderObjectEntry& b = loop->transparentObjects[0];
    EXPECT_EQ(a.material, opaque);
    EXPECT_EQ(a.queue, 2000);
    EXPECT_EQ(a.materialIndex, 0);
    EXPECT_EQ(b.material, glass);
    EXPECT_EQ(b.queue, 3000);
    EXPECT_EQ(b.materialIndex, 1);
    EXPECT_EQ(b.subsetIndex, 1);
    EXPECT_EQ(a.lightmapIndices, 0xFFFF0003u);
    EXPECT_EQ(a.subShaderWord, kSubShaderNotChosen);
    // Perspective sorting: minus the squared distance of the bounds centre; view depth is -z.
    EXPECT_FLOAT_EQ(a.sortDistance, -16.0f);
    EXPECT_FLOAT_EQ(a.viewDepth, 4.0f);
}

TEST_F(RenderLoopTest, ShadowsOnlyRenderersGiveNoEntriesAndEmptySlotsDrawTheDefaultMaterial)
{
    Material* opaque = MaterialWith("Opaque", "Geometry", {"Always"});
    // Two filled slots on a shadows-only renderer must still give no entry, while the second
    // renderer has one slot with material id 0, which has to resolve to the default material.
    LoggingRenderer& caster = AddVisible("caster", {opaque->GetInstanceID(), opaque->GetInstanceID()}, 2.0f);
    caster.SetCastShadows(3);
    AddVisible("empty", {0}, 2.0f);
    BuildRenderObjectLists(*loop, *cull);
    const size_t total = loop->opaqueObjects.size() + loop->transparentObjects.size();
    ASSERT_EQ(total, 1u) << "only the empty slot of the second renderer";
    // Takes the entry from whichever list holds it, so the test does not depend on the queue of
    // the default material.
    const RenderObjectEntry& entry = loop->opaqueObjects.size() == 1 ? loop->opaqueObjects[0] : loop->transparentObjects[0];
    EXPECT_EQ(entry.material, Material::DefaultMaterialInstance());
}

TEST_F(RenderLoopTest, OrthographicSortingUsesViewZ)
{
    Material* opaque = MaterialWith("Opaque", "Geometry", {"Always"});
    AddVisible("r", {opaque->GetInstanceID()}, 7.0f);
    loop->orthographicSorting = true;
    BuildRenderObjectLists(*loop, *cull);
    ASSERT_EQ(loop->opaqueObjects.size(), 1u);
    // Orthographic sorting uses the plain view depth: 7 gives -7, where the perspective rule would
    // give -49. The sign is the same in both modes, so a larger value means nearer.
    EXPECT_FLOAT_EQ(loop->opaqueObjects[0].sortDistance, -7.0f);
    EXPECT_FLOAT_EQ(loop->opaqueObjects[0].viewDepth, 7.0f);
}

TEST_F(RenderLoopTest, LightmapKeywordsFollowBothIndices)
{
    struct Case
    {
        uint16_t s, d;
        bool lightmapOn, dynamicOn;
    };
    // The two indices have different limits. For the static one, 0xFFFE and 0xFFFF both mean no
    // lightmap and 0xFFFD is the first that counts. For the dynamic one 0xFFFF alone means none,
    // so 0xFFFE turns the keyword on.
    const Case cases[] = {{0xFFFE, 0xFFFF, false, false}, {0xFFFF, 0xFFFF, false, false}, {0xFFFD, 0xFFFF, true, false},
                          {0, 2, true, true},             {0xFFFF, 0xFFFE, false, true}};
    ShaderKeywordSet& keywords = GetGlobalShaderState()->keywords;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << c.s << " " << c.d);
        SetupLightmaps(c.s, c.d);
        EXPECT_EQ(keywords.IsEnabled(ShaderKeywordMap::Create("LIGHTMAP_OFF")), !c.lightmapOn);
        EXPECT_EQ(keywords.IsEnabled(ShaderKeywordMap::Create("LIGHTMAP_ON")), c.lightmapOn);
        EXPECT_EQ(keywords.IsEnabled(ShaderKeywordMap::Create("DYNAMICLIGHTMAP_ON")), c.dynamicOn);
        EXPECT_EQ(keywords.IsEnabled(ShaderKeywordMap::Create("DYNAMICLIGHTMAP_OFF")), !c.dynamicOn);
        EXPECT_TRUE(keywords.IsEnabled(ShaderKeywordMap::Create("DIRLIGHTMAP_OFF")));
    }
}

// The directional keyword follows the settings' lightmaps mode for an object with a lightmap,
// unless the settings' second mode word is 2; an object with neither lightmap has it off.
TEST_F(RenderLoopTest, DirectionalLightmapKeywordFollowsBothModeWords)
{
    // Static, because the source is a lambda without captures and could not reach a local
    // variable. The loop below changes the object in place, and the source is reset at the end.
    static LightmapBindings s_Bindings;
    SetLightmapBindingsSource([]() -> const LightmapBindings* { return &s_Bindings; });
    struct Case
    {
        int mode, secondMode;
        uint16_t s;
        const char* expected;
    };
    // Mode 2 means separate, 1 combined and 0 off. A second mode of 1 changes nothing, a second
    // mode of 2 switches both directional modes off, and the last case has neither a static nor a
    // dynamic lightmap.
    const Case cases[] = {
        {2, 0, 0, "DIRLIGHTMAP_SEPARATE"}, {1, 0, 0, "DIRLIGHTMAP_COMBINED"}, {0, 0, 0, "DIRLIGHTMAP_OFF"},
        {2, 2, 0, "DIRLIGHTMAP_OFF"},      {1, 2, 0, "DIRLIGHTMAP_OFF"},      {2, 1, 0, "DIRLIGHTMAP_SEPARATE"},
        {2, 0, 0xFFFF, "DIRLIGHTMAP_OFF"},
    };
    ShaderKeywordSet& keywords = GetGlobalShaderState()->keywords;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.mode << " " << c.secondMode << " " << std::hex << c.s);
        s_Bindings.lightmapsMode = c.mode;
        s_Bindings.secondMode = c.secondMode;
        SetupLightmaps(c.s, 0xFFFF);
        // Checks the three keywords together, so a keyword left on from the previous case fails as
        // well as a missing one.
        for (const char* name : {"DIRLIGHTMAP_OFF", "DIRLIGHTMAP_SEPARATE", "DIRLIGHTMAP_COMBINED"})
            EXPECT_EQ(keywords.IsEnabled(ShaderKeywordMap::Create(name)), std::string(name) == c.expected) << name;
    }
    SetLightmapBindingsSource(nullptr);
}

// ---- the forward loop ----

TEST_F(RenderLoopTest, QueueCallbacksRunAtTheirQueueInTheirStageOnly)
{
    Material* opaque = MaterialWith("Opaque", "Geometry", {"Always"});
    Material* glass = MaterialWith("Glass", "Transparent", {"Always"});
    // With a queue of 2700 the object is past the opaque limit of 2500, so it belongs to the
    // transparent stage but still comes before the callback at 3000. That separates "start of the
    // stage" from "reaches its queue".
    Material* early = MaterialWith("Early", "Geometry+700", {"Always"}); // 2700: transparent, before 3000
    AddVisible("solid", {opaque->GetInstanceID()}, 3.0f);
    AddVisible("glass", {glass->GetInstanceID()}, 3.0f);
    AddVisible("early", {early->GetInstanceID()}, 3.0f);
    CountingRenderable at3000("3000", &drawLog), at2000("2000", &drawLog);
    CameraRegistry& registry = *CameraRegistry::Instance();
    registry.RegisterRenderable(&at3000, 3000);
    registry.RegisterRenderable(&at2000, 2000);

    DoRenderLoop(*loop, 1, *cull, nullptr, false);
    // The callbacks are local objects, so they must leave the registry before the function ends.
    registry.UnregisterRenderable(&at3000);
    registry.UnregisterRenderable(&at2000);
    // Each callback runs just before the first entry whose queue reaches its key.
    const std::vector<std::string> expected = {"callback:2000", "solid:0", "early:0", "callback:3000", "glass:0"};
    EXPECT_EQ(drawLog, expected);
}

TEST_F(RenderLoopTest, CallbacksBeyondEveryEntryRunAtTheEndAndAnEmptyListStillClears)
{
    CountingRenderable at3000("3000", &drawLog);
    CameraRegistry::Instance()->RegisterRenderable(&at3000, 3000);
    // Static, so that the lambda without captures can count in it. A static keeps its value
    // between runs, hence the reset before use.
    static int s_Clears;
    s_Clears = 0;
    GetRenderLoopCameraSteps().clear = [](Camera&) { ++s_Clears; };
    DoRenderLoop(*loop, 1, *cull, nullptr, false);
    CameraRegistry::Instance()->UnregisterRenderable(&at3000);
    EXPECT_EQ(drawLog, std::vector<std::string>{"callback:3000"});
    EXPECT_EQ(s_Clears, 1) << "the opaque stage clears once; the transparent one does not";
}

// Path 0 draws vertex-lit subshaders only; the deferred paths render forward.
TEST_F(RenderLoopTest, PathZeroRunsTheVertexLitLoopAndDeferredPathsRenderForward)
{
    Material* always = MaterialWith("Always", "Geometry", {"Always"});
    Material* forwardOnly = MaterialWith("ForwardOnly", "Geometry", {"ForwardBase"});
    Material* glass = MaterialWith("Glass", "Transparent", {"Vertex"});
    AddVisible("always", {always->GetInstanceID()}, 3.0f);
    AddVisible("forward", {forwardOnly->GetInstanceID()}, 300.0f); // behind the first: drawn after it
    AddVisible("glass", {glass->GetInstanceID()}, 5.0f);
    static int s_Clears;
    GetRenderLoopCameraSteps().clear = [](Camera&) { ++s_Clears; };
    struct Case
    {
        int path;
        std::vector<std::string> draws;
    };
    // Path 0 leaves out the ForwardBase object, which has no vertex-lit pass. The other paths draw
    // it, and they also draw the glass object, whose only pass is Vertex, through the fallback for
    // shaders without a forward pass.
    const Case cases[] = {
        {0, {"always:0", "glass:0"}},
        {1, {"always:0", "forward:0", "glass:0"}},
        {2, {"always:0", "forward:0", "glass:0"}},
        {3, {"always:0", "forward:0", "glass:0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        drawLog.clear();
        s_Clears = 0;
        DoRenderLoop(*loop, c.path, *cull, nullptr, false);
        EXPECT_EQ(drawLog, c.draws);
        EXPECT_EQ(s_Clears, 1) << "the opaque stage clears once";
    }
}

// What a deferred path leaves over is drawn forward as opaque objects; on path 3 the fog is off
// while they draw and back as it was afterwards, and an empty list leaves the fog alone.
TEST_F(RenderLoopTest, LeftoversDrawForwardWithFogOffOnlyOnTheDeferredShadingPath)
{
    Material* opaque = MaterialWith("Opaque", "Geometry", {"Always"});
    // Logs the fog switch at the moment of the draw, because the setting is back to its old value
    // once the call returns and could not be seen from outside.
    class FogNotingRenderer : public LoggingRenderer
    {
    public:
        using LoggingRenderer::LoggingRenderer;
        void Render(int, const ChannelBindingMask&) override
        {
            log->push_back(name + (GetRenderSettings().GetUseFog() ? ":fog" : ":clear"));
        }
    };
    // Built directly instead of through AddVisible, which can make only plain LoggingRenderers.
    // The fixture's vector still owns it.
    renderers.push_back(std::make_unique<FogNotingRenderer>("left", std::vector<InstanceID>{opaque->GetInstanceID()},
                                                            &drawLog));
    AddTestVisibleRenderer(*cull, renderers.back().get(), 3.0f);
    PrepareLitLists();
    ASSERT_EQ(loop->opaqueObjects.size(), 1u);
    struct Case
    {
        int path;
        bool fog;
        bool empty;
        std::vector<std::string> draws;
    };
    // On path 3 the draw sees no fog whether the setting was on or off, while path 2 leaves it on.
    // In each case the setting must afterwards equal what it was before, so the switch is saved
    // and put back rather than turned on.
    const Case cases[] = {
        {3, true, false, {"left:clear"}},
        {3, false, false, {"left:clear"}},
        {2, true, false, {"left:fog"}},
        {3, true, true, {}},
    };
    RenderSettings& settings = GetRenderSettings();
    const bool saved = settings.GetUseFog();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.path << " fog " << c.fog << " empty " << c.empty);
        settings.SetUseFog(c.fog);
        drawLog.clear();
        RenderObjectList leftovers;
        if (!c.empty)
            leftovers.push_back(loop->opaqueObjects[0]);
        RenderLeftovers(*loop, c.path, leftovers, nullptr, nullptr, false);
        EXPECT_EQ(drawLog, c.draws);
        EXPECT_EQ(settings.GetUseFog(), c.fog) << "restored";
    }
    settings.SetUseFog(saved);
}

TEST_F(RenderLoopTest, SmallHelpersReachTheDeviceAndTheQualityLevel)
{
    // The lightmap decode vectors go to the sheet under both names.
    Tintlore::PropertySheet& sheet = *GetGlobalShaderState()->sheet;
    SetLightmapDecodeParameters(sheet);
    // FindVector gives -1 for a name the sheet does not hold, so both names are checked before
    // their positions are used to read values.
    for (const char* name : {"olvex_Lightmap_HDR", "olvex_DynamicLightmap_HDR"})
        EXPECT_NE(sheet.FindVector(FastPropertyName::IndexOf(name)), -1) << name;
    float decode[4], realtime[4];
    // Copies 16 bytes, which is four floats. No lightmap settings are in place here, so the values
    // are compared with those of a default LightmapBindings.
    std::memcpy(decode, sheet.ValueAt(sheet.FindVector(FastPropertyName::IndexOf("olvex_Lightmap_HDR"))), 16);
    std::memcpy(realtime, sheet.ValueAt(sheet.FindVector(FastPropertyName::IndexOf("olvex_DynamicLightmap_HDR"))), 16);
    EXPECT_EQ(decode[0], LightmapBindings().decode.x);
    EXPECT_EQ(realtime[0], LightmapBindings().realtimeDecode.x);

    // Soft vegetation is the current quality level's switch; without quality settings it is off.
    if (QualitySettings* quality = QualitySettingsInstance())
    {
        // The level belongs to the shared quality settings, so its switch is saved and put back
        // after both values have been tried.
        QualitySetting& level = quality->Levels()[static_cast<size_t>(quality->GetCurrentIndex())];
        const bool saved = level.softVegetation;
        for (bool on : {true, false})
        {
            level.softVegetation = on;
            EXPECT_EQ(SoftVegetationEnabled(), on);
        }
        level.softVegetation = saved;
    }
    else
        EXPECT_FALSE(SoftVegetationEnabled());
}

TEST_F(RenderLoopTest, StaticBatchKeysAscendInTheVertexLitLoopAndDescendInTheForwardLoop)
{
    Material* solid = MaterialWith("Solid", "Geometry", {"Always"});
    // Both objects have the same material and depth, so the batch key alone decides. Path 0 must
    // give 5 before 9 and path 1 gives 9 before 5.
    AddVisible("key9", {solid->GetInstanceID()}, 3.0f).staticBatchKey = 9;
    AddVisible("key5", {solid->GetInstanceID()}, 3.0f).staticBatchKey = 5;
    DoRenderLoop(*loop, 0, *cull, nullptr, false);
    EXPECT_EQ(drawLog, (std::vector<std::string>{"key5:0", "key9:0"}));
    drawLog.clear();
    DoRenderLoop(*loop, 1, *cull, nullptr, false);
    EXPECT_EQ(drawLog, (std::vector<std::string>{"key9:0", "key5:0"}));
}

TEST_F(RenderLoopTest, VertexLitPassesFollowLightmappingAndMultiPassObjectsDrawOnePassAtATime)
{
    // Plain objects draw the Vertex pass, lightmapped ones (settings hold lightmap 0) the VertexLM pass.
    SetStaticLightmapQuery([](uint16_t index) { return index == 0; });
    Material* vertex = MaterialWith("VertexPair", "Geometry", {"Vertex", "VertexLM"});
    // Always + Vertex: two passes each, never batched across objects.
    Material* twoPass = MaterialWith("TwoPass", "Geometry", {"Always", "Vertex"});
    AddVisible("plain", {vertex->GetInstanceID()}, 2.0f, true);
    // Plain and mapped share a material and can be batched, yet they need different passes, so
    // they must show up as two single draws and not as one batch line.
    LoggingRenderer& mapped = AddVisible("mapped", {vertex->GetInstanceID()}, 2.0f, true);
    mapped.m_LightmapIndex = 0;
    mapped.m_LightmapTilingOffset = Vector4f(0.5f, 0.25f, 0.125f, 0.75f);
    AddVisible("twoA", {twoPass->GetInstanceID()}, 3.0f, true);
    AddVisible("twoB", {twoPass->GetInstanceID()}, 3.0f, true);
    BuildRenderObjectLists(*loop, *cull);
    const int before = CountCalls("CountSetPass");
    RunVertexLitLoop(*loop, loop->opaqueObjects, true, false);
    // Sorts a copy of the log, since this test checks what is drawn and how often, not in which
    // order.
    std::vector<std::string> sorted = drawLog;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"mapped:0", "plain:0", "twoA:0", "twoA:0", "twoB:0", "twoB:0"}))
        << "multi-pass objects are drawn one by one, never as a batch";
    // Six draws need four set-ups. The two-pass objects are drawn pass by pass, so one set-up
    // serves the same pass of twoA and twoB. Drawing object by object would need two set-ups for
    // each of them.
    EXPECT_EQ(CountCalls("CountSetPass") - before, 4) << "plain, mapped, and each of the two passes";
    for (const RenderObjectEntry& entry : loop->opaqueObjects)
        EXPECT_NE(entry.subShaderWord & kSubShaderNotChosen, kSubShaderNotChosen) << "the choice is written back";

    // The lightmap matrix of the last lightmapped draw carries its placement; a plain one the identity.
    int slot = -1;
    ASSERT_TRUE(IsBuiltinMatrix("olvex_LightmapMatrix", &slot));
    SetLightmapMatrix(mapped, m_Device, 0);
    // A reference into the device's values, so the asserts after the second SetLightmapMatrix call
    // read the new matrix without fetching it again.
    const Matrix4x4f& matrix = m_Device.GetBuiltinParamValues().Matrix(slot);
    // The tiling goes on the diagonal and the offset into the fourth column: (0.5, 0.25, 0.125,
    // 0.75) gives scales 0.5 and 0.25 and offsets 0.125 and 0.75.
    EXPECT_EQ((std::vector<float>{matrix.Get(0, 0), matrix.Get(1, 1), matrix.Get(0, 3), matrix.Get(1, 3)}),
              (std::vector<float>{0.5f, 0.25f, 0.125f, 0.75f}));
    SetLightmapMatrix(mapped, m_Device, 3); // statically batched: placement is in the mesh
    EXPECT_EQ(matrix.Get(0, 0), 1.0f);
    EXPECT_EQ(matrix.Get(0, 3), 0.0f);
}

// Without lightmap settings no index holds a lightmap: both loops draw a renderer whose stored
// lightmap index is 0 or 7 with the unlit vertex pass, as one without an index, rather than
// leaving it out for want of a lightmapped pass.
TEST_F(RenderLoopTest, WithoutLightmapSettingsBothLoopsDrawStoredLightmapIndicesUnlit)
{
    Material* vertex = MaterialWith("VertexOnly", "Geometry", {"Vertex"});
    AddVisible("none", {vertex->GetInstanceID()}, 2.0f);
    AddVisible("index0", {vertex->GetInstanceID()}, 3.0f).m_LightmapIndex = 0;
    AddVisible("index7", {vertex->GetInstanceID()}, 4.0f).m_LightmapIndex = 7;
    struct Case
    {
        const char* loop;
        int path;
        std::vector<std::string> draws;
    };
    const Case cases[] = {
        {"vertex-lit", 0, {"index0:0", "index7:0", "none:0"}},
        {"forward", 1, {"index0:0", "index7:0", "none:0"}},
    };
    for (const Case& c : cases)
    {
        drawLog.clear();
        DoRenderLoop(*loop, c.path, *cull, nullptr, false);
        std::vector<std::string> sorted = drawLog;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, c.draws) << c.loop;
    }
}

TEST_F(RenderLoopTest, VertexLitQueueCallbacksRunInTheirStageAndAnEmptyListStillRunsThem)
{
    Material* glass = MaterialWith("Glass", "Transparent", {"Always"});
    CountingRenderable at2000("2000", &drawLog), at3000("3000", &drawLog), at4000("4000", &drawLog);
    CameraRegistry& registry = *CameraRegistry::Instance();
    registry.RegisterRenderable(&at2000, 2000);
    registry.RegisterRenderable(&at3000, 3000);
    registry.RegisterRenderable(&at4000, 4000);
    AddVisible("glass", {glass->GetInstanceID()}, 3.0f);
    DoRenderLoop(*loop, 0, *cull, nullptr, false);
    registry.UnregisterRenderable(&at2000);
    registry.UnregisterRenderable(&at3000);
    registry.UnregisterRenderable(&at4000);
    // The opaque list is empty here, but its stage still runs the callback at 2000. In the
    // transparent stage 3000 runs before the object of the same queue, and 4000, which no entry
    // reaches, runs at the end.
    EXPECT_EQ(drawLog, (std::vector<std::string>{"callback:2000", "callback:3000", "glass:0", "callback:4000"}));
}

// Without lights or a skybox material every object is lit by the default ambient: the sky colour
// as a flat term, written as the ambient built-ins and as the forward base pass's SH.
TEST_F(RenderLoopTest, ObjectsWithoutLightsGetTheDefaultAmbient)
{
    Material* lit = MaterialWith("Lit", "Geometry", {"ForwardBase"});
    AddVisible("lit", {lit->GetInstanceID()}, 2.0f);
    BuiltinParamValues& values = m_Device.GetBuiltinParamValues();
    auto vec = [&](const char* name) {
        const BuiltinVector v = values.Vector(BuiltinVectorSlot(name));
        return std::vector<float>{v.x, v.y, v.z, v.w};
    };
    for (int path : {0, 1})
    {
        SCOPED_TRACE(path);
        // Fills the values with 9 before each path, so that numbers written by the first loop
        // cannot make the second one pass.
        for (const char* name : {"olvex_AmbientSky", "olvex_AmbientEquator", "olvex_AmbientGround", "glstate_lightmodel_ambient"})
            values.Vector(BuiltinVectorSlot(name)) = BuiltinVector{9, 9, 9, 9};
        DoRenderLoop(*loop, path, *cull, nullptr, false);
        EXPECT_EQ(vec("olvex_AmbientSky"), (std::vector<float>{0.212f, 0.227f, 0.259f, 1.0f}));
        EXPECT_EQ(vec("olvex_AmbientEquator"), (std::vector<float>{0.114f, 0.125f, 0.133f, 1.0f}));
        EXPECT_EQ(vec("olvex_AmbientGround"), (std::vector<float>{0.047f, 0.043f, 0.035f, 1.0f}));
        // The fixed-function ambient is half of the sky colour, alpha included: 0.212 / 2 = 0.106,
        // 0.227 / 2 = 0.1135, 0.259 / 2 = 0.1295 and 1 / 2 = 0.5.
        EXPECT_EQ(vec("glstate_lightmodel_ambient"), (std::vector<float>{0.106f, 0.1135f, 0.1295f, 0.5f}));
    }
    // The constant SH term of each channel is the sky colour; no directional lobes. (The
    // transparent stage starts from zeros again, so the opaque stage is run alone.)
    loop->Prepare(false, false);
    BuildRenderObjectLists(*loop, *cull);
    RunForwardLoop(*loop, loop->opaqueObjects, true, false, false);
    EXPECT_FLOAT_EQ(vec("olvex_SHAr")[3], 0.212f);
    EXPECT_FLOAT_EQ(vec("olvex_SHAb")[3], 0.259f);
    EXPECT_EQ(vec("olvex_SHAg")[0], 0.0f);
}

// The camera's depth texture draws each opaque slot's shadow-caster pass, never transparent
// materials or shadows-only renderers, with one pass set-up per material.
TEST_F(RenderLoopTest, TheDepthPassDrawsOpaqueCastersWithTheirShadowCasterPass)
{
    Material* solid = MaterialWith("SolidCaster", "Geometry", {"Always", "ShadowCaster"});
    Material* glass = MaterialWith("GlassCaster", "Transparent", {"Always", "ShadowCaster"});
    Material* plain = MaterialWith("NoCaster", "Geometry", {"Always"});
    AddVisible("near", {solid->GetInstanceID()}, 2.0f);
    AddVisible("far", {solid->GetInstanceID()}, 300.0f);
    AddVisible("glass", {glass->GetInstanceID()}, 2.0f);
    AddVisible("plain", {plain->GetInstanceID()}, 2.0f);
    AddVisible("shadowsOnly", {solid->GetInstanceID()}, 2.0f).SetCastShadows(3);
    // The first slot is transparent and the second opaque, so this renderer must give one record,
    // for slot 1. That shows that the choice is made per slot and not per renderer.
    AddVisible("twoSlots", {glass->GetInstanceID(), solid->GetInstanceID()}, 4.0f);
    std::vector<ScenePassRecord> records;
    Matrix4x4f view;
    view.MakeIdentity();
    BuildVisibleDepthRecords(TestVisibleRecords(*cull), TestVisibleRecordCount(*cull), view, ReplacementShader{},
                             records);
    const int before = CountCalls("CountSetPass");
    RenderDepthRecords(records, false, view);
    EXPECT_EQ(drawLog, (std::vector<std::string>{"near:0", "twoSlots:1", "far:0"})) << "front to back";
    // The three draws share one material, so the pass is set up once even though the objects lie
    // at different depths.
    EXPECT_EQ(CountCalls("CountSetPass") - before, 1);
}

TEST(CameraDepthTextures, DeferredPathsProvideTheirOwnTextures)
{
    struct Case
    {
        int mode, path;
        bool samplesDeferredDepth;
        int made;
    };
    // On paths 0 and 1 the camera's mode comes back unchanged. On paths 2 and 3 the answer depends
    // on whether the deferred depth can be sampled: if not, a depth texture is made even for a
    // camera that asked for nothing, and a request for depth and normals shrinks to depth alone.
    const Case cases[] = {
        {0, 1, false, 0},
        {1, 1, false, 1},
        {3, 0, false, 3},
        {0, 3, false, kDepthTextureDepth},          // the deferred depth buffer cannot be sampled
        {1, 2, true, 0},                           // it can: no separate depth texture
        {2, 3, true, 0},                           // deferred paths provide depth and normals
        {3, 2, false, kDepthTextureDepth},
    };
    for (const Case& c : cases)
    {
        DepthTextureQuery query;
        query.cameraMode = c.mode;
        query.renderingPath = c.path;
        query.deviceSamplesDeferredDepth = c.samplesDeferredDepth;
        EXPECT_EQ(CameraDepthTextureMode(query), c.made) << c.mode << " path " << c.path;
    }
}

TEST_F(RenderLoopTest, PassesFollowLightModesAndAdditivePassesNeedPixelLights)
{
    // Forward base then additive: without lights only the base pass draws.
    Material* lit = MaterialWith("Lit", "Geometry", {"ForwardBase", "ForwardAdd"});
    // No forward pass: the vertex-lit fallback picks the pass by lightmapping.
    Material* vertex = MaterialWith("VertexOnly", "Geometry", {"Vertex", "VertexLM"});
    AddVisible("lit", {lit->GetInstanceID()}, 2.0f);
    AddVisible("plain", {vertex->GetInstanceID()}, 4.0f);
    LoggingRenderer& mapped = AddVisible("mapped", {vertex->GetInstanceID()}, 6.0f);
    mapped.m_LightmapIndex = 0;
    BuildRenderObjectLists(*loop, *cull);
    const int before = CountCalls("CountSetPass");
    RunForwardLoop(*loop, loop->opaqueObjects, true, false, false);
    std::vector<std::string> sorted = drawLog;
    std::sort(sorted.begin(), sorted.end());
    // The lit object appears once: its ForwardAdd pass is refused while there are no pixel lights,
    // and only ForwardBase is left.
    EXPECT_EQ(sorted, (std::vector<std::string>{"lit:0", "mapped:0", "plain:0"}));
    EXPECT_EQ(CountCalls("CountSetPass") - before, 3) << "one pass each";
    for (const RenderObjectEntry& entry : loop->opaqueObjects)
        EXPECT_EQ(entry.subShaderWord & kSubShaderNotChosen, 0) << "the choice is written back";
}

// The lighting area's light set-up as a test double: every object gets the three lights of the
// output as pixel lights, the last one fading to a quarter.
std::vector<std::string> g_LightSetup;
// Writes what the loop reads back: the block first, then one ActiveLight pointer per pixel light,
// with nothing in between. The pointers refer to the cull output's own lights, so that array needs
// at least three entries and has to outlive the draw. The candidates are logged by count but not
// used to choose lights.
void ThreePixelLights(LightBlockBuffer& buffer, const ObjectLightHit*, int count, const ActiveLights& lights,
                      const VisibleRendererRecord&, bool, const ForwardLightSettings&)
{
    g_LightSetup.push_back("candidates:" + std::to_string(count));
    ForwardLightBlock block{};
    block.pixelLightCount = 3;
    block.lastPixelLightFade = 0.25f;
    block.lastVertexLightFade = 1.0f;
    buffer.Append(&block, sizeof(block));
    for (int i = 0; i < 3; ++i)
    {
        const ActiveLight* light = &lights.lights[i];
        buffer.Append(&light, sizeof(light));
    }
}
// std::to_string prints a float with six decimals, which is why the expected lines end in
// "1.000000" and "0.250000".
void RecordAddLight(const ActiveLight& light, float scale)
{
    g_LightSetup.push_back("add:" + std::to_string(light.lightIndex) + ":" + std::to_string(scale));
}
void RecordBaseLights(const ForwardLightBlock& block)
{
    g_LightSetup.push_back("base:" + std::to_string(block.pixelLightCount));
}

// An additive pass draws once per pixel light, each set up with scale 1 but the last, which gets
// the block's fade; only non-directional lights are scissored to their screen rectangles.
TEST_F(RenderLoopTest, AdditivePassesDrawOncePerPixelLightAndOnlyTheLastFades)
{
    Material* lit = MaterialWith("Lit", "Geometry", {"ForwardBase", "ForwardAdd"});
    AddVisible("lit", {lit->GetInstanceID()}, 2.0f);
    std::vector<ActiveLight> lights(3, ActiveLight{});
    for (int i = 0; i < 3; ++i)
    {
        lights[i].lightIndex = i;
        // The middle light is directional and the outer two are point lights. With two scissored
        // lights out of three, the scissor count shows that the type decides and not the position
        // in the list.
        lights[i].type = i == 1 ? kLightDirectional : kLightPoint;
        lights[i].screenRect = Rectf{0.25f, 0.5f, 0.5f, 0.25f};
    }
    // The object gets two candidates, lights 0 and 2, while the hook hands out three. The log must
    // therefore say "candidates:2" and yet list three additive set-ups.
    SetTestObjectLights(*cull, lights, {{ObjectLightHit{0, 2.0f}, ObjectLightHit{2, 1.0f}}});
    LightingHooks& hooks = GetLightingHooks();
    hooks.buildForwardLightSet = &ThreePixelLights;
    hooks.setupForwardAddLight = &RecordAddLight;
    hooks.setupForwardBaseLights = &RecordBaseLights;
    g_LightSetup.clear();
    PrepareLitLists();
    // Other steps may have set scissors already, so the test counts the difference made by this
    // loop.
    const size_t scissorsBefore = m_Device.CountOf("ApplyScissorRect");
    RunForwardLoop(*loop, loop->opaqueObjects, true, false, false);
    loop->cullOutput = nullptr;
    EXPECT_EQ(drawLog, (std::vector<std::string>{"lit:0", "lit:0", "lit:0", "lit:0"})) << "the base pass and three";
    // The fade of 0.25 belongs to the last pixel light alone. If it went to each light, the lines
    // for 0 and 1 would end in 0.250000 as well.
    EXPECT_EQ(g_LightSetup, (std::vector<std::string>{"candidates:2", "base:3", "add:0:1.000000", "add:1:1.000000",
                                                      "add:2:0.250000"}));
    EXPECT_EQ(m_Device.CountOf("ApplyScissorRect") - scissorsBefore, 2u) << "the directional light is not scissored";
}

// The vertex-lit loop as the lighting area's stand-in sees it: each object's list is stored from
// its candidates and handed to the vertex-light set-up before its pass; objects whose lists differ
// are set up apart.
void StoreFirstEight(LightBlockBuffer& buffer, const ActiveLights& lights, const ObjectLightHit* candidates, int count)
{
    // This list starts with a 32-bit count followed by that many light pointers, a different
    // layout from the forward block. The count is capped at eight, so ten candidates leave the
    // last two out.
    const int32_t n = std::min(count, 8);
    buffer.Append(&n, sizeof(n));
    for (int i = 0; i < n; ++i)
    {
        const ActiveLight* light = &lights.lights[candidates[i].lightIndex];
        buffer.Append(&light, sizeof(light));
    }
}
void RecordVertexLights(int count, const ActiveLight* const* lights)
{
    // Logs the number of lights and the index of the last one, or -1 for an empty list, where
    // lights[count - 1] would read before the array.
    g_LightSetup.push_back("vertex:" + std::to_string(count) + ":" +
                           std::to_string(count > 0 ? lights[count - 1]->lightIndex : -1));
}

TEST_F(RenderLoopTest, TheVertexLitLoopSetsEachObjectsLightsUpBeforeItsPass)
{
    Material* vertex = MaterialWith("VertexOnly", "Geometry", {"Vertex"});
    AddVisible("near", {vertex->GetInstanceID()}, 2.0f);
    AddVisible("far", {vertex->GetInstanceID()}, 4.0f);
    std::vector<ActiveLight> lights(10, ActiveLight{});
    std::vector<ObjectLightHit> ten, two;
    for (int i = 0; i < 10; ++i)
    {
        lights[i].lightIndex = i;
        // The candidates are listed from strongest to weakest. The cap keeps lights 0 to 7, so the
        // near object logs "vertex:8:7", and the far one, with lights 3 and 5, logs "vertex:2:5".
        ten.push_back(ObjectLightHit{i, 10.0f - float(i)});
    }
    two = {ObjectLightHit{3, 2.0f}, ObjectLightHit{5, 1.0f}};
    // The lists go by the order of AddVisible: ten for near, two for far.
    SetTestObjectLights(*cull, lights, {ten, two});
    LightingHooks& hooks = GetLightingHooks();
    hooks.storeVertexLitLightList = &StoreFirstEight;
    hooks.setupVertexLightArrays = &RecordVertexLights;
    g_LightSetup.clear();
    PrepareLitLists();
    RunVertexLitLoop(*loop, loop->opaqueObjects, true, false);
    loop->cullOutput = nullptr;
    EXPECT_EQ(g_LightSetup, (std::vector<std::string>{"vertex:8:7", "vertex:2:5"})) << "near first, eight of ten";
    EXPECT_EQ(Draws(), (std::vector<std::string>{"near:0", "far:0"}));
}

TEST_F(RenderLoopTest, OpaqueDrawsNearFirstAndTransparentFarFirst)
{
    Material* solid = MaterialWith("Solid", "Geometry", {"Always"});
    Material* glass = MaterialWith("Glass", "Transparent", {"Always"});
    // Distances far apart enough to fall into different coarse buckets.
    AddVisible("solidFar", {solid->GetInstanceID()}, 300.0f);
    AddVisible("solidNear", {solid->GetInstanceID()}, 2.0f);
    AddVisible("glassNear", {glass->GetInstanceID()}, 2.0f);
    AddVisible("glassFar", {glass->GetInstanceID()}, 300.0f);
    DoRenderLoop(*loop, 1, *cull, nullptr, false);
    // Transparent surfaces blend over what is already in the target, so the farther one has to be
    // drawn first. Opaque ones go the other way round, since a near surface can hide the pixels of
    // those behind it.
    EXPECT_EQ(drawLog, (std::vector<std::string>{"solidNear:0", "solidFar:0", "glassFar:0", "glassNear:0"}));
}

// The camera's opaque sort mode: 0 (this device removes no hidden surfaces) and 1 sort by distance
// before materials; any other mode lets the materials decide.
TEST_F(RenderLoopTest, OpaqueSortModeDecidesWhetherDistanceComesBeforeMaterials)
{
    Material* first = MaterialWith("First", "Geometry", {"Always"});
    Material* second = MaterialWith("Second", "Geometry", {"Always"});
    // Without distance the state keys put the second material first: it must then draw first
    // although it is farther.
    AddVisible("firstNear", {first->GetInstanceID()}, 2.0f);
    AddVisible("secondFar", {second->GetInstanceID()}, 300.0f);
    struct Case
    {
        int mode;
        std::vector<std::string> order;
    };
    // The order turns over with mode 2 alone. The objects and materials stay the same from case to
    // case, so the difference comes from leaving distance out of the comparison.
    const Case cases[] = {
        {0, {"firstNear:0", "secondFar:0"}},
        {1, {"firstNear:0", "secondFar:0"}},
        {2, {"secondFar:0", "firstNear:0"}},
    };
    for (const Case& c : cases)
    {
        camera->SetOpaqueSortMode(c.mode);
        drawLog.clear();
        DoRenderLoop(*loop, 1, *cull, nullptr, false);
        EXPECT_EQ(drawLog, c.order) << c.mode;
    }
    camera->SetOpaqueSortMode(0);
}

TEST_F(RenderLoopTest, EqualStatesSetThePassUpOnce)
{
    Material* solid = MaterialWith("Solid", "Geometry", {"Always"});
    Material* other = MaterialWith("Other", "Geometry", {"Always"});
    for (int i = 0; i < 4; ++i)
        AddVisible("s" + std::to_string(i), {solid->GetInstanceID()}, 2.0f + static_cast<float>(i));
    // This object lies at the same depth as the first of the four others, whose depths run from 2
    // to 5. The draws must still be grouped by material, otherwise the pass would be set up more
    // than twice.
    AddVisible("o", {other->GetInstanceID()}, 2.0f);
    const int before = CountCalls("CountSetPass");
    DoRenderLoop(*loop, 1, *cull, nullptr, false);
    EXPECT_EQ(drawLog.size(), 5u);
    EXPECT_EQ(CountCalls("CountSetPass") - before, 2) << "one per material, not per object";
}

// ---- pass orders and the sort ----

namespace
{
// Makes matching entry and pass lists for the sort tests, where pass i refers to entry i. The pass
// order reads its keys from the entries, so the entries must stay alive and in place while a sort
// runs.
struct SortFixture
{
    std::vector<RenderObjectEntry> entries;
    std::vector<PassEntry> passes;

    // Entries with few distinct keys, so ties reach the later comparisons.
    explicit SortFixture(int count, uint32_t seed)
    {
        // The standard fixes the output of mt19937 for a given seed, so the same count and seed
        // describe the same list on each run, and a failure can be repeated.
        std::mt19937 random(seed);
        entries.resize(count);
        for (int i = 0; i < count; ++i)
        {
            RenderObjectEntry& e = entries[i];
            e = RenderObjectEntry{};
            e.queue = static_cast<int16_t>(2000 + random() % 3);
            e.layeringKey = 0x80008000u + random() % 2;
            e.sortDistance = -static_cast<float>(random() % 50);
            e.lightmapIndices = random() % 2 ? 0xFFFFFFFFu : 0xFFFF0001u;
            e.staticBatchKey = static_cast<int32_t>(random() % 3);
            e.materialIndex = static_cast<uint16_t>(random() % 2);
            passes.push_back(PassEntry{nullptr, i, (random() % 2 ? kPassWordFirstPass : 0u) | static_cast<uint32_t>(random() % 2)});
        }
    }
};
} // namespace

TEST(PassOrderTest, OpaqueAndTransparentOrdersDecideByTheirOwnKeys)
{
    RenderObjectEntry near{}, far{};
    near.queue = far.queue = 2000;
    near.layeringKey = far.layeringKey = 0x80008000u;
    near.sortDistance = -1.0f;   // close to the camera
    far.sortDistance = -400.0f;  // another coarse bucket
    const RenderObjectEntry entries[] = {near, far};
    const PassEntry a{nullptr, 0, kPassWordFirstPass}, b{nullptr, 1, kPassWordFirstPass};
    // The context carries the entries and the switch for coarse distance buckets. The same pair is
    // compared under both settings.
    const PassSortContext distance{entries, true}, noDistance{entries, false};
    EXPECT_TRUE(OpaquePassLess(distance, a, b)) << "nearer bucket first";
    EXPECT_FALSE(OpaquePassLess(distance, b, a));
    EXPECT_TRUE(OpaquePassLess(noDistance, a, b)) << "without buckets the finer distance still puts near first";
    EXPECT_TRUE(TransparentPassLess(distance, b, a)) << "transparent: farther first";

    // A first pass goes before a later one in the opaque order before distance is considered.
    const PassEntry second{nullptr, 0, 0}, firstFar{nullptr, 1, kPassWordFirstPass};
    // The far object's first pass beats the near object's later pass, so the first-pass flag ranks
    // above the distance bucket.
    EXPECT_TRUE(OpaquePassLess(distance, firstFar, second));
    // The queue decides before anything but the layering key.
    RenderObjectEntry late = near;
    late.queue = 2001;
    const RenderObjectEntry twoQueues[] = {late, far};
    // Entry 1 is farther and not a first pass, but its queue is 2000 against 2001, and it must
    // still win. Queue therefore ranks above both of the other keys.
    EXPECT_TRUE(OpaquePassLess(PassSortContext{twoQueues, true}, PassEntry{nullptr, 1, 0}, PassEntry{nullptr, 0, kPassWordFirstPass}));
    // Static batch keys descend in both orders.
    RenderObjectEntry key5 = near, key9 = near;
    key5.staticBatchKey = 5;
    key9.staticBatchKey = 9;
    const RenderObjectEntry keys[] = {key5, key9};
    EXPECT_TRUE(OpaquePassLess(PassSortContext{keys, true}, PassEntry{nullptr, 1, kPassWordFirstPass},
                               PassEntry{nullptr, 0, kPassWordFirstPass}));
}

TEST(PassSortTest, JobLimitGrowsWithTheLog)
{
    // The limit is the whole part of the base-2 logarithm minus 5, held between 0 and 4. For
    // example, 64 gives 6 - 5 = 1, 511 gives 8 - 5 = 3, 512 gives 9 - 5 = 4, and 100000 would give
    // 11 but stays at 4.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {63, 0}, {64, 1}, {127, 1}, {128, 2}, {511, 3}, {512, 4}, {100000, 4}};
    for (auto [count, limit] : cases)
        EXPECT_EQ(ParallelSortJobLimit(count), limit) << count;
}

TEST(PassSortTest, ResultsMatchAPlainSortWithAnyWorkerCount)
{
    // The scheduler is shared by the whole process. The test takes it down to choose its own
    // worker count and brings it back at the end only if there was one before.
    const bool hadScheduler = HasJobScheduler();
    if (hadScheduler)
        DestroyJobScheduler();
    for (int count : {5, 63, 64, 200, 512, 3000})
        for (bool opaque : {true, false})
        {
            SCOPED_TRACE(::testing::Message() << count << (opaque ? " opaque" : " transparent"));
            SortFixture fixture(count, 1234u + count);
            const PassSortContext context{fixture.entries.data(), true};
            // std::sort does not keep equal elements in order, so a match position by position
            // works only if the comparison settles every tie between two passes. A change that
            // lets two different passes compare equal could break this test without any fault in
            // the parallel sort.
            std::vector<PassEntry> expected = fixture.passes;
            std::sort(expected.begin(), expected.end(), [&](const PassEntry& a, const PassEntry& b) {
                return opaque ? OpaquePassLess(context, a, b) : TransparentPassLess(context, a, b);
            });
            // Zero workers covers a scheduler without threads of its own, and eight covers real
            // sharing. Both must give the same order.
            for (int workers : {0, 8})
            {
                CreateJobSchedulerWithWorkers(workers);
                std::vector<PassEntry> passes = fixture.passes;
                PassSortHandle handle = ParallelPassSort(passes.data(), count, context, opaque);
                // The jobs sort the caller's array in place, so the wait has to come before the
                // scheduler is destroyed and before the results are read.
                handle.Wait();
                DestroyJobScheduler();
                EXPECT_LE(handle.jobsStarted, ParallelSortJobLimit(count)) << workers;
                if (count < 64)
                {
                    EXPECT_EQ(handle.jobsStarted, 0);
                }
                ASSERT_EQ(passes.size(), expected.size());
                for (size_t i = 0; i < passes.size(); ++i)
                    ASSERT_EQ(passes[i].entryIndex, expected[i].entryIndex) << workers << " workers, position " << i;
            }
        }
    if (hadScheduler)
        CreateJobScheduler();
}

TEST(PassSortTest, LongListsHandRangesToJobs)
{
    const bool hadScheduler = HasJobScheduler();
    if (hadScheduler)
        DestroyJobScheduler();
    CreateJobSchedulerWithWorkers(8);
    // 4096 is 2 to the 12th, well above the point where the job limit reaches its cap of 4. The
    // test above also accepts a sort that starts no jobs at all, so this one asks for at least
    // one.
    SortFixture fixture(4096, 77u);
    PassSortHandle handle = ParallelPassSort(fixture.passes.data(), 4096, PassSortContext{fixture.entries.data(), true}, true);
    handle.Wait();
    DestroyJobScheduler();
    EXPECT_GT(handle.jobsStarted, 0);
    EXPECT_LE(handle.jobsStarted, 4);
    if (hadScheduler)
        CreateJobScheduler();
}

TEST(ForwardPassFilterTest, LightModesAcceptedPerCase)
{
    using namespace Tintlore;
    struct Case
    {
        int required, kind;
        bool lightmapped, rgbm, fallback, pixelLights, accepted;
    };
    // Without the fallback, Always and ForwardBase pass, and ForwardAdd passes when there are
    // pixel lights. In the fallback the lightmap decides: Vertex without one, VertexLM with one,
    // and VertexLMRGBM when the rgbm flag is set as well. The fallback refuses ForwardBase, so the
    // two sets of passes do not mix.
    const Case cases[] = {
        {0, kLightModeAlways, false, false, false, false, true},
        {0, kLightModeForwardBase, false, false, false, false, true},
        {0, kLightModeForwardAdd, false, false, false, false, false},
        {0, kLightModeForwardAdd, false, false, false, true, true},
        {1, kLightModeForwardBase, false, false, false, false, false}, // soft vegetation required, off
        {0, kLightModeVertex, false, false, false, false, false},      // not a forward pass
        {0, kLightModeVertex, false, false, true, false, true},
        {0, kLightModeVertex, true, false, true, false, false},
        {0, kLightModeVertexLM, true, false, true, false, true},
        {0, kLightModeVertexLM, true, true, true, false, false},
        {0, kLightModeVertexLMRGBM, true, true, true, false, true},
        {0, kLightModeForwardBase, false, false, true, false, false},
        {0, kLightModeShadowCaster, false, false, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForwardPassAccepted(0, c.required, c.kind, c.lightmapped, c.rgbm, c.fallback, c.pixelLights), c.accepted)
            << LightModeName(c.kind) << " lm " << c.lightmapped << " rgbm " << c.rgbm << " fb " << c.fallback;
}

// ---- the batcher ----

class BatcherTest : public RenderLoopTest
{
protected:
    // Records live until the test ends.
    const VisibleRendererRecord& Record(LoggingRenderer& renderer)
    {
        // Each record is a separate heap object with its own deleter, so references handed out
        // earlier stay valid when the vector grows. That matters because the batcher keeps draws
        // pending until a flush.
        records.emplace_back(NewTestRecord(&renderer), &DeleteTestRecord);
        return *records.back();
    }
    std::vector<std::unique_ptr<VisibleRendererRecord, void (*)(VisibleRendererRecord*)>> records;
    // Sets the channel mask and leaves the rest zero. In these tests a mask of 1 has the position
    // channel and a mask of 2 does not.
    ChannelBindingMask Binding(uint32_t channels)
    {
        ChannelBindingMask binding{};
        binding.channelMask = channels;
        return binding;
    }
};

TEST_F(BatcherTest, ConsecutiveBatchableDrawsBecomeOneDrawSeveralAtFlush)
{
    LoggingRenderer a("a", {}, &drawLog, true), b("b", {}, &drawLog, true), c("c", {}, &drawLog, true);
    LoggingRenderer lone("lone", {}, &drawLog, false);
    // The first two bindings have equal contents but different addresses. The test expects a flush
    // when the draw changes from one to the other, so the batcher tells bindings apart by address
    // and not by value.
    const ChannelBindingMask binding = Binding(1), other = Binding(1), noPosition = Binding(2);
    const VisibleRendererRecord &ra = Record(a), &rb = Record(b), &rc = Record(c), &rl = Record(lone);
    DrawCallBatcher batcher;
    batcher.Add(&a, ra, 0, &binding);
    batcher.Add(&b, rb, 0, &binding);
    EXPECT_TRUE(drawLog.empty()) << "nothing is drawn before the flush";
    batcher.Flush();
    EXPECT_EQ(drawLog, std::vector<std::string>{"batch:a,b"});

    drawLog.clear();
    batcher.Add(&a, ra, 0, &binding);
    batcher.Add(&b, rb, 1, &other); // another binding flushes the lone pending draw with its own matrix
    batcher.Add(&c, rc, 2, &noPosition); // no position channel: not batchable, drawn at once
    batcher.Add(&lone, rl, 3, &binding);
    batcher.Flush();
    // None of the four can join a neighbour: b has another binding, c has no position channel and
    // lone is not batchable. A pending run of one is drawn as a plain draw and not as a batch of
    // one.
    EXPECT_EQ(drawLog, (std::vector<std::string>{"a:0", "b:1", "c:2", "lone:3"}));
    // Counted from the start of the test, so the earlier batch of two adds nothing: the four
    // single draws load one object matrix each.
    EXPECT_EQ(m_Device.CountOf("LoadObjectMatrixAndWinding"), 4u);
}

TEST_F(BatcherTest, UnbatchedDrawsLeavePendingDrawsPending)
{
    LoggingRenderer a("a", {}, &drawLog, true), b("b", {}, &drawLog, true), now("now", {}, &drawLog, true);
    const ChannelBindingMask binding = Binding(1);
    const VisibleRendererRecord &ra = Record(a), &rb = Record(b), &rn = Record(now);
    DrawCallBatcher batcher;
    batcher.Add(&a, ra, 0, &binding);
    batcher.Add(&b, rb, 0, &binding);
    // The renderer is batchable and has the same binding as the pending draws, yet it must be
    // drawn at once and must not flush them. Its line therefore comes before theirs.
    batcher.DrawUnbatched(&now, rn, 5, &binding);
    EXPECT_EQ(batcher.PendingCount(), 2);
    batcher.Flush();
    EXPECT_EQ(drawLog, (std::vector<std::string>{"now:5", "batch:a,b"}));
}

TEST(LodFadeTest, FadesCompareBySixteenthsAndSign)
{
    struct Case
    {
        float a, b;
        bool equal;
    };
    // Positive fades are compared by their whole number of sixteenths: 0.5 and 0.52 give 8 and
    // 8.32, both 8, while 0.57 gives 9.12, so 9. 0.9999 and 0.9376 both give 15. Zero is kept
    // apart from 0.01 although both lie in the first sixteenth, so an object without a fade does
    // not join one that has just begun to fade.
    const Case cases[] = {{0.5f, 0.52f, true},   {0.5f, 0.57f, false},       {-0.5f, -0.5000001f, true},
                          {-0.5f, -0.52f, false}, {0.0f, 0.0f, true},         {0.0f, 0.01f, false},
                          {0.5f, -0.5f, false},   {0.9999f, 0.9376f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(LodFadeEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
    ObjectDrawState x, y;
    x.lodFade = 0.5f;
    y.lodFade = 0.52f;
    EXPECT_TRUE(ObjectDrawStateEqual(x, y));
    y.lodFade = 0.57f;
    EXPECT_FALSE(ObjectDrawStateEqual(x, y));
}

TEST_F(BatcherTest, LightmapPlacementDefaultsAreRewrittenOnceAfterALightmappedRenderer)
{
    LoggingRenderer lit("lit", {}, &drawLog), plain("plain", {}, &drawLog), plain2("plain2", {}, &drawLog);
    lit.m_LightmapIndex = 2;
    lit.m_LightmapTilingOffset = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    const int slot = BuiltinVectorSlot("olvex_LightmapST");
    ASSERT_GE(slot, 0);
    // A reference into the device's values: read() sees what the state writes, and the test can
    // plant a marker there to notice a write that should not happen.
    BuiltinVector& value = m_Device.GetBuiltinParamValues().Vector(slot);
    auto read = [&] { return std::vector<float>{value.x, value.y, value.z, value.w}; };

    DrawCallBatcher batcher;
    LightmapScaleOffsetState state(batcher);
    // Creating the state already writes the defaults, scale 1 and offset 0, before any renderer
    // has been seen.
    EXPECT_EQ(read(), (std::vector<float>{1, 1, 0, 0}));
    state.Update(lit, 0);
    EXPECT_EQ(read(), (std::vector<float>{0.5f, 0.25f, 0.1f, 0.2f}));
    state.Update(plain, 0);
    EXPECT_EQ(read(), (std::vector<float>{1, 1, 0, 0}));
    value = BuiltinVector{7, 7, 7, 7}; // a second plain renderer must not write again
    state.Update(plain2, 0);
    EXPECT_EQ(read(), (std::vector<float>{7, 7, 7, 7}));
    // A statically batched lightmapped renderer carries its placement in its mesh: defaults.
    state.Update(lit, 42);
    EXPECT_EQ(read(), (std::vector<float>{7, 7, 7, 7})) << "defaults already in effect";
}

TEST_F(BatcherTest, ShVectorsAreWrittenFromTheCoefficientsOnlyWhenTheyChange)
{
    float c[kShCoefficientCount];
    for (int i = 0; i < kShCoefficientCount; ++i)
        c[i] = static_cast<float>(i + 1);
    DrawCallBatcher batcher;
    ShCoefficientState state(batcher);
    state.Set(c);
    auto vec = [&](const char* name) {
        const BuiltinVector v = m_Device.GetBuiltinParamValues().Vector(BuiltinVectorSlot(name));
        return std::vector<float>{v.x, v.y, v.z, v.w};
    };
    // The coefficients are numbered from 1, nine per colour: red 1 to 9, green 10 to 18, blue 19
    // to 27. The first vector takes the 4th, 2nd and 3rd of its colour, and in w the constant term
    // minus the 7th, here 1 - 7.
    EXPECT_EQ(vec("olvex_SHAr"), (std::vector<float>{4, 2, 3, 1 - 7}));
    // Takes the 5th to 8th coefficient of green, with the 7th tripled: 14, 15, 3 * 16, 17. The
    // tripled part is offset by the one taken off the constant term in the first vector.
    EXPECT_EQ(vec("olvex_SHBg"), (std::vector<float>{14, 15, 3 * 16, 17}));
    // Collects the ninth coefficient of each colour, 9, 18 and 27, with 1 in w.
    EXPECT_EQ(vec("olvex_SHC"), (std::vector<float>{9, 18, 27, 1}));
    m_Device.GetBuiltinParamValues().Vector(BuiltinVectorSlot("olvex_SHC")) = BuiltinVector{0, 0, 0, 0};
    state.Set(c);
    EXPECT_EQ(vec("olvex_SHC"), (std::vector<float>{0, 0, 0, 0})) << "same values: nothing written";
}

TEST_F(BatcherTest, LodFadeAndWindingBuiltins)
{
    ShaderKeywordSet keywords;
    const ShaderKeyword crossfade = ShaderKeywordMap::Create("LOD_FADE_CROSSFADE");
    const ShaderKeyword percentage = ShaderKeywordMap::Create("LOD_FADE_PERCENTAGE");
    // The sign of the fade picks the keyword: positive means crossfade, negative means percentage,
    // and zero switches both off. The keywords must exclude each other, so setting one has to
    // clear the other. The vector gets the size without the sign, 0.25 for -0.25.
    SetLodFadeState(m_Device, keywords, 0.5f);
    EXPECT_TRUE(keywords.IsEnabled(crossfade));
    SetLodFadeState(m_Device, keywords, -0.25f);
    EXPECT_TRUE(keywords.IsEnabled(percentage));
    EXPECT_FALSE(keywords.IsEnabled(crossfade));
    EXPECT_FLOAT_EQ(m_Device.GetBuiltinParamValues().Vector(kBuiltinVectorLODFade).x, 0.25f);
    SetLodFadeState(m_Device, keywords, 0.0f);
    EXPECT_FALSE(keywords.IsEnabled(percentage) || keywords.IsEnabled(crossfade));
    const int slot = BuiltinVectorSlot("olvex_WorldTransformParams");
    SetOddNegativeScaleSign(m_Device, true);
    // The sign sits in w: -1 when an odd number of axes is mirrored, 1 otherwise.
    EXPECT_EQ(m_Device.GetBuiltinParamValues().Vector(slot).w, -1.0f);
    SetOddNegativeScaleSign(m_Device, false);
    EXPECT_EQ(m_Device.GetBuiltinParamValues().Vector(slot).w, 1.0f);
}

// ---- shadows ----

namespace
{
// The lighting area's shadow hooks as test doubles: the receivers each culling was asked for, and
// maps that the pool could not make (the light then draws unshadowed).
struct ShadowHookLog
{
    int culls = 0;
    int renders = 0;
    MinMaxAABB receivers{};
};
// Global because the hooks are plain functions without access to the fixture. SetUp of the shadow
// tests resets it.
ShadowHookLog g_ShadowHooks;

class TestCasterCulling : public ThreadSharedObject
{
};

ThreadSharedObject* RecordCasterCulling(const CullOutput&, const ActiveLight&, const MinMaxAABB& receivers, Camera&)
{
    ++g_ShadowHooks.culls;
    g_ShadowHooks.receivers = receivers;
    // The object is built in labelled memory with placement new, and the test keeps no pointer to
    // it: from here on it belongs to the caller, which gives it up through the shared-object base.
    void* memory = LabelAllocEx(sizeof(TestCasterCulling), 16, kMemTempJobAlloc, 0, __FILE__, __LINE__);
    return new (memory) TestCasterCulling();
}
// Returning false reports that no map could be made. The loop must then go on without shadows and
// keep no record of this light.
bool NoShadowMap(ThreadSharedObject*, ShadowMapCacheRecord&)
{
    ++g_ShadowHooks.renders;
    return false;
}
// Every object's main light is the output's first light, with no pixel lights.
void FirstLightAsMainLight(LightBlockBuffer& buffer, const ObjectLightHit*, int, const ActiveLights& lights,
                           const VisibleRendererRecord&, bool, const ForwardLightSettings&)
{
    // The block starts zeroed, so the pixel light count is 0 and no light pointers have to follow
    // it in the buffer. Both fades are set to 1, so that no light is dimmed.
    ForwardLightBlock block{};
    block.mainLight = &lights.lights[0];
    block.lastPixelLightFade = block.lastVertexLightFade = 1.0f;
    buffer.Append(&block, sizeof(block));
}

struct ShadowMapDeviceScope
{
    // The whole set of gles capabilities is copied before the body changes two of them, so the
    // destructor can put everything back with one assignment.
    ShadowMapDeviceScope() : saved(GetGraphicsCaps().gles)
    {
        GetGraphicsCaps().gles.hasRenderTextures = GetGraphicsCaps().gles.hasDepthTextures = true;
    }
    ~ShadowMapDeviceScope() { GetGraphicsCaps().gles = saved; }
    GlesCaps saved;
};
} // namespace

class ForwardShadowTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        Material* lit = MaterialWith("Lit", "Geometry", {"ForwardBase"});
        AddVisible("near", {lit->GetInstanceID()}, 2.0f);
        AddVisible("far", {lit->GetInstanceID()}, 6.0f);
        AddVisible("unshadowed", {lit->GetInstanceID()}, 10.0f).m_ReceiveShadows = false;
        ActiveLight sun{};
        sun.type = kLightDirectional;
        sun.shadowType = 1;
        sun.shadowStrength = 1.0f;
        // This id is the key under which the light's map is looked up in the cache. The cached-map
        // test inserts its record under the same 77.
        sun.instanceID = 77;
        // The three empty lists stand for the three renderers. None has candidate lights, so the
        // sun reaches them only through the hook that names the first light as main light.
        SetTestObjectLights(*cull, {sun}, {{}, {}, {}});
        CullingParameters camera;
        camera.worldToCamera.MakeIdentity();
        camera.worldToClip.MakePerspective(60.0f, 1.0f, 0.3f, 1000.0f);
        cull->shadowInfo = CreateCameraShadowCullInfo(camera, cull->cullInput);
        LightingHooks& hooks = GetLightingHooks();
        hooks.buildForwardLightSet = &FirstLightAsMainLight;
        hooks.cullShadowCastersForLight = &RecordCasterCulling;
        hooks.renderShadowMap = &NoShadowMap;
        g_ShadowHooks = ShadowHookLog{};
        PrepareLitLists();
        loop->shadowMapCache = &cache;
    }
    void TearDown() override
    {
        // Both pointers lead to things that are about to go, the cull output and a member of this
        // class, so they are cleared before the base class destroys the loop.
        loop->cullOutput = nullptr;
        loop->shadowMapCache = nullptr;
        RenderLoopTest::TearDown();
    }
    ShadowMapDeviceScope deviceScope;
    ShadowMapCache cache;
};

// The main shadow light's casters are culled once, for the bounds of every object that receives
// its shadows; a map the pool could not make leaves the objects drawn unshadowed.
TEST_F(ForwardShadowTest, TheOpaquePassCullsTheMainLightsCastersForItsReceivers)
{
    RunForwardLoop(*loop, loop->opaqueObjects, true, false, false);
    EXPECT_EQ(g_ShadowHooks.culls, 1);
    EXPECT_EQ(g_ShadowHooks.renders, 1);
    const MinMaxAABB& r = g_ShadowHooks.receivers;
    // Objects have a half size of 1, so near at depth 2 and far at depth 6 span z from -7 to -1,
    // and the bounds are widened by 0.01 on each side. Had the object at depth 10 been counted,
    // the minimum would be about -11.
    EXPECT_NEAR(r.min.z, -7.01f, 1e-5f) << "from the far object";
    EXPECT_NEAR(r.max.z, -0.99f, 1e-5f) << "to the near one, not the one that receives none";
    EXPECT_NEAR(r.min.x, -1.01f, 1e-5f);
    EXPECT_NEAR(r.max.y, 1.01f, 1e-5f);
    EXPECT_TRUE(cache.Empty()) << "no map, nothing kept";
    EXPECT_EQ(drawLog.size(), 3u);
}

TEST_F(ForwardShadowTest, TheTransparentPassMakesNoShadows)
{
    // Runs the opaque list with the opaque flag off, so the missing shadows are the result of the
    // flag and not of an empty list.
    RunForwardLoop(*loop, loop->opaqueObjects, false, false, false);
    EXPECT_EQ(g_ShadowHooks.culls, 0);
    EXPECT_EQ(g_ShadowHooks.renders, 0);
}

// A light whose map the camera render already has takes it and its first matrix, and its casters
// are not culled again.
TEST_F(ForwardShadowTest, ACachedMapIsTakenWithoutCullingAgain)
{
    RenderTexture* map = NewEngineObject<RenderTexture>(4, kMemBaseObject);
    ASSERT_NE(map, nullptr);
    // Width and height differ, so swapped texel offsets would show in the asserts below.
    map->SetWidth(512);
    map->SetHeight(256);
    ShadowMapCacheRecord record;
    record.shadowTexture = map->GetInstanceID();
    // The first matrix is a scale by 2, 3, 4 and the second the identity, so reading 2 and 4 back
    // proves that the first one was used.
    record.worldToShadow[0].MakeScale(Vector3f(2, 3, 4));
    record.worldToShadow[1].MakeIdentity();
    cache.Insert(77, record);
    RunForwardLoop(*loop, loop->opaqueObjects, true, false, false);
    EXPECT_EQ(g_ShadowHooks.culls, 0);
    EXPECT_EQ(g_ShadowHooks.renders, 0);
    BuiltinParamValues& values = m_Device.GetBuiltinParamValues();
    const Matrix4x4f& worldToShadow = values.Matrix(BuiltinMatrixSlot("_World2Shadow"));
    EXPECT_EQ(worldToShadow.Get(0, 0), 2.0f);
    EXPECT_EQ(worldToShadow.Get(2, 2), 4.0f);
    const BuiltinVector offsets = values.Vector(BuiltinVectorSlot("_ShadowOffsets0"));
    // The first offset is minus half a texel in both directions: -0.5 / 512 in x and -0.5 / 256 in
    // y.
    EXPECT_FLOAT_EQ(offsets.x, -0.5f / 512.0f);
    EXPECT_FLOAT_EQ(offsets.y, -0.5f / 256.0f);
    EXPECT_EQ(offsets.z, 0.0f);
    DestroyObjectNow(map);
}

TEST_F(ForwardShadowTest, APointLightsParametersCarryItsPositionAndRange)
{
    ActiveLight point{};
    point.type = kLightPoint;
    point.position = Vector3f(1, 2, 3);
    point.range = 4.0f;
    point.shadowStrength = 0.75f;
    RenderTexture* map = NewEngineObject<RenderTexture>(4, kMemBaseObject);
    Matrix4x4f worldToShadow;
    worldToShadow.MakeIdentity();
    SetupLightShadowParameters(point, map, worldToShadow, *cull->shadowInfo);
    BuiltinParamValues& values = m_Device.GetBuiltinParamValues();
    const BuiltinVector range = values.Vector(BuiltinVectorSlot("_LightPositionRange"));
    EXPECT_EQ(range.x, 1.0f);
    EXPECT_EQ(range.y, 2.0f);
    EXPECT_EQ(range.z, 3.0f);
    // The fourth component is one over the range, 1 / 4 = 0.25, and not the range itself.
    EXPECT_EQ(range.w, 0.25f);
    EXPECT_FLOAT_EQ(values.Vector(BuiltinVectorSlot("_LightShadowData")).x, 0.25f) << "1 - strength";
    const BuiltinVector last = values.Vector(BuiltinVectorSlot("_ShadowOffsets3"));
    // The fourth offset is plus half a texel in both directions, the opposite corner from the
    // first one.
    EXPECT_FLOAT_EQ(last.x, 0.5f / float(map->GetWidth()));
    EXPECT_FLOAT_EQ(last.y, 0.5f / float(map->GetHeight()));
    DestroyObjectNow(map);
}

// A receiver grows its light's record; a spot or point light wholly beyond the shadow distance
// gets none.
TEST(ForwardShadowRecords, GrowShadowReceiverBounds)
{
    Matrix4x4f worldToCamera;
    worldToCamera.MakeIdentity();
    ActiveLight sun{}, nearPoint{}, farPoint{};
    sun.type = kLightDirectional;
    nearPoint.type = farPoint.type = kLightPoint;
    nearPoint.range = farPoint.range = 5.0f;
    nearPoint.position = Vector3f(0, 0, -20); // 15 beyond its reach: within 20
    farPoint.position = Vector3f(0, 0, -40);  // 35: beyond 20
    std::vector<LightShadowRecord> records;
    // The first two receivers share the sun, so they must grow a single record: x from -1 to 1
    // joined with 4 to 6 gives -1 to 6. The near point light opens a second record and the far one
    // none, which makes two.
    GrowShadowReceiverBounds(AABB{Vector3f(0, 0, -3), Vector3f(1, 1, 1)}, sun, worldToCamera, records, 20.0f);
    GrowShadowReceiverBounds(AABB{Vector3f(5, 0, -3), Vector3f(1, 1, 1)}, sun, worldToCamera, records, 20.0f);
    GrowShadowReceiverBounds(AABB{Vector3f(0, 0, -3), Vector3f(1, 1, 1)}, nearPoint, worldToCamera, records, 20.0f);
    GrowShadowReceiverBounds(AABB{Vector3f(0, 0, -3), Vector3f(1, 1, 1)}, farPoint, worldToCamera, records, 20.0f);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].light, &sun);
    EXPECT_EQ(records[0].receiverBounds.min.x, -1.0f);
    EXPECT_EQ(records[0].receiverBounds.max.x, 6.0f);
    EXPECT_EQ(records[1].light, &nearPoint);
    // A new record holds bounds only. The map and the caster culling are filled in by later steps,
    // so both pointers must start out null.
    EXPECT_EQ(records[1].shadowTexture, nullptr);
    EXPECT_EQ(records[1].culling, nullptr);
}

// ---- reflection probes ----

TEST_F(BatcherTest, TheProbeStateWritesBothProbesAndOnlyARecordThatDiffers)
{
    DrawCallBatcher batcher;
    ReflectionProbeState state(batcher);
    BuiltinParamValues& values = m_Device.GetBuiltinParamValues();
    auto vec = [&](const char* name) {
        const BuiltinVector v = values.Vector(BuiltinVectorSlot(name));
        return std::vector<float>{v.x, v.y, v.z, v.w};
    };
    ProbeBlendData record{};
    // The first two vectors are the centre and the half size of the box: (1, 2, 3) with (1, 1, 2)
    // gives a minimum of (0, 1, 1) and a maximum of (2, 3, 5). The last number ends up in w of the
    // probe position, 1 for this probe and 0 for the second.
    record.slots[0] = ReflectionProbeSlot{Vector3f(1, 2, 3), Vector3f(1, 1, 2), 0, Vector4f(2, 0.5f, 0, 0), Vector3f(4, 5, 6), 1.0f};
    record.slots[1] = ReflectionProbeSlot{Vector3f(-1, 0, 0), Vector3f(2, 2, 2), 0, Vector4f(1, 1, 0, 0), Vector3f(7, 8, 9), 0.0f};
    record.blendFactor = 0.25f;
    state.Update(record);
    EXPECT_EQ(vec("olvex_SpecCube0_BoxMin"), (std::vector<float>{0, 1, 1, 0.25f})) << "the weight rides on the first box";
    EXPECT_EQ(vec("olvex_SpecCube0_BoxMax"), (std::vector<float>{2, 3, 5, 1}));
    EXPECT_EQ(vec("olvex_SpecCube0_HDR"), (std::vector<float>{2, 0.5f, 0, 0}));
    EXPECT_EQ(vec("olvex_SpecCube0_ProbePosition"), (std::vector<float>{4, 5, 6, 1}));
    EXPECT_EQ(vec("olvex_SpecCube1_BoxMin"), (std::vector<float>{-3, -2, -2, 1}));
    EXPECT_EQ(vec("olvex_SpecCube1_BoxMax"), (std::vector<float>{1, 2, 2, 1}));
    EXPECT_EQ(vec("olvex_SpecCube1_ProbePosition"), (std::vector<float>{7, 8, 9, 0}));
    // Plants zeros in one vector, so that a second update with an equal record would give itself
    // away by writing the old values back.
    values.Vector(BuiltinVectorSlot("olvex_SpecCube1_HDR")) = BuiltinVector{0, 0, 0, 0};
    state.Update(record);
    EXPECT_EQ(vec("olvex_SpecCube1_HDR"), (std::vector<float>{0, 0, 0, 0})) << "the same record: nothing written";
}

// An object that uses probes is drawn with the probe around it; one that does not, with the
// default reflection, whose box is unbounded.
TEST_F(RenderLoopTest, ForwardObjectsAreDrawnWithTheirReflectionProbes)
{
    // The render settings class's start-up may have made the engine's manager already: it stays.
    const bool ownManager = GetReflectionProbeManager() == nullptr;
    ReflectionProbeManager::Create();
    ReflectionProbe probe;
    // The probe sits at the origin with a full size of 40, so its box reaches 20 on each axis, and
    // the object at depth 2 lies inside it.
    probe.boxSize = Vector3f(40, 40, 40);
    GetReflectionProbeManager()->AddProbe(&probe);
    // The rebuild comes after the probe is added and before anything is drawn, so that the loop's
    // lookup can find it.
    GetReflectionProbeManager()->Rebuild();
    Material* lit = MaterialWith("Lit", "Geometry", {"ForwardBase"});
    LoggingRenderer& object = AddVisible("lit", {lit->GetInstanceID()}, 2.0f);
    const BuiltinParamValues& values = m_Device.GetBuiltinParamValues();
    for (int usage : {1, 0})
    {
        SCOPED_TRACE(usage);
        object.m_ReflectionProbeUsage = usage;
        loop->Prepare(false, false);
        BuildRenderObjectLists(*loop, *cull);
        RunForwardLoop(*loop, loop->opaqueObjects, true, false, false);
        // Read after each run of the loop. With usage 1 the box of the local probe must be here,
        // and with usage 0 an infinite one, so the second run also proves that the first probe
        // does not stay in effect.
        const BuiltinVector high = values.vectors[BuiltinVectorSlot("olvex_SpecCube0_BoxMax")];
        if (usage == 1)
            EXPECT_EQ(std::vector<float>({high.x, high.y, high.z}), std::vector<float>({20, 20, 20}));
        else
            EXPECT_TRUE(std::isinf(high.x) && high.x > 0);
    }
    // The manager holds the address of a local probe and may outlive this test, so the probe has
    // to be removed before the function ends.
    GetReflectionProbeManager()->RemoveProbe(&probe);
    if (ownManager)
        ReflectionProbeManager::Destroy();
}
