/*
 * Checks how a runtime shader chooses its queue, subshaders and tag settings, and how unsupported
 * passes drop out, on a recording device. The fixture builds passes and subshaders in code, and
 * the tests run ComputeSelection, EvaluateTags, ParseLightModeTags or the removal methods on them
 * and read the resulting fields. Selection depends on global state: the current device and shader
 * name, the LOD cap and the graphics capabilities. TearDown resets the cap and capabilities, so a
 * test may change them freely. Messages are read from a LogCapture, which has to exist before the
 * call that logs.
 */
#include "Runtime/Rendering/RuntimeShader.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tintlore;

namespace
{
class RuntimeShaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeShaderLanguage(nullptr);
        SetCurrentGfxDevice(&m_Device);
        // Expected warnings quote this name, as in "Shader Unsupported: 'Test/Shader'", so the two
        // have to change together.
        SetCurrentShaderName("Test/Shader");
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so the global pointer is cleared before that
        // member is destroyed.
        SetCurrentGfxDevice(nullptr);
        // The render path test leaves a cap of 200 or less than INT_MAX behind if it stops early,
        // and the grab pass test edits the capabilities. Both are global and would otherwise carry
        // over into later tests.
        SetGlobalMaximumShaderLOD(INT_MAX);
        ResetGraphicsCaps();
        CleanupShaderLanguage(nullptr);
    }
    // A normal pass with a light mode tag ("" for none) and, when `programs`, vertex and fragment
    // programs.
    static Pass* MakePass(const char* lightMode, bool programs = true, const char* name = "P")
    {
        // The caller gets a counted pass. A test that does not hand it to a subshader has to call
        // Release itself.
        Pass* pass = new Pass(kPassNormal);
        pass->name = name;
        if (*lightMode)
            pass->tags[kTagLightMode] = ShaderTagMap::Intern(lightMode);
        if (programs)
        {
            // Slot 0 is the vertex program and slot 1 the fragment program. With both left empty
            // the pass counts as unsupported, reported as having no vertex shader.
            pass->SetProgram(0, Program::Create(0, 1));
            pass->SetProgram(1, Program::Create(0, 2));
        }
        // The tag was put straight into the map, so lightMode only follows it after this call. An
        // unknown mode is logged here, inside the helper.
        pass->ParseLightModeTags();
        return pass;
    }
    // Makes one pass per light mode in list order, so a pass index equals the position in the
    // list: {"ForwardBase", "ShadowCaster"} puts the shadow caster at 1.
    static SubShader* MakeSubShader(std::initializer_list<const char*> lightModes, int lod = 0)
    {
        SubShader* sub = new SubShader();
        for (const char* mode : lightModes)
            sub->AddPass(MakePass(mode));
        sub->lod = lod;
        return sub;
    }

    RecordingGfxDevice m_Device;
};
} // namespace

TEST_F(RuntimeShaderTest, QueueNamesWithOffsets)
{
    // The offset is added to the named queue: "geometry-100" gives 2000 - 100 = 1900, and
    // "AlphaTest 5" gives 2450 + 5 = 2455 with a space in place of a sign. A sign without digits,
    // trailing letters, an unknown name or a shortened name is refused.
    struct Case
    {
        const char* text;
        bool ok;
        int32_t queue;
    } cases[] = {
        {"Geometry", true, 2000},    {"Transparent+1", true, 3001}, {"geometry-100", true, 1900},
        {"Overlay", true, 4000},     {"AlphaTest 5", true, 2455},   {"background", true, 1000},
        {"Geometry+", false, -7},    {"Geometryx", false, -7},      {"Opaque", false, -7},
        {"Geom", false, -7},
    };
    for (const Case& c : cases)
    {
        // No accepted case yields -7, so finding it afterwards proves that a refused name leaves
        // the output untouched.
        int32_t queue = -7;
        EXPECT_EQ(ParseQueueName(c.text, queue), c.ok) << c.text;
        EXPECT_EQ(queue, c.queue) << c.text;
    }
}

TEST_F(RuntimeShaderTest, ShaderQueueComesFromTheActiveSubShaderTag)
{
    struct Case
    {
        const char* tag;
        int32_t queue;
        // Null means that nothing at all may be logged. The unknown name "Opaque" is reported and
        // the queue falls back to 2000, the same as with no tag.
        const char* error;
    } cases[] = {
        {nullptr, 2000, nullptr},
        {"Transparent+1", 3001, nullptr},
        {"Opaque", 2000, "Undefined Queue: 'Opaque'"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        RuntimeShader shader;
        shader.subShaders.push_back(MakeSubShader({"ForwardBase"}));
        shader.subShaders.push_back(MakeSubShader({"Vertex"}));
        // Only the first subshader gets the tag, so the second one can answer with the shader's
        // queue further down.
        if (c.tag)
            shader.subShaders[0]->tags[kTagQueue] = ShaderTagMap::Intern(c.tag);
        shader.ComputeSelection();
        EXPECT_EQ(shader.queue, c.queue) << (c.tag ? c.tag : "none");
        if (c.error)
            EXPECT_NE(log.All().find(c.error), std::string::npos) << log.All();
        else
            EXPECT_EQ(log.All(), "");
        // A subshader without its own queue answers the shader's.
        EXPECT_EQ(shader.SubShaderQueue(1), c.queue);
    }
}

TEST_F(RuntimeShaderTest, RenderPathsGoToTheMostPreferredSubShader)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<const char*>> subShaders;
        std::vector<int> lods;
        int maxLod;
        // Each slot holds the index of the subshader serving that path, or -1 for none. By these
        // cases slot 0 is the vertex path, slot 1 the lightmapped vertex path and slot 2 the
        // forward path. With {"Vertex"} before {"ForwardBase"}, slot 0 gets 0 and slot 2 is
        // withdrawn to -1, because forward is only offered by a later subshader. In the opposite
        // order both stay: slot 2 is 0 and slot 0 is 1.
        int32_t paths[kRenderPathCount];
        // When every subshader is above the cap, no path is served, yet the active index is still
        // 0 rather than -1.
        int32_t active;
    } cases[] = {
        {"vertex first withdraws forward", {{"Vertex"}, {"ForwardBase"}}, {0, 0}, INT_MAX, {0, -1, -1, -1, -1}, 0},
        {"forward first keeps both", {{"ForwardBase"}, {"Vertex"}}, {0, 0}, INT_MAX, {1, -1, 0, -1, -1}, 0},
        {"lightmapped path is never withdrawn", {{"Vertex"}, {"VertexLM"}}, {0, 0}, INT_MAX, {0, 1, -1, -1, -1}, 0},
        {"always passes serve vertex and forward", {{"Always"}}, {0}, INT_MAX, {0, -1, 0, -1, -1}, 0},
        {"LOD cap skips the first", {{"ForwardBase"}, {"Vertex"}}, {300, 100}, 200, {1, -1, -1, -1, -1}, 1},
        {"every LOD above the cap", {{"ForwardBase"}}, {300}, 200, {-1, -1, -1, -1, -1}, 0},
    };
    for (const Case& c : cases)
    {
        // The cap is read during selection, so each case sets its own before ComputeSelection.
        // With LODs 300 and 100 and a cap of 200, only subshader 1 remains.
        SetGlobalMaximumShaderLOD(c.maxLod);
        RuntimeShader shader;
        for (size_t i = 0; i < c.subShaders.size(); ++i)
        {
            shader.subShaders.push_back(new SubShader());
            for (const char* mode : c.subShaders[i])
                shader.subShaders.back()->AddPass(MakePass(mode));
            shader.subShaders.back()->lod = c.lods[i];
        }
        shader.ComputeSelection();
        for (int p = 0; p < kRenderPathCount; ++p)
            EXPECT_EQ(shader.pathSubShader[p], c.paths[p]) << c.name << " path " << p;
        EXPECT_EQ(shader.activeSubShader, c.active) << c.name;
    }
}

TEST_F(RuntimeShaderTest, TagsSetProjectorBatchingAndShadowSettings)
{
    struct Case
    {
        const char* batching;
        int32_t expected;
    } cases[] = {{"true", 1}, {"LodFading", 2}, {"lodfading", 2}, {"False", 0}, {nullptr, 0}};
    for (const Case& c : cases)
    {
        RuntimeShader shader;
        shader.subShaders.push_back(MakeSubShader({"ForwardBase", "ShadowCaster"}));
        SubShader& sub = *shader.subShaders[0];
        // The two settings are spelled "True" and "true" on purpose: both spellings have to switch
        // their setting on.
        sub.tags[kTagIgnoreProjector] = ShaderTagMap::Intern("True");
        sub.tags[kTagForceNoShadowCasting] = ShaderTagMap::Intern("true");
        if (c.batching)
            sub.tags[ShaderTagMap::Intern("DisableBatching")] = ShaderTagMap::Intern(c.batching);
        shader.ComputeSelection();
        EXPECT_EQ(shader.disableBatching, c.expected) << (c.batching ? c.batching : "none");
        EXPECT_TRUE(shader.ignoreProjector);
        EXPECT_FALSE(sub.castsShadows);
        // Forcing shadows off clears castsShadows but does not hide the pass: the shadow caster is
        // still found at index 1.
        EXPECT_EQ(sub.shadowCasterPass, 1);
        EXPECT_TRUE(shader.hasLitPaths);
        EXPECT_EQ(shader.FindTag(kTagIgnoreProjector, true), kTagTrue);
        // No queue tag was set, and a tag that is not found answers -1.
        EXPECT_EQ(shader.FindTag(kTagQueue, false), -1);
    }
}

TEST_F(RuntimeShaderTest, LightModesIgnoreCaseAndUnknownOnesAreReported)
{
    struct Case
    {
        const char* text;
        int mode;
        bool error;
    } cases[] = {
        {"forwardbase", kLightModeForwardBase, false},
        {"ShadowCaster", kLightModeShadowCaster, false},
        {"META", kLightModeMeta, false},
        {"Forward", kLightModeAlways, true},
    };
    for (const Case& c : cases)
    {
        // MakePass parses the light mode and so logs the error itself. The capture therefore has
        // to come first.
        LogCapture log;
        Pass* pass = MakePass(c.text);
        // An unknown mode is treated as Always besides being reported. "Forward" shows that the
        // beginning of a valid name is not enough.
        EXPECT_EQ(pass->lightMode, c.mode) << c.text;
        EXPECT_EQ(log.All().find(std::string("Invalid lightMode: ") + c.text) != std::string::npos, c.error)
            << log.All();
        pass->Release();
    }
    Pass* soft = MakePass("");
    soft->tags[kTagRequireOptions] = ShaderTagMap::Intern("SoftVegetation");
    // MakePass has already parsed the tags once, before this one was added, so they have to be
    // parsed again.
    soft->ParseLightModeTags();
    EXPECT_EQ(soft->requiresSoftVegetation, 1);
    soft->Release();
}

TEST_F(RuntimeShaderTest, UnsupportedPassesAreRemovedPerRenderPath)
{
    // A forward pass without programs takes the whole forward path with it; the subshader stays.
    {
        LogCapture log;
        SubShader sub;
        sub.AddPass(MakePass("ForwardBase", true, "BASE"));
        sub.AddPass(MakePass("ForwardAdd", false, "ADD"));
        sub.AddPass(MakePass("PrepassBase", true, "PRE"));
        // Set by hand to the pass that is about to go, so that the check below can show the index
        // being reset to -1 instead of pointing at "PRE", which moves to index 0.
        sub.shadowCasterPass = 0;
        EXPECT_TRUE(sub.RemoveUnsupportedPasses());
        ASSERT_EQ(sub.PassCount(), 1);
        EXPECT_EQ(sub.passes[0]->name, "PRE");
        EXPECT_EQ(sub.shadowCasterPass, -1);
        // The whole log is compared: "ADD" is named once, and the supported "BASE" goes with it
        // without a message of its own.
        EXPECT_EQ(log.All(), "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'ADD' has no vertex shader\n");
    }
    // An unsupported pass without a light mode, or in a vertex path, drops the subshader at once.
    for (const char* mode : {"", "Vertex", "VertexLMRGBM"})
    {
        LogCapture log;
        SubShader sub;
        sub.AddPass(MakePass(mode, false, "X"));
        EXPECT_FALSE(sub.RemoveUnsupportedPasses()) << mode;
        // These modes fail on the first unsupported pass, and the message for a subshader that ran
        // out of passes must not appear.
        EXPECT_EQ(log.All().find("All passes removed"), std::string::npos);
    }
    // Every pass gone: reported, and the runtime shader drops the subshader keeping the others' order.
    {
        LogCapture log;
        RuntimeShader shader;
        shader.subShaders.push_back(MakeSubShader({"Vertex"}));
        SubShader* broken = new SubShader();
        broken->AddPass(MakePass("ForwardBase", false));
        shader.subShaders.push_back(broken);
        // The LOD of 7 only marks this subshader, so that it can be recognised at index 1 once the
        // broken one before it is gone.
        shader.subShaders.push_back(MakeSubShader({"ForwardBase"}, 7));
        shader.RemoveUnsupportedSubShaders();
        ASSERT_EQ(shader.subShaders.size(), 2u);
        EXPECT_EQ(shader.subShaders[1]->lod, 7);
        EXPECT_NE(log.All().find("Unsupported: 'Test/Shader' - All passes removed\n"), std::string::npos);
    }
}

TEST_F(RuntimeShaderTest, ClonedSubShadersSharePasses)
{
    SubShader* original = MakeSubShader({"ForwardBase"});
    original->tags[kTagQueue] = ShaderTagMap::Intern("Transparent");
    original->EvaluateTags();
    SubShader* copy = original->Clone();
    EXPECT_EQ(copy->passes[0], original->passes[0]);
    EXPECT_EQ(original->passes[0]->RefCount(), 2);
    // The clone carries the tags but not the evaluated queue, which stays -1 until EvaluateTags
    // turns "Transparent" into 3000.
    EXPECT_EQ(copy->queue, -1);
    copy->EvaluateTags();
    EXPECT_EQ(copy->queue, 3000);
    std::vector<Pass*> found;
    original->CollectPassesByName("P", found);
    // Pass names are matched with case: "p" adds nothing, so one entry remains.
    original->CollectPassesByName("p", found);
    ASSERT_EQ(found.size(), 1u);
    delete original;
    delete copy;
    // Collecting a pass adds a reference. The count was 3, from two subshaders and the list;
    // deleting both subshaders leaves the list's one, which the test has to release.
    EXPECT_EQ(found[0]->RefCount(), 1);
    found[0]->Release();
}

TEST_F(RuntimeShaderTest, GrabPassesNeedRenderTexturesOfAnySize)
{
    Pass* grab = new Pass(kPassGrab);
    GetGraphicsCaps().gles.hasRenderTextures = true;
    // Render textures alone are not enough: while sizes other than powers of two are unsupported,
    // the grab pass is too.
    GetGraphicsCaps().gles.renderTextureNpotSupport = 0;
    EXPECT_FALSE(grab->IsSupported());
    GetGraphicsCaps().gles.renderTextureNpotSupport = 1;
    EXPECT_TRUE(grab->IsSupported());
    grab->Release();
}
