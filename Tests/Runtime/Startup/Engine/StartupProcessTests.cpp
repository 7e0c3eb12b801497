// The client program started on data folders made with the data writer: what it prints and the
// exit code it ends with when start-up cannot go on.

#include "Runtime/Persistence/ObjectCopies.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/Startup/RuntimeInitializeOnLoadManager.h"
#include "Tests/Runtime/Services/Files/FileTestFolder.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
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

// Runs the client on the bundle folder, with its home and preferences under home; a client that
// starts runs for the given seconds, then terminates as the shell does.
ProcessResult RunClient(const std::string& bundle, const std::string& home, const char* seconds = "5")
{
    ProcessResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return result;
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
        execl(program.c_str(), "olvex_client", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
        if (got > 0)
        {
            result.output.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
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
    // No web side runs here, so the login's address query failing is the one failure expected.
    std::string output = run.output;
    for (size_t at; (at = output.find("web request failed")) != std::string::npos;)
        output.erase(at, std::strlen("web request failed"));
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
