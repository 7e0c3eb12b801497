// The client program started on data folders made with the data writer: what it prints and the
// exit code it ends with when start-up cannot go on.

#include "Runtime/Persistence/DataFileManifest.h"
#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/RuntimeInitializeOnLoadManager.h"
#include "Tests/Platform/UIKit/Window/PrivateXServer.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct ProcessResult
{
    int exitCode = -1; // -1 when it did not exit on its own
    std::string output; // standard output and error, interleaved
};

// A program of the build, found beside this test program.
std::string BuildProgram(const char* relativePath)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return std::string();
    self[length] = '\0';
    std::string folder(self);
    return folder.substr(0, folder.rfind('/')) + "/" + relativePath;
}

// A client started on the bundle folder, with its home and preferences under home; a client that
// starts runs for the given seconds, then terminates as the shell does. `window` runs it in a
// desktop window on the DISPLAY of this process.
struct StartedClient
{
    pid_t pid = -1;
    int output = -1; // the read end of its standard output and error
};
StartedClient StartClient(const std::string& bundle, const std::string& home, const char* seconds, bool window = false)
{
    StartedClient started;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return started;
    const std::string program = BuildProgram("olvex_client");
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        setenv("OLVEX_BUNDLE_PATH", bundle.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
        setenv("OLVEX_RUN_SECONDS", seconds, 1);
        if (window)
        {
            setenv("OLVEX_WINDOW", "1", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
        execl(program.c_str(), "olvex_client", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    started.pid = child;
    started.output = pipeEnds[0];
    return started;
}

// Reads the started client's output to its end and waits for it.
ProcessResult FinishClient(const StartedClient& started)
{
    ProcessResult result;
    if (started.pid < 0)
        return result;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(started.output, buffer, sizeof(buffer));
        if (got > 0)
        {
            result.output.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    close(started.output);
    int status = 0;
    while (waitpid(started.pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

ProcessResult RunClient(const std::string& bundle, const std::string& home, const char* seconds = "5")
{
    return FinishClient(StartClient(bundle, home, seconds));
}

// A "mainData" holding the given managers, each written by its own serialize operations.
class MainDataWriter
{
public:
    MainDataWriter()
    {
        m_Layout.engineVersion = kEngineVersionString;
        m_Layout.typeTrees = true;
    }
    void Add(Object& manager)
    {
        m_Trees.emplace_back();
        GenerateTypeTree(manager, m_Trees.back(), 0);
        WrittenType type;
        type.classID = manager.ClassIDOfInstance();
        type.tree = &m_Trees.back();
        m_Layout.types.push_back(type);
        dynamic_array<uint8_t> bytes(kMemSerialization);
        WriteObjectToVector(manager, bytes, 0);
        WrittenObject object;
        object.pathID = static_cast<int64_t>(m_Layout.objects.size()) + 1;
        object.classID = static_cast<uint16_t>(manager.ClassIDOfInstance());
        object.typeID = object.classID;
        object.data.assign(bytes.begin(), bytes.end());
        m_Layout.objects.push_back(object);
    }
    void WriteTo(const std::string& path) const
    {
        const std::vector<uint8_t> image = WriteSerializedFile(m_Layout);
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(image.data(), 1, image.size(), file);
        std::fclose(file);
        // Listed as the data writer lists what it writes, so the start gets past the list's check.
        std::string error;
        const std::string folder = path.substr(0, path.rfind('/'));
        ASSERT_TRUE(UpdateDataFileManifest(folder, {path.substr(folder.size() + 1)}, &error)) << error;
    }

private:
    SerializedFileLayout m_Layout;
    std::deque<TypeTree> m_Trees;
};

// A bundle folder with its "Data" folder.
struct Bundle
{
    FileTestFolder folder;
    std::string data;
    Bundle() : data(folder / "Data") { mkdir(data.c_str(), 0755); }
};
} // namespace

TEST(StartupProcess, DataFolderWithoutMainDataEndsWithExitCodeOne)
{
    for (bool mainDataFolder : {false, true})
    {
        Bundle bundle;
        if (mainDataFolder)
        {
            ASSERT_EQ(mkdir((bundle.data + "/mainData").c_str(), 0755), 0);
        }
        const ProcessResult run = RunClient(bundle.folder.Path(), bundle.folder / "home");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find("No mainData file was found, quitting player!\n   engine intialization failed\n"),
                  std::string::npos)
            << run.output;
    }
}

TEST(StartupProcess, MainDataMissingAnEarlyManagerStopsAtThePreload)
{
    // The early managers are preloaded in the slot order 0, 1, 10, 6, 11, 18: the first one
    // missing is named by its slot and its position in that order.
    struct Case
    {
        bool withInput;
        bool withBuild;
        const char* expected;
    };
    const Case cases[] = {
        {false, false, "Could..... not preload global game manager #1   i=1\n"},
        {true, true, "Could..... not preload global game manager #6   i=3\n"},
    };
    for (const Case& c : cases)
    {
        Bundle bundle;
        PlayerSettings player(kMemBaseObject, kCreateObjectDefault);
        InputManager input(kMemBaseObject, kCreateObjectDefault);
        BuildSettings build(kMemBaseObject, kCreateObjectDefault);
        MainDataWriter mainData;
        mainData.Add(player);
        if (c.withInput)
            mainData.Add(input);
        if (c.withBuild)
            mainData.Add(build);
        mainData.WriteTo(bundle.data + "/mainData");

        const ProcessResult run = RunClient(bundle.folder.Path(), bundle.folder / "home");
        EXPECT_EQ(run.exitCode, 1) << run.output;
        const std::string expected =
            std::string("PlayerInitEngineNoGraphics settings: ") + c.expected + "   engine intialization failed\n";
        EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    }
}

TEST(StartupProcess, EarlyManagersCarryTheFirstStageAndTheRestAreMadeFromCode)
{
    Bundle bundle;
    PlayerSettings player(kMemBaseObject, kCreateObjectDefault);
    InputManager input(kMemBaseObject, kCreateObjectDefault);
    BuildSettings build(kMemBaseObject, kCreateObjectDefault);
    GraphicsSettings graphics(kMemBaseObject, kCreateObjectDefault);
    QualitySettings quality(kMemBaseObject, kCreateObjectDefault);
    RuntimeInitializeOnLoadManager methods(kMemBaseObject, kCreateObjectDefault);
    MainDataWriter mainData;
    for (Object* manager : std::initializer_list<Object*>{&player, &input, &build, &graphics, &quality, &methods})
        mainData.Add(*manager);
    mainData.WriteTo(bundle.data + "/mainData");

    const ProcessResult run = RunClient(bundle.folder.Path(), bundle.folder / "home", "1");
    EXPECT_EQ(run.output.find("engine intialization failed"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Initialize engine version: "), std::string::npos) << run.output;
    // The time manager is not in the file: the graphics stage makes it from code.
    EXPECT_NE(run.output.find("Loading manager failed, creating from code 5\n"), std::string::npos) << run.output;
}

TEST(StartupProcess, CompleteDataStartsRunsFramesAndStopsCleanly)
{
    Bundle bundle;
    const std::string writer = BuildProgram("Tools/DataWriter/olvex_datawriter") + " " + bundle.data;
    ASSERT_EQ(std::system(writer.c_str()), 0) << writer;

    const ProcessResult run = RunClient(bundle.folder.Path(), bundle.folder / "home", "1");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Initialize engine version: "), std::string::npos) << run.output;
    // No web side runs here, so the login's web requests failing are the failures expected: each
    // one's line with the engine's reason, and the version check's own line when its answer comes
    // within the run (a quick build's second reaches it).
    std::string output = run.output;
    for (const char* expected : {"web request failed", "version check failed"})
        for (size_t at; (at = output.find(expected)) != std::string::npos;)
            output.erase(at, output.find('\n', at) - at);
    EXPECT_EQ(output.find("failed"), std::string::npos) << run.output;
    // The shared assets' card back texture was read whole and handed to the device.
    EXPECT_EQ(run.output.find("damaged image data"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("No texture data available to upload"), std::string::npos) << run.output;
    // "mainData" names the engine's image first: the scripting manager opened it and found every
    // built-in type of this build there (the engine's Object among them), and resolution went on
    // to its end, where it names the areas this build does not have instead of looking them up.
    EXPECT_EQ(run.output.find("Unable to find type [OlvexEngine.dll]OlvexEngine.Object\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Unable to find"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Managed API areas not in this build (not looked up): animator and director, "),
              std::string::npos)
        << run.output;
}

namespace
{
namespace fs = std::filesystem;

// How one file of the writer's data folder is damaged.
enum class Damage
{
    kRemoved,
    kTruncated,        // its second half cut off
    kHeaderFlipped,    // the metadata and file sizes of the 20-byte header inverted
    kMetadataFlipped,  // the 20 bytes after the header inverted: engine version, build target
    kSecondHalfFlipped, // every 512th byte of its second half inverted, the head left whole
    kByteAppended,     // one byte more at its end
    kUnlisted,         // whole, but left out of the build's list of data files
};
const char* NameOf(Damage damage)
{
    switch (damage)
    {
    case Damage::kRemoved: return "removed";
    case Damage::kTruncated: return "truncated";
    case Damage::kHeaderFlipped: return "header flipped";
    case Damage::kMetadataFlipped: return "metadata flipped";
    case Damage::kSecondHalfFlipped: return "second half flipped";
    case Damage::kByteAppended: return "byte appended";
    case Damage::kUnlisted: return "unlisted";
    }
    return "?";
}

// The writer's data folder, written once for the tests that damage a copy of it.
class WrittenData : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Folder = new FileTestFolder();
        s_Data = *s_Folder / "Data";
        mkdir(s_Data.c_str(), 0755);
        const std::string writer = BuildProgram("Tools/DataWriter/olvex_datawriter") + " " + s_Data + " >" +
                                   (*s_Folder / "writer.log") + " 2>&1";
        s_Written = std::system(writer.c_str()) == 0;
    }
    static void TearDownTestSuite()
    {
        delete s_Folder;
        s_Folder = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_Written) << "the data writer failed, see " << (*s_Folder / "writer.log"); }

    // A bundle whose data folder is the written one with `file` damaged; the other files are hard
    // links to the written ones, the damaged one a file of its own.
    static void MakeDamagedCopy(const Bundle& bundle, const std::string& file, Damage damage)
    {
        fs::copy(s_Data, bundle.data, fs::copy_options::recursive | fs::copy_options::create_hard_links);
        const fs::path target = fs::path(bundle.data) / file;
        std::ifstream in(fs::path(s_Data) / file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 64u) << file;
        if (damage == Damage::kUnlisted)
        {
            const fs::path listPath = fs::path(bundle.data) / kDataFileManifestName;
            std::ifstream listIn(listPath, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(listIn)), std::istreambuf_iterator<char>());
            DataFileManifest list;
            std::string problem;
            ASSERT_TRUE(ParseDataFileManifest(text, &list, &problem)) << problem;
            const auto listed = std::find_if(list.entries.begin(), list.entries.end(),
                                             [&](const DataFileManifestEntry& entry) { return entry.name == file; });
            ASSERT_NE(listed, list.entries.end()) << file;
            list.entries.erase(listed);
            fs::remove(listPath);
            std::ofstream(listPath, std::ios::binary) << FormatDataFileManifest(list);
            return;
        }
        fs::remove(target);
        if (damage == Damage::kRemoved)
            return;
        if (damage == Damage::kTruncated)
            bytes.resize(bytes.size() / 2);
        const size_t from = damage == Damage::kHeaderFlipped ? 0 : 20;
        const size_t count = damage == Damage::kHeaderFlipped ? 8 : damage == Damage::kMetadataFlipped ? 20 : 0;
        for (size_t i = from; i < from + count; ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
        if (damage == Damage::kSecondHalfFlipped)
            for (size_t i = bytes.size() / 2; i < bytes.size(); i += 512)
                bytes[i] = static_cast<char>(bytes[i] ^ 0xFF);
        if (damage == Damage::kByteAppended)
            bytes.push_back('\0');
        std::ofstream(target, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static inline FileTestFolder* s_Folder = nullptr;
    static inline std::string s_Data;
    static inline bool s_Written = false;
};
} // namespace

// A damaged file of the build stops the client before anything is shown: it names the file on the
// console and ends with status 1, where it used to show an empty screen and end with 0. The shared
// assets of the first scene, the fonts and the resources it names, and the level files of the
// loading and a table scene, each removed, cut short, one byte longer, with bytes of its head
// inverted or with bytes inverted behind the head only (which the head's own checks cannot see):
// the build's list of its files says what each must be. The streamed samples beside the resources
// and that list itself are checked the same way; a file the build reads that the list leaves out
// counts as damaged.
TEST_F(WrittenData, ADamagedDataFileStopsTheClientNamingTheFile)
{
    const char* const files[] = {"sharedassets0.assets", "fonts.assets", "resources.assets", "level1", "level6",
                                 "resources.assets.resS", kDataFileManifestName};
    for (const char* file : files)
        for (Damage damage : {Damage::kRemoved, Damage::kTruncated, Damage::kHeaderFlipped, Damage::kMetadataFlipped,
                              Damage::kSecondHalfFlipped, Damage::kByteAppended, Damage::kUnlisted})
        {
            if (damage == Damage::kUnlisted && std::string(file) == kDataFileManifestName)
                continue; // the list does not list itself
            SCOPED_TRACE(std::string(file) + " " + NameOf(damage));
            Bundle bundle;
            MakeDamagedCopy(bundle, file, damage);
            if (HasFatalFailure())
                return;
            const ProcessResult run = RunClient(bundle.folder.Path(), bundle.folder / "home", "1");
            EXPECT_EQ(run.exitCode, 1) << run.output;
            const std::string said = std::string("The data file '") + file + "' is " +
                                     (damage == Damage::kRemoved ? "missing." : "damaged.");
            EXPECT_NE(run.output.find("PlayerInitEngineNoGraphics: " + said + "\n   engine intialization failed\n"),
                      std::string::npos)
                << run.output;
            // Stopped before the graphics start: no screen was shown.
            EXPECT_EQ(run.output.find("-> applicationDidBecomeActive()"), std::string::npos) << run.output;
        }
}

namespace
{
// The window of that name on the X display, as xwininfo lists the root's children: its id and
// size; id empty when there is none.
struct ListedWindow
{
    std::string id;
    int width = 0, height = 0;
};
ListedWindow FindWindowNamed(const std::string& name)
{
    ListedWindow found;
    FILE* list = popen("xwininfo -root -children 2>/dev/null", "r");
    if (list == nullptr)
        return found;
    char line[1024];
    const std::string quoted = "\"" + name + "\"";
    while (std::fgets(line, sizeof(line), list) != nullptr)
    {
        const std::string text = line;
        const size_t at = text.find(quoted);
        if (at == std::string::npos)
            continue;
        const size_t start = text.find("0x");
        found.id = text.substr(start, text.find(' ', start) - start);
        std::sscanf(text.c_str() + text.find(": ", at) + 2, "%*s %dx%d", &found.width, &found.height);
        if (found.width == 0) // no class list: the size follows the name
            std::sscanf(text.c_str() + at + quoted.size(), ": () %dx%d", &found.width, &found.height);
    }
    pclose(list);
    return found;
}
} // namespace

// In a desktop window the same failure is said in the system's message box over the window, and
// the client ends with status 1 only once the player dismissed it (with Return). The box is the
// system's: the game's own dialogs need the data that failed, and nothing is drawn yet.
TEST_F(WrittenData, InAWindowTheDamagedFileIsNamedInAMessageBox)
{
    PrivateXServer server;
    if (!server.Start("1280x1024x24"))
        GTEST_SKIP() << server.Problem();
    for (const char* tool : {"xwininfo", "xdotool", "import"})
        if (!PrivateXServer::OnPath(tool))
            GTEST_SKIP() << tool << " is not installed (packages x11-utils, xdotool, imagemagick): skipped";
    Bundle bundle;
    MakeDamagedCopy(bundle, "fonts.assets", Damage::kTruncated);
    ASSERT_FALSE(HasFatalFailure());
    const StartedClient client = StartClient(bundle.folder.Path(), bundle.folder / "home", "30", true);
    ASSERT_GT(client.pid, 0);

    ListedWindow box;
    for (int i = 0; i < 300 && box.id.empty(); ++i)
    {
        box = FindWindowNamed("The game cannot start");
        if (box.id.empty())
            usleep(100 * 1000);
    }
    // Up, and the client waits for the player.
    const bool waiting = waitpid(client.pid, nullptr, WNOHANG) == 0;
    std::string shot;
    if (!box.id.empty())
    {
        const std::string path = bundle.folder / "box.rgba";
        const std::string command = "import -silent -window " + box.id + " -depth 8 rgba:" + path + " 2>/dev/null";
        if (std::system(command.c_str()) == 0)
        {
            std::ifstream in(path, std::ios::binary);
            shot.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        const std::string dismiss = "xdotool windowfocus --sync " + box.id + " key Return";
        EXPECT_EQ(std::system(dismiss.c_str()), 0);
    }
    else
        kill(client.pid, SIGTERM);
    const ProcessResult run = FinishClient(client);
    ASSERT_FALSE(box.id.empty()) << "no message box came up:\n" << run.output;
    EXPECT_TRUE(waiting) << "the client ended before the box was dismissed";
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("The data file 'fonts.assets' is damaged."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("No message box"), std::string::npos) << run.output;
    // The box holds a line of text and a button: not one colour over its whole size.
    ASSERT_EQ(shot.size(), static_cast<size_t>(box.width) * box.height * 4);
    size_t differing = 0;
    for (size_t i = 4; i < shot.size(); i += 4)
        differing += shot.compare(i, 3, shot, 0, 3) != 0;
    EXPECT_GT(differing, shot.size() / 4 / 50) << "the box is nearly one colour";
}
