#pragma once
// What the four controllers do differently in the table's life between games - its requests, seat
// panels, reset and coroutines - as one row of data each, looked up by the controller's letter.
// `RoomSwitchLauncher` is the scene component that starts the room switch on the controller
// its configured kind names.
// Threads: main thread only.
#include <cstdint>

#include <string>

#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Exception.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

// What a table event of the result panels (GameEvents' TableUi4 to TableUi6) does at a table.
enum class TableUiStep : int32_t
{
    None,
    LeaveSeat,
    ChangeTableClick, // with the click's checks
    ChangeTableNow,   // no check: the panel only offers it when a change may start
};

// The buttons and the leaving of the table.
struct TableButtonPolicy
{
    bool playHidesButton;        // the play button hides itself before the play (C's play request does)
    int32_t unplayableCode;      // a code the play button never sends (-1: none)
    bool serverAutoPlay;         // auto-play is switched on the server (400/4), not locally
    bool readyOnlyInMatchMode;   // the ready request goes out only in room mode 4
    bool leaveMarksLeftTable;    // the leave button marks the table left before anything else
    bool idleLeaveResetsChanges; // leaving an idle table makes table changes possible again
    bool leavesByMatchRoute;     // A: idle leave and probe reply begin a leave, the return drops
                                 // the connection, leaving the seat opens its own room scene
    TableUiStep ui[3];           // TableUi4, TableUi5, TableUi6
};

struct TableLifePolicy
{
    char letter;
    int32_t seatPanelClockSeconds;  // the clock a newly seated player's panel starts
    bool seatPanelPassesFailures;   // a failing seat panel raises to the caller (else dropped)
    bool seatPanelStopsWithoutPlayer; // no directory entry: name, face and score stay as they were
    bool seatPanelLogs;             // one engine log line per panel shown
    bool rebuildShowsReadyMarks;    // RebuildSeats marks ready (3) and playing (5) players
    bool idleRefreshesMatchInfo;    // ShowIdleControls refreshes the match information
    bool changesTables;             // change-table buttons, the reset shows the second one
    bool clearHidesFinishedMarks;   // ClearTable hides every seat panel's finished mark
    bool playHidesPlayButton;       // SendPlayCard first hides the play button
    bool callsWhenFewPlayers;       // RecordPlayersAtStart schedules a call with two players or fewer
    bool probesAtOnce;              // the connection probe is written at once, not queued
    bool changeAllowedMidGame;      // a frame may allow the change of table during a game
    bool switchLoadsFirst;          // the room switch loads the loading scene before reconnecting
    TableButtonPolicy buttons;
};

const TableLifePolicy& LifePolicyOf(char letter);

class RoomSwitchLauncher : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RoomSwitchLauncher, OlvexEngine::ScriptBehaviour)

public:
    int32_t gameKind;

    void Start() { Run(); }
    // 10: table B's controller, 301: C's, 3001: D's; another kind does nothing. A missing
    // controller raises NullReferenceException.
    void Run();
};

// Small helpers of the table's life, shared by its files.
namespace table_life
{
inline rt::Ref<rt::String> Text(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

// The child of that name under `parent` (active or not), or null; a missing parent is null too.
inline rt::Ref<OlvexEngine::GameObject> ChildOrNull(const rt::Ref<OlvexEngine::GameObject>& parent, const char* name)
{
    if (!Alive(parent))
        return nullptr;
    rt::Ref<OlvexEngine::Transform> child = parent->get_transform()->Find(Text(name));
    return Alive(child) ? child->get_gameObject() : nullptr;
}

// The same child, raising NullReferenceException when it (or the parent) is missing.
inline rt::Ref<OlvexEngine::GameObject> ChildOf(const rt::Ref<OlvexEngine::GameObject>& parent, const char* name)
{
    rt::Ref<OlvexEngine::GameObject> child = ChildOrNull(parent, name);
    if (!child)
        rt::ThrowNullReference();
    return child;
}

// The prefab at that resource path when it is a GameObject, else null.
inline rt::Ref<OlvexEngine::GameObject> PrefabOrNull(const char* path)
{
    return OlvexEngine::Resources::Load<OlvexEngine::GameObject>(Text(path));
}

// Destroys the children one by one, always the first: the safe destroy detaches at once, so the
// count drops and the loop ends.
inline void DestroyChildren(const rt::Ref<OlvexEngine::GameObject>& parent)
{
    if (!Alive(parent))
        return;
    rt::Ref<OlvexEngine::Transform> t = parent->get_transform();
    while (t->get_childCount() > 0)
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(t->GetChild(0)->get_gameObject().get()));
}
}  // namespace table_life
