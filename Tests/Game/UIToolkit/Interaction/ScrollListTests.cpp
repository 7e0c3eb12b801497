// Scroll views without a pointer: the recycling list moving items across the line and announcing
// their real indices, snapping with page flips along a sorted grid, the snap component with no
// area, any momentum damping, and an area without its panel.
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIRecyclingList.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollRelays.h"
#include "Tests/Game/UIToolkit/Interaction/InteractionTestSupport.h"

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

using ItemCall = std::tuple<std::string, int32_t, int32_t>;

// The lists, snap components and areas are driven by frames and direct calls. Item announcements
// and area events are recorded in statics, because the recording lambdas capture nothing.
class ScrollLists : public InteractionWorld
{
protected:
    void SetUp() override
    {
        InteractionWorld::SetUp();
        UICamera::inputScheme = UICamera::Touch;
        // The records are shared by the whole class and outlast a test, so each test has to start
        // with them empty.
        s_ItemCalls.clear();
        s_AreaEvents = 0;
    }
    // A clipped view with its scroll area, the clip region centred at (cx, 0), 100 x 100.
    rt::Ref<UIScrollArea> View(float cx, int32_t axes)
    {
        GO view = MakeObject("view");
        rt::Ref<UIPanel> panel = AddScript<UIPanel>(view);
        panel->SetClippingMode(UIPanel::ConstrainOnly);
        panel->set_baseClipRegion(Vector4(cx, 0, 100, 100));
        rt::Ref<UIScrollArea> area = AddScript<UIScrollArea>(view);
        // The axes are set before the first frame, so a list added later already finds the
        // direction it should lay out along.
        area->axes = axes;
        return area;
    }
    // n children under a new child of the area's object, named <prefix>0 ..., one spacing apart.
    GO Line(const rt::Ref<UIScrollArea>& area, const char* prefix, int n, bool horizontal = true)
    {
        GO line = MakeChild("line", area->get_gameObject());
        for (int i = 0; i < n; ++i)
        {
            GO item = MakeChild((prefix + std::to_string(i)).c_str(), line);
            // A horizontal line runs to the right and a vertical one runs down, so vertical items
            // have negative y: item 2 is at -200.
            item->get_transform()->set_localPosition(horizontal ? Vector3(100.0f * i, 0, 0) : Vector3(0, -100.0f * i, 0));
        }
        return line;
    }
    static void Record(UIRecyclingList* list)
    {
        // Attach this before the first frame or sort, or the announcements made while the items
        // are laid out are missed. In each record the second value is the item's place among the
        // children and the third is its real index.
        list->onItemUpdate = rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>, int32_t, int32_t)>(
            [](rt::Ref<OlvexEngine::GameObject> go, int32_t wrap, int32_t real) {
                s_ItemCalls.emplace_back(U(go->get_name()), wrap, real);
            });
    }
    // The position is local to the line, so scrolling the panel does not change it.
    static float X(const GO& line, int child) { return line->get_transform()->GetChild(child)->get_localPosition().x; }
    static rt::Ref<UIScrollArea::DragNotification> CountEvents()
    {
        return rt::MakeDelegate<void()>([] { ++s_AreaEvents; });
    }

    static inline std::vector<ItemCall> s_ItemCalls;
    static inline int s_AreaEvents = 0;
};

TEST_F(ScrollLists, AnItemPastHalfTheLineMovesToTheOtherEndUnlessTheRangeForbidsIt)
{
    struct Case
    {
        const char* what;
        int32_t min, max;
        float firstX;
        bool announcedAsFive;
        bool keepInView;
    };
    const Case cases[] = {
        {"unlimited", 0, 0, 500, true, false},
        {"real indices 0 to 4", 0, 4, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_ItemCalls.clear();
        // The view centre at list-local x 260: the item at 0 lies 260 from it, past the 250 of half the line.
        rt::Ref<UIScrollArea> area = View(260, UIScrollArea::Horizontal);
        // The flag starts as the opposite of what is expected, so the list itself must change it:
        // off when items can recycle without end, on when the range stops one.
        area->keepContentInView = !c.keepInView;
        GO line = Line(area, "i", 5);
        rt::Ref<UIRecyclingList> list = AddScript<UIRecyclingList>(line);
        list->minRealIndex = c.min;
        list->maxRealIndex = c.max;
        Record(list.get());
        Frame();
        EXPECT_EQ(X(line, 0), c.firstX);
        // The list is searched because the move is announced only after the five first
        // announcements, in which this item appeared with real index 0.
        const bool five = std::find(s_ItemCalls.begin(), s_ItemCalls.end(), ItemCall{"i0", 0, 5}) != s_ItemCalls.end();
        EXPECT_EQ(five, c.announcedAsFive);
        EXPECT_EQ(area->keepContentInView, c.keepInView);
        // Every item was announced from its laid-out place first.
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(s_ItemCalls[size_t(i)], (ItemCall{"i" + std::to_string(i), i, i}));
    }
}

TEST_F(ScrollLists, AListWithNoPanelAboveLogsOneErrorAndLeavesItsItems)
{
    GO loose = MakeObject("loose");
    for (int i = 0; i < 3; ++i)
        MakeChild(("n" + std::to_string(i)).c_str(), loose)->get_transform()->set_localPosition(Vector3(7.0f * i, 3, 0));
    rt::Ref<UIRecyclingList> list = AddScript<UIRecyclingList>(loose);
    Record(list.get());
    Frames(3);
    // These calls repeat by hand what the list would do on its own. Each one meets the missing
    // panel again, yet the error count must remain 1.
    list->SortByScrollAxis();
    list->SortByName();
    list->Recycle();
    EXPECT_EQ(Logged(UIInteractionTexts::kRecyclingListWithoutPanel), 1);
    EXPECT_EQ(list->items->count, 0);
    EXPECT_TRUE(s_ItemCalls.empty());
    EXPECT_FALSE(list->firstPass) << "Start still ends its first pass";
    // Steps of 7 and a y of 3 match no layout of the list, whose items are 100 apart, so any
    // sorting or placing would show.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loose->get_transform()->GetChild(i)->get_localPosition(), Vector3(7.0f * i, 3, 0));
}

TEST_F(ScrollLists, ListsLayOutAlongTheirAreasAxis)
{
    struct Case
    {
        int32_t axes;
        Vector3 third;
        int32_t thirdReal;
    };
    // The third item lies two steps of 100 from the start. Vertical lists run downwards, so its y
    // is -200 and its real index is -2, not 2.
    const Case cases[] = {
        {UIScrollArea::Horizontal, {200, 0, 0}, 2},
        {UIScrollArea::Vertical, {0, -200, 0}, -2},
    };
    for (const Case& c : cases)
    {
        s_ItemCalls.clear();
        rt::Ref<UIScrollArea> area = View(0, c.axes);
        GO line = Line(area, "v", 4, c.axes == UIScrollArea::Horizontal);
        line->get_transform()->GetChild(2)->set_localPosition(Vector3(7, 7, 7)); // out of line: the sort places it
        rt::Ref<UIRecyclingList> list = AddScript<UIRecyclingList>(line);
        // Three of the four items lie outside the 100 wide view, so culling is turned off to keep
        // it out of a test about placement.
        list->cullOffscreen = false;
        Record(list.get());
        // No frame has run yet, so the layout and the announcements checked below come from this
        // call.
        list->SortByScrollAxis();
        // The next check indexes the raw buffer, which is only valid when the items really were
        // gathered.
        ASSERT_EQ(list->items->count, 4);
        const Vector3 p = (*list->items->buffer)[2]->get_localPosition();
        EXPECT_EQ(p, c.third) << c.axes;
        EXPECT_EQ(std::get<2>(s_ItemCalls[2]), c.thirdReal);
    }
}

TEST_F(ScrollLists, AFlickPastTheThresholdMovesOneItemAlongTheGrid)
{
    struct Case
    {
        const char* what;
        int from;
        float travel;
        bool recycling;
        int to;
    };
    // The threshold is 100, so 150 pixels flip a page and 50 do not. Negative travel is a flick to
    // the left, which goes forward. At either end the item stays, unless a recycling list shares
    // the object: then 2 leads to 0 and 0 leads to 2.
    const Case cases[] = {
        {"150 px left moves to the next", 0, -150, false, 1},
        {"50 px snaps back", 0, -50, false, 0},
        {"150 px right moves back", 1, 150, false, 0},
        {"forward at the last item stays", 2, -150, false, 2},
        {"forward at the last item wraps with a recycling list", 2, -150, true, 0},
        {"back at the first item wraps with a recycling list", 0, 150, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        rt::Ref<UIScrollArea> area = View(0, UIScrollArea::Horizontal);
        GO strip = Line(area, "s", 3);
        rt::Ref<UIGridLayout> grid = AddScript<UIGridLayout>(strip);
        // The cell equals the spacing used by Line, so the grid leaves item n at x 100 * n, and
        // the expected spring targets rest on that.
        grid->cellSizeX = 100;
        // Flipping follows the grid's sorted order. The names s0, s1 and s2 sort into the order of
        // the children, so the next page is also the next child.
        grid->sortMode = UIGridLayout::ByName;
        rt::Ref<UIScrollSnapToChild> snap = AddScript<UIScrollSnapToChild>(strip);
        snap->pageFlipThreshold = 100;
        Frame();
        // The clip region is centred on x 0, where the first child lies, so the first frame must
        // snap to it.
        ASSERT_EQ(snap->GetSnappedObject().get(), strip->get_transform()->GetChild(0)->get_gameObject().get());
        EXPECT_EQ(area->snapHelper.get(), snap.get());
        // The list is added after the first snap and gets no frame of its own before Snap, so
        // wrapping depends on its being there and not on items it has already moved.
        if (c.recycling)
            AddScript<UIRecyclingList>(strip);
        // The item `from` centred and snapped on last, then a flick of `travel` pixels.
        area->MoveBy(Vector3(-100.0f * c.from, 0, 0));
        snap->snappedObject = strip->get_transform()->GetChild(c.from)->get_gameObject();
        rt::Ref<UICamera::PointerState> pointer = rt::New<UICamera::PointerState>();
        // Snap takes the length of the flick from the active pointer, so no press or drag has to
        // be simulated.
        pointer->totalDelta = OlvexEngine::Vector2(c.travel, 0);
        UICamera::activePointer = pointer;
        snap->Snap();
        // The pointer is static, so it is cleared at once to keep this flick from reaching later
        // frames and cases.
        UICamera::activePointer = nullptr;
        EXPECT_EQ(U(snap->GetSnappedObject()->get_name()), "s" + std::to_string(c.to));
        rt::Ref<UIPanelSpring> spring = area->get_gameObject()->GetComponent<UIPanelSpring>();
        // This is the engine's own test for a living object. It is asserted because the lines
        // below read the spring's fields.
        ASSERT_TRUE(OlvexEngine::Object::op_Implicit(spring.get()));
        // Centring an item means moving the panel the opposite way by the item's offset: item 1 at
        // x 100 needs a target of -100.
        EXPECT_EQ(spring->targetPosition.x, -100.0f * c.to) << "the panel springs to centre it";
        EXPECT_EQ(spring->springStrength, 8.0f);
    }
    EXPECT_EQ(Logged(UIInteractionTexts::kPageFlipWithoutGrid), 0);
}

TEST_F(ScrollLists, ASnapComponentWithNoAreaAboveWarnsOnceAndDisablesItself)
{
    GO loose = MakeObject("loose");
    // The object has a child to snap to, so the missing area is the only reason left for the
    // component to give up.
    MakeChild("item", loose);
    rt::Ref<UIScrollSnapToChild> snap = AddScript<UIScrollSnapToChild>(loose);
    // Several frames show that the warning is not repeated, which holds because the component
    // turns itself off.
    Frames(3);
    EXPECT_EQ(Logged(UIInteractionTexts::kSnapWithoutAreaBefore), 1);
    EXPECT_FALSE(snap->get_enabled());
    EXPECT_EQ(snap->GetSnappedObject().get(), nullptr);
}

TEST_F(ScrollLists, AnyMomentumDampingKeepsTheContentFinite)
{
    struct Case
    {
        float damping;
        bool stops; // the momentum is gone after one frame
    };
    // Momentum survives the first frame with a damping up to 500 and is gone at 1000. 5000 lies
    // far beyond that limit and must stop the content in the same way.
    const Case cases[] = {{0.0f, false}, {9.0f, false}, {500.0f, false}, {1000.0f, true}, {5000.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.damping);
        rt::Ref<UIScrollArea> area = View(0, UIScrollArea::Horizontal);
        rt::Ref<InteractionWidget> content = Widget("content", area->get_gameObject());
        // The content is four times as wide as the view, so there is something to scroll.
        content->SetSize(400, 100);
        area->momentumDamping = c.damping;
        Frame();
        // The first frame lets the area and its content settle, so the momentum is not spent or
        // replaced during start-up.
        area->SetMomentum(Vector3(3, 0, 0));
        Frame();
        const Vector3 p = area->get_transform()->get_localPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << p.x;
        EXPECT_EQ(area->GetMomentum().x == 0.0f, c.stops);
        // A bad value may need several steps to show up. The later check covers both the panel's
        // position and its scroll offset, since both follow the content.
        Frames(20);
        const Vector3 q = area->get_transform()->get_localPosition();
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(area->GetPanel()->GetScrollOffset().x)) << q.x;
    }
}

TEST_F(ScrollLists, AnAreaWithoutAPanelDoesNothingAndRaisesNothing)
{
    GO bare = MakeObject("bare");
    rt::Ref<UIScrollArea> area = AddScript<UIScrollArea>(bare);
    area->softDragStart = false;
    // All four events share one counter, so a single zero at the end shows that none of them was
    // raised.
    area->onDragBegan = CountEvents();
    area->onDragEnded = CountEvents();
    area->onMomentumStep = CountEvents();
    area->onCameToRest = CountEvents();
    Frame();
    // A full press, drag, wheel and release comes first, then the calls that move the content from
    // code. None of them may rely on a panel being there.
    area->ApplyPress(true);
    area->ApplyDrag();
    area->ApplyWheel(1.0f);
    area->ApplyPress(false);
    area->MoveBy(Vector3(10, 0, 0));
    area->SetScrollFraction(1, 1, true);
    area->RefreshBars(true);
    area->ResetToStart();
    // False means that nothing was moved, and it must be the answer for either argument.
    EXPECT_FALSE(area->ClampToView(false));
    EXPECT_FALSE(area->ClampToView(true));
    Frames(3);
    EXPECT_EQ(s_AreaEvents, 0);
    // The move by 10 above would have left its trace here if the area had shifted its own object
    // without a panel.
    EXPECT_EQ(bare->get_transform()->get_localPosition(), Vector3(0, 0, 0));
    EXPECT_EQ(m_Log->Lines().size(), 0u) << m_Log->All();
}
} // namespace
} // namespace toolkit_test
