// The event system's raycasts through a real orthographic camera against widgets' fitted trigger
// boxes in the physics scene: which widget is on top, what panels clip away, the viewport's edges,
// and a tap that reaches the game's click handler through the event listener.
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;

// A fixed 64 x 64 screen for the raycasts. The tests count on one world unit per pixel with the
// world origin at screen (32, 32), so a widget at world x = -24 is probed at screen x = 32 - 24 =
// 8.
class SquareScreen : public ScreenManager
{
public:
    int Width() const override { return kSize; }
    int Height() const override { return kSize; }
    static constexpr int kSize = 64;
};

// Lives outside the test because the click handler's lambda captures nothing. The tap test zeroes
// it before each case, so it counts one tap sequence at a time.
int s_Clicks = 0;

// Each test lays out widgets with Button, runs at least one Frame, then asks HitAt for the name of
// the widget under a screen point. UICamera works through statics, so the hit object, the hit list
// and the touch hooks are shared by all the tests and have to be reset around each one.
class WidgetRaycast : public DrawingWorld
{
protected:
    void SetUp() override
    {
        DrawingWorld::SetUp();
        StartPhysics();
        Screen().width = Screen().height = SquareScreen::kSize;
        // Hands out a plain pointer to a member of this fixture, so it has to be withdrawn before
        // the fixture is destroyed; TearDown does that.
        PublishScreenManager(&m_Screen);
        UICamera::ResetState();
        m_UICamera = AddScript<UICamera>(MakeSquareScreenCamera("eye")->get_gameObject());
        m_Root = MakeObject("root");
        m_Panel = AddScript<UIPanel>(m_Root);
    }
    void TearDown() override
    {
        // Done while the world still exists, so the statics let go of its objects before those are
        // torn down.
        UICamera::ResetState();
        DrawingWorld::TearDown();
        // Comes after the world's teardown, which can therefore still ask for the screen, and
        // before m_Screen dies with the fixture.
        PublishScreenManager(nullptr);
    }
    // A widget with a fitted trigger box, size x size at the position.
    GO Button(const GO& parent, const char* name, int32_t depth, Vector3 position, int32_t size)
    {
        rt::Ref<QuadWidget> w = Quad(parent, depth, MaterialFor(kUIDefaultShaderName));
        w->get_gameObject()->set_name(S(name));
        // A local position: it equals the world position only while the parents sit unscaled at
        // the origin, as they do in these tests.
        w->get_transform()->set_localPosition(position);
        w->SetSize(size, size);
        GO go = w->get_gameObject();
        // Comes last because the box is fitted to the widget's size. The camera's hit mode at this
        // moment decides whether it is a 3D or a 2D box, so a test of a 2D mode has to set hitMode
        // before it calls Button.
        UITools::EnsureWidgetCollider(go);
        return go;
    }
    std::string HitAt(float x, float y)
    {
        // The hit object is static; clearing it keeps a widget found by an earlier raycast from
        // being reported as this one's. A miss returns before the object is read.
        UICamera::rayHitObject = nullptr;
        if (!UICamera::RaycastAt(Vector3(x, y, 0)))
            return "miss";
        return U(UICamera::rayHitObject->get_name());
    }

    SquareScreen m_Screen;
    rt::Ref<UICamera> m_UICamera;
    GO m_Root;
    rt::Ref<UIPanel> m_Panel;
};

TEST_F(WidgetRaycast, TheWidgetDrawnOnTopWinsWhateverThePhysicsOrder)
{
    Button(m_Root, "under", 1, Vector3(0, 0, 0), 20);
    Button(m_Root, "over", 5, Vector3(0, 0, 0), 20); // created later: the query lists it second
    // The twins cover x from -27 to -21, which is 5 to 11 on screen, well clear of the two large
    // buttons at 22 to 42.
    Button(m_Root, "twinA", 3, Vector3(-24, 0, 0), 6);
    Button(m_Root, "twinB", 3, Vector3(-24, 0, 0), 6);
    Frame();
    EXPECT_EQ(HitAt(32, 32), "over");
    EXPECT_EQ(UICamera::widgetHits->count, 0) << "the scratch list is empty between raycasts";
    EXPECT_EQ(HitAt(32 - 24, 32), "twinA") << "equal depths keep the query's order";
    // 15 units from the middle is past the half width of 10 and far from the twins, so no box lies
    // there.
    EXPECT_EQ(HitAt(32 + 15, 32), "miss");
}

TEST_F(WidgetRaycast, HitsClippedAwayByTheirPanelAreSkipped)
{
    Button(m_Root, "below", 1, Vector3(0, 0, 0), 20);
    GO clipped = MakeChild("clipped", m_Root);
    rt::Ref<UIPanel> inner = AddScript<UIPanel>(clipped);
    inner->SetDepth(1); // its widgets' raycast depths are 1000 higher
    inner->SetClippingMode(UIPanel::SoftEdge);
    // Centre and size: the region spans x from -25 to -15, while the button's box spans -10 to 10.
    // The ray at x = 0 still meets the box, and with the higher depth "above" would win if the
    // clip region were not checked.
    inner->set_baseClipRegion(Vector4(-20, 0, 10, 10));
    Button(clipped, "above", 0, Vector3(0, 0, 0), 20);
    Frame();
    EXPECT_EQ(HitAt(32, 32), "below") << "the point lies outside the inner panel's region";
    // Now the region spans -5 to 5 on both axes and holds the point, so the depth decides again.
    inner->set_baseClipRegion(Vector4(0, 0, 10, 10));
    Frame();
    EXPECT_EQ(HitAt(32, 32), "above");
}

TEST_F(WidgetRaycast, ViewportEdgesAreInside)
{
    // Reaches from 26 to 34 in the world, which is 58 to 66 on screen, past the edge at 64. Screen
    // x = 64.5 is world 32.5 and still on the box, so that miss comes from the viewport's limit
    // and not from the widget's size. "origin" overlaps the opposite corner in the same way.
    Button(m_Root, "corner", 1, Vector3(30, 30, 0), 8);
    Button(m_Root, "origin", 1, Vector3(-30, -30, 0), 8);
    Frame();
    struct Case
    {
        float x, y;
        const char* expected;
    };
    const Case cases[] = {{64, 64, "corner"}, {0, 0, "origin"}, {64.5f, 64, "miss"}, {63, -0.5f, "miss"}};
    for (const Case& c : cases)
        EXPECT_EQ(HitAt(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(WidgetRaycast, ATapReachesTheClickHandlerOnceUnlessClippedAway)
{
    // Static so that the touch hooks below, which capture nothing, can read what the loop sets
    // before each frame.
    static Vector2 s_Finger;
    static int s_Phase;
    UICamera::fallbackTarget = m_Root;
    // A phase of -1 stands for no finger on the screen; any other value reports one touch carrying
    // that phase.
    UICamera::touchCountQuery = rt::MakeDelegate<int32_t()>([] { return s_Phase < 0 ? 0 : 1; });
    UICamera::touchQuery = rt::MakeDelegate<rt::Ref<UICamera::TouchRecord>(int32_t)>([](int32_t) {
        rt::Ref<UICamera::TouchRecord> t = rt::New<UICamera::TouchRecord>();
        t->fingerId = 1;
        t->phase = s_Phase;
        t->position = s_Finger;
        t->tapCount = 1;
        return t;
    });
    GO holder = MakeChild("holder", m_Root);
    rt::Ref<UIPanel> inner = AddScript<UIPanel>(holder);
    inner->SetClippingMode(UIPanel::SoftEdge);
    inner->set_baseClipRegion(Vector4(0, 0, 40, 40));
    GO button = Button(holder, "button", 1, Vector3(0, 0, 0), 16);
    UIInputHook::GetOrAdd(button)->clickHandler =
        rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>([](rt::Ref<OlvexEngine::GameObject>) { ++s_Clicks; });
    struct Case
    {
        Vector4 region;
        int clicks;
    };
    // The finger at (34, 30) is the world point (2, -2), inside the button's -8 to 8 in both
    // cases. The first region reaches from -20 to 20 and holds it; the second starts at x = 23 and
    // does not, so only the clipping separates one click from none.
    const Case cases[] = {{Vector4(0, 0, 40, 40), 1}, {Vector4(28, 0, 10, 10), 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clicks);
        inner->set_baseClipRegion(c.region);
        s_Clicks = 0;
        s_Finger = Vector2(34, 30);
        // Starts and ends without a finger, so each case sees a whole touch and leaves none held
        // for the next.
        for (int phase : {-1, 0, 2, 3, -1})
        {
            s_Phase = phase;
            Frame();
        }
        EXPECT_EQ(s_Clicks, c.clicks);
        Frames(20);
    }
}
// A button anchored to a frame takes the frame's new size through its anchors; its fitted box
// follows, in both hit modes, so a tap just inside each edge hits it and one just outside misses.
TEST_F(WidgetRaycast, AButtonResizedByItsAnchorsIsHitOverItsWholeNewRectOnly)
{
    struct Case
    {
        UICamera::HitMode mode;
        int32_t width, height;
    };
    // From the starting size of 20 x 20 the button both grows and shrinks. A box left at the old
    // size would miss the inner probes of the larger rect and catch the outer ones of the smaller.
    const Case cases[] = {{UICamera::Widgets3D, 40, 24}, {UICamera::Widgets3D, 10, 6},
                          {UICamera::Widgets2D, 40, 24}, {UICamera::Widgets2D, 10, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.width << "x" << c.height);
        // Set before the button is made, so that its box is of the kind this mode looks for.
        m_UICamera->hitMode = c.mode;
        GO holder = MakeChild("holder", m_Root);
        rt::Ref<QuadWidget> frame = Quad(holder, 0, MaterialFor(kUIDefaultShaderName)); // no collider
        frame->SetSize(20, 20);
        GO button = Button(holder, "button", 1, Vector3(0, 0, 0), 20);
        // With all four offsets at zero the button's edges lie on the frame's, so it takes the
        // frame's width and height exactly.
        button->GetComponent<UIWidgetBase>()->SetAnchorTarget(frame->get_gameObject(), 0, 0, 0, 0);
        Frame();
        frame->SetSize(c.width, c.height);
        Frames(2);
        ASSERT_EQ(button->GetComponent<UIWidgetBase>()->GetWidth(), c.width) << "the anchors resized the button";
        // The probes sit half a unit either side of each edge. For 40 x 24 the half sizes are 20
        // and 12, so the inner corners are at x = 12.5 and 51.5, y = 20.5 and 43.5, and the outer
        // points at x = 11.5 and 52.5, y = 19.5 and 44.5.
        const float hw = float(c.width) * 0.5f, hh = float(c.height) * 0.5f;
        const float k = SquareScreen::kSize * 0.5f;
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                EXPECT_EQ(HitAt(k + sx * (hw - 0.5f), k + sy * (hh - 0.5f)), "button") << "corner " << sx << "," << sy;
        for (float s : {-1.0f, 1.0f})
        {
            EXPECT_EQ(HitAt(k + s * (hw + 0.5f), k), "miss") << "beside, side " << s;
            EXPECT_EQ(HitAt(k, k + s * (hh + 0.5f)), "miss") << "above or below, side " << s;
        }
        // Removed at once, not at the end of a frame: a 40 x 24 button left behind would turn the
        // outer probes of the 10 x 6 case into hits.
        OlvexEngine::Object::DestroyImmediate(holder);
    }
}

// The 2D modes: the ray meets the z = 0 plane and the widgets' fitted 2D boxes at that point.
TEST_F(WidgetRaycast, Widgets2DTakesTheWidgetOnTopOfThe2DBoxes)
{
    // Has to precede the buttons, since it makes EnsureWidgetCollider fit 2D boxes.
    m_UICamera->hitMode = UICamera::Widgets2D;
    GO under = Button(m_Root, "under", 1, Vector3(0, 0, 0), 20);
    Button(m_Root, "over", 5, Vector3(0, 0, 0), 20);
    Button(m_Root, "alone", 1, Vector3(-24, 0, 0), 6);
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(under->GetComponent<OlvexEngine::BoxCollider2D>().get()))
        << "a 2D camera's widgets get 2D boxes";
    // With no 3D collider on the widget, the switch to the 3D mode at the end has nothing to find.
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(under->GetComponent<OlvexEngine::Collider>().get()));
    Frame();
    EXPECT_EQ(HitAt(32, 32), "over");
    EXPECT_EQ(UICamera::widgetHits->count, 0);
    EXPECT_EQ(HitAt(32 - 24, 32), "alone");
    EXPECT_EQ(HitAt(32 + 15, 32), "miss");
    // The 3D mode does not see 2D boxes.
    m_UICamera->hitMode = UICamera::Widgets3D;
    EXPECT_EQ(HitAt(32, 32), "miss");
}

TEST_F(WidgetRaycast, World2DHandsTheHitToTheBodyAboveUnlessToldOtherwise)
{
    m_UICamera->hitMode = UICamera::World2D;
    GO holder = MakeChild("holder", m_Root);
    GO piece = Button(holder, "piece", 1, Vector3(0, 0, 0), 10);
    Frame();
    EXPECT_EQ(HitAt(32, 32), "piece");
    // Added above the piece, which keeps its own box. The same ray meets the same box, but the
    // result moves up to the object that holds the body.
    holder->AddComponent<OlvexEngine::Rigidbody2D>();
    EXPECT_EQ(HitAt(32, 32), "holder") << "the body's object takes the hit";
    // Turns the redirection off: the object with the box is reported even though a body sits above
    // it.
    m_UICamera->deliverToColliders = true;
    EXPECT_EQ(HitAt(32, 32), "piece");
    (void)piece;
}
} // namespace
} // namespace toolkit_test
