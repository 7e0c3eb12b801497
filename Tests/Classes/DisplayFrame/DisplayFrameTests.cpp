// The shell's frame with real cameras on Mesa: the device's start through the shell, a camera's
// clear colour reaching the presented (captured) frame, and cameras leaving a display's buffers.
// Its own program: the rendering classes are started here, not the scripting world of the shell's
// other tests.

#include "Classes/Olvex/Kits/VideoPlayer.h"
#include "Classes/Screen/ScreenManager.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Tests/Classes/DisplayFrame/DisplayFrameSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// The surface, the display and the platform must all name one context: the display renders on the
// platform's main context rather than on one of its own. The start log comes from the scope,
// because the start has already run by the time the scope's constructor returns.
TEST_F(DisplayFrameTest, TheDevicesStartRequestsTheTargetSizeAndRendersOnTheMainDisplay)
{
    DisplayScope scope(kRenderingApiOpenGLES3, true);
    ASSERT_TRUE(scope.created);
    // No player settings: the native resolution is requested.
    EXPECT_NE(scope.startLog.find("Requesting Native Resolution\n"), std::string::npos) << scope.startLog;
    const OlvexDisplaySurfaceBase* surface = ShellMainDisplaySurface();
    ASSERT_NE(surface, nullptr) << "the main display started rendering with the device";
    // The cast is unchecked. It holds here because the scope was opened with an OpenGL ES API, so
    // the surface is of the OpenGL ES kind.
    EXPECT_EQ(static_cast<const OlvexDisplaySurfaceGLES*>(surface)->eaglContext, GlesPlatformMainContext());
    EXPECT_EQ(ShellMainDisplayContext(), GlesPlatformMainContext());
    // Nothing is left current first, so GlesPlatformMakeCurrent has to bind the context itself.
    // Without the release the last check would pass even if that call did nothing.
    GlesPlatformReleaseCurrent();
    EXPECT_TRUE(GlesPlatformMakeCurrent());
    EXPECT_EQ(GlesPlatformCurrentContext(), ShellMainDisplayContext());
}

// Each case runs a whole frame in a fresh scope, once with the render size equal to the 32x24
// screen and once through a 16x12 target. The captured frame must look the same both ways.
TEST_F(DisplayFrameTest, TheCamerasClearColourIsTheCapturedFrame)
{
    struct Case
    {
        const char* name;
        // The leading fields are the sample count, then the render width and height, where -1
        // takes the screen's own size.
        RenderingSurfaceParams params;
        int renderWidth, renderHeight;
    };
    const Case cases[] = {
        {"straight into the system buffer", {0, -1, -1, 0, 0, 0}, 32, 24},
        {"through a smaller target blitted to the screen", {0, 16, 12, 0, 0, 0}, 16, 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DisplayScope scope(kRenderingApiOpenGLES3);
        ASSERT_TRUE(scope.created);
        scope.Main().RecreateSurface(c.params);
        // The fixture's screen size follows the render size of the case, so in the second case it
        // is 16x12 while the captured frame stays 32x24.
        screen.width = c.renderWidth;
        screen.height = c.renderHeight;
        // Keeping has to be switched on before the frame runs, because the pixels below are read
        // from the frame kept when it was presented.
        GlesPlatformKeepLastFrame(true);
        Camera* camera = AddCamera();
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBA{0.2f, 0.6f, 1.0f, 1.0f});
        camera->ResetAspect();
        RunFrame(scope);

        // Two opposite corners and the middle of the 32x24 frame. A 16x12 target copied without
        // stretching would miss at least the far corner.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 23}, std::pair{16, 12}})
        {
            std::array<uint8_t, 4> pixel = {};
            ASSERT_TRUE(LastFramePixel(x, y, &pixel)) << "a 32x24 frame was kept";
            // The background colour scaled to bytes: 0.2 * 255 = 51, 0.6 * 255 = 153 and 1.0 * 255
            // = 255. The two fractional channels get a tolerance of 1 for rounding.
            EXPECT_NEAR(pixel[0], 51, 1) << x << "," << y;
            EXPECT_NEAR(pixel[1], 153, 1) << x << "," << y;
            EXPECT_EQ(pixel[2], 255) << x << "," << y;
            EXPECT_EQ(pixel[3], 255) << x << "," << y;
        }
        const std::string path = testing::TempDir() + "display_frame_capture.png";
        // Only the success of the write is checked, so the file is removed at once and its content
        // is not read back.
        EXPECT_TRUE(ShellWriteLastFrame(path.c_str()));
        std::remove(path.c_str());
        // The camera must not live on into the next case, where it would render beside the new
        // one. Its entry leaves the list as well, so no pointer to a destroyed object stays there.
        DestroyObjectImmediateChecked(objects.back(), 0);
        objects.pop_back();
    }
}

TEST_F(DisplayFrameTest, ATurnedGameViewGetsASurfaceOfItsNewSizeBeforeTheNextFrame)
{
    // The screen state outlives the scope, so it is reset before the test and again at its end. A
    // size or orientation from another test could otherwise change which checks rebuild.
    ResetScreenState();
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    // Builds the surface for the 32x24 view before the loop, which gives the first case something
    // unchanged to compare with.
    ASSERT_TRUE(ShellRecreateMainDisplaySurface(&scope.window, &scope.view));
    struct Case
    {
        const char* name;
        Size view;
        int orientation;
        bool rebuilt;
    };
    // The cases are one sequence and their order matters: each starts from the surface the one
    // before left. "portrait again" expects no rebuild only because the 24x32 surface was built a
    // step earlier.
    const Case cases[] = {
        {"unchanged", Size{32, 24}, 3, false},
        {"turned to portrait", Size{24, 32}, 1, true},
        {"portrait again", Size{24, 32}, 1, false},
        {"turned back", Size{32, 24}, 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scope.view.SetFrame(Rect{Point{}, c.view});
        EXPECT_EQ(ShellRecreateMainDisplaySurfaceIfNeeded(&scope.window, &scope.view, c.orientation), c.rebuilt);
        const OlvexDisplaySurfaceGLES& surface = scope.Surface();
        EXPECT_EQ(surface.systemWidth, static_cast<uint32_t>(c.view.width));
        EXPECT_EQ(surface.systemHeight, static_cast<uint32_t>(c.view.height));
        // The frame is rendered at the view's size, not stretched from the old shape.
        EXPECT_EQ(surface.renderWidth, surface.systemWidth);
        EXPECT_EQ(surface.renderHeight, surface.systemHeight);
        // No separate target exists when the render size equals the system size. A surface still
        // rendering at 32x24 into a 24x32 view would need one.
        EXPECT_EQ(surface.targetFramebuffer, 0u);
    }
    ResetScreenState();
}

// The main display's surface takes its sample count from the current quality level's
// anti-aliasing (0 to 4; 0 without quality settings) and its sRGB output from the colour space,
// and the check before each frame rebuilds it when either changed.
TEST_F(DisplayFrameTest, TheMainSurfaceTakesItsSamplesAndSRGBFromTheSettings)
{
    ResetScreenState();
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    ASSERT_TRUE(ShellRecreateMainDisplaySurface(&scope.window, &scope.view));
    EXPECT_EQ(scope.Surface().sampleCount, 0) << "no quality settings";
    EXPECT_EQ(scope.Surface().srgbOutput, 0);

    QualitySettings& quality = *NewEngineObject<QualitySettings>(0, kMemBaseObject);
    quality.ResetToDefaults();
    // The manager slot is shared by the whole process, so its former occupant is kept here and put
    // back at the end.
    Object* previous = GetGameManagerAt(QualitySettings::kSlot);
    SetGameManagerAt(QualitySettings::kSlot, &quality);
    // Static storage lets the lambda read the value without a capture, so a later assignment in
    // the loop is seen at the next query.
    static int s_ColorSpace = 0;
    SetColorSpaceSource([] { return s_ColorSpace; });
    struct Case
    {
        const char* name;
        int antiAliasing;
        int colorSpace;
        bool rebuilt;
        int samples, srgb;
    };
    // Again a sequence, in which each row changes just what it names. Going from 2 to 8 samples
    // rebuilds at 4. The linear row keeps 8 and rebuilds for sRGB alone. In the last row -3 gives
    // 0 samples, the same as before, so that rebuild comes from the colour space returning to 0.
    const Case cases[] = {
        {"two samples asked", 2, 0, true, 2, 0},
        {"the same again", 2, 0, false, 2, 0},
        {"eight clamped to four", 8, 0, true, 4, 0},
        {"a linear project", 8, 1, true, 4, 1},
        {"anti-aliasing off", 0, 1, true, 0, 1},
        {"a negative level is none", -3, 0, true, 0, 0},
    };
    // Without multisampling the surface would store 0 samples whatever was asked, and the expected
    // counts of 2 and 4 could not be met.
    ASSERT_TRUE(ShellGlesSurfaceCaps().multisampleSupported) << "an ES 3 context multisamples";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        quality.Levels()[static_cast<size_t>(quality.GetCurrentIndex())].antiAliasing = c.antiAliasing;
        s_ColorSpace = c.colorSpace;
        // The view's size and the orientation stay the same throughout, so the settings alone
        // decide whether this rebuilds.
        EXPECT_EQ(ShellRecreateMainDisplaySurfaceIfNeeded(&scope.window, &scope.view, 3), c.rebuilt);
        EXPECT_EQ(scope.Surface().sampleCount, c.samples);
        EXPECT_EQ(scope.Surface().srgbOutput, c.srgb);
    }
    // The colour source and the manager slot are restored before the object is destroyed, so the
    // slot never points at a destroyed QualitySettings.
    SetColorSpaceSource(nullptr);
    SetGameManagerAt(QualitySettings::kSlot, previous);
    DestroyObjectNow(&quality);
    ResetScreenState();
}

// A rebuild of the main surface for a resized game view lays out again the views over it that
// follow it (the full-screen movie's holder and its movie); a check that rebuilds nothing sends
// nothing.
TEST_F(DisplayFrameTest, ARebuiltSurfaceLaysOutTheViewsThatFollowTheGameView)
{
    ResetScreenState();
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    ASSERT_TRUE(ShellRecreateMainDisplaySurface(&scope.window, &scope.view));
    View movie;
    MovieHolderView holder(&movie, false);
    // The holder alone is added to the game view. The movie is laid out through the holder that
    // was given it.
    scope.view.AddSubview(&holder);
    View other(Rect{Point{1, 2}, Size{3, 4}});
    scope.view.AddSubview(&other);
    struct Case
    {
        const char* name;
        Size view;
        int orientation;
        Size followed;
    };
    // The followed size is what both the holder and the movie must have after the check. In the
    // middle row it is the 5x5 set just before, which shows that no layout was sent.
    const Case cases[] = {
        {"turned to portrait", Size{24, 32}, 1, Size{24, 32}},
        {"unchanged: nothing sent", Size{24, 32}, 1, Size{5, 5}},
        {"turned back", Size{32, 24}, 3, Size{32, 24}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both views are put to a size no layout would give them. Left alone, they would still be
        // 24x32 from the first row, and a layout sent by mistake in the second row would go
        // unnoticed.
        holder.SetFrame(Rect{Point{}, Size{5, 5}});
        movie.SetFrame(Rect{Point{}, Size{5, 5}});
        scope.view.SetFrame(Rect{Point{}, c.view});
        ShellRecreateMainDisplaySurfaceIfNeeded(&scope.window, &scope.view, c.orientation);
        EXPECT_EQ(holder.Frame().size, c.followed);
        EXPECT_EQ(movie.Frame().size, c.followed);
        EXPECT_EQ(other.Frame().size, (Size{3, 4})) << "a view that does not follow the game view stays";
    }
    // These views are locals declared after the scope and so are destroyed before it. They are
    // detached first, so the scope's view is not left holding subviews that are gone.
    holder.RemoveFromSuperview();
    other.RemoveFromSuperview();
    ResetScreenState();
}

// One disconnect has to deal with cameras in every mix of buffers. A camera that uses either
// buffer of the lost display is moved as a whole to the device's default surfaces, and a camera on
// a texture is left as it was.
TEST_F(DisplayFrameTest, CamerasOnADisconnectedScreensBuffersRenderToTheBackBuffer)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    Screen second;
    ASSERT_TRUE(second.Configure(Size{16, 8}, 1.0f));
    DisplayManager::Instance().ScreenDidConnect(&second);
    EXPECT_EQ(DisplayManagerDisplayCount(), 2);
    RenderSurfaceBase* displayColor = nullptr;
    RenderSurfaceBase* displayDepth = nullptr;
    DisplayManagerRenderingBuffers(&second, &displayColor, &displayDepth);
    ASSERT_NE(displayColor, nullptr) << "the second screen renders once the engine asks for its buffers";
    ASSERT_NE(displayDepth, nullptr);
    const InstanceID texture = AddTexture(8, 8);
    RenderSurfaceBase* textureColor = &textures[texture].color;
    RenderSurfaceBase* textureDepth = &textures[texture].depth;
    struct Case
    {
        const char* name;
        RenderSurfaceBase* color;
        RenderSurfaceBase* depth;
        bool retargeted;
    };
    // One shared buffer is enough to retarget both. In the second row the camera's colour is the
    // texture's, yet after the disconnect its colour and its depth are both the defaults.
    const Case cases[] = {
        {"both of the display's buffers", displayColor, displayDepth, true},
        {"the display's depth only", textureColor, displayDepth, true},
        {"the display's colour only", displayColor, textureDepth, true},
        {"another target", textureColor, textureDepth, false},
    };
    std::vector<Camera*> cameras;
    for (const Case& c : cases)
    {
        Camera* camera = AddCamera();
        RenderSurfaceBase* colors[1] = {c.color};
        camera->SetTargetBuffers(0, 1, colors, c.depth);
        cameras.push_back(camera);
    }
    // All four cameras are set up before this single call, so it must go through all of them and
    // not stop at the first match.
    DisplayManager::Instance().ScreenDidDisconnect(&second);
    EXPECT_EQ(DisplayManagerDisplayCount(), 1);
    GfxDevice& device = CurrentGfxDevice();
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        // The cameras were pushed in the order of the cases, so one index serves both lists.
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cameras[i]->GetColorSurface(0), c.retargeted ? device.DefaultColorSurfaceHolder() : c.color);
        EXPECT_EQ(cameras[i]->GetDepthSurface(), c.retargeted ? device.DefaultDepthSurfaceHolder() : c.depth);
    }
}
} // namespace

// The views the shell puts over the game view are drawn onto the presented frame: their background
// colours at their frames (a subview inside its superview), each view's alpha into its subviews',
// nothing of a hidden view or of the game view itself, whose pixels are the engine's.
TEST_F(DisplayFrameTest, TheShellsViewsOverTheGameViewAreDrawnOnThePresentedFrame)
{
    const ViewColor red{1, 0, 0, 1}, green{0, 1, 0, 1}, clear{};
    struct Case
    {
        const char* name;
        Rect frame;
        ViewColor colour;
        float alpha;
        bool hidden;
        ViewColor childColour; // at (2, 2, 4, 4) inside the view
        ViewColor gameViewColour;
        // Pixels (x, y from the top) and the colour expected there.
        std::vector<std::pair<std::pair<int, int>, std::array<int, 3>>> expected;
    };
    // Points lie on both sides of the edges. A view at (4, 4) of size 8x6 covers x 4 to 11 and y 4
    // to 9, so (11, 9) is red while (12, 5) and (5, 10) keep the frame. In the second case the
    // subview starts at 10 + 2 = 12 and 2 + 2 = 4 and ends at (15, 7), so (16, 8) is the parent's
    // red again.
    const Case cases[] = {
        {"an opaque view over the frame", {{4, 4}, {8, 6}}, red, 1, false, clear, clear,
         {{{5, 5}, {255, 0, 0}}, {{11, 9}, {255, 0, 0}}, {{12, 5}, {0, 0, 255}}, {{5, 10}, {0, 0, 255}}, {{30, 20}, {0, 0, 255}}}},
        {"a subview at its place inside the view", {{10, 2}, {12, 10}}, red, 1, false, green, clear,
         {{{11, 3}, {255, 0, 0}}, {{13, 5}, {0, 255, 0}}, {{15, 7}, {0, 255, 0}}, {{16, 8}, {255, 0, 0}}}},
        {"half alpha blends with the frame, the subview's too", {{0, 0}, {16, 12}}, red, 0.5f, false, green, clear,
         {{{0, 0}, {128, 0, 128}}, {{3, 3}, {64, 128, 64}}, {{20, 20}, {0, 0, 255}}}},
        {"a hidden view and its subview are not drawn", {{0, 0}, {16, 12}}, red, 1, true, green, clear,
         {{{0, 0}, {0, 0, 255}}, {{3, 3}, {0, 0, 255}}}},
        {"the game view's own colour is not drawn over the engine's frame", {{0, 0}, {0, 0}}, clear, 1, false, clear, green,
         {{{0, 0}, {0, 0, 255}}, {{16, 12}, {0, 0, 255}}}},
    };
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    // Rendering at the screen's own size makes a view's coordinates and the frame's pixels match
    // one to one.
    scope.Main().RecreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 0});
    // The game view joins the window before any panel does, so each panel added in the loop lies
    // over it.
    scope.window.AddSubview(&scope.view);
    GlesPlatformKeepLastFrame(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        View panel(c.frame), child(Rect{Point{2, 2}, Size{4, 4}});
        panel.SetBackgroundColor(c.colour);
        panel.SetAlpha(c.alpha);
        panel.SetHidden(c.hidden);
        child.SetBackgroundColor(c.childColour);
        panel.AddSubview(&child);
        scope.window.AddSubview(&panel);
        scope.view.SetBackgroundColor(c.gameViewColour);
        // Blue stands for the engine's frame. Red at half alpha over it gives (128, 0, 128), and
        // the green subview, which takes over its parent's half alpha, blends onto that as (64,
        // 128, 64). Without the inherited alpha it would be plain green.
        const float blue[4] = {0, 0, 1, 1};
        scope.RenderFrame(blue);
        // The display's frame is ended before it is presented, and the pixels below come from the
        // presented frame, with the views already drawn on it.
        EndFrameOnDisplays();
        ShellPresentDisplays();
        // A point's y is turned over for the 24 rows: y 5 from the top is row 23 - 5 = 18 of the
        // kept frame.
        for (const auto& [at, rgb] : c.expected)
        {
            std::array<uint8_t, 4> pixel = {};
            // The kept frame's rows run bottom first.
            ASSERT_TRUE(LastFramePixel(at.first, 23 - at.second, &pixel));
            EXPECT_NEAR(pixel[0], rgb[0], 1) << at.first << "," << at.second;
            EXPECT_NEAR(pixel[1], rgb[1], 1) << at.first << "," << at.second;
            EXPECT_NEAR(pixel[2], rgb[2], 1) << at.first << "," << at.second;
        }
        // The panel is a local of this pass, so it leaves the window before it is destroyed and
        // does not cover the next case's frame.
        panel.RemoveFromSuperview();
    }
    scope.view.SetBackgroundColor(clear);
    scope.view.RemoveFromSuperview();
}
