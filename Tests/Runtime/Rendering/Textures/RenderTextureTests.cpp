// Render textures on a recording device: creation checks and their messages, size halving,
// sample counts, depth-only targets, refused setters, release; binding targets, resolves, mips,
// viewports and grabs.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// One refused description. The message is matched as part of a log line, and exactly one line has
// to contain it.
struct CreateFailure
{
    const char* name;
    int width, height, dimension, colorFormat;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*caps)(GraphicsCaps&);
    const char* message;
};

// Stands in for cases that need no caps change, so the loop can call the pointer without a null
// check.
void NoChange(GraphicsCaps&) {}

// Destroying the bound target is reported; tests that bound one go back to the back buffer.
void UnbindAndDestroy(RenderTexture* texture)
{
    RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    DestroyObjectNow(texture);
}

// Counts lines, not occurrences: a line holding the text twice still counts as one. Both a missing
// message and a repeated one give false.
bool MentionsOnce(LogCapture& log, const std::string& text)
{
    size_t count = 0;
    for (const CapturedLine& line : log.Lines())
        count += line.text.find(text) != std::string::npos;
    return count == 1;
}
} // namespace

TEST(RenderTextureCreate, RefusedDescriptionsLogTheirReasonAndMakeNoSurface)
{
    // Each row is meant to fail on one check. 256 x 128 has two powers of two, so the unequal
    // sides are what fails. 600 is above the maximum of 512 but cannot be halved, being no power
    // of two, so it is too large; 1024 could be halved, but a maximum of 3 gets its own message.
    // The depth cube is refused with the cube caps left alone, because of its format.
    const CreateFailure cases[] = {
        {"zero width", 0, 10, kTexDim2D, 0, &NoChange,
         "RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube not square", 256, 128, kTexDimCube, 0, &NoChange,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"cube without cube targets", 256, 256, kTexDimCube, 0,
         [](GraphicsCaps& c) { c.gles.hasCubeRenderTextures = false; },
         "RenderTexture.Create failed: cubemap not supported."},
        {"depth cube", 256, 256, kTexDimCube, kRTFormatDepth, &NoChange,
         "RenderTexture.Create failed: cubemap not supported."},
        {"too large and not a power of two", 600, 600, kTexDim2D, 0,
         [](GraphicsCaps& c) { c.maxRenderbufferSize = 512; },
         "RenderTexture.Create failed: requested size is too large."},
        {"tiny maximum", 1024, 1024, kTexDim2D, 0, [](GraphicsCaps& c) { c.maxRenderbufferSize = 3; },
         "RenderTexture.Create failed: maxRenderTextureSize is too small"},
        {"format", 64, 64, kTexDim2D, kRTFormatARGBFloat,
         [](GraphicsCaps& c) { c.supportsRenderTextureFormat[kRTFormatARGBFloat] = false; },
         "RenderTexture.Create failed: format unsupported."},
        {"npot", 100, 64, kTexDim2D, 0, [](GraphicsCaps& c) { c.gles.renderTextureNpotSupport = 0; },
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"volume", 32, 32, kTexDim3D, 0, [](GraphicsCaps& c) { c.hasVolumeRenderTextures = false; },
         "RenderTexture.Create failed: volume texture not supported."},
    };
    for (const CreateFailure& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTargetScope scope;
        // The caps are changed after the scope is set up and before Create consults them. Each
        // case has its own scope, so one row's change has to be made afresh and is not shared
        // through the table.
        c.caps(GetGraphicsCaps());
        RenderTexture* texture = NewRenderTexture(64, 64, c.dimension, c.colorFormat);
        // The setters are still accepted here because the texture has not been created, which lets
        // even a zero width get as far as Create.
        texture->SetWidth(c.width);
        texture->SetHeight(c.height);
        LogCapture log;
        EXPECT_FALSE(texture->Create());
        EXPECT_TRUE(MentionsOnce(log, c.message)) << log.All();
        EXPECT_FALSE(texture->IsCreated());
        // A refusal must come before the device is asked for a surface, so nothing is left to
        // clean up.
        EXPECT_EQ(scope.device.surfaces.size(), 0u);
        DestroyObjectNow(texture);
    }
}

TEST(RenderTextureCreate, PowerOfTwoSizesAboveTheMaximumAreHalved)
{
    RenderTargetScope scope;
    GetGraphicsCaps().maxRenderbufferSize = 512;
    RenderTexture* texture = NewRenderTexture(1024, 1024);
    ASSERT_TRUE(texture->Create());
    // One halving takes 1024 to 512. The texture's own description is rewritten, not just the
    // surfaces, so callers reading the size afterwards get the real one.
    EXPECT_EQ(texture->GetWidth(), 512);
    EXPECT_EQ(texture->GetHeight(), 512);
    EXPECT_EQ(texture->GetColorSurface()->width, 512);
    EXPECT_EQ(texture->GetDepthSurface()->height, 512);
    DestroyObjectNow(texture);
}

TEST(RenderTextureCreate, HalvingStopsWhenTheDeviceRefusesEvenTheSmallestSize)
{
    // Refuses every size, whatever the caps allow, so the halving can only end at its lower limit.
    struct RefusingDevice : TargetRecordingDevice
    {
        bool SupportsRenderTextureSize(int, int, int, int) override { return false; }
    };
    ResetGraphicsCaps();
    RefusingDevice device;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.hasRenderTextures = true;
    // The caps alone would let the halving end at 64; the device's refusal drives it further down.
    caps.maxRenderbufferSize = 64;
    SetCurrentGfxDevice(&device);
    RenderTexture* texture = NewRenderTexture(1024, 1024);
    LogCapture log;
    EXPECT_FALSE(texture->Create());
    EXPECT_NE(log.All().find("requested size is too large."), std::string::npos);
    // Eight halvings lead from 1024 to 4, where the search gives up. The reduced size stays in the
    // description although Create failed.
    EXPECT_EQ(texture->GetWidth(), 4);
    DestroyObjectNow(texture);
    // The device is a local object, so it must stop being the current one before this function
    // returns. The texture is destroyed first, while the device is still there.
    SetCurrentGfxDevice(nullptr);
    ResetGraphicsCaps();
}

// Caps outlive the device they describe (its shutdown leaves them): a texture asked for with no
// device is refused and says so, instead of reaching for a device that is gone.
TEST(RenderTextureCreate, WithoutADeviceCreationIsRefusedEvenWhenTheCapsAllowIt)
{
    ResetGraphicsCaps();
    // The caps say that render textures are supported, so the missing device is the reason left
    // for the refusal.
    GetGraphicsCaps().gles.hasRenderTextures = true;
    SetCurrentGfxDevice(nullptr);
    ASSERT_FALSE(HasGfxDevice());
    RenderTexture* texture = NewRenderTexture(16, 16);
    LogCapture log;
    EXPECT_FALSE(texture->Create());
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_TRUE(MentionsOnce(log, "no graphics device")) << log.All();
    DestroyObjectNow(texture);
    // Puts the caps back so that the support switched on above does not carry over into later
    // tests.
    ResetGraphicsCaps();
}

TEST(RenderTextureCreate, SampleCountsFollowTheMasks)
{
    struct Case
    {
        const char* name;
        int requested;
        // Bit n allows n samples: (1u << 1) | (1u << 4) permits 1 and 4.
        uint32_t mask;
        bool multisampleFramebuffer;
        int dimension;
        int expected;
    };
    // A count that is not allowed goes down to the nearest allowed one, never up: 8 becomes 4
    // under a mask of 1, 2 and 4, while 2 becomes 1 under a mask of 1 and 4. A cube or a device
    // without multisample framebuffers gets one sample even where the mask allows 4.
    const Case cases[] = {
        {"8 where 4 is allowed", 8, (1u << 1) | (1u << 2) | (1u << 4), true, kTexDim2D, 4},
        {"8 where only 1 is allowed", 8, 1u << 1, true, kTexDim2D, 1},
        {"2 refused becomes 1", 2, (1u << 1) | (1u << 4), true, kTexDim2D, 1},
        {"no multisample framebuffer", 4, (1u << 1) | (1u << 4), false, kTexDim2D, 1},
        {"cube keeps one sample", 4, (1u << 1) | (1u << 4), true, kTexDimCube, 1},
        {"exact match", 2, (1u << 1) | (1u << 2), true, kTexDim2D, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTargetScope scope;
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.gles.hasMultisampleFramebuffer = c.multisampleFramebuffer;
        // The textures here have colour format 0, and this entry of the table governs their sample
        // count.
        caps.renderTextureSampleMask[0] = c.mask;
        // After the size and dimension come colour format, depth format and sample count. Calls
        // that leave out the last two get depth format 2 and one sample.
        RenderTexture* texture = NewRenderTexture(64, 64, c.dimension, 0, 2, c.requested);
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(texture->GetColorSurface()->samples, c.expected);
        // Colour and depth must end up with the same count, since they are bound together as one
        // target.
        EXPECT_EQ(texture->GetDepthSurface()->samples, c.expected);
        // Multisampled colour without direct multisample rendering resolves into the texture id.
        EXPECT_EQ(texture->GetResolveSurface() != nullptr, c.expected > 1);
        if (c.expected > 1)
        {
            // The multisampled surface has no texture id of its own; shaders sample the
            // single-sampled resolve surface, which holds the texture's id.
            EXPECT_EQ(texture->GetColorSurface()->textureId, 0u);
            EXPECT_EQ(texture->GetResolveSurface()->textureId, texture->GetTextureId());
            EXPECT_EQ(texture->GetResolveSurface()->samples, 1);
        }
        else
            EXPECT_EQ(texture->GetColorSurface()->textureId, texture->GetTextureId());
        DestroyObjectNow(texture);
    }
}

TEST(RenderTextureCreate, DepthOnlyTargetWithoutDepthBufferGetsSixteenBits)
{
    RenderTargetScope scope;
    // The last argument asks for depth format 0, no depth buffer, which a depth-only target cannot
    // work with.
    RenderTexture* texture = NewRenderTexture(128, 128, kTexDim2D, kRTFormatShadowMap, 0);
    LogCapture log;
    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(MentionsOnce(log, "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth "
                                  "buffer. Changing to a 16 bit depth buffer."));
    // Format 1 is the 16-bit one. The change is written back to the description as well as used
    // for the surface.
    EXPECT_EQ(texture->GetDepthFormat(), 1);
    EXPECT_EQ(texture->GetDepthSurface()->format, 1);
    // The depth surface is the one sampled; the colour surface has no storage.
    EXPECT_EQ(texture->GetDepthSurface()->textureId, texture->GetTextureId());
    EXPECT_EQ(texture->GetDepthSurface()->flags & kSurfaceFlagShadowMap, kSurfaceFlagShadowMap);
    EXPECT_EQ(texture->GetColorSurface()->textureId, 0u);
    EXPECT_EQ(texture->GetColorSurface()->flags & kSurfaceFlagNoStorage, kSurfaceFlagNoStorage);
    DestroyObjectNow(texture);
}

TEST(RenderTextureCreate, ColourTargetWithDepthCanSampleItsDepth)
{
    RenderTargetScope scope;
    RenderTexture* texture = NewRenderTexture(64, 32);
    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(texture->IsDepthSampleable());
    EXPECT_EQ(texture->GetDepthSurface()->textureId, texture->GetDepthTextureId());
    EXPECT_NE(texture->GetDepthTextureId(), texture->GetTextureId());
    // Both ids lead back to the same texture, so a lookup by the depth id finds its owner just as
    // the colour id does.
    EXPECT_EQ(TextureIdRegistry::Find(texture->GetDepthTextureId()), texture);
    EXPECT_EQ(TextureIdRegistry::Find(texture->GetTextureId()), texture);
    // Saved now because the texture cannot be asked for its id once destroyed. The lookup
    // afterwards shows that destruction also removes the depth entry.
    const TextureID depthId = texture->GetDepthTextureId();
    DestroyObjectNow(texture);
    EXPECT_EQ(TextureIdRegistry::Find(depthId), nullptr);
}

TEST(RenderTextureCreate, SettersAfterCreationAreRefusedAndKeepTheOldValue)
{
    struct Case
    {
        const char* property;
        std::function<void(RenderTexture*)> set;
        // Getters returning a bool are cast to int so that one signature serves every property.
        std::function<int(const RenderTexture*)> get;
    };
    // The new values are meant to differ from those the texture was created with, such as a width
    // of 32 against 64; otherwise an accepted setter would go unnoticed.
    const Case cases[] = {
        {"width", [](RenderTexture* t) { t->SetWidth(32); }, [](const RenderTexture* t) { return t->GetWidth(); }},
        {"height", [](RenderTexture* t) { t->SetHeight(32); }, [](const RenderTexture* t) { return t->GetHeight(); }},
        {"anti-aliasing", [](RenderTexture* t) { t->SetAntiAliasing(4); },
         [](const RenderTexture* t) { return t->GetAntiAliasing(); }},
        {"depth format", [](RenderTexture* t) { t->SetDepthFormat(0); },
         [](const RenderTexture* t) { return t->GetDepthFormat(); }},
        {"color format", [](RenderTexture* t) { t->SetColorFormat(kRTFormatRGB565); },
         [](const RenderTexture* t) { return t->GetColorFormat(); }},
        {"mipmap mode", [](RenderTexture* t) { t->SetMipMap(true); },
         [](const RenderTexture* t) { return int(t->GetMipMap()); }},
        {"mipmap generation", [](RenderTexture* t) { t->SetGenerateMips(false); },
         [](const RenderTexture* t) { return int(t->GetGenerateMips()); }},
        {"dimension", [](RenderTexture* t) { t->SetDimension(kTexDimCube); },
         [](const RenderTexture* t) { return t->GetDimension(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.property);
        RenderTargetScope scope;
        RenderTexture* texture = NewRenderTexture(64, 64);
        ASSERT_TRUE(texture->Create());
        // Read after creation and before the setter, so the comparison below is against the value
        // in use.
        const int before = c.get(texture);
        LogCapture log;
        c.set(texture);
        EXPECT_TRUE(MentionsOnce(log, std::string("Setting ") + c.property +
                                          " of already created render texture is not supported!"))
            << log.All();
        EXPECT_EQ(c.get(texture), before);
        DestroyObjectNow(texture);
    }
}

TEST(RenderTextureCreate, InvalidValuesAreRefusedBeforeTheCreatedCheck)
{
    RenderTargetScope scope;
    RenderTexture* texture = NewRenderTexture(64, 64);
    LogCapture log;
    // 3 lies between allowed sample counts and is refused rather than rounded to 2 or 4.
    texture->SetAntiAliasing(3);
    texture->SetDepthFormat(3);
    texture->SetColorFormat(22);
    EXPECT_TRUE(MentionsOnce(log, "Invalid antiAliasing value (must be 1, 2, 4 or 8)"));
    EXPECT_TRUE(MentionsOnce(log, "Invalid DepthBufferFormat!"));
    EXPECT_TRUE(MentionsOnce(log, "Invalid RenderTextureFormat!"));
    // Each property keeps what NewRenderTexture gave it: one sample, depth format 2 and colour
    // format 0.
    EXPECT_EQ(texture->GetAntiAliasing(), 1);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    DestroyObjectNow(texture);
}

TEST(RenderTextureCreate, ReleaseDropsEverySurfaceAndTellsTheCameras)
{
    RenderTargetScope scope;
    // Static so that the hook, a lambda without captures, can reach it. It is cleared first
    // because a static keeps its content if the test runs again in the same process.
    static std::vector<RenderSurfaceBase*> forgotten;
    forgotten.clear();
    GetRenderTargetHooks().releasingRenderSurface = [](RenderSurfaceBase* s) { forgotten.push_back(s); };
    RenderTexture* texture = NewRenderTexture(64, 64, kTexDim2D, 0, 2, 4);
    ASSERT_TRUE(texture->Create());
    // The three are the multisampled colour surface, the surface it resolves into and the
    // multisampled depth surface.
    ASSERT_EQ(scope.device.LiveSurfaceCount(), 3u);
    // 4 samples x (64 x 64 x 4 colour + 64 x 64 x 4 depth).
    EXPECT_EQ(scope.device.GetFrameStats().renderTextureMemory, 4 * (16384 + 16384));
    texture->Release();
    EXPECT_EQ(scope.device.LiveSurfaceCount(), 0u);
    // The hook runs once for each surface, the resolve surface included, so holders of a surface
    // pointer can drop it.
    EXPECT_EQ(forgotten.size(), 3u);
    EXPECT_EQ(scope.device.GetFrameStats().renderTextureMemory, 0);
    // The description stays: the next use makes the surfaces again.
    EXPECT_TRUE(texture->Create());
    EXPECT_EQ(scope.device.LiveSurfaceCount(), 3u);
    DestroyObjectNow(texture);
    // Destroying a created texture releases its surfaces too, without a separate Release.
    EXPECT_EQ(scope.device.LiveSurfaceCount(), 0u);
}

TEST(RenderTextureCreate, ReleaseAllBindsTheBackBufferAndDropsEveryListedTexture)
{
    RenderTargetScope scope;
    // Counts are taken relative to this one, so textures that already exist elsewhere do not
    // disturb the test.
    const size_t listed = RenderTextureListCount();
    RenderTexture* a = NewRenderTexture(64, 64);
    RenderTexture* b = NewRenderTexture(32, 32);
    // Textures are listed from construction on; neither has any surfaces at this point.
    EXPECT_EQ(RenderTextureListCount(), listed + 2);
    // One texture is bound and the other merely created, so ReleaseAll has to deal with both
    // states.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(a, 0, -1, 0));
    ASSERT_TRUE(b->Create());
    RenderTexture::ReleaseAll();
    EXPECT_FALSE(a->IsCreated());
    EXPECT_FALSE(b->IsCreated());
    EXPECT_EQ(ActiveRenderSurfaceTexture(), nullptr);
    // The test never bound the back buffer itself, so this last setup must come from ReleaseAll.
    EXPECT_EQ(scope.device.setups.back().color[0], &scope.device.backColor);
    DestroyObjectNow(a);
    DestroyObjectNow(b);
    EXPECT_EQ(RenderTextureListCount(), listed);
}

TEST(RenderTextureCreate, ReleasingTheActiveTargetIsReported)
{
    RenderTargetScope scope;
    RenderTexture* texture = NewRenderTexture(64, 64);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
    LogCapture log;
    // Releasing the bound texture is reported but still carried out: the active target becomes
    // null, so no separate unbinding is needed before the texture is destroyed.
    texture->Release();
    EXPECT_TRUE(MentionsOnce(log, "Releasing render texture that is set to be RenderTexture.active!"));
    EXPECT_EQ(ActiveRenderSurfaceTexture(), nullptr);
    DestroyObjectNow(texture);
}

// ------------------------------------------------------------------ binding

TEST(RenderTargetBinding, VolumeTargetIsRefusedAndReportedOnce)
{
    RenderTargetScope scope;
    // Sets up the store behind messages reported once; it has to exist before the first bind. The
    // matching destroy call ends the test.
    CreateReportedOnceMessages();
    RenderTexture* texture = NewRenderTexture(32, 32, kTexDim3D);
    LogCapture log;
    EXPECT_FALSE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
    // The second attempt is refused like the first but must not add a second log line.
    EXPECT_FALSE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
    EXPECT_TRUE(MentionsOnce(log, "3D RenderTexture cannot be set as active render target")) << log.All();
    // The refusal comes before the device is touched, so the previous target stays bound.
    EXPECT_EQ(scope.device.CountOf("SetRenderTargets"), 0u);
    DestroyObjectNow(texture);
    DestroyReportedOnceMessages();
}

TEST(RenderTargetBinding, MipLevelIsClampedAndSizesTheViewport)
{
    struct Case
    {
        int requested, used;
        GfxRect viewport;
    };
    // A 64-pixel texture has levels 0 to 6, from 64 down to 1. Level 5 gives 64 >> 5 = 2 pixels; 9
    // is lowered to 6 and -3 is raised to 0.
    const Case cases[] = {{0, 0, {0, 0, 64, 64}}, {5, 5, {0, 0, 2, 2}}, {6, 6, {0, 0, 1, 1}}, {9, 6, {0, 0, 1, 1}},
                          {-3, 0, {0, 0, 64, 64}}};
    RenderTargetScope scope;
    RenderTexture* texture = NewRenderTexture(64, 64, kTexDim2D, 0, 2, 1, true);
    ASSERT_TRUE(texture->GetMipMap());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture, c.requested, -1, 0));
        EXPECT_EQ(scope.device.setups.back().mipLevel, c.used);
        EXPECT_EQ(scope.device.viewports.back(), c.viewport);
    }
    UnbindAndDestroy(texture);
}

TEST(RenderTargetBinding, TextureWithoutMipsAlwaysBindsLevelZero)
{
    RenderTargetScope scope;
    RenderTexture* texture = NewRenderTexture(64, 64);
    // If level 3 were honoured the viewport would be 64 >> 3 = 8 pixels wide. Without mips the
    // request is ignored and the full size is used.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture, 3, -1, 0));
    EXPECT_EQ(scope.device.setups.back().mipLevel, 0);
    EXPECT_EQ(scope.device.viewports.back(), (GfxRect{0, 0, 64, 64}));
    UnbindAndDestroy(texture);
}

TEST(RenderTargetBinding, LeavingAMultisampledTargetResolvesIt)
{
    RenderTargetScope scope;
    RenderTexture* msaa = NewRenderTexture(64, 64, kTexDim2D, 0, 2, 4);
    RenderTexture* plain = NewRenderTexture(64, 64);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(msaa, 0, -1, 0));
    EXPECT_TRUE(scope.device.merges.empty());
    // Rebinding the same target keeps it unresolved unless asked.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(msaa, 0, -1, 0));
    EXPECT_TRUE(scope.device.merges.empty());
    // Flag 8 asks for a resolve even though the target does not change.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(msaa, 0, -1, 8));
    ASSERT_EQ(scope.device.merges.size(), 1u);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(plain, 0, -1, 0));
    // Leaving the target resolves it again, although the flagged bind already did so once.
    ASSERT_EQ(scope.device.merges.size(), 2u);
    // A merge is recorded as source and destination: from the multisampled surface into the one
    // that is sampled.
    EXPECT_EQ(scope.device.merges.back().first, msaa->GetColorSurface());
    EXPECT_EQ(scope.device.merges.back().second, msaa->GetResolveSurface());
    // Leaving a single-sampled target has nothing to resolve.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0));
    EXPECT_EQ(scope.device.merges.size(), 2u);
    // The back buffer is bound by now, so both can be destroyed without the report about an active
    // target.
    DestroyObjectNow(msaa);
    DestroyObjectNow(plain);
}

TEST(RenderTargetBinding, SetupCarriesFlagsAndConsumesPendingActions)
{
    struct Case
    {
        // The flags given to MakeCurrentTarget are not those handed to the device: 2 becomes 8, 4
        // becomes 1, 8 becomes 2 and 16 stays 16. So 30 = 2 + 4 + 8 + 16 arrives as 8 + 1 + 2 + 16
        // = 27.
        int flags;
        int setupFlags;
        // Flag 4 replaces the pending colour load action with 2, and flag 8 does the same for
        // depth. Without them the pending value 1 goes through.
        uint8_t colorLoad, depthLoad;
    };
    // Pending actions on the surfaces: colour load 1 / store 3, depth load 1 / store 4.
    const Case cases[] = {{0, 0, 1, 1}, {4, 1, 2, 1}, {8, 2, 1, 2}, {16, 16, 1, 1}, {2, 8, 1, 1}, {30, 27, 2, 2}};
    RenderTargetScope scope;
    RenderTexture* texture = NewRenderTexture(64, 64);
    ASSERT_TRUE(texture->Create());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Set again in every round, because each bind uses the pending actions up.
        texture->GetColorSurface()->pendingLoadAction = 1;
        texture->GetColorSurface()->pendingStoreAction = 3;
        texture->GetDepthSurface()->pendingLoadAction = 1;
        texture->GetDepthSurface()->pendingStoreAction = 4;
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture, 0, 2, c.flags));
        const RenderTargetSetup& setup = scope.device.setups.back();
        EXPECT_EQ(setup.flags, c.setupFlags);
        EXPECT_EQ(setup.colorLoadAction[0], c.colorLoad);
        // Store actions pass through unchanged whatever the flags are; colour and depth use
        // different values so that a mix-up would show.
        EXPECT_EQ(setup.colorStoreAction[0], 3);
        EXPECT_EQ(setup.depthLoadAction, c.depthLoad);
        EXPECT_EQ(setup.depthStoreAction, 4);
        EXPECT_EQ(setup.cubeFace, 2);
        // The pending actions return to 0 once bound, so they apply to one bind and do not leak
        // into the next.
        EXPECT_EQ(texture->GetColorSurface()->pendingLoadAction, 0);
        EXPECT_EQ(texture->GetDepthSurface()->pendingStoreAction, 0);
    }
    UnbindAndDestroy(texture);
}

TEST(RenderTargetBinding, BackBufferViewportComesFromCameraThenScreen)
{
    RenderTargetScope scope;
    RenderTargetHooks& hooks = GetRenderTargetHooks();
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0));
    // This size applies before the test installs either hook. The back buffer is not flipped,
    // unlike a texture target under the default conventions.
    EXPECT_EQ(scope.device.viewports.back(), (GfxRect{0, 0, 320, 240}));
    EXPECT_FALSE(scope.device.flipped);

    hooks.screenSize = [](int* w, int* h) { *w = 1280, *h = 720; return true; };
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0));
    EXPECT_EQ(scope.device.viewports.back(), (GfxRect{0, 0, 1280, 720}));

    // The screen hook is still installed, so the camera's rectangle has to take precedence over
    // it.
    hooks.currentCameraPixelRect = [](float* x, float* y, float* w, float* h) {
        *x = 10.4f, *y = 20.6f, *w = 100.5f, *h = 50.2f;
        return true;
    };
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0));
    // Coordinates are rounded, not cut off: 10.4 gives 10, but 20.6 gives 21 where cutting would
    // give 20.
    EXPECT_EQ(scope.device.viewports.back(), (GfxRect{10, 21, 101, 50}));

    // Flag 1 keeps the viewport.
    const size_t viewports = scope.device.viewports.size();
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 1));
    EXPECT_EQ(scope.device.viewports.size(), viewports);
}

TEST(RenderTargetBinding, TextureTargetsFlipUnlessTheDeviceUsesOpenGLConventions)
{
    RenderTargetScope scope;
    RenderTexture* texture = NewRenderTexture(64, 64);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
    EXPECT_TRUE(scope.device.flipped);
    EXPECT_EQ(ActiveRenderSurfaceTexture(), texture);
    // The same target is bound again after the change, which shows that the flip is worked out on
    // every bind rather than kept with the texture.
    GetGraphicsCaps().usesOpenGLConventions = true;
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
    EXPECT_FALSE(scope.device.flipped);
    UnbindAndDestroy(texture);
}

TEST(RenderTargetBinding, TextureThatCannotBeCreatedBindsTheBackBuffer)
{
    RenderTargetScope scope;
    RenderTexture* texture = NewRenderTexture(64, 64);
    // The texture's description is valid; the failure comes from the device, while the surfaces
    // are being made.
    scope.device.refuseDepthSurfaces = true;
    LogCapture log;
    // The call still returns true because something was bound. The return value therefore does not
    // tell a caller that its texture was replaced by the back buffer.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(texture, 0, -1, 0));
    EXPECT_TRUE(MentionsOnce(log, "RenderTexture.Create failed"));
    EXPECT_EQ(scope.device.setups.back().color[0], &scope.device.backColor);
    EXPECT_EQ(scope.device.setups.back().depth, &scope.device.backDepth);
    EXPECT_EQ(ActiveRenderSurfaceTexture(), nullptr);
    UnbindAndDestroy(texture);
}

TEST(RenderTargetBinding, GrabIsCutToTheTargetAndTheTexture)
{
    struct Case
    {
        int x, y, width, height;
        // A negative start shortens the grab: -5 with width 20 ends at 15, leaving 15 columns, and
        // -3 with height 8 leaves 5 rows. The 100 x 100 request at 4, 4 is limited to the
        // texture's 32 x 16. From -40 a width of 20 ends at -20, wholly outside, so the device is
        // not called.
        std::vector<int> expected; // x, y, width, height; empty: no grab
    };
    const Case cases[] = {
        {-5, 0, 20, 10, {0, 0, 15, 10}},
        {0, -3, 8, 8, {0, 0, 8, 5}},
        {4, 4, 100, 100, {4, 4, 32, 16}},
        {-40, 0, 20, 10, {}},
    };
    RenderTargetScope scope;
    RenderTexture* texture = NewRenderTexture(32, 16);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        // Cleared in each round so that the count below belongs to this case alone.
        scope.device.grabs.clear();
        texture->GrabCurrentTarget(c.x, c.y, c.width, c.height);
        if (c.expected.empty())
            EXPECT_TRUE(scope.device.grabs.empty());
        else
        {
            ASSERT_EQ(scope.device.grabs.size(), 1u);
            // Just the first four recorded values, the rectangle, are compared.
            EXPECT_EQ(std::vector<int>(scope.device.grabs[0].begin(), scope.device.grabs[0].begin() + 4), c.expected);
        }
    }
    UnbindAndDestroy(texture);
}

TEST(RenderTargetBinding, DiscardReachesColourResolveAndDepth)
{
    RenderTargetScope scope;
    RenderTexture* texture = NewRenderTexture(64, 64, kTexDim2D, 0, 2, 4);
    // Before creation there are no surfaces to discard, and the call must not create them or reach
    // the device.
    RenderTexture::DiscardContents(texture, true, false);
    EXPECT_TRUE(scope.device.discarded.empty()); // nothing made yet
    ASSERT_TRUE(texture->Create());
    RenderTexture::DiscardContents(texture, true, false);
    // Discarding colour covers the multisampled surface and then its resolve surface; the
    // comparison depends on that order.
    EXPECT_EQ(scope.device.discarded,
              (std::vector<RenderSurfaceBase*>{texture->GetColorSurface(), texture->GetResolveSurface()}));
    scope.device.discarded.clear();
    RenderTexture::DiscardContents(texture, false, true);
    EXPECT_EQ(scope.device.discarded, (std::vector<RenderSurfaceBase*>{texture->GetDepthSurface()}));
    scope.device.discarded.clear();
    // A null texture means the back buffer, whose colour and depth are discarded in that order.
    RenderTexture::DiscardContents(nullptr, true, true);
    EXPECT_EQ(scope.device.discarded, (std::vector<RenderSurfaceBase*>{&scope.device.backColor, &scope.device.backDepth}));
    UnbindAndDestroy(texture);
}

TEST(RenderTargetBinding, GlobalTextureIsSampledWholeAndTheFlipSignFollowsConventions)
{
    RenderTargetScope scope;
    // Needed before IndexOf can turn a name into an index; the cleanup at the end of the test is
    // its counterpart.
    FastPropertyName::StaticInitialize();
    GlobalShaderState* state = GetGlobalShaderState();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->sheet, nullptr);
    const int32_t name = FastPropertyName::IndexOf("_CameraTarget");
    // The sides differ so that a texel height taken from the width would give 1/64 instead of
    // 1/32.
    RenderTexture* texture = NewRenderTexture(64, 32);
    ASSERT_TRUE(texture->Create());
    state->sheet->SetTexture(name, texture);
    // Scale and offset start from unusual values so that their return to 1 and 0 can be seen to
    // come from SetGlobalShaderTexture.
    state->sheet->SetTextureScale(name, 2.0f, 3.0f);
    state->sheet->SetTextureOffset(name, 0.5f, 0.25f);
    RenderTexture::SetGlobalShaderTexture(texture, name);
    const Tintlore::TextureEnv* record = state->sheet->FindTextureRecord(name);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->textureID, texture->GetTextureId());
    EXPECT_EQ(record->scale[0], 1.0f);
    EXPECT_EQ(record->scale[1], 1.0f);
    EXPECT_EQ(record->offset[0], 0.0f);
    EXPECT_EQ(record->offset[1], 0.0f);

    // The texel height's sign says which way up the target is sampled.
    const float height = 1.0f / 32;
    // Without OpenGL conventions the argument picks the sign: false gives -1/32 and true gives
    // 1/32. With them the height is positive even for false.
    texture->ApplyFlipSign(false);
    EXPECT_EQ(texture->GetTexelSizeY(), -height);
    texture->ApplyFlipSign(true);
    EXPECT_EQ(texture->GetTexelSizeY(), height);
    GetGraphicsCaps().usesOpenGLConventions = true;
    texture->ApplyFlipSign(false);
    EXPECT_EQ(texture->GetTexelSizeY(), height);
    DestroyObjectNow(texture);
    FastPropertyName::StaticCleanup();
}
