// The client's start: from process start to the first presented frame of the start-up scene, the
// one that holds the login frame, headless on Mesa (EGL surfaceless). Once, before the runs: the
// data folder written by the data writer, the loopback game server and its web side up in this
// process. Each run starts this program again as the client (its own main's set-up, then the
// shell's process entry, as the client program does); at the first frame the device presents with
// the start-up scene loaded, the client writes the clock's reading and the scene's widget and label
// counts to a pipe and ends. A run's time is that reading less the reading taken right before the
// start. Reported: the median start in ms and the counts, which `bench/peers/client_start_godot.sh`
// gives Godot 3 for its scene of as many controls and labels; then the median time before `main`
// (the spawn, the dynamic loader's loading and relocating, the static constructors) and the shared
// libraries loaded when `main` starts (those the client links) and at the first frame, and the
// client's peak resident memory at that frame; and the median time the start spent checking the
// data files (the build's list read, every file opened and read whole for its sum), alone and as
// a share of the run's start.

#include <benchmark/benchmark.h>

#include "bench/ChildRun.h"

#include "Classes/Olvex/EngineEntryShellEngine.h"
#include "Classes/ProcessEntry.h"
#include "Game/Content/ContentNames.h"
#include "Game/Screens/ScreenClasses.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/WebSide.h"

#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
namespace gs = olvex::gameserver;

// Set in the client's environment (to any value): it reports on the pipe end at kReportFd, the
// one descriptor it inherits from this program apart from the standard ones.
constexpr const char* kReportVariable = "OLVEX_BENCH_START_REPORT";
constexpr int kReportFd = 100;

int64_t MonotonicNs()
{
    return ClockNs(CLOCK_MONOTONIC);
}

// What the client writes at its first start-up frame.
struct Report
{
    int64_t presentedNs = 0;
    int64_t mainNs = 0;
    int32_t widgets = 0;
    int32_t labels = 0;
    int32_t librariesAtMain = 0;
    int32_t librariesAtFrame = 0;
    int64_t dataCheckNs = 0; // the start-up's check of the data files against the build's list
    int64_t peakResidentKb = 0;
};

int64_t s_MainNs = 0;
int32_t s_LibrariesAtMain = 0;

// The shared objects loaded in this process, the program itself and the kernel's vDSO left out.
int32_t LoadedLibraries()
{
    int32_t count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const char* name = info->dlpi_name;
            if (name != nullptr && name[0] != '\0' && std::strstr(name, "linux-vdso") == nullptr)
                ++*static_cast<int32_t*>(data);
            return 0;
        },
        &count);
    return count;
}

// The process's peak resident set ("VmHWM"), in KiB; 0 when the kernel does not say.
int64_t PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return 0;
}

int32_t LiveCount(rt::Ref<rt::Type> type)
{
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(type);
    return all ? all->Length() : 0;
}

// The device's frame end: the first one with the start-up scene loaded reports and ends the
// client (the teardown is not part of the start).
void OnPresent()
{
    const int64_t now = MonotonicNs();
    rt::Ref<rt::String> level = OlvexEngine::Application::get_loadedLevelName();
    if (!level || rt::StringToUtf8(level.get()) != ContentNames::kStartScene)
        return;
    Report report{now,
                  s_MainNs,
                  LiveCount(OlvexEngine::TypeOf<UIWidgetBase>()),
                  LiveCount(OlvexEngine::TypeOf<UILabel>()),
                  s_LibrariesAtMain,
                  LoadedLibraries(),
                  PlayerStartupDataCheckNanoseconds(),
                  PeakResidentKb()};
    const bool written = write(kReportFd, &report, sizeof(report)) == ssize_t(sizeof(report));
    _exit(written ? 0 : 3);
}

// The client program's main, with the present callback.
int ClientMain(int argc, char** argv)
{
    PublishClientProgramClasses();
    ShellRunOptions options;
    if (!ShellRunOptionsFromEnvironment(&options))
        return 1;
    SetGlesPresentCallback(&OnPresent);
    EngineEntryShellEngine engine;
    ShellProcessMain(argc, argv, engine, options);
    return 2; // ended without a start-up frame
}

// The run's folder, data, servers and environment, made once.
class World
{
public:
    static World& Get()
    {
        static World world;
        return world;
    }

    bool Ready() const { return m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

    ~World()
    {
        m_Web.Stop();
        if (m_Server)
            m_Server->Stop();
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }

private:
    World()
    {
        char folder[] = "/tmp/olvex-bench-start-XXXXXX";
        if (mkdtemp(folder) == nullptr)
        {
            m_Error = "no folder for the runs";
            return;
        }
        m_Root = folder;
        const fs::path data = m_Root / "bundle" / "Data";
        fs::create_directories(data);
        const std::string command = std::string("'") + OLVEX_DATAWRITER_PROGRAM + "' '" + data.string() + "' >'" +
                                    (m_Root / "writer.log").string() + "' 2>&1";
        if (std::system(command.c_str()) != 0)
        {
            m_Error = "the data writer failed; its output is in " + (m_Root / "writer.log").string();
            return;
        }
        m_Config = gs::DefaultScriptConfig();
        m_Server = std::make_unique<gs::LoopbackGameServer>(gs::OptionsFor(m_Config));
        if (!m_Server->Start(&m_Error) || !m_Web.Start(0, &m_Error))
            return;
        m_Script = std::make_unique<gs::GameScript>(*m_Server, m_Config);
        m_Script->Install();
        const fs::path authority = m_Root / "web-authority.pem";
        std::ofstream(authority) << m_Web.AuthorityPem();
        const fs::path home = m_Root / "home";
        // A home's cache folder exists, as it does for the peer: without it Mesa keeps no shader
        // cache, and every start compiles the shaders the first start compiled.
        fs::create_directories(home / "cache");
        setenv("OLVEX_BUNDLE_PATH", (m_Root / "bundle").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        setenv("OLVEX_GAME_HOST", "127.0.0.1", 1);
        setenv("OLVEX_GAME_PORT", std::to_string(m_Server->PlazaPort()).c_str(), 1);
        setenv("OLVEX_WEB_BASE", ("https://127.0.0.1:" + std::to_string(m_Web.Port())).c_str(), 1);
        setenv("OLVEX_WEB_AUTHORITY", authority.c_str(), 1);
        setenv("OLVEX_AUDIO_OUTPUT", "nosound", 1);
        setenv("OLVEX_RUN_SECONDS", "60", 1); // a client that never shows the scene still ends
    }

    fs::path m_Root;
    std::string m_Error;
    gs::ScriptConfig m_Config;
    std::unique_ptr<gs::LoopbackGameServer> m_Server;
    std::unique_ptr<gs::GameScript> m_Script;
    gs::LoopbackWebSide m_Web;
};

// One client start; false with `error` when the client ended without its report.
bool StartOnce(Report* report, int64_t* startNs, std::string* error)
{
    pid_t pid = 0;
    const int from = StartSelfReporting(kReportVariable, kReportFd, &pid, [startNs] { *startNs = MonotonicNs(); });
    bool ok = from >= 0;
    if (ok)
    {
        size_t got = 0;
        char* into = reinterpret_cast<char*>(report);
        while (got < sizeof(Report))
        {
            const ssize_t n = read(from, into + got, sizeof(Report) - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ok = got == sizeof(Report) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!ok)
            *error = "the client ended without its start-up frame (status " + std::to_string(status) + ")";
    }
    else
        *error = "the client did not start";
    if (from >= 0)
        close(from);
    return ok;
}

std::vector<double> s_StartMs;
std::vector<double> s_BeforeMainMs;
std::vector<double> s_DataCheckMs;
std::vector<double> s_DataCheckShares; // of each run's start
std::vector<double> s_PeakResidentMb;
Report s_Last;

void ClientStart(benchmark::State& state)
{
    World& world = World::Get();
    if (!world.Ready())
    {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    for (auto _ : state)
    {
        Report report;
        int64_t start = 0;
        std::string error;
        if (!StartOnce(&report, &start, &error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        const double seconds = double(report.presentedNs - start) * 1e-9;
        state.SetIterationTime(seconds);
        s_StartMs.push_back(seconds * 1e3);
        s_BeforeMainMs.push_back(double(report.mainNs - start) * 1e-6);
        s_DataCheckMs.push_back(double(report.dataCheckNs) * 1e-6);
        s_DataCheckShares.push_back(double(report.dataCheckNs) * 1e-9 / seconds);
        s_PeakResidentMb.push_back(double(report.peakResidentKb) / 1024.0);
        s_Last = report;
    }
    state.counters["widgets"] = s_Last.widgets;
    state.counters["labels"] = s_Last.labels;
}
} // namespace

BENCHMARK(ClientStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

int main(int argc, char** argv)
{
    if (std::getenv(kReportVariable) != nullptr)
    {
        s_MainNs = MonotonicNs();
        s_LibrariesAtMain = LoadedLibraries();
        return ClientMain(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (s_StartMs.empty())
        return 1;
    std::sort(s_StartMs.begin(), s_StartMs.end());
    std::printf("client start: widgets = %d, labels = %d\n", s_Last.widgets, s_Last.labels);
    std::printf("client start: median ms = %.2f\n", s_StartMs[s_StartMs.size() / 2]);
    std::sort(s_BeforeMainMs.begin(), s_BeforeMainMs.end());
    std::printf("client start: median ms before main = %.2f\n", s_BeforeMainMs[s_BeforeMainMs.size() / 2]);
    std::printf("client start: shared libraries at main = %d, at the first frame = %d\n", s_Last.librariesAtMain,
                s_Last.librariesAtFrame);
    std::sort(s_DataCheckMs.begin(), s_DataCheckMs.end());
    std::sort(s_DataCheckShares.begin(), s_DataCheckShares.end());
    std::printf("client start: median ms checking the data files = %.2f, of the start = %.4f (target 0.05 or less)\n",
                s_DataCheckMs[s_DataCheckMs.size() / 2], s_DataCheckShares[s_DataCheckShares.size() / 2]);
    std::sort(s_PeakResidentMb.begin(), s_PeakResidentMb.end());
    std::printf("client start: median peak resident MB at the first frame = %.1f\n",
                s_PeakResidentMb[s_PeakResidentMb.size() / 2]);
    return 0;
}
