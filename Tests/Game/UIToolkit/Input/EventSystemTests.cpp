// The event system fed through its query statics: pointer gestures (clicks, drags, double clicks,
// holds) by mouse and touch, nested sends, keys and axes on the selection, selection changes,
// screen-size changes, pointer records and the event listener that hands messages to handlers.
// Nothing here has an engine camera, so every pointer lands on the fallback target.
#include "Game/UIToolkit/Core/UIDebugOverlay.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Ravlet/Box.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace toolkit_test
{
// Records every UI message reaching its object as "name Message(argument)".
class EventRecorder : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(EventRecorder, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    // One log is shared by all recorders, so the order of messages between different objects is
    // kept as well as the order on one object.
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    // When set, every OnClick sends another click to its own object. Nothing in the recorder ends
    // that recursion; it relies on the depth limit inside SendEvent.
    static inline bool echoClicks = false;
    static inline int32_t clicks = 0;
    void Note(const std::string& what) { Heard().push_back(U(get_name()) + " " + what); }
    static std::string Flag(bool b) { return b ? "(true)" : "(false)"; }
    void OnHover(bool b) { Note("OnHover" + Flag(b)); }
    void OnPress(bool b) { Note("OnPress" + Flag(b)); }
    void OnSelect(bool b) { Note("OnSelect" + Flag(b)); }
    void OnTooltip(bool b) { Note("OnTooltip" + Flag(b)); }
    // The count and the note come before the echo, so a nested click is logged after the one that
    // caused it.
    void OnClick()
    {
        ++clicks;
        Note("OnClick");
        if (echoClicks)
            UICamera::SendEvent(get_gameObject(), UIToolkitTexts::kOnClick);
    }
    void OnDoubleClick() { Note("OnDoubleClick"); }
    void OnDragStart() { Note("OnDragStart"); }
    // The casts cut the fraction off, so the tests use whole-pixel movements to get exact text
    // such as "OnDrag(6,0)".
    void OnDrag(OlvexEngine::Vector2 d) { Note("OnDrag(" + std::to_string(int(d.x)) + "," + std::to_string(int(d.y)) + ")"); }
    void OnDragOver(rt::Ref<GameObject> g) { Note("OnDragOver(" + U(g->get_name()) + ")"); }
    void OnDragOut(rt::Ref<GameObject> g) { Note("OnDragOut(" + U(g->get_name()) + ")"); }
    void OnDragEnd() { Note("OnDragEnd"); }
    void OnDrop(rt::Ref<GameObject> g) { Note("OnDrop(" + U(g->get_name()) + ")"); }
    void OnKey(int32_t key) { Note("OnKey(" + std::to_string(key) + ")"); }
    void OnScroll(float v) { Note("OnScroll(" + std::to_string(v) + ")"); }
    void OnPressHold() { Note("OnPressHold"); }
    void RefreshAnchors() { Note("RefreshAnchors"); }
};
// Each handler is listed under its message name as a string. The compiler checks the member
// pointer but not the spelling, so a new handler needs a matching entry here.
OLX_REGISTER(EventRecorder, "Game.Widgets", "Assembly - Game.dll")
{
    c.method("OnHover", &EventRecorder::OnHover);
    c.method("OnPress", &EventRecorder::OnPress);
    c.method("OnSelect", &EventRecorder::OnSelect);
    c.method("OnTooltip", &EventRecorder::OnTooltip);
    c.method("OnClick", &EventRecorder::OnClick);
    c.method("OnDoubleClick", &EventRecorder::OnDoubleClick);
    c.method("OnDragStart", &EventRecorder::OnDragStart);
    c.method("OnDrag", &EventRecorder::OnDrag);
    c.method("OnDragOver", &EventRecorder::OnDragOver);
    c.method("OnDragOut", &EventRecorder::OnDragOut);
    c.method("OnDragEnd", &EventRecorder::OnDragEnd);
    c.method("OnDrop", &EventRecorder::OnDrop);
    c.method("OnKey", &EventRecorder::OnKey);
    c.method("OnScroll", &EventRecorder::OnScroll);
    c.method("OnPressHold", &EventRecorder::OnPressHold);
    c.method("RefreshAnchors", &EventRecorder::RefreshAnchors);
}

namespace
{
using OlvexEngine::Vector2;
using Strings = std::vector<std::string>;

// What the queries report this frame.
struct Feed
{
    // The tests use phase 0 when the finger goes down, 1 when it moves, 2 while it rests and 3
    // when it lifts.
    struct Finger
    {
        int32_t id, phase;
        float x, y;
        int32_t tapCount;
    };
    std::vector<Finger> touches;
    Vector2 mouse;
    // Indexed by mouse button, 0 to 2. A press is described by down and held together, as the
    // first frame of MouseGesture shows.
    bool down[3] = {}, held[3] = {}, up[3] = {};
    std::set<int32_t> keysDown, keysUp, keysHeld;
    std::map<std::string, float> axes;
};
// The query lambdas capture nothing, so they reach the current input through this function. A test
// changes the feed and then runs a frame to have it read.
Feed& Input()
{
    static Feed feed;
    return feed;
}

class EventSystem : public ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        // The whole feed is replaced, so keys or axes that an earlier test left set do not reach
        // this one.
        Input() = Feed();
        EventRecorder::Heard().clear();
        EventRecorder::echoClicks = false;
        EventRecorder::clicks = 0;
        // The reset runs before the queries are installed, so nothing it clears can undo the
        // assignments below.
        UICamera::ResetState();
        UIRootScaler::rootList = nullptr;
        UICamera::touchCountQuery = rt::MakeDelegate<int32_t()>([] { return int32_t(Input().touches.size()); });
        // A new record is built for each call, so a caller that keeps one does not see it change
        // with the next touch. An index outside the list throws from at() instead of reading stray
        // memory.
        UICamera::touchQuery = rt::MakeDelegate<rt::Ref<UICamera::TouchRecord>(int32_t)>([](int32_t i) {
            const Feed::Finger& f = Input().touches.at(size_t(i));
            rt::Ref<UICamera::TouchRecord> t = rt::New<UICamera::TouchRecord>();
            t->fingerId = f.id;
            t->phase = f.phase;
            t->position = Vector2(f.x, f.y);
            t->tapCount = f.tapCount;
            return t;
        });
        // State 0 asks for a press in this frame, 1 for a held button, and anything else is
        // answered as a release.
        UICamera::mouseButtonQuery = rt::MakeDelegate<bool(int32_t, int32_t)>([](int32_t b, int32_t state) {
            return state == 0 ? Input().down[b] : state == 1 ? Input().held[b] : Input().up[b];
        });
        UICamera::mousePositionQuery = rt::MakeDelegate<Vector2()>([] { return Input().mouse; });
        UICamera::keyDownQuery = rt::MakeDelegate<bool(int32_t)>([](int32_t k) { return Input().keysDown.count(k) != 0; });
        UICamera::keyUpQuery = rt::MakeDelegate<bool(int32_t)>([](int32_t k) { return Input().keysUp.count(k) != 0; });
        UICamera::keyHeldQuery = rt::MakeDelegate<bool(int32_t)>([](int32_t k) { return Input().keysHeld.count(k) != 0; });
        // An axis the test has not set reads as 0. The lookup uses find because indexing the map
        // would add an entry for every name asked about.
        UICamera::axisQuery = rt::MakeDelegate<float(rt::Ref<rt::String>)>([](rt::Ref<rt::String> name) {
            auto found = Input().axes.find(U(name));
            return found == Input().axes.end() ? 0.0f : found->second;
        });
        root = MakeObject("root");
        AddScript<EventRecorder>(root);
        GO eye = MakeChild("eye", root);
        camera = AddScript<UICamera>(eye);
        // The engine answers for a handheld, which leaves only touches on: these tests choose the
        // other input paths as a desktop build would have them.
        camera->mouseInput = camera->keyboardInput = camera->controllerInput = true;
        // With no engine camera to hit anything, this makes the root receive all pointer messages,
        // which is why the expected lists name it throughout.
        UICamera::fallbackTarget = root;
        Frames(2); // the first frame without touches only notes that none are down
        // Cleared a second time to drop whatever the two start-up frames sent, so each test begins
        // with an empty log.
        EventRecorder::Heard().clear();
    }
    // The event system keeps its state in statics that outlive the fixture. They are reset while
    // the objects they refer to still belong to the living world.
    void TearDown() override
    {
        UICamera::ResetState();
        ToolkitWorld::TearDown();
    }

    // One mouse frame with button 0 pressed, held, released or idle at the position.
    void Mouse(float x, float y, bool down, bool held, bool up)
    {
        // All three flags are written on each call, so no press or release carries over from the
        // frame before. Buttons 1 and 2 stay as they are.
        Input().mouse = Vector2(x, y);
        Input().down[0] = down;
        Input().held[0] = held;
        Input().up[0] = up;
        Frame();
    }
    // Takes exactly four frames: press, move, release and idle. The whole movement happens in one
    // step, so a drag reports the full distance as a single delta. Tests that measure time between
    // clicks have to count these frames.
    void MouseGesture(float fromX, float toX)
    {
        Mouse(fromX, 100, true, true, false);
        Mouse(toX, 100, false, true, false);
        Mouse(toX, 100, false, false, true);
        Mouse(toX, 100, false, false, false);
    }
    // Runs one frame with a single finger of id 3 and then empties the list. A finger that should
    // stay down therefore needs a call for every frame, with no plain Frame in between.
    void Touch(int32_t phase, float x, float y, int32_t tapCount = 1)
    {
        Input().touches = {{3, phase, x, y, tapCount}};
        Frame();
        Input().touches.clear();
    }
    // Reading the log also empties it, so each expectation covers only what was sent since the
    // previous call.
    Strings Take()
    {
        Strings heard = EventRecorder::Heard();
        EventRecorder::Heard().clear();
        return heard;
    }

    GO root;
    rt::Ref<UICamera> camera;
};

// The two limits are separate. 3 pixels is a click without a drag, 6 pixels starts a drag and
// still clicks, and 12 pixels drags without a click. The drag limit thus lies between 3 and 6, and
// the click limit between 6 and 12.
TEST_F(EventSystem, MouseMovementDecidesBetweenClickAndDrag)
{
    struct Case
    {
        float distance;
        Strings expected;
    };
    const Strings press = {"root OnPress(true)", "root OnSelect(true)"};
    const Case cases[] = {
        {3, {"root OnPress(false)", "root OnHover(true)", "root OnClick"}},
        {6,
         {"root OnDragStart", "root OnDragOver(root)", "root OnDrag(6,0)", "root OnDragOut(root)", "root OnDragEnd",
          "root OnPress(false)", "root OnHover(true)", "root OnClick"}},
        {12,
         {"root OnDragStart", "root OnDragOver(root)", "root OnDrag(12,0)", "root OnDragOut(root)", "root OnDragEnd",
          "root OnPress(false)", "root OnHover(true)"}},
    };
    float x = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        // 20 frames of 1/32 s are 0.625 s, well past the double-click window.
        Frames(20); // no double click between cases
        Take();
        MouseGesture(x, x + c.distance);
        Strings heard = Take();
        // The first press selects the root; later presses find it selected already.
        Strings expected = heard.size() > 1 && heard[1] == press[1] ? press : Strings{press[0]};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(heard, expected);
        // The next gesture starts where this one ended (100, 103, then 109), so its press frame
        // brings no movement of its own that could count towards a drag.
        x += c.distance;
    }
}

// A finger keeps its click after 30 pixels, where the mouse has already lost it at 12, and it
// starts no drag there although the mouse does at 6. At 50 pixels the finger drags and no longer
// clicks.
TEST_F(EventSystem, TouchUsesTheLargerDistances)
{
    struct Case
    {
        float distance;
        bool clicks;
        bool drags;
    };
    const Case cases[] = {{30, true, false}, {50, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.distance);
        Frames(20);
        Take();
        Touch(0, 200, 200);
        Touch(1, 200 + c.distance, 200);
        Touch(3, 200 + c.distance, 200);
        const Strings heard = Take();
        // Compares whole log entries and ignores their order, since this test is about which
        // messages occur.
        auto has = [&](const char* what) { return std::find(heard.begin(), heard.end(), what) != heard.end(); };
        EXPECT_EQ(has("root OnClick"), c.clicks);
        EXPECT_EQ(has("root OnDragStart"), c.drags);
        EXPECT_EQ(has("root OnDragEnd"), c.drags);
        EXPECT_FALSE(has("root OnHover(true)")) << "touches do not hover";
        EXPECT_EQ(UICamera::activeTouches->count, 0) << "a lifted finger is forgotten";
    }
}

// The window lies between the two cases. Both gestures click in their third frame, so the time
// from click to click equals the time from start to start, which is the frame count of the case.
TEST_F(EventSystem, SecondClickWithinTheWindowIsAlsoADoubleClick)
{
    struct Case
    {
        int frames; // 1/32 s each
        bool doubled;
    };
    const Case cases[] = {{10, true}, {13, false}}; // 0.3125 s and 0.40625 s
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frames);
        // Almost a second of idling keeps the first click of a case from pairing with the last
        // click of the case before.
        Frames(30);
        MouseGesture(300, 300);
        // The first gesture has already used four frames of the interval. For 10 frames, 6 idle
        // ones remain before the second gesture starts.
        Frames(c.frames - 4);
        Take();
        MouseGesture(300, 300);
        const Strings heard = Take();
        const Strings tail(heard.end() - (c.doubled ? 2 : 1), heard.end());
        EXPECT_EQ(tail, c.doubled ? (Strings{"root OnClick", "root OnDoubleClick"}) : (Strings{"root OnClick"}));
        // The tail shows where the message stands; the count also rules out an extra double click
        // earlier in the gesture.
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "root OnDoubleClick"), c.doubled ? 1 : 0);
    }
}

TEST_F(EventSystem, RepeatedTapCountsAsDoubleClick)
{
    Touch(0, 50, 50);
    Touch(3, 50, 50);
    // 0.625 s is too long for two clicks to pair by time, so the double click below can come only
    // from the tap count of 2.
    Frames(20);
    Take();
    Touch(0, 50, 50, 2);
    Touch(3, 50, 50, 2);
    const Strings heard = Take();
    EXPECT_EQ(Strings(heard.end() - 2, heard.end()), (Strings{"root OnClick", "root OnDoubleClick"}));
}

// The finger does not move at all, so it is the long hold and not the distance that takes the
// click away. The hold message comes once although the finger stays down after it.
TEST_F(EventSystem, FingerHeldPastTheWaitHoldsOnceAndNeverClicks)
{
    Touch(0, 80, 80);
    for (int i = 0; i < 40; ++i) // 1.25 s
        Touch(2, 80, 80);
    Touch(3, 80, 80);
    EXPECT_EQ(Take(), (Strings{"root OnPress(true)", "root OnSelect(true)", "root OnPressHold", "root OnPress(false)"}));
}

TEST_F(EventSystem, NestedSendsStopAfterElevenDeliveries)
{
    // Each delivery now triggers another send from inside the handler. The expected 11 are the
    // outer delivery and ten nested ones.
    EventRecorder::echoClicks = true;
    UICamera::SendEvent(root, UIToolkitTexts::kOnClick);
    EXPECT_EQ(EventRecorder::clicks, 11);
    // The depth is a shared static. If it did not return to 0, later sends would be cut short,
    // which the second round checks by again reaching the full 11.
    EXPECT_EQ(UICamera::sendDepth, 0);
    EventRecorder::clicks = 0;
    UICamera::SendEvent(root, UIToolkitTexts::kOnClick);
    EXPECT_EQ(EventRecorder::clicks, 11) << "the depth unwound";
}

// The null target and the inactive one leave no entry, not even for the observer. The press on the
// root is heard by the root first and then by the observer. A click sent to the observer itself is
// heard once, not twice.
TEST_F(EventSystem, SendsSkipMissingAndInactiveObjectsAndCopyTheObserver)
{
    GO observer = MakeObject("observer");
    AddScript<EventRecorder>(observer);
    GO sleeping = MakeObject("sleeping");
    AddScript<EventRecorder>(sleeping);
    sleeping->SetActive(false);
    UICamera::eventObserver = observer;
    UICamera::SendEvent(nullptr, UIToolkitTexts::kOnClick);
    UICamera::SendEvent(sleeping, UIToolkitTexts::kOnClick);
    // The argument travels as an object, so the bool has to be boxed; OnPress receives it unboxed
    // again.
    UICamera::SendEvent(root, UIToolkitTexts::kOnPress, rt::Ref<rt::Object>(rt::BoxValue(true)));
    UICamera::SendEvent(observer, UIToolkitTexts::kOnClick);
    EXPECT_EQ(Take(), (Strings{"root OnPress(true)", "observer OnPress(true)", "observer OnClick"}));
}

TEST_F(EventSystem, KeysAndAxesReachTheSelection)
{
    GO button = MakeObject("button");
    AddScript<EventRecorder>(button);
    UICamera::SetSelectedObject(button);
    Take();
    struct Case
    {
        const char* name;
        std::set<int32_t> keys;
        Strings expected;
    };
    // The letter keys are reported under the code of the matching arrow: 115 arrives as 274 and
    // 100 as 275. An arrow and its letter in the same frame give one message, while two unrelated
    // keys such as 276 and 9 give one each.
    const Case cases[] = {
        {"up and W together", {273, 119}, {"button OnKey(273)"}},
        {"S", {115}, {"button OnKey(274)"}},
        {"left and tab", {276, 9}, {"button OnKey(276)", "button OnKey(9)"}},
        {"D with right shift held", {100, 303}, {"button OnKey(275)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Input().keysDown = c.keys;
        Frame();
        // Cleared after one frame, or the next case would be told again that the same key has just
        // gone down.
        Input().keysDown.clear();
        EXPECT_EQ(Take(), c.expected);
    }
}

// An axis has to pass a threshold between 0.7 and 0.9 before it acts as a key. It then sends the
// arrow code at once and repeats it while the stick stays there.
TEST_F(EventSystem, StickRepeatsEveryQuarterSecondPastThreeQuarters)
{
    GO button = MakeObject("button");
    AddScript<EventRecorder>(button);
    UICamera::SetSelectedObject(button);
    Take();
    Input().axes[UIToolkitTexts::kVerticalAxis] = 0.7f;
    // Half a second, long enough for two repeats if 0.7 counted as a deflection.
    Frames(16);
    EXPECT_TRUE(Take().empty()) << "0.7 is inside the dead zone";
    Input().axes[UIToolkitTexts::kVerticalAxis] = 0.9f;
    Frame();
    EXPECT_EQ(Take(), (Strings{"button OnKey(273)"})) << "at once";
    Frames(8); // 0.25 s: the repeat time is not yet passed
    EXPECT_TRUE(Take().empty());
    Frame();
    EXPECT_EQ(Take(), (Strings{"button OnKey(273)"}));
    // The interval has to be exceeded, not just reached, so at 1/32 s per frame a repeat takes
    // nine frames, or 0.28125 s.
    Frames(9);
    EXPECT_EQ(Take(), (Strings{"button OnKey(273)"}));
}

// The cancel key depends on the mouse switch. With the mouse on it clears the selection and sends
// no OnKey; with the mouse off the selection stays and hears the key.
TEST_F(EventSystem, CancelDeselectsWithTheMouseAndIsAKeyWithout)
{
    GO button = MakeObject("button");
    AddScript<EventRecorder>(button);
    UICamera::SetSelectedObject(button);
    Take();
    Input().keysDown = {27};
    Frame();
    EXPECT_EQ(Take(), (Strings{"button OnSelect(false)"}));
    EXPECT_EQ(UICamera::GetSelection().get(), nullptr);

    camera->mouseInput = false;
    UICamera::SetSelectedObject(button);
    Take();
    // Both cancel keys go down in one frame. Each gives its own message, and both messages carry
    // 27, not the code of the key that was pressed.
    Input().keysDown = {27, 331};
    Frame();
    EXPECT_EQ(Take(), (Strings{"button OnKey(27)", "button OnKey(27)"})) << "both cancel keys";
    EXPECT_EQ(UICamera::GetSelection().get(), button.get());
    camera->cancelKey = 0;
    // Only 27 is down now, so the silence shows that this key was listened for through cancelKey
    // alone.
    Input().keysDown = {27};
    Frame();
    EXPECT_TRUE(Take().empty()) << "a key code of 0 is never tested";
}

TEST_F(EventSystem, SubmitKeyClicksTheSelection)
{
    GO button = MakeObject("button");
    AddScript<EventRecorder>(button);
    UICamera::SetSelectedObject(button);
    Take();
    Input().keysDown = {13};
    Frame();
    Input().keysDown.clear();
    // 1.25 s is enough to turn a finger press into a hold without a click. The submit key has no
    // such limit and still clicks on release.
    Frames(40); // however long it is held
    Input().keysUp = {13};
    Frame();
    EXPECT_EQ(Take(), (Strings{"button OnPress(true)", "button OnPress(false)", "button OnClick"}));
}

// Selecting the same object twice sends one message. On a change the old object hears its
// deselection before the new one is selected.
TEST_F(EventSystem, SelectionChangesOutsideProcessingActForTheController)
{
    GO a = MakeObject("a");
    GO b = MakeObject("b");
    AddScript<EventRecorder>(a);
    AddScript<EventRecorder>(b);
    UICamera::SetSelectedObject(a);
    UICamera::SetSelectedObject(a);
    UICamera::SetSelectedObject(b);
    EXPECT_EQ(Take(), (Strings{"a OnSelect(true)", "a OnSelect(false)", "b OnSelect(true)"}));
    // No pointer caused the change, so none is left active and the id and scheme stand for the
    // controller.
    EXPECT_EQ(UICamera::activePointer.get(), nullptr);
    EXPECT_EQ(UICamera::pointerId, -100);
    EXPECT_EQ(UICamera::inputScheme, UICamera::Controller);
    b->SetActive(false);
    Frame();
    EXPECT_EQ(UICamera::GetSelection().get(), nullptr) << "an inactive selection is dropped";
    EXPECT_TRUE(Take().empty()) << "without a message";
}

TEST_F(EventSystem, PointerRecordsByIdAndCounts)
{
    // Negative ids stand for mouse buttons: -2 gives the record of button 1. Ids from 0 up are
    // touches, whose records are made when first asked for.
    EXPECT_EQ(UICamera::GetPointerForId(-2).get(), UICamera::GetMouseButtonState(1).get());
    rt::Ref<UICamera::PointerState> seven = UICamera::GetPointerForId(7);
    EXPECT_TRUE(seven->isNew);
    // Lowered by hand so that a raised flag further down can come only from a newly made record.
    seven->isNew = false;
    EXPECT_EQ(UICamera::GetPointerForId(7).get(), seven.get());
    UICamera::ForgetTouch(7);
    UICamera::ForgetTouch(9); // not tracked: nothing
    rt::Ref<UICamera::PointerState> again = UICamera::GetPointerForId(7);
    EXPECT_NE(again.get(), seven.get());
    EXPECT_TRUE(again->isNew);

    // Touch 7 and mouse button 2 are both pressed, which makes two input sources, but only the
    // mouse record has a dragged object, so one source is dragging.
    again->pressedObject = root;
    UICamera::GetMouseButtonState(2)->pressedObject = root;
    UICamera::GetMouseButtonState(2)->draggedObject = root;
    EXPECT_EQ(UICamera::CountInputSources(), 2);
    EXPECT_EQ(UICamera::CountDraggingSources(), 1);
    EXPECT_TRUE(UICamera::IsHeldDown(root));
    EXPECT_FALSE(UICamera::IsHeldDown(MakeObject("other")));
}

// The older accessors still answer for what replaced them.
TEST_F(EventSystem, DeprecatedAccessorsForwardToTheirReplacements)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GO observer = MakeObject("observer");
    UICamera::set_legacyEventObserver(observer);
    EXPECT_EQ(UICamera::eventObserver.get(), observer.get());
    EXPECT_EQ(UICamera::get_legacyEventObserver().get(), observer.get());
    UICamera::set_legacyEventObserver(nullptr);
    EXPECT_EQ(UICamera::eventObserver.get(), nullptr);
    // One press each on a mouse button, the controller and a touch, so a count of 3 shows that all
    // three kinds are included.
    UICamera::GetMouseButtonState(0)->pressedObject = root;
    UICamera::controllerPointer->pressedObject = root;
    UICamera::GetPointerForId(4)->pressedObject = root;
    EXPECT_EQ(UICamera::get_legacyInputCount(), 3);
    EXPECT_EQ(UICamera::get_legacyInputCount(), UICamera::CountInputSources());
#pragma GCC diagnostic pop
}

// Only the camera that handles events hands its raycast-debug switch to the overlay at its start.
TEST_F(EventSystem, OnlyTheHandlingCameraSetsTheRaycastDebug)
{
    struct Step
    {
        const char* what;
        bool handles; // the cameras before it go, so it handles events
        bool showRaycastDebug;
        bool overlay;
    };
    // The steps build on each other. The camera from the second step stays enabled, so the third
    // one does not handle events and cannot turn the overlay off again.
    const Step steps[] = {
        {"a second camera asking for it", false, true, false},
        {"the handling camera asking for it", true, true, true},
        {"a second camera without it", false, false, true},
    };
    UIDebugOverlay::SetRaycastDebug(false);
    for (const Step& s : steps)
    {
        // Disables whichever camera is first until none is left. The loop ends because a disabled
        // camera no longer counts as active.
        if (s.handles)
            while (rt::Ref<UICamera> before = UICamera::FirstActiveCamera())
                before->set_enabled(false);
        rt::Ref<UICamera> added = AddScript<UICamera>(MakeChild("eye", root), false);
        // Set before the camera is enabled and has its first frame, because the value is handed
        // over at the start and not watched afterwards.
        added->showRaycastDebug = s.showRaycastDebug;
        added->set_enabled(true);
        Frame();
        EXPECT_EQ(added->HandlesEvents(), s.handles) << s.what;
        EXPECT_EQ(UIDebugOverlay::get_RaycastDebug(), s.overlay) << s.what;
    }
    // The overlay switch is static and would otherwise stay on for later tests.
    UIDebugOverlay::SetRaycastDebug(false);
}

TEST_F(EventSystem, ScreenRotationReanchorsOnceAndNotifies)
{
    rt::Ref<UIRootScaler> scaler = AddScript<UIRootScaler>(root);
    scaler->scaleMode = UIRootScaler::DesignSize; // 720 high whatever the screen: the scale stays
    Frame();
    // Discards what the new scaler sent at its start, so the expected list holds only the reaction
    // to the rotation.
    Take();
    static int notified;
    // Static so that the lambda can reach it without a capture, and therefore set back to 0 here
    // on every run.
    notified = 0;
    UICamera::onScreenSizeChanged = rt::MakeDelegate<void()>([] { ++notified; });
    Screen() = {768, 1024};
    // The size differs only in the first of the three frames, so a second message would mean that
    // the new size was not remembered.
    Frames(3);
    EXPECT_EQ(Take(), (Strings{"root RefreshAnchors"}));
    EXPECT_EQ(notified, 1);
}

TEST_F(EventSystem, TheHandheldListensToTouchesOnly)
{
    ASSERT_EQ(OlvexEngine::Application::get_platform(), 8);
    // A fresh camera, because the fixture has already switched the other inputs on for its own.
    rt::Ref<UICamera> cam = AddScript<UICamera>(MakeObject("cam"));
    EXPECT_FALSE(cam->mouseInput);
    EXPECT_TRUE(cam->touchInput);
    EXPECT_FALSE(cam->keyboardInput);
    EXPECT_FALSE(cam->controllerInput);
}

// ---- The event listener ----

std::vector<std::string>& HandlerCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

TEST_F(EventSystem, ListenerHandsMessagesToCombinedHandlersInOrder)
{
    GO button = MakeObject("button");
    rt::Ref<UIInputHook> hook = UIInputHook::GetOrAdd(button);
    EXPECT_EQ(UIInputHook::GetOrAdd(button).get(), hook.get()) << "one listener per object";
    UICamera::SendEvent(button, UIToolkitTexts::kOnClick); // no handler: nothing, no error

    using H = UIInputHook;
    // Combining joins both delegates into one value; a single call runs them in the order given.
    hook->clickHandler = rt::Combine<void(rt::Ref<OlvexEngine::GameObject>)>(
        rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(
            [](rt::Ref<OlvexEngine::GameObject> g) { HandlerCalls().push_back("first " + U(g->get_name())); }),
        rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(
            [](rt::Ref<OlvexEngine::GameObject> g) { HandlerCalls().push_back("second " + U(g->get_name())); }));
    hook->dropHandler = rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>, rt::Ref<OlvexEngine::GameObject>)>(
        [](rt::Ref<OlvexEngine::GameObject> g, rt::Ref<OlvexEngine::GameObject> other) {
            HandlerCalls().push_back("drop " + U(g->get_name()) + " " + U(other->get_name()));
        });
    // This handler takes only the listener's own object. The root sent along as the argument is
    // dropped, hence "over button" below, whereas the drop handler receives both objects.
    hook->dragOverHandler = rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(
        [](rt::Ref<OlvexEngine::GameObject> g) { HandlerCalls().push_back("over " + U(g->get_name())); });
    hook->keyHandler = rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>, int32_t)>(
        [](rt::Ref<OlvexEngine::GameObject>, int32_t key) { HandlerCalls().push_back("key " + std::to_string(key)); });
    hook->pressHandler = rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>, bool)>(
        [](rt::Ref<OlvexEngine::GameObject>, bool b) { HandlerCalls().push_back(b ? "press on" : "press off"); });
    // Checked while compiling: the alias has to stay the same type as the delegates built here.
    static_assert(std::is_same_v<H::ObjectHandler, rt::Delegate<void(rt::Ref<OlvexEngine::GameObject>)>>);
    HandlerCalls().clear();
    EntryLog log;
    UICamera::SendEvent(button, UIToolkitTexts::kOnClick);
    UICamera::SendEvent(button, UIToolkitTexts::kOnDrop, rt::Ref<rt::Object>(root.get()));
    UICamera::SendEvent(button, UIToolkitTexts::kOnDragOver, rt::Ref<rt::Object>(root.get()));
    UICamera::SendEvent(button, UIToolkitTexts::kOnKey, rt::Ref<rt::Object>(rt::BoxValue(int32_t(274))));
    UICamera::SendEvent(button, UIToolkitTexts::kOnPress, rt::Ref<rt::Object>(rt::BoxValue(true)));
    EXPECT_EQ(HandlerCalls(), (Strings{"first button", "second button", "drop button root", "over button", "key 274",
                                       "press on"}));
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(RaisedBy([] { UIInputHook::GetOrAdd(nullptr); }).type, "System.NullReferenceException");
}
} // namespace
} // namespace toolkit_test
