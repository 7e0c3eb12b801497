// A panel seen through a UI camera: the kinematic body a top panel gets when the camera hits in 3D,
// and the window size and half-pixel offset of its draw calls under a root scaler.
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using Cam = rt::Ref<OlvexEngine::Camera>;
using Body = rt::Ref<OlvexEngine::Rigidbody>;

class PanelCamera : public DrawingWorld
{
protected:
    void SetUp() override
    {
        DrawingWorld::SetUp();
        StartPhysics();
        UICamera::ResetState();
        UIRootScaler::rootList = nullptr; // roots of earlier tests are gone
    }
    void TearDown() override
    {
        UICamera::ResetState();
        DrawingWorld::TearDown();
    }
    // An orthographic camera, 32 units half-height, with the event system's camera in that hit mode
    // (none when the mode is negative).
    Cam Eye(int32_t hitMode)
    {
        GO eye = MakeObject("eye");
        Cam camera = eye->AddComponent<OlvexEngine::Camera>();
        camera->set_orthographic(true);
        camera->set_orthographicSize(32.0f);
        if (hitMode >= 0)
            AddScript<UICamera>(eye)->hitMode = hitMode;
        return camera;
    }
    // A panel whose anchors resolved to the camera, as the lookup by layer gives it, before it starts.
    rt::Ref<UIPanel> PanelSeenBy(const GO& go, const Cam& camera)
    {
        rt::Ref<UIPanel> panel = AddScript<UIPanel>(go);
        panel->anchorsCached = true;
        panel->anchorCamera = camera;
        return panel;
    }
    static ::Rigidbody* Native(const Body& body) { return NativeObjectOrNull<::Rigidbody>(body.get()); }
};

TEST_F(PanelCamera, TopPanelsSeenByA3DHitCameraGetAKinematicBody)
{
    struct Case
    {
        const char* name;
        int32_t hitMode; // negative: a camera without the event system's camera
        bool body;
    };
    const Case cases[] = {
        {"world 3D", UICamera::World3D, true},
        {"widgets 3D", UICamera::Widgets3D, true},
        {"world 2D", UICamera::World2D, false},
        {"widgets 2D", UICamera::Widgets2D, false},
        {"no event camera", -1, false},
    };
    for (const Case& c : cases)
    {
        GO top = MakeObject(c.name);
        GO inner = MakeChild("inner", top);
        Cam camera = Eye(c.hitMode);
        PanelSeenBy(top, camera);
        PanelSeenBy(inner, camera);
        Frame();
        Body body = top->GetComponent<OlvexEngine::Rigidbody>();
        ASSERT_EQ(Native(body) != nullptr, c.body) << c.name;
        if (c.body)
        {
            EXPECT_TRUE(Native(body)->GetIsKinematic()) << c.name;
            EXPECT_FALSE(Native(body)->GetUseGravity()) << c.name;
        }
        EXPECT_EQ(Native(inner->GetComponent<OlvexEngine::Rigidbody>()), nullptr)
            << c.name << ": a panel inside another gets none";
    }

    // A body already there is left as it is.
    GO own = MakeObject("own body");
    Body existing = own->AddComponent<OlvexEngine::Rigidbody>();
    PanelSeenBy(own, Eye(UICamera::Widgets3D));
    Frame();
    EXPECT_EQ(own->GetComponent<OlvexEngine::Rigidbody>().get(), existing.get());
    EXPECT_FALSE(Native(existing)->GetIsKinematic());
}

TEST_F(PanelCamera, WindowSizeAndHalfPixelOffsetFollowTheRootScaler)
{
    struct Case
    {
        const char* name;
        bool root; // a root scaler of the default settings (heights 320 to 1536) above the panel
        int32_t width, height;
        Vector2 window;
        // Which axes shift by the pixel size (x to the left, y up); the rest stay 0.
        bool shiftX, shiftY;
    };
    const Case cases[] = {
        {"no root, odd sides shift", false, 65, 63, Vector2(65, 63), true, true},
        {"root scales both sides even", true, 65, 63, Vector2(65.0f * (320.0f / 63.0f), 320), false, false},
        {"root above the tallest height", true, 1364, 2048, Vector2(1023, 1536), true, false},
        {"no root, even sides", false, 1364, 2048, Vector2(1364, 2048), false, false},
    };
    Cam camera = Eye(-1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GO top = MakeObject("top");
        if (c.root)
            AddScript<UIRootScaler>(top);
        rt::Ref<UIPanel> panel = PanelSeenBy(MakeChild("panel", top), camera);
        Screen() = {c.width, c.height};
        const Vector2 window = panel->GetWindowSize();
        EXPECT_FLOAT_EQ(window.x, c.window.x);
        EXPECT_FLOAT_EQ(window.y, c.window.y);
        // One screen pixel in the camera's units: the adjustment over the window height.
        const float adjustment = c.root ? c.window.y / float(c.height) : 1.0f;
        const float pixel = adjustment / c.window.y / 32.0f;
        const Vector3 offset = panel->GetDrawCallOffset();
        EXPECT_FLOAT_EQ(offset.x, c.shiftX ? -pixel : 0.0f);
        EXPECT_FLOAT_EQ(offset.y, c.shiftY ? pixel : 0.0f);
        EXPECT_EQ(offset.z, 0.0f);
    }
}
} // namespace
} // namespace toolkit_test
