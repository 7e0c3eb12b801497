/*
 * Tests the runtime shader layer on a recording device, from queue names, tags and pass selection
 * to state objects, program variants and conversion from shader text. One fixture sets up the
 * shader language, property names, current device and program builder before each test and undoes
 * them afterwards, because all of these are process-wide. Some tests assemble passes and
 * subshaders by hand and call one step directly; others feed shader text through the parser and
 * converter and inspect the result. Device programs are plain objects that accept or refuse their
 * text, so variant fallback runs without a GPU. Evidence comes from the descriptors the device was
 * asked for, its call counts, the captured log and the fixup hooks.
 */
#include "Runtime/Rendering/Shaders/RuntimeShader.h"

#include "Runtime/Rendering/Shaders/ShaderConversion.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace Tintlore;

namespace
{
// Keeps every state descriptor the pass state asks the device for.
class DescriptorDevice : public RecordingGfxDevice
{
public:
    // Threadable, as the OpenGL ES device is.
    DescriptorDevice() : RecordingGfxDevice(kGfxRendererOpenGLES20, true) {}
    // The descriptor is copied before the base class gets the call. Delegating still matters: the
    // base returns the object the pass state goes on to use, and the tests also read the base's
    // call counts through CountOf.
    BlendStateObject* MakeBlendStateObject(const BlendDescription& d) override
    {
        blends.push_back(d);
        return RecordingGfxDevice::MakeBlendStateObject(d);
    }
    DepthStateObject* MakeDepthStateObject(const DepthDescription& d) override
    {
        depths.push_back(d);
        return RecordingGfxDevice::MakeDepthStateObject(d);
    }
    RasterStateObject* MakeRasterStateObject(const RasterDescription& d) override
    {
        rasters.push_back(d);
        return RecordingGfxDevice::MakeRasterStateObject(d);
    }
    StencilStateObject* MakeStencilStateObject(const StencilDescription& d) override
    {
        stencils.push_back(d);
        return RecordingGfxDevice::MakeStencilStateObject(d);
    }
    // Copies in order of creation, so index 0 is the first descriptor built since the device was
    // made or the vector was last cleared. The state tests rely on that order to tell one build
    // from the next.
    std::vector<BlendDescription> blends;
    std::vector<DepthDescription> depths;
    std::vector<RasterDescription> rasters;
    std::vector<StencilDescription> stencils;
    // Unlike the state object overrides, this one doesn't forward to the base; the list of pairs
    // is the whole effect. Reservation order is kept because a test compares the complete list.
    void ReserveConstantBuffer(int id, int size) override { reservedBuffers.push_back({id, size}); }
    std::vector<std::pair<int, int>> reservedBuffers;
};

// Support is decided by the text alone: a source containing "unsupported" marks the program as
// refused by the device, and other text is accepted. Applying it does nothing, so selection and
// binding can run in full.
class TestProgram : public GpuProgram
{
public:
    explicit TestProgram(const char* text) { m_NotSupported = std::string(text).find("unsupported") != std::string::npos; }
    void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
};
// The creation record is left untouched, so programs from this builder add no channels, parameters
// or names of their own. BuildReflectingProgram is the variant that does.
GpuProgram* BuildTestProgram(const char* text, GpuProgramCreationRecord&)
{
    return new TestProgram(text);
}

// These live at namespace scope because the hooks installed in SetUp are lambdas without captures.
// They outlast a test, which is why SetUp empties them.
std::vector<const void*> g_Rechecked, g_SetToDefault;

class RuntimeShaderTest : public ::testing::Test
{
protected:
    // Runs before each test body. Property names have to be initialized before a test calls Name,
    // and the device and builder have to be in place before a pass state or device program is
    // made.
    void SetUp() override
    {
        InitializeShaderLanguage(nullptr);
        FastPropertyName::StaticInitialize();
        SetCurrentGfxDevice(&m_Device);
        SetGlslProgramBuilder(&BuildTestProgram);
        GetGraphicsCaps().gles.apiLevel = 1;
        SetCurrentShaderName("Test/Shader");
        g_Rechecked.clear();
        g_SetToDefault.clear();
        SetShaderFixupHooks({[](const void* s) { g_Rechecked.push_back(s); },
                             [](const void* s) { g_SetToDefault.push_back(s); }});
        // The fixture owns this reference and gives it up in TearDown. Tests write floats into
        // this sheet to play the part of global property values.
        m_Globals.sheet = OLVEX_NEW(PropertySheet, kMemShader)(kMemShader);
    }
    // Returns the process-wide settings to neutral values, so a test may change the LOD cap, the
    // graphics caps or the program builder without restoring them itself.
    void TearDown() override
    {
        m_Globals.sheet->Release(kMemShader);
        SetShaderFixupHooks({});
        // The error shader a test registers is a local of the test body and is already destroyed
        // here, so the registered pointer must not survive into the next test.
        SetDefaultRuntimeShader(nullptr);
        SetGlslProgramBuilder(nullptr);
        FastPropertyName::StaticCleanup();
        SetCurrentGfxDevice(nullptr);
        SetGlobalMaximumShaderLOD(INT_MAX);
        ResetGraphicsCaps();
        CleanupShaderLanguage(nullptr);
    }
    // A normal pass with a light mode tag ("" for none) and, when `programs`, vertex and fragment
    // programs.
    static Pass* MakePass(const char* lightMode, bool programs = true, const char* name = "P")
    {
        // A new pass starts with one reference. SubShader::AddPass takes that reference over; a
        // test that keeps the pass to itself has to call Release.
        Pass* pass = new Pass(kPassNormal);
        pass->name = name;
        // An empty mode adds no tag at all, which is a different case from a tag with an unknown
        // value.
        if (*lightMode)
            pass->tags[kTagLightMode] = ShaderTagMap::Intern(lightMode);
        if (programs)
        {
            // Each stage gets a single variant with an empty keyword set. Without these two
            // programs the pass counts as unsupported, which the removal tests use by passing
            // false.
            AttachProgram(pass->state, kProgramVertex, {ShaderKeywordSet()});
            AttachProgram(pass->state, kProgramFragment, {ShaderKeywordSet()});
        }
        // Has to follow the tag assignment, since this call turns the tag into the pass's light
        // mode. An unknown mode is logged at this point, so a test that wants the message must
        // start its LogCapture before calling MakePass.
        pass->ParseLightModeTags();
        return pass;
    }
    // A program with one "!!GLES" variant per keyword set, attached to the state.
    static Program* AttachProgram(PassState& state, int kind, std::initializer_list<ShaderKeywordSet> variants,
                                  const char* text = "ok")
    {
        Program* program = Program::Create(static_cast<int>(variants.size()), kind);
        for (const ShaderKeywordSet& keywords : variants)
        {
            // The text after the "!!GLES" prefix reaches the program builder, so a caller can pass
            // "unsupported" to get variants that TestProgram refuses.
            SubProgram* sub = new SubProgram(std::string("!!GLES") + text, nullptr);
            sub->SetKeywords(keywords);
            program->AddSubProgram(sub);
        }
        state.AttachProgram(kind, program);
        // The state holds its own reference after attaching, so this drops only the creator's. The
        // returned pointer is borrowed and stays valid for as long as the state keeps the program.
        program->Release();
        return program;
    }
    // Passes keep the order of the list, so an index such as shadowCasterPass can be read straight
    // from the call. The caller owns the result until it is pushed into a shader's subShaders.
    static SubShader* MakeSubShader(std::initializer_list<const char*> lightModes, int lod = 0)
    {
        SubShader* sub = new SubShader();
        for (const char* mode : lightModes)
            sub->AddPass(MakePass(mode));
        sub->lod = lod;
        return sub;
    }

    static int32_t Name(const char* text) { return FastPropertyName::IndexOf(text); }
    // Conversion errors are dropped here, so callers check the result for null first. Tests that
    // care about the messages call ParseAndConvertShader themselves.
    static std::unique_ptr<RuntimeShader> Convert(const std::string& text)
    {
        ShaderErrorSet errors;
        ParserShader* parsed = nullptr;
        std::unique_ptr<RuntimeShader> shader(
            ParseAndConvertShader(text.data(), text.size(), &parsed, errors, kGfxRendererOpenGLES20, true));
        // The parse tree is handed back separately from the shader and has to be destroyed by the
        // caller. The runtime shader stays usable without it.
        DestroyParserShader(parsed);
        return shader;
    }

    DescriptorDevice m_Device;
    GlobalShaderState m_Globals;
};
} // namespace

// A queue name is a base queue plus an optional signed offset, matched without regard to case.
// "geometry-100" gives 2000 - 100 = 1900, and "AlphaTest 5" shows that a space works as a plus
// sign. A sign with no digits, trailing letters, a shortened name or an unknown name all fail.
TEST_F(RuntimeShaderTest, QueueNamesWithOffsets)
{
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
        // The odd start value shows whether the output was written: a failed parse must leave it
        // at -7 so that a caller's default survives.
        int32_t queue = -7;
        EXPECT_EQ(ParseQueueName(c.text, queue), c.ok) << c.text;
        EXPECT_EQ(queue, c.queue) << c.text;
    }
}

// An undefined queue name is reported and the shader falls back to 2000, the same value as with no
// tag, while "Transparent+1" gives 3000 + 1 = 3001.
TEST_F(RuntimeShaderTest, ShaderQueueComesFromTheActiveSubShaderTag)
{
    struct Case
    {
        const char* tag;
        int32_t queue;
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
        // Only the first subshader can receive the tag below. The second never has one, which lets
        // the last check of the loop exercise the inherited queue.
        shader.subShaders.push_back(MakeSubShader({"ForwardBase"}));
        shader.subShaders.push_back(MakeSubShader({"Vertex"}));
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

// Each render path stores the index of the subshader that serves it, or -1. In the table, slot 0
// follows Vertex passes, slot 1 VertexLM and slot 2 ForwardBase. With Vertex in subshader 0 and
// ForwardBase in subshader 1, the forward path is withdrawn because a more preferred subshader
// already serves the vertex path. In the opposite order both paths are kept.
TEST_F(RuntimeShaderTest, RenderPathsGoToTheMostPreferredSubShader)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<const char*>> subShaders;
        std::vector<int> lods;
        int maxLod;
        int32_t paths[kRenderPathCount];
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
        // The cap has to be set before ComputeSelection, which compares it with each subshader's
        // LOD. With LODs 300 and 100 under a cap of 200, subshader 0 is skipped and subshader 1
        // becomes active. If nothing fits, every path is -1 but the active index is still 0.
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

// Tag values are compared without regard to case, so "LodFading" and "lodfading" both give 2,
// while "False" and a missing tag both give 0.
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
        sub.tags[kTagIgnoreProjector] = ShaderTagMap::Intern("True");
        sub.tags[kTagForceNoShadowCasting] = ShaderTagMap::Intern("true");
        if (c.batching)
            sub.tags[ShaderTagMap::Intern("DisableBatching")] = ShaderTagMap::Intern(c.batching);
        shader.ComputeSelection();
        EXPECT_EQ(shader.disableBatching, c.expected) << (c.batching ? c.batching : "none");
        EXPECT_TRUE(shader.ignoreProjector);
        // Forced shadow suppression clears the flag only. The shadow caster pass is still
        // recorded, at index 1 because it is second in the list.
        EXPECT_FALSE(sub.castsShadows);
        EXPECT_EQ(sub.shadowCasterPass, 1);
        EXPECT_TRUE(shader.hasLitPaths);
        EXPECT_EQ(shader.FindTag(kTagIgnoreProjector, true), kTagTrue);
        // A tag that was not set is answered with -1 rather than a default value.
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
        // Opened before MakePass because that is where the light mode is parsed and a bad one
        // reported. An unknown mode such as "Forward" becomes kLightModeAlways, so the pass
        // remains usable.
        LogCapture log;
        Pass* pass = MakePass(c.text);
        EXPECT_EQ(pass->lightMode, c.mode) << c.text;
        EXPECT_EQ(log.All().find(std::string("Invalid lightMode: ") + c.text) != std::string::npos, c.error)
            << log.All();
        pass->Release();
    }
    Pass* soft = MakePass("");
    soft->tags[kTagRequireOptions] = ShaderTagMap::Intern("SoftVegetation");
    // MakePass has already parsed the tags once, so an option added afterwards takes effect only
    // through a second parse.
    soft->ParseLightModeTags();
    EXPECT_EQ(soft->requiresSoftVegetation, 1);
    soft->Release();
}

// The outcome depends on the light mode of the unsupported pass: a forward pass removes its render
// path, while a pass with no mode or a vertex mode makes the whole subshader fail. The return
// value tells whether the subshader can still be used.
TEST_F(RuntimeShaderTest, UnsupportedPassesAreRemovedPerRenderPath)
{
    // A forward pass without programs takes the whole forward path with it; the subshader stays.
    {
        LogCapture log;
        SubShader sub;
        sub.AddPass(MakePass("ForwardBase", true, "BASE"));
        sub.AddPass(MakePass("ForwardAdd", false, "ADD"));
        sub.AddPass(MakePass("PrepassBase", true, "PRE"));
        // Points at the BASE pass by hand. BASE is supported itself but goes because ADD shares
        // its forward path, and the index must then become -1 rather than refer to PRE, which
        // moves into slot 0.
        sub.shadowCasterPass = 0;
        EXPECT_TRUE(sub.RemoveUnsupportedPasses());
        ASSERT_EQ(sub.PassCount(), 1);
        EXPECT_EQ(sub.passes[0]->name, "PRE");
        EXPECT_EQ(sub.shadowCasterPass, -1);
        // The whole log is compared, so BASE being dropped along with ADD must not produce a
        // message of its own.
        EXPECT_EQ(log.All(), "WARNING: Shader Unsupported: 'Test/Shader' - Pass 'ADD' has no vertex shader\n");
    }
    // An unsupported pass without a light mode, or in a vertex path, drops the subshader at once.
    for (const char* mode : {"", "Vertex", "VertexLMRGBM"})
    {
        LogCapture log;
        SubShader sub;
        sub.AddPass(MakePass(mode, false, "X"));
        EXPECT_FALSE(sub.RemoveUnsupportedPasses()) << mode;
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
        // The LOD of 7 serves as a marker. After the middle subshader is dropped, finding 7 at
        // index 1 proves that the last one moved up and the order held.
        shader.subShaders.push_back(MakeSubShader({"ForwardBase"}, 7));
        shader.RemoveUnsupportedSubShaders();
        ASSERT_EQ(shader.subShaders.size(), 2u);
        EXPECT_EQ(shader.subShaders[1]->lod, 7);
        EXPECT_NE(log.All().find("Unsupported: 'Test/Shader' - All passes removed\n"), std::string::npos);
    }
}

// Cloning copies the list and the tags but shares the passes by reference count. The count is 1
// after MakeSubShader, 2 after Clone and 3 after the name lookup; deleting both subshaders brings
// it back to 1.
TEST_F(RuntimeShaderTest, ClonedSubShadersSharePasses)
{
    SubShader* original = MakeSubShader({"ForwardBase"});
    original->tags[kTagQueue] = ShaderTagMap::Intern("Transparent");
    original->EvaluateTags();
    SubShader* copy = original->Clone();
    EXPECT_EQ(copy->passes[0], original->passes[0]);
    EXPECT_EQ(original->passes[0]->RefCount(), 2);
    // Evaluated tag results are not carried over by Clone. The copy has the queue tag but reports
    // -1 until EvaluateTags runs on it, and then 3000.
    EXPECT_EQ(copy->queue, -1);
    copy->EvaluateTags();
    EXPECT_EQ(copy->queue, 3000);
    std::vector<Pass*> found;
    original->CollectPassesByName("P", found);
    // Pass names are matched by exact case, so this second lookup adds nothing and the list keeps
    // its single entry.
    original->CollectPassesByName("p", found);
    ASSERT_EQ(found.size(), 1u);
    delete original;
    delete copy;
    EXPECT_EQ(found[0]->RefCount(), 1);
    // CollectPassesByName takes a reference for each pass it adds, so the pass outlives both
    // subshaders and the caller has to release it.
    found[0]->Release();
}

// Support is worked out from the current caps at each call and not stored in the pass: the same
// pass changes its answer once the size restriction is lifted.
TEST_F(RuntimeShaderTest, GrabPassesNeedRenderTexturesOfAnySize)
{
    Pass* grab = new Pass(kPassGrab);
    GetGraphicsCaps().gles.hasRenderTextures = true;
    GetGraphicsCaps().gles.renderTextureNpotSupport = 0;
    EXPECT_FALSE(grab->IsSupported());
    GetGraphicsCaps().gles.renderTextureNpotSupport = 1;
    EXPECT_TRUE(grab->IsSupported());
    grab->Release();
    ResetGraphicsCaps();
}

// A FloatValue pairs a literal with a property name index, where -1 means the literal counts.
// Out-of-range values are pulled to the nearest limit: _Op 40 becomes 35, zTest 9 becomes 8,
// blendSrc 12 becomes 10 and _Cull 7 becomes 2. A colour mask of -1 turns into an empty write
// mask.
TEST_F(RuntimeShaderTest, StateValuesAreClampedForTheDevice)
{
    ParserRenderState parsed;
    parsed.blendOp = FloatValue{0, Name("_Op")};
    parsed.colorMask = FloatValue{-1, -1};
    parsed.zTest = FloatValue{9, -1};
    parsed.blendSrc = FloatValue{12, -1};
    parsed.cull = FloatValue{0, Name("_Cull")};
    // With a comparison of 8 in all three groups and no other stencil setting, the test would
    // change nothing, so the descriptor is expected to come out disabled.
    parsed.stencil[ParserRenderState::kStencilComp] = FloatValue{8, -1};
    parsed.stencil[ParserRenderState::kStencilFront + ParserRenderState::kStencilComp] = FloatValue{8, -1};
    parsed.stencil[ParserRenderState::kStencilBack + ParserRenderState::kStencilComp] = FloatValue{8, -1};
    PassState state;
    GpuUsedNames used;
    state.BuildFromParsed(parsed, nullptr, used);
    m_Globals.sheet->SetFloat(Name("_Op"), 40);
    m_Globals.sheet->SetFloat(Name("_Cull"), 7);
    // BuildFromParsed has already made one quartet, before the sheet held _Op and _Cull. This call
    // makes the second from the sheet's values, which is why the checks read index 1.
    state.PrepareStateObjects(5, nullptr, &m_Globals);
    ASSERT_EQ(m_Device.blends.size(), 2u);
    EXPECT_EQ(m_Device.blends[1].colorOp, 35);
    EXPECT_EQ(m_Device.blends[1].writeMask, 0u);
    EXPECT_EQ(m_Device.blends[1].srcColor, 10);
    EXPECT_EQ(m_Device.depths[1].func, 8);
    EXPECT_EQ(m_Device.rasters[1].cullMode, 2);
    EXPECT_EQ(m_Device.stencils[1].enabled, 0);
    // The same key makes no second quartet.
    state.PrepareStateObjects(5, nullptr, &m_Globals);
    EXPECT_EQ(m_Device.blends.size(), 2u);
    EXPECT_EQ(m_Device.CountOf("MakeStencilStateObject"), 2u);
}

// The exception needs all three conditions: a shadow caster pass, units of 1 and a factor of 1.
// Units of 2 with factor 1 pass through unchanged, and so does 1 and 1 in a ForwardBase pass.
TEST_F(RuntimeShaderTest, ShadowCasterOffsetOfOneBecomesZero)
{
    struct Case
    {
        const char* lightMode;
        FloatValue units, factor;
        int32_t bias;
        float slope;
    } cases[] = {
        {"ShadowCaster", {1, -1}, {1, -1}, 0, 0},
        {"ForwardBase", {1, -1}, {1, -1}, 1, 1},
        {"ShadowCaster", {2, -1}, {1, -1}, 2, 1},
    };
    for (const Case& c : cases)
    {
        ParserRenderState parsed;
        parsed.offsetUnits = c.units;
        parsed.offsetFactor = c.factor;
        ParserTagMap tags;
        tags[kTagLightMode] = ShaderTagMap::Intern(c.lightMode);
        PassState state;
        GpuUsedNames used;
        m_Device.rasters.clear();
        // The light mode is taken from the tag map passed in here, so the offset is already
        // adjusted in the quartet this call makes, found at index 0 because the list was just
        // cleared.
        state.BuildFromParsed(parsed, &tags, used);
        ASSERT_EQ(m_Device.rasters.size(), 1u);
        EXPECT_EQ(m_Device.rasters[0].depthBias, c.bias) << c.lightMode;
        EXPECT_EQ(m_Device.rasters[0].slopeScaledDepthBias, c.slope) << c.lightMode;
    }
}

// The general stencil group replaces the face that remains visible under the cull mode. Cull 2
// puts it on the front and leaves the back at {5, 0}; cull 1 puts it on the back and leaves the
// front at {3, 0}; cull 0 puts it on both. If the general group is unused, each face keeps its own
// values.
TEST_F(RuntimeShaderTest, StencilFacesFollowTheCullMode)
{
    // The general group {comp 8, pass 2}; front {comp 3}; back {comp 5}.
    struct Case
    {
        bool generalUsed;
        int cull;
        uint8_t frontFunc, frontPass, backFunc, backPass;
    } cases[] = {
        {false, 2, 3, 0, 5, 0},
        {true, 2, 8, 2, 5, 0},
        {true, 1, 3, 0, 8, 2},
        {true, 0, 8, 2, 8, 2},
    };
    for (const Case& c : cases)
    {
        PassState state;
        state.cull = FloatValue{float(c.cull), -1};
        // Setting the pass operation is enough to make the general group count as used. Its
        // comparison of 8 is the default, as it is never assigned here.
        if (c.generalUsed)
            state.stencilGeneral.pass = FloatValue{2, -1};
        state.stencilFront.comp = FloatValue{3, -1};
        state.stencilBack.comp = FloatValue{5, -1};
        m_Device.stencils.clear();
        state.PrepareStateObjects(0, nullptr, &m_Globals);
        ASSERT_EQ(m_Device.stencils.size(), 1u);
        const StencilDescription& d = m_Device.stencils[0];
        EXPECT_EQ(d.enabled, 1) << c.cull;
        EXPECT_EQ(d.frontFunc, c.frontFunc) << c.generalUsed << c.cull;
        EXPECT_EQ(d.frontPass, c.frontPass) << c.generalUsed << c.cull;
        EXPECT_EQ(d.backFunc, c.backFunc) << c.generalUsed << c.cull;
        EXPECT_EQ(d.backPass, c.backPass) << c.generalUsed << c.cull;
    }
}

// State objects are cached by the values of the properties they read. The draws use 1, 1, 5, 1, 5,
// so two quartets are made while the blend state is still bound five times.
TEST_F(RuntimeShaderTest, OneStateQuartetPerPropertyValuesKey)
{
    Pass* pass = MakePass("ForwardBase");
    pass->state.srcBlend = FloatValue{0, Name("_SrcBlend")};
    dynamic_array<int32_t> shaderWide;
    // Has to run before the first Apply: it finds the named blend factor, lists it in shaderWide
    // and marks the state as depending on the global sheet. That mark is what lets a changed
    // global value lead to another quartet.
    pass->state.CollectStateProperties(nullptr, shaderWide);
    ASSERT_TRUE(pass->state.dependsOnGlobals);
    ASSERT_EQ(shaderWide.size(), 1u);
    LogCapture log;
    for (float value : {1.0f, 1.0f, 5.0f, 1.0f, 5.0f})
    {
        m_Globals.sheet->SetFloat(Name("_SrcBlend"), value);
        // The arguments are identical on each pass through the loop, so only the float written to
        // the sheet just before can select a different quartet.
        EXPECT_NE(pass->Apply(0, nullptr, &m_Globals, nullptr), nullptr);
    }
    EXPECT_EQ(m_Device.blends.size(), 2u);
    // A blend value alone is different, yet the depth object is made again as well: the four
    // objects are created and cached as a set.
    EXPECT_EQ(m_Device.CountOf("MakeDepthStateObject"), 2u);
    EXPECT_EQ(m_Device.CountOf("ApplyBlendStateObject"), 5u);
    EXPECT_EQ(m_Device.CountOf("SetShadersOnWorker"), 5u);
    EXPECT_EQ(log.All(), "");
    EXPECT_EQ(m_Device.blends[1].srcColor, 5);
    pass->Release();
}

// Selection gives up after a bounded number of refused variants and takes the error shader's
// program. Twelve variants are more than the bound, so some are left over when it stops, and the
// result can't come from running out of candidates.
TEST_F(RuntimeShaderTest, TenMissingVariantsDrawWithTheErrorShader)
{
    RuntimeShader errorShader;
    errorShader.subShaders.push_back(MakeSubShader({""}));
    // Must be registered before SelectPrograms runs, because the fallback takes its program from
    // here.
    SetDefaultRuntimeShader(&errorShader);
    const SubProgram* errorVertex = errorShader.subShaders[0]->passes[0]->state.programs[kProgramVertex]->GetSubProgram(0);

    // Twelve variants the device refuses: each answer "no variant" restarts the selection.
    std::vector<ShaderKeywordSet> variants;
    for (int i = 0; i < 12; ++i)
    {
        ShaderKeywordSet set;
        // Each variant gets one keyword bit of its own, 40 to 51, so no two sets are equal and
        // every refusal leaves a different candidate.
        set.Enable(40 + i);
        variants.push_back(set);
    }
    Pass* pass = new Pass(kPassNormal);
    // AttachProgram accepts an initializer list, which a loop can't fill, so the same create, add,
    // attach and release steps are written out here.
    Program* vertex = Program::Create(12, kProgramVertex);
    for (const ShaderKeywordSet& set : variants)
    {
        SubProgram* sub = new SubProgram("!!GLESunsupported", nullptr);
        sub->SetKeywords(set);
        vertex->AddSubProgram(sub);
    }
    pass->state.AttachProgram(kProgramVertex, vertex);
    vertex->Release();
    AttachProgram(pass->state, kProgramFragment, {ShaderKeywordSet()});

    SubProgram* out[PassState::kPassStages];
    // Only the address matters. It identifies the shader to the fixup hooks, and the check below
    // expects that same address back.
    const int shaderTag = 0;
    pass->state.SelectPrograms(&shaderTag, out, &m_Globals);
    EXPECT_EQ(out[kProgramVertex], errorVertex);
    // One recheck for the whole run of refusals, not one per refused variant. The other hook must
    // stay silent.
    EXPECT_EQ(g_Rechecked, std::vector<const void*>{&shaderTag});
    EXPECT_TRUE(g_SetToDefault.empty());
    pass->Release();
}

namespace
{
// A pass with a GLES vertex and fragment program.
std::string GlesPass(const std::string& extra)
{
    return "Pass { " + extra +
           " Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLESvertex\" } }"
           " Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } }";
}

// Borrowed pointer to a shader that the conversion test owns. It has to be set before a conversion
// looks up a reference and cleared before that shader is destroyed.
RuntimeShader* g_Other = nullptr;
// Gives three distinct answers: found with a shader, found but null, and not found. The converter
// reports the last two with different messages for a fallback, so found is written on each call.
RuntimeShader* FindOther(const std::string& name, bool* found)
{
    // A shader under an over-long name exists too, so only the name bound can drop its UsePass;
    // "Pending/Shader" exists but has no runtime shader yet.
    *found = name == "Other/Shader" || name == std::string(256, 'a') || name == "Pending/Shader";
    return name == "Pending/Shader" ? nullptr : *found ? g_Other : nullptr;
}
} // namespace

// Each row converts one text and checks the subshaders left, the error set and the console. Syntax
// problems such as a UsePass without a slash go to the error set; unresolved references and
// unsupported passes go to the console. Some dropped parts, such as a UsePass whose pass name
// isn't found, are silent in both.
TEST_F(RuntimeShaderTest, ConversionMessagesAndDroppedParts)
{
    // A shader whose first subshader has the passes a UsePass finds.
    ShaderErrorSet otherErrors;
    ParserShader* otherParsed = nullptr;
    // The pass is declared as "Base", yet the table finds it as "BASE" and not as "base": declared
    // names are stored in upper case and the UsePass name is compared as written.
    const std::string otherText = "Shader \"Other/Shader\" { SubShader { " + GlesPass("Name \"Base\"") + " } }";
    std::unique_ptr<RuntimeShader> other(
        ParseAndConvertShader(otherText.data(), otherText.size(), &otherParsed, otherErrors, kGfxRendererOpenGLES20, true));
    DestroyParserShader(otherParsed);
    ASSERT_NE(other, nullptr);
    g_Other = other.get();
    SetShaderReferenceLookup(&FindOther);
    // A device without deferred shading (a device test before this one may have left it on).
    GetGraphicsCaps().hasDeferredShading = false;

    struct Case
    {
        const char* name;
        std::string text;
        // Subshaders left after conversion. A fallback that is found adds its own, so one
        // subshader plus the fallback's one gives 2. A UsePass that is dropped leaves its
        // subshader empty, and that subshader goes too, so such rows expect only the second one.
        size_t subShaders;
        const char* errorText; // in the error set
        const char* console;   // on the console
        int firstPasses = -1;  // passes of the first subshader left (-1: not checked)
    } cases[] = {
        {"pass without programs", "Shader \"X\" { SubShader { Pass { Name \"P\" } } }", 0, nullptr,
         "WARNING: Shader Unsupported: 'X' - Pass 'P' has no vertex shader\n"},
        {"use pass without slash", "Shader \"X\" { SubShader { UsePass \"NoSlash\" } SubShader { " + GlesPass("") + " } }",
         1, "UsePass: unable to separate shader/passname part in 'NoSlash'", nullptr},
        {"use pass with leading slash only", "Shader \"X\" { SubShader { UsePass \"/BASE\" } SubShader { " + GlesPass("") + " } }",
         1, "UsePass: unable to separate shader/passname part in '/BASE'", nullptr},
        {"use pass with a shader name over 255 characters",
         "Shader \"X\" { SubShader { UsePass \"" + std::string(256, 'a') + "/BASE\" } SubShader { " + GlesPass("") + " } }",
         1, nullptr, nullptr},
        {"use pass found", "Shader \"X\" { SubShader { UsePass \"Other/Shader/BASE\" } }", 1, nullptr, nullptr},
        {"use pass with lower-case pass name", "Shader \"X\" { SubShader { UsePass \"Other/Shader/base\" } SubShader { " + GlesPass("") + " } }",
         1, nullptr, nullptr},
        {"deferred pass left out", "Shader \"X\" { SubShader { " + GlesPass("Tags { \"LightMode\" = \"deferred\" }") + " " +
         GlesPass("") + " } }", 1, nullptr, nullptr, 1},
        {"subshader of a deferred pass only", "Shader \"X\" { SubShader { " +
         GlesPass("Tags { \"LightMode\" = \"Deferred\" }") + " } SubShader { " + GlesPass("") + " } }", 1, nullptr,
         "WARNING: Shader Unsupported: 'X' - All passes removed\n", 1},
        {"dependency found", "Shader \"X\" { Dependency \"BaseMapShader\" = \"Other/Shader\" SubShader { " +
         GlesPass("") + " } }", 1, nullptr, nullptr},
        {"dependency not found", "Shader \"X\" { Dependency \"BaseMapShader\" = \"Missing/Shader\" SubShader { " +
         GlesPass("") + " } }", 1, nullptr, "Shader 'X': dependency 'BaseMapShader' shader 'Missing/Shader' not found\n"},
        {"fallback found", "Shader \"X\" { SubShader { " + GlesPass("") + " } Fallback \"Other/Shader\" }", 2, nullptr,
         nullptr},
        {"fallback without a runtime shader yet", "Shader \"X\" { SubShader { " + GlesPass("") +
         " } Fallback \"Pending/Shader\" }", 1, nullptr, "Shader 'X': failed to set fallback shader 'Pending/Shader'\n"},
        {"fallback not found", "Shader \"X\" { SubShader { " + GlesPass("") + " } Fallback \"Missing/Shader\" }", 1,
         nullptr, "Shader 'X': fallback shader 'Missing/Shader' not found\n"},
        {"fallback to itself", "Shader \"X\" { SubShader { " + GlesPass("") + " } Fallback \"X\" }", 1,
         "can't fallback to the same shader name 'X'", nullptr},
        {"byte-order mark", "\xEF\xBB\xBFShader \"X\" { SubShader { " + GlesPass("") + " } }", 1, nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        ShaderErrorSet errors;
        ParserShader* parsed = nullptr;
        std::unique_ptr<RuntimeShader> shader(
            ParseAndConvertShader(c.text.data(), c.text.size(), &parsed, errors, kGfxRendererOpenGLES20, true));
        // The parse tree is returned even if the conversion yields no shader, as in the row
        // without programs, so it is checked and destroyed before the shader is examined.
        ASSERT_NE(parsed, nullptr) << c.name;
        DestroyParserShader(parsed);
        // A null shader counts as zero subshaders, which lets one column cover both a failed
        // conversion and a reduced one.
        EXPECT_EQ(shader ? shader->subShaders.size() : 0u, c.subShaders) << c.name;
        if (c.firstPasses >= 0 && shader && !shader->subShaders.empty())
        {
            EXPECT_EQ(shader->subShaders[0]->passes.size(), static_cast<size_t>(c.firstPasses)) << c.name;
        }
        std::string allErrors;
        for (const ShaderErrorEntry& e : errors)
            allErrors += e.text + ";";
        if (c.errorText)
        {
            EXPECT_NE(allErrors.find(c.errorText), std::string::npos) << c.name << ": " << allErrors;
        }
        if (c.console)
        {
            EXPECT_NE(log.All().find(c.console), std::string::npos) << c.name << ": " << log.All();
        }
        else
        {
            // Rows with no expected console text must stay free of these messages altogether, so a
            // silently dropped part can't start to log unnoticed.
            for (const char* message : {"Unsupported", "not found", "failed to set"})
                EXPECT_EQ(log.All().find(message), std::string::npos) << c.name << ": " << log.All();
        }
    }
    // TearDown doesn't reset this lookup, so it is cleared here, before the shader behind g_Other
    // goes out of scope.
    SetShaderReferenceLookup(nullptr);
    g_Other = nullptr;
}

// A sub-program sampling more textures than the device has units cannot run there; the null
// device runs nothing, so it keeps every sub-program.
TEST_F(RuntimeShaderTest, SubProgramsWithMoreTexturesThanUnits)
{
    GetGraphicsCaps().maxTextureUnits = 1;
    // A null-kind device that still hands out programs, so only the kind decides.
    class NullKindDevice : public RecordingGfxDevice
    {
    public:
        NullKindDevice() : RecordingGfxDevice(kGfxRendererNull) {}
        // Builds the program directly instead of going through the base class, so a null device
        // hands out a working program and a missing one can't be what decides the result.
        GpuProgram* MakeGpuProgram(const std::string& source, GpuProgramCreationRecord&) override
        {
            return new TestProgram(source.c_str());
        }
    } nullDevice;
    const struct
    {
        const char* name;
        GfxDevice* device;
        int textures;
        size_t kept;
    } cases[] = {
        {"within the units", &m_Device, 1, 1},
        {"over the units", &m_Device, 2, 0},
        {"over the units on the null device", &nullDevice, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The limit is judged against the device that is current when CreatePassProgram runs, so
        // the switch has to come first.
        SetCurrentGfxDevice(c.device);
        ParserSubProgramList list;
        list.push_back(std::make_unique<ParserSubProgram>());
        list[0]->programText = "!!GLES";
        // Each texture has its own name and unit. Two of them exceed the single unit set above, so
        // the sub-program is left out on the ordinary device and the program ends up with none.
        for (int i = 0; i < c.textures; ++i)
            list[0]->AddTextureParam(i, "_Tex" + std::to_string(i), 2, i);
        GpuUsedNames used;
        Program* program = CreatePassProgram(list, kProgramFragment, -1, used);
        EXPECT_EQ(program->SubProgramCount(), c.kept);
        program->Release();
    }
    // The null device is a local of this test, so the fixture's device has to be current again
    // before it is destroyed.
    SetCurrentGfxDevice(&m_Device);
}

// Follows declared properties through conversion: they land in the default sheet, and a name used
// in render state is resolved against them. _Cut is both a declared float and the source blend
// factor.
TEST_F(RuntimeShaderTest, ConvertedShaderKeepsDefaultsAndSharesUsePasses)
{
    const std::string text = "Shader \"X\" { Properties { _Color (\"c\", Color) = (1,0.5,0,1) _Cut (\"k\", Range(0,1)) = 0.25 "
                             "_MainTex (\"t\", 2D) = \"white\" {} } "
                             "SubShader { Tags { \"Queue\" = \"Transparent+1\" } " + GlesPass("Blend [_Cut] One") + " } }";
    std::unique_ptr<RuntimeShader> shader = Convert(text);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->queue, 3001);
    const PropertySheet& defaults = *shader->defaultProperties;
    // The Find calls return an index into the sheet, so 0 is a valid hit and the check is for not
    // being negative.
    EXPECT_GE(defaults.FindFloat(Name("_Cut")), 0);
    EXPECT_GE(defaults.FindVector(Name("_Color")), 0);
    ASSERT_NE(defaults.FindTextureRecord(Name("_MainTex")), nullptr);
    EXPECT_EQ(defaults.FindTextureRecord(Name("_MainTex"))->declaredDimension, 2);
    // The blend factor reads a declared float: no dependence on the global sheet.
    ASSERT_EQ(shader->stateProperties.size(), 1u);
    EXPECT_EQ(shader->stateProperties[0], Name("_Cut"));
    const Pass& pass = *shader->subShaders[0]->passes[0];
    EXPECT_FALSE(pass.state.dependsOnGlobals);
}

// Device programs are built when a pass first selects them, so a shader that is loaded but never
// drawn links nothing. A shadow caster is the exception: its programs' names feed every
// material's hash names, which are gathered without drawing.
TEST_F(RuntimeShaderTest, FirstVariantBuiltWhenFirstSelected)
{
    const struct
    {
        const char* name;
        const char* passExtra;
        bool builtAtConversion;
    } cases[] = {
        {"a plain pass", "", false},
        {"a shadow caster", "Tags { \"LightMode\" = \"ShadowCaster\" }", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RuntimeShader> shader =
            Convert("Shader \"X\" { SubShader { " + GlesPass(c.passExtra) + " } }");
        ASSERT_NE(shader, nullptr);
        ASSERT_FALSE(shader->subShaders.empty());
        Program* vertex = shader->subShaders[0]->passes[0]->state.programs[kProgramVertex];
        ASSERT_NE(vertex, nullptr);
        ASSERT_EQ(vertex->SubProgramCount(), 1u);
        // Read before any selection, because FindSubProgram below builds the program itself and
        // would hide the difference between the two rows.
        EXPECT_EQ(vertex->GetSubProgram(0)->GetGpuProgram() != nullptr, c.builtAtConversion);
        ShaderKeywordSet resolved;
        int status = -1;
        // Looking up a variant is what triggers the build. The status starts at -1 so that the
        // check proves the call wrote it.
        SubProgram* chosen = vertex->FindSubProgram(ShaderKeywordSet(), resolved, status);
        ASSERT_EQ(chosen, vertex->GetSubProgram(0));
        EXPECT_EQ(status, kSubProgramFound);
        EXPECT_NE(chosen->GetGpuProgram(), nullptr) << "built by its first selection";
    }
}

namespace
{
// A device program that, as the OpenGL ES device does, finds an attribute and a sampler of its own
// in the text: the attribute lands in the sub-program's bindings, the sampler in the pass's names.
GpuProgram* BuildReflectingProgram(const char* text, GpuProgramCreationRecord& record)
{
    record.MakeChannelMask()->Add(kVertexChannelColor, 1);
    record.MakeParameters()->AddTextureParam("_DeviceTex", 0, 0, 2, record.usedNames);
    return new TestProgram(text);
}
} // namespace

// Converts one pass with constant buffers, bindings and a named stencil reference, then checks
// what the sub-programs and the pass kept. The 100-byte buffer is rounded up to 112, as 7 times
// 16, while 32 is already a multiple and stays.
TEST_F(RuntimeShaderTest, SubProgramsKeepTheirBindingsBuffersAndUsedNames)
{
    // Replaces the fixture's builder before conversion, so that programs built later, on first
    // selection, go through the reflecting one too.
    SetGlslProgramBuilder(&BuildReflectingProgram);
    const std::string vertex = "\"!!GLESvertex\" Bind \"normal\" Normal Bind \"texcoord\" TexCoord0 "
                               "Vector 0 [_Plain] SetTexture 0 [_MainTex] 2D 0 "
                               "ConstBuffer \"CbA\" 100 Vector 0 [_InA] Matrix 16 [_MatA] "
                               "ConstBuffer \"CbB\" 32 Float 0 [_InB] "
                               "BindCB \"cba\" 1 BindCB \"CbA\" 4 BindCB \"CbA\" 7 BindCB \"CbBX\" 2";
    const std::string text = "Shader \"X\" { SubShader { Pass { Stencil { Ref [_Ref] } "
                             "Program \"vp\" { SubProgram \"gles gles3 \" { " + vertex + " } } "
                             "Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } } } } }";
    std::unique_ptr<RuntimeShader> shader = Convert(text);
    ASSERT_NE(shader, nullptr);
    const Pass& pass = *shader->subShaders[0]->passes[0];

    // Buffers: sizes rounded up to 16, reserved in order; bound by the first binding of the
    // byte-equal name ("cba" and "CbBX" are other names).
    const std::vector<std::pair<int, int>> reserved = {{Name("CbA"), 112}, {Name("CbB"), 32}};
    EXPECT_EQ(m_Device.reservedBuffers, reserved);
    SubProgram& vertexSub = *pass.state.programs[kProgramVertex]->GetSubProgram(0);
    const std::vector<GpuConstantBlock>& blocks = vertexSub.GetParameters().ConstantBlocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].firstInt, Name("CbA"));
    EXPECT_EQ(blocks[0].tenthInt, 112);
    // Of the four binding lines, "cba" 1 differs in case, so "CbA" 4 is the first exact match and
    // the later 7 is ignored. CbB has no exact match and keeps -1.
    EXPECT_EQ(blocks[0].bindPoint, 4);
    EXPECT_EQ(blocks[1].bindPoint, -1);
    ASSERT_EQ(blocks[0].values.size(), 2u);
    EXPECT_EQ(blocks[0].values[0].nameId, Name("_InA"));
    ASSERT_EQ(blocks[1].values.size(), 1u);
    EXPECT_EQ(blocks[1].values[0].nameId, Name("_InB"));

    // Bindings: the stored ones plus what the device found when the pass first selected the
    // variant; the fragment stage stored none and reads positions by default.
    for (int stage : {kProgramVertex, kProgramFragment})
    {
        ShaderKeywordSet resolved;
        int status = -1;
        ASSERT_NE(pass.state.programs[stage]->FindSubProgram(ShaderKeywordSet(), resolved, status), nullptr);
    }
    const ChannelBindingMask& stored = vertexSub.GetChannels();
    // Slot 1 is the colour the device reported; slots 2 and 4 are the normal and the first texture
    // coordinate from the Bind lines. Slot 0 stays at -1 because a stage with stored bindings
    // doesn't get the default position.
    EXPECT_EQ(stored.slotMask, (1u << 1) | (1u << 2) | (1u << 4));
    EXPECT_EQ(stored.channelMask,
              (1u << kVertexChannelColor) | (1u << kVertexChannelNormal) | (1u << kVertexChannelTexCoord0));
    EXPECT_EQ(stored.channelForSlot[2], kVertexChannelNormal);
    EXPECT_EQ(stored.channelForSlot[4], kVertexChannelTexCoord0);
    EXPECT_EQ(stored.channelForSlot[0], -1);
    const ChannelBindingMask& fragment = pass.state.programs[kProgramFragment]->GetSubProgram(0)->GetChannels();
    EXPECT_EQ(fragment.slotMask, (1u << 0) | (1u << 1));
    EXPECT_EQ(fragment.channelForSlot[0], kVertexChannelVertex);

    // Names: the state's stencil reference (4 bytes), values 16, matrices 68, textures 12, each
    // counted once although both stages' devices report "_DeviceTex".
    std::vector<int32_t> names = {Name("_Ref"), Name("_Plain"), Name("_MainTex"), Name("_InA"), Name("_MatA"),
                                  Name("_InB"), Name("_DeviceTex")};
    // The pass keeps its name indices sorted, so the expected list has to be in the same order
    // before the two are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(pass.usedProperties.names, names);
    // The total is 144 bytes. The float _InB is charged 16 like a vector, and _DeviceTex adds 12
    // once, not 24.
    EXPECT_EQ(pass.usedProperties.byteCount, 4 + 16 + 12 + 16 + 68 + 16 + 12);
}
