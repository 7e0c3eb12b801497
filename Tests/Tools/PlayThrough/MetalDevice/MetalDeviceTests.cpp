// The client drawn through the Metal device on the recording Metal layer (OLVEX_METAL=recording)
// and through OpenGL ES on Mesa, one client life in a process of its own for each: the player
// types his logon, reaches the lobby, taps table D's game there and is seated. Each life counts
// the draws of the start-up scene's, the lobby's and the table's frames once they rest; the Metal
// life also follows its frames: the draws the device encoded against the draws it counted, one
// commit and one present per frame, and what the layer reported as misuse. The two lives draw
// the same screens with as many draws, but for the quads the Metal device draws to clear inside
// a pass (the start-up scene's sprite camera clears depth over the UI's picture).
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Table/TableController.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Metal/GfxDeviceMetal.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

constexpr int32_t kTableKind = 333; // table D's game
// A screen rests when this many frames in a row draw as many times.
constexpr int kRestingFrames = 8;

const char* const kDrawSelectors[] = {"drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:",
                                      "drawPrimitives:vertexStart:vertexCount:"};

// What one life saw.
struct Seen
{
    bool metal = false;
    int startDraws = -1, lobbyDraws = -1, tableDraws = -1;
    // Of those, the quads drawn to clear inside a pass (Metal only).
    int startClears = -1, lobbyClears = -1, tableClears = -1;
    // Metal life only: the frames followed, those whose encoded draws differ from the device's
    // count, the stretches between two looks whose commits or presents differ from their frames.
    long frames = 0, commits = 0, presents = 0, encodedDraws = 0, passes = 0;
    long unevenDraws = 0, unevenFrames = 0, errors = 0, skipped = 0;
    // The buffers the device made (the constant ring's among them) and the frames the GPU had
    // completed when it caught up.
    long newBuffers = 0, completedFrames = 0;
    std::string firstError;
};
Seen s_Seen;

// The draws the device counted in the last frame, read after its cameras rendered and before it
// ended (the player loop clears the count with the frame).
constexpr int kAfterRenderHookSlot = 39;
int s_FrameDraws = -1;
PlayerLoopHook s_ChainedHook = nullptr;
// The clear quads drawn since the last frame's count, and those of the last frame.
int s_ClearsSoFar = 0, s_FrameClears = 0;
MetalClearQuadHook s_ChainedClear = nullptr;
void CountClearQuad(int flags, const float color[4])
{
    ++s_ClearsSoFar;
    s_ChainedClear(flags, color);
}
void CountFrameDraws()
{
    s_FrameDraws = CurrentGfxDevice().GetFrameStats().drawCalls;
    s_FrameClears = s_ClearsSoFar;
    s_ClearsSoFar = 0;
    if (s_ChainedHook != nullptr)
        s_ChainedHook();
}

size_t EncodedDraws()
{
    size_t draws = 0;
    for (const char* selector : kDrawSelectors)
        draws += Mtl::Log().Count(selector);
    return draws;
}

// The Metal device's counters at the last look.
struct Counters
{
    long frames = -1, commits = 0, presents = 0, draws = 0;
};
Counters s_Last;

// Called on every look (once a frame while a step waits): what the Metal layer did since the last.
void Follow()
{
    if (!s_Seen.metal)
        return;
    Counters now{long(MetalFrameCounter()), long(Mtl::Log().Count("commit")), long(Mtl::Log().Count("presentDrawable:")),
                 long(EncodedDraws())};
    if (s_Last.frames >= 0)
    {
        const long frames = now.frames - s_Last.frames;
        s_Seen.frames += frames;
        s_Seen.commits += now.commits - s_Last.commits;
        s_Seen.presents += now.presents - s_Last.presents;
        s_Seen.encodedDraws += now.draws - s_Last.draws;
        if (now.commits - s_Last.commits != frames || now.presents - s_Last.presents != frames)
            ++s_Seen.unevenFrames;
        // One frame between the looks: what it encoded is what the device counted for it.
        if (frames == 1 && now.draws - s_Last.draws != s_FrameDraws)
            ++s_Seen.unevenDraws;
    }
    s_Last = now;
}

// Waits until the screen's frames draw alike for kRestingFrames frames and keeps that count, and
// the last frame's clear quads.
void ThenDrawsAtRest(ClientRun& run, const std::string& what, int* into, int* clears)
{
    run.Then(what + " at rest", [into, clears](ClientRun& r) {
        static int same = 0, last = -1;
        Follow();
        const int draws = s_FrameDraws;
        r.note = "last frame " + std::to_string(draws) + " draws";
        same = draws == last ? same + 1 : 0;
        last = draws;
        if (same < kRestingFrames || draws <= 0)
            return false;
        *into = draws;
        *clears = s_FrameClears;
        same = 0;
        last = -1;
        return true;
    }, 20.0);
}

std::string Encode(const Seen& s)
{
    std::ostringstream out;
    out << s.metal << ' ' << s.startDraws << ' ' << s.lobbyDraws << ' ' << s.tableDraws << ' ' << s.startClears << ' '
        << s.lobbyClears << ' ' << s.tableClears << ' ' << s.frames << ' '
        << s.commits << ' ' << s.presents << ' ' << s.encodedDraws << ' ' << s.passes << ' ' << s.unevenDraws << ' '
        << s.unevenFrames << ' ' << s.errors << ' ' << s.skipped << ' ' << s.newBuffers << ' ' << s.completedFrames << '\n'
        << s.firstError;
    return out.str();
}

bool Decode(const std::string& report, Seen* s)
{
    std::istringstream in(report);
    in >> s->metal >> s->startDraws >> s->lobbyDraws >> s->tableDraws >> s->startClears >> s->lobbyClears >>
        s->tableClears >> s->frames >> s->commits >> s->presents >>
        s->encodedDraws >> s->passes >> s->unevenDraws >> s->unevenFrames >> s->errors >> s->skipped >> s->newBuffers >> s->completedFrames;
    if (!in)
        return false;
    std::getline(in, s->firstError);
    std::getline(in, s->firstError);
    return true;
}

void Life(int, ClientRun& run)
{
    // The recording Metal layer presents at once; a player's device presents at its refresh.
    run.framesAtDisplayPace = true;
    run.Then("the device", [](ClientRun&) {
        s_Seen.metal = RealGfxDevice().GetRendererKind() == kGfxRendererMetal;
        PlayerLoopHook& hook = GetPlayerLoopHookTable().hooks[kAfterRenderHookSlot];
        s_ChainedHook = hook;
        hook = &CountFrameDraws;
        if (s_Seen.metal && GetMetalClearQuadHook() != &CountClearQuad)
        {
            s_ChainedClear = GetMetalClearQuadHook();
            if (s_ChainedClear != nullptr)
                SetMetalClearQuadHook(&CountClearQuad);
        }
        Follow();
        return true;
    });
    ThenStartupDone(run);
    ThenDrawsAtRest(run, "the start-up scene", &s_Seen.startDraws, &s_Seen.startClears);
    ThenLogInToLobby(run, "player", "secret");
    ThenOpenGameList(run);
    ThenDrawsAtRest(run, "the lobby's game list", &s_Seen.lobbyDraws, &s_Seen.lobbyClears);
    run.ThenTap(GameItemName(kTableKind));
    run.Then("seated at table D", [](ClientRun&) {
        Follow();
        return Engine().LoadedLevelName() == C::kTableSceneD && TableOf('D');
    }, 30.0);
    ThenDrawsAtRest(run, "the table", &s_Seen.tableDraws, &s_Seen.tableClears);
    run.Then("the GPU catches up", [](ClientRun&) {
        Follow();
        return !s_Seen.metal || MetalLastCompletedFrame() == MetalFrameCounter();
    });
    run.Then("the report", [](ClientRun& r) {
        Follow();
        if (s_Seen.metal)
        {
            s_Seen.newBuffers = long(Mtl::Log().Count("newBufferWithLength:options:"));
            s_Seen.completedFrames = long(MetalLastCompletedFrame());
            s_Seen.passes = long(Mtl::Log().Count("renderCommandEncoderWithDescriptor:"));
            s_Seen.errors = long(Mtl::Log().Errors().size());
            s_Seen.firstError = Mtl::Log().Errors().empty() ? "" : Mtl::Log().Errors()[0];
            s_Seen.skipped = static_cast<GfxDeviceMetal&>(RealGfxDevice()).SkippedDraws();
        }
        r.report = Encode(s_Seen);
        return true;
    });
}

::testing::Environment* const s_LifeInChild = AddLivesInChildren(Life, 150.0);

// The lives' results and what each saw (`whole`: its report read whole); GLES first.
struct Lives
{
    std::string error;
    std::vector<LifeResult> results;
    Seen seen[2];
    bool whole[2] = {};
};
Lives s_Lives;

class MetalDevicePlayThrough : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Each life starts from a home of its own below the world's (none finds the account the
        // other saved); the second asks for the recording Metal device.
        std::vector<std::pair<std::string, std::string>> homes;
        s_Lives.results = RunLives(kLandscapeScreenAtOnePixel, 2, [&homes](int life) {
            if (homes.empty())
                for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
                    homes.push_back({variable, std::getenv(variable) != nullptr ? std::getenv(variable) : ""});
            std::vector<std::pair<std::string, std::string>> variables;
            for (const auto& [variable, home] : homes)
                variables.push_back({variable, home + "/life" + std::to_string(life)});
            variables.push_back({"OLVEX_METAL", life == 1 ? "recording" : ""});
            return variables;
        }, &s_Lives.error);
        for (size_t life = 0; life < s_Lives.results.size(); ++life)
            s_Lives.whole[life] = Decode(s_Lives.results[life].report, &s_Lives.seen[life]);
    }
    void SetUp() override
    {
        ASSERT_EQ(s_Lives.error, "");
        ASSERT_EQ(s_Lives.results.size(), 2u);
        for (size_t life = 0; life < 2; ++life)
        {
            SCOPED_TRACE(life == 0 ? "the OpenGL ES life" : "the Metal life");
            ExpectLifeWentWell(s_Lives.results[life]);
            ASSERT_TRUE(s_Lives.whole[life]) << "no whole report: " << s_Lives.results[life].report;
        }
    }
    const Seen& Gles() const { return s_Lives.seen[0]; }
    const Seen& Metal() const { return s_Lives.seen[1]; }
};

TEST_F(MetalDevicePlayThrough, EachLifeDrawsThroughTheDeviceItAskedFor)
{
    EXPECT_FALSE(Gles().metal);
    EXPECT_TRUE(Metal().metal);
}

TEST_F(MetalDevicePlayThrough, TheMetalDeviceDrawsTheScreensWithAsManyDrawsAsOpenGLES)
{
    struct Screen
    {
        const char* name;
        int Seen::*draws;
        int Seen::*clears;
        int overlayClears; // the depth clears of cameras drawing over another's picture
    };
    for (const Screen& screen : {Screen{"start-up scene", &Seen::startDraws, &Seen::startClears, 1},
                                 Screen{"lobby", &Seen::lobbyDraws, &Seen::lobbyClears, 0},
                                 Screen{"table", &Seen::tableDraws, &Seen::tableClears, 0}})
    {
        SCOPED_TRACE(screen.name);
        EXPECT_GT(Gles().*screen.draws, 0);
        EXPECT_EQ(Metal().*screen.clears, screen.overlayClears);
        EXPECT_EQ(Metal().*screen.draws - Metal().*screen.clears, Gles().*screen.draws);
    }
}

TEST_F(MetalDevicePlayThrough, EveryMetalFrameIsEncodedCommittedAndPresentedOnceWithoutMisuse)
{
    const Seen& m = Metal();
    EXPECT_GT(m.frames, 3 * kRestingFrames);
    EXPECT_GT(m.encodedDraws, m.frames) << "the screens draw more than once a frame";
    EXPECT_GE(m.passes, m.frames);
    EXPECT_EQ(m.unevenDraws, 0) << "frames whose encoded draws differ from the device's count";
    EXPECT_EQ(m.unevenFrames, 0) << "stretches without one commit and one present per frame";
    EXPECT_EQ(m.commits, m.frames);
    EXPECT_EQ(m.presents, m.frames);
    EXPECT_EQ(m.skipped, 0) << "draws the device refused";
    EXPECT_EQ(m.errors, 0) << "first: " << m.firstError;
}

TEST_F(MetalDevicePlayThrough, TheGpuCompletesTheFramesAndTheConstantRingIsReused)
{
    const Seen& m = Metal();
    // The completion thread stored the frames as completed; the constant ring then reused its
    // buffers instead of making one per frame while the GPU seemed behind.
    EXPECT_GE(m.completedFrames, m.frames);
    EXPECT_LT(m.newBuffers, m.frames / 4);
}
} // namespace
} // namespace playthrough
