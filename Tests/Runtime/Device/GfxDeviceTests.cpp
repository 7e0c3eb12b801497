#include "Runtime/Device/GfxDevice.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace
{
int s_AskedKind = -1;
int s_ShellApi = 0;
int s_BeforeHookRuns = 0;

GfxDevice* RecordingFactory(int kind)
{
    s_AskedKind = kind;
    return OLVEX_NEW(RecordingGfxDevice, kMemGfxDevice)(kind, true);
}
int ShellApi() { return s_ShellApi; }
void BeforeDevice() { ++s_BeforeHookRuns; }
} // namespace

TEST(GfxDeviceDeathTest, TheFirstTextureIdOfAProcessIsEleven)
{
    // A fresh process: no other test has taken an id yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RecordingGfxDevice device;
            std::exit(static_cast<int>(device.NextTextureId()));
        },
        ::testing::ExitedWithCode(11), "");
}

TEST(GfxDevice, TextureIdsNeverRepeat)
{
    RecordingGfxDevice device;
    const TextureID first = device.NextTextureId();
    EXPECT_GE(first, 11u);
    EXPECT_EQ(device.NextTextureId(), first + 1);
    device.ReturnTextureId(first + 1);
    EXPECT_EQ(device.NextTextureId(), first + 2);
    const uint32_t computeId = device.NextComputeBufferId();
    EXPECT_EQ(device.NextComputeBufferId(), computeId + 1);
}

TEST(GfxDevice, CreationMapsTheShellApiToADirectBackend)
{
    struct Case
    {
        int api;
        int kind;  // -1: the factory is not asked
        bool created;
    };
    const Case cases[] = {{2, 8, true}, {3, 11, true}, {4, 16, true}, {9, -1, false}, {0, -1, false}};
    SetGfxBackendFactory(&RecordingFactory);
    SetShellRenderingApiQuery(&ShellApi);
    EngineEventHooks::Instance().beforeGfxDeviceCreate.Register(&BeforeDevice);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.api);
        s_ShellApi = c.api;
        s_AskedKind = -1;
        s_BeforeHookRuns = 0;
        LogCapture capture;
        EXPECT_EQ(InitializeGfxDevice(), c.created);
        EXPECT_EQ(s_AskedKind, c.kind);
        EXPECT_EQ(HasGfxDevice(), c.created);
        EXPECT_EQ(s_BeforeHookRuns, 1);
        EXPECT_EQ(GetGfxThreadingMode(), 0);
        EXPECT_TRUE(NativeTextureMapExists());
        if (c.created)
        {
            EXPECT_EQ(&RealGfxDevice(), &CurrentGfxDevice());
        }
        EXPECT_EQ(capture.All().find("creating device client"), std::string::npos);
        ShutdownGfxDevice();
    }
    EngineEventHooks::Instance().beforeGfxDeviceCreate.Unregister(&BeforeDevice);
    SetGfxBackendFactory(nullptr);
    SetShellRenderingApiQuery(nullptr);
    EXPECT_EQ(CreateRealGfxDevice(kGfxRendererNull), nullptr);
}

TEST(GfxDevice, NativeTextureMapAdoptsAndReleases)
{
    SetShellRenderingApiQuery(nullptr);
    EXPECT_FALSE(InitializeGfxDevice());
    RecordingGfxDevice device;
    int objectA = 0, objectB = 0;
    device.AdoptOutsideTexture(40, &objectA, 2);
    EXPECT_EQ(NativeTextureFind(40), &objectA);
    device.AdoptOutsideTexture(40, &objectB, 2);
    EXPECT_EQ(NativeTextureFind(40), &objectB);
    device.ReleaseOutsideTexture(40);
    EXPECT_EQ(NativeTextureFind(40), nullptr);
    ShutdownGfxDevice();
    EXPECT_FALSE(NativeTextureMapExists());
}

TEST(GfxDevice, FlipProjectionChangesBuiltinsOnlyOnAToggle)
{
    RecordingGfxDevice device;
    Matrix4x4f& projection = device.GetBuiltinParamValues().Matrix(kBuiltinMatrixProjection);
    for (int i = 0; i < 16; ++i)
        projection.m_Data[i] = static_cast<float>(i + 1);
    const Matrix4x4f original = projection;
    const struct
    {
        bool flip;
        float paramsX;
        float sign;  // of the two flipped elements against the original
    } steps[] = {{true, -1.0f, -1.0f}, {true, -1.0f, -1.0f}, {false, 1.0f, 1.0f}, {false, 1.0f, 1.0f}};
    for (const auto& step : steps)
    {
        device.SetFlipProjectionY(step.flip);
        EXPECT_EQ(device.IsProjectionFlipped(), step.flip);
        EXPECT_EQ(device.GetBuiltinParamValues().Vector(kBuiltinVectorProjectionParams).x, step.paramsX);
        EXPECT_EQ(projection.Get(1, 1), step.sign * original.Get(1, 1));
        EXPECT_EQ(projection.Get(1, 3), step.sign * original.Get(1, 3));
        EXPECT_EQ(projection.Get(1, 2), original.Get(1, 2));
        EXPECT_EQ(projection.Get(1, 0), original.Get(1, 0));
    }
}

TEST(GfxDevice, LodFadeIsQuantizedBelowOne)
{
    RecordingGfxDevice device;
    const struct
    {
        float fade;
        float y;
    } cases[] = {{1.0f, 15.0f / 16.0f}, {0.5f, 0.5f}, {0.49f, 7.0f / 16.0f}, {0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        device.StoreLodFadeValue(c.fade);
        const BuiltinVector& v = device.GetBuiltinParamValues().Vector(kBuiltinVectorLODFade);
        EXPECT_EQ(v.x, c.fade);
        EXPECT_EQ(v.y, c.y) << c.fade;
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.w, 0.0f);
    }
}

TEST(GfxDevice, ProjectionAdjustment)
{
    RecordingGfxDevice device;
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = static_cast<float>(i + 1);
    Matrix4x4f kept = m;
    device.AdjustProjectionForApi(kept, true, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(kept.m_Data[i], m.m_Data[i]);

    Matrix4x4f adjusted = m;
    device.AdjustProjectionForApi(adjusted, false, true);
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(adjusted.Get(0, c), m.Get(0, c));
        EXPECT_EQ(adjusted.Get(1, c), -m.Get(1, c));
        EXPECT_EQ(adjusted.Get(2, c), 0.5f * m.Get(2, c) + 0.5f * m.Get(3, c));
        EXPECT_EQ(adjusted.Get(3, c), m.Get(3, c));
    }
}

TEST(GfxDevice, ScreenParamsAndStatistics)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.screenMemoryBytes, 64 * 64 * 12);
    stats.SetScreenParams(100, 50, 4, 4, 4, 0);
    EXPECT_EQ(stats.screenMemoryBytes, 100 * 50 * (4 + 1 * 8));
    stats.SetScreenParams(100, 50, 2, -1, -1, 4);
    EXPECT_EQ(stats.backBytesPerPixel, 2);
    EXPECT_EQ(stats.frontBytesPerPixel, 4);
    EXPECT_EQ(stats.screenMemoryBytes, 100 * 50 * (4 + 4 * (2 + 4)));
    stats.SetScreenParams(10, 10, -5, -5, -5, -1);
    EXPECT_EQ(stats.antialiasingSamples, 4);
    EXPECT_EQ(stats.backBytesPerPixel, 2);

    RecordingGfxDevice device;
    device.AddDrawCallStats(10, 30, 2);
    device.AddBatchStats(4, 8, 3);
    device.CountSetPass();
    device.PublishStats();
    device.ClearStatsRecord();
    EXPECT_EQ(device.GetFrameStats().drawCalls, 0);
    EXPECT_EQ(device.GetPublishedStats().drawCalls, 1);
    EXPECT_EQ(device.GetPublishedStats().drawnVertices, 30);
    EXPECT_EQ(device.GetPublishedStats().batchedObjects, 3);
    EXPECT_EQ(device.GetPublishedStats().setPassCalls, 1);
    device.RestoreStats();
    EXPECT_EQ(device.GetFrameStats().drawnPrimitives, 10);
}

TEST(GfxDevice, BaseSlotBehaviour)
{
    RecordingGfxDevice device;
    device.SetDeviceFlagValue(0x30);
    EXPECT_EQ(device.GetStencilReferenceBits(), 0x30);
    device.ApplyExtraDepthOffset(1.5f, 2.0f);
    EXPECT_EQ(device.ExtraDepthBias(), 1.5f);
    EXPECT_EQ(device.ExtraSlopeScaledDepthBias(), 2.0f);
    EXPECT_EQ(device.QueryTextureSize(5, 0, 0, 0, 0, 0).width, 1);
    EXPECT_EQ(device.DefaultHDRFormat(), 2);
    EXPECT_EQ(device.DefaultColorFormat(), 0);
    EXPECT_TRUE(device.IsThreadSafeQuery());
    EXPECT_TRUE(device.TryRecoverDevice());

    // Outside rendering forgets the cached state on both sides.
    device.calls.clear();
    device.PrepareForOutsideRendering();
    device.RecoverFromOutsideRendering();
    EXPECT_EQ(device.CountOf("ForgetCachedState"), 2u);
    EXPECT_EQ(device.GetCullOverride(), -1);

    // Matrix and winding: slot 26 then slot 36 with the negative-scale bit.
    device.calls.clear();
    device.LoadObjectMatrixAndWinding(Matrix4x4f().MakeIdentity(), 4);
    EXPECT_EQ(device.calls, (std::vector<std::string>{"LoadObjectMatrixAndWinding", "LoadObjectMatrix",
                                                      "SetNegativeScaleWinding"}));

    device.calls.clear();
    device.AdvanceDynamicVBOFrame();
    ASSERT_NE(device.vbo, nullptr);
    EXPECT_EQ(device.vbo->calls, (std::vector<std::string>{"NextFrame"}));
    EXPECT_EQ(device.CountOf("MakeDynamicVBO"), 1u);

    GetGraphicsCaps().maxRenderbufferSize = 128;
    EXPECT_TRUE(device.SupportsRenderTextureSize(128, 64, 0, 0));
    EXPECT_FALSE(device.SupportsRenderTextureSize(129, 64, 0, 0));
}

TEST(GfxDevice, ThreadableDeviceRefusesMainThreadPrograms)
{
    RecordingGfxDevice device(kGfxRendererOpenGLES3x, true);
    LogCapture capture;
    GpuStageEntry entries[kShaderStageCount] = {};
    device.SetShadersMainThread(entries, nullptr);
    EXPECT_NE(capture.All().find("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"),
              std::string::npos);
}

TEST(GfxDevice, BuiltinDefaults)
{
    RecordingGfxDevice device;
    BuiltinParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        const bool lightPosition = i >= 8 && i < 16;
        EXPECT_EQ(values.vectors[i].x, lightPosition ? 1.0f : 0.0f) << i;
        EXPECT_EQ(values.vectors[i].y, 0.0f);
    }
    // Built-in texture records: no texture, any dimension, the "_ST" parts at their neutral values.
    const Tintlore::TextureEnv& texture = values.textures[23];
    EXPECT_EQ(texture.textureID, 0u);
    EXPECT_EQ(texture.dimension, 5u);
    EXPECT_EQ(texture.declaredDimension, 5);
    EXPECT_EQ(texture.owner, nullptr);
    EXPECT_EQ(texture.stOffset, -1);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(texture.uvScale[i], 1.0f);
        EXPECT_EQ(texture.scale[i], 1.0f);
        EXPECT_EQ(texture.offset[i], 0.0f);
    }
    EXPECT_EQ(texture.defaultTextureName, -1);
    for (int stage = 0; stage < kShaderStageCount; ++stage)
        EXPECT_EQ(device.PerDrawMatrixTable(stage)[5].location, -1);

    ChannelBindingMask mask;
    mask.Reset();
    mask.Add(kVertexChannelTexCoord2, 14);
    mask.Add(kVertexChannelNormal, -1);
    EXPECT_EQ(mask.slotMask, 1u << 14);
    EXPECT_EQ(mask.channelMask, (1u << 5) | (1u << 1));
    EXPECT_EQ(mask.channelForSlot[14], 5);
    EXPECT_EQ(mask.channelForSlot[13], -1);
}

TEST(GraphicsCaps, DefaultsBeforeTheSurvey)
{
    GraphicsCaps caps;
    EXPECT_EQ(caps.shaderLevel, 20);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxAnisotropy, 1);
    EXPECT_EQ(caps.maxTextureUnits, 8);
    EXPECT_EQ(caps.maxVertexTextureUnits, 1);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubemapSize, 64);
    EXPECT_EQ(caps.maxRenderbufferSize, 128);
    EXPECT_EQ(caps.maxRenderTargets, 1);
    EXPECT_EQ(caps.driverVersionMajor, 0);
    EXPECT_EQ(caps.driverVersionMinor, 0);
    EXPECT_EQ(caps.defaultChannelSet, 4);
    EXPECT_EQ(caps.gles.maxSamples, 1);
    EXPECT_EQ(caps.gles.apiLevel, 0);
    for (int i = 0; i < kTextureFormatCount; ++i)
        EXPECT_EQ(caps.supportsTextureFormat[i], i <= 21) << i;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        EXPECT_EQ(caps.supportsRenderTextureFormat[i], i == 7 || i == 9) << i;
    for (uint8_t entry : caps.formatTable)
        EXPECT_EQ(entry, 0xFF);
}

TEST(RenderStates, DefaultsAndInterning)
{
    const BlendDescription blend = DefaultBlendDescription();
    EXPECT_EQ(blend.writeMask, 15u);
    EXPECT_EQ(blend.srcColor, kBlendOne);
    EXPECT_EQ(blend.dstAlpha, kBlendZero);
    EXPECT_EQ(DefaultDepthDescription().func, kFuncLess);
    EXPECT_EQ(DefaultStencilDescription().frontFunc, kFuncAlways);
    EXPECT_EQ(DefaultStencilDescription().readMask, 255);
    EXPECT_EQ(DefaultRasterDescription().cullMode, kCullBack);

    struct Blend : BlendStateObject
    {
        BlendDescription d;
    };
    StateObjectSet<BlendDescription, Blend> blends;
    const auto make = [](const BlendDescription& d) { return Blend{{}, d}; };
    BlendDescription a = DefaultBlendDescription();
    BlendDescription b = a;
    b.zero[1] = 7;  // byte 12: not compared
    BlendDescription c = a;
    c.alphaOp = kBlendOpMax;
    EXPECT_EQ(blends.Intern(a, make), blends.Intern(b, make));
    EXPECT_NE(blends.Intern(a, make), blends.Intern(c, make));
    EXPECT_EQ(blends.Size(), 2u);

    struct Raster : RasterStateObject
    {
        RasterDescription d;
    };
    StateObjectSet<RasterDescription, Raster> rasters;
    const auto makeRaster = [](const RasterDescription& d) { return Raster{{}, d}; };
    RasterDescription r = DefaultRasterDescription();
    RasterDescription r2 = r;
    r2.zero = 99;
    EXPECT_EQ(rasters.Intern(r, makeRaster), rasters.Intern(r2, makeRaster));

    struct Depth : DepthStateObject
    {
    };
    StateObjectSet<DepthDescription, Depth> depths;
    const auto makeDepth = [](const DepthDescription&) { return Depth{}; };
    EXPECT_EQ(depths.Intern(DepthDescription{1, kFuncLess}, makeDepth),
              depths.Intern(DepthDescription{1, kFuncLess}, makeDepth));
    EXPECT_NE(depths.Intern(DepthDescription{0, kFuncLess}, makeDepth),
              depths.Intern(DepthDescription{1, kFuncLess}, makeDepth));
}

namespace
{
// Keeps what the default channel buffers are filled with.
class ChannelBufferDevice : public RecordingGfxDevice
{
public:
    VertexBuffer* MakeVertexBuffer() override
    {
        RecordingGfxDeviceBase::MakeVertexBuffer();
        return reinterpret_cast<VertexBuffer*>(&buffers[made++]);
    }
    void UpdateVertexBufferData(VertexBuffer* b, int usage, int flags, size_t size, const void* data,
                                uint32_t uploadFlags) override
    {
        RecordingGfxDeviceBase::UpdateVertexBufferData(b, usage, flags, size, data, uploadFlags);
        const uint32_t* words = static_cast<const uint32_t*>(data);
        contents[b].assign(words, words + size / 4);
    }
    int buffers[2] = {};
    int made = 0;
    std::map<VertexBuffer*, std::vector<uint32_t>> contents;
};
} // namespace

TEST(GfxDevice, DefaultChannelBuffersGrowToAPowerOfTwo)
{
    ChannelBufferDevice device;
    uint32_t stride = 0;
    VertexBuffer* normals = device.GetDefaultChannelBuffer(1, 3, &stride);
    EXPECT_EQ(stride, 8u);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(device.contents[normals],
              (std::vector<uint32_t>{0x00FF0000, 0xFF, 0x00FF0000, 0xFF, 0x00FF0000, 0xFF, 0x00FF0000, 0xFF}));
    device.calls.clear();
    EXPECT_EQ(device.GetDefaultChannelBuffer(1, 4, &stride), normals);
    EXPECT_EQ(device.CountOf("UpdateVertexBufferData"), 0u);
    device.GetDefaultChannelBuffer(1, 9, &stride);
    EXPECT_EQ(device.contents[normals].size(), 32u);

    VertexBuffer* others = device.GetDefaultChannelBuffer(0, 0, &stride);
    EXPECT_NE(others, normals);
    EXPECT_EQ(device.contents[others], (std::vector<uint32_t>{0xFFFFFFFF, 0}));
    device.calls.clear();
    device.ReleaseBaseResources();
    EXPECT_EQ(device.CountOf("DropVertexBuffer"), 2u);
}
