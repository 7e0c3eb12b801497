// A frame of a card table in the middle of a round: table B (kind 10) with four seats dealt, ten or
// more cards in the discard row, the own clock running, two chat bubbles up and a bot's played card
// in flight, drawn headless on Mesa through the real shell. The client runs as a child of this
// program (one client run per process, as the play-through kit runs it); the kit's steps log on,
// enter the room, ask for the round and then drive it each frame: the bots play at the server's
// pace, the own seat plays once a flight has landed, and whenever no bubble shows, the own seat
// says a line at the table (its echo comes back from the server) and the server passes on a line
// from the bot after it. The table scenes hold no chat bubbles yet: two copies of the bubble prefab
// go to the two seats.
// Every engine frame that the whole picture holds from its start to its end is a sample: the main
// thread's CPU time between the frame hooks around it (the steps' own work left out), the active
// sprites and labels, and the labels whose text changed in the frame. Right after each sampled
// frame the hook draws the same picture once more with nothing else (the floor): the cameras'
// render of the scene as it stands and the present, no time step, script, tween, panel or layout
// work; the engine frame after a floor frame is not sampled, so that the floor's work stays out of
// the frames. The child writes the samples to a pipe; this program reports them through Google
// Benchmark (manual time, one iteration a sample) and prints the medians, which
// `bench/peers/table_frame_godot.sh` gives Godot 3 to draw, and frame / floor last.
// Once, in the middle of the samples, a floor frame is recorded instead at the device's GL entry
// points (bench/GlesReplay.h); after the last sample the child replays that record straight into GL
// and presents, as often as it sampled frames: the raw floor, the least any engine must spend on
// this picture on this driver. Each frame and floor frame also reports the device's draw calls,
// material passes and buffer uploads.
// With OLVEX_BENCH_TABLE_SPANS set to a file name, the monotonic spans of the sampled frames go to
// that file, one "frame|floor start end" a line in seconds, for a profiler's time filter; with
// OLVEX_BENCH_TABLE_CALLS set, the raw floor's recorded GL calls go to that file, one a line.

#include <benchmark/benchmark.h>

#include "bench/ChildRun.h"
#include "bench/GlesReplay.h"

#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/GlesHelper/GlesContextHelpers.h"
#include "Classes/OlvexAppController.h"
#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/RoomRecords.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/GLES/GlesPlatform.h"
#include "Platform/Ravlet/Handle.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/TableRound.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace gs = olvex::gameserver;
using playthrough::ClientRun;

// Set in the client's environment: it writes its report to kReportFd.
constexpr const char* kReportVariable = "OLVEX_BENCH_TABLE_REPORT";
constexpr const char* kSpansVariable = "OLVEX_BENCH_TABLE_SPANS";
constexpr const char* kCallsVariable = "OLVEX_BENCH_TABLE_CALLS";
constexpr int kReportFd = 100;
constexpr int32_t kKind = 10;
constexpr int kWantedSamples = 150;
constexpr int32_t kFullRow = 10;

int64_t ThreadCpuNs()
{
    return ClockNs(CLOCK_THREAD_CPUTIME_ID);
}

// ---- The client's side

struct Sample
{
    int64_t cpuNs;
    int sprites;
    int labels;
    int changed;
    int draws;
    int passes;
    int uploads;
};

// A stretch of the main thread's time on the monotonic clock, in nanoseconds.
struct Span
{
    const char* kind; // "frame" or "floor"
    int64_t start;
    int64_t end;
};

// What the steps see of the table between two frames.
struct Picture
{
    bool ownTurn = false; // the server waits on the own seat's play
    int countingRings = 0;
    int bubbles = 0;
    int discards = 0;
    bool flying = false;
    bool Whole() const { return ownTurn && countingRings > 0 && bubbles == 2 && discards >= kFullRow && flying; }
};

// Calls `visit` with each enabled T on an active object; the scene's array, held here, keeps them
// reachable for the collector meanwhile. Answers how many were visited.
template <class T, class Visit>
int ForEachActive(Visit visit)
{
    int count = 0;
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<T>());
    for (int32_t i = 0; all && i < all->Length(); ++i)
    {
        rt::Ref<T> item(rt::As<T>(all->GetReference(i)));
        if (item && item->get_enabled() && item->get_gameObject()->get_activeInHierarchy())
        {
            visit(*item);
            ++count;
        }
    }
    return count;
}

bool HasChildNamed(OlvexEngine::GameObject* root, const char* name)
{
    rt::Ref<OlvexEngine::Transform> t = root->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        if (rt::StringToUtf8(t->GetChild(i)->get_gameObject()->get_name().get()) == name)
            return true;
    return false;
}

// The scene's two bubbles that the steps make talk.
rt::Handle<OlvexEngine::GameObject> s_Bubbles[2];

// The cheap looks first: the scans of the scene run only while they can still matter, so that the
// steps' work between frames stays small beside the frames (it shows in a profile).
Picture Look(TableController& table, const std::optional<gs::TableRound>& round)
{
    Picture p;
    p.ownTurn = round && round->Waiting() == gs::RoundWait::OwnPlay;
    for (const rt::Handle<OlvexEngine::GameObject>& bubble : s_Bubbles)
        p.bubbles += bubble.get() != nullptr && bubble->get_activeInHierarchy() ? 1 : 0;
    p.discards = table.tableCardRootB->get_transform()->get_childCount();
    p.flying = HasChildNamed(table.overlayRoot.get(), TableController::kTableCardName);
    if (p.ownTurn && p.bubbles == 2 && p.discards >= kFullRow && p.flying)
        ForEachActive<CountdownRing>([&](CountdownRing& ring) { p.countingRings += ring.remaining > 0.0f ? 1 : 0; });
    return p;
}

std::map<const void*, std::string> LabelTexts()
{
    std::map<const void*, std::string> texts;
    ForEachActive<UILabel>([&](UILabel& label) {
        rt::Ref<rt::String> text = label.GetText();
        texts[&label] = text ? rt::StringToUtf8(text.get()) : std::string();
    });
    return texts;
}

// A line from the seated user, as the room's server passes table chat on.
gs::Bytes ChatFrom(uint32_t userId, const char* text)
{
    rt::Ref<CMD_GR_UserChat> chat = rt::New<CMD_GR_UserChat>();
    chat->UserId = userId;
    chat->SetText(rt::NewStringUtf8(text));
    rt::Ref<ByteArray> bytes = chat->SerializeSent();
    return gs::Bytes(bytes->Items(), bytes->Items() + bytes->Length());
}

class Driver
{
public:
    // One frame hook's work; true once enough samples are in or the round has ended.
    bool Step(ClientRun& run, TableController& table)
    {
        const int64_t hookStart = ThreadCpuNs();
        const int64_t hookStartMono = ClockNs(CLOCK_MONOTONIC);
        // The hook's own locals (the round's copy above all) die inside its span, not the next frame's.
        const bool over = StepWithin(run, table, hookStart, hookStartMono);
        m_HookEnd = ThreadCpuNs();
        m_HookEndMono = ClockNs(CLOCK_MONOTONIC);
        return over;
    }

    const std::vector<Sample>& Samples() const { return m_Samples; }
    const std::vector<Sample>& FloorSamples() const { return m_Floor; }
    const std::vector<int64_t>& RawSamples() const { return m_Raw; }
    const GlesFrameRecord& Record() const { return m_Record; }
    bool RawMatches() const { return m_RawMatches; }

    // One floor frame of the picture the last sample left, recorded, then replayed and presented
    // as many times as frames were sampled. The record names the device's buffers and textures as
    // they stand, so it is replayed before anything else runs.
    void RawFloor()
    {
        OlvexAppController* controller = OlvexAppController::Current();
        auto* device = dynamic_cast<GfxDeviceGLES*>(&CurrentGfxDevice());
        if (controller == nullptr || device == nullptr)
            return;
        // The first replay must present the recorded frame's pixels, or the record missed a call.
        ShellKeepPresentedFrames(true);
        // Every tenth device frame the buffer pool deletes the buffers it has kept unused for a
        // while, a call the record cannot replay: such a frame is recorded again on the next one.
        for (int attempt = 0; attempt < 3 && (attempt == 0 || !m_Record.Complete()); ++attempt)
        {
            GlesFrameRecord::RecordScope recording(device->Api(), m_Record);
            controller->RenderSceneAsItStands();
        }
        const std::vector<uint8_t> recorded = LastPresented();
        if (const char* calls = std::getenv(kCallsVariable))
            if (FILE* file = std::fopen(calls, "w"))
            {
                std::fputs(m_Record.Listing().c_str(), file);
                std::fclose(file);
            }
        if (!m_Record.Complete())
            return;
        for (size_t i = 0; i < m_Samples.size(); ++i)
        {
            const int64_t start = ThreadCpuNs();
            {
                GLContextScope scope(ShellMainDisplaySurface());
                m_Record.Replay();
            }
            ShellPresentDisplays();
            m_Raw.push_back(ThreadCpuNs() - start);
            if (i == 0)
            {
                m_RawMatches = !recorded.empty() && LastPresented() == recorded;
                ShellKeepPresentedFrames(false);
            }
        }
    }
    const std::vector<Span>& Spans() const { return m_Spans; }
    const Picture& Last() const { return m_Last; }
    // The monotonic clock at the first and the last sample (for a profiler's time filter).
    const int64_t* Window() const { return m_Window; }
    // The bot whose lines the server passes on.
    void SetBotChair(uint16_t chair) { m_BotChair = chair; }
    uint16_t BotChair() const { return m_BotChair; }

private:
    bool StepWithin(ClientRun& run, TableController& table, int64_t hookStart, int64_t hookStartMono)
    {
        const std::optional<gs::TableRound> round = run.Script()->RoundOf(run.RoomConnection());
        const Picture now = Look(table, round);
        // The engine's frames may come every few refreshes (its frame interval): a frame's CPU is
        // everything the main thread did between the hooks around it, the refreshes without a
        // frame included.
        m_Spent += hookStart - m_HookEnd;
        m_Pending.push_back(Span{"frame", m_HookEndMono, hookStartMono});
        m_Whole = m_Whole && now.Whole();
        const int32_t frame = OlvexEngine::Time::get_frameCount();
        bool floored = false;
        if (frame != m_Frame)
        {
            // The labels' texts are kept from one whole frame's end to the next.
            std::map<const void*, std::string> texts;
            if (now.Whole())
                texts = LabelTexts();
            if (m_Whole && frame == m_Frame + 1)
            {
                int changed = 0;
                for (const auto& [label, text] : texts)
                {
                    auto before = m_Texts.find(label);
                    changed += before == m_Texts.end() || before->second != text ? 1 : 0;
                }
                const int labels = int(texts.size());
                const OlvexAppController::FrameCounts counts = LastCounts();
                m_Samples.push_back(Sample{m_Spent, ForEachActive<UIWidgetBase>([](UIWidgetBase&) {}) - labels, labels,
                                           changed, counts.drawCalls, counts.setPassCalls, counts.bufferUploads});
                m_Window[m_Samples.size() == 1 ? 0 : 1] = ClockNs(CLOCK_MONOTONIC);
                m_Spans.insert(m_Spans.end(), m_Pending.begin(), m_Pending.end());
                floored = Floor();
            }
            m_Frame = frame;
            m_Texts = std::move(texts);
            m_Spent = 0;
            m_Pending.clear();
            m_Whole = now.Whole() && !floored;
        }
        m_Last = now;
        const bool over = !round || round->Finished() || int(m_Samples.size()) >= kWantedSamples;
        if (!over)
        {
            Chat(run, now);
            Drive(run, table, now, *round);
        }
        return over;
    }

    static std::vector<uint8_t> LastPresented()
    {
        uint32_t width = 0, height = 0;
        const uint8_t* pixels = nullptr;
        GlesPlatformLastFrame(&width, &height, &pixels);
        return pixels != nullptr ? std::vector<uint8_t>(pixels, pixels + size_t(width) * height * 4) : std::vector<uint8_t>();
    }

    static OlvexAppController::FrameCounts LastCounts()
    {
        OlvexAppController* controller = OlvexAppController::Current();
        return controller != nullptr ? controller->LastFrameCounts() : OlvexAppController::FrameCounts{};
    }

    // One floor frame of the picture the last frame left; true if it was drawn.
    bool Floor()
    {
        OlvexAppController* controller = OlvexAppController::Current();
        if (controller == nullptr)
            return false;
        const int64_t start = ThreadCpuNs(), startMono = ClockNs(CLOCK_MONOTONIC);
        controller->RenderSceneAsItStands();
        const int64_t spent = ThreadCpuNs() - start;
        const OlvexAppController::FrameCounts counts = LastCounts();
        m_Floor.push_back(Sample{spent, 0, 0, 0, counts.drawCalls, counts.setPassCalls, counts.bufferUploads});
        m_Spans.push_back(Span{"floor", startMono, ClockNs(CLOCK_MONOTONIC)});
        return true;
    }

    void Drive(ClientRun& run, TableController& table, const Picture& now, const gs::TableRound& round)
    {
        const uint16_t own = uint16_t(table.OwnSeat());
        if (!now.ownTurn)
            return;
        // The own seat plays once the card in flight has landed: a card its hand on screen still
        // holds (B flies only those), else the newest the server dealt it.
        if (!now.flying && round.Plays() != m_PlayedAt && !round.HandOf(own).empty())
        {
            m_PlayedAt = round.Plays();
            int32_t code = round.HandOf(own).back();
            for (int32_t i = 0; i < table.handCards->get_Count(); ++i)
            {
                rt::Ref<HandCardView> card = table.handCards->get_Item(i)->GetComponent<HandCardView>();
                const gs::Bytes& dealt = round.HandOf(own);
                if (card && std::find(dealt.begin(), dealt.end(), uint8_t(card->GetCode())) != dealt.end())
                    code = card->GetCode();
            }
            table.SendPlayCard(code);
        }
    }

    void Chat(ClientRun& run, const Picture& now)
    {
        // Both bubbles go up together when none shows, so that no earlier hide is still due.
        if (now.bubbles == 0 && !now.ownTurn && run.Now() - m_ChatAt > ChatBubble::kShowSeconds + 0.5)
        {
            m_ChatAt = run.Now();
            rt::Ref<RoomUserList> room = GameData::get_Instance()->get_RoomUsers();
            NetProtocol::SendTableChat(rt::NewStringUtf8("Nice play!"));
            run.Server()->Send(run.RoomConnection(), 401, 200,
                               ChatFrom(room->BySeat->get_Item(m_BotChair)->UserId, "Good luck!"));
        }
    }

    uint16_t m_BotChair = 0;
    double m_ChatAt = -100.0;
    std::vector<Sample> m_Samples;
    std::vector<Sample> m_Floor;
    std::vector<int64_t> m_Raw;
    GlesFrameRecord m_Record;
    bool m_RawMatches = false;
    std::vector<Span> m_Spans, m_Pending;
    std::map<const void*, std::string> m_Texts;
    Picture m_Last;
    int64_t m_Window[2] = {0, 0};
    bool m_Whole = false;
    int64_t m_Spent = 0;
    int32_t m_Frame = -1;
    int64_t m_HookEnd = 0;
    int64_t m_HookEndMono = 0;
    uint32_t m_PlayedAt = ~0u;
};

std::string ReportOf(const Driver& driver, const std::vector<std::string>& failures)
{
    std::ostringstream out;
    for (const Sample& s : driver.Samples())
        out << "frame " << s.cpuNs << ' ' << s.sprites << ' ' << s.labels << ' ' << s.changed << ' ' << s.draws << ' '
            << s.passes << ' ' << s.uploads << '\n';
    for (const Sample& s : driver.FloorSamples())
        out << "floor " << s.cpuNs << ' ' << s.draws << ' ' << s.passes << ' ' << s.uploads << '\n';
    for (int64_t ns : driver.RawSamples())
        out << "raw " << ns << '\n';
    const GlesFrameRecord& record = driver.Record();
    out << "record " << record.Calls() << ' ' << record.Draws() << ' ' << record.Bytes() << ' '
        << (driver.RawMatches() ? 1 : 0) << '\n';
    for (const std::string& name : record.Unknown())
        out << "unrecorded " << name << '\n';
    for (const Span& span : driver.Spans())
        out << "span " << span.kind << ' ' << span.start << ' ' << span.end << '\n';
    const Picture& p = driver.Last();
    out << "last discards " << p.discards << " bubbles " << p.bubbles << '\n';
    out << "window " << driver.Window()[0] << ' ' << driver.Window()[1] << '\n';
    for (const std::string& failure : failures)
        out << "failure " << failure << '\n';
    return out.str();
}

Driver s_Driver;
rt::Handle<TableControllerB> s_Table;

int ClientMain()
{
    const playthrough::RunResult& result = playthrough::RunOnce([](ClientRun& run) {
        run.configure = [](gs::ScriptConfig& config) {
            config.round.seed = 97;
            config.round.offers = false;
            config.round.botPauseMs = 30; // the bots play one after another, a few frames apart
        };
        playthrough::ThenLogOnToLobby(run);
        playthrough::ThenEnterRoom(run, kKind);
        run.Then("table B", [](ClientRun&) {
            rt::Ref<TableControllerB> table = TableControllerB::get_Instance();
            if (Engine().LoadedLevelName() != ContentNames::kTableSceneB || !table)
                return false;
            s_Table = table;
            return true;
        }, 20.0);
        run.Then("ask for the round", [](ClientRun& r) { return playthrough::AskForTheRound(r, *s_Table.get()); });
        run.Then("dealt", [](ClientRun& r) {
            const std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
            return round && round->Chairs().size() == 4 && s_Table->gameStatus == 102;
        }, 10.0);
        // The scene's bubbles of the own seat and of the seat after it: the two that will talk.
        run.Then("chat bubbles at two seats", [](ClientRun& r) {
            const std::optional<gs::TableRound> round = r.Script()->RoundOf(r.RoomConnection());
            if (!round)
                return false;
            TableController& table = *s_Table.get();
            const uint16_t own = uint16_t(table.OwnSeat());
            const std::vector<uint16_t>& chairs = round->Chairs();
            s_Driver.SetBotChair(chairs[(std::find(chairs.begin(), chairs.end(), own) - chairs.begin() + 1) % chairs.size()]);
            int placed = 0;
            for (uint16_t chair : {own, s_Driver.BotChair()})
            {
                rt::Ref<OlvexEngine::Transform> bubble = table.overlayRoot->get_transform()->Find(rt::NewStringUtf8(
                    std::string(ContentNames::kChatBubblePrefix) + std::to_string(table.ViewPosition(chair))));
                if (!bubble)
                    return false;
                s_Bubbles[placed++] = bubble->get_gameObject();
            }
            return true;
        });
        // The kit keeps every presented frame for its captures (a read-back each present); a
        // client does not.
        run.Then("no read-back of presented frames", [](ClientRun&) {
            ShellKeepPresentedFrames(false);
            return true;
        });
        run.Then("the middle of the round, frame by frame",
                 [](ClientRun& r) { return s_Driver.Step(r, *s_Table.get()); }, 600.0);
        run.Then("report", [](ClientRun& r) {
            s_Driver.RawFloor();
            ReportToParent(kReportFd, ReportOf(s_Driver, r.failures));
            _exit(0); // the teardown is not measured
            return true;
        });
    }, 900.0);
    std::vector<std::string> failures = result.failures;
    failures.push_back("the run ended before its report (exit " + std::to_string(result.exitCode) + ") " + result.error);
    ReportToParent(kReportFd, ReportOf(s_Driver, failures));
    return 1;
}

// ---- This program's side

struct Run
{
    std::vector<Sample> samples;
    std::vector<Sample> floor; // cpuNs and the device's counts set
    std::vector<Sample> raw;   // only cpuNs set
    size_t recordCalls = 0, recordBytes = 0;
    int recordDraws = 0;
    int rawMatches = 0;
    std::vector<std::string> unrecorded;
    std::string spans;        // "kind start end" lines in seconds
    std::vector<std::string> failures;
    std::string last;
    int64_t window[2] = {0, 0};
};

bool RunClient(Run* run, std::string* error)
{
    pid_t pid = 0;
    const int from = StartSelfReporting(kReportVariable, kReportFd, &pid);
    if (from < 0)
    {
        *error = "the client did not start";
        return false;
    }
    int status = 0;
    std::istringstream lines(ReadChildReport(from, pid, &status));
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream fields(line);
        std::string head;
        fields >> head;
        Sample s{};
        if (head == "frame" && fields >> s.cpuNs >> s.sprites >> s.labels >> s.changed >> s.draws >> s.passes >> s.uploads)
            run->samples.push_back(s);
        else if (head == "floor" && fields >> s.cpuNs >> s.draws >> s.passes >> s.uploads)
            run->floor.push_back(s);
        else if (head == "raw" && fields >> s.cpuNs)
            run->raw.push_back(s);
        else if (head == "record")
            fields >> run->recordCalls >> run->recordDraws >> run->recordBytes >> run->rawMatches;
        else if (head == "unrecorded")
            run->unrecorded.push_back(line.substr(11));
        else if (head == "span")
        {
            std::string kind;
            int64_t start = 0, end = 0;
            if (fields >> kind >> start >> end)
            {
                char spanLine[96];
                std::snprintf(spanLine, sizeof(spanLine), "%s %.6f %.6f\n", kind.c_str(), double(start) * 1e-9, double(end) * 1e-9);
                run->spans += spanLine;
            }
        }
        else if (head == "failure")
            run->failures.push_back(line.substr(8));
        else if (head == "window")
            fields >> run->window[0] >> run->window[1];
        else if (head == "last")
            run->last = line.substr(5);
    }
    if (!run->failures.empty())
        *error = "the client's steps failed: " + run->failures.front();
    else if (run->samples.empty())
        *error = "the table never showed the whole picture (at the end: " + run->last + ")";
    else if (run->floor.empty())
        *error = "no floor frame was drawn";
    else if (!run->unrecorded.empty())
        *error = "the recorded frame made calls the record cannot replay, first " + run->unrecorded.front();
    else if (run->raw.empty())
        *error = "no raw floor frame was replayed";
    else if (run->rawMatches == 0)
        *error = "the replayed floor frame did not present the recorded frame's pixels";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        *error = "the client ended with status " + std::to_string(status);
    return error->empty();
}

template <class F>
double Median(const std::vector<Sample>& samples, F field)
{
    std::vector<double> values;
    for (const Sample& s : samples)
        values.push_back(double(field(s)));
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Run s_Run;

void TableFrame(benchmark::State& state)
{
    size_t next = 0;
    for (auto _ : state)
        state.SetIterationTime(double(s_Run.samples[next++ % s_Run.samples.size()].cpuNs) * 1e-9);
    state.counters["sprites"] = Median(s_Run.samples, [](const Sample& s) { return s.sprites; });
    state.counters["labels"] = Median(s_Run.samples, [](const Sample& s) { return s.labels; });
    state.counters["text_changes"] = Median(s_Run.samples, [](const Sample& s) { return s.changed; });
}

void TableFloor(benchmark::State& state)
{
    size_t next = 0;
    for (auto _ : state)
        state.SetIterationTime(double(s_Run.floor[next++ % s_Run.floor.size()].cpuNs) * 1e-9);
}

void TableRawFloor(benchmark::State& state)
{
    size_t next = 0;
    for (auto _ : state)
        state.SetIterationTime(double(s_Run.raw[next++ % s_Run.raw.size()].cpuNs) * 1e-9);
}
} // namespace

int main(int argc, char** argv)
{
    if (std::getenv(kReportVariable) != nullptr)
        return ClientMain();
    benchmark::Initialize(&argc, argv);
    std::string error;
    if (!RunClient(&s_Run, &error))
    {
        std::fprintf(stderr, "table frame: %s\n", error.c_str());
        return 1;
    }
    benchmark::RegisterBenchmark("TableFrame", TableFrame)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(int64_t(s_Run.samples.size()));
    benchmark::RegisterBenchmark("TableFloor", TableFloor)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(int64_t(s_Run.floor.size()));
    benchmark::RegisterBenchmark("TableRawFloor", TableRawFloor)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(int64_t(s_Run.raw.size()));
    if (const char* spans = std::getenv(kSpansVariable))
        if (FILE* file = std::fopen(spans, "w"))
        {
            std::fputs(s_Run.spans.c_str(), file);
            std::fclose(file);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto median = [](auto field) { return Median(s_Run.samples, field); };
    std::printf("table frame: frames = %zu\n", s_Run.samples.size());
    // For `perf record -k CLOCK_MONOTONIC` and `perf report --time`.
    std::printf("table frame: samples taken between monotonic seconds %.6f and %.6f\n", double(s_Run.window[0]) * 1e-9,
                double(s_Run.window[1]) * 1e-9);
    std::printf("table frame: sprites = %.0f, labels = %.0f, text changes = %.0f\n",
                median([](const Sample& s) { return s.sprites; }), median([](const Sample& s) { return s.labels; }),
                median([](const Sample& s) { return s.changed; }));
    const double frameMs = median([](const Sample& s) { return s.cpuNs; }) * 1e-6;
    const double floorMs = Median(s_Run.floor, [](const Sample& s) { return s.cpuNs; }) * 1e-6;
    const double rawMs = Median(s_Run.raw, [](const Sample& s) { return s.cpuNs; }) * 1e-6;
    std::printf("table frame: draw calls = %.0f, material passes = %.0f, buffer uploads = %.0f a frame\n",
                median([](const Sample& s) { return s.draws; }), median([](const Sample& s) { return s.passes; }),
                median([](const Sample& s) { return s.uploads; }));
    std::printf("table frame: floor draw calls = %.0f, material passes = %.0f, buffer uploads = %.0f a frame\n",
                Median(s_Run.floor, [](const Sample& s) { return s.draws; }),
                Median(s_Run.floor, [](const Sample& s) { return s.passes; }),
                Median(s_Run.floor, [](const Sample& s) { return s.uploads; }));
    std::printf("table frame: raw floor record = %zu GL calls, %d draws, %zu bytes\n", s_Run.recordCalls,
                s_Run.recordDraws, s_Run.recordBytes);
    std::printf("table frame: floor frames = %zu, raw floor frames = %zu\n", s_Run.floor.size(), s_Run.raw.size());
    std::printf("table frame: median main-thread cpu ms = %.4f\n", frameMs);
    std::printf("table frame: median floor main-thread cpu ms = %.4f\n", floorMs);
    std::printf("table frame: median raw floor main-thread cpu ms = %.4f\n", rawMs);
    std::printf("table frame: floor / raw floor = %.3f\n", floorMs / rawMs);
    std::printf("table frame: frame / floor = %.3f\n", frameMs / floorMs);
    std::printf("table frame: frame / raw floor = %.3f (target 1.5 or less, or frame / Godot 1.0 or less)\n",
                frameMs / rawMs);
    return 0;
}
