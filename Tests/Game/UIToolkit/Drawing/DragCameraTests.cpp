// Fitting and dragging through real cameras: an anchor on a camera's pixel rectangle, the
// orthographic fitter and the root that overrules it, the drag mover on the plane under the
// pointer, the resize handle, and the pannable camera.
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIDragMovers.h"
#include "Game/UIToolkit/Interaction/UIInteractionTexts.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Panels/UIScreenFit.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Ravlet/Box.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"
#include "Tests/Services/LogCapture.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

// The 1024 x 768 screen of the fitting cases.
class FitScreen : public ScreenManager
{
public:
    int Width() const override { return 1024; }
    int Height() const override { return 768; }
};

// Publishes its own fixed-size screen, so what a camera reports as its pixel rectangle is known.
// Positions are then read straight from transforms after Frame() has let the scripts run.
class CameraFit : public DrawingWorld
{
protected:
    void SetUp() override
    {
        DrawingWorld::SetUp();
        Screen() = TestScreen{};
        PublishScreenManager(&m_Screen);
        UICamera::ResetState();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        // The capture ends before the world goes, so messages logged while tearing down are not
        // collected.
        m_Log.reset();
        UICamera::ResetState();
        DrawingWorld::TearDown();
        // m_Screen is a member of this fixture, so the published pointer has to be withdrawn
        // before the fixture dies. Doing it last keeps a screen in place while the base class
        // takes the world apart.
        PublishScreenManager(nullptr);
    }
    // An orthographic camera of one unit per pixel of the 768-pixel height, at z -10.
    rt::Ref<OlvexEngine::Camera> PixelCamera(const GO& parent = GO())
    {
        GO go = parent ? MakeChild("eye", parent) : MakeObject("eye");
        go->get_transform()->set_position(Vector3(0, 0, -10));
        rt::Ref<OlvexEngine::Camera> camera = go->AddComponent<OlvexEngine::Camera>();
        camera->set_orthographic(true);
        // The orthographic size is half the view height: 768 / 2 = 384. World (0, 0) therefore
        // shows at screen (512, 384).
        camera->set_orthographicSize(384);
        return camera;
    }

    FitScreen m_Screen;
    std::unique_ptr<LogCapture> m_Log;
};

TEST_F(CameraFit, AnAnchorOnTheCamerasPixelRectTakesItsSpotThroughTheCamera)
{
    rt::Ref<OlvexEngine::Camera> camera = PixelCamera();
    // The numbers below hold only if the camera really takes its size from FitScreen, so the case
    // ends here if it does not.
    ASSERT_EQ(camera->get_pixelRect().width, 1024.0f);
    GO go = MakeObject("corner");
    go->get_transform()->set_position(Vector3(0, 0, 5));
    rt::Ref<UIScreenAnchor> anchor = AddScript<UIScreenAnchor>(go);
    anchor->viewCamera = camera;
    anchor->spot = UIScreenAnchor::UpperRight;
    // The offset is added in pixels to the chosen corner: (1024, 768) becomes (1014, 758).
    anchor->offsetPixels = Vector2(-10, -10);
    Frame();
    const Vector3 at = go->get_transform()->get_position();
    // Screen point (1014, 758) is 502 and 374 pixels from the middle.
    EXPECT_NEAR(at.x, 502.0f, 1e-3f);
    EXPECT_NEAR(at.y, 374.0f, 1e-3f);
    EXPECT_NEAR(at.z, 5.0f, 1e-3f) << "the depth on the camera is kept";
    EXPECT_EQ(anchor->referenceRect.height, 768.0f);
}

TEST_F(CameraFit, TheOrthographicFitterMatchesTheViewportHeightUnlessARootOverrulesIt)
{
    rt::Ref<OlvexEngine::Camera> camera = PixelCamera();
    // Both settings start out different from the fitted ones, so the values checked after the
    // frame can only come from the fitter.
    camera->set_orthographic(false);
    camera->set_orthographicSize(5);
    AddScript<UIOrthoCameraFit>(camera->get_gameObject());
    Frame();
    EXPECT_TRUE(camera->get_orthographic());
    EXPECT_EQ(camera->get_orthographicSize(), 384.0f);
    // The rectangle is in fractions of the screen: 0.5 x 768 = 384 pixels of height, and half of
    // that is the size 192.
    camera->set_rect(OlvexEngine::Rect(0, 0, 1, 0.5f));
    Frame();
    EXPECT_EQ(camera->get_orthographicSize(), 192.0f) << "half the viewport, half the size";

    GO root = MakeObject("root");
    AddScript<UIRootScaler>(root);
    rt::Ref<OlvexEngine::Camera> underRoot = PixelCamera(root);
    rt::Ref<UIOrthoCameraFit> fitter = AddScript<UIOrthoCameraFit>(underRoot->get_gameObject());
    Frame();
    EXPECT_FALSE(fitter->get_enabled());
    // PixelCamera set 384, which is also what a normal fit would give, so only a value such as 1
    // shows that the root changed the outcome.
    EXPECT_EQ(underRoot->get_orthographicSize(), 1.0f);
    EXPECT_NE(m_Log->All().find(UIToolkitTexts::kRootDisablesOrthoFit), std::string::npos);
}

// The markers are projected through worldCamera to screen pixels, and the rectangle they span
// becomes the viewport of the fitter's own camera, in fractions of the screen.
TEST_F(CameraFit, AViewportFitterFramesTheMarkersAnotherCameraSees)
{
    rt::Ref<OlvexEngine::Camera> world = PixelCamera();
    GO upperLeft = MakeObject("upper left");
    upperLeft->get_transform()->set_position(Vector3(-412, 334, 0)); // screen (100, 718)
    GO lowerRight = MakeObject("lower right");
    lowerRight->get_transform()->set_position(Vector3(-212, 134, 0)); // screen (300, 518)
    GO inset = MakeObject("inset");
    rt::Ref<OlvexEngine::Camera> own = inset->AddComponent<OlvexEngine::Camera>();
    rt::Ref<UIViewportFit> fit = AddScript<UIViewportFit>(inset);
    fit->worldCamera = world;
    fit->sizeFactor = 2.0f;
    Frame();
    EXPECT_EQ(own->get_rect(), OlvexEngine::Rect(0, 0, 1, 1)) << "nothing without both markers";
    fit->upperLeftMarker = upperLeft->get_transform();
    fit->lowerRightMarker = lowerRight->get_transform();
    Frame();
    const OlvexEngine::Rect r = own->get_rect();
    EXPECT_NEAR(r.x, 100.0f / 1024.0f, 1e-5f);
    // Screen y grows upwards, so the rectangle's origin takes its x from the upper left marker and
    // its y from the lower right one.
    EXPECT_NEAR(r.y, 518.0f / 768.0f, 1e-5f);
    EXPECT_NEAR(r.width, 200.0f / 1024.0f, 1e-5f);
    EXPECT_NEAR(r.height, 200.0f / 768.0f, 1e-5f);
    // The size is the viewport's height fraction times sizeFactor: 200 / 768 x 2, about 0.52.
    EXPECT_NEAR(own->get_orthographicSize(), 2.0f * 200.0f / 768.0f, 1e-5f);
}

// Calls the drag handlers directly instead of running input. Each case first puts the pointer
// state in UICamera and m_Pointer, then calls OnPress, OnDrag or their like, which read it from
// there.
class DragCamera : public PointerWorld
{
protected:
    void SetUp() override
    {
        PointerWorld::SetUp();
        // pointerId is static and some cases change it, so each test starts from a known pointer.
        UICamera::pointerId = 0;
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        m_Log.reset();
        PointerWorld::TearDown();
    }
    // The pointer at a world point of the plane z 0 (one unit per pixel, the origin in the middle).
    void PointAt(float x, float y)
    {
        // The origin lies at screen (32, 32), so world (10, 5) becomes screen (42, 37). The hit
        // point is set along with it so that both describe the same spot.
        m_Pointer->position = Vector2(x + 32.0f, y + 32.0f);
        UICamera::lastHitPoint = Vector3(x, y, 0);
    }
    // The script sits on an object of its own and moves another one through movedTransform. The
    // release effect starts as None, so a case sees the plain drag unless it asks for more.
    rt::Ref<UIDragMover> Mover(const GO& moved)
    {
        rt::Ref<UIDragMover> m = AddScript<UIDragMover>(MakeObject("handle"));
        m->movedTransform = moved->get_transform();
        m->releaseEffect = UIDragMover::None;
        return m;
    }
    static Vector3 At(const GO& go) { return go->get_transform()->get_position(); }

    std::unique_ptr<LogCapture> m_Log;
};

TEST_F(DragCamera, TheMoverFollowsThePointerOnItsPlaneScaledPerLocalAxis)
{
    struct Case
    {
        const char* what;
        Vector3 scale;
        float turn; // degrees about z of the moved object
        Vector2 want;
    };
    // In the last row the object's local x axis points along world y. Of the movement (10, 5) only
    // the part along that axis is left, which is (0, 5).
    const Case cases[] = {
        {"both axes", {1, 1, 0}, 0, {10, 5}},
        {"local x only", {1, 0, 0}, 0, {10, 0}},
        {"local x only, turned a quarter", {1, 0, 0}, 90, {0, 5}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GO window = MakeObject("window");
        window->get_transform()->set_rotation(OlvexEngine::Quaternion::FromEulerDegrees(0, 0, c.turn));
        rt::Ref<UIDragMover> m = Mover(window);
        m->SetDragScale(c.scale);
        Frame();
        // The press and the first drag step happen at the same point, so the next step measures
        // exactly (10, 5).
        PointAt(0, 0);
        m->OnPress(true);
        m->OnDrag(Vector2(0, 0));
        EXPECT_NEAR(At(window).x, 0.0f, 1e-4f) << "the first drag step only records the point";
        PointAt(10, 5);
        m->OnDrag(Vector2(10, 5));
        EXPECT_NEAR(At(window).x, c.want.x, 1e-3f);
        EXPECT_NEAR(At(window).y, c.want.y, 1e-3f);
        EXPECT_EQ(m_Pointer->clickMode, UICamera::UntilMoved);
        m->OnPress(false);
    }
}

// The mover belongs to the pointer id that was current at the press. Presses, releases and drags
// under another id leave it alone until the owner lets go.
TEST_F(DragCamera, AnotherFingersReleaseDoesNotEndTheDrag)
{
    GO window = MakeObject("window");
    rt::Ref<UIDragMover> m = Mover(window);
    Frame();
    UICamera::pointerId = 1;
    PointAt(0, 0);
    m->OnPress(true);
    m->OnDrag(Vector2(0, 0));
    UICamera::pointerId = 2;
    m->OnPress(false);
    PointAt(20, 0);
    m->OnDrag(Vector2(20, 0));
    EXPECT_NEAR(At(window).x, 0.0f, 1e-4f) << "the second finger does not drag it either";
    UICamera::pointerId = 1;
    EXPECT_TRUE(m->isHeld);
    // The last point recorded for finger 1 is still x 0 while the pointer is already at 20, so
    // this one step brings the whole distance.
    m->OnDrag(Vector2(20, 0));
    EXPECT_NEAR(At(window).x, 20.0f, 1e-3f);
    m->OnPress(false);
    EXPECT_FALSE(m->isHeld);
}

TEST_F(DragCamera, AReleasedWindowGlidesWithMomentumAndStopsWithout)
{
    for (int32_t effect : {UIDragMover::None, UIDragMover::Momentum})
    {
        SCOPED_TRACE(effect);
        GO window = MakeObject("window");
        rt::Ref<UIDragMover> m = Mover(window);
        m->releaseEffect = effect;
        Frame();
        PointAt(0, 0);
        m->OnPress(true);
        m->OnDrag(Vector2(0, 0));
        // Three steps of 4 units give the mover a steady speed to carry on with after the release.
        for (int i = 1; i <= 3; ++i)
        {
            PointAt(float(4 * i), 0);
            m->OnDrag(Vector2(4, 0));
        }
        m->OnPress(false);
        // Read after the release but before the next frame, so what is compared below is movement
        // that no drag step caused.
        const float released = At(window).x;
        Frames(3);
        if (effect == UIDragMover::None)
            EXPECT_EQ(At(window).x, released);
        else
            EXPECT_GT(At(window).x, released + 1.0f);
    }
}

// The handle works from the pointer's distance to where the drag started, not from the delta
// passed in, which is why the calls below can pass zero.
TEST_F(DragCamera, AResizeHandleMovesOnlyItsSideWithinTheLimits)
{
    rt::Ref<QuadWidget> w = Quad(MakePanelObject("panel"), 0, MaterialFor(kUIDefaultShaderName));
    w->SetSize(200, 100);
    Frame();
    rt::Ref<UIResizeHandle> handle = AddScript<UIResizeHandle>(MakeObject("corner handle"));
    handle->widget = w;
    // Corner 1 is the upper left one, opposite the corner being dragged, and so must stay where it
    // is.
    const Vector3 topLeft = (*w->GetWorldCornerPoints())[1];
    PointAt(100, -50);
    handle->OnDragStart();
    ASSERT_TRUE(handle->isResizing);
    // The pointer went (50, -30) from the start. Right widens and down heightens: 200 + 50 = 250
    // and 100 + 30 = 130.
    PointAt(150, -80);
    handle->OnDrag(Vector2(0, 0));
    EXPECT_EQ(w->GetWidth(), 250);
    EXPECT_EQ(w->GetHeight(), 130);
    const Vector3 stillTopLeft = (*w->GetWorldCornerPoints())[1];
    EXPECT_NEAR(stillTopLeft.x, topLeft.x, 1e-3f);
    EXPECT_NEAR(stillTopLeft.y, topLeft.y, 1e-3f);
    PointAt(-50, -50); // (-150, 0) from the start
    handle->OnDrag(Vector2(0, 0));
    // 200 - 150 would be 50, which the limit raises to 100. The height returns to 100 because the
    // offset counts from the start of the drag; counted from the previous step it would differ.
    EXPECT_EQ(w->GetWidth(), 100) << "stops at the minimum width";
    EXPECT_EQ(w->GetHeight(), 100);
    handle->OnDragEnd();
    PointAt(300, -50);
    handle->OnDrag(Vector2(0, 0));
    EXPECT_EQ(w->GetWidth(), 100) << "no resizing after the drag ended";
}

TEST_F(DragCamera, APannedCameraMovesAgainstTheFingerAfterTheFirstStep)
{
    GO map = MakePanelObject("map");
    rt::Ref<QuadWidget> content = Quad(map, 0, MaterialFor(kUIDefaultShaderName));
    // Far larger than the 64-unit view, so the bounds do not cut the movement short.
    content->SetSize(1000, 1000);
    GO eye = m_Camera->get_gameObject();
    rt::Ref<UIPannableCamera> pan = AddScript<UIPannableCamera>(eye);
    pan->boundsRoot = map->get_transform();
    pan->panScale = Vector2(1, 0.5f);
    GO touched = MakeObject("touched");
    rt::Ref<UICameraDragRelay> relay = AddScript<UICameraDragRelay>(touched);
    relay->pannableCamera = pan;
    // The scripts get a frame to start before the first event reaches the relay, which passes
    // press and drag on to pan.
    Frame();
    UICamera::SendEvent(touched, UIToolkitTexts::kOnPress, rt::Ref<rt::Object>(rt::BoxValue(true)));
    for (Vector2 d : {Vector2(7, 7), Vector2(100, 20), Vector2(30, 0)})
        UICamera::SendEvent(touched, UIToolkitTexts::kOnDrag, rt::Ref<rt::Object>(rt::BoxValue(d)));
    const Vector3 p = eye->get_transform()->get_position();
    // The first step (7, 7) is swallowed, otherwise x would be -137. The rest add up to (130, 20),
    // and the scale 0.5 halves y to 10.
    EXPECT_NEAR(p.x, -130.0f, 1e-3f) << "the second and third steps, against the finger";
    EXPECT_NEAR(p.y, -10.0f, 1e-3f) << "times the pan scale";
    EXPECT_GT(pan->GetVelocity().Length(), 0.0f);
}

TEST_F(DragCamera, APannableCameraWithoutBoundsLogsAndDisablesItself)
{
    rt::Ref<UIPannableCamera> pan = AddScript<UIPannableCamera>(m_Camera->get_gameObject());
    Frame();
    EXPECT_FALSE(pan->get_enabled());
    // The message begins with the name of the object that carries the script, here the camera's.
    EXPECT_NE(m_Log->All().find(std::string("eye") + UIInteractionTexts::kPannableCameraWithoutBounds), std::string::npos)
        << m_Log->All();
    // A disabled script's methods can still be called, so Press itself has to refuse.
    pan->Press(true);
    EXPECT_FALSE(pan->isPressed);
}
} // namespace
} // namespace toolkit_test

namespace toolkit_test
{
namespace
{
// The content may move 20 - 10 = 10 units from the middle before its edge meets the window's. The
// cases compare how the release effects treat that limit.
class BoundedDrag : public DragCamera
{
protected:
    // Content 20 wide centred in a 40-wide clipping window, moved by a mover kept inside it.
    rt::Ref<UIDragMover> Bounded(int32_t effect)
    {
        GO window = MakeObject("window");
        rt::Ref<UIPanel> panel = AddScript<UIPanel>(window);
        panel->SetClippingMode(UIPanel::ConstrainOnly);
        panel->set_baseClipRegion(OlvexEngine::Vector4(0, 0, 40, 40));
        m_Content = Quad(window, 0, MaterialFor(kUIDefaultShaderName));
        m_Content->SetSize(20, 20);
        rt::Ref<UIDragMover> m = Mover(m_Content->get_gameObject());
        m->keepInsidePanel = true;
        m->releaseEffect = effect;
        Frames(2);
        return m;
    }
    // Leaves the mover pressed, so the caller can look at the position while it is held and then
    // release it. Six steps bring the pointer to x 30.
    void DragRight(const rt::Ref<UIDragMover>& m, int steps)
    {
        PointAt(0, 0);
        m->OnPress(true);
        m->OnDrag(Vector2(0, 0));
        for (int i = 1; i <= steps; ++i)
        {
            PointAt(float(5 * i), 0);
            m->OnDrag(Vector2(5, 0));
        }
    }
    float X() const { return m_Content->get_transform()->get_localPosition().x; }

    // Set by each call of Bounded, so X() reads the content made last.
    rt::Ref<QuadWidget> m_Content;
};

TEST_F(BoundedDrag, MomentumStopsAtTheEdgeWhileTheSpringLetsItPassAndBringsItBack)
{
    rt::Ref<UIDragMover> hard = Bounded(UIDragMover::Momentum);
    DragRight(hard, 6); // 30 to the right: the content's edge would be 20 past the window's
    EXPECT_EQ(X(), 10.0f) << "stopped at the edge while dragging";
    hard->OnPress(false);

    rt::Ref<UIDragMover> soft = Bounded(UIDragMover::MomentumWithSpring);
    DragRight(soft, 6);
    EXPECT_EQ(X(), 30.0f) << "past the edge while held";
    soft->OnPress(false);
    Frames(60);
    EXPECT_NEAR(X(), 10.0f, 0.5f) << "sprung back after the release";
}

TEST_F(DragCamera, APannedCameraWithHardBoundsStopsWhereTheContentEnds)
{
    GO map = MakePanelObject("map");
    rt::Ref<QuadWidget> content = Quad(map, 0, MaterialFor(kUIDefaultShaderName));
    content->SetSize(100, 64); // 18 units either side beyond the 64-unit view
    rt::Ref<UIPannableCamera> pan = AddScript<UIPannableCamera>(m_Camera->get_gameObject());
    pan->boundsRoot = map->get_transform();
    pan->releaseEffect = UIDragMover::Momentum;
    // With the smooth start on, the first step would be swallowed; here the first 10 units already
    // count.
    pan->smoothDragStart = false;
    Frame();
    pan->Press(true);
    pan->Drag(Vector2(-10, 0));
    EXPECT_NEAR(m_Camera->get_transform()->get_position().x, 10.0f, 1e-3f);
    // From 10 the step would lead to 40, but the camera may go no further than 50 - 32 = 18.
    pan->Drag(Vector2(-30, 0));
    EXPECT_NEAR(m_Camera->get_transform()->get_position().x, 18.0f, 1e-3f) << "held at the content's edge";
    // The edge also takes the speed away, so nothing is left to glide on after a release.
    EXPECT_EQ(pan->GetVelocity().Length(), 0.0f);

    // Wheel steps the other way drop what was pending first.
    pan->scrollFactor = 1.0f;
    pan->Scroll(2.0f);
    pan->Scroll(-0.5f);
    // Simply added up, the two steps would leave 1.5; the change of sign discards the pending 2
    // first.
    EXPECT_EQ(pan->scrollAmount, -0.5f);
}
} // namespace
} // namespace toolkit_test
