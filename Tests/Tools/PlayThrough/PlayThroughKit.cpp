/*
 * Drives the client through a queue of named steps, in this process or in child processes of it,
 * against a loopback game server and web side. ClientRun::Start writes the data, brings up both
 * servers and the environment, then calls RunClient, whose frame hook OnFrame asks the front step
 * once a frame until it answers true or times out. The Then functions merely queue steps and touch
 * nothing of the game themselves. ClientLives keeps one server world up while successive child
 * processes live in it and report back. The rest is ready-made step sequences and checks of the
 * scene's texts, language and layout.
 */
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Classes/Keyboard/SdlKeyboardInput.h"
#include "Classes/Olvex/EngineEntryShellEngine.h"
#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Classes/ProcessEntry.h"
#include "Game/App/AppClasses.h"
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/NetProtocol.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/Content/ContentNames.h"
#include "Game/Content/TextTable.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/TableRecords.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Login/StartupCheckScreen.h"
#include "Game/Screens/ScreenClasses.h"
#include "Game/Screens/Table/HandDealer.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/ToolkitClasses.h"
#include "Game/UIToolkit/ToolkitWidgets.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UISpriteAssetAnimator.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/GLES/GlesPlatform.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/View.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Services/LogCapture.h"
#include "Tools/DataWriter/Recipes/StartSprite.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/WebSide.h"
#include "bench/ChildRun.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

namespace playthrough
{
namespace
{
namespace fs = std::filesystem;

// The program's classes join the engine before it starts, and the toolkit answers the game code's
// widget calls, as the client's main sets them up.
const bool s_ClassesPublished =
    (PublishToolkitClasses(), PublishAppClasses(), PublishScreenClasses(), InstallToolkitWidgets(), true);

// The run's one clock. Now() reads it, RunClient hands its address to the shell, and with
// gameOnRunClock the engine's TimeManager reads it as well. A step's `seconds` are counted on it,
// not on the real clock.
TestFrameClock s_Clock;

// Kept for the whole process (the clean-up at exit still reads it).
const fs::path& RunRoot()
{
    // The lambda runs on the first call alone, so later callers get the same folder. mkdtemp
    // writes the final name over the X's, hence the writable array. When it fails the path is
    // empty, and the starts and the clean-up test for that before they use it. The path is
    // allocated and not freed, so that static destructors can still read it.
    static const fs::path* root = [] {
        char folder[] = "/tmp/olvex-playthrough-XXXXXX";
        return new fs::path(mkdtemp(folder) != nullptr ? folder : "");
    }();
    return *root;
}

// Removes the run's folder when the program ends.
struct RootCleanup
{
    // Runs as a static destructor, so a process that leaves by _exit, as LiveWhenChild does, skips
    // it and leaves the folder alone.
    ~RootCleanup()
    {
        // With an error code passed in, remove_all reports a file it cannot remove instead of
        // throwing, and an exception out of a destructor would end the program.
        std::error_code ignored;
        if (!RunRoot().empty())
            fs::remove_all(RunRoot(), ignored);
    }
} s_Cleanup;

// Built on first use, so a static initialiser of another source file may set the options before
// this file's own statics exist.
std::vector<std::string>& WriterOptions()
{
    static std::vector<std::string> options;
    return options;
}

// Once per process: a program's client lives all read the same data.
bool WriteData(std::string* error)
{
    // Set only after a copy or a writer run that succeeded: a failed attempt leaves it false, and
    // the next start tries again.
    static bool written = false;
    if (written)
        return true;
    const fs::path data = RunRoot() / "bundle" / "Data";
    fs::create_directories(data);
    // Under ctest the data was written once for every program; each run takes a copy, since a
    // run may damage its files. Data written with options of its own is this program's alone.
    const char* shared = std::getenv("OLVEX_WRITTEN_DATA");
    if (shared != nullptr && WriterOptions().empty())
    {
        std::error_code failed;
        // The presence of level0 stands for the whole set of data. In the branch after it the
        // comma runs the copy first and then tests the error code the copy filled, so a failed
        // copy ends in a message and not in an exception.
        if (!fs::is_regular_file(fs::path(shared) / "level0"))
            *error = std::string("no data was written in ") + shared + " (its WrittenData test failed?)";
        else if (fs::copy(shared, data, fs::copy_options::recursive | fs::copy_options::overwrite_existing, failed),
                 failed)
            *error = std::string("the data in ") + shared + " could not be copied: " + failed.message();
        else
            written = true;
        return written;
    }
    const std::string log = (RunRoot() / "writer.log").string();
    std::string command = std::string("'") + OLVEX_DATAWRITER_PROGRAM + "' '" + data.string() + "'";
    for (const std::string& option : WriterOptions())
        command += " '" + option + "'";
    command += " >'" + log + "' 2>&1";
    // Blocks until the writer has ended. A result other than 0 counts as a failure, be it the
    // shell that could not start the program or the program's own exit code.
    if (std::system(command.c_str()) != 0)
    {
        *error = "the data writer failed; its output is in " + log;
        return false;
    }
    written = true;
    return true;
}

rt::Ref<rt::String> S(const std::string& text)
{
    return rt::NewStringUtf8(text);
}
} // namespace

// Must come before the first start of the process: once WriteData has succeeded, it returns at
// once and new options change nothing. Options that are not empty also turn the shared data down,
// so the writer runs for this program even when the variable names a folder.
void SetDataWriterOptions(const std::vector<std::string>& options)
{
    WriterOptions() = options;
}

std::string ClientRun::DataFolder()
{
    return (RunRoot() / "bundle" / "Data").string();
}

ClientRun::ClientRun() = default;
ClientRun::~ClientRun() = default;

// The step is asked again each frame until it answers true, so it must be harmless to repeat while
// it answers false. It times out only when both limits are passed, `seconds` on the run's clock
// and `realSeconds` on the real one: with 30 and 30, a run that covers 30 clock seconds in 4 real
// ones keeps waiting.
void ClientRun::Then(const std::string& what, Step step, double seconds, double realSeconds)
{
    m_Steps.push_back(Entry{what, std::move(step), seconds, realSeconds});
}

void ClientRun::ThenTap(const std::string& objectName)
{
    ThenTapIf(objectName, {});
}

// Both halves of the tap share `skipped`, set when the finger would go down. A condition that
// changes between the two steps therefore cannot leave a finger down without its release, nor lift
// one that was not put down. An empty `wanted` means the tap takes place.
void ClientRun::ThenTapIf(const std::string& objectName, std::function<bool()> wanted)
{
    auto skipped = std::make_shared<bool>(false);
    Then("finger down on " + objectName, [this, objectName, wanted, skipped](ClientRun& run) {
        *skipped = wanted && !wanted();
        if (*skipped)
            return true;
        Point point;
        if (!m_Fingers || !run.ProjectedPoint(objectName, &point))
        {
            run.note = "no projected point";
            return false;
        }
        m_Finger = m_Fingers->Begin(point, run.Now());
        // Written on every try, but it shows only when the step times out; OnFrame clears the note
        // once the step is done. A negative finger means that nothing took the touch, and the next
        // frame tries again at the object's place by then.
        run.note = "no view takes touches at " + std::to_string(point.x) + ", " + std::to_string(point.y);
        return m_Finger >= 0;
    });
    // A step of its own, because OnFrame runs at most one step a frame: the client gets a frame
    // with the finger down before it sees the release.
    Then("finger up on " + objectName,
         [this, skipped](ClientRun& run) { return *skipped || m_Fingers->End(m_Finger, run.Now()); });
}

// Like ThenTapIf, but the place comes from `where`. It answers false while there is no point yet
// and is asked again the next frame, so it may wait for something to appear.
void ClientRun::ThenTapAt(const std::string& what, std::function<bool(ClientRun&, Point*)> where)
{
    Then("finger down on " + what, [this, where](ClientRun& run) {
        Point point;
        if (!m_Fingers || !where(run, &point))
        {
            run.note = "no point to tap";
            return false;
        }
        m_Finger = m_Fingers->Begin(point, run.Now());
        run.note = "no view takes touches at " + std::to_string(point.x) + ", " + std::to_string(point.y);
        return m_Finger >= 0;
    });
    Then("finger up on " + what, [this](ClientRun& run) { return m_Fingers->End(m_Finger, run.Now()); });
}

// Two steps, so that the press and the release reach the client in different frames. A key the
// shell does not take is offered again until the step times out.
void ClientRun::ThenPressKey(const std::string& keyName)
{
    for (const bool down : {true, false})
        Then((down ? "press " : "let go of ") + keyName, [keyName, down](ClientRun& run) {
            run.note = "the shell does not take the key";
            return ShellDeliverSdlKey(keyName.c_str(), down);
        });
}

// `from` shifts the start away from the object's projected point and `offset` shifts the end away
// from the target's, both in window points with y downwards. With `moves` at 0 there is no step
// between, and the finger goes up where it went down.
void ClientRun::ThenDrag(const std::string& objectName, const std::string& targetName, Point offset, int moves,
                         Point from)
{
    Then("finger down on " + objectName, [this, objectName, from](ClientRun& run) {
        if (!m_Fingers || !run.ProjectedPoint(objectName, &m_DragStart))
        {
            run.note = "no projected point";
            return false;
        }
        m_DragStart = Point{m_DragStart.x + from.x, m_DragStart.y + from.y};
        m_Finger = m_Fingers->Begin(m_DragStart, run.Now());
        run.note = "no view takes touches at " + std::to_string(m_DragStart.x) + ", " + std::to_string(m_DragStart.y);
        return m_Finger >= 0;
    });
    for (int move = 1; move <= moves; ++move)
        Then("finger towards " + targetName, [this, targetName, offset, move, moves](ClientRun& run) {
            // The target is projected anew for each move, so a target that shifts during the drag
            // is followed; the start stays as it was when the finger went down.
            Point end;
            if (!run.ProjectedPoint(targetName, &end))
            {
                run.note = "no projected point";
                return false;
            }
            // The share runs from 1/moves to exactly 1. With a start at x 100, an end at x 200 and
            // 4 moves the finger goes to 125, 150, 175 and 200, so the last move lands on the end
            // itself before the finger goes up.
            const float share = float(move) / float(moves);
            const Point at{m_DragStart.x + (end.x + offset.x - m_DragStart.x) * share,
                           m_DragStart.y + (end.y + offset.y - m_DragStart.y) * share};
            return m_Fingers->Move(m_Finger, at, run.Now());
        });
    Then("finger up over " + targetName, [this](ClientRun& run) { return m_Fingers->End(m_Finger, run.Now()); });
}

// Goes the way a player does: a tap selects the field, the keyboard comes up for it, the text is
// typed, and the last step waits until the field's value is the text.
void ClientRun::ThenType(const std::string& fieldName, const std::string& text)
{
    // Each step looks the field up again instead of keeping a reference across frames. The answer
    // is null while the object or its input component is not there, and the steps read that as not
    // yet.
    const auto field = [fieldName]() -> rt::Ref<UIInput> {
        rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::Find(S(fieldName));
        return OlvexEngine::Object::op_Implicit(go.get()) ? go->GetComponent<UIInput>() : nullptr;
    };
    ThenTap(fieldName);
    Then("the keyboard for " + fieldName, [field](ClientRun&) {
        // The keyboard takes keystrokes once the shell's repaint has shown its editor; the field's
        // own keyboard, not one still up from an earlier field, which the new one replaces.
        rt::Ref<UIInput> input = field();
        const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
        return input && input->get_isSelected() && input->keyboard && keyboard != nullptr && keyboard->Active() &&
               (keyboard->TextField().firstResponder || keyboard->TextView().firstResponder);
    });
    Then("type into " + fieldName, [text](ClientRun&) {
        // The keyboard over the screen's lower third.
        const Size screen = Screen::Main().Bounds().size;
        // The keyboard's frame has to be reported before the text goes in. On a screen 768 points
        // high it starts at y 512 and is 256 high.
        KeyboardDelegate::Instance().KeyboardDidShow(
            Rect{Point{0, screen.height * 2.0f / 3.0f}, Size{screen.width, screen.height / 3.0f}});
        KeyboardDelegate::Instance().TypeText(text);
        return true;
    });
    // The value must equal the whole text. A field that held something before, or that limits or
    // filters what it takes, runs into the three seconds, and the note then tells what it did
    // hold.
    Then("the text reaches " + fieldName, [field, text](ClientRun& run) {
        rt::Ref<UIInput> input = field();
        rt::Ref<rt::String> value = input ? input->get_value() : nullptr;
        run.note = "the field holds \"" + (value ? rt::StringToUtf8(value.get()) : std::string()) + "\"";
        return value && rt::StringToUtf8(value.get()) == text;
    }, 3.0);
}

// Faults go to the run's failures and do not stop it. The answer tells whether there were none.
bool ClientRun::CheckLayout(const std::string& where)
{
    const std::vector<std::string> faults = LayoutFaults();
    for (const std::string& fault : faults)
        failures.push_back("layout of " + where + ": " + fault);
    return faults.empty();
}

void ClientRun::ThenCheckLayout(const std::string& where)
{
    // A panel opened in the steps before starts its widgets in the next frame and draws them in the
    // one after.
    auto refreshes = std::make_shared<int>(0);
    // The third ask does the check, two frames after the first. The step then counts as done
    // whatever the check finds, since the faults have already been recorded as failures.
    Then("check the layout of " + where, [where, refreshes](ClientRun& run) {
        if (++*refreshes < 3)
            return false;
        *refreshes = 0;
        run.CheckLayout(where);
        return true;
    });
}

// The language is the one the client has chosen now, so a walk may switch it midway. Names of the
// server's world are let through in either language; a life in a child process has no script at
// hand, so there the names come from the default configuration, with `names` for whatever else may
// stand.
std::vector<std::string> ClientRun::LanguageFaultsNow(const std::vector<std::string>& names) const
{
    const bool chinese = rt::StringToUtf8(Localization::get_CurrentLanguage().get()) == TextTable::kLanguages[0];
    std::vector<std::string> known =
        WorldNames(m_Script != nullptr ? m_Script->Config() : olvex::gameserver::DefaultScriptConfig());
    known.insert(known.end(), names.begin(), names.end());
    return LanguageFaults(chinese, known);
}

void ClientRun::ThenWaitForObject(const std::string& objectName, double seconds)
{
    Then("wait for " + objectName, [objectName](ClientRun&) {
        return static_cast<bool>(OlvexEngine::GameObject::Find(S(objectName)));
    }, seconds);
}

void ClientRun::ThenWaitForLabel(const std::string& objectName, const std::string& text, double seconds)
{
    Then("wait for " + objectName + " to read \"" + text + "\"",
         [objectName, text](ClientRun&) { return LabelText(objectName) == text; }, seconds);
}

// Nothing here waits for the UI root or for the prefab, so a step before must have seen the scene
// up. The copy's local position is set outright, with x and z at 0.
void ClientRun::ThenPlaceUnderRoot(const std::string& path, float y)
{
    Then("place " + path, [path, y](ClientRun&) {
        rt::Ref<OlvexEngine::Object> prefab =
            OlvexEngine::Resources::Load(S(path), OlvexEngine::TypeOf<OlvexEngine::GameObject>());
        rt::Ref<OlvexEngine::GameObject> copy = UITools::InstantiateUnder(
            NamedObject(ContentNames::kUIRoot),
            rt::Ref<OlvexEngine::GameObject>(rt::As<OlvexEngine::GameObject>(prefab.get())));
        copy->get_transform()->set_localPosition(OlvexEngine::Vector3{0, y, 0});
        return true;
    });
}

// For a panel that may or may not come up. With 3 seconds, a panel that shows after 1 is tapped
// away at once and waited out; one that has not shown by then leaves `shown` false, and the tap
// and the last wait pass straight through without a failure.
void ClientRun::ThenTapWhenShown(const std::string& shownName, const std::string& objectName, double seconds,
                                 std::function<bool()> wanted)
{
    auto shown = std::make_shared<bool>(false);
    auto since = std::make_shared<double>(-1.0);
    Then("wait a while for " + shownName, [shownName, shown, since, seconds, wanted](ClientRun& run) {
        if (wanted && !wanted())
        {
            *shown = false;
            return true;
        }
        // The wait is timed here, from the first ask, because running out of time is a proper
        // outcome. The step's own limit is a second longer, so this wait ends first and a panel
        // that stays away is not reported as a time-out.
        if (*since < 0.0)
            *since = run.Now();
        *shown = static_cast<bool>(NamedObject(shownName));
        if (!*shown && run.Now() - *since < seconds)
            return false;
        *since = -1.0;
        return true;
    }, seconds + 1.0);
    ThenTapIf(objectName, [shown] { return *shown; });
    Then(shownName + " gone when shown", [shownName, shown](ClientRun&) { return !*shown || !NamedObject(shownName); });
}

bool ClientRun::ResignActive()
{
    Application* application = Application::Shared();
    return application != nullptr && ApplicationDriver(*application).ResignActive();
}

bool ClientRun::BecomeActive()
{
    Application* application = Application::Shared();
    return application != nullptr && ApplicationDriver(*application).Activate();
}

double ClientRun::Now() const
{
    return s_Clock.Now();
}

// Uses the position of the object's transform, not the middle of its collider or widget. False
// until both the object and the UI camera exist, which lets steps retry.
bool ClientRun::ProjectedPoint(const std::string& objectName, Point* out) const
{
    rt::Ref<OlvexEngine::GameObject> target = OlvexEngine::GameObject::Find(S(objectName));
    if (!target)
        return false;
    const OlvexEngine::Vector3 at = target->get_transform()->get_position();
    return ProjectedWorldPoint(at.x, at.y, at.z, out);
}

bool ClientRun::ProjectedWorldPoint(float x, float y, float z, Point* out) const
{
    rt::Ref<OlvexEngine::GameObject> eye = OlvexEngine::GameObject::Find(S(ContentNames::kUICamera));
    rt::Ref<OlvexEngine::Camera> camera = eye ? eye->GetComponent<OlvexEngine::Camera>() : nullptr;
    if (!camera)
        return false;
    // The camera answers in pixels, the touches want points. On a screen of scale 2 and 320 points
    // high, the pixel 100, 160 becomes the point 50, 240: x is 100 / 2 and y is 320 - 160 / 2.
    const OlvexEngine::Vector3 pixel = camera->WorldToScreenPoint(OlvexEngine::Vector3(x, y, z));
    // Screen pixels count up from the bottom; window points count down from the top.
    const Screen& screen = Screen::Main();
    *out = Point{pixel.x / screen.Scale(), screen.Bounds().size.height - pixel.y / screen.Scale()};
    return true;
}

std::vector<uint8_t> ClientRun::LastFrame(int* width, int* height)
{
    // A capture asked of a run without drawing is a mistake in the walk: it is recorded with the
    // step's name and answered with an empty frame of size 0 by 0, rather than handing out pixels
    // that mean nothing.
    if (!drawn)
    {
        failures.push_back("a capture at " + (m_Next < m_Steps.size() ? m_Steps[m_Next].what : std::string("the end")) +
                           " in a run whose frames are not drawn");
        *width = *height = 0;
        return {};
    }
    // With no step left there is no name to put in a failure, and m_Next would index past the end,
    // so a capture taken then comes back without the language check.
    std::vector<uint8_t> frame = PresentedFrame(width, height);
    // Every capture is read for texts in the other language, here and nowhere else, so that no
    // screen's capture goes without the check; a fault a capture shows again is told once.
    if (!frame.empty() && m_Next < m_Steps.size())
        for (const std::string& fault : LanguageFaultsNow())
            if (m_LanguageFaultsTold.insert(fault).second)
                failures.push_back("language of the capture at " + m_Steps[m_Next].what + ": " + fault);
    return frame;
}

// The bare read, with no language check; the splash hook uses it too, when no step has begun. The
// pixels are copied, four bytes each, so the caller's frame does not change with later ones.
// Widening the width first keeps the product from being worked out in 32 bits.
std::vector<uint8_t> ClientRun::PresentedFrame(int* width, int* height)
{
    uint32_t w = 0, h = 0;
    const uint8_t* pixels = nullptr;
    GlesPlatformLastFrame(&w, &h, &pixels);
    *width = int(w);
    *height = int(h);
    if (pixels == nullptr)
        return {};
    return std::vector<uint8_t>(pixels, pixels + size_t(w) * h * 4);
}

bool ClientRun::OnFrame(Window& window)
{
    // On the run's clock the game's time runs ahead of the real one wherever frames are quick, but
    // what the engine loads comes in real time (the loading thread), and the game measures a load
    // by its own clock (the loading screen gives up after ten of its seconds): while a load is
    // pending, a frame takes at least a refresh of real time.
    // A run whose frames keep the display's pace takes at least a refresh of real time a frame.
    if (gameOnRunClock || framesAtDisplayPace)
    {
        using Clock = std::chrono::steady_clock;
        // Before the first frame `last` is the clock's epoch, so nothing sleeps then. A frame that
        // comes 5 ms after the previous one sleeps the remaining 11.7 ms or so; one that took
        // longer than a refresh goes on at once. The time is taken again after the sleep, so a
        // late frame is not made up for by shorter ones.
        static Clock::time_point last;
        const Clock::time_point due = last + std::chrono::microseconds(16667);
        if ((framesAtDisplayPace || GetPreloadManager()->HasPendingOperations()) && Clock::now() < due)
            std::this_thread::sleep_until(due);
        last = Clock::now();
    }
    // The injector belongs to one window, so another window gets a new one. It is in place before
    // a step is asked.
    if (m_Window != &window)
        m_Fingers = std::make_unique<TouchInjector>(window);
    m_Window = &window;
    // Done: the run ends as a termination request ends it (a quit would end the process).
    if (m_Next >= m_Steps.size())
        return false;
    // A negative start marks a step that has not been asked yet. Both clocks start at the first
    // ask, so time spent in the steps before does not count against this one.
    if (m_StepStart < 0.0)
    {
        m_StepStart = Now();
        m_StepRealStart = std::chrono::steady_clock::now();
    }
    // A reference into the vector of steps: a running step must not add steps to this run, since
    // growing the vector may move the entries while this one is in use.
    Entry& entry = m_Steps[m_Next];
    bool done = false;
    try
    {
        done = entry.step(*this);
    }
    catch (rt::ManagedThrow& error)
    {
        // The exception stops here, so it does not unwind through the shell. It ends the step with
        // a failure, and the run goes on with the next one. Exceptions of other types are not
        // caught.
        rt::Ref<rt::String> message = error.get() ? rt::Ref<rt::String>(error.get()->ToString()) : nullptr;
        failures.push_back(entry.what + ": a managed exception (" +
                           (message ? rt::StringToUtf8(message.get()) : std::string()) + ")");
        done = true;
    }
    // A step that answers true on this very ask has not timed out, however late it is. A timed-out
    // step counts as done, so those after it still run and may fail in its wake; the first failure
    // in the list is the one to look at.
    if (!done && Now() - m_StepStart > entry.seconds &&
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_StepRealStart).count() > entry.realSeconds)
    {
        failures.push_back(entry.what + ": timed out" + (note.empty() ? std::string() : " (" + note + ")"));
        done = true;
    }
    if (done)
    {
        note.clear();
        // At most one step is finished per frame. After the last one the next frame finds nothing
        // left, and its false ends the run.
        ++m_Next;
        m_StepStart = -1.0;
    }
    return true;
}

namespace
{
// Where the client finds its data, its home folders, the loopback server and the web side with its
// authority: set in this process, which the client runs in or which starts it.
void SetClientEnvironment(uint16_t plazaPort, const olvex::gameserver::LoopbackWebSide& web, const std::string& screen)
{
    const fs::path authority = RunRoot() / "web-authority.pem";
    {
        // The block closes the stream, which writes the certificate out in full before its path is
        // handed to the client.
        std::ofstream out(authority);
        out << web.AuthorityPem();
    }
    // Config, data and cache go below the run's own folder, so the client neither reads nor
    // changes those of the person running the tests. Child processes inherit the same folders,
    // which is how what one life saves is there for the next.
    const fs::path home = RunRoot() / "home";
    setenv("OLVEX_BUNDLE_PATH", (RunRoot() / "bundle").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("OLVEX_GAME_HOST", "127.0.0.1", 1);
    setenv("OLVEX_GAME_PORT", std::to_string(plazaPort).c_str(), 1);
    setenv("OLVEX_WEB_BASE", ("https://127.0.0.1:" + std::to_string(web.Port())).c_str(), 1);
    setenv("OLVEX_WEB_AUTHORITY", authority.c_str(), 1);
    setenv("OLVEX_SCREEN", screen.c_str(), 1);
}
} // namespace

// Runs one client life with a server and a web side of its own and blocks until the client has
// ended. -1 with `error` filled means that something failed before the client ran.
int ClientRun::Start(double limitSeconds, std::string* error)
{
    if (RunRoot().empty())
    {
        *error = "no folder for the run";
        return -1;
    }
    if (!WriteData(error))
        return -1;
    using namespace olvex::gameserver;
    // The caller's changes must be made before anything reads the configuration: the server's
    // options and the script are both built from it and have to agree.
    ScriptConfig config = DefaultScriptConfig();
    if (configure)
        configure(config);
    LoopbackGameServer server(OptionsFor(config));
    if (!server.Start(error))
        return -1;
    GameScript script(server, config);
    script.Install();
    m_PlazaPort = server.PlazaPort();
    LoopbackWebSide web;
    if (!web.Start(0, error))
        return -1;
    // What the web side takes or gives, the world's next score answer carries.
    web.SetAccounts(&script);
    SetClientEnvironment(m_PlazaPort, web, screen);
    // These point at locals of this function and hold only while RunClient runs, which is when the
    // steps are asked. Cleared afterwards, they make ServerReceived answer 0 and ServerPayloads
    // answer nothing instead of reading objects that are gone.
    m_Script = &script;
    m_Server = &server;
    m_Web = &web;
    const int code = RunClient(limitSeconds, error);
    m_Server = nullptr;
    m_Web = nullptr;
    // The web side was given the script as its accounts, so it stops while the script still
    // exists.
    web.Stop();
    m_Script = nullptr;
    server.Stop();
    return code;
}

// Needs the environment that SetClientEnvironment sets. Start calls it after setting that up; a
// life in a child calls it directly and has the environment from its parent, without a server of
// its own to ask.
int ClientRun::RunClient(double limitSeconds, std::string* error)
{
    if (soundFile.empty())
        setenv("OLVEX_AUDIO_OUTPUT", "nosound", 1);
    else
    {
        setenv("OLVEX_AUDIO_OUTPUT", "wavnrt", 1);
        setenv("OLVEX_AUDIO_FILE", soundFile.c_str(), 1);
    }
    // The walks read our English wording (their captures and texts were made in it) unless a walk
    // chooses another `language`: a fresh home starts with it chosen, in the preference the settings keep it in; a language chosen since (in
    // an earlier life) is kept. The client saves the preferences as it goes.
    if (!PlayerPrefsHasKey(UIToolkitTexts::kLanguagePreference))
        PlayerPrefsSetString(UIToolkitTexts::kLanguagePreference, language.c_str());
    ShellRunOptions options;
    if (!ShellRunOptionsFromEnvironment(&options))
    {
        *error = "the run's environment does not parse";
        return -1;
    }
    // Read by the driver as the display opens, once a process (the engine starts once too). The
    // no-op driver behind the driver's own command thread crashed in buffer uploads in optimised
    // builds (the four newcomer programs, every run), so it takes the calls on this thread.
    if (!drawn)
    {
        setenv("GALLIUM_NOOP", "1", 1);
        setenv("GALLIUM_THREAD", "0", 1);
    }
    // Set before the shell starts, so the engine does not change clocks midway. The null after the
    // run takes this clock away again. The lambda reads a static and captures nothing.
    if (gameOnRunClock)
        TimeManager::SetClock([] { return s_Clock.Now(); });
    options.seconds = limitSeconds;
    options.clock = &s_Clock;
    // The hooks hold this run by pointer, which is sound because ShellProcessMain does not return
    // before the client has ended.
    options.frameHook = [this](Window& window) { return OnFrame(window); };
    options.splashHook = [this] {
        if (drawn)
            m_SplashFrame = PresentedFrame(&m_SplashWidth, &m_SplashHeight);
    };
    EngineEntryShellEngine engine;
    // Laid out as the system passes arguments to a main function: writable text, with a null after
    // the last one.
    char program[] = "olvex_client";
    char* argv[] = {program, nullptr};
    const int code = ShellProcessMain(1, argv, engine, options);
    TimeManager::SetClock(nullptr);
    return code;
}

// Counts from the start of the server, not since the last call. A step that waits for one more
// message has to remember the count from before.
int ClientRun::ServerReceived(uint16_t main, uint16_t sub) const
{
    if (m_Server == nullptr)
        return 0;
    int count = 0;
    for (const olvex::gameserver::ReceivedFrame& frame : m_Server->Frames())
        count += frame.main == main && frame.sub == sub ? 1 : 0;
    return count;
}

std::vector<std::vector<uint8_t>> ClientRun::ServerPayloads(uint16_t main, uint16_t sub) const
{
    std::vector<std::vector<uint8_t>> payloads;
    if (m_Server == nullptr)
        return payloads;
    for (const olvex::gameserver::ReceivedFrame& frame : m_Server->Frames())
        if (frame.main == main && frame.sub == sub)
            payloads.emplace_back(frame.payload.begin(), frame.payload.end());
    return payloads;
}

// The first call decides the steps and the limit; later calls ignore their arguments and get the
// same result back. A program's tests can thus share one costly client run through it, each
// looking at a different part of the outcome.
const RunResult& RunOnce(const std::function<void(ClientRun&)>& steps, double limitSeconds)
{
    static RunResult result;
    static bool ran = false;
    if (ran)
        return result;
    ran = true;
    LogCapture log;
    log.result = 1; // the console still shows the run
    ClientRun run;
    steps(run);
    result.exitCode = run.Start(limitSeconds, &result.error);
    result.failures = run.failures;
    result.log = log.All();
    return result;
}

namespace
{
// The connection the server heard the last room logon on (0 before, or without a server). Steps
// ask it several times a frame over runs of thousands of frames: only the frames come since the
// last reading (`scanned` of them read so far, `room` what they said) are read.
uint64_t LastRoomConnection(const olvex::gameserver::LoopbackGameServer* server, size_t* scanned, uint64_t* room)
{
    if (server == nullptr)
        return 0;
    // With 10 frames read before and 3 new ones, just those 3 are looked at and `scanned` becomes
    // 13. If none of them is a room logon, `room` keeps its earlier value; if several are, the
    // last one counts.
    const std::vector<olvex::gameserver::ReceivedFrame> frames = server->FramesFrom(*scanned);
    for (const olvex::gameserver::ReceivedFrame& frame : frames)
        if (frame.main == 201 && frame.sub == 102)
            *room = frame.connection;
    *scanned += frames.size();
    return *room;
}

// A life started by ClientLives finds both set; its report goes to the descriptor.
constexpr const char* kChildVariable = "OLVEX_PLAYTHROUGH_CHILD";
constexpr const char* kLifeVariable = "OLVEX_PLAYTHROUGH_LIFE";
constexpr int kLifeReportFd = 100;

// The life's report on the pipe: its exit code, its error, its failures and its steps' report, each
// text as a 32-bit length and its bytes.
void PutText(std::string& to, const std::string& text)
{
    // The length is written in the machine's own byte order, which both ends share since the child
    // is the same program on the same machine. "ok" takes six bytes, four for the length and two
    // for the text.
    const uint32_t size = uint32_t(text.size());
    to.append(reinterpret_cast<const char*>(&size), sizeof(size));
    to += text;
}

// False when the bytes run out, with `text` left as it was. The checks subtract `at` from the
// size, which cannot wrap since `at` stays within it, whereas adding a damaged length to `at`
// might overflow.
bool TakeText(const std::string& from, size_t* at, std::string* text)
{
    uint32_t size = 0;
    if (from.size() - *at < sizeof(size))
        return false;
    std::memcpy(&size, from.data() + *at, sizeof(size));
    *at += sizeof(size);
    if (from.size() - *at < size)
        return false;
    *text = from.substr(*at, size);
    *at += size;
    return true;
}
} // namespace

uint64_t ClientRun::RoomConnection() const
{
    return LastRoomConnection(m_Server, &m_FramesScanned, &m_RoomConnection);
}

struct ClientLives::World
{
    // The script is built on the server and the web side is given the script, so they are declared
    // in that order: members are destroyed in reverse, the user before what it uses.
    std::unique_ptr<olvex::gameserver::LoopbackGameServer> server;
    std::unique_ptr<olvex::gameserver::GameScript> script;
    olvex::gameserver::LoopbackWebSide web;
};

ClientLives::ClientLives() = default;

ClientLives::~ClientLives()
{
    if (!m_World)
        return;
    // The same order as at the end of ClientRun::Start: the web side lets go of the script first,
    // then the script goes, and the server it works on stops last. After a start that failed
    // halfway there may be no script, and resetting an empty pointer does nothing.
    m_World->web.Stop();
    m_World->script.reset();
    if (m_World->server)
        m_World->server->Stop();
}

// Unlike ClientRun::Start this returns with the world still up, and no client runs yet. The world
// lasts until this object is destroyed, so what the server keeps carries over from life to life.
bool ClientLives::Start(const std::function<void(olvex::gameserver::ScriptConfig&)>& configure, std::string* error)
{
    using namespace olvex::gameserver;
    if (RunRoot().empty())
    {
        *error = "no folder for the lives";
        return false;
    }
    if (!WriteData(error))
        return false;
    ScriptConfig config = DefaultScriptConfig();
    if (configure)
        configure(config);
    // The member is set before the servers are started, so after a failure a world without a
    // script is left behind. That is why Run tests the script as well as the world.
    m_World = std::make_unique<World>();
    m_World->server = std::make_unique<LoopbackGameServer>(OptionsFor(config));
    if (!m_World->server->Start(error) || !m_World->web.Start(0, error))
        return false;
    m_World->script = std::make_unique<GameScript>(*m_World->server, config);
    m_World->script->Install();
    m_World->web.SetAccounts(m_World->script.get());
    SetClientEnvironment(m_World->server->PlazaPort(), m_World->web, screen);
    return true;
}

// Starts one life and blocks until it has reported. For lives that overlap, use StartLife and
// EndLife, with LifeEnded to ask in between.
LifeResult ClientLives::Run(int index, const std::vector<std::pair<std::string, std::string>>& environment)
{
    if (!m_World || !m_World->script)
    {
        LifeResult result;
        result.error = "the lives' world is not up";
        return result;
    }
    LifeProcess life;
    StartLife(index, environment, &life);
    return EndLife(life);
}

// A child takes its environment from this process, so the variables are set here, the child is
// started, and the old values are put back at once. The index goes in last and wins over an entry
// of the same name in `environment`.
bool StartLife(int index, const std::vector<std::pair<std::string, std::string>>& environment, LifeProcess* life)
{
    // The child runs no tests: this process's shard would pick which.
    std::vector<std::pair<std::string, std::string>> set = environment;
    set.emplace_back(kLifeVariable, std::to_string(index));
    // An empty optional means the variable was not set at all, which differs from one set to an
    // empty text. The old values are all read before the first one is written, so a name given
    // twice still gets its true old value back.
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    for (const auto& [name, value] : set)
    {
        const char* old = std::getenv(name.c_str());
        before.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    }
    // An empty value stands for taking the variable out of the child's environment, not for
    // setting it to nothing.
    for (const auto& [name, value] : set)
        if (!value.empty())
            setenv(name.c_str(), value.c_str(), 1);
        else
            unsetenv(name.c_str());
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
    life->index = index;
    life->fd = StartSelfReporting(kChildVariable, kLifeReportFd, &life->pid);
    for (const auto& [name, value] : before)
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    return life->fd >= 0;
}

bool LifeEnded(const LifeProcess& life)
{
    // The zero makes poll answer at once instead of waiting. It counts a closed pipe as well as
    // waiting bytes, so a child that died without a report also shows as ended. A life that did
    // not start counts as ended too, which sends the caller on to EndLife for the error.
    pollfd report{life.fd, POLLIN, 0};
    return life.fd < 0 || poll(&report, 1, 0) == 1;
}

LifeResult EndLife(LifeProcess& life)
{
    LifeResult result;
    if (life.fd < 0)
    {
        result.error = "the life's process did not start";
        return result;
    }
    int status = 0;
    // Blocks until the child's report is read and its wait status is known. The descriptor is then
    // marked as used, so a life can be ended once.
    const std::string bytes = ReadChildReport(life.fd, life.pid, &status);
    life.fd = -1;
    size_t at = 0;
    std::string code, count;
    std::vector<std::string> failures;
    // The order must match what LiveWhenChild writes: exit code, error, number of failures, the
    // failures, the steps' report. The && stops at the first text that is missing, and the loop
    // below stops with it.
    bool whole = TakeText(bytes, &at, &code) && TakeText(bytes, &at, &result.error) && TakeText(bytes, &at, &count);
    for (int i = 0; whole && i < std::atoi(count.c_str()); ++i)
    {
        std::string failure;
        whole = TakeText(bytes, &at, &failure);
        failures.push_back(failure);
    }
    // Bytes left over mean that the two ends do not agree on the format, so the report is not
    // taken as whole.
    whole = whole && TakeText(bytes, &at, &result.report) && at == bytes.size();
    // The child's own exit status tells merely whether the report was delivered; the client's exit
    // code travels inside the report. A client that ended with 2 thus shows a status of 0 here and
    // an exitCode of 2 in the result. Without a whole report the code and the failures are left
    // out, since they may be cut short.
    if (!whole || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        result.error = "life " + std::to_string(life.index) + " ended without its whole report (wait status " +
                       std::to_string(status) + ")";
        return result;
    }
    result.exitCode = std::atoi(code.c_str());
    result.failures = failures;
    return result;
}

olvex::gameserver::LoopbackGameServer* ClientLives::Server() const
{
    return m_World ? m_World->server.get() : nullptr;
}

olvex::gameserver::GameScript* ClientLives::Script() const
{
    return m_World ? m_World->script.get() : nullptr;
}

uint64_t ClientLives::RoomConnection() const
{
    // Starts from nothing on each call and so reads the server's frames from the beginning,
    // whereas ClientRun::RoomConnection remembers how far it has read.
    size_t scanned = 0;
    uint64_t room = 0;
    return LastRoomConnection(Server(), &scanned, &room);
}

// Does nothing in an ordinary run, where the two variables are not both set. In a child it lives
// the life, reports and ends the process, so it does not return there.
void LiveWhenChild(const std::function<void(int, ClientRun&)>& steps, double limitSeconds)
{
    const char* life = std::getenv(kLifeVariable);
    if (life == nullptr || std::getenv(kChildVariable) == nullptr)
        return;
    ClientRun run;
    steps(std::atoi(life), run);
    std::string error;
    const int code = run.RunClient(limitSeconds, &error);
    std::string out;
    PutText(out, std::to_string(code));
    PutText(out, error);
    PutText(out, std::to_string(run.failures.size()));
    for (const std::string& failure : run.failures)
        PutText(out, failure);
    PutText(out, run.report);
    // A status other than 0 makes EndLife treat the life as failed even if part of the report
    // arrived. _exit skips the static destructors and the test framework's own ending, neither of
    // which belongs to a life.
    if (!ReportToParent(kLifeReportFd, out))
        _exit(3);
    // The engine has ended; the test program's own tests are not this process's.
    _exit(0);
}

::testing::Environment* AddLivesInChildren(void (*steps)(int, ClientRun&), double limitSeconds)
{
    class LivesInChildren : public ::testing::Environment
    {
    public:
        LivesInChildren(void (*steps)(int, ClientRun&), double limitSeconds) : m_Steps(steps), m_Limit(limitSeconds) {}
        // The framework sets up its global environments before the first test, so a child leaves
        // from here without running one. This must be registered before the tests are run, and the
        // framework takes ownership of the object.
        void SetUp() override { LiveWhenChild(m_Steps, m_Limit); }

    private:
        void (*m_Steps)(int, ClientRun&);
        double m_Limit;
    };
    return ::testing::AddGlobalTestEnvironment(new LivesInChildren(steps, limitSeconds));
}

void ExpectLifeWentWell(const LifeResult& life)
{
    EXPECT_EQ(life.error, "");
    EXPECT_EQ(life.exitCode, 0);
    for (const std::string& failure : life.failures)
        ADD_FAILURE() << failure;
}

// The lives run one after another against the same server world. `variables` is asked for a life's
// environment just before that life starts, so it may depend on how the lives before it went. When
// the world does not come up the answer is empty and `error` tells why.
std::vector<LifeResult> RunLives(const std::string& screen, int count,
                                 const std::function<std::vector<std::pair<std::string, std::string>>(int)>& variables,
                                 std::string* error)
{
    ClientLives lives;
    lives.screen = screen;
    if (!lives.Start({}, error))
        return {};
    std::vector<LifeResult> results;
    for (int life = 0; life < count; ++life)
        results.push_back(lives.Run(life, variables(life)));
    return results;
}

// Goes around the lobby's pages: it takes the first server listed for the kind, sets the globals
// that describe the game, and sends the room logon itself. Until the list has arrived the step
// answers false and is asked again.
void ThenEnterRoom(ClientRun& run, int32_t kind)
{
    run.Then("enter the room of kind " + std::to_string(kind), [kind](ClientRun&) {
        rt::Ref<GameFlowController::ServerList> servers = GameFlowController::GetServerList(0, kind);
        if (!servers || servers->get_Count() == 0)
            return false;
        rt::Ref<GameServerEntry> entry = servers->get_Item(0);
        GameGlobals::ServerType = 2;
        GameGlobals::GameKind = kind;
        GameGlobals::SubTypeOneRoom = false;
        rt::Ref<NetManager> manager = NetManager::get_Instance();
        // The same manager carries the lobby's connection, so that one is closed before the room's
        // is opened, and the logon goes out on the new one.
        manager->Disconnect();
        manager->Connect(GameUtil::FormatNumberText(entry->HostNumber), entry->Port);
        manager->Send(201, 102, GameFlowController::BuildRoomLogon(kind), true);
        return true;
    });
}

namespace
{
// Hands the entry button of each of the lobby's game list items, in the list's order, to `visit`
// until it answers true; true when it did.
bool VisitGameListButtons(const std::function<bool(RoomEntryButton&)>& visit)
{
    // Items without an entry button are passed over. A list that is not on screen answers false,
    // just like one without a match, so a step built on this simply asks again the next frame.
    rt::Ref<OlvexEngine::GameObject> list = NamedObject(ContentNames::kGameListObject);
    rt::Ref<OlvexEngine::Transform> items = list ? list->get_transform() : nullptr;
    for (int32_t i = 0; items && i < items->get_childCount(); ++i)
        if (rt::Ref<RoomEntryButton> button = items->GetChild(i)->get_gameObject()->GetComponent<RoomEntryButton>())
            if (visit(*button))
                return true;
    return false;
}
} // namespace

void ThenEnterMatchRoom(ClientRun& run, uint16_t gameKind)
{
    namespace C = ContentNames;
    constexpr const char* kMatchItem = "MatchGameItem";
    run.Then("the game list's match item", [gameKind](ClientRun&) {
        // The item that opens the match page, not the one that opens the third page.
        return VisitGameListButtons([gameKind](RoomEntryButton& button) {
            if (!button.Room || button.Room->KindId != gameKind || button.EntryMode == RoomEntryButton::kOrdinaryMode ||
                !button.Room->OpensMatchPage || button.Room->OpensPageThree)
                return false;
            // Later steps find objects by name, and the item's own name does not tell it from its
            // neighbours. The new one gives the tap below something to look for.
            button.get_gameObject()->set_name(S(kMatchItem));
            return true;
        });
    });
    run.ThenTap(kMatchItem);
    run.ThenWaitForObject(C::kRoomModeButtons[0], 5.0);
    run.ThenTap(C::kRoomModeButtons[0]);
    run.ThenWaitForObject(C::kServerListButton, 5.0);
    run.ThenTap(C::kServerListButton);
    run.ThenWaitForObject(C::InstanceName("ServerItem"), 5.0);
    run.ThenTap(C::InstanceName("ServerItem"));
}

// An ordinary room is entered by sending the logon directly, a match room through the lobby's
// pages. ThenTapIntoGame differs in the ordinary case, where it opens the game list and taps the
// item.
void ThenEnterRoomOf(ClientRun& run, int32_t kind, bool matchRoom)
{
    if (!matchRoom)
    {
        ThenEnterRoom(run, kind);
        return;
    }
    ThenOpenGameList(run);
    ThenEnterMatchRoom(run, uint16_t(kind));
}

void ThenTapIntoGame(ClientRun& run, int32_t kind, bool matchRoom)
{
    ThenOpenGameList(run);
    if (matchRoom)
        ThenEnterMatchRoom(run, uint16_t(kind));
    else
        run.ThenTap(GameItemName(kind));
}

void ThenLeaveTable(ClientRun& run, std::function<void()> forget)
{
    // `forget` runs before the level changes, so the caller can drop what it holds of the table
    // while the table still exists. It must not be empty, because calling an empty function
    // throws.
    run.Then("leave the table", [forget = std::move(forget)](ClientRun&) {
        forget();
        Engine().LoadLevel(ContentNames::kLoadingScene);
        return true;
    });
}

std::vector<std::string> ResultRowTexts(int32_t chair)
{
    std::vector<std::string> texts;
    rt::Ref<OlvexEngine::GameObject> panel = NamedObject(TableController::kResultPanelName);
    rt::Ref<OlvexEngine::Transform> row =
        panel ? panel->get_transform()->Find(S(ContentNames::kResultRowPrefix + std::to_string(chair))) : nullptr;
    // Each column adds one entry whether or not its label is found, so the position in the result
    // is the column's position even when the panel, the row or a label is missing.
    for (const char* column : ContentNames::kResultRowLabels)
    {
        rt::Ref<OlvexEngine::Transform> t = row ? row->Find(S(column)) : nullptr;
        rt::Ref<UILabel> label = t ? t->get_gameObject()->GetComponent<UILabel>() : nullptr;
        rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
        texts.push_back(text ? rt::StringToUtf8(text.get()) : "<none>");
    }
    return texts;
}

std::vector<std::vector<std::string>> SettlementRowTexts()
{
    std::vector<std::vector<std::string>> rows;
    rt::Ref<OlvexEngine::GameObject> list = NamedObject(TableController::kResultListName);
    rt::Ref<SettlementListPopup> popup = list ? list->GetComponent<SettlementListPopup>() : nullptr;
    if (!popup)
        return rows;
    for (int32_t i = 0; i < popup->rows->get_Count(); ++i)
    {
        // The reference into `rows` stays good for the inner loop, since the next row is added
        // only after it ends.
        std::vector<std::string>& texts = rows.emplace_back();
        rt::Ref<rt::Array<rt::Ref<UILabel>>> labels = popup->rows->get_Item(i)->GetComponentsInChildren<UILabel>();
        for (int32_t j = 0; j < labels->Length(); ++j)
        {
            rt::Ref<rt::String> text = (*labels)[j]->GetText();
            texts.push_back(text ? rt::StringToUtf8(text.get()) : "<none>");
        }
    }
    return rows;
}

rt::Ref<TableController> TableOf(char letter)
{
    // Any letter other than A, B or C means D. The answer is null while that table is not there,
    // so the caller has to test it.
    switch (letter)
    {
    case 'A': return TableControllerA::get_Instance();
    case 'B': return TableControllerB::get_Instance();
    case 'C': return TableControllerC::get_Instance();
    default: return TableControllerD::get_Instance();
    }
}

bool AskForTheRound(ClientRun& run, TableController& table)
{
    // A life in a child has no server to ask; its table comes only once the room has seated it.
    if (run.Server() != nullptr && run.RoomConnection() == 0)
        return false;
    // Reached only once the room logon was heard, so the request and the ready message go out
    // together or not at all. It needs the own user in place, whose password goes in as a digest.
    rt::Ref<GameFrameInfoRequest> info = rt::New<GameFrameInfoRequest>();
    info->DeviceId = DeviceInfo::GetDeviceId();
    info->Digest = GameUtil::Md5Hex(GameData::get_Instance()->get_SelfUser()->Password);
    NetManager::get_Instance()->Send(401, 1, info->Serialize(), true);
    table.SendReady();
    return true;
}

// Skips the logon and the room: it connects, makes the own player by hand as user 1000 on chair 0,
// and loads the table scene directly. The room's own messages are not waited for.
void ThenSitAtTable(ClientRun& run, const char* scene, int32_t gameKind, uint8_t status)
{
    run.ThenWaitForObject(ContentNames::kLoginButton, 10.0);
    run.Then("connect", [](ClientRun&) {
        NetManager::get_Instance()->ConnectDefault();
        return true;
    });
    run.Then("connected", [](ClientRun&) { return NetManager::get_Instance()->IsConnected(); }, 5.0);
    run.Then("the game data", [](ClientRun&) {
        if (!GameData::get_Instance())
            NetManager::get_Instance()->get_gameObject()->AddComponent(OlvexEngine::TypeOf<GameData>());
        return true;
    });
    run.Then("seat the own player and load the table", [scene, gameKind, status](ClientRun&) {
        rt::Ref<GameData> data = GameData::get_Instance();
        if (!data || !data->SelfUser)
            return false;
        if (!data->RoomUsers)
            data->RoomUsers = rt::New<RoomUserList>();
        // The player, the own chair and the game kind are set before the level is loaded, so they
        // are in place when the table's scene starts.
        rt::Ref<GamePlayer> own = rt::New<GamePlayer>();
        own->UserId = 1000;
        own->ChairId = 0;
        own->Status = status;
        data->RoomUsers->Add(own);
        data->RoomUsers->OwnChair = 0;
        data->Players->Add(own);
        GameGlobals::GameKind = gameKind;
        Engine().LoadLevel(scene);
        return true;
    });
}

void ThenAtTableAndReady(ClientRun& run, const char* scene, std::function<TableController*()> instance,
                         std::function<void(TableController*)> keep)
{
    run.Then("the table scene", [scene, instance, keep](ClientRun&) {
        // The scene's name alone is not enough: the step also waits for the controller and for the
        // first column object, so that `keep` gets a table that has been laid out. The pointer is
        // good for as long as the scene stays loaded.
        TableController* table = instance();
        if (Engine().LoadedLevelName() != scene || table == nullptr ||
            !NamedObject(TableController::kColumnPrefix + std::string("1")))
            return false;
        keep(table);
        return true;
    }, 20.0);
    run.Then("ask for the frame info and get ready", [instance](ClientRun& r) { return AskForTheRound(r, *instance()); });
}

// Logs on by calls into the game, without touching the login form; ThenLogInToLobby does it by
// finger and keyboard. `afterLogon` runs once the user's data has arrived and before the lobby
// scene is waited for.
void ThenLogOnToLobby(ClientRun& run, std::function<void()> afterLogon)
{
    namespace C = ContentNames;
    run.ThenWaitForObject(C::kLoginButton, 10.0);
    AddAccountLogon(run, "any");
    run.Then("logged on", [afterLogon](ClientRun&) {
        rt::Ref<GameData> data = GameData::get_Instance();
        rt::Ref<SelfUserInfo> self = data ? data->get_SelfUser() : nullptr;
        if (!self || self->UserId == 0 || !self->SessionText || !self->SignInState)
            return false;
        // The login panel keeps the typed password on the own user once the logon succeeds: the
        // personal-data and room requests carry its digest.
        self->Password = S("any");
        if (afterLogon)
            afterLogon();
        return true;
    }, 5.0);
    // The login panel answers the logon with the loading scene, which carries the player on to the
    // lobby.
    run.Then("the lobby scene", [](ClientRun&) { return Engine().LoadedLevelName() == C::kLobbyScene; }, 15.0);
}

void ThenStartupDone(ClientRun& run)
{
    run.ThenWaitForObject(ContentNames::kLoginButton, 10.0);
    run.Then("the start-up is done", [](ClientRun&) {
        // Done: every step, and the bar full and gone.
        rt::Ref<StartupCheckScreen> startup = StartupCheckScreen::get_Instance();
        // A start-up screen that does not exist counts as done. One that does must have finished
        // its steps and also be switched off, since the steps may be complete while the bar still
        // shows.
        return !startup || (startup->finishedSteps >= StartupCheckScreen::kSteps &&
                            !startup->get_gameObject()->get_activeSelf());
    }, 20.0);
    ThenStartSpriteAtRest(run);
}

void ThenStartSpriteAtRest(ClientRun& run)
{
    // Steps come once a refresh of the run's clock, which runs ahead of the game's: a second and a
    // half of the game's may take many of the run's, and where frames are quick (a device that
    // draws nothing, an idle machine) more than the step's run seconds, so it has real ones too.
    run.Then("the start sprite at rest", [](ClientRun&) {
        rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::Find(rt::NewStringUtf8(kStartSpriteObjectName));
        if (!OlvexEngine::Object::op_Implicit(go.get()))
            return true;
        // A sprite object that is gone, or one without an animator, counts as at rest.
        rt::Ref<UISpriteAssetAnimator> animator = go->GetComponent<UISpriteAssetAnimator>();
        return !animator || !animator->IsPlaying();
    }, 30.0, 30.0);
}

void ThenTypeLogon(ClientRun& run, const std::string& account, const std::string& password)
{
    namespace C = ContentNames;
    // The start-up's last steps need the login panel (the version check): it goes only after them.
    ThenStartupDone(run);
    run.ThenType(C::kAccountInput, account);
    run.ThenType(C::kPasswordInput, password);
    run.ThenTap(C::kLoginButton);
}

// The player's own way in: the start-up is waited for, both fields are typed into and the button
// is tapped. The last wait covers the loading scene between the login and the lobby.
void ThenLogInToLobby(ClientRun& run, const std::string& account, const std::string& password)
{
    ThenTypeLogon(run, account, password);
    run.Then("the lobby scene", [](ClientRun&) { return Engine().LoadedLevelName() == ContentNames::kLobbyScene; },
             20.0);
}

std::string GameItemName(int32_t game)
{
    return "GameItem" + std::to_string(game);
}

// Closes the sign-in panel if it comes up within three seconds, opens the games page and gives the
// ordinary items names that later taps can find. When `wanted` answers false, each of these steps
// passes straight through.
void ThenOpenGameList(ClientRun& run, std::function<bool()> wanted)
{
    namespace C = ContentNames;
    run.ThenTapWhenShown(C::InstanceName("SignIn"), C::kSignInCloseButton, 3.0, wanted);
    run.ThenTapIf(C::kEnterGamesButton, wanted);
    run.Then("the game list's items", [wanted](ClientRun&) {
        if (wanted && !wanted())
            return true;
        rt::Ref<OlvexEngine::GameObject> list = NamedObject(C::kGameListObject);
        if (!list || list->get_transform()->get_childCount() == 0)
            return false;
        // The featured section's second item of a game keeps its name: it opens the match page.
        VisitGameListButtons([](RoomEntryButton& button) {
            // An ordinary item of kind 333 becomes "GameItem333", the name ThenTapIntoGame taps.
            // The visitor answers false for each item, so the walk goes on through the whole list.
            if (button.Room && button.EntryMode == RoomEntryButton::kOrdinaryMode)
                button.get_gameObject()->set_name(S(GameItemName(button.Room->KindId)));
            return false;
        });
        return true;
    }, 5.0);
}

namespace
{
// ---- The layout check ----

// A rectangle on the screen in points, from its lower left corner.
struct ScreenBox
{
    // Here y grows upwards, as in the camera's pixels. The points given to the touch injector
    // count downwards from the top, so the two must not be mixed.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float Width() const { return x1 - x0; }
    float Height() const { return y1 - y0; }
};

// What the check knows of one visible widget.
struct SeenWidget
{
    // `box` is what the widget draws and is held against the screen's edges; `touch` is what a
    // finger can hit and is held against the least size and the other targets. The two may differ.
    rt::Ref<OlvexEngine::GameObject> go;
    std::string path;
    ScreenBox box;
    int panel = -1;          // index of its panel's root in the walk's list
    ScreenBox touch;         // its collider on screen
    bool textField = false;
    bool handCard = false;
    int32_t depth = 0;       // the UI camera takes the highest of what lies under a finger
};

// A visible widget whose object stops taps without taking them itself (a popup's frame or backdrop).
struct TapStopper
{
    int panel = -1;
    ScreenBox touch;
    int32_t depth = 0;
};

// How far an edge may stray before it counts: half a pixel of the screen.
float Slack()
{
    // In points, so it shrinks as the scale grows: 0.5 at scale 1 and 0.25 at scale 2.
    return 0.5f / Screen::Main().Scale();
}

std::string PathBelowRoot(const rt::Ref<OlvexEngine::Transform>& of, const rt::Ref<OlvexEngine::Transform>& root)
{
    std::string path;
    // Climbs from the object and puts each name in front, which gives "Panel/Button" without the
    // root's own name. If the root is not above the object, the path goes up to the topmost one.
    for (rt::Ref<OlvexEngine::Transform> t = of; t && t.get() != root.get(); t = t->get_parent())
        path = rt::StringToUtf8(t->get_gameObject()->get_name().get()) + (path.empty() ? "" : "/" + path);
    return path;
}

std::string Figure(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(value));
    return text;
}

std::string Corners(const ScreenBox& box)
{
    return Figure(box.x0) + "," + Figure(box.y0) + " to " + Figure(box.x1) + "," + Figure(box.y1);
}

// The screen box of world points, in points.
template <class Each>
ScreenBox ProjectedBox(OlvexEngine::Camera& camera, int count, Each&& worldPoint)
{
    const float scale = Screen::Main().Scale();
    // Starts inside out, so the first point sets all four edges. Taking the least and the greatest
    // makes the order of the points unimportant and gives the enclosing upright box for a turned
    // widget.
    ScreenBox box{1e9f, 1e9f, -1e9f, -1e9f};
    for (int i = 0; i < count; ++i)
    {
        const OlvexEngine::Vector3 pixel = camera.WorldToScreenPoint(worldPoint(i));
        box.x0 = std::min(box.x0, pixel.x / scale);
        box.y0 = std::min(box.y0, pixel.y / scale);
        box.x1 = std::max(box.x1, pixel.x / scale);
        box.y1 = std::max(box.y1, pixel.y / scale);
    }
    return box;
}

// The enabled box collider of the object on screen; false without one.
bool TouchBox(OlvexEngine::Camera& camera, const rt::Ref<OlvexEngine::GameObject>& go, ScreenBox* out)
{
    auto* native = static_cast<::GameObject*>(go->GetCachedPtr());
    auto* box = native != nullptr ? static_cast<::BoxCollider*>(native->FindComponentDerivedFrom(kClassID_BoxCollider))
                                  : nullptr;
    // A disabled collider is treated like a missing one: the object is then neither a tap target
    // nor a stopper.
    if (box == nullptr || !box->GetEnabled())
        return false;
    const Vector3f c = box->GetCenter(), h = box->GetSize() * 0.5f;
    rt::Ref<OlvexEngine::Transform> t = go->get_transform();
    *out = ProjectedBox(camera, 4, [&](int i) {
        // Bit 0 of i picks the side in x and bit 1 the side in y, so 0 to 3 give the corners
        // (-,-), (+,-), (-,+) and (+,+). The depth stays at the box's middle.
        return t->TransformPoint(c.x + (i & 1 ? h.x : -h.x), c.y + (i & 2 ? h.y : -h.y), c.z);
    });
    return true;
}

// Whether an enabled behaviour of the object takes a finger: the UI camera sends these.
bool TakesTaps(const rt::Ref<OlvexEngine::GameObject>& go)
{
    auto* native = static_cast<::GameObject*>(go->GetCachedPtr());
    if (native == nullptr)
        return false;
    static const char* const kMessages[] = {"OnClick", "OnPress", "OnSelect", "OnDoubleClick", "OnDragStart", "OnDrag"};
    for (int i = 0; i < native->GetComponentCount(); ++i)
    {
        if (native->GetComponentClassIDAtIndex(i) != kClassID_ScriptBehaviour)
            continue;
        auto* behaviour = static_cast<::ScriptBehaviour*>(native->GetComponentAtIndex(i));
        // A disabled behaviour does not make the object a tap target, even if it has one of the
        // handlers. An object whose behaviours are all passed over counts as a stopper in
        // LayoutFaults.
        if (!behaviour->GetEnabled())
            continue;
        for (const char* message : kMessages)
            if (!behaviour->FindMethod(message).IsNull())
                return true;
    }
    return false;
}

bool Overlap(const ScreenBox& a, const ScreenBox& b, ScreenBox* common)
{
    *common = ScreenBox{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    // For boxes that lie apart the common width or height comes out negative and fails the test.
    // Boxes that merely touch, or share less than the slack, do not count either. `common` is
    // filled in whatever the answer.
    return common->Width() > Slack() && common->Height() > Slack();
}

bool Holds(const ScreenBox& outer, const ScreenBox& inner)
{
    const float e = Slack();
    return inner.x0 >= outer.x0 - e && inner.y0 >= outer.y0 - e && inner.x1 <= outer.x1 + e && inner.y1 <= outer.y1 + e;
}

bool IsAncestor(const rt::Ref<OlvexEngine::GameObject>& above, const rt::Ref<OlvexEngine::GameObject>& below)
{
    // Starts at the parent, so an object is not its own ancestor.
    for (rt::Ref<OlvexEngine::Transform> t = below->get_transform()->get_parent(); t; t = t->get_parent())
        if (t.get() == above->get_transform().get())
            return true;
    return false;
}

// The object that stands for the panel the object belongs to: the UI root's child above it, or the
// child of a panel manager's container or of a table's overlay.
rt::Ref<OlvexEngine::GameObject> PanelRootOf(const rt::Ref<OlvexEngine::Transform>& of,
                                             const rt::Ref<OlvexEngine::Transform>& root)
{
    static const std::string containers[] = {ContentNames::InstanceName(ContentNames::kPanelContainerName),
                                             ContentNames::InstanceName(ContentNames::kPopupContainerName),
                                             TablePrefabNames::kOverlay};
    rt::Ref<OlvexEngine::Transform> child = of;
    rt::Ref<OlvexEngine::Transform> below; // the child of `child` on the way up
    // Stops when `child` is directly below the root, with `below` one level further down. A button
    // in root/Shop belongs to Shop; one in root/container/Shop first stops at the container, and
    // the step down to `below` gives Shop again. Without that step, all panels of one container
    // would count as a single panel.
    while (child && child->get_parent() && child->get_parent().get() != root.get())
    {
        below = child;
        child = child->get_parent();
    }
    const std::string name = child ? rt::StringToUtf8(child->get_gameObject()->get_name().get()) : std::string();
    if (below && std::find(std::begin(containers), std::end(containers), name) != std::end(containers))
        child = below;
    return child ? child->get_gameObject() : nullptr;
}

// The label's own faults: its printed text beyond its rectangle (in its own units), or cut short.
void CheckLabel(UILabel& label, const std::string& path, std::vector<std::string>& faults)
{
    rt::Ref<rt::String> text = label.GetText();
    rt::Ref<rt::String> printed = label.GetPrintedText();
    const OlvexEngine::Vector2 size = label.GetMeasuredSize();
    const std::string shown = text ? rt::StringToUtf8(text.get()) : std::string();
    const float w = float(label.GetWidth()), h = float(label.GetHeight());
    // Half a unit is allowed for rounding: in a label 100 wide, a text measuring 100.4 passes and
    // one of 100.6 is a fault.
    if (size.x > w + 0.5f || size.y > h + 0.5f)
        faults.push_back("the label " + path + " prints \"" + shown + "\" in " + Figure(size.x) + " x " +
                         Figure(size.y) + ", beyond its " + Figure(w) + " x " + Figure(h));
    // The printed text keeps every character of the text but the spaces it breaks lines at.
    auto letters = [](const rt::Ref<rt::String>& of) {
        // Characters up to and including the space are left out, so line breaks put in or spaces
        // taken away do not matter: "Sign in" counts 6 on one line or on two. A text cut to "Sig"
        // counts 3 and is a fault.
        int count = 0;
        for (int32_t i = 0; of && i < of->Length(); ++i)
            count += of->Chars()[i] > u' ' ? 1 : 0;
        return count;
    };
    if (letters(printed) < letters(text))
        faults.push_back("the label " + path + " cuts \"" + shown + "\" to \"" +
                         (printed ? rt::StringToUtf8(printed.get()) : std::string()) + "\"");
}
} // namespace

bool InOtherLanguage(const std::string& text, bool chinese, const std::vector<std::string>& names)
{
    std::vector<std::u16string> known;
    for (const std::string& name : names)
        if (!name.empty())
            known.push_back(rt::Utf8ToUtf16(name));
    // Longer names go first, or a short one would break them up: with "Ann" and "Ann Lee", taking
    // out "Ann" first would leave "Lee" behind to be reported.
    std::sort(known.begin(), known.end(), [](const std::u16string& a, const std::u16string& b) { return a.size() > b.size(); });
    auto latin = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    std::u16string rest = rt::Utf8ToUtf16(text);
    for (const std::u16string& name : known)
        for (size_t at = rest.find(name); at != std::u16string::npos; at = rest.find(name, at + 1))
        {
            // A name is a whole word: "Bot" does not excuse "Bots".
            const size_t end = at + name.size();
            if ((at > 0 && latin(name.front()) && latin(rest[at - 1])) ||
                (end < rest.size() && latin(name.back()) && latin(rest[end])))
                continue;
            // The space keeps what stood on either side apart. Otherwise two single Latin letters
            // around a removed Chinese name would join into a run of two and count as a word.
            rest.replace(at, name.size(), u" ");
        }
    int letters = 0;
    for (char16_t c : rest)
    {
        // Counts the Latin letters in a row and starts again at any other character. In Chinese a
        // run of two is a fault, so "OK" is reported while a lone "A" or "x2" passes. In English a
        // single Chinese character, or Chinese or full-width punctuation, is enough.
        letters = latin(c) ? letters + 1 : 0;
        if (chinese ? letters >= 2
                    : (c >= 0x3000 && c <= 0x303F) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF))
            return true;
    }
    return false;
}

std::vector<std::string> LanguageFaults(bool chinese, const std::vector<std::string>& names)
{
    std::vector<std::string> faults;
    rt::Ref<OlvexEngine::GameObject> rootObject = NamedObject(ContentNames::kUIRoot);
    // No root is itself a fault: an empty answer would read as a screen that was checked and found
    // right.
    if (!rootObject)
        return {"no UI root to check"};
    rt::Ref<rt::Array<rt::Ref<UILabel>>> labels = rootObject->GetComponentsInChildren<UILabel>();
    for (int32_t i = 0; i < labels->Length(); ++i)
    {
        UILabel& label = *(*labels)[i];
        rt::Ref<rt::String> text = label.GetText();
        // Labels that show nothing are passed over: disabled or invisible ones, empty ones and
        // those without a font.
        if (!label.get_enabled() || !label.IsVisible() || !text || text->Length() == 0 || !label.HasFont())
            continue;
        const std::string utf8 = rt::StringToUtf8(text.get());
        if (InOtherLanguage(utf8, chinese, names))
            faults.push_back(PathBelowRoot(label.get_gameObject()->get_transform(), rootObject->get_transform()) +
                             " reads \"" + utf8 + "\"");
    }
    return faults;
}

std::vector<std::string> WorldNames(const olvex::gameserver::ScriptConfig& config)
{
    // These names come from the server's configuration and not from the text table, so they read
    // the same in both languages and have to be excused in either.
    std::vector<std::string> names;
    for (const auto& user : config.users)
        names.push_back(user.nickname);
    for (const auto& kind : config.kinds)
        names.push_back(kind.name);
    for (uint16_t chair = 0; chair < 8; ++chair)
        names.push_back(olvex::gameserver::BotName(chair));
    for (const auto& room : config.rooms)
    {
        names.push_back(room.name);
        for (const auto& other : room.others)
            names.push_back(other.name);
    }
    return names;
}

std::string TableText(const std::string& key, const std::string& language)
{
    // A key the table does not have comes back unchanged. A language other than the first gives
    // the English text.
    for (const TextTable::Row& row : TextTable::kRows)
        if (key == row.key)
            return language == TextTable::kLanguages[0] ? row.chinese : row.english;
    return key;
}

namespace
{
// Localize is a plain function pointer and can carry no state, so CoinsText leaves the language
// here for CoinsUnit to read during the call.
std::string s_CoinsLanguage;
rt::Ref<rt::String> CoinsUnit(rt::Ref<rt::String> key)
{
    return rt::NewStringUtf8(TableText(rt::StringToUtf8(key.get()), s_CoinsLanguage));
}
} // namespace

std::string CoinsText(int64_t coins, const std::string& language)
{
    // The game's own formatter makes the text, so an expected value follows the same rules as the
    // screen. Its lookup hook is swapped for the one call and then put back, which leaves the
    // client's chosen language alone.
    rt::Ref<rt::String> (*const before)(rt::Ref<rt::String>) = GameUtil::Localize;
    s_CoinsLanguage = language;
    GameUtil::Localize = &CoinsUnit;
    const std::string text = rt::StringToUtf8(GameUtil::MoneyText(coins).get());
    GameUtil::Localize = before;
    return text;
}

// Works in two passes. The first walks the visible widgets, reports labels and widgets off the
// screen, and gathers tap targets and stoppers; the second checks the targets' sizes and compares
// them in pairs. An empty answer means no fault was found.
std::vector<std::string> LayoutFaults()
{
    std::vector<std::string> faults;
    rt::Ref<OlvexEngine::GameObject> rootObject = NamedObject(ContentNames::kUIRoot);
    rt::Ref<OlvexEngine::GameObject> eye = NamedObject(ContentNames::kUICamera);
    rt::Ref<OlvexEngine::Camera> camera = eye ? eye->GetComponent<OlvexEngine::Camera>() : nullptr;
    if (!rootObject || !camera)
    {
        faults.push_back("no UI root with its camera to check");
        return faults;
    }
    const rt::Ref<OlvexEngine::Transform> root = rootObject->get_transform();
    const Size screen = Screen::Main().Bounds().size;
    const ScreenBox screenBox{0, 0, screen.width, screen.height};

    std::vector<SeenWidget> seen;
    std::vector<TapStopper> stoppers;
    std::vector<rt::Ref<OlvexEngine::GameObject>> panels;
    std::vector<const OlvexEngine::GameObject*> targets; // objects already taken
    rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> widgets = rootObject->GetComponentsInChildren<UIWidgetBase>();
    for (int32_t i = 0; i < widgets->Length(); ++i)
    {
        UIWidgetBase& widget = *(*widgets)[i];
        if (!widget.get_enabled() || !widget.IsVisible())
            continue;
        SeenWidget w;
        w.go = widget.get_gameObject();
        w.path = PathBelowRoot(w.go->get_transform(), root);
        if (auto* label = rt::As<UILabel>(&widget))
        {
            // A label without text or font draws nothing, so it is left out of the tap checks too,
            // along with the test against the screen's edges.
            rt::Ref<rt::String> text = label->GetText();
            if (!text || text->Length() == 0 || !label->HasFont())
                continue;
            CheckLabel(*label, w.path, faults);
        }
        rt::Ref<UIAnchoredRect::Points> corners = widget.GetWorldCornerPoints();
        w.box = ProjectedBox(*camera, 4, [&](int k) { return (*corners)[k]; });
        if (!Holds(screenBox, w.box))
            faults.push_back(w.path + " lies partly off the " + Figure(screen.width) + " x " + Figure(screen.height) +
                             " screen: " + Corners(w.box) + " points");
        // One tap target or stopper per object: the first visible widget on it.
        if (std::find(targets.begin(), targets.end(), w.go.get()) != targets.end() || !TouchBox(*camera, w.go, &w.touch))
            continue;
        // Reached only by objects with an enabled collider that were not taken before. The first
        // visible widget on an object therefore supplies its depth and path, and an object with
        // two widgets is not reported as overlapping itself.
        targets.push_back(w.go.get());
        rt::Ref<OlvexEngine::GameObject> panel = PanelRootOf(w.go->get_transform(), root);
        auto at = std::find_if(panels.begin(), panels.end(), [&](const auto& p) { return p.get() == panel.get(); });
        // Taken before the push below: when the panel is new, the distance to the end equals the
        // list's size, which is the index the push then gives it. After the push the iterator
        // might no longer be valid.
        w.panel = int(at - panels.begin());
        if (at == panels.end())
            panels.push_back(panel);
        w.depth = widget.GetRaycastDepth();
        if (!TakesTaps(w.go))
        {
            stoppers.push_back(TapStopper{w.panel, w.touch, w.depth});
            continue;
        }
        w.textField = static_cast<bool>(w.go->GetComponent<UIInput>());
        // Looks at the object itself and then upwards, since the collider may sit on a part of the
        // card. Cards of a hand are exempt from both the size and the overlap check.
        for (rt::Ref<OlvexEngine::Transform> t = w.go->get_transform(); t && !w.handCard; t = t->get_parent())
            w.handCard = t->get_gameObject()->GetComponent<HandCardView>() || t->get_gameObject()->GetComponent<HandCard>();
        seen.push_back(w);
    }

    constexpr float kFingerPoints = 44.0f;
    // The hundredth allows for rounding in the projection: 43.995 points pass and 43.9 do not.
    // Text fields are exempt from the size here, but not from the overlap check that follows.
    for (const SeenWidget& w : seen)
        if (!w.textField && !w.handCard &&
            (w.touch.Width() < kFingerPoints - 0.01f || w.touch.Height() < kFingerPoints - 0.01f))
            faults.push_back(w.path + " takes taps on " + Figure(w.touch.Width()) + " x " + Figure(w.touch.Height()) +
                             " points, less than 44 x 44");
    for (size_t i = 0; i < seen.size(); ++i)
        for (size_t j = i + 1; j < seen.size(); ++j)
        {
            // Each pair is compared once, as j starts after i. A target inside another one in the
            // hierarchy is not a fault.
            const SeenWidget& a = seen[i];
            const SeenWidget& b = seen[j];
            ScreenBox common;
            if (a.handCard || b.handCard || !Overlap(a.touch, b.touch, &common) || IsAncestor(a.go, b.go) ||
                IsAncestor(b.go, a.go))
                continue;
            // Where a panel's frame stops the taps above the other panel's target, that one is covered.
            if (a.panel != b.panel && std::any_of(stoppers.begin(), stoppers.end(), [&](const TapStopper& stop) {
                    // With a popup's button at depth 25, its frame at 20 and a lobby button below
                    // at 5, the frame takes the taps meant for the lobby button, so the pair is
                    // fine. The frame has to cover the whole common area; if part of it sticks
                    // out, both can be hit there and the overlap is reported.
                    return ((stop.panel == a.panel && stop.depth > b.depth) ||
                            (stop.panel == b.panel && stop.depth > a.depth)) &&
                           Holds(stop.touch, common);
                }))
                continue;
            faults.push_back(a.path + " and " + b.path + " overlap: both take taps on " + Corners(common) + " points");
        }
    return faults;
}

// Finds an object by name and also asks the engine's own test of whether it still counts as
// existing, so callers can take an answer that is not null as usable.
rt::Ref<OlvexEngine::GameObject> NamedObject(const std::string& name)
{
    rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::Find(S(name));
    return OlvexEngine::Object::op_Implicit(go.get()) ? go : nullptr;
}

int CountLiveObjects(rt::Ref<rt::Type> type)
{
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(type);
    return all ? all->Length() : 0;
}

// The two fallbacks differ on purpose for a failing test: "(no box)" says the box is not up,
// "(none)" says it is up but has no text label to read.
std::string BoxText(const char* boxName)
{
    rt::Ref<OlvexEngine::GameObject> box = NamedObject(ContentNames::InstanceName(boxName));
    if (!box)
        return "(no box)";
    rt::Ref<OlvexEngine::Transform> child = box->get_transform()->Find(S(ContentNames::kBoxText));
    rt::Ref<UILabel> label = child ? child->get_gameObject()->GetComponent<UILabel>() : nullptr;
    rt::Ref<rt::String> text = label ? label->GetText() : nullptr;
    return text ? rt::StringToUtf8(text.get()) : "(none)";
}

std::string LabelText(const std::string& objectName)
{
    rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::Find(S(objectName));
    if (!go)
        return std::string();
    rt::Ref<UILabel> label = go->GetComponent<UILabel>();
    // An object without a label may be an input field, whose text is shown by a label of its own.
    // A missing object, label or text all read as empty, so waiting for an empty text also passes
    // when the object is not there.
    if (!label)
        if (rt::Ref<UIInput> field = go->GetComponent<UIInput>())
            label = field->label;
    if (!label)
        return std::string();
    rt::Ref<rt::String> text = label->GetText();
    return text ? rt::StringToUtf8(text.get()) : std::string();
}

void AddAccountLogon(ClientRun& run, const std::string& password)
{
    run.Then("the game's state holders", [](ClientRun&) {
        rt::Ref<OlvexEngine::GameObject> services = OlvexEngine::GameObject::Find(S(ContentNames::kServicesObject));
        if (!services)
            return false;
        // The holders are added only where they are missing, so a client that has made its own
        // keeps them. The own user is waited for in the next step, as it need not exist in the
        // frame the holder is added.
        if (!GameData::get_Instance())
            services->AddComponent(OlvexEngine::TypeOf<GameData>());
        if (!GameFlowController::get_Instance())
            services->AddComponent(OlvexEngine::TypeOf<GameFlowController>());
        return true;
    });
    run.Then("the own user", [](ClientRun&) { return GameData::get_Instance() && GameData::get_Instance()->SelfUser; });
    run.Then("log on", [password](ClientRun&) {
        // The login panel keeps the typed password: the room logon carries its digest.
        GameData::get_Instance()->SelfUser->Password = S(password);
        NetManager::get_Instance()->ConnectDefault();
        NetProtocol::SendAccountLogon(S("player"), GameUtil::Md5Hex(S(password)));
        return true;
    });
}
// Answers with the path of whatever the ray meets first, which may be another object lying on top,
// so a test can tell from it what covers a button.
std::string ObjectUnder(const std::string& objectName)
{
    rt::Ref<OlvexEngine::GameObject> target = NamedObject(objectName);
    rt::Ref<OlvexEngine::GameObject> eye = NamedObject(ContentNames::kUICamera);
    rt::Ref<OlvexEngine::GameObject> root = NamedObject(ContentNames::kUIRoot);
    rt::Ref<OlvexEngine::Camera> camera = eye ? eye->GetComponent<OlvexEngine::Camera>() : nullptr;
    if (!target || !camera || !root)
        return "(no object)";
    // The point a finger on the object goes down at, as the event system casts its ray there.
    if (!UICamera::RaycastAt(camera->WorldToScreenPoint(target->get_transform()->get_position())) ||
        !UICamera::rayHitObject)
        return "(nothing)";
    return PathBelowRoot(UICamera::rayHitObject->get_transform(), root->get_transform());
}
} // namespace playthrough
