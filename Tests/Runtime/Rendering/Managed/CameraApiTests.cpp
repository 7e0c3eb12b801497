// The managed Camera, Screen and QualitySettings over a started engine: the wrappers reach the
// natives by name, and the natives reach the cameras, the registry, the screen manager and the
// player settings with their own checks.

#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/System/Screen.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Services/Threads/JobScheduler.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Cameras/CameraRender.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
// Handed to the engine start as its publishing callback, so that the camera natives are registered
// together with the rendering classes.
void PublishRenderingWithCalls()
{
    PublishRenderingClasses();
    AddInternalCallRegistration(&RegisterCameraInternalCalls);
}

void EnsureRenderingEngine()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    // Set before the start and not after it, so a call that arrives here again while the engine is
    // starting returns at once.
    s_Ready = true;
    StartManagedEngineForTests(&PublishRenderingWithCalls, nullptr);
}

// A screen of fixed size, which makes the pixel results in the tests exact: half the width is 512
// and the centre is (512, 384).
class Screen1024 : public ScreenManager
{
public:
    int Width() const override { return 1024; }
    int Height() const override { return 768; }
    float Dpi() const override { return 326.0f; }
    int SleepTimeout() const override { return sleepTimeout; }
    void SetSleepTimeout(int value) override { sleepTimeout = value; }
    // Public, so a test can see directly that a value set through the managed Screen arrived here.
    int sleepTimeout = 15;
};

struct RaisedText
{
    std::string klass;
    std::string message;
};

// Runs a callable and turns a managed exception into plain strings, so that tests can compare
// class name and message. Only managed throws are caught; any other C++ exception passes through
// to the test framework.
template <class F>
RaisedText RaisedTextBy(F f)
{
    try
    {
        f();
    }
    catch (const rt::ManagedThrow& thrown)
    {
        return RaisedText{thrown.get()->klass_->name, rt::StringToUtf8(thrown.get()->get_Message().get())};
    }
    // Nothing was thrown: both strings stay empty, so a comparison with an expected class name
    // fails instead of passing unnoticed.
    return RaisedText{};
}

// Gives each test a running managed engine and a 1024 by 768 screen. Game objects made by a test
// are kept in a list and destroyed when it ends, which takes their cameras out of the registry
// before the next test counts or orders them.
class ManagedCamera : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureRenderingEngine();
        // The engine starts once per process, but the material tests of this program take the
        // keyword and property-name tables down after each test: a camera's render needs both.
        InitializeShaderLanguage(nullptr);
        FastPropertyName::StaticInitialize();
        PublishScreenManager(&screen);
    }
    void TearDown() override
    {
        // The cameras go first, while there is still a screen manager to ask; the manager is a
        // member of the fixture and is withdrawn after them.
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        PublishScreenManager(nullptr);
    }
    // Makes a game object with a transform and a camera. The object is put in the list, so callers
    // must not destroy it without also taking it out. The tag matters only to the search for the
    // main camera.
    Camera* AddCamera(float depth, uint16_t tag = 0)
    {
        GameObject& go = CreateGameObjectWithComponents("camera", "Transform", nullptr);
        objects.push_back(&go);
        go.SetTag(tag);
        std::string error;
        Camera* camera = static_cast<Camera*>(AddComponent(go, kClassID_Camera, nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        camera->SetDepth(depth);
        return camera;
    }
    // The cast is checked by class, so a wrapper of another managed type does not pass for a
    // camera.
    static OlvexEngine::Camera* Wrapper(Camera* camera)
    {
        return rt::CastObject<OlvexEngine::Camera>(ManagedWrapperOf(camera));
    }

    Screen1024 screen;
    std::vector<GameObject*> objects;
};

// Values are written through the managed properties and read back partly from the native camera
// and partly from the managed getters, so both directions of the binding are covered.
TEST_F(ManagedCamera, PropertiesReachTheCamera)
{
    Camera* camera = AddCamera(0.0f);
    OlvexEngine::Camera* managed = Wrapper(camera);
    ASSERT_NE(managed, nullptr);
    managed->set_fieldOfView(45.0f);
    managed->set_nearClipPlane(0.5f);
    managed->set_farClipPlane(300.0f);
    managed->set_orthographicSize(3.0f);
    managed->set_orthographic(true);
    managed->set_cullingMask(0x30);
    managed->set_eventMask(0x10);
    managed->set_clearFlags(OlvexEngine::CameraClearFlags::Depth);
    managed->set_transparencySortMode(OlvexEngine::TransparencySortMode::Orthographic);
    managed->set_backgroundColor(OlvexEngine::Color{0.25f, 0.5f, 0.75f, 1.0f});
    EXPECT_EQ(camera->GetFieldOfView(), 45.0f);
    EXPECT_EQ(managed->get_nearClipPlane(), 0.5f);
    EXPECT_EQ(managed->get_farClipPlane(), 300.0f);
    EXPECT_EQ(managed->get_orthographicSize(), 3.0f);
    EXPECT_TRUE(managed->get_orthographic());
    EXPECT_EQ(camera->GetCullingMask(), 0x30);
    EXPECT_EQ(managed->get_eventMask(), 0x10);
    EXPECT_EQ(managed->get_clearFlags(), OlvexEngine::CameraClearFlags::Depth);
    EXPECT_EQ(managed->get_transparencySortMode(), OlvexEngine::TransparencySortMode::Orthographic);
    EXPECT_EQ(camera->GetBackgroundColor().b, 0.75f);
    EXPECT_EQ(managed->get_targetTexture().get(), nullptr);

    // The normalized rectangle comes back as it was set, although it reaches past the right edge.
    // The pixel rectangle is cut to the screen: it runs from 0.5 to 1.0 of 1024 pixels, so x is
    // 512 and the width is 512, not 1024.
    managed->set_rect(OlvexEngine::Rect(0.5f, 0.0f, 1.0f, 1.0f));
    const OlvexEngine::Rect rect = managed->get_rect();
    EXPECT_EQ(rect.x, 0.5f);
    EXPECT_EQ(rect.width, 1.0f);
    const OlvexEngine::Rect pixels = managed->get_pixelRect();
    EXPECT_EQ(pixels.x, 512.0f);
    EXPECT_EQ(pixels.y, 0.0f);
    EXPECT_EQ(pixels.width, 512.0f);
    EXPECT_EQ(pixels.height, 768.0f);
}

TEST_F(ManagedCamera, DepthReordersTheCameraList)
{
    Camera* a = AddCamera(0.0f);
    Camera* b = AddCamera(1.0f);
    // Moves the first camera from depth 0 to 2, behind the second at depth 1. The registry's list
    // has to follow at once, without a frame being rendered in between.
    Wrapper(a)->set_depth(2.0f);
    EXPECT_EQ(Wrapper(a)->get_depth(), 2.0f);
    const auto& list = CameraRegistry::Instance()->OnScreenCameras();
    EXPECT_EQ(std::vector<InstanceID>(list.begin(), list.end()),
              (std::vector<InstanceID>{b->GetInstanceID(), a->GetInstanceID()}));
}

TEST_F(ManagedCamera, ConversionsGoThroughTheNativeCamera)
{
    Camera* camera = AddCamera(0.0f);
    // With the camera at z = -10 and no rotation set, a world point's distance ahead of the camera
    // is its z plus 10. The expected depths below follow from that.
    static_cast<Transform*>(camera->GetGameObjectPtr()->FindTransform())->SetLocalPosition(Vector3f(0, 0, -10.0f));
    OlvexEngine::Camera* managed = Wrapper(camera);
    // The camera's own position has no projection, as its depth is zero. The conversion is
    // expected to return plain zeros here and not the result of a division by zero.
    const OlvexEngine::Vector3 own = managed->WorldToScreenPoint(OlvexEngine::Vector3{0.0f, 0.0f, -10.0f});
    EXPECT_EQ(own.x, 0.0f);
    EXPECT_EQ(own.y, 0.0f);
    EXPECT_EQ(own.z, 0.0f);
    // The world origin lies straight ahead: the middle of the viewport, 0.5, at a depth of 10.
    const OlvexEngine::Vector3 ahead = managed->WorldToViewportPoint(OlvexEngine::Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(ahead.x, 0.5f);
    EXPECT_FLOAT_EQ(ahead.z, 10.0f);
    // Only x and y are scaled, 1024 / 1024 = 1; z is handed through unchanged.
    const OlvexEngine::Vector3 viewport = managed->ScreenToViewportPoint(OlvexEngine::Vector3{1024.0f, 0.0f, 2.0f});
    EXPECT_EQ(viewport.x, 1.0f);
    EXPECT_EQ(viewport.z, 2.0f);
    const OlvexEngine::Ray near = managed->ScreenPointToRay(OlvexEngine::Vector3{100.0f, 200.0f, 0.0f});
    const OlvexEngine::Ray far = managed->ScreenPointToRay(OlvexEngine::Vector3{100.0f, 200.0f, 500.0f});
    EXPECT_EQ(near.origin.x, far.origin.x) << "z plays no part";
    EXPECT_EQ(near.direction.y, far.direction.y);
    // For the way back, z is the distance from the camera: 5 units ahead of -10 is -5. The screen
    // point further down is the same spot in pixels, (512, 384), and must give the same depth.
    const OlvexEngine::Vector3 world = managed->ViewportToWorldPoint(OlvexEngine::Vector3{0.5f, 0.5f, 5.0f});
    EXPECT_NEAR(world.z, -5.0f, 1e-4f);
    const OlvexEngine::Vector3 back = managed->ScreenToWorldPoint(OlvexEngine::Vector3{512.0f, 384.0f, 5.0f});
    EXPECT_NEAR(back.z, -5.0f, 1e-4f);
}

TEST_F(ManagedCamera, TheCameraListFillsAnArrayLongEnoughAndRefusesAShortOne)
{
    // The camera with the greater depth is added first, so the array can only come out right if it
    // follows depth and not the order of creation.
    Camera* screenCamera = AddCamera(1.0f);
    Camera* first = AddCamera(0.0f);
    EXPECT_EQ(OlvexEngine::Camera::get_allCamerasCount(), 2);
    // One element longer than needed, to show that the count returned is the number of cameras, 2,
    // and not the length of the array.
    auto* exact = rt::NewArray<rt::Ref<OlvexEngine::Camera>>(3);
    EXPECT_EQ(OlvexEngine::Camera::GetAllCameras(rt::Ref<rt::Array<rt::Ref<OlvexEngine::Camera>>>(exact)), 2);
    EXPECT_EQ((*exact)[0].get(), Wrapper(first));
    EXPECT_EQ((*exact)[1].get(), Wrapper(screenCamera));
    EXPECT_EQ((*exact)[2].get(), nullptr) << "elements past the count are left alone";

    // One element for two cameras. The length has to be checked before anything is stored, since
    // the test also demands that the array is still empty after the throw.
    auto* shorter = rt::NewArray<rt::Ref<OlvexEngine::Camera>>(1);
    const RaisedText raised = RaisedTextBy([&] {
        OlvexEngine::Camera::GetAllCameras(rt::Ref<rt::Array<rt::Ref<OlvexEngine::Camera>>>(shorter));
    });
    EXPECT_EQ(raised.klass, "ArgumentException");
    EXPECT_EQ(raised.message, "Passed in array to fill with cameras is to small to hold the number of cameras. "
                              "Use Camera.allCamerasCount to get the needed size.");
    EXPECT_EQ((*shorter)[0].get(), nullptr) << "nothing is filled";
    EXPECT_EQ(RaisedTextBy([] { OlvexEngine::Camera::GetAllCameras(nullptr); }).klass, "NullReferenceException");
}

// Three cameras of equal depth: one tagged but disabled, one enabled without the tag, and one with
// both. Only the last qualifies, and once it is disabled too the answer is null and not some other
// camera.
TEST_F(ManagedCamera, TheMainCameraIsTheFirstEnabledOneTaggedMainCamera)
{
    Camera* disabled = AddCamera(0.0f, 5);
    disabled->ApplyEnabled(false);
    AddCamera(0.0f, 0);
    Camera* tagged = AddCamera(0.0f, 5);
    EXPECT_EQ(OlvexEngine::Camera::get_main().get(), Wrapper(tagged));
    tagged->ApplyEnabled(false);
    EXPECT_EQ(OlvexEngine::Camera::get_main().get(), nullptr);
}

TEST_F(ManagedCamera, ADestroyedCameraRaisesNullReference)
{
    Camera* camera = AddCamera(0.0f);
    OlvexEngine::Camera* managed = Wrapper(camera);
    // Keeps the managed wrapper referenced after its native camera is gone, which is the state
    // this test is about.
    rt::Ref<OlvexEngine::Camera> keep(managed);
    GameObject* go = camera->GetGameObjectPtr();
    // The camera added last is the last in the list. It is taken out here because the object is
    // destroyed by hand on the next line, and the teardown would otherwise destroy it a second
    // time.
    objects.pop_back();
    DestroyObjectImmediateChecked(go, 0);
    EXPECT_TRUE(RaisesNullReference([&] { keep->get_depth(); }));
    EXPECT_TRUE(RaisesNullReference([&] { keep->WorldToScreenPoint(OlvexEngine::Vector3{}); }));
}

// What a physics scene was last asked; it answers every ray with one object (or none).
struct RayRecord
{
    // Stores the arguments of a cast and reports a hit exactly when an object has been set, so a
    // test chooses the outcome through that one pointer.
    bool Note(const Ray& ray, int layerMask, float distance)
    {
        ++casts;
        lastMask = layerMask;
        lastDirection = ray.direction;
        lastDistance = distance;
        return hit != nullptr;
    }
    GameObject* hit = nullptr;
    int casts = 0, lastMask = 0;
    Vector3f lastDirection;
    float lastDistance = 0.0f;
};

// Stands in for the 3D physics module. Only the single ray cast records anything; the batch and
// the collect-all queries are there to satisfy the interface and find nothing.
class RecordingRaycast : public IRaycast, public RayRecord
{
public:
    int BatchIntersectSegments(const dynamic_array<SegmentRecord>&, SegmentHit*, int, bool, int) override { return 0; }
    bool Raycast(const Ray& ray, int layerMask, int triggerMode, RaycastHit&, float maxDistance) override
    {
        lastTrigger = triggerMode;
        return Note(ray, layerMask, maxDistance);
    }
    void RaycastAll(const Ray&, int, int, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return hit; }
    // Starts at -1, a value the test does not expect, so that reading 0 later proves that a cast
    // really passed it.
    int lastTrigger = -1;
};

class Recording2DPhysics : public IPhysics2D, public RayRecord
{
public:
    bool GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D&, float distance) override
    {
        return Note(ray, layerMask, distance);
    }
    GameObject* GetHitGameObject(const RaycastHit2D&) override { return hit; }
};

// Both ray tries, 3D and 2D, ask their physics module with the camera's masks.
TEST_F(ManagedCamera, RayTriesAskTheirPhysicsModuleWithTheCamerasMasks)
{
    Camera* camera = AddCamera(0.0f);
    camera->SetCullingMask(0x0F);
    camera->SetEventMask(0x1C);
    OlvexEngine::Camera* managed = Wrapper(camera);
    RecordingRaycast physics3D;
    Recording2DPhysics physics2D;
    struct Case
    {
        const char* name;
        // A reference to the recorder inside the physics object, so what the module notes during a
        // cast is what the checks read.
        RayRecord& record;
        std::function<void(bool)> install;
        std::function<rt::Ref<OlvexEngine::GameObject>(OlvexEngine::Camera*, OlvexEngine::Ray, float, int32_t)> cast;
    };
    const Case cases[] = {
        {"3D", physics3D, [&](bool on) { SetRaycastInterface(on ? &physics3D : nullptr); },
         [](OlvexEngine::Camera* c, OlvexEngine::Ray r, float d, int32_t m) { return c->RaycastTry(r, d, m); }},
        {"2D", physics2D, [&](bool on) { SetPhysics2DInterface(on ? &physics2D : nullptr); },
         [](OlvexEngine::Camera* c, OlvexEngine::Ray r, float d, int32_t m) { return c->RaycastTry2D(r, d, m); }},
    };
    // The direction has length 2 on purpose: the physics module is expected to receive it at unit
    // length, (0, 0, 1).
    const OlvexEngine::Ray ray(OlvexEngine::Vector3{0, 0, 0}, OlvexEngine::Vector3{0, 0, 2});
    for (const Case& c : cases)
    {
        // The hit object is set before the module is installed. A null result in the next two
        // checks therefore comes from the missing module or the zero distance, not from a ray that
        // found nothing.
        c.record.hit = camera->GetGameObjectPtr();
        EXPECT_EQ(c.cast(managed, ray, 10.0f, 0x7FFFFFFF).get(), nullptr) << c.name << ": no physics module";
        c.install(true);
        // A distance of 0 must end the try before physics is asked; the count of casts, still 0,
        // confirms it.
        EXPECT_EQ(c.cast(managed, ray, 0.0f, -1).get(), nullptr) << c.name << ": distance 0";
        EXPECT_EQ(c.record.casts, 0) << c.name;
        EXPECT_EQ(c.cast(managed, ray, 10.0f, -1).get(), ManagedWrapperOf(camera->GetGameObjectPtr())) << c.name;
        // Worked out: 0x0F & 0x1C is 0x0C, and without bit 4 that leaves 0x08. The caller's mask
        // of -1 takes nothing away.
        EXPECT_EQ(c.record.lastMask, 0x0F & 0x1C & ~4) << c.name << ": culling and event masks, never layer 2";
        EXPECT_EQ(c.record.lastDirection, Vector3f(0, 0, 1)) << c.name;
        EXPECT_EQ(c.record.lastDistance, 10.0f) << c.name;
        c.record.hit = nullptr;
        EXPECT_EQ(c.cast(managed, ray, 10.0f, -1).get(), nullptr) << c.name;
        // The modules are locals of this test, so each one has to be withdrawn before it goes out
        // of scope.
        c.install(false);
    }
    EXPECT_EQ(physics3D.lastTrigger, 0) << "no trigger choice";
}

TEST_F(ManagedCamera, RenderCallbacksRunOnlyWhenAssigned)
{
    Camera* camera = AddCamera(0.0f);
    rt::Ref<OlvexEngine::Camera> managed(Wrapper(camera));
    OlvexEngine::Camera::FireOnPreRender(managed); // nothing assigned: nothing happens
    // Static, because the handler captures nothing and can reach only variables of static storage.
    // The count is set back by hand, since it would otherwise carry over when the test is
    // repeated.
    static int s_Calls = 0;
    static OlvexEngine::Camera* s_Seen = nullptr;
    s_Calls = 0;
    OlvexEngine::Camera::onPreRender = rt::MakeDelegate<void(rt::Ref<OlvexEngine::Camera>)>(
        [](rt::Ref<OlvexEngine::Camera> c) {
            ++s_Calls;
            s_Seen = c.get();
        });
    // Only the pre-render handler is assigned. The post-render event fired after it must leave the
    // count at 1, which shows that the two events do not share a handler.
    OlvexEngine::Camera::FireOnPreRender(managed);
    OlvexEngine::Camera::FireOnPostRender(managed);
    // The delegate is a static member and outlives the test, so it is cleared before other tests
    // render with cameras.
    OlvexEngine::Camera::onPreRender = nullptr;
    EXPECT_EQ(s_Calls, 1);
    EXPECT_EQ(s_Seen, managed.get());
}

TEST_F(ManagedCamera, TheTargetTextureIsSeenAsARenderTexture)
{
    const rt::PropertyRecord* property = OlvexEngine::Camera::StaticClass()->FindProperty("targetTexture");
    ASSERT_NE(property, nullptr);
    // Looks at the declared type of the getter, not at the value: code that goes through
    // reflection must see a RenderTexture even while the property is null.
    EXPECT_STREQ(property->getter->ReturnClass()->name, "RenderTexture");
    Camera* camera = AddCamera(0.0f);
    ::RenderTexture* texture = NewEngineObject<::RenderTexture>(4, kMemBaseObject);
    // The native camera takes its target as an instance ID, and the managed getter has to lead
    // from there to the wrapper of the same texture.
    camera->SetTargetTexture(texture->GetInstanceID());
    rt::Ref<OlvexEngine::RenderTexture> managed = Wrapper(camera)->get_targetTexture();
    EXPECT_EQ(static_cast<rt::Object*>(managed.get()), ManagedWrapperOf(texture));
    // The camera lets go of the target before the texture is destroyed, so it is not left with the
    // ID of a dead object when the teardown reaches it.
    camera->SetTargetTexture(0);
    DestroyObjectNow(texture);
}

// The frame's cull and render steps call the managed camera events around the render loop; a
// render with a replacement shader sends neither render event.
TEST_F(ManagedCamera, CullingAndRenderingFireTheManagedEventsInOrder)
{
    // The scheduler is shared by the whole process. The test makes one only if there is none, and
    // at the end destroys only what it made.
    const bool ownScheduler = !HasJobScheduler();
    if (ownScheduler)
        CreateJobSchedulerWithWorkers(1);
    RecordingGfxDevice device;
    SetCurrentGfxDevice(&device);
    // A copy of the hooks, taken before the render steps are installed and written back at the
    // end, so later tests find the hooks they had.
    const CameraHooks savedHooks = GetCameraHooks();
    InstallCameraRenderSteps();
    // The loop entry and the delegates below capture nothing, so the log, the native camera and
    // the identity flag they share are static. They are reset here for the case that the test runs
    // more than once.
    static std::vector<std::string> s_Events;
    static Camera* s_Native;
    static bool s_SameCamera;
    s_Events.clear();
    s_SameCamera = true;
    Camera* camera = AddCamera(0.0f);
    s_Native = camera;
    // Replaces the render loop by a log entry: the test is about the order of events, and nothing
    // is drawn.
    SetCameraRenderLoopEntry([](Camera&, CullOutput&, int) { s_Events.push_back("loop"); });
    using Handler = void(rt::Ref<OlvexEngine::Camera>);
    OlvexEngine::Camera::onPreCull = rt::MakeDelegate<Handler>([](rt::Ref<OlvexEngine::Camera> c) {
        s_Events.push_back("pre-cull");
        // Accumulates over all handlers and both cases, so one event with a wrong camera is enough
        // to fail the check at the end.
        s_SameCamera &= static_cast<rt::Object*>(c.get()) == ManagedWrapperOf(s_Native);
    });
    OlvexEngine::Camera::onPreRender = rt::MakeDelegate<Handler>([](rt::Ref<OlvexEngine::Camera> c) {
        s_Events.push_back("pre-render");
        s_SameCamera &= static_cast<rt::Object*>(c.get()) == ManagedWrapperOf(s_Native);
    });
    OlvexEngine::Camera::onPostRender = rt::MakeDelegate<Handler>([](rt::Ref<OlvexEngine::Camera> c) {
        s_Events.push_back("post-render");
        s_SameCamera &= static_cast<rt::Object*>(c.get()) == ManagedWrapperOf(s_Native);
    });
    struct Case
    {
        int renderFlags;
        std::vector<std::string> events;
    };
    // The second row adds the replacement flag. The pre-cull event remains, because it belongs to
    // the cull step, while both events around the loop drop out.
    const Case cases[] = {
        {kRenderSetupTarget, {"pre-cull", "pre-render", "loop", "post-render"}},
        {kRenderSetupTarget | kRenderWithReplacement, {"pre-cull", "loop"}},
    };
    for (const Case& c : cases)
    {
        s_Events.clear();
        // Through the registry's hooks: this program does not see the culling records.
        void* output = GetCameraRegistryHooks().newCullOutput();
        // Culling comes first because rendering works on the same output. The output is finished
        // only after the render, and each case gets a new one.
        camera->Cull(output);
        camera->Render(output, c.renderFlags);
        GetCameraRegistryHooks().finishCullOutput(output);
        EXPECT_EQ(s_Events, c.events) << c.renderFlags;
    }
    EXPECT_TRUE(s_SameCamera);
    OlvexEngine::Camera::onPreCull = nullptr;
    OlvexEngine::Camera::onPreRender = nullptr;
    OlvexEngine::Camera::onPostRender = nullptr;
    // Takes back the process-wide changes one by one: handlers, loop entry, render steps, hooks,
    // device. The device has to go before the test returns, because it is a local variable.
    SetCameraRenderLoopEntry(nullptr);
    RemoveCameraRenderSteps();
    GetCameraHooks() = savedHooks;
    SetCurrentGfxDevice(nullptr);
    if (ownScheduler)
        DestroyJobScheduler();
}

TEST_F(ManagedCamera, TheScreenAndTheColourSpaceComeFromTheEngine)
{
    EXPECT_EQ(OlvexEngine::Screen::get_width(), 1024);
    EXPECT_EQ(OlvexEngine::Screen::get_height(), 768);
    EXPECT_EQ(OlvexEngine::Screen::get_dpi(), 326.0f);
    OlvexEngine::Screen::set_sleepTimeout(-1);
    EXPECT_EQ(screen.sleepTimeout, -1);

    // The settings object lives on the stack and is published through a global slot, so the slot
    // is emptied at the end of the test, before the object dies.
    PlayerSettings player(kMemBaseObject, kCreateObjectDefault);
    player.m_ActiveColorSpace = 1;
    SetGameManagerAt(kPlayerSettingsSlot, &player);
    // The setting alone does not decide. With the colour space set to 1 the answer is Linear while
    // the device query reports sRGB support, and Gamma as soon as it does not.
    SetSRGBSupportQuery([] { return true; });
    EXPECT_EQ(OlvexEngine::QualitySettings::get_activeColorSpace(), OlvexEngine::ColorSpace::Linear);
    SetSRGBSupportQuery([] { return false; });
    EXPECT_EQ(OlvexEngine::QualitySettings::get_activeColorSpace(), OlvexEngine::ColorSpace::Gamma);
    SetSRGBSupportQuery(nullptr);
    SetGameManagerAt(kPlayerSettingsSlot, nullptr);
}
} // namespace

// ---- script image filters on Mesa ----

namespace ImageFilterFixtures
{
// Draws its source inverted into its destination with the material the test gives it.
class Inverter : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Inverter, OlvexEngine::ScriptBehaviour)
public:
    // Counting the calls lets the test tell a filter that did not run from one that ran and drew
    // the wrong colours.
    void OnRenderImage(rt::Ref<OlvexEngine::RenderTexture> source, rt::Ref<OlvexEngine::RenderTexture> destination)
    {
        ++calls;
        Blit(NativeObjectOrNull<::RenderTexture>(source.get()), NativeObjectOrNull<::RenderTexture>(destination.get()),
             material, 0, true, -1);
    }
    // Static, because the engine creates the managed instance from its class; the test never holds
    // the instance and has to reach its counter and its material through the type.
    static inline int calls = 0;
    static inline Material* material = nullptr;
};
} // namespace ImageFilterFixtures

using ImageFilterFixtures::Inverter;
// Registers the method under its name. The name is what makes the behaviour an image filter, so it
// has to match exactly.
OLX_REGISTER(Inverter, "", "Assembly - Game.dll")
{
    c.method("OnRenderImage", &Inverter::OnRenderImage);
}

namespace ImageFilterFixtures
{
// Counts the cameras' "OnRenderObject" calls.
class RenderObjectCounter : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RenderObjectCounter, OlvexEngine::ScriptBehaviour)
public:
    void OnRenderObject() { ++calls; }
    static inline int calls = 0;
};
} // namespace ImageFilterFixtures

using ImageFilterFixtures::RenderObjectCounter;
// As with the filter above, the engine finds this callback by its registered name.
OLX_REGISTER(RenderObjectCounter, "", "Assembly - Game.dll")
{
    c.method("OnRenderObject", &RenderObjectCounter::OnRenderObject);
}

namespace
{
// One GLES source serves both stages, divided by the VERTEX and FRAGMENT defines, which is why the
// "fp" program holds nothing beyond its header line. The fragment stage writes one minus the
// source colour with alpha 1. Depth test, depth writes and culling are off, so the draw covers its
// target whatever was rendered before.
const char kInvertShader[] = R"(Shader "Test/Invert" {
  Properties { _MainTex ("Source", 2D) = "white" {} }
  SubShader {
    Pass {
      ZTest Always Cull Off ZWrite Off
      Program "vp" { SubProgram "gles gles3 " { "!!GLES
varying mediump vec2 xlv_TEXCOORD0;
#ifdef VERTEX
attribute vec4 _glesVertex;
attribute vec4 _glesMultiTexCoord0;
uniform highp mat4 glstate_matrix_mvp;
void main() {
  gl_Position = glstate_matrix_mvp * _glesVertex;
  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
void main() { gl_FragData[0] = vec4(vec3(1.0) - texture2D(_MainTex, xlv_TEXCOORD0).rgb, 1.0); }
#endif
" } }
      Program "fp" { SubProgram "gles gles3 " { "!!GLES" } }
    }
  }
})";

// A small screen for the tests that really render. It is square, and pixel (32, 32), which is read
// back, lies at its middle.
class Screen64 : public ScreenManager
{
public:
    int Width() const override { return 64; }
    int Height() const override { return 64; }
};

// A script behaviour with "OnRenderImage" on a camera's game object is that camera's image
// filter while it is enabled: the scene reaches it in a temporary and what it writes reaches the
// screen.
TEST_F(ManagedCamera, AScriptWithOnRenderImageFiltersItsCamerasImageOnMesa)
{
    Screen64 small;
    // Takes the place of the fixture's screen for the length of this test. It is a local variable,
    // so the fixture's screen has to be published again before the test returns.
    PublishScreenManager(&small);
    GlesTest::DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    // The client installs these at start-up: passes then find their textures.
    InstallPropertySheetLookups();
    InstallCameraRenderSteps();
    const bool ownScheduler = !HasJobScheduler();
    if (ownScheduler)
        CreateJobSchedulerWithWorkers(1);
    // Follows the same rule as the scheduler: an existing pool is used and left alone, a pool made
    // here is destroyed here.
    const bool ownPool = GetTemporaryTexturePool() == nullptr;
    if (ownPool)
        CreateTempRenderTexturePool();
    Shader* shader = NewEngineObject<Shader>(4, kMemBaseObject);
    ASSERT_TRUE(shader->SetSourceAndParse(kInvertShader));
    // Has to be set before the first frame, because the filter draws with whatever this static
    // holds when it is called.
    Inverter::material = Material::CreateWithShader(shader, 0);
    ASSERT_NE(Inverter::material, nullptr);
    Inverter::calls = 0;

    Camera* camera = AddCamera(0.0f);
    camera->SetClearFlags(2);
    // There is nothing in the scene to draw, so the background colour is the whole image and the
    // expected pixels can be worked out from it.
    camera->SetBackgroundColor(ColorRGBA{0.2f, 0.4f, 0.6f, 1.0f});
    camera->ResetAspect();
    GameObject& go = *camera->GetGameObjectPtr();
    auto* behaviour = static_cast<ScriptBehaviour*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    // The behaviour gets its script class before it joins the game object, so that the camera can
    // recognise it as a filter when it is added. The stage size of 1 confirms this before anything
    // is rendered.
    behaviour->SetClass(Inverter::StaticClass(), nullptr);
    go.AddComponentInternal(behaviour);
    ASSERT_EQ(camera->GetRenderLoop().imageFilters.FinalStage().size(), 1u);

    // Renders one frame of all registered cameras and reads a single pixel after the frame has
    // ended. The channels are returned as int so that a failure prints numbers and not characters.
    auto renderAndRead = [&] {
        GfxDeviceGLES& device = scope.Device();
        device.BeginFrame();
        CameraRegistry::Instance()->RenderCameras();
        device.EndFrame();
        uint8_t pixel[4] = {};
        EXPECT_TRUE(device.ReadPixelsToImage(32, 32, 1, 1, pixel));
        return std::vector<int>{pixel[0], pixel[1], pixel[2]};
    };
    const std::vector<int> inverted = renderAndRead();
    EXPECT_EQ(Inverter::calls, 1);
    // The inverted background in bytes: (1 - 0.2) * 255 = 204, (1 - 0.4) * 255 = 153 and (1 - 0.6)
    // * 255 = 102. One step of tolerance allows for rounding on the way through the temporary.
    EXPECT_NEAR(inverted[0], 204, 1);
    EXPECT_NEAR(inverted[1], 153, 1);
    EXPECT_NEAR(inverted[2], 102, 1);
    // The temporary that carried the scene to the filter must be back in the pool once the frame
    // is over.
    EXPECT_EQ(GetTemporaryTexturePool()->LentCount(), 0);

    // Disabled, it is no filter any more: the background itself reaches the screen.
    behaviour->ApplyEnabled(false);
    EXPECT_TRUE(camera->GetRenderLoop().imageFilters.Empty());
    const std::vector<int> plain = renderAndRead();
    EXPECT_EQ(Inverter::calls, 1);
    // Without the filter the background arrives directly: 0.2 * 255 = 51 and 0.6 * 255 = 153. The
    // call count above is still 1, so the script was not run and then ignored.
    EXPECT_NEAR(plain[0], 51, 1);
    EXPECT_NEAR(plain[2], 153, 1);

    // The game object goes before the material and the shader its filter draws with. It is also
    // taken out of the fixture's list, so that the teardown does not destroy it again.
    DestroyObjectImmediateChecked(&go, 0);
    objects.erase(std::remove(objects.begin(), objects.end(), &go), objects.end());
    DestroyObjectNow(Inverter::material);
    DestroyObjectNow(shader);
    Inverter::material = nullptr;
    // Everything that may hold device resources is let go here, while the device scope is still
    // alive; the scope ends only when the test returns.
    ReleaseBlitCopyMaterial();
    if (ownPool)
        DestroyTempRenderTexturePool();
    if (ownScheduler)
        DestroyJobScheduler();
    PublishScreenManager(&screen);
}

// A script with "OnRenderObject", wherever it sits, is called after the scene of every camera
// that renders, while it is enabled.
TEST_F(ManagedCamera, AScriptWithOnRenderObjectIsCalledByEveryRenderingCameraOnMesa)
{
    Screen64 small;
    PublishScreenManager(&small);
    GlesTest::DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    // The client installs these at start-up; the calls after each camera's scene are one of them.
    InstallCameraRenderSteps();
    const bool ownScheduler = !HasJobScheduler();
    if (ownScheduler)
        CreateJobSchedulerWithWorkers(1);
    // Two cameras at different depths, so that one call per camera can be told from one call per
    // frame.
    for (float depth : {0.0f, 1.0f})
    {
        Camera* camera = AddCamera(depth);
        camera->SetClearFlags(2);
        camera->ResetAspect();
    }
    // The listener has a transform but no camera, which shows that the callback does not depend on
    // sharing a game object with a camera, as the image filter does.
    GameObject& go = CreateGameObjectWithComponents("listener", "Transform", nullptr);
    objects.push_back(&go);
    auto* behaviour = static_cast<ScriptBehaviour*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetClass(RenderObjectCounter::StaticClass(), nullptr);
    go.AddComponentInternal(behaviour);
    RenderObjectCounter::calls = 0;

    // One frame renders each of the two cameras once, so an enabled listener gains two calls per
    // frame.
    auto frame = [&] {
        scope.Device().BeginFrame();
        CameraRegistry::Instance()->RenderCameras();
        scope.Device().EndFrame();
    };
    frame();
    EXPECT_EQ(RenderObjectCounter::calls, 2) << "once per camera";
    behaviour->ApplyEnabled(false);
    frame();
    EXPECT_EQ(RenderObjectCounter::calls, 2) << "a disabled script is not called";
    // Enabling it again must bring the calls back: the count goes from 2 to 4 with the third
    // frame.
    behaviour->ApplyEnabled(true);
    frame();
    EXPECT_EQ(RenderObjectCounter::calls, 4);

    RemoveCameraRenderSteps();
    if (ownScheduler)
        DestroyJobScheduler();
    // The small screen is about to go out of scope, and the teardown still destroys cameras, so
    // the fixture's screen is put back first.
    PublishScreenManager(&screen);
}
} // namespace
