#pragma once
// The play-through kit: the real client run headless in this process (the shell's process entry,
// EGL surfaceless on Mesa, a display link on the test's clock) over a data folder the data writer
// program writes, pointed at the loopback game server and its web side started here on free ports
// (the client trusts the web side's authority). A run is a
// script of steps: each runs between frames, once per display refresh, until it answers done
// (or its time, in the run's virtual seconds, is up: the run records the step as failed and
// goes on). Steps find scene objects by name, tap them through the shell's touch injector at the
// point their UI camera projects them to, wait for an object or a label's text, and read the last
// presented frame back.
//
// The engine starts once per process, so a program makes one run (RunOnce) and its tests check
// what the steps recorded.
// Threads: main thread; steps run on it between frames.

#include "Game/Content/TextTable.h"
#include "Platform/Ravlet/String.h"
#include "Platform/UIKit/Screen.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class TableController;
class Window;
namespace OlvexEngine
{
class GameObject;
}
class TouchInjector;
namespace OlvexEngine
{
class GameObject;
}
namespace rt
{
class Type;
}
namespace testing
{
class Environment;
}
namespace olvex::gameserver
{
class GameScript;
class LoopbackGameServer;
class LoopbackWebSide;
struct ScriptConfig;
} // namespace olvex::gameserver

namespace playthrough
{
class ClientRun;
using Step = std::function<bool(ClientRun&)>;

// The virtual screens a run may show (OLVEX_SCREEN's form). The landscape phone screen the game is
// laid out for, at the device's 1136 x 640 pixels: captures compared with references are taken
// there, since a label's glyphs then stand on whole pixels (at one pixel a point they are drawn at
// half the size the font's atlas holds them, and their edges move with where the atlas placed
// them, which the order texts come in decides). The same screen at one pixel a point, the same
// layout in UI units with a quarter of the pixels to draw, for runs that compare no capture. The
// narrower landscape screen that must fit too, at the device's pixels and at one pixel a point. The
// portrait screen, a run's default.
inline constexpr const char* kLandscapeScreen = "568x320@2";
inline constexpr const char* kLandscapeScreenAtOnePixel = "568x320@1";
inline constexpr const char* kNarrowLandscapeScreen = "480x320@2";
inline constexpr const char* kNarrowLandscapeScreenAtOnePixel = "480x320@1";
inline constexpr const char* kPortraitScreen = "160x240@2";

class ClientRun
{
public:
    ClientRun();
    ~ClientRun();

    // Adds a step; `seconds` is the virtual time it may take before the run calls it failed. A step
    // that waits on the game's own clock where it follows the real one (the default) is also given
    // `realSeconds` of real time: quick frames can spend the run's seconds before the game's pass.
    void Then(const std::string& what, Step step, double seconds = 5.0, double realSeconds = 0.0);
    // A finger down at the object's projected point, and up again a frame later.
    void ThenTap(const std::string& objectName);
    // A finger down at the object's projected point, moved over `moves` frames to the target
    // object's projected point shifted by `offset` (window points), and up there a frame later.
    // The finger may start `from` (window points) away from the object's point.
    void ThenDrag(const std::string& objectName, const std::string& targetName, Point offset, int moves = 8,
                  Point from = {});
    // The desktop window's key of that name (SDL's, e.g. "Escape") pressed, through the shell's key
    // handling as the window delivers it, and let go a frame later.
    void ThenPressKey(const std::string& keyName);
    // A finger on the text field, the shell's keyboard up for it, the text typed, and the field
    // showing it.
    void ThenType(const std::string& fieldName, const std::string& text);
    // The layout check of the screen as it is drawn two refreshes on (LayoutFaults; what the steps
    // before opened is drawn by then): each fault becomes a failure of the run, "layout of <where>:
    // <fault>". Called before every capture.
    void ThenCheckLayout(const std::string& where);
    // The same check inside a step (a capture step's own): answers whether it found nothing.
    bool CheckLayout(const std::string& where);
    // The language check of the screen as it is drawn now (LanguageFaults in the language the
    // client shows, with the loopback world's names and `names` aside), which every capture gets
    // (LastFrame): answers its faults (not added to the failures).
    std::vector<std::string> LanguageFaultsNow(const std::vector<std::string>& names = {}) const;
    // Waits for an active object of that name.
    void ThenWaitForObject(const std::string& objectName, double seconds = 5.0);
    // Waits until the label on the named object shows the text.
    void ThenWaitForLabel(const std::string& objectName, const std::string& text, double seconds = 5.0);
    // Puts a copy of the prefab at `path` under the UI root at local (0, y), as the lobby scene
    // places its buttons.
    void ThenPlaceUnderRoot(const std::string& path, float y);
    // A tap as ThenTap when `wanted` (asked as the finger would go down) answers true; else both
    // steps pass.
    void ThenTapIf(const std::string& objectName, std::function<bool()> wanted);
    // A finger down at the window point `where` finds as the finger would go down (false: no such
    // point yet, asked again the next frame), and up again a frame later.
    void ThenTapAt(const std::string& what, std::function<bool(ClientRun&, Point*)> where);
    // Waits up to `seconds` for an active object named `shownName`; when it comes, taps
    // `objectName` (a panel that opens only sometimes, closed by its button); else goes on. With
    // `wanted` set and answering false, all of it passes at once.
    void ThenTapWhenShown(const std::string& shownName, const std::string& objectName, double seconds,
                          std::function<bool()> wanted = {});

    // Runs the client over the data until the steps are done (then the run ends as a termination
    // request ends it: the engine's quit ends the whole process) or `limitSeconds` of virtual time
    // pass. Answers the client's exit code; -1 when the data or the server could not be made
    // (`error` says why).
    int Start(double limitSeconds, std::string* error);

    // ---- For steps ----
    double Now() const;
    Window* GetWindow() const { return m_Window; }
    // The window point of the object's position as the UI camera projects it; false when the
    // object or the camera is not there.
    bool ProjectedPoint(const std::string& objectName, Point* out) const;
    // The window point of a world position as the UI camera projects it; false without the camera.
    bool ProjectedWorldPoint(float x, float y, float z, Point* out) const;
    // The last presented frame, bottom row first (RGBA); empty before the first. This is the kit's
    // capture: the labels drawn then get the language check (LanguageFaultsNow), each fault a
    // failure of the run, "language of the capture at <step>: <fault>", told once a run.
    std::vector<uint8_t> LastFrame(int* width, int* height);
    // The frame the shell presented with the launch splash before the engine's first frame,
    // bottom row first (RGBA); empty when none was.
    const std::vector<uint8_t>& SplashFrame(int* width, int* height) const
    {
        *width = m_SplashWidth;
        *height = m_SplashHeight;
        return m_SplashFrame;
    }
    // The data folder the run reads.
    static std::string DataFolder();
    // The loopback server's plaza port.
    uint16_t PlazaPort() const { return m_PlazaPort; }
    // The loopback server and its web side, while the run lasts.
    olvex::gameserver::LoopbackGameServer* Server() const { return m_Server; }
    olvex::gameserver::LoopbackWebSide* WebSide() const { return m_Web; }
    // The player leaving the application and coming back, as the system tells the shell's
    // application object (the shell's delegate hears it as from the system); false when the
    // application is not in the state the event leaves.
    static bool ResignActive();
    static bool BecomeActive();
    // How many frames of that main and sub command the loopback server has received so far.
    int ServerReceived(uint16_t main, uint16_t sub) const;
    // Their payloads, in the order they came.
    std::vector<std::vector<uint8_t>> ServerPayloads(uint16_t main, uint16_t sub) const;
    // The connection the client sent its last room logon on (0 before).
    uint64_t RoomConnection() const;
    // Its scripted world (to send what a test asks for), null before.
    olvex::gameserver::GameScript* Script() const { return m_Script; }
    // Changes the scripted world before the server starts (its rooms, users), when set.
    std::function<void(olvex::gameserver::ScriptConfig&)> configure;

    // The virtual screen the client runs on (set before Start).
    std::string screen = kPortraitScreen;
    // The language a fresh home starts in (set before Start): our English wording, which most walks
    // read.
    std::string language = TextTable::kLanguages[1];

    // Whether the game's clock is the run's (set before Start): the game's time then moves by one
    // refresh of the run's clock a frame (times the time scale), so a round takes as many frames on
    // a loaded machine as on an idle one and none is spent waiting for the real clock; otherwise
    // (the default) the game's clock is the real one. While the engine loads (in real time, on its
    // loading thread) a frame takes at least a refresh of real time, so that the game's clock does
    // not run ahead of the load it measures.
    bool gameOnRunClock = false;
    // Whether each frame takes at least a refresh of real time, as a device that presents at its
    // display's refresh makes it (set before Start). A device that presents at once (the recording
    // Metal layer) in an optimised build otherwise spends the run's seconds, the steps' waits and
    // the run's limit, far ahead of the real clock that the game's time, the loading thread and
    // the servers keep.
    bool framesAtDisplayPace = false;
    // Whether the frames are drawn (set before Start). A run that reads no pixel may leave them
    // undrawn: the engine still makes every draw call, and the GL driver (Mesa's no-op driver)
    // rasterizes nothing; a capture asked for in such a run is a failure of the run and empty.
    bool drawn = true;

    // Where the sound system writes what it mixes; it then mixes only when a step asks it to
    // (System::mixNRT). Empty (the default): no sound output at all.
    std::string soundFile;

    // What went wrong: steps that timed out, in order, each with the note its step left last.
    std::vector<std::string> failures;
    std::string note;
    // What a life in a child process hands to the program that started it (ClientLives): its
    // steps write it, the child sends it when the run ends.
    std::string report;

private:
    friend void LiveWhenChild(const std::function<void(int, ClientRun&)>& steps, double limitSeconds);
    // The client over the data and servers the environment names, until the steps are done.
    int RunClient(double limitSeconds, std::string* error);

    struct Entry
    {
        std::string what;
        Step step;
        double seconds;
        double realSeconds;
    };
    bool OnFrame(Window& window);
    // The frame the platform presented last, unchecked (the splash's, before any label).
    std::vector<uint8_t> PresentedFrame(int* width, int* height);
    std::set<std::string> m_LanguageFaultsTold;
    std::vector<uint8_t> m_SplashFrame;
    int m_SplashWidth = 0, m_SplashHeight = 0;

    std::vector<Entry> m_Steps;
    size_t m_Next = 0;
    double m_StepStart = -1.0;
    std::chrono::steady_clock::time_point m_StepRealStart;
    Window* m_Window = nullptr;
    uint16_t m_PlazaPort = 0;
    olvex::gameserver::LoopbackGameServer* m_Server = nullptr;
    olvex::gameserver::LoopbackWebSide* m_Web = nullptr;
    Point m_DragStart{};
    olvex::gameserver::GameScript* m_Script = nullptr;
    std::unique_ptr<TouchInjector> m_Fingers;
    int m_Finger = -1;
    // RoomConnection's place in the server's frames and what they said so far (one server a run).
    mutable size_t m_FramesScanned = 0;
    mutable uint64_t m_RoomConnection = 0;
};

// What a run left: the client's exit code (-1 when it could not start, `error` says why), the
// steps that timed out and the console lines of the run (still shown as it goes).
struct RunResult
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
};
// Options of the data writer for this program's data (set before its first run or lives): data
// written with options is the program's own, never the copy the programs share.
void SetDataWriterOptions(const std::vector<std::string>& options);
// The program's one run: the first call lets `steps` add the steps and runs the client for at most
// `limitSeconds`; every call answers that run's result.
const RunResult& RunOnce(const std::function<void(ClientRun&)>& steps, double limitSeconds);

// Client lives in processes of their own, against one world kept in this process: the data, the
// loopback server and its web side stay up from the first life to the last, so a client started
// anew finds the server (its round too) and its home folder where the one before left them. Each
// life is this program started again, which runs the steps LiveWhenChild gives it (its steps have
// no Server() or Script(): those are here) and reports on a pipe.
// Threads: the test's thread; Run blocks until the life ends.
struct LifeResult
{
    int exitCode = -1; // the client's; -1 when the life did not start or its report did not come whole
    std::string error;
    std::vector<std::string> failures; // its steps that timed out
    std::string report;                // what its steps left in ClientRun::report
};
class ClientLives
{
public:
    ClientLives();
    ~ClientLives();
    // The virtual screen every life runs on (set before Start).
    std::string screen = kPortraitScreen;
    // The data, the loopback server (its world changed by `configure` when set) and the web side;
    // false with `error` said.
    bool Start(const std::function<void(olvex::gameserver::ScriptConfig&)>& configure, std::string* error);
    // Life `index` (its number reaches LiveWhenChild's steps), until it ends, with `environment`
    // set for it alone (StartLife's).
    LifeResult Run(int index, const std::vector<std::pair<std::string, std::string>>& environment = {});
    olvex::gameserver::LoopbackGameServer* Server() const;
    olvex::gameserver::GameScript* Script() const;
    // The connection the last room logon came on (0 before).
    uint64_t RoomConnection() const;

private:
    struct World;
    std::unique_ptr<World> m_World;
};
// A life started while this process goes on (its own client running beside it, say): the same
// program with LiveWhenChild's steps for `index`, `environment` set for it alone (an empty value
// unsets a variable). LifeEnded answers
// (without waiting) whether its report is there; EndLife waits for it and the process's end.
struct LifeProcess
{
    int index = -1;
    pid_t pid = -1;
    int fd = -1;
};
bool StartLife(int index, const std::vector<std::pair<std::string, std::string>>& environment, LifeProcess* life);
bool LifeEnded(const LifeProcess& life);
LifeResult EndLife(LifeProcess& life);
// In a process ClientLives::Run or StartLife started: runs the life's steps (`steps` gets the life's number)
// for at most `limitSeconds` of virtual time, reports and ends the process. Elsewhere it returns
// at once. A program of lives calls it before anything else (a global test environment's SetUp).
void LiveWhenChild(const std::function<void(int, ClientRun&)>& steps, double limitSeconds);
// The global test environment that calls LiveWhenChild first; a program of lives keeps it in a
// static: `... s_Lives = AddLivesInChildren(Life, 120.0);`.
::testing::Environment* AddLivesInChildren(void (*steps)(int, ClientRun&), double limitSeconds);
// A gtest failure for each way the life went wrong: an error, an exit code but 0, its steps that
// timed out.
void ExpectLifeWentWell(const LifeResult& life);
// A world of lives on `screen` (ClientLives, its own world unchanged) and lives 0 to count - 1 in
// turn, each started with the environment variables `variables(life)` names for it alone (an empty
// value unsets one). Empty, with `error` said, when the
// world could not start.
std::vector<LifeResult> RunLives(const std::string& screen, int count,
                                 const std::function<std::vector<std::pair<std::string, std::string>>(int)>& variables,
                                 std::string* error);

// The loopback player's way into the lobby: once the login button is up, the logon goes out over
// the network manager (the password kept as the login panel keeps it), the own user fills, and
// the loading scene the login panel goes to is left for the lobby scene. `afterLogon` runs once
// the own user is there (it may change what the lobby will read).
void ThenLogOnToLobby(ClientRun& run, std::function<void()> afterLogon = {});

// The way to a table without the lobby: once the login button is up, the start-up scene's network
// manager connects to the loopback server, the game data joins it (as the login leaves it), the own
// player (user 1000) sits at chair 0 with `status` as the game flow seats it, the game kind is set
// and the table scene is loaded by name.
void ThenSitAtTable(ClientRun& run, const char* scene, int32_t gameKind, uint8_t status);
// Into the room of the kind as its entry button goes in, the player logged on: a new connection to
// the room's server and the room logon on it; its server seats the player and the flow heads for
// the kind's table.
void ThenEnterRoom(ClientRun& run, int32_t kind);
// A step's body at a woken table: once the room connection is there, the table's frame info request
// (which the table itself sends with its reset) and the own ready request; the server deals the
// round when it has both. False while the room connection is missing.
bool AskForTheRound(ClientRun& run, TableController& table);
// Table A's way in, from the lobby's game list (ThenOpenGameList): its match item of the kind opens
// the match page, its match rooms button the match rooms, whose button lists the match servers; a
// finger on the kind's match server, whose server seats the player, and the flow heads for table A.
void ThenEnterMatchRoom(ClientRun& run, uint16_t gameKind);
// The player logged on, into the kind's room: a match room through the game list
// (ThenEnterMatchRoom), any other as ThenEnterRoom goes in.
void ThenEnterRoomOf(ClientRun& run, int32_t kind, bool matchRoom);
// The same by finger from the lobby: the game list opened (ThenOpenGameList), then the kind's
// match room (ThenEnterMatchRoom) or a finger on the kind's item.
void ThenTapIntoGame(ClientRun& run, int32_t kind, bool matchRoom);
// Off the table at the end of a road: `forget` lets go of what the test holds of the table, and
// the loading scene is asked for, as leaving the table does.
void ThenLeaveTable(ClientRun& run, std::function<void()> forget);
// The round result panel's row of `chair`: its labels' texts in the order of the row's columns
// (ContentNames' result row labels), "<none>" for a missing one.
std::vector<std::string> ResultRowTexts(int32_t chair);
// Table B's settlement list: one entry per row in the list's order (the seated players' chair
// order), each its labels' texts in column order; empty while the list is not up.
std::vector<std::vector<std::string>> SettlementRowTexts();
// The controller of the table of that letter (A to D) while its scene is up, else null.
rt::Ref<TableController> TableOf(char letter);
// The table scene by name up with its controller (`instance`, null until there) and its hand
// columns; `keep` gets the controller; then the frame info and ready requests go out.
void ThenAtTableAndReady(ClientRun& run, const char* scene, std::function<TableController*()> instance,
                         std::function<void(TableController*)> keep);
// The start-up scene's login button up and every step of its start-up check done, its bar gone
// (its last steps need the login panel, the version check, and would open its failure panel were
// it gone), and its die at rest (ThenStartSpriteAtRest).
void ThenStartupDone(ClientRun& run);
// The start-up scene's die done with its one roll, resting on its last face, so that captures of
// the scene are alike in every run (the game's clock, which the roll follows, is the real one);
// passes at once on a scene without it.
void ThenStartSpriteAtRest(ClientRun& run);
// The player's own logon: once the start-up is done, a finger types the account and the password
// into the login panel's boxes through the shell's keyboard and taps the login button.
void ThenTypeLogon(ClientRun& run, const std::string& account, const std::string& password);
// The player's own way into the lobby: ThenTypeLogon, and the loading scene the login panel goes
// to carries the player on to the lobby.
void ThenLogInToLobby(ClientRun& run, const std::string& account, const std::string& password);
// In the lobby: the daily sign-in panel closed by finger when it opens, then a finger on the home
// view's enter button, and the game list's items there; each is renamed GameItemName(its game)
// so that steps can tap one game's item. With `wanted` set, its steps pass at once whenever it
// answers false.
void ThenOpenGameList(ClientRun& run, std::function<bool()> wanted = {});
std::string GameItemName(int32_t game);

// The layout check: what a person would find wrong with the visible widgets of the UI root's
// tree as they are drawn now, one text per fault naming the widgets by their paths below the UI
// root:
// - a label whose printed text is wider or taller than its rectangle, or cut short;
// - two tap targets (a widget whose object has an enabled collider and a behaviour that takes a
//   press, click, selection or drag) of one panel that overlap, neither holding the other. A panel
//   is what one child of the UI root holds (a child of the panel manager's panel or popup
//   container, or of a table's overlay, for what they hold); targets of two panels overlap too,
//   unless a widget of one of the panels that stops taps without taking them (a popup's frame)
//   covers them both there, above the other panel's target;
// - a widget partly off the screen;
// - a tap target (text fields aside) whose collider covers less than 44 x 44 points on screen,
//   the platform's guideline for a finger.
// Hand cards (HandCardView, stacked by the tables, and the practice hand's HandCard) are no overlap
// and no small target. A label without a text or a font is not seen.
std::vector<std::string> LayoutFaults();

// The language check: the visible labels (as the layout check sees them) whose text is written in
// the other language of the game: with `chinese`, a Latin word (two or more ASCII letters in a row:
// a single one is a unit, as coins' "K", or a seat's letter); otherwise a Chinese character or a
// full-width sign. Every place where one of `names` (the players' and the server's names) stands in
// a text as a whole word is left out first, the longest name first, so a name is no fault where it
// stands alone or inside a sentence. One text per fault: the label's path and its text.
std::vector<std::string> LanguageFaults(bool chinese, const std::vector<std::string>& names);
// Whether `text` holds a word of the other language, as LanguageFaults reads a label's text.
bool InOtherLanguage(const std::string& text, bool chinese, const std::vector<std::string>& names);
// The names the loopback world gives: its users', game kinds', rooms' and their players', and its
// bots'.
std::vector<std::string> WorldNames(const olvex::gameserver::ScriptConfig& config);
// The text table's text of `key` in `language` (one of TextTable::kLanguages), or the key itself,
// as a label shows it.
std::string TableText(const std::string& key, const std::string& language);
// Coins as a label shows them in `language` (GameUtil::MoneyText over the text table's unit);
// the walks' English by default.
std::string CoinsText(int64_t coins, const std::string& language = TextTable::kLanguages[1]);

// The path below the UI root of the object the UI camera's ray meets where a finger on the named
// object goes down (what a tap there would reach); "(nothing)" when it meets none, "(no object)"
// without the named object or the UI camera.
std::string ObjectUnder(const std::string& objectName);

// The active object of that name, or null.
rt::Ref<OlvexEngine::GameObject> NamedObject(const std::string& name);
// How many live objects of that class the scenes hold.
int CountLiveObjects(rt::Ref<rt::Type> type);
// The steps that leave the state of a logged-on account as the login does: the game data and the
// flow controller on the start-up scene's services object, the own user, and the account logon of
// the loopback world's "player" sent on the default connection, with the typed password kept on
// the own user.
void AddAccountLogon(ClientRun& run, const std::string& password);

// The label text of the UILabel on the named active object (or of its text field's label); empty
// when there is none.
std::string LabelText(const std::string& objectName);
// The text of the panel manager's box of that prefab name: "(no box)" without one.
std::string BoxText(const char* boxName);
} // namespace playthrough
