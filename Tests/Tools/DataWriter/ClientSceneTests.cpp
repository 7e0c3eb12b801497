// The client run headless over the data the writer makes: scene 0's camera renders every frame,
// so the last presented frame (written with OLVEX_CAPTURE) is the camera's clear colour with the
// start quad in the middle of the screen.

#include "Tools/DataWriter/Recipes/StartScene.h"

#include <gtest/gtest.h>

#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

bool ReadPng(const std::string& path, Image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0)
        return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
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

int Distance(const uint8_t* pixel, const uint8_t* colour)
{
    int most = 0;
    for (int c = 0; c < 3; ++c)
        most = std::max(most, std::abs(int(pixel[c]) - int(colour[c])));
    return most;
}

TEST(ClientScene, TheHeadlessClientPresentsItsCamerasScene)
{
    char folderTemplate[] = "/tmp/olvex-client-scene-XXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    const fs::path root = folderTemplate;
    const fs::path data = root / "bundle" / "Data";
    fs::create_directories(data);
    const std::string sanitizer = "ASAN_OPTIONS=detect_leaks=0:detect_stack_use_after_return=0";
    ASSERT_EQ(RunProgram(OLVEX_DATAWRITER_PROGRAM, {data.string()}, {sanitizer}, (root / "writer.log").string()), 0)
        << ReadText((root / "writer.log").string());

    const fs::path frame = root / "frame.png";
    const std::vector<std::string> env = {
        sanitizer,
        "OLVEX_BUNDLE_PATH=" + (root / "bundle").string(),
        "OLVEX_RUN_SECONDS=1",
        "OLVEX_SCREEN=160x240@2",
        "OLVEX_CAPTURE=" + frame.string(),
        "XDG_CONFIG_HOME=" + (root / "home" / "config").string(),
        "XDG_DATA_HOME=" + (root / "home" / "data").string(),
        "XDG_CACHE_HOME=" + (root / "home" / "cache").string(),
    };
    const std::string log = (root / "client.log").string();
    ASSERT_EQ(RunProgram(OLVEX_CLIENT_PROGRAM, {}, env, log), 0) << ReadText(log);
    Image image;
    ASSERT_TRUE(ReadPng(frame.string(), image)) << ReadText(log);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 480);

    // The orthographic camera shows 2 * size units of height over 480 pixels; the quad is centred.
    const float pixelsPerUnit = image.height / (2.0f * kStartSceneOrthographicSize);
    const int half = static_cast<int>(kStartSceneQuadHalfSize * pixelsPerUnit);
    const int cx = image.width / 2, cy = image.height / 2;
    struct Probe
    {
        const char* where;
        int x, y;
        bool onQuad;
    };
    const Probe probes[] = {
        {"corner", 2, 2, false},
        {"far corner", image.width - 3, image.height - 3, false},
        {"left of the quad", cx - half - 4, cy, false},
        {"above the quad", cx, cy + half + 4, false},
        {"centre", cx, cy, true},
        {"inside the quad's left edge", cx - half + 4, cy, true},
        {"inside the quad's top edge", cx, cy + half - 4, true},
    };
    // The quad's vertex colour times its white texture: a black quad means the material's
    // texture (or its scale and offset) never reached the pass.
    for (const Probe& p : probes)
    {
        const uint8_t* pixel = image.At(p.x, p.y);
        const uint8_t* expected = p.onQuad ? kStartSceneQuadColor : kStartSceneBackground;
        EXPECT_LE(Distance(pixel, expected), 1)
            << p.where << ": " << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
} // namespace
