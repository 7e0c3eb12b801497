// The toolkit's camera utilities on real engine cameras: which camera draws a layer, UI roots found
// or built with their panel and camera, and the points of a camera's view.
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"
#include "Runtime/EngineAPI/Calls/AudioCalls.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Camera;
using OlvexEngine::CameraClearFlags;
using OlvexEngine::Vector3;

// The layer number is what objects carry; cameras take a mask with one bit per layer, here 1 << 8
// = 256. Mixing the two up would select other layers.
constexpr int32_t kLayer = 8;
constexpr int32_t kBit = 1 << kLayer;

// Checks the camera side of UITools on real cameras: choosing the camera for a layer, finding or
// building a UI root, and computing the points of a view. Cameras come from MakeCamera, and roots
// built by UITools go through Tracked so that they are cleaned up too. UICamera and the test
// screen hold state shared between tests, which is reset around each one. Frame points come back
// in one shared array, so they have to be read before the next request.
class CameraTools : public DrawingWorld
{
protected:
    void SetUp() override
    {
        DrawingWorld::SetUp();
        UICamera::ResetState();
        // Back to the default screen of 1024 x 768, since the test of the frame sides changes the
        // size and does not restore it.
        Screen() = TestScreen{};
    }
    void TearDown() override
    {
        // Reset before the world goes, so that UICamera does not carry this test's cameras into
        // the next.
        UICamera::ResetState();
        DrawingWorld::TearDown();
    }
    rt::Ref<Camera> MakeCamera(const char* name, int32_t mask, float depth = 0.0f)
    {
        rt::Ref<Camera> cam = MakeObject(name)->AddComponent<Camera>();
        cam->set_cullingMask(mask);
        cam->set_depth(depth);
        return cam;
    }
    // The root a panel was made under goes with the test's own objects.
    rt::Ref<UIPanel> Tracked(rt::Ref<UIPanel> panel)
    {
        // The topmost object is recorded, not the panel's own, so the whole tree goes. A null
        // panel passes through untouched and is left for the caller's assertion to report.
        if (panel)
            m_Objects.push_back(UITools::TopmostObject(panel->get_gameObject())->GetInstanceID());
        return panel;
    }
    static std::string NameOf(const rt::Ref<Camera>& cam)
    {
        // Turning a missing camera into text lets a failed check print names instead of crashing
        // on null.
        return cam ? U(cam->get_gameObject()->get_name()) : "none";
    }
};

// Cameras are added from the lowest rank to the highest, and each new one must take over from the
// last. The order of the steps is therefore part of the test.
TEST_F(CameraTools, LayerCameraPrefersUICamerasThenTheMainCameraThenAnyEnabledOne)
{
    EXPECT_EQ(NameOf(UITools::LayerCamera(kLayer)), "none");
    rt::Ref<Camera> disabled = MakeCamera("disabled", kBit);
    disabled->set_enabled(false);
    rt::Ref<Camera> any = MakeCamera("any", kBit);
    EXPECT_EQ(NameOf(UITools::LayerCamera(kLayer)), "any") << "a disabled camera is passed over";
    // The tag set below makes this the main camera. Its mask, 256 | 1, covers the layer, so it
    // wins over "any" although it was created later.
    rt::Ref<Camera> main = MakeCamera("main", kBit | 1);
    main->get_gameObject()->set_tag(S("MainCamera"));
    EXPECT_EQ(NameOf(UITools::LayerCamera(kLayer)), "main");
    rt::Ref<Camera> blind = MakeCamera("blindUI", 1);
    AddScript<UICamera>(blind->get_gameObject());
    EXPECT_EQ(NameOf(UITools::LayerCamera(kLayer)), "main") << "a UI camera that does not see the layer";
    rt::Ref<Camera> ui = MakeCamera("ui", kBit);
    AddScript<UICamera>(ui->get_gameObject());
    EXPECT_EQ(NameOf(UITools::LayerCamera(kLayer)), "ui");
    // 8 + 32 = 40, and 40 modulo 32 is 8 again, so the same camera answers.
    EXPECT_EQ(NameOf(UITools::LayerCamera(kLayer + 32)), "ui") << "layers count modulo 32";
    // The enabled cameras have the masks 256, 257 and 1. None has bit 3 set, so rank does not help
    // and there is no camera.
    EXPECT_EQ(NameOf(UITools::LayerCamera(3)), "none");
}

TEST_F(CameraTools, OrthographicFrameSidesFollowTheScreenShapeAndHalfPixels)
{
    rt::Ref<Camera> cam = MakeCamera("eye", -1);
    cam->set_orthographic(true);
    // The size is half the view's height, so 1 puts the top and bottom one unit from the centre
    // and makes the half-width equal to the aspect ratio, 1024 / 768 = 1.333.
    cam->set_orthographicSize(1.0f);
    cam->get_transform()->set_position(Vector3(10, 20, 0));
    struct Case
    {
        int32_t width, height;
        float dx, dy;
    };
    // Even sizes give no shift. An odd width moves the sides left by 1 / width and an odd height
    // moves them up by 1 / height, each on its own axis.
    const Case cases[] = {
        {1024, 768, 0.0f, 0.0f},
        {1025, 768, -1.0f / 1025.0f, 0.0f},
        {1024, 769, 0.0f, 1.0f / 769.0f},
    };
    for (const Case& c : cases)
    {
        // Packs both sizes into one number for the failure message: 1025 x 768 shows as 10250768.
        SCOPED_TRACE(c.width * 10000 + c.height);
        Screen().width = c.width;
        Screen().height = c.height;
        const float halfWidth = float(c.width) / float(c.height);
        rt::Ref<rt::Array<Vector3>> sides = UITools::CameraFrameSides(cam, 2.0f);
        // The order is left, top, right, bottom, relative to the camera at (10, 20, 0). The depth
        // of 2 is measured along the view.
        const Vector3 expected[4] = {{-halfWidth, 0, 2}, {0, 1, 2}, {halfWidth, 0, 2}, {0, -1, 2}};
        // The sides are checked before the corners are requested, because both come back in the
        // same array and the second call overwrites the first.
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ((*sides)[i].x, 10 + c.dx + expected[i].x) << i;
            EXPECT_FLOAT_EQ((*sides)[i].y, 20 + c.dy + expected[i].y) << i;
            EXPECT_FLOAT_EQ((*sides)[i].z, 2.0f) << i;
        }
        // Corners are never shifted by half pixels.
        rt::Ref<rt::Array<Vector3>> corners = UITools::CameraFrameCorners(cam, 2.0f);
        // Corner 0 lies on the left edge and corner 2 on the top edge: 20 + 1 = 21. Even at 1025
        // or 769 pixels no shift is added.
        EXPECT_FLOAT_EQ((*corners)[0].x, 10 - halfWidth);
        EXPECT_FLOAT_EQ((*corners)[2].y, 21.0f);
    }
    EXPECT_NEAR(1024.0f / 768.0f, 1.3333f, 1e-4f);
}

TEST_F(CameraTools, FramePointsShareOneArrayAndConvertIntoASpace)
{
    rt::Ref<Camera> cam = MakeCamera("eye", -1);
    cam->set_orthographic(true);
    cam->set_orthographicSize(2.0f);
    cam->set_nearClipPlane(0.0f);
    cam->set_farClipPlane(10.0f);
    GO space = MakeObject("space");
    space->get_transform()->set_position(Vector3(1, 1, 0));
    space->get_transform()->set_localScale(Vector3(2, 2, 2));
    rt::Ref<rt::Array<Vector3>> first = UITools::CameraFrameCorners(cam);
    // Near 0 and far 10 give (0 + 10) / 2 = 5. This is read before the next call, which refills
    // the array with points of the other space.
    EXPECT_FLOAT_EQ((*first)[1].z, 5.0f) << "the default depth is the middle of the clip range";
    rt::Ref<rt::Array<Vector3>> second = UITools::CameraFrameCorners(cam, space->get_transform());
    // The same array object is returned for corners, sides and converted points alike, so a caller
    // that needs two results at once must copy the first.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(UITools::CameraFrameSides(cam).get(), first.get());
    // Top-right corner (4/3 * 2, 2, 5) seen from the space: ((x - 1) / 2, (y - 1) / 2, 5 / 2).
    rt::Ref<rt::Array<Vector3>> local = UITools::CameraFrameCorners(cam, space->get_transform());
    // With the half-width 8/3 this is (2.667 - 1) / 2 = 0.833. Position is subtracted first and
    // scale divided out after.
    EXPECT_FLOAT_EQ((*local)[2].x, (8.0f / 3.0f - 1.0f) / 2.0f);
    EXPECT_FLOAT_EQ((*local)[2].y, 0.5f);
    EXPECT_FLOAT_EQ((*local)[2].z, 2.5f);
}

TEST_F(CameraTools, ANewUIRootGetsAPanelAndACameraDrawingOnlyItsLayer)
{
    struct Case
    {
        bool is3D;
        bool sceneClearsColour;
    };
    // The two cases differ in the kind of root and in how the scene camera clears, so between them
    // both outcomes of each choice are covered.
    for (const Case c : {Case{false, true}, Case{true, false}})
    {
        SCOPED_TRACE(c.is3D);
        // Mask -1 draws every layer, so the removal of the UI bit can be seen. Depth 4 is above
        // the default, which shows that the new camera's depth is worked out from the scene.
        rt::Ref<Camera> scene = MakeCamera("scene", -1, 4.0f);
        scene->set_clearFlags(c.sceneClearsColour ? CameraClearFlags::SolidColor : CameraClearFlags::Depth);
        rt::Ref<UIPanel> panel = Tracked(UITools::CreateUIRoot(nullptr, c.is3D, kLayer));
        ASSERT_TRUE(panel);
        GO root = panel->get_gameObject();
        EXPECT_EQ(U(root->get_name()), c.is3D ? "UI Root (3D)" : "UI Root");
        EXPECT_EQ(root->get_layer(), kLayer);
        rt::Ref<UIRootScaler> scaler = root->GetComponent<UIRootScaler>();
        ASSERT_TRUE(scaler);
        EXPECT_EQ(scaler->scaleMode, c.is3D ? UIRootScaler::DesignSize : UIRootScaler::FollowScreen);
        rt::Ref<UICamera> ui = root->GetComponentInChildren<UICamera>();
        ASSERT_TRUE(ui);
        rt::Ref<Camera> cam = ui->GetCamera();
        EXPECT_EQ(cam->get_cullingMask(), kBit);
        EXPECT_EQ(scene->get_cullingMask(), ~kBit) << "the scene camera no longer draws the UI layer";
        // One above the scene camera, 4 + 1, so the interface is drawn after the scene and over
        // it.
        EXPECT_EQ(cam->get_depth(), 5.0f);
        // If the scene already clears the colour, the UI camera clears depth only, or it would
        // wipe the picture beneath it. If nothing clears the colour, the UI camera has to.
        EXPECT_EQ(cam->get_clearFlags(), c.sceneClearsColour ? CameraClearFlags::Depth : CameraClearFlags::SolidColor);
        EXPECT_EQ(cam->get_orthographic(), !c.is3D);
        // The flat camera is orthographic and stays at z 0, so its range of -10 to 10 takes in
        // things on both sides of it. The 3D one is a perspective camera set back to -700, with a
        // near plane that must be positive.
        EXPECT_EQ(cam->get_nearClipPlane(), c.is3D ? 0.1f : -10.0f);
        EXPECT_EQ(cam->get_farClipPlane(), c.is3D ? 4.0f : 10.0f);
        EXPECT_EQ(cam->get_transform()->get_localPosition().z, c.is3D ? -700.0f : 0.0f);
        EXPECT_TRUE(cam->get_gameObject()->GetComponent<OlvexEngine::AudioListener>()) << "the scene had no listener";
        Frame();
        // The root is found again; a request of the other kind builds another.
        EXPECT_EQ(UITools::CreateUIRoot(nullptr, c.is3D, kLayer).get(), panel.get());
        // A flat root does not serve a 3D request or the reverse, even on the same layer, so a
        // second root is built.
        rt::Ref<UIPanel> other = Tracked(UITools::CreateUIRoot(nullptr, !c.is3D, kLayer));
        EXPECT_NE(other.get(), panel.get());
        EXPECT_NE(other->get_gameObject().get(), root.get());
        // The first root's camera already carries a listener, so this one must not add another.
        EXPECT_FALSE(other->get_gameObject()->GetComponentInChildren<UICamera>()->GetCamera()->get_gameObject()
                         ->GetComponent<OlvexEngine::AudioListener>())
            << "one listener is enough";
        // Both roots and the scene camera go before the next case. A root left over on this layer
        // would be found there instead of a new one being built, and the frame below completes the
        // destruction.
        UITools::DestroyObjectSafe(root);
        UITools::DestroyObjectSafe(other->get_gameObject());
        UITools::DestroyObjectSafe(scene->get_gameObject());
        Frame();
    }
}

TEST_F(CameraTools, AGivenObjectMovesUnderTheRootPanelWithItsWholeHierarchy)
{
    GO top = MakeObject("top");
    top->get_transform()->set_localScale(Vector3(3, 3, 3));
    // Only leaf is handed over below, two levels under top, so the call has to climb to the top
    // and move that.
    GO leaf = MakeChild("leaf", MakeChild("middle", top));
    rt::Ref<UIPanel> panel = Tracked(UITools::CreateUIRoot(leaf->get_transform(), false, kLayer));
    ASSERT_TRUE(panel);
    EXPECT_EQ(top->get_transform()->get_parent().get(), panel->get_transform().get());
    // The scale of 3 is reset to 1 when the object is placed under the panel, so it does not
    // enlarge the interface.
    EXPECT_EQ(top->get_transform()->get_localScale().x, 1.0f);
    EXPECT_EQ(top->get_layer(), kLayer);
    EXPECT_EQ(leaf->get_layer(), kLayer);
    Frame();
    // Asked again from inside the root: the hierarchy holding the panel gets a panel of its own.
    rt::Ref<UIPanel> inner = UITools::CreateUIRoot(leaf->get_transform(), false, kLayer);
    ASSERT_TRUE(inner);
    // Both panels sit on one game object as separate components. The new one needs no tracking,
    // since its object was already recorded with the first.
    EXPECT_EQ(inner->get_gameObject().get(), panel->get_gameObject().get());
    EXPECT_NE(inner.get(), panel.get());
}

TEST_F(CameraTools, APanelOnTheLayerServesWhenThereIsNoRoot)
{
    GO loose = MakeObject("loose");
    loose->set_layer(kLayer);
    rt::Ref<UIPanel> panel = AddScript<UIPanel>(loose);
    Frame();
    GO item = MakeObject("item");
    item->get_transform()->set_localScale(Vector3(2, 2, 2));
    // The item joins the panel that is already there and no root is built, so the result does not
    // have to go through Tracked.
    EXPECT_EQ(UITools::CreateUIRoot(item->get_transform(), false, kLayer).get(), panel.get());
    EXPECT_EQ(item->get_transform()->get_parent().get(), loose->get_transform().get());
    EXPECT_EQ(item->get_transform()->get_localScale().y, 1.0f);
}
TEST_F(CameraTools, WithNoListenerAnywhereTheMainCameraHearsInterfaceSounds)
{
    // The sound settings reach the engine's audio, which this programme does not run.
    RegisterInternalCall(audio_calls::SetPriority, +[](rt::Object*, int32_t) {});
    // These empty handlers take the place of the audio engine. Their parameters must match the
    // calls: the source and a float here, and the source, clip and volume for the one-shot below.
    RegisterInternalCall(audio_calls::SetPitch, +[](rt::Object*, float) {});
    RegisterInternalCall(audio_calls::PlayOneShot,
                   +[](rt::Object*, rt::Object*, float) {});
    // This fixture's SetUp does not touch the sound state. A listener or clip left by another test
    // could stop the search for a listener or trip the repeat guard.
    UITools::soundListener = nullptr;
    UITools::lastClip = nullptr;
    // Made first and left untagged, so the result must follow the tag and not the order of
    // creation.
    MakeCamera("other", -1);
    rt::Ref<Camera> main = MakeCamera("main", -1);
    main->get_gameObject()->set_tag(S("MainCamera"));
    auto* native = CreateObjectOfClass(::AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    m_Objects.push_back(native->GetInstanceID());
    rt::Ref<OlvexEngine::AudioClip> clip(rt::Cast<OlvexEngine::AudioClip>(ManagedWrapperOf(native)));
    // PlayClip finds no listener, adds one to the main camera and puts the source on the same
    // object, as the checks below confirm.
    rt::Ref<OlvexEngine::AudioSource> source = UITools::PlayClip(clip);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->get_gameObject().get(), main->get_gameObject().get());
    EXPECT_TRUE(main->get_gameObject()->GetComponent<OlvexEngine::AudioListener>());
    // Cleared again because the listener goes with this test's camera and the static fields would
    // still refer to it.
    UITools::soundListener = nullptr;
    UITools::lastClip = nullptr;
}
} // namespace
} // namespace toolkit_test
