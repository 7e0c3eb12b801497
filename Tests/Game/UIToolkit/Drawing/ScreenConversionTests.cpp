// Screen, world and UI conversions on real orthographic cameras over the 64 x 64 screen: a screen
// point in a transform's space (and the warning without a camera), a world point seen by one camera
// placed in another's UI, and the quad distance measured on screen.
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"
#include "Tests/Services/LogCapture.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Camera;
using OlvexEngine::Transform;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;

// Layer numbers are bit positions in a camera's culling mask: the UI camera's mask is 1 << 5. The
// two masks share no bit, so looking up a camera by layer has one answer for the first two layers
// and none for kBlindLayer.
enum Layer : int32_t
{
    kWorldLayer = 0,
    kUiLayer = 5,
    kBlindLayer = 9, // no camera draws it
};

// The pointer world's "eye" draws the UI layer at the origin; a second camera, 100 units to the
// right, draws the world layer.
class ScreenConversions : public PointerWorld
{
protected:
    void SetUp() override
    {
        PointerWorld::SetUp();
        m_Camera->set_cullingMask(1 << kUiLayer);
        m_World = MakeSquareScreenCamera("world");
        // Far enough to the side that the same screen point means different world points to the
        // two cameras: the middle of the screen is x = 0 for the eye and x = 100 here. A
        // conversion through the wrong camera would be off by 100.
        m_World->get_transform()->set_position(Vector3(100, 0, -10));
        m_World->set_cullingMask(1 << kWorldLayer);
    }
    // Makes an object on a layer at a world position, as a root when no parent is given. The
    // position is set after the parenting, so the parent's offset and scale don't shift it.
    GO On(const char* name, int32_t layer, Vector3 position, const GO& parent = GO())
    {
        GO go = parent ? MakeChild(name, parent) : MakeObject(name);
        go->set_layer(layer);
        go->get_transform()->set_position(position);
        return go;
    }
    rt::Ref<Camera> m_World;
};

TEST_F(ScreenConversions, AScreenPointLandsInTheTransformsOwnOrItsParentsSpace)
{
    GO parent = On("parent", kUiLayer, Vector3(10, 5, 0));
    // The scale comes before the child is made, so the child's world position of (20, 5) is set
    // under the final scale.
    parent->get_transform()->set_localScale(Vector3(2, 2, 1));
    GO child = On("child", kUiLayer, Vector3(20, 5, 0), parent);
    child->get_transform()->set_localScale(Vector3(1, 1, 1)); // scaled by 2 through the parent
    GO loose = On("loose", kUiLayer, Vector3(3, 3, 0));
    const Vector2 screen(32 + 14, 32 + 7); // the world point (14, 7)
    struct Case
    {
        const char* name;
        // Both conversions have this signature, so one table can drive them.
        Vector2 (*convert)(Vector2, Transform*);
        GO go;
        Vector2 expected;
    };
    // The world point (14, 7) less the parent's (10, 5) is (4, 2), halved by the scale to (2, 1).
    // From the child at (20, 5) it is (-6, 2), halved to (-3, 1). The loose object has no parent,
    // so its own position of (3, 3) plays no part and the world point comes back as it is.
    const Case cases[] = {
        {"local, scaled", &UIMathUtil::ScreenToLocal, parent, {2, 1}},
        {"local of the child", &UIMathUtil::ScreenToLocal, child, {-3, 1}},
        {"the child's parent", &UIMathUtil::ScreenToParentLocal, child, {2, 1}},
        {"no parent: world", &UIMathUtil::ScreenToParentLocal, loose, {14, 7}},
    };
    for (const Case& c : cases)
    {
        const Vector2 p = c.convert(screen, c.go->get_transform().get());
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.name;
    }
}

TEST_F(ScreenConversions, WithoutACameraTheScreenPointComesBackWithAWarning)
{
    GO blind = On("blind", kBlindLayer, Vector3(10, 5, 0));
    for (auto convert : {&UIMathUtil::ScreenToLocal, &UIMathUtil::ScreenToParentLocal})
    {
        // A fresh capture for each conversion, so a warning from the first can't satisfy the check
        // on the second.
        LogCapture log;
        // The result is the screen point itself, neither converted nor replaced by the object's
        // position, so a caller can't tell the failure from the value alone.
        EXPECT_EQ(convert(Vector2(40, 12), blind->get_transform().get()), Vector2(40, 12));
        EXPECT_NE(log.All().find("layer 9"), std::string::npos) << log.All();
    }
}

TEST_F(ScreenConversions, AWorldPointIsPlacedWhereTheUiCameraShowsIt)
{
    // The world camera sees (110, 8) 10 right of and 8 above its middle: the UI shows it at (10, 8).
    const Vector3 worldPoint(110, 8, 0);
    GO holder = On("holder", kUiLayer, Vector3(4, 0, 0));
    GO marker = On("marker", kUiLayer, Vector3(0, 0, 0), holder);
    // Without a transform the result stays in the UI's world space.
    const Vector3 inUi = UIMathUtil::ProjectToUi(worldPoint, m_World.get(), m_Camera.get(), nullptr);
    EXPECT_NEAR(inUi.x, 10, 1e-3f);
    EXPECT_NEAR(inUi.y, 8, 1e-3f);
    EXPECT_NEAR(inUi.z, 0, 1e-3f) << "as far from the UI camera as the point is from the world camera";
    // The space is that of the marker's parent: 10 less the holder's 4 is 6. Measured from the
    // marker itself, which sits at world x = 0, it would be 10.
    const Vector3 local = UIMathUtil::ProjectToUi(worldPoint, m_World.get(), m_Camera.get(), marker->get_transform().get());
    EXPECT_NEAR(local.x, 6, 1e-3f) << "in the holder's space";

    Transform* t = marker->get_transform().get();
    // Stands at the world point on the world camera's layer, so the last case can find both the
    // point and its camera from the object.
    GO target = On("target", kWorldLayer, worldPoint);
    GO unseen = On("unseen", kBlindLayer, worldPoint);
    struct Case
    {
        const char* name;
        // One signature for all the overloads; each lambda leaves unused the cameras or the target
        // that its overload does not take.
        void (*place)(Transform*, Transform*, Camera*, Camera*);
        Vector3 expected;
    };
    const Case cases[] = {
        {"both cameras given", [](Transform* m, Transform*, Camera* w, Camera* ui) {
             UIMathUtil::PlaceOverWorldPoint(m, Vector3(110, 8, 0), w, ui);
         }, {6, 8, 0}},
        {"the UI camera from the layer", [](Transform* m, Transform*, Camera* w, Camera*) {
             UIMathUtil::PlaceOverWorldPoint(m, Vector3(110, 8, 0), w);
         }, {6, 8, 0}},
        {"both from the layers", [](Transform* m, Transform* target, Camera*, Camera*) {
             UIMathUtil::PlaceOverWorldPoint(m, target);
         }, {6, 8, 0}},
    };
    for (const Case& c : cases)
    {
        // A start away from the expected place, so a call that moves nothing fails, and one case's
        // result can't pass for the next one's.
        t->set_localPosition(Vector3(-1, -1, -1));
        c.place(t, target->get_transform().get(), m_World.get(), m_Camera.get());
        const Vector3 p = t->get_localPosition();
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f) << c.name;
        EXPECT_NEAR(p.z, c.expected.z, 1e-3f) << c.name;
    }
    // Nothing moves when a camera is missing.
    t->set_localPosition(Vector3(-1, -1, -1));
    // The marker's own layer has a camera here; the target's layer alone stops the placement.
    UIMathUtil::PlaceOverWorldPoint(t, unseen->get_transform().get());
    EXPECT_EQ(t->get_localPosition(), Vector3(-1, -1, -1)) << "no camera draws the target's layer";
    // The reverse: the point or the target can be seen, but no camera draws the marker's layer.
    // Both overloads that look up the UI camera must leave it alone.
    GO blindMarker = On("blindMarker", kBlindLayer, Vector3(-1, -1, -1));
    UIMathUtil::PlaceOverWorldPoint(blindMarker->get_transform().get(), worldPoint, m_World.get());
    UIMathUtil::PlaceOverWorldPoint(blindMarker->get_transform().get(), target->get_transform().get());
    EXPECT_EQ(blindMarker->get_transform()->get_localPosition(), Vector3(-1, -1, -1)) << "no UI camera";
}

TEST_F(ScreenConversions, TheQuadDistanceOfWorldPointsIsMeasuredOnScreen)
{
    // A 10 x 10 square at (0..10, 0..10) shows at (32..42, 32..42) on screen.
    rt::Ref<rt::Array<Vector3>> quad = rt::NewArray<Vector3>(4);
    (*quad)[0] = Vector3(0, 0, 0);
    (*quad)[1] = Vector3(0, 10, 0);
    (*quad)[2] = Vector3(10, 10, 0);
    (*quad)[3] = Vector3(10, 0, 0);
    struct Case
    {
        Vector2 point;
        float distance;
    };
    // The first point lies inside, which counts as 0. The second is 32 - 29 = 3 left of the edge.
    // The third is 4 right of and 3 above the corner (42, 42), so its distance is the diagonal 5.
    const Case cases[] = {{{37, 37}, 0}, {{29, 37}, 3}, {{46, 45}, 5}};
    for (const Case& c : cases)
        EXPECT_NEAR(UIMathUtil::QuadDistance(quad.get(), c.point, m_Camera.get()), c.distance, 1e-3f)
            << c.point.x << "," << c.point.y;
}
} // namespace
} // namespace toolkit_test
