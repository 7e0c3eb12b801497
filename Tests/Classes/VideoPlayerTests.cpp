// The video player over the real decoder: the writer's clip played into a texture on Mesa's
// OpenGL ES, its failures as printed, and the full-screen movie's pause and touch.
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/Kits/VideoPlayer.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Classes/DisplayTestSupport.h"
#include "Tools/DataWriter/VideoClip.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
struct CountingDelegate : VideoPlayerDelegate
{
    int ready = 0, finished = 0;
    void OnPlayerReady() override { ++ready; }
    void OnPlayerDidFinishPlayingVideo() override { ++finished; }
};

// The clip written once per program into a folder of its own.
const std::string& ClipPath()
{
    static const std::string path = [] {
        char folder[] = "/tmp/olvex-video-XXXXXX";
        const char* made = mkdtemp(folder);
        std::string file = std::string(made != nullptr ? made : "/tmp") + "/bars.mp4";
        std::string error;
        if (!WriteVideoClip(file, &error))
            ADD_FAILURE() << error;
        return file;
    }();
    return path;
}

// The path of the loaded shared object whose file name starts with `prefix` ("libavcodec.so."); empty
// when none is loaded.
std::string LoadedLibrary(const char* prefix)
{
    struct Search
    {
        const char* prefix;
        std::string path;
    } search{prefix, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* into = static_cast<Search*>(data);
            const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            const char* slash = std::strrchr(name, '/');
            if (std::strncmp(slash != nullptr ? slash + 1 : name, into->prefix, std::strlen(into->prefix)) == 0)
                into->path = name;
            return 0;
        },
        &search);
    return search.path;
}

// The texture's pixels, RGBA top row first (the texture holds the image's top row first).
std::vector<uint8_t> ReadTexture(uintptr_t texture, int width, int height)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(texture), 0);
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    return rgba;
}

// Mean absolute difference per channel between a read texture (RGBA) and a drawn frame (BGRA).
double Difference(const std::vector<uint8_t>& rgba, int frame)
{
    std::vector<uint8_t> drawn(size_t(kVideoClipWidth) * kVideoClipHeight * 4);
    DrawVideoClipFrame(frame, drawn.data(), size_t(kVideoClipWidth) * 4);
    double sum = 0.0;
    for (size_t i = 0; i < drawn.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            sum += std::abs(int(rgba[i + c]) - int(drawn[i + 2 - c]));
    return sum / double(drawn.size() / 4 * 3);
}

struct VideoFixture : ::testing::Test
{
    DisplayScope scope{kRenderingApiOpenGLES3};
    TestFrameClock clock;
    RunLoop loop{&clock};
    CountingDelegate delegate;
    VideoPlayer player;

    void SetUp() override
    {
        ASSERT_TRUE(scope.created);
        scope.Main().RecreateSurface(RenderingSurfaceParams{0, -1, -1, 0, 0, 0});
        player.SetDelegate(&delegate);
    }
    void TearDown() override
    {
        player.UnloadPlayer();
        AVF::ResetServedURLs();
    }
};
} // namespace

TEST_F(VideoFixture, TheClipPlaysIntoTextureFrameByFrame)
{
    ASSERT_TRUE(player.LoadVideo("file://" + ClipPath()));
    ASSERT_TRUE(player.ReadyToPlay());
    EXPECT_EQ(delegate.ready, 1);
    EXPECT_EQ(player.VideoWidth(), kVideoClipWidth);
    EXPECT_EQ(player.VideoHeight(), kVideoClipHeight);
    EXPECT_NEAR(player.DurationSeconds(), 2.0f, 0.05f);
    ASSERT_TRUE(player.PlayToTexture());

    // At 0.5 s the texture shows the first frame later than the player's time: frame 13.
    clock.Advance(0.5);
    const uintptr_t texture = player.CurFrameTexture();
    ASSERT_NE(texture, 0u);
    const int read = player.FramesRead();
    EXPECT_EQ(read, 14);
    const std::vector<uint8_t> pixels = ReadTexture(texture, kVideoClipWidth, kVideoClipHeight);
    // Close to what was drawn, and much closer than to either neighbour (bars 4 pixels apart).
    const double shown = Difference(pixels, 13);
    EXPECT_LT(shown, 4.0);
    EXPECT_LT(shown * 3, Difference(pixels, 12)) << shown;
    EXPECT_LT(shown * 3, Difference(pixels, 14)) << shown;

    // The same player time again: the same texture, no frame read.
    EXPECT_EQ(player.CurFrameTexture(), texture);
    EXPECT_EQ(player.FramesRead(), read);

    // A paused player keeps its time, so its frame stays.
    player.Pause();
    clock.Advance(0.3);
    EXPECT_EQ(player.CurFrameTexture(), texture);
    EXPECT_EQ(player.FramesRead(), read);
    player.Resume();
    clock.Advance(0.3);
    const uintptr_t later = player.CurFrameTexture();
    ASSERT_NE(later, 0u);
    EXPECT_LT(Difference(ReadTexture(later, kVideoClipWidth, kVideoClipHeight), 21), 4.0);

    // Past the end the reader runs out of frames: 0, and the texture is dropped.
    clock.Advance(5.0);
    EXPECT_EQ(player.CurFrameTexture(), 0u);
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_EQ(player.CurFrameTexture(), 0u);
}

// The decoder's libraries are loaded by the first movie that opens, not at the program's start: in a
// program of its own the clip opens and plays with none of them loaded before; and with an empty
// file first on the library path in place of libavcodec (a damaged install) the program still
// starts and runs, and the movie's open says why it fails. Each case runs in a child, started again
// with the case's library path (the loader reads it at the start only).
TEST_F(VideoFixture, AMovieLoadsTheDecoderLibrariesWhenItOpensAndSaysWhenOneCannotBeLoaded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again: it finds the clip and the folder in its environment, as the
    // decoder the clip's writing needs may be the one it cannot load.
    constexpr const char* kClipVariable = "OLVEX_TEST_VIDEO_CLIP";
    constexpr const char* kBrokenVariable = "OLVEX_TEST_BROKEN_DECODER_FOLDER";
    if (std::getenv(kClipVariable) == nullptr)
    {
        setenv(kClipVariable, ClipPath().c_str(), 1);
        // The clip's writing loaded the decoder here, so its library's file name is known.
        const std::string codec = LoadedLibrary("libavcodec.so.");
        ASSERT_FALSE(codec.empty());
        const std::filesystem::path folder = std::filesystem::path(ClipPath()).parent_path() / "broken-decoder";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / std::filesystem::path(codec).filename());
        setenv(kBrokenVariable, folder.c_str(), 1);
    }
    const std::string url = std::string("file://") + std::getenv(kClipVariable);
    const std::string folder = std::getenv(kBrokenVariable);
    const char* const oldPath = std::getenv("LD_LIBRARY_PATH");
    const std::string kept = oldPath != nullptr ? oldPath : "";

    struct Case
    {
        const char* name;
        std::string libraryPath;
        const char* heard; // what the child says, a regular expression
    };
    const Case cases[] = {
        {"the decoder's libraries where the system keeps them", kept,
         "^loaded at the start: 0; ready: 1; a frame: 1; loaded now: 1; printed: \\[\\]\n$"},
        {"an empty libavcodec first on the library path", folder + (kept.empty() ? "" : ":" + kept),
         "^loaded at the start: 0; ready: 0; a frame: 0; loaded now: 0; printed: \\[\\[prepareAsset\\]Error: The video "
         "decoder cannot be loaded \\([^)]*libavcodec\\.so\\.[0-9]+: file too short\\)\n\\]\n$"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setenv("LD_LIBRARY_PATH", c.libraryPath.c_str(), 1);
        EXPECT_EXIT(
            {
                const bool atStart = !LoadedLibrary("libavcodec.so.").empty();
                testing::internal::CaptureStdout();
                const bool opened = player.LoadVideo(url) && player.ReadyToPlay() && player.PlayToTexture();
                clock.Advance(0.5);
                const bool frame = opened && player.CurFrameTexture() != 0;
                const std::string printed = testing::internal::GetCapturedStdout();
                std::fprintf(stderr, "loaded at the start: %d; ready: %d; a frame: %d; loaded now: %d; printed: [%s]\n",
                             int(atStart), int(opened), int(frame), int(!LoadedLibrary("libavcodec.so.").empty()),
                             printed.c_str());
                std::fflush(stderr);
                _exit(0);
            },
            ::testing::ExitedWithCode(0), c.heard);
    }
    if (oldPath != nullptr)
        setenv("LD_LIBRARY_PATH", oldPath, 1);
    else
        unsetenv("LD_LIBRARY_PATH");
}

TEST_F(VideoFixture, WhatCannotPlayToTextureIsPrintedWithItsCategory)
{
    struct Case
    {
        const char* name;
        std::string url;
        bool ready;
        const char* printed;
    };
    const std::string garbage = ClipPath() + ".broken";
    std::ofstream(garbage) << "these bytes are no movie";
    const std::string network = "http://127.0.0.1:9/bars.mp4";
    AVF::ServeNetworkURL(network, ClipPath());
    const Case cases[] = {
        {"network URL", network, true, "[prepareReader]Error: non-file url. no video to texture.\n"},
        {"undecodable file", "file://" + garbage, false, "[prepareAsset]Error: Item cannot be played\n"},
        {"missing file", "file:///nonexistent/olvex/none.mp4", false, "[prepareAsset]Error: Item cannot be played\n"},
        {"unserved network URL", "https://127.0.0.1:9/other.mp4", false, "[prepareAsset]Error: The network is not available\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        player.UnloadPlayer();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(player.LoadVideo(c.url));
        EXPECT_EQ(player.ReadyToPlay(), c.ready);
        EXPECT_EQ(player.PlayToTexture(), c.ready);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        clock.Advance(0.2);
        EXPECT_EQ(player.CurFrameTexture(), 0u);
    }
    // A network URL still plays to a view.
    player.UnloadPlayer();
    ASSERT_TRUE(player.LoadVideo(network));
    VideoPlayerView view;
    EXPECT_TRUE(player.PlayToView(&view));
    EXPECT_EQ(view.player, player.Player());
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(network));
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture("file://" + ClipPath()));
    EXPECT_FALSE(player.LoadVideo("no scheme at all"));
}

// The audio session's route change, as the platform posts it: a paused texture player resumes at
// its next frame query, once; a full-screen movie plays on at once.
TEST_F(VideoFixture, AnAudioRouteChangeResumesAPausedTexturePlayerOnceAndAMovieAtOnce)
{
    ASSERT_TRUE(player.LoadVideo("file://" + ClipPath()));
    ASSERT_TRUE(player.PlayToTexture());
    clock.Advance(0.2);
    ASSERT_NE(player.CurFrameTexture(), 0u);
    player.Pause();
    NotificationCenter::Default().Post(AVF::kAudioSessionRouteChangeNotification, nullptr);
    EXPECT_FALSE(player.IsPlaying()) << "not before its next frame";
    player.CurFrameTexture();
    EXPECT_TRUE(player.IsPlaying());
    player.Pause();
    player.CurFrameTexture();
    EXPECT_FALSE(player.IsPlaying());

    BuildSettings buildSettings(0, kCreateObjectDefault);
    SetGameManagerAt(10, &buildSettings);
    MPVideoContext* movie = MPVideoContext::InitAndPlay("file://" + ClipPath(), 0xff000000u, 2, 1, true);
    loop.RunOnce();
    ASSERT_NE(movie->MoviePlayer(), nullptr);
    movie->MoviePlayer()->Pause();
    NotificationCenter::Default().Post(AVF::kAudioSessionRouteChangeNotification, nullptr);
    EXPECT_TRUE(movie->MoviePlayer()->IsPlaying());
    movie->Finish();
    loop.RunOnce();
    SetGameManagerAt(10, nullptr);
}

TEST_F(VideoFixture, AFullScreenMoviePausesTheEngineUntilTouchedWhenCancelOnTouch)
{
    // The player's pause follows build settings; pausing saves the preferences.
    FileTestFolder folder;
    UserDefaults store{folder / "Defaults"};
    SetPlayerPrefsStore(&store);
    BuildSettings buildSettings(0, kCreateObjectDefault);
    SetGameManagerAt(10, &buildSettings);
    for (bool cancelOnTouch : {true, false})
    {
        SCOPED_TRACE(cancelOnTouch);
        AppShellSetPaused(false);
        MPVideoContext* movie = MPVideoContext::InitAndPlay("file://" + ClipPath(), 0xff000000u, 2, 1, cancelOnTouch);
        EXPECT_TRUE(AppShellIsPaused());
        EXPECT_EQ(MPVideoContext::Current(), movie);
        EXPECT_EQ(movie->HolderView(), nullptr); // starts at the next turn of the loop
        loop.RunOnce();
        ASSERT_NE(movie->HolderView(), nullptr);
        ASSERT_NE(movie->MoviePlayer(), nullptr);
        EXPECT_TRUE(movie->MoviePlayer()->IsPlaying());
        movie->HolderView()->TouchesEnded({}, TouchEvent{});
        EXPECT_EQ(AppShellIsPaused(), !cancelOnTouch);
        EXPECT_EQ(MPVideoContext::Current() == nullptr, cancelOnTouch);
        // The application resigning active ends any movie (and does nothing without one).
        AppShellFinishMovie();
        AppShellFinishMovie();
        EXPECT_EQ(MPVideoContext::Current(), nullptr);
        EXPECT_FALSE(AppShellIsPaused());
        loop.RunOnce();
    }
    SetGameManagerAt(10, nullptr);
    SetPlayerPrefsStore(nullptr);
}

// A full-screen movie is what the display shows while it plays: each repaint draws the movie's
// frame at the player's time, scaled to the screen, and presents it; once it finished, nothing of
// it is drawn.
TEST_F(VideoFixture, AFullScreenMovieIsDrawnOnTheMainDisplayWhileItPlays)
{
    BuildSettings buildSettings(0, kCreateObjectDefault);
    SetGameManagerAt(10, &buildSettings);
    GlesPlatformKeepLastFrame(true);
    AppShellSetPaused(false);
    EXPECT_FALSE(ShellDrawFullScreenMovieFrame()) << "no movie";
    MPVideoContext* movie = MPVideoContext::InitAndPlay("file://" + ClipPath(), 0xff000000u, 2, 1, true);
    loop.RunOnce();
    ASSERT_NE(movie->MoviePlayer(), nullptr);
    clock.Advance(0.5);
    ASSERT_TRUE(ShellDrawFullScreenMovieFrame());

    // The 32 x 24 display shows the 160 x 120 clip at a fifth: each pixel the clip's pixel under
    // its centre; frame 13 at 0.5 s, far closer to it than to the first frame.
    std::vector<uint8_t> shown(size_t(32) * 24 * 4);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
        {
            std::array<uint8_t, 4> pixel = {};
            ASSERT_TRUE(LastFramePixel(x, 23 - y, &pixel));
            std::memcpy(&shown[(size_t(y) * 32 + x) * 4], pixel.data(), 4);
        }
    auto difference = [&](int frame) {
        std::vector<uint8_t> drawn(size_t(kVideoClipWidth) * kVideoClipHeight * 4);
        DrawVideoClipFrame(frame, drawn.data(), size_t(kVideoClipWidth) * 4);
        double sum = 0.0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(int(shown[(size_t(y) * 32 + x) * 4 + c]) -
                                    int(drawn[(size_t(y * 5 + 2) * kVideoClipWidth + x * 5 + 2) * 4 + 2 - c]));
        return sum / (32.0 * 24.0 * 3.0);
    };
    const double atItsTime = difference(13);
    EXPECT_LT(atItsTime, 12.0);
    EXPECT_LT(atItsTime * 3, difference(0)) << atItsTime;

    movie->HolderView()->TouchesEnded({}, TouchEvent{});
    EXPECT_FALSE(ShellDrawFullScreenMovieFrame()) << "finished";
    loop.RunOnce();
    GlesPlatformKeepLastFrame(false);
    SetGameManagerAt(10, nullptr);
}

// How a movie's frame is placed on the screen by its scaling mode: a 4 x 2 image whose columns are
// told apart by their red level, on an 8 x 8 screen of the background colour.
TEST(MovieFrames, TheScalingModePlacesTheFrameOnItsBackground)
{
    AVF::ImageBuffer image;
    image.width = 4;
    image.height = 2;
    image.rowBytes = 16;
    image.bytes.resize(32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* bgra = &image.bytes[size_t(y) * 16 + size_t(x) * 4];
            bgra[0] = uint8_t(y * 100), bgra[1] = 0, bgra[2] = uint8_t(40 + x * 50), bgra[3] = 255;
        }
    constexpr uint32_t kBackground = 0xff0a0b0cu;
    // The red level at (x, y) of the screen: the image's column 40 + 50 c, or 10 for background.
    struct Case
    {
        const char* name;
        int64_t mode;
        std::vector<std::pair<std::pair<int, int>, int>> reds;
    };
    const std::vector<Case> cases = {
        {"its own size, centred", 0, {{{1, 3}, 10}, {{2, 3}, 40}, {{5, 4}, 190}, {{6, 4}, 10}, {{3, 2}, 10}}},
        {"fitted inside: 8 x 4, centred", 1, {{{0, 1}, 10}, {{0, 2}, 40}, {{7, 5}, 190}, {{3, 5}, 90}, {{0, 6}, 10}}},
        {"filling, shape kept: 16 x 8, the middle shown", 2, {{{0, 0}, 90}, {{3, 7}, 90}, {{4, 0}, 140}, {{7, 7}, 140}}},
        {"stretched: 8 x 8", 3, {{{0, 0}, 40}, {{2, 7}, 90}, {{5, 3}, 140}, {{7, 4}, 190}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> pixels = ComposeMovieFrame(image, 8, 8, kBackground, c.mode);
        ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
        for (const auto& [at, red] : c.reds)
        {
            const uint8_t* rgba = &pixels[(size_t(at.second) * 8 + size_t(at.first)) * 4];
            EXPECT_EQ(rgba[0], red) << at.first << "," << at.second;
            EXPECT_EQ(rgba[3], 255) << at.first << "," << at.second;
        }
    }
    // A background pixel is the colour given, and a frame too small for its rows shows nothing.
    const std::vector<uint8_t> empty = ComposeMovieFrame(AVF::ImageBuffer{4, 2, 16, {}}, 2, 2, kBackground, 1);
    EXPECT_EQ(std::vector<uint8_t>(empty.begin(), empty.begin() + 4), (std::vector<uint8_t>{0x0a, 0x0b, 0x0c, 0xff}));
}
