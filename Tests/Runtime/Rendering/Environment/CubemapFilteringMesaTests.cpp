// The reflection probes' cube filtering on Mesa (OpenGL ES 3): blending copies every face and mip
// level and clamps its factor, the glossy convolution refills every mip level past the first from
// the blurred chain and leaves level 0 as rendered, and without a texture, a level to blur or the
// blur shader nothing is drawn. Real-time probes render and keep their texture: a cube probe its
// filtered cube, a card probe one flat render from in front of its face.

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Environment/CubemapFiltering.h"
#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Rendering/Environment/ReflectionProbeManager.h"
#include "Runtime/Rendering/Textures/RenderTargetLinks.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Runtime/Rendering/RenderTargetTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/DataWriter/ShaderAssets.h"

#include <memory>
#include <string>

namespace
{
constexpr int kCubeSize = 8; // cube faces of 8, 4, 2 and 1 texels

// A colour in byte steps, 0 to 255. The channels are ints, so a difference between two of them can
// be negative without wrapping.
struct CubeTexel
{
    int r, g, b, a;
};

// Counts the captured lines that contain the text; a line holding it twice still counts once.
int CountMessages(LogCapture& log, const char* text)
{
    int count = 0;
    for (const CapturedLine& line : log.Lines())
        count += line.text.find(text) != std::string::npos ? 1 : 0;
    return count;
}

class CubemapFilteringMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        SetUpMesaScene(64); // the probe renders draw to their own cubes
        // A fatal failure inside SetUpMesaScene only returns from that function, so it has to be
        // checked here before the device is used.
        if (HasFatalFailure())
            return;
        scope->Device().BeginFrame();
    }
    void TearDown() override
    {
        // Tests leave one of their textures bound as the target, because Fill and Pixel bind and
        // do not restore. It is unbound before anything is torn down.
        RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
        // TearDown also runs after a failed SetUp, when there may be no scope or no open frame to
        // end.
        if (scope != nullptr && scope->Device().IsInsideFrame())
            scope->Device().EndFrame();
        // The filter materials go while the scene and its device still stand.
        ReleaseCubemapFilterMaterials();
        TearDownMesaScene();
    }
    // The shipped filter shaders the test names in the script mapper.
    void MapShaders(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            Shader* shader = MakeParsedShippedShader(CubeFilterShaders(), name);
            // A failed assertion leaves only this function, not the test that called it, and skips
            // the index rebuild below.
            ASSERT_NE(shader, nullptr) << name;
            made.push_back(shader);
            mapper->GetShaders().Add(PPtr<Shader>(shader), name);
        }
        // One rebuild after the last Add lets the new shaders be found by name.
        mapper->GetShaders().RebuildNameIndex();
    }
    RenderTexture* Cube(int size = kCubeSize)
    {
        RenderTexture* cube = NewRenderTexture(size, size, kTexDimCube, 0, 0, 1, true);
        // The tests fill and check each level themselves. Automatic mip generation would overwrite
        // the marked levels from level 0.
        cube->SetGenerateMips(false);
        made.push_back(cube);
        return cube;
    }
    // Counts the halvings down to one texel: 8 gives 4 levels (8, 4, 2, 1) and 1 gives a single
    // level.
    static int Levels(int size)
    {
        int n = 0;
        while ((size >> n) >= 1)
            ++n;
        return n;
    }
    // Sets one face of one level to a flat colour by binding it and clearing it, which needs no
    // shader. The face stays bound afterwards.
    void Fill(RenderTexture* cube, int mip, int face, CubeTexel c)
    {
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(cube, mip, face, 0));
        const float colour[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        scope->Device().ClearTarget(1, colour, 1.0f, 0);
    }
    // What a probe render needs: the filter and copy shaders, the render-target links, the
    // temporary pool and real-time probes on; all put back when it goes.
    struct ProbeRendering
    {
        explicit ProbeRendering(CubemapFilteringMesaTest& test)
        {
            test.MapShaders({"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"});
            Shader* blit = MakeParsedShippedShader(BuiltinShaders(), "Hidden/BlitCopy");
            EXPECT_NE(blit, nullptr);
            // A constructor cannot use the ASSERT macros, so it records a failure and stops half
            // way. The quality pointer is then still null, which the destructor allows for.
            if (blit == nullptr)
                return;
            test.made.push_back(blit);
            test.mapper->GetShaders().Add(PPtr<Shader>(blit), "Hidden/BlitCopy");
            test.mapper->GetShaders().RebuildNameIndex();
            InstallRenderTargetLinks();
            CreateTempRenderTexturePool();
            quality = NewEngineObject<QualitySettings>(0, kMemBaseObject);
            quality->ResetToDefaults();
            // Real-time probes are switched on only in the quality level now in use, the one the
            // manager slot will hand out.
            quality->Levels()[static_cast<size_t>(quality->GetCurrentIndex())].realtimeReflectionProbes = true;
            SetGameManagerAt(QualitySettings::kSlot, quality);
        }
        ~ProbeRendering()
        {
            // The slot is emptied before the object is destroyed, so it never points at a dead
            // settings object.
            SetGameManagerAt(QualitySettings::kSlot, nullptr);
            if (quality != nullptr)
                DestroyObjectNow(quality);
            ReleaseBlitCopyMaterial();
            DestroyTempRenderTexturePool();
            GetCameraTargetHooks() = cameraHooks;
            GetRenderTargetHooks() = targetHooks;
            GetBuiltinMaterialHooks() = materialHooks;
        }
        // These copies are member initialisers, so they are taken before the constructor body
        // installs the render target links. Moving them into the body after that call would save
        // the new hooks, and the destructor would restore the wrong ones.
        const CameraTargetHooks cameraHooks = GetCameraTargetHooks();
        const RenderTargetHooks targetHooks = GetRenderTargetHooks();
        const BuiltinMaterialHooks materialHooks = GetBuiltinMaterialHooks();
        QualitySettings* quality = nullptr;
    };
    // A colour per face and level, so a copy from the wrong place shows.
    static CubeTexel Marked(int mip, int face) { return CubeTexel{40 * face + 10, 60 * mip + 20, 200 - 30 * face, 255}; }
    void FillMarked(RenderTexture* cube)
    {
        for (int mip = 0; mip < Levels(cube->GetWidth()); ++mip)
            for (int face = 0; face < 6; ++face)
                Fill(cube, mip, face, Marked(mip, face));
    }
    CubeTexel Pixel(RenderTexture* cube, int mip, int face, int x = 0, int y = 0)
    {
        // Failures here do not stop the test, since a function that returns a value cannot use
        // ASSERT. The texel then reads as zeros unless the read wrote something.
        EXPECT_TRUE(RenderTexture::MakeCurrentTarget(cube, mip, face, 0));
        uint8_t p[4] = {};
        EXPECT_TRUE(scope->Device().ReadPixelsToImage(x, y, 1, 1, p));
        return CubeTexel{p[0], p[1], p[2], p[3]};
    }
    void ExpectNear(const CubeTexel& actual, const CubeTexel& expected, const std::string& where, int tolerance = 1)
    {
        // Alpha is left out of the comparison.
        EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
        EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
        EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
    }

};

TEST_F(CubemapFilteringMesaTest, BlendingATextureWithItselfAtOneCopiesEveryFaceAndLevel)
{
    MapShaders({"Hidden/CubeBlend"});
    RenderTexture* source = Cube();
    RenderTexture* target = Cube();
    FillMarked(source);
    for (int mip = 0; mip < Levels(kCubeSize); ++mip)
        for (int face = 0; face < 6; ++face)
            Fill(target, mip, face, CubeTexel{0, 0, 0, 255});
    // Capturing starts after the fills, so the search at the end covers only the blend and the
    // reads. Looking for "rror" matches both "Error" and "error".
    LogCapture log;
    EXPECT_EQ(CubeBlend(source, source, target, 1.0f), 1);
    for (int mip = 0; mip < Levels(kCubeSize); ++mip)
        for (int face = 0; face < 6; ++face)
        {
            // The first and last texel of a face together show that the draw covered it corner to
            // corner. On the 1 texel level both are texel 0.
            const int last = (kCubeSize >> mip) - 1;
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{last, last}})
                ExpectNear(Pixel(target, mip, face, x, y), Marked(mip, face),
                           "mip " + std::to_string(mip) + " face " + std::to_string(face));
        }
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

TEST_F(CubemapFilteringMesaTest, TheBlendFactorIsClampedToZeroAndOne)
{
    MapShaders({"Hidden/CubeBlend"});
    RenderTexture* a = Cube(1);
    RenderTexture* b = Cube(1);
    RenderTexture* target = Cube(1);
    for (int face = 0; face < 6; ++face)
    {
        Fill(a, 0, face, CubeTexel{200, 0, 0, 255});
        Fill(b, 0, face, CubeTexel{0, 0, 100, 255});
    }
    const struct
    {
        float t;
        // A factor of 2 acts as 1 and gives all of b, and -1 acts as 0 and gives all of a. At 0.5
        // red is 200 / 2 = 100 and blue 100 / 2 = 50.
        CubeTexel expected;
    } cases[] = {{2.0f, {0, 0, 100, 255}}, {-1.0f, {200, 0, 0, 255}}, {0.5f, {100, 0, 50, 255}}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(CubeBlend(a, b, target, c.t), 1);
        for (int face = 0; face < 6; ++face)
            ExpectNear(Pixel(target, 0, face), c.expected, "t " + std::to_string(c.t) + " face " + std::to_string(face));
    }
}

TEST_F(CubemapFilteringMesaTest, TheGlossyChainRefillsEveryLevelPastTheFirstFromTheBlurredChain)
{
    MapShaders({"Hidden/CubeCopy", "Hidden/CubeBlur"});
    RenderTexture* a = Cube();
    RenderTexture* b = Cube();
    // Level 0 one grey all round (any blur of it stays that grey); the levels past it marked.
    const CubeTexel grey{90, 150, 60, 255};
    for (int face = 0; face < 6; ++face)
    {
        Fill(a, 0, face, grey);
        for (int mip = 1; mip < Levels(kCubeSize); ++mip)
        {
            // Magenta is far from the grey in every channel, so a level that was not refilled
            // cannot pass for one that was. Level 0 of B is not filled here at all, so the grey
            // expected there at the end has to come from the convolution.
            Fill(a, mip, face, CubeTexel{255, 0, 255, 255});
            Fill(b, mip, face, CubeTexel{255, 0, 255, 255});
        }
    }
    LogCapture log;
    // The mask 63 has the bits of all six faces set. This call handles level 1 alone, which is why
    // level 2 of A must still be exactly magenta afterwards; the next call does the remaining
    // levels.
    EXPECT_EQ(ConvolveProbe(a, b, true, 63, 1, 1, false), 0) << "level 1 blurred into B; no level of size 1";
    ExpectNear(Pixel(b, 1, 2), grey, "B's level 1", 2);
    ExpectNear(Pixel(a, 1, 2), grey, "A's level 1 copied back from B", 2);
    ExpectNear(Pixel(a, 2, 2), CubeTexel{255, 0, 255, 255}, "A's level 2 not yet", 0);
    EXPECT_EQ(ConvolveProbe(a, b, true, 63, 2, -1, true), 1) << "face 5 in the mask";
    for (int mip = 0; mip < Levels(kCubeSize); ++mip)
        for (int face = 0; face < 6; ++face)
        {
            const std::string where = "mip " + std::to_string(mip) + " face " + std::to_string(face);
            ExpectNear(Pixel(a, mip, face), grey, "A " + where, 2);
            ExpectNear(Pixel(b, mip, face), grey, "B " + where, 2);
        }
    EXPECT_EQ(a->GetSettings().m_FilterMode, 2) << "A ends trilinear";
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

TEST_F(CubemapFilteringMesaTest, TheGlossCurveSamplesDeeperLevelsForRougherMips)
{
    // Size 8, four levels: w = (t/3)^1.5 x 16 gives 3.08 and 8.71; the last level reads level 7.
    EXPECT_NEAR(ConvolveSampleLevel(1, 4, 8), 0.0f + (3.0792f - 2.0f) / 2.0f, 1e-3f);
    EXPECT_NEAR(ConvolveSampleLevel(2, 4, 8), 2.0f + (8.7093f - 8.0f) / 8.0f, 1e-3f);
    EXPECT_EQ(ConvolveSampleLevel(3, 4, 8), 7.0f);
    // Eight levels of size 128 scale by 256 and divide by 7: (1/7)^1.5 x 256 = 13.82, which lies
    // between 8 and 16 and gives about 2.73.
    EXPECT_NEAR(ConvolveSampleLevel(1, 8, 128), 2.0f + (13.822f - 8.0f) / 8.0f, 1e-2f);
}

TEST_F(CubemapFilteringMesaTest, NothingIsDrawnWithoutALevelToBlurATextureOrTheBlurShader)
{
    RenderTexture* a = Cube();
    RenderTexture* b = Cube();
    for (int face = 0; face < 6; ++face)
        for (int mip = 0; mip < Levels(kCubeSize); ++mip)
            Fill(a, mip, face, Marked(mip, face));
    {
        LogCapture log;
        // This block has to come before MapShaders, while the mapper has no filter shader. A
        // missing shader or texture gives -1 from ConvolveProbe, whereas CubeBlend reports 0.
        EXPECT_EQ(ConvolveProbe(a, b, true, 63, 2, -1, true), -1) << "no blur shader";
        EXPECT_EQ(ConvolveProbe(a, b, true, 63, 2, -1, true), -1);
        EXPECT_EQ(CountMessages(log, "Hidden/CubeBlur"), 1) << "one error per missing shader";
        EXPECT_EQ(CubeBlend(a, a, b, 1.0f), 0) << "no blend shader";
    }
    // A tolerance of 0 asks for exactly the colours that were filled in: the refused calls must
    // not have touched any level.
    for (int mip = 0; mip < Levels(kCubeSize); ++mip)
        ExpectNear(Pixel(a, mip, 3), Marked(mip, 3), "kept, mip " + std::to_string(mip), 0);

    MapShaders({"Hidden/CubeCopy", "Hidden/CubeBlur"});
    // The shaders are mapped by now, so the missing texture alone accounts for the -1.
    EXPECT_EQ(ConvolveProbe(nullptr, b, true, 63, 2, -1, true), -1);
    RenderTexture* tiny = Cube(1);
    Fill(tiny, 0, 1, CubeTexel{10, 20, 30, 255});
    // Having no level to blur is not an error: the result is 0, not -1, and the cube keeps its
    // only level.
    EXPECT_EQ(ConvolveProbe(tiny, tiny, true, 63, 1, -1, true), 0) << "a size-1 cube has no level to blur";
    ExpectNear(Pixel(tiny, 0, 1), CubeTexel{10, 20, 30, 255}, "size 1 untouched", 0);
}
} // namespace

namespace
{
// A real-time probe's whole render in one request: its faces drawn by the probe camera (a solid
// background here), filtered and copied into its own texture, which it then shows; a forced
// restart in the middle of a time-sliced render gives its pooled textures back.
TEST_F(CubemapFilteringMesaTest, ARealtimeProbeRendersFiltersAndKeepsItsCube)
{
    ProbeRendering rendering(*this);
    // Checks for any failure, not just fatal ones, because the ProbeRendering constructor can only
    // record non-fatal ones.
    ASSERT_FALSE(HasFailure());
    LogCapture log;
    {
        // The inner block ends the manager before the ProbeRendering above takes away the pool and
        // the hooks.
        ReflectionProbeManager manager;
        ReflectionProbe probe;
        probe.mode = 1;
        probe.resolution = kCubeSize;
        probe.clearFlags = 2;
        probe.backgroundColor = ColorRGBA(0.8f, 0.2f, 0.4f, 0.0f);
        manager.AddProbe(&probe);
        manager.RenderProbe(&probe, 2, 0, false);
        // RenderProbe only queues the request here; the drawing happens in Update, which empties
        // the queue.
        ASSERT_EQ(manager.ImmediateRequestCount(), 1u);
        manager.Update();
        EXPECT_EQ(manager.ImmediateRequestCount(), 0u);
        EXPECT_TRUE(probe.realtimeHasContent);
        EXPECT_FALSE(probe.pending);
        ASSERT_NE(probe.realtimeTexture, nullptr);
        made.push_back(probe.realtimeTexture);
        EXPECT_EQ(probe.GetTexture(), probe.realtimeTexture->GetInstanceID());
        for (int mip = 0; mip < Levels(kCubeSize); ++mip)
            for (int face = 0; face < 6; ++face)
                ExpectNear(Pixel(probe.realtimeTexture, mip, face), CubeTexel{204, 51, 102, 255},
                           "mip " + std::to_string(mip) + " face " + std::to_string(face), 2);
        ASSERT_EQ(manager.RenderDataPool().size(), 1u);
        EXPECT_TRUE(manager.RenderDataPool()[0]->free);

        manager.RenderProbe(&probe, 1, 0, true);
        manager.Update(); // the first face
        // One Update has drawn a single face, so the probe still holds its render data and the
        // pool entry is in use. The forced request that follows has to let go of both at once.
        ASSERT_NE(probe.renderData, nullptr);
        EXPECT_FALSE(manager.RenderDataPool()[0]->free);
        manager.RenderProbe(&probe, 1, 0, true);
        EXPECT_EQ(probe.renderData, nullptr);
        EXPECT_TRUE(manager.RenderDataPool()[0]->free) << "the restarted render gave its textures back";
        // The forced request was not run, so nothing is left to draw; the target is cleared before
        // the probe and the manager go out of scope.
        RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    }
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}
// A card probe renders once, orthographically, into flat textures: from in front of its face,
// looking back at it, sized by its object's scale, with the probe's clear and occlusion settings;
// the finished render is its texture and the one its card slot holds.
TEST_F(CubemapFilteringMesaTest, ACardProbeRendersOnceFromItsFaceIntoAFlatTexture)
{
    ProbeRendering rendering(*this);
    ASSERT_FALSE(HasFailure());
    GameObject& go = CreateGameObjectWithComponents("card", "Transform", nullptr);
    Transform* transform = static_cast<Transform*>(go.FindTransform());
    // Width and height differ on purpose: the camera below has to take its size from y (0.5) and
    // its aspect from x / y (2 / 0.5 = 4).
    transform->SetLocalScale(Vector3f(2.0f, 0.5f, 1.0f));
    LogCapture log;
    {
        ReflectionProbeManager manager;
        ReflectionProbe probe;
        probe.kind = 1;
        probe.mode = 1;
        probe.resolution = kCubeSize;
        probe.clearFlags = 2;
        probe.nearClip = 0.25f;
        probe.occlusionCulling = false;
        probe.backgroundColor = ColorRGBA(0.2f, 0.6f, 0.4f, 0.0f);
        probe.position = Vector3f(1.0f, 2.0f, 3.0f);
        probe.gameObject = go.GetInstanceID();
        // The object is moved to the probe's position, so the card and the probe agree on where
        // the face is.
        transform->SetWorldPosition(probe.position);
        manager.AddProbe(&probe);
        manager.RenderProbe(&probe, 2, 0, false);
        manager.Update();
        EXPECT_TRUE(probe.realtimeHasContent);
        ASSERT_NE(probe.realtimeTexture, nullptr);
        made.push_back(probe.realtimeTexture);
        EXPECT_EQ(probe.realtimeTexture->GetDimension(), kTexDim2D);
        EXPECT_EQ(probe.GetTexture(), probe.realtimeTexture->GetInstanceID());
        ASSERT_EQ(manager.CardData().size(), 1u);
        // The card slot holds the device's texture id, while GetTexture above answers with the
        // instance id of the same texture.
        EXPECT_EQ(manager.CardData()[0].textureID, int32_t(probe.realtimeTexture->GetTextureId()));
        // A flat texture has no faces, so -1 is passed where the cube tests pass 0 to 5.
        ASSERT_TRUE(RenderTexture::MakeCurrentTarget(probe.realtimeTexture, 0, -1, 0));
        uint8_t p[4] = {};
        ASSERT_TRUE(scope->Device().ReadPixelsToImage(kCubeSize / 2, kCubeSize / 2, 1, 1, p));
        EXPECT_NEAR(p[0], 51, 2);
        EXPECT_NEAR(p[1], 153, 2);
        EXPECT_NEAR(p[2], 102, 2);

        Camera* camera = manager.ProbeCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(camera->GetOrthographic());
        EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 0.5f);
        EXPECT_FLOAT_EQ(camera->GetAspect(), 4.0f);
        EXPECT_FALSE(camera->GetOcclusionCulling());
        const Vector3f at = camera->Position();
        EXPECT_NEAR(at.x, 1.0f, 1e-5f);
        EXPECT_NEAR(at.y, 2.0f, 1e-5f);
        EXPECT_NEAR(at.z, 3.25f, 1e-5f) << "a near clip in front of the face";
        // It looks back at the card: along the card's -z.
        const Matrix4x4f& c2w = camera->CameraToWorldMatrix();
        // The third column of camera to world is the camera's backward axis, so its negation is
        // the view direction; a z of -1 means looking down the world's -z, which is also the
        // card's as it is not rotated.
        EXPECT_NEAR(-c2w.Get(2, 2), -1.0f, 1e-5f);
        EXPECT_EQ(manager.RenderDataPool().size(), 1u);
        EXPECT_TRUE(manager.RenderDataPool()[0]->free);
        RenderTexture::MakeCurrentTarget(nullptr, 0, -1, 0);
    }
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    // The object goes after the inner block, once the manager and the probe that refers to it by
    // id are gone.
    DestroyObjectImmediateChecked(&go, 0);
}
} // namespace
