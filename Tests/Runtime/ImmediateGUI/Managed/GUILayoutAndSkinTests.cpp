// Automatic layout (measuring and placing rows, columns and scroll groups, the per-event walk) and
// the skin's style table; windows routed ahead of the GUI behind them.

#include "Runtime/ImmediateGUI/GUIWindows.h"
#include "Tests/Runtime/ImmediateGUI/Managed/ManagedGUITestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace OlvexEngine;

// Checks automatic layout by building entries and groups by hand, measuring them with ComputeWidth
// before PlaceHorizontally places them, and reading the rects that come out. Tests that need a
// live GUI pass wrap it in BeginOnGUI and EndOnGUI, publish a current Event and clear it
// afterwards, because that state is shared by the whole process. The skin test fills its own new
// skin and looks styles up by slot and by name. The cursor and window tests instead send whole
// events through the dispatcher to a probe behaviour.
class GUILayoutTest : public ::testing::Test
{
protected:
    // Only the first call starts the engine; later ones return the same instance, so what a test
    // changes in it carries over to the next test.
    void SetUp() override { EnsureGUIEngine(); }
    // An entry of fixed size whose style has the given margins.
    static rt::Ref<LayoutEntry> Fixed(float w, float h, int left = 0, int right = 0)
    {
        // Each entry gets its own style, so setting margins for one can't move another.
        rt::Ref<OlvexEngine::GUIStyle> style = rt::New<OlvexEngine::GUIStyle>();
        style->Native()->m_Margin = ::RectOffset{left, right, 0, 0};
        return rt::New<LayoutEntry>(w, w, h, h, style);
    }
};

TEST_F(GUILayoutTest, ARowSpacesItsFixedEntries)
{
    rt::Ref<LayoutGroup> row = rt::New<LayoutGroup>();
    row->isVertical = false;
    row->spacing = 5.0f;
    rt::Ref<LayoutEntry> a = Fixed(10, 10), b = Fixed(10, 10);
    // With no stretch the entries stay 10 wide, although the row is later given 40 and needs only
    // 25.
    a->stretchWidth = b->stretchWidth = 0;
    row->AddEntry(a);
    row->AddEntry(b);
    row->ComputeWidth();
    // 10 + 5 + 10: the spacing counts once, between the two entries. Fixed entries have equal
    // bounds, so the minimum and maximum agree.
    EXPECT_FLOAT_EQ(row->childMinWidth, 25.0f);
    EXPECT_FLOAT_EQ(row->childMaxWidth, 25.0f);
    row->PlaceHorizontally(0.0f, 40.0f);
    EXPECT_FLOAT_EQ(a->rect.x, 0.0f);
    EXPECT_FLOAT_EQ(b->rect.x, 15.0f);
    EXPECT_FLOAT_EQ(b->rect.width, 10.0f);
}

TEST_F(GUILayoutTest, PlacedPositionsRoundHalvesToEven)
{
    // Rounding halves away from zero would give 13 here and -3 for -2.5; only 13.5 comes out as 14
    // under both rules.
    EXPECT_EQ(RoundHalfToEven(12.5f), 12.0f);
    EXPECT_EQ(RoundHalfToEven(13.5f), 14.0f);
    EXPECT_EQ(RoundHalfToEven(-2.5f), -2.0f);
    rt::Ref<LayoutGroup> row = rt::New<LayoutGroup>();
    row->isVertical = false;
    rt::Ref<LayoutEntry> a = Fixed(12.5f, 10), b = Fixed(1, 10), c = Fixed(1, 10);
    for (auto e : {a, b, c})
    {
        e->stretchWidth = 0;
        row->AddEntry(e);
    }
    row->ComputeWidth();
    row->PlaceHorizontally(0.0f, 100.0f);
    EXPECT_EQ(b->rect.x, 12.0f);  // 12.5
    // Only an unrounded running position gives this: 12.5 + 1 = 13.5 goes to 14, while adding 1 to
    // b's rounded 12 would give 13.
    EXPECT_EQ(c->rect.x, 14.0f);  // 13.5
}

TEST_F(GUILayoutTest, AColumnWithoutStylePassesItsChildrensMarginsOn)
{
    rt::Ref<LayoutGroup> column = rt::New<LayoutGroup>();
    rt::Ref<LayoutEntry> a = Fixed(10, 10, 4, 6), b = Fixed(10, 10, 3, 8);
    // The high maximum keeps the entries' own range from capping the widths, so the margins alone
    // decide the results below.
    a->maxWidth = b->maxWidth = 1000.0f;
    column->AddEntry(a);
    column->AddEntry(b);
    column->ComputeWidth();
    // The column takes the smallest margin on each side: min(4, 3) = 3 on the left and min(6, 8) =
    // 6 on the right.
    EXPECT_EQ(column->ownMargin->get_left(), 3);
    EXPECT_EQ(column->ownMargin->get_right(), 6);
    // Each child is inset by what its margin exceeds the column's. For a that is 1 on the left and
    // 0 on the right, so x = 3 + 1 and width = 50 - 1; for b it is 0 and 2, so x = 3 and width =
    // 50 - 2.
    column->PlaceHorizontally(3.0f, 50.0f);
    EXPECT_FLOAT_EQ(a->rect.x, 4.0f);
    EXPECT_FLOAT_EQ(a->rect.width, 49.0f);
    EXPECT_FLOAT_EQ(b->rect.x, 3.0f);
    EXPECT_FLOAT_EQ(b->rect.width, 48.0f);
}

TEST_F(GUILayoutTest, OptionsAdjustTheRangeAndMarkTheGroupsPadding)
{
    rt::Ref<LayoutGroup> group = rt::New<LayoutGroup>();
    group->minWidth = 50.0f;
    group->maxWidth = 80.0f;
    LayoutOptions options = rt::NewArray<rt::Ref<LayoutOption>>(1);
    (*options)[0] = rt::New<LayoutOption>(int32_t(kOptionMaxWidth), rt::Ref<rt::Object>(rt::BoxValue(30.0f)));
    group->ApplyOptions(options);
    // A maximum of 30 below the minimum of 50 pulls the minimum down, so the range never turns
    // inside out.
    EXPECT_FLOAT_EQ(group->minWidth, 30.0f);
    EXPECT_TRUE(group->keepVerticalPadding);
    EXPECT_FALSE(group->keepHorizontalPadding);
    (*options)[0] = rt::New<LayoutOption>(int32_t(kOptionMinWidth), rt::Ref<rt::Object>(rt::BoxValue(90.0f)));
    group->ApplyOptions(options);
    // The same rule from the other side: the maximum was left at 30, and a minimum of 90 lifts it.
    EXPECT_FLOAT_EQ(group->maxWidth, 90.0f);
    (*options)[0] = rt::New<LayoutOption>(int32_t(kOptionFixedWidth), rt::Ref<rt::Object>(rt::BoxValue(int32_t(3))));
    // The option's value is unboxed as a float without conversion, so a boxed integer raises an
    // exception even though 3 would be a usable width.
    EXPECT_EQ(RaisedBy([&] { group->ApplyOptions(options); }).klass, rt::ClassOf<sys::InvalidCastException>());
}

TEST_F(GUILayoutTest, AScrollGroupTooSmallForItsContentShowsTheHorizontalBar)
{
    rt::Ref<ScrollLayoutGroup> scroll = rt::New<ScrollLayoutGroup>();
    rt::Ref<LayoutEntry> content = Fixed(200, 200);
    content->stretchWidth = 0;
    scroll->AddEntry(content);
    scroll->ComputeWidth();
    scroll->PlaceHorizontally(0.0f, 100.0f);
    EXPECT_TRUE(scroll->showsHorizontalBar);
    // The content keeps its full 200 and is scrolled, while the group's own rect stays at the 100
    // it was given.
    EXPECT_FLOAT_EQ(scroll->clientWidth, 200.0f);
    EXPECT_FLOAT_EQ(scroll->rect.width, 100.0f);
}

TEST_F(GUILayoutTest, GetNextPastTheEndAndAUsedEventsRequest)
{
    rt::Ref<LayoutGroup> group = rt::New<LayoutGroup>();
    group->AddEntry(Fixed(1, 1));
    // Takes the group's only entry, so the next call is the one past the end.
    group->GetNext();
    const Raised raised = RaisedBy([&] { group->GetNext(); });
    EXPECT_EQ(raised.klass, rt::ClassOf<sys::ArgumentException>());
    EXPECT_NE(raised.message.find("1"), std::string::npos);
    ObjectGUIState object;
    GUIState& state = GetGUIState();
    // The type is set before BeginOnGUI so that the whole pass, and the Event made from it, sees a
    // used event.
    state.Event().type = kEventUsed;
    state.BeginOnGUI(object);
    rt::Ref<Event> current = rt::New<Event>(state.currentEvent);
    Event::set_current(current);
    // A used event gets a placeholder of 1 by 1 at x 0; no layout pass has prepared an entry for
    // this request.
    const Rect r = GUILayoutUtility::RequestRect(GUIContent::ScratchText(Str("x")), OlvexEngine::GUIStyle::get_emptyStyle(), nullptr);
    state.EndOnGUI();
    Event::set_current(nullptr);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.width, 1.0f);
    EXPECT_EQ(r.height, 1.0f);
}

TEST_F(GUILayoutTest, TheTopGroupFitsTheScreenInPoints)
{
    struct Case
    {
        // The entry may grow to this width. 1000 is cut to the screen's 640 / 2 = 320 points,
        // while 100 already fits and stays.
        float entryMax;
        float expectedWidth;
    } cases[] = {{1000.0f, 320.0f}, {100.0f, 100.0f}};
    GUIState& state = GetGUIState();
    for (const Case& c : cases)
    {
        ObjectGUIState object;
        state.Event().type = kEventLayout;
        state.BeginOnGUI(object);
        Event::set_current(rt::New<Event>(static_cast<void*>(state.currentEvent)));
        GUILayoutUtility::StartLayout(4242);
        rt::Ref<LayoutEntry> entry = rt::New<LayoutEntry>(10.0f, c.entryMax, 10.0f, 10.0f, OlvexEngine::GUIStyle::get_emptyStyle());
        GUILayoutUtility::current->activeGroup->AddEntry(entry);
        state.pixelsPerPoint = 2.0f; // the 640-pixel screen is 320 points wide
        GUILayoutUtility::FinishLayout();
        // The state outlives this case, so the scale goes back at once; the rect was settled
        // inside FinishLayout.
        state.pixelsPerPoint = 1.0f;
        EXPECT_FLOAT_EQ(GUILayoutUtility::current->activeGroup->rect.width, c.expectedWidth) << c.entryMax;
        state.EndOnGUI();
        Event::set_current(nullptr);
    }
}

TEST_F(GUIBehaviourTest, ALockedCursorPutsTheMouseFarOutside)
{
    AddProbe();
    Vector2 seen(0, 0);
    GUITest::OnGUIBody() = [&] { seen = Event::get_current()->get_mousePosition(); };
    // The screen object is shared by all tests, so the lock is lifted again right after the
    // dispatch.
    EnsureGUIEngine().screen->locked = true;
    Dispatch(kEventRepaint, 30.0f, 40.0f);
    EnsureGUIEngine().screen->locked = false;
    EXPECT_FLOAT_EQ(seen.x, -10000.0f);
    EXPECT_FLOAT_EQ(seen.y, -10000.0f);
    // The same event once more shows that the far position lasts only as long as the lock.
    Dispatch(kEventRepaint, 30.0f, 40.0f);
    EXPECT_FLOAT_EQ(seen.x, 30.0f);
}

TEST_F(GUILayoutTest, TheSkinFindsItsTwentyStylesByNameIgnoringCase)
{
    rt::Ref<GUISkin> skin = NewSkin();
    // Holds addresses, so a style shared by two slots would leave fewer than twenty members.
    std::set<OlvexEngine::GUIStyle*> distinct;
    for (int slot = 1; slot <= GUISkin::kBuiltinStyleCount; ++slot)
    {
        ASSERT_TRUE(skin->GetSlot(slot)) << slot;
        distinct.insert(skin->GetSlot(slot).get());
        // Slots count from 1 and the name table from 0.
        EXPECT_EQ(rt::StringToUtf8(skin->GetSlot(slot)->get_name().get()), GUISkin::kBuiltinStyleNames[slot - 1]);
    }
    EXPECT_EQ(distinct.size(), 20u);
    EXPECT_EQ(skin->Styles()->get_Count(), 20);
    EXPECT_EQ(skin->LookupStyle(Str("BUTTON")).get(), skin->GetSlot(2).get());
    // A custom style named like slot 1 hides it in the table; the slot keeps its own.
    rt::Ref<OlvexEngine::GUIStyle> custom = rt::New<OlvexEngine::GUIStyle>();
    custom->set_name(Str("Box"));
    // Element 0 stays null, so rebuilding the table also has to get past an empty entry.
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GUIStyle>>> customs = rt::NewArray<rt::Ref<OlvexEngine::GUIStyle>>(2);
    (*customs)[1] = custom;
    // Taken before the custom styles go in, to show afterwards that the slot still holds the same
    // object.
    rt::Ref<OlvexEngine::GUIStyle> box = skin->GetSlot(1);
    skin->set_customStyles(customs);
    EXPECT_EQ(skin->LookupStyle(Str("box")).get(), custom.get());
    EXPECT_EQ(skin->GetSlot(1).get(), box.get());
    // An unknown name gives the fallback style, red and stretching.
    LogCapture log;
    rt::Ref<OlvexEngine::GUIStyle> fallback = skin->StyleByName(Str("nothing"));
    EXPECT_EQ(fallback.get(), GUISkin::get_fallbackStyle().get());
    EXPECT_TRUE(fallback->get_stretchHeight());
    EXPECT_EQ(fallback->get_normal()->get_textColor().r, 1.0f);
    EXPECT_EQ(fallback->get_normal()->get_textColor().g, 0.0f);
    EXPECT_NE(log.All().find("nothing"), std::string::npos);
    // A slot set to null is filled again.
    skin->SetSlot(5, nullptr);
    EXPECT_TRUE(skin->GetSlot(5));
}

namespace
{
// The window function's lambda captures nothing, so it records the window ids it is called with
// here. The list lives as long as the process and has to be cleared before a count matters.
std::vector<int32_t>& WindowCalls()
{
    static std::vector<int32_t> calls;
    return calls;
}
} // namespace

TEST_F(GUIBehaviourTest, ClickingARearWindowFrontsAndFocusesItAndTheClickStopsThere)
{
    AddProbe();
    // The GUI body captures this by reference, so changing it takes effect at the next dispatch.
    bool declareSecond = true;
    std::vector<int32_t> behindSaw;
    rt::Handle<rt::Object> function(rt::MakeDelegate<void(int32_t)>([](int32_t id) {
        WindowCalls().push_back(id);
        if (Event::get_current()->get_rawType() == kEventMouseDown)
            Event::get_current()->Use();
    }));
    GUITest::OnGUIBody() = [&] {
        GUIState& state = GetGUIState();
        behindSaw.push_back(Event::get_current()->get_rawType());
        if (Event::get_current()->get_rawType() == kEventLayout)
        {
            AddWindow(state, 1, Rectf{0, 0, 100, 100}, function.get(), nullptr, nullptr, false);
            if (declareSecond)
                AddWindow(state, 2, Rectf{50, 50, 100, 100}, function.get(), nullptr, nullptr, false);
        }
    };
    // Without a window state the hooks leave the event alone.
    GUIState& state = GetGUIState();
    state.Event().type = kEventMouseDown;
    BeginWindows(state, false, true);
    EndWindows(state, true);
    EXPECT_EQ(state.Event().type, kEventMouseDown);

    Dispatch(kEventLayout);
    GUIWindowState* windows = GUIManagerIfExists()->screenKeyboardState.windows;
    ASSERT_NE(windows, nullptr);
    ASSERT_EQ(windows->windows.size(), 2u);
    EXPECT_EQ(windows->windows[0]->id, 1);
    // Drops what the layout pass recorded, so that the checks below see the click alone.
    WindowCalls().clear();
    behindSaw.clear();
    // (140, 140) lies inside window 2, which spans 50 to 150, and outside window 1, which ends at
    // 100. The click therefore goes to the rear window without the front one covering it.
    EXPECT_EQ(Dispatch(kEventMouseDown, 140.0f, 140.0f), kEventUsed);
    EXPECT_EQ(windows->windows[0]->id, 2);
    EXPECT_EQ(windows->focusedWindowID, 2);
    EXPECT_NE(std::find(WindowCalls().begin(), WindowCalls().end(), 2), WindowCalls().end());
    // The body records the raw type of each event it gets, so a count of zero means the click
    // never reached the GUI behind the windows.
    EXPECT_EQ(std::count(behindSaw.begin(), behindSaw.end(), int32_t(kEventMouseDown)), 0);
    // A window not declared in a layout pass goes.
    declareSecond = false;
    Dispatch(kEventLayout);
    ASSERT_EQ(windows->windows.size(), 1u);
    EXPECT_EQ(windows->windows[0]->id, 1);
    // Window 2 held the focus, and the focus is cleared along with it.
    EXPECT_EQ(windows->focusedWindowID, -1);
    // The manager's pointer is nulled as the state is deleted, so nothing keeps a dangling pointer
    // and later tests start without windows.
    DeleteWindowState(std::exchange(GUIManagerIfExists()->screenKeyboardState.windows, nullptr));
}
