// The GUI frame through the dispatcher: which events reach OnGUI, focus after presses and tabs, a
// button's click, and an OnGUI that throws.

#include "Tests/Runtime/ImmediateGUI/Managed/ManagedGUITestSupport.h"

#include <gtest/gtest.h>

// Sends whole GUI events through the manager to probe behaviours, whose OnGUI runs the function
// stored in GUITest::OnGUIBody(). The registration exposes that method by name to the script
// runtime. A test adds its probes, usually sets a body, delivers events with Dispatch or through
// the queue, and then checks what the body recorded, the hot control, the keyboard focus or the
// log. A body runs in the layout pass as well as in the event's own pass, so whatever it records
// covers both.
OLX_REGISTER(GUITest::Probe, "GUITest", "Assembly - Game.dll")
{
    c.method("OnGUI", &GUITest::Probe::OnGUI);
}

using namespace OlvexEngine;

TEST_F(GUIBehaviourTest, MouseMovesNeverReachOnGUIAndEveryOtherEventAndTheRepaintDo)
{
    AddProbe();
    std::vector<int32_t> seen;
    GUITest::OnGUIBody() = [&] { seen.push_back(Event::get_current()->get_rawType()); };
    GUIEventManager& queue = *GUIEventManagerInstance();
    // Events left in the shared queue would otherwise show up in the recorded list.
    queue.Clear();
    for (int64_t type : {kEventMouseMove, kEventKeyDown})
    {
        GUIEventRecord record;
        record.type = type;
        queue.QueueEvent(record);
    }
    // Of the two queued events only the key-down gets through, with its layout pass; Repaint then
    // adds another pair, which makes four entries.
    GUIManagerIfExists()->ProcessInputEvents();
    GUIManagerIfExists()->Repaint();
    queue.Clear();
    // Each delivered event runs a layout pass first.
    EXPECT_EQ(seen, (std::vector<int32_t>{kEventLayout, kEventKeyDown, kEventLayout, kEventRepaint}));
}

TEST_F(GUIBehaviourTest, AnUnusedPressClearsTheKeyboardControl)
{
    AddProbe();
    // Any value other than zero would do; no control of this test takes the press.
    GUIManagerIfExists()->screenKeyboardState.keyboardControl = 42;
    Dispatch(kEventMouseDown, 5.0f, 5.0f);
    EXPECT_EQ(GUIManagerIfExists()->screenKeyboardState.keyboardControl, 0);
}

TEST_F(GUIBehaviourTest, AButtonAnswersTrueOnceOnAReleaseInside)
{
    AddProbe();
    std::vector<bool> answers;
    // One answer is added per pass, layout included, so the test counts the true answers and not
    // the entries.
    GUITest::OnGUIBody() = [&] { answers.push_back(GUI::Button(Rect(10, 10, 50, 20), Str("ok"))); };
    // The point (20, 15) lies in the button, which spans 10 to 60 across and 10 to 30 down.
    EXPECT_EQ(Dispatch(kEventMouseDown, 20.0f, 15.0f), kEventUsed);
    EXPECT_NE(GetGUIState().hot->hotControl, 0);
    EXPECT_EQ(Dispatch(kEventMouseUp, 21.0f, 16.0f), kEventUsed);
    EXPECT_EQ(GetGUIState().hot->hotControl, 0);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), true), 1);
    // The single true is the last answer, so it came from the release and not from the press or a
    // layout pass.
    EXPECT_TRUE(answers.back());
    answers.clear();
    // Released outside: no click, but the hot control is given up.
    Dispatch(kEventMouseDown, 20.0f, 15.0f);
    // The button gets this release although the mouse is outside, because it is the hot control;
    // otherwise it could not let go.
    Dispatch(kEventMouseUp, 200.0f, 150.0f);
    EXPECT_EQ(std::count(answers.begin(), answers.end(), true), 0);
    EXPECT_EQ(GetGUIState().hot->hotControl, 0);
}

TEST_F(GUIBehaviourTest, SpaceActivatesTheButtonWithTheKeyboardFocusOnly)
{
    AddProbe();
    std::vector<bool> answers;
    GUITest::OnGUIBody() = [&] { answers.push_back(GUI::Button(Rect(10, 10, 50, 20), Str("ok"))); };
    // A press inside makes the button hot, which names its id; a release outside lets it go unclicked.
    Dispatch(kEventMouseDown, 20.0f, 15.0f);
    // Has to be read before the release, which sets the hot control back to 0.
    const int32_t button = GetGUIState().hot->hotControl;
    ASSERT_NE(button, 0);
    Dispatch(kEventMouseUp, 200.0f, 150.0f);
    // A reference to the live field, so the assignment in the loop really moves the focus.
    int32_t& focus = GUIManagerIfExists()->screenKeyboardState.keyboardControl;
    struct Case
    {
        int32_t focus;
        int32_t character;
        bool clicked;
    } cases[] = {{button, ' ', true}, {button, 'a', false}, {button + 1, ' ', false}};
    // Space on the focused button clicks it; another character does not, nor does space while a
    // different id has the focus. The event is used only when it clicked, so other keys stay
    // available.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "focus " << c.focus << " character " << c.character);
        answers.clear();
        focus = c.focus;
        const int64_t after = Dispatch(kEventKeyDown, 0.0f, 0.0f, c.character);
        EXPECT_EQ(std::count(answers.begin(), answers.end(), true), c.clicked ? 1 : 0);
        EXPECT_EQ(after == kEventUsed, c.clicked);
    }
}

TEST_F(GUIBehaviourTest, TabMovesTheFocusAcrossBehavioursAndWraps)
{
    AddProbe("first");
    AddProbe("second");
    std::vector<int32_t> ids;
    GUITest::OnGUIBody() = [&] { ids.push_back(GUIUtility::GetControlID(77, kFocusKeyboard)); };
    Dispatch(kEventRepaint); // the layout pass runs both behaviours first
    // The layout pass comes first and adds one id per behaviour, so the first two entries are one
    // from each; the repaint pass adds more.
    ASSERT_GE(ids.size(), 2u);
    const int32_t first = ids[0], second = ids[1];
    ASSERT_NE(first, second);
    // Character 9 is a tab. From no focus it goes to the first control, then to the second, then
    // wraps to the first; with shift it wraps backwards to the second.
    Dispatch(kEventKeyDown, 0, 0, 9);
    EXPECT_EQ(GUIManagerIfExists()->screenKeyboardState.keyboardControl, first);
    Dispatch(kEventKeyDown, 0, 0, 9);
    EXPECT_EQ(GUIManagerIfExists()->screenKeyboardState.keyboardControl, second);
    Dispatch(kEventKeyDown, 0, 0, 9);
    EXPECT_EQ(GUIManagerIfExists()->screenKeyboardState.keyboardControl, first);
    Dispatch(kEventKeyDown, 0, 0, 9, kModifierShift);
    EXPECT_EQ(GUIManagerIfExists()->screenKeyboardState.keyboardControl, second);
}

TEST_F(GUIBehaviourTest, AThrowingOnGUIIsLoggedAndLeavesNoClipPushedNorDepthRaised)
{
    ::ScriptBehaviour* probe = AddProbe();
    GUITest::OnGUIBody() = [] { rt::ThrowNew<sys::InvalidOperationException>("broken GUI"); };
    {
        LogCapture log;
        Dispatch(kEventRepaint);
        EXPECT_NE(log.All().find("broken GUI"), std::string::npos);
    }
    // The exception skips the rest of OnGUI, so the frame itself has to unwind the clip stack and
    // the depth, or the next event would start with leftovers.
    EXPECT_EQ(GetGUIState().clip.Count(), 0);
    EXPECT_EQ(GetGUIState().onGUIDepth, 0);
    // The exit-GUI exception ends the frame silently, also as an inner exception.
    GUITest::OnGUIBody() = [] { GUIUtility::ExitGUI(); };
    {
        LogCapture log;
        Dispatch(kEventRepaint);
        EXPECT_EQ(log.All().find("ExitGUI"), std::string::npos) << log.All();
    }
    // The exit exception sits inside an ordinary one, so the check has to follow inner exceptions.
    // A plain exception or null gives false.
    rt::Ref<sys::Exception> wrapped = rt::New<sys::Exception>(Str("outer"), rt::Ref<sys::Exception>(rt::New<ExitGUIException>()));
    EXPECT_TRUE(GUIUtility::EndGUIFromException(wrapped));
    EXPECT_FALSE(GUIUtility::EndGUIFromException(rt::Ref<sys::Exception>(rt::New<sys::Exception>(Str("other")))));
    EXPECT_FALSE(GUIUtility::EndGUIFromException(nullptr));
    (void)probe;
}

TEST_F(GUIBehaviourTest, AskingForMoreRectanglesThanTheLayoutEventRegisteredIsLoggedAndTheNextFrameLaysOutAnew)
{
    AddProbe();
    int repaints = 0;
    GUITest::OnGUIBody() = [&] {
        GUILayout::Label(Str("one"), nullptr);
        // The counter moves only during repaint, since the type is tested first. The first repaint
        // therefore asks for a second label that its layout pass never registered, while later
        // ones ask for a single label.
        if (Event::get_current()->get_type() == kEventRepaint && repaints++ == 0)
            GUILayout::Label(Str("two"), nullptr);
    };
    {
        LogCapture log;
        Dispatch(kEventRepaint);
        // The exception is caught and logged within the frame; it does not escape from Dispatch.
        EXPECT_NE(log.All().find("ArgumentException"), std::string::npos) << log.All();
    }
    EXPECT_EQ(GetGUIState().clip.Count(), 0);
    EXPECT_EQ(GetGUIState().onGUIDepth, 0);
    LogCapture log;
    Dispatch(kEventRepaint);
    EXPECT_EQ(log.All().find("ArgumentException"), std::string::npos) << log.All();
}

TEST_F(GUIBehaviourTest, GUICallsOutsideOnGUIRaiseArgumentException)
{
    // These calls come straight from the test body, with no OnGUI running, and even reading the
    // skin is refused there.
    const rt::ClassRecord* argument = rt::ClassOf<sys::ArgumentException>();
    EXPECT_EQ(RaisedBy([] { GUI::Label(Rect(0, 0, 10, 10), Str("x")); }).klass, argument);
    EXPECT_EQ(RaisedBy([] { GUI::Box(Rect(0, 0, 10, 10), Str("x")); }).klass, argument);
    EXPECT_EQ(RaisedBy([] { GUI::Button(Rect(0, 0, 10, 10), Str("x")); }).klass, argument);
    EXPECT_EQ(RaisedBy([] { GUI::get_skin(); }).klass, argument);
}

TEST_F(GUIBehaviourTest, AfterBeginGUITheSkinIsTheDefaultAndNothingChanged)
{
    AddProbe();
    rt::Ref<GUISkin> skin;
    // Starts as true, so the false expected at the end can only come from the body.
    bool changed = true;
    GUITest::OnGUIBody() = [&] {
        skin = GUI::get_skin();
        changed = GUI::get_changed();
        // The layout pass leaves this at true, yet the repaint pass reads false again, so the flag
        // is reset before each pass. The skin set below is likewise back to the default by then.
        GUI::set_changed(true);
        // A destroyed skin selects the default one.
        rt::Ref<GUISkin> gone = NewSkin();
        // Destroys the native object while the managed one is still held, so set_skin gets a
        // reference that is not null but has nothing behind it.
        DestroyObjectNow(static_cast<::Object*>(ScriptApi::GetCachedPtr(gone.get())));
        GUI::set_skin(gone);
        EXPECT_EQ(GUI::get_skin().get(), EnsureGUIEngine().skin.get());
    };
    Dispatch(kEventRepaint);
    EXPECT_EQ(skin.get(), EnsureGUIEngine().skin.get());
    EXPECT_FALSE(changed);
}
