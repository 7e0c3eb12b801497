// Control ids, the keyboard tab cycle and the event type controls see.

#include "Runtime/ImmediateGUI/GUIState.h"

#include <gtest/gtest.h>

// Exercises the native GUI state without managed code: SetUp creates the global state, TearDown
// destroys it, and Event writes the type and character into the state's current record. Control
// ids are requested between BeginOnGUI and EndOnGUI, with an ObjectGUIState that remembers them
// from one event to the next. The event type has to be set before BeginOnGUI, as it decides what
// the pass does. NextFocus then works on what a key-down pass left in those objects.
class GUIStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateGUIState();
        state = &GetGUIState();
    }
    void TearDown() override { DestroyGUIState(); }
    void Event(int64_t type, int32_t character = 0)
    {
        state->Event().type = type;
        state->Event().character = static_cast<uint16_t>(character);
    }
    GUIState* state = nullptr;
};

TEST_F(GUIStateTest, RepeatedHintsGetDistinctIdsThatStayTheSameInTheNextEvent)
{
    ObjectGUIState object;
    Event(kEventLayout);
    state->BeginOnGUI(object);
    const int32_t a = state->GetControlID(7, kFocusNative);
    const int32_t b = state->GetControlID(7, kFocusNative);
    const int32_t c = state->GetControlID(9, kFocusKeyboard);
    state->EndOnGUI();
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    Event(kEventRepaint);
    state->BeginOnGUI(object);
    // The same hints asked in the same order find their earlier ids. The repeated hint 7 is told
    // apart by its turn: the first request gets a, the second b.
    EXPECT_EQ(state->GetControlID(7, kFocusNative), a);
    EXPECT_EQ(state->GetControlID(7, kFocusNative), b);
    EXPECT_EQ(state->GetControlID(9, kFocusKeyboard), c);
    state->EndOnGUI();
    EXPECT_EQ(state->onGUIDepth, 0);
    Event(kEventUsed);
    state->BeginOnGUI(object);
    // During a used event even a hint the object already knows yields -1.
    EXPECT_EQ(state->GetControlID(7, kFocusNative), -1);
    state->EndOnGUI();
}

TEST_F(GUIStateTest, OutsideAnyBehaviourIdsComeFromTheCounter)
{
    // No object is active to remember the hint, so asking twice gives two consecutive ids.
    const int32_t first = state->GetControlID(1, kFocusNative);
    EXPECT_EQ(state->GetControlID(1, kFocusNative), first + 1);
}

namespace
{
// Two behaviours with focusable controls; a key-down pass records their tab state.
struct TwoLists
{
    ObjectGUIState a, b;
    // Filled by KeyPass: entries 0 and 1 belong to a, 2 and 3 to b.
    int32_t ids[4];
};

// The tab state is recorded relative to the keyboard control of that moment, so this has to run
// again after each change of keyboardControl and before NextFocus.
void KeyPass(GUIState& state, TwoLists& lists)
{
    state.Event().type = kEventKeyDown;
    ObjectGUIState* objects[] = {&lists.a, &lists.b};
    int k = 0;
    for (ObjectGUIState* object : objects)
    {
        state.BeginOnGUI(*object);
        lists.ids[k++] = state.GetControlID(5, kFocusKeyboard);
        state.GetControlID(6, kFocusPassive); // never focusable
        lists.ids[k++] = state.GetControlID(5, kFocusKeyboard);
        state.EndOnGUI();
    }
}
} // namespace

TEST_F(GUIStateTest, TabWrapsForwardsAndShiftTabGoesBackwards)
{
    TwoLists lists;
    // This pass only finds out the ids; the focus can be set once they are known.
    KeyPass(*state, lists);
    state->keyboardControl = lists.ids[3]; // the last focusable control of the last behaviour
    KeyPass(*state, lists);
    ObjectGUIState* order[] = {&lists.a, &lists.b};
    // Nothing follows ids[3], so forwards starts over at ids[0]; backwards crosses the passive
    // control to ids[2].
    EXPECT_EQ(NextFocus(order, 2, true), lists.ids[0]);
    EXPECT_EQ(NextFocus(order, 2, false), lists.ids[2]);
    state->keyboardControl = lists.ids[0];
    KeyPass(*state, lists);
    EXPECT_EQ(NextFocus(order, 2, true), lists.ids[1]);
    EXPECT_EQ(NextFocus(order, 2, false), lists.ids[3]); // wraps backwards to the last list
}

TEST_F(GUIStateTest, WithNothingFocusableTheFocusBecomesZero)
{
    ObjectGUIState only;
    Event(kEventKeyDown, 9);
    state->BeginOnGUI(only);
    state->GetControlID(3, kFocusPassive);
    // Neither the passive nor the native kind enters the tab cycle here, which leaves it empty.
    state->GetControlID(3, kFocusNative);
    state->EndOnGUI();
    ObjectGUIState* lists[] = {&only};
    EXPECT_EQ(NextFocus(lists, 1, true), 0);
    EXPECT_EQ(NextFocus(lists, 1, false), 0);
}

TEST_F(GUIStateTest, TheEventTypeControlsSeeDependsOnClipEnabledAndHotControl)
{
    // A press needs the mouse inside the clip. A release outside still reaches control 5 when it
    // is hot, but is ignored when 9 is. Disabling hides keys yet lets repaint through, and layout
    // passes in spite of the mouse and the hot control.
    struct Case
    {
        const char* what;
        int64_t type;
        // The rows use -1 for inside and 0 for outside.
        int32_t mouseInside;
        int32_t enabled;
        int32_t hot;
        int32_t control;
        int32_t expected;
    } cases[] = {
        {"press inside", kEventMouseDown, -1, 1, 0, 5, kEventMouseDown},
        {"press outside", kEventMouseDown, 0, 1, 0, 5, kEventIgnore},
        {"disabled key", kEventKeyDown, -1, 0, 0, 5, kEventIgnore},
        {"disabled repaint", kEventRepaint, -1, 0, 0, 5, kEventRepaint},
        {"release outside, another control hot", kEventMouseUp, 0, 1, 9, 5, kEventIgnore},
        {"release outside, this control hot", kEventMouseUp, 0, 1, 5, 5, kEventMouseUp},
        {"layout with a hot control", kEventLayout, 0, 1, 9, 5, kEventLayout},
    };
    for (const Case& c : cases)
    {
        // All four inputs are written for each row, so none carries over from the row before.
        state->Event().type = c.type;
        state->clip.mouseInside = c.mouseInside;
        state->enabled = c.enabled;
        state->hot->hotControl = c.hot;
        EXPECT_EQ(state->GetEventTypeForControl(c.control), c.expected) << c.what;
    }
}

TEST_F(GUIStateTest, ANamedControlIsBoundToTheNextIdOnce)
{
    ObjectGUIState object;
    Event(kEventLayout);
    state->BeginOnGUI(object);
    // The name waits in the state until the next GetControlID takes it; the second request finds
    // none waiting, hence the single entry.
    state->hasNextControlName = true;
    state->nextControlName = "ok";
    const int32_t id = state->GetControlID(4, kFocusKeyboard);
    const int32_t other = state->GetControlID(4, kFocusKeyboard);
    state->EndOnGUI();
    ASSERT_NE(state->namedControls, nullptr);
    ASSERT_EQ(state->namedControls->size(), 1u);
    EXPECT_EQ(state->namedControls->at("ok").id, id);
    EXPECT_NE(other, id);
    // No window is being drawn, which is recorded as -1.
    EXPECT_EQ(state->namedControls->at("ok").windowID, -1);
}
