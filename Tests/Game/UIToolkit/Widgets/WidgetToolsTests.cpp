// The utilities over widgets and panels: depth compaction, shifting, raising and lowering; methods
// run by name over a tree; pixel snapping; edge growing and pivot resizing; widget bounds.
#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Panels/UIScreenFit.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Game/UIToolkit/Widgets/UIWidgetMath.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <string>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector3;

// The call log lives in a function static so that widgets invoked by name, which have no link to
// the test, can write to it. It outlasts a test, hence the clearing in SetUp.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Records the calls that reach it under the name of its object, which lets a test check both which
// widgets were called and in what order.
class ToolWidget : public UIWidgetBase
{
    OLX_CLASS(ToolWidget, UIWidgetBase)
public:
    void Mark() { Calls().push_back("Mark " + rt::StringToUtf8(get_name().get())); }
};
} // namespace
} // namespace toolkit_test

OLX_REGISTER_NAMED(toolkit_test::ToolWidget, "ToolWidget", "Tests", "Assembly - Game.dll")
{
    // Lookup by name goes through this registration; without it a call to "Mark" would find no
    // method.
    c.method("Mark", &toolkit_test::ToolWidget::Mark);
}

namespace toolkit_test
{
namespace
{
// Draw calls, the panel list and the last update frame are static and outlive the objects of one
// test. The fixture resets them before and after each test, so that neither a previous test nor a
// following suite sees leftovers.
class WidgetTools : public ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        Reset();
        Calls().clear();
    }
    void TearDown() override
    {
        ToolkitWorld::TearDown();
        Reset();
    }
    static void Reset()
    {
        UIDrawCall::ReleaseAll();
        UIPanel::GetPanelList()->Clear();
        // No real frame count is negative, so the panel pass cannot be mistaken for one that has
        // already run in the current frame.
        UIPanel::lastUpdateFrame = -1;
    }
    // The depth is set before the first frame, so it is already in place when the widget joins its
    // panel.
    rt::Ref<ToolWidget> Widget(const char* name, const GO& parent, int32_t depth)
    {
        rt::Ref<ToolWidget> w = AddScript<ToolWidget>(MakeChild(name, parent));
        w->SetDepth(depth);
        return w;
    }
    static Vector3 Left(UIWidgetBase* w)
    {
        return Vector3((*w->GetLocalCornerPoints())[0].x + w->get_transform()->get_localPosition().x, 0, 0);
    }
    // Gives the edge in the parent's space by adding the position to the upper right corner. This
    // holds as long as the widget is neither scaled nor rotated.
    static float RightEdge(UIWidgetBase* w)
    {
        return (*w->GetLocalCornerPoints())[2].x + w->get_transform()->get_localPosition().x;
    }
};

TEST_F(WidgetTools, CompactingKeepsTheOrderAndClosesTheGaps)
{
    GO root = MakeObject("root");
    AddScript<UIPanel>(root);
    rt::Ref<ToolWidget> a = Widget("a", root, 5);
    rt::Ref<ToolWidget> b = Widget("b", root, 5);
    rt::Ref<ToolWidget> c = Widget("c", root, 9);
    rt::Ref<ToolWidget> d = Widget("d", root, 20);
    // The widgets join their panel in this frame, before the depth tools are used on them.
    Frame();
    UITools::CompactWidgetDepths(root);
    // Depths 5, 5, 9, 20 become 0, 0, 1, 2. Widgets that shared a depth still share one, so the
    // numbers count distinct depths, not widgets.
    EXPECT_EQ(std::vector<int32_t>({a->depth, b->depth, c->depth, d->depth}), std::vector<int32_t>({0, 0, 1, 2}));
    // Raised: the widget goes last and the depths stay compact.
    UITools::RaiseToFront(a->get_gameObject());
    // Only the raised widget leaves its place: it goes behind the highest depth, 2, and gets 3.
    // Its former partner keeps 0, so no gap opens.
    EXPECT_EQ(std::vector<int32_t>({a->depth, b->depth, c->depth, d->depth}), std::vector<int32_t>({3, 0, 1, 2}));
    UITools::LowerToBack(d->get_gameObject());
    // The lowered widget takes 0 and the others move up by one where needed: b to 1 and c to 2.
    // The gap it left at 2 is closed, so a stays at 3.
    EXPECT_EQ(std::vector<int32_t>({a->depth, b->depth, c->depth, d->depth}), std::vector<int32_t>({3, 1, 2, 0}));
}

TEST_F(WidgetTools, ShiftDepthMovesPanelsOrTheWidgetsOfOnePanel)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> rootPanel = AddScript<UIPanel>(root);
    GO nestedGo = MakeChild("nested", root);
    rt::Ref<UIPanel> nested = AddScript<UIPanel>(nestedGo);
    nested->SetDepth(4);
    rt::Ref<ToolWidget> own = Widget("own", root, 2);
    rt::Ref<ToolWidget> other = Widget("other", nestedGo, 3);
    GO bare = MakeObject("bare");
    Frame();
    // A panel object shifts every panel at and below it.
    EXPECT_EQ(UITools::ShiftDepth(root, 10), 1);
    // The result names the kind of thing shifted, not how many: 1 for panels although two moved
    // here, 2 for widgets although one moves below, 0 for nothing.
    EXPECT_EQ(rootPanel->depth, 10);
    EXPECT_EQ(nested->depth, 14);
    // A widget object shifts only the widgets of its nearest panel.
    EXPECT_EQ(UITools::ShiftDepth(own->get_gameObject(), 5), 2);
    EXPECT_EQ(own->depth, 7);
    // This widget lies below the same root, but its nearest panel is the nested one, so the shift
    // passes it by.
    EXPECT_EQ(other->depth, 3);
    // Nothing for an object under no panel, or none at all.
    EXPECT_EQ(UITools::ShiftDepth(bare, 5), 0);
    EXPECT_EQ(UITools::ShiftDepth(GO(), 5), 0);
    // The hit depth of a widget counts its panel's depth by the thousand.
    EXPECT_EQ(UITools::HitTestDepth(own->get_gameObject()), 7 + 10 * 1000);
    EXPECT_EQ(UITools::HitTestDepth(bare), 0);
}

TEST_F(WidgetTools, MethodsRunByNameOverATreeInChildOrder)
{
    GO root = MakeObject("root");
    AddScript<UIPanel>(root);
    GO first = MakeChild("first", root);
    AddScript<ToolWidget>(first)->set_name(S("first"));
    GO deep = MakeChild("deep", first);
    AddScript<ToolWidget>(deep);
    GO second = MakeChild("second", root);
    AddScript<ToolWidget>(second);
    // The walk goes depth first: an object is called before its children, and a child's whole
    // branch before the next sibling. The root has no widget of the asked type and is just passed
    // through.
    UITools::InvokeByNameRecursive<ToolWidget>(root, "Mark");
    EXPECT_EQ(Calls(), std::vector<std::string>({"Mark first", "Mark deep", "Mark second"}));
    Calls().clear();
    // A name that is not registered is ignored without an exception, and the log gets no entry
    // from it.
    UITools::InvokeByName<ToolWidget>(first, "NoSuchMethod");
    UITools::InvokeByName<UIWidgetBase>(second, "Mark"); // found on the actual type
    EXPECT_EQ(Calls(), std::vector<std::string>({"Mark second"}));
}

TEST_F(WidgetTools, ActivatedWidgetsFindTheirPanelsAtOnce)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    GO group = MakeChild("group", root);
    rt::Ref<ToolWidget> w = Widget("w", group, 0);
    Frame();
    ASSERT_EQ(w->panel.get(), panel.get());
    // Switching the group off takes the widget out of its panel at once. Both sides of the link
    // are checked, the widget's panel and the panel's list, because a stale entry on either side
    // would keep drawing or lose the widget.
    UITools::SetActiveSafe(group, false);
    EXPECT_EQ(w->panel.get(), nullptr);
    EXPECT_EQ(panel->widgetList->count, 0);
    UITools::SetActiveSafe(group, true); // no frame in between
    EXPECT_EQ(w->panel.get(), panel.get());
    EXPECT_EQ(panel->widgetList->count, 1);

    // Moved under another panel behind the rects' backs, a notice sends it over.
    GO otherRoot = MakeObject("other");
    rt::Ref<UIPanel> other = AddScript<UIPanel>(otherRoot);
    Frame();
    SetParent(group, otherRoot);
    // Reparenting this way does not tell the widget, so it still belongs to the old panel until
    // the notice below makes it search upwards again.
    EXPECT_EQ(w->panel.get(), panel.get());
    UITools::NotifyParentChanged(group);
    EXPECT_EQ(w->panel.get(), other.get());
    EXPECT_EQ(panel->widgetList->count, 0);
}

TEST_F(WidgetTools, TheSetUpRunnerStartsWidgetsAndPanelsWithoutAFrame)
{
    GO root = MakeObject("root");
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    rt::Ref<ToolWidget> w = Widget("w", root, 0);
    ASSERT_EQ(w->panel.get(), nullptr) << "not started yet";
    // The value is put back to -1 right before the call, so finding the current frame there
    // afterwards proves that this call ran the pass.
    UIPanel::lastUpdateFrame = -1;
    UITools::RunSetupNow(root);
    EXPECT_EQ(w->panel.get(), panel.get());
    EXPECT_EQ(UIPanel::GetPanelList()->count, 1);
    EXPECT_EQ(UIPanel::lastUpdateFrame, OlvexEngine::Time::get_frameCount()) << "the panels' pass ran";
}

TEST_F(WidgetTools, PixelSnappingRoundsWidgetsAndPlainTransforms)
{
    GO root = MakeObject("root");
    root->get_transform()->set_localPosition(Vector3(0.5f, 1.5f, 2.4f));
    root->get_transform()->set_localScale(Vector3(1.4f, 2.6f, 1));
    rt::Ref<ToolWidget> w = AddScript<ToolWidget>(MakeChild("w", root));
    w->get_transform()->set_localPosition(Vector3(3.5f, -2.5f, 0.2f));
    w->get_transform()->set_localScale(Vector3(-3, 0, 7));
    UITools::SnapToPixelsDeep(root->get_transform());
    // Halves go to the even neighbour: 0.5 becomes 0 and 1.5 becomes 2. A plain transform has its
    // scale rounded in the same way, 1.4 to 1 and 2.6 to 3.
    EXPECT_EQ(root->get_transform()->get_localPosition(), Vector3(0, 2, 2));
    EXPECT_EQ(root->get_transform()->get_localScale(), Vector3(1, 3, 1));
    EXPECT_EQ(w->get_transform()->get_localPosition(), Vector3(4, -2, 0));
    // On a widget the scale is not rounded but replaced by 1 with its sign: -3 gives -1 and 7
    // gives 1. Size belongs in the width and height there.
    EXPECT_EQ(w->get_transform()->get_localScale(), Vector3(-1, 1, 1)) << "signs kept, 0 counts as positive";
}

// A screen anchor or a root scaler places its own object: snapping leaves that object as it is
// and still snaps what lies below it.
TEST_F(WidgetTools, PixelSnappingLeavesWhatAnchorsAndRootScalersPlace)
{
    // The first letter of the name chooses the component below, so a new case needs a name that
    // fits this test.
    for (const char* name : {"screen anchor", "root scaler"})
    {
        SCOPED_TRACE(name);
        GO root = MakeObject("root");
        GO placed = MakeChild("placed", root);
        if (name[0] == 's')
            AddScript<UIScreenAnchor>(placed);
        else
            AddScript<UIRootScaler>(placed);
        GO below = MakeChild("below", placed);
        for (const GO& go : {root, placed, below})
        {
            // Position and scale both hold fractions, so any snapping of an object would show. All
            // three start alike, and the differences afterwards come from the component alone.
            go->get_transform()->set_localPosition(Vector3(0.5f, 1.5f, 0.25f));
            go->get_transform()->set_localScale(Vector3(1.4f, 1, 1));
        }
        UITools::SnapToPixelsDeep(root->get_transform());
        EXPECT_EQ(root->get_transform()->get_localPosition(), Vector3(0, 2, 0));
        EXPECT_EQ(placed->get_transform()->get_localPosition(), Vector3(0.5f, 1.5f, 0.25f));
        EXPECT_EQ(placed->get_transform()->get_localScale(), Vector3(1.4f, 1, 1));
        EXPECT_EQ(below->get_transform()->get_localPosition(), Vector3(0, 2, 0));
        EXPECT_EQ(below->get_transform()->get_localScale(), Vector3(1, 1, 1));
    }
}

TEST_F(WidgetTools, GrowingEdgesAndResizingFromThePivot)
{
    GO root = MakeObject("root");
    struct Case
    {
        const char* name;
        int32_t pivot;
        float left, bottom, right, top;
        int32_t minWidth;
        int32_t width;
        float rightShift; // where the right edge ends, relative to before
    };
    // First row: 100 - 120 = -20 is raised to the minimum 2 and the left edge gives way, so the
    // right edge stays. Second: both edges move out by 3, giving 106. Third: 100 - 90 = 10 is
    // raised to 40; the left edge holds, so the right edge ends 60 further left instead of 90.
    const Case cases[] = {
        {"top-left pivot, left past the right edge", UIWidgetBase::TopLeft, 120, 0, 0, 0, 2, 2, 0},
        {"centre pivot keeps the width even", UIWidgetBase::MiddleCenter, -3, 0, 3, 0, 2, 106, 3},
        {"a larger minimum holds", UIWidgetBase::BottomRight, 0, 0, -90, 0, 40, 40, -60},
    };
    for (const Case& c : cases)
    {
        rt::Ref<ToolWidget> w = AddScript<ToolWidget>(MakeChild(c.name, root));
        w->SetRawPivot(c.pivot);
        // Taken after the pivot is set, because the raw pivot shifts the rect against its
        // transform and would otherwise count as part of the edge's movement.
        const float rightBefore = RightEdge(w.get());
        UIWidgetMath::GrowEdges(w.get(), c.left, c.bottom, c.right, c.top, c.minWidth);
        EXPECT_EQ(w->GetWidth(), c.width) << c.name;
        EXPECT_EQ(RightEdge(w.get()) - rightBefore, c.rightShift) << c.name;
    }
    // From the centre: one pixel more changes nothing, one less shrinks by two.
    rt::Ref<ToolWidget> w = AddScript<ToolWidget>(MakeChild("centre", root));
    UIWidgetMath::ResizeFromPivot(w.get(), UIWidgetBase::MiddleCenter, 101, 100);
    EXPECT_EQ(w->GetWidth(), 100);
    UIWidgetMath::ResizeFromPivot(w.get(), UIWidgetBase::MiddleCenter, 99, 100);
    EXPECT_EQ(w->GetWidth(), 98);
    UIWidgetMath::ResizeFromPivot(w.get(), 9, 500, 500);
    EXPECT_EQ(w->GetWidth(), 98) << "pivots above 8 do nothing";
}

TEST_F(WidgetTools, NudgingMovesWholePixelsAndCarriesTheAnchorOffsets)
{
    rt::Ref<ToolWidget> target = AddScript<ToolWidget>(MakeObject("target"));
    target->SetSize(300, 200);
    rt::Ref<ToolWidget> free = AddScript<ToolWidget>(MakeObject("free"));
    UIWidgetMath::NudgeRect(free.get(), 2.6f, -1.5f);
    EXPECT_EQ(free->get_transform()->get_localPosition(), Vector3(3, -1, 0)) << "Floor(v + 0.5)";

    rt::Ref<ToolWidget> tied = AddScript<ToolWidget>(MakeObject("tied"));
    tied->SetAnchorTarget(target->get_gameObject(), 10, 10, -10, -10);
    UIWidgetMath::NudgeWidget(tied.get(), 10.2f, -4.0f);
    // The move is rounded to (10, -4) first. Left and right offsets take the 10, so 10 and -10
    // become 20 and 0; bottom and top take the -4, so 10 and -10 become 6 and -14. Changing
    // opposite sides equally is what preserves the size.
    EXPECT_EQ(std::vector<int32_t>({tied->anchorLeft->pixelOffset, tied->anchorBottom->pixelOffset,
                                    tied->anchorRight->pixelOffset, tied->anchorTop->pixelOffset}),
              std::vector<int32_t>({20, 6, 0, -14}));
    // The anchors were refreshed at once: the rect keeps its size where its new offsets put it.
    EXPECT_EQ(tied->get_transform()->get_localPosition(), Vector3(10, -4, 0));
    EXPECT_EQ(tied->GetWidth(), 280);
    EXPECT_EQ(tied->GetHeight(), 180);
}

TEST_F(WidgetTools, BoundsGatherEnabledWidgetsAndStopAtClippedPanels)
{
    GO root = MakeObject("root");
    // The large offset tells the two spaces apart: it must not show in local bounds and must show
    // in world bounds.
    root->get_transform()->set_position(Vector3(1000, 0, 0));
    rt::Ref<ToolWidget> a = AddScript<ToolWidget>(MakeChild("a", root));
    a->get_transform()->set_localPosition(Vector3(-100, 0, 0));
    rt::Ref<ToolWidget> b = AddScript<ToolWidget>(MakeChild("b", root));
    b->get_transform()->set_localPosition(Vector3(100, 20, 0));
    GO clippedGo = MakeChild("clipped", root);
    clippedGo->get_transform()->set_localPosition(Vector3(0, 0, 0));
    rt::Ref<UIPanel> clipped = AddScript<UIPanel>(clippedGo);
    clipped->SetClippingMode(UIPanel::SoftEdge);
    clipped->set_baseClipRegion(OlvexEngine::Vector4(0, 0, 20, 400));
    rt::Ref<ToolWidget> hidden = AddScript<ToolWidget>(MakeChild("inside", clippedGo));
    // Far outside the clip region, so the bounds would reach past y = 5000 if the walk entered the
    // clipped panel.
    hidden->get_transform()->set_localPosition(Vector3(0, 5000, 0));

    OlvexEngine::Bounds local = UIWidgetMath::LocalWidgetBounds(root->get_transform().get());
    // The x range comes from the two widgets, -100 - 50 and 100 + 50. The y range comes from the
    // clip region, 400 high around 0.
    EXPECT_EQ(local.get_min(), Vector3(-150, -200, 0)) << "the clipped panel's region, not its content";
    EXPECT_EQ(local.get_max(), Vector3(150, 200, 0));
    b->set_enabled(false);
    clipped->set_enabled(false);
    local = UIWidgetMath::LocalWidgetBounds(root->get_transform().get());
    // Just the first widget is left. The disabled panel no longer adds its region, yet the widget
    // inside it, still enabled itself, stays out as well.
    EXPECT_EQ(local.get_min(), Vector3(-150, -50, 0));
    EXPECT_EQ(local.get_max(), Vector3(-50, 50, 0));
    OlvexEngine::Bounds world = UIWidgetMath::WorldWidgetBounds(a->get_transform().get());
    // The widget's centre is at 1000 - 100 = 900 in the world, and half its width of 100 gives
    // 850.
    EXPECT_EQ(world.get_min(), Vector3(850, -50, 0));
    // With every widget disabled the answer is the transform's own position.
    a->set_enabled(false);
    world = UIWidgetMath::WorldWidgetBounds(a->get_transform().get());
    EXPECT_EQ(world.get_center(), Vector3(900, 0, 0));
    EXPECT_EQ(world.get_size(), Vector3(0, 0, 0));
    // A null transform is accepted and gives an empty box.
    EXPECT_EQ(UIWidgetMath::LocalWidgetBounds(nullptr).get_size(), Vector3(0, 0, 0));
}
} // namespace
} // namespace toolkit_test
