// The table scene drawn through the command stream: two client lives in processes of their own,
// the first with the device called directly, the second with it behind the threaded client on its
// render thread (OLVEX_GFX_THREADED=1); each loads table D's scene and reads its frame once it
// rests. The two frames are the same, byte for byte.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Threaded/GfxDeviceClient.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

// The frame must stay the same for this many refreshes in a row: the scene's start-up has settled
// and the render thread has shown the frame the main thread last recorded.
constexpr int kRestingFrames = 4;

// A life's report: "<threaded> <width> <height>\n", then the frame's bytes.
std::string Encode(bool threaded, const Capture& capture)
{
    std::ostringstream out;
    out << int(threaded) << ' ' << capture.width << ' ' << capture.height << '\n';
    out.write(reinterpret_cast<const char*>(capture.frame.data()), std::streamsize(capture.frame.size()));
    return out.str();
}

bool Decode(const std::string& report, bool* threaded, Capture* capture)
{
    const size_t line = report.find('\n');
    if (line == std::string::npos)
        return false;
    std::istringstream in(report.substr(0, line));
    int flag = -1;
    in >> flag >> capture->width >> capture->height;
    const size_t bytes = size_t(std::max(0, capture->width)) * size_t(std::max(0, capture->height)) * 4;
    if (!in || report.size() - line - 1 != bytes)
        return false;
    *threaded = flag == 1;
    capture->frame.assign(report.begin() + std::ptrdiff_t(line) + 1, report.end());
    return true;
}

void Life(int, ClientRun& run)
{
    run.ThenWaitForObject(C::kLoginButton, 10.0);
    run.Then("ask for the table scene", [](ClientRun&) {
        Engine().LoadLevel(C::kTableSceneD);
        return true;
    });
    run.Then("the table scene", [](ClientRun&) { return Engine().LoadedLevelName() == C::kTableSceneD; }, 10.0);
    run.Then("the table's frame at rest", [](ClientRun& r) {
        static Capture last;
        static int same = 0;
        Capture now;
        if (!ReadCapture(r, &now))
            return false;
        same = now.frame == last.frame ? same + 1 : 0;
        last = now;
        if (same < kRestingFrames)
            return false;
        const GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&CurrentGfxDevice());
        r.report = Encode(client != nullptr && client->IsThreaded(), now);
        return true;
    }, 30.0);
}

::testing::Environment* const s_LifeInChild = AddLivesInChildren(Life, 120.0);

struct Lives
{
    std::string error;
    LifeResult results[2];
    bool decoded[2] = {false, false};
    bool threaded[2] = {false, false};
    Capture frames[2];
};
Lives s_Lives;

class TableThreaded : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const std::vector<LifeResult> results = RunLives(kLandscapeScreenAtOnePixel, 2, [](int life) {
            return std::vector<std::pair<std::string, std::string>>{{"OLVEX_GFX_THREADED", life == 1 ? "1" : ""}};
        }, &s_Lives.error);
        if (results.size() != 2)
            return;
        for (int life = 0; life < 2; ++life)
        {
            s_Lives.results[life] = results[size_t(life)];
            s_Lives.decoded[life] =
                Decode(s_Lives.results[life].report, &s_Lives.threaded[life], &s_Lives.frames[life]);
        }
    }
    void SetUp() override { ASSERT_EQ(s_Lives.error, ""); }
};

TEST_F(TableThreaded, TheRenderThreadDrawsTheDirectDevicesTableFrame)
{
    for (int life = 0; life < 2; ++life)
    {
        SCOPED_TRACE("life " + std::to_string(life));
        ExpectLifeWentWell(s_Lives.results[life]);
        ASSERT_TRUE(s_Lives.decoded[life]) << "the report is not a whole frame";
        EXPECT_EQ(s_Lives.threaded[life], life == 1);
    }
    const Capture& direct = s_Lives.frames[0];
    const Capture& threaded = s_Lives.frames[1];
    ASSERT_FALSE(direct.frame.empty());
    // A frame of the felt alone would be the same either way: the table's buttons must be drawn.
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(direct.frame.data());
    const size_t count = direct.frame.size() / 4;
    EXPECT_GT(count - size_t(std::count(pixels, pixels + count, pixels[0])), count / 50)
        << "the table scene drew little";
    EXPECT_EQ(threaded.width, direct.width);
    EXPECT_EQ(threaded.height, direct.height);
    const bool same = threaded.frame == direct.frame;
    EXPECT_TRUE(same) << "the threaded frame differs from the direct one, by up to "
                      << toolkit_test::WorstDifference(threaded.frame, direct.frame);
    if (!same)
    {
        KeepFailedCapture(direct, "table_direct.png");
        KeepFailedCapture(threaded, "table_threaded.png");
    }
}
} // namespace
} // namespace playthrough
