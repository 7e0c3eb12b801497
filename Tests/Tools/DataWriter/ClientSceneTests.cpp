// The client run headless over the data the writer makes (its web side the loopback one): the
// start-up scene's UI camera renders
// every frame and the last presented frame is written with OLVEX_CAPTURE; and the log the client
// writes holds no report: start-up finds every managed class it looks up and every behaviour of
// the scene has its script. And `scripts/run --play` over this build's programs ends, with the
// client's status 0, when the game quits through its engine bridge.

#include "Game/App/ServicesHolder.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tools/DataWriter/Recipes/LoginScreens.h"
#include "Tools/DataWriter/Recipes/StartSlider.h"
#include "Tools/DataWriter/Recipes/StartSprite.h"
#include "Tools/GameServer/WebSide.h"

#include <gtest/gtest.h>

#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Runs a program with extra environment entries; answers its exit status (-1 when it did not exit).
int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& logPath)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        FILE* log = std::freopen(logPath.c_str(), "w", stdout);
        if (log != nullptr)
            dup2(fileno(stdout), STDERR_FILENO);
        for (const std::string& entry : env)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// The reports of a console log. The engine writes every error, assertion, warning, exception and
// script log line with its source trailer, "(Filename: <file> Line: <n>)" (with "Error: <n> " in
// front when the report carries an error number), either after the message on its line or on the
// line after it; start-up's information lines are plain console lines without one. Each report is
// answered by the text it closes: its message (and any trace), with whatever plain lines came
// right before it since the last blank line. A script's information line (its trace goes through
// Debug.Log) carries the trailer too, but it is no report.
std::vector<std::string> ReportsIn(const std::string& log)
{
    static const std::regex trailer(R"(^(.*?) ?\((Error: -?\d+ )?Filename: .* Line: -?\d+\)$)");
    std::vector<std::string> reports;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        lines.push_back(log.substr(start, end - start));
        start = end + 1;
    }
    size_t entryStart = 0; // first line after the previous report or blank line
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::smatch match;
        if (lines[i].find_first_not_of(' ') == std::string::npos)
        {
            // A blank line ends an entry, but the multi-line form puts one between message and trailer.
            if (i + 1 < lines.size() && std::regex_match(lines[i + 1], trailer))
                continue;
            entryStart = i + 1;
            continue;
        }
        if (!std::regex_match(lines[i], match, trailer))
            continue;
        std::string text;
        for (size_t k = entryStart; k < i; ++k)
            if (lines[k].find_first_not_of(' ') != std::string::npos)
                text += lines[k] + "\n";
        text += match[1].str();
        if (text.find("OlvexEngine.Debug:Log(Object)\n") == std::string::npos)
            reports.push_back(text.empty() ? lines[i] : text);
        entryStart = i + 1;
    }
    return reports;
}

TEST(ClientLog, ReportsAreFoundInEitherFormAndInformationLinesAreNot)
{
    struct Case
    {
        const char* what;
        const char* log;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"plain console lines", "Initialize engine version: 1.0.0f1 (olvex)\nGL_EXT_robustness GL_KHR_no_error\n"
                                "Managed API areas not in this build (not looked up): animation\n", {}},
        {"an error with the empty trace: message, a line with one space, the trailer, a blank line",
         "Requesting Native Resolution\nUnable to find type [OlvexEngine.dll]OlvexEngine.Resolution\n \n"
         "(Filename: ../../Runtime/Scripting/ScriptingManagers.cpp Line: 223)\n\n-> applicationDidBecomeActive()\n",
         {"Unable to find type [OlvexEngine.dll]OlvexEngine.Resolution"}},
        {"a warning without a file", "The referenced script on this Behaviour is missing!\n \n(Filename:  Line: 0)\n\n",
         {"The referenced script on this Behaviour is missing!"}},
        {"the one-line form", "Shader compile failed (Filename: Shader.cpp Line: 12)\nnext\n",
         {"Shader compile failed"}},
        {"an error number", "Could not open file (Error: 2 Filename: Files.cpp Line: 40)\n",
         {"Could not open file"}},
        {"a trace between message and trailer",
         "NullReferenceException: GetRef\nOlvexEngine.AnimationCurve:Evaluate(Single)\n \n"
         "(Filename: Curve.cpp Line: 3)\n\nTwo\n \n(Filename:  Line: 0)\n\n",
         {"NullReferenceException: GetRef", "Two"}},
        {"a script's information line is none, its error is one",
         "game data starts\nOlvexEngine.Debug:Internal_Log(Int32, String, Object)\nOlvexEngine.Debug:Log(Object)\n"
         "GameData:Start()\n \n(Filename: GameData.cpp Line: 229)\n\nbad reply\n"
         "OlvexEngine.Debug:Internal_Log(Int32, String, Object)\nOlvexEngine.Debug:LogError(Object)\n \n"
         "(Filename: GameData.cpp Line: 90)\n\n",
         {"bad reply"}},
    };
    for (const Case& c : cases)
    {
        const std::vector<std::string> reports = ReportsIn(c.log);
        ASSERT_EQ(reports.size(), c.reports.size()) << c.what;
        for (size_t i = 0; i < reports.size(); ++i)
            EXPECT_NE(reports[i].find(c.reports[i]), std::string::npos) << c.what << ": " << reports[i];
    }
}

constexpr const char* kSanitizerSetting = "ASAN_OPTIONS=detect_leaks=0:detect_stack_use_after_return=0";

// The environment of a one-second headless run of the client over the bundle below `root`,
// capturing its last frame, against the loopback web side on `webPort`. Later entries are
// replaced by position: 2 the run's seconds, 4 the capture, 8 and 9 the web side.
std::vector<std::string> ClientEnvironment(const fs::path& root, const fs::path& capture, int webPort,
                                           const fs::path& authority)
{
    return {
        kSanitizerSetting,
        "OLVEX_BUNDLE_PATH=" + (root / "bundle").string(),
        "OLVEX_RUN_SECONDS=1",
        "OLVEX_SCREEN=568x320@2",
        "OLVEX_CAPTURE=" + capture.string(),
        "XDG_CONFIG_HOME=" + (root / "home" / "config").string(),
        "XDG_DATA_HOME=" + (root / "home" / "data").string(),
        "XDG_CACHE_HOME=" + (root / "home" / "cache").string(),
        "OLVEX_WEB_BASE=https://127.0.0.1:" + std::to_string(webPort),
        "OLVEX_WEB_AUTHORITY=" + authority.string(),
    };
}

// A new folder from `folderTemplate` holding bundle/Data written by the data writer, with `option`
// unless it is null; the writer's exit status (-1 without a folder), its log in `log`.
int WriteBundle(const char* folderTemplate, const char* option, fs::path* root, std::string* log)
{
    std::string name = folderTemplate;
    if (mkdtemp(name.data()) == nullptr)
        return -1;
    *root = name;
    const fs::path data = *root / "bundle" / "Data";
    fs::create_directories(data);
    const std::string writerLog = (*root / "writer.log").string();
    std::vector<std::string> args{data.string()};
    if (option != nullptr)
        args.push_back(option);
    const int status = RunProgram(OLVEX_DATAWRITER_PROGRAM, args, {kSanitizerSetting}, writerLog);
    *log = ReadText(writerLog);
    return status;
}

// The writer's data and one headless run of the client over it, shared by the tests of the run.
class ClientScene : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // With the sliding square a player's data lacks: the clip's pictures are this test's.
        s_WriterStatus = WriteBundle("/tmp/olvex-client-scene-XXXXXX", kStartSliderOption, &s_Root, &s_WriterLog);
        if (s_WriterStatus != 0)
            return;
        // The web side the client's start-up asks (address, version), trusted through its authority.
        olvex::gameserver::LoopbackWebSide web;
        ASSERT_TRUE(web.Start(0, nullptr));
        const fs::path authority = s_Root / "web-authority.pem";
        std::ofstream(authority) << web.AuthorityPem();
        const std::vector<std::string> env = ClientEnvironment(s_Root, Frame(), web.Port(), authority);
        const std::string clientLog = (s_Root / "client.log").string();
        s_ClientStatus = RunProgram(OLVEX_CLIENT_PROGRAM, {}, env, clientLog);
        s_ClientLog = ReadText(clientLog);
        // A longer run: the slider has passed its slide when it ends. It ends by the game's own
        // clock (the services object quits a second after the slide's end), since game time falls
        // behind the wall clock while frames are slow; the wall-clock limit only stops a stuck run.
        std::vector<std::string> later = env;
        later[2] = "OLVEX_RUN_SECONDS=" + std::to_string(kLateRunLimitSeconds);
        later[4] = "OLVEX_CAPTURE=" + LateFrame().string();
        later.push_back("OLVEX_QUIT_AFTER=" + std::to_string(kStartSceneSlideEnd + 1.0f));
        const std::string lateLog = (s_Root / "client-late.log").string();
        s_LateStatus = RunProgram(OLVEX_CLIENT_PROGRAM, {}, later, lateLog);
        s_LateLog = ReadText(lateLog);
        s_LateEnv = later;
        web.Stop();
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(s_Root, ignored);
    }
    void SetUp() override
    {
        ASSERT_EQ(s_WriterStatus, 0) << s_WriterLog;
        ASSERT_EQ(s_ClientStatus, 0) << s_ClientLog;
    }
    static fs::path Frame() { return s_Root / "frame.png"; }
    static fs::path LateFrame() { return s_Root / "frame-late.png"; }
    static constexpr int kLateRunLimitSeconds = 120;

    static inline fs::path s_Root;
    static inline int s_WriterStatus = -1;
    static inline int s_ClientStatus = -1;
    static inline std::string s_WriterLog;
    static inline std::string s_ClientLog;
    static inline int s_LateStatus = -1;
    static inline std::string s_LateLog;
    static inline std::vector<std::string> s_LateEnv;
};

// The late run again with the device behind the command stream on its render thread: the same
// frame, byte for byte, but for the start-up screen's frame: on a loaded machine the start-up may
// still be under way at the quit, and its bar and status show how far it got, which the run's
// timing decides (the scene's animations rest by then).
TEST_F(ClientScene, TheRenderThreadDrawsTheDirectDevicesFrame)
{
    ASSERT_EQ(s_LateStatus, 0) << s_LateLog;
    olvex::gameserver::LoopbackWebSide web;
    ASSERT_TRUE(web.Start(0, nullptr));
    const fs::path authority = s_Root / "web-authority-threaded.pem";
    std::ofstream(authority) << web.AuthorityPem();
    std::vector<std::string> env = s_LateEnv;
    const fs::path threadedFrame = s_Root / "frame-threaded.png";
    env[4] = "OLVEX_CAPTURE=" + threadedFrame.string();
    env[8] = "OLVEX_WEB_BASE=https://127.0.0.1:" + std::to_string(web.Port());
    env[9] = "OLVEX_WEB_AUTHORITY=" + authority.string();
    env.push_back("OLVEX_GFX_THREADED=1");
    const std::string log = (s_Root / "client-threaded.log").string();
    ASSERT_EQ(RunProgram(OLVEX_CLIENT_PROGRAM, {}, env, log), 0) << ReadText(log);
    const std::string text = ReadText(log);
    EXPECT_NE(text.find("GfxDevice: creating device client; threaded=1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("is not carried by the command stream"), std::string::npos) << text;
    EXPECT_EQ(text.find("Gfx command not handled"), std::string::npos) << text;
    constexpr int width = 1136, height = 640;
    std::vector<uint8_t> direct, threaded;
    ASSERT_TRUE(toolkit_test::ReadScreenImage(LateFrame().c_str(), direct, width, height));
    ASSERT_TRUE(toolkit_test::ReadScreenImage(threadedFrame.c_str(), threaded, width, height)) << text;
    // The start-up screen's frame in pixels (a design unit a pixel), rows from the bottom.
    const int left = width / 2 - kStartupScreenWidth / 2, right = width / 2 + kStartupScreenWidth / 2;
    const int bottom = height / 2 + int(kStartupScreenY) - kStartupScreenHeight / 2;
    const int top = bottom + kStartupScreenHeight;
    for (std::vector<uint8_t>* frame : {&direct, &threaded})
        for (int y = bottom; y < top; ++y)
            std::fill_n(frame->begin() + (static_cast<ptrdiff_t>(y) * width + left) * 4, (right - left) * 4, 0);
    EXPECT_TRUE(threaded == direct) << "the threaded frame differs from the direct one";
    web.Stop();
}

TEST_F(ClientScene, TheClientsLogHoldsNoReport)
{
    // The file is the client's own console: its start-up lines are there.
    ASSERT_NE(s_ClientLog.find("Initialize engine version: "), std::string::npos) << s_ClientLog;
    EXPECT_NE(s_ClientLog.find("-> applicationWillTerminate()"), std::string::npos) << s_ClientLog;
    EXPECT_NE(s_ClientLog.find("Managed API areas not in this build (not looked up): "), std::string::npos)
        << "the absent areas are named once, as information";
    for (const std::string& report : ReportsIn(s_ClientLog))
        ADD_FAILURE() << "the client reported: " << report;
}

TEST_F(ClientScene, TheHeadlessClientWritesItsLastFrameAtTheScreensSize)
{
    std::vector<uint8_t> frame;
    EXPECT_TRUE(toolkit_test::ReadScreenImage(Frame().c_str(), frame, 1136, 640)) << s_ClientLog;
}

// The start-up scene's first screen: the background, the login frame, the input boxes and the
// buttons in their sprites, the texts in their fonts, and the slider at rest. Sprites drawn black
// or glyphs drawn as solid boxes (a texture that never reaches the draw) differ from the reference
// by far more than the device's rounding. The start-up screen's rows at the bottom are left out:
// its bar and status show how far the start-up got, which the run's timing decides.
TEST_F(ClientScene, TheStartupScreenMatchesItsReferenceCapture)
{
    constexpr int width = 1136, height = 640;
    std::vector<uint8_t> frame;
    ASSERT_TRUE(toolkit_test::ReadScreenImage(Frame().c_str(), frame, width, height)) << s_ClientLog;
    // Left of the login frame only the background shows: its sprite, tinted, never black.
    const uint8_t* beside = &frame[(static_cast<size_t>(320) * width + 40) * 4];
    EXPECT_GT(int(beside[0]) + int(beside[1]) + int(beside[2]), 60)
        << int(beside[0]) << "," << int(beside[1]) << "," << int(beside[2]);
    // From row 108 counted from the bottom edge: above the start-up screen.
    const int difference = toolkit_test::DifferenceFromReference(
        frame, OLVEX_TEST_FIXTURES "/DataWriter/startup_screen.png", "OLVEX_WRITE_STARTUP_CAPTURE", width, height, 108);
    ASSERT_GE(difference, 0) << "no reference image";
    EXPECT_LE(difference, 8);
}

// The centre of the pixels of one colour (within 1 per channel) of a frame read bottom row first,
// or (-1, -1) when there is none.
std::pair<double, double> CentreOf(const std::vector<uint8_t>& frame, int width, int height, const uint8_t* colour,
                                   int* count)
{
    double sx = 0.0, sy = 0.0;
    *count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* pixel = &frame[(static_cast<size_t>(y) * width + x) * 4];
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int(pixel[c]) - int(colour[c])));
            if (most <= 1)
            {
                sx += x;
                sy += y;
                ++*count;
            }
        }
    return *count == 0 ? std::pair{-1.0, -1.0} : std::pair{sx / *count, sy / *count};
}

TEST_F(ClientScene, TheStartSceneClipMovesTheSliderBetweenTwoCaptures)
{
    ASSERT_EQ(s_LateStatus, 0) << s_LateLog;
    EXPECT_NE(s_LateLog.find("quitting as the quit_after setting asks"), std::string::npos) << s_LateLog;
    for (const std::string& report : ReportsIn(s_LateLog))
        ADD_FAILURE() << "the longer run reported: " << report;
    constexpr int width = 1136, height = 640;
    std::vector<uint8_t> early, late;
    ASSERT_TRUE(toolkit_test::ReadScreenImage(Frame().c_str(), early, width, height));
    ASSERT_TRUE(toolkit_test::ReadScreenImage(LateFrame().c_str(), late, width, height));
    // The slider's camera shows 2 * size units of height over the screen's height, centred.
    const float pixelsPerUnit = height / (2.0f * kStartSceneOrthographicSize);
    const int side = static_cast<int>(2.0f * kStartSceneSliderHalfSize * pixelsPerUnit);
    int earlyCount = 0, lateCount = 0;
    const auto [earlyX, earlyY] = CentreOf(early, width, height, kStartSceneSliderColor, &earlyCount);
    const auto [lateX, lateY] = CentreOf(late, width, height, kStartSceneSliderColor, &lateCount);
    // The whole square is on screen, over the UI, in both frames.
    EXPECT_NEAR(earlyCount, side * side, 2 * side);
    EXPECT_NEAR(lateCount, side * side, 2 * side);
    // A one-second run ends before the slide starts (game time is behind the wall clock); the
    // longer one after it ended.
    const double cx = width / 2.0;
    EXPECT_NEAR(earlyX, cx + kStartSceneSliderFrom * pixelsPerUnit, 1.5);
    EXPECT_NEAR(lateX, cx + kStartSceneSliderTo * pixelsPerUnit, 1.5);
    EXPECT_NEAR(earlyY, lateY, 0.5) << "the slide is horizontal";
    // Rows run from the bottom: the slider is above the middle.
    EXPECT_NEAR(earlyY - height / 2.0, kStartSceneSliderY * pixelsPerUnit, 1.5);
}
// The Animator beside the slider: before its timer's first trigger the square rests whole in the
// state "Idle"; in the longer run, which ends inside the first "Pulse", it is that much larger about
// the same centre. The late frame matches its reference above the start-up screen's rows (the
// slider has ended its slide there too).
TEST_F(ClientScene, TheStartSceneAnimatorShowsItsTwoStatesInTwoCaptures)
{
    ASSERT_EQ(s_LateStatus, 0) << s_LateLog;
    constexpr int width = 1136, height = 640;
    std::vector<uint8_t> early, late;
    ASSERT_TRUE(toolkit_test::ReadScreenImage(Frame().c_str(), early, width, height));
    ASSERT_TRUE(toolkit_test::ReadScreenImage(LateFrame().c_str(), late, width, height));
    const float pixelsPerUnit = height / (2.0f * kStartSceneOrthographicSize);
    const int side = static_cast<int>(2.0f * kStartSceneSliderHalfSize * pixelsPerUnit);
    const int pulsed = static_cast<int>(2.0f * kStartSceneSliderHalfSize * kStartScenePulseScale * pixelsPerUnit);
    int earlyCount = 0, lateCount = 0;
    const auto [earlyX, earlyY] = CentreOf(early, width, height, kStartScenePulserColor, &earlyCount);
    const auto [lateX, lateY] = CentreOf(late, width, height, kStartScenePulserColor, &lateCount);
    EXPECT_NEAR(earlyCount, side * side, 2 * side) << "Idle: the square whole";
    EXPECT_NEAR(lateCount, pulsed * pulsed, 2 * pulsed) << "Pulse: the square scaled by the state's clip";
    EXPECT_NEAR(earlyX, width / 2.0 + kStartScenePulserX * pixelsPerUnit, 1.5);
    EXPECT_NEAR(earlyY, height / 2.0 + kStartScenePulserY * pixelsPerUnit, 1.5);
    EXPECT_NEAR(lateX, earlyX, 1.0);
    EXPECT_NEAR(lateY, earlyY, 1.0);
    const int difference = toolkit_test::DifferenceFromReference(
        late, OLVEX_TEST_FIXTURES "/DataWriter/start_scene_pulse.png", "OLVEX_WRITE_PULSE_CAPTURE", width, height, 108);
    ASSERT_GE(difference, 0) << "no reference image";
    EXPECT_LE(difference, 8);
}

// The start scene's sprite on the data a player runs on: one short run and one that quits by the
// game's clock well after the animation's end.
class StartSpriteScene : public ::testing::Test
{
protected:
    static constexpr int kWidth = 1136, kHeight = 640;
    static constexpr float kQuitAfterSeconds = 5.0f;
    // The sprite camera's pixels a unit, and the die's centre and half side in pixels (rows from
    // the bottom).
    static constexpr float kPixelsPerUnit = kHeight / (2.0f * kStartSpriteOrthographicSize);
    static constexpr float kDieX = kWidth / 2.0f + kStartSpriteX * kPixelsPerUnit;
    static constexpr float kDieY = kHeight / 2.0f + kStartSpriteY * kPixelsPerUnit;
    static constexpr float kDieHalfSide = 0.5f * kStartSpriteCell / kStartSpritePixelsPerUnit * kPixelsPerUnit;
    // The rows of the start-up screen, whose bar shows how far the start-up got: the references
    // are matched above them, and the die's corner beside them on its own.
    static constexpr int kStartupRows = 108;

    static void SetUpTestSuite()
    {
        s_WriterStatus = WriteBundle("/tmp/olvex-start-sprite-XXXXXX", nullptr, &s_Root, &s_Logs[0]);
        if (s_WriterStatus != 0)
            return;
        olvex::gameserver::LoopbackWebSide web;
        ASSERT_TRUE(web.Start(0, nullptr));
        const fs::path authority = s_Root / "web-authority.pem";
        std::ofstream(authority) << web.AuthorityPem();
        std::vector<std::string> env = ClientEnvironment(s_Root, Capture(0), web.Port(), authority);
        for (int run = 0; run < 2; ++run)
        {
            if (run == 1)
            {
                // Ended by the game's clock, the wall clock's limit only stops a stuck run.
                env[2] = "OLVEX_RUN_SECONDS=120";
                env[4] = "OLVEX_CAPTURE=" + Capture(1).string();
                env.push_back("OLVEX_QUIT_AFTER=" + std::to_string(kQuitAfterSeconds));
            }
            const std::string log = (s_Root / ("client-" + std::to_string(run) + ".log")).string();
            s_Status[run] = RunProgram(OLVEX_CLIENT_PROGRAM, {}, env, log);
            s_Logs[run + 1] = ReadText(log);
        }
        web.Stop();
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(s_Root, ignored);
    }
    void SetUp() override
    {
        ASSERT_EQ(s_WriterStatus, 0) << s_Logs[0];
        for (int run = 0; run < 2; ++run)
            ASSERT_EQ(s_Status[run], 0) << s_Logs[run + 1];
    }
    static fs::path Capture(int run) { return s_Root / (run == 0 ? "early.png" : "late.png"); }
    // The pixels within `margin` of the die's square, as (left, bottom, right, top) columns and rows.
    static std::array<int, 4> DieBox(int margin)
    {
        return {int(kDieX - kDieHalfSide) - margin, int(kDieY - kDieHalfSide) - margin,
                int(kDieX + kDieHalfSide) + margin, int(kDieY + kDieHalfSide) + margin};
    }
    // The pixels nearer the pip colour than the face's around the die, where nothing else shows:
    // within 96 per channel, under half the face's 220 from it in green, since the texels are
    // filtered and a pip's edge blends into the face.
    static int PipPixels(const std::vector<uint8_t>& frame)
    {
        const auto [left, bottom, right, top] = DieBox(8);
        int count = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
            {
                const uint8_t* pixel = &frame[(static_cast<size_t>(y) * kWidth + x) * 4];
                int most = 0;
                for (int c = 0; c < 3; ++c)
                    most = std::max(most, std::abs(int(pixel[c]) - int(kStartSpritePipColor[c])));
                count += most <= 96 ? 1 : 0;
            }
        return count;
    }
    // The largest difference of one colour channel around the die between a frame and the
    // reference at `path`; -1 when the reference cannot be read.
    static int DieDifference(const std::vector<uint8_t>& frame, const char* path)
    {
        std::vector<uint8_t> reference;
        if (!toolkit_test::ReadScreenImage(path, reference, kWidth, kHeight))
            return -1;
        const auto [left, bottom, right, top] = DieBox(8);
        int worst = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = left; x < right; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4 + c;
                    worst = std::max(worst, std::abs(int(frame[at]) - int(reference[at])));
                }
        return worst;
    }

    static inline fs::path s_Root;
    static inline int s_WriterStatus = -1;
    static inline int s_Status[2] = {-1, -1};
    static inline std::string s_Logs[3];
};

// The die shows its first face while the animation holds it (the first second of game time,
// which a one-second run never passes), and its last face, where the one-shot animation rests, in
// the run that ends seconds later: one pip, then four of the same size. Both frames match their
// references above the start-up screen's rows and around the die beside them.
TEST_F(StartSpriteScene, TheSpriteAnimatorShowsTheFirstAndLastFacesInTwoCaptures)
{
    for (int run = 0; run < 2; ++run)
        for (const std::string& report : ReportsIn(s_Logs[run + 1]))
            ADD_FAILURE() << "run " << run << " reported: " << report;
    EXPECT_NE(s_Logs[2].find("quitting as the quit_after setting asks"), std::string::npos) << s_Logs[2];
    std::vector<uint8_t> early, late;
    ASSERT_TRUE(toolkit_test::ReadScreenImage(Capture(0).c_str(), early, kWidth, kHeight)) << s_Logs[1];
    ASSERT_TRUE(toolkit_test::ReadScreenImage(Capture(1).c_str(), late, kWidth, kHeight)) << s_Logs[2];
    // A pip is a disc of the cell's 0.11 as radius, drawn at the sprite's pixels per unit.
    const float radius = 0.11f * kStartSpriteCell * kPixelsPerUnit / kStartSpritePixelsPerUnit;
    const float pip = 3.14159265f * radius * radius;
    const int one = PipPixels(early), four = PipPixels(late);
    EXPECT_NEAR(one, pip, pip * 0.25f) << "the first face: one pip";
    EXPECT_NEAR(four, 4.0f * pip, pip) << "the last face: four pips";
    const struct
    {
        const std::vector<uint8_t>& frame;
        const char* reference;
        const char* writeVariable;
    } captures[] = {
        {early, OLVEX_TEST_FIXTURES "/DataWriter/start_sprite_first.png", "OLVEX_WRITE_SPRITE_FIRST_CAPTURE"},
        {late, OLVEX_TEST_FIXTURES "/DataWriter/start_sprite_last.png", "OLVEX_WRITE_SPRITE_LAST_CAPTURE"},
    };
    for (const auto& c : captures)
    {
        const int difference = toolkit_test::DifferenceFromReference(c.frame, c.reference, c.writeVariable, kWidth,
                                                                     kHeight, kStartupRows);
        ASSERT_GE(difference, 0) << "no reference image " << c.reference;
        EXPECT_LE(difference, 8) << c.reference;
        EXPECT_LE(DieDifference(c.frame, c.reference), 8) << "around the die: " << c.reference;
    }
}

// The played run as a person starts it, on the programs of this build: the script starts the
// loopback game server and the client against it, and with the quit_after setting the game's
// services object quits through the engine bridge a second after it woke. The time limit given
// only keeps a broken quit from hanging the test: only a quit reports itself before the run's
// end (the engine's exit after its clean-up). Asked for the recording Metal device, the run says
// that nothing is shown and, as the device goes, what it sent: draws, a present and a commit a
// frame, and no misuse.
TEST(PlayRun, TheGamesQuitEndsThePlayedRunWithTheClientsStatusZero)
{
    for (const bool metal : {false, true})
    {
        SCOPED_TRACE(metal ? "through the recording Metal device" : "through OpenGL ES");
        char folderTemplate[] = "/tmp/olvex-play-run-XXXXXX";
        ASSERT_NE(mkdtemp(folderTemplate), nullptr);
        const fs::path folder = folderTemplate;
        const fs::path script = fs::path(OLVEX_TEST_FIXTURES).parent_path().parent_path() / "scripts" / "run";
        const fs::path build = fs::path(OLVEX_CLIENT_PROGRAM).parent_path();
        const std::string logPath = (folder / "run.log").string();
        std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=0:detect_stack_use_after_return=0",
                                                "OLVEX_RUN_BUILD=" + build.string(), "OLVEX_QUIT_AFTER=1"};
        if (metal)
            environment.push_back("OLVEX_METAL=recording");
        const int status = RunProgram("/bin/bash", {script.string(), "--play", "120"}, environment, logPath);
        const std::string log = ReadText(logPath);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        EXPECT_EQ(status, 0) << log;
        EXPECT_NE(log.find("== olvex_gameserver on 127.0.0.1:"), std::string::npos) << log;
        EXPECT_NE(log.find(ServicesHolder::kQuitLogText), std::string::npos) << log;
        EXPECT_NE(log.find("== olvex_client exited with status 0"), std::string::npos) << log;
        EXPECT_NE(log.find("-> the game quit"), std::string::npos) << "the time limit ended the run, not the quit:\n" << log;
        const bool shown = log.find("Metal: rendering through the recording device; nothing is shown\n") != std::string::npos;
        EXPECT_EQ(shown, metal) << log;
        if (!metal)
            continue;
        const size_t summary = log.find("Metal: ", log.find("nothing is shown"));
        unsigned long passes = 0, draws = 0, presents = 0, commits = 0, errors = 1;
        ASSERT_NE(summary, std::string::npos) << log;
        ASSERT_EQ(std::sscanf(log.c_str() + summary, "Metal: %lu passes, %lu draws, %lu presents, %lu commits, %lu validation errors",
                              &passes, &draws, &presents, &commits, &errors),
                  5)
            << log.substr(summary, 200);
        EXPECT_GT(draws, passes) << "the screens draw more than once a pass";
        EXPECT_GT(presents, 0u);
        EXPECT_EQ(commits, presents);
        EXPECT_EQ(errors, 0u) << log;
    }
}
} // namespace
