// Anchored rects seen through real cameras: a target seen by one camera placed at the same viewport
// position in the rect's own camera, the depth of a rect along its camera's view, and side points
// taken from a camera's view.
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"

#include <cmath>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Camera;
using OlvexEngine::Quaternion;
using OlvexEngine::Vector3;
using Cam = rt::Ref<Camera>;

constexpr int32_t kRectLayer = 8;
constexpr int32_t kTargetLayer = 9;

// The engine cameras' screen, the same size as the toolkit's test screen.
class TestScreenManager : public ScreenManager
{
public:
    int Width() const override { return TestScreen{}.width; }
    int Height() const override { return TestScreen{}.height; }
};

class AnchorCamera : public DrawingWorld
{
protected:
    void SetUp() override
    {
        DrawingWorld::SetUp();
        UICamera::ResetState();
        Screen() = TestScreen{}; // 1024 x 768
        PublishScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        UICamera::ResetState();
        DrawingWorld::TearDown();
        PublishScreenManager(nullptr);
    }
    // A camera drawing only the layer, looking along +z from the position.
    Cam Eye(const char* name, int32_t layer, bool orthographic, Vector3 position)
    {
        Cam cam = MakeObject(name)->AddComponent<Camera>();
        cam->set_cullingMask(1 << layer);
        cam->set_orthographic(orthographic);
        cam->get_transform()->set_position(position);
        return cam;
    }
    // A widget on the layer, under a panel at the origin on that layer.
    rt::Ref<QuadWidget> WidgetOn(int32_t layer)
    {
        GO screen = MakePanelObject("screen");
        screen->set_layer(layer);
        GO go = MakeChild("widget", screen);
        go->set_layer(layer);
        return AddScript<QuadWidget>(go);
    }
    static Vector3 Local(UIAnchoredRect* rect) { return rect->get_transform()->get_localPosition(); }

    TestScreenManager m_Screen;
};

TEST_F(AnchorCamera, ATargetKeepsItsViewportPositionInTheRectsCamera)
{
    // The rect's camera shows 200 units of height around (1000, 0): viewport (0.5 + a, 0.5 + b)
    // lands at (1000 + 200 * aspect * a, 200 * b).
    Cam rectEye = Eye("rect eye", kRectLayer, true, Vector3(1000, 0, 0));
    rectEye->set_orthographicSize(100.0f);
    const float aspect = 1024.0f / 768.0f;
    struct Case
    {
        const char* name;
        bool orthographic;
        float viewportX, viewportWidth; // the target camera's part of the screen
        Vector3 target;
        float x, y; // expected local position of the widget, before rounding
    };
    const Case cases[] = {
        // 20 units high: (5, 2.5) is a quarter of the height up and 5 / 20 heights to the right.
        {"orthographic", true, 0.0f, 1.0f, Vector3(5, 2.5f, 0), 1050.0f, 25.0f},
        // The right half of the screen: the centre of that half is three quarters across the screen.
        {"orthographic, right half", true, 0.5f, 0.5f, Vector3(0, 0, 0), 1000.0f + 50.0f * aspect, 0.0f},
        // 60 degrees of view: at depth 10 the half-height is 10 tan 30; half of that is a quarter up.
        {"perspective", false, 0.0f, 1.0f, Vector3(0, 5.0f * std::tan(3.14159265f / 6.0f), 10), 1000.0f, 50.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Cam targetEye = Eye("target eye", kTargetLayer, c.orthographic, Vector3(0, 0, 0));
        targetEye->set_orthographicSize(10.0f);
        targetEye->set_fieldOfView(60.0f);
        targetEye->set_rect(OlvexEngine::Rect(c.viewportX, 0.0f, c.viewportWidth, 1.0f));
        GO target = MakeObject("target");
        target->set_layer(kTargetLayer);
        target->get_transform()->set_position(c.target);

        rt::Ref<QuadWidget> w = WidgetOn(kRectLayer);
        w->SetAnchorTarget(target, -50, -20, 50, 20);
        EXPECT_EQ(w->GetAnchorCamera().get(), rectEye.get());
        EXPECT_EQ(w->anchorLeft->TargetCamera(), targetEye.get());
        EXPECT_EQ(Local(w.get()).x, std::floor(c.x + 0.5f));
        EXPECT_EQ(Local(w.get()).y, std::floor(c.y + 0.5f));
        EXPECT_EQ(w->GetWidth(), 100) << "the offsets still give the size";
        EXPECT_EQ(w->GetHeight(), 40);

        // The target moves in its own view: the widget follows at the next frame.
        targetEye->get_transform()->set_position(Vector3(0, -5.0f, 0)); // the target shows higher up
        Frame();
        EXPECT_GT(Local(w.get()).y, std::floor(c.y + 0.5f));

        UITools::DestroyObjectSafe(targetEye->get_gameObject());
        UITools::DestroyObjectSafe(target);
        UITools::DestroyObjectSafe(w->get_gameObject());
        Frame();
    }
}

TEST_F(AnchorCamera, WithoutEitherCameraATargetIsTakenWhereItIs)
{
    GO target = MakeObject("target");
    target->set_layer(kTargetLayer);
    target->get_transform()->set_position(Vector3(7, 3, 0));
    rt::Ref<QuadWidget> w = WidgetOn(kRectLayer);
    w->SetAnchorTarget(target, -50, -20, 50, 20);
    EXPECT_FALSE(w->GetAnchorCamera());
    EXPECT_FALSE(w->anchorLeft->TargetCamera());
    EXPECT_EQ(Local(w.get()), Vector3(0, 0, 0)) << "no camera maps the target: the rect keeps its place";

    // Only the target is seen: still no mapping, since the rect has no camera to map into.
    Cam targetEye = Eye("target eye", kTargetLayer, true, Vector3(0, 0, 0));
    w->RecacheAndRefreshAnchors();
    EXPECT_EQ(w->anchorLeft->TargetCamera(), targetEye.get());
    EXPECT_EQ(Local(w.get()), Vector3(0, 0, 0));

    // A side anchored to a rect gets no camera of its own.
    rt::Ref<QuadWidget> other = WidgetOn(kTargetLayer);
    w->SetAnchorTarget(other->get_gameObject());
    EXPECT_FALSE(w->anchorLeft->TargetCamera());
    EXPECT_EQ(w->anchorLeft->TargetRect(), other.get()) << "the rect and the camera share one slot";
}

TEST_F(AnchorCamera, RayDistanceMeetsTheRectsPlaneOrTakesTheMiddleOfTheClipRange)
{
    Cam eye = Eye("eye", kRectLayer, false, Vector3(0, 0, -100));
    eye->set_nearClipPlane(2.0f);
    eye->set_farClipPlane(1000.0f);
    struct Case
    {
        const char* name;
        bool orthographic;
        Vector3 rect;
        float yaw; // degrees about y
        float distance;
    };
    const Case cases[] = {
        {"facing plane in front", false, Vector3(30, 40, 50), 0.0f, 150.0f},
        // Turned 45 degrees, the plane through (10, 0, 50) crosses the axis 10 units further away.
        {"turned plane", false, Vector3(10, 0, 50), 45.0f, 160.0f},
        {"plane behind the camera", false, Vector3(0, 0, -200), 0.0f, 501.0f},
        {"plane along the view", false, Vector3(10, 0, 50), 90.0f, 501.0f},
        {"orthographic", true, Vector3(0, 0, 50), 0.0f, 501.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        eye->set_orthographic(c.orthographic);
        rt::Ref<QuadWidget> w = WidgetOn(kRectLayer);
        w->get_transform()->set_position(c.rect);
        w->get_transform()->set_rotation(Quaternion::FromEulerDegrees(0.0f, c.yaw, 0.0f));
        EXPECT_NEAR(w->GetCameraRayDistance(), c.distance, 1e-3f);
        UITools::DestroyObjectSafe(w->get_gameObject());
    }
    EXPECT_EQ(WidgetOn(3)->GetCameraRayDistance(), 0.0f) << "no camera draws the layer";
}

TEST_F(AnchorCamera, SidePointsComeFromTheCamerasViewAndWidgetsFillIt)
{
    // 200 units high, 800/3 wide, centred on (0, 0); the middle of the clip range is depth 10.
    Cam eye = Eye("eye", kRectLayer, true, Vector3(0, 0, 0));
    eye->set_orthographicSize(100.0f);
    eye->set_nearClipPlane(0.0f);
    eye->set_farClipPlane(20.0f);
    const float halfWidth = 100.0f * 1024.0f / 768.0f;

    GO root = MakeObject("root");
    root->set_layer(kRectLayer);
    root->get_transform()->set_position(Vector3(20, 30, 0));
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(root);
    GO space = MakeObject("space");
    space->get_transform()->set_position(Vector3(0, 50, 0));
    space->get_transform()->set_localScale(Vector3(2, 2, 2));
    const Vector3 view[4] = {{-halfWidth, 0, 10}, {0, 100, 10}, {halfWidth, 0, 10}, {0, -100, 10}};
    for (const bool offset : {false, true})
    {
        SCOPED_TRACE(offset);
        panel->offsetByPosition = offset;
        const Vector3 shift = offset ? Vector3(20, 30, 0) : Vector3(0, 0, 0);
        // The points live in a shared buffer: keep a copy before asking again.
        Vector3 world[4];
        for (int32_t i = 0; i < 4; ++i)
            world[i] = (*panel->GetSidePoints(nullptr))[i];
        rt::Ref<rt::Array<Vector3>> local = panel->GetSidePoints(space->get_transform().get());
        for (int32_t i = 0; i < 4; ++i)
        {
            const Vector3 expected = view[i] + shift;
            EXPECT_NEAR(world[i].x, expected.x, 1e-3f) << i;
            EXPECT_NEAR(world[i].y, expected.y, 1e-3f) << i;
            EXPECT_NEAR(world[i].z, expected.z, 1e-3f) << i;
            EXPECT_NEAR((*local)[i].x, expected.x / 2, 1e-3f) << i;
            EXPECT_NEAR((*local)[i].y, (expected.y - 50) / 2, 1e-3f) << i;
        }
    }
    panel->offsetByPosition = false;
    rt::Ref<rt::Array<Vector3>> corners = panel->GetWorldCornerPoints();
    EXPECT_NEAR((*corners)[0].x, -halfWidth, 1e-3f);
    EXPECT_NEAR((*corners)[2].y, 100.0f, 1e-3f);

    // A widget anchored to the unclipped panel, or to the camera's own object, fills the view.
    for (const GO& target : {root, eye->get_gameObject()})
    {
        SCOPED_TRACE(U(target->get_name()));
        rt::Ref<QuadWidget> w = WidgetOn(kRectLayer);
        w->SetAnchorTarget(target->get_transform());
        EXPECT_EQ(w->GetWidth(), 267);
        EXPECT_EQ(w->GetHeight(), 200);
        EXPECT_EQ(Local(w.get()).x, 0.0f);
        EXPECT_EQ(Local(w.get()).y, 0.0f);
        UITools::DestroyObjectSafe(w->get_gameObject());
    }
}
} // namespace
} // namespace toolkit_test
