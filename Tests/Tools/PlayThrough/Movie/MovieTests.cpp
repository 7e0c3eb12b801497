// A play-through of a full-screen movie: at the start-up scene the data writer's clip starts full
// screen (fitted, on a coloured background), as a script's call to the shell would start it. While
// it plays the engine stays paused and the display shows the movie: a frame read back from the
// presented screen is the clip's frame at the movie's time, scaled into the landscape screen with
// the background on both sides. When the clip ends the game runs again.
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/Kits/VideoPlayer.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/VideoClip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace playthrough
{
namespace
{
constexpr uint32_t kBackground = 0xff203040u; // 0xAARRGGBB
constexpr double kShownAfter = 0.6;           // seconds of the movie before the frame is read

struct Seen
{
    RunResult result;
    std::string clipError;
    bool pausedWhilePlaying = false;
    double playedSeconds = -1; // the movie's time when the frame was read
    std::vector<uint8_t> frame; // bottom row first, RGBA
    int width = 0, height = 0;
    bool endedAndRunning = false;
};
Seen s_Seen;

std::string WriteClip()
{
    char folder[] = "/tmp/olvex-movie-XXXXXX";
    const char* made = mkdtemp(folder);
    const std::string path = std::string(made != nullptr ? made : "/tmp") + "/bars.mp4";
    if (!WriteVideoClip(path, &s_Seen.clipError))
        return {};
    return path;
}

class Movie : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Seen.result = RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreenAtOnePixel;
            ThenStartupDone(run);
            run.Then("the clip starts full screen", [](ClientRun&) {
                const std::string clip = WriteClip();
                if (clip.empty())
                    return true; // said by the tests
                MPVideoContext::InitAndPlay("file://" + clip, kBackground, 2, 1, false);
                return true;
            });
            run.Then("the movie has played a while", [](ClientRun& r) {
                MPVideoContext* movie = MPVideoContext::Current();
                VideoPlayer* player = movie != nullptr ? movie->MoviePlayer() : nullptr;
                if (player == nullptr || !player->IsPlaying())
                    return false;
                const double played = player->Player()->CurrentTime().Seconds();
                if (played < kShownAfter)
                    return false;
                s_Seen.pausedWhilePlaying = AppShellIsPaused();
                s_Seen.playedSeconds = played;
                s_Seen.frame = r.LastFrame(&s_Seen.width, &s_Seen.height);
                return true;
            });
            run.Then("the clip ends and the game runs again", [](ClientRun&) {
                s_Seen.endedAndRunning = MPVideoContext::Current() == nullptr && !AppShellIsPaused();
                return s_Seen.endedAndRunning;
            }, 10.0);
        }, 120.0);
    }
    void SetUp() override
    {
        ASSERT_EQ(s_Seen.result.exitCode, 0) << s_Seen.result.error << "\n" << s_Seen.result.log;
        ASSERT_TRUE(s_Seen.clipError.empty()) << s_Seen.clipError;
    }
};

// The read frame's pixel (x, y top row first), RGB.
const uint8_t* Pixel(int x, int y)
{
    return &s_Seen.frame[(size_t(s_Seen.height - 1 - y) * s_Seen.width + x) * 4];
}

// Mean difference per channel between the clip's frame, fitted into the screen (a height of the
// screen's, centred), and what the screen shows there.
double DifferenceInside(int clipFrame, int left, int shownWidth)
{
    std::vector<uint8_t> drawn(size_t(kVideoClipWidth) * kVideoClipHeight * 4);
    DrawVideoClipFrame(clipFrame, drawn.data(), size_t(kVideoClipWidth) * 4);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < s_Seen.height; y += 3)
        for (int x = left + 2; x < left + shownWidth - 2; x += 3)
        {
            const int u = int((x + 0.5 - left) * kVideoClipWidth / shownWidth);
            const int v = int((y + 0.5) * kVideoClipHeight / s_Seen.height);
            const uint8_t* bgra = &drawn[(size_t(v) * kVideoClipWidth + u) * 4];
            const uint8_t* shown = Pixel(x, y);
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(shown[c]) - int(bgra[2 - c]));
            count += 3;
        }
    return sum / count;
}
} // namespace

TEST_F(Movie, TheScreenShowsTheClipsFrameAtTheMoviesTimeFittedOnItsBackground)
{
    ASSERT_EQ(s_Seen.width, 568);
    ASSERT_EQ(s_Seen.height, 320);
    EXPECT_TRUE(s_Seen.pausedWhilePlaying) << "the movie keeps the engine paused";
    // 160 x 120 fitted into 568 x 320: 427 wide, centred.
    const int shownWidth = int(std::lround(320.0 * kVideoClipWidth / kVideoClipHeight));
    const int left = (568 - shownWidth) / 2;
    for (const int x : {0, left / 2, left - 2, 568 - left + 1, 567})
        for (const int y : {0, 160, 319})
        {
            const uint8_t* shown = Pixel(x, y);
            EXPECT_EQ(shown[0], 0x20) << x << "," << y;
            EXPECT_EQ(shown[1], 0x30) << x << "," << y;
            EXPECT_EQ(shown[2], 0x40) << x << "," << y;
        }
    // The frame at the movie's time (the frame shown last before it), against the first frame.
    const int atItsTime = int(std::floor(s_Seen.playedSeconds * kVideoClipFramesPerSecond));
    int best = 0;
    for (int frame = 0; frame < kVideoClipFrameCount; ++frame)
        if (DifferenceInside(frame, left, shownWidth) < DifferenceInside(best, left, shownWidth))
            best = frame;
    EXPECT_NEAR(best, atItsTime, 2) << "played " << s_Seen.playedSeconds << " s";
    EXPECT_LT(DifferenceInside(best, left, shownWidth), 12.0);
    EXPECT_LT(DifferenceInside(best, left, shownWidth) * 3, DifferenceInside(0, left, shownWidth));
}

TEST_F(Movie, WhenTheClipEndsTheGameRunsAgain)
{
    EXPECT_TRUE(s_Seen.endedAndRunning);
}
} // namespace playthrough
