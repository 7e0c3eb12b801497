// Scroll views dragged through a real orthographic camera (one unit per pixel): the allowed axes,
// the rubber band past the edges and the spring back, momentum coming to rest, and the bars'
// values for an odd clip width.
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollArea.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIPanelSpring.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"

#include <cmath>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

// The view's callbacks capture nothing, so they count in these statics, which outlive a test and
// are zeroed in SetUp. All views of a test share them.
int s_DragRests = 0;
int s_DragMomentumSteps = 0;

// Plays the part of the event system: Press and DragBy write the shared pointer and then call the
// area directly. A test goes through View, Press, DragBy and ApplyPress(false), then runs frames
// for the spring or the momentum. Press has to come first, because DragBy adds to the position and
// travel it sets.
class ScrollDrag : public PointerWorld
{
protected:
    void SetUp() override
    {
        PointerWorld::SetUp();
        s_DragRests = 0;
        s_DragMomentumSteps = 0;
    }
    // A 200 x 200 view clipping content of the size given, centred on the view, at rest.
    rt::Ref<UIScrollArea> View(int32_t axes, int32_t contentWidth, int32_t contentHeight)
    {
        GO view = MakeObject("view");
        // Each call replaces m_Panel, so Outside and Sum measure the latest view only.
        m_Panel = AddScript<UIPanel>(view);
        m_Panel->SetClippingMode(UIPanel::ConstrainOnly);
        // The view spans -100 to 100 on both axes, larger than the 64-pixel screen; the pointer's
        // positions don't have to stay on the screen.
        m_Panel->set_baseClipRegion(Vector4(0, 0, 200, 200));
        rt::Ref<UIScrollArea> area = AddScript<UIScrollArea>(view);
        area->axes = axes;
        // Switched off so the content follows from the first drag on and each step can be compared
        // with the pointer's travel.
        area->softDragStart = false;
        area->onCameToRest = rt::MakeDelegate<void()>([] { ++s_DragRests; });
        area->onMomentumStep = rt::MakeDelegate<void()>([] { ++s_DragMomentumSteps; });
        rt::Ref<QuadWidget> content = Quad(view, 0, MaterialFor(kUIDefaultShaderName));
        content->SetSize(contentWidth, contentHeight);
        Frames(2);
        return area;
    }
    // A finger down at the screen point (the world origin is the screen's middle).
    void Press(const rt::Ref<UIScrollArea>& area, Vector2 screen)
    {
        m_Pointer->position = screen;
        m_Pointer->totalDelta = Vector2(0, 0);
        // The same point in the world: the screen's middle (32, 32) becomes (0, 0), one unit per
        // pixel.
        UICamera::lastHitPoint = Vector3(screen.x - 32.0f, screen.y - 32.0f, 0.0f);
        area->ApplyPress(true);
    }
    // Runs no frame, so consecutive calls are several drags within one frame and no momentum is
    // played out between them.
    void DragBy(const rt::Ref<UIScrollArea>& area, Vector2 by)
    {
        m_Pointer->position = m_Pointer->position + by;
        m_Pointer->totalDelta = m_Pointer->totalDelta + by;
        area->ApplyDrag();
    }
    static Vector3 At(const rt::Ref<UIScrollArea>& area) { return area->get_transform()->get_localPosition(); }
    // The move that would put the content back inside the view.
    Vector3 Outside(const rt::Ref<UIScrollArea>& area)
    {
        const OlvexEngine::Bounds b = area->GetContentBounds();
        return m_Panel->ComputeConstrainOffset(Vector2(b.get_min().x, b.get_min().y), Vector2(b.get_max().x, b.get_max().y));
    }
    // Position plus scroll offset: what every move of the area keeps.
    Vector2 Sum(const rt::Ref<UIScrollArea>& area)
    {
        // The panel moves one way and its clip offset the other by the same amount, which keeps
        // the clipped window still on screen: 40 more in x goes with 40 less in the offset.
        const Vector3 p = At(area);
        const Vector2 o = m_Panel->GetScrollOffset();
        return Vector2(p.x + o.x, p.y + o.y);
    }

    rt::Ref<UIPanel> m_Panel;
};

TEST_F(ScrollDrag, EachAxisSettingKeepsItsShareOfThePointerTravel)
{
    struct Case
    {
        const char* what;
        int32_t axes;
        Vector2 customAxes;
        Vector2 moved; // for a drag of (40, 20)
    };
    // The first three cases carry custom axes of (1, 0) that must be ignored: "both" still moves
    // 20 in y. In the last, 40 x 0.5 gives 20 and 20 x 0 gives 0.
    const Case cases[] = {
        {"horizontal", UIScrollArea::Horizontal, {1, 0}, {40, 0}},
        {"vertical ignores horizontal travel", UIScrollArea::Vertical, {1, 0}, {0, 20}},
        {"both", UIScrollArea::Both, {1, 0}, {40, 20}},
        {"custom (0.5, 0) moves half in x", UIScrollArea::Custom, {0.5f, 0}, {20, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Content of 400 in a view of 200 overhangs by 100 on each side, so a drag of 40 never
        // reaches an edge and its travel is not halved.
        rt::Ref<UIScrollArea> area = View(c.axes, 400, 400);
        area->customAxes = c.customAxes;
        const Vector2 kept = Sum(area);
        Press(area, Vector2(32, 32));
        for (int i = 0; i < 4; ++i)
            DragBy(area, Vector2(10, 5));
        EXPECT_NEAR(At(area).x, c.moved.x, 1e-4f);
        EXPECT_NEAR(At(area).y, c.moved.y, 1e-4f);
        EXPECT_NEAR(Sum(area).x, kept.x, 1e-4f) << "the scroll offset moves the other way";
        EXPECT_NEAR(Sum(area).y, kept.y, 1e-4f);
        EXPECT_TRUE(area->IsBeingDragged());
        EXPECT_EQ(m_Pointer->clickMode, UICamera::UntilMoved);
        area->ApplyPress(false);
        Frames(80);
    }
}

TEST_F(ScrollDrag, PastTheEdgeTheDragIsHalvedAndTheReleaseSpringsBackToWholeUnits)
{
    struct Case
    {
        const char* what;
        int32_t axes;
        Vector2 step; // pointer travel per drag
    };
    const Case cases[] = {
        {"horizontal", UIScrollArea::Horizontal, {10, 0}},
        {"both axes: y is rounded too", UIScrollArea::Both, {10, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_DragRests = 0;
        // 401 units: the content's edges lie on half units, so the way back needs rounding.
        rt::Ref<UIScrollArea> area = View(c.axes, 401, c.axes == UIScrollArea::Both ? 401 : 200);
        Press(area, Vector2(32, 32));
        int fullSteps = 0;
        // The content overhangs by 100.5. Ten steps of 10 leave it inside; the eleventh starts
        // inside, so it still counts in full, and ends 9.5 outside, which stops the loop. The
        // limit of 30 keeps a view that never moves out from looping forever.
        while (Outside(area).Length() <= 1.0f && fullSteps < 30)
        {
            const Vector3 before = At(area);
            DragBy(area, c.step);
            ASSERT_NEAR(At(area).x - before.x, c.step.x, 1e-4f) << "inside the edge the content follows the finger";
            ASSERT_NEAR(At(area).y - before.y, c.step.y, 1e-4f);
            ++fullSteps;
        }
        ASSERT_LT(fullSteps, 30);
        // Read before the halved drag, since the expected momentum builds on the value that drag
        // starts from.
        const Vector3 momentum = area->GetMomentum();
        const Vector3 before = At(area);
        DragBy(area, c.step);
        EXPECT_NEAR(At(area).x - before.x, c.step.x * 0.5f, 1e-4f) << "once the content is more than 1 outside, half";
        EXPECT_NEAR(At(area).y - before.y, c.step.y * 0.5f, 1e-4f);
        const Vector3 travel(c.step.x, c.step.y, 0);
        // Each drag adds 0.67 x 0.35 = 0.2345 of the travel to the momentum, 2.345 for a step of
        // 10; outside the edge the sum is then halved as well.
        const Vector3 expectedMomentum = Vector3::Lerp(momentum, momentum + travel * 0.35f, 0.67f) * 0.5f;
        EXPECT_NEAR(area->GetMomentum().x, expectedMomentum.x, 1e-3f);
        EXPECT_NEAR(area->GetMomentum().y, expectedMomentum.y, 1e-3f);

        // Worked out before the release. The position is then 115 and the content 14.5 outside, so
        // the exact way back ends at 100.5, which is no whole number.
        const Vector3 back = Outside(area);
        // A horizontal view must not be corrected in y, so that part counts only when the area
        // allows vertical movement.
        const Vector3 end(At(area).x + back.x, At(area).y + (area->AllowsVertical() ? back.y : 0.0f), 0);
        const Vector2 target(float(UIMathUtil::RoundEven(end.x)), float(UIMathUtil::RoundEven(end.y)));
        EXPECT_NE(end.x, target.x) << "the fixture needs a rounding";
        if (area->AllowsVertical())
            EXPECT_NE(end.y, target.y) << "the fixture needs a rounding";
        area->ApplyPress(false);
        rt::Ref<UIPanelSpring> spring = area->get_gameObject()->GetComponent<UIPanelSpring>();
        ASSERT_TRUE(OlvexEngine::Object::op_Implicit(spring.get()));
        EXPECT_TRUE(spring->get_enabled());
        EXPECT_EQ(spring->springStrength, 8.0f);
        EXPECT_EQ(spring->targetPosition.x, target.x);
        EXPECT_EQ(spring->targetPosition.y, target.y);
        // Time enough for the spring to arrive and switch itself off.
        Frames(120);
        EXPECT_FALSE(spring->get_enabled());
        // The last of the momentum may still nudge it after the spring arrived.
        EXPECT_NEAR(At(area).x, target.x, 0.05f);
        EXPECT_NEAR(At(area).y, target.y, 0.05f);
        EXPECT_LE(Outside(area).Length(), 0.6f) << "back inside the view";
        EXPECT_EQ(s_DragRests, 1);
    }
}

TEST_F(ScrollDrag, MomentumCoastsUntilItIsNoLongerThanATenThousandthThenRestsOnce)
{
    // Content of 600 leaves 200 units on each side, so the 24 units of drag and the coasting stay
    // clear of the edge and no spring takes part.
    rt::Ref<UIScrollArea> area = View(UIScrollArea::Horizontal, 600, 200);
    Press(area, Vector2(32, 32));
    for (int i = 0; i < 3; ++i)
        DragBy(area, Vector2(8, 0));
    area->ApplyPress(false);
    // Letting go is not coming to rest: the content still has momentum to use up.
    EXPECT_EQ(s_DragRests, 0);
    const float released = At(area).x;
    Frame();
    EXPECT_GT(At(area).x, released) << "the content coasts on";
    int frames = 1;
    // The number of frames is not fixed by the test; the limit only ends the loop if the rest is
    // never raised, and the next check then fails.
    while (s_DragRests == 0 && frames < 400)
    {
        Frame();
        ++frames;
    }
    EXPECT_EQ(s_DragRests, 1);
    EXPECT_GT(s_DragMomentumSteps, 1);
    Frames(10);
    EXPECT_EQ(s_DragRests, 1) << "at rest, nothing more is raised";

    // Either side of the boundary: a momentum no longer than 0.0001 is at rest, a longer one moves.
    struct Case
    {
        float momentum;
        int steps;
        int rests;
    };
    // The shorter momentum is dropped without a step and the rest is raised in that very frame.
    // The longer one makes a step first, so its rest can't come before a later frame.
    for (const Case& c : {Case{0.00009f, 0, 1}, Case{0.00011f, 1, 0}})
    {
        s_DragRests = s_DragMomentumSteps = 0;
        area->SetMomentum(Vector3(c.momentum, 0, 0));
        Frame();
        EXPECT_EQ(s_DragMomentumSteps, c.steps) << c.momentum;
        EXPECT_EQ(s_DragRests, c.rests) << c.momentum;
        // Lets the longer momentum die out; the counters are zeroed before the next case.
        Frames(5);
    }
}

TEST_F(ScrollDrag, AnOddClipWidthCountsAsTheEvenWidthBelowForTheBars)
{
    struct Case
    {
        float clipWidth;
        float half; // of the view the bars see
    };
    // An odd width loses one unit before it is halved: 303 counts as 302 and gives 151, not 151.5.
    const Case cases[] = {{300, 150}, {301, 150}, {302, 151}, {303, 151}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clipWidth);
        rt::Ref<UIScrollArea> area = View(UIScrollArea::Horizontal, 600, 100);
        // Content from -200 to 400 in x.
        area->get_gameObject()->GetComponentInChildren<QuadWidget>()->get_transform()->set_localPosition(Vector3(100, 0, 0));
        // Narrowed after View has built the area, so the bars are refreshed by hand below.
        m_Panel->set_baseClipRegion(Vector4(0, 0, c.clipWidth, 100));
        rt::Ref<UIScrollIndicator> bar = AddScript<UIScrollIndicator>(MakeObject("bar"));
        area->horizontalBar = bar;
        area->RefreshBars(true);
        // The shares of the content hidden on the left and on the right. For a width of 300 they
        // are 50 / 600 and 250 / 600: the bar's value is 50 / 300, about 0.167, and the visible
        // fraction is 1 - 0.5 = 0.5.
        const float a = (200.0f - c.half) / 600.0f, m = (400.0f - c.half) / 600.0f;
        EXPECT_NEAR(bar->get_value(), a / (a + m), 1e-5f);
        EXPECT_NEAR(bar->GetBarFraction(), 1.0f - (a + m), 1e-5f);
    }
}
} // namespace
} // namespace toolkit_test
