/*
 * Checks the warm-up of a variant collection against fakes: a recording device and a table of
 * parsed shaders in place of the shader system. For each listed variant the warm-up resolves the
 * shader, finds a pass of the wanted type, sets the keywords, applies the pass and draws a small
 * triangle, and the fakes log those steps as text. The tests compare the logs and check that the
 * caller's keywords and projection come back. Both device and services are reached through
 * globals, so the fixture installs them before a collection is warmed and clears them afterwards.
 */
#include "Runtime/Rendering/Shaders/ShaderVariantWarmUp.h"

#include "Tests/Runtime/Device/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// Shader services over a table of parsed shaders; records every applied pass with the
// keyword set current at that moment.
class RecordingShaderServices : public ShaderWarmUpServices
{
public:
    // Returns a pointer into the map, or null for an unknown shader, which is how the test with
    // shader 99 gets one that does not resolve.
    const ParsedShaderDescription* FindParsedShader(InstanceID shader) override
    {
        const auto it = shaders.find(shader);
        return it != shaders.end() ? &it->second : nullptr;
    }
    int ShaderLodLimit() override { return lodLimit; }
    // Handed out by reference, so the set the warm-up edits is the one that ApplyPass logs.
    ShaderKeywordSet& GlobalShaderKeywordSet() override { return keywords; }
    // The mask handed back is 16 plus the pass index, which lets the draw log tell passes apart:
    // pass 0 is logged as "Draw 16" and pass 1 as "Draw 17".
    bool ApplyPass(InstanceID shader, int subShader, int pass, uint32_t* channelMask) override
    {
        // An entry such as "10:1:0 keywords 4" means shader 10, subshader 1, pass 0, with 4 in the
        // first keyword word.
        applied.push_back(std::to_string(shader) + ":" + std::to_string(subShader) + ":" + std::to_string(pass) +
                          " keywords " + std::to_string(keywords.bits[0]));
        *channelMask = 0x10 + static_cast<uint32_t>(pass);
        return true;
    }
    VertexDeclaration* GetVertexDeclaration(uint32_t) override { return nullptr; }

    std::map<InstanceID, ParsedShaderDescription> shaders;
    // With this limit the fixture's subshader of 500 is passed over, while those of 200 and 100
    // are used.
    int lodLimit = 300;
    ShaderKeywordSet keywords;
    std::vector<std::string> applied;
};

// The keyword is written as the raw first word of the set, not as a keyword index, so the number
// in the log identifies the record that caused it.
ShaderVariantRecord Variant(uint32_t keyword, int passType)
{
    ShaderVariantRecord record{};
    record.keywords.bits[0] = keyword;
    record.passType = passType;
    return record;
}

class WarmUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Shader 10: a subshader above the limit, then one with pass types 4 (ordinary),
        // 5 (grab) and 4 again (only the first counts).
        services.shaders[10].subShaders = {
            {500, {{3, kShaderPassNormal}}},
            {200, {{4, kShaderPassNormal}, {5, kShaderPassGrab}, {4, kShaderPassNormal}}},
        };
        services.shaders[20].subShaders = {{100, {{0, kShaderPassNormal}, {11, kShaderPassNormal}}}};
        // A value that no record uses, so a test can tell the caller's keywords from those a
        // variant left behind.
        services.keywords.bits[0] = 777;
        SetCurrentGfxDevice(&device);
        SetShaderWarmUpServices(&services);
    }
    void TearDown() override
    {
        SetCurrentGfxDevice(nullptr);
        SetShaderWarmUpServices(nullptr);
    }

    RecordingGfxDevice device;
    RecordingShaderServices services;
};

// The frame and projection calls among everything the device logged.
std::vector<std::string> FrameAndProjectionCalls(const RecordingGfxDevice& device)
{
    std::vector<std::string> kept;
    for (const std::string& call : device.calls)
        if (call == "BeginFrame" || call == "EndFrame" || call == "LoadProjMatrix")
            kept.push_back(call);
    return kept;
}
} // namespace

TEST_F(WarmUpTest, DrawsEachWarmableVariantOnce)
{
    ShaderVariantCollection collection(kMemBaseObject, kCreateObjectDefault);
    collection.AddVariant(20, Variant(1, 0));
    collection.AddVariant(20, Variant(2, 11));
    collection.AddVariant(20, Variant(3, 12));  // pass types above 11 are never warmed
    collection.AddVariant(10, Variant(4, 4));
    collection.AddVariant(10, Variant(5, 5));   // a grab pass
    collection.AddVariant(10, Variant(6, 3));   // only in a subshader above the limit
    collection.AddVariant(10, Variant(7, 9));   // no such pass
    collection.AddVariant(99, Variant(8, 0));   // a shader that does not resolve
    collection.WarmUp();

    // Shaders in key order, records in list order.
    EXPECT_EQ(services.applied, (std::vector<std::string>{"10:1:0 keywords 4", "20:0:0 keywords 1",
                                                          "20:0:1 keywords 2"}));
    // The triangle is fetched and released once and then shared by the three draws, which follow
    // the applied passes in order: pass 0 of shader 10, then passes 0 and 1 of shader 20.
    EXPECT_EQ(device.vbo->calls, (std::vector<std::string>{"GetChunk 60 3 0 1", "Release 3 0", "Draw 16",
                                                          "Draw 16", "Draw 17"}));
    // Three vertices of 60 bytes make 180 bytes, all zero, so the triangle has no area.
    EXPECT_EQ(device.vbo->releasedBytes, std::vector<uint8_t>(180, 0));
    EXPECT_EQ(services.keywords.bits[0], 777u);
    EXPECT_TRUE(collection.IsWarmedUp());
}

TEST_F(WarmUpTest, SecondWarmUpDoesNothing)
{
    ShaderVariantCollection collection(kMemBaseObject, kCreateObjectDefault);
    collection.AddVariant(20, Variant(1, 0));
    collection.WarmUp();
    // The counts are taken after the first warm-up, so any further device or buffer call by the
    // second one would change them.
    const size_t deviceCalls = device.calls.size();
    const size_t draws = device.vbo->calls.size();
    collection.WarmUp();
    EXPECT_EQ(device.calls.size(), deviceCalls);
    EXPECT_EQ(device.vbo->calls.size(), draws);
    EXPECT_EQ(services.applied.size(), 1u);
}

TEST_F(WarmUpTest, FramesAndMatrices)
{
    struct Case
    {
        const char* name;
        // When the caller has already begun a frame, the warm-up must neither begin nor end one of
        // its own.
        bool insideFrame;
        bool ready;
        std::vector<std::string> deviceCalls;
        bool draws;
    };
    const Case cases[] = {
        {"outside a frame", false, true, {"BeginFrame", "LoadProjMatrix", "LoadProjMatrix", "EndFrame"}, true},
        {"inside a frame", true, true, {"LoadProjMatrix", "LoadProjMatrix"}, true},
        {"not ready", false, false, {"BeginFrame", "EndFrame"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingGfxDevice frameDevice;
        SetCurrentGfxDevice(&frameDevice);
        frameDevice.ready = c.ready;
        if (c.insideFrame)
            {
            frameDevice.BeginFrame();
            // Drops the test's own BeginFrame from the log, so what remains comes from the
            // warm-up.
            frameDevice.calls.clear();
        }
        Matrix4x4f projection;
        // This scale puts 3 at element (1, 1), so the check at the end of the loop can tell the
        // caller's projection from a leftover warm-up one.
        projection.MakeScale(Vector3f(2, 3, 4));
        frameDevice.LoadProjMatrix(projection);
        frameDevice.calls.clear();
        services.applied.clear();

        ShaderVariantCollection collection(kMemBaseObject, kCreateObjectDefault);
        collection.AddVariant(20, Variant(1, 0));
        collection.WarmUp();

        // The unit-square projection is loaded, then the saved one comes back.
        EXPECT_EQ(FrameAndProjectionCalls(frameDevice), c.deviceCalls);
        EXPECT_EQ(frameDevice.IsInsideFrame(), c.insideFrame);
        EXPECT_EQ(services.applied.size(), c.draws ? 1u : 0u);
        EXPECT_EQ(frameDevice.FetchProjMatrix().Get(1, 1), 3.0f);
    }
}

TEST_F(WarmUpTest, NoTriangleNoDraw)
{
    struct Case
    {
        const char* name;
        int renderer;
        bool hasSpace;
    };
    // In both cases there is no triangle to draw with. The warm-up still opens and closes its
    // frame, but applies no pass and leaves the projection alone.
    const Case cases[] = {{"renderer that draws nothing", kGfxRendererNull, true}, {"no space", 8, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingGfxDevice quietDevice(c.renderer);
        quietDevice.vboHasSpace = c.hasSpace;
        SetCurrentGfxDevice(&quietDevice);
        // The services are shared by the cases, so entries left by one would be counted in the
        // next.
        services.applied.clear();
        ShaderVariantCollection collection(kMemBaseObject, kCreateObjectDefault);
        collection.AddVariant(20, Variant(1, 0));
        collection.WarmUp();
        EXPECT_TRUE(services.applied.empty());
        EXPECT_EQ(FrameAndProjectionCalls(quietDevice), (std::vector<std::string>{"BeginFrame", "EndFrame"}));
        EXPECT_EQ(services.keywords.bits[0], 777u);
    }
}

// With nothing listed, the collection counts as warmed up without even beginning a frame.
TEST_F(WarmUpTest, EmptyCollectionTouchesNothing)
{
    ShaderVariantCollection collection(kMemBaseObject, kCreateObjectDefault);
    collection.WarmUp();
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_TRUE(device.calls.empty());
}
